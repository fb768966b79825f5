// The connection's services without any window: logon probes, statements, lookups,
// each caller's own query, against a fresh stand-in database.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "oracle/ocidb.h"
#include "oracle/ociquery.h"
#include "standin.h"

#include <gtest/gtest.h>

namespace {

// gtest builds the fixture anew for each test, so each test gets its own database and objects made
// in one test are not seen by another.
class DbConnectionTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};

    // A fixedVersion of 0 lets the connection probe the server; any other value is reported as the
    // version instead.
    std::unique_ptr<DbConnection> logon(const QString &user, const QString &password,
                                        int fixedVersion = 0)
    {
        return testkit::openConnection(user, password, fixedVersion);
    }
};

TEST_F(DbConnectionTest, LogonProbesVersionRoleSessionAndAliases)
{
    // Alias numbers come from a counter shared by all connections, so it is read first to predict
    // this logon's alias.
    const int next = DbConnection::nextAliasNumber();
    auto scott = logon(QStringLiteral("SCOTT"), QStringLiteral("TIGER"));
    EXPECT_EQ(scott->mainAlias(), QStringLiteral("DB%1").arg(next));
    // The background database is named after the main alias with a "BG" suffix.
    EXPECT_EQ(scott->backgroundDatabase()->DatabaseName(), QStringLiteral("DB%1BG").arg(next));
    EXPECT_FALSE(scott->backgroundDatabase()->Connected()); // opened on demand
    EXPECT_GE(scott->serverVersion(), 90000);
    EXPECT_LT(scott->serverVersion(), 100000);
    EXPECT_FALSE(scott->isDba());
    EXPECT_GT(scott->sessionId(), 0);
    EXPECT_EQ(scott->displayName(), QStringLiteral("SCOTT @ DEMO"));

    // The second logon is a DBA with a version fixed by the caller.
    auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), 80107);
    EXPECT_TRUE(system->isDba());
    EXPECT_EQ(system->serverVersion(), 80107); // "/V=" replaces the probe
    EXPECT_NE(system->sessionId(), scott->sessionId());

    // A refused logon throws the server's error and uses up its alias number.
    const int before = DbConnection::nextAliasNumber();
    try {
        logon(QStringLiteral("SCOTT"), QStringLiteral("WRONG"));
        FAIL() << "a wrong password logged on";
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 1017);
    }
    // The counter moved on although the logon failed, so the next alias cannot reuse the number.
    EXPECT_EQ(DbConnection::nextAliasNumber(), before + 1);
}

TEST_F(DbConnectionTest, LookupsAsTheUserSeesThem)
{
    auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"));
    system->ExecStatement(QStringLiteral("CREATE DIRECTORY DATA_IN AS '/tmp/in'"));
    system->ExecStatement(QStringLiteral("GRANT READ ON DIRECTORY DATA_IN TO SCOTT"));
    auto scott = logon(QStringLiteral("SCOTT"), QStringLiteral("TIGER"));

    // The list starts with a stale entry, so each lookup must replace its content, not append to
    // it.
    QStringList list{QStringLiteral("stale")};
    scott->GetUserList(list, true);
    // PUBLIC comes after the sorted user names.
    EXPECT_EQ(list, (QStringList{"HR", "SCOTT", "SYS", "SYSTEM", "PUBLIC"}));
    scott->GetObjectNameList(list, QStringLiteral("SCOTT"), QString());
    EXPECT_EQ(list, (QStringList{"BONUS", "DEPT", "EMP", "PK_DEPT", "PK_EMP", "SALGRADE"}));
    scott->GetObjectNameList(list, QString(), QStringLiteral("TABLE"));
    EXPECT_TRUE(list.contains("SALGRADE"));
    EXPECT_FALSE(list.contains("EMPLOYEES")); // HR granted SCOTT nothing
    scott->GetDirectoryList(list);
    EXPECT_EQ(list, QStringList{"DATA_IN"});
    system->GetDirectoryList(list);
    EXPECT_EQ(list, QStringList{"DATA_IN"});
    // Roles, profiles and rollback segments are listed for a DBA only.
    for (auto lookup : {&DbConnection::GetRoleList, &DbConnection::GetProfileList,
                        &DbConnection::GetRollbackSegmentList}) {
        // Reset to a stale entry on each round, so an empty result proves the non-DBA lookup
        // cleared the list.
        list = QStringList{QStringLiteral("stale")};
        ((*scott).*lookup)(list);
        EXPECT_TRUE(list.isEmpty());
        ((*system).*lookup)(list);
        EXPECT_FALSE(list.isEmpty());
    }
    system->GetRoleList(list);
    EXPECT_TRUE(list.contains("DBA"));
    system->GetProfileList(list);
    EXPECT_EQ(list, QStringList{"DEFAULT"});
    scott->GetTablespaceList(list);
    EXPECT_TRUE(list.contains("USERS"));
}

