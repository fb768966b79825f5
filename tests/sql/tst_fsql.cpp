// The SQL window in the main window, logged on to the stand-in: opened by the main
// window's action, run, recalled from the log, fed by files, closed with its
// connection, and its plan page.
#include "app/fmain.h"
#include "app/vxforms.h"
#include "app/winfactory.h"
#include "badtext.h"
#include "browser/fobject.h"
#include "core/cmdline.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/sqllog.h"
#include "frames/rexplan.h"
#include "oracle/ociquery.h"
#include "settingssandbox.h"
#include "sql/bindgrid.h"
#include "sql/fsql.h"
#include "sql/sqlwindows.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/vxeditor.h"
#include "ui/vxgrid.h"

#include "frames/rdata.h"
#include "oracle/ocimodel.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// GoogleTest calls PrintTo for the values it reports, so failing QString comparisons show the
// strings as quoted text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Each test starts with the main window shown and logged on as SCOTT to DEMO. Message boxes are
// answered by a script, and a temporary folder holds files and the SQL log.
class SqlWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    TvxDialogScript script;
    // QTemporaryDir deletes the folder with everything in it when the fixture ends, so files and
    // the log never outlive a test.
    QTemporaryDir files;
    std::unique_ptr<TfrmMain> main;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        registerSqlWindows();
        main = std::make_unique<TfrmMain>();
        // The log lives in the temporary folder, so each test starts with no entries, as the
        // line-break test's count of 0 shows.
        SqlLog::program().setFolder(files.filePath("log"));
        SqlLog::program().load();
        // The logon the first paint starts has no user: only the test's own logs on.
        main->setLogonHook([this](const MainLogonRequest &r) {
            if (r.automatic)
                BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // Lets the first paint run and its user-less logon request reach the hook, where it is
        // dropped, before the test's own logon starts.
        QApplication::processEvents();
        main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
        ASSERT_NE(main->currentConnection(), nullptr);
        // The journal is switched on only after the logon, so logon statements never show in what
        // the tests read.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        // The main window goes first, and with it each SQL window it holds, while the factories
        // and the sandboxed settings still exist.
        main.reset();
        // SetUp registers the factories again for each test, so they are removed here.
        TvxWindowFactories::instance().unregisterFactory("TfrmSQL");
        TvxWindowFactories::instance().unregisterFactory("TfrmSQLLog");
        SettingsSandbox::TearDown();
    }
    TfrmSQL *openWindow()
    {
        EXPECT_TRUE(main->action("actViewSQL")->isEnabled());
        main->action("actViewSQL")->trigger();
        // The window just opened is taken to be the last TfrmSQL child found.
        QList<TfrmSQL *> windows = main->findChildren<TfrmSQL *>();
        EXPECT_FALSE(windows.isEmpty());
        return windows.isEmpty() ? nullptr : windows.last();
    }
    // Text of the status bar's message panel, where run times and prompts appear.
    QString status() const { return main->statusPanel()->panelText(TvxStatusBar::MessagePanel); }
    QStringList journal() const { return testkit::journalTexts(); }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The name is taken before f's destructor closes the file and writes out its bytes.
        return f.fileName();
    }
};

TEST_F(SqlWindowTest, OpensOnTheCurrentConnectionAndShowsAQuery)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    // The title and the selector both name the connection as "USER @ DATABASE".
    EXPECT_EQ(w->windowTitle(), "SQL 実行 - SCOTT @ DEMO");
    auto *cmb = w->findChild<QComboBox *>("cmbDBName");
    ASSERT_NE(cmb, nullptr);
    EXPECT_EQ(cmb->currentText(), "SCOTT @ DEMO");
    EXPECT_EQ(w->pages()->tabText(0), "結果");
    EXPECT_EQ(w->pages()->tabText(1), "実行計画");
    EXPECT_FALSE(w->bindGrid()->isVisible());
    // Typing starts in the editor as soon as the window is open.
    w->activateWindow();
    QApplication::processEvents();
    // Focus lands in the editor once the window is active, so typing needs no click.
    EXPECT_EQ(QApplication::focusWidget(), w->editor());

    w->editor()->setText("SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO;");
    w->action("actExecute")->trigger();
    EXPECT_TRUE(script.requests().isEmpty()) << script.messages().join("|").toStdString();
    // BaseSQL is the query as sent: the closing ";" is gone.
    EXPECT_EQ(w->resultFrame()->BaseSQL(), "SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO");
    QAbstractItemModel *model = w->resultFrame()->model();
    ASSERT_EQ(model->columnCount(), 2);
    // EMP of the demo data has 14 rows, and SMITH comes first by EMPNO.
    EXPECT_EQ(model->rowCount(), 14);
    EXPECT_EQ(model->index(0, 1).data().toString(), "SMITH");
    EXPECT_TRUE(status().startsWith("処理時間：")) << status().toStdString();
}

