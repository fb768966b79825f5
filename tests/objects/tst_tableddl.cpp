// The table definition read from the stand-in's dictionary and the scripts built from
// it: golden CREATE and ALTER scripts, and CREATE scripts that rebuild the demo tables
// in an empty schema with the same dictionary rows.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "ddl/constscript.h"
#include "ddl/tableddl.h"
#include "ddl/tabledef.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

// Readable failures: texts and definitions as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Like the QString overload above, these let gtest show a failing value as text. A list is shown
// one entry per line, and a definition field by field.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "\n    " << l.join("\n    ").toStdString();
}
inline void PrintTo(const TvxTableColumn &c, std::ostream *os)
{
    *os << c.tag << ' ' << c.name.toStdString() << ' ' << c.type.toStdString() << '('
        << c.length.toStdString() << ") req=" << c.required
        << " def=" << c.defaultValue.toStdString() << " comment=" << c.comment.toStdString();
}
inline void PrintTo(const TvxTableConstraint &c, std::ostream *os)
{
    *os << c.name.toStdString() << ' ' << c.typeText.toStdString() << ' '
        << c.parameter.toStdString() << ' ' << c.status.toStdString()
        << " owner=" << c.owner.toStdString() << " cols=" << c.columns.join(',').toStdString();
}
// kind is an enumeration, so it is printed as its integer value.
inline void PrintTo(const StorageValues &v, std::ostream *os)
{
    *os << "kind=" << int(v.kind) << " pctfree=" << v.pctFree.toStdString()
        << " used=" << v.pctUsed.toStdString() << " ini=" << v.iniTrans.toStdString()
        << " max=" << v.maxTrans.toStdString() << " ts=" << v.tablespace.toStdString()
        << " initial=" << v.initial.toStdString() << v.initialUnit.toStdString()
        << " next=" << v.next.toStdString() << v.nextUnit.toStdString()
        << " min=" << v.minExtents.toStdString() << " maxext=" << v.maxExtents.toStdString()
        << " inc=" << v.pctIncrease.toStdString() << " fl=" << v.freeLists.toStdString()
        << " flg=" << v.freeListGroups.toStdString() << " pool=" << v.bufferPool.toStdString()
        << " cache=" << v.cache << " log=" << v.logging;
}

