/*
 * Runs a generated DDL script through TvxDDLRun inside a modal log dialog. Execute waits for any
 * earlier dialog, creates one that deletes itself on close, runs the script at once and returns
 * the run's result; if the run stops to wait after an error, the 継続 button calls runScript to go
 * on. The dialog shares file-scope state: g_current and two counters. The constructor resets the
 * counters and sets g_current, each pass of runScript refreshes the counters, and closeEvent or
 * the destructor clears g_current, which is what WaitForExecution polls.
 */
#include "frames/fddlexec.h"

#include "app/vxhost.h"
#include "app/vxsub.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "frames/dlgplacement.h"
#include "oracle/ociintf.h"
#include "ui/vxeditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A QPointer becomes null by itself once the dialog object is destroyed, so current() never hands
// out a dangling pointer.
QPointer<TfrmDDLExec> g_current;
int g_succeeded = 0;
int g_failed = 0;
} // namespace

TfrmDDLExec *TfrmDDLExec::current()
{
    return g_current;
}

int TfrmDDLExec::successCount()
{
    return g_succeeded;
}

int TfrmDDLExec::failureCount()
{
    return g_failed;
}

TfrmDDLExec::TfrmDDLExec(VxConnection *connection, const QStringList &script,
                         const QSet<int> &mustSucceed, QWidget *parent)
    : QDialog(parent), m_txtLog(new TvxEditor(this)),
      m_chkErrorStop(new QCheckBox(QStringLiteral("エラー発生時に処理を中断する"), this)),
      m_btnOK(new QPushButton(QStringLiteral("継続(&U)"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("中止(&A)"), this))
{
    // Without a connection's services there is nothing to run on, so construction throws before
    // the run exists. Execute does not catch this, so the exception reaches Execute's caller.
    DbConnection *services = connection ? connection->services() : nullptr;
    if (!services)
        throw EOCIDBError(QStringLiteral("接続がありません。"));
    m_run = std::make_unique<TvxDDLRun>(*services, script, mustSucceed);
    // The run calls this sink while run() executes, so log lines appear during runScript, not only
    // after it.
    m_run->setLogSink([this](const QStringList &lines) { appendLog(lines); });

    setObjectName(QStringLiteral("frmDDLExec"));
    setWindowTitle(QStringLiteral("スクリプト実行"));
    setWindowIcon(typeIcon(10));
    m_txtLog->setObjectName(QStringLiteral("txtLog"));
    m_chkErrorStop->setObjectName(QStringLiteral("chkErrorStop"));
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_chkErrorStop->setChecked(true);

    ApplyEditorSettings(m_txtLog);
    // A log, not source: one colour for everything.
    TvxEditorProperties plain = m_txtLog->properties();
    // Chained assignment gives comments, constants and reserved words the plain font colour, with
    // no background and no bracket highlighting.
    plain.commentColor = plain.constColor = plain.reserveColor = plain.fontColor;
    plain.commentBkColor = plain.constBkColor = plain.reserveBkColor = VxColorNone;
    plain.bracketOpen.clear();
    plain.bracketClose.clear();
    m_txtLog->applyProperties(plain);
    m_txtLog->setReadOnly(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chkErrorStop);
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_txtLog, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(m_btnOK, &QPushButton::clicked, this, &TfrmDDLExec::runScript);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::close);

    // Counters start at zero for each dialog. g_current is set last, once the dialog is fully
    // built.
    g_succeeded = g_failed = 0;
    g_current = this;
}

TfrmDDLExec::~TfrmDDLExec()
{
    if (g_current == this)
        g_current = nullptr;
}

