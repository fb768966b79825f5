// The browser's operations on its selected objects, driven as a user drives them:
// keys and menu entries, the questions answered by the dialog script, and what the
// server, the dictionary and the list show afterwards.
#include "app/fmain.h"
#include "app/winfactory.h"
#include "browser/fanalyze.h"
#include "browser/fgrep.h"
#include "browser/fobject.h"
#include "browserfixture.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "frames/sourcecopy.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxlist.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

// Tests run on a logged-on browser b. TearDown clears the analyze and grep hooks so one test's
// dialog handler cannot run in the next.
class BrowserOpsTest : public BrowserFixture
{
protected:
    void TearDown() override
    {
        TfrmObject::setAnalyzeDialogHook({});
        TfrmObject::setGrepDialogHook({});
        BrowserFixture::TearDown();
    }
    // Runs a statement on the browser's own session.
    void exec(const QString &sql) { b->db().ExecStatement(sql); }
    // Shows the objects of a type of SCOTT.
    void showType(const QString &type) { showNode(QStringLiteral("SCOTT"), type); }
    // Selects the rows of these (name, type name) pairs.
    void selectTyped(const QList<std::pair<QString, QString>> &objects)
    {
        // Rows are matched on the name in column 0 and the type text in column 2, because a
        // package and its body share one name. A pair not listed fails the test.
        b->list()->clearSelection();
        TvxListModel *m = b->list()->listModel();
        for (const auto &[name, type] : objects) {
            int found = -1;
            for (int row = 0; row < m->count() && found < 0; ++row)
                if (m->text(row, 0) == name && m->text(row, 2) == type)
                    found = row;
            ASSERT_GE(found, 0) << name.toStdString() << " " << type.toStdString();
            // Select adds each row to the selection instead of replacing it.
            b->list()->selectionModel()->select(m->index(found, 0), QItemSelectionModel::Select |
                                                                        QItemSelectionModel::Rows);
        }
    }
    void showUser()
    {
        // SCOTT is looked for under the last top-level node. Choosing it lists SCOTT's objects
        // with their type names, as selectTyped needs.
        QTreeWidgetItem *root = b->tree()->topLevelItem(b->tree()->topLevelItemCount() - 1);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == "SCOTT") {
                b->tree()->setCurrentItem(root->child(i));
                b->ReloadList();
                return;
            }
        // Reached only when no child of that node is named SCOTT.
        FAIL() << "no SCOTT";
    }
    // Status in USER_OBJECTS for one name and type, or empty text when no row matches.
    QString status(const QString &name, const QString &type)
    {
        return b
            ->queryRows("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = :N AND "
                        "OBJECT_TYPE = :T",
                        {{"N", name}, {"T", type}})
            .value(0)
            .value(0);
    }
    // Looks up an action by object name among the browser's children, or null when there is none.
    QAction *action(const char *name) const
    {
        return b->findChild<QAction *>(QString::fromLatin1(name));
    }
};

