/*
 * A table-and-column browser window, kept at one per connection in a static registry that open
 * fills and closeEvent empties. open finds or builds the window, picks an owner, reloads the table
 * list and tries to select a table, falling back to PUBLIC. loadTables fills the table list from
 * m_lookup, filtered by the checked type toggles and a substring. showColumns resolves each
 * selected table through m_lookup.follow and lists its columns, storing table and column names in
 * item roles. selectedColumns reads those roles back to build FieldText clipboard text, and window
 * size and split are kept in the registry under kPlacementKey.
 */
#include "sql/ffield.h"

#include "app/vxforms.h"
#include "app/vxhost.h"
#include "core/dbconnection.h"
#include "core/registry.h"
#include "core/typecatalog.h"
#include "core/vxtext.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Window registry keyed by connection; QPointer turns null once a window is destroyed, and
// closeEvent also removes its entry.
QHash<DbConnection *, QPointer<TfrmField>> &windows()
{
    static QHash<DbConnection *, QPointer<TfrmField>> all;
    return all;
}

// kTypeRole holds TypeCodeOf's code on table items; kTableRole holds the table name only when
// several tables are listed, else an empty string; kColumnRole holds the bare column name.
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kTableRole = Qt::UserRole + 2;
constexpr int kColumnRole = Qt::UserRole + 3;

} // namespace

// An unknown connection yields a null QPointer, so this returns nullptr.
TfrmField *TfrmField::windowOf(DbConnection *connection)
{
    return windows().value(connection);
}

// Example with user SCOTT, empty owner and table EMP: SCOTT is selected and loaded; if EMP is
// absent, PUBLIC is loaded and searched; if still absent, SCOTT's list is reloaded with nothing
// selected.
TfrmField *TfrmField::open(DbConnection *connection, const QString &owner, const QString &table)
{
    WaitCursor wait;
    TfrmField *window = windowOf(connection);
    if (!window) {
        // With Qt::Window the widget stays top-level even when parented to the host window.
        QWidget *parent = VxMainHost::instance() ? VxMainHost::instance()->hostWindow() : nullptr;
        window = new TfrmField(connection, parent);
        windows().insert(connection, window);
    }
    const QString user = connection->userName();
    // selectOwner blocks the combo's signals, so loadTables must be called explicitly after it and
    // runs once.
    window->selectOwner(owner.isEmpty() ? user : owner);
    window->loadTables();
    if (!table.isEmpty() && !window->selectTable(table)) {
        window->selectOwner(QStringLiteral("PUBLIC"));
        window->loadTables();
        if (!window->selectTable(table)) {
            window->selectOwner(user);
            window->loadTables();
        }
    }
    window->show();
    window->raise();
    window->lstTable->setFocus();
    // Columns are filled only when a table was actually found and selected.
    if (!window->lstTable->selectedItems().isEmpty())
        window->showColumns();
    return window;
}

