// The preview and execution dialogs driven through their controls, against the
// stand-in: what runs, what the log and the buttons show, and what the caller is told.
#include "core/dbconnection.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs the action on the modal dialog of the class once it is shown.
template <class Dialog> void onModal(std::function<void(Dialog *)> action)
{
    // The poller lives behind a shared pointer so the lambda can capture it and hand itself back
    // to QTimer to retry.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll] {
        // activeModalWidget() stays null until the dialog's exec() has started, and qobject_cast
        // ignores any modal widget of another class, so the action only sees the wanted dialog.
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            // The action must end the modal loop, typically by clicking a button, or the blocking
            // call the test made never returns.
            action(dialog);
            return;
        }
        // Not shown yet, so poll again 10 ms later; there is no limit on the number of retries.
        QTimer::singleShot(10, *poll);
    };
    // The zero-delay first shot runs only once the event loop turns, which is inside the modal
    // loop of the call made after onModal, so onModal must be called before that blocking call.
    QTimer::singleShot(0, *poll);
}

// A missing child records a non-fatal failure carrying the object name, and the lookup still
// returns its result to the caller.
template <class T> T *control(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Each test gets a fresh DEMO database, an open SCOTT connection and a cleared statement journal.
class DdlDialogTest : public testkit::SettingsSandbox
{
protected:
    std::unique_ptr<testkit::FreshDatabase> db;
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        // The database must exist before the connection opens against it, and TearDown releases
        // them in the reverse order.
        db = std::make_unique<testkit::FreshDatabase>(QStringLiteral("DEMO"));
        scott = std::make_unique<DbConnection>();
        scott->open({QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("TIGER")}, 0,
                    {});
        testkit::oci().journalEnable(1);
        // Cleared after open, so statements issued while connecting never appear in a test's
        // journal.
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        // An execution dialog a test leaves open is deleted here, so the next test starts with
        // current() returning null.
        if (TfrmDDLExec *open = TfrmDDLExec::current())
            delete open;
        scott.reset();
        db.reset();
        SettingsSandbox::TearDown();
    }

    // Names come back sorted by the ORDER BY, so tests can compare them as an exact list.
    QStringList tables()
    {
        QStringList names;
        for (const QStringList &row : scott->queryRows(
                 QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE 'T_%' "
                                "ORDER BY 1"),
                 {}))
            names << row.value(0);
        return names;
    }
};

// Three statements, each ended by "/"; the middle one fails with ORA-00955 because SCOTT already
// has an EMP table, while T_ONE and T_TWO are created.
const QStringList kThree{"CREATE TABLE T_ONE (X NUMBER)", "/", "CREATE TABLE EMP (X NUMBER)", "/",
                         "CREATE TABLE T_TWO (X NUMBER)", "/"};

TEST_F(DdlDialogTest, PreviewShowsTheScriptOnlyWhenShowDDLIsOn)
{
    // The comment text carries non-ASCII characters to check the script passes through unchanged.
    QStringList script{"CREATE TABLE T_P (X NUMBER)", "/", "COMMENT ON TABLE T_P IS '表'", "/"};
    settings().ShowDDL = false;
    // Nothing is shown: a modal dialog would never return here.
    EXPECT_TRUE(TfrmDDLPreview::Preview(script, "SCOTT", "T_P"));
    EXPECT_EQ(script.size(), 4);

    settings().ShowDDL = true;
    struct Case
    {
        const char *button;
        bool result;
        QString owner;
        QString caption;
    };
    // OK with owner "SCOTT" returns true, and the caption names "SCOTT.T_P". Cancel with an empty
    // owner returns false, and the caption has no owner prefix.
    for (const Case &c : {Case{"btnOK", true, "SCOTT", "SCOTT.T_P のコンパイル"},
                          Case{"btnCancel", false, "", "T_P のコンパイル"}}) {
        SCOPED_TRACE(c.button);
        QString caption, shown;
        bool editableBox = true, readOnly = false;
        // The values are captured inside the dialog, because it is gone by the time Preview
        // returns; they are checked afterwards.
        onModal<TfrmDDLPreview>([&](TfrmDDLPreview *d) {
            caption = d->windowTitle();
            shown = control<TvxEditor>(d, "txtLog")->text();
            readOnly = control<TvxEditor>(d, "txtLog")->isReadOnly();
            editableBox = control<QCheckBox>(d, "chkModifySource")->isVisible();
            control<QPushButton>(d, c.button)->click();
        });
        EXPECT_EQ(TfrmDDLPreview::Preview(script, c.owner, "T_P"), c.result);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(shown, script.join('\n'));
        EXPECT_TRUE(readOnly);
        // Preview keeps the modify box hidden, so its text can't be unlocked there.
        EXPECT_FALSE(editableBox);
    }
    EXPECT_TRUE(testkit::journalTexts().isEmpty()); // a preview runs nothing
}

