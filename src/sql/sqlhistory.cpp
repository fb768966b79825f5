/*
 * Keeps the SQL window's position in the log: a modified run records and returns to 0, previous
 * steps toward older entries, next steps back to -1, and select jumps.
 */
#include "sql/sqlhistory.h"

#include "core/sqllog.h"

void TvxSqlHistory::recordRun(const QStringList &lines, bool modified)
{
    if (!modified)
        return;
    m_log.Record(lines);
    // Set only after Record returns, so a throw leaves the index as it was.
    m_index = 0;
}

std::optional<QStringList> TvxSqlHistory::previous()
{
    if (m_index >= m_log.count() - 1)
        return std::nullopt;
    ++m_index;
    return entry(m_index);
}

std::optional<QStringList> TvxSqlHistory::next()
{
    if (m_index < 0)
        return std::nullopt;
    --m_index;
    // Before the newest entry there is nothing: the editor is left empty.
    if (m_index < 0)
        return QStringList();
    return entry(m_index);
}

QStringList TvxSqlHistory::select(int position)
{
    m_index = position;
    return entry(position);
}

QStringList TvxSqlHistory::entry(int position) const
{
    return m_log.lines(position).value_or(QStringList());
}
