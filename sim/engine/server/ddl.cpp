// DDL and DCL: the catalog changes and the SQLite storage behind them.
#include "server/ddl.h"

#include "server/session.h"

#include "catalog/storage.h"
#include "syntax/tokenizer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace vxsim {

using namespace sql;

namespace {

// Whether the table holds a row (matching `where`); a table not yet stored holds none.
bool tableHasRows(sqlite3 *db, int64_t tableId, const std::string &where)
{
    {
        // The catalog's segment flag is read first: "NO" means the SQLite table has not been
        // created yet, so querying it would fail, and the answer is false. A table with no
        // vx_table row falls through to the query below.
        Stmt seg(db, "SELECT segment FROM vx_table WHERE object_id=?1");
        seg.bind(1, tableId);
        if (seg.step() && seg.str(0) == "NO")
            return false;
    }
    // An empty `where` tests for any row at all. Otherwise the caller's condition is spliced in as
    // written, so it must already name storage columns. LIMIT 1 stops at the first hit.
    Stmt st(db, "SELECT 1 FROM " + storageTable(tableId) +
                    (where.empty() ? "" : " WHERE " + where) + " LIMIT 1");
    return st.step();
}

// Builds the name for a constraint declared without one, from the constraint's id. Table
// constraints and view constraints both use it.
std::string sysName(int64_t n)
{
    char buf[32];
    // Zero-pads to at least seven digits: 42 gives "SYS_C0000042", and ids of eight or more digits
    // are written in full. 32 bytes hold the prefix plus any long long.
    std::snprintf(buf, sizeof buf, "SYS_C%07lld", static_cast<long long>(n));
    return buf;
}

// The catalog form of a column type, as insertColumn writes it into vx_column.
struct ColType
{
    std::string type;
    // Stored as data_length. It is 0 for types without a length, such as LONG or object types.
    int length = 0;
    // -1 means no precision; insertColumn stores it as NULL.
    int precision = -1;
    // kNoScale means no scale and is stored as NULL. A scale of 0 is a real scale.
    int scale = kNoScale;
};

// Maps a built-in type as written in DDL to its catalog form. Declared precision, scale and length
// are checked, and an out-of-range value throws at the type's offset. An unknown type name throws
// 902.
ColType mapType(const TypeSpec &t)
{
    ColType c;
    const std::string &n = t.name;
    // NUMBER(p) without a scale gets scale 0, so NUMBER(5) is precision 5, scale 0. A bare NUMBER
    // keeps precision -1 and kNoScale, meaning no limit. A bare DECIMAL or NUMERIC gets scale 0.
    if (n == "NUMBER" || n == "DECIMAL" || n == "NUMERIC") {
        c.type = "NUMBER";
        c.length = 22;
        if (t.precision >= 0) {
            // Precision is accepted from 1 to 38 and scale from -84 to 127. The scale is only
            // checked when a precision was given.
            if (t.precision < 1 || t.precision > 38)
                throw errAt(1727, t.offset);
            c.precision = t.precision;
            c.scale = t.scale == kNoScale ? 0 : t.scale;
            if (c.scale < -84 || c.scale > 127)
                throw errAt(1728, t.offset);
        } else if (n != "NUMBER") {
            c.scale = 0;
        }
    } else if (n == "INTEGER" || n == "INT" || n == "SMALLINT") {
        c.type = "NUMBER";
        c.length = 22;
        c.scale = 0;
    } else if (n == "FLOAT" || n == "REAL") {
        c.type = "FLOAT";
        c.length = 22;
        // REAL is fixed at precision 63. FLOAT takes its written precision, or 126 when none is
        // given.
        c.precision = n == "REAL" ? 63 : (t.precision >= 0 ? t.precision : 126);
    } else if (n == "VARCHAR2" || n == "VARCHAR" || n == "NVARCHAR2") {
        c.type = "VARCHAR2";
        // A VARCHAR2 must have a length. A missing one (length < 0) is reported just past the type
        // name: for "VARCHAR2" at offset 10, at 18. A length outside 1..4000 is reported at the
        // type itself.
        if (t.length < 0)
            throw errAt(906, t.offset + int(n.size()));
        if (t.length < 1 || t.length > 4000)
            throw errAt(910, t.offset);
        c.length = t.length;
    } else if (n == "CHAR" || n == "CHARACTER" || n == "NCHAR") {
        c.type = "CHAR";
        // CHAR without a length means CHAR(1). A written length must be 1..2000.
        c.length = t.length < 0 ? 1 : t.length;
        if (c.length < 1 || c.length > 2000)
            throw errAt(910, t.offset);
    } else if (n == "DATE") {
        c.type = "DATE";
        c.length = 7;
    } else if (n == "LONG") {
        c.type = "LONG";
        c.length = 0;
    } else if (n == "LONG RAW") {
        c.type = "LONG RAW";
        c.length = 0;
    } else if (n == "RAW") {
        c.type = "RAW";
        // Like VARCHAR2, RAW needs a length. The 3 places the error right after the three letters
        // of "RAW".
        if (t.length < 0)
            throw errAt(906, t.offset + 3);
        if (t.length < 1 || t.length > 2000)
            throw errAt(910, t.offset);
        c.length = t.length;
    } else if (n == "CLOB" || n == "NCLOB") {
        c.type = "CLOB";
        c.length = 4000;
    } else if (n == "BLOB" || n == "BFILE") {
        // BLOB and BFILE keep their own names, while CLOB and NCLOB both map to CLOB.
        c.type = n;
        c.length = 4000;
    } else if (n == "ROWID" || n == "UROWID") {
        c.type = "ROWID";
        c.length = 10;
    } else {
        throw errAt(902, t.offset);
    }
    return c;
}

// A column's type as written; a type of the schema must be an object type, and its
// column keeps OWNER.NAME as its type.
ColType columnType(SessionImpl &session, const TypeSpec &t, const std::string &owner)
{
    // Built-in types go to mapType. Only types flagged as user types are looked up among the
    // object types.
    if (!t.userType)
        return mapType(t);
    const size_t dot = t.name.find('.');
    // An unqualified type name is taken in the table owner's schema, not the session's. Type T in
    // a table owned by APP becomes "APP.T". Such a column has no length, precision or scale.
    const std::string towner = dot == std::string::npos ? owner : t.name.substr(0, dot);
    const std::string tname = dot == std::string::npos ? t.name : t.name.substr(dot + 1);
    // A user type that is not an object type gets 902, the same code mapType gives an unknown
    // name.
    if (!session.units().isObjectType(towner, tname))
        throw errAt(902, t.offset);
    ColType c;
    c.type = towner + "." + tname;
    return c;
}

// Derives a catalog type from a query column's description. It is used for CREATE TABLE AS SELECT
// columns and for view columns, where no declared type exists.
ColType typeFromInfo(const ColumnInfo &i)
{
    ColType c;
    switch (i.type) {
    case kNumber:
        c.type = "NUMBER";
        c.length = 22;
        // A NUMBER keeps precision and scale only when the query reports a positive precision.
        // Otherwise it stays an unconstrained NUMBER.
        if (i.precision > 0) {
            c.precision = i.precision;
            c.scale = i.scale;
        }
        break;
    case kChar:
        c.type = "CHAR";
        // CHAR and RAW sizes are raised to at least 1, so a reported size of 0 still gives a valid
        // length.
        c.length = std::max(1, i.size);
        break;
    case kDate:
        c.type = "DATE";
        c.length = 7;
        break;
    case kLong:
        c.type = "LONG";
        break;
    case kRaw:
        c.type = "RAW";
        c.length = std::max(1, i.size);
        break;
    case kLongRaw:
        c.type = "LONG RAW";
        break;
    case kClob:
        c.type = "CLOB";
        c.length = 4000;
        break;
    case kBlob:
        c.type = "BLOB";
        c.length = 4000;
        break;
    case kRowid:
        c.type = "ROWID";
        c.length = 10;
        break;
    default:
        c.type = "VARCHAR2";
        // Every other type code becomes VARCHAR2, with its size clamped to 1..4000: size 0 gives
        // 1, size 5000 gives 4000.
        c.length = std::max(1, std::min(4000, i.size));
        break;
    }
    return c;
}

// Writes one vx_column row. `id` is the column's position and also the number its storage column
// is named by, so callers pass consecutive ids starting at 1.
void insertColumn(sqlite3 *db, int64_t obj, int id, const std::string &name, const ColType &t,
                  bool nullable, const std::string &def)
{
    Stmt st(
        db,
        "INSERT INTO vx_column(object_id, column_id, name, data_type, data_length, data_precision, "
        "data_scale, nullable, data_default, char_length, char_used) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    st.bind(1, obj).bind(2, int64_t(id)).bind(3, name).bind(4, t.type).bind(5, int64_t(t.length));
    // ColType's sentinel values become SQL NULLs here: precision -1 and kNoScale are both stored
    // as NULL.
    if (t.precision >= 0)
        st.bind(6, int64_t(t.precision));
    else
        st.bindNull(6);
    if (t.scale == kNoScale)
        st.bindNull(7);
    else
        st.bind(7, int64_t(t.scale));
    st.bind(8, std::string(nullable ? "Y" : "N"));
    // An empty default text means no default and is stored as NULL.
    if (def.empty())
        st.bindNull(9);
    else
        st.bind(9, def);
    // Only character types record char_length (equal to the byte length) and char_used 'B'. Every
    // other type gets char_length 0 and a NULL char_used.
    const bool isChar = t.type == "VARCHAR2" || t.type == "CHAR";
    if (isChar)
        st.bind(10, int64_t(t.length)).bind(11, std::string("B"));
    else
        st.bind(10, int64_t(0)).bindNull(11);
    st.run();
}

// The OWNER.NAME label used in the messages that the foreign key triggers raise.
std::string consLabel(const ConstraintMeta &c)
{
    return c.owner + "." + c.name;
}

// The condition of a NOT NULL constraint, as the catalog keeps it: "COL" IS NOT NULL.
bool isNotNullCondition(const std::string &cond)
{
    // Requires a leading quote, the exact tail, and no other quote before the tail. "\"ID\" IS NOT
    // NULL" matches. "\"A\" IS NOT NULL AND \"B\" IS NOT NULL" does not, because its second quote
    // is not the tail's. The size test demands a name of at least one character.
    const std::string tail = "\" IS NOT NULL";
    return cond.size() > tail.size() + 1 && cond[0] == '"' &&
           cond.compare(cond.size() - tail.size(), tail.size(), tail) == 0 &&
           cond.find('"', 1) == cond.size() - tail.size();
}

// The context a view's query is translated in: as its owner sees it, without
// binds, collecting the objects it references.
TranslateContext viewContext(const TranslateContext &ctx, const std::string &owner,
                             Catalog &catalog, std::vector<BindInfo> &noBinds,
                             std::set<int64_t> &referenced)
{
    // Works on a copy, so the caller's context keeps its own user, privileges, binds and
    // referenced set.
    TranslateContext vctx = ctx;
    vctx.user = owner;
    // The query is checked against the owner's privileges rather than the current user's. A query
    // the owner could not run fails even when the creator could run it.
    vctx.privileges = catalog.privileges(owner);
    // Binds point at the caller's empty vector and references at the caller's set, so both must
    // outlive every use of the returned context.
    vctx.binds = &noBinds;
    vctx.referenced = &referenced;
    return vctx;
}

// An object's dependencies become exactly `referenced`.
void replaceDependencies(sqlite3 *conn, int64_t id, const std::set<int64_t> &referenced)
{
    // The old rows are deleted first, so references the object no longer makes disappear. INSERT
    // OR IGNORE then tolerates a row that is already present.
    Stmt dd(conn, "DELETE FROM vx_dependency WHERE object_id=?1");
    dd.bind(1, id);
    dd.run();
    for (int64_t ref : referenced) {
        Stmt dep(conn,
                 "INSERT OR IGNORE INTO vx_dependency(object_id, referenced_id) VALUES(?1, ?2)");
        dep.bind(1, id).bind(2, ref);
        dep.run();
    }
}

} // namespace

// Decides the schema a new object goes in and checks the right to create it there. A two-part name
// gives the owner; otherwise the current schema is used. Another schema needs CREATE ANY <what>
// and an existing user; one's own needs CREATE <what> or CREATE ANY <what>. Example: user A
// creating B.V needs CREATE ANY VIEW, and if B does not exist, error 1918 names B.
std::string DdlExecutor::ownerFor(const Name &n, const std::string &what)
{
    TranslateContext &ctx = context();
    std::string owner = n.parts.size() >= 2 ? n.parts[0] : schema();
    if (owner != m_user) {
        // The privilege is checked before existence, so a user without CREATE ANY gets 1031
        // whether or not the owner exists.
        if (!ctx.has("CREATE ANY " + what))
            throw errAt(1031, n.offset());
        if (!m_catalog.userId(owner))
            throw errAt(1918, n.offset(), {owner});
    } else if (!ctx.has("CREATE " + what) && !ctx.has("CREATE ANY " + what)) {
        throw errAt(1031, n.offset());
    }
    return owner;
}

// A tablespace written in the statement is used as given. Otherwise the owner's default from
// vx_user applies, and SYSTEM when the user has no row or a NULL default.
std::string DdlExecutor::tablespaceFor(const std::string &owner, const std::string &given)
{
    if (!given.empty())
        return given;
    Stmt st(m_conn, "SELECT default_tablespace FROM vx_user WHERE name=?1");
    st.bind(1, owner);
    return st.step() && !st.isNull(0) ? st.str(0) : std::string("SYSTEM");
}

void DdlExecutor::checkTablespace(const std::string &name)
{
    // An empty name means the statement named no tablespace, which passes.
    if (name.empty())
        return;
    Stmt st(m_conn, "SELECT 1 FROM vx_tablespace WHERE name=?1");
    st.bind(1, name);
    if (!st.step())
        throw oraError(959, {name});
}

// Any object of the owner with that name blocks the new one, whatever its type.
void DdlExecutor::checkNameFree(const std::string &owner, const std::string &name, int offset)
{
    if (m_catalog.object(owner, name))
        throw errAt(955, offset);
}

// Registers a new object in vx_object under a fresh id from the catalog's "object_id" counter and
// returns that id. `ns` fills the namespace column; the index and directory callers pass their own
// values. created and last_ddl_time get the same timestamp through the shared ?6.
int64_t DdlExecutor::newObject(const std::string &owner, const std::string &name,
                               const std::string &type, int ns)
{
    const int64_t id = m_catalog.nextId("object_id");
    const std::string now = nowText();
    Stmt st(m_conn, "INSERT INTO vx_object(object_id, owner, name, object_type, namespace, "
                    "created, last_ddl_time) "
                    "VALUES(?1,?2,?3,?4,?5,?6,?6)");
    st.bind(1, id).bind(2, owner).bind(3, name).bind(4, type).bind(5, int64_t(ns)).bind(6, now);
    st.run();
    return id;
}

// The executor works on the session's connection, catalog and database for its whole lifetime.
DdlExecutor::DdlExecutor(SessionImpl &session)
    : m_session(session), m_conn(session.conn()), m_catalog(session.catalog()),
      m_user(session.userName()), m_db(&session.db())
{
}

// Returns the session's translation context. run calls this once before any handler, so the
// context is up to date when handlers read it.
TranslateContext &DdlExecutor::context()
{
    return m_session.context();
}

const std::string &DdlExecutor::schema() const
{
    return m_session.schema();
}

// Whether the table's SQLite table already exists, as the session tracks it.
bool DdlExecutor::hasSegment(int64_t tableId)
{
    return m_session.hasSegment(tableId);
}

// Has the session create the SQLite tables of these tables where they do not exist yet.
void DdlExecutor::ensureSegments(const std::set<int64_t> &tableIds)
{
    m_session.ensureSegments(tableIds);
}

// Records a warning for the statement. Only one is kept, so a later call replaces an earlier one.
void DdlExecutor::warn(int code)
{
    m_ddlWarning = oraError(code);
    m_ddlWarning->isWarning = true;
}

// Returns the pending warning and clears it, so each warning is handed out once.
std::optional<OraError> DdlExecutor::takeWarning()
{
    return std::exchange(m_ddlWarning, std::nullopt);
}

// Object types whose DROP goes to the stored units.
const std::set<std::string> kUnitTypes = {"PROCEDURE", "FUNCTION", "PACKAGE",   "PACKAGE BODY",
                                          "TRIGGER",   "TYPE",     "TYPE BODY", "JAVA SOURCE"};

// Entry point for one DDL or DCL statement. Stored-unit statements go to the session's units; all
// others go to a handler chosen by statement type.
void DdlExecutor::run(const sql::Statement &s)
{
    using Handler = void (DdlExecutor::*)(const sql::Statement &);
    // Built once on first use. The entries are member pointers, called on this executor below.
    static const std::map<StmtType, Handler> handlers = {
        {StmtType::CreateTable, &DdlExecutor::createTable},
        {StmtType::CreateIndex, &DdlExecutor::createIndex},
        {StmtType::CreateView, &DdlExecutor::createView},
        {StmtType::CreateSequence, &DdlExecutor::createSequence},
        {StmtType::CreateSynonym, &DdlExecutor::createSynonym},
        {StmtType::CreateUser, &DdlExecutor::userDdl},
        {StmtType::AlterUser, &DdlExecutor::userDdl},
        {StmtType::CreateRole, &DdlExecutor::userDdl},
        {StmtType::CreateDirectory, &DdlExecutor::directoryDdl},
        {StmtType::Grant, &DdlExecutor::grantRevoke},
        {StmtType::Revoke, &DdlExecutor::grantRevoke},
        {StmtType::Comment, &DdlExecutor::comment},
        {StmtType::AlterTable, &DdlExecutor::alterTableStatement},
        {StmtType::AlterSequence, &DdlExecutor::alterSequence},
        {StmtType::Drop, &DdlExecutor::dropStatement},
        {StmtType::AlterView, &DdlExecutor::alterView},
        {StmtType::AlterIndex, &DdlExecutor::alterIndex},
        {StmtType::Rename, &DdlExecutor::renameStatement},
        {StmtType::Truncate, &DdlExecutor::truncateOrAnalyze},
        {StmtType::Analyze, &DdlExecutor::truncateOrAnalyze},
    };
    // PL/SQL creation and alteration, and DROP of any type listed in kUnitTypes, skip the table
    // below and go to the units' own DDL handling.
    if (s.type == StmtType::CreatePlsql || s.type == StmtType::AlterPlsql ||
        (s.type == StmtType::Drop && kUnitTypes.count(s.objectType))) {
        m_session.units().unitDdl(s);
        return;
    }
    context(); // read by most handlers: brought up to date before any of them runs
    const auto it = handlers.find(s.type);
    // A statement type without a handler raises 900.
    if (it == handlers.end())
        throw oraError(900);
    (this->*it->second)(s);
}

// CREATE INDEX checks rights and duplicates, then records the index and its columns in the
// catalog. It builds a SQLite index only for indexes without expressions, on tables that already
// have their SQLite table.
void DdlExecutor::createIndex(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    ObjectMeta table = resolveObject(ctx, s.indexTable);
    // Only tables can be indexed. A view or any other type named here raises 942.
    if (table.type != "TABLE")
        throw errAt(942, s.indexTable.offset());
    const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : schema();
    // The index owner defaults to the current schema. An owner other than both the table's owner
    // and the user needs CREATE ANY INDEX. Indexing another user's table also needs CREATE ANY
    // INDEX or an INDEX grant on that table.
    if (owner != table.owner && owner != m_user && !ctx.has("CREATE ANY INDEX"))
        throw errAt(1031, s.object.offset());
    if (table.owner != m_user && !ctx.has("CREATE ANY INDEX") &&
        !m_catalog.hasObjectGrant(m_user, table.id, "INDEX"))
        throw errAt(1031, s.object.offset());
    // Index names are looked up with the flag set, the same lookup DROP INDEX and ALTER INDEX use.
    if (m_catalog.object(owner, s.object.last(), true))
        throw errAt(955, s.object.offset());
    checkTablespace(s.tablespace);
    const PhysicalAttributes phys = parsePhysical(s.physical);
    std::vector<int> cols;
    // Expressions, and DESC columns, which the server keeps as expressions too.
    std::vector<std::string> expressions;
    std::string sqlCols;
    // Expression and DESC entries get made-up column ids counting on from the table's last column.
    // On a table with columns A=1, B=2, C=3, the list (A DESC, B) gives cols {4, 2} and
    // expressions {"\"A\"", ""}.
    int hidden = table.columns.empty() ? 0 : table.columns.back().id;
    for (const sql::Statement::IndexCol &c : s.indexColumns) {
        if (!c.expression.empty()) {
            // The expression is parsed as a SELECT item only to get an expression tree. It is then
            // translated in the table's terms, with no binds.
            StatementPtr check = parseStatement("SELECT " + c.expression + " FROM DUAL");
            std::vector<BindInfo> none;
            ctx.binds = &none;
            const std::string e =
                translateTableExpr(ctx, table, *check->query->core->items[0].expr);
            // sqlCols builds the SQLite index's column list; an expression entry contributes its
            // translated SQL.
            sqlCols += (sqlCols.empty() ? "" : ", ") + e + (c.desc ? " DESC" : "");
            cols.push_back(++hidden);
            // The stored expression text is upper-cased, ASCII letters only.
            expressions.push_back(sql::upperAscii(c.expression));
            continue;
        }
        const ColumnMeta *m = table.column(c.name);
        // An unknown column raises 904 at its own offset, with the column name in quotes.
        if (!m)
            throw errAt(904, c.offset, {"\"" + c.name + "\""});
        if (c.desc) {
            cols.push_back(++hidden);
            expressions.push_back("\"" + c.name + "\"");
        } else {
            cols.push_back(m->id);
            expressions.emplace_back();
        }
        sqlCols += (sqlCols.empty() ? "" : ", ") + storageColumn(m->id) + (c.desc ? " DESC" : "");
    }
    {
        // Another index of the table with the same column ids in the same order is refused with
        // 1408, reported at the first indexed column.
        Stmt dup(m_conn, "SELECT i.object_id FROM vx_index i WHERE i.table_id=?1");
        dup.bind(1, table.id);
        while (dup.step()) {
            Stmt ic(m_conn,
                    "SELECT column_id FROM vx_ind_column WHERE index_id=?1 ORDER BY position");
            ic.bind(1, dup.i64(0));
            std::vector<int> other;
            while (ic.step())
                other.push_back(int(ic.i64(0)));
            if (other == cols)
                throw errAt(1408, s.indexColumns.front().offset);
        }
    }
    // Only the catalog rows depend on the new id. Uniqueness, tablespace and index type come from
    // the statement.
    const int64_t id = newObject(owner, s.object.last(), "INDEX", 4);
    bool functional = false;
    for (const std::string &e : expressions)
        functional = functional || !e.empty();
    // Any non-empty expression, including the quoted name kept for a DESC column, makes the index
    // function-based.
    const std::string indexType = s.bitmap ? (functional ? "FUNCTION-BASED BITMAP" : "BITMAP")
                                           : (functional ? "FUNCTION-BASED NORMAL" : "NORMAL");
    Stmt ix(m_conn, "INSERT INTO vx_index(object_id, table_id, uniqueness, tablespace, "
                    "physical, index_type) "
                    "VALUES(?1,?2,?3,?4,?5,?6)");
    ix.bind(1, id)
        .bind(2, table.id)
        .bind(3, std::string(s.unique ? "UNIQUE" : "NONUNIQUE"))
        .bind(4, tablespaceFor(owner, s.tablespace))
        .bind(5, s.physical)
        .bind(6, indexType);
    ix.run();
    storePhysical(m_conn, id, true, phys);
    {
        std::vector<std::string> names;
        for (const sql::Statement::IndexCol &c : s.indexColumns)
            names.push_back(c.expression.empty() ? c.name : c.expression);
        // Partition rows receive the names as written: the column name, or the expression text for
        // an expression entry.
        storeIndexPartitions(m_conn, id, table.id, s.unique, names, s.tablespace, phys);
    }
    for (size_t i = 0; i < cols.size(); ++i) {
        Stmt ic(m_conn,
                "INSERT INTO vx_ind_column(index_id, column_id, position, descend, expression) "
                "VALUES(?1,?2,?3,?4,?5)");
        // Positions count from 1 in statement order. descend is read from the statement column at
        // the same index, which lines up because cols has exactly one entry per statement column.
        ic.bind(1, id)
            .bind(2, int64_t(cols[i]))
            .bind(3, int64_t(i + 1))
            .bind(4, std::string(s.indexColumns[i].desc ? "DESC" : "ASC"));
        if (expressions[i].empty())
            ic.bindNull(5);
        else
            ic.bind(5, expressions[i]);
        ic.run();
    }
    // SQLite cannot index expressions over our functions: such an index lives
    // in the catalog only.
    bool computed = false;
    for (const sql::Statement::IndexCol &c : s.indexColumns)
        computed = computed || !c.expression.empty();
    // DESC on plain columns still gets a SQLite index, with DESC in its column list; only
    // expressions skip it. A table without its SQLite table gets no SQLite index now.
    if (!computed && hasSegment(table.id)) {
        try {
            execSql(m_conn, std::string("CREATE ") + (s.unique ? "UNIQUE " : "") + "INDEX I" +
                                std::to_string(id) + " ON " + storageTable(table.id) + "(" +
                                sqlCols + ")");
        } catch (const OraError &) {
            // Any failure building it, such as existing duplicate rows under a UNIQUE index, is
            // reported as 1452.
            throw oraError(1452);
        }
    }
}

// CREATE [OR REPLACE] [FORCE] VIEW validates the query as the owner sees it. It then rewrites the
// view's catalog row, text, columns, dependencies and its view constraint.
void DdlExecutor::createView(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const std::string owner = ownerFor(s.object, "VIEW");
    const std::string name = s.object.last();
    std::optional<ObjectMeta> existing = m_catalog.object(owner, name);
    // An existing object of the same name can be replaced only when it is a view and OR REPLACE
    // was given; anything else raises 955.
    if (existing && !(s.orReplace && existing->type == "VIEW"))
        throw errAt(955, s.object.offset());
    // Validate the query as the view's owner sees it.
    std::vector<BindInfo> none;
    std::set<int64_t> referenced;
    TranslateContext vctx = viewContext(ctx, owner, m_catalog, none, referenced);
    std::vector<OutColumn> cols;
    std::string status = "VALID";
    try {
        // With FORCE, a query that fails to translate still creates the view, marked INVALID and
        // with no columns. Without FORCE the error propagates.
        cols = translateQuery(vctx, *s.query).columns;
    } catch (const OraError &) {
        if (!s.force)
            throw;
        status = "INVALID";
    }
    // The column count check is skipped for an INVALID view, whose cols is empty.
    if (!s.viewColumns.empty() && status == "VALID" && s.viewColumns.size() != cols.size())
        throw errAt(1730, s.offset);
    std::set<std::string> names;
    // A repeated output name, from either the explicit list or the query's own names, raises 957.
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string &n = s.viewColumns.empty() ? cols[i].info.name : s.viewColumns[i];
        if (!names.insert(n).second)
            throw errAt(957, s.offset);
    }
    int64_t id;
    if (existing) {
        // Replacement keeps the object id, so grants and other rows keyed by the id survive; the
        // columns and text are rewritten below.
        id = existing->id;
        // The server drops a re-created view's INSTEAD OF triggers.
        dropTriggersOf(m_conn, id);
        Stmt d1(m_conn, "DELETE FROM vx_column WHERE object_id=?1");
        d1.bind(1, id);
        d1.run();
        Stmt d2(m_conn, "DELETE FROM vx_view WHERE object_id=?1");
        d2.bind(1, id);
        d2.run();
        Stmt up(
            m_conn,
            "UPDATE vx_object SET last_ddl_time=?2, spec_time=?2, status=?3 WHERE object_id=?1");
        up.bind(1, id).bind(2, nowText()).bind(3, status);
        up.run();
    } else {
        // The view is created in newObject's default namespace.
        id = newObject(owner, name, "VIEW");
        Stmt up(m_conn, "UPDATE vx_object SET status=?2 WHERE object_id=?1");
        up.bind(1, id).bind(2, status);
        up.run();
    }
    Stmt v(m_conn, "INSERT INTO vx_view(object_id, text) VALUES(?1, ?2)");
    v.bind(1, id).bind(2, s.viewText);
    v.run();
    // The dependencies become exactly the objects translation touched; for an INVALID view this
    // set may be partial.
    replaceDependencies(m_conn, id, referenced);
    // Column ids run from 1 in select-list order, and view columns carry no default.
    for (size_t i = 0; i < cols.size(); ++i)
        insertColumn(m_conn, id, int(i + 1),
                     s.viewColumns.empty() ? cols[i].info.name : s.viewColumns[i],
                     typeFromInfo(cols[i].info), cols[i].info.nullable, {});
    {
        // Any earlier view constraint is cleared before this statement's own is added, so
        // replacing a view without a view option leaves none. read_only is 'Y' only for option
        // 'O'.
        Stmt old(m_conn, "DELETE FROM vx_constraint WHERE table_id=?1");
        old.bind(1, id);
        old.run();
        Stmt ro(m_conn, "UPDATE vx_view SET read_only=?2 WHERE object_id=?1");
        ro.bind(1, id).bind(2, std::string(s.viewOption == 'O' ? "Y" : "N"));
        ro.run();
    }
    // A view option becomes an enabled constraint whose type letter is the option character
    // itself. It is named by the statement, or by sysName of its new id.
    if (s.viewOption) {
        const int64_t cid = m_catalog.nextId("constraint_id");
        const std::string cname = s.constraintNames.empty() ? sysName(cid) : s.constraintNames[0];
        // Constraint names are unique per owner, so a clash with any of the owner's constraints
        // raises 2264.
        if (m_catalog.constraintByName(owner, cname))
            throw errAt(2264, s.offset);
        Stmt ins(m_conn,
                 "INSERT INTO vx_constraint(constraint_id, owner, name, constraint_type, table_id, "
                 "status, generated, last_change) VALUES(?1,?2,?3,?4,?5,'ENABLED',?6,?7)");
        ins.bind(1, cid)
            .bind(2, owner)
            .bind(3, cname)
            .bind(4, std::string(1, s.viewOption))
            .bind(5, id)
            .bind(6, std::string(s.constraintNames.empty() ? "GENERATED NAME" : "USER NAME"))
            .bind(7, nowText());
        ins.run();
    }
}

