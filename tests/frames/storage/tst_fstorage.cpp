// The storage frame over a stand-in database: what the controls show after a load and
// what the user's edits of the grid and the controls produce.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "frames/fstorage.h"
#include "standin.h"
#include "ui/vxedit.h"
#include "ui/vxgrid.h"

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class StorageFrameTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    // The connection is opened in SetUp, which runs after `db` has been constructed as a member.
    std::unique_ptr<DbConnection> scott;
    std::unique_ptr<TfraStorage> frame;
    // `changes` counts `changed` signals since the last open, because open resets it after the
    // load.
    int changes = 0;

    void SetUp() override { scott = testkit::openConnection(); }
    // `tablespace` is what the owner window fills from its own query before the load.
    void open(int type, const QString &name, const QString &tablespace = QString())
    {
        // Each open builds a new frame, so the signal connection made for an earlier object dies
        // with the old frame.
        frame = std::make_unique<TfraStorage>();
        StorageContext c;
        c.objectType = type;
        c.serverVersion = scott->serverVersion();
        // The context and connection are set before SetObject and LoadStorage, since the load
        // reads through them.
        frame->setContext(c);
        frame->setConnection(scott.get());
        QObject::connect(frame.get(), &TfraStorage::changed, [this] { ++changes; });
        frame->SetObject("SCOTT", name);
        // The tablespace must be in place before LoadStorage. The final index case in
        // ControlsFollowTheObjectType loads with it empty and gets a temporary table.
        frame->cmbTBS->setText(tablespace);
        frame->LoadStorage();
        // SaveBaseline after the load makes later alter clauses and NeedsRecreate compare against
        // the loaded state, and resetting `changes` hides signals the load itself raised.
        frame->SaveBaseline();
        changes = 0;
    }
    QString shownPage() const
    {
        // Pages are identified by object name (tabDefault, tabPartition, tabTemporary) in the
        // stack named pagStorage.
        return frame->findChild<QStackedWidget *>("pagStorage")->currentWidget()->objectName();
    }
    void createSales()
    {
        // P1 carries PCTFREE 20 and P2 does not, so the grid's per-partition PctFree column can be
        // checked against a known value.
        scott->ExecStatement("CREATE TABLE SALES (ID NUMBER, AMOUNT NUMBER) "
                             "PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (100) "
                             "TABLESPACE USERS PCTFREE 20, PARTITION P2 VALUES LESS THAN (200) "
                             "TABLESPACE USERS)");
    }
};

TEST_F(StorageFrameTest, PartitionedTableFillsGridAndAddsAtTheEnd)
{
    createSales();
    open(VxType::Table, "SALES");
    EXPECT_EQ(frame->cmbStorageType->currentText(), "パーティション");
    EXPECT_EQ(shownPage(), "tabPartition");
    EXPECT_EQ(frame->txtPartItem->text(), "ID");
    TvxStringGrid *grid = frame->grdPartition;
    // The ASSERT stops the test here, so the cell reads below never index a missing row.
    ASSERT_EQ(grid->rowCount(), 3); // two partitions and the entry row
    EXPECT_EQ(grid->columnCount(), 15);
    EXPECT_EQ(grid->cell(0, PartCol::Name), "P1");
    EXPECT_EQ(grid->cell(0, PartCol::PctFree), "20");
    EXPECT_EQ(grid->cell(1, PartCol::HighValue), "200");
    EXPECT_EQ(grid->cell(1, PartCol::Tablespace), "USERS");
    EXPECT_TRUE(grid->cell(2, PartCol::Name).isEmpty());

    // Typing a name into the entry row bounds it by MAXVALUE and adds a new entry row.
    grid->setCell(2, PartCol::Name, "P3");
    EXPECT_EQ(grid->cell(2, PartCol::HighValue), "MAXVALUE");
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_GT(changes, 0);
    // A new name after the last loaded bound is scripted as an ADD PARTITION, so no re-creation is
    // needed.
    EXPECT_FALSE(frame->NeedsRecreate());
    QStringList script;
    frame->GetPartitionAlterScript(script);
    // Each statement is followed by its own "/" line.
    EXPECT_EQ(script, (QStringList{"ALTER TABLE SCOTT.SALES ADD PARTITION P3 VALUES LESS THAN "
                                   "(MAXVALUE)",
                                   "/"}));
}

