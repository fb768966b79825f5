// The Oracle dialect end to end: statements against the demo schemas and the
// exact values Oracle gives for them.
#include "enginefixture.h"

#include <string>

using namespace vxsim;

namespace {

// One statement plus the exact text DialectTest::check expects, compared whether the statement
// succeeds or fails.
struct Case
{
    std::string sql;
    // Compared as text with either the first cell as cellText renders it or the full ORA message,
    // so success and failure share one column; NULL is written "<null>".
    const char *want; // the single value, or the error text
};

} // namespace

// Adds a table-driven check to the fixture; tests that need whole result sets call rows directly
// instead.
class DialectTest : public EngineTest
{
protected:
    // N is deduced from the array, so callers pass a plain braced array of any size. A statement
    // that succeeds runs twice, once inside error and again inside scalar, so every case must be a
    // query whose second run gives the same answer; a query that succeeds with no rows compares as
    // "<no rows>".
    template <size_t N> void check(Session &s, const Case (&cases)[N])
    {
        // The single value, or the error when the statement fails.
        for (const Case &c : cases) {
            // error fetches all rows of a query, so failures that appear only while fetching, such
            // as ORA-01427 from a scalar subquery, are caught here as failures.
            const std::string e = error(s, c.sql);
            // The SQL is streamed into the failure message so a mismatch names its case.
            EXPECT_EQ(e.empty() ? scalar(s, c.sql) : e, c.want) << c.sql;
        }
    }
};

// CAST rounding, truncation and padding, the RAW hex functions, and the column metadata that
// describe reports for cast results.
TEST_F(DialectTest, CastAndRawConversions)
{
    // Each test logs on as scott; the expected values below are computed from that schema's EMP
    // and DEPT rows.
    auto s = logon("scott", "tiger");
    // CAST('2.567' AS NUMBER(5,2)) rounds at scale 2 to 2.57, and -2.5 to INTEGER rounds away from
    // zero to -3; 12345 needs five digits, so NUMBER(3) fails; CHAR(4) pads 'ab' with two blanks,
    // which the appended '|' makes visible; RAWTOHEX('abc') reads the text as three hex digits and
    // comes back as 0ABC; CAST to VARCHAR2 without a length is a syntax error.
    const Case cases[] = {
        {"SELECT CAST(1 AS VARCHAR2(10)) FROM dual", "1"},
        {"SELECT CAST('2.567' AS NUMBER(5,2)) FROM dual", "2.57"},
        {"SELECT CAST(-2.5 AS INTEGER) FROM dual", "-3"},
        {"SELECT CAST(12345 AS NUMBER(3)) FROM dual",
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"SELECT CAST(1/3 AS NUMBER(10,4)) FROM dual", ".3333"},
        {"SELECT CAST(1/3 AS NUMBER) FROM dual", ".3333333333333333333333333333333333333333"},
        {"SELECT CAST('abcdef' AS VARCHAR2(3)) FROM dual", "abc"},
        {"SELECT CAST('ab' AS CHAR(4)) || '|' FROM dual", "ab  |"},
        {"SELECT CAST(hiredate AS VARCHAR2(20)) FROM emp WHERE ename = 'KING'", "17-NOV-81"},
        {"SELECT CAST('17-NOV-81' AS DATE) - hiredate FROM emp WHERE ename = 'KING'", "0"},
        {"SELECT CAST(NULL AS NUMBER) FROM dual", "<null>"},
        {"SELECT CAST(1 AS VARCHAR2) FROM dual", "ORA-00906: missing left parenthesis"},
        {"SELECT CAST(1 AS CLOB) FROM dual", "ORA-00902: invalid datatype"},
        {"SELECT CAST(1 VARCHAR2(3)) FROM dual", "ORA-00905: missing keyword"},
        {"SELECT RAWTOHEX(HEXTORAW('4a0b')) FROM dual", "4A0B"},
        {"SELECT RAWTOHEX('abc') FROM dual", "0ABC"},
        {"SELECT LENGTH(RAWTOHEX(HEXTORAW('00FF10'))) FROM dual", "6"},
        {"SELECT RAWTOHEX(HEXTORAW(NULL)) FROM dual", "<null>"},
        {"SELECT HEXTORAW('zz') FROM dual", "ORA-01465: invalid hex number"},
        {"SELECT RAWTOHEX('4G') FROM dual", "ORA-01465: invalid hex number"},
    };
    check(*s, cases);
    // The statement is only prepared, never executed, so describe must derive types from the CAST
    // targets and literals alone.
    auto st =
        s->prepare("SELECT CAST(sal AS VARCHAR2(12)), CAST('7' AS NUMBER(3)), HEXTORAW('0A0B'), "
                   "CAST('x' AS CHAR(3)) FROM emp");
    // describe gives one entry per select item; the size assertion stops the test before the
    // indexing below could run past four.
    const auto &cols = st->describe();
    ASSERT_EQ(cols.size(), 4u);
    // CAST to VARCHAR2(12) describes with size 12 however long the salary text is.
    EXPECT_EQ(cols[0].type, kVarchar2);
    EXPECT_EQ(cols[0].size, 12);
    EXPECT_EQ(cols[1].type, kNumber);
    EXPECT_EQ(cols[1].precision, 3);
    EXPECT_EQ(cols[1].scale, 0);
    // HEXTORAW('0A0B') holds two bytes, hence RAW of size 2.
    EXPECT_EQ(cols[2].type, kRaw);
    EXPECT_EQ(cols[2].size, 2);
    EXPECT_EQ(cols[3].type, kChar);
    EXPECT_EQ(cols[3].size, 3);
}

