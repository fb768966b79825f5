/*
 * A panel with two list boxes on which the user builds an ordered list of key columns from a
 * table's columns. Callers fill the table list with setTableColumns and preset or read the key
 * with setKeyColumns and keyColumns. The buttons, double clicks and the keys caught in eventFilter
 * all end in add or remove. Those two emit changed only when the key list really grew or shrank.
 */
#include "frames/keycolumns.h"

#include "ui/vxedit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Collects the texts in list order, so keyColumns returns the columns in the order in which they
// were added.
QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QListWidget *columnList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    // Extended selection lets several columns move at once with Shift or Ctrl; add and remove act
    // on every selected item.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

} // namespace

TvxKeyColumnPicker::TvxKeyColumnPicker(QWidget *parent, bool allButtons) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlKeyColumns"));
    auto *cols = new QHBoxLayout(this);
    cols->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("インデックスの列"), this));
    lstIdxCol = columnList(this, "lstIdxCol");
    left->addWidget(lstIdxCol);
    cols->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    // The all-buttons exist only when asked for, so btnInsAll and btnDelAll stay null otherwise
    // and must be checked before use.
    if (allButtons) {
        btnInsAll = textToolButton(this, "btnInsAll", QStringLiteral("全て追加"));
        buttons->addWidget(btnInsAll);
        connect(btnInsAll, &QToolButton::clicked, this, [this] { add(true); });
    }
    btnIns = textToolButton(this, "btnIns", QStringLiteral("追加"));
    btnDel = textToolButton(this, "btnDel", QStringLiteral("削除"));
    buttons->addWidget(btnIns);
    buttons->addWidget(btnDel);
    if (allButtons) {
        btnDelAll = textToolButton(this, "btnDelAll", QStringLiteral("全て削除"));
        buttons->addWidget(btnDelAll);
        connect(btnDelAll, &QToolButton::clicked, this, [this] { remove(true); });
    }
    buttons->addStretch();
    cols->addLayout(buttons);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("テーブルの列"), this));
    lstTabCol = columnList(this, "lstTabCol");
    right->addWidget(lstTabCol);
    cols->addLayout(right, 1);

    connect(btnIns, &QToolButton::clicked, this, [this] { add(false); });
    connect(btnDel, &QToolButton::clicked, this, [this] { remove(false); });
    connect(lstTabCol, &QListWidget::itemDoubleClicked, this, [this] { add(false); });
    connect(lstIdxCol, &QListWidget::itemDoubleClicked, this, [this] { remove(false); });
    // The filters send Enter on the table list to add and Delete on the key list to remove; every
    // other key passes through unchanged.
    lstTabCol->installEventFilter(this);
    lstIdxCol->installEventFilter(this);
}

QStringList TvxKeyColumnPicker::keyColumns() const
{
    return itemTexts(lstIdxCol);
}

void TvxKeyColumnPicker::setKeyColumns(const QStringList &columns)
{
    lstIdxCol->clear();
    lstIdxCol->addItems(columns);
}

QStringList TvxKeyColumnPicker::tableColumns() const
{
    return itemTexts(lstTabCol);
}

void TvxKeyColumnPicker::setTableColumns(const QStringList &columns)
{
    lstTabCol->clear();
    lstTabCol->addItems(columns);
}

void TvxKeyColumnPicker::clear()
{
    lstTabCol->clear();
    lstIdxCol->clear();
}

void TvxKeyColumnPicker::add(bool all)
{
    // Columns already in the key are skipped, so a second add of the same selection adds nothing.
    // Selected columns are appended in table order: selecting C and then A from A, B, C appends A
    // and then C.
    const QStringList present = keyColumns();
    bool added = false;
    for (int i = 0; i < lstTabCol->count(); ++i) {
        QListWidgetItem *item = lstTabCol->item(i);
        if ((all || item->isSelected()) && !present.contains(item->text())) {
            lstIdxCol->addItem(item->text());
            added = true;
        }
    }
    if (added)
        emit changed();
}

void TvxKeyColumnPicker::remove(bool all)
{
    const int before = lstIdxCol->count();
    if (all)
        lstIdxCol->clear();
    else
        qDeleteAll(lstIdxCol->selectedItems());
    // Comparing counts keeps changed silent when nothing was selected or the key was already
    // empty.
    if (lstIdxCol->count() != before)
        emit changed();
}

bool TvxKeyColumnPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == lstTabCol && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            add(false);
            // Returning true consumes the key, so the list widget does not also handle it.
            return true;
        }
        if (watched == lstIdxCol && key == Qt::Key_Delete) {
            remove(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
