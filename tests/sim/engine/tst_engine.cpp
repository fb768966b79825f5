// The emulated server as its clients see it: statements, rows, describe, errors
// with their texts and offsets, transactions between sessions, the demo data and
// real-world scripts.
#include "enginefixture.h"

#include <sqlite3.h>

#include <chrono>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace vxsim;
using Rows = std::vector<std::vector<std::string>>;

// ---- statement text: kinds, binds, scripts (no database needed) ------------------------

TEST(EngineText, KindAndBindsKnownRightAfterPrepare)
{
    // Each row pairs a statement text with the kind and the bind names that prepare must report
    // before anything is executed; the names are compared as a list, so their order counts too.
    struct Case
    {
        const char *sql;
        StmtKind kind;
        std::vector<std::string> binds;
    };
    // Cases worth tracing: leading comments and an opening parenthesis still give Select; `:a` and
    // `:A` fold into the single name "A"; `':no'` sits inside a literal and is no bind; `:0` keeps
    // its digit; the quoted `:"New_x"` keeps its case and is listed once though it appears twice,
    // while the unquoted `:new_x` becomes "NEW_X"; `:NEW.x` in a trigger body and a name after
    // `--` are not binds; COMMIT falls to Unknown.
    const Case cases[] = {
        {"  -- note\n/* c */ (SELECT\t* FROM dual)", StmtKind::Select, {}},
        {"select * from emp wHERE ename LIKE'%X%' and empno = :a or mgr = :A",
         StmtKind::Select,
         {"A"}},
        {"UPDATE emp SET sal = :sal WHERE empno = :0 AND ename = ':no'",
         StmtKind::Update,
         {"SAL", "0"}},
        {"insert into t values (:\"New_x\", :new_x, :\"New_x\")",
         StmtKind::Insert,
         {"New_x", "NEW_X"}},
        {"CREATE TRIGGER trg BEFORE INSERT ON t FOR EACH ROW BEGIN :NEW.x := 1; END;",
         StmtKind::Create,
         {}},
        {"DELETE FROM t -- :not_a_bind\n WHERE a = :b", StmtKind::Delete, {"B"}},
        {"BEGIN p(:x); END;", StmtKind::Begin, {"X"}},
        {"declare v number; begin null; end;", StmtKind::Declare, {}},
        {"COMMIT", StmtKind::Unknown, {}},
    };
    // This test builds its own database instead of using the fixture. It clears the directory
    // first so each run starts from an empty one.
    const std::string dir = ::testing::TempDir() + "/vxsim-text";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    createDatabase(dir, "T1", false);
    ::setenv("VXSIM_DATA", dir.c_str(), 1);
    // attach finds "T1" through the directory that was exported in VXSIM_DATA just before, so the
    // setenv has to come before this call.
    auto db = attach("T1");
    // The nullptr passes no place for a logon warning.
    auto s = db->logon("system", "manager", LogonMode::Normal, nullptr);
    // Only prepare runs for each case. Kind and binds are read without any execute.
    for (const Case &c : cases) {
        auto st = s->prepare(c.sql);
        EXPECT_EQ(st->kind(), c.kind) << c.sql;
        std::vector<std::string> names;
        // Names are collected in the order binds() gives them, so "SAL" before "0" also checks
        // that the order is first appearance.
        for (const BindInfo &b : st->binds())
            names.push_back(b.name);
        EXPECT_EQ(names, c.binds) << c.sql;
    }
    // The session is closed before its directory is removed.
    s->close();
    std::filesystem::remove_all(dir);
}

TEST(EngineText, SplitScriptEndsStatementsAtLineEndSemicolonAndSlash)
{
    // The script mixes terminators. A semicolon at a line end closes a statement and a line
    // holding only a slash closes a block. Semicolons inside quotes, inside comments or in
    // mid-line do not end anything.
    const std::string script = "-- header; not a statement end\n"
                               "select 'a;b' from dual;\n"
                               "insert into t values (1); -- trailing comment\n"
                               "select 1 from dual; select 2\n from dual;\n"
                               "/* block; comment */ update t set a = 1\n"
                               "/\n"
                               "BEGIN\n  insert into t values (1);\n  commit;\nEND;\n/\n"
                               "create or replace procedure p is begin null; end;\n/\n"
                               "select \"a;\" from t\n";
    // Traced: the header comment stays attached to the first statement. The mid-line `; select 2`
    // keeps two selects in one piece. The trailing comment after the insert moves to the front of
    // the next statement. The block keeps its inner semicolons and its final `END;` up to the
    // slash. Terminators themselves are dropped, and the last statement is returned even without
    // one.
    const std::vector<std::string> want = {
        "-- header; not a statement end\nselect 'a;b' from dual",
        "insert into t values (1)",
        "-- trailing comment\nselect 1 from dual; select 2\n from dual",
        "/* block; comment */ update t set a = 1",
        "BEGIN\n  insert into t values (1);\n  commit;\nEND;",
        "create or replace procedure p is begin null; end;",
        "select \"a;\" from t",
    };
    // splitScript is a plain text function, so no session is involved.
    EXPECT_EQ(splitScript(script), want);
}

// ---- the demo data -----------------------------------------------------------------------

TEST_F(EngineTest, DemoSchemasHoldTheirRows)
{
    // logon and scalar are fixture helpers. scalar returns the first cell of the first row as
    // text.
    auto s = logon("scott", "tiger");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM emp"), "14");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM dept"), "4");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM salgrade"), "5");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM bonus"), "0");
    auto hr = logon("HR", "hr");
    // The HR demo schema is checked through a view, so the view's join has to resolve as well.
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM emp_details_view"), "7");
    EXPECT_EQ(rows(*hr, "SELECT last_name, city FROM emp_details_view WHERE employee_id = 103"),
              (Rows{{"Mori", "Hamburg"}}));
}

