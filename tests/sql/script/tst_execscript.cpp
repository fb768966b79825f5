// The script window in the main window, logged on to the stand-in: opened by the main
// window's action, fed from its file panel and by dropped files, the execution list
// ordered, and a run with its question, log, error marks and end message.
#include "app/fmain.h"
#include "app/vxforms.h"
#include "app/winfactory.h"
#include "browser/fobject.h"
#include "browser/scriptout.h"
#include "connection.h"
#include "core/cmdline.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "objects/objectwindows.h"
#include "settingssandbox.h"
#include "sql/fexecscr.h"
#include "sql/sqlwindows.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

// Exercises the script-execution window inside a main window that SetUp logs on to DEMO as SCOTT.
// The fixture ties these parts together: the logon hook connects only automatic, command-line
// logons, the statement journal starts empty after logon, and `script` holds the answers to the
// message boxes. Helpers open the window through the main window's action, write script files into
// a temporary folder and send drag-and-drop events. Answers must be queued before `actExec` is
// triggered, in the order the boxes appear: the run's question, then its end message, then any
// file error. `PrintTo` lets gtest print `QString` values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Each test gets a fresh DEMO database, a sandboxed settings store, an empty temporary folder and
// its own main window.
class ScriptWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    // Records every message box request and gives back queued answers, so the run's question and
    // end message never block a test.
    TvxDialogScript script;
    QTemporaryDir files;
    std::unique_ptr<TfrmMain> main;

    // The settings sandbox comes first so the main window and its logon read sandboxed settings.
    // The window is exposed before logon, and the journal is cleared after it, so statements sent
    // by the logon never reach `journalTexts()`.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        registerSqlWindows();
        main = std::make_unique<TfrmMain>();
        // Requests that are not automatic are ignored, so a logon dialog never opens; only the
        // command-line logon below connects.
        main->setLogonHook([this](const MainLogonRequest &r) {
            if (r.automatic)
                BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        QApplication::processEvents();
        // This command line produces an automatic logon request, which the hook passes on to
        // `BrowserLogon`; the assertion after it checks that a connection became current.
        main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
        ASSERT_NE(main->currentConnection(), nullptr);
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    // The main window is destroyed before its window factories are unregistered. All three names
    // added by `registerSqlWindows` are removed, so no registration carries into the next test.
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        main.reset();
        TvxWindowFactories::instance().unregisterFactory("TfrmSQL");
        TvxWindowFactories::instance().unregisterFactory("TfrmSQLLog");
        TvxWindowFactories::instance().unregisterFactory("TfrmExecScript");
        SettingsSandbox::TearDown();
    }
    // Expects the action to be enabled, triggers it, and returns the last `TfrmExecScript` child
    // of the main window, or nullptr after a failed expectation if none exists.
    TfrmExecScript *openWindow()
    {
        EXPECT_TRUE(main->action("actViewScript")->isEnabled());
        main->action("actViewScript")->trigger();
        QList<TfrmExecScript *> windows = main->findChildren<TfrmExecScript *>();
        EXPECT_FALSE(windows.isEmpty());
        return windows.isEmpty() ? nullptr : windows.last();
    }
    // Returns the full path. The `QFile` closes, and so flushes, when it leaves scope at the
    // return, before the caller uses the file.
    QString writeFile(const QString &name, const QString &text)
    {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    }
    // Answers the run's question with Yes and the two boxes as given.
    void answerRun(bool compDel, bool errStop)
    {
        // The Yes answers the question with its two check boxes, and the OK answers the end
        // message that follows.
        script.answerChecks(VxMb::IdYes, {compDel, errStop});
        script.answer(VxMb::IdOk);
    }
    // A drag-enter is sent first, then the drop, with the same mime data. That data lives on the
    // stack, which is enough because `sendEvent` delivers both events before returning.
    static void drop(QWidget *target, const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
    }
};

