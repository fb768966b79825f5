// Message boxes: Windows flags and results through the dialog script, and the real
// boxes shown offscreen.
#include "ui/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the action on the next modal widget that opens.
void onNextModal(std::function<void(QWidget *)> action)
{
    // Polls every 10 ms because the modal call blocks the test until the box closes. The timer
    // stops before the action runs, so a nested event loop inside the action cannot run it a
    // second time.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

class MsgBoxTest : public ::testing::Test
{
protected:
    // The application display name is the caption the boxes are expected to carry.
    void SetUp() override { QGuiApplication::setApplicationDisplayName("Vexilo"); }
};

} // namespace

TEST_F(MsgBoxTest, FlagsGiveButtonsAndDefaultResults)
{
    struct Case
    {
        int flags;
        QList<int> buttons;
        int defaultResult;
    };
    // Each case lists the flags, the button results in order, and the result the box gives when
    // closed with its default button.
    const Case cases[] = {
        {0, {1}, 1},
        {16, {1}, 1},
        {48, {1}, 1},
        {64, {1}, 1},
        {1, {1, 2}, 1},
        {2, {3, 4, 5}, 3},
        {35, {6, 7, 2}, 6},
        {36, {6, 7}, 6},
        {292, {6, 7}, 7},
        {0x203, {6, 7, 2}, 2},
        // A default beyond the last button falls back to the first.
        {0x301, {1, 2}, 1},
        {5, {4, 2}, 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VxMb::buttonsOf(c.flags), c.buttons) << "flags " << c.flags;
        EXPECT_EQ(VxMb::defaultResultOf(c.flags), c.defaultResult) << "flags " << c.flags;
    }
}

TEST_F(MsgBoxTest, ScriptRecordsAndAnswers)
{
    // While the script exists it stands in for the dialogs: queued answers are used in order, and
    // every call is recorded.
    TvxDialogScript script;
    script.answer(VxMb::IdYes);
    script.answer(VxMb::IdCancel);
    EXPECT_EQ(MsgBox("削除しますか？", 292), VxMb::IdYes);
    EXPECT_EQ(MsgBox("保存しますか？", 35), VxMb::IdCancel);
    // No answer is left, so the call returns the default for 292, which the table gives as 7
    // (IdNo).
    EXPECT_EQ(MsgBox("削除しますか？", 292), VxMb::IdNo) << "unscripted: the default button";
    EXPECT_EQ(MsgBox("完了", 64), VxMb::IdOk);
    // %5.1f pads 30.0 to " 30.0" and %% gives a literal percent sign.
    EXPECT_EQ(MsgBoxFmt("%s 個中 %d 件 (%5.1f%%)", {"10", 3, 30.0}, 48), VxMb::IdOk);

    // Unscripted calls are recorded too; the caption is the application display name.
    ASSERT_EQ(script.requests().size(), 5);
    EXPECT_EQ(script.requests().at(0).flags, 292);
    EXPECT_EQ(script.requests().at(0).caption, "Vexilo");
    EXPECT_EQ(script.messages().at(4), "10 個中 3 件 ( 30.0%)");
}

TEST_F(MsgBoxTest, FormatFollowsTheClassicRules)
{
    // %x gives uppercase hex (255 becomes FF), and %-4s left-justifies "ab" into four characters.
    EXPECT_EQ(VxFormat("%s=%d;%x;%-4s|%.2f", {"N", -5, 255, "ab", 2.5}), "N=-5;FF;ab  |2.50");
    EXPECT_EQ(VxFormat("%q %s", {"x"}), "%q x") << "unknown conversions stay as written";
    EXPECT_EQ(VxFormat("%s %s", {"only"}), "only ") << "missing arguments are empty";
}

