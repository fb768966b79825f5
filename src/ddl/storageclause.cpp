/*
 * Models the storage part of DDL for tables, indexes, constraints, clusters, snapshots and
 * snapshot logs: the edited values in m_cur, the baseline in m_base, the chosen StorageKind and
 * the partition rows. setContext, setObject, setTableFlags and the cluster and tablespace values
 * must be in place before LoadStorage reads the dictionary and picks the kind; the show* and
 * offeredKinds checks then decide what the window offers for the object type and the server
 * version. ValidateStorage checks the edits, NeedsRecreate chooses between re-creation and ALTER,
 * and the Get* methods write the matching text. Each partition row carries a tag, its 1-based load
 * position or 0 for an added row, which ties it to its baseline row.
 */
#include "ddl/storageclause.h"

#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"

namespace {

// Version thresholds that m_ctx.serverVersion is compared against with >=; every feature check
// below tests one of them.
constexpr int V72 = 70200, V80 = 80000, V81 = 80100, V90 = 90000;

// Only MB and KB have a letter; any other unit, including an empty one, adds nothing after the
// number.
QString unitLetter(const QString &unit)
{
    if (unit == QLatin1String("MB"))
        return QStringLiteral("M");
    if (unit == QLatin1String("KB"))
        return QStringLiteral("K");
    return QString();
}

bool filled(const QString &text)
{
    return !text.trimmed().isEmpty();
}

// A dictionary number as the grid shows it: integral values without a fraction.
QString numberText(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // "64" and "64.0" both give "64"; "1.5" or text that is not a number comes back unchanged, an
    // empty cell included.
    if (ok && v == static_cast<qint64>(v))
        return QString::number(static_cast<qint64>(v));
    return text;
}

QString trimmedUpper(const QString &text)
{
    return text.trimmed().toUpper();
}

} // namespace

void readPhysicalAttributes(StorageValues &sv, const QStringList &row, int first)
{
    // Twelve consecutive columns from first on, INI_TRANS through LOGGING; a row that is too short
    // gives empty texts through QStringList::value.
    auto at = [&](int k) { return row.value(first + k); };
    sv.iniTrans = at(0);
    sv.maxTrans = at(1);
    sv.tablespace = at(2);
    const TvxSizeParts initial = splitSizeParts(at(3));
    sv.initial = initial.number;
    sv.initialUnit = initial.unit;
    const TvxSizeParts next = splitSizeParts(at(4));
    sv.next = next.number;
    sv.nextUnit = next.unit;
    sv.minExtents = at(5);
    sv.maxExtents = at(6);
    sv.pctIncrease = at(7);
    sv.freeLists = at(8).trimmed();
    sv.freeListGroups = at(9).trimmed();
    sv.bufferPool = at(10).trimmed();
    // Logging is on only for the exact text YES after trimming; any other value, or none, means
    // off.
    sv.logging = at(11).trimmed() == QLatin1String("YES");
}

QString TvxStorageClause::kindText(StorageKind kind)
{
    switch (kind) {
    case StorageKind::Standard:
        return QStringLiteral("標準");
    case StorageKind::Partition:
        return QStringLiteral("パーティション");
    case StorageKind::LocalPartition:
        return QStringLiteral("ローカルパーティション");
    case StorageKind::Cluster:
        return QStringLiteral("クラスタ");
    case StorageKind::Temporary:
        return QStringLiteral("一時表");
    }
    return QString();
}

std::optional<StorageKind> TvxStorageClause::kindOfText(const QString &text)
{
    // Tries the kinds 0 to 4 by their display text, so the five enum values must be numbered 0 to
    // 4; a text that matches none gives nullopt.
    for (int k = 0; k <= 4; ++k)
        if (kindText(StorageKind(k)) == text)
            return StorageKind(k);
    return std::nullopt;
}

void TvxStorageClause::setContext(const StorageContext &context)
{
    m_ctx = context;
    // In interactive use the flags stand as given; for text output each one is also ANDed with its
    // TEXTOUT setting, so a setting can turn an item off but never on.
    if (!m_ctx.textOutput)
        return;
    const TextOutSettings &t = Settings::instance().TextOut;
    m_ctx.pct = m_ctx.pct && t.Pct;
    m_ctx.trn = m_ctx.trn && t.Trn;
    m_ctx.tablespace = m_ctx.tablespace && t.Tablespace;
    m_ctx.storage = m_ctx.storage && t.Storage;
    m_ctx.cacheLog = m_ctx.cacheLog && t.CacheLog;
}

void TvxStorageClause::setObject(const QString &owner, const QString &name)
{
    m_owner = owner;
    m_name = name;
    // m_partName starts as the object's name and is the NAME bind of LoadStorage's dictionary
    // queries.
    m_partName = name;
}

