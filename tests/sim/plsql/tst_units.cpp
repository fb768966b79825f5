// Stored procedures, functions and packages in the stand-in: their source and
// errors in the dictionary, their status, and calls from blocks.
#include "enginefixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Gives every test a session logged on as scott on top of EngineTest's setup, plus a helper that
// cuts a block's error text down to its first line.
class UnitsTest : public EngineTest
{
protected:
    // The base setup runs before logon, so the session is opened on the fixture's freshly set-up
    // state.
    void SetUp() override
    {
        EngineTest::SetUp();
        m_scott = logon("scott", "tiger");
    }

    // The message a block ends with: RAISE_APPLICATION_ERROR carries the result out.
    std::string result(vxsim::Session &s, const std::string &block)
    {
        const std::string e = error(s, block);
        const size_t nl = e.find('\n');
        return nl == std::string::npos ? e : e.substr(0, nl);
    }

    // Held for the whole test, so package state built up by one statement is seen by the next one
    // in the same session.
    std::unique_ptr<vxsim::Session> m_scott;
};

// total is public and starts at 0 in the spec, but the body's initialisation section sets it to
// 10. add is overloaded on NUMBER and VARCHAR2, and next_val's step defaults to 1.
const char *const kCounter = "CREATE OR REPLACE PACKAGE counter IS\n"
                             "  total NUMBER := 0;\n"
                             "  PROCEDURE add (n NUMBER);\n"
                             "  PROCEDURE add (s VARCHAR2);\n"
                             "  FUNCTION next_val (step IN NUMBER DEFAULT 1) RETURN NUMBER;\n"
                             "END counter;";
// calls and twice exist only in the body. add(n) adds 2*n and counts a call; add(s) adds LENGTH(s)
// without counting. next_val runs add(step) and packs both values as total*100 + calls. From a
// fresh session next_val gives 1201: init sets total to 10, and add(1) makes it 12 with calls at
// 1.
const char *const kCounterBody =
    "CREATE OR REPLACE PACKAGE BODY counter IS\n"
    "  calls PLS_INTEGER;\n"
    "  FUNCTION twice (n NUMBER) RETURN NUMBER IS BEGIN RETURN n * 2; END;\n"
    "  PROCEDURE add (n NUMBER) IS BEGIN total := total + twice(n); calls := calls + 1; END;\n"
    "  PROCEDURE add (s VARCHAR2) IS BEGIN total := total + LENGTH(s); END;\n"
    "  FUNCTION next_val (step IN NUMBER DEFAULT 1) RETURN NUMBER IS\n"
    "  BEGIN add(step); RETURN total * 100 + calls; END;\n"
    "BEGIN\n"
    "  calls := 0;\n"
    "  total := 10;\n"
    "END counter;";

} // namespace

// The source is kept from the unit's keyword on, line by line as sent; a unit with
// errors is stored INVALID with its errors in order, and compiling it again after a
// fix clears them.
TEST_F(UnitsTest, SourceErrorsAndStatus)
{
    // Lower-case keywords and the trailing SQL comment check that USER_SOURCE keeps the text as
    // written from "Function" on. The "create or replace" prefix is not stored, but the original
    // case is.
    exec(*m_scott, "create or replace Function Half(n NUMBER) -- keep me\n"
                   "RETURN NUMBER IS\nBEGIN\n  RETURN n / 2;\nEND;");
    // Every stored line ends with its newline, the last one too, although the statement itself
    // ends without one.
    EXPECT_EQ(rows(*m_scott, "SELECT LINE, TEXT FROM USER_SOURCE WHERE NAME = 'HALF'"),
              (std::vector<std::vector<std::string>>{{"1", "Function Half(n NUMBER) -- keep me\n"},
                                                     {"2", "RETURN NUMBER IS\n"},
                                                     {"3", "BEGIN\n"},
                                                     {"4", "  RETURN n / 2;\n"},
                                                     {"5", "END;\n"}}));
    const std::string bad = "CREATE OR REPLACE PROCEDURE broken AS\nBEGIN\n  x := Half(4);\nEND;";
    // A unit with errors is still created: the statement reports ORA-24344 and the object exists
    // for USER_ERRORS and USER_OBJECTS to list.
    EXPECT_EQ(error(*m_scott, bad), "ORA-24344: success with compilation error");
    // One fault gives two rows in SEQUENCE order, both at the same line and position: the
    // PLS-00201 cause, then "Statement ignored".
    EXPECT_EQ(rows(*m_scott, "SELECT SEQUENCE, LINE, POSITION, TEXT FROM USER_ERRORS "
                             "WHERE NAME = 'BROKEN'"),
              (std::vector<std::vector<std::string>>{
                  {"1", "3", "3", "PLS-00201: identifier 'X' must be declared"},
                  {"2", "3", "3", "PL/SQL: Statement ignored"}}));
    EXPECT_EQ(scalar(*m_scott, "SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'BROKEN'"),
              "INVALID");
    // Calling it fails to compile the caller.
    EXPECT_NE(
        error(*m_scott, "BEGIN broken; END;").find("PLS-00905: object SCOTT.BROKEN is invalid"),
        std::string::npos);
    // The fixed source declares x, so this same CREATE OR REPLACE recompiles the unit and must
    // also clear the earlier errors.
    exec(*m_scott,
         "CREATE OR REPLACE PROCEDURE broken AS\n  x NUMBER;\nBEGIN\n  x := Half(4);\nEND;");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM USER_ERRORS WHERE NAME = 'BROKEN'"), "0");
    EXPECT_EQ(scalar(*m_scott, "SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'BROKEN'"),
              "VALID");
    // The call to Half is the dependency recorded here. It is what lets the replacement of Half
    // below invalidate BROKEN.
    EXPECT_EQ(
        scalar(*m_scott, "SELECT REFERENCED_NAME FROM USER_DEPENDENCIES WHERE NAME = 'BROKEN'"),
        "HALF");
    // Replacing what it calls makes it INVALID; its next use compiles it again.
    exec(*m_scott,
         "CREATE OR REPLACE FUNCTION Half(n NUMBER) RETURN NUMBER IS BEGIN RETURN n; END;");
    // BROKEN's own source did not change; its status follows the objects it depends on.
    EXPECT_EQ(scalar(*m_scott, "SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'BROKEN'"),
              "INVALID");
    // An empty error means the call ran. The INVALID unit is recompiled on use instead of failing
    // with PLS-00905 as the erroneous version did.
    EXPECT_EQ(error(*m_scott, "BEGIN broken; END;"), "");
    EXPECT_EQ(scalar(*m_scott, "SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'BROKEN'"),
              "VALID");
}

