// The name table window on real connections: the setting line of the chosen database,
// the register flow through its buttons, the result frame, and the options dialog's
// button that opens it.
#include "app/fmain.h"
#include "app/foption.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "frames/fnametbl.h"
#include "frames/foutscr.h"
#include "frames/rdata.h"
#include "oracle/ociquery.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A logged-on connection as the main window lists it.
class DbBrowser : public QWidget, public VxBrowserView
{
public:
    // Each browser opens its own connection as SCOTT/TIGER to the named database when it is
    // constructed.
    explicit DbBrowser(const QString &database)
    {
        m_db.open({database, QStringLiteral("SCOTT"), QStringLiteral("TIGER")}, 0, {});
    }
    // Unregisters from the main window, if one still exists, so the window keeps no pointer to a
    // deleted browser.
    ~DbBrowser() override
    {
        if (TfrmMain *main = TfrmMain::instance())
            main->removeConnection(this);
    }
    void commit() override { m_db.commit(); }
    void rollback() override { m_db.rollback(); }
    // Always reports success and does nothing else.
    bool logoff() override { return true; }
    QString userName() const override { return m_db.userName(); }
    QString connectString() const override { return m_db.connectString(); }
    int serverVersion() const override { return m_db.serverVersion(); }
    // The connection is always reported as a non-DBA one.
    bool isDba() const override { return false; }
    // The browser widget itself serves as the connection's window.
    QWidget *connectionWindow() override { return this; }
    QString mainAlias() const override { return m_db.mainAlias(); }
    QList<QStringList> queryRows(const QString &sql,
                                 const QList<std::pair<QString, QString>> &binds) override
    {
        return m_db.queryRows(sql, binds);
    }
    // Lets the window under test reach the underlying connection.
    DbConnection *services() override { return &m_db; }

private:
    DbConnection m_db;
};

// Fixture: two fresh databases, each with a SCOTT browser registered with a main window; DEMO also
// gets a NAMES table holding one row.
class NameTableWindowTest : public testkit::SettingsSandbox
{
protected:
    std::unique_ptr<testkit::FreshDatabase> demo, demo2;
    std::unique_ptr<TfrmMain> main;
    DbBrowser *scott = nullptr;
    DbBrowser *scott2 = nullptr;
    // Scripted answers for the message boxes the windows show; they are consumed in the order the
    // dialogs appear.
    std::unique_ptr<TvxDialogScript> answers;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        // Settings read and write under the sandbox's paths instead of the user's.
        Settings::instance().setPaths(paths);
        answers = std::make_unique<TvxDialogScript>();
        main = std::make_unique<TfrmMain>();
        demo = std::make_unique<testkit::FreshDatabase>(QStringLiteral("DEMO"));
        scott = new DbBrowser(QStringLiteral("DEMO"));
        demo2 = std::make_unique<testkit::FreshDatabase>(QStringLiteral("DEMO2"));
        scott2 = new DbBrowser(QStringLiteral("DEMO2"));
        // Both browsers are registered, so the window's database list offers both DEMO and DEMO2.
        main->addConnection(scott2);
        main->addConnection(scott);
        // NAMES has the four columns of a name table and one row, so opening SCOTT.NAMES shows
        // exactly one row.
        scott->services()->ExecStatement(
            "CREATE TABLE NAMES (OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), OBJECT_TYPE "
            "VARCHAR2(30), SCRIPT_NAME VARCHAR2(50))");
        scott->services()->ExecStatement(
            "INSERT INTO NAMES VALUES ('SCOTT', 'EMP', 'TABLE', 'EMP.SQL')");
        // Recording starts after the fixture's own statements, so only what the windows send is
        // journalled.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        // Browsers are deleted while main still exists, so their destructors can unregister them.
        delete scott;
        delete scott2;
        main.reset();
        // Events are pumped several times, so deletions posted while earlier ones are handled also
        // run before the databases go away.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        demo2.reset();
        demo.reset();
        answers.reset();
        SettingsSandbox::TearDown();
    }
    // Looks up a child by object name; a missing child is recorded as a failure, and null is
    // returned.
    template <class T = QWidget> static T *control(QWidget *window, const char *name)
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Returns -1 when the window's data query is not open, otherwise counts rows by stepping from
    // First to Eof, which leaves the cursor at the end.
    static int shownRows(TfrmNameTable *window)
    {
        TvxOraQuery *q = window->fraData()->qryData();
        if (!q->Active())
            return -1;
        int rows = 0;
        for (q->First(); !q->Eof(); q->Next())
            ++rows;
        return rows;
    }
};