TEST_F(EngineTest, QueriesJoinGroupOrderWithOracleNullOrdering)
{
    auto s = logon("scott", "tiger");
    // GROUP BY with HAVING COUNT(*) > 3 leaves two departments. The ordering uses the select-list
    // alias cnt, putting the group of 6 before the group of 5.
    EXPECT_EQ(
        rows(*s,
             "SELECT d.dname, COUNT(*) cnt, SUM(e.sal) FROM emp e, dept d "
             "WHERE e.deptno = d.deptno GROUP BY d.dname HAVING COUNT(*) > 3 ORDER BY cnt DESC"),
        (Rows{{"SALES", "6", "9400"}, {"RESEARCH", "5", "10875"}}));
    // NULLs sort last ascending and first descending.
    auto asc = rows(*s, "SELECT comm FROM emp ORDER BY comm");
    // rows() renders NULL as "<null>". Ascending order puts the smallest commission first and the
    // NULLs after it.
    EXPECT_EQ(asc.front()[0], "0");
    EXPECT_EQ(asc.back()[0], "<null>");
    // With DESC the NULLs come first, and the ename tie-break makes the alphabetically first
    // NULL-commission employee lead.
    auto desc = rows(*s, "SELECT ename, comm FROM emp ORDER BY 2 DESC, ename");
    EXPECT_EQ(desc.front(), (std::vector<std::string>{"ADAMS", "<null>"}));
    // ANSI joins, subqueries, EXISTS, IN, UNION.
    EXPECT_EQ(rows(*s,
                   "SELECT e.ename FROM emp e JOIN dept d ON d.deptno = e.deptno "
                   "WHERE d.loc = 'NEW YORK' AND e.sal > (SELECT AVG(sal) FROM emp) ORDER BY 1"),
              (Rows{{"CLARK"}, {"KING"}}));
    EXPECT_EQ(rows(*s, "SELECT dname FROM dept d WHERE NOT EXISTS (SELECT 1 FROM emp e WHERE "
                       "e.deptno = d.deptno)"),
              (Rows{{"OPERATIONS"}}));
    // UNION removes duplicates across an employee list and a department name. The outer ORDER BY
    // then sorts the mixed values together.
    EXPECT_EQ(rows(*s, "SELECT x FROM (SELECT ename x FROM emp WHERE deptno IN (10) UNION "
                       "SELECT dname FROM dept WHERE deptno = 10) ORDER BY x"),
              (Rows{{"ACCOUNTING"}, {"CLARK"}, {"KING"}, {"MILLER"}}));
    // UNION ALL keeps the duplicate, so the employee picked by both branches appears twice.
    EXPECT_EQ(rows(*s, "SELECT ename FROM emp WHERE deptno = 10 UNION ALL SELECT ename FROM emp "
                       "WHERE empno = 7839 ORDER BY 1"),
              (Rows{{"CLARK"}, {"KING"}, {"KING"}, {"MILLER"}}));
    // The second CTE reads the first: d counts employees per department, big keeps counts above 4,
    // and the outer query maps those numbers back to names.
    EXPECT_EQ(rows(*s,
                   "WITH d AS (SELECT deptno, COUNT(*) n FROM emp GROUP BY deptno), "
                   "big AS (SELECT deptno FROM d WHERE n > 4) "
                   "SELECT dname FROM dept WHERE deptno IN (SELECT deptno FROM big) ORDER BY 1"),
              (Rows{{"RESEARCH"}, {"SALES"}}));
    // ROWNUM numbers rows before they are sorted; top-N through an inline view.
    EXPECT_EQ(
        rows(
            *s,
            "SELECT ename FROM (SELECT ename FROM emp ORDER BY sal DESC, ename) WHERE ROWNUM <= 3"),
        (Rows{{"KING"}, {"FORD"}, {"SCOTT"}}));
    // The inner ROWNUM < 6 stops at five rows, whatever columns the inline view carries.
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM (SELECT ROWNUM r, ename FROM emp WHERE ROWNUM < 6)"),
              "5");
    // ROWNUM = 1 keeps exactly the first row found.
    EXPECT_EQ(rows(*s, "SELECT ROWNUM, dname FROM dept WHERE ROWNUM = 1"),
              (Rows{{"1", "ACCOUNTING"}}));
    // ROWNUM = 2 can never hold. Every candidate is numbered 1 when tested, fails, and the next
    // candidate is again numbered 1.
    EXPECT_EQ(rows(*s, "SELECT dname FROM dept WHERE ROWNUM = 2"), Rows{});
    // The reversed comparison works the same. ROWNUM is taken before ORDER BY, so the first two
    // rows found are then sorted descending: 20 before 10.
    EXPECT_EQ(rows(*s, "SELECT deptno FROM dept WHERE 2 >= ROWNUM ORDER BY deptno DESC"),
              (Rows{{"20"}, {"10"}}));
    // Hierarchies walk depth first with LEVEL.
    EXPECT_EQ(rows(*s, "SELECT LEVEL, ename FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno "
                       "= mgr AND LEVEL <= 2 "
                       "ORDER BY 1, 2"),
              (Rows{{"1", "KING"}, {"2", "BLAKE"}, {"2", "CLARK"}, {"2", "JONES"}}));
    // Here the CONNECT BY operands are swapped (mgr = PRIOR empno). The WHERE on deptno filters
    // the walked rows after the tree is built, and 5 remain.
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM emp WHERE deptno = 20 START WITH ename = 'JONES' "
                         "CONNECT BY mgr = PRIOR empno"),
              "5");
    // LEVEL outside a hierarchical query is rejected with this message.
    EXPECT_EQ(error(*s, "SELECT LEVEL FROM dual"),
              "ORA-01788: CONNECT BY clause required in this query block");
    EXPECT_EQ(rows(*s, "SELECT DISTINCT job FROM emp WHERE deptno = 20 ORDER BY job"),
              (Rows{{"ANALYST"}, {"CLERK"}, {"MANAGER"}}));
    // Old-style outer join: OPERATIONS has no employees.
    EXPECT_EQ(rows(*s, "SELECT d.dname, e.ename FROM dept d, emp e WHERE e.deptno(+) = d.deptno "
                       "AND d.deptno = 40"),
              (Rows{{"OPERATIONS", "<null>"}}));
    // A chain written against the FROM order, with a constant on the optional side.
    EXPECT_EQ(rows(*s, "SELECT d.dname, e.ename, g.grade FROM salgrade g, emp e, dept d "
                       "WHERE d.deptno = e.deptno(+) AND e.job(+) = 'PRESIDENT' "
                       "AND e.sal BETWEEN g.losal(+) AND g.hisal(+) ORDER BY d.deptno"),
              (Rows{{"ACCOUNTING", "KING", "5"},
                    {"RESEARCH", "<null>", "<null>"},
                    {"SALES", "<null>", "<null>"},
                    {"OPERATIONS", "<null>", "<null>"}}));
}

TEST_F(EngineTest, OracleValueSemantics)
{
    auto s = logon("scott", "tiger");
    // Each case is a query with one expected scalar text, covering NULL, comparison and conversion
    // rules.
    struct Case
    {
        const char *sql;
        const char *want;
    };
    // Two worked points: `7 / 2` keeps its fraction, giving 3.5, and a 30-digit literal compares
    // correctly even though it does not fit a 64-bit integer.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM emp WHERE comm = ''", "0"},       // '' is NULL
        {"SELECT 'a' || NULL || 'b' FROM dual", "ab"},           // || ignores NULL
        {"SELECT COUNT(*) FROM emp WHERE ename LIKE 's%'", "0"}, // LIKE is case-sensitive
        {"SELECT COUNT(*) FROM emp WHERE ename LIKE'S%'", "2"},
        {"SELECT COUNT(*) FROM emp WHERE sal > '2900'", "4"}, // text converted to number
        {"SELECT ename FROM emp WHERE hiredate = TO_DATE('1981-11-17','YYYY-MM-DD')", "KING"},
        {"SELECT 7 / 2 FROM dual", "3.5"},
        {"SELECT COUNT(*) FROM emp WHERE sal / 3 > 900", "5"},
        {"SELECT COUNT(*) FROM dual WHERE 123456789012345678901234567890 > 5", "1"},
        {"SELECT NVL(comm, -1) FROM emp WHERE empno = 7369", "-1"},
        {"SELECT DECODE(comm, NULL, 'none', 0, 'zero', 'some') FROM emp WHERE empno = 7844",
         "zero"},
        {"SELECT DECODE(comm, NULL, 'none', 'some') FROM emp WHERE empno = 7369", "none"},
        {"SELECT CASE WHEN sal > 4000 THEN 'high' ELSE 'low' END FROM emp WHERE ename = 'KING'",
         "high"},
        {"SELECT ename || ' earns ' || sal FROM emp WHERE empno = 7369", "SMITH earns 800"},
        {"SELECT USER FROM dual", "SCOTT"},
        {"SELECT dummy FROM dual", "X"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scalar(*s, c.sql), c.want) << c.sql;
    // The session date format changes both how TO_CHAR prints a date and how bound text is read as
    // a date.
    exec(*s, "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'");
    EXPECT_EQ(s->nlsDateFormat(), "YYYY/MM/DD");
    EXPECT_EQ(scalar(*s, "SELECT TO_CHAR(hiredate) FROM emp WHERE empno = 7839"), "1981/11/17");
    // The bound text '1981/12/03' is only a valid date under the format set just above. It matches
    // two employees.
    auto st = s->prepare("SELECT ename FROM emp WHERE hiredate = :d");
    st->bind("d", false, Value::text("1981/12/03"));
    st->execute();
    int n = 0;
    while (st->fetch())
        ++n;
    EXPECT_EQ(n, 2);
}

