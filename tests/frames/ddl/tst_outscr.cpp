// The script output options dialog: its enabling rules, the path it returns, the
// settings it keeps, and the check of the name table against the stand-in.
#include "app/foption.h"
#include "core/dbconnection.h"
#include "frames/foutscr.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test writes the TextOut settings it needs before open(), because the dialog reads its
// starting state from them when it is built. Tests then drive the dialog's widgets by object name
// and check both the widgets and the stored settings.
class OutputScriptTest : public testkit::SettingsSandbox
{
protected:
    // Replaced by each open(), so a test that opens twice destroys its first dialog when it opens
    // the second.
    std::unique_ptr<TfrmOutputScript> dialog;

    void TearDown() override
    {
        // The dialog goes first, while the sandboxed settings it was built against still exist.
        dialog.reset();
        SettingsSandbox::TearDown();
    }
    // A null connection builds the dialog with no database behind it. The reference stays valid
    // until the next open() or teardown.
    TfrmOutputScript &open(VxConnection *connection = nullptr)
    {
        dialog = std::make_unique<TfrmOutputScript>(connection);
        return *dialog;
    }
    // T defaults to QWidget so a test can check isEnabled() on any control. A missing name records
    // a non-fatal failure that carries the name, and the lookup result is returned either way.
    template <class T = QWidget> T *control(const char *name) const
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QCheckBox *check(const char *name) const { return control<QCheckBox>(name); }
    // A reference into the sandbox settings. Writes before open() set what the dialog starts with,
    // and reads after OK see what it stored.
    TextOutSettings &textOut() { return settings().TextOut; }
};

TEST_F(OutputScriptTest, EnablingRules)
{
    // Start state: one script off, subfolders on, INSERT off, GRANT on. Each radio group should
    // follow its checkbox.
    textOut().OneScript = false;
    textOut().SubDir = true;
    textOut().Insert = false;
    textOut().Grant = true;
    open();
    auto *dir = check("chkDir");
    auto *names = control<QComboBox>("cmbNameTable");
    EXPECT_TRUE(dir->isEnabled());
    EXPECT_TRUE(dir->isChecked());
    EXPECT_FALSE(control("rdoInsert")->isEnabled());
    EXPECT_TRUE(control("rdoGrant")->isEnabled());
    // No connection and an empty NameTable leave the name-table text empty.
    EXPECT_FALSE(control("btnNameTable")->isEnabled()); // no name table text

    // Turning one-script on both clears and disables the subfolder box, and takes the name table
    // out of play.
    check("chkOneScript")->setChecked(true);
    EXPECT_FALSE(dir->isEnabled());
    EXPECT_FALSE(dir->isChecked());
    EXPECT_FALSE(names->isEnabled());
    // Turning it back off re-enables the box but does not restore the tick it cleared.
    check("chkOneScript")->setChecked(false);
    EXPECT_TRUE(dir->isEnabled());
    EXPECT_FALSE(dir->isChecked()); // cleared stays cleared
    EXPECT_TRUE(names->isEnabled());

    // The INSERT and GRANT radio groups track their own checkboxes, independently of each other.
    check("chkInsert")->setChecked(true);
    check("chkGrant")->setChecked(false);
    EXPECT_TRUE(control("rdoInsert")->isEnabled());
    EXPECT_FALSE(control("rdoGrant")->isEnabled());

    // Text of spaces alone counts as empty for the settings button.
    names->setEditText("  ");
    EXPECT_FALSE(control("btnNameTable")->isEnabled());
    names->setEditText("NAMES");
    EXPECT_TRUE(control("btnNameTable")->isEnabled());

    // Opened with OneScript on, the rules hold from the start.
    textOut().OneScript = true;
    // SubDir is stored true, yet the dialog clears it at construction because OneScript is on.
    textOut().SubDir = true;
    open();
    EXPECT_FALSE(check("chkDir")->isChecked());
    EXPECT_FALSE(check("chkDir")->isEnabled());
    EXPECT_FALSE(control("cmbNameTable")->isEnabled());
}

