#pragma once

// The physical attributes of a table, index, constraint, cluster, snapshot or snapshot
// log as the storage frame edits them: a working copy and the baseline it was loaded
// with, the dictionary reads, and the DDL text built from them. No widgets: the frame
// TfraStorage only mirrors this model in its controls.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class VxConnection;

enum class StorageKind : int {
    Standard = 0,
    Partition = 1,
    LocalPartition = 2,
    Cluster = 3,
    Temporary = 4,
};

// Tables the model cannot re-create: shown, never generated in another form.
enum class StorageTableKind { Heap, IndexOrganized, External };

// Columns of a partition row, in the order of the partition grid and its queries.
namespace PartCol {
enum : int {
    Name = 0,
    HighValue,
    PctFree,
    PctUsed,
    IniTrans,
    MaxTrans,
    Tablespace,
    Initial,
    Next,
    MinExtents,
    MaxExtents,
    PctIncrease,
    FreeLists,
    FreeListGroups,
    BufferPool,
    Count
};
}

struct StoragePartition
{
    // 1-based position as loaded from the dictionary; 0 for a partition the user added.
    int tag = 0;
    QStringList cells = QStringList(PartCol::Count, QString());
    QString cell(int column) const { return cells.value(column).trimmed(); }
    bool operator==(const StoragePartition &) const = default;
};

// What the owning window tells the model about itself.
struct StorageContext
{
    int objectType = 0;    // VxType code of the owning window
    int serverVersion = 0; // major * 10000 + minor * 100 + patch
    bool isNew = false;
    bool lowerCaseNames = false;
    bool textOutput = false;
    // TEXTOUT groups; they count only in text-output mode.
    bool pct = true, trn = true, tablespace = true, storage = true, cacheLog = true;
};

struct StorageValues
{
    StorageKind kind = StorageKind::Standard;
    QString pctFree, pctUsed, iniTrans, maxTrans, tablespace;
    QString initial, initialUnit, next, nextUnit; // units "MB", "KB", "B" or empty
    QString pctIncrease, minExtents, maxExtents, freeLists, freeListGroups;
    QString bufferPool; // "KEEP", "RECYCLE", "DEFAULT" or empty
    bool cache = false;
    bool logging = true;
    QString partitionKey;               // quoted names joined by ", "
    QList<StoragePartition> partitions; // without the grid's header and entry rows
    QString cluster;
    QStringList clusterColumns;
    bool sessionDuration = false; // ON COMMIT PRESERVE ROWS
    bool operator==(const StorageValues &) const = default;
};

// Reads INI_TRANS, MAX_TRANS, TABLESPACE_NAME, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS,
// MAX_EXTENTS, PCT_INCREASE, FREELISTS, FREELIST_GROUPS, BUFFER_POOL and LOGGING, in that
// order from column `first` of a dictionary row, as ALL_TABLES and ALL_INDEXES give them.
void readPhysicalAttributes(StorageValues &values, const QStringList &row, int first);

// A fault of ValidateStorage: the message and the field to focus.
struct StorageFault
{
    enum Field { PartitionKey, PartitionName, PartitionBound, PartitionGrid, Cluster };
    QString message;
    Field field = PartitionKey;
    int row = -1; // index into partitions
};

class TvxStorageClause
{
public:
    static QString kindText(StorageKind kind);
    static std::optional<StorageKind> kindOfText(const QString &text);

    // In text output a group is written only when the TEXTOUT setting allows it too.
    void setContext(const StorageContext &context);
    const StorageContext &context() const { return m_ctx; }
    void setObject(const QString &owner, const QString &name);
    // The name bound as :NAME in the partition queries (the snapshot-log window uses its
    // log table).
    void setPartitionQueryName(const QString &name) { m_partName = name; }
    QString owner() const { return m_owner; }
    QString objectName() const { return m_name; }
    QString partitionQueryName() const { return m_partName; }

    // The storage types the owner's type and the server offer, in list order.
    QList<StorageKind> offeredKinds() const;

    // Which optional controls the context shows (the frame hides the others).
    bool showsCache() const;
    bool showsLogging() const;
    bool showsPctUsed() const;
    bool showsFreeLists() const;
    bool showsBufferPool() const;

    StorageValues &values() { return m_cur; }
    const StorageValues &values() const { return m_cur; }
    const StorageValues &baseline() const { return m_base; }
    void SaveBaseline() { m_base = m_cur; }
    bool isModified() const { return !(m_cur == m_base); }

    // For a table, what ALL_TABLES says: TEMPORARY = 'Y' and the kind of table. Set by
    // the owner before LoadStorage.
    void setTableFlags(bool temporary, StorageTableKind kind);
    StorageTableKind tableKind() const { return m_tableKind; }
    // True for a table the model shows but cannot re-create; the text names its kind.
    bool isReadOnly() const;
    QString readOnlyText() const;
    // Index or constraint on a temporary table: the frame is disabled.
    bool isDisabled() const { return m_disabled; }

    // Dictionary texts of the four queries for the current context.
    QString partitionSql() const;
    static QString partitionKeySql();
    QString clusterColumnSql() const;
    static QString localitySql();

    // Partition key, partitions, locality, cluster columns and temporary state; the
    // owner has filled the standard values (and cluster, cache, logging, duration).
    void LoadStorage(VxConnection &connection);
    void LoadClusterColumns(VxConnection &connection);
    // For a local index partition: key and partitions (names and bounds) of the table.
    void LoadTablePartitions(VxConnection &connection, const QString &tableOwner,
                             const QString &tableName);

    std::optional<StorageFault> ValidateStorage() const;
    bool NeedsRecreate() const;
    void GetCreateClause(QStringList &lines) const;
    void GetAlterClause(QStringList &lines) const;
    void GetPartitionAlterScript(QStringList &lines) const;

private:
    bool allowed(bool group) const { return !m_ctx.textOutput || group; }
    bool isIndexLike() const;
    QString quote(const QString &name) const;
    QString storageText(const StorageValues &v, const StorageValues *changedFrom) const;
    void rowAttributeLines(const StoragePartition &row, bool textOutRules,
                           QStringList &lines) const;
    const StoragePartition *baselineOf(const StoragePartition &row) const;
    QString alterHeader() const;

    StorageContext m_ctx;
    QString m_owner, m_name, m_partName;
    StorageValues m_cur, m_base;
    bool m_temporary = false;
    StorageTableKind m_tableKind = StorageTableKind::Heap;
    bool m_disabled = false;
};