TfrmField::TfrmField(DbConnection *connection, QWidget *parent)
    : QWidget(parent, Qt::Window), m_connection(connection),
      m_lookup(connection->mainAlias(), connection->serverVersion())
{
    setObjectName(QStringLiteral("TfrmField"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("表・列 - %1 @ %2")
                       .arg(connection->userName(), connection->connectString()));
    resize(520, 360);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("検索"), this));
    m_popup = new QMenu(this);
    QAction *copyAction = m_popup->addAction(QStringLiteral("コピー(&C)"));
    if (VxMainHost::instance() && VxMainHost::instance()->action(QStringLiteral("actEditCopy")))
        copyAction->setShortcut(
            VxMainHost::instance()->action(QStringLiteral("actEditCopy"))->shortcut());
    connect(copyAction, &QAction::triggered, this, [this] { copy(lstColumn->hasFocus()); });
    m_popup->addSeparator();
    connect(m_popup->addAction(QStringLiteral("SELECT文生成")), &QAction::triggered, this,
            &TfrmField::generateSelect);
    connect(m_popup->addAction(QStringLiteral("INSERT文生成")), &QAction::triggered, this,
            &TfrmField::generateInsert);
    connect(m_popup->addAction(QStringLiteral("UPDATE文生成")), &QAction::triggered, this,
            &TfrmField::generateUpdate);
    auto *btnCopy = new QToolButton(this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setText(QStringLiteral("コピー(&C)"));
    btnCopy->setMenu(m_popup);
    btnCopy->setPopupMode(QToolButton::MenuButtonPopup);
    btnCopy->setFocusPolicy(Qt::NoFocus);
    connect(btnCopy, &QToolButton::clicked, this, [this] { copy(lstColumn->hasFocus()); });
    bar->addWidget(btnCopy);
    auto *btnExit = new QToolButton(this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setText(QStringLiteral("終了(&X)"));
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
    bar->addWidget(btnExit);
    // Every type toggle starts checked, so the first load lists tables, views and synonyms
    // together.
    const auto toggle = [this, bar](const char *name, const QString &text) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setCheckable(true);
        button->setChecked(true);
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
        return button;
    };
    btnTable = toggle("btnTable", QStringLiteral("テーブル表示"));
    btnView = toggle("btnView", QStringLiteral("ビュー表示"));
    btnSynonym = toggle("btnSynonym", QStringLiteral("シノニム表示"));
    for (QToolButton *button : {btnTable, btnView, btnSynonym}) {
        // When the last checked toggle is unchecked it is re-checked with its signals blocked, so
        // toggled is not emitted again; loadTables still runs for this toggle.
        connect(button, &QToolButton::toggled, this, [this, button](bool on) {
            // One type always stays shown.
            if (!on && !btnTable->isChecked() && !btnView->isChecked() &&
                !btnSynonym->isChecked()) {
                const QSignalBlocker block(button);
                button->setChecked(true);
            }
            loadTables();
        });
    }
    cmbOwner = new QComboBox(this);
    cmbOwner->setObjectName(QStringLiteral("cmbOwner"));
    bar->addWidget(cmbOwner);
    txtFindTable = upperCaseEdit(this);
    txtFindTable->setObjectName(QStringLiteral("txtFindTable"));
    bar->addWidget(txtFindTable);
    txtFindColumn = upperCaseEdit(this);
    txtFindColumn->setObjectName(QStringLiteral("txtFindColumn"));
    bar->addWidget(txtFindColumn);

    auto *splitter = new QSplitter(this);
    lstTable = new QListWidget(splitter);
    lstTable->setObjectName(QStringLiteral("lstTable"));
    // Sorting makes the list order independent of the lookup's order; selectedTables walks rows in
    // this displayed order.
    lstTable->setSortingEnabled(true);
    lstTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstColumn = new QTreeWidget(splitter);
    lstColumn->setObjectName(QStringLiteral("lstColumn"));
    lstColumn->setRootIsDecorated(false);
    lstColumn->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstColumn->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("型")});
    lstColumn->header()->resizeSection(0, 118);
    lstColumn->header()->resizeSection(1, 110);
    for (QWidget *list : {static_cast<QWidget *>(lstTable), static_cast<QWidget *>(lstColumn)}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint &at) { m_popup->popup(list->mapToGlobal(at)); });
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);

    // Owners are upper-cased and sorted so selectOwner's findText on an upper-cased name can
    // match.
    QStringList users;
    connection->GetUserList(users, true);
    for (QString &user : users)
        user = user.toUpper();
    users.sort();
    cmbOwner->addItems(users);
    // The current owner is set before currentIndexChanged is connected, so filling the combo does
    // not trigger loadTables.
    cmbOwner->setCurrentText(connection->userName());
    connect(cmbOwner, &QComboBox::currentIndexChanged, this, &TfrmField::loadTables);
    connect(txtFindTable, &QLineEdit::returnPressed, this, &TfrmField::loadTables);
    connect(txtFindColumn, &QLineEdit::returnPressed, this, &TfrmField::showColumns);
    connect(lstTable, &QListWidget::itemClicked, this, &TfrmField::showColumns);
    // Closing the connection closes the window, which runs closeEvent and drops its registry
    // entry.
    connect(connection, &DbConnection::closing, this, &QWidget::close);

    Registry reg;
    if (reg.openKey(TvxForm::placementPath(QString::fromLatin1(kPlacementKey)), false)) {
        // WindowState 2 is what closeEvent writes for a maximized window; otherwise the window
        // opens offset up-left by a title-bar height from the cursor, at the stored size.
        if (reg.readInteger(QStringLiteral("WindowState"), 0) == 2) {
            setWindowState(Qt::WindowMaximized);
        } else {
            const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
            move(QCursor::pos() - QPoint(caption, caption));
            resize(reg.readInteger(QStringLiteral("Width"), width()),
                   reg.readInteger(QStringLiteral("Height"), height()));
            const int tableWidth = reg.readInteger(QStringLiteral("TableWidth"), 0);
            // A TableWidth of 0 means no split was stored, so the splitter keeps its default
            // sizes.
            if (tableWidth > 0)
                splitter->setSizes({tableWidth, width() - tableWidth});
        }
    }
}

