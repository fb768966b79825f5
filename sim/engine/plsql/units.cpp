// Stored PL/SQL: the catalog of units (source lines, compile errors, arguments),
// their DDL, and the compiled units a session calls.
#include "catalog/catalog.h"
#include "plsql/plsql.h"
#include "server/session.h"
#include "syntax/parser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace vxsim {

// Removes every catalog trace of the triggers on one table. Source, errors, dependencies and
// object rows are deleted first, through a subquery on vx_trigger. The vx_trigger rows go last
// because that subquery needs them: deleting them first would leave the other rows behind with
// nothing pointing to them.
void dropTriggersOf(sqlite3 *db, int64_t tableId)
{
    for (const char *t : {"vx_source", "vx_error", "vx_dependency", "vx_object"}) {
        Stmt d(db, std::string("DELETE FROM ") + t +
                       " WHERE object_id IN (SELECT object_id FROM vx_trigger WHERE table_id=?1)");
        d.bind(1, tableId);
        d.run();
    }
    Stmt d(db, "DELETE FROM vx_trigger WHERE table_id=?1");
    d.bind(1, tableId);
    d.run();
}

// Creates the unit catalog tables with IF NOT EXISTS, so calling it on a database that already has
// them changes nothing except the stamp column added below.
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
-- timing: BEFORE AFTER 'INSTEAD OF'; events: INSERT OR UPDATE OR DELETE as written
CREATE TABLE IF NOT EXISTS vx_trigger(object_id INTEGER PRIMARY KEY, table_id INTEGER NOT NULL,
    timing TEXT NOT NULL, events TEXT NOT NULL, update_columns TEXT, row_level INTEGER NOT NULL,
    new_name TEXT DEFAULT 'NEW', old_name TEXT DEFAULT 'OLD', when_clause TEXT,
    status TEXT DEFAULT 'ENABLED', description TEXT, body TEXT);
CREATE INDEX IF NOT EXISTS vx_trigger_table ON vx_trigger(table_id);
-- What a TYPE declares. kind: O object / C collection (coll_type in name, element in
-- type_name, upper bound in detail), A attribute, M method (kind in detail).
CREATE TABLE IF NOT EXISTS vx_type_item(object_id INTEGER NOT NULL, kind TEXT NOT NULL,
    position INTEGER NOT NULL, name TEXT, type_name TEXT, length INTEGER, precision INTEGER,
    scale INTEGER, detail TEXT, parameters INTEGER, results INTEGER,
    PRIMARY KEY(object_id, kind, position)) WITHOUT ROWID;
)");
    // CREATE TABLE IF NOT EXISTS never adds a column to a vx_unit that already exists, so the
    // probe checks for stamp and adds it when missing. Once the column is there, the probe finds
    // it and no ALTER runs.
    Stmt probe(db, "SELECT 1 FROM pragma_table_info('vx_unit') WHERE name='stamp'");
    if (!probe.step())
        execSql(db, "ALTER TABLE vx_unit ADD COLUMN stamp INTEGER DEFAULT 0");
}

namespace {

// Package and type bodies get namespace 2, triggers 3 and everything else 1. This lets a package
// and its body share a name while findUnit tells them apart. For example, "PACKAGE BODY" gives 2
// and "FUNCTION" gives 1.
int unitNamespace(const std::string &type)
{
    if (type == "PACKAGE BODY" || type == "TYPE BODY")
        return 2;
    return type == "TRIGGER" ? 3 : 1;
}

// The privilege word added after "ALTER ANY " or "DROP ANY ". Types and bodies not named here fall
// to PROCEDURE, so "PACKAGE BODY" is checked against ALTER ANY PROCEDURE.
std::string privilegeFor(const std::string &type)
{
    if (type == "TRIGGER")
        return "TRIGGER";
    if (type == "TYPE" || type == "TYPE BODY")
        return "TYPE";
    return "PROCEDURE";
}

// One vx_error row. Line and position stay 0 when the message does not start with the expected
// "line L, column C:" form.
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
    // Each occurrence of the mark starts one record. A message without the mark yields no rows,
    // even though its code is 6550.
    size_t at = m.find(mark);
    while (at != std::string::npos) {
        const size_t next = m.find("\n" + mark, at + mark.size());
        std::string piece =
            m.substr(at + mark.size(),
                     next == std::string::npos ? std::string::npos : next - at - mark.size());
        ErrorRow r;
        std::sscanf(piece.c_str(), "line %d, column %d:", &r.line, &r.position);
        const size_t nl = piece.find('\n');
        // The text is everything after the piece's first newline, or empty when the piece has no
        // newline. Trailing newlines are trimmed so that stored texts do not end in blank lines.
        r.text = nl == std::string::npos ? std::string() : piece.substr(nl + 1);
        while (!r.text.empty() && r.text.back() == '\n')
            r.text.pop_back();
        rows.push_back(std::move(r));
        // next + 1 skips the newline, so that the find at the top of the loop starts exactly on
        // the next mark.
        at = next == std::string::npos ? next : next + 1;
    }
    return rows;
}

// Rebuilds a unit's text by joining its vx_source lines in line order. storeSource ends every
// stored line with "\n", so the last one is dropped: "a\nb" comes back unchanged, while "a\n"
// comes back as "a".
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

// A namespace match from vx_object. version is "last_ddl_time#stamp", so recompiling, which bumps
// stamp, changes the version even when last_ddl_time stays the same.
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
    // The LEFT JOIN and coalesce give objects without a vx_unit row, such as triggers, a stamp of
    // 0 instead of dropping them. Only the first matching row is used.
    Stmt st(db, "SELECT o.object_id, o.object_type, o.status, "
                "o.last_ddl_time || '#' || coalesce(u.stamp, 0) FROM vx_object o "
                "LEFT JOIN vx_unit u ON u.object_id = o.object_id "
                "WHERE o.owner=?1 AND o.name=?2 AND o.namespace=?3");
    st.bind(1, owner).bind(2, name).bind(3, int64_t(ns));
    if (!st.step())
        return std::nullopt;
    return UnitRow{st.i64(0), st.str(1), st.str(2), st.str(3)};
}

// The DATA_TYPE text that a vx_argument row shows for a PL/SQL type. A null type and any base
// outside the switch read as VARCHAR2. An index-by table shows "PL/SQL TABLE" and a nested table
// shows "TABLE".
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
    // The unit's rows are replaced as a whole, so nothing from an earlier compilation of the same
    // id survives.
    Stmt del(db, "DELETE FROM vx_argument WHERE object_id=?1");
    del.bind(1, id);
    del.run();
    // package_name is filled only for PACKAGE units. Standalone procedures and functions store
    // NULL there.
    const bool package = u.kind == "PACKAGE";
    // The first pass counts the public subprograms under each name, so the second pass knows which
    // names are overloaded.
    std::map<std::string, int> counts;
    for (const auto &sp : u.subprograms)
        if (sp->isPublic)
            ++counts[sp->name];
    std::map<std::string, int> seen;
    for (const auto &sp : u.subprograms) {
        if (!sp->isPublic)
            continue;
        // A name declared once gets overload 0, stored as NULL. An overloaded name numbers its
        // declarations 1, 2 and so on in order. For example, public F, G, F gives F rows 1 and 2
        // and G NULL.
        const int overload = counts[sp->name] > 1 ? ++seen[sp->name] : 0;
        // Each row pre-increments sequence, so within one subprogram the rows are numbered 1, 2, 3
        // and so on across its result, its parameters and their nested fields.
        int sequence = 0;
        // Writes one vx_argument row. Empty names, defaults and type names become NULL, and so do
        // sizes that are zero.
        auto row = [&](const std::string &name, int position, int level, const plsql::TypePtr &t,
                       const char *inOut, const std::string &def, const std::string &typeName) {
            Stmt ins(db, "INSERT INTO vx_argument(object_id, package_name, object_name, overload, "
                         "subprogram_id, argument_name, position, sequence, data_level, "
                         "data_type, default_value, in_out, data_length, data_precision, "
                         "data_scale, type_name, pls_type) "
                         "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17)");
            ins.bind(1, id);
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
            // position is 0 for a function result, i+1 for parameter i, and the field's 1-based
            // index for record fields. level is the nesting depth, starting at 0 for top-level
            // rows.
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
            // The scale is stored only together with a precision, and never when it is kNoScale.
            // Plain NUMBER therefore gets neither, while NUMBER(8,2) gets 8 and 2.
            if (t && t->precision && t->scale != kNoScale)
                ins.bind(15, int64_t(t->scale));
            else
                ins.bindNull(15);
            if (!typeName.empty())
                ins.bind(16, typeName);
            else
                ins.bindNull(16);
            // pls_type is filled only for scalar types. Boolean shows plain "BOOLEAN" here,
            // although its data_type reads "PL/SQL BOOLEAN".
            if (t && t->isScalar())
                ins.bind(17,
                         std::string(t->base == plsql::Type::Boolean ? "BOOLEAN" : dataType(t)));
            else
                ins.bindNull(17);
            ins.run();
        };
        // Records list their fields and collections their element one level down.
        std::function<void(const std::string &, int, int, const plsql::TypePtr &, const char *,
                           const std::string &)>
            withFields = [&](const std::string &name, int position, int level,
                             const plsql::TypePtr &t, const char *inOut, const std::string &def) {
                std::string typeName;
                // Non-scalar types carry their name in type_name, qualified by their package when
                // they have one. A record R declared in package P gives "P.R".
                if (t && !t->isScalar())
                    typeName = t->package.empty() ? t->name : t->package + "." + t->name;
                row(name, position, level, t, inOut, def, typeName);
                // The recursion stops at a null type or below level 8. This bounds the row count
                // for types that refer to themselves.
                if (!t || level > 8)
                    return;
                // Record fields follow one level down, numbered from 1 and without defaults. A
                // table or varray adds one unnamed row at position 1 for its element type.
                if (t->base == plsql::Type::Record)
                    for (size_t f = 0; f < t->fields.size(); ++f)
                        withFields(t->fields[f], int(f + 1), level + 1, t->fieldTypes[f], inOut,
                                   {});
                else if ((t->base == plsql::Type::Table || t->base == plsql::Type::Varray) &&
                         t->element)
                    withFields({}, 1, level + 1, t->element, inOut, {});
            };
        // A function's result comes first at position 0 with mode OUT, so it takes sequence 1 and
        // its parameters start at 2.
        if (sp->function)
            withFields({}, 0, 0, sp->ret, "OUT", {});
        // A parameter that is neither IN nor OUT is stored as IN/OUT, and its default expression
        // text goes into default_value.
        for (size_t i = 0; i < sp->params.size(); ++i) {
            const plsql::Param &p = sp->params[i];
            withFields(p.name, int(i + 1), 0, p.type,
                       p.mode == plsql::Param::In    ? "IN"
                       : p.mode == plsql::Param::Out ? "OUT"
                                                     : "IN/OUT",
                       p.defText);
        }
        // The row of a program without arguments has sequence 0, so that a reader
        // asking for SEQUENCE > 0 finds none.
        if (!sp->function && sp->params.empty()) {
            // Setting sequence to -1 makes the row's pre-increment store 0, as the comment above
            // requires.
            sequence = -1;
            row({}, 1, 0, nullptr, "IN", {}, {});
        }
    }
}

