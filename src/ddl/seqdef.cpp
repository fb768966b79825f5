/*
 * Holds a sequence's definition twice, as read (snapshot) and as edited (working), and turns the
 * pair into the script a compile runs. startNew or load must set both copies equal before editing
 * starts, so that an ALTER lists only what the user changed. compileScript takes the source page's
 * text, a CREATE from the working copy or an ALTER from the difference. When an existing sequence
 * is re-created, it puts a DROP before that text and the sequence's current grants after it.
 * currentValue and advance run CURRVAL and NEXTVAL queries in the connection's own session.
 */
#include "ddl/seqdef.h"

#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/ddlrun.h"
#include "oracle/ociintf.h"

ObjectText::SequenceDef TvxSequenceModel::newDefinition()
{
    ObjectText::SequenceDef d;
    d.lastNumber = QStringLiteral("1");
    d.minValue = QStringLiteral("1");
    d.maxValue = defaultMaximum();
    d.increment = QStringLiteral("1");
    d.cache = QStringLiteral("20");
    // Both boxes start ticked for an unlimited sequence, while minValue and maxValue still hold 1
    // and the 27 nines for the edits to show.
    d.noMin = d.noMax = true;
    return d;
}

QString TvxSequenceModel::defaultMaximum()
{
    return QString(27, QLatin1Char('9'));
}

void TvxSequenceModel::startNew()
{
    // Equal copies mean nothing differs yet, so an ALTER compiled before any edit comes out empty.
    m_snapshot = m_working = newDefinition();
}

bool TvxSequenceModel::load(VxConnection &connection, const QString &owner, const QString &name)
{
    const QList<QStringList> rows =
        connection.queryRows(QString::fromLatin1(ObjectText::sequenceQuery()),
                             {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
    if (rows.isEmpty())
        return false;
    // Only the first row is used, since owner and name select a single sequence; both copies are
    // set so edits are measured against what was read.
    m_snapshot = m_working = ObjectText::sequenceFromRow(rows.first());
    return true;
}

TvxSequenceModel::CompileScript
TvxSequenceModel::compileScript(VxConnection &connection, bool isNew, bool recreate,
                                const QString &owner, const QString &name, const QString &prefix,
                                const QStringList *sourceText) const
{
    CompileScript script;
    // A new sequence has nothing to drop, and an ALTER-only compile keeps the sequence and its
    // grants, so only a re-created existing one is dropped.
    const bool dropFirst = !isNew && recreate;
    QStringList grants;
    if (dropFirst) {
        // Read before anything is dropped: the drop takes the privileges with it.
        grants = ObjectText::grantScript(connection, owner, name, 0);
        script.lines << ObjectText::sequenceDropScript(owner, name);
    }
    if (sourceText) {
        script.lines << *sourceText;
        // The grants after it must not become part of a text whose "/" was deleted.
        while (!script.lines.isEmpty() && script.lines.last().trimmed().isEmpty())
            script.lines.removeLast();
        // A closing "/" is added only when grants follow, so that they begin a statement of their
        // own after text whose "/" was removed.
        if (dropFirst && !script.lines.isEmpty() && script.lines.last() != QLatin1String("/"))
            script.lines << QStringLiteral("/");
    } else if (recreate)
        script.lines << ObjectText::sequenceScript(m_working, prefix, name);
    else
        script.lines << ObjectText::sequenceAlterScript(m_snapshot, m_working, owner, name);
    if (dropFirst) {
        // The DROP, and everything up to the grants, must have succeeded before the
        // grants run: a failed CREATE leaves nothing to grant on.
        const int created = TvxDDLRun::statementCount(script.lines);
        // created counts the statements written so far (DROP plus the CREATE text), so indexes 0
        // to created-1 are exactly the ones before the grants; DROP and one CREATE give
        // mustSucceed {0, 1}.
        for (int i = 0; i < created; ++i)
            script.mustSucceed << i;
        script.lines << grants;
    }
    return script;
}

QString TvxSequenceModel::unknownValue()
{
    return QStringLiteral("(不明)");
}

QString TvxSequenceModel::currentValue(VxConnection &connection, const QString &owner,
                                       const QString &name)
{
    try {
        const QList<QStringList> rows =
            connection.queryRows(QStringLiteral("SELECT ") + QuoteName(owner) + QLatin1Char('.') +
                                     QuoteName(name) + QStringLiteral(".CURRVAL FROM DUAL"),
                                 {});
        if (!rows.isEmpty())
            return rows.first().value(0);
    } catch (const EOCIErrorBase &) {
        // No NEXTVAL in this session yet: the value is not known.
    }
    // Also reached when the query returns no row.
    return unknownValue();
}

void TvxSequenceModel::advance(VxConnection &connection, const QString &owner, const QString &name)
{
    // The row is discarded: the call is made only to move the session's CURRVAL, which
    // currentValue then reads.
    connection.queryRows(QStringLiteral("SELECT ") + QuoteName(owner) + QLatin1Char('.') +
                             QuoteName(name) + QStringLiteral(".NEXTVAL FROM DUAL"),
                         {});
}
