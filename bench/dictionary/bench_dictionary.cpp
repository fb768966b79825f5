// The data dictionary at scale: a schema of 20,000 tables (10 columns, a primary key
// and 2 indexes each) created through the stand-in, then the browser's object list
// query and the table window's definition queries for one table, each timed
// against reading the same rows straight from the catalog tables with SQLite.
// Targets: creating the schema in under 60 s; each dictionary read within 2 times
// the bare catalog read (medians of 5 or 15 runs); the browser's object list of
// 20,000 tables in under a second, since the list fills only when it is complete.
// Usage: bench_dictionary [TABLES]
#include "engine.h"
#include "server/session.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace vxsim;

namespace {

// Elapsed wall-clock seconds since the given point. The steady clock is used so that changes to
// the system clock during a run cannot distort a timing.
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes the vector by value, so sorting leaves the caller's samples in their original order. Index
// size/2 is the exact middle for the odd run counts used here (5 runs gives index 2, 15 gives
// index 7). For an even count it is the upper of the two middle values, and an empty vector has no
// element to return.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a query through the stand-in; returns the rows read.
int64_t viaEngine(Session &s, const std::string &sql,
                  const std::vector<std::pair<std::string, std::string>> &binds)
{
    // The statement is prepared again on every call, so each timed repetition includes the prepare
    // cost as well as the fetch.
    auto st = s.prepare(sql);
    // Each bind is set by name as a text value, matching the :OWNER, :NAME and :TABLENAME
    // placeholders in the dictionary queries.
    for (const auto &[n, v] : binds)
        st->bind(n, false, Value::text(v));
    st->execute();
    int64_t rows = 0;
    size_t bytes = 0;
    // Every cell of every row is visited, so the timing covers reading the whole result and not
    // just stepping through it.
    while (st->fetch()) {
        for (int i = 0; i < st->columnCount(); ++i)
            bytes += st->cell(i).n;
        ++rows;
    }
    // bytes & 0 is always zero, so the value returned is the row count alone.
    return rows + int64_t(bytes & 0);
}

// The same rows straight from the catalog tables.
int64_t viaSqlite(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    // A query that fails to prepare ends the program with status 2, the status main also uses when
    // setup fails.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
    int64_t rows = 0;
    size_t bytes = 0;
    // Only non-NULL cells add to the byte total; sqlite3_column_text returns null for a NULL cell.
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (sqlite3_column_text(st, i))
                bytes += size_t(sqlite3_column_bytes(st, i));
        ++rows;
    }
    // The statement is finalized on every call, so each repetition prepares anew, as viaEngine
    // does.
    sqlite3_finalize(st);
    return rows + int64_t(bytes & 0);
}

