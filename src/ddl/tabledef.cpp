/*
 * Reads a table's definition from the data dictionary into a model that keeps a snapshot and a
 * working copy, and builds the statements of the constraint tree's commands. load picks the plain
 * or the object-table query, fills the storage clause, reads the columns, then readTree fills
 * constraints, indexes and triggers; the columns' required flags are then narrowed to
 * notNullColumns. The query texts vary with the server version but select blank placeholder
 * columns below each threshold, so every row position that load and readTree read stays fixed.
 * AutoQuote and isSqlExpression decide whether a default or bound text is written as a string
 * literal.
 */
#include "ddl/tabledef.h"

#include "core/vxconnection.h"
#include "core/vxtext.h"

#include <QMap>
#include <QRegularExpression>

namespace {

// Thresholds compared with m_version; below one, the queries select a ' ' placeholder instead of
// the newer dictionary column so the result width never changes.
constexpr int V72 = 70200, V80 = 80000, V81 = 80100, V90 = 90000;

using Binds = QList<std::pair<QString, QString>>;

// Values the server computes, written bare in a DEFAULT or a condition.
const QStringList &serverKeywords()
{
    // Matched against trimmed, upper-cased text, so every entry must be written in upper case.
    static const QStringList words{"SYSDATE",
                                   "SYSTIMESTAMP",
                                   "USER",
                                   "UID",
                                   "NULL",
                                   "CURRENT_DATE",
                                   "CURRENT_TIMESTAMP",
                                   "LOCALTIMESTAMP",
                                   "DBTIMEZONE",
                                   "SESSIONTIMEZONE",
                                   "ROWNUM",
                                   "LEVEL",
                                   "TRUE",
                                   "FALSE"};
    return words;
}

// Blank owner or the table's own owner gives an empty prefix, so names stay relative to the
// table's schema; any other owner gives QuoteName(owner) followed by a dot.
QString relativePrefix(const QString &owner, const QString &tableOwner)
{
    if (owner.trimmed().isEmpty() || owner == tableOwner)
        return QString();
    return QuoteName(owner) + QLatin1Char('.');
}

} // namespace

// Column rows give name (0), DESCEND (1) and COLUMN_POSITION (2); a position found in the
// expression map takes the expression text instead of the column name. For an index on (A,
// UPPER(B)), position 2 gets the trimmed expression and is marked as one.
QList<TvxIndexKeyPart> readIndexKey(VxConnection &connection, const QString &owner,
                                    const QString &name, bool functionBased)
{
    const Binds binds{{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}};
    QMap<int, QString> expressions;
    // Only function-based indexes query the expressions; otherwise the map stays empty and every
    // part is a plain column.
    if (functionBased)
        for (const QStringList &e :
             connection.queryRows(TvxTableModel::indexExpressionSql(), binds))
            expressions.insert(e.value(1).toInt(), e.value(0).trimmed());
    QList<TvxIndexKeyPart> parts;
    for (const QStringList &c : connection.queryRows(TvxTableModel::indexColumnSql(), binds)) {
        const int pos = c.value(2).toInt();
        TvxIndexKeyPart part;
        part.expression = expressions.contains(pos);
        part.text = part.expression ? expressions.value(pos) : c.value(0);
        part.descending = c.value(1).trimmed() == QLatin1String("DESC");
        parts << part;
    }
    return parts;
}

// True for a server keyword, a text opening with a parenthesis, one containing ||, a call such as
// PKG.FN(1) (dotted names allowed before the parenthesis), or a keyword followed by an operator. A
// plain word such as ABC matches none and returns false.
bool isSqlExpression(const QString &text)
{
    const QString u = text.trimmed().toUpper();
    if (u.isEmpty())
        return false;
    if (serverKeywords().contains(u) || u.startsWith(QLatin1Char('(')) || u.contains("||"))
        return true;
    static const QRegularExpression call(
        QStringLiteral("^[A-Z_][A-Z0-9_$#]*(\\.[A-Z_][A-Z0-9_$#]*)*\\s*\\("));
    if (call.match(u).hasMatch())
        return true;
    // A keyword with arithmetic (SYSDATE-1); a typed date like 2024-01-31 is no
    // expression and is quoted.
    static const QRegularExpression keywordOp(QStringLiteral("^([A-Z_][A-Z0-9_$#]*)\\s*[-+*/]"));
    const QRegularExpressionMatch m = keywordOp.match(u);
    return m.hasMatch() && serverKeywords().contains(m.captured(1));
}

