// The logon dialog, its stored connection list and the pure connecting steps.
#include "app/flogon.h"
#include "core/logonstore.h"
#include "core/registry.h"
#include "core/secretstore.h"
#include "core/settings.h"
#include "core/vxabort.h"
#include "settingssandbox.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each test gets sandboxed settings and a dialog script that records message boxes instead of
// showing them.
class LogonTest : public testkit::SettingsSandbox
{
protected:
    TvxDialogScript script;

    // Writes an entry straight into the stored list in the form the store reads, with the password
    // scrambled, without going through LogonStore::save.
    static void store(const QString &key, const QString &user, const QString &db,
                      const QString &password, int mode = 0)
    {
        Registry reg;
        reg.openKey(LogonStore::kDatabaseKey + "\\" + key, true);
        reg.writeString("UserID", user);
        reg.writeString("Database", db);
        reg.writeString("Password", scramblePassword(password));
        reg.writeInteger("Mode", mode);
    }

    // Runs `act` on the logon dialog once it is shown modally.
    static void whenDialogShows(std::function<void(TfrmLogon *)> act)
    {
        // The zero timer fires once the modal dialog's event loop is running. A failed ASSERT
        // inside it leaves only the lambda.
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<TfrmLogon *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }
};

TEST_F(LogonTest, SavingANewPairTakesTheFirstFreeEntryName)
{
    store("DB0", "SCOTT", "DEMO", "TIGER");
    store("DB2", "HR", "DEMO", "HR");
    // DB0 and DB2 already exist, so the first free entry name is DB1.
    const QString key =
        LogonStore::save({"SYSTEM", "DEMO2", "MANAGER", 1, {}}, LogonStore::entries());
    EXPECT_EQ(key, "DB1");
    // The same pair in other letter cases updates the entry.
    EXPECT_EQ(LogonStore::save({"scott", " demo ", "LION", 0, {}}, LogonStore::entries()), "DB0");
    const QList<LogonEntry> entries = LogonStore::entries();
    ASSERT_EQ(entries.size(), 3);
    for (const LogonEntry &e : entries) {
        if (e.key == "DB0") {
            EXPECT_EQ(e.password, "LION");
        } else if (e.key == "DB1") {
            EXPECT_EQ(e.mode, 1);
        }
    }
}

// Without a secret service the file keeps the scrambled form (never the password in
// clear); a reference the service wrote in another session never becomes the password.
TEST_F(LogonTest, WithoutASecretServiceTheFileHoldsTheScrambledPassword)
{
    const QString key = LogonStore::save({"SCOTT", "DEMO", "TIGER", 0, {}}, {});
    Registry reg;
    ASSERT_TRUE(reg.openKey(LogonStore::kDatabaseKey + "\\" + key, false));
    const QString kept = reg.readString("Password");
    // Checked without regard to case, so no case variant of the password may appear in the file
    // either.
    EXPECT_FALSE(kept.contains("TIGER", Qt::CaseInsensitive));
    EXPECT_FALSE(SecretStore::isReference(kept));
    EXPECT_EQ(LogonStore::entries().value(0).password, "TIGER");

    store("DB5", "HR", "DEMO", "");
    Registry five;
    ASSERT_TRUE(five.openKey(LogonStore::kDatabaseKey + "\\DB5", true));
    // A reference written directly into the file. With no service available, it yields an empty
    // password and never the reference text.
    five.writeString("Password", "keychain:DATABASE/DB5");
    for (const LogonEntry &e : LogonStore::entries())
        if (e.key == "DB5")
            EXPECT_EQ(e.password, "");
    EXPECT_TRUE(SecretStore::whereText().contains("設定ファイル"));
}

// Where a secret service runs, the file holds a reference only; removing the entry
// removes the secret.
TEST_F(LogonTest, WithASecretServiceTheFileHoldsOnlyAReference)
{
    // The test service is switched on before asking whether it is available, and set back to
    // Absent at the end.
    SecretStore::setTestMode(SecretStore::TestMode::OwnService);
    if (!SecretStore::available())
        GTEST_SKIP() << "no secret service in this session";
    const QString key = LogonStore::save({"SCOTT", "DEMO", "TIGER", 0, {}}, {});
    Registry reg;
    ASSERT_TRUE(reg.openKey(LogonStore::kDatabaseKey + "\\" + key, false));
    const QString kept = reg.readString("Password");
    // The reference is built from the entry's key.
    EXPECT_EQ(kept, "keychain:DATABASE/" + key);
    EXPECT_EQ(LogonStore::entries().value(0).password, "TIGER");
    LogonStore::remove(key);
    // Loading the reference after remove gives an empty string, so the secret went with the entry.
    EXPECT_EQ(SecretStore::load(kept), "");
    SecretStore::setTestMode(SecretStore::TestMode::Absent);
}

TEST_F(LogonTest, DialogFillsFromLastLogonAndStoredPassword)
{
    store("DB0", "SCOTT", "DEMO", "TIGER", 1);
    LogonStore::setLastLogon("SCOTT", "DEMO");
    // The constructor takes the database names the dialog offers.
    TfrmLogon dialog({"DEMO", "DEMO2"});
    // With an empty request the dialog fills from the last logon: SCOTT at DEMO picks entry DB0,
    // including its stored mode 1.
    dialog.prepare({});
    const LogonRequest v = dialog.values();
    EXPECT_EQ(v.user, "SCOTT");
    EXPECT_EQ(v.database, "DEMO");
    EXPECT_EQ(v.password, "TIGER");
    EXPECT_EQ(v.mode, 1);
    // A stored entry's password wins over a passed one.
    TfrmLogon again({"DEMO"});
    // This request matches the stored entry by database and user in another case, and its own
    // password is replaced by the stored one.
    again.prepare({"DEMO", "scott", "WRONG", 0, false});
    EXPECT_EQ(again.values().password, "TIGER");
}