// Arithmetic, aggregates, comparisons and sorts must keep decimals exact past the 64-bit integer
// and double ranges, with quotients rounded as decimals rather than taken from a double.
TEST_F(DialectTest, NumbersStayExactDecimals)
{
    auto s = logon("scott", "tiger");
    // 9223372036854775807 + 1 passes the largest 64-bit integer; AVG(sal) is 29025 / 14; SUM of
    // 0.1 over 14 rows is 1.4; six salaries exceed that 2073.21 average; sal / 7 lies between 400
    // and 430 for 2850, 2975 and both 3000s, and exceeds 700 only for 5000; 1/3 * 3 = 1 is false
    // because the quotient is already rounded before the multiplication.
    const Case cases[] = {
        {"SELECT -123456789012345678901234567890.5 FROM dual", "-123456789012345678901234567890.5"},
        {"SELECT 123456789012345678901234567890 + 1 FROM dual", "123456789012345678901234567891"},
        {"SELECT 9223372036854775807 + 1 FROM dual", "9223372036854775808"},
        {"SELECT 99999999999999999999 * 99999999999999999999 FROM dual",
         "9999999999999999999800000000000000000001"},
        {"SELECT 1/3 FROM dual", ".3333333333333333333333333333333333333333"},
        {"SELECT -(2/3) FROM dual", "-.6666666666666666666666666666666666666667"},
        {"SELECT 10 - 2.5 - 7.5 FROM dual", "0"},
        {"SELECT 0.1 + 0.2 FROM dual", ".3"},
        {"SELECT sal * 1.1 FROM emp WHERE ename = 'KING'", "5500"},
        {"SELECT AVG(sal) FROM emp", "2073.214285714285714285714285714285714286"},
        {"SELECT SUM(x) FROM (SELECT 0.1 x FROM emp)", "1.4"},
        {"SELECT SUM(x) FROM (SELECT 12345678901234567890.1 x FROM dual UNION ALL SELECT 0.9 FROM "
         "dual)",
         "12345678901234567891"},
        {"SELECT TO_CHAR(1/3) FROM dual", ".3333333333333333333333333333333333333333"},
        {"SELECT MIN(sal / 7) FROM emp", "114.285714285714285714285714285714285714"},
        {"SELECT MAX(x) FROM (SELECT 1/3 x FROM dual UNION ALL SELECT 1 FROM dual)", "1"},
        {"SELECT MIN(x) FROM (SELECT 1/3 x FROM dual UNION ALL SELECT 1 FROM dual)",
         ".3333333333333333333333333333333333333333"},
        {"SELECT AVG(DISTINCT x) FROM (SELECT 1 x FROM emp UNION ALL SELECT 2 FROM dual)", "1.5"},
        // Comparisons see the value, not the text or a rounded double.
        {"SELECT COUNT(*) FROM dual WHERE 1/3 < 0.5", "1"},
        {"SELECT COUNT(*) FROM dual WHERE 1/3 > 0.3333333333333333", "1"},
        {"SELECT COUNT(*) FROM dual WHERE -1/3 < 0", "1"},
        {"SELECT COUNT(*) FROM dual WHERE 1/3 * 3 = 1", "0"},
        {"SELECT COUNT(*) FROM dual WHERE 1/3 = 0.3333333333333333333333333333333333333333", "1"},
        {"SELECT COUNT(*) FROM dual WHERE 123456789012345678901234567891 > "
         "123456789012345678901234567890",
         "1"},
        {"SELECT COUNT(*) FROM emp WHERE sal > (SELECT AVG(sal) FROM emp)", "6"},
        {"SELECT COUNT(*) FROM dual WHERE CASE WHEN 1 = 1 THEN 2 ELSE 1/3 END > 1.5", "1"},
        {"SELECT COUNT(*) FROM dual WHERE DECODE(dummy, 'Y', 2, 1/3) < 0.5", "1"},
        {"SELECT COUNT(*) FROM dual WHERE TO_NUMBER('123456789012345678901') > 1e20", "1"},
        {"SELECT COUNT(*) FROM dual WHERE ROUND(1/3, 20) BETWEEN 0.3 AND 0.4", "1"},
        {"SELECT COUNT(*) FROM dual WHERE TO_DATE('2003-01-02 08:00', 'YYYY-MM-DD HH24:MI') - "
         "TO_DATE('2003-01-01', 'YYYY-MM-DD') BETWEEN 1.3 AND 1.34",
         "1"},
        {"SELECT GREATEST(1/3, 0.25) FROM dual", ".3333333333333333333333333333333333333333"},
        {"SELECT COUNT(*) FROM emp WHERE sal / 7 BETWEEN 400 AND 430", "4"},
        {"SELECT COUNT(*) FROM emp WHERE sal / 7 > ANY (SELECT 700 FROM dual)", "1"},
        {"SELECT 1/0 FROM dual", "ORA-01476: divisor is equal to zero"},
    };
    // The case list only sees single values, so sort order is checked next with whole result sets.
    check(*s, cases);
    // Sorting mixes integers, short decimals and exact decimal text by value.
    using Rows = std::vector<std::vector<std::string>>;
    // Six rows in mixed forms: a long quotient, an integer, a negative quotient, a short decimal,
    // a NULL, and an integer beyond 64 bits.
    const char *values =
        "SELECT 1/3 x FROM dual UNION ALL SELECT 1 FROM dual UNION ALL SELECT -2/3 FROM dual "
        "UNION ALL SELECT -0.5 FROM dual UNION ALL SELECT NULL FROM dual "
        "UNION ALL SELECT 123456789012345678901 FROM dual";
    // By value -2/3 precedes -0.5 and NULL comes last; as text "-.5" would sort before "-.666...".
    const Rows ascending = {{"-.6666666666666666666666666666666666666667"},
                            {"-.5"},
                            {".3333333333333333333333333333333333333333"},
                            {"1"},
                            {"123456789012345678901"},
                            {"<null>"}};
    EXPECT_EQ(rows(*s, std::string("SELECT x FROM (") + values + ") ORDER BY x"), ascending);
    // Descending is the exact reverse, so NULL moves to the front.
    Rows descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(rows(*s, std::string(values) + " ORDER BY 1 DESC"), descending);
    // ROWNUM <= 6 keeps all six rows before the outer sort, so the result equals the plain
    // ascending one.
    EXPECT_EQ(rows(*s, std::string("SELECT x FROM (") + values + ") WHERE ROWNUM <= 6 ORDER BY x"),
              ascending);
    // Department 20 salaries are 800, 1100, 2975, 3000 and 3000; the two 3000s tie on sal / 7 and
    // fall back to ename, FORD before SCOTT.
    EXPECT_EQ(rows(*s, "SELECT ename FROM emp WHERE deptno = 20 ORDER BY sal / 7, ename"),
              (Rows{{"SMITH"}, {"ADAMS"}, {"JONES"}, {"FORD"}, {"SCOTT"}}));
    // Keys by position and alias, over source columns that SQLite also numbers.
    const Rows byAverage = {{"10", "2916.666666666666666666666666666666666667"},
                            {"20", "2175"},
                            {"30", "1566.666666666666666666666666666666666667"}};
    // Averages are 8750 / 3, 10875 / 5 and 9400 / 6; sorting by the alias and by position 2 must
    // both land on the AVG column.
    EXPECT_EQ(rows(*s, "SELECT deptno, AVG(sal) a FROM emp GROUP BY deptno ORDER BY a DESC"),
              byAverage);
    EXPECT_EQ(rows(*s, "SELECT deptno, AVG(sal) FROM emp GROUP BY deptno ORDER BY 2 DESC"),
              byAverage);
    // DISTINCT over department 10's 1300, 2450 and 5000 divided by 7 leaves three rows, ordered by
    // value.
    EXPECT_EQ(rows(*s, "SELECT DISTINCT sal / 7 FROM emp WHERE deptno = 10 ORDER BY 1"),
              (Rows{{"185.714285714285714285714285714285714286"},
                    {"350"},
                    {"714.285714285714285714285714285714285714"}}));
    // The inner ORDER BY runs before ROWNUM filters, so the two largest quotients survive: KING's
    // 5000 / 7, then FORD, who wins the 3000 tie with SCOTT by ename.
    EXPECT_EQ(rows(*s, "SELECT * FROM (SELECT ename, sal / 7 x FROM emp ORDER BY x DESC, ename) "
                       "WHERE ROWNUM <= 2"),
              (Rows{{"KING", "714.285714285714285714285714285714285714"},
                    {"FORD", "428.571428571428571428571428571428571429"}}));
}

