// The schema browser window: it owns one logon (the main connection and the
// background connection) and is the connection every window of that logon uses. On
// the left the tree of users and object types (and project roots), on the right the
// objects of the selected node, read from the dictionary with one statement.
#pragma once

#include "app/vxforms.h"
#include "browser/objectlist.h"
#include "browser/objectops.h"
#include "core/dbconnection.h"
#include "core/vxconnection.h"
#include "oracle/ociquery.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>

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
class VxMainHost;
class TfrmAnalyze;
class TfrmGrep;
class TfrmProject;
class QTextStream;
class TvxListView;
class TvxOraDatabase;
class TvxOraQuery;
class TvxTreeView;

class TfrmObject : public TvxForm, public VxBrowserView
{
    Q_OBJECT
public:
    // Performs the connecting steps; the access layer's error is thrown when the main
    // connection cannot be opened, and no window is left behind. A non-zero
    // fixedServerVersion ("/V=") replaces the version probe.
    TfrmObject(VxMainHost *main, const LogonRequest &request, int fixedServerVersion = 0);
    ~TfrmObject() override;

    // The connection this browser owns; every window of the logon works through it.
    DbConnection &db() { return *m_db; }
    TvxOraDatabase *mainDatabase() const { return m_db->mainDatabase(); }
    TvxOraDatabase *backgroundDatabase() const { return m_db->backgroundDatabase(); }
    int sessionId() const { return m_db->sessionId(); }
    int mode() const { return m_db->mode(); }
    // The number n of the aliases "DB"+n and "DB"+n+"BG" the next logon gets.
    static int nextAliasNumber() { return DbConnection::nextAliasNumber(); }
    // The new password when the server reported an expired one during the logon.
    QString changedPassword() const { return m_db->changedPassword(); }

    // Asks for a new password (twice) for an expired account; empty when cancelled.
    using NewPasswordPrompt = std::function<QString(const QString &user)>;
    static void setNewPasswordPrompt(NewPasswordPrompt prompt);

    // VxConnection
    void commit() override;
    void rollback() override;
    bool logoff() override;
    QString userName() const override { return m_db->userName(); }
    QString connectString() const override { return m_db->connectString(); }
    int serverVersion() const override { return m_db->serverVersion(); }
    bool isDba() const override { return m_db->isDba(); }
    QWidget *connectionWindow() override { return this; }
    QString mainAlias() const override { return m_db->mainAlias(); }
    QList<QStringList> queryRows(const QString &sql,
                                 const QList<std::pair<QString, QString>> &binds) override
    {
        return m_db->queryRows(sql, binds);
    }
    DbConnection *services() override { return m_db.data(); }

    void setDetailsView(bool details) override;
    int objectCount() const override;
    int selectedObjectCount() const override;
    void rebuildToolMenus() override;
    void runUserCommand(const QString &name) override;
    void openObject(const QString &owner, const QString &name, const QString &typeName) override;
    // A new object of the type in the connected user's schema.
    void newObject(int typeCode) override;

    bool CloseQuery() override;
    void Reload(QObject *sender) override;
    void LoadPlacement() override;
    void SavePlacement() override;

    // A failure while the window is created is shown (a server error, the object gone);
    // a window already open comes to the front silently.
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

    // ---- Operations on the selected objects (fobject_ops.cpp) ------------------------------
    ObjectOps::Item itemOf(int row) const;
    void deleteObjects();
    void compileObjects();
    void setConstraints(bool enable);
    void analyzeObjects();
    // The grep dialog, then the search.
    void grepObjects();
    // Keeps the candidates whose DDL contains the text; false when Escape stopped it.
    bool runGrep(const QString &text, int scope, bool caseSensitive);
    void scriptObjects();
    // "レポート出力(&X)": the report definition run over the selection (type 0 one
    // workbook of object lists, 1 and 2 one workbook per table or view).
    void ReportOutput(const QString &definitionName, int reportType);
    // Writes the object's DDL (its generator or its window in text-output mode); errors
    // are swallowed. False when nothing was written.
    bool WriteObjectDDL(int typeCode, const QString &owner, QTextStream &stream,
                        const QString &name);
    // Tests drive the modal dialogs through these (true: run as after "開始").
    using AnalyzeDialogHook = std::function<void(TfrmAnalyze &dialog)>;
    static void setAnalyzeDialogHook(AnalyzeDialogHook hook);
    using GrepDialogHook = std::function<bool(TfrmGrep &dialog)>;
    static void setGrepDialogHook(GrepDialogHook hook);
    using ScriptDialogHook = std::function<bool(QString &path, QString &nameTable)>;
    static void setScriptDialogHook(ScriptDialogHook hook);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSteps(const LogonRequest &request, int fixedServerVersion);
    void buildControls();
    void buildMenus();
    void initialiseAfterConnect();
    void applyColumnSet(const QString &name);
    void saveColumnWidths();
    void renameCaption(int row, const QString &text);
    bool renamable(int typeCode, const QString &owner) const;
    void updateObjectCount();
    void updateObjectMenu();
    void connectOperations();
    // Applies the operation to each selected item in turn (visible, progress, then
    // deselected); Escape stops with the rest still selected.
    void forEachSelected(const std::function<void(int row, const ObjectOps::Item &item)> &apply);
    // The same loop where each item says how it went: a failed item stays selected, and
    // the run may stop after it.
    enum class ItemOutcome { Done, Failed, FailedStop };
    struct SelectionRun
    {
        int done = 0, failed = 0, notReached = 0;
    };
    SelectionRun forEachSelectedItem(
        const std::function<ItemOutcome(int row, const ObjectOps::Item &item)> &apply);
    // Opens the window of a kind for the selection (hand-over to other windows).
    void handOver(const QString &kind, const QVariantMap &args);
    bool constraintNodeSelected() const;
    // The type of the single new-object entry a node offers (a type node, or a user
    // node below one in object order); 0 where the node offers the submenu instead.
    int singleNewTypeCode(QTreeWidgetItem *node) const;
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
    std::unique_ptr<TvxOraQuery> m_qryObject;
    QString m_statementText;
    QString m_columnSet;
    int m_treeOrder = 0;
    bool m_treeBuiltOnce = false;
    bool m_filling = false;
    bool m_detailsView = true;
    QTreeWidgetItem *m_popupNode = nullptr;

    // The connection this browser stands for: the main window's connection list owns it
    // once the browser is listed (m_ownedDb until then, or without a main window).
    std::unique_ptr<DbConnection> m_ownedDb;
    QPointer<DbConnection> m_db;
    bool m_registered = false;
};

// The logon entry operation of the program: the dialog (or the automatic logon of
// "/U="), then a browser for the new connection.
bool BrowserLogon(VxMainHost *main, const LogonRequest &request, int fixedServerVersion = 0);
