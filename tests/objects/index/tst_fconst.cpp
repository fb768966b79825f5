// The constraint window over the stand-in: the ADD CONSTRAINT text of each type, the
// physical lines of keys under the TEXTOUT options (also inside a table's CREATE
// script), the foreign key's column mapping, the enabled state, and compiles of keys
// that other tables refer to.
#include "app/winfactory.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "ddltext.h"
#include "frames/fddlexec.h"
#include "frames/fstorage.h"
#include "objects/fconst.h"
#include "objects/ftable.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxgrid.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ConstraintWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().ShowDDL = false;
        settings().ShowStorage = true;
        scott = testkit::openConnection();
        scott->ExecStatement("CREATE TABLE CT (A NUMBER, B VARCHAR2(10), D NUMBER)");
        scott->ExecStatement("ALTER TABLE CT ADD CONSTRAINT CT_CK CHECK (A > 0\nAND B IS NOT "
                             "NULL)");
        scott->ExecStatement("ALTER TABLE CT ADD CONSTRAINT CT_UK UNIQUE (B, A) USING INDEX "
                             "PCTFREE 20 TABLESPACE USERS");
        scott->ExecStatement("ALTER TABLE CT ADD CONSTRAINT CT_PK PRIMARY KEY (A) USING INDEX "
                             "PCTFREE 30 INITRANS 3 TABLESPACE USERS STORAGE(INITIAL 64K)");
        scott->ExecStatement("ALTER TABLE CT ADD CONSTRAINT CT_FK FOREIGN KEY (D) REFERENCES "
                             "DEPT (DEPTNO) ON DELETE CASCADE");
    }
    void TearDown() override
    {
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        scott.reset();
        SettingsSandbox::TearDown();
    }
    std::unique_ptr<TfrmConst> open(const QString &name)
    {
        return std::make_unique<TfrmConst>(nullptr, scott.get(), QString(), name, "SCOTT");
    }
    // The text output of an object as script output writes it.
    QString textOf(const QString &name, int typeCode)
    {
        return testkit::ddlText(*scott, typeCode, "SCOTT", name);
    }
    void setPhysicalTextOut(bool on)
    {
        TextOutSettings &t = settings().TextOut;
        t.Pct = t.Trn = t.Tablespace = t.Storage = t.CacheLog = on;
    }
    QString status(const QString &name)
    {
        return scott
            ->queryRows("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = :N",
                        {{"N", name}})
            .value(0)
            .value(0);
    }
};