bool TvxStorageClause::isIndexLike() const
{
    return m_ctx.objectType == VxType::Index || m_ctx.objectType == VxType::Constraint;
}

QList<StorageKind> TvxStorageClause::offeredKinds() const
{
    const int t = m_ctx.objectType;
    const int v = m_ctx.serverVersion;
    QList<StorageKind> kinds{StorageKind::Standard};
    if (v >= V80)
        kinds << StorageKind::Partition;
    if (v >= V80 && isIndexLike())
        kinds << StorageKind::LocalPartition;
    if (t == VxType::Table || t == VxType::Snapshot)
        kinds << StorageKind::Cluster;
    if (v >= V81 && t == VxType::Table)
        kinds << StorageKind::Temporary;
    // Once LoadStorage has marked an index-like object disabled as Temporary, that kind stays on
    // offer so the current kind remains selectable even though its type would not list it.
    if (m_disabled && !kinds.contains(StorageKind::Temporary))
        kinds << StorageKind::Temporary;
    return kinds;
}

bool TvxStorageClause::showsCache() const
{
    const int t = m_ctx.objectType;
    // No CACHE for indexes, constraints or clusters, nor for an object stored in a cluster; a
    // snapshot or snapshot log gets it only from V80 on.
    if (isIndexLike() || t == VxType::Cluster)
        return false;
    if (m_cur.kind == StorageKind::Cluster)
        return false;
    return m_ctx.serverVersion >= V80 || (t != VxType::Snapshot && t != VxType::SnapshotLog);
}

bool TvxStorageClause::showsLogging() const
{
    // LOGGING is offered only in the Standard kind, so partitioned, cluster and temporary clauses
    // never write it.
    return m_ctx.objectType != VxType::Cluster && m_ctx.serverVersion >= V80 &&
           m_cur.kind == StorageKind::Standard;
}

bool TvxStorageClause::showsPctUsed() const
{
    return !isIndexLike();
}

bool TvxStorageClause::showsFreeLists() const
{
    const int t = m_ctx.objectType;
    return m_ctx.serverVersion >= V72 && t != VxType::Snapshot && t != VxType::SnapshotLog;
}

bool TvxStorageClause::showsBufferPool() const
{
    const int t = m_ctx.objectType;
    return m_ctx.serverVersion >= V80 && t != VxType::Snapshot && t != VxType::SnapshotLog;
}

void TvxStorageClause::setTableFlags(bool temporary, StorageTableKind kind)
{
    m_temporary = temporary;
    m_tableKind = kind;
}

bool TvxStorageClause::isReadOnly() const
{
    // Index-organized and external tables are shown but their storage cannot be edited.
    return m_tableKind != StorageTableKind::Heap;
}

QString TvxStorageClause::readOnlyText() const
{
    switch (m_tableKind) {
    case StorageTableKind::IndexOrganized:
        return QStringLiteral("索引構成表（格納情報は表示のみ）");
    case StorageTableKind::External:
        return QStringLiteral("外部表（格納情報は表示のみ）");
    case StorageTableKind::Heap:
        break;
    }
    return QString();
}

QString TvxStorageClause::quote(const QString &name) const
{
    return QuoteName(name, m_ctx.lowerCaseNames);
}

// ---- Dictionary ---------------------------------------------------------------------

QString TvxStorageClause::partitionSql() const
{
    // Index partitions have no PCT_USED or FREELIST_GROUPS column; the ' ' literals keep the
    // column positions the same as in the table query so one PartCol layout reads both. Sizes are
    // divided by 1024, which is why the writers add K.
    if (isIndexLike())
        return QStringLiteral(
            "SELECT PARTITION_NAME, HIGH_VALUE,PCT_FREE, ' ' PCT_USED, INI_TRANS, MAX_TRANS, "
            "TABLESPACE_NAME, INITIAL_EXTENT / 1024, NEXT_EXTENT / 1024, MIN_EXTENT, MAX_EXTENT, "
            "PCT_INCREASE, FREELISTS, ' ' FREELIST_GROUPS, BUFFER_POOL FROM ALL_IND_PARTITIONS "
            "WHERE INDEX_OWNER = :OWNER AND INDEX_NAME = :NAME ORDER BY PARTITION_POSITION");
    return QStringLiteral(
        "SELECT PARTITION_NAME, HIGH_VALUE, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, "
        "TABLESPACE_NAME, INITIAL_EXTENT / 1024, NEXT_EXTENT / 1024, MIN_EXTENT, MAX_EXTENT, "
        "PCT_INCREASE, FREELISTS, FREELIST_GROUPS, BUFFER_POOL FROM ALL_TAB_PARTITIONS "
        "WHERE TABLE_OWNER = :OWNER AND TABLE_NAME = :NAME ORDER BY PARTITION_POSITION");
}

