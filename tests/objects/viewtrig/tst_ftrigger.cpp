// The trigger window over the stand-in: the corpus HR's job history trigger shown,
// broken, listed with its error, navigated to and mended; a new trigger created from
// the definition page; the text written in text-output mode.
#include "app/vxforms.h"
#include "app/winfactory.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "corpus.h"
#include "ddl/objtext.h"
#include "ddltext.h"
#include "frames/ffldlist.h"
#include "objects/ftrigger.h"
#include "objects/objectwindows.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"
#include "viewtrigkit.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Fixture for the trigger window: each test opens either the HR corpus database or the demo
// database, and TearDown releases the connection before the database, the reverse of the order
// they are made in.
class TriggerWindowTest : public testkit::SettingsSandbox
{
protected:
    // Null until openHr or openDemo runs; a test that skips before either leaves both members
    // empty, and TearDown's resets are then no-ops.
    std::unique_ptr<testkit::FreshDatabase> db;
    // Windows get conn.get() as a raw pointer; they are locals of the test body and are destroyed
    // before TearDown resets this.
    std::unique_ptr<DbConnection> conn;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        // Every test runs with ShowDDL turned off, whatever value the sandbox starts with.
        settings().ShowDDL = false;
    }
    void TearDown() override
    {
        conn.reset();
        db.reset();
        SettingsSandbox::TearDown();
    }
    // The corpus HR in a database of its own, logged on as HR.
    bool openHr()
    {
        // With no corpus directory nothing is created and false tells the caller to skip.
        if (testkit::corpusHrDir().isEmpty())
            return false;
        db = std::make_unique<testkit::FreshDatabase>(QStringLiteral("HRDB"), false);
        // The returned text collects the load errors, so empty means the whole corpus went in;
        // EXPECT rather than ASSERT lets the test go on after recording a partial load.
        const QString errors = testkit::loadCorpusHr(db->alias(), "HR");
        EXPECT_EQ(errors, QString());
        conn = testkit::openConnection("HR", "HR", 0, "HRDB");
        return true;
    }
    void openDemo()
    {
        db = std::make_unique<testkit::FreshDatabase>(QStringLiteral("DEMO"));
        conn = testkit::openConnection();
    }
    // The tests pass mode 0 for the definition page and 1 for the source page; table stays empty
    // for an existing trigger and names the table for a new one.
    std::unique_ptr<TfrmTrigger> open(const QString &name, const QString &owner, int mode = 0,
                                      const QString &table = QString())
    {
        return std::make_unique<TfrmTrigger>(nullptr, conn.get(), table, mode, name, owner);
    }
    // Takes the first column of the first row; QList::value yields an empty string when the query
    // returns no rows.
    QString scalar(const QString &sql) { return conn->queryRows(sql, {}).value(0).value(0); }
    // Runs `act` on the column picker once it is shown modally.
    static void whenPicker(std::function<void(TfrmFieldList *)> act)
    {
        // The zero-delay timer runs only once an event loop spins, which here is the picker's own
        // modal loop started by the click that follows, so whenPicker must be called before that
        // click.
        QTimer::singleShot(0, [act] {
            auto *picker = qobject_cast<TfrmFieldList *>(QApplication::activeModalWidget());
            if (!picker) {
                // The failure is recorded without touching the missing picker.
                ADD_FAILURE() << "no column picker shown";
                return;
            }
            act(picker);
        });
    }
};