// A unit depends on every object its statements name: tables, views, sequences and
// the synonyms it reaches them through. Dropping one of them, or a column it uses,
// makes the unit INVALID; putting it back and compiling makes it VALID again.
TEST_F(UnitsTest, DependenciesOfEveryKindAndInvalidation)
{
    // The objects PAY will reach, one per statement kind: the view in a query, the synonym in an
    // UPDATE, the table and the sequence in an INSERT.
    exec(*m_scott, "CREATE TABLE bonus_log (empno NUMBER, amount NUMBER)");
    exec(*m_scott, "CREATE SEQUENCE bonus_seq");
    exec(*m_scott, "CREATE SYNONYM staff FOR emp");
    exec(*m_scott, "CREATE VIEW rich AS SELECT empno FROM emp WHERE sal > 2500");
    exec(*m_scott, "CREATE OR REPLACE PROCEDURE pay (p_empno NUMBER) AS\n"
                   "  n NUMBER;\nBEGIN\n"
                   "  SELECT COUNT(*) INTO n FROM rich WHERE empno = p_empno;\n"
                   "  UPDATE staff SET sal = sal WHERE empno = p_empno;\n"
                   "  INSERT INTO bonus_log VALUES (p_empno, bonus_seq.NEXTVAL + n);\n"
                   "END;");
    // EMP is listed although PAY never names it, because STAFF stands for it. Only one EMP row is
    // expected. The REFERENCED_OWNER filter keeps the list to scott's objects.
    EXPECT_EQ(rows(*m_scott, "SELECT REFERENCED_NAME, REFERENCED_TYPE FROM USER_DEPENDENCIES "
                             "WHERE NAME = 'PAY' AND REFERENCED_OWNER = 'SCOTT' "
                             "ORDER BY REFERENCED_NAME"),
              (std::vector<std::vector<std::string>>{{"BONUS_LOG", "TABLE"},
                                                     {"BONUS_SEQ", "SEQUENCE"},
                                                     {"EMP", "TABLE"},
                                                     {"RICH", "VIEW"},
                                                     {"STAFF", "SYNONYM"}}));
    const std::string status = "SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'PAY'";
    // Each pair breaks one dependency and then restores it. The pairs run in order, so each starts
    // from the VALID PAY the previous one left. Dropping amount breaks PAY's two-value INSERT into
    // bonus_log.
    const struct
    {
        const char *breakIt, *mendIt;
    } cases[] = {
        {"DROP SEQUENCE bonus_seq", "CREATE SEQUENCE bonus_seq"},
        {"DROP SYNONYM staff", "CREATE SYNONYM staff FOR emp"},
        {"DROP VIEW rich", "CREATE VIEW rich AS SELECT empno FROM emp"},
        {"ALTER TABLE bonus_log DROP COLUMN amount", "ALTER TABLE bonus_log ADD (amount NUMBER)"},
    };
    for (const auto &c : cases) {
        // Labels any failing assertion in this iteration with the statement that broke PAY.
        SCOPED_TRACE(c.breakIt);
        exec(*m_scott, c.breakIt);
        EXPECT_EQ(scalar(*m_scott, status), "INVALID");
        // Compiling while the object is still missing fails and leaves PAY INVALID, so a compile
        // alone does not undo the invalidation.
        EXPECT_EQ(error(*m_scott, "ALTER PROCEDURE pay COMPILE"),
                  "ORA-24344: success with compilation error");
        EXPECT_EQ(scalar(*m_scott, status), "INVALID");
        // The restored view has no sal filter; PAY needs only its empno column, so it still
        // compiles.
        exec(*m_scott, c.mendIt);
        // This compile is what the next two checks observe: the status must be VALID and the
        // errors from the failed compile must be gone.
        exec(*m_scott, "ALTER PROCEDURE pay COMPILE");
        EXPECT_EQ(scalar(*m_scott, status), "VALID");
        EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM USER_ERRORS WHERE NAME = 'PAY'"), "0");
    }
    // After all four rounds the call writes exactly one bonus_log row for 7839, using the restored
    // sequence, synonym, view and column together.
    EXPECT_EQ(error(*m_scott, "BEGIN pay(7839); END;"), "");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM bonus_log WHERE empno = 7839"), "1");
}