// CREATE SEQUENCE stores every setting as written text. The defaults depend on the sign of
// INCREMENT BY.
void DdlExecutor::createSequence(const sql::Statement &s)
{
    const std::string owner = ownerFor(s.object, "SEQUENCE");
    checkNameFree(owner, s.object.last(), s.object.offset());
    const std::string inc = s.incrementBy.value_or("1");
    // A sequence is descending when its increment text starts with '-'.
    const bool desc = !inc.empty() && inc[0] == '-';
    if (inc == "0")
        throw oraError(4002);
    // Example: INCREMENT BY -1 alone gives min -99999999999999999999999999, max -1 and start -1
    // (the max). An ascending sequence defaults to min 1, max 999999999999999999999999999 and
    // start 1 (the min).
    std::string minV = s.minValue.value_or(desc ? "-99999999999999999999999999" : "1");
    std::string maxV = s.maxValue.value_or(desc ? "-1" : "999999999999999999999999999");
    std::string start = s.startWith.value_or(desc ? maxV : minV);
    const int64_t id = newObject(owner, s.object.last(), "SEQUENCE");
    // last_number and next_value both start at START WITH through the shared ?8. The cache size
    // defaults to 20.
    Stmt st(m_conn,
            "INSERT INTO vx_sequence(object_id, min_value, max_value, increment_by, cycle_flag, "
            "order_flag, cache_size, last_number, next_value) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?8)");
    st.bind(1, id)
        .bind(2, minV)
        .bind(3, maxV)
        .bind(4, inc)
        .bind(5, std::string(s.cycle.value_or(false) ? "Y" : "N"))
        .bind(6, std::string(s.order.value_or(false) ? "Y" : "N"))
        .bind(7, int64_t(s.cache.value_or(20)))
        .bind(8, start);
    st.run();
}

// CREATE [OR REPLACE] [PUBLIC] SYNONYM. Public synonyms are owned by PUBLIC and need CREATE PUBLIC
// SYNONYM; private ones follow ownerFor's rules.
void DdlExecutor::createSynonym(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    std::string owner;
    if (s.isPublic) {
        if (!ctx.has("CREATE PUBLIC SYNONYM"))
            throw errAt(1031, s.offset);
        owner = "PUBLIC";
    } else {
        owner = ownerFor(s.object, "SYNONYM");
    }
    std::optional<ObjectMeta> existing = m_catalog.object(owner, s.object.last());
    if (existing) {
        // Replacing deletes the old synonym's rows, and the new one gets a fresh object id instead
        // of an update in place.
        if (!(s.orReplace && existing->type == "SYNONYM"))
            throw errAt(955, s.object.offset());
        Stmt d(m_conn, "DELETE FROM vx_synonym WHERE object_id=?1");
        d.bind(1, existing->id);
        d.run();
        Stmt d2(m_conn, "DELETE FROM vx_object WHERE object_id=?1");
        d2.bind(1, existing->id);
        d2.run();
    }
    const int64_t id = newObject(owner, s.object.last(), "SYNONYM");
    Stmt st(m_conn, "INSERT INTO vx_synonym(object_id, owner, name, table_owner, table_name, "
                    "db_link) VALUES(?1,?2,?3,?4,?5,NULLIF(?6,''))");
    // An unqualified target is recorded in the schema current at creation time. The target need
    // not exist.
    st.bind(1, id)
        .bind(2, owner)
        .bind(3, s.object.last())
        .bind(4, s.target.parts.size() >= 2 ? s.target.parts[0] : schema())
        .bind(5, s.target.last())
        .bind(6, s.dbLink);
    // NULLIF stores an empty db link as NULL.
    st.run();
}

