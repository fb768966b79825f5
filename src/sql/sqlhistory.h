#pragma once

// Where the SQL window stands in the SQL log: -1 before the newest entry (a new text),
// 0 the newest. A run records the editor text only when it changed since it was
// loaded or last run, so running a recalled entry unchanged adds nothing.

#include <QStringList>

#include <optional>

class SqlLog;

class TvxSqlHistory
{
public:
    explicit TvxSqlHistory(SqlLog &log) : m_log(log) {}

    int index() const { return m_index; }
    // A run: records the text when modified (the index goes to the new entry).
    // Throws what the log throws; the index is then unchanged.
    void recordRun(const QStringList &lines, bool modified);
    // The text to load into the editor, or nothing when the position does not move.
    // An entry whose file is missing or unreadable loads as an empty text.
    std::optional<QStringList> previous();
    std::optional<QStringList> next();
    // The entry chosen in the log list.
    QStringList select(int position);

private:
    QStringList entry(int position) const;

    SqlLog &m_log;
    int m_index = -1;
};
