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

// A specification and its body both name their owner and compile VALID together.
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