TEST_F(EngineTest, DescribeGivesOracleTypesForColumnsAndExpressions)
{
    auto s = logon("scott", "tiger");
    // The table holds one column of each type whose describe data is checked below.
    exec(*s, "CREATE TABLE t (n NUMBER, n2 NUMBER(10,2), v VARCHAR2(30), c CHAR(10), d DATE, l "
             "LONG, r RAW(16), cl CLOB)");
    // describe works on a prepared statement without executing it.
    auto d = s->prepare("SELECT n, n2, v, c, d, l, r, cl, 'abc', v || c, ROWID, 1 + n FROM t");
    const auto &cols = d->describe();
    struct Want
    {
        const char *name;
        int type, size, precision, scale;
    };
    // Traced values: an unconstrained NUMBER reports precision 0 and scale -127; a literal 'abc'
    // is CHAR of 3; V||C is VARCHAR2 of 30 + 10 = 40. Names are upper-cased with their spaces
    // removed, as in "1+N".
    const Want want[] = {
        {"N", kNumber, 22, 0, -127},   {"N2", kNumber, 22, 10, 2},  {"V", kVarchar2, 30, 0, 0},
        {"C", kChar, 10, 0, 0},        {"D", kDate, 7, 0, 0},       {"L", kLong, 0, 0, 0},
        {"R", kRaw, 16, 0, 0},         {"CL", kClob, 4000, 0, 0},   {"'ABC'", kChar, 3, 0, 0},
        {"V||C", kVarchar2, 40, 0, 0}, {"ROWID", kRowid, 10, 0, 0}, {"1+N", kNumber, 22, 0, -127},
    };
    ASSERT_EQ(cols.size(), std::size(want));
    for (size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].name, want[i].name) << i;
        EXPECT_EQ(cols[i].type, want[i].type) << i;
        EXPECT_EQ(cols[i].size, want[i].size) << i;
        // Precision and scale are compared only for numbers, since the table leaves them zero for
        // the other types.
        if (want[i].type == kNumber) {
            EXPECT_EQ(cols[i].precision, want[i].precision) << i;
            EXPECT_EQ(cols[i].scale, want[i].scale) << i;
        }
    }
    // Expressions: date arithmetic stays a date, a difference of dates is a number,
    // character functions keep their argument's length.
    auto e = s->prepare(
        "SELECT d + 1, d - d, SYSDATE, UPPER(v), NVL(n, 0), TO_CHAR(n), ADD_MONTHS(d, 1), "
        "LENGTH(v), TRUNC(d) FROM t");
    const auto &ec = e->describe();
    // A size of 0 in this table means no exact width is expected. It is used for TO_CHAR(N), whose
    // width gets the lower-bound check below.
    const Want exprs[] = {
        {"D+1", kDate, 7, 0, 0},
        {"D-D", kNumber, 22, 0, -127},
        {"SYSDATE", kDate, 7, 0, 0},
        {"UPPER(V)", kVarchar2, 30, 0, 0},
        {"NVL(N,0)", kNumber, 22, 0, -127},
        {"TO_CHAR(N)", kVarchar2, 0, 0, 0},
        {"ADD_MONTHS(D,1)", kDate, 7, 0, 0},
        {"LENGTH(V)", kNumber, 22, 0, -127},
        {"TRUNC(D)", kDate, 7, 0, 0},
    };
    ASSERT_EQ(ec.size(), std::size(exprs));
    for (size_t i = 0; i < ec.size(); ++i) {
        EXPECT_EQ(ec[i].name, exprs[i].name) << i;
        EXPECT_EQ(ec[i].type, exprs[i].type) << exprs[i].name;
        // The width of a number's text is wide enough for its 40 digits, sign and point.
        if (exprs[i].size)
            EXPECT_EQ(ec[i].size, exprs[i].size) << exprs[i].name;
        else
            EXPECT_GE(ec[i].size, 42) << exprs[i].name;
    }
    auto cnt = s->prepare("SELECT COUNT(*) FROM emp");
    EXPECT_EQ(cnt->describe()[0].name, "COUNT(*)");
    EXPECT_EQ(cnt->describe()[0].type, kNumber);
    auto emp = s->prepare("SELECT empno, ename FROM emp");
    // empno cannot be NULL, as the ORA-01400 case in the error test shows, so describe reports it
    // as not nullable while ename stays nullable.
    EXPECT_FALSE(emp->describe()[0].nullable);
    EXPECT_TRUE(emp->describe()[1].nullable);
}

TEST_F(EngineTest, ErrorsCarryOracleTextsAndOffsets)
{
    auto s = logon("scott", "tiger");
    // offset is the zero-based character position that the error points at.
    struct Case
    {
        const char *sql;
        const char *message;
        int offset; // -1: not checked
    };
    const Case cases[] = {
        {"SELECT enmae FROM emp", "ORA-00904: \"ENMAE\": invalid identifier", 7},
        {"SELECT e.xyz FROM emp e", "ORA-00904: \"E\".\"XYZ\": invalid identifier", 7},
        {"SELECT * FROM emp, nosuch", "ORA-00942: table or view does not exist", 19},
        {"SELECT * FROM emp x y", "ORA-00933: SQL command not properly ended", 20},
        {"SELECT FROM emp", "ORA-00936: missing expression", 7},
        {"FROB emp", "ORA-00900: invalid SQL statement", 0},
        {"SELECT # FROM dual", "ORA-00911: invalid character", 7},
        {"SELECT ename FROM emp WHERE", "ORA-00936: missing expression", 27},
        {"CREATE TABLE emp (x NUMBER)", "ORA-00955: name is already used by an existing object",
         13},
        {"INSERT INTO emp (empno, ename) VALUES (7369, 'DUP')",
         "ORA-00001: unique constraint (SCOTT.PK_EMP) violated", -1},
        {"INSERT INTO emp (empno, deptno) VALUES (1, 99)",
         "ORA-02291: integrity constraint (SCOTT.FK_DEPTNO) violated - parent key not found", -1},
        {"DELETE FROM dept WHERE deptno = 10",
         "ORA-02292: integrity constraint (SCOTT.FK_DEPTNO) violated - child record found", -1},
        {"INSERT INTO emp (ename) VALUES ('X')",
         "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"EMPNO\")", -1},
        {"UPDATE emp SET ename = 'ABCDEFGHIJKL' WHERE empno = 7369",
         "ORA-12899: value too large for column \"SCOTT\".\"EMP\".\"ENAME\" (actual: 12, maximum: "
         "10)",
         -1},
        {"UPDATE emp SET sal = 123456 WHERE empno = 7369",
         "ORA-01438: value larger than specified precision allowed for this column", -1},
        {"SELECT * FROM emp WHERE sal = 'abc'", "ORA-01722: invalid number", -1},
        {"SELECT s1.CURRVAL FROM dual", "ORA-02289: sequence does not exist", -1},
        {"DROP TABLE dept", "ORA-02449: unique/primary keys in table referenced by foreign keys",
         -1},
        {"ROLLBACK TO SAVEPOINT sv1", "ORA-01086: savepoint 'SV1' never established", -1},
        {"SELECT * FROM hr.employees", "ORA-00942: table or view does not exist", 14},
        {"CREATE TABLE hr.x (a NUMBER)", "ORA-01031: insufficient privileges", -1},
        {"CREATE TABLE x (a NUMBER) TABLESPACE nowhere",
         "ORA-00959: tablespace 'NOWHERE' does not exist", -1},
        {"SELECT deptno, COUNT(*) FROM emp", "ORA-00937: not a single-group group function", 7},
        {"SELECT deptno, ename, COUNT(*) FROM emp GROUP BY deptno",
         "ORA-00979: not a GROUP BY expression", 15},
        {"SELECT deptno FROM emp WHERE COUNT(*) > 1",
         "ORA-00934: group function is not allowed here", 29},
        {"SELECT deptno FROM emp, dept", "ORA-00918: column ambiguously defined", 7},
        {"SELECT 'abc FROM dual", "ORA-01756: quoted string not properly terminated", 7},
        {"INSERT INTO dept VALUES (1, 'A')", "ORA-00947: not enough values", -1},
        {"INSERT INTO dept (deptno) VALUES (1, 'A')", "ORA-00913: too many values", 37},
        {"SELECT * FROM dept;", "ORA-00911: invalid character", 18},
        {"SELECT sal > 1 FROM emp", "ORA-00923: FROM keyword not found where expected", 11},
        {"SELECT abcdefghijabcdefghijabcdefghij1 FROM emp", "ORA-00972: identifier is too long", 7},
        {"SELECT * FROM emp WHERE empno = :x", "ORA-01008: not all variables bound", -1},
        {"BEGIN\n  UPDATE emp SET sal = 1;\n  DELETE FROM emp WHERE nosuch = 1;\nEND;",
         "ORA-06550: line 3, column 25:\nPL/SQL: ORA-00904: \"NOSUCH\": invalid identifier\n"
         "ORA-06550: line 3, column 3:\nPL/SQL: SQL Statement ignored",
         56},
    };
    for (const Case &c : cases) {
        // The offset starts at -2 so that a helper which never writes it cannot pass a check by
        // chance.
        int offset = -2;
        EXPECT_EQ(error(*s, c.sql, &offset), c.message) << c.sql;
        // Cases marked -1 check only the message.
        if (c.offset >= 0) {
            EXPECT_EQ(offset, c.offset) << c.sql;
        }
    }
    // Nothing of the failed statements remains.
    EXPECT_EQ(scalar(*s, "SELECT ename FROM emp WHERE empno = 7369"), "SMITH");
    EXPECT_EQ(scalar(*s, "SELECT sal FROM emp WHERE empno = 7369"), "800");
}

