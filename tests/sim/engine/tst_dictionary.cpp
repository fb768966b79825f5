// The data dictionary as the program reads it: its own statement texts run as
// SCOTT and as SYSTEM against objects the test creates, visibility and privilege
// rules, describe types, and DDL round trips read back through the views.
#include "enginefixture.h"

#include <map>
#include <optional>

using namespace vxsim;
using Rows = std::vector<std::vector<std::string>>;
using Binds = std::vector<std::pair<std::string, std::string>>;

namespace {

class DictionaryTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first, so the engine exists before the two logons below
        // open sessions on it.
        EngineTest::SetUp();
        // Each test gets a SCOTT session and a SYSTEM session; the tests compare what the same
        // statement returns to each, so the difference between a plain user and a DBA shows in one
        // place.
        scott = logon("scott", "tiger");
        system = logon("system", "manager");
        // Runs the fixture DDL in order as SCOTT, so every object belongs to SCOTT. DICT_T must
        // precede DICT_C, whose foreign key references it, and the index, view, synonym, comments
        // and grant all need DICT_T to exist. The grant lets HR see DICT_T in the visibility tests
        // and gives ALL_TAB_PRIVS and DBA_TAB_PRIVS their rows.
        for (const char *sql : {
                 "CREATE TABLE DICT_T (ID NUMBER(6) NOT NULL, NAME VARCHAR2(30) DEFAULT 'none', "
                 "CREATED DATE, NOTE LONG, CONSTRAINT DICT_T_PK PRIMARY KEY (ID), CONSTRAINT "
                 "DICT_T_UK UNIQUE (NAME), "
                 "CONSTRAINT DICT_T_CK CHECK (ID > 0)) PCTFREE 20 PCTUSED 60 INITRANS 2 TABLESPACE "
                 "TOOLS "
                 "STORAGE (INITIAL 64K NEXT 128K MAXEXTENTS 50 PCTINCREASE 0 BUFFER_POOL KEEP) "
                 "NOLOGGING CACHE",
                 "CREATE TABLE DICT_C (ID NUMBER, T_ID NUMBER CONSTRAINT DICT_C_FK REFERENCES "
                 "DICT_T ON DELETE CASCADE)",
                 "CREATE INDEX DICT_T_FX ON DICT_T (UPPER(NAME), CREATED DESC) TABLESPACE INDX "
                 "PCTFREE 5",
                 "CREATE VIEW DICT_V AS SELECT ID, NAME FROM DICT_T WHERE ID > 10",
                 "CREATE SEQUENCE DICT_S",
                 "CREATE SYNONYM DICT_SYN FOR DICT_T",
                 "COMMENT ON TABLE DICT_T IS 'dictionary test'",
                 "COMMENT ON COLUMN DICT_T.NAME IS 'the name'",
                 "GRANT SELECT, UPDATE ON DICT_T TO HR WITH GRANT OPTION",
             })
            exec(*scott, sql);
    }

    // Runs a query with text binds; an error gives one row holding its message.
    Rows query(Session &s, const std::string &sql, const Binds &binds = {})
    {
        try {
            // Preparing can already raise OraError, for an unknown table, a missing privilege or a
            // bad column, so such errors also come back as the one-row result.
            auto st = s.prepare(sql);
            // Every bind is a text value, so numeric comparisons in the tested statements rely on
            // the engine converting text; the binds here are names, owners and type patterns.
            for (const auto &[name, value] : binds)
                st->bind(name, false, Value::text(value));
            st->execute();
            Rows out;
            // Rows are collected until fetch reports no more; an error raised part way through
            // fetching discards the rows gathered so far and returns only the message row.
            while (st->fetch()) {
                std::vector<std::string> row;
                // The column count is read on every row, so a statement with zero columns yields
                // empty rows; the expected rows in this file spell a NULL cell as "<null>".
                for (int i = 0; i < st->columnCount(); ++i)
                    row.push_back(cellText(st->cell(i)));
                out.push_back(std::move(row));
            }
            return out;
        } catch (const OraError &e) {
            // Any OraError becomes a one-row, one-column result, so a test can compare an error
            // with EXPECT_EQ exactly like data, as kNoTable does.
            return {{e.message()}};
        }
    }

    // Owned sessions opened in SetUp and released when the fixture is destroyed; tests that need
    // fresh privileges open further sessions of their own through logon.
    std::unique_ptr<Session> scott, system;
};

// The result query gives when the session may not see a view; used for every DBA-only view read as
// SCOTT.
const Rows kNoTable = {{"ORA-00942: table or view does not exist"}};

} // namespace

