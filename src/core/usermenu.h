#pragma once

#include <QDomElement>
#include <QList>
#include <QString>

// One entry of the Tool menu's user-command or report submenu.
struct UserMenuEntry
{
    QString name;     // file name without folder and extension: the entry's caption
    int shortcut = 0; // shortcut code (user commands), 0 for none
    int tag = 0;      // user commands: "SEQ"; reports: the report type (0-3)
    bool operator==(const UserMenuEntry &other) const = default;
};

// Result of reading a "VUZED" document.
enum class VuzedStatus { Ok, Unreadable, NotXml, WrongRoot, TooNew };

// Loads an XML file and checks its root: "VUZED" with "VUZED-VERSION" (missing = 0) no
// greater than maxVersion. On Ok, root holds the root element.
VuzedStatus readVuzedFile(const QString &path, int maxVersion, QDomElement *root);
// "このバージョンのファイルには対応していません。"
QString vuzedTooNewMessage();

// Folders of the command and report files (writable per-user data, "USERCMD/" and
// "xlsdef/").
QString userCommandFolder();
QString reportDefinitionFolder();

// The menu lists, built from the files of a folder. A file that cannot be read, is
// damaged or of a newer version still has its entry, with sequence and shortcut 0.
// User commands are sorted by name, then exchanged into ascending sequence.
QList<UserMenuEntry> listUserCommands(const QString &folder);
// Report definitions sorted by name.
QList<UserMenuEntry> listReportDefinitions(const QString &folder);

// The exchange pass: for each position i, every later j with a lower tag swaps with i.
void orderBySequence(QList<UserMenuEntry> &entries);
