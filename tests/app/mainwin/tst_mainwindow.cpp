// The main window itself: connection list and actions, commit and rollback, the
// broadcasts, toolbar persistence, edit commands, Tool menu lists and help.
#include "app/findreplace.h"
#include "app/fmain.h"
#include "app/mainicons.h"
#include "app/mainplacement.h"
#include "app/toolbarlayout.h"
#include "app/vxchild.h"
#include "app/vxhelp.h"
#include "app/vxhost.h"
#include "app/winfactory.h"
#include "core/sqllog.h"
#include "core/vxconnection.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/vxgrid.h"

#include "settingssandbox.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A browser stand-in: owns nothing, records what the main window asks of it.
class FakeBrowser : public QWidget, public VxBrowserView, public VxChildWindow
{
    Q_OBJECT
public:
    // The caption is built once, at construction, from displayName().
    FakeBrowser(QString user, QString database, int version)
        : m_user(std::move(user)), m_database(std::move(database)), m_version(version)
    {
        setWindowTitle(QStringLiteral("オブジェクトリスト - ") + displayName());
    }
    ~FakeBrowser() override
    {
        // As a browser does when it is freed: its item goes.
        if (TfrmMain *main = TfrmMain::instance())
            main->removeConnection(this);
    }

    // Every commit is recorded, even a failing one. failNext is never cleared here, so each later
    // commit throws as well.
    void commit() override
    {
        calls << QStringLiteral("COMMIT");
        if (failNext)
            throw std::runtime_error("ORA-02091: transaction rolled back");
    }
    void rollback() override { calls << QStringLiteral("ROLLBACK"); }
    // Logoff removes its own item from the main window and reports success.
    bool logoff() override
    {
        calls << QStringLiteral("LOGOFF");
        TfrmMain::instance()->removeConnection(this);
        return true;
    }
    QString userName() const override { return m_user; }
    QString connectString() const override { return m_database; }
    int serverVersion() const override { return m_version; }
    bool isDba() const override { return false; }
    QWidget *connectionWindow() override { return this; }
    DbConnection *services() override { return nullptr; }
    void newObject(int typeCode) override { calls << QStringLiteral("NEW %1").arg(typeCode); }
    void setDetailsView(bool details) override
    {
        calls << (details ? QStringLiteral("DETAILS") : QStringLiteral("LIST"));
    }
    void openObject(const QString &owner, const QString &name, const QString &type) override
    {
        calls << QStringLiteral("OPEN %1 %2.%3").arg(type, owner, name);
    }
    // Records the statement with each bind appended as " [name=value]" in bind order, so a test
    // can compare the whole query as one string. It returns whatever rows the test preset.
    QList<QStringList> queryRows(const QString &sql,
                                 const QList<std::pair<QString, QString>> &binds) override
    {
        QString call = sql;
        for (const auto &[name, value] : binds)
            call += QStringLiteral(" [%1=%2]").arg(name, value);
        calls << call;
        return rows;
    }
    QList<QStringList> rows;

    void ChangedIsNew() override {}
    void Compile(QObject *) override {}
    void Reload(QObject *) override { ++reloads; }
    void DBChange(QObject *) override { ++dbChanges; }
    void LoadPlacement() override {}
    void SavePlacement() override {}
    bool CloseQuery() override { return mayClose; }
    // The interface is const but returns a non-const connection, and the browser is its own
    // connection, hence the const_cast.
    VxConnection *childConnection() const override { return const_cast<FakeBrowser *>(this); }

    QStringList calls;
    int reloads = 0;
    int dbChanges = 0;
    bool failNext = false;
    // Returned by CloseQuery, letting a test make the browser refuse to close.
    bool mayClose = true;

private:
    QString m_user, m_database;
    int m_version;
};

// A child window of a connection, as a definition window would be.
class FakeChild : public QWidget, public VxChildWindow
{
    Q_OBJECT
public:
    // The connection is only stored; null means the child belongs to no connection.
    explicit FakeChild(VxConnection *connection) : m_connection(connection) {}
    void ChangedIsNew() override {}
    void Compile(QObject *) override {}
    void Reload(QObject *) override { ++reloads; }
    void DBChange(QObject *) override { ++dbChanges; }
    void LoadPlacement() override {}
    void SavePlacement() override {}
    VxConnection *childConnection() const override { return m_connection; }
    int reloads = 0;
    int dbChanges = 0;

private:
    VxConnection *m_connection;
};

} // namespace

// Each test gets sandboxed settings and paths, a help folder inside the sandbox, and a URL opener
// that records URLs instead of opening them.
class MainWindowTest : public testkit::SettingsSandbox
{
protected:
    void SetUp() override
    {
        // The base runs first because paths and dirPath come from the sandbox it prepares.
        SettingsSandbox::SetUp();
        Settings::instance().setPaths(paths);
        QDir().mkpath(paths.dataDir);
        VxHelp::setFolder(dirPath() + QStringLiteral("/help"));
        // Returning true makes help treat the page as opened; tests check openedUrls.
        VxHelp::setUrlOpener([this](const QUrl &url) {
            openedUrls << url;
            return true;
        });
    }
    void TearDown() override
    {
        // The window is destroyed first, while the help hooks and the sandbox are still in place
        // for anything it does while going away.
        window.reset();
        VxHelp::setUrlOpener({});
        VxHelp::setFolder({});
        SettingsSandbox::TearDown();
    }

