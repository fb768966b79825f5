// The index window over the stand-in: what it shows of an index, compiles of physical
// and key changes read back from the dictionary, and its text output.
#include "app/winfactory.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "ddltext.h"
#include "frames/fddlexec.h"
#include "frames/fstorage.h"
#include "objects/findex.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test starts from a fresh DEMO database with settings isolated by the sandbox. It opens a
// connection and creates a nonunique EMP_JOB index on EMP (JOB) with PCTFREE 10 in USERS, which
// the tests then open, change and read back.
class IndexWindowTest : public testkit::SettingsSandbox
{
protected:
    // Declared before the connection, so the database already exists when SetUp opens the
    // connection.
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    // The sandbox is set up first so that the settings() writes below land in it. The connection
    // must be open before the baseline index can be created.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().ShowDDL = false;
        settings().ShowStorage = true;
        scott = testkit::openConnection();
        // Baseline values are read back later: PCTFREE 10 must survive a drop-and-create, and
        // INITRANS shows as the server default 2 in the expected dictionary rows.
        scott->ExecStatement("CREATE INDEX EMP_JOB ON EMP (JOB) PCTFREE 10 TABLESPACE USERS");
    }
    // A compile may leave a DDL execution window open as TfrmDDLExec::current(). It is deleted
    // before the connection is reset and the sandbox torn down, so no window outlives them.
    void TearDown() override
    {
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        scott.reset();
        SettingsSandbox::TearDown();
    }
    // An empty table name with an index name opens an existing index. Mode 1 opens the window on
    // its source page, as the source-page test asserts, and mode 0 opens the definition view.
    std::unique_ptr<TfrmIndex> open(const QString &name, int mode = 0)
    {
        return std::make_unique<TfrmIndex>(nullptr, scott.get(), QString(), name, "SCOTT", mode);
    }
    // Collects the item texts in list order, so column lists can be compared as a whole or
    // counted.
    static QStringList texts(const QListWidget *list)
    {
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t << list->item(i)->text();
        return t;
    }
    // Returns PCT_FREE, INI_TRANS and UNIQUENESS of the named index. If no such index exists,
    // value(0) yields an empty list rather than failing.
    QStringList indexRow(const QString &name)
    {
        return scott
            ->queryRows("SELECT PCT_FREE, INI_TRANS, UNIQUENESS FROM USER_INDEXES WHERE "
                        "INDEX_NAME = :NAME",
                        {{"NAME", name}})
            .value(0);
    }
};

// A mixed key of a plain column and a descending expression must come back whole, in both the
// definition view and the source view.
TEST_F(IndexWindowTest, ShowsAFunctionBasedIndexWhole)
{
    scott->ExecStatement("CREATE INDEX EMP_FX ON EMP (DEPTNO, UPPER(ENAME) DESC)");
    auto w = open("EMP_FX");
    // Only the first 24 characters are compared, up to the first letter after the '@'.
    EXPECT_EQ(w->windowTitle().left(24), "INDEX - SCOTT.EMP_FX @ D");
    // Kind index 2 is the function-based kind, and the kind pages switch to the function tab to
    // match. Index 1 is the cluster kind used below.
    EXPECT_EQ(w->cmbIndexType->currentIndex(), 2);
    EXPECT_EQ(w->pagKind->currentWidget(), w->tabFunc);
    // Each key position is shown on its own line, and the DESC of the expression is kept.
    EXPECT_EQ(w->txtFunc->toPlainText(), "DEPTNO\nUPPER(ENAME) DESC");
    EXPECT_EQ(w->cmbTableName->currentText(), "EMP");
    // All eight EMP columns are offered, even though the key is typed as text.
    EXPECT_EQ(texts(w->lstTabCol).size(), 8);
    // The name panel is disabled for an existing index; it is enabled only for a new one.
    EXPECT_FALSE(w->pnlName->isEnabled());
    EXPECT_FALSE(w->isModified());

    // A second window in mode 1 shows the CREATE text, with the default PCTFREE written out.
    auto source = open("EMP_FX", 1);
    EXPECT_TRUE(source->txtSource->toPlainText().startsWith(
        "CREATE INDEX SCOTT.EMP_FX\nON SCOTT.EMP\n(DEPTNO, UPPER(ENAME) DESC)\nPCTFREE 10\n"))
        << source->txtSource->toPlainText().toStdString();
}

