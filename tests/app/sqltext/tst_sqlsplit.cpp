// Splitting typed SQL into statements, dropping remark lines, and the bind check.
#include "core/sqlsplit.h"

#include <gtest/gtest.h>

using namespace VxSql;

namespace {

// Splits only on '\n', so a trailing newline leaves a final empty line and empty text gives one
// empty line; the "" and "a\n/\n" cases below depend on that.
QStringList linesOf(const char *text)
{
    return QString::fromUtf8(text).split(u'\n');
}

// Each statement as its lines joined by "|", with its first and ending line.
QStringList describe(const QList<Statement> &statements)
{
    QStringList out;
    for (const Statement &s : statements)
        out << QStringLiteral("%1-%2%3:%4")
                   .arg(s.firstLine)
                   .arg(s.endLine)
                   .arg(s.endedBySeparator ? "/" : "")
                   .arg(s.lines.join(u'|'));
    return out;
}

} // namespace

TEST(SqlSplit, SeparatorsInBothRules)
{
    const struct
    {
        const char *text;
        SeparatorRule rule;
        QStringList statements;
    } cases[] = {
        {"select 1\n/\nselect 2", SeparatorRule::Trimmed, {"0-1/:select 1", "2-2:select 2"}},
        {"a\n  /  \nb\n\t/\t\nc", SeparatorRule::Trimmed, {"0-1/:a", "2-3/:b", "4-4:c"}},
        {"a\n/ x\n//\n/*\nb", SeparatorRule::Trimmed, {"0-4:a|/ x|//|/*|b"}},
        {"a\n/", SeparatorRule::Trimmed, {"0-1/:a"}},
        {"a\n/\n/", SeparatorRule::Trimmed, {"0-1/:a", "2-2/:"}},
        {"a;\nb;\n\nc", SeparatorRule::Trimmed, {"0-3:a;|b;||c"}},
        {"", SeparatorRule::Trimmed, {"0-0:"}},
        {"a\n/\n", SeparatorRule::Trimmed, {"0-1/:a", "2-2:"}},
        {"create view v as\n /\nselect 1 from dual\n/\nb",
         SeparatorRule::Exact,
         {"0-3/:create view v as| /|select 1 from dual", "4-4:b"}},
        {"a\n\t/\n/ \n/", SeparatorRule::Exact, {"0-3/:a|\t/|/ "}},
    };
    // The message names the text and the rule, so a failing case can be found among the cases.
    for (const auto &c : cases)
        EXPECT_EQ(describe(splitStatements(linesOf(c.text), c.rule)), c.statements)
            << c.text << (c.rule == SeparatorRule::Exact ? " (exact)" : " (trimmed)");

    // With no rule given, " /" ends the first statement here, so the default behaves as trimmed;
    // under the exact rule the same line is kept and all three lines come back.
    EXPECT_EQ(firstStatementLines(linesOf("a\nb\n /\nc")), QStringList({"a", "b"}));
    EXPECT_EQ(firstStatementLines(linesOf("a\n /\nc"), SeparatorRule::Exact),
              QStringList({"a", " /", "c"}));
}

// Per the cases, a remark is REM or REMARK in any case, alone or followed by whitespace; "REMARKS
// x", "REM-1" and "REMX" stay. Blank lines at either end go too, while a remark between statement
// lines is kept.
TEST(SqlSplit, RemarkLinesAtEitherEndAreDropped)
{
    const struct
    {
        QStringList lines;
        QStringList kept;
    } cases[] = {
        {{"rem comment", "select 1", "REMARK"}, {"select 1"}},
        {{"Rem", "select 1", "\tremark\tx "}, {"select 1"}},
        {{"REMARKS x", "select 1", "REM-1"}, {"REMARKS x", "select 1", "REM-1"}},
        {{"select 1", "rem between", "from dual"}, {"select 1", "rem between", "from dual"}},
        {{"", "  \t", "rem a", "select 1", "", "REM"}, {"select 1"}},
        {{"rem a", "", "REM"}, {}},
        {{"REMX", "x"}, {"REMX", "x"}},
    };
    for (const auto &c : cases) {
        QStringList lines = c.lines;
        // The call edits the list in place, so each case copies its lines before stripping them.
        StripRemarkLines(lines);
        EXPECT_EQ(lines, c.kept) << c.lines.join(u'|').toStdString();
    }
}

// The cases expect the bind check off where the first kept line starts with CREATE at its first
// column, in any case, even after a remark line, and on where spaces come before it.
TEST(SqlSplit, CleaningDecidesEmptinessAndBindCheck)
{
    const struct
    {
        QStringList lines;
        bool empty;
        bool paramCheck;
    } cases[] = {
        {{"create or replace trigger t before insert on x", "for each row",
          "begin :new.a := 1; end;"},
         false,
         false},
        {{"rem make it", "Create table t (a number)"}, false, false},
        {{"  create table t (a number)"}, false, true},
        {{"select :a from dual"}, false, true},
        {{"rem only", "", "remark"}, true, true},
        // A control character alone is no blank line, but the text is empty all the same.
        {{"\x01"}, true, true},
        {{}, true, true},
    };
    for (const auto &c : cases) {
        // An empty list and a list holding only remarks, blanks or a control character all count
        // as empty, and each still has the check on.
        const CleanStatement s = cleanStatement(c.lines);
        EXPECT_EQ(s.empty, c.empty) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(s.paramCheck, c.paramCheck) << c.lines.join(u'|').toStdString();
    }
}
