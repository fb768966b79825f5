// Units as a workbench writes them back and describes them: headers naming their
// owner, and the ALL_ARGUMENTS rows of parameters of every shape.
#include "enginefixture.h"

namespace {

class ArgumentsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_scott = logon("scott", "tiger");
    }
    std::unique_ptr<vxsim::Session> m_scott;
};

} // namespace

// A package's header and its body both name their owner and compile VALID together.
TEST_F(ArgumentsTest, BodiesNamingTheirOwner)
{
    exec(*m_scott, "CREATE OR REPLACE PACKAGE SCOTT.pkg IS\n  FUNCTION f RETURN NUMBER;\nEND pkg;");
    exec(*m_scott, "CREATE OR REPLACE PACKAGE BODY SCOTT.pkg IS\n  FUNCTION f RETURN NUMBER IS\n"
                   "  BEGIN\n    RETURN 7;\n  END;\nEND pkg;");
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(rows(*m_scott, "SELECT object_type, status FROM user_objects WHERE object_name = "
                             "'PKG' ORDER BY 1"),
              (Rows{{"PACKAGE", "VALID"}, {"PACKAGE BODY", "VALID"}}));
    EXPECT_EQ(scalar(*m_scott, "SELECT COUNT(*) FROM user_errors"), "0");
    EXPECT_EQ(scalar(*m_scott, "SELECT pkg.f FROM dual"), "7");
}

// ALL_ARGUMENTS describes records by their fields and collections by their element
// one level down, names a package's types by package and subname, and gives a
// program without arguments a single row of sequence 0.
TEST_F(ArgumentsTest, ArgumentRowsOfEveryShape)
{
    exec(*m_scott, "CREATE PACKAGE acct IS\n"
                   "  TYPE money IS RECORD (amount NUMBER(10,2), currency VARCHAR2(3));\n"
                   "  TYPE names IS TABLE OF VARCHAR2(20) INDEX BY BINARY_INTEGER;\n"
                   "  PROCEDURE book(m IN OUT money, who IN names);\n"
                   "  PROCEDURE nothing;\n"
                   "  FUNCTION ok(flag BOOLEAN) RETURN BOOLEAN;\nEND;");
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(rows(*m_scott, "SELECT object_name, NVL(argument_name, '-'), position, sequence, "
                             "data_level, NVL(data_type, '-'), in_out, NVL(type_name, '-'), "
                             "NVL(type_subname, '-') FROM user_arguments WHERE package_name = "
                             "'ACCT' ORDER BY object_name, sequence"),
              (Rows{{"BOOK", "M", "1", "1", "0", "PL/SQL RECORD", "IN/OUT", "ACCT", "MONEY"},
                    {"BOOK", "AMOUNT", "1", "2", "1", "NUMBER", "IN/OUT", "-", "-"},
                    {"BOOK", "CURRENCY", "2", "3", "1", "VARCHAR2", "IN/OUT", "-", "-"},
                    {"BOOK", "WHO", "2", "4", "0", "PL/SQL TABLE", "IN", "ACCT", "NAMES"},
                    {"BOOK", "-", "1", "5", "1", "VARCHAR2", "IN", "-", "-"},
                    {"NOTHING", "-", "1", "0", "0", "-", "IN", "-", "-"},
                    {"OK", "-", "0", "1", "0", "PL/SQL BOOLEAN", "OUT", "-", "-"},
                    {"OK", "FLAG", "1", "2", "0", "PL/SQL BOOLEAN", "IN", "-", "-"}}));
    // The package's types declare variables of an anonymous block.
    exec(*m_scott, "CREATE PACKAGE BODY acct IS\n"
                   "  PROCEDURE book(m IN OUT money, who IN names) IS\n"
                   "  BEGIN m.amount := m.amount * 2; END;\n"
                   "  PROCEDURE nothing IS BEGIN NULL; END;\n"
                   "  FUNCTION ok(flag BOOLEAN) RETURN BOOLEAN IS BEGIN RETURN flag; END;\nEND;");
    EXPECT_EQ(error(*m_scott, "DECLARE\n  m acct.money;\n  w SCOTT.acct.names;\nBEGIN\n"
                              "  m.amount := 4;\n  w(1) := 'x';\n  acct.book(m, w);\n"
                              "  IF m.amount <> 8 THEN RAISE_APPLICATION_ERROR(-20001, 'no'); "
                              "END IF;\nEND;"),
              "");
    EXPECT_EQ(error(*m_scott, "DECLARE\n  m acct.nosuch;\nBEGIN\n  NULL;\nEND;").substr(0, 60),
              "ORA-06550: line 2, column 5:\nPLS-00201: identifier 'ACCT.NOS");
}
