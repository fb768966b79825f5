// The instance's dynamic views as SQLite virtual tables (vx_v_*): each scan takes a
// snapshot of the shared state, which the dictionary's V$ views then shape.
#include "server/session.h"

namespace vxsim {

namespace {

// One eponymous virtual table: the SQLite name it is reached by, the instance view that supplies
// its rows, and the column list. connect pastes that list verbatim into CREATE TABLE x(...), and
// column n reads cell n of each row, so the list's order must match the cell order the instance
// returns for that view.
struct ViewDef
{
    const char *name;
    inst::View view;
    bool mine; // the session's own rows only
    const char *columns;
};

// vx_v_sesstat and vx_v_mystat both read the SessStat view. Only the mine flag differs, which
// makes filter pass the session's slot for the latter.
const ViewDef kViews[] = {
    {"vx_v_session", inst::View::Session, false,
     "saddr, sid, serial, audsid, paddr, user_no, username, command, taddr, lockwait, status, "
     "server, schema_no, schemaname, osuser, process, machine, terminal, program, type, "
     "sql_address, sql_hash_value, prev_sql_addr, prev_hash_value, module, logon_time, "
     "last_call_et"},
    {"vx_v_process", inst::View::Process, false,
     "addr, pid, spid, username, serial, terminal, program, background"},
    {"vx_v_sesstat", inst::View::SessStat, false, "sid, statistic, value"},
    {"vx_v_mystat", inst::View::SessStat, true, "sid, statistic, value"},
    {"vx_v_sysstat", inst::View::SysStat, false, "statistic, name, class, value"},
    {"vx_v_open_cursor", inst::View::OpenCursor, false,
     "saddr, sid, user_name, address, hash_value, sql_text"},
    {"vx_v_sqlarea", inst::View::SqlArea, false,
     "sql_text, sharable_mem, open_versions, users_opening, executions, parse_calls, "
     "command_type, address, hash_value, loads"},
    {"vx_v_sqltext", inst::View::SqlText, false,
     "address, hash_value, command_type, piece, sql_text"},
    {"vx_v_access", inst::View::Access, false, "sid, object_id"},
    {"vx_v_lock", inst::View::Lock, false,
     "addr, sid, type, id1, id2, lmode, request, ctime, block"},
    {"vx_v_transaction", inst::View::Transaction, false,
     "addr, xidusn, xidslot, xidsqn, status, start_time, ses_addr, used_ublk, used_urec"},
};

// SQLite hands back the address of base, and the code casts that pointer to Table, so base must
// stay the first member.
struct Table
{
    sqlite3_vtab base{};
    SessionImpl *session = nullptr;
    const ViewDef *def = nullptr;
};

// rows is the snapshot taken by filter, and at is the index of the current row, which is also
// reported as its rowid. base must stay first for the same cast as in Table.
struct Cursor
{
    sqlite3_vtab_cursor base{};
    std::vector<inst::Row> rows;
    size_t at = 0;
};

// Client data for one module on one connection. The destructor lambda given to
// sqlite3_create_module_v2 frees it.
struct Aux
{
    SessionImpl *session;
    const ViewDef *def;
};

// Declares the schema before allocating. If SQLite rejects the declaration, its code is returned
// and no Table exists. disconnect deletes the Table made here.
int connect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **)
{
    const Aux *a = static_cast<const Aux *>(aux);
    const int rc =
        sqlite3_declare_vtab(db, (std::string("CREATE TABLE x(") + a->def->columns + ")").c_str());
    if (rc != SQLITE_OK)
        return rc;
    auto *t = new Table();
    t->session = a->session;
    t->def = a->def;
    *out = &t->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *v)
{
    delete reinterpret_cast<Table *>(v);
    return SQLITE_OK;
}

// Every plan gets the same fixed cost and row estimate, and no constraint is marked as used.
// SQLite therefore applies all WHERE terms itself over the full snapshot.
int bestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    info->estimatedCost = 1000;
    info->estimatedRows = 200;
    return SQLITE_OK;
}

int open(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *c = new Cursor();
    *out = &c->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor *c)
{
    delete reinterpret_cast<Cursor *>(c);
    return SQLITE_OK;
}

// Each scan start takes a fresh snapshot, including every rescan of an inner loop in a join. A
// mine view passes the session's slot and any other view passes -1. at goes back to 0.
int filter(sqlite3_vtab_cursor *cur, int, const char *, int, sqlite3_value **)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    const Table *t = reinterpret_cast<const Table *>(cur->pVtab);
    c->rows = t->session->instance().rows(t->def->view, t->def->mine ? t->session->slot() : -1);
    c->at = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor *cur)
{
    ++reinterpret_cast<Cursor *>(cur)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor *cur)
{
    const auto *c = reinterpret_cast<const Cursor *>(cur);
    // An empty snapshot is at its end at once, so the scan returns no rows.
    return c->at >= c->rows.size();
}

// The cursor keeps its snapshot until it closes, so SQLite may point into it.
int column(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int n)
{
    const auto *c = reinterpret_cast<const Cursor *>(cur);
    // Assumes each row holds at least as many cells as the view declares columns.
    const inst::Cell &cell = c->rows[c->at][size_t(n)];
    switch (cell.kind) {
    case inst::Cell::Null:
        sqlite3_result_null(ctx);
        break;
    case inst::Cell::Int:
        sqlite3_result_int64(ctx, cell.i);
        break;
    case inst::Cell::Text:
        // Empty text is returned as NULL, the same rule bindAll applies to bound text. An empty
        // blob is still returned as a blob.
        if (cell.s.empty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, cell.s.data(), int(cell.s.size()), SQLITE_STATIC);
        break;
    case inst::Cell::Blob:
        sqlite3_result_blob(ctx, cell.s.data(), int(cell.s.size()), SQLITE_STATIC);
        break;
    }
    return SQLITE_OK;
}

// The position in the current snapshot, so a rowid identifies a row only within one scan.
int rowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *out)
{
    *out = sqlite3_int64(reinterpret_cast<const Cursor *>(cur)->at);
    return SQLITE_OK;
}

// The module is zero-initialised, so every callback not set here, including any update callback,
// stays null and the tables are read-only.
sqlite3_module makeModule()
{
    sqlite3_module m{};
    m.xCreate = nullptr; // eponymous only: the table exists by its name
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

} // namespace

// Registers one module per view, all sharing a single sqlite3_module. Each view is eponymous, so
// it can be queried by name as soon as it is registered. The session constructor calls this for
// both of its connections.
void registerInstanceViews(sqlite3 *db, SessionImpl *session)
{
    // A function-local static is initialised once. SQLite keeps this pointer, so the module must
    // outlive every connection, which a static does.
    static const sqlite3_module module = makeModule();
    for (const ViewDef &d : kViews)
        sqlite3_create_module_v2(db, d.name, &module, new Aux{session, &d},
                                 [](void *p) { delete static_cast<Aux *>(p); });
}

} // namespace vxsim