QString TvxStorageClause::partitionKeySql()
{
    return QStringLiteral("SELECT COLUMN_NAME FROM SYS.ALL_PART_KEY_COLUMNS WHERE OWNER = :OWNER "
                          "AND NAME = :NAME ORDER BY COLUMN_POSITION");
}

QString TvxStorageClause::clusterColumnSql() const
{
    // From V90 on the sixth column is CHAR_LENGTH, otherwise DATA_LENGTH again, so the column
    // count stays the same.
    return QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
                          "DATA_SCALE, ") +
           (m_ctx.serverVersion >= V90 ? QStringLiteral("CHAR_LENGTH ")
                                       : QStringLiteral("DATA_LENGTH ")) +
           QStringLiteral("FROM ALL_TAB_COLUMNS WHERE OWNER = :OWNER AND TABLE_NAME = "
                          ":TABLENAME ORDER BY COLUMN_ID");
}

QString TvxStorageClause::localitySql()
{
    return QStringLiteral(
        "SELECT LOCALITY FROM ALL_PART_INDEXES WHERE OWNER = :OWNER AND INDEX_NAME = :NAME");
}

void TvxStorageClause::LoadStorage(VxConnection &connection)
{
    const int t = m_ctx.objectType;
    // Only these types look up partitions and the temporary state; clusters never do.
    const bool partitionable = t == VxType::Table || t == VxType::Index || t == VxType::Snapshot ||
                               t == VxType::SnapshotLog || t == VxType::Constraint;
    const QList<std::pair<QString, QString>> binds{{QStringLiteral("OWNER"), m_owner},
                                                   {QStringLiteral("NAME"), m_partName}};
    StorageKind kind = StorageKind::Standard;
    // Cleared on every load, so only the checks below can set it again.
    m_disabled = false;
    if (partitionable && m_ctx.serverVersion >= V80) {
        QStringList key;
        // Key columns are quoted as they are read, so the joined text can go straight into
        // PARTITION BY RANGE(...).
        for (const QStringList &row : connection.queryRows(partitionKeySql(), binds))
            key << quote(row.value(0));
        m_cur.partitionKey = key.join(QStringLiteral(", "));
        if (!key.isEmpty())
            kind = StorageKind::Partition;

        m_cur.partitions.clear();
        int position = 0;
        for (const QStringList &row : connection.queryRows(partitionSql(), binds)) {
            StoragePartition p;
            // tag is the 1-based position in PARTITION_POSITION order; baselineOf and
            // NeedsRecreate use it to find a row's loaded counterpart.
            p.tag = ++position;
            for (int c = 0; c < PartCol::Count; ++c) {
                const QString v = row.value(c);
                // Initial and Next come from the "/ 1024" columns and may carry a fraction;
                // numberText turns 64.0 into 64. Other cells are kept as read.
                p.cells[c] = c == PartCol::Initial || c == PartCol::Next ? numberText(v) : v;
            }
            m_cur.partitions << p;
        }
        // Partition rows without any key rows still make the object partitioned.
        if (position > 0)
            kind = StorageKind::Partition;

        if (kind == StorageKind::Partition) {
            const QList<QStringList> locality = connection.queryRows(localitySql(), binds);
            // Only a LOCALITY of LOCAL turns the kind into LocalPartition; any other value, or no
            // row, keeps Partition.
            if (!locality.isEmpty() &&
                locality.first().value(0).trimmed() == QLatin1String("LOCAL"))
                kind = StorageKind::LocalPartition;
        }
    }
    if (filled(m_cur.cluster)) {
        // A cluster name overrides any partition kind found above.
        kind = StorageKind::Cluster;
        LoadClusterColumns(connection);
    }
    // Temporary is considered only where no partitioning was found and the server is at least V81.
    if (partitionable && m_ctx.serverVersion >= V81 && kind != StorageKind::Partition &&
        kind != StorageKind::LocalPartition) {
        if (t == VxType::Table) {
            // Only the dictionary's flag makes a temporary table: an index-organized or
            // external table has no tablespace either.
            if (m_temporary)
                kind = StorageKind::Temporary;
        } else if (!filled(m_cur.tablespace) &&
                   (isIndexLike() || t == VxType::Snapshot || t == VxType::SnapshotLog)) {
            // An index or constraint without a tablespace is shown as Temporary but disabled; a
            // snapshot or snapshot log in that state keeps its kind.
            if (isIndexLike()) {
                kind = StorageKind::Temporary;
                m_disabled = true;
            }
        }
    }
    m_cur.kind = kind;
}