TEST_F(BrowserOpsTest, DeleteKeyDropsTheSelectionAndReportsWhatStayed)
{
    logon();
    exec("CREATE TABLE OPS_PARENT (ID NUMBER CONSTRAINT OPS_PARENT_PK PRIMARY KEY)");
    // OPS_REF's foreign key makes OPS_PARENT fail to drop.
    exec("CREATE TABLE OPS_REF (PID NUMBER CONSTRAINT OPS_REF_FK REFERENCES OPS_PARENT)");
    exec("CREATE TABLE OPS_A (ID NUMBER)");
    exec("CREATE TABLE OPS_B (ID NUMBER)");
    showType("TABLE");
    select({"OPS_PARENT", "OPS_A", "OPS_B"});
    // The first check, ignore errors, is ticked so the run goes on past a failure. The second,
    // cascade, is left unticked.
    script.answerChecks(VxMb::IdYes, {true, false}); // ignore errors, no cascade
    journalOn();
    QTest::keyClick(b->list(), Qt::Key_Delete);

    ASSERT_GE(script.requests().size(), 1);
    const TvxDialogScript::Request &ask = script.requests().first();
    EXPECT_EQ(ask.text, "オブジェクトを削除しますか？");
    // The question and its flags are those of the first box, shown before any drop.
    EXPECT_EQ(ask.flags, 292);
    EXPECT_EQ(ask.checkCaptions,
              QStringList({"削除時のエラーを無視する", "CASCADE CONSTRAINTS オプション"}));
    // In list order; the parent fails last, alone in the selection, so its error shows.
    EXPECT_EQ(journal("DROP TABLE").join("|"),
              "DROP TABLE SCOTT.OPS_A|DROP TABLE SCOTT.OPS_B|DROP TABLE SCOTT.OPS_PARENT");
    // The object that could not go stays listed and selected; the others left the list.
    EXPECT_TRUE(captions().contains("OPS_PARENT"));
    // The tables that were dropped leave the list.
    EXPECT_FALSE(captions().contains("OPS_A"));
    EXPECT_FALSE(captions().contains("OPS_B"));
    EXPECT_EQ(selectedCaptions(), QStringList("OPS_PARENT"));
    const QStringList messages = script.messages();
    // Three messages: the error is the second and the summary the last.
    ASSERT_EQ(messages.size(), 3) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[1].contains("ORA-02449")) << messages[1].toStdString();
    EXPECT_TRUE(messages.last().contains("2 個のオブジェクトを削除しました"))
        << messages.join("|").toStdString();
    EXPECT_TRUE(messages.last().contains("1 個のオブジェクトは削除できませんでした"));
    // The plain success message does not appear when an object stayed.
    EXPECT_FALSE(messages.contains("オブジェクトが削除されました。"));
    // The ticked check is kept in the DelErr setting.
    EXPECT_TRUE(Settings::instance().DelErr);
}

TEST_F(BrowserOpsTest, DeleteOfOneFailingObjectShowsTheError)
{
    logon();
    // The setting starts ticked, and the answer unticks the one check. The error of the single
    // failing object is still shown, followed by the summary.
    Settings::instance().DelErr = true;
    exec("CREATE TABLE OPS_PARENT (ID NUMBER CONSTRAINT OPS_PARENT_PK PRIMARY KEY)");
    exec("CREATE TABLE OPS_REF (PID NUMBER CONSTRAINT OPS_REF_FK REFERENCES OPS_PARENT)");
    showType("TABLE");
    select({"OPS_PARENT"});
    script.answerChecks(VxMb::IdYes, {false});
    action("actDelete")->trigger();
    const QStringList messages = script.messages();
    ASSERT_EQ(messages.size(), 3) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[1].contains("ORA-02449")) << messages[1].toStdString();
    EXPECT_TRUE(messages[2].contains("1 個のオブジェクトは削除できませんでした"));
    EXPECT_TRUE(captions().contains("OPS_PARENT"));
}

TEST_F(BrowserOpsTest, RecompileSendsStatementsOnlyForInvalidObjects)
{
    logon();
    exec("CREATE TABLE OPS_BASE (ID NUMBER)");
    exec("CREATE VIEW OPS_BAD AS SELECT ID FROM OPS_BASE");
    exec("CREATE VIEW OPS_GOOD AS SELECT DEPTNO FROM DEPT");
    // Dropping and recreating the base table leaves OPS_BAD invalid while OPS_GOOD stays valid.
    exec("DROP TABLE OPS_BASE");
    exec("CREATE TABLE OPS_BASE (ID NUMBER)");
    auto status = [this](const char *name) {
        return b->queryRows("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = :N", {{"N", name}})
            .value(0)
            .value(0);
    };
    ASSERT_EQ(status("OPS_BAD"), "INVALID") << "the stand-in must invalidate the view";
    showType("VIEW");
    select({"OPS_BAD", "OPS_GOOD"});
    script.answer(VxMb::IdYes);
    // The journal starts after the answer is queued, so it holds only the compile statements.
    journalOn();
    action("actCompile")->trigger();
    // Only the invalid view gets ALTER ... COMPILE.
    EXPECT_EQ(journal("ALTER"), QStringList("ALTER VIEW SCOTT.OPS_BAD COMPILE"));
    EXPECT_EQ(status("OPS_BAD"), "VALID");
    EXPECT_EQ(script.messages().last(), "オブジェクトが再コンパイルされました。");
    // Column 3 of the row is cleared once the view is valid, and the selection is emptied.
    EXPECT_EQ(b->list()->listModel()->text(b->findObject("OPS_BAD"), 3), "");
    EXPECT_TRUE(b->list()->selectedRows().isEmpty());
}

