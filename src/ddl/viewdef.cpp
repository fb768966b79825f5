/*
 * Keeps a view's definition twice: as loaded, in the snapshot, and as edited, in the working copy.
 * GetViewScript writes either the full CREATE OR REPLACE script or only the COMMENT statements
 * whose text differs from the snapshot. load and startNew make both copies equal, so the comment
 * form writes nothing until the working copy is edited. Columns are matched between the copies by
 * tag.
 */
#include "ddl/viewdef.h"

#include "core/vxconnection.h"
#include "core/vxtext.h"

namespace {

// Same line rule as the trigger body: one trailing empty line is dropped and "\r" endings are
// stripped.
QStringList textLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace

bool TvxViewModel::load(VxConnection &connection, const QString &owner, const QString &name)
{
    TvxViewDefinition d;
    d.owner = owner;
    d.name = name;
    // The view is there when ALL_VIEWS has it: a view that does not compile (created
    // with FORCE) has no columns but still its text.
    const QList<QStringList> text =
        connection.queryRows(QString::fromLatin1(ViewSql::kView),
                             {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
    // A missing view returns false and leaves both copies as they were.
    if (text.isEmpty())
        return false;
    d.text = text.first().value(0);
    d.columns = m_columns.readColumns(connection, owner, name);
    // With no comment row, value(0).value(0) yields an empty comment.
    d.comment = connection
                    .queryRows(QString::fromLatin1(ViewSql::kComment),
                               {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}})
                    .value(0)
                    .value(0);
    m_snapshot = d;
    m_working = d;
    return true;
}

void TvxViewModel::startNew(const QString &owner)
{
    m_snapshot = TvxViewDefinition();
    m_snapshot.owner = owner;
    m_working = m_snapshot;
}

QStringList TvxViewModel::header(const QString &qualifiedName, const QStringList &columns,
                                 bool columnList, bool force)
{
    const QString create = QStringLiteral("CREATE OR REPLACE ") +
                           (force ? QStringLiteral("FORCE ") : QString()) +
                           QStringLiteral("VIEW ") + qualifiedName;
    // A header without a column list is used when it is turned off or there are no columns, as for
    // a FORCE view that does not compile.
    if (!columnList || columns.isEmpty())
        return {create + QStringLiteral(" AS")};
    QStringList lines{create};
    QString text = QStringLiteral("    (");
    for (int i = 0; i < columns.size(); ++i) {
        text += QuoteName(columns[i]) + QLatin1Char(',');
        // Each name carries its comma, and chop(1) removes the last one. A line is cut once it
        // passes 70 characters, but never after the last name, so ")" always follows the last name
        // on the same line.
        if (text.size() > 70 && i + 1 < columns.size()) {
            lines << text;
            text = QStringLiteral("    ");
        }
    }
    text.chop(1);
    lines << text + QLatin1Char(')') << QStringLiteral("AS");
    return lines;
}

void TvxViewModel::GetViewScript(QStringList &lines, const TvxViewScriptOptions &o) const
{
    const TvxViewDefinition &w = m_working;
    const QString view = o.prefix + QuoteName(w.name);
    auto commentOnTable = [&] {
        lines << QStringLiteral("COMMENT ON TABLE ") + view + QStringLiteral(" IS ") +
                     QuoteStr(w.comment)
              << QStringLiteral("/");
    };
    auto commentOnColumn = [&](const TvxTableColumn &c) {
        lines << QStringLiteral("COMMENT ON COLUMN ") + view + QLatin1Char('.') +
                     QuoteName(c.name) + QStringLiteral(" IS ") + QuoteStr(c.comment)
              << QStringLiteral("/");
    };
    if (o.createForm) {
        QStringList names;
        for (const TvxTableColumn &c : w.columns)
            names << c.name;
        lines << header(view, names, o.columnList, o.force);
        lines << textLines(w.text);
        lines << QStringLiteral("/");
        // The table comment is written only when it is non-empty. Column comments need both a name
        // and a comment.
        if (!w.comment.isEmpty())
            commentOnTable();
        for (const TvxTableColumn &c : w.columns)
            if (!c.name.isEmpty() && !c.comment.isEmpty())
                commentOnColumn(c);
        return;
    }
    // Only differences from the snapshot produce statements. A working column whose tag is not in
    // the snapshot writes nothing.
    if (w.comment != m_snapshot.comment)
        commentOnTable();
    for (const TvxTableColumn &c : w.columns) {
        if (c.name.isEmpty())
            continue;
        for (const TvxTableColumn &s : m_snapshot.columns)
            if (s.tag == c.tag && s.comment != c.comment) {
                commentOnColumn(c);
                break;
            }
    }
}

QString renameNewViewText(const QString &text, const QString &owner, const QString &name,
                          const QString &previousOwner, const QString &previousName,
                          bool ownerChanged)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("CREATE VIEW ") + owner + QLatin1Char('.') + name +
               QStringLiteral(" AS\nSELECT");
    // An owner change replaces "OLDOWNER." and a name change replaces ".OLDNAME". For example,
    // with owner SCOTT changed to HR, "CREATE VIEW scott.V" becomes "CREATE VIEW HR.V". Only the
    // first occurrence on the first matching line is replaced.
    const QString from =
        ownerChanged ? previousOwner + QLatin1Char('.') : QLatin1Char('.') + previousName;
    const QString to = ownerChanged ? owner + QLatin1Char('.') : QLatin1Char('.') + name;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const int at = line.indexOf(from, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            line.replace(at, from.size(), to);
            return lines.join(QLatin1Char('\n'));
        }
    }
    return text;
}
