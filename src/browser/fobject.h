// The schema browser window: it owns one logon (the main connection and the
// background connection) and is the connection every window of that logon uses. On
// the left the tree of users and object types (and project roots), on the right the
// objects of the selected node, read from the dictionary with one statement.
#pragma once

#include "app/flogon.h"
#include "app/vxconnection.h"
#include "app/vxforms.h"
#include "browser/objectlist.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class TfrmMain;
class TfrmProject;
class TvxListView;
class TvxOraDatabase;
class TvxOraQuery;
class TvxTreeView;

class TfrmObject : public TvxForm, public VxConnection
{
    Q_OBJECT
public:
    // Performs the connecting steps; the access layer's error is thrown when the main
    // connection cannot be opened, and no window is left behind. A non-zero
    // fixedServerVersion ("/V=") replaces the version probe.
    TfrmObject(TfrmMain *main, const LogonRequest &request, int fixedServerVersion = 0);
    ~TfrmObject() override;

    TvxOraDatabase *mainDatabase() const { return m_dbsMain.get(); }
    TvxOraDatabase *backgroundDatabase() const { return m_dbsBG.get(); }
    int sessionId() const { return m_sid; }
    int mode() const { return m_mode; }
    // The number n of the aliases "DB"+n and "DB"+n+"BG" the next logon gets.
    static int nextAliasNumber();
    // The new password when the server reported an expired one during the logon.
    QString changedPassword() const { return m_changedPassword; }

    // Asks for a new password (twice) for an expired account; empty when cancelled.
    using NewPasswordPrompt = std::function<QString(const QString &user)>;
    static void setNewPasswordPrompt(NewPasswordPrompt prompt);

    // VxConnection
    void commit() override;
    void rollback() override;
    bool logoff() override;
    QString userName() const override { return m_user; }
    QString connectString() const override { return m_database; }
    int serverVersion() const override { return m_version; }
    bool isDba() const override { return m_dba; }
    QWidget *connectionWindow() override { return this; }
    QString mainAlias() const override;
    QList<QStringList> queryRows(const QString &sql,
                                 const QList<std::pair<QString, QString>> &binds) override;

    void setDetailsView(bool details) override;
    int objectCount() const override;
    int selectedObjectCount() const override;
    void rebuildToolMenus() override;
    void openObject(const QString &owner, const QString &name, const QString &typeName) override;

    bool CloseQuery() override;
    void Reload(QObject *sender) override;
    void LoadPlacement() override;
    void SavePlacement() override;

    // ---- Services of the browser (main connection, hourglass while they run) ---------
    void ExecStatement(const QString &sql);
    // Blocks end at lines that are "/" after trimming.
    void ExecScript(const QStringList &lines, bool ignoreErrors);
    TvxOraQuery *OpenQuery(const QString &sql);
    TvxOraQuery *OpenQueryParams(const QString &sql, const QStringList &values);
    void GetUserList(QStringList &list, bool withPublic);
    void GetObjectNameList(QStringList &list, const QString &owner, const QString &type);
    void GetDBLinkList(QStringList &list);
    void GetTablespaceList(QStringList &list);
    void GetRollbackSegmentList(QStringList &list);
    void GetProfileList(QStringList &list);
    void GetDirectoryList(QStringList &list);
    void GetRoleList(QStringList &list);
    void GetDataTypeList(QStringList &list, int typeCode);
    // Exceptions while the window is created are swallowed (already open, object gone).
    void OpenObject(int typeCode, const QString &owner, const QString &name, bool openTarget,
                    int openMode);

