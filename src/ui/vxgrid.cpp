/*
 * Provides two table widgets. TvxStringGrid is a QTableWidget of text cells whose per-column
 * editor kind is chosen by StringGridDelegate, and it compares its cells with a snapshot from
 * recordBaseline to report edits. TvxDBGrid is a QTableView that speaks in records and fields:
 * when isTransposed() is true records run along columns, and recordOf, fieldOf and viewIndex
 * translate between view positions and records. TvxDBGridV shows its data model directly and
 * TvxDBGridH shows it through a transposing proxy, and both fetch more records while the last
 * loaded one is on screen.
 */
#include "ui/vxgrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTransposeProxyModel>

// A size of zero or less falls back to 10 points; both grids use this so cells render in a
// fixed-pitch face.
QFont gridFont(const QString &family, int pointSize)
{
    QFont f(family, pointSize > 0 ? pointSize : 10);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

namespace {

class StringGridDelegate : public QStyledItemDelegate
{
public:
    explicit StringGridDelegate(TvxStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // ReadOnlyCell returns no widget, so the cell stays uneditable even when an edit trigger
        // fires.
        switch (m_grid->columnEditor(index.column())) {
        case TvxStringGrid::ReadOnlyCell:
            return nullptr;
        case TvxStringGrid::UpperEditor: {
            auto *edit = new TvxStrEdit(parent);
            edit->setForceUpper(true);
            edit->setFrame(false);
            return edit;
        }
        case TvxStringGrid::NumberEditor: {
            auto *edit = new TvxNumEdit(parent);
            edit->setAllowNegative(true);
            edit->setFrame(false);
            return edit;
        }
        case TvxStringGrid::ComboEditor: {
            auto *combo = new TvxComboBox(parent);
            combo->setEditable(m_grid->columnComboEditable(index.column()));
            combo->addItems(m_grid->columnItems(index.column()));
            return combo;
        }
        case TvxStringGrid::TextEditor:
            break;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        // Combo boxes are tried before QLineEdit-based editors; the cell's edit text goes in as a
        // plain string, and any other editor falls back to the base delegate.
        if (auto *combo = qobject_cast<TvxComboBox *>(editor))
            combo->setText(text);
        else if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(text);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The text is written back with EditRole, so even a number editor stores a string.
        if (auto *combo = qobject_cast<TvxComboBox *>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (auto *edit = qobject_cast<QLineEdit *>(editor))
            model->setData(index, edit->text(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TvxStringGrid *m_grid;
};

} // namespace

TvxStringGrid::TvxStringGrid(QWidget *parent) : TvxStringGrid(0, 0, parent) {}

TvxStringGrid::TvxStringGrid(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    setItemDelegate(new StringGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

QString TvxStringGrid::cell(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    // A cell with no item reads as empty, so a missing item and empty text compare equal in the
    // baseline checks.
    return it ? it->text() : QString();
}

void TvxStringGrid::setCell(int row, int column, const QString &text)
{
    // Writes outside the grid are ignored rather than growing it; a cell gets its item on first
    // write.
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return;
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

QStringList TvxStringGrid::rowTexts(int row) const
{
    QStringList texts;
    texts.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        texts.append(cell(row, c));
    return texts;
}

void TvxStringGrid::setRowTexts(int row, const QStringList &texts)
{
    // Missing list entries clear their cells and extra entries are dropped.
    for (int c = 0; c < columnCount(); ++c)
        setCell(row, c, texts.value(c));
}

int TvxStringGrid::appendRow(const QStringList &texts)
{
    const int row = rowCount();
    insertRow(row);
    setRowTexts(row, texts);
    return row;
}

void TvxStringGrid::setColumnTitles(const QStringList &titles)
{
    // Grows the column count to fit the titles but never shrinks it.
    if (columnCount() < titles.size())
        setColumnCount(int(titles.size()));
    setHorizontalHeaderLabels(titles);
}

void TvxStringGrid::applyGridFont(const QString &family, int pointSize)
{
    setFont(gridFont(family, pointSize));
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
}

void TvxStringGrid::setColumnEditor(int column, EditorKind kind, const QStringList &items,
                                    bool editableCombo)
{
    m_editors.insert(column, ColumnEditor{kind, items, editableCombo});
}

TvxStringGrid::EditorKind TvxStringGrid::columnEditor(int column) const
{
    return m_editors.value(column).kind;
}

QStringList TvxStringGrid::columnItems(int column) const
{
    return m_editors.value(column).items;
}

bool TvxStringGrid::columnComboEditable(int column) const
{
    return m_editors.value(column).editable;
}

void TvxStringGrid::recordBaseline()
{
    // Call after loading rows; the modification checks compare against this snapshot.
    m_baseline.clear();
    m_baseline.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r)
        m_baseline.append(rowTexts(r));
}

bool TvxStringGrid::isModified() const
{
    if (rowCount() != m_baseline.size())
        return true;
    for (int r = 0; r < rowCount(); ++r) {
        if (isRowModified(r))
            return true;
    }
    return false;
}

bool TvxStringGrid::isEmpty() const
{
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (!isBlankText(cell(r, c)))
                return false;
        }
    }
    return true;
}

bool TvxStringGrid::isCellModified(int row, int column) const
{
    // Rows past the snapshot are new and always count as modified; a column past the stored row
    // compares with an empty string.
    if (row < 0 || row >= m_baseline.size())
        return true;
    return cell(row, column) != m_baseline.at(row).value(column);
}

bool TvxStringGrid::isRowModified(int row) const
{
    if (row < 0 || row >= m_baseline.size())
        return true;
    // Covers columns added or removed since the snapshot. Example: a stored row of 3 texts in a
    // grid now 2 columns wide also checks column 2, where cell() is empty, so the row is modified
    // if that stored text was not.
    const int columns = qMax(columnCount(), int(m_baseline.at(row).size()));
    for (int c = 0; c < columns; ++c) {
        if (isCellModified(row, c))
            return true;
    }
    return false;
}

QString TvxStringGrid::baselineCell(int row, int column) const
{
    return m_baseline.value(row).value(column);
}

// ---------------------------------------------------------------------------------

TvxGridDelegate::TvxGridDelegate(TvxDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TvxGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // NULL cells keep their normal background and selection, drawn with the text cleared, then get
    // the marker in blue on top.
    if (m_grid->m_showNull && index.data(VxIsNullRole).toBool()) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : m_grid->style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(QColor(Qt::blue));
        const QRect textRect = opt.rect.adjusted(2, 2, -2, 0);
        // Left unless the model aligns the cell to the right.
        const int align = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight
                              ? Qt::AlignRight
                              : Qt::AlignLeft;
        painter->drawText(textRect, align | Qt::AlignTop | Qt::TextSingleLine,
                          QStringLiteral("(NULL)"));
        painter->restore();
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // The cell painter draws over every cell, NULL or not, clipped to it and given its record,
    // field and data-model index; save and restore keep its state out of other cells.
    if (m_grid->m_cellPainter) {
        painter->save();
        painter->setClipRect(option.rect);
        m_grid->m_cellPainter(painter, option.rect, m_grid->recordOf(index), m_grid->fieldOf(index),
                              m_grid->sourceIndex(index));
        painter->restore();
    }
}

TvxDBGrid::TvxDBGrid(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new TvxGridDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    applyEditTriggers();
}

void TvxDBGrid::attachModel(QAbstractItemModel *dataModel, QAbstractItemModel *viewModel)
{
    // Records and fields are counted in dataModel; the view shows viewModel, which is the same
    // model or a transposing proxy of it.
    m_dataModel = dataModel;
    // setModel leaves the previous selection model to its owner: that is us.
    QItemSelectionModel *previous = selectionModel();
    setModel(viewModel);
    if (previous && previous != selectionModel())
        previous->deleteLater();
    // A fresh model may hold fewer records than fit, so loading continues until the viewport is
    // filled.
    fetchWhileVisible();
}

int TvxDBGrid::recordOf(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return -1;
    // Example: in a transposed grid the view index at row 2, column 5 is record 5, field 2;
    // otherwise record 2, field 5.
    return isTransposed() ? viewIndex.column() : viewIndex.row();
}

int TvxDBGrid::fieldOf(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return -1;
    return isTransposed() ? viewIndex.row() : viewIndex.column();
}

int TvxDBGrid::recordCount() const
{
    return m_dataModel ? m_dataModel->rowCount() : 0;
}

int TvxDBGrid::fieldCount() const
{
    return m_dataModel ? m_dataModel->columnCount() : 0;
}

int TvxDBGrid::currentRecord() const
{
    return recordOf(currentIndex());
}

int TvxDBGrid::currentField() const
{
    return fieldOf(currentIndex());
}

QModelIndex TvxDBGrid::viewIndex(int record, int field) const
{
    if (!model())
        return {};
    return isTransposed() ? model()->index(field, record) : model()->index(record, field);
}

void TvxDBGrid::setCurrentCell(int record, int field)
{
    const QModelIndex index = viewIndex(record, field);
    if (index.isValid())
        setCurrentIndex(index);
}

QModelIndex TvxDBGrid::sourceIndex(const QModelIndex &viewIdx) const
{
    if (!viewIdx.isValid() || !m_dataModel)
        return {};
    // Valid because the view model only swaps rows and columns, so the same record and field
    // address the data model directly.
    return m_dataModel->index(recordOf(viewIdx), fieldOf(viewIdx));
}

QList<int> TvxDBGrid::selectedRecords() const
{
    QList<int> records;
    if (!selectionModel() || !model())
        return records;
    // Only whole records count: the current cell alone is no record selection.
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        // Every row, or column when transposed, that a range touches is a candidate; after sort
        // and dedupe only fully selected records are kept. Example: one selected cell in record 3
        // makes 3 a candidate, dropped because the rest of that record is not selected.
        const int first = isTransposed() ? range.left() : range.top();
        const int last = isTransposed() ? range.right() : range.bottom();
        for (int r = first; r <= last; ++r)
            records.append(r);
    }
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    records.removeIf([this](int record) { return !isRecordSelected(record); });
    return records;
}

bool TvxDBGrid::isRecordSelected(int record) const
{
    if (!selectionModel() || !model())
        return false;
    return isTransposed() ? selectionModel()->isColumnSelected(record)
                          : selectionModel()->isRowSelected(record);
}

void TvxDBGrid::selectRecord(int record, bool select)
{
    if (!selectionModel() || record < 0 || record >= recordCount())
        return;
    // The Rows or Columns flag widens the change from field 0 to the whole record in view order.
    const auto flags = (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                       (isTransposed() ? QItemSelectionModel::Columns : QItemSelectionModel::Rows);
    selectionModel()->select(viewIndex(record, 0), flags);
}

void TvxDBGrid::selectAllRecords()
{
    if (!m_dataModel || !selectionModel())
        return;
    // Every record of the dataset: the rest is fetched first.
    while (m_dataModel->canFetchMore(QModelIndex()))
        m_dataModel->fetchMore(QModelIndex());
    if (recordCount() == 0 || fieldCount() == 0)
        return;
    // Given in view coordinates, so a transposed grid selects from column 0 to the last record's
    // column; ClearAndSelect replaces any earlier selection.
    const QItemSelection all(viewIndex(0, 0), viewIndex(recordCount() - 1, fieldCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void TvxDBGrid::clearRecordSelection()
{
    if (selectionModel())
        selectionModel()->clearSelection();
}

void TvxDBGrid::setEditing(bool on)
{
    m_editing = on;
    // Turning editing off also closes an open editor and drops its text.
    if (!on)
        cancelCellEditor();
    applyEditTriggers();
}

void TvxDBGrid::setAlwaysShowEditor(bool on)
{
    m_alwaysShowEditor = on;
    applyEditTriggers();
}

void TvxDBGrid::applyEditTriggers()
{
    if (!m_editing) {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        return;
    }
    // With m_alwaysShowEditor, moving the current cell or clicking a selected one opens an editor
    // as well.
    EditTriggers triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed;
    if (m_alwaysShowEditor)
        triggers |= QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked;
    setEditTriggers(triggers);
}

bool TvxDBGrid::isCellEditorOpen() const
{
    return state() == QAbstractItemView::EditingState;
}

QWidget *TvxDBGrid::cellEditor() const
{
    if (!isCellEditorOpen())
        return nullptr;
    // Delegate editors need not be index widgets, so the focused widget is the fallback; the grid
    // itself is never returned.
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        editor = focusWidget();
    return editor != this ? editor : nullptr;
}

bool TvxDBGrid::cellEditorAllSelected() const
{
    // With no editor open the cell counts as fully selected; a line edit counts when empty or
    // wholly selected, any other editor never.
    if (!isCellEditorOpen())
        return true;
    if (auto *edit = qobject_cast<const QLineEdit *>(cellEditor()))
        return edit->text().isEmpty() || edit->selectedText() == edit->text();
    return false;
}

bool TvxDBGrid::cellEditorChanged() const
{
    const QWidget *editor = cellEditor();
    if (auto *edit = qobject_cast<const QLineEdit *>(editor))
        return edit->text() != model()->data(currentIndex(), Qt::EditRole).toString();
    // An editor whose text cannot be read is taken as changed: asking costs less than
    // losing it.
    return editor != nullptr;
}

void TvxDBGrid::commitCellEditor()
{
    if (QWidget *editor = cellEditor()) {
        // commitData writes the editor's text to the model before closeEditor removes it;
        // cancelCellEditor skips that and reverts.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TvxDBGrid::cancelCellEditor()
{
    if (QWidget *editor = cellEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

int TvxDBGrid::fieldWidth(int field) const
{
    // Fields are rows in a transposed grid, so no width applies: -1 is returned and setFieldWidth
    // does nothing.
    return isTransposed() ? -1 : columnWidth(field);
}

void TvxDBGrid::setFieldWidth(int field, int width)
{
    if (!isTransposed())
        setColumnWidth(field, width);
}

void TvxDBGrid::setDefaultColumnWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(width);
}

void TvxDBGrid::setShowNull(bool on)
{
    m_showNull = on;
    viewport()->update();
}

void TvxDBGrid::applyGridFont(const QString &family, int pointSize)
{
    setFont(gridFont(family, pointSize));
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
}

QString TvxDBGrid::fieldTitle(int field) const
{
    if (!m_dataModel)
        return {};
    return m_dataModel->headerData(field, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TvxDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A larger viewport may have room for records not yet loaded.
    fetchWhileVisible();
}

void TvxDBGrid::keyPressEvent(QKeyEvent *event)
{
    QTableView::keyPressEvent(event);
    // Keyboard moves past the last loaded record do not always reach the scroll bar's
    // end, where the view would fetch by itself.
    fetchWhileVisible();
}

void TvxDBGrid::fetchWhileVisible()
{
    if (!m_dataModel || !model())
        return;
    // Bounded: a model that claims more but delivers nothing must not hang the view.
    for (int guard = 0; guard < 64 && m_dataModel->canFetchMore(QModelIndex()); ++guard) {
        const int records = recordCount();
        // With no records there is no cell to measure, so a batch is fetched at once.
        if (records > 0) {
            const QRect last = visualRect(viewIndex(records - 1, 0));
            const bool visible = isTransposed() ? last.left() < viewport()->width()
                                                : last.top() < viewport()->height();
            if (!last.isValid() || !visible)
                return;
        }
        m_dataModel->fetchMore(QModelIndex());
        if (recordCount() == records)
            return;
    }
}

TvxDBGridV::TvxDBGridV(QWidget *parent) : TvxDBGrid(parent)
{
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(section, fieldTitle(section)); });
}

void TvxDBGridV::setDataModel(QAbstractItemModel *model)
{
    attachModel(model, model);
}

TvxDBGridH::TvxDBGridH(QWidget *parent)
    : TvxDBGrid(parent), m_transpose(new QTransposeProxyModel(this))
{
    // Fields are rows here, so the vertical header carries field titles and its clicks report the
    // field.
    verticalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultSectionSize(80);
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(section, fieldTitle(section)); });
    // Records extend to the right, so horizontal scrolling is what brings unloaded ones into view.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { fetchWhileVisible(); });
}

void TvxDBGridH::setDataModel(QAbstractItemModel *model)
{
    m_transpose->setSourceModel(model);
    // A null model leaves the view with no model instead of an empty proxy.
    attachModel(model, model ? m_transpose : nullptr);
}
