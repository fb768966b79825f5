// The data page's statement: bounds, free condition and sort cells, what the server
// receives for it, and the free condition history file.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "ddl/tabledef.h"
#include "objects/tabledata.h"
#include "settingssandbox.h"
#include "standin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The three columns every case selects; buildSelect lists them quoted, in this order, and adds
// ROWID after them, as kBase shows.
const QList<TvxDataColumn> kEmpCols{
    {"EMPNO", "NUMBER"}, {"ENAME", "VARCHAR2"}, {"DEPTNO", "NUMBER"}};
// The expected text for kEmpCols on SCOTT.EMP with no bound, free condition or sort. Each case
// adds only the text that follows it.
const QString kBase = "SELECT \"EMPNO\", \"ENAME\", \"DEPTNO\", ROWID FROM \"SCOTT\".\"EMP\"";

class TableDataTest : public testkit::SettingsSandbox
{
protected:
    QTemporaryDir temp;
    // Each test gets its own empty temporary directory as TempDir, so history written by one test
    // never reaches another. The trailing separator matches the temp.path() + "/SCOTT.EMP.whe"
    // path that the history test checks.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().TempDir = temp.path() + '/';
        // Set explicitly so every expected text below is checked under one known value.
        settings().UserLowerName = false;
    }
};

TEST_F(TableDataTest, BuildsConditionsAndOrder)
{
    // Two bounds give BETWEEN, equal bounds give =, and one bound gives >= or <=. A free condition
    // is joined after the bounds with AND. A sort cell with no number, such as desc, is dropped
    // and cleared. 3Desc is the only key, so it becomes position 1 and is written back as 1 DESC.
    const struct
    {
        const char *lower, *upper, *sort, *free;
        const char *tail; // after the base text
        const char *sortAfter;
    } cases[] = {
        {"10", "20", "", "", " WHERE DEPTNO BETWEEN 10 AND 20", ""},
        {"10", "10", "", "", " WHERE DEPTNO = 10", ""},
        {"10", "", "", "", " WHERE DEPTNO >= 10", ""},
        {"", "20", "", "", " WHERE DEPTNO <= 20", ""},
        {"", "", "", "SAL > 1000", " WHERE SAL > 1000", ""},
        {"10", "", "", "SAL > 1000", " WHERE DEPTNO >= 10 AND SAL > 1000", ""},
        {"", "", "desc", "", "", ""},
        {"", "", "3Desc", "", " ORDER BY DEPTNO DESC", "1 DESC"},
    };
    for (const auto &c : cases) {
        // rows is rebuilt for each case and passed modifiable, because buildSelect rewrites the
        // sort cells it reads. The EMPNO row stays empty, so only DEPTNO's cells count.
        QList<TvxWhereRow> rows{{"EMPNO", "", "", ""}, {"DEPTNO", c.lower, c.upper, c.sort}};
        const QString sql = TvxTableDataQuery("SCOTT", "EMP").buildSelect(kEmpCols, rows, c.free);
        EXPECT_EQ(sql, kBase + c.tail) << c.lower << "|" << c.upper << "|" << c.sort;
        EXPECT_EQ(rows[1].sort, QString(c.sortAfter)) << c.sort;
    }
}

TEST_F(TableDataTest, SortCellsOrderKeysAndAreRenumbered)
{
    // DEPTNO's 1 comes before ENAME's 2 desc in ORDER BY, and the cells are written back
    // renumbered and in upper case.
    QList<TvxWhereRow> rows{
        {"EMPNO", "", "", ""}, {"ENAME", "", "", "2 desc"}, {"DEPTNO", "10", "20", "1"}};
    const QString sql = TvxTableDataQuery("SCOTT", "EMP").buildSelect(kEmpCols, rows, {});
    EXPECT_EQ(sql, kBase + " WHERE DEPTNO BETWEEN 10 AND 20 ORDER BY DEPTNO,ENAME DESC");
    EXPECT_EQ(rows[1].sort, "2 DESC");
    EXPECT_EQ(rows[2].sort, "1");
    EXPECT_TRUE(rows[0].sort.isEmpty());

    // Gaps and large numbers keep their order; names that need quotes get them; a
    // timestamp column is fetched as text.
    QList<TvxWhereRow> odd{
        {"order", "", "", "700"}, {"B", "", "", "12345678901"}, {"C", "", "", "05"}};
    // Quotes inside the table name are doubled. By value the keys rank C (05), order (700), then B
    // (12345678901, beyond a 32-bit int). The name order is quoted in ORDER BY while B and C are
    // not. The cells become 1 to 3 with no gaps.
    const QString s2 = TvxTableDataQuery("hr", "Odd \"T\"")
                           .buildSelect({{"order", "VARCHAR2"}, {"TS", "TIMESTAMP(6)"}}, odd, {});
    EXPECT_EQ(s2, "SELECT \"order\", TO_CHAR(\"TS\") \"TS\", ROWID FROM \"hr\".\"Odd \"\"T\"\"\""
                  " ORDER BY C,\"order\",B");
    EXPECT_EQ((QStringList{odd[0].sort, odd[1].sort, odd[2].sort}), (QStringList{"2", "3", "1"}));
}

