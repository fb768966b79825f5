/*
 * Implements the object browser window of one database connection: a tree of users, object types
 * and projects on the left, and the objects of the current tree node on the right. The constructor
 * builds the controls, opens the connection, builds the menus, applies settings and registers the
 * connection with the main host, while the destructor and closeEvent unregister it and close the
 * database. A tree node change starts a short timer whose timeout runs ReloadList; that derives a
 * filter and statement from the node and settings and streams rows into the list model until
 * Escape is pressed. m_filling stops the timer and selection handlers from reacting while the tree
 * or list is filled, and actions are kept by object name in m_actions for menus, shortcuts and
 * enabling.
 */
#include "browser/fobject.h"

#include "app/flogon.h"
#include "app/transactionpanel.h"
#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/vxsub.h"
#include "app/winfactory.h"
#include "browser/fproject.h"
#include "core/logonstore.h"
#include "core/registry.h"
#include "core/settings.h"
#include "oracle/ocidb.h"
#include "oracle/ociquery.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/vxlist.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Our own small dialog: the new password typed twice.
QString askNewPassword(const QString &user)
{
    // Parented to whichever window is active, or to none if no window is active.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("frmNewPassword"));
    dialog.setWindowTitle(QStringLiteral("パスワードの変更"));
    auto *first = new QLineEdit(&dialog);
    auto *second = new QLineEdit(&dialog);
    first->setObjectName(QStringLiteral("txtNewPassword"));
    second->setObjectName(QStringLiteral("txtConfirmPassword"));
    first->setEchoMode(QLineEdit::Password);
    second->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("変更"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    auto *form = new QFormLayout(&dialog);
    form->addRow(
        new QLabel(user + QStringLiteral(" のパスワードの有効期限が切れています。"), &dialog));
    form->addRow(QStringLiteral("新しいパスワード"), first);
    form->addRow(QStringLiteral("新しいパスワード（確認）"), second);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The Ok handler validates instead of closing: an empty password or a mismatch keeps the
    // dialog open with focus on the field to fix, and only a matching non-empty pair accepts.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text().isEmpty()) {
            MsgBoxFmt(QStringLiteral("%sを入力して下さい。"), {QStringLiteral("新しいパスワード")},
                      VxMb::IconWarning);
            first->setFocus();
        } else if (first->text() != second->text()) {
            MsgBox(QStringLiteral("確認のパスワードが一致しません。"), VxMb::IconWarning);
            second->clear();
            second->setFocus();
        } else {
            dialog.accept();
        }
    });
    // Cancel gives an empty string; the line edits can be read after exec() because they are
    // children of the local dialog.
    return dialog.exec() == QDialog::Accepted ? first->text() : QString();
}

TfrmObject::NewPasswordPrompt &newPasswordPrompt()
{
    // A function-local static that starts as the built-in dialog and can be replaced through
    // setNewPasswordPrompt.
    static TfrmObject::NewPasswordPrompt prompt = askNewPassword;
    return prompt;
}

} // namespace

void TfrmObject::setNewPasswordPrompt(NewPasswordPrompt prompt)
{
    // An empty prompt restores the built-in dialog, so the stored function is never empty.
    newPasswordPrompt() = prompt ? std::move(prompt) : NewPasswordPrompt(askNewPassword);
}

TfrmObject::TfrmObject(VxMainHost *main, const LogonRequest &request, int fixedServerVersion)
    : TvxForm(main ? main->hostWindow() : nullptr)
{
    setObjectName(QStringLiteral("frmObject"));
    setPlacementKey(QStringLiteral("OBJECT"));
    setDesignSize(QSize(720, 480));
    setProperty("helpContext", 10100);
    buildControls();

    // If the logon throws, the exception leaves the constructor before menus are built or the host
    // is told about this window.
    connectSteps(request, fixedServerVersion);
    setConnection(this);
    buildMenus();
    initialiseAfterConnect();
    finishCreate();
    if (main) {
        // The owned database object moves to the host; m_db still points at it, and m_ownedDb is
        // empty from here on.
        main->addConnection(this, std::move(m_ownedDb));
        // Tells the destructor and closeEvent that removeConnection is still due.
        m_registered = true;
        // The object menu is shown in the host's menu bar only while this window's subwindow is
        // the active one.
        connect(main->mdiArea(), &QMdiArea::subWindowActivated, this,
                [this](QMdiSubWindow *window) { activated(window && window == subWindow()); });
        // Called once now because the window may already be active before any activation signal
        // arrives.
        activated(main->mdiArea()->activeSubWindow() == subWindow());
    }
}

TfrmObject::~TfrmObject()
{
    // The list query is released first, before the connection it runs on is removed and closed.
    m_qryObject.reset();
    if (m_registered) {
        if (VxMainHost *main = VxMainHost::instance())
            main->removeConnection(this);
    }
    if (m_db)
        m_db->close();
}

void TfrmObject::connectSteps(const LogonRequest &request, int fixedServerVersion)
{
    VxMainHost *main = VxMainHost::instance();
    // The wait cursor and status text are set before the logon; the Restore guard's destructor
    // undoes both when the function returns or throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (main)
        main->showStatus(QStringLiteral("データベースに接続中です．．．"));
    struct Restore
    {
        VxMainHost *main;
        // The status text goes whether the logon worked or failed.
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            if (main)
                main->showStatus(QString());
        }
    } restore{main};

    setFormTitle(QStringLiteral("オブジェクトリスト"));
    setWindowTitle(QStringLiteral("オブジェクトリスト - ") + request.user + QStringLiteral(" @ ") +
                   request.database);
    // The database object is created here, owned by this window until the constructor hands it to
    // the host.
    m_ownedDb = std::make_unique<DbConnection>();
    m_db = m_ownedDb.get();
    m_db->setConnectionWindow(this, this);
    // The lambda looks up the prompt each time it runs instead of capturing it, so a prompt set
    // later still takes effect.
    m_db->open(request, fixedServerVersion,
               [](const QString &user) { return newPasswordPrompt()(user); });
}

void TfrmObject::commit()
{
    m_db->commit();
}
void TfrmObject::rollback()
{
    m_db->rollback();
}

bool TfrmObject::CloseQuery()
{
    // Every window working on this connection is asked first; one refusal keeps it.
    if (VxMainHost *main = VxMainHost::instance()) {
        // A child window counts as this connection's when its connection is either this form or
        // its database object.
        for (VxChildWindow *child : main->childWindows()) {
            auto *form = dynamic_cast<TvxForm *>(child);
            if (form && form != this &&
                (form->connection() == this || form->connection() == m_db.data()) &&
                !form->CloseQuery())
                return false;
        }
    }
    // The open transaction last: a window that refused leaves it undecided.
    if (!decideOpenTransaction(this))
        return false;
    // The base form's own check runs only after every child agreed and the transaction was
    // decided.
    return TvxForm::CloseQuery();
}