namespace {

// An object table lists only what its type does not say: with nothing but a primary
// key, the "(" line opens the element list for the key.
TEST(ObjectTableScript, OnlyAPrimaryKeyStillOpensTheList)
{
    TvxTableModel model;
    // The model is started new for SCOTT and edited through working().
    model.startNew("SCOTT");
    TvxTableDefinition &d = model.working();
    d.name = "PT_TAB";
    d.typeOwner = "SCOTT";
    // With a type set, the table is written as OF PT. Its columns are left out of the script,
    // because the type defines them.
    d.typeName = "PT";
    d.columns = {{0, "ID", "NUMBER", "", false, "", ""},
                 {0, "NAME", "VARCHAR2", "10", false, "", ""}};
    TvxTableConstraint key;
    key.name = "PT_PK";
    key.kind = "P";
    key.typeText = "PRIMARY KEY";
    key.parameter = "(ID)";
    key.status = "ENABLED";
    d.constraints = {key};
    TvxStorageClause storage;
    TvxTableDDLOptions o;
    o.isNew = true;
    // The prefix becomes the schema qualifier in CREATE TABLE SCOTT.PT_TAB.
    o.prefix = "SCOTT.";
    QStringList lines;
    TvxTableDDL(model, storage, o).GetCreateScript(lines);
    // The key alone still gets a ( line, its CONSTRAINT line and a ) line.
    EXPECT_EQ(lines, (QStringList{"CREATE TABLE SCOTT.PT_TAB OF PT", "(",
                                  "    CONSTRAINT PT_PK PRIMARY KEY (ID)", ")", "/"}));
    d.constraints.clear();
    lines.clear();
    TvxTableDDL(model, storage, o).GetCreateScript(lines);
    // With no constraints the list is not opened at all: only the CREATE line and its / are
    // written.
    EXPECT_EQ(lines, (QStringList{"CREATE TABLE SCOTT.PT_TAB OF PT", "/"}));
}

TEST(AutoQuote, ExpressionsStayLiteralsAreQuoted)
{
    // Some texts stay as typed: reserved names in any case, numbers, arithmetic on them, calls,
    // and texts already in quotes. Others become literals: plain words, dates and hyphenated
    // names. A quote inside a literal is doubled, and an empty text stays empty.
    const QList<std::pair<QString, QString>> cases = {
        {"SYSDATE", "SYSDATE"},
        {"sysdate", "sysdate"},
        {"USER", "USER"},
        {"NULL", "NULL"},
        {"CURRENT_DATE", "CURRENT_DATE"},
        {"SYSDATE-1", "SYSDATE-1"},
        {"SYSDATE + 1/24", "SYSDATE + 1/24"},
        {"TRUNC(SYSDATE)", "TRUNC(SYSDATE)"},
        {"pkg.f (1)", "pkg.f (1)"},
        {"'A' || 'B'", "'A' || 'B'"},
        {"'done'", "'done'"},
        {"12.5", "12.5"},
        {"-3", "-3"},
        {"ABC", "'ABC'"},
        {"2024-01-31", "'2024-01-31'"},
        {"it's", "'it''s'"},
        {"NEW-YORK", "'NEW-YORK'"},
        {"", ""},
    };
    for (const auto &[typed, written] : cases)
        EXPECT_EQ(AutoQuote(typed), written) << typed.toStdString();
}

// Columns by name without their tags; DEFAULT NULL reads back as the text NULL.
QList<TvxTableColumn> comparable(QList<TvxTableColumn> columns)
{
    // Two reads of one table are compared here. Tags are cleared and columns sorted by name,
    // because a column inserted above others in the working copy is added by ADD and reads back
    // last.
    for (TvxTableColumn &c : columns) {
        c.tag = 0;
        // The default-emptied case writes DEFAULT NULL. The server then reports NULL as the
        // default text, while the working copy holds none.
        if (c.defaultValue == "NULL")
            c.defaultValue.clear();
    }
    std::sort(columns.begin(), columns.end(),
              [](const TvxTableColumn &a, const TvxTableColumn &b) { return a.name < b.name; });
    return columns;
}

// Constraints without the owner field, which names the schema they were read from.
QList<TvxTableConstraint> ownerless(QList<TvxTableConstraint> constraints)
{
    // The copy schema's owner differs from the source's, so without this step every rebuilt
    // constraint would compare unequal.
    for (TvxTableConstraint &c : constraints)
        c.owner.clear();
    return constraints;
}

class TableDdlTest : public ::testing::Test
{
protected:
    // This member is built anew for each test, so statements run by one test do not reach the
    // next.
    testkit::FreshDatabase db{QStringLiteral("DEMO")};

    std::unique_ptr<DbConnection> logon(const QString &user, const QString &password)
    {
        return testkit::openConnection(user, password);
    }

