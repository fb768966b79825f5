// The child-window base: settings given to the controls, the connection from the owner,
// the one-window rule, the connection selector and logoff, the close question,
// placement and the owner prefix of generated DDL.
#include "app/fmain.h"
#include "app/vxforms.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "oracle/ociintf.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"
#include "ui/vxgrid.h"

#include "settingssandbox.h"

#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "oracle/ociquery.h"

#include <memory>

namespace {

// A browser as the main window sees it: a window that is a connection.
class FakeBrowser : public QWidget, public VxBrowserView
{
    Q_OBJECT
public:
    // The browser view is its own connection window, its queries return no rows, services() is
    // null and the server version is fixed.
    FakeBrowser(QString user, QString database) : m_user(std::move(user)), m_db(std::move(database))
    {
    }
    ~FakeBrowser() override
    {
        // Guarded because the main window may already be gone when a browser is destroyed.
        if (TfrmMain *main = TfrmMain::instance())
            main->removeConnection(this);
    }
    void commit() override {}
    void rollback() override {}
    bool logoff() override
    {
        // Logging off only removes the connection from the main window and always reports success.
        TfrmMain::instance()->removeConnection(this);
        return true;
    }
    QString userName() const override { return m_user; }
    QString connectString() const override { return m_db; }
    int serverVersion() const override { return 90200; }
    bool isDba() const override { return false; }
    QWidget *connectionWindow() override { return this; }
    // The alias is "DB_" plus the user, which TfrmQueryProbe's query takes as its DatabaseName
    // (DB_SCOTT, DB_HR).
    QString mainAlias() const override { return QStringLiteral("DB_") + m_user; }
    QList<QStringList> queryRows(const QString &,
                                 const QList<std::pair<QString, QString>> &) override
    {
        return {};
    }
    DbConnection *services() override { return nullptr; }

private:
    QString m_user, m_db;
};

// A window with a query component and no binding logic of its own.
class TfrmQueryProbe : public TvxForm
{
    Q_OBJECT
public:
    // A combo named cmbDBName, as the connection selector, and a query component, with
    // finishCreate called after every control, the placement key and the title are in place.
    explicit TfrmQueryProbe(QWidget *owner) : TvxForm(owner), query(new TvxOraQuery(this))
    {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("cmbDBName"));
        setPlacementKey(QStringLiteral("QPROBE"));
        setFormTitle(QStringLiteral("クエリ"));
        finishCreate();
    }
    TvxOraQuery *query;
};

// Construction choices for TfrmProbe: whether a connection selector is created, a connection to
// bind explicitly after the owner's, and whether to abort once creation has finished.
struct ProbeOptions
{
    bool selector = true;
    VxConnection *connection = nullptr; // bound after the owner's, as the session window does
    bool abortAfterCreate = false;      // as a definition window whose object is missing
};

// A child window with one control of every kind the base looks after.
class TfrmProbe : public TvxForm
{
    Q_OBJECT
public:
    static QString title() { return QStringLiteral("テスト情報"); }

    // Free-standing, once per connection, as an administration window opens.
    static TfrmProbe *open(VxConnection *connection)
    {
        // A matching open window for this caption and connection is activated, and EAbort is
        // thrown before a second window is built. No question is asked.
        ensureSingleWindow<TfrmProbe>(captionOf(title(), connection));
        return new TfrmProbe(TfrmMain::instance(), {true, connection});
    }

    // Controls are created first, then the placement key and design size, the connection and the
    // title, and finishCreate comes last, because the settings the first test checks reach only
    // controls that exist by then. Abort after finishCreate throws EAbort out of the constructor.
    TfrmProbe(QWidget *owner, const ProbeOptions &options) : TvxForm(owner)
    {
        if (options.selector) {
            auto *combo = new QComboBox(this);
            combo->setObjectName(QStringLiteral("cmbDBName"));
        }
        edit = new TvxStrEdit(this);
        edit->setForceUpper(true);
        names = new TvxComboBox(this);
        names->setEditable(true);
        names->setForceUpper(true);
        editor = new TvxEditor(this);
        memo = new QPlainTextEdit(this);
        grid = new TvxStringGrid(this);
        setPlacementKey(QStringLiteral("PROBE"));
        setDesignSize(QSize(420, 260));
        if (options.connection)
            setConnection(options.connection);
        setFormTitle(title());
        finishCreate();
        if (options.abortAfterCreate)
            Abort();
    }

