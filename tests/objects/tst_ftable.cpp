// The table window over the stand-in: what it shows of a table, and a compile of a
// comment and an added column read back from the dictionary.
#include "app/fmain.h"
#include "app/winfactory.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/vxabort.h"
#include "corpus.h"
#include "ddltext.h"
#include "frames/fddlexec.h"
#include "frames/fstorage.h"
#include "frames/rdata.h"
#include "objects/ftable.h"
#include "settingssandbox.h"
#include "standin.h"
#include "tablefixture.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxgrid.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST_F(TableWindowTest, ShowsColumnsTreeAndSource)
{
    scott->ExecStatement("CREATE INDEX EMP_FX ON EMP (JOB, UPPER(ENAME))");
    auto w = open("EMP");
    EXPECT_EQ(w->windowTitle().left(21), "TABLE - SCOTT.EMP @ D");
    ASSERT_EQ(w->grdColumn->rowCount(), 9); // eight columns and the entry row
    EXPECT_EQ(w->grdColumn->rowTexts(5).mid(0, 4), (QStringList{"SAL", "NUMBER", "7,2", " "}));
    // EMPNO is NOT NULL through its key alone: not marked as a NOT NULL of its own.
    EXPECT_EQ(w->grdColumn->cell(0, TfrmTable::ColRequired), " ");
    EXPECT_EQ(w->grdColumn->cell(1, TfrmTable::ColLength), "10");
    EXPECT_EQ(children(w->lstConst, 0),
              (QStringList{"FK_DEPTNO (DEPTNO) REFERENCES DEPT (DEPTNO)", "PK_EMP (EMPNO)"}));
    EXPECT_EQ(children(w->lstConst, 1), QStringList{"EMP_FX JOB, UPPER(ENAME)"});
    EXPECT_FALSE(w->pnlName->isEnabled());
    EXPECT_FALSE(w->isModified());

    auto source = open("EMP", 1);
    EXPECT_EQ(source->pagObject->currentWidget(), source->tabSource);
    EXPECT_TRUE(source->txtSource->toPlainText().startsWith("CREATE TABLE SCOTT.EMP\n(\n"));
    EXPECT_TRUE(source->txtSource->toPlainText().contains("CONSTRAINT PK_EMP PRIMARY KEY (EMPNO)"));
}

TEST_F(TableWindowTest, CompilesACommentAndAnAddedColumn)
{
    scott->ExecStatement("CREATE TABLE T1 (A NUMBER(5), B VARCHAR2(10))");
    auto w = open("T1");
    w->txtComment->setText("first table");
    emit w->txtComment->textEdited("first table");
    w->grdColumn->setCell(2, TfrmTable::ColName, "C");
    w->grdColumn->setCell(2, TfrmTable::ColType, "DATE");
    w->grdColumn->setCell(2, TfrmTable::ColDefault, "SYSDATE");
    w->grdColumn->setCell(0, TfrmTable::ColComment, "key");
    EXPECT_EQ(w->grdColumn->rowCount(), 4);
    EXPECT_TRUE(w->isModified());
    w->btnCompile->click();

    const QList<QStringList> cols = scott->queryRows(
        "SELECT COLUMN_NAME, DATA_TYPE, DATA_DEFAULT FROM USER_TAB_COLUMNS WHERE TABLE_NAME = "
        "'T1' ORDER BY COLUMN_ID",
        {});
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[2], (QStringList{"C", "DATE", "SYSDATE"}));
    EXPECT_EQ(
        scott->queryRows("SELECT COMMENTS FROM USER_TAB_COMMENTS WHERE TABLE_NAME = 'T1'", {}),
        QList<QStringList>{{"first table"}});
    EXPECT_EQ(scott->queryRows("SELECT COMMENTS FROM USER_COL_COMMENTS WHERE TABLE_NAME = 'T1' "
                               "AND COLUMN_NAME = 'A'",
                               {}),
              QList<QStringList>{{"key"}});
    // Reloaded from the dictionary: what the window shows is what was compiled.
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(w->grdColumn->rowCount(), 4);
    EXPECT_EQ(w->grdColumn->cell(2, TfrmTable::ColDefault), "SYSDATE");
}