// Calls f runs times and returns the median elapsed seconds. *rows keeps the count from the last
// call only, and the caller must pass a valid pointer.
double timed(int runs, const std::function<int64_t()> &f, int64_t *rows)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        *rows = f();
        t.push_back(seconds(start));
    }
    return median(t);
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number and a negative value for "-5". std::max raises
    // both to 1, so the schema always has at least one table.
    const int tables = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char tmpl[] = "/tmp/vxbench-dict-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 2;
    const std::string dir = tmpl;
    ::setenv("VXSIM_DATA", dir.c_str(), 1);
    createDatabase(dir, "BENCH", false);
    auto db = attach("BENCH");
    {
        // The SYSTEM session exists only in this block: it creates APP and grants it CONNECT and
        // RESOURCE, then closes before APP logs on.
        auto sys = db->logon("SYSTEM", "MANAGER", LogonMode::Normal, nullptr);
        for (const char *sql : {"CREATE USER APP IDENTIFIED BY APP DEFAULT TABLESPACE USERS "
                                "TEMPORARY TABLESPACE TEMP",
                                "GRANT CONNECT, RESOURCE TO APP"})
            sys->prepare(sql)->execute();
        sys->close();
    }
    auto app = db->logon("APP", "APP", LogonMode::Normal, nullptr);

    // Creating the schema: 3 DDL statements per table, as a script would send them.
    const auto createStart = std::chrono::steady_clock::now();
    // Tables are numbered from 1, TAB1 to TABn, and the choice of the single table below depends
    // on this numbering.
    for (int i = 1; i <= tables; ++i) {
        const std::string t = "TAB" + std::to_string(i);
        // Each table gets 10 columns, a primary key constraint named <table>_PK, a column default
        // and storage clauses. The definition queries later read all of these back.
        app->prepare("CREATE TABLE " + t + " (ID NUMBER(10) CONSTRAINT " + t +
                     "_PK PRIMARY KEY, CODE VARCHAR2(20) NOT NULL, "
                     "NAME VARCHAR2(100), AMOUNT NUMBER(12,2), QTY NUMBER(8), CREATED DATE DEFAULT "
                     "SYSDATE, "
                     "STATUS CHAR(1), NOTE VARCHAR2(400), REF_ID NUMBER(10), UPDATED DATE) "
                     "PCTFREE 10 TABLESPACE USERS STORAGE (INITIAL 64K NEXT 64K)")
            ->execute();
        // Two indexes per table: _I1 on one column and _I2 on two, which gives index_columns two
        // rows in position order.
        app->prepare("CREATE INDEX " + t + "_I1 ON " + t + " (CODE)")->execute();
        app->prepare("CREATE INDEX " + t + "_I2 ON " + t + " (REF_ID, CREATED)")->execute();
    }
    // Only the DDL loop is timed; creating the database, the user and the grant are left out.
    const double createSeconds = seconds(createStart);

    sqlite3 *raw = nullptr;
    // Opened read-only on the same database file the engine writes, after all the DDL is done, so
    // the bare queries see the finished catalog.
    if (sqlite3_open_v2(databaseFile(dir, "BENCH").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return 2;

    // One benchmarked read. dictionary runs through the engine with binds; bare is the equivalent
    // catalog query for SQLite with the same values written in as literals.
    struct Read
    {
        const char *name;
        std::string dictionary;
        std::vector<std::pair<std::string, std::string>> binds;
        std::string bare;
    };
    // The table in the middle of the range, e.g. TAB10001 for 20,000 tables and TAB1 for a single
    // table.
    const std::string one = "TAB" + std::to_string(tables / 2 + 1);
    const std::vector<std::pair<std::string, std::string>> ownerName = {{"OWNER", "APP"},
                                                                        {"NAME", one}};
    const std::vector<std::pair<std::string, std::string>> ownerTable = {{"OWNER", "APP"},
                                                                         {"TABLENAME", one}};
    // A subquery giving the chosen table's object id. It is inlined into the bare column,
    // constraint and index queries in place of the owner and name binds.
    const std::string oid = "(SELECT object_id FROM vx_object WHERE owner='APP' AND name='" + one +
                            "' AND namespace=1)";
    // Only object_list has an empty bind list, and main uses that to give it one execution per run
    // over 15 runs instead of 200 executions over 5.
    const std::vector<Read> reads = {
        {"object_list",
         "SELECT B.OBJECT_TYPE, B.OBJECT_NAME || DECODE(B.SUBOBJECT_NAME , NULL, NULL, '.' || "
         "B.SUBOBJECT_NAME) "
         "OBJECT_NAME, B.OWNER, B.OBJECT_TYPE, DECODE(B.STATUS, 'INVALID', '*', ' ') STATUS, "
         "B.CREATED, "
         "GREATEST(B.LAST_DDL_TIME, TO_DATE(B.TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')), C.COMMENTS "
         "FROM ALL_OBJECTS B, "
         "ALL_TAB_COMMENTS C WHERE B.OWNER = C.OWNER AND B.OBJECT_NAME = C.TABLE_NAME AND B.OWNER "
         "LIKE 'APP' AND "
         "B.OBJECT_TYPE LIKE 'TABLE' AND B.OBJECT_NAME LIKE'%'",
         {},
         "SELECT o.object_type, o.name, o.owner, o.object_type, o.status, o.created, "
         "o.last_ddl_time, m.comments "
         "FROM vx_object o LEFT JOIN vx_comment m ON m.object_id = o.object_id AND m.column_id = 0 "
         "WHERE o.owner = 'APP' AND o.object_type = 'TABLE'"},
        {"table_row",
         "SELECT B.COMMENTS, A.CLUSTER_NAME, A.PCT_FREE, A.PCT_USED, A.INI_TRANS, A.MAX_TRANS, "
         "A.TABLESPACE_NAME, "
         "A.INITIAL_EXTENT, A.NEXT_EXTENT, A.MIN_EXTENTS, A.MAX_EXTENTS, A.PCT_INCREASE, "
         "A.FREELISTS, "
         "A.FREELIST_GROUPS, A.BUFFER_POOL, A.LOGGING, A.CACHE, A.DURATION, A.TEMPORARY FROM "
         "ALL_TABLES A, "
         "ALL_TAB_COMMENTS B WHERE A.OWNER = :OWNER AND A.TABLE_NAME = :NAME AND A.OWNER = B.OWNER "
         "AND "
         "A.TABLE_NAME = B.TABLE_NAME",
         ownerName,
         "SELECT m.comments, t.pct_free, t.pct_used, t.ini_trans, t.max_trans, t.tablespace, "
         "t.initial_extent, "
         "t.next_extent, t.min_extents, t.max_extents, t.pct_increase, t.freelists, "
         "t.freelist_groups, t.buffer_pool, "
         "t.logging, t.cache, t.duration, o.temporary FROM vx_object o JOIN vx_table t ON "
         "t.object_id = o.object_id "
         "LEFT JOIN vx_comment m ON m.object_id = o.object_id AND m.column_id = 0 WHERE o.owner = "
         "'APP' AND o.name = '" +
             one + "' AND o.namespace = 1"},
        {"table_columns",
         "SELECT A.COLUMN_NAME, A.DATA_TYPE, A.DATA_TYPE_OWNER, A.DATA_LENGTH, A.DATA_PRECISION, "
         "A.DATA_SCALE, "
         "DECODE(A.NULLABLE, 'Y', ' ', '1'), A.DATA_DEFAULT, B.COMMENTS, A.CHAR_LENGTH FROM "
         "ALL_TAB_COLUMNS A, "
         "ALL_COL_COMMENTS B WHERE A.OWNER = :OWNER AND A.TABLE_NAME = :TABLENAME AND A.OWNER = "
         "B.OWNER AND "
         "A.TABLE_NAME = B.TABLE_NAME AND A.COLUMN_NAME = B.COLUMN_NAME ORDER BY A.COLUMN_ID",
         ownerTable,
         "SELECT c.name, c.data_type, c.data_length, c.data_precision, c.data_scale, c.nullable, "
         "c.data_default, "
         "m.comments, c.char_length FROM vx_column c LEFT JOIN vx_comment m ON m.object_id = "
         "c.object_id AND "
         "m.column_id = c.column_id WHERE c.object_id = " +
             oid + " ORDER BY c.column_id"},
        {"table_constraints",
         "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
         "DELETE_RULE, STATUS, "
         "GENERATED FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND TABLE_NAME = :TABLENAME ORDER BY "
         "CONSTRAINT_NAME",
         ownerTable,
         "SELECT k.name, k.constraint_type, k.search_condition, r.owner, r.name, k.delete_rule, "
         "k.status, k.generated "
         "FROM vx_constraint k LEFT JOIN vx_constraint r ON r.constraint_id = k.r_constraint_id "
         "WHERE k.table_id = " +
             oid + " ORDER BY k.name"},
        {"table_indexes",
         "SELECT OWNER, INDEX_NAME, UNIQUENESS, INDEX_TYPE FROM ALL_INDEXES WHERE TABLE_OWNER = "
         ":OWNER AND "
         "TABLE_NAME = :TABLENAME ORDER BY INDEX_NAME",
         ownerTable,
         "SELECT o.owner, o.name, i.uniqueness, i.index_type FROM vx_index i JOIN vx_object o ON "
         "o.object_id = "
         "i.object_id WHERE i.table_id = " +
             oid + " ORDER BY o.name"},
        {"index_columns",
         "SELECT COLUMN_NAME FROM ALL_IND_COLUMNS WHERE INDEX_OWNER = :OWNER AND INDEX_NAME = "
         ":NAME ORDER BY "
         "COLUMN_POSITION",
         {{"OWNER", "APP"}, {"NAME", one + "_I2"}},
         "SELECT c.name FROM vx_object o JOIN vx_ind_column ic ON ic.index_id = o.object_id JOIN "
         "vx_index i ON "
         "i.object_id = o.object_id JOIN vx_column c ON c.object_id = i.table_id AND c.column_id = "
         "ic.column_id "
         "WHERE o.owner = 'APP' AND o.name = '" +
             one + "_I2' AND o.namespace = 4 ORDER BY ic.position"},
    };

    std::printf("tables: %d\n", tables);
    std::printf("create_schema: %.2f s\n", createSeconds);
    struct Result
    {
        std::string name;
        // Per-statement seconds: the median run time divided by the repeat count.
        double dict, bare; // seconds per statement
    };
    std::vector<Result> results;
    for (const Read &r : reads) {
        // Definition queries read a handful of rows: time 200 of them per run. The
        // object list reads every table once per run, over more runs.
        const int repeat = r.binds.empty() ? 1 : 200;
        const int runs = r.binds.empty() ? 15 : 5;
        int64_t dictRows = 0, bareRows = 0;
        // For each read, the dictionary side is timed first and the catalog side second, over the
        // same number of runs.
        const double d = timed(
            runs,
            [&] {
                int64_t n = 0;
                for (int i = 0; i < repeat; ++i)
                    n = viaEngine(*app, r.dictionary, r.binds);
                return n;
            },
            &dictRows);
        const double b = timed(
            runs,
            [&] {
                int64_t n = 0;
                for (int i = 0; i < repeat; ++i)
                    n = viaSqlite(raw, r.bare);
                return n;
            },
            &bareRows);
        // A row-count mismatch is only reported on stderr; it does not affect the exit status.
        if (dictRows != bareRows)
            std::fprintf(stderr, "%s: %lld rows through the dictionary, %lld from the catalog\n",
                         r.name, static_cast<long long>(dictRows),
                         static_cast<long long>(bareRows));
        std::printf("%s_rows: %lld rows\n", r.name, static_cast<long long>(dictRows));
        // For example, a 0.1 s run median over 200 repeats prints 0.500 ms.
        std::printf("%s_dictionary: %.3f ms\n", r.name, d * 1000 / repeat);
        std::printf("%s_catalog: %.3f ms\n", r.name, b * 1000 / repeat);
        // The repeat count cancels out, so this ratio is the same one checked against the target
        // later.
        std::printf("%s_ratio: %.2f x\n", r.name, d / b);
        results.push_back({r.name, d / repeat, b / repeat});
    }
    sqlite3_close(raw);
    app->close();
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing before the targets are
    // reported.
    fs::remove_all(dir, ec);

    bool ok = true;
    // The limit scales with the table count: 60 s for 20,000 tables, so 5,000 tables allows 15 s.
    const double createLimit = 60.0 * tables / 20000;
    std::printf("target create_schema: %.2f <= %.2f %s\n", createSeconds, createLimit,
                createSeconds <= createLimit ? "ok" : "MISSED");
    ok = ok && createSeconds <= createLimit;
    for (const Result &r : results) {
        // The 2× limit applies to every read, including the object list.
        const double ratio = r.dict / r.bare;
        std::printf("target %s: %.2f <= 2.00 %s\n", r.name.c_str(), ratio,
                    ratio <= 2.0 ? "ok" : "MISSED");
        ok = ok && ratio <= 2.0;
        if (r.name == "object_list") {
            // Also scaled: 1 s for 20,000 tables, so 10,000 allows 0.5 s. r.dict is the median of
            // single executions here, since repeat is 1.
            const double limit = 1.0 * tables / 20000;
            std::printf("target object_list_seconds: %.3f <= %.2f %s\n", r.dict, limit,
                        r.dict <= limit ? "ok" : "MISSED");
            ok = ok && r.dict <= limit;
        }
    }
    // Exit status 1 means at least one target was missed; 2 is reserved for setup failures
    // earlier.
    return ok ? 0 : 1;
}
