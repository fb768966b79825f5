#pragma once

// The execution of a generated DDL script: every statement is logged with its outcome
// while it runs on the connection. After an error the run waits ("継続" goes on with
// the next statement) unless the user chose to go on; a statement the caller marked as
// one that must succeed ends the run when it fails.

#include "ddl/ddlrun.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>

class QCheckBox;
class QPushButton;
class TvxEditor;
class VxConnection;

class TfrmDDLExec : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "LOG";

    // Opens the dialog (one at a time: wait with WaitForExecution first) and runs the
    // script on the connection's main session. Returns when the run is over or waits
    // after an error; the result says what failed, and a caller runs its after-steps
    // only when result.ok(). Errors of statements are logged, not thrown.
    // notes: lines the log starts with (what the caller kept before the run).
    static TvxDDLResult Execute(VxConnection *connection, const QStringList &script,
                                const QSet<int> &mustSucceed = {}, const QStringList &notes = {});
    // Returns once no execution dialog is open, handling events meanwhile.
    static void WaitForExecution();
    // The open execution dialog, if any.
    static TfrmDDLExec *current();
    // Statements without error and failed ones of the last execution (reset when a
    // dialog opens).
    static int successCount();
    static int failureCount();

    TfrmDDLExec(VxConnection *connection, const QStringList &script, const QSet<int> &mustSucceed,
                QWidget *parent = nullptr);
    ~TfrmDDLExec() override;

    // Runs from the next statement; "継続" calls it.
    void runScript();
    const TvxDDLResult &result() const { return m_run->result(); }
    bool isFinished() const { return m_finished; }
    QStringList logLines() const;
    // Lines of the caller's own for the log (what a failure left, where).
    void addNote(const QStringList &lines) { appendLog(lines); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void appendLog(const QStringList &lines);

    std::unique_ptr<TvxDDLRun> m_run;
    TvxEditor *m_txtLog;
    QCheckBox *m_chkErrorStop;
    QPushButton *m_btnOK, *m_btnCancel;
    bool m_finished = false;
    bool m_running = false;
    QStringList m_logLines;
};
