// The SQL window in the main window, logged on to the stand-in: opened by the main
// window's action, run, recalled from the log, fed by files, closed with its
// connection, and its plan page.
#include "app/fmain.h"
#include "app/vxforms.h"
#include "app/winfactory.h"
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

#include "frames/rdata.h"
#include "oracle/ocimodel.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class SqlWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    TvxDialogScript script;
    QTemporaryDir files;
    std::unique_ptr<TfrmMain> main;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        registerSqlWindows();
        main = std::make_unique<TfrmMain>();
        SqlLog::program().setFolder(files.filePath("log"));
        SqlLog::program().load();
        // The logon the first paint starts has no user: only the test's own logs on.
        main->setLogonHook([this](const MainLogonRequest &r) {
            if (r.automatic)
                BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        QApplication::processEvents();
        main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
        ASSERT_NE(main->currentConnection(), nullptr);
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        main.reset();
        TvxWindowFactories::instance().unregisterFactory("TfrmSQL");
        TvxWindowFactories::instance().unregisterFactory("TfrmSQLLog");
        SettingsSandbox::TearDown();
    }
    TfrmSQL *openWindow()
    {
        EXPECT_TRUE(main->action("actViewSQL")->isEnabled());
        main->action("actViewSQL")->trigger();
        QList<TfrmSQL *> windows = main->findChildren<TfrmSQL *>();
        EXPECT_FALSE(windows.isEmpty());
        return windows.isEmpty() ? nullptr : windows.last();
    }
    QString status() const { return main->statusPanel()->panelText(TvxStatusBar::MessagePanel); }
    QStringList journal() const { return testkit::journalTexts(); }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

TEST_F(SqlWindowTest, OpensOnTheCurrentConnectionAndShowsAQuery)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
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
    EXPECT_EQ(QApplication::focusWidget(), w->editor());

    w->editor()->setText("SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO;");
    w->action("actExecute")->trigger();
    EXPECT_TRUE(script.requests().isEmpty()) << script.messages().join("|").toStdString();
    EXPECT_EQ(w->resultFrame()->BaseSQL(), "SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO");
    QAbstractItemModel *model = w->resultFrame()->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->rowCount(), 14);
    EXPECT_EQ(model->index(0, 1).data().toString(), "SMITH");
    EXPECT_TRUE(status().startsWith("処理時間：")) << status().toStdString();
}

TEST_F(SqlWindowTest, ExecuteNeedsMoreThanALineBreak)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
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
    w->Execute();
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(SqlLog::program().count(), 0);
}

TEST_F(SqlWindowTest, AFailingStatementIsSelectedAndTheRunStops)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->editor()->setText("SELECT * FROM DEPT\n/\nUPDATE NOSUCH\n  SET X = 1\n/\n"
                         "DELETE FROM DEPT WHERE DEPTNO = 40");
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

TEST_F(SqlWindowTest, RecalledEntriesAndTheLog)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    SqlLog &log = SqlLog::program();
    // Next right after opening leaves the text alone.
    w->editor()->setText("SELECT 1 FROM DUAL");
    w->Next();
    EXPECT_EQ(w->editor()->text(), "SELECT 1 FROM DUAL");
    EXPECT_EQ(w->historyIndex(), -1);

    w->Execute();
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(w->historyIndex(), 0);
    w->editor()->setText("SELECT 2 FROM DUAL");
    w->Execute();
    EXPECT_EQ(log.count(), 2);

    // Recalled and run unchanged: no new entry. Edited: a new one.
    w->Previous();
    EXPECT_EQ(w->editor()->text(), "SELECT 1 FROM DUAL");
    EXPECT_EQ(w->historyIndex(), 1);
    w->Execute();
    EXPECT_EQ(log.count(), 2);
    w->editor()->insertAt("-- again\n", 0, 0);
    w->Execute();
    EXPECT_EQ(log.count(), 3);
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
    mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->editor()->viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->editor()->viewport(), &drop);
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
    EXPECT_EQ(script.requests()[0].defaultValue, "Script.sql");
    EXPECT_EQ(script.requests()[1].text, "ファイルに出力しました。");
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(out.readAll()).startsWith("SELECT 'あ' FROM DUAL\n/\n"));
}

TEST_F(SqlWindowTest, ClosingTheConnectionClosesItsSqlWindows)
{
    QPointer<TfrmSQL> w = openWindow();
    ASSERT_FALSE(w.isNull());
    w->editor()->setText("SELECT * FROM EMP");
    w->Execute();
    ASSERT_TRUE(main->currentConnection()->logoff());
    QTest::qWait(20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(main->findChildren<TfrmSQL *>().isEmpty());
}

TEST_F(SqlWindowTest, BindValuesAreAskedForThenUsed)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->editor()->setText("SELECT ENAME FROM EMP WHERE EMPNO = :NO");
    w->Execute();
    EXPECT_EQ(status(), "バインド変数値を入力して下さい。");
    EXPECT_TRUE(w->bindGrid()->isVisibleTo(w));
    EXPECT_TRUE(journal().isEmpty());
    w->bindValues()->setValue(0, "7839");
    w->Execute();
    ASSERT_EQ(w->resultFrame()->model()->rowCount(), 1);
    EXPECT_EQ(w->resultFrame()->model()->index(0, 0).data().toString(), "KING");
}