void TvxStorageClause::LoadClusterColumns(VxConnection &connection)
{
    m_cur.clusterColumns.clear();
    // The cluster's columns are read from ALL_TAB_COLUMNS with the cluster name as TABLE_NAME
    // under the object's owner, in COLUMN_ID order; only the names are kept.
    for (const QStringList &row : connection.queryRows(
             clusterColumnSql(), {{QStringLiteral("OWNER"), m_owner},
                                  {QStringLiteral("TABLENAME"), m_cur.cluster.trimmed()}}))
        m_cur.clusterColumns << row.value(0);
}

void TvxStorageClause::LoadTablePartitions(VxConnection &connection, const QString &tableOwner,
                                           const QString &tableName)
{
    // Reads the key and the partitions of the given table rather than this object's own, filling
    // only each row's Name and HighValue.
    const QList<std::pair<QString, QString>> binds{{QStringLiteral("OWNER"), tableOwner},
                                                   {QStringLiteral("NAME"), tableName}};
    QStringList key;
    for (const QStringList &row : connection.queryRows(partitionKeySql(), binds))
        key << quote(row.value(0));
    m_cur.partitionKey = key.join(QStringLiteral(", "));
    m_cur.partitions.clear();
    const QString tableSql = QStringLiteral(
        "SELECT PARTITION_NAME, HIGH_VALUE FROM ALL_TAB_PARTITIONS WHERE TABLE_OWNER = :OWNER "
        "AND TABLE_NAME = :NAME ORDER BY PARTITION_POSITION");
    for (const QStringList &row : connection.queryRows(tableSql, binds)) {
        StoragePartition p;
        p.cells[PartCol::Name] = row.value(0);
        p.cells[PartCol::HighValue] = row.value(1);
        m_cur.partitions << p;
    }
}

// ---- Checks -------------------------------------------------------------------------

std::optional<StorageFault> TvxStorageClause::ValidateStorage() const
{
    const StorageKind k = m_cur.kind;
    // Returns the first fault found, with the place to focus and its row (-1 when none applies).
    if (k == StorageKind::Partition || k == StorageKind::LocalPartition) {
        if (!filled(m_cur.partitionKey))
            return StorageFault{QStringLiteral("パーティション列名を指定して下さい。"),
                                StorageFault::PartitionKey, -1};
        bool named = false;
        for (int r = 0; r < m_cur.partitions.size(); ++r) {
            const StoragePartition &p = m_cur.partitions[r];
            if (!filled(p.cell(PartCol::Name))) {
                // A row without a name is passed over only when all its other cells are empty too;
                // starting at 1 takes Name as column 0.
                for (int c = 1; c < PartCol::Count; ++c)
                    if (filled(p.cells[c]))
                        return StorageFault{QStringLiteral("パーティション名を指定して下さい。"),
                                            StorageFault::PartitionName, r};
                continue;
            }
            named = true;
            if (!filled(p.cell(PartCol::HighValue)))
                return StorageFault{QStringLiteral("上限値を指定して下さい。"),
                                    StorageFault::PartitionBound, r};
        }
        // A grid holding only blank rows fails here.
        if (!named)
            return StorageFault{QStringLiteral("パーティションを１つ以上指定して下さい。"),
                                StorageFault::PartitionGrid, -1};
    } else if (k == StorageKind::Cluster && !filled(m_cur.cluster)) {
        return StorageFault{QStringLiteral("クラスタを指定して下さい。"), StorageFault::Cluster,
                            -1};
    }
    return std::nullopt;
}

const StoragePartition *TvxStorageClause::baselineOf(const StoragePartition &row) const
{
    // Loaded partitions are matched by the position they were read with, so a row
    // inserted above them does not make them look changed.
    if (row.tag <= 0 || row.tag > m_base.partitions.size())
        return nullptr;
    // Tag 3 maps to m_base.partitions[2]; a tag of 0 or past the end of the baseline gives null.
    return &m_base.partitions[row.tag - 1];
}

bool TvxStorageClause::NeedsRecreate() const
{
    const StorageValues &c = m_cur, &b = m_base;
    // A change to any of these fields means re-creation; pctFree, pctUsed, the transaction counts,
    // next, maxExtents, pctIncrease, bufferPool, cache and logging are left to the ALTER writers.
    if (c.kind != b.kind || c.tablespace != b.tablespace || c.initial != b.initial ||
        c.minExtents != b.minExtents || c.freeLists != b.freeLists ||
        c.freeListGroups != b.freeListGroups || c.partitionKey != b.partitionKey ||
        c.cluster != b.cluster || c.sessionDuration != b.sessionDuration)
        return true;
    // Identical rows need no partition work.
    if (c.partitions == b.partitions)
        return false;
    // Loaded rows must still come in their load order with no gaps, each with its bound unchanged;
    // added rows (tag 0) are skipped because the partition ALTER adds or splits them. Tags 1, 0, 2
    // pass; tags 2, 1 fail at the first row.
    int loaded = 0;
    for (const StoragePartition &p : c.partitions) {
        if (p.tag == 0)
            continue;
        if (p.tag != loaded + 1)
            return true;
        const StoragePartition *base = baselineOf(p);
        if (!base || p.cells[PartCol::HighValue] != base->cells[PartCol::HighValue])
            return true;
        ++loaded;
    }
    int baseLoaded = 0;
    for (const StoragePartition &p : b.partitions)
        if (p.tag != 0)
            ++baseLoaded;
    // A loaded row removed from the end shows only here: tags 1 and 2 against three loaded rows
    // give 2 < 3, so the object is re-created.
    return loaded < baseLoaded;
}