// Compiles a unit as its owner sees it now, keeping its status, errors, arguments and
// dependencies. Returns the unit, or null with the errors stored.
std::shared_ptr<plsql::Unit> compileObject(SessionImpl &s, int64_t id)
{
    sqlite3 *db = s.conn();
    Stmt q(db, "SELECT owner, name, object_type, last_ddl_time FROM vx_object WHERE object_id=?1");
    q.bind(1, id);
    // An unknown object id returns null without touching vx_error or the status.
    if (!q.step())
        return nullptr;
    const std::string owner = q.str(0), name = q.str(1), type = q.str(2), version = q.str(3);
    std::shared_ptr<plsql::Unit> unit;
    std::vector<ErrorRow> errors;
    // Only these types are compiled here. For any other type the unit stays null and the error
    // list empty, so the code below writes status VALID and returns null.
    if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "PACKAGE BODY" ||
        type == "TYPE BODY") {
        std::string spec;
        std::optional<UnitRow> specRow;
        // A package body compiles against its spec's text. When no PACKAGE of that name exists in
        // namespace 1, a PLS-00201 row is recorded at a fixed place instead, and compilation is
        // skipped.
        if (type == "PACKAGE BODY") {
            specRow = findUnit(db, owner, name, 1);
            if (!specRow || specRow->type != "PACKAGE")
                errors.push_back({1, 14, "PLS-00201: identifier '" + name + "' must be declared"});
            else
                spec = sourceText(db, specRow->id);
        }
        // A type body only checks that a TYPE spec exists. Its spec text is not read, so spec
        // stays empty for compileStored.
        if (type == "TYPE BODY") {
            specRow = findUnit(db, owner, name, 1);
            if (!specRow || specRow->type != "TYPE")
                errors.push_back({1, 11, "PLS-00201: identifier '" + name + "' must be declared"});
        }
        if (errors.empty()) {
            try {
                // Any OraError from compileStored is turned into error rows through errorRows.
                // Exceptions of other types leave this function uncaught.
                unit = plsql::compileStored(s, type, owner, sourceText(db, id), spec);
                // A body's unit takes its spec's object id. This is the id that storedUnit caches
                // it under and that its argument rows are written to.
                unit->objectId = specRow ? specRow->id : id;
                unit->version = version;
            } catch (const OraError &e) {
                // An error of the declaration part is the package's, not the body's.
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
    // The outcome is recorded when the catalog can be written now; a unit compiled
    // on its way to a call while another session holds the write lock is still
    // usable, and is recorded by a later compilation.
    try {
        // The outcome is written in this order: old errors cleared, new errors numbered from 1,
        // then the status. The status is VALID exactly when no error row was produced.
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
        Stmt up(db, "UPDATE vx_object SET status=?2 WHERE object_id=?1");
        up.bind(1, id).bind(2, std::string(errors.empty() ? "VALID" : "INVALID"));
        up.run();
        // Arguments and dependencies are rewritten only for a unit that compiled. A failed
        // compilation keeps the rows from its last success.
        if (unit) {
            // A spec or standalone unit stores its own arguments. A body's unit is written under
            // its spec's id, replacing the spec's rows.
            if (type != "PACKAGE BODY")
                storeArguments(db, id, *unit);
            else if (unit->objectId != id)
                storeArguments(db, unit->objectId, *unit);
            Stmt dd(db, "DELETE FROM vx_dependency WHERE object_id=?1");
            dd.bind(1, id);
            dd.run();
            // The unit's own id is removed from its references. A body is made to depend on its
            // spec, so invalidating the spec also invalidates the body through
            // invalidateDependants.
            std::set<int64_t> deps = unit->depends;
            deps.erase(id);
            if (type == "PACKAGE BODY")
                deps.insert(unit->objectId);
            deps.erase(type == "PACKAGE BODY" ? id : int64_t(-1));
            for (int64_t ref : deps) {
                Stmt dep(db, "INSERT OR IGNORE INTO vx_dependency(object_id, referenced_id) "
                             "VALUES(?1, ?2)");
                dep.bind(1, id).bind(2, ref);
                dep.run();
            }
        }
    } catch (const OraError &e) {
        // Only codes 30006 and 54 from these writes are absorbed, leaving the unit usable as the
        // comment above explains. Any other error is rethrown, possibly after part of the writes
        // have run.
        if (e.code() != 30006 && e.code() != 54)
            throw;
    }
    // Null whenever error rows were produced. Otherwise the result is the compiled unit, which is
    // itself null for the types not compiled here.
    return errors.empty() ? unit : nullptr;
}

// Marks as INVALID every object that depends on id, directly or through others, by walking
// vx_dependency recursively. UNION discards ids already seen, so a cycle of dependencies ends the
// walk. If B references A and C references B, invalidating A marks both B and C.
void invalidateDependants(sqlite3 *db, int64_t id)
{
    Stmt inv(db, "WITH RECURSIVE d(id) AS (SELECT object_id FROM vx_dependency WHERE "
                 "referenced_id=?1 UNION SELECT x.object_id FROM vx_dependency x JOIN d ON "
                 "x.referenced_id = d.id) "
                 "UPDATE vx_object SET status='INVALID' WHERE object_id IN (SELECT id FROM d)");
    inv.bind(1, id);
    inv.run();
}

// Replaces a unit's source with one row per line, numbered from 1, each ending in "\n". A trailing
// newline adds no empty last line, but empty text still stores one line. "a\nb" gives 2 rows,
// "a\n" gives 1 and "" gives 1 row holding "\n".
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
        // The loop stops at an empty tail after the last newline. The line > 0 test keeps one row
        // for empty text.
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

// A trigger's header as written: timing, events, table, REFERENCING, FOR EACH ROW,
// WHEN, and where its body starts.
struct TriggerHead
{
    std::string timing;
    std::vector<std::string> events;
    std::vector<std::string> columns;
    // The trigger's table as one or two name parts, with the offsets used to place errors.
    sql::Name table;
    // The names under which the body sees the new and old rows. REFERENCING can change them.
    std::string newName = "NEW", oldName = "OLD";
    bool row = false;
    std::string when;
    // The byte offset in the source where the first body token starts. createUnit stores the text
    // from here on as the trigger's body.
    size_t bodyStart = 0;
    std::string description; // the header up to the body
};

// Parses a trigger header token by token. The at() helper clamps to the last token, the end
// marker, so reading past the end keeps returning it instead of leaving the vector. Any unexpected
// word raises error 969 at its offset.
TriggerHead triggerHead(const std::string &text)
{
    using sql::Tok;
    const std::vector<sql::Token> toks = sql::tokenize(text);
    size_t i = 0;
    auto at = [&](size_t k) -> const sql::Token & { return toks[std::min(k, toks.size() - 1)]; };
    auto kw = [&](const char *w) {
        if (at(i).kw(w)) {
            ++i;
            return true;
        }
        return false;
    };
    auto want = [&](const char *w) {
        if (!kw(w))
            throw errAt(969, at(i).offset);
    };
    TriggerHead h;
    // The text must start with TRIGGER. The name token is skipped, and for a qualified name so are
    // the dot and the second part.
    want("TRIGGER");
    ++i;
    if (at(i).is(".")) {
        i += 2;
    }
    if (kw("BEFORE"))
        h.timing = "BEFORE";
    else if (kw("AFTER"))
        h.timing = "AFTER";
    else if (kw("INSTEAD")) {
        want("OF");
        h.timing = "INSTEAD OF";
    } else
        throw errAt(969, at(i).offset);
    // Events are read as a list joined by OR, in the order written. UPDATE OF collects the listed
    // columns, and any other word raises 969.
    do {
        if (kw("INSERT"))
            h.events.push_back("INSERT");
        else if (kw("DELETE"))
            h.events.push_back("DELETE");
        else if (kw("UPDATE")) {
            h.events.push_back("UPDATE");
            if (kw("OF")) {
                // The comma is consumed inside the loop condition. ++i is never zero here, so the
                // condition is just the comma test.
                do {
                    h.columns.push_back(at(i).text);
                    ++i;
                } while (at(i).is(",") && ++i);
            }
        } else
            throw errAt(969, at(i).offset);
    } while (kw("OR"));
    want("ON");
    // One-part or schema-qualified table name. The offsets are kept for errors that createUnit
    // raises later.
    h.table.parts.push_back(at(i).text);
    h.table.offsets.push_back(at(i).offset);
    ++i;
    if (at(i).is(".")) {
        h.table.parts.push_back(at(i + 1).text);
        h.table.offsets.push_back(at(i + 1).offset);
        i += 2;
    }
    // Each OLD, NEW or PARENT entry takes an optional AS and then a name. A PARENT name is written
    // to description and cleared afterwards, so it is parsed and then dropped.
    if (kw("REFERENCING")) {
        while (at(i).kw("OLD") || at(i).kw("NEW") || at(i).kw("PARENT")) {
            const std::string which = at(i).text;
            ++i;
            kw("AS");
            (which == "OLD" ? h.oldName : which == "NEW" ? h.newName : h.description) = at(i).text;
            ++i;
        }
        h.description.clear();
    }
    if (kw("FOR")) {
        want("EACH");
        want("ROW");
        h.row = true;
    }
    // WHEN must be followed by a parenthesis, otherwise error 906 is raised. The scan stops at the
    // matching close parenthesis, and when keeps the text between them, so "WHEN (NEW.X > 0)"
    // gives "NEW.X > 0".
    if (kw("WHEN")) {
        if (!at(i).is("("))
            throw errAt(906, at(i).offset);
        const size_t open = i;
        int depth = 0;
        for (; at(i).type != Tok::End; ++i) {
            if (at(i).is("("))
                ++depth;
            if (at(i).is(")") && --depth == 0)
                break;
        }
        const int from = at(open).offset + 1;
        h.when = text.substr(size_t(from), size_t(at(i).offset - from));
        ++i;
    }
    // The first token after the header, WHEN clause included, is where the body begins.
    h.bodyStart = size_t(at(i).offset);
    // DESCRIPTION: the header from the trigger's name on.
    h.description = text.substr(size_t(at(1).offset), h.bodyStart - size_t(at(1).offset));
    // The header text from the name up to the body has its trailing whitespace trimmed and ends in
    // exactly one newline. For "TRIGGER t BEFORE INSERT ON x\nBEGIN" it is "t BEFORE INSERT ON
    // x\n".
    while (!h.description.empty() && std::isspace(static_cast<unsigned char>(h.description.back())))
        h.description.pop_back();
    h.description += "\n";
    return h;
}

// A fresh scalar type of the given base, with an optional length and every other attribute left at
// its default.
plsql::TypePtr scalarType(plsql::Type::Base b, int length = 0)
{
    auto t = std::make_shared<plsql::Type>();
    t->base = b;
    t->length = length;
    return t;
}

// The row record of a table as a trigger sees it.
plsql::TypePtr rowType(const ObjectMeta &o)
{
    using plsql::Type;
    auto t = std::make_shared<Type>();
    t->base = Type::Record;
    t->name = o.name;
    for (const ColumnMeta &c : o.columns) {
        t->fields.push_back(c.name);
        // Columns whose type is not listed read as VARCHAR2. Any type starting with TIMESTAMP
        // reads as Date.
        Type::Base b = Type::Varchar2;
        if (c.type == "NUMBER" || c.type == "FLOAT")
            b = Type::Number;
        else if (c.type == "DATE" || c.type.rfind("TIMESTAMP", 0) == 0)
            b = Type::Date;
        else if (c.type == "CHAR" || c.type == "NCHAR")
            b = Type::Char;
        else if (c.type == "CLOB" || c.type == "NCLOB")
            b = Type::Clob;
        else if (c.type == "BLOB")
            b = Type::Blob;
        else if (c.type == "RAW" || c.type == "LONG RAW")
            b = Type::Raw;
        else if (c.type == "LONG")
            b = Type::Long;
        // Only character fields keep the column length. NUMBER fields take precision and scale
        // when the column has a precision, otherwise precision 0 and no scale: NUMBER(8,2) gives 8
        // and 2, plain NUMBER gives neither.
        auto f = scalarType(b, b == Type::Varchar2 || b == Type::Char ? c.length : 0);
        auto fm = std::make_shared<Type>(*f);
        fm->precision = b == Type::Number && c.precision > 0 ? c.precision : 0;
        fm->scale = b == Type::Number && c.precision > 0 ? c.scale : kNoScale;
        t->fieldTypes.push_back(fm);
    }
    return t;
}

// The compile error with the columns of its line-1 places moved left (never below 1).
OraError withFirstLineShifted(const OraError &e, int columns)
{
    const std::string mark = "ORA-06550: ";
    // A leading "ORA-06550: " is removed from the text that the rebuilt error is given.
    std::string text = e.message().substr(e.message().rfind(mark, 0) == 0 ? mark.size() : 0);
    const std::string place = "line 1, column ";
    // The next search starts one character past the place just edited, so every occurrence is
    // visited once.
    for (size_t at = text.find(place); at != std::string::npos; at = text.find(place, at + 1)) {
        const bool starts = at == 0 || (at >= mark.size() &&
                                        text.compare(at - mark.size(), mark.size(), mark) == 0);
        if (!starts)
            continue;
        const size_t digits = at + place.size();
        size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        const int column =
            std::max(1, std::atoi(text.substr(digits, end - digits).c_str()) - columns);
        text.replace(digits, end - digits, std::to_string(column));
    }
    OraError shifted(6550, text);
    shifted.more = e.more;
    shifted.isWarning = e.isWarning;
    // The parse offset moves by the same amount and never goes below 0. The warning flag and the
    // further records are carried over as they are.
    shifted.parseOffset = std::max(0, e.parseOffset - columns);
    return shifted;
}

// Compiles a trigger's body with its row records and event predicates declared;
// a WHEN condition guards the body (its NEW and OLD names become the records').
std::shared_ptr<plsql::Unit> compileTrigger(SessionImpl &s, const std::string &owner,
                                            const std::string &name, const ObjectMeta &table,
                                            const std::string &newName, const std::string &oldName,
                                            const std::string &when, const std::string &body)
{
    using plsql::Type;
    const plsql::TypePtr row = rowType(table);
    // Seeds the compiler with the new and old rows as records of the table's row type, under their
    // REFERENCING names with a leading colon, and with the three Boolean event predicates.
    const std::vector<std::pair<std::string, plsql::TypePtr>> seed = {
        {":" + newName, row},
        {":" + oldName, row},
        {"INSERTING", scalarType(Type::Boolean)},
        {"UPDATING", scalarType(Type::Boolean)},
        {"DELETING", scalarType(Type::Boolean)},
    };
    std::string text = body;
    // In the WHEN text, each identifier token spelled exactly like the new or old name gets a
    // colon before it. With default names, "NEW.X > 0" becomes ":NEW.X > 0".
    if (!when.empty()) {
        std::string cond;
        size_t last = 0;
        for (const sql::Token &t : sql::tokenize(when)) {
            if (t.type == sql::Tok::Ident && (t.text == newName || t.text == oldName)) {
                cond += when.substr(last, size_t(t.offset) - last) + ":";
                last = size_t(t.offset);
            }
        }
        cond += when.substr(last);
        // The body is wrapped in an IF on the condition, so a false condition skips the body.
        text = "BEGIN IF " + cond + " THEN " + body + "\nEND IF; END;";
    }
    TranslateContext &ctx = s.context();
    // The owner's schema is used for name resolution while compiling. The saved schema is restored
    // on every path, including both catch clauses.
    const std::string savedSchema = ctx.schema;
    ctx.schema = owner;
    std::shared_ptr<plsql::Unit> unit;
    try {
        unit = plsql::compile(s, text, &seed);
    } catch (const OraError &e) {
        ctx.schema = savedSchema;
        // The guard written before the body is not the user's text: positions on the
        // body's first line are counted from the body, as the server counts them.
        const size_t guard = text.size() - body.size() - std::string("\nEND IF; END;").size();
        // guard is the length of "BEGIN IF " + cond + " THEN ". With cond ":NEW.X > 0" it is 9 +
        // 10 + 6 = 25 columns, which are taken off line-1 positions. Without a WHEN clause the
        // error passes through unchanged.
        if (when.empty() || e.code() != 6550 || guard == 0)
            throw;
        throw withFirstLineShifted(e, int(guard));
    } catch (...) {
        ctx.schema = savedSchema;
        throw;
    }
    ctx.schema = savedSchema;
    // The compiled body is labelled as a trigger with its owner and name, which calls such as
    // display() use in messages.
    unit->kind = "TRIGGER";
    unit->owner = owner;
    unit->name = name;
    return unit;
}

// Replaces a unit's error rows, numbered from 1, and sets its status to VALID only when the list
// is empty. Unlike the same writes in compileObject, nothing here absorbs lock errors.
void storeErrors(sqlite3 *db, int64_t id, const std::vector<ErrorRow> &errors)
{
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
    Stmt up(db, "UPDATE vx_object SET status=?2 WHERE object_id=?1");
    up.bind(1, id).bind(2, std::string(errors.empty() ? "VALID" : "INVALID"));
    up.run();
}

// Compiles a stored trigger again, keeping its status and errors.
std::shared_ptr<plsql::Unit> compileTriggerObject(SessionImpl &s, Catalog &catalog, int64_t id)
{
    sqlite3 *db = s.conn();
    Stmt q(db, "SELECT o.owner, o.name, t.table_id, t.new_name, t.old_name, t.when_clause, t.body "
               "FROM vx_trigger t JOIN vx_object o ON o.object_id = t.object_id "
               "WHERE t.object_id=?1");
    q.bind(1, id);
    if (!q.step())
        return nullptr;
    auto table = catalog.objectById(q.i64(2));
    // A trigger whose table no longer resolves returns null, and its errors and status are left
    // untouched.
    if (!table)
        return nullptr;
    std::vector<ErrorRow> errors;
    std::shared_ptr<plsql::Unit> unit;
    try {
        // A NULL when_clause is passed as an empty string, so the body compiles without the IF
        // guard.
        unit = compileTrigger(s, q.str(0), q.str(1), *table, q.str(3), q.str(4),
                              q.isNull(5) ? std::string() : q.str(5), q.str(6));
    } catch (const OraError &e) {
        errors = errorRows(e);
    }
    storeErrors(db, id, errors);
    if (unit) {
        Stmt dd(db, "DELETE FROM vx_dependency WHERE object_id=?1");
        dd.bind(1, id);
        dd.run();
        std::set<int64_t> deps = unit->depends;
        // Besides what the body references, the trigger always depends on its table.
        deps.insert(table->id);
        for (int64_t ref : deps) {
            Stmt dep(db, "INSERT OR IGNORE INTO vx_dependency(object_id, referenced_id) "
                         "VALUES(?1, ?2)");
            dep.bind(1, id).bind(2, ref);
            dep.run();
        }
    }
    return unit;
}

// A type reference in a TYPE's source at token k: NAME [(n [, s])], with its sizes;
// k moves past it.
std::string typeReference(const std::vector<sql::Token> &toks, size_t &k, int64_t &length,
                          int64_t &precision, int64_t &scale)
{
    auto at = [&](size_t n) -> const sql::Token & { return toks[std::min(n, toks.size() - 1)]; };
    std::string name = at(k).text;
    ++k;
    // A qualified name keeps only its last part, so "OWNER.ADDR_T" gives "ADDR_T".
    if (at(k).is(".")) {
        name = at(k + 1).text;
        k += 2;
    }
    if (name == "VARCHAR")
        name = "VARCHAR2";
    length = precision = scale = 0;
    // The first number is NUMBER's precision or any other type's length. A second number is
    // NUMBER's scale and is ignored for other types. Anything else up to the closing parenthesis,
    // such as "CHAR(10 BYTE)", is skipped. NUMBER(8,2) gives precision 8 and scale 2, and
    // VARCHAR2(30) gives length 30.
    if (at(k).is("(")) {
        const int64_t a = std::atoll(at(k + 1).text.c_str());
        k += 2;
        int64_t b = 0;
        if (at(k).is(",")) {
            b = std::atoll(at(k + 1).text.c_str());
            k += 2;
        }
        while (!at(k).is(")") && at(k).type != sql::Tok::End)
            ++k;
        ++k;
        if (name == "NUMBER") {
            precision = a;
            scale = b;
        } else {
            length = a;
        }
    }
    return name;
}

// What a TYPE's text declares: an object's attributes and methods, or a collection's
// kind, bound and element type.
void storeTypeItems(sqlite3 *db, int64_t id, const std::string &text)
{
    Stmt del(db, "DELETE FROM vx_type_item WHERE object_id=?1");
    del.bind(1, id);
    del.run();
    std::vector<sql::Token> toks;
    // Text that does not tokenize leaves the type without items, because its old rows are already
    // deleted.
    try {
        toks = sql::tokenize(text);
    } catch (const OraError &) {
        return;
    }
    auto at = [&](size_t k) -> const sql::Token & { return toks[std::min(k, toks.size() - 1)]; };
    // Tokens 0 and 1 are expected to be TYPE and the name. A qualified name and an AUTHID clause
    // are skipped before AS or IS, and without AS or IS nothing is stored.
    size_t i = 2; // after TYPE name
    if (at(i).is("."))
        i += 2;
    if (at(i).kw("AUTHID"))
        i += 2;
    if (!at(i).kw("AS") && !at(i).kw("IS"))
        return;
    ++i;
    auto item = [&](const char *kind, int pos, const std::string &name, const std::string &type,
                    int64_t length, int64_t precision, int64_t scale, const std::string &detail,
                    int64_t params, int64_t results) {
        // Rows are keyed by (object_id, kind, position), so a repeated position replaces the
        // earlier row.
        Stmt ins(db, "INSERT OR REPLACE INTO vx_type_item VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,"
                     "?11)");
        ins.bind(1, id).bind(2, std::string(kind)).bind(3, int64_t(pos)).bind(4, name);
        ins.bind(5, type);
        if (length > 0)
            ins.bind(6, length);
        else
            ins.bindNull(6);
        // Precision and scale are stored only when a precision was given. A type without precision
        // stores NULL for both.
        if (precision > 0)
            ins.bind(7, precision).bind(8, scale);
        else
            ins.bindNull(7).bindNull(8);
        ins.bind(9, detail).bind(10, params).bind(11, results);
        ins.run();
    };
    auto typeAt = [&](size_t &k, int64_t &length, int64_t &precision, int64_t &scale) {
        return typeReference(toks, k, length, precision, scale);
    };
    int64_t len = 0, prec = 0, scale = 0;
    // An object type records an O row at position 0. Attributes (A) and methods (M) are then
    // numbered separately from 1, in the order declared.
    if (at(i).kw("OBJECT")) {
        item("O", 0, "", "OBJECT", 0, 0, 0, "", 0, 0);
        ++i;
        if (!at(i).is("("))
            return;
        ++i;
        int attr = 0, method = 0;
        while (at(i).type != sql::Tok::End && !at(i).is(")")) {
            std::string kind = "PUBLIC";
            // Modifiers are skipped. MAP or ORDER becomes the method's detail, and every other
            // method is PUBLIC.
            while (at(i).kw("MEMBER") || at(i).kw("STATIC") || at(i).kw("MAP") ||
                   at(i).kw("ORDER") || at(i).kw("CONSTRUCTOR") || at(i).kw("NOT") ||
                   at(i).kw("FINAL") || at(i).kw("INSTANTIABLE") || at(i).kw("OVERRIDING")) {
                if (at(i).kw("MAP") || at(i).kw("ORDER"))
                    kind = at(i).text;
                ++i;
            }
            if (at(i).kw("FUNCTION") || at(i).kw("PROCEDURE")) {
                const bool function = at(i).kw("FUNCTION");
                const std::string name = at(i + 1).text;
                i += 2;
                // The parameter count includes SELF. Starting at 1, each top-level comma adds one
                // and a parameter list adds one more. "MEMBER FUNCTION f(a NUMBER, b NUMBER)
                // RETURN NUMBER" counts 1 + 1 + 1 = 3, and a method without parentheses counts 1.
                int64_t params = 1; // SELF
                if (at(i).is("(")) {
                    int depth = 0;
                    for (; at(i).type != sql::Tok::End; ++i) {
                        if (at(i).is("("))
                            ++depth;
                        else if (at(i).is(")") && --depth == 0)
                            break;
                        else if (depth == 1 && at(i).is(","))
                            ++params;
                    }
                    ++params;
                    ++i;
                }
                if (function && at(i).kw("RETURN")) {
                    ++i;
                    // The return type is parsed only to move past it. Its name and sizes are not
                    // stored with the method.
                    typeAt(i, len, prec, scale);
                }
                item("M", ++method, name, function ? "FUNCTION" : "PROCEDURE", 0, 0, 0, kind,
                     params, function ? 1 : 0);
            } else {
                const std::string name = at(i).text;
                ++i;
                const std::string type = typeAt(i, len, prec, scale);
                item("A", ++attr, name, type, len, prec, scale, "", 0, 0);
            }
            // Skips the rest of the item, such as a DEFAULT clause, up to a comma or closing
            // parenthesis at depth 0. Parentheses inside the item do not end it.
            int depth = 0;
            while (at(i).type != sql::Tok::End &&
                   !(depth == 0 && (at(i).is(",") || at(i).is(")")))) {
                if (at(i).is("("))
                    ++depth;
                if (at(i).is(")"))
                    --depth;
                ++i;
            }
            if (at(i).is(","))
                ++i;
        }
        return;
    }
    std::string coll;
    int64_t bound = 0;
    // TABLE OF or VARRAY/VARYING ARRAY(n) OF. The bound is read from the token after "(", and
    // three tokens are then skipped as "( n )". Any other form stores nothing more.
    if (at(i).kw("TABLE")) {
        coll = "TABLE";
        ++i;
    } else if (at(i).kw("VARRAY") || at(i).kw("VARYING")) {
        coll = "VARYING ARRAY";
        ++i;
        if (at(i).kw("ARRAY"))
            ++i;
        if (at(i).is("(")) {
            bound = std::atoll(at(i + 1).text.c_str());
            i += 3;
        }
    } else {
        return;
    }
    if (!at(i).kw("OF"))
        return;
    ++i;
    const std::string elem = typeAt(i, len, prec, scale);
    // The collection row keeps its kind as name, the element type with its sizes, and the bound as
    // detail text. A TABLE has no bound and an empty detail.
    item("C", 0, coll, elem, len, prec, scale, bound ? std::to_string(bound) : "", 0, 0);
}

// The SQLite triggers that hand each changed row of a table to its row triggers.
void rebuildRowHooks(SessionImpl &s, Catalog &catalog, int64_t tableId)
{
    sqlite3 *db = s.conn();
    // The three hooks are named after the table id and dropped first, so each call reflects the
    // current triggers. When the table is gone, is not a TABLE, or has no row trigger for an
    // event, that hook stays dropped.
    const std::string base = "vxut" + std::to_string(tableId);
    for (const char *e : {"_i", "_u", "_d"})
        execSql(db, "DROP TRIGGER IF EXISTS " + base + e);
    // Events of all row-level triggers on the table are joined into one string. Disabled triggers
    // count too, because the status is not filtered here.
    Stmt q(db, "SELECT events FROM vx_trigger WHERE table_id=?1 AND row_level=1");
    q.bind(1, tableId);
    std::string events;
    while (q.step())
        events += " " + q.str(0);
    auto table = catalog.objectById(tableId);
    if (!table || table->type != "TABLE")
        return;
    std::string oldCols, newCols;
    for (const ColumnMeta &c : table->columns) {
        oldCols += ", OLD." + storageColumn(c.id);
        newCols += ", NEW." + storageColumn(c.id);
    }
    // NULLs stand in for the missing side, so each call passes 4 + 2n arguments: id, event, old
    // RID, new RID, then n old and n new values. For a two-column table, the insert hook calls
    // vx_fire_row(id, 'I', NULL, NEW.RID, NULL, NULL, NEW.c1, NEW.c2).
    std::string nulls;
    for (size_t k = 0; k < table->columns.size(); ++k)
        nulls += ", NULL";
    const std::string t = storageTable(tableId);
    const std::string id = std::to_string(tableId);
    if (events.find("INSERT") != std::string::npos)
        execSql(db, "CREATE TRIGGER " + base + "_i AFTER INSERT ON " + t +
                        " FOR EACH ROW BEGIN SELECT vx_fire_row(" + id + ", 'I', NULL, NEW.RID" +
                        nulls + newCols + "); END");
    if (events.find("UPDATE") != std::string::npos)
        execSql(db, "CREATE TRIGGER " + base + "_u AFTER UPDATE ON " + t +
                        " FOR EACH ROW BEGIN SELECT vx_fire_row(" + id + ", 'U', OLD.RID, NEW.RID" +
                        oldCols + newCols + "); END");
    if (events.find("DELETE") != std::string::npos)
        execSql(db, "CREATE TRIGGER " + base + "_d AFTER DELETE ON " + t +
                        " FOR EACH ROW BEGIN SELECT vx_fire_row(" + id + ", 'D', OLD.RID, NULL" +
                        oldCols + nulls + "); END");
}

} // namespace

// CREATE [OR REPLACE] of a procedure, function, package, trigger or type: its source
// stored, then compiled.
void plsql::UnitStore::createUnit(const sql::Statement &s, const std::string &owner,
                                  const std::string &name)
{
    TranslateContext &ctx = m_session.context();
    const std::string &type = s.unitType;
    m_session.ddl().ownerFor(s.object, privilegeFor(type));
    const int ns = unitNamespace(type);
    int64_t id = 0;
    // An existing unit of the same namespace needs OR REPLACE and the same type, otherwise error
    // 955 is raised. A replaced unit keeps its object id and has its times updated, and everything
    // depending on it is invalidated.
    if (auto old = findUnit(m_session.conn(), owner, name, ns)) {
        if (!s.orReplace || old->type != type)
            throw errAt(955, s.object.offset());
        id = old->id;
        vxsim::Stmt up(m_session.conn(),
                       "UPDATE vx_object SET last_ddl_time=?2, spec_time=?2 WHERE object_id=?1");
        up.bind(1, id).bind(2, nowText());
        up.run();
        invalidateDependants(m_session.conn(), id);
    } else {
        // A unit in namespace 1 may not take the name of any other catalog object of the owner,
        // such as a table or a view.
        if (ns == 1 && m_session.catalog().object(owner, name))
            throw errAt(955, s.object.offset());
        id = m_session.ddl().newObject(owner, name, type, ns);
        // A new unit starts with the vx_unit defaults, debuginfo 'F' and stamp 0.
        vxsim::Stmt ins(m_session.conn(), "INSERT OR IGNORE INTO vx_unit(object_id) VALUES(?1)");
        ins.bind(1, id);
        ins.run();
    }
    // The source is stored before any compilation, because compileObject and compileTriggerObject
    // read it back from vx_source.
    storeSource(m_session.conn(), id, s.unitSource);
    if (type == "TRIGGER") {
        const TriggerHead h = triggerHead(s.unitSource);
        ObjectMeta table = resolveObject(ctx, h.table);
        if (table.type != "TABLE" && table.type != "VIEW")
            throw errAt(942, h.table.offset());
        // A view requires an INSTEAD OF trigger and a table forbids one, raising 25001 or 25002 at
        // the table name.
        if ((table.type == "VIEW") != (h.timing == "INSTEAD OF"))
            throw errAt(table.type == "VIEW" ? 25001 : 25002, h.table.offset());
        std::set<int64_t> seg{table.id};
        if (table.type == "TABLE")
            m_session.ensureSegments(seg);
        std::string events, cols;
        // Events are joined as "INSERT OR UPDATE". Columns are joined by commas without spaces,
        // which is how tableTriggers splits them again.
        for (const std::string &e : h.events)
            events += (events.empty() ? "" : " OR ") + e;
        for (const std::string &c : h.columns)
            cols += (cols.empty() ? "" : ",") + c;
        // The coalesce keeps an existing trigger's status across CREATE OR REPLACE, so a disabled
        // trigger stays disabled. A new trigger starts ENABLED.
        vxsim::Stmt ins(m_session.conn(),
                        "INSERT OR REPLACE INTO vx_trigger(object_id, table_id, timing, events, "
                        "update_columns, row_level, new_name, old_name, when_clause, status, "
                        "description, body) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,"
                        "coalesce((SELECT status FROM vx_trigger WHERE object_id=?1), 'ENABLED'),"
                        "?10,?11)");
        ins.bind(1, id).bind(2, table.id).bind(3, h.timing).bind(4, events);
        if (cols.empty())
            ins.bindNull(5);
        else
            ins.bind(5, cols);
        ins.bind(6, int64_t(h.row)).bind(7, h.newName).bind(8, h.oldName);
        if (h.when.empty())
            ins.bindNull(9);
        else
            ins.bind(9, h.when);
        // The stored body is the source from bodyStart to the end, which is the text
        // compileTriggerObject compiles.
        ins.bind(10, h.description).bind(11, s.unitSource.substr(h.bodyStart));
        ins.run();
        // A trigger that does not compile is still created, stored INVALID, with warning 24344.
        if (!compileTriggerObject(m_session, m_session.catalog(), id)) {
            m_session.ddl().warn(24344);
        }
        // The table's row hooks are rebuilt after every trigger creation, so a new row trigger
        // starts firing on the next changed row.
        rebuildRowHooks(m_session, m_session.catalog(), table.id);
        return;
    }
    // Type items come from the text itself, so schemaType can describe the type whether or not it
    // compiles.
    if (type == "TYPE")
        storeTypeItems(m_session.conn(), id, s.unitSource);
    // Bumping stamp changes the unit's version string, so a session's cached compilation of it
    // misses in storedUnit.
    vxsim::Stmt stamp(m_session.conn(), "UPDATE vx_unit SET stamp = stamp + 1 WHERE object_id=?1");
    stamp.bind(1, id);
    stamp.run();
    // Only these types warn on failure. For other types compileObject returns null even when
    // nothing failed.
    if (!compileObject(m_session, id) &&
        (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "PACKAGE BODY" ||
         type == "TYPE BODY")) {
        m_session.ddl().warn(24344);
    }
    // A package header compiled again leaves its body to be compiled on next use.
}

void plsql::UnitStore::unitDdl(const sql::Statement &s)
{
    using T = sql::StmtType;
    TranslateContext &ctx = m_session.context();
    // A one-part name belongs to the session's schema. With two or more parts, the first part is
    // the owner.
    const std::string owner = s.object.parts.size() >= 2 ? s.object.parts[0] : m_session.schema();
    const std::string name = s.object.last();
    // The session that changes a package starts it afresh on its next use; other
    // sessions learn of it through ORA-04068.
    if (auto spec = findUnit(m_session.conn(), owner, name, 1); spec && spec->type == "PACKAGE")
        packages.erase(spec->id);
    // CREATE goes to createUnit. The session's package state has already been dropped above, for
    // every statement that reaches this method.
    if (s.type == T::CreatePlsql) {
        createUnit(s, owner, name);
        return;
    }
    // Sets the status of every trigger on the table at once. The action gets a "D" added, so
    // "ENABLE" stores "ENABLED". Changing another owner's table needs ALTER ANY TABLE.
    if (s.type == T::AlterPlsql && s.unitType == "TABLE") {
        ObjectMeta table = resolveObject(ctx, s.object);
        if (table.type != "TABLE")
            throw errAt(942, s.object.offset());
        if (table.owner != m_session.userName() && !ctx.has("ALTER ANY TABLE"))
            throw errAt(1031, s.object.offset());
        vxsim::Stmt up(m_session.conn(), "UPDATE vx_trigger SET status=?2 WHERE table_id=?1");
        up.bind(1, table.id).bind(2, s.alterAction + "D");
        up.run();
        return;
    }
    const std::string type = s.type == T::Drop ? s.objectType : s.unitType;
    auto unit = findUnit(m_session.conn(), owner, name, unitNamespace(type));
    // A missing unit, or one of another type, raises 4080 for triggers and 4043 otherwise.
    if (!unit || (unit->type != type &&
                  !(type == "PACKAGE" && s.type == T::AlterPlsql && unit->type == "PACKAGE"))) {
        if (type == "TRIGGER")
            throw errAt(4080, s.object.offset(), {name});
        throw errAt(4043, s.object.offset(), {name});
    }
    // Working on another owner's unit needs DROP ANY or ALTER ANY plus the privilege word, for
    // example ALTER ANY PROCEDURE for a package body.
    if (owner != m_session.userName() &&
        !ctx.has((s.type == T::Drop ? "DROP ANY " : "ALTER ANY ") + privilegeFor(type)))
        throw errAt(1031, s.object.offset());
    if (type == "TRIGGER") {
        vxsim::Stmt q(m_session.conn(), "SELECT table_id FROM vx_trigger WHERE object_id=?1");
        q.bind(1, unit->id);
        // table is 0 when the trigger has no vx_trigger row. Dropping it then rebuilds nothing,
        // because no table has id 0.
        const int64_t table = q.step() ? q.i64(0) : 0;
        if (s.type == T::Drop) {
            // Dropping a trigger deletes its catalog rows and then rebuilds its table's hooks,
            // which no longer include it.
            for (const char *t :
                 {"vx_source", "vx_error", "vx_trigger", "vx_dependency", "vx_object"}) {
                vxsim::Stmt d(m_session.conn(),
                              std::string("DELETE FROM ") + t + " WHERE object_id=?1");
                d.bind(1, unit->id);
                d.run();
            }
            rebuildRowHooks(m_session, m_session.catalog(), table);
        } else if (s.alterAction == "COMPILE") {
            if (!compileTriggerObject(m_session, m_session.catalog(), unit->id)) {
                m_session.ddl().warn(24344);
            }
        } else {
            // ENABLE or DISABLE becomes ENABLED or DISABLED for this trigger alone.
            vxsim::Stmt up(m_session.conn(), "UPDATE vx_trigger SET status=?2 WHERE object_id=?1");
            up.bind(1, unit->id).bind(2, s.alterAction + "D");
            up.run();
        }
        return;
    }
    if (s.type == T::Drop) {
        // Dropping a package or type also drops its body. Each id's dependants are invalidated
        // before its rows are deleted.
        std::vector<int64_t> ids{unit->id};
        if (type == "PACKAGE" || type == "TYPE")
            if (auto body = findUnit(m_session.conn(), owner, name, 2))
                ids.push_back(body->id);
        for (int64_t id : ids) {
            invalidateDependants(m_session.conn(), id);
            for (const char *t : {"vx_source", "vx_error", "vx_argument", "vx_unit",
                                  "vx_dependency", "vx_type_item", "vx_object"}) {
                vxsim::Stmt d(m_session.conn(),
                              std::string("DELETE FROM ") + t + " WHERE object_id=?1");
                d.bind(1, id);
                d.run();
            }
        }
        return;
    }
    // ALTER actions other than COMPILE do nothing for these units.
    if (s.alterAction != "COMPILE")
        return;
    std::vector<int64_t> ids;
    // An empty compileWhat or PACKAGE compiles the spec and then the body. BODY compiles the body
    // alone, and any other word compiles only the header. ALTER PACKAGE p COMPILE therefore
    // compiles both, spec first.
    if (s.compileWhat != "BODY")
        ids.push_back(unit->id);
    const bool headerOnly =
        !s.compileWhat.empty() && s.compileWhat != "PACKAGE" && s.compileWhat != "BODY";
    if (type == "PACKAGE" && !headerOnly)
        if (auto body = findUnit(m_session.conn(), owner, name, 2))
            ids.push_back(body->id);
    bool ok = true;
    for (int64_t id : ids) {
        vxsim::Stmt up(m_session.conn(),
                       "UPDATE vx_object SET last_ddl_time=?2, spec_time=?2 WHERE object_id=?1");
        up.bind(1, id).bind(2, nowText());
        up.run();
        // The upsert records whether debug info was asked for and bumps stamp, so cached
        // compilations miss.
        vxsim::Stmt dbg(m_session.conn(),
                        "INSERT INTO vx_unit(object_id, debuginfo) VALUES(?1, ?2) "
                        "ON CONFLICT(object_id) DO UPDATE SET debuginfo=?2, stamp=stamp + 1");
        dbg.bind(1, id).bind(2, std::string(s.compileDebug ? "T" : "F"));
        dbg.run();
        // A failure warns only for procedures, functions and packages. For ALTER PACKAGE that
        // includes a failing body, since type is PACKAGE for both ids.
        if (!compileObject(m_session, id) &&
            (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE"))
            ok = false;
    }
    if (!ok) {
        m_session.ddl().warn(24344);
    }
}

namespace plsql {

// The static_cast relies on the session's units() object being the UnitStore that makeUnitStore
// creates.
UnitStore &sessionUnits(SessionImpl &session)
{
    return static_cast<UnitStore &>(session.units());
}

std::unique_ptr<UnitRuntime> makeUnitStore(SessionImpl &session)
{
    return std::make_unique<UnitStore>(session);
}

std::unique_ptr<StatementTriggers> UnitStore::statementTriggers(const sql::Statement &s,
                                                                int64_t table)
{
    return std::make_unique<DmlTriggers>(m_session, s, table);
}

// True only for OBJECT types, which schemaType builds as records. Collection types and unknown
// names give false.
bool UnitStore::isObjectType(const std::string &owner, const std::string &name)
{
    const TypePtr t = schemaType(m_session, owner, name);
    return t && t->base == Type::Record;
}

decltype(TranslateContext::storedFunction) UnitStore::storedFunctionHook()
{
    return plsql::storedFunctionHook(m_session);
}

decltype(TranslateContext::objectMember) UnitStore::objectMemberHook()
{
    return plsql::objectMemberHook(m_session);
}

// Returns the session's compiled form of a callable unit, compiling on demand. The cache is keyed
// by the spec's id and holds while the combined version matches and the spec and any body are
// VALID. On failure, *invalid is set, when given, and null is returned.
std::shared_ptr<Unit> storedUnit(SessionImpl &session, const std::string &owner,
                                 const std::string &name, bool *invalid)
{
    sqlite3 *db = session.conn();
    auto row = findUnit(db, owner, name, 1);
    // Only procedures, functions, packages and types are callable. Bodies and triggers give null
    // without setting *invalid.
    if (!row || (row->type != "PROCEDURE" && row->type != "FUNCTION" && row->type != "PACKAGE" &&
                 row->type != "TYPE"))
        return nullptr;
    UnitStore &su = sessionUnits(session);
    auto body =
        row->type == "PACKAGE" || row->type == "TYPE" ? findUnit(db, owner, name, 2) : std::nullopt;
    // A type without a body gives null, and *invalid stays unset.
    if (row->type == "TYPE" && !body)
        return nullptr;
    // The version joins the spec's and body's "last_ddl_time#stamp" strings with "/", so a change
    // to either one misses the cache.
    const std::string version = row->version + (body ? "/" + body->version : std::string());
    auto it = su.units.find(row->id);
    if (it != su.units.end() && it->second.unit && it->second.unit->version == version &&
        row->status == "VALID" && (!body || body->status == "VALID"))
        return it->second.unit;
    // Compiled again: an INVALID unit on its next use, a changed one always.
    std::shared_ptr<Unit> unit;
    // An invalid spec is compiled first. If it still fails, the call reports invalid and stops,
    // without trying the body.
    if (row->status != "VALID") {
        if (!compileObject(session, row->id)) {
            if (invalid)
                *invalid = true;
            return nullptr;
        }
    }
    // The body is compiled whenever the cache misses, and its catalog rows are written each time.
    // The body's unit includes its spec's declarations.
    if (body)
        unit = compileObject(session, body->id);
    if (!unit) {
        // A package whose body is missing or does not compile still has its
        // declarations: calls into it fail when they run (ORA-04063).
        try {
            // Without a usable body, the spec alone is compiled. This is also the path for
            // standalone procedures and functions, which have no body.
            unit = compileStored(session, row->type, owner, sourceText(db, row->id));
        } catch (const OraError &) {
            if (invalid)
                *invalid = true;
            return nullptr;
        }
    }
    unit->objectId = row->id;
    unit->version = version;
    // The entry under the spec's id replaces any older compilation.
    su.units[row->id] = {unit, 0};
    return unit;
}

} // namespace plsql

namespace {

// Converts a SQLite value into a PL/SQL value, guided by an optional type. NULL gives the default
// Val. Integers and doubles convert directly. A blob is decoded as an object only when a record
// type is expected and the blob carries the object marker.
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
        if (t && t->base == Type::Record && plsql::isObjectBlob(out.s))
            return plsql::decodeObject(out.s, t);
        return out;
    default:
        break;
    }
    std::string text(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                     size_t(sqlite3_value_bytes(v)));
    // Text for a number type becomes an integer when it fits int64, otherwise a decimal. Text that
    // does not parse as a number falls through to plain text.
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
    // Text for a date is kept as is, but tagged Date.
    if (t && t->base == Type::Date) {
        out.k = Val::Date;
        out.s = std::move(text);
        return out;
    }
    return Val::text(std::move(text));
}

void plcall(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *session = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    plsql::UnitStore &su = plsql::sessionUnits(*session);
    // The first argument indexes su.sqlCalls, which the translation hooks fill. An index outside
    // that list returns error 6508 to SQLite.
    const int64_t key = sqlite3_value_int64(argv[0]);
    if (key < 0 || size_t(key) >= su.sqlCalls.size()) {
        sqlite3_result_error(ctx, oraError(6508).message().c_str(), -1);
        return;
    }
    // The entry is copied, so its unit stays held for the whole call even if sqlCalls grows
    // meanwhile.
    const plsql::UnitStore::SqlCall call = su.sqlCalls[size_t(key)];
    // A member function of a NULL object is NULL in SQL.
    if (argc > 1 && !call.sp->params.empty() && call.sp->params[0].name == "SELF" &&
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQL arguments 1..argc-1 map to the subprogram's parameters in order, each converted by that
    // parameter's type.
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
    // Results map back to SQL values. Decimals go back as text, records as encoded object blobs,
    // and collections as NULL. A Boolean result is a 6550 error, because a SQL value cannot hold
    // one.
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
    case plsql::Val::Dec: {
        const std::string t = r.dec.toString();
        sqlite3_result_text(ctx, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case plsql::Val::Bool:
        sqlite3_result_error(ctx, oraError(6550).message().c_str(), -1);
        break;
    case plsql::Val::Bytes:
        sqlite3_result_blob(ctx, r.s.data(), int(r.s.size()), SQLITE_TRANSIENT);
        break;
    case plsql::Val::Rec: {
        const std::string b = plsql::encodeObject(r, call.sp->ret);
        sqlite3_result_blob(ctx, b.data(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case plsql::Val::Coll:
        sqlite3_result_null(ctx);
        break;
    default:
        sqlite3_result_text(ctx, r.s.c_str(), int(r.s.size()), SQLITE_TRANSIENT);
        break;
    }
}

// Describes a PL/SQL type as a SQL column type for the translator. Anything unlisted, a null type
// included, is VARCHAR2 of size 4000. A CHAR without length is size 1, and a record with an owner
// names its object type as "OWNER.NAME".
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
        o.size = t->length ? t->length : 1;
        break;
    case plsql::Type::Varchar2:
        o.size = t->length ? t->length : 4000;
        break;
    case plsql::Type::Record:
        if (!t->owner.empty())
            o.object = t->owner + "." + t->name;
        break;
    default:
        break;
    }
    return o;
}

// ---- object values in SQL ------------------------------------------------------------

const char kObjectMagic[4] = {'\x02', 'V', 'X', 'O'};

// An object blob starts with the 4-byte marker. Any shorter blob, or one with other leading bytes,
// is plain bytes.
bool isObjectBlobView(std::string_view b)
{
    return b.size() >= 4 && b.substr(0, 4) == std::string_view(kObjectMagic, 4);
}

// Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
void putU32(std::string &out, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xFF);
}

// Reads a little-endian value at pos and moves past it. It returns false, leaving pos alone, when
// fewer than 4 bytes remain.
bool getU32(std::string_view in, size_t &pos, uint32_t &n)
{
    if (pos + 4 > in.size())
        return false;
    n = 0;
    for (int i = 0; i < 4; ++i)
        n |= uint32_t(static_cast<unsigned char>(in[pos + size_t(i)])) << (8 * i);
    pos += 4;
    return true;
}

// A tagged payload: the tag byte, a 4-byte length, then the bytes.
void putBytes(std::string &out, char tag, std::string_view b)
{
    out += tag;
    putU32(out, uint32_t(b.size()));
    out.append(b);
}

// The tag byte followed by 8 little-endian bytes. Doubles pass through here as their raw bits.
void put64(std::string &out, char tag, uint64_t n)
{
    out += tag;
    for (int i = 0; i < 8; ++i)
        out += char((n >> (8 * i)) & 0xFF);
}

// The header of an object blob: the marker, the type name's length, the name, and the attribute
// count.
std::string objectHeader(const std::string &name, uint32_t count)
{
    std::string out(kObjectMagic, 4);
    putU32(out, uint32_t(name.size()));
    out += name;
    putU32(out, count);
    return out;
}

// One attribute as stored: its tag and payload.
struct Attr
{
    char tag = 'N';
    std::string_view bytes;
    uint64_t bits = 0;
};

// Checks every length against the blob before reading. A count larger than the blob is rejected
// before the loop runs. Truncated data or an unknown tag gives false, and the attributes read so
// far stay appended to attrs.
bool readObject(std::string_view in, std::string &name, std::vector<Attr> &attrs)
{
    if (in.size() < 4 || in.substr(0, 4) != std::string_view(kObjectMagic, 4))
        return false;
    size_t pos = 4;
    uint32_t n = 0, count = 0;
    if (!getU32(in, pos, n) || pos + n > in.size())
        return false;
    name.assign(in.substr(pos, n));
    pos += n;
    if (!getU32(in, pos, count) || count > in.size())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (pos >= in.size())
            return false;
        Attr a;
        a.tag = in[pos++];
        if (a.tag == 'I' || a.tag == 'R') {
            if (pos + 8 > in.size())
                return false;
            for (int k = 0; k < 8; ++k)
                a.bits |= uint64_t(static_cast<unsigned char>(in[pos + size_t(k)])) << (8 * k);
            pos += 8;
        } else if (a.tag == 'T' || a.tag == 'B') {
            if (!getU32(in, pos, n) || pos + n > in.size())
                return false;
            a.bytes = in.substr(pos, n);
            pos += n;
        } else if (a.tag != 'N') {
            return false;
        }
        attrs.push_back(a);
    }
    return true;
}

// Returns one stored attribute as a SQL value. An R attribute's bits are copied back into a
// double, and N gives NULL.
void resultAttr(sqlite3_context *ctx, const Attr &a)
{
    switch (a.tag) {
    case 'I':
        sqlite3_result_int64(ctx, int64_t(a.bits));
        break;
    case 'R': {
        double d;
        std::memcpy(&d, &a.bits, sizeof d);
        sqlite3_result_double(ctx, d);
        break;
    }
    case 'T':
        sqlite3_result_text(ctx, a.bytes.data(), int(a.bytes.size()), SQLITE_TRANSIENT);
        break;
    case 'B':
        sqlite3_result_blob(ctx, a.bytes.data(), int(a.bytes.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_result_null(ctx);
    }
}

// vx_obj(name, attr...): an object built by its type's constructor.
void objBuild(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The first argument is the type name and every further argument becomes one attribute, so the
    // count is argc - 1.
    std::string out =
        objectHeader(std::string(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))),
                     uint32_t(argc - 1));
    for (int i = 1; i < argc; ++i) {
        sqlite3_value *v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            put64(out, 'I', uint64_t(sqlite3_value_int64(v)));
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof d);
            put64(out, 'R', bits);
            break;
        }
        case SQLITE_TEXT:
            // Empty text is stored as N, so '' reads back as NULL.
            if (sqlite3_value_bytes(v) == 0)
                out += 'N';
            else
                putBytes(out, 'T',
                         std::string_view(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                          size_t(sqlite3_value_bytes(v))));
            break;
        case SQLITE_BLOB:
            putBytes(out, 'B',
                     std::string_view(static_cast<const char *>(sqlite3_value_blob(v)),
                                      size_t(sqlite3_value_bytes(v))));
            break;
        default:
            out += 'N';
        }
    }
    sqlite3_result_blob(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// A value that is not a blob gives an empty view, which readObject rejects.
std::string_view blobArg(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB)
        return {};
    return {static_cast<const char *>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v))};
}

