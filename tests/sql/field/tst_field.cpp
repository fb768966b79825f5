// The table-and-column window: its skeletons, the dictionary reads behind it (synonyms,
// columns, key marks) and the window on a stand-in database.
#include "app/vxsub.h"
#include "connection.h"
#include "frames/dictlookup.h"
#include "settingssandbox.h"
#include "sql/ffield.h"
#include "sql/fieldtext.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using FieldText::ColumnRef;

TEST(FieldTextTest, Skeletons)
{
    QStringList asked;
    const auto answer = [&asked](const QString &table, QString &alias) {
        asked.append(table + "=" + alias);
        alias = table == "DEPT" ? " D " : "E";
        return true;
    };
    const QList<ColumnRef> twoTables{{"DEPT", "DNAME"}, {"EMP", "EMPNO"}};
    EXPECT_EQ(FieldText::selectText("SCOTT", "SCOTT", {"DEPT", "EMP"}, twoTables, answer),
              "SELECT D.DNAME,E.EMPNO FROM DEPT D,EMP E");
    // The callback is asked once per table, in list order, each time offered the table's own name
    // as the default alias.
    EXPECT_EQ(asked, (QStringList{"DEPT=DEPT", "EMP=EMP"})); // list order, prefilled
    // Refusing the EMP alias makes both selectText and columnNames give a false result rather than
    // a partial text, because every selected table needs an alias.
    const auto cancelSecond = [](const QString &table, QString &) { return table == "DEPT"; };
    EXPECT_FALSE(FieldText::selectText("SCOTT", "SCOTT", {"DEPT", "EMP"}, twoTables, cancelSecond));
    EXPECT_FALSE(FieldText::columnNames({"DEPT", "EMP"}, twoTables, cancelSecond));
    // An empty alias drops the table prefix, so the columns come out bare as "DNAME,EMPNO".
    const auto noAlias = [](const QString &, QString &alias) {
        alias = "";
        return true;
    };
    EXPECT_EQ(FieldText::columnNames({"DEPT", "EMP"}, twoTables, noAlias), "DNAME,EMPNO");

    // Each case pairs the generated text with what it must equal, and std::nullopt marks a request
    // the generator refuses. The cases show the rules: insert and update refuse two tables. An
    // owner other than the connected user prefixes the table, as in SYSTEM.EMP, while PUBLIC never
    // does. Names that are not plain upper case ("sal", "x", "a b") are double-quoted. With no
    // column, select gives "*" and insert gives an empty list. Update puts each column on its own
    // CRLF line as "NAME= ", with lines joined by commas.
    const struct
    {
        const char *what;
        std::optional<QString> text, expected;
    } cases[] = {
        {"insert, two tables", FieldText::insertText("SCOTT", "SCOTT", {"EMP", "DEPT"}, {}),
         std::nullopt},
        {"insert, no column", FieldText::insertText("SCOTT", "SCOTT", {"EMP"}, {}),
         "INSERT INTO EMP VALUES()"},
        {"insert, lower-case column and other owner",
         FieldText::insertText("SYSTEM", "SCOTT", {"EMP"}, {{"", "sal"}, {"", "ENAME"}}),
         "INSERT INTO SYSTEM.EMP (\"sal\",ENAME) VALUES()"},
        {"update", FieldText::updateText("SCOTT", "SCOTT", {"EMP"}, {{"", "ENAME"}, {"", "SAL"}}),
         "UPDATE EMP SET\r\nENAME= ,\r\nSAL= "},
        {"update, two tables", FieldText::updateText("SCOTT", "SCOTT", {"EMP", "DEPT"}, {}),
         std::nullopt},
        {"select, one table, no column",
         FieldText::selectText("SCOTT", "SCOTT", {"EMP"}, {}, answer), "SELECT * FROM EMP"},
        {"select under PUBLIC has no prefix",
         FieldText::selectText("PUBLIC", "SCOTT", {"EMPS"}, {{"", "ENAME"}}, answer),
         "SELECT ENAME FROM EMPS"},
        {"select of another owner", FieldText::selectText("SYSTEM", "SCOTT", {"x"}, {}, answer),
         "SELECT * FROM SYSTEM.\"x\""},
        {"copy of tables", FieldText::tableNames({"EMP", "a b"}), "EMP,\"a b\""},
    };
    // Streaming c.what names the failing case in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(c.text, c.expected) << c.what;
}