TEST_F(EngineTest, NumbersAreRoundedAndCharsPadded)
{
    auto s = logon("scott", "tiger");
    // The table covers the rounding, padding, default and wide-number rules checked below.
    exec(*s, "CREATE TABLE v (n NUMBER(7,2), i NUMBER(5), c CHAR(4), x VARCHAR2(10) DEFAULT "
             "'dflt', big NUMBER)");
    // Traced: 12.345 at scale 2 becomes 12.35, 7.5 in NUMBER(5) becomes 8, and 'ab' in CHAR(4) is
    // stored as "ab  ". x is filled from its default, and the 30-digit value is kept exactly.
    exec(*s,
         "INSERT INTO v (n, i, c, big) VALUES (12.345, 7.5, 'ab', 123456789012345678901234567890)");
    EXPECT_EQ(rows(*s, "SELECT n, i, c || '|', x, big FROM v"),
              (Rows{{"12.35", "8", "ab  |", "dflt", "123456789012345678901234567890"}}));
    auto st = s->prepare("INSERT INTO v (n, c) VALUES (:n, :c)");
    st->bind("N", false, Value::text("1.005"));
    // An empty bound text is stored as NULL, which the IS NULL count below confirms.
    st->bind("C", false, Value::text(""));
    st->execute();
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM v WHERE c IS NULL"), "1");
    // The table now has one padded 'ab' row and one NULL row. Only the padded row matches, and it
    // still equals 'ab' without its trailing blanks.
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM v WHERE c = 'ab'"), "1"); // blank-padded comparison
    // Quoted identifiers keep their case; unquoted ones are upper-cased.
    exec(*s, "CREATE TABLE \"mixed\" (\"Col\" NUMBER, col NUMBER)");
    exec(*s, "INSERT INTO \"mixed\" VALUES (1, 2)");
    // "Col" and col are different columns, while COL and "COL" name the same one.
    EXPECT_EQ(rows(*s, "SELECT \"Col\", COL, \"COL\" FROM \"mixed\""), (Rows{{"1", "2", "2"}}));
    // The unquoted name mixed is upper-cased to MIXED, and no table has that name.
    EXPECT_EQ(error(*s, "SELECT * FROM mixed"), "ORA-00942: table or view does not exist");
    EXPECT_EQ(error(*s, "SELECT \"col\" FROM \"mixed\""), "ORA-00904: \"col\": invalid identifier");
}

TEST_F(EngineTest, SessionsSeeOnlyCommittedRowsAndLockForUpdate)
{
    auto a = logon("scott", "tiger");
    auto b = logon("scott", "tiger");
    // The insert is not committed yet, so only session a counts it.
    exec(*a, "INSERT INTO dept VALUES (50, 'NEW', 'TOKYO')");
    EXPECT_EQ(scalar(*a, "SELECT COUNT(*) FROM dept"), "5");
    EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM dept"), "4");
    // a's uncommitted change makes b's lock attempt fail at once instead of waiting, because of
    // NOWAIT.
    EXPECT_EQ(error(*b, "SELECT * FROM dept FOR UPDATE NOWAIT"),
              "ORA-00054: resource busy and acquire with NOWAIT specified");
    // After the commit, b sees five rows and can take the locks, which now blocks a in turn.
    a->commit();
    EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM dept"), "5");
    EXPECT_EQ(error(*b, "SELECT * FROM dept FOR UPDATE NOWAIT"), "");
    EXPECT_EQ(error(*a, "SELECT * FROM dept FOR UPDATE NOWAIT"),
              "ORA-00054: resource busy and acquire with NOWAIT specified");
    // b's rollback releases its locks before the cursor part of the test.
    b->rollback();
    // A cursor left open does not hold back the session's writes, even after another
    // session has committed in between; it goes on reading what it started with.
    auto cursor = a->prepare("SELECT deptno FROM dept ORDER BY deptno");
    cursor->execute();
    ASSERT_TRUE(cursor->fetch());
    // This delete commits while a's cursor is still open. The cursor keeps reading the rows it
    // started with.
    exec(*b, "DELETE FROM dept WHERE deptno = 50");
    b->commit();
    EXPECT_EQ(error(*a, "UPDATE dept SET loc = 'X' WHERE deptno = 10"), "");
    a->commit();
    // n starts at 1 because one row was already fetched. Five in total means the deleted
    // department is still seen by the old cursor.
    int n = 1;
    while (cursor->fetch())
        ++n;
    EXPECT_EQ(n, 5);
}

TEST_F(EngineTest, SavepointsStatementAtomicityAndImplicitDdlCommit)
{
    auto s = logon("scott", "tiger");
    // This update comes before the savepoint, so it survives the partial rollback.
    exec(*s, "UPDATE emp SET sal = 1 WHERE empno = 7369");
    exec(*s, "SAVEPOINT sv1");
    exec(*s, "DELETE FROM emp WHERE deptno = 10");
    // Only the delete is undone, giving back 14 rows, while salary 1 stays.
    exec(*s, "ROLLBACK TO SAVEPOINT sv1");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM emp"), "14");
    // A failing multi-row statement leaves nothing behind.
    EXPECT_NE(error(*s, "UPDATE emp SET ename = ename || 'XXXXXX'"), "");
    EXPECT_EQ(scalar(*s, "SELECT ename FROM emp WHERE empno = 7876"), "ADAMS");
    // DDL commits and erases savepoints.
    exec(*s, "CREATE TABLE t1 (a NUMBER)");
    EXPECT_EQ(error(*s, "ROLLBACK TO sv1"), "ORA-01086: savepoint 'SV1' never established");
    s->rollback();
    EXPECT_EQ(scalar(*s, "SELECT sal FROM emp WHERE empno = 7369"), "1");
    // A failing DDL still commits what came before.
    exec(*s, "UPDATE emp SET sal = 2 WHERE empno = 7369");
    EXPECT_NE(error(*s, "CREATE TABLE t1 (a NUMBER)"), "");
    s->rollback();
    EXPECT_EQ(scalar(*s, "SELECT sal FROM emp WHERE empno = 7369"), "2");
}

TEST_F(EngineTest, SequencesAndReturningAndRowid)
{
    auto s = logon("scott", "tiger");
    // The sequence starts at 10 and steps by 5.
    exec(*s, "CREATE SEQUENCE s1 START WITH 10 INCREMENT BY 5");
    // CURRVAL is undefined until this session has called NEXTVAL.
    EXPECT_EQ(error(*s, "SELECT s1.CURRVAL FROM dual"),
              "ORA-08002: sequence S1.CURRVAL is not yet defined in this session");
    EXPECT_EQ(scalar(*s, "SELECT s1.NEXTVAL FROM dual"), "10");
    EXPECT_EQ(scalar(*s, "SELECT s1.CURRVAL FROM dual"), "10");
    // This takes 15. The rollback does not return it, so the next value is 20.
    exec(*s, "INSERT INTO dept (deptno, dname) VALUES (s1.NEXTVAL, 'X')");
    s->rollback();
    EXPECT_EQ(scalar(*s, "SELECT s1.NEXTVAL FROM dual"), "20"); // rollback keeps the increment
    exec(*s, "ALTER SEQUENCE s1 INCREMENT BY 100 MAXVALUE 200 NOCYCLE");
    // The expected values after the ALTER are 25, then 125. The next step would be 225, which is
    // past MAXVALUE 200, so the third call fails.
    EXPECT_EQ(scalar(*s, "SELECT s1.NEXTVAL FROM dual"), "25");
    EXPECT_EQ(scalar(*s, "SELECT s1.NEXTVAL FROM dual"), "125");
    EXPECT_EQ(error(*s, "SELECT s1.NEXTVAL FROM dual"),
              "ORA-08004: sequence S1.NEXTVAL exceeds MAXVALUE and cannot be instantiated");

    // Both RETURNING targets are bound to NULL first so that the insert can fill them as OUT
    // values.
    auto ins = s->prepare("INSERT INTO dept (deptno, dname) VALUES (60, 'RET') RETURNING ROWID, "
                          "deptno * 2 INTO :rid, :d2");
    ins->bind("rid", false, Value::null());
    ins->bind("d2", false, Value::null());
    ins->execute();
    EXPECT_EQ(ins->rowCount(), 1);
    // The bind was named "rid" and is read back as "RID". Unquoted bind names match regardless of
    // case.
    auto rid = ins->outValue("RID", false);
    ASSERT_TRUE(rid.has_value());
    ASSERT_EQ(rid->s.size(), 18u);
    // The returned expression is computed on the inserted row: 60 * 2 = 120.
    EXPECT_EQ(ins->outValue("D2", false)->i, 120);
    auto sel = s->prepare("SELECT dname, ROWID FROM dept WHERE ROWID = :r");
    sel->bind("R", false, Value::text(rid->s));
    sel->execute();
    ASSERT_TRUE(sel->fetch());
    EXPECT_EQ(cellText(sel->cell(0)), "RET");
    EXPECT_EQ(cellText(sel->cell(1)), rid->s);
    EXPECT_FALSE(sel->fetch());
    // The quoted "ROWID" still resolves to the row address, so the update finds the inserted row.
    auto up = s->prepare("UPDATE dept SET loc = 'ROME' WHERE \"ROWID\" = :r");
    up->bind("r", false, Value::text(rid->s));
    up->execute();
    EXPECT_EQ(up->rowCount(), 1);
    EXPECT_EQ(error(*s, "SELECT * FROM dept WHERE ROWID = 'garbage'"), "ORA-01410: invalid ROWID");
}