TEST_F(MsgBoxTest, ScriptedCheckBoxesInputsAndFileDialogs)
{
    TvxDialogScript script;
    QList<TvxCheckItem> items{{"CASCADE CONSTRAINTS オプション", false}, {"other", true}};
    // The script gives the result and the check states, and CheckMsgBox writes those states back
    // into `items`.
    script.answerChecks(VxMb::IdYes, {true, false});
    EXPECT_EQ(CheckMsgBox("オブジェクトを削除しますか？", 292, items), VxMb::IdYes);
    EXPECT_TRUE(items[0].checked);
    EXPECT_FALSE(items[1].checked);
    EXPECT_EQ(script.requests().at(0).checkCaptions.size(), 2);

    script.answerText("SCOTT");
    script.answerCancel();
    QString value = "old";
    EXPECT_TRUE(InputQuery("ユーザー", "名前", value));
    EXPECT_EQ(value, "SCOTT");
    EXPECT_FALSE(InputQuery("ユーザー", "名前", value));
    EXPECT_EQ(value, "SCOTT") << "a cancelled input keeps the value";

    script.answerPaths({"/tmp/a.sql"});
    EXPECT_EQ(vxGetOpenFileName(nullptr, "開く"), "/tmp/a.sql");
    // An unscripted file dialog behaves as if cancelled and returns an empty string.
    EXPECT_EQ(vxGetSaveFileName(nullptr, "保存"), QString()) << "unscripted: cancelled";
    script.answerPaths({"/tmp/a", "/tmp/b"});
    EXPECT_EQ(vxGetOpenFileNames(nullptr, "開く").size(), 2);
    EXPECT_EQ(script.requests().last().kind, TvxDialogScript::OpenFiles);
    // All queued answers have been used by the end.
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(MsgBoxTest, RealBoxFor292HasYesNoQuestionAndNoAsDefault)
{
    // createMessageBox builds the box without running it; unique_ptr owns it.
    std::unique_ptr<QMessageBox> box(createMessageBox("削除しますか？", 292));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->windowTitle(), "Vexilo");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));

    // The real MsgBox: Enter takes the default button.
    onNextModal([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Return); });
    EXPECT_EQ(MsgBox("削除しますか？", 292), VxMb::IdNo);
    onNextModal([](QWidget *modal) {
        auto *mb = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(mb, nullptr);
        EXPECT_EQ(mb->icon(), QMessageBox::Warning);
        mb->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(MsgBox("続けますか？", 0x31), VxMb::IdCancel);
}

TEST_F(MsgBoxTest, RealCheckMessageBox)
{
    QList<TvxCheckItem> items{{"CASCADE CONSTRAINTS オプション", false}};
    onNextModal([](QWidget *modal) {
        // The test finds the box's parts by the object names "Check0" and "Image" and the
        // properties vxIcon and vxResult.
        auto *check = modal->findChild<QCheckBox *>("Check0");
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text(), "CASCADE CONSTRAINTS オプション");
        EXPECT_EQ(modal->windowTitle(), "Vexilo");
        auto *image = modal->findChild<QLabel *>("Image");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->property("vxIcon").toInt(), int(QMessageBox::Warning));
        QList<QPushButton *> buttons = modal->findChildren<QPushButton *>();
        // Flags 52 give exactly two buttons; the Yes button is found by its vxResult.
        ASSERT_EQ(buttons.size(), 2);
        check->setChecked(true);
        for (QPushButton *b : buttons) {
            if (b->property("vxResult").toInt() == VxMb::IdYes)
                b->click();
        }
    });
    EXPECT_EQ(CheckMsgBox("表領域を削除しますか？", 52, items), VxMb::IdYes);
    EXPECT_TRUE(items[0].checked);
}

TEST_F(MsgBoxTest, RealCheckMessageBoxDefaultButton)
{
    QList<TvxCheckItem> items{{"削除時のエラーを無視する", true}};
    onNextModal([](QWidget *modal) {
        QPushButton *yes = nullptr;
        QPushButton *no = nullptr;
        for (QPushButton *b : modal->findChildren<QPushButton *>())
            (b->property("vxResult").toInt() == VxMb::IdYes ? yes : no) = b;
        ASSERT_TRUE(yes && no);
        EXPECT_TRUE(no->isDefault());
        // No is the default, so Yes, which comes before it, gets ClickFocus instead of being a tab
        // stop.
        EXPECT_EQ(yes->focusPolicy(), Qt::ClickFocus)
            << "buttons before the default are no tab stops";
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_EQ(CheckMsgBox("削除しますか？", 292, items), VxMb::IdNo);
    // Return closes the box without touching the check box, so the item stays checked.
    EXPECT_TRUE(items[0].checked);
}
