/*
 * A flat, sortable item list and a tree widget share one text ordering. Right-aligned columns sort
 * by number, and every other column sorts case-insensitively with a case-sensitive tie-break.
 * TvxListModel holds TvxListItem rows (texts, check states, image indices, user data) and keeps
 * them ordered by its sort column. Between beginUpdate and endUpdate, added items are buffered,
 * inserted in one step and then re-sorted together. TvxListView shows the model as a rootless
 * QTreeView whose header clicks drive the model's sort. TvxTreeView keeps image indices in item
 * data and composes state plus image icons itself. Both views copy the selected first-column
 * captions on the Copy key.
 */
#include "ui/vxlist.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <numeric>
#include <string>

namespace VxSort {

// Commas are removed and blanks trimmed before parsing. For example, " 1,234.5 " gives 1234.5 and
// returns true, while "n/a" stores 0 and returns false.
bool numberKey(const QString &text, double *value)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double v = plain.trimmed().toDouble(&ok);
    *value = ok ? v : 0.0;
    return ok;
}

// Three-way result (<0, 0, >0), used by TvxTreeItem and by single inserts into the list model. In
// numeric mode, text that does not parse sorts before any number, and two unparsable texts compare
// equal. For example, "abc" against "5" returns -1.
int compareTexts(const QString &a, const QString &b, bool numeric)
{
    if (numeric) {
        double va = 0, vb = 0;
        const bool oka = numberKey(a, &va);
        const bool okb = numberKey(b, &vb);
        if (oka != okb)
            return oka ? 1 : -1;
        if (va != vb)
            return va < vb ? -1 : 1;
        return 0;
    }
    // The case-sensitive tie-break gives "ABC" and "abc" a fixed order ("ABC" first, as 'A' <
    // 'a'), so they never compare equal.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c : QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace VxSort

namespace {

// A state image left of the item image, as one icon.
QIcon composeIcons(const QIcon &state, const QIcon &image)
{
    // The combined pixmap is as wide as both images and as tall as the taller one.
    const QPixmap left = state.pixmap(16, 16);
    const QPixmap right = image.pixmap(16, 16);
    QPixmap both(left.width() + right.width(), qMax(left.height(), right.height()));
    // Transparent fill keeps any area not covered by the shorter image see-through.
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width(), 0, right);
    painter.end();
    return QIcon(both);
}

} // namespace

TvxListModel::TvxListModel(QObject *parent) : QAbstractTableModel(parent) {}

// Alignments are only ever grown, with AlignLeft, so alignments set ahead for untitled columns
// survive. A sort column past the new titles falls back to 0, or to -1 when there are no titles.
void TvxListModel::setColumns(const QStringList &titles)
{
    beginResetModel();
    m_titles = titles;
    while (m_alignments.size() < titles.size())
        m_alignments.append(Qt::AlignLeft);
    if (m_sortColumn >= titles.size())
        m_sortColumn = titles.isEmpty() ? -1 : 0;
    endResetModel();
}

void TvxListModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    // A column may get its alignment before it has a title, but the header is only told about
    // titled columns.
    while (m_alignments.size() <= column)
        m_alignments.append(Qt::AlignLeft);
    m_alignments[column] = alignment;
    if (column < m_titles.size())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

// Unset columns read as AlignLeft. Right alignment is also what switches sorting to numeric, in
// addItem, applySort and TvxTreeItem.
Qt::Alignment TvxListModel::columnAlignment(int column) const
{
    return m_alignments.value(column, Qt::AlignLeft);
}

// The map value is the tristate flag; flags() and data() read it. No signal is emitted, so views
// see the change only on their next query.
void TvxListModel::setCheckColumn(int column, bool enabled, bool tristate)
{
    if (enabled)
        m_checkColumns.insert(column, tristate);
    else
        m_checkColumns.remove(column);
}

// Drops any buffered pending items as well, and sorts after the reset, which is a separate layout
// change.
void TvxListModel::setItems(QList<TvxListItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    m_pending.clear();
    endResetModel();
    applySort();
}

void TvxListModel::beginUpdate()
{
    // Nesting counter: only the matching outermost endUpdate commits.
    ++m_updateDepth;
}

void TvxListModel::endUpdate()
{
    // An unmatched endUpdate at depth 0 is ignored. For example, begin, begin, end leaves depth 1
    // and returns; the next end reaches 0 and commits.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // Even with nothing buffered the list is re-sorted, so texts changed through setText during
    // the batch are put back in order.
    if (m_pending.isEmpty()) {
        applySort();
        return;
    }
    // Buffered items are appended as one row insert at the end, and the whole list is then sorted.
    const int first = int(m_items.size());
    beginInsertRows(QModelIndex(), first, first + int(m_pending.size()) - 1);
    m_items.append(std::move(m_pending));
    // Reset explicitly after the move so the buffer is known to be empty.
    m_pending = {};
    endInsertRows();
    applySort();
}

