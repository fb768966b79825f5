// Script output of whole schemas (the demo SCOTT and HR, the sample HR with its code)
// compared byte for byte with the trees kept under expected/. The files users keep in
// version control must not change when the program's insides do.
// VX_GOLDEN_UPDATE=1 writes the trees anew instead of comparing (review the diff).
#include "browser/scriptout.h"
#include "connection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "corpus.h"
#include "objects/objectwindows.h"
#include "settingssandbox.h"
#include "standin.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Tree = QMap<QString, QByteArray>;

// Maps each file under root, searched recursively, to its bytes, keyed by its path relative to
// root. QMap keeps the keys sorted, so two trees compare in a stable order. A folder that does not
// exist gives an empty tree.
Tree readTree(const QString &root)
{
    Tree tree;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        // A file that will not open is reported as a failure but still recorded, with empty
        // contents.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        tree.insert(QDir(root).relativeFilePath(file), f.readAll());
    }
    return tree;
}

void writeTree(const QString &root, const Tree &tree)
{
    // The old tree is removed first, so files no longer written do not linger among the expected
    // ones.
    QDir(root).removeRecursively();
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const QString path = root + "/" + it.key();
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // ASSERT returns from writeTree at the first file that cannot be opened, leaving the rest
        // unwritten.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

// Every object of the schema as the browser lists it, constraints with their table.
QList<ObjectOps::Item> schemaItems(DbConnection &c, const QString &owner)
{
    QList<ObjectOps::Item> items;
    for (const QStringList &r :
         c.queryRows("SELECT OBJECT_TYPE, OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :OWNER "
                     "ORDER BY OBJECT_TYPE, OBJECT_NAME",
                     {{"OWNER", owner}})) {
        // Object types the catalog does not know (Unknown) are left out. Constraints come from a
        // second query, restricted to types C, P, U and R, and carry their table name as the
        // fourth field.
        const int type = TypeCodeOf(r.value(0));
        if (type != VxType::Unknown)
            items.append({type, owner, r.value(1), {}});
    }
    for (const QStringList &r : c.queryRows(
             "SELECT CONSTRAINT_NAME, TABLE_NAME FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND "
             "CONSTRAINT_TYPE IN ('C', 'P', 'U', 'R') ORDER BY TABLE_NAME, CONSTRAINT_NAME",
             {{"OWNER", owner}}))
        items.append({VxType::Constraint, owner, r.value(0), r.value(1)});
    return items;
}

// Counts the widgets created while it lives (each sends QEvent::Create when built).
class WidgetCounter : public QObject
{
public:
    // The filter is installed on the application object, so it sees events of every object in the
    // process until the destructor removes it.
    WidgetCounter() { qApp->installEventFilter(this); }
    ~WidgetCounter() override { qApp->removeEventFilter(this); }
    int created = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only Create events of widgets are counted; other objects and events pass through.
        if (event->type() == QEvent::Create && watched->isWidgetType())
            ++created;
        // Returning false lets every event carry on to its receiver.
        return false;
    }
};

// A named change to default TextOutSettings; check runs the writers once per entry of kVariants.
struct Variant
{
    const char *name;
    void (*apply)(TextOutSettings &);
};

// A folder tree with grants, rows and indexes; one script with every physical clause
// left out and owners always written.
const Variant kVariants[] = {
    {"tree",
     [](TextOutSettings &t) {
         // Subfolders, grants, row inserts and indexes are all switched on.
         t.SubDir = true;
         t.Grant = true;
         t.Insert = true;
         t.Index = true;
     }},
    {"onescript",
     [](TextOutSettings &t) {
         t.OneScript = true;
         t.Schema = 0;
         t.Pct = t.Trn = t.Tablespace = t.Storage = t.CacheLog = false;
         t.ViewForce = true;
         t.ViewCol = false;
         t.NullLine = true;
         t.Grant = true;
     }},
};

class ScriptGoldenTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        // Object windows are registered, so the zero-widget check in check shows that the writers
        // did not build them, not that they could not.
        registerObjectWindows();
    }

    // Writes the schemas in every variant and compares with (or writes) `set`.
    void check(const QString &set, DbConnection &c, const QStringList &owners)
    {
        // The temporary folder is deleted when check returns. Each variant writes below a
        // subfolder named after it, so every key of the written tree begins with "tree/" or
        // "onescript/".
        QTemporaryDir out;
        for (const Variant &v : kVariants) {
            TextOutSettings text;
            v.apply(text);
            // The variant is set both in the global settings and in the run's options.
            settings().TextOut = text;
            ScriptOutput::Options o;
            o.text = text;
            const QString folder = out.path() + "/" + v.name;
            QDir().mkpath(folder);
            // One script goes to a single file, ALL.SQL. Otherwise the path is the folder with a
            // trailing slash.
            o.path = text.OneScript ? folder + "/ALL.SQL" : folder + "/";
            QList<ObjectOps::Item> items;
            for (const QString &owner : owners)
                items += schemaItems(c, owner);
            // Created just before the run, so it counts only widgets built while the scripts are
            // written.
            WidgetCounter widgets;
            const ScriptOutput::Summary s = ScriptOutput::run(c, items, o);
            // Comparing with an empty list makes a failure print the names that failed.
            EXPECT_EQ(s.failed, QStringList()) << v.name;
            EXPECT_GT(s.written.size(), 5) << v.name;
            // Scripts come from the writers, never from windows built to write them.
            EXPECT_EQ(widgets.created, 0) << v.name;
        }
        const Tree written = readTree(out.path());
        const QString expectedDir = QStringLiteral(VX_GOLDEN_DIR) + "/" + set;
        if (qEnvironmentVariableIsSet("VX_GOLDEN_UPDATE")) {
            // Update mode rewrites the expected tree and returns without comparing, so the test
            // passes whatever was written.
            writeTree(expectedDir, written);
            return;
        }
        const Tree expected = readTree(expectedDir);
        // An empty expected tree means the golden files are absent; stopping here avoids reporting
        // every written file as unexpected.
        ASSERT_FALSE(expected.isEmpty()) << "no golden tree " << expectedDir.toStdString();
        // Comparing the key lists first reports files that are missing or extra. The contents are
        // then compared as std::string, so a mismatch prints both texts. A file that is expected
        // but was not written compares as empty.
        EXPECT_EQ(written.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(written.value(it.key()).toStdString(), it.value().toStdString())
                << it.key().toStdString();
    }
};

TEST(WidgetCounter, SeesAWidgetBuiltAndDeleted)
{
    // Checks that the counter sees a widget even when it is deleted at once, so a zero in check is
    // not a counter that sees nothing.
    WidgetCounter widgets;
    delete new QWidget;
    EXPECT_EQ(widgets.created, 1);
}

