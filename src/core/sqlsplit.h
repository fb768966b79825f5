#pragma once

// Typed SQL is line-based: statements end at separator lines, blank and remark lines
// at either end of a statement are dropped, and the server decides what a statement
// is. Every place that runs free text (SQL window, script execution, the browser's
// script runner, the DDL dialogs) splits it here.

#include <QList>
#include <QString>
#include <QStringList>

namespace VxSql {

enum class SeparatorRule {
    // A line whose text without leading and trailing characters of code 32 or below is
    // "/": text typed or read from files.
    Trimmed,
    // A line that is exactly "/": generated scripts, which always write their separators
    // so and whose object text may hold a line " /" that must not split.
    Exact,
};

struct Statement
{
    QStringList lines; // as they stand in the text; the separator belongs to none
    int firstLine = 0; // 0-based line of the text where the statement begins
    int endLine = 0;   // the separator that ended it, or the text's last line
    bool endedBySeparator = false;
};

bool isSeparatorLine(const QString &line, SeparatorRule rule = SeparatorRule::Trimmed);
// Empty once TAB, LF, CR and space are removed from both ends.
bool isBlankLine(const QString &line);
// "REM" or "REMARK" (any case), alone or followed by TAB, LF, CR or space.
bool isRemarkLine(const QString &line);

// Removes blank and remark lines from the front and the back, in place; those between
// other lines stay and reach the server.
void StripRemarkLines(QStringList &lines);

// Every statement of the text in order, the last one also when no separator follows
// it. A text ending with a separator yields no further statement; statements that are
// empty after cleaning are returned too (callers skip them, see cleanStatement).
QList<Statement> splitStatements(const QStringList &lines,
                                 SeparatorRule rule = SeparatorRule::Trimmed);
// The lines before the first separator (what an explain plan takes).
QStringList firstStatementLines(const QStringList &lines,
                                SeparatorRule rule = SeparatorRule::Trimmed);

// A statement ready for the query component: remark lines stripped, and whether colon
// names are bind variables.
struct CleanStatement
{
    QStringList lines;
    int skippedLines = 0;   // lines dropped before the first one kept
    bool empty = true;      // nothing but blanks and remarks: skipped without a message
    bool paramCheck = true; // false for CREATE ... (":new" in a trigger body is no bind)
};
CleanStatement cleanStatement(const QStringList &lines);

// Bind variables are looked for unless the text's very first six characters are
// "CREATE" in any case (a CREATE indented by blanks is still checked).
bool bindCheckFor(const QString &joinedText);

} // namespace VxSql