TEST_F(SqlWindowTest, ExecuteNeedsMoreThanALineBreak)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    // Execute needs some character other than a line break: "\n" and "\r\n" count as empty, but a
    // single blank does not. Save needs only some text, so "\n" already enables it.
    const struct
    {
        const char *text;
        bool execute, save;
    } cases[] = {
        {"", false, false},
        {"\n", false, true},
        {"\r\n", false, true},
        {" ", true, true},
        {"select 1 from dual", true, true},
    };
    for (const auto &c : cases) {
        w->editor()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(w->action("actExecute")->isEnabled(), c.execute) << c.text;
        EXPECT_EQ(w->action("actSave")->isEnabled(), c.save) << c.text;
    }
    w->editor()->setText("\n");
    // Calling Execute directly with only a line break sends nothing and adds no log entry, so the
    // disabled action is not the only guard.
    w->Execute();
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(SqlLog::program().count(), 0);
}

TEST_F(SqlWindowTest, AFailingStatementIsSelectedAndTheRunStops)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    // An error the server names no place for (a child row exists): the lines are selected.
    w->editor()->setText("SELECT * FROM DEPT\n/\nDELETE FROM DEPT\n  WHERE DEPTNO = 10\n/\n"
                         "DELETE FROM DEPT WHERE DEPTNO = 40");
    // Only OK is queued for the error box, and the run goes no further: the third statement is
    // never sent.
    script.answer(VxMb::IdOk);
    w->Execute();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].checkCaptions, QStringList{"処理を続行する"});
    EXPECT_FALSE(journal().contains("DELETE FROM DEPT WHERE DEPTNO = 40"));
    int fromLine = -1, fromCol = -1, toLine = -1, toCol = -1;
    w->editor()->selectionRange(&fromLine, &fromCol, &toLine, &toCol);
    EXPECT_EQ(fromLine, 2);
    EXPECT_EQ(toLine, 4);
}

// After a server error that names a place in the statement, the caret goes there: in
// the editor's own lines (remark and blank lines before the statement, the statement's
// own line breaks, text before it in the editor, characters of more than one byte).
TEST_F(SqlWindowTest, TheCaretGoesWhereTheServerFoundTheError)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    // Worked example for the fourth case. "SELECT " is 7 characters, the quoted name adds 7 more
    // ("'" + 5 + "'"), and " AS X, " adds 7 more. So ENAMX starts at character 21, the column
    // expected, even though its byte offset is larger.
    const struct
    {
        const char *text;
        int line, column;
    } cases[] = {
        {"SELECT ENAMX FROM EMP", 0, 7},
        {"SELECT *\n  FROM NOSUCH", 1, 7},
        {"SELECT 1 FROM DUAL\n/\nREM why\n\nUPDATE EMP\n   SET SALX = 1", 5, 7},
        {"SELECT 'ユーザー名' AS X, ENAMX FROM EMP", 0, 21},
        {"BEGIN\n  UPDATE NOSUCH SET X = 1;\nEND;", 1, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        w->editor()->setText(QString::fromUtf8(c.text));
        // The caret is put back at the start each time, so any position it reaches can come only
        // from this case's error.
        w->editor()->setCaret(0, 0);
        script.answer(VxMb::IdOk);
        w->Execute();
        // The caret goes to the place alone, without the statement selection the previous test
        // shows.
        EXPECT_FALSE(w->editor()->hasSelection());
        EXPECT_EQ(w->editor()->caretLine(), c.line);
        EXPECT_EQ(w->editor()->caretColumn(), c.column);
    }
}

// With a selection the selected lines run, whole, and the lines told of are the
// editor's; a selection ending at the start of a line leaves that line out.
TEST_F(SqlWindowTest, WithASelectionOnlyTheSelectedLinesRun)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    const QString text = "UPDATE DEPT SET LOC = 'A' WHERE DEPTNO = 10\n/\n"
                         "UPDATE DEPT SET LOC = 'B'\n  WHERE DEPTNO = 20\n/\n"
                         "UPDATE DEPT SET LOC = 'C' WHERE DEPTNO = 30";
    const struct
    {
        int fromLine, fromColumn, toLine, toColumn;
        QStringList sent;
    } cases[] = {
        {-1,
         0,
         0,
         0, // no selection: the whole text
         {"UPDATE DEPT SET LOC = 'A' WHERE DEPTNO = 10",
          "UPDATE DEPT SET LOC = 'B'\n  WHERE DEPTNO = 20",
          "UPDATE DEPT SET LOC = 'C' WHERE DEPTNO = 30"}},
        {2, 5, 3, 4, {"UPDATE DEPT SET LOC = 'B'\n  WHERE DEPTNO = 20"}},
        {2, 0, 4, 0, {"UPDATE DEPT SET LOC = 'B'\n  WHERE DEPTNO = 20"}},
        // Whole lines: the selected part of a statement fails alone and stops the run.
        {3, 2, 5, 3, {"  WHERE DEPTNO = 20"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent.join(" | ").toStdString());
        w->editor()->setText(text);
        if (c.fromLine >= 0)
            w->editor()->setSelectionRange(c.fromLine, c.fromColumn, c.toLine, c.toColumn);
        testkit::oci().journalClear();
        // Every box is answered the same way, whatever it asks.
        script.setAnswerer([](const TvxDialogScript::Request &) {
            return TvxDialogScript::Answer{VxMb::IdOk, {}, true, {}};
        });
        w->Execute();
        QStringList sent = journal();
        // The status bar's own transaction query reaches the server too; it is dropped so only the
        // editor's statements are compared.
        sent.removeIf([](const QString &t) { return t.contains("DBMS_TRANSACTION"); });
        EXPECT_EQ(sent, c.sent);
        // The error of the part is told in the editor's line, not the selection's first.
        if (c.sent.first().startsWith("  WHERE")) {
            EXPECT_EQ(w->editor()->caretLine(), 3);
        }
    }
}

