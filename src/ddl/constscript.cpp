/*
 * Reads one table constraint from the data dictionary and turns it into ADD CONSTRAINT and DROP
 * CONSTRAINT script lines. load must run before GetScript or GetDropStatement: it fills m_def and,
 * for a unique or primary key, loads the key index's physical attributes into the caller's
 * TvxStorageClause. GetScript then writes those attributes after USING INDEX. Query texts depend
 * on the server version and the DBA flag given to the constructor. keyIndexLines chains all of
 * this to return just the index clause of one key.
 */
#include "ddl/constscript.h"

#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/storageclause.h"

namespace {
// Server version thresholds; each one gates dictionary columns that older servers lack.
constexpr int V72 = 70200, V80 = 80000, V81 = 80100, V90 = 90000;

// Each name goes through the one-argument QuoteName, so the global lower-case setting applies.
// With it off, {"ID", "Name"} gives ID, "Name".
QString quotedList(const QStringList &names)
{
    QStringList q;
    for (const QString &n : names)
        q << QuoteName(n);
    return q.join(QStringLiteral(", "));
}
} // namespace

TvxConstraintScript::TvxConstraintScript(int serverVersion, bool dba)
    : m_version(serverVersion), m_dba(dba)
{
}

// Columns 0-6; load reads STATUS at index 6 in both variants.
QString TvxConstraintScript::constraintSql()
{
    return QStringLiteral("SELECT TABLE_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, "
                          "R_CONSTRAINT_NAME, DELETE_RULE, STATUS FROM ALL_CONSTRAINTS WHERE "
                          "OWNER = :OWNER AND CONSTRAINT_NAME = :CONST");
}

// From 9.0 on, INDEX_OWNER and INDEX_NAME are appended as columns 7 and 8, after the shared seven,
// so the indexes load uses for 0-6 do not change.
QString TvxConstraintScript::constraintLoadSql() const
{
    if (m_version < V90)
        return constraintSql();
    return QStringLiteral("SELECT TABLE_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, "
                          "R_CONSTRAINT_NAME, DELETE_RULE, STATUS, INDEX_OWNER, INDEX_NAME FROM "
                          "ALL_CONSTRAINTS WHERE OWNER = :OWNER AND CONSTRAINT_NAME = :CONST");
}

QString TvxConstraintScript::referencingSql()
{
    return QStringLiteral("SELECT OWNER, CONSTRAINT_NAME FROM ALL_CONSTRAINTS WHERE R_OWNER = "
                          ":OWNER AND R_CONSTRAINT_NAME = :NAME");
}

// Older servers get ' ' under the same aliases, so every version returns the same 14 columns: 0
// PCT_FREE through 13 DURATION. DBA rights read DBA_INDEXES, others ALL_INDEXES.
QString TvxConstraintScript::indexSql() const
{
    return QStringLiteral("SELECT PCT_FREE, INI_TRANS, MAX_TRANS, TABLESPACE_NAME, "
                          "INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, ") +
           (m_version >= V72 ? QStringLiteral("FREELISTS, FREELIST_GROUPS, ")
                             : QStringLiteral("' ' FREELISTS, ' ' FREELIST_GROUPS, ")) +
           (m_version >= V80 ? QStringLiteral("BUFFER_POOL, LOGGING, ")
                             : QStringLiteral("' ' BUFFER_POOL, ' ' LOGGING, ")) +
           (m_version >= V81 ? QStringLiteral("DURATION ") : QStringLiteral("' ' DURATION ")) +
           (m_dba ? QStringLiteral("FROM DBA_INDEXES WHERE OWNER = :OWNER AND INDEX_NAME = :NAME")
                  : QStringLiteral("FROM ALL_INDEXES WHERE OWNER = :OWNER AND INDEX_NAME = :NAME"));
}

// Ordered by POSITION so column lists come out in key order. TABLE_NAME gives load the referenced
// table.
QString TvxConstraintScript::constraintColumnSql()
{
    return QStringLiteral("SELECT OWNER, TABLE_NAME, COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE "
                          "OWNER = :OWNER AND CONSTRAINT_NAME = :NAME ORDER BY POSITION");
}

