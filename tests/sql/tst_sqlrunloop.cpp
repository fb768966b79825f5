// The SQL window's run of a whole text against the stand-in: the continue question
// after an error, the result dialogs and their suppression, the stop for bind values,
// Escape between statements, and where the window stands in the SQL log.
#include "core/sqllog.h"
#include "oracle/ocidb.h"
#include "oracle/ociquery.h"
#include "sql/bindgrid.h"
#include "sql/fsql.h"
#include "sql/sqlhistory.h"
#include "sql/sqlrunloop.h"
#include "standin.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// Lets gtest print a QString in failure messages as quoted text converted through toStdString,
// rather than as raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class RunLoopTest : public ::testing::Test
{
protected:
    // Declared first so it is built before db opens, because its constructor points VXSIM_DATA and
    // TNS_ADMIN at the copied database. Being destroyed last, it puts them back only after the
    // query and connection are gone.
    testkit::FreshDatabase fresh;
    TvxOraDatabase db;
    TvxOraQuery query;
    TvxBindValues values;
    TvxDialogScript script;
    QStringList statusTexts;
    QList<std::pair<int, int>> selected;
    QStringList baseSql;
    QList<QStringList> outputs;
    std::function<void()> afterStatement; // runs in the status hook
    // Declared last so it is destroyed first, since it is handed pointers to query and values at
    // construction.
    std::unique_ptr<TvxSqlRunLoop> loop;

    void SetUp() override
    {
        db.SetDatabaseName("RUNLOOP");
        db.SetConnectString("SCOTT/TIGER@TESTDB");
        db.LoginPrompt = false;
        db.SilentMode = true;
        db.Open();
        query.SetDatabaseName("RUNLOOP");
        TvxSqlRunLoop::Hooks hooks;
        // Records each SQL text handed to it, which the tests read back from baseSql; it always
        // returns false.
        hooks.beforeOpen = [this](const QString &sql) {
            baseSql << sql;
            return false;
        };
        // Each status text is collected and then afterStatement runs, which is how the Escape test
        // counts statements and acts between them.
        hooks.status = [this](const QString &text) {
            statusTexts << text;
            if (afterStatement)
                afterStatement();
        };
        hooks.selectStatement = [this](int first, int last) { selected.append({first, last}); };
        hooks.output = [this](const QStringList &lines) { outputs.append(lines); };
        // The window's boxes, answered by the dialog script.
        hooks.message = &TfrmSQL::showRunMessage;
        loop = std::make_unique<TvxSqlRunLoop>(&query, &values, hooks);
        // Enabled and cleared after db.Open, so whatever the logon sent is not in the journal and
        // only a test's own statements are.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        query.Close();
        testkit::oci().journalEnable(0);
    }
    // Splits at every newline, so a text ending in a newline gives an empty last line, which the
    // loop's line numbers count.
    TvxSqlRunLoop::Outcome run(const QString &text) { return loop->run(text.split(u'\n')); }
    QStringList journal() const { return testkit::journalTexts(); }
    // Reads the first column of the first row through a separate raw OCI session, apart from the
    // loop's connection; at() throws if the query returns no row.
    QString value(const std::string &sql)
    {
        testkit::OciSession s;
        EXPECT_EQ(s.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS);
        return QString::fromStdString(s.query(sql).at(0).at(0));
    }
    // Answers every box with OK and ticks its check box as told.
    void tickBoxes(bool tick)
    {
        // One answer for every box: OK, with as many check marks as the box has captions, so a box
        // without a check box gets an empty list.
        script.setAnswerer([tick](const TvxDialogScript::Request &r) {
            TvxDialogScript::Answer a;
            a.result = VxMb::IdOk;
            a.checks = QList<bool>(r.checkCaptions.size(), tick);
            return a;
        });
    }
};

// Three statements split by slash lines; the middle one names a table that does not exist, so
// ORA-00942 arrives between two statements that succeed.
const QString kThree = "UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = 7369\n"
                       "/\n"
                       "UPDATE NOSUCH SET X = 1\n"
                       "/\n"
                       "UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 10";