TEST_F(EngineTest, LogonChecksPasswordsAndAccountStatus)
{
    // Four users are set up: u1 normal, u2 locked, u3 expired, and u4 without the CONNECT grant.
    auto sys = logon("system", "manager");
    exec(*sys, "CREATE USER u1 IDENTIFIED BY pw1");
    exec(*sys, "GRANT CONNECT TO u1");
    exec(*sys, "CREATE USER u2 IDENTIFIED BY pw2 ACCOUNT LOCK");
    exec(*sys, "GRANT CONNECT TO u2");
    exec(*sys, "CREATE USER u3 IDENTIFIED BY pw3 PASSWORD EXPIRE");
    exec(*sys, "GRANT CONNECT TO u3");
    exec(*sys, "CREATE USER u4 IDENTIFIED BY pw4");
    auto db = attach("testalias");
    // An expected text of "" means the logon must succeed. On success, EXPECT_STREQ compares ""
    // with the wanted text, so an unexpected success reports the error that was expected.
    auto expectLogon = [&](const char *user, const char *pw, const char *want) {
        try {
            db->logon(user, pw, LogonMode::Normal, nullptr);
            EXPECT_STREQ("", want) << user;
        } catch (const OraError &e) {
            EXPECT_EQ(e.message(), want) << user;
        }
    };
    // The password given in upper case still logs on a user created with pw1.
    expectLogon("u1", "PW1", "");
    expectLogon("u1", "wrong", "ORA-01017: invalid username/password; logon denied");
    // An unknown user gets the same message as a wrong password.
    expectLogon("nobody", "x", "ORA-01017: invalid username/password; logon denied");
    expectLogon("u2", "pw2", "ORA-28000: the account is locked");
    expectLogon("u3", "pw3", "ORA-28001: the password has expired");
    exec(*sys, "ALTER USER u2 ACCOUNT UNLOCK");
    expectLogon("u2", "pw2", "");
    exec(*sys, "ALTER USER u1 PASSWORD EXPIRE");
    expectLogon("u1", "pw1", "ORA-28001: the password has expired");
    // Setting a new password also clears the expired state set just before.
    exec(*sys, "ALTER USER u1 IDENTIFIED BY fresh");
    expectLogon("u1", "fresh", "");
    // changePassword checks the old password, so a wrong one throws and the correct one succeeds.
    EXPECT_THROW(db->changePassword("u3", "wrong", "new3"), OraError);
    db->changePassword("u3", "pw3", "new3");
    expectLogon("u3", "new3", "");
    expectLogon("u4", "pw4", "ORA-01045: user U4 lacks CREATE SESSION privilege; logon denied");
    auto sysdba = db->logon("sys", "change_on_install", LogonMode::SysDba, nullptr);
    EXPECT_EQ(sysdba->userName(), "SYS");
    // SYSDBA logon is refused until u1 holds the SYSDBA grant. After the grant, the session's user
    // is reported as SYS.
    EXPECT_THROW(db->logon("u1", "fresh", LogonMode::SysDba, nullptr), OraError);
    exec(*sysdba, "GRANT SYSDBA TO u1");
    EXPECT_EQ(db->logon("u1", "fresh", LogonMode::SysDba, nullptr)->userName(), "SYS");
    // A normal logon as sys is refused with its own message.
    expectLogon("sys", "change_on_install", "ORA-28009: connection to sys should be as sysdba");
    EXPECT_THROW(attach("NO_SUCH_ALIAS"), OraError);
    try {
        attach("nosuch");
    } catch (const OraError &e) {
        EXPECT_EQ(e.message(), "ORA-12154: TNS:could not resolve service name");
    }
    // Database names resolve regardless of case, as "testdb" and "TESTDB" reach the same database.
    EXPECT_EQ(attach("testdb")->versionBanner(),
              "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
    // setServerBanner changes the banner that later attaches report.
    setServerBanner(m_dataDir, "TESTDB",
                    "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production");
    EXPECT_EQ(attach("TESTDB")->versionBanner(),
              "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production");
}

TEST_F(EngineTest, DamagedDatabaseFileGivesAnErrorAtAttach)
{
    const std::string file = m_dataDir + "/TESTDB/TESTDB.db";
    {
        // Opening in in|out mode does not truncate, so only the leading bytes of the database file
        // are overwritten.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f << "this is not a database at all, just garbage bytes...............";
    }
    try {
        attach("TESTDB");
        // Reaching this line means attach accepted the damaged file.
        FAIL() << "attach succeeded";
    } catch (const OraError &e) {
        EXPECT_EQ(e.code(), 1115);
    }
}

TEST_F(EngineTest, PrivilegesAndGrants)
{
    auto hr = logon("hr", "hr");
    auto scott = logon("scott", "tiger");
    // Without a grant, another schema's table reports as missing, not as a privilege error.
    EXPECT_EQ(error(*scott, "SELECT COUNT(*) FROM hr.jobs"),
              "ORA-00942: table or view does not exist");
    exec(*hr, "GRANT SELECT ON jobs TO scott");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM hr.jobs"), "4");
    // The SELECT grant makes the table visible but does not allow DELETE, so this error is about
    // privileges.
    EXPECT_EQ(error(*scott, "DELETE FROM hr.jobs"), "ORA-01031: insufficient privileges");
    exec(*hr, "REVOKE SELECT ON jobs FROM scott");
    EXPECT_EQ(error(*scott, "SELECT COUNT(*) FROM hr.jobs"),
              "ORA-00942: table or view does not exist");
    EXPECT_EQ(error(*hr, "GRANT DBA TO hr"), "ORA-01031: insufficient privileges");
    auto sys = logon("system", "manager");
    EXPECT_EQ(scalar(*sys, "SELECT COUNT(*) FROM hr.employees"), "7");
    // A user with an open session cannot be dropped. hr is closed first, and then the drop
    // succeeds.
    EXPECT_EQ(error(*sys, "DROP USER hr CASCADE"),
              "ORA-01940: cannot drop a user that is currently connected");
    hr->close();
    exec(*sys, "DROP USER hr CASCADE");
    EXPECT_EQ(error(*sys, "SELECT COUNT(*) FROM hr.employees"),
              "ORA-00942: table or view does not exist");
}

TEST_F(EngineTest, NamesResolveThroughSynonyms)
{
    auto sys = logon("system", "manager");
    exec(*sys, "CREATE PUBLIC SYNONYM staff FOR scott.emp");
    auto hr = logon("hr", "hr");
    // The public synonym alone does not give access. The target still needs a grant to hr.
    EXPECT_EQ(error(*hr, "SELECT COUNT(*) FROM staff"), "ORA-00942: table or view does not exist");
    auto scott = logon("scott", "tiger");
    exec(*scott, "GRANT SELECT ON emp TO hr");
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM staff"), "14");
    exec(*hr, "CREATE TABLE staff (x NUMBER)"); // the own schema comes first
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM staff"), "0");
    // A private synonym can point at a table in the user's own schema.
    exec(*hr, "CREATE SYNONYM jobs2 FOR jobs");
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM jobs2"), "4");
    // Only the fixture's database is listed.
    EXPECT_EQ(listDatabases(m_dataDir), (std::vector<std::string>{"TESTDB"}));
}

// A foreign key of a table onto itself holds for whole statements, as Oracle checks it.
TEST_F(EngineTest, SelfReferencingForeignKeyIsCheckedPerStatement)
{
    auto hr = logon("hr", "hr");
    // Employee 100 still has reports, so deleting it alone breaks the self-reference.
    EXPECT_EQ(
        error(*hr, "DELETE FROM employees WHERE employee_id = 100"),
        "ORA-02292: integrity constraint (HR.EMPLOYEES_MANAGER_FK) violated - child record found");
    EXPECT_EQ(error(*hr, "UPDATE employees SET manager_id = 999 WHERE employee_id = 106"),
              "ORA-02291: integrity constraint (HR.EMPLOYEES_MANAGER_FK) violated - parent key not "
              "found");
    // The new row points at itself. The key is checked once the statement is done, so the insert
    // is accepted.
    exec(*hr, "INSERT INTO employees (employee_id, last_name, email, job_id, manager_id) VALUES "
              "(200, 'Own', 'OWN', 'CLK', 200)");
    // All 8 rows go in one statement, the 7 demo rows plus the new one. This works only because
    // the check runs after the whole statement, not per row.
    EXPECT_EQ(exec(*hr, "DELETE FROM employees"), 8);
}

TEST_F(EngineTest, DdlObjectsWork)
{
    auto s = logon("scott", "tiger");
    // The storage clauses after the column list are accepted along with the table.
    exec(*s, "CREATE TABLE p (id NUMBER CONSTRAINT p_pk PRIMARY KEY, name VARCHAR2(20) NOT NULL) "
             "TABLESPACE users PCTFREE 10 STORAGE (INITIAL 64K)");
    exec(*s, "CREATE TABLE c (id NUMBER PRIMARY KEY, p_id NUMBER REFERENCES p ON DELETE CASCADE, "
             "note VARCHAR2(10))");
    exec(*s, "CREATE UNIQUE INDEX c_note_ux ON c (note)");
    exec(*s, "INSERT INTO p VALUES (1, 'one')");
    exec(*s, "INSERT INTO c VALUES (1, 1, 'a')");
    exec(*s, "INSERT INTO c VALUES (2, 1, 'b')");
    // The unique index enforces uniqueness on note and is named in the message.
    EXPECT_EQ(error(*s, "INSERT INTO c VALUES (3, 1, 'b')"),
              "ORA-00001: unique constraint (SCOTT.C_NOTE_UX) violated");
    // ON DELETE CASCADE removes both child rows with their parent.
    EXPECT_EQ(exec(*s, "DELETE FROM p"), 1);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM c"), "0");
    // The view renames the columns, so queries use ident and nm.
    exec(*s, "CREATE OR REPLACE VIEW pv (ident, nm) AS SELECT id, name FROM p WHERE id > 0");
    exec(*s, "INSERT INTO p VALUES (2, 'two')");
    EXPECT_EQ(rows(*s, "SELECT nm FROM pv WHERE ident = 2"), (Rows{{"two"}}));
    exec(*s, "CREATE TABLE copy AS SELECT empno, ename, hiredate FROM emp WHERE deptno = 10");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM copy"), "3");
    // Dropping p with CASCADE CONSTRAINTS leaves the view broken and drops c's foreign key. The
    // insert below with a missing parent 99 then succeeds.
    exec(*s, "DROP TABLE p CASCADE CONSTRAINTS");
    EXPECT_EQ(error(*s, "SELECT * FROM pv"), "ORA-04063: view \"SCOTT.PV\" has errors");
    exec(*s, "DROP VIEW pv");
    exec(*s, "DROP INDEX c_note_ux");
    exec(*s, "INSERT INTO c VALUES (3, 99, 'b')"); // the foreign key went with its parent
    EXPECT_EQ(error(*s, "SELECT * FROM p"), "ORA-00942: table or view does not exist");
    // ck has a named column check and an unnamed table check comparing two columns.
    exec(*s,
         "CREATE TABLE ck (a NUMBER CONSTRAINT ck_a CHECK (a > 0), b DATE, e DATE, CHECK (e > b))");
    exec(*s, "INSERT INTO ck (a) VALUES (1)");
    EXPECT_EQ(error(*s, "INSERT INTO ck (a) VALUES (-1)"),
              "ORA-02290: check constraint (SCOTT.CK_A) violated");
    EXPECT_EQ(error(*s, "UPDATE ck SET a = 0"),
              "ORA-02290: check constraint (SCOTT.CK_A) violated");
    // The existing row with a = 1 breaks the new check, so adding it fails validation.
    EXPECT_EQ(error(*s, "ALTER TABLE ck ADD CONSTRAINT ck_big CHECK (a > 5)"),
              "ORA-02293: cannot validate (SCOTT.CK_BIG) - check constraint violated");
    // The table check has no name in its DDL, so only the error code prefix is compared.
    EXPECT_EQ(error(*s, "INSERT INTO ck (a, b, e) VALUES (2, SYSDATE, SYSDATE - 1)").substr(0, 9),
              "ORA-02290");
    exec(*s, "CREATE TABLE lobs (id NUMBER, c CLOB, b BLOB)");
    // The empty LOBs give a stored locator that can be written through the session.
    exec(*s, "INSERT INTO lobs VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
    auto st = s->prepare("SELECT c FROM lobs");
    st->execute();
    ASSERT_TRUE(st->fetch());
    CellView cell = st->cell(0);
    ASSERT_EQ(cell.kind, Value::Lob);
    LobRef ref = *cell.lob;
    // The locator points at the stored column value, not a temporary LOB.
    EXPECT_FALSE(ref.temporary);
    EXPECT_EQ(s->lobLength(ref), 0);
    // Offsets are one-based. Writing at 1 and then reading 5 characters from 7 gives the second
    // word.
    s->lobWrite(ref, 1, "hello world");
    EXPECT_EQ(s->lobRead(ref, 7, 5), "world");
    // Trimming to 5 keeps "hello".
    s->lobTrim(ref, 5);
    EXPECT_EQ(s->lobLength(ref), 5);
}

TEST_F(EngineTest, TwoSessionsInTwoThreads)
{
    auto a = logon("scott", "tiger");
    auto b = logon("scott", "tiger");
    std::atomic<int> failures{0};
    // Both readers share the atomic counter. A wrong count and any exception both count as a
    // failure.
    auto reader = [&](Session *s) {
        for (int i = 0; i < 50; ++i) {
            try {
                if (scalar(*s, "SELECT COUNT(*) FROM emp") != "14")
                    ++failures;
            } catch (...) {
                ++failures;
            }
        }
    };
    std::thread t1(reader, a.get());
    std::thread t2(reader, b.get());
    t1.join();
    t2.join();
    EXPECT_EQ(failures.load(), 0);
    // A second writer waits for the first one's commit.
    exec(*a, "INSERT INTO dept VALUES (50, 'A', NULL)");
    // This thread waits 200 ms and then commits a, giving b's insert something to wait for.
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        a->commit();
    });
    // b's insert runs on the main thread. It returns no error because it waits for a's commit
    // instead of failing.
    EXPECT_EQ(error(*b, "INSERT INTO dept VALUES (60, 'B', NULL)"), "");
    committer.join();
    b->commit();
    // The 4 demo departments plus 50 and 60 give 6.
    EXPECT_EQ(scalar(*a, "SELECT COUNT(*) FROM dept"), "6");
}