TEST_F(TableDataTest, BoundsKeepExpressionsAndQuoteText)
{
    // The grid quotes bounds as they are typed, by the rule of defaults.
    EXPECT_EQ(AutoQuote("SYSDATE-1"), "SYSDATE-1");
    EXPECT_EQ(AutoQuote("CLERK"), "'CLERK'");
    QList<TvxWhereRow> rows{{"HIREDATE", AutoQuote("SYSDATE-1"), "", ""},
                            {"JOB", AutoQuote("CLERK"), AutoQuote("CLERK"), ""}};
    EXPECT_EQ(TvxTableDataQuery("SCOTT", "EMP").buildSelect({{"ENAME", "VARCHAR2"}}, rows, {}),
              "SELECT \"ENAME\", ROWID FROM \"SCOTT\".\"EMP\" WHERE HIREDATE >= SYSDATE-1 AND "
              "JOB = 'CLERK'");
}

TEST_F(TableDataTest, ReloadedColumnsKeepTheirCells)
{
    const QList<TvxWhereRow> before{{"A", "1", "2", "1 DESC"}, {"GONE", "x", "", ""}};
    // Cells follow their column by name. A keeps all four cells in its new place, NEW starts
    // empty, and GONE is no longer a column, so it is dropped.
    const QList<TvxWhereRow> after = TvxTableDataQuery::mergeRows({"NEW", "A"}, before);
    EXPECT_EQ(after, (QList<TvxWhereRow>{{"NEW", "", "", ""}, {"A", "1", "2", "1 DESC"}}));
}

TEST_F(TableDataTest, ServerRunsTheStatement)
{
    // A fresh DEMO database for this test, so the expected rows are the demo data's.
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    auto scott = testkit::openConnection();
    QList<TvxWhereRow> rows{{"EMPNO", "", "", "2 desc"}, {"DEPTNO", "10", "20", "1"}};
    const QString sql = TvxTableDataQuery("SCOTT", "EMP").buildSelect(kEmpCols, rows, "SAL > 2000");
    // The journal is switched on and emptied just before the query, so contains() sees only the
    // texts sent for it.
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    const QList<QStringList> got = scott->queryRows(sql, {});
    EXPECT_TRUE(testkit::journalTexts().contains(sql));
    QStringList seen;
    // Only EMPNO, ENAME and DEPTNO are compared, leaving out ROWID. The rows come in DEPTNO
    // ascending, then EMPNO descending, as the sort cells ask.
    for (const QStringList &r : got)
        seen << r.mid(0, 3).join('|');
    EXPECT_EQ(seen, (QStringList{"7839|KING|10", "7782|CLARK|10", "7902|FORD|20", "7788|SCOTT|20",
                                 "7566|JONES|20"}));
}

TEST_F(TableDataTest, HistorySavedAndReadBack)
{
    const TvxTableDataQuery q("SCOTT", "EMP");
    EXPECT_TRUE(q.loadHistory().isEmpty());
    QStringList history;
    // First 22 distinct conditions go in. Then SAL > 5 comes again with spaces: it is trimmed and
    // moved to the front without a second copy. The list keeps the 20 newest, and a blank
    // condition returns false.
    for (int i = 0; i < 22; ++i)
        ASSERT_TRUE(q.rememberCondition(history, QString("SAL > %1").arg(i)));
    ASSERT_TRUE(q.rememberCondition(history, "  SAL > 5  "));
    EXPECT_FALSE(q.rememberCondition(history, "   "));
    EXPECT_TRUE(QFile::exists(temp.path() + "/SCOTT.EMP.whe"));
    const QStringList read = q.loadHistory();
    ASSERT_EQ(read.size(), 20);
    // Newest first: SAL > 5, then 21, then 20. Of the 22 distinct texts, the two oldest, SAL > 0
    // and SAL > 1, fall off.
    EXPECT_EQ(read.mid(0, 3), (QStringList{"SAL > 5", "SAL > 21", "SAL > 20"}));
    EXPECT_EQ(read.count("SAL > 5"), 1);
    EXPECT_EQ(read, history);
    // Each table has its own file, so DEPT's history starts empty.
    EXPECT_TRUE(TvxTableDataQuery("SCOTT", "DEPT").loadHistory().isEmpty());
}

} // namespace