    // Records the flag as the hook sees it, to show the new-object flag is already stored when
    // ChangedIsNew runs.
    void ChangedIsNew() override { newFlagSeen << isNewObject(); }
    // Counts each compile. On failure it throws an Oracle error, which the close path shows as a
    // message, and on success it clears the modified state so the window may close.
    void Compile(QObject *) override
    {
        ++compiles;
        if (compileFails)
            throw EOCIDBError(
                QStringLiteral("ORA-00955: name is already used by an existing object"));
        setModified(false);
    }
    void Reload(QObject *) override { ++reloads; }

    QComboBox *selector() const { return connectionSelector(); }

    TvxStrEdit *edit;
    TvxComboBox *names;
    TvxEditor *editor;
    QPlainTextEdit *memo;
    TvxStringGrid *grid;
    QList<VxConnection *> bindings;
    QList<bool> newFlagSeen;
    int compiles = 0;
    int reloads = 0;
    bool compileFails = false;

protected:
    // Records every connection the base rebinds to, in order.
    void rebindQueries(VxConnection *connection) override { bindings << connection; }
};

} // namespace

// Each test gets a settings sandbox with its data directory, a dialog script and a 1200x900 main
// window. Waiting until the window is exposed gives the MDI area a real size for the geometry
// checks.
class VxFormTest : public testkit::SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        Settings::instance().setPaths(paths);
        QDir().mkpath(paths.dataDir);
        script = std::make_unique<TvxDialogScript>();
        main = std::make_unique<TfrmMain>();
        main->resize(1200, 900);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    void TearDown() override
    {
        // The main window goes first and settle runs while the script still exists, so any
        // question raised as windows close is still answered. Only then are the script and the
        // sandbox torn down.
        main.reset();
        settle();
        script.reset();
        SettingsSandbox::TearDown();
    }

    // Puts the browser in its own MDI subwindow and registers it as a connection with the main
    // window.
    FakeBrowser *browser(const QString &user, const QString &database)
    {
        auto *b = new FakeBrowser(user, database);
        main->addChildWindow(b)->show();
        main->addConnection(b);
        return b;
    }
    // Lets closed windows and their frames go.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QList<TfrmProbe *> probes() const
    {
        // Only TfrmProbe windows are counted, so browsers and other windows in the area are
        // ignored.
        QList<TfrmProbe *> result;
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (auto *probe = qobject_cast<TfrmProbe *>(sub->widget()))
                result << probe;
        return result;
    }
    static int storedInteger(const QString &name, int missing = -1)
    {
        Registry reg;
        // Opened without creating the key, so the missing value (-1 by default) means nothing has
        // been stored for PROBE.
        if (!reg.openKey(TvxForm::placementPath(QStringLiteral("PROBE")), false))
            return missing;
        return reg.readInteger(name, missing);
    }

    std::unique_ptr<TvxDialogScript> script;
    std::unique_ptr<TfrmMain> main;
};

// ---- construction ----------------------------------------------------------------------