// The statement the caret stands in runs alone: the lines between the "/" lines around
// it, its closing "/" line included; after the last "/" nothing runs.
TEST_F(SqlWindowTest, TheStatementAtTheCaretRunsAlone)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    QAction *current = w->action("actExecuteCurrent");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(), "カーソル位置の文を実行");
    auto *menu = w->findChild<QMenu *>("mnuSQLExec");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(current));
    auto *bar = w->findChild<QToolBar *>("tbSQL");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().contains(current));

    const QString text = "SELECT DNAME FROM DEPT\n/\nUPDATE EMP SET SAL = SAL\n"
                         "  WHERE EMPNO = 7839\n/\nSELECT ENAME FROM EMP\n/\n";
    const struct
    {
        int line;
        const char *sent; // nothing when empty
    } cases[] = {
        {0, "SELECT DNAME FROM DEPT"},
        {1, "SELECT DNAME FROM DEPT"},
        {2, "UPDATE EMP SET SAL = SAL\n  WHERE EMPNO = 7839"},
        {3, "UPDATE EMP SET SAL = SAL\n  WHERE EMPNO = 7839"},
        {5, "SELECT ENAME FROM EMP"},
        {7, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        w->editor()->setText(text);
        w->editor()->setCaret(c.line, 0);
        testkit::oci().journalClear();
        script.setAnswerer([](const TvxDialogScript::Request &) {
            return TvxDialogScript::Answer{VxMb::IdOk, {}, true, {}};
        });
        current->trigger();
        // Of the text's statements only this one reached the server (the result frame and
        // the status bar ask their own questions).
        QStringList sent = journal();
        // Keeps only texts that occur in the editor's text, dropping queries the result frame and
        // status bar send on their own.
        sent.removeIf([&](const QString &t) { return !text.contains(t); });
        EXPECT_EQ(sent, *c.sent ? QStringList{c.sent} : QStringList{});
    }
    w->editor()->setText("\n");
    // With only a line break the action is disabled, just as Execute is.
    EXPECT_FALSE(current->isEnabled());
}

TEST_F(SqlWindowTest, RecalledEntriesAndTheLog)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    SqlLog &log = SqlLog::program();
    // Next right after opening leaves the text alone.
    w->editor()->setText("SELECT 1 FROM DUAL");
    // Before anything has run there is no entry to go to: the index stays -1 and the text is kept.
    w->Next();
    EXPECT_EQ(w->editor()->text(), "SELECT 1 FROM DUAL");
    EXPECT_EQ(w->historyIndex(), -1);

    w->Execute();
    EXPECT_EQ(log.count(), 1);
    // Index 0 is the newest entry, the one just run.
    EXPECT_EQ(w->historyIndex(), 0);
    w->editor()->setText("SELECT 2 FROM DUAL");
    w->Execute();
    EXPECT_EQ(log.count(), 2);

    // Recalled and run unchanged: no new entry. Edited: a new one.
    w->Previous();
    EXPECT_EQ(w->editor()->text(), "SELECT 1 FROM DUAL");
    EXPECT_EQ(w->historyIndex(), 1);
    w->Execute();
    // Running a recalled text unchanged adds no entry.
    EXPECT_EQ(log.count(), 2);
    w->editor()->insertAt("-- again\n", 0, 0);
    w->Execute();
    EXPECT_EQ(log.count(), 3);
    // The edited text becomes a new entry at index 0, stored as lines, and the window follows it
    // there.
    EXPECT_EQ(log.lines(0), (QStringList{"-- again", "SELECT 1 FROM DUAL"}));
    EXPECT_EQ(w->historyIndex(), 0);

    // After previous, next comes back to an empty editor.
    w->Previous();
    w->Next();
    EXPECT_EQ(w->editor()->text(), "-- again\nSELECT 1 FROM DUAL");
    w->Next();
    EXPECT_EQ(w->editor()->text(), "");
    EXPECT_FALSE(w->action("actExecute")->isEnabled());
}