// The column grid's rules: the type offered from the server's list and only for a named
// row, a length only for the types that take one, the required mark toggled, not typed.
TEST_F(TableWindowTest, ColumnGridEditingRules)
{
    auto w = open("EMP");
    const QStringList types = w->grdColumn->columnItems(TfrmTable::ColType);
    for (const char *t : {"VARCHAR2", "NUMBER", "DATE", "CLOB", "TIMESTAMP(6)"})
        EXPECT_TRUE(types.contains(t)) << t;
    auto editable = [&](int row, int column) {
        const QTableWidgetItem *item = w->grdColumn->item(row, column);
        return item && (item->flags() & Qt::ItemIsEditable);
    };
    EXPECT_TRUE(editable(1, TfrmTable::ColLength));  // ENAME VARCHAR2
    EXPECT_FALSE(editable(4, TfrmTable::ColLength)); // HIREDATE DATE
    EXPECT_FALSE(editable(8, TfrmTable::ColType));   // the entry row has no name yet
    EXPECT_EQ(w->grdColumn->columnEditor(TfrmTable::ColRequired), TvxStringGrid::ReadOnlyCell);
    w->grdColumn->setCell(8, TfrmTable::ColName, "NOTE");
    EXPECT_TRUE(editable(8, TfrmTable::ColType));
    w->grdColumn->setCell(8, TfrmTable::ColType, "DATE");
    EXPECT_FALSE(editable(8, TfrmTable::ColLength));
    w->grdColumn->setCell(8, TfrmTable::ColType, "RAW");
    EXPECT_TRUE(editable(8, TfrmTable::ColLength));
    EXPECT_FALSE(editable(9, TfrmTable::ColType)); // the new entry row
    w->setModified(false);
    emit w->grdColumn->cellDoubleClicked(1, TfrmTable::ColRequired);
    EXPECT_EQ(w->grdColumn->cell(1, TfrmTable::ColRequired), "1");
    EXPECT_TRUE(w->isModified());
    w->grdColumn->setCurrentCell(1, TfrmTable::ColRequired);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(w->grdColumn, &space);
    EXPECT_EQ(w->grdColumn->cell(1, TfrmTable::ColRequired), " ");
    // Deleting the last column row leaves the entry row current and blank.
    w->grdColumn->setCurrentCell(8, TfrmTable::ColName); // NOTE
    w->btnColDelete->click();
    EXPECT_EQ(w->grdColumn->rowCount(), 9);
    EXPECT_EQ(w->grdColumn->rowTexts(8).join("").trimmed(), "");
    w->grdColumn->setCurrentCell(9 - 1, TfrmTable::ColName);
    w->btnColDelete->click(); // the entry row itself is never deleted
    EXPECT_EQ(w->grdColumn->rowCount(), 9);
}

// The sample HR schema's EMPLOYEES as its author installs it: the manager key to itself,
// the keys of the other tables, and both triggers with their state in the tree.
TEST_F(TableWindowTest, ShowsTheSampleEmployeesTable)
{
    if (testkit::corpusHrDir().isEmpty())
        GTEST_SKIP() << "corpus not present";
    ASSERT_EQ(testkit::loadCorpusHr(db.alias()), "");
    auto hr = testkit::openConnection("HRX", "HRX");
    TfrmTable w(nullptr, hr.get(), "EMPLOYEES", "HRX", 0);
    EXPECT_EQ(w.grdColumn->rowCount(), 12);
    const QStringList constraints = children(w.lstConst, 0);
    EXPECT_TRUE(constraints.contains("EMP_MANAGER_FK (MANAGER_ID) REFERENCES EMPLOYEES "
                                     "(EMPLOYEE_ID)"))
        << constraints.join('\n').toStdString();
    QStringList triggers;
    QTreeWidgetItem *node = w.lstConst->topLevelItem(2);
    for (int i = 0; node && i < node->childCount(); ++i)
        triggers << node->child(i)->text(0) + " " + node->child(i)->text(3);
    EXPECT_EQ(triggers, (QStringList{"SECURE_EMPLOYEES DISABLED", "UPDATE_JOB_HISTORY ENABLED"}));
}