// TvxDialogScript gives its queued answers to the file dialogs the code asks for, and records each
// request.
TEST_F(OutputScriptTest, BrowseAsksForAFileOrAFolder)
{
    textOut().OneScript = true;
    // The trailing slash here must be gone from the save-file default shown below: "/out/all.sql/"
    // is offered as "/out/all.sql".
    textOut().Path = "/out/all.sql/";
    open();
    TvxDialogScript answers;
    answers.answerPaths({"/tmp/one.sql"});
    control<QPushButton>("btnDialog")->click();
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.requests()[0].kind, TvxDialogScript::SaveFile);
    EXPECT_EQ(answers.requests()[0].defaultValue, QStringLiteral("/out/all.sql"));
    EXPECT_TRUE(answers.requests()[0].filter.contains("*.sql"));
    EXPECT_EQ(control<QLineEdit>("txtDir")->text(), QStringLiteral("/tmp/one.sql"));

    // In folder mode the default is the field's current text (the file just chosen), not the
    // stored path.
    check("chkOneScript")->setChecked(false);
    answers.clear();
    answers.answerPaths({"/tmp/scripts"});
    control<QPushButton>("btnDialog")->click();
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.requests()[0].kind, TvxDialogScript::Folder);
    EXPECT_EQ(answers.requests()[0].caption, QStringLiteral("出力先を選択して下さい。"));
    EXPECT_EQ(answers.requests()[0].defaultValue, QStringLiteral("/tmp/one.sql"));
    EXPECT_EQ(control<QLineEdit>("txtDir")->text(), QStringLiteral("/tmp/scripts"));

    answers.clear();
    // A cancelled dialog leaves the field as it was.
    answers.answerCancel();
    control<QPushButton>("btnDialog")->click();
    EXPECT_EQ(control<QLineEdit>("txtDir")->text(), QStringLiteral("/tmp/scripts"));
}

TEST_F(OutputScriptTest, ReturnedPath)
{
    // typed is what goes in the field. path is both what path() returns and what is stored in
    // TextOut.Path.
    struct Case
    {
        bool oneScript;
        QString typed;
        QString path;
    };
    // Folder mode trims the text and ends it with exactly one slash: "/out", " /out " and "/out/"
    // all give "/out/". One-script mode keeps the text exactly as typed, trailing space included.
    for (const Case &c :
         {Case{false, "/out", "/out/"}, Case{false, " /out ", "/out/"},
          Case{false, "/out/", "/out/"}, Case{true, "/out/all.sql ", "/out/all.sql "},
          Case{true, "/out", "/out"}}) {
        SCOPED_TRACE(c.typed.toStdString());
        textOut().OneScript = c.oneScript;
        open();
        control<QLineEdit>("txtDir")->setText(c.typed);
        control<QPushButton>("btnOk")->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->path(), c.path);
        EXPECT_EQ(textOut().Path, c.path);
    }
}

