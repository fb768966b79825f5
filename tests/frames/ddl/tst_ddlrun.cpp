// Running generated scripts statement by statement, without a window: what reaches
// the server, what the dictionary holds afterwards, and what the caller is told.
#include "connection.h"
#include "core/dbconnection.h"
#include "ddl/ddlrun.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture: each test gets a fresh DEMO database, a SCOTT connection and an empty statement
// journal, and logged gathers every line the run passes to its log sink.
class DdlRunTest : public ::testing::Test
{
protected:
    // Declared before scott, so the database is built before the connection opens and is destroyed
    // after the connection is gone.
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;
    // Lines reported by the run, in order, across all run() calls of one test.
    QStringList logged;

    void SetUp() override
    {
        // Recording starts only after logon, and the clear drops anything recorded so far, so
        // journalTexts() later holds just what the test and the run send.
        scott = testkit::openConnection();
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    // Recording is switched off so it does not carry into the next test.
    void TearDown() override { testkit::oci().journalEnable(0); }

    // Must be called before run() for the run's output to land in logged.
    void attach(TvxDDLRun &run)
    {
        run.setLogSink([this](const QStringList &lines) { logged << lines; });
    }
    // Names matching LIKE 'T_%' (underscore matches any one character), sorted by ORDER BY 1; this
    // covers every table the tests create, since all are named T_….
    QStringList tables()
    {
        QStringList names;
        for (const QStringList &row :
             scott->queryRows(QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES "
                                             "WHERE TABLE_NAME LIKE 'T_%' ORDER BY 1"),
                              {}))
            names << row.value(0);
        return names;
    }
};

// A line separates statements only when it is exactly "/"; the cases show " /" and "/ " staying as
// text, a last statement needing no separator, statements of blank lines being dropped, and kept
// lines not being trimmed.
TEST(DdlScriptSplit, ExactSeparatorsOnly)
{
    struct Case
    {
        const char *what;
        QStringList script;
        QList<QStringList> statements;
    };
    const QList<Case> cases = {
        {"last statement without separator", {"A", "/", "B"}, {{"A"}, {"B"}}},
        {"blank before the slash keeps the line",
         {"BEGIN", " /", "END;", "/"},
         {{"BEGIN", " /", "END;"}}},
        {"slash with trailing blank is text", {"X", "/ ", "/"}, {{"X", "/ "}}},
        {"empty statements are skipped", {"/", "/", "A", "/", "/", "  ", "/"}, {{"A"}}},
        {"lines are kept as written", {"  CREATE  ", "", "  X", "/"}, {{"  CREATE  ", "", "  X"}}},
    };
    for (const Case &c : cases) {
        // statementCount must agree with the number of statements statementsOf returns, case by
        // case.
        EXPECT_EQ(TvxDDLRun::statementsOf(c.script), c.statements) << c.what;
        EXPECT_EQ(TvxDDLRun::statementCount(c.script), c.statements.size()) << c.what;
    }
}

TEST_F(DdlRunTest, StopOnErrorWaitsAndContinuesAfterTheFailedStatement)
{
    // The second CREATE reuses T_ONE, so it fails; the third statement has no trailing "/".
    const QStringList script{"CREATE TABLE T_ONE (X NUMBER)", "/", "CREATE TABLE T_ONE (Y NUMBER)",
                             "/", "CREATE TABLE T_TWO (X NUMBER)"};
    TvxDDLRun run(*scott, script);
    attach(run);

    // With stopOnError the run pauses after the failure and reports Waiting, with one success and
    // one failure so far.
    EXPECT_EQ(run.run(true), TvxDDLResult::Waiting);
    EXPECT_EQ(run.result().failed, 1);
    EXPECT_EQ(run.result().succeeded, 1);
    EXPECT_FALSE(run.result().ok());
    // Only the statements not yet run remain, and each gets a "/" after it, even the last, which
    // had none in the script.
    EXPECT_EQ(run.remainingScript(), (QStringList{"CREATE TABLE T_TWO (X NUMBER)", "/"}));
    EXPECT_EQ(tables(), QStringList{"T_ONE"});
    ASSERT_GE(logged.size(), 5);
    // A successful statement logs three lines: its text, a result mark and a blank line; the
    // failed one starts the same way.
    EXPECT_EQ(logged.mid(0, 4), (QStringList{"CREATE TABLE T_ONE (X NUMBER)", "《正常終了》", "",
                                             "CREATE TABLE T_ONE (Y NUMBER)"}));
    // The mark, the server's text without the line breaks around it, a blank line.
    ASSERT_EQ(logged.size(), 7);
    // A different mark follows a failed statement.
    EXPECT_EQ(logged[4], QStringLiteral("《エラー》"));
    // The server's error text comes next; ORA-00955 is the error for a name already in use.
    EXPECT_TRUE(logged[5].startsWith("ORA-00955")) << logged[5].toStdString();
    EXPECT_EQ(logged[6], QString());

    // Continuing does not retry the failed statement.
    testkit::oci().journalClear();
    // Continuing starts after the failed statement, and the counters carry over from the first
    // call: succeeded goes from 1 to 2 while failed stays at 1.
    EXPECT_EQ(run.run(true), TvxDDLResult::Finished);
    EXPECT_EQ(testkit::journalTexts(), QStringList{"CREATE TABLE T_TWO (X NUMBER)"});
    EXPECT_EQ(tables(), (QStringList{"T_ONE", "T_TWO"}));
    EXPECT_EQ(run.result().failed, 1);
    EXPECT_EQ(run.result().succeeded, 2);
    // The last two log lines form the closing summary, which ends with the failure count.
    EXPECT_EQ(logged.mid(logged.size() - 2),
              (QStringList{"スクリプト実行が完了しました。", "エラー: 1 件"}));
    // A finished run runs nothing more.
    testkit::oci().journalClear();
    // Once Finished, further calls send nothing and keep returning Finished.
    EXPECT_EQ(run.run(true), TvxDDLResult::Finished);
    EXPECT_TRUE(testkit::journalTexts().isEmpty());
}