    TfrmMain &create()
    {
        // Replaces any earlier window.
        window = std::make_unique<TfrmMain>();
        return *window;
    }
    TfrmMain &shown()
    {
        // Reuses an existing window. EXPECT is used rather than ASSERT because the helper returns
        // a reference, and tests that follow rely on geometry and activation.
        TfrmMain &w = window ? *window : create();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }
    FakeBrowser *browser(const QString &user, const QString &database, int version = 90200)
    {
        // The MDI sub-window takes the browser. addConnection comes afterwards and broadcasts
        // DBChange to the children already present, the new browser included.
        auto *b = new FakeBrowser(user, database, version);
        window->addChildWindow(b)->show();
        window->addConnection(b);
        return b;
    }
    QAction *action(const char *name) { return window->action(QString::fromLatin1(name)); }
    void writeFile(const QString &path, const QByteArray &content)
    {
        // Creates missing folders first, so any path under the sandbox can be written.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Owned here, so TearDown controls when the window is destroyed.
    std::unique_ptr<TfrmMain> window;
    QList<QUrl> openedUrls;
};

// ---- connections ---------------------------------------------------------------------

TEST_F(MainWindowTest, withoutConnectionConnectionActionsAreOffAndTheJobActionHidden)
{
    TfrmMain &w = create();
    for (const char *name :
         {"actDBCommit", "actDBRollback", "actDBLogoff", "actViewSQL", "actViewScript",
          "actViewTemplate", "actViewComp", "actViewField", "actNewTable", "actNewJavaSource",
          "actNewLibrary", "actAdminUser", "actAdminStorage", "actAdminSession", "actAdminLock",
          "actAdminDatabase", "actAdminExport", "actAdminImport", "actAdminLoad"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_FALSE(action("actAdminJob")->isVisible());
    EXPECT_TRUE(action("actDBLogon")->isEnabled());
    EXPECT_EQ(w.currentConnection(), nullptr);

    // Nothing happens without a connection, even when triggered directly.
    action("actDBCommit")->setEnabled(true);
    action("actDBCommit")->trigger();
    // Panel 2 holds status messages; it stays empty because the commit did nothing.
    EXPECT_TRUE(w.statusPanel()->panelText(2).isEmpty());
}

// Factories for every definition window the new-object buttons open.
std::vector<std::unique_ptr<TvxScopedWindowFactory>> definitionWindows()
{
    // One factory for each new-object action, registered for the window kind its type code maps
    // to. The factories open no window and stay registered only while the vector lives.
    std::vector<std::unique_ptr<TvxScopedWindowFactory>> factories;
    for (const MainActionInfo &info : mainActionTable())
        if (info.typeCode)
            factories.push_back(std::make_unique<TvxScopedWindowFactory>(
                windowKindOf(info.typeCode), [](const TvxWindowRequest &) { return nullptr; }));
    return factories;
}

TEST_F(MainWindowTest, actionsWithoutTheirWindowStayDisabledUntilItExists)
{
    create();
    // A connection exists, so only the missing window factories keep these actions off.
    browser("SCOTT", "DEMO", 90200);
    // Nothing is registered: a click would do nothing, so nothing can be clicked.
    for (const char *name : {"actNewTable", "actNewSequence", "actViewSQL", "actAdminSession",
                             "actAdminJob", "actToolCommandSetup", "actViewTemplate"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("actDBCommit")->isEnabled()); // the main window's own work

    {
        // Registration is scoped: the actions turn on while these objects live and go back off
        // once they are destroyed.
        TvxScopedWindowFactory sql(QStringLiteral("TfrmSQL"),
                                   [](const TvxWindowRequest &) { return nullptr; });
        TvxScopedWindowFactory table(QStringLiteral("TfrmTable"),
                                     [](const TvxWindowRequest &) { return nullptr; });
        EXPECT_TRUE(action("actViewSQL")->isEnabled());
        EXPECT_TRUE(action("actNewTable")->isEnabled());
        EXPECT_FALSE(action("actNewSequence")->isEnabled());
    }
    EXPECT_FALSE(action("actViewSQL")->isEnabled());

    // The browser-facing names the other parts use are spelt as the actions are.
    for (const QString &name :
         {MainActionName::ViewList, MainActionName::AdminExport, MainActionName::AdminUser,
          MainActionName::AdminSession, MainActionName::AdminLock, MainActionName::AdminDatabase,
          MainActionName::AdminStorage, MainActionName::AdminJob})
        EXPECT_NE(window->action(name), nullptr) << name.toStdString();
}

TEST_F(MainWindowTest, serverVersionGatesTheNewerObjectTypes)
{
    create();
    const auto factories = definitionWindows();
    // The job list window is registered so the job action can become visible and enabled.
    TvxScopedWindowFactory jobs(QStringLiteral("TfrmJobList"),
                                [](const TvxWindowRequest &) { return nullptr; });
    browser("SCOTT", "V80", 80000);
    // At 80000 object types and libraries are on, while the Java object types stay off.
    EXPECT_TRUE(action("actNewType")->isEnabled());
    EXPECT_TRUE(action("actNewLibrary")->isEnabled());
    EXPECT_FALSE(action("actNewJavaSource")->isEnabled());
    EXPECT_FALSE(action("actNewJavaResource")->isEnabled());
    EXPECT_TRUE(action("actAdminJob")->isVisible());
    EXPECT_TRUE(action("actAdminJob")->isEnabled());

    // The newly added browser becomes current, so its version 70304 now decides: new types go off
    // and tables stay on.
    browser("SCOTT", "V73", 70304);
    EXPECT_FALSE(action("actNewType")->isEnabled());
    EXPECT_TRUE(action("actNewTable")->isEnabled());

    // Item 0 is the 80000 browser; selecting it brings the newer types back.
    window->connectionSelector()->setCurrentIndex(0);
    EXPECT_TRUE(action("actNewType")->isEnabled());
}

TEST_F(MainWindowTest, identicalLogonsAreTwoItemsFoundByIdentity)
{
    TfrmMain &w = shown();
    FakeBrowser *first = browser("SCOTT", "DEMO");
    // Two items with the same text; the one added last becomes current.
    FakeBrowser *second = browser("SCOTT", "DEMO");
    QComboBox *combo = w.connectionSelector();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "SCOTT @ DEMO");
    EXPECT_EQ(combo->itemText(1), "SCOTT @ DEMO");
    EXPECT_EQ(w.currentConnection(), second);

    // A child of the first connection becomes active: the first item, not the first
    // item that happens to read the same.
    combo->setCurrentIndex(1);
    auto *child = new FakeChild(first);
    QMdiSubWindow *sub = w.addChildWindow(child);
    sub->show();
    w.mdiArea()->setActiveSubWindow(sub);
    EXPECT_EQ(w.currentConnection(), first);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(w.mdiArea()->activeSubWindow(), sub);

    // Selecting the second item brings its browser to the front.
    combo->setCurrentIndex(1);
    // Selecting the second item activates its browser's sub-window.
    EXPECT_EQ(w.mdiArea()->activeSubWindow()->widget(), second);

    // Commit goes only to the browser of the selected item.
    action("actDBCommit")->trigger();
    EXPECT_EQ(second->calls, QStringList{"COMMIT"});
    EXPECT_TRUE(first->calls.isEmpty());
}

TEST_F(MainWindowTest, commitAndRollbackWriteTheirStatusTexts)
{
    TfrmMain &w = create();
    // The script records message boxes instead of showing them.
    TvxDialogScript script;
    FakeBrowser *b = browser("SCOTT", "DEMO");
    action("actDBCommit")->trigger();
    EXPECT_EQ(w.statusPanel()->panelText(2),
              "現行データベース [ SCOTT @ DEMO ] のトランザクションを COMMIT しました。");
    action("actDBRollback")->trigger();
    EXPECT_EQ(w.statusPanel()->panelText(2),
              "現行データベース [ SCOTT @ DEMO ] のトランザクションを ROLLBACK しました。");
    EXPECT_EQ(b->calls, QStringList({"COMMIT", "ROLLBACK"}));

    // A server error is shown and the status message is not written.
    w.showStatus(QString());
    b->failNext = true;
    action("actDBCommit")->trigger();
    ASSERT_EQ(script.requests().size(), 1);
    // The exception's text is shown unchanged, with the error icon only.
    EXPECT_EQ(script.requests()[0].text, "ORA-02091: transaction rolled back");
    EXPECT_EQ(script.requests()[0].flags, VxMb::IconError);
    EXPECT_TRUE(w.statusPanel()->panelText(2).isEmpty());
    // No override cursor remains after the failed commit.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, logoffRemovesTheItemAndTheLastLeavesTheSelectorEmpty)
{
    TfrmMain &w = create();
    FakeBrowser *a = browser("A", "DB1");
    FakeBrowser *b = browser("B", "DB2");
    FakeBrowser *c = browser("C", "DB3");
    // Item 0 is A, and logoff acts on the current item, so A logs off.
    w.connectionSelector()->setCurrentIndex(0);
    action("actDBLogoff")->trigger();
    EXPECT_EQ(a->calls, QStringList{"LOGOFF"});
    // Another browser closed: the last remaining item is selected.
    EXPECT_EQ(w.currentConnection(), c);
    EXPECT_EQ(b->dbChanges, 3); // its own logon, c's logon, a's logoff
    // Once the last items are removed there is no current connection: connection actions go off
    // and the job action is hidden again.
    w.removeConnection(c);
    w.removeConnection(b);
    EXPECT_EQ(w.connectionSelector()->count(), 0);
    EXPECT_EQ(w.currentConnection(), nullptr);
    EXPECT_FALSE(action("actDBCommit")->isEnabled());
    EXPECT_FALSE(action("actAdminJob")->isVisible());
}

TEST_F(MainWindowTest, browsersLeaveTheListWhenTheWindowGoesOrTheyClose)
{
    TfrmMain &w = shown();
    FakeBrowser *a = browser("A", "DB");
    browser("B", "DB");
    auto *child = new FakeChild(a);
    w.addChildWindow(child)->show();
    // A's browser is deleted only when deferred deletes are processed; its destructor then removes
    // its item.
    qobject_cast<QMdiSubWindow *>(a->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.connectionSelector()->count(), 1);
    EXPECT_EQ(w.connectionSelector()->itemText(0), "B @ DB");
    // The child was added after both logons, so its single DBChange comes from A's removal.
    EXPECT_EQ(child->dbChanges, 1);
    window.reset(); // the remaining browser goes with the window
}

TEST_F(MainWindowTest, broadcastsReachChildrenAsDirectCalls)
{
    TfrmMain &w = shown();
    // A child with no connection still receives broadcasts.
    auto *child = new FakeChild(nullptr);
    QMdiSubWindow *sub = w.addChildWindow(child);
    sub->show();
    FakeBrowser *b = browser("SCOTT", "DEMO");
    // addConnection broadcasts to every child, the new browser itself included.
    EXPECT_EQ(child->dbChanges, 1);
    EXPECT_EQ(b->dbChanges, 1);
    w.removeConnection(b);
    EXPECT_EQ(child->dbChanges, 2);

    // Reload goes to the active window only.
    w.mdiArea()->setActiveSubWindow(sub);
    w.reloadActiveChild();
    EXPECT_EQ(child->reloads, 1);
    EXPECT_EQ(b->reloads, 0);
}

TEST_F(MainWindowTest, findChildScansFromTheLastWindowByClassAndExactCaption)
{
    TfrmMain &w = shown();
    // Two windows with the same caption, then a different one added last.
    auto *one = new FakeChild(nullptr);
    auto *two = new FakeChild(nullptr);
    one->setWindowTitle("セッション情報 - SCOTT @ DEMO");
    two->setWindowTitle("セッション情報 - SCOTT @ DEMO");
    w.addChildWindow(one)->show();
    QMdiSubWindow *twoSub = w.addChildWindow(two);
    twoSub->show();
    auto *other = new FakeChild(nullptr);
    other->setWindowTitle("other");
    w.addChildWindow(other)->show();

    // Scanning from the last added window finds two before one. The true argument also makes it
    // the active window.
    EXPECT_EQ(w.findChildForm("FakeChild", "セッション情報 - SCOTT @ DEMO", true), two);
    EXPECT_EQ(w.mdiArea()->activeSubWindow(), twoSub);
    // Captions are compared with case, so other letter cases find nothing.
    EXPECT_EQ(w.findChildForm("FakeChild", "セッション情報 - scott @ demo", false), nullptr);
    // The class must match as well, so caption "other" under FakeBrowser finds nothing.
    EXPECT_EQ(w.findChildForm("FakeBrowser", "other", false), nullptr);
}

TEST_F(MainWindowTest, newObjectButtonAsksTheCurrentBrowser)
{
    create();
    // Kept in scope so the new-object actions are enabled.
    const auto factories = definitionWindows();
    FakeBrowser *b = browser("SCOTT", "DEMO");
    action("actNewSequence")->trigger();
    // actNewSequence carries type code 58, which is passed to the current browser's newObject.
    EXPECT_EQ(b->calls, QStringList{"NEW 58"});
}

TEST_F(MainWindowTest, viewMenuSwitchesListsToolbarsAndStatusBar)
{
    TfrmMain &w = shown();
    QMenu *view = w.menu("mnuDisplay");
    // aboutToShow refreshes the View menu's enabling, and is emitted by hand because the menu is
    // never opened.
    emit view->aboutToShow();
    EXPECT_FALSE(action("actViewReload")->isEnabled());
    EXPECT_FALSE(action("actViewList")->isEnabled());
    FakeBrowser *a = browser("A", "DB");
    FakeBrowser *b = browser("B", "DB");
    emit view->aboutToShow();
    EXPECT_TRUE(action("actViewReload")->isEnabled());
    EXPECT_TRUE(action("actViewDetails")->isChecked());
    // The list/details switch reaches every browser, not only the current one.
    action("actViewList")->trigger();
    EXPECT_EQ(a->calls, QStringList{"LIST"});
    EXPECT_EQ(b->calls, QStringList{"LIST"});

    // Each toolbar has a checkable show action named "actShow" plus the bar name, captioned with
    // the bar's title.
    QAction *admin = w.findChild<QAction *>("actShowpnlAdmin");
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->text(), "管理");
    EXPECT_TRUE(admin->isChecked());
    admin->trigger();
    EXPECT_TRUE(w.toolBar("pnlAdmin")->isHidden());
    action("actViewStatusBar")->trigger();
    EXPECT_TRUE(w.statusPanel()->isHidden());
    // savePlacement writes each bar's visibility under its name plus "Visible", and the status
    // bar's state; the untouched pnlDB is stored as visible.
    w.savePlacement();
    Registry reg;
    ASSERT_TRUE(reg.openKey(QString::fromLatin1(MainPlacement::kKey), false));
    EXPECT_FALSE(reg.readBool("pnlAdminVisible", true));
    EXPECT_FALSE(reg.readBool("StatusBar", true));
    EXPECT_TRUE(reg.readBool("pnlDBVisible", false));
}

TEST_F(MainWindowTest, logonActionCallsTheHookWithAnEmptyRequest)
{
    TfrmMain &w = create();
    QList<MainLogonRequest> requests;
    w.setLogonHook([&](const MainLogonRequest &r) { requests << r; });
    // The logon action passes a request with no user and automatic false, so a dialog is asked
    // for.
    action("actDBLogon")->trigger();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].automatic);
    EXPECT_TRUE(requests[0].user.isEmpty());

    // "/U=" logs on without the dialog: user and database upper-cased, password as written.
    w.startLogon(TCommandLine::parse({"/U=scott/TiGer@demo", "/SYSDBA", "/V=80100"}));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].automatic);
    EXPECT_EQ(requests[1].user, "SCOTT");
    EXPECT_EQ(requests[1].database, "DEMO");
    EXPECT_EQ(requests[1].password, "TiGer");
    EXPECT_EQ(requests[1].mode, 1);
    // startLogon also records the parsed command line as the application's, so the /V version is
    // seen through appCommandLine.
    EXPECT_EQ(appCommandLine().serverVersion, 80100);
    // A mode without /U gives a non-automatic request.
    w.startLogon(TCommandLine::parse({"/SYSOPER"}));
    ASSERT_EQ(requests.size(), 3);
    EXPECT_FALSE(requests[2].automatic);
    // Reset so that later tests do not see this command line.
    setAppCommandLine({});
}

