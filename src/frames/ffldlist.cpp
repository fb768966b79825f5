/*
 * Lets the user pick and order a table's columns. TvxColumnChoice holds two ordered lists, shown
 * and selectable, and moves entries between them by row position. TfrmFieldList reads the table's
 * columns from the connection, loads them into the choice along with the caller's current columns,
 * and after every button, double-click or key refills both list widgets from the choice. Execute
 * hands back the shown side only when the dialog was accepted with at least one column there; the
 * placement is saved in either case.
 */
#include "frames/ffldlist.h"

#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "frames/dlgplacement.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// :OWNER and :NAME are bound by Execute. Ordering by COLUMN_ID yields the table's own column
// order.
const char *TvxColumnChoice::columnQuery()
{
    return "SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = :OWNER AND TABLE_NAME = :NAME "
           "ORDER BY COLUMN_ID";
}

void TvxColumnChoice::load(const QStringList &tableColumns, const QStringList &given)
{
    m_shown.clear();
    m_selectable.clear();
    for (const QString &c : tableColumns) {
        // A column matches when the given list holds it plain or as QuoteName makes it, so callers
        // may pass either form.
        if (given.contains(c) || given.contains(QuoteName(c)))
            m_shown << c;
        else
            m_selectable << c;
    }
    // When every column was given, all of them end up on the selectable side and shown is empty.
    // For example, table A,B with given A,B gives shown empty and selectable A,B. An empty table
    // leaves both lists empty.
    if (m_selectable.isEmpty()) {
        m_selectable = m_shown;
        m_shown.clear();
    }
}

// Rows are sorted and deduplicated first, so duplicates move once, and moved entries keep their
// list order whatever order the rows came in.
void TvxColumnChoice::move(QStringList &from, QStringList &to, QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Positions outside the list are skipped in both loops.
    for (int r : rows)
        if (r >= 0 && r < from.size())
            to << from[r];
    // Removal runs from the highest row down so earlier indices stay valid. For example, from
    // [a,b,c,d] with rows {3,1,1}, the rows become {1,3}, b and d are appended, and from becomes
    // [a,c].
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it >= 0 && *it < from.size())
            from.removeAt(*it);
}

void TvxColumnChoice::add(QList<int> selectableRows)
{
    move(m_selectable, m_shown, std::move(selectableRows));
}

void TvxColumnChoice::remove(QList<int> shownRows)
{
    move(m_shown, m_selectable, std::move(shownRows));
}

void TvxColumnChoice::addAll()
{
    // Everything moves across in its current order, after what is already there.
    m_shown += m_selectable;
    m_selectable.clear();
}

void TvxColumnChoice::removeAll()
{
    m_selectable += m_shown;
    m_shown.clear();
}

bool TfrmFieldList::Execute(QWidget *parent, VxConnection *connection, const QString &owner,
                            const QString &table, QStringList &columns)
{
    // Without a connection there are no columns to offer, so the caller's list is kept.
    if (!connection)
        return false;
    QStringList tableColumns;
    for (const QStringList &row :
         connection->queryRows(QString::fromLatin1(TvxColumnChoice::columnQuery()),
                               {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), table}}))
        tableColumns << row.value(0);
    const QString caption = QStringLiteral("項目一覧 - ") + owner + u'.' + table +
                            QStringLiteral(" @ ") + connection->connectString();
    TfrmFieldList dialog(parent, caption, tableColumns, columns);
    loadDialogPlacement(&dialog, QLatin1String(kPlacementKey));
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The placement is saved whether the user chose or closed.
    saveDialogPlacement(&dialog, QLatin1String(kPlacementKey));
    // An empty choice counts as no answer, so `columns` stays as the caller passed it.
    if (!ok || dialog.choice().shown().isEmpty())
        return false;
    columns = dialog.choice().shown();
    return true;
}

TfrmFieldList::TfrmFieldList(QWidget *parent, const QString &caption,
                             const QStringList &tableColumns, const QStringList &given)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFieldList"));
    setWindowTitle(caption);
    m_choice.load(tableColumns, given);

    auto *root = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    // Builds a titled list with multi-selection, under this dialog's event filter, and adds it to
    // the row of lists.
    auto listColumn = [this, lists](const char *name, const QString &title) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(title, this));
        auto *list = new QListWidget(this);
        list->setObjectName(QLatin1String(name));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->installEventFilter(this);
        box->addWidget(list, 1);
        lists->addLayout(box, 1);
        return list;
    };
    lstShown = listColumn("lstShown", QStringLiteral("表示する項目"));
    auto *tools = new QVBoxLayout;
    tools->addStretch();
    auto tool = [this, tools](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->addWidget(b);
        return b;
    };
    btnAddAll = tool("btnAddAll", QStringLiteral("全て追加"));
    btnAdd = tool("btnAdd", QStringLiteral("追加"));
    btnDel = tool("btnDel", QStringLiteral("削除"));
    btnDelAll = tool("btnDelAll", QStringLiteral("全て削除"));
    tools->addStretch();
    // Inserted at index 1, the buttons sit between the shown list, already added, and the
    // selectable list, added next.
    lists->insertLayout(1, tools);
    lstSelectable = listColumn("lstSelectable", QStringLiteral("選択可能な項目"));
    root->addLayout(lists, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSelect = new QPushButton(QStringLiteral("選択(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    resize(420, 360);

    connect(btnAddAll, &QToolButton::clicked, this, [this] {
        m_choice.addAll();
        refill();
    });
    connect(btnDelAll, &QToolButton::clicked, this, [this] {
        m_choice.removeAll();
        refill();
    });
    connect(btnAdd, &QToolButton::clicked, this, [this] {
        m_choice.add(selectedRows(lstSelectable));
        refill();
    });
    connect(btnDel, &QToolButton::clicked, this, [this] {
        m_choice.remove(selectedRows(lstShown));
        refill();
    });
    // A double-click goes through the same button as a click, so the move and the refill happen
    // once, in one place.
    connect(lstSelectable, &QListWidget::itemDoubleClicked, btnAdd, &QToolButton::click);
    connect(lstShown, &QListWidget::itemDoubleClicked, btnDel, &QToolButton::click);
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The widgets start out filled from the choice that load() built.
    refill();
}

bool TfrmFieldList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the selectable list adds and Delete in the shown list removes. Returning true
        // keeps the list from handling the key as well.
        if (watched == lstSelectable && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            btnAdd->click();
            return true;
        }
        if (watched == lstShown && key == Qt::Key_Delete) {
            btnDel->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Rows come in selection order; move() sorts them.
QList<int> TfrmFieldList::selectedRows(const QListWidget *list)
{
    QList<int> rows;
    for (const QListWidgetItem *item : list->selectedItems())
        rows << list->row(item);
    return rows;
}

// Both lists are rebuilt from the choice, which drops the current selection.
void TfrmFieldList::refill()
{
    lstShown->clear();
    lstShown->addItems(m_choice.shown());
    lstSelectable->clear();
    lstSelectable->addItems(m_choice.selectable());
}