TEST_F(BrowserOpsTest, RecompileInvalidStoredUnitsWithTheirStatements)
{
    logon();
    exec("CREATE FUNCTION OPS_F(n NUMBER) RETURN NUMBER IS BEGIN RETURN n; END;");
    exec("CREATE PROCEDURE OPS_P IS x NUMBER; BEGIN x := OPS_F(1); END;");
    exec("CREATE PACKAGE OPS_PKG IS c NUMBER := OPS_F(2); PROCEDURE RUN; END;");
    exec("CREATE PACKAGE BODY OPS_PKG IS PROCEDURE RUN IS x NUMBER; BEGIN x := OPS_F(3); END; "
         "END;");
    // Replacing what they call leaves them to be compiled again.
    exec("CREATE OR REPLACE FUNCTION OPS_F(n NUMBER) RETURN NUMBER IS BEGIN RETURN n + 1; END;");
    // OPS_P and the body both call OPS_F, so they are invalid after its replacement.
    ASSERT_EQ(status("OPS_P", "PROCEDURE"), "INVALID");
    ASSERT_EQ(status("OPS_PKG", "PACKAGE BODY"), "INVALID");
    showUser();
    // OPS_F is selected too, but it is valid, so no statement is sent for it.
    selectTyped({{"OPS_P", "PROCEDURE"}, {"OPS_PKG", "PACKAGE BODY"}, {"OPS_F", "FUNCTION"}});
    script.answer(VxMb::IdYes);
    journalOn();
    action("actCompile")->trigger();
    // Sorted, so the order in which the two statements are sent is not part of the check.
    QStringList sent = journal("ALTER");
    sent.sort();
    EXPECT_EQ(sent, QStringList({"ALTER PACKAGE SCOTT.OPS_PKG COMPILE BODY",
                                 "ALTER PROCEDURE SCOTT.OPS_P COMPILE"}));
    EXPECT_EQ(status("OPS_P", "PROCEDURE"), "VALID");
    EXPECT_EQ(status("OPS_PKG", "PACKAGE BODY"), "VALID");

    // The package header alone.
    exec("CREATE OR REPLACE FUNCTION OPS_F(n NUMBER) RETURN NUMBER IS BEGIN RETURN n + 2; END;");
    // A package header calling OPS_F goes invalid after the next replacement.
    ASSERT_EQ(status("OPS_PKG", "PACKAGE"), "INVALID");
    showUser();
    selectTyped({{"OPS_PKG", "PACKAGE"}});
    script.answer(VxMb::IdYes);
    journalOn();
    action("actCompile")->trigger();
    // The header alone compiles with COMPILE PACKAGE.
    EXPECT_EQ(journal("ALTER"), QStringList("ALTER PACKAGE SCOTT.OPS_PKG COMPILE PACKAGE"));
    EXPECT_EQ(status("OPS_PKG", "PACKAGE"), "VALID");
}

TEST_F(BrowserOpsTest, GrepFindsLowerCaseWordInStoredSource)
{
    logon();
    exec("CREATE PROCEDURE OPS_HIT IS BEGIN DBMS_OUTPUT.PUT_LINE('X'); END;");
    exec("CREATE PROCEDURE OPS_MISS IS BEGIN NULL; END;");
    showType("PROCEDURE");
    // Searches the listed objects for a lowercase word that the source holds in capitals.
    TfrmObject::setGrepDialogHook([](TfrmGrep &dialog) {
        dialog.findChild<QRadioButton *>("rdoListed")->setChecked(true);
        dialog.findChild<QLineEdit *>("txtFind")->setText("put_line");
        dialog.accept();
        return true;
    });
    action("actGrep")->trigger();
    // Only the procedure whose source holds the word stays listed.
    EXPECT_EQ(captions(), QStringList("OPS_HIT"));
}