// The member order matters: db is declared first so the schema exists before either connection
// opens, and lookup is built from scott's main alias and server version, so it must follow scott.
class DictLookupTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott = testkit::openConnection();
    std::unique_ptr<DbConnection> system = testkit::openConnection("SYSTEM", "MANAGER");
    TvxDictLookup lookup{scott->mainAlias(), scott->serverVersion()};
};

// K's primary key (C, A) is enforced by an index named K_IX, so key marks must be found through
// the constraint's index and not by a name matching the key.
TEST_F(DictLookupTest, KeyOnAnIndexOfAnotherNameIsMarked)
{
    scott->ExecStatement("CREATE TABLE K (A NUMBER, B VARCHAR2(10), C NUMBER)");
    scott->ExecStatement("CREATE UNIQUE INDEX K_IX ON K (C, A)");
    scott->ExecStatement("ALTER TABLE K ADD CONSTRAINT K_PK PRIMARY KEY (C, A) USING INDEX K_IX");
    // The fault's condition: the key's index is not named after the key.
    ASSERT_EQ(scott->queryRows("SELECT INDEX_NAME FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = "
                               "'K_PK'",
                               {}),
              QList<QStringList>{QStringList{"K_IX"}});
    QStringList marked;
    QStringList types;
    // The columns come in table order A, B, C, so the marked ones read A then C even though the
    // key lists C first; each type keeps its length, as in VARCHAR2(10).
    for (const auto &c : lookup.columns("SCOTT", "K")) {
        if (c.key)
            marked.append(c.name);
        types.append(c.type);
    }
    EXPECT_EQ(marked, (QStringList{"A", "C"}));
    EXPECT_EQ(types, (QStringList{"NUMBER", "VARCHAR2(10)", "NUMBER"}));
    // EMP comes from the DEMO schema, whose key is EMPNO alone.
    EXPECT_EQ(lookup.keyColumns("SCOTT", "EMP"), QStringList{"EMPNO"});
}

TEST_F(DictLookupTest, SynonymsLeadToTheirTargetOrSayWhyNot)
{
    // There is one synonym for each outcome: a public one to a local table, one over a database
    // link, a private one whose table has been dropped, and a private one to a live table.
    system->ExecStatement("CREATE PUBLIC SYNONYM EMPS FOR SCOTT.EMP");
    system->ExecStatement("CREATE PUBLIC SYNONYM FAR FOR SCOTT.EMP@ELSEWHERE");
    scott->ExecStatement("CREATE TABLE GONE (A NUMBER)");
    scott->ExecStatement("CREATE SYNONYM G FOR GONE");
    scott->ExecStatement("DROP TABLE GONE");
    scott->ExecStatement("CREATE SYNONYM MYDEPT FOR SCOTT.DEPT");

    const struct
    {
        const char *owner, *name, *toOwner, *toName;
        bool ok;
        // For failing cases, this is text the problem message must mention: the link name or the
        // missing table.
        const char *problemHolds;
    } cases[] = {
        {"PUBLIC", "EMPS", "SCOTT", "EMP", true, ""},
        {"SCOTT", "MYDEPT", "SCOTT", "DEPT", true, ""},
        {"SCOTT", "EMP", "SCOTT", "EMP", true, ""},
        {"PUBLIC", "FAR", "SCOTT", "EMP", false, "ELSEWHERE"},
        {"SCOTT", "G", "SCOTT", "GONE", false, "GONE"},
    };
    for (const auto &c : cases) {
        // Follow names the target even when it cannot be used: FAR still gives SCOTT.EMP, but ok()
        // is false because of the link, and G gives GONE although it was dropped. A plain table
        // such as SCOTT.EMP follows to itself.
        const auto target = lookup.follow(c.owner, c.name);
        EXPECT_EQ(target.owner, c.toOwner) << c.name;
        EXPECT_EQ(target.name, c.toName) << c.name;
        EXPECT_EQ(target.ok(), c.ok) << c.name;
        EXPECT_TRUE(target.problem.contains(c.problemHolds)) << target.problem.toStdString();
    }
    // An unqualified name: the user's own first, then the public synonym.
    EXPECT_EQ(lookup.resolve("SCOTT", "EMPS").name, "EMP");
    EXPECT_EQ(lookup.resolve("SCOTT", "MYDEPT").name, "DEPT");
}

