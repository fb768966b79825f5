/*
 * Hosts the program's main MDI window: it builds every action from mainActionTable, hangs them on
 * menus, toolbars and the editor popup, and decides which ones are enabled. Edit actions go
 * through EditDispatch on whatever control has focus at trigger time. Window actions go first to a
 * registered opener, then to a window factory found by windowKindOfAction. Open connections live
 * in TvxConnectionList inside the toolbar combo box, and activating an MDI child selects its
 * connection there. The constructor's order matters: actions exist before menus and toolbars look
 * them up by name, and the combo and list exist before connectActions wires them. Logon starts
 * from a queued call after the first paint, and settings and placement are written only when every
 * child agrees to close.
 */
#include "app/fmain.h"

#include "app/vxerror.h"

#include "app/connlist.h"
#include "app/editdispatch.h"
#include "app/editorprops.h"
#include "app/findreplace.h"
#include "app/foption.h"
#include "app/mainactions.h"
#include "app/mainicons.h"
#include "app/mainplacement.h"
#include "app/mdiarrange.h"
#include "app/toolbarlayout.h"
#include "app/transactionpanel.h"
#include "app/usercmd.h"
#include "app/vxchild.h"
#include "app/vxhelp.h"
#include "app/vxsub.h"
#include "app/winfactory.h"
#include "core/cmdline.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/sqllog.h"
#include "core/vxconnection.h"
#include "core/xlsdef.h"
#include "oracle/ociintf.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/vxeditoropt.h"
#include "ui/vxlist.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>
#include <QToolBar>

#include <exception>

namespace {

// QPointer, so instance() yields null once the window is destroyed instead of a dangling pointer.
QPointer<TfrmMain> g_mainWindow;

// Gives the connection behind an MDI child's widget. A browser is its own connection, a child
// window reports the one it uses, and anything else, a null widget included, gives null.
VxConnection *connectionOfWindow(QWidget *widget)
{
    if (auto *connection = dynamic_cast<VxConnection *>(widget))
        return connection;
    if (auto *child = dynamic_cast<VxChildWindow *>(widget))
        return child->childConnection();
    return nullptr;
}

} // namespace

// Null before the first TfrmMain is built and after it is destroyed.
TfrmMain *TfrmMain::instance()
{
    return g_mainWindow;
}

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent), m_mdiArea(new QMdiArea(this)), m_status(new TvxStatusBar(this)),
      m_keyMacro(new TvxKeyMacro(this))
{
    // Set first, so any call to instance() made during the rest of construction already finds this
    // window.
    g_mainWindow = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vexilo"));
    setWindowIcon(applicationIcon());
    // The same property key that showHelpForActiveWindow reads from child widgets.
    setProperty("helpContext", VxHelp::kMainWindow);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A window that closes gives the focus back to the one used before it (the window it
    // was opened from), not to the next one created.
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdiArea);
    setStatusBar(m_status);
    // The panel gets a callable rather than a connection, so it always sees the connection current
    // at the moment it asks. The list behind currentConnection is only created in createToolBars,
    // so the panel must not call it before then.
    m_transactionPanel = new TvxTransactionPanel(
        m_status, [this] { return currentConnection(); }, this);
    resize(1024, 720);

    // Stored before any logon can read it; startLogon stores it again when it runs.
    setAppCommandLine(TCommandLine::fromApplication());
    // Order matters here. createActions fills m_actions for act(). createMenus must precede
    // createToolBars, because the toolbar toggles go into m_toolBarMenu from the View menu.
    // createToolBars makes m_cmbDBName, which connectActions connects.
    createActions();
    createMenus();
    createToolBars();
    m_findReplace =
        new TvxFindReplace(this, [this] { return EditDispatch::editorOf(focusedControl()); });
    connectActions();

    // The loader announces the shortcuts; take them whenever they change.
    connect(SettingsEvents::instance(), &SettingsEvents::shortcutsApplied, this,
            &TfrmMain::applyShortcuts);
    // Settings live in memory for the whole run and reach the store at exit.
    Settings::instance().load();
    // Shortcuts are applied after load, so the keys come from the stored settings rather than the
    // table's empty state.
    applyProcessFormats(Settings::instance());
    // Called once here for the loaded settings; the connection above repeats it on every later
    // shortcutsApplied.
    applyShortcuts();
    m_editorProperties = editorPropertiesFromSettings(Settings::instance());
    // Every later change of the SQL log reaches its folder when it is made, so the exit
    // has nothing of it to save.
    SqlLog::program().setFolder(SqlLog::workFolder());
    SqlLog::program().load();
    // Runs after the toolbars and m_statusBarAction exist, since it restores both.
    loadPlacement();
    // A user command runs on the current connection's browser, over its selection.
    m_openers.insert(QStringLiteral("USERCMD"), [this](const MainOpenRequest &request) {
        if (VxBrowserView *browser = currentConnection())
            browser->runUserCommand(request.name);
    });
    // Built after the USERCMD opener is registered, so its entries come out enabled; report
    // entries stay disabled until a XLSDEF opener arrives through setOpener.
    rebuildUserCommandMenu();
    // A first start gets the shipped sample reports.
    XlsDefFiles::seedSamples(Settings::instance().paths().programDir + QStringLiteral("xlsdef/"),
                             reportDefinitionFolder());
    // XlsDefFiles::seedSamples has already run, so a first start lists the copied samples.
    rebuildReportMenu();
    refreshConnectionActions();
    updateEditActions();
    // Windows registered later enable their actions then.
    TvxWindowFactories::instance().setChangedListener([this] { updateConnectionActions(); });
}

// Destruction order: signal sources are cut off first, then the area, and with it every child, is
// deleted by hand while the rest of this object is still intact.
TfrmMain::~TfrmMain()
{
    // Focus moves while the children go; nothing of this window may answer then.
    disconnect(qApp, nullptr, this, nullptr);
    // An empty listener, so a factory change during teardown calls nothing here.
    TvxWindowFactories::instance().setChangedListener({});
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    disconnect(m_keyMacro, nullptr, this, nullptr);
    if (m_watchedEditor)
        disconnect(m_watchedEditor, nullptr, this, nullptr);
    m_watchedEditor = nullptr;
    // Browsers take themselves out of the list while they go; the area they live in is
    // already out of reach then.
    QMdiArea *area = m_mdiArea;
    // Cleared before the delete: refreshConnectionActions, childWindows and broadcastDBChange test
    // m_mdiArea and return early, which is what lets browsers call removeConnection while the area
    // is being torn down.
    m_mdiArea = nullptr;
    delete area;
}

// Null for a name not in m_actions; every action from the table and the few added in createMenus
// are registered by object name.
QAction *TfrmMain::act(const char *name) const
{
    return m_actions.value(QString::fromLatin1(name));
}

