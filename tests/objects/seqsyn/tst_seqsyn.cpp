// The sequence and synonym windows over the stand-in: what they read from the
// dictionary, the scripts their compiles send, and what the dictionary holds after.
#include "app/fmain.h"
#include "app/winfactory.h"
#include "browser/fobject.h"
#include "connection.h"
#include "core/cmdline.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "ddl/objtext.h"
#include "ddltext.h"
#include "frames/fddlexec.h"
#include "objects/fseq.h"
#include "objects/fsynonym.h"
#include "objects/objectwindows.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxlist.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Gives googletest a readable form for QString values in failure messages: quoted text converted
// with toStdString, instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Shared base for the sequence and synonym fixtures. It holds a fresh DEMO database and a SCOTT
// connection opened in SetUp. dialogs scripts the message boxes, so tests can read what was shown
// and choose the answers.
class DefinitionWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;
    TvxDialogScript dialogs;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().ShowDDL = false;
        scott = testkit::openConnection();
        // The journal records from here on. Tests clear it just before the action they check,
        // which keeps the reads a window makes while opening out of ddlSent.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    // The journal is turned off first. Any execution dialog a compile left open is deleted before
    // the connection is released, and the sandbox is torn down last.
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        // AFailedDropStopsTheRecreation leaves such a dialog open; current() finds it here.
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        scott.reset();
        SettingsSandbox::TearDown();
    }
    QList<QStringList> rows(const QString &sql) { return scott->queryRows(sql, {}); }
    // The statements the compile sent, without the dictionary reads around them.
    static QStringList ddlSent()
    {
        // Keeps the journal's order but drops every text that starts with SELECT or BEGIN. For
        // example, a compile journaled as a SELECT, then "ALTER SEQUENCE ...", then another
        // SELECT, yields just the ALTER. The prefix test is case-sensitive.
        QStringList ddl;
        for (const QString &s : testkit::journalTexts())
            if (!s.startsWith("SELECT") && !s.startsWith("BEGIN"))
                ddl << s;
        return ddl;
    }
};

// ---- Sequences -------------------------------------------------------------------------