TEST_F(EngineTest, JournalFaultsAndBrokenSessions)
{
    auto s = logon("scott", "tiger");
    // The journal is cleared after it is enabled so that it holds only the one statement below.
    setJournalEnabled(true);
    clearJournal();
    auto st = s->prepare("SELECT ename FROM emp WHERE empno = :e");
    st->bind("E", false, Value::integer(7369));
    st->execute();
    // The journal is read before it is turned off.
    auto j = journal();
    setJournalEnabled(false);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].text, "SELECT ename FROM emp WHERE empno = :e");
    // Binds are recorded with their values as text, here the integer 7369 as "7369".
    EXPECT_EQ(j[0].binds, (std::vector<std::pair<std::string, std::string>>{{"E", "7369"}}));
    // The fault matches "FROM dept" despite the different case. The query on emp runs normally,
    // and the fault fires only once: the second dept query succeeds.
    injectFault("from DEPT", 1013);
    EXPECT_EQ(error(*s, "SELECT * FROM emp"), "");
    EXPECT_EQ(error(*s, "SELECT * FROM dept"),
              "ORA-01013: user requested cancel of current operation");
    EXPECT_EQ(error(*s, "SELECT * FROM dept"), "");
    // After the break, the first call reports the lost channel and later calls report not
    // connected.
    breakSessions("SCOTT");
    EXPECT_EQ(error(*s, "SELECT * FROM dept"), "ORA-03113: end-of-file on communication channel");
    EXPECT_EQ(error(*s, "SELECT * FROM dept"), "ORA-03114: not connected to ORACLE");
}

TEST_F(EngineTest, AnonymousBlockOfPlainStatements)
{
    auto s = logon("scott", "tiger");
    // :a appears twice in the block but is bound once, and both statements use the value 77.
    auto st = s->prepare("BEGIN\n  INSERT INTO dept VALUES (:a, 'B1', NULL);\n  UPDATE dept SET "
                         "loc = 'X' WHERE deptno = :a;\nEND;");
    st->bind("A", false, Value::integer(77));
    st->execute();
    EXPECT_EQ(scalar(*s, "SELECT loc FROM dept WHERE deptno = 77"), "X");
    // The COMMIT inside the block makes the insert and the delete of 77 final, so another session
    // counts the original 4.
    exec(*s, "BEGIN NULL; DELETE FROM dept WHERE deptno = 77; COMMIT; END;");
    auto other = logon("scott", "tiger");
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM dept"), "4");
}