// The tree's commands on its children: each runs its statement after a Yes, reloads the
// tree from the dictionary, and a No runs nothing.
TEST_F(TableWindowTest, ConstraintTreeCommandsChangeTheDictionary)
{
    scott->ExecStatement("CREATE TABLE T1 (A NUMBER CONSTRAINT T1_CK CHECK (A > 0), B NUMBER)");
    scott->ExecStatement("CREATE INDEX T1_B ON T1 (B)");
    scott->ExecStatement("CREATE TRIGGER T1_TR BEFORE INSERT ON T1 FOR EACH ROW BEGIN NULL; END;");
    auto w = open("T1");
    auto select = [&](int top, const QString &name) {
        QTreeWidgetItem *node = w->lstConst->topLevelItem(top);
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == name) {
                w->lstConst->setCurrentItem(node->child(i));
                return node->child(i);
            }
        ADD_FAILURE() << name.toStdString();
        return static_cast<QTreeWidgetItem *>(nullptr);
    };
    auto status = [&](const QString &sql) { return scott->queryRows(sql, {}).value(0).value(0); };

    select(0, "T1_CK");
    EXPECT_FALSE(w->actConstEnable->isEnabled());
    EXPECT_TRUE(w->actConstDisable->isEnabled());
    {
        TvxDialogScript answers;
        answers.answer(VxMb::IdNo);
        w->actConstDisable->trigger();
        EXPECT_EQ(status("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'T1_CK'"),
                  "ENABLED");
        answers.answer(VxMb::IdYes);
        w->actConstDisable->trigger();
        EXPECT_EQ(answers.messages().value(1), "制約を無効にしますか？");
    }
    EXPECT_EQ(status("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'T1_CK'"),
              "DISABLED");
    EXPECT_EQ(select(0, "T1_CK")->text(3), "DISABLED"); // the tree was read again

    select(2, "T1_TR");
    {
        TvxDialogScript answers;
        answers.answer(VxMb::IdYes);
        w->actConstDisable->trigger();
    }
    EXPECT_EQ(status("SELECT STATUS FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'T1_TR'"), "DISABLED");

    select(1, "T1_B");
    EXPECT_FALSE(w->actConstEnable->isEnabled()); // indexes have no state to switch
    {
        TvxDialogScript answers;
        answers.answer(VxMb::IdYes);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w->lstConst, &del);
        EXPECT_EQ(answers.messages(),
                  (QStringList{"インデックスを削除しますか？", "インデックスが削除されました。"}));
    }
    EXPECT_EQ(scott->queryRows("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'T1_B'", {}),
              QList<QStringList>{{"0"}});
    EXPECT_EQ(w->lstConst->topLevelItem(1)->childCount(), 0);

    // Opening a child asks the window of its kind for it, with the table it belongs to.
    TvxWindowRequest seen;
    TvxScopedWindowFactory trigger("TfrmTrigger", [&](const TvxWindowRequest &r) {
        seen = r;
        return static_cast<QWidget *>(nullptr);
    });
    select(2, "T1_TR");
    TvxDialogScript answers;
    emit w->lstConst->itemDoubleClicked(w->lstConst->currentItem(), 0);
    EXPECT_EQ(seen.typeCode, int(VxType::Trigger));
    EXPECT_EQ(seen.objectOwner + "." + seen.objectName, "SCOTT.T1_TR");
    EXPECT_EQ(seen.args.value("tableName").toString(), "T1");
}

