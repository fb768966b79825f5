// User-defined commands run from the browser's menu over its selected objects, against
// the stand-in: the statements that reach the server, the dictionary afterwards, the
// selection and what the user is told.
#include "app/winfactory.h"
#include "browserfixture.h"
#include "connection.h"
#include "core/settings.h"
#include "core/usercmdfile.h"
#include "core/usermenu.h"
#include "settingssandbox.h"
#include "sql/fsql.h"
#include "sql/sqlwindows.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"
#include "ui/vxlist.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

class UserCommandRun : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // The command files are saved under this folder, and QFile cannot open a file for writing
        // in a folder that does not exist, so the folder is made before any test calls command()
        // or writeRaw().
        QDir().mkpath(folder());
        // The test user is created through SYSTEM and gets CONNECT and RESOURCE, so it can log on
        // and create the tables below.
        auto system = testkit::openConnection("SYSTEM", "MANAGER");
        system->ExecStatement("CREATE USER UCMD IDENTIFIED BY UCMD DEFAULT TABLESPACE USERS");
        system->ExecStatement("GRANT CONNECT, RESOURCE TO UCMD");
        auto ucmd = testkit::openConnection("UCMD", "UCMD");
        // UCMD creates the tables itself, so UCMD owns them and &OWNER expands to UCMD. The name
        // "O'BRIEN" holds a quote, so it must be written as a quoted identifier and doubled inside
        // a literal. PLAIN_T already has EXTRA, so adding that column fails on PLAIN_T only.
        for (const char *sql :
             {"CREATE TABLE \"O'BRIEN\" (ID NUMBER)",
              "CREATE TABLE PLAIN_T (ID NUMBER, EXTRA NUMBER)", "CREATE TABLE ZED_T (ID NUMBER)"})
            ucmd->ExecStatement(QString::fromUtf8(sql));
        registerSqlWindows();
    }
    void TearDown() override
    {
        BrowserFixture::TearDown();
        // The TfrmSQL factory that the SQL window tests rely on is removed after the base
        // teardown, so it is no longer registered for the tests that follow.
        TvxWindowFactories::instance().unregisterFactory("TfrmSQL");
    }
    // dataDir is joined without a separator, so it must already end with one.
    QString folder() const { return paths.dataDir + "USERCMD"; }
    // The UserCommand is saved through UserCommandFile, the same path the registration uses.
    // ASSERT_EQ inside a void helper only leaves the helper, so the test goes on after a failed
    // save.
    void command(const QString &name, const QString &sql, bool ignoreErrors = false,
                 bool sqlWindow = false, bool dialog = false, int seq = 0)
    {
        UserCommand c;
        c.name = name;
        c.sql = sql;
        c.ignoreErrors = ignoreErrors;
        c.sqlWindow = sqlWindow;
        c.dialog = dialog;
        c.seq = seq;
        // save returns an error text, which is empty when the file was written.
        ASSERT_EQ(UserCommandFile::save(folder(), c), QString());
    }
    // The bytes go to the command's path exactly as given, without UserCommandFile::save. This
    // lets a test plant files that save would never write: broken text, a newer version number, or
    // an older file's raw bytes.
    void writeRaw(const QString &name, const QByteArray &bytes)
    {
        QFile f(UserCommandFile::pathOf(folder(), name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The registration dialog closes, so the menus read the command files again; then
    // UCMD logs on and the browser shows UCMD's tables.
    void logonAndShowTables()
    {
        {
            // Inside this block the setup action opens no dialog, because the factory returns
            // nullptr. The registration therefore ends at once.
            TvxScopedWindowFactory closed("TfrmUserCommand",
                                          [](const TvxWindowRequest &) { return nullptr; });
            main->action("actToolCommandSetup")->trigger();
        }
        logon("ucmd/ucmd");
        showNode("UCMD", "TABLE");
    }
    QMenu *browserMenu() const
    {
        // The browser keeps its own copy of the user command menu, found here by object name. The
        // callers use the result without checking it for null.
        return b->findChild<QMenu *>(QStringLiteral("mnuObjectUserCommand"));
    }
    QStringList browserEntries() const
    {
        QStringList out;
        // The captions come back in menu order. A literal "&" shows up doubled, as "A&&B", because
        // a single "&" in an action's text marks a mnemonic.
        for (QAction *a : browserMenu()->actions())
            out << a->text();
        return out;
    }
    // Chooses the entry with that caption in the browser's copy of the menu.
    void run(const QString &caption)
    {
        // Only the first action whose caption matches is triggered, and the caption is compared
        // with its "&&" doubling intact.
        for (QAction *a : browserMenu()->actions())
            if (a->text() == caption) {
                a->trigger();
                return;
            }
        // FAIL records the failure and returns from this helper only; the caller's checks still
        // run.
        FAIL() << "no entry " << caption.toStdString();
    }
    QString comment(const QString &table)
    {
        // The comment is read through the browser's own session. QList::value gives an empty value
        // when no row comes back, so a table without a comment reads as "".
        return b
            ->queryRows("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = 'UCMD' AND "
                        "TABLE_NAME = :T",
                        {{"T", table}})
            .value(0)
            .value(0);
    }
};

TEST_F(UserCommandRun, aCommandRunsOncePerSelectedObjectWithItsNamesPutInSafely)
{
    // &OWNER and &NAME are filled in for each selected object. For O'BRIEN the identifier becomes
    // "O'BRIEN" in double quotes, and the literal becomes 'checked O''BRIEN'.
    command("COMMENT", "COMMENT ON TABLE &OWNER.&NAME IS 'checked &NAME'");
    logonAndShowTables();
    select({"PLAIN_T", "O'BRIEN"});
    journalOn();
    run("COMMENT");

    // The statements come in the list's order, O'BRIEN first, even though PLAIN_T was named first
    // in select().
    EXPECT_EQ(journal("COMMENT"),
              QStringList({"COMMENT ON TABLE UCMD.\"O'BRIEN\" IS 'checked O''BRIEN'",
                           "COMMENT ON TABLE UCMD.PLAIN_T IS 'checked PLAIN_T'"}));
    EXPECT_EQ(comment("O'BRIEN"), "checked O'BRIEN");
    EXPECT_EQ(comment("PLAIN_T"), "checked PLAIN_T");
    // ZED_T was not selected, so no statement touched it.
    EXPECT_EQ(comment("ZED_T"), "");
    // Each object whose statement succeeded is taken out of the selection. An empty selection
    // therefore means that every object ran.
    EXPECT_TRUE(selectedCaptions().isEmpty());
    EXPECT_EQ(script.messages(), QStringList("コマンドを実行しました。"));
    // A run in which every object succeeded ends with one message that carries the information
    // icon.
    EXPECT_EQ(script.requests().last().flags & VxMb::IconMask, VxMb::IconInformation);
}

TEST_F(UserCommandRun, withoutAVariableItRunsOnceAndWithoutASelectionNothingRuns)
{
    command("ONCE", "COMMENT ON TABLE UCMD.ZED_T IS 'once'");
    command("EACH", "COMMENT ON TABLE &OWNER.&NAME IS 'each'");
    logonAndShowTables();
    select({"PLAIN_T", "O'BRIEN"});
    journalOn();
    run("ONCE");
    EXPECT_EQ(journal("COMMENT"), QStringList("COMMENT ON TABLE UCMD.ZED_T IS 'once'"));
    EXPECT_EQ(script.messages(), QStringList("コマンドを実行しました。"));
    // The selection is the per-object run's; a single run leaves it alone.
    EXPECT_EQ(selectedCaptions(), QStringList({"O'BRIEN", "PLAIN_T"}));

    // With nothing selected, the per-object command below has no object to run on.
    b->list()->clearSelection();
    script.clear();
    // The messages and the journal are cleared, so the checks below see only what EACH did.
    testkit::oci().journalClear();
    run("EACH");
    EXPECT_TRUE(journal("COMMENT").isEmpty());
    // Nothing is sent and nothing is shown; no message box at all is requested for an empty
    // selection.
    EXPECT_TRUE(script.requests().isEmpty()) << script.messages().join("|").toStdString();
}

TEST_F(UserCommandRun, failingObjectsStaySelectedAndTheSummaryCountsThem)
{
    // PLAIN_T has the column already: its ALTER fails.
    command("ADDCOL", "ALTER TABLE &NAME ADD (EXTRA NUMBER)", /*ignoreErrors*/ true);
    command("ADDCOL2", "ALTER TABLE &NAME ADD (EXTRA2 NUMBER)");
    logonAndShowTables();
    select({"O'BRIEN", "PLAIN_T", "ZED_T"});
    journalOn();
    // ADDCOL ignores errors, so all three ALTERs are sent. O'BRIEN and ZED_T succeed and PLAIN_T
    // fails, which gives the counts 2 and 1 in the summary.
    run("ADDCOL");
    EXPECT_EQ(journal("ALTER").size(), 3);
    // Only the object that failed stays selected.
    EXPECT_EQ(selectedCaptions(), QStringList("PLAIN_T"));
    ASSERT_EQ(script.messages().size(), 1);
    const QString summary = script.messages().first();
    EXPECT_TRUE(summary.contains("2 個のオブジェクトで実行しました。")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("1 個のオブジェクトはエラー")) << summary.toStdString();
    // Every object was tried, so the summary has no part for objects that were not run.
    EXPECT_FALSE(summary.contains("実行されませんでした")) << summary.toStdString();
    EXPECT_EQ(script.requests().last().flags & VxMb::IconMask, VxMb::IconWarning);

    // Without "ERROR" the first failure is shown with its statement and ends the run.
    b->db().ExecStatement("ALTER TABLE PLAIN_T ADD (EXTRA2 NUMBER)");
    select({"O'BRIEN", "PLAIN_T", "ZED_T"});
    script.clear();
    testkit::oci().journalClear();
    run("ADDCOL2");
    // The run goes O'BRIEN (succeeds), then PLAIN_T (fails and stops the run). ZED_T's ALTER is
    // never sent, so two statements reach the server.
    EXPECT_EQ(journal("ALTER").size(), 2) << journal("ALTER").join("|").toStdString();
    // PLAIN_T stays selected because it failed, and ZED_T because it never ran.
    EXPECT_EQ(selectedCaptions(), QStringList({"PLAIN_T", "ZED_T"}));
    const QStringList messages = script.messages();
    ASSERT_EQ(messages.size(), 2) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].contains("ORA-01430")) << messages[0].toStdString();
    // The error message ends with a blank line followed by the statement that failed.
    EXPECT_TRUE(messages[0].endsWith("\n\nALTER TABLE PLAIN_T ADD (EXTRA2 NUMBER)"))
        << messages[0].toStdString();
    EXPECT_EQ(script.requests()[0].flags & VxMb::IconMask, VxMb::IconError);
    // The second message is the summary: one object ran, and one was not run.
    EXPECT_TRUE(messages[1].contains("1 個のオブジェクトで実行しました。"));
    EXPECT_TRUE(messages[1].contains("1 個のオブジェクトは実行されませんでした"));
}