// A NUMBER column without precision keeps long decimals exactly; comparisons,
// sorts and MIN/MAX over it go by value, whatever form each value is stored in.
TEST_F(DialectTest, StoredLongDecimalsCompareByValue)
{
    // n has no precision and keeps 1/3 and the 31-digit value exactly; p is NUMBER(30) and
    // receives whole numbers only.
    auto s = logon("scott", "tiger");
    using Rows = std::vector<std::vector<std::string>>;
    exec(*s, "CREATE TABLE nd (n NUMBER, label VARCHAR2(10), p NUMBER(30))");
    // Seven rows; 'none' holds NULL in both numeric columns.
    exec(*s,
         "INSERT INTO nd SELECT 123456789012345678901234567890.5, 'big', "
         "123456789012345678901234567890 FROM dual "
         "UNION ALL SELECT 99, 'small', 99 FROM dual UNION ALL SELECT 1/3, 'third', 0 FROM dual "
         "UNION ALL SELECT -123456789012345678901, 'negbig', -123456789012345678901 FROM dual "
         "UNION ALL SELECT 1e21, 'e21', 1e21 FROM dual UNION ALL SELECT 5.5, 'five', 6 FROM dual "
         "UNION ALL SELECT NULL, 'none', NULL FROM dual");
    // Ascending n gives -123456789012345678901, 1/3, 5.5, 99, 1e21, the 30-digit value, then NULL
    // last.
    EXPECT_EQ(rows(*s, "SELECT label FROM nd ORDER BY n"),
              (Rows{{"negbig"}, {"third"}, {"five"}, {"small"}, {"e21"}, {"big"}, {"none"}}));
    // Descending p puts NULL first; the p values are all distinct, so label never breaks a tie
    // here.
    EXPECT_EQ(rows(*s, "SELECT label FROM nd ORDER BY p DESC, label"),
              (Rows{{"none"}, {"big"}, {"e21"}, {"small"}, {"five"}, {"third"}, {"negbig"}}));
    // n > 100 matches 1e21 and the 30-digit value; BETWEEN 1 AND 1e22 matches 5.5, 99 and 1e21;
    // against negbig's p every non-NULL n is larger except negbig's own equal value, giving 5;
    // COUNT(DISTINCT n) skips the NULL and counts 6; MAX(p) below 1e25 is 1e21 written in full.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM nd WHERE n > 100", "2"},
        {"SELECT COUNT(*) FROM nd WHERE n < 0", "1"},
        {"SELECT COUNT(*) FROM nd WHERE n BETWEEN 1 AND 1e22", "3"},
        {"SELECT COUNT(*) FROM nd WHERE n <= -123456789012345678901", "1"},
        {"SELECT COUNT(*) FROM nd WHERE n = 123456789012345678901234567890.5", "1"},
        {"SELECT COUNT(*) FROM nd WHERE p >= 1e21", "2"},
        {"SELECT COUNT(*) FROM nd a, nd b WHERE a.n > b.n AND b.label = 'e21'", "1"},
        {"SELECT COUNT(*) FROM nd a, nd b WHERE a.n > b.p AND b.label = 'negbig'", "5"},
        {"SELECT MAX(n) FROM nd", "123456789012345678901234567890.5"},
        {"SELECT MIN(n) FROM nd", "-123456789012345678901"},
        {"SELECT MAX(p) FROM nd WHERE p < 1e25", "1000000000000000000000"},
        {"SELECT label FROM nd WHERE n = (SELECT MAX(n) FROM nd WHERE n < 1e25)", "e21"},
        {"SELECT COUNT(DISTINCT n) FROM nd", "6"},
    };
    check(*s, cases);
}

