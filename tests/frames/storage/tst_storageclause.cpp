// The storage clause model: clause lines for control states, partitions read from the
// dictionary, and the partition ALTER script with what forces re-creation.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "ddl/storageclause.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The remaining cells are left empty. A tag of 0 marks a row added in the grid, while rows loaded
// from the dictionary carry positive tags, 1 to 3 by position in
// PartitionedTableFillsTheGridAndRecreatesAlike.
StoragePartition part(int tag, const QString &name, const QString &bound,
                      const QString &tablespace = QString())
{
    StoragePartition p;
    p.tag = tag;
    p.cells[PartCol::Name] = name;
    p.cells[PartCol::HighValue] = bound;
    p.cells[PartCol::Tablespace] = tablespace;
    return p;
}

// The default version is 90200. The 70300 context below is the one whose clause has no LOGGING
// line.
StorageContext tableContext(int version = 90200)
{
    StorageContext c;
    c.objectType = VxType::Table;
    c.serverVersion = version;
    return c;
}

TEST(StorageClause, CreateClauseLinesForControlStates)
{
    struct Case
    {
        const char *what;
        StorageContext context;
        std::function<void(StorageValues &)> set;
        QStringList lines;
    };
    StorageContext index = tableContext();
    index.objectType = VxType::Index;
    StorageContext oldServer = tableContext(70300);
    // With text output on, `storage` false drops the STORAGE(...) line, while the copy with
    // `tablespace` false keeps STORAGE and drops TABLESPACE instead.
    StorageContext noStorageOut = tableContext();
    noStorageOut.textOutput = true;
    noStorageOut.storage = false;
    StorageContext noTablespaceOut = noStorageOut;
    noTablespaceOut.storage = true;
    noTablespaceOut.tablespace = false;

    // Expected lines follow a fixed order, whatever order the values were set in: PCTFREE,
    // PCTUSED, INITRANS, MAXTRANS, TABLESPACE, STORAGE, then CACHE or NOCACHE, then LOGGING or
    // NOLOGGING.
    const QList<Case> cases = {
        {"new table, nothing entered",
         tableContext(),
         [](StorageValues &) {},
         {"NOCACHE", "LOGGING"}},
        {"new table before 8.0 has no logging", oldServer, [](StorageValues &) {}, {"NOCACHE"}},
        {"INITRANS 1 is left out, MAXTRANS kept",
         tableContext(),
         [](StorageValues &v) {
             v.iniTrans = "1";
             v.maxTrans = "255";
             v.cache = true;
             v.logging = false;
         },
         {"MAXTRANS 255", "CACHE", "NOLOGGING"}},
        {"full standard page",
         tableContext(),
         [](StorageValues &v) {
             v.pctFree = "10";
             v.pctUsed = "40";
             v.iniTrans = "2";
             v.tablespace = "USERS";
             // Units shorten to their first letter: 64 with KB becomes 64K and 1 with MB becomes
             // 1M, while B adds nothing, as the 12345 case shows.
             v.initial = "64";
             v.initialUnit = "KB";
             v.next = "1";
             v.nextUnit = "MB";
             v.minExtents = "1";
             v.maxExtents = "121";
             v.pctIncrease = "0";
             v.freeLists = "1";
             v.freeListGroups = "1";
             v.bufferPool = "KEEP";
         },
         {"PCTFREE 10", "PCTUSED 40", "INITRANS 2", "TABLESPACE USERS",
          "STORAGE(INITIAL 64K NEXT 1M MINEXTENTS 1 MAXEXTENTS 121 PCTINCREASE 0 FREELISTS 1 "
          "FREELIST GROUPS 1 BUFFER_POOL KEEP)",
          "NOCACHE", "LOGGING"}},
        {"byte-sized INITIAL has no unit letter",
         tableContext(),
         [](StorageValues &v) {
             v.initial = "12345";
             v.initialUnit = "B";
         },
         {"STORAGE(INITIAL 12345)", "NOCACHE", "LOGGING"}},
        {"STORAGE without INITIAL starts with a blank",
         tableContext(),
         [](StorageValues &v) {
             // INITIAL sits directly after the parenthesis and every later item is written with a
             // leading blank, so NEXT 8 KB and MAXEXTENTS 10 give "STORAGE( NEXT 8K MAXEXTENTS
             // 10)".
             v.next = "8";
             v.nextUnit = "KB";
             v.maxExtents = "10";
         },
         {"STORAGE( NEXT 8K MAXEXTENTS 10)", "NOCACHE", "LOGGING"}},
        {"TEXTOUT Storage off writes no STORAGE line",
         noStorageOut,
         [](StorageValues &v) {
             v.tablespace = "USERS";
             v.initial = "64";
             v.initialUnit = "KB";
         },
         {"TABLESPACE USERS", "NOCACHE", "LOGGING"}},
        {"TEXTOUT Tablespace off",
         noTablespaceOut,
         [](StorageValues &v) {
             v.tablespace = "USERS";
             v.initial = "1";
             v.initialUnit = "MB";
         },
         {"STORAGE(INITIAL 1M)", "NOCACHE", "LOGGING"}},
        {"index: no PCTUSED, no cache",
         index,
         [](StorageValues &v) {
             // The index clause ignores the PCTUSED that was set and writes no cache line, but
             // LOGGING is still written.
             v.pctFree = "5";
             v.pctUsed = "40";
         },
         {"PCTFREE 5", "LOGGING"}},
        {"temporary table keeps its rows for the session",
         tableContext(),
         [](StorageValues &v) {
             // A temporary table drops the tablespace it was given and has no LOGGING line.
             // sessionDuration true selects PRESERVE ROWS.
             v.kind = StorageKind::Temporary;
             v.sessionDuration = true;
             v.tablespace = "USERS";
         },
         {"ON COMMIT PRESERVE ROWS", "NOCACHE"}},
        {"cluster lists the key columns",
         tableContext(),
         [](StorageValues &v) {
             v.kind = StorageKind::Cluster;
             v.cluster = "C1";
             // The lower-case "level" is quoted and DEPTNO is not. A cluster clause adds no cache
             // or logging line.
             v.clusterColumns = {"DEPTNO", "level"};
         },
         {"CLUSTER C1 (DEPTNO, \"level\")"}},
        {"partition rows write INITRANS 1 in KB",
         tableContext(),
         [](StorageValues &v) {
             // In partition rows INITRANS 1 is kept, unlike at table level, and an Initial cell
             // with no unit is written as KB (64 becomes 64K). The last line of each row but the
             // final one gets a trailing comma. The fully empty trailing row is left out, and P2
             // without a tablespace gets no TABLESPACE line.
             v.kind = StorageKind::Partition;
             v.partitionKey = "SALDATE";
             StoragePartition a = part(0, "P1", "100", "USERS");
             a.cells[PartCol::IniTrans] = "1";
             a.cells[PartCol::Initial] = "64";
             a.cells[PartCol::FreeLists] = "2";
             v.partitions = {a, part(0, "P2", "MAXVALUE"), part(0, "", "")};
         },
         {"NOCACHE", "PARTITION BY RANGE(SALDATE)", "(", "    PARTITION P1 VALUES LESS THAN (100)",
          "        INITRANS 1", "        TABLESPACE USERS",
          "        STORAGE(INITIAL 64K FREELISTS 2),",
          "    PARTITION P2 VALUES LESS THAN (MAXVALUE)", ")"}},
    };
    for (const Case &c : cases) {
        TvxStorageClause s;
        s.setContext(c.context);
        // The setter writes straight into the clause's values, so the case changes what
        // GetCreateClause reads.
        c.set(s.values());
        QStringList lines;
        s.GetCreateClause(lines);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(StorageClause, PartitionRowsHonourTextOutputStorageOption)
{
    StorageContext c = tableContext();
    c.textOutput = true;
    // Storage off also removes STORAGE from partition rows, while their TABLESPACE line stays.
    c.storage = false;
    TvxStorageClause s;
    s.setContext(c);
    s.values().kind = StorageKind::Partition;
    s.values().partitionKey = "K";
    StoragePartition p = part(0, "P1", "10", "USERS");
    p.cells[PartCol::Initial] = "64";
    s.values().partitions = {p};
    QStringList lines;
    s.GetCreateClause(lines);
    EXPECT_EQ(lines, (QStringList{"NOCACHE", "PARTITION BY RANGE(K)", "(",
                                  "    PARTITION P1 VALUES LESS THAN (10)",
                                  "        TABLESPACE USERS", ")"}));
}

TEST(StorageClause, AlterClauseWritesOnlyChanges)
{
    TvxStorageClause s;
    s.setContext(tableContext());
    StorageValues &v = s.values();
    v.pctFree = "10";
    v.initial = "64";
    v.initialUnit = "KB";
    v.next = "64";
    v.nextUnit = "KB";
    v.maxExtents = "100";
    // Everything set before this line is the baseline, so an unchanged clause yields no lines at
    // all.
    s.SaveBaseline();
    QStringList none;
    s.GetAlterClause(none);
    EXPECT_TRUE(none.isEmpty());

    v.pctFree = "20";
    v.nextUnit = "MB"; // only the unit changed
    v.maxExtents = ""; // emptied: nothing to say
    // LOGGING is unchanged and therefore not written. CACHE differs from the baseline and is.
    v.cache = true;
    QStringList lines;
    s.GetAlterClause(lines);
    // NEXT is rewritten with its value and the new unit. Since INITIAL did not change, the STORAGE
    // item starts with a blank.
    EXPECT_EQ(lines, (QStringList{"PCTFREE 20", "STORAGE( NEXT 64M)", "CACHE"}));
}

TEST(StorageClause, ValidationFaults)
{
    struct Case
    {
        const char *what;
        std::function<void(StorageValues &)> set;
        QString message;
        // `row` is the grid row the fault points at, or -1 when it concerns no single row.
        int row;
    };
    const QList<Case> cases = {
        {"no key", [](StorageValues &v) { v.partitions = {part(0, "P1", "1")}; },
         "パーティション列名を指定して下さい。", -1},
        {"row without name",
         [](StorageValues &v) {
             v.partitionKey = "K";
             // The second row has a tablespace but no name, so it is reported at row 1. The fully
             // empty row in the "no named row" case gives the general message instead, so entirely
             // blank rows are skipped.
             v.partitions = {part(0, "P1", "1"), part(0, "", "", "USERS")};
         },
         "パーティション名を指定して下さい。", 1},
        {"named row without bound",
         [](StorageValues &v) {
             v.partitionKey = "K";
             // A bound of one blank counts as missing.
             v.partitions = {part(0, "P1", " ")};
         },
         "上限値を指定して下さい。", 0},
        {"no named row",
         [](StorageValues &v) {
             v.partitionKey = "K";
             v.partitions = {part(0, "", "")};
         },
         "パーティションを１つ以上指定して下さい。", -1},
    };
    for (const Case &c : cases) {
        TvxStorageClause s;
        s.setContext(tableContext());
        s.values().kind = StorageKind::Partition;
        c.set(s.values());
        const auto fault = s.ValidateStorage();
        ASSERT_TRUE(fault) << c.what;
        EXPECT_EQ(fault->message, c.message) << c.what;
        EXPECT_EQ(fault->row, c.row) << c.what;
    }
    TvxStorageClause cluster;
    cluster.setContext(tableContext());
    cluster.values().kind = StorageKind::Cluster;
    // The result converts to bool: a fault while no cluster is set, none once C1 is given.
    ASSERT_TRUE(cluster.ValidateStorage());
    EXPECT_EQ(cluster.ValidateStorage()->message, "クラスタを指定して下さい。");
    cluster.values().cluster = "C1";
    EXPECT_FALSE(cluster.ValidateStorage());
}

// Three loaded partitions P1 < 100, P2 < 200, P3 < (last bound).
TvxStorageClause loadedThree(const QString &lastBound)
{
    TvxStorageClause s;
    s.setContext(tableContext());
    s.setObject("SCOTT", "SALES");
    s.values().kind = StorageKind::Partition;
    s.values().partitionKey = "ID";
    s.values().partitions = {part(1, "P1", "100", "USERS"), part(2, "P2", "200", "USERS"),
                             part(3, "P3", lastBound, "USERS")};
    // The baseline taken here is what GetPartitionAlterScript and NeedsRecreate compare the edited
    // rows against.
    s.SaveBaseline();
    return s;
}

TEST(StoragePartitionScript, RenameThenMoveUsesTheNewName)
{
    TvxStorageClause s = loadedThree("300");
    s.values().partitions[1].cells[PartCol::Name] = "P2_NEW";
    s.values().partitions[1].cells[PartCol::Tablespace] = "TOOLS";
    s.values().partitions[1].cells[PartCol::PctFree] = "20";
    QStringList lines;
    s.GetPartitionAlterScript(lines);
    // The order is rename, then MOVE for the tablespace, then MODIFY for the remaining attributes,
    // and both later statements use the new name P2_NEW.
    EXPECT_EQ(lines, (QStringList{"ALTER TABLE SCOTT.SALES RENAME PARTITION P2 TO P2_NEW", "/",
                                  "ALTER TABLE SCOTT.SALES MOVE PARTITION P2_NEW TABLESPACE TOOLS",
                                  "/", "ALTER TABLE SCOTT.SALES MODIFY PARTITION P2_NEW",
                                  "        PCTFREE 20", "/"}));
    EXPECT_FALSE(s.NeedsRecreate());

    TvxStorageClause index;
    StorageContext c = tableContext();
    c.objectType = VxType::Index;
    index.setContext(c);
    index.setObject("SCOTT", "SALES_IX");
    // For a local-partitioned index, a tablespace change becomes REBUILD PARTITION under ALTER
    // INDEX instead of MOVE.
    index.values().kind = StorageKind::LocalPartition;
    index.values().partitions = {part(1, "P1", "100", "USERS")};
    index.SaveBaseline();
    index.values().partitions[0].cells[PartCol::Tablespace] = "TOOLS";
    QStringList rebuild;
    index.GetPartitionAlterScript(rebuild);
    EXPECT_EQ(rebuild, (QStringList{"ALTER INDEX SCOTT.SALES_IX REBUILD PARTITION P1 TABLESPACE "
                                    "TOOLS",
                                    "/"}));
}

TEST(StoragePartitionScript, AddedPartitionsAddOrSplit)
{
    struct Case
    {
        const char *what;
        QString lastBound;
        // Inserting shifts the loaded rows at and after insertAt down by one.
        int insertAt; // index in the grid of the added row
        QString bound;
        QStringList script;
    };
    // Traced results: past a numeric last bound the new row becomes ADD. After MAXVALUE, and
    // anywhere between or before loaded rows, it becomes a SPLIT of the loaded partition that
    // follows it, at the new bound, with the new row's tablespace inside INTO.
    const QList<Case> cases = {
        {"after the last bound",
         "300",
         3,
         "400",
         {"ALTER TABLE SCOTT.SALES ADD PARTITION PN VALUES LESS THAN (400)",
          "        TABLESPACE TOOLS", "/"}},
        {"after a MAXVALUE partition",
         "MAXVALUE",
         3,
         "400",
         {"ALTER TABLE SCOTT.SALES SPLIT PARTITION P3 AT (400)", "    INTO (PARTITION PN",
          "        TABLESPACE TOOLS,", "          PARTITION P3)", "/"}},
        {"between loaded partitions",
         "300",
         1,
         "150",
         {"ALTER TABLE SCOTT.SALES SPLIT PARTITION P2 AT (150)", "    INTO (PARTITION PN",
          "        TABLESPACE TOOLS,", "          PARTITION P2)", "/"}},
        {"before the first",
         "300",
         0,
         "50",
         {"ALTER TABLE SCOTT.SALES SPLIT PARTITION P1 AT (50)", "    INTO (PARTITION PN",
          "        TABLESPACE TOOLS,", "          PARTITION P1)", "/"}},
    };
    for (const Case &c : cases) {
        TvxStorageClause s = loadedThree(c.lastBound);
        s.values().partitions.insert(c.insertAt, part(0, "PN", c.bound, "TOOLS"));
        QStringList lines;
        s.GetPartitionAlterScript(lines);
        EXPECT_EQ(lines, c.script) << c.what;
        // None of these placements forces re-creation.
        EXPECT_FALSE(s.NeedsRecreate()) << c.what;
    }
}

TEST(StoragePartitionScript, SplitOfAPartitionRenamedBelowUsesItsOldName)
{
    TvxStorageClause s = loadedThree("300");
    s.values().partitions[1].cells[PartCol::Name] = "P2B";
    // The new PN row goes in front of the renamed P2B.
    s.values().partitions.insert(1, part(0, "PN", "150"));
    QStringList lines;
    s.GetPartitionAlterScript(lines);
    // The split still names P2 and is written before P2's own rename, so the old name still exists
    // when the split runs. PN has no tablespace, so its INTO line just ends with the comma.
    EXPECT_EQ(lines, (QStringList{"ALTER TABLE SCOTT.SALES SPLIT PARTITION P2 AT (150)",
                                  "    INTO (PARTITION PN,", "          PARTITION P2)", "/",
                                  "ALTER TABLE SCOTT.SALES RENAME PARTITION P2 TO P2B", "/"}));
}

TEST(StoragePartitionScript, WhatForcesRecreation)
{
    struct Case
    {
        const char *what;
        std::function<void(StorageValues &)> change;
        bool recreate;
    };
    // Reordering, re-bounding, deleting, changing the key, the kind, the table tablespace or
    // INITIAL's value force re-creation. Adding at the end, rename with move, and PCTFREE do not.
    const QList<Case> cases = {
        {"nothing", [](StorageValues &) {}, false},
        {"added at the end", [](StorageValues &v) { v.partitions << part(0, "P4", "MAXVALUE"); },
         false},
        {"renamed and moved",
         [](StorageValues &v) {
             v.partitions[0].cells[PartCol::Name] = "Q1";
             v.partitions[0].cells[PartCol::Tablespace] = "TOOLS";
         },
         false},
        {"moved up", [](StorageValues &v) { v.partitions.swapItemsAt(0, 1); }, true},
        {"re-bounded", [](StorageValues &v) { v.partitions[1].cells[PartCol::HighValue] = "250"; },
         true},
        {"deleted", [](StorageValues &v) { v.partitions.removeAt(2); }, true},
        {"partition key", [](StorageValues &v) { v.partitionKey = "ID, NAME"; }, true},
        {"storage type", [](StorageValues &v) { v.kind = StorageKind::Standard; }, true},
        {"table tablespace", [](StorageValues &v) { v.tablespace = "TOOLS"; }, true},
        {"initial", [](StorageValues &v) { v.initial = "5"; }, true},
        {"initial unit only", [](StorageValues &v) { v.initialUnit = "MB"; }, false},
        {"pctfree", [](StorageValues &v) { v.pctFree = "30"; }, false},
    };
    for (const Case &c : cases) {
        TvxStorageClause s = loadedThree("300");
        c.change(s.values());
        EXPECT_EQ(s.NeedsRecreate(), c.recreate) << c.what;
    }
}

class StorageDictionaryTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    void SetUp() override { scott = testkit::openConnection(); }
    // `loaded` reads the object from the dictionary with the live server version and saves that
    // state as the baseline.
    TvxStorageClause loaded(const QString &name, int type = VxType::Table)
    {
        TvxStorageClause s;
        StorageContext c = tableContext(scott->serverVersion());
        c.objectType = type;
        s.setContext(c);
        s.setObject("SCOTT", name);
        s.LoadStorage(*scott);
        s.SaveBaseline();
        return s;
    }
};

TEST_F(StorageDictionaryTest, PartitionedTableFillsTheGridAndRecreatesAlike)
{
    scott->ExecStatement("CREATE TABLE SALES (ID NUMBER, AMOUNT NUMBER) "
                         "PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (100) "
                         "TABLESPACE USERS, PARTITION P2 VALUES LESS THAN (200) TABLESPACE USERS, "
                         "PARTITION P3 VALUES LESS THAN (MAXVALUE) TABLESPACE USERS)");
    TvxStorageClause s = loaded("SALES");
    EXPECT_EQ(s.values().kind, StorageKind::Partition);
    EXPECT_EQ(s.values().partitionKey, "ID");
    ASSERT_EQ(s.values().partitions.size(), 3);
    const QStringList names{"P1", "P2", "P3"}, bounds{"100", "200", "MAXVALUE"};
    for (int r = 0; r < 3; ++r) {
        const StoragePartition &p = s.values().partitions[r];
        // Loaded rows are tagged 1, 2, 3 by position, which separates them from rows added in the
        // grid.
        EXPECT_EQ(p.tag, r + 1);
        EXPECT_EQ(p.cell(PartCol::Name), names[r]);
        EXPECT_EQ(p.cell(PartCol::HighValue), bounds[r]);
        EXPECT_EQ(p.cell(PartCol::Tablespace), "USERS");
    }

    // The clause, run for a copy, gives the same partitions.
    QStringList clause;
    s.GetCreateClause(clause);
    // The create clause is appended on new lines after the column list, and reloading SALES2 must
    // compare equal row by row, tags included.
    scott->ExecStatement("CREATE TABLE SALES2 (ID NUMBER, AMOUNT NUMBER)\n" + clause.join("\n"));
    TvxStorageClause copy = loaded("SALES2");
    EXPECT_EQ(copy.values().partitionKey, s.values().partitionKey);
    EXPECT_EQ(copy.values().partitions, s.values().partitions);
}

TEST_F(StorageDictionaryTest, LocalIndexCopiesTheTablePartitions)
{
    scott->ExecStatement("CREATE TABLE SALES (ID NUMBER) PARTITION BY RANGE (ID) "
                         "(PARTITION P1 VALUES LESS THAN (100), "
                         "PARTITION P2 VALUES LESS THAN (MAXVALUE))");
    TvxStorageClause s;
    StorageContext c = tableContext(scott->serverVersion());
    c.objectType = VxType::Index;
    s.setContext(c);
    // The index name is empty because the index is created only afterwards, from the clause.
    s.setObject("SCOTT", "");
    s.values().kind = StorageKind::LocalPartition;
    s.LoadTablePartitions(*scott, "SCOTT", "SALES");
    EXPECT_EQ(s.values().partitionKey, "ID");
    ASSERT_EQ(s.values().partitions.size(), 2);
    EXPECT_EQ(s.values().partitions[1].cell(PartCol::Name), "P2");
    // Rows copied from the table get tag 0, which marks them as new rows.
    EXPECT_EQ(s.values().partitions[1].tag, 0);
    QStringList clause;
    s.GetCreateClause(clause);
    // A LOCAL clause lists only partition names, with a comma after every one but the last.
    EXPECT_EQ(clause, (QStringList{"LOCAL (", "    PARTITION P1,", "    PARTITION P2", ")"}));
    scott->ExecStatement("CREATE INDEX SALES_IX ON SALES (ID)\n" + clause.join("\n"));
    TvxStorageClause index = loaded("SALES_IX", VxType::Index);
    EXPECT_EQ(index.values().kind, StorageKind::LocalPartition);
    EXPECT_EQ(index.values().partitions.size(), 2);
}

TEST_F(StorageDictionaryTest, OnlyTheTemporaryFlagMakesATemporaryTable)
{
    // A table without a tablespace in ALL_TABLES (index-organized, external) is not a
    // temporary table.
    TvxStorageClause iot;
    iot.setContext(tableContext(scott->serverVersion()));
    iot.setObject("SCOTT", "EMP");
    iot.setTableFlags(false, StorageTableKind::IndexOrganized);
    iot.LoadStorage(*scott);
    // An index-organized table stays Standard yet is read-only, with a non-empty explanation text.
    EXPECT_EQ(iot.values().kind, StorageKind::Standard);
    EXPECT_TRUE(iot.isReadOnly());
    EXPECT_FALSE(iot.readOnlyText().isEmpty());

    scott->ExecStatement("CREATE GLOBAL TEMPORARY TABLE TMP (X NUMBER) ON COMMIT PRESERVE ROWS");
    const QList<QStringList> rows = scott->queryRows(
        "SELECT TEMPORARY, DURATION FROM USER_TABLES WHERE TABLE_NAME = 'TMP'", {});
    ASSERT_EQ(rows.size(), 1);
    TvxStorageClause tmp;
    tmp.setContext(tableContext(scott->serverVersion()));
    tmp.setObject("SCOTT", "TMP");
    // The temporary flag and the duration come from the test's own USER_TABLES query and are set
    // before LoadStorage. SYS$SESSION maps to sessionDuration, which gives PRESERVE ROWS.
    tmp.setTableFlags(rows[0][0] == "Y", StorageTableKind::Heap);
    tmp.values().sessionDuration = rows[0][1] == "SYS$SESSION";
    tmp.LoadStorage(*scott);
    EXPECT_EQ(tmp.values().kind, StorageKind::Temporary);
    QStringList clause;
    tmp.GetCreateClause(clause);
    EXPECT_EQ(clause, (QStringList{"ON COMMIT PRESERVE ROWS", "NOCACHE"}));
}

} // namespace