// DROP and ALTER ... COMPILE of units, with the errors for missing ones.
TEST_F(UnitsTest, DropAndCompile)
{
    exec(*m_scott, kCounter);
    exec(*m_scott, kCounterBody);
    // COMPILE DEBUG BODY recompiles only the body with debug information, so DEBUGINFO becomes T
    // for the body and stays F for the spec.
    exec(*m_scott, "ALTER PACKAGE counter COMPILE DEBUG BODY");
    EXPECT_EQ(rows(*m_scott, "SELECT OBJECT_TYPE, DEBUGINFO FROM SYS.ALL_PROBE_OBJECTS "
                             "WHERE OBJECT_NAME = 'COUNTER' ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"PACKAGE", "F"}, {"PACKAGE BODY", "T"}}));
    // The statements run in list order and rely on it. The package exists until DROP PACKAGE,
    // which removes spec and body together, so the later DROP PACKAGE BODY finds nothing.
    const struct
    {
        // DROP FUNCTION counter fails although a package COUNTER exists, so a drop matches the
        // unit's kind as well as its name. CREATE PACKAGE without OR REPLACE collides with the
        // existing package.
        const char *statement;
        // The full expected message; an empty string means the statement succeeds.
        const char *error;
    } cases[] = {
        {"DROP PROCEDURE nothing", "ORA-04043: object NOTHING does not exist"},
        {"DROP FUNCTION counter", "ORA-04043: object COUNTER does not exist"},
        {"ALTER PROCEDURE nothing COMPILE", "ORA-04043: object NOTHING does not exist"},
        {"DROP TRIGGER nothing", "ORA-04080: trigger 'NOTHING' does not exist"},
        {"CREATE PACKAGE counter IS x NUMBER; END;",
         "ORA-00955: name is already used by an existing object"},
        {"DROP PACKAGE counter", ""},
        {"DROP PACKAGE BODY counter", "ORA-04043: object COUNTER does not exist"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(error(*m_scott, c.statement), c.error) << c.statement;
    // After DROP PACKAGE nothing named COUNTER is left, neither objects nor source lines.
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'COUNTER'"),
              "0");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM USER_SOURCE WHERE NAME = 'COUNTER'"), "0");
}

// Calls by position and by name, defaults, OUT and IN OUT parameters, overloads,
// private members, recursion and the errors of a bad call.
TEST_F(UnitsTest, Calls)
{
    exec(*m_scott, kCounter);
    exec(*m_scott, kCounterBody);
    // t takes a's value before any assignment, so a := b cannot lose it. note is OUT only and is
    // written, never read.
    exec(*m_scott,
         "CREATE PROCEDURE swap (a IN OUT NUMBER, b IN OUT NUMBER, note OUT VARCHAR2) IS\n"
         "  t NUMBER := a;\nBEGIN\n  a := b; b := t; note := 'swapped';\nEND;");
    // The recursion stops at n <= 1, so fact(10) = 10*9*...*1 = 3628800.
    exec(*m_scott, "CREATE FUNCTION fact (n PLS_INTEGER) RETURN NUMBER IS\n"
                   "BEGIN IF n <= 1 THEN RETURN 1; END IF; RETURN n * fact(n - 1); END;");
    // The body reaches END without a RETURN. It still compiles; calling it is the runtime error
    // ORA-06503.
    exec(*m_scott, "CREATE FUNCTION nothing_back RETURN NUMBER IS BEGIN NULL; END;");
    const struct
    {
        // By name, swap(note => n, b => a, a => b) passes the actual b (2) as formal a and the
        // actual a (1) as formal b. The swap then leaves b = 1 and a = 2, the same "21swapped" as
        // the call by position.
        const char *block;
        // Counter trace: init sets total to 10. add(5) adds twice(5) to reach 20 with calls at 1.
        // add('abc') adds 3 to reach 23. next_val adds 2 to reach 25 with calls at 2, giving 2502.
        // next_val(step => 2) adds 4 to reach 29 with calls at 3, giving 2903. total then reads
        // 29.
        const char *result;
    } cases[] = {
        {"DECLARE a NUMBER := 1; b NUMBER := 2; n VARCHAR2(10); BEGIN swap(a, b, n); "
         "RAISE_APPLICATION_ERROR(-20000, a || b || n); END;",
         "ORA-20000: 21swapped"},
        {"DECLARE a NUMBER := 1; b NUMBER := 2; n VARCHAR2(10); BEGIN "
         "swap(note => n, b => a, a => b); RAISE_APPLICATION_ERROR(-20000, a || b || n); END;",
         "ORA-20000: 21swapped"},
        {"BEGIN RAISE_APPLICATION_ERROR(-20000, fact(10)); END;", "ORA-20000: 3628800"},
        // Initialisation section, overloads chosen by type, default and named argument.
        {"BEGIN counter.add(5); counter.add('abc'); "
         "RAISE_APPLICATION_ERROR(-20000, counter.next_val || ' ' || counter.next_val(step => 2) "
         "|| ' ' || counter.total); END;",
         "ORA-20000: 2502 2903 29"},
        {"BEGIN counter.twice(1); END;", "ORA-06550: line 1, column 15:"},
        {"BEGIN counter.add(1, 2); END;", "ORA-06550: line 1, column 7:"},
        {"DECLARE x NUMBER; BEGIN x := nothing_back; END;",
         "ORA-06503: PL/SQL: Function returned without value"},
        {"DECLARE a NUMBER; BEGIN swap(1, a, a); END;", "ORA-06550: line 1, column 30:"},
    };
    // Compile errors are matched by column. twice(1) fails at column 15, the private member's
    // name. add(1, 2) fails at column 7, where the call starts. swap(1, a, a) fails at column 30,
    // the literal given to an IN OUT parameter.
    for (const auto &c : cases)
        EXPECT_EQ(result(*m_scott, c.block), c.result) << c.block;
    // The first line gives only the position, so the full text is searched for the PLS cause
    // behind each ORA-06550. twice, being declared only in the body, is an unknown component
    // outside the package.
    EXPECT_NE(error(*m_scott, "BEGIN counter.add(1, 2); END;")
                  .find("PLS-00306: wrong number or types of arguments in call to 'ADD'"),
              std::string::npos);
    EXPECT_NE(error(*m_scott, "BEGIN counter.twice(1); END;")
                  .find("PLS-00302: component 'TWICE' must be declared"),
              std::string::npos);
    // The members as the procedure window lists them, overloads apart.
    using Rows = std::vector<std::vector<std::string>>;
    // NEXT_VAL's row at position 0 is its return value, with no name and IN_OUT OUT. STEP's
    // default appears as the text "1". OVERLOAD numbers the two ADD versions and is null for the
    // single NEXT_VAL.
    EXPECT_EQ(rows(*m_scott, "SELECT object_name, overload, position, sequence, data_level, "
                             "argument_name, data_type, in_out, default_value FROM "
                             "all_arguments WHERE owner = 'SCOTT' AND package_name = 'COUNTER' "
                             "AND sequence > 0 ORDER BY object_name, overload, sequence"),
              (Rows{{"ADD", "1", "1", "1", "0", "N", "NUMBER", "IN", "<null>"},
                    {"ADD", "2", "1", "1", "0", "S", "VARCHAR2", "IN", "<null>"},
                    {"NEXT_VAL", "<null>", "0", "1", "0", "<null>", "NUMBER", "OUT", "<null>"},
                    {"NEXT_VAL", "<null>", "1", "2", "0", "STEP", "NUMBER", "IN", "1"}}));
    // TWICE does not appear, being body-only. The package has a row with a null procedure_name
    // plus one per public subprogram; the standalone SWAP has only the null row.
    EXPECT_EQ(rows(*m_scott, "SELECT object_name, procedure_name FROM user_procedures "
                             "WHERE object_name IN ('COUNTER', 'SWAP')"),
              (Rows{{"COUNTER", "<null>"},
                    {"COUNTER", "ADD"},
                    {"COUNTER", "NEXT_VAL"},
                    {"SWAP", "<null>"}}));
    // An error inside a unit names the unit and line on its way out.
    exec(*m_scott,
         "CREATE PROCEDURE fail_here IS\nBEGIN\n  RAISE_APPLICATION_ERROR(-20001, 'no');\nEND;");
    EXPECT_EQ(error(*m_scott, "BEGIN\n  fail_here;\nEND;"),
              "ORA-20001: no\nORA-06512: at \"SCOTT.FAIL_HERE\", line 3\nORA-06512: at line 2");
}

// Package state lives per session, is set up once by the initialisation section,
// and a recompile in another session discards it once (ORA-04068).
TEST_F(UnitsTest, PackageStatePerSession)
{
    exec(*m_scott, kCounter);
    exec(*m_scott, kCounterBody);
    // A second session of the same user, so the two differ only in their package state.
    auto other = logon("scott", "tiger");
    const std::string bump =
        "BEGIN counter.add(1); RAISE_APPLICATION_ERROR(-20000, counter.total); END;";
    // The first use here runs the init section (total 10), and add(1) adds twice(1) to give 12.
    // The second call carries on from 12 to 14.
    EXPECT_EQ(result(*m_scott, bump), "ORA-20000: 12");
    EXPECT_EQ(result(*m_scott, bump), "ORA-20000: 14");
    // The other session builds its own copy starting at 10, so it also sees 12.
    EXPECT_EQ(result(*other, bump), "ORA-20000: 12");
    exec(*other, "ALTER PACKAGE counter COMPILE");
    // The first use after the recompile only reports the discard; its add leaves no trace, since
    // the next call re-runs init and gives 12 again.
    EXPECT_EQ(result(*m_scott, bump), "ORA-04068: existing state of packages has been discarded");
    EXPECT_EQ(result(*m_scott, bump), "ORA-20000: 12");
}

// Stored functions in queries: select list and WHERE, package members with and
// without parentheses, and no DML from a function a query calls (ORA-14551).
TEST_F(UnitsTest, FunctionsFromSql)
{
    exec(*m_scott, kCounter);
    exec(*m_scott, kCounterBody);
    // rate defaults to 0.1 and the result is rounded to two places. KING's 5000 gives 500, and
    // 2500 with rate 0.5.
    exec(*m_scott, "CREATE FUNCTION tax (amount NUMBER, rate NUMBER DEFAULT 0.1) RETURN NUMBER IS "
                   "BEGIN RETURN ROUND(amount * rate, 2); END;");
    exec(*m_scott, "CREATE FUNCTION label (d DATE) RETURN VARCHAR2 IS "
                   "BEGIN RETURN TO_CHAR(d, 'YYYY') || '!'; END;");
    // purge deletes from emp. Called from a query it must raise ORA-14551, and the count of 14
    // afterwards shows nothing was deleted.
    exec(*m_scott, "CREATE FUNCTION purge RETURN NUMBER IS BEGIN DELETE FROM emp; RETURN 1; END;");
    // tax(sal) >= 300 keeps salaries of 3000 and up. The same call also appears in WHERE and ORDER
    // BY, not only in the select list.
    EXPECT_EQ(rows(*m_scott, "SELECT ename, tax(sal), tax(sal, 0.5), label(hiredate) FROM emp "
                             "WHERE tax(sal) >= 300 ORDER BY tax(sal) DESC"),
              (std::vector<std::vector<std::string>>{{"KING", "500", "2500", "1981!"},
                                                     {"SCOTT", "300", "1500", "1987!"},
                                                     {"FORD", "300", "1500", "1981!"}}));
    // State in this session starts fresh. The first next_val gives 12*100+1 = 1201, and
    // next_val(5) adds 10 to reach 22 with calls at 2, giving 2202.
    EXPECT_EQ(rows(*m_scott, "SELECT counter.next_val, counter.next_val(5) FROM dual"),
              (std::vector<std::vector<std::string>>{{"1201", "2202"}}));
    EXPECT_EQ(error(*m_scott, "SELECT purge FROM dual"),
              "ORA-14551: cannot perform a DML operation inside a query\n"
              "ORA-06512: at \"SCOTT.PURGE\", line 1");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM emp"), "14");
    // An unknown function in SQL is reported as an invalid identifier.
    EXPECT_EQ(error(*m_scott, "SELECT nosuch(1) FROM dual"),
              "ORA-00904: \"NOSUCH\": invalid identifier");
    // Once comm is gone, the new TAX fails on emp.comm%TYPE. CREATE OR REPLACE still replaces the
    // valid TAX with this broken one, so the next query finds TAX invalid.
    exec(*m_scott, "ALTER TABLE emp DROP COLUMN comm");
    EXPECT_EQ(error(*m_scott, "CREATE OR REPLACE FUNCTION tax (amount NUMBER) RETURN NUMBER IS "
                              "x emp.comm%TYPE; BEGIN RETURN 1; END;"),
              "ORA-24344: success with compilation error");
    EXPECT_EQ(error(*m_scott, "SELECT tax(1) FROM dual"),
              "ORA-06575: Package or function TAX is in an invalid state");
}

// Triggers of every kind on one table, their firing order observed through a log;
// :NEW changed before the row is written; WHEN; UPDATE OF; disabled; mutating table;
// an error in a trigger undoing its statement.
TEST_F(UnitsTest, Triggers)
{
    // tlog's n comes from tlog_seq, so ORDER BY n gives the order in which the triggers fired.
    exec(*m_scott, "CREATE TABLE tlog (n NUMBER, msg VARCHAR2(100))");
    exec(*m_scott, "CREATE SEQUENCE tlog_seq");
    // emp_bs fires per statement and logs U or D. emp_br fires per row, only for updates of sal
    // whose new value exceeds 2000, and sets :new.comm. emp_ar fires after each row through the
    // aliases n and o. emp_as logs once after the statement. emp_off would abort any update.
    const char *const triggers[] = {
        "CREATE TRIGGER emp_bs BEFORE UPDATE OR DELETE ON emp DECLARE e VARCHAR2(1) := 'D';\n"
        "BEGIN\n  IF UPDATING THEN e := 'U'; END IF;\n"
        "  INSERT INTO tlog VALUES (tlog_seq.NEXTVAL, 'BS ' || e);\nEND;",
        "CREATE TRIGGER emp_br BEFORE UPDATE OF sal ON emp FOR EACH ROW WHEN (new.sal > 2000)\n"
        "BEGIN\n  INSERT INTO tlog VALUES (tlog_seq.NEXTVAL, 'BR ' || :old.ename);\n"
        "  :new.comm := NVL(:old.comm, 0) + 1;\nEND;",
        "CREATE TRIGGER emp_ar AFTER UPDATE OR DELETE ON emp REFERENCING NEW AS n OLD AS o "
        "FOR EACH ROW\nBEGIN\n  IF UPDATING('SAL') THEN\n"
        "    INSERT INTO tlog VALUES (tlog_seq.NEXTVAL, 'AR ' || :n.ename || ' ' || :n.comm);\n"
        "  ELSIF DELETING THEN\n"
        "    INSERT INTO tlog VALUES (tlog_seq.NEXTVAL, 'AR deleted ' || :o.ename);\n"
        "  END IF;\nEND;",
        "CREATE TRIGGER emp_as AFTER UPDATE OR DELETE ON emp BEGIN\n"
        "  INSERT INTO tlog VALUES (tlog_seq.NEXTVAL, 'AS');\nEND;",
        "CREATE TRIGGER emp_off BEFORE UPDATE ON emp FOR EACH ROW BEGIN\n"
        "  RAISE_APPLICATION_ERROR(-20001, 'disabled triggers do not fire');\nEND;",
    };
    for (const char *t : triggers)
        exec(*m_scott, t);
    // Disabled before any DML, so the cases below show that a disabled trigger does not fire.
    exec(*m_scott, "ALTER TRIGGER emp_off DISABLE");
    using Rows = std::vector<std::vector<std::string>>;
    const std::string log = "SELECT msg FROM tlog ORDER BY n";
    // Each case clears tlog first, so its expected log holds only that statement's firings. The
    // cases change emp in order, and MILLER's later cases rely on the earlier ones.
    const struct
    {
        // First update: CLARK and KING end at 3450 and 6000, both above 2000. BR therefore fires
        // for each and sets comm to NVL(:old.comm, 0) + 1 = 1, which AR then logs.
        const char *dml;
        // MILLER's sal of 100 fails WHEN, so comm stays null and AR logs it as empty. The job
        // update changes no sal, so BR does not fire and AR's UPDATING('SAL') is false. The delete
        // takes AR's DELETING branch.
        Rows log;
    } cases[] = {
        // Statement, then each row's BEFORE and AFTER (WHEN passes for two rows), then AS.
        {"UPDATE emp SET sal = sal + 1000 WHERE deptno = 10 AND ename <> 'MILLER'",
         {{"BS U"}, {"BR CLARK"}, {"AR CLARK 1"}, {"BR KING"}, {"AR KING 1"}, {"AS"}}},
        // WHEN fails: no BEFORE row; :NEW.comm stays.
        {"UPDATE emp SET sal = 100 WHERE ename = 'MILLER'", {{"BS U"}, {"AR MILLER "}, {"AS"}}},
        // UPDATE OF sal: another column fires neither row trigger's SAL branch.
        {"UPDATE emp SET job = 'X' WHERE ename = 'MILLER'", {{"BS U"}, {"AS"}}},
        {"DELETE FROM emp WHERE ename = 'MILLER'", {{"BS D"}, {"AR deleted MILLER"}, {"AS"}}},
    };
    for (const auto &c : cases) {
        exec(*m_scott, "DELETE FROM tlog");
        exec(*m_scott, c.dml);
        EXPECT_EQ(rows(*m_scott, log), c.log) << c.dml;
    }
    // The stored rows keep the comm set through :new, so the change reached the table. MILLER,
    // deleted above, is gone.
    EXPECT_EQ(rows(*m_scott, "SELECT ename, sal, comm FROM emp WHERE deptno = 10 ORDER BY 1"),
              (Rows{{"CLARK", "3450", "1"}, {"KING", "6000", "1"}}));
    // Without a REFERENCING clause the names default to NEW and OLD. when_clause holds the
    // condition text without WHEN or its parentheses.
    EXPECT_EQ(rows(*m_scott, "SELECT trigger_name, trigger_type, triggering_event, "
                             "referencing_names, when_clause, status FROM user_triggers "
                             "WHERE trigger_name IN ('EMP_AR', 'EMP_BR', 'EMP_OFF') ORDER BY 1"),
              (Rows{{"EMP_AR", "AFTER EACH ROW", "UPDATE OR DELETE",
                     "REFERENCING NEW AS N OLD AS O", "<null>", "ENABLED"},
                    {"EMP_BR", "BEFORE EACH ROW", "UPDATE", "REFERENCING NEW AS NEW OLD AS OLD",
                     "new.sal > 2000", "ENABLED"},
                    {"EMP_OFF", "BEFORE EACH ROW", "UPDATE", "REFERENCING NEW AS NEW OLD AS OLD",
                     "<null>", "DISABLED"}}));
    // Only the UPDATE OF sal trigger has a column entry.
    EXPECT_EQ(rows(*m_scott, "SELECT trigger_name, column_name, column_list FROM "
                             "user_trigger_cols"),
              (Rows{{"EMP_BR", "SAL", "YES"}}));

    // An error in a trigger undoes the whole statement, the log rows included.
    exec(*m_scott, "ALTER TABLE emp DISABLE ALL TRIGGERS");
    // Only emp_off and emp_bs are back on. emp_bs writes its log row before emp_off raises, so the
    // empty tlog below proves that row was undone.
    exec(*m_scott, "ALTER TRIGGER emp_off ENABLE");
    exec(*m_scott, "ALTER TRIGGER emp_bs ENABLE");
    exec(*m_scott, "DELETE FROM tlog");
    EXPECT_EQ(error(*m_scott, "UPDATE emp SET sal = 1"),
              "ORA-20001: disabled triggers do not fire\n"
              "ORA-06512: at \"SCOTT.EMP_OFF\", line 2\n"
              "ORA-04088: error during execution of trigger 'SCOTT.EMP_OFF'");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM tlog"), "0");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM emp WHERE sal = 1"), "0");

    // A row trigger that reads its own table: ORA-04091, except for INSERT ... VALUES.
    exec(*m_scott, "ALTER TABLE emp DISABLE ALL TRIGGERS");
    // Created after every other trigger on emp was disabled, so emp_count, enabled on creation, is
    // the only one that fires.
    exec(*m_scott, "CREATE TRIGGER emp_count AFTER INSERT OR DELETE ON emp FOR EACH ROW "
                   "DECLARE c NUMBER; BEGIN SELECT COUNT(*) INTO c FROM emp; END;");
    // A single-row INSERT ... VALUES may read emp from its row trigger, while the DELETE below may
    // not.
    EXPECT_EQ(error(*m_scott, "INSERT INTO emp (empno, ename) VALUES (1, 'ONE')"), "");
    EXPECT_EQ(error(*m_scott, "DELETE FROM emp WHERE empno = 1"),
              "ORA-04091: table SCOTT.EMP is mutating, trigger/function may not see it\n"
              "ORA-06512: at \"SCOTT.EMP_COUNT\", line 1\n"
              "ORA-04088: error during execution of trigger 'SCOTT.EMP_COUNT'");
    // A trigger with errors is stored INVALID; DML on its table fails.
    EXPECT_EQ(error(*m_scott, "CREATE TRIGGER dept_bad AFTER INSERT ON dept BEGIN nothing; END;"),
              "ORA-24344: success with compilation error");
    // The invalid trigger blocks every insert into dept until it is dropped, and the insert
    // reports ORA-04098.
    EXPECT_EQ(error(*m_scott, "INSERT INTO dept VALUES (50, 'X', 'Y')"),
              "ORA-04098: trigger 'SCOTT.DEPT_BAD' is invalid and failed re-validation");
    EXPECT_EQ(error(*m_scott, "DROP TRIGGER dept_bad"), "");
    EXPECT_EQ(error(*m_scott, "INSERT INTO dept VALUES (50, 'X', 'Y')"), "");
    // A dropped table takes its triggers along.
    exec(*m_scott, "DROP TABLE emp");
    // dept_bad was already dropped, so the zero shows emp's triggers went with the table.
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM user_objects WHERE object_type = 'TRIGGER'"),
              "0");
}