TEST_F(TriggerWindowTest, ShowsTheCorpusTrigger)
{
    if (!openHr())
        GTEST_SKIP() << "corpus not present";
    // Mode 1 opens the source page, where txtSource holds the generated CREATE text.
    auto w = open("UPDATE_JOB_HISTORY", "HR", 1);
    EXPECT_EQ(w->windowTitle(), "TRIGGER - HR.UPDATE_JOB_HISTORY @ HRDB");
    EXPECT_TRUE(w->rdoAfter->isChecked());
    EXPECT_FALSE(w->rdoBefore->isChecked());
    EXPECT_TRUE(w->chkUpdate->isChecked());
    EXPECT_FALSE(w->chkInsert->isChecked() || w->chkDelete->isChecked());
    // The stored column list is shown as it is, comma-separated with no spaces.
    EXPECT_EQ(w->txtUpdCol->text(), "JOB_ID,DEPARTMENT_ID");
    EXPECT_TRUE(w->chkRow->isChecked());
    EXPECT_EQ(w->txtOld->text(), "OLD");
    EXPECT_EQ(w->txtNew->text(), "NEW");
    EXPECT_EQ(w->cmbTableOwner->text(), "HR");
    EXPECT_EQ(w->cmbTableName->text(), "EMPLOYEES");
    // The name panel is locked for an existing trigger; a new one has it enabled.
    EXPECT_FALSE(w->pnlName->isEnabled());
    EXPECT_EQ(w->lstError->count(), 0);
    const QStringList source = w->txtSource->textLines();
    ASSERT_GE(source.size(), 7);
    EXPECT_EQ(source.mid(0, 6),
              (QStringList{"CREATE OR REPLACE TRIGGER HR.UPDATE_JOB_HISTORY",
                           "AFTER UPDATE OF JOB_ID,DEPARTMENT_ID", "ON HR.EMPLOYEES",
                           "REFERENCING OLD AS OLD NEW AS NEW", "FOR EACH ROW ", "BEGIN"}));
    EXPECT_EQ(source.last(), "/");
    // The body begins at source line index 5, the "BEGIN" line after the five header lines; error
    // navigation on the source page adds this offset.
    EXPECT_EQ(w->bodyOffset(), 5);
    EXPECT_FALSE(w->isModified());

    // Columns picked in the column picker are written with ", "; the same columns
    // leave the box as it was.
    auto d = open("UPDATE_JOB_HISTORY", "HR", 0);
    // First pass: both current columns are already shown and are selected unchanged.
    whenPicker([](TfrmFieldList *f) {
        EXPECT_EQ(f->lstShown->count(), 2);
        f->btnSelect->click();
    });
    d->btnField->click();
    // An unchanged pick keeps the original text, without re-joining it with ", ", and the window
    // stays unmodified.
    EXPECT_EQ(d->txtUpdCol->text(), "JOB_ID,DEPARTMENT_ID");
    EXPECT_FALSE(d->isModified());
    whenPicker([](TfrmFieldList *f) {
        // Second pass: SALARY is moved from the selectable list to the shown list before
        // selecting.
        const QList<QListWidgetItem *> salary =
            f->lstSelectable->findItems("SALARY", Qt::MatchExactly);
        ASSERT_EQ(salary.size(), 1);
        salary[0]->setSelected(true);
        f->btnAdd->click();
        f->btnSelect->click();
    });
    d->btnField->click();
    // A changed set is written back joined with ", " and marks the window modified.
    EXPECT_EQ(d->txtUpdCol->text(), "JOB_ID, DEPARTMENT_ID, SALARY");
    EXPECT_TRUE(d->isModified());
    QStringList script;
    // The script is built from the window's current definition; its second line is the timing
    // line, so the new column list reaches the generated DDL.
    TvxTrigger::GetTriggerScript(d->definition(), false, "HR.", "HR.", script);
    EXPECT_EQ(script.value(1), "AFTER UPDATE OF JOB_ID, DEPARTMENT_ID, SALARY");
}