bool TfrmObject::logoff()
{
    return closeForm();
}

void TfrmObject::closeEvent(QCloseEvent *event)
{
    // The base class decides acceptance; a refused close leaves the connection open and
    // registered.
    TvxForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The windows of this connection go with it: they watch it close.
    if (m_db)
        m_db->close();
    if (VxMainHost *main = VxMainHost::instance()) {
        if (m_registered) {
            // Cleared so the destructor does not remove the connection a second time.
            main->removeConnection(this);
            m_registered = false;
        }
    }
}

// ---------------------------------------------------------------------------------
// Controls

namespace {

// Past the roles the tree view keeps its images in.
constexpr int KindRole = Qt::UserRole + 16;

TfrmObject::ProjectDialogHook &projectDialogHook()
{
    // Empty until a hook is set; editProject then falls back to exec().
    static TfrmObject::ProjectDialogHook hook;
    return hook;
}

// Without whole-row selection only the caption shows the selection.
class CaptionSelectionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool rowSelect = false;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Without whole-row selection, cells after column 0 are drawn unselected so only the
        // caption shows it; rowSelect follows the RowSelect setting.
        if (!rowSelect && index.column() > 0)
            option->state &= ~QStyle::State_Selected;
    }
};

// Builds a flat, named tool button with a tooltip and a text label; callers make it checkable
// where needed.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint,
                        const QString &label)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setText(label);
    button->setAutoRaise(true);
    return button;
}

} // namespace

void TfrmObject::setProjectDialogHook(ProjectDialogHook hook)
{
    projectDialogHook() = std::move(hook);
}

void TfrmObject::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("spl1"));
    // Panes cannot collapse to zero width; the tree pane also keeps a 30-pixel minimum that
    // LoadPlacement and SavePlacement both respect.
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split);

    m_pnlTree = new QWidget(m_split);
    m_pnlTree->setObjectName(QStringLiteral("pnlTree"));
    m_pnlTree->setMinimumWidth(30);
    auto *treeLayout = new QVBoxLayout(m_pnlTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    m_pnlTool = new QToolBar(m_pnlTree);
    m_pnlTool->setObjectName(QStringLiteral("pnlTool"));
    m_pnlTool->setIconSize(QSize(16, 16));
    m_btnTree1 = toolButton(m_pnlTool, "btnTree1", QStringLiteral("ユーザー→オブジェクト順に表示"),
                            QStringLiteral("ユーザー順"));
    m_btnTree2 = toolButton(m_pnlTool, "btnTree2", QStringLiteral("オブジェクト→ユーザー順に表示"),
                            QStringLiteral("オブジェクト順"));
    m_btnLevel0 = toolButton(m_pnlTool, "btnLevel0",
                             QStringLiteral("データベース選択時にオブジェクト一覧を表示する"),
                             QStringLiteral("0"));
    m_btnLevel1 = toolButton(m_pnlTool, "btnLevel1",
                             QStringLiteral("ユーザー選択時に従属オブジェクトを表示する"),
                             QStringLiteral("1"));
    for (QToolButton *b : {m_btnTree1, m_btnTree2, m_btnLevel0, m_btnLevel1})
        b->setCheckable(true);
    m_pnlTool->addWidget(m_btnTree1);
    m_pnlTool->addWidget(m_btnTree2);
    m_pnlTool->addSeparator();
    m_pnlTool->addWidget(m_btnLevel0);
    m_pnlTool->addWidget(m_btnLevel1);
    treeLayout->addWidget(m_pnlTool);
    m_tree = new TvxTreeView(m_pnlTree);
    m_tree->setObjectName(QStringLiteral("lstTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    // Sort column -1 keeps nodes in insertion order, which is the order treeLayout returns them.
    m_tree->setSort(-1, Qt::AscendingOrder);
    m_tree->setSortEnabled(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setImageList(sharedImageList());
    treeLayout->addWidget(m_tree);

    auto *right = new QWidget(m_split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    m_pnlFind = new QWidget(right);
    m_pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto *findLayout = new QHBoxLayout(m_pnlFind);
    findLayout->setContentsMargins(2, 2, 2, 2);
    m_btnWhere = toolButton(m_pnlFind, "btnWhere", QStringLiteral("オブジェクト名検索"),
                            QStringLiteral("検索"));
    m_btnGrep =
        toolButton(m_pnlFind, "btnGrep", QStringLiteral("全文検索"), QStringLiteral("全文検索"));
    m_cmbFind = new QComboBox(m_pnlFind);
    m_cmbFind->setObjectName(QStringLiteral("cmbFind"));
    m_cmbFind->setEditable(true);
    // NoInsert keeps Return from adding items; ReloadList alone puts typed text into the history,
    // at the top.
    m_cmbFind->setInsertPolicy(QComboBox::NoInsert);
    m_cmbFind->setMaxVisibleItems(20);
    m_cmbFind->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    findLayout->addWidget(m_btnWhere);
    findLayout->addWidget(m_btnGrep);
    findLayout->addWidget(m_cmbFind);
    rightLayout->addWidget(m_pnlFind);

    m_list = new TvxListView(right);
    m_list->setObjectName(QStringLiteral("lstObject"));
    m_list->listModel()->setImageList(sharedImageList());
    m_list->setItemDelegate(new CaptionSelectionDelegate(m_list));
    // Caption editing starts by the edit key or a click on an already selected item, never by
    // double click, which opens the object.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees key presses before the list, for the Return and Delete handling in
    // eventFilter.
    m_list->installEventFilter(this);
    // A committed caption edit goes to renameCaption, which renames the object on the server.
    m_list->listModel()->setCaptionEdited(
        [this](int row, const QString &text) { renameCaption(row, text); });
    rightLayout->addWidget(m_list);
    // Only the list pane grows when the window is resized.
    m_split->setStretchFactor(1, 1);

    // A 50 ms single-shot timer: each node change restarts it, so quick navigation lists only the
    // node reached last.
    m_treeTimer = new QTimer(this);
    m_treeTimer->setSingleShot(true);
    m_treeTimer->setInterval(50);
    connect(m_treeTimer, &QTimer::timeout, this, &TfrmObject::ReloadList);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        // While BuildTree fills the tree, current-item changes start no reload.
        if (!m_filling)
            m_treeTimer->start();
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TfrmObject::runTreePopup);
    connect(m_btnTree1, &QToolButton::clicked, this, [this] { setTreeOrder(0); });
    connect(m_btnTree2, &QToolButton::clicked, this, [this] { setTreeOrder(1); });
    // The level buttons write the settings at once; the effect shows at the next reload.
    connect(m_btnLevel0, &QToolButton::toggled, this,
            [](bool on) { Settings::instance().ShowLevel0 = on; });
    connect(m_btnLevel1, &QToolButton::toggled, this,
            [](bool on) { Settings::instance().ShowLevel1 = on; });
    connect(m_btnWhere, &QToolButton::clicked, this, &TfrmObject::ReloadList);
    connect(m_cmbFind->lineEdit(), &QLineEdit::returnPressed, this, &TfrmObject::ReloadList);
    // Names of the dictionary are upper case: so is the filter text.
    connect(m_cmbFind->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            QLineEdit *edit = m_cmbFind->lineEdit();
            // The caret is put back after setText, which would otherwise move it to the end.
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
    // Columns 1, 0 and 2 hold owner, name and type name, passed in that order to openObject.
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            openObject(m_list->listModel()->text(index.row(), 1),
                       m_list->listModel()->text(index.row(), 0),
                       m_list->listModel()->text(index.row(), 2));
    });
    // Selection counts reach the status bar, but not while the list is being filled.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While the list is filled, the per-row selection changes neither refresh the count nor
        // rebuild the menu.
        if (!m_filling) {
            updateObjectCount();
            updateObjectMenu(); // shortcuts follow the selection
        }
    });
    // The menu is refreshed before it pops up so its enabling matches the clicked selection.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        updateObjectMenu();
        m_mnuObject->popup(m_list->viewport()->mapToGlobal(pos));
    });
    connect(SettingsEvents::instance(), &SettingsEvents::browserOptionsApplied, this,
            &TfrmObject::applyBrowserOptions);
    connect(SettingsEvents::instance(), &SettingsEvents::shortcutsApplied, this,
            &TfrmObject::applyShortcuts);

    // The list query object lives as long as the window and is reused by every reload.
    m_qryObject = std::make_unique<TvxOraQuery>();
}