TEST_F(MainWindowTest, tilingSharesTheAreaAndTheWindowMenuListsTheChildren)
{
    TfrmMain &w = shown();
    QList<QMdiSubWindow *> subs;
    for (const char *title : {"one", "two", "three"}) {
        auto *child = new FakeChild(nullptr);
        child->setWindowTitle(QString::fromLatin1(title));
        subs << w.addChildWindow(child);
        subs.last()->show();
    }
    // The viewport is the area the children are laid out in.
    const QRect area = w.mdiArea()->viewport()->rect();
    // Horizontal tiling stacks the three at full width, each area.height()/3 tall by integer
    // division. An area 300 high gives y values of 0, 100 and 200.
    w.action("actWindowTileH")->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->width(), area.width());
        EXPECT_EQ(subs[i]->y(), i * (area.height() / 3));
    }
    // Vertical tiling places them side by side at full height, with x stepping by area.width()/3.
    w.action("actWindowTileV")->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->height(), area.height());
        EXPECT_EQ(subs[i]->x(), i * (area.width() / 3));
    }
    QMenu *menu = w.menu("mnuWindow");
    // The menu's window entries are rebuilt on aboutToShow and numbered from &1 in the order the
    // windows were added.
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction *a : menu->actions())
        if (a->objectName().startsWith("mnuWindowItem"))
            titles << a->text();
    EXPECT_EQ(titles, QStringList({"&1 one", "&2 two", "&3 three"}));
    w.action("actWindowMinimizeAll")->trigger();
    for (QMdiSubWindow *sub : subs)
        EXPECT_TRUE(sub->isMinimized());
    w.mdiArea()->setActiveSubWindow(subs[1]);
    w.action("actWindowClose")->trigger();
    // The closed window's deletion is processed before the windows are counted.
    QApplication::processEvents();
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
}

