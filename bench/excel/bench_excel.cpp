// Result export of 100,000 rows x 10 columns of the stand-in (SYSTEM.FETCHME, each
// column twice) through the result frame's Excel output (query, every row read, the
// workbook written), against the same rows read through TvxOraQuery alone in the
// same run; and the memory that writing adds (peak RSS during the write above the RSS
// with the rows fetched) against the memory the fetched rows take, at 100,000 and
// 200,000 rows.
// Targets: export <= 2.5 x the query alone (medians of 3 runs); writing adds <= 0.25 x
// the rows' memory; what writing adds at 200,000 rows <= 1.5 x at 100,000.
#include "core/settings.h"
#include "fetchdata.h"
#include "frames/fxlssql.h"
#include "frames/rdata.h"
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"

#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace benchkit;

namespace {

// Ten output columns built from five source columns, each selected twice (N twice via N + 1).
// ROWNUM caps the result, e.g. 100000 rows.
QString selectRows(int rows)
{
    return QStringLiteral("SELECT N, S, D, A, C, N + 1 AS N2, S AS S2, D AS D2, A AS A2, C AS C2 "
                          "FROM FETCHME WHERE ROWNUM <= %1")
        .arg(rows);
}

// The queries and frames below name BENCHDB, so main keeps this open database alive for the whole
// run.
std::unique_ptr<TvxOraDatabase> logon()
{
    auto db = std::make_unique<TvxOraDatabase>();
    db->SetDatabaseName(QStringLiteral("BENCHDB"));
    db->SetConnectString(QStringLiteral("SYSTEM/MANAGER@BENCH"));
    db->LoginPrompt = false;
    db->SilentMode = true;
    db->Open();
    return db;
}

// The timing includes opening the query and reading every field of every row as a string. A wrong
// row count, or no characters read at all, stops the benchmark.
double queryAlone(int expected)
{
    const auto start = std::chrono::steady_clock::now();
    TvxOraQuery q;
    q.SetDatabaseName(QStringLiteral("BENCHDB"));
    q.SetUnidirectional(false);
    q.SetSQL(selectRows(expected));
    q.Open();
    int rows = 0;
    qint64 chars = 0;
    for (; !q.Eof(); q.Next(), ++rows)
        for (int i = 0; i < q.FieldCount(); ++i)
            chars += q.Fields(i)->AsString().size();
    if (rows != expected || chars == 0)
        die("the query read " + std::to_string(rows) + " rows");
    return seconds(start);
}

// Starts from the saved settings, then fixes sheet, template, origin, titles and layout, so these
// fields of the workbook do not depend on what the settings hold.
XlsExportOptions options(const std::filesystem::path &file)
{
    XlsExportOptions o = xlsOptionsFromSettings(QString::fromStdString(file.string()));
    o.sheet.clear();
    o.templateFile.clear();
    o.top = 0;
    o.left = 0;
    o.titles = true;
    o.across = false;
    return o;
}

// The timing covers creating the frame, running the query and writing the workbook. A stopped
// export, a model with the wrong row count or a missing file stops the benchmark.
double exportThroughFrame(int rows, const std::filesystem::path &file)
{
    const auto start = std::chrono::steady_clock::now();
    TfraData frame;
    frame.qryData()->SetDatabaseName(QStringLiteral("BENCHDB"));
    frame.SetBaseSQL(selectRows(rows));
    const XlsExportResult r = RunResultExport(&frame, options(file), true);
    const double spent = seconds(start);
    if (r.stopped || frame.model()->rowCount() != rows || !std::filesystem::exists(file))
        die("the export wrote nothing");
    return spent;
}

// The peak RSS from here on (the kernel's high-water mark, reset).
void resetPeak()
{
    // Writing "5" to clear_refs resets the kernel's VmHWM peak to the current RSS.
    std::ofstream("/proc/self/clear_refs") << "5";
}

long peakKb()
{
    // VmHWM is reported in kB. stol skips the spaces after the tag and stops before "kB", and 0 is
    // returned if the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct Memory
{
    long rowsKb = 0, writingKb = 0;
    double fetchSeconds = 0, writeSeconds = 0;
};

// Measures in two phases. rowsKb is the RSS rise from fetching every row; writingKb is the peak
// during the write above the RSS after the fetch, clamped at 0. For example, 500,000 kB fetched
// and a 560,000 kB peak gives 60,000 kB.
Memory exportMemory(int rows, const std::filesystem::path &file)
{
    Memory m;
    TfraData frame;
    frame.qryData()->SetDatabaseName(QStringLiteral("BENCHDB"));
    frame.SetBaseSQL(selectRows(rows));
    const long before = rssKb();
    auto start = std::chrono::steady_clock::now();
    frame.Requery();
    frame.FetchAll();
    m.fetchSeconds = seconds(start);
    const long fetched = rssKb();
    m.rowsKb = fetched - before;
    resetPeak();
    start = std::chrono::steady_clock::now();
    RunResultExport(&frame, options(file), false);
    m.writeSeconds = seconds(start);
    m.writingKb = std::max(0L, peakKb() - fetched);
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, so the GUI classes run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Workspace workspace("excel");
    const auto setupStart = std::chrono::steady_clock::now();
    prepareFetchData(workspace);
    settle(workspace);
    std::printf("setup: %.2f s\n", seconds(setupStart));
    auto db = logon();
    const std::filesystem::path file = workspace.dataDir() / "bench.xlsx";

    std::vector<double> alone, exported;
    // Query and export alternate within each of the three rounds, so both see similar machine
    // conditions.
    for (int i = 0; i < 3; ++i) {
        alone.push_back(queryAlone(100000));
        exported.push_back(exportThroughFrame(100000, file));
    }
    const double a = median(alone), e = median(exported);
    // Memory runs come after the timed runs and overwrite the same workbook file.
    const Memory m100 = exportMemory(100000, file);
    const Memory m200 = exportMemory(200000, file);
    // max(1L, …) avoids division by zero. For example, 60,000 kB written over 400,000 kB of rows
    // gives 0.15.
    const double share = double(m100.writingKb) / double(std::max(1L, m100.rowsKb));
    // For example, 90,000 kB at 200,000 rows against 60,000 kB at 100,000 rows gives 1.50, exactly
    // at the limit.
    const double growth = double(m200.writingKb) / double(std::max(1L, m100.writingKb));
    std::printf("rows: 100000\ncolumns: 10\n");
    std::printf("query_alone: %.3f s\n", a);
    std::printf("export_xlsx: %.3f s\n", e);
    std::printf("export_ratio: %.2f\n", e / a);
    std::printf("workbook_size: %lld bytes\n",
                static_cast<long long>(std::filesystem::file_size(file)));
    std::printf("frame_fetch_100k: %.3f s\n", m100.fetchSeconds);
    std::printf("write_only_100k: %.3f s\n", m100.writeSeconds);
    std::printf("rows_memory_100k: %ld kB\n", m100.rowsKb);
    std::printf("writing_adds_100k: %ld kB\n", m100.writingKb);
    std::printf("rows_memory_200k: %ld kB\n", m200.rowsKb);
    std::printf("writing_adds_200k: %ld kB\n", m200.writingKb);
    std::printf("target export_ratio: %.2f <= 2.50 %s\n", e / a, e / a <= 2.5 ? "ok" : "MISSED");
    std::printf("target writing_memory_share: %.3f <= 0.25 %s\n", share,
                share <= 0.25 ? "ok" : "MISSED");
    std::printf("target writing_memory_growth: %.2f <= 1.50 %s\n", growth,
                growth <= 1.5 ? "ok" : "MISSED");
    // The exit status does not reflect the targets; only the printed ok or MISSED lines do.
    return 0;
}