TEST_F(VxFormTest, everyControlGetsTheSettingsAndLowerCaseNamesReleaseForcedUpperCase)
{
    // A connection exists so that windows owned by the main window have one to take.
    browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    Settings::instance().FontGridSize = 13;
    for (const bool lower : {false, true}) {
        SCOPED_TRACE(lower);
        Settings::instance().UserLowerName = lower;
        auto *probe = new TfrmProbe(main.get(), {});
        EXPECT_EQ(probe->lowerCaseNames(), lower);
        // The force-upper-case set in the constructor is released during creation when lower-case
        // names are on.
        EXPECT_EQ(probe->edit->forceUpper(), !lower);
        EXPECT_EQ(probe->names->forceUpper(), !lower);
        EXPECT_EQ(probe->editor->popupMenu(), main->editorPopupMenu());
        EXPECT_EQ(probe->editor->keyMacro(), main->keyMacro());
        EXPECT_EQ(probe->memo->font(), main->editorProperties().font());
        EXPECT_EQ(probe->grid->font().pointSize(), 13);
        // The setting is copied at creation: a later change leaves the window alone.
        Settings::instance().UserLowerName = !lower;
        EXPECT_EQ(probe->lowerCaseNames(), lower);
        probe->closeForm();
    }
}

TEST_F(VxFormTest, connectionComesFromTheOwnerAndABrowserTakesItsWindowsAlong)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    FakeBrowser *hr = browser(QStringLiteral("HR"), QStringLiteral("DEMO"));
    // With HR selected, a window owned by the main window takes the main window's current
    // connection.
    main->selectConnection(hr);

    auto *ofMain = new TfrmProbe(main.get(), {});
    EXPECT_EQ(ofMain->connection(), hr);
    // A browser-owned window takes its browser's connection whatever the main window has selected.
    // It is rebound exactly once, and its title is the form title followed by " - user @
    // database".
    auto *ofBrowser = new TfrmProbe(scott, {false});
    EXPECT_EQ(ofBrowser->connection(), scott);
    EXPECT_EQ(ofBrowser->bindings, QList<VxConnection *>{scott});
    EXPECT_EQ(ofBrowser->windowTitle(), QStringLiteral("テスト情報 - SCOTT @ DEMO"));
    // A window owned by another form inherits that form's connection and still gets a subwindow of
    // its own.
    auto *ofForm = new TfrmProbe(ofBrowser, {false});
    EXPECT_EQ(ofForm->connection(), scott);
    EXPECT_NE(ofForm->subWindow(), nullptr);

    QPointer<TfrmProbe> gone1(ofBrowser), gone2(ofForm), kept(ofMain);
    // Deleting the SCOTT browser frees both windows derived from it, while the window bound to HR
    // remains.
    delete scott;
    settle();
    EXPECT_TRUE(gone1.isNull());
    EXPECT_TRUE(gone2.isNull());
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(probes().size(), 1);
}

TEST_F(VxFormTest, queryComponentsFollowTheWindowsConnection)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    FakeBrowser *hr = browser(QStringLiteral("HR"), QStringLiteral("DEMO"));
    main->selectConnection(scott);
    auto *window = new TfrmQueryProbe(main.get());
    // TfrmQueryProbe does not override rebindQueries, yet its query still follows the connection's
    // alias, both at creation and after setConnection.
    EXPECT_EQ(window->query->DatabaseName(), QStringLiteral("DB_SCOTT"));
    window->setConnection(hr);
    EXPECT_EQ(window->query->DatabaseName(), QStringLiteral("DB_HR"));
}

TEST_F(VxFormTest, newObjectFlagIsStoredBeforeChangedIsNewAndTheTypeCodeSetsTheIcon)
{
    auto *probe = new TfrmProbe(main.get(), {});
    probe->setNewObject(true);
    probe->setNewObject(false);
    // Each call stores the flag before the hook runs, so the hook sees true and then false.
    EXPECT_EQ(probe->newFlagSeen, (QList<bool>{true, false}));
    probe->setTypeCode(VxType::Table);
    EXPECT_EQ(probe->typeCode(), int(VxType::Table));
    // Icons are compared by cacheKey, and both the form and its MDI frame must carry the type's
    // icon.
    EXPECT_EQ(probe->windowIcon().cacheKey(), typeIcon(VxType::Table).cacheKey());
    EXPECT_EQ(probe->subWindow()->windowIcon().cacheKey(), typeIcon(VxType::Table).cacheKey());
}

