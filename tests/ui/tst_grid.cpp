// Data grids over a dataset model that fetches its rows in batches.
#include "ui/vxgrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Rows are made up on demand and handed out in batches, like a dataset's row cache;
// every third NOTE value is NULL.
class BatchModel : public QAbstractTableModel
{
public:
    // Starts with no rows loaded, so a bound view sees zero rows until it asks for a batch;
    // `total` caps the rows and `batch` is how many each fetchMore adds.
    BatchModel(int total, int batch) : m_total(total), m_batch(batch) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Only the root has rows, and only the loaded ones count, so a view has to load more
        // through canFetchMore and fetchMore.
        return parent.isValid() ? 0 : m_loaded;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        // Stays true until all m_total rows are loaded; views call this when they need rows past
        // the end.
        return !parent.isValid() && m_loaded < m_total;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid())
            return;
        // The last batch is clamped. With 1000 rows and 50 per batch, the twentieth fetch adds 50,
        // and any later call gets more == 0 and returns without emitting signals.
        const int more = qMin(m_batch, m_total - m_loaded);
        if (more <= 0)
            return;
        // beginInsertRows has to run before m_loaded changes so views see exactly the new range;
        // the first fetch announces rows 0..49.
        beginInsertRows({}, m_loaded, m_loaded + more - 1);
        m_loaded += more;
        // Counts completed batches; it is public so tests can read it.
        ++fetches;
        endInsertRows();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // NULL cells are column 2 of rows 0, 3, 6 and so on; VxIsNullRole reports this even after
        // the cell is edited.
        const bool isNull = index.column() == 2 && index.row() % 3 == 0;
        if (role == VxIsNullRole)
            return isNull;
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // A stored edit wins over the generated text, even for a NULL cell.
            if (m_edits.contains({index.row(), index.column()}))
                return m_edits.value({index.row(), index.column()});
            if (isNull)
                return {};
            // Row 7, column 1 yields "R7C1".
            return QStringLiteral("R%1C%2").arg(index.row()).arg(index.column());
        }
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        // Edits are kept per (row, column) and are never dropped; dataChanged makes views repaint
        // just that cell.
        m_edits.insert({index.row(), index.column()}, value.toString());
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // The model lets every cell be edited; whether the grid opens an editor is up to the
        // grid's own triggers.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringList({"EMPNO", "ENAME", "NOTE"}).value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    int fetches = 0;

private:
    int m_total;
    int m_batch;
    int m_loaded = 0;
    QHash<QPair<int, int>, QString> m_edits;
};

// Scans the rect including its bottom and right edges. A pixel counts as blue only when blue is
// above 200 and red and green are both below 60, so black text on a white background never
// matches.
bool hasBluePixel(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                return true;
        }
    }
    return false;
}

// Each test gets a fresh 1000-row model with 50-row batches, bound to a shown 400x300 grid of the
// given layout.
template <typename Grid> struct Fixture
{
    // `model` is declared before `grid`, so it is built first and destroyed after the grid that
    // points to it.
    Fixture() : model(1000, 50)
    {
        grid.resize(400, 300);
        grid.setDataModel(&model);
        grid.show();
        // Waiting for exposure lets the view lay itself out and fetch the batches its viewport
        // needs before the tests read rowCount.
        exposed = QTest::qWaitForWindowExposed(&grid);
    }
    BatchModel model;
    Grid grid;
    bool exposed = false;
};

} // namespace

