// Script output into a temporary folder, compared as a file tree; the text output of
// sequences, synonyms and stored source; grants; the numbered copies of a change.
#include "browser/scriptout.h"
#include "core/typecatalog.h"
#include "ddl/objtext.h"
#include "frames/sourcecopy.h"
#include "opsfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Tree = QMap<QString, QString>;

// Collects every regular file under root, recursively, into a map keyed by its path relative to
// root, so a whole output folder can be compared with one EXPECT_EQ. QMap keeps keys sorted, so
// the order the iterator visits files does not matter. A file that cannot be opened adds a test
// failure and its entry holds empty text.
Tree readTree(const QString &root)
{
    Tree tree;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        tree.insert(QDir(root).relativeFilePath(file), QString::fromUtf8(f.readAll()));
    }
    return tree;
}

// Flattens a tree into one printable text, each file as a "== path" line followed by its contents,
// so a failing comparison shows the folder that was actually written.
std::string show(const Tree &tree)
{
    QString text;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        text += "== " + it.key() + "\n" + it.value();
    return text.toStdString();
}

// Expected script of the sequence made in SetUp. The clauses not given there appear as NOMAXVALUE,
// NOMINVALUE, NOCYCLE, CACHE 20 and NOORDER, and the NOCYCLE and NOORDER lines end in a space.
const QString seqText = "CREATE SEQUENCE OPS_SEQ\nINCREMENT BY 2\nSTART WITH 5\nNOMAXVALUE\n"
                        "NOMINVALUE\nNOCYCLE \nCACHE 20\nNOORDER \n/\n";
const QString synText = "CREATE SYNONYM OPS_SYN FOR EMP\n/\n";
// The grant made in SetUp as written to a script, with the object named without its schema.
const QString grantText = "GRANT SELECT ON OPS_SEQ TO HR\n/\n";

// Each test starts with a sequence, a synonym and a grant on the sequence in SCOTT's schema. The
// text-output settings are reset to their defaults, so settings changed by one test do not reach
// the next.
class ScriptOutputTest : public OpsFixture
{
protected:
    // Output folder for tests that go through run(); it is created per test and removed with the
    // fixture.
    QTemporaryDir out;

    void SetUp() override
    {
        OpsFixture::SetUp();
        exec("CREATE SEQUENCE OPS_SEQ START WITH 5 INCREMENT BY 2");
        exec("CREATE SYNONYM OPS_SYN FOR EMP");
        exec("GRANT SELECT ON OPS_SEQ TO HR");
        Settings::instance().TextOut = TextOutSettings{};
    }
    // The three objects to output. The database link gives no file and is expected in the
    // summary's skipped list.
    QList<ObjectOps::Item> items() const
    {
        return {{VxType::Sequence, "SCOTT", "OPS_SEQ", {}},
                {VxType::Synonym, "SCOTT", "OPS_SYN", {}},
                {VxType::DatabaseLink, "SCOTT", "REMOTE", {}}};
    }
    // Fills in the fixture's folder, with a trailing "/", only when the caller left the path
    // empty, so a test can give a file path of its own instead.
    ScriptOutput::Summary run(ScriptOutput::Options o)
    {
        if (o.path.isEmpty())
            o.path = out.path() + "/";
        return ScriptOutput::run(*scott, items(), o);
    }
};