TEST_F(DdlDialogTest, ModifySourceMakesTheTextEditable)
{
    // Outside Preview (a script window's use) the box is there and unlocks the text.
    TfrmDDLPreview dialog(QString(), QStringLiteral("X"));
    dialog.setScript({"SELECT 1 FROM DUAL"});
    auto *box = control<QCheckBox>(&dialog, "chkModifySource");
    auto *text = control<TvxEditor>(&dialog, "txtLog");
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(text->isReadOnly());
    box->setChecked(true);
    EXPECT_FALSE(text->isReadOnly());
    text->setTextLines({"SELECT 2 FROM DUAL", "/"});
    // script() reads back the edited editor lines, not the text first given to setScript.
    EXPECT_EQ(dialog.script(), (QStringList{"SELECT 2 FROM DUAL", "/"}));
    box->setChecked(false);
    EXPECT_TRUE(text->isReadOnly());
}

TEST_F(DdlDialogTest, PreviewSavesTheScriptAsUtf8)
{
    TfrmDDLPreview dialog(QStringLiteral("SCOTT"), QStringLiteral("社員"));
    const QStringList script{"-- 社員の表", "CREATE TABLE \"社員\" (X NUMBER)", "/"};
    dialog.setScript(script);
    const QString path = dirPath() + QStringLiteral("/out/社員"); // no extension typed
    ASSERT_TRUE(QDir().mkpath(dirPath() + "/out"));
    TvxDialogScript answers;
    answers.answerPaths({path});
    control<QPushButton>(&dialog, "btnSave")->click();

    // Exactly two prompts are expected: the save-file dialog, then the completion message.
    ASSERT_EQ(answers.requests().size(), 2);
    EXPECT_EQ(answers.requests()[0].kind, TvxDialogScript::SaveFile);
    EXPECT_EQ(answers.requests()[0].caption, QStringLiteral("SQL文の保存"));
    // The default file name is built as owner.object.sql.
    EXPECT_EQ(answers.requests()[0].defaultValue, QStringLiteral("SCOTT.社員.sql"));
    EXPECT_EQ(answers.requests()[1].text, QStringLiteral("SQL文の保存が完了しました。"));
    EXPECT_EQ(answers.requests()[1].flags, int(VxMb::IconInformation));
    QFile file(path + ".sql");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the first three lines are compared, because a trailing newline in the file would make
    // split yield one more, empty, element.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n').mid(0, 3), script);

    // A cancelled file dialog writes nothing and says nothing.
    answers.clear();
    answers.answerCancel();
    control<QPushButton>(&dialog, "btnSave")->click();
    // Only the file dialog was recorded: no message follows a cancel.
    EXPECT_EQ(answers.requests().size(), 1);
}

TEST_F(DdlDialogTest, StopOnErrorWaitsThenContinueRunsTheRest)
{
    settings().CloseDDL = true;
    // Execute returns while the dialog waits after the EMP failure: the first statement succeeded,
    // one failed, and T_TWO has not run yet.
    const TvxDDLResult first = TfrmDDLExec::Execute(scott.get(), kThree);
    EXPECT_EQ(first.state, TvxDDLResult::Waiting);
    EXPECT_EQ(first.failed, 1);
    EXPECT_FALSE(first.ok());
    TfrmDDLExec *dialog = TfrmDDLExec::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("スクリプト実行"));
    EXPECT_TRUE(control<QCheckBox>(dialog, "chkErrorStop")->isChecked());
    auto *btnOK = control<QPushButton>(dialog, "btnOK");
    auto *btnCancel = control<QPushButton>(dialog, "btnCancel");
    EXPECT_TRUE(btnOK->isEnabled());
    EXPECT_EQ(btnOK->text(), QStringLiteral("継続(&U)"));
    EXPECT_EQ(btnCancel->text(), QStringLiteral("中止(&A)"));
    EXPECT_EQ(tables(), QStringList{"T_ONE"});
    const QStringList waiting = dialog->logLines();
    // Each statement is logged as its text, a status line and a blank line, and the error detail
    // follows the error status.
    EXPECT_EQ(waiting.mid(0, 5), (QStringList{"CREATE TABLE T_ONE (X NUMBER)", "《正常終了》", "",
                                              "CREATE TABLE EMP (X NUMBER)", "《エラー》"}));
    EXPECT_TRUE(waiting.join('\n').contains("ORA-00955"));
    EXPECT_EQ(waiting.last(), QString());

    // Clearing the journal leaves only statements run after continue, which is T_TWO alone.
    testkit::oci().journalClear();
    btnOK->click();
    EXPECT_EQ(testkit::journalTexts(), QStringList{"CREATE TABLE T_TWO (X NUMBER)"});
    EXPECT_EQ(tables(), (QStringList{"T_ONE", "T_TWO"}));
    EXPECT_EQ(dialog->logLines().mid(dialog->logLines().size() - 2),
              (QStringList{"スクリプト実行が完了しました。", "エラー: 1 件"}));
    // The static counts cover the whole run: of three statements, 2 succeeded and 1 failed.
    EXPECT_EQ(TfrmDDLExec::failureCount(), 1);
    EXPECT_EQ(TfrmDDLExec::successCount(), 2);
    EXPECT_EQ(btnCancel->text(), QStringLiteral("終了(&X)"));
    EXPECT_FALSE(btnOK->isEnabled());
    // One failure keeps the dialog open even with CloseDDL; closing asks nothing now.
    EXPECT_TRUE(dialog->isVisible());
    TvxDialogScript answers;
    btnCancel->click();
    // A finished run closes without any question.
    EXPECT_TRUE(answers.requests().isEmpty());
    EXPECT_EQ(TfrmDDLExec::current(), nullptr);
    EXPECT_FALSE(dialog->isVisible()); // closed, not only forgotten
}