// ---- Generation ---------------------------------------------------------------------

QString TvxStorageClause::storageText(const StorageValues &v, const StorageValues *from) const
{
    const bool alter = from != nullptr;
    // An item counts when present (CREATE) or when changed (ALTER); never when empty.
    auto take = [&](const QString &cur, const QString &old, bool visible) {
        if (!filled(cur))
            return false;
        return alter ? cur != old : visible;
    };
    QString text;
    // A change of unit also counts, so 64 KB edited to 64 MB writes INITIAL 64M in an ALTER
    // although the number is the same.
    if (take(v.initial, alter ? from->initial : QString(), true) ||
        (alter && filled(v.initial) && v.initialUnit != from->initialUnit))
        text += QStringLiteral("INITIAL ") + v.initial.trimmed() + unitLetter(v.initialUnit);
    if (take(v.next, alter ? from->next : QString(), true) ||
        (alter && filled(v.next) && v.nextUnit != from->nextUnit))
        text += QStringLiteral(" NEXT ") + v.next.trimmed() + unitLetter(v.nextUnit);
    if (take(v.minExtents, alter ? from->minExtents : QString(), true))
        text += QStringLiteral(" MINEXTENTS ") + v.minExtents.trimmed();
    if (take(v.maxExtents, alter ? from->maxExtents : QString(), true))
        text += QStringLiteral(" MAXEXTENTS ") + v.maxExtents.trimmed();
    if (take(v.pctIncrease, alter ? from->pctIncrease : QString(), true))
        text += QStringLiteral(" PCTINCREASE ") + v.pctIncrease.trimmed();
    // In a CREATE, FREELISTS, FREELIST GROUPS and BUFFER_POOL appear only where the window shows
    // them; in an ALTER a changed value is written in every case.
    if (take(v.freeLists, alter ? from->freeLists : QString(), showsFreeLists()))
        text += QStringLiteral(" FREELISTS ") + v.freeLists.trimmed();
    if (take(v.freeListGroups, alter ? from->freeListGroups : QString(), showsFreeLists()))
        text += QStringLiteral(" FREELIST GROUPS ") + v.freeListGroups.trimmed();
    if (take(v.bufferPool, alter ? from->bufferPool : QString(), showsBufferPool()))
        text += QStringLiteral(" BUFFER_POOL ") + v.bufferPool.trimmed();
    return text;
}

void TvxStorageClause::rowAttributeLines(const StoragePartition &row, bool textOutRules,
                                         QStringList &lines) const
{
    const QString ind(8, QLatin1Char(' '));
    // textOutRules applies the TEXTOUT groups through allowed, as GetCreateClause does; the
    // partition ALTER passes false so every filled attribute is written.
    auto ok = [&](bool group) { return !textOutRules || allowed(group); };
    auto add = [&](int col, const char *word, bool visible, bool group) {
        if (visible && ok(group) && filled(row.cells[col]))
            lines << ind + QLatin1String(word) + row.cell(col);
    };
    add(PartCol::PctFree, "PCTFREE ", true, m_ctx.pct);
    add(PartCol::PctUsed, "PCTUSED ", showsPctUsed(), m_ctx.pct);
    add(PartCol::IniTrans, "INITRANS ", true, m_ctx.trn);
    add(PartCol::MaxTrans, "MAXTRANS ", true, m_ctx.trn);
    if (ok(m_ctx.tablespace) && filled(row.cells[PartCol::Tablespace]))
        lines << ind + QStringLiteral("TABLESPACE ") + quote(row.cell(PartCol::Tablespace));
    // With storage off, nothing after the tablespace is written.
    if (!ok(m_ctx.storage))
        return;
    QString text;
    auto item = [&](int col, const char *word, const char *suffix, bool visible) {
        if (visible && filled(row.cells[col]))
            text += QLatin1String(word) + row.cell(col) + QLatin1String(suffix);
    };
    // The grid holds the dictionary's kilobyte figures, hence the fixed K.
    item(PartCol::Initial, "INITIAL ", "K", true);
    item(PartCol::Next, " NEXT ", "K", true);
    item(PartCol::MinExtents, " MINEXTENTS ", "", true);
    item(PartCol::MaxExtents, " MAXEXTENTS ", "", true);
    item(PartCol::PctIncrease, " PCTINCREASE ", "", true);
    item(PartCol::FreeLists, " FREELISTS ", "", showsFreeLists());
    item(PartCol::FreeListGroups, " FREELIST GROUPS ", "", showsFreeLists());
    item(PartCol::BufferPool, " BUFFER_POOL ", "", showsBufferPool());
    if (!text.isEmpty())
        lines << ind + QStringLiteral("STORAGE(") + text + QLatin1Char(')');
}

