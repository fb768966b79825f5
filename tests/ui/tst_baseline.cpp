// Baseline behaviour of the editable controls and of the string grid.
#include "ui/vxedit.h"
#include "ui/vxgrid.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Describes one control kind for the shared cycle below: a factory plus four value steps run in
// order, namely an initial value, a different value, the initial value again, and a blank value.
struct BaselineCase
{
    const char *name;
    std::function<QWidget *()> create;
    std::function<void(QWidget *)> setInitial;
    std::function<void(QWidget *)> change;
    std::function<void(QWidget *)> restore;
    std::function<void(QWidget *)> makeBlank; // nullptr: the kind has no blank text
};

// A widget that does not derive from TvxBaselineControl gives null here, which the loop turns into
// a failed assertion instead of a bad cast.
TvxBaselineControl *asControl(QWidget *w)
{
    return dynamic_cast<TvxBaselineControl *>(w);
}

} // namespace

// Every kind goes through the same cycle, so a kind that tracks its state differently fails under
// its own name through SCOPED_TRACE.
TEST(Baseline, EachControlKindTracksModifiedAndEmpty)
{
    const BaselineCase cases[] = {
        {"StrEdit", [] { return new TvxStrEdit; },
         [](QWidget *w) { static_cast<TvxStrEdit *>(w)->setText("EMP"); },
         [](QWidget *w) { static_cast<TvxStrEdit *>(w)->setText("EMP2"); },
         [](QWidget *w) { static_cast<TvxStrEdit *>(w)->setText("EMP"); },
         [](QWidget *w) { static_cast<TvxStrEdit *>(w)->setText(" \t "); }},
        {"NumEdit", [] { return new TvxNumEdit; },
         [](QWidget *w) { static_cast<TvxNumEdit *>(w)->setIntValue(10); },
         [](QWidget *w) { static_cast<TvxNumEdit *>(w)->setText("100"); },
         [](QWidget *w) { static_cast<TvxNumEdit *>(w)->setText("10"); },
         [](QWidget *w) { static_cast<TvxNumEdit *>(w)->setText(""); }},
        {"ComboList",
         [] {
             auto *c = new TvxComboBox;
             c->addItems({"KB", "MB"});
             return c;
         },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setText("KB"); },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setText("MB"); },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setText("KB"); },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setCurrentIndex(-1); }},
        {"ComboEditable",
         [] {
             auto *c = new TvxComboBox;
             c->setEditable(true);
             c->addItems({"USERS", "SYSTEM"});
             return c;
         },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setText("USERS"); },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setText("TOOLS"); },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setText("USERS"); },
         [](QWidget *w) { static_cast<TvxComboBox *>(w)->setText("   "); }},
        {"CheckBox", [] { return new TvxCheckBox("x"); },
         [](QWidget *w) { static_cast<TvxCheckBox *>(w)->setChecked(true); },
         [](QWidget *w) { static_cast<TvxCheckBox *>(w)->setChecked(false); },
         [](QWidget *w) { static_cast<TvxCheckBox *>(w)->setChecked(true); },
         [](QWidget *w) { static_cast<TvxCheckBox *>(w)->setChecked(false); }},
        {"RadioButton",
         [] {
             auto *r = new TvxRadioButton("x");
             r->setAutoExclusive(false); // a lone radio button could not be unchecked
             return r;
         },
         [](QWidget *w) { static_cast<TvxRadioButton *>(w)->setChecked(true); },
         [](QWidget *w) { static_cast<TvxRadioButton *>(w)->setChecked(false); },
         [](QWidget *w) { static_cast<TvxRadioButton *>(w)->setChecked(true); },
         [](QWidget *w) { static_cast<TvxRadioButton *>(w)->setChecked(false); }},
    };
    for (const BaselineCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The widgets have no parent, so the unique_ptr deletes each one before the next case
        // starts.
        std::unique_ptr<QWidget> w(c.create());
        TvxBaselineControl *control = asControl(w.get());
        ASSERT_NE(control, nullptr);
        c.setInitial(w.get());
        // A freshly created control counts its empty state as the baseline, so the first value set
        // already counts as a modification.
        EXPECT_TRUE(control->isModified()) << "a value set after creation differs from the "
                                              "empty baseline";
        // The current value becomes the new reference, and isModified is then a comparison with it
        // rather than a flag set on edit, as the restore step shows.
        control->recordBaseline();
        EXPECT_FALSE(control->isModified());
        EXPECT_FALSE(control->isEmpty());
        c.change(w.get());
        EXPECT_TRUE(control->isModified());
        c.restore(w.get());
        EXPECT_FALSE(control->isModified()) << "back to the baseline value";
        // The blank values are whitespace-only text for the text kinds, so isEmpty ignores blanks.
        // For the list combo, index -1 stands for no selection. For the check kinds, unchecked is
        // used.
        if (c.makeBlank) {
            c.makeBlank(w.get());
            EXPECT_TRUE(control->isEmpty());
            EXPECT_TRUE(control->isModified());
        }
    }
}

// recordBaselines and anyModified reach the controls through their parent window. Typing the old
// size back clears the modified state, so the check compares values and does not remember edits.
TEST(Baseline, WindowWideRecordAndModified)
{
    QWidget window;
    auto *name = new TvxStrEdit(&window);
    auto *size = new TvxNumEdit(&window);
    auto *flag = new TvxCheckBox("LOGGING", &window);
    name->setText("T1");
    size->setText("64");
    flag->setChecked(true);
    recordBaselines(&window);
    EXPECT_FALSE(anyModified(&window));
    size->setText("128");
    EXPECT_TRUE(anyModified(&window));
    size->setText("64");
    EXPECT_FALSE(anyModified(&window));
}