TEST_F(ScriptWindowTest, FilesChosenInTheFilePanelRunWithTheirLog)
{
    // The mixed-case names test the list's ordering, and the `.txt` file is a third entry the
    // folder listing must show.
    const QString good = writeFile("b_good.sql", "INSERT INTO DEPT (DEPTNO) VALUES (77)\n/\n");
    const QString bad = writeFile("A_bad.sql", "UPDATE DEPT SET LOC = LOC\n/\n"
                                               "UPDATE NOSUCH SET X = 1\n/\n");
    writeFile("c_other.txt", "x");
    TfrmExecScript *w = openWindow();
    ASSERT_NE(w, nullptr);
    // The title carries the logged-on user and database.
    EXPECT_EQ(w->windowTitle(), "スクリプト実行 - SCOTT @ DEMO");
    // Execution stays disabled while the execution list is empty.
    EXPECT_FALSE(w->action("actExec")->isEnabled());

    // A folder typed into the location box is shown on Enter; the file list fills as
    // the folder is read, and Enter there adds the selected files.
    auto *location = w->findChild<QComboBox *>("cmbFolder");
    ASSERT_NE(location, nullptr);
    location->setEditText(files.path());
    QTest::keyClick(location->lineEdit(), Qt::Key_Return);
    // The folder is reported as an absolute path.
    EXPECT_EQ(w->folder(), QDir(files.path()).absolutePath());
    auto *model = qobject_cast<QFileSystemModel *>(w->fileList()->model());
    // `QFileSystemModel` reads folders asynchronously, so the test waits until all three written
    // files are listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(w->fileList()->rootIndex()) >= 3; }));
    for (const QString &path : {good, bad})
        w->fileList()->selectionModel()->select(model->index(path), QItemSelectionModel::Select |
                                                                        QItemSelectionModel::Rows);
    EXPECT_TRUE(w->action("actAdd")->isEnabled());
    // Enter in the file list adds every selected file to the execution list.
    QTest::keyClick(w->fileList(), Qt::Key_Return);
    // Sorted without regard to case.
    EXPECT_EQ(w->scripts(), (QStringList{bad, good}));
    EXPECT_TRUE(w->action("actExec")->isEnabled());

    // Queued before the trigger, because the run asks its question as soon as `actExec` fires.
    answerRun(false, false);
    w->action("actExec")->trigger();
    // Exactly two boxes: the question and the end message. The joined messages are printed if the
    // count differs.
    ASSERT_EQ(script.requests().size(), 2) << script.messages().join("|").toStdString();
    const TvxDialogScript::Request &question = script.requests()[0];
    EXPECT_EQ(question.text, "スクリプトを実行しますか？");
    EXPECT_EQ(question.checkCaptions, (QStringList{"正常終了したスクリプトをリストから削除する",
                                                   "エラーが発生した時点で処理を中断する"}));
    const TvxDialogScript::Request &end = script.requests()[1];
    // The end message adds the error count, which is one here, from the missing table in
    // `A_bad.sql`.
    EXPECT_EQ(end.text, "スクリプトの実行を終了しました。\r\n( 1個のエラーが発生しました )");
    EXPECT_EQ(end.flags & VxMb::IconMask, VxMb::IconInformation);

    const QStringList log = w->log()->textLines();
    // Worked count: `A_bad.sql` gives a blank line, a heading, one success, the error line, the
    // failing statement and the server line, which is 6 lines. `b_good.sql` gives a blank line, a
    // heading and a success, which is 3 more, for 9 in all.
    ASSERT_EQ(log.size(), 9) << log.join("|").toStdString();
    EXPECT_EQ(log.mid(0, 6), (QStringList{"", "スクリプト実行 [ " + bad + " ]", "《正常終了》",
                                          "《エラー》", "UPDATE NOSUCH SET X = 1", log[5]}));
    EXPECT_TRUE(log[5].startsWith("ORA-00942"));
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{"", "スクリプト実行 [ " + good + " ]", "《正常終了》"}));
    // The error mark sits on log index 3, the error line of the first script.
    EXPECT_EQ(w->markedLines(), QList<int>{3});
    // ScriptCompDel off: the list stays as it was.
    EXPECT_EQ(w->scripts(), (QStringList{bad, good}));
    // and can run again.
    EXPECT_TRUE(w->action("actExec")->isEnabled());
    // The run's work stays in the connection's transaction.
    EXPECT_EQ(
        main->currentConnection()->queryRows("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 77", {}),
        QList<QStringList>{{"1"}});
}

