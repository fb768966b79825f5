// Stored PL/SQL: the catalog of units (source lines, compile errors, arguments),
// their DDL, and the compiled units a session calls.
#include "catalog.h"
#include "parser.h"
#include "plsql.h"
#include "session.h"

#include <algorithm>

namespace vxsim {

// Creates the catalog tables for stored units if they are missing. Source lines and errors are
// keyed by object and line or sequence. vx_argument has no key, so storeArguments must delete an
// object's rows before writing them again.
void createUnitTables(sqlite3 *db)
{
    execSql(db, R"(
CREATE TABLE IF NOT EXISTS vx_source(object_id INTEGER NOT NULL, line INTEGER NOT NULL, text TEXT,
    PRIMARY KEY(object_id, line)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS vx_error(object_id INTEGER NOT NULL, sequence INTEGER NOT NULL,
    line INTEGER, position INTEGER, text TEXT, PRIMARY KEY(object_id, sequence)) WITHOUT ROWID;
-- stamp: counts the unit's compilations (package state follows it)
CREATE TABLE IF NOT EXISTS vx_unit(object_id INTEGER PRIMARY KEY, debuginfo TEXT DEFAULT 'F',
    stamp INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS vx_argument(object_id INTEGER NOT NULL, package_name TEXT,
    object_name TEXT, overload TEXT, subprogram_id INTEGER, argument_name TEXT, position INTEGER,
    sequence INTEGER, data_level INTEGER, data_type TEXT, default_value TEXT, in_out TEXT,
    data_length INTEGER, data_precision INTEGER, data_scale INTEGER, type_name TEXT, pls_type TEXT);
CREATE INDEX IF NOT EXISTS vx_argument_object ON vx_argument(object_id);
)");
    // CREATE TABLE IF NOT EXISTS leaves an existing vx_unit untouched, so a table without the
    // stamp column gets it added here. findUnit's version text and the stamp updates in unitDdl
    // both read that column.
    Stmt probe(db, "SELECT 1 FROM pragma_table_info('vx_unit') WHERE name='stamp'");
    if (!probe.step())
        execSql(db, "ALTER TABLE vx_unit ADD COLUMN stamp INTEGER DEFAULT 0");
}

namespace {

// Specs, standalone procedures, functions and types share namespace 1, and bodies use 2, so a
// package and its body can have the same name. Triggers get their own namespace 3.
int unitNamespace(const std::string &type)
{
    if (type == "PACKAGE BODY" || type == "TYPE BODY")
        return 2;
    return type == "TRIGGER" ? 3 : 1;
}

// Privilege class used both for ownerFor at create time and for the DROP ANY or ALTER ANY check in
// unitDdl. Every type not listed falls under PROCEDURE, including PACKAGE, PACKAGE BODY and JAVA
// SOURCE.
std::string privilegeFor(const std::string &type)
{
    if (type == "TRIGGER")
        return "TRIGGER";
    if (type == "TYPE" || type == "TYPE BODY")
        return "TYPE";
    return "PROCEDURE";
}

// One vx_error row. line and position stay 0 when the ORA-06550 header cannot be parsed.
struct ErrorRow
{
    int line = 0;
    int position = 0;
    std::string text;
};

// The records of a compile error (ORA-06550 "line L, column C:\n<text>" pieces) as
// rows of the unit's error list.
std::vector<ErrorRow> errorRows(const OraError &e)
{
    std::vector<ErrorRow> rows;
    if (e.code() != 6550) {
        rows.push_back({1, 1, e.message()});
        return rows;
    }
    const std::string &m = e.message();
    const std::string mark = "ORA-06550: ";
    size_t at = m.find(mark);
    while (at != std::string::npos) {
        const size_t next = m.find("\n" + mark, at + mark.size());
        std::string piece =
            m.substr(at + mark.size(),
                     next == std::string::npos ? std::string::npos : next - at - mark.size());
        ErrorRow r;
        std::sscanf(piece.c_str(), "line %d, column %d:", &r.line, &r.position);
        const size_t nl = piece.find('\n');
        // The row's text is everything after the header line. A piece with no newline gets empty
        // text.
        r.text = nl == std::string::npos ? std::string() : piece.substr(nl + 1);
        while (!r.text.empty() && r.text.back() == '\n')
            r.text.pop_back();
        rows.push_back(std::move(r));
        // Skipping the "\n" leaves at on the next mark. Setting it to npos ends the loop after the
        // last piece.
        at = next == std::string::npos ? next : next + 1;
    }
    return rows;
}

// Joins the stored lines in line order. storeSource ends every line with "\n", so dropping the
// final one restores the text: "a\nb" is stored as "a\n","b\n" and comes back as "a\nb". Empty
// source, stored as a single "\n" line, comes back as "".
std::string sourceText(sqlite3 *db, int64_t id)
{
    Stmt st(db, "SELECT text FROM vx_source WHERE object_id=?1 ORDER BY line");
    st.bind(1, id);
    std::string out;
    while (st.step())
        out += st.str(0);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// version is "<last_ddl_time>#<stamp>". Callers compare it to a cached unit's version to detect a
// new definition or compilation.
struct UnitRow
{
    int64_t id = 0;
    std::string type;
    std::string status;
    std::string version;
};

std::optional<UnitRow> findUnit(sqlite3 *db, const std::string &owner, const std::string &name,
                                int ns)
{
    // The LEFT JOIN with coalesce gives stamp 0 for an object that has no vx_unit row.
    Stmt st(db, "SELECT o.object_id, o.object_type, o.status, "
                "o.last_ddl_time || '#' || coalesce(u.stamp, 0) FROM vx_object o "
                "LEFT JOIN vx_unit u ON u.object_id = o.object_id "
                "WHERE o.owner=?1 AND o.name=?2 AND o.namespace=?3");
    st.bind(1, owner).bind(2, name).bind(3, int64_t(ns));
    if (!st.step())
        return std::nullopt;
    return UnitRow{st.i64(0), st.str(1), st.str(2), st.str(3)};
}

// Maps a PL/SQL type to the data_type text in vx_argument. A null type, or a base not listed,
// reads as VARCHAR2. An index-by table is "PL/SQL TABLE" and a nested table is "TABLE".
const char *dataType(const plsql::TypePtr &t)
{
    using plsql::Type;
    if (!t)
        return "VARCHAR2";
    switch (t->base) {
    case Type::Number:
        return "NUMBER";
    case Type::PlsInteger:
        return "BINARY_INTEGER";
    case Type::Varchar2:
        return "VARCHAR2";
    case Type::Char:
        return "CHAR";
    case Type::Date:
        return "DATE";
    case Type::Boolean:
        return "PL/SQL BOOLEAN";
    case Type::Long:
        return "LONG";
    case Type::Raw:
        return "RAW";
    case Type::Clob:
        return "CLOB";
    case Type::Blob:
        return "BLOB";
    case Type::Rowid:
        return "ROWID";
    case Type::RefCursor:
        return "REF CURSOR";
    case Type::Record:
        return "PL/SQL RECORD";
    case Type::Table:
        return t->indexBy ? "PL/SQL TABLE" : "TABLE";
    case Type::Varray:
        return "VARRAY";
    }
    return "VARCHAR2";
}

// ALL_ARGUMENTS rows of a compiled unit: one per parameter (records also list their
// fields one level down), position 0 for a function's result, and one row without
// an argument for a member that has no parameters.
void storeArguments(sqlite3 *db, int64_t id, const plsql::Unit &u)
{
    // Replaces all argument rows of the object. Only public subprograms are written, and private
    // ones leave no rows.
    Stmt del(db, "DELETE FROM vx_argument WHERE object_id=?1");
    del.bind(1, id);
    del.run();
    const bool package = u.kind == "PACKAGE";
    // Counting public names first lets overload numbering tell unique names (NULL overload) from
    // repeated ones. Two public F's get "1" and "2" in declaration order.
    std::map<std::string, int> counts;
    for (const auto &sp : u.subprograms)
        if (sp->isPublic)
            ++counts[sp->name];
    std::map<std::string, int> seen;
    for (const auto &sp : u.subprograms) {
        if (!sp->isPublic)
            continue;
        const int overload = counts[sp->name] > 1 ? ++seen[sp->name] : 0;
        // sequence restarts at 1 for each subprogram. It counts every row written for it, record
        // fields included.
        int sequence = 0;
        auto row = [&](const std::string &name, int position, int level, const plsql::TypePtr &t,
                       const char *inOut, const std::string &def, const std::string &typeName) {
            Stmt ins(db, "INSERT INTO vx_argument(object_id, package_name, object_name, overload, "
                         "subprogram_id, argument_name, position, sequence, data_level, "
                         "data_type, default_value, in_out, data_length, data_precision, "
                         "data_scale, type_name, pls_type) "
                         "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17)");
            ins.bind(1, id);
            // package_name is set only when the unit is a package specification. Standalone
            // procedures and functions leave it NULL.
            if (package)
                ins.bind(2, u.name);
            else
                ins.bindNull(2);
            ins.bind(3, sp->name);
            if (overload)
                ins.bind(4, std::to_string(overload));
            else
                ins.bindNull(4);
            ins.bind(5, int64_t(sp->id));
            if (name.empty())
                ins.bindNull(6);
            else
                ins.bind(6, name);
            ins.bind(7, int64_t(position)).bind(8, int64_t(++sequence)).bind(9, int64_t(level));
            if (t)
                ins.bind(10, std::string(dataType(t)));
            else
                ins.bindNull(10);
            if (def.empty())
                ins.bindNull(11);
            else
                ins.bind(11, def);
            ins.bind(12, std::string(inOut));
            if (t && t->length)
                ins.bind(13, int64_t(t->length));
            else
                ins.bindNull(13);
            if (t && t->precision)
                ins.bind(14, int64_t(t->precision));
            else
                ins.bindNull(14);
            // Scale is written only alongside a nonzero precision, and only when it is not
            // kNoScale. A NUMBER with no precision therefore has NULL precision and NULL scale.
            if (t && t->precision && t->scale != kNoScale)
                ins.bind(15, int64_t(t->scale));
            else
                ins.bindNull(15);
            if (!typeName.empty())
                ins.bind(16, typeName);
            else
                ins.bindNull(16);
            // pls_type is set only for scalars. A BOOLEAN shows as "PL/SQL BOOLEAN" in data_type
            // but as "BOOLEAN" here.
            if (t && t->isScalar())
                ins.bind(17,
                         std::string(t->base == plsql::Type::Boolean ? "BOOLEAN" : dataType(t)));
            else
                ins.bindNull(17);
            ins.run();
        };
        auto withFields = [&](const std::string &name, int position, const plsql::TypePtr &t,
                              const char *inOut, const std::string &def) {
            // Non-scalar types also record their own type name in type_name.
            row(name, position, 0, t, inOut, def, t && !t->isScalar() ? t->name : std::string());
            // A record adds one level-1 row per field, positioned 1..n within the record, with no
            // default and no type_name.
            if (t && t->base == plsql::Type::Record)
                for (size_t f = 0; f < t->fields.size(); ++f)
                    row(t->fields[f], int(f + 1), 1, t->fieldTypes[f], inOut, {}, {});
        };
        // A function's result is a nameless OUT row at position 0, written before the parameters.
        if (sp->function)
            withFields({}, 0, sp->ret, "OUT", {});
        for (size_t i = 0; i < sp->params.size(); ++i) {
            const plsql::Param &p = sp->params[i];
            withFields(p.name, int(i + 1), p.type,
                       p.mode == plsql::Param::In    ? "IN"
                       : p.mode == plsql::Param::Out ? "OUT"
                                                     : "IN/OUT",
                       p.defText);
        }
        // A procedure without parameters still gets one row: position 1, no name and NULL
        // data_type. A function without parameters has only its result row.
        if (!sp->function && sp->params.empty())
            row({}, 1, 0, nullptr, "IN", {}, {});
    }
}

// Compiles a unit as its owner sees it now, keeping its status, errors, arguments and
// dependencies. Returns the unit, or null with the errors stored.
std::shared_ptr<plsql::Unit> compileObject(SessionImpl &s, int64_t id)
{
    // An object id missing from vx_object returns null without touching errors or status.
    sqlite3 *db = s.conn();
    Stmt q(db, "SELECT owner, name, object_type, last_ddl_time FROM vx_object WHERE object_id=?1");
    q.bind(1, id);
    if (!q.step())
        return nullptr;
    const std::string owner = q.str(0), name = q.str(1), type = q.str(2), version = q.str(3);
    std::shared_ptr<plsql::Unit> unit;
    std::vector<ErrorRow> errors;
    if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "PACKAGE BODY") {
        std::string spec;
        std::optional<UnitRow> specRow;
        if (type == "PACKAGE BODY") {
            specRow = findUnit(db, owner, name, 1);
            if (!specRow || specRow->type != "PACKAGE")
                errors.push_back({1, 14, "PLS-00201: identifier '" + name + "' must be declared"});
            else
                spec = sourceText(db, specRow->id);
        }
        if (errors.empty()) {
            try {
                unit = plsql::compileStored(s, type, owner, sourceText(db, id), spec);
                // A body's unit takes the spec's object id, so arguments, session caching and SQL
                // references all key on the specification.
                unit->objectId = specRow ? specRow->id : id;
                unit->version = version;
            } catch (const OraError &e) {
                // An error of the specification is the specification's, not the body's.
                errors = errorRows(e);
                if (type == "PACKAGE BODY" && !errors.empty()) {
                    const std::string full = spec + "\n";
                    (void)full;
                }
            }
        }
    } else if (type == "JAVA SOURCE" || type == "TYPE" || type == "TYPE BODY" ||
               type == "TRIGGER") {
        // Kept as text: their status is the one they were created with.
    }
    // Errors of the previous compilation are always replaced, so an empty list leaves the unit
    // with no error rows.
    Stmt de(db, "DELETE FROM vx_error WHERE object_id=?1");
    de.bind(1, id);
    de.run();
    int seq = 0;
    for (const ErrorRow &r : errors) {
        Stmt ins(db, "INSERT INTO vx_error(object_id, sequence, line, position, text) "
                     "VALUES(?1,?2,?3,?4,?5)");
        ins.bind(1, id).bind(2, int64_t(++seq)).bind(3, int64_t(r.line));
        ins.bind(4, int64_t(r.position)).bind(5, r.text);
        ins.run();
    }
    // Status follows only whether errors were collected in this call.
    Stmt up(db, "UPDATE vx_object SET status=?2 WHERE object_id=?1");
    up.bind(1, id).bind(2, std::string(errors.empty() ? "VALID" : "INVALID"));
    up.run();
    if (unit) {
        // A spec or standalone unit stores its arguments under its own id. A body stores them
        // under its spec's id, where they overwrite the spec's rows.
        if (type != "PACKAGE BODY")
            storeArguments(db, id, *unit);
        else if (unit->objectId != id)
            storeArguments(db, unit->objectId, *unit);
        // Outgoing dependencies are rebuilt from the compiled unit's depends set, and a
        // self-reference is removed. A body also gets a dependency on its spec.
        Stmt dd(db, "DELETE FROM vx_dependency WHERE object_id=?1");
        dd.bind(1, id);
        dd.run();
        std::set<int64_t> deps = unit->depends;
        deps.erase(id);
        if (type == "PACKAGE BODY")
            deps.insert(unit->objectId);
        deps.erase(type == "PACKAGE BODY" ? id : int64_t(-1));
        // INSERT OR IGNORE keeps a dependency pair from being written twice.
        for (int64_t ref : deps) {
            Stmt dep(db, "INSERT OR IGNORE INTO vx_dependency(object_id, referenced_id) "
                         "VALUES(?1, ?2)");
            dep.bind(1, id).bind(2, ref);
            dep.run();
        }
    }
    return errors.empty() ? unit : nullptr;
}

// Marks every object that depends on id INVALID, directly or through other dependants. The
// recursive UNION discards rows already found, so a dependency cycle still ends. The object id
// itself is not changed.
void invalidateDependants(sqlite3 *db, int64_t id)
{
    Stmt inv(db, "WITH RECURSIVE d(id) AS (SELECT object_id FROM vx_dependency WHERE "
                 "referenced_id=?1 UNION SELECT x.object_id FROM vx_dependency x JOIN d ON "
                 "x.referenced_id = d.id) "
                 "UPDATE vx_object SET status='INVALID' WHERE object_id IN (SELECT id FROM d)");
    inv.bind(1, id);
    inv.run();
}

// Stores the text one row per line, each ending in "\n", numbered from 1. Text ending in a newline
// gets no empty last row: "a\n" stores only "a\n". Empty text still stores one "\n" line.
void storeSource(sqlite3 *db, int64_t id, const std::string &text)
{
    Stmt del(db, "DELETE FROM vx_source WHERE object_id=?1");
    del.bind(1, id);
    del.run();
    size_t at = 0;
    int line = 0;
    while (at <= text.size()) {
        const size_t nl = text.find('\n', at);
        std::string piece = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (nl == std::string::npos && piece.empty() && line > 0)
            break;
        Stmt ins(db, "INSERT INTO vx_source(object_id, line, text) VALUES(?1,?2,?3)");
        ins.bind(1, id).bind(2, int64_t(++line)).bind(3, piece + "\n");
        ins.run();
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
}

} // namespace

void SessionImpl::unitDdl(const sql::Statement &s)
{
    using T = sql::StmtType;
    TranslateContext &ctx = context();
    // An unqualified name belongs to the current schema.
    const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : schema();
    const std::string name = s.object.last();
    if (s.type == T::CreatePlsql) {
        const std::string &type = s.unitType;
        ownerFor(s.object, privilegeFor(type));
        const int ns = unitNamespace(type);
        int64_t id = 0;
        // An existing unit with the same name in the same namespace can only be replaced by CREATE
        // OR REPLACE of the same type. Any other case fails with ORA-00955.
        if (auto old = findUnit(m_conn, owner, name, ns)) {
            if (!s.orReplace || old->type != type)
                throw errAt(955, s.object.offset());
            id = old->id;
            // A new last_ddl_time changes the unit's version text, so session caches compiled
            // earlier stop matching. Dependants are marked INVALID so they are compiled again on
            // their next use.
            Stmt up(m_conn, "UPDATE vx_object SET last_ddl_time=?2 WHERE object_id=?1");
            up.bind(1, id).bind(2, nowText());
            up.run();
            invalidateDependants(m_conn, id);
        } else {
            // Only namespace-1 names can clash with other catalog objects such as tables. Bodies
            // and triggers skip that check.
            if (ns == 1 && m_catalog.object(owner, name))
                throw errAt(955, s.object.offset());
            id = newObject(owner, name, type, ns);
            Stmt ins(m_conn, "INSERT OR IGNORE INTO vx_unit(object_id) VALUES(?1)");
            ins.bind(1, id);
            ins.run();
        }
        storeSource(m_conn, id, s.unitSource);
        // The stamp increment changes the version even when last_ddl_time is unchanged, for
        // example for two replacements within the same clock tick.
        Stmt stamp(m_conn, "UPDATE vx_unit SET stamp = stamp + 1 WHERE object_id=?1");
        stamp.bind(1, id);
        stamp.run();
        // A failed compile does not undo the CREATE. The unit is kept INVALID with its errors, and
        // ORA-24344 is raised only as a warning, and only for the four compiled types.
        if (!compileObject(*this, id) && (type == "PROCEDURE" || type == "FUNCTION" ||
                                          type == "PACKAGE" || type == "PACKAGE BODY")) {
            m_ddlWarning = oraError(24344);
            m_ddlWarning->isWarning = true;
        }
        // A specification compiled again leaves its body to be compiled on next use.
        return;
    }
    // DROP names the type in objectType, while ALTER carries it in unitType.
    const std::string type = s.type == T::Drop ? s.objectType : s.unitType;
    auto unit = findUnit(m_conn, owner, name, unitNamespace(type));
    if (!unit || (unit->type != type &&
                  !(type == "PACKAGE" && s.type == T::AlterPlsql && unit->type == "PACKAGE"))) {
        // A missing trigger reports ORA-04080. Any other missing or mismatched unit reports
        // ORA-04043 with the name.
        if (type == "TRIGGER")
            throw errAt(4080, s.object.offset(), {name});
        throw errAt(4043, s.object.offset(), {name});
    }
    // Acting on another owner's unit needs DROP ANY or ALTER ANY of the unit's privilege class.
    if (owner != m_user &&
        !ctx.has((s.type == T::Drop ? "DROP ANY " : "ALTER ANY ") + privilegeFor(type)))
        throw errAt(1031, s.object.offset());
    if (s.type == T::Drop) {
        std::vector<int64_t> ids{unit->id};
        // Dropping a package or type also drops its body from namespace 2.
        if (type == "PACKAGE" || type == "TYPE")
            if (auto body = findUnit(m_conn, owner, name, 2))
                ids.push_back(body->id);
        for (int64_t id : ids) {
            // Dependants are invalidated before this object's rows are deleted. The loop then
            // clears every table keyed by object_id, ending with vx_object.
            invalidateDependants(m_conn, id);
            for (const char *t : {"vx_source", "vx_error", "vx_argument", "vx_unit",
                                  "vx_dependency", "vx_object"}) {
                Stmt d(m_conn, std::string("DELETE FROM ") + t + " WHERE object_id=?1");
                d.bind(1, id);
                d.run();
            }
        }
        return;
    }
    // ALTER actions other than COMPILE are accepted but change nothing.
    if (s.alterAction != "COMPILE")
        return;
    std::vector<int64_t> ids;
    // COMPILE BODY skips the spec and COMPILE SPECIFICATION skips the body. Any other value
    // compiles a package's spec and then its body, in that order.
    if (s.compileWhat != "BODY")
        ids.push_back(unit->id);
    if (type == "PACKAGE" && s.compileWhat != "SPECIFICATION")
        if (auto body = findUnit(m_conn, owner, name, 2))
            ids.push_back(body->id);
    bool ok = true;
    for (int64_t id : ids) {
        Stmt up(m_conn, "UPDATE vx_object SET last_ddl_time=?2 WHERE object_id=?1");
        up.bind(1, id).bind(2, nowText());
        up.run();
        // The upsert records the DEBUG flag and bumps the stamp, creating the vx_unit row if it is
        // missing. The version therefore changes on every compile.
        Stmt dbg(m_conn, "INSERT INTO vx_unit(object_id, debuginfo) VALUES(?1, ?2) "
                         "ON CONFLICT(object_id) DO UPDATE SET debuginfo=?2, stamp=stamp + 1");
        dbg.bind(1, id).bind(2, std::string(s.compileDebug ? "T" : "F"));
        dbg.run();
        // ok tracks only PROCEDURE, FUNCTION and PACKAGE. For a package, a failure of either spec
        // or body triggers the warning.
        if (!compileObject(*this, id) &&
            (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE"))
            ok = false;
    }
    if (!ok) {
        m_ddlWarning = oraError(24344);
        m_ddlWarning->isWarning = true;
    }
}

namespace plsql {

// Creates the session's unit state lazily on first use. The static_cast relies on plsqlUnits
// having been created only here, as SessionUnits.
SessionUnits &sessionUnits(SessionImpl &session)
{
    if (!session.plsqlUnits)
        session.plsqlUnits = std::make_shared<SessionUnits>();
    return *static_cast<SessionUnits *>(session.plsqlUnits.get());
}

std::shared_ptr<Unit> storedUnit(SessionImpl &session, const std::string &owner,
                                 const std::string &name, bool *invalid)
{
    sqlite3 *db = session.conn();
    // Only namespace-1 procedures, functions and packages can be called. Any other object, or a
    // missing one, yields null with *invalid left untouched.
    auto row = findUnit(db, owner, name, 1);
    if (!row || (row->type != "PROCEDURE" && row->type != "FUNCTION" && row->type != "PACKAGE"))
        return nullptr;
    SessionUnits &su = sessionUnits(session);
    auto body = row->type == "PACKAGE" ? findUnit(db, owner, name, 2) : std::nullopt;
    // The cache key joins spec and body versions as "spec/body". A change to either one, or an
    // INVALID status, makes the cached unit stale.
    const std::string version = row->version + (body ? "/" + body->version : std::string());
    auto it = su.units.find(row->id);
    if (it != su.units.end() && it->second.unit && it->second.unit->version == version &&
        row->status == "VALID" && (!body || body->status == "VALID"))
        return it->second.unit;
    // Compiled again: an INVALID unit on its next use, a changed one always.
    std::shared_ptr<Unit> unit;
    // An INVALID spec or standalone unit is compiled through the catalog first, which stores its
    // errors and status. If that fails, the caller learns of it only through *invalid.
    if (row->status != "VALID") {
        if (!compileObject(session, row->id)) {
            if (invalid)
                *invalid = true;
            return nullptr;
        }
    }
    if (body) {
        unit = body->status == "VALID" ? nullptr : nullptr;
        // For a package with a body, the body's compilation already includes the spec, so the
        // resulting unit serves both.
        unit = compileObject(session, body->id);
        if (!unit) {
            if (invalid)
                *invalid = true;
            return nullptr;
        }
    } else {
        try {
            // A VALID standalone unit or body-less package is compiled straight from its source
            // without touching the catalog. A failure only sets *invalid.
            unit = compileStored(session, row->type, owner, sourceText(db, row->id));
        } catch (const OraError &) {
            if (invalid)
                *invalid = true;
            return nullptr;
        }
    }
    // Ids and version are set to the spec's values before caching, so the next lookup with
    // unchanged versions returns this unit.
    unit->objectId = row->id;
    unit->version = version;
    su.units[row->id] = {unit, 0};
    return unit;
}

} // namespace plsql

namespace {

// Converts a SQL argument to a PL/SQL value using the parameter's declared type. Only text is
// converted. SQL integers, floats and blobs keep their kind whatever the type, and NULL returns
// the default Val.
plsql::Val argVal(sqlite3_value *v, const plsql::TypePtr &t)
{
    using plsql::Type;
    using plsql::Val;
    Val out;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return out;
    case SQLITE_INTEGER:
        return Val::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        out.k = Val::Real;
        out.d = sqlite3_value_double(v);
        return out;
    case SQLITE_BLOB:
        out.k = Val::Bytes;
        out.s.assign(static_cast<const char *>(sqlite3_value_blob(v)),
                     size_t(sqlite3_value_bytes(v)));
        return out;
    default:
        break;
    }
    std::string text(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                     size_t(sqlite3_value_bytes(v)));
    // Text passed to a NUMBER or PLS_INTEGER parameter is parsed as a number. "42" becomes an
    // integer and "1.5" a decimal. Unparsable text falls through and is passed as text.
    if (t && (t->base == Type::Number || t->base == Type::PlsInteger)) {
        ora::Decimal d;
        if (ora::parseNumber(text, d)) {
            int64_t i;
            if (d.toInt64(i))
                return Val::integer(i);
            out.k = Val::Dec;
            out.dec = d;
            return out;
        }
    }
    // A DATE parameter receives the text unchanged, tagged as a date value.
    if (t && t->base == Type::Date) {
        out.k = Val::Date;
        out.s = std::move(text);
        return out;
    }
    return Val::text(std::move(text));
}

// The SQL function behind vx_plcall. argv[0] is the slot that storedFunctionHook assigned in
// sqlCalls, and the remaining arguments map in order to the subprogram's parameters.
void plcall(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *session = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    plsql::SessionUnits &su = plsql::sessionUnits(*session);
    const int64_t key = sqlite3_value_int64(argv[0]);
    // A slot number this session never assigned reports ORA-06508 as an SQL error.
    if (key < 0 || size_t(key) >= su.sqlCalls.size()) {
        sqlite3_result_error(ctx, oraError(6508).message().c_str(), -1);
        return;
    }
    // Copying the entry keeps the unit alive during the call even if sqlCalls changes meanwhile.
    const plsql::SessionUnits::SqlCall call = su.sqlCalls[size_t(key)];
    std::vector<plsql::Val> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argVal(argv[i], call.sp->params[size_t(i - 1)].type));
    plsql::Val r;
    try {
        r = plsql::callStored(*session, call.unit, *call.sp, std::move(args));
    } catch (const OraError &e) {
        sqlite3_result_error(ctx, e.message().c_str(), -1);
        return;
    }
    switch (r.k) {
    case plsql::Val::Null:
        sqlite3_result_null(ctx);
        break;
    case plsql::Val::Int:
        sqlite3_result_int64(ctx, r.i);
        break;
    case plsql::Val::Real:
        sqlite3_result_double(ctx, r.d);
        break;
    // Decimals are returned as their text form, so precision a double cannot hold is not lost.
    case plsql::Val::Dec: {
        const std::string t = r.dec.toString();
        sqlite3_result_text(ctx, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    // BOOLEAN has no SQL value, so a boolean result is reported as ORA-06550.
    case plsql::Val::Bool:
        sqlite3_result_error(ctx, oraError(6550).message().c_str(), -1);
        break;
    case plsql::Val::Bytes:
        sqlite3_result_blob(ctx, r.s.data(), int(r.s.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_result_text(ctx, r.s.c_str(), int(r.s.size()), SQLITE_TRANSIENT);
        break;
    }
}

// SQL column type that a stored function's result is given in a query. A missing or non-scalar
// return type reads as VARCHAR2 of 4000. NUMBER and PLS_INTEGER both become NUMBER of size 22.
OType otypeOf(const plsql::TypePtr &t)
{
    OType o;
    o.code = kVarchar2;
    o.size = 4000;
    if (!t)
        return o;
    switch (t->base) {
    case plsql::Type::Number:
    case plsql::Type::PlsInteger:
        o.code = kNumber;
        o.size = 22;
        o.decimal = true;
        break;
    case plsql::Type::Date:
        o.code = kDate;
        o.size = 7;
        break;
    case plsql::Type::Char:
        o.code = kChar;
        // CHAR without a length is size 1, while VARCHAR2 without a length keeps 4000.
        o.size = t->length ? t->length : 1;
        break;
    case plsql::Type::Varchar2:
        o.size = t->length ? t->length : 4000;
        break;
    default:
        break;
    }
    return o;
}

} // namespace

void registerUnitFunctions(sqlite3 *db, SessionImpl *session)
{
    // Registered as variadic (-1) with the session as user data and no destructor. plcall reads
    // the session back on every call, so the session must outlive this connection's use of the
    // function.
    sqlite3_create_function_v2(db, "vx_plcall", -1, SQLITE_UTF8, session, plcall, nullptr, nullptr,
                               nullptr);
}

namespace plsql {

std::function<std::optional<std::string>(const sql::Expr &, const std::vector<std::string> &,
                                         const std::vector<OType> &, OType &)>
storedFunctionHook(SessionImpl &session)
{
    SessionImpl *s = &session;
    return [s](const sql::Expr &e, const std::vector<std::string> &args, const std::vector<OType> &,
               OType &type) -> std::optional<std::string> {
        // Names with more than three parts, and calls with an OVER clause, are declined so other
        // resolution can handle them.
        const auto &parts = e.name.parts;
        if (parts.size() > 3 || e.over)
            return std::nullopt;
        TranslateContext &ctx = s->context();
        const std::string schema = ctx.schema.empty() ? ctx.user : ctx.schema;
        std::shared_ptr<Unit> unit;
        std::string member;
        bool invalid = false;
        std::string shown;
        // One part is a function in the current schema. Two parts mean package.member when the
        // first part is a package there, otherwise owner.function. Three parts are
        // owner.package.member.
        if (parts.size() == 1) {
            unit = storedUnit(*s, schema, parts[0], &invalid);
            member = parts[0];
            shown = parts[0];
        } else if (parts.size() == 2) {
            unit = storedUnit(*s, schema, parts[0], &invalid);
            shown = parts[0];
            if (unit && unit->kind == "PACKAGE") {
                member = parts[1];
            } else if (!invalid) {
                unit = storedUnit(*s, parts[0], parts[1], &invalid);
                member = parts[1];
                shown = parts[1];
            }
        } else {
            unit = storedUnit(*s, parts[0], parts[1], &invalid);
            member = parts[2];
            shown = parts[1];
        }
        // A unit that exists but fails to compile raises ORA-06575 with the shown name. A name
        // that resolves to nothing returns nullopt.
        if (invalid)
            throw errAt(6575, e.offset, {shown});
        if (!unit)
            return std::nullopt;
        Subprogram *sp = nullptr;
        // Picks the first public function, in declaration order, whose parameters cover the
        // arguments given and whose remaining parameters all have defaults. Argument types are not
        // compared.
        for (auto &x : unit->subprograms)
            if (x->name == member && x->function && x->isPublic &&
                x->params.size() >= args.size()) {
                bool enough = true;
                for (size_t i = args.size(); i < x->params.size(); ++i)
                    enough = enough && x->params[i].def;
                if (enough && !sp)
                    sp = x.get();
            }
        // A unit without a suitable function reports ORA-00904 with the quoted member name.
        if (!sp)
            throw errAt(904, e.offset, {"\"" + member + "\""});
        SessionUnits &su = sessionUnits(*s);
        size_t key = su.sqlCalls.size();
        // The same unit and subprogram reuse their slot. A recompiled unit is a new pointer and
        // gets a new slot.
        for (size_t i = 0; i < su.sqlCalls.size(); ++i)
            if (su.sqlCalls[i].unit == unit && su.sqlCalls[i].sp == sp)
                key = i;
        if (key == su.sqlCalls.size())
            su.sqlCalls.push_back({unit, sp});
        // The referenced object id is the spec's, so the calling statement's dependency is on the
        // package or standalone unit.
        if (ctx.referenced)
            ctx.referenced->insert(unit->objectId);
        type = otypeOf(sp->ret);
        // The call becomes SQL text: slot 0 with translated arguments "x" and "1" gives
        // "vx_plcall(0, x, 1)".
        std::string sql = "vx_plcall(" + std::to_string(key);
        for (const std::string &a : args)
            sql += ", " + a;
        return sql + ")";
    };
}

} // namespace plsql

} // namespace vxsim