void TvxStorageClause::GetCreateClause(QStringList &lines) const
{
    const StorageValues &v = m_cur;
    auto cacheLogLines = [&](bool withLogging) {
        // Clusters never take CACHE or LOGGING here, and TEXTOUT can turn both off.
        if (!allowed(m_ctx.cacheLog) || m_ctx.objectType == VxType::Cluster)
            return;
        if (showsCache())
            lines << (v.cache ? QStringLiteral("CACHE") : QStringLiteral("NOCACHE"));
        if (withLogging && showsLogging())
            lines << (v.logging ? QStringLiteral("LOGGING") : QStringLiteral("NOLOGGING"));
    };
    switch (v.kind) {
    case StorageKind::Standard: {
        if (allowed(m_ctx.pct)) {
            if (filled(v.pctFree))
                lines << QStringLiteral("PCTFREE ") + v.pctFree.trimmed();
            if (showsPctUsed() && filled(v.pctUsed))
                lines << QStringLiteral("PCTUSED ") + v.pctUsed.trimmed();
        }
        if (allowed(m_ctx.trn)) {
            // INITRANS 1 is left out of the text.
            if (filled(v.iniTrans) && v.iniTrans.trimmed() != QLatin1String("1"))
                lines << QStringLiteral("INITRANS ") + v.iniTrans.trimmed();
            if (filled(v.maxTrans))
                lines << QStringLiteral("MAXTRANS ") + v.maxTrans.trimmed();
        }
        if (allowed(m_ctx.tablespace) && filled(v.tablespace))
            lines << QStringLiteral("TABLESPACE ") + quote(v.tablespace.trimmed());
        if (allowed(m_ctx.storage)) {
            const QString text = storageText(v, nullptr);
            if (!text.isEmpty())
                lines << QStringLiteral("STORAGE(") + text + QLatin1Char(')');
        }
        cacheLogLines(true);
        break;
    }
    case StorageKind::Partition:
    case StorageKind::LocalPartition: {
        // Partitioned forms write CACHE but no LOGGING, since showsLogging allows it only for
        // Standard.
        cacheLogLines(false);
        const bool firstNamed =
            !v.partitions.isEmpty() && filled(v.partitions.first().cells[PartCol::Name]);
        const bool local = v.kind == StorageKind::LocalPartition;
        // LOCAL needs a named first row; range partitioning needs a key or a named first row.
        // Otherwise no partition clause is written, even if later rows are named.
        if (local ? !firstNamed : !(filled(v.partitionKey) || firstNamed))
            break;
        if (local) {
            lines << QStringLiteral("LOCAL (");
        } else {
            lines << (isIndexLike() ? QStringLiteral("GLOBAL PARTITION BY RANGE(")
                                    : QStringLiteral("PARTITION BY RANGE(")) +
                         v.partitionKey.trimmed() + QLatin1Char(')');
            lines << QStringLiteral("(");
        }
        for (const StoragePartition &p : v.partitions) {
            if (!filled(p.cells[PartCol::Name]))
                continue;
            QString head = QStringLiteral("    PARTITION ") + quote(p.cell(PartCol::Name));
            if (!local)
                head += QStringLiteral(" VALUES LESS THAN (") + p.cell(PartCol::HighValue) +
                        QLatin1Char(')');
            lines << head;
            rowAttributeLines(p, true, lines);
            // Each partition's last line gets a comma, and the one after the final partition is
            // removed below, so the list reads "P1 ...," then "P2 ..." then ")".
            lines.last() += QLatin1Char(',');
        }
        if (lines.last().endsWith(QLatin1Char(',')))
            lines.last().chop(1);
        lines << QStringLiteral(")");
        break;
    }
    case StorageKind::Cluster: {
        QStringList names;
        for (const QString &c : v.clusterColumns)
            names << quote(c);
        // The column list is whatever LoadClusterColumns last read.
        lines << QStringLiteral("CLUSTER ") + quote(v.cluster.trimmed()) + QStringLiteral(" (") +
                     names.join(QStringLiteral(", ")) + QLatin1Char(')');
        break;
    }
    case StorageKind::Temporary:
        // Only tables take ON COMMIT; a disabled index-like object in the Temporary kind writes no
        // storage clause at all.
        if (m_ctx.objectType != VxType::Table)
            break;
        lines << (v.sessionDuration ? QStringLiteral("ON COMMIT PRESERVE ROWS")
                                    : QStringLiteral("ON COMMIT DELETE ROWS"));
        if (showsCache())
            lines << (v.cache ? QStringLiteral("CACHE") : QStringLiteral("NOCACHE"));
        break;
    }
}