// vx_attr(object, index): an attribute; NULL of a NULL object.
void objAttr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    std::string name;
    std::vector<Attr> attrs;
    const int64_t i = sqlite3_value_int64(argv[1]);
    // The index is 0-based. An unreadable object, or an index outside its attributes, gives NULL.
    if (!readObject(blobArg(argv[0]), name, attrs) || i < 0 || size_t(i) >= attrs.size()) {
        sqlite3_result_null(ctx);
        return;
    }
    resultAttr(ctx, attrs[size_t(i)]);
}

std::string objectText(std::string_view bytes)
{
    std::string name;
    std::vector<Attr> attrs;
    if (!readObject(bytes, name, attrs))
        return {};
    std::string out = name + "(";
    for (size_t i = 0; i < attrs.size(); ++i) {
        const Attr &a = attrs[i];
        out += i ? ", " : "";
        switch (a.tag) {
        case 'I':
            out += std::to_string(int64_t(a.bits));
            break;
        case 'R': {
            double d;
            std::memcpy(&d, &a.bits, sizeof d);
            out += ora::formatNumber(d);
            break;
        }
        case 'T': {
            ora::Decimal dec;
            if (ora::parseNumber(a.bytes, dec))
                out += dec.toOracleText();
            else
                out += "'" + std::string(a.bytes) + "'";
            break;
        }
        case 'B':
            out += isObjectBlobView(a.bytes) ? objectText(a.bytes) : std::string("<raw>");
            break;
        default:
            out += "NULL";
        }
    }
    return out + ")";
}