TEST_F(UserCommandRun, aValueThatCannotGoInFailsItsObjectOnly)
{
    // "&4" is a detail column that holds no name: a value with a semicolon cannot go
    // into plain SQL, and its object fails alone.
    command("DETAIL", "ALTER TABLE &NAME ADD (C&4 NUMBER)", /*ignoreErrors*/ true);
    logonAndShowTables();
    TvxListModel *m = b->list()->listModel();
    // At least six columns are required, so that detail column 4 exists.
    ASSERT_GE(m->columnCount(), 6);
    // The text is set only in the browser's list model. It stands as PLAIN_T's detail value, and
    // no table holds it.
    m->setText(b->findObject("PLAIN_T"), 4, "1; DROP TABLE ZED_T");
    m->setText(b->findObject("ZED_T"), 4, "42");
    select({"PLAIN_T", "ZED_T"});
    journalOn();
    run("DETAIL");
    // Only ZED_T's statement is sent, with its value 42 filled in. PLAIN_T's value never reaches
    // the server.
    EXPECT_EQ(journal("ALTER"), QStringList("ALTER TABLE ZED_T ADD (C42 NUMBER)"));
    EXPECT_TRUE(journal("DROP").isEmpty());
    // PLAIN_T stays selected as the object that failed.
    EXPECT_EQ(selectedCaptions(), QStringList("PLAIN_T"));
}