// Returns the original, untrimmed text when it is blank, starts with a quote, parses as a double
// or is an expression; only the rest goes through QuoteStr. So 12.5 and SYSDATE stay bare while
// abc is quoted.
QString AutoQuote(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('\'')))
        return text;
    bool number = false;
    t.toDouble(&number);
    if (number || isSqlExpression(t))
        return text;
    return QuoteStr(text);
}

TvxTableModel::TvxTableModel(int serverVersion) : m_version(serverVersion) {}

// load reads this row by position: 0 comment, 1 cluster, 2 and 3 the percentages, physical
// attributes from 4, 16 cache, 17 duration, 18 temporary, 19 IOT type.
QString TvxTableModel::tableSql() const
{
    return QStringLiteral("SELECT B.COMMENTS, A.CLUSTER_NAME, A.PCT_FREE, A.PCT_USED, "
                          "A.INI_TRANS, A.MAX_TRANS, A.TABLESPACE_NAME, A.INITIAL_EXTENT, "
                          "A.NEXT_EXTENT, A.MIN_EXTENTS, A.MAX_EXTENTS, A.PCT_INCREASE, ") +
           (m_version >= V72 ? QStringLiteral("A.FREELISTS, A.FREELIST_GROUPS, ")
                             : QStringLiteral("' ' FREELISTS, ' ' FREELIST_GROUPS, ")) +
           (m_version >= V80 ? QStringLiteral("A.BUFFER_POOL, A.LOGGING, ")
                             : QStringLiteral("' ' BUFFER_POOL, ' ' LOGGING, ")) +
           QStringLiteral("A.CACHE, ") +
           (m_version >= V81 ? QStringLiteral("A.DURATION, A.TEMPORARY, A.IOT_TYPE ")
                             : QStringLiteral("' ' DURATION, ' ' TEMPORARY, ' ' IOT_TYPE ")) +
           QStringLiteral("FROM ALL_TABLES A, ALL_TAB_COMMENTS B WHERE A.OWNER = :OWNER AND "
                          "A.TABLE_NAME = :NAME AND A.OWNER = B.OWNER AND A.TABLE_NAME = "
                          "B.TABLE_NAME");
}

// Same positions as tableSql up to 16, then 17 type owner and 18 type name; load reads these in
// place of duration and temporary.
QString TvxTableModel::objectTableSql()
{
    return QStringLiteral(
        "SELECT B.COMMENTS, A.CLUSTER_NAME, A.PCT_FREE, A.PCT_USED, A.INI_TRANS, A.MAX_TRANS, "
        "A.TABLESPACE_NAME, A.INITIAL_EXTENT, A.NEXT_EXTENT, A.MIN_EXTENTS, A.MAX_EXTENTS, "
        "A.PCT_INCREASE, A.FREELISTS, A.FREELIST_GROUPS, A.BUFFER_POOL, A.LOGGING, A.CACHE, "
        "A.TABLE_TYPE_OWNER, A.TABLE_TYPE FROM ALL_OBJECT_TABLES A, ALL_TAB_COMMENTS B WHERE "
        "A.OWNER = :OWNER AND A.TABLE_NAME = :NAME AND A.OWNER = B.OWNER AND A.TABLE_NAME = "
        "B.TABLE_NAME");
}

// Position 6 is ' ' for a nullable column and '1' otherwise, which readColumns tests; position 9
// is CHAR_LENGTH from the V90 threshold, else DATA_LENGTH again.
QString TvxTableModel::columnSql() const
{
    return QStringLiteral("SELECT A.COLUMN_NAME, A.DATA_TYPE, ") +
           (m_version >= V80 ? QStringLiteral("A.DATA_TYPE_OWNER, ")
                             : QStringLiteral("' ' DATA_TYPE_OWNER, ")) +
           QStringLiteral("A.DATA_LENGTH, A.DATA_PRECISION, A.DATA_SCALE, "
                          "DECODE(A.NULLABLE, 'Y', ' ', '1'), A.DATA_DEFAULT, B.COMMENTS, ") +
           (m_version >= V90 ? QStringLiteral("A.CHAR_LENGTH ")
                             : QStringLiteral("A.DATA_LENGTH ")) +
           QStringLiteral("FROM ALL_TAB_COLUMNS A, ALL_COL_COMMENTS B "
                          "WHERE A.OWNER = :OWNER AND A.TABLE_NAME = :TABLENAME AND A.OWNER "
                          "= B.OWNER AND A.TABLE_NAME = B.TABLE_NAME AND A.COLUMN_NAME = "
                          "B.COLUMN_NAME ORDER BY A.COLUMN_ID");
}