// COMMENT ON TABLE or COLUMN stores or replaces one vx_comment row per object and column.
void DdlExecutor::comment(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    Name tableName = s.object;
    std::string column;
    // For a column comment the last name part is the column and the rest names the table. A
    // one-part name therefore cannot be a column comment and raises 905.
    if (s.commentColumn) {
        if (tableName.parts.size() < 2)
            throw errAt(905, s.offset);
        column = tableName.parts.back();
        tableName.parts.pop_back();
        tableName.offsets.pop_back();
    }
    ObjectMeta o = resolveObject(ctx, tableName);
    // Commenting on another user's object needs COMMENT ANY TABLE.
    if (o.owner != m_user && !ctx.has("COMMENT ANY TABLE"))
        throw errAt(1031, s.offset);
    // Table comments use column id 0, so a table comment and its column comments stay separate
    // rows for the INSERT OR REPLACE below.
    int64_t colId = 0;
    if (s.commentColumn) {
        const ColumnMeta *c = o.column(column);
        if (!c)
            throw errAt(904, s.object.offsets.back(), {"\"" + column + "\""});
        colId = c->id;
    }
    Stmt st(m_conn,
            "INSERT OR REPLACE INTO vx_comment(object_id, column_id, comments) VALUES(?1,?2,?3)");
    st.bind(1, o.id).bind(2, colId);
    // An empty comment is stored as NULL, which clears it without deleting the row.
    if (s.commentText.empty())
        st.bindNull(3);
    else
        st.bind(3, s.commentText);
    st.run();
}

// ALTER TABLE checks rights, makes sure the SQLite table exists, then dispatches on the action.
// ADD CONSTRAINT, ADD COLUMN, ENABLE/DISABLE and DROP CONSTRAINT are handled here; all other
// actions go to alterTable. Every action that succeeds ends by updating the table's DDL times.
void DdlExecutor::alterTableStatement(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    ObjectMeta table = resolveObject(ctx, s.object);
    if (table.type != "TABLE")
        throw errAt(942, s.object.offset());
    if (table.owner != m_user && !ctx.has("ALTER ANY TABLE") &&
        !m_catalog.hasObjectGrant(m_user, table.id, "ALTER"))
        throw errAt(1031, s.object.offset());
    // Run up front, so every action below can rely on the SQLite table, for example ADD COLUMN's
    // ALTER TABLE and the row checks.
    ensureSegments({table.id});
    if (s.alterAction == "ADD_CONSTRAINT") {
        for (const ConstraintDef &c : s.constraints)
            addConstraint(table, c);
    } else if (s.alterAction == "ADD_COLUMN") {
        // New columns number on from the current last id, one per column in statement order.
        int next = table.columns.empty() ? 1 : table.columns.back().id + 1;
        for (const ColumnDef &c : s.columns) {
            // A name the table already has raises 1430 at that column.
            if (table.column(c.name))
                throw errAt(1430, c.offset);
            ColType t = columnType(m_session, c.type, table.owner);
            // Added columns are always recorded as nullable; NOT NULL comes only from their
            // constraints, which are added below.
            insertColumn(m_conn, table.id, next, c.name, t, true, c.defaultText);
            execSql(m_conn, "ALTER TABLE " + storageTable(table.id) + " ADD COLUMN C" +
                                std::to_string(next));
            // Existing rows get the default: it is translated against fresh metadata that includes
            // the new column, then stored into every row through storeExpr.
            if (!c.defaultText.empty()) {
                ObjectMeta fresh = *m_catalog.objectById(table.id);
                OType dt;
                StatementPtr p = parseStatement("SELECT " + c.defaultText + " FROM DUAL");
                std::string v = translateTableExpr(ctx, fresh, *p->query->core->items[0].expr, &dt);
                execSql(m_conn, "UPDATE " + storageTable(table.id) + " SET C" +
                                    std::to_string(next) + " = " +
                                    storeExpr(fresh, *fresh.column(c.name), v, dt, 0));
            }
            // The new column's constraints are added against metadata re-read after the insert, so
            // the column is known to them.
            ObjectMeta fresh = *m_catalog.objectById(table.id);
            for (const ConstraintDef &k : c.constraints)
                addConstraint(fresh, k);
            ++next;
        }
    } else if (s.alterAction == "ENABLE" || s.alterAction == "DISABLE") {
        // `n` is a copy so it can be replaced. A name equal to the marker value is swapped for the
        // name of the table's type 'P' constraint.
        for (std::string n : s.constraintNames) {
            if (n == "\x01P") {
                for (const ConstraintMeta &k : m_catalog.constraints(table.id))
                    if (k.type == 'P')
                        n = k.name;
            }
            // The constraint must exist under the table owner and belong to this table. Otherwise
            // 2430 names it and the table.
            auto c = m_catalog.constraintByName(table.owner, n);
            if (!c || c->tableId != table.id)
                throw oraError(2430, {n, table.name});
            const bool enable = s.alterAction == "ENABLE";
            // Enabling checks the existing rows only when the constraint was disabled and
            // NOVALIDATE is absent. validateConstraint throws on the first violation.
            if (enable && !c->enabled && !s.novalidate)
                validateConstraint(table, *c);
            Stmt up(m_conn, "UPDATE vx_constraint SET status=?2, validated=?3, last_change=?4 "
                            "WHERE constraint_id=?1");
            // Disabling always records NOT VALIDATED, and so does ENABLE NOVALIDATE.
            up.bind(1, c->id)
                .bind(2, std::string(enable ? "ENABLED" : "DISABLED"))
                .bind(3, std::string(enable && !s.novalidate ? "VALIDATED" : "NOT VALIDATED"))
                .bind(4, nowText());
            up.run();
        }
        // The foreign key and check triggers are rebuilt from the catalog, so only enabled
        // constraints keep triggers.
        rebuildTriggers(table.id);
    } else if (s.alterAction != "ADD_CONSTRAINT" && s.alterAction != "ADD_COLUMN" &&
               s.alterAction != "DROP_CONSTRAINT" && s.alterAction != "ENABLE" &&
               s.alterAction != "DISABLE") {
        // Every action not handled above reaches alterTable, which raises 3001 for one it does not
        // know.
        alterTable(table, s);
    } else if (s.alterAction == "DROP_CONSTRAINT") {
        for (std::string n : s.constraintNames) {
            if (n == "\x01P") {
                for (const ConstraintMeta &k : m_catalog.constraints(table.id))
                    if (k.type == 'P')
                        n = k.name;
            }
            auto c = m_catalog.constraintByName(table.owner, n);
            if (!c || c->tableId != table.id)
                throw oraError(2443, {n});
            // A primary or unique key that any foreign key references cannot be dropped (2273),
            // whether that foreign key is on this table or another.
            if (c->type == 'P' || c->type == 'U') {
                Stmt ref(m_conn, "SELECT 1 FROM vx_constraint WHERE r_constraint_id=?1");
                ref.bind(1, c->id);
                if (ref.step())
                    throw oraError(2273);
            }
            // The index the key created goes with it; one it borrowed stays.
            {
                // Indexes recorded with this constraint's id are removed from the catalog. An
                // index the key only borrowed has no such constraint_id and stays.
                Stmt own(m_conn, "SELECT object_id FROM vx_index WHERE constraint_id=?1");
                own.bind(1, c->id);
                while (own.step()) {
                    const int64_t ix = own.i64(0);
                    for (const char *sql : {"DELETE FROM vx_ind_column WHERE index_id=?1",
                                            "DELETE FROM vx_index WHERE object_id=?1",
                                            "DELETE FROM vx_object WHERE object_id=?1"}) {
                        Stmt d(m_conn, sql);
                        d.bind(1, ix);
                        d.run();
                    }
                }
            }
            // The constraint row and its column rows are deleted next, then the SQLite index named
            // U plus the constraint id. IF EXISTS covers constraints that never had one, such as
            // checks.
            Stmt d(m_conn, "DELETE FROM vx_constraint WHERE constraint_id=?1");
            d.bind(1, c->id);
            d.run();
            Stmt d2(m_conn, "DELETE FROM vx_cons_column WHERE constraint_id=?1");
            d2.bind(1, c->id);
            d2.run();
            execSql(m_conn, "DROP INDEX IF EXISTS U" + std::to_string(c->id));
        }
        rebuildTriggers(table.id);
    }
    // Reached by every branch that did not throw, including the actions run through alterTable.
    Stmt up(m_conn, "UPDATE vx_object SET last_ddl_time=?2, spec_time=?2 WHERE object_id=?1");
    up.bind(1, table.id).bind(2, nowText());
    up.run();
}

// ALTER SEQUENCE changes only the settings the statement gives and keeps the sequence's current
// position.
void DdlExecutor::alterSequence(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    ObjectMeta o = resolveObject(ctx, s.object);
    if (o.type != "SEQUENCE")
        throw errAt(2289, s.object.offset());
    if (o.owner != m_user && !ctx.has("ALTER ANY SEQUENCE"))
        throw errAt(1031, s.object.offset());
    // The next value survives; the other settings change.
    m_session.persistSequences();
    // Each setting is a single-column UPDATE, so settings missing from the statement keep their
    // stored values.
    auto set = [&](const char *column, const std::string &value) {
        Stmt up(m_conn, std::string("UPDATE vx_sequence SET ") + column + "=?2 WHERE object_id=?1");
        up.bind(1, o.id).bind(2, value);
        up.run();
    };
    if (s.incrementBy) {
        // A zero increment raises 4002 before any setting is written.
        if (*s.incrementBy == "0")
            throw oraError(4002);
        set("increment_by", *s.incrementBy);
    }
    if (s.minValue)
        set("min_value", *s.minValue);
    // NOMINVALUE and NOMAXVALUE store the ascending defaults, 1 and 999999999999999999999999999,
    // whatever the increment's sign.
    if (s.noMinValue)
        set("min_value", "1");
    if (s.maxValue)
        set("max_value", *s.maxValue);
    if (s.noMaxValue)
        set("max_value", "999999999999999999999999999");
    // CYCLE and ORDER are optional flags: an absent one leaves the stored value unchanged.
    if (s.cycle)
        set("cycle_flag", *s.cycle ? "Y" : "N");
    if (s.order)
        set("order_flag", *s.order ? "Y" : "N");
    if (s.cache)
        set("cache_size", std::to_string(*s.cache));
    // The instance's cache gives way to the new definition, from where it stood.
    if (std::optional<int64_t> next = m_db->instance->forgetSequence(o.id))
        set("next_value", std::to_string(*next));
}

// DROP of schema objects other than stored units, which run has already sent elsewhere. Users,
// roles and directories go to their own handlers.
void DdlExecutor::dropStatement(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const std::string &what = s.objectType;
    // Users, roles and directories are no schema objects.
    static const std::map<std::string, void (DdlExecutor::*)(const sql::Statement &)> others = {
        {"USER", &DdlExecutor::userDdl},
        {"ROLE", &DdlExecutor::userDdl},
        {"DIRECTORY", &DdlExecutor::directoryDdl},
    };
    if (const auto it = others.find(what); it != others.end()) {
        (this->*it->second)(s);
        return;
    }
    std::optional<ObjectMeta> o;
    // Index names are looked up with the flag set, as in CREATE INDEX. An unknown index raises
    // 1418.
    if (what == "INDEX") {
        const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : schema();
        o = m_catalog.object(owner, s.object.last(), true);
        if (!o)
            throw errAt(1418, s.object.offset());
    } else if (what == "SYNONYM") {
        // Public synonym names are looked up under the owner PUBLIC. A missing public synonym
        // raises 1432, a missing private one 1434.
        const std::string owner =
            s.isPublic ? "PUBLIC" : (s.object.parts.size() >= 2 ? s.object.parts[0] : schema());
        o = m_catalog.object(owner, s.object.last());
        if (!o || o->type != "SYNONYM")
            throw errAt(s.isPublic ? 1432 : 1434, s.object.offset());
    } else {
        const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : schema();
        o = m_catalog.object(owner, s.object.last());
        // Other object types must match exactly. DROP TABLE on a view raises 942, and DROP
        // SEQUENCE on anything but a sequence raises 2289.
        if (!o || (what == "SEQUENCE" && o->type != "SEQUENCE"))
            throw errAt(what == "SEQUENCE" ? 2289 : 942, s.object.offset());
        if (o->type != what)
            throw errAt(942, s.object.offset());
    }
    // Dropping another user's object needs DROP ANY for its type. A public synonym may also be
    // dropped with DROP PUBLIC SYNONYM. Refusal gives 942, the error a missing object gives,
    // except for a PUBLIC owner, which gets 1031.
    if (o->owner != m_user &&
        !ctx.has("DROP ANY " + (what == "SYNONYM" && s.isPublic ? std::string("SYNONYM") : what)) &&
        !(s.isPublic && ctx.has("DROP PUBLIC SYNONYM")))
        throw errAt(o->owner == "PUBLIC" ? 1031 : 942, s.object.offset());
    // CASCADE is passed through; dropObject reads it only for tables.
    dropObject(*o, s.cascade);
}

