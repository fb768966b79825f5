/*
 * Tests the registry that builds windows by a kind name and passes each factory a
 * TvxWindowRequest. They also test createObjectWindow, which picks the registered kind for an
 * object's type, and the scoped registrations that tests rely on. Every factory here is makeDummy
 * or a lambda that throws, so a window's title and typeCode show which request reached it. A
 * TvxScopedWindowFactory keeps its kind registered only while it is in scope. An inner
 * registration of the same kind hides the outer one until the inner one ends.
 */
#include "app/winfactory.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Stands in for a window of some feature folder: it shows what it was asked for.
class DummyWindow : public QWidget
{
public:
    // The request's owner becomes the parent widget, which lets the first test check where the
    // window was placed.
    explicit DummyWindow(const TvxWindowRequest &request) : QWidget(request.owner)
    {
        setObjectName(QStringLiteral("frmDummy"));
        // The title is owner, dot, name, e.g. "SCOTT.EMP", so a test can see the object name the
        // factory was actually given after any rewriting.
        setWindowTitle(request.objectOwner + u'.' + request.objectName);
        // Kept so the second test can see the type the window was opened for, which can differ
        // from the type asked for, e.g. a table partition opens as Table.
        typeCode = request.typeCode;
    }
    int typeCode = 0;
};

// Returns a new heap widget that the caller owns; the tests hand it at once to a unique_ptr.
QWidget *makeDummy(const TvxWindowRequest &request)
{
    return new DummyWindow(request);
}

} // namespace

TEST(WindowFactories, CreateWindowsByKindWithoutKnowingTheirClass)
{
    // The factory stays registered only until `table` leaves scope, so later tests start without
    // it.
    TvxScopedWindowFactory table(QStringLiteral("TfrmTable"), makeDummy);
    TvxWindowFactories &registry = TvxWindowFactories::instance();
    EXPECT_TRUE(registry.hasFactory("TfrmTable"));
    EXPECT_TRUE(registry.kinds().contains("TfrmTable"));

    QWidget browser;
    TvxWindowRequest request;
    request.owner = &browser;
    request.typeCode = VxType::Table;
    request.objectOwner = "SCOTT";
    request.objectName = "EMP";
    // create hands the request to the factory registered for the kind and returns whatever widget
    // it built.
    std::unique_ptr<QWidget> window(registry.create("TfrmTable", request));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "frmDummy");
    EXPECT_EQ(window->windowTitle(), "SCOTT.EMP");
    EXPECT_EQ(window->parentWidget(), &browser);
    // Deletes the child while its parent `browser` still exists, so Qt unlinks it from the parent
    // first.
    window.reset();

    // An unknown kind yields null rather than throwing.
    EXPECT_EQ(registry.create("TfrmNothing", request), nullptr);
    // An empty kind name and a default-constructed (empty) factory are both refused with false,
    // and neither is added to the registry.
    EXPECT_FALSE(registry.registerFactory(QString(), makeDummy));
    EXPECT_FALSE(registry.registerFactory("TfrmEmpty", TvxWindowFactory()));
    EXPECT_FALSE(registry.hasFactory("TfrmEmpty"));
}

TEST(WindowFactories, ObjectTypesFindTheirWindowAndPartitionsTheirTable)
{
    TvxScopedWindowFactory table(QStringLiteral("TfrmTable"), makeDummy);
    TvxScopedWindowFactory source(QStringLiteral("TfrmSource"), makeDummy);

    // For TablePartition, the name "SALES.P2001" loses its part after the dot and opens a Table
    // window titled "SCOTT.SALES". The other types keep both their type and their full name,
    // slashes included.
    const struct
    {
        int type;
        const char *name;
        int openedType;
        const char *title;
    } cases[] = {
        {VxType::Table, "EMP", VxType::Table, "SCOTT.EMP"},
        {VxType::TablePartition, "SALES.P2001", VxType::Table, "SCOTT.SALES"},
        {VxType::PackageBody, "PKG", VxType::PackageBody, "SCOTT.PKG"},
        {VxType::JavaSource, "a/b/C", VxType::JavaSource, "SCOTT.a/b/C"},
    };
    for (const auto &c : cases) {
        TvxWindowRequest request;
        request.typeCode = c.type;
        request.objectOwner = "SCOTT";
        request.objectName = QString::fromLatin1(c.name);
        std::unique_ptr<QWidget> window(createObjectWindow(request));
        ASSERT_NE(window, nullptr) << c.type;
        // Every factory registered in this test is makeDummy, so each window it returns is a
        // DummyWindow.
        EXPECT_EQ(static_cast<DummyWindow *>(window.get())->typeCode, c.openedType);
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.title));
    }

    TvxWindowRequest index;
    index.typeCode = VxType::IndexPartition; // no index window registered
    index.objectName = "I.P1";
    // No factory is registered for index windows, so the result is null instead of some other
    // window.
    EXPECT_EQ(createObjectWindow(index), nullptr);
    index.typeCode = VxType::Unknown;
    EXPECT_EQ(createObjectWindow(index), nullptr);
}

TEST(WindowFactories, ScopedRegistrationRestoresAndErrorsReachTheCaller)
{
    TvxWindowFactories &registry = TvxWindowFactories::instance();
    {
        // The outer registration must come back once the inner one with the same kind ends.
        TvxScopedWindowFactory outer(QStringLiteral("TfrmSeq"), makeDummy);
        {
            TvxScopedWindowFactory inner(QStringLiteral("TfrmSeq"),
                                         [](const TvxWindowRequest &) -> QWidget * {
                                             throw std::runtime_error("already open");
                                         });
            // An exception thrown by a factory passes through create to the caller unchanged.
            EXPECT_THROW(registry.create("TfrmSeq", {}), std::runtime_error);
        }
        std::unique_ptr<QWidget> window(registry.create("TfrmSeq", {}));
        EXPECT_NE(window, nullptr) << "the outer factory is back";
    }
    // Once both scopes have ended the kind is gone entirely, not left with a stale factory.
    EXPECT_FALSE(registry.hasFactory("TfrmSeq"));
}