TEST_F(RunLoopTest, AfterAnErrorTheRunGoesOnOnlyWhenContinueIsTicked)
{
    // Script, selections and journal are reset each pass so both answers run on the same
    // connection. With false the DEPT update never runs; with true it does.
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick);
        testkit::oci().journalClear();
        script.clear();
        selected.clear();
        tickBoxes(tick);
        EXPECT_EQ(run(kThree), tick ? TvxSqlRunLoop::Finished : TvxSqlRunLoop::StoppedAtError);

        // The result dialog, then the error with its question.
        ASSERT_GE(script.requests().size(), 2);
        // Index 1 because the first statement's result box comes first. Unticked, the run stops
        // after the error; ticked, suppression hides the last result box. Either way exactly two
        // boxes appear.
        const TvxDialogScript::Request &error = script.requests()[1];
        EXPECT_TRUE(error.text.contains("ORA-00942")) << error.text.toStdString();
        EXPECT_EQ(error.flags, VxMb::IconWarning | VxMb::Ok);
        EXPECT_EQ(error.checkCaptions, QStringList{"処理を続行する"});
        EXPECT_EQ(selected, (QList<std::pair<int, int>>{{2, 3}}));
        EXPECT_EQ(journal().contains("UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 10"), tick);
        // Ticking the first box suppressed the later result dialog as well.
        EXPECT_EQ(script.requests().size(), 2);
    }
    // No rollback: the first statement's change stays in the transaction.
    EXPECT_TRUE(journal().contains("UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = 7369"));
    EXPECT_FALSE(journal().contains("ROLLBACK"));
}

TEST_F(RunLoopTest, TheRunAsksThroughItsHookAndFollowsTheAnswer)
{
    // One record per call of the message hook, kept to check the order, kind, caption and tick
    // each box was offered with.
    struct Asked
    {
        TvxSqlRunLoop::Message kind;
        QString text;
        QString checkCaption;
        bool checked;
    };
    const struct
    {
        const char *what;
        bool hooked;
        bool answer;
        TvxSqlRunLoop::Outcome outcome;
    } cases[] = {
        {"unticked: the error ends the run", true, false, TvxSqlRunLoop::StoppedAtError},
        {"ticked: the run goes on, later results suppressed", true, true, TvxSqlRunLoop::Finished},
        {"no hook: nobody to ask, the error ends the run", false, false,
         TvxSqlRunLoop::StoppedAtError},
    };
    // Each case builds its own loop with only a message hook, so neither the fixture's hooks nor
    // the dialog script take part.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<Asked> asked;
        TvxSqlRunLoop::Hooks hooks;
        if (c.hooked)
            hooks.message = [&](TvxSqlRunLoop::Message kind, const QString &text,
                                const QString &checkCaption, bool checked) {
                asked.append({kind, text, checkCaption, checked});
                return c.answer;
            };
        TvxSqlRunLoop own(&query, &values, hooks);
        testkit::oci().journalClear();
        script.clear();
        EXPECT_EQ(own.run(kThree.split(u'\n')), c.outcome);
        EXPECT_TRUE(script.requests().isEmpty()) << "the runner shows no box of its own";
        EXPECT_EQ(journal().contains("UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 10"),
                  c.outcome == TvxSqlRunLoop::Finished);
        // The unhooked case has no calls to check.
        if (!c.hooked)
            continue;
        // The first result, then the error; both start unticked within a run.
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0].kind, TvxSqlRunLoop::ResultMessage);
        EXPECT_EQ(asked[0].text, TvxSqlRunLoop::resultText(1));
        EXPECT_EQ(asked[0].checkCaption, TvxSqlRunLoop::suppressCaption());
        EXPECT_FALSE(asked[0].checked);
        EXPECT_EQ(asked[1].kind, TvxSqlRunLoop::ErrorMessage);
        EXPECT_TRUE(asked[1].text.contains("ORA-00942")) << asked[1].text.toStdString();
        EXPECT_EQ(asked[1].checkCaption, TvxSqlRunLoop::continueCaption());
        EXPECT_FALSE(asked[1].checked);
    }
}

