// PL/SQL blocks run by the stand-in: each case is a block and what it prints through
// DBMS_OUTPUT, or the error record it ends with, as Oracle gives them.
#include "enginefixture.h"
#include "plsql/plsql.h"
#include "server/session.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using vxsim::Value;

namespace {

// One row of a case table: a block and the string run must return for it. Each test keeps an array
// of these and passes it to check or loops over it.
struct Case
{
    const char *block;
    // An empty text matches a block that neither prints nor fails. CursorsAndSql also uses it to
    // skip a case in its loop.
    const char *expected; // output lines joined by '|', or the error record
};

} // namespace

// Fixture for the PL/SQL cases. It builds on EngineTest's setup and adds a scott session whose
// DBMS_OUTPUT buffer is on. Its helpers run, output and check reduce each block to one string, so
// every case compares as text.
class PlsqlTest : public EngineTest
{
protected:
    // The base setup runs before logon. The buffer is then enabled on this session only: sessions
    // a test opens itself start with output disabled, as DbmsOutputBuffer shows.
    void SetUp() override
    {
        EngineTest::SetUp();
        m_scott = logon("scott", "tiger");
        // Enables the buffer with a limit of 1000000. DbmsOutputBuffer later re-enables it at 2000
        // to reach the overflow error.
        exec(*m_scott, "BEGIN DBMS_OUTPUT.ENABLE(1000000); END;");
    }

    // The block's DBMS_OUTPUT lines joined by '|', or its error record.
    std::string run(vxsim::Session &s, const std::string &block)
    {
        // Stays empty unless exec throws a vxsim::OraError. Any other exception type leaves run
        // and reaches the test.
        std::string err;
        try {
            exec(s, block);
        } catch (const vxsim::OraError &e) {
            err = e.message();
        }
        // The buffer is drained even when the block failed. Lines put before the error would
        // otherwise show up in the next case's output.
        std::string out = output(s);
        // An error replaces any output: a block that prints "x" and then raises returns only its
        // error record.
        return err.empty() ? out : err;
    }

    // Reads the buffer the way a client does: GET_LINE until status 1.
    std::string output(vxsim::Session &s)
    {
        // Starts empty, so the first line is appended with no leading '|'.
        std::string out;
        // One prepared statement serves every GET_LINE call. Its binds are set afresh before each
        // execute.
        auto st = s.prepare("BEGIN DBMS_OUTPUT.GET_LINE(:l, :st); END;");
        // The guard caps the reading at 10000 calls, so a status that never turns nonzero cannot
        // hang the test.
        for (int guard = 0; guard < 10000; ++guard) {
            // Both binds go in as NULL each round. GET_LINE fills them as outputs, and outValue
            // reads them back after execute.
            st->bind("L", false, Value::null());
            st->bind("ST", false, Value::null());
            st->execute();
            // An empty optional means no value came back for ST.
            const std::optional<Value> status = st->outValue("ST", false);
            // A missing or non-integer status is recorded as a failure. The check below then stops
            // reading.
            EXPECT_TRUE(status && status->kind == Value::Integer);
            // Status 0 means a line came back. Any other status, or none, ends the reading.
            if (!status || status->i != 0)
                break;
            const std::optional<Value> line = st->outValue("L", false);
            // A NULL line is joined as empty text, so the lines "a", NULL and "b" give "a||b".
            out += (out.empty() ? "" : "|") + (line && !line->isNull() ? line->s : std::string());
        }
        return out;
    }

    // Runs the cases in array order, all on the one m_scott session. Each mismatch message carries
    // the case's block text, which names the failing case.
    void check(const Case *cases, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(run(*m_scott, cases[i].block), cases[i].expected) << cases[i].block;
    }

    // Owned by the fixture and released with it.
    std::unique_ptr<vxsim::Session> m_scott;
};