// CREATE TABLE, plain or AS SELECT: collects the columns, records the table and adds its
// constraints. For AS SELECT it also creates and fills the SQLite table.
void DdlExecutor::createTable(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const std::string owner = ownerFor(s.object, "TABLE");
    const std::string name = s.object.last();
    checkNameFree(owner, name, s.object.offset());
    checkTablespace(s.tablespace);
    const PhysicalAttributes phys = parsePhysical(s.physical);
    // A column as it will be stored: its name, catalog type, default text and the offset that
    // errors about it point at.
    struct NewCol
    {
        std::string name;
        ColType type;
        std::string def;
        int offset;
    };
    std::vector<NewCol> cols;
    Translation ctas;
    if (s.query) {
        std::vector<BindInfo> none;
        // The query may use no bind variables. `sources` collects the tables it reads, so their
        // SQLite tables can be created before it runs.
        ctx.binds = &none;
        std::set<int64_t> sources;
        ctx.segments = &sources;
        // ctx.segments points at a local set, so it is reset on both the error path and the normal
        // path. Leaving it set would leave later statements holding a dangling pointer.
        try {
            ctas = translateQuery(ctx, *s.query);
        } catch (...) {
            ctx.segments = nullptr;
            throw;
        }
        ctx.segments = nullptr;
        ensureSegments(sources);
        // An explicit column list must name as many columns as the query returns (1730).
        if (!s.columns.empty() && s.columns.size() != ctas.columns.size())
            throw errAt(1730, s.offset);
        for (size_t i = 0; i < ctas.columns.size(); ++i) {
            const std::string n = s.columns.empty() ? ctas.columns[i].info.name : s.columns[i].name;
            // Without a list, a query column whose name contains an expression character, such as
            // '(' or a space, must be given an alias (998).
            if (s.columns.empty() &&
                ctas.columns[i].info.name.find_first_of("(+*/|' ") != std::string::npos)
                throw errAt(998, s.query->offset);
            // AS SELECT columns carry no default, and errors about them point at the statement.
            cols.push_back({n, typeFromInfo(ctas.columns[i].info), {}, s.offset});
        }
    } else {
        for (const ColumnDef &c : s.columns) {
            // A column without a type is reported just past its name and the following space.
            if (!c.hasType)
                throw errAt(902, c.offset + int(c.name.size()) + 1);
            // The default is parsed only to reject bad syntax now; the stored value is its text.
            if (!c.defaultText.empty())
                parseStatement("SELECT " + c.defaultText + " FROM DUAL");
            cols.push_back({c.name, columnType(m_session, c.type, owner), c.defaultText, c.offset});
        }
    }
    // The first repeated name raises 957 at that column's offset.
    std::set<std::string> seen;
    for (const NewCol &c : cols)
        if (!seen.insert(c.name).second)
            throw errAt(957, c.offset);
    // More than 1000 columns raise 1792.
    if (cols.size() > 1000)
        throw oraError(1792);
    const int64_t id = newObject(owner, name, "TABLE");
    // Each storage table starts with an INTEGER PRIMARY KEY column RID, followed by one storage
    // column per catalog column, numbered from 1.
    std::string sql = "CREATE TABLE " + storageTable(id) + " (RID INTEGER PRIMARY KEY";
    for (size_t i = 0; i < cols.size(); ++i) {
        insertColumn(m_conn, id, int(i + 1), cols[i].name, cols[i].type, true, cols[i].def);
        sql += ", " + storageColumn(i + 1);
    }
    sql += ")";
    // A table filled by its query needs its SQLite table now; others wait for first use.
    if (s.query)
        execSql(m_conn, sql);
    Stmt tb(m_conn,
            "INSERT INTO vx_table(object_id, tablespace, physical, iot_type, duration, segment) "
            "VALUES(?1,?2,?3,?4,?5,?6)");
    // A temporary table is placed in TEMP, whatever tablespace was written.
    tb.bind(1, id)
        .bind(2, s.temporary ? std::string("TEMP") : tablespaceFor(owner, s.tablespace))
        .bind(3, s.physical);
    // An index-organized table records iot_type IOT; its primary key index is retagged below.
    if (phys.organizationIndex)
        tb.bind(4, std::string("IOT"));
    else
        tb.bindNull(4);
    // A temporary table's duration defaults to SYS$TRANSACTION.
    if (s.temporary)
        tb.bind(5, phys.duration.value_or("SYS$TRANSACTION"));
    else
        tb.bindNull(5);
    // segment is YES only for AS SELECT, whose SQLite table was created above; tableHasRows reads
    // this flag.
    tb.bind(6, std::string(s.query ? "YES" : "NO"));
    tb.run();
    storePhysical(m_conn, id, false, phys);
    if (s.temporary) {
        Stmt up(m_conn, "UPDATE vx_object SET temporary='Y' WHERE object_id=?1");
        up.bind(1, id);
        up.run();
    }
    // Constraints are added against fresh metadata, re-read after each one, because addConstraint
    // changes nullability and keys.
    ObjectMeta table = *m_catalog.objectById(id);
    // The statement's constraints are one set: a foreign key may reference a key of the
    // same table declared after it, so foreign keys come last.
    for (const bool foreign : {false, true}) {
        // In each pass, column constraints come before table constraints. Example: a column
        // foreign key on B referencing this table's A, declared before a table-level PRIMARY KEY
        // (A). The first pass adds the key, and the second adds the foreign key, which then finds
        // it.
        for (const ColumnDef &c : s.columns)
            for (const ConstraintDef &k : c.constraints)
                if ((k.type == 'R') == foreign) {
                    addConstraint(table, k);
                    table = *m_catalog.objectById(id);
                }
        for (const ConstraintDef &k : s.constraints)
            if ((k.type == 'R') == foreign) {
                addConstraint(table, k);
                table = *m_catalog.objectById(id);
            }
    }
    // The primary key's index_id points at its index, whether created or borrowed, and that index
    // is marked IOT - TOP.
    if (phys.organizationIndex) {
        // An index-organized table is its primary key index.
        Stmt iot(
            m_conn,
            "UPDATE vx_index SET index_type='IOT - TOP' WHERE object_id IN (SELECT index_id FROM "
            "vx_constraint WHERE table_id=?1 AND constraint_type='P')");
        iot.bind(1, id);
        iot.run();
    }
    if (s.query) {
        std::string colList, vals;
        // Storage column i+1 of the new table takes the query's output column of the same storage
        // name. Each value goes through storeExpr with the query column's type code, which
        // converts it to the column's stored form.
        for (size_t i = 0; i < table.columns.size(); ++i) {
            colList += (i ? ", " : "") + storageColumn(i + 1);
            OType vt;
            vt.code = ctas.columns[i].info.type;
            vals += (i ? ", " : "") +
                    storeExpr(table, table.columns[i], "q." + storageColumn(i + 1), vt, 1);
        }
        // All rows are copied by one INSERT ... SELECT over the translated query.
        execSql(m_conn, "INSERT INTO " + storageTable(id) + " (" + colList + ") SELECT " + vals +
                            " FROM (" + ctas.sql + ") AS q");
    }
}