// A trigger's compile errors are placed as the server places them: lines counted from
// the start of its PL/SQL block (DECLARE or BEGIN, wherever the header ends), columns
// on the block's first line counted from the block, with or without a WHEN clause.
TEST_F(UnitsTest, TriggerErrorPlaces)
{
    // header is everything between the trigger name and the block, and body is the PL/SQL block.
    // The expected lines and positions count from the body, not from the CREATE.
    struct Case
    {
        const char *header;
        const char *body;
        std::vector<std::vector<std::string>> errors; // LINE, POSITION, TEXT
    };
    const std::string undeclared = "PLS-00201: identifier 'Z' must be declared";
    const std::string ignored = "PL/SQL: Statement ignored";
    // In the DECLARE case z is at column 8 of "  n := z;", while "Statement ignored" points at
    // column 3, the start of the statement. When BEGIN follows the header on one line, column 7
    // counts from the B of BEGIN ("BEGIN " is six characters), not from the start of the CREATE
    // line.
    const Case cases[] = {
        {"BEFORE INSERT ON dept\n",
         "BEGIN\n  NULL;\n  z := 1;\nEND;",
         {{"3", "3", undeclared}, {"3", "3", ignored}}},
        {"BEFORE INSERT ON dept\n",
         "DECLARE\n  n NUMBER;\nBEGIN\n  n := z;\nEND;",
         {{"4", "8", undeclared}, {"4", "3", ignored}}},
        {"BEFORE INSERT ON dept FOR EACH ROW ",
         "BEGIN z := 1;\nEND;",
         {{"1", "7", undeclared}, {"1", "7", ignored}}},
        {"BEFORE INSERT ON dept FOR EACH ROW WHEN (new.deptno > 0)\n",
         "BEGIN z := 1;\nEND;",
         {{"1", "7", undeclared}, {"1", "7", ignored}}},
        {"BEFORE INSERT ON dept FOR EACH ROW WHEN (new.deptno > 0)\n",
         "BEGIN\n  :new.dname := 'X';\n  z := 1;\nEND;",
         {{"3", "3", undeclared}, {"3", "3", ignored}}},
    };
    for (const Case &c : cases) {
        // OR REPLACE lets every case reuse dept_err, and each compile replaces the previous
        // errors, so the query sees only this case's rows.
        const std::string sql =
            std::string("CREATE OR REPLACE TRIGGER dept_err ") + c.header + c.body;
        EXPECT_EQ(error(*m_scott, sql), "ORA-24344: success with compilation error") << sql;
        EXPECT_EQ(rows(*m_scott, "SELECT line, position, text FROM user_errors WHERE name = "
                                 "'DEPT_ERR' AND type = 'TRIGGER' ORDER BY sequence"),
                  c.errors)
            << sql;
    }
}