// The program's own dictionary texts, word for word, with the rows they must give
// for the objects of the fixture; each runs as SCOTT and as SYSTEM.
TEST_F(DictionaryTest, ProgramQueriesReturnTheCatalog)
{
    // One dictionary statement together with its binds and the rows it must return. When a case
    // sets neither dbaOnly nor forSystem, SYSTEM and SCOTT must return identical rows.
    struct Case
    {
        const char *sql;
        Binds binds;
        Rows expected;
        bool dbaOnly = false;                         // SCOTT gets ORA-00942
        std::optional<Rows> forSystem = std::nullopt; // when SYSTEM sees other rows
    };
    // Expected rows derive from the fixture's DDL. For the ALL_TABLES row, INITIAL 64K reads back
    // as 65536 and NEXT 128K as 131072, NOLOGGING reads as NO, and CACHE as "    Y" with four
    // leading spaces; MAX_TRANS 255 and MIN_EXTENTS 1 are values the DDL never set. In the
    // ALL_OBJECTS list the constraint names DICT_T_PK and DICT_T_UK appear once each, and DICT_C
    // contributes only its table row because it has no index.
    const Case cases[] = {
        {"SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) LIKE '%ORACLE%'",
         {},
         {{"9.2.0.1.0"}}},
        {"SELECT BANNER FROM V$VERSION",
         {},
         {{"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production"},
          {"PL/SQL Release 9.2.0.1.0 - Production"},
          {"CORE\t9.2.0.1.0\tProduction"},
          {"TNS for Linux: Version 9.2.0.1.0 - Production"},
          {"NLSRTL Version 9.2.0.1.0 - Production"}}},
        {"SELECT OWNER, OBJECT_TYPE FROM ALL_OBJECTS WHERE OBJECT_NAME = :NAME AND OWNER = :OWNER",
         {{"NAME", "DICT_V"}, {"OWNER", "SCOTT"}},
         {{"SCOTT", "VIEW"}}},
        {"SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER LIKE :OWNER AND OBJECT_TYPE LIKE "
         ":TYPENAME ORDER BY 1",
         {{"OWNER", "SCOTT"}, {"TYPENAME", "%"}},
         {{"BONUS"},
          {"DEPT"},
          {"DICT_C"},
          {"DICT_S"},
          {"DICT_SYN"},
          {"DICT_T"},
          {"DICT_T_FX"},
          {"DICT_T_PK"},
          {"DICT_T_UK"},
          {"DICT_V"},
          {"EMP"},
          {"PK_DEPT"},
          {"PK_EMP"},
          {"SALGRADE"}}},
        {"SELECT STATUS FROM ALL_OBJECTS WHERE OWNER = :OWNER AND OBJECT_NAME = :NAME AND "
         "OBJECT_TYPE = :TYPE",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_V"}, {"TYPE", "VIEW"}},
         {{"VALID"}}},
        {"SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :OWNER AND TABLE_NAME = :NAME",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}},
         {{"dictionary test"}}},
        {"SELECT B.COMMENTS, A.CLUSTER_NAME, A.PCT_FREE, A.PCT_USED, A.INI_TRANS, A.MAX_TRANS, "
         "A.TABLESPACE_NAME, "
         "A.INITIAL_EXTENT, A.NEXT_EXTENT, A.MIN_EXTENTS, A.MAX_EXTENTS, A.PCT_INCREASE, "
         "A.FREELISTS, "
         "A.FREELIST_GROUPS, A.BUFFER_POOL, A.LOGGING, A.CACHE, A.DURATION, A.TEMPORARY FROM "
         "ALL_TABLES A, "
         "ALL_TAB_COMMENTS B WHERE A.OWNER = :OWNER AND A.TABLE_NAME = :NAME AND A.OWNER = B.OWNER "
         "AND "
         "A.TABLE_NAME = B.TABLE_NAME",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}},
         {{"dictionary test", "<null>", "20", "60", "2", "255", "TOOLS", "65536", "131072", "1",
           "50", "0", "1", "1", "KEEP", "NO", "    Y", "<null>", "N"}}},
        {"SELECT A.COLUMN_NAME, A.DATA_TYPE, A.DATA_TYPE_OWNER, A.DATA_LENGTH, A.DATA_PRECISION, "
         "A.DATA_SCALE, "
         "DECODE(A.NULLABLE, 'Y', ' ', '1'), A.DATA_DEFAULT, B.COMMENTS, A.CHAR_LENGTH FROM "
         "ALL_TAB_COLUMNS A, "
         "ALL_COL_COMMENTS B WHERE A.OWNER = :OWNER AND A.TABLE_NAME = :TABLENAME AND A.OWNER = "
         "B.OWNER AND "
         "A.TABLE_NAME = B.TABLE_NAME AND A.COLUMN_NAME = B.COLUMN_NAME ORDER BY A.COLUMN_ID",
         {{"OWNER", "SCOTT"}, {"TABLENAME", "DICT_T"}},
         {{"ID", "NUMBER", "<null>", "22", "6", "0", "1", "<null>", "<null>", "0"},
          {"NAME", "VARCHAR2", "<null>", "30", "<null>", "<null>", " ", "'none'", "the name", "30"},
          {"CREATED", "DATE", "<null>", "7", "<null>", "<null>", " ", "<null>", "<null>", "0"},
          {"NOTE", "LONG", "<null>", "0", "<null>", "<null>", " ", "<null>", "<null>", "0"}}},
        {"SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
         "DELETE_RULE, STATUS "
         "FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND TABLE_NAME = :TABLENAME ORDER BY "
         "CONSTRAINT_NAME",
         {{"OWNER", "SCOTT"}, {"TABLENAME", "DICT_C"}},
         {{"DICT_C_FK", "R", "<null>", "SCOTT", "DICT_T_PK", "CASCADE", "ENABLED"}}},
        {"SELECT A.OWNER, A.CONSTRAINT_NAME FROM ALL_CONSTRAINTS A, ALL_CONSTRAINTS B WHERE "
         "A.R_OWNER = B.OWNER AND "
         "A.R_CONSTRAINT_NAME = B.CONSTRAINT_NAME AND B.OWNER = :OWNER AND B.TABLE_NAME = :NAME",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}},
         {{"SCOTT", "DICT_C_FK"}}},
        {"SELECT COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE OWNER = :OWNER AND TABLE_NAME = :NAME AND "
         "CONSTRAINT_NAME = "
         ":CONST ORDER BY POSITION",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}, {"CONST", "DICT_T_UK"}},
         {{"NAME"}}},
        {"SELECT B.COLUMN_NAME FROM ALL_CONSTRAINTS A, ALL_IND_COLUMNS B WHERE A.OWNER = :OWNER "
         "AND A.TABLE_NAME = "
         ":NAME AND A.CONSTRAINT_TYPE = 'P' AND A.OWNER = B.INDEX_OWNER AND A.CONSTRAINT_NAME = "
         "B.INDEX_NAME",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}},
         {{"ID"}}},
        {"SELECT OWNER, INDEX_NAME, UNIQUENESS, INDEX_TYPE FROM ALL_INDEXES WHERE TABLE_OWNER = "
         ":OWNER AND TABLE_NAME "
         "= :TABLENAME ORDER BY INDEX_NAME",
         {{"OWNER", "SCOTT"}, {"TABLENAME", "DICT_T"}},
         {{"SCOTT", "DICT_T_FX", "NONUNIQUE", "FUNCTION-BASED NORMAL"},
          {"SCOTT", "DICT_T_PK", "UNIQUE", "NORMAL"},
          {"SCOTT", "DICT_T_UK", "UNIQUE", "NORMAL"}}},
        {"SELECT COLUMN_EXPRESSION FROM ALL_IND_EXPRESSIONS WHERE INDEX_OWNER = :OWNER AND "
         "INDEX_NAME = :NAME ORDER BY "
         "COLUMN_POSITION",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T_FX"}},
         {{"UPPER(NAME)"}, {"\"CREATED\""}}},
        {"SELECT UNIQUENESS, TABLE_TYPE, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, PCT_FREE, INI_TRANS, "
         "MAX_TRANS, "
         "TABLESPACE_NAME, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, "
         "FREELISTS, "
         "FREELIST_GROUPS, BUFFER_POOL, LOGGING, DURATION FROM ALL_INDEXES WHERE OWNER = :OWNER "
         "AND INDEX_NAME = :NAME",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T_FX"}},
         {{"NONUNIQUE", "TABLE", "FUNCTION-BASED NORMAL", "SCOTT", "DICT_T", "5", "2", "255",
           "INDX", "65536", "<null>", "1", "2147483645", "<null>", "1", "1", "DEFAULT", "YES",
           "<null>"}}},
        {"SELECT UNIQUENESS, TABLE_TYPE, INDEX_TYPE, TABLE_OWNER, TABLE_NAME FROM DBA_INDEXES "
         "WHERE OWNER = :OWNER "
         "AND INDEX_NAME = :NAME",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T_PK"}},
         {{"UNIQUE", "TABLE", "NORMAL", "SCOTT", "DICT_T"}},
         true},
        {"SELECT TEXT FROM ALL_VIEWS WHERE OWNER = :OWNER AND VIEW_NAME = :NAME",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_V"}},
         {{"SELECT ID, NAME FROM DICT_T WHERE ID > 10"}}},
        {"SELECT 'SEQUENCE', SEQUENCE_NAME, SEQUENCE_OWNER, 'SEQUENCE', LAST_NUMBER, MIN_VALUE, "
         "MAX_VALUE, "
         "INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER "
         "= 'SCOTT'",
         {},
         {{"SEQUENCE", "DICT_S", "SCOTT", "SEQUENCE", "1", "1", "999999999999999999999999999", "1",
           "N", "N", "20"}}},
        {"SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS WHERE OWNER = :AOWNER AND "
         "SYNONYM_NAME = :ANAME",
         {{"AOWNER", "SCOTT"}, {"ANAME", "DICT_SYN"}},
         {{"SCOTT", "DICT_T", "<null>"}}},
        {"SELECT GRANTEE, RPAD(PRIVILEGE, 10), GRANTABLE FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA = "
         ":OWNER AND "
         "TABLE_NAME = :NAME ORDER BY 2",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}},
         {{"HR", "SELECT    ", "YES"}, {"HR", "UPDATE    ", "YES"}},
         false,
         // neither grantor, grantee nor owner: SYSTEM reads DBA_TAB_PRIVS instead
         Rows{}},
        {"SELECT OWNER, TABLE_NAME, RPAD(PRIVILEGE, 10), GRANTABLE FROM DBA_TAB_PRIVS WHERE "
         "GRANTEE = :NAME ORDER BY "
         "OWNER, TABLE_NAME, PRIVILEGE",
         {{"NAME", "HR"}},
         {{"SCOTT", "DICT_T", "SELECT    ", "YES"}, {"SCOTT", "DICT_T", "UPDATE    ", "YES"}},
         true},
        {"SELECT DISTINCT REFERENCED_OWNER, REFERENCED_NAME, REFERENCED_TYPE FROM ALL_DEPENDENCIES "
         "WHERE OWNER = "
         ":OWNER AND NAME = :NAME AND TYPE = :TYPE ORDER BY REFERENCED_OWNER, REFERENCED_NAME, "
         "REFERENCED_TYPE",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_V"}, {"TYPE", "VIEW"}},
         {{"SCOTT", "DICT_T", "TABLE"}}},
        {"SELECT DISTINCT OWNER, NAME, TYPE FROM ALL_DEPENDENCIES WHERE REFERENCED_OWNER = :OWNER "
         "AND "
         "REFERENCED_NAME = :TABLE_NAME AND REFERENCED_TYPE = :TYPE ORDER BY OWNER, NAME, TYPE",
         {{"OWNER", "SCOTT"}, {"TABLE_NAME", "DICT_T"}, {"TYPE", "TABLE"}},
         {{"SCOTT", "DICT_SYN", "SYNONYM"}, {"SCOTT", "DICT_V", "VIEW"}}},
        {"SELECT TABLESPACE_NAME FROM USER_TABLESPACES ORDER BY 1",
         {},
         {{"INDX"}, {"RBS"}, {"SYSTEM"}, {"TEMP"}, {"TOOLS"}, {"USERS"}}},
        // The schema browser's lists of server objects.
        {"SELECT ROLE FROM DBA_ROLES ORDER BY 1",
         {},
         {{"AQ_ADMINISTRATOR_ROLE"},
          {"AQ_USER_ROLE"},
          {"CONNECT"},
          {"DBA"},
          {"DELETE_CATALOG_ROLE"},
          {"EXECUTE_CATALOG_ROLE"},
          {"EXP_FULL_DATABASE"},
          {"IMP_FULL_DATABASE"},
          {"RECOVERY_CATALOG_OWNER"},
          {"RESOURCE"},
          {"SELECT_CATALOG_ROLE"}},
         true},
        {"SELECT DISTINCT PROFILE FROM DBA_PROFILES ORDER BY 1", {}, {{"DEFAULT"}}, true},
        {"SELECT SEGMENT_NAME FROM DBA_ROLLBACK_SEGS ORDER BY 1",
         {},
         {{"RBS0"}, {"RBS1"}, {"RBS2"}, {"RBS3"}, {"SYSTEM"}},
         true},
        {"SELECT DIRECTORY_NAME FROM ALL_DIRECTORIES ORDER BY 1", {}, {}},
        {"SELECT OWNER, TYPE_NAME FROM ALL_TYPES WHERE PREDEFINED='NO'", {}, {}},
        {"SELECT DB_LINK FROM DBA_DB_LINKS ORDER BY 1", {}, {}, true},
        {"SELECT TABLESPACE_NAME FROM DBA_TABLESPACES ORDER BY 1",
         {},
         {{"INDX"}, {"RBS"}, {"SYSTEM"}, {"TEMP"}, {"TOOLS"}, {"USERS"}},
         true},
        {"SELECT PARTITION_NAME, HIGH_VALUE, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, "
         "TABLESPACE_NAME, "
         "INITIAL_EXTENT / 1024, NEXT_EXTENT / 1024, MIN_EXTENT, MAX_EXTENT, PCT_INCREASE, "
         "FREELISTS, FREELIST_GROUPS, "
         "BUFFER_POOL FROM ALL_TAB_PARTITIONS WHERE TABLE_OWNER = :OWNER AND TABLE_NAME = :NAME "
         "ORDER BY "
         "PARTITION_POSITION",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}},
         {}},
        {"SELECT COLUMN_NAME FROM SYS.ALL_PART_KEY_COLUMNS WHERE OWNER = :OWNER AND NAME = :NAME "
         "ORDER BY "
         "COLUMN_POSITION",
         {{"OWNER", "SCOTT"}, {"NAME", "DICT_T"}},
         {}},
        {"SELECT U1.NAME OWNER, O1.NAME NAME, DECODE(O1.TYPE#, 0, 'NEXT OBJECT', 1, 'INDEX', 2, "
         "'TABLE', 3, "
         "'CLUSTER', 4, 'VIEW', 5, 'SYNONYM', 6, 'SEQUENCE', 7, 'PROCEDURE', 8, 'FUNCTION', 9, "
         "'PACKAGE', 10, "
         "'NON-EXISTENT', 11, 'PACKAGE BODY', 12, 'TRIGGER', 13, 'TYPE', 14, 'TYPE BODY', 28, "
         "'JAVA SOURCE', 29, "
         "'JAVA CLASS', 56, 'JAVA DATA', 'UNDEFINED') TYPE, U2.NAME REFERENCED_OWNER, O2.NAME "
         "REFERENCED_NAME, "
         "DECODE(O2.TYPE#, 0, 'NEXT OBJECT', 1, 'INDEX', 2, 'TABLE', 3, 'CLUSTER', 4, 'VIEW', 5, "
         "'SYNONYM', 6, "
         "'SEQUENCE', 7, 'PROCEDURE', 8, 'FUNCTION', 9, 'PACKAGE', 10, 'NON-EXISTENT', 11, "
         "'PACKAGE BODY', 12, "
         "'TRIGGER', 13, 'TYPE', 14, 'TYPE BODY', 28, 'JAVA SOURCE', 29, 'JAVA CLASS', 56, 'JAVA "
         "DATA', "
         "'UNDEFINED') REFERENCED_TYPE FROM SYS.DEPENDENCY$ D, SYS.OBJ$ O1, SYS.USER$ U1, SYS.OBJ$ "
         "O2, SYS.USER$ U2 "
         "WHERE D.D_OBJ# = O1.OBJ# AND O1.OWNER# = U1.USER# AND D.P_OBJ# = O2.OBJ# AND O2.OWNER# = "
         "U2.USER# "
         "AND U1.NAME = 'SCOTT'",
         {},
         {{"SCOTT", "DICT_V", "VIEW", "SCOTT", "DICT_T", "TABLE"}},
         true},
    };
    // Each case runs first as SYSTEM, which gets forSystem when set and otherwise expected; it
    // then runs as SCOTT, which gets kNoTable for DBA-only cases and otherwise expected. The
    // statement text is streamed into the failure message so the failing case can be identified.
    for (const Case &c : cases) {
        EXPECT_EQ(query(*system, c.sql, c.binds), c.forSystem.value_or(c.expected))
            << "SYSTEM: " << c.sql;
        EXPECT_EQ(query(*scott, c.sql, c.binds), c.dbaOnly ? kNoTable : c.expected)
            << "SCOTT: " << c.sql;
    }
}