// Grants are on in every case; only SubDir, user order and grant mode change.
TEST_F(ScriptOutputTest, FileLayoutPerSubDirAndGrantMode)
{
    struct Case
    {
        const char *what;
        bool subDir;
        bool userOrder;
        int grantMode;
        Tree expected;
    };
    // Grant mode 0 appends the grant to its object's file. Mode 1 puts it in a GRANT folder at the
    // level of the type folder. Mode 2 gathers grants into _GRANT.SQL, inside the type folder with
    // SubDir and at the top without it. User order nests owner/type/name and type order nests
    // type/owner/name.
    const QList<Case> cases = {
        {"flat, grants in the file",
         false,
         true,
         0,
         {{"OPS_SEQ.SQL", seqText + grantText}, {"OPS_SYN.SQL", synText}}},
        {"user order, grant folder",
         true,
         true,
         1,
         {{"SCOTT/SEQUENCE/OPS_SEQ.SQL", seqText},
          {"SCOTT/SYNONYM/OPS_SYN.SQL", synText},
          {"SCOTT/GRANT/OPS_SEQ.SQL", grantText}}},
        {"type order, grant folder",
         true,
         false,
         1,
         {{"SEQUENCE/SCOTT/OPS_SEQ.SQL", seqText},
          {"SYNONYM/SCOTT/OPS_SYN.SQL", synText},
          {"GRANT/SCOTT/OPS_SEQ.SQL", grantText}}},
        {"type order, one grant file per type",
         true,
         false,
         2,
         {{"SEQUENCE/SCOTT/OPS_SEQ.SQL", seqText},
          {"SYNONYM/SCOTT/OPS_SYN.SQL", synText},
          {"SEQUENCE/_GRANT.SQL", grantText}}},
        {"flat, one grant file",
         false,
         true,
         2,
         {{"OPS_SEQ.SQL", seqText}, {"OPS_SYN.SQL", synText}, {"_GRANT.SQL", grantText}}},
    };
    // Each case gets its own empty folder, so files from an earlier case cannot appear in the
    // compared tree.
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ScriptOutput::Options o;
        o.path = dir.path(); // without the final "/": the run adds it
        o.userOrder = c.userOrder;
        o.text.SubDir = c.subDir;
        o.text.Grant = true;
        o.text.GrantMode = c.grantMode;
        const ScriptOutput::Summary s = ScriptOutput::run(*scott, items(), o);
        const Tree tree = readTree(dir.path());
        EXPECT_EQ(tree, c.expected) << c.what << "\n" << show(tree);
        // Tables wait for their definition window: listed, no empty file.
        EXPECT_EQ(s.skipped, QStringList("DATABASE LINK SCOTT.REMOTE")) << c.what;
        // Written objects are listed as owner.name in the order of items(), while skipped ones
        // also carry their type name.
        EXPECT_EQ(s.written, QStringList({"SCOTT.OPS_SEQ", "SCOTT.OPS_SYN"})) << c.what;
        // The printed summary names the skipped object as well.
        EXPECT_TRUE(ScriptOutput::summaryText(s).contains("DATABASE LINK SCOTT.REMOTE"));
    }
}

TEST_F(ScriptOutputTest, OneScriptStartsAfreshAndAppendsEachObject)
{
    // A file left over with other text: the one-script run must replace it rather than append to
    // it.
    const QString file = out.filePath("all.sql");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old text\n");
    }
    ScriptOutput::Options o;
    o.path = file;
    o.text.OneScript = true;
    o.text.SubDir = true; // ignored for one script
    o.text.Grant = true;
    o.text.GrantMode = 2; // grants stay in the one script
    // run() keeps o.path because it is not empty. Objects are appended in item order, so the grant
    // sits between the sequence and the synonym.
    run(o);
    EXPECT_EQ(readTree(out.path()), Tree({{"all.sql", seqText + grantText + synText}}))
        << show(readTree(out.path()));
}

TEST_F(ScriptOutputTest, PartitionsAndConstraintIndexesAreLeftOut)
{
    exec("CREATE INDEX OPS_IX ON DEPT (DNAME)");
    // An index made by the primary key and a partition are left out and also missing from the
    // skipped list. Only the plain index is written.
    const QList<ObjectOps::Item> items = {{VxType::Index, "SCOTT", "PK_DEPT", {}},
                                          {VxType::Index, "SCOTT", "OPS_IX", {}},
                                          {VxType::TablePartition, "SCOTT", "DEPT.P1", {}}};
    ScriptOutput::Options o;
    o.path = out.path() + "/";
    const ScriptOutput::Summary s = ScriptOutput::run(*scott, items, o);
    // The primary key creates PK_DEPT; a plain index is written.
    EXPECT_TRUE(s.skipped.isEmpty());
    EXPECT_EQ(s.written, QStringList("SCOTT.OPS_IX"));
    // Exactly one file results, named after the plain index.
    EXPECT_EQ(readTree(out.path()).keys(), QStringList("OPS_IX.SQL"));
}

