// Exceptions that reach the event loop are shown by the application object, once,
// with the error display's rules; the program goes on.
#include "app/vxerror.h"
#include "core/vxabort.h"
#include "oracle/ociintf.h"
#include "ui/msgbox.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// One exception source. An empty expectedText means no dialog may appear; icon is compared with
// the icon bits of the shown dialog's flags.
struct Case
{
    const char *name;
    std::function<void()> raise;
    QString expectedText; // empty: nothing is shown
    int icon;
};

TEST(ErrorBoundary, ExceptionsFromEventHandlersAreShownAndTheLoopGoesOn)
{
    // The display rules belong to TvxApplication, so the test needs main to have built one.
    ASSERT_NE(qobject_cast<TvxApplication *>(QCoreApplication::instance()), nullptr);
    const Case cases[] = {
        {"server error",
         [] {
             throw EOCINativeError(QString(),
                                   {{942, "ORA-00942: table or view does not exist", 1, {}}});
         },
         "ORA-00942: table or view does not exist", VxMb::IconError},
        {"grace period",
         [] {
             throw EOCINativeError(
                 QString(), {{28002, "ORA-28002: the password will expire within 7 days", 1, {}}});
         },
         "ORA-28002: the password will expire within 7 days", VxMb::IconWarning},
        {"internal error", [] { throw EOCIDBError(QStringLiteral("内部エラー($173)")); },
         "内部エラー($173)", VxMb::IconError},
        {"other exception", [] { throw std::runtime_error("disk full"); }, "disk full",
         VxMb::IconError},
        {"silent abort", [] { Abort(); }, QString(), 0},
    };
    for (const Case &c : cases) {
        // A new script for each case, so the requests counted are only this case's; every dialog
        // is answered with OK.
        TvxDialogScript script;
        script.answer(VxMb::IdOk);
        bool after = false;
        // The exception is thrown from a timer inside the running loop, not from the test's own
        // call, so it reaches the application's handler.
        QTimer::singleShot(0, c.raise);
        // This timer is due after the throwing one, and sets the flag only if the loop is still
        // dispatching after the exception.
        QTimer::singleShot(5, [&after] { after = true; });
        QEventLoop loop;
        // The loop quits after 30 ms, well after both timers have fired.
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(after) << c.name; // the loop went on
        if (c.expectedText.isEmpty()) {
            EXPECT_TRUE(script.requests().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(script.requests().size(), 1) << c.name;
        EXPECT_TRUE(script.requests()[0].text.contains(c.expectedText))
            << c.name << ": " << script.requests()[0].text.toStdString();
        EXPECT_EQ(script.requests()[0].flags & VxMb::IconMask, c.icon) << c.name;
    }
}

TEST(ErrorBoundary, RunReportedShowsAndTellsWhetherItWorked)
{
    TvxDialogScript script;
    script.answer(VxMb::IdOk);
    // RunReported returns true only when the call ends without an exception. Abort also returns
    // false but shows nothing, so the three calls give a single message.
    EXPECT_TRUE(RunReported([] {}));
    EXPECT_FALSE(RunReported([] { throw std::runtime_error("broken"); }));
    EXPECT_FALSE(RunReported([] { Abort(); }));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].contains("broken"));
}

} // namespace

int main(int argc, char **argv)
{
    // Where no platform is chosen, the offscreen one lets the application object be built without
    // a screen. A platform already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before the tests run, so every test finds it as QCoreApplication::instance().
    TvxApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
