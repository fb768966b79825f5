// Fetch throughput of the stand-in: one 1,000,000-row, 5-column result read
// (a) with SQLite's own C API straight from the database file and
// (b) through the stand-in's client library with OCIStmtFetch arrays of 100 rows.
// (c) through the access layer's statement and unidirectional cursor, every column
// of every row read as text, at 10 and 100 rows per block.
// Targets: (b) within 1.5 times (a) and (c) at 100 rows per block within 2 times
// (b), medians of 5 runs; memory of (b) and (c) must not grow with the row count.
#include "engine.h"
#include "ocicursor.h"
#include "ociintf.h"
#include "ocidecl.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;
constexpr int kBatch = 100;

struct Api
{
#define BENCH_MEMBER(ret, name, args) PFN_##name name = nullptr;
    VX_OCI_FUNCTIONS(BENCH_MEMBER)
#undef BENCH_MEMBER
};

long rssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void die(const std::string &what)
{
    std::fprintf(stderr, "bench_fetch: %s\n", what.c_str());
    std::exit(1);
}

// The database file of a stand-in database folder.
std::string databaseFile(const fs::path &folder)
{
    for (const auto &e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file() && n.find("-wal") == std::string::npos &&
            n.find("-shm") == std::string::npos && n.find("-journal") == std::string::npos)
            return e.path().string();
    }
    die("no database file in " + folder.string());
    return {};
}

// Creates the table through the stand-in (so the catalog knows it) and fills it
// straight in SQLite, which takes a second instead of a million statements.
std::string prepareData(const fs::path &dataDir, int64_t &tableId)
{
    vxsim::createDatabase(dataDir.string(), "BENCH", false);
    {
        auto db = vxsim::attach("BENCH");
        auto s = db->logon("SYSTEM", "MANAGER", vxsim::LogonMode::Normal, nullptr);
        s->prepare("CREATE TABLE FETCHME (N NUMBER, S VARCHAR2(30), D DATE, A NUMBER(10,2), "
                   "C CHAR(10))")
            ->execute();
        s->close();
    }
    const std::string file = databaseFile(dataDir / "BENCH");
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        die("cannot open " + file);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT object_id FROM vx_object WHERE owner = 'SYSTEM' AND name = 'FETCHME'",
                       -1, &st, nullptr);
    if (sqlite3_step(st) != SQLITE_ROW)
        die("table FETCHME not in the catalog");
    tableId = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    const std::string t = "T" + std::to_string(tableId);
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRows) + ") INSERT INTO " + t +
        " (C1, C2, C3, C4, C5) SELECT i, 'name ' || i, "
        "datetime(2451545.0 + (i % 5000) + (i % 86400) / 86400.0), "
        "(i % 100000) / 100.0, substr('code' || (i % 97) || '          ', 1, 10) FROM n";
    char *msg = nullptr;
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &msg) != SQLITE_OK)
        die(std::string("fill failed: ") + (msg ? msg : ""));
    sqlite3_close(db);
    return file;
}

double runRaw(const std::string &file, int64_t tableId, int64_t &checksum)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *st = nullptr;
    const std::string sql = "SELECT C1, C2, C3, C4, C5 FROM T" + std::to_string(tableId);
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        sum += sqlite3_column_bytes(st, 1) + (sqlite3_column_text(st, 1) ? 1 : 0);
        sum += sqlite3_column_bytes(st, 2) + (sqlite3_column_text(st, 2) ? 1 : 0);
        sum += int64_t(sqlite3_column_double(st, 3));
        sum += sqlite3_column_bytes(st, 4) + (sqlite3_column_text(st, 4) ? 1 : 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    checksum = sum;
    return seconds(start);
}