// vx_objtext(object): the constructor's text a client sees, NAME(attr, ...).
void objText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // An empty rendering, meaning the value was not a readable object, becomes NULL.
    const std::string t = objectText(blobArg(argv[0]));
    if (t.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
}

} // namespace

namespace {
void fireRow(sqlite3_context *ctx, int argc, sqlite3_value **argv);
}

// vx_plcall and vx_fire_row get the session as user data, because they call into its units. The
// object helpers take no user data and are deterministic.
void plsql::UnitStore::registerFunctions(sqlite3 *db)
{
    SessionImpl *session = &m_session;
    sqlite3_create_function_v2(db, "vx_plcall", -1, SQLITE_UTF8, session, plcall, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "vx_fire_row", -1, SQLITE_UTF8, session, fireRow, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "vx_obj", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               objBuild, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vx_attr", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               objAttr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vx_objtext", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               objText, nullptr, nullptr, nullptr);
}

namespace plsql {

std::function<std::optional<std::string>(const sql::Expr &, const std::vector<std::string> &,
                                         const std::vector<OType> &, OType &)>
storedFunctionHook(SessionImpl &session)
{
    SessionImpl *s = &session;
    return [s](const sql::Expr &e, const std::vector<std::string> &args, const std::vector<OType> &,
               OType &type) -> std::optional<std::string> {
        const auto &parts = e.name.parts;
        // Names with more than three parts, and calls with an OVER clause, are left to the
        // translator.
        if (parts.size() > 3 || e.over)
            return std::nullopt;
        TranslateContext &ctx = s->context();
        // The current schema, or the user when no schema is set, is the default owner.
        const std::string schema = ctx.schema.empty() ? ctx.user : ctx.schema;
        // An unquoted name of one or two parts is first tried as an object type's constructor. The
        // argument count must equal the attribute count, otherwise error 2315 is raised, and the
        // result is a non-null vx_obj call.
        if (parts.size() <= 2 && !e.quoted) {
            // The constructor of an object type.
            const std::string owner = parts.size() == 2 ? parts[0] : schema;
            if (TypePtr t = schemaType(*s, owner, parts.back()); t && t->base == Type::Record) {
                if (args.size() != t->fields.size())
                    throw errAt(2315, e.offset);
                type = otypeOf(t);
                type.nullable = false;
                std::string sql = "vx_obj(" + sqlQuote(t->name);
                for (const std::string &a : args)
                    sql += ", " + a;
                return sql + ")";
            }
        }
        std::shared_ptr<Unit> unit;
        std::string member;
        bool invalid = false;
        std::string shown;
        // One part is a unit in the default schema. Two parts are a package member when the first
        // part is a package there, and otherwise schema.unit. Three parts are
        // schema.package.member. For example, "P.F" calls F in package P, or, when P is not a
        // package, unit F owned by P.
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
        // A unit that fails to compile raises 6575 with the name shown.
        if (invalid)
            throw errAt(6575, e.offset, {shown});
        if (!unit)
            return std::nullopt;
        Subprogram *sp = nullptr;
        // Picks the first public function of that name whose parameters cover the arguments, with
        // defaults for the rest. F(a, b DEFAULT 1) matches one or two arguments but not three.
        for (auto &x : unit->subprograms)
            if (x->name == member && x->function && x->isPublic &&
                x->params.size() >= args.size()) {
                bool enough = true;
                for (size_t i = args.size(); i < x->params.size(); ++i)
                    enough = enough && x->params[i].def;
                if (enough && !sp)
                    sp = x.get();
            }
        // No matching function raises 904 with the member name in double quotes.
        if (!sp)
            throw errAt(904, e.offset, {"\"" + member + "\""});
        UnitStore &su = sessionUnits(*s);
        // An existing entry for the same compiled unit and subprogram is reused, so repeated
        // translations do not grow the list. A recompiled unit is a new object and gets a new key.
        size_t key = su.sqlCalls.size();
        for (size_t i = 0; i < su.sqlCalls.size(); ++i)
            if (su.sqlCalls[i].unit == unit && su.sqlCalls[i].sp == sp)
                key = i;
        if (key == su.sqlCalls.size())
            su.sqlCalls.push_back({unit, sp});
        // The unit's object id is added to the references the translator collects, when it
        // collects them.
        if (ctx.referenced)
            ctx.referenced->insert(unit->objectId);
        type = otypeOf(sp->ret);
        std::string sql = "vx_plcall(" + std::to_string(key);
        for (const std::string &a : args)
            sql += ", " + a;
        return sql + ")";
    };
}

} // namespace plsql

