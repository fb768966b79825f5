// Status bar panels and Escape polling.
#include "ui/escfilter.h"
#include "ui/statusbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Panel widths are checked only after the window is exposed, so layout has run; panel 2 gets only
// a lower bound.
TEST(StatusBar, ThreePanelsAndHints)
{
    QMainWindow window;
    auto *bar = new TvxStatusBar;
    window.setStatusBar(bar);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(bar->objectName(), "stsMain");
    EXPECT_EQ(bar->panel(0)->width(), 100);
    EXPECT_TRUE(bar->panel(0)->alignment() & Qt::AlignRight);
    EXPECT_EQ(bar->panel(1)->width(), 20);
    EXPECT_TRUE(bar->panel(1)->alignment() & Qt::AlignHCenter);
    EXPECT_GE(bar->panel(2)->width(), 50);
    // An index past the last panel gives null, so the bar has exactly three panels, 0 to 2.
    EXPECT_EQ(bar->panel(3), nullptr);

    // A status tip from a menu entry or button lands in the message panel.
    QStatusTipEvent tip("COMMIT|現在継続中のトランザクション操作を確定します。");
    // The tip holds a short hint and a text split by '|'. Panel 2 gets the part after the bar, no
    // transient message is shown, and shortHint returns the part before it.
    QCoreApplication::sendEvent(&window, &tip);
    EXPECT_EQ(bar->panelText(2), "現在継続中のトランザクション操作を確定します。");
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    EXPECT_TRUE(bar->panel(0)->isVisible()) << "panels stay visible";
    EXPECT_TRUE(bar->panelText(0).isEmpty());
    EXPECT_EQ(shortHint("COMMIT|確定します。"), "COMMIT");
}

TEST(StatusBar, ProgressTexts)
{
    struct Case
    {
        int count, total;
        const char *text;
    };
    // With count and total both 0, only the Escape hint shows. A nonzero count with a zero total
    // shows the count alone. A positive total shows both, e.g. 3 and 40 give "3 / 40".
    const Case cases[] = {
        {0, 0, " [ESC]キーを押すと処理を中断します。"},
        {12, 0, "12件処理中... [ESC]キーを押すと処理を中断します。"},
        {3, 40, "3 / 40 [ESC]キーを押すと処理を中断します。"},
    };
    TvxStatusBar bar;
    // One bar is reused, so each call must replace the previous message, not append to it.
    for (const Case &c : cases) {
        bar.showProgress(c.count, c.total);
        EXPECT_EQ(bar.panelText(TvxStatusBar::MessagePanel), QString::fromUtf8(c.text));
    }
}

namespace {

// Lets the event loop run and wait for events, as the application does when idle.
void goIdle()
{
    QEventLoop loop;
    // The 20 ms timer lets the loop deliver posted events and then return.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the Escape and mouse presses that really reach the widget, and still forwards them so
// editing works.
class KeyCounter : public QLineEdit
{
public:
    int escapes = 0;
    int clicks = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        ++clicks;
        QLineEdit::mousePressEvent(event);
    }
};

void queueKey(QWidget *target, int key, const QString &text = {})
{
    // Events are only queued here, so they wait until the event loop or a poll reaches them.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace

TEST(EscPolling, NotesEscapeWithoutTakingIt)
{
    installEscFilter();
    KeyCounter edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // Idling first clears any press left over from earlier tests.
    goIdle(); // nothing noted from earlier tests
    EXPECT_FALSE(EscPressed());
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_FALSE(EscPressed());

    // keyClick delivers the key at once, so the press is recorded and still passed on.
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(EscPressed());
    EXPECT_TRUE(EscPressed()) << "asking does not consume the press";
    EXPECT_EQ(edit.escapes, 1) << "the focused control still gets the key";

    EscReset();
    EXPECT_FALSE(EscPressed());
    QTest::keyClick(&edit, Qt::Key_Escape);
    // Back in the event loop, the recorded press is dropped.
    goIdle(); // back in the event loop: the press is over
    EXPECT_FALSE(EscPressed());
}

TEST(EscPolling, InputWaitingDuringALoopReachesItsControlAfterwards)
{
    KeyCounter edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    goIdle();
    edit.escapes = 0;
    queueKey(&edit, Qt::Key_X, "x");
    QCoreApplication::postEvent(&edit, new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2),
                                                       QPointF(2, 2), Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
    queueKey(&edit, Qt::Key_Escape);
    // Polling finds the queued Escape without delivering the X key, the click or the Escape
    // itself. The second call shows the answer holds.
    EXPECT_TRUE(EscPressed());
    EXPECT_TRUE(EscPressed());
    EXPECT_EQ(edit.text(), "") << "held back while the loop runs";
    EXPECT_EQ(edit.escapes, 0);
    EXPECT_EQ(edit.clicks, 0);
    // Once idle, the held-back events reach the edit in the order they were posted.
    goIdle();
    EXPECT_EQ(edit.text(), "x");
    EXPECT_EQ(edit.escapes, 1);
    EXPECT_EQ(edit.clicks, 1);
    EXPECT_FALSE(EscPressed());
}
