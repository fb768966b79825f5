#pragma once

// The statement of the table window's data page: the displayed columns, the bounds and
// sort cells of the condition grid and the free condition, with the free condition's
// history kept in <TempDir><owner>.<name>.whe. No widgets: the window copies its grid
// into the rows and the rewritten sort cells back.

#include <QList>
#include <QString>
#include <QStringList>

struct TvxDataColumn
{
    QString name, type;
};

// One row of the condition grid.
struct TvxWhereRow
{
    QString name, lower, upper, sort;
    bool operator==(const TvxWhereRow &) const = default;
};

class TvxTableDataQuery
{
public:
    // A view's statement selects its columns as they are: no row identifier (a view has
    // none to write back through) and no conversion of timestamps.
    TvxTableDataQuery(const QString &owner, const QString &table, bool view = false);

    // The SELECT of the displayed columns with the row identifier last, the bound
    // conditions, the free condition and the ORDER BY of the sort cells. The sort cells
    // of `rows` are rewritten as 1, 2, ... in sort order, " DESC" where descending, and
    // cells without a number are emptied.
    QString buildSelect(const QList<TvxDataColumn> &displayed, QList<TvxWhereRow> &rows,
                        const QString &freeCondition) const;

    // The rows of a reloaded column list: a column of a name seen before keeps its
    // bounds and sort cell.
    static QList<TvxWhereRow> mergeRows(const QStringList &columnNames,
                                        const QList<TvxWhereRow> &previous);

    // The free condition history: read from the file (empty when there is none), and a
    // condition moved to the top, cut to the limit and written back.
    QStringList loadHistory() const;
    bool rememberCondition(QStringList &history, const QString &condition) const;

private:
    QString m_owner, m_table;
    bool m_view = false;
};
