#pragma once

// The ADD CONSTRAINT script of a table constraint, with the physical attributes of the
// index of a unique or primary key after its USING INDEX line. A plain generator: the
// constraint window and the table's CREATE script both use it.

#include <QString>
#include <QStringList>

class TvxStorageClause;
class VxConnection;

struct TvxConstraintDefinition
{
    QString owner, table, name;
    QString kind; // "C", "U", "P", "R"
    QString check;
    QStringList columns; // key columns (U, P) or referencing columns (R)
    QString refOwner, refTable;
    QStringList refColumns;
    bool cascade = false;
    bool enabled = true;
    QString refConstraint;         // the referenced key (R)
    QString indexOwner, indexName; // the index of a unique or primary key
    bool referenced = false;       // foreign keys refer to this key
    bool operator==(const TvxConstraintDefinition &) const = default;
};

class TvxConstraintScript
{
public:
    explicit TvxConstraintScript(int serverVersion = 90000, bool dba = false);

    static QString constraintSql();
    // The read of load(): from 9.0 on with the key's index (INDEX_OWNER, INDEX_NAME),
    // which need not be named like the constraint.
    QString constraintLoadSql() const;
    QString indexSql() const;
    static QString referencingSql();
    static QString constraintColumnSql();
    static QString ownColumnSql();

    // Reads the constraint; false when the dictionary does not know it. For a unique
    // or primary key the storage clause (its context set by the caller) gets the
    // attributes of its index, loaded and baselined.
    bool load(VxConnection &connection, const QString &owner, const QString &name,
              TvxStorageClause &storage);
    TvxConstraintDefinition &definition() { return m_def; }
    const TvxConstraintDefinition &definition() const { return m_def; }

    // The ADD CONSTRAINT statement and its "/". `prefix` is the schema prefix of the
    // owner, `refPrefix` that of the referenced schema; USING INDEX is written when
    // `storage` is given.
    // In text output USING INDEX is written only when a physical TEXTOUT group is on.
    void GetScript(QStringList &lines, const QString &prefix, const QString &refPrefix,
                   const TvxStorageClause *storage) const;
    // The constraint window's own script says DISABLE for a disabled constraint; the
    // form embedded in a table's CREATE script does not.
    void setWriteStatus(bool on) { m_writeStatus = on; }
    void GetDropStatement(QStringList &lines) const;
    // The lines after "USING INDEX" up to the first "/", indented by eight blanks.
    static QStringList usingIndexLines(const QStringList &script);
    // Those lines of a key of the owner's table, read from the dictionary (the physical
    // clauses as text output allows them, when `textOutput`); empty when it is not found.
    static QStringList keyIndexLines(VxConnection &connection, const QString &owner,
                                     const QString &keyName, bool textOutput,
                                     bool lowerCaseNames = false);

private:
    int m_version;
    bool m_dba;
    bool m_writeStatus = false;
    TvxConstraintDefinition m_def;
};