// Linear search by object name over the toolbars built in createToolBars; null when no bar has
// that name.
QToolBar *TfrmMain::toolBar(const QString &name) const
{
    for (QToolBar *bar : m_toolBars)
        if (bar->objectName() == name)
            return bar;
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Actions, menus, toolbars

void TfrmMain::createActions()
{
    // One QAction per table row. The tooltip gets the short form of the hint and the status bar
    // the long form. The raw hint is also kept as a property, and setMacroCaption rewrites the
    // three together.
    for (const MainActionInfo &info : mainActionTable()) {
        auto *action = new QAction(QString::fromUtf8(info.caption), this);
        const QString name = QString::fromLatin1(info.name);
        const QString hint = QString::fromUtf8(info.hint);
        action->setObjectName(name);
        action->setToolTip(shortHint(hint));
        action->setStatusTip(longHint(hint));
        action->setProperty("hint", hint);
        m_actions.insert(name, action);
    }
    // Icons come from a second pass over all registered actions, looked up by object name.
    for (QAction *action : std::as_const(m_actions))
        action->setIcon(mainActionIcon(action->objectName()));
    // The popup entry of the editor carries its own fixed key.
    act("actEditOpen")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    act("actEditOpen")->setShortcutContext(Qt::WindowShortcut);
}

void TfrmMain::createMenus()
{
    // Each top-level menu is also registered in m_menus under its object name.
    auto addMenu = [this](const char *name, const QString &title) {
        QMenu *menu = menuBar()->addMenu(title);
        menu->setObjectName(QString::fromLatin1(name));
        m_menus.insert(menu->objectName(), menu);
        return menu;
    };
    menuBar()->setObjectName(QStringLiteral("mnuMain"));
    // Adds the shared action, so the same QAction appears in menus, toolbars and the popup, with
    // one enabled state.
    auto add = [this](QMenu *menu, const char *name) { menu->addAction(act(name)); };

    QMenu *file = addMenu("mnuFile", QStringLiteral("ファイル(&F)"));
    for (const char *name : {"actDBLogon", "actDBLogoff"})
        add(file, name);
    file->addSeparator();
    for (const char *name : {"actDBCommit", "actDBRollback"})
        add(file, name);
    file->addSeparator();
    add(file, "actFileExit");

    QMenu *edit = addMenu("mnuEdit", QStringLiteral("編集(&E)"));
    for (const char *name : {"actEditUndo", "actEditRedo"})
        add(edit, name);
    edit->addSeparator();
    for (const char *name : {"actEditCut", "actEditCopy", "actEditPaste", "actEditDelete"})
        add(edit, name);
    edit->addSeparator();
    add(edit, "actEditSelectAll");
    edit->addSeparator();
    for (const char *name : {"actEditFind", "actEditFindNext", "actEditFindPrev", "actEditReplace"})
        add(edit, name);
    edit->addSeparator();
    for (const char *name :
         {"actEditUpperCase", "actEditLowerCase", "actEditIndentF", "actEditIndentR"})
        add(edit, name);
    edit->addSeparator();
    for (const char *name : {"actEditMacroSave", "actEditMacroExec"})
        add(edit, name);
    edit->addSeparator();
    add(edit, "actEditOpen");
    // The enabled states are recomputed each time the menu opens, not only on focus, clipboard or
    // macro changes.
    connect(edit, &QMenu::aboutToShow, this, &TfrmMain::updateEditActions);

    QMenu *view = addMenu("mnuDisplay", QStringLiteral("表示(&V)"));
    for (const char *name : {"actViewSQL", "actViewScript", "actViewField", "actViewTemplate"})
        add(view, name);
    view->addSeparator();
    // An exclusive group: exactly one of list and details stays checked. Neither action is in the
    // table, so both are inserted into m_actions by hand for act() and connectActions.
    m_listStyle = new QActionGroup(this);
    auto *list = new QAction(QStringLiteral("一覧(&L)"), m_listStyle);
    list->setObjectName(QStringLiteral("actViewList"));
    auto *details = new QAction(QStringLiteral("詳細(&D)"), m_listStyle);
    details->setObjectName(QStringLiteral("actViewDetails"));
    for (QAction *a : {list, details}) {
        a->setCheckable(true);
        m_actions.insert(a->objectName(), a);
        view->addAction(a);
    }
    // Details is the starting style; connectActions pushes the chosen style to every browser when
    // the group is triggered.
    details->setChecked(true);
    view->addSeparator();
    add(view, "actViewReload");
    view->addSeparator();
    // Left empty here; createToolBars appends each bar's toggle action to it.
    m_toolBarMenu = view->addMenu(QStringLiteral("ツールバー"));
    m_toolBarMenu->setObjectName(QStringLiteral("mnuToolBar"));
    m_statusBarAction = view->addAction(QStringLiteral("ステータスバー"));
    m_statusBarAction->setObjectName(QStringLiteral("actViewStatusBar"));
    m_statusBarAction->setCheckable(true);
    m_statusBarAction->setChecked(true);
    // Registered so the View menu refresh and loadPlacement can reach it like any table action.
    m_actions.insert(m_statusBarAction->objectName(), m_statusBarAction);
    connect(view, &QMenu::aboutToShow, this, &TfrmMain::updateViewMenu);

    QMenu *admin = addMenu("mnuAdmin", QStringLiteral("管理(&A)"));
    for (const char *name : {"actAdminUser", "actAdminStorage", "actAdminSession", "actAdminLock",
                             "actAdminJob", "actAdminDatabase"})
        add(admin, name);
    admin->addSeparator();
    for (const char *name : {"actAdminExport", "actAdminImport", "actAdminLoad"})
        add(admin, name);

    QMenu *tool = addMenu("mnuTool", QStringLiteral("ツール(&T)"));
    QMenu *newObject = tool->addMenu(QStringLiteral("新規作成(&N)"));
    newObject->setObjectName(QStringLiteral("mnuNewObject"));
    // Every table row with a nonzero typeCode. The same rows fill the pnlNewObj toolbar and get a
    // newObject handler in connectActions.
    for (const MainActionInfo &info : mainActionTable())
        if (info.typeCode)
            newObject->addAction(act(info.name));
    add(tool, "actViewComp");
    tool->addSeparator();
    // Both submenus start as a separator plus their setup action; rebuildToolSubmenu inserts the
    // entries above that separator.
    m_userCommandMenu = tool->addMenu(QStringLiteral("ユーザー定義コマンド"));
    m_userCommandMenu->setObjectName(QStringLiteral("mnuUserCommand"));
    m_userCommandMenu->addSeparator();
    add(m_userCommandMenu, "actToolCommandSetup");
    m_reportMenu = tool->addMenu(QStringLiteral("レポート定義"));
    m_reportMenu->setObjectName(QStringLiteral("mnuReport"));
    m_reportMenu->addSeparator();
    add(m_reportMenu, "actToolReportSetup");
    tool->addSeparator();
    for (const char *name : {"actToolOption", "actToolEditorOption"})
        add(tool, name);

    m_windowMenu = addMenu("mnuWindow", QStringLiteral("ウィンドウ(&W)"));
    // The list of windows is rebuilt each time the menu opens. The immediate call gives the menu
    // its fixed entries before it is first shown.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TfrmMain::rebuildWindowMenu);
    rebuildWindowMenu();

    QMenu *help = addMenu("mnuHelp", QStringLiteral("ヘルプ(&H)"));
    for (const char *name : {"actHelpContents", "actHelpSearch", "actHelpHomePage"})
        add(help, name);
    help->addSeparator();
    add(help, "actHelpAbout");

    // In the list below, nullptr stands for a separator; prepareEditor hands this menu to each
    // editor.
    m_popEditor = new QMenu(this);
    m_popEditor->setObjectName(QStringLiteral("popEditor"));
    for (const char *name : std::initializer_list<const char *>{"actEditUndo",
                                                                "actEditRedo",
                                                                nullptr,
                                                                "actEditCut",
                                                                "actEditCopy",
                                                                "actEditPaste",
                                                                "actEditDelete",
                                                                nullptr,
                                                                "actEditSelectAll",
                                                                nullptr,
                                                                "actEditFind",
                                                                "actEditFindNext",
                                                                "actEditFindPrev",
                                                                "actEditReplace",
                                                                nullptr,
                                                                "actEditUpperCase",
                                                                "actEditLowerCase",
                                                                "actEditIndentF",
                                                                "actEditIndentR",
                                                                nullptr,
                                                                "actEditMacroSave",
                                                                "actEditMacroExec",
                                                                nullptr,
                                                                "actEditOpen",
                                                                "actViewField",
                                                                "actViewTemplate"}) {
        // A null name adds a separator, any other name adds that action.
        if (name)
            add(m_popEditor, name);
        else
            m_popEditor->addSeparator();
    }
    // Same refresh as the Edit menu, since the popup shares its actions.
    connect(m_popEditor, &QMenu::aboutToShow, this, &TfrmMain::updateEditActions);
}

void TfrmMain::createToolBars()
{
    // One toolbar's description. The actions are action names, with two special entries: nullptr
    // for a separator and the name "cmbDBName" for the database selector.
    struct Spec
    {
        const char *name;
        const char *title;
        QList<const char *> actions; // nullptr: separator; "cmbDBName": the selector
    };
    QList<Spec> specs = {
        {"pnlDB",
         "データベース",
         {"actDBLogon", "actDBLogoff", "cmbDBName", "actDBCommit", "actDBRollback"}},
        {"pnlEdit", "編集", {"actEditUndo", nullptr, "actEditCut", "actEditCopy", "actEditPaste"}},
        {"pnlTool", "ツール", {"actViewSQL", "actViewScript", "actViewField"}},
        {"pnlAdmin",
         "管理",
         {"actAdminUser", "actAdminStorage", "actAdminSession", "actAdminLock", "actAdminJob",
          "actAdminDatabase"}},
        {"pnlNewObj", "新規オブジェクト", {}},
    };
    // specs.last() is pnlNewObj: every table row with a typeCode becomes a button there, in table
    // order.
    for (const MainActionInfo &info : mainActionTable())
        if (info.typeCode)
            specs.last().actions.append(info.name);
    // Matched to specs by index, five each; a new spec needs a title added here at the same
    // position.
    const QStringList menuTitles = {QStringLiteral("標準"), QStringLiteral("編集"),
                                    QStringLiteral("ツール"), QStringLiteral("管理"),
                                    QStringLiteral("新規作成")};
    for (int i = 0; i < specs.size(); ++i) {
        const Spec &spec = specs[i];
        auto *bar = new QToolBar(QString::fromUtf8(spec.title), this);
        bar->setObjectName(QString::fromLatin1(spec.name));
        bar->setIconSize(QSize(20, 20));
        bar->setFloatable(true);
        bar->setMovable(true);
        // Bars may float or move, but dock only along the top.
        bar->setAllowedAreas(Qt::TopToolBarArea);
        for (const char *name : spec.actions) {
            if (!name) {
                bar->addSeparator();
            } else if (qstrcmp(name, "cmbDBName") == 0) {
                // The selector exists only where a spec names "cmbDBName"; m_connections is built
                // around it, so the list of connections lives in this combo box.
                m_cmbDBName = new QComboBox(bar);
                m_cmbDBName->setObjectName(QStringLiteral("cmbDBName"));
                m_cmbDBName->setEditable(false);
                m_cmbDBName->setFixedWidth(181);
                m_cmbDBName->setToolTip(QStringLiteral("現行データベース"));
                m_cmbDBName->setStatusTip(QStringLiteral("現行データベース"));
                // No focus, so picking a database does not take focus away from the editor in use.
                m_cmbDBName->setFocusPolicy(Qt::NoFocus);
                m_connections = std::make_unique<TvxConnectionList>(m_cmbDBName);
                bar->addWidget(m_cmbDBName);
            } else {
                bar->addAction(act(name));
            }
        }
        // The design layout: database, edit and tool on the first row.
        if (i == 3)
            addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, bar);
        m_toolBars.append(bar);
        // Each bar's own toggle gets a menu title and a name of the form "actShow" plus the bar's
        // name, e.g. "actShowpnlDB".
        QAction *toggle = bar->toggleViewAction();
        toggle->setText(menuTitles[i]);
        toggle->setObjectName(QStringLiteral("actShow") + bar->objectName());
        m_toolBarMenu->addAction(toggle);
    }
}

