// Script output of indexes and constraints: a file per object, written through their
// windows in text-output mode, compared with the expected text.
#include "app/winfactory.h"
#include "browser/scriptout.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "objects/fconst.h"
#include "objects/findex.h"
#include "settingssandbox.h"
#include "standin.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Tree = QMap<QString, QString>;

// Walks every file under root, subdirectories included, and maps its path relative to root to its
// UTF-8 text, so a whole output directory compares in one EXPECT_EQ. A file that cannot be opened
// fails the test but still gets an entry.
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

// Members are built in declaration order: a fresh DEMO database, then scoped registrations that
// pair the names TfrmIndex and TfrmConst with their open functions. All of them last for one test.
class IndexScriptOutputTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    TvxScopedWindowFactory indexes{"TfrmIndex", &TfrmIndex::open};
    TvxScopedWindowFactory constraints{"TfrmConst", &TfrmConst::open};
};

TEST_F(IndexScriptOutputTest, WritesAFilePerIndexAndConstraint)
{
    auto scott = testkit::openConnection();
    scott->ExecStatement("CREATE TABLE SO (A NUMBER, B VARCHAR2(10))");
    scott->ExecStatement("CREATE INDEX SO_FX ON SO (A DESC, UPPER(B))");
    scott->ExecStatement("ALTER TABLE SO ADD CONSTRAINT SO_PK PRIMARY KEY (A) USING INDEX "
                         "PCTFREE 5 TABLESPACE USERS");
    scott->ExecStatement("ALTER TABLE SO ADD CONSTRAINT SO_CK CHECK (B <> 'x') DISABLE");
    // The settings are reset to defaults first, so only the three flags below differ. With SubDir
    // on, files land under owner and kind directories, as the expected paths show. With Tablespace
    // and Storage off, SO_PK's file has no TABLESPACE USERS clause even though the key was created
    // with one.
    settings().TextOut = TextOutSettings{};
    settings().TextOut.SubDir = true;
    settings().TextOut.Tablespace = false;
    settings().TextOut.Storage = false;
    QTemporaryDir out;
    ScriptOutput::Options o;
    o.path = out.path() + "/";
    o.text = settings().TextOut;
    // SO_PK is listed both as an index and as a constraint, yet the expected tree holds only the
    // constraint file. The index behind the key appears in that file's USING INDEX clause, not in
    // a file of its own, and still counts as neither failed nor skipped. Constraint items carry
    // their table in the fourth field; index items leave it empty.
    const QList<ObjectOps::Item> items{{VxType::Index, "SCOTT", "SO_FX", {}},
                                       {VxType::Index, "SCOTT", "SO_PK", {}},
                                       {VxType::Constraint, "SCOTT", "SO_PK", "SO"},
                                       {VxType::Constraint, "SCOTT", "SO_CK", "SO"}};
    const ScriptOutput::Summary s = ScriptOutput::run(*scott, items, o);
    EXPECT_EQ(s.failed, QStringList());
    EXPECT_EQ(s.skipped, QStringList());
    // SO_FX is written with the default PCTFREE 10, while SO_PK keeps the PCTFREE 5 it was created
    // with. In the index, the plain column is quoted as "A" and the UPPER(B) expression is not.
    const Tree expected{
        {"SCOTT/INDEX/SO_FX.SQL",
         "CREATE INDEX SO_FX\nON SO\n(\"A\" DESC, UPPER(B))\nPCTFREE 10\nINITRANS 2\n"
         "MAXTRANS 255\nLOGGING\n/\n"},
        {"SCOTT/CONSTRAINT/SO_PK.SQL",
         "ALTER TABLE SO ADD CONSTRAINT SO_PK\nPRIMARY KEY (A)\nUSING INDEX\nPCTFREE 5\n"
         "INITRANS 2\nMAXTRANS 255\nLOGGING\n/\n"},
        {"SCOTT/CONSTRAINT/SO_CK.SQL",
         "ALTER TABLE SO ADD CONSTRAINT SO_CK\nCHECK (B <> 'x') DISABLE\n/\n"},
    };
    const Tree written = readTree(out.path());
    EXPECT_EQ(written, expected);

    // The files run: the objects come back as they were.
    const QString key = "SELECT INDEX_NAME, INDEX_TYPE, PCT_FREE FROM USER_INDEXES WHERE "
                        "TABLE_NAME = 'SO' ORDER BY 1";
    // The index names, types and PCT_FREE recorded here are what the rebuild must reproduce.
    const QList<QStringList> before = scott->queryRows(key, {});
    // Dropping the table drops its indexes and constraints too, so what follows rebuilds them from
    // the written files alone.
    scott->ExecStatement("DROP TABLE SO");
    scott->ExecStatement("CREATE TABLE SO (A NUMBER, B VARCHAR2(10))");
    // Files run in the map's key order, so SCOTT/CONSTRAINT/... goes before SCOTT/INDEX/.... Each
    // file is split into lines, its closing "/" line included.
    for (const QString &file : expected.keys())
        scott->ExecScript(written.value(file).split('\n'), false);
    EXPECT_EQ(scott->queryRows(key, {}), before);
    // SO_CK was written with DISABLE, so it has to come back disabled.
    EXPECT_EQ(scott->queryRows("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = "
                               "'SO_CK'",
                               {}),
              QList<QStringList>{{"DISABLED"}});
}

} // namespace