    struct Loaded
    {
        std::unique_ptr<TvxTableModel> model;
        std::unique_ptr<TvxStorageClause> storage;
    };
    Loaded load(DbConnection &c, const QString &owner, const QString &name)
    {
        // The storage clause gets a Table context with the server's version, and then load fills
        // it together with the model. A failed load is reported, but the pair is still returned.
        Loaded l{std::make_unique<TvxTableModel>(c.serverVersion()),
                 std::make_unique<TvxStorageClause>()};
        StorageContext ctx;
        ctx.objectType = VxType::Table;
        ctx.serverVersion = c.serverVersion();
        l.storage->setContext(ctx);
        EXPECT_TRUE(l.model->load(c, owner, name, *l.storage)) << name.toStdString();
        return l;
    }
    // The USING INDEX lines of a key as the constraint generator writes them.
    static TvxTableDDL::UsingIndexSource usingIndex(DbConnection &c, const QString &owner)
    {
        // The callback keeps a reference to the connection, which must outlive every TvxTableDDL
        // it is given to. For each key it loads that constraint's own script with storage and
        // keeps only its USING INDEX lines. A key that fails to load gives no lines.
        return [&c, owner](const TvxTableConstraint &k) {
            TvxConstraintScript script(c.serverVersion(), c.isDba());
            TvxStorageClause storage;
            StorageContext ctx;
            ctx.objectType = VxType::Constraint;
            ctx.serverVersion = c.serverVersion();
            storage.setContext(ctx);
            if (!script.load(c, owner, k.name, storage))
                return QStringList();
            QStringList lines;
            // The prefixes are left empty, since only the index lines are kept.
            script.GetScript(lines, QString(), QString(), &storage);
            return TvxConstraintScript::usingIndexLines(lines);
        };
    }
};

TEST_F(TableDdlTest, EmpReadsColumnsAndTree)
{
    auto scott = logon("SCOTT", "TIGER");
    // Two indexes, a named check and a NOT NULL are added first, so the read definition has each
    // kind to show.
    scott->ExecStatement("CREATE INDEX EMP_FX ON EMP (JOB, UPPER(ENAME))");
    scott->ExecStatement("CREATE INDEX EMP_SAL_D ON EMP (SAL DESC)");
    scott->ExecStatement("ALTER TABLE EMP ADD CONSTRAINT EMP_SAL_CK CHECK (SAL > 0)");
    scott->ExecStatement("ALTER TABLE EMP MODIFY (ENAME NOT NULL)");
    Loaded emp = load(*scott, "SCOTT", "EMP");
    const TvxTableDefinition &d = emp.model->snapshot();
    // EMP has eight columns; the loop checks four of them.
    ASSERT_EQ(d.columns.size(), 8);
    struct Col
    {
        int i;
        const char *name, *type, *length;
        bool required;
    };
    // EMPNO is NOT NULL through its primary key only: no NOT NULL of its own.
    for (const Col &c :
         {Col{0, "EMPNO", "NUMBER", "4,0", false}, Col{1, "ENAME", "VARCHAR2", "10", true},
          Col{4, "HIREDATE", "DATE", "", false}, Col{5, "SAL", "NUMBER", "7,2", false}}) {
        EXPECT_EQ(d.columns[c.i].name, c.name);
        EXPECT_EQ(d.columns[c.i].type, c.type) << c.name;
        EXPECT_EQ(d.columns[c.i].length, c.length) << c.name;
        EXPECT_EQ(d.columns[c.i].required, c.required) << c.name;
        // Tags number the columns from 1 in table order.
        EXPECT_EQ(d.columns[c.i].tag, c.i + 1);
    }
    EXPECT_EQ(d.primaryKey, QStringList{"EMPNO"});

    QStringList tree;
    // Each constraint becomes one text, and the expected list is in name order. The NOT NULL added
    // on ENAME shows only as that column's required flag.
    for (const TvxTableConstraint &c : d.constraints)
        tree << c.name + " " + c.typeText + " " + c.parameter + " " + c.status;
    // The server's NOT NULL checks are not listed; the named check is.
    EXPECT_EQ(tree, (QStringList{"EMP_SAL_CK CHECK (SAL > 0) ENABLED",
                                 "FK_DEPTNO FOREIGN KEY (DEPTNO) REFERENCES DEPT (DEPTNO) ENABLED",
                                 "PK_EMP PRIMARY KEY (EMPNO) ENABLED"}));
    // The descending index lists its column quoted, as "SAL" DESC. EMP_FX's plain column and its
    // expression appear as they were written.
    QStringList indexes;
    for (const TvxTableIndex &i : d.indexes)
        indexes << i.name + ": " + i.uniqueness + " " + i.columns;
    // PK_EMP enforces the key and is not listed; expressions keep their neighbours.
    EXPECT_EQ(indexes, (QStringList{"EMP_FX: NONUNIQUE JOB, UPPER(ENAME)",
                                    "EMP_SAL_D: NONUNIQUE \"SAL\" DESC"}));
}

TEST_F(TableDdlTest, ForeignKeyToAnotherSchemaCarriesItsPrefix)
{
    auto hr = logon("HR", "HR");
    // HR's own keys name tables in HR with no prefix. The check is listed as just its condition in
    // parentheses.
    Loaded employees = load(*hr, "HR", "EMPLOYEES");
    QStringList fks;
    for (const TvxTableConstraint &c : employees.model->snapshot().constraints)
        if (c.kind == "R" || c.kind == "C")
            fks << c.name + " " + c.parameter;
    EXPECT_TRUE(fks.contains("EMPLOYEES_DEPARTMENT_FK (DEPARTMENT_ID) REFERENCES DEPARTMENTS "
                             "(DEPARTMENT_ID) ON DELETE CASCADE"))
        << fks.join("\n").toStdString();
    EXPECT_TRUE(fks.contains("EMPLOYEES_SALARY_CK (SALARY > 0)")) << fks.join("\n").toStdString();

    auto scott = logon("SCOTT", "TIGER");
    auto system = logon("SYSTEM", "MANAGER");
    // The referenced key is visible to SCOTT once the table is.
    hr->ExecStatement("GRANT SELECT ON JOBS TO SCOTT");
    // SYSTEM creates SCOTT.TASKS with a column-level foreign key into HR.JOBS.
    system->ExecStatement(
        "CREATE TABLE SCOTT.TASKS (ID NUMBER, JOB_ID VARCHAR2(10) CONSTRAINT TASKS_JOB_FK "
        "REFERENCES HR.JOBS (JOB_ID))");
    Loaded tasks = load(*scott, "SCOTT", "TASKS");
    // The reference is TASKS' only constraint. JOBS is in another schema, so the parameter carries
    // HR.
    ASSERT_EQ(tasks.model->snapshot().constraints.size(), 1);
    EXPECT_EQ(tasks.model->snapshot().constraints[0].parameter,
              "(JOB_ID) REFERENCES HR.JOBS (JOB_ID)");
}

TEST_F(TableDdlTest, CreateScriptOfEmpWithoutStorage)
{
    auto scott = logon("SCOTT", "TIGER");
    // A table comment and a column comment are set so the script shows how each is written: as its
    // own statement after the table, with the prefix before the table name.
    scott->ExecStatement("COMMENT ON TABLE EMP IS 'employees'");
    scott->ExecStatement("COMMENT ON COLUMN EMP.SAL IS 'monthly, in dollars'");
    Loaded emp = load(*scott, "SCOTT", "EMP");
    TvxTableDDLOptions o;
    o.prefix = "SCOTT.";
    TvxTableDDL ddl(*emp.model, *emp.storage, o);
    QStringList lines;
    ddl.GetCreateScript(lines);
    // Names are padded to one width so the types line up. Every element line but the last ends
    // with a comma, keys follow columns, and each statement ends with a / line.
    EXPECT_EQ(lines, (QStringList{
                         "CREATE TABLE SCOTT.EMP",
                         "(",
                         "    EMPNO                          NUMBER(4,0),",
                         "    ENAME                          VARCHAR2(10),",
                         "    JOB                            VARCHAR2(9),",
                         "    MGR                            NUMBER(4,0),",
                         "    HIREDATE                       DATE,",
                         "    SAL                            NUMBER(7,2),",
                         "    COMM                           NUMBER(7,2),",
                         "    DEPTNO                         NUMBER(2,0),",
                         "    CONSTRAINT FK_DEPTNO FOREIGN KEY (DEPTNO) REFERENCES DEPT (DEPTNO),",
                         "    CONSTRAINT PK_EMP PRIMARY KEY (EMPNO)",
                         ")",
                         "/",
                         "COMMENT ON TABLE SCOTT.EMP IS 'employees'",
                         "/",
                         "COMMENT ON COLUMN SCOTT.EMP.SAL IS 'monthly, in dollars'",
                         "/",
                     }));
}

TEST_F(TableDdlTest, AlterScriptsForColumnEdits)
{
    auto scott = logon("SCOTT", "TIGER");
    // Every case starts from this table: A has a default and NOT NULL, B has a length, and C has
    // neither.
    scott->ExecStatement("CREATE TABLE T1 (A NUMBER(5) DEFAULT 0 NOT NULL, B VARCHAR2(10), "
                         "C DATE)");
    struct Case
    {
        const char *what;
        std::function<void(TvxTableDefinition &)> edit;
        QStringList script;
        bool recreate;
    };
    TvxTableColumn added;
    added.name = "D";
    added.type = "VARCHAR2";
    added.length = "20";
    // SYSDATE stays unquoted, so D's default is an expression. The added-at-end case overrides it
    // with a text that gets quoted.
    added.defaultValue = AutoQuote("SYSDATE");
    // A renamed, deleted or reordered column only asks for re-creation; every other edit yields an
    // ALTER script. A column inserted at the top still gives a plain ADD, since the comparison
    // below ignores column order.
    const QList<Case> cases = {
        {"nothing", [](TvxTableDefinition &) {}, {}, false},
        {"a column comment only",
         [](TvxTableDefinition &d) { d.columns[1].comment = "note"; },
         {"COMMENT ON COLUMN SCOTT.T1.B IS 'note'", "/"},
         false},
        {"a column added at the end",
         [added](TvxTableDefinition &d) {
             TvxTableColumn c = added;
             c.defaultValue = AutoQuote("x");
             d.columns << c;
         },
         {"ALTER TABLE SCOTT.T1", "ADD(D                              VARCHAR2(20) DEFAULT 'x')",
          "/"},
         false},
        {"default emptied and required cleared",
         [](TvxTableDefinition &d) {
             // Clearing both is written as DEFAULT NULL NULL in one MODIFY. A's length, created as
             // 5, was read back as 5,0 and is written that way.
             d.columns[0].defaultValue.clear();
             d.columns[0].required = false;
         },
         {"ALTER TABLE SCOTT.T1",
          "MODIFY(A                              NUMBER(5,0) DEFAULT NULL NULL)", "/"},
         false},
        {"required set, length changed, table comment",
         [](TvxTableDefinition &d) {
             // Only B changes, so only B is modified, and the table comment follows as its own
             // statement.
             d.columns[1].required = true;
             d.columns[1].length = "30";
             d.comment = "t1";
         },
         {"ALTER TABLE SCOTT.T1", "MODIFY(B                              VARCHAR2(30) NOT NULL)",
          "/", "COMMENT ON TABLE SCOTT.T1 IS 't1'", "/"},
         false},
        {"a column inserted above others",
         [added](TvxTableDefinition &d) { d.columns.insert(0, added); },
         {"ALTER TABLE SCOTT.T1",
          "ADD(D                              VARCHAR2(20) DEFAULT SYSDATE)", "/"},
         false},
        {"a renamed column", [](TvxTableDefinition &d) { d.columns[2].name = "C2"; }, {}, true},
        {"a deleted column", [](TvxTableDefinition &d) { d.columns.removeAt(1); }, {}, true},
        {"swapped columns", [](TvxTableDefinition &d) { d.columns.swapItemsAt(0, 1); }, {}, true},
    };
    for (const Case &c : cases) {
        // The table is loaded afresh for each case, since each edit changes the working copy.
        Loaded t1 = load(*scott, "SCOTT", "T1");
        c.edit(t1.model->working());
        TvxTableDDLOptions o;
        o.prefix = "SCOTT.";
        TvxTableDDL ddl(*t1.model, *t1.storage, o);
        // Cases that need re-creation stop here, and no script is run for them.
        EXPECT_EQ(ddl.NeedsRecreate(), c.recreate) << c.what;
        if (c.recreate)
            continue;
        QStringList lines;
        ddl.GetAlterScript(lines);
        EXPECT_EQ(lines, c.script) << c.what;
        // What the script says is what the server does: read back, nothing differs.
        scott->ExecScript(lines, false);
        // Once the script has run, the server's columns and comment must equal the edited working
        // copy.
        Loaded back = load(*scott, "SCOTT", "T1");
        EXPECT_EQ(comparable(back.model->snapshot().columns),
                  comparable(t1.model->working().columns))
            << c.what;
        EXPECT_EQ(back.model->snapshot().comment, t1.model->working().comment) << c.what;
        // T1 is restored for the next case, since the script changed it.
        scott->ExecStatement("DROP TABLE T1");
        scott->ExecStatement("CREATE TABLE T1 (A NUMBER(5) DEFAULT 0 NOT NULL, B VARCHAR2(10), "
                             "C DATE)");
    }
}

TEST_F(TableDdlTest, CreateScriptsRebuildTheDemoTablesInAnEmptySchema)
{
    auto system = logon("SYSTEM", "MANAGER");
    // COPYOWN starts empty, with USERS as its default tablespace, and receives every copy.
    system->ExecStatement("CREATE USER COPYOWN IDENTIFIED BY COPYOWN DEFAULT TABLESPACE USERS "
                          "TEMPORARY TABLESPACE TEMP");
    system->ExecStatement("GRANT CONNECT, RESOURCE TO COPYOWN");
    auto scott = logon("SCOTT", "TIGER");
    // A table comment, a column comment and an extra check are added first, so the copies must
    // reproduce them too.
    scott->ExecStatement("COMMENT ON TABLE EMP IS 'employees'");
    scott->ExecStatement("COMMENT ON COLUMN EMP.ENAME IS 'name'");
    scott->ExecStatement("ALTER TABLE SALGRADE ADD CONSTRAINT SALGRADE_CK CHECK (LOSAL <= HISAL)");
    auto hr = logon("HR", "HR");
    auto copy = logon("COPYOWN", "COPYOWN");

    const QList<std::pair<DbConnection *, QStringList>> sources = {
        {scott.get(), {"DEPT", "EMP", "BONUS", "SALGRADE"}},
        {hr.get(), {"REGIONS", "COUNTRIES", "LOCATIONS", "JOBS"}},
    };
    for (const auto &[conn, tables] : sources) {
        for (const QString &table : tables) {
            Loaded original = load(*conn, conn->userName(), table);
            // Only the owner in the working copy changes. With the COPYOWN prefix, the script
            // builds the table in the new schema.
            original.model->working().owner = "COPYOWN";
            TvxTableDDLOptions o;
            // Storage is shown, so the copy must match the storage values compared below.
            o.showStorage = true;
            o.prefix = "COPYOWN.";
            TvxTableDDL ddl(*original.model, *original.storage, o);
            // Key indexes get their USING INDEX lines from the source schema's constraint scripts,
            // read through the source connection.
            ddl.setUsingIndexSource(usingIndex(*conn, conn->userName()));
            QStringList script;
            ddl.GetCreateScript(script);
            // On failure the whole script is printed.
            ASSERT_NO_THROW(copy->ExecScript(script, false)) << script.join("\n").toStdString();

            Loaded rebuilt = load(*copy, "COPYOWN", table);
            const TvxTableDefinition &a = original.model->snapshot();
            const TvxTableDefinition &b = rebuilt.model->snapshot();
            // Columns are compared whole, tags included, since the copy is created in the same
            // column order.
            EXPECT_EQ(b.columns, a.columns) << table.toStdString();
            EXPECT_EQ(ownerless(b.constraints), ownerless(a.constraints)) << table.toStdString();
            // Indexes are compared by count only.
            EXPECT_EQ(b.indexes.size(), a.indexes.size()) << table.toStdString();
            EXPECT_EQ(b.comment, a.comment) << table.toStdString();
            EXPECT_EQ(rebuilt.storage->values(), original.storage->values()) << table.toStdString();
            // The key's index has the same physical attributes.
            for (const TvxTableConstraint &k : a.constraints) {
                if (k.kind != "P")
                    continue;
                // For each primary key, the index behind it must have the same tablespace,
                // PCTFREE, initial extent and uniqueness in both schemas. Binds name the owner and
                // the index.
                const QString sql = "SELECT TABLESPACE_NAME, PCT_FREE, INITIAL_EXTENT, "
                                    "UNIQUENESS FROM ALL_INDEXES WHERE OWNER = :OWNER AND "
                                    "INDEX_NAME = :NAME";
                EXPECT_EQ(copy->queryRows(sql, {{"OWNER", "COPYOWN"}, {"NAME", k.name}}),
                          conn->queryRows(sql, {{"OWNER", conn->userName()}, {"NAME", k.name}}))
                    << k.name.toStdString();
            }
        }
    }
}

} // namespace

