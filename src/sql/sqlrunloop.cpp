/*
 * Runs editor text as a sequence of statements: run() splits the lines, hands each statement to
 * runStatement, and runStatement drives a TvxSqlStatementRun on the shared query and reports
 * everything through the hooks. Each statement ends one of three ways. A failure shows an error
 * box that can offer to continue, and the caret goes to the server's position. An opened query
 * gets its large-object fields made read-only. An executed statement has its DBMS_OUTPUT collected
 * and a result box shown unless suppressed. m_continue and m_suppress carry the user's check-box
 * answers from one statement to the next and are reset at each run(). enableOutput and takeOutput
 * are paired through m_outputEnabled.
 */
#include "sql/sqlrunloop.h"

#include "core/dbmsoutput.h"
#include "core/settings.h"
#include "core/sqlsplit.h"
#include "oracle/ociintf.h"
#include "oracle/ociquery.h"
#include "sql/bindgrid.h"
#include "sql/sqlrun.h"
#include "ui/escfilter.h"

#include <QElapsedTimer>
#include <QTime>

#include <exception>

namespace {

// OCI errors carry their own message text; any other exception falls back to what(), read as
// UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *oci = dynamic_cast<const EOCIErrorBase *>(&error))
        return oci->message();
    return QString::fromUtf8(error.what());
}

// Milliseconds between two looks at pending input during a run.
constexpr qint64 kInputInterval = 20;

// Only these two statement types count as PL/SQL blocks, and only they get DBMS_OUTPUT enabled in
// beforeRun.
bool isBlock(int statementType)
{
    return statementType == OCI_STMT_BEGIN || statementType == OCI_STMT_DECLARE;
}

} // namespace

QString TvxSqlRunLoop::resultText(int rows)
{
    return QStringLiteral(" SQLを実行しました。\n(対象：") + QString::number(rows) +
           QStringLiteral(" レコード )");
}