class SequenceWindowTest : public DefinitionWindowTest
{
protected:
    // mode 1 opens the window on its source page, as
    // TheSourcePageTextIsCompiledAsItStandsWithTheGrantsAfterIt asserts. An empty name opens a
    // window for a new sequence.
    std::unique_ptr<TfrmSeq> open(const QString &name, int mode = 0)
    {
        return std::make_unique<TfrmSeq>(nullptr, scott.get(), name, "SCOTT", mode);
    }
    // textEdited is emitted by hand after setText, so the window reacts the way its handlers would
    // to typing. The modified and recreate checks in the tests rely on it.
    static void type(TvxStrEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
};

TEST_F(SequenceWindowTest, LimitsAndCacheAreReadAsTheBoxesShowThem)
{
    // Each case gives the creating DDL, the expected state of the two no-limit boxes, the cache
    // edit's text, and line prefixes that must appear on the source page.
    const struct
    {
        const char *ddl;
        bool noMin, noMax;
        QString cache;
        QStringList sourceHas;
    } cases[] = {
        {"CREATE SEQUENCE S1", true, true, "20", {"NOMAXVALUE", "NOMINVALUE", "CACHE 20"}},
        {"CREATE SEQUENCE S1 INCREMENT BY -1 MAXVALUE -1",
         true,
         true,
         "20",
         {"INCREMENT BY -1", "START WITH -1", "NOMAXVALUE", "NOMINVALUE"}},
        {"CREATE SEQUENCE S1 INCREMENT BY -1 MAXVALUE -5 MINVALUE -50",
         false,
         false,
         "20",
         {"MAXVALUE -5", "MINVALUE -50"}},
        {"CREATE SEQUENCE S1 MINVALUE 5 MAXVALUE 100 CYCLE NOCACHE ORDER",
         false,
         false,
         "",
         {"MAXVALUE 100", "MINVALUE 5", "CYCLE ", "NOCACHE", "ORDER "}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ddl);
        scott->ExecStatement(c.ddl);
        auto w = open("S1", 1);
        EXPECT_EQ(w->chkNoMin->isChecked(), c.noMin);
        EXPECT_EQ(w->chkNomax->isChecked(), c.noMax);
        EXPECT_EQ(w->txtMin->isEnabled(), !c.noMin);
        EXPECT_EQ(w->txtMax->isEnabled(), !c.noMax);
        EXPECT_EQ(w->txtCache->text(), c.cache);
        const QStringList source = w->txtSource->toPlainText().split('\n');
        EXPECT_EQ(source.first(), "CREATE SEQUENCE SCOTT.S1");
        // Lines are matched by prefix, so "CYCLE " also matches a line that goes on after the
        // blank. On a miss, the whole source is printed joined with "|".
        for (const QString &line : c.sourceHas)
            EXPECT_TRUE(std::any_of(source.begin(), source.end(),
                                    [&](const QString &l) { return l.startsWith(line); }))
                << line.toStdString() << " in " << source.join('|').toStdString();
        EXPECT_EQ(source.last(), "/");
        // The window is released before the drop, so every case opens its own fresh S1.
        w.reset();
        scott->ExecStatement("DROP SEQUENCE S1");
    }
}

TEST_F(SequenceWindowTest, TextOutputWritesTheCreateScriptByTheSchemaSetting)
{
    scott->ExecStatement("CREATE SEQUENCE S1 START WITH 3 MAXVALUE 50 CYCLE");
    const struct
    {
        int schema;
        const char *first;
    } cases[] = {{0, "CREATE SEQUENCE SCOTT.S1"}, {2, "CREATE SEQUENCE S1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schema);
        settings().TextOut.Schema = c.schema;
        const QString text = testkit::ddlText(*scott, VxType::Sequence, "SCOTT", "S1");
        EXPECT_EQ(text, QString(c.first) + "\nINCREMENT BY 1\nSTART WITH 3\nMAXVALUE 50\n"
                                           "NOMINVALUE\nCYCLE \nCACHE 20\nNOORDER \n/\n");
    }
}

TEST_F(SequenceWindowTest, ACacheChangeIsAlteredInPlace)
{
    scott->ExecStatement("CREATE SEQUENCE S1 START WITH 7");
    auto w = open("S1");
    // A cache change alone needs no recreate: the compile sends one ALTER carrying only the
    // changed clause, and LAST_NUMBER stays at the 7 it was created with.
    type(w->txtCache, "50");
    EXPECT_TRUE(w->isModified());
    EXPECT_FALSE(w->NeedsRecreate());
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_EQ(ddlSent(), QStringList{"ALTER SEQUENCE SCOTT.S1\nCACHE 50"});
    EXPECT_EQ(rows("SELECT CACHE_SIZE, LAST_NUMBER FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'"),
              (QList<QStringList>{{"50", "7"}}));
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(w->txtCache->text(), "50");

    // Emptied: NOCACHE, read back as an empty edit.
    type(w->txtCache, "");
    w->btnCompile->click();
    EXPECT_EQ(rows("SELECT CACHE_SIZE FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'"),
              QList<QStringList>{{"0"}});
    EXPECT_EQ(w->txtCache->text(), "");
}

// A new last number makes NeedsRecreate true. The compile drops the sequence and creates it again
// with START WITH 100 from the edit, keeping INCREMENT BY 2 and CACHE 10. The grant to HR that
// existed before the drop is then sent again.
TEST_F(SequenceWindowTest, ANewLastNumberRecreatesTheSequenceWithItsGrants)
{
    scott->ExecStatement("CREATE SEQUENCE S1 INCREMENT BY 2 CACHE 10");
    scott->ExecStatement("GRANT SELECT ON S1 TO HR");
    auto w = open("S1");
    type(w->txtLastNo, "100");
    EXPECT_TRUE(w->NeedsRecreate());
    testkit::oci().journalClear();
    w->btnCompile->click();
    // The statements are sent without the closing "/" that the source page shows.
    EXPECT_EQ(ddlSent(), (QStringList{"DROP SEQUENCE SCOTT.S1",
                                      "CREATE SEQUENCE SCOTT.S1\nINCREMENT BY 2\nSTART WITH 100\n"
                                      "NOMAXVALUE\nNOMINVALUE\nNOCYCLE \nCACHE 10\nNOORDER ",
                                      "GRANT SELECT ON SCOTT.S1 TO HR"}));
    EXPECT_EQ(
        rows("SELECT LAST_NUMBER, INCREMENT_BY FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'"),
        (QList<QStringList>{{"100", "2"}}));
    EXPECT_EQ(rows("SELECT GRANTEE, PRIVILEGE FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA = 'SCOTT' "
                   "AND TABLE_NAME = 'S1'"),
              (QList<QStringList>{{"HR", "SELECT"}}));
    EXPECT_EQ(w->txtLastNo->text(), "100");
}

// On the source page, the typed text is what gets compiled: first the drop, then the text with its
// trailing newline trimmed, then the earlier grants again.
TEST_F(SequenceWindowTest, TheSourcePageTextIsCompiledAsItStandsWithTheGrantsAfterIt)
{
    scott->ExecStatement("CREATE SEQUENCE S1");
    scott->ExecStatement("GRANT SELECT ON S1 TO HR");
    auto w = open("S1", 1);
    ASSERT_EQ(w->pagObject->currentWidget(), w->tabSource);
    // Typed over, and without its closing "/".
    w->txtSource->setPlainText("CREATE SEQUENCE SCOTT.S1\nSTART WITH 40\nINCREMENT BY 10\n");
    EXPECT_TRUE(w->isModified());
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_EQ(ddlSent(), (QStringList{"DROP SEQUENCE SCOTT.S1",
                                      "CREATE SEQUENCE SCOTT.S1\nSTART WITH 40\nINCREMENT BY 10",
                                      "GRANT SELECT ON SCOTT.S1 TO HR"}));
    EXPECT_EQ(
        rows("SELECT LAST_NUMBER, INCREMENT_BY FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'"),
        (QList<QStringList>{{"40", "10"}}));
}

// The sequence is dropped behind the window's back after the edit, so the window's own DROP fails.
TEST_F(SequenceWindowTest, AFailedDropStopsTheRecreation)
{
    scott->ExecStatement("CREATE SEQUENCE S1");
    auto w = open("S1");
    type(w->txtLastNo, "100");
    // Gone meanwhile: the DROP fails, and nothing after it may run.
    scott->ExecStatement("DROP SEQUENCE S1");
    testkit::oci().journalClear();
    w->btnCompile->click();
    // "継続" in the execution dialog does not go on past it either.
    ASSERT_NE(TfrmDDLExec::current(), nullptr);
    // The button is clicked only if it is found. The check below must hold either way.
    if (auto *go = TfrmDDLExec::current()->findChild<QPushButton *>("btnOK"))
        go->click();
    EXPECT_EQ(ddlSent(), QStringList{"DROP SEQUENCE SCOTT.S1"});
    // S1 is gone afterwards as well, because nothing was created after the failed drop.
    EXPECT_TRUE(rows("SELECT 1 FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'").isEmpty());
}

// pnlCurrent shows a placeholder text until actInc is triggered. Each trigger takes the next
// value: first the START WITH value 10, then 10 + 5 = 15.
TEST_F(SequenceWindowTest, TheCurrentValueAndTheAddButton)
{
    scott->ExecStatement("CREATE SEQUENCE S1 START WITH 10 INCREMENT BY 5");
    auto w = open("S1");
    EXPECT_EQ(w->pnlCurrent->text(), "(不明)");
    ASSERT_TRUE(w->actInc->isEnabled());
    w->actInc->trigger();
    EXPECT_EQ(w->pnlCurrent->text(), "10");
    w->actInc->trigger();
    EXPECT_EQ(w->pnlCurrent->text(), "15");
    // Not while the window holds changes.
    type(w->txtCache, "30");
    EXPECT_FALSE(w->actInc->isEnabled());
}

// An empty name gives a new-sequence window. The name panel is enabled, the current-value panel
// and the second tab are hidden. A compile without a name shows exactly one message.
TEST_F(SequenceWindowTest, ANewSequenceIsCreatedFromTheDefaults)
{
    auto w = open(QString());
    EXPECT_EQ(w->windowTitle(), "SEQUENCE - 新規");
    EXPECT_TRUE(w->pnlName->isEnabled());
    EXPECT_FALSE(w->pnlCurrent->isVisibleTo(w.get()));
    EXPECT_FALSE(w->pagObject->isTabVisible(1));
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"名前を入力して下さい。"});
    type(w->txtName, "NEWSEQ");
    testkit::oci().journalClear();
    w->btnCompile->click();
    // Every default is written out in the CREATE, with the owner taken from the window.
    EXPECT_EQ(ddlSent(), QStringList{"CREATE SEQUENCE SCOTT.NEWSEQ\nINCREMENT BY 1\nSTART WITH 1\n"
                                     "NOMAXVALUE\nNOMINVALUE\nNOCYCLE \nCACHE 20\nNOORDER "});
    EXPECT_FALSE(w->isNewObject());
    // Only the first 27 characters are compared, which ends just after "@ D".
    EXPECT_EQ(w->windowTitle().left(27), "SEQUENCE - SCOTT.NEWSEQ @ D");
    EXPECT_TRUE(w->pnlCurrent->isVisibleTo(w.get()));
}