TEST_F(RunLoopTest, LastStatementFailingAsksNothing)
{
    // A single OK, with no check marks given.
    script.answer(VxMb::IdOk);
    EXPECT_EQ(run("SELECT * FROM DUAL\n/\nUPDATE NOSUCH SET X = 1\n"),
              TvxSqlRunLoop::StoppedAtError);
    // The single box is the error's, because the SELECT before it shows no result box. With
    // nothing left to run, the error offers no continue check.
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].checkCaptions.isEmpty());
    // The last statement ends at the text's last line, the empty one after it.
    EXPECT_EQ(selected, (QList<std::pair<int, int>>{{2, 3}}));
}

TEST_F(RunLoopTest, ContinueStaysTickedForLaterErrorsOfTheSameRun)
{
    // The second box is answered without touching its check box: it was shown ticked.
    script.answerChecks(VxMb::IdOk, {true});
    // The first error box is answered ticked, and this plain OK answers the second. The run still
    // reaches the SELECT because the tick carries over.
    script.answer(VxMb::IdOk);
    run("UPDATE NOSUCH SET X = 1\n/\nUPDATE NOSUCH2 SET X = 1\n/\nSELECT 1 FROM DUAL");
    // Both boxes are errors; the closing SELECT shows no result box.
    ASSERT_EQ(script.requests().size(), 2);
    EXPECT_TRUE(journal().contains("SELECT 1 FROM DUAL"));

    script.clear();
    testkit::oci().journalClear();
    script.answer(VxMb::IdOk);
    // A fresh run answered with an unticked OK stops at its first error.
    run("UPDATE NOSUCH SET X = 1\n/\nSELECT 2 FROM DUAL");
    EXPECT_FALSE(journal().contains("SELECT 2 FROM DUAL")) << "a new run starts unticked";
}

TEST_F(RunLoopTest, ResultDialogsAndTheirSuppression)
{
    const QString twoUpdates = "UPDATE EMP SET SAL = SAL WHERE DEPTNO = 10\n"
                               "/\n"
                               "UPDATE EMP SET SAL = SAL WHERE DEPTNO = 20";
    // Ticks the first result box's suppress check, so the second UPDATE runs with no box of its
    // own.
    tickBoxes(true);
    EXPECT_EQ(run(twoUpdates), TvxSqlRunLoop::Finished);
    ASSERT_EQ(script.requests().size(), 1);
    // The first UPDATE's count, 3 rows, in the only box shown.
    EXPECT_EQ(script.requests()[0].text, " SQLを実行しました。\n(対象：3 レコード )");
    EXPECT_EQ(script.requests()[0].flags, VxMb::IconInformation | VxMb::Ok);
    EXPECT_EQ(script.requests()[0].checkCaptions, QStringList{"以降の結果ダイアログを表示しない"});
    // Both updates reached the server even though one box appeared.
    EXPECT_EQ(journal().size(), 2);

    // The next press shows dialogs again.
    script.clear();
    tickBoxes(false);
    run(twoUpdates);
    ASSERT_EQ(script.requests().size(), 2);
    // The second UPDATE's own count, 5, in a box that as the last statement offers no suppress
    // check.
    EXPECT_EQ(script.requests()[1].text, " SQLを実行しました。\n(対象：5 レコード )");
    EXPECT_TRUE(script.requests()[1].checkCaptions.isEmpty()) << "the last statement";

    // A query shows no dialog; a query then an UPDATE shows one, without a box.
    script.clear();
    run("SELECT * FROM EMP");
    EXPECT_TRUE(script.requests().isEmpty());
    // beforeOpen received the query text, and the query is left open and read-only after the run.
    EXPECT_EQ(baseSql.last(), "SELECT * FROM EMP");
    EXPECT_TRUE(query.Active());
    EXPECT_TRUE(query.ReadOnly);
    // The DELETE matches no row, so its box reports 0; the SELECT before it still shows none.
    run("SELECT * FROM EMP\n/\nDELETE FROM EMP WHERE 1 = 0");
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].text, " SQLを実行しました。\n(対象：0 レコード )");
    EXPECT_TRUE(statusTexts.last().startsWith("処理時間：")) << statusTexts.last().toStdString();
}