void TfrmObject::buildMenus()
{
    // Creates a named action, stores it in m_actions under its object name and optionally adds it
    // to a menu; later code finds actions only through that map.
    auto action = [this](const char *name, const QString &caption, QMenu *menu) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        m_actions.insert(a->objectName(), a);
        if (menu)
            menu->addAction(a);
        return a;
    };
    VxMainHost *main = VxMainHost::instance();

    m_mnuObject = new QMenu(QStringLiteral("オブジェクトリスト(&O)"), this);
    m_mnuObject->setObjectName(QStringLiteral("mnuObject"));
    QMenu *newMenu = m_mnuObject->addMenu(QStringLiteral("新規作成(&N)"));
    newMenu->setObjectName(QStringLiteral("mnuObjectNew"));
    // One entry per browser type except constraints; each is enabled only when the server offers
    // the type and a window factory exists for it.
    for (const TvxObjectType &type : objectTypeCatalog()) {
        if (type.code < VxType::FirstBrowserType || type.code > VxType::LastBrowserType ||
            type.code == VxType::Constraint)
            continue;
        QAction *a = newMenu->addAction(typeIcon(type.code), type.japaneseName);
        a->setObjectName(QStringLiteral("actObjectNew%1").arg(type.code));
        a->setData(type.code);
        a->setEnabled(isTypeOffered(type.code, serverVersion()) &&
                      TvxWindowFactories::instance().hasWindowForType(type.code));
        connect(a, &QAction::triggered, this,
                [this, code = type.code] { OpenObject(code, userName(), QString(), false, 0); });
    }
    // The single new entry carries its type code in data(), set by updateObjectMenu or treePopup;
    // without data the trigger does nothing.
    QAction *newSingle = action("actNew", QStringLiteral("新規作成(&N)"), m_mnuObject);
    connect(newSingle, &QAction::triggered, this, [this, newSingle] {
        if (newSingle->data().isValid())
            OpenObject(newSingle->data().toInt(), userName(), QString(), false, 0);
    });
    m_mnuObject->addSeparator();
    action("actOpen", QStringLiteral("開く(&O)"), m_mnuObject);
    action("actOpenDefine", QStringLiteral("定義情報を開く"), m_mnuObject);
    action("actOpenSource", QStringLiteral("ソースを開く"), m_mnuObject);
    action("actOpenData", QStringLiteral("データを開く"), m_mnuObject);
    m_mnuObject->addSeparator();
    for (const char *name :
         {"actExec", "actCompile", "actScript", "actPrint", "actSynonym", "actCross", "actMatrix",
          "actGrant", "actAnalyze", "actDelete", "actExport", "actLoad"}) {
        // A static caption table shared by all browsers; a name missing from it would get an empty
        // caption.
        static const QHash<QString, QString> captions = {
            {QStringLiteral("actExec"), QStringLiteral("実行(&E)")},
            {QStringLiteral("actCompile"), QStringLiteral("再コンパイル(&C)")},
            {QStringLiteral("actScript"), QStringLiteral("スクリプト出力(&T)")},
            {QStringLiteral("actPrint"), QStringLiteral("印刷(&P)")},
            {QStringLiteral("actSynonym"), QStringLiteral("シノニムの作成(&S)")},
            {QStringLiteral("actCross"), QStringLiteral("クロスリファレンス(&R)")},
            {QStringLiteral("actMatrix"), QStringLiteral("マトリックス(&M)")},
            {QStringLiteral("actGrant"), QStringLiteral("権限(&G)")},
            {QStringLiteral("actAnalyze"), QStringLiteral("統計情報(&A)")},
            {QStringLiteral("actDelete"), QStringLiteral("削除(&D)")},
            {QStringLiteral("actExport"), QStringLiteral("エクスポート")},
            {QStringLiteral("actLoad"), QStringLiteral("ロード")},
        };
        action(name, captions.value(QString::fromLatin1(name)), m_mnuObject);
    }
    QAction *constEnable =
        action("actConstEnable", QStringLiteral("制約を有効にする"), m_mnuObject);
    QAction *constDisable =
        action("actConstDisable", QStringLiteral("制約を無効にする"), m_mnuObject);
    // The constraint actions stay hidden until updateObjectMenu finds a constraint node.
    constEnable->setVisible(false);
    constDisable->setVisible(false);
    // The search key works while this browser is the active window.
    QAction *grep = action("actGrep", QStringLiteral("全文検索"), nullptr);
    grep->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Added to the window, not to a menu, so its shortcut works though it has no menu entry.
    addAction(grep);
    m_mnuObject->addSeparator();
    m_mnuUserCommand = m_mnuObject->addMenu(QStringLiteral("ユーザー定義コマンド(&U)"));
    m_mnuUserCommand->setObjectName(QStringLiteral("mnuObjectUserCommand"));
    m_mnuReport = m_mnuObject->addMenu(QStringLiteral("レポート出力(&X)"));
    m_mnuReport->setObjectName(QStringLiteral("mnuObjectReport"));
    // Opening an object works wherever its window exists.
    connect(m_actions.value(QStringLiteral("actOpen")), &QAction::triggered, this, [this] {
        for (int row : m_list->selectedRows())
            OpenObject(m_list->listModel()->item(row).image, m_list->listModel()->text(row, 1),
                       m_list->listModel()->text(row, 0), false, Settings::instance().OpenMode);
    });
    // The three explicit open entries pass fixed modes 0, 1 and 2 instead of the setting.
    const std::pair<const char *, int> modes[] = {
        {"actOpenDefine", 0}, {"actOpenSource", 1}, {"actOpenData", 2}};
    for (const auto &[name, mode] : modes)
        connect(m_actions.value(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, mode] {
                    for (int row : m_list->selectedRows())
                        OpenObject(m_list->listModel()->item(row).image,
                                   m_list->listModel()->text(row, 1),
                                   m_list->listModel()->text(row, 0), false, mode);
                });
    connect(m_mnuObject, &QMenu::aboutToShow, this, &TfrmObject::updateObjectMenu);
    connectOperations();

    m_popTree = new QMenu(this);
    m_popTree->setObjectName(QStringLiteral("popTree"));
    QAction *logon = action("actLogon", QStringLiteral("接続(&C)"), nullptr);
    // Opens another browser on the same database string for the user named by the popup node;
    // without a host or node it does nothing.
    connect(logon, &QAction::triggered, this, [this] {
        if (m_popupNode && VxMainHost::instance()) {
            LogonRequest request;
            request.database = connectString();
            request.user = m_popupNode->text(0);
            BrowserLogon(VxMainHost::instance(), request);
        }
    });
    QAction *exportDb = action("actDBExport", QStringLiteral("エクスポート(&P)"), nullptr);
    // Forwards to the host's export action when there is one; main is the host pointer read when
    // the menus were built.
    connect(exportDb, &QAction::triggered, this, [main] {
        if (QAction *exportAction = main ? main->action(MainActionName::AdminExport) : nullptr)
            exportAction->trigger();
    });
    QAction *projectNew = action("actProjectNew", QStringLiteral("プロジェクトの作成"), nullptr);
    connect(projectNew, &QAction::triggered, this, [this] { editProject(QString()); });
    QAction *projectOpen = action("actProjectOpen", QStringLiteral("プロジェクトの修正"), nullptr);
    connect(projectOpen, &QAction::triggered, this, [this] {
        if (m_popupNode)
            editProject(m_popupNode->text(0));
    });
    QAction *projectDelete =
        action("actProjectDelete", QStringLiteral("プロジェクトの削除"), nullptr);
    connect(projectDelete, &QAction::triggered, this, [this] {
        if (m_popupNode)
            deleteProject(m_popupNode->text(0));
    });
    rebuildToolMenus();
}