// Values, NULL semantics and three-valued logic, conversions and the control
// statements.
TEST_F(PlsqlTest, ScalarsNullsAndControlFlow)
{
    // Worked cases. With x NULL, x + 1 IS NULL prints "null", and x = x is neither true nor false,
    // so ELSE prints "unknown". In the loop case the odd i 1, 3 and 5 sum to 9; EXIT comes at i =
    // 6, and the WHILE takes 2 off three times to 0, giving "9 0". The REVERSE loop prints 321 and
    // raises n to 6; the bounds were fixed at the start. The labelled exit prints 1,2,3, then 2,
    // and leaves both loops at 2*2 = 4.
    const Case cases[] = {
        {"DECLARE x NUMBER; BEGIN IF x + 1 IS NULL THEN DBMS_OUTPUT.PUT_LINE('null'); END IF; "
         "IF x = x THEN DBMS_OUTPUT.PUT_LINE('eq'); ELSIF NOT (x = x) THEN "
         "DBMS_OUTPUT.PUT_LINE('ne'); ELSE DBMS_OUTPUT.PUT_LINE('unknown'); END IF; END;",
         "null|unknown"},
        {"DECLARE s VARCHAR2(10) := ''; BEGIN IF s IS NULL THEN DBMS_OUTPUT.PUT_LINE('empty is "
         "null'); END IF; DBMS_OUTPUT.PUT_LINE('a' || NULL || 'b'); END;",
         "empty is null|ab"},
        {"DECLARE t BOOLEAN := TRUE; f BOOLEAN := FALSE; n BOOLEAN; BEGIN "
         "IF (n AND f) = FALSE THEN DBMS_OUTPUT.PUT_LINE('null and false is false'); END IF; "
         "IF (n OR t) THEN DBMS_OUTPUT.PUT_LINE('null or true is true'); END IF; "
         "IF (n AND t) IS NULL THEN DBMS_OUTPUT.PUT_LINE('null and true is null'); END IF; "
         "IF NOT n IS NULL THEN NULL; ELSE DBMS_OUTPUT.PUT_LINE('not null is null'); END IF; END;",
         "null and false is false|null or true is true|null and true is null|not null is null"},
        {"DECLARE n NUMBER := 7; i PLS_INTEGER := 7; c CHAR(4) := 'ab'; d DATE := "
         "TO_DATE('2001-02-03', 'YYYY-MM-DD'); BEGIN DBMS_OUTPUT.PUT_LINE(n / 2 || ' ' || "
         "1/3 || ' ' || -0.5); DBMS_OUTPUT.PUT_LINE('[' || c || ']' || LENGTH(c)); "
         "DBMS_OUTPUT.PUT_LINE(d + 1 || ' ' || TO_CHAR(d, 'YYYY-MM-DD')); "
         "DBMS_OUTPUT.PUT_LINE('5' + 2 || ' ' || MOD(-7, 3) || ' ' || ABS(-2.5)); END;",
         "3.5 .3333333333333333333333333333333333333333 -.5|[ab  ]4|04-FEB-01 2001-02-03|7 -1 "
         "2.5"},
        {"DECLARE x INTEGER := 2.6; n NUMBER(5,2) := 3.14159; k CONSTANT NUMBER := 10; "
         "z NUMBER NOT NULL := 0; BEGIN DBMS_OUTPUT.PUT_LINE(x || ' ' || n || ' ' || k || ' ' || "
         "z); "
         "END;",
         "3 3.14 10 0"},
        {"DECLARE v VARCHAR2(10); BEGIN CASE WHEN 1 = 2 THEN v := 'one'; WHEN 2 = 2 THEN v := "
         "'two'; END CASE; DBMS_OUTPUT.PUT_LINE(v || ' ' || CASE v WHEN 'two' THEN 2 ELSE 0 "
         "END); CASE v WHEN 'x' THEN NULL; ELSE DBMS_OUTPUT.PUT_LINE('else'); END CASE; END;",
         "two 2|else"},
        {"DECLARE i NUMBER := 0; s NUMBER := 0; BEGIN LOOP i := i + 1; EXIT WHEN i > 5; "
         "CONTINUE WHEN MOD(i, 2) = 0; s := s + i; END LOOP; WHILE i > 0 LOOP i := i - 2; END "
         "LOOP; DBMS_OUTPUT.PUT_LINE(s || ' ' || i); END;",
         "9 0"},
        {"DECLARE n NUMBER := 3; BEGIN FOR i IN REVERSE 1 .. n LOOP n := n + 1; "
         "DBMS_OUTPUT.PUT(i); END LOOP; DBMS_OUTPUT.NEW_LINE; FOR i IN 5 .. 1 LOOP "
         "DBMS_OUTPUT.PUT_LINE('never'); END LOOP; DBMS_OUTPUT.PUT_LINE(n); END;",
         "321|6"},
        {"BEGIN <<outer>> FOR i IN 1 .. 3 LOOP FOR j IN 1 .. 3 LOOP EXIT outer WHEN i * j = 4; "
         "DBMS_OUTPUT.PUT(i * j || ','); END LOOP; END LOOP outer; DBMS_OUTPUT.NEW_LINE; END;",
         "1,2,3,2,"},
        {"DECLARE i NUMBER := 0; BEGIN <<again>> i := i + 1; IF i < 3 THEN GOTO again; END IF; "
         "DBMS_OUTPUT.PUT_LINE(i); GOTO done; DBMS_OUTPUT.PUT_LINE('skipped'); <<done>> NULL; "
         "END;",
         "3"},
        {"BEGIN FOR i IN 1 .. 3 LOOP IF i = 2 THEN DBMS_OUTPUT.PUT_LINE('ret'); RETURN; END IF; "
         "END LOOP; DBMS_OUTPUT.PUT_LINE('after'); END;",
         "ret"},
        {"BEGIN <<o>> FOR i IN 1 .. 2 LOOP FOR j IN 1 .. 3 LOOP CONTINUE o WHEN j = 2; "
         "DBMS_OUTPUT.PUT(i || j || ','); END LOOP; END LOOP; DBMS_OUTPUT.NEW_LINE; END;",
         "11,21,"},
        {"DECLARE n NUMBER := 0; BEGIN LOOP n := n + 1; IF n = 3 THEN GOTO done; END IF; END "
         "LOOP; <<done>> DBMS_OUTPUT.PUT_LINE(n); END;",
         "3"},
        {"DECLARE c CHAR(5) := 'ab'; v VARCHAR2(5) := 'ab'; BEGIN IF c = 'ab' THEN "
         "DBMS_OUTPUT.PUT('c=lit '); END IF; IF c = v THEN DBMS_OUTPUT.PUT('c=v'); ELSE "
         "DBMS_OUTPUT.PUT('c<>v'); END IF; DBMS_OUTPUT.NEW_LINE; END;",
         "c=lit c<>v"},
        {"DECLARE x NUMBER := 1; BEGIN DECLARE x NUMBER := 2; y NUMBER := x * 10; BEGIN "
         "DBMS_OUTPUT.PUT_LINE(x || ' ' || y); END; DBMS_OUTPUT.PUT_LINE(x); END;",
         "2 20|1"},
        {"DECLARE a NUMBER := 5; BEGIN IF a BETWEEN 1 AND 5 AND a IN (4, 5) AND 'abc' LIKE 'a%' "
         "AND a NOT IN (1, NULL) IS NULL THEN NULL; END IF; IF a NOT IN (1, 2) AND 'a_c' LIKE "
         "'a\\_c' ESCAPE '\\' THEN DBMS_OUTPUT.PUT_LINE('ok'); END IF; END;",
         "ok"},
        {"DECLARE l CLOB := 'long text'; w RAW(4) := HEXTORAW('0A0B'); g LONG := 'lng'; SUBTYPE "
         "small IS VARCHAR2(3); s small := 'abc'; d DATE := TO_DATE('2000-01-31', 'YYYY-MM-DD'); "
         "BEGIN DBMS_OUTPUT.PUT_LINE(l || ' ' || RAWTOHEX(w) || ' ' || g || ' ' || s); "
         "DBMS_OUTPUT.PUT_LINE(ADD_MONTHS(d, 1) || ' ' || (d + 0.5 - d) || ' ' || TO_CHAR(d + "
         "1/24, 'HH24')); WHILE NULL LOOP DBMS_OUTPUT.PUT_LINE('never'); END LOOP; s := 'abcd'; "
         "END;",
         "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\n"
         "ORA-06512: at line 1"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(UPPER('abc') || TO_CHAR(1234.5, '9G999D99') || "
         "NVL(NULL, 'n') || SUBSTR('hello', 2, 3)); END;",
         "ABC 1,234.50nell"},
        {"DECLARE n NUMBER := 1234.5678; BEGIN n := n / 3; DBMS_OUTPUT.PUT_LINE(n || ' ' || 2 * "
         "3 ** 2 || ' ' || INSTR('Hello', 'l') || ' ' || ROUND(n, 1) || DECODE(1, 1, ' one')); "
         "END;",
         "411.5226 18 3 411.5 one"},
    };
    // std::size counts the array's elements, so a new case needs only a new entry.
    check(cases, std::size(cases));
}

// Conversions and their errors: where a conversion runs decides the error.
TEST_F(PlsqlTest, ConversionErrorsAndOverflow)
{
    // The same bad text fails in two ways depending on where it converts. An assignment in PL/SQL
    // gives ORA-06502 with a subtext; TO_NUMBER inside a SELECT gives SQL's ORA-01722. The
    // handlers catch these as VALUE_ERROR (-6502) and INVALID_NUMBER (-1722). A PLS_INTEGER at
    // 2147483647 plus 1 gives ORA-01426 instead of widening.
    const Case cases[] = {
        {"DECLARE v VARCHAR2(2); BEGIN\n  v := 'abc';\nEND;",
         "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\n"
         "ORA-06512: at line 2"},
        {"DECLARE n NUMBER; BEGIN\n  n := TO_NUMBER('abc');\nEND;",
         "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\n"
         "ORA-06512: at line 2"},
        {"DECLARE n NUMBER; BEGIN\n  n := 'x1';\nEND;",
         "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\n"
         "ORA-06512: at line 2"},
        {"DECLARE n NUMBER; BEGIN\n  SELECT TO_NUMBER('abc') INTO n FROM dual;\nEND;",
         "ORA-01722: invalid number\nORA-06512: at line 2"},
        {"DECLARE p PLS_INTEGER := 2147483647; BEGIN\n  p := p + 1;\nEND;",
         "ORA-01426: numeric overflow\nORA-06512: at line 2"},
        {"DECLARE n NUMBER(3); BEGIN\n  n := 1000;\nEND;",
         "ORA-06502: PL/SQL: numeric or value error: number precision too large\n"
         "ORA-06512: at line 2"},
        {"DECLARE n NUMBER; BEGIN\n  n := 1 / 0;\nEND;",
         "ORA-01476: divisor is equal to zero\nORA-06512: at line 2"},
        {"DECLARE\n  n NUMBER NOT NULL := 1;\nBEGIN\n  n := NULL;\nEND;",
         "ORA-06502: PL/SQL: numeric or value error\nORA-06512: at line 4"},
        {"DECLARE n NUMBER; BEGIN n := 'x'; EXCEPTION WHEN VALUE_ERROR THEN "
         "DBMS_OUTPUT.PUT_LINE('value_error ' || SQLCODE); END;",
         "value_error -6502"},
        {"DECLARE n NUMBER; BEGIN SELECT 'x' + 1 INTO n FROM dual; EXCEPTION WHEN "
         "INVALID_NUMBER THEN DBMS_OUTPUT.PUT_LINE('invalid_number ' || SQLCODE); END;",
         "invalid_number -1722"},
    };
    // Same runner as above: every case on the scott session, in order.
    check(cases, std::size(cases));
}

// Records, %TYPE/%ROWTYPE, index-by tables, nested tables and varrays with their
// methods.
TEST_F(PlsqlTest, RecordsAndCollections)
{
    // Worked cases. An index-by table keyed 10, -5 and 3 is walked in key order: -5, 3, 10. After
    // DELETE(3), COUNT is 2, LAST is 10 and PRIOR(10) is -5. nt(1,2,3) extended by 2 has five
    // elements; TRIM drops the fifth and DELETE(2) leaves COUNT 3, LAST 4 and v(4) NULL, so the
    // NVL gives -1. In the VARRAY(2) case "22" is printed first, but the third EXTEND's ORA-06532
    // replaces it.
    const Case cases[] = {
        {"DECLARE TYPE r_t IS RECORD (a NUMBER, b VARCHAR2(10)); r r_t; q r_t; "
         "e emp%ROWTYPE; s emp.ename%TYPE; BEGIN r.a := 1; r.b := 'x'; q := r; q.a := 2; "
         "SELECT * INTO e FROM emp WHERE empno = 7839; s := e.ename; "
         "DBMS_OUTPUT.PUT_LINE(r.a || r.b || q.a || ' ' || s || ' ' || e.sal); END;",
         "1x2 KING 5000"},
        {"DECLARE TYPE t IS TABLE OF NUMBER INDEX BY PLS_INTEGER; v t; k PLS_INTEGER; BEGIN "
         "v(10) := 1; v(-5) := 2; v(3) := 3; k := v.FIRST; WHILE k IS NOT NULL LOOP "
         "DBMS_OUTPUT.PUT(k || '=' || v(k) || ' '); k := v.NEXT(k); END LOOP; "
         "DBMS_OUTPUT.NEW_LINE; v.DELETE(3); DBMS_OUTPUT.PUT_LINE(v.COUNT || ' ' || v.LAST || "
         "' ' || v.PRIOR(10) || ' ' || CASE WHEN v.EXISTS(3) THEN 'y' ELSE 'n' END); END;",
         "-5=2 3=3 10=1 |2 10 -5 n"},
        {"DECLARE CURSOR c IS SELECT empno, ename FROM emp WHERE deptno = 10 ORDER BY empno; r "
         "c%ROWTYPE; TYPE rt IS RECORD (a NUMBER, b VARCHAR2(5)); TYPE nt IS TABLE OF rt; v nt "
         ":= nt(); TYPE et IS TABLE OF emp%ROWTYPE INDEX BY BINARY_INTEGER; e et; BEGIN OPEN c; "
         "FETCH c INTO r; CLOSE c; v.EXTEND(2); v(1).a := 1; v(2).b := 'x'; FOR x IN (SELECT * "
         "FROM emp WHERE deptno = 20 ORDER BY empno) LOOP e(e.COUNT + 1) := x; END LOOP; "
         "DBMS_OUTPUT.PUT_LINE(r.empno || r.ename || ' ' || v.COUNT || v(1).a || v(2).b || "
         "NVL(v(2).a, -1) || ' ' || e.COUNT || e(1).ename || e(e.LAST).sal); END;",
         "7782CLARK 21x-1 5SMITH3000"},
        {"DECLARE TYPE t IS TABLE OF VARCHAR2(10) INDEX BY VARCHAR2(10); v t; BEGIN "
         "v('b') := 'B'; v('a') := 'A'; DBMS_OUTPUT.PUT_LINE(v.FIRST || v(v.LAST) || v.COUNT); "
         "END;",
         "aB2"},
        {"DECLARE TYPE nt IS TABLE OF NUMBER; v nt := nt(1, 2, 3); BEGIN v.EXTEND(2); v(5) := "
         "5; v.TRIM; v.DELETE(2); DBMS_OUTPUT.PUT_LINE(v.COUNT || ' ' || v.LAST || ' ' || "
         "NVL(v(4), -1)); END;",
         "3 4 -1"},
        {"DECLARE TYPE va IS VARRAY(2) OF NUMBER; v va := va(1); BEGIN v.EXTEND; v(2) := 2; "
         "DBMS_OUTPUT.PUT_LINE(v.COUNT || v.LIMIT); v.EXTEND; END;",
         "ORA-06532: Subscript outside of limit\nORA-06512: at line 1"},
        {"DECLARE TYPE nt IS TABLE OF NUMBER; v nt; BEGIN\n  v(1) := 1;\nEND;",
         "ORA-06531: Reference to uninitialized collection\nORA-06512: at line 2"},
        {"DECLARE TYPE nt IS TABLE OF NUMBER; v nt := nt(); BEGIN\n  v(1) := 1;\nEND;",
         "ORA-06533: Subscript beyond count\nORA-06512: at line 2"},
        {"DECLARE TYPE t IS TABLE OF NUMBER INDEX BY PLS_INTEGER; v t; x NUMBER; BEGIN\n"
         "  x := v(1);\nEND;",
         "ORA-01403: no data found\nORA-06512: at line 2"},
        {"DECLARE TYPE rt IS RECORD (n VARCHAR2(10), s NUMBER); TYPE t IS TABLE OF rt INDEX BY "
         "PLS_INTEGER; v t; BEGIN SELECT ename, sal BULK COLLECT INTO v FROM emp WHERE deptno = "
         "10 ORDER BY sal; DBMS_OUTPUT.PUT_LINE(v.COUNT || v(1).n || v(3).s); v(2).n := 'X'; "
         "DBMS_OUTPUT.PUT_LINE(v(2).n); END;",
         "3MILLER5000|X"},
    };
    // Same runner as above.
    check(cases, std::size(cases));
}

// Cursors: explicit with parameters and attributes, FOR loops, REF CURSORs, BULK
// COLLECT with LIMIT; SQL attributes of DML, RETURNING INTO, dynamic SQL, FORALL.
TEST_F(PlsqlTest, CursorsAndSql)
{
    // BULK COLLECT with LIMIT 5 over emp fetches 5, then 5, then 4; %NOTFOUND is set after the
    // third fetch, so n is 3 and the output is "5 5 4 3". The case at index 4 reads :x, which run
    // cannot bind. Its expected text is empty, and it runs after the loop with a bind.
    const Case cases[] = {
        {"DECLARE CURSOR c(d NUMBER) IS SELECT ename FROM emp WHERE deptno = d ORDER BY ename; "
         "n emp.ename%TYPE; BEGIN IF NOT c%ISOPEN THEN OPEN c(10); END IF; LOOP FETCH c INTO n; "
         "EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT(n || ' '); END LOOP; "
         "DBMS_OUTPUT.PUT_LINE(c%ROWCOUNT); CLOSE c; END;",
         "CLARK KING MILLER 3"},
        {"DECLARE CURSOR c IS SELECT 1 FROM dual; BEGIN OPEN c; OPEN c; END;",
         "ORA-06511: PL/SQL: cursor already open\nORA-06512: at line 1"},
        {"DECLARE CURSOR c IS SELECT 1 FROM dual; x NUMBER; BEGIN FETCH c INTO x; END;",
         "ORA-01001: invalid cursor\nORA-06512: at line 1"},
        {"DECLARE t NUMBER := 0; BEGIN FOR r IN (SELECT sal, comm FROM emp WHERE deptno = 30) "
         "LOOP t := t + r.sal + NVL(r.comm, 0); END LOOP; DBMS_OUTPUT.PUT_LINE(t); END;",
         "11600"},
        {"DECLARE c SYS_REFCURSOR; n VARCHAR2(10); BEGIN OPEN c FOR SELECT dname FROM dept "
         "WHERE deptno > :x ORDER BY 1; FETCH c INTO n; DBMS_OUTPUT.PUT_LINE(n || c%ROWCOUNT); "
         "CLOSE c; OPEN c FOR 'SELECT COUNT(*) FROM emp WHERE deptno = :1' USING 20; FETCH c "
         "INTO n; DBMS_OUTPUT.PUT_LINE(n); END;",
         ""}, // binds: skipped below
        {"DECLARE TYPE t IS TABLE OF NUMBER; v t; CURSOR c IS SELECT empno FROM emp ORDER BY 1; "
         "n NUMBER := 0; BEGIN OPEN c; LOOP FETCH c BULK COLLECT INTO v LIMIT 5; n := n + 1; "
         "DBMS_OUTPUT.PUT(v.COUNT || ' '); EXIT WHEN c%NOTFOUND; END LOOP; CLOSE c; "
         "DBMS_OUTPUT.PUT_LINE(n); END;",
         "5 5 4 3"},
        {"DECLARE n NUMBER; s NUMBER; BEGIN UPDATE emp SET sal = sal + 1 WHERE deptno = 10; "
         "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || CASE WHEN SQL%FOUND THEN 'f' END); "
         "UPDATE emp SET sal = sal WHERE 1 = 0; IF SQL%NOTFOUND THEN "
         "DBMS_OUTPUT.PUT_LINE('none'); END IF; UPDATE emp SET sal = 100 WHERE empno = 7839 "
         "RETURNING sal * 2, empno INTO s, n; DBMS_OUTPUT.PUT_LINE(s || ' ' || n); END;",
         "3f|none|200 7839"},
        {"DECLARE n NUMBER; d VARCHAR2(20); BEGIN EXECUTE IMMEDIATE 'SELECT dname FROM dept "
         "WHERE deptno = :1' INTO d USING 20; EXECUTE IMMEDIATE 'CREATE TABLE dyn (a NUMBER)'; "
         "EXECUTE IMMEDIATE 'INSERT INTO dyn VALUES (:1)' USING 5; EXECUTE IMMEDIATE 'SELECT a "
         "FROM dyn' INTO n; "
         "DBMS_OUTPUT.PUT_LINE(d || n || SQL%ROWCOUNT); END;",
         "RESEARCH51"},
        {"DECLARE TYPE t IS TABLE OF NUMBER INDEX BY PLS_INTEGER; v t; BEGIN "
         "FOR i IN 1 .. 3 LOOP v(i) := 90 + i; END LOOP; FORALL i IN 1 .. 3 INSERT INTO dept "
         "(deptno, dname) VALUES (v(i), 'D' || v(i)); DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); "
         "FOR r IN (SELECT dname FROM dept WHERE deptno > 90 ORDER BY 1) LOOP "
         "DBMS_OUTPUT.PUT(r.dname); END LOOP; DBMS_OUTPUT.NEW_LINE; ROLLBACK; END;",
         "3|D91D92D93"},
        {"DECLARE n NUMBER; BEGIN\n  SELECT empno INTO n FROM emp WHERE deptno = 10;\nEND;",
         "ORA-01422: exact fetch returns more than requested number of rows\nORA-06512: at line 2"},
        // A loop that changes the rows it reads visits each once.
        {"DECLARE n NUMBER := 0; s NUMBER; BEGIN SELECT SUM(sal) INTO s FROM emp; FOR r IN "
         "(SELECT empno, sal FROM emp) LOOP UPDATE emp SET sal = r.sal * 2 WHERE empno = "
         "r.empno; n := n + SQL%ROWCOUNT; END LOOP; SELECT SUM(sal) / s INTO s FROM emp; "
         "DBMS_OUTPUT.PUT_LINE(n || ' ' || s); ROLLBACK; END;",
         "14 2"},
        // Leaving a loop by an exception closes its cursor.
        {"DECLARE CURSOR c IS SELECT ename FROM emp; BEGIN FOR r IN c LOOP RAISE NO_DATA_FOUND; "
         "END LOOP; EXCEPTION WHEN NO_DATA_FOUND THEN FOR r IN c LOOP "
         "DBMS_OUTPUT.PUT_LINE(CASE WHEN c%ISOPEN THEN 'reopened' END); EXIT; END LOOP; END;",
         "reopened"},
        // The loop sees the rows of its open, not those it inserts.
        {"DECLARE n NUMBER := 0; BEGIN FOR r IN (SELECT deptno FROM dept) LOOP INSERT INTO dept "
         "(deptno) VALUES (r.deptno + 1); n := n + 1; END LOOP; SELECT COUNT(*) INTO n FROM "
         "dept; DBMS_OUTPUT.PUT_LINE(n); ROLLBACK; END;",
         "8"},
    };
    // A plain loop instead of check, so the case that needs a bind can be passed over.
    for (const Case &c : cases) {
        // Empty expected text marks that case.
        if (!*c.expected)
            continue;
        EXPECT_EQ(run(*m_scott, c.block), c.expected) << c.block;
    }
    // The block's binds reach the statements inside it.
    auto st = m_scott->prepare(cases[4].block);
    // With X = 20, the depts above 20 in dname order start with OPERATIONS, and %ROWCOUNT is 1
    // after one fetch, giving "OPERATIONS1". The dynamic count of emp in dept 20 gives 5.
    st->bind("X", false, Value::integer(20));
    st->execute();
    // Read straight from the buffer, since this execute did not go through run.
    EXPECT_EQ(output(*m_scott), "OPERATIONS1|5");

    // Quoted and positional names are host variables too.
    st = m_scott->prepare("BEGIN :\"low\" := LOWER(:\"low\") || :2; :Up := :\"low\" || '!'; END;");
    st->bind("low", true, Value::text("AB"));
    // Binds :2 by its number rather than by name.
    st->bindByPos(2, Value::integer(7));
    st->bind("UP", false, Value::null());
    st->execute();
    // LOWER('AB') || 7 is written back into the same quoted bind as "ab7".
    EXPECT_EQ(st->outValue("low", true)->s, "ab7");
    // UP reads low after the first assignment: "ab7" || '!'.
    EXPECT_EQ(st->outValue("UP", false)->s, "ab7!");
}

// Exceptions: predefined, user-defined, EXCEPTION_INIT, RAISE_APPLICATION_ERROR,
// re-raise, propagation out of nested blocks, and the lines of the error record.
TEST_F(PlsqlTest, ExceptionsAndTheirLines)
{
    // Worked cases. A user-defined exception's SQLCODE is 1 with text "User-Defined Exception". A
    // bare RAISE in a handler reports the line of the RAISE (7), not of the SELECT. An error while
    // declaring skips that block's own handler and is caught by the enclosing block. After a
    // nested handler ends, SQLCODE again reads the outer exception's 100. Each nested EXECUTE
    // IMMEDIATE adds one ORA-06512 line.
    const Case cases[] = {
        {"DECLARE e EXCEPTION; BEGIN RAISE e; EXCEPTION WHEN e THEN "
         "DBMS_OUTPUT.PUT_LINE(SQLCODE || ' ' || SQLERRM); END;",
         "1 User-Defined Exception"},
        {"DECLARE\n  e EXCEPTION;\nBEGIN\n  NULL;\n  RAISE e;\nEND;",
         "ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at line 5"},
        {"DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -1); BEGIN INSERT INTO dept VALUES (10, "
         "'X', 'Y'); EXCEPTION WHEN e THEN DBMS_OUTPUT.PUT_LINE('dup ' || SQLCODE); END;",
         "dup -1"},
        {"BEGIN\n  RAISE_APPLICATION_ERROR(-20001, 'Salary ' || 5 || ' too low');\nEND;",
         "ORA-20001: Salary 5 too low\nORA-06512: at line 2"},
        {"BEGIN RAISE_APPLICATION_ERROR(-20002, 'x'); EXCEPTION WHEN OTHERS THEN "
         "DBMS_OUTPUT.PUT_LINE(SQLCODE || ':' || SQLERRM); END;",
         "-20002:ORA-20002: x"},
        {"BEGIN RAISE_APPLICATION_ERROR(-100, 'x'); END;",
         "ORA-21000: error number argument to raise_application_error of -100 is out of range\n"
         "ORA-06512: at line 1"},
        {"DECLARE n NUMBER; BEGIN\n  BEGIN\n    SELECT 1 INTO n FROM dual WHERE 1 = 0;\n  "
         "EXCEPTION\n    WHEN NO_DATA_FOUND THEN\n      DBMS_OUTPUT.PUT_LINE('inner ' || "
         "SQLERRM);\n      RAISE;\n  END;\nEXCEPTION\n  WHEN TOO_MANY_ROWS THEN NULL;\nEND;",
         "ORA-01403: no data found\nORA-06512: at line 7"},
        {"BEGIN BEGIN RAISE ZERO_DIVIDE; EXCEPTION WHEN NO_DATA_FOUND THEN NULL; END; "
         "EXCEPTION WHEN ZERO_DIVIDE THEN DBMS_OUTPUT.PUT_LINE('outer ' || SQLCODE); END;",
         "outer -1476"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(SQLCODE || SQLERRM || '|' || SQLERRM(-1403) || '|' || "
         "SQLERRM(100)); END;",
         "0ORA-0000: normal, successful completion|ORA-01403: no data found|ORA-01403: no data "
         "found"},
        {"DECLARE x NUMBER := 1 / 0; BEGIN NULL; EXCEPTION WHEN OTHERS THEN "
         "DBMS_OUTPUT.PUT_LINE('not here'); END;",
         "ORA-01476: divisor is equal to zero\nORA-06512: at line 1"},
        {"BEGIN\n  DECLARE\n    x NUMBER := 1 / 0;\n  BEGIN\n    NULL;\n  END;\nEXCEPTION WHEN "
         "ZERO_DIVIDE THEN DBMS_OUTPUT.PUT_LINE('caught by the enclosing block');\nEND;",
         "caught by the enclosing block"},
        // SQLCODE inside a nested handler, then again the outer handler's.
        {"BEGIN BEGIN RAISE NO_DATA_FOUND; EXCEPTION WHEN NO_DATA_FOUND THEN BEGIN RAISE "
         "ZERO_DIVIDE; EXCEPTION WHEN OTHERS THEN DBMS_OUTPUT.PUT_LINE('inner ' || SQLCODE); "
         "END; DBMS_OUTPUT.PUT_LINE('outer ' || SQLCODE); RAISE VALUE_ERROR; END; EXCEPTION "
         "WHEN VALUE_ERROR THEN DBMS_OUTPUT.PUT_LINE(SQLERRM); END;",
         "inner -1476|outer 100|ORA-06502: PL/SQL: numeric or value error"},
        {"DECLARE n NUMBER; BEGIN EXECUTE IMMEDIATE 'BEGIN :x := :y * 2; END;' USING OUT n, 21; "
         "DBMS_OUTPUT.PUT_LINE(n); EXECUTE IMMEDIATE 'BEGIN RAISE NO_DATA_FOUND; END;'; END;",
         "ORA-01403: no data found\nORA-06512: at line 1\nORA-06512: at line 1"},
        {"BEGIN CASE 1 WHEN 2 THEN NULL; END CASE; END;",
         "ORA-06592: CASE not found while executing CASE statement\nORA-06512: at line 1"},
    };
    // Same runner as above.
    check(cases, std::size(cases));
}

// Compile errors come in one record of four lines (two for syntax errors).
TEST_F(PlsqlTest, CompileErrors)
{
    // Column numbers point at tokens. In "  n := undefined_fn(1)" the name starts at column 8 and
    // the statement at column 3, so the first pair names column 8 and the second names column 3.
    // PLS-00103 syntax errors give only the first pair.
    const Case cases[] = {
        {"BEGIN\n  x := 1;\nEND;", "ORA-06550: line 2, column 3:\nPLS-00201: identifier 'X' must "
                                   "be declared\nORA-06550: line 2, column 3:\nPL/SQL: Statement "
                                   "ignored"},
        {"DECLARE n NUMBER; BEGIN\n  n := undefined_fn(1) + 2;\nEND;",
         "ORA-06550: line 2, column 8:\nPLS-00201: identifier 'UNDEFINED_FN' must be declared\n"
         "ORA-06550: line 2, column 3:\nPL/SQL: Statement ignored"},
        {"BEGIN\n  NULL;\n", "ORA-06550: line 2, column 8:\nPLS-00103: Encountered the symbol "
                             "\"end-of-file\" when expecting one of the following:\n\n   end"},
        {"BEGIN\n  IF 1 = 1 THEN NULL; END;\nEND;",
         "ORA-06550: line 2, column 26:\nPLS-00103: Encountered the symbol \";\" when expecting "
         "one of the following:\n\n   if"},
        {"BEGIN\n  IF 1 IN (SELECT 1 FROM dual) THEN NULL; END IF;\nEND;",
         "ORA-06550: line 2, column 6:\nPLS-00405: subquery not allowed in this context\n"
         "ORA-06550: line 2, column 3:\nPL/SQL: Statement ignored"},
        {"DECLARE n NUMBER; BEGIN\n  SELECT nosuch INTO n FROM dual;\nEND;",
         "ORA-06550: line 2, column 10:\nPL/SQL: ORA-00904: \"NOSUCH\": invalid identifier\n"
         "ORA-06550: line 2, column 3:\nPL/SQL: SQL Statement ignored"},
    };
    // Same runner as above.
    check(cases, std::size(cases));
    // Nothing of a block that does not compile runs.
    EXPECT_EQ(run(*m_scott, "BEGIN DBMS_OUTPUT.PUT_LINE('ran'); x := 1; END;").substr(0, 10),
              "ORA-06550:");
    EXPECT_EQ(output(*m_scott), "");
}

// A failing block is undone back to its start when nobody handles the error, and
// kept when a handler does; COMMIT and SAVEPOINT inside a block work as statements.
TEST_F(PlsqlTest, TransactionsOfBlocks)
{
    // A second scott session that reports only committed rows. Its DBMS_OUTPUT is never enabled.
    auto other = logon("scott", "tiger");
    // The INSERT repeats deptno 10 and fails unhandled, so the UPDATE before it is undone as well.
    // EXPECT_NE only requires some error record.
    EXPECT_NE(run(*m_scott, "BEGIN UPDATE emp SET sal = 1 WHERE empno = 7369; INSERT INTO dept "
                            "VALUES (10, 'DUP', NULL); END;"),
              "");
    // 800 is emp 7369's salary before the block.
    EXPECT_EQ(scalar(*m_scott, "SELECT sal FROM emp WHERE empno = 7369"), "800");
    // Work of earlier calls of the transaction stays.
    exec(*m_scott, "UPDATE emp SET sal = 2 WHERE empno = 7499");
    // The 7499 update ran as a separate call, so undoing the failed block goes back to the block's
    // start only.
    EXPECT_NE(run(*m_scott, "BEGIN UPDATE emp SET sal = 1 WHERE empno = 7369; RAISE "
                            "NO_DATA_FOUND; END;"),
              "");
    // The block's own update of 7369 is gone: it is back to 800.
    EXPECT_EQ(scalar(*m_scott, "SELECT sal FROM emp WHERE empno = 7369"), "800");
    // The earlier call's work survives: 7499 still reads 2.
    EXPECT_EQ(scalar(*m_scott, "SELECT sal FROM emp WHERE empno = 7499"), "2");
    // Clears the 7499 change before the next step.
    m_scott->rollback();
    // The handler takes the DUP_VAL_ON_INDEX error, so nothing is undone and the earlier UPDATE
    // stays at 1.
    EXPECT_EQ(run(*m_scott, "BEGIN UPDATE emp SET sal = 1 WHERE empno = 7369; INSERT INTO dept "
                            "VALUES (10, 'DUP', NULL); EXCEPTION WHEN DUP_VAL_ON_INDEX THEN "
                            "DBMS_OUTPUT.PUT_LINE('kept'); END;"),
              "kept");
    EXPECT_EQ(scalar(*m_scott, "SELECT sal FROM emp WHERE empno = 7369"), "1");
    m_scott->rollback();
    // Committed inside the block: the other session sees it although the block fails.
    EXPECT_EQ(run(*m_scott, "BEGIN UPDATE emp SET sal = 3 WHERE empno = 7369; COMMIT; UPDATE emp "
                            "SET sal = 4 WHERE empno = 7369; RAISE VALUE_ERROR; END;"),
              "ORA-06502: PL/SQL: numeric or value error\nORA-06512: at line 1");
    // The COMMIT made 3 visible to the other session. The later update to 4 is undone when the
    // block fails.
    EXPECT_EQ(scalar(*other, "SELECT sal FROM emp WHERE empno = 7369"), "3");
    // The failing session is back at the committed 3 as well.
    EXPECT_EQ(scalar(*m_scott, "SELECT sal FROM emp WHERE empno = 7369"), "3");
    // run binds nothing, so the block's :x gives ORA-01008. Only those first nine characters are
    // compared.
    EXPECT_EQ(run(*m_scott, "BEGIN UPDATE emp SET sal = 5 WHERE empno = 7369; SAVEPOINT a; "
                            "UPDATE emp SET sal = 6 WHERE empno = 7369; ROLLBACK TO a; "
                            "SELECT sal INTO :x FROM emp WHERE empno = 7369; END;")
                  .substr(0, 9),
              "ORA-01008");
    // The same block, this time with X bound. ROLLBACK TO a undoes only the update to 6, so X
    // reads 5.
    auto st = m_scott->prepare("BEGIN UPDATE emp SET sal = 5 WHERE empno = 7369; SAVEPOINT a; "
                               "UPDATE emp SET sal = 6 WHERE empno = 7369; ROLLBACK TO a; "
                               "SELECT sal INTO :x FROM emp WHERE empno = 7369; END;");
    st->bind("X", false, Value::null());
    st->execute();
    EXPECT_EQ(st->outValue("X", false)->i, 5);
    // Undoes the uncommitted 5. The other session still sees the committed 3.
    m_scott->rollback();
    EXPECT_EQ(scalar(*other, "SELECT sal FROM emp WHERE empno = 7369"), "3");
    // A dynamic block is a call of its own: its failure undoes its work only.
    EXPECT_EQ(run(*m_scott, "DECLARE a NUMBER; b NUMBER; BEGIN UPDATE emp SET sal = 1 WHERE "
                            "empno = 7369; BEGIN EXECUTE IMMEDIATE 'BEGIN UPDATE emp SET sal = 2 "
                            "WHERE empno = 7499; RAISE NO_DATA_FOUND; END;'; EXCEPTION WHEN "
                            "NO_DATA_FOUND THEN NULL; END; SELECT sal INTO a FROM emp WHERE empno "
                            "= 7369; SELECT sal INTO b FROM emp WHERE empno = 7499; "
                            "DBMS_OUTPUT.PUT_LINE(a || ' ' || b); END;"),
              "1 1600");
    // Leaves 7369 at 1 uncommitted; this rollback discards it.
    m_scott->rollback();
}

// DBMS_OUTPUT: per session, nothing kept while disabled, a limited buffer, GET_LINES.
TEST_F(PlsqlTest, DbmsOutputBuffer)
{
    // This session never enabled its buffer, so its PUT_LINE keeps nothing and run returns "".
    auto other = logon("scott", "tiger");
    EXPECT_EQ(run(*other, "BEGIN DBMS_OUTPUT.PUT_LINE('disabled'); END;"), "");
    EXPECT_EQ(run(*m_scott, "BEGIN DBMS_OUTPUT.PUT_LINE('mine'); END;"), "mine");
    // 300 lines of 10 characters exceed the 2000-byte limit. Only the record's leading text is
    // compared.
    EXPECT_EQ(run(*m_scott, "BEGIN DBMS_OUTPUT.ENABLE(2000); FOR i IN 1 .. 300 LOOP "
                            "DBMS_OUTPUT.PUT_LINE('0123456789'); END LOOP; END;")
                  .substr(0, 98),
              "ORA-20000: ORU-10027: buffer overflow, limit of 2000 bytes\nORA-06512: at line 1");
    // DISABLE then ENABLE starts an empty buffer. PUT('a') and PUT_LINE('b') make one line "ab",
    // then "c". GET_LINES asks for 10, returns the 2 it has and sets n to 2. Those lines are
    // consumed, so the final PUT_LINE "2abc" is all output() finds.
    EXPECT_EQ(run(*m_scott, "DECLARE l DBMS_OUTPUT.CHARARR; n INTEGER := 10; BEGIN "
                            "DBMS_OUTPUT.DISABLE; DBMS_OUTPUT.ENABLE; DBMS_OUTPUT.PUT('a'); "
                            "DBMS_OUTPUT.PUT_LINE('b'); DBMS_OUTPUT.PUT_LINE('c'); "
                            "DBMS_OUTPUT.GET_LINES(l, n); DBMS_OUTPUT.PUT_LINE(n || l(1) || "
                            "l(2)); END;"),
              "2abc");
}

// Every block of the sample HR scripts that is not a stored unit runs, with the
// answers the install gives to its prompts.
TEST_F(PlsqlTest, CorpusBlocksRun)
{
    // VX_CORPUS_DIR overrides the default corpus path. That default is worked out from the running
    // binary through /proc/self/exe.
    const char *env = std::getenv("VX_CORPUS_DIR");
    const std::string root =
        (env ? std::string(env)
             : std::filesystem::canonical("/proc/self/exe").parent_path().string() +
                   "/../../../shared/corpus") +
        "/oracle-sample-hr";
    // Without the install script the test is skipped, not failed.
    if (!std::filesystem::exists(root + "/hr_install.sql"))
        GTEST_SKIP() << "corpus not present";
    // The scripts create and drop a user, so they run as system.
    auto system = logon("system", "manager");
    // ENABLE with no size. This is system's own buffer, read at the end by output(*system).
    exec(*system, "BEGIN DBMS_OUTPUT.ENABLE; END;");
    // Prompt answers, replaced as plain text in every kept line before statements are split.
    const std::map<std::string, std::string> answers = {
        {"&pass", "hr"}, {"&tbs", "USERS"}, {"&overwrite_schema", "YES"}};
    int blocks = 0;
    for (const char *file : {"hr_install.sql", "hr_uninstall.sql"}) {
        std::ifstream in(root + "/" + file);
        std::stringstream text;
        std::string line;
        while (std::getline(in, line)) {
            // SQL*Plus's own commands are not statements.
            std::string w;
            // The line's first word, uppercased, to compare with SQL*Plus's own commands. For a
            // blank line it is empty, and the line is kept.
            std::stringstream(line) >> w;
            for (char &c : w)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            static const std::set<std::string> sqlplus = {
                "REM",    "REMARK", "SET",        "PROMPT", "SPOOL",    "ACCEPT",
                "COLUMN", "DEFINE", "DISCONNECT", "EXIT",   "WHENEVER", "CONNECT"};
            // Drops SQL*Plus commands, @ script calls and lines whose first word starts with "--".
            if (sqlplus.count(w) || (!w.empty() && w[0] == '@') || w.rfind("--", 0) == 0)
                continue;
            for (const auto &[from, to] : answers)
                for (size_t p; (p = line.find(from)) != std::string::npos;)
                    line.replace(p, from.size(), to);
            text << line << "\n";
        }
        // splitScript turns the cleaned text into statements; only anonymous blocks among them are
        // run.
        for (const std::string &stmt : vxsim::splitScript(text.str())) {
            // Leading whitespace is skipped. An all-blank statement becomes empty and falls to the
            // filter below.
            size_t start = stmt.find_first_not_of(" \n\t");
            const std::string body = start == std::string::npos ? "" : stmt.substr(start);
            const std::string head = body.substr(0, 7);
            // Keeps statements that start with BEGIN plus a newline, or with DECLARE. CREATE
            // statements and other SQL are passed over.
            if (head != "BEGIN\n" && head.substr(0, 6) != "BEGIN\n" && head != "DECLARE")
                continue;
            // Counted so that a filter matching nothing fails below rather than passing silently.
            ++blocks;
            EXPECT_EQ(error(*system, body), "") << file << ": " << body;
        }
    }
    // Four blocks across the two files.
    EXPECT_EQ(blocks, 4);
    // The demo database has an HR schema: the install drops it, the uninstall finds none.
    EXPECT_EQ(output(*system),
              "Old HR schema has been dropped.|HR schema does not exist, no actions performed.");
    // With HR present, the uninstall block drops it.
    exec(*system, "CREATE USER hr IDENTIFIED BY hr");
    // A second pass over the uninstall script, with no filtering. Each statement that contains
    // DECLARE runs from that word on, so whatever comes before it is dropped.
    std::ifstream in(root + "/hr_uninstall.sql");
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string &stmt : vxsim::splitScript(text.str())) {
        if (stmt.find("DECLARE") != std::string::npos) {
            EXPECT_EQ(error(*system, stmt.substr(stmt.find("DECLARE"))), "");
        }
    }
    // The earlier output() drained the buffer, so only this run's line remains.
    EXPECT_EQ(output(*system), "HR schema has been dropped.");
    // The install refuses an empty password as its first block says.
    const std::string check = "BEGIN\n   IF '' IS NULL THEN\n      RAISE_APPLICATION_ERROR(-20999, "
                              "'Error: the HR password is mandatory! Please specify a "
                              "password!');\n   END IF;\nEND;";
    EXPECT_EQ(error(*system, check),
              "ORA-20999: Error: the HR password is mandatory! Please specify a password!\n"
              "ORA-06512: at line 3");
}

// Whatever text arrives, a block ends in an Oracle error or runs: every prefix of
// blocks that use most of the language.
TEST_F(PlsqlTest, EveryPrefixOfABlockFailsCleanly)
{
    // Two blocks that use records, collections, parameterized cursors, EXCEPTION_INIT, labels,
    // GOTO, CASE, RETURNING, dynamic SQL, REF CURSOR binds and host variables.
    const std::string blocks[] = {
        "DECLARE TYPE rt IS RECORD (a NUMBER, b VARCHAR2(5)); TYPE t IS TABLE OF rt INDEX BY "
        "PLS_INTEGER; v t; CURSOR c(d NUMBER) IS SELECT ename FROM emp WHERE deptno = d; e "
        "EXCEPTION; PRAGMA EXCEPTION_INIT(e, -20001); BEGIN <<l>> FOR r IN c(10) LOOP v(v.COUNT "
        "+ 1).b := SUBSTR(r.ename, 1, 5); EXIT l WHEN c%ROWCOUNT > 1; END LOOP; CASE v.COUNT "
        "WHEN 2 THEN :x := v(1).b; ELSE RAISE e; END CASE; EXCEPTION WHEN e OR NO_DATA_FOUND "
        "THEN NULL; END;",
        "BEGIN FOR i IN REVERSE 1 .. 3 LOOP IF MOD(i, 2) = 0 THEN UPDATE emp SET sal = sal + i "
        "WHERE empno = 7369 RETURNING sal INTO :x; ELSIF i IS NULL THEN GOTO z; END IF; END "
        "LOOP; <<z>> EXECUTE IMMEDIATE 'SELECT 1 FROM dual' INTO :x; OPEN :c FOR SELECT * FROM "
        "dept; END;",
    };
    // Counts prefixes that ended in something other than an OraError.
    int failures = 0;
    for (const std::string &full : blocks) {
        // Every prefix length from 1 to the whole block, including prefixes cut mid-word or
        // mid-literal.
        for (size_t n = 1; n <= full.size(); ++n) {
            try {
                auto st = m_scott->prepare(full.substr(0, n));
                // Whatever host variables the prefix declares are each bound to integer 1, so
                // execution can go on past them.
                for (const vxsim::BindInfo &b : st->binds())
                    st->bind(b.name, b.quoted, Value::integer(1));
                st->execute();
            } catch (const vxsim::OraError &) {
            } catch (...) {
                // Any exception that is not a vxsim::OraError fails the test and is reported with
                // its prefix.
                ++failures;
                ADD_FAILURE() << "non-Oracle exception for: " << full.substr(0, n);
            }
            // Rolled back after each prefix, so UPDATEs of the second block do not pile up across
            // prefixes.
            m_scott->rollback();
        }
    }
    EXPECT_EQ(failures, 0);
    // The whole first block runs.
    auto st = m_scott->prepare(blocks[0]);
    st->bind("X", false, Value::null());
    st->execute();
    const std::optional<Value> x = st->outValue("X", false);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(x->s, "CLARK");
}

// A loop that runs no SQL still stops when the client cancels the call; deep
// nesting is refused, not followed down the stack.
TEST_F(PlsqlTest, EndlessLoopIsCancelledAndNestingBounded)
{
    // Sleeps 300 ms, then interrupts the session from another thread while run is stuck in the
    // endless loop.
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_scott->interrupt();
    });
    const std::string err =
        run(*m_scott, "DECLARE n NUMBER := 0; BEGIN LOOP n := n + 1; END LOOP; END;");
    // Joined before checking, so the thread has finished whatever the result.
    canceller.join();
    // The cancel record is one line, with no ORA-06512 line.
    EXPECT_EQ(err, "ORA-01013: user requested cancel of current operation");
    // After a cancel, the session takes the next call as usual.
    EXPECT_EQ(run(*m_scott, "BEGIN DBMS_OUTPUT.PUT_LINE('next call runs'); END;"),
              "next call runs");

    // 5000 nested BEGIN ... END pairs on one line.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "BEGIN ";
    deep += "NULL;";
    for (int i = 0; i < 5000; ++i)
        deep += " END;";
    // Refused as a compile error (PLS-00123) rather than run. Only the first 50 characters are
    // compared.
    EXPECT_EQ(run(*m_scott, deep).substr(0, 50),
              "ORA-06550: line 1, column 1207:\nPLS-00123: program");
}