TEST_F(RunLoopTest, MissingBindValuesStopTheRunSilently)
{
    // The second statement uses a bind value that nothing supplied, so the run stops before it and
    // the DELETE.
    EXPECT_EQ(run("UPDATE EMP SET SAL = SAL\n/\nSELECT * FROM EMP WHERE EMPNO = :NO\n/\n"
                  "DELETE FROM EMP"),
              TvxSqlRunLoop::StoppedForBinds);
    // Only the first UPDATE's result box appears; stopping for binds shows no error box.
    EXPECT_TRUE(script.requests().size() == 1) << "only the first statement's result";
    EXPECT_EQ(statusTexts.last(), "バインド変数値を入力して下さい。");
    // Neither the statement with the bind nor the DELETE reached the server.
    EXPECT_EQ(journal(), QStringList{"UPDATE EMP SET SAL = SAL"});
    // Counted through a separate session, the table still holds all 14 rows because the DELETE
    // never ran.
    EXPECT_EQ(value("SELECT COUNT(*) FROM EMP"), "14");
}

TEST_F(RunLoopTest, EscapeStopsTheRunAfterTheStatementInProgress)
{
    // The posted Escape needs a shown widget to be delivered to.
    QWidget focus;
    focus.show();
    int statements = 0;
    // The second statement takes a while, and Escape is pressed meanwhile.
    afterStatement = [&] {
        if (++statements != 2)
            return;
        QThread::msleep(30);
        QApplication::postEvent(&focus,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    QString text;
    // Five INSERTs with DEPTNO 51 to 55, each followed by a slash line.
    for (int i = 1; i <= 5; ++i)
        text += QString("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (%1, 'D%1')\n/\n").arg(50 + i);
    // Every box is answered with its check ticked, so after the first result box no more result
    // boxes interrupt the run.
    script.setAnswerer([](const TvxDialogScript::Request &) {
        TvxDialogScript::Answer a;
        a.checks = {true};
        return a;
    });
    EXPECT_EQ(run(text), TvxSqlRunLoop::Cancelled);
    // Only the first two INSERTs reached the server, and statementsRun counts the same two.
    EXPECT_EQ(journal().size(), 2);
    EXPECT_EQ(statusTexts.last(), "処理を中断しました。");
    EXPECT_EQ(loop->statementsRun(), 2);
}

TEST_F(RunLoopTest, OutputOfATypedBlockIsShownAfterIt)
{
    {
        // A separate query checks whether the server runs PL/SQL at all, with ParamCheck off; the
        // test is skipped when it does not.
        TvxOraQuery probe;
        probe.SetDatabaseName("RUNLOOP");
        probe.ParamCheck = false;
        probe.SetSQL("BEGIN DBMS_OUTPUT.ENABLE(100); DBMS_OUTPUT.DISABLE; END;");
        try {
            probe.ExecSQL();
        } catch (const EOCIErrorBase &e) {
            GTEST_SKIP() << "the server runs no PL/SQL: " << e.message().toStdString();
        }
    }
    testkit::oci().journalClear();
    // The size passed here appears in the enable call the loop sends, checked at 301.
    loop->setOutputBuffer(2000);
    tickBoxes(false);
    // A block with two output lines, then an UPDATE, then a block with no output.
    run("BEGIN\n  DBMS_OUTPUT.PUT_LINE('one');\n  DBMS_OUTPUT.PUT_LINE('二');\nEND;\n/\n"
        "UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10\n/\n"
        "BEGIN NULL; END;");
    // Exactly one list, the first block's two lines; the UPDATE and the silent block add none.
    EXPECT_EQ(outputs, (QList<QStringList>{{"one", "二"}}));
    EXPECT_TRUE(journal().contains("BEGIN DBMS_OUTPUT.ENABLE(2000); END;"));
    // With every box unticked, each of the three statements gets a result box.
    EXPECT_EQ(script.requests().size(), 3) << "every statement has its result dialog";

    // Without a buffer size DBMS_OUTPUT is left alone.
    outputs.clear();
    testkit::oci().journalClear();
    // Zero switches the enable call off.
    loop->setOutputBuffer(0);
    run("BEGIN DBMS_OUTPUT.PUT_LINE('x'); END;");
    EXPECT_TRUE(outputs.isEmpty());
    // Only the block itself reached the server.
    EXPECT_EQ(journal().size(), 1);
}

// 999 ms truncates to 0 seconds. 3723400 ms is 3723 s, which is 1 h 2 min 3 s. 90000000 ms is 25
// h, so hours are not wrapped at 24.
TEST(RunLoopTexts, ElapsedTimeAsHoursMinutesSeconds)
{
    const struct
    {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "処理時間：00:00:00"},
        {999, "処理時間：00:00:00"},
        {3723400, "処理時間：01:02:03"},
        {90000000, "処理時間：25:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvxSqlRunLoop::elapsedText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

// The server's byte offset into the sent text, as a line and column of the statement's
// lines: past the lines dropped before it, across its line breaks, in characters.
TEST(RunLoopTexts, ErrorOffsetBecomesLineAndColumn)
{
    const struct
    {
        const char *sent;
        int skipped, offset, line, column;
    } cases[] = {
        {"SELECT X FROM T", 0, 0, -1, -1}, // no place named
        {"SELECT X FROM T", 0, 7, 0, 7},
        {"SELECT X FROM T", 2, 7, 2, 7},
        {"SELECT *\n  FROM NOSUCH", 0, 16, 1, 7},
        {"SELECT *\n  FROM NOSUCH", 1, 9, 2, 0},
        {"SELECT 'ユーザー' AS X, Y FROM T", 0, 28, 0, 20}, // 3 bytes a character
        {"SELECT X", 0, 99, 0, 8},                          // past the end: at the end
    };
    for (const auto &c : cases) {
        const auto [line, column] =
            TvxSqlRunLoop::errorPosition(QString::fromUtf8(c.sent), c.skipped, c.offset);
        EXPECT_EQ(line, c.line) << c.sent << " @" << c.offset;
        EXPECT_EQ(column, c.column) << c.sent << " @" << c.offset;
    }
}

// Each test gets its own temporary folder for the log; the history reads and records through that
// log.
class HistoryTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    SqlLog log{dir.path() + "/log/", 10};
    TvxSqlHistory history{log};
};

TEST_F(HistoryTest, ARecalledEntryRunUnchangedIsNotRecordedAgain)
{
    // Index 0 is the newest entry, and recording a run leaves the history on it.
    history.recordRun({"select 1 from dual"}, true);
    history.recordRun({"select 2 from dual"}, true);
    EXPECT_EQ(log.count(), 2);
    EXPECT_EQ(history.index(), 0);

    // previous() steps to index 1, the older entry.
    EXPECT_EQ(history.previous(), QStringList{"select 1 from dual"});
    // Recording the recalled text unchanged, with false, adds no entry and keeps the index on it.
    history.recordRun({"select 1 from dual"}, false);
    EXPECT_EQ(log.count(), 2);
    EXPECT_EQ(history.index(), 1);

    // Changed text recorded with true becomes the new newest entry at index 0.
    history.recordRun({"select 1 from dual", "where 1 = 1"}, true);
    EXPECT_EQ(log.count(), 3);
    EXPECT_EQ(history.index(), 0);
    EXPECT_EQ(log.lines(0), (QStringList{"select 1 from dual", "where 1 = 1"}));
}

TEST_F(HistoryTest, PreviousAndNextStayWithinTheLog)
{
    EXPECT_EQ(history.next(), std::nullopt) << "next right after opening";
    EXPECT_EQ(history.previous(), std::nullopt) << "an empty log";
    // Recorded through the log directly, behind the history's back.
    log.Record({"older"});
    log.Record({"newer"});
    EXPECT_EQ(history.previous(), QStringList{"newer"});
    EXPECT_EQ(history.previous(), QStringList{"older"});
    EXPECT_EQ(history.previous(), std::nullopt);
    EXPECT_EQ(history.index(), 1);
    EXPECT_EQ(history.next(), QStringList{"newer"});
    // Stepping past the newest gives an empty list and index -1; a further next() gives nothing.
    EXPECT_EQ(history.next(), QStringList()) << "back before the newest: an empty editor";
    EXPECT_EQ(history.index(), -1);
    EXPECT_EQ(history.next(), std::nullopt);

    // An entry whose file went loads as an empty text.
    QFile::remove(log.filePath(0));
    EXPECT_EQ(history.select(0), QStringList());
    EXPECT_EQ(history.index(), 0);
}

} // namespace