// QMainWindow shows this menu on a right click over its bars and takes ownership of it; the
// actions are the same toggles as in the View menu, not copies.
QMenu *TfrmMain::createPopupMenu()
{
    // The right mouse button over the control bar offers the toolbar entries.
    auto *menu = new QMenu(this);
    menu->addActions(m_toolBarMenu->actions());
    return menu;
}

void TfrmMain::applyShortcuts()
{
    // info.shortcut is a pointer to a member of ShortcutSettings, so each row reads its own field
    // from the current settings. Rows without one keep whatever key they already have.
    const ShortcutSettings &keys = Settings::instance().Shortcut;
    for (const MainActionInfo &info : mainActionTable())
        if (info.shortcut)
            act(info.name)->setShortcut(shortcutToKeySequence(keys.*(info.shortcut)));
}

void TfrmMain::connectActions()
{
    // Connects the named action's trigger; the name must be registered, since act() gives null
    // otherwise.
    auto on = [this](const char *name, auto slot) {
        connect(act(name), &QAction::triggered, this, slot);
    };
    // An empty request; what it does depends entirely on the logon hook, see logon().
    on("actDBLogon", [this] { logon({}); });
    on("actDBLogoff", [this] { logoff(); });
    on("actDBCommit", [this] { commitOrRollback(true); });
    on("actDBRollback", [this] { commitOrRollback(false); });
    on("actFileExit", [this] { close(); });

    using namespace EditDispatch;
    on("actEditUndo", [this] { undo(focusedControl()); });
    on("actEditRedo", [this] { redo(focusedControl()); });
    on("actEditCut", [this] { cut(focusedControl()); });
    on("actEditCopy", [this] { copy(focusedControl()); });
    on("actEditPaste", [this] { paste(focusedControl()); });
    on("actEditDelete", [this] { clear(focusedControl()); });
    on("actEditSelectAll", [this] { selectAll(focusedControl()); });
    on("actEditFind", [this] { m_findReplace->showFind(editorOf(focusedControl())); });
    on("actEditFindNext", [this] { m_findReplace->findNext(editorOf(focusedControl()), true); });
    on("actEditFindPrev", [this] { m_findReplace->findNext(editorOf(focusedControl()), false); });
    on("actEditReplace", [this] { m_findReplace->showReplace(editorOf(focusedControl())); });
    on("actEditUpperCase", [this] { changeCase(focusedControl(), true); });
    on("actEditLowerCase", [this] { changeCase(focusedControl(), false); });
    on("actEditIndentF", [this] { indent(focusedControl(), true); });
    on("actEditIndentR", [this] { indent(focusedControl(), false); });
    on("actEditMacroSave", [this] { toggleMacro(focusedControl(), m_keyMacro); });
    on("actEditMacroExec", [this] { playMacro(focusedControl(), m_keyMacro); });
    on("actEditOpen", [this] { editOpen(); });

    // These open a window only while a current connection exists; without one the trigger does
    // nothing.
    for (const char *name :
         {"actViewSQL", "actViewScript", "actViewComp", "actAdminUser", "actAdminStorage",
          "actAdminSession", "actAdminLock", "actAdminJob", "actAdminDatabase", "actAdminExport",
          "actAdminImport", "actAdminLoad"}) {
        const QString action = QString::fromLatin1(name);
        // The name is copied into the closure, since the loop's pointer is only a literal and
        // open() takes a QString.
        on(name, [this, action] {
            if (currentConnection())
                open(action);
        });
    }
    on("actViewTemplate", [this] {
        // The template window works without a connection too.
        MainOpenRequest request;
        // The selection of a focused editor, if any, becomes the template's starting text; open()
        // passes it on only when it is not empty.
        if (TvxEditor *editor = EditDispatch::editorOf(focusedControl()))
            request.text = editor->selectedText();
        open(QStringLiteral("actViewTemplate"), request);
    });
    on("actViewField", [this] { viewField(); });
    on("actViewReload", [this] { reloadActiveChild(); });
    // One choice applies to every open browser, not only the current one.
    connect(m_listStyle, &QActionGroup::triggered, this, [this](QAction *chosen) {
        const bool details = chosen->objectName() == QLatin1String("actViewDetails");
        for (VxBrowserView *connection : connections())
            connection->setDetailsView(details);
    });
    connect(m_statusBarAction, &QAction::toggled, m_status, &QWidget::setVisible);

    // The menu is re-read from its folder as soon as open() returns, so entries changed by the
    // setup window appear.
    on("actToolCommandSetup", [this] {
        open(QStringLiteral("actToolCommandSetup"));
        rebuildUserCommandMenu();
    });
    on("actToolReportSetup", [this] {
        open(QStringLiteral("actToolReportSetup"));
        rebuildReportMenu();
    });
    on("actToolOption", [this] { TfrmOption::execute(this); });
    on("actToolEditorOption", [this] {
        // The edited properties are saved and pushed to every editor under the MDI area, only when
        // edit() reports true.
        if (TvxEditorOptionsDialog::edit(m_editorProperties, this)) {
            storeEditorProperties(m_editorProperties, Settings::instance());
            const QList<TvxEditor *> editors = m_mdiArea->findChildren<TvxEditor *>();
            for (TvxEditor *editor : editors)
                editor->applyProperties(m_editorProperties);
        }
    });

    on("actWindowCascade", [this] { m_mdiArea->cascadeSubWindows(); });
    on("actWindowTileH", [this] { MdiArrange::tileHorizontally(m_mdiArea); });
    on("actWindowTileV", [this] { MdiArrange::tileVertically(m_mdiArea); });
    on("actWindowMinimizeAll", [this] { MdiArrange::minimizeAll(m_mdiArea); });
    on("actWindowArrange", [this] { MdiArrange::arrangeIcons(m_mdiArea); });
    on("actWindowClose", [this] {
        if (QMdiSubWindow *active = m_mdiArea->activeSubWindow())
            active->close();
    });

    // F1: the help page of the active window.
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelpContext"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, &TfrmMain::showHelpForActiveWindow);
    on("actHelpContents", [] { VxHelp::showContents(); });
    on("actHelpSearch", [] { VxHelp::showContents(); });
    on("actHelpHomePage", [] { VxHelp::openHomePage(); });
    // The version line falls back to "1.0" when the application sets no version.
    on("actHelpAbout", [] {
        MsgBox(
            QStringLiteral("Vexilo\nバージョン %1\n\nOracle データベース開発者のためのワークベンチ")
                .arg(QCoreApplication::applicationVersion().isEmpty()
                         ? QStringLiteral("1.0")
                         : QCoreApplication::applicationVersion()),
            VxMb::IconInformation);
    });

    // Every row with a typeCode makes its object through the current browser; nothing happens
    // without one.
    for (const MainActionInfo &info : mainActionTable()) {
        if (!info.typeCode)
            continue;
        const int code = info.typeCode;
        on(info.name, [this, code] {
            VxBrowserView *connection = currentConnection();
            if (!connection)
                return;
            // Exceptions are swallowed, so a failed creation never reaches Qt's event loop.
            try {
                connection->newObject(code);
            } catch (...) {
                // a failed creation has told the user what went wrong, or nothing at all
            }
        });
    }

    // Choosing another database in the combo refreshes the actions and brings that browser's
    // window to the front.
    connect(m_cmbDBName, &QComboBox::currentIndexChanged, this,
            &TfrmMain::refreshConnectionActions);
    // Qt passes null when no sub-window stays active; that case leaves the selection as it is.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        if (!window)
            return;
        if (VxConnection *connection = connectionOfWindow(window->widget()))
            selectConnection(connection);
    });
    // Only widgets inside this window can become the watched editor; focus in other top-level
    // windows still refreshes the edit actions.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == this)
            watchEditor(now);
        updateEditActions();
    });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &TfrmMain::updateEditActions);
    // A change in recording or in the stored macro changes both the caption and the MacroReady
    // actions.
    connect(m_keyMacro, &TvxKeyMacro::stateChanged, this, [this] {
        setMacroCaption();
        updateEditActions();
    });
}

