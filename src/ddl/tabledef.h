#pragma once

// A table's definition as the dictionary holds it: columns, constraints, indexes,
// triggers, comments and the storage clause. Read once into a snapshot; the window
// edits a working copy, and "modified" means the two differ. Loaded columns keep the
// position they were read with (their tag), so a renamed column is still known.

#include "ddl/defissue.h"
#include "ddl/storageclause.h"

#include <QList>
#include <QString>
#include <QStringList>

class VxConnection;

struct TvxTableColumn
{
    int tag = 0; // 1-based position as loaded; 0 for a column the user added
    QString name, type, length;
    bool required = false;
    QString defaultValue, comment;
    bool operator==(const TvxTableColumn &) const = default;
};

// A child of the constraint tree.
struct TvxTableConstraint
{
    QString name;
    QString kind;      // "C", "P", "U", "R"
    QString typeText;  // "CHECK", "PRIMARY KEY", "UNIQUE", "FOREIGN KEY"
    QString parameter; // "(...)" as the tree shows it
    QString status;    // "ENABLED" / "DISABLED"
    QString owner;     // foreign keys: the table owner
    QStringList columns;
    bool operator==(const TvxTableConstraint &) const = default;
};

struct TvxTableIndex
{
    QString owner, name, uniqueness;
    QString columns; // names or expressions joined by ", ", descending ones with " DESC"
    bool operator==(const TvxTableIndex &) const = default;
};

struct TvxTableTrigger
{
    QString owner, name, status;
    bool operator==(const TvxTableTrigger &) const = default;
};

struct TvxTableDefinition
{
    QString owner, name, comment;
    QString typeOwner, typeName; // object tables only
    bool userTypeColumns = false;
    QList<TvxTableColumn> columns;
    QList<TvxTableConstraint> constraints;
    QList<TvxTableIndex> indexes;
    QList<TvxTableTrigger> triggers;
    QStringList primaryKey;
    // Columns with a NOT NULL of their own: the server's unnamed check '"COL" IS NOT
    // NULL' (a key column is NOT NULL through its key, a named check is a check).
    QStringList notNullColumns;
    bool temporary = false;
    StorageTableKind tableKind = StorageTableKind::Heap;
    bool isObjectTable() const { return !typeName.isEmpty(); }
    bool operator==(const TvxTableDefinition &) const = default;
};

// One position of an index key: a column, or for a function-based index the
// expression of that position (descending columns are expressions too), and its order.
struct TvxIndexKeyPart
{
    QString text;
    bool expression = false;
    bool descending = false;
    // The part as a key list shows it: the text, " DESC" when descending.
    QString display() const { return descending ? text + QStringLiteral(" DESC") : text; }
    bool operator==(const TvxIndexKeyPart &) const = default;
};

// The key of an index: ALL_IND_COLUMNS (with DESCEND) merged by COLUMN_POSITION with
// ALL_IND_EXPRESSIONS when the index is function-based, so that an index on
// (A, UPPER(B)) or (A DESC, B) keeps every position.
QList<TvxIndexKeyPart> readIndexKey(VxConnection &connection, const QString &owner,
                                    const QString &name, bool functionBased);

// The rule of the AutoQuote setting for defaults and data-page bounds: a text that is
// not already a literal, a number or an expression the server evaluates becomes a
// string literal.
QString AutoQuote(const QString &text);
bool isSqlExpression(const QString &text);

// The statements of the constraint tree's commands, names quoted.
namespace TvxTreeCommand {
enum Kind { Constraint, Index, Trigger };
// DROP INDEX / DROP TRIGGER / ALTER TABLE ... DROP CONSTRAINT. `owner` is the child's
// owner (the table owner for constraints).
QString dropSql(Kind kind, const QString &owner, const QString &table, const QString &name);
// ALTER TRIGGER ... ENABLE|DISABLE / ALTER TABLE ... ENABLE|DISABLE CONSTRAINT.
QString enableSql(Kind kind, bool enable, const QString &owner, const QString &table,
                  const QString &name);
} // namespace TvxTreeCommand

class TvxTableModel
{
public:
    explicit TvxTableModel(int serverVersion = 90000);
    void setServerVersion(int version) { m_version = version; }

    // Dictionary texts, one place for the window and the tests.
    QString tableSql() const;
    static QString objectTableSql();
    QString columnSql() const;
    QString constraintSql() const;
    static QString constraintColumnSql();
    static QString referencedColumnSql();
    QString indexSql() const;
    static QString indexColumnSql();
    static QString indexExpressionSql();
    static QString triggerSql();

    // Reads the table; false when the dictionary does not know it. The storage clause
    // gets the standard values and its own load, and its baseline is recorded.
    bool load(VxConnection &connection, const QString &owner, const QString &name,
              TvxStorageClause &storage);
    // Only the constraint tree (indexes, triggers and constraints) of the snapshot and
    // the working copy.
    void loadTree(VxConnection &connection);
    // The columns of a table or view as the column query gives them (views share it);
    // userTypes is set when one has a type of a schema.
    QList<TvxTableColumn> readColumns(VxConnection &connection, const QString &owner,
                                      const QString &name, bool *userTypes = nullptr) const;
    // The column a check condition makes NOT NULL ('"COL" IS NOT NULL', or unquoted);
    // empty for any other condition.
    static QString notNullColumnOf(const QString &searchCondition);
    // A new table: nothing read, the tree empty.
    void startNew(const QString &owner);

    const TvxTableDefinition &snapshot() const { return m_snapshot; }
    TvxTableDefinition &working() { return m_working; }
    const TvxTableDefinition &working() const { return m_working; }
    bool isModified() const { return !(m_snapshot == m_working); }
    void revert() { m_working = m_snapshot; }
    // What keeps the working copy from being compiled; the columns only when they come
    // from the definition page. A column's issue names the grid "grdColumn", the row and
    // the cell (0 the name, 1 the type).
    TvxDefinitionIssues issues(bool definitionPage) const;

private:
    void readTree(VxConnection &connection, TvxTableDefinition &def);

    int m_version;
    bool m_objectTableQuery = false; // switched for the rest of the model's life
    TvxTableDefinition m_snapshot, m_working;
};