namespace {

// Binds a PL/SQL value to a statement parameter. A decimal binds as an integer when it fits int64,
// otherwise as text. Booleans bind as 1 or 0, and bytes as a blob.
void bindVal(sqlite3_stmt *st, int i, const plsql::Val &v)
{
    using plsql::Val;
    switch (v.k) {
    case Val::Null:
        sqlite3_bind_null(st, i);
        break;
    case Val::Int:
        sqlite3_bind_int64(st, i, v.i);
        break;
    case Val::Real:
        sqlite3_bind_double(st, i, v.d);
        break;
    case Val::Dec: {
        int64_t n;
        if (v.dec.toInt64(n))
            sqlite3_bind_int64(st, i, n);
        else
            sqlite3_bind_text(st, i, v.dec.toString().c_str(), -1, SQLITE_TRANSIENT);
        break;
    }
    case Val::Bool:
        sqlite3_bind_int64(st, i, v.b ? 1 : 0);
        break;
    case Val::Bytes:
        sqlite3_bind_blob(st, i, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_text(st, i, v.s.c_str(), int(v.s.size()), SQLITE_TRANSIENT);
        break;
    }
}

// Values of different kinds never match, so Int 1 and Dec 1 differ. Decimals compare by their
// text, and the remaining kinds compare by their string member.
bool sameVal(const plsql::Val &a, const plsql::Val &b)
{
    using plsql::Val;
    if (a.k != b.k)
        return false;
    switch (a.k) {
    case Val::Null:
        return true;
    case Val::Int:
        return a.i == b.i;
    case Val::Real:
        return a.d == b.d;
    case Val::Dec:
        return a.dec.toString() == b.dec.toString();
    case Val::Bool:
        return a.b == b.b;
    default:
        return a.s == b.s;
    }
}

// Any word other than INSERT or UPDATE maps to 'D'.
char eventOf(const std::string &e)
{
    return e == "INSERT" ? 'I' : e == "UPDATE" ? 'U' : 'D';
}

// A disabled trigger, or one without the event, never fires. For UPDATE OF, at least one listed
// column must be among the statement's SET columns, compared exactly: UPDATE OF SAL fires for SET
// SAL=... but not for SET ENAME=....
bool fires(const plsql::UnitStore::Trigger &t, char event,
           const std::vector<std::string> &setColumns)
{
    if (!t.enabled || t.events.find(event) == std::string::npos)
        return false;
    if (event != 'U' || t.columns.empty())
        return true;
    for (const std::string &c : t.columns)
        if (std::find(setColumns.begin(), setColumns.end(), c) != setColumns.end())
            return true;
    return false;
}

plsql::UnitStore::TableTriggers &tableTriggers(SessionImpl &s, int64_t tableId)
{
    plsql::UnitStore &su = plsql::sessionUnits(s);
    plsql::UnitStore::TableTriggers &tt = su.triggers[tableId];
    // The cached list is reused until the database's DDL generation changes. A change clears the
    // list and reloads it.
    const int64_t gen = s.db().ddlGeneration.load();
    if (tt.generation == gen)
        return tt;
    tt.list.clear();
    tt.generation = gen;
    sqlite3 *db = s.conn();
    {
        // A table without triggers keeps an empty list.
        Stmt any(db, "SELECT 1 FROM vx_trigger WHERE table_id=?1");
        any.bind(1, tableId);
        if (!any.step())
            return tt;
    }
    Catalog catalog(db);
    auto table = catalog.objectById(tableId);
    if (!table)
        return tt;
    tt.row = rowType(*table);
    tt.columnIds.clear();
    for (const ColumnMeta &c : table->columns)
        tt.columnIds.push_back(c.id);
    tt.display = table->owner + "." + table->name;
    // Triggers load in object id order, which is the order each pass fires them in.
    Stmt q(db, "SELECT t.object_id, o.owner, o.name, t.timing, t.events, t.update_columns, "
               "t.row_level, t.status, o.status FROM vx_trigger t JOIN vx_object o "
               "ON o.object_id = t.object_id WHERE t.table_id=?1 ORDER BY t.object_id");
    q.bind(1, tableId);
    std::vector<std::pair<plsql::UnitStore::Trigger, std::string>> found;
    while (q.step()) {
        plsql::UnitStore::Trigger t;
        t.id = q.i64(0);
        t.owner = q.str(1);
        t.name = q.str(2);
        // BEFORE and INSTEAD OF both count as before, since only AFTER is after.
        t.before = q.str(3) != "AFTER";
        t.instead = q.str(3) == "INSTEAD OF";
        const std::string ev = q.str(4);
        // The events become one letter each: "INSERT OR UPDATE" gives "IU".
        for (const char *e : {"INSERT", "UPDATE", "DELETE"})
            if (ev.find(e) != std::string::npos)
                t.events += eventOf(e);
        // update_columns is split on commas, as createUnit joined them.
        if (!q.isNull(5)) {
            std::string cols = q.str(5);
            size_t at = 0;
            while (at <= cols.size()) {
                const size_t comma = cols.find(',', at);
                t.columns.push_back(
                    cols.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
        }
        t.row = q.i64(6) != 0;
        t.enabled = q.str(7) == "ENABLED";
        found.push_back({t, q.str(8)});
    }
    // Enabled triggers are compiled here, which also rewrites their errors and status. Disabled
    // ones keep a null unit and stay not valid.
    for (auto &[t, status] : found) {
        if (t.enabled) {
            t.unit = compileTriggerObject(s, catalog, t.id);
            t.valid = t.unit != nullptr;
        }
        tt.list.push_back(std::move(t));
    }
    return tt;
}

void fireRow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *s = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    plsql::UnitStore &su = plsql::sessionUnits(*s);
    // The UPDATE below, which writes :NEW changes back, fires the update hook again. This flag
    // makes that inner call return at once.
    if (su.applyingNew)
        return;
    const int64_t tableId = sqlite3_value_int64(argv[0]);
    const char event = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))[0];
    // Only triggers already cached for the table are used, such as those loaded when the statement
    // built its DmlTriggers.
    auto it = su.triggers.find(tableId);
    if (it == su.triggers.end() || !it->second.row)
        return;
    plsql::UnitStore::TableTriggers &tt = it->second;
    const size_t n = tt.columnIds.size();
    // A call whose argument count does not fit the cached column count, 4 + 2n, fires nothing.
    if (size_t(argc) != 4 + 2 * n)
        return;
    using plsql::Val;
    auto record = [&](int first) {
        Val v;
        v.k = Val::Rec;
        v.rec = std::make_shared<plsql::Record>();
        for (size_t k = 0; k < n; ++k)
            v.rec->fields.push_back(argVal(argv[first + int(k)], tt.row->fieldTypes[k]));
        return v;
    };
    // The old values start at argument 4 and the new ones at 4 + n. The side that does not apply
    // arrives as NULLs.
    const Val oldRow = record(4);
    Val newRow = record(4 + int(n));
    const Val original = newRow;
    // A deep copy of :NEW, so changes made by BEFORE triggers can be found afterwards.
    const Val copy = [&] {
        Val c = newRow;
        c.rec = std::make_shared<plsql::Record>(*newRow.rec);
        return c;
    }();
    try {
        // Pass 0 runs BEFORE row triggers and pass 1 runs AFTER ones. Both run once the row is
        // already written, because the hooks are AFTER triggers in SQLite.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto &t : tt.list) {
                if (!t.row || t.before != (pass == 0) || !fires(t, event, su.setColumns))
                    continue;
                // A trigger whose unit uses its own table raises 4091 with the trigger's stack
                // lines, except during a single-row INSERT. substr(11) drops the "ORA-04091: "
                // prefix.
                if (t.unit->siteTables.count(tableId) && !(event == 'I' && su.singleInsert))
                    throw OraError(4091, oraError(4091, {tt.display}).message().substr(11) +
                                             "\nORA-06512: at \"" + t.unit->display() +
                                             "\", line 1\nORA-04088: error during execution "
                                             "of trigger '" +
                                             t.unit->display() + "'");
                // The block savepoint flag and rowDepth are set for the call and restored whether
                // it returns or throws.
                const bool savedBlock = s->swapBlockSavepoint(true);
                ++su.rowDepth;
                try {
                    plsql::fireTrigger(*s, t.unit, &newRow, &oldRow, event);
                } catch (...) {
                    --su.rowDepth;
                    s->swapBlockSavepoint(savedBlock);
                    throw;
                }
                --su.rowDepth;
                s->swapBlockSavepoint(savedBlock);
            }
            // Fields that BEFORE triggers changed in :NEW are written back by the new RID,
            // argument 3, with parameters numbered in order. If fields 0 and 2 changed: "UPDATE t
            // SET c0=?1, c2=?2 WHERE RID=?3". A DELETE has no :NEW, so nothing is written.
            if (pass == 0 && event != 'D') {
                // What the BEFORE row triggers changed in :NEW goes into the row.
                std::string sets;
                std::vector<size_t> changed;
                for (size_t k = 0; k < n; ++k)
                    if (!sameVal(newRow.rec->fields[k], copy.rec->fields[k])) {
                        sets += (sets.empty() ? "" : ", ") + storageColumn(tt.columnIds[k]) + "=?" +
                                std::to_string(changed.size() + 1);
                        changed.push_back(k);
                    }
                if (!changed.empty()) {
                    Stmt up(s->conn(), "UPDATE " + storageTable(tableId) + " SET " + sets +
                                           " WHERE RID=?" + std::to_string(changed.size() + 1));
                    sqlite3_stmt *raw = up.get();
                    for (size_t i = 0; i < changed.size(); ++i)
                        bindVal(raw, int(i + 1), newRow.rec->fields[changed[i]]);
                    sqlite3_bind_int64(raw, int(changed.size() + 1), sqlite3_value_int64(argv[3]));
                    su.applyingNew = true;
                    try {
                        up.run();
                    } catch (...) {
                        su.applyingNew = false;
                        throw;
                    }
                    su.applyingNew = false;
                }
            }
        }
    } catch (const OraError &e) {
        // Any OraError becomes the SQL function's error, which fails the statement that changed
        // the row.
        sqlite3_result_error(ctx, e.message().c_str(), -1);
        return;
    }
    (void)original;
}

} // namespace