TEST_F(BrowserOpsTest, ConstraintEntriesOnTheConstraintNodeChangeTheStatus)
{
    logon();
    exec("CREATE TABLE OPS_C (ID NUMBER CONSTRAINT OPS_C_CK CHECK (ID > 0))");
    showType("TABLE");
    select({"OPS_C"});
    // Emitting aboutToShow makes the menu update which entries are visible and enabled.
    b->objectMenu()->aboutToShow();
    // Constraint entries are hidden while a table row is selected.
    EXPECT_FALSE(action("actConstEnable")->isVisible());
    showType("CONSTRAINT");
    select({"OPS_C_CK"});
    b->objectMenu()->aboutToShow();
    ASSERT_TRUE(action("actConstDisable")->isVisible());
    ASSERT_TRUE(action("actConstDisable")->isEnabled());
    // The row is taken before disabling, so the same row's status column is read afterwards.
    const int row = b->findObject("OPS_C_CK");
    script.answerChecks(VxMb::IdYes, {false});
    action("actConstDisable")->trigger();
    EXPECT_EQ(b->list()->listModel()->text(row, 5), "DISABLED");
    EXPECT_EQ(script.messages().last(), "制約を無効にしました。");
    select({"OPS_C_CK"});
    script.answerChecks(VxMb::IdYes, {false});
    action("actConstEnable")->trigger();
    EXPECT_EQ(b->list()->listModel()->text(row, 5), "ENABLED");
    // The dictionary agrees with the list.
    EXPECT_EQ(b->queryRows("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = "
                           "'OPS_C_CK'",
                           {})
                  .value(0)
                  .value(0),
              "ENABLED");
}

TEST_F(BrowserOpsTest, AnalyzeDialogCutsPercentAndRunsForTheSelection)
{
    logon();
    exec("CREATE TABLE OPS_S (ID NUMBER)");
    exec("INSERT INTO OPS_S VALUES (1)");
    exec("INSERT INTO OPS_S VALUES (2)");
    showType("TABLE");
    select({"OPS_S"});
    journalOn();
    // Typing 150 and then choosing percent cuts the sample to 100 before Start.
    TfrmObject::setAnalyzeDialogHook([](TfrmAnalyze &dialog) {
        dialog.findChild<QRadioButton *>("rdoEstimate")->setChecked(true);
        auto *sample = dialog.findChild<QLineEdit *>("txtSample");
        sample->setText("150");
        dialog.findChild<QRadioButton *>("rdoPercent")->setChecked(true);
        EXPECT_EQ(sample->text(), "100");
        dialog.findChild<QPushButton *>("btnStart")->click();
    });
    action("actAnalyze")->trigger();
    EXPECT_EQ(journal("ANALYZE"),
              QStringList("ANALYZE TABLE SCOTT.OPS_S ESTIMATE STATISTICS SAMPLE 100 PERCENT"));
    EXPECT_EQ(script.messages().last(), "統計情報の収集が完了しました。");
    // The statistics reached the dictionary with both rows counted.
    EXPECT_EQ(b->queryRows("SELECT NUM_ROWS FROM USER_TABLES WHERE TABLE_NAME = 'OPS_S'", {})
                  .value(0)
                  .value(0),
              "2");
    // The selection stays for another run.
    EXPECT_EQ(selectedCaptions(), QStringList("OPS_S"));
}