TEST_F(DdlDialogTest, GoingOnAfterErrorsRunsAllAndCountsEveryFailure)
{
    // Both DROPs name missing tables and fail; the last statement lacks "/" but still runs.
    const QStringList script{"DROP TABLE NOPE",  "/", "CREATE TABLE T_A (X NUMBER)", "/",
                             "DROP TABLE NOPE2", "/", "CREATE TABLE T_B (X NUMBER)"};
    EXPECT_EQ(TfrmDDLExec::Execute(scott.get(), script).state, TvxDDLResult::Waiting);
    TfrmDDLExec *dialog = TfrmDDLExec::current();
    ASSERT_NE(dialog, nullptr);
    // With error-stop unchecked, continuing runs to the end without pausing again, counting every
    // failure.
    control<QCheckBox>(dialog, "chkErrorStop")->setChecked(false);
    control<QPushButton>(dialog, "btnOK")->click();
    // The first DROP, run before the wait, counts toward the 4 too, as the journal was last
    // cleared in SetUp.
    EXPECT_EQ(testkit::journalTexts().size(), 4); // the last statement has no "/"
    EXPECT_EQ(tables(), (QStringList{"T_A", "T_B"}));
    EXPECT_EQ(dialog->result().failed, 2);
    EXPECT_EQ(dialog->logLines().last(), QStringLiteral("エラー: 2 件"));
    EXPECT_TRUE(dialog->isFinished());
}

TEST_F(DdlDialogTest, MustSucceedStatementStopsTheRunEvenWhenGoingOn)
{
    // T_BAK is created beforehand, so the CREATE ... AS SELECT at index 1 fails.
    scott->ExecStatement(QStringLiteral("CREATE TABLE T_DATA (X NUMBER)"));
    scott->ExecStatement(QStringLiteral("CREATE TABLE T_BAK (X NUMBER)"));
    const QStringList script{"DROP TABLE NOPE",
                             "/",
                             "CREATE TABLE T_BAK AS SELECT * FROM T_DATA",
                             "/",
                             "DROP TABLE T_DATA",
                             "/",
                             "CREATE TABLE T_NEW (X NUMBER)"};
    // Cleared so the two setup CREATEs are not counted.
    testkit::oci().journalClear();
    // {1} marks the statement at index 1, counted from zero, as one that must succeed.
    EXPECT_EQ(TfrmDDLExec::Execute(scott.get(), script, {1}).state, TvxDDLResult::Waiting);
    TfrmDDLExec *dialog = TfrmDDLExec::current();
    ASSERT_NE(dialog, nullptr);
    control<QCheckBox>(dialog, "chkErrorStop")->setChecked(false);
    control<QPushButton>(dialog, "btnOK")->click();
    EXPECT_EQ(dialog->result().state, TvxDDLResult::Stopped);
    EXPECT_EQ(dialog->result().stoppedAt, 1);
    // Only indexes 0 and 1 ran, so DROP TABLE T_DATA never happened, and T_DATA survives while
    // T_NEW is never made.
    EXPECT_EQ(testkit::journalTexts().size(), 2);
    EXPECT_EQ(tables(), (QStringList{"T_BAK", "T_DATA"}));
    EXPECT_TRUE(dialog->logLines().contains(TvxDDLRun::stoppedLine(1)));
    EXPECT_FALSE(control<QPushButton>(dialog, "btnOK")->isEnabled());
    EXPECT_EQ(control<QPushButton>(dialog, "btnCancel")->text(), QStringLiteral("終了(&X)"));

    // Straight from Execute, with the stop choice left alone.
    delete dialog;
    testkit::oci().journalClear();
    // script.mid(2) starts at the failing CREATE, now index 0. Its failure stops the run inside
    // Execute, before any wait, and returns the statement text.
    const TvxDDLResult result = TfrmDDLExec::Execute(scott.get(), script.mid(2), {0});
    EXPECT_EQ(result.state, TvxDDLResult::Stopped);
    EXPECT_EQ(result.stoppedStatement,
              QStringLiteral("CREATE TABLE T_BAK AS SELECT * FROM T_DATA"));
    EXPECT_EQ(testkit::journalTexts().size(), 1);
}