TEST_F(SqlWindowTest, DroppedAndOpenedFilesReplaceTheText)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    const QString b = writeFile("b.sql", "SELECT 'b' FROM DUAL\n");
    const QString a = writeFile("A.SQL", "SELECT 'あ' FROM DUAL\r\n/\n");
    w->editor()->setText("old text");

    QMimeData mime;
    // b.sql is listed first, yet A's text comes first below, and the two texts together replace
    // "old text".
    mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->editor()->viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->editor()->viewport(), &drop);
    // The "\r\n" of A.SQL becomes a plain line break, so "/" stands on its own line with no "\r"
    // left.
    EXPECT_EQ(w->editor()->textLines(),
              (QStringList{"SELECT 'あ' FROM DUAL", "/", "SELECT 'b' FROM DUAL"}));

    w->editor()->setText("old text");
    script.answerPaths({b, a});
    w->OpenFiles();
    EXPECT_EQ(w->editor()->textLines().value(0), "SELECT 'あ' FROM DUAL");
    EXPECT_EQ(w->editor()->caretLine(), 0);

    // Saved as written, then confirmed.
    const QString saved = files.filePath("out.sql");
    script.clear();
    script.answerPaths({saved});
    w->SaveFile();
    ASSERT_EQ(script.requests().size(), 2);
    // Two requests: the save dialog, offering "Script.sql", then the confirmation after writing.
    EXPECT_EQ(script.requests()[0].defaultValue, "Script.sql");
    EXPECT_EQ(script.requests()[1].text, "ファイルに出力しました。");
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The file is written with "\n" line breaks, and its text reads as UTF-8.
    EXPECT_TRUE(QString::fromUtf8(out.readAll()).startsWith("SELECT 'あ' FROM DUAL\n/\n"));
}

// A file the editor would cut at a NUL or change is refused with its name and the
// offset; the text in the window stays as it was.
TEST_F(SqlWindowTest, FilesWithNulOrUnreadableBytesAreRefused)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    // Each bad file is opened over "old text". The single message must name both the path and
    // c.what, and the editor must stay unchanged.
    for (const testkit::BadTextFile &c : testkit::badTextFiles()) {
        SCOPED_TRACE(c.what);
        const QString path = files.filePath("bad.sql");
        ASSERT_TRUE(testkit::writeBytes(path, c.bytes));
        w->editor()->setText("old text");
        // Clears earlier requests so exactly one message is counted per file.
        script.clear();
        script.answerPaths({path});
        w->OpenFiles();
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_TRUE(script.messages()[0].contains(path)) << script.messages()[0].toStdString();
        EXPECT_TRUE(script.messages()[0].contains(c.what)) << script.messages()[0].toStdString();
        EXPECT_EQ(w->editor()->text(), "old text");
    }
}