TEST_F(SqlWindowTest, ThePlanPageExplainsTheFirstStatement)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->editor()->setText("CREATE TABLE PLAN_TABLE (STATEMENT_ID VARCHAR2(30), OPERATION "
                         "VARCHAR2(30), OPTIONS VARCHAR2(30), OBJECT_OWNER VARCHAR2(30), "
                         "OBJECT_NAME VARCHAR2(30), OPTIMIZER VARCHAR2(255), ID NUMBER, "
                         "PARENT_ID NUMBER, POSITION NUMBER, COST NUMBER, BYTES NUMBER)");
    script.answer(VxMb::IdOk);
    w->Execute();
    w->explainFrame()->statisticsToggle()->setChecked(false);
    w->pages()->setCurrentIndex(1);
    testkit::oci().journalClear();
    script.clear();
    w->editor()->setText("rem plan\nSELECT * FROM BONUS\n/\nDROP TABLE BONUS");
    w->Execute();
    EXPECT_TRUE(script.requests().isEmpty()) << script.messages().join("|").toStdString();
    QTreeWidget *tree = w->explainFrame()->planTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "TABLE ACCESS FULL");
    EXPECT_FALSE(journal().join("\n").contains("DROP"));
    EXPECT_TRUE(status().startsWith("処理時間：")) << status().toStdString();

    // An error of EXPLAIN PLAN shows in an error box.
    w->editor()->setText("SELECT * FROM NOSUCH");
    script.answer(VxMb::IdOk);
    w->Execute();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.contains("ORA-00942"));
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
    const int height = splitter->sizes().value(0);
    w->closeForm();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Registry reg;
    ASSERT_TRUE(reg.openKey(TvxForm::placementPath("EXECSQL"), false));
    EXPECT_EQ(reg.readInteger("SQLHeight", -1), height);

    TfrmSQL *again = openWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->findChild<QSplitter *>("splSQL")->sizes().value(0), height);
}

} // namespace

namespace {

TEST_F(SqlWindowTest, TheEditToggleRunsTheTextAgain)
{
    TfrmSQL *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->resultFrame()->SetEditMode(false);
    w->editor()->setText("SELECT EMPNO, SAL FROM EMP");
    w->Execute();
    EXPECT_TRUE(w->resultQuery()->ReadOnly);
    testkit::oci().journalClear();
    w->resultFrame()->SetEditMode(true);
    EXPECT_EQ(journal().count("SELECT EMPNO, SAL FROM EMP"), 1);
    EXPECT_FALSE(w->resultQuery()->ReadOnly);
    EXPECT_TRUE(w->resultFrame()->EditMode());

    // A result that cannot be written releases the toggle.
    w->editor()->setText("SELECT COUNT(*) FROM EMP");
    w->Execute();
    EXPECT_TRUE(w->resultQuery()->ReadOnly);
    EXPECT_FALSE(w->resultFrame()->EditMode());
}

} // namespace

namespace {

TEST_F(SqlWindowTest, AnotherConnectionChosenInTheSelector)
{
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
    emit cmb->activated(scott);
    EXPECT_EQ(w->windowTitle(), "SQL 実行 - SCOTT @ DEMO");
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
    EXPECT_EQ(w->outputPane()->toPlainText(), "rows: 14");
    EXPECT_TRUE(w->outputPane()->isVisible());
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.startsWith(" SQLを実行しました。"));

    // The next run starts with an empty, hidden pane.
    w->editor()->setText("SELECT * FROM DUAL");
    w->Execute();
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
    w->resultFrame()->SortByTitle("SAL");
    testkit::oci().journalClear();
    w->resultFrame()->SetEditMode(true);
    EXPECT_EQ(journal().count("SELECT EMPNO, SAL FROM EMP ORDER BY SAL"), 1)
        << journal().join("\n").toStdString();
    EXPECT_EQ(journal().count("SELECT EMPNO, SAL FROM EMP"), 0);
    EXPECT_FALSE(w->resultQuery()->ReadOnly);
    EXPECT_EQ(w->resultFrame()->SortColumn(), "SAL");
    EXPECT_EQ(w->resultFrame()->model()->data(w->resultFrame()->model()->index(0, 1)).toString(),
              "800");
}

} // namespace