TEST_F(DdlDialogTest, CloseDDLClosesOnlyAnErrorFreeRun)
{
    for (bool closeDDL : {true, false}) {
        SCOPED_TRACE(closeDDL);
        settings().CloseDDL = closeDDL;
        // T_X is recreated each pass, and the script drops T_Y again, so both passes start alike.
        scott->ExecStatement(QStringLiteral("CREATE TABLE T_X (X NUMBER)"));
        const TvxDDLResult result =
            TfrmDDLExec::Execute(scott.get(), {"DROP TABLE T_X", "/", "CREATE TABLE T_Y (X NUMBER)",
                                               "/", "DROP TABLE T_Y", "/"});
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(result.succeeded, 3);
        // With CloseDDL on, an error-free run closes the dialog before Execute returns; with it
        // off, the dialog stays.
        EXPECT_EQ(TfrmDDLExec::current() == nullptr, closeDDL);
        if (TfrmDDLExec *open = TfrmDDLExec::current()) {
            EXPECT_EQ(open->logLines().last(), QStringLiteral("エラー: 0 件"));
            open->close();
            EXPECT_EQ(TfrmDDLExec::current(), nullptr); // finished: no question
        }
    }
}

TEST_F(DdlDialogTest, ClosingWhileWaitingAsksTheAbortQuestion)
{
    // Returns waiting after the EMP failure, with T_ONE created.
    TfrmDDLExec::Execute(scott.get(), kThree);
    TfrmDDLExec *dialog = TfrmDDLExec::current();
    ASSERT_NE(dialog, nullptr);
    TvxDialogScript answers;
    // Answering No keeps the dialog open and registered as current.
    answers.answer(VxMb::IdNo);
    control<QPushButton>(dialog, "btnCancel")->click();
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.requests()[0].text, QStringLiteral("処理を中断しますか？"));
    EXPECT_EQ(answers.requests()[0].flags, int(VxMb::DestructiveQuestion));
    EXPECT_EQ(TfrmDDLExec::current(), dialog);
    EXPECT_TRUE(dialog->isVisible());

    // Yes closes; WaitForExecution returns once it has.
    answers.answer(VxMb::IdYes);
    // WaitForExecution blocks until the dialog closes, so the close is queued first; the Yes
    // answer set above lets it through.
    QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
    TfrmDDLExec::WaitForExecution();
    EXPECT_EQ(TfrmDDLExec::current(), nullptr);
    // T_TWO never ran, so only T_ONE exists.
    EXPECT_EQ(tables(), QStringList{"T_ONE"}); // the rest never ran
}

TEST_F(DdlDialogTest, PlacementIsKeptUnderGuiLog)
{
    // CloseDDL is off so the successful run leaves a dialog to resize.
    settings().CloseDDL = false;
    TfrmDDLExec::Execute(scott.get(), {"CREATE TABLE T_Z (X NUMBER)"});
    TfrmDDLExec *dialog = TfrmDDLExec::current();
    ASSERT_NE(dialog, nullptr);
    dialog->resize(500, 300);
    // Closing writes the dialog size under the GUI\LOG registry key, which the block below reads
    // back.
    dialog->close();
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\GUI\\LOG"), false));
        EXPECT_EQ(reg.readInteger("Width", 0), 500);
        EXPECT_EQ(reg.readInteger("Height", 0), 300);
    }
    TfrmDDLExec::Execute(scott.get(), {"DROP TABLE T_Z"});
    ASSERT_NE(TfrmDDLExec::current(), nullptr);
    // The next execution dialog takes its size from the stored values.
    EXPECT_EQ(TfrmDDLExec::current()->size(), QSize(500, 300));
}

} // namespace
