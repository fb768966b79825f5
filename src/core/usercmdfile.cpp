/*
 * Reads and writes one user command as a VUZED XML file named after the command, with every value
 * an attribute of a USERCMD element. load hands the file to readVuzedFile with kVersion as the
 * highest accepted version, maps the reader's five statuses onto its own four, then reads each
 * attribute as a trimmed integer or as text. statusMessage turns a failed status into the text
 * shown to the user. save writes the same attributes through QSaveFile, so the file on disk
 * changes only when the whole write has succeeded. nameProblem checks a name before pathOf turns
 * it into a file name.
 */
#include "core/usercmdfile.h"

#include "core/usermenu.h"

#include <QDir>
#include <QDomElement>
#include <QSaveFile>
#include <QXmlStreamWriter>

QString UserCommandFile::pathOf(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QStringLiteral(".cmd"));
}

UserCommandFile::Status UserCommandFile::load(const QString &folder, const QString &name,
                                              UserCommand *command)
{
    QDomElement root;
    // The reader's WrongRoot and NotXml both come back as NotXml, since either way the file is not
    // a command file.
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
    // When the root has no USERCMD child, e is a null element: every number reads 0, every flag
    // false and the SQL empty, and the load still reports Ok.
    const QDomElement e = root.firstChildElement(QStringLiteral("USERCMD"));
    // A value that is not an integer after trimming gives 0: " 12 " reads 12, "x" reads 0.
    auto number = [&e](const char *attribute) {
        return e.attribute(QString::fromLatin1(attribute)).trimmed().toInt();
    };
    UserCommand c;
    // The name comes from the argument, the file's name, and never from the NAME attribute.
    c.name = name;
    c.seq = number("SEQ");
    c.shortcut = number("SHORTCUT");
    c.dialog = number("DIALOG") != 0;
    c.sqlWindow = number("SQLWINDOW") != 0;
    c.ignoreErrors = number("ERROR") != 0;
    c.sql = e.attribute(QStringLiteral("SQL"));
    // command may be null, which lets a caller check a file's status without keeping its values.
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
    // Reached only for a status value outside the four enumerators.
    return QString();
}

QString UserCommandFile::nameProblem(const QString &name)
{
    // A slash, a backslash or a control character anywhere in the name rejects the whole name.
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
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダを作成できません: ") + folder;
    QSaveFile file(pathOf(folder, command.name));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The attributes in a fixed order, so that a file compares well with its last copy;
    // line breaks in the text become character references.
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("VUZED"));
    xml.writeAttribute(QStringLiteral("VUZED-VERSION"), QString::number(kVersion));
    // The attributes written next belong to this empty element. The writeEndElement below closes
    // VUZED.
    xml.writeEmptyElement(QStringLiteral("USERCMD"));
    xml.writeAttribute(QStringLiteral("SEQ"), QString::number(command.seq));
    xml.writeAttribute(QStringLiteral("NAME"), command.name);
    xml.writeAttribute(QStringLiteral("SHORTCUT"), QString::number(command.shortcut));
    // Flags are written as "1" or "0". load reads any nonzero integer as true.
    xml.writeAttribute(QStringLiteral("DIALOG"),
                       command.dialog ? QStringLiteral("1") : QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("SQLWINDOW"),
                       command.sqlWindow ? QStringLiteral("1") : QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("ERROR"),
                       command.ignoreErrors ? QStringLiteral("1") : QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("SQL"), command.sql);
    xml.writeEndElement();
    xml.writeEndDocument();
    // Without a commit, QSaveFile throws away its temporary file when it is destroyed, so a writer
    // error leaves the old command file in place.
    if (xml.hasError() || !file.commit())
        return file.errorString();
    return QString();
}