// Runs the view's INSTEAD OF triggers in place of the DML. It returns false, letting normal DML
// run, when the target does not resolve, is not a view, or has no enabled INSTEAD OF trigger for
// the event.
bool plsql::UnitStore::insteadOf(StatementImpl &st, const sql::Statement &s)
{
    using T = sql::StmtType;
    TranslateContext &ctx = m_session.context();
    ObjectMeta view;
    try {
        view = resolveObject(ctx, s.target);
    } catch (const OraError &) {
        return false;
    }
    if (view.type != "VIEW")
        return false;
    const char event = s.type == T::Insert ? 'I' : s.type == T::Update ? 'U' : 'D';
    plsql::UnitStore::TableTriggers &tt = tableTriggers(m_session, view.id);
    std::vector<const plsql::UnitStore::Trigger *> list;
    for (const auto &t : tt.list)
        if (t.instead && t.enabled && t.events.find(event) != std::string::npos)
            list.push_back(&t);
    if (list.empty())
        return false;
    // Every matching trigger must be valid before anything runs. An invalid one raises 4098 with
    // its name.
    for (const auto *t : list)
        if (!t->valid)
            throw oraError(4098, {t->owner + "." + t->name});
    // The rows the statement means, read first: the view's columns (UPDATE, DELETE)
    // and the new values (UPDATE's SET values, INSERT's VALUES or query). The
    // statement's own expressions are lent to the query and given back afterwards.
    auto &ms = const_cast<sql::Statement &>(s);
    // Builds SELECT old view columns, then new values FROM the view WHERE the statement's
    // condition. An INSERT selects FROM DUAL instead.
    auto query = std::make_unique<sql::Query>();
    auto core = std::make_unique<sql::SelectCore>();
    auto column = [](const std::string &name) {
        auto e = std::make_unique<sql::Expr>();
        e->kind = sql::ExprKind::Column;
        e->name.parts = {name};
        e->name.offsets = {0};
        return e;
    };
    std::vector<std::string> newColumns; // the view column each new value goes to
    auto from = std::make_unique<sql::TableRef>();
    // INSERT maps its values to the column list it names, or to all view columns in order.
    if (event == 'I') {
        from->name.parts = {"DUAL"};
        from->name.offsets = {0};
        for (const sql::Name &n : s.insertColumns)
            newColumns.push_back(n.last());
        if (newColumns.empty())
            for (const ColumnMeta &c : view.columns)
                newColumns.push_back(c.name);
    } else {
        from->name = s.target;
        from->alias = s.targetAlias;
        for (const ColumnMeta &c : view.columns) {
            sql::SelectItem it;
            it.expr = column(c.name);
            it.sourceText = c.name;
            core->items.push_back(std::move(it));
        }
    }
    std::vector<sql::ExprPtr *> lent;
    // A SET without a single column raises 1776. Each assigned value is lent to the query in
    // order.
    for (sql::Assignment &a : ms.sets) {
        if (a.column.parts.empty())
            throw errAt(1776, s.offset);
        newColumns.push_back(a.column.last());
        lent.push_back(&a.value);
    }
    // INSERT ... SELECT translates its own query. INSERT ... VALUES lends its values.
    if (event == 'I' && !s.query)
        for (sql::ExprPtr &v : ms.values)
            lent.push_back(&v);
    for (sql::ExprPtr *p : lent) {
        sql::SelectItem it;
        it.expr = std::move(*p);
        it.sourceText = "X";
        core->items.push_back(std::move(it));
    }
    if (ms.where)
        core->where = std::move(ms.where);
    core->from.push_back(std::move(from));
    query->core = std::move(core);
    // Returns the lent expressions and the WHERE to the statement in the order they were taken. It
    // runs whether translation succeeded or threw.
    auto giveBack = [&]() {
        size_t k = query->core->items.size() - lent.size();
        for (sql::ExprPtr *p : lent)
            *p = std::move(query->core->items[k++].expr);
        if (query->core->where)
            ms.where = std::move(query->core->where);
    };
    Translation tr;
    ctx.binds = &st.binds();
    ctx.outer = st.outerNames();
    try {
        tr = translateQuery(ctx, event == 'I' && s.query ? *s.query : *query);
    } catch (...) {
        ctx.outer = nullptr;
        giveBack();
        throw;
    }
    ctx.outer = nullptr;
    giveBack();
    m_session.beginWrite(false);
    std::vector<std::vector<plsql::Val>> rows;
    {
        vxsim::Stmt q(m_session.conn(), tr.sql);
        st.bindAll(q.get());
        const int n = int(tr.columns.size());
        while (q.step()) {
            std::vector<plsql::Val> row;
            for (int c = 0; c < n; ++c)
                row.push_back(argVal(sqlite3_column_value(q.get(), c), nullptr));
            rows.push_back(std::move(row));
        }
    }
    // Each result row holds viewCols old values, then the new values in newColumns order. For
    // UPDATE v SET a=1 on a view (a, b), the row [old a, old b, 1] gives a new record [1, old b].
    const size_t viewCols = event == 'I' ? 0 : view.columns.size();
    // Only the outermost call, with no row trigger running, uses the savepoint: 0 before the rows,
    // 1 after success, and 2 then 1 on failure. Errors from the failure calls are ignored so that
    // the first error is the one rethrown.
    const bool savepoint = rowDepth == 0;
    if (savepoint)
        m_session.dml().runSavepoint(0);
    try {
        for (const auto &r : rows) {
            plsql::Val oldRow, newRow;
            oldRow.k = plsql::Val::Rec;
            oldRow.rec = std::make_shared<plsql::Record>();
            oldRow.rec->fields.resize(view.columns.size());
            for (size_t c = 0; c < viewCols; ++c)
                oldRow.rec->fields[c] = r[c];
            newRow.k = plsql::Val::Rec;
            newRow.rec = std::make_shared<plsql::Record>();
            newRow.rec->fields =
                event == 'I' ? std::vector<plsql::Val>(view.columns.size()) : oldRow.rec->fields;
            // DELETE has no new values, so every new field is NULL.
            if (event == 'D')
                newRow.rec->fields.assign(view.columns.size(), plsql::Val());
            // New values go to view columns by exact name match. A name with no matching column is
            // dropped.
            for (size_t k = 0; k < newColumns.size() && viewCols + k < r.size(); ++k)
                for (size_t c = 0; c < view.columns.size(); ++c)
                    if (view.columns[c].name == newColumns[k])
                        newRow.rec->fields[c] = r[viewCols + k];
            for (const auto *t : list)
                plsql::fireTrigger(m_session, t->unit, &newRow, &oldRow, event);
        }
        if (savepoint)
            m_session.dml().runSavepoint(1);
    } catch (...) {
        for (int which : {2, 1}) {
            try {
                if (savepoint)
                    m_session.dml().runSavepoint(which);
            } catch (const OraError &) {
            }
        }
        throw;
    }
    // The row count is the number of rows the query found, whatever the triggers did with them.
    st.setRowCount(int64_t(rows.size()));
    return true;
}

