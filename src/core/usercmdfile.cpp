#include "core/usercmdfile.h"

#include "core/usermenu.h"

#include <QDir>
#include <QDomDocument>
#include <QSaveFile>

QString UserCommandFile::pathOf(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QStringLiteral(".cmd"));
}

UserCommandFile::Status UserCommandFile::load(const QString &folder, const QString &name,
                                              UserCommand *command)
{
    QDomElement root;
    switch (readVuzedFile(pathOf(folder, name), kVersion, &root)) {
    case VuzedStatus::Ok:
        break;
    case VuzedStatus::Unreadable:
        return Status::Unreadable;
    case VuzedStatus::TooNew:
        return Status::TooNew;
    case VuzedStatus::NotXml:
    case VuzedStatus::WrongRoot:
        return Status::NotXml;
    }
    const QDomElement e = root.firstChildElement(QStringLiteral("USERCMD"));
    auto number = [&e](const char *attribute) {
        return e.attribute(QString::fromLatin1(attribute)).trimmed().toInt();
    };
    UserCommand c;
    c.name = name;
    c.seq = number("SEQ");
    c.shortcut = number("SHORTCUT");
    c.dialog = number("DIALOG") != 0;
    c.sqlWindow = number("SQLWINDOW") != 0;
    c.ignoreErrors = number("ERROR") != 0;
    c.sql = e.attribute(QStringLiteral("SQL"));
    if (command)
        *command = c;
    return Status::Ok;
}

QString UserCommandFile::statusMessage(Status status)
{
    switch (status) {
    case Status::Ok:
        return QString();
    case Status::Unreadable:
        return QStringLiteral("ファイルを読み込めません。");
    case Status::NotXml:
        return QStringLiteral("指定されたファイルの形式を認識できません。");
    case Status::TooNew:
        return vuzedTooNewMessage();
    }
    return QString();
}

QString UserCommandFile::nameProblem(const QString &name)
{
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return QStringLiteral("名前に \"/\"、\"\\\"、制御文字は使用できません。");
    if (name.startsWith(u'.'))
        return QStringLiteral("名前を \".\" で始めることはできません。");
    // The file name adds ".cmd"; most file systems take 255 bytes.
    if (name.toUtf8().size() > 200)
        return QStringLiteral("名前が長すぎます。");
    return QString();
}

QString UserCommandFile::save(const QString &folder, const UserCommand &command)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" "
                                                                   "encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("VUZED"));
    root.setAttribute(QStringLiteral("VUZED-VERSION"), kVersion);
    doc.appendChild(root);
    QDomElement e = doc.createElement(QStringLiteral("USERCMD"));
    e.setAttribute(QStringLiteral("SEQ"), command.seq);
    e.setAttribute(QStringLiteral("NAME"), command.name);
    e.setAttribute(QStringLiteral("SHORTCUT"), command.shortcut);
    e.setAttribute(QStringLiteral("DIALOG"), command.dialog ? 1 : 0);
    e.setAttribute(QStringLiteral("SQLWINDOW"), command.sqlWindow ? 1 : 0);
    e.setAttribute(QStringLiteral("ERROR"), command.ignoreErrors ? 1 : 0);
    e.setAttribute(QStringLiteral("SQL"), command.sql);
    root.appendChild(e);

    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダを作成できません: ") + folder;
    QSaveFile file(pathOf(folder, command.name));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(doc.toByteArray(1));
    if (!file.commit())
        return file.errorString();
    return QString();
}
