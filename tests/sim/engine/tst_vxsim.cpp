// The vxsim tool as scripts use it: real SQL*Plus scripts run unmodified, and a
// schema's DDL dumped from the dictionary builds the same schema again.
#include "enginefixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// VX_CORPUS_DIR wins when set; otherwise the corpus is found relative to the test binary, whose
// path comes from /proc/self/exe, and either way the HR sample directory is appended.
std::string corpusDir()
{
    const char *env = std::getenv("VX_CORPUS_DIR");
    return (env ? std::string(env)
                : std::filesystem::canonical("/proc/self/exe").parent_path().string() +
                      "/../../../shared/corpus") +
           "/oracle-sample-hr";
}

// Runs vxsim with the arguments; returns what it printed.
std::string runTool(const std::string &args, int *status = nullptr)
{
    // 2>&1 folds the tool's stderr into the captured text, so its error lines reach errorLines;
    // the arguments go to the shell unquoted.
    const std::string cmd = std::string(VXSIM_TOOL) + " " + args + " 2>&1";
    std::string out;
    // When popen fails the result is empty and *status is left as it was, which is why callers
    // preset it to -1.
    if (FILE *p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int rc = ::pclose(p);
        if (status)
            *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

// rfind from position 0 only tests a prefix, so this keeps the lines that begin with ORA- or SP2-;
// an empty vector means the run printed no errors.
std::vector<std::string> errorLines(const std::string &out)
{
    std::vector<std::string> errors;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ORA-", 0) == 0 || line.rfind("SP2-", 0) == 0)
            errors.push_back(line);
    return errors;
}

} // namespace

TEST_F(EngineTest, VxsimRunsTheHrScriptsAndDumpsTheSchema)
{
    const std::string root = corpusDir();
    if (!std::filesystem::exists(root + "/hr_create.sql"))
        GTEST_SKIP() << "corpus not present";
    const std::string script = m_dir + "/install.sql";
    // The script covers REM, DEFINE and &owner. substitution, where the period ends the name so
    // PROMPT prints "installing HRS", CONNECT, @ with and without the .sql suffix, and EXIT, after
    // which the last SELECT must not run.
    std::ofstream(script)
        << "REM the usual HR user\n"
           "CREATE USER HRS IDENTIFIED BY hr DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS;\n"
           "GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, CREATE SEQUENCE, CREATE SYNONYM, "
           "CREATE PROCEDURE, CREATE TRIGGER, ALTER SESSION TO HRS;\n"
           "DEFINE owner = HRS\n"
           "PROMPT installing &owner.\n"
           "CONNECT &owner/hr\n"
           "@" +
               root +
               "/hr_create.sql\n"
               "@" +
               root +
               "/hr_populate\n"
               "SELECT COUNT(*) FROM employees;\n"
               "EXIT\n"
               "SELECT 'not reached' FROM DUAL;\n";
    int status = -1;
    const std::string out = runTool("sql TESTDB system/manager " + script, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errorLines(out), std::vector<std::string>{}) << out.substr(0, 2000);
    EXPECT_NE(out.find("installing HRS\n"), std::string::npos);
    EXPECT_NE(out.find("******  Creating REGIONS table ....\n"), std::string::npos);
    // Query output is the column heading on one line with the value on the next.
    EXPECT_NE(out.find("COUNT(*)\n107\n"), std::string::npos);
    EXPECT_EQ(out.find("not reached"), std::string::npos);

    auto hr = logon("hrs", "hr");
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM emp_details_view"), "106");
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM departments WHERE department_id NOT IN "
                          "(SELECT manager_id FROM employees)"),
              "0");
    // COUNTRIES must come out index-organized with its key index typed IOT - TOP, and the view's
    // read-only constraint shows as type O.
    EXPECT_EQ(scalar(*hr, "SELECT IOT_TYPE FROM USER_TABLES WHERE TABLE_NAME = 'COUNTRIES'"),
              "IOT");
    EXPECT_EQ(
        scalar(*hr, "SELECT INDEX_TYPE FROM USER_INDEXES WHERE INDEX_NAME = 'COUNTRY_C_ID_PK'"),
        "IOT - TOP");
    EXPECT_EQ(
        scalar(
            *hr,
            "SELECT CONSTRAINT_TYPE FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'EMP_DETAILS_VIEW'"),
        "O");

    // The dump, run as another user, gives the same tables, columns and constraints.
    const std::string ddl = runTool("ddl TESTDB hrs/hr", &status);
    EXPECT_EQ(status, 0);
    std::string copy = ddl;
    // Each schema-qualified "HRS." becomes "HR2." so the replayed DDL builds into the new user;
    // unqualified names are left as they are.
    for (size_t p = copy.find("HRS."); p != std::string::npos; p = copy.find("HRS.", p + 5))
        copy.replace(p, 4, "HR2.");
    std::ofstream(m_dir + "/copy.sql")
        << "CREATE USER HR2 IDENTIFIED BY hr2 DEFAULT TABLESPACE USERS;\n"
           "GRANT CONNECT, RESOURCE TO HR2;\n"
           "CONNECT hr2/hr2\n"
        << copy;
    // Only the replay's error lines are checked here; the dictionary comparisons below show
    // whether it built the same objects.
    const std::string replay = runTool("sql TESTDB system/manager " + m_dir + "/copy.sql", &status);
    EXPECT_EQ(errorLines(replay), std::vector<std::string>{}) << replay.substr(0, 2000);
    auto sys = logon("system", "manager");
    for (const char *view :
         {"DBA_TAB_COLUMNS", "DBA_CONSTRAINTS", "DBA_INDEXES", "DBA_TAB_COMMENTS"}) {
        const std::string count = std::string("SELECT COUNT(*) FROM ") + view + " WHERE OWNER = '";
        // Equal row counts per view for both owners; the contents of the entries are compared only
        // for columns, below.
        EXPECT_EQ(scalar(*sys, count + "HR2'"), scalar(*sys, count + "HRS'")) << view;
    }
    // MINUS leaves the HRS column descriptions with no match in HR2, so a count of 0 means each
    // one was rebuilt with the same type, length, precision, scale, nullability and position.
    EXPECT_EQ(
        scalar(*sys,
               "SELECT COUNT(*) FROM (SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, "
               "DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID FROM DBA_TAB_COLUMNS WHERE OWNER = "
               "'HRS' "
               "MINUS SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
               "DATA_SCALE, "
               "NULLABLE, COLUMN_ID FROM DBA_TAB_COLUMNS WHERE OWNER = 'HR2')"),
        "0");
}

