// The SQL log's list dialog driven through its controls.
#include "app/vxforms.h"
#include "app/winfactory.h"
#include "core/registry.h"
#include "core/sqllog.h"
#include "sql/fsqllog.h"
#include "sql/sqlwindows.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own temporary folder, holding both the settings file and the log folder, and
// a log seeded with four entries. The dialog is built only when open() is called.
class SqlLogDialogTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<SqlLog> log;
    std::unique_ptr<TfrmSQLLog> dialog;

    void SetUp() override
    {
        // Settings the dialog writes go into the temporary folder, where the size test reads them
        // back.
        Registry::setFilePath(dir.filePath("vexilo.ini"));
        log = std::make_unique<SqlLog>(dir.path() + "/log/", 10);
        // Oldest first, so the list reads d, c, b, a.
        log->Record({"select * from emp", "where 1 = 0"});
        log->Record({"Update emp", "set sal = sal"});
        log->Record({"delete from dept"});
        log->Record({"-- update later", "select 1 from dual"});
    }
    void TearDown() override
    {
        // The dialog is dropped first, while the settings path still points at this test's file,
        // and only then is the path moved away.
        dialog.reset();
        Registry::setFilePath(dir.filePath("unused.ini"));
    }
    TfrmSQLLog &open()
    {
        // Each call replaces the previous dialog, so the new one reads the log as it is at that
        // moment.
        dialog = std::make_unique<TfrmSQLLog>(*log, nullptr);
        return *dialog;
    }
    template <class T = QWidget> T *control(const char *name) const
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        // EXPECT rather than ASSERT, so the failure message names the missing control.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char *name) { control<QPushButton>(name)->click(); }
    QListWidget *list() const { return control<QListWidget>("lstSQL"); }
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    // The current row is set with NoUpdate so that making it current leaves the selection just
    // built unchanged. With no rows, the selection is cleared and the current row stays where it
    // was.
    void selectRows(const QList<int> &rows)
    {
        list()->clearSelection();
        for (int row : rows)
            list()->item(row)->setSelected(true);
        if (!rows.isEmpty())
            list()->setCurrentRow(rows.first(), QItemSelectionModel::NoUpdate);
    }
    // Rows are collected in ascending order so they compare directly with the expected lists.
    QList<int> selected() const
    {
        QList<int> rows;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->isSelected())
                rows << i;
        return rows;
    }
};

} // namespace

TEST_F(SqlLogDialogTest, ListsFirstLinesAndPreviewsTheWholeText)
{
    // An entry whose file is gone keeps its line, empty.
    QFile::remove(dir.path() + "/log/" + log->fileName(1));
    TfrmSQLLog &d = open();
    EXPECT_EQ(d.windowTitle(), "SQL 一覧");
    EXPECT_EQ(shown(), QStringList({"-- update later", "", "Update emp", "select * from emp"}));
    auto *preview = control<TvxEditor>("edtSQL");
    EXPECT_TRUE(preview->isReadOnly());
    // Selecting a row previews every line of that entry, not just the first line that the list
    // shows.
    list()->setCurrentRow(2);
    EXPECT_EQ(preview->textLines(), QStringList({"Update emp", "set sal = sal"}));
    list()->setCurrentRow(1);
    EXPECT_EQ(preview->text(), "");

    // Entries another instance recorded meanwhile show when the dialog opens.
    SqlLog other(log->folder(), 10);
    other.Record({"from elsewhere"});
    open();
    EXPECT_EQ(shown().value(0), "from elsewhere");
}

TEST_F(SqlLogDialogTest, ChoosingAnEntryOrLeaving)
{
    // Each case gives the control used, the current row set beforehand, the expected dialog result
    // and the expected chosenPosition. Select with no current row (-1) must neither accept nor
    // reject, so the result keeps its -1 marker.
    const struct
    {
        const char *how;
        int row;
        int result;
        int chosen;
    } cases[] = {
        {"btnSelect", 2, QDialog::Accepted, 2}, {"btnSelect", -1, -1, -1},
        {"btnExit", 2, QDialog::Rejected, -1},  {"Return", 1, QDialog::Accepted, 1},
        {"Escape", 1, QDialog::Rejected, -1},   {"double-click", 3, QDialog::Accepted, 3},
    };
    for (const auto &c : cases) {
        TfrmSQLLog &d = open();
        d.show();
        // -1 is neither Accepted (1) nor Rejected (0), so a case where the dialog does not close
        // shows up as a leftover -1.
        d.setResult(-1);
        list()->setCurrentRow(c.row);
        const QString how = QLatin1String(c.how);
        if (how.startsWith("btn"))
            click(c.how);
        else if (how == "Return")
            QTest::keyClick(list(), Qt::Key_Return);
        else if (how == "Escape")
            QTest::keyClick(list(), Qt::Key_Escape);
        else
            emit list()->itemDoubleClicked(list()->item(c.row));
        EXPECT_EQ(d.result(), c.result) << c.how << " row " << c.row;
        EXPECT_EQ(d.chosenPosition(), c.chosen) << c.how << " row " << c.row;
    }
}