// ---------------------------------------------------------------------------------
// Edit actions

QWidget *TfrmMain::focusedControl() const
{
    // The main window remembers its focus child while a modeless dialog is active.
    QWidget *focused = focusWidget();
    // The application focus widget wins while it lies inside this window. Otherwise the window's
    // own focus child is used, which is still set while focus sits in a modeless dialog such as
    // find.
    if (QWidget *app = QApplication::focusWidget(); app && app->window() == this)
        focused = app;
    return focused;
}

// Keeps at most one selectionChanged connection. Moving to another editor drops the old one; the
// same editor twice changes nothing.
void TfrmMain::watchEditor(QWidget *focused)
{
    TvxEditor *editor = EditDispatch::editorOf(focused);
    if (editor == m_watchedEditor)
        return;
    if (m_watchedEditor)
        disconnect(m_watchedEditor, nullptr, this, nullptr);
    m_watchedEditor = editor;
    if (editor)
        connect(editor, &QsciScintilla::selectionChanged, this, &TfrmMain::updateEditActions);
}

// Only the editor, macro and clipboard rules are decided here; the connection rules belong to
// updateConnectionActions, and the default branch leaves those actions alone.
void TfrmMain::updateEditActions()
{
    QWidget *focused = focusedControl();
    watchEditor(focused);
    TvxEditor *editor = EditDispatch::editorOf(focused);
    ActionContext context;
    context.editorFocused = editor != nullptr;
    // An editor without a selection, or no editor at all, counts as no selection.
    context.editorSelection = editor && editor->hasSelectedText();
    context.macroRecorded = m_keyMacro->hasMacro();
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // A clipboard without MIME data counts as holding no text.
    context.clipboardText = mime && mime->hasText();
    for (const MainActionInfo &info : mainActionTable()) {
        switch (info.rule) {
        case ActionRule::EditorFocused:
        case ActionRule::EditorSelection:
        case ActionRule::MacroReady:
        case ActionRule::ClipboardText:
            act(info.name)->setEnabled(actionState(info.rule, context).enabled);
            break;
        default:
            break;
        }
    }
    setMacroCaption();
}