double runOci(const Api &o, int64_t &rows, long &rssGrowthKb)
{
    const auto start = std::chrono::steady_clock::now();
    OCIEnv *env = nullptr;
    OCIError *err = nullptr;
    OCIServer *srv = nullptr;
    OCISvcCtx *svc = nullptr;
    OCISession *ses = nullptr;
    o.OCIEnvNlsCreate(&env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                      OCI_AL32UTF8ID, OCI_AL32UTF8ID);
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
    auto check = [&](sword rc, const char *what) {
        if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO || rc == OCI_NO_DATA)
            return;
        char buf[512] = {0};
        sb4 code = 0;
        o.OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText *>(buf), sizeof buf, OCI_HTYPE_ERROR);
        die(std::string(what) + ": " + buf);
    };
    check(o.OCIServerAttach(srv, err, reinterpret_cast<const OraText *>("BENCH"), 5, OCI_DEFAULT), "attach");
    o.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
    o.OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char *>("SYSTEM"), 6, OCI_ATTR_USERNAME, err);
    o.OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char *>("MANAGER"), 7, OCI_ATTR_PASSWORD, err);
    check(o.OCISessionBegin(svc, err, ses, OCI_CRED_RDBMS, OCI_DEFAULT), "logon");
    o.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SESSION, err);

    OCIStmt *st = nullptr;
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&st), OCI_HTYPE_STMT, 0, nullptr);
    const char *sql = "SELECT N, S, D, A, C FROM FETCHME";
    o.OCIStmtPrepare(st, err, reinterpret_cast<const OraText *>(sql), ub4(std::strlen(sql)),
                     OCI_NTV_SYNTAX, OCI_DEFAULT);
    static int64_t n[kBatch];
    static char s[kBatch][31];
    static unsigned char d[kBatch][7];
    static double a[kBatch];
    static char c[kBatch][10];
    static sb2 ind[5][kBatch];
    static ub2 len[5][kBatch];
    OCIDefine *def[5] = {};
    o.OCIDefineByPos(st, &def[0], err, 1, n, sizeof n[0], SQLT_INT, ind[0], len[0], nullptr, OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[1], err, 2, s, sizeof s[0], SQLT_CHR, ind[1], len[1], nullptr, OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[2], err, 3, d, sizeof d[0], SQLT_DAT, ind[2], len[2], nullptr, OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[3], err, 4, a, sizeof a[0], SQLT_FLT, ind[3], len[3], nullptr, OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[4], err, 5, c, sizeof c[0], SQLT_AFC, ind[4], len[4], nullptr, OCI_DEFAULT);
    check(o.OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), "execute");
    rows = 0;
    long rssAtTenth = 0;
    for (;;) {
        const sword rc = o.OCIStmtFetch(st, err, kBatch, OCI_FETCH_NEXT, OCI_DEFAULT);
        check(rc, "fetch");
        ub4 got = 0;
        o.OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        rows += got;
        if (!rssAtTenth && rows >= kRows / 10)
            rssAtTenth = rssKb();
        if (rc == OCI_NO_DATA)
            break;
    }
    rssGrowthKb = rssKb() - rssAtTenth;
    o.OCIHandleFree(st, OCI_HTYPE_STMT);
    o.OCISessionEnd(svc, err, ses, OCI_DEFAULT);
    o.OCIServerDetach(srv, err, OCI_DEFAULT);
    o.OCIHandleFree(env, OCI_HTYPE_ENV);
    return seconds(start);
}

double runCursor(int rowsPerBlock, int64_t &rows, long &rssGrowthKb)
{
    const auto start = std::chrono::steady_clock::now();
    TOCIEnvironment env(0);
    TOCIService svc(&env);
    svc.SetNonBlocking(false);
    TOCIServer srv(&svc);
    TOCISession ses(&svc);
    srv.Attach(QStringLiteral("BENCH"));
    ses.Begin(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), amDefault);
    TOCIStatement st(&env);
    st.Prepare(QByteArray("SELECT N, S, D, A, C FROM FETCHME"));
    st.Describe(&svc);
    const QList<TOCIVariable *> cols = OCIMakeColumns(&st, TOCISelectFlags());
    TOCIDeadCursor cur;
    cur.SetColumns(cols);
    cur.Open(&st, &svc, true, true, 0, rowsPerBlock);
    rows = 0;
    long rssAtTenth = 0;
    qint64 chars = 0;
    while (!cur.eof()) {
        for (int c = 1; c <= cols.size(); ++c)
            chars += cur.columnText(c).size();
        if (++rows == kRows / 10)
            rssAtTenth = rssKb();
        cur.MoveBy(1);
    }
    rssGrowthKb = rssKb() - rssAtTenth;
    cur.Close();
    qDeleteAll(cols);
    ses.End();
    srv.Detach();
    return chars > 0 ? seconds(start) : 0;
}

} // namespace