void TfrmObject::initialiseAfterConnect()
{
    const Settings &s = Settings::instance();
    // Any TreeSort value other than 1 means user order.
    m_treeOrder = s.TreeSort == 1 ? 1 : 0;
    m_btnTree1->setChecked(m_treeOrder == 0);
    m_btnTree2->setChecked(m_treeOrder == 1);
    setLevelHint();
    BuildTree();
    {
        // Signals are blocked so restoring the buttons does not write the same values back to the
        // settings.
        const QSignalBlocker b0(m_btnLevel0), b1(m_btnLevel1);
        m_btnLevel0->setChecked(s.ShowLevel0);
        m_btnLevel1->setChecked(s.ShowLevel1);
    }
    if (VxMainHost *main = VxMainHost::instance()) {
        QAction *list = main->action(MainActionName::ViewList);
        // The details view is used unless the host's list-view action is checked.
        setDetailsView(!(list && list->isChecked()));
    }
    m_pnlFind->setVisible(s.Find);
    static_cast<CaptionSelectionDelegate *>(m_list->itemDelegate())->rowSelect = s.RowSelect;
    LoadHistory(QStringLiteral("%"), QStringLiteral("%"), m_cmbFind);
    // No item is selected and the edit is emptied, so the first listing uses no name filter from
    // the history.
    m_cmbFind->setCurrentIndex(-1);
    m_cmbFind->setEditText(QString());
    applyShortcuts();
}

void TfrmObject::setLevelHint()
{
    m_btnLevel1->setToolTip(
        m_treeOrder == 0 ? QStringLiteral("ユーザー選択時にオブジェクト一覧を表示する")
                         : QStringLiteral("オブジェクトタイプ選択時にオブジェクト一覧を表示する"));
}

void TfrmObject::setTreeOrder(int order)
{
    m_treeOrder = order == 1 ? 1 : 0;
    m_btnTree1->setChecked(m_treeOrder == 0);
    m_btnTree2->setChecked(m_treeOrder == 1);
    // The order is saved in the settings and the tree rebuilt, which also schedules a list reload.
    Settings::instance().TreeSort = m_treeOrder;
    setLevelHint();
    BuildTree();
}

void TfrmObject::applyBrowserOptions(bool treeOrderChanged)
{
    const Settings &s = Settings::instance();
    // Only a changed tree order rebuilds the tree; the find panel and row selection are applied
    // every time.
    if (treeOrderChanged) {
        m_treeOrder = s.TreeSort == 1 ? 1 : 0;
        m_btnTree1->setChecked(m_treeOrder == 0);
        m_btnTree2->setChecked(m_treeOrder == 1);
        setLevelHint();
        BuildTree();
    }
    m_pnlFind->setVisible(s.Find);
    static_cast<CaptionSelectionDelegate *>(m_list->itemDelegate())->rowSelect = s.RowSelect;
    // Repaints visible rows so the delegate's new rowSelect shows at once.
    m_list->viewport()->update();
}

void TfrmObject::applyShortcuts()
{
    const ShortcutSettings &k = Settings::instance().Shortcut;
    const std::pair<const char *, quint16> keys[] = {
        {"actNew", k.NewKey},         {"actOpen", k.OpenKey},       {"actExec", k.ExecKey},
        {"actCompile", k.CompileKey}, {"actSynonym", k.SynonymKey}, {"actScript", k.TextOutKey},
        {"actCross", k.CrossKey},     {"actMatrix", k.MatrixKey},   {"actGrant", k.GrantKey},
        {"actAnalyze", k.AnalyzeKey}, {"actDelete", k.DelKey},      {"actGrep", k.GrepKey},
    };
    // Names without an action are skipped; each key code is turned into a key sequence by
    // shortcutToKeySequence.
    for (const auto &[name, code] : keys)
        if (QAction *a = m_actions.value(QString::fromLatin1(name)))
            a->setShortcut(shortcutToKeySequence(code));
}

