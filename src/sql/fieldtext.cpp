/*
 * Builds the texts copied from a selection of tables and columns: comma-joined quoted name lists
 * and SELECT, INSERT and UPDATE skeletons. Aliases are asked through the caller's AliasAsker only
 * when two or more tables are selected. A cancelled alias box makes columnNames and selectText
 * return nothing. The owner prefix is left out for the connected user and for PUBLIC.
 */
#include "sql/fieldtext.h"

#include "core/vxtext.h"

#include <QHash>

namespace FieldText {

namespace {

// Separates the SET items of an UPDATE, so each column starts its own line.
const QString kCrLf = QStringLiteral("\r\n");

// Aliases of every table when there are several; empty map for one.
std::optional<QHash<QString, QString>> askAliases(const QStringList &tables, const AliasAsker &ask)
{
    // With zero or one table the empty map is returned and nothing is asked, so columnText falls
    // to its branches without aliases.
    QHash<QString, QString> aliases;
    if (tables.size() < 2)
        return aliases;
    for (const QString &table : tables) {
        // The box starts from the table's own name, and the asker writes its answer back through
        // the reference. Cancelling on any table drops every answer already given.
        QString alias = table;
        if (!ask(table, alias))
            return std::nullopt;
        aliases.insert(table, TrimBlanks(alias));
    }
    return aliases;
}

QString columnText(const QList<ColumnRef> &columns, const QHash<QString, QString> &aliases)
{
    QStringList items;
    for (const ColumnRef &c : columns) {
        // Example: alias "E" for table EMP and column ENAME gives "E." followed by the quoted
        // ENAME. An alias cleared to blanks trims to empty and gives the bare quoted column.
        if (!c.table.isEmpty() && aliases.contains(c.table)) {
            const QString alias = aliases.value(c.table);
            items.append((alias.isEmpty() ? QString() : alias + u'.') + QuoteName(c.column));
        } else if (!c.table.isEmpty()) {
            // A table with no alias entry is joined to the column and quoted as one name.
            items.append(QuoteName(c.table + u'.' + c.column));
        } else {
            items.append(QuoteName(c.column));
        }
    }
    // Items are joined with a bare comma and no space.
    return items.join(u',');
}

} // namespace

QString ownerPrefix(const QString &owner, const QString &userName)
{
    // Exact, case-sensitive comparisons: an owner that differs from the user only in case still
    // gets a prefix.
    if (owner == userName || owner == QLatin1String("PUBLIC"))
        return {};
    return QuoteName(owner) + u'.';
}

QString tableNames(const QStringList &tables)
{
    QStringList items;
    for (const QString &table : tables)
        items.append(QuoteName(table));
    return items.join(u',');
}

std::optional<QString> columnNames(const QStringList &tables, const QList<ColumnRef> &columns,
                                   const AliasAsker &ask)
{
    const auto aliases = askAliases(tables, ask);
    if (!aliases)
        return std::nullopt;
    return columnText(columns, *aliases);
}

std::optional<QString> selectText(const QString &owner, const QString &userName,
                                  const QStringList &tables, const QList<ColumnRef> &columns,
                                  const AliasAsker &ask)
{
    // With no table there is no FROM clause to build.
    if (tables.isEmpty())
        return std::nullopt;
    const auto aliases = askAliases(tables, ask);
    if (!aliases)
        return std::nullopt;
    const QString prefix = ownerPrefix(owner, userName);
    QStringList from;
    for (const QString &table : tables) {
        // The alias follows the table after one space only with several tables. Example: tables A
        // and B with aliases x and y give the quoted A followed by " x", a comma, then the quoted
        // B followed by " y", each after the same owner prefix. An alias left empty leaves a
        // trailing space.
        from.append(prefix + QuoteName(table) +
                    (tables.size() > 1 ? u' ' + aliases->value(table) : QString()));
    }
    // No selected column gives "SELECT *".
    const QString list = columns.isEmpty() ? QStringLiteral("*") : columnText(columns, *aliases);
    return QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + from.join(u',');
}

std::optional<QString> insertText(const QString &owner, const QString &userName,
                                  const QStringList &tables, const QList<ColumnRef> &columns)
{
    // INSERT and UPDATE need exactly one table.
    if (tables.size() != 1)
        return std::nullopt;
    QStringList names;
    for (const ColumnRef &c : columns)
        names.append(QuoteName(c.column));
    // With no columns the list and its parentheses are left out, giving just the table and "
    // VALUES()".
    const QString part =
        names.isEmpty() ? QString() : QStringLiteral(" (") + names.join(u',') + u')';
    return QStringLiteral("INSERT INTO ") + ownerPrefix(owner, userName) + QuoteName(tables[0]) +
           part + QStringLiteral(" VALUES()");
}

std::optional<QString> updateText(const QString &owner, const QString &userName,
                                  const QStringList &tables, const QList<ColumnRef> &columns)
{
    if (tables.size() != 1)
        return std::nullopt;
    QStringList items;
    for (const ColumnRef &c : columns)
        items.append(QuoteName(c.column) + QStringLiteral("= "));
    return QStringLiteral("UPDATE ") + ownerPrefix(owner, userName) + QuoteName(tables[0]) +
           QStringLiteral(" SET") + kCrLf + items.join(u',' + kCrLf);
}

} // namespace FieldText