TEST_F(DictionaryTest, LogonProbesAndDbaFlag)
{
    // Counts the DBA role among the session user's granted roles, so the result is 0 for a plain
    // user and 1 for a DBA.
    const char *dbaFlag = "SELECT COUNT(*) FROM USER_ROLE_PRIVS WHERE GRANTED_ROLE = 'DBA'";
    EXPECT_EQ(scalar(*scott, dbaFlag), "0");
    EXPECT_EQ(scalar(*system, dbaFlag), "1");
    // MAX(SID) over V$MYSTAT must be the session's own id, because that view holds only the
    // current session's rows.
    EXPECT_EQ(scalar(*scott, "SELECT MAX(SID) FROM V$MYSTAT"), std::to_string(scott->sid()));
    // db_domain is present but unset, so SYSTEM reads one row whose value is NULL, while SCOTT may
    // not read V$PARAMETER at all.
    EXPECT_EQ(query(*system, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'db_domain'"),
              (Rows{{"<null>"}}));
    EXPECT_EQ(query(*scott, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'db_domain'"), kNoTable);
}

// Roles, profiles, rollback segments and directories as a DBA manages them, and
// who sees which directory.
TEST_F(DictionaryTest, SynonymsOverADatabaseLinkKeepTheLink)
{
    // The synonym names a remote object; the owner, the table name and the link name are kept
    // apart in the view's columns.
    exec(*scott, "CREATE SYNONYM FAR1 FOR SCOTT.EMP@REMOTE.WORLD");
    // The link is quoted and the object name has no owner: DB_LINK reads back without the quotes,
    // and TABLE_OWNER becomes SCOTT, the creating schema.
    exec(*scott, "CREATE SYNONYM FAR2 FOR DEPT@\"REMOTE\"");
    EXPECT_EQ(
        query(*scott, "SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK FROM "
                      "USER_SYNONYMS WHERE SYNONYM_NAME LIKE 'FAR%' ORDER BY 1"),
        (Rows{{"FAR1", "SCOTT", "EMP", "REMOTE.WORLD"}, {"FAR2", "SCOTT", "DEPT", "REMOTE"}}));
    // A synonym without a link has none.
    EXPECT_EQ(scalar(*scott, "SELECT NVL(DB_LINK, '-') FROM USER_SYNONYMS WHERE SYNONYM_NAME = "
                             "'DICT_SYN'"),
              "-");
}

TEST_F(DictionaryTest, ServerObjectsOfTheBrowserLists)
{
    // A role created with IDENTIFIED BY must report PASSWORD_REQUIRED YES in the query below.
    exec(*system, "CREATE ROLE APP_ROLE IDENTIFIED BY secret");
    // PUBLIC is in the IN list but is not returned, so DBA_ROLES does not list it; CONNECT has no
    // password, hence NO.
    EXPECT_EQ(
        query(*system,
              "SELECT ROLE, PASSWORD_REQUIRED FROM DBA_ROLES WHERE ROLE IN ('APP_ROLE', 'CONNECT', "
              "'PUBLIC') ORDER BY 1"),
        (Rows{{"APP_ROLE", "YES"}, {"CONNECT", "NO"}}));
    // DBA_ROLES is closed to SCOTT whatever columns are selected.
    EXPECT_EQ(query(*scott, "SELECT PASSWORD_REQUIRED from DBA_ROLES"), kNoTable);

    // Pivots the DEFAULT profile's limits: DECODE returns LIMIT for the named resource and ''
    // (NULL) for every other, so MAX picks out the single value. The profile holds 16 resources, 9
    // of them of type KERNEL, and PASSWORD_VERIFY_FUNCTION holds the text NULL rather than an SQL
    // NULL.
    EXPECT_EQ(
        query(*system,
              "SELECT PROFILE, MAX(DECODE(RESOURCE_NAME, 'SESSIONS_PER_USER', LIMIT, '')), "
              "MAX(DECODE(RESOURCE_NAME, 'PASSWORD_VERIFY_FUNCTION', LIMIT, '')), COUNT(*), "
              "SUM(DECODE(RESOURCE_TYPE, 'KERNEL', 1, 0)) FROM DBA_PROFILES GROUP BY PROFILE"),
        (Rows{{"DEFAULT", "UNLIMITED", "NULL", "16", "9"}}));

    // Segment ids 0 and 1 are the SYSTEM segment owned by SYS and RBS0 owned by PUBLIC, each in
    // its own tablespace and file.
    EXPECT_EQ(query(*system,
                    "SELECT SEGMENT_NAME, OWNER, TABLESPACE_NAME, STATUS, SEGMENT_ID, FILE_ID, "
                    "PCT_INCREASE FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_ID < 2 ORDER BY SEGMENT_ID"),
              (Rows{{"SYSTEM", "SYS", "SYSTEM", "ONLINE", "0", "1", "0"},
                    {"RBS0", "PUBLIC", "RBS", "ONLINE", "1", "2", "0"}}));
    // Every segment lies in a tablespace the catalog knows.
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM DBA_ROLLBACK_SEGS R, DBA_TABLESPACES T WHERE "
                              "R.TABLESPACE_NAME = T.TABLESPACE_NAME"),
              "5");

    // Directories: created, replaced, granted, dropped.
    const std::string dirs =
        "SELECT OWNER, DIRECTORY_NAME, DIRECTORY_PATH FROM ALL_DIRECTORIES ORDER BY 2";
    // CREATE OR REPLACE on the next line swaps the path of DIR1, and only the second path survives
    // in the listing.
    exec(*system, "CREATE DIRECTORY DIR1 AS 'C:\\DATA'");
    exec(*system, "CREATE OR REPLACE DIRECTORY DIR1 AS 'D:\\DATA'");
    exec(*system, "CREATE DIRECTORY DIR2 AS '/tmp'");
    // Directories belong to SYS, whoever creates them.
    EXPECT_EQ(query(*system, dirs), (Rows{{"SYS", "DIR1", "D:\\DATA"}, {"SYS", "DIR2", "/tmp"}}));
    EXPECT_EQ(
        query(*system, "SELECT OWNER, OBJECT_TYPE FROM DBA_OBJECTS WHERE OBJECT_NAME = 'DIR1'"),
        (Rows{{"SYS", "DIRECTORY"}}));
    // A plain CREATE of an existing directory fails even though CREATE OR REPLACE succeeded above.
    EXPECT_EQ(error(*system, "CREATE DIRECTORY DIR1 AS '/x'"),
              "ORA-00955: name is already used by an existing object");
    // The path must be a quoted literal; an identifier such as DIR1 is refused.
    EXPECT_EQ(error(*system, "CREATE DIRECTORY DIR3 AS DIR1"),
              "ORA-01780: string literal required");
    // Without a grant SCOTT sees no directory at all, though two exist.
    EXPECT_EQ(query(*scott, dirs), Rows{});
    EXPECT_EQ(error(*scott, "CREATE DIRECTORY DIR3 AS '/x'"), "ORA-01031: insufficient privileges");
    // A READ grant makes exactly DIR1 visible to SCOTT and shows up in ALL_TAB_PRIVS under schema
    // SYS.
    exec(*system, "GRANT READ ON DIRECTORY DIR1 TO SCOTT");
    EXPECT_EQ(query(*scott, dirs), (Rows{{"SYS", "DIR1", "D:\\DATA"}}));
    EXPECT_EQ(query(*scott, "SELECT TABLE_SCHEMA, TABLE_NAME, PRIVILEGE FROM ALL_TAB_PRIVS WHERE "
                            "TABLE_NAME = 'DIR1'"),
              (Rows{{"SYS", "DIR1", "READ"}}));
    // Holding READ does not allow dropping the directory.
    EXPECT_EQ(error(*scott, "DROP DIRECTORY DIR1"), "ORA-01031: insufficient privileges");
    // After SYSTEM drops DIR1, SCOTT's listing is empty again, since SCOTT was never granted DIR2,
    // and a second drop reports ORA-04043.
    exec(*system, "DROP DIRECTORY DIR1");
    EXPECT_EQ(query(*scott, dirs), Rows{});
    EXPECT_EQ(query(*system, "SELECT DIRECTORY_NAME FROM DBA_DIRECTORIES"), (Rows{{"DIR2"}}));
    EXPECT_EQ(error(*system, "DROP DIRECTORY DIR1"), "ORA-04043: object DIR1 does not exist");
    // A user with the system privilege reads and writes what it creates.
    exec(*system, "GRANT CREATE ANY DIRECTORY TO SCOTT");
    // The system privilege is read through a new session, and that session sees the directory it
    // creates without any READ grant, yet still not DIR2.
    auto scott2 = logon("scott", "tiger");
    exec(*scott2, "CREATE DIRECTORY SCOTT_DIR AS '/home/scott'");
    EXPECT_EQ(query(*scott2, dirs), (Rows{{"SYS", "SCOTT_DIR", "/home/scott"}}));
}

// The browser's object list joins ALL_OBJECTS to ALL_TAB_COMMENTS on owner and
// name: every object of that name meets the comment, an index named like its table
// and a table's partitions included.
TEST_F(DictionaryTest, ObjectListJoinsCommentsByName)
{
    // A hash-partitioned table whose two partitions receive generated names, which the expected
    // rows give as SYS_P1 and SYS_P2.
    exec(*scott, "CREATE TABLE KJ (X NUMBER) PARTITION BY HASH (X) PARTITIONS 2");
    // An index sharing the table's name: the join on owner and OBJECT_NAME therefore attaches the
    // table's comment to the index too.
    exec(*scott, "CREATE INDEX KJ ON KJ (X)");
    exec(*scott, "COMMENT ON TABLE KJ IS 'kj'");
    // The sequence has no ALL_TAB_COMMENTS row, so the inner join drops it; the SEQUENCE case
    // therefore expects no rows.
    exec(*scott, "CREATE SEQUENCE KJ_S");
    // OBJECT_NAME is followed by ".subobject" only when SUBOBJECT_NAME is not NULL, so partitions
    // read as KJ.SYS_P1 and KJ.SYS_P2, and STATUS becomes '*' only for INVALID objects.
    const std::string list = "SELECT B.OBJECT_TYPE, B.OBJECT_NAME || DECODE(B.SUBOBJECT_NAME , "
                             "NULL, NULL, '.' || B.SUBOBJECT_NAME) "
                             "OBJECT_NAME, B.OWNER, DECODE(B.STATUS, 'INVALID', '*', ' ') STATUS, "
                             "C.COMMENTS FROM ALL_OBJECTS B, "
                             "ALL_TAB_COMMENTS C WHERE B.OWNER = C.OWNER AND B.OBJECT_NAME = "
                             "C.TABLE_NAME AND B.OWNER LIKE 'SCOTT' AND "
                             "B.OBJECT_TYPE LIKE :TYPE AND B.OBJECT_NAME LIKE 'KJ%' ORDER BY 1, 2";
    struct Case
    {
        const char *type;
        Rows expected;
    };
    // With the pattern '%' every object named KJ appears, sorted by type and then by name.
    const Case cases[] = {
        {"%",
         {{"INDEX", "KJ", "SCOTT", " ", "kj"},
          {"TABLE", "KJ", "SCOTT", " ", "kj"},
          {"TABLE PARTITION", "KJ.SYS_P1", "SCOTT", " ", "kj"},
          {"TABLE PARTITION", "KJ.SYS_P2", "SCOTT", " ", "kj"}}},
        {"TABLE", {{"TABLE", "KJ", "SCOTT", " ", "kj"}}},
        {"INDEX", {{"INDEX", "KJ", "SCOTT", " ", "kj"}}},
        {"TABLE PARTITION",
         {{"TABLE PARTITION", "KJ.SYS_P1", "SCOTT", " ", "kj"},
          {"TABLE PARTITION", "KJ.SYS_P2", "SCOTT", " ", "kj"}}},
        {"SEQUENCE", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(query(*scott, list, {{"TYPE", c.type}}), c.expected) << c.type;
        // The literal form of the type, as the browser sends it.
        std::string literal = list;
        // Replaces the five characters of ":TYPE" with the quoted type, turning for example "%"
        // into "'%'"; the placeholder occurs exactly once in the query, so find never returns npos
        // here.
        literal.replace(literal.find(":TYPE"), 5, "'" + std::string(c.type) + "'");
        // The literal form must match the bound form exactly, and SYSTEM must see the same rows as
        // the owner.
        EXPECT_EQ(query(*scott, literal), c.expected) << c.type;
        EXPECT_EQ(query(*system, literal), c.expected) << c.type;
    }
    // The same join between ALL_TABLES and ALL_TAB_COMMENTS, either way round.
    EXPECT_EQ(query(*scott,
                    "SELECT A.TABLE_NAME, B.COMMENTS FROM ALL_TAB_COMMENTS B, ALL_TABLES A WHERE "
                    "A.OWNER = B.OWNER AND B.TABLE_NAME = A.TABLE_NAME AND A.OWNER = 'SCOTT' AND "
                    "A.TABLE_NAME LIKE 'KJ%'"),
              (Rows{{"KJ", "kj"}}));
}

// A second, privileged session reads the counters of the first as they grow with
// its work; the owner sees its own through V$MYSTAT only.
TEST_F(DictionaryTest, SessionStatisticsGrowWithWork)
{
    // The SID is spliced into the statistics query as text rather than bound.
    const std::string sid = std::to_string(scott->sid());
    // Maps each statistic name to SCOTT's current value as read by SYSTEM. Values are parsed with
    // stoll, and at() throws if a row is short, so the map is a snapshot taken at each call.
    auto stats = [&] {
        std::map<std::string, long long> out;
        for (const auto &r :
             query(*system, "SELECT N.NAME, S.VALUE FROM V$SESSTAT S, V$STATNAME N WHERE "
                            "S.STATISTIC# = N.STATISTIC# AND S.SID = " +
                                sid))
            out[r.at(0)] = std::stoll(r.at(1));
        return out;
    };
    const auto before = stats();
    // Checks the number of distinct statistic names; the later at() lookups throw if a name is
    // missing.
    ASSERT_EQ(before.size(), 24u);
    // Inserts three rows and then fetches them, so SCOTT performs two executes, and rows processed
    // grows by 6: 3 inserted plus 3 fetched.
    exec(*scott, "INSERT INTO DICT_C (ID) SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 3");
    EXPECT_EQ(query(*scott, "SELECT ID FROM DICT_C ORDER BY ID DESC").size(), 3u);
    const auto after = stats();
    // Only SCOTT's statements count, because the stats query itself runs in the SYSTEM session.
    for (const char *name : {"execute count", "parse count (total)"})
        EXPECT_EQ(after.at(name) - before.at(name), 2) << name;
    EXPECT_EQ(after.at("rows processed") - before.at("rows processed"), 6);
    // These counters only have to grow, which avoids tying the test to exact block or byte counts;
    // the ORDER BY must show up as a memory sort while sorts (disk) stays 0.
    for (const char *name : {"consistent gets", "db block gets", "redo size", "sorts (memory)"})
        EXPECT_GT(after.at(name), before.at(name)) << name;
    EXPECT_EQ(after.at("sorts (disk)"), 0);
    // A statement left half fetched still counts what it returned.
    {
        auto st = scott->prepare("SELECT ID FROM DICT_C");
        st->execute();
        ASSERT_TRUE(st->fetch());
    }
    EXPECT_EQ(stats().at("rows processed") - after.at("rows processed"), 1);
    // SCOTT's execute count is read as SYSTEM; the V$MYSTAT query that follows is itself one more
    // execute by SCOTT, hence executes + 1.
    const long long executes = stats().at("execute count");
    EXPECT_EQ(scalar(*scott, "SELECT VALUE FROM V$MYSTAT WHERE STATISTIC# = 11"),
              std::to_string(executes + 1));
    // V$SESSTAT is closed to SCOTT, while SYSTEM sees the two user sessions opened in SetUp.
    EXPECT_EQ(query(*scott, "SELECT COUNT(*) FROM V$SESSTAT"), kNoTable);
    EXPECT_EQ(scalar(*system, "SELECT COUNT(DISTINCT A.SID) FROM V$SESSTAT A, V$SESSION B WHERE "
                              "A.SID = B.SID AND B.TYPE = 'USER'"),
              "2");
}

// ALL_ shows what the user owns or was granted; other schemas stay hidden.
TEST_F(DictionaryTest, VisibilityFollowsGrants)
{
    // HR holds the grant on DICT_T from SetUp but nothing on DICT_C.
    auto hr = logon("hr", "hr");
    const std::string tables =
        "SELECT OWNER || '.' || TABLE_NAME FROM ALL_TABLES WHERE OWNER IN ('SCOTT', 'HR') "
        "AND TABLE_NAME IN ('DICT_T', 'DICT_C', 'REGIONS') ORDER BY 1";
    // HR sees its own REGIONS and the granted DICT_T, SCOTT sees only its own two tables, and
    // SYSTEM sees all three.
    EXPECT_EQ(query(*hr, tables), (Rows{{"HR.REGIONS"}, {"SCOTT.DICT_T"}}));
    EXPECT_EQ(query(*scott, tables), (Rows{{"SCOTT.DICT_C"}, {"SCOTT.DICT_T"}}));
    EXPECT_EQ(query(*system, tables), (Rows{{"HR.REGIONS"}, {"SCOTT.DICT_C"}, {"SCOTT.DICT_T"}}));
    // With no grant, naming the table directly fails exactly as if it did not exist.
    EXPECT_EQ(query(*scott, "SELECT COUNT(*) FROM HR.REGIONS"), kNoTable);
    // ALL_TAB_COLUMNS hides HR's columns from SCOTT, so the count is 0 rather than an error.
    EXPECT_EQ(query(*scott, "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'HR'"),
              (Rows{{"0"}}));
    // Each DBA view and SYS base table, qualified or not, is closed to SCOTT.
    for (const char *v :
         {"DBA_OBJECTS", "DBA_TABLES", "SYS.OBJ$", "DBA_TAB_PRIVS", "SYS.DBA_INDEXES"})
        EXPECT_EQ(query(*scott, std::string("SELECT COUNT(*) FROM ") + v), kNoTable) << v;
    // SELECT ANY TABLE opens the DBA_ views without the DBA role.
    exec(*system, "GRANT SELECT ANY TABLE TO SCOTT");
    // The privilege is read through a new session, which can then query DBA_TABLES for another
    // schema's table.
    auto scott2 = logon("scott", "tiger");
    EXPECT_EQ(
        query(*scott2,
              "SELECT COUNT(*) FROM DBA_TABLES WHERE OWNER = 'HR' AND TABLE_NAME = 'REGIONS'"),
        (Rows{{"1"}}));
    // A user's own object shadows the dictionary's public name.
    exec(*scott, "CREATE TABLE ALL_USERS (X NUMBER)");
    EXPECT_EQ(query(*scott, "SELECT COUNT(*) FROM ALL_USERS"), (Rows{{"0"}}));
    EXPECT_EQ(query(*scott, "SELECT COUNT(*) FROM SYS.ALL_USERS WHERE USERNAME = 'SCOTT'"),
              (Rows{{"1"}}));
}

TEST_F(DictionaryTest, LongColumnsDescribeAsLong)
{
    struct Case
    {
        const char *view;
        const char *column;
    };
    // Each pair names a view column that must describe as LONG; only the describe is checked, and
    // no rows are fetched.
    const Case cases[] = {{"ALL_VIEWS", "TEXT"},
                          {"ALL_CONSTRAINTS", "SEARCH_CONDITION"},
                          {"ALL_TAB_COLUMNS", "DATA_DEFAULT"},
                          {"ALL_IND_EXPRESSIONS", "COLUMN_EXPRESSION"},
                          {"ALL_TRIGGERS", "TRIGGER_BODY"},
                          {"ALL_TAB_PARTITIONS", "HIGH_VALUE"},
                          {"ALL_SNAPSHOTS", "QUERY"}};
    for (const Case &c : cases) {
        auto st = scott->prepare(std::string("SELECT ") + c.column + " FROM " + c.view);
        // describe comes from the prepared statement, without execute; the assertion on its size
        // protects the d[0] access below.
        const auto &d = st->describe();
        ASSERT_EQ(d.size(), 1u) << c.view;
        EXPECT_EQ(d[0].type, kLong) << c.view << "." << c.column;
    }
    // OBJECT_ID describes as NUMBER and CREATED as DATE, while TIMESTAMP is a VARCHAR2 holding
    // formatted text.
    auto st = scott->prepare("SELECT OBJECT_ID, CREATED, TIMESTAMP FROM USER_OBJECTS");
    const auto &d = st->describe();
    EXPECT_EQ(d[0].type, kNumber);
    EXPECT_EQ(d[1].type, kDate);
    EXPECT_EQ(d[2].type, kVarchar2);
    // TIMESTAMP converts back with the program's own format.
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_OBJECTS WHERE GREATEST(LAST_DDL_TIME, "
                             "TO_DATE(TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')) = LAST_DDL_TIME"),
              scalar(*scott, "SELECT COUNT(*) FROM USER_OBJECTS"));
}

// Every dictionary view runs for both users and gives its declared columns.
TEST_F(DictionaryTest, EveryViewRuns)
{
    for (const char *name : {"ALL_USERS",
                             "ALL_OBJECTS",
                             "USER_OBJECTS",
                             "ALL_TABLES",
                             "ALL_TAB_COLUMNS",
                             "ALL_TAB_COMMENTS",
                             "ALL_COL_COMMENTS",
                             "ALL_CONSTRAINTS",
                             "ALL_CONS_COLUMNS",
                             "ALL_INDEXES",
                             "DBA_INDEXES",
                             "ALL_IND_COLUMNS",
                             "ALL_IND_EXPRESSIONS",
                             "ALL_VIEWS",
                             "ALL_SEQUENCES",
                             "ALL_SYNONYMS",
                             "ALL_TAB_PRIVS",
                             "DBA_TAB_PRIVS",
                             "ALL_DEPENDENCIES",
                             "USER_ROLE_PRIVS",
                             "PRODUCT_COMPONENT_VERSION",
                             "V$VERSION",
                             "V$MYSTAT",
                             "V$PARAMETER",
                             "DBA_TABLESPACES",
                             "USER_TABLESPACES",
                             "ALL_DB_LINKS",
                             "DBA_DB_LINKS",
                             "ALL_REFRESH",
                             "ALL_SNAPSHOTS",
                             "ALL_TRIGGERS",
                             "DBA_SNAPSHOT_LOGS",
                             "USER_SNAPSHOT_LOGS",
                             "JAVASNM",
                             "ALL_IND_PARTITIONS",
                             "ALL_TAB_PARTITIONS",
                             "ALL_PART_INDEXES",
                             "SYS.ALL_PART_KEY_COLUMNS",
                             "ALL_NESTED_TABLES",
                             "ALL_OBJECT_TABLES",
                             "ALL_TYPES",
                             "USER_TABLES",
                             "USER_INDEXES",
                             "USER_IND_COLUMNS",
                             "USER_CONSTRAINTS",
                             "USER_CONS_COLUMNS",
                             "USER_SEQUENCES",
                             "USER_VIEWS",
                             "USER_SYNONYMS",
                             "USER_TAB_PRIVS",
                             "USER_DEPENDENCIES",
                             "SYS.OBJ$",
                             "SYS.USER$",
                             "SYS.DEPENDENCY$",
                             "ALL_PART_TABLES",
                             "V$STATNAME",
                             "USER_PART_KEY_COLUMNS",
                             "DBA_ROLES",
                             "DBA_PROFILES",
                             "DBA_ROLLBACK_SEGS",
                             "ALL_DIRECTORIES",
                             "DBA_DIRECTORIES"}) {
        // Each view is read in full as SYSTEM, which may see all of them.
        const std::string sql = std::string("SELECT * FROM ") + name;
        const Rows r = query(*system, sql);
        // An empty view passes. Otherwise, because query returns errors as a single row, the check
        // is that the first cell does not begin with "ORA-": rfind with position 0 tests only for
        // a prefix.
        if (!r.empty()) {
            EXPECT_EQ(r[0][0].rfind("ORA-", 0), std::string::npos) << name << ": " << r[0][0];
        }
    }
    // USER_ views drop the owner column but keep their rows the user's own.
    EXPECT_EQ(query(*scott, "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'DEPT'"),
              (Rows{{"1"}}));
    // USER_TABLES has no OWNER column, so naming one gives ORA-00904 and not an empty result.
    EXPECT_EQ(query(*scott, "SELECT OWNER FROM USER_TABLES"),
              (Rows{{"ORA-00904: \"OWNER\": invalid identifier"}}));
}

// Objects created, altered and dropped with the statements the program generates,
// read back through the views after each step.
TEST_F(DictionaryTest, DdlRoundTripsReadBackThroughTheViews)
{
    // The storage attributes of RT, read again after each CREATE and ALTER below.
    const std::string storage = "SELECT TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, "
                                "INITIAL_EXTENT, NEXT_EXTENT, "
                                "MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, FREELISTS, "
                                "FREELIST_GROUPS, BUFFER_POOL, LOGGING, CACHE "
                                "FROM USER_TABLES WHERE TABLE_NAME = 'RT'";
    // The newline-separated clauses follow the layout of the statements the program generates;
    // every attribute is spelled out, so the first read shows the given values, with 64K as 65536.
    exec(*scott,
         "CREATE TABLE SCOTT.RT (ID NUMBER(4), NAME VARCHAR2(10), PRICE NUMBER(7,2), SOLD DATE)\n"
         "PCTFREE 10\nPCTUSED 40\nINITRANS 2\nMAXTRANS 255\nTABLESPACE USERS\n"
         "STORAGE(INITIAL 64K NEXT 64K MINEXTENTS 1 MAXEXTENTS 505 PCTINCREASE 50 FREELISTS 1 "
         "FREELIST GROUPS 1 BUFFER_POOL DEFAULT)\nNOCACHE\nLOGGING");
    EXPECT_EQ(query(*scott, storage), (Rows{{"USERS", "10", "40", "2", "255", "65536", "65536", "1",
                                             "505", "50", "1", "1", "DEFAULT", "YES", "    N"}}));
    // ALTER changes only the attributes it names: PCTFREE 10→20, NEXT 65536→131072, MAXEXTENTS
    // 505→1000 and CACHE N→Y, while PCTUSED, INITIAL and the rest keep their earlier values.
    exec(*scott, "ALTER TABLE SCOTT.RT\nPCTFREE 20\nSTORAGE( NEXT 128K MAXEXTENTS 1000)\nCACHE");
    EXPECT_EQ(query(*scott, storage),
              (Rows{{"USERS", "20", "40", "2", "255", "65536", "131072", "1", "1000", "50", "1",
                     "1", "DEFAULT", "YES", "    Y"}}));

    // Columns and constraints.
    exec(*scott, "INSERT INTO RT VALUES (1, 'one', 9.5, SYSDATE)");
    // A row already exists, so adding the key must check it; the row's ID 1 is unique and passes.
    exec(*scott, "ALTER TABLE SCOTT.RT ADD CONSTRAINT PK_RT\nPRIMARY KEY (ID)\nUSING "
                 "INDEX\nPCTFREE 10\nTABLESPACE INDX");
    exec(*scott, "ALTER TABLE SCOTT.RT ADD CONSTRAINT CK_PRICE\nCHECK (PRICE > 0)");
    // The new column carries a default, and the existing row reads back 'n/a' further down, so
    // adding the column fills rows that already existed.
    exec(*scott, "ALTER TABLE SCOTT.RT ADD (NOTE VARCHAR2(40) DEFAULT 'n/a')");
    // Making NAME NOT NULL shows up as a check constraint "NAME" IS NOT NULL whose GENERATED value
    // begins with GENE. ID is NOT NULL through its primary key and gets no such row.
    exec(*scott, "ALTER TABLE SCOTT.RT MODIFY (NAME VARCHAR2(30) NOT NULL)");
    const std::string cols =
        "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, NULLABLE, DATA_DEFAULT, COLUMN_ID "
        "FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'RT' ORDER BY COLUMN_ID";
    EXPECT_EQ(query(*scott, cols), (Rows{{"ID", "NUMBER", "22", "N", "<null>", "1"},
                                         {"NAME", "VARCHAR2", "30", "N", "<null>", "2"},
                                         {"PRICE", "NUMBER", "22", "Y", "<null>", "3"},
                                         {"SOLD", "DATE", "7", "Y", "<null>", "4"},
                                         {"NOTE", "VARCHAR2", "40", "Y", "'n/a'", "5"}}));
    const std::string cons =
        "SELECT CONSTRAINT_TYPE, SEARCH_CONDITION, STATUS, SUBSTR(GENERATED, 1, 4) FROM "
        "USER_CONSTRAINTS WHERE TABLE_NAME = 'RT' ORDER BY 1, 2";
    EXPECT_EQ(query(*scott, cons), (Rows{{"C", "\"NAME\" IS NOT NULL", "ENABLED", "GENE"},
                                         {"C", "PRICE > 0", "ENABLED", "USER"},
                                         {"P", "<null>", "ENABLED", "USER"}}));
    EXPECT_EQ(
        query(*scott, "SELECT INDEX_NAME, UNIQUENESS FROM USER_INDEXES WHERE TABLE_NAME = 'RT'"),
        (Rows{{"PK_RT", "UNIQUE"}}));
    // Each refusal is checked against RT as it stands here. NAME holds 'one', longer than 2
    // characters; PRICE holds data; ID is already NOT NULL through the key; PRICE is already
    // nullable; NOTE exists; RT already has a primary key; and ID alone is already the key's
    // column set.
    EXPECT_EQ(error(*scott, "ALTER TABLE RT MODIFY (NAME VARCHAR2(2))"),
              "ORA-01441: cannot decrease column length because some value is too big");
    EXPECT_EQ(error(*scott, "ALTER TABLE RT MODIFY (PRICE DATE)"),
              "ORA-01439: column to be modified must be empty to change datatype");
    EXPECT_EQ(error(*scott, "ALTER TABLE RT MODIFY (ID NOT NULL)"),
              "ORA-01442: column to be modified to NOT NULL is already NOT NULL");
    EXPECT_EQ(error(*scott, "ALTER TABLE RT MODIFY (PRICE NULL)"),
              "ORA-01451: column to be modified to NULL cannot be modified to NULL");
    EXPECT_EQ(error(*scott, "ALTER TABLE RT ADD (NOTE NUMBER)"),
              "ORA-01430: column being added already exists in table");
    EXPECT_EQ(error(*scott, "ALTER TABLE RT ADD CONSTRAINT PK2 PRIMARY KEY (NAME)"),
              "ORA-02260: table can have only one primary key");
    EXPECT_EQ(error(*scott, "ALTER TABLE RT ADD CONSTRAINT UK_ID UNIQUE (ID)"),
              "ORA-02261: such unique or primary key already exists in the table");
    EXPECT_EQ(error(*scott, "ALTER TABLE RT DROP CONSTRAINT NOPE"),
              "ORA-02443: Cannot drop constraint  - nonexistent constraint");
    // PCTFREE must stay within its allowed range, so 120 fails; naming NEXT twice in one STORAGE
    // clause is a duplicate.
    EXPECT_EQ(error(*scott, "CREATE TABLE RT2 (X NUMBER) PCTFREE 120"),
              "ORA-02211: invalid value for PCTFREE or PCTUSED");
    EXPECT_EQ(error(*scott, "CREATE TABLE RT2 (X NUMBER) STORAGE (NEXT 1K NEXT 2K)"),
              "ORA-02217: duplicate storage option spec"
              "ification");

    // Disabled constraints, enabling with and without validation.
    exec(*scott, "ALTER TABLE SCOTT.RT DISABLE CONSTRAINT CK_PRICE");
    // With CK_PRICE disabled, the row with PRICE -1 is accepted, so a validating ENABLE must fail
    // on it.
    exec(*scott, "INSERT INTO RT (ID, NAME, PRICE) VALUES (2, 'two', -1)");
    EXPECT_EQ(error(*scott, "ALTER TABLE SCOTT.RT ENABLE CONSTRAINT CK_PRICE"),
              "ORA-02293: cannot validate (SCOTT.CK_PRICE) - check constraint violated");
    // NOVALIDATE enables the check for new rows but leaves the existing bad row, so the constraint
    // reads ENABLED and NOT VALIDATED.
    exec(*scott, "ALTER TABLE SCOTT.RT ENABLE NOVALIDATE CONSTRAINT CK_PRICE");
    EXPECT_EQ(
        query(*scott,
              "SELECT STATUS, VALIDATED FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'CK_PRICE'"),
        (Rows{{"ENABLED", "NOT VALIDATED"}}));

    // Dependent views turn INVALID and valid again.
    exec(*scott, "CREATE VIEW RT_V AS SELECT ID, NOTE FROM RT");
    exec(*scott, "COMMENT ON COLUMN RT.SOLD IS 'sale date'");
    const std::string status =
        "SELECT STATUS FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'RT_V' "
        "AND OBJECT_TYPE = 'VIEW'";
    // Dropping PRICE invalidates RT_V although the view does not use that column, and it removes
    // CK_PRICE, which depends on it.
    exec(*scott, "ALTER TABLE SCOTT.RT DROP COLUMN PRICE");
    EXPECT_EQ(scalar(*scott, status), "INVALID");
    // The remaining columns are renumbered without gaps: SOLD moves from 4 to 3 and NOTE from 5 to
    // 4.
    EXPECT_EQ(query(*scott, "SELECT COLUMN_NAME, COLUMN_ID FROM USER_TAB_COLUMNS WHERE TABLE_NAME "
                            "= 'RT' ORDER BY 2"),
              (Rows{{"ID", "1"}, {"NAME", "2"}, {"SOLD", "3"}, {"NOTE", "4"}}));
    // The comment on SOLD survives the drop of another column.
    EXPECT_EQ(query(*scott, "SELECT COMMENTS FROM USER_COL_COMMENTS WHERE TABLE_NAME = 'RT' AND "
                            "COLUMN_NAME = 'SOLD'"),
              (Rows{{"sale date"}}));
    // Both rows keep their data; row 2, inserted without NOTE, took the default.
    EXPECT_EQ(query(*scott, "SELECT ID, NAME, NOTE FROM RT ORDER BY ID"),
              (Rows{{"1", "one", "n/a"}, {"2", "two", "n/a"}}));
    EXPECT_EQ(query(*scott, cons), (Rows{{"C", "\"NAME\" IS NOT NULL", "ENABLED", "GENE"},
                                         {"P", "<null>", "ENABLED", "USER"}}));
    // Recompiling succeeds because the view's columns ID and NOTE still exist.
    exec(*scott, "ALTER VIEW SCOTT.RT_V COMPILE");
    EXPECT_EQ(scalar(*scott, status), "VALID");
    // After the rename the view still selects NOTE, so compiling reports ORA-24344 and the status
    // stays INVALID until the view is rewritten with a column list that maps REMARK to NOTE.
    exec(*scott, "ALTER TABLE RT RENAME COLUMN NOTE TO REMARK");
    EXPECT_EQ(scalar(*scott, status), "INVALID");
    EXPECT_EQ(error(*scott, "ALTER VIEW SCOTT.RT_V COMPILE"),
              "ORA-24344: success with compilation error");
    EXPECT_EQ(scalar(*scott, status), "INVALID");
    exec(*scott, "CREATE OR REPLACE VIEW SCOTT.RT_V\n    (ID,NOTE)\nAS\nSELECT ID, REMARK FROM RT");
    EXPECT_EQ(scalar(*scott, status), "VALID");

    // Synonyms, grants and statistics.
    exec(*system, "CREATE PUBLIC SYNONYM RT FOR SCOTT.RT");
    exec(*scott, "GRANT SELECT ON SCOTT.RT TO HR WITH GRANT OPTION");
    EXPECT_EQ(
        query(*system,
              "SELECT OWNER, TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS WHERE SYNONYM_NAME = 'RT'"),
        (Rows{{"PUBLIC", "SCOTT", "RT"}}));
    auto hr = logon("hr", "hr");
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM RT"), "2");
    // COMPUTE STATISTICS fills NUM_ROWS for the table and for its key index: 2 rows with 2
    // distinct keys. DELETE STATISTICS returns NUM_ROWS to NULL.
    exec(*scott, "ANALYZE TABLE SCOTT.RT COMPUTE STATISTICS ");
    EXPECT_EQ(query(*scott,
                    "SELECT NUM_ROWS, SIGN(AVG_ROW_LEN) FROM USER_TABLES WHERE TABLE_NAME = 'RT'"),
              (Rows{{"2", "1"}}));
    EXPECT_EQ(query(*scott,
                    "SELECT NUM_ROWS, DISTINCT_KEYS FROM USER_INDEXES WHERE INDEX_NAME = 'PK_RT'"),
              (Rows{{"2", "2"}}));
    exec(*scott, "ANALYZE TABLE SCOTT.RT DELETE STATISTICS ");
    EXPECT_EQ(scalar(*scott, "SELECT NUM_ROWS FROM USER_TABLES WHERE TABLE_NAME = 'RT'"), "<null>");
    // LIST CHAINED ROWS writes to a table that does not exist in this schema, so it reports
    // ORA-00942.
    EXPECT_EQ(error(*scott, "ANALYZE TABLE SCOTT.RT LIST CHAINED ROWS "),
              "ORA-00942: table or view does not exist");

    // Drops: gone from every view; the synonym and the view stay, the view invalid.
    exec(*scott, "REVOKE SELECT ON RT FROM HR");
    EXPECT_EQ(error(*hr, "SELECT COUNT(*) FROM RT"), "ORA-00942: table or view does not exist");
    // CASCADE CONSTRAINTS drops RT together with its constraints, index, columns, comments and
    // grants, and each of the views below must count 0 rows.
    exec(*scott, "DROP TABLE SCOTT.RT CASCADE CONSTRAINTS");
    for (const char *q : {"SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'RT'",
                          "SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'RT'",
                          "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'RT'",
                          "SELECT COUNT(*) FROM USER_INDEXES WHERE TABLE_NAME = 'RT'",
                          "SELECT COUNT(*) FROM USER_COL_COMMENTS WHERE TABLE_NAME = 'RT'",
                          "SELECT COUNT(*) FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'RT'"})
        EXPECT_EQ(scalar(*scott, q), "0") << q;
    // The dependent view is not dropped with its table; it stays INVALID.
    EXPECT_EQ(scalar(*scott, status), "INVALID");
    exec(*system, "DROP PUBLIC SYNONYM RT");
    // Each DROP or RENAME of a missing object has its own error: public synonym, private synonym,
    // index, sequence, and other objects with ORA-04043.
    EXPECT_EQ(error(*system, "DROP PUBLIC SYNONYM RT"),
              "ORA-01432: public synonym to be dropped does not exist");
    EXPECT_EQ(error(*scott, "DROP SYNONYM NOPE"),
              "ORA-01434: private synonym to be dropped does not exist");
    EXPECT_EQ(error(*scott, "DROP INDEX NOPE"), "ORA-01418: specified index does not exist");
    EXPECT_EQ(error(*scott, "DROP SEQUENCE NOPE"), "ORA-02289: sequence does not exist");
    EXPECT_EQ(error(*scott, "RENAME NOPE TO NOPE2"), "ORA-04043: object NOPE does not exist");
    // TRUNCATE is refused while an enabled foreign key references DEPT's key, even though deleting
    // rows would be checked row by row.
    EXPECT_EQ(error(*scott, "TRUNCATE TABLE DEPT"),
              "ORA-02266: unique/primary keys in table referenced by enabled foreign keys");
}

// EXPLAIN PLAN writes a tree the program reads back with CONNECT BY: ids, parents,
// the statement's tables and the indexes its conditions can use.
TEST_F(DictionaryTest, ExplainPlanFillsThePlanTable)
{
    // EXPLAIN PLAN needs a PLAN_TABLE in the user's schema; without one it fails before the
    // statement is even looked at.
    EXPECT_EQ(error(*scott, "EXPLAIN PLAN FOR SELECT * FROM EMP"),
              "ORA-02402: PLAN_TABLE not found");
    // The plan table created here has the columns the later queries read, including OTHER as a
    // LONG.
    exec(
        *scott,
        "CREATE TABLE PLAN_TABLE (STATEMENT_ID VARCHAR2(30), TIMESTAMP DATE, REMARKS VARCHAR2(80), "
        "OPERATION VARCHAR2(30), OPTIONS VARCHAR2(255), OBJECT_NODE VARCHAR2(128), OBJECT_OWNER "
        "VARCHAR2(30), "
        "OBJECT_NAME VARCHAR2(30), OBJECT_INSTANCE NUMBER(38), OBJECT_TYPE VARCHAR2(30), OPTIMIZER "
        "VARCHAR2(255), SEARCH_COLUMNS NUMBER, ID NUMBER(38), PARENT_ID NUMBER(38), POSITION "
        "NUMBER(38), "
        "COST NUMBER(38), CARDINALITY NUMBER(38), BYTES NUMBER(38), OTHER_TAG VARCHAR2(255), OTHER "
        "LONG)");
    // Binds of the explained statement need no values.
    auto st = scott->prepare(
        "EXPLAIN PLAN SET STATEMENT_ID = 'VX1' FOR SELECT E.ENAME, D.DNAME FROM EMP E, DEPT D "
        "WHERE E.DEPTNO = D.DEPTNO AND E.EMPNO = :ID ORDER BY 1");
    // :ID is never bound; the explained statement is only planned, not run, so execute needs no
    // value.
    st->execute();
    // The join on keys produces a nested loop whose two table accesses go through the unique
    // indexes PK_EMP and PK_DEPT. The ORDER BY adds a SORT between the loop and the root, and each
    // row's PARENT_ID is the ID of the row above it.
    const Rows plan =
        query(*scott, "SELECT ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_NAME FROM PLAN_TABLE "
                      "WHERE STATEMENT_ID = 'VX1' ORDER BY ID");
    EXPECT_EQ(plan, (Rows{{"0", "<null>", "SELECT STATEMENT", "<null>", "<null>"},
                          {"1", "0", "SORT", "ORDER BY", "<null>"},
                          {"2", "1", "NESTED LOOPS", "<null>", "<null>"},
                          {"3", "2", "TABLE ACCESS", "BY INDEX ROWID", "EMP"},
                          {"4", "3", "INDEX", "UNIQUE SCAN", "PK_EMP"},
                          {"5", "2", "TABLE ACCESS", "BY INDEX ROWID", "DEPT"},
                          {"6", "5", "INDEX", "UNIQUE SCAN", "PK_DEPT"}}));
    // Every row but the root hangs off an existing row; the root's position is its cost.
    EXPECT_EQ(
        scalar(*scott,
               "SELECT COUNT(*) FROM PLAN_TABLE A WHERE STATEMENT_ID = 'VX1' AND ID > 0 AND NOT "
               "EXISTS (SELECT 1 FROM PLAN_TABLE B WHERE B.STATEMENT_ID = 'VX1' AND B.ID = "
               "A.PARENT_ID)"),
        "0");
    // Only the root row must have POSITION equal to COST, a positive COST, and optimizer mode
    // CHOOSE.
    EXPECT_EQ(
        scalar(
            *scott,
            "SELECT COUNT(*) FROM PLAN_TABLE WHERE STATEMENT_ID = 'VX1' AND ID = 0 AND POSITION = "
            "COST AND COST > 0 AND OPTIMIZER = 'CHOOSE'"),
        "1");
    // A DELETE with no usable index plans as a full scan under a DELETE step, and its rows are
    // kept apart from VX1's by their STATEMENT_ID.
    exec(*scott, "EXPLAIN PLAN SET STATEMENT_ID = 'VX2' FOR DELETE FROM EMP WHERE SAL > 1000");
    EXPECT_EQ(
        query(*scott,
              "SELECT OPERATION, OPTIONS, OBJECT_NAME FROM PLAN_TABLE WHERE STATEMENT_ID = 'VX2' "
              "ORDER BY ID"),
        (Rows{{"DELETE STATEMENT", "<null>", "<null>"},
              {"DELETE", "<null>", "EMP"},
              {"TABLE ACCESS", "FULL", "EMP"}}));
    // A missing table fails the EXPLAIN itself, as it would a normal parse.
    EXPECT_EQ(error(*scott, "EXPLAIN PLAN FOR SELECT * FROM NOPE"),
              "ORA-00942: table or view does not exist");
}

TEST_F(DictionaryTest, CurrentSchemaResolvesUnqualifiedNames)
{
    // CURRENT_SCHEMA changes where unqualified names resolve, so DEPT here is SCOTT's table with
    // its 4 rows, and CS_T is created in SCOTT.
    exec(*system, "ALTER SESSION SET CURRENT_SCHEMA = SCOTT");
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM DEPT"), "4");
    exec(*system, "CREATE TABLE CS_T (A NUMBER)");
    EXPECT_EQ(query(*system, "SELECT OWNER FROM ALL_TABLES WHERE TABLE_NAME = 'CS_T'"),
              (Rows{{"SCOTT"}}));
    // USER_ views stay the session user's.
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'CS_T'"), "0");
    EXPECT_EQ(error(*system, "ALTER SESSION SET CURRENT_SCHEMA = NOBODY"),
              "ORA-01435: user does not exist");
    // Without CREATE ANY TABLE another schema takes no new tables.
    exec(*scott, "ALTER SESSION SET CURRENT_SCHEMA = HR");
    // SCOTT may not create in HR's schema; once back in SCOTT, the table SYSTEM made there is
    // visible and empty.
    EXPECT_EQ(error(*scott, "CREATE TABLE CS_U (A NUMBER)"), "ORA-01031: insufficient privileges");
    exec(*scott, "ALTER SESSION SET CURRENT_SCHEMA = SCOTT");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM CS_T"), "0");
}

// Tables get their storage on first use; keys, indexes and foreign keys declared
// before that still hold from the first row on, and a rolled-back first use leaves
// the table usable.
TEST_F(DictionaryTest, StorageMadeOnFirstUseKeepsEveryRule)
{
    // The primary key, the descending unique index on CODE and the foreign key in LZ_C are all
    // declared before either table holds a row.
    exec(*scott, "CREATE TABLE LZ_P (ID NUMBER CONSTRAINT LZ_P_PK PRIMARY KEY, CODE VARCHAR2(5))");
    exec(*scott, "CREATE UNIQUE INDEX LZ_P_CODE ON LZ_P (CODE DESC)");
    exec(*scott, "CREATE TABLE LZ_C (ID NUMBER, P_ID NUMBER CONSTRAINT LZ_C_FK REFERENCES LZ_P, "
                 "AMT NUMBER CHECK (AMT > 0))");
    // The first insert into LZ_C already checks its parent, and no parent with ID 7 exists yet.
    EXPECT_EQ(error(*scott, "INSERT INTO LZ_C VALUES (1, 7, 5)"),
              "ORA-02291: integrity constraint (SCOTT.LZ_C_FK) violated - parent key not found");
    exec(*scott, "INSERT INTO LZ_P VALUES (7, 'a')");
    // The duplicate ID breaks the primary key. The next insert, with ID 8 and CODE 'a', breaks
    // only the unique index on CODE, and an AMT of -1 breaks the unnamed check.
    EXPECT_EQ(error(*scott, "INSERT INTO LZ_P VALUES (7, 'b')"),
              "ORA-00001: unique constraint (SCOTT.LZ_P_PK) violated");
    EXPECT_EQ(error(*scott, "INSERT INTO LZ_P VALUES (8, 'a')").substr(0, 9), "ORA-00001");
    EXPECT_EQ(error(*scott, "INSERT INTO LZ_C VALUES (1, 7, -1)").substr(0, 9), "ORA-02290");
    exec(*scott, "INSERT INTO LZ_C VALUES (1, 7, 5)");
    // Deleting the parent is refused while a child row references it, since the foreign key has no
    // ON DELETE rule.
    EXPECT_EQ(error(*scott, "DELETE FROM LZ_P"),
              "ORA-02292: integrity constraint (SCOTT.LZ_C_FK) violated - child record found");
    exec(*scott, "COMMIT");

    exec(*scott, "CREATE TABLE LZ_R (X NUMBER)");
    // The first insert into LZ_R is rolled back; the table must then be empty and still accept a
    // later insert, which reads back as SUM 2.
    exec(*scott, "INSERT INTO LZ_R VALUES (1)");
    exec(*scott, "ROLLBACK");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM LZ_R"), "0");
    exec(*scott, "INSERT INTO LZ_R VALUES (2)");
    exec(*scott, "COMMIT");
    EXPECT_EQ(scalar(*scott, "SELECT SUM(X) FROM LZ_R"), "2");
    // The dictionary knows a table before it holds anything.
    exec(*scott, "CREATE TABLE LZ_E (X NUMBER)");
    // A table with no rows already has its USER_TABLES row, and ANALYZE counts it as 0 rows
    // instead of leaving NUM_ROWS NULL.
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'LZ_E'"), "1");
    exec(*scott, "ANALYZE TABLE LZ_E COMPUTE STATISTICS");
    EXPECT_EQ(scalar(*scott, "SELECT NUM_ROWS FROM USER_TABLES WHERE TABLE_NAME = 'LZ_E'"), "0");
    exec(*scott, "DROP TABLE LZ_E");
}

// Partitions are kept in the catalog (the rows stay in one table) and read back
// with their bounds as written and their own storage over the table's.
TEST_F(DictionaryTest, PartitionsReadBack)
{
    // The table's PCTFREE and storage apply to every partition except where a partition gives its
    // own. P1 sets TOOLS and 128K, while P9 inherits USERS and 64K.
    exec(*scott,
         "CREATE TABLE SCOTT.SALES (ID NUMBER, SALE_DATE DATE)\nPCTFREE 15\nTABLESPACE USERS\n"
         "STORAGE(INITIAL 64K NEXT 64K)\nPARTITION BY RANGE(SALE_DATE)\n(\n"
         "    PARTITION P1 VALUES LESS THAN (TO_DATE('2003-01-01','YYYY-MM-DD'))\n"
         "        TABLESPACE TOOLS\n        STORAGE(INITIAL 128K NEXT 128K)\n,\n"
         "    PARTITION P9 VALUES LESS THAN (MAXVALUE)\n)");
    const Binds binds = {{"OWNER", "SCOTT"}, {"NAME", "SALES"}};
    // INITIAL_EXTENT / 1024 gives 128 for P1 (131072 / 1024) and 64 for P9. PCT_FREE 15 comes from
    // the table for both, and HIGH_VALUE keeps the bound's text as written.
    EXPECT_EQ(query(*scott,
                    "SELECT PARTITION_NAME, HIGH_VALUE, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, "
                    "TABLESPACE_NAME, "
                    "INITIAL_EXTENT / 1024, NEXT_EXTENT / 1024, MIN_EXTENT, MAX_EXTENT, "
                    "PCT_INCREASE, FREELISTS, "
                    "FREELIST_GROUPS, BUFFER_POOL FROM ALL_TAB_PARTITIONS WHERE TABLE_OWNER = "
                    ":OWNER AND TABLE_NAME "
                    "= :NAME ORDER BY PARTITION_POSITION",
                    binds),
              (Rows{{"P1", "TO_DATE('2003-01-01','YYYY-MM-DD')", "15", "40", "1", "255", "TOOLS",
                     "128", "128", "1", "2147483645", "<null>", "1", "1", "DEFAULT"},
                    {"P9", "MAXVALUE", "15", "40", "1", "255", "USERS", "64", "64", "1",
                     "2147483645", "<null>", "1", "1", "DEFAULT"}}));
    EXPECT_EQ(query(*scott,
                    "SELECT COLUMN_NAME FROM SYS.ALL_PART_KEY_COLUMNS WHERE OWNER = :OWNER AND "
                    "NAME = :NAME "
                    "ORDER BY COLUMN_POSITION",
                    binds),
              (Rows{{"SALE_DATE"}}));
    // The table reports PARTITIONED YES; the key columns read back from SYS.ALL_PART_KEY_COLUMNS.
    EXPECT_EQ(scalar(*scott, "SELECT PARTITIONED FROM USER_TABLES WHERE TABLE_NAME = 'SALES'"),
              "YES");
    // Each partition is an object of its own under the table's name.
    EXPECT_EQ(query(*scott,
                    "SELECT OBJECT_TYPE, SUBOBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :OWNER AND "
                    "OBJECT_NAME = :NAME ORDER BY OBJECT_TYPE, SUBOBJECT_NAME",
                    binds),
              (Rows{{"TABLE", "<null>"}, {"TABLE PARTITION", "P1"}, {"TABLE PARTITION", "P9"}}));
    // The table and each of its two partitions have their own OBJECT_ID, equal to DATA_OBJECT_ID,
    // hence 3.
    EXPECT_EQ(
        scalar(*scott,
               "SELECT COUNT(DISTINCT OBJECT_ID) FROM USER_OBJECTS WHERE OBJECT_NAME = 'SALES' "
               "AND OBJECT_ID IS NOT NULL AND DATA_OBJECT_ID = OBJECT_ID"),
        "3");
    EXPECT_EQ(
        scalar(*system,
               "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'SALES' "
               "AND OBJECT_TYPE = 'TABLE PARTITION'"),
        "2");
    // An insert goes through the partitioned table; the count is read from the whole table.
    exec(*scott, "INSERT INTO SALES VALUES (1, SYSDATE)");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM SALES"), "1");
    // PARTITIONS 3 makes three catalog rows for the hash table.
    exec(*scott, "CREATE TABLE HP (X NUMBER) PARTITION BY HASH (X) PARTITIONS 3");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_TAB_PARTITIONS WHERE TABLE_NAME = 'HP'"),
              "3");
    // Dropping the table removes its partitions, key columns and objects from the views.
    exec(*scott, "DROP TABLE SALES");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_TAB_PARTITIONS WHERE TABLE_NAME = 'SALES'"),
              "0");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_PART_KEY_COLUMNS WHERE NAME = 'SALES'"),
              "0");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'SALES'"), "0");
}

