/*
 * Keeps a database's dictionary in SQLite tables named vx_*, builds them for a new file or brings
 * an older file up to the current layout, and answers catalog lookups (objects, columns,
 * constraints, users, privileges, counters, settings) from them. Stmt wraps one prepared SQLite
 * statement: callers bind 1-based parameters, step through rows, read columns, and the statement
 * is finalized when the Stmt goes out of scope. Each SQLite failure here is turned by sqliteError
 * into an OraError, so callers only ever see server-style error codes. createSchema expects an
 * empty file, while upgradeSchema probes what an existing file lacks and adds only that. A
 * process-wide clock offset shifts every time nowText reports.
 */
#include "catalog/catalog.h"

#include <atomic>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vxsim {

// Prepares only the first statement in sql, since the tail pointer is discarded; a prepare failure
// is thrown as an OraError, so a constructed Stmt always holds a prepared statement.
Stmt::Stmt(sqlite3 *db, const std::string &sql) : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_st, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(db, rc);
}

Stmt::~Stmt()
{
    // Runs at scope exit, so a Stmt in an inner block releases its statement before the code after
    // the block runs.
    sqlite3_finalize(m_st);
}

Stmt &Stmt::bind(int i, int64_t v)
{
    // Parameter indexes are 1-based, as in SQLite, and each bind returns *this so calls chain as
    // st.bind(1, a).bind(2, b).
    sqlite3_bind_int64(m_st, i, v);
    return *this;
}

Stmt &Stmt::bind(int i, const std::string &v)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be passed and
    // destroyed before step runs.
    sqlite3_bind_text(m_st, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt &Stmt::bindNull(int i)
{
    sqlite3_bind_null(m_st, i);
    return *this;
}

// Returns true while rows remain and false once the statement is done; every other SQLite result
// is thrown through sqliteError.
bool Stmt::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw sqliteError(m_db, rc);
}

std::string Stmt::str(int c) const
{
    // A NULL column gives a null pointer and so an empty string, meaning NULL and '' read alike.
    // The byte count is read after the text so it measures the converted text, and it keeps any
    // embedded zero bytes.
    const unsigned char *p = sqlite3_column_text(m_st, c);
    return p ? std::string(reinterpret_cast<const char *>(p), size_t(sqlite3_column_bytes(m_st, c)))
             : std::string();
}

// With a null db the code falls back to rc and SQLite's generic text for it. Only the low byte of
// a code is compared, so an extended code such as SQLITE_BUSY_SNAPSHOT (517, and 517 & 0xff is 5)
// matches SQLITE_BUSY.
OraError sqliteError(sqlite3 *db, int rc)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // Checked before the message is parsed, so an interrupted statement always becomes 1013
    // whatever its text says.
    if ((rc & 0xff) == SQLITE_INTERRUPT)
        return oraError(1013);
    const size_t p = msg.find("ORA-");
    // Needs "ORA-" plus five digits, nine characters. For "ORA-01403: no data found", atoi reads
    // 1403 from offset 4, t starts at 9 on the colon, skips it and the space, and the text kept is
    // "no data found".
    if (p != std::string::npos && p + 9 <= msg.size()) {
        const int code = std::atoi(msg.c_str() + p + 4);
        size_t t = p + 9;
        if (t < msg.size() && msg[t] == ':')
            ++t;
        if (t < msg.size() && msg[t] == ' ')
            ++t;
        return OraError(code, msg.substr(t));
    }
    // Busy is also recognized through the extended code, which can carry it when rc does not.
    if ((rc & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_BUSY)
        return oraError(30006);
    // Damaged, non-database or unreadable files all map to 1115, with "1" and SQLite's message as
    // its two arguments.
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ||
        (rc & 0xff) == SQLITE_IOERR)
        return oraError(1115, {"1", msg});
    if ((rc & 0xff) == SQLITE_NOMEM)
        return oraError(4030);
    // Anything not matched above becomes a 600 error that carries SQLite's message.
    return OraError(600, "internal error code, arguments: [sqlite], [" + msg + "]");
}

// sqlite3_exec runs every statement in sql in turn and stops at the first failure; its own message
// is freed and the error is rebuilt from the connection instead.
void execSql(sqlite3 *db, const std::string &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw sqliteError(db, rc);
}

namespace {
// Atomic, so one thread can set it while others read it in nowText.
std::atomic<long long> g_clockOffset{0};
} // namespace