TEST_F(VxFormTest, aConstructionThatAbortsLeavesNoEmptyFrameBehind)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    ProbeOptions options;
    options.selector = false;
    options.abortAfterCreate = true;
    // EAbort leaves the constructor after finishCreate, and once the deletes have run only the
    // browser's subwindow remains.
    EXPECT_THROW(new TfrmProbe(scott, options), EAbort);
    settle();
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1); // the browser's own
}

// ---- one window per connection, selector, logoff ---------------------------------------------

TEST_F(VxFormTest, openingTwiceForOneConnectionActivatesTheFirstAndAbortsSilently)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    FakeBrowser *hr = browser(QStringLiteral("HR"), QStringLiteral("DEMO"));
    TfrmProbe *first = TfrmProbe::open(scott);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("テスト情報 - SCOTT @ DEMO"));
    EXPECT_EQ(first->connection(), scott);
    TfrmProbe *other = TfrmProbe::open(hr);
    // Opening for HR makes its window the active one.
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), other->subWindow());

    EXPECT_THROW(TfrmProbe::open(scott), EAbort);
    EXPECT_EQ(probes().size(), 2);
    // A second open for SCOTT throws, leaves two windows and reactivates the first, without
    // raising any question.
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), first->subWindow());
    EXPECT_TRUE(script->requests().isEmpty());
}

TEST_F(VxFormTest, choosingAnotherConnectionRebindsRetitlesAndReloads)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    FakeBrowser *hr = browser(QStringLiteral("HR"), QStringLiteral("PROD"));
    TfrmProbe *probe = TfrmProbe::open(scott);
    QComboBox *combo = probe->selector();
    ASSERT_NE(combo, nullptr);
    // The selector lists both connections as "user @ database" and starts on the window's own
    // connection.
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("SCOTT @ DEMO"));
    EXPECT_EQ(probe->reloads, 0);

    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to act as a user
    // choice. The window is then rebound, retitled and reloaded once, and the main window's
    // current connection follows it.
    emit combo->activated(1);
    EXPECT_EQ(probe->connection(), hr);
    EXPECT_EQ(probe->bindings.last(), hr);
    EXPECT_EQ(probe->windowTitle(), QStringLiteral("テスト情報 - HR @ PROD"));
    EXPECT_EQ(probe->reloads, 1);
    EXPECT_EQ(main->currentConnection(), hr);
}

TEST_F(VxFormTest, loggingOffItsConnectionClosesTheWindowAndLeavesOthersOpen)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    FakeBrowser *hr = browser(QStringLiteral("HR"), QStringLiteral("DEMO"));
    QPointer<TfrmProbe> ofScott = TfrmProbe::open(scott);
    QPointer<TfrmProbe> ofHr = TfrmProbe::open(hr);
    // A browser-owned window without selector is freed with its browser, not on the notice.
    QPointer<TfrmProbe> definition = new TfrmProbe(hr, {false});

    // Logging off SCOTT closes only the window bound to SCOTT. The HR window loses SCOTT from its
    // selector, and the window without a selector stays.
    ASSERT_TRUE(scott->logoff());
    settle();
    EXPECT_TRUE(ofScott.isNull());
    ASSERT_FALSE(ofHr.isNull());
    EXPECT_EQ(ofHr->selector()->count(), 1);
    EXPECT_EQ(ofHr->selector()->currentText(), QStringLiteral("HR @ DEMO"));
    EXPECT_FALSE(definition.isNull());
    // Identical text is no help: only the window's own connection keeps it open.
    FakeBrowser *twin = browser(QStringLiteral("HR"), QStringLiteral("DEMO"));
    // The twin shows the same "HR @ DEMO" text, yet the window still closes on HR's logoff. After
    // HR is deleted, its definition window goes too, and the twin becomes current.
    ASSERT_TRUE(hr->logoff());
    settle();
    EXPECT_TRUE(ofHr.isNull());
    delete hr;
    settle();
    EXPECT_TRUE(definition.isNull());
    EXPECT_TRUE(probes().isEmpty());
    EXPECT_EQ(main->currentConnection(), twin);
}