TEST_F(SqlWindowTest, ClosingTheConnectionClosesItsSqlWindows)
{
    QPointer<TfrmSQL> w = openWindow();
    ASSERT_FALSE(w.isNull());
    w->editor()->setText("SELECT * FROM EMP");
    w->Execute();
    ASSERT_TRUE(main->currentConnection()->logoff());
    // The window goes by deferred deletion: the short wait and the posted DeferredDelete events
    // let it actually go before the QPointer is checked.
    QTest::qWait(20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(main->findChildren<TfrmSQL *>().isEmpty());
}

// The status bar says whether the current connection's main session holds an open
// transaction, as the server tells after each of the program's statements, commit and
// rollback; a normal log-off commits what is open.
TEST_F(SqlWindowTest, TheStatusBarTellsOfAnOpenTransactionAndLogoffCommitsIt)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    auto *panel = main->findChild<QLabel *>("pnlTransaction");
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(panel->text(), "");
    // run and trigger build the steps' actions: a text run through the SQL window, or a
    // main-window action looked up by name.
    auto run = [w](const char *text) {
        return [w, text] {
            w->editor()->setText(QString::fromUtf8(text));
            w->Execute();
        };
    };
    auto trigger = [this](const char *action) {
        return [this, action] { main->action(QString::fromLatin1(action))->trigger(); };
    };
    // Trace of the panel: an update, a delete, an insert or a typed block opens a transaction, and
    // a query leaves the state as it is. Commit, rollback, a typed COMMIT and the CREATE TABLE end
    // it. The failing update of a missing table opens none.
    const struct
    {
        const char *step;
        std::function<void()> act;
        bool open;
    } steps[] = {
        {"a query", run("SELECT * FROM DEPT"), false},
        {"an update", run("UPDATE DEPT SET LOC = 'KOBE' WHERE DEPTNO = 10"), true},
        {"another query", run("SELECT * FROM EMP"), true},
        {"commit", trigger("actDBCommit"), false},
        {"a failing update", run("UPDATE NOSUCH SET X = 1"), false},
        {"a delete", run("DELETE FROM BONUS"), true},
        {"rollback", trigger("actDBRollback"), false},
        {"an insert", run("INSERT INTO DEPT VALUES (50, 'QA', 'NARA')"), true},
        {"DDL after it", run("CREATE TABLE TXN_T (A NUMBER)"), false},
        {"a typed block", run("BEGIN UPDATE EMP SET SAL = SAL WHERE EMPNO = 7839; END;"), true},
        {"a typed commit", run("COMMIT"), false},
        {"the last update", run("UPDATE DEPT SET LOC = 'SAKAI' WHERE DEPTNO = 20"), true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        // Pending events run before the panel is read, so any queued change of its text has been
        // made.
        QApplication::processEvents();
        EXPECT_EQ(panel->text(), step.open ? "トランザクション実行中" : "");
    }
    // The open state is asked of the server with this query, which the program sends itself.
    EXPECT_TRUE(journal().contains("SELECT DBMS_TRANSACTION.LOCAL_TRANSACTION_ID FROM DUAL"));

    // Logged off unasked, the open update is committed, not lost.
    ASSERT_TRUE(main->currentConnection()->logoff());
    QApplication::processEvents();
    EXPECT_EQ(panel->text(), "");
    testkit::OciSession check;
    ASSERT_EQ(check.logon("DEMO", "SCOTT", "TIGER"), OCI_SUCCESS) << check.errorText();
    EXPECT_EQ(check.query("SELECT LOC FROM DEPT WHERE DEPTNO = 20")[0][0], "SAKAI");
    EXPECT_EQ(check.query("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 50")[0][0], "1");
}

// Closing a window whose typed text was neither run nor saved asks first: Yes saves
// (and a save that does not happen keeps the window), No lets the text go, Cancel keeps
// everything. Text that was run, saved or is blank closes unasked.
TEST_F(SqlWindowTest, ClosingWithUnsavedTextAsksFirst)
{
    enum Before { Typed, Run, Saved, Blank };
    const struct
    {
        const char *what;
        Before before;
        // The answers are used in order. Negative ones stand for the file dialog: -1 cancels it
        // and -2 picks this case's path. The rest are message-box results.
        QList<int> answers; // message boxes; -1: the save dialog is cancelled, -2: a path
        bool asked, closed, written;
    } cases[] = {
        {"cancel", Typed, {VxMb::IdCancel}, true, false, false},
        {"no", Typed, {VxMb::IdNo}, true, true, false},
        {"yes, save cancelled", Typed, {VxMb::IdYes, -1}, true, false, false},
        {"yes, saved", Typed, {VxMb::IdYes, -2, VxMb::IdOk}, true, true, true},
        {"run before", Run, {}, false, true, false},
        {"saved before", Saved, {}, false, true, true},
        {"blank", Blank, {}, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = files.filePath(QString::fromUtf8(c.what) + ".sql");
        QPointer<TfrmSQL> w = openWindow();
        ASSERT_FALSE(w.isNull());
        // Blank is a blank and a line break rather than empty text, and it still closes without
        // asking.
        w->editor()->setText(c.before == Blank ? "  \n" : "SELECT * FROM DEPT");
        if (c.before == Run)
            w->Execute();
        if (c.before == Saved) {
            script.answerPaths({path});
            // The OK answers the confirmation shown after writing.
            script.answer(VxMb::IdOk);
            w->SaveFile();
        }
        // Requests before this point belong to opening and saving; only later ones are judged.
        const int before = int(script.requests().size());
        for (int a : c.answers) {
            if (a == -1)
                script.answerCancel();
            else if (a == -2)
                script.answerPaths({path});
            else
                script.answer(a);
        }
        EXPECT_EQ(w->closeForm(), c.closed);
        const auto requests = script.requests().mid(before);
        // Asked means the first new request is the unsaved-text question.
        EXPECT_EQ(!requests.isEmpty() && requests[0].text == TfrmSQL::unsavedQuestion(), c.asked);
        if (c.asked) {
            EXPECT_EQ(requests[0].flags, VxMb::YesNoCancel | VxMb::IconQuestion);
        }
        // The file exists only where a save was done: "yes, saved" and "saved before".
        EXPECT_EQ(QFile::exists(path), c.written);
        if (!c.closed) {
            EXPECT_EQ(w->editor()->text(), "SELECT * FROM DEPT");
            // A window kept open is closed with No, so the next case starts without it.
            script.answer(VxMb::IdNo);
            EXPECT_TRUE(w->closeForm());
        }
        // closeForm deletes later; posting the DeferredDelete events lets the QPointer see the
        // window gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

// An edit of the result the server refused (a lock) keeps the window open on Cancel and
// is gone only when the user says so.
TEST_F(SqlWindowTest, ClosingWithAnUnwrittenResultEditAsks)
{
    // With UpdateMode on, the result frame can take edits.
    settings().UpdateMode = true;
    QPointer<TfrmSQL> w = openWindow();
    ASSERT_FALSE(w.isNull());
    w->editor()->setText("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    w->Execute();
    TfraData *frame = w->resultFrame();
    ASSERT_NE(frame->model(), nullptr);
    if (!frame->EditMode())
        frame->SetEditMode(true);
    TvxDBGrid *g = frame->visibleGrid();
    g->setCurrentCell(0, 1);
    // Changes DNAME of the first row, DEPTNO 10 by the ORDER BY, to "BOOKS"; nothing is written
    // yet.
    ASSERT_TRUE(g->model()->setData(g->viewIndex(0, 1), "BOOKS"));
    // The row stays locked by another session: every write of it is refused.
    testkit::oci().setFaults(
        "UPDATE DEPT=54;;UPDATE DEPT=54@2;;UPDATE DEPT=54@3;;UPDATE DEPT=54@4;;UPDATE DEPT=54@5");
    // Leaving the row writes it, and the write is refused.
    g->setCurrentCell(1, 1);
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(script.messages()[0].contains("ロックされています"));
    script.clear();
    script.answer(VxMb::IdCancel);
    // Cancel keeps the window and the unwritten edit.
    EXPECT_FALSE(w->closeForm());
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.startsWith("結果の変更が書き込まれていません。"));
    script.answer(VxMb::IdNo);
    EXPECT_TRUE(w->closeForm());
    // Faults are cleared before deletion, so nothing later meets them.
    testkit::oci().setFaults("");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    testkit::OciSession check;
    ASSERT_EQ(check.logon("DEMO", "SCOTT", "TIGER"), OCI_SUCCESS) << check.errorText();
    // Another session still reads DEPT 10 as "ACCOUNTING", because "BOOKS" never reached the
    // table.
    EXPECT_EQ(check.query("SELECT DNAME FROM DEPT WHERE DEPTNO = 10")[0][0], "ACCOUNTING");
}

// With the setting on, log-off and exit ask of an open transaction whether to commit or
// roll it back; cancel keeps the connection and the program. Without the setting, or
// without a transaction, nothing is asked and the log-off commits.
TEST_F(SqlWindowTest, LogoffAndExitAskAboutAnOpenTransactionWhenSet)
{
    enum How { Logoff, Exit };
    const struct
    {
        const char *what;
        bool setting, transaction;
        How how;
        int answer;       // 0: no question expected
        const char *sent; // COMMIT, ROLLBACK or nothing
        bool ended;
        const char *loc; // DEPT 10's LOC afterwards, as another session reads it
    } cases[] = {
        {"setting off", false, true, Logoff, 0, "", true, "KOBE"},
        {"no transaction", true, false, Logoff, 0, "", true, "NEW YORK"},
        {"commit", true, true, Logoff, VxMb::IdYes, "COMMIT", true, "KOBE"},
        {"roll back", true, true, Logoff, VxMb::IdNo, "ROLLBACK", true, "NEW YORK"},
        {"cancel", true, true, Logoff, VxMb::IdCancel, "", false, "NEW YORK"},
        {"exit, cancel", true, true, Exit, VxMb::IdCancel, "", false, "NEW YORK"},
        {"exit, roll back", true, true, Exit, VxMb::IdNo, "ROLLBACK", true, "NEW YORK"},
    };
    // Traces of the expected LOC: "setting off" logs off without asking and commits KOBE, while
    // "roll back" sends ROLLBACK and NEW YORK stays. "cancel" keeps the transaction, which is
    // rolled back further down, so it reads NEW YORK too.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A case that ended the connection leaves none, so log on again.
        if (!main->currentConnection())
            main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
        VxBrowserView *connection = main->currentConnection();
        ASSERT_NE(connection, nullptr);
        Settings::instance().AskTransaction = c.setting;
        // NEW YORK is committed first, so only the following update can leave a transaction open.
        connection->services()->ExecStatement("UPDATE DEPT SET LOC = 'NEW YORK' WHERE DEPTNO = 10");
        connection->commit();
        if (c.transaction)
            connection->services()->ExecStatement("UPDATE DEPT SET LOC = 'KOBE' WHERE DEPTNO = 10");
        testkit::oci().journalClear();
        const int before = int(script.requests().size());
        if (c.answer)
            script.answer(c.answer);
        bool ended = false;
        if (c.how == Logoff) {
            ended = connection->logoff();
        } else {
            // An exit that goes through closes the main window; it is shown again so later cases
            // still have one.
            ended = main->close();
            if (ended)
                main->show();
        }
        QApplication::processEvents();
        EXPECT_EQ(ended, c.ended);
        const auto requests = script.requests().mid(before);
        if (c.answer) {
            ASSERT_EQ(requests.size(), 1);
            EXPECT_EQ(requests[0].text,
                      "データベース [ SCOTT @ DEMO ] のトランザクションが確定していません。");
            EXPECT_EQ(requests[0].buttonCaptions,
                      (QStringList{"コミット", "ロールバック", "キャンセル"}));
            EXPECT_EQ(requests[0].flags, VxMb::YesNoCancel | VxMb::IconQuestion);
        } else {
            EXPECT_TRUE(requests.isEmpty());
        }
        QStringList ends = journal();
        // Only the ends of a transaction are compared.
        ends.removeIf([](const QString &t) { return t != "COMMIT" && t != "ROLLBACK"; });
        EXPECT_EQ(ends, *c.sent ? QStringList{c.sent} : QStringList{});
        // A connection is left when the log-off or exit was refused. It is also left after an exit
        // that went through, because the connection stays listed.
        EXPECT_EQ(main->currentConnection() != nullptr, !c.ended || c.how == Exit);
        // The open KOBE update is rolled back here, which is why the cancel cases read NEW YORK.
        if (!c.ended)
            connection->rollback();
        testkit::OciSession check;
        ASSERT_EQ(check.logon("DEMO", "SCOTT", "TIGER"), OCI_SUCCESS) << check.errorText();
        EXPECT_EQ(check.query("SELECT LOC FROM DEPT WHERE DEPTNO = 10")[0][0], c.loc);
        // The connection an exit left behind is logged off, so the next case starts with a fresh
        // logon.
        if (c.how == Exit && c.ended && main->currentConnection())
            main->currentConnection()->logoff();
    }
}

TEST_F(SqlWindowTest, BindValuesAreAskedForThenUsed)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->editor()->setText("SELECT ENAME FROM EMP WHERE EMPNO = :NO");
    w->Execute();
    // The first run only asks: the prompt shows in the status bar, the grid appears in the window,
    // and nothing is sent.
    EXPECT_EQ(status(), "バインド変数値を入力して下さい。");
    EXPECT_TRUE(w->bindGrid()->isVisibleTo(w));
    EXPECT_TRUE(journal().isEmpty());
    w->bindValues()->setValue(0, "7839");
    w->Execute();
    ASSERT_EQ(w->resultFrame()->model()->rowCount(), 1);
    // With 7839 in the grid, the query finds one row, KING.
    EXPECT_EQ(w->resultFrame()->model()->index(0, 0).data().toString(), "KING");
}

TEST_F(SqlWindowTest, ThePlanPageExplainsTheFirstStatement)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    // PLAN_TABLE is created by running the statement with the result page current; the queued OK
    // answers the box that follows.
    w->editor()->setText("CREATE TABLE PLAN_TABLE (STATEMENT_ID VARCHAR2(30), OPERATION "
                         "VARCHAR2(30), OPTIONS VARCHAR2(30), OBJECT_OWNER VARCHAR2(30), "
                         "OBJECT_NAME VARCHAR2(30), OPTIMIZER VARCHAR2(255), ID NUMBER, "
                         "PARENT_ID NUMBER, POSITION NUMBER, COST NUMBER, BYTES NUMBER)");
    script.answer(VxMb::IdOk);
    w->Execute();
    w->explainFrame()->statisticsToggle()->setChecked(false);
    // With the plan page current, Execute explains instead of running.
    w->pages()->setCurrentIndex(1);
    testkit::oci().journalClear();
    script.clear();
    // The remark is dropped and only the first statement is explained; the DROP after "/" must
    // never be sent.
    w->editor()->setText("rem plan\nSELECT * FROM BONUS\n/\nDROP TABLE BONUS");
    w->Execute();
    EXPECT_TRUE(script.requests().isEmpty()) << script.messages().join("|").toStdString();
    QTreeWidget *tree = w->explainFrame()->planTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // The plan has one root, and its first child is the full scan of BONUS.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "TABLE ACCESS FULL");
    EXPECT_FALSE(journal().join("\n").contains("DROP"));
    EXPECT_TRUE(status().startsWith("処理時間：")) << status().toStdString();

    // An error of EXPLAIN PLAN shows in an error box.
    w->editor()->setText("SELECT * FROM NOSUCH");
    script.answer(VxMb::IdOk);
    w->Execute();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.contains("ORA-00942"));
    // The box carries the server's ORA-00942 text, with an error icon and an OK button.
    EXPECT_EQ(script.requests()[0].flags, VxMb::IconError | VxMb::Ok);
}