QString TvxConstraintScript::ownColumnSql()
{
    return QStringLiteral("SELECT COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE OWNER = :OWNER AND "
                          "TABLE_NAME = :NAME AND CONSTRAINT_NAME = :CONST ORDER BY POSITION");
}

// Returns false only when the constraint row is missing. Later queries that return nothing just
// leave fields empty, and kinds other than C, U, P and R keep only the basic fields.
bool TvxConstraintScript::load(VxConnection &connection, const QString &owner, const QString &name,
                               TvxStorageClause &storage)
{
    const QList<QStringList> rows = connection.queryRows(
        constraintLoadSql(), {{QStringLiteral("OWNER"), owner}, {QStringLiteral("CONST"), name}});
    if (rows.isEmpty())
        return false;
    const QStringList &r = rows.first();
    // Reset on every load so nothing from an earlier constraint remains.
    m_def = TvxConstraintDefinition();
    m_def.owner = owner;
    m_def.name = name;
    m_def.table = r.value(0);
    m_def.kind = r.value(1).trimmed();
    m_def.enabled = r.value(6).trimmed() == QLatin1String("ENABLED");
    // Owner and name bind pair, reused by the referencing query and the key-column query.
    const QList<std::pair<QString, QString>> own{{QStringLiteral("OWNER"), owner},
                                                 {QStringLiteral("NAME"), name}};
    if (m_def.kind == QLatin1String("C")) {
        m_def.check = r.value(2);
    } else if (m_def.kind == QLatin1String("U") || m_def.kind == QLatin1String("P")) {
        // Before 9.0 the index is assumed to share the constraint's owner and name. From 9.0 the
        // dictionary's values are used; they may be empty, and then no index query runs and the
        // storage clause is keyed by the constraint itself.
        m_def.indexOwner = owner;
        m_def.indexName = name;
        if (m_version >= V90) {
            m_def.indexOwner = r.value(7);
            m_def.indexName = r.value(8);
        }
        // True when any foreign key refers to this key.
        m_def.referenced = !connection.queryRows(referencingSql(), own).isEmpty();
        storage.setObject(m_def.indexName.isEmpty() ? owner : m_def.indexOwner,
                          m_def.indexName.isEmpty() ? name : m_def.indexName);
        StorageValues &sv = storage.values();
        // Cleared so that, when no index row is found, attributes of an earlier object do not
        // remain.
        sv = StorageValues();
        const QList<QStringList> index =
            m_def.indexName.isEmpty()
                ? QList<QStringList>()
                : connection.queryRows(indexSql(), {{QStringLiteral("OWNER"), m_def.indexOwner},
                                                    {QStringLiteral("NAME"), m_def.indexName}});
        if (!index.isEmpty()) {
            const QStringList &x = index.first();
            sv.pctFree = x.value(0);
            // The remaining physical attributes are taken from column 1 onward.
            readPhysicalAttributes(sv, x, 1);
            // On servers before 8.1 DURATION is ' ', so this stays false.
            sv.sessionDuration = x.value(13).trimmed() == QLatin1String("SYS$SESSION");
        }
        storage.LoadStorage(connection);
        // The baseline is recorded after LoadStorage, so it holds the values just read.
        storage.SaveBaseline();
        for (const QStringList &c : connection.queryRows(constraintColumnSql(), own))
            m_def.columns << c.value(2);
    } else if (m_def.kind == QLatin1String("R")) {
        m_def.refOwner = r.value(3);
        m_def.refConstraint = r.value(4);
        m_def.cascade = r.value(5).trimmed() == QLatin1String("CASCADE");
        // Columns of the referenced key. refTable is set from every row and ends as the last row's
        // table. If the referenced constraint is not found, refTable and refColumns stay empty.
        for (const QStringList &c :
             connection.queryRows(constraintColumnSql(), {{QStringLiteral("OWNER"), r.value(3)},
                                                          {QStringLiteral("NAME"), r.value(4)}})) {
            m_def.refTable = c.value(1);
            m_def.refColumns << c.value(2);
        }
        // The referencing columns of this constraint on its own table.
        for (const QStringList &c :
             connection.queryRows(ownColumnSql(), {{QStringLiteral("OWNER"), owner},
                                                   {QStringLiteral("NAME"), m_def.table},
                                                   {QStringLiteral("CONST"), name}}))
            m_def.columns << c.value(0);
    }
    return true;
}