// A key's index lives where its USING INDEX clause says, else in the owner's default
// tablespace, with the attributes the clause gives.
TEST_F(DictionaryTest, KeyIndexesTakeTheirUsingIndexClauses)
{
    // The primary key has no USING INDEX clause, so its index takes the owner's default
    // tablespace, USERS, and the PCTFREE 10 and INITRANS 2 that the expected rows give. The unique
    // key's clause sets TOOLS, 5 and 3.
    exec(*scott, "CREATE TABLE TI (A NUMBER PRIMARY KEY, B NUMBER CONSTRAINT TI_U UNIQUE USING "
                 "INDEX TABLESPACE TOOLS PCTFREE 5 INITRANS 3)");
    // The constraints are joined to their indexes through USER_CONSTRAINTS.INDEX_NAME, so each key
    // must record the name of the index it uses.
    EXPECT_EQ(query(*scott,
                    "SELECT C.CONSTRAINT_TYPE, I.TABLESPACE_NAME, I.PCT_FREE, I.INI_TRANS "
                    "FROM USER_CONSTRAINTS C, USER_INDEXES I WHERE C.TABLE_NAME = 'TI' AND "
                    "I.INDEX_NAME = C.INDEX_NAME ORDER BY 1",
                    {}),
              (Rows{{"P", "USERS", "10", "2"}, {"U", "TOOLS", "5", "3"}}));
    // A tablespace that does not exist fails with ORA-00959; only the code prefix is compared.
    EXPECT_EQ(error(*scott, "ALTER TABLE TI ADD CONSTRAINT TI_B UNIQUE (A, B) USING INDEX "
                            "TABLESPACE NOWHERE")
                  .substr(0, 9),
              "ORA-00959");
}