TEST_F(SqlWindowTest, EditorHeightIsKeptUnderItsPlacementKey)
{
    QPointer<TfrmSQL> w = openWindow();
    ASSERT_FALSE(w.isNull());
    w->subWindow()->resize(700, 600);
    auto *splitter = w->findChild<QSplitter *>("splSQL");
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({150, 350});
    // The height the editor actually got, which may differ from the 150 asked for, is the value
    // expected later.
    const int height = splitter->sizes().value(0);
    // Closing stores the height as SQLHeight under the "EXECSQL" placement key.
    w->closeForm();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Registry reg;
    ASSERT_TRUE(reg.openKey(TvxForm::placementPath("EXECSQL"), false));
    EXPECT_EQ(reg.readInteger("SQLHeight", -1), height);

    TfrmSQL *again = openWindow();
    ASSERT_NE(again, nullptr);
    // A new window restores the stored height.
    EXPECT_EQ(again->findChild<QSplitter *>("splSQL")->sizes().value(0), height);
}

} // namespace

namespace {

TEST_F(SqlWindowTest, TheEditToggleRunsTheTextAgain)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    // Edit mode is off first, so the run opens a read-only result.
    w->resultFrame()->SetEditMode(false);
    w->editor()->setText("SELECT EMPNO, SAL FROM EMP");
    w->Execute();
    EXPECT_TRUE(w->resultQuery()->ReadOnly);
    testkit::oci().journalClear();
    // Turning edit mode on runs the same text again exactly once and leaves a writable result.
    w->resultFrame()->SetEditMode(true);
    EXPECT_EQ(journal().count("SELECT EMPNO, SAL FROM EMP"), 1);
    EXPECT_FALSE(w->resultQuery()->ReadOnly);
    EXPECT_TRUE(w->resultFrame()->EditMode());