// ---- Synonyms -------------------------------------------------------------------------

class SynonymWindowTest : public DefinitionWindowTest
{
protected:
    // Opens with an empty Target and an owner that defaults to SCOTT. ANewPublicSynonym passes a
    // filled Target in the order type, name, owner to prefill the window.
    std::unique_ptr<TfrmSynonym> open(const QString &name, const QString &owner = "SCOTT",
                                      int mode = 0)
    {
        return std::make_unique<TfrmSynonym>(nullptr, scott.get(), TfrmSynonym::Target{}, mode,
                                             name, owner);
    }
    // The synonym's text as script output writes it.
    QString textOutput(DbConnection *connection, const QString &owner, const QString &name)
    {
        return testkit::ddlText(*connection, VxType::Synonym, owner, name);
    }
};

// The cases show how the Schema setting works. Setting 2 drops the synonym's owner and also the
// target's owner when it is the same, so MYEMP gives "FOR EMP" while EMPS keeps "FOR SCOTT.EMP".
// Setting 3 drops the target owner in every case. Setting 0 writes both.
TEST_F(SynonymWindowTest, TextOutputWritesPrefixesByTheSchemaSetting)
{
    auto system = testkit::openConnection("SYSTEM", "MANAGER");
    system->ExecStatement("CREATE PUBLIC SYNONYM EMPS FOR SCOTT.EMP");
    scott->ExecStatement("CREATE SYNONYM MYEMP FOR EMP");
    scott->ExecStatement("CREATE SYNONYM FAREMP FOR SCOTT.EMP@REMOTE");
    const struct
    {
        const char *owner, *name;
        int schema;
        QString text;
    } cases[] = {
        {"PUBLIC", "EMPS", 2, "CREATE PUBLIC SYNONYM EMPS FOR SCOTT.EMP\n/\n"},
        {"PUBLIC", "EMPS", 3, "CREATE PUBLIC SYNONYM EMPS FOR EMP\n/\n"},
        {"SCOTT", "MYEMP", 2, "CREATE SYNONYM MYEMP FOR EMP\n/\n"},
        {"SCOTT", "MYEMP", 0, "CREATE SYNONYM SCOTT.MYEMP FOR SCOTT.EMP\n/\n"},
        {"SCOTT", "FAREMP", 3, "CREATE SYNONYM FAREMP FOR EMP@REMOTE\n/\n"},
    };
    for (const auto &c : cases) {
        // Every case is read through the SCOTT connection, the public synonym included.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.schema));
        settings().TextOut.Schema = c.schema;
        EXPECT_EQ(textOutput(scott.get(), c.owner, c.name), c.text);
    }
    // Interactively the owner is always written.
    auto w = open("FAREMP", "SCOTT", 1);
    EXPECT_EQ(w->txtSource->toPlainText(), "CREATE SYNONYM SCOTT.FAREMP FOR SCOTT.EMP@REMOTE\n/");
    // The link and the target's type are shown apart from the target name: REMOTE, and TABLE for
    // EMP.
    EXPECT_EQ(w->cmbDBLink->currentText(), "REMOTE");
    EXPECT_EQ(w->cmbType->currentText(), "TABLE");
}