// ---- exit -------------------------------------------------------------------------------

TEST_F(MainWindowTest, oneRefusalKeepsEverythingOpenAndNothingIsSaved)
{
    TfrmMain &w = shown();
    FakeBrowser *a = browser("A", "DB");
    FakeBrowser *b = browser("B", "DB");
    b->mayClose = false;
    // A single refusing CloseQuery cancels the whole close: no window closes and no placement is
    // saved.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
    EXPECT_FALSE(Registry().keyExists(QString::fromLatin1(MainPlacement::kKey)));
    b->mayClose = true;
    EXPECT_TRUE(w.close());
    // A close that goes through saves the placement.
    EXPECT_TRUE(Registry().keyExists(QString::fromLatin1(MainPlacement::kKey)));
    (void)a;
}

TEST_F(MainWindowTest, sqlLogIndexIsReadAtStartAndLeftAsOthersWroteItAtExit)
{
    const QString index = paths.dataDir + "SQLLOG.IDX";
    // Each index line ends with CR LF.
    writeFile(index, "SQLLOG2.SQL\r\nSQLLOG3.SQL\r\n");
    TfrmMain &w = shown();
    const SqlLog &log = SqlLog::program();
    ASSERT_TRUE(log.loaded());
    EXPECT_EQ(log.folder(), paths.dataDir);
    EXPECT_EQ(log.index(), QStringList({"SQLLOG2.SQL", "SQLLOG3.SQL"}));
    // Another running instance records meanwhile: this one's exit must not undo it.
    writeFile(index, "SQLLOG1.SQL\r\nSQLLOG2.SQL\r\nSQLLOG3.SQL\r\n");
    ASSERT_TRUE(w.close());
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After exit the index file holds exactly the other instance's lines.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "SQLLOG1.SQL\r\nSQLLOG2.SQL\r\nSQLLOG3.SQL\r\n");
}