// The sample HR schema's code runs unmodified: every unit VALID, the job history
// trigger records a job change, and employee 176's change fails on the history's
// key (the sample already holds its hire date as a start date) and leaves it as it was.
TEST_F(UnitsTest, HrSampleCode)
{
    // VX_CORPUS_DIR overrides the location. Otherwise the corpus is sought three levels above the
    // running executable's directory, found through /proc/self/exe, which exists on Linux.
    const char *env = std::getenv("VX_CORPUS_DIR");
    const std::string root =
        (env ? std::string(env)
             : std::filesystem::canonical("/proc/self/exe").parent_path().string() +
                   "/../../../shared/corpus") +
        "/oracle-sample-hr";
    // Skipped rather than failed when the sample files are absent.
    if (!std::filesystem::exists(root + "/hr_code.sql"))
        GTEST_SKIP() << "corpus not present";
    // system creates the hrx user, so the sample runs in a schema of its own.
    auto sys = logon("system", "manager");
    exec(*sys, "CREATE USER hrx IDENTIFIED BY hrx");
    exec(*sys, "GRANT CONNECT, RESOURCE TO hrx");
    auto s = logon("hrx", "hrx");
    // The scripts run in this order: tables, then data, then code.
    for (const char *file : {"hr_create.sql", "hr_populate.sql", "hr_code.sql"}) {
        std::ifstream in(root + "/" + file);
        std::stringstream filtered;
        std::string line;
        // Lines whose first word is one of the listed SQL*Plus commands are dropped. Only the
        // first whitespace-separated word is compared, upper-cased, and it must equal the whole
        // name, so SETUP or REMOVE stay. A blank line gives an empty word and is kept.
        while (std::getline(in, line)) {
            std::string w;
            std::stringstream(line) >> w;
            // The cast to unsigned char keeps toupper's argument in its defined range for bytes
            // above 127.
            for (char &c : w)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (w == "REM" || w == "REMARK" || w == "SET" || w == "PROMPT" || w == "SPOOL")
                continue;
            filtered << line << "\n";
        }
        // splitScript turns the filtered text into single statements. Each must run without error;
        // a failure names the file and the statement's first 200 characters.
        for (const std::string &stmt : vxsim::splitScript(filtered.str()))
            EXPECT_EQ(error(*s, stmt), "") << file << ": " << stmt.substr(0, 200);
    }
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(rows(*s, "SELECT object_name, object_type, status FROM user_objects WHERE "
                       "object_type IN ('PROCEDURE', 'TRIGGER') ORDER BY 1"),
              (Rows{{"ADD_JOB_HISTORY", "PROCEDURE", "VALID"},
                    {"SECURE_DML", "PROCEDURE", "VALID"},
                    {"SECURE_EMPLOYEES", "TRIGGER", "VALID"},
                    {"UPDATE_JOB_HISTORY", "TRIGGER", "VALID"}}));
    // SECURE_EMPLOYEES is VALID but DISABLED, so it does not block the updates below.
    EXPECT_EQ(
        scalar(*s, "SELECT status FROM user_triggers WHERE trigger_name = 'SECURE_EMPLOYEES'"),
        "DISABLED");
    // The job change fires UPDATE_JOB_HISTORY, which records the old job and department with an
    // end date of today, hence the day difference of 0.
    exec(*s, "UPDATE employees SET job_id = 'IT_PROG' WHERE employee_id = 100");
    EXPECT_EQ(rows(*s, "SELECT TO_CHAR(start_date, 'YYYY-MM-DD'), job_id, department_id, "
                       "TRUNC(end_date) - TRUNC(SYSDATE) FROM job_history WHERE employee_id = 100"),
              (Rows{{"2013-06-17", "AD_PRES", "90", "0"}}));
    EXPECT_EQ(error(*s, "UPDATE employees SET job_id = 'IT_PROG' WHERE employee_id = 176"),
              "ORA-00001: unique constraint (HRX.JHIST_EMP_ID_ST_DATE_PK) violated\n"
              "ORA-06512: at \"HRX.ADD_JOB_HISTORY\", line 10\n"
              "ORA-06512: at \"HRX.UPDATE_JOB_HISTORY\", line 2\n"
              "ORA-04088: error during execution of trigger 'HRX.UPDATE_JOB_HISTORY'");
    EXPECT_EQ(scalar(*s, "SELECT job_id FROM employees WHERE employee_id = 176"), "SA_REP");
}