TEST_F(ScriptWindowTest, TheQuestionsBoxesAreKeptAndDecideTheRun)
{
    const QString good = writeFile("good.sql", "UPDATE DEPT SET LOC = LOC\n");
    const QString bad =
        writeFile("bad.sql", "UPDATE NOSUCH SET X = 1\n/\nUPDATE EMP SET SAL = SAL\n");
    TfrmExecScript *w = openWindow();
    ASSERT_NE(w, nullptr);
    // The list keeps the duplicate `good.sql`.
    w->addFiles({good, bad, good});

    // No: nothing runs, and the boxes are kept all the same.
    script.answerChecks(VxMb::IdNo, {true, true});
    w->action("actExec")->trigger();
    EXPECT_TRUE(testkit::journalTexts().isEmpty());
    EXPECT_TRUE(settings().ScriptCompDel);
    EXPECT_TRUE(settings().ScriptErrStop);

    // Stopped at the error of bad.sql: the scripts after it were never reached and stay.
    script.clear();
    script.answer(VxMb::IdYes);
    script.answer(VxMb::IdOk);
    w->action("actExec")->trigger();
    ASSERT_EQ(script.requests().size(), 2);
    EXPECT_EQ(script.requests()[0].checkCaptions.size(), 2);
    EXPECT_FALSE(testkit::journalTexts().contains("UPDATE EMP SET SAL = SAL"));
    // Worked example: the list was ordered `{bad, good, good}`. `bad.sql` failed and stayed, the
    // run stopped there, and the two `good.sql` entries after it were never reached.
    EXPECT_EQ(w->scripts(), (QStringList{bad, good, good}));

    // A clean run with ScriptCompDel empties the list.
    w->executionList()->item(0)->setSelected(true);
    w->action("actDel")->trigger();
    script.clear();
    answerRun(true, false);
    w->action("actExec")->trigger();
    EXPECT_EQ(script.requests().value(1).text, "スクリプトの実行を終了しました。");
    EXPECT_TRUE(w->scripts().isEmpty());
    EXPECT_FALSE(w->action("actExec")->isEnabled());
}

TEST_F(ScriptWindowTest, AnUnreadableScriptEndsTheRunAndIsReportedAfterTheEndMessage)
{
    const QString good = writeFile("a.sql", "UPDATE DEPT SET LOC = LOC\n");
    const QString missing = files.filePath("b_missing.sql");
    const QString later = writeFile("c.sql", "UPDATE EMP SET SAL = SAL\n");
    TfrmExecScript *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->addFiles({good, missing, later});
    // The extra OK is for the third box, the file error, which comes after the end message.
    answerRun(true, false);
    script.answer(VxMb::IdOk);
    w->action("actExec")->trigger();
    ASSERT_EQ(script.requests().size(), 3) << script.messages().join("|").toStdString();
    // The end message has no error count, so the unreadable file is not counted as a statement
    // error.
    EXPECT_EQ(script.requests()[1].text, "スクリプトの実行を終了しました。");
    EXPECT_TRUE(script.requests()[2].text.contains("b_missing.sql"));
    EXPECT_EQ(script.requests()[2].flags & VxMb::IconMask, VxMb::IconError);
    EXPECT_FALSE(testkit::journalTexts().contains("UPDATE EMP SET SAL = SAL"));
    // Only the script that ran to its end left the list.
    EXPECT_EQ(w->scripts(), (QStringList{missing, later}));
}

// Statements with lone CR characters: the server gets them with their words apart, the
// editor breaks the log's lines there, and the error mark stays on the error line.
TEST_F(ScriptWindowTest, ErrorMarksStayOnTheirLinesAfterLoneCarriageReturns)
{
    // The first statement touches no rows, and the second fails on a missing table after a lone
    // CR.
    const QString path = writeFile("cr.sql", "UPDATE DEPT\rSET LOC = LOC\rWHERE 1 = 0\n/\n"
                                             "UPDATE NOSUCH\rSET X = 1\n/\n");
    TfrmExecScript *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->addFiles({path});
    answerRun(false, false);
    w->action("actExec")->trigger();
    const QStringList log = w->log()->textLines();
    const QList<int> marks = w->markedLines();
    // The first statement reaches the server with its words apart and succeeds.
    ASSERT_EQ(marks.size(), 1) << log.join("|").toStdString();
    // The mark points at the error line, and the next log line is the part of the failing
    // statement before its CR.
    EXPECT_EQ(log.value(marks[0]), "《エラー》") << log.join("|").toStdString();
    EXPECT_EQ(log.value(marks[0] + 1), "UPDATE NOSUCH") << log.join("|").toStdString();
}