TEST_F(MainWindowTest, f1OpensTheHelpPageOfTheActiveWindow)
{
    writeFile(dirPath() + "/help/index.html", "<html></html>");
    writeFile(dirPath() + "/help/10100.html", "<html></html>");
    TfrmMain &w = shown();
    QAction *help = w.findChild<QAction *>("actHelpContext");
    ASSERT_NE(help, nullptr);
    // The context help is bound to F1.
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    auto *child = new FakeChild(nullptr);
    // The child's helpContext property names the page, so 10100 opens 10100.html.
    child->setProperty("helpContext", 10100);
    QMdiSubWindow *sub = w.addChildWindow(child);
    sub->show();
    w.mdiArea()->setActiveSubWindow(sub);
    help->trigger();
    ASSERT_EQ(openedUrls.size(), 2);
    EXPECT_TRUE(openedUrls[0].toLocalFile().endsWith("/help/index.html")); // 100 has no page
    EXPECT_TRUE(openedUrls[1].toLocalFile().endsWith("/help/10100.html"));
}

// ---- toolbars and window state ------------------------------------------------------------

TEST_F(MainWindowTest, toolbarRowsAndOrderSurviveARestart)
{
    TfrmMain &w = shown();
    QList<QToolBar *> bars;
    // Bars are collected in the order of toolBarNames.
    for (const QString &name : MainPlacement::toolBarNames())
        bars << w.toolBar(name);
    // New objects alone on the first row, then admin before database, then edit and tool.
    const QList<ToolBarPlacement> layout = {
        {"pnlNewObj", QRect(0, 0, 500, 28), false, true},
        {"pnlAdmin", QRect(0, 28, 150, 28), false, true},
        {"pnlDB", QRect(160, 28, 300, 28), false, true},
        {"pnlEdit", QRect(0, 56, 100, 28), false, true},
        {"pnlTool", QRect(120, 56, 100, 28), false, false},
    };
    // apply groups bars into rows by their rectangles' y and orders each row by x. pnlTool's
    // visible flag is false, so it is hidden.
    ToolBarLayout::apply(&w, bars, layout);
    // Gives the layout time to settle before positions are read.
    QTest::qWait(20);
    // Groups the visible bars by y and orders each row by x. QMap keeps the rows in ascending y.
    auto rowsOf = [](TfrmMain &win) {
        QMap<int, QList<QPair<int, QString>>> rows;
        for (const QString &name : MainPlacement::toolBarNames()) {
            QToolBar *bar = win.toolBar(name);
            if (!bar->isHidden())
                rows[bar->y()].append({bar->x(), name});
        }
        QList<QStringList> result;
        for (auto row : rows) {
            std::sort(row.begin(), row.end());
            QStringList names;
            for (const auto &item : row)
                names << item.second;
            result << names;
        }
        return result;
    };
    const QList<QStringList> expected = {{"pnlNewObj"}, {"pnlAdmin", "pnlDB"}, {"pnlEdit"}};
    EXPECT_EQ(rowsOf(w), expected);
    w.savePlacement();
    // The window is destroyed before restart, so the new window can rely only on what was saved.
    window.reset();
    restart();

    TfrmMain &again = shown();
    QTest::qWait(20);
    EXPECT_EQ(rowsOf(again), expected);
    EXPECT_TRUE(again.toolBar("pnlTool")->isHidden());
}

TEST_F(MainWindowTest, floatingToolbarFloatsAgainAtItsPlace)
{
    TfrmMain &w = shown();
    QToolBar *edit = w.toolBar("pnlEdit");
    ToolBarLayout::setFloating(edit, QRect(300, 200, 150, 30));
    edit->show();
    ASSERT_TRUE(edit->isFloating());
    // The floating bar keeps a size of its own rather than 150x30, so its actual size is read back
    // for the comparison.
    const QSize size = edit->size();
    w.savePlacement();
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QString::fromLatin1(MainPlacement::kKey), false));
        EXPECT_TRUE(reg.readBool("pnlEditFloat", false));
        // The stored rectangle holds the requested position with the actual size.
        EXPECT_EQ(decodePlacementRect(reg.readBinary("pnlEditRect")),
                  QRect(QPoint(300, 200), size));
        EXPECT_FALSE(reg.readBool("pnlDBFloat", true));
    }
    window.reset();
    restart();

    TfrmMain &again = shown();
    QToolBar *restored = again.toolBar("pnlEdit");
    EXPECT_TRUE(restored->isFloating());
    EXPECT_TRUE(restored->isVisible());
    EXPECT_EQ(restored->pos(), QPoint(300, 200));
    EXPECT_FALSE(again.toolBar("pnlDB")->isFloating());
}

TEST_F(MainWindowTest, minimisedStateStartsNormalAndMaximisedStaysMaximised)
{
    {
        Registry reg; // a store of the current version keeps its placements
        reg.openKey(QString::fromLatin1(Settings::kMainKey), true);
        reg.writeInteger("Version", Settings::kVersion);
    }
    {
        MainPlacement stored;
        // 1 is the minimised state.
        stored.windowState = 1;
        stored.statusBar = false;
        stored.save();
    }
    restart();
    TfrmMain &w = create();
    // A stored minimised state starts the window normal, and a hidden status bar stays hidden.
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(w.statusPanel()->isHidden());
    w.showMaximized();
    w.savePlacement();
    Registry reg;
    ASSERT_TRUE(reg.openKey(QString::fromLatin1(MainPlacement::kKey), false));
    // A maximised window is stored as 2.
    EXPECT_EQ(reg.readInteger("WindowState", -1), 2);
    EXPECT_FALSE(reg.readBool("StatusBar", true));
}