// ---- close question ----------------------------------------------------------------------

TEST_F(VxFormTest, modifiedWindowAsksToCompileAndStaysOpenUnlessItMayGo)
{
    // Each case gives the scripted answer to the close question, whether Compile throws, whether
    // the window must survive, and how many compiles are expected.
    struct Case
    {
        const char *name;
        int answer;
        bool compileFails;
        bool staysOpen;
        int compiles;
    };
    const Case cases[] = {
        {"cancel", VxMb::IdCancel, false, true, 0},
        {"yes, compile fails", VxMb::IdYes, true, true, 1},
        {"yes, compiled", VxMb::IdYes, false, false, 1},
        {"no", VxMb::IdNo, false, false, 0},
    };
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            Registry reg;
            // The placement key is removed so that WindowState reads -1 unless this close actually
            // stored placement, which happens only when the window goes.
            reg.deleteKey(TvxForm::placementPath(QStringLiteral("PROBE")));
        }
        script->clear();
        QPointer<TfrmProbe> probe = TfrmProbe::open(scott);
        probe->setModified(true);
        probe->compileFails = c.compileFails;
        const QString caption = probe->windowTitle();
        // The answer is queued before the frame is closed, because the question is asked during
        // the close.
        script->answer(c.answer);
        // The frame's close button, as the user closes it.
        probe->subWindow()->close();
        settle();

        ASSERT_GE(script->requests().size(), 1);
        // The window's caption on a line of its own says which window asks.
        EXPECT_EQ(script->requests().first().text,
                  QStringLiteral("情報が変更されています。コンパイルしますか？\n") + caption);
        EXPECT_EQ(script->requests().first().flags, 35);
        EXPECT_EQ(probe.isNull(), !c.staysOpen);
        EXPECT_EQ(storedInteger(QStringLiteral("WindowState")), c.staysOpen ? -1 : 0);
        // A failed compile shows the Oracle text as a message and keeps the window open.
        if (c.compileFails) {
            EXPECT_EQ(script->messages().last(),
                      QStringLiteral("ORA-00955: name is already used by an existing object"));
        }
        if (probe) {
            EXPECT_EQ(probe->compiles, c.compiles);
            EXPECT_TRUE(probe->subWindow()->isVisible());
            // Clearing the modified state lets closeForm close without asking again, so the next
            // case starts with no window.
            probe->setModified(false);
            EXPECT_TRUE(probe->closeForm());
            settle();
            EXPECT_TRUE(probe.isNull());
        }
    }
}

// ---- placement ------------------------------------------------------------------------------