void TfrmField::closeEvent(QCloseEvent *event)
{
    Registry reg;
    if (reg.openKey(TvxForm::placementPath(QString::fromLatin1(kPlacementKey)), true)) {
        reg.writeInteger(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
        // Size and split are saved only in the normal state, so a maximized or minimized geometry
        // never replaces the normal one.
        if (!isMaximized() && !isMinimized()) {
            reg.writeInteger(QStringLiteral("Width"), width());
            reg.writeInteger(QStringLiteral("Height"), height());
            reg.writeInteger(QStringLiteral("TableWidth"), lstTable->width());
        }
    }
    windows().remove(m_connection);
    QWidget::closeEvent(event);
}

void TfrmField::selectOwner(const QString &owner)
{
    const QSignalBlocker block(cmbOwner);
    // An owner not in the combo leaves the current selection unchanged.
    const int index = cmbOwner->findText(owner.toUpper());
    if (index >= 0)
        cmbOwner->setCurrentIndex(index);
}

bool TfrmField::selectTable(const QString &name)
{
    // Exact match; only the first hit is selected and current, and all other selection is cleared.
    const QList<QListWidgetItem *> found = lstTable->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    lstTable->clearSelection();
    found.first()->setSelected(true);
    lstTable->setCurrentItem(found.first());
    return true;
}

void TfrmField::loadTables()
{
    WaitCursor wait;
    lstTable->clear();
    lstColumn->clear();
    QStringList types;
    if (btnTable->isChecked())
        types.append(QStringLiteral("TABLE"));
    if (btnView->isChecked())
        types.append(QStringLiteral("VIEW"));
    if (btnSynonym->isChecked())
        types.append(QStringLiteral("SYNONYM"));
    // The filter is a plain contains on the name; an empty filter keeps every object, and it is
    // reapplied only when the list reloads.
    const QString find = txtFindTable->text().trimmed();
    for (const TvxDictLookup::Object &object : m_lookup.objects(cmbOwner->currentText(), types)) {
        if (!find.isEmpty() && !object.name.contains(find))
            continue;
        auto *item = new QListWidgetItem(object.name, lstTable);
        const int code = TypeCodeOf(object.type);
        item->setData(kTypeRole, code);
        item->setIcon(typeIcon(code));
    }
}

QStringList TfrmField::selectedTables() const
{
    QStringList tables;
    for (int row = 0; row < lstTable->count(); ++row) {
        if (lstTable->item(row)->isSelected())
            tables.append(lstTable->item(row)->text());
    }
    return tables;
}

void TfrmField::showColumns()
{
    // Nothing is cleared when no table is selected, so the previous columns stay shown.
    const QStringList tables = selectedTables();
    if (tables.isEmpty())
        return;
    WaitCursor wait;
    lstColumn->clear();
    // The status is cleared first, so after the loop it shows the last unresolved table's problem,
    // or nothing.
    setStatus({});
    const QString owner = cmbOwner->currentText();
    const QString find = txtFindColumn->text().trimmed();
    const QIcon keyIcon = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (const QString &table : tables) {
        // Columns come from the followed owner and name, while rows are labelled with the name
        // selected in the list.
        const TvxDictLookup::Target target = m_lookup.follow(owner, table);
        if (!target.ok()) {
            setStatus(target.problem);
            continue;
        }
        for (const TvxDictLookup::Column &column : m_lookup.columns(target.owner, target.name)) {
            if (!find.isEmpty() && !column.name.contains(find))
                continue;
            // With EMP and DEPT selected, column DEPTNO shows as EMP.DEPTNO with kTableRole EMP;
            // with only EMP it shows as DEPTNO with an empty kTableRole.
            const QString shown = tables.size() > 1 ? table + u'.' + column.name : column.name;
            auto *item = new QTreeWidgetItem(lstColumn, {shown, column.type});
            item->setData(0, kTableRole, tables.size() > 1 ? table : QString());
            item->setData(0, kColumnRole, column.name);
            if (column.key)
                item->setIcon(0, keyIcon);
        }
    }
}

QList<FieldText::ColumnRef> TfrmField::selectedColumns() const
{
    QList<FieldText::ColumnRef> columns;
    // Columns are returned in displayed row order, so generated text follows the list order.
    for (int row = 0; row < lstColumn->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = lstColumn->topLevelItem(row);
        if (item->isSelected())
            columns.append(
                {item->data(0, kTableRole).toString(), item->data(0, kColumnRole).toString()});
    }
    return columns;
}

namespace {

// Passed to FieldText as a callback; returns InputQuery's result, with the alias edited in place.
bool askAlias(const QString &table, QString &alias)
{
    return InputQuery(QStringLiteral("別名の指定"),
                      table + QStringLiteral(" の別名を指定して下さい。"), alias);
}

} // namespace

// An empty optional leaves the clipboard untouched.
void TfrmField::toClipboard(const std::optional<QString> &text)
{
    if (text)
        QApplication::clipboard()->setText(*text);
}

// The copy button and menu item pass lstColumn's focus state, so table names are copied unless the
// column list has focus.
void TfrmField::copy(bool columns)
{
    if (columns)
        toClipboard(FieldText::columnNames(selectedTables(), selectedColumns(), askAlias));
    else
        toClipboard(FieldText::tableNames(selectedTables()));
}

void TfrmField::generateSelect()
{
    // Passes both the listed owner and the connection's user; FieldText decides how they shape the
    // text.
    toClipboard(FieldText::selectText(cmbOwner->currentText(), m_connection->userName(),
                                      selectedTables(), selectedColumns(), askAlias));
}

void TfrmField::generateInsert()
{
    toClipboard(FieldText::insertText(cmbOwner->currentText(), m_connection->userName(),
                                      selectedTables(), selectedColumns()));
}

void TfrmField::generateUpdate()
{
    toClipboard(FieldText::updateText(cmbOwner->currentText(), m_connection->userName(),
                                      selectedTables(), selectedColumns()));
}

void TfrmField::setStatus(const QString &text)
{
    m_status->setText(text);
    // Only non-empty text is forwarded to the host's status bar; clearing empties just the local
    // label.
    if (!text.isEmpty() && VxMainHost::instance())
        VxMainHost::instance()->showStatus(text);
}

QString TfrmField::statusText() const
{
    return m_status->text();
}
