// The script run against the stand-in: what the log says of each statement, what
// reaches the server, the error count, Escape, and which scripts leave the execution
// list when ScriptCompDel is on.
#include "badtext.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "oracle/ociquery.h"
#include "sql/scriptrun.h"
#include "standin.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// Tests `TvxScriptRun` on its own, running script files through a query bound to a fresh SCOTT
// connection. The fixture's log hook collects every logged line and turns each batch-relative
// error line into an index into `logLines`, and `afterLog` lets a test act after each batch.
// `run()` takes the entry list by reference and updates its marks. `removeCompleted` then drops
// the entries that finished. The journal shows what reached the server; it is enabled and cleared
// in SetUp and checked after each run.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class ScriptRunTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;
    std::unique_ptr<TvxOraQuery> query;
    QTemporaryDir dir;
    QStringList logLines;
    // These are absolute indices into `logLines`, computed by the log hook.
    QList<int> marked; // log lines with the error mark
    // Called after each batch of log lines, while the run is still going.
    std::function<void()> afterLog;
    std::unique_ptr<TvxScriptRun> run;

    void SetUp() override
    {
        scott = testkit::openConnection();
        query = std::make_unique<TvxOraQuery>();
        query->SetDatabaseName(scott->mainAlias());
        query->ParamCheck = false;
        TvxScriptRun::Hooks hooks;
        // The mark is taken before the lines are appended, so the current size is the batch's
        // offset. For example, a blank line, a heading and a success make 3 lines, so an error
        // batch with `errorLine` 0 is marked at 3.
        hooks.log = [this](const QStringList &lines, int errorLine) {
            if (errorLine >= 0)
                marked << int(logLines.size()) + errorLine;
            logLines << lines;
            if (afterLog)
                afterLog();
        };
        run = std::make_unique<TvxScriptRun>(query.get(), hooks);
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        // The query is closed and released before the connection it was bound to through the
        // alias.
        query->Close();
        testkit::oci().journalEnable(0);
        query.reset();
        scott.reset();
    }
    // Writes the text as UTF-8 and returns its path. Reusing a name overwrites the earlier file.
    QString script(const QString &name, const QString &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // Each entry is built from its path alone, with every other field left at its default.
    static QList<TvxScriptRun::Entry> entries(const QStringList &paths)
    {
        QList<TvxScriptRun::Entry> list;
        for (const QString &p : paths)
            list.append({p});
        return list;
    }
    static QStringList paths(const QList<TvxScriptRun::Entry> &list)
    {
        QStringList out;
        for (const TvxScriptRun::Entry &e : list)
            out << e.path;
        return out;
    }
    // Gives the first column of the first row, or an empty string when there is no row.
    QString value(const QString &sql) { return scott->queryRows(sql, {}).value(0).value(0); }
};

// Three statements split by `/` lines. Only the second fails, on a missing table.
const QString kThree = "UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = 7369\n"
                       "/\n"
                       "UPDATE NOSUCH SET X = 1\n"
                       "/\n"
                       "UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 10\n";

TEST_F(ScriptRunTest, AnErrorIsLoggedWithItsStatementAndTheRunGoesOnUnlessErrStop)
{
    const QString path = script("three.sql", kThree);
    // The same script runs once without ScriptErrStop and once with it, with the log, marks and
    // journal reset each time.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        logLines.clear();
        marked.clear();
        testkit::oci().journalClear();
        QList<TvxScriptRun::Entry> list = entries({path});
        EXPECT_EQ(run->run(list, stop),
                  stop ? TvxScriptRun::StoppedAtError : TvxScriptRun::Finished);
        EXPECT_EQ(run->errorCount(), 1);

        ASSERT_GE(logLines.size(), 6);
        EXPECT_EQ(logLines.mid(0, 5),
                  (QStringList{"", "スクリプト実行 [ " + path + " ]", "《正常終了》", "《エラー》",
                               "UPDATE NOSUCH SET X = 1"}));
        EXPECT_TRUE(logLines[5].startsWith("ORA-00942")) << logLines[5].toStdString();
        EXPECT_EQ(marked, QList<int>{3});
        // Without ScriptErrStop, the third statement's success is the last line, giving 7 lines
        // instead of 6, and its update reaches the server.
        EXPECT_EQ(logLines.last() == "《正常終了》", !stop);
        EXPECT_EQ(logLines.size(), stop ? 6 : 7);
        EXPECT_EQ(testkit::journalTexts().contains("UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 10"),
                  !stop);
        // The entry's mark stays false because its script had an error.
        EXPECT_EQ(list[0].mark, false);
    }
    // Nothing is committed or rolled back by the run itself.
    EXPECT_FALSE(testkit::journalTexts().contains("ROLLBACK"));
    EXPECT_FALSE(testkit::journalTexts().contains("COMMIT"));
    EXPECT_EQ(TvxScriptRun::endMessage(1),
              "スクリプトの実行を終了しました。\r\n( 1個のエラーが発生しました )");
    EXPECT_EQ(TvxScriptRun::endMessage(0), "スクリプトの実行を終了しました。");
}