void TvxStorageClause::GetAlterClause(QStringList &lines) const
{
    const StorageValues &v = m_cur, &b = m_base;
    // Only a Standard clause gets attribute ALTERs; each partition's attributes are altered by
    // GetPartitionAlterScript instead.
    if (v.kind == StorageKind::Standard) {
        auto item = [&](const QString &cur, const QString &old, const char *word) {
            if (filled(cur) && cur != old)
                lines << QLatin1String(word) + cur.trimmed();
        };
        item(v.pctFree, b.pctFree, "PCTFREE ");
        item(v.pctUsed, b.pctUsed, "PCTUSED ");
        item(v.iniTrans, b.iniTrans, "INITRANS ");
        item(v.maxTrans, b.maxTrans, "MAXTRANS ");
        const QString text = storageText(v, &b);
        if (!text.isEmpty())
            lines << QStringLiteral("STORAGE(") + text + QLatin1Char(')');
    }
    // CACHE and LOGGING are compared for every kind and written only when they differ from the
    // baseline.
    if (v.cache != b.cache)
        lines << (v.cache ? QStringLiteral("CACHE") : QStringLiteral("NOCACHE"));
    if (v.logging != b.logging)
        lines << (v.logging ? QStringLiteral("LOGGING") : QStringLiteral("NOLOGGING"));
}

QString TvxStorageClause::alterHeader() const
{
    // A snapshot log takes ON before owner.name; every other type has the quoted owner and name
    // straight after its type name.
    return QStringLiteral("ALTER ") + TypeNameOf(m_ctx.objectType) + QLatin1Char(' ') +
           (m_ctx.objectType == VxType::SnapshotLog ? QStringLiteral("ON ") : QString()) +
           quote(m_owner) + QLatin1Char('.') + quote(m_name);
}