TEST_F(SqlLogDialogTest, DeletingRemovesEntriesAndTheirFiles)
{
    open();
    // The names are read before deleting because the positions shift once rows go.
    const QString second = log->fileName(1), fourth = log->fileName(3);
    // Rows 1 and 3 ("delete from dept", "select * from emp") are removed together, leaving rows 0
    // and 2.
    selectRows({1, 3});
    click("btnDelete");
    EXPECT_EQ(shown(), QStringList({"-- update later", "Update emp"}));
    EXPECT_EQ(log->count(), 2);
    EXPECT_FALSE(QFile::exists(dir.path() + "/log/" + second));
    EXPECT_FALSE(QFile::exists(dir.path() + "/log/" + fourth));
    // A fresh SqlLog loaded from disk must have the same index, so the deletion was saved and not
    // just kept in memory.
    SqlLog reread(log->folder(), 10);
    reread.load();
    EXPECT_EQ(reread.index(), log->index());

    selectRows({0});
    // The Delete key removes the selection like the button does.
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(shown(), QStringList({"Update emp"}));
    // The freed number goes to the next text.
    EXPECT_EQ(log->Record({"again"}), second < fourth ? second : fourth);
}

TEST_F(SqlLogDialogTest, MovingOneEntryAtATime)
{
    // The script records message-box requests. It is cleared for each case, so each case only sees
    // its own request.
    TvxDialogScript script;
    open();
    // The cases run one after another on the same list. Each order is given as positions in this
    // starting list. For example, after {1} up gives 1,0,2,3, the next case moves the new row 0
    // down and gets 0,1,2,3 back, with row 1 selected.
    const QStringList start = shown();
    const struct
    {
        QList<int> rows;
        const char *button;
        QList<int> order; // positions of the starting list
        QList<int> selectedAfter;
    } cases[] = {
        {{0}, "btnUp", {0, 1, 2, 3}, {0}},   {{3}, "btnDown", {0, 1, 2, 3}, {3}},
        {{1}, "btnUp", {1, 0, 2, 3}, {0}},   {{0}, "btnDown", {0, 1, 2, 3}, {1}},
        {{2}, "btnDown", {0, 1, 3, 2}, {3}}, {{1, 2}, "btnUp", {0, 1, 3, 2}, {1, 2}},
        {{}, "btnDown", {0, 1, 3, 2}, {}},
    };
    for (const auto &c : cases) {
        selectRows(c.rows);
        script.clear();
        click(c.button);
        QStringList expected;
        for (int i : c.order)
            expected << start[i];
        EXPECT_EQ(shown(), expected) << c.button << " " << c.rows.size();
        EXPECT_EQ(selected(), c.selectedAfter) << c.button;
        // Two selected rows leave the order and selection as they were and raise exactly one
        // warning with the expected text.
        if (c.rows.size() > 1) {
            ASSERT_EQ(script.requests().size(), 1);
            EXPECT_EQ(script.requests()[0].text,
                      "同時に複数行を移動する事は出来ません。１行だけ選択して下さい。");
            EXPECT_EQ(script.requests()[0].flags, VxMb::IconWarning);
        } else {
            EXPECT_TRUE(script.requests().isEmpty());
        }
    }
    // The moves must be saved too, so reloading from disk gives the same index.
    SqlLog reread(log->folder(), 10);
    reread.load();
    EXPECT_EQ(reread.index(), log->index());
}

TEST_F(SqlLogDialogTest, SearchMarksEntriesInAnyCase)
{
    TfrmSQLLog &d = open();
    auto *find = control<QLineEdit>("txtFind");
    // The field turns typed letters upper case, and the search still matches "update" and
    // "Update".
    QTest::keyClicks(find, "update");
    EXPECT_EQ(find->text(), "UPDATE");
    click("btnFind");
    // Rows 0 and 2 hold the word, one in a comment line, one upper-cased. A marked row is drawn
    // blue.
    const QList<bool> marks{true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.isMarked(i), marks[i]) << i;
        EXPECT_EQ(list()->item(i)->foreground().color() == QColor(Qt::blue), marks[i]) << i;
    }

    // An unreadable entry keeps its mark; blanks alone search nothing.
    QFile::remove(dir.path() + "/log/" + log->fileName(0));
    find->setText("DEPT");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(QList<bool>({d.isMarked(0), d.isMarked(1), d.isMarked(2), d.isMarked(3)}),
              QList<bool>({true, true, false, false}));
    // Text of blanks only leaves every mark as it was.
    find->setText("   ");
    click("btnFind");
    EXPECT_TRUE(d.isMarked(1));
}

TEST_F(SqlLogDialogTest, SizeIsKeptAndTheFactoryCreatesTheDialog)
{
    TfrmSQLLog &d = open();
    d.show();
    // After a resize and Exit, the size and a WindowState of 0 are found under the "SQLLOG"
    // placement key. A new dialog then opens at that size.
    d.resize(900, 500);
    click("btnExit");
    Registry reg;
    ASSERT_TRUE(reg.openKey(TvxForm::placementPath("SQLLOG"), false));
    EXPECT_EQ(reg.readInteger("WindowState", -1), 0);
    EXPECT_EQ(reg.readInteger("Width", 0), 900);
    EXPECT_EQ(reg.readInteger("Height", 0), 500);
    EXPECT_EQ(open().size(), QSize(900, 500));

    // Once the SQL windows are registered, the factory builds the dialog from its class name
    // alone.
    registerSqlWindows();
    TvxWindowRequest request;
    std::unique_ptr<QWidget> created(TvxWindowFactories::instance().create("TfrmSQLLog", request));
    EXPECT_NE(qobject_cast<TfrmSQLLog *>(created.get()), nullptr);
}