namespace {

TEST_F(TableDdlTest, ConstraintScriptsAddEachKind)
{
    // The storage text the key's index reads back with. INITIAL 64K was given when the index was
    // created; the other values were not given.
    const QString kIndexStorage = "STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 "
                                  "FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)";
    auto hr = logon("HR", "HR");
    hr->ExecStatement("CREATE TABLE T2 (A NUMBER, B NUMBER)");
    // The unique index exists before the key. Adding T2_PK over column A then keeps the index's
    // PCTFREE 20, tablespace and initial extent.
    hr->ExecStatement("CREATE UNIQUE INDEX T2_PK ON T2 (A) PCTFREE 20 TABLESPACE USERS "
                      "STORAGE (INITIAL 64K)");
    hr->ExecStatement("ALTER TABLE T2 ADD CONSTRAINT T2_PK PRIMARY KEY (A)");
    struct Case
    {
        const char *name;
        bool storage;
        QStringList script;
    };
    // T2_PK is scripted twice: with storage it gets USING INDEX and the index attributes, and
    // without storage only the key. The foreign key's reference carries HR. and no space before
    // its column list.
    const QList<Case> cases = {
        {"T2_PK",
         true,
         {"ALTER TABLE HR.T2 ADD CONSTRAINT T2_PK", "PRIMARY KEY (A)", "USING INDEX", "PCTFREE 20",
          "INITRANS 2", "MAXTRANS 255", "TABLESPACE USERS", kIndexStorage, "LOGGING", "/"}},
        {"T2_PK", false, {"ALTER TABLE HR.T2 ADD CONSTRAINT T2_PK", "PRIMARY KEY (A)", "/"}},
        {"EMPLOYEES_SALARY_CK",
         false,
         {"ALTER TABLE HR.EMPLOYEES ADD CONSTRAINT EMPLOYEES_SALARY_CK", "CHECK (SALARY > 0)",
          "/"}},
        {"EMPLOYEES_DEPARTMENT_FK",
         false,
         {"ALTER TABLE HR.EMPLOYEES ADD CONSTRAINT EMPLOYEES_DEPARTMENT_FK",
          "FOREIGN KEY (DEPARTMENT_ID) REFERENCES HR.DEPARTMENTS(DEPARTMENT_ID) ON DELETE CASCADE",
          "/"}},
    };
    for (const Case &c : cases) {
        TvxConstraintScript script(hr->serverVersion(), false);
        TvxStorageClause storage;
        StorageContext ctx;
        ctx.objectType = VxType::Constraint;
        ctx.serverVersion = hr->serverVersion();
        storage.setContext(ctx);
        ASSERT_TRUE(script.load(*hr, "HR", c.name, storage)) << c.name;
        QStringList lines;
        // Both prefixes are HR., and every table name in the expected lines carries it.
        script.GetScript(lines, "HR.", "HR.", c.storage ? &storage : nullptr);
        EXPECT_EQ(lines, c.script) << c.name;
        // Only the case with storage is dropped and run again.
        if (!c.storage)
            continue;
        // Dropped and added again by its own script, the key's index is the same.
        const QString sql = "SELECT PCT_FREE, TABLESPACE_NAME, INITIAL_EXTENT FROM USER_INDEXES "
                            "WHERE INDEX_NAME = 'T2_PK'";
        const QList<QStringList> before = hr->queryRows(sql, {});
        QStringList drop;
        script.GetDropStatement(drop);
        EXPECT_EQ(drop, (QStringList{"ALTER TABLE HR.T2 DROP CONSTRAINT T2_PK", "/"}));
        // The drop and the add run as one script, and the key's index must come back with the same
        // attributes.
        hr->ExecScript(drop + lines, false);
        EXPECT_EQ(hr->queryRows(sql, {}), before);
        // usingIndexLines keeps the lines after USING INDEX, each indented eight spaces. It leaves
        // out the USING INDEX line itself and the final /.
        EXPECT_EQ(TvxConstraintScript::usingIndexLines(lines),
                  (QStringList{"        PCTFREE 20", "        INITRANS 2", "        MAXTRANS 255",
                               "        TABLESPACE USERS", QString(8, ' ') + kIndexStorage,
                               "        LOGGING"}));
    }
}

TEST_F(TableDdlTest, TemporaryAndIndexOrganizedTables)
{
    auto scott = logon("SCOTT", "TIGER");
    // A global temporary table and an index-organized table, both read below.
    scott->ExecStatement("CREATE GLOBAL TEMPORARY TABLE TMP (X NUMBER(3)) ON COMMIT PRESERVE ROWS");
    scott->ExecStatement("CREATE TABLE IOT1 (K NUMBER CONSTRAINT IOT1_PK PRIMARY KEY, V "
                         "VARCHAR2(5)) ORGANIZATION INDEX");

    Loaded tmp = load(*scott, "SCOTT", "TMP");
    EXPECT_TRUE(tmp.model->snapshot().temporary);
    // The storage kind follows the temporary flag.
    EXPECT_EQ(tmp.storage->values().kind, StorageKind::Temporary);
    TvxTableDDLOptions o;
    o.showStorage = true;
    o.prefix = "SCOTT.";
    TvxTableDDL tmpDdl(*tmp.model, *tmp.storage, o);
    QStringList lines;
    tmpDdl.GetCreateScript(lines);
    // The temporary script keeps ON COMMIT PRESERVE ROWS and adds NOCACHE. No tablespace or
    // storage is written, even with showStorage.
    EXPECT_EQ(lines, (QStringList{"CREATE GLOBAL TEMPORARY TABLE SCOTT.TMP", "(",
                                  "    X                              NUMBER(3,0)", ")",
                                  "ON COMMIT PRESERVE ROWS", "NOCACHE", "/"}));
    // An empty refusal lets the temporary table be re-created.
    EXPECT_TRUE(tmpDdl.recreateRefusal().isEmpty());

    // An index-organized table has no tablespace in ALL_TABLES: still no temporary table,
    // and it is not re-created.
    Loaded iot = load(*scott, "SCOTT", "IOT1");
    EXPECT_FALSE(iot.model->snapshot().temporary);
    EXPECT_EQ(iot.model->snapshot().tableKind, StorageTableKind::IndexOrganized);
    EXPECT_NE(iot.storage->values().kind, StorageKind::Temporary);
    // The index-organized table's storage is read-only and its refusal text is not empty. Its
    // CREATE still starts plainly and includes ORGANIZATION INDEX.
    EXPECT_TRUE(iot.storage->isReadOnly());
    TvxTableDDL iotDdl(*iot.model, *iot.storage, o);
    EXPECT_FALSE(iotDdl.recreateRefusal().isEmpty());
    QStringList iotLines;
    iotDdl.GetCreateScript(iotLines);
    EXPECT_EQ(iotLines.first(), "CREATE TABLE SCOTT.IOT1");
    EXPECT_TRUE(iotLines.contains("ORGANIZATION INDEX")) << iotLines.join("\n").toStdString();

    // What ALTER can do still works: a comment and an added column.
    iot.model->working().comment = "keys";
    TvxTableColumn c;
    // W is a NUMBER with no length, added at the end.
    c.name = "W";
    c.type = "NUMBER";
    iot.model->working().columns << c;
    TvxTableDDLOptions plain;
    plain.prefix = "SCOTT.";
    TvxTableDDL alter(*iot.model, *iot.storage, plain);
    // ALTER covers both edits, so no re-creation is asked for.
    EXPECT_FALSE(alter.NeedsRecreate());
    QStringList script;
    alter.GetAlterScript(script);
    scott->ExecScript(script, false);
    Loaded back = load(*scott, "SCOTT", "IOT1");
    EXPECT_EQ(back.model->snapshot().comment, "keys");
    // K and V, plus the added W.
    EXPECT_EQ(back.model->snapshot().columns.size(), 3);
}

} // namespace