TEST_F(ScriptRunTest, WhatAFailingStatementLeavesInTheLog)
{
    // Worked example: the lines are `SELECT NOSUCH`, then `, C2` through `, C9`, then `FROM DUAL`.
    // The log keeps the first three, one elision line and the last.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << (i == 1 ? QString("SELECT NOSUCH") : QString("  , C%1").arg(i));
    ten.last() = "FROM DUAL";
    const struct
    {
        const char *name;
        QString text;
        QStringList logged; // after "《エラー》"
        bool serverText;    // the server's message follows
    } cases[] = {
        {"select",
         "SELECT * FROM DUAL;\n",
         {"SELECT * FROM DUAL;", "SELECT 文は処理対象外です。"},
         false},
        {"ten lines",
         ten.join('\n'),
         {"SELECT NOSUCH", "  , C2", "  , C3", "  -- (中略) --", "FROM DUAL"},
         true},
        {"four lines",
         "UPDATE\nNOSUCH\nSET X = 1\nWHERE 1 = 1",
         {"UPDATE", "NOSUCH", "SET X = 1", "WHERE 1 = 1"},
         true},
        // Remark lines at the ends are not part of the statement.
        {"remarks",
         "REM first\nUPDATE NOSUCH SET X = 1\nrem last",
         {"UPDATE NOSUCH SET X = 1"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        QList<TvxScriptRun::Entry> list = entries({script("s.sql", c.text)});
        run->run(list, false);
        EXPECT_EQ(run->errorCount(), 1);
        ASSERT_GE(logLines.size(), 3 + c.logged.size());
        // Index 2, after the blank line and the heading.
        EXPECT_EQ(logLines[2], "《エラー》");
        EXPECT_EQ(logLines.mid(3, c.logged.size()), c.logged);
        const QStringList rest = logLines.mid(3 + c.logged.size());
        EXPECT_EQ(!rest.isEmpty() && rest.first().startsWith("ORA-"), c.serverText)
            << rest.join('|').toStdString();
    }
}

TEST_F(ScriptRunTest, SemicolonsWithinOneBlockAreSentAsOneStatement)
{
    QList<TvxScriptRun::Entry> list =
        entries({script("semi.sql", "INSERT INTO DEPT VALUES (60, 'A', 'B');\n"
                                    "INSERT INTO DEPT VALUES (70, 'C', 'D');\n")});
    run->run(list, false);
    EXPECT_EQ(run->errorCount(), 1);
    // Without `/` lines the two inserts form one statement. Only the trailing `;` is removed, so
    // the server rejects the text and nothing is inserted.
    EXPECT_EQ(testkit::journalTexts(), QStringList{"INSERT INTO DEPT VALUES (60, 'A', 'B');\n"
                                                   "INSERT INTO DEPT VALUES (70, 'C', 'D')"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM DEPT WHERE DEPTNO >= 60"), "0");
}

TEST_F(ScriptRunTest, AScriptOfRemarksLogsOnlyItsHeading)
{
    // Remark lines in either case, a bare `/`, and blank lines give no statement at all.
    const QString path = script("rem.sql", "REM one\nrem two\n/\nRemark\n\nREM\n");
    QList<TvxScriptRun::Entry> list = entries({path});
    EXPECT_EQ(run->run(list, false), TvxScriptRun::Finished);
    EXPECT_EQ(logLines, (QStringList{"", "スクリプト実行 [ " + path + " ]"}));
    EXPECT_EQ(run->statementsRun(), 0);
    EXPECT_TRUE(testkit::journalTexts().isEmpty());
    // A script with no statements still counts as completed.
    EXPECT_TRUE(list[0].completed());
}

TEST_F(ScriptRunTest, CompDelRemovesOnlyScriptsThatRanToTheirEndWithoutError)
{
    const QString good1 = script("good1.sql", "UPDATE EMP SET SAL = SAL WHERE EMPNO = 7369\n");
    const QString bad = script("bad.sql", "UPDATE NOSUCH SET X = 1\n");
    const QString good2 = script("good2.sql", "UPDATE DEPT SET LOC = LOC\n");
    const struct
    {
        const char *name;
        QStringList list;
        bool stop;
        QStringList left;
    } cases[] = {
        {"clean run", {good1, good2}, false, {}},
        {"errors, no stop", {good1, bad, good2, bad}, false, {bad, bad}},
        // The run stopped at bad: good2 was never reached and stays.
        {"stopped at an error", {good1, bad, good2}, true, {bad, good2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<TvxScriptRun::Entry> list = entries(c.list);
        // Marks left by an earlier run count for nothing.
        for (TvxScriptRun::Entry &e : list)
            e.mark = e.reachedEnd = true;
        run->run(list, c.stop);
        TvxScriptRun::removeCompleted(list);
        EXPECT_EQ(paths(list), c.left);
    }
}

TEST_F(ScriptRunTest, EscapeStopsAfterTheStatementInProgressAndUnreachedScriptsStay)
{
    QWidget focus;
    focus.show();
    QString text;
    for (int i = 1; i <= 5; ++i)
        text += QString("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (%1, 'D%1')\n/\n").arg(50 + i);
    const QString first = script("first.sql", "UPDATE DEPT SET LOC = LOC\n");
    const QString second = script("second.sql", text);
    const QString third = script("third.sql", "UPDATE DEPT SET LOC = LOC\n");
    int successes = 0;
    // Escape is pressed while the second insert of the second script runs.
    afterLog = [&] {
        // The third success line is the insert of 52, after `first.sql`'s update and the insert of
        // 51. The Escape posted then leaves rows 51 and 52, and the next statement is the third
        // insert.
        if (logLines.last() != "《正常終了》" || ++successes != 3)
            return;
        QThread::msleep(30);
        QApplication::postEvent(&focus,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    QList<TvxScriptRun::Entry> list = entries({first, second, third});
    // The preset flags on `third.sql` do not make it removable, because the cancelled run never
    // reached it.
    list[2].mark = list[2].reachedEnd = true;
    const TvxScriptRun::Outcome outcome = run->run(list, false);
    EXPECT_EQ(outcome, TvxScriptRun::Cancelled);
    EXPECT_EQ(value("SELECT COUNT(*) FROM DEPT WHERE DEPTNO > 50"), "2");
    EXPECT_EQ(run->errorCount(), 0);
    // The end message tells where to go on: the third insert, on line 5 of its script.
    EXPECT_EQ(
        TvxScriptRun::endMessage(0, outcome, run->place()),
        "スクリプトの実行を終了しました。\r\n\r\nEsc キーにより中断しました。次に実行する文: [ " +
            second + " ] の 3 番目の文 (5 行目)");
    TvxScriptRun::removeCompleted(list);
    // Only `first.sql` ran to its end, so it alone leaves the list.
    EXPECT_EQ(paths(list), (QStringList{second, third}));
}

// A connection lost halfway ends the run at once, ScriptErrStop or not: nothing more is
// sent, one error is counted, and the end message names where it was lost.
TEST_F(ScriptRunTest, ALostConnectionEndsTheRunWhereItHappened)
{
    QString text = "-- fifty updates\n";
    // The statement on line n runs so that the 20th statement begins at 1 + 2 × 19 + 1 = 40, after
    // the remark line.
    for (int i = 1; i <= 50; ++i)
        text += QString("UPDATE DEPT SET LOC = 'L%1' WHERE DEPTNO = 10\n/\n").arg(i);
    const QString path = script("fifty.sql", text);
    const QString later = script("later.sql", "UPDATE EMP SET SAL = SAL\n");
    // The fault is cleared right after the run so it cannot affect later statements or TearDown.
    testkit::oci().setFaults("UPDATE DEPT SET LOC=3113@20");
    QList<TvxScriptRun::Entry> list = entries({path, later});
    const TvxScriptRun::Outcome outcome = run->run(list, false);
    testkit::oci().setFaults("");
    // The run ends as ConnectionLost after 20 statements even though ScriptErrStop is off, and
    // nothing of statement 21 or `later.sql` is sent.
    EXPECT_EQ(outcome, TvxScriptRun::ConnectionLost);
    EXPECT_EQ(run->errorCount(), 1);
    EXPECT_EQ(run->statementsRun(), 20);
    const QStringList sent = testkit::journalTexts();
    EXPECT_TRUE(sent.filter("L21").isEmpty()) << sent.join('\n').toStdString();
    EXPECT_TRUE(sent.filter("UPDATE EMP").isEmpty());
    EXPECT_EQ(logLines.filter("ORA-03114").size(), 0);
    const TvxScriptRun::Place place = run->place();
    EXPECT_EQ(place.path, path);
    EXPECT_EQ(place.statement, 20);
    EXPECT_EQ(place.line, 40); // after the remark line, two lines a statement
    const QString message = TvxScriptRun::endMessage(run->errorCount(), outcome, place);
    EXPECT_TRUE(message.startsWith("データベースとの接続が切断されたため"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("[ " + path + " ] の 20 番目の文 (40 行目)"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("( 1個のエラーが発生しました )")) << message.toStdString();
}

TEST_F(ScriptRunTest, AnUnreadableScriptEndsTheRun)
{
    const QString good = script("good.sql", "UPDATE DEPT SET LOC = LOC\n");
    QList<TvxScriptRun::Entry> list = entries(
        {good, dir.filePath("missing.sql"), script("later.sql", "UPDATE EMP SET SAL = SAL")});
    EXPECT_EQ(run->run(list, false), TvxScriptRun::FileError);
    EXPECT_TRUE(run->fileError().contains("missing.sql"));
    // Only the first script's statement was sent before the missing file ended the run.
    EXPECT_EQ(testkit::journalTexts(), QStringList{"UPDATE DEPT SET LOC = LOC"});
    TvxScriptRun::removeCompleted(list);
    // `good.sql` leaves, while the missing file and `later.sql` stay, so two entries remain.
    EXPECT_EQ(list.size(), 2);
}

// Nothing of a script is run cut at a NUL or with bytes replaced: the file is refused
// by name and offset before its first statement.
TEST_F(ScriptRunTest, NulBytesAndUnreadableBytesRefuseTheScript)
{
    // Each bad file is written to the same path, with the journal cleared, so every case checks
    // only its own run.
    for (const testkit::BadTextFile &c : testkit::badTextFiles()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("bad.sql");
        ASSERT_TRUE(testkit::writeBytes(path, c.bytes));
        testkit::oci().journalClear();
        QList<TvxScriptRun::Entry> list = entries({path});
        EXPECT_EQ(run->run(list, false), TvxScriptRun::FileError);
        EXPECT_TRUE(run->fileError().contains(path)) << run->fileError().toStdString();
        EXPECT_TRUE(run->fileError().contains(c.what)) << run->fileError().toStdString();
        // The refusal comes before any statement, so nothing of the file reaches the server.
        EXPECT_EQ(testkit::journalTexts(), QStringList{});
    }
}

TEST_F(ScriptRunTest, ScriptsFromOlderInstallationsAreReadAsShiftJis)
{
    // "UPDATE DEPT SET DNAME = '営業' WHERE DEPTNO = 30" in Shift-JIS.
    QByteArray bytes("UPDATE DEPT SET DNAME = '\x89\x63\x8b\xc6' WHERE DEPTNO = 30\r\n/\r\n");
    const QString path = dir.filePath("sjis.sql");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QList<TvxScriptRun::Entry> list = entries({path});
    EXPECT_EQ(run->run(list, false), TvxScriptRun::Finished);
    // The name is compared as read back through the connection.
    EXPECT_EQ(value("SELECT DNAME FROM DEPT WHERE DEPTNO = 30"), "営業");
}

} // namespace