// A broken body compiles with an error that the list shows and a double click reaches;
// a procedure of the trigger's name with errors of its own never shows; the mended body
// compiles clean and the trigger fires.
TEST_F(TriggerWindowTest, ErrorsListedNavigatedAndMended)
{
    if (!openHr())
        GTEST_SKIP() << "corpus not present";
    // A procedure sharing the trigger's name, with errors of its own, must not leak into the
    // trigger's error list.
    conn->ExecStatement("CREATE PROCEDURE UPDATE_JOB_HISTORY IS BEGIN nothing; END;");
    auto w = open("UPDATE_JOB_HISTORY", "HR");
    EXPECT_EQ(w->lstError->count(), 0);
    const QString good = w->txtBody->text();
    QString broken = good;
    // A misspelled call makes the compile fail with PLS-00201.
    broken.replace("add_job_history(", "add_job_histry(");
    // Guards that the body really contained the call, so the replace changed something.
    ASSERT_NE(broken, good);
    w->txtBody->setText(broken);
    EXPECT_TRUE(w->isModified());
    // Collects the messages of the boxes shown while it lives, so the test reads them.
    TvxDialogScript dialogs;
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"コンパイルエラーが発生しました。"});
    ASSERT_EQ(w->lstError->count(), 1);
    const QString item = w->lstError->item(0)->text();
    EXPECT_TRUE(item.startsWith("2,3:PLS-00201: identifier 'ADD_JOB_HISTRY' must be declared"))
        << item.toStdString();
    EXPECT_EQ(w->txtBody->text(), broken); // the text stays for correction
    emit w->lstError->itemDoubleClicked(w->lstError->item(0));
    EXPECT_EQ(w->txtBody->caretLine(), 1);
    EXPECT_EQ(w->txtBody->caretColumn(), 2);

    // The source page shows the stored text with its header: line + offset - 1.
    auto s = open("UPDATE_JOB_HISTORY", "HR", 1);
    ASSERT_EQ(s->lstError->count(), 1);
    emit s->lstError->itemDoubleClicked(s->lstError->item(0));
    EXPECT_EQ(s->txtSource->caretLine(), 2 + s->bodyOffset() - 1);
    EXPECT_EQ(s->txtSource->text(s->txtSource->caretLine()).trimmed().left(14), "add_job_histry");
    // Places beyond the text: the last line; beyond a line's end: its end.
    s->lstError->addItem("99,5:far away");
    s->lstError->addItem("1,80:wide");
    emit s->lstError->itemDoubleClicked(s->lstError->item(1));
    // A line past the end lands on the last line, the "/" line, at column 0.
    EXPECT_EQ(s->txtSource->caretLine(), s->txtSource->lines() - 1);
    EXPECT_EQ(s->txtSource->caretColumn(), 0);
    emit s->lstError->itemDoubleClicked(s->lstError->item(2));
    EXPECT_EQ(s->txtSource->caretLine(), s->bodyOffset());
    // Column 80 clamps to the end of "BEGIN", column 5.
    EXPECT_EQ(s->txtSource->caretColumn(), 5); // "BEGIN"
    s.reset();

    // The definition window still holds the broken text, so the good body is put back before
    // compiling.
    w->txtBody->setText(good);
    dialogs.clear();
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"コンパイルは正常に終了しました。"});
    EXPECT_EQ(w->lstError->count(), 0);
    // A clean compile clears the modified flag and empties the error list.
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(scalar("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'UPDATE_JOB_HISTORY' "
                     "AND OBJECT_TYPE = 'TRIGGER'"),
              "VALID");
    // Counted before the update so the trigger's one inserted row can be seen.
    const QString before = scalar("SELECT COUNT(*) FROM JOB_HISTORY");
    // Changing JOB_ID fires the AFTER UPDATE OF JOB_ID trigger.
    conn->ExecStatement("UPDATE EMPLOYEES SET JOB_ID = 'IT_PROG' WHERE EMPLOYEE_ID = 100");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JOB_HISTORY"), QString::number(before.toInt() + 1));
    // The history row keeps the job held before the update.
    EXPECT_EQ(scalar("SELECT JOB_ID FROM JOB_HISTORY WHERE EMPLOYEE_ID = 100"), "AD_PRES");
}

