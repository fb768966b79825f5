#pragma once

// The run of the script window: every file of the execution list in order, split at
// "/" lines, each statement executed on the window's query (no bind variables, no
// result sets), and a log of what succeeded and what failed. A plain class: the window
// supplies where the log and the progress go, tests drive it without a window.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TvxOraQuery;

class TvxScriptRun
{
public:
    // One script of the execution list.
    struct Entry
    {
        QString path;
        // Set when the script's run begins, cleared at its first error.
        bool mark = false;
        // The run reached the script's end (Escape or a stop did not cut it short).
        bool reachedEnd = false;
        // Ended normally in the last run: it leaves the list when ScriptCompDel is on.
        bool completed() const { return mark && reachedEnd; }
    };

    enum Outcome {
        Finished,       // every script was run to its end
        StoppedAtError, // ScriptErrStop ended the run at an error
        Cancelled,      // Escape
        FileError,      // a script could not be read; fileError() says why
        ConnectionLost, // the server connection broke: nothing more can run
    };

    // Where a run ended short of its end: the script, the statement's number among the
    // script's statements and its first line (both from 1).
    struct Place
    {
        QString path;
        int statement = 0;
        int line = 0;
    };

    // Errors that end the session: whatever follows could only fail the same way.
    static bool isConnectionLost(int oraCode);

    struct Hooks
    {
        // Lines appended to the log; errorLine is the index among them of the line that
        // gets the error mark, or -1.
        std::function<void(const QStringList &lines, int errorLine)> log;
        // Script `index` of `count` begins.
        std::function<void(int index, int count)> progress;
    };

    // Log texts.
    static QString headingLine(const QString &path); // "スクリプト実行 [ path ]"
    static const QString kSuccessMark;               // "《正常終了》"
    static const QString kErrorMark;                 // "《エラー》"
    static const QString kOmitted;                   // "  -- (中略) --"
    static const QString kSelectRefused;             // "SELECT 文は処理対象外です。"
    // What a statement's error adds to the log: the statement (long ones shortened to
    // three lines, the omission line and the last line) and the error text.
    static QStringList errorLines(const QStringList &statement, const QString &error);
    // The message at the end of a run.
    static QString endMessage(int errors);
    // The same, telling for a run stopped by Escape the statement to resume at, and for
    // a lost connection the statement it was lost at.
    static QString endMessage(int errors, Outcome outcome, const Place &place);

    TvxScriptRun(TvxOraQuery *query, Hooks hooks = {});

    // Runs the entries' scripts in order; marks are reset first and set as described
    // at Entry. stopOnError: ScriptErrStop.
    Outcome run(QList<Entry> &entries, bool stopOnError);
    // With ScriptCompDel on, the entries that ended normally in the last run go.
    static void removeCompleted(QList<Entry> &entries);

    int errorCount() const { return m_errors; }
    int statementsRun() const { return m_statements; }
    QString fileError() const { return m_fileError; }
    // After Cancelled: the first statement not run; after ConnectionLost: the statement
    // whose run found the connection gone.
    Place place() const { return m_place; }

    // Reads a script file as lines (UTF-8, else Shift-JIS); throws when it cannot.
    static QStringList readScript(const QString &path);

private:
    enum StatementResult { Next, StopRun, LostRun };
    StatementResult runStatement(const QStringList &lines, Entry &entry, bool stopOnError);
    bool escape();
    void log(const QStringList &lines, int errorLine = -1);

    TvxOraQuery *m_query;
    Hooks m_hooks;
    int m_errors = 0;
    int m_statements = 0;
    QString m_fileError;
    Place m_place;
};