TEST(DataGrid, VerticalLayoutFetchesOnScrollOnly)
{
    Fixture<TvxDBGridV> f;
    EXPECT_FALSE(f.grid.isTransposed());
    EXPECT_GE(f.model.rowCount(), 50);
    // A 300-pixel view needs at least one batch but far fewer than all 1000 rows.
    EXPECT_LT(f.model.rowCount(), 1000) << "only what the view shows is fetched";
    const int before = f.model.rowCount();
    // Scrolling to the end makes the view ask the model for the next batch.
    f.grid.verticalScrollBar()->setValue(f.grid.verticalScrollBar()->maximum());
    EXPECT_GT(f.model.rowCount(), before);
    EXPECT_EQ(f.grid.recordCount(), f.model.rowCount());
    EXPECT_EQ(f.grid.fieldCount(), 3);

    f.grid.setCurrentCell(7, 1);
    EXPECT_EQ(f.grid.currentRecord(), 7);
    EXPECT_EQ(f.grid.currentField(), 1);
    // sourceIndex maps the grid's index back to the model: record 7, field 1 reads "R7C1".
    EXPECT_EQ(f.grid.sourceIndex(f.grid.currentIndex()).data().toString(), "R7C1");

    f.grid.selectRecord(2);
    f.grid.selectRecord(5);
    EXPECT_EQ(f.grid.selectedRecords(), QList<int>({2, 5}));
    EXPECT_TRUE(f.grid.isRecordSelected(5));
    // Passing false deselects, leaving only record 5.
    f.grid.selectRecord(2, false);
    EXPECT_EQ(f.grid.selectedRecords(), QList<int>({5}));
    f.grid.selectAllRecords();
    // Selecting all has to fetch every remaining batch first, so the model ends up with all 1000
    // rows loaded.
    EXPECT_EQ(f.model.rowCount(), 1000) << "select all takes every record of the dataset";
    EXPECT_EQ(f.grid.selectedRecords().size(), 1000);
    f.grid.clearRecordSelection();
    EXPECT_TRUE(f.grid.selectedRecords().isEmpty());
}

TEST(DataGrid, HorizontalLayoutIsTransposed)
{
    Fixture<TvxDBGridH> f;
    EXPECT_TRUE(f.grid.isTransposed());
    // Transposed, each field is a view row and each loaded record is a view column.
    EXPECT_EQ(f.grid.model()->rowCount(), 3) << "one row per field";
    EXPECT_EQ(f.grid.model()->columnCount(), f.model.rowCount()) << "one column per record";
    // Field titles move to the vertical header; section 1 is ENAME.
    EXPECT_EQ(f.grid.model()->headerData(1, Qt::Vertical).toString(), "ENAME");
    const int before = f.model.rowCount();
    EXPECT_LT(before, 1000);
    f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
    EXPECT_GT(f.model.rowCount(), before) << "scrolling sideways fetches records";

    // setCurrentCell takes (record, field) in both layouts; here record 4 lands in view column 4
    // and field 2 in view row 2.
    f.grid.setCurrentCell(4, 2);
    EXPECT_EQ(f.grid.currentIndex().row(), 2);
    EXPECT_EQ(f.grid.currentIndex().column(), 4);
    EXPECT_EQ(f.grid.currentRecord(), 4);
    f.grid.selectRecord(3);
    EXPECT_EQ(f.grid.selectedRecords(), QList<int>({3}));
    // Selecting record 3 selects view column 3, so the cell in view row 2 of that column is
    // selected.
    EXPECT_TRUE(f.grid.selectionModel()->isSelected(f.grid.model()->index(2, 3)))
        << "a record is a column here";
}