TEST_F(VxFormTest, placementRoundTripKeepsTheNormalSizeOfAMaximisedWindow)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    TfrmProbe *probe = TfrmProbe::open(scott);
    // The frame size at first open, with nothing stored, is kept to check the fallback at the end.
    const QSize design = probe->subWindow()->size();
    EXPECT_EQ(probe->size(), QSize(420, 260)); // nothing stored: the design size
    probe->subWindow()->resize(510, 330);
    ASSERT_TRUE(probe->closeForm());
    settle();
    // A normal close stores state 0 and the frame's size.
    EXPECT_EQ(storedInteger(QStringLiteral("WindowState")), 0);
    EXPECT_EQ(storedInteger(QStringLiteral("Width")), 510);
    EXPECT_EQ(storedInteger(QStringLiteral("Height")), 330);

    probe = TfrmProbe::open(scott);
    EXPECT_EQ(probe->subWindow()->size(), QSize(510, 330));
    probe->subWindow()->showMaximized();
    ASSERT_TRUE(probe->closeForm());
    settle();
    // A maximised close stores state 2 but keeps the normal width of 510, not the maximised width.
    EXPECT_EQ(storedInteger(QStringLiteral("WindowState")), 2);
    EXPECT_EQ(storedInteger(QStringLiteral("Width")), 510);

    // Syncing writes the registry to its file, and restart reads it back, so the placement must
    // persist beyond memory.
    Registry::sync();
    restart(); // as a new start reads the file
    probe = TfrmProbe::open(scott);
    EXPECT_TRUE(probe->subWindow()->isMaximized());
    probe->subWindow()->showNormal();
    // Leaving maximised returns the frame to the stored normal size.
    EXPECT_EQ(probe->subWindow()->size(), QSize(510, 330));

    // Minimised comes back normal; unusable sizes give the design size.
    probe->subWindow()->showMinimized();
    ASSERT_TRUE(probe->closeForm());
    settle();
    // A minimised close stores state 1, yet reopening does not minimise the window.
    EXPECT_EQ(storedInteger(QStringLiteral("WindowState")), 1);
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(TvxForm::placementPath(QStringLiteral("PROBE")), false));
        // A width that is not a number and a negative height both make the reopened window fall
        // back to the design size.
        reg.writeString(QStringLiteral("Width"), QStringLiteral("wide"));
        reg.writeInteger(QStringLiteral("Height"), -5);
    }
    probe = TfrmProbe::open(scott);
    EXPECT_FALSE(probe->subWindow()->isMinimized());
    EXPECT_EQ(probe->subWindow()->size(), design);
}

// A child window opens where the user can reach it: inside the document area whatever
// size was stored, and maximised when the window before it is.
TEST_F(VxFormTest, newWindowsOpenInsideTheAreaAndMaximisedAmongMaximised)
{
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(TvxForm::placementPath(QStringLiteral("PROBE")), true));
        // The stored size is far larger than the 1200x900 main window.
        reg.writeInteger(QStringLiteral("Width"), 5000);
        reg.writeInteger(QStringLiteral("Height"), 4000);
    }
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    FakeBrowser *hr = browser(QStringLiteral("HR"), QStringLiteral("DEMO"));
    TfrmProbe *first = TfrmProbe::open(scott);
    const QRect visible = main->mdiArea()->viewport()->rect();
    // The whole frame must lie within the MDI viewport, whatever size was stored.
    EXPECT_TRUE(visible.contains(first->subWindow()->geometry()))
        << first->subWindow()->geometry().width() << "x" << first->subWindow()->geometry().height();

    first->subWindow()->showMaximized();
    main->mdiArea()->setActiveSubWindow(first->subWindow());
    TfrmProbe *second = TfrmProbe::open(hr);
    // Because the active window is maximised, the new one opens maximised and becomes active.
    EXPECT_TRUE(second->subWindow()->isMaximized());
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), second->subWindow());
}

// Closing a window gives the focus back to the window used before it, not to the last
// one created.
TEST_F(VxFormTest, closingAWindowReturnsToTheOneItWasOpenedFrom)
{
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    TfrmProbe *opener = TfrmProbe::open(scott);
    // HR's browser is created after the opener, so it is the most recent window the area could
    // fall back to on close.
    FakeBrowser *hr = browser(QStringLiteral("HR"), QStringLiteral("DEMO")); // created last
    QMdiArea *area = main->mdiArea();
    area->setActiveSubWindow(opener->subWindow());
    TfrmProbe *opened = TfrmProbe::open(hr);
    ASSERT_EQ(area->activeSubWindow(), opened->subWindow());
    ASSERT_TRUE(opened->closeForm());
    settle();
    // Focus must return to the window that was active when the closed one was opened.
    EXPECT_EQ(area->activeSubWindow(), opener->subWindow());
}