// CONNECT BY over EMP and DUAL: sibling order, path strings, row generators, compound queries,
// placement errors and cycle detection.
TEST_F(DialectTest, HierarchicalQueries)
{
    auto s = logon("scott", "tiger");
    using Rows = std::vector<std::vector<std::string>>;
    // Appended to select lists so each walk starts at KING, the only row at level 1 in the results
    // below, and descends through mgr.
    const std::string tree = " FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr";
    // Siblings in name order, each below its parent, with the path from the root.
    EXPECT_EQ(rows(*s, "SELECT LEVEL, SYS_CONNECT_BY_PATH(ename, '/')" + tree +
                           " ORDER SIBLINGS BY ename"),
              (Rows{{"1", "/KING"},
                    {"2", "/KING/BLAKE"},
                    {"3", "/KING/BLAKE/ALLEN"},
                    {"3", "/KING/BLAKE/JAMES"},
                    {"3", "/KING/BLAKE/MARTIN"},
                    {"3", "/KING/BLAKE/TURNER"},
                    {"3", "/KING/BLAKE/WARD"},
                    {"2", "/KING/CLARK"},
                    {"3", "/KING/CLARK/MILLER"},
                    {"2", "/KING/JONES"},
                    {"3", "/KING/JONES/FORD"},
                    {"4", "/KING/JONES/FORD/SMITH"},
                    {"3", "/KING/JONES/SCOTT"},
                    {"4", "/KING/JONES/SCOTT/ADAMS"}}));
    // Several keys, descending, and a position naming a select item.
    EXPECT_EQ(
        rows(*s, "SELECT ename, sal" + tree + " AND deptno = 20 ORDER SIBLINGS BY 2 DESC, ename"),
        (Rows{{"KING", "5000"},
              {"JONES", "2975"},
              {"FORD", "3000"},
              {"SMITH", "800"},
              {"SCOTT", "3000"},
              {"ADAMS", "1100"}}));
    // WHERE filters after the walk; the path still runs through removed rows.
    EXPECT_EQ(rows(*s,
                   "SELECT SYS_CONNECT_BY_PATH(empno, '-') FROM emp WHERE job = 'ANALYST' "
                   "START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr ORDER SIBLINGS BY ename"),
              (Rows{{"-7839-7566-7902"}, {"-7839-7566-7788"}}));
    // Row generator on DUAL.
    EXPECT_EQ(rows(*s, "SELECT LEVEL FROM dual CONNECT BY LEVEL <= 4"),
              (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
    // Hierarchical queries as either arm of a compound query.
    EXPECT_EQ(rows(*s, "SELECT LEVEL FROM dual CONNECT BY LEVEL <= 4 MINUS SELECT LEVEL FROM dual "
                       "CONNECT BY LEVEL <= 2 ORDER BY 1"),
              (Rows{{"3"}, {"4"}}));
    // The generator can also be the second arm; ORDER BY 1 then sorts the whole union to 0, 1, 2.
    EXPECT_EQ(rows(*s, "SELECT 0 FROM dual UNION ALL SELECT LEVEL FROM dual CONNECT BY LEVEL <= 2 "
                       "ORDER BY 1"),
              (Rows{{"0"}, {"1"}, {"2"}}));
    // CONNECT BY LEVEL <= 2 over EMP starts from all 14 rows and gives each every row as a child,
    // 14 + 14 × 14 = 210; SUM(LEVEL) below 101 is 100 × 101 / 2 = 5050. ORDER SIBLINGS BY and
    // SYS_CONNECT_BY_PATH are refused in a query with no CONNECT BY, a column as separator is
    // refused, and 'A' is refused because names such as ADAMS contain it.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM dual CONNECT BY LEVEL <= 20000", "20000"},
        {"SELECT SUM(LEVEL) FROM dual CONNECT BY LEVEL < 101", "5050"},
        {"SELECT COUNT(*) FROM emp CONNECT BY LEVEL <= 2", "210"},
        {"SELECT ename FROM emp ORDER SIBLINGS BY ename",
         "ORA-30929: ORDER SIBLINGS BY clause not allowed here"},
        {"SELECT 1 FROM dual UNION SELECT 2 FROM dual ORDER SIBLINGS BY 1",
         "ORA-30929: ORDER SIBLINGS BY clause not allowed here"},
        {"SELECT SYS_CONNECT_BY_PATH(ename, '/') FROM emp",
         "ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here"},
        {"SELECT MAX(SYS_CONNECT_BY_PATH(ename, ename))" + tree,
         "ORA-30003: illegal parameter in SYS_CONNECT_BY_PATH function"},
        {"SELECT MAX(SYS_CONNECT_BY_PATH(ename, 'A'))" + tree,
         "ORA-30004: when using SYS_CONNECT_BY_PATH function, cannot have seperator as part of "
         "column value"},
    };
    // The same comparison check makes; a successful query runs twice.
    for (const Case &c : cases) {
        const std::string e = error(*s, c.sql);
        EXPECT_EQ(e.empty() ? scalar(*s, c.sql) : e, c.want) << c.sql;
    }
    // A loop: ORA-01436 without NOCYCLE; with it the walk stops before the repeat.
    exec(*s, "CREATE TABLE loopy (id NUMBER, parent NUMBER)");
    // Ids 1 to 3 form a cycle, 1 under 3, 2 under 1, 3 under 2, while 4 hangs off 2.
    exec(*s, "INSERT INTO loopy SELECT 1, 3 FROM dual UNION ALL SELECT 2, 1 FROM dual UNION ALL "
             "SELECT 3, 2 FROM dual UNION ALL SELECT 4, 2 FROM dual");
    // From 1 the walk reaches 2, then 3 and 4, and 3's child is 1 again, which raises the loop
    // error.
    EXPECT_EQ(
        error(*s, "SELECT COUNT(*) FROM loopy START WITH id = 1 CONNECT BY PRIOR id = parent"),
        "ORA-01436: CONNECT BY loop in user data");
    // With NOCYCLE the walk stops at 3 instead of revisiting 1; ORDER SIBLINGS BY id DESC places 4
    // before 3, both at level 3 under 2.
    EXPECT_EQ(
        rows(*s,
             "SELECT id, LEVEL FROM loopy START WITH id = 1 CONNECT BY NOCYCLE PRIOR id = parent "
             "ORDER SIBLINGS BY id DESC"),
        (Rows{{"1", "1"}, {"2", "2"}, {"4", "3"}, {"3", "3"}}));
}

// The analytic functions of 8i: ranking with ties, running and partition totals,
// neighbours, over SCOTT's EMP.
TEST_F(DialectTest, AnalyticFunctions)
{
    // Every expectation here follows from SCOTT's salaries, so the worked sums below can be
    // checked by hand.
    auto s = logon("scott", "tiger");
    using Rows = std::vector<std::vector<std::string>>;
    // FORD and SCOTT tie at 3000: RANK gives both 1 and jumps to 3 for JONES, DENSE_RANK continues
    // at 2, and ROW_NUMBER breaks the tie by ename.
    EXPECT_EQ(
        rows(
            *s,
            "SELECT ename, sal, RANK() OVER (ORDER BY sal DESC) r, DENSE_RANK() OVER (ORDER BY sal "
            "DESC) d, "
            "ROW_NUMBER() OVER (ORDER BY sal DESC, ename) n FROM emp WHERE deptno = 20 ORDER BY n"),
        (Rows{{"FORD", "3000", "1", "1", "1"},
              {"SCOTT", "3000", "1", "1", "2"},
              {"JONES", "2975", "3", "2", "3"},
              {"ADAMS", "1100", "4", "3", "4"},
              {"SMITH", "800", "5", "4", "5"}}));
    // Without ORDER BY the window is the whole partition: department 10 keeps CLARK 2450 and KING
    // 5000 for 7450, department 30 keeps ALLEN 1600 and BLAKE 2850 for 4450.
    EXPECT_EQ(rows(*s, "SELECT deptno, ename, SUM(sal) OVER (PARTITION BY deptno) s, COUNT(*) OVER "
                       "(PARTITION BY "
                       "deptno) c, MAX(sal) OVER (PARTITION BY deptno) m FROM emp WHERE deptno IN "
                       "(10, 30) AND sal > "
                       "1500 ORDER BY deptno, ename"),
              (Rows{{"10", "CLARK", "7450", "2", "5000"},
                    {"10", "KING", "7450", "2", "5000"},
                    {"30", "ALLEN", "4450", "2", "2850"},
                    {"30", "BLAKE", "4450", "2", "2850"}}));
    // With ORDER BY the window runs from the partition's start to the current row and
    // its peers; NULLs sort last ascending, as in a query's ORDER BY.
    EXPECT_EQ(rows(*s, "SELECT ename, SUM(sal) OVER (ORDER BY sal) run, COUNT(comm) OVER (ORDER BY "
                       "comm) cc FROM emp "
                       "WHERE deptno = 30 ORDER BY sal, ename"),
              (Rows{{"JAMES", "950", "4"},
                    {"MARTIN", "3450", "4"},
                    {"WARD", "3450", "3"},
                    {"TURNER", "4950", "1"},
                    {"ALLEN", "6550", "2"},
                    {"BLAKE", "9400", "4"}}));
    // ROWS 1 PRECEDING adds each salary to the one before it: 1300, then 1300 + 2450 = 3750, then
    // 2450 + 5000 = 7450.
    EXPECT_EQ(rows(*s, "SELECT ename, SUM(sal) OVER (ORDER BY sal ROWS BETWEEN 1 PRECEDING AND "
                       "CURRENT ROW) FROM emp "
                       "WHERE deptno = 10 ORDER BY sal"),
              (Rows{{"MILLER", "1300"}, {"CLARK", "3750"}, {"KING", "7450"}}));
    // MILLER has no earlier row, so LAG gives NULL; after KING, LEAD falls back to its default
    // '-'; FIRST_VALUE over descending salary is KING for every row.
    EXPECT_EQ(
        rows(*s,
             "SELECT ename, LAG(sal) OVER (ORDER BY sal), LEAD(ename, 1, '-') OVER (ORDER BY sal), "
             "FIRST_VALUE(ename) OVER (ORDER BY sal DESC) FROM emp WHERE deptno = 10 ORDER BY sal"),
        (Rows{{"MILLER", "<null>", "CLARK", "KING"},
              {"CLARK", "1300", "KING", "KING"},
              {"KING", "2450", "-", "KING"}}));
    // Over the groups of a grouped query.
    EXPECT_EQ(rows(*s, "SELECT deptno, total, rnk FROM (SELECT deptno, SUM(sal) total, RANK() OVER "
                       "(ORDER BY SUM(sal) "
                       "DESC) rnk FROM emp GROUP BY deptno) ORDER BY rnk"),
              (Rows{{"20", "10875", "1"}, {"30", "9400", "2"}, {"10", "8750", "3"}}));
    // WHERE picks the rows before the window sees them.
    EXPECT_EQ(
        rows(*s, "SELECT ename, AVG(sal) OVER (PARTITION BY deptno) FROM emp WHERE deptno = 10 AND "
                 "ename = 'KING'"),
        (Rows{{"KING", "5000"}}));
    // Here the window runs inside the subquery over all three department 10 rows, 8750 / 3, and
    // the outer filter picks KING only afterwards, unlike the query above.
    EXPECT_EQ(rows(*s, "SELECT * FROM (SELECT ename, AVG(sal) OVER (PARTITION BY deptno) a FROM "
                       "emp WHERE deptno = 10) "
                       "WHERE ename = 'KING'"),
              (Rows{{"KING", "2916.666666666666666666666666666666666667"}}));
    // Window functions are rejected in WHERE; RANK needs ORDER BY; DISTINCT aggregates refuse
    // ORDER BY in the window but accept a partition: KING's department has three jobs, SMITH's
    // tops out at 3000, and comm holds four distinct values 0, 300, 500 and 1400. WHERE leaves
    // only KING before the UNBOUNDED PRECEDING window runs, hence 5000.
    const Case cases[] = {
        // Ties share the first rank: two salesmen and two analysts.
        {"SELECT COUNT(*) FROM (SELECT ename, RANK() OVER (PARTITION BY job ORDER BY sal) r FROM "
         "emp) WHERE r = 1",
         "7"},
        {"SELECT ename FROM emp WHERE ROW_NUMBER() OVER (ORDER BY sal) = 1",
         "ORA-30483: window  functions are not allowed here"},
        {"SELECT RANK() OVER (PARTITION BY deptno) FROM emp",
         "ORA-30485: missing ORDER BY expression in the window spec"
         "ification"},
        {"SELECT COUNT(DISTINCT job) OVER (ORDER BY sal) FROM emp",
         "ORA-30487: ORDER BY not allowed here"},
        // Distinct values per partition, NULL not counted.
        {"SELECT c FROM (SELECT ename, COUNT(DISTINCT job) OVER (PARTITION BY deptno) c FROM emp) "
         "WHERE "
         "ename = 'KING'",
         "3"},
        {"SELECT MAX(c) FROM (SELECT COUNT(DISTINCT comm) OVER () c FROM emp)", "4"},
        {"SELECT m FROM (SELECT ename, MAX(DISTINCT sal) OVER (PARTITION BY deptno) m FROM emp) "
         "WHERE "
         "ename = 'SMITH'",
         "3000"},
        {"SELECT SUM(sal) OVER (ORDER BY sal ROWS x) FROM emp", "ORA-00905: missing keyword"},
        {"SELECT SUM(sal) OVER (ORDER BY sal ROWS BETWEEN) FROM emp", "ORA-00905: missing keyword"},
        {"SELECT SUM(sal) OVER (ORDER BY sal ROWS UNBOUNDED PRECEDING) FROM emp WHERE ename = "
         "'KING'",
         "5000"},
        // ROWNUM picks the rows before the window sees them.
        {"SELECT COUNT(*) OVER () FROM emp WHERE ROWNUM < 3", "2"},
    };
    check(*s, cases);
}

// The single-row functions, each with its NULL handling and edge cases as Oracle
// documents them.
TEST_F(DialectTest, FunctionsFollowOracleSemantics)
{
    // Grouped by the kind of function, as the comments inside the list show.
    auto s = logon("scott", "tiger");
    // A timestamp with a time of day, so time formats and fractions of a day have something to
    // show.
    const std::string d = "TO_DATE('2003-02-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS')";
    // Builds a midnight date from ISO text.
    auto day = [](const char *iso) { return std::string("TO_DATE('") + iso + "', 'YYYY-MM-DD')"; };
    // RR maps 49 to 2049 and 50 to 1950; 2003 is no leap year, so February 29 fails; INSTR from -3
    // starts at position 13 and searches backwards, meeting 'OR' at 5 and then at 2; MOD by zero
    // returns the dividend; ADD_MONTHS from 2003-02-28, a month's last day, lands on 2003-03-31;
    // 14:07:09 is 14 × 3600 + 7 × 60 + 9 = 50829 seconds; SUM(DISTINCT sal) drops one 1250 and one
    // 3000, 29025 − 4250 = 24775.
    const Case cases[] = {
        // NULLs and choices.
        {"SELECT NVL(NULL, 'x') FROM dual", "x"},
        {"SELECT NVL2(comm, 'y', 'n') FROM emp WHERE ename = 'KING'", "n"},
        {"SELECT NVL2(comm, 'y', 'n') FROM emp WHERE ename = 'ALLEN'", "y"},
        {"SELECT DECODE(NULL, NULL, 'null matches', 'no') FROM dual", "null matches"},
        {"SELECT DECODE(3, 1, 'one') FROM dual", "<null>"},
        {"SELECT GREATEST('apple', 'banana', 'cherry') FROM dual", "cherry"},
        {"SELECT LEAST(3, 1, 2) FROM dual", "1"},
        {"SELECT GREATEST(1, NULL) FROM dual", "<null>"},
        {"SELECT COALESCE(NULL, NULL, 3) FROM dual", "3"},
        {"SELECT NULLIF(1, 1) FROM dual", "<null>"},
        {"SELECT NULLIF(1, 2) FROM dual", "1"},
        {"SELECT CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' END FROM dual", "b"},
        {"SELECT CASE 3 WHEN 1 THEN 'a' END FROM dual", "<null>"},
        {"SELECT CASE WHEN 1 > 2 THEN 'x' ELSE 'y' END FROM dual", "y"},
        // Dates to text and back.
        {"SELECT TO_CHAR(" + d + ", 'DD MON YYYY HH:MI:SS AM') FROM dual",
         "05 FEB 2003 02:07:09 PM"},
        {"SELECT TO_CHAR(" + d + ", 'FMMonth DD, YYYY') FROM dual", "February 5, 2003"},
        {"SELECT TO_CHAR(" + d + ", 'Month') FROM dual", "February "},
        {"SELECT TO_CHAR(" + d + ", 'DY Day') FROM dual", "WED Wednesday"},
        {"SELECT TO_CHAR(" + d + ", '\"Year\" YYYY, HH24:MI') FROM dual", "Year 2003, 14:07"},
        {"SELECT TO_CHAR(TO_DATE('05-FEB-49', 'DD-MON-RR'), 'YYYY') FROM dual", "2049"},
        {"SELECT TO_CHAR(TO_DATE('05-FEB-50', 'DD-MON-RR'), 'YYYY') FROM dual", "1950"},
        {"SELECT TO_CHAR(TO_DATE('05-FEB-99', 'DD-MON-RRRR'), 'YYYY') FROM dual", "1999"},
        {"SELECT TO_CHAR(TO_DATE('05-FEB-2099', 'DD-MON-RRRR'), 'YYYY') FROM dual", "2099"},
        {"SELECT TO_CHAR(TO_DATE('05-FEB-03', 'DD-MON-YY'), 'YYYY') FROM dual", "2003"},
        {"SELECT TO_DATE('2003-02-29', 'YYYY-MM-DD') FROM dual",
         "ORA-01839: date not valid for month specified"},
        {"SELECT TO_DATE('2003-13-01', 'YYYY-MM-DD') FROM dual", "ORA-01843: not a valid month"},
        {"SELECT TO_DATE('2003-01-32', 'YYYY-MM-DD') FROM dual",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"SELECT TO_DATE('abc', 'DD-MON-YY') FROM dual",
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"SELECT TO_DATE('2003-01-01 10', 'YYYY-MM-DD') FROM dual",
         "ORA-01830: date format picture ends before converting entire input string"},
        // Numbers to text and back.
        {"SELECT TO_NUMBER('1,234.5', '9,999.9') FROM dual", "1234.5"},
        {"SELECT TO_NUMBER('abc') FROM dual", "ORA-01722: invalid number"},
        {"SELECT TO_CHAR(1234.5, '9,999.99') FROM dual", " 1,234.50"},
        {"SELECT TO_CHAR(-5, '999') FROM dual", "  -5"},
        {"SELECT TO_CHAR(0.5, '0.99') FROM dual", " 0.50"},
        {"SELECT TO_CHAR(0.5, '9.99') FROM dual", "  .50"},
        {"SELECT TO_CHAR(12, 'FM999') FROM dual", "12"},
        {"SELECT TO_CHAR(1234, '$9,999') FROM dual", " $1,234"},
        {"SELECT TO_CHAR(-12, '99S') FROM dual", "12-"},
        {"SELECT TO_CHAR(-12, '99MI') FROM dual", "12-"},
        {"SELECT TO_CHAR(12, 'S99') FROM dual", "+12"},
        {"SELECT TO_CHAR(1234.5, '9G999D9') FROM dual", " 1,234.5"},
        {"SELECT TO_CHAR(12345, '999') FROM dual", "####"},
        {"SELECT TO_CHAR(0.5) FROM dual", ".5"},
        {"SELECT -1.25 FROM dual", "-1.25"},
        {"SELECT 1.50 FROM dual", "1.5"},
        // Text.
        {"SELECT SUBSTR('ABCDEFG', -3, 2) FROM dual", "EF"},
        {"SELECT SUBSTR('ABC', 0, 2) FROM dual", "AB"},
        {"SELECT SUBSTR('ABC', 5) FROM dual", "<null>"},
        {"SELECT INSTR('CORPORATE FLOOR', 'OR', 3, 2) FROM dual", "14"},
        {"SELECT INSTR('CORPORATE FLOOR', 'OR', -3, 2) FROM dual", "2"},
        {"SELECT INSTR('ABC', 'X') FROM dual", "0"},
        {"SELECT LENGTH('日本') FROM dual", "2"},
        {"SELECT LENGTHB('日本') FROM dual", "6"},
        {"SELECT LENGTH('') FROM dual", "<null>"},
        {"SELECT LPAD('abc', 6, '*') FROM dual", "***abc"},
        {"SELECT LPAD('abc', 5) FROM dual", "  abc"},
        {"SELECT RPAD('abc', 2) FROM dual", "ab"},
        {"SELECT LTRIM('xxabcxx', 'x') FROM dual", "abcxx"},
        {"SELECT RTRIM('abc  ') || '|' FROM dual", "abc|"},
        {"SELECT TRIM(BOTH 'x' FROM 'xxaxx') FROM dual", "a"},
        {"SELECT TRIM('  a  ') || '|' FROM dual", "a|"},
        {"SELECT TRIM(LEADING '0' FROM '0012') FROM dual", "12"},
        {"SELECT INITCAP('hello wORLD') FROM dual", "Hello World"},
        {"SELECT REPLACE('JACK and JUE', 'J', 'BL') FROM dual", "BLACK and BLUE"},
        {"SELECT REPLACE('abc', 'b') FROM dual", "ac"},
        {"SELECT TRANSLATE('SQL*Plus', '*', '_') FROM dual", "SQL_Plus"},
        {"SELECT TRANSLATE('abc', 'ab', 'x') FROM dual", "xc"},
        {"SELECT CHR(65) || ASCII('a') FROM dual", "A97"},
        {"SELECT CONCAT('a', NULL) FROM dual", "a"},
        {"SELECT NVL(NULL || NULL, 'null') FROM dual", "null"},
        // Numbers.
        {"SELECT ROUND(15.193, 1) FROM dual", "15.2"},
        {"SELECT ROUND(15.193, -1) FROM dual", "20"},
        {"SELECT TRUNC(15.79, 1) FROM dual", "15.7"},
        {"SELECT ROUND(-2.5) FROM dual", "-3"},
        {"SELECT TRUNC(-2.5) FROM dual", "-2"},
        {"SELECT MOD(11, 4) FROM dual", "3"},
        {"SELECT MOD(-11, 4) FROM dual", "-3"},
        {"SELECT MOD(11, 0) FROM dual", "11"},
        {"SELECT ABS(-5) + SIGN(-3) FROM dual", "4"},
        {"SELECT POWER(2, 10) FROM dual", "1024"},
        {"SELECT SQRT(16) FROM dual", "4"},
        {"SELECT SQRT(2) FROM dual", "1.41421356237309504880168872420969807857"},
        {"SELECT ABS(-123456789012345678901234567890.5) FROM dual",
         "123456789012345678901234567890.5"},
        {"SELECT FLOOR(123456789012345678901234567890.5) FROM dual",
         "123456789012345678901234567890"},
        {"SELECT SQRT(-1) FROM dual", "ORA-01428: argument '-1' is out of range"},
        {"SELECT CEIL(1.2) FROM dual", "2"},
        {"SELECT FLOOR(-1.2) FROM dual", "-2"},
        // Date arithmetic and calendar functions.
        {"SELECT TO_CHAR(ROUND(" + day("2003-07-01") + ", 'YYYY'), 'YYYY-MM-DD') FROM dual",
         "2004-01-01"},
        {"SELECT TO_CHAR(ROUND(" + day("2003-06-30") + ", 'YYYY'), 'YYYY-MM-DD') FROM dual",
         "2003-01-01"},
        {"SELECT TO_CHAR(TRUNC(" + day("2003-07-17") + ", 'MM'), 'YYYY-MM-DD') FROM dual",
         "2003-07-01"},
        {"SELECT TO_CHAR(ROUND(" + day("2003-07-16") + ", 'MM'), 'YYYY-MM-DD') FROM dual",
         "2003-08-01"},
        {"SELECT TO_CHAR(TRUNC(" + d + "), 'YYYY-MM-DD HH24:MI') FROM dual", "2003-02-05 00:00"},
        {"SELECT TO_CHAR(ADD_MONTHS(" + day("2003-01-31") + ", 1), 'YYYY-MM-DD') FROM dual",
         "2003-02-28"},
        {"SELECT TO_CHAR(ADD_MONTHS(" + day("2003-02-28") + ", 1), 'YYYY-MM-DD') FROM dual",
         "2003-03-31"},
        {"SELECT TO_CHAR(ADD_MONTHS(" + day("2003-03-15") + ", -2), 'YYYY-MM-DD') FROM dual",
         "2003-01-15"},
        {"SELECT MONTHS_BETWEEN(" + day("2003-03-31") + ", " + day("2003-02-28") + ") FROM dual",
         "1"},
        {"SELECT MONTHS_BETWEEN(" + day("2003-01-15") + ", " + day("2003-03-15") + ") FROM dual",
         "-2"},
        {"SELECT TO_CHAR(LAST_DAY(" + day("2004-02-10") + "), 'YYYY-MM-DD') FROM dual",
         "2004-02-29"},
        {"SELECT TO_CHAR(NEXT_DAY(" + day("2003-02-05") + ", 'FRIDAY'), 'YYYY-MM-DD') FROM dual",
         "2003-02-07"},
        {"SELECT TO_CHAR(NEXT_DAY(" + day("2003-02-05") + ", 'WEDNESDAY'), 'YYYY-MM-DD') FROM dual",
         "2003-02-12"},
        {"SELECT EXTRACT(YEAR FROM " + d + ") * 100 + EXTRACT(MONTH FROM " + d + ") FROM dual",
         "200302"},
        {"SELECT EXTRACT(DAY FROM " + d + ") FROM dual", "5"},
        {"SELECT TO_CHAR(" + day("2003-02-05") + " + 1.5, 'YYYY-MM-DD HH24:MI') FROM dual",
         "2003-02-06 12:00"},
        {"SELECT TO_CHAR(" + day("2003-02-05") + " + 1/24, 'HH24:MI') FROM dual", "01:00"},
        {"SELECT " + day("2003-03-01") + " - " + day("2003-02-01") + " FROM dual", "28"},
        {"SELECT (" + d + " - " + day("2003-02-05") + ") * 24 * 60 * 60 FROM dual", "50829"},
        // The session.
        {"SELECT USERENV('LANGUAGE') FROM dual", "AMERICAN_AMERICA.AL32UTF8"},
        {"SELECT SIGN(USERENV('SESSIONID')) FROM dual", "1"},
        {"SELECT SYS_CONTEXT('USERENV', 'SESSION_USER') FROM dual", "SCOTT"},
        {"SELECT USERENV('NOPE') FROM dual", "ORA-02003: invalid USERENV parameter"},
        // Aggregates with DISTINCT.
        {"SELECT COUNT(DISTINCT deptno) FROM emp", "3"},
        {"SELECT SUM(DISTINCT sal) FROM emp", "24775"},
        {"SELECT COUNT(comm) FROM emp", "4"},
    };
    check(*s, cases);
}

// Joins, set operators, subqueries and three-valued logic over SCOTT's tables.
TEST_F(DialectTest, JoinsSetsAndSubqueries)
{
    // The (+) and ANSI join forms, set operators, NULL ordering and subquery cases all run against
    // the same EMP and DEPT rows.
    auto s = logon("scott", "tiger");
    using Rows = std::vector<std::vector<std::string>>;
    // (+) on e keeps OPERATIONS with no employees, and COUNT(e.empno) counts its NULL-extended row
    // as 0.
    EXPECT_EQ(rows(*s,
                   "SELECT d.dname, COUNT(e.empno) FROM dept d, emp e WHERE d.deptno = e.deptno(+) "
                   "GROUP BY d.dname ORDER BY 1"),
              (Rows{{"ACCOUNTING", "3"}, {"OPERATIONS", "0"}, {"RESEARCH", "5"}, {"SALES", "6"}}));
    // With e.job(+) the clerk filter joins only clerks without dropping departments, so all four
    // remain.
    EXPECT_EQ(
        rows(*s,
             "SELECT d.dname, COUNT(e.empno) FROM dept d, emp e WHERE d.deptno = e.deptno(+) AND "
             "e.job(+) = 'CLERK' GROUP BY d.dname ORDER BY 1"),
        (Rows{{"ACCOUNTING", "1"}, {"OPERATIONS", "0"}, {"RESEARCH", "2"}, {"SALES", "1"}}));
    // A condition in ON limits the matched rows only: SALES has nobody above 2900 yet still
    // appears, with NULL.
    EXPECT_EQ(
        rows(*s,
             "SELECT d.dname, e.ename FROM dept d LEFT OUTER JOIN emp e ON d.deptno = e.deptno AND "
             "e.sal > 2900 ORDER BY 1, 2"),
        (Rows{{"ACCOUNTING", "KING"},
              {"OPERATIONS", "<null>"},
              {"RESEARCH", "FORD"},
              {"RESEARCH", "JONES"},
              {"RESEARCH", "SCOTT"},
              {"SALES", "<null>"}}));
    // Department 40 is the only one without employees.
    EXPECT_EQ(rows(*s, "SELECT deptno FROM dept MINUS SELECT deptno FROM emp"), (Rows{{"40"}}));
    EXPECT_EQ(rows(*s, "SELECT deptno FROM emp INTERSECT SELECT deptno FROM dept"),
              (Rows{{"10"}, {"20"}, {"30"}}));
    // UNION removes the CLERK and MANAGER that both departments share.
    EXPECT_EQ(
        rows(*s,
             "SELECT job FROM emp WHERE deptno = 10 UNION SELECT job FROM emp WHERE deptno = 20"),
        (Rows{{"ANALYST"}, {"CLERK"}, {"MANAGER"}, {"PRESIDENT"}}));
    // ROWNUM numbers the rows of the already sorted subquery, so the first two names
    // alphabetically come out.
    EXPECT_EQ(
        rows(*s,
             "SELECT ROWNUM, ename FROM (SELECT ename FROM emp ORDER BY ename) WHERE ROWNUM < 3"),
        (Rows{{"1", "ADAMS"}, {"2", "ALLEN"}}));
    // Department 30's commissions ascending put the two NULLs last by default; the next two
    // queries move them with NULLS FIRST and NULLS LAST.
    EXPECT_EQ(rows(*s, "SELECT comm FROM emp WHERE deptno = 30 ORDER BY comm"),
              (Rows{{"0"}, {"300"}, {"500"}, {"1400"}, {"<null>"}, {"<null>"}}));
    EXPECT_EQ(rows(*s, "SELECT comm FROM emp WHERE deptno = 30 ORDER BY comm NULLS FIRST"),
              (Rows{{"<null>"}, {"<null>"}, {"0"}, {"300"}, {"500"}, {"1400"}}));
    EXPECT_EQ(rows(*s, "SELECT comm FROM emp WHERE deptno = 30 ORDER BY comm DESC NULLS LAST"),
              (Rows{{"1400"}, {"500"}, {"300"}, {"0"}, {"<null>"}, {"<null>"}}));
    // LEFT JOIN gives 14 employee rows plus empty OPERATIONS, 15; KING's NULL mgr turns every NOT
    // IN unknown; six distinct managers give 6 and leave 14 − 6 = 8; five salaries exceed
    // department 30's 2850; ALL over no rows holds for all 14; MAX(COUNT(*)) is 4 by job and 6 by
    // department, so 4 × 10 + 6 = 46; maxima 5000 + 3000 + 2850 + 1 give 10851; only CLERK and
    // SALESMAN reach 4; ROWNUM > 1 can never match.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM dept d LEFT JOIN emp e ON d.deptno = e.deptno", "15"},
        // NOT IN over a list holding NULL selects nothing; IN ignores the NULL.
        {"SELECT COUNT(*) FROM emp WHERE empno NOT IN (SELECT mgr FROM emp)", "0"},
        {"SELECT COUNT(*) FROM emp WHERE empno IN (SELECT mgr FROM emp)", "6"},
        {"SELECT COUNT(*) FROM emp WHERE empno NOT IN (SELECT mgr FROM emp WHERE mgr IS NOT NULL)",
         "8"},
        {"SELECT COUNT(*) FROM emp WHERE comm NOT IN (300, NULL)", "0"},
        {"SELECT COUNT(*) FROM emp WHERE sal > ALL (SELECT sal FROM emp WHERE deptno = 30)", "4"},
        {"SELECT COUNT(*) FROM emp WHERE sal = ANY (800, 950)", "2"},
        {"SELECT COUNT(*) FROM emp WHERE sal > ALL (SELECT sal FROM emp WHERE deptno = 99)", "14"},
        {"SELECT COUNT(*) FROM dept d WHERE NOT EXISTS (SELECT 1 FROM emp e WHERE e.deptno = "
         "d.deptno)",
         "1"},
        {"SELECT (SELECT dname FROM dept WHERE deptno = e.deptno) FROM emp e WHERE ename = 'KING'",
         "ACCOUNTING"},
        {"SELECT (SELECT ename FROM emp) FROM dual",
         "ORA-01427: single-row subquery returns more than one row"},
        {"SELECT COUNT(*) FROM emp WHERE sal = (SELECT sal FROM emp WHERE deptno = 10)",
         "ORA-01427: single-row subquery returns more than one row"},
        {"SELECT COUNT(*) FROM emp WHERE ROWNUM > 1", "0"},
        {"SELECT COUNT(*) FROM emp WHERE ROWNUM <= 5 AND deptno = 30", "5"},
        {"SELECT SUM(sal) FROM emp WHERE ROWNUM < 3 AND deptno = 10", "7450"},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT deptno FROM emp WHERE ROWNUM <= 1)", "1"},
        {"SELECT TO_CHAR((SELECT hiredate FROM emp WHERE ename = 'KING'), 'YYYY') FROM dual",
         "1981"},
        {"SELECT 'x' || (SELECT hiredate FROM emp WHERE ename = 'KING') FROM dual", "x17-NOV-81"},
        {"SELECT COUNT(*) FROM emp WHERE hiredate = (SELECT MAX(hiredate) FROM emp)", "1"},
        // Group functions of group functions: over the groups.
        {"SELECT MAX(COUNT(*)) FROM emp GROUP BY job", "4"},
        {"SELECT MAX(COUNT(*)) * 10 + (SELECT MAX(COUNT(*)) FROM emp GROUP BY deptno) FROM emp "
         "GROUP BY job",
         "46"},
        {"SELECT SUM(MAX(sal)) + 1 FROM emp GROUP BY deptno", "10851"},
        {"SELECT AVG(SUM(sal)) FROM emp WHERE deptno <> 10 GROUP BY deptno", "10137.5"},
        {"SELECT COUNT(*) FROM (SELECT job FROM emp GROUP BY job HAVING COUNT(*) = (SELECT "
         "MAX(COUNT(*)) FROM emp "
         "GROUP BY job))",
         "2"},
        {"SELECT MAX(COUNT(*)) FROM emp GROUP BY job HAVING COUNT(*) < 4", "3"},
        {"SELECT MAX(COUNT(*)) FROM emp", "ORA-00978: nested group function without GROUP BY"},
        {"SELECT job, MAX(COUNT(*)) FROM emp GROUP BY job",
         "ORA-00937: not a single-group group function"},
        {"SELECT MAX(MAX(COUNT(*))) FROM emp GROUP BY job",
         "ORA-00935: group function is nested too deeply"},
        {"SELECT COUNT(*) FROM dual WHERE '' IS NULL", "1"},
        {"SELECT COUNT(*) FROM dual WHERE 'a ' = 'a'", "1"},
        {"SELECT COUNT(*) FROM dual WHERE NULL = NULL", "0"},
        {"SELECT COUNT(*) FROM dual WHERE NOT (NULL = 1)", "0"},
        {"SELECT 1 FROM dual WHERE SYSDATE = 1",
         "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
    };
    check(*s, cases);
}

