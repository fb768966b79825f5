// The row cache: navigation over blocks, record numbers and bookmarks, and cached
// updates applied to the stand-in through a callback.
#include "oratest.h"

using namespace oratest;

namespace {

// Returns the message of an EOCIDBError thrown by call, or a fixed marker when nothing is thrown;
// any other exception propagates to the test.
QString internalError(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EOCIDBError &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// T25 holds N = 1..25 with S = "row1".."row25". With a rowset of 10 the rows span three blocks of
// 10, 10 and 5.
class CursorTest : public OracleTest
{
protected:
    void SetUp() override
    {
        OracleTest::SetUp();
        scott.exec("CREATE TABLE T25 (N NUMBER(4), S VARCHAR2(10))");
        for (int i = 1; i <= 25; ++i)
            scott.exec(QString("INSERT INTO T25 VALUES (%1, 'row%1')").arg(i));
    }
    // Values of column 1 from the current row to the end.
    QStringList readToEnd(Query &q)
    {
        // Reads from the current position onward; stepping past the last row sets eof and ends the
        // loop.
        QStringList seen;
        while (!q.cursor.eof()) {
            seen.append(q.text(1));
            q.cursor.MoveBy(1);
        }
        return seen;
    }
    static QStringList numbers(int from, int to)
    {
        QStringList l;
        for (int i = from; i <= to; ++i)
            l.append(QString::number(i));
        return l;
    }
};

// A unidirectional cursor refetches each rowset into its single block. RecordCount starts at 10
// (the first fetch) and grows to 25 as rows pass, while blockCount stays 1.
TEST_F(CursorTest, UnidirectionalCursorRefetchesIntoOneBlock)
{
    Query q;
    q.open(scott, "SELECT N, S FROM T25 ORDER BY N", true, 10);
    EXPECT_EQ(q.cursor.rowsPerBlock(), 10);
    EXPECT_EQ(q.cursor.RecordCount(), 10);
    EXPECT_FALSE(q.cursor.movedOn());
    EXPECT_EQ(readToEnd(q), numbers(1, 25));
    EXPECT_EQ(q.cursor.blockCount(), 1);
    EXPECT_TRUE(q.cursor.movedOn());
    EXPECT_TRUE(q.cursor.serverExhausted());
    EXPECT_EQ(q.cursor.RecordCount(), 25);
    EXPECT_EQ(q.cursor.RecNo(), 25);
    // Once earlier rows have been overwritten in the single block, going back by First or
    // MoveBy(-1), or asking for FetchAll, raises an internal error.
    EXPECT_EQ(internalError([&] { q.cursor.First(); }), "内部エラー($131)");
    EXPECT_EQ(internalError([&] { q.cursor.MoveBy(-1); }), "内部エラー($131)");
    EXPECT_EQ(internalError([&] { q.cursor.FetchAll(); }), "内部エラー($131)");
}

TEST_F(CursorTest, BidirectionalNavigationRecordNumbersAndBookmarks)
{
    Query q;
    q.open(scott, "SELECT N, S FROM T25 ORDER BY N", false, 10);
    EXPECT_TRUE(q.cursor.bof());
    EXPECT_EQ(q.cursor.RecNo(), 1);
    // MoveBy returns the steps actually taken: 12 steps from record 1 reach record 13, which needs
    // the second block.
    EXPECT_EQ(q.cursor.MoveBy(12), 12);
    EXPECT_EQ(q.text(1), QString("13"));
    EXPECT_EQ(q.cursor.blockCount(), 2);
    const TOCIBookmark mark = q.cursor.GetBookmark();
    // Bookmarks are zero-based: block 1 holds records 11-20, so row 2 of it is record 13.
    EXPECT_EQ(mark.block, 1);
    EXPECT_EQ(mark.row, 2);

    q.cursor.Last();
    EXPECT_EQ(q.cursor.blockCount(), 3);
    EXPECT_EQ(q.text(1), QString("25"));
    EXPECT_EQ(q.cursor.RecordCount(), 25);
    // A step past the end is refused with 0 and sets eof, but RecNo stays 25. The test expects
    // three steps back from there to land on 23.
    EXPECT_EQ(q.cursor.MoveBy(1), 0);
    EXPECT_TRUE(q.cursor.eof());
    EXPECT_EQ(q.cursor.RecNo(), 25);
    EXPECT_EQ(q.cursor.MoveBy(-3), -3);
    EXPECT_EQ(q.text(1), QString("23"));

    // Record 17 is fetched from the cache as row 6 of block 1.
    q.cursor.SetRecNo(17);
    EXPECT_EQ(q.cursor.RecNo(), 17);
    EXPECT_EQ(q.text(2), QString("row17"));
    q.cursor.SetRecNo(0); // below the first record: the first one
    EXPECT_EQ(q.cursor.RecNo(), 1);
    q.cursor.GotoBookmark(mark);
    EXPECT_EQ(q.text(1), QString("13"));
    // Blocks are compared first and rows only within a block, so {2,0} sorts after {1,9}.
    EXPECT_EQ(TOCIDeadCursor::CompareBookmarks(mark, {2, 0}), -1);
    EXPECT_EQ(TOCIDeadCursor::CompareBookmarks({2, 0}, {1, 9}), 1);
    EXPECT_EQ(TOCIDeadCursor::CompareBookmarks(mark, mark), 0);
    // Only blocks 0-2 exist for 25 rows, so block 3 is not a valid bookmark.
    EXPECT_FALSE(q.cursor.BookmarkValid({3, 0}));
    EXPECT_EQ(internalError([&] { q.cursor.GotoBookmark({3, 0}); }), "内部エラー($127)");
    // Record 31 is beyond the 25 rows and raises, while record 0 below the range is clamped to the
    // first record.
    EXPECT_EQ(internalError([&] { q.cursor.SetRecNo(31); }), "内部エラー($125)");
    // Columns are one-based and the query has two, so column 3 is out of range.
    EXPECT_EQ(internalError([&] { q.cursor.columnValue(3); }), "内部エラー($124)");
    EXPECT_EQ(internalError([&] { q.cursor.SetColumns({}); }), "内部エラー($122)");

    q.cursor.First();
    EXPECT_EQ(q.text(1), QString("1"));
    // At the first record, a step back returns 0 and sets bof. Unlike the unidirectional cursor,
    // the cursor stays alive and can read everything again.
    EXPECT_EQ(q.cursor.MoveBy(-1), 0);
    EXPECT_TRUE(q.cursor.bof());
    EXPECT_TRUE(q.cursor.alive());
    q.cursor.First();
    EXPECT_EQ(readToEnd(q), numbers(1, 25));
}

TEST_F(CursorTest, FetchAllAtOpenAndEmptyResults)
{
    Query all;
    all.st = std::make_unique<TOCIStatement>(scott.env.get());
    all.st->Prepare(QString("SELECT N FROM T25"));
    all.st->Describe(scott.svc.get());
    all.columns = OCIMakeColumns(all.st.get(), TOCISelectFlags());
    all.cursor.SetColumns(all.columns);
    // Passing -1 as the fifth argument fetches every row at open: 25 rows fill 3 blocks and the
    // server has none left.
    all.cursor.Open(all.st.get(), scott.svc.get(), false, false, -1, 10);
    EXPECT_TRUE(all.cursor.serverExhausted());
    EXPECT_EQ(all.cursor.blockCount(), 3);
    EXPECT_EQ(all.cursor.RecordCount(), 25);

    // Closing before the end releases the server cursor; the statement runs again.
    Query part;
    part.open(scott, "SELECT N FROM T25 ORDER BY N", true, 10);
    EXPECT_FALSE(part.cursor.serverExhausted());
    // Closing before the end marks the statement as out of data; reopening it runs the query again
    // from the first row.
    part.cursor.Close();
    EXPECT_TRUE(part.st->endOfData());
    part.cursor.Open(part.st.get(), scott.svc.get(), true, true, 0, 10);
    EXPECT_EQ(part.text(1), QString("1"));

    Query none;
    // An empty result is eof at once with no blocks, and columnValue with no current row returns
    // an invalid QVariant.
    none.open(scott, "SELECT N FROM T25 WHERE N > 100");
    EXPECT_TRUE(none.cursor.eof());
    EXPECT_EQ(none.cursor.RecordCount(), 0);
    EXPECT_EQ(none.cursor.blockCount(), 0);
    EXPECT_FALSE(none.cursor.columnValue(1).isValid());
}

TEST_F(CursorTest, FailingOpenClosesTheCursor)
{
    Query q;
    q.st = std::make_unique<TOCIStatement>(scott.env.get());
    q.st->Prepare(QString("SELECT N FROM T25"));
    q.st->Describe(scott.svc.get());
    q.columns = OCIMakeColumns(q.st.get(), TOCISelectFlags());
    q.cursor.SetColumns(q.columns);
    // The fault is tied to the SQL text, so the execution inside Open throws the native error. The
    // cursor must end up closed with no blocks, not half open.
    testkit::oci().injectFault("from t25", 1555);
    EXPECT_THROW(q.cursor.Open(q.st.get(), scott.svc.get(), true, false, 0, 10), EOCINativeError);
    EXPECT_FALSE(q.cursor.opened());
    EXPECT_EQ(q.cursor.blockCount(), 0);
}

TEST_F(CursorTest, InsertThenCancelLeavesTheCountUnchanged)
{
    Query q;
    q.open(scott, "SELECT N, S FROM T25 ORDER BY N", true, 10);
    q.cursor.SetCachedUpdates(true);
    // A cached insert is counted at once: 10 fetched rows plus 1 make 11.
    TOCIRowHeader *row = q.cursor.InsertRow({100, "new"});
    EXPECT_EQ(row->status, rsInserted);
    EXPECT_EQ(q.cursor.RecordCount(), 11);
    EXPECT_TRUE(q.cursor.pendingChanges());
    EXPECT_EQ(q.cursor.columnValue(2, row).toString(), QString("new"));
    // Cancelling empties the inserted row and restores the count. Reading on shows only the 25
    // server rows.
    q.cursor.CancelUpdates();
    EXPECT_EQ(row->status, rsEmpty);
    EXPECT_EQ(q.cursor.RecordCount(), 10);
    EXPECT_FALSE(q.cursor.pendingChanges());
    EXPECT_EQ(readToEnd(q), numbers(1, 25));
}

// Writes the cache's changes to DEPT the way a dataset would.
class CachedUpdatesTest : public OracleTest
{
protected:
    TOCIUpdatesJournal journal; // outlives the cursor that records into it
    Query q;
    QStringList applied;

    // Shares one journal across the fixture and turns caching on before any change. The callback
    // turns each row's status into SQL on the server and reports it as applied.
    void SetUp() override
    {
        OracleTest::SetUp();
        q.open(scott, "SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO");
        q.cursor.setUpdatesJournal(&journal);
        q.cursor.SetCachedUpdates(true);
        q.cursor.applyCallback = [this](TOCIRowHeader *row, int &action) {
            TOCIDeadCursor &c = q.cursor;
            auto v = [&](int col, TOCIRowHeader *r) { return c.columnValue(col, r).toString(); };
            QString sql;
            switch (row->status) {
            case rsInserted:
                sql = QString("INSERT INTO DEPT VALUES (%1, '%2', '%3')")
                          .arg(v(1, row), v(2, row), v(3, row));
                break;
            case rsModified:
                // A modified row keys its UPDATE on the DEPTNO of its before-image (pair), so a
                // changed key still finds the server row.
                sql = QString("UPDATE DEPT SET DNAME = '%1', LOC = '%2' WHERE DEPTNO = %3")
                          .arg(v(2, row), v(3, row), v(1, row->pair));
                break;
            case rsDeleted:
                // A deleted row uses its before-image when it was modified first, and otherwise
                // its own values.
                sql = QString("DELETE FROM DEPT WHERE DEPTNO = %1")
                          .arg(v(1, row->pair ? row->pair : row));
                break;
            }
            scott.exec(sql);
            // Only the verb is kept, which is enough to check which kinds of statement ran.
            applied.append(sql.section(' ', 0, 0));
            action = uaApplied;
        };
    }
    // Moves the cursor to recNo as a side effect and returns the header of the row there.
    TOCIRowHeader *rowOf(int recNo)
    {
        q.cursor.SetRecNo(recNo);
        return q.cursor.currentRow();
    }
    QString server(const QString &sql) { return scalar(sql); }
};

TEST_F(CachedUpdatesTest, ModifyInsertDeleteApplyAndCommit)
{
    // DEPT is ordered by DEPTNO (10, 20, 30, 40), so record 3 is SALES with DEPTNO 30.
    TOCIRowHeader *sales = rowOf(3);
    ASSERT_EQ(q.text(2), QString("SALES"));
    q.cursor.ModifyRow(sales, {30, "SALES2"});
    EXPECT_EQ(sales->status, rsModified);
    ASSERT_NE(sales->pair, nullptr);
    // The modification keeps the old values in a before-image linked both ways with the edited row
    // and sharing its record number.
    TOCIRowHeader *before = sales->pair;
    EXPECT_EQ(before->status, rsBeforeImage);
    EXPECT_EQ(before->pair, sales);
    EXPECT_EQ(before->recNo, sales->recNo);
    EXPECT_EQ(q.cursor.columnValue(2, before).toString(), QString("SALES"));
    EXPECT_EQ(q.cursor.columnValue(3, sales).toString(),
              QString("CHICAGO")); // shorter list: unchanged

    TOCIRowHeader *added = q.cursor.InsertRow({50, "QA", "OSAKA"});
    TOCIRowHeader *ops = rowOf(4);
    q.cursor.DeleteRow(ops);
    EXPECT_EQ(ops->status, rsDeleted);
    // 4 fetched rows plus 1 insert minus 1 delete gives 4. The journal holds the three pending
    // changes, and the server still has the old values.
    EXPECT_EQ(q.cursor.RecordCount(), 4);
    EXPECT_EQ(journal.Count(), 3);
    EXPECT_EQ(server("SELECT COUNT(*) FROM DEPT WHERE DNAME = 'SALES2'"), QString("0"));

    // Navigation shows the modified and inserted rows, not the deleted one.
    q.cursor.First();
    QStringList visible;
    while (!q.cursor.eof()) {
        visible.append(q.text(2));
        q.cursor.MoveBy(1);
    }
    EXPECT_EQ(visible, QStringList({"ACCOUNTING", "RESEARCH", "SALES2", "QA"}));

    // The callback runs once per journalled change. Its order is not asserted, so the verbs are
    // sorted before comparing.
    ASSERT_TRUE(q.cursor.ApplyUpdates());
    applied.sort();
    EXPECT_EQ(applied, QStringList({"DELETE", "INSERT", "UPDATE"}));
    EXPECT_EQ(sales->status, rsModifyApplied);
    EXPECT_EQ(added->status, rsInsertApplied);
    EXPECT_EQ(ops->status, rsDeleteApplied);
    EXPECT_FALSE(q.cursor.pendingChanges());
    EXPECT_EQ(server("SELECT DNAME FROM DEPT WHERE DEPTNO = 30"), QString("SALES2"));
    EXPECT_EQ(server("SELECT LOC FROM DEPT WHERE DEPTNO = 50"), QString("OSAKA"));
    EXPECT_EQ(server("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 40"), QString("0"));

    // Commit turns applied rows back into plain rows, frees the before-image and the deleted row
    // to rsEmpty, and empties the journal.
    q.cursor.CommitUpdates();
    EXPECT_EQ(sales->status, rsUnmodified);
    EXPECT_EQ(sales->pair, nullptr);
    EXPECT_EQ(before->status, rsEmpty);
    EXPECT_EQ(added->status, rsUnmodified);
    EXPECT_EQ(ops->status, rsEmpty);
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_EQ(q.cursor.RecordCount(), 4);
}

TEST_F(CachedUpdatesTest, CancelRestoresEveryRowAndTouchesNoServerRow)
{
    TOCIRowHeader *sales = rowOf(3);
    q.cursor.ModifyRow(sales, {30, "X", "Y"});
    TOCIRowHeader *before = sales->pair;
    // The second edit goes through the before-image to the edited row, so only one modification is
    // recorded.
    q.cursor.ModifyRow(before, {30, "Z", "Y"}); // a before-image redirects to its row
    EXPECT_EQ(q.cursor.columnValue(2, sales).toString(), QString("Z"));
    q.cursor.InsertRow({60, "NEW"});
    // 4 rows plus the insert minus the delete of record 1 (ACCOUNTING) again gives 4.
    q.cursor.DeleteRow(rowOf(1));
    EXPECT_EQ(q.cursor.RecordCount(), 4);
    // The cursor is placed on the modified row so the test can check where the position goes when
    // that row is replaced by its restored before-image.
    q.cursor.SetRecNo(3);
    q.cursor.CancelUpdates();
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_FALSE(q.cursor.pendingChanges());
    EXPECT_EQ(q.cursor.RecordCount(), 4);
    EXPECT_EQ(before->status, rsUnmodified);
    EXPECT_EQ(q.cursor.currentRow(), before); // the position follows the restored row
    q.cursor.First();
    QStringList names;
    while (!q.cursor.eof()) {
        names.append(q.text(2));
        q.cursor.MoveBy(1);
    }
    names.sort();
    // Sorting makes the check independent of where the restored row sits in the order.
    EXPECT_EQ(names, QStringList({"ACCOUNTING", "OPERATIONS", "RESEARCH", "SALES"}));
    EXPECT_EQ(server("SELECT COUNT(*) FROM DEPT"), QString("4"));
}

// Each case edits record 2 (RESEARCH) and scripts the callback's answers. Fail raises and Abort
// returns false, and both cancel the change. Skip keeps it pending. Retry calls the callback
// again, whose second answer applies it.
TEST_F(CachedUpdatesTest, ApplyCallbackAnswers)
{
    struct AnswerCase
    {
        const char *name;
        QList<int> answers; // one per call
        bool result;
        const char *error;
        TOCIRowStatus after;
        bool pending;
    };
    const AnswerCase cases[] = {
        {"Fail", {uaFail}, false, "内部エラー($128)", rsUnmodified, false},
        {"Abort", {uaAbort}, false, "", rsUnmodified, false},
        {"Skip", {uaSkip}, true, "", rsModified, true},
        {"RetryThenApplied", {uaRetry, uaApplied}, true, "", rsModifyApplied, false}};
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        TOCIRowHeader *row = rowOf(2);
        q.cursor.ModifyRow(row, {20, "R2"});
        TOCIRowHeader *before = row->pair;
        int calls = 0;
        // calls indexes the scripted answers, so each call takes the next one in turn.
        q.cursor.applyCallback = [&](TOCIRowHeader *, int &action) { action = c.answers[calls++]; };
        bool result = false;
        const QString error = internalError([&] { result = q.cursor.ApplyUpdates(); });
        EXPECT_EQ(calls, c.answers.size());
        if (*c.error) {
            EXPECT_EQ(error, QString(c.error));
        } else {
            EXPECT_EQ(error, QString("<nothing raised>"));
            EXPECT_EQ(result, c.result);
        }
        // A cancelled change leaves only the restored before-image.
        EXPECT_EQ((c.after == rsUnmodified ? before : row)->status, c.after);
        EXPECT_EQ(q.cursor.pendingChanges(), c.pending);
        // Cancel followed by Commit clears every pending and applied state, so the next case
        // starts from an unmodified row 2.
        q.cursor.CancelUpdates();
        q.cursor.CommitUpdates();
    }
}

TEST_F(CachedUpdatesTest, ApplyErrorsGoThroughTheErrorCallback)
{
    TOCIRowHeader *row = rowOf(1);
    // Keeping DEPTNO 10 lets the update succeed on the server, while the insert below reuses that
    // key.
    q.cursor.ModifyRow(row, {10, "DUP"});
    q.cursor.InsertRow({10, "AGAIN"}); // violates the primary key when applied
    // On the insert's error the handler answers skip: ApplyUpdates still returns true, the update
    // is applied and the insert stays pending.
    q.cursor.applyErrorCallback = [](TOCIRowHeader *, const std::exception &, int &action) {
        action = uaSkip;
    };
    EXPECT_TRUE(q.cursor.ApplyUpdates());
    EXPECT_TRUE(q.cursor.pendingChanges()); // the insert was skipped
    EXPECT_EQ(row->status, rsModifyApplied);

    // With raise, the server error escapes ApplyUpdates and the applying flag is reset. Without
    // any error handler the same error propagates.
    q.cursor.applyErrorCallback = [](TOCIRowHeader *, const std::exception &, int &action) {
        action = uaRaise;
    };
    EXPECT_THROW(q.cursor.ApplyUpdates(), EOCINativeError);
    EXPECT_FALSE(q.cursor.applying());
    q.cursor.applyErrorCallback = nullptr;
    EXPECT_THROW(q.cursor.ApplyUpdates(), EOCINativeError);
}

TEST_F(CachedUpdatesTest, ChangesWithoutCachingApplyAtOnce)
{
    // With caching off, each change calls applyCallback at once and leaves no before-image or
    // journal entry.
    q.cursor.SetCachedUpdates(false);
    TOCIRowHeader *row = rowOf(2);
    q.cursor.ModifyRow(row, {20, "LAB"});
    EXPECT_EQ(applied, QStringList({"UPDATE"}));
    EXPECT_EQ(row->status, rsUnmodified);
    EXPECT_EQ(row->pair, nullptr);
    EXPECT_FALSE(q.cursor.pendingChanges());
    EXPECT_EQ(journal.Count(), 0);
    EXPECT_EQ(server("SELECT DNAME FROM DEPT WHERE DEPTNO = 20"), QString("LAB"));
    TOCIRowHeader *added = q.cursor.InsertRow({70, "NEW", "KOBE"});
    EXPECT_EQ(added->status, rsUnmodified);
    EXPECT_EQ(server("SELECT LOC FROM DEPT WHERE DEPTNO = 70"), QString("KOBE"));
    q.cursor.DeleteRow(added);
    EXPECT_EQ(added->status, rsEmpty);
    // Inserting 70 and then deleting it leaves the server at its original 4 rows and the cache
    // count at 4.
    EXPECT_EQ(server("SELECT COUNT(*) FROM DEPT"), QString("4"));
    EXPECT_EQ(q.cursor.RecordCount(), 4);
    EXPECT_EQ(applied, QStringList({"UPDATE", "INSERT", "DELETE"}));
}

TEST_F(CachedUpdatesTest, RefusedChanges)
{
    TOCIRowHeader *row = rowOf(1);
    q.cursor.applyCallback = [&](TOCIRowHeader *, int &action) {
        // A change requested from inside applyCallback, while updates are being applied, is
        // refused.
        EXPECT_EQ(internalError([&] { q.cursor.InsertRow({}); }), "内部エラー($129)");
        action = uaApplied;
    };
    q.cursor.ModifyRow(row, {10, "A"});
    q.cursor.ApplyUpdates();
    q.cursor.setUpdatesAllowed(false);
    EXPECT_EQ(internalError([&] { q.cursor.DeleteRow(row); }), "内部エラー($130)");
    q.cursor.setUpdatesAllowed(true);
    // DEPT has only 4 rows, so slot 9 of block 0 is an empty row header, and modifying it is
    // refused.
    TOCIRowHeader *empty = q.cursor.rowAt({0, 9});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->status, rsEmpty);
    EXPECT_EQ(internalError([&] { q.cursor.ModifyRow(empty, {}); }), "内部エラー($126)");