    // A result that cannot be written releases the toggle.
    w->editor()->setText("SELECT COUNT(*) FROM EMP");
    // A COUNT(*) result cannot be written: it stays read-only and edit mode is switched back off.
    w->Execute();
    EXPECT_TRUE(w->resultQuery()->ReadOnly);
    EXPECT_FALSE(w->resultFrame()->EditMode());
}

} // namespace

namespace {

TEST_F(SqlWindowTest, AnotherConnectionChosenInTheSelector)
{
    // A second logon as SYSTEM; the window opened next works on it.
    main->startLogon(TCommandLine::parse({"/U=system/manager@demo"}));
    ASSERT_EQ(main->connections().size(), 2);
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "SQL 実行 - SYSTEM @ DEMO");
    auto *cmb = w->findChild<QComboBox *>("cmbDBName");
    ASSERT_EQ(cmb->count(), 2);
    const int scott = cmb->findText("SCOTT @ DEMO");
    ASSERT_GE(scott, 0);
    w->editor()->setText("SELECT USER FROM DUAL");
    w->Execute();
    EXPECT_EQ(w->resultFrame()->model()->index(0, 0).data().toString(), "SYSTEM");

    cmb->setCurrentIndex(scott);
    // QComboBox emits activated only on a user's choice, not on setCurrentIndex, so the test emits
    // it itself.
    emit cmb->activated(scott);
    EXPECT_EQ(w->windowTitle(), "SQL 実行 - SCOTT @ DEMO");
    // Changing the connection empties the result.
    EXPECT_EQ(w->resultFrame()->model()->rowCount(), 0) << "the old result is let go";
    w->Execute();
    EXPECT_EQ(w->resultFrame()->model()->index(0, 0).data().toString(), "SCOTT");