TEST_F(VxFormTest, splitterPaneDefaultsToHalfAndIsKeptAboveTheMinimum)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(TvxForm::placementPath(QStringLiteral("PROBE")), true));
    // The arguments are the total and the minimum. With no stored value the result is half of 301,
    // which is 150 by integer division. A stored 12 is raised to the minimum of 30, and 222 is
    // kept.
    EXPECT_EQ(TvxForm::readPaneSize(reg, QStringLiteral("ListHeight"), 301, 30), 150);
    reg.writeInteger(QStringLiteral("ListHeight"), 12);
    EXPECT_EQ(TvxForm::readPaneSize(reg, QStringLiteral("ListHeight"), 301, 30), 30);
    reg.writeInteger(QStringLiteral("ListHeight"), 222);
    EXPECT_EQ(TvxForm::readPaneSize(reg, QStringLiteral("ListHeight"), 301, 30), 222);
}

// ---- owner prefix ---------------------------------------------------------------------------

TEST_F(VxFormTest, ownerPrefixFollowsTextOutputAndTheSchemaSetting)
{
    // Each row sets the text-output mode, the Schema setting, the lower-case setting, the owner,
    // the reference owner and the expected prefix.
    struct Case
    {
        bool textOutput;
        int schema;
        bool lowerNames;
        const char *owner;
        const char *reference; // nullptr: the one-argument form
        const char *prefix;
    };
    const Case cases[] = {
        // Interactive windows always write a non-blank owner, whatever the setting.
        {false, 3, false, "HR", nullptr, "HR."},
        {false, 1, false, "SCOTT", nullptr, "SCOTT."},
        {false, 0, false, "  ", nullptr, ""},
        {false, 0, false, " HR ", nullptr, "HR."},
        {false, 0, false, "hr", nullptr, "\"hr\"."},
        {false, 0, true, "HR", nullptr, "\"HR\"."},
        {false, 0, false, "MY SCHEMA", nullptr, "\"MY SCHEMA\"."},
        // 0: always.
        {true, 0, false, "SCOTT", nullptr, "SCOTT."},
        {true, 0, false, "", nullptr, ""},
        // 1: not for the connected user (exact comparison of the trimmed owner).
        {true, 1, false, "SCOTT", nullptr, ""},
        {true, 1, false, " SCOTT ", "HR", ""},
        {true, 1, false, "Scott", nullptr, "\"Scott\"."},
        {true, 1, false, "HR", "HR", "HR."},
        // 2: not when the owner is the reference owner.
        {true, 2, false, "HR", nullptr, ""},
        {true, 2, false, "HR", "SCOTT", "HR."},
        {true, 2, false, "HR", " HR ", ""},
        {true, 2, false, "SCOTT", "HR", "SCOTT."},
        // 3: never.
        {true, 3, false, "HR", "SCOTT", ""},
    };
    FakeBrowser *scott = browser(QStringLiteral("SCOTT"), QStringLiteral("DEMO"));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.textOutput << " " << c.schema << " " << c.lowerNames << " [" << c.owner
                     << "] [" << (c.reference ? c.reference : "-") << "]");
        Settings::instance().UserLowerName = c.lowerNames;
        Settings::instance().TextOut.Schema = c.schema;
        const QString owner = QString::fromUtf8(c.owner);
        // With no reference given, the owner itself serves as the reference for the direct call.
        const QString reference = c.reference ? QString::fromUtf8(c.reference) : owner;
        // Rows for text output call OwnerPrefix directly, with SCOTT as the connected user. Other
        // rows go through a window owned by SCOTT, which reads the Settings values set above.
        if (c.textOutput) {
            // Scripts written without a window follow the setting.
            EXPECT_EQ(OwnerPrefix(owner, reference, true, c.schema, QStringLiteral("SCOTT"),
                                  c.lowerNames),
                      QString::fromUtf8(c.prefix));
            continue;
        }
        // The window is deleted at the end of each row, so every row builds a fresh one.
        std::unique_ptr<TfrmProbe> window(new TfrmProbe(scott, {false}));
        const QString prefix =
            c.reference ? window->ownerPrefix(owner, reference) : window->ownerPrefix(owner);
        EXPECT_EQ(prefix, QString::fromUtf8(c.prefix));
    }
}

#include "tst_vxforms.moc"