// The shape of the blocks the procedure window generates: declarations of Boolean
// and record variables, numbered binds copied in and out.
TEST_F(PlsqlTest, GeneratedCallBlockShape)
{
    // The binds are :2, :3, :4 and :0. :2 is used twice but counts once, which makes four.
    auto st = m_scott->prepare("DECLARE\n P0 BOOLEAN := TRUE;\n TYPE T1 IS RECORD (\n  A NUMBER,\n"
                               "  B VARCHAR2(10)\n );\n P1 T1;\nBEGIN\n P1.A := :2;\n"
                               " P1.B := :3;\n :4 := P1.B || P1.A;\n"
                               " IF P0 IS NULL THEN :0 := NULL;\n ELSIF P0 THEN :0 := 1;\n"
                               " ELSIF NOT P0 THEN :0 := 0;\n END IF;\n :2 := P1.A * 2;\nEND;");
    ASSERT_EQ(st->binds().size(), 4u);
    // Numbered binds are named by their digits, without the colon.
    st->bind("2", false, Value::integer(21));
    st->bind("3", false, Value::text("x"));
    st->bind("4", false, Value::null());
    st->bind("0", false, Value::null());
    st->execute();
    // P0 is TRUE, so :0 becomes 1.
    EXPECT_EQ(st->outValue("0", false)->i, 1);
    // :2 was 21 on entry and is written back doubled: 42.
    EXPECT_EQ(st->outValue("2", false)->i, 42);
    // :4 is B || A: 'x' || 21.
    EXPECT_EQ(st->outValue("4", false)->s, "x21");
}