// Types and Java source are kept with their declarations in the dictionary.
TEST_F(UnitsTest, TypesAndJavaSource)
{
    // point has three attributes and two methods. NUMBER(10,2) gives precision 10 and scale 2,
    // while a plain NUMBER leaves both null.
    exec(*m_scott, "CREATE OR REPLACE TYPE point AS OBJECT (\n  x NUMBER(10,2),\n  y NUMBER,\n"
                   "  label VARCHAR2(20),\n  MEMBER FUNCTION dist (other point) RETURN NUMBER,\n"
                   "  MAP MEMBER FUNCTION key RETURN NUMBER\n)");
    exec(*m_scott, "CREATE TYPE point_list AS TABLE OF point");
    exec(*m_scott, "CREATE TYPE names AS VARRAY(10) OF VARCHAR2(30)");
    // The quoted name keeps its mixed case, so later queries must match "Hello" exactly.
    exec(*m_scott, "CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Hello\" AS\n"
                   "public class Hello { static String hi() { return \"hi\"; } }");
    using Rows = std::vector<std::vector<std::string>>;
    // predefined='NO' limits the list to the three types created here; the collection types report
    // no attributes or methods.
    EXPECT_EQ(rows(*m_scott, "SELECT type_name, typecode, attributes, methods FROM user_types "
                             "WHERE predefined='NO' ORDER BY 1"),
              (Rows{{"NAMES", "COLLECTION", "0", "0"},
                    {"POINT", "OBJECT", "3", "2"},
                    {"POINT_LIST", "COLLECTION", "0", "0"}}));
    EXPECT_EQ(rows(*m_scott, "SELECT attr_name, attr_type_name, length, precision, scale FROM "
                             "user_type_attrs WHERE type_name = 'POINT' ORDER BY attr_no"),
              (Rows{{"X", "NUMBER", "<null>", "10", "2"},
                    {"Y", "NUMBER", "<null>", "<null>", "<null>"},
                    {"LABEL", "VARCHAR2", "20", "<null>", "<null>"}}));
    // PARAMETERS counts SELF, so DIST with one declared argument shows 2 and KEY with none shows
    // 1.
    EXPECT_EQ(rows(*m_scott, "SELECT method_name, method_type, parameters, results FROM "
                             "user_type_methods WHERE type_name = 'POINT' ORDER BY method_no"),
              (Rows{{"DIST", "PUBLIC", "2", "1"}, {"KEY", "MAP", "1", "1"}}));
    // point_list's element is a schema type, so its owner is SCOTT. The VARCHAR2(30) element has
    // no owner but has a length.
    EXPECT_EQ(rows(*m_scott, "SELECT type_name, coll_type, upper_bound, elem_type_owner, "
                             "elem_type_name, length FROM user_coll_types ORDER BY 1"),
              (Rows{{"NAMES", "VARYING ARRAY", "10", "<null>", "VARCHAR2", "30"},
                    {"POINT_LIST", "TABLE", "<null>", "SCOTT", "POINT", "<null>"}}));
    EXPECT_EQ(rows(*m_scott, "SELECT object_type, status FROM user_objects WHERE object_name = "
                             "'Hello'"),
              (Rows{{"JAVA SOURCE", "VALID"}}));
    // Java source is stored from the class text after AS, ending in a newline like PL/SQL source.
    EXPECT_EQ(scalar(*m_scott, "SELECT text FROM user_source WHERE name = 'Hello'"),
              "public class Hello { static String hi() { return \"hi\"; } }\n");
    // Dropping the same type a second time fails, and user_coll_types is left with only
    // point_list.
    EXPECT_EQ(error(*m_scott, "DROP TYPE names"), "");
    EXPECT_EQ(error(*m_scott, "DROP TYPE names"), "ORA-04043: object NAMES does not exist");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM user_coll_types"), "1");
}

// INSTEAD OF triggers take a view's INSERT, UPDATE and DELETE, once per row the
// statement means, with :OLD from the view and :NEW from the statement.
TEST_F(UnitsTest, InsteadOfTriggersOnViews)
{
    // empv joins emp and dept, so DML on it depends on the INSTEAD OF trigger below.
    exec(*m_scott, "CREATE VIEW empv AS SELECT e.empno, e.ename, d.dname FROM emp e, dept d "
                   "WHERE e.deptno = d.deptno");
    exec(*m_scott, "CREATE TABLE vlog (msg VARCHAR2(200))");
    // Inserts and deletes only write to vlog, and updates become an UPDATE of emp by :old.empno,
    // so emp's row count never changes.
    exec(*m_scott,
         "CREATE TRIGGER empv_io INSTEAD OF INSERT OR UPDATE OR DELETE ON empv FOR EACH ROW\n"
         "BEGIN\n"
         "  IF INSERTING THEN INSERT INTO vlog VALUES ('I ' || :new.empno || :new.dname);\n"
         "  ELSIF UPDATING THEN UPDATE emp SET ename = :new.ename WHERE empno = :old.empno;\n"
         "  ELSE INSERT INTO vlog VALUES ('D ' || :old.ename); END IF;\nEND;");
    const struct
    {
        const char *dml;
        const char *count;
    } cases[] = {
        {"INSERT INTO empv (empno, ename, dname) VALUES (1, 'NEW', 'SALES')", "1"},
        {"UPDATE empv SET ename = LOWER(ename) WHERE dname = 'ACCOUNTING'", "3"},
        {"DELETE FROM empv WHERE empno = 7369", "1"},
    };
    for (const auto &c : cases) {
        // Run through prepare so that rowCount can be read. It reports the rows the view statement
        // covered, for example 3 for the ACCOUNTING employees, although the trigger did the work.
        auto st = m_scott->prepare(c.dml);
        st->execute();
        EXPECT_EQ(std::to_string(st->rowCount()), c.count) << c.dml;
    }
    using Rows = std::vector<std::vector<std::string>>;
    // "D SMITH" sorts before "I 1SALES". :new.empno and :new.dname are joined without a space.
    EXPECT_EQ(rows(*m_scott, "SELECT msg FROM vlog ORDER BY 1"), (Rows{{"D SMITH"}, {"I 1SALES"}}));
    EXPECT_EQ(rows(*m_scott, "SELECT ename FROM emp WHERE deptno = 10 ORDER BY 1"),
              (Rows{{"clark"}, {"king"}, {"miller"}}));
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM emp"), "14");
    // INSTEAD OF triggers are refused on tables, and BEFORE or AFTER triggers on views.
    EXPECT_EQ(error(*m_scott, "CREATE TRIGGER t_io INSTEAD OF INSERT ON emp BEGIN NULL; END;"),
              "ORA-25002: cannot create INSTEAD OF triggers on tables");
    EXPECT_EQ(error(*m_scott, "CREATE TRIGGER v_b BEFORE INSERT ON empv BEGIN NULL; END;"),
              "ORA-25001: cannot create this trigger type on views");
    // Re-creating the view drops its INSTEAD OF triggers with their source and errors.
    exec(*m_scott, "CREATE OR REPLACE VIEW empv AS SELECT e.empno, e.ename FROM emp e");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM user_objects WHERE object_name = 'EMPV_IO'"),
              "0");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM user_triggers"), "0");
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM user_source WHERE name = 'EMPV_IO'"), "0");
}