// Caption and hint switch with the recording state, and the tooltip and status tip follow the same
// hint.
void TfrmMain::setMacroCaption()
{
    const bool recording = m_keyMacro->isRecording();
    QAction *action = act("actEditMacroSave");
    const QString hint = QString::fromUtf8(macroSaveHint(recording));
    action->setText(QString::fromUtf8(macroSaveCaption(recording)));
    action->setProperty("hint", hint);
    action->setToolTip(shortHint(hint));
    action->setStatusTip(longHint(hint));
}

// A null editor is ignored. Otherwise the editor takes the current properties and shares this
// window's popup menu and key macro.
void TfrmMain::prepareEditor(TvxEditor *editor)
{
    if (!editor)
        return;
    editor->applyProperties(m_editorProperties);
    ReleaseProgramKeys(editor);
    editor->setPopupMenu(m_popEditor);
    editor->setKeyMacro(m_keyMacro);
}

void TfrmMain::editOpen()
{
    TvxEditor *editor = EditDispatch::editorOf(focusedControl());
    VxBrowserView *connection = currentConnection();
    if (!editor || !connection || !editor->hasSelectedText())
        return;
    QString owner, name;
    // Tested on the untrimmed selection. "SCOTT.EMP" limits the query to OWNER = :OWNER, while
    // "EMP" also matches PUBLIC objects, with splitObjectName given the connection's user name as
    // the owner to fall back on.
    const bool ownerWritten = editor->selectedText().contains(u'.');
    EditDispatch::splitObjectName(editor->selectedText().trimmed(), connection->userName(), &owner,
                                  &name);
    try {
        QString sql =
            QStringLiteral("SELECT OWNER, OBJECT_TYPE FROM ALL_OBJECTS WHERE OBJECT_NAME = :NAME");
        sql += ownerWritten ? QStringLiteral(" AND OWNER = :OWNER")
                            : QStringLiteral(" AND (OWNER = 'PUBLIC' OR OWNER = :OWNER)");
        const QList<QStringList> rows = connection->queryRows(
            sql, {{QStringLiteral("NAME"), name}, {QStringLiteral("OWNER"), owner}});
        // Every matching row opens, so a name held by several objects opens each of them.
        // Partitions and rows with fewer than two columns are skipped.
        for (const QStringList &row : rows) {
            if (row.size() < 2 || row[1] == QLatin1String("TABLE PARTITION") ||
                row[1] == QLatin1String("INDEX PARTITION"))
                continue;
            connection->openObject(row[0], name, row[1]);
        }
    } catch (...) {
        // a name that opens nothing is not worth a message
    }
}

// Without a current connection nothing opens.
void TfrmMain::viewField()
{
    VxBrowserView *connection = currentConnection();
    if (!connection)
        return;
    MainOpenRequest request;
    QWidget *focused = focusedControl();
    // Owner and name come from the editor's selection, or from the first selected list row, where
    // column 1 is taken as owner and column 0 as name. With neither, the window opens with an
    // empty request.
    if (TvxEditor *editor = EditDispatch::editorOf(focused)) {
        EditDispatch::splitObjectName(editor->selectedText().trimmed(), connection->userName(),
                                      &request.owner, &request.name);
    } else if (auto *list = qobject_cast<TvxListView *>(focused)) {
        const QList<int> rows = list->selectedRows();
        if (!rows.isEmpty() && list->listModel()->columnCount() > 1) {
            request.owner = list->listModel()->text(rows.first(), 1);
            request.name = list->listModel()->text(rows.first(), 0);
        }
    }
    open(QStringLiteral("actViewField"), request);
}

// ---------------------------------------------------------------------------------
// Connections

VxBrowserView *TfrmMain::currentConnection() const
{
    // Only browsers are listed.
    return static_cast<VxBrowserView *>(m_connections->current());
}

// The casts rely on the list holding only browsers; addConnection accepts nothing else.
QList<VxBrowserView *> TfrmMain::connections() const
{
    QList<VxBrowserView *> list;
    for (VxConnection *c : m_connections->all())
        list.append(static_cast<VxBrowserView *>(c));
    return list;
}

void TfrmMain::addConnection(VxBrowserView *connection, std::unique_ptr<DbConnection> owned)
{
    // When the list refuses the connection, nothing else changes, and the owned DbConnection is
    // destroyed as the parameter goes out of scope.
    if (!m_connections->add(connection))
        return;
    // Only connections this window was given ownership of go into m_ownedConnections;
    // removeConnection closes and frees just those.
    if (owned)
        m_ownedConnections[connection] = std::move(owned);
    refreshConnectionActions();
    // Children are told after the list has changed, so they see the new state.
    broadcastDBChange();
}

