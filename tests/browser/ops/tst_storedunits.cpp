// Stored program units: deleting a package with its body, their text output and the
// script files they give.
#include "browser/objectops.h"
#include "browser/scriptout.h"
#include "core/typecatalog.h"
#include "ddl/objtext.h"
#include "opsfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts with a procedure, a package, and a package body that calls the procedure, so
// the body depends on both.
class StoredUnitsTest : public OpsFixture
{
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        exec("CREATE PROCEDURE OPS_P IS\nBEGIN\n  NULL;\nEND;");
        exec("CREATE PACKAGE OPS_PKG IS\n  PROCEDURE RUN;\nEND;");
        exec("CREATE PACKAGE BODY OPS_PKG IS\n  PROCEDURE RUN IS\n  BEGIN\n    OPS_P;\n"
             "  END;\nEND;");
    }
    // Reads the output folder into a map of relative path to text, sorted by path, in the same way
    // as the helper in the script-output tests.
    static QMap<QString, QString> readTree(const QString &root)
    {
        QMap<QString, QString> tree;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            tree.insert(QDir(root).relativeFilePath(file), QString::fromUtf8(f.readAll()));
        }
        return tree;
    }
};

TEST_F(StoredUnitsTest, PackageAndBodyGoInOneRun)
{
    // The package and its body are selected together. Dropping the package removes the body too,
    // so the body's own drop is then answered with ORA-04043.
    const QList<ObjectOps::Item> items = {{VxType::Package, "SCOTT", "OPS_PKG", {}},
                                          {VxType::PackageBody, "SCOTT", "OPS_PKG", {}}};
    QStringList reported;
    ObjectOps::DeleteHooks hooks;
    // Statements run on SCOTT's session and messages are collected, so a reported error would show
    // up in the list.
    hooks.exec = [this](const QString &sql) { scott->ExecStatement(sql); };
    hooks.report = [&](const QString &m) { reported << m; };
    journalOn();
    const ObjectOps::DeleteResult r = ObjectOps::runDelete(items, {}, "SCOTT", true, hooks);
    // The body went with its package: ORA-04043 for it counts as dropped.
    EXPECT_EQ(journal("DROP"),
              QStringList({"DROP PACKAGE SCOTT.OPS_PKG", "DROP PACKAGE BODY SCOTT.OPS_PKG"}));
    // Both items count as dropped and none remain, even though only the package's drop removed
    // anything.
    EXPECT_EQ(r.dropped, 2);
    EXPECT_TRUE(r.remaining.isEmpty());
    EXPECT_TRUE(reported.isEmpty());
    // Nothing named OPS_PKG is left in the dictionary.
    EXPECT_EQ(value("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'OPS_PKG'"), "0");
}

TEST_F(StoredUnitsTest, ScriptFilesOfUnitsWithBodiesBesideTheirPackage)
{
    // Only the procedure has a grant, so only its script gets one appended.
    exec("GRANT EXECUTE ON OPS_P TO HR");
    const QString proc = "CREATE OR REPLACE PROCEDURE OPS_P IS\nBEGIN\n  NULL;\nEND;\n/\n";
    const QString pkg = "CREATE OR REPLACE PACKAGE OPS_PKG IS\n  PROCEDURE RUN;\nEND;\n/\n";
    const QString body = "CREATE OR REPLACE PACKAGE BODY OPS_PKG IS\n  PROCEDURE RUN IS\n  "
                         "BEGIN\n    OPS_P;\n  END;\nEND;\n/\n";
    const QString grant = "GRANT EXECUTE ON OPS_P TO HR\n/\n";
    const QList<ObjectOps::Item> items = {{VxType::Procedure, "SCOTT", "OPS_P", {}},
                                          {VxType::Package, "SCOTT", "OPS_PKG", {}},
                                          {VxType::PackageBody, "SCOTT", "OPS_PKG", {}}};
    // Without SubDir the body's file gets a B suffix. With SubDir, owner and type folders keep the
    // two OPS_PKG files apart, and the body's folder name keeps its space.
    for (const bool subDir : {false, true}) {
        QTemporaryDir out;
        ScriptOutput::Options o;
        o.path = out.path() + "/";
        o.text.SubDir = subDir;
        o.text.Grant = true;
        ScriptOutput::run(*scott, items, o);
        const QMap<QString, QString> expected =
            subDir ? QMap<QString, QString>{{"SCOTT/PROCEDURE/OPS_P.SQL", proc + grant},
                                            {"SCOTT/PACKAGE/OPS_PKG.SQL", pkg},
                                            {"SCOTT/PACKAGE BODY/OPS_PKG.SQL", body}}
                   : QMap<QString, QString>{
                         {"OPS_P.SQL", proc + grant}, {"OPS_PKG.SQL", pkg}, {"OPS_PKGB.SQL", body}};
        EXPECT_EQ(readTree(out.path()), expected) << subDir;
    }
}

TEST_F(StoredUnitsTest, SourceTextWithTheOwnerByTheSchemaSetting)
{
    ObjectText::PrefixRule rule;
    rule.userName = "SCOTT";
    rule.schema = 0;
    EXPECT_EQ(
        ObjectText::generatedText(*scott, VxType::PackageBody, "SCOTT", "OPS_PKG", rule, false)
            .value(0),
        "CREATE OR REPLACE PACKAGE BODY SCOTT.OPS_PKG IS");
    // With schema 3 the procedure goes out without SCOTT before its name, and its lines follow as
    // stored, ending with "/".
    rule.schema = 3;
    EXPECT_EQ(
        ObjectText::generatedText(*scott, VxType::Procedure, "SCOTT", "OPS_P", rule, false),
        QStringList({"CREATE OR REPLACE PROCEDURE OPS_P IS", "BEGIN", "  NULL;", "END;", "/"}));
}

} // namespace