// Position 7 is GENERATED only from V80; readTree reads it only then and falls back to the
// condition text before.
QString TvxTableModel::constraintSql() const
{
    return QStringLiteral("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, "
                          "R_CONSTRAINT_NAME, DELETE_RULE, STATUS, ") +
           (m_version >= V80 ? QStringLiteral("GENERATED ") : QStringLiteral("' ' GENERATED ")) +
           QStringLiteral("FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND TABLE_NAME = "
                          ":TABLENAME ORDER BY CONSTRAINT_NAME");
}

QString TvxTableModel::constraintColumnSql()
{
    return QStringLiteral("SELECT COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE OWNER = :OWNER AND "
                          "TABLE_NAME = :NAME AND CONSTRAINT_NAME = :CONST ORDER BY POSITION");
}

QString TvxTableModel::referencedColumnSql()
{
    return QStringLiteral("SELECT OWNER, TABLE_NAME, COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE "
                          "OWNER = :OWNER AND CONSTRAINT_NAME = :NAME ORDER BY POSITION");
}

QString TvxTableModel::indexSql() const
{
    return QStringLiteral("SELECT OWNER, INDEX_NAME, UNIQUENESS, ") +
           (m_version >= V80 ? QStringLiteral("INDEX_TYPE ") : QStringLiteral("' ' INDEX_TYPE ")) +
           QStringLiteral("FROM ALL_INDEXES WHERE TABLE_OWNER = :OWNER AND TABLE_NAME = "
                          ":TABLENAME ORDER BY INDEX_NAME");
}

QString TvxTableModel::indexColumnSql()
{
    return QStringLiteral("SELECT COLUMN_NAME, DESCEND, COLUMN_POSITION FROM ALL_IND_COLUMNS "
                          "WHERE INDEX_OWNER = :OWNER AND INDEX_NAME = :NAME ORDER BY "
                          "COLUMN_POSITION");
}

QString TvxTableModel::indexExpressionSql()
{
    return QStringLiteral("SELECT COLUMN_EXPRESSION, COLUMN_POSITION FROM ALL_IND_EXPRESSIONS "
                          "WHERE INDEX_OWNER = :OWNER AND INDEX_NAME = :NAME ORDER BY "
                          "COLUMN_POSITION");
}

QString TvxTableModel::triggerSql()
{
    return QStringLiteral("SELECT OWNER, TRIGGER_NAME, STATUS FROM ALL_TRIGGERS WHERE "
                          "TABLE_OWNER = :OWNER AND TABLE_NAME = :TABLENAME ORDER BY "
                          "TRIGGER_NAME");
}

// Snapshot and working copy start equal, so a new table is not modified until edited.
void TvxTableModel::startNew(const QString &owner)
{
    m_snapshot = TvxTableDefinition();
    m_snapshot.owner = owner;
    m_working = m_snapshot;
}

QList<TvxTableColumn> TvxTableModel::readColumns(VxConnection &connection, const QString &owner,
                                                 const QString &name, bool *userTypes) const
{
    QList<TvxTableColumn> columns;
    int position = 0;
    for (const QStringList &c :
         connection.queryRows(columnSql(), {{QStringLiteral("OWNER"), owner},
                                            {QStringLiteral("TABLENAME"), name}})) {
        TvxTableColumn col;
        // Tags count from 1 in COLUMN_ID order.
        col.tag = ++position;
        col.name = c.value(0);
        // A user type from another schema keeps its owner prefix; one from the table's schema
        // stays bare.
        col.type = relativePrefix(c.value(2), owner) + c.value(1);
        // Only ever set to true; when no column has a type owner the caller's own value stands.
        if (userTypes && !c.value(2).trimmed().isEmpty())
            *userTypes = true;
        // ColumnLengthText gets type, length, precision, scale and the character length from
        // position 9.
        col.length = ColumnLengthText(c.value(1), c.value(3), c.value(4), c.value(5), c.value(9));
        col.required = c.value(6) == QLatin1String("1");
        col.defaultValue = c.value(7).trimmed();
        col.comment = c.value(8);
        columns << col;
    }
    return columns;
}