int main()
{
    const char *home = std::getenv("ORACLE_HOME");
    if (!home)
        die("ORACLE_HOME is not set (run through scripts/bench fetch)");
    const fs::path work = fs::temp_directory_path() / ("vexilo-bench-fetch-" + std::to_string(getpid()));
    fs::create_directories(work / "tns");
    setenv("VXSIM_DATA", (work / "data").c_str(), 1);
    setenv("TNS_ADMIN", (work / "tns").c_str(), 1);
    std::ofstream(work / "tns" / "tnsnames.ora")
        << "BENCH = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))"
           " (CONNECT_DATA = (SERVICE_NAME = BENCH)))\n";
    fs::create_directories(work / "data");

    int64_t tableId = 0;
    const auto setupStart = std::chrono::steady_clock::now();
    const std::string file = prepareData(work / "data", tableId);
    std::printf("setup: %.2f s\n", seconds(setupStart));

    const std::string lib = std::string(home) + "/lib/libclntsh.so";
    void *h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        die(dlerror());
    Api api;
#define BENCH_RESOLVE(ret, name, args) api.name = reinterpret_cast<PFN_##name>(dlsym(h, #name));
    VX_OCI_FUNCTIONS(BENCH_RESOLVE)
#undef BENCH_RESOLVE

    std::vector<double> raw, oci, cursor10, cursor100;
    int64_t checksum = 0, rows = 0;
    long growth = 0, maxGrowth = 0, maxCursorGrowth = 0;
    // VX_BENCH_ONLY=b runs the stand-in's fetch alone, for a profiler.
    if (const char *only = std::getenv("VX_BENCH_ONLY"); only && std::string(only) == "b") {
        const double t = runOci(api, rows, growth);
        std::printf("standin_oci_fetch100: %.3f s\n", t);
        fs::remove_all(work);
        return 0;
    }
    for (int i = 0; i < 5; ++i) {
        raw.push_back(runRaw(file, tableId, checksum));
        oci.push_back(runOci(api, rows, growth));
        maxGrowth = std::max(maxGrowth, growth);
        if (rows != kRows)
            die("the stand-in returned " + std::to_string(rows) + " rows");
        for (int block : {10, 100}) {
            (block == 10 ? cursor10 : cursor100).push_back(runCursor(block, rows, growth));
            maxCursorGrowth = std::max(maxCursorGrowth, growth);
            if (rows != kRows)
                die("the cursor returned " + std::to_string(rows) + " rows");
        }
    }
    const double a = median(raw), b = median(oci), c10 = median(cursor10), c100 = median(cursor100);
    std::printf("rows: %d\n", kRows);
    std::printf("sqlite_direct: %.3f s\n", a);
    std::printf("standin_oci_fetch100: %.3f s\n", b);
    std::printf("ratio: %.2f\n", b / a);
    std::printf("cursor_text_block10: %.3f s\n", c10);
    std::printf("cursor_text_block100: %.3f s\n", c100);
    std::printf("cursor_ratio_block100: %.2f\n", c100 / b);
    std::printf("rss_growth_during_fetch: %ld kB\n", maxGrowth);
    std::printf("rss_growth_during_cursor: %ld kB\n", maxCursorGrowth);
    std::printf("target fetch_ratio: %.2f <= 1.50 %s\n", b / a, b / a <= 1.5 ? "ok" : "MISSED");
    std::printf("target fetch_memory_flat: %ld kB <= 1024 kB %s\n", maxGrowth,
                maxGrowth <= 1024 ? "ok" : "MISSED");
    std::printf("target cursor_ratio: %.2f <= 2.00 %s\n", c100 / b, c100 / b <= 2.0 ? "ok" : "MISSED");
    std::printf("target cursor_memory_flat: %ld kB <= 1024 kB %s\n", maxCursorGrowth,
                maxCursorGrowth <= 1024 ? "ok" : "MISSED");
    fs::remove_all(work);
    return 0;
}
