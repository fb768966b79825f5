#pragma once

// The table's DDL: the CREATE script of the source page and of text output, the ALTER
// script of a compile that needs no re-creation, and the test that tells them apart.
// Built from the model's snapshot and working copy and the storage clause; no window.

#include "ddl/tabledef.h"

#include <functional>
#include <utility>

class VxConnection;

struct TvxTableDDLOptions
{
    bool showStorage = false; // the window's btnStorage
    bool textOutput = false;
    bool sourceShown = false;
    bool isNew = false;
    QString prefix; // schema prefix of the owner: quoted owner and "." or empty
};

class TvxTableDDL
{
public:
    // Supplies the physical lines of a unique or primary key's index (those after its
    // USING INDEX line, indented), from the constraint script generator.
    using UsingIndexSource = std::function<QStringList(const TvxTableConstraint &)>;

    TvxTableDDL(const TvxTableModel &model, const TvxStorageClause &storage,
                TvxTableDDLOptions options);
    void setUsingIndexSource(UsingIndexSource source) { m_usingIndex = std::move(source); }
    // (PARENT_TABLE_COLUMN, TABLE_NAME) of the table's nested tables.
    void setNestedTables(const QList<std::pair<QString, QString>> &nested) { m_nested = nested; }

    static QString nestedTableSql();
    // (PARENT_TABLE_COLUMN, TABLE_NAME) of the table's nested tables; none before 8.0 or
    // without a column of a user-defined type.
    static QList<std::pair<QString, QString>> readNestedTables(VxConnection &connection,
                                                               const TvxTableDefinition &table);

    bool NeedsRecreate() const;
    // Empty when the table may be dropped and created again; else why not.
    QString recreateRefusal() const;
    void GetCreateScript(QStringList &lines) const;
    void GetAlterScript(QStringList &lines) const;
    void GetDropStatement(QStringList &lines, bool cascade) const;

    // The padded column name of the element list (a field of at least 31 characters).
    static QString columnField(const QString &name);

private:
    QString tableName() const;
    const TvxTableColumn *snapshotOf(const TvxTableColumn &column) const;
    QString typeText(const TvxTableColumn &column) const;

    const TvxTableModel &m_model;
    const TvxStorageClause &m_storage;
    TvxTableDDLOptions m_opt;
    UsingIndexSource m_usingIndex;
    QList<std::pair<QString, QString>> m_nested;
};