// ---- actions: captions, hints, shortcuts -------------------------------------------------

TEST_F(MainWindowTest, hintsSplitIntoTooltipAndStatusTextAndShortcutsFollowTheSettings)
{
    TfrmMain &w = create();
    // The short part of a hint becomes the tooltip and the long part the status tip.
    EXPECT_EQ(action("actDBCommit")->toolTip(), "COMMIT");
    EXPECT_EQ(action("actDBCommit")->statusTip(), "現在継続中のトランザクション操作を確定します。");
    EXPECT_EQ(action("actViewSQL")->text(), "SQL実行(&S)");
    EXPECT_EQ(action("actEditUndo")->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(action("actViewReload")->shortcut(), QKeySequence("F5"));
    // Commit has no default shortcut.
    EXPECT_TRUE(action("actDBCommit")->shortcut().isEmpty());

    // Shortcuts are read from Settings when the signal fires; a value of 0 removes the shortcut.
    Settings::instance().Shortcut.CommitKey = shortcutFromText("Ctrl+M");
    Settings::instance().Shortcut.UndoKey = 0;
    emit SettingsEvents::instance()->shortcutsApplied();
    EXPECT_EQ(action("actDBCommit")->shortcut(), QKeySequence("Ctrl+M"));
    EXPECT_TRUE(action("actEditUndo")->shortcut().isEmpty());

    // The message panel takes the long part of a hint.
    emit w.statusPanel()->messageChanged(action("actViewSQL")->statusTip());
    EXPECT_EQ(w.statusPanel()->panelText(2), "SQL実行画面を開きます。");
    EXPECT_EQ(w.connectionSelector()->toolTip(), "現行データベース");
    // The selector has a fixed width of 181.
    EXPECT_EQ(w.connectionSelector()->width(), 181);
}

// ---- edit commands -----------------------------------------------------------------------

class EditCommandTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TfrmMain &w = shown();
        // The page holds both an editor and a plain line edit, so tests can move focus between
        // them.
        page = new QWidget;
        editor = new TvxEditor(page);
        edit = new QLineEdit(page);
        // prepareEditor is called for each editor the edit commands act on, as it is again for the
        // second editor in the macro test.
        w.prepareEditor(editor);
        QMdiSubWindow *sub = w.addChildWindow(page);
        sub->resize(400, 300);
        sub->show();
        // Focus is only given inside an active window, so the test waits for activation.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    void focus(QWidget *widget)
    {
        widget->setFocus();
        // Delivers the focus change, then recomputes the edit actions' enabling.
        QApplication::processEvents();
        window->updateEditActions();
    }
    QWidget *page = nullptr;
    TvxEditor *editor = nullptr;
    QLineEdit *edit = nullptr;
};

TEST_F(EditCommandTest, replaceAllReportsTheCountEvenWhenZero)
{
    TvxDialogScript script;
    // Ignoring case, "A" occurs three times here: the column, the comparison and the quoted
    // literal.
    editor->setText("select a from b where a = 'a'");
    focus(editor);
    TvxFindReplace *fr = window->findReplace();
    fr->replaceDialog()->setFindText("zzz");
    fr->replaceDialog()->setReplaceText("y");
    // A replace that finds nothing returns 0 and still reports it.
    EXPECT_EQ(fr->replaceAll(editor), 0);
    fr->replaceDialog()->setFindText("A");
    fr->replaceDialog()->setMatchCase(false);
    EXPECT_EQ(fr->replaceAll(editor), 3);
    EXPECT_EQ(editor->text(), "select y from b where y = 'y'");
    const QStringList expected = {"0個の置換を行いました。", "3個の置換を行いました。"};
    EXPECT_EQ(script.messages(), expected);
    EXPECT_EQ(script.requests()[0].flags, VxMb::IconInformation);
}

TEST_F(EditCommandTest, notFoundMessagesOfFindAndReplace)
{
    TvxDialogScript script;
    editor->setText("abc ABC");
    focus(editor);
    editor->setSelectionRange(0, 0, 0, 3);
    // Find takes the selected text as its search text and shows its dialog.
    action("actEditFind")->trigger();
    TvxFindReplace *fr = window->findReplace();
    EXPECT_EQ(fr->findDialog()->findText(), "abc");
    EXPECT_TRUE(fr->findDialog()->isVisible());
    fr->findDialog()->setMatchCase(true);
    fr->findDialog()->close();
    focus(editor);

    action("actEditFindNext")->trigger(); // "abc" again: none after the selection with case
    fr->findDialog()->setMatchCase(false);
    editor->setCaret(0, 0);
    action("actEditFindNext")->trigger(); // the first one
    int lf, cf, lt, ct;
    editor->selectionRange(&lf, &cf, &lt, &ct);
    EXPECT_EQ(cf, 0);
    EXPECT_EQ(ct, 3);
    action("actEditFindNext")->trigger(); // "ABC" without case
    editor->selectionRange(&lf, &cf, &lt, &ct);
    EXPECT_EQ(cf, 4);

    fr->replaceDialog()->setFindText("xyz");
    // The Find and Replace not-found messages differ in spacing and are compared exactly.
    fr->replaceNext(editor);
    const QStringList expected = {"検索文字列 abc は見つかりませんでした。",
                                  "検索文字列xyzは見つかりませんでした。"};
    EXPECT_EQ(script.messages(), expected);
    EXPECT_EQ(script.requests()[0].flags, VxMb::IconWarning);
}

TEST_F(EditCommandTest, enablingFollowsTheFocusedControl)
{
    // Paste's enabling follows the clipboard.
    QApplication::clipboard()->setText("x");
    EXPECT_TRUE(action("actEditPaste")->isEnabled());
    QApplication::clipboard()->clear();
    EXPECT_FALSE(action("actEditPaste")->isEnabled());

    editor->setText("abc");
    focus(edit);
    // Find and macro recording need the editor focused; a line edit is not enough.
    EXPECT_FALSE(action("actEditFind")->isEnabled());
    EXPECT_FALSE(action("actEditMacroSave")->isEnabled());
    focus(editor);
    EXPECT_TRUE(action("actEditFind")->isEnabled());
    EXPECT_TRUE(action("actEditReplace")->isEnabled());
    // Case change and opening a definition also need a selection.
    EXPECT_FALSE(action("actEditUpperCase")->isEnabled());
    EXPECT_FALSE(action("actEditOpen")->isEnabled());
    editor->selectAll(true);
    QApplication::processEvents();
    EXPECT_TRUE(action("actEditUpperCase")->isEnabled());
    EXPECT_TRUE(action("actEditIndentF")->isEnabled());
    EXPECT_TRUE(action("actEditOpen")->isEnabled());
}

