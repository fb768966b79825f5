// Report-style list and tree views: header-click sorting, reload, copy, check marks.
#include "ui/vxlist.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the column-0 text of every item in the model's current order, so the result shows the
// effect of sorting.
QStringList captions(const TvxListModel *model)
{
    QStringList out;
    for (int r = 0; r < model->count(); ++r)
        out.append(model->text(r, 0));
    return out;
}

// Items are added between beginUpdate and endUpdate; once the batch ends the list is sorted, as
// the first test expects.
void fill(TvxListModel *model, const QList<QStringList> &rows)
{
    model->beginUpdate();
    for (const QStringList &row : rows)
        model->addItem(row);
    model->endUpdate();
}

// Mixed-case names, comma-grouped numbers, a blank and a negative value cover both sort rules; the
// third column has equal texts ("SYSTEM" twice, plus "USERS" and "users") to test stability.
const QList<QStringList> kRows = {
    {"emp", "1,024", "USERS"}, {"DEPT", "64", "SYSTEM"},  {"bonus", "10,240,000", "users"},
    {"Salgrade", "", "TOOLS"}, {"audit", "-8", "SYSTEM"},
};

class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = view.listModel();
        model->setColumns({"NAME", "BYTES", "TABLESPACE"});
        // Right alignment switches column 1 to numeric sorting.
        model->setColumnAlignment(1, Qt::AlignRight);
        fill(model, kRows);
    }
    TvxListView view;
    TvxListModel *model = nullptr;
};

} // namespace

TEST_F(ListViewTest, HeaderClicksSortByTheColumnRules)
{
    // Each step: the clicked column, then the captions in display order.
    struct Step
    {
        int column;
        QStringList expected;
    };
    EXPECT_EQ(captions(model), QStringList({"audit", "bonus", "DEPT", "emp", "Salgrade"}))
        << "filled lists start sorted by the first column, ascending, ignoring case";
    // The first click, on column 0 which is already sorted, turns it descending. Column 1
    // ascending gives blank < -8 < 64 < 1,024 < 10,240,000. A second click reverses that and a
    // third restores it. Column 2 groups SYSTEM, TOOLS, USERS, keeping the earlier order within
    // equal texts.
    const Step steps[] = {
        {0, {"Salgrade", "emp", "DEPT", "bonus", "audit"}},
        // Right-aligned: numbers with "," removed; a blank sorts before every number.
        {1, {"Salgrade", "audit", "DEPT", "emp", "bonus"}},
        {1, {"bonus", "emp", "DEPT", "audit", "Salgrade"}},
        {1, {"Salgrade", "audit", "DEPT", "emp", "bonus"}},
        // Left-aligned: text without regard to case; equal texts keep their order.
        {2, {"audit", "DEPT", "Salgrade", "emp", "bonus"}},
    };
    for (const Step &step : steps) {
        view.clickColumn(step.column);
        EXPECT_EQ(captions(model), step.expected) << "after a click on column " << step.column;
    }
    // A click on a new column starts ascending, and the last step left column 2 that way.
    EXPECT_EQ(model->sortColumn(), 2);
    EXPECT_EQ(model->sortOrder(), Qt::AscendingOrder);
}

TEST_F(ListViewTest, ReloadKeepsTheSort)
{
    view.clickColumn(1);
    view.clickColumn(1); // descending by bytes
    QList<TvxListItem> reloaded;
    // `row` is taken by value and copied into each item's texts.
    for (QStringList row : kRows + QList<QStringList>{{"huge", "99,999,999", "USERS"}}) {
        TvxListItem item;
        item.texts = row;
        reloaded.append(item);
    }
    // setItems replaces the contents but keeps the descending byte sort, so "huge" (99,999,999)
    // comes first.
    model->setItems(reloaded);
    EXPECT_EQ(captions(model), QStringList({"huge", "bonus", "emp", "DEPT", "audit", "Salgrade"}));

    model->clear();
    // clear keeps the sort column and order: descending bytes put 30, 4, 2 as b, c, a.
    fill(model, {{"a", "2"}, {"b", "30"}, {"c", "4"}});
    EXPECT_EQ(captions(model), QStringList({"b", "c", "a"}));
    // Single items go to their place too.
    EXPECT_EQ(model->addItem(QStringList{"d", "5"}), 1);
    EXPECT_EQ(model->addItem(QStringList{"e", ""}), 4);
    EXPECT_EQ(captions(model), QStringList({"b", "d", "c", "a", "e"}));
}

