#pragma once

// What a user-defined command sends for one object of the browser's list, and what
// the user is told after a run. No windows: the browser drives it.

#include <QList>
#include <QString>
#include <QStringList>

namespace UserCmd {

// One item of the browser's object list.
struct Item
{
    QString caption;        // the object name (for a partition "table.partition")
    QStringList subItems;   // the further columns: owner, type, then the details
    QList<int> nameColumns; // detail columns (3 = the first) whose values are names
    bool partition = false;
};

struct Expansion
{
    QString text;
    QString error; // why the item cannot run; empty when it can
    bool ok() const { return error.isEmpty(); }
};

// A command runs once per selected object when its text holds a "&".
bool perItem(const QString &sql);

// One left-to-right pass over the command's text. "&NAME", "&0", "&OWNER", "&TYPE" and
// "&" followed by the longest number that names one of the item's sub-items (1 for the
// first, up to the count minus one; without regard to case) are replaced by the item's
// value, put in as the place in the text needs: doubled single quotes inside a literal,
// unchanged inside a quoted name (which cannot hold a double quote), line breaks made
// blanks inside a comment, and in plain SQL names quoted as names, the type as it is,
// and any other value only when it cannot end or change the statement. Replaced values
// are never looked at again.
Expansion expand(const QString &sql, const Item &item);

// Counts of a run over the selected objects.
struct RunCounts
{
    int ran = 0;        // ran without error
    int failed = 0;     // failed (still selected)
    int notReached = 0; // left when the run stopped (still selected)
};
// "コマンドを実行しました。", followed by the counts when not every object ran.
QString runSummary(const RunCounts &counts);
bool runComplete(const RunCounts &counts);

QString executedMessage();                    // "コマンドを実行しました。"
QString confirmQuestion(const QString &name); // name + " を実行しますか？"
// The failed statement (or the failed expansion) as the error box shows it.
QString errorText(const QString &message, const QString &statement);
// A command file that could not be read at run time.
QString unreadableMessage(const QString &name, const QString &problem);

// A menu caption that shows every "&" of the name (no mnemonic).
QString menuCaption(const QString &name);

} // namespace UserCmd