// An existing synonym cannot be switched to public. A target change marks the window modified and
// turns off actOpen until it is compiled. The compile sends a DROP and then a plain CREATE.
TEST_F(SynonymWindowTest, ATargetChangeDropsAndCreatesTheSynonym)
{
    scott->ExecStatement("CREATE SYNONYM S1 FOR EMP");
    auto w = open("S1");
    EXPECT_EQ(w->windowTitle().left(22), "SYNONYM - SCOTT.S1 @ D");
    EXPECT_FALSE(w->chkPublic->isEnabled());
    EXPECT_EQ(w->cmbTableOwner->currentText(), "SCOTT");
    EXPECT_EQ(w->cmbTableName->currentText(), "EMP");
    EXPECT_TRUE(w->cmbTableName->findText("DEPT") >= 0);
    EXPECT_FALSE(w->isModified());
    w->cmbTableName->setEditText("DEPT");
    EXPECT_TRUE(w->isModified());
    EXPECT_FALSE(w->actOpen->isEnabled());
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_EQ(ddlSent(),
              (QStringList{"DROP SYNONYM SCOTT.S1", "CREATE SYNONYM SCOTT.S1 FOR SCOTT.DEPT"}));
    EXPECT_EQ(rows("SELECT TABLE_NAME FROM USER_SYNONYMS WHERE SYNONYM_NAME = 'S1'"),
              QList<QStringList>{{"DEPT"}});
    EXPECT_FALSE(w->isModified());

    // An empty target is refused before anything is sent.
    w->cmbTableName->setEditText("");
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages().last(), "オブジェクト名を入力して下さい。");
    EXPECT_TRUE(ddlSent().isEmpty());
}

