#pragma once

// Runs a generated DDL script statement by statement on a connection and logs each
// statement with its outcome. Plain class: the execution dialog shows its log, tests
// and text tools use it directly.
//
// Generated scripts end every statement with a line that is exactly "/"; a line " /"
// belongs to the object text (a PL/SQL body) and does not split.

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;

// What a run has done so far; the caller of an execution decides by it whether its
// after-steps (dropping a backup, saving the after-copy, ...) may run.
struct TvxDDLResult
{
    enum State {
        Finished, // every statement was tried
        Waiting,  // not started, or stopped after an error: the rest may still run
        Stopped,  // a statement that had to succeed failed; the rest is never run
        Aborted,  // the user ended the run before the end
    };
    State state = Waiting;
    int succeeded = 0;
    int failed = 0;
    // The statement whose failure stopped the run for good (0-based number among the
    // script's statements), its text and the server's message; -1 when none did.
    int stoppedAt = -1;
    QString stoppedStatement;
    QString stoppedError;
    // The first statement that failed, whether or not it stopped the run; -1 when none.
    int firstFailed = -1;
    QString firstError;

    // Every statement ran, and none failed.
    bool ok() const { return state == Finished && failed == 0; }
};

class TvxDDLRun
{
public:
    // Log texts, as the execution dialog shows them.
    static const QString kSuccessMark; // "《正常終了》"
    static const QString kErrorMark;   // "《エラー》"
    static const QString kCompleted;   // "スクリプト実行が完了しました。"
    // "エラー: n 件"
    static QString summaryLine(int failed);
    // The line that tells where a statement that had to succeed stopped the run.
    static QString stoppedLine(int statementNumber);

    // The script's statements, in order: runs of lines between separator lines that are
    // exactly "/"; statements without text are left out. Numbers of statements (for
    // mustSucceed) count these.
    static QList<QStringList> statementsOf(const QStringList &script);
    // How many statements the script holds: the number the next appended statement gets.
    static int statementCount(const QStringList &script);

    // mustSucceed: numbers of statements whose failure ends the run whatever the
    // stop-on-error choice says (a backup before a drop).
    TvxDDLRun(DbConnection &connection, const QStringList &script,
              const QSet<int> &mustSucceed = {});

    // Receives every group of lines the run adds to its log.
    void setLogSink(std::function<void(const QStringList &lines)> sink)
    {
        m_sink = std::move(sink);
    }

    // Runs from the next statement. With stopOnError the run stops after the first
    // failure (state Waiting) and a further call continues with the statement after it;
    // a failed must-succeed statement stops it for good (state Stopped). At the end the
    // completion and summary lines are logged (state Finished).
    TvxDDLResult::State run(bool stopOnError);
    // The user ends the run before its end.
    void abort();

    const TvxDDLResult &result() const { return m_result; }
    // Nothing more will run: finished, stopped or aborted.
    bool isOver() const { return m_result.state != TvxDDLResult::Waiting; }
    // The statements not yet tried, as script lines (each followed by "/").
    QStringList remainingScript() const;
    int nextStatement() const { return int(m_next); }

private:
    void log(const QStringList &lines);

    DbConnection &m_connection;
    QList<QStringList> m_statements;
    QSet<int> m_mustSucceed;
    qsizetype m_next = 0;
    TvxDDLResult m_result;
    std::function<void(const QStringList &)> m_sink;
};