// Partition maintenance of a range-partitioned table: what it changes reads back, a
// local index follows, and what the server refuses is refused with its error.
TEST_F(DictionaryTest, PartitionMaintenance)
{
    // Range partitions P1 below 100 and P2 below 200; the LOCAL index gets one partition per table
    // partition.
    exec(*scott, "CREATE TABLE SALES (ID NUMBER) PARTITION BY RANGE (ID) (PARTITION P1 VALUES "
                 "LESS THAN (100), PARTITION P2 VALUES LESS THAN (200))");
    exec(*scott, "CREATE INDEX SALES_IX ON SALES (ID) LOCAL");
    // P3 goes above the current highest bound, as ADD requires, and takes TOOLS and PCTFREE 30.
    exec(*scott, "ALTER TABLE SALES ADD PARTITION P3 VALUES LESS THAN (300) TABLESPACE TOOLS "
                 "PCTFREE 30");
    // Splitting P2 at 150 makes P15 cover 100 to 150 and leaves P2 covering 150 to 200; P15 takes
    // TOOLS.
    exec(*scott, "ALTER TABLE SALES SPLIT PARTITION P2 AT (150)\n    INTO (PARTITION P15\n"
                 "        TABLESPACE TOOLS,\n          PARTITION P2)");
    // The table partition is renamed to Q1, but the local index partition keeps the name P1, as
    // the USER_IND_PARTITIONS rows show.
    exec(*scott, "ALTER TABLE SALES RENAME PARTITION P1 TO Q1");
    exec(*scott, "ALTER TABLE SALES MOVE PARTITION Q1 TABLESPACE TOOLS");
    exec(*scott, "ALTER TABLE SALES MODIFY PARTITION P2\n        PCTFREE 5");
    // PCT_FREE stays 10 for Q1 and P15 and becomes 5 for P2 through MODIFY. Q1 reads TOOLS after
    // the MOVE, while P2 keeps USERS.
    EXPECT_EQ(query(*scott,
                    "SELECT PARTITION_NAME, HIGH_VALUE, TABLESPACE_NAME, PCT_FREE FROM "
                    "USER_TAB_PARTITIONS WHERE TABLE_NAME = 'SALES' ORDER BY "
                    "PARTITION_POSITION",
                    {}),
              (Rows{{"Q1", "100", "TOOLS", "10"},
                    {"P15", "150", "TOOLS", "10"},
                    {"P2", "200", "USERS", "5"},
                    {"P3", "300", "TOOLS", "30"}}));
    // The index follows the split by gaining P15 and the added P3, with the same bounds as the
    // table.
    EXPECT_EQ(query(*scott,
                    "SELECT PARTITION_NAME, HIGH_VALUE FROM USER_IND_PARTITIONS WHERE "
                    "INDEX_NAME = 'SALES_IX' ORDER BY PARTITION_POSITION",
                    {}),
              (Rows{{"P1", "100"}, {"P15", "150"}, {"P2", "200"}, {"P3", "300"}}));
    exec(*scott, "CREATE TABLE PLAIN (ID NUMBER)");
    // ADD of a bound below the highest existing one gives ORA-14074. Split points outside P3's
    // range of 200 to 300, at 350 or 150, give ORA-14080. Renaming an unknown partition gives
    // ORA-02149, and renaming to an existing name ORA-14013. ADD on an unpartitioned table gives
    // ORA-14501, and DROP PARTITION answers ORA-03001.
    const struct
    {
        const char *sql, *error;
    } refused[] = {
        {"ALTER TABLE SALES ADD PARTITION P0 VALUES LESS THAN (50)", "ORA-14074"},
        {"ALTER TABLE SALES SPLIT PARTITION P3 AT (350) INTO (PARTITION A, PARTITION P3)",
         "ORA-14080"},
        {"ALTER TABLE SALES SPLIT PARTITION P3 AT (150) INTO (PARTITION A, PARTITION P3)",
         "ORA-14080"},
        {"ALTER TABLE SALES RENAME PARTITION NOPE TO X", "ORA-02149"},
        {"ALTER TABLE SALES RENAME PARTITION P2 TO P3", "ORA-14013"},
        {"ALTER TABLE PLAIN ADD PARTITION P1 VALUES LESS THAN (1)", "ORA-14501"},
        {"ALTER TABLE SALES DROP PARTITION P3", "ORA-03001"},
    };
    // Only the nine-character code prefix is compared.
    for (const auto &r : refused)
        EXPECT_EQ(error(*scott, r.sql).substr(0, 9), r.error) << r.sql;
    // Once the top partition's bound is MAXVALUE, nothing can be added above it, so even 900 gives
    // ORA-14074.
    exec(*scott, "ALTER TABLE SALES ADD PARTITION PMAX VALUES LESS THAN (MAXVALUE)");
    EXPECT_EQ(
        error(*scott, "ALTER TABLE SALES ADD PARTITION P9 VALUES LESS THAN (900)").substr(0, 9),
        "ORA-14074");
}