// PCTFREE goes through REBUILD, INITRANS through a plain ALTER INDEX; both run on the
// stand-in (which refuses PCTFREE without REBUILD, as the server does).
TEST_F(IndexWindowTest, PhysicalChangesCompileWithoutRecreation)
{
    // Each case names, by pointer to member, the storage edit it changes, so one loop drives every
    // attribute.
    const struct
    {
        const char *what;
        TvxNumEdit *TfraStorage::*edit;
        QString value;
        QStringList script;
        QStringList after;
    } cases[] = {
        {"pctfree",
         &TfraStorage::txtPctFree,
         "20",
         {"ALTER INDEX SCOTT.EMP_JOB REBUILD", "PCTFREE 20", "/"},
         {"20", "2", "NONUNIQUE"}},
        {"initrans",
         &TfraStorage::txtTrnInit,
         "5",
         {"ALTER INDEX SCOTT.EMP_JOB", "INITRANS 5", "/"},
         {"20", "5", "NONUNIQUE"}},
    };
    // The cases run in order against the same index. The INITRANS case therefore expects the
    // PCTFREE 20 left by the case before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new window per case loads whatever the previous compile left in the dictionary.
        auto w = open("EMP_JOB");
        (w->fraStorage->*c.edit)->setText(c.value);
        EXPECT_EQ(w->compileScript(), c.script);
        // Every dialog request raised during the compile is reported as a failure, since a
        // physical change must compile without asking anything.
        TvxDialogScript dialogs;
        w->btnCompile->click();
        for (const auto &r : dialogs.requests())
            ADD_FAILURE() << r.text.toStdString();
        EXPECT_EQ(indexRow("EMP_JOB"), c.after);
        EXPECT_EQ(TfrmDDLExec::failureCount(), 0);
        // The window reloads after compiling, so its PCTFREE edit shows the dictionary value.
        EXPECT_EQ(w->fraStorage->txtPctFree->text(), c.after[0]); // reloaded
    }
}

TEST_F(IndexWindowTest, AddingAColumnDropsAndCreatesTheIndex)
{
    auto w = open("EMP_JOB");
    // indexOf returns -1 when SAL is missing, and the assert stops the test before that index is
    // used.
    const int sal = int(texts(w->lstTabCol).indexOf("SAL"));
    ASSERT_GE(sal, 0);
    w->lstTabCol->item(sal)->setSelected(true);
    w->btnIns->click();
    // Pressing Return would insert the still-selected SAL again, but the index list keeps one
    // entry per column.
    QTest::keyClick(w->lstTabCol, Qt::Key_Return); // a column is listed once
    EXPECT_EQ(texts(w->lstIdxCol), (QStringList{"JOB", "SAL"}));
    EXPECT_TRUE(w->isModified());
    const QStringList script = w->compileScript();
    // Only the first five lines are pinned; the physical clauses and terminator after them are
    // checked through the dictionary instead.
    ASSERT_GE(script.size(), 6);
    EXPECT_EQ(script.mid(0, 5),
              (QStringList{"DROP INDEX SCOTT.EMP_JOB", "/", "CREATE INDEX SCOTT.EMP_JOB",
                           "ON SCOTT.EMP", "(JOB, SAL)"}));
    w->btnCompile->click();
    EXPECT_EQ(scott->queryRows("SELECT COLUMN_NAME FROM USER_IND_COLUMNS WHERE INDEX_NAME = "
                               "'EMP_JOB' ORDER BY COLUMN_POSITION",
                               {}),
              (QList<QStringList>{{"JOB"}, {"SAL"}}));
    // PCTFREE 10 is carried from the loaded storage into the new CREATE, so the re-created index
    // keeps it.
    EXPECT_EQ(indexRow("EMP_JOB").value(0), "10"); // physical clauses kept
}

// Compiled from the source page, the index is dropped and the edited text runs.
TEST_F(IndexWindowTest, SourcePageCompileRunsTheEditedText)
{
    auto w = open("EMP_JOB", 1);
    ASSERT_EQ(w->pagObject->currentWidget(), w->tabSource);
    QString text = w->txtSource->toPlainText();
    ASSERT_TRUE(text.contains("(JOB)"));
    // Adding ENAME to the key text in the source page is a key change, so the compile must drop
    // and re-create the index.
    text.replace("(JOB)", "(JOB, ENAME)");
    w->txtSource->setPlainText(text);
    EXPECT_TRUE(w->isModified());
    EXPECT_EQ(w->compileScript().mid(0, 3),
              (QStringList{"DROP INDEX SCOTT.EMP_JOB", "/", "CREATE INDEX SCOTT.EMP_JOB"}));
    w->btnCompile->click();
    EXPECT_EQ(scott->queryRows("SELECT COLUMN_NAME FROM USER_IND_COLUMNS WHERE INDEX_NAME = "
                               "'EMP_JOB' ORDER BY COLUMN_POSITION",
                               {}),
              (QList<QStringList>{{"JOB"}, {"ENAME"}}));
    // A successful compile clears the modified state.
    EXPECT_FALSE(w->isModified());
}