// The TfrmSource registration records each request and returns no window. With OpenMode 1, the
// request for the PACKAGE target carries that mode, and the owner and name of PK1.
TEST_F(SynonymWindowTest, OpeningTheTargetOpensItsOwnWindow)
{
    scott->ExecStatement("CREATE PACKAGE PK1 AS PROCEDURE P; END;");
    scott->ExecStatement("CREATE SYNONYM SPK FOR PK1");
    scott->ExecStatement("CREATE SYNONYM SFAR FOR EMP@REMOTE");
    QList<TvxWindowRequest> opened;
    TvxScopedWindowFactory source("TfrmSource", [&](const TvxWindowRequest &r) -> QWidget * {
        opened << r;
        return nullptr;
    });
    settings().OpenMode = 1;
    auto w = open("SPK");
    EXPECT_EQ(w->cmbType->currentText(), "PACKAGE");
    ASSERT_TRUE(w->actOpen->isEnabled());
    w->actOpen->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].typeCode, int(VxType::Package));
    EXPECT_EQ(opened[0].objectOwner, "SCOTT");
    EXPECT_EQ(opened[0].objectName, "PK1");
    EXPECT_EQ(opened[0].openMode, 1);

    // Over a database link there is nothing here to open.
    auto far = open("SFAR");
    far->actOpen->trigger();
    EXPECT_EQ(dialogs.messages().last(), "データベースリンクを使用したシノニムについては、\r\n"
                                         "参照オブジェクトを開くことは出来ません。");
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SynonymWindowTest, ANewPublicSynonym)
{
    auto system = testkit::openConnection("SYSTEM", "MANAGER");
    // The filled Target prefills the name, target owner and type, and such a new window already
    // counts as modified. Checking chkPublic sets the schema to PUBLIC and locks it. After the
    // compile, the public box is disabled, as it is for existing synonyms.
    TfrmSynonym w(nullptr, system.get(), {"TABLE", "EMP", "SCOTT"}, 0, QString(), "SYSTEM");
    EXPECT_EQ(w.windowTitle(), "SYNONYM - 新規");
    EXPECT_EQ(w.txtName->text(), "EMP");
    EXPECT_EQ(w.cmbTableOwner->currentText(), "SCOTT");
    EXPECT_EQ(w.cmbType->currentText(), "TABLE");
    EXPECT_TRUE(w.isModified());
    EXPECT_TRUE(w.chkPublic->isEnabled());
    w.chkPublic->click();
    EXPECT_EQ(w.cmbSchema->currentText(), "PUBLIC");
    EXPECT_FALSE(w.cmbSchema->isEnabled());
    testkit::oci().journalClear();
    w.btnCompile->click();
    EXPECT_EQ(ddlSent(), QStringList{"CREATE PUBLIC SYNONYM EMP FOR SCOTT.EMP"});
    EXPECT_FALSE(w.isNewObject());
    EXPECT_EQ(w.windowTitle().left(24), "SYNONYM - PUBLIC.EMP @ D");
    w.chkPublic->isEnabled();
    EXPECT_FALSE(w.chkPublic->isEnabled());
}