TEST_F(NameTableWindowTest, SettingLineOfTheChosenDatabase)
{
    // The setting maps the database DEMO to SCOTT.NAMES.
    settings().TextOut.NameTable = "DEMO=SCOTT.NAMES\r\n";
    auto *window = new TfrmNameTable(scott, main.get());
    EXPECT_EQ(control<QComboBox>(window, "cmbSchema")->currentText(), QStringLiteral("SCOTT"));
    EXPECT_EQ(control<QComboBox>(window, "cmbName")->currentText(), QStringLiteral("NAMES"));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("スクリプト名テーブル編集 - SCOTT.NAMES @ DEMO"));
    EXPECT_EQ(shownRows(window), 1);
    EXPECT_TRUE(control(window, "btnInstData")->isEnabled());
    auto *db = control<QComboBox>(window, "cmbDBName");
    // Connections are listed as "user @ database", and the window starts on the connection it was
    // given.
    EXPECT_EQ(db->currentText(), QStringLiteral("SCOTT @ DEMO"));

    // Another database has no line: both parts empty, nothing open.
    db->setCurrentIndex(db->findText("SCOTT @ DEMO2"));
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
    // window's handler as a user's choice would.
    emit db->activated(db->currentIndex());
    EXPECT_EQ(control<QComboBox>(window, "cmbSchema")->currentText(), QString());
    EXPECT_EQ(control<QComboBox>(window, "cmbName")->currentText(), QString());
    EXPECT_EQ(shownRows(window), -1);
    EXPECT_FALSE(control(window, "btnInstData")->isEnabled());
    // No message box was shown; if one was, its texts are printed with the failure.
    EXPECT_TRUE(answers->requests().isEmpty()) << answers->messages().join('|').toStdString();
    window->close();
}

TEST_F(NameTableWindowTest, EditingAPartClosesTheResult)
{
    settings().TextOut.NameTable = "DEMO=SCOTT.NAMES\r\n";
    auto *window = new TfrmNameTable(scott, main.get());
    ASSERT_EQ(shownRows(window), 1);
    // Editing only the name part closes the open result and disables the initial-data button.
    control<QComboBox>(window, "cmbName")->setEditText("OTHER");
    EXPECT_EQ(shownRows(window), -1);
    EXPECT_FALSE(control(window, "btnInstData")->isEnabled());
    window->close();
}

TEST_F(NameTableWindowTest, DropDownsListUsersAndTheOwnersTables)
{
    auto *window = new TfrmNameTable(scott, main.get());
    // Items are read after showPopup, so lists the box fills only when it drops down are captured
    // too.
    auto items = [](QComboBox *box) {
        box->showPopup();
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        box->hidePopup();
        return list;
    };
    auto *schema = control<QComboBox>(window, "cmbSchema");
    EXPECT_EQ(items(schema), (QStringList{"HR", "SCOTT", "SYS", "SYSTEM", "PUBLIC"}));
    schema->setEditText("SCOTT");
    // Once the owner is set, the name list offers that owner's tables in sorted order.
    EXPECT_EQ(items(control<QComboBox>(window, "cmbName")),
              (QStringList{"BONUS", "DEPT", "EMP", "NAMES", "SALGRADE"}));
    window->close();
}

