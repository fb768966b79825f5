/*
 * Runs the script window's execution list. run reads each entry's file, logs a heading, splits the
 * lines into statements and hands each to runStatement, looking for Escape between statements at
 * most every 20 ms. runStatement strips remark lines, skips blank statements, executes the rest on
 * the query and logs the success mark, or the error mark followed by errorLines. An error clears
 * the entry's mark and is counted; the run then goes on, stops, or ends with a lost connection.
 * m_place is set before each statement, so it names that statement when the run ends short.
 */
#include "sql/scriptrun.h"

#include "core/sqllog.h"
#include "core/sqlsplit.h"
#include "core/textfile.h"
#include "oracle/ociabort.h"
#include "oracle/ociintf.h"
#include "oracle/ociquery.h"
#include "ui/escfilter.h"

#include <QElapsedTimer>
#include <QFile>

#include <stdexcept>

namespace {

// Milliseconds between two looks at pending input: handling input (and the repaints
// it brings) costs more than a small statement.
constexpr qint64 kInputInterval = 20;

// The query component's refusal of a statement that returns rows.
const QString kRowsRefusal = QStringLiteral("内部エラー($173)");

} // namespace

const QString TvxScriptRun::kSuccessMark = QStringLiteral("《正常終了》");
const QString TvxScriptRun::kErrorMark = QStringLiteral("《エラー》");
const QString TvxScriptRun::kOmitted = QStringLiteral("  -- (中略) --");
const QString TvxScriptRun::kSelectRefused = QStringLiteral("SELECT 文は処理対象外です。");

QString TvxScriptRun::headingLine(const QString &path)
{
    return QStringLiteral("スクリプト実行 [ ") + path + QStringLiteral(" ]");
}

QStringList TvxScriptRun::errorLines(const QStringList &statement, const QString &error)
{
    QStringList lines;
    if (statement.size() > 4)
        lines << statement.mid(0, 3) << kOmitted << statement.last();
    else
        lines << statement;
    // The component's refusal of a row-returning statement is replaced by kSelectRefused, and its
    // own text is dropped.
    if (error.contains(kRowsRefusal)) {
        lines << kSelectRefused;
        return lines;
    }
    // The server's text comes framed by line breaks; the log shows its lines only.
    QString text = error;
    // CR LF and lone CR become LF first, so "\r\nORA-...\r\n" leaves one line and no empty lines
    // at either end; blank lines inside are kept.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    lines << text.split(QLatin1Char('\n'));
    return lines;
}

QString TvxScriptRun::endMessage(int errors)
{
    QString text = QStringLiteral("スクリプトの実行を終了しました。");
    if (errors > 0)
        text += QStringLiteral("\r\n( ") + QString::number(errors) +
                QStringLiteral("個のエラーが発生しました )");
    return text;
}

bool TvxScriptRun::isConnectionLost(int oraCode)
{
    // End-of-file on the channel, not connected, not logged on, session killed.
    return oraCode == 3113 || oraCode == 3114 || oraCode == 1012 || oraCode == 28;
}

// Only ConnectionLost and a Cancelled run with a known path add the place; every other outcome
// gives the plain message.
QString TvxScriptRun::endMessage(int errors, Outcome outcome, const Place &place)
{
    const QString where = QStringLiteral("[ %1 ] の %2 番目の文 (%3 行目)")
                              .arg(place.path)
                              .arg(place.statement)
                              .arg(place.line);
    if (outcome == ConnectionLost)
        return QStringLiteral(
                   "データベースとの接続が切断されたため、スクリプトの実行を中止しました。"
                   "\r\n切断を検出した文: ") +
               where + QStringLiteral("\r\n\r\n") + endMessage(errors);
    if (outcome == Cancelled && !place.path.isEmpty())
        return endMessage(errors) +
               QStringLiteral("\r\n\r\nEsc キーにより中断しました。次に実行する文: ") + where;
    return endMessage(errors);
}

TvxScriptRun::TvxScriptRun(TvxOraQuery *query, Hooks hooks)
    : m_query(query), m_hooks(std::move(hooks))
{
}

