/*
 * Runs dictionary queries on a named session through TvxOraQuery and returns each result as rows
 * of strings. Object lists, columns, key columns and synonym resolution are built on top of that.
 * rows is the one path to the server: callers bind :OWNER and :NAME as strings and read fields by
 * position. follow and resolve combine synonymTarget and exists to walk synonyms to the object
 * they name.
 */
#include "frames/dictlookup.h"

#include "core/vxtext.h"
#include "oracle/ociquery.h"

// From version 90000 the sixth column is CHAR_LENGTH; earlier versions repeat DATA_LENGTH, so
// columns always finds six fields.
QString TvxDictLookup::columnSql(int serverVersion)
{
    return QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
                          "DATA_SCALE, %1 FROM ALL_TAB_COLUMNS WHERE OWNER = :OWNER AND "
                          "TABLE_NAME = :NAME ORDER BY COLUMN_ID")
        .arg(serverVersion >= 90000 ? QStringLiteral("CHAR_LENGTH")
                                    : QStringLiteral("DATA_LENGTH"));
}

// Types go into the IN list as quoted literals rather than binds, since their count varies.
QString TvxDictLookup::tableListSql(const QStringList &types)
{
    QStringList quoted;
    for (const QString &type : types)
        quoted.append(QuoteStr(type));
    return QStringLiteral("SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OBJECT_TYPE "
                          "IN (%1) AND OWNER = :OWNER")
        .arg(quoted.join(u','));
}

TvxDictLookup::TvxDictLookup(const QString &databaseAlias, int serverVersion)
    : m_alias(databaseAlias), m_version(serverVersion)
{
}

// Each bind name has to match a placeholder of sql. Every field is read as a string, and the query
// is closed after the last row.
QList<QStringList> TvxDictLookup::rows(const QString &sql,
                                       const QList<std::pair<QString, QString>> &binds) const
{
    TvxOraQuery q;
    q.SetDatabaseName(m_alias);
    q.SetSQL(sql);
    for (const auto &[name, value] : binds)
        q.ParamByName(name)->SetAsString(value);
    q.Open();
    QList<QStringList> out;
    while (!q.Eof()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row.append(q.Fields(i)->AsString());
        out.append(row);
        q.Next();
    }
    q.Close();
    return out;
}

QList<TvxDictLookup::Object> TvxDictLookup::objects(const QString &owner,
                                                    const QStringList &types) const
{
    QList<Object> out;
    for (const QStringList &row : rows(tableListSql(types), {{QStringLiteral("OWNER"), owner}}))
        out.append({row.value(0), row.value(1)});
    return out;
}

QStringList TvxDictLookup::names(const QString &owner) const
{
    QStringList out;
    for (const QStringList &row :
         rows(QString::fromLatin1(kNameSql), {{QStringLiteral("OWNER"), owner}}))
        out.append(row.value(0));
    return out;
}

QStringList TvxDictLookup::users() const
{
    QStringList out;
    for (const QStringList &row : rows(QString::fromLatin1(kUserSql), {}))
        out.append(row.value(0));
    return out;
}

TvxDictLookup::Target TvxDictLookup::synonymTarget(const QString &owner, const QString &name) const
{
    const QList<QStringList> found =
        rows(QString::fromLatin1(kSynonymSql),
             {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
    // No synonym gives a Target with empty owner and name, which follow takes to mean "not a
    // synonym".
    if (found.isEmpty())
        return {};
    Target target{found[0].value(0), found[0].value(1), {}};
    // A DB_LINK keeps owner and name filled but sets problem, so ok() is false.
    if (!found[0].value(2).isEmpty()) {
        target.problem = QStringLiteral("シノニム %1 はリモートのオブジェクト %2.%3@%4 "
                                        "を指しているため列を表示できません。")
                             .arg(name, target.owner, target.name, found[0].value(2));
    }
    return target;
}

bool TvxDictLookup::exists(const QString &owner, const QString &name) const
{
    return !rows(QStringLiteral("SELECT OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = :OWNER AND "
                                "OBJECT_NAME = :NAME"),
                 {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}})
                .isEmpty();
}

TvxDictLookup::Target TvxDictLookup::follow(const QString &owner, const QString &name) const
{
    Target current{owner, name, {}};
    // A chain of synonyms ends; a loop of them is cut after a few steps.
    for (int step = 0; step < 8; ++step) {
        const Target next = synonymTarget(current.owner, current.name);
        if (next.owner.isEmpty() && next.name.isEmpty()) {
            if (step > 0 && !exists(current.owner, current.name)) {
                current.problem = QStringLiteral("シノニム %1 の参照先 %2.%3 が存在しません。")
                                      .arg(name, current.owner, current.name);
            }
            return current;
        }
        if (!next.ok())
            return next;
        current = next;
    }
    return current;
}

TvxDictLookup::Target TvxDictLookup::resolve(const QString &user, const QString &name) const
{
    // The user's own object includes a private synonym, since ALL_OBJECTS lists synonyms too.
    if (exists(user, name))
        return follow(user, name);
    if (!synonymTarget(QStringLiteral("PUBLIC"), name).name.isEmpty())
        return follow(QStringLiteral("PUBLIC"), name);
    // With neither found, the name comes back unchanged and with no problem.
    return {user, name, {}};
}

QStringList TvxDictLookup::keyColumns(const QString &owner, const QString &name) const
{
    QStringList out;
    for (const QStringList &row :
         rows(QString::fromLatin1(kKeySql),
              {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}}))
        out.append(row.value(0));
    return out;
}

QList<TvxDictLookup::Column> TvxDictLookup::columns(const QString &owner, const QString &name) const
{
    // Keys are read first, so each column's key flag is a check of its name against that list.
    const QStringList keys = keyColumns(owner, name);
    QList<Column> out;
    for (const QStringList &row : rows(columnSql(m_version), {{QStringLiteral("OWNER"), owner},
                                                              {QStringLiteral("NAME"), name}})) {
        QString type = row.value(1);
        const QString length =
            ColumnLengthText(row.value(1), row.value(2), row.value(3), row.value(4), row.value(5));
        // The length text is added in parentheses only when non-empty; for example, 20 gives
        // "VARCHAR2(20)".
        if (!length.isEmpty())
            type += u'(' + length + u')';
        out.append({row.value(0), type, keys.contains(row.value(0))});
    }
    return out;
}