// Open keeps one TfrmField per connection. TearDown deletes that window while the connection and
// the sandboxed settings still exist, so the next test opens a new one.
class FieldWindowTest : public testkit::SettingsSandbox
{
protected:
    void SetUp() override { SettingsSandbox::SetUp(); }
    void TearDown() override
    {
        delete TfrmField::windowOf(scott.get());
        SettingsSandbox::TearDown();
    }
    // This reads column 0 of each top-level item in display order, which in a multi-table view is
    // "TABLE.COLUMN".
    QStringList columnTexts(TfrmField *w) const
    {
        QStringList out;
        for (int i = 0; i < w->lstColumn->topLevelItemCount(); ++i)
            out.append(w->lstColumn->topLevelItem(i)->text(0));
        return out;
    }
    // Each name must be present: value(0) on an empty match list yields null, and setSelected is
    // then called on it.
    static void select(QListWidget *list, const QStringList &names)
    {
        list->clearSelection();
        for (const QString &name : names)
            list->findItems(name, Qt::MatchExactly).value(0)->setSelected(true);
    }
    static void select(QTreeWidget *list, const QStringList &names)
    {
        list->clearSelection();
        for (const QString &name : names)
            list->findItems(name, Qt::MatchExactly).value(0)->setSelected(true);
    }

    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott = testkit::openConnection();
};

TEST_F(FieldWindowTest, OpensOnOwnerAndTableAndGeneratesSkeletons)
{
    // Opening with an owner and a table selects both and fills the column list in table order.
    TfrmField *w = TfrmField::open(scott.get(), "SCOTT", "EMP");
    EXPECT_EQ(w->windowTitle(), "表・列 - SCOTT @ DEMO");
    EXPECT_EQ(w->cmbOwner->currentText(), "SCOTT");
    ASSERT_EQ(w->lstTable->selectedItems().size(), 1);
    EXPECT_EQ(w->lstTable->selectedItems()[0]->text(), "EMP");
    EXPECT_EQ(columnTexts(w).mid(0, 3), (QStringList{"EMPNO", "ENAME", "JOB"}));
    // Only the key column EMPNO carries an icon.
    EXPECT_FALSE(w->lstColumn->topLevelItem(0)->icon(0).isNull()); // the key mark
    EXPECT_TRUE(w->lstColumn->topLevelItem(1)->icon(0).isNull());
    // A second open on the same connection returns the existing window even with an empty owner
    // and table.
    EXPECT_EQ(TfrmField::open(scott.get(), "", ""), w); // one per connection

    // Once two tables are selected, showColumns labels each column with its table.
    select(w->lstTable, {"EMP", "DEPT"});
    w->showColumns();
    EXPECT_TRUE(columnTexts(w).contains("DEPT.DNAME"));
    EXPECT_TRUE(columnTexts(w).contains("EMP.EMPNO"));
    select(w->lstColumn, {"DEPT.DNAME", "EMP.EMPNO"});
    // The script answers the alias boxes in order, D for DEPT and then E for EMP, and records each
    // request's caption, text and default.
    TvxDialogScript script;
    script.answerText("D");
    script.answerText("E");
    w->generateSelect();
    EXPECT_EQ(QApplication::clipboard()->text(), "SELECT D.DNAME,E.EMPNO FROM DEPT D,EMP E");
    ASSERT_EQ(script.requests().size(), 2);
    EXPECT_EQ(script.requests()[0].caption, "別名の指定");
    EXPECT_EQ(script.requests()[0].text, "DEPT の別名を指定して下さい。");
    EXPECT_EQ(script.requests()[0].defaultValue, "DEPT");

    // Cancelling an alias box leaves the clipboard as it was.
    script.clear();
    script.answerText("D");
    script.answerCancel();
    // With answers D and then cancel queued, the clipboard must still hold the earlier SELECT
    // after both calls.
    w->copy(true);
    w->generateSelect();
    EXPECT_EQ(QApplication::clipboard()->text(), "SELECT D.DNAME,E.EMPNO FROM DEPT D,EMP E");

    // Insert over two tables produces nothing, so the clipboard keeps the SELECT.
    w->generateInsert(); // two tables: nothing
    EXPECT_EQ(QApplication::clipboard()->text(), "SELECT D.DNAME,E.EMPNO FROM DEPT D,EMP E");
    select(w->lstTable, {"EMP"});
    w->showColumns();
    // The columns are picked ENAME then SAL, and the update lines follow that order.
    select(w->lstColumn, {"ENAME", "SAL"});
    w->generateUpdate();
    EXPECT_EQ(QApplication::clipboard()->text(), "UPDATE EMP SET\r\nENAME= ,\r\nSAL= ");
}

