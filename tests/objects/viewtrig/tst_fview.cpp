// The view window over the stand-in: the CREATE text with its wrapped column list, FORCE
// only in text output, comment changes with the view's triggers re-created after them,
// a new view's prefilled source, the data and plan pages, and a view that reads back
// as it was created.
#include "app/vxforms.h"
#include "app/winfactory.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "ddl/objtext.h"
#include "ddl/viewdef.h"
#include "ddltext.h"
#include "frames/fddlexec.h"
#include "frames/ffldlist.h"
#include "frames/rdata.h"
#include "frames/rexplan.h"
#include "objects/ftrigger.h"
#include "objects/fview.h"
#include "objects/objectwindows.h"
#include "objects/wherepanel.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"
#include "ui/vxgrid.h"
#include "viewtrigkit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fifteen columns ending in a quoted mixed-case name, so the column list is too long for one line.
const char *const kWide =
    "CREATE VIEW V15 AS SELECT 1 EMPLOYEE_ID, 'A' FIRST_NAME, 'B' LAST_NAME, 'C' EMAIL, "
    "'D' PHONE_NUMBER, SYSDATE HIRE_DATE, 'E' JOB_ID, 2 SALARY, 3 COMMISSION_PCT, 4 MANAGER_ID, "
    "5 DEPARTMENT_ID, 'F' DEPARTMENT_NAME, 6 LOCATION_ID, 'G' CITY, 'H' \"Region Name\" FROM DUAL";

// Expected source header: the column list is split over indented lines, each but the last ending
// in a comma, with the closing parenthesis on the last one.
const QStringList kWideHeader{
    "CREATE OR REPLACE VIEW SCOTT.V15",
    "    (EMPLOYEE_ID,FIRST_NAME,LAST_NAME,EMAIL,PHONE_NUMBER,HIRE_DATE,JOB_ID,",
    "    SALARY,COMMISSION_PCT,MANAGER_ID,DEPARTMENT_ID,DEPARTMENT_NAME,LOCATION_ID,",
    "    CITY,\"Region Name\")",
    "AS",
};