TEST_F(UserCommandRun, escapeStopsBetweenObjects)
{
    // With sqlWindow set, each object asks the TfrmSQL factory for a window instead of running the
    // statement itself.
    command("WIN", "SELECT * FROM &OWNER.&NAME", false, /*sqlWindow*/ true);
    logonAndShowTables();
    select({"O'BRIEN", "PLAIN_T", "ZED_T"});
    QStringList opened;
    TvxScopedWindowFactory factory("TfrmSQL", [&](const TvxWindowRequest &r) -> QWidget * {
        opened << r.args.value("text").toString();
        // The request asks the window to run its text at once.
        EXPECT_TRUE(r.args.value("execute").toBool());
        // The user presses Escape while the first object's window opens.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key synchronously, inside the factory call, so the Escape is seen
        // before the second object is reached.
        QApplication::sendEvent(b->list(), &press);
        return nullptr;
    });
    run("WIN");
    // Only the first object's window was requested.
    EXPECT_EQ(opened, QStringList("SELECT * FROM UCMD.\"O'BRIEN\""));
    // O'BRIEN leaves the selection even though its factory returned no window. The two objects
    // that were not reached stay selected and are counted as not run.
    EXPECT_EQ(selectedCaptions(), QStringList({"PLAIN_T", "ZED_T"}));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].contains("2 個のオブジェクトは実行されませんでした"))
        << script.messages()[0].toStdString();
}

