// The statements of the object operations and the delete run, against the stand-in:
// what reaches the server, what the dictionary holds afterwards, what the user is told.
#include "browser/objectops.h"
#include "core/typecatalog.h"
#include "opsfixture.h"

#include <gtest/gtest.h>

using namespace ObjectOps;

namespace {

// Records what runDelete passes to its hooks, so tests can check which rows left the list and what
// the user was shown.
class ObjectOpsTest : public OpsFixture
{
protected:
    QStringList reported;
    QList<int> removed;

    // Runs the delete as user SCOTT. Statements go to SCOTT's connection, each removed item's
    // index goes into `removed`, and each message for the user goes into `reported`.
    DeleteResult drop(const QList<Item> &items, bool ignoreErrors, DropOptions options = {})
    {
        DeleteHooks hooks;
        hooks.exec = [this](const QString &sql) { scott->ExecStatement(sql); };
        hooks.removed = [this](int index) { removed << index; };
        hooks.report = [this](const QString &message) { reported << message; };
        return runDelete(items, options, QStringLiteral("SCOTT"), ignoreErrors, hooks);
    }
    // Names of SCOTT's tables matching the LIKE pattern, sorted by name.
    QStringList tablesLike(const QString &pattern)
    {
        QStringList names;
        for (const QStringList &row : scott->queryRows(
                 QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE :P "
                                "ORDER BY 1"),
                 {{QStringLiteral("P"), pattern}}))
            names << row.value(0);
        return names;
    }
    // The child's foreign key keeps the parent from being dropped while the child exists
    // (ORA-02449).
    void parentAndChild()
    {
        exec("CREATE TABLE OPS_PARENT (ID NUMBER CONSTRAINT OPS_PARENT_PK PRIMARY KEY)");
        exec("CREATE TABLE OPS_CHILD (ID NUMBER, PID NUMBER CONSTRAINT OPS_CHILD_FK "
             "REFERENCES OPS_PARENT)");
    }
};

Item table(const char *name)
{
    return {VxType::Table, QStringLiteral("SCOTT"), QString::fromUtf8(name), {}};
}