TEST_F(DbConnectionTest, DataTypesFollowTypeAndVersion)
{
    auto scott = logon(QStringLiteral("SCOTT"), QStringLiteral("TIGER"));
    QStringList list;
    scott->GetDataTypeList(list, VxType::Table);
    // The first eleven types come in a fixed order, ahead of the newer ones.
    EXPECT_EQ(list.mid(0, 11),
              (QStringList{"CHAR", "VARCHAR2", "NUMBER", "DATE", "FLOAT", "MLSLABEL", "RAW",
                           "NCHAR", "NVARCHAR2", "LONG", "LONG RAW"}));
    EXPECT_TRUE(list.contains("INTERVAL DAY(2) TO SECOND(6)"));
    // No object types exist yet, so the interval type is last.
    EXPECT_EQ(list.last(), QStringLiteral("INTERVAL DAY(2) TO SECOND(6)")); // no object types yet
    scott->GetDataTypeList(list, VxType::View);
    // Views are offered a shorter list of nine.
    EXPECT_EQ(list.size(), 9);

    // With a lower fixed version, the newer types are left out.
    auto old = logon(QStringLiteral("SCOTT"), QStringLiteral("TIGER"), 73400);
    old->GetDataTypeList(list, VxType::Table);
    EXPECT_FALSE(list.contains("NCHAR"));
    EXPECT_FALSE(list.contains("TIMESTAMP(6)"));
}

TEST_F(DbConnectionTest, StatementsScriptsAndOwnQueries)
{
    auto scott = logon(QStringLiteral("SCOTT"), QStringLiteral("TIGER"));
    // Statements are separated by "/" lines, and blank or padded "/" lines are tolerated. With
    // true, the failing insert into NOPE does not stop the insert after it, which the later count
    // confirms.
    scott->ExecScript({"CREATE TABLE S1 (X NUMBER)", "/", "  ", " / ",
                       "INSERT INTO NOPE VALUES (1)", "/", "INSERT INTO S1 VALUES (1)", "/"},
                      true);
    // With false, the failure throws, and the rows seen below show the value 2 was never inserted.
    EXPECT_THROW(
        scott->ExecScript({"INSERT INTO NOPE VALUES (1)", "/", "INSERT INTO S1 VALUES (2)"}, false),
        EOCINativeError);

    // Two lookups at once: the first caller's rows survive the second query.
    auto first = scott->OpenQuery(
        QStringLiteral("SELECT X FROM S1 UNION ALL SELECT 7 FROM DUAL ORDER BY 1"));
    // The parameter is passed by position here and by name in queryRows below.
    auto second = scott->OpenQueryParams(QStringLiteral("SELECT COUNT(*) FROM S1 WHERE X = :X"),
                                         {QStringLiteral("1")});
    EXPECT_EQ(second->Fields(0)->AsString(), "1");
    QStringList seen;
    while (!first->Eof()) {
        seen << first->Fields(0)->AsString();
        first->Next();
    }
    EXPECT_EQ(seen, (QStringList{"1", "7"}));

    scott->Rename(QStringLiteral("S1"), QStringLiteral("S2"));
    // The name pattern matches S2 only, proving the rename took effect.
    EXPECT_EQ(scott->queryRows(
                  QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE :N"),
                  {{QStringLiteral("N"), QStringLiteral("S_")}}),
              QList<QStringList>{QStringList{"S2"}});
    scott->rollback(); // the rename committed the insert before it
    EXPECT_EQ(scott->queryRows(QStringLiteral("SELECT COUNT(*) FROM S2"), {}).value(0).value(0),
              "1");
}

} // namespace