int TvxListModel::addItem(const QStringList &texts, int image, const QVariant &data)
{
    TvxListItem item;
    item.texts = texts;
    item.image = image;
    item.data = data;
    return addItem(std::move(item));
}

int TvxListModel::addItem(TvxListItem item)
{
    // During an update the returned row is where the item will be appended, not its final place.
    // For example, with 10 rows and 2 pending, this add returns 12, and endUpdate's sort may then
    // move it.
    if (m_updateDepth > 0) {
        m_pending.append(std::move(item));
        return int(m_items.size() + m_pending.size()) - 1;
    }
    // A single item goes to its place in the current sort, after its equals.
    int row = int(m_items.size());
    // upper_bound needs m_items already ordered by the current column and order, which applySort
    // maintains. It yields the first row that sorts strictly after the key, so ties go last. For
    // example, ascending numeric "1","2","2","3" with key "2" gives row 3.
    if (m_sortColumn >= 0) {
        const int column = m_sortColumn;
        const bool numeric = columnAlignment(column) & Qt::AlignRight;
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        const QString key = item.texts.value(column);
        auto it = std::upper_bound(
            m_items.cbegin(), m_items.cend(), key, [&](const QString &k, const TvxListItem &other) {
                const int c = VxSort::compareTexts(k, other.texts.value(column), numeric);
                // Flipping the test for descending lets the same upper_bound search a list kept in
                // reverse order.
                return descending ? c > 0 : c < 0;
            });
        row = int(it - m_items.cbegin());
    }
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, std::move(item));
    endInsertRows();
    return row;
}

void TvxListModel::clear()
{
    beginResetModel();
    m_items.clear();
    m_pending.clear();
    endResetModel();
}

bool TvxListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Rejects child parents, negative rows, non-positive counts and ranges past the end; buffered
    // pending items are not counted.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_items.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_items.remove(row, count);
    endRemoveRows();
    return true;
}

QString TvxListModel::text(int row, int column) const
{
    // Out-of-range rows, and columns beyond the item's texts, give an empty string.
    if (row < 0 || row >= m_items.size())
        return {};
    return m_items.at(row).texts.value(column);
}

void TvxListModel::setText(int row, int column, const QString &text)
{
    // Texts are padded with empty strings up to the column. The row keeps its place until the next
    // applySort.
    if (row < 0 || row >= m_items.size() || column < 0)
        return;
    QStringList &texts = m_items[row].texts;
    while (texts.size() <= column)
        texts.append(QString());
    texts[column] = text;
    const QModelIndex idx = index(row, column);
    emit dataChanged(idx, idx, {Qt::DisplayRole});
}

Qt::CheckState TvxListModel::checkState(int row, int column) const
{
    if (row < 0 || row >= m_items.size())
        return Qt::Unchecked;
    return m_items.at(row).checks.value(column, Qt::Unchecked);
}

void TvxListModel::setCheckState(int row, int column, Qt::CheckState state)
{
    // Check states are padded with Unchecked. Nothing happens when the state is unchanged;
    // otherwise dataChanged and then checkChanged are emitted.
    if (row < 0 || row >= m_items.size() || column < 0)
        return;
    QList<Qt::CheckState> &checks = m_items[row].checks;
    while (checks.size() <= column)
        checks.append(Qt::Unchecked);
    if (checks[column] == state)
        return;
    checks[column] = state;
    const QModelIndex idx = index(row, column);
    emit dataChanged(idx, idx, {Qt::CheckStateRole});
    emit checkChanged(row, column, state);
}

void TvxListModel::setImage(int row, int image)
{
    if (row < 0 || row >= m_items.size())
        return;
    // Images only decorate column 0, so only that cell is reported changed.
    m_items[row].image = image;
    const QModelIndex idx = index(row, 0);
    emit dataChanged(idx, idx, {Qt::DecorationRole});
}

void TvxListModel::setStateImage(int row, int stateImage)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row].stateImage = stateImage;
    const QModelIndex idx = index(row, 0);
    emit dataChanged(idx, idx, {Qt::DecorationRole});
}

int TvxListModel::findCaption(const QString &caption) const
{
    // Linear scan returning the first row whose column-0 text matches, or -1; pending items are
    // not searched.
    for (int r = 0; r < m_items.size(); ++r) {
        if (m_items.at(r).texts.value(0) == caption)
            return r;
    }
    return -1;
}

