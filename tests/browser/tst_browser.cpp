// Logging on through the main window against the stand-in: the browser that owns
// the connection, the probes, the connection list, commit, rollback and logoff.
#include "app/flogon.h"
#include "app/fmain.h"
#include "app/vxerror.h"
#include "app/winfactory.h"
#include "browser/fobject.h"
#include "core/logonstore.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/vxabort.h"
#include "objects/objectwindows.h"
#include "oracle/ocidb.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/vxlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh DEMO database and a dialog script that answers and records message boxes.
// Its main window's logon requests go to BrowserLogon.
class BrowserTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    TvxDialogScript script;
    std::unique_ptr<TfrmMain> main;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        main = std::make_unique<TfrmMain>();
        // Forwards each logon request from the main window to BrowserLogon, with the main window
        // as parent and the database, user, password, mode and automatic flag.
        main->setLogonHook([this](const MainLogonRequest &r) {
            BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
    }
    void TearDown() override
    {
        // The main window and its connections go before the settings sandbox is torn down.
        main.reset();
        SettingsSandbox::TearDown();
    }

    // Texts of the connection selector, one per open connection, as "USER @ DATABASE".
    QStringList connectionItems() const
    {
        QStringList items;
        for (int i = 0; i < main->connectionSelector()->count(); ++i)
            items << main->connectionSelector()->itemText(i);
        return items;
    }
    // The browser of the selected connection, or null when none is selected or the view is not a
    // TfrmObject.
    TfrmObject *current() const { return dynamic_cast<TfrmObject *>(main->currentConnection()); }
    // First column of the first row of a query on a separate session, to see what other sessions
    // see.
    static QString count(testkit::OciSession &s, const std::string &sql)
    {
        return QString::fromStdString(s.query(sql)[0][0]);
    }
};

TEST_F(BrowserTest, AutomaticLogonFromTheCommandLineRunsTheProbes)
{
    {
        testkit::OciSession system;
        ASSERT_EQ(system.logon("DEMO", "SYSTEM", "MANAGER"), OCI_SUCCESS);
        // Granted first so that the /SYSDBA switch can log SCOTT on.
        ASSERT_EQ(system.exec("GRANT SYSDBA TO SCOTT"), OCI_SUCCESS) << system.errorText();
    }
    // The journal is on only while the logon runs, so the probes searched below are its own
    // statements.
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo", "/SYSDBA"}));
    testkit::oci().journalEnable(0);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("|").toStdString();
    ASSERT_EQ(connectionItems(), QStringList{"SCOTT @ DEMO"});
    TfrmObject *browser = current();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->mode(), 1);
    EXPECT_EQ(browser->serverVersion(), 90200);
    EXPECT_GT(browser->sessionId(), 0);
    EXPECT_EQ(browser->mainDatabase()->Password(), "tiger"); // as written
    // Each browser takes the next DBn alias, so the number used is one less than the next to be
    // handed out.
    EXPECT_EQ(browser->mainDatabase()->DatabaseName(),
              "DB" + QString::number(TfrmObject::nextAliasNumber() - 1));
    // The background connection's alias is the main one with BG appended.
    EXPECT_EQ(browser->backgroundDatabase()->DatabaseName(),
              browser->mainDatabase()->DatabaseName() + "BG");
    QStringList texts;
    for (int i = 0; i < testkit::oci().journalCount(); ++i)
        texts << QString::fromUtf8(testkit::oci().journalEntry(i));
    const QString all = texts.join('\n');
    // Version, DBA role and session id each come from one of these probe queries sent during
    // logon.
    for (const char *probe :
         {"SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) LIKE '%ORACLE%'",
          "SELECT COUNT(*) FROM USER_ROLE_PRIVS WHERE GRANTED_ROLE = 'DBA'",
          "SELECT MAX(SID) FROM V$MYSTAT"})
        EXPECT_TRUE(all.contains(probe)) << probe;
}