// Names from the list are never pasted into statements unquoted.
TEST(ObjectOpsStatements, NamesAreQuoted)
{
    struct Case
    {
        const char *what;
        QString statement;
        const char *expected;
    };
    const Item mixed{VxType::Constraint, "Scott", "pk emp", "Emp"};
    const Item group{VxType::RefreshGroup, "SCOTT", "G'1", {}};
    const Item part{VxType::TablePartition, "SCOTT", "SALES.p1", {}};
    // Upper-case owners such as SCOTT stay bare, while mixed-case names and names with blanks are
    // quoted. A refresh group name goes inside a string literal with its quote doubled. Cascade on
    // a cluster takes effect only together with including tables. Compiling a trigger below
    // version 70200 yields no statement. Analyze statements end with a blank.
    const QList<Case> cases = {
        {"constraint drop", dropStatement(mixed, {}, "SCOTT"),
         R"(ALTER TABLE "Scott"."Emp" DROP CONSTRAINT "pk emp")"},
        {"refresh group is a literal", dropStatement(group, {}, "SCOTT"),
         R"(BEGIN SYS.DBMS_REFRESH.DESTROY('SCOTT."G''1"');COMMIT;END;)"},
        {"partition", dropStatement(part, {}, "SCOTT"),
         R"(ALTER TABLE SCOTT.SALES DROP PARTITION "p1")"},
        {"enable", constraintStatement(mixed, true, true, false),
         R"(ALTER TABLE "Scott"."Emp" ENABLE NOVALIDATE CONSTRAINT "pk emp")"},
        {"disable cascade", constraintStatement(mixed, false, false, true),
         R"(ALTER TABLE "Scott"."Emp" DISABLE CONSTRAINT "pk emp" CASCADE)"},
        {"analyze", analyzeStatement({VxType::Table, "Scott", "emp", {}}, {}),
         R"(ANALYZE TABLE "Scott"."emp" COMPUTE STATISTICS )"},
        {"analyze index partition",
         analyzeStatement({VxType::IndexPartition, "SCOTT", "IX.p2", {}},
                          {AnalyzeChoice::Delete, {}, false, false}),
         R"(ANALYZE INDEX SCOTT.IX PARTITION ("p2") DELETE STATISTICS )"},
        {"public synonym", dropStatement({VxType::Synonym, "PUBLIC", "s1", {}}, {}, "SCOTT"),
         R"(DROP PUBLIC SYNONYM "s1")"},
        {"cluster cascade needs including",
         dropStatement({VxType::Cluster, "SCOTT", "C", {}}, {true, false, false}, "SCOTT"),
         "DROP CLUSTER SCOTT.C"},
        {"cluster including and cascade",
         dropStatement({VxType::Cluster, "SCOTT", "C", {}}, {true, true, false}, "SCOTT"),
         "DROP CLUSTER SCOTT.C INCLUDING TABLES CASCADE CONSTRAINTS"},
        {"java class keeps two blanks", compileStatement({VxType::JavaClass, "A", "B", {}}, 90200),
         "ALTER JAVA CLASS  A.B COMPILE"},
        {"trigger before 7.3", compileStatement({VxType::Trigger, "A", "B", {}}, 70200), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.statement, QString::fromUtf8(c.expected)) << c.what;

    // A link owned by another user yields no statement and sets `foreign`. The current user is
    // given with a trailing blank and still matches the owner SCOTT in the next call.
    bool foreign = false;
    EXPECT_TRUE(
        dropStatement({VxType::DatabaseLink, "HR", "L", {}}, {}, "SCOTT ", &foreign).isEmpty());
    EXPECT_TRUE(foreign);
    EXPECT_EQ(dropStatement({VxType::DatabaseLink, "SCOTT", "L", {}}, {}, "SCOTT ", &foreign),
              "DROP DATABASE LINK L");
    EXPECT_FALSE(foreign);
}

TEST_F(ObjectOpsTest, SecondPassDropsWhatTheFirstCouldNot)
{
    parentAndChild();
    journalOn();
    // The first pass fails on the parent (the child still refers to it) and drops the child. A
    // second pass then retries the parent, which gives three DROP statements and removals of index
    // 1, then 0.
    const DeleteResult r = drop({table("OPS_PARENT"), table("OPS_CHILD")}, true);
    EXPECT_EQ(journal("DROP TABLE"),
              QStringList({"DROP TABLE SCOTT.OPS_PARENT", "DROP TABLE SCOTT.OPS_CHILD",
                           "DROP TABLE SCOTT.OPS_PARENT"}));
    EXPECT_EQ(r.dropped, 2);
    EXPECT_TRUE(r.remaining.isEmpty());
    EXPECT_EQ(removed, QList<int>({1, 0}));
    // With errors ignored and every item dropped in the end, the user is told nothing but the
    // summary.
    EXPECT_TRUE(reported.isEmpty()) << reported.join("|").toStdString();
    EXPECT_TRUE(tablesLike("OPS_%").isEmpty());
    EXPECT_EQ(deleteSummary(r), "オブジェクトが削除されました。");
}

TEST_F(ObjectOpsTest, ErrorEndsTheRunWithoutIgnoreOrWithOneItem)
{
    parentAndChild();
    // Without DelErr the first error is shown and nothing after it runs.
    DeleteResult r = drop({table("OPS_PARENT"), table("OPS_CHILD")}, false);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("ORA-02449")) << reported[0].toStdString();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.remaining, QList<int>({0, 1}));
    EXPECT_EQ(tablesLike("OPS_%"), QStringList({"OPS_CHILD", "OPS_PARENT"}));

    // One item selected: the error is shown although errors are to be ignored.
    reported.clear();
    // With a single item the error is still reported even though errors are to be ignored.
    r = drop({table("OPS_PARENT")}, true);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("ORA-02449"));
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.remaining, QList<int>({0}));
}