TEST_F(IndexWindowTest, UniqueAndBitmapExcludeEachOther)
{
    auto w = open("EMP_JOB");
    // Checking bitmap clears unique, and checking unique again clears bitmap.
    w->chkUnique->setChecked(true);
    w->chkBitmap->setChecked(true);
    EXPECT_FALSE(w->chkUnique->isChecked());
    w->chkUnique->setChecked(true);
    EXPECT_FALSE(w->chkBitmap->isChecked());
    EXPECT_TRUE(w->isModified());
    // A cluster index names its cluster; back to a table index the label says so.
    w->cmbIndexType->setCurrentIndex(1);
    EXPECT_EQ(w->lblTable->text(), "クラスタ");
    // Switching to the cluster kind clears the table name, because a cluster must be chosen
    // instead.
    EXPECT_EQ(w->cmbTableName->currentText(), "");
    w->cmbIndexType->setCurrentIndex(0);
    EXPECT_EQ(w->lblTable->text(), "テーブル");
}

TEST_F(IndexWindowTest, NewIndexIsCreated)
{
    // A table name with no index name opens a window for a new index on EMP.
    TfrmIndex w(nullptr, scott.get(), "EMP", QString(), "SCOTT", 0);
    EXPECT_EQ(w.windowTitle(), "INDEX - 新規");
    EXPECT_TRUE(w.pnlName->isEnabled());
    EXPECT_EQ(texts(w.lstTabCol).size(), 8);
    TvxDialogScript dialogs;
    // With no name, compiling shows one message and runs nothing.
    w.btnCompile->click(); // no name
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], "名前を入力して下さい。");
    w.txtName->setText("EMP_NEW");
    // With a name but no key, a second message appears.
    w.btnCompile->click(); // no columns
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[1], "インデックス列を指定して下さい。");
    w.cmbIndexType->setCurrentIndex(2);
    // The lines are joined by the expression rules tested in tst_indexdef, so the trailing commas
    // and the blank line produce no empty positions.
    w.txtFunc->setPlainText("DEPTNO,\nLOWER(JOB),\n\n");
    w.btnCompile->click();
    // No new message appears, so the CREATE ran. Only the expression at position 2 is listed,
    // because DEPTNO is a plain column.
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(scott->queryRows("SELECT COLUMN_POSITION, COLUMN_EXPRESSION FROM "
                               "USER_IND_EXPRESSIONS WHERE INDEX_NAME = 'EMP_NEW'",
                               {}),
              (QList<QStringList>{{"2", "LOWER(JOB)"}}));
    // After the create, the window treats the index as existing and titles it with its name.
    EXPECT_FALSE(w.isNewObject());
    EXPECT_EQ(w.windowTitle().left(25), "INDEX - SCOTT.EMP_NEW @ D");
}

// Script output and the table's re-creation capture an index through an invisible
// window: its CREATE script, physical clauses as the TEXTOUT options say.
TEST_F(IndexWindowTest, TextOutputWritesTheCreateScript)
{
    // Schema 0 writes the SCOTT. prefix and 3 omits it. The physical flag sets the four options
    // Pct, Trn, Tablespace and Storage together, while LOGGING is written in every case.
    const struct
    {
        int schema;
        bool physical;
        QString text;
    } cases[] = {
        {0, false, "CREATE INDEX SCOTT.EMP_JOB\nON SCOTT.EMP\n(JOB)\nLOGGING\n/\n"},
        {3, false, "CREATE INDEX EMP_JOB\nON EMP\n(JOB)\nLOGGING\n/\n"},
        {3, true,
         "CREATE INDEX EMP_JOB\nON EMP\n(JOB)\nPCTFREE 10\nINITRANS 2\nMAXTRANS 255\n"
         "TABLESPACE USERS\nSTORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 "
         "FREELIST GROUPS 1 BUFFER_POOL DEFAULT)\nLOGGING\n/\n"},
    };
    for (const auto &c : cases) {
        settings().TextOut.Schema = c.schema;
        settings().TextOut.Pct = settings().TextOut.Trn = settings().TextOut.Tablespace =
            settings().TextOut.Storage = c.physical;
        EXPECT_EQ(testkit::ddlText(*scott, VxType::Index, "SCOTT", "EMP_JOB"), c.text);
    }
}

} // namespace