TEST_F(EditCommandTest, macroRecordSwitchesCaptionAndHintAndPlaysInAnotherEditor)
{
    focus(editor);
    QAction *record = action("actEditMacroSave");
    EXPECT_FALSE(action("actEditMacroExec")->isEnabled());
    record->trigger();
    EXPECT_EQ(record->text(), "マクロ記録終了");
    EXPECT_EQ(record->toolTip(), "マクロ記録終了");
    EXPECT_EQ(record->statusTip(), "キーボードマクロの記録を終了します。");
    // Keys typed while recording also go into the editor.
    QTest::keyClicks(editor, "xy");
    record->trigger();
    EXPECT_EQ(record->text(), "マクロ記録開始");
    EXPECT_EQ(record->statusTip(), "キーボードマクロの記録を開始します。");
    EXPECT_EQ(editor->text(), "xy");

    auto *other = new TvxEditor(page);
    window->prepareEditor(other);
    other->show();
    focus(other);
    // Playing needs a recorded macro and plays into whichever editor has focus.
    EXPECT_TRUE(action("actEditMacroExec")->isEnabled());
    action("actEditMacroExec")->trigger();
    EXPECT_EQ(other->text(), "xy");
}

TEST_F(EditCommandTest, caseUndoAndSelectAllOnAPlainEdit)
{
    edit->setText("scott.emp");
    focus(edit);
    edit->setSelection(0, 5);
    action("actEditUpperCase")->setEnabled(true); // enabled for editors; the call works on edits
    action("actEditUpperCase")->trigger();
    EXPECT_EQ(edit->text(), "SCOTT.emp");
    // Undo goes back to the text as it was before the case change.
    action("actEditUndo")->trigger();
    EXPECT_EQ(edit->text(), "scott.emp");
    action("actEditSelectAll")->trigger();
    EXPECT_EQ(edit->selectedText(), "scott.emp");
    action("actEditDelete")->trigger();
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(EditCommandTest, selectAllOnAGridSelectsEveryRecord)
{
    // Six rows of two columns.
    QStandardItemModel model(6, 2);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));
    auto *grid = new TvxDBGridV(page);
    grid->setDataModel(&model);
    grid->show();
    focus(grid);
    action("actEditSelectAll")->trigger();
    EXPECT_EQ(grid->selectedRecords().size(), 6);
    // The grid is deleted before the stack model goes out of scope, so it never holds a destroyed
    // model.
    delete grid;
}

TEST_F(EditCommandTest, definitionFromTheSelectionOpensEveryObjectButPartitions)
{
    FakeBrowser *b = browser("SCOTT", "DEMO");
    // Preset rows of owner and type.
    b->rows = {{"PUBLIC", "SYNONYM"}, {"SCOTT", "TABLE"}, {"SCOTT", "TABLE PARTITION"}};
    editor->setText("select * from emp");
    focus(editor);
    editor->setSelectionRange(0, 14, 0, 17);
    window->updateEditActions();
    action("actEditOpen")->trigger();
    // The unqualified name is upper-cased and both PUBLIC and the connection's user are searched.
    // The partition row is not opened.
    const QStringList expected = {
        "SELECT OWNER, OBJECT_TYPE FROM ALL_OBJECTS WHERE OBJECT_NAME = :NAME AND (OWNER = "
        "'PUBLIC' OR OWNER = :OWNER) [NAME=EMP] [OWNER=SCOTT]",
        "OPEN SYNONYM PUBLIC.EMP", "OPEN TABLE SCOTT.EMP"};
    EXPECT_EQ(b->calls, expected);

    b->calls.clear();
    b->rows.clear();
    // For the qualified "hr.Jobs" both parts are upper-cased and only that owner is searched. No
    // rows come back, so nothing is opened.
    editor->setText("hr.Jobs");
    focus(editor);
    editor->selectAll(true);
    action("actEditOpen")->trigger();
    EXPECT_EQ(b->calls, QStringList{"SELECT OWNER, OBJECT_TYPE FROM ALL_OBJECTS WHERE OBJECT_NAME "
                                    "= :NAME AND OWNER = :OWNER [NAME=JOBS] [OWNER=HR]"});

    // The table-and-column window gets owner and name from the same selection.
    QList<MainOpenRequest> opened;
    // This opener replaces the window that actViewField would open.
    window->setOpener("actViewField", [&](const MainOpenRequest &r) { opened << r; });
    action("actViewField")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].owner, "HR");
    EXPECT_EQ(opened[0].name, "JOBS");
    // The request carries the current browser as its connection.
    EXPECT_EQ(opened[0].connection, b);
}

// ---- Tool menu lists ------------------------------------------------------------------