TEST_F(DialectTest, GroupingTellsOwnColumnsFromOuterOnes)
{
    auto s = logon("scott", "tiger");
    // d.loc is constant for the inner group, so NEW YORK joins department 10's count of 3;
    // grouping by deptno + 1 lets HAVING reuse that expression, 10 + 1 = 11; level 2 under KING
    // holds BLAKE, CLARK and JONES, hence 3.
    const Case cases[] = {
        // An enclosing query's column is one value per group of the inner one.
        {"SELECT (SELECT d.loc || COUNT(*) FROM emp e WHERE e.deptno = d.deptno) FROM dept d "
         "WHERE d.deptno = 10",
         "NEW YORK3"},
        {"SELECT deptno + 1 FROM emp GROUP BY deptno + 1 HAVING deptno + 1 = 11", "11"},
        {"SELECT dname FROM dept GROUP BY deptno HAVING loc = 'X'",
         "ORA-00979: not a GROUP BY expression"},
        // ROWID and LEVEL belong to the query's own rows.
        {"SELECT ROWID, COUNT(*) FROM dept GROUP BY deptno",
         "ORA-00979: not a GROUP BY expression"},
        {"SELECT LEVEL, COUNT(*) FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr",
         "ORA-00937: not a single-group group function"},
        {"SELECT COUNT(*) FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr GROUP BY "
         "LEVEL HAVING LEVEL = 2",
         "3"},
        {"SELECT ename, COUNT(*) FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr "
         "GROUP BY LEVEL",
         "ORA-00979: not a GROUP BY expression"},
    };
    check(*s, cases);
}