void setClockOffset(long long seconds)
{
    g_clockOffset = seconds;
}

std::string nowText()
{
    // The offset is added in seconds before conversion: with 3600 set, times read one hour ahead.
    std::time_t t = std::time(nullptr) + std::time_t(g_clockOffset.load());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    // The fixed format is 19 characters, which fits in the 32-byte buffer.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Doubles each single quote so the text can be pasted as an SQL literal: O'Brien becomes
// 'O''Brien'.
std::string sqlQuote(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// Doubles each double quote inside a quoted identifier: a"b becomes "a""b".
std::string quoteIdent(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

// Profiles, directories, partitioned indexes and the roles every server is created
// with; added to databases made before the catalog kept them.
const char *kServerObjects = R"(
CREATE TABLE IF NOT EXISTS vx_profile(profile TEXT NOT NULL, resource_name TEXT NOT NULL,
    resource_type TEXT NOT NULL, "limit" TEXT NOT NULL, PRIMARY KEY(profile, resource_name));
INSERT OR IGNORE INTO vx_profile(profile, resource_name, resource_type, "limit") VALUES
    ('DEFAULT', 'COMPOSITE_LIMIT', 'KERNEL', 'UNLIMITED'), ('DEFAULT', 'SESSIONS_PER_USER', 'KERNEL', 'UNLIMITED'),
    ('DEFAULT', 'CPU_PER_SESSION', 'KERNEL', 'UNLIMITED'), ('DEFAULT', 'CPU_PER_CALL', 'KERNEL', 'UNLIMITED'),
    ('DEFAULT', 'LOGICAL_READS_PER_SESSION', 'KERNEL', 'UNLIMITED'),
    ('DEFAULT', 'LOGICAL_READS_PER_CALL', 'KERNEL', 'UNLIMITED'), ('DEFAULT', 'IDLE_TIME', 'KERNEL', 'UNLIMITED'),
    ('DEFAULT', 'CONNECT_TIME', 'KERNEL', 'UNLIMITED'), ('DEFAULT', 'PRIVATE_SGA', 'KERNEL', 'UNLIMITED'),
    ('DEFAULT', 'FAILED_LOGIN_ATTEMPTS', 'PASSWORD', 'UNLIMITED'),
    ('DEFAULT', 'PASSWORD_LIFE_TIME', 'PASSWORD', 'UNLIMITED'),
    ('DEFAULT', 'PASSWORD_REUSE_TIME', 'PASSWORD', 'UNLIMITED'),
    ('DEFAULT', 'PASSWORD_REUSE_MAX', 'PASSWORD', 'UNLIMITED'),
    ('DEFAULT', 'PASSWORD_VERIFY_FUNCTION', 'PASSWORD', 'NULL'),
    ('DEFAULT', 'PASSWORD_LOCK_TIME', 'PASSWORD', 'UNLIMITED'),
    ('DEFAULT', 'PASSWORD_GRACE_TIME', 'PASSWORD', 'UNLIMITED');
CREATE TABLE IF NOT EXISTS vx_directory(object_id INTEGER PRIMARY KEY, path TEXT NOT NULL);
-- Partitioned indexes (their partitions are in vx_partition, their keys in vx_part_key).
CREATE TABLE IF NOT EXISTS vx_part_index(object_id INTEGER PRIMARY KEY, partitioning TEXT NOT NULL,
    locality TEXT NOT NULL, alignment TEXT NOT NULL);
INSERT OR IGNORE INTO vx_user(user_id, name, kind, account_status, created) VALUES
    (6, 'SELECT_CATALOG_ROLE', 'ROLE', 'OPEN', datetime('now','localtime')),
    (7, 'EXECUTE_CATALOG_ROLE', 'ROLE', 'OPEN', datetime('now','localtime')),
    (8, 'DELETE_CATALOG_ROLE', 'ROLE', 'OPEN', datetime('now','localtime')),
    (9, 'EXP_FULL_DATABASE', 'ROLE', 'OPEN', datetime('now','localtime')),
    (10, 'IMP_FULL_DATABASE', 'ROLE', 'OPEN', datetime('now','localtime')),
    (11, 'RECOVERY_CATALOG_OWNER', 'ROLE', 'OPEN', datetime('now','localtime')),
    (12, 'AQ_ADMINISTRATOR_ROLE', 'ROLE', 'OPEN', datetime('now','localtime')),
    (13, 'AQ_USER_ROLE', 'ROLE', 'OPEN', datetime('now','localtime'));
)";

} // namespace

// The plain CREATE TABLE statements fail when a table already exists, so this is only for a new
// file; existing files go through upgradeSchema.
void Catalog::createSchema(sqlite3 *db)
{
    execSql(db, R"(
CREATE TABLE vx_config(name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE vx_user(
    user_id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, kind TEXT NOT NULL DEFAULT 'USER',
    password TEXT, account_status TEXT NOT NULL DEFAULT 'OPEN', lock_date TEXT, expiry_date TEXT,
    default_tablespace TEXT DEFAULT 'SYSTEM', temporary_tablespace TEXT DEFAULT 'SYSTEM',
    profile TEXT DEFAULT 'DEFAULT', created TEXT, password_file INTEGER DEFAULT 0);
CREATE TABLE vx_sys_priv(grantee TEXT NOT NULL, privilege TEXT NOT NULL, admin_option TEXT DEFAULT 'NO',
    PRIMARY KEY(grantee, privilege));
CREATE TABLE vx_role_priv(grantee TEXT NOT NULL, granted_role TEXT NOT NULL, admin_option TEXT DEFAULT 'NO',
    default_role TEXT DEFAULT 'YES', PRIMARY KEY(grantee, granted_role));
CREATE TABLE vx_tab_priv(grantee TEXT NOT NULL, object_id INTEGER NOT NULL, grantor TEXT,
    privilege TEXT NOT NULL, grantable TEXT DEFAULT 'NO', column_id INTEGER,
    PRIMARY KEY(grantee, object_id, privilege));
CREATE TABLE vx_tablespace(name TEXT PRIMARY KEY, status TEXT DEFAULT 'ONLINE',
    contents TEXT DEFAULT 'PERMANENT', block_size INTEGER DEFAULT 8192, initial_extent INTEGER DEFAULT 65536,
    next_extent INTEGER, min_extents INTEGER DEFAULT 1, max_extents INTEGER DEFAULT 2147483645,
    pct_increase INTEGER, logging TEXT DEFAULT 'LOGGING', extent_management TEXT DEFAULT 'LOCAL',
    file_name TEXT, bytes INTEGER);
-- Every named object. namespace: 1 tables/views/sequences/synonyms, 4 indexes.
CREATE TABLE vx_object(object_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL,
    object_type TEXT NOT NULL, namespace INTEGER NOT NULL DEFAULT 1, status TEXT NOT NULL DEFAULT 'VALID',
    created TEXT, last_ddl_time TEXT, temporary TEXT DEFAULT 'N', generated TEXT DEFAULT 'N',
    spec_time TEXT, UNIQUE(owner, name, namespace));
CREATE TABLE vx_table(object_id INTEGER PRIMARY KEY, tablespace TEXT, physical TEXT,
    pct_free INTEGER DEFAULT 10, pct_used INTEGER DEFAULT 40, ini_trans INTEGER DEFAULT 1,
    max_trans INTEGER DEFAULT 255, initial_extent INTEGER, next_extent INTEGER,
    min_extents INTEGER DEFAULT 1, max_extents INTEGER DEFAULT 2147483645, pct_increase INTEGER,
    logging TEXT DEFAULT 'YES', cache TEXT DEFAULT '    N', iot_type TEXT, read_only TEXT DEFAULT 'NO',
    freelists INTEGER DEFAULT 1, freelist_groups INTEGER DEFAULT 1, buffer_pool TEXT DEFAULT 'DEFAULT',
    num_rows INTEGER, blocks INTEGER, empty_blocks INTEGER, avg_space INTEGER, chain_cnt INTEGER,
    avg_row_len INTEGER, sample_size INTEGER, last_analyzed TEXT, duration TEXT,
    partitioned TEXT DEFAULT 'NO', backed_up TEXT DEFAULT 'N',
    -- 'NO' until the table's SQLite table (T<id>) is first needed
    segment TEXT DEFAULT 'YES', partitioning TEXT);
-- Partitions of a partitioned table (the rows stay in the table's own storage).
CREATE TABLE vx_partition(object_id INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
    high_value TEXT, tablespace TEXT, pct_free INTEGER, pct_used INTEGER, ini_trans INTEGER, max_trans INTEGER,
    initial_extent INTEGER, next_extent INTEGER, min_extents INTEGER, max_extents INTEGER, pct_increase INTEGER,
    freelists INTEGER, freelist_groups INTEGER, logging TEXT, buffer_pool TEXT, num_rows INTEGER,
    part_id INTEGER, PRIMARY KEY(object_id, position));
CREATE TABLE vx_part_key(object_id INTEGER NOT NULL, position INTEGER NOT NULL, column_name TEXT NOT NULL,
    PRIMARY KEY(object_id, position));
CREATE TABLE vx_column(object_id INTEGER NOT NULL, column_id INTEGER NOT NULL, name TEXT NOT NULL,
    data_type TEXT NOT NULL, data_length INTEGER, data_precision INTEGER, data_scale INTEGER,
    nullable TEXT NOT NULL DEFAULT 'Y', data_default TEXT, char_length INTEGER, char_used TEXT,
    PRIMARY KEY(object_id, column_id));
CREATE TABLE vx_constraint(constraint_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL,
    constraint_type TEXT NOT NULL, table_id INTEGER NOT NULL, search_condition TEXT,
    r_constraint_id INTEGER, delete_rule TEXT, status TEXT DEFAULT 'ENABLED',
    "deferrable" TEXT DEFAULT 'NOT DEFERRABLE', "deferred" TEXT DEFAULT 'IMMEDIATE',
    validated TEXT DEFAULT 'VALIDATED', generated TEXT DEFAULT 'USER NAME', index_id INTEGER,
    last_change TEXT, UNIQUE(owner, name));
CREATE TABLE vx_cons_column(constraint_id INTEGER NOT NULL, column_id INTEGER NOT NULL,
    position INTEGER, PRIMARY KEY(constraint_id, column_id));
CREATE TABLE vx_index(object_id INTEGER PRIMARY KEY, table_id INTEGER NOT NULL,
    uniqueness TEXT NOT NULL DEFAULT 'NONUNIQUE', index_type TEXT DEFAULT 'NORMAL', tablespace TEXT,
    physical TEXT, constraint_id INTEGER, pct_free INTEGER DEFAULT 10, ini_trans INTEGER DEFAULT 2,
    max_trans INTEGER DEFAULT 255, initial_extent INTEGER, next_extent INTEGER, min_extents INTEGER DEFAULT 1,
    max_extents INTEGER DEFAULT 2147483645, pct_increase INTEGER, freelists INTEGER DEFAULT 1,
    freelist_groups INTEGER DEFAULT 1, buffer_pool TEXT DEFAULT 'DEFAULT', logging TEXT DEFAULT 'YES',
    status TEXT DEFAULT 'VALID', num_rows INTEGER, distinct_keys INTEGER, last_analyzed TEXT);
-- expression: the text of a function-based index column (column_id is then a hidden number)
CREATE TABLE vx_ind_column(index_id INTEGER NOT NULL, column_id INTEGER NOT NULL,
    position INTEGER NOT NULL, descend TEXT DEFAULT 'ASC', expression TEXT, PRIMARY KEY(index_id, position));
CREATE TABLE vx_view(object_id INTEGER PRIMARY KEY, text TEXT NOT NULL, read_only TEXT DEFAULT 'N');
CREATE TABLE vx_sequence(object_id INTEGER PRIMARY KEY, min_value TEXT, max_value TEXT,
    increment_by TEXT, cycle_flag TEXT, order_flag TEXT, cache_size INTEGER, last_number TEXT,
    next_value TEXT);
CREATE TABLE vx_synonym(object_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL,
    table_owner TEXT, table_name TEXT, db_link TEXT, UNIQUE(owner, name));
CREATE TABLE vx_comment(object_id INTEGER NOT NULL, column_id INTEGER NOT NULL DEFAULT 0,
    comments TEXT, PRIMARY KEY(object_id, column_id)) WITHOUT ROWID;
CREATE TABLE vx_dependency(object_id INTEGER NOT NULL, referenced_id INTEGER NOT NULL,
    PRIMARY KEY(object_id, referenced_id));
-- Covers the name lookups of dictionary joins (ALL_OBJECTS to ALL_TAB_COMMENTS).
CREATE INDEX vx_object_key ON vx_object(owner, name, namespace, object_type);
CREATE INDEX vx_constraint_table ON vx_constraint(table_id);
CREATE INDEX vx_constraint_ref ON vx_constraint(r_constraint_id);
CREATE INDEX vx_index_table ON vx_index(table_id);
CREATE INDEX vx_dependency_ref ON vx_dependency(referenced_id);
CREATE INDEX vx_tab_priv_object ON vx_tab_priv(object_id);
)");
    // Must follow the main script because it inserts roles into vx_user.
    execSql(db, kServerObjects);
    createUnitTables(db);
}

// Declared ahead because upgradeSchema calls it before its definition.
static void upgradeTables(sqlite3 *db);

void Catalog::upgradeSchema(sqlite3 *db)
{
    // Runs first because it can create vx_partition without part_id, which the check below then
    // adds.
    upgradeTables(db);
    createUnitTables(db);
    // Partitions listed as objects carry their own object number.
    bool hasPartId = false;
    {
        // The probe sits in its own block so its statement is finalized before the ALTER TABLE
        // runs.
        Stmt probe(db, "SELECT 1 FROM pragma_table_info('vx_partition') WHERE name='part_id'");
        hasPartId = probe.step();
    }
    if (!hasPartId)
        execSql(db, "ALTER TABLE vx_partition ADD COLUMN part_id INTEGER");
    // The time of the last change of the object's declaration (TIMESTAMP), apart from
    // LAST_DDL_TIME, which grants move as well.
    bool hasSpecTime = false;
    {
        Stmt probe(db, "SELECT 1 FROM pragma_table_info('vx_object') WHERE name='spec_time'");
        hasSpecTime = probe.step();
    }
    if (!hasSpecTime)
        execSql(db, "ALTER TABLE vx_object ADD COLUMN spec_time TEXT");
    bool hasProfiles = false;
    {
        // vx_profile serves as the marker for the whole kServerObjects set, which is why all of it
        // is applied when that table is missing.
        Stmt probe(db, "SELECT 1 FROM sqlite_master WHERE name='vx_profile'");
        hasProfiles = probe.step();
    }
    if (!hasProfiles)
        execSql(db, std::string("BEGIN IMMEDIATE;") + kServerObjects + "COMMIT;");
}

// Works out a file's age from which vx_table columns it has, newest first, and applies only the
// steps that file lacks.
static void upgradeTables(sqlite3 *db)
{
    // Databases made before the dictionary carried storage and statistics columns.
    auto hasColumn = [db](const char *column) {
        // Only literal column names from this function are pasted into the query.
        Stmt probe(db, std::string("SELECT 1 FROM pragma_table_info('vx_table') WHERE name='") +
                           column + "'");
        return probe.step();
    };
    // Having partitioning means every step below is already done.
    if (hasColumn("partitioning"))
        return;
    // Shared by the two middle steps; it omits part_id, which upgradeSchema adds afterwards.
    const char *partitions = R"(
CREATE TABLE IF NOT EXISTS vx_partition(object_id INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
    high_value TEXT, tablespace TEXT, pct_free INTEGER, pct_used INTEGER, ini_trans INTEGER, max_trans INTEGER,
    initial_extent INTEGER, next_extent INTEGER, min_extents INTEGER, max_extents INTEGER, pct_increase INTEGER,
    freelists INTEGER, freelist_groups INTEGER, logging TEXT, buffer_pool TEXT, num_rows INTEGER,
    PRIMARY KEY(object_id, position));
CREATE TABLE IF NOT EXISTS vx_part_key(object_id INTEGER NOT NULL, position INTEGER NOT NULL,
    column_name TEXT NOT NULL, PRIMARY KEY(object_id, position));
ALTER TABLE vx_table ADD COLUMN partitioning TEXT;
)";
    // Having segment but lacking partitioning: only the partition tables and that column are
    // missing.
    if (hasColumn("segment")) {
        execSql(db, partitions);
        return;
    }
    // Having freelists but lacking segment: segment comes first, then the partition step.
    if (hasColumn("freelists")) {
        execSql(db, "ALTER TABLE vx_table ADD COLUMN segment TEXT DEFAULT 'YES'");
        execSql(db, partitions);
        return;
    }
    // Oldest layout: every column, index and tablespace row added since is applied in one
    // transaction.
    execSql(db, R"(
BEGIN IMMEDIATE;
ALTER TABLE vx_table ADD COLUMN freelists INTEGER DEFAULT 1;
ALTER TABLE vx_table ADD COLUMN freelist_groups INTEGER DEFAULT 1;
ALTER TABLE vx_table ADD COLUMN buffer_pool TEXT DEFAULT 'DEFAULT';
ALTER TABLE vx_table ADD COLUMN num_rows INTEGER;
ALTER TABLE vx_table ADD COLUMN blocks INTEGER;
ALTER TABLE vx_table ADD COLUMN empty_blocks INTEGER;
ALTER TABLE vx_table ADD COLUMN avg_space INTEGER;
ALTER TABLE vx_table ADD COLUMN chain_cnt INTEGER;
ALTER TABLE vx_table ADD COLUMN avg_row_len INTEGER;
ALTER TABLE vx_table ADD COLUMN sample_size INTEGER;
ALTER TABLE vx_table ADD COLUMN last_analyzed TEXT;
ALTER TABLE vx_table ADD COLUMN duration TEXT;
ALTER TABLE vx_table ADD COLUMN partitioned TEXT DEFAULT 'NO';
ALTER TABLE vx_table ADD COLUMN backed_up TEXT DEFAULT 'N';
ALTER TABLE vx_table ADD COLUMN segment TEXT DEFAULT 'YES';
ALTER TABLE vx_table ADD COLUMN partitioning TEXT;
CREATE TABLE IF NOT EXISTS vx_partition(object_id INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
    high_value TEXT, tablespace TEXT, pct_free INTEGER, pct_used INTEGER, ini_trans INTEGER, max_trans INTEGER,
    initial_extent INTEGER, next_extent INTEGER, min_extents INTEGER, max_extents INTEGER, pct_increase INTEGER,
    freelists INTEGER, freelist_groups INTEGER, logging TEXT, buffer_pool TEXT, num_rows INTEGER,
    PRIMARY KEY(object_id, position));
CREATE TABLE IF NOT EXISTS vx_part_key(object_id INTEGER NOT NULL, position INTEGER NOT NULL,
    column_name TEXT NOT NULL, PRIMARY KEY(object_id, position));
ALTER TABLE vx_index ADD COLUMN pct_free INTEGER DEFAULT 10;
ALTER TABLE vx_index ADD COLUMN ini_trans INTEGER DEFAULT 2;
ALTER TABLE vx_index ADD COLUMN max_trans INTEGER DEFAULT 255;
ALTER TABLE vx_index ADD COLUMN initial_extent INTEGER;
ALTER TABLE vx_index ADD COLUMN next_extent INTEGER;
ALTER TABLE vx_index ADD COLUMN min_extents INTEGER DEFAULT 1;
ALTER TABLE vx_index ADD COLUMN max_extents INTEGER DEFAULT 2147483645;
ALTER TABLE vx_index ADD COLUMN pct_increase INTEGER;
ALTER TABLE vx_index ADD COLUMN freelists INTEGER DEFAULT 1;
ALTER TABLE vx_index ADD COLUMN freelist_groups INTEGER DEFAULT 1;
ALTER TABLE vx_index ADD COLUMN buffer_pool TEXT DEFAULT 'DEFAULT';
ALTER TABLE vx_index ADD COLUMN logging TEXT DEFAULT 'YES';
ALTER TABLE vx_index ADD COLUMN status TEXT DEFAULT 'VALID';
ALTER TABLE vx_index ADD COLUMN num_rows INTEGER;
ALTER TABLE vx_index ADD COLUMN distinct_keys INTEGER;
ALTER TABLE vx_index ADD COLUMN last_analyzed TEXT;
ALTER TABLE vx_ind_column ADD COLUMN expression TEXT;
CREATE INDEX IF NOT EXISTS vx_object_key ON vx_object(owner, name, namespace, object_type);
CREATE INDEX IF NOT EXISTS vx_constraint_table ON vx_constraint(table_id);
CREATE INDEX IF NOT EXISTS vx_constraint_ref ON vx_constraint(r_constraint_id);
CREATE INDEX IF NOT EXISTS vx_index_table ON vx_index(table_id);
CREATE INDEX IF NOT EXISTS vx_dependency_ref ON vx_dependency(referenced_id);
CREATE INDEX IF NOT EXISTS vx_tab_priv_object ON vx_tab_priv(object_id);
INSERT OR IGNORE INTO vx_tablespace(name, contents, file_name, bytes) VALUES
    ('TOOLS', 'PERMANENT', 'tools01.dbf', 10485760), ('RBS', 'PERMANENT', 'rbs01.dbf', 52428800),
    ('INDX', 'PERMANENT', 'indx01.dbf', 26214400);
COMMIT;
)");
}

std::optional<ObjectMeta> Catalog::object(const std::string &owner, const std::string &name,
                                          bool indexNamespace)
{
    Stmt st(m_db, "SELECT object_id, object_type, status FROM vx_object WHERE owner=?1 AND name=?2 "
                  "AND namespace=?3");
    // Namespace 4 holds indexes and 1 holds the rest, so a table and an index may share a name and
    // be found apart.
    st.bind(1, owner).bind(2, name).bind(3, int64_t(indexNamespace ? 4 : 1));
    if (!st.step())
        return std::nullopt;
    ObjectMeta o;
    o.id = st.i64(0);
    o.owner = owner;
    o.name = name;
    o.type = st.str(1);
    o.status = st.str(2);
    // Objects found by id and by name both go through loadColumns, so both kinds of lookup return
    // the same detail.
    loadColumns(o);
    return o;
}

std::optional<ObjectMeta> Catalog::objectById(int64_t id)
{
    Stmt st(m_db, "SELECT owner, name, object_type, status FROM vx_object WHERE object_id=?1");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    ObjectMeta o;
    o.id = id;
    o.owner = st.str(0);
    o.name = st.str(1);
    o.type = st.str(2);
    o.status = st.str(3);
    loadColumns(o);
    return o;
}

void Catalog::loadColumns(ObjectMeta &o)
{
    // Only tables and views get columns; other object types come back with an empty list.
    if (o.type == "TABLE" || o.type == "VIEW") {
        Stmt c(m_db, "SELECT column_id, name, data_type, data_length, data_precision, data_scale, "
                     "nullable, data_default FROM vx_column WHERE object_id=?1 ORDER BY column_id");
        c.bind(1, o.id);
        while (c.step()) {
            ColumnMeta m;
            m.id = int(c.i64(0));
            m.name = c.str(1);
            m.type = c.str(2);
            m.length = int(c.i64(3));
            // A NULL precision becomes -1 and a NULL scale becomes kNoScale, so either can be told
            // apart from a stored 0.
            m.precision = c.isNull(4) ? -1 : int(c.i64(4));
            m.scale = c.isNull(5) ? kNoScale : int(c.i64(5));
            // Only an exact 'N' marks a column NOT NULL; any other value, NULL included, counts as
            // nullable.
            m.nullable = c.str(6) != "N";
            m.defaultText = c.str(7);
            o.columns.push_back(std::move(m));
        }
    }
    if (o.type == "VIEW") {
        Stmt v(m_db, "SELECT text FROM vx_view WHERE object_id=?1");
        v.bind(1, o.id);
        if (v.step())
            o.viewText = v.str(0);
    }
}

// Reads the columns in the order kConsCols lists them, so both must change together; it then runs
// a second query for the key columns ordered by position.
static ConstraintMeta readConstraint(sqlite3 *db, Stmt &st)
{
    ConstraintMeta c;
    c.id = st.i64(0);
    c.owner = st.str(1);
    c.name = st.str(2);
    // An empty type is read as 'C', and only the first letter of any type is kept.
    c.type = st.str(3).empty() ? 'C' : st.str(3)[0];
    c.tableId = st.i64(4);
    // A NULL reference becomes 0.
    c.refConstraint = st.isNull(5) ? 0 : st.i64(5);
    c.deleteRule = st.str(6);
    c.searchCondition = st.str(7);
    // Enabled unless the status is exactly 'DISABLED'.
    c.enabled = st.str(8) != "DISABLED";
    Stmt cols(db, "SELECT column_id FROM vx_cons_column WHERE constraint_id=?1 ORDER BY position");
    cols.bind(1, c.id);
    while (cols.step())
        c.columns.push_back(int(cols.i64(0)));
    return c;
}

// The trailing space lets each caller append its WHERE clause directly.
static const char *kConsCols =
    "SELECT constraint_id, owner, name, constraint_type, table_id, r_constraint_id, delete_rule, "
    "search_condition, status FROM vx_constraint ";

std::vector<ConstraintMeta> Catalog::constraints(int64_t tableId)
{
    std::vector<ConstraintMeta> out;
    Stmt st(m_db, std::string(kConsCols) + "WHERE table_id=?1 ORDER BY constraint_id");
    st.bind(1, tableId);
    while (st.step())
        out.push_back(readConstraint(m_db, st));
    return out;
}

std::optional<ConstraintMeta> Catalog::constraintByName(const std::string &owner,
                                                        const std::string &name)
{
    Stmt st(m_db, std::string(kConsCols) + "WHERE owner=?1 AND name=?2");
    st.bind(1, owner).bind(2, name);
    if (!st.step())
        return std::nullopt;
    return readConstraint(m_db, st);
}

std::optional<ConstraintMeta> Catalog::constraintById(int64_t id)
{
    Stmt st(m_db, std::string(kConsCols) + "WHERE constraint_id=?1");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return readConstraint(m_db, st);
}

std::optional<int64_t> Catalog::userId(const std::string &name, bool rolesToo)
{
    // With rolesToo false, only rows of kind 'USER' match, so a role's name yields nothing.
    Stmt st(m_db, rolesToo ? "SELECT user_id FROM vx_user WHERE name=?1"
                           : "SELECT user_id FROM vx_user WHERE name=?1 AND kind='USER'");
    st.bind(1, name);
    if (!st.step())
        return std::nullopt;
    return st.i64(0);
}

int64_t Catalog::nextId(const std::string &counter)
{
    // Bumps the named counter in one statement and returns the new value: a counter at 41 becomes
    // 42 and 42 is returned. The CAST is there because vx_config holds text.
    Stmt up(
        m_db,
        "UPDATE vx_config SET value = CAST(value AS INTEGER) + 1 WHERE name=?1 RETURNING value");
    up.bind(1, counter);
    if (up.step()) {
        const int64_t v = up.i64(0);
        up.run();
        return v;
    }
    // Reached when no row has that name; a counter must already exist in vx_config.
    throw OraError(600, "internal error code, arguments: [catalog counter " + counter + "]");
}

bool Catalog::hasPartitions()
{
    Stmt st(m_db, "SELECT 1 FROM vx_partition LIMIT 1");
    return st.step();
}

std::string Catalog::config(const std::string &key, const std::string &def)
{
    Stmt st(m_db, "SELECT value FROM vx_config WHERE name=?1");
    st.bind(1, key);
    // A missing key gives def, but a key stored with a NULL value gives an empty string.
    return st.step() ? st.str(0) : def;
}

void Catalog::setConfig(const std::string &key, const std::string &value)
{
    // Inserts a new key or overwrites the value of an existing one.
    Stmt st(m_db, "INSERT INTO vx_config(name, value) VALUES(?1, ?2) "
                  "ON CONFLICT(name) DO UPDATE SET value=excluded.value");
    st.bind(1, key).bind(2, value);
    st.run();
}

// Walks the role graph depth-first from the user and PUBLIC. Each grantee is visited at most once,
// so cycles of roles end. The result mixes system privileges with "ROLE name" entries: user A
// granted R1, which holds CREATE TABLE, gives {"CREATE TABLE", "ROLE R1"}.
std::set<std::string> Catalog::privileges(const std::string &user)
{
    std::set<std::string> out;
    std::vector<std::string> todo = {user, "PUBLIC"};
    std::set<std::string> seen;
    while (!todo.empty()) {
        const std::string g = todo.back();
        todo.pop_back();
        // Skips a grantee already expanded, which stops role cycles and repeated work.
        if (!seen.insert(g).second)
            continue;
        Stmt p(m_db, "SELECT privilege FROM vx_sys_priv WHERE grantee=?1");
        p.bind(1, g);
        while (p.step())
            out.insert(p.str(0));
        Stmt r(m_db, "SELECT granted_role FROM vx_role_priv WHERE grantee=?1");
        r.bind(1, g);
        while (r.step()) {
            out.insert("ROLE " + r.str(0));
            todo.push_back(r.str(0));
        }
    }
    return out;
}

bool Catalog::hasObjectGrant(const std::string &user, int64_t objectId, const std::string &priv)
{
    // A grant counts when made to the user, to PUBLIC, or to a role granted directly to the user;
    // roles reached through other roles are not looked at. ?3 appears twice and is bound once.
    Stmt st(m_db, "SELECT 1 FROM vx_tab_priv WHERE object_id=?1 AND privilege=?2 AND "
                  "(grantee=?3 OR grantee='PUBLIC' OR grantee IN "
                  "(SELECT granted_role FROM vx_role_priv WHERE grantee=?3))");
    st.bind(1, objectId).bind(2, priv).bind(3, user);
    return st.step();
}

} // namespace vxsim