void TvxConstraintScript::GetScript(QStringList &lines, const QString &prefix,
                                    const QString &refPrefix, const TvxStorageClause *storage) const
{
    const TvxConstraintDefinition &d = m_def;
    // DISABLE is added only when setWriteStatus(true) was called and the constraint is disabled.
    const QString status = m_writeStatus && !d.enabled ? QStringLiteral(" DISABLE") : QString();
    lines << QStringLiteral("ALTER TABLE ") + prefix + QuoteName(d.table) +
                 QStringLiteral(" ADD CONSTRAINT ") + QuoteName(d.name);
    if (d.kind == QLatin1String("C")) {
        QString check = d.check;
        // CR LF is replaced first so it becomes one blank rather than two; then any single CR or
        // LF becomes a blank, keeping the condition on one line.
        check.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        check.replace(QLatin1Char('\n'), QLatin1Char(' '));
        check.replace(QLatin1Char('\r'), QLatin1Char(' '));
        lines << QStringLiteral("CHECK (") + check + QLatin1Char(')') + status;
    } else if (d.kind == QLatin1String("U") || d.kind == QLatin1String("P")) {
        lines << (d.kind == QLatin1String("U") ? QStringLiteral("UNIQUE (")
                                               : QStringLiteral("PRIMARY KEY (")) +
                     quotedList(d.columns) + QLatin1Char(')') + status;
        // With no storage a default context is used only for the test; USING INDEX is then never
        // written.
        const StorageContext &ctx = storage ? storage->context() : StorageContext();
        // Interactive output always writes USING INDEX; text output writes it only when a physical
        // TEXTOUT group is on.
        if (storage && (!ctx.textOutput || ctx.pct || ctx.trn || ctx.tablespace || ctx.storage ||
                        ctx.cacheLog)) {
            lines << QStringLiteral("USING INDEX");
            storage->GetCreateClause(lines);
        }
    } else if (d.kind == QLatin1String("R")) {
        lines << QStringLiteral("FOREIGN KEY (") + quotedList(d.columns) +
                     QStringLiteral(") REFERENCES ") + refPrefix + QuoteName(d.refTable) +
                     QLatin1Char('(') + quotedList(d.refColumns) + QLatin1Char(')') +
                     (d.cascade ? QStringLiteral(" ON DELETE CASCADE") : QString()) + status;
    }
    lines << QStringLiteral("/");
}

// Always qualifies the table with the quoted owner, unlike GetScript, which takes its prefix from
// the caller.
void TvxConstraintScript::GetDropStatement(QStringList &lines) const
{
    lines << QStringLiteral("ALTER TABLE ") + QuoteName(m_def.owner) + QLatin1Char('.') +
                 QuoteName(m_def.table) + QStringLiteral(" DROP CONSTRAINT ") +
                 QuoteName(m_def.name)
          << QStringLiteral("/");
}

// Stops at the first "/" and skips the "USING INDEX" line itself. A script without that line gives
// an empty list.
QStringList TvxConstraintScript::usingIndexLines(const QStringList &script)
{
    QStringList out;
    bool after = false;
    for (const QString &line : script) {
        if (line == QLatin1String("/"))
            break;
        if (after)
            out << QString(8, QLatin1Char(' ')) + line;
        else if (line == QLatin1String("USING INDEX"))
            after = true;
    }
    return out;
}

// Builds its own script and storage with a Constraint context. The prefixes are empty because only
// the lines after USING INDEX are kept. The result is also empty for a check or foreign-key
// constraint, or in text output when no physical group is on.
QStringList TvxConstraintScript::keyIndexLines(VxConnection &connection, const QString &owner,
                                               const QString &keyName, bool textOutput,
                                               bool lowerCaseNames)
{
    TvxConstraintScript script(connection.serverVersion(), connection.isDba());
    TvxStorageClause storage;
    StorageContext ctx;
    ctx.objectType = VxType::Constraint;
    ctx.serverVersion = connection.serverVersion();
    ctx.lowerCaseNames = lowerCaseNames;
    ctx.textOutput = textOutput;
    storage.setContext(ctx);
    if (!script.load(connection, owner, keyName, storage))
        return {};
    QStringList lines;
    script.GetScript(lines, QString(), QString(), &storage);
    return usingIndexLines(lines);
}