TEST_F(LogonTest, ConnectChecksTheFields)
{
    TfrmLogon dialog({"DEMO"});
    dialog.prepare({});
    // First click: a password but no user, giving the user message. Second click: a user but no
    // database, giving the database message.
    dialog.findChild<QLineEdit *>("txtPassword")->setText("X");
    dialog.connectClicked();
    dialog.findChild<QLineEdit *>("txtUserID")->setText("  scott ");
    dialog.connectClicked();
    EXPECT_EQ(script.messages(),
              (QStringList{"ユーザー名を入力して下さい。", "データベースを入力して下さい。"}));
    // Connect trims and upper-cases the user field, and the dialog is not accepted while a field
    // is missing.
    EXPECT_EQ(dialog.findChild<QLineEdit *>("txtUserID")->text(), "SCOTT");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(LogonTest, DeletingTheLastLogonsEntryKeepsTheLastLogon)
{
    store("DB0", "SCOTT", "DEMO", "TIGER");
    LogonStore::setLastLogon("SCOTT", "DEMO");
    LogonStore::remove("DB0");
    QString user, db;
    // The last logon survives removal of the entry it came from.
    ASSERT_TRUE(LogonStore::lastLogon(user, db));
    EXPECT_EQ(user, "SCOTT");
    EXPECT_EQ(db, "DEMO");
    EXPECT_TRUE(LogonStore::entries().isEmpty());
}

TEST_F(LogonTest, FailedAutomaticLogonShowsTheErrorAndReopensTheDialogWithTheValues)
{
    script.answer(VxMb::IdOk);
    int attempts = 0;
    LogonRequest seen;
    // The dialog opens only after the automatic attempt has failed. This handler records what the
    // dialog showed, then retries with the accepted password and saving checked.
    whenDialogShows([&](TfrmLogon *d) {
        seen = d->values();
        d->findChild<QLineEdit *>("txtPassword")->setText("TIGER");
        d->findChild<QCheckBox *>("chkSave")->setChecked(true);
        d->connectClicked();
    });
    // The first attempt uses the request's password with no dialog. It throws, the message is
    // shown unchanged, and the dialog reopens filled with the same values.
    const bool ok =
        runLogon(nullptr, {"DEMO", "SCOTT", "LION", 0, true}, {"DEMO"}, [&](const LogonRequest &r) {
            ++attempts;
            if (r.password != "TIGER")
                throw std::runtime_error("\r\nORA-01017: invalid username/password; logon denied");
        });
    EXPECT_TRUE(ok);
    // Two attempts: the automatic one and the one started from the dialog.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(script.messages(),
              QStringList{"\r\nORA-01017: invalid username/password; logon denied"});
    EXPECT_EQ(seen.user, "SCOTT");
    EXPECT_EQ(seen.password, "LION");
    EXPECT_EQ(seen.database, "DEMO");
    const QList<LogonEntry> entries = LogonStore::entries();
    ASSERT_EQ(entries.size(), 1);
    // Only the attempt that succeeded is saved, with its password.
    EXPECT_EQ(entries[0].password, "TIGER");
    QString user, db;
    LogonStore::lastLogon(user, db);
    EXPECT_EQ(user, "SCOTT");
}

TEST_F(LogonTest, SilentAbortAndCancelEndWithoutMessage)
{
    // Abort inside the connect step ends the logon with false and no message.
    EXPECT_FALSE(runLogon(nullptr, {"DEMO", "SCOTT", "TIGER", 0, true}, {},
                          [](const LogonRequest &) { Abort(); }));
    // Cancelling the dialog returns false before any connect is tried, so the FAIL inside the
    // connect step never runs.
    whenDialogShows([](TfrmLogon *d) { d->reject(); });
    EXPECT_FALSE(runLogon(nullptr, {}, {}, [](const LogonRequest &) { FAIL(); }));
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST(LogonSteps, ServerVersionFromText)
{
    // Three numeric parts a.b.c give a*10000 + b*100 + c, so 9.2.0.1.0 gives 90200 and 8.1.7 gives
    // 80107. Fewer parts, empty text or a non-numeric part give 999999.
    const std::pair<const char *, int> cases[] = {{"9.2.0.1.0", 90200}, {"8.1.7", 80107},
                                                  {"8.0.5.0.0", 80005}, {"9.2", 999999},
                                                  {"", 999999},         {"9.x.0", 999999}};
    for (const auto &[text, version] : cases)
        EXPECT_EQ(serverVersionFromText(text), version) << text;
}

TEST(LogonSteps, SessionDateFormatStatement)
{
    // Mode 1 joins the date and time formats, turning HH into hh24 and mm into mi in the time.
    // Mode 2 uses the date alone and doubles its single quote. Mode 0 gives no statement.
    EXPECT_EQ(sessionDateFormatStatement(1, "yyyy/MM/dd", "HH:mm:ss"),
              "ALTER SESSION SET NLS_DATE_FORMAT = 'yyyy/MM/dd hh24:mi:ss'");
    EXPECT_EQ(sessionDateFormatStatement(2, "yy'MM", "HH:mm"),
              "ALTER SESSION SET NLS_DATE_FORMAT = 'yy''MM'");
    EXPECT_EQ(sessionDateFormatStatement(0, "yyyy/MM/dd", "HH:mm:ss"), "");
}

} // namespace