TEST_F(UserCommandRun, inSqlWindowsEachObjectGetsAWindowThatRanItsText)
{
    command("WINCOMMENT", "COMMENT ON TABLE &NAME IS 'window'", false, /*sqlWindow*/ true);
    logonAndShowTables();
    select({"PLAIN_T", "ZED_T"});
    journalOn();
    // The windows come from the factory that SetUp registered, so real TfrmSQL windows open under
    // the main window.
    run("WINCOMMENT");
    QStringList texts;
    for (TfrmSQL *w : main->findChildren<TfrmSQL *>())
        texts << w->editor()->text();
    // The texts are sorted, so the check does not depend on the order that findChildren returns.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"COMMENT ON TABLE PLAIN_T IS 'window'",
                                  "COMMENT ON TABLE ZED_T IS 'window'"}));
    // Each window ran its own text: both comments are now stored.
    EXPECT_EQ(comment("PLAIN_T"), "window");
    EXPECT_EQ(comment("ZED_T"), "window");
    EXPECT_TRUE(selectedCaptions().isEmpty());
    // A run in SQL windows does not show the message that a plain successful run ends with.
    EXPECT_FALSE(script.messages().contains("コマンドを実行しました。"));
}

TEST_F(UserCommandRun, theQuestionAnsweredNoSendsNothing)
{
    // With dialog set, a question comes before anything is sent.
    command("ASK", "COMMENT ON TABLE &NAME IS 'asked'", false, false, /*dialog*/ true);
    logonAndShowTables();
    select({"PLAIN_T"});
    journalOn();
    // The scripted answer No is given to the question that run() raises.
    script.answer(VxMb::IdNo);
    run("ASK");
    EXPECT_EQ(script.messages(), QStringList("ASK を実行しますか？"));
    // The question uses exactly the Question flags, with no other bits.
    EXPECT_EQ(script.requests()[0].flags, VxMb::Question);
    EXPECT_TRUE(journal("COMMENT").isEmpty());
    // Answering No sends nothing and leaves the selection as it was.
    EXPECT_EQ(selectedCaptions(), QStringList("PLAIN_T"));
}