// Deleting the table: CASCADE CONSTRAINTS only when its box is checked; a table that
// other tables reference is refused by the server without it and stays.
TEST_F(TableWindowTest, DeleteDropsWithTheCheckedOption)
{
    auto w = open("DEPT");
    EXPECT_TRUE(w->btnDelete->isEnabled());
    {
        TvxDialogScript answers;
        answers.answerChecks(VxMb::IdYes, {false});
        w->btnDelete->click();
        ASSERT_EQ(answers.requests().size(), 2);
        EXPECT_EQ(answers.requests()[0].checkCaptions,
                  QStringList{"CASCADE CONSTRAINTS オプション"});
        EXPECT_TRUE(answers.requests()[1].text.contains("ORA-02449"))
            << answers.requests()[1].text.toStdString();
    }
    EXPECT_EQ(scott->queryRows("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'DEPT'", {}),
              QList<QStringList>{{"1"}});
    TvxDialogScript answers;
    answers.answerChecks(VxMb::IdYes, {true});
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    w.release()->btnDelete->click(); // the window closes itself
    EXPECT_TRUE(testkit::journalTexts().contains("DROP TABLE SCOTT.DEPT CASCADE CONSTRAINTS"))
        << testkit::journalTexts().join("\n").toStdString();
    EXPECT_EQ(answers.messages().value(1), "オブジェクトが削除されました。");
    EXPECT_EQ(scott->queryRows("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'DEPT'", {}),
              QList<QStringList>{{"0"}});
}

// Compile is offered once something changed or on the source page; revert also on
// the data page; delete not on the data page nor for a new table.
TEST_F(TableWindowTest, ActionStatesFollowPageAndModified)
{
    auto w = open("DEPT");
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_FALSE(w->btnRollback->isEnabled());
    w->txtComment->setText("x");
    emit w->txtComment->textEdited("x");
    EXPECT_TRUE(w->btnCompile->isEnabled());
    EXPECT_TRUE(w->btnRollback->isEnabled());
    w->setModified(false);
    w->pagObject->setCurrentWidget(w->tabSource);
    EXPECT_TRUE(w->btnCompile->isEnabled());
    EXPECT_TRUE(w->btnDelete->isEnabled());
    w->pagObject->setCurrentWidget(w->tabData);
    EXPECT_FALSE(w->btnDelete->isEnabled());
    EXPECT_TRUE(w->btnRollback->isEnabled());
    auto fresh = open("");
    EXPECT_FALSE(fresh->btnDelete->isEnabled());
    EXPECT_TRUE(fresh->pnlName->isEnabled());
    EXPECT_GE(fresh->cmbSchema->findText("HR"), 0); // the owners to choose from
}

// One window per table and connection: opening it again brings the first back.
TEST_F(TableWindowTest, OpeningATableTwiceBringsTheFirstWindowBack)
{
    Settings::instance().setPaths(paths);
    QDir().mkpath(paths.dataDir);
    TfrmMain main;
    main.show();
    auto request = [this](const QString &table) {
        TvxWindowRequest r;
        r.connection = scott.get();
        r.objectOwner = "SCOTT";
        r.objectName = table;
        return r;
    };
    QWidget *first = TfrmTable::open(request("EMP"));
    QWidget *other = TfrmTable::open(request("DEPT"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget(), other);
    EXPECT_THROW(TfrmTable::open(request("EMP")), EAbort);
    EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget(), first);
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 2);
}

// Script output writes a table without a window: the CREATE script with the owner
// prefix the TEXTOUT setting asks for.
TEST_F(TableWindowTest, TextOutputWritesTheCreateScript)
{
    scott->ExecStatement("CREATE TABLE T1 (A NUMBER(5) NOT NULL, B VARCHAR2(10) DEFAULT 'x')");
    scott->ExecStatement("COMMENT ON TABLE T1 IS 'one'");
    const struct
    {
        int schema;
        QString head;
    } cases[] = {{0, "CREATE TABLE SCOTT.T1"}, {1, "CREATE TABLE T1"}, {3, "CREATE TABLE T1"}};
    for (const auto &c : cases) {
        settings().TextOut.Schema = c.schema;
        const int widgets = QApplication::allWidgets().size();
        const QString text = testkit::ddlText(*scott, VxType::Table, "SCOTT", "T1");
        EXPECT_EQ(QApplication::allWidgets().size(), widgets);
        const QStringList lines = text.split('\n');
        EXPECT_EQ(lines.value(0), c.head) << text.toStdString();
        EXPECT_TRUE(text.contains(TvxTableDDL::columnField("A") + "NUMBER(5,0) NOT NULL"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("COMMENT ON TABLE")) << text.toStdString();
    }
}

// What the data page shows: the first cells of every record.
QStringList shownRows(TfraData *frame, int fields)
{
    QStringList rows;
    TvxDBGrid *g = frame->visibleGrid();
    for (int r = 0; r < g->recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < fields; ++f)
            row << g->model()->data(g->viewIndex(r, f)).toString();
        rows << row.join('|');
    }
    return rows;
}

