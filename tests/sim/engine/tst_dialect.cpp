// The Oracle dialect end to end: statements against the demo schemas and the
// exact values Oracle gives for them.
#include "enginefixture.h"

#include <string>

using namespace vxsim;

namespace {

struct Case
{
    std::string sql;
    const char *want; // the single value, or the error text
};

} // namespace

class DialectTest : public EngineTest
{
protected:
    template <size_t N>
    void check(Session &s, const Case (&cases)[N])
    {
        // The single value, or the error when the statement fails.
        for (const Case &c : cases) {
            const std::string e = error(s, c.sql);
            EXPECT_EQ(e.empty() ? scalar(s, c.sql) : e, c.want) << c.sql;
        }
    }
};

TEST_F(DialectTest, CastAndRawConversions)
{
    auto s = logon("scott", "tiger");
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
    auto st = s->prepare("SELECT CAST(sal AS VARCHAR2(12)), CAST('7' AS NUMBER(3)), HEXTORAW('0A0B'), "
                         "CAST('x' AS CHAR(3)) FROM emp");
    const auto &cols = st->describe();
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_EQ(cols[0].type, kVarchar2);
    EXPECT_EQ(cols[0].size, 12);
    EXPECT_EQ(cols[1].type, kNumber);
    EXPECT_EQ(cols[1].precision, 3);
    EXPECT_EQ(cols[1].scale, 0);
    EXPECT_EQ(cols[2].type, kRaw);
    EXPECT_EQ(cols[2].size, 2);
    EXPECT_EQ(cols[3].type, kChar);
    EXPECT_EQ(cols[3].size, 3);
}

TEST_F(DialectTest, NumbersStayExactDecimals)
{
    auto s = logon("scott", "tiger");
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
        {"SELECT SUM(x) FROM (SELECT 12345678901234567890.1 x FROM dual UNION ALL SELECT 0.9 FROM dual)",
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
        {"SELECT COUNT(*) FROM dual WHERE 123456789012345678901234567891 > 123456789012345678901234567890", "1"},
        {"SELECT COUNT(*) FROM emp WHERE sal > (SELECT AVG(sal) FROM emp)", "6"},
        {"SELECT COUNT(*) FROM dual WHERE CASE WHEN 1 = 1 THEN 2 ELSE 1/3 END > 1.5", "1"},
        {"SELECT COUNT(*) FROM dual WHERE DECODE(dummy, 'Y', 2, 1/3) < 0.5", "1"},
        {"SELECT COUNT(*) FROM dual WHERE TO_NUMBER('123456789012345678901') > 1e20", "1"},
        {"SELECT COUNT(*) FROM dual WHERE ROUND(1/3, 20) BETWEEN 0.3 AND 0.4", "1"},
        {"SELECT COUNT(*) FROM dual WHERE TO_DATE('2003-01-02 08:00', 'YYYY-MM-DD HH24:MI') - "
         "TO_DATE('2003-01-01', 'YYYY-MM-DD') BETWEEN 1.3 AND 1.34", "1"},
        {"SELECT GREATEST(1/3, 0.25) FROM dual", ".3333333333333333333333333333333333333333"},
        {"SELECT COUNT(*) FROM emp WHERE sal / 7 BETWEEN 400 AND 430", "4"},
        {"SELECT COUNT(*) FROM emp WHERE sal / 7 > ANY (SELECT 700 FROM dual)", "1"},
        {"SELECT 1/0 FROM dual", "ORA-01476: divisor is equal to zero"},
    };
    check(*s, cases);
    // Sorting mixes integers, short decimals and exact decimal text by value.
    using Rows = std::vector<std::vector<std::string>>;
    const char *values = "SELECT 1/3 x FROM dual UNION ALL SELECT 1 FROM dual UNION ALL SELECT -2/3 FROM dual "
                         "UNION ALL SELECT -0.5 FROM dual UNION ALL SELECT NULL FROM dual "
                         "UNION ALL SELECT 123456789012345678901 FROM dual";
    const Rows ascending = {{"-.6666666666666666666666666666666666666667"},
                            {"-.5"},
                            {".3333333333333333333333333333333333333333"},
                            {"1"},
                            {"123456789012345678901"},
                            {"<null>"}};
    EXPECT_EQ(rows(*s, std::string("SELECT x FROM (") + values + ") ORDER BY x"), ascending);
    Rows descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(rows(*s, std::string(values) + " ORDER BY 1 DESC"), descending);
    EXPECT_EQ(rows(*s, std::string("SELECT x FROM (") + values + ") WHERE ROWNUM <= 6 ORDER BY x"), ascending);
    EXPECT_EQ(rows(*s, "SELECT ename FROM emp WHERE deptno = 20 ORDER BY sal / 7, ename"),
              (Rows{{"SMITH"}, {"ADAMS"}, {"JONES"}, {"FORD"}, {"SCOTT"}}));
    // Keys by position and alias, over source columns that SQLite also numbers.
    const Rows byAverage = {{"10", "2916.666666666666666666666666666666666667"},
                            {"20", "2175"},
                            {"30", "1566.666666666666666666666666666666666667"}};
    EXPECT_EQ(rows(*s, "SELECT deptno, AVG(sal) a FROM emp GROUP BY deptno ORDER BY a DESC"), byAverage);
    EXPECT_EQ(rows(*s, "SELECT deptno, AVG(sal) FROM emp GROUP BY deptno ORDER BY 2 DESC"), byAverage);
    EXPECT_EQ(rows(*s, "SELECT DISTINCT sal / 7 FROM emp WHERE deptno = 10 ORDER BY 1"),
              (Rows{{"185.714285714285714285714285714285714286"}, {"350"}, {"714.285714285714285714285714285714285714"}}));
    EXPECT_EQ(rows(*s, "SELECT * FROM (SELECT ename, sal / 7 x FROM emp ORDER BY x DESC, ename) WHERE ROWNUM <= 2"),
              (Rows{{"KING", "714.285714285714285714285714285714285714"},
                    {"FORD", "428.571428571428571428571428571428571429"}}));
}