// The index of a primary or unique key: an existing index on the same columns, else
// one named like the constraint; and the SQLite index that enforces the key.
void DdlExecutor::addKeyIndex(const ObjectMeta &table, const ConstraintDef &c, int64_t id,
                              const std::string &name, const std::vector<int> &cols, bool physical)
{
    // The key's index: an existing index on the same columns, else one named like the
    // constraint.
    int64_t indexId = 0;
    // Scans the table's indexes for one whose column ids equal cols in the same order, and borrows
    // the first match. A key on (2, 1) does not borrow an index on (1, 2).
    Stmt ex(m_conn, "SELECT object_id FROM vx_index WHERE table_id=?1");
    ex.bind(1, table.id);
    while (ex.step() && !indexId) {
        Stmt ic(m_conn, "SELECT column_id FROM vx_ind_column WHERE index_id=?1 ORDER BY position");
        ic.bind(1, ex.i64(0));
        std::vector<int> other;
        while (ic.step())
            other.push_back(int(ic.i64(0)));
        if (other == cols)
            indexId = ex.i64(0);
    }
    // With no match and the constraint's name free as an index name, a UNIQUE index named after
    // the constraint is recorded with constraint_id set. That marks it as owned by the key, so
    // dropping the constraint drops it. If the name is taken, the key gets no catalog index.
    if (!indexId && !m_catalog.object(table.owner, name, true)) {
        indexId = newObject(table.owner, name, "INDEX", 4);
        Stmt ix(m_conn,
                "INSERT INTO vx_index(object_id, table_id, uniqueness, tablespace, constraint_id) "
                "VALUES(?1,?2,'UNIQUE',?4,?3)");
        // A tablespace given for the key's index must exist; without one, the owner's default
        // applies.
        if (!c.indexTablespace.empty())
            checkTablespace(c.indexTablespace);
        ix.bind(1, indexId)
            .bind(2, table.id)
            .bind(3, id)
            .bind(4, tablespaceFor(table.owner, c.indexTablespace));
        ix.run();
        storePhysical(m_conn, indexId, true, parsePhysical(c.indexPhysical));
        for (size_t i = 0; i < cols.size(); ++i) {
            Stmt ic(m_conn,
                    "INSERT INTO vx_ind_column(index_id, column_id, position) VALUES(?1,?2,?3)");
            ic.bind(1, indexId).bind(2, int64_t(cols[i])).bind(3, int64_t(i + 1));
            ic.run();
        }
    }
    // index_id on the constraint records the index in use, borrowed or owned. dropObject refuses
    // to drop an index named there (2429).
    if (indexId) {
        Stmt up(m_conn, "UPDATE vx_constraint SET index_id=?2 WHERE constraint_id=?1");
        up.bind(1, id).bind(2, indexId);
        up.run();
    }
    std::string sqlCols;
    for (int col : cols)
        sqlCols += (sqlCols.empty() ? "" : ", ") + storageColumn(col);
    // The SQLite UNIQUE index U<constraint id> is built only when the table's SQLite table exists,
    // and it enforces the key on later writes. If existing rows already repeat a key, creation
    // fails, raising 2437 for a primary key or 2299 for a unique key with OWNER.NAME.
    if (physical) {
        const int rc = sqlite3_exec(m_conn,
                                    ("CREATE UNIQUE INDEX U" + std::to_string(id) + " ON T" +
                                     std::to_string(table.id) + "(" + sqlCols + ")")
                                        .c_str(),
                                    nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw oraError(c.type == 'P' ? 2437 : 2299, {table.owner + "." + name});
    }
}

// Existing rows of a new foreign key's table must have parents.
void DdlExecutor::checkOrphans(const ObjectMeta &table, int64_t id, int64_t refId,
                               const std::string &name)
{
    // Both constraints are re-read, so their column lists come from the catalog in key order.
    // Column i of the foreign key pairs with column i of the referenced key.
    const ConstraintMeta k = *m_catalog.constraintById(id);
    const ConstraintMeta pk = *m_catalog.constraintById(refId);
    std::string cond, notNull;
    // Example: a foreign key on child column 3 referencing parent column 1 builds "p.C1 =
    // c.<storage column 3>" and "c.C3 IS NOT NULL".
    for (size_t i = 0; i < k.columns.size(); ++i) {
        cond += (i ? " AND " : "") + std::string("p.C") + std::to_string(pk.columns[i]) + " = c." +
                storageColumn(k.columns[i]);
        notNull +=
            (i ? " AND " : "") + std::string("c.C") + std::to_string(k.columns[i]) + " IS NOT NULL";
    }
    // Only child rows whose key columns are all non-NULL need a parent. The first such row without
    // a matching parent raises 2298.
    Stmt orphan(m_conn, "SELECT 1 FROM " + storageTable(table.id) + " AS c WHERE " + notNull +
                            " AND NOT EXISTS (SELECT 1 FROM T" + std::to_string(pk.tableId) +
                            " AS p WHERE " + cond + ") LIMIT 1");
    if (orphan.step())
        throw oraError(2298, {table.owner + "." + name});
}

// Adds one constraint of any type to the table's catalog rows. Existing rows are checked when the
// SQLite table exists; then the index or triggers that enforce the constraint are built.
void DdlExecutor::addConstraint(const ObjectMeta &table, const ConstraintDef &c)
{
    TranslateContext &ctx = context();
    // A table without its SQLite table has no rows to check and no index to build yet.
    const bool physical = hasSegment(table.id);
    // The id is taken before any check. An unnamed constraint is named by sysName of this id.
    const int64_t id = m_catalog.nextId("constraint_id");
    const std::string name = c.name.empty() ? sysName(id) : c.name;
    if (m_catalog.constraintByName(table.owner, name))
        throw errAt(2264, c.offset);
    std::vector<int> cols;
    // Columns are resolved to ids in the order written. An unknown one raises 904 at its own
    // offset when the parser recorded one, else at the constraint.
    for (size_t i = 0; i < c.columns.size(); ++i) {
        const ColumnMeta *m = table.column(c.columns[i]);
        if (!m)
            throw errAt(904, i < c.columnOffsets.size() ? c.columnOffsets[i] : c.offset,
                        {"\"" + c.columns[i] + "\""});
        cols.push_back(m->id);
    }
    // A primary or unique key on exactly the column list of an existing key raises 2261. A second
    // primary key is left to the 2260 check below.
    if (c.type == 'P' || c.type == 'U') {
        // One key per column list.
        for (const ConstraintMeta &k : m_catalog.constraints(table.id))
            if ((k.type == 'P' || k.type == 'U') && k.columns == cols &&
                !(c.type == 'P' && k.type == 'P'))
                throw errAt(2261, c.offset);
    }
    // NOT NULL is stored as a check constraint of type 'C' with the condition "\"COL\" IS NOT
    // NULL", the form isNotNullCondition recognises.
    char type = c.type == 'N' ? 'C' : c.type;
    std::string search;
    int64_t refId = 0;
    std::string deleteRule;
    if (c.type == 'N') {
        search = "\"" + c.columns[0] + "\" IS NOT NULL";
    } else if (c.type == 'C') {
        search = c.checkText;
        std::vector<BindInfo> none;
        ctx.binds = &none;
        // The check is translated for two reasons: conditions that do not translate are rejected,
        // and existing rows can be tested. The stored text is the condition as written.
        const std::string cond = translateTableExpr(ctx, table, *c.check);
        // A constraint added disabled checks nothing, not even the rows already there.
        if (physical && !c.disabled) {
            // A row where the condition is false raises 2293. A row where it is NULL passes, since
            // NOT of NULL is not true.
            Stmt bad(m_conn, "SELECT 1 FROM " + storageTable(table.id) + " WHERE NOT (" + cond +
                                 ") LIMIT 1");
            if (bad.step())
                throw oraError(2293, {table.owner + "." + name});
        }
    } else if (c.type == 'P') {
        // A table may have only one primary key (2260).
        for (const ConstraintMeta &k : m_catalog.constraints(table.id))
            if (k.type == 'P')
                throw errAt(2260, c.offset);
    } else if (c.type == 'R') {
        // The referenced table is found by the session's name resolution and must be a table
        // (942).
        ObjectMeta parent = resolveObject(ctx, c.refTable);
        if (parent.type != "TABLE")
            throw errAt(942, c.refTable.offset());
        std::vector<int> pcols;
        for (const std::string &n : c.refColumns) {
            const ColumnMeta *m = parent.column(n);
            if (!m)
                throw errAt(904, c.refTable.offset(), {"\"" + n + "\""});
            pcols.push_back(m->id);
        }
        // With no referenced columns, the parent's primary key is used. Otherwise the columns must
        // equal, in order, those of one primary or unique key of the parent. If none fits: 2268
        // when no columns were named, else 2270.
        for (const ConstraintMeta &k : m_catalog.constraints(parent.id)) {
            if (k.type != 'P' && k.type != 'U')
                continue;
            if ((pcols.empty() && k.type == 'P') || k.columns == pcols) {
                refId = k.id;
                if (pcols.empty())
                    pcols = k.columns;
                break;
            }
        }
        if (!refId)
            throw errAt(pcols.empty() ? 2268 : 2270, c.refTable.offset());
        // The child and parent column counts must agree (2256); this is checked after the parent
        // key is found.
        if (pcols.size() != cols.size())
            throw errAt(2256, c.offset);
        // ON DELETE CASCADE wins if both delete flags are set; with neither, the rule is NO
        // ACTION.
        deleteRule = c.onDeleteCascade ? "CASCADE" : c.onDeleteSetNull ? "SET NULL" : "NO ACTION";
    }
    Stmt ins(m_conn,
             "INSERT INTO vx_constraint(constraint_id, owner, name, constraint_type, table_id, "
             "search_condition, r_constraint_id, delete_rule, status, generated, last_change) "
             "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    ins.bind(1, id)
        .bind(2, table.owner)
        .bind(3, name)
        .bind(4, std::string(1, type))
        .bind(5, table.id);
    // Empty values become NULLs: only checks have a search condition, and only foreign keys have a
    // referenced constraint and a delete rule.
    if (search.empty())
        ins.bindNull(6);
    else
        ins.bind(6, search);
    if (refId)
        ins.bind(7, refId);
    else
        ins.bindNull(7);
    if (deleteRule.empty())
        ins.bindNull(8);
    else
        ins.bind(8, deleteRule);
    // A constraint may be created DISABLED. generated records whether sysName made the name.
    ins.bind(9, std::string(c.disabled ? "DISABLED" : "ENABLED"))
        .bind(10, std::string(c.name.empty() ? "GENERATED NAME" : "USER NAME"))
        .bind(11, nowText());
    ins.run();
    for (size_t i = 0; i < cols.size(); ++i) {
        Stmt cc(m_conn,
                "INSERT INTO vx_cons_column(constraint_id, column_id, position) VALUES(?1,?2,?3)");
        cc.bind(1, id).bind(2, int64_t(cols[i]));
        // Key and foreign key columns record their position from 1; check and NOT NULL columns get
        // a NULL position.
        if (c.type == 'C' || c.type == 'N')
            cc.bindNull(3);
        else
            cc.bind(3, int64_t(i + 1));
        cc.run();
    }
    // NOT NULL and primary key columns are first marked not nullable. Then any existing NULL
    // raises 2296 for NOT NULL or 2437 for a primary key. A table without its SQLite table has no
    // rows to check.
    if (c.type == 'N' || c.type == 'P') {
        for (int col : cols) {
            Stmt up(m_conn,
                    "UPDATE vx_column SET nullable='N' WHERE object_id=?1 AND column_id=?2");
            up.bind(1, table.id).bind(2, int64_t(col));
            up.run();
            if (!physical)
                continue;
            Stmt chk(m_conn, "SELECT 1 FROM " + storageTable(table.id) + " WHERE C" +
                                 std::to_string(col) + " IS NULL LIMIT 1");
            if (chk.step())
                throw oraError(c.type == 'N' ? 2296 : 2437, {table.owner + "." + name});
        }
    }
    // The key's catalog index is recorded even before the table has its SQLite table; the SQLite
    // index only when `physical`.
    if (c.type == 'P' || c.type == 'U')
        addKeyIndex(table, c, id, name, cols, physical);
    // Enabled checks get their triggers at once; disabled ones get none.
    if (c.type == 'C' && !c.disabled)
        rebuildTriggers(table.id);
    if (c.type == 'R') {
        // Both ends of a foreign key get their SQLite tables together (its triggers name both).
        const int64_t parentTable = m_catalog.constraintById(refId)->tableId;
        if (physical || hasSegment(parentTable))
            ensureSegments({table.id, parentTable});
        rebuildTriggers(table.id);
        // Existing rows must have parents.
        if (physical && tableHasRows(m_conn, table.id, {}))
            checkOrphans(table, id, refId, name);
    }
}

// Drops every SQLite trigger whose name starts with vxfk or vxck, on all tables; these are the
// foreign key and check triggers built here. The inner scope finishes the sqlite_master query
// before any DROP TRIGGER runs.
void DdlExecutor::dropKeyTriggers()
{
    std::vector<std::string> old;
    {
        Stmt st(m_conn, "SELECT name FROM sqlite_master WHERE type='trigger' AND (name LIKE "
                        "'vxfk%' OR name LIKE 'vxck%')");
        while (st.step())
            old.push_back(st.str(0));
    }
    for (const std::string &name : old)
        execSql(m_conn, "DROP TRIGGER " + name);
}

// Recreates from the catalog the triggers of every enabled foreign key in the database, after
// dropping all existing ones, then the check triggers. Callers run it after any change to
// constraints, columns or a table's SQLite table.
void DdlExecutor::rebuildTriggers(int64_t)
{
    // Foreign keys are enforced by triggers; they are few, so all are rebuilt.
    dropKeyTriggers();
    std::vector<int64_t> ids;
    {
        // Only enabled foreign keys get triggers, so a disabled key enforces nothing.
        Stmt st(m_conn, "SELECT constraint_id FROM vx_constraint WHERE constraint_type='R' AND "
                        "status='ENABLED'");
        while (st.step())
            ids.push_back(st.i64(0));
    }
    for (int64_t id : ids) {
        const ConstraintMeta k = *m_catalog.constraintById(id);
        // A foreign key whose referenced constraint is gone is skipped.
        const auto pkOpt = m_catalog.constraintById(k.refConstraint);
        if (!pkOpt)
            continue;
        const ConstraintMeta &pk = *pkOpt;
        if (pk.tableId == k.tableId && k.deleteRule == "NO ACTION")
            continue; // checked after each statement (see selfReferenceChecks)
        if (!hasSegment(k.tableId) || !hasSegment(pk.tableId))
            continue; // made with the tables' SQLite tables
        const std::string child = storageTable(k.tableId);
        const std::string parent = storageTable(pk.tableId);
        std::string newNotNull, match, oldMatch, childCols, parentCols, changed;
        // Column i of the child pairs with column i of the parent key, and the loop stops at the
        // shorter list. For child C2 referencing parent C1: match "<parent>.C1 = NEW.C2", oldMatch
        // "<child>.C2 = OLD.C1", changed "NEW.C1 IS NOT OLD.C1".
        for (size_t i = 0; i < k.columns.size() && i < pk.columns.size(); ++i) {
            const std::string cc = storageColumn(k.columns[i]);
            const std::string pc = storageColumn(pk.columns[i]);
            newNotNull += (i ? " AND " : "") + std::string("NEW.") + cc + " IS NOT NULL";
            match += (i ? " AND " : "") + parent + "." + pc + " = NEW." + cc;
            oldMatch += (i ? " AND " : "") + child + "." + cc + " = OLD." + pc;
            childCols += (i ? ", " : "") + cc;
            parentCols += (i ? ", " : "") + pc;
            // IS NOT compares NULLs as values, so a parent key changing from NULL to a value, or
            // back, counts as a change.
            changed += (i ? " OR " : "") + std::string("NEW.") + pc + " IS NOT OLD." + pc;
        }
        const std::string label = consLabel(k);
        // The abort messages carry the constraint's OWNER.NAME label. RAISE(ABORT) backs out the
        // current statement's changes in SQLite.
        const std::string raiseParent = "SELECT RAISE(ABORT, " +
                                        sqlQuote("ORA-02291: integrity constraint (" + label +
                                                 ") violated - parent key not found") +
                                        ");";
        const std::string raiseChild = "SELECT RAISE(ABORT, " +
                                       sqlQuote("ORA-02292: integrity constraint (" + label +
                                                ") violated - child record found") +
                                       ");";
        // Trigger names are vxfk, the constraint id and a suffix: _ci child insert, _cu child
        // update, _pd parent delete, _pu parent update. dropKeyTriggers finds them by the prefix.
        const std::string base = "vxfk" + std::to_string(id);
        // The WHEN requires all key columns to be non-NULL, so a child row with any NULL key
        // column needs no parent.
        execSql(m_conn, "CREATE TRIGGER " + base + "_ci BEFORE INSERT ON " + child + " WHEN " +
                            newNotNull + " AND NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " +
                            match + ") BEGIN " + raiseParent + " END");
        // On update, only changes to the foreign key columns run the check.
        execSql(m_conn, "CREATE TRIGGER " + base + "_cu BEFORE UPDATE OF " + childCols + " ON " +
                            child + " WHEN " + newNotNull + " AND NOT EXISTS (SELECT 1 FROM " +
                            parent + " WHERE " + match + ") BEGIN " + raiseParent + " END");
        // The parent-delete trigger follows the delete rule: CASCADE deletes the children, SET
        // NULL clears their key columns, and NO ACTION aborts while children exist.
        if (k.deleteRule == "CASCADE") {
            execSql(m_conn, "CREATE TRIGGER " + base + "_pd BEFORE DELETE ON " + parent +
                                " BEGIN DELETE FROM " + child + " WHERE " + oldMatch + "; END");
        } else if (k.deleteRule == "SET NULL") {
            std::string sets;
            for (size_t i = 0; i < k.columns.size(); ++i)
                sets += (i ? ", " : "") + storageColumn(k.columns[i]) + " = NULL";
            execSql(m_conn, "CREATE TRIGGER " + base + "_pd BEFORE DELETE ON " + parent +
                                " BEGIN UPDATE " + child + " SET " + sets + " WHERE " + oldMatch +
                                "; END");
        } else {
            execSql(m_conn, "CREATE TRIGGER " + base + "_pd BEFORE DELETE ON " + parent +
                                " WHEN EXISTS (SELECT 1 FROM " + child + " WHERE " + oldMatch +
                                ") BEGIN " + raiseChild + " END");
        }
        // A parent key may change only when its value stays the same or no child row matches the
        // old value. Key updates are never cascaded.
        execSql(m_conn, "CREATE TRIGGER " + base + "_pu BEFORE UPDATE OF " + parentCols + " ON " +
                            parent + " WHEN (" + changed + ") AND EXISTS (SELECT 1 FROM " + child +
                            " WHERE " + oldMatch + ") BEGIN " + raiseChild + " END");
    }
    // Check triggers are rebuilt every time too, because dropKeyTriggers removed them along with
    // the key triggers.
    createCheckTriggers();
}

// Creates BEFORE INSERT and BEFORE UPDATE triggers for every enabled check constraint that has a
// condition. NOT NULL conditions and tables without SQLite tables are skipped.
void DdlExecutor::createCheckTriggers()
{
    struct Check
    {
        int64_t id, table;
        std::string cond, owner, name;
    };
    std::vector<Check> checks;
    {
        Stmt st(m_conn,
                "SELECT constraint_id, table_id, search_condition, owner, name FROM vx_constraint "
                "WHERE constraint_type='C' AND status='ENABLED' AND search_condition IS NOT NULL");
        while (st.step())
            checks.push_back({st.i64(0), st.i64(1), st.str(2), st.str(3), st.str(4)});
    }
    // Translation uses the session context with no binds. The "NEW." prefix passed below makes
    // column references name the new row.
    TranslateContext &ctx = context();
    std::vector<BindInfo> none;
    ctx.binds = &none;
    for (const Check &c : checks) {
        if (isNotNullCondition(c.cond))
            continue; // enforced when values are stored
        auto table = m_catalog.objectById(c.table);
        // Constraints whose table is gone, or has no SQLite table yet, are skipped; the latter get
        // triggers on a later rebuild.
        if (!table || !hasSegment(c.table))
            continue;
        // The stored condition text is parsed again as a WHERE clause to get its expression tree.
        StatementPtr p = parseStatement("SELECT 1 FROM DUAL WHERE " + c.cond);
        const std::string cond =
            translateTableExpr(ctx, *table, *p->query->core->where, nullptr, "NEW.");
        const std::string raise =
            "SELECT RAISE(ABORT, " +
            sqlQuote("ORA-02290: check constraint (" + c.owner + "." + c.name + ") violated") +
            ");";
        // Example: check 31 gets triggers vxck31_INSERT and vxck31_UPDATE. The WHEN is NOT (cond),
        // and SQLite runs a trigger only when its WHEN is true, so a NULL result passes, as in the
        // check of existing rows.
        for (const char *when : {"INSERT", "UPDATE"})
            execSql(m_conn, "CREATE TRIGGER vxck" + std::to_string(c.id) + "_" + when + " BEFORE " +
                                when + " ON " + storageTable(c.table) + " WHEN NOT (" + cond +
                                ") BEGIN " + raise + " END");
    }
}

// Marks INVALID every object that depends on `id`, directly or through a chain of dependencies.
// UNION rather than UNION ALL drops repeated ids, so a cycle of dependencies still ends the
// recursion.
void DdlExecutor::invalidateDependents(int64_t id)
{
    Stmt inv(m_conn,
             "WITH RECURSIVE d(id) AS (SELECT object_id FROM vx_dependency WHERE referenced_id=?1 "
             "UNION SELECT x.object_id FROM vx_dependency x JOIN d ON x.referenced_id = d.id) "
             "UPDATE vx_object SET status='INVALID' WHERE object_id IN (SELECT id FROM d)");
    inv.bind(1, id);
    inv.run();
}

// Removes an object together with its catalog rows and storage. Tables and indexes have their own
// paths. All other types share the deletes at the end, each of which does nothing when the object
// has no rows there.
void DdlExecutor::dropObject(const ObjectMeta &o, bool cascade)
{
    const int64_t id = o.id;
    // Triggers on the table or view are dropped first.
    if (o.type == "TABLE" || o.type == "VIEW")
        dropTriggersOf(m_conn, id);
    // Whatever depends on the object, directly or not, becomes invalid.
    {
        // Dependents are invalidated, then only this object's own dependency rows are deleted.
        // Rows in which other objects reference it remain.
        invalidateDependents(id);
        Stmt dd(m_conn, "DELETE FROM vx_dependency WHERE object_id=?1");
        dd.bind(1, id);
        dd.run();
    }
    auto del = [&](const std::string &sql) {
        Stmt st(m_conn, sql);
        st.bind(1, id);
        st.run();
    };
    // Foreign keys of other tables referencing this one are collected before anything is deleted.
    if (o.type == "TABLE") {
        // Foreign keys of other tables pointing here.
        Stmt refs(m_conn,
                  "SELECT r.constraint_id FROM vx_constraint r JOIN vx_constraint p ON "
                  "r.r_constraint_id = p.constraint_id WHERE p.table_id=?1 AND r.table_id<>?1");
        refs.bind(1, id);
        std::vector<int64_t> fks;
        while (refs.step())
            fks.push_back(refs.i64(0));
        // Such foreign keys block the drop (2449) unless CASCADE is given. With CASCADE only those
        // constraints are deleted; the child rows stay.
        if (!fks.empty() && !cascade)
            throw oraError(2449);
        for (int64_t fk : fks) {
            Stmt d(m_conn, "DELETE FROM vx_constraint WHERE constraint_id=?1");
            d.bind(1, fk);
            d.run();
            Stmt d2(m_conn, "DELETE FROM vx_cons_column WHERE constraint_id=?1");
            d2.bind(1, fk);
            d2.run();
        }
        // The SQLite table goes first, taking its SQLite indexes and triggers with it. IF EXISTS
        // covers a table whose SQLite table was never created.
        execSql(m_conn, "DROP TABLE IF EXISTS " + storageTable(id));
        // Constraint column rows are deleted before the constraints, because the subquery finds
        // them through vx_constraint. Likewise index columns and partition rows go before
        // vx_index.
        del("DELETE FROM vx_cons_column WHERE constraint_id IN (SELECT constraint_id FROM "
            "vx_constraint WHERE table_id=?1)");
        del("DELETE FROM vx_constraint WHERE table_id=?1");
        del("DELETE FROM vx_ind_column WHERE index_id IN (SELECT object_id FROM vx_index WHERE "
            "table_id=?1)");
        for (const char *t : {"vx_partition", "vx_part_key", "vx_part_index"})
            del(std::string("DELETE FROM ") + t +
                " WHERE object_id IN (SELECT object_id FROM vx_index WHERE table_id=?1)");
        // The indexes' own vx_object rows go before vx_index, for the same reason.
        del("DELETE FROM vx_object WHERE object_id IN (SELECT object_id FROM vx_index WHERE "
            "table_id=?1)");
        del("DELETE FROM vx_index WHERE table_id=?1");
        del("DELETE FROM vx_table WHERE object_id=?1");
        del("DELETE FROM vx_partition WHERE object_id=?1");
        del("DELETE FROM vx_part_key WHERE object_id=?1");
        del("DELETE FROM vx_column WHERE object_id=?1");
        del("DELETE FROM vx_comment WHERE object_id=?1");
        del("DELETE FROM vx_tab_priv WHERE object_id=?1");
        del("DELETE FROM vx_object WHERE object_id=?1");
        // Triggers of the removed foreign keys still sit on the parent tables, so all triggers are
        // rebuilt from the updated catalog.
        rebuildTriggers(0);
        return;
    }
    if (o.type == "INDEX") {
        // An index recorded as a constraint's index, owned or borrowed, cannot be dropped while
        // the constraint exists (2429).
        Stmt used(m_conn, "SELECT 1 FROM vx_constraint WHERE index_id=?1");
        used.bind(1, id);
        if (used.step())
            throw oraError(2429);
        // The SQLite index I<id> is dropped; IF EXISTS covers catalog-only indexes, such as those
        // over expressions.
        execSql(m_conn, "DROP INDEX IF EXISTS I" + std::to_string(id));
        del("DELETE FROM vx_ind_column WHERE index_id=?1");
        del("DELETE FROM vx_partition WHERE object_id=?1");
        del("DELETE FROM vx_part_key WHERE object_id=?1");
        del("DELETE FROM vx_part_index WHERE object_id=?1");
        del("DELETE FROM vx_index WHERE object_id=?1");
        del("DELETE FROM vx_object WHERE object_id=?1");
        return;
    }
    if (o.type == "SEQUENCE") {
        // Both the instance's and the session's cached values for the sequence are dropped, so no
        // cached value outlives it.
        m_db->instance->forgetSequence(id);
        m_session.forgetSequence(id);
        del("DELETE FROM vx_sequence WHERE object_id=?1");
    }
    // The remaining deletes serve views, synonyms and sequences. They also remove a view's
    // constraints, which use the view's id as table_id.
    del("DELETE FROM vx_view WHERE object_id=?1");
    del("DELETE FROM vx_constraint WHERE table_id=?1");
    del("DELETE FROM vx_column WHERE object_id=?1");
    del("DELETE FROM vx_synonym WHERE object_id=?1");
    del("DELETE FROM vx_comment WHERE object_id=?1");
    del("DELETE FROM vx_tab_priv WHERE object_id=?1");
    del("DELETE FROM vx_object WHERE object_id=?1");
}

// CREATE USER/ROLE, ALTER USER and DROP USER/ROLE. run sends the create and alter statements here;
// dropStatement sends the drops.
void DdlExecutor::userDdl(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const std::string &name = s.userName;
    using T = StmtType;
    if (s.type == T::CreateUser || s.type == T::CreateRole) {
        const bool role = s.type == T::CreateRole;
        if (!ctx.has(role ? "CREATE ROLE" : "CREATE USER"))
            throw oraError(1031);
        // The lookup with the flag set, the one grantRevoke uses to recognise roles, lets no new
        // user or role reuse an existing name. PUBLIC is refused too.
        if (m_catalog.userId(name, true) || name == "PUBLIC")
            throw oraError(role ? 1921 : 1920, {name});
        checkTablespace(s.defaultTablespace);
        checkTablespace(s.tempTablespace);
        const int64_t id = m_catalog.nextId("user_id");
        // EXPIRE and LOCK combine: both give "EXPIRED & LOCKED", neither gives OPEN.
        std::string status = "OPEN";
        if (s.expire && s.lock.value_or(false))
            status = "EXPIRED & LOCKED";
        else if (s.expire)
            status = "EXPIRED";
        else if (s.lock.value_or(false))
            status = "LOCKED";
        Stmt st(m_conn, "INSERT INTO vx_user(user_id, name, kind, password, account_status, "
                        "default_tablespace, "
                        "temporary_tablespace, created) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)");
        st.bind(1, id).bind(2, name).bind(3, std::string(role ? "ROLE" : "USER"));
        // The password is stored upper-cased (ASCII). A statement without one stores NULL.
        if (s.password)
            st.bind(4, upperAscii(*s.password));
        else
            st.bindNull(4);
        // Unspecified tablespaces default to SYSTEM; given ones were checked to exist above.
        st.bind(5, status)
            .bind(6, s.defaultTablespace.empty() ? std::string("SYSTEM") : s.defaultTablespace)
            .bind(7, s.tempTablespace.empty() ? std::string("SYSTEM") : s.tempTablespace)
            .bind(8, nowText());
        st.run();
        return;
    }
    if (s.type == T::AlterUser) {
        if (!m_catalog.userId(name))
            throw oraError(1918, {name});
        // Users may change their own password without ALTER USER. Locking, unlocking or expiring
        // needs it even for oneself.
        const bool self = name == m_user && !s.lock && !s.expire;
        if (!self && !ctx.has("ALTER USER"))
            throw oraError(1031);
        // The user was found just above, so the status row is read without checking the step.
        Stmt cur(m_conn, "SELECT account_status FROM vx_user WHERE name=?1");
        cur.bind(1, name);
        cur.step();
        std::string status = cur.str(0);
        // The current status is split into two flags by substring: "EXPIRED & LOCKED" sets both,
        // and "EXPIRED(GRACE)" sets expired.
        bool locked = status.find("LOCKED") != std::string::npos;
        bool expired = status.find("EXPIRED") != std::string::npos;
        if (s.password) {
            Stmt up(m_conn, "UPDATE vx_user SET password=?2 WHERE name=?1");
            up.bind(1, name).bind(2, upperAscii(*s.password));
            up.run();
            // A new password clears expiry. A lock clause sets the lock flag, and EXPIRE sets
            // expired.
            expired = false;
        }
        if (s.lock)
            locked = *s.lock;
        if (s.expire)
            expired = true;
        status = expired && locked ? "EXPIRED & LOCKED"
                 : expired         ? "EXPIRED"
                 : locked          ? "LOCKED"
                                   : "OPEN";
        // When the statement neither expires the account nor sets a password, and the result is
        // still expired, a stored EXPIRED(GRACE) is kept as it was.
        if (status.find("EXPIRED") != std::string::npos && !s.expire && !s.password &&
            cur.str(0) == "EXPIRED(GRACE)")
            status = "EXPIRED(GRACE)";
        // lock_date becomes the current time whenever the resulting account is locked, and NULL
        // otherwise.
        Stmt up(m_conn, "UPDATE vx_user SET account_status=?2, lock_date=CASE WHEN ?3 THEN ?4 ELSE "
                        "NULL END WHERE name=?1");
        up.bind(1, name).bind(2, status).bind(3, int64_t(locked)).bind(4, nowText());
        up.run();
        return;
    }
    // DROP USER / DROP ROLE
    const bool role = s.objectType == "ROLE";
    // Dropping a role needs DROP ANY ROLE; dropping a user needs DROP USER.
    if (!ctx.has(role ? "DROP ANY ROLE" : "DROP USER"))
        throw oraError(1031);
    {
        Stmt u(m_conn, "SELECT kind FROM vx_user WHERE name=?1");
        u.bind(1, name);
        // The name must exist and be of the kind being dropped: DROP ROLE on a user raises 1919,
        // DROP USER on a role 1918.
        if (!u.step() || (u.str(0) == "ROLE") != role)
            throw oraError(role ? 1919 : 1918, {name});
    }
    if (!role) {
        // userConnected is asked with this session's slot, and a true answer raises 1940.
        if (m_db->instance->userConnected(name, m_session.slot()))
            throw oraError(1940);
        std::vector<int64_t> objs;
        // Only namespace 1 objects are listed. The ORDER BY drops views first, then synonyms, then
        // other types, and tables last.
        Stmt o(m_conn, "SELECT object_id FROM vx_object WHERE owner=?1 AND namespace=1 ORDER BY "
                       "CASE object_type WHEN 'VIEW' THEN 0 WHEN 'SYNONYM' THEN 1 WHEN 'TABLE' "
                       "THEN 3 ELSE 2 END");
        o.bind(1, name);
        while (o.step())
            objs.push_back(o.i64(0));
        // Owned objects block DROP USER without CASCADE (1922).
        if (!objs.empty() && !s.cascade)
            throw oraError(1922, {name});
        // objectById is checked because an earlier drop may already have removed a later object in
        // the list.
        for (int64_t id : objs)
            if (auto meta = m_catalog.objectById(id))
                dropObject(*meta, true);
    }
    // Finally the account row and every grant to the name are deleted. For a role, its grants to
    // others also go, through granted_role.
    for (const char *sql :
         {"DELETE FROM vx_user WHERE name=?1", "DELETE FROM vx_sys_priv WHERE grantee=?1",
          "DELETE FROM vx_role_priv WHERE grantee=?1 OR granted_role=?1",
          "DELETE FROM vx_tab_priv WHERE grantee=?1"}) {
        Stmt d(m_conn, sql);
        d.bind(1, name);
        d.run();
    }
}

// Directories are SYS's objects in a namespace of their own.
std::optional<int64_t> DdlExecutor::directoryId(const std::string &name)
{
    // Directories are looked up by name under owner SYS in namespace 9, the namespace directoryDdl
    // creates them in.
    Stmt st(m_conn,
            "SELECT object_id FROM vx_object WHERE owner='SYS' AND name=?1 AND namespace=9");
    st.bind(1, name);
    if (!st.step())
        return std::nullopt;
    return st.i64(0);
}

// CREATE [OR REPLACE] DIRECTORY and DROP DIRECTORY; run and dropStatement both send statements
// here.
void DdlExecutor::directoryDdl(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const std::string &name = s.object.last();
    const std::optional<int64_t> existing = directoryId(name);
    if (s.type == StmtType::CreateDirectory) {
        if (!ctx.has("CREATE ANY DIRECTORY"))
            throw errAt(1031, s.offset);
        // OR REPLACE on an existing directory changes only its path and DDL times, keeping its id
        // and grants.
        if (existing) {
            if (!s.orReplace)
                throw errAt(955, s.object.offset());
            Stmt up(m_conn, "UPDATE vx_directory SET path=?2 WHERE object_id=?1");
            up.bind(1, *existing).bind(2, s.directoryPath);
            up.run();
            Stmt t(m_conn,
                   "UPDATE vx_object SET last_ddl_time=?2, spec_time=?2 WHERE object_id=?1");
            t.bind(1, *existing).bind(2, nowText());
            t.run();
            return;
        }
        const int64_t id = newObject("SYS", name, "DIRECTORY", 9);
        Stmt ins(m_conn, "INSERT INTO vx_directory(object_id, path) VALUES(?1, ?2)");
        ins.bind(1, id).bind(2, s.directoryPath);
        ins.run();
        // The creator may read, write and pass both on.
        if (m_user != "SYS")
            for (const char *priv : {"READ", "WRITE"}) {
                // The creator gets READ and WRITE, granted by SYS and grantable; SYS itself gets
                // no rows.
                Stmt g(m_conn, "INSERT OR REPLACE INTO vx_tab_priv(grantee, object_id, grantor, "
                               "privilege, grantable) "
                               "VALUES(?1, ?2, 'SYS', ?3, 'YES')");
                g.bind(1, m_user).bind(2, id).bind(3, std::string(priv));
                g.run();
            }
        return;
    }
    // Dropping needs DROP ANY DIRECTORY, checked before existence; a missing directory then raises
    // 4043 with its name.
    if (!ctx.has("DROP ANY DIRECTORY"))
        throw errAt(1031, s.offset);
    if (!existing)
        throw errAt(4043, s.object.offset(), {name});
    // Every grant on the directory is removed with it.
    for (const char *sql : {"DELETE FROM vx_directory WHERE object_id=?1",
                            "DELETE FROM vx_tab_priv WHERE object_id=?1",
                            "DELETE FROM vx_object WHERE object_id=?1"}) {
        Stmt d(m_conn, sql);
        d.bind(1, *existing);
        d.run();
    }
}

// GRANT and REVOKE of privileges on an object (a directory's READ and WRITE too).
void DdlExecutor::grantObjectPrivileges(const sql::Statement &s, bool grant)
{
    // Used by grantRevoke when the statement names an object; `grant` chooses between adding and
    // removing the rows.
    TranslateContext &ctx = context();
    ObjectMeta o;
    // A directory is found through directoryId, not name resolution, and a missing one raises 942.
    // Granting on it needs DBA or a READ or WRITE grant on it.
    if (s.objectType == "DIRECTORY") {
        const std::optional<int64_t> id = directoryId(s.grantObject.last());
        if (!id)
            throw errAt(942, s.grantObject.offset());
        o.id = *id;
        o.owner = "SYS";
        if (!ctx.isDba() && !m_catalog.hasObjectGrant(m_user, o.id, "READ") &&
            !m_catalog.hasObjectGrant(m_user, o.id, "WRITE"))
            throw errAt(1031, s.grantObject.offset());
    } else {
        o = resolveObject(ctx, s.grantObject);
    }
    // For other objects only the owner or a DBA may grant or revoke.
    if (o.owner != m_user && !ctx.isDba() && s.objectType != "DIRECTORY")
        throw errAt(1031, s.grantObject.offset());
    std::vector<std::string> privs;
    for (const std::string &p : s.privileges) {
        // ALL or ALL PRIVILEGES expands to READ and WRITE for a directory, and to seven table
        // privileges for other objects. Other names pass through as written.
        if ((p == "ALL" || p == "ALL PRIVILEGES") && s.objectType == "DIRECTORY")
            privs.insert(privs.end(), {"READ", "WRITE"});
        else if (p == "ALL" || p == "ALL PRIVILEGES")
            privs.insert(privs.end(),
                         {"ALTER", "DELETE", "INDEX", "INSERT", "SELECT", "UPDATE", "REFERENCES"});
        else
            privs.push_back(p);
    }
    for (const std::string &g : s.grantees)
        for (const std::string &p : privs) {
            // A grant inserts or replaces one row per grantee and privilege, with the current user
            // as grantor; withAdmin sets grantable to YES.
            if (grant) {
                Stmt st(m_conn, "INSERT OR REPLACE INTO vx_tab_priv(grantee, object_id, "
                                "grantor, privilege, grantable) "
                                "VALUES(?1,?2,?3,?4,?5)");
                st.bind(1, g).bind(2, o.id).bind(3, m_user).bind(4, p).bind(
                    5, std::string(s.withAdmin ? "YES" : "NO"));
                st.run();
            } else {
                Stmt st(m_conn, "DELETE FROM vx_tab_priv WHERE grantee=?1 AND object_id=?2 AND "
                                "privilege=?3");
                st.bind(1, g).bind(2, o.id).bind(3, p);
                st.run();
                // A revoke that deleted nothing, because the grantee did not hold that privilege
                // on the object, raises 1927. Revokes earlier in the same statement have already
                // run.
                if (sqlite3_changes(m_conn) == 0)
                    throw oraError(1927);
            }
        }
    // A grant is DDL on the object (LAST_DDL_TIME) but leaves its declaration
    // (TIMESTAMP) alone.
    Stmt touched(m_conn, "UPDATE vx_object SET last_ddl_time=?2 WHERE object_id=?1");
    touched.bind(1, o.id).bind(2, nowText());
    touched.run();
}

// GRANT and REVOKE: object privileges go to grantObjectPrivileges; system privileges and roles are
// handled here.
void DdlExecutor::grantRevoke(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const bool grant = s.type == StmtType::Grant;
    // Every grantee other than PUBLIC must exist as a user or role (1917). This is checked before
    // any change is made.
    for (const std::string &g : s.grantees)
        if (g != "PUBLIC" && !m_catalog.userId(g, true))
            throw oraError(1917, {g});
    // A statement that names an object deals in object privileges; one without deals in system
    // privileges or roles.
    if (!s.grantObject.parts.empty()) {
        grantObjectPrivileges(s, grant);
        return;
    }
    // The system privileges GRANT and REVOKE accept. Any other name that is not a role raises 990.
    static const std::set<std::string> sysPrivs = {"CREATE SESSION",
                                                   "ALTER SESSION",
                                                   "CREATE TABLE",
                                                   "CREATE ANY TABLE",
                                                   "ALTER ANY TABLE",
                                                   "DROP ANY TABLE",
                                                   "SELECT ANY TABLE",
                                                   "INSERT ANY TABLE",
                                                   "UPDATE ANY TABLE",
                                                   "DELETE ANY TABLE",
                                                   "CREATE VIEW",
                                                   "CREATE ANY VIEW",
                                                   "DROP ANY VIEW",
                                                   "CREATE SEQUENCE",
                                                   "CREATE ANY SEQUENCE",
                                                   "DROP ANY SEQUENCE",
                                                   "SELECT ANY SEQUENCE",
                                                   "CREATE SYNONYM",
                                                   "CREATE ANY SYNONYM",
                                                   "DROP ANY SYNONYM",
                                                   "CREATE PUBLIC SYNONYM",
                                                   "DROP PUBLIC SYNONYM",
                                                   "CREATE PROCEDURE",
                                                   "CREATE ANY PROCEDURE",
                                                   "EXECUTE ANY PROCEDURE",
                                                   "CREATE TRIGGER",
                                                   "CREATE ANY TRIGGER",
                                                   "CREATE TYPE",
                                                   "CREATE CLUSTER",
                                                   "CREATE DATABASE LINK",
                                                   "CREATE USER",
                                                   "ALTER USER",
                                                   "DROP USER",
                                                   "CREATE ROLE",
                                                   "DROP ANY ROLE",
                                                   "GRANT ANY ROLE",
                                                   "GRANT ANY PRIVILEGE",
                                                   "CREATE ANY INDEX",
                                                   "DROP ANY INDEX",
                                                   "ALTER ANY INDEX",
                                                   "UNLIMITED TABLESPACE",
                                                   "SELECT ANY DICTIONARY",
                                                   "COMMENT ANY TABLE",
                                                   "CREATE INDEXTYPE",
                                                   "CREATE OPERATOR",
                                                   "SYSDBA",
                                                   "SYSOPER",
                                                   "CREATE MATERIALIZED VIEW",
                                                   "CREATE DIMENSION",
                                                   "ANALYZE ANY",
                                                   "LOCK ANY TABLE",
                                                   "BECOME USER",
                                                   "ALTER SYSTEM",
                                                   "ALTER DATABASE",
                                                   "ALTER TABLESPACE",
                                                   "CREATE TABLESPACE",
                                                   "DROP TABLESPACE",
                                                   "RESTRICTED SESSION",
                                                   "ALTER ANY SEQUENCE",
                                                   "DEBUG CONNECT SESSION",
                                                   "DEBUG ANY PROCEDURE",
                                                   "CREATE ANY DIRECTORY",
                                                   "DROP ANY DIRECTORY"};
    for (const std::string &p : s.privileges) {
        // A name that the flagged lookup finds but the plain lookup does not is taken as a role.
        // Granting a role needs GRANT ANY ROLE; a system privilege needs GRANT ANY PRIVILEGE.
        const bool isRole = m_catalog.userId(p, true) && !m_catalog.userId(p);
        if (!isRole && !sysPrivs.count(p))
            throw oraError(isRole ? 1919 : 990, {p});
        if (isRole ? !ctx.has("GRANT ANY ROLE") : !ctx.has("GRANT ANY PRIVILEGE"))
            throw oraError(1031);
        for (const std::string &g : s.grantees) {
            if (grant) {
                // Role grants go to vx_role_priv and system privileges to vx_sys_priv. INSERT OR
                // REPLACE lets a repeated grant update the admin option.
                Stmt st(m_conn, isRole ? "INSERT OR REPLACE INTO vx_role_priv(grantee, "
                                         "granted_role, admin_option) VALUES(?1,?2,?3)"
                                       : "INSERT OR REPLACE INTO vx_sys_priv(grantee, privilege, "
                                         "admin_option) VALUES(?1,?2,?3)");
                st.bind(1, g).bind(2, p).bind(3, std::string(s.withAdmin ? "YES" : "NO"));
                st.run();
            } else {
                Stmt st(m_conn,
                        isRole ? "DELETE FROM vx_role_priv WHERE grantee=?1 AND granted_role=?2"
                               : "DELETE FROM vx_sys_priv WHERE grantee=?1 AND privilege=?2");
                st.bind(1, g).bind(2, p);
                st.run();
                // Revoking something not held raises 1951 for a role, naming role and grantee, or
                // 1952 for a privilege.
                if (sqlite3_changes(m_conn) == 0)
                    throw isRole ? oraError(1951, {p, g}) : oraError(1952, {g});
            }
            // SYSDBA and SYSOPER holders are listed in the password file.
            if (p == "SYSDBA" || p == "SYSOPER") {
                // password_file is recomputed from the remaining grants after each grant or revoke
                // of SYSDBA or SYSOPER; the SYS row is never changed.
                Stmt pf(m_conn,
                        "UPDATE vx_user SET password_file = EXISTS (SELECT 1 FROM vx_sys_priv "
                        "WHERE grantee=?1 "
                        "AND privilege IN ('SYSDBA', 'SYSOPER')) WHERE name=?1 AND name<>'SYS'");
                pf.bind(1, g);
                pf.run();
            }
        }
    }
}

// ---- ALTER TABLE beyond constraints, ALTER VIEW / INDEX, RENAME, TRUNCATE, ANALYZE ----

namespace {

// Closes the gap a dropped column id leaves in one catalog table. Ids above `dropped` move down by
// one, among the rows matched by `where`, whose ?1 is `key`. The dropped id's own rows must
// already be deleted, or two rows would end up with that id.
void renumber(sqlite3 *db, const std::string &table, const std::string &where, int64_t key,
              int dropped)
{
    // Two steps keep the primary keys unique while ids move down by one.
    Stmt a(db, "UPDATE " + table + " SET column_id = -(column_id - 1) WHERE " + where +
                   " AND column_id > ?2");
    // Example: ids 1, 3, 4 after dropping 2. The first UPDATE gives 1, -2, -3 and the second gives
    // 1, 2, 3. Moving straight to id - 1 could collide with a row not yet moved, since SQLite sets
    // no order for the update.
    a.bind(1, key).bind(2, int64_t(dropped));
    a.run();
    Stmt b(db,
           "UPDATE " + table + " SET column_id = -column_id WHERE " + where + " AND column_id < 0");
    b.bind(1, key);
    b.run();
}

// Names of the columns a check condition mentions.
void conditionColumns(const Expr &e, std::set<std::string> &out)
{
    // Walks the expression tree and collects the last part of every column reference, so "T.A"
    // contributes A. Null argument slots are skipped.
    if (e.kind == ExprKind::Column && !e.name.parts.empty())
        out.insert(e.name.last());
    for (const ExprPtr &a : e.args)
        if (a)
            conditionColumns(*a, out);
}

} // namespace

// Checks existing rows against a constraint that ALTER TABLE ENABLE turns on. The first violation
// raises the constraint's error with OWNER.NAME.
void DdlExecutor::validateConstraint(const ObjectMeta &table, const ConstraintMeta &c)
{
    TranslateContext &ctx = context();
    const std::string t = storageTable(table.id);
    const std::string label = c.owner + "." + c.name;
    std::string cols;
    for (int col : c.columns)
        cols += (cols.empty() ? "" : ", ") + storageColumn(col);
    if (c.type == 'C') {
        // The stored condition is parsed again and translated without binds. Rows where it is
        // false fail, NULL ones pass. A NOT NULL condition reports 2296, any other check 2293.
        StatementPtr p = parseStatement("SELECT 1 FROM DUAL WHERE " + c.searchCondition);
        std::vector<BindInfo> none;
        ctx.binds = &none;
        const std::string cond = translateTableExpr(ctx, table, *p->query->core->where);
        if (tableHasRows(m_conn, table.id, "NOT (" + cond + ")"))
            throw oraError(isNotNullCondition(c.searchCondition) ? 2296 : 2293, {label});
    } else if (c.type == 'P' || c.type == 'U') {
        // A key value held by more than one row raises 2437 for a primary key or 2299 for a unique
        // key.
        Stmt st(m_conn, "SELECT 1 FROM " + t + " GROUP BY " + cols + " HAVING COUNT(*) > 1" +
                            (c.type == 'U' ? "" : "") + " LIMIT 1");
        if (st.step())
            throw oraError(c.type == 'P' ? 2437 : 2299, {label});
        // A primary key also fails with 2437 when a row has NULL in the key's first column, the
        // column this test looks at.
        if (c.type == 'P' && !c.columns.empty() &&
            tableHasRows(m_conn, table.id, storageColumn(c.columns[0]) + " IS NULL"))
            throw oraError(2437, {label});
    } else if (c.type == 'R') {
        // A foreign key whose referenced constraint is gone passes.
        const auto pk = m_catalog.constraintById(c.refConstraint);
        if (!pk)
            return;
        std::string match, notNull;
        // Columns are paired and the all-non-NULL rule applied as in checkOrphans; a child row
        // without a parent raises 2298.
        for (size_t i = 0; i < c.columns.size() && i < pk->columns.size(); ++i) {
            match += (i ? " AND " : "") + std::string("p.C") + std::to_string(pk->columns[i]) +
                     " = c." + storageColumn(c.columns[i]);
            notNull += (i ? " AND " : "") + std::string("c.C") + std::to_string(c.columns[i]) +
                       " IS NOT NULL";
        }
        Stmt st(m_conn, "SELECT 1 FROM " + t + " AS c WHERE " + notNull +
                            " AND NOT EXISTS (SELECT 1 FROM " + storageTable(pk->tableId) +
                            " AS p WHERE " + match + ") LIMIT 1");
        if (st.step())
            throw oraError(2298, {label});
    }
}

// ALTER TABLE actions other than constraints and ADD COLUMN, looked up by the parser's action
// name. Each member gets its own copy of the table metadata. MOVE and PHYSICAL share moveTable.
void DdlExecutor::alterTable(const ObjectMeta &table, const sql::Statement &s)
{
    using Action = void (DdlExecutor::*)(ObjectMeta, const sql::Statement &);
    static const std::map<std::string, Action> actions = {
        {"MODIFY_COLUMN", &DdlExecutor::modifyColumns}, {"DROP_COLUMN", &DdlExecutor::dropColumns},
        {"RENAME_COLUMN", &DdlExecutor::renameColumn},  {"RENAME", &DdlExecutor::renameTable},
        {"PARTITION", &DdlExecutor::alterPartitions},   {"MOVE", &DdlExecutor::moveTable},
        {"PHYSICAL", &DdlExecutor::moveTable},
    };
    const auto it = actions.find(s.alterAction);
    if (it == actions.end())
        throw errAt(3001, s.offset);
    (this->*it->second)(table, s);
}

// MODIFY of one or more columns: type, default, NULL or NOT NULL, and added constraints. Each
// change is checked against the data the column holds.
void DdlExecutor::modifyColumns(ObjectMeta table, const sql::Statement &s)
{

    for (const ColumnDef &c : s.columns) {
        const ColumnMeta *m = table.column(c.name);
        if (!m)
            throw errAt(904, c.offset, {"\"" + c.name + "\""});
        const std::string col = storageColumn(m->id);
        // The new type goes through mapType, so only built-in types are accepted here.
        if (c.hasType) {
            const ColType nt = mapType(c.type);
            // "Has data" means at least one non-NULL value in the column.
            const bool hasData = tableHasRows(m_conn, table.id, col + " IS NOT NULL");
            // When the column has data, its type may change only between VARCHAR2 and CHAR (1439).
            // An empty column may take any type.
            if (nt.type != m->type && hasData &&
                !((nt.type == "VARCHAR2" && m->type == "CHAR") ||
                  (nt.type == "CHAR" && m->type == "VARCHAR2")))
                throw errAt(1439, c.offset);
            // Shrinking a character or RAW length fails (1441) only when some value is longer than
            // the new length, as measured by SQLite's length().
            if (hasData && (nt.type == "VARCHAR2" || nt.type == "CHAR" || nt.type == "RAW") &&
                nt.length < m->length &&
                tableHasRows(m_conn, table.id,
                             "length(" + col + ") > " + std::to_string(nt.length)))
                throw errAt(1441, c.offset);
            // When the column has data, a NUMBER may not gain a precision where it had none, nor
            // get a smaller precision or scale (1440). NUMBER(10,2) to NUMBER(8,2) fails;
            // NUMBER(10,2) to NUMBER(12,2) passes.
            if (hasData && nt.type == "NUMBER" &&
                ((nt.precision >= 0 && (m->precision < 0 || nt.precision < m->precision)) ||
                 (nt.scale != kNoScale && m->scale != kNoScale && nt.scale < m->scale)))
                throw errAt(1440, c.offset);
            const bool isChar = nt.type == "VARCHAR2" || nt.type == "CHAR";
            // The whole type is rewritten from nt. char_length follows the new length for
            // character types and is 0 otherwise.
            Stmt up(m_conn, "UPDATE vx_column SET data_type=?3, data_length=?4, "
                            "data_precision=?5, data_scale=?6, "
                            "char_length=?7, char_used=?8 WHERE object_id=?1 AND column_id=?2");
            up.bind(1, table.id)
                .bind(2, int64_t(m->id))
                .bind(3, nt.type)
                .bind(4, int64_t(nt.length));
            if (nt.precision >= 0)
                up.bind(5, int64_t(nt.precision));
            else
                up.bindNull(5);
            if (nt.scale == kNoScale)
                up.bindNull(6);
            else
                up.bind(6, int64_t(nt.scale));
            up.bind(7, int64_t(isChar ? nt.length : 0));
            if (isChar)
                up.bind(8, std::string("B"));
            else
                up.bindNull(8);
            up.run();
        }
        // A new default is syntax-checked, then stored as text; existing rows keep their values.
        if (c.defaultExpr) {
            parseStatement("SELECT " + c.defaultText + " FROM DUAL");
            Stmt up(m_conn,
                    "UPDATE vx_column SET data_default=?3 WHERE object_id=?1 AND column_id=?2");
            up.bind(1, table.id).bind(2, int64_t(m->id)).bind(3, c.defaultText);
            up.run();
        }
        // nullChange 1 makes the column nullable. A column that already is raises 1451, as does
        // one in the primary key. Otherwise its NOT NULL check constraints, found by their exact
        // condition text, are deleted with their column rows, and the column is marked nullable.
        if (c.nullChange == 1) {
            if (m->nullable)
                throw errAt(1451, c.offset);
            for (const ConstraintMeta &k : m_catalog.constraints(table.id))
                if (k.type == 'P' &&
                    std::find(k.columns.begin(), k.columns.end(), m->id) != k.columns.end())
                    throw errAt(1451, c.offset);
            Stmt d(m_conn,
                   "DELETE FROM vx_cons_column WHERE constraint_id IN (SELECT constraint_id FROM "
                   "vx_constraint WHERE table_id=?1 AND constraint_type='C' AND "
                   "search_condition=?2)");
            d.bind(1, table.id).bind(2, "\"" + c.name + "\" IS NOT NULL");
            d.run();
            Stmt d2(m_conn, "DELETE FROM vx_constraint WHERE table_id=?1 AND "
                            "constraint_type='C' AND search_condition=?2");
            d2.bind(1, table.id).bind(2, "\"" + c.name + "\" IS NOT NULL");
            d2.run();
            Stmt up(m_conn,
                    "UPDATE vx_column SET nullable='Y' WHERE object_id=?1 AND column_id=?2");
            up.bind(1, table.id).bind(2, int64_t(m->id));
            up.run();
        } else if (c.nullChange == 2 && !m->nullable) {
            throw errAt(1442, c.offset);
        }
        // Metadata is re-read before the column's constraints are added, so they see the changes
        // just made.
        table = *m_catalog.objectById(table.id);
        for (const ConstraintDef &k : c.constraints) {
            addConstraint(table, k);
            table = *m_catalog.objectById(table.id);
        }
    }
    // After all columns, triggers are rebuilt because types, constraints and nullability may have
    // changed; dependents are invalidated.
    rebuildTriggers(table.id);
    invalidateDependents(table.id);
}

// DROP COLUMN of one or more columns. Constraints and indexes on them go first, then each storage
// column. Every catalog row is renumbered so column ids stay contiguous.
void DdlExecutor::dropColumns(ObjectMeta table, const sql::Statement &s)
{
    const std::string t = storageTable(table.id);
    std::set<int> drop;
    for (const std::string &n : s.columnNames) {
        const ColumnMeta *m = table.column(n);
        if (!m)
            throw errAt(904, s.offset, {"\"" + n + "\""});
        drop.insert(m->id);
    }
    // At least one column must remain (12983).
    if (drop.size() >= table.columns.size())
        throw oraError(12983);
    // Constraints on the columns go with them; a key other tables refer to, or
    // a constraint over further columns, only with CASCADE CONSTRAINTS.
    for (const ConstraintMeta &k : m_catalog.constraints(table.id)) {
        bool touches = false, others = false;
        std::vector<int> kcols = k.columns;
        // A check constraint without column rows has its columns found by parsing its condition. A
        // condition that does not parse counts as touching no column.
        if (k.type == 'C' && kcols.empty()) {
            std::set<std::string> names;
            try {
                StatementPtr p = parseStatement("SELECT 1 FROM DUAL WHERE " + k.searchCondition);
                conditionColumns(*p->query->core->where, names);
            } catch (const OraError &) {
            }
            for (const std::string &n : names)
                if (const ColumnMeta *m = table.column(n))
                    kcols.push_back(m->id);
        }
        // `touches` means the constraint uses a dropped column, `others` that it uses a kept one.
        // A check on (A, B) when dropping A has both, so it needs CASCADE CONSTRAINTS (12991).
        for (int col : kcols)
            (drop.count(col) ? touches : others) = true;
        if (!touches)
            continue;
        // A key that a foreign key references needs CASCADE too (12992).
        if (k.type == 'P' || k.type == 'U') {
            Stmt refs(m_conn, "SELECT 1 FROM vx_constraint WHERE r_constraint_id=?1");
            refs.bind(1, k.id);
            if (refs.step() && !s.cascade)
                throw oraError(12992);
        }
        if (others && !s.cascade)
            throw oraError(12991);
        // Foreign keys referencing the constraint are deleted before the constraint itself, each
        // together with its column rows.
        for (const char *sql :
             {"DELETE FROM vx_cons_column WHERE constraint_id IN "
              "(SELECT constraint_id FROM vx_constraint WHERE r_constraint_id=?1)",
              "DELETE FROM vx_constraint WHERE r_constraint_id=?1",
              "DELETE FROM vx_cons_column WHERE constraint_id=?1",
              "DELETE FROM vx_constraint WHERE constraint_id=?1"}) {
            Stmt d(m_conn, sql);
            d.bind(1, k.id);
            d.run();
        }
        execSql(m_conn, "DROP INDEX IF EXISTS U" + std::to_string(k.id));
        // The key's owned indexes are dropped after its constraint row is gone, because dropObject
        // refuses an index that a constraint still names.
        if (k.type == 'P' || k.type == 'U') {
            Stmt ix(m_conn, "SELECT object_id FROM vx_index WHERE constraint_id=?1");
            ix.bind(1, k.id);
            std::vector<int64_t> ids;
            while (ix.step())
                ids.push_back(ix.i64(0));
            for (int64_t id : ids)
                if (auto o = m_catalog.objectById(id))
                    dropObject(*o, false);
        }
    }
    // Indexes over the columns are dropped.
    {
        std::vector<int64_t> ids;
        // Every index with a plain column entry is examined. One naming a dropped column is
        // dropped whole, SQLite index included.
        Stmt ix(m_conn,
                "SELECT DISTINCT i.object_id FROM vx_index i JOIN vx_ind_column c ON c.index_id = "
                "i.object_id WHERE i.table_id=?1 AND c.expression IS NULL");
        ix.bind(1, table.id);
        while (ix.step())
            ids.push_back(ix.i64(0));
        for (int64_t id : ids) {
            Stmt cols(
                m_conn,
                "SELECT column_id FROM vx_ind_column WHERE index_id=?1 AND expression IS NULL");
            cols.bind(1, id);
            bool hit = false;
            while (cols.step())
                hit = hit || drop.count(int(cols.i64(0)));
            if (hit)
                if (auto o = m_catalog.objectById(id)) {
                    execSql(m_conn, "DROP INDEX IF EXISTS I" + std::to_string(id));
                    dropObject(*o, false);
                }
        }
    }
    // SQLite drops the columns only without triggers naming them.
    dropKeyTriggers();
    // Columns go from the highest id down, so lower ids still name the right columns. Dropping {2,
    // 4} from C1..C5 first drops C4 and renames C5 to C4, then drops C2 and renames C3, C4 to C2,
    // C3.
    for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
        const int id = *it;
        // After each drop, the higher storage columns are renamed down by one, so storage column k
        // always matches catalog column k.
        execSql(m_conn, "ALTER TABLE " + t + " DROP COLUMN " + storageColumn(id));
        const int last = table.columns.back().id;
        for (int k = id + 1; k <= last; ++k)
            execSql(m_conn, "ALTER TABLE " + t + " RENAME COLUMN " + storageColumn(k) + " TO " +
                                storageColumn(k - 1));
        // The dropped column's rows are deleted before renumbering, which needs its id to be free.
        for (const char *sql : {"DELETE FROM vx_column WHERE object_id=?1 AND column_id=?2",
                                "DELETE FROM vx_comment WHERE object_id=?1 AND column_id=?2",
                                "DELETE FROM vx_tab_priv WHERE object_id=?1 AND column_id=?2"}) {
            Stmt d(m_conn, sql);
            d.bind(1, table.id).bind(2, int64_t(id));
            d.run();
        }
        renumber(m_conn, "vx_column", "object_id=?1", table.id, id);
        renumber(m_conn, "vx_comment", "object_id=?1", table.id, id);
        // Table-level grants, with a NULL column_id, are left out; only column grants are
        // renumbered.
        renumber(m_conn, "vx_tab_priv", "object_id=?1 AND column_id IS NOT NULL", table.id, id);
        renumber(m_conn, "vx_cons_column",
                 "constraint_id IN (SELECT constraint_id FROM vx_constraint WHERE table_id=?1)",
                 table.id, id);
        // Expression index entries keep their made-up ids and are not renumbered.
        renumber(m_conn, "vx_ind_column",
                 "expression IS NULL AND index_id IN (SELECT object_id FROM vx_index WHERE "
                 "table_id=?1)",
                 table.id, id);
        // Re-read so the next iteration's last column id reflects this drop.
        table = *m_catalog.objectById(table.id);
    }
    // The triggers dropped above are recreated against the new column numbers.
    rebuildTriggers(table.id);
    invalidateDependents(table.id);
}

// RENAME COLUMN changes only the catalog name; the storage column keeps its number.
void DdlExecutor::renameColumn(ObjectMeta table, const sql::Statement &s)
{

    const std::string &from = s.columnNames[0], &to = s.columnNames[1];
    const ColumnMeta *m = table.column(from);
    if (!m)
        throw errAt(904, s.offset, {"\"" + from + "\""});
    // A clash with an existing column name raises 957.
    if (table.column(to))
        throw oraError(957);
    Stmt up(m_conn, "UPDATE vx_column SET name=?3 WHERE object_id=?1 AND column_id=?2");
    up.bind(1, table.id).bind(2, int64_t(m->id)).bind(3, to);
    up.run();
    // The column's NOT NULL condition names it, so that text is rewritten to the new name.
    // isNotNullCondition and modifyColumns keep matching it.
    Stmt nn(m_conn, "UPDATE vx_constraint SET search_condition=?3 WHERE table_id=?1 AND "
                    "search_condition=?2");
    nn.bind(1, table.id)
        .bind(2, "\"" + from + "\" IS NOT NULL")
        .bind(3, "\"" + to + "\" IS NOT NULL");
    nn.run();
    // Dependents such as views are marked INVALID, since they may name the old column.
    invalidateDependents(table.id);
}

void DdlExecutor::renameTable(ObjectMeta table, const sql::Statement &s)
{

    // The parser puts the table's new name in the first entry of columnNames.
    renameObject(table, s.columnNames[0]);
}

void DdlExecutor::alterPartitions(ObjectMeta table, const sql::Statement &s)
{

    // Partition changes are passed on, with checkTablespace as the callback that validates any
    // tablespace they name.
    alterTablePartitions(m_conn, table.id, s.physical,
                         [this](const std::string &name) { checkTablespace(name); });
}

// MOVE and PHYSICAL both store the new physical attributes and any tablespace. Only MOVE marks the
// table's indexes UNUSABLE, which ALTER INDEX REBUILD sets back to VALID.
void DdlExecutor::moveTable(ObjectMeta table, const sql::Statement &s)
{

    const PhysicalAttributes phys = parsePhysical(s.physical);
    if (!s.tablespace.empty()) {
        checkTablespace(s.tablespace);
        Stmt up(m_conn, "UPDATE vx_table SET tablespace=?2 WHERE object_id=?1");
        up.bind(1, table.id).bind(2, s.tablespace);
        up.run();
    }
    storePhysical(m_conn, table.id, false, phys);
    if (s.alterAction == "MOVE") {
        // Moving a table leaves its indexes unusable until they are rebuilt.
        Stmt up(m_conn, "UPDATE vx_index SET status='UNUSABLE' WHERE table_id=?1");
        up.bind(1, table.id);
        up.run();
    }
}

void DdlExecutor::renameObject(const ObjectMeta &o, const std::string &newName)
{
    // Offset 0 reports a clash at the start of the statement.
    checkNameFree(o.owner, newName, 0);
    Stmt up(m_conn,
            "UPDATE vx_object SET name=?2, last_ddl_time=?3, spec_time=?3 WHERE object_id=?1");
    up.bind(1, o.id).bind(2, newName).bind(3, nowText());
    up.run();
    // Only a synonym has a vx_synonym row under its own object id; for other types this update
    // changes nothing.
    Stmt syn(m_conn, "UPDATE vx_synonym SET name=?2 WHERE object_id=?1");
    syn.bind(1, o.id).bind(2, newName);
    syn.run();
    // Dependents are invalidated, since they name the object by its old name.
    invalidateDependents(o.id);
}

// ALTER INDEX: RENAME, REBUILD, or a change of physical attributes.
void DdlExecutor::alterIndex(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : schema();
    auto o = m_catalog.object(owner, s.object.last(), true);
    if (!o)
        throw errAt(1418, s.object.offset());
    if (o->owner != m_user && !ctx.has("ALTER ANY INDEX"))
        throw errAt(1031, s.object.offset());
    // The rename checks the new name with the index lookup and updates only vx_object.
    if (s.alterAction == "RENAME") {
        if (m_catalog.object(owner, s.columnNames[0], true))
            throw oraError(955);
        Stmt up(m_conn,
                "UPDATE vx_object SET name=?2, last_ddl_time=?3, spec_time=?3 WHERE object_id=?1");
        up.bind(1, o->id).bind(2, s.columnNames[0]).bind(3, nowText());
        up.run();
        return;
    }
    const PhysicalAttributes phys = parsePhysical(s.physical);
    // Space usage, placement and the first extent change only with a rebuild.
    if (s.alterAction != "REBUILD") {
        // Without REBUILD, PCTFREE or a tablespace raises 2243, and INITIAL raises 2203.
        if (phys.pctFree || !s.tablespace.empty())
            throw oraError(2243);
        if (phys.initial)
            throw oraError(2203);
    }
    if (!s.tablespace.empty()) {
        checkTablespace(s.tablespace);
        Stmt up(m_conn, "UPDATE vx_index SET tablespace=?2 WHERE object_id=?1");
        up.bind(1, o->id).bind(2, s.tablespace);
        up.run();
    }
    storePhysical(m_conn, o->id, true, phys);
    // REBUILD sets the index VALID again, for example after MOVE of its table.
    if (s.alterAction == "REBUILD") {
        Stmt up(m_conn, "UPDATE vx_index SET status='VALID' WHERE object_id=?1");
        up.bind(1, o->id);
        up.run();
    }
    Stmt up(m_conn, "UPDATE vx_object SET last_ddl_time=?2, spec_time=?2 WHERE object_id=?1");
    up.bind(1, o->id).bind(2, nowText());
    up.run();
}

// ALTER VIEW compiles the stored text again, as the owner sees it now, and records VALID or
// INVALID.
void DdlExecutor::alterView(const sql::Statement &s)
{
    TranslateContext &ctx = context();
    const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : schema();
    auto o = m_catalog.object(owner, s.object.last());
    if (!o || o->type != "VIEW")
        throw errAt(942, s.object.offset());
    // Altering another user's view needs ALTER ANY TABLE or CREATE ANY VIEW.
    if (o->owner != m_user && !ctx.has("ALTER ANY TABLE") && !ctx.has("CREATE ANY VIEW"))
        throw errAt(1031, s.object.offset());
    // Compiles the stored text as the owner sees it now.
    std::vector<BindInfo> none;
    std::set<int64_t> referenced;
    TranslateContext vctx = viewContext(ctx, owner, m_catalog, none, referenced);
    std::vector<OutColumn> cols;
    bool ok = true;
    // Any failure, including stored text that is not a query (900), makes the view INVALID.
    try {
        StatementPtr p = parseStatement(o->viewText);
        if (!p->query)
            throw oraError(900);
        cols = translateQuery(vctx, *p->query).columns;
    } catch (const OraError &) {
        ok = false;
    }
    Stmt up(m_conn,
            "UPDATE vx_object SET status=?2, last_ddl_time=?3, spec_time=?3 WHERE object_id=?1");
    up.bind(1, o->id).bind(2, std::string(ok ? "VALID" : "INVALID")).bind(3, nowText());
    up.run();
    // An INVALID view gets warning 24344, which the caller collects through takeWarning. The
    // statement still succeeds, and the view's columns and dependencies stay as they were.
    if (!ok) {
        warn(24344);
        return;
    }
    replaceDependencies(m_conn, o->id, referenced);
    // The column list keeps its names; types follow the tables.
    std::vector<std::string> names;
    for (const ColumnMeta &c : o->columns)
        names.push_back(c.name);
    // With the same column count, the catalog names are kept and types and nullability come from
    // the query. With no stored columns, as after CREATE FORCE of an invalid view, the query's
    // names are used. Any other count difference leaves the columns unchanged.
    if (names.size() == cols.size()) {
        Stmt d(m_conn, "DELETE FROM vx_column WHERE object_id=?1");
        d.bind(1, o->id);
        d.run();
        for (size_t i = 0; i < cols.size(); ++i)
            insertColumn(m_conn, o->id, int(i + 1), names[i], typeFromInfo(cols[i].info),
                         cols[i].info.nullable, {});
    } else if (names.empty()) {
        for (size_t i = 0; i < cols.size(); ++i)
            insertColumn(m_conn, o->id, int(i + 1), cols[i].info.name, typeFromInfo(cols[i].info),
                         cols[i].info.nullable, {});
    }
}

void DdlExecutor::renameStatement(const sql::Statement &s)
{

    // RENAME takes only an unqualified name (1765 otherwise), and only of an object the current
    // user owns (4043 if missing).
    if (s.object.parts.size() != 1)
        throw errAt(1765, s.object.offset());
    auto o = m_catalog.object(m_user, s.object.last());
    if (!o)
        throw errAt(4043, s.object.offset(), {s.object.last()});
    renameObject(*o, s.columnNames[0]);
}

// TRUNCATE TABLE and ANALYZE TABLE or INDEX.
void DdlExecutor::truncateOrAnalyze(const sql::Statement &s)
{
    using T = StmtType;
    TranslateContext &ctx = context();
    ObjectMeta table = resolveObject(ctx, s.object);
    // A table's SQLite table is created first, since both statements read or delete its rows.
    if (table.type == "TABLE")
        ensureSegments({table.id});
    if (s.type == T::Truncate) {
        if (table.type != "TABLE")
            throw errAt(942, s.object.offset());
        if (table.owner != m_user && !ctx.has("DROP ANY TABLE"))
            throw errAt(1031, s.object.offset());
        // A table referenced by an enabled foreign key of another table cannot be truncated
        // (2266); self references do not block it.
        Stmt refs(m_conn, "SELECT 1 FROM vx_constraint c JOIN vx_constraint p ON p.constraint_id = "
                          "c.r_constraint_id "
                          "WHERE p.table_id=?1 AND c.table_id<>?1 AND c.status='ENABLED' LIMIT 1");
        refs.bind(1, table.id);
        if (refs.step())
            throw oraError(2266);
        // All rows are removed with one DELETE; the stored statistics are left as they were.
        execSql(m_conn, "DELETE FROM " + storageTable(table.id));
        return;
    }
    // ANALYZE
    if (s.objectType == "INDEX") {
        const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : schema();
        auto ix = m_catalog.object(owner, s.object.last(), true);
        if (!ix)
            throw errAt(1418, s.object.offset());
        // Only COMPUTE, ESTIMATE and DELETE act on an index, and ESTIMATE computes just like
        // COMPUTE. Any other action succeeds without effect.
        if (s.analyzeAction == "COMPUTE" || s.analyzeAction == "ESTIMATE" ||
            s.analyzeAction == "DELETE")
            analyzeIndex(ix->id, s.analyzeAction == "DELETE");
        return;
    }
    if (table.type != "TABLE")
        throw errAt(942, s.object.offset());
    // Analyzing another user's table needs ANALYZE ANY.
    if (table.owner != m_user && !ctx.has("ANALYZE ANY"))
        throw errAt(1031, s.object.offset());
    if (s.analyzeAction == "LIST") {
        // No row of the stand-in is ever chained; the table must still be there.
        sql::Name into = s.target;
        // LIST CHAINED ROWS defaults its target to CHAINED_ROWS. The target is resolved with
        // "INSERT" as resolveObject's third argument and must be a table (942).
        if (into.parts.empty()) {
            into.parts = {"CHAINED_ROWS"};
            into.offsets = {s.object.offset()};
        }
        ObjectMeta chained = resolveObject(ctx, into, "INSERT");
        if (chained.type != "TABLE")
            throw errAt(942, s.object.offset());
        return;
    }
    // VALIDATE succeeds without effect.
    if (s.analyzeAction == "VALIDATE")
        return;
    const bool del = s.analyzeAction == "DELETE";
    if (del) {
        Stmt up(
            m_conn,
            "UPDATE vx_table SET num_rows=NULL, blocks=NULL, empty_blocks=NULL, avg_space=NULL, "
            "chain_cnt=NULL, avg_row_len=NULL, sample_size=NULL, last_analyzed=NULL WHERE "
            "object_id=?1");
        up.bind(1, table.id);
        up.run();
    } else {
        // Row length is estimated as 3, plus for each column the byte length of its value cast to
        // BLOB plus 1; NULL counts 0 + 1. Two columns holding 'AB' and NULL give 3 + 3 + 1 = 7.
        std::string len = "3";
        for (const ColumnMeta &c : table.columns)
            len += " + coalesce(length(CAST(" + storageColumn(c.id) + " AS BLOB)), 0) + 1";
        Stmt st(m_conn, "SELECT COUNT(*), CAST(coalesce(AVG(" + len +
                            "), 0) AS INTEGER), coalesce(SUM(" + len + "), 0) FROM T" +
                            std::to_string(table.id));
        st.step();
        const int64_t rows = st.i64(0), avg = st.i64(1), bytes = st.i64(2);
        // Example: 1000 rows of 12 bytes give 12000 bytes, so blocks = (12000 + 7391) / 7392 + 1 =
        // 3, empty_blocks 3 and avg_space 8192 - 4000 % 8192 = 4192. An empty table gets 0 blocks,
        // 8 empty blocks and avg_space 8192.
        const int64_t blocks = rows ? (bytes + 8191 - 800) / (8192 - 800) + 1 : 0;
        // sample_size equals num_rows through the shared ?2, and chain_cnt is always 0.
        Stmt up(m_conn, "UPDATE vx_table SET num_rows=?2, blocks=?3, empty_blocks=?4, "
                        "avg_space=?5, chain_cnt=0, "
                        "avg_row_len=?6, sample_size=?2, last_analyzed=?7 WHERE object_id=?1");
        up.bind(1, table.id)
            .bind(2, rows)
            .bind(3, blocks)
            .bind(4, int64_t(blocks ? 3 : 8))
            .bind(5, int64_t(blocks ? 8192 - (bytes / blocks) % 8192 : 8192))
            .bind(6, avg)
            .bind(7, nowText());
        up.run();
    }
    // Every index of the table is then analyzed too, or has its statistics deleted.
    Stmt ixs(m_conn, "SELECT object_id FROM vx_index WHERE table_id=?1");
    ixs.bind(1, table.id);
    std::vector<int64_t> ids;
    while (ixs.step())
        ids.push_back(ixs.i64(0));
    for (int64_t id : ids)
        analyzeIndex(id, del);
}

// Computes an index's num_rows and distinct_keys, or clears them when `remove` is set.
void DdlExecutor::analyzeIndex(int64_t indexId, bool remove)
{
    if (remove) {
        Stmt up(m_conn, "UPDATE vx_index SET num_rows=NULL, distinct_keys=NULL, last_analyzed=NULL "
                        "WHERE object_id=?1");
        up.bind(1, indexId);
        up.run();
        return;
    }
    Stmt info(m_conn, "SELECT table_id FROM vx_index WHERE object_id=?1");
    info.bind(1, indexId);
    // An index id without a vx_index row is ignored.
    if (!info.step())
        return;
    const int64_t tableId = info.i64(0);
    ensureSegments({tableId});
    std::string cols, notAllNull;
    // Only plain column entries count; expression entries are left out.
    Stmt c(m_conn, "SELECT column_id FROM vx_ind_column WHERE index_id=?1 AND expression IS NULL "
                   "ORDER BY position");
    c.bind(1, indexId);
    while (c.step()) {
        const std::string col = storageColumn(c.i64(0));
        cols += (cols.empty() ? "" : ", ") + col;
        notAllNull += (notAllNull.empty() ? "" : " OR ") + col + " IS NOT NULL";
    }
    int64_t rows = 0, distinct = 0;
    // Example: one key column holding 1, 1 and NULL gives rows 2 and distinct 1.
    if (!cols.empty()) {
        // Entries whose key columns are all NULL are not in a B-tree index.
        Stmt st(m_conn, "SELECT COUNT(*), (SELECT COUNT(*) FROM (SELECT DISTINCT " + cols +
                            " FROM " + storageTable(tableId) + " WHERE " + notAllNull + ")) FROM " +
                            storageTable(tableId) + " WHERE " + notAllNull);
        st.step();
        rows = st.i64(0);
        distinct = st.i64(1);
    } else {
        // An index made only of expression entries counts every row of the table, and
        // distinct_keys equals that count.
        Stmt st(m_conn, "SELECT COUNT(*) FROM " + storageTable(tableId));
        st.step();
        rows = distinct = st.i64(0);
    }
    Stmt up(
        m_conn,
        "UPDATE vx_index SET num_rows=?2, distinct_keys=?3, last_analyzed=?4 WHERE object_id=?1");
    up.bind(1, indexId).bind(2, rows).bind(3, distinct).bind(4, nowText());
    up.run();
}

} // namespace vxsim