void TfrmObject::rebuildToolMenus()
{
    VxMainHost *main = VxMainHost::instance();
    // Copies the host menu's entries up to its first separator into a browser submenu.
    auto copy = [this, main](QMenu *target, QMenu *source, const QList<UserMenuEntry> &entries) {
        target->clear();
        if (!source)
            return;
        // The main window's entries without its registration entry. A user command runs
        // on this browser, by the name its entry stands for (the caption shows "&" doubled).
        const bool commands = source == main->userCommandMenu();
        int index = 0;
        for (QAction *original : source->actions()) {
            if (original->isSeparator())
                break;
            QAction *a = target->addAction(original->text());
            a->setObjectName(original->objectName());
            a->setShortcut(original->shortcut());
            a->setData(original->data());
            if (commands) {
                // value(index) gives a default entry when there are more actions than entries, and
                // so an empty name.
                const QString name = entries.value(index).name;
                connect(a, &QAction::triggered, this, [this, name] { runUserCommand(name); });
            } else {
                // Other entries simply trigger the host's original action.
                connect(a, &QAction::triggered, original, &QAction::trigger);
            }
            ++index;
        }
        // Enabling follows the entry list, not the number of copied actions.
        target->setEnabled(!entries.isEmpty());
    };
    // Without a host both submenus stay empty and disabled.
    if (!main) {
        m_mnuUserCommand->setEnabled(false);
        m_mnuReport->setEnabled(false);
        return;
    }
    copy(m_mnuUserCommand, main->userCommandMenu(), main->userCommands());
    copy(m_mnuReport, main->reportMenu(), main->reports());
}

int TfrmObject::singleNewTypeCode(QTreeWidgetItem *node) const
{
    const int level = node ? levelOf(node) : -1;
    // A single type is known at level 2 in user order and at level 1 or deeper in type order;
    // everywhere else 0 is returned.
    if (!((m_treeOrder == 0 && level == 2) || (m_treeOrder == 1 && level > 0)))
        return 0;
    // In user order, or at level 1, the node itself names the type; a deeper node in type order
    // takes it from its parent.
    QTreeWidgetItem *typeNode = m_treeOrder == 0 || level == 1 ? node : node->parent();
    return TypeCodeOf(typeNode->text(0));
}

void TfrmObject::updateObjectMenu()
{
    const bool selection = selectedObjectCount() > 0;
    // The single new-object entry stands where the tree popup would offer one.
    const int code = singleNewTypeCode(m_tree->currentItem());
    const bool single = code != 0;
    QAction *newSingle = m_actions.value(QStringLiteral("actNew"));
    newSingle->setVisible(single);
    newSingle->setData(single ? QVariant(code) : QVariant());
    newSingle->setIcon(single ? typeIcon(code) : QIcon());
    const TvxWindowFactories &factories = TvxWindowFactories::instance();
    newSingle->setEnabled(single && isTypeOffered(code, serverVersion()) &&
                          factories.hasWindowForType(code));
    // The per-type submenu is found by object name and hidden whenever the single entry shows, so
    // only one of the two is offered.
    for (QAction *a : m_mnuObject->actions()) {
        if (!a->menu() || a->menu()->objectName() != QLatin1String("mnuObjectNew"))
            continue;
        a->setVisible(!single);
        for (QAction *entry : a->menu()->actions())
            entry->setEnabled(isTypeOffered(entry->data().toInt(), serverVersion()) &&
                              factories.hasWindowForType(entry->data().toInt()));
    }
    // Open works when a selected object has a window to open in.
    bool openable = false;
    for (int row : m_list->selectedRows())
        openable = openable || factories.hasWindowForType(m_list->listModel()->item(row).image);
    for (const char *name : {"actOpen", "actOpenDefine", "actOpenSource", "actOpenData"})
        m_actions.value(QString::fromLatin1(name))->setEnabled(openable);
    // These four actions need only a selection.
    for (const char *name : {"actCompile", "actScript", "actAnalyze", "actDelete"})
        m_actions.value(QString::fromLatin1(name))->setEnabled(selection);
    // Hand-overs wait for the window they open.
    const std::pair<const char *, const char *> handOvers[] = {
        {"actExec", "TfrmExecProc"}, {"actCross", "TfrmCross"},    {"actMatrix", "TfrmMatrix"},
        {"actGrant", "TfrmGrant"},   {"actExport", "TfrmExp"},     {"actLoad", "TfrmLoader"},
        {"actPrint", "TfrmPrint"},   {"actSynonym", "TfrmSynonym"}};
    for (const auto &[name, kind] : handOvers)
        m_actions.value(QString::fromLatin1(name))
            ->setEnabled(selection && factories.hasFactory(QString::fromLatin1(kind)));
    // The constraint actions are visible only for a constraint node and enabled only with a
    // selection as well.
    const bool constraints = constraintNodeSelected();
    for (const char *name : {"actConstEnable", "actConstDisable"}) {
        QAction *a = m_actions.value(QString::fromLatin1(name));
        a->setVisible(constraints);
        a->setEnabled(constraints && selection);
    }
    // Reports need entries and a selection; user commands need only entries.
    m_mnuReport->setEnabled(!m_mnuReport->actions().isEmpty() && selection);
    m_mnuUserCommand->setEnabled(!m_mnuUserCommand->actions().isEmpty());
}

void TfrmObject::activated(bool active)
{
    VxMainHost *main = VxMainHost::instance();
    if (!main)
        return;
    QMenuBar *bar = main->hostMenuBar();
    QAction *menuAction = m_mnuObject->menuAction();
    if (active) {
        // Inserted before the host's Window menu, or at the end without one; the contains check
        // stops repeated activation from adding it twice.
        if (!bar->actions().contains(menuAction)) {
            QMenu *window = main->menu(QStringLiteral("mnuWindow"));
            bar->insertAction(window ? window->menuAction() : nullptr, menuAction);
        }
        // On activation the host's status shows this browser's object count.
        main->showObjectCount();
    } else {
        // An inactive browser removes its menu from the bar.
        bar->removeAction(menuAction);
    }
}

// ---------------------------------------------------------------------------------
// Tree