// The public synonym's window uses the SYSTEM connection, the other two use SCOTT's. Each case
// first answers No, then Yes, on the same window.
TEST_F(SynonymWindowTest, DeleteAsksThenDropsAndCloses)
{
    scott->ExecStatement("CREATE SEQUENCE DEL_S");
    scott->ExecStatement("CREATE SYNONYM DEL_Y FOR EMP");
    auto system = testkit::openConnection("SYSTEM", "MANAGER");
    system->ExecStatement("CREATE PUBLIC SYNONYM DEL_P FOR SCOTT.EMP");
    auto seq = std::make_unique<TfrmSeq>(nullptr, scott.get(), "DEL_S", "SCOTT", 0);
    auto syn = open("DEL_Y");
    auto pub = std::make_unique<TfrmSynonym>(nullptr, system.get(), TfrmSynonym::Target{}, 0,
                                             "DEL_P", "PUBLIC");
    EXPECT_TRUE(pub->chkPublic->isChecked());
    const struct
    {
        const char *name;
        QWidget *window;
        std::function<void()> remove;
        QString statement, object;
    } cases[] = {
        {"sequence", seq.get(), [&] { seq->Delete(); }, "DROP SEQUENCE SCOTT.DEL_S", "SCOTT.DEL_S"},
        {"synonym", syn.get(), [&] { syn->Delete(); }, "DROP SYNONYM SCOTT.DEL_Y", "SCOTT.DEL_Y"},
        {"public synonym", pub.get(), [&] { pub->Delete(); }, "DROP PUBLIC SYNONYM DEL_P",
         "PUBLIC.DEL_P"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shown first, so the final isVisible check proves that Delete closed it.
        c.window->show();
        // No: nothing happens.
        dialogs.clear();
        // The answer is set before Delete asks its question.
        dialogs.answer(VxMb::IdNo);
        testkit::oci().journalClear();
        c.remove();
        EXPECT_TRUE(ddlSent().isEmpty());
        ASSERT_EQ(dialogs.requests().size(), 1);
        // The question names the object on a line of its own.
        EXPECT_EQ(dialogs.requests()[0].text, "オブジェクトを削除しますか？\n" + c.object);
        EXPECT_EQ(dialogs.requests()[0].flags, int(VxMb::DestructiveQuestion));
        // Yes: dropped, told, closed.
        dialogs.clear();
        dialogs.answer(VxMb::IdYes);
        c.remove();
        EXPECT_EQ(ddlSent(), QStringList{c.statement});
        // value(1) reads the second message since clear and gives an empty string if there is
        // none, so a missing message fails the comparison instead of crashing.
        EXPECT_EQ(dialogs.messages().value(1), "オブジェクトが削除されました。");
        EXPECT_FALSE(c.window->isVisible());
    }
}

// The browser's "create synonym" on a selected table.
class BrowserSynonymTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    TvxDialogScript dialogs;
    std::unique_ptr<TfrmMain> main;

    // The object windows are registered before the main window exists. The logon hook hands each
    // request's fields to BrowserLogon with that main window.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        registerObjectWindows();
        main = std::make_unique<TfrmMain>();
        main->setLogonHook([this](const MainLogonRequest &r) {
            BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
    }
    // The main window is released first. Then the three factories are unregistered, so the next
    // test starts without them.
    void TearDown() override
    {
        main.reset();
        for (const char *kind : {"TfrmTable", "TfrmSeq", "TfrmSynonym"})
            TvxWindowFactories::instance().unregisterFactory(kind);
        SettingsSandbox::TearDown();
    }
};

TEST_F(BrowserSynonymTest, CreateSynonymOpensTheWindowForTheSelectedObject)
{
    main->startLogon(TCommandLine::parse({QStringLiteral("/U=scott/tiger@demo")}));
    auto *b = dynamic_cast<TfrmObject *>(main->currentConnection());
    ASSERT_NE(b, nullptr);
    // The last top-level item is taken as the root of this logon. From it the search goes down to
    // the TABLE node under SCOTT; if several matched, the last one would win.
    QTreeWidgetItem *root = b->tree()->topLevelItem(b->tree()->topLevelItemCount() - 1);
    QTreeWidgetItem *tables = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == "SCOTT")
            for (int j = 0; j < root->child(i)->childCount(); ++j)
                if (root->child(i)->child(j)->text(0) == "TABLE")
                    tables = root->child(i)->child(j);
    ASSERT_NE(tables, nullptr);
    b->tree()->setCurrentItem(tables);
    // The list is reloaded after the TABLE node becomes current, so findObject searches SCOTT's
    // tables.
    b->ReloadList();
    const int row = b->findObject("EMP");
    ASSERT_GE(row, 0);
    b->list()->selectionModel()->select(b->list()->listModel()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QAction *synonym = b->findChild<QAction *>("actSynonym");
    ASSERT_NE(synonym, nullptr);
    ASSERT_TRUE(synonym->isEnabled());
    // With EMP selected, the action opens exactly one new synonym window, prefilled from that row,
    // and shows no message.
    synonym->trigger();

    QList<TfrmSynonym *> windows = main->findChildren<TfrmSynonym *>();
    ASSERT_EQ(windows.size(), 1);
    TfrmSynonym *w = windows.first();
    EXPECT_EQ(w->windowTitle(), "SYNONYM - 新規");
    EXPECT_EQ(w->txtName->text(), "EMP");
    EXPECT_EQ(w->cmbSchema->currentText(), "SCOTT");
    EXPECT_EQ(w->cmbTableOwner->currentText(), "SCOTT");
    EXPECT_EQ(w->cmbType->currentText(), "TABLE");
    EXPECT_EQ(w->cmbTableName->currentText(), "EMP");
    EXPECT_TRUE(w->isModified());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();
}

TEST_F(BrowserSynonymTest, TheMainWindowsNewButtonsOpenNewWindows)
{
    main->startLogon(TCommandLine::parse({QStringLiteral("/U=scott/tiger@demo")}));
    ASSERT_NE(main->currentConnection(), nullptr);
    // Each action is triggered once, and each must open exactly one window of its kind.
    for (const char *name : {"actNewSequence", "actNewSynonym"}) {
        SCOPED_TRACE(name);
        QAction *a = main->action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
    }
    const QList<TfrmSeq *> sequences = main->findChildren<TfrmSeq *>();
    ASSERT_EQ(sequences.size(), 1);
    EXPECT_EQ(sequences[0]->windowTitle(), "SEQUENCE - 新規");
    // A new sequence's lblLastNo carries its own label text. A new synonym's schema is the
    // logged-on SCOTT, with the public box still enabled.
    EXPECT_EQ(sequences[0]->lblLastNo->text(), "初 期 値");
    const QList<TfrmSynonym *> synonyms = main->findChildren<TfrmSynonym *>();
    ASSERT_EQ(synonyms.size(), 1);
    EXPECT_EQ(synonyms[0]->windowTitle(), "SYNONYM - 新規");
    EXPECT_EQ(synonyms[0]->cmbSchema->currentText(), "SCOTT");
    EXPECT_TRUE(synonyms[0]->chkPublic->isEnabled());
}

} // namespace