bool TvxTableModel::load(VxConnection &connection, const QString &owner, const QString &name,
                         TvxStorageClause &storage)
{
    TvxTableDefinition def;
    def.owner = owner;
    def.name = name;
    const Binds binds{{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}};
    QList<QStringList> rows;
    // The first load tries the plain query; an empty result at V80 or later switches the model to
    // the object-table query for every later load.
    if (!m_objectTableQuery) {
        rows = connection.queryRows(tableSql(), binds);
        if (rows.isEmpty() && m_version >= V80)
            m_objectTableQuery = true;
    }
    bool objectTable = false;
    if (m_objectTableQuery) {
        rows = connection.queryRows(objectTableSql(), binds);
        objectTable = true;
    }
    if (rows.isEmpty())
        return false;
    const QStringList &t = rows.first();
    def.comment = t.value(0);
    // Storage values are reset first so nothing from an earlier table survives in fields this row
    // does not fill.
    StorageValues &sv = storage.values();
    sv = StorageValues();
    sv.cluster = t.value(1);
    sv.pctFree = t.value(2);
    sv.pctUsed = t.value(3);
    // Physical attributes are read from position 4 onward of the same row.
    readPhysicalAttributes(sv, t, 4);
    sv.cache = t.value(16).trimmed() == QLatin1String("Y");
    if (objectTable) {
        def.typeOwner = t.value(17);
        def.typeName = t.value(18);
    } else {
        // Only a plain table's row carries duration, temporary and IOT type; a non-blank IOT type
        // marks it index-organized.
        sv.sessionDuration = t.value(17).trimmed() == QLatin1String("SYS$SESSION");
        def.temporary = t.value(18).trimmed() == QLatin1String("Y");
        if (!t.value(19).trimmed().isEmpty())
            def.tableKind = StorageTableKind::IndexOrganized;
    }
    // The storage clause needs the object and its table flags before its own load, and the
    // baseline is taken last so it holds the loaded state.
    storage.setObject(owner, name);
    storage.setTableFlags(def.temporary, def.tableKind);
    storage.LoadStorage(connection);
    storage.SaveBaseline();

    // userTypeColumns starts false in the fresh definition, so it is true only when a column had a
    // type owner.
    def.columns = readColumns(connection, owner, name, &def.userTypeColumns);
    readTree(connection, def);
    // "Required" is a column's own NOT NULL: written back, a key's implicit one would
    // add a check constraint the table never had.
    for (TvxTableColumn &c : def.columns)
        c.required = c.required && def.notNullColumns.contains(c.name);
    // Both copies are set equal, so a freshly loaded table is not modified.
    m_snapshot = def;
    m_working = def;
    return true;
}

TvxDefinitionIssues TvxTableModel::issues(bool definitionPage) const
{
    const TvxTableDefinition &w = m_working;
    // Owner and name are always checked; the column checks run only for the definition page.
    TvxDefinitionIssues found = TvxDefinitionCheck::identity(w.owner, w.name);
    if (!definitionPage)
        return found;
    const QString grid = QStringLiteral("grdColumn");
    bool named = false;
    for (int r = 0; r < w.columns.size(); ++r) {
        const TvxTableColumn &c = w.columns[r];
        // A row with no name and nothing else filled is skipped silently; a nameless row with any
        // content is flagged at cell 0.
        if (c.name.isEmpty()) {
            if (!c.type.isEmpty() || !c.length.isEmpty() || c.required || !c.defaultValue.isEmpty())
                found.append({grid, QStringLiteral("列の名前を指定して下さい。"), r, 0});
            continue;
        }
        named = true;
        if (c.type.isEmpty())
            found.append({grid, QStringLiteral("列の型を指定して下さい。"), r, 1});
        const QString type = c.type.toUpper();
        // Length is required only for VARCHAR2, NVARCHAR2 and RAW, compared case-insensitively;
        // the issue points at cell 1.
        if ((type == QLatin1String("VARCHAR2") || type == QLatin1String("NVARCHAR2") ||
             type == QLatin1String("RAW")) &&
            c.length.isEmpty())
            found.append({grid, QStringLiteral("列の長さを指定して下さい。"), r, 1});
    }
    // Without one named column, a grid-level issue with no row or cell is added.
    if (!named)
        found.append({grid, QStringLiteral("項目列を１つ以上指定して下さい。")});
    return found;
}