TEST_F(ScriptWindowTest, ClosingTheConnectionClosesItsScriptWindows)
{
    // A `QPointer` becomes null once the window is deleted, so the test can watch the close.
    QPointer<TfrmExecScript> w = openWindow();
    ASSERT_FALSE(w.isNull());
    w->addFiles({writeFile("a.sql", "UPDATE DEPT SET LOC = LOC\n")});
    answerRun(false, false);
    w->action("actExec")->trigger();
    ASSERT_TRUE(main->currentConnection()->logoff());
    // The short wait lets queued close handling run, and `sendPostedEvents` then carries out any
    // pending `deleteLater`.
    QTest::qWait(20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(main->findChildren<TfrmExecScript *>().isEmpty());
}

TEST_F(ScriptWindowTest, TheExecutionListIsOrderedByHandAndTakesDroppedFiles)
{
    TfrmExecScript *w = openWindow();
    ASSERT_NE(w, nullptr);
    // None of these files exist in the folder, and the list takes the dropped paths anyway, sorted
    // without regard to case: a, b, C.
    drop(w, {files.filePath("b.sql"), files.filePath("C.sql"), files.filePath("a.sql")});
    EXPECT_EQ(w->scripts(), (QStringList{files.filePath("a.sql"), files.filePath("b.sql"),
                                         files.filePath("C.sql")}));
    QListWidget *list = w->executionList();

    // `C.sql` is selected at index 2. Moving it up puts it at index 1, and the selection moves
    // with it.
    list->item(2)->setSelected(true);
    EXPECT_TRUE(w->action("actUp")->isEnabled());
    w->action("actUp")->trigger();
    EXPECT_EQ(w->scripts().value(1), files.filePath("C.sql"));
    EXPECT_TRUE(list->item(1)->isSelected());
    // The second move brings `C.sql` to the top, and the third changes nothing.
    w->action("actUp")->trigger();
    w->action("actUp")->trigger(); // the first stays first
    EXPECT_EQ(w->scripts().value(0), files.filePath("C.sql"));

    // Several selected: the buttons are off, and a move asks for one line.
    list->item(1)->setSelected(true);
    EXPECT_FALSE(w->action("actDown")->isEnabled());
    // `MoveDown` is called directly because the disabled action would not fire. It shows the
    // one-line message and leaves the order as it was.
    w->MoveDown();
    EXPECT_EQ(script.messages(),
              QStringList{"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"});
    EXPECT_EQ(w->scripts().value(0), files.filePath("C.sql"));

    // The Delete key removes every selected entry.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(w->scripts(), QStringList{files.filePath("b.sql")});
}

TEST_F(ScriptWindowTest, TheProgramsOwnScriptOutputRunsBackOnAnEmptySchema)
{
    // The object windows are registered so the current connection can be used as a `TfrmObject`
    // with `db()` and `queryRows`.
    registerObjectWindows();
    auto *scott = dynamic_cast<TfrmObject *>(main->currentConnection());
    ASSERT_NE(scott, nullptr);
    // One or more objects of each kind the script writer orders: a table with its constraints and
    // comment, two sequences, a procedure, a function, a package, a package body that calls the
    // procedure and function, and two synonyms.
    for (const char *sql : {
             "CREATE TABLE RT_T (ID NUMBER(6) NOT NULL, NAME VARCHAR2(20) DEFAULT 'x', "
             "CONSTRAINT RT_T_PK PRIMARY KEY (ID), CONSTRAINT RT_T_CK CHECK (ID > 0))",
             "COMMENT ON TABLE RT_T IS 'round trip'",
             "CREATE SEQUENCE RT_SEQ START WITH 5 INCREMENT BY 3 MAXVALUE 1000 CYCLE NOCACHE",
             "CREATE SEQUENCE RT_DOWN INCREMENT BY -1",
             "CREATE OR REPLACE PROCEDURE RT_PROC (P IN NUMBER) AS\nBEGIN\n  NULL;\nEND;",
             "CREATE OR REPLACE FUNCTION RT_F RETURN NUMBER AS\nBEGIN\n  RETURN 1;\nEND;",
             "CREATE OR REPLACE PACKAGE RT_PKG AS\n  PROCEDURE P;\nEND RT_PKG;",
             "CREATE OR REPLACE PACKAGE BODY RT_PKG AS\n  PROCEDURE P IS\n  BEGIN\n    "
             "RT_PROC(RT_F);\n  END;\nEND RT_PKG;",
             "CREATE SYNONYM RT_SYN FOR RT_PKG",
             "CREATE SYNONYM RT_TS FOR RT_T",
         })
        scott->db().ExecStatement(sql);
    scott = nullptr;
    {
        // The SYSTEM connection lives only in this block and creates the empty schema RT with the
        // privileges its objects need.
        auto system = testkit::openConnection("SYSTEM", "MANAGER");
        system->ExecStatement("CREATE USER RT IDENTIFIED BY RT");
        system->ExecStatement("GRANT CREATE SESSION, CREATE TABLE, CREATE SEQUENCE, CREATE "
                              "SYNONYM, CREATE PROCEDURE TO RT");
    }

    // The schema's objects written as one script, without owner prefixes.
    const auto writeSchema = [this](const QString &owner, const QString &file) {
        // This takes whichever connection is current, which is SCOTT for the first call and RT
        // after the second logon.
        auto *b = dynamic_cast<TfrmObject *>(main->currentConnection());
        QList<ObjectOps::Item> items;
        // The rows are ordered by kind, tables first and package bodies near the end, then by
        // name. The `ESCAPE` makes `RT_` match literally instead of treating `_` as a wildcard.
        for (const QStringList &row :
             b->queryRows("SELECT OBJECT_TYPE, OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :O AND "
                          "OBJECT_NAME LIKE 'RT\\_%' ESCAPE '\\' ORDER BY DECODE(OBJECT_TYPE, "
                          "'TABLE', 0, 'SEQUENCE', 1, 'PROCEDURE', 2, 'FUNCTION', 3, 'PACKAGE', 4, "
                          "'PACKAGE BODY', 5, "
                          "6), OBJECT_NAME",
                          {{"O", owner}}))
            items.append({TypeCodeOf(row[0]), owner, row[1], QString()});
        ScriptOutput::Options options;
        options.path = file;
        options.text.OneScript = true;
        options.text.Schema = 3;
        // Where the objects are stored is the schema's own business.
        options.text.Tablespace = options.text.Storage = false;
        // The same text options are also stored in the settings.
        settings().TextOut = options.text;
        const ScriptOutput::Summary summary = ScriptOutput::run(*b, items, options);
        EXPECT_TRUE(summary.skipped.isEmpty() && summary.failed.isEmpty())
            << ScriptOutput::summaryText(summary).toStdString();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };
    const QString written = writeSchema("SCOTT", files.filePath("scott.sql"));
    EXPECT_TRUE(written.startsWith("CREATE TABLE RT_T")) << written.toStdString();
    // Nine `CREATE ` statements: one table, two sequences, a procedure, a function, a package, a
    // body and two synonyms. The COMMENT adds none.
    EXPECT_EQ(written.count("CREATE "), 9) << written.toStdString();

    // Logging on as RT makes RT's connection current, so the window opened next runs as RT.
    main->startLogon(TCommandLine::parse({"/U=rt/rt@demo"}));
    ASSERT_EQ(main->currentConnection()->userName(), "RT");
    TfrmExecScript *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "スクリプト実行 - RT @ DEMO");
    w->addFiles({files.filePath("scott.sql")});
    // ScriptErrStop is on, so any failing statement would stop the run and change the end message
    // checked below.
    answerRun(false, true);
    w->action("actExec")->trigger();
    EXPECT_EQ(script.requests().value(1).text, "スクリプトの実行を終了しました。")
        << w->log()->textLines().join("\n").toStdString();
    EXPECT_TRUE(w->markedLines().isEmpty());

    // The same objects: written out again they give the same script, and all compiled.
    EXPECT_EQ(writeSchema("RT", files.filePath("rt.sql")), written);
    EXPECT_EQ(main->currentConnection()->queryRows(
                  "SELECT COUNT(*) FROM USER_OBJECTS WHERE STATUS <> 'VALID'", {}),
              QList<QStringList>{{"0"}});
}

