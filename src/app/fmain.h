#pragma once

#include "app/mainactions.h"
#include "app/vxhost.h"
#include "core/cmdline.h"
#include "core/usermenu.h"
#include "core/vxconnection.h"
#include "ui/vxeditor.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QActionGroup;
class QComboBox;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class TvxConnectionList;
class TvxFindReplace;
class TvxStatusBar;
class TvxTransactionPanel;
class VxChildWindow;
class VxConnection;

// A request to open something that lives in another part of the program (a window, a
// user command, a report): what the action or menu entry knows at the time.
struct MainOpenRequest
{
    QString action;                     // action name, or "USERCMD" / "XLSDEF" for menu entries
    VxConnection *connection = nullptr; // the current connection, if any
    QString owner;
    QString name; // object name, user command or report name
    QString text; // the focused editor's selected text
    int tag = 0;  // menu entries: the entry's tag
};

// Arguments of the logon entry.
struct MainLogonRequest
{
    QString database;
    QString user;
    bool automatic = false;
    int mode = 0;
    QString password;
};

// The main window: one document area holding every child window, the application's
// actions, menus and toolbars, the list of open connections and the shared editor
// pieces (property set, popup menu, keyboard macro, find and replace dialogs).
class TfrmMain : public QMainWindow, public VxMainHost
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The main window of the run (the last one created), for child windows.
    static TfrmMain *instance();
    // Every child window of the document area.
    QList<VxChildWindow *> childWindows() const override;

    QMdiArea *mdiArea() const override { return m_mdiArea; }
    QWidget *hostWindow() override { return this; }
    QMenuBar *hostMenuBar() const override { return menuBar(); }
    TvxStatusBar *statusPanel() const { return m_status; }
    TvxTransactionPanel *transactionPanel() const { return m_transactionPanel; }
    QComboBox *connectionSelector() const { return m_cmbDBName; }
    QAction *action(const QString &name) const override { return m_actions.value(name); }
    QToolBar *toolBar(const QString &name) const;
    QMenu *menu(const QString &name) const override { return m_menus.value(name); }

    // ---- Connections (the items of cmbDBName, found by identity) -------------------
    VxBrowserView *currentConnection() const override;
    QList<VxBrowserView *> connections() const override;
    // Appends the connection's item, selects it, refreshes the actions and tells every
    // child that the list changed.
    void addConnection(VxBrowserView *connection,
                       std::unique_ptr<DbConnection> owned = nullptr) override;
    // Removes the item; the last remaining item is selected.
    void removeConnection(VxBrowserView *connection) override;
    // Selects the item of exactly this connection; none found clears the selection.
    void selectConnection(VxConnection *connection) override;
    // The connection selector's change handler: enabling by connection and version,
    // then the current browser comes to the front.
    void refreshConnectionActions();
    // The enabling part of it alone: the Part's rules for connection and version, and
    // an action whose window does not exist yet stays disabled.
    void updateConnectionActions();
    // The window (or opener) behind the action exists; true for actions of the main
    // window's own.
    bool actionAvailable(const MainActionInfo &info) const;

    // ---- Child windows ---------------------------------------------------------------
    QMdiSubWindow *addChildWindow(QWidget *window) override;
    // Last to first: the first child of the class whose caption is exactly the text.
    QWidget *findChildForm(const char *className, const QString &caption,
                           bool bringToFront) override;
    void broadcastDBChange();
    void reloadActiveChild();

    // ---- Status panel 2 --------------------------------------------------------------
    void showStatus(const QString &text) override;
    void showObjectCount() override;
    void showProgress(int count, int total) override;

    // ---- Tool menu lists ---------------------------------------------------------------
    void rebuildUserCommandMenu();
    void rebuildReportMenu();
    const QList<UserMenuEntry> &userCommands() const override { return m_userCommands; }
    const QList<UserMenuEntry> &reports() const override { return m_reports; }
    QMenu *userCommandMenu() const override { return m_userCommandMenu; }
    QMenu *reportMenu() const override { return m_reportMenu; }

    // ---- Shared editor pieces ----------------------------------------------------------
    // The property set prpEditor: loaded from the settings at start, edited by the editor
    // options dialog (and written back to the settings record then).
    TvxEditorProperties &editorProperties() override { return m_editorProperties; }
    QMenu *editorPopupMenu() const { return m_popEditor; }
    TvxKeyMacro *keyMacro() const override { return m_keyMacro; }
    TvxFindReplace *findReplace() const { return m_findReplace; }
    // Gives an editor the shared property set, popup menu and keyboard macro.
    void prepareEditor(TvxEditor *editor) override;
    // The control that has the focus in the main window and its children.
    QWidget *focusedControl() const;
    // Enabling of the edit actions for the focused control, clipboard and macro.
    void updateEditActions();

    // ---- What other parts plug in --------------------------------------------------------
    using LogonHook = std::function<void(const MainLogonRequest &request)>;
    void setLogonHook(LogonHook hook) { m_logonHook = std::move(hook); }
    void logon(const MainLogonRequest &request);
    using Opener = std::function<void(const MainOpenRequest &request)>;
    // Windows of other parts open through the window factories (winfactory.h), by the
    // kind windowKindOfAction names; nothing happens while a kind has no factory. User
    // commands ("USERCMD") and reports ("XLSDEF") run through openers set here, and an
    // opener set for an action takes precedence over its factory.
    void setOpener(const QString &action, Opener opener);
    static QString windowKindOfAction(const QString &action);
    // The first paint reads the command line and starts the logon: automatic with the
    // upper-cased database and user when "/U=" named a user, else the empty dialog.
    void startLogon();
    void startLogon(const TCommandLine &commandLine);

    // ---- Placement ---------------------------------------------------------------------
    void loadPlacement();
    void savePlacement();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void applyShortcuts();
    void connectActions();
    QAction *act(const char *name) const;
    bool open(const QString &actionName, MainOpenRequest request = {});
    void commitOrRollback(bool commit);
    void logoff();
    void editOpen();
    void viewField();
    void setMacroCaption();
    void watchEditor(QWidget *focused);
    void rebuildWindowMenu();
    void updateViewMenu();
    void rebuildToolSubmenu(QMenu *menu, QAction *setup, const QList<UserMenuEntry> &entries,
                            const QString &kind);
    void notifyBrowsersMenusChanged();
    void showHelpForActiveWindow();

    QMdiArea *m_mdiArea;
    TvxStatusBar *m_status;
    TvxTransactionPanel *m_transactionPanel = nullptr;
    QComboBox *m_cmbDBName = nullptr;
    std::unique_ptr<TvxConnectionList> m_connections;
    // The DbConnections of the listed connections, by the view that stands for each.
    std::map<VxBrowserView *, std::unique_ptr<DbConnection>> m_ownedConnections;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QList<QToolBar *> m_toolBars;
    QMenu *m_toolBarMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_userCommandMenu = nullptr;
    QMenu *m_reportMenu = nullptr;
    QMenu *m_popEditor = nullptr;
    QActionGroup *m_listStyle = nullptr;
    QAction *m_statusBarAction = nullptr;
    QList<UserMenuEntry> m_userCommands;
    QList<UserMenuEntry> m_reports;

    TvxEditorProperties m_editorProperties;
    TvxKeyMacro *m_keyMacro;
    TvxFindReplace *m_findReplace = nullptr;
    QPointer<TvxEditor> m_watchedEditor;

    LogonHook m_logonHook;
    QHash<QString, Opener> m_openers;
    bool m_firstPaintDone = false;
};