TEST(DataGrid, TitleClicksReportTheField)
{
    Fixture<TvxDBGridV> v;
    QSignalSpy vSpy(&v.grid, &TvxDBGrid::titleClicked);
    // Emitting the header's signal directly stands for a click on NOTE; titleClicked carries the
    // field index and its title.
    emit v.grid.horizontalHeader()->sectionClicked(2);
    ASSERT_EQ(vSpy.count(), 1);
    EXPECT_EQ(vSpy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(vSpy.at(0).at(1).toString(), "NOTE");

    Fixture<TvxDBGridH> h;
    QSignalSpy hSpy(&h.grid, &TvxDBGrid::titleClicked);
    const QHeaderView *titles = h.grid.verticalHeader();
    // In the transposed grid the titles sit in the vertical header; the click lands 5 px in,
    // halfway down section 1.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(5, titles->sectionViewportPosition(1) + titles->sectionSize(1) / 2));
    ASSERT_EQ(hSpy.count(), 1);
    EXPECT_EQ(hSpy.at(0).at(1).toString(), "ENAME");
}

TEST(DataGrid, NullDisplayAndCellPainter)
{
    Fixture<TvxDBGridV> f;
    f.grid.setFieldWidth(2, 120);
    EXPECT_EQ(f.grid.fieldWidth(2), 120);
    int painted = 0;
    // The painter gets the record, the field and the source index; only calls for source row 0,
    // field 2 (a NULL cell) are counted.
    f.grid.setCellPainter(
        [&](QPainter *, const QRect &, int record, int field, const QModelIndex &src) {
            if (record == 0 && field == 2 && src.row() == 0)
                ++painted;
        });
    // Record 0, field 2 is NULL because 0 % 3 == 0, while record 1, field 2 holds the text "R1C2".
    const QRect nullCell = f.grid.visualRect(f.grid.viewIndex(0, 2));
    const QRect textCell = f.grid.visualRect(f.grid.viewIndex(1, 2));
    // Grabbing the viewport renders it, and that runs the cell painter.
    QImage shot = f.grid.viewport()->grab().toImage();
    EXPECT_TRUE(hasBluePixel(shot, nullCell)) << "(NULL) is drawn in blue";
    EXPECT_FALSE(hasBluePixel(shot, textCell));
    EXPECT_GT(painted, 0);

    f.grid.setShowNull(false);
    shot = f.grid.viewport()->grab().toImage();
    EXPECT_FALSE(hasBluePixel(shot, nullCell));
}

TEST(DataGrid, EditingOptionsAndCellEditor)
{
    Fixture<TvxDBGridV> f;
    // Grids start read-only, so F2 must not open an editor.
    EXPECT_EQ(f.grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    f.grid.setCurrentCell(1, 1);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    EXPECT_FALSE(f.grid.isCellEditorOpen()) << "read-only grid";

    f.grid.setEditing(true);
    // Always showing the editor adds the CurrentChanged trigger, so moving the current cell opens
    // the editor there.
    f.grid.setAlwaysShowEditor(true);
    EXPECT_TRUE(f.grid.editTriggers() & QAbstractItemView::CurrentChanged);
    f.grid.setCurrentCell(2, 1);
    ASSERT_TRUE(f.grid.isCellEditorOpen()) << "the editor follows the current cell";
    // The open editor takes focus and is a QLineEdit.
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    EXPECT_TRUE(f.grid.cellEditorAllSelected());
    edit->setText("SMITH");
    // Setting the cursor after setText leaves no selection, so the text is no longer all selected.
    edit->setCursorPosition(2);
    EXPECT_FALSE(f.grid.cellEditorAllSelected());
    // Committing writes through setData with EditRole and closes the editor; the model then
    // returns the stored "SMITH".
    f.grid.commitCellEditor();
    EXPECT_FALSE(f.grid.isCellEditorOpen());
    EXPECT_EQ(f.model.index(2, 1).data().toString(), "SMITH");

    f.grid.applyGridFont("Noto Sans Mono CJK JP", 12);
    EXPECT_EQ(f.grid.font().pointSize(), 12);
    EXPECT_TRUE(f.grid.font().fixedPitch());
}

TEST(DataGrid, LayoutSwitchRebindsOneModel)
{
    // Neither grid is shown, so record counts are compared against however many rows the model has
    // loaded, not a fixed number.
    BatchModel model(300, 100);
    TvxDBGridV byRow;
    TvxDBGridH byColumn;
    byRow.setDataModel(&model);
    byRow.selectRecord(1);
    // Unbinding clears both the record count and the record selection.
    byRow.setDataModel(nullptr); // hidden and unbound
    EXPECT_EQ(byRow.recordCount(), 0);
    EXPECT_TRUE(byRow.selectedRecords().isEmpty());
    // The same model binds to the other layout once the first grid has let it go.
    byColumn.setDataModel(&model);
    EXPECT_EQ(byColumn.recordCount(), model.rowCount());
    EXPECT_EQ(byColumn.fieldTitle(0), "EMPNO");
    byColumn.setDataModel(nullptr);
    byRow.setDataModel(&model);
    EXPECT_EQ(byRow.model(), &model);
    EXPECT_EQ(byRow.fieldCount(), 3);
}
