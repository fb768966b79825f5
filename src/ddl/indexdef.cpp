/*
 * Reads an index from the dictionary into a model that keeps a snapshot (as loaded) and a working
 * copy (as edited), and turns the working copy into CREATE, ALTER and DROP text. The dictionary
 * query is built from the server version and the DBA flag, with blank literals in place of columns
 * that older servers lack, so every column keeps its row position. load() also fills the storage
 * clause and saves its baseline. TvxIndexDDL compares the working copy with the snapshot, and the
 * storage values with their baseline, to choose between re-creation and ALTER.
 */
#include "ddl/indexdef.h"

#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/tabledef.h"

namespace {

// Thresholds compared with serverVersion when the query is built; a server below V72 gets blank
// literals for every optional column.
constexpr int V72 = 70200, V80 = 80000, V81 = 80100;

bool filled(const QString &text)
{
    return !text.trimmed().isEmpty();
}

bool changed(const QString &current, const QString &base)
{
    // Counts as changed only when the current value is non-blank and differs after trimming:
    // current "" with base "10" gives false, so clearing a value alters nothing.
    return filled(current) && current.trimmed() != base.trimmed();
}

QString quotedList(const QStringList &names)
{
    QStringList q;
    for (const QString &n : names)
        q << QuoteName(n);
    return q.join(QStringLiteral(", "));
}

} // namespace

// ---- Model -----------------------------------------------------------------------------

TvxIndexModel::TvxIndexModel(int serverVersion, bool dba) : m_version(serverVersion), m_dba(dba) {}

void TvxIndexModel::setServer(int serverVersion, bool dba)
{
    m_version = serverVersion;
    m_dba = dba;
}

QString TvxIndexModel::indexSql() const
{
    // Column positions are the same for every version: INDEX_TYPE is always value 2, PCT_FREE 5
    // and DURATION 18, which load() relies on.
    return QStringLiteral("SELECT UNIQUENESS, TABLE_TYPE, ") +
           (m_version >= V80 ? QStringLiteral("INDEX_TYPE, ")
                             : QStringLiteral("' ' INDEX_TYPE, ")) +
           QStringLiteral("TABLE_OWNER, TABLE_NAME, PCT_FREE, INI_TRANS, MAX_TRANS, "
                          "TABLESPACE_NAME, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, "
                          "MAX_EXTENTS, PCT_INCREASE, ") +
           (m_version >= V72 ? QStringLiteral("FREELISTS, FREELIST_GROUPS, ")
                             : QStringLiteral("' ' FREELISTS, ' ' FREELIST_GROUPS, ")) +
           (m_version >= V80 ? QStringLiteral("BUFFER_POOL, LOGGING, ")
                             : QStringLiteral("' ' BUFFER_POOL, ' ' LOGGING, ")) +
           (m_version >= V81 ? QStringLiteral("DURATION ") : QStringLiteral("' ' DURATION ")) +
           (m_dba ? QStringLiteral("FROM DBA_INDEXES WHERE OWNER = :OWNER AND INDEX_NAME = :NAME")
                  : QStringLiteral("FROM ALL_INDEXES WHERE OWNER = :OWNER AND INDEX_NAME = :NAME"));
}

QString TvxIndexModel::tableColumnSql()
{
    // Always the ALL_ view, whatever the DBA flag, ordered by column position.
    return QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = :OWNER AND "
                          "TABLE_NAME = :NAME ORDER BY COLUMN_ID");
}

QStringList TvxIndexModel::tableColumns(VxConnection &connection, const QString &owner,
                                        const QString &table)
{
    QStringList names;
    for (const QStringList &r : connection.queryRows(
             tableColumnSql(), {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), table}}))
        names << r.value(0);
    return names;
}

TvxDefinitionIssues TvxIndexModel::issues(bool definitionPage) const
{
    const TvxIndexDefinition &w = m_working;
    TvxDefinitionIssues found = TvxDefinitionCheck::identity(w.owner, w.name);
    // Without the definition page only name and owner are checked.
    if (!definitionPage)
        return found;
    if (w.tableName.isEmpty())
        found.append({QStringLiteral("cmbTableName"),
                      (w.kind == TvxIndexKind::Cluster ? QStringLiteral("クラスタ")
                                                       : QStringLiteral("テーブル")) +
                          QStringLiteral("名を入力して下さい。")});
    // Columns are required only for table indexes and expressions only for function indexes; a
    // cluster index needs neither.
    if (w.kind == TvxIndexKind::Table && w.columns.isEmpty())
        found.append(
            {QStringLiteral("lstIdxCol"), QStringLiteral("インデックス列を指定して下さい。")});
    if (w.kind == TvxIndexKind::Function && TvxIndexDDL::expressionText(w.expressions).isEmpty())
        found.append({QStringLiteral("txtFunc"), QStringLiteral("式列を指定して下さい。")});
    return found;
}