    // ---- Tree and list ------------------------------------------------------------------
    TvxTreeView *tree() const { return m_tree; }
    TvxListView *list() const { return m_list; }
    QComboBox *findCombo() const { return m_cmbFind; }
    // 0 user -> object order, 1 object -> user order (the setting TreeSort).
    int treeOrder() const { return m_treeOrder; }
    // Stores the order, updates the hint of btnLevel1 and rebuilds the tree.
    void setTreeOrder(int order);
    void BuildTree();
    // Reads the selected node's objects again (the list reload).
    void ReloadList();
    // The text of the last list statement ("" when the node lists nothing).
    QString listStatementText() const { return m_statementText; }
    QString columnSetName() const { return m_columnSet; }
    // The tree popup as it would open on the node (entries computed for it).
    QMenu *treePopup(QTreeWidgetItem *node);
    QMenu *objectMenu() const { return m_mnuObject; }
    // Opens the project dialog: empty name for a new project. True when saved.
    bool editProject(const QString &name);
    // Asks, deletes the project's key and rebuilds the tree.
    void deleteProject(const QString &name);
    // Tests answer the project dialog instead of a user (true: the dialog's OK).
    using ProjectDialogHook = std::function<bool(TfrmProject &dialog)>;
    static void setProjectDialogHook(ProjectDialogHook hook);
    // Options "OK": tree order, filter bar and whole-row selection.
    void applyBrowserOptions(bool treeOrderChanged);
    void applyShortcuts();
    // Starts a rename of the item's caption in place (when allowed).
    bool editCaption(int row);
    // The row whose caption is the name; -1 when none.
    int findObject(const QString &name) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSteps(const LogonRequest &request, int fixedServerVersion);
    QString firstValue(const QString &sql);
    void buildControls();
    void buildMenus();
    void initialiseAfterConnect();
    // qryExec closed, bound to the main connection and given the text.
    void prepareExec(const QString &sql, bool paramCheck);
    void fillList(QStringList &list, const QString &sql);
    void applyColumnSet(const QString &name);
    void saveColumnWidths();
    void renameCaption(int row, const QString &text);
    bool renamable(int typeCode, const QString &owner) const;
    void updateObjectCount();
    void updateObjectMenu();
    // The type of the single new-object entry a node offers (a type node, or a user
    // node below one in object order); 0 where the node offers the submenu instead.
    int singleNewTypeCode(QTreeWidgetItem *node) const;
    void showError(const std::exception &error);
    void activated(bool active);
    void runTreePopup(const QPoint &pos);
    void setLevelHint();
    QTreeWidgetItem *rootOf(QTreeWidgetItem *node) const;
    static int levelOf(QTreeWidgetItem *node);

    QSplitter *m_split = nullptr;
    QWidget *m_pnlTree = nullptr;
    QToolBar *m_pnlTool = nullptr;
    QToolButton *m_btnTree1 = nullptr, *m_btnTree2 = nullptr, *m_btnLevel0 = nullptr,
                *m_btnLevel1 = nullptr;
    TvxTreeView *m_tree = nullptr;
    QWidget *m_pnlFind = nullptr;
    QToolButton *m_btnWhere = nullptr, *m_btnGrep = nullptr;
    QComboBox *m_cmbFind = nullptr;
    TvxListView *m_list = nullptr;
    QTimer *m_treeTimer = nullptr;
    QMenu *m_popTree = nullptr;
    QMenu *m_mnuObject = nullptr;
    QMenu *m_mnuUserCommand = nullptr;
    QMenu *m_mnuReport = nullptr;
    QHash<QString, QAction *> m_actions;
    std::unique_ptr<TvxOraQuery> m_qryObject, m_qryExec;
    QString m_statementText;
    QString m_columnSet;
    int m_treeOrder = 0;
    bool m_treeBuiltOnce = false;
    bool m_filling = false;
    bool m_detailsView = true;
    QTreeWidgetItem *m_popupNode = nullptr;

    std::unique_ptr<TvxOraDatabase> m_dbsMain, m_dbsBG;
    QString m_user, m_database;
    int m_mode = 0;
    int m_version = 0;
    bool m_dba = false;
    int m_sid = 0;
    bool m_registered = false;
    QString m_changedPassword;
};

// The logon entry operation of the program: the dialog (or the automatic logon of
// "/U="), then a browser for the new connection.
bool BrowserLogon(TfrmMain *main, const LogonRequest &request, int fixedServerVersion = 0);