TEST_F(BrowserTest, WrongPasswordShowsTheServerMessageAndReopensTheDialog)
{
    // One OK answer, for the server's error message.
    script.answer(VxMb::IdOk);
    int shown = 0;
    QString userSeen;
    // Polls every 10 ms until the logon dialog is the active modal widget, then records the user
    // field and cancels.
    std::function<void()> onDialog = [&] {
        auto *dialog = qobject_cast<TfrmLogon *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, onDialog);
            return;
        }
        ++shown;
        userSeen = dialog->findChild<QLineEdit *>("txtUserID")->text();
        dialog->reject(); // the second time: give up
    };
    // Queued before startLogon, since that call only returns after the dialog closes; the timer
    // fires inside the dialog's event loop.
    QTimer::singleShot(0, onDialog);
    main->startLogon(TCommandLine::parse({"/U=scott/lion@demo"}));
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(
        script.messages().value(0).contains("ORA-01017: invalid username/password; logon denied"))
        << script.messages().value(0).toStdString();
    EXPECT_EQ(shown, 1);
    // The user field is filled from the command line, in capitals.
    EXPECT_EQ(userSeen, "SCOTT");
    EXPECT_TRUE(connectionItems().isEmpty());
    // The error box carries the error icon.
    EXPECT_EQ(script.requests().value(0).flags & VxMb::IconMask, VxMb::IconError);
    // Nothing is being connected any more.
    EXPECT_EQ(main->statusPanel()->panelText(TvxStatusBar::MessagePanel), QString());
}

TEST_F(BrowserTest, PasswordTypedInTheDialogKeepsItsCase)
{
    {
        testkit::OciSession system;
        ASSERT_EQ(system.logon("DEMO", "SYSTEM", "MANAGER"), OCI_SUCCESS);
        ASSERT_EQ(system.exec("CREATE USER MIXED IDENTIFIED BY \"Se3cret\""), OCI_SUCCESS)
            << system.errorText();
        ASSERT_EQ(system.exec("GRANT CREATE SESSION TO MIXED"), OCI_SUCCESS);
    }
    // Runs once the logon dialog is modal, which happens because no command-line arguments are
    // given. It types the password key by key, so the check covers typing and not only setText.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfrmLogon *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("txtUserID")->setText("MIXED");
        QLineEdit *password = dialog->findChild<QLineEdit *>("txtPassword");
        QTest::keyClicks(password, "Se3cret");
        EXPECT_EQ(password->text(), "Se3cret");
        dialog->findChild<QComboBox *>("cmbDatabase")->setEditText("DEMO");
        dialog->accept();
    });
    main->startLogon(TCommandLine::parse({}));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('|').toStdString();
    EXPECT_EQ(connectionItems(), QStringList{"MIXED @ DEMO"});
}

TEST_F(BrowserTest, GracePeriodWarningIsShownAsAWarningAndTheLogonGoesOn)
{
    // As the application object routes the access layer's own reports.
    SetOCIExceptionDisplay([](const EOCIErrorBase &e) { ShowException(e); });
    // Restores the display hook on every exit from the test, a failed ASSERT included.
    struct Reset
    {
        ~Reset() { SetOCIExceptionDisplay({}); }
    } reset;
    // The account is in its grace period, so logon succeeds with ORA-28002.
    testkit::setAccountStatus(db.folder(), "SCOTT", "EXPIRED(GRACE)");
    script.answer(VxMb::IdOk);
    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
    // Exactly one box, the warning, and the connection is still added.
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.contains("ORA-28002"))
        << script.requests()[0].text.toStdString();
    EXPECT_EQ(script.requests()[0].flags & VxMb::IconMask, VxMb::IconWarning);
    EXPECT_EQ(connectionItems(), QStringList{"SCOTT @ DEMO"});
}

TEST_F(BrowserTest, ServerErrorWhileOpeningAWindowIsShownNotSwallowed)
{
    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
    TfrmObject *browser = current();
    ASSERT_NE(browser, nullptr);
    // The window's load fails on the server, as a definition window's would when the
    // object is gone or not readable.
    TvxScopedWindowFactory table(QStringLiteral("TfrmTable"), [browser](const TvxWindowRequest &) {
        browser->db().ExecStatement("SELECT * FROM NO_SUCH_TABLE");
        return static_cast<QWidget *>(nullptr);
    });
    // The view factory aborts silently, unlike the server error raised by the table factory.
    TvxScopedWindowFactory view(QStringLiteral("TfrmView"),
                                [](const TvxWindowRequest &) -> QWidget * { Abort(); });
    script.answer(VxMb::IdOk);
    browser->OpenObject(VxType::Table, "SCOTT", "EMP", false, 0);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].contains("ORA-00942")) << script.messages()[0].toStdString();
    // A window already open comes to the front with the silent abort: nothing shown.
    browser->OpenObject(VxType::View, "SCOTT", "V", false, 0);
    // The count is still one: the abort added no message.
    EXPECT_EQ(script.messages().size(), 1);
}