TEST_F(UserCommandRun, damagedFilesKeepTheirEntriesAndSayWhyTheyCannotRun)
{
    command("SECOND", "COMMENT ON TABLE &NAME IS 'second'", false, false, false, 2);
    command("FIRST", "COMMENT ON TABLE &NAME IS 'first'", false, false, false, 1);
    command("ZERO", "COMMENT ON TABLE &NAME IS 'zero'", false, false, false, 0);
    writeRaw(
        "NEWER",
        "<VUZED VUZED-VERSION=\"3\"><USERCMD SEQ=\"1\" SQL=\"DROP TABLE &amp;NAME\"/></VUZED>");
    // BROKEN is plain text, not XML.
    writeRaw("BROKEN", "COMMENT ON TABLE");
    // OLD is a version-2 file whose literal is written byte for byte. Running it must store the
    // comment that is checked below.
    writeRaw("OLD", "<VUZED VUZED-VERSION=\"2\"><USERCMD SEQ=\"3\" "
                    "SQL=\"COMMENT ON TABLE &amp;NAME IS '\x93\xfa\x96\x7b'\"/></VUZED>");
    writeRaw("A&B", "<VUZED VUZED-VERSION=\"2\"><USERCMD SEQ=\"4\" "
                    "SQL=\"COMMENT ON TABLE &amp;NAME IS 'amp'\"/></VUZED>");
    logonAndShowTables();
    // Files that cannot be read come first, BROKEN then NEWER. The rest follow by SEQ: ZERO 0,
    // FIRST 1, SECOND 2, OLD 3, A&B 4.
    EXPECT_EQ(browserEntries(),
              QStringList({"BROKEN", "NEWER", "ZERO", "FIRST", "SECOND", "OLD", "A&&B"}));

    select({"PLAIN_T"});
    journalOn();
    run("BROKEN");
    run("NEWER");
    // The whole journal is filtered for COMMENT, so any statement from BROKEN or NEWER would show
    // up here.
    EXPECT_TRUE(journal("").filter("COMMENT").isEmpty());
    EXPECT_TRUE(journal("DROP").isEmpty());
    const QStringList messages = script.messages();
    // Each of the two entries that cannot run gives exactly one message, which names its file.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("BROKEN") &&
                messages[0].contains("指定されたファイルの形式を認識できません。"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("NEWER") &&
                messages[1].contains("このバージョンのファイルには対応していません。"))
        << messages[1].toStdString();
    // An entry that cannot run leaves the selection untouched.
    EXPECT_EQ(selectedCaptions(), QStringList("PLAIN_T"));

    // The others run: the file of an older installation, and a name with "&".
    run("OLD");
    EXPECT_EQ(comment("PLAIN_T"), QString::fromUtf8("日本"));
    select({"ZED_T"});
    run("A&&B");
    EXPECT_EQ(comment("ZED_T"), "amp");
    // The main window's entry runs on the current browser too.
    select({"PLAIN_T"});
    // The main window's menu has its own actions. Triggering FIRST there runs it on the current
    // browser's selection.
    for (QAction *a : main->userCommandMenu()->actions())
        if (a->text() == "FIRST")
            a->trigger();
    EXPECT_EQ(comment("PLAIN_T"), "first");
}

} // namespace
