// Write-back of edited rows: the generated lock, update, insert, delete and refresh
// statements of one query result, run under a savepoint with the affected-row checks
// that detect rows changed or deleted by other sessions meanwhile.
#pragma once

#include "oracle/ociquery.h"

#include <QStringList>

#include <array>
#include <memory>

enum TOCILockMode { lmPessimistic, lmOptimistic, lmNone };
enum TOCILockPoint { lpImmediate, lpDeferred };
enum TOCIRefreshMode { rmNone, rmReturning, rmSelect };

QString OCISQLKindName(TOCISQLKind kind);

// The structure of a SELECT as far as write-back and sorting need it: the FROM items
// and, per select item, whether it names a plain column (and of which table) or is an
// expression.
struct TOCISelectShape
{
    struct FromItem
    {
        QString owner; // empty: the current user
        QString name;  // empty: a subquery or something else that is no table
        QString alias;
        QString text; // as written, for the generated statements
    };
    struct Item
    {
        enum Kind { Column, Rowid, Star, Expression };
        Kind kind = Expression;
        QString qualifier; // table name or alias before the column (or the star)
        QString column;    // the column as the dictionary spells it
        QString alias;     // the alias given in the select list
    };
    bool isSelect = false;
    bool simple = false; // no DISTINCT, GROUP BY, set operator or subquery as first table
    QList<FromItem> from;
    QList<Item> items;
    // The select item a result field (0-based) comes from, stars expanded by the
    // field count; -1 when the list cannot be aligned with the fields.
    int itemOfField(int field, int fieldCount) const;
};
TOCISelectShape OCIAnalyzeSelect(const QString &text);

// The parameter name of a field: prefix + name, cut to 30 characters with "_$" and the
// field's index when longer.
QString OCIUpdateParamName(const QString &prefix, const QString &fieldName, int index);

class TOCIUpdateSQL : public TOCIUpdateObject
{
public:
    explicit TOCIUpdateSQL(TOCICustomQuery *query);
    ~TOCIUpdateSQL() override;

    void Apply(TOCIDataSet *dataset, TOCISQLKind kind, int context) override;
    // The text of a kind for the row being written (or the current row).
    QStringList GetSQL(TOCISQLKind kind);

    bool UpdateChangedFields = true;
    TOCISQLKinds AutoBuildKinds = kOCIAllSQLKinds;
    TOCILockMode LockMode = lmOptimistic;
    TOCILockPoint LockPoint = lpDeferred;
    TOCIRefreshMode RefreshMode = rmReturning;
    QString TableName;
    std::array<QStringList, 6> SQLTexts; // user text per kind, used instead of the generated

    // Whether some field of the open result can be written; reads the dictionary once
    // per opened result.
    bool Updatable();
    // Forgets what was learnt of the result (on close, text or property changes).
    void Reset();
    // The dictionary column a field is written to; empty when the field is read-only.
    QString targetColumn(int field);

private:
    struct FieldRole
    {
        QString column; // quoted as written in the statements, or ROWID
        bool update = false, where = false, key = false, handle = false, longType = false;
    };
    void analyze();
    QStringList dictionaryColumns(const QString &owner, const QString &name);
    bool runs(TOCISQLKind kind, int context) const;
    QString table();
    QStringList generate(TOCISQLKind kind, bool lobsOnly);
    QString whereLine(QList<int> &whereFields, bool bare, bool written = false);
    void execute(TOCISQLKind kind, const QStringList &text, int context);
    bool changed(int field) const;

    TOCICustomQuery *m_query;
    bool m_analyzed = false;
    QList<FieldRole> m_roles;
    bool m_locked = false;
};