// Forcing upper case changes letters as they are typed and leaves the cursor after the last one,
// at 5 here. Switching it off affects only later input, and the editable combo applies it through
// its line edit.
TEST(Baseline, UpperCaseForcingIsSwitchable)
{
    TvxStrEdit edit;
    edit.setForceUpper(true);
    QTest::keyClicks(&edit, "emp_x");
    EXPECT_EQ(edit.text(), "EMP_X");
    EXPECT_EQ(edit.cursorPosition(), 5);
    edit.setForceUpper(false);
    QTest::keyClicks(&edit, "y");
    EXPECT_EQ(edit.text(), "EMP_Xy");

    TvxComboBox combo;
    combo.setEditable(true);
    combo.setForceUpper(true);
    QTest::keyClicks(combo.lineEdit(), "scott");
    EXPECT_EQ(combo.currentText(), "SCOTT");
}

TEST(Baseline, NumEditAcceptsOnlyNumbers)
{
    TvxNumEdit edit;
    // With negatives off, the letter and the minus sign are refused, so "1a2-3" becomes "123".
    QTest::keyClicks(&edit, "1a2-3");
    EXPECT_EQ(edit.text(), "123");
    edit.clear();
    edit.setAllowNegative(true);
    edit.setDecimals(2);
    // With two decimals, the third decimal digit is refused, so "-12.345" stops at "-12.34".
    QTest::keyClicks(&edit, "-12.345");
    EXPECT_EQ(edit.text(), "-12.34");
    bool ok = false;
    EXPECT_DOUBLE_EQ(edit.value(&ok), -12.34);
    EXPECT_TRUE(ok);
    // An empty edit reports ok as false, so a caller can tell no number apart from zero.
    edit.clear();
    edit.value(&ok);
    EXPECT_FALSE(ok);
}

// Two rows are added and the baseline is recorded before each test, so every test starts
// unmodified with a baseline of two rows.
class StringGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.setColumnCount(3);
        grid.setColumnTitles({"COLUMN", "TYPE", "SIZE"});
        grid.appendRow({"ID", "NUMBER", "10"});
        grid.appendRow({"NAME", "VARCHAR2", "30"});
        grid.recordBaseline();
    }
    TvxStringGrid grid;
};

TEST_F(StringGridTest, CellAndRowModification)
{
    EXPECT_FALSE(grid.isModified());
    EXPECT_EQ(grid.baselineRowCount(), 2);
    // Cells are compared with the baseline cell at the same row and column, so only (1,2) is
    // flagged here.
    grid.setCell(1, 2, "40");
    EXPECT_TRUE(grid.isModified());
    EXPECT_TRUE(grid.isCellModified(1, 2));
    EXPECT_FALSE(grid.isCellModified(1, 1));
    EXPECT_FALSE(grid.isRowModified(0));
    EXPECT_EQ(grid.baselineCell(1, 2), "30");
    grid.setCell(1, 2, "30");
    EXPECT_FALSE(grid.isModified());

    // appendRow returns the index of the new row, 2 here, which has no baseline row to compare
    // with.
    const int added = grid.appendRow({"NOTE", "VARCHAR2", "100"});
    EXPECT_TRUE(grid.isModified());
    EXPECT_TRUE(grid.isCellModified(added, 0)) << "rows beyond the baseline are new";
    grid.removeRow(added);
    EXPECT_FALSE(grid.isModified());

    // The comparison goes by position and does not follow rows. After removing row 0, row 0 holds
    // "NAME", which differs from the baseline "ID".
    grid.removeRow(0);
    EXPECT_TRUE(grid.isModified()) << "the row count differs from the baseline";
    EXPECT_TRUE(grid.isCellModified(0, 0)) << "row 0 now holds what was row 1";
}

TEST_F(StringGridTest, EmptyMeansEveryCellBlank)
{
    EXPECT_FALSE(grid.isEmpty());
    // A space, an empty string and a tab all count as blank, so every cell is blank after this
    // loop.
    for (int r = 0; r < grid.rowCount(); ++r)
        grid.setRowTexts(r, {" ", "", "\t"});
    EXPECT_TRUE(grid.isEmpty());
}

TEST_F(StringGridTest, InPlaceEditorsFollowTheColumnKind)
{
    // The editor kind is chosen per column: an upper-case text edit, a combo with the given items,
    // or no editor.
    grid.setColumnEditor(0, TvxStringGrid::UpperEditor);
    grid.setColumnEditor(1, TvxStringGrid::ComboEditor, {"NUMBER", "DATE"});
    grid.setColumnEditor(2, TvxStringGrid::ReadOnlyCell);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // Editing opens the column's in-place editor, and focusWidget is used to reach it so its type
    // can be checked.
    grid.setCurrentCell(0, 0);
    grid.editItem(grid.item(0, 0));
    auto *edit = qobject_cast<TvxStrEdit *>(grid.focusWidget());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "emp_id");
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
    EXPECT_EQ(grid.cell(0, 0), "EMP_ID");
    EXPECT_TRUE(grid.isCellModified(0, 0));

    grid.setCurrentCell(1, 1);
    grid.editItem(grid.item(1, 1));
    auto *combo = qobject_cast<TvxComboBox *>(grid.focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.cell(1, 1), "DATE");

    // The focus widget is captured first because a read-only cell leaves the focus where it was.
    grid.setCurrentCell(1, 2);
    QWidget *before = grid.focusWidget();
    grid.editItem(grid.item(1, 2));
    EXPECT_EQ(grid.focusWidget(), before) << "read-only columns open no editor";
    EXPECT_EQ(grid.cell(1, 2), "30");
}