void TvxStorageClause::GetPartitionAlterScript(QStringList &lines) const
{
    const StorageValues &v = m_cur;
    if (v.kind != StorageKind::Partition && v.kind != StorageKind::LocalPartition)
        return;
    const QString h = alterHeader();
    const QString slash = QStringLiteral("/");
    const QString ind(8, QLatin1Char(' '));
    const QString relocate =
        isIndexLike() ? QStringLiteral(" REBUILD PARTITION ") : QStringLiteral(" MOVE PARTITION ");
    const QList<StoragePartition> &rows = v.partitions;
    for (int r = 0; r < rows.size(); ++r) {
        const StoragePartition &p = rows[r];
        if (!filled(p.cells[PartCol::Name]))
            continue;
        const QString name = quote(p.cell(PartCol::Name));
        if (p.tag != 0) {
            const StoragePartition *base = baselineOf(p);
            // A tag with no baseline row gets no statements.
            if (!base)
                continue;
            auto changed = [&](int c) { return p.cells[c] != base->cells[c]; };
            // The rename is written first, so the statements after it can use the new name already
            // held in name.
            if (changed(PartCol::Name))
                lines << h + QStringLiteral(" RENAME PARTITION ") +
                             quote(base->cell(PartCol::Name)) + QStringLiteral(" TO ") + name
                      << slash;
            if (changed(PartCol::Tablespace))
                lines << h + relocate + name + QStringLiteral(" TABLESPACE ") +
                             quote(p.cell(PartCol::Tablespace))
                      << slash;
            // Free-list changes go with the relocation statement rather than with MODIFY
            // PARTITION.
            if (changed(PartCol::FreeLists) || changed(PartCol::FreeListGroups)) {
                QString text;
                if (changed(PartCol::FreeLists) && filled(p.cells[PartCol::FreeLists]))
                    text += QStringLiteral("FREELISTS ") + p.cell(PartCol::FreeLists);
                if (changed(PartCol::FreeListGroups) && filled(p.cells[PartCol::FreeListGroups]))
                    text += QStringLiteral(" FREELIST GROUPS ") + p.cell(PartCol::FreeListGroups);
                lines << h + relocate + name + QStringLiteral(" STORAGE(") + text + QLatin1Char(')')
                      << slash;
            }
            static const int modifyCols[] = {
                PartCol::PctFree,     PartCol::PctUsed,   PartCol::IniTrans,   PartCol::MaxTrans,
                PartCol::Initial,     PartCol::Next,      PartCol::MinExtents, PartCol::MaxExtents,
                PartCol::PctIncrease, PartCol::BufferPool};
            bool anyModify = false;
            for (int c : modifyCols)
                anyModify = anyModify || changed(c);
            if (anyModify) {
                lines << h + QStringLiteral(" MODIFY PARTITION ") + name;
                // A cleared cell counts as changed but is not written, since an empty value has
                // nothing to set.
                auto take = [&](int c) { return changed(c) && filled(p.cells[c]); };
                if (take(PartCol::PctFree))
                    lines << ind + QStringLiteral("PCTFREE ") + p.cell(PartCol::PctFree);
                if (take(PartCol::PctUsed))
                    lines << ind + QStringLiteral("PCTUSED ") + p.cell(PartCol::PctUsed);
                if (take(PartCol::IniTrans))
                    lines << ind + QStringLiteral("INITRANS ") + p.cell(PartCol::IniTrans);
                if (take(PartCol::MaxTrans))
                    lines << ind + QStringLiteral("MAXTRANS ") + p.cell(PartCol::MaxTrans);
                QString text;
                if (take(PartCol::Initial))
                    text += QStringLiteral("INITIAL ") + p.cell(PartCol::Initial) + "K";
                if (take(PartCol::Next))
                    text += QStringLiteral(" NEXT ") + p.cell(PartCol::Next) + "K";
                if (take(PartCol::MinExtents))
                    text += QStringLiteral(" MINEXTENTS ") + p.cell(PartCol::MinExtents);
                if (take(PartCol::MaxExtents))
                    text += QStringLiteral(" MAXEXTENTS ") + p.cell(PartCol::MaxExtents);
                if (take(PartCol::PctIncrease))
                    text += QStringLiteral(" PCTINCREASE ") + p.cell(PartCol::PctIncrease);
                if (take(PartCol::BufferPool))
                    text += QStringLiteral(" BUFFER_POOL ") + p.cell(PartCol::BufferPool);
                if (!text.isEmpty())
                    lines << ind + QStringLiteral("STORAGE(") + text + QLatin1Char(')');
                lines << slash;
            }
            continue;
        }
        // An added partition: ADD only extends the range past the last bound; anything
        // that falls inside an existing range (a row above a loaded partition, or any row
        // when the last bound is MAXVALUE) is carved out of that partition by SPLIT.
        int covering = -1;
        // The nearest loaded, named row below this one covers its range: with rows P1 (tag 1), NEW
        // (tag 0) and P2 (tag 2), NEW is split out of P2.
        for (int n = r + 1; n < rows.size() && covering < 0; ++n)
            if (rows[n].tag != 0 && filled(rows[n].cells[PartCol::Name]))
                covering = n;
        if (covering < 0) {
            // Only the last loaded, named row is looked at: the break stops there whether or not
            // its bound is MAXVALUE.
            for (int n = rows.size() - 1; n >= 0; --n) {
                if (rows[n].tag != 0 && filled(rows[n].cells[PartCol::Name])) {
                    if (trimmedUpper(rows[n].cells[PartCol::HighValue]) ==
                        QLatin1String("MAXVALUE"))
                        covering = n;
                    break;
                }
            }
        }
        const QString bound = p.cell(PartCol::HighValue);
        if (covering < 0) {
            // No covering partition: the new bound lies past every loaded one, so an ADD with the
            // row's own attributes is enough.
            lines << h + QStringLiteral(" ADD PARTITION ") + name +
                         QStringLiteral(" VALUES LESS THAN (") + bound + QLatin1Char(')');
            rowAttributeLines(p, false, lines);
            lines << slash;
            continue;
        }
        // Statements of rows above this one have already run: a covering partition
        // renamed there has its new name, one below still has its old name.
        const StoragePartition &cover = rows[covering];
        const StoragePartition *coverBase = baselineOf(cover);
        // A covering row without a baseline is named by its current cell.
        const QString coverName =
            quote(covering < r || !coverBase ? cover.cell(PartCol::Name)
                                             : coverBase->cell(PartCol::Name));
        lines << h + QStringLiteral(" SPLIT PARTITION ") + coverName + QStringLiteral(" AT (") +
                     bound + QLatin1Char(')');
        // The new partition takes the range below bound with its own attributes, and the covering
        // partition keeps its name for the rest.
        lines << QStringLiteral("    INTO (PARTITION ") + name;
        rowAttributeLines(p, false, lines);
        lines.last() += QLatin1Char(',');
        lines << QStringLiteral("          PARTITION ") + coverName + QLatin1Char(')');
        lines << slash;
    }
}