TEST_F(ObjectOpsTest, SummaryCountsWhatStaysAndGoneObjectsCountAsDropped)
{
    parentAndChild();
    exec("CREATE TABLE OPS_T (ID NUMBER)");
    exec("CREATE INDEX OPS_T_IX ON OPS_T (ID)");
    // The index goes with its table (ORA-01418 for it); the parent cannot go while the
    // child outside the selection refers to it.
    const Item index{VxType::Index, "SCOTT", "OPS_T_IX", {}};
    // OPS_T is dropped and takes its index with it. Dropping the index then fails with ORA-01418,
    // but the index is gone, so it counts as dropped: two dropped, and only the parent (index 0)
    // remains.
    const DeleteResult r = drop({table("OPS_PARENT"), table("OPS_T"), index}, true);
    EXPECT_EQ(r.dropped, 2);
    EXPECT_EQ(r.remaining, QList<int>({0}));
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains("ORA-02449"));
    // The second pass holds the parent alone: a single selected item shows its error.
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(tablesLike("OPS_%"), QStringList({"OPS_CHILD", "OPS_PARENT"}));
    const QString summary = deleteSummary(r);
    // With something left over, the summary gives the counts, e.g. 2 dropped and 1 not, instead of
    // the all-dropped text.
    EXPECT_TRUE(summary.contains("2 個のオブジェクトを削除しました")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("1 個のオブジェクトは削除できませんでした"));
    EXPECT_FALSE(summary.contains("オブジェクトが削除されました"));
}

TEST_F(ObjectOpsTest, ConstraintsEnableAndDisableInTheDictionary)
{
    exec("CREATE TABLE OPS_C (ID NUMBER CONSTRAINT OPS_C_CK CHECK (ID > 0))");
    const Item c{VxType::Constraint, "SCOTT", "OPS_C_CK", "OPS_C"};
    // Reads the constraint's status through constraintStatusQuery, which binds OWNER, TNAME and
    // CNAME.
    auto status = [this] {
        return scott
            ->queryRows(QString::fromLatin1(constraintStatusQuery()),
                        {{"OWNER", "SCOTT"}, {"TNAME", "OPS_C"}, {"CNAME", "OPS_C_CK"}})
            .value(0)
            .value(0);
    };
    // The arguments after the item are enable, novalidate and cascade, as the statement cases
    // above show.
    exec(constraintStatement(c, false, false, false));
    EXPECT_EQ(status(), "DISABLED");
    exec(constraintStatement(c, true, false, false));
    EXPECT_EQ(status(), "ENABLED");
}

TEST_F(ObjectOpsTest, AnalyzeRunsOnTheServerWithTheSampleCut)
{
    exec(R"(CREATE TABLE "ops_lower" (ID NUMBER))");
    exec(R"(INSERT INTO "ops_lower" VALUES (1))");
    // Estimate with "150" taken as a percent; the statement clamps it to 100 PERCENT.
    AnalyzeOptions estimate{AnalyzeChoice::Estimate, "150", true, false};
    journalOn();
    exec(analyzeStatement({VxType::Table, "SCOTT", "ops_lower", {}}, estimate));
    EXPECT_EQ(
        journal("ANALYZE"),
        QStringList(R"(ANALYZE TABLE SCOTT."ops_lower" ESTIMATE STATISTICS SAMPLE 100 PERCENT)"));
    // NUM_ROWS is filled in, so the analyze actually ran on the server.
    EXPECT_EQ(value(R"(SELECT NUM_ROWS FROM USER_TABLES WHERE TABLE_NAME = 'ops_lower')"), "1");
    EXPECT_EQ(clampPercent("150"), "100");
    EXPECT_EQ(clampPercent("99"), "99");
    // Rows are not cut.
    estimate.percent = false;
    EXPECT_TRUE(
        analyzeStatement({VxType::Table, "SCOTT", "T", {}}, estimate).endsWith("SAMPLE 150 ROWS"));
}

} // namespace