TEST_F(DialectTest, HierarchicalQueries)
{
    auto s = logon("scott", "tiger");
    using Rows = std::vector<std::vector<std::string>>;
    const std::string tree = " FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr";
    // Siblings in name order, each below its parent, with the path from the root.
    EXPECT_EQ(rows(*s, "SELECT LEVEL, SYS_CONNECT_BY_PATH(ename, '/')" + tree + " ORDER SIBLINGS BY ename"),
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
    EXPECT_EQ(rows(*s, "SELECT ename, sal" + tree + " AND deptno = 20 ORDER SIBLINGS BY 2 DESC, ename"),
              (Rows{{"KING", "5000"}, {"JONES", "2975"}, {"FORD", "3000"}, {"SMITH", "800"},
                    {"SCOTT", "3000"}, {"ADAMS", "1100"}}));
    // WHERE filters after the walk; the path still runs through removed rows.
    EXPECT_EQ(rows(*s, "SELECT SYS_CONNECT_BY_PATH(empno, '-') FROM emp WHERE job = 'ANALYST' "
                       "START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr ORDER SIBLINGS BY ename"),
              (Rows{{"-7839-7566-7902"}, {"-7839-7566-7788"}}));
    // Row generator on DUAL.
    EXPECT_EQ(rows(*s, "SELECT LEVEL FROM dual CONNECT BY LEVEL <= 4"), (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
    const Case cases[] = {
        {"SELECT COUNT(*) FROM dual CONNECT BY LEVEL <= 20000", "20000"},
        {"SELECT SUM(LEVEL) FROM dual CONNECT BY LEVEL < 101", "5050"},
        {"SELECT COUNT(*) FROM emp CONNECT BY LEVEL <= 2", "210"},
        {"SELECT ename FROM emp ORDER SIBLINGS BY ename", "ORA-30929: ORDER SIBLINGS BY clause not allowed here"},
        {"SELECT 1 FROM dual UNION SELECT 2 FROM dual ORDER SIBLINGS BY 1",
         "ORA-30929: ORDER SIBLINGS BY clause not allowed here"},
        {"SELECT SYS_CONNECT_BY_PATH(ename, '/') FROM emp",
         "ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here"},
        {"SELECT MAX(SYS_CONNECT_BY_PATH(ename, ename))" + tree,
         "ORA-30003: illegal parameter in SYS_CONNECT_BY_PATH function"},
        {"SELECT MAX(SYS_CONNECT_BY_PATH(ename, 'A'))" + tree,
         "ORA-30004: when using SYS_CONNECT_BY_PATH function, cannot have seperator as part of column value"},
    };
    for (const Case &c : cases) {
        const std::string e = error(*s, c.sql);
        EXPECT_EQ(e.empty() ? scalar(*s, c.sql) : e, c.want) << c.sql;
    }
    // A loop: ORA-01436 without NOCYCLE; with it the walk stops before the repeat.
    exec(*s, "CREATE TABLE loopy (id NUMBER, parent NUMBER)");
    exec(*s, "INSERT INTO loopy SELECT 1, 3 FROM dual UNION ALL SELECT 2, 1 FROM dual UNION ALL "
             "SELECT 3, 2 FROM dual UNION ALL SELECT 4, 2 FROM dual");
    EXPECT_EQ(error(*s, "SELECT COUNT(*) FROM loopy START WITH id = 1 CONNECT BY PRIOR id = parent"),
              "ORA-01436: CONNECT BY loop in user data");
    EXPECT_EQ(rows(*s, "SELECT id, LEVEL FROM loopy START WITH id = 1 CONNECT BY NOCYCLE PRIOR id = parent "
                       "ORDER SIBLINGS BY id DESC"),
              (Rows{{"1", "1"}, {"2", "2"}, {"4", "3"}, {"3", "3"}}));
}