TEST_F(MainWindowTest, toolMenusListTheFilesAboveTheSeparator)
{
    const QString cmd = paths.dataDir + "USERCMD/";
    // The stored SHORTCUT 16455 appears as Ctrl+G on the count entry.
    writeFile(cmd + "count.cmd",
              "<VUZED VUZED-VERSION=\"2\"><USERCMD SEQ=\"2\" SHORTCUT=\"16455\"/></VUZED>");
    writeFile(cmd + "analyze.cmd", "<VUZED VUZED-VERSION=\"2\"><USERCMD SEQ=\"5\"/></VUZED>");
    // A too-new file is still listed.
    writeFile(cmd + "future.cmd", "<VUZED VUZED-VERSION=\"9\"><USERCMD SEQ=\"1\"/></VUZED>");
    writeFile(cmd + "broken.cmd", "<VUZED><USERCMD");
    writeFile(paths.dataDir + "xlsdef/tables.def",
              "<VUZED VUZED-VERSION=\"1\"><XLSDEF TYPE=\"1\"/></VUZED>");

    TfrmMain &w = create();
    auto captions = [](QMenu *menu) {
        QStringList list;
        for (QAction *a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    // Sorted: analyze(5) broken(0) count(2) future(0) -> exchange by SEQ.
    const QStringList expectedCommands = {"broken",  "future", "count",
                                          "analyze", "-",      "ユーザー定義コマンドの登録(&M)"};
    EXPECT_EQ(captions(w.userCommandMenu()), expectedCommands);
    EXPECT_EQ(w.userCommandMenu()->actions()[2]->shortcut(), QKeySequence("Ctrl+G"));
    const QStringList expectedReports = {"tables", "-", "レポート定義の登録(&R)"};
    EXPECT_EQ(captions(w.reportMenu()), expectedReports);

    // Choosing an entry runs it for the current connection.
    QList<MainOpenRequest> runs;
    w.setOpener("USERCMD", [&](const MainOpenRequest &r) { runs << r; });
    // Entry 3 is analyze, whose tag is its SEQ of 5.
    w.userCommandMenu()->actions()[3]->trigger();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].name, "analyze");
    EXPECT_EQ(runs[0].tag, 5);

    // The registration window returns: the list is built again.
    QFile::remove(cmd + "future.cmd");
    // A no-op opener takes the registration window's place; returning from it rebuilds the list.
    w.setOpener("actToolCommandSetup", [](const MainOpenRequest &) {});
    w.action("actToolCommandSetup")->trigger();
    // Without future, the order analyze 5, broken 0, count 2 exchanges into broken, count,
    // analyze.
    const QStringList rebuilt = {"broken", "count", "analyze", "-",
                                 "ユーザー定義コマンドの登録(&M)"};
    EXPECT_EQ(captions(w.userCommandMenu()), rebuilt);
}

// ---- help ----------------------------------------------------------------------------------

TEST_F(MainWindowTest, helpOpensPagesOfTheHelpFolderAndReportsAMissingOne)
{
    create();
    TvxDialogScript script;
    // Without index.html, an error naming the file is shown and nothing is opened.
    action("actHelpContents")->trigger();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.startsWith("ヘルプファイル "));
    EXPECT_TRUE(script.requests()[0].text.contains("index.html"));
    EXPECT_EQ(script.requests()[0].flags, VxMb::IconError);
    EXPECT_TRUE(openedUrls.isEmpty());

    writeFile(dirPath() + "/help/index.html", "<html></html>");
    writeFile(dirPath() + "/help/100.html", "<html></html>");
    action("actHelpContents")->trigger();
    // showContext returns true when a page was opened.
    EXPECT_TRUE(VxHelp::showContext(100));
    EXPECT_TRUE(VxHelp::showContext(50100)); // no page of its own: the contents
    ASSERT_EQ(openedUrls.size(), 3);
    EXPECT_TRUE(openedUrls[0].toLocalFile().endsWith("/help/index.html"));
    EXPECT_TRUE(openedUrls[1].toLocalFile().endsWith("/help/100.html"));
    EXPECT_TRUE(openedUrls[2].toLocalFile().endsWith("/help/index.html"));
    // No further error appears once the pages exist.
    EXPECT_EQ(script.requests().size(), 1);
}

#include "tst_mainwindow.moc"

// ---- icons ---------------------------------------------------------------------------

namespace {

// True when any pixel of the icon at the given size has alpha above zero; a null image gives
// false.
bool drawsSomething(const QIcon &icon, int size)
{
    const QImage image = icon.pixmap(size, size).toImage();
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// Every toolbar button shows a picture of its own at the sizes a toolbar uses.
TEST_F(MainWindowTest, everyToolbarActionDrawsAnIconOfItsOwn)
{
    TfrmMain &w = create();
    QList<QAction *> actions;
    // An action can sit in more than one bar, so each is checked only once.
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && !a->objectName().isEmpty() && !actions.contains(a))
                actions << a;
    // A lower bound, so an empty or short action list cannot pass trivially.
    ASSERT_GE(actions.size(), 30);
    QList<QImage> drawn;
    for (QAction *a : actions) {
        const std::string name = a->objectName().toStdString();
        EXPECT_TRUE(drawsSomething(a->icon(), 16)) << name;
        EXPECT_TRUE(drawsSomething(a->icon(), 24)) << name;
        // Compared exactly at 24 pixels against every earlier action's image.
        const QImage image = a->icon().pixmap(24, 24).toImage();
        for (int i = 0; i < drawn.size(); ++i)
            EXPECT_NE(image, drawn.at(i))
                << name << " looks like " << actions.at(i)->objectName().toStdString();
        drawn << image;
    }
    EXPECT_TRUE(drawsSomething(w.windowIcon(), 32));
}

// The standard commands follow the desktop's icon theme where it has their names; ours
// stand in where it has not, and commit keeps ours.
TEST(MainActionIcons, ThemeIconsFirstOwnSetAsFallback)
{
    QTemporaryDir themes;
    // A theme with a single fixed 16-pixel folder holding only edit-copy.
    const QString theme = themes.path() + QStringLiteral("/vxtheme");
    QDir().mkpath(theme + QStringLiteral("/16x16/actions"));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=vxtheme\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // The copy icon is filled red, so its centre pixel tells the theme's icon apart from the
    // built-in one.
    ASSERT_TRUE(red.save(theme + QStringLiteral("/16x16/actions/edit-copy.png")));

    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("vxtheme"));
    // A theme's icon follows the current theme: look at them while it is set.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeName(oldTheme);
        QIcon::setThemeSearchPaths(oldPaths);
    });
    const QIcon copy = mainActionIcon(QStringLiteral("actEditCopy"));
    const QIcon paste = mainActionIcon(QStringLiteral("actEditPaste"));
    const QIcon commit = mainActionIcon(QStringLiteral("actDBCommit"));
    // name() is non-empty only for an icon taken from the theme.
    EXPECT_EQ(copy.name(), QStringLiteral("edit-copy"));
    EXPECT_EQ(copy.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(paste.name().isEmpty()); // the theme has no edit-paste
    EXPECT_TRUE(drawsSomething(paste, 16));
    EXPECT_TRUE(commit.name().isEmpty());
    EXPECT_TRUE(drawsSomething(commit, 16));
    // An unknown action name gives a null icon.
    EXPECT_TRUE(mainActionIcon(QStringLiteral("actNoSuchAction")).isNull());
}