// A package whose body does not compile keeps its declarations: its variables
// work, a call into the body fails when it runs; fixing the body mends the call.
TEST_F(UnitsTest, InvalidPackageBody)
{
    // The spec compiles on its own and declares v with the value 7.
    exec(*m_scott, "CREATE PACKAGE pk IS v NUMBER := 7; PROCEDURE p; END;");
    EXPECT_EQ(error(*m_scott, "CREATE PACKAGE BODY pk IS PROCEDURE p IS BEGIN zz := 1; END; END;"),
              "ORA-24344: success with compilation error");
    // The call into the failed body errors only when it runs, while reading pk.v below needs only
    // the spec.
    EXPECT_EQ(error(*m_scott, "BEGIN pk.p; END;"),
              "ORA-04063: package body \"SCOTT.PK\" has errors\n"
              "ORA-06508: PL/SQL: could not find program unit being called: \"SCOTT.PK\"\n"
              "ORA-06512: at line 1");
    EXPECT_EQ(error(*m_scott, "BEGIN RAISE_APPLICATION_ERROR(-20000, pk.v); END;"),
              "ORA-20000: 7\nORA-06512: at line 1");
    // With the valid body, p adds 1 to v, giving 8, and both spec and body then report VALID.
    exec(*m_scott,
         "CREATE OR REPLACE PACKAGE BODY pk IS PROCEDURE p IS BEGIN v := v + 1; END; END;");
    EXPECT_EQ(error(*m_scott, "BEGIN pk.p; RAISE_APPLICATION_ERROR(-20000, pk.v); END;"),
              "ORA-20000: 8\nORA-06512: at line 1");
    EXPECT_EQ(
        rows(*m_scott, "SELECT object_type, status FROM user_objects WHERE object_name = "
                       "'PK' ORDER BY 1"),
        (std::vector<std::vector<std::string>>{{"PACKAGE", "VALID"}, {"PACKAGE BODY", "VALID"}}));
}

// Schema types in PL/SQL: an object type's constructor and members (SELF changed by
// a member procedure), and collections of it as variables and parameters.
TEST_F(UnitsTest, SchemaTypesInPlsql)
{
    exec(*m_scott, "CREATE TYPE vec AS OBJECT (x NUMBER, y NUMBER, "
                   "MEMBER FUNCTION len2 RETURN NUMBER, MEMBER FUNCTION plus (o vec) RETURN vec, "
                   "MEMBER PROCEDURE scale (k NUMBER))");
    exec(*m_scott, "CREATE TYPE BODY vec AS\n"
                   "  MEMBER FUNCTION len2 RETURN NUMBER IS BEGIN "
                   "RETURN SELF.x * SELF.x + SELF.y * SELF.y; END;\n"
                   "  MEMBER FUNCTION plus (o vec) RETURN vec IS BEGIN "
                   "RETURN vec(SELF.x + o.x, SELF.y + o.y); END;\n"
                   "  MEMBER PROCEDURE scale (k NUMBER) IS BEGIN "
                   "SELF.x := SELF.x * k; SELF.y := SELF.y * k; END;\nEND;");
    exec(*m_scott, "CREATE TYPE vec_list AS TABLE OF vec");
    exec(*m_scott, "CREATE TYPE nums AS VARRAY(3) OF NUMBER");
    // The loop runs to l.COUNT, so nums(1, 2, 3) totals 6.
    exec(*m_scott, "CREATE FUNCTION total (l nums) RETURN NUMBER IS s NUMBER := 0; BEGIN "
                   "FOR i IN 1 .. l.COUNT LOOP s := s + l(i); END LOOP; RETURN s; END;");
    const struct
    {
        // First block: w = v.plus(vec(1, 1)) is (4, 5), and scale(2) makes v (6, 8), so len2 is 36
        // + 64 = 100. Second block: the len2 values of (1, 2), (3, 4) and (10, 20) sum to 5 + 25 +
        // 500 = 530.
        const char *block;
        // nums is VARRAY(3) and already holds three elements, so EXTEND exceeds its limit.
        // v.nothing fails at column 37, where "nothing" begins.
        const char *result;
    } cases[] = {
        {"DECLARE v vec := vec(3, 4); w vec; BEGIN w := v.plus(vec(1, 1)); v.scale(2); "
         "RAISE_APPLICATION_ERROR(-20000, v.len2() || ' ' || w.x || ',' || w.y); END;",
         "ORA-20000: 100 4,5"},
        {"DECLARE l vec_list := vec_list(vec(1, 2), vec(3, 4)); e vec; s NUMBER := 0; BEGIN "
         "l.EXTEND; l(3) := vec(10, 20); FOR i IN 1 .. l.COUNT LOOP e := l(i); "
         "s := s + e.len2(); END LOOP; RAISE_APPLICATION_ERROR(-20000, s || ' ' || l(3).y); END;",
         "ORA-20000: 530 20"},
        {"BEGIN RAISE_APPLICATION_ERROR(-20000, total(nums(1, 2, 3))); END;", "ORA-20000: 6"},
        {"DECLARE n nums := nums(1, 2, 3); BEGIN n.EXTEND; END;",
         "ORA-06532: Subscript outside of limit"},
        {"DECLARE v vec := vec(1, 2); BEGIN v.nothing; END;", "ORA-06550: line 1, column 37:"},
    };
    for (const auto &c : cases) {
        const std::string e = error(*m_scott, c.block);
        EXPECT_EQ(e.substr(0, e.find('\n')), c.result) << c.block;
    }
}