namespace plsql {

DmlTriggers::DmlTriggers(SessionImpl &session, const sql::Statement &s, int64_t table)
    : m_session(session), m_table(table)
{
    using T = sql::StmtType;
    // Any statement other than INSERT or UPDATE counts as a DELETE.
    m_event = s.type == T::Insert ? 'I' : s.type == T::Update ? 'U' : 'D';
    UnitStore &su = sessionUnits(session);
    // The session's SET columns and single-insert flag are saved for the destructor to restore.
    // This keeps a statement run from inside a trigger from leaving its own values behind.
    m_savedColumns = su.setColumns;
    m_savedSingle = su.singleInsert;
    if (!table)
        return;
    UnitStore::TableTriggers &tt = tableTriggers(session, table);
    if (tt.list.empty())
        return;
    std::vector<std::string> cols;
    // Both single and multi-column assignments add to the SET columns used by UPDATE OF.
    for (const sql::Assignment &a : s.sets) {
        if (!a.column.parts.empty())
            cols.push_back(a.column.last());
        for (const sql::Name &c : a.columns)
            cols.push_back(c.last());
    }
    su.setColumns = std::move(cols);
    // Only INSERT ... VALUES counts as a single insert, which lets row triggers use their own
    // table.
    su.singleInsert = s.type == T::Insert && !s.query;
    for (const auto &t : tt.list)
        m_any = m_any || fires(t, m_event, su.setColumns);
}

DmlTriggers::~DmlTriggers()
{
    UnitStore &su = sessionUnits(m_session);
    su.setColumns = std::move(m_savedColumns);
    su.singleInsert = m_savedSingle;
}

// Fires statement-level triggers for one timing. Row triggers are only checked here, and fireRow
// runs them. Any firing trigger that is invalid raises 4098, even when it is a row trigger or
// belongs to the other timing.
void DmlTriggers::fire(bool before)
{
    if (!m_any)
        return;
    UnitStore &su = sessionUnits(m_session);
    UnitStore::TableTriggers &tt = su.triggers[m_table];
    bool rowTriggers = false;
    for (const auto &t : tt.list) {
        if (!fires(t, m_event, su.setColumns))
            continue;
        if (!t.valid)
            throw oraError(4098, {t.owner + "." + t.name});
        rowTriggers = rowTriggers || t.row;
        if (t.row || t.before != before)
            continue;
        fireTrigger(m_session, t.unit, nullptr, nullptr, m_event);
    }
    tt.row = rowTriggers ? tt.row : tt.row;
}

} // namespace plsql

