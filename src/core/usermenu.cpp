/*
 * Reads VUZED documents and builds the Tool menu's user-command and report lists from the files of
 * a folder. readVuzedFile opens the file, decodes its bytes, parses them and checks the root
 * element and its version. Both list builders collect base names by file pattern, sort them
 * without regard to case and read from each file only the numbers the menu needs. The user-command
 * list is then reordered by its SEQ value.
 */
#include "core/usermenu.h"

#include "core/settings.h"
#include "core/textfile.h"
#include "core/xlsdef.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

VuzedStatus readVuzedFile(const QString &path, int maxVersion, QDomElement *root)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return VuzedStatus::Unreadable;
    // Older installations wrote these files in CP932: decode first, so the XML
    // parser sees text whatever the declaration claims.
    QDomDocument doc;
    // setContent gets already decoded text, not raw bytes.
    if (!doc.setContent(decodeTextBytes(file.readAll())))
        return VuzedStatus::NotXml;
    const QDomElement element = doc.documentElement();
    if (element.tagName() != QLatin1String("VUZED"))
        return VuzedStatus::WrongRoot;
    // A version that is no number counts as too new: nothing we could rely on.
    const QString versionText = element.attribute(QStringLiteral("VUZED-VERSION"));
    bool ok = true;
    // No attribute means version 0 and is accepted. "1.5" with maxVersion 1 is too new, and "abc"
    // fails the conversion and is too new as well.
    const double version = versionText.isEmpty() ? 0 : versionText.trimmed().toDouble(&ok);
    if (!ok || version > maxVersion)
        return VuzedStatus::TooNew;
    // root may be null when the caller needs only the status.
    if (root)
        *root = element;
    return VuzedStatus::Ok;
}

QString vuzedTooNewMessage()
{
    return QStringLiteral("このバージョンのファイルには対応していません。");
}

QString userCommandFolder()
{
    // The subfolder is appended straight to dataDir, with no separator added here.
    return Settings::instance().paths().dataDir + QStringLiteral("USERCMD/");
}

QString reportDefinitionFolder()
{
    return Settings::instance().paths().dataDir + QStringLiteral("xlsdef/");
}

namespace {

QStringList sortedBaseNames(const QString &folder, const QString &pattern)
{
    QStringList names;
    // Hidden files are listed as well. NoSort is used because the names are sorted below.
    const QFileInfoList files = QDir(folder).entryInfoList(
        {pattern}, QDir::Files | QDir::Readable | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &info : files)
        names.append(info.completeBaseName());
    // A stable sort keeps names that differ only in case in the order the directory listing gave
    // them.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

int intAttribute(const QDomElement &element, const char *name)
{
    // A missing attribute or one that is not a number gives 0.
    return element.attribute(QString::fromLatin1(name)).trimmed().toInt();
}

} // namespace

void orderBySequence(QList<UserMenuEntry> &entries)
{
    // With tags [2 "a", 2 "b", 1 "c"], i=0 swaps with j=2 to give [1 "c", 2 "b", 2 "a"], so
    // entries with equal tags can leave their name order.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
        for (qsizetype j = i + 1; j < entries.size(); ++j)
            if (entries[j].tag < entries[i].tag)
                std::swap(entries[i], entries[j]);
}

QList<UserMenuEntry> listUserCommands(const QString &folder)
{
    QList<UserMenuEntry> entries;
    const QDir dir(folder);
    for (const QString &name : sortedBaseNames(folder, QStringLiteral("*.cmd"))) {
        // Aggregate order is name, shortcut, tag. Both numbers start at 0, so a file that fails to
        // load still gets a menu entry.
        UserMenuEntry entry{name, 0, 0};
        QDomElement root;
        // Accepts versions up to 2, the same value as UserCommandFile::kVersion.
        if (readVuzedFile(dir.filePath(name + QStringLiteral(".cmd")), 2, &root) ==
            VuzedStatus::Ok) {
            const QDomElement command = root.firstChildElement(QStringLiteral("USERCMD"));
            entry.tag = intAttribute(command, "SEQ");
            entry.shortcut = intAttribute(command, "SHORTCUT");
        }
        entries.append(entry);
    }
    orderBySequence(entries);
    return entries;
}

QList<UserMenuEntry> listReportDefinitions(const QString &folder)
{
    QList<UserMenuEntry> entries;
    const QDir dir(folder);
    for (const QString &name : sortedBaseNames(folder, QStringLiteral("*.def"))) {
        UserMenuEntry entry{name, 0, 0};
        QDomElement root;
        // Report definitions are accepted only up to version 1.
        if (readVuzedFile(dir.filePath(name + QStringLiteral(".def")), 1, &root) ==
            VuzedStatus::Ok) {
            // The editor writes the type's key; older files hold its number.
            const int type = XlsVocab::reportTypeOf(
                root.firstChildElement(QStringLiteral("XLSDEF")).attribute(QStringLiteral("TYPE")));
            // A negative result from reportTypeOf is listed as type 0.
            entry.tag = qMax(0, type);
        }
        entries.append(entry);
    }
    // Report entries stay in name order; they are not passed through orderBySequence.
    return entries;
}