// Procedures and functions declared in a block: forward declarations, overloads,
// recursion, nesting, and the enclosing block's variables seen and changed from
// inside them (also from a stored procedure's own local subprograms).
TEST_F(PlsqlTest, LocalSubprograms)
{
    const Case cases[] = {
        {"DECLARE\n  total NUMBER := 0;\n  PROCEDURE p (n NUMBER);\n"
         "  FUNCTION f (n NUMBER) RETURN NUMBER IS BEGIN IF n <= 1 THEN RETURN 1; END IF; "
         "RETURN n * f(n - 1); END;\n"
         "  FUNCTION f (s VARCHAR2) RETURN VARCHAR2 IS BEGIN RETURN 'text ' || s; END;\n"
         "  PROCEDURE add (n NUMBER) IS\n    PROCEDURE twice IS BEGIN total := total + 2 * n; "
         "END;\n  BEGIN twice; END;\n"
         "  PROCEDURE p (n NUMBER) IS BEGIN DBMS_OUTPUT.PUT_LINE(f(n) || ' ' || f('x')); add(n); "
         "END;\nBEGIN\n  p(5); p(3);\n  DBMS_OUTPUT.PUT_LINE(total);\nEND;",
         "120 text x|6 text x|16"},
        // Each activation has its own locals; OUT parameters and named notation.
        {"DECLARE\n  FUNCTION fib (n PLS_INTEGER) RETURN PLS_INTEGER IS a PLS_INTEGER := n; BEGIN "
         "IF n < 2 THEN RETURN a; END IF; a := fib(n - 1) + fib(n - 2); RETURN a; END;\n"
         "  PROCEDURE split (s VARCHAR2, head OUT VARCHAR2, rest OUT VARCHAR2) IS BEGIN "
         "head := SUBSTR(s, 1, 1); rest := SUBSTR(s, 2); END;\n  h VARCHAR2(5); r VARCHAR2(5);\n"
         "BEGIN split(rest => r, head => h, s => 'abc'); DBMS_OUTPUT.PUT_LINE(fib(10) || h || r); "
         "END;",
         "55abc"},
        // An error deep in a recursion passes every activation's line.
        {"DECLARE\n  PROCEDURE boom (n NUMBER) IS\n  BEGIN\n    IF n = 0 THEN "
         "RAISE_APPLICATION_ERROR(-20001, 'deep'); END IF;\n    boom(n - 1);\n  END;\n"
         "BEGIN\n  boom(1);\nEND;",
         "ORA-20001: deep\nORA-06512: at line 4\nORA-06512: at line 5\nORA-06512: at line 8"},
        {"DECLARE PROCEDURE p; BEGIN p; END;",
         "ORA-06550: line 1, column 9:\nPLS-00328: A subprogram body must be defined for the "
         "forward declaration of P."},
        {"DECLARE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END; x NUMBER; BEGIN\n"
         "SELECT f INTO x FROM dual; END;",
         "ORA-06550: line 2, column 8:\nPLS-00231: function 'F' may not be used in SQL\n"
         "ORA-06550: line 2, column 1:\nPL/SQL: SQL Statement ignored"},
        {"DECLARE PROCEDURE p (n NUMBER) IS BEGIN NULL; END; BEGIN p('a', 2); END;",
         "ORA-06550: line 1, column 58:\nPLS-00306: wrong number or types of arguments in call "
         "to 'P'\nORA-06550: line 1, column 58:\nPL/SQL: Statement ignored"},
    };
    // Same runner as above.
    check(cases, std::size(cases));
    // The local step changes acc, which belongs to its enclosing stored procedure. Each call
    // starts acc at 0: 1 to 4 sums to 10, and 1 to 10 to 55.
    exec(*m_scott, "CREATE PROCEDURE show_sum (n NUMBER) IS\n  acc NUMBER := 0;\n"
                   "  PROCEDURE step (k NUMBER) IS BEGIN acc := acc + k; END;\n"
                   "BEGIN\n  FOR i IN 1 .. n LOOP step(i); END LOOP;\n"
                   "  DBMS_OUTPUT.PUT_LINE(acc);\nEND;");
    // Both calls' lines come from one block, joined by '|'.
    EXPECT_EQ(run(*m_scott, "BEGIN show_sum(4); show_sum(10); END;"), "10|55");
}