// What PL/SQL a block takes: SELECT INTO binds in every query form, assignments,
// OPEN FOR; values come back as OUT values of the binds.
TEST_F(EngineTest, BlockReadsIntoBindsAndOpensCursors)
{
    auto s = logon("scott", "tiger");
    // A CellView is built over the Value's own string, so it is valid only while v lives. Dates
    // come back as their stored text, and other kinds are formatted with DD-MON-RR.
    auto text = [&](const std::optional<Value> &v) {
        if (!v)
            return std::string("<none>");
        CellView c;
        c.kind = v->kind;
        c.i = v->i;
        c.d = v->d;
        c.p = v->s.data();
        c.n = v->s.size();
        return v->kind == Value::Date ? v->s : cellToText(c, "DD-MON-RR");
    };
    // The UNION case returns one row because its second branch is empty. The date comes back in
    // the stored form "YYYY-MM-DD HH:MI:SS". In the NVL case the block reads :v while it is still
    // NULL and then writes it.
    const std::pair<const char *, const char *> cases[] = {
        {"BEGIN WITH w AS (SELECT dname FROM dept WHERE deptno = 10) SELECT dname INTO :v FROM w; "
         "END;",
         "ACCOUNTING"},
        {"BEGIN SELECT (SELECT MAX(sal) FROM emp) INTO :v FROM dual; END;", "5000"},
        {"BEGIN SELECT dname INTO :v FROM dept WHERE deptno = 20 UNION SELECT dname FROM dept "
         "WHERE deptno = 99; END;",
         "RESEARCH"},
        {"BEGIN SELECT hiredate INTO :v FROM emp WHERE empno = 7839; END;", "1981-11-17 00:00:00"},
        {"BEGIN SELECT comm INTO :v FROM emp WHERE empno = 7839; END;", "<null>"},
        {"BEGIN :v := NVL(:v, 'none') || '/' || (SELECT COUNT(*) FROM emp); END;", "none/14"},
        {"BEGIN\n  NULL;\n  :v := 7 / 2;\nEND;", "3.5"},
    };
    for (const auto &[sql, expected] : cases) {
        auto st = s->prepare(sql);
        EXPECT_EQ(st->kind(), StmtKind::Begin);
        // V is bound to NULL before each run, which makes it a placeholder that the block can
        // fill.
        st->bind("V", false, Value::null());
        ASSERT_NO_THROW(st->execute()) << sql;
        const std::optional<Value> v = st->outValue("v", false);
        // A NULL result is shown as "<null>" before the comparison.
        EXPECT_EQ(v && v->isNull() ? "<null>" : text(v), expected) << sql;
    }

    // A cursor opened with the block's binds, then fetched as a query.
    auto st = s->prepare(
        "BEGIN :n := 20; OPEN :c FOR SELECT ename FROM emp WHERE deptno = :n AND ROWNUM <= 2 "
        "ORDER BY ename; END;");
    st->bind("N", false, Value::null());
    st->bind("C", false, Value::null());
    st->execute();
    const std::optional<Value> c = st->outValue("C", false);
    // The OUT value carries a statement handle that is already open, so it can be described and
    // fetched without execute.
    ASSERT_TRUE(c && c->kind == Value::Cursor && c->cursor);
    EXPECT_EQ(c->cursor->kind(), StmtKind::Select);
    ASSERT_EQ(c->cursor->describe().size(), 1u);
    EXPECT_EQ(c->cursor->describe()[0].name, "ENAME");
    int fetched = 0;
    while (c->cursor->fetch())
        ++fetched;
    EXPECT_EQ(fetched, 2);

    // Errors of the cursor's query are compile errors that point into the block.
    st = s->prepare("BEGIN OPEN :c FOR SELECT * FROM nosuch; END;");
    st->bind("C", false, Value::null());
    try {
        st->execute();
        ADD_FAILURE() << "no error";
    } catch (const OraError &e) {
        EXPECT_EQ(e.message(),
                  "ORA-06550: line 1, column 33:\nPL/SQL: ORA-00942: table or view does not exist\n"
                  "ORA-06550: line 1, column 19:\nPL/SQL: SQL Statement ignored");
        EXPECT_EQ(e.parseOffset, 32);
    }

    // SELECT INTO ... FOR UPDATE locks like the query it is.
    st = s->prepare("BEGIN SELECT sal INTO :v FROM emp WHERE empno = 7839 FOR UPDATE; END;");
    st->bind("V", false, Value::null());
    st->execute();
    auto other = logon("scott", "tiger");
    EXPECT_EQ(error(*other, "SELECT sal FROM emp WHERE empno = 7839 FOR UPDATE NOWAIT"),
              "ORA-00054: resource busy and acquire with NOWAIT specified");
    s->rollback();
    EXPECT_EQ(error(*other, "SELECT sal FROM emp WHERE empno = 7839 FOR UPDATE NOWAIT"), "");
}

// The sample HR scripts of the corpus, minus their SQL*Plus commands, run as they are.
TEST_F(EngineTest, CorpusHrScriptsRun)
{
    // The corpus sits beside the repository: <repo>/../shared/corpus, the binary in
    // <repo>/build/tests.
    const char *env = std::getenv("VX_CORPUS_DIR");
    // Without VX_CORPUS_DIR, the path is derived from the running binary through /proc/self/exe.
    const std::string root =
        (env ? std::string(env)
             : std::filesystem::canonical("/proc/self/exe").parent_path().string() +
                   "/../../../shared/corpus") +
        "/oracle-sample-hr";
    // Without the corpus the test is skipped, not failed.
    if (!std::filesystem::exists(root + "/hr_create.sql"))
        GTEST_SKIP() << "corpus not present";
    auto sys = logon("system", "manager");
    // A fresh user keeps the sample objects apart from the demo HR schema.
    exec(*sys, "CREATE USER hrx IDENTIFIED BY hrx");
    exec(*sys, "GRANT CONNECT, RESOURCE TO hrx");
    auto s = logon("hrx", "hrx");
    for (const char *file : {"hr_create.sql", "hr_populate.sql"}) {
        std::ifstream in(root + "/" + file);
        std::stringstream filtered;
        std::string line;
        // The first word of each line is upper-cased. Lines starting with REM, REMARK, SET, PROMPT
        // or SPOOL are dropped, and blank lines are kept.
        while (std::getline(in, line)) {
            std::string w;
            std::stringstream(line) >> w;
            for (char &c : w)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (w == "REM" || w == "REMARK" || w == "SET" || w == "PROMPT" || w == "SPOOL")
                continue;
            filtered << line << "\n";
        }
        for (const std::string &stmt : splitScript(filtered.str())) {
            const std::string err = error(*s, stmt);
            // The first 200 characters of a failing statement are printed with its file name.
            EXPECT_EQ(err, "") << file << ": " << stmt.substr(0, 200);
        }
    }
    // Count is reused later for query and expected-text pairs.
    struct Count
    {
        const char *table;
        const char *rows;
    };
    for (const Count &c :
         {Count{"regions", "5"}, Count{"countries", "25"}, Count{"locations", "23"},
          Count{"departments", "27"}, Count{"jobs", "19"}, Count{"employees", "107"},
          Count{"job_history", "10"}})
        EXPECT_EQ(scalar(*s, std::string("SELECT COUNT(*) FROM ") + c.table), c.rows) << c.table;

    // Queries over the sample's data: ranking with ties, top earners per department,
    // NOT IN over a list with a NULL, the outer join keeping the employee without a
    // department, the management tree.
    EXPECT_EQ(rows(*s,
                   "SELECT * FROM (SELECT last_name, salary, RANK() OVER (ORDER BY salary DESC) r, "
                   "DENSE_RANK() OVER (ORDER BY salary DESC) d FROM employees ORDER BY salary "
                   "DESC, last_name) "
                   "WHERE ROWNUM <= 8"),
              (Rows{{"King", "24000", "1", "1"},
                    {"Garcia", "17000", "2", "2"},
                    {"Yang", "17000", "2", "2"},
                    {"Singh", "14000", "4", "3"},
                    {"Partners", "13500", "5", "4"},
                    {"Martinez", "13000", "6", "5"},
                    {"Gruenberg", "12008", "7", "6"},
                    {"Higgins", "12008", "7", "6"}}));
    EXPECT_EQ(
        rows(*s, "SELECT department_id, last_name, salary FROM (SELECT department_id, last_name, "
                 "salary, "
                 "RANK() OVER (PARTITION BY department_id ORDER BY salary DESC) r FROM employees) "
                 "WHERE r = 1 "
                 "AND department_id IN (60, 90, 100) ORDER BY 1"),
        (Rows{{"60", "James", "9000"}, {"90", "King", "24000"}, {"100", "Gruenberg", "12008"}}));
    // NOT IN gives 0 because the manager list holds a NULL, while IN finds 18. The outer join
    // keeps 107 rows against 106 for the inner join, because one employee has no department.
    const Count scalars[] = {
        {"SELECT COUNT(*) FROM employees WHERE employee_id NOT IN (SELECT manager_id FROM "
         "employees)",
         "0"},
        {"SELECT COUNT(*) FROM employees WHERE employee_id IN (SELECT manager_id FROM employees)",
         "18"},
        {"SELECT COUNT(*) FROM employees e, departments d WHERE e.department_id = "
         "d.department_id(+)",
         "107"},
        {"SELECT COUNT(*) FROM employees e, departments d WHERE e.department_id = d.department_id",
         "106"},
        {"SELECT last_name FROM employees WHERE department_id IS NULL", "Grant"},
        {"SELECT COUNT(*) FROM employees START WITH manager_id IS NULL CONNECT BY PRIOR "
         "employee_id = manager_id",
         "107"},
        {"SELECT MAX(LEVEL) FROM employees START WITH manager_id IS NULL CONNECT BY PRIOR "
         "employee_id = manager_id",
         "4"},
        {"SELECT COUNT(*) FROM employees WHERE LEVEL = 2 START WITH manager_id IS NULL CONNECT BY "
         "PRIOR "
         "employee_id = manager_id",
         "14"},
    };
    for (const Count &c : scalars)
        EXPECT_EQ(scalar(*s, c.table), c.rows) << c.table;
}