namespace plsql {

// Builds an object or collection type from the items storeTypeItems recorded. depth bounds nesting
// through other types: past 5 levels the result is null.
TypePtr schemaType(SessionImpl &session, const std::string &owner, const std::string &name,
                   int depth)
{
    if (depth > 5)
        return nullptr;
    vxsim::Stmt q(
        session.conn(),
        "SELECT i.kind, i.name, i.type_name, i.length, i.precision, i.scale, i.detail "
        "FROM vx_type_item i JOIN vx_object o ON o.object_id = i.object_id WHERE o.owner=?1 "
        "AND o.name=?2 AND o.object_type='TYPE' ORDER BY i.kind, i.position");
    q.bind(1, owner).bind(2, name);
    // Maps an element or attribute type name. An unlisted name is looked up as another type of the
    // same owner, and falls back to VARCHAR2 when that fails. CHAR without length gets length 1.
    auto element = [&](const std::string &t, int64_t length, int64_t precision,
                       int64_t scale) -> TypePtr {
        auto x = std::make_shared<Type>();
        if (t == "NUMBER" || t == "INTEGER" || t == "FLOAT") {
            x->base = Type::Number;
            x->precision = int(precision);
            x->scale = precision ? int(scale) : kNoScale;
        } else if (t == "VARCHAR2" || t == "NVARCHAR2") {
            x->base = Type::Varchar2;
            x->length = int(length);
        } else if (t == "CHAR" || t == "NCHAR") {
            x->base = Type::Char;
            x->length = int(length ? length : 1);
        } else if (t == "DATE") {
            x->base = Type::Date;
        } else if (t == "CLOB") {
            x->base = Type::Clob;
        } else if (t == "BLOB") {
            x->base = Type::Blob;
        } else if (t == "RAW") {
            x->base = Type::Raw;
            x->length = int(length);
        } else if (TypePtr other = schemaType(session, owner, t, depth + 1)) {
            return other;
        } else {
            x->base = Type::Varchar2;
        }
        return x;
    };
    auto t = std::make_shared<Type>();
    t->name = name;
    t->owner = owner;
    bool found = false;
    // Items come ordered by kind and position, so attributes are added in declaration order.
    while (q.step()) {
        found = true;
        const std::string kind = q.str(0);
        const std::string typeName = q.str(2);
        const int64_t length = q.isNull(3) ? 0 : q.i64(3);
        const int64_t precision = q.isNull(4) ? 0 : q.i64(4);
        const int64_t scale = q.isNull(5) ? 0 : q.i64(5);
        if (kind == "C") {
            t->base = q.str(1) == "TABLE" ? Type::Table : Type::Varray;
            t->element = element(typeName, length, precision, scale);
            // A collection's detail holds its bound. An empty detail gives a limit of 0.
            t->limit = q.str(6).empty() ? 0 : std::atoll(q.str(6).c_str());
        } else if (kind == "O") {
            t->base = Type::Record;
        } else if (kind == "A") {
            t->fields.push_back(q.str(1));
            t->fieldTypes.push_back(element(typeName, length, precision, scale));
        }
    }
    // The result is null unless rows were found and they make an object, or a collection with an
    // element type.
    return found && (t->base == Type::Record || t->element) ? t : nullptr;
}

// Encodes a record with its type's name and one attribute per field. Decimals and dates go as
// text, nested records as blobs encoded with their field type, and kinds not listed, such as
// Boolean and Null, as N.
std::string encodeObject(const Val &v, const TypePtr &t)
{
    const size_t n = v.rec ? v.rec->fields.size() : 0;
    std::string out = objectHeader(t ? t->name : std::string(), uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const Val &f = v.rec->fields[i];
        switch (f.k) {
        case Val::Int:
            put64(out, 'I', uint64_t(f.i));
            break;
        case Val::Real: {
            uint64_t bits;
            std::memcpy(&bits, &f.d, sizeof bits);
            put64(out, 'R', bits);
            break;
        }
        case Val::Dec:
            putBytes(out, 'T', f.dec.toString());
            break;
        case Val::Text:
        case Val::Date:
            putBytes(out, 'T', f.s);
            break;
        case Val::Bytes:
            putBytes(out, 'B', f.s);
            break;
        case Val::Rec:
            putBytes(out, 'B',
                     encodeObject(f, t && i < t->fieldTypes.size() ? t->fieldTypes[i] : nullptr));
            break;
        default:
            out += 'N';
        }
    }
    return out;
}

bool isObjectBlob(std::string_view bytes)
{
    return isObjectBlobView(bytes);
}

// Decodes an object blob into a record shaped by the type. Extra stored attributes are ignored and
// missing ones stay NULL. A non-record type or unreadable data gives NULL.
Val decodeObject(std::string_view bytes, const TypePtr &t)
{
    std::string name;
    std::vector<Attr> attrs;
    if (!t || t->base != Type::Record || !readObject(bytes, name, attrs))
        return Val();
    Val out;
    out.k = Val::Rec;
    out.rec = std::make_shared<Record>();
    out.rec->fields.resize(t->fields.size());
    for (size_t i = 0; i < attrs.size() && i < t->fields.size(); ++i) {
        const Attr &a = attrs[i];
        const TypePtr &ft = t->fieldTypes[i];
        Val &f = out.rec->fields[i];
        if (a.tag == 'I') {
            f = Val::integer(int64_t(a.bits));
        } else if (a.tag == 'R') {
            f.k = Val::Real;
            std::memcpy(&f.d, &a.bits, sizeof f.d);
        } else if (a.tag == 'T') {
            ora::Decimal d;
            int64_t k;
            // Text becomes a number, or a date, only when the field's type says so. Anything else
            // stays text, including number text that does not parse.
            if (ft && (ft->base == Type::Number || ft->base == Type::PlsInteger) &&
                ora::parseNumber(a.bytes, d)) {
                if (d.toInt64(k)) {
                    f = Val::integer(k);
                } else {
                    f.k = Val::Dec;
                    f.dec = d;
                }
            } else if (ft && ft->base == Type::Date) {
                f.k = Val::Date;
                f.s.assign(a.bytes);
            } else {
                f = Val::text(std::string(a.bytes));
            }
        } else if (a.tag == 'B') {
            // A nested object is decoded only when the field's type is a record and the blob
            // carries the object marker. Otherwise it stays raw bytes.
            if (ft && ft->base == Type::Record && isObjectBlobView(a.bytes)) {
                f = decodeObject(a.bytes, ft);
            } else {
                f.k = Val::Bytes;
                f.s.assign(a.bytes);
            }
        }
    }
    return out;
}

std::function<std::optional<std::string>(const std::string &, const std::string &, bool,
                                         const std::vector<std::string> &,
                                         const std::vector<OType> &, OType &)>
objectMemberHook(SessionImpl &session)
{
    SessionImpl *s = &session;
    // object is "OWNER.NAME". Attribute access turns into vx_attr with the field's 0-based index.
    // A method call turns into a vx_plcall of the type's member function, and the arguments
    // include SELF first. nullopt leaves the expression to the translator.
    return [s](const std::string &object, const std::string &member, bool call,
               const std::vector<std::string> &args, const std::vector<OType> &,
               OType &type) -> std::optional<std::string> {
        const size_t dot = object.find('.');
        const std::string owner = object.substr(0, dot);
        const std::string name = object.substr(dot + 1);
        if (!call) {
            TypePtr t = schemaType(*s, owner, name);
            const int f = t ? t->field(member) : -1;
            if (f < 0)
                return std::nullopt;
            type = otypeOf(t->fieldTypes[size_t(f)]);
            return "vx_attr(" + args[0] + ", " + std::to_string(f) + ")";
        }
        bool invalid = false;
        std::shared_ptr<Unit> unit = storedUnit(*s, owner, name, &invalid);
        if (invalid)
            throw oraError(6575, {owner + "." + name});
        if (!unit || unit->kind != "TYPE")
            return std::nullopt;
        Subprogram *sp = nullptr;
        // The first public function with this name, SELF as its first parameter, and defaults for
        // any parameters past the given arguments.
        for (auto &x : unit->subprograms) {
            if (x->name != member || !x->function || x->params.empty() ||
                x->params[0].name != "SELF" || x->params.size() < args.size())
                continue;
            bool enough = true;
            for (size_t i = args.size(); i < x->params.size(); ++i)
                enough = enough && x->params[i].def;
            if (enough && !sp)
                sp = x.get();
        }
        if (!sp)
            return std::nullopt;
        UnitStore &su = sessionUnits(*s);
        // Reuses the existing call entry for the same compiled unit and member, as
        // storedFunctionHook does.
        size_t key = su.sqlCalls.size();
        for (size_t i = 0; i < su.sqlCalls.size(); ++i)
            if (su.sqlCalls[i].unit == unit && su.sqlCalls[i].sp == sp)
                key = i;
        if (key == su.sqlCalls.size())
            su.sqlCalls.push_back({unit, sp});
        TranslateContext &ctx = s->context();
        if (ctx.referenced)
            ctx.referenced->insert(unit->objectId);
        type = otypeOf(sp->ret);
        std::string sql = "vx_plcall(" + std::to_string(key);
        for (const std::string &a : args)
            sql += ", " + a;
        return sql + ")";
    };
}

} // namespace plsql

} // namespace vxsim