void TvxIndexModel::startNew(const QString &owner, const QString &tableOwner,
                             const QString &tableName)
{
    m_snapshot = TvxIndexDefinition();
    m_snapshot.owner = owner;
    m_snapshot.tableOwner = tableOwner;
    m_snapshot.tableName = tableName;
    m_working = m_snapshot;
}

bool TvxIndexModel::load(VxConnection &connection, const QString &owner, const QString &name,
                         TvxStorageClause &storage)
{
    const QList<QStringList> rows = connection.queryRows(
        indexSql(), {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
    // With no row, false is returned before the model or the storage clause is touched.
    if (rows.isEmpty())
        return false;
    const QStringList &r = rows.first();
    TvxIndexDefinition d;
    d.owner = owner;
    d.name = name;
    const QString indexType = r.value(2);
    // On older servers INDEX_TYPE is a blank literal, so the index is neither function-based nor
    // bitmap.
    const bool functionBased = indexType.contains(QLatin1String("FUNCTION-BASED"));
    // CLUSTER wins over function-based and domain; any other case keeps the definition's default
    // kind.
    if (r.value(1).trimmed() == QLatin1String("CLUSTER"))
        d.kind = TvxIndexKind::Cluster;
    else if (functionBased || indexType.contains(QLatin1String("DOMAIN")))
        d.kind = TvxIndexKind::Function;
    d.unique = r.value(0).trimmed() == QLatin1String("UNIQUE");
    d.bitmap = indexType.contains(QLatin1String("BITMAP"));
    d.tableOwner = r.value(3);
    d.tableName = r.value(4);

    StorageValues &sv = storage.values();
    // The storage values are reset first so nothing from a previously loaded object remains.
    sv = StorageValues();
    sv.pctFree = r.value(5);
    readPhysicalAttributes(sv, r, 6);
    sv.sessionDuration = r.value(18).trimmed() == QLatin1String("SYS$SESSION");
    storage.setObject(owner, name);
    storage.LoadStorage(connection);
    // The baseline is saved after loading, so later ALTER text compares edits with what was read.
    storage.SaveBaseline();

    // Every key position, plain columns and expressions merged: a function-based
    // index keeps its plain and descending columns.
    const QList<TvxIndexKeyPart> key = readIndexKey(connection, owner, name, functionBased);
    // A cluster index keeps neither columns nor expressions.
    for (const TvxIndexKeyPart &p : key) {
        if (d.kind == TvxIndexKind::Table)
            d.columns << p.text;
        else if (d.kind == TvxIndexKind::Function)
            d.expressions << (p.expression ? p.text : QuoteName(p.text)) +
                                 (p.descending ? QStringLiteral(" DESC") : QString());
    }
    m_snapshot = d;
    m_working = d;
    return true;
}

// ---- DDL -------------------------------------------------------------------------------

TvxIndexDDL::TvxIndexDDL(const TvxIndexModel &model, const TvxStorageClause &storage,
                         TvxIndexDDLOptions options)
    : m_model(model), m_storage(storage), m_opt(std::move(options))
{
}

QString TvxIndexDDL::expressionText(const QStringList &lines)
{
    QStringList parts;
    for (const QString &line : lines) {
        QString t = line.trimmed();
        // Example: {"UPPER(A),", "", " B ,,"} gives "UPPER(A), B".
        while (t.endsWith(QLatin1Char(',')))
            t = t.chopped(1).trimmed();
        if (!t.isEmpty())
            parts << t;
    }
    return parts.join(QStringLiteral(", "));
}

bool TvxIndexDDL::NeedsRecreate() const
{
    // A new index, text output, shown source or a storage change that needs it always means
    // re-creation.
    if (m_opt.isNew || m_opt.textOutput || m_opt.sourceShown || m_storage.NeedsRecreate())
        return true;
    const TvxIndexDefinition &w = m_model.working(), &s = m_model.snapshot();
    // Expressions are compared through expressionText, so trailing commas and blank lines do not
    // count as a change.
    return w.kind != s.kind || w.unique != s.unique || w.bitmap != s.bitmap ||
           w.tableOwner != s.tableOwner || w.tableName != s.tableName || w.columns != s.columns ||
           expressionText(w.expressions) != expressionText(s.expressions);
}

void TvxIndexDDL::GetCreateScript(QStringList &lines) const
{
    const TvxIndexDefinition &d = m_model.working();
    lines << QStringLiteral("CREATE ") + (d.unique ? QStringLiteral("UNIQUE ") : QString()) +
                 (d.bitmap ? QStringLiteral("BITMAP ") : QString()) + QStringLiteral("INDEX ") +
                 m_opt.prefix + QuoteName(d.name);
    // With an empty tablePrefix the table name is written unqualified.
    const QString table = m_opt.tablePrefix + QuoteName(d.tableName);
    switch (d.kind) {
    case TvxIndexKind::Table:
        lines << QStringLiteral("ON ") + table
              << QLatin1Char('(') + quotedList(d.columns) + QLatin1Char(')');
        break;
    case TvxIndexKind::Cluster:
        lines << QStringLiteral("ON CLUSTER ") + table;
        break;
    case TvxIndexKind::Function:
        lines << QStringLiteral("ON ") + table
              << QLatin1Char('(') + expressionText(d.expressions) + QLatin1Char(')');
        break;
    }
    if (m_opt.showStorage || m_opt.textOutput)
        m_storage.GetCreateClause(lines);
    lines << QStringLiteral("/");
}

void TvxIndexDDL::physicalAlter(const TvxStorageClause &storage, const QString &index,
                                QStringList &lines)
{
    const StorageValues &v = storage.values(), &b = storage.baseline();
    QStringList body;
    storage.GetAlterClause(body);
    bool rebuild = false;
    // REBUILD only for standard storage: a changed pctFree, minExtents or initial, or a changed
    // initial unit when initial is filled.
    if (v.kind == StorageKind::Standard) {
        rebuild = changed(v.pctFree, b.pctFree) || changed(v.minExtents, b.minExtents) ||
                  (filled(v.initial) &&
                   (changed(v.initial, b.initial) || v.initialUnit != b.initialUnit));
        if (changed(v.tablespace, b.tablespace)) {
            body << QStringLiteral("TABLESPACE ") + QuoteName(v.tablespace.trimmed());
            rebuild = true;
        }
    }
    // Nothing is written when neither the alter clause nor the tablespace produced a line.
    if (body.isEmpty())
        return;
    lines << QStringLiteral("ALTER INDEX ") + index +
                 (rebuild ? QStringLiteral(" REBUILD") : QString())
          << body << QStringLiteral("/");
}

bool TvxIndexDDL::physicalAlterable(const TvxStorageClause &storage)
{
    const StorageValues &v = storage.values(), &b = storage.baseline();
    // True only when nothing changed that an ALTER cannot express: kind, freelist groups,
    // partitioning, cluster and duration.
    return v.kind == b.kind && v.freeListGroups.trimmed() == b.freeListGroups.trimmed() &&
           v.partitionKey == b.partitionKey && v.partitions == b.partitions &&
           v.cluster == b.cluster && v.sessionDuration == b.sessionDuration;
}

void TvxIndexDDL::GetAlterScript(QStringList &lines) const
{
    // Without showStorage no ALTER text is produced, even when the storage changed.
    if (!m_opt.showStorage)
        return;
    const TvxIndexDefinition &d = m_model.working();
    physicalAlter(m_storage, QuoteName(d.owner) + QLatin1Char('.') + QuoteName(d.name), lines);
    m_storage.GetPartitionAlterScript(lines);
}

void TvxIndexDDL::GetDropStatement(QStringList &lines) const
{
    // DROP uses the snapshot, so it names the index as it was loaded, not as edited.
    const TvxIndexDefinition &d = m_model.snapshot();
    lines << QStringLiteral("DROP INDEX ") + QuoteName(d.owner) + QLatin1Char('.') +
                 QuoteName(d.name)
          << QStringLiteral("/");
}