void TfrmMain::removeConnection(VxBrowserView *connection)
{
    // A connection not in the list causes no other change.
    if (!m_connections->remove(connection))
        return;
    if (auto it = m_ownedConnections.find(connection); it != m_ownedConnections.end()) {
        // Closed (and announced) first, freed once whatever called us has returned.
        std::unique_ptr<DbConnection> db = std::move(it->second);
        m_ownedConnections.erase(it);
        db->close();
        // release() gives up the unique_ptr's ownership, and deleteLater frees the object from the
        // event loop.
        db.release()->deleteLater();
    }
    refreshConnectionActions();
    broadcastDBChange();
}

// Only the lists are updated, not the windows, since the activated window is already in front.
void TfrmMain::selectConnection(VxConnection *connection)
{
    // Follows the activation of a window: the window that was activated stays in front.
    if (m_connections->select(connection))
        updateConnectionActions();
}

// Besides the actions, the current browser's window is brought forward: its sub-window is
// activated, or a window outside the MDI area is raised.
void TfrmMain::refreshConnectionActions()
{
    updateConnectionActions();
    // Null only during destruction; the window handling is skipped then.
    if (!m_mdiArea)
        return;
    if (VxBrowserView *current = currentConnection()) {
        if (QWidget *window = current->connectionWindow()) {
            auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
            if (sub && m_mdiArea->activeSubWindow() != sub)
                m_mdiArea->setActiveSubWindow(sub);
            else if (!sub)
                window->raise();
        }
    }
}

void TfrmMain::updateConnectionActions()
{
    // Another current connection: the panel tells about its transaction.
    m_transactionPanel->refreshLater();
    VxBrowserView *current = currentConnection();
    ActionContext context;
    context.anyConnection = m_connections->count() > 0;
    context.currentConnection = current != nullptr;
    // 0 without a current connection, which the version rules in actionState receive.
    context.serverVersion = current ? current->serverVersion() : 0;
    for (const MainActionInfo &info : mainActionTable()) {
        // actionAvailable decides whether anything can carry out the action at all; the rule
        // decides whether the present connections allow it.
        const bool available = actionAvailable(info);
        switch (info.rule) {
        case ActionRule::Connection:
        case ActionRule::Current:
        case ActionRule::CurrentShown:
        case ActionRule::Version80000:
        case ActionRule::Version80100: {
            const ActionState state = actionState(info.rule, context);
            // For rule-driven actions, visibility follows the rule alone, while enabling also
            // needs availability.
            act(info.name)->setEnabled(state.enabled && available);
            act(info.name)->setVisible(state.visible);
            break;
        }
        default:
            // Other rules: an unavailable action is disabled. An available one is enabled only if
            // it has a typeCode or a window kind; any other action keeps the state set elsewhere,
            // e.g. by updateEditActions.
            if (!available)
                act(info.name)->setEnabled(false);
            else if (info.typeCode || !windowKindOfAction(QLatin1String(info.name)).isEmpty())
                act(info.name)->setEnabled(true);
            break;
        }
    }
    // The list style actions need at least one connection.
    for (QAction *style : m_listStyle->actions())
        style->setEnabled(context.anyConnection);
    // User commands and reports run through their openers.
    for (QMenu *menu : {m_userCommandMenu, m_reportMenu}) {
        if (!menu)
            continue;
        for (QAction *entry : menu->actions()) {
            const QString name = entry->objectName();
            // Entries are found by the name prefix rebuildToolSubmenu gave them, e.g. "USERCMD0",
            // and follow whether their kind's opener exists.
            if (name.startsWith(QLatin1String("USERCMD")))
                entry->setEnabled(m_openers.value(QStringLiteral("USERCMD")) != nullptr);
            else if (name.startsWith(QLatin1String("XLSDEF")))
                entry->setEnabled(m_openers.value(QStringLiteral("XLSDEF")) != nullptr);
        }
    }
}

// Yes when an opener is registered under the action's name. Otherwise a typeCode action needs a
// window for its type, an action with a window kind needs that factory, and an action with neither
// is always available.
bool TfrmMain::actionAvailable(const MainActionInfo &info) const
{
    const QString name = QLatin1String(info.name);
    // value() gives an empty std::function for a missing key, which tests false just like an empty
    // registered opener.
    if (m_openers.value(name))
        return true;
    if (info.typeCode)
        return TvxWindowFactories::instance().hasWindowForType(info.typeCode);
    const QString kind = windowKindOfAction(name);
    return kind.isEmpty() || TvxWindowFactories::instance().hasFactory(kind);
}

void TfrmMain::setOpener(const QString &action, Opener opener)
{
    // Replaces any earlier opener for the action; the actions are then recomputed at once.
    m_openers[action] = std::move(opener);
    updateConnectionActions();
}

void TfrmMain::logon(const MainLogonRequest &request)
{
    // All logon work is the hook's; without one, a logon request does nothing.
    if (m_logonHook)
        m_logonHook(request);
}

void TfrmMain::startLogon()
{
    startLogon(TCommandLine::fromApplication());
}

void TfrmMain::startLogon(const TCommandLine &commandLine)
{
    setAppCommandLine(commandLine);
    // A user on the command line logs on directly, with database and user uppercased. Pending
    // events are processed first, so the window finishes what it has queued before the connect.
    if (commandLine.hasUser) {
        QCoreApplication::processEvents();
        logon({commandLine.database.toUpper(), commandLine.user.toUpper(), true, commandLine.mode,
               commandLine.password});
    } else {
        logon({});
    }
}

void TfrmMain::commitOrRollback(bool commit)
{
    VxBrowserView *connection = currentConnection();
    if (!connection)
        return;
    // The name is read before the commit or rollback, for the status text afterwards.
    const QString name = connection->displayName();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        commit ? connection->commit() : connection->rollback();
    } catch (const std::exception &error) {
        // The wait cursor is restored before the error is shown, so the message box does not run
        // under it.
        QApplication::restoreOverrideCursor();
        ShowException(error);
        return;
    }
    QApplication::restoreOverrideCursor();
    showStatus(QStringLiteral("現行データベース [ ") + name +
               (commit ? QStringLiteral(" ] のトランザクションを COMMIT しました。")
                       : QStringLiteral(" ] のトランザクションを ROLLBACK しました。")));
}

void TfrmMain::logoff()
{
    VxBrowserView *connection = currentConnection();
    if (!connection)
        return;
    // Any failure is swallowed; the browser stays as it is.
    try {
        connection->logoff();
    } catch (...) {
        // a browser that fails to close stays as it is
    }
}

// ---------------------------------------------------------------------------------
// Child windows