TEST_F(ScriptGoldenTest, DemoSchemas)
{
    // The SYSTEM connection sees both schemas in ALL_OBJECTS and ALL_CONSTRAINTS.
    auto c = testkit::openConnection(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"));
    check("demo", *c, {"SCOTT", "HR"});
}

TEST_F(ScriptGoldenTest, SampleHrWithItsCode)
{
    // This test needs the sample HR scripts, which may not be present.
    if (testkit::corpusHrDir().isEmpty())
        GTEST_SKIP() << "the sample HR scripts are not present";
    // loadCorpusHr returns error text, empty on success.
    const QString error = testkit::loadCorpusHr(db.alias());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    auto c = testkit::openConnection(QStringLiteral("HRX"), QStringLiteral("HRX"));
    check("samplehr", *c, {"HRX"});
}

// One of each kind the writers tell apart: keys with their index clauses, a disabled
// check, a cascading foreign key, function-based, descending and bitmap indexes, a
// partitioned and a temporary table, comments and defaults, a view with an INSTEAD OF
// trigger, row and statement triggers, stored units, a type, a synonym, grants.
const char *const kAssorted[] = {
    "CREATE USER ASSORT IDENTIFIED BY ASSORT",
    "GRANT CONNECT, RESOURCE TO ASSORT",
    "CREATE TABLE ASSORT.PARENT (ID NUMBER(6) CONSTRAINT PARENT_PK PRIMARY KEY USING INDEX "
    "PCTFREE 5 INITRANS 3, CODE VARCHAR2(10) NOT NULL, NOTE VARCHAR2(200) DEFAULT 'none', "
    "CREATED DATE DEFAULT SYSDATE, CONSTRAINT PARENT_CODE_UK UNIQUE (CODE)) PCTFREE 20",
    "COMMENT ON TABLE ASSORT.PARENT IS 'parents'",
    "COMMENT ON COLUMN ASSORT.PARENT.CODE IS 'the code'",
    "CREATE TABLE ASSORT.CHILD (ID NUMBER, PARENT_ID NUMBER(6), AMOUNT NUMBER(10,2), "
    "LABEL CHAR(3), RAWV RAW(16), CONSTRAINT CHILD_PARENT_FK FOREIGN KEY (PARENT_ID) "
    "REFERENCES ASSORT.PARENT (ID) ON DELETE CASCADE, CONSTRAINT CHILD_AMOUNT_CK CHECK "
    "(AMOUNT >= 0) DISABLE)",
    "CREATE INDEX ASSORT.CHILD_FX ON ASSORT.CHILD (AMOUNT DESC, UPPER(LABEL))",
    "CREATE BITMAP INDEX ASSORT.CHILD_BX ON ASSORT.CHILD (LABEL)",
    "CREATE UNIQUE INDEX ASSORT.CHILD_UX ON ASSORT.CHILD (ID, PARENT_ID) TABLESPACE USERS",
    "CREATE TABLE ASSORT.SALES (ID NUMBER, SOLD DATE) PARTITION BY RANGE (SOLD) (PARTITION "
    "S2001 VALUES LESS THAN (TO_DATE('2002-01-01', 'YYYY-MM-DD')), PARTITION SMAX VALUES "
    "LESS THAN (MAXVALUE))",
    "CREATE GLOBAL TEMPORARY TABLE ASSORT.WORK (ID NUMBER) ON COMMIT PRESERVE ROWS",
    "INSERT INTO ASSORT.PARENT (ID, CODE, NOTE, CREATED) VALUES (1, 'A''1', NULL, "
    "TO_DATE('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'))",
    "INSERT INTO ASSORT.CHILD VALUES (10, 1, 12.5, 'ab', HEXTORAW('0AFF'))",
    "CREATE VIEW ASSORT.PARENT_V (ID, CODE, CHILDREN) AS SELECT P.ID, P.CODE, (SELECT "
    "COUNT(*) FROM ASSORT.CHILD C WHERE C.PARENT_ID = P.ID) FROM ASSORT.PARENT P",
    "COMMENT ON COLUMN ASSORT.PARENT_V.CODE IS 'code of the view'",
    "CREATE TRIGGER ASSORT.PARENT_V_IO INSTEAD OF INSERT ON ASSORT.PARENT_V FOR EACH ROW\n"
    "BEGIN\n  INSERT INTO ASSORT.PARENT (ID, CODE) VALUES (:NEW.ID, :NEW.CODE);\nEND;",
    "CREATE TRIGGER ASSORT.CHILD_BU BEFORE UPDATE OF AMOUNT, LABEL ON ASSORT.CHILD "
    "REFERENCING OLD AS O NEW AS N FOR EACH ROW WHEN (N.AMOUNT > 100)\nBEGIN\n  :N.LABEL := "
    "'big';\nEND;",
    "CREATE TRIGGER ASSORT.CHILD_AD AFTER DELETE OR INSERT ON ASSORT.CHILD\nBEGIN\n  "
    "NULL;\nEND;",
    "ALTER TRIGGER ASSORT.CHILD_AD DISABLE",
    "CREATE SEQUENCE ASSORT.SEQ START WITH 7 INCREMENT BY -1 MAXVALUE 100 MINVALUE 1 CYCLE "
    "ORDER NOCACHE",
    "CREATE SYNONYM ASSORT.KIDS FOR ASSORT.CHILD",
    "CREATE OR REPLACE FUNCTION ASSORT.TWICE (N NUMBER) RETURN NUMBER IS\nBEGIN\n  RETURN N "
    "* 2;\nEND;",
    "CREATE OR REPLACE PACKAGE ASSORT.PKG AS\n  FUNCTION F RETURN NUMBER;\nEND PKG;",
    "CREATE OR REPLACE PACKAGE BODY ASSORT.PKG AS\n  FUNCTION F RETURN NUMBER IS\n  BEGIN\n "
    "   RETURN 1;\n  END;\nEND PKG;",
    "CREATE OR REPLACE TYPE ASSORT.POINT AS OBJECT (X NUMBER, Y NUMBER, MEMBER FUNCTION "
    "NORM RETURN NUMBER)",
    "CREATE OR REPLACE TYPE BODY ASSORT.POINT AS\n  MEMBER FUNCTION NORM RETURN NUMBER IS\n "
    " BEGIN\n    RETURN X + Y;\n  END;\nEND;",
    "GRANT SELECT, UPDATE ON ASSORT.PARENT TO SCOTT WITH GRANT OPTION",
    "GRANT EXECUTE ON ASSORT.PKG TO SCOTT",
};

TEST_F(ScriptGoldenTest, OneOfEachKind)
{
    auto c = testkit::openConnection(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"));
    // The statements run in array order, so the user ASSORT exists before its objects are created
    // and its grants are made.
    for (const char *sql : kAssorted)
        c->ExecStatement(QString::fromUtf8(sql));
    check("assorted", *c, {"ASSORT"});
}

} // namespace