TEST_F(ScriptOutputTest, NameTableNamesTheFile)
{
    // The name table maps owner, name and type to a script file name. An object with no row keeps
    // the default NAME.SQL, as the synonym does here.
    exec("CREATE TABLE OPS_NAMES (OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), "
         "OBJECT_TYPE VARCHAR2(30), SCRIPT_NAME VARCHAR2(50))");
    // The row gives seq_main.sql, and the file keeps that lowercase name.
    exec("INSERT INTO OPS_NAMES VALUES ('SCOTT', 'OPS_SEQ', 'SEQUENCE', 'seq_main.sql')");
    ScriptOutput::Options o;
    o.nameTable = "OPS_NAMES";
    run(o);
    EXPECT_EQ(readTree(out.path()), Tree({{"seq_main.sql", seqText}, {"OPS_SYN.SQL", synText}}))
        << show(readTree(out.path()));
}

TEST_F(ScriptOutputTest, GrantsOfOneObjectOnlyAndWithSchemaPrefix)
{
    // Two tables whose names differ only where EMP_1 has its underscore, each with a grant of its
    // own.
    exec("CREATE TABLE EMP_1 (ID NUMBER)");
    exec("CREATE TABLE EMPX1 (ID NUMBER)");
    exec("GRANT UPDATE ON EMP_1 TO HR WITH GRANT OPTION");
    exec("GRANT SELECT ON EMPX1 TO HR");
    // "_" is a wildcard for LIKE: EMPX1's grant must not appear under EMP_1.
    EXPECT_EQ(ObjectText::grantScript(*scott, "SCOTT", "EMP_1", 2),
              QStringList({"GRANT UPDATE ON EMP_1 TO HR WITH GRANT OPTION", "/"}));
    // The last argument 0 writes the object with its owner, SCOTT.EMPX1, where 2 wrote EMP_1 bare.
    // The grant option clause of the first grant is kept.
    EXPECT_EQ(ObjectText::grantScript(*scott, "SCOTT", "EMPX1", 0),
              QStringList({"GRANT SELECT ON SCOTT.EMPX1 TO HR", "/"}));
    // EMP_ matches EMP_1 only as a LIKE pattern and has no grants of its own, so the script is
    // empty.
    EXPECT_TRUE(ObjectText::grantScript(*scott, "SCOTT", "EMP_", 0).isEmpty());
}

TEST_F(ScriptOutputTest, SequenceAndSynonymTextsFollowTheSchemaSetting)
{
    // A descending sequence with no START WITH: the expected text starts at -1 and writes NOCACHE,
    // CYCLE and ORDER as they were set.
    exec("CREATE SEQUENCE OPS_DOWN INCREMENT BY -1 NOCACHE CYCLE ORDER");
    // With schema 0 the owner is written before the object name even though it equals the user
    // name.
    ObjectText::PrefixRule rule;
    rule.userName = "SCOTT";
    rule.schema = 0;
    EXPECT_EQ(ObjectText::generatedText(*scott, VxType::Sequence, "SCOTT", "OPS_DOWN", rule, false),
              QStringList({"CREATE SEQUENCE SCOTT.OPS_DOWN", "INCREMENT BY -1", "START WITH -1",
                           "NOMAXVALUE", "NOMINVALUE", "CYCLE ", "NOCACHE", "ORDER ", "/"}));

    // A public synonym for SCOTT.EMP with Schema 2: the target's owner differs from
    // PUBLIC, so it is written; the synonym itself has no prefix.
    testkit::OciSession system;
    ASSERT_EQ(system.logon("DEMO", "SYSTEM", "MANAGER"), OCI_SUCCESS);
    ASSERT_EQ(system.exec("CREATE PUBLIC SYNONYM OPS_PUB FOR SCOTT.EMP"), OCI_SUCCESS)
        << system.errorText();
    rule.schema = 2;
    EXPECT_EQ(ObjectText::generatedText(*scott, VxType::Synonym, "PUBLIC", "OPS_PUB", rule, false),
              QStringList({"CREATE PUBLIC SYNONYM OPS_PUB FOR SCOTT.EMP", "/"}));
    // A synonym over a database link: the target keeps its owner, and the link name, being
    // lowercase with a dot, goes in double quotes after @.
    ObjectText::SynonymDef linked{"SCOTT", "S", "HR", "T", "remote.db"};
    EXPECT_EQ(ObjectText::synonymScript(linked, rule).first(),
              R"(CREATE SYNONYM S FOR HR.T@"remote.db")");
    // A sequence that does not exist raises an exception instead of giving empty text.
    EXPECT_THROW(ObjectText::generatedText(*scott, VxType::Sequence, "SCOTT", "NONE", rule, false),
                 std::exception);
}