TEST_F(OutputScriptTest, EveryOptionIsShownStoredAndReadBack)
{
    // Each bool is set to differ from at least one other, so that a box wired to the wrong member
    // would show up.
    TextOutSettings start;
    start.OneScript = false;
    start.SubDir = true;
    start.Path = "/out/";
    start.Schema = 1;
    start.Index = true;
    start.Insert = true;
    start.InsertMode = 2;
    start.Pct = false;
    start.Trn = true;
    start.Tablespace = false;
    start.Storage = true;
    start.CacheLog = false;
    start.ViewCol = false;
    start.ViewForce = true;
    start.Grant = true;
    start.GrantMode = 1;
    start.NullLine = true;
    textOut() = start;
    open();
    // Pointers to members let one loop check every checkbox against its setting, both on display
    // and after the round trip.
    const QList<std::pair<const char *, bool TextOutSettings::*>> boxes = {
        {"chkOneScript", &TextOutSettings::OneScript},
        {"chkDir", &TextOutSettings::SubDir},
        {"chkIndex", &TextOutSettings::Index},
        {"chkInsert", &TextOutSettings::Insert},
        {"chkListPct", &TextOutSettings::Pct},
        {"chkListTrn", &TextOutSettings::Trn},
        {"chkListTBS", &TextOutSettings::Tablespace},
        {"chkListStorage", &TextOutSettings::Storage},
        {"chkListCacheLog", &TextOutSettings::CacheLog},
        {"chkListViewCol", &TextOutSettings::ViewCol},
        {"chkListViewForce", &TextOutSettings::ViewForce},
        {"chkGrant", &TextOutSettings::Grant},
        {"chkNullLine", &TextOutSettings::NullLine},
    };
    // Radio groups hold an index, compared with the int member through itemIndex().
    const QList<std::pair<const char *, int TextOutSettings::*>> groups = {
        {"rdoOwner", &TextOutSettings::Schema},
        {"rdoInsert", &TextOutSettings::InsertMode},
        {"rdoGrant", &TextOutSettings::GrantMode},
    };
    for (const auto &[name, member] : boxes)
        EXPECT_EQ(check(name)->isChecked(), start.*member) << name;
    for (const auto &[name, member] : groups)
        EXPECT_EQ(control<OptionRadioGroup>(name)->itemIndex(), start.*member) << name;
    EXPECT_EQ(control<QLineEdit>("txtDir")->text(), start.Path);

    // Every control turned, then OK, saved, and read again as a new start would.
    for (const auto &[name, member] : boxes)
        if (std::string(name) != "chkOneScript")
            check(name)->setChecked(!(start.*member));
    // Indexes chosen to differ from the start values (1, 2, 1).
    control<OptionRadioGroup>("rdoOwner")->setItemIndex(3);
    control<OptionRadioGroup>("rdoInsert")->setItemIndex(1);
    control<OptionRadioGroup>("rdoGrant")->setItemIndex(2);
    // OneScript stays off, so this text comes back as "/elsewhere/".
    control<QLineEdit>("txtDir")->setText("/elsewhere");
    control<QPushButton>("btnOk")->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // Saving, resetting to defaults and restarting before load() proves the values come from
    // storage, not from memory.
    ASSERT_TRUE(settings().save());
    settings().resetToDefaults();
    restart();
    settings().load();
    for (const auto &[name, member] : boxes)
        if (std::string(name) != "chkOneScript")
            EXPECT_EQ(textOut().*member, !(start.*member)) << name;
    EXPECT_EQ(textOut().Schema, 3);
    EXPECT_EQ(textOut().InsertMode, 1);
    EXPECT_EQ(textOut().GrantMode, 2);
    EXPECT_EQ(textOut().Path, QStringLiteral("/elsewhere/"));

    // Cancel changes nothing.
    open();
    // Only the checkbox changes here. The setting is untouched until OK, so before still holds the
    // stored value.
    check("chkNullLine")->setChecked(!textOut().NullLine);
    const bool before = textOut().NullLine;
    control<QPushButton>("btnCancel")->click();
    EXPECT_EQ(textOut().NullLine, before);
}

// Adds a fresh DEMO database reached as SCOTT, holding two candidate name tables. NAMES has the
// four columns the dialog selects; HALF lacks SCRIPT_NAME.
class OutputScriptDbTest : public OutputScriptTest
{
protected:
    std::unique_ptr<testkit::FreshDatabase> db;
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        OutputScriptTest::SetUp();
        db = std::make_unique<testkit::FreshDatabase>(QStringLiteral("DEMO"));
        scott = std::make_unique<DbConnection>();
        scott->open({QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("TIGER")}, 0,
                    {});
        scott->ExecStatement("CREATE TABLE NAMES (OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), "
                             "OBJECT_TYPE VARCHAR2(30), SCRIPT_NAME VARCHAR2(50))");
        scott->ExecStatement("CREATE TABLE HALF (OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), "
                             "OBJECT_TYPE VARCHAR2(30))");
        // The journal is switched on and cleared only after setup, so it holds just the statements
        // the dialog itself sends.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        // The dialog (through the base teardown) goes before the connection it was given, and the
        // connection before its database.
        testkit::oci().journalEnable(0);
        OutputScriptTest::TearDown();
        scott.reset();
        db.reset();
    }
};