TEST_F(ListViewTest, SelectionSurvivesSortingAndCopiesCaptions)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.selectionModel()->select(model->index(model->findCaption("emp"), 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(model->index(model->findCaption("audit"), 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Sorting ascending by bytes moves the rows, and the selection moves with them: audit (-8)
    // comes before emp (1,024).
    view.clickColumn(1);
    QStringList selected;
    for (int row : view.selectedRows())
        selected.append(model->text(row, 0));
    EXPECT_EQ(selected, QStringList({"audit", "emp"})) << "selection follows the items";

    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C copies the caption of each selected row in display order, each followed by a newline.
    EXPECT_EQ(QApplication::clipboard()->text(), "audit\nemp\n");

    view.selectAll();
    EXPECT_EQ(view.selectedRows().size(), kRows.size());
}

TEST(CheckList, TwoMarksAndAThreeStateMark)
{
    TvxCheckList list;
    TvxListModel *model = list.listModel();
    model->setColumns({"PRIVILEGE", "GRANTED", "ADMIN", "STATE"});
    // The first list gives two-state check columns and the second gives three-state ones; column 0
    // gets no check mark.
    list.setCheckColumns({1, 2}, {3});
    model->addItem(QStringList{"CREATE TABLE"});
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsUserTristate);
    EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsUserTristate);
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);

    QList<std::tuple<int, int, int>> changes;
    QObject::connect(model, &TvxListModel::checkChanged,
                     [&](int row, int column, Qt::CheckState state) {
                         changes.append({row, column, int(state)});
                     });
    EXPECT_TRUE(model->setData(model->index(0, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model->setData(model->index(0, 3), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_EQ(model->checkState(0, 2), Qt::Checked);
    EXPECT_EQ(model->checkState(0, 1), Qt::Unchecked);
    EXPECT_EQ(model->data(model->index(0, 3), Qt::CheckStateRole).toInt(),
              int(Qt::PartiallyChecked));
    // Each of the two successful setData calls emits checkChanged once.
    EXPECT_EQ(changes.size(), 2);

    // State images stand left of the item image.
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    model->setImageList({QIcon(blue)});
    model->setStateImageList({QIcon(red)});
    model->setImage(0, 0);
    // With only an item image, the decoration is a single 16x16 icon.
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>().availableSizes(),
              QList<QSize>({QSize(16, 16)}));
    // Adding a state image makes a 32x16 decoration, with the state image (red, x=2) to the left
    // of the item image (blue, x=30).
    model->setStateImage(0, 0);
    const QImage both =
        model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>().pixmap(32, 16).toImage();
    ASSERT_EQ(both.width(), 32);
    EXPECT_EQ(both.pixelColor(2, 8), QColor(Qt::red));
    EXPECT_EQ(both.pixelColor(30, 8), QColor(Qt::blue));
}

TEST(TreeView, SortsChildrenByTheSameRulesAndCopiesCaptions)
{
    TvxTreeView tree;
    tree.setColumnCount(2);
    tree.setHeaderLabels({"NAME", "EXTENTS"});
    tree.setColumnAlignment(1, Qt::AlignRight);
    // The arguments are parent, texts and image index; a nullptr parent makes a top-level item.
    QTreeWidgetItem *root = tree.addItem(nullptr, {"SCOTT"}, 1);
    tree.addItem(root, {"EMP", "1,200"}, 45);
    tree.addItem(root, {"DEPT", "3"}, 45);
    tree.addItem(root, {"BONUS", "40"}, 45);
    EXPECT_EQ(TvxTreeView::itemImage(root->child(0)), 45);

    // The right-aligned column sorts numerically: 3 < 40 < 1,200 gives DEPT, BONUS, EMP.
    tree.clickColumn(1);
    EXPECT_EQ(root->child(0)->text(0), "DEPT");
    EXPECT_EQ(root->child(2)->text(0), "EMP");
    tree.clickColumn(1);
    EXPECT_EQ(root->child(0)->text(0), "EMP");
    // A click on the name column starts ascending, so BONUS comes first.
    tree.clickColumn(0);
    EXPECT_EQ(root->child(0)->text(0), "BONUS");

    tree.addItem(root, {"ACCOUNT", "7"}, 45);
    // resort reapplies the current name-ascending sort, which moves ACCOUNT to the front.
    tree.resort();
    EXPECT_EQ(root->child(0)->text(0), "ACCOUNT");

    // After the resort the order is ACCOUNT, BONUS, DEPT, EMP, so children 1 and 3 are BONUS and
    // EMP.
    root->child(1)->setSelected(true);
    root->child(3)->setSelected(true);
    EXPECT_EQ(tree.selectedCaptions(), "BONUS\nEMP\n");
}