TEST_F(BrowserOpsTest, GrepFindsLowerCaseWordInUpperCaseTextAndTheHitOpens)
{
    logon();
    exec("CREATE SEQUENCE OPS_CYC CYCLE MAXVALUE 50");
    exec("CREATE SEQUENCE OPS_PLAIN NOCYCLE");
    showType("SEQUENCE");
    struct Case
    {
        bool caseSensitive;
        QStringList expected;
    };
    // Without case, nocycle matches OPS_PLAIN's NOCYCLE text only. With case, nothing matches.
    for (const Case &c : {Case{false, {"OPS_PLAIN"}}, Case{true, {}}}) {
        // Reloaded each round because the previous search left only its hits in the list.
        b->ReloadList();
        select({"OPS_CYC", "OPS_PLAIN"});
        TfrmObject::setGrepDialogHook([&](TfrmGrep &dialog) {
            // With a selection present, the dialog opens set to search the selected objects.
            EXPECT_TRUE(dialog.findChild<QRadioButton *>("rdoSelected")->isChecked());
            dialog.findChild<QLineEdit *>("txtFind")->setText("nocycle");
            dialog.findChild<QCheckBox *>("chkCase")->setChecked(c.caseSensitive);
            dialog.findChild<QPushButton *>("btnStart")->click();
            // Reports whether Start accepted the dialog.
            return dialog.result() == QDialog::Accepted;
        });
        action("actGrep")->trigger();
        EXPECT_EQ(captions(), c.expected) << c.caseSensitive;
        EXPECT_EQ(script.messages().last(), "検索を完了しました。");
    }
    // Empty search text is refused.
    TfrmObject::setGrepDialogHook([](TfrmGrep &dialog) {
        dialog.findChild<QLineEdit *>("txtFind")->clear();
        dialog.findChild<QPushButton *>("btnStart")->click();
        return dialog.result() == QDialog::Accepted;
    });
    // The filter bar's button opens the same search.
    b->findChild<QToolButton *>("btnGrep")->click();
    // Start with empty text shows this message instead of running the search.
    EXPECT_EQ(script.messages().last(), "検索する文字列を指定して下さい。");

    // A hit opens in its window.
    b->ReloadList();
    // After a reload, the listed objects are searched for text in the middle of a line.
    TfrmObject::setGrepDialogHook([](TfrmGrep &dialog) {
        dialog.findChild<QRadioButton *>("rdoListed")->setChecked(true);
        dialog.findChild<QLineEdit *>("txtFind")->setText("maxvalue 50");
        dialog.accept();
        return true;
    });
    action("actGrep")->trigger();
    ASSERT_EQ(captions(), QStringList("OPS_CYC"));
    QStringList opened;
    // Records the sequence window request instead of creating a window.
    TvxScopedWindowFactory seq("TfrmSeq", [&](const TvxWindowRequest &r) -> QWidget * {
        opened << r.objectOwner + "." + r.objectName;
        return nullptr;
    });
    select({"OPS_CYC"});
    // Return opens the selected hit.
    QTest::keyClick(b->list(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList("SCOTT.OPS_CYC"));
}

TEST_F(BrowserOpsTest, ScriptOutputWritesTheSelectionThroughTheDialog)
{
    logon();
    exec("CREATE SEQUENCE OPS_SEQ");
    showType("SEQUENCE");
    select({"OPS_SEQ"});
    QTemporaryDir out;
    // Gives the output folder and an empty name table, as if the dialog had been accepted.
    TfrmObject::setScriptDialogHook([&](QString &path, QString &nameTable) {
        path = out.path() + "/";
        nameTable.clear();
        return true;
    });
    // Schema 0 writes the owner before the name.
    Settings::instance().TextOut.Schema = 0;
    action("actScript")->trigger();
    // Cleared so the hook does not outlive the temporary folder it refers to.
    TfrmObject::setScriptDialogHook({});
    QFile f(out.filePath("OPS_SEQ.SQL"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).startsWith("CREATE SEQUENCE SCOTT.OPS_SEQ\n"));
    EXPECT_EQ(script.messages().last(), "スクリプトが出力されました。");
}

TEST_F(BrowserOpsTest, HandOversWaitForTheirWindowAndReceiveTheSelection)
{
    logon();
    exec("CREATE SEQUENCE OPS_SEQ");
    exec("CREATE INDEX OPS_IX ON DEPT (DNAME)");
    showUser();
    selectTyped({{"OPS_SEQ", "SEQUENCE"}, {"OPS_IX", "INDEX"}});
    struct Case
    {
        const char *action;
        const char *kind;
        const char *argument;
        QVariant expected;
    };
    // Each hand-over sends one request owned by the browser. For export and load the selection
    // goes as owner.name strings, and for the matrix as lists of type, owner and name.
    const QList<Case> cases = {
        {"actExport", "TfrmExp", "objects", QStringList({"SCOTT.OPS_IX", "SCOTT.OPS_SEQ"})},
        {"actLoad", "TfrmLoader", "objects", QStringList({"SCOTT.OPS_IX", "SCOTT.OPS_SEQ"})},
        {"actMatrix", "TfrmMatrix", "selection",
         QVariantList{QVariantList{VxType::Index, "SCOTT", "OPS_IX"},
                      QVariantList{VxType::Sequence, "SCOTT", "OPS_SEQ"}}},
    };
    for (const Case &c : cases) {
        b->objectMenu()->aboutToShow();
        EXPECT_FALSE(action(c.action)->isEnabled()) << c.action;
        QList<TvxWindowRequest> requests;
        // The factory lives only for its case, so at the start of each case the action finds no
        // window kind and stays disabled.
        TvxScopedWindowFactory factory(c.kind, [&](const TvxWindowRequest &r) -> QWidget * {
            requests << r;
            return nullptr;
        });
        b->objectMenu()->aboutToShow();
        ASSERT_TRUE(action(c.action)->isEnabled()) << c.action;
        action(c.action)->trigger();
        ASSERT_EQ(requests.size(), 1) << c.action;
        EXPECT_EQ(requests[0].owner, b);
        EXPECT_EQ(requests[0].args.value(c.argument), c.expected) << c.action;
    }
    // A synonym is offered for the sequence only, owned by the connected user.
    QList<TvxWindowRequest> synonyms;
    // Only the sequence is sent on as the synonym's target, and the synonym itself has no name
    // yet.
    TvxScopedWindowFactory factory("TfrmSynonym", [&](const TvxWindowRequest &r) -> QWidget * {
        synonyms << r;
        return nullptr;
    });
    b->objectMenu()->aboutToShow();
    action("actSynonym")->trigger();
    ASSERT_EQ(synonyms.size(), 1);
    EXPECT_EQ(synonyms[0].objectOwner, "SCOTT");
    EXPECT_EQ(synonyms[0].objectName, "");
    EXPECT_EQ(synonyms[0].args.value("targetName").toString(), "OPS_SEQ");
    EXPECT_EQ(synonyms[0].args.value("targetType").toString(), "SEQUENCE");
    // The selection is cleared after the synonym hand-over.
    EXPECT_TRUE(b->list()->selectedRows().isEmpty());
}

TEST_F(BrowserOpsTest, SaveSourceCopiesKeepCounting)
{
    logon();
    exec("CREATE SEQUENCE OPS_SEQ");
    QTemporaryDir dir;
    Settings &s = Settings::instance();
    s.SaveBeforeSource = true;
    s.SaveBeforeSrcRenum = true;
    s.SaveBeforeSrcHead = true;
    s.SaveBeforeSrcDir = dir.path();
    // Copies go into owner and type folders under the save folder.
    const QString folder = dir.path() + "/SCOTT/SEQUENCE/";
    QDir().mkpath(folder);
    // Copies 00 to 99 exist already, so the next save must use 100.
    for (int i = 0; i <= 99; ++i) {
        QFile f(folder + QStringLiteral("OPS_SEQ_%1.SQL").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Every window of the connection saves its copies through the one service.
    EXPECT_EQ(SourceCopy::save(*b, VxType::Sequence, "SCOTT", "OPS_SEQ", false),
              folder + "OPS_SEQ_100.SQL");
    // Each save takes the next free number.
    EXPECT_EQ(SourceCopy::save(*b, VxType::Sequence, "SCOTT", "OPS_SEQ", false),
              folder + "OPS_SEQ_101.SQL");
    QFile f(folder + "OPS_SEQ_101.SQL");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // With the head setting on, a comment line comes before the source.
    EXPECT_TRUE(lines.value(0).startsWith("-- ") && lines.value(0).endsWith(" 変更前ソース"));
    // The source line is written without the owner.
    EXPECT_EQ(lines.value(1), "CREATE SEQUENCE OPS_SEQ");
    // Off: nothing is written.
    EXPECT_EQ(SourceCopy::save(*b, VxType::Sequence, "SCOTT", "OPS_SEQ", true), "");
}

} // namespace