// A record written as a whole row: INSERT ... VALUES r (also an element of a
// collection under FORALL) and UPDATE ... SET ROW = r, with the field count and
// type checked when the block compiles.
TEST_F(PlsqlTest, RecordInsertAndUpdate)
{
    // WHERE 1 = 0 copies dept's columns and no rows, so d2 starts empty.
    exec(*m_scott, "CREATE TABLE d2 AS SELECT * FROM dept WHERE 1 = 0");
    // UPDATE ... SET ROW changes the one row for 10, so 1 is printed. The FORALL inserts the two
    // depts above 20, so 2 is printed.
    EXPECT_EQ(run(*m_scott,
                  "DECLARE r dept%ROWTYPE; TYPE tab IS TABLE OF dept%ROWTYPE; l tab; BEGIN\n"
                  "  SELECT * INTO r FROM dept WHERE deptno = 10;\n"
                  "  INSERT INTO d2 VALUES r;\n"
                  "  r.dname := 'CHANGED'; r.loc := NULL;\n"
                  "  UPDATE d2 SET ROW = r WHERE deptno = 10;\n"
                  "  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT);\n"
                  "  SELECT * BULK COLLECT INTO l FROM dept WHERE deptno > 20;\n"
                  "  FORALL i IN 1 .. l.COUNT INSERT INTO d2 VALUES l(i);\n"
                  "  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT);\nEND;"),
              "1|2");
    // The loc set to NULL shows as "<null>" in rows' output.
    EXPECT_EQ(rows(*m_scott, "SELECT deptno, dname, loc FROM d2 ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"10", "CHANGED", "<null>"},
                                                     {"30", "SALES", "CHICAGO"},
                                                     {"40", "OPERATIONS", "BOSTON"}}));
    // emp%ROWTYPE has more fields than d2 has columns (too many values). A two-field record
    // against d2's three columns gives not enough values. A NUMBER is not a row at all
    // (PLS-00382).
    const Case cases[] = {
        {"DECLARE r emp%ROWTYPE; BEGIN INSERT INTO d2 VALUES r; END;",
         "ORA-06550: line 1, column 52:\nPL/SQL: ORA-00913: too many values\n"
         "ORA-06550: line 1, column 30:\nPL/SQL: SQL Statement ignored"},
        {"DECLARE TYPE pair IS RECORD (a NUMBER, b VARCHAR2(14)); r pair; BEGIN "
         "UPDATE d2 SET ROW = r; END;",
         "ORA-06550: line 1, column 91:\nPL/SQL: ORA-00947: not enough values\n"
         "ORA-06550: line 1, column 71:\nPL/SQL: SQL Statement ignored"},
        {"DECLARE n NUMBER; BEGIN UPDATE d2 SET ROW = n; END;",
         "ORA-06550: line 1, column 45:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 25:\nPL/SQL: SQL Statement ignored"},
    };
    check(cases, std::size(cases));
    // Each of those blocks failed to compile, so d2 still has its 3 rows.
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM d2"), "3");
}