TvxDDLResult TfrmDDLExec::Execute(VxConnection *connection, const QStringList &script,
                                  const QSet<int> &mustSucceed, const QStringList &notes)
{
    // One run at a time: a caller that did not wait for the previous one waits here.
    WaitForExecution();
    VxMainHost *host = VxMainHost::instance();
    QWidget *main = host ? host->hostWindow() : nullptr;
    // The parent is the main host window when there is one, otherwise none.
    auto *dialog = new TfrmDDLExec(connection, script, mustSucceed, main);
    // The dialog deletes itself after closing, so anything that touches it after running goes
    // through the QPointer guard below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else may start work on the connection while the dialog is open.
    dialog->setWindowModality(Qt::ApplicationModal);
    loadDialogPlacement(dialog, QLatin1String(kPlacementKey));
    dialog->show();
    // Notes are added before runScript, so they come first in the log, ahead of any statement.
    if (!notes.isEmpty())
        dialog->addNote(notes);
    QPointer<TfrmDDLExec> guard(dialog);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    TvxDDLResult result;
    try {
        dialog->runScript();
        // The result is copied while the dialog is certainly alive; the returned value does not
        // depend on the dialog still existing.
        result = dialog->result();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        if (guard)
            guard->close();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The dialog closes on its own only after a finished, successful run with CloseDDL set. A run
    // that is waiting after an error keeps the dialog open, and Execute returns the waiting
    // result.
    if (guard && guard->isFinished() && guard->result().ok() && Settings::instance().CloseDDL)
        guard->close();
    return result;
}

void TfrmDDLExec::WaitForExecution()
{
    // WaitForMoreEvents blocks until events arrive instead of spinning. The loop ends once
    // closeEvent or the destructor clears g_current.
    while (g_current)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TfrmDDLExec::runScript()
{
    // Stops re-entry while a pass is under way and ignores 継続 after the run has ended.
    if (m_running || m_finished)
        return;
    m_running = true;
    m_btnOK->setEnabled(false);
    // The checkbox is read at the start of every pass, so changing it while the run waits takes
    // effect from the next statement.
    const TvxDDLResult::State state = m_run->run(m_chkErrorStop->isChecked());
    m_running = false;
    g_succeeded = m_run->result().succeeded;
    g_failed = m_run->result().failed;
    // A waiting run re-enables 継続 so the user can go on; the dialog stays unfinished.
    if (state == TvxDDLResult::Waiting) {
        m_btnOK->setEnabled(true);
        m_btnOK->setFocus();
        return;
    }
    // Once finished, the cancel button becomes 終了, and closing no longer asks whether to abort.
    m_finished = true;
    m_btnCancel->setText(QStringLiteral("終了(&X)"));
    m_btnCancel->setFocus();
}

void TfrmDDLExec::appendLog(const QStringList &lines)
{
    for (const QString &line : lines) {
        // Blank lines separate the statements: every line starts a line of its own.
        m_txtLog->append(m_logLines.isEmpty() ? line : QLatin1Char('\n') + line);
        m_logLines << line;
    }
    // Moves the caret to the last line and scrolls to it, so the newest outcome is in view.
    m_txtLog->setCaret(m_txtLog->lines() - 1, 0);
    m_txtLog->ensureLineVisible(m_txtLog->lines() - 1);
    // Keep the log painting while statements run, without taking clicks that would
    // re-enter the run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QStringList TfrmDDLExec::logLines() const
{
    return m_logLines;
}

// Escape and other rejects go through close(), so they meet the same checks in closeEvent.
void TfrmDDLExec::reject()
{
    close();
}

void TfrmDDLExec::closeEvent(QCloseEvent *event)
{
    // While a pass is under way the window cannot be closed.
    if (m_running) {
        event->ignore();
        return;
    }
    // A run that is still waiting is aborted only after the user confirms, and it then counts as
    // finished.
    if (!m_finished) {
        if (MsgBox(QStringLiteral("処理を中断しますか？"), VxMb::DestructiveQuestion) !=
            VxMb::IdYes) {
            event->ignore();
            return;
        }
        m_run->abort();
        m_finished = true;
    }
    // The placement is saved on each accepted close, whether the run finished or was aborted.
    saveDialogPlacement(this, QLatin1String(kPlacementKey));
    if (g_current == this)
        g_current = nullptr;
    // Not QDialog's handler: it calls reject(), which closes again, and a close inside a
    // close is refused, so the dialog would stay open.
    event->accept();
}