// Fixture for the view window: a fresh DEMO database per test, a SCOTT connection and the object
// windows registered with the factory.
class ViewWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().ShowDDL = false;
        // The temp directory is set to this test's database folder, with a trailing slash.
        settings().TempDir = db.folder() + "/";
        scott = testkit::openConnection();
        registerObjectWindows();
    }
    void TearDown() override
    {
        // A compile may leave the DDL execution window open; it is deleted here, before the
        // connection is reset.
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        scott.reset();
        SettingsSandbox::TearDown();
    }
    // Tests use mode 0 for the definition page, 1 for the source page and 2 for the data page.
    std::unique_ptr<TfrmView> open(const QString &name, int mode = 0)
    {
        return std::make_unique<TfrmView>(nullptr, scott.get(), name, "SCOTT", mode);
    }
    // The view's text as script output writes it.
    QString textOutput(const QString &name)
    {
        return testkit::ddlText(*scott, VxType::View, "SCOTT", name);
    }
    QList<QStringList> rows(const QString &sql) { return scott->queryRows(sql, {}); }
    // Sends focus events straight to the widget, so the window's focus-in and focus-out handling
    // runs without real focus changes.
    static void focus(QWidget *w, QEvent::Type type)
    {
        QFocusEvent e(type);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(ViewWindowTest, SourceWrapsTheColumnListAndForcesOnlyInTextOutput)
{
    scott->ExecStatement(kWide);
    scott->ExecStatement("COMMENT ON TABLE V15 IS 'wide'");
    scott->ExecStatement("COMMENT ON COLUMN V15.CITY IS 'town'");
    // DisplayViewCol puts the column list in the source page; ViewForce is set too, yet the page's
    // header carries no FORCE.
    settings().DisplayViewCol = true;
    settings().TextOut.ViewForce = true;
    auto w = open("V15", 1);
    EXPECT_EQ(w->windowTitle().left(24), "VIEW - SCOTT.V15 @ DEMO");
    const QStringList source = w->txtSource->textLines();
    ASSERT_GE(source.size(), 6);
    // The first five lines are the wrapped header and the next one starts the query as stored.
    EXPECT_EQ(source.mid(0, 5), kWideHeader);
    EXPECT_TRUE(source[5].startsWith("SELECT 1 EMPLOYEE_ID")) << source[5].toStdString();
    // The query's slash follows, then each comment as its own statement with an owner-prefixed
    // name and a slash.
    EXPECT_EQ(source.mid(6), (QStringList{"/", "COMMENT ON TABLE SCOTT.V15 IS 'wide'", "/",
                                          "COMMENT ON COLUMN SCOTT.V15.CITY IS 'town'", "/"}));

    // Text output: FORCE by ViewForce, the column list by ViewCol, the prefix by Schema.
    struct Case
    {
        bool force, columns;
        int schema;
        QString header;
    };
    const Case cases[] = {
        {true, false, 0, "CREATE OR REPLACE FORCE VIEW SCOTT.V15 AS\n"},
        {false, false, 3, "CREATE OR REPLACE VIEW V15 AS\n"},
        {true, true, 0, "CREATE OR REPLACE FORCE VIEW SCOTT.V15\n" + kWideHeader.mid(1).join('\n')},
    };
    for (const Case &c : cases) {
        settings().TextOut.ViewForce = c.force;
        settings().TextOut.ViewCol = c.columns;
        settings().TextOut.Schema = c.schema;
        const QString text = textOutput("V15");
        EXPECT_TRUE(text.startsWith(c.header)) << text.toStdString();
        // The comments close the text whatever the three settings are.
        EXPECT_TRUE(text.endsWith("IS 'town'\n/\n")) << text.toStdString();
    }
}

// A view that does not compile has its text but no columns: it is written without a
// column list. A view that is not there is a load failure, in text output too.
TEST_F(ViewWindowTest, ViewWithoutColumnsAndMissingView)
{
    // FORCE creates the view although NOSUCH does not exist, so it is stored with text but no
    // columns.
    scott->ExecStatement("CREATE FORCE VIEW VBAD AS SELECT X, Y FROM NOSUCH");
    settings().TextOut.ViewForce = true;
    settings().TextOut.ViewCol = true;
    settings().TextOut.Schema = 0;
    // ViewCol is on, yet no column list is written because the view has no columns.
    EXPECT_EQ(textOutput("VBAD"), "CREATE OR REPLACE FORCE VIEW SCOTT.VBAD AS\n"
                                  "SELECT X, Y FROM NOSUCH\n/\n");

    TvxDialogScript dialogs;
    // The constructor shows one message and throws EAbort, so no window is ever built.
    EXPECT_THROW(open("NO_SUCH_VIEW"), EAbort);
    EXPECT_EQ(dialogs.messages(), QStringList{"定義情報を読み込めませんでした。"});
    QString text;
    QTextStream stream(&text);
    EXPECT_EQ(TvxDDLWriters::write(*scott, VxType::View, "SCOTT", "NO_SUCH_VIEW",
                                   TvxDDLOptions::fromSettings(settings(), *scott), stream),
              TvxDDLWriters::Result::Failed);
    // Still the one message from the window: the writer's failure shows nothing.
    EXPECT_EQ(dialogs.messages().size(), 1); // nothing shown by a script's writer
}

// Delete asks first (No keeps the object), then drops it and says so; the trigger
// window does the same for its trigger.
TEST_F(ViewWindowTest, DeleteAsksThenDrops)
{
    // A quoted name with a space and mixed case checks how the name appears in the question.
    scott->ExecStatement("CREATE VIEW \"Emp View\" AS SELECT EMPNO FROM EMP");
    scott->ExecStatement("CREATE TRIGGER EMP_NOP BEFORE INSERT ON EMP BEGIN NULL; END;");
    const QString views = "SELECT COUNT(*) FROM USER_VIEWS WHERE VIEW_NAME = 'Emp View'";
    const QString triggers = "SELECT COUNT(*) FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'EMP_NOP'";
    auto v = open("Emp View");
    auto t = std::make_unique<TfrmTrigger>(nullptr, scott.get(), QString(), 0, "EMP_NOP", "SCOTT");
    // The same No-then-Yes steps run for the view window and the trigger window.
    for (const auto &[del, object] :
         {std::pair<QToolButton *, QString>{v->btnDelete, "SCOTT.Emp View"},
          std::pair<QToolButton *, QString>{t->btnDelete, "SCOTT.EMP_NOP"}}) {
        TvxDialogScript dialogs;
        // The first click is answered No and drops nothing; the second is answered Yes.
        dialogs.answer(VxMb::IdNo);
        del->click();
        dialogs.answer(VxMb::IdYes);
        del->click();
        EXPECT_EQ(dialogs.messages(), (QStringList{"オブジェクトを削除しますか？\n" + object,
                                                   "オブジェクトを削除しますか？\n" + object,
                                                   "オブジェクトが削除されました。"}));
        // The first question asked is flagged as a destructive question.
        EXPECT_EQ(dialogs.requests().value(0).flags, int(VxMb::DestructiveQuestion));
    }
    EXPECT_EQ(rows(views), QList<QStringList>{{"0"}});
    EXPECT_EQ(rows(triggers), QList<QStringList>{{"0"}});
}

TEST_F(ViewWindowTest, HeaderWithAndWithoutColumnList)
{
    // The third argument adds the column list and the fourth writes FORCE.
    EXPECT_EQ(TvxViewModel::header("V", {"A"}, true, false),
              (QStringList{"CREATE OR REPLACE VIEW V", "    (A)", "AS"}));
    EXPECT_EQ(TvxViewModel::header("V", {"A"}, false, true),
              QStringList{"CREATE OR REPLACE FORCE VIEW V AS"});
    // A list of exactly 70 characters is not wrapped; one more character is.
    const QString longName(60, 'X');
    // Three lines mean the list stayed on one line; adding "ABCD" and "E" instead makes it wrap
    // after "ABCD,".
    EXPECT_EQ(TvxViewModel::header("V", {longName, "ABC"}, true, false).size(), 3);
    EXPECT_EQ(
        TvxViewModel::header("V", {longName, "ABCD", "E"}, true, false),
        (QStringList{"CREATE OR REPLACE VIEW V", "    (" + longName + ",ABCD,", "    E)", "AS"}));
}

// A comment changed on the definition page compiles as one COMMENT ON COLUMN followed by
// the scripts of the view's triggers; a disabled trigger is disabled again, and the
// triggers still work afterwards.
TEST_F(ViewWindowTest, CommentChangeRecreatesTheViewsTriggers)
{
    scott->ExecStatement("CREATE VIEW EMPV AS SELECT EMPNO, ENAME, SAL FROM EMP");
    scott->ExecStatement("CREATE TRIGGER EMPV_UPD INSTEAD OF UPDATE ON EMPV FOR EACH ROW\nBEGIN\n"
                         "  UPDATE EMP SET SAL = :NEW.SAL WHERE EMPNO = :OLD.EMPNO;\nEND;");
    scott->ExecStatement("CREATE TRIGGER EMPV_DEL INSTEAD OF DELETE ON EMPV\nBEGIN\n"
                         "  DELETE FROM EMP WHERE EMPNO = :OLD.EMPNO;\nEND;");
    // One trigger is disabled so the test can see its status come back after re-creation.
    scott->ExecStatement("ALTER TRIGGER EMPV_DEL DISABLE");
    // Schema 3 would drop owner prefixes in text output, yet the captured trigger scripts keep
    // SCOTT.
    settings().TextOut.Schema = 3; // the captured scripts carry their owners regardless

    auto w = open("EMPV");
    ASSERT_EQ(w->grdColumn->rowCount(), 3);
    // Row 2 is SAL: type NUMBER, precision and scale as "7,2", a blank in the next column.
    EXPECT_EQ(w->grdColumn->rowTexts(2).mid(0, 4), (QStringList{"SAL", "NUMBER", "7,2", " "}));
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_FALSE(w->btnRollback->isEnabled());
    // Editing a comment cell marks the window modified and enables Compile and Rollback.
    w->grdColumn->setCell(1, TfrmView::ColComment, "name");
    EXPECT_TRUE(w->isModified());
    EXPECT_TRUE(w->btnCompile->isEnabled());
    EXPECT_TRUE(w->btnRollback->isEnabled());
    // Only the changed column's comment is in the view script.
    EXPECT_EQ(w->viewScript(), (QStringList{"COMMENT ON COLUMN SCOTT.EMPV.ENAME IS 'name'", "/"}));
    // Each trigger's CREATE OR REPLACE script is captured; a disabled one is followed by its ALTER
    // ... DISABLE and a slash.
    const QStringList after = w->triggerAfterScript();
    EXPECT_TRUE(after.contains("CREATE OR REPLACE TRIGGER SCOTT.EMPV_UPD"));
    EXPECT_TRUE(after.contains("ON SCOTT.EMPV"));
    const QStringList disable{"ALTER TRIGGER SCOTT.EMPV_DEL DISABLE", "/"};
    EXPECT_EQ(after.mid(after.indexOf("ALTER TRIGGER SCOTT.EMPV_DEL DISABLE"), 2), disable);

    // The journal records the statements sent; clearing it leaves only what the compile sends.
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    TvxDialogScript dialogs;
    w->btnCompile->click();
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    const QStringList sent = testkit::journalTexts();
    const int comment = sent.indexOf("COMMENT ON COLUMN SCOTT.EMPV.ENAME IS 'name'");
    ASSERT_GE(comment, 0) << sent.join("\n").toStdString();
    // The DISABLE is sent after the comment, as part of re-creating the triggers.
    EXPECT_GT(sent.indexOf("ALTER TRIGGER SCOTT.EMPV_DEL DISABLE"), comment);
    EXPECT_EQ(rows("SELECT COMMENTS FROM USER_COL_COMMENTS WHERE TABLE_NAME = 'EMPV' AND "
                   "COLUMN_NAME = 'ENAME'"),
              QList<QStringList>{{"name"}});
    EXPECT_EQ(rows("SELECT TRIGGER_NAME, STATUS FROM USER_TRIGGERS ORDER BY 1"),
              (QList<QStringList>{{"EMPV_DEL", "DISABLED"}, {"EMPV_UPD", "ENABLED"}}));
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(w->grdColumn->cell(1, TfrmView::ColComment), "name");
    // The INSTEAD OF UPDATE trigger still routes the view update to EMP.
    scott->ExecStatement("UPDATE EMPV SET SAL = 1234 WHERE EMPNO = 7369");
    EXPECT_EQ(rows("SELECT SAL FROM EMP WHERE EMPNO = 7369"), QList<QStringList>{{"1234"}});

    // A new query from the source page: re-creating the view drops its triggers, and the
    // captured scripts bring them back as they were.
    auto s = open("EMPV", 1);
    QString text = s->txtSource->text();
    // A new query makes the compile re-create the view, which drops its triggers.
    text.replace("FROM EMP", "FROM EMP WHERE DEPTNO = 20");
    s->txtSource->setText(text);
    dialogs.clear();
    s->btnCompile->click();
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    EXPECT_EQ(rows("SELECT TEXT FROM USER_VIEWS WHERE VIEW_NAME = 'EMPV'"),
              QList<QStringList>{{"SELECT EMPNO, ENAME, SAL FROM EMP WHERE DEPTNO = 20"}});
    // The captured scripts restored both triggers, EMPV_DEL still disabled.
    EXPECT_EQ(rows("SELECT TRIGGER_NAME, STATUS FROM USER_TRIGGERS ORDER BY 1"),
              (QList<QStringList>{{"EMPV_DEL", "DISABLED"}, {"EMPV_UPD", "ENABLED"}}));
    scott->ExecStatement("UPDATE EMPV SET SAL = 999 WHERE EMPNO = 7369");
    EXPECT_EQ(rows("SELECT SAL FROM EMP WHERE EMPNO = 7369"), QList<QStringList>{{"999"}});
}

TEST_F(ViewWindowTest, NewViewSourceFollowsOwnerAndName)
{
    auto w = open(QString());
    EXPECT_EQ(w->windowTitle(), "VIEW - 新規");
    // A new view opens on the source page with the definition, data and plan pages hidden.
    EXPECT_EQ(w->pagObject->currentWidget(), w->tabSource);
    EXPECT_FALSE(w->pagObject->isTabVisible(TfrmView::PageDefine));
    EXPECT_FALSE(w->pagObject->isTabVisible(TfrmView::PageData));
    EXPECT_FALSE(w->pagObject->isTabVisible(TfrmView::PageExplan));
    EXPECT_TRUE(w->pnlName->isEnabled());

    // Each edit of the name or owner is bracketed by focus-in and focus-out; the source is
    // rewritten on focus-out.
    focus(w->txtName, QEvent::FocusIn);
    w->txtName->setText("V_NEW");
    focus(w->txtName, QEvent::FocusOut);
    // An empty source is filled with a template holding owner and name.
    EXPECT_EQ(w->txtSource->text(), "CREATE VIEW SCOTT.V_NEW AS\nSELECT");

    // Typed on, then renamed: only the first line holding ".V_NEW" follows.
    w->txtSource->setText("CREATE VIEW SCOTT.V_NEW AS\nSELECT * FROM scott.v_new_base\n"
                          "WHERE 1 = 1 -- .V_NEW");
    focus(w->txtName, QEvent::FocusIn);
    w->txtName->setText("V_DEPT");
    focus(w->txtName, QEvent::FocusOut);
    focus(w->cmbSchema, QEvent::FocusIn);
    w->cmbSchema->setText("HR");
    focus(w->cmbSchema, QEvent::FocusOut);
    // Only the first line holding SCOTT.V_NEW follows both renames; the lower-case table name and
    // the comment keep their text.
    EXPECT_EQ(w->txtSource->text(), "CREATE VIEW HR.V_DEPT AS\nSELECT * FROM scott.v_new_base\n"
                                    "WHERE 1 = 1 -- .V_NEW");

    focus(w->cmbSchema, QEvent::FocusIn);
    w->cmbSchema->setText("SCOTT");
    focus(w->cmbSchema, QEvent::FocusOut);
    // Owner back to SCOTT, and a full query replaces the template before compiling.
    w->txtSource->setText("CREATE VIEW SCOTT.V_DEPT AS\nSELECT DEPTNO, DNAME FROM DEPT");
    TvxDialogScript dialogs;
    w->btnCompile->click();
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    EXPECT_EQ(rows("SELECT TEXT FROM USER_VIEWS WHERE VIEW_NAME = 'V_DEPT'"),
              QList<QStringList>{{"SELECT DEPTNO, DNAME FROM DEPT"}});
    EXPECT_EQ(w->windowTitle().left(27), "VIEW - SCOTT.V_DEPT @ DEMO");
    EXPECT_FALSE(w->pnlName->isEnabled());
    // Once created, the window behaves as an existing view: name locked and definition page shown.
    EXPECT_TRUE(w->pagObject->isTabVisible(TfrmView::PageDefine));
    EXPECT_EQ(w->grdColumn->rowCount(), 2);
}

TEST_F(ViewWindowTest, RenameTextRules)
{
    struct Case
    {
        const char *text, *owner, *name, *previousOwner, *previousName;
        bool ownerBox;
        const char *expected;
    };
    // Blank text gets the template even with an empty name; a matching line is found
    // case-insensitively and only the changed owner is replaced; text without the previous name
    // stays as it is.
    const Case cases[] = {
        {"", "SCOTT", "V1", "", "", false, "CREATE VIEW SCOTT.V1 AS\nSELECT"},
        {" \n ", "SCOTT", "", "", "", true, "CREATE VIEW SCOTT. AS\nSELECT"},
        {"CREATE VIEW SCOTT. AS\nSELECT", "SCOTT", "V1", "SCOTT", "", false,
         "CREATE VIEW SCOTT.V1 AS\nSELECT"},
        {"create view scott.v1 as\nselect * from scott.t", "HR", "V1", "SCOTT", "V1", true,
         "create view HR.v1 as\nselect * from scott.t"},
        {"SELECT 1 FROM DUAL", "HR", "V2", "HR", "V1", false, "SELECT 1 FROM DUAL"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            renameNewViewText(c.text, c.owner, c.name, c.previousOwner, c.previousName, c.ownerBox),
            c.expected)
            << c.text;
}

TEST_F(ViewWindowTest, DataAndPlanPages)
{
    scott->ExecStatement(
        "CREATE VIEW EMP20 AS SELECT EMPNO, ENAME, SAL FROM EMP WHERE DEPTNO = 20");
    // EXPLAIN PLAN writes into PLAN_TABLE, so the plan page needs this table in SCOTT's schema.
    scott->ExecStatement(
        "CREATE TABLE PLAN_TABLE (STATEMENT_ID VARCHAR2(30), TIMESTAMP DATE, REMARKS "
        "VARCHAR2(80), OPERATION VARCHAR2(30), OPTIONS VARCHAR2(30), OBJECT_NODE VARCHAR2(128), "
        "OBJECT_OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), OBJECT_INSTANCE NUMBER, "
        "OBJECT_TYPE VARCHAR2(30), OPTIMIZER VARCHAR2(255), SEARCH_COLUMNS NUMBER, ID NUMBER, "
        "PARENT_ID NUMBER, POSITION NUMBER, COST NUMBER, CARDINALITY NUMBER, BYTES NUMBER, "
        "OTHER_TAG VARCHAR2(255), OTHER LONG)");
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    TvxDialogScript dialogs;
    // Mode 2 opens the data page, which loads the rows at once.
    auto w = open("EMP20", 2);
    ASSERT_EQ(w->pagObject->currentWidget(), w->tabData);
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    // EMP20 holds the five EMP rows with DEPTNO 20.
    EXPECT_EQ(w->fraData->visibleGrid()->recordCount(), 5);
    EXPECT_EQ(w->fraData->OutputName, "SCOTT.EMP20");
    // The data page reloads; there is nothing to compile.
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_TRUE(w->btnRollback->isEnabled());
    EXPECT_TRUE(w->btnDelete->isEnabled());
    // The generated query double-quotes every owner, view and column name.
    EXPECT_TRUE(testkit::journalTexts().contains(
        "SELECT \"EMPNO\", \"ENAME\", \"SAL\" FROM \"SCOTT\".\"EMP20\""))
        << testkit::journalTexts().join("\n").toStdString();

    // Displayed columns chosen in the column picker.
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<TfrmFieldList *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->btnDelAll->click();
        picker->lstSelectable->item(2)->setSelected(true); // SAL
        picker->lstSelectable->item(1)->setSelected(true); // ENAME
        picker->btnAdd->click();
        picker->btnSelect->click();
    });
    testkit::oci().journalClear();
    w->pnlWhere->btnField->click();
    EXPECT_EQ(w->displayedColumns(), (QStringList{"ENAME", "SAL"}));
    EXPECT_TRUE(
        testkit::journalTexts().contains("SELECT \"ENAME\", \"SAL\" FROM \"SCOTT\".\"EMP20\""))
        << testkit::journalTexts().join("\n").toStdString();

    // Where-grid row 2 (SAL) gets a lower bound of 3000 and row 1 (ENAME) sort key 1, giving
    // "WHERE SAL >= 3000 ORDER BY ENAME".
    w->pnlWhere->grdWhere->setCell(2, TvxWherePanel::WhereLower, "3000");
    w->pnlWhere->grdWhere->setCell(1, TvxWherePanel::WhereSort, "1");
    emit w->pnlWhere->btnExec->clicked();
    EXPECT_EQ(w->fraData->visibleGrid()->recordCount(), 2);

    // The plan page explains the same statement, with the condition panel moved over.
    w->pagObject->setCurrentWidget(w->tabExplan);
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    // Switching to the plan tab moves the condition panel there; its grandparent is now that tab.
    EXPECT_EQ(w->pnlWhere->parentWidget()->parentWidget(), w->tabExplan);
    QTreeWidget *plan = w->fraExplan->planTree();
    ASSERT_GE(plan->topLevelItemCount(), 1);
    EXPECT_TRUE(plan->topLevelItem(0)->text(0).startsWith("SELECT STATEMENT"));
    EXPECT_EQ(w->fraExplan->statementText(), "SELECT \"ENAME\", \"SAL\" FROM "
                                             "\"SCOTT\".\"EMP20\" WHERE SAL >= 3000 ORDER "
                                             "BY ENAME");
    ASSERT_GE(plan->topLevelItem(0)->childCount(), 1);
    EXPECT_FALSE(w->fraExplan->statisticsToggle()->isChecked());
    EXPECT_FALSE(w->isModified());
}