TEST_F(StorageFrameTest, GridEditsRenameMoveInsertAndDelete)
{
    createSales();
    open(VxType::Table, "SALES");
    TvxStringGrid *grid = frame->grdPartition;
    grid->setCell(0, PartCol::Name, "Q1");
    grid->setCell(0, PartCol::Tablespace, "TOOLS");
    // btnPartIns inserts at the current row, so the new row takes index 1 and the loaded P2 moves
    // to row 2.
    grid->setCurrentCell(1, 0);
    frame->btnPartIns->click();
    grid->setCell(1, PartCol::Name, "P15");
    grid->setCell(1, PartCol::HighValue, "150");
    EXPECT_FALSE(frame->NeedsRecreate());
    QStringList script;
    frame->GetPartitionAlterScript(script);
    // The rename comes first and the MOVE already uses the new name Q1. The new P15 row, placed
    // before P2, becomes a SPLIT of P2 at its bound 150.
    EXPECT_EQ(script, (QStringList{"ALTER TABLE SCOTT.SALES RENAME PARTITION P1 TO Q1", "/",
                                   "ALTER TABLE SCOTT.SALES MOVE PARTITION Q1 TABLESPACE TOOLS",
                                   "/", "ALTER TABLE SCOTT.SALES SPLIT PARTITION P2 AT (150)",
                                   "    INTO (PARTITION P15,", "          PARTITION P2)", "/"}));
    // The server takes the script as it stands.
    scott->ExecScript(script, false);
    // Running the script and reading the dictionary by position shows the server's partitions in
    // the same order as the grid.
    EXPECT_EQ(scott->queryRows("SELECT PARTITION_NAME, HIGH_VALUE, TABLESPACE_NAME FROM "
                               "USER_TAB_PARTITIONS WHERE TABLE_NAME = 'SALES' ORDER BY "
                               "PARTITION_POSITION",
                               {}),
              (QList<QStringList>{
                  {"Q1", "100", "TOOLS"}, {"P15", "150", "USERS"}, {"P2", "200", "USERS"}}));

    // Row 2 is the loaded P2 after the insertion. Deleting a loaded partition turns NeedsRecreate
    // true.
    grid->setCurrentCell(2, 0); // the loaded P2
    frame->btnPartDel->click();
    EXPECT_TRUE(frame->NeedsRecreate());
}

TEST_F(StorageFrameTest, ControlsFollowTheObjectType)
{
    scott->ExecStatement("CREATE TABLE T1 (X NUMBER) PCTFREE 15 TABLESPACE USERS "
                         "STORAGE (INITIAL 64K NEXT 1M)");
    open(VxType::Table, "T1");
    // The owner fills the standard page; here as a table window would.
    frame->txtPctFree->setText("15");
    frame->cmbTBS->setText("USERS");
    // A plain table shows the standard page, with the table-only cache and PCTUSED controls
    // visible.
    EXPECT_EQ(shownPage(), "tabDefault");
    EXPECT_FALSE(frame->chkCache->isHidden());
    EXPECT_FALSE(frame->txtPctUsed->isHidden());
    QStringList lines;
    frame->GetCreateClause(lines);
    // NOCACHE and LOGGING are written even though the test never touched those controls.
    EXPECT_EQ(lines, (QStringList{"PCTFREE 15", "TABLESPACE USERS", "NOCACHE", "LOGGING"}));

    // Both the edit's own baseline and the frame baseline are taken, so 15 and the unchecked cache
    // become the comparison point and the alter clause lists only PCTFREE 30 and CACHE.
    frame->txtPctFree->recordBaseline();
    frame->SaveBaseline();
    frame->txtPctFree->setText("30");
    frame->chkCache->setChecked(true);
    QStringList alter;
    frame->GetAlterClause(alter);
    EXPECT_EQ(alter, (QStringList{"PCTFREE 30", "CACHE"}));

    frame->cmbStorageType->setCurrentText("一時表");
    EXPECT_EQ(shownPage(), "tabTemporary");
    // Changing the storage type of a loaded table cannot be altered in place, so NeedsRecreate is
    // true.
    EXPECT_TRUE(frame->NeedsRecreate());

    scott->ExecStatement("CREATE INDEX T1_X ON T1 (X)");
    // Reopening as an index hides the table-only controls, and the type box offers only three
    // entries.
    open(VxType::Index, "T1_X", "USERS");
    EXPECT_TRUE(frame->chkCache->isHidden());
    EXPECT_TRUE(frame->txtPctUsed->isHidden());
    QStringList kinds;
    for (int i = 0; i < frame->cmbStorageType->count(); ++i)
        kinds << frame->cmbStorageType->itemText(i);
    EXPECT_EQ(kinds, (QStringList{"標準", "パーティション", "ローカルパーティション"}));
    EXPECT_TRUE(frame->isEnabled());

    // An index without a tablespace lies on a temporary table: shown, not editable.
    open(VxType::Index, "T1_X");
    // With no tablespace passed in, the index is shown as lying on a temporary table, and the
    // whole frame is disabled.
    EXPECT_EQ(frame->cmbStorageType->currentText(), "一時表");
    EXPECT_FALSE(frame->isEnabled());
}

TEST_F(StorageFrameTest, IndexOrganizedTableIsShownReadOnly)
{
    frame = std::make_unique<TfraStorage>();
    StorageContext c;
    c.objectType = VxType::Table;
    c.serverVersion = scott->serverVersion();
    frame->setContext(c);
    frame->setConnection(scott.get());
    // setTableFlags has to come before LoadStorage, because the load decides the storage kind from
    // these flags.
    frame->setTableFlags(false, StorageTableKind::IndexOrganized);
    frame->SetObject("SCOTT", "EMP");
    frame->LoadStorage();
    EXPECT_EQ(frame->cmbStorageType->currentText(), "標準");
    // An index-organized table shows the standard type but cannot change it, and the
    // hidden-by-default lblKind label is shown with text naming the table kind.
    EXPECT_FALSE(frame->cmbStorageType->isEnabled());
    const QLabel *kind = frame->findChild<QLabel *>("lblKind");
    ASSERT_NE(kind, nullptr);
    EXPECT_FALSE(kind->isHidden());
    EXPECT_TRUE(kind->text().contains("索引構成表"));
}

} // namespace