void TvxListModel::sort(int column, Qt::SortOrder order)
{
    // Column -1 records "no sort" and leaves the current order as is.
    m_sortColumn = column;
    m_sortOrder = order;
    applySort();
}

// Sorts a permutation of row numbers instead of the items, then moves each item once and remaps
// persistent indexes. stable_sort keeps ties in their current order, so repeated sorts do not
// shuffle equal rows.
void TvxListModel::applySort()
{
    const int column = m_sortColumn;
    const int n = int(m_items.size());
    if (column < 0 || n < 2)
        return;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (columnAlignment(column) & Qt::AlignRight) {
        // Keys are parsed once; the comparisons then only touch doubles.
        std::vector<double> keys(n);
        std::vector<char> valid(n);
        for (int i = 0; i < n; ++i)
            valid[i] = VxSort::numberKey(m_items.at(i).texts.value(column), &keys[i]);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Unparsable rows come first when ascending and last when descending.
            if (valid[a] != valid[b])
                return descending ? valid[a] > valid[b] : valid[a] < valid[b];
            // Descending uses > rather than reversing the result, so equal numbers keep their
            // relative order.
            return descending ? keys[a] > keys[b] : keys[a] < keys[b];
        });
    } else {
        // Case-folded once, so that the comparisons are plain ordinal ones; the same
        // order as compareTexts. Texts whose folded form is Latin-1 (names nearly
        // always are) are compared as bytes: short ones need no allocation at all.
        std::vector<QString> keys(n);
        std::vector<std::string> bytes(n);
        bool latin1 = true;
        // The loop stops at the first text whose folded form leaves Latin-1, and the other path
        // then takes over.
        for (int i = 0; i < n && latin1; ++i) {
            keys[i] = m_items.at(i).texts.value(column);
            std::string &b = bytes[i];
            b.reserve(size_t(keys[i].size()));
            for (QChar ch : std::as_const(keys[i])) {
                // Folding is per UTF-16 unit; surrogate halves lie above 0xFF, so any text outside
                // the BMP forces the other path.
                const char32_t f = QChar::toCaseFolded(char32_t(ch.unicode()));
                if (f > 0xFF) {
                    latin1 = false;
                    break;
                }
                b.push_back(char(f));
            }
        }
        if (latin1) {
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                // For folded values up to 0xFF, byte order matches ordinal QString order. Equal
                // folded keys fall back to the case-sensitive original, as in compareTexts.
                int c = bytes[a].compare(bytes[b]);
                if (c == 0)
                    c = QString::compare(keys[a], keys[b], Qt::CaseSensitive);
                return descending ? c > 0 : c < 0;
            });
        } else {
            std::vector<QString> folded(n);
            // Keys are rebuilt for every row because the first loop may have stopped early and
            // left later keys empty.
            for (int i = 0; i < n; ++i) {
                keys[i] = m_items.at(i).texts.value(column);
                folded[i] = keys[i].toCaseFolded();
            }
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                int c = QString::compare(folded[a], folded[b], Qt::CaseSensitive);
                if (c == 0)
                    c = QString::compare(keys[a], keys[b], Qt::CaseSensitive);
                return descending ? c > 0 : c < 0;
            });
        }
    }
    // An identity permutation means the order is already right, so no layout signals are emitted.
    bool unchanged = true;
    for (int i = 0; i < n && unchanged; ++i)
        unchanged = order[i] == i;
    if (unchanged)
        return;

    // Announced before any item moves so that views can save their persistent indexes first.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(n);
    // Inverts the permutation: order[i] is the old row now at i. For example, order {2,0,1} gives
    // newRowOf {1,2,0}.
    for (int i = 0; i < n; ++i)
        newRowOf[order[i]] = i;
    QList<TvxListItem> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i)
        sorted.append(std::move(m_items[order[i]]));
    m_items = std::move(sorted);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &idx : persistent)
        moved.append(index(newRowOf[idx.row()], idx.column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TvxListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int TvxListModel::columnCount(const QModelIndex &parent) const
{
    // At least one column is reported, so rows still show before any titles are set.
    return parent.isValid() ? 0 : qMax(1, int(m_titles.size()));
}

QIcon TvxListModel::decorationOf(const TvxListItem &item) const
{
    // Indices outside the image lists count as absent; with only one kind present, that icon is
    // returned directly.
    const bool hasState = item.stateImage >= 0 && item.stateImage < m_stateImages.size();
    const bool hasImage = item.image >= 0 && item.image < m_images.size();
    if (!hasState)
        return hasImage ? m_images.at(item.image) : QIcon();
    if (!hasImage)
        return m_stateImages.at(item.stateImage);
    // State image left of the image, composed once per pair.
    const qint64 key = (qint64(item.stateImage) << 32) | quint32(item.image);
    auto it = m_composed.constFind(key);
    if (it != m_composed.constEnd())
        return *it;
    QIcon icon = composeIcons(m_stateImages.at(item.stateImage), m_images.at(item.image));
    m_composed.insert(key, icon);
    return icon;
}

QVariant TvxListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const TvxListItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item.texts.value(index.column());
    case Qt::DecorationRole:
        if (index.column() == 0)
            return decorationOf(item);
        return {};
    case Qt::TextAlignmentRole:
        // Every cell carries its column's alignment, centred vertically.
        return QVariant::fromValue(columnAlignment(index.column()) | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (m_checkColumns.contains(index.column()))
            return int(item.checks.value(index.column(), Qt::Unchecked));
        return {};
    case Qt::UserRole:
        return item.data;
    default:
        return {};
    }
}

bool TvxListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_items.size())
        return false;
    // Check edits go through setCheckState, so checkChanged fires for clicks too.
    if (role == Qt::CheckStateRole && m_checkColumns.contains(index.column())) {
        setCheckState(index.row(), index.column(), Qt::CheckState(value.toInt()));
        return true;
    }
    if (role == Qt::EditRole) {
        // With a caption callback set, a column-0 edit goes only to the callback, and the stored
        // text is left as it was.
        if (index.column() == 0 && m_captionEdited) {
            m_captionEdited(index.row(), value.toString());
            return true;
        }
        setText(index.row(), index.column(), value.toString());
        return true;
    }
    if (role == Qt::UserRole) {
        // User data is stored without any change signal.
        m_items[index.row()].data = value;
        return true;
    }
    return false;
}