// Only the tree lists and primary key are copied to the working copy, so its columns and comment
// keep any edits.
void TvxTableModel::loadTree(VxConnection &connection)
{
    readTree(connection, m_snapshot);
    m_working.constraints = m_snapshot.constraints;
    m_working.indexes = m_snapshot.indexes;
    m_working.triggers = m_snapshot.triggers;
    m_working.primaryKey = m_snapshot.primaryKey;
}

// A quoted name is kept exactly; an unquoted one is upper-cased. '"Amt" IS NOT NULL' gives Amt,
// 'amt is not null' gives AMT, and 'A IS NOT NULL AND B > 0' gives empty because the pattern is
// anchored at both ends.
QString TvxTableModel::notNullColumnOf(const QString &searchCondition)
{
    static const QRegularExpression kNotNull(
        QStringLiteral(R"re(^\s*("([^"]+)"|([A-Za-z][A-Za-z0-9_$#]*))\s+IS\s+NOT\s+NULL\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kNotNull.match(searchCondition);
    if (!m.hasMatch())
        return QString();
    return m.captured(2).isEmpty() ? m.captured(3).toUpper() : m.captured(2);
}

void TvxTableModel::readTree(VxConnection &connection, TvxTableDefinition &def)
{
    // Every list is cleared first so a repeated read does not append duplicates.
    def.notNullColumns.clear();
    def.constraints.clear();
    def.indexes.clear();
    def.triggers.clear();
    def.primaryKey.clear();
    const Binds tableBinds{{QStringLiteral("OWNER"), def.owner},
                           {QStringLiteral("TABLENAME"), def.name}};
    for (const QStringList &r : connection.queryRows(constraintSql(), tableBinds)) {
        TvxTableConstraint c;
        c.name = r.value(0);
        c.kind = r.value(1).trimmed();
        c.status = r.value(6);
        if (c.kind == QLatin1String("C")) {
            // Only named checks: the server's own (NOT NULL among them) are column
            // properties. A named NOT NULL check stays a check: written as both it would
            // come back twice.
            if (m_version >= V80 ? !r.value(7).contains(QLatin1String("USER"))
                                 : r.value(2).contains(QLatin1String("NOT NULL"))) {
                // A skipped check that is not a single-column IS NOT NULL is dropped from the tree
                // entirely.
                if (const QString column = notNullColumnOf(r.value(2)); !column.isEmpty())
                    def.notNullColumns << column;
                continue;
            }
            c.typeText = QStringLiteral("CHECK");
            c.parameter = QLatin1Char('(') + r.value(2) + QLatin1Char(')');
        } else if (c.kind == QLatin1String("P") || c.kind == QLatin1String("U") ||
                   c.kind == QLatin1String("R")) {
            QStringList quoted;
            // Columns come in POSITION order: raw names go to columns, quoted ones to the shown
            // parameter.
            for (const QStringList &k :
                 connection.queryRows(constraintColumnSql(), {{QStringLiteral("OWNER"), def.owner},
                                                              {QStringLiteral("NAME"), def.name},
                                                              {QStringLiteral("CONST"), c.name}})) {
                c.columns << k.value(0);
                quoted << QuoteName(k.value(0));
            }
            c.parameter = QLatin1Char('(') + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
            if (c.kind == QLatin1String("P")) {
                c.typeText = QStringLiteral("PRIMARY KEY");
                // The primary key's raw column names are kept for the definition.
                def.primaryKey = c.columns;
            } else if (c.kind == QLatin1String("U")) {
                c.typeText = QStringLiteral("UNIQUE");
            } else {
                c.typeText = QStringLiteral("FOREIGN KEY");
                c.owner = def.owner;
                // The referenced constraint is looked up by R_OWNER and R_CONSTRAINT_NAME; its
                // owner prefix appears only for another schema, and the column list only when the
                // first row has a column name.
                const QList<QStringList> refs = connection.queryRows(
                    referencedColumnSql(),
                    {{QStringLiteral("OWNER"), r.value(3)}, {QStringLiteral("NAME"), r.value(4)}});
                if (!refs.isEmpty()) {
                    c.parameter += QStringLiteral(" REFERENCES ") +
                                   relativePrefix(refs.first().value(0), def.owner) +
                                   QuoteName(refs.first().value(1));
                    if (!refs.first().value(2).isEmpty()) {
                        QStringList refCols;
                        for (const QStringList &ref : refs)
                            refCols << QuoteName(ref.value(2));
                        c.parameter += QStringLiteral(" (") + refCols.join(QStringLiteral(", ")) +
                                       QLatin1Char(')');
                    }
                }
                // Only the CASCADE delete rule adds a clause; any other rule adds nothing.
                if (r.value(5).trimmed() == QLatin1String("CASCADE"))
                    c.parameter += QStringLiteral(" ON DELETE CASCADE");
            }
        } else {
            // Constraint kinds other than C, P, U and R are left out of the tree.
            continue;
        }
        def.constraints << c;
    }

    for (const QStringList &r : connection.queryRows(indexSql(), tableBinds)) {
        TvxTableIndex ix;
        ix.owner = r.value(0);
        ix.name = r.value(1);
        ix.uniqueness = r.value(2);
        // An index in the table owner's schema named like a primary or unique constraint is left
        // out, as that constraint already shows it; this needs the constraints read first.
        bool enforcing = false;
        for (const TvxTableConstraint &c : def.constraints)
            if ((c.kind == QLatin1String("P") || c.kind == QLatin1String("U")) &&
                c.name == ix.name && ix.owner == def.owner)
                enforcing = true;
        if (enforcing)
            continue;
        QStringList parts;
        // Before V80 the index type is a placeholder, so no index is treated as function-based
        // there.
        for (const TvxIndexKeyPart &p :
             readIndexKey(connection, ix.owner, ix.name,
                          r.value(3).contains(QLatin1String("FUNCTION-BASED"))))
            parts << p.display();
        ix.columns = parts.join(QStringLiteral(", "));
        def.indexes << ix;
    }

    // Rows give owner, name and status in that order.
    for (const QStringList &r : connection.queryRows(triggerSql(), tableBinds))
        def.triggers << TvxTableTrigger{r.value(0), r.value(1), r.value(2)};
}

namespace TvxTreeCommand {

// Index and trigger are qualified by the child's owner; a constraint is dropped through ALTER
// TABLE on owner.table. For Index, owner S and name IX this is DROP INDEX followed by the quoted S
// and IX joined by a dot.
QString dropSql(Kind kind, const QString &owner, const QString &table, const QString &name)
{
    const QString object = QuoteName(owner) + u'.' + QuoteName(name);
    switch (kind) {
    case Index:
        return QStringLiteral("DROP INDEX ") + object;
    case Trigger:
        return QStringLiteral("DROP TRIGGER ") + object;
    case Constraint:
        break;
    }
    return QStringLiteral("ALTER TABLE ") + QuoteName(owner) + u'.' + QuoteName(table) +
           QStringLiteral(" DROP CONSTRAINT ") + QuoteName(name);
}

// Only triggers use ALTER TRIGGER; Constraint and Index both produce ALTER TABLE ... ENABLE or
// DISABLE CONSTRAINT on the table.
QString enableSql(Kind kind, bool enable, const QString &owner, const QString &table,
                  const QString &name)
{
    const QString verb = enable ? QStringLiteral(" ENABLE") : QStringLiteral(" DISABLE");
    if (kind == Trigger)
        return QStringLiteral("ALTER TRIGGER ") + QuoteName(owner) + u'.' + QuoteName(name) + verb;
    return QStringLiteral("ALTER TABLE ") + QuoteName(owner) + u'.' + QuoteName(table) + verb +
           QStringLiteral(" CONSTRAINT ") + QuoteName(name);
}

} // namespace TvxTreeCommand
