// The index definition read from the stand-in's dictionary and its scripts: keys with
// expressions and descending columns re-created identical, physical changes as the
// server takes them, and what forces a re-creation.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "ddl/indexdef.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Lets googletest print a QString in quotes as readable text when an expectation fails.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Prints a list with one indented item per line, so line-by-line script differences are easy to
// read.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "\n    " << l.join("\n    ").toStdString();
}

namespace {

// Each test gets a fresh DEMO database and table IT (A NUMBER, B VARCHAR2(10), C DATE), and drives
// the index model and DDL builder directly, with no window.
class IndexDefTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    // Opened at member initialization. Because it is declared after db, the database already
    // exists.
    std::unique_ptr<DbConnection> scott = testkit::openConnection();

    void SetUp() override
    {
        scott->ExecStatement("CREATE TABLE IT (A NUMBER, B VARCHAR2(10), C DATE)");
    }

    // Owns a loaded model and its storage clause. script builds the CREATE or ALTER lines with
    // SCOTT. as both the index and the table prefix, and showStorage decides whether physical
    // clauses may appear.
    struct Loaded
    {
        std::unique_ptr<TvxIndexModel> model = std::make_unique<TvxIndexModel>();
        std::unique_ptr<TvxStorageClause> storage = std::make_unique<TvxStorageClause>();
        QStringList script(bool showStorage, bool create) const
        {
            TvxIndexDDLOptions o;
            o.showStorage = showStorage;
            o.prefix = "SCOTT.";
            o.tablePrefix = "SCOTT.";
            TvxIndexDDL ddl(*model, *storage, o);
            QStringList lines;
            if (create)
                ddl.GetCreateScript(lines);
            else
                ddl.GetAlterScript(lines);
            return lines;
        }
        // Always asks with showStorage on, so storage edits such as the tablespace are taken into
        // account.
        bool needsRecreate() const
        {
            TvxIndexDDLOptions o;
            o.showStorage = true;
            return TvxIndexDDL(*model, *storage, o).NeedsRecreate();
        }
    };
    // The server version is given to the model and to the storage context before loading. A failed
    // load is recorded without stopping the test, and the returned state is then empty.
    Loaded load(const QString &name)
    {
        Loaded l;
        l.model->setServer(scott->serverVersion(), false);
        StorageContext ctx;
        ctx.objectType = VxType::Index;
        ctx.serverVersion = scott->serverVersion();
        l.storage->setContext(ctx);
        EXPECT_TRUE(l.model->load(*scott, "SCOTT", name, *l.storage)) << name.toStdString();
        return l;
    }
    // What the dictionary says of an index's key and kind.
    QList<QStringList> dictionary(const QString &name)
    {
        const QList<std::pair<QString, QString>> binds{{"NAME", name}};
        QList<QStringList> rows = scott->queryRows(
            "SELECT UNIQUENESS, INDEX_TYPE, TABLE_NAME FROM USER_INDEXES WHERE INDEX_NAME = :NAME",
            binds);
        rows += scott->queryRows("SELECT COLUMN_POSITION, DESCEND FROM USER_IND_COLUMNS WHERE "
                                 "INDEX_NAME = :NAME ORDER BY COLUMN_POSITION",
                                 binds);
        rows += scott->queryRows("SELECT COLUMN_POSITION, COLUMN_EXPRESSION FROM "
                                 "USER_IND_EXPRESSIONS WHERE INDEX_NAME = :NAME ORDER BY "
                                 "COLUMN_POSITION",
                                 binds);
        return rows;
    }
};