QVariant TvxListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only column titles exist; the vertical header has no data.
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_titles.value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(section) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TvxListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only column 0 can be edited, and only when a caption callback exists and the item allows it.
    if (index.column() == 0 && m_captionEdited && index.row() < m_items.size() &&
        m_items.at(index.row()).captionEditable)
        f |= Qt::ItemIsEditable;
    auto it = m_checkColumns.constFind(index.column());
    if (it != m_checkColumns.constEnd()) {
        f |= Qt::ItemIsUserCheckable;
        if (*it)
            f |= Qt::ItemIsUserTristate;
    }
    return f;
}

// ---------------------------------------------------------------------------------

TvxListView::TvxListView(QWidget *parent) : QTreeView(parent), m_model(new TvxListModel(this))
{
    // The view's own sorting stays off; header clicks go to clickColumn, which sorts through the
    // model.
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &TvxListView::clickColumn);
    // A reset (setColumns, setItems, clear) may change the sort column, so the indicator is
    // refreshed.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TvxListView::syncIndicator);
    syncIndicator();
}

void TvxListView::clickColumn(int column)
{
    // The header may have moved its indicator on the click, so it is set back to the model's
    // actual sort.
    if (!m_sortEnabled || column < 0 || column >= m_model->columnCount()) {
        syncIndicator();
        return;
    }
    Qt::SortOrder order = Qt::AscendingOrder;
    // Clicking the sorted column flips the order; any other column starts ascending.
    if (column == m_model->sortColumn())
        order =
            m_model->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_model->sort(column, order);
    syncIndicator();
    // Keeps the current row in view after it moved.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void TvxListView::syncIndicator()
{
    if (m_model->sortColumn() >= 0)
        header()->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
    else
        header()->setSortIndicator(-1, Qt::AscendingOrder);
}

QList<int> TvxListView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // A selected row can appear in several ranges, so sort and unique leave each row once, in
    // ascending order.
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString TvxListView::selectedCaptions() const
{
    // Each caption is followed by a newline, the last one included. An empty selection gives an
    // empty string, and copySelection then leaves the clipboard alone.
    QString text;
    for (int row : selectedRows()) {
        text += m_model->text(row, 0);
        text += QLatin1Char('\n');
    }
    return text;
}

void TvxListView::copySelection()
{
    const QString text = selectedCaptions();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TvxListView::keyPressEvent(QKeyEvent *event)
{
    // Copy is handled before the base class sees the key.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

TvxCheckList::TvxCheckList(QWidget *parent) : TvxListView(parent) {}

void TvxCheckList::setCheckColumns(const QList<int> &columns, const QList<int> &tristateColumns)
{
    // Only adds check columns. The tristate list is applied second, so a column in both lists ends
    // up tristate.
    for (int column : columns)
        listModel()->setCheckColumn(column, true, false);
    for (int column : tristateColumns)
        listModel()->setCheckColumn(column, true, true);
}

// ---------------------------------------------------------------------------------

bool TvxTreeItem::operator<(const QTreeWidgetItem &other) const
{
    // Reads the sort column from the owning view, clamped to 0. An item outside a TvxTreeView
    // compares column 0 as plain text.
    auto *view = qobject_cast<TvxTreeView *>(treeWidget());
    const int column = view ? qMax(0, view->sortColumnIndex()) : 0;
    const bool numeric = view && (view->columnAlignment(column) & Qt::AlignRight);
    return VxSort::compareTexts(text(column), other.text(column), numeric) < 0;
}

TvxTreeView::TvxTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &TvxTreeView::clickColumn);
}

void TvxTreeView::setColumnAlignment(int column, Qt::Alignment alignment)
{
    while (m_alignments.size() <= column)
        m_alignments.append(Qt::AlignLeft);
    m_alignments[column] = alignment;
    if (QTreeWidgetItem *h = headerItem())
        h->setTextAlignment(column, alignment | Qt::AlignVCenter);
}

Qt::Alignment TvxTreeView::columnAlignment(int column) const
{
    return m_alignments.value(column, Qt::AlignLeft);
}

TvxTreeItem *TvxTreeView::addItem(QTreeWidgetItem *parent, const QStringList &texts, int image,
                                  const QVariant &data)
{
    // Created under the given parent, or as a top-level item when there is none.
    auto *item = parent ? new TvxTreeItem(parent, texts) : new TvxTreeItem(this, texts);
    // Only non-left alignments are set, and only for columns given a text.
    for (int c = 0; c < texts.size(); ++c) {
        if (columnAlignment(c) != Qt::AlignLeft)
            item->setTextAlignment(c, columnAlignment(c) | Qt::AlignVCenter);
    }
    setItemImage(item, image);
    if (data.isValid())
        item->setData(0, Qt::UserRole, data);
    return item;
}

namespace {
// Image indices are kept in column 0's item data; a missing value reads as -1.
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int StateImageRole = Qt::UserRole + 2;
} // namespace

void TvxTreeView::setItemImage(QTreeWidgetItem *item, int image)
{
    if (!item)
        return;
    item->setData(0, ImageRole, image);
    updateIcon(item);
}

int TvxTreeView::itemImage(const QTreeWidgetItem *item)
{
    const QVariant v = item ? item->data(0, ImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

void TvxTreeView::setItemStateImage(QTreeWidgetItem *item, int stateImage)
{
    if (!item)
        return;
    item->setData(0, StateImageRole, stateImage);
    updateIcon(item);
}

int TvxTreeView::itemStateImage(const QTreeWidgetItem *item)
{
    const QVariant v = item ? item->data(0, StateImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

// The icon is composed anew on each call, with no cache. Out-of-range indices count as absent, so
// the icon can end up empty.
void TvxTreeView::updateIcon(QTreeWidgetItem *item)
{
    const int image = itemImage(item);
    const int state = itemStateImage(item);
    const bool hasImage = image >= 0 && image < m_images.size();
    const bool hasState = state >= 0 && state < m_stateImages.size();
    if (hasImage && hasState)
        item->setIcon(0, composeIcons(m_stateImages.at(state), m_images.at(image)));
    else if (hasState)
        item->setIcon(0, m_stateImages.at(state));
    else
        item->setIcon(0, hasImage ? m_images.at(image) : QIcon());
}

void TvxTreeView::clickColumn(int column)
{
    if (!m_sortEnabled)
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Same column flips the order; any other column starts ascending.
    if (column == m_sortColumn)
        order = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    setSort(column, order);
}

void TvxTreeView::setSort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    // The indicator is shown only while a column sorts; column -1 keeps the current order.
    header()->setSortIndicatorShown(column >= 0);
    resort();
}

void TvxTreeView::resort()
{
    if (m_sortColumn < 0)
        return;
    // sortItems compares items through TvxTreeItem::operator<.
    sortItems(m_sortColumn, m_sortOrder);
}

QString TvxTreeView::selectedCaptions() const
{
    QString text;
    // In tree order, not in the order of selection.
    QTreeWidgetItemIterator it(const_cast<TvxTreeView *>(this), QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        text += (*it)->text(0);
        text += QLatin1Char('\n');
    }
    return text;
}

void TvxTreeView::copySelection()
{
    const QString text = selectedCaptions();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TvxTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