QMdiSubWindow *TfrmMain::addChildWindow(QWidget *window)
{
    // The child is deleted when its sub-window closes.
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

QList<VxChildWindow *> TfrmMain::childWindows() const
{
    QList<VxChildWindow *> result;
    // Empty during destruction, when the area pointer has been cleared.
    if (!m_mdiArea)
        return result;
    // Creation order; widgets that are not VxChildWindow are left out.
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : windows)
        if (auto *child = dynamic_cast<VxChildWindow *>(sub->widget()))
            result.append(child);
    return result;
}

// Finds a child by exact class name and window title. The search runs from the newest window back,
// so with duplicates the most recent one wins.
QWidget *TfrmMain::findChildForm(const char *className, const QString &caption, bool bringToFront)
{
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget *widget = (*it)->widget();
        if (!widget || qstrcmp(widget->metaObject()->className(), className) != 0 ||
            widget->windowTitle() != caption)
            continue;
        if (bringToFront) {
            (*it)->show();
            // A minimized match is restored before it is activated.
            if ((*it)->isMinimized())
                (*it)->showNormal();
            m_mdiArea->setActiveSubWindow(*it);
        }
        return widget;
    }
    return nullptr;
}

void TfrmMain::broadcastDBChange()
{
    // Nothing to tell during destruction.
    if (!m_mdiArea)
        return;
    // A child may close itself on the notification; the list is taken first.
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : windows) {
        // Skips a sub-window that a previous child's notification has already removed.
        QPointer<QMdiSubWindow> guard(sub);
        if (!guard)
            continue;
        if (auto *child = dynamic_cast<VxChildWindow *>(sub->widget()))
            child->DBChange(this);
    }
}

// Only the active child reloads, and only if it is a VxChildWindow.
void TfrmMain::reloadActiveChild()
{
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    if (!active)
        return;
    if (auto *child = dynamic_cast<VxChildWindow *>(active->widget()))
        child->Reload(this);
}

void TfrmMain::rebuildWindowMenu()
{
    // clear() deletes the entries the menu created itself; the shared window actions belong to
    // this window and survive to be added again.
    m_windowMenu->clear();
    for (const char *name : {"actWindowCascade", "actWindowTileH", "actWindowTileV",
                             "actWindowMinimizeAll", "actWindowArrange", "actWindowClose"})
        m_windowMenu->addAction(act(name));
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    m_windowMenu->addSeparator();
    // The first nine windows get an accelerator "&1 " to "&9 "; from the tenth on only the title
    // is shown.
    int number = 1;
    for (QMdiSubWindow *sub : windows) {
        // The widget's title is preferred, and the sub-window's is used when it has no widget.
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        QAction *entry = m_windowMenu->addAction(
            number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
        entry->setObjectName(QStringLiteral("mnuWindowItem%1").arg(number));
        entry->setCheckable(true);
        entry->setChecked(sub == m_mdiArea->activeSubWindow());
        // A QPointer, so an entry whose window has closed since the menu was built does nothing.
        QPointer<QMdiSubWindow> target(sub);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            m_mdiArea->setActiveSubWindow(target);
        });
        ++number;
    }
}

void TfrmMain::updateViewMenu()
{
    const bool any = m_connections->count() > 0;
    act("actViewReload")->setEnabled(any);
    for (QAction *style : m_listStyle->actions())
        style->setEnabled(any);
    // isHidden is used rather than isVisible, so the check holds even while the main window itself
    // is not shown.
    m_statusBarAction->setChecked(!m_status->isHidden());
}

// ---------------------------------------------------------------------------------
// Status panel

void TfrmMain::showStatus(const QString &text)
{
    m_status->setPanelText(TvxStatusBar::MessagePanel, text);
}

void TfrmMain::showObjectCount()
{
    VxBrowserView *connection = currentConnection();
    if (!connection)
        return;
    const int count = connection->objectCount();
    const int selected = connection->selectedObjectCount();
    // With no selection the count alone is shown; otherwise both numbers, e.g. 120 objects with 3
    // selected.
    if (selected <= 0)
        showStatus(QString::number(count) + QStringLiteral("個のオブジェクトがあります。"));
    else
        showStatus(QString::number(count) + QStringLiteral("個中 ") + QString::number(selected) +
                   QStringLiteral("個のオブジェクトを選択中。"));
}

void TfrmMain::showProgress(int count, int total)
{
    m_status->showProgress(count, total);
}

// ---------------------------------------------------------------------------------
// Tool menu lists

void TfrmMain::rebuildToolSubmenu(QMenu *menu, QAction *setup, const QList<UserMenuEntry> &entries,
                                  const QString &kind)
{
    // Everything above the separator goes; the entries come in above it.
    const QList<QAction *> actions = menu->actions();
    // Everything before the first separator is removed; deleteLater frees each entry once control
    // returns to the event loop.
    for (QAction *action : actions) {
        if (action->isSeparator())
            break;
        menu->removeAction(action);
        action->deleteLater();
    }
    // The last separator marks the insert point. If none is left, the menu is rebuilt as a
    // separator plus the setup action.
    QAction *separator = nullptr;
    for (QAction *action : menu->actions())
        if (action->isSeparator())
            separator = action;
    if (!separator) {
        menu->clear();
        separator = menu->addSeparator();
        menu->addAction(setup);
    }
    int number = 0;
    // Entries are numbered from 0 under the kind, e.g. "XLSDEF0", "XLSDEF1", the prefix
    // updateConnectionActions tests.
    for (const UserMenuEntry &entry : entries) {
        auto *action = new QAction(UserCmd::menuCaption(entry.name), menu);
        action->setObjectName(kind + QString::number(number++));
        action->setData(entry.tag);
        action->setShortcut(shortcutToKeySequence(quint16(entry.shortcut)));
        // Nothing runs an entry until its opener exists.
        action->setEnabled(m_openers.value(kind) != nullptr);
        menu->insertAction(separator, action);
        // Name and tag are copied into the closure rather than a reference to the entry, since the
        // list may be rebuilt.
        const QString name = entry.name;
        const int tag = entry.tag;
        connect(action, &QAction::triggered, this, [this, kind, name, tag] {
            MainOpenRequest request;
            request.name = name;
            request.tag = tag;
            // Errors from the opener are swallowed here and never reach the event loop.
            try {
                open(kind, request);
            } catch (...) {
                // the command reports its own errors
            }
        });
    }
}

void TfrmMain::rebuildUserCommandMenu()
{
    // A folder that cannot be read gives an empty menu instead of an error.
    try {
        m_userCommands = listUserCommands(userCommandFolder());
    } catch (...) {
        m_userCommands.clear();
    }
    rebuildToolSubmenu(m_userCommandMenu, act("actToolCommandSetup"), m_userCommands,
                       QStringLiteral("USERCMD"));
    // Browsers rebuild their own tool menus from the new lists.
    notifyBrowsersMenusChanged();
}