TEST_F(EngineTest, VxsimPrintsNumbersAndDatesAsOraclesDefaultConversion)
{
    std::ofstream(m_dir + "/values.sql")
        << "SELECT 0.5, -1.25, 10/4, 1e3, 2/3, -0.001, sal * 1.5, hiredate FROM emp WHERE ename = "
           "'KING';\n"
           "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI';\n"
           "SELECT hiredate + 1.5 FROM emp WHERE ename = 'KING';\n";
    int status = -1;
    const std::string out = runTool("sql TESTDB scott/tiger " + m_dir + "/values.sql", &status);
    EXPECT_EQ(status, 0);
    // Values are tab-separated; .5 and -.001 lose the leading zero, 10/4 gives 2.5, 1e3 gives
    // 1000, 2/3 shows 40 significant digits, sal * 1.5 of 7500 follows from KING's salary of 5000,
    // and hiredate prints as 17-NOV-81.
    EXPECT_NE(out.find("\n.5\t-1.25\t2.5\t1000\t.6666666666666666666666666666666666666667\t-."
                       "001\t7500\t17-NOV-81\n"),
              std::string::npos)
        << out;
    // Adding 1.5 to the hire date moves it by a day and twelve hours, from 17 Nov 1981 at midnight
    // to 1981-11-18 12:00 in the format set just before.
    EXPECT_NE(out.find("\n1981-11-18 12:00\n"), std::string::npos) << out;
}

// SET SERVEROUTPUT shows what blocks put into DBMS_OUTPUT after each statement; a
// block prints "OK", an error its whole record.
TEST_F(EngineTest, VxsimShowsServerOutput)
{
    std::ofstream(m_dir + "/output.sql")
        << "BEGIN DBMS_OUTPUT.PUT_LINE('hidden'); END;\n/\n"
           "SET SERVEROUTPUT ON SIZE 5000\n"
           "BEGIN\n  DBMS_OUTPUT.PUT_LINE('one');\n  DBMS_OUTPUT.PUT_LINE('two');\nEND;\n/\n"
           "BEGIN\n  DBMS_OUTPUT.PUT_LINE('before');\n  RAISE_APPLICATION_ERROR(-20001, "
           "'stop');\nEND;\n/\n"
           "SET SERVEROUTPUT OFF\n"
           "BEGIN DBMS_OUTPUT.PUT_LINE('off'); END;\n/\n";
    int status = -1;
    const std::string out = runTool("sql TESTDB scott/tiger " + m_dir + "/output.sql", &status);
    EXPECT_EQ(status, 0);
    // Every block prints OK, the first one alone because output was not yet on; the failing block
    // shows its error record before the line it had buffered; the last block again prints only OK,
    // and the error leaves the exit status at 0.
    EXPECT_EQ(out, "OK\nOK\none\ntwo\nORA-20001: stop\nORA-06512: at line 3\nbefore\nOK\n");
}