TEST_F(DialectTest, AnsiDatetimeLiterals)
{
    auto s = logon("scott", "tiger");
    // A DATE literal prints with a 00:00:00 time; 2000 is a leap year, so 31 January plus one
    // month is 29 February; KING's hire on 17 November 1981 is two months and 14 days before
    // 1982-01-31, and 14 / 31 gives the .4516 fraction; the seconds format drops the TIMESTAMP's
    // fraction.
    const Case cases[] = {
        {"SELECT DATE '1982-01-31' FROM dual", "1982-01-31 00:00:00"},
        {"SELECT ADD_MONTHS(DATE '2000-01-31', 1) FROM dual", "2000-02-29 00:00:00"},
        {"SELECT MONTHS_BETWEEN(DATE '1982-01-31', hiredate) FROM emp WHERE ename = 'KING'",
         "2.4516129032258064516129032258064516129"},
        {"SELECT COUNT(*) FROM emp WHERE hiredate < DATE '1981-04-01'", "3"},
        {"SELECT TO_CHAR(TIMESTAMP '2000-01-01 10:20:30.25', 'YYYY-MM-DD HH24:MI:SS') FROM dual",
         "2000-01-01 10:20:30"},
        {"SELECT DATE '2000-13-01' FROM dual", "ORA-01843: not a valid month"},
    };
    check(*s, cases);
}
