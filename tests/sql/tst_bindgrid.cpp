// Typed SQL through the query component: statements as split and cleaned, the CREATE
// rule, the text as the server receives it, and the bind grid that asks for values.
#include "core/sqlsplit.h"
#include "oracle/ociquery.h"
#include "sql/bindgrid.h"
#include "sql/sqlrun.h"
#include "standin.h"

#include <QHeaderView>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class StatementRunTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before the database and query below and torn down after them.
    testkit::FreshDatabase fresh;
    TvxOraDatabase db;
    TvxOraQuery query;
    QWidget panel; // the editor panel the grid shares
    // Shared: the grid shows and edits these values, and the runner reads them on each run.
    TvxBindValues values;
    TvxBindGrid *grid = nullptr;
    std::unique_ptr<TvxSqlStatementRun> runner;

    void SetUp() override
    {
        db.SetDatabaseName("SQLRUN");
        db.SetConnectString("SCOTT/TIGER@TESTDB");
        db.LoginPrompt = false;
        db.SilentMode = true;
        db.Open();
        query.SetDatabaseName("SQLRUN");
        // 900 wide, so the grid's expected width below is 900 / 3 = 300.
        panel.resize(900, 300);
        grid = new TvxBindGrid(&values, &panel);
        // Shown because a widget's isVisible is true only while its parent is on screen, and the
        // tests check the grid's visibility.
        panel.show();
        runner = std::make_unique<TvxSqlStatementRun>(&query, &values);
        // The journal is emptied after the logon, so it holds only the statements the tests send.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        query.Close();
        testkit::oci().journalEnable(0);
    }

    // Runs the statements of a text in order until one stops the run.
    QList<TvxSqlStatementRun::Outcome>
    runText(const QString &text, QList<TvxSqlStatementRun::Outcome> *outcomesSoFar = nullptr)
    {
        QList<TvxSqlStatementRun::Outcome> local;
        // Outcomes go into the caller's list when one is given, so they survive an exception that
        // ends the loop.
        QList<TvxSqlStatementRun::Outcome> &outcomes = outcomesSoFar ? *outcomesSoFar : local;
        for (const VxSql::Statement &s : VxSql::splitStatements(text.split(u'\n'))) {
            outcomes.append(runner->run(s.lines));
            // Only NeedsBinds stops the loop; a server error leaves it by exception.
            if (outcomes.last() == TvxSqlStatementRun::NeedsBinds)
                break;
        }
        return outcomes;
    }
    QStringList gridColumn(int column) const
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->cell(r, column);
        return out;
    }
    void typeValue(int row, const QString &value) { grid->setCell(row, 1, value); }
};

using Outcomes = QList<TvxSqlStatementRun::Outcome>;
constexpr auto Skipped = TvxSqlStatementRun::Skipped;
constexpr auto NeedsBinds = TvxSqlStatementRun::NeedsBinds;
constexpr auto Opened = TvxSqlStatementRun::Opened;
constexpr auto Executed = TvxSqlStatementRun::Executed;

} // namespace

TEST_F(StatementRunTest, TextsAsTheServerReceivesThem)
{
    // Traced: "rem first" and the trailing "REMARK" are dropped from the first statement, which "
    // /\t" closes, and its ";" is cut, so "select 1 x from dual" opens. The next statement, only a
    // remark and a blank line, is skipped. "/ 1" has text after the slash, so it closes nothing
    // and is sent inside the update. "REMARKS x" is no remark, so the last text goes out whole.
    const QString script = "rem first\n"
                           "select 1 x from dual;\n"
                           "REMARK\n"
                           " /\t\n"
                           "rem only a remark\n"
                           "\n"
                           "/\n"
                           "update emp set sal = sal\n"
                           "where 1 = 0 -- no split at\n"
                           "/ 1\n"
                           "/\n"
                           "REMARKS x\n"
                           "select 2 y from dual";
    Outcomes outcomes;
    try {
        runText(script, &outcomes);
        FAIL() << "the server accepted REMARKS";
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 900);
    }
    EXPECT_EQ(outcomes, Outcomes({Opened, Skipped, Executed}));
    // REMARKS is no remark: it reaches the server, which refuses it.
    EXPECT_EQ(query.sentText(), "REMARKS x\nselect 2 y from dual");
    EXPECT_EQ(testkit::journalTexts(),
              QStringList({"select 1 x from dual",
                           "update emp set sal = sal\nwhere 1 = 0 -- no split at\n/ 1",
                           "REMARKS x\nselect 2 y from dual"}));

    // A remark between other lines goes to the server, which refuses it.
    try {
        // Remark lines before and after the statement are dropped, even a bare "REM". One between
        // other lines is sent.
        runner->run({"rem top", "select 1", "rem between", "from dual", "REM"});
        FAIL() << "the server accepted a remark line";
    } catch (const EOCINativeError &) {
    }
    EXPECT_EQ(query.sentText(), "select 1\nrem between\nfrom dual");
}

TEST_F(StatementRunTest, OneSemicolonRemovedAndTheServersErrorRaised)
{
    try {
        // Of two semicolons only one is cut. The other reaches the server, which refuses it.
        runner->run({"SELECT 1 FROM DUAL;;"});
        FAIL() << "the server accepted a semicolon";
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 911);
    }
    EXPECT_EQ(query.sentText(), "SELECT 1 FROM DUAL;");
}