// A view created from the source page, then changed and compiled from both pages, reads
// back exactly as it was written.
TEST_F(ViewWindowTest, CreatedChangedAndCompiledReadsBackIdentical)
{
    scott->ExecStatement(kWide);
    scott->ExecStatement("COMMENT ON COLUMN V15.SALARY IS 'pay'");
    auto w = open("V15", 1);
    // Copy of the model before any compile, to compare against later.
    const TvxViewModel before = w->model();
    const QString source = w->txtSource->text();
    // The source compiled as it stands re-creates the view unchanged.
    w->btnCompile->click();
    EXPECT_EQ(w->model().snapshot(), before.snapshot());
    EXPECT_EQ(w->txtSource->text(), source);

    auto d = open("V15", 0);
    // setText does not emit textEdited, so the signal is sent by hand to reach the window's
    // handler.
    d->txtComment->setText("fifteen");
    emit d->txtComment->textEdited("fifteen");
    // Row 7 is SALARY; clearing its comment yields COMMENT ... IS ''.
    d->grdColumn->setCell(7, TfrmView::ColComment, "");
    EXPECT_EQ(d->viewScript(), (QStringList{"COMMENT ON TABLE SCOTT.V15 IS 'fifteen'", "/",
                                            "COMMENT ON COLUMN SCOTT.V15.SALARY IS ''", "/"}));
    d->btnCompile->click();
    EXPECT_EQ(d->model().snapshot().comment, "fifteen");
    EXPECT_EQ(d->model().snapshot().columns[7].comment, "");
    d.reset();

    // Leaving the source page and returning makes w show what d compiled.
    w->pagObject->setCurrentWidget(w->tabDefine);
    w->pagObject->setCurrentWidget(w->tabSource);
    const QString changed = w->txtSource->text();
    EXPECT_TRUE(changed.contains("COMMENT ON TABLE SCOTT.V15 IS 'fifteen'"));
    EXPECT_FALSE(changed.contains("'pay'"));
    // Compiling the changed source and reloading gives the same text back, and the view's query
    // text never changed.
    w->btnCompile->click();
    w->pagObject->setCurrentWidget(w->tabDefine);
    w->pagObject->setCurrentWidget(w->tabSource);
    EXPECT_EQ(w->txtSource->text(), changed);
    EXPECT_EQ(w->model().snapshot().text, before.snapshot().text);
}

} // namespace