TEST_F(TriggerWindowTest, NewTriggerFromTheDefinitionPage)
{
    openDemo();
    {
        // Asked for by another owner's table window: the table keeps its owner.
        TvxWindowRequest request;
        request.connection = conn.get();
        request.objectOwner = "SCOTT";
        request.args.insert("tableOwner", "HR");
        request.args.insert("tableName", "EMPLOYEES");
        // open returns a plain QWidget; the cast checks that a trigger window was built.
        std::unique_ptr<QWidget> window(TfrmTrigger::open(request));
        auto *t = qobject_cast<TfrmTrigger *>(window.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->cmbTableOwner->text(), "HR");
        EXPECT_EQ(t->cmbTableName->text(), "EMPLOYEES");
        // The schema box takes the request's owner while the table boxes keep the table's own
        // owner and name.
        EXPECT_EQ(t->cmbSchema->text(), "SCOTT");
        EXPECT_FALSE(t->isModified());
    }
    // Log table written by the new trigger's body.
    conn->ExecStatement("CREATE TABLE DEPT_LOG (DEPTNO NUMBER, WHAT VARCHAR2(10))");
    // No name, owner SCOTT and table DEPT open a new trigger.
    auto w = open(QString(), "SCOTT", 0, "DEPT");
    EXPECT_EQ(w->windowTitle(), "TRIGGER - 新規");
    EXPECT_TRUE(w->pnlName->isEnabled());
    EXPECT_TRUE(w->rdoBefore->isChecked());
    EXPECT_EQ(w->cmbTableOwner->text(), "SCOTT");
    EXPECT_EQ(w->cmbTableName->text(), "DEPT");
    // WHEN stays disabled until FOR EACH ROW is checked below.
    EXPECT_FALSE(w->txtWhen->isEnabled());
    EXPECT_FALSE(w->txtUpdCol->isEnabled());

    // Compile stays disabled while the name is empty, and Delete while nothing exists yet.
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_FALSE(w->btnDelete->isEnabled());
    TvxDialogScript dialogs;
    w->txtName->setText("DEPT_AUDIT");
    // setText does not emit textEdited, so the signal is emitted by hand to reach the window's
    // handler.
    emit w->txtName->textEdited("DEPT_AUDIT");
    EXPECT_TRUE(w->btnCompile->isEnabled());
    // No triggering event is checked, so compile stops at one message.
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"トリガーの起動タイミングを指定して下さい。"});

    w->chkInsert->setChecked(true);
    w->chkRow->setChecked(true);
    EXPECT_TRUE(w->txtWhen->isEnabled());
    // The WHEN condition names NEW without a colon; with 40 as the bound, DEPTNO 50 passes and 35
    // does not.
    w->txtWhen->setText("NEW.DEPTNO > 40");
    // First with a fault: the trigger now exists, invalid, and the window stays new.
    w->txtBody->setText("BEGIN\n  INSERT INTO DEPT_LOG VALUES (:NEW.DEPTNO, 'ins')\nEND;");
    dialogs.clear();
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"コンパイルエラーが発生しました。"});
    EXPECT_EQ(w->lstError->count(), 1);
    // After the failed compile the window is still treated as new: the name panel stays enabled.
    EXPECT_TRUE(w->pnlName->isEnabled());
    // The second compile replaces what the first created.
    w->txtBody->setText("BEGIN\n  INSERT INTO DEPT_LOG VALUES (:NEW.DEPTNO, 'ins');\nEND;");
    dialogs.clear();
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"コンパイルは正常に終了しました。"});
    // Only a prefix is compared; the title now names owner and trigger as for an existing one.
    EXPECT_EQ(w->windowTitle().left(32), "TRIGGER - SCOTT.DEPT_AUDIT @ DEM");
    EXPECT_FALSE(w->pnlName->isEnabled());
    // Only the DEPTNO 50 insert passes WHEN, so one log row results.
    conn->ExecStatement("INSERT INTO DEPT VALUES (50, 'X', 'Y')");
    conn->ExecStatement("INSERT INTO DEPT VALUES (35, 'X', 'Y')");
    EXPECT_EQ(conn->queryRows("SELECT DEPTNO, WHAT FROM DEPT_LOG", {}),
              (QList<QStringList>{{"50", "ins"}}));
}

// Text output through the factory, as script output and the table's re-creation ask for
// it: the CREATE OR REPLACE text with the TEXTOUT prefix rule, blank lines kept or not.
TEST_F(TriggerWindowTest, TextOutput)
{
    openDemo();
    // The factory needs the object windows registered before ddlText can find the trigger writer.
    registerObjectWindows();
    // Statement-level trigger with a blank line in its body, so the NullLine setting shows in the
    // output.
    conn->ExecStatement("CREATE TRIGGER EMP_T BEFORE DELETE ON EMP\nBEGIN\n\n  NULL;\nEND;");
    struct Case
    {
        int schema;
        bool nullLine;
        QString text;
    };
    // Schema 0 with NullLine false prefixes names with SCOTT. and keeps the blank line; Schema 3
    // with NullLine true drops both; no FOR EACH ROW line appears for a statement trigger.
    const Case cases[] = {
        {0, false,
         "CREATE OR REPLACE TRIGGER SCOTT.EMP_T\nBEFORE DELETE \nON SCOTT.EMP\n"
         "REFERENCING OLD AS OLD NEW AS NEW\nBEGIN\n\n  NULL;\nEND;\n/\n"},
        {3, true,
         "CREATE OR REPLACE TRIGGER EMP_T\nBEFORE DELETE \nON EMP\n"
         "REFERENCING OLD AS OLD NEW AS NEW\nBEGIN\n  NULL;\nEND;\n/\n"},
    };
    for (const Case &c : cases) {
        settings().TextOut.Schema = c.schema;
        settings().TextOut.NullLine = c.nullLine;
        EXPECT_EQ(testkit::ddlText(*conn, VxType::Trigger, "SCOTT", "EMP_T"), c.text);
    }
    QString text;
    QTextStream stream(&text);
    // A trigger that does not exist makes the writer report Failed.
    EXPECT_EQ(TvxDDLWriters::write(*conn, VxType::Trigger, "SCOTT", "NO_SUCH",
                                   TvxDDLOptions::fromSettings(settings(), *conn), stream),
              TvxDDLWriters::Result::Failed);
}

} // namespace