TEST_F(NameTableWindowTest, RegisterCreatesTheMissingTableAndFillsIt)
{
    auto *window = new TfrmNameTable(scott, main.get());
    // Typed in lower case: the created table's name is upper case, while the setting keeps the
    // text as typed.
    control<QComboBox>(window, "cmbSchema")->setEditText("scott");
    control<QComboBox>(window, "cmbName")->setEditText("scripts");
    // Answered in order: Yes to creating the table, then Yes to the initial-data dialog with its
    // one box unticked.
    answers->answer(VxMb::IdYes);                // create?
    answers->answerChecks(VxMb::IdYes, {false}); // initial data, own objects only
    control<QPushButton>(window, "btnCommit")->click();
    const QStringList sent = testkit::journalTexts();
    ASSERT_FALSE(sent.isEmpty());
    // The first statement sent creates the missing table with the name table layout.
    EXPECT_EQ(sent.first(), "CREATE TABLE SCOTT.SCRIPTS(  OWNER       VARCHAR2(30),  OBJECT_NAME "
                            "VARCHAR2(30),  OBJECT_TYPE VARCHAR2(30),  SCRIPT_NAME VARCHAR2(50))");
    EXPECT_FALSE(sent.join('\n').contains("COMMIT")); // the user commits
    // Exactly the two scripted dialogs appeared.
    ASSERT_EQ(answers->requests().size(), 2) << answers->messages().join('|').toStdString();
    EXPECT_EQ(settings().TextOut.NameTable, QStringLiteral("DEMO=scott.scripts\r\n"));

    // One row per object of the user, the object's name + ".SQL" as its script.
    DbConnection *db = scott->services();
    // The expected rows are built from USER_OBJECTS the same way; the query runs after
    // registration, so SCRIPTS itself is among them.
    const auto own =
        db->queryRows("SELECT 'SCOTT', OBJECT_NAME, OBJECT_TYPE, OBJECT_NAME || '.SQL' "
                      "FROM USER_OBJECTS ORDER BY 2, 3",
                      {});
    EXPECT_EQ(db->queryRows("SELECT * FROM SCRIPTS ORDER BY 2, 3", {}), own);
    EXPECT_GE(own.size(), 7);
    EXPECT_EQ(shownRows(window), own.size());
    EXPECT_TRUE(control(window, "btnInstData")->isEnabled());

    // The toolbar button with the box ticked adds every object the user can see.
    db->ExecStatement("DELETE FROM SCRIPTS");
    // With the table already present, only the initial-data dialog appears, this time with its box
    // ticked.
    answers->answerChecks(VxMb::IdYes, {true});
    control<QToolButton>(window, "btnInstData")->click();
    const auto all = db->queryRows("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS "
                                   "ORDER BY 1, 2, 3",
                                   {});
    EXPECT_EQ(
        db->queryRows("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE FROM SCRIPTS ORDER BY 1, 2, 3", {}),
        all);
    // All visible objects outnumber the user's own, so the ticked box really widened the data.
    EXPECT_GT(all.size(), own.size());
    EXPECT_EQ(shownRows(window), all.size());
    window->close();
}

TEST_F(NameTableWindowTest, OptionsButtonOpensTheWindowForTheCurrentConnection)
{
    // Connects the options dialog and output-script frame to this window; both hooks are cleared
    // at the end so later tests do not inherit them.
    TfrmNameTable::registerOpeners();
    // The selected connection decides which database's setting line the opened window uses.
    main->selectConnection(scott);
    settings().TextOut.NameTable = "DEMO=SCOTT.NAMES\r\n";
    TfrmOption options(settings());
    auto *button = control<QPushButton>(&options, "btnNameTable");
    EXPECT_TRUE(button->isEnabled());
    QString caption;
    // The queued check runs only when an event loop processes it, so the expectation after click()
    // relies on the opened window running one; the check records the visible name-table window's
    // title and closes the window.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TfrmNameTable *>(w); window && window->isVisible()) {
                caption = window->windowTitle();
                window->close();
            }
    });
    button->click();
    EXPECT_EQ(caption, QStringLiteral("スクリプト名テーブル編集 - SCOTT.NAMES @ DEMO"));
    // Both handlers are cleared so no later test reaches this window through them.
    TfrmOption::setNameTableHandler({});
    TfrmOutputScript::setNameTableOpener({});
}

} // namespace
