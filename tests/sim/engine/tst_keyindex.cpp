// ALTER INDEX as the server takes it (what needs REBUILD, what goes in place), and the
// index of a primary or unique key: its USING INDEX attributes, its drop with the key,
// and a referenced key that cannot be dropped.
#include "enginefixture.h"

using Rows = std::vector<std::vector<std::string>>;

namespace {

// Each test starts from scott's table KI holding a plain index KI_B at PCTFREE 10 in USERS; the
// first test reads those values back as its baseline.
class KeyIndexTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scott = logon("scott", "tiger");
        exec(*scott, "CREATE TABLE KI (A NUMBER, B VARCHAR2(10))");
        exec(*scott, "CREATE INDEX KI_B ON KI (B) PCTFREE 10 TABLESPACE USERS");
    }
    // Reads one row of placement and storage attributes for the named index from scott's
    // dictionary view; the name is pasted inside a quoted literal, and an empty result means scott
    // has no such index.
    Rows index(const std::string &name)
    {
        return rows(*scott, "SELECT TABLESPACE_NAME, PCT_FREE, INI_TRANS, INITIAL_EXTENT, "
                            "NEXT_EXTENT, LOGGING FROM USER_INDEXES WHERE INDEX_NAME = '" +
                                name + "'");
    }
    std::unique_ptr<vxsim::Session> scott;
};

TEST_F(KeyIndexTest, AlterIndexTakesSpaceAndPlacementOnlyWithRebuild)
{
    const struct
    {
        const char *sql, *error;
    } refused[] = {
        {"ALTER INDEX KI_B PCTFREE 20",
         "ORA-02243: invalid ALTER INDEX or ALTER MATERIALIZED VIEW option"},
        {"ALTER INDEX KI_B TABLESPACE TOOLS",
         "ORA-02243: invalid ALTER INDEX or ALTER MATERIALIZED VIEW option"},
        {"ALTER INDEX SCOTT.KI_B STORAGE(INITIAL 64K)",
         "ORA-02203: INITIAL storage options not allowed"},
    };
    for (const auto &r : refused)
        EXPECT_EQ(error(*scott, r.sql), r.error) << r.sql;
    // The refused statements left nothing behind: INITRANS 2, INITIAL 65536 and a null NEXT are
    // still the values from creation.
    EXPECT_EQ(index("KI_B"), (Rows{{"USERS", "10", "2", "65536", "<null>", "YES"}}));

    // INITRANS, NEXT and NOLOGGING are taken in place without REBUILD; 128K reads back as 131072,
    // that is 128 × 1024.
    exec(*scott, "ALTER INDEX SCOTT.KI_B INITRANS 4 STORAGE( NEXT 128K) NOLOGGING");
    EXPECT_EQ(index("KI_B"), (Rows{{"USERS", "10", "4", "65536", "131072", "NO"}}));
    // Under REBUILD the same PCTFREE, TABLESPACE and INITIAL that were refused above go through,
    // 32K becoming 32768, while INITRANS 4, NEXT and NOLOGGING from the in-place alter are kept.
    exec(*scott, "ALTER INDEX SCOTT.KI_B REBUILD\nPCTFREE 20\nTABLESPACE TOOLS\n"
                 "STORAGE(INITIAL 32K)");
    EXPECT_EQ(index("KI_B"), (Rows{{"TOOLS", "20", "4", "32768", "131072", "NO"}}));
}

TEST_F(KeyIndexTest, KeyIndexKeepsUsingIndexClausesAndGoesWithItsKey)
{
    // The key's new index takes the constraint's name and every USING INDEX value; NEXT stays null
    // because STORAGE gave only INITIAL.
    exec(*scott, "ALTER TABLE KI ADD CONSTRAINT KI_PK PRIMARY KEY (A) USING INDEX PCTFREE 30 "
                 "INITRANS 3 TABLESPACE TOOLS STORAGE(INITIAL 32K)");
    EXPECT_EQ(index("KI_PK"), (Rows{{"TOOLS", "30", "3", "32768", "<null>", "YES"}}));
    exec(*scott, "ALTER TABLE KI ADD CONSTRAINT KI_UK UNIQUE (B)"); // borrows KI_B
    // A REFERENCES with no column list points at KI's primary key, so KI_PK now has a foreign key
    // depending on it until KI_C is dropped.
    exec(*scott, "CREATE TABLE KI_C (A NUMBER CONSTRAINT KI_C_FK REFERENCES KI)");

    EXPECT_EQ(error(*scott, "ALTER TABLE KI DROP CONSTRAINT KI_PK"),
              "ORA-02273: this unique/primary key is referenced by some foreign keys");
    exec(*scott, "DROP TABLE KI_C");
    exec(*scott, "ALTER TABLE KI DROP CONSTRAINT KI_PK");
    exec(*scott, "ALTER TABLE KI DROP CONSTRAINT KI_UK");
    // KI_PK's own index left with its key, while KI_B, which KI_UK used, outlives KI_UK.
    EXPECT_EQ(rows(*scott, "SELECT INDEX_NAME FROM USER_INDEXES WHERE TABLE_NAME = 'KI'"),
              (Rows{{"KI_B"}}));
    // The name is free again for a key on other columns.
    exec(*scott, "ALTER TABLE KI ADD CONSTRAINT KI_PK PRIMARY KEY (A, B)");
    EXPECT_EQ(rows(*scott, "SELECT COLUMN_NAME FROM USER_IND_COLUMNS WHERE INDEX_NAME = 'KI_PK' "
                           "ORDER BY COLUMN_POSITION"),
              (Rows{{"A"}, {"B"}}));
}

} // namespace