// Values that can never go where they are put are refused when the block compiles
// (assignments, initial values, conditions, RETURN, operators); the conversions
// PL/SQL does make implicitly still compile and run.
TEST_F(PlsqlTest, CompileTimeTypeChecks)
{
    // The last case traces the implicit conversions. 06:00 less TRUNC(d) is 0.25 of a day; d + 1
    // is 03-JAN-20 and becomes s; '05-JAN-20' converts to a date; '5' * 0.25 is 1.25. A wrong
    // initial value reports "Item ignored", and a wrong statement reports "Statement ignored".
    const Case cases[] = {
        {"DECLARE n NUMBER; BEGIN n := TRUE; END;",
         "ORA-06550: line 1, column 30:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 25:\nPL/SQL: Statement ignored"},
        {"DECLARE b BOOLEAN := 1; BEGIN NULL; END;",
         "ORA-06550: line 1, column 22:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 9:\nPL/SQL: Item ignored"},
        {"DECLARE d DATE; BEGIN d := 5; END;",
         "ORA-06550: line 1, column 28:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 23:\nPL/SQL: Statement ignored"},
        {"DECLARE n NUMBER; BEGIN IF n THEN NULL; END IF; END;",
         "ORA-06550: line 1, column 28:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 25:\nPL/SQL: Statement ignored"},
        {"DECLARE r dept%ROWTYPE; n NUMBER; BEGIN n := r; END;",
         "ORA-06550: line 1, column 46:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 41:\nPL/SQL: Statement ignored"},
        {"DECLARE TYPE t1 IS TABLE OF NUMBER; TYPE t2 IS TABLE OF NUMBER; a t1; b t2; BEGIN "
         "a := b; END;",
         "ORA-06550: line 1, column 88:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 83:\nPL/SQL: Statement ignored"},
        {"DECLARE b BOOLEAN; x NUMBER; BEGIN x := b + 1; END;",
         "ORA-06550: line 1, column 41:\nPLS-00306: wrong number or types of arguments in call "
         "to '+'\nORA-06550: line 1, column 36:\nPL/SQL: Statement ignored"},
        {"DECLARE FUNCTION f RETURN NUMBER IS BEGIN RETURN SYSDATE - 1 > 0; END; BEGIN NULL; "
         "END;",
         "ORA-06550: line 1, column 50:\nPLS-00382: expression is of wrong type\n"
         "ORA-06550: line 1, column 43:\nPL/SQL: Statement ignored"},
        {"DECLARE d DATE := TO_DATE('2020-01-02 06:00', 'YYYY-MM-DD HH24:MI'); n NUMBER; "
         "s VARCHAR2(20); BEGIN n := d - TRUNC(d); d := d + 1; s := d; d := '05-JAN-20'; "
         "n := '5' * n; DBMS_OUTPUT.PUT_LINE(n || ' ' || s || ' ' || d); END;",
         "1.25 03-JAN-20 05-JAN-20"},
    };
    // Same runner as above.
    check(cases, std::size(cases));
    // A stored unit with such an error is kept INVALID with the error in its list.
    EXPECT_EQ(
        error(*m_scott, "CREATE PROCEDURE bad IS\n  ok BOOLEAN;\nBEGIN\n  ok := 'yes';\nEND;"),
        "ORA-24344: success with compilation error");
    EXPECT_EQ(
        rows(*m_scott, "SELECT line, position, text FROM user_errors WHERE name = 'BAD' "
                       "ORDER BY sequence"),
        (std::vector<std::vector<std::string>>{{"4", "9", "PLS-00382: expression is of wrong type"},
                                               {"4", "3", "PL/SQL: Statement ignored"}}));
}

