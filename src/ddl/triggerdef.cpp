/*
 * Turns a trigger's dictionary rows into a TvxTriggerDef, writes a definition back as one CREATE
 * statement, and maps the server's compile errors onto that statement's lines. load runs kTrigger
 * and, only when the event includes UPDATE, kTriggerColumns, then hands both results to fromRow.
 * GetTriggerScript returns how many header lines it wrote before the body. errorPlace adds that
 * count to a server error line to find the matching line of the script.
 */
#include "ddl/triggerdef.h"

#include "core/vxconnection.h"
#include "core/vxtext.h"

namespace TvxTrigger {

namespace {

// Bind list shared by the three queries here, each of which takes :OWNER and :NAME.
QList<std::pair<QString, QString>> ownerAndName(const QString &owner, const QString &name)
{
    return {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}};
}

} // namespace

QString correlationName(const QString &referencingNames, const QString &key)
{
    // The appended blank gives the last name a blank to end at. For "OLD AS O NEW AS N" and key
    // "NEW AS ", rest is "N " and the result is "N". The search is case-sensitive and takes the
    // first match.
    const QString text = referencingNames + QLatin1Char(' ');
    const int at = text.indexOf(key);
    if (at < 0)
        return QString();
    const QString rest = text.mid(at + key.size());
    return rest.left(rest.indexOf(QLatin1Char(' ')));
}

// Reads row by kTrigger's column order: 0 OWNER through 8 STATUS, and 10 TRIGGER_BODY. Column 9,
// DESCRIPTION, is not read. Missing columns read as empty strings.
TvxTriggerDef fromRow(const QStringList &row, const QStringList &updateColumns)
{
    TvxTriggerDef d;
    d.owner = row.value(0);
    d.name = row.value(1);
    const QString type = row.value(2);
    // Timing is found by substring of TRIGGER_TYPE, such as "BEFORE EACH ROW". A type holding none
    // of the three words leaves the default Before.
    if (type.contains(QLatin1String("BEFORE")))
        d.timing = TvxTriggerTiming::Before;
    else if (type.contains(QLatin1String("AFTER")))
        d.timing = TvxTriggerTiming::After;
    else if (type.contains(QLatin1String("INSTEAD")))
        d.timing = TvxTriggerTiming::InsteadOf;
    const QString event = row.value(3);
    // Each event flag is set on its own, so "INSERT OR UPDATE" sets onInsert and onUpdate.
    d.onInsert = event.contains(QLatin1String("INSERT"));
    d.onDelete = event.contains(QLatin1String("DELETE"));
    d.onUpdate = event.contains(QLatin1String("UPDATE"));
    // Update columns are kept only for UPDATE triggers, quoted and joined by "," with no blank.
    if (d.onUpdate) {
        QStringList quoted;
        for (const QString &c : updateColumns)
            quoted << QuoteName(c);
        d.updateColumns = quoted.join(QLatin1Char(','));
    }
    d.tableOwner = row.value(4);
    d.tableName = row.value(5);
    d.oldName = correlationName(row.value(6), QStringLiteral("OLD AS "));
    d.newName = correlationName(row.value(6), QStringLiteral("NEW AS "));
    d.rowTrigger = type.contains(QLatin1String("EACH ROW"));
    // The WHEN clause is kept only for row triggers, because GetTriggerScript writes it only after
    // FOR EACH ROW.
    if (d.rowTrigger)
        d.whenClause = row.value(7);
    d.status = row.value(8);
    d.body = row.value(10);
    return d;
}

bool load(VxConnection &connection, const QString &owner, const QString &name, TvxTriggerDef &def)
{
    const QList<QStringList> rows =
        connection.queryRows(QString::fromLatin1(TriggerSql::kTrigger), ownerAndName(owner, name));
    // With no row, def is left untouched.
    if (rows.isEmpty())
        return false;
    QStringList columns;
    // The column query runs only when the event holds UPDATE; column 4 of its rows is COLUMN_NAME.
    if (rows.first().value(3).contains(QLatin1String("UPDATE")))
        for (const QStringList &c : connection.queryRows(
                 QString::fromLatin1(TriggerSql::kTriggerColumns), ownerAndName(owner, name)))
            columns << c.value(4);
    def = fromRow(rows.first(), columns);
    return true;
}

TvxDefinitionIssues issues(const TvxTriggerDef &def, bool definitionPage)
{
    // The owner and name checks always apply. The table and event checks apply only on the
    // definition page. Each issue pairs a control name with its message.
    TvxDefinitionIssues found = TvxDefinitionCheck::identity(def.owner, def.name);
    if (!definitionPage)
        return found;
    if (def.tableName.isEmpty())
        found.append(
            {QStringLiteral("cmbTableName"), QStringLiteral("テーブル名を入力して下さい。")});
    if (!def.onInsert && !def.onUpdate && !def.onDelete)
        found.append({QStringLiteral("chkInsert"),
                      QStringLiteral("トリガーの起動タイミングを指定して下さい。")});
    return found;
}