    scott.exec("CREATE TABLE DOCS (C CLOB)");
    Query lobs;
    lobs.open(scott, "SELECT C FROM DOCS");
    // Cached updates cannot be turned on for a result with a CLOB column.
    EXPECT_EQ(internalError([&] { lobs.cursor.SetCachedUpdates(true); }), "内部エラー($123)");
}

} // namespace

// With EnableNumber off, NUMBER columns are read as doubles (otFloat). columnText must give the
// shortest text that reads back to the same double, for example "1e+15" for 1e15 and "1300" for
// 1300.
TEST_F(OracleTest, FloatTextsAreTheShortestThatReadBack)
{
    scott.exec("CREATE TABLE FLOATS (ID NUMBER(3), X NUMBER(20,4))");
    const struct
    {
        const char *value, *text;
    } cases[] = {
        {"0.5", "0.5"},     {"-0.25", "-0.25"},
        {"1300", "1300"},   {"123.456", "123.456"},
        {"-7", "-7"},       {"1e15", "1e+15"},
        {"0.001", "0.001"}, {"1234.5678", "1234.5678"},
        {"0", "0"},         {"999999999999.5", "999999999999.5"},
    };
    int id = 0;
    for (const auto &c : cases)
        scott.exec(QString("INSERT INTO FLOATS VALUES (%1, %2)").arg(++id).arg(c.value));
    oratest::Query q;
    TOCISelectFlags asDouble;
    asDouble.EnableNumber = false;
    q.open(scott, "SELECT X FROM FLOATS ORDER BY ID", false, 10, asDouble);
    ASSERT_EQ(q.columns[0]->dataType(), otFloat);
    for (const auto &c : cases) {
        ASSERT_FALSE(q.cursor.eof());
        EXPECT_EQ(q.cursor.columnText(1), QString(c.text)) << c.value;
        q.cursor.MoveBy(1);
    }
}