// What a debugger sees: the call stack through blocks, stored and local
// subprograms with each activation's line and variables, stopping at the lines it
// names (or at every statement) and going on when the hook returns.
TEST_F(PlsqlTest, CallStackAndStopAtLine)
{
    exec(*m_scott, "CREATE FUNCTION twice (n NUMBER) RETURN NUMBER IS\n  r NUMBER;\nBEGIN\n"
                   "  r := n * 2;\n  RETURN r;\nEND;");
    // The debug hooks are reached through SessionImpl. The assertion stops the test if the session
    // is of another type.
    auto *impl = dynamic_cast<vxsim::SessionImpl *>(m_scott.get());
    ASSERT_NE(impl, nullptr);
    // A reference into the session's units, so changes to the hooks apply to every later run on
    // m_scott.
    vxsim::plsql::DebugHooks &debug = vxsim::plsql::sessionUnits(*impl).debug;
    std::vector<std::string> stops;
    // stack runs from outermost to innermost. Frames are joined as "where:line" with " > ",
    // followed by the innermost frame's variables. Numbers go through numberText and other values
    // print as their text.
    debug.onStop = [&](const std::vector<vxsim::plsql::Frame *> &stack) {
        std::string s;
        for (const vxsim::plsql::Frame *f : stack)
            s += (s.empty() ? "" : " > ") + f->where() + ":" + std::to_string(f->line);
        s += " {";
        for (const auto &[name, v] : stack.back()->variables())
            s += " " + name + "=" +
                 (v.isNull()     ? "null"
                  : v.isNumber() ? vxsim::plsql::numberText(v)
                                 : v.s);
        stops.push_back(s + " }");
    };
    const char *block = "DECLARE\n  total NUMBER := 1;\n"
                        "  PROCEDURE bump (k NUMBER) IS\n  BEGIN\n    total := total + twice(k);\n"
                        "  END;\nBEGIN\n  bump(3);\n  bump(4);\n"
                        "  DBMS_OUTPUT.PUT_LINE(total);\nEND;";
    debug.breakpoints = {{"SCOTT.TWICE", 5}, {"", 9}};
    EXPECT_EQ(run(*m_scott, block), "15");
    EXPECT_EQ(stops, (std::vector<std::string>{
                         "anonymous block:8 > anonymous block:5 > SCOTT.TWICE:5 { N=3 R=6 }",
                         "anonymous block:9 { TOTAL=7 }",
                         "anonymous block:9 > anonymous block:5 > SCOTT.TWICE:5 { N=4 R=8 }"}));
    // Stepping stops at every statement; without a hook nothing stops and the
    // stack is empty again after the block.
    stops.clear();
    debug.breakpoints.clear();
    debug.stepping = true;
    exec(*m_scott, "DECLARE i NUMBER := 0; BEGIN\nFOR k IN 1 .. 2 LOOP\ni := i + k;\n"
                   "END LOOP;\nEND;");
    EXPECT_EQ(stops, (std::vector<std::string>{"anonymous block:2 { I=0 K=null }",
                                               "anonymous block:3 { I=0 K=1 }",
                                               "anonymous block:3 { I=1 K=2 }"}));
    // A package's variables show with the activation of its subprogram.
    stops.clear();
    debug.stepping = false;
    exec(*m_scott, "CREATE PACKAGE cnt IS n NUMBER := 5; PROCEDURE inc (k NUMBER); END;");
    exec(*m_scott, "CREATE PACKAGE BODY cnt IS\n  PROCEDURE inc (k NUMBER) IS\n  BEGIN\n"
                   "    n := n + k;\n  END;\nEND;");
    // The package variable N shows next to the parameter K in inc's frame, 5 and then 7 after the
    // first call adds 2.
    debug.breakpoints = {{"SCOTT.CNT", 4}};
    exec(*m_scott, "BEGIN cnt.inc(2); cnt.inc(3); END;");
    EXPECT_EQ(stops, (std::vector<std::string>{"anonymous block:1 > SCOTT.CNT.INC:4 { N=5 K=2 }",
                                               "anonymous block:1 > SCOTT.CNT.INC:4 { N=7 K=3 }"}));
    // Resets every hook, so no callback is left set and no breakpoint or stepping remains.
    debug = {};
    EXPECT_EQ(run(*m_scott, block), "15");
    // No activation frames remain once the block has finished.
    EXPECT_TRUE(vxsim::plsql::sessionUnits(*impl).frames.empty());
}