    // Logging off the other connection leaves this window open.
    QPointer<TfrmSQL> alive = w;
    VxBrowserView *system = nullptr;
    for (VxBrowserView *c : main->connections())
        if (c->userName() == "SYSTEM")
            system = c;
    ASSERT_NE(system, nullptr);
    // Logging off SYSTEM removes it from the selector but keeps the window, which now works on
    // SCOTT.
    ASSERT_TRUE(system->logoff());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(cmb->count(), 1);
}

} // namespace

namespace {

TEST_F(SqlWindowTest, OutputOfABlockShowsBelowTheResult)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->outputPane()->isVisible());
    w->editor()->setText("DECLARE\n  n NUMBER;\nBEGIN\n  SELECT COUNT(*) INTO n FROM EMP;\n"
                         "  DBMS_OUTPUT.PUT_LINE('rows: ' || n);\nEND;");
    script.answer(VxMb::IdOk);
    w->Execute();
    // The block's DBMS_OUTPUT line shows in the pane, which appears along with it.
    EXPECT_EQ(w->outputPane()->toPlainText(), "rows: 14");
    EXPECT_TRUE(w->outputPane()->isVisible());
    ASSERT_EQ(script.requests().size(), 1);
    // The message after the block starts with a blank before its text.
    EXPECT_TRUE(script.requests()[0].text.startsWith(" SQLを実行しました。"));

    // The next run starts with an empty, hidden pane.
    w->editor()->setText("SELECT * FROM DUAL");
    w->Execute();
    // Each run empties and hides the pane, and a query with no output leaves it that way.
    EXPECT_TRUE(w->outputPane()->toPlainText().isEmpty());
    EXPECT_FALSE(w->outputPane()->isVisible());
}

} // namespace

namespace {

TEST_F(SqlWindowTest, ThePlanPageTimeLeavesOutTheWaitForAnAnswer)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->pages()->setCurrentIndex(1);
    w->editor()->setText("UPDATE EMP SET SAL = SAL WHERE DEPTNO = 10");
    // Only the plan page's run question is answered with Yes, after a 1.1 s sleep; other requests
    // get a default answer.
    script.setAnswerer([](const TvxDialogScript::Request &r) {
        TvxDialogScript::Answer a;
        if (r.text == TfraExplan::runQuestion()) {
            QThread::msleep(1100);
            a.result = VxMb::IdYes;
        }
        return a;
    });
    w->Execute();
    QStringList texts;
    for (const auto &r : script.requests())
        texts << r.text;
    ASSERT_TRUE(texts.contains(TfraExplan::runQuestion())) << texts.join("|").toStdString();
    // The time shown is zero seconds although the answer took 1.1 s, so the wait for it is not
    // counted.
    EXPECT_EQ(status(), "処理時間：00:00:00");
}

} // namespace

namespace {

// The edit toggle on a result the user sorted runs it again in that order, not the
// editor's text without it.
TEST_F(SqlWindowTest, TheEditToggleKeepsTheOrderTheUserChose)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->resultFrame()->SetEditMode(false);
    w->editor()->setText("SELECT EMPNO, SAL FROM EMP");
    w->Execute();
    // The user sorts the result by SAL.
    w->resultFrame()->SortByTitle("SAL");
    testkit::oci().journalClear();
    w->resultFrame()->SetEditMode(true);
    // The rerun carries the sort as "ORDER BY SAL", and the unsorted text is not sent.
    EXPECT_EQ(journal().count("SELECT EMPNO, SAL FROM EMP ORDER BY SAL"), 1)
        << journal().join("\n").toStdString();
    EXPECT_EQ(journal().count("SELECT EMPNO, SAL FROM EMP"), 0);
    EXPECT_FALSE(w->resultQuery()->ReadOnly);
    EXPECT_EQ(w->resultFrame()->SortColumn(), "SAL");
    // The first row's SAL is 800, the smallest in EMP, as the sort requires.
    EXPECT_EQ(w->resultFrame()->model()->data(w->resultFrame()->model()->index(0, 1)).toString(),
              "800");
}

} // namespace