// Every key position survives a round trip: the CREATE script of the loaded index,
// run after a DROP, gives the same dictionary rows.
TEST_F(IndexDefTest, KeysWithExpressionsAndDescendingColumnsAreRecreatedWhole)
{
    // A DESC column alone makes the index function-based: its key is written with the quoted
    // column name, "A" DESC.
    const struct
    {
        QString name, sql;
        TvxIndexKind kind;
        QStringList script;
    } cases[] = {
        {"IT_FX",
         "CREATE INDEX IT_FX ON IT (A, UPPER(B))",
         TvxIndexKind::Function,
         {"CREATE INDEX SCOTT.IT_FX", "ON SCOTT.IT", "(A, UPPER(B))", "/"}},
        {"IT_DX",
         "CREATE INDEX IT_DX ON IT (A DESC, B)",
         TvxIndexKind::Function,
         {"CREATE INDEX SCOTT.IT_DX", "ON SCOTT.IT", "(\"A\" DESC, B)", "/"}},
        {"IT_UX",
         "CREATE UNIQUE INDEX IT_UX ON IT (B, A)",
         TvxIndexKind::Table,
         {"CREATE UNIQUE INDEX SCOTT.IT_UX", "ON SCOTT.IT", "(B, A)", "/"}},
        {"IT_BX",
         "CREATE BITMAP INDEX IT_BX ON IT (C)",
         TvxIndexKind::Table,
         {"CREATE BITMAP INDEX SCOTT.IT_BX", "ON SCOTT.IT", "(C)", "/"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        scott->ExecStatement(c.sql);
        const QList<QStringList> before = dictionary(c.name);
        const Loaded l = load(c.name);
        EXPECT_EQ(l.model->snapshot().kind, c.kind);
        const QStringList script = l.script(false, true);
        EXPECT_EQ(script, c.script);
        // Default options are enough for the drop statement, which does not depend on storage.
        TvxIndexDDL ddl(*l.model, *l.storage, {});
        QStringList drop;
        ddl.GetDropStatement(drop);
        EXPECT_EQ(drop, (QStringList{"DROP INDEX SCOTT." + c.name, "/"}));
        // Drop and create run as one script, and the dictionary rows must then equal those taken
        // before.
        scott->ExecScript(drop + script, false);
        EXPECT_EQ(dictionary(c.name), before);
    }
}

// A physical change of an existing index is an ALTER INDEX: plain where the server
// changes the attribute in place, REBUILD (with every changed clause) where it does
// not; each script runs on the stand-in and the dictionary shows the new values.
TEST_F(IndexDefTest, PhysicalChangesAlterInPlaceOrRebuild)
{
    scott->ExecStatement("CREATE INDEX IT_B ON IT (B) PCTFREE 10 INITRANS 2 TABLESPACE USERS");
    // The cases run in order against the same IT_B, so each expected row carries the values the
    // earlier cases set.
    const struct
    {
        const char *what;
        std::function<void(StorageValues &)> edit;
        QStringList script;
        QStringList after; // PCT_FREE, INI_TRANS, NEXT_EXTENT, LOGGING
    } cases[] = {
        {"pctfree",
         [](StorageValues &v) { v.pctFree = "20"; },
         {"ALTER INDEX SCOTT.IT_B REBUILD", "PCTFREE 20", "/"},
         {"20", "2", "", "YES"}},
        {"initrans",
         [](StorageValues &v) { v.iniTrans = "4"; },
         {"ALTER INDEX SCOTT.IT_B", "INITRANS 4", "/"},
         {"20", "4", "", "YES"}},
        {"next and logging",
         [](StorageValues &v) {
             // NEXT 128 with unit KB is written as NEXT 128K and reads back as 131072 bytes, which
             // is 128 × 1024.
             v.next = "128";
             v.nextUnit = "KB";
             v.logging = false;
         },
         {"ALTER INDEX SCOTT.IT_B", "STORAGE( NEXT 128K)", "NOLOGGING", "/"},
         {"20", "4", "131072", "NO"}},
        {"pctfree with maxtrans",
         [](StorageValues &v) {
             // Once a REBUILD is needed, every changed clause goes into it, MAXTRANS with PCTFREE.
             v.pctFree = "5";
             v.maxTrans = "100";
         },
         {"ALTER INDEX SCOTT.IT_B REBUILD", "PCTFREE 5", "MAXTRANS 100", "/"},
         {"5", "4", "131072", "NO"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Reloaded per case, so each edit is compared against the state the previous script left.
        Loaded l = load("IT_B");
        c.edit(l.storage->values());
        // Plain physical attributes never need a re-creation here.
        EXPECT_FALSE(l.needsRecreate());
        const QStringList script = l.script(true, false);
        EXPECT_EQ(script, c.script);
        scott->ExecScript(script, false);
        const QList<QStringList> rows = scott->queryRows(
            "SELECT PCT_FREE, INI_TRANS, NEXT_EXTENT, LOGGING FROM USER_INDEXES WHERE INDEX_NAME "
            "= 'IT_B'",
            {});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first(), c.after);
    }
    // Without the storage frame shown nothing physical is written.
    Loaded l = load("IT_B");
    // INITRANS is changed, but with showStorage off the ALTER script stays empty.
    l.storage->values().iniTrans = "8";
    EXPECT_EQ(l.script(false, false), QStringList());
}

TEST_F(IndexDefTest, DefinitionChangesAndPlacementNeedRecreation)
{
    scott->ExecStatement("CREATE INDEX IT_B ON IT (B) TABLESPACE USERS");
    const struct
    {
        const char *what;
        std::function<void(TvxIndexDefinition &, StorageValues &)> edit;
        bool recreate;
    } cases[] = {
        {"nothing", [](TvxIndexDefinition &, StorageValues &) {}, false},
        {"column added", [](TvxIndexDefinition &d, StorageValues &) { d.columns << "C"; }, true},
        {"unique", [](TvxIndexDefinition &d, StorageValues &) { d.unique = true; }, true},
        {"bitmap", [](TvxIndexDefinition &d, StorageValues &) { d.bitmap = true; }, true},
        {"kind", [](TvxIndexDefinition &d, StorageValues &) { d.kind = TvxIndexKind::Function; },
         true},
        {"tablespace", [](TvxIndexDefinition &, StorageValues &v) { v.tablespace = "TOOLS"; },
         true},
        {"maxextents", [](TvxIndexDefinition &, StorageValues &v) { v.maxExtents = "99"; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = load("IT_B");
        // Edits go to the model's working definition and to the storage values, and the check
        // compares them with what was loaded.
        c.edit(l.model->working(), l.storage->values());
        EXPECT_EQ(l.needsRecreate(), c.recreate);
    }
}

// Each line is trimmed and its trailing comma dropped, blank lines are skipped, and the rest are
// joined with ", ". For example, "\tA," becomes A, the empty line is skipped, "B ," becomes B, and
// "SUBSTR(C, 1, 2)\r" keeps its inner commas. Only blank lines give an empty text.
TEST(IndexExpressions, LinesJoinWithSingleSeparators)
{
    const struct
    {
        QStringList lines;
        QString text;
    } cases[] = {
        {{"A", "UPPER(B),", "  C  "}, "A, UPPER(B), C"},
        {{"\tA,", "", "B ,", "SUBSTR(C, 1, 2)\r"}, "A, B, SUBSTR(C, 1, 2)"},
        {{"", "  "}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvxIndexDDL::expressionText(c.lines), c.text) << c.lines.join('|').toStdString();
}

} // namespace