void TfrmMain::rebuildReportMenu()
{
    try {
        m_reports = listReportDefinitions(reportDefinitionFolder());
    } catch (...) {
        m_reports.clear();
    }
    rebuildToolSubmenu(m_reportMenu, act("actToolReportSetup"), m_reports,
                       QStringLiteral("XLSDEF"));
    notifyBrowsersMenusChanged();
}

void TfrmMain::notifyBrowsersMenusChanged()
{
    for (VxBrowserView *connection : connections())
        connection->rebuildToolMenus();
}

QString TfrmMain::windowKindOfAction(const QString &action)
{
    // Maps an action name to the class name its window factory is registered under; an unlisted
    // action gives an empty string.
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("actViewSQL"), QStringLiteral("TfrmSQL")},
        {QStringLiteral("actViewScript"), QStringLiteral("TfrmExecScript")},
        {QStringLiteral("actViewField"), QStringLiteral("TfrmField")},
        {QStringLiteral("actViewTemplate"), QStringLiteral("TfrmTemplate")},
        {QStringLiteral("actViewComp"), QStringLiteral("TfrmComp")},
        {QStringLiteral("actAdminUser"), QStringLiteral("TfrmUserList")},
        {QStringLiteral("actAdminStorage"), QStringLiteral("TfrmStorage")},
        {QStringLiteral("actAdminSession"), QStringLiteral("TfrmSession")},
        {QStringLiteral("actAdminLock"), QStringLiteral("TfrmLock")},
        {QStringLiteral("actAdminJob"), QStringLiteral("TfrmJobList")},
        {QStringLiteral("actAdminDatabase"), QStringLiteral("TfrmDB")},
        {QStringLiteral("actAdminExport"), QStringLiteral("TfrmExp")},
        {QStringLiteral("actAdminImport"), QStringLiteral("TfrmImp")},
        {QStringLiteral("actAdminLoad"), QStringLiteral("TfrmLoader")},
        {QStringLiteral("actToolCommandSetup"), QStringLiteral("TfrmUserCommand")},
        {QStringLiteral("actToolReportSetup"), QStringLiteral("TfrmXLSSetup")},
    };
    return kinds.value(action);
}

bool TfrmMain::open(const QString &actionName, MainOpenRequest request)
{
    // The request is filled with the action's name and, unless the caller chose one, the current
    // connection, which may still be null.
    request.action = actionName;
    if (!request.connection)
        request.connection = currentConnection();
    const auto opener = m_openers.constFind(actionName);
    // A registered, non-empty opener takes precedence over any window factory.
    if (opener != m_openers.cend() && *opener) {
        (*opener)(request);
        return true;
    }
    const QString kind = windowKindOfAction(actionName);
    // False only when neither an opener nor a factory can handle the action.
    if (kind.isEmpty() || !TvxWindowFactories::instance().hasFactory(kind))
        return false;
    TvxWindowRequest windowRequest;
    windowRequest.objectOwner = request.owner;
    windowRequest.objectName = request.name;
    // The open mode comes from the settings at the time of each request.
    windowRequest.openMode = Settings::instance().OpenMode;
    if (!request.text.isEmpty())
        windowRequest.args.insert(QStringLiteral("text"), request.text);
    try {
        QWidget *window = TvxWindowFactories::instance().create(kind, windowRequest);
        // A factory that leaves its window free gets it placed in the document area.
        if (window && !window->parentWidget())
            addChildWindow(window)->show();
    } catch (const EOCIErrorBase &error) {
        ShowException(error);
    } catch (...) {
        // the silent abort: already open and brought to the front, or already reported
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Start, placement, exit

void TfrmMain::loadPlacement()
{
    const std::optional<MainPlacement> placement = MainPlacement::load();
    if (!placement)
        return;
    // Stored state 2 maximizes; any other value, minimized (1) included, opens as a normal window.
    setWindowState(placement->windowState == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    m_status->setVisible(placement->statusBar);
    m_statusBarAction->setChecked(placement->statusBar);
    // Toolbar positions are restored through ToolBarLayout from the stored layout.
    ToolBarLayout::apply(this, m_toolBars, placement->toolBars);
}

void TfrmMain::savePlacement()
{
    MainPlacement placement;
    // 1 for minimized, 2 for maximized, 0 otherwise; loadPlacement reads the same numbers.
    placement.windowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    placement.statusBar = !m_status->isHidden();
    placement.toolBars = ToolBarLayout::capture(this, m_toolBars);
    placement.save();
}

// Only the first paint starts the logon; later paints just draw.
void TfrmMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (m_firstPaintDone)
        return;
    // The flag is set before the call is queued, so no later paint queues it again.
    m_firstPaintDone = true;
    // Once the window is on screen: the command line, then the logon.
    QMetaObject::invokeMethod(this, qOverload<>(&TfrmMain::startLogon), Qt::QueuedConnection);
}

// The active child's helpContext property selects the page; without an active child or a valid
// property, the main window's page is used.
void TfrmMain::showHelpForActiveWindow()
{
    int context = VxHelp::kMainWindow;
    if (QMdiSubWindow *active = m_mdiArea->activeSubWindow())
        if (QWidget *widget = active->widget())
            if (const QVariant value = widget->property("helpContext"); value.isValid())
                context = value.toInt();
    VxHelp::showContext(context);
}

// Closing happens in two passes. First, each browser is asked and records its connection and the
// one heldConnection gives for it. Then every child whose connection is in that set is skipped,
// and the rest are asked.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Every child is asked once; one refusal keeps everything open. A browser asks the
    // windows of its connection itself, so those are not asked again.
    const QList<VxChildWindow *> children = childWindows();
    // A connection's own window (its browser) is the connection's window.
    auto connectionWindowOf = [](VxChildWindow *child) -> VxConnection * {
        // A child counts as a browser when its connection's window is this very child.
        VxConnection *c = child->childConnection();
        return c && c->connectionWindow() == dynamic_cast<QWidget *>(child) ? c : nullptr;
    };
    QSet<VxConnection *> askedByBrowser;
    for (VxChildWindow *child : children) {
        VxConnection *own = connectionWindowOf(child);
        if (!own)
            continue;
        // The first refusal ignores the close event and ends the whole check.
        if (!child->CloseQuery()) {
            event->ignore();
            return;
        }
        askedByBrowser.insert(own);
        askedByBrowser.insert(heldConnection(own));
    }
    for (VxChildWindow *child : children) {
        if (askedByBrowser.contains(child->childConnection()))
            continue;
        if (!child->CloseQuery()) {
            event->ignore();
            return;
        }
    }
    // Reached only when every child agreed: placement and settings are written here, the one store
    // of settings in a run.
    savePlacement();
    Settings::instance().save();
    // The find and replace dialogs are closed so no modeless dialog outlives the window.
    m_findReplace->findDialog()->close();
    m_findReplace->replaceDialog()->close();
    event->accept();
}