int TfrmObject::levelOf(QTreeWidgetItem *node)
{
    // Counts ancestors: a top-level node is level 0, its children level 1.
    int level = 0;
    for (QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

QTreeWidgetItem *TfrmObject::rootOf(QTreeWidgetItem *node) const
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

void TfrmObject::BuildTree()
{
    const Settings &s = Settings::instance();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Re-enables painting, clears m_filling and restores the cursor on every exit, including an
    // exception from the tree layout.
    struct Restore
    {
        TfrmObject *self;
        ~Restore()
        {
            self->m_tree->setUpdatesEnabled(true);
            self->m_filling = false;
            QApplication::restoreOverrideCursor();
        }
    } restore{this};
    m_filling = true;
    m_tree->setUpdatesEnabled(false);
    // A pending reload is stopped; a new one starts at the end once the new current node is set.
    m_treeTimer->stop();
    m_popupNode = nullptr; // the popup's node goes with the old tree
    m_tree->clear();

    ObjectList::TreeInput input;
    input.connectString = connectString();
    input.connectedUser = userName();
    input.userFirst = s.UserFirst;
    input.userOrder = m_treeOrder == 0;
    // A failing user query is shown, but the tree is still built, without users.
    try {
        m_db->GetUserList(input.users, false);
    } catch (const std::exception &e) {
        ShowException(e);
    }
    for (int code = VxType::FirstBrowserType; code <= VxType::LastBrowserType; ++code)
        if (isTypeShown(code, s) && isTypeOffered(code, serverVersion()))
            input.types << code;
    for (const QString &project : Projects::names(connectString()))
        input.projects.append({project, Projects::schemas(connectString(), project)});

    // A std::function so the lambda can call itself; each node stores its kind under KindRole for
    // later checks such as project detection.
    std::function<QTreeWidgetItem *(QTreeWidgetItem *, const ObjectList::TreeNode &)> render =
        [&](QTreeWidgetItem *parent, const ObjectList::TreeNode &node) {
            TvxTreeItem *item = m_tree->addItem(parent, {node.text}, node.icon);
            item->setData(0, KindRole, int(node.kind));
            for (const ObjectList::TreeNode &child : node.children)
                render(item, child);
            return item;
        };
    QTreeWidgetItem *database = nullptr;
    for (const ObjectList::TreeNode &root : ObjectList::treeLayout(input))
        database = render(nullptr, root); // the database root comes last

    QTreeWidgetItem *select = database;
    // Only on the first build in user order is the connected user's node chosen; later builds
    // select the database root.
    if (m_treeOrder == 0 && !m_treeBuiltOnce) {
        for (int i = 0; i < database->childCount(); ++i)
            if (database->child(i)->text(0) == userName()) {
                select = database->child(i);
                break;
            }
    }
    m_treeBuiltOnce = true;
    database->setExpanded(true);
    if (select != database)
        select->setExpanded(true);
    m_tree->setCurrentItem(select);
    m_tree->scrollToItem(select, QAbstractItemView::PositionAtTop);
    // m_filling is cleared before the timer starts so the reload is not skipped; the current-item
    // signal was ignored while filling.
    m_filling = false;
    m_treeTimer->start();
}

QMenu *TfrmObject::treePopup(QTreeWidgetItem *node)
{
    // The node is remembered for the popup's actions, such as logon and project edits.
    m_popupNode = node;
    m_popTree->clear();
    if (!node)
        return m_popTree;
    VxMainHost *main = VxMainHost::instance();
    const int icon = TvxTreeView::itemImage(node);
    const int level = levelOf(node);
    if (icon == VxType::User || icon == VxType::OwnUser) {
        m_popTree->addAction(m_actions.value(QStringLiteral("actLogon")));
        m_popTree->addSeparator();
    }
    // The single new entry is shared with the object menu, so its state set here stays until
    // updateObjectMenu runs again.
    if (const int code = singleNewTypeCode(node)) {
        QAction *newSingle = m_actions.value(QStringLiteral("actNew"));
        newSingle->setVisible(true);
        newSingle->setData(code);
        newSingle->setIcon(typeIcon(code));
        newSingle->setEnabled(isTypeOffered(code, serverVersion()) &&
                              TvxWindowFactories::instance().hasWindowForType(code));
        m_popTree->addAction(newSingle);
    }
    if (icon == VxType::Database && main) {
        for (const QString &name : {MainActionName::AdminUser, MainActionName::AdminSession,
                                    MainActionName::AdminLock, MainActionName::AdminDatabase,
                                    MainActionName::AdminStorage, MainActionName::AdminJob})
            if (QAction *a = main->action(name))
                m_popTree->addAction(a);
    }
    if (icon == VxType::Database || icon == VxType::User || icon == VxType::OwnUser)
        m_popTree->addAction(m_actions.value(QStringLiteral("actDBExport")));
    // Every top-level node offers project creation; project roots also offer edit and delete.
    if (level == 0) {
        m_popTree->addSeparator();
        m_popTree->addAction(m_actions.value(QStringLiteral("actProjectNew")));
        if (node->data(0, KindRole).toInt() == int(ObjectList::NodeKind::Project)) {
            m_popTree->addAction(m_actions.value(QStringLiteral("actProjectOpen")));
            m_popTree->addAction(m_actions.value(QStringLiteral("actProjectDelete")));
        }
    }
    return m_popTree;
}

void TfrmObject::runTreePopup(const QPoint &pos)
{
    QTreeWidgetItem *node = m_tree->itemAt(pos);
    // A right-click on empty space shows no menu and keeps the current node.
    if (!node)
        return;
    m_tree->setCurrentItem(node); // right-click selects
    treePopup(node)->popup(m_tree->viewport()->mapToGlobal(pos));
}

bool TfrmObject::editProject(const QString &name)
{
    QStringList users;
    // The user list is fetched first; on failure the error is shown and no dialog opens.
    try {
        m_db->GetUserList(users, true);
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    TfrmProject dialog(this, connectString(), users, name);
    // A set hook replaces exec(), and its result decides whether the project is saved.
    const bool ok =
        projectDialogHook() ? projectDialogHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    // The tree is rebuilt after saving so the project node shows its new state.
    dialog.saveProject();
    BuildTree();
    return true;
}

void TfrmObject::deleteProject(const QString &name)
{
    // Only an explicit Yes removes the project and rebuilds the tree.
    if (MsgBox(QStringLiteral("オブジェクトを削除しますか？"), VxMb::DestructiveQuestion) !=
        VxMb::IdYes)
        return;
    Projects::remove(connectString(), name);
    BuildTree();
}

// ---------------------------------------------------------------------------------
// Object list

void TfrmObject::applyColumnSet(const QString &name)
{
    const ObjectList::ColumnSet &set = ObjectList::columnSet(name);
    m_columnSet = set.name;
    TvxListModel *model = m_list->listModel();
    QStringList titles;
    for (const ObjectList::Column &c : set.columns)
        titles << c.caption;
    model->setColumns(titles);
    for (int i = 0; i < set.columns.size(); ++i)
        model->setColumnAlignment(i, set.rightAligned.contains(i) ? Qt::AlignRight : Qt::AlignLeft);
    Registry reg;
    // Widths are read under the placement key, one value per column named by set name plus index,
    // e.g. set "X" column 2 reads "X2"; a missing key or a width of 0 or less gives the set's
    // default.
    const bool open = reg.openKey(placementPath(placementKey()), false);
    for (int i = 0; i < set.columns.size(); ++i) {
        const QString value = set.name + QString::number(i);
        const int width =
            open ? reg.readInteger(value, set.columns[i].width) : set.columns[i].width;
        m_list->header()->resizeSection(i, width > 0 ? width : set.columns[i].width);
        // Outside the details view only the caption column stays visible.
        m_list->setColumnHidden(i, !m_detailsView && i > 0);
    }
}

void TfrmObject::saveColumnWidths()
{
    // With no column set applied, for instance after a node that lists nothing, nothing is saved.
    if (m_columnSet.isEmpty())
        return;
    const int columns = m_list->listModel()->columnCount();
    Registry reg;
    if (!reg.openKey(placementPath(placementKey()), true))
        return;
    // Hidden columns are skipped so their widths are not stored.
    for (int i = 0; i < columns; ++i) {
        const QString name = m_columnSet + QString::number(i);
        const int width = m_list->header()->sectionSize(i);
        // Unchanged widths leave the settings file alone.
        if (!m_list->isColumnHidden(i) &&
            (!reg.valueExists(name) || reg.readInteger(name, -1) != width))
            reg.writeInteger(name, width);
    }
}

void TfrmObject::setDetailsView(bool details)
{
    m_detailsView = details;
    m_list->setHeaderHidden(!details);
    // Column 0 is never hidden here; only the header and the detail columns follow the view.
    for (int i = 1; i < m_list->listModel()->columnCount(); ++i)
        m_list->setColumnHidden(i, !details);
}

void TfrmObject::Reload(QObject *sender)
{
    (void)sender;
    // The sender is not looked at; every reload lists the current tree node.
    ReloadList();
}

void TfrmObject::ReloadList()
{
    // Stopping the timer first makes a direct call also cancel a pending timed reload.
    m_treeTimer->stop();
    // A reload requested while the tree or list is being filled is ignored.
    if (m_filling)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    VxMainHost *main = VxMainHost::instance();
    TvxListModel *model = m_list->listModel();
    // Widths of the current column set are saved before the set is cleared below.
    saveColumnWidths();
    m_filling = true;
    bool updating = false;
    // On any exit the guard ends an open model update, re-enables painting, clears m_filling and
    // restores the cursor; updating is held by reference so the guard sees its latest value.
    struct Restore
    {
        TfrmObject *self;
        bool &updating;
        ~Restore()
        {
            if (updating)
                self->m_list->listModel()->endUpdate();
            self->m_list->setUpdatesEnabled(true);
            self->m_filling = false;
            QApplication::restoreOverrideCursor();
        }
    } restore{this, updating};
    try {
        m_qryObject->Close();
    } catch (const std::exception &) {
        // A broken cursor is replaced by the next open.
    }
    m_statementText.clear();
    model->clear();
    model->setColumns({});
    m_columnSet.clear();

    QTreeWidgetItem *node = m_tree->currentItem();
    // With no current node the list stays empty and only the count is refreshed.
    if (!node) {
        updateObjectCount();
        return;
    }
    const Settings &s = Settings::instance();
    // filterForNode decides from the node's level, text, parent text, tree order and level
    // settings whether this node lists objects, and for which type and owner.
    const ObjectList::NodeFilter filter = ObjectList::filterForNode(
        levelOf(node), node->text(0), node->parent() ? node->parent()->text(0) : QString(),
        m_treeOrder == 0, s.ShowLevel0, s.ShowLevel1);
    if (!filter.list) {
        updateObjectCount();
        return;
    }
    QTreeWidgetItem *root = rootOf(node);
    // Under a project root, the owner condition is built from that project's schemas.
    const QStringList projectSchemas =
        root->data(0, KindRole).toInt() == int(ObjectList::NodeKind::Project)
            ? Projects::schemas(connectString(), root->text(0))
            : QStringList();
    const QString ownerCond = ObjectList::ownerCondition(filter.owner, projectSchemas);
    const QString typed = m_cmbFind->currentText();
    const QString name = ObjectList::nameFilter(s.Find, s.FindAuto, typed);
    // Non-blank filter text moves to the top of the history, an exact duplicate is removed, the
    // list is cut to HistoryLimit and saved.
    if (s.Find && !typed.trimmed().isEmpty()) {
        const QString entry = typed.trimmed();
        const int at = m_cmbFind->findText(entry, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at >= 0)
            m_cmbFind->removeItem(at);
        m_cmbFind->insertItem(0, entry);
        while (m_cmbFind->count() > HistoryLimit)
            m_cmbFind->removeItem(m_cmbFind->count() - 1);
        m_cmbFind->setCurrentIndex(0);
        SaveHistory(QStringLiteral("%"), QStringLiteral("%"), m_cmbFind);
    }
    ObjectList::ListOptions options;
    options.treeData = s.TreeData;
    options.dba = isDba();
    options.serverVersion = serverVersion();
    const ObjectList::Statement statement =
        ObjectList::listStatement(filter.type, ownerCond, name, options);
    // The column set is applied before fetching, so the columns exist when rows arrive.
    applyColumnSet(statement.columnSet);
    m_statementText = statement.text();

    if (main)
        main->showStatus(QStringLiteral(" [ESC]キーを押すと処理を中断します。"));
    const bool progress = s.Progress;
    // Without progress display the list is not painted until the fetch ends.
    if (!progress)
        m_list->setUpdatesEnabled(false);
    try {
        m_qryObject->Close();
        m_qryObject->SetDatabaseName(mainAlias());
        m_qryObject->SetSQL(statement.lines);
        m_qryObject->Open();
        const int fields = m_qryObject->FieldCount();
        QElapsedTimer clock;
        clock.start();
        // Unsorted while rows arrive (the progress shows them in arrival order); one
        // sort by caption at the end.
        model->sort(-1, Qt::AscendingOrder);
        model->beginUpdate();
        updating = true;
        int rows = 0;
        QString lastType;
        int lastCode = VxType::Unknown;
        while (!m_qryObject->Eof()) {
            TvxListItem item;
            const QString type = m_qryObject->Fields(0)->AsString();
            // Type names repeat in runs, so TypeCodeOf is called only when the type text changes.
            if (type != lastType) {
                lastType = type;
                lastCode = TypeCodeOf(type);
            }
            // Field 0 is the type, kept as the image; fields 1 onward become texts 0 onward, so
            // text 1 is the owner that renamable checks.
            item.image = lastCode;
            item.texts.reserve(fields - 1);
            for (int i = 1; i < fields; ++i)
                item.texts.append(m_qryObject->Fields(i)->AsString());
            // Only renamable types owned by the connected user allow caption editing.
            item.captionEditable = renamable(item.image, item.texts.value(1));
            model->addItem(std::move(item));
            m_qryObject->Next();
            // Escape and the repaint are looked at now and then: per row they would
            // cost more than reading the row. A press already noted stops at once;
            // pending input is looked at every tenth of a second.
            if ((++rows & 63) != 0)
                continue;
            // The noted Escape press is checked every 64 rows, at rows 64, 128 and so on.
            if (TvxEscFilter::instance()->pressed())
                break;
            // Every 100 ms the update is closed and reopened so the rows read so far appear, and
            // the status shows their count.
            if (clock.elapsed() >= 100) {
                clock.restart();
                if (progress) {
                    model->endUpdate();
                    model->beginUpdate();
                    if (main)
                        main->showStatus(QString::number(rows) +
                                         QStringLiteral("個 [ESC]キーを押すと処理を中断します。"));
                }
                if (EscPressed())
                    break;
            }
        }
        model->endUpdate();
        updating = false;
    } catch (const std::exception &e) {
        // On error the rows read so far are kept: the update is ended, painting restored, the
        // query closed, the rows sorted and the count shown before the message.
        if (updating) {
            model->endUpdate();
            updating = false;
        }
        m_list->setUpdatesEnabled(true);
        // m_filling is cleared before the message box so the list reacts to selection while it is
        // shown.
        m_filling = false;
        try {
            m_qryObject->Close();
        } catch (const std::exception &) {
        }
        model->sort(0, Qt::AscendingOrder);
        updateObjectCount();
        ShowException(e);
        return;
    }
    // One sort by caption after all rows, including after an Escape stop.
    model->sort(0, Qt::AscendingOrder);
    try {
        m_qryObject->Close();
    } catch (const std::exception &) {
    }
    m_list->setUpdatesEnabled(true);
    updateObjectCount();
}

void TfrmObject::updateObjectCount()
{
    // Only the browser the host treats as its current connection updates the status count.
    if (VxMainHost *main = VxMainHost::instance())
        if (main->currentConnection() == this)
            main->showObjectCount();
}

int TfrmObject::objectCount() const
{
    return m_list ? m_list->listModel()->count() : 0;
}

int TfrmObject::selectedObjectCount() const
{
    return m_list ? int(m_list->selectedRows().size()) : 0;
}

int TfrmObject::findObject(const QString &name) const
{
    return m_list->listModel()->findCaption(name);
}

// Tables, views, sequences and synonyms of the connected user are renamed in place.
bool TfrmObject::renamable(int typeCode, const QString &owner) const
{
    return (typeCode == VxType::Table || typeCode == VxType::View || typeCode == VxType::Sequence ||
            typeCode == VxType::Synonym) &&
           owner == userName();
}

bool TfrmObject::editCaption(int row)
{
    // A row out of range or not marked editable is refused with false.
    if (row < 0 || row >= m_list->listModel()->count() ||
        !m_list->listModel()->item(row).captionEditable)
        return false;
    const QModelIndex index = m_list->listModel()->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->edit(index);
    return true;
}

void TfrmObject::renameCaption(int row, const QString &text)
{
    TvxListModel *model = m_list->listModel();
    const QString oldName = model->text(row, 0);
    // Unless lower-case names are allowed the new name is upper-cased. Example: " emp2 " becomes
    // "EMP2".
    const QString newName =
        Settings::instance().UserLowerName ? text.trimmed() : text.trimmed().toUpper();
    // An empty or unchanged name sends nothing to the server.
    if (newName.isEmpty() || newName == oldName)
        return;
    try {
        // The list is changed only after the server rename succeeds.
        m_db->ExecStatement(QStringLiteral("RENAME ") + QuoteName(oldName) +
                            QStringLiteral(" TO ") + QuoteName(newName));
        model->setText(row, 0, newName);
    } catch (const std::exception &e) {
        // The caption keeps the old name.
        ShowException(e);
    }
}

bool TfrmObject::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are taken only while no editor is open on the current cell, so Return and Delete keep
    // working inside a caption edit.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        !m_list->isPersistentEditorOpen(m_list->currentIndex()) &&
        !m_list->indexWidget(m_list->currentIndex())) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_actions.value(QStringLiteral("actOpen"))->trigger();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            // The menu is refreshed first so actDelete's enabling follows the current selection
            // before it is triggered.
            updateObjectMenu();
            m_actions.value(QStringLiteral("actDelete"))->trigger();
            return true;
        }
    }
    return TvxForm::eventFilter(watched, event);
}

