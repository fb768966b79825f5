// The query component over the stand-in's 1,000,000-row result:
// (b) the stand-in's raw OCIStmtFetch arrays of 100 rows, and
// (d) TvxOraQuery with the program's defaults (unidirectional, RowsetSize 10) and
// with RowsetSize 100, Next() over every row reading every field as text;
// plus the CPU time the item model takes to show its first screen once the
// query has returned.
// Targets: (d) at RowsetSize 100 within 2 times (b), medians of 3 runs; memory of
// (d) flat; the first screen under 50 ms of CPU.
#include "fetchdata.h"
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"

#include <QCoreApplication>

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

double runQuery(int rowset, int64_t &rows, long &rssGrowthKb)
{
    const auto start = std::chrono::steady_clock::now();
    TvxOraDatabase db;
    db.SetDatabaseName(QStringLiteral("BENCHDB"));
    db.SetConnectString(QStringLiteral("SYSTEM/MANAGER@BENCH"));
    db.LoginPrompt = false;
    db.SilentMode = true;
    TvxOraQuery q;
    q.SetDatabaseName(QStringLiteral("BENCHDB"));
    q.SetSQL(QStringLiteral("SELECT N, S, D, A, C FROM FETCHME"));
    q.FetchParams().SetRowsetSize(rowset);
    q.Open();
    rows = 0;
    long rssAtTenth = 0;
    qint64 chars = 0;
    const int fields = q.FieldCount();
    while (!q.Eof()) {
        for (int i = 0; i < fields; ++i)
            chars += q.Fields(i)->AsString().size();
        if (++rows == kRows / 10)
            rssAtTenth = rssKb();
        q.Next();
    }
    rssGrowthKb = rssKb() - rssAtTenth;
    q.Close();
    db.Close();
    return chars > 0 ? seconds(start) : 0;
}

// CPU time from a returned query to the model's first screen (one fetchMore).
double firstScreen()
{
    TvxOraDatabase db;
    db.SetDatabaseName(QStringLiteral("BENCHDB"));
    db.SetConnectString(QStringLiteral("SYSTEM/MANAGER@BENCH"));
    db.LoginPrompt = false;
    db.SilentMode = true;
    TvxOraQuery q;
    q.SetDatabaseName(QStringLiteral("BENCHDB"));
    q.SetSQL(QStringLiteral("SELECT N, S, D, A, C FROM FETCHME"));
    q.Open();
    const double start = cpuSeconds();
    TOCIDataSetModel model;
    model.setDataSet(&q);
    if (model.canFetchMore())
        model.fetchMore();
    QString probe;
    for (int r = 0; r < std::min(model.rowCount(), 60); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            probe += model.data(model.index(r, c)).toString().left(1);
    const double spent = cpuSeconds() - start;
    if (model.rowCount() == 0 || probe.isEmpty())
        die("the model showed nothing");
    return spent;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Workspace workspace("query");
    const auto setupStart = std::chrono::steady_clock::now();
    prepareFetchData(workspace);
    std::printf("setup: %.2f s\n", seconds(setupStart));
    const OciApi &api = loadOci();

    std::vector<double> oci, query10, query100, screens;
    int64_t rows = 0;
    long growth = 0, maxQueryGrowth = 0;
    // CPU seconds of the same runs, printed beside the elapsed time (steadier on a
    // shared machine).
    std::vector<double> ociCpu, query100Cpu;
    for (int i = 0; i < 3; ++i) {
        double cpu = cpuSeconds();
        oci.push_back(runOciFetch(api, rows, growth));
        ociCpu.push_back(cpuSeconds() - cpu);
        if (rows != kRows)
            die("the stand-in returned " + std::to_string(rows) + " rows");
        for (int rowset : {10, 100}) {
            cpu = cpuSeconds();
            (rowset == 10 ? query10 : query100).push_back(runQuery(rowset, rows, growth));
            if (rowset == 100)
                query100Cpu.push_back(cpuSeconds() - cpu);
            maxQueryGrowth = std::max(maxQueryGrowth, growth);
            if (rows != kRows)
                die("the query returned " + std::to_string(rows) + " rows");
        }
        screens.push_back(firstScreen());
    }
    const double b = median(oci), d10 = median(query10), d100 = median(query100);
    const double screen = median(screens) * 1000;
    std::printf("rows: %d\n", kRows);
    std::printf("standin_oci_fetch100: %.3f s\n", b);
    std::printf("query_text_rowset10: %.3f s\n", d10);
    std::printf("query_text_rowset100: %.3f s\n", d100);
    std::printf("query_ratio_rowset100: %.2f\n", d100 / b);
    std::printf("query_ratio_rowset100_cpu: %.2f\n", median(query100Cpu) / median(ociCpu));
    std::printf("rss_growth_during_query: %ld kB\n", maxQueryGrowth);
    std::printf("model_first_screen_cpu: %.2f ms\n", screen);
    std::printf("target query_ratio: %.2f <= 2.00 %s\n", d100 / b,
                d100 / b <= 2.0 ? "ok" : "MISSED");
    std::printf("target query_memory_flat: %ld kB <= 1024 kB %s\n", maxQueryGrowth,
                maxQueryGrowth <= 1024 ? "ok" : "MISSED");
    std::printf("target model_first_screen: %.2f ms <= 50.00 ms %s\n", screen,
                screen <= 50 ? "ok" : "MISSED");
    return 0;
}
