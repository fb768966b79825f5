// Fetch throughput of the stand-in: one 1,000,000-row, 5-column result read
// (a) with SQLite's own C API straight from the database file and
// (b) through the stand-in's client library with OCIStmtFetch arrays of 100 rows.
// (c) through the access layer's statement and unidirectional cursor, every column
// of every row read as text, at 10 and 100 rows per block.
// Targets: (b) within 1.5 times (a) and (c) at 100 rows per block within 1.5 times
// (b), medians of 5 runs; memory of (b) and (c) must not grow with the row count.
#include "fetchdata.h"
#include "oracle/ocicursor.h"
#include "oracle/ociintf.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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
    Workspace workspace("fetch");
    const auto setupStart = std::chrono::steady_clock::now();
    const FetchData data = prepareFetchData(workspace);
    std::printf("setup: %.2f s\n", seconds(setupStart));
    const OciApi &api = loadOci();

    std::vector<double> raw, oci, cursor10, cursor100;
    int64_t checksum = 0, rows = 0;
    long growth = 0, maxGrowth = 0, maxCursorGrowth = 0;
    // VX_BENCH_ONLY=b runs the stand-in's fetch alone, for a profiler.
    if (const char *only = std::getenv("VX_BENCH_ONLY"); only && std::string(only) == "b") {
        std::printf("standin_oci_fetch100: %.3f s\n", runOciFetch(api, rows, growth));
        return 0;
    }
    // VX_BENCH_ONLY=c the access layer's cursor alone.
    if (const char *only = std::getenv("VX_BENCH_ONLY"); only && std::string(only) == "c") {
        std::printf("cursor_text_block100: %.3f s\n", runCursor(100, rows, growth));
        return 0;
    }
    // CPU seconds of the same runs: on a shared machine they vary less than the
    // elapsed time, so they are printed beside it.
    std::vector<double> ociCpu, cursorCpu;
    for (int i = 0; i < 5; ++i) {
        raw.push_back(runRaw(data.file, data.tableId, checksum));
        double cpu = cpuSeconds();
        oci.push_back(runOciFetch(api, rows, growth));
        ociCpu.push_back(cpuSeconds() - cpu);
        maxGrowth = std::max(maxGrowth, growth);
        if (rows != kRows)
            die("the stand-in returned " + std::to_string(rows) + " rows");
        for (int block : {10, 100}) {
            cpu = cpuSeconds();
            (block == 10 ? cursor10 : cursor100).push_back(runCursor(block, rows, growth));
            if (block == 100)
                cursorCpu.push_back(cpuSeconds() - cpu);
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
    std::printf("standin_oci_fetch100_cpu: %.3f s\n", median(ociCpu));
    std::printf("cursor_text_block100_cpu: %.3f s\n", median(cursorCpu));
    std::printf("cursor_ratio_block100_cpu: %.2f\n", median(cursorCpu) / median(ociCpu));
    std::printf("rss_growth_during_fetch: %ld kB\n", maxGrowth);
    std::printf("rss_growth_during_cursor: %ld kB\n", maxCursorGrowth);
    std::printf("target fetch_ratio: %.2f <= 1.50 %s\n", b / a, b / a <= 1.5 ? "ok" : "MISSED");
    std::printf("target fetch_memory_flat: %ld kB <= 1024 kB %s\n", maxGrowth,
                maxGrowth <= 1024 ? "ok" : "MISSED");
    std::printf("target cursor_ratio: %.2f <= 1.50 %s\n", c100 / b,
                c100 / b <= 1.5 ? "ok" : "MISSED");
    std::printf("target cursor_memory_flat: %ld kB <= 1024 kB %s\n", maxCursorGrowth,
                maxCursorGrowth <= 1024 ? "ok" : "MISSED");
    return 0;
}