QString TvxSqlRunLoop::elapsedText(qint64 milliseconds)
{
    // Uses the process's long time format, with HH:mm:ss when that is empty.
    QString format = processFormats().LongTimeFormat;
    if (format.isEmpty())
        format = QStringLiteral("HH:mm:ss");
    // A run longer than a day still shows its hours rather than wrapping to zero.
    const qint64 seconds = milliseconds / 1000;
    // QTime wraps at midnight, so a day or more is formatted by hand: 90061000 ms is 90061 s,
    // giving 25 hours, 1 minute and 1 second, shown as "処理時間：25:01:01".
    if (seconds >= 24 * 3600)
        return QStringLiteral("処理時間：%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Under a day, the seconds are added to midnight and formatted, so 3723000 ms gives 01:02:03
    // with the default format.
    return QStringLiteral("処理時間：") + QTime(0, 0).addSecs(int(seconds)).toString(format);
}

QString TvxSqlRunLoop::cancelledText()
{
    return QStringLiteral("処理を中断しました。");
}

// A function-local static, so the returned reference stays valid for the program's life.
const QString &TvxSqlRunLoop::suppressCaption()
{
    static const QString caption = QStringLiteral("以降の結果ダイアログを表示しない");
    return caption;
}

const QString &TvxSqlRunLoop::continueCaption()
{
    static const QString caption = QStringLiteral("処理を続行する");
    return caption;
}

TvxSqlRunLoop::TvxSqlRunLoop(TvxOraQuery *query, TvxBindValues *binds, Hooks hooks)
    : m_query(query), m_binds(binds), m_hooks(std::move(hooks))
{
}

std::pair<int, int> TvxSqlRunLoop::errorPosition(const QString &sentText, int skippedLines,
                                                 int byteOffset)
{
    // Zero or a negative offset means the server named no place, so the caller selects the whole
    // statement instead.
    if (byteOffset <= 0)
        return {-1, -1};
    // The server counts bytes of the text as sent (UTF-8); the editor counts characters.
    const QString before = QString::fromUtf8(sentText.toUtf8().left(byteOffset));
    // Column is counted in characters from the last line break before the offset. With "SELECT
    // *\nFROM x" and offset 12, `before` is "SELECT *\nFRO", the break is at 8, lineStart is 9,
    // and the column is 3.
    const int lineStart = int(before.lastIndexOf(QLatin1Char('\n'))) + 1;
    // The line adds the lines the runner skipped before the sent text; with skippedLines 2, the
    // example above gives {3, 3}.
    return {skippedLines + int(before.count(QLatin1Char('\n'))), int(before.size()) - lineStart};
}

TvxSqlRunLoop::Outcome TvxSqlRunLoop::run(const QStringList &lines, int firstLine)
{
    // The check-box answers and the counter belong to one run, so an earlier run's "continue" or
    // "suppress" never carries over.
    m_continue = false;
    m_suppress = false;
    m_statementsRun = 0;
    // An Escape pressed before this run started must not cancel it.
    if (m_escapeCheck)
        EscReset();
    // Index of the last line of the text, with 0 for an empty list. runStatement compares a
    // statement's endLine with it to tell whether another statement follows.
    const int lastLine = std::max(0, int(lines.size()) - 1);
    const QList<VxSql::Statement> statements = VxSql::splitStatements(lines);
    QElapsedTimer sinceInput;
    sinceInput.start();
    for (int i = 0; i < statements.size(); ++i) {
        const VxSql::Statement &s = statements[i];
        const StatementResult result =
            runStatement(s.lines, s.firstLine, s.endLine, lastLine, firstLine);
        // Missing bind values end the whole run; the remaining statements are not attempted.
        if (result == StopForBinds)
            return StoppedForBinds;
        // Stop comes from an error where the user did not choose to go on, or from an error in the
        // last statement.
        if (result == Stop)
            return StoppedAtError;
        // Escape pressed while the statement ran (or now pending) ends the run here.
        // Pending input is looked at every few milliseconds rather than after every
        // statement: handling it (and the repaints it brings) costs more than a small
        // statement.
        if (!m_escapeCheck || i + 1 >= statements.size() || sinceInput.elapsed() < kInputInterval)
            continue;
        // The interval restarts only when input is actually polled.
        sinceInput.restart();
        // poll() delivers pending events while holding back user input, and reports whether Escape
        // was noted.
        if (TvxEscFilter::instance()->poll()) {
            // The press is forgotten so it does not also cancel the next run.
            EscReset();
            if (m_hooks.status)
                m_hooks.status(cancelledText());
            return Cancelled;
        }
    }
    return Finished;
}

TvxSqlRunLoop::StatementResult TvxSqlRunLoop::runStatement(const QStringList &lines, int firstLine,
                                                           int endLine, int lastLine,
                                                           int lineOffset)
{
    // A fresh runner for each statement; it shares the loop's query and bind values.
    TvxSqlStatementRun runner(m_query, m_binds);
    // Stays true unless beforeRun sees a SELECT and the beforeOpen hook allows editing; it is read
    // again when the query has opened.
    bool readOnly = true;
    // Called by the runner with the statement type just before the statement is sent, so
    // m_statementsRun counts statements sent even if they then fail.
    runner.beforeRun = [&](int type) {
        ++m_statementsRun;
        if (type == OCI_STMT_SELECT) {
            const bool editable =
                m_hooks.beforeOpen ? m_hooks.beforeOpen(m_query->sentText()) : false;
            readOnly = !editable;
            // Set on the query before it opens, so the open itself honours it.
            m_query->ReadOnly = readOnly;
            return;
        }
        // Any statement other than a query makes the frame forget its base SQL, and a block
        // additionally gets DBMS_OUTPUT enabled before it runs.
        if (m_hooks.clearBaseSql)
            m_hooks.clearBaseSql();
        if (isBlock(type))
            enableOutput();
    };

    if (m_hooks.beforeStatement)
        m_hooks.beforeStatement();
    QElapsedTimer timer;
    timer.start();
    TvxSqlStatementRun::Outcome outcome = TvxSqlStatementRun::Skipped;
    try {
        outcome = runner.run(lines);
    } catch (const EOCIAbort &) {
        throw;
    } catch (const std::exception &error) {
        if (m_hooks.status)
            m_hooks.status(elapsedText(timer.elapsed()));
        // What the block wrote before it failed is shown too; a session that broke has
        // nothing more to give.
        QStringList output;
        try {
            output = takeOutput();
        } catch (const std::exception &) {
        }
        if (!output.isEmpty() && m_hooks.output)
            m_hooks.output(output);
        // Only native server errors carry a parse offset; other failures fall back to selecting
        // the statement.
        const auto *native = dynamic_cast<const EOCINativeError *>(&error);
        const auto [line, column] = native
                                        ? errorPosition(m_query->sentText(), runner.skippedLines(),
                                                        native->parseErrorOffset())
                                        : std::pair<int, int>{-1, -1};
        if (line >= 0 && m_hooks.errorAt)
            m_hooks.errorAt(lineOffset + firstLine + line, column);
        else if (m_hooks.selectStatement)
            m_hooks.selectStatement(lineOffset + firstLine, lineOffset + endLine);
        // The last statement has nothing to go on to, so its box asks nothing.
        const bool more = endLine != lastLine;
        // The last statement gets an empty caption and so no check box; tell then gives back
        // m_continue as it was.
        const bool goOn =
            tell(ErrorMessage, errorText(error), more ? continueCaption() : QString(), m_continue);
        if (more)
            m_continue = goOn;
        // An error in the last statement always yields Stop, so run reports StoppedAtError even
        // though nothing was left to run.
        return more && m_continue ? Next : Stop;
    }

    switch (outcome) {
    case TvxSqlStatementRun::Skipped:
        // A statement the runner did not send leaves the run going.
        return Next;
    case TvxSqlStatementRun::NeedsBinds:
        // The status shows the bind prompt, and run returns StoppedForBinds.
        if (m_hooks.status)
            m_hooks.status(TvxBindValues::prompt());
        return StopForBinds;
    case TvxSqlStatementRun::Opened:
        if (m_hooks.status)
            m_hooks.status(elapsedText(timer.elapsed()));
        // Large objects are never written back from the grid.
        for (int i = 0; i < m_query->FieldCount(); ++i) {
            // Only CLOB, BLOB and the two file types are made read-only; every other field keeps
            // the editability set before opening.
            TOCIField *field = m_query->Fields(i);
            const TOCIVarDataType t = field->OType();
            if (t == otCLOB || t == otBLOB || t == otCFile || t == otBFile)
                field->ReadOnly = true;
        }
        if (m_hooks.afterOpen)
            m_hooks.afterOpen(m_query);
        // The result decides too: a query that cannot be written stays read-only.
        if ((readOnly || m_query->ReadOnly) && m_hooks.releaseEditToggle)
            m_hooks.releaseEditToggle();
        return Next;
    case TvxSqlStatementRun::Executed:
        break;
    }

    // Only the Executed case reaches here.
    if (m_hooks.status)
        m_hooks.status(elapsedText(timer.elapsed()));
    // Empty unless this statement was a block whose DBMS_OUTPUT enabling succeeded.
    const QStringList output = takeOutput();
    if (!output.isEmpty() && m_hooks.output)
        m_hooks.output(output);
    // Once the user ticks "do not show", no more result boxes appear for the rest of this run.
    if (!m_suppress) {
        const bool more = endLine != lastLine;
        const bool suppress = tell(ResultMessage, resultText(runner.rowsAffected()),
                                   more ? suppressCaption() : QString(), m_suppress);
        // The answer is kept only when a later statement could use it.
        if (more)
            m_suppress = suppress;
    }
    return Next;
}

bool TvxSqlRunLoop::tell(Message kind, const QString &text, const QString &checkCaption,
                         bool checked)
{
    // Without a message hook the check state comes back unchanged. m_continue then stays false, so
    // any error ends the run.
    return m_hooks.message ? m_hooks.message(kind, text, checkCaption, checked) : checked;
}

void TvxSqlRunLoop::enableOutput()
{
    // A buffer size of 0 leaves DBMS_OUTPUT untouched, so takeOutput stays a no-op too.
    if (m_outputBuffer <= 0)
        return;
    // A separate query on the same database, so the window's query and its sent text are not
    // disturbed.
    TvxOraQuery enable;
    enable.SetDatabaseName(m_query->DatabaseName());
    enable.ParamCheck = false;
    enable.SetSQL(QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(%1); END;").arg(m_outputBuffer));
    // A server without the package still runs the block; it just shows no output.
    try {
        enable.ExecSQL();
        // Set only when the enable block succeeded; takeOutput reads and disables only in that
        // case.
        m_outputEnabled = true;
    } catch (const EOCIErrorBase &) {
    }
}

QStringList TvxSqlRunLoop::takeOutput()
{
    QStringList lines;
    // Nothing to read for non-blocks or when enabling failed.
    if (!m_outputEnabled)
        return lines;
    // Cleared before reading, so a throw from readLines or from DISABLE still leaves the flag off
    // for the next statement.
    m_outputEnabled = false;
    DbmsOutput::readLines(m_query->DatabaseName(), lines);
    TvxOraQuery disable;
    disable.SetDatabaseName(m_query->DatabaseName());
    disable.ParamCheck = false;
    // Output is switched off again after each block; the next block enables it afresh.
    disable.SetSQL(QStringLiteral("BEGIN DBMS_OUTPUT.DISABLE; END;"));
    disable.ExecSQL();
    return lines;
}