TEST_F(FieldWindowTest, PublicSynonymOnlyIsFoundUnderPublicAndGivesNoPrefix)
{
    // SYSTEM.STAFF is reachable by SCOTT only through the public synonym, so opening "STAFF" with
    // no owner lands on PUBLIC.
    auto system = testkit::openConnection("SYSTEM", "MANAGER");
    system->ExecStatement(
        "CREATE TABLE SYSTEM.STAFF (ID NUMBER PRIMARY KEY, \"nick\" VARCHAR2(5))");
    system->ExecStatement("GRANT SELECT ON SYSTEM.STAFF TO SCOTT");
    system->ExecStatement("CREATE PUBLIC SYNONYM STAFF FOR SYSTEM.STAFF");
    system->ExecStatement("CREATE PUBLIC SYNONYM FAR FOR SCOTT.EMP@ELSEWHERE");
    TfrmField *w = TfrmField::open(scott.get(), "", "STAFF");
    EXPECT_EQ(w->cmbOwner->currentText(), "PUBLIC");
    EXPECT_EQ(columnTexts(w), (QStringList{"ID", "nick"}));
    EXPECT_FALSE(w->lstColumn->topLevelItem(0)->icon(0).isNull());
    select(w->lstColumn, {"nick"});
    w->generateSelect();
    // The lower-case column stays quoted, and PUBLIC adds no owner prefix to STAFF.
    EXPECT_EQ(QApplication::clipboard()->text(), "SELECT \"nick\" FROM STAFF");
    // With one table, copy(true) puts only the quoted column name on the clipboard.
    w->copy(true);
    EXPECT_EQ(QApplication::clipboard()->text(), "\"nick\"");

    // FAR points over a database link, so no columns are listed, and the status line names the
    // link instead.
    select(w->lstTable, {"FAR"});
    w->showColumns();
    EXPECT_TRUE(columnTexts(w).isEmpty());
    EXPECT_TRUE(w->statusText().contains("ELSEWHERE")) << w->statusText().toStdString();

    // Not found anywhere: back on the connected user.
    EXPECT_EQ(TfrmField::open(scott.get(), "", "NOWHERE")->cmbOwner->currentText(), "SCOTT");
}

TEST_F(FieldWindowTest, OneTypeButtonAlwaysStaysDown)
{
    TfrmField *w = TfrmField::open(scott.get(), "", "");
    // Clicking Table and then Synonym leaves EMP out of the list, so tables are no longer shown.
    w->btnTable->click();
    w->btnSynonym->click();
    EXPECT_TRUE(w->lstTable->findItems("EMP", Qt::MatchExactly).isEmpty());
    w->btnView->click(); // the last one down
    EXPECT_TRUE(w->btnView->isChecked());
    // Pressing Table again brings EMP back into the list.
    w->btnTable->click();
    EXPECT_FALSE(w->lstTable->findItems("EMP", Qt::MatchExactly).isEmpty());
}

// The control binds Ctrl+T (the table-and-column window's key) to swapping lines; the
// program's shortcut must win inside editors.
TEST_F(FieldWindowTest, EditorsLeaveWindowKeysToTheirActions)
{
    // The field-window shortcut is set to the very key the editor control binds to swapping lines.
    settings().Shortcut.FieldKey = shortcutFromText("Ctrl+T");
    TvxEditor editor;
    // Applying the program's settings is what makes the editor give up Ctrl+T, so the text must
    // stay unchanged.
    ApplyEditorSettings(&editor);
    editor.setText("first\nsecond");
    // Putting the cursor on the second line makes a line swap show up as "second\nfirst".
    editor.setCursorPosition(1, 0);
    editor.show();
    QTest::keyClick(&editor, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), "first\nsecond");
    TvxEditor plain; // without the program's settings the control keeps its binding
    plain.setText("first\nsecond");
    plain.setCursorPosition(1, 0);
    plain.show();
    QTest::keyClick(&plain, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(plain.text(), "second\nfirst");
}

} // namespace