TEST_F(StatementRunTest, CreateTextsAreNotCheckedForBinds)
{
    runner->run({"create table trgt (x number, y number)"});
    // A bind statement first: its parameter must not stick to the CREATE after it.
    EXPECT_EQ(runner->run({"select :y from dual"}), NeedsBinds);
    const QStringList trigger{"create or replace trigger trgt_bi before insert on trgt",
                              "for each row", "begin", "  :new.x := :new.y * 2;", "end;"};
    testkit::oci().journalClear();
    // The server may refuse the trigger; either way the checks below must hold.
    try {
        EXPECT_EQ(runner->run(trigger), Executed);
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 901) << "the stand-in compiles no triggers (yet)";
    }
    // A text starting with "create" is run with parameter checking off, so ":new.x" asks for no
    // value. The ":y" of the query before it leaves no parameter behind.
    EXPECT_FALSE(query.ParamCheck);
    EXPECT_EQ(query.Params().Count(), 0);
    // Sent as typed: the closing "end;" keeps its semicolon.
    EXPECT_EQ(query.sentText(), trigger.join('\n'));

    // Blanks before CREATE: checked for binds like any other text.
    EXPECT_EQ(runner->run({"  create table t2 (a number default :d)"}), NeedsBinds);
    // With blanks before it, the text is not treated as CREATE, so ":d" makes the run ask for a
    // value.
    EXPECT_TRUE(query.ParamCheck);
}

TEST_F(StatementRunTest, TheGridAsksUntilValuesMatchTheNames)
{
    EXPECT_FALSE(grid->isVisible());
    // The third statement never runs, because the second needs values and stops the loop.
    EXPECT_EQ(
        runText("select 1 x from dual\n/\nselect :a a, :b b from dual\n/\nselect 3 from dual"),
        Outcomes({Opened, NeedsBinds}));
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "バインド変数名");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "値");
    // Names are shown in upper case, whatever case the statement used; values start empty.
    EXPECT_EQ(gridColumn(0), QStringList({"A", "B"}));
    EXPECT_EQ(gridColumn(1), QStringList({"", ""}));
    EXPECT_EQ(grid->width(), panel.width() / 3);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(TvxBindValues::prompt(), "バインド変数値を入力して下さい。");

    typeValue(0, "10");
    typeValue(1, "二");
    testkit::oci().journalClear();
    EXPECT_EQ(runner->run({"select :a a, :b b from dual"}), Opened);
    // Each bind goes as an in/out string of size 255 for these short values.
    for (const char *name : {"A", "B"}) {
        const TOciParam *p = query.ParamByName(name);
        EXPECT_EQ(p->ODataType, otString) << name;
        EXPECT_EQ(p->OParamType, odInOut) << name;
        EXPECT_EQ(p->ODataSize, 255) << name;
    }
    EXPECT_EQ(query.Fields(0)->AsString(), "10");
    EXPECT_EQ(query.Fields(1)->AsString(), "二");
    // The journal records the statement, then each bind as ":NAME=value".
    EXPECT_EQ(testkit::journalTexts(), QStringList({"select :a a, :b b from dual\n:A=10\n:B=二"}));

    // Another name in the second place: its value is cleared and the run stops again.
    EXPECT_EQ(runner->run({"select :a a, :c c from dual"}), NeedsBinds);
    // A keeps "10" because its name is unchanged; C starts empty.
    EXPECT_EQ(gridColumn(0), QStringList({"A", "C"}));
    EXPECT_EQ(gridColumn(1), QStringList({"10", ""}));
    // One name fewer: the grid shrinks and asks.
    EXPECT_EQ(runner->run({"select :a from dual"}), NeedsBinds);
    EXPECT_EQ(gridColumn(0), QStringList({"A"}));
    // A changed list of names stops the run once, even though A's value was kept. The same
    // statement then opens.
    EXPECT_EQ(runner->run({"select :a from dual"}), Opened);

    // No binds: the grid goes away, and a later bind statement asks again.
    EXPECT_EQ(runner->run({"select 1 from dual"}), Opened);
    // A statement without binds hides the grid.
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(runner->run({"select :a from dual"}), NeedsBinds);
    // The next bind statement asks again, and A's "10" is still there.
    EXPECT_EQ(gridColumn(1), QStringList({"10"}));
}

TEST_F(StatementRunTest, LongValuesAndValuesABlockAssigns)
{
    const QString longValue(300, u'x');
    ASSERT_EQ(runner->run({"select length(:v) n from dual"}), NeedsBinds);
    typeValue(0, longValue);
    testkit::oci().journalClear();
    ASSERT_EQ(runner->run({"select length(:v) n from dual"}), Opened);
    // The size grows with the value: 300 characters give 301.
    EXPECT_EQ(query.ParamByName("V")->ODataSize, 301);
    EXPECT_EQ(query.Fields(0)->AsString(), "300");
    EXPECT_EQ(testkit::journalTexts(),
              QStringList({"select length(:v) n from dual\n:V=" + longValue}));

    const QStringList block{"BEGIN", "  :r := :r || 'ok';", "END;"};
    ASSERT_EQ(runner->run(block), NeedsBinds);
    typeValue(0, "is ");
    ASSERT_EQ(runner->run(block), Executed);
    // The block's in/out value is written back into the grid.
    EXPECT_EQ(gridColumn(1), QStringList({"is ok"}));
    // A query leaves the grid as typed.
    ASSERT_EQ(runner->run({"select :r || '!' from dual"}), Opened);
    EXPECT_EQ(query.Fields(0)->AsString(), "is ok!");
    // A query reads the value but writes nothing back.
    EXPECT_EQ(gridColumn(1), QStringList({"is ok"}));
}