TEST_F(EngineTest, StatementsRunAgainWithNewBindsAndLongTexts)
{
    auto s = logon("scott", "tiger");
    // The insert is prepared once and run 100 times with new binds, and each run must insert one
    // row.
    auto ins = s->prepare("INSERT INTO bonus (ename, sal) VALUES (:n, :s)");
    for (int i = 0; i < 100; ++i) {
        ins->bind("n", false, Value::text("E" + std::to_string(i)));
        ins->bind("s", false, Value::integer(i));
        ins->execute();
        EXPECT_EQ(ins->rowCount(), 1);
    }
    auto sel = s->prepare("SELECT SUM(sal) FROM bonus WHERE sal < :lim");
    // Values 0 to 99 were inserted: below 10 sums to 45, and below 100 sums to 4950.
    for (int lim : {10, 100}) {
        sel->bind("LIM", false, Value::integer(lim));
        sel->execute();
        ASSERT_TRUE(sel->fetch());
        EXPECT_EQ(cellText(sel->cell(0)), lim == 10 ? "45" : "4950");
    }
    // A statement of 1 MB.
    exec(*s, "CREATE TABLE big (c CLOB)");
    // 1 << 20 is 1048576 characters, and the inserted length must match exactly.
    const std::string text(1 << 20, 'x');
    exec(*s, "INSERT INTO big VALUES ('" + text + "')");
    EXPECT_EQ(scalar(*s, "SELECT LENGTH(c) FROM big"), std::to_string(1 << 20));
}

TEST_F(EngineTest, GracePeriodLogonWarns)
{
    auto sys = logon("system", "manager");
    exec(*sys, "CREATE USER g IDENTIFIED BY g");
    exec(*sys, "GRANT CONNECT TO g");
    // sys is closed before the database file is changed directly through SQLite.
    sys->close();
    // The grace period comes from password profiles; set it the way they would.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((m_dataDir + "/TESTDB/TESTDB.db").c_str(), &db), SQLITE_OK);
    // The account status is written straight into the vx_user table.
    sqlite3_exec(db, "UPDATE vx_user SET account_status='EXPIRED(GRACE)' WHERE name='G'", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    std::optional<OraError> warning;
    // A fresh attach reads the changed status. The logon succeeds and fills the warning
    // out-parameter.
    auto s = attach("TESTDB")->logon("g", "g", LogonMode::Normal, &warning);
    ASSERT_TRUE(warning.has_value());
    EXPECT_TRUE(warning->isWarning);
    EXPECT_EQ(warning->message(), "ORA-28002: the password will expire within 7 days");
}

TEST_F(EngineTest, InterruptCancelsARunningQuery)
{
    auto s = logon("scott", "tiger");
    // Seven copies of the 14-row emp give 14^7 = 105413504 combinations, long enough for the
    // interrupt 100 ms later to hit a running statement.
    auto st = s->prepare("SELECT COUNT(*) FROM emp a, emp b, emp c, emp d, emp e, emp f, emp g");
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s->interrupt();
    });
    std::string message;
    // The cancel may surface in execute or in fetch, and both are caught here.
    try {
        st->execute();
        st->fetch();
    } catch (const OraError &e) {
        message = e.message();
    }
    stopper.join();
    EXPECT_EQ(message, "ORA-01013: user requested cancel of current operation");
    // The session stays usable after the cancel.
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM dept"), "4");
}

// Every prefix of real statements, and some garbage, fails cleanly: an Oracle error,
// never a crash or another exception, and the data stays intact.
TEST_F(EngineTest, TruncatedAndGarbageStatementsFailCleanly)
{
    auto s = logon("scott", "tiger");
    const std::vector<std::string> statements = {
        "SELECT e.ename, d.dname, NVL(e.comm, 0) + e.sal * 12 total FROM emp e, dept d WHERE "
        "e.deptno = d.deptno(+) "
        "AND e.ename LIKE 'S%' AND e.hiredate > TO_DATE('1980-01-01', 'YYYY-MM-DD') ORDER BY total "
        "DESC NULLS LAST",
        "INSERT INTO bonus (ename, job, sal) SELECT ename, job, DECODE(job, 'CLERK', 1, 2) FROM "
        "emp WHERE deptno IN (10, 20)",
        "UPDATE emp SET sal = (SELECT MAX(losal) FROM salgrade WHERE grade = 3) WHERE empno = 7369 "
        "RETURNING sal INTO :x",
        "CREATE TABLE z (a NUMBER(5,2) DEFAULT 1 NOT NULL, b VARCHAR2(10) CONSTRAINT zb UNIQUE, "
        "CONSTRAINT zpk PRIMARY KEY (a))",
        "CREATE OR REPLACE VIEW zv (a, b) AS SELECT empno, CASE WHEN sal > 1000 THEN 'x' ELSE 'y' "
        "END FROM emp",
        "SELECT COUNT(DISTINCT job), deptno FROM emp GROUP BY deptno HAVING COUNT(*) > (SELECT 1 "
        "FROM dual) "
        "UNION SELECT 1, 2 FROM dual ORDER BY 1",
        "BEGIN :a := :a + 1; SELECT ename, sal INTO :e, :s FROM emp WHERE empno = 7839; NULL; "
        "OPEN :c FOR WITH w AS (SELECT 1 x FROM dual) SELECT x FROM w WHERE x = :a; END;",
    };
    int failures = 0;
    for (const std::string &full : statements) {
        // Every length from 1 to size - 1 is tried, so each statement is cut at each character.
        for (size_t n = 1; n < full.size(); ++n) {
            try {
                auto st = s->prepare(full.substr(0, n));
                // Every bind found in the prefix gets the integer 1, with its quoted flag passed
                // back unchanged.
                for (const BindInfo &b : st->binds())
                    st->bind(b.name, b.quoted, Value::integer(1));
                st->execute();
                // Select results are drained so that errors raised during fetch are reached too.
                if (st->kind() == StmtKind::Select)
                    while (st->fetch()) {
                    }
            } catch (const OraError &) {
            } catch (...) {
                // Only a non-OraError exception counts as a failure.
                ++failures;
                ADD_FAILURE() << "non-Oracle exception for: " << full.substr(0, n);
            }
            // The rollback after each prefix undoes any prefix that happens to run as a valid
            // change.
            s->rollback();
        }
    }
    // These texts go to extremes: 100000 nested parentheses, 50000 NOTs, a chain of 20000
    // concatenations, and a run of dashes that turns the whole text into a comment. Each must give
    // an Oracle error.
    const std::string deep =
        "SELECT " + std::string(100000, '(') + "1" + std::string(100000, ')') + " FROM dual";
    const std::string nots = "SELECT 1 FROM dual WHERE " + [] {
        std::string s;
        for (int i = 0; i < 50000; ++i)
            s += "NOT ";
        return s;
    }() + "1 = 1";
    std::string chain = "SELECT 'a'";
    for (int i = 0; i < 20000; ++i)
        chain += " || 'a'";
    chain += " FROM dual";
    for (const std::string &text : {deep, nots, chain, std::string(200000, '-') + "1"}) {
        EXPECT_NE(error(*s, text), "");
    }
    // These junk texts only need to fail with an OraError; the messages are not checked.
    for (const char *junk :
         {"\x01\x02", "SELECT (((((((((( FROM", "'", "\"", ":",
          "SELECT * FROM emp WHERE ename = :\"", "CREATE TABLE q (a NUMBER(99999999999999))",
          "SELECT 1e999999 FROM dual", ")))", "BEGIN END;"}) {
        try {
            auto st = s->prepare(junk);
            st->execute();
        } catch (const OraError &) {
        } catch (...) {
            ADD_FAILURE() << "non-Oracle exception for: " << junk;
        }
    }
    EXPECT_EQ(failures, 0);
    // The emp table still has 14 rows after all the attempts.
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM emp"), "14");
}