TEST_F(ScriptWindowTest, HeaderHeightAndListWidthAreKeptUnderItsPlacementKey)
{
    QPointer<TfrmExecScript> w = openWindow();
    ASSERT_FALSE(w.isNull());
    // The sub-window is made large enough for the requested splitter sizes.
    w->subWindow()->resize(760, 600);
    auto *header = w->findChild<QSplitter *>("splHeader");
    auto *list = w->findChild<QSplitter *>("pnlHeader");
    ASSERT_TRUE(header && list);
    header->setSizes({180, 300});
    list->setSizes({500, 200});
    // The sizes are read back rather than taken from the requests, because a splitter may adjust
    // the values it is given.
    const int height = header->sizes().value(0);
    const int width = list->sizes().value(1);
    // Closing and running the deferred delete makes the form store its placement. The `-1` default
    // tells a missing value apart from a stored one.
    w->closeForm();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Registry reg;
    ASSERT_TRUE(reg.openKey(TvxForm::placementPath("EXECSCRIPT"), false));
    EXPECT_EQ(reg.readInteger("HeaderHeight", -1), height);
    EXPECT_EQ(reg.readInteger("ListWidth", -1), width);

    // A new window under the same placement key restores both sizes.
    TfrmExecScript *again = openWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->findChild<QSplitter *>("splHeader")->sizes().value(0), height);
    EXPECT_EQ(again->findChild<QSplitter *>("pnlHeader")->sizes().value(1), width);
}

} // namespace