void TfrmObject::openObject(const QString &owner, const QString &name, const QString &typeName)
{
    // The type name is turned into a code, and the OpenMode setting picks the page.
    OpenObject(TypeCodeOf(typeName), owner, name, false, Settings::instance().OpenMode);
}

void TfrmObject::newObject(int typeCode)
{
    OpenObject(typeCode, userName(), QString(), false, 0);
}

void TfrmObject::OpenObject(int typeCode, const QString &owner, const QString &name,
                            bool openTarget, int openMode)
{
    TvxWindowRequest request;
    request.owner = this;
    request.typeCode = typeCode;
    request.objectOwner = owner;
    request.objectName = name;
    request.openMode = openMode;
    // openTarget travels in args, where the windows that use it read it.
    request.args.insert(QStringLiteral("openTarget"), openTarget);
    // A window already open comes to the front with the silent abort; a server error
    // (the object gone, no privilege) is shown rather than swallowed.
    RunReported([&] { createObjectWindow(request); });
}

// ---------------------------------------------------------------------------------
// Placement

void TfrmObject::LoadPlacement()
{
    TvxForm::LoadPlacement();
    Registry reg;
    const bool open = reg.openKey(placementPath(placementKey()), false);
    // Before layout the splitter can be 0 wide; the design width is used then.
    const int total = m_split->width() > 0 ? m_split->width() : designSize().width();
    int width = open ? reg.readInteger(QStringLiteral("TreeWidth"), 200) : 200;
    width = std::max(width, m_pnlTree->minimumWidth());
    // The list pane gets the rest, at least 100. Example: total 720 and tree 200 give sizes 200
    // and 520.
    m_split->setSizes({width, std::max(total - width, 100)});
}

void TfrmObject::SavePlacement()
{
    TvxForm::SavePlacement();
    saveColumnWidths();
    Registry reg;
    if (reg.openKey(placementPath(placementKey()), true))
        reg.writeInteger(QStringLiteral("TreeWidth"),
                         std::max(m_split->sizes().value(0), m_pnlTree->minimumWidth()));
}

// ---------------------------------------------------------------------------------
// Services

namespace {

} // namespace

bool BrowserLogon(VxMainHost *main, const LogonRequest &request, int fixedServerVersion)
{
    QStringList names;
    try {
        TvxOraDatabase::GetServerNames(names);
    } catch (const std::exception &) {
        // No readable tnsnames: the database is typed in.
    }
    // runLogon calls the lambda with the values entered; building the browser performs the logon,
    // and a password changed during it is written back into those values.
    return runLogon(main ? main->hostWindow() : nullptr, request, names, [&](LogonRequest &values) {
        auto *browser = new TfrmObject(main, values, fixedServerVersion);
        if (!browser->changedPassword().isEmpty())
            values.password = browser->changedPassword();
    });
}