TEST_F(DdlRunTest, WithoutStopEveryStatementRunsAndEveryFailureCounts)
{
    const QStringList script{"INSERT INTO NOPE VALUES (1)",
                             "/",
                             "CREATE TABLE T_A (X NUMBER)",
                             "/",
                             "DROP TABLE NOPE",
                             "/",
                             "INSERT INTO T_A VALUES (7)",
                             "/"};
    TvxDDLRun run(*scott, script);
    attach(run);
    // Without stopOnError a single call runs to the end, sending all four statements in order even
    // after failures.
    EXPECT_EQ(run.run(false), TvxDDLResult::Finished);
    EXPECT_EQ(testkit::journalTexts(),
              (QStringList{"INSERT INTO NOPE VALUES (1)", "CREATE TABLE T_A (X NUMBER)",
                           "DROP TABLE NOPE", "INSERT INTO T_A VALUES (7)"}));
    // Both statements that name the missing table NOPE fail.
    EXPECT_EQ(run.result().failed, 2);
    EXPECT_EQ(run.result().succeeded, 2);
    EXPECT_FALSE(run.result().ok()); // callers skip their after-steps
    EXPECT_EQ(logged.last(), QStringLiteral("エラー: 2 件"));
    // Statements after a failure still take effect: the row inserted into T_A is there.
    EXPECT_EQ(scott->queryRows(QStringLiteral("SELECT X FROM T_A"), {}), QList<QStringList>{{"7"}});
}

TEST_F(DdlRunTest, FailedMustSucceedStatementStopsWhateverTheChoice)
{
    // The shape of a re-creation: back up, drop, create, restore. The backup fails (its
    // table exists), so the drop must not run.
    scott->ExecStatement(QStringLiteral("CREATE TABLE T_DATA (X NUMBER)"));
    scott->ExecStatement(QStringLiteral("INSERT INTO T_DATA VALUES (1)"));
    // T_BACKUP exists beforehand, so the backup statement fails with a name clash.
    scott->ExecStatement(QStringLiteral("CREATE TABLE T_BACKUP (X NUMBER)"));
    QStringList script{"CREATE TABLE T_NOTE (X NUMBER)", "/"};
    // The count of statements before the backup is the backup's zero-based index: one statement
    // precedes it, so backup is 1.
    const int backup = TvxDDLRun::statementCount(script);
    script << "CREATE TABLE T_BACKUP AS SELECT * FROM T_DATA"
           << "/";
    script << "DROP TABLE T_DATA"
           << "/"
           << "CREATE TABLE T_DATA (X NUMBER, Y NUMBER)"
           << "/";
    EXPECT_EQ(backup, 1);

    // Both values of stopOnError must lead to the same outcome.
    for (bool stopOnError : {false, true}) {
        SCOPED_TRACE(stopOnError);
        logged.clear();
        testkit::oci().journalClear();
        // The third argument lists statement indexes that must succeed; when one of them fails,
        // the run stops for good.
        TvxDDLRun run(*scott, script, {backup});
        attach(run);
        // Stopped, not Waiting: the run is over, and only the first two statements reach the
        // server, so T_DATA is never dropped.
        EXPECT_EQ(run.run(stopOnError), TvxDDLResult::Stopped);
        EXPECT_TRUE(run.isOver());
        EXPECT_EQ(testkit::journalTexts(),
                  (QStringList{"CREATE TABLE T_NOTE (X NUMBER)",
                               "CREATE TABLE T_BACKUP AS SELECT * FROM T_DATA"}));
        EXPECT_EQ(run.result().stoppedAt, backup);
        EXPECT_EQ(run.result().stoppedStatement,
                  QStringLiteral("CREATE TABLE T_BACKUP AS SELECT * FROM T_DATA"));
        EXPECT_TRUE(run.result().stoppedError.contains("ORA-00955"));
        EXPECT_EQ(run.result().failed, 1);
        EXPECT_FALSE(run.result().ok());
        // The log includes the line stoppedLine builds for that index.
        EXPECT_TRUE(logged.contains(TvxDDLRun::stoppedLine(backup)));
        // Nothing more runs, not even when asked.
        EXPECT_EQ(run.run(false), TvxDDLResult::Stopped);
        EXPECT_EQ(testkit::journalTexts().size(), 2);
        // T_DATA still holds its original row, which shows the drop and re-create never ran.
        EXPECT_EQ(scott->queryRows(QStringLiteral("SELECT X FROM T_DATA"), {}),
                  QList<QStringList>{{"1"}});
        // Without this, the second pass's first CREATE would also fail, making failed 2 instead of
        // 1.
        scott->ExecStatement(QStringLiteral("DROP TABLE T_NOTE"));
    }
}

TEST_F(DdlRunTest, ColonsInTheTextAreNoBinds)
{
    TvxDDLRun run(*scott,
                  {"CREATE TABLE T_C (X VARCHAR2(10))", "/", "INSERT INTO T_C VALUES (':NEW')"});
    EXPECT_EQ(run.run(true), TvxDDLResult::Finished);
    EXPECT_TRUE(run.result().ok());
    EXPECT_EQ(scott->queryRows(QStringLiteral("SELECT X FROM T_C"), {}),
              QList<QStringList>{{":NEW"}});
}

} // namespace
