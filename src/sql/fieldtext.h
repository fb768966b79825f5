#pragma once

// The texts the table-and-column window copies: names and SELECT, INSERT and UPDATE
// skeletons of the selected tables and columns. Plain, so that tests build them
// without the window.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace FieldText {

// A selected column; table is set when several tables are selected (the list shows
// table + "." + column then).
struct ColumnRef
{
    QString table;
    QString column;
};

// Asks the alias of a table (prefilled with its name); false when cancelled.
using AliasAsker = std::function<bool(const QString &table, QString &alias)>;

// The owner and "." before a table, or nothing: for the connected user, and for PUBLIC,
// which is no schema (a public synonym is only used under its bare name).
QString ownerPrefix(const QString &owner, const QString &userName);
QString tableNames(const QStringList &tables);
// The column list; asks the aliases of the tables when several are selected. Nothing
// when an alias box was cancelled.
std::optional<QString> columnNames(const QStringList &tables, const QList<ColumnRef> &columns,
                                   const AliasAsker &ask);
std::optional<QString> selectText(const QString &owner, const QString &userName,
                                  const QStringList &tables, const QList<ColumnRef> &columns,
                                  const AliasAsker &ask);
// Nothing unless exactly one table is selected.
std::optional<QString> insertText(const QString &owner, const QString &userName,
                                  const QStringList &tables, const QList<ColumnRef> &columns);
std::optional<QString> updateText(const QString &owner, const QString &userName,
                                  const QStringList &tables, const QList<ColumnRef> &columns);

} // namespace FieldText
