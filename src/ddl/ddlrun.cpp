/*
 * Executes the statements split from a script one at a time through the connection, keeping a
 * cursor (m_next) and a result that later calls read and extend. run() moves the cursor past a
 * statement before executing it, so a failed statement is never retried by a further call, and
 * remainingScript() rebuilds script text from that same cursor. Each statement's lines go to the
 * log sink before execution, followed by the success mark or by the error mark and the server's
 * message lines. An abort exception from the OCI layer leaves run() unchanged, with the result
 * state as it was.
 */
#include "ddl/ddlrun.h"

#include "core/dbconnection.h"
#include "core/sqlsplit.h"
#include "oracle/ociabort.h"
#include "oracle/ociintf.h"

const QString TvxDDLRun::kSuccessMark = QStringLiteral("《正常終了》");
const QString TvxDDLRun::kErrorMark = QStringLiteral("《エラー》");
const QString TvxDDLRun::kCompleted = QStringLiteral("スクリプト実行が完了しました。");

QString TvxDDLRun::summaryLine(int failed)
{
    return QStringLiteral("エラー: %1 件").arg(failed);
}

QString TvxDDLRun::stoppedLine(int statementNumber)
{
    // The number is shown 1-based: a failure of statement number 2 (the third) is reported as 3.
    return QStringLiteral("%1 番目の文が失敗したため、残りの文は実行しません。")
        .arg(statementNumber + 1);
}

QList<QStringList> TvxDDLRun::statementsOf(const QStringList &script)
{
    QList<QStringList> statements;
    for (const VxSql::Statement &s : VxSql::splitStatements(script, VxSql::SeparatorRule::Exact)) {
        // Blank text is no statement; the server would only refuse it.
        if (!s.lines.join(QString()).trimmed().isEmpty())
            statements << s.lines;
    }
    return statements;
}

int TvxDDLRun::statementCount(const QStringList &script)
{
    return int(statementsOf(script).size());
}

TvxDDLRun::TvxDDLRun(DbConnection &connection, const QStringList &script,
                     const QSet<int> &mustSucceed)
    : m_connection(connection), m_statements(statementsOf(script)), m_mustSucceed(mustSucceed)
{
}

void TvxDDLRun::log(const QStringList &lines)
{
    if (m_sink)
        m_sink(lines);
}

TvxDDLResult::State TvxDDLRun::run(bool stopOnError)
{
    // A run that is finished, stopped or aborted returns its state without executing anything, so
    // calling run() again does no harm.
    if (isOver())
        return m_result.state;
    while (m_next < m_statements.size()) {
        const int number = int(m_next);
        // The cursor moves before execution, so after a failure with stopOnError the next run()
        // starts with the statement after the failed one.
        const QStringList &lines = m_statements[m_next++];
        log(lines);
        QString error;
        // Starts true so that every caught exception leaves it set; only a completed ExecStatement
        // clears it.
        bool failed = true;
        try {
            m_connection.ExecStatement(lines.join(QLatin1Char('\n')));
            failed = false;
        } catch (const EOCIAbort &) {
            // Rethrown untouched: the statement counts as neither succeeded nor failed, although
            // m_next has already moved past it.
            throw;
        } catch (const EOCIErrorBase &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (!failed) {
            ++m_result.succeeded;
            log({kSuccessMark, QString()});
            continue;
        }
        ++m_result.failed;
        // Only the first failure is recorded here; later failures only raise the count.
        if (m_result.firstFailed < 0) {
            m_result.firstFailed = number;
            m_result.firstError = error.trimmed();
        }
        QStringList out{kErrorMark};
        // The server's text comes framed by line breaks; the log shows its lines only.
        error.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        error.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Example: "\r\nmsg\r\n" becomes "\nmsg\n" and then "msg", which is logged as one line; an
        // empty message still yields one empty line from split.
        while (error.startsWith(QLatin1Char('\n')))
            error.remove(0, 1);
        while (error.endsWith(QLatin1Char('\n')))
            error.chop(1);
        out << error.split(QLatin1Char('\n'));
        out << QString();
        log(out);
        // Checked before stopOnError, so a failed must-succeed statement ends the run even when
        // stopOnError is false.
        if (m_mustSucceed.contains(number)) {
            // What follows depends on this statement (a drop after a backup): never run it.
            m_result.state = TvxDDLResult::Stopped;
            m_result.stoppedAt = number;
            m_result.stoppedStatement = lines.join(QLatin1Char('\n'));
            m_result.stoppedError = error;
            log({stoppedLine(number), summaryLine(m_result.failed)});
            return m_result.state;
        }
        // The state stays Waiting, so isOver() is false and the next run() continues.
        if (stopOnError)
            return m_result.state; // Waiting
    }
    // Reached only once the cursor has passed the last statement; a script with no statements
    // comes straight here with both counts at zero.
    m_result.state = TvxDDLResult::Finished;
    log({kCompleted, summaryLine(m_result.failed)});
    return m_result.state;
}

void TvxDDLRun::abort()
{
    // Only the state changes; a finished or stopped run keeps its state, and a statement already
    // executing is not interrupted.
    if (!isOver())
        m_result.state = TvxDDLResult::Aborted;
}

QStringList TvxDDLRun::remainingScript() const
{
    QStringList lines;
    // Each statement is followed by "/", so statementsOf() applied to this text yields the same
    // statements again.
    for (qsizetype i = m_next; i < m_statements.size(); ++i)
        lines << m_statements[i] << QStringLiteral("/");
    return lines;
}