QStringList TvxScriptRun::readScript(const QString &path)
{
    // Nothing of a script is run in a form other than the file's: a NUL or a byte no
    // encoding reads refuses the whole file before its first statement.
    QString text, error;
    // The reader's message becomes the exception text, which run stores as fileError().
    if (!readTextFileChecked(path, text, error))
        throw std::runtime_error(error.toStdString());
    return SqlLog::splitLines(text);
}

void TvxScriptRun::log(const QStringList &lines, int errorLine)
{
    if (m_hooks.log)
        m_hooks.log(lines, errorLine);
}

TvxScriptRun::Outcome TvxScriptRun::run(QList<Entry> &entries, bool stopOnError)
{
    m_errors = 0;
    m_statements = 0;
    m_fileError.clear();
    // Marks of an earlier run say nothing about this one.
    for (Entry &e : entries) {
        e.mark = false;
        e.reachedEnd = false;
    }
    // Clears an Escape pressed before the run, so only a press during it cancels.
    EscReset();
    QElapsedTimer sinceInput;
    sinceInput.start();
    const int count = int(entries.size());
    for (int i = 0; i < count; ++i) {
        Entry &entry = entries[i];
        QStringList lines;
        try {
            lines = readScript(entry.path);
        } catch (const std::exception &e) {
            m_fileError = QString::fromUtf8(e.what());
            // The unreadable entry keeps mark false, since mark is set only after a successful
            // read; entries after it keep their reset marks.
            return FileError;
        }
        entry.mark = true;
        log({QString(), headingLine(entry.path)});
        if (m_hooks.progress)
            m_hooks.progress(i, count);
        int number = 0;
        for (const VxSql::Statement &s : VxSql::splitStatements(lines)) {
            // Blank statements are numbered too, so the number counts every split statement; the
            // line is made 1-based.
            m_place = {entry.path, ++number, s.firstLine + 1};
            // Escape ends the run before the next statement; the one in progress has run.
            if (sinceInput.elapsed() >= kInputInterval) {
                sinceInput.restart();
                // The statement at m_place has not run yet; it is the one to resume at.
                if (EscPressed()) {
                    EscReset();
                    return Cancelled;
                }
            }
            switch (runStatement(s.lines, entry, stopOnError)) {
            case StopRun:
                return StoppedAtError;
            case LostRun:
                return ConnectionLost;
            case Next:
                break;
            }
        }
        // Reached only when no statement returned early.
        entry.reachedEnd = true;
    }
    return Finished;
}

TvxScriptRun::StatementResult TvxScriptRun::runStatement(const QStringList &lines, Entry &entry,
                                                         bool stopOnError)
{
    QStringList statement = lines;
    VxSql::StripRemarkLines(statement);
    bool empty = true;
    // Any character above code 32 makes the statement non-blank; blank ones are neither sent nor
    // counted.
    for (const QString &line : statement)
        for (const QChar c : line)
            if (c.unicode() > 32) {
                empty = false;
                break;
            }
    if (empty)
        return Next;
    ++m_statements;
    QString error;
    bool lost = false;
    try {
        m_query->Close();
        m_query->SetSQL(statement);
        m_query->ExecSQL();
        log({kSuccessMark});
        return Next;
    } catch (const EOCIAbort &) {
        // An abort leaves run entirely, without a log line, a count or an outcome.
        throw;
    } catch (const EOCINativeError &e) {
        error = e.message();
        lost = isConnectionLost(e.errorCode());
    } catch (const EOCIErrorBase &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    QStringList out{kErrorMark};
    out << errorLines(statement, error);
    // Index 0 puts the error mark on kErrorMark, the first line logged.
    log(out, 0);
    // Clearing the mark keeps the entry from counting as completed.
    entry.mark = false;
    ++m_errors;
    // A lost connection ends the run even when stopOnError is off.
    if (lost)
        return LostRun;
    return stopOnError ? StopRun : Next;
}

void TvxScriptRun::removeCompleted(QList<Entry> &entries)
{
    // Walking backward keeps the indices still to visit valid after each removal.
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].completed())
            entries.removeAt(i);
}
