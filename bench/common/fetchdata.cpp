/*
 * Holds the helpers every benchmark shares: timing, median, RSS reading, fatal exit, and a
 * temporary workspace whose folder and tnsnames entry the database layer finds through environment
 * variables. The fetch benchmarks create BENCH through the engine, then fill FETCHME by writing
 * straight into its SQLite file, and read it back through a dlopen'ed OCI client with array
 * defines. settle flushes a freshly built workspace to disk before timing starts. A Workspace must
 * be constructed first, since it exports the variables and checks ORACLE_HOME that the other
 * functions rely on.
 */
#include "fetchdata.h"

#include "engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace benchkit {

// atol skips the spaces after "VmRSS:" and stops at " kB", so the result is in kilobytes; 0 if the
// file or the line is absent.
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

// Takes its argument by value, so sorting leaves the caller's vector alone; with an even count it
// returns the upper middle value, e.g. sorted {1, 2, 3, 4} gives index 2, the 3. The vector must
// not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// std::exit runs no destructors of automatic objects, so a Workspace on the caller's stack keeps
// its folder after a failure.
void die(const std::string &what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// The process id in the folder name keeps concurrent runs of the same benchmark apart.
Workspace::Workspace(const std::string &name)
    : m_root(fs::temp_directory_path() / ("vexilo-bench-" + name + "-" + std::to_string(getpid())))
{
    // Checked before anything is created on disk.
    if (!std::getenv("ORACLE_HOME"))
        die("ORACLE_HOME is not set (run through scripts/bench " + name + ")");
    fs::create_directories(m_root / "tns");
    fs::create_directories(dataDir());
    // The last argument 1 overwrites any value inherited from the parent environment.
    setenv("VXSIM_DATA", dataDir().c_str(), 1);
    setenv("TNS_ADMIN", (m_root / "tns").c_str(), 1);
    // The temporary stream is flushed and closed at the end of the statement, before any logon
    // reads the file.
    std::ofstream(m_root / "tns" / "tnsnames.ora")
        << "BENCH = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))"
           " (CONNECT_DATA = (SERVICE_NAME = BENCH)))\n";
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
Workspace::~Workspace()
{
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

namespace {

// Returns the first regular file that is not a WAL, shared-memory, journal or .sga side file;
// directory order is unspecified, so the folder is expected to hold only one such file. die never
// returns, so nothing follows the loop.
std::string databaseFile(const fs::path &folder)
{
    for (const auto &e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file() && n.find("-wal") == std::string::npos &&
            n.find("-shm") == std::string::npos && n.find("-journal") == std::string::npos &&
            n.find(".sga") == std::string::npos) // the instance's state beside the file
            return e.path().string();
    }
    die("no database file in " + folder.string());
}

} // namespace

// Three passes in this order: a TRUNCATE checkpoint moves each database's WAL into its main file
// and empties the log, then every regular file is fsynced so the moved pages reach disk, and
// syncfs flushes the rest of the filesystem.
void settle(const Workspace &workspace)
{
    std::error_code ec;
    // With the error_code overload a missing folder ends the loop instead of throwing.
    for (const auto &e : fs::recursive_directory_iterator(workspace.dataDir(), ec)) {
        const std::string n = e.path().filename().string();
        if (!e.is_regular_file() || n.find("-wal") != std::string::npos ||
            n.find("-shm") != std::string::npos || n.find("-journal") != std::string::npos ||
            n.find(".sga") != std::string::npos)
            continue;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(e.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        // Called whether or not the open succeeded, since SQLite may hand back a handle on
        // failure; closing a null handle does nothing.
        sqlite3_close(db);
    }
    for (const auto &e : fs::recursive_directory_iterator(workspace.dataDir(), ec)) {
        if (!e.is_regular_file())
            continue;
        const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    const int dir = ::open(workspace.dataDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::syncfs(dir);
        ::close(dir);
    }
}

FetchData prepareFetchData(const Workspace &workspace)
{
    vxsim::createDatabase(workspace.dataDir().string(), "BENCH", false);
    {
        auto db = vxsim::attach("BENCH");
        auto s = db->logon("SYSTEM", "MANAGER", vxsim::LogonMode::Normal, nullptr);
        s->prepare("CREATE TABLE FETCHME (N NUMBER, S VARCHAR2(30), D DATE, A NUMBER(10,2), "
                   "C CHAR(10))")
            ->execute();
        // The first row through the stand-in gives the table its storage.
        s->prepare("INSERT INTO FETCHME VALUES (1, 'name 1', TO_DATE('2000-01-02 00:00:01', "
                   "'YYYY-MM-DD HH24:MI:SS'), .01, 'code1')")
            ->execute();
        s->commit();
        s->close();
    }
    FetchData data;
    data.file = databaseFile(workspace.dataDir() / "BENCH");
    sqlite3 *db = nullptr;
    if (sqlite3_open(data.file.c_str(), &db) != SQLITE_OK)
        die("cannot open " + data.file);
    sqlite3_stmt *st = nullptr;
    // FETCHME's rows live in a table named after this catalog id, with columns C1..C5 in
    // declaration order.
    sqlite3_prepare_v2(
        db, "SELECT object_id FROM vx_object WHERE owner = 'SYSTEM' AND name = 'FETCHME'", -1, &st,
        nullptr);
    if (sqlite3_step(st) != SQLITE_ROW)
        die("table FETCHME not in the catalog");
    data.tableId = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    // Counts from 2 to kRows, so together with row 1 inserted above the table holds exactly kRows
    // rows. Row i gets date i%5000 days plus i%86400 seconds past a fixed base, amount
    // (i%100000)/100.0 (i = 123456 gives 234.56), and a code padded and cut to 10 characters (i =
    // 5 gives "code5" plus five blanks).
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRows) + ") INSERT INTO T" + std::to_string(data.tableId) +
        " (C1, C2, C3, C4, C5) SELECT i, 'name ' || i, "
        "datetime(2451545.0 + (i % 5000) + (i % 86400) / 86400.0), "
        "(i % 100000) / 100.0, substr('code' || (i % 97) || '          ', 1, 10) FROM n";
    char *msg = nullptr;
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &msg) != SQLITE_OK)
        die(std::string("fill failed: ") + (msg ? msg : ""));
    sqlite3_close(db);
    return data;
}

// The function-local static is initialised once, thread-safely, and the library is never closed,
// so the pointers stay valid for the process; an entry point absent from the library resolves to
// nullptr.
const OciApi &loadOci()
{
    static const OciApi api = [] {
        // Relies on the Workspace constructor having checked that ORACLE_HOME is set.
        const std::string lib = std::string(std::getenv("ORACLE_HOME")) + "/lib/libclntsh.so";
        void *h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            die(dlerror());
        OciApi a;
// VX_OCI_FUNCTIONS expands once per entry point, the same list that declares the OciApi members,
// so each member is assigned from the symbol of its own name.
#define BENCHKIT_RESOLVE(ret, name, args) a.name = reinterpret_cast<PFN_##name>(dlsym(h, #name));
        VX_OCI_FUNCTIONS(BENCHKIT_RESOLVE)
#undef BENCHKIT_RESOLVE
        return a;
    }();
    return api;
}

// The returned time covers environment creation, logon, the whole fetch and the teardown, not only
// the fetch.
double runOciFetch(const OciApi &o, int64_t &rows, long &rssGrowthKb)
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
    // OCI_NO_DATA is accepted because the last fetch returns it together with the final, possibly
    // partial, batch.
    auto check = [&](sword rc, const char *what) {
        if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO || rc == OCI_NO_DATA)
            return;
        char buf[512] = {0};
        sb4 code = 0;
        o.OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText *>(buf), sizeof buf,
                      OCI_HTYPE_ERROR);
        die(std::string(what) + ": " + buf);
    };
    // The lengths passed here and below are the byte lengths of the literals: 5 for "BENCH", 6 and
    // 7 for the user and password.
    check(o.OCIServerAttach(srv, err, reinterpret_cast<const OraText *>("BENCH"), 5, OCI_DEFAULT),
          "attach");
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
    // One array of kBatch elements per column, so each fetch fills up to 100 rows at once; being
    // static, the buffers stay off the stack and are reused by every call. The DATE buffer has the
    // 7 bytes of SQLT_DAT's internal format, the CHAR buffer the 10 blank-padded characters of
    // CHAR(10).
    static int64_t n[kBatch];
    static char s[kBatch][31];
    static unsigned char d[kBatch][7];
    static double a[kBatch];
    static char c[kBatch][10];
    static sb2 ind[5][kBatch];
    static ub2 len[5][kBatch];
    OCIDefine *def[5] = {};
    o.OCIDefineByPos(st, &def[0], err, 1, n, sizeof n[0], SQLT_INT, ind[0], len[0], nullptr,
                     OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[1], err, 2, s, sizeof s[0], SQLT_CHR, ind[1], len[1], nullptr,
                     OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[2], err, 3, d, sizeof d[0], SQLT_DAT, ind[2], len[2], nullptr,
                     OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[3], err, 4, a, sizeof a[0], SQLT_FLT, ind[3], len[3], nullptr,
                     OCI_DEFAULT);
    o.OCIDefineByPos(st, &def[4], err, 5, c, sizeof c[0], SQLT_AFC, ind[4], len[4], nullptr,
                     OCI_DEFAULT);
    // With an iteration count of 0 the execute fetches nothing; every row comes through
    // OCIStmtFetch below.
    check(o.OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), "execute");
    rows = 0;
    long rssAtTenth = 0;
    for (;;) {
        const sword rc = o.OCIStmtFetch(st, err, kBatch, OCI_FETCH_NEXT, OCI_DEFAULT);
        check(rc, "fetch");
        ub4 got = 0;
        // OCI_ATTR_ROWS_FETCHED counts the rows of this call only, so it is added to the total,
        // including the partial batch that comes with OCI_NO_DATA before the loop breaks.
        o.OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        rows += got;
        // Sampled once, after the first tenth (100,000 rows, 1,000 batches), so the growth
        // reported leaves out the allocations of logon and the first fetches.
        if (!rssAtTenth && rows >= kRows / 10)
            rssAtTenth = rssKb();
        if (rc == OCI_NO_DATA)
            break;
    }
    rssGrowthKb = rssKb() - rssAtTenth;
    // Freeing the environment handle frees the error, server, service and session handles
    // allocated from it.
    o.OCIHandleFree(st, OCI_HTYPE_STMT);
    o.OCISessionEnd(svc, err, ses, OCI_DEFAULT);
    o.OCIServerDetach(srv, err, OCI_DEFAULT);
    o.OCIHandleFree(env, OCI_HTYPE_ENV);
    return seconds(start);
}

std::shared_ptr<vxsim::Database> createAppDatabase(const Workspace &workspace)
{
    vxsim::createDatabase(workspace.dataDir().string(), "BENCH", false);
    auto db = vxsim::attach("BENCH");
    auto sys = db->logon("SYSTEM", "MANAGER", vxsim::LogonMode::Normal, nullptr);
    for (const char *sql : {"CREATE USER APP IDENTIFIED BY APP DEFAULT TABLESPACE USERS",
                            "GRANT CONNECT, RESOURCE TO APP"})
        sys->prepare(sql)->execute();
    sys->close();
    return db;
}

} // namespace benchkit
