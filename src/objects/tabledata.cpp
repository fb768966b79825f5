/*
 * Turns the data page's condition grid into one SELECT statement and keeps the free-condition
 * history. buildSelect quotes the owner, table and displayed columns, joins the bounds and free
 * text with AND, and renumbers the sort cells in place so the grid shows the order actually used.
 * mergeRows carries a column's cells across a reload, and loadHistory and rememberCondition read
 * and save the history through LoadHistory and SaveHistory.
 */
#include "objects/tabledata.h"

#include "core/vxtext.h"

#include <algorithm>

TvxTableDataQuery::TvxTableDataQuery(const QString &owner, const QString &table, bool view)
    : m_owner(owner), m_table(table), m_view(view)
{
}

namespace {

// Always double-quoted, whatever the name looks like: the data page must reach
// lower-case and reserved names alike.
QString doubleQuoted(const QString &name)
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

struct SortEntry
{
    int order;
    int row;
    bool descending;
};

} // namespace

QString TvxTableDataQuery::buildSelect(const QList<TvxDataColumn> &displayed,
                                       QList<TvxWhereRow> &rows, const QString &freeCondition) const
{
    QStringList fields;
    for (const TvxDataColumn &c : displayed) {
        const QString q = doubleQuoted(c.name);
        // The result grid cannot show fractional seconds of a fetched timestamp.
        fields << (!m_view && c.type.startsWith(QLatin1String("TIMESTAMP"))
                       ? QStringLiteral("TO_CHAR(") + q + QStringLiteral(") ") + q
                       : q);
    }
    // A table gets ROWID as its last field, and a view gets none.
    if (!m_view)
        fields << QStringLiteral("ROWID");
    QString sql = QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + doubleQuoted(m_owner) + u'.' + doubleQuoted(m_table);

    QStringList conditions;
    // Bounds are used as SQL text as typed. A row with both empty is skipped, equal bounds give =,
    // two bounds give BETWEEN, and one gives >= or <=. Example: lower 10 and upper 20 give "name
    // BETWEEN 10 AND 20".
    for (const TvxWhereRow &r : rows) {
        const QString lower = r.lower.trimmed(), upper = r.upper.trimmed();
        if (lower.isEmpty() && upper.isEmpty())
            continue;
        const QString name = QuoteName(r.name);
        if (lower == upper)
            conditions << name + QStringLiteral(" = ") + lower;
        else if (!lower.isEmpty() && !upper.isEmpty())
            conditions << name + QStringLiteral(" BETWEEN ") + lower + QStringLiteral(" AND ") +
                              upper;
        else if (!lower.isEmpty())
            conditions << name + QStringLiteral(" >= ") + lower;
        else
            conditions << name + QStringLiteral(" <= ") + upper;
    }
    // The free condition is joined with AND after all bound conditions.
    if (!freeCondition.trimmed().isEmpty())
        conditions << freeCondition.trimmed();
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));

    QList<SortEntry> sorts;
    // Only ASCII digits of a sort cell count, and a cell without any is cleared and left out of
    // the ORDER BY.
    for (int i = 0; i < rows.size(); ++i) {
        QString digits;
        for (QChar ch : rows[i].sort)
            if (ch.isDigit() && ch.unicode() < 128)
                digits += ch;
        if (digits.isEmpty()) {
            rows[i].sort.clear();
            continue;
        }
        // More digits than an int holds still sort after every smaller number.
        bool ok = false;
        // Example: "1234567890" has 10 digits, so order becomes 999999999 whatever its last nine
        // digits read.
        int order = digits.right(9).toInt(&ok);
        if (digits.size() > 9)
            order = 999999999;
        sorts.append({order, i, rows[i].sort.contains(QLatin1String("DESC"), Qt::CaseInsensitive)});
    }
    // stable_sort keeps grid order between equal numbers. Example: cells "2 desc", "1" and "x" on
    // rows A, B and C give ORDER BY B,A DESC, and the cells become A "2 DESC", B "1" and C empty.
    std::stable_sort(sorts.begin(), sorts.end(),
                     [](const SortEntry &a, const SortEntry &b) { return a.order < b.order; });
    QStringList keys;
    for (int i = 0; i < sorts.size(); ++i) {
        const SortEntry &s = sorts[i];
        const QString desc = s.descending ? QStringLiteral(" DESC") : QString();
        keys << QuoteName(rows[s.row].name) + desc;
        rows[s.row].sort = QString::number(i + 1) + desc;
    }
    if (!keys.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + keys.join(u',');
    return sql;
}

QList<TvxWhereRow> TvxTableDataQuery::mergeRows(const QStringList &columnNames,
                                                const QList<TvxWhereRow> &previous)
{
    QList<TvxWhereRow> rows;
    for (const QString &name : columnNames) {
        // A name not seen before gets empty bounds and sort, and otherwise the first earlier row
        // with that name is copied whole. Order follows columnNames, so dropped columns vanish.
        TvxWhereRow row{name, {}, {}, {}};
        for (const TvxWhereRow &p : previous)
            if (p.name == name) {
                row = p;
                break;
            }
        rows << row;
    }
    return rows;
}

QStringList TvxTableDataQuery::loadHistory() const
{
    QStringList list;
    LoadHistory(m_owner, m_table, list);
    return list;
}

bool TvxTableDataQuery::rememberCondition(QStringList &history, const QString &condition) const
{
    const QString c = condition.trimmed();
    if (c.isEmpty())
        return false;
    // A repeated condition moves to the top instead of being listed twice, and an empty one is not
    // saved and returns false.
    history.removeAll(c);
    history.prepend(c);
    return SaveHistory(m_owner, m_table, history);
}