TEST_F(OutputScriptDbTest, NameTableIsCheckedBeforeTheDialogCloses)
{
    // One "server=table" line per server, CRLF-separated. The lowercase "demo" line is the one
    // this DEMO connection picks.
    textOut().NameTable = "ORCL=X.Y\r\ndemo=scott.names\r\n";
    open(scott.get());
    auto *names = control<QComboBox>("cmbNameTable");
    EXPECT_EQ(names->currentText(), QStringLiteral("scott.names")); // the line of this server

    TvxDialogScript answers;
    struct Case
    {
        QString text;
        bool accepted;
        QString serverSees; // the statement that opened, for an accepted text
        QString message;    // after "名前TBL名が無効です。": the server's, or none for a
                            // text refused before it reaches the server
    };
    // Only text shaped like [owner.]name reaches the server. A statement separator, a trailing
    // word or a leading digit is refused locally, with no server message. A quoted name reaches
    // the server and fails, and HALF fails on its missing column.
    const QList<Case> cases = {
        {"half", false, "", "ORA-00904"},
        {"names; DROP TABLE EMP", false, "", ""},
        {"scott.names x", false, "", ""},
        {"1names", false, "", ""},
        {"\"names\"", false, "", "ORA-00942"},
        {" scott . names ", true,
         "SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, SCRIPT_NAME FROM SCOTT.NAMES", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        answers.clear();
        testkit::oci().journalClear();
        names->setEditText(c.text);
        control<QPushButton>("btnOk")->click();
        // Refusal means the dialog stays open or does not end as Accepted.
        EXPECT_EQ(dialog->isVisible() || dialog->result() != QDialog::Accepted, !c.accepted);
        const QStringList sent = testkit::journalTexts();
        // The journal lists only a statement that opened, so a text the server rejects leaves it
        // empty, like one never sent.
        EXPECT_EQ(sent, c.serverSees.isEmpty() ? QStringList() : QStringList{c.serverSees});
        if (c.accepted) {
            EXPECT_TRUE(answers.requests().isEmpty());
        } else {
            ASSERT_EQ(answers.requests().size(), 1);
            EXPECT_EQ(answers.requests()[0].flags, int(VxMb::IconWarning));
            const QString text = answers.requests()[0].text;
            EXPECT_TRUE(text.startsWith("名前TBL名が無効です。\n")) << text.toStdString();
            if (c.message.isEmpty())
                EXPECT_FALSE(text.contains("ORA-")) << text.toStdString();
            else
                EXPECT_TRUE(text.contains(c.message)) << text.toStdString();
        }
    }
    // nameTable() returns the accepted text untrimmed, spaces included.
    EXPECT_EQ(dialog->nameTable(), QStringLiteral(" scott . names "));
    // This server's line is rewritten under the uppercase key with the text as typed. The other
    // server's line is kept.
    EXPECT_EQ(textOut().NameTable, QStringLiteral("ORCL=X.Y\r\nDEMO= scott . names \r\n"));
}

// Showing the popup fills the list with the tables SCOTT owns, and it must not replace the text
// already typed.
TEST_F(OutputScriptDbTest, NameTableListHoldsTheUsersTables)
{
    open(scott.get());
    auto *names = control<QComboBox>("cmbNameTable");
    names->setEditText("typed");
    names->showPopup();
    QStringList items;
    for (int i = 0; i < names->count(); ++i)
        items << names->itemText(i);
    names->hidePopup();
    EXPECT_EQ(items, (QStringList{"BONUS", "DEPT", "EMP", "HALF", "NAMES", "SALGRADE"}));
    EXPECT_EQ(names->currentText(), QStringLiteral("typed"));
}

// The opener is a static hook standing in for the settings window. It is reset before any
// assertion, so later tests get the default back.
TEST_F(OutputScriptDbTest, SettingsButtonStoresTheTextAndShowsWhatTheWindowLeft)
{
    VxConnection *seen = nullptr;
    QString storedWhenOpened;
    // It records the connection and the setting it found, then leaves a new value, just as the
    // window would.
    TfrmOutputScript::setNameTableOpener([&](VxConnection *c, QWidget *) {
        seen = c;
        storedWhenOpened = textOut().NameTable;
        textOut().NameTable = "DEMO=SCOTT.OTHER";
    });
    open(scott.get());
    control<QComboBox>("cmbNameTable")->setEditText("scott.names");
    control<QPushButton>("btnNameTable")->click();
    TfrmOutputScript::setNameTableOpener({});
    EXPECT_EQ(seen, scott.get());
    // The typed text is stored as this server's line before the opener runs.
    EXPECT_EQ(storedWhenOpened, QStringLiteral("DEMO=scott.names\r\n"));
    // After the opener returns, the combo shows the table from the line the opener left, not the
    // text typed earlier.
    EXPECT_EQ(control<QComboBox>("cmbNameTable")->currentText(), QStringLiteral("SCOTT.OTHER"));
}

} // namespace