TEST_F(TableWindowTest, DataPageShowsRowsForBoundsAndKeepsConditions)
{
    TvxDialogScript dialogs;
    settings().TempDir = db.folder() + "/";
    settings().AutoQuote = true;
    auto w = open("EMP", 2);
    ASSERT_EQ(w->pagObject->currentWidget(), w->tabData);
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    EXPECT_EQ(w->fraData->visibleGrid()->recordCount(), 14);
    EXPECT_EQ(w->fraData->OutputName, "SCOTT.EMP");
    ASSERT_EQ(w->grdWhere->rowCount(), 8);
    EXPECT_EQ(w->grdWhere->cell(7, TfrmTable::WhereName), "DEPTNO");

    // Typed cells: the grid quotes a text bound, leaves numbers alone.
    w->grdWhere->setCell(2, TfrmTable::WhereLower, "CLERK"); // JOB
    EXPECT_EQ(w->grdWhere->cell(2, TfrmTable::WhereLower), "'CLERK'");
    w->grdWhere->setCell(2, TfrmTable::WhereLower, "");
    w->grdWhere->setCell(7, TfrmTable::WhereLower, "10");
    w->grdWhere->setCell(7, TfrmTable::WhereUpper, "20");
    w->grdWhere->setCell(1, TfrmTable::WhereSort, "2 desc"); // ENAME
    w->grdWhere->setCell(7, TfrmTable::WhereSort, "1");
    w->cmbWhere->setEditText("SAL >= 2000");
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    emit w->cmbWhere->lineEdit()->returnPressed(); // Enter in the condition box
    for (const auto &r : dialogs.requests())
        ADD_FAILURE() << r.text.toStdString();
    const QString sent = "SELECT \"EMPNO\", \"ENAME\", \"JOB\", \"MGR\", \"HIREDATE\", \"SAL\", "
                         "\"COMM\", \"DEPTNO\", ROWID FROM \"SCOTT\".\"EMP\" WHERE DEPTNO BETWEEN "
                         "10 AND 20 AND SAL >= 2000 ORDER BY DEPTNO,ENAME DESC";
    EXPECT_TRUE(testkit::journalTexts().contains(sent))
        << testkit::journalTexts().join("\n").toStdString();
    EXPECT_EQ(w->grdWhere->cell(1, TfrmTable::WhereSort), "2 DESC");
    EXPECT_EQ(w->grdWhere->cell(7, TfrmTable::WhereSort), "1");
    QStringList names;
    for (const QString &r : shownRows(w->fraData, 2))
        names << r.section('|', 1);
    EXPECT_EQ(names, (QStringList{"KING", "CLARK", "SCOTT", "JONES", "FORD"}));
    EXPECT_FALSE(w->isModified());

    // Back from another page the typed cells stay; the condition history is read by the
    // next window of the table.
    w->pagObject->setCurrentWidget(w->tabDefine);
    w->pagObject->setCurrentWidget(w->tabData);
    EXPECT_EQ(w->grdWhere->cell(7, TfrmTable::WhereUpper), "20");
    EXPECT_EQ(w->fraData->visibleGrid()->recordCount(), 5);
    w.reset();
    auto again = open("EMP");
    ASSERT_GE(again->cmbWhere->count(), 1);
    EXPECT_EQ(again->cmbWhere->itemText(0), "SAL >= 2000");
}

} // namespace
