#pragma once

// One press of the SQL window's execute action on the result page: the editor text
// split at "/" lines, each statement run on the window's query, a result dialog after
// every statement other than a query, an error dialog that may let the run go on, the
// elapsed time in the message panel, and DBMS_OUTPUT of typed PL/SQL blocks collected.
// Between statements pending input is looked at, so Escape stops a long run after the
// statement in progress. A plain class: the window supplies what it shows through the
// hooks, and tests drive it without a window.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class TvxOraQuery;
class TvxBindValues;

class TvxSqlRunLoop
{
public:
    enum Outcome {
        Finished,        // every statement ran (or failed and the user went on)
        StoppedAtError,  // the user did not tick "continue" after an error
        StoppedForBinds, // bind values must be typed first
        Cancelled,       // Escape between two statements
    };

    // What the user is told after a statement, in a box closed with OK.
    enum Message {
        ErrorMessage,  // a statement failed: the server's text (a warning)
        ResultMessage, // a statement other than a query ran: the rows it touched
    };

    struct Hooks
    {
        // Before each statement closes and prepares the query again.
        std::function<void()> beforeStatement;
        // A query is about to open with this text as the result frame's base SQL; the
        // answer says whether its rows may be edited (the frame's edit toggle).
        std::function<bool(const QString &baseSql)> beforeOpen;
        // The query is open (the frame shows it).
        std::function<void(TvxOraQuery *query)> afterOpen;
        // A statement other than a query runs: the frame forgets its base SQL.
        std::function<void()> clearBaseSql;
        // The query was opened read-only: the frame's edit toggle goes up.
        std::function<void()> releaseEditToggle;
        // The main window's message panel.
        std::function<void(const QString &text)> status;
        // A statement failed: the editor selects its lines (0-based, inclusive).
        std::function<void(int firstLine, int lastLine)> selectStatement;
        // A statement failed where the server says: the editor's caret goes to that line
        // and column (0-based) instead of selecting the statement.
        std::function<void(int line, int column)> errorAt;
        // DBMS_OUTPUT lines a PL/SQL block wrote.
        std::function<void(const QStringList &lines)> output;
        // Tells the user; with a check caption the box offers that check box, shown
        // ticked as `checked` says. The answer is the check box's state when the box was
        // closed (`checked` when there was none). Without this hook nothing is shown and
        // the checks keep their state, so an error ends the run.
        std::function<bool(Message kind, const QString &text, const QString &checkCaption,
                           bool checked)>
            message;
    };

    static QString resultText(int rows);
    static QString elapsedText(qint64 milliseconds);
    static QString cancelledText();
    static const QString &suppressCaption();
    static const QString &continueCaption();

    // binds: the window's bind grid values; may be null (a statement with binds stops).
    TvxSqlRunLoop(TvxOraQuery *query, TvxBindValues *binds, Hooks hooks = {});

    // Runs the text's statements; the continue and suppress flags start false. The
    // lines begin at line firstLine of the editor (a selection, or one statement), which
    // is what the hooks are told of lines.
    Outcome run(const QStringList &lines, int firstLine = 0);

    // Where in the statement's lines the server's byte offset into the sent text lies:
    // {line, column}, both 0-based, the line counted from the first of `lines`;
    // {-1, -1} when the offset is 0 (no place named).
    static std::pair<int, int> errorPosition(const QString &sentText, int skippedLines,
                                             int byteOffset);

    // After a run: the statements sent to the server, whether they failed or not.
    int statementsRun() const { return m_statementsRun; }
    // The bytes of DBMS_OUTPUT buffer each block gets (setting OutputBuf); 0 leaves
    // DBMS_OUTPUT alone.
    void setOutputBuffer(int bytes) { m_outputBuffer = bytes; }
    // Whether pending input is looked at between statements (Escape stops the run).
    void setEscapeCheck(bool on) { m_escapeCheck = on; }

private:
    enum StatementResult { Next, Stop, StopForBinds };
    StatementResult runStatement(const QStringList &lines, int firstLine, int endLine, int lastLine,
                                 int lineOffset);
    bool tell(Message kind, const QString &text, const QString &checkCaption, bool checked);
    void enableOutput();
    QStringList takeOutput();

    TvxOraQuery *m_query;
    TvxBindValues *m_binds;
    Hooks m_hooks;
    bool m_continue = false;
    bool m_suppress = false;
    bool m_outputEnabled = false;
    bool m_escapeCheck = true;
    int m_outputBuffer = 0;
    int m_statementsRun = 0;
};