TEST_F(BrowserTest, ExpiredPasswordIsReplacedWhileLoggingOnAndStored)
{
    {
        testkit::OciSession system;
        ASSERT_EQ(system.logon("DEMO", "SYSTEM", "MANAGER"), OCI_SUCCESS);
        ASSERT_EQ(system.exec("ALTER USER SCOTT PASSWORD EXPIRE"), OCI_SUCCESS)
            << system.errorText();
    }
    QString askedFor;
    // Answers the new-password prompt with LION and records whose password expired.
    TfrmObject::setNewPasswordPrompt([&](const QString &user) {
        askedFor = user;
        return QStringLiteral("LION");
    });
    // Fills the dialog with the expired password and Save checked, then clicks Connect.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfrmLogon *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>("txtUserID")->setText("SCOTT");
        dialog->findChild<QLineEdit *>("txtPassword")->setText("TIGER");
        dialog->findChild<QComboBox *>("cmbDatabase")->setEditText("DEMO");
        dialog->findChild<QCheckBox *>("chkSave")->setChecked(true);
        dialog->connectClicked();
    });
    main->startLogon(TCommandLine::parse({}));
    // Cleared right after, so the prompt cannot answer in another test.
    TfrmObject::setNewPasswordPrompt({});
    EXPECT_EQ(askedFor, "SCOTT");
    ASSERT_EQ(connectionItems(), QStringList{"SCOTT @ DEMO"});
    // One saved entry, holding the new password rather than the one typed.
    const QList<LogonEntry> entries = LogonStore::entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].password, "LION");
    // A separate session shows the server accepted the change.
    testkit::OciSession again;
    EXPECT_EQ(again.logon("DEMO", "SCOTT", "LION"), OCI_SUCCESS) << again.errorText();
}

TEST_F(BrowserTest, ConnectionLostWhileListingUsersIsReportedAndANewLogonWorks)
{
    // The user-list query sent during logon fails with error 3113, so the connection is lost part
    // way through.
    ASSERT_EQ(testkit::oci().setFaults("SELECT USERNAME FROM ALL_USERS=3113"), 0);
    // Clears the fault on every exit from the test.
    struct ClearFaults
    {
        ~ClearFaults() { testkit::oci().setFaults(""); }
    } clearFaults;
    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(
        script.messages().value(0).contains("ORA-03113: end-of-file on communication channel"))
        << script.messages().join("|").toStdString();
    // The browser stays open on the dead connection.
    TfrmObject *lost = current();
    ASSERT_NE(lost, nullptr);
    ASSERT_EQ(connectionItems(), QStringList{"SCOTT @ DEMO"});
    // The dead connection answers every later call with ORA-03114 and lists nothing.
    const qsizetype before = script.messages().size();
    lost->ReloadList();
    ASSERT_GT(script.messages().size(), before);
    EXPECT_TRUE(script.messages().last().contains("ORA-03114: not connected to ORACLE"))
        << script.messages().last().toStdString();
    EXPECT_EQ(lost->list()->listModel()->count(), 0);

    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
    ASSERT_EQ(connectionItems(), (QStringList{"SCOTT @ DEMO", "SCOTT @ DEMO"}));
    TfrmObject *fresh = current();
    ASSERT_NE(fresh, lost);
    // Users are the children of the top-level tree nodes of the new browser.
    QStringList users;
    for (int i = 0; i < fresh->tree()->topLevelItemCount(); ++i)
        for (int j = 0; j < fresh->tree()->topLevelItem(i)->childCount(); ++j)
            users << fresh->tree()->topLevelItem(i)->child(j)->text(0);
    EXPECT_TRUE(users.contains("SCOTT")) << users.join(',').toStdString();
    fresh->ReloadList();
    EXPECT_GT(fresh->list()->listModel()->count(), 0);

    // The lost one logs off cleanly, leaving the new one.
    EXPECT_TRUE(lost->logoff());
    // Processes the events left by the logoff before the selector is read.
    QApplication::processEvents();
    EXPECT_EQ(connectionItems(), QStringList{"SCOTT @ DEMO"});
    EXPECT_EQ(current(), fresh);
}