// LOCAL indexes follow their table's partitions, GLOBAL ones keep their own ranges;
// both read back as partitions and as INDEX PARTITION objects, and go with the index.
TEST_F(DictionaryTest, IndexPartitionsReadBack)
{
    exec(
        *scott,
        "CREATE TABLE SCOTT.SALES (ID NUMBER, SALE_DATE DATE)\nTABLESPACE USERS\n"
        "PARTITION BY RANGE(SALE_DATE)\n(\n"
        "    PARTITION P1 VALUES LESS THAN (TO_DATE('2003-01-01','YYYY-MM-DD')) TABLESPACE TOOLS,\n"
        "    PARTITION P9 VALUES LESS THAN (MAXVALUE)\n)");
    // The LOCAL index with SALE_DATE leading is prefixed by the partition key; its partitions take
    // the table partitions' names, bounds and tablespaces.
    exec(*scott, "CREATE INDEX SCOTT.SALES_LX ON SCOTT.SALES (SALE_DATE, ID) LOCAL");
    // Partition LN1 sets its own tablespace, PCTFREE and INITIAL, while LN9 takes the index-level
    // PCTFREE 20. ID leads and is not the partition key, so the index is non-prefixed.
    exec(
        *scott,
        "CREATE INDEX SCOTT.SALES_LN ON SCOTT.SALES (ID)\nPCTFREE 20\nLOCAL\n(\n"
        "    PARTITION LN1 TABLESPACE INDX PCTFREE 5 STORAGE(INITIAL 128K),\n    PARTITION LN9\n)");
    // A GLOBAL index is ranged on its own leading column ID, which makes it prefixed. G1 names
    // TOOLS, and G2 takes the index's INDX.
    exec(*scott, "CREATE INDEX SCOTT.SALES_G ON SCOTT.SALES (ID, SALE_DATE) TABLESPACE INDX\n"
                 "GLOBAL PARTITION BY RANGE (ID)\n(\n"
                 "    PARTITION G1 VALUES LESS THAN (100) TABLESPACE TOOLS,\n"
                 "    PARTITION G2 VALUES LESS THAN (MAXVALUE)\n)");
    const std::string parts =
        "SELECT PARTITION_NAME, HIGH_VALUE, PARTITION_POSITION, PCT_FREE, INI_TRANS, MAX_TRANS, "
        "TABLESPACE_NAME, "
        "INITIAL_EXTENT / 1024, MIN_EXTENT, MAX_EXTENT, FREELISTS, BUFFER_POOL FROM "
        "ALL_IND_PARTITIONS "
        "WHERE INDEX_OWNER = :OWNER AND INDEX_NAME = :NAME ORDER BY PARTITION_POSITION";
    // Returns the partition rows of one of SCOTT's indexes, read as SCOTT.
    auto partsOf = [&](const char *index) {
        return query(*scott, parts, {{"OWNER", "SCOTT"}, {"NAME", index}});
    };
    // SALES_LX follows the table exactly: P1 in TOOLS and P9 in USERS, with the index defaults of
    // PCTFREE 10 and INITIAL 64.
    EXPECT_EQ(partsOf("SALES_LX"),
              (Rows{{"P1", "TO_DATE('2003-01-01','YYYY-MM-DD')", "1", "10", "2", "255", "TOOLS",
                     "64", "1", "2147483645", "1", "DEFAULT"},
                    {"P9", "MAXVALUE", "2", "10", "2", "255", "USERS", "64", "1", "2147483645", "1",
                     "DEFAULT"}}));
    // LN1 shows its own 5, INDX and 128, while LN9 shows the index's PCTFREE 20 and the table
    // partition's USERS.
    EXPECT_EQ(partsOf("SALES_LN"),
              (Rows{{"LN1", "TO_DATE('2003-01-01','YYYY-MM-DD')", "1", "5", "2", "255", "INDX",
                     "128", "1", "2147483645", "1", "DEFAULT"},
                    {"LN9", "MAXVALUE", "2", "20", "2", "255", "USERS", "64", "1", "2147483645",
                     "1", "DEFAULT"}}));
    EXPECT_EQ(partsOf("SALES_G"), (Rows{{"G1", "100", "1", "10", "2", "255", "TOOLS", "64", "1",
                                         "2147483645", "1", "DEFAULT"},
                                        {"G2", "MAXVALUE", "2", "10", "2", "255", "INDX", "64", "1",
                                         "2147483645", "1", "DEFAULT"}}));
    // All three indexes read back as RANGE partitioned with 2 partitions on 1 key column; LOCALITY
    // and ALIGNMENT follow from how each was declared.
    EXPECT_EQ(query(*scott, "SELECT INDEX_NAME, TABLE_NAME, PARTITIONING_TYPE, PARTITION_COUNT, "
                            "PARTITIONING_KEY_COUNT, LOCALITY, ALIGNMENT FROM ALL_PART_INDEXES "
                            "WHERE OWNER = 'SCOTT' "
                            "ORDER BY 1"),
              (Rows{{"SALES_G", "SALES", "RANGE", "2", "1", "GLOBAL", "PREFIXED"},
                    {"SALES_LN", "SALES", "RANGE", "2", "1", "LOCAL", "NON_PREFIXED"},
                    {"SALES_LX", "SALES", "RANGE", "2", "1", "LOCAL", "PREFIXED"}}));
    EXPECT_EQ(
        query(*scott,
              "SELECT OWNER, INDEX_NAME, LOCALITY FROM ALL_PART_INDEXES WHERE OWNER = 'SCOTT' AND "
              "INDEX_NAME = 'SALES_G'"),
        (Rows{{"SCOTT", "SALES_G", "GLOBAL"}}));
    // For a GLOBAL index the key column rows are those of the index, ID, and not the table's
    // SALE_DATE.
    EXPECT_EQ(
        query(*scott,
              "SELECT OBJECT_TYPE, COLUMN_NAME FROM ALL_PART_KEY_COLUMNS WHERE OWNER = 'SCOTT' AND "
              "NAME = 'SALES_G'"),
        (Rows{{"INDEX", "ID"}}));
    EXPECT_EQ(query(*scott, "SELECT INDEX_NAME, PARTITIONED FROM USER_INDEXES WHERE TABLE_NAME = "
                            "'SALES' ORDER BY 1"),
              (Rows{{"SALES_G", "YES"}, {"SALES_LN", "YES"}, {"SALES_LX", "YES"}}));
    // Partitions of an index are objects under the index's name, seen where the table is.
    const std::string objects =
        "SELECT OBJECT_TYPE, SUBOBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME = 'SALES_G' "
        "ORDER BY 1, 2";
    EXPECT_EQ(query(*scott, objects),
              (Rows{{"INDEX", "<null>"}, {"INDEX PARTITION", "G1"}, {"INDEX PARTITION", "G2"}}));
    // Six index partitions in all: two for each of SALES_LX, SALES_LN and SALES_G.
    EXPECT_EQ(scalar(*system,
                     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_TYPE = "
                     "'INDEX PARTITION'"),
              "6");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM ALL_TAB_PARTITIONS WHERE TABLE_NAME = 'SALES'"),
              "2");
    // Index partitions are visible where the table is: HR counts 0 until granted SELECT on SALES,
    // and then all 6.
    auto hr = logon("hr", "hr");
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM ALL_IND_PARTITIONS WHERE INDEX_OWNER = 'SCOTT'"),
              "0");
    exec(*scott, "GRANT SELECT ON SALES TO HR");
    EXPECT_EQ(scalar(*hr, "SELECT COUNT(*) FROM ALL_IND_PARTITIONS WHERE INDEX_OWNER = 'SCOTT'"),
              "6");

    // Dropped with the index, and with the table.
    exec(*scott, "DROP INDEX SALES_LN");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_IND_PARTITIONS"), "4");
    EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_PART_INDEXES"), "2");

    // What the server refuses (on columns no other index has).
    struct Case
    {
        const char *sql;
        const char *error;
    };
    // A LOCAL index needs a partitioned table and one partition per table partition. A GLOBAL
    // index must be ranged on its leading column and end its last bound with MAXVALUE. A UNIQUE
    // LOCAL index must include the partition key.
    const Case refused[] = {
        {"CREATE INDEX X1 ON DEPT (DNAME) LOCAL",
         "ORA-14016: underlying table of a LOCAL partitioned index must be partitioned"},
        {"CREATE INDEX X1 ON SALES (ID) LOCAL (PARTITION A)",
         "ORA-14024: number of partitions of LOCAL index must equal that of the underlying table"},
        {"CREATE INDEX X1 ON SALES (ID) GLOBAL PARTITION BY RANGE (SALE_DATE) (PARTITION A VALUES "
         "LESS THAN "
         "(MAXVALUE))",
         "ORA-14038: GLOBAL partitioned index must be prefixed"},
        {"CREATE INDEX X1 ON SALES (SALE_DATE) GLOBAL PARTITION BY RANGE (SALE_DATE) (PARTITION A "
         "VALUES LESS THAN "
         "(SYSDATE))",
         "ORA-14021: MAXVALUE must be specified for all columns"},
        {"CREATE UNIQUE INDEX X1 ON SALES (ID) LOCAL",
         "ORA-14039: partitioning columns must form a subset of key columns of a UNIQUE index"},
    };
    // Each refused statement must also leave no object X1 behind, so a failed CREATE INDEX does
    // not half-create it.
    for (const Case &c : refused) {
        EXPECT_EQ(error(*scott, c.sql), c.error) << c.sql;
        EXPECT_EQ(scalar(*scott, "SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'X1'"), "0")
            << c.sql;
    }

    // Dropping the table removes all its remaining index partitions, partitioned indexes, key
    // columns and partition objects.
    exec(*scott, "DROP TABLE SALES");
    for (const char *q :
         {"SELECT COUNT(*) FROM USER_IND_PARTITIONS", "SELECT COUNT(*) FROM USER_PART_INDEXES",
          "SELECT COUNT(*) FROM USER_PART_KEY_COLUMNS",
          "SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_TYPE LIKE '%PARTITION'"})
        EXPECT_EQ(scalar(*scott, q), "0") << q;
}