// Object types in SQL: constructors and member functions in queries, columns of an
// object type with their attributes and members, and the same values in blocks
// (fetched into variables, written from them, members of elements).
TEST_F(UnitsTest, ObjectTypesInSql)
{
    exec(*m_scott, "CREATE TYPE vec AS OBJECT (x NUMBER, y NUMBER, label VARCHAR2(10), "
                   "MEMBER FUNCTION len2 RETURN NUMBER, MEMBER FUNCTION plus (o vec) RETURN vec, "
                   "MEMBER FUNCTION scaled (k NUMBER) RETURN NUMBER, "
                   "MEMBER PROCEDURE grow (k NUMBER))");
    // The body names the attributes without SELF.
    exec(*m_scott, "CREATE TYPE BODY vec AS\n"
                   "  MEMBER FUNCTION len2 RETURN NUMBER IS BEGIN RETURN x * x + y * y; END;\n"
                   "  MEMBER FUNCTION plus (o vec) RETURN vec IS BEGIN "
                   "RETURN vec(x + o.x, y + o.y, label || o.label); END;\n"
                   "  MEMBER FUNCTION scaled (k NUMBER) RETURN NUMBER IS BEGIN "
                   "RETURN (x + y) * k; END;\n"
                   "  MEMBER PROCEDURE grow (k NUMBER) IS BEGIN x := x + k; SELF.y := y + k; "
                   "END;\nEND;");
    exec(*m_scott, "CREATE TYPE vec_list AS TABLE OF vec");
    exec(*m_scott, "CREATE TABLE tv (id NUMBER, c vec)");
    exec(*m_scott, "INSERT INTO tv VALUES (1, vec(1, 2, 'p'))");
    exec(*m_scott, "INSERT INTO tv VALUES (2, vec(2.5, NULL, 'q'))");
    exec(*m_scott, "INSERT INTO tv VALUES (3, NULL)");
    // Only row 1 has len2 = 5 (1 + 4). Row 2's NULL y makes its len2 NULL, and row 3's object is
    // NULL. Row 1 therefore becomes (11, 12, 'pz').
    exec(*m_scott, "UPDATE tv t SET c = t.c.plus(vec(10, 10, 'z')) WHERE t.c.len2() = 5");
    using Rows = std::vector<std::vector<std::string>>;
    // Row 1's len2 is 121 + 144 = 265 and scaled(10) is (11 + 12) * 10 = 230. Row 2's NULL y makes
    // both NULL. Whole objects print as VEC(...) with NULL inside, and as <null> when the object
    // itself is NULL.
    const struct
    {
        const char *query;
        Rows expected;
    } queries[] = {
        {"SELECT vec(3, 4, 'a').len2(), vec(3, 4, 'a').x FROM dual", {{"25", "3"}}},
        {"SELECT vec(3, 4, 'a').plus(vec(1, 1, 'b')).label FROM dual", {{"ab"}}},
        {"SELECT t.id, t.c.x, t.c.label, t.c.len2(), t.c.scaled(10) FROM tv t ORDER BY t.id",
         {{"1", "11", "pz", "265", "230"},
          {"2", "2.5", "q", "<null>", "<null>"},
          {"3", "<null>", "<null>", "<null>", "<null>"}}},
        {"SELECT c FROM tv ORDER BY id",
         {{"VEC(11, 12, 'pz')"}, {"VEC(2.5, NULL, 'q')"}, {"<null>"}}},
        {"SELECT id FROM tv t WHERE t.c.x > 2 ORDER BY 1", {{"1"}, {"2"}}},
    };
    for (const auto &q : queries)
        EXPECT_EQ(rows(*m_scott, q.query), q.expected) << q.query;
    // vec has three attributes, so the two-argument constructor fails. A collection type is
    // refused as a column type. None of these statements changes tv, which still holds 3 rows.
    const struct
    {
        const char *sql;
        const char *error;
    } errors[] = {
        {"SELECT vec(1, 2) FROM dual",
         "ORA-02315: incorrect number of arguments for default constructor"},
        {"SELECT t.c.z FROM tv t", "ORA-00904: \"Z\": invalid identifier"},
        {"SELECT t.c.nothing() FROM tv t", "ORA-00904: \"NOTHING\": invalid identifier"},
        {"INSERT INTO tv VALUES (4, 5)",
         "ORA-00932: inconsistent datatypes: expected SCOTT.VEC got NUMBER"},
        {"CREATE TABLE tw (c no_such_type)", "ORA-00902: invalid datatype"},
        {"CREATE TABLE tw (c vec_list)", "ORA-00902: invalid datatype"},
    };
    for (const auto &e : errors)
        EXPECT_EQ(error(*m_scott, e.sql), e.error) << e.sql;
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM tv"), "3");
    // The object column's type is listed with its owner; the NUMBER column has none.
    EXPECT_EQ(rows(*m_scott, "SELECT data_type_owner, data_type FROM user_tab_columns WHERE "
                             "table_name = 'TV' ORDER BY column_id"),
              (Rows{{"<null>", "NUMBER"}, {"SCOTT", "VEC"}}));

    const struct
    {
        // Second block: row 9 is (7, 8, 'b') and row 10 is v.plus(v) = (14, 16, 'bb'), so the sum
        // of x is 21. Third: grow(1) makes l(2) (4, 5) with len2 41, l(1)'s len2 is 5, and their
        // sum (5, 7) gives 25 + 49 = 74.
        const char *block;
        // Fourth block: r is row 1, and c, fetched from the column of row 2, has label q. The loop
        // builds "1:pz 2:q ", and the copy inserted with label new appends "new265". The last
        // block fails at column 92, where "nothing" begins.
        const char *result;
    } blocks[] = {
        {"DECLARE v vec; BEGIN SELECT c INTO v FROM tv WHERE id = 1; "
         "RAISE_APPLICATION_ERROR(-20000, v.x || v.label || ' ' || v.len2()); END;",
         "ORA-20000: 11pz 265"},
        {"DECLARE v vec := vec(7, 8, 'b'); BEGIN INSERT INTO tv VALUES (9, v); "
         "INSERT INTO tv VALUES (10, v.plus(v)); SELECT SUM(t.c.x) INTO v.x FROM tv t "
         "WHERE id >= 9; RAISE_APPLICATION_ERROR(-20000, v.x); END;",
         "ORA-20000: 21"},
        {"DECLARE l vec_list := vec_list(vec(1, 2, 'a'), vec(3, 4, 'b')); BEGIN l(2).grow(1); "
         "RAISE_APPLICATION_ERROR(-20000, l(1).len2() || ' ' || l(2).len2() || ' ' || "
         "l(1).plus(l(2)).len2() || ' ' || vec(1, 1, 'c').plus(vec(2, 2, 'd')).label); END;",
         "ORA-20000: 5 41 74 cd"},
        // Records of the table's rows hold the objects too.
        {"DECLARE r tv%ROWTYPE; c tv.c%TYPE; s VARCHAR2(100); BEGIN "
         "SELECT * INTO r FROM tv WHERE id = 1; SELECT c INTO c FROM tv WHERE id = 2; "
         "FOR q IN (SELECT id, c FROM tv WHERE id < 3 ORDER BY id) LOOP "
         "s := s || q.id || ':' || q.c.label || ' '; END LOOP; r.id := 11; r.c.label := 'new'; "
         "INSERT INTO tv VALUES r; SELECT s || t.c.label || t.c.len2() INTO s FROM tv t "
         "WHERE id = 11; RAISE_APPLICATION_ERROR(-20000, r.c.x || ' ' || c.label || ' ' || s); "
         "END;",
         "ORA-20000: 11 q 1:pz 2:q new265"},
        {"DECLARE l vec_list := vec_list(vec(1, 2, 'a')); BEGIN "
         "RAISE_APPLICATION_ERROR(-20000, l(1).nothing()); END;",
         "ORA-06550: line 1, column 92:"},
    };
    for (const auto &b : blocks) {
        const std::string e = error(*m_scott, b.block);
        EXPECT_EQ(e.substr(0, e.find('\n')), b.result) << b.block;
    }

    // Objects inside objects; a member function of a NULL object is NULL in SQL.
    exec(*m_scott, "CREATE TYPE pt AS OBJECT (x NUMBER, y NUMBER, "
                   "MEMBER FUNCTION one RETURN NUMBER)");
    exec(*m_scott, "CREATE TYPE BODY pt AS MEMBER FUNCTION one RETURN NUMBER IS BEGIN "
                   "RETURN 1; END; END;");
    // seg nests two pt objects; row 2 has a NULL a.
    exec(*m_scott, "CREATE TYPE seg AS OBJECT (a pt, b pt, name VARCHAR2(10))");
    exec(*m_scott, "CREATE TABLE segs (id NUMBER, s seg)");
    exec(*m_scott, "INSERT INTO segs VALUES (1, seg(pt(1, 2), pt(3, 4), 'first'))");
    exec(*m_scott, "INSERT INTO segs VALUES (2, seg(NULL, pt(5, 6), 'second'))");
    // A NULL inner object gives NULL attributes, and nested objects print inside their parent's
    // text.
    EXPECT_EQ(rows(*m_scott, "SELECT g.id, g.s.a.x, g.s.b.y, g.s.b, s FROM segs g ORDER BY 1"),
              (Rows{{"1", "1", "4", "PT(3, 4)", "SEG(PT(1, 2), PT(3, 4), 'first')"},
                    {"2", "<null>", "6", "PT(5, 6)", "SEG(NULL, PT(5, 6), 'second')"}}));
    // The inline view yields one row whose vx is row 2's NULL a. Each segs row is paired with it,
    // and vx.one() is NULL even though one() returns 1.
    EXPECT_EQ(rows(*m_scott, "SELECT g.id, g.s.b.one(), vx.one() FROM segs g, "
                             "(SELECT g2.s.a vx FROM segs g2 WHERE g2.id = 2) ORDER BY 1"),
              (Rows{{"1", "1", "<null>"}, {"2", "1", "<null>"}}));
    // Objects compare attribute by attribute, so only row 2's b equals pt(5, 6).
    EXPECT_EQ(rows(*m_scott, "SELECT id FROM segs g WHERE g.s.b = pt(5, 6)"), (Rows{{"2"}}));
    // A column of an object type added later is filled per row, here with pt(id, id * 10).
    exec(*m_scott, "ALTER TABLE segs ADD (p pt)");
    exec(*m_scott, "UPDATE segs SET p = pt(id, id * 10)");
    EXPECT_EQ(rows(*m_scott, "SELECT g.p.y, p FROM segs g ORDER BY id"),
              (Rows{{"10", "PT(1, 10)"}, {"20", "PT(2, 20)"}}));
    // In PL/SQL the nested values are 1, 4 and 'first', and one() gives 1, so the concatenation
    // reads "14first1".
    const std::string e = error(*m_scott, "DECLARE v seg; BEGIN SELECT s INTO v FROM segs WHERE "
                                          "id = 1; RAISE_APPLICATION_ERROR(-20000, v.a.x || v.b.y "
                                          "|| v.name || v.a.one()); END;");
    EXPECT_EQ(e.substr(0, e.find('\n')), "ORA-20000: 14first1");
}