TEST_F(ConstraintWindowTest, TextOutputAddsEachType)
{
    settings().TextOut.Schema = 0;
    const QString keyStorage = "STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 "
                               "FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)\n";
    const struct
    {
        QString name, text;
    } cases[] = {
        {"CT_CK",
         "ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_CK\nCHECK (A > 0 AND B IS NOT NULL)\n/\n"},
        {"CT_UK", "ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_UK\nUNIQUE (B, A)\nUSING INDEX\n"
                  "PCTFREE 20\nINITRANS 2\nMAXTRANS 255\nTABLESPACE USERS\nSTORAGE(INITIAL 64K "
                  "MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL "
                  "DEFAULT)\nLOGGING\n/\n"},
        {"CT_PK", "ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_PK\nPRIMARY KEY (A)\nUSING INDEX\n"
                  "PCTFREE 30\nINITRANS 3\nMAXTRANS 255\nTABLESPACE USERS\n" +
                      keyStorage + "LOGGING\n/\n"},
        {"CT_FK", "ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_FK\nFOREIGN KEY (D) REFERENCES "
                  "SCOTT.DEPT(DEPTNO) ON DELETE CASCADE\n/\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textOf(c.name, VxType::Constraint), c.text) << c.name.toStdString();

    // A check typed on two lines is written on one.
    auto w = open("CT_CK");
    w->txtCheck->setPlainText("A > 1\nOR B = 'x'");
    const QStringList script = w->compileScript();
    EXPECT_EQ(script, (QStringList{"ALTER TABLE SCOTT.CT DROP CONSTRAINT CT_CK", "/",
                                   "ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_CK",
                                   "CHECK (A > 1 OR B = 'x')", "/"}));
}

// With the five physical options off a key has no USING INDEX line of its own, and the
// table's CREATE script carries it without physical lines.
TEST_F(ConstraintWindowTest, PhysicalTextOutOptionsOffLeaveKeysBare)
{
    settings().TextOut.Schema = 3;
    setPhysicalTextOut(false);
    EXPECT_EQ(textOf("CT_PK", VxType::Constraint),
              "ALTER TABLE CT ADD CONSTRAINT CT_PK\nPRIMARY KEY (A)\n/\n");
    const QString table = textOf("CT", VxType::Table);
    EXPECT_TRUE(table.contains("    CONSTRAINT CT_PK PRIMARY KEY (A) USING INDEX,\n"))
        << table.toStdString();
    EXPECT_FALSE(table.contains("PCTFREE")) << table.toStdString();
    EXPECT_FALSE(table.contains("STORAGE(")) << table.toStdString();

    setPhysicalTextOut(true);
    settings().TextOut.Trn = false;
    const QString key = textOf("CT_PK", VxType::Constraint);
    EXPECT_TRUE(key.contains("USING INDEX\nPCTFREE 30\nTABLESPACE USERS\n")) << key.toStdString();
    EXPECT_FALSE(key.contains("INITRANS")) << key.toStdString();
}

TEST_F(ConstraintWindowTest, ForeignKeyGridMapsAndResetsWithTheReferencedKey)
{
    scott->ExecStatement("ALTER TABLE DEPT ADD CONSTRAINT DEPT_UK UNIQUE (DNAME, LOC)");
    auto w = open("CT_FK");
    ASSERT_EQ(w->grdForeign->rowCount(), 1);
    EXPECT_EQ(w->grdForeign->rowTexts(0), (QStringList{"DEPTNO", "D"}));
    EXPECT_EQ(w->cmbRefIndex->currentText(), "PK_DEPT");
    EXPECT_TRUE(w->chkCascade->isChecked());

    w->cmbRefIndex->setText("DEPT_UK");
    w->referencedKeyChanged();
    ASSERT_EQ(w->grdForeign->rowCount(), 2);
    EXPECT_EQ(w->grdForeign->rowTexts(0), (QStringList{"DNAME", ""}));
    EXPECT_EQ(w->grdForeign->rowTexts(1), (QStringList{"LOC", ""}));
    EXPECT_EQ(w->cmbRefTable->currentText(), "DEPT");
    EXPECT_TRUE(w->isModified());

    w->grdForeign->setCell(0, 1, "B");
    w->grdForeign->setCell(1, 1, "B");
    w->chkCascade->setChecked(false);
    EXPECT_EQ(w->compileScript().mid(2),
              (QStringList{"ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_FK",
                           "FOREIGN KEY (B, B) REFERENCES SCOTT.DEPT(DNAME, LOC)", "/"}));
}

// The enabled box takes effect: a constraint compiled with it cleared is disabled, and
// compiled again it stays so.
TEST_F(ConstraintWindowTest, DisabledConstraintCompiledStaysDisabled)
{
    auto w = open("CT_CK");
    w->chkEnabled->setChecked(false);
    EXPECT_TRUE(w->isModified());
    w->btnCompile->click();
    EXPECT_EQ(status("CT_CK"), "DISABLED");
    EXPECT_FALSE(w->chkEnabled->isChecked()); // reloaded
    w->txtCheck->setPlainText("A > 5");
    EXPECT_EQ(w->compileScript().value(3), "CHECK (A > 5) DISABLE");
    w->btnCompile->click();
    EXPECT_EQ(status("CT_CK"), "DISABLED");
    EXPECT_EQ(scott->queryRows("SELECT SEARCH_CONDITION FROM USER_CONSTRAINTS WHERE "
                               "CONSTRAINT_NAME = 'CT_CK'",
                               {}),
              QList<QStringList>{{"A > 5"}});
    // The same for a key, whose DISABLE comes before its index clauses.
    auto key = open("CT_UK");
    key->chkEnabled->setChecked(false);
    EXPECT_EQ(key->compileScript().value(3), "UNIQUE (B, A) DISABLE");
    key->btnCompile->click();
    EXPECT_EQ(status("CT_UK"), "DISABLED");
}

// A key that foreign keys refer to cannot be dropped: a physical change goes to its
// index, read from the index the dictionary names (here not named like the key).
TEST_F(ConstraintWindowTest, ReferencedKeyChangesItsIndexInPlace)
{
    scott->ExecStatement("CREATE TABLE RK (A NUMBER)");
    scott->ExecStatement("CREATE UNIQUE INDEX RK_IX ON RK (A) PCTFREE 33 TABLESPACE USERS");
    scott->ExecStatement("ALTER TABLE RK ADD CONSTRAINT RK_PK PRIMARY KEY (A)");
    scott->ExecStatement("CREATE TABLE RC (A NUMBER CONSTRAINT RC_FK REFERENCES RK)");
    auto w = open("RK_PK");
    EXPECT_EQ(w->fraStorage->txtPctFree->text(), "33");
    w->fraStorage->txtPctFree->setText("15");
    w->fraStorage->txtTrnInit->setText("4");
    EXPECT_EQ(w->compileScript(),
              (QStringList{"ALTER INDEX SCOTT.RK_IX REBUILD", "PCTFREE 15", "INITRANS 4", "/"}));
    TvxDialogScript dialogs;
    w->btnCompile->click();
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    EXPECT_EQ(scott->queryRows("SELECT PCT_FREE, INI_TRANS FROM USER_INDEXES WHERE INDEX_NAME "
                               "= 'RK_IX'",
                               {}),
              (QList<QStringList>{{"15", "4"}}));
    EXPECT_EQ(status("RK_PK"), "ENABLED");
    EXPECT_EQ(status("RC_FK"), "ENABLED");

    // Free list groups are set only when an index is created: refused, nothing runs.
    w->fraStorage->txtListG->setText("2");
    TvxDialogScript refused;
    w->btnCompile->click();
    ASSERT_EQ(refused.messages().size(), 1);
    EXPECT_TRUE(refused.messages()[0].contains("外部キーから参照"))
        << refused.messages()[0].toStdString();
    EXPECT_EQ(status("RK_PK"), "ENABLED");
}

// A key no foreign key refers to is dropped and added again, its index with it.
TEST_F(ConstraintWindowTest, UnreferencedKeyIsAddedAgainWithItsNewStorage)
{
    auto w = open("CT_PK");
    EXPECT_EQ(w->fraStorage->txtPctFree->text(), "30");
    w->fraStorage->txtPctFree->setText("40");
    const QStringList script = w->compileScript();
    ASSERT_GE(script.size(), 7);
    EXPECT_EQ(script.mid(0, 6), (QStringList{"ALTER TABLE SCOTT.CT DROP CONSTRAINT CT_PK", "/",
                                             "ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_PK",
                                             "PRIMARY KEY (A)", "USING INDEX", "PCTFREE 40"}));
    w->btnCompile->click();
    EXPECT_EQ(scott->queryRows("SELECT PCT_FREE, INI_TRANS FROM USER_INDEXES WHERE INDEX_NAME "
                               "= 'CT_PK'",
                               {}),
              (QList<QStringList>{{"40", "3"}}));
    EXPECT_EQ(status("CT_PK"), "ENABLED");
    EXPECT_EQ(w->fraStorage->txtPctFree->text(), "40");
}

// When the drop succeeded and the add failed, the message says the constraint is gone,
// the log keeps the failed statement and the window adds it on the next compile.
TEST_F(ConstraintWindowTest, FailedAddAfterDropIsReported)
{
    auto w = open("CT_CK");
    w->txtCheck->setPlainText("NOSUCH > 0");
    TvxDialogScript dialogs;
    w->btnCompile->click();
    EXPECT_EQ(status("CT_CK"), "");
    bool said = false;
    for (const QString &m : dialogs.messages())
        said = said || (m.contains("CT_CK") && m.contains("存在しません"));
    EXPECT_TRUE(said) << dialogs.messages().join('\n').toStdString();
    ASSERT_NE(TfrmDDLExec::current(), nullptr);
    EXPECT_TRUE(TfrmDDLExec::current()->logLines().join('\n').contains("CHECK (NOSUCH > 0)"));
    EXPECT_TRUE(w->isNewObject());
    delete TfrmDDLExec::current();

    w->txtCheck->setPlainText("A > 2");
    const QStringList script = w->compileScript();
    EXPECT_EQ(script.value(0), "ALTER TABLE SCOTT.CT ADD CONSTRAINT CT_CK");
    w->btnCompile->click();
    EXPECT_EQ(status("CT_CK"), "ENABLED");
}

} // namespace