TEST(StoredSourceText, PrefixBeforeTheUnitName)
{
    struct Case
    {
        const char *what;
        QStringList stored;
        int type;
        const char *prefix;
        QStringList expected;
    };
    // sourceScript puts CREATE OR REPLACE before the stored text and a "/" line after it. It also
    // puts the prefix before the first match of the unit name in any case, so pkg_a and Pkg_A both
    // match PKG_A, and the double space after BODY becomes one. When the name is not found the
    // text goes out unprefixed.
    const QList<Case> cases = {
        {"body keeps the source's case",
         {"PACKAGE BODY  pkg_a IS", "END;"},
         VxType::PackageBody,
         "SCOTT.",
         {"CREATE OR REPLACE PACKAGE BODY SCOTT.pkg_a IS", "END;", "/"}},
        {"procedure",
         {"procedure Pkg_A(x number)", "is begin null; end;"},
         VxType::Procedure,
         "SCOTT.",
         {"CREATE OR REPLACE procedure SCOTT.Pkg_A(x number)", "is begin null; end;", "/"}},
        {"no prefix",
         {"PACKAGE PKG_A IS", "END;"},
         VxType::Package,
         "",
         {"CREATE OR REPLACE PACKAGE PKG_A IS", "END;", "/"}},
        {"name not found",
         {"PACKAGE X IS", "END;"},
         VxType::Package,
         "SCOTT.",
         {"CREATE OR REPLACE PACKAGE X IS", "END;", "/"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ObjectText::sourceScript(c.stored, c.type, "PKG_A", c.prefix), c.expected)
            << c.what;
}

TEST(ScriptFileNames, BodiesBesideTheirPackageWithoutSubDir)
{
    // Without SubDir a body's file gets a B after the name so it lies beside its package's file.
    // With SubDir the type folders keep them apart, so the plain name is used.
    EXPECT_EQ(ScriptOutput::fileNameOf(VxType::PackageBody, "PKG", false), "PKGB.SQL");
    EXPECT_EQ(ScriptOutput::fileNameOf(VxType::PackageBody, "PKG", true), "PKG.SQL");
    EXPECT_EQ(ScriptOutput::fileNameOf(VxType::TypeBody, "T", false), "TB.SQL");
    EXPECT_EQ(ScriptOutput::fileNameOf(VxType::Package, "PKG", false), "PKG.SQL");
}

TEST(SourceCopies, NumberingGoesOnPast99)
{
    QTemporaryDir dir;
    // Creates an empty file of that name in the folder, failing the test when it cannot.
    auto touch = [&](const QString &name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // With no copies present, numbering starts at 00 with two digits.
    EXPECT_EQ(SourceCopy::fileName(dir.path(), "EMP", true), dir.filePath("EMP_00.SQL"));
    // Fills EMP_00 to EMP_99, so every two-digit number is taken.
    for (int i = 0; i <= 99; ++i)
        touch(QStringLiteral("EMP_%1.SQL").arg(i, 2, 10, QLatin1Char('0')));
    // The next number goes on to three digits instead of wrapping back or failing.
    EXPECT_EQ(SourceCopy::fileName(dir.path(), "EMP", true), dir.filePath("EMP_100.SQL"));
    touch("EMP_100.SQL");
    // The hundredth copy exists: the next is 101, not 100 again.
    EXPECT_EQ(SourceCopy::fileName(dir.path(), "EMP", true), dir.filePath("EMP_101.SQL"));
    // With numbering off, the plain name is returned whatever copies exist.
    EXPECT_EQ(SourceCopy::fileName(dir.path(), "EMP", false), dir.filePath("EMP.SQL"));
}

} // namespace