// The windows of a connection live as long as it does: logging one connection off
// closes its definition windows and leaves the other connection's open.
TEST_F(BrowserTest, LoggingOffClosesTheWindowsOfThatConnectionOnly)
{
    // Registers the definition windows, so OpenObject opens real table windows.
    registerObjectWindows();
    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
    TfrmObject *scott = current();
    main->startLogon(TCommandLine::parse({"/U=hr/hr@demo"}));
    TfrmObject *hr = current();
    ASSERT_TRUE(scott && hr && scott != hr);
    scott->OpenObject(VxType::Table, "SCOTT", "EMP", false, 0);
    hr->OpenObject(VxType::Table, "HR", "JOBS", false, 0);
    // Returns the widget of the MDI subwindow with this title, or null.
    auto windowTitled = [this](const QString &title) -> QWidget * {
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->windowTitle() == title)
                return sub->widget();
        return nullptr;
    };
    // A QPointer turns null once its window is deleted, which the checks after logoff rely on.
    QPointer<QWidget> emp = windowTitled("TABLE - SCOTT.EMP @ DEMO");
    QPointer<QWidget> jobs = windowTitled("TABLE - HR.JOBS @ DEMO");
    ASSERT_FALSE(emp.isNull());
    ASSERT_FALSE(jobs.isNull());
    // A window holds the connection itself, not the browser that shows it.
    EXPECT_EQ(qobject_cast<TvxForm *>(emp.data())->connection(), scott->services());
    EXPECT_EQ(qobject_cast<TvxForm *>(jobs.data())->connection(), hr->services());

    // The main window's connection list owns each connection and frees it at logoff.
    QPointer<DbConnection> scottDb = scott->services();
    ASSERT_TRUE(scott->logoff());
    // Windows and connections go through deferred deletion, and this runs it now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(scottDb.isNull());
    EXPECT_TRUE(emp.isNull());
    EXPECT_FALSE(jobs.isNull());
    EXPECT_EQ(connectionItems(), QStringList{"HR @ DEMO"});
    // The connection announces its closing, whoever closes it.
    hr->services()->close();
    // Runs the deletions that closing the connection posted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(jobs.isNull());
    ASSERT_TRUE(hr->logoff());
}

TEST_F(BrowserTest, CommitAndRollbackGoToTheCurrentBrowsersConnection)
{
    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
    // Two browsers of the same user, so the actions must reach the current one's session only.
    main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
    ASSERT_EQ(connectionItems(), (QStringList{"SCOTT @ DEMO", "SCOTT @ DEMO"}));
    TfrmObject *browser = current();
    ASSERT_NE(browser, nullptr);
    testkit::OciSession other;
    ASSERT_EQ(other.logon("DEMO", "SCOTT", "TIGER"), OCI_SUCCESS);

    // Uncommitted, so the other session still counts four rows.
    browser->mainDatabase()->ExecSQL("INSERT INTO DEPT VALUES (50, 'QA', 'OSAKA')");
    EXPECT_EQ(count(other, "SELECT COUNT(*) FROM DEPT"), "4");
    main->action("actDBCommit")->trigger();
    EXPECT_EQ(count(other, "SELECT COUNT(*) FROM DEPT"), "5");

    browser->mainDatabase()->ExecSQL("DELETE FROM DEPT WHERE DEPTNO = 50");
    // After rollback the row deleted here is still there for the other session.
    main->action("actDBRollback")->trigger();
    EXPECT_EQ(count(other, "SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 50"), "1");

    // Logging off both browsers empties the selector.
    while (VxBrowserView *c = main->currentConnection())
        ASSERT_TRUE(c->logoff());
    // Processes the events the logoffs left before the selector is read.
    QApplication::processEvents();
    EXPECT_TRUE(connectionItems().isEmpty());
}

} // namespace