QStringList bodyLines(const QString &body)
{
    // For example, "a\r\nb\n" splits into "a\r", "b" and "". The one trailing empty line is
    // dropped and the "\r" is chopped, giving "a" and "b". "a\n\n" keeps one empty line.
    if (body.isEmpty())
        return {};
    QStringList lines = body.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

int GetTriggerScript(const TvxTriggerDef &def, bool isNew, const QString &prefix,
                     const QString &tablePrefix, QStringList &lines)
{
    // Counting from start lets the script be appended to a list that already holds lines.
    const qsizetype start = lines.size();
    lines << (isNew ? QStringLiteral("CREATE TRIGGER ")
                    : QStringLiteral("CREATE OR REPLACE TRIGGER ")) +
                 prefix + QuoteName(def.name);
    QString event;
    switch (def.timing) {
    case TvxTriggerTiming::Before:
        event = QStringLiteral("BEFORE ");
        break;
    case TvxTriggerTiming::After:
        event = QStringLiteral("AFTER ");
        break;
    case TvxTriggerTiming::InsteadOf:
        event = QStringLiteral("INSTEAD OF ");
        break;
    }
    // Events are written in the order INSERT, DELETE, UPDATE, each after the first preceded by
    // "OR". For example, insert and update give "BEFORE INSERT OR UPDATE OF cols".
    if (def.onInsert)
        event += QStringLiteral("INSERT ");
    if (def.onDelete)
        event += (def.onInsert ? QStringLiteral("OR ") : QString()) + QStringLiteral("DELETE ");
    if (def.onUpdate) {
        event += (def.onInsert || def.onDelete ? QStringLiteral("OR ") : QString()) +
                 QStringLiteral("UPDATE ");
        if (!def.updateColumns.isEmpty())
            event += QStringLiteral("OF ") + def.updateColumns;
    }
    lines << event;
    lines << QStringLiteral("ON ") + tablePrefix + QuoteName(def.tableName);
    // Once any correlation name is set, or the trigger is a row trigger, both OLD and NEW are
    // written; an empty name falls back to OLD or NEW.
    if (!def.oldName.isEmpty() || !def.newName.isEmpty() || def.rowTrigger) {
        lines << QStringLiteral("REFERENCING") +
                     (def.oldName.isEmpty() ? QStringLiteral(" OLD AS OLD")
                                            : QStringLiteral(" OLD AS ") + def.oldName) +
                     (def.newName.isEmpty() ? QStringLiteral(" NEW AS NEW")
                                            : QStringLiteral(" NEW AS ") + def.newName);
        if (def.rowTrigger)
            lines << QStringLiteral("FOR EACH ROW ") +
                         (def.whenClause.isEmpty()
                              ? QString()
                              : QStringLiteral("WHEN (") + def.whenClause + QLatin1Char(')'));
    }
    const int offset = int(lines.size() - start);
    const QStringList body = bodyLines(def.body);
    lines << body;
    // "/" is added unless the body's last line is already "/" apart from blanks. An empty body
    // gets only the "/".
    if (body.isEmpty() || body.last().trimmed() != QLatin1String("/"))
        lines << QStringLiteral("/");
    return offset;
}

QStringList splitColumns(const QString &text)
{
    QStringList names;
    // For example, `"A""B", C` gives `A"B` and `C`. Parts that are empty after trimming, as from
    // ",,", are dropped.
    for (QString part : text.split(QLatin1Char(','))) {
        part = part.trimmed();
        if (part.size() >= 2 && part.startsWith(QLatin1Char('"')) &&
            part.endsWith(QLatin1Char('"')))
            part =
                part.mid(1, part.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        if (!part.isEmpty())
            names << part;
    }
    return names;
}

QString joinPickedColumns(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << QuoteName(n);
    // Picked names are joined by ", ", while loaded ones are joined by ",".
    return quoted.join(QStringLiteral(", "));
}

QStringList errorItems(const QList<QStringList> &rows)
{
    QStringList items;
    // Row columns are 0 SEQUENCE, 1 LINE, 2 POSITION and 3 TEXT. SEQUENCE is not used, but the
    // query's order is kept.
    for (const QStringList &r : rows) {
        const QString text = r.value(3);
        if (text == QLatin1String("PL/SQL: Statement ignored"))
            continue;
        items << r.value(1) + QLatin1Char(',') + r.value(2) + QLatin1Char(':') + text;
    }
    return items;
}

QStringList readErrors(VxConnection &connection, const QString &owner, const QString &name)
{
    return errorItems(
        connection.queryRows(QString::fromLatin1(TriggerSql::kError), ownerAndName(owner, name)));
}

bool errorPlace(const QString &item, int bodyOffset, int lineCount, TvxTextPlace &place)
{
    const int comma = item.indexOf(QLatin1Char(','));
    // The colon is searched for after the comma, so the POSITION part is what lies between them.
    const int colon = item.indexOf(QLatin1Char(':'), comma + 1);
    if (comma < 0 || colon < 0)
        return false;
    bool lineOk = false, columnOk = false;
    const int line = item.left(comma).trimmed().toInt(&lineOk);
    const int column = item.mid(comma + 1, colon - comma - 1).trimmed().toInt(&columnOk);
    if (!lineOk || !columnOk)
        return false;
    place.line = qMax(0, line + bodyOffset - 1);
    place.column = qMax(0, column - 1);
    const int last = qMax(0, lineCount - 1);
    if (place.line > last) {
        place.line = last;
        place.column = 0;
    }
    return true;
}

} // namespace TvxTrigger
