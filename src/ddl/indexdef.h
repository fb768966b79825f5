#pragma once

// An index as the dictionary holds it (table, kind, uniqueness, key columns or
// expressions; the physical attributes live in the storage clause), read into a snapshot
// that the window edits as a working copy, and the DDL built from the two: CREATE,
// ALTER for physical changes, DROP, and the test that tells ALTER from re-creation.

#include "ddl/defissue.h"
#include "ddl/storageclause.h"

#include <QList>
#include <QString>
#include <QStringList>

class VxConnection;

enum class TvxIndexKind : int { Table = 0, Cluster = 1, Function = 2 };

struct TvxIndexDefinition
{
    QString owner, name;
    TvxIndexKind kind = TvxIndexKind::Table;
    bool unique = false, bitmap = false;
    QString tableOwner, tableName; // the cluster for a cluster index
    QStringList columns;           // table index: column names
    QStringList expressions;       // function-based index: one key part per line
    bool operator==(const TvxIndexDefinition &) const = default;
};

class TvxIndexModel
{
public:
    explicit TvxIndexModel(int serverVersion = 90000, bool dba = false);
    void setServer(int serverVersion, bool dba);

    QString indexSql() const;
    static QString tableColumnSql();

    // Reads the index; false when the dictionary does not know it. The storage clause
    // (its context set by the caller) gets the physical attributes, its own load and
    // its baseline.
    bool load(VxConnection &connection, const QString &owner, const QString &name,
              TvxStorageClause &storage);
    // A new index on the given table.
    void startNew(const QString &owner, const QString &tableOwner, const QString &tableName);
    // The columns of a table in their order (the window's table column list).
    static QStringList tableColumns(VxConnection &connection, const QString &owner,
                                    const QString &table);

    const TvxIndexDefinition &snapshot() const { return m_snapshot; }
    TvxIndexDefinition &working() { return m_working; }
    const TvxIndexDefinition &working() const { return m_working; }
    bool isModified() const { return !(m_snapshot == m_working); }
    // What keeps the working copy from being compiled; the key and its table only when
    // it comes from the definition page (the source page's text stands for itself).
    TvxDefinitionIssues issues(bool definitionPage) const;

private:
    int m_version;
    bool m_dba;
    TvxIndexDefinition m_snapshot, m_working;
};

struct TvxIndexDDLOptions
{
    bool showStorage = false; // the window's btnStorage
    bool textOutput = false;
    bool sourceShown = false;
    bool isNew = false;
    QString prefix;      // schema prefix of the index owner
    QString tablePrefix; // of the table owner, relative to the index owner
};

class TvxIndexDDL
{
public:
    TvxIndexDDL(const TvxIndexModel &model, const TvxStorageClause &storage,
                TvxIndexDDLOptions options);

    // The key expressions of a function-based index from the lines of its text: each
    // line trimmed, a comma typed at its end dropped, empty lines skipped, joined by ", ".
    static QString expressionText(const QStringList &lines);

    bool NeedsRecreate() const;
    void GetCreateScript(QStringList &lines) const;
    void GetAlterScript(QStringList &lines) const;
    void GetDropStatement(QStringList &lines) const;

    // The ALTER INDEX statement (and its "/") for the changed physical attributes of the
    // standard page. The server changes INITRANS, MAXTRANS, NEXT, MAXEXTENTS, PCTINCREASE,
    // FREELISTS, BUFFER_POOL and LOGGING in place; PCTFREE, TABLESPACE, INITIAL and
    // MINEXTENTS only with REBUILD, which then carries every changed clause. Nothing
    // when nothing changed. `index` is the quoted owner + "." + quoted name.
    static void physicalAlter(const TvxStorageClause &storage, const QString &index,
                              QStringList &lines);
    // False when a physical change cannot be applied to an existing index by ALTER
    // INDEX (another storage type, free list groups, partitions, cluster).
    static bool physicalAlterable(const TvxStorageClause &storage);

private:
    const TvxIndexModel &m_model;
    const TvxStorageClause &m_storage;
    TvxIndexDDLOptions m_opt;
};
