// The result frame over the stand-in's 1,000,000-row result (SYSTEM.FETCHME):
// - the CPU time from the returned query to the first painted screen of the grid;
// - Ctrl+End (every row read through the grid) against the same rows read through
//   TvxOraQuery alone (scrollable, every field as text), in the same run;
// - the bytes the grid's model keeps for its records against the rows' text size;
// - 1,000 edited rows written back (UPDATE with UpdateToCommit) against the same
//   statements (SAVEPOINT, UPDATE, COMMIT per row) sent bare through the access layer.
// Targets: first screen < 50 ms CPU; Ctrl+End <= 1.5 x the query alone; cache < 2 x
// text; write-back <= 2 x bare. Medians of 3 runs.
#include "core/settings.h"
#include "fetchdata.h"
#include "frames/rdata.h"
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"
#include "ui/vxgrid.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace benchkit;

namespace {

const char kSelect[] = "SELECT N, S, D, A, C FROM FETCHME";

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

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

// TvxOraQuery alone, as the frame sets it up: scrollable, every field read as text.
double queryAlone(qint64 &textBytes)
{
    const auto start = std::chrono::steady_clock::now();
    TvxOraQuery q;
    q.SetDatabaseName(QStringLiteral("BENCHDB"));
    q.SetUnidirectional(false);
    q.SetSQL(QString::fromLatin1(kSelect));
    q.Open();
    int rows = 0;
    textBytes = 0;
    const int fields = q.FieldCount();
    for (; !q.Eof(); q.Next(), ++rows)
        for (int i = 0; i < fields; ++i)
            textBytes += q.Fields(i)->AsString().toUtf8().size();
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows != kRows)
        die("the query read " + std::to_string(rows) + " rows");
    return spent;
}

struct FrameRun
{
    double firstScreenCpu = 0, ctrlEnd = 0;
    qsizetype cacheBytes = 0;
};

FrameRun throughTheFrame()
{
    FrameRun run;
    const auto start = std::chrono::steady_clock::now();
    TfraData frame;
    frame.resize(1000, 700);
    frame.qryData()->SetDatabaseName(QStringLiteral("BENCHDB"));
    frame.SetEditMode(false);
    frame.show();
    QApplication::processEvents();
    // The query as the SQL window opens it; then the frame shows it.
    frame.qryData()->SetSQL(QString::fromLatin1(kSelect));
    frame.qryData()->ReadOnly = true;
    frame.qryData()->Open();
    const double cpu = cpuSeconds();
    frame.ShowResult();
    const QImage shot = frame.grdData1()->viewport()->grab().toImage();
    run.firstScreenCpu = cpuSeconds() - cpu;
    if (shot.isNull() || frame.model()->rowCount() == 0)
        die("the grid showed nothing");
    QTest::keyClick(frame.grdData1(), Qt::Key_End, Qt::ControlModifier);
    frame.grdData1()->viewport()->grab();
    run.ctrlEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (frame.model()->rowCount() != kRows)
        die("the grid read " + std::to_string(frame.model()->rowCount()) + " rows");
    run.cacheBytes = frame.model()->cacheBytes();
    return run;
}

const int kEdited = 1000;

void makeEditTable(TvxOraDatabase &db)
{
    TvxOraQuery q;
    q.SetDatabaseName(db.DatabaseName());
    for (const char *sql : {"DROP TABLE EDITME", "CREATE TABLE EDITME (ID NUMBER, S VARCHAR2(30))",
                            "INSERT INTO EDITME SELECT LEVEL, 'row ' || LEVEL FROM DUAL CONNECT "
                            "BY LEVEL <= 1000",
                            "COMMIT"}) {
        q.SetSQL(QString::fromLatin1(sql));
        try {
            q.ExecSQL();
        } catch (const EOCIErrorBase &) {
            if (std::string(sql).rfind("DROP", 0) != 0)
                throw;
        }
    }
}

// Every row's S changed through the frame's model and written with UpdateToCommit.
double writeBack(TvxOraDatabase &db, int round)
{
    makeEditTable(db);
    TfraData frame;
    frame.qryData()->SetDatabaseName(db.DatabaseName());
    frame.qryData()->UpdateToCommit = true;
    frame.SetEditMode(true);
    frame.SetBaseSQL(QStringLiteral("SELECT ID, S FROM EDITME ORDER BY ID"));
    frame.Requery();
    TOCIDataSetModel *m = frame.model();
    m->fetchAll();
    if (m->rowCount() != kEdited)
        die("the edit table has " + std::to_string(m->rowCount()) + " rows");
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kEdited; ++r) {
        if (!m->setData(m->index(r, 1), QStringLiteral("edit %1 %2").arg(round).arg(r)) ||
            !m->submit())
            die("a write-back failed");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The statements the write-back sends, sent bare.
double bareStatements(TvxOraDatabase &db, int round)
{
    makeEditTable(db);
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kEdited; ++r) {
        db.ExecSQL(QStringLiteral("SAVEPOINT VXINTERNALUPD"));
        TvxOraQuery q;
        q.SetDatabaseName(db.DatabaseName());
        q.SetSQL(QStringList{QStringLiteral("UPDATE EDITME"),
                             QStringLiteral("SET \"S\" = :\"NEW_S\""),
                             QStringLiteral("WHERE \"ID\" = :\"OLD_ID\" AND \"S\" = :\"OLD_S\"")});
        q.ParamByName(QStringLiteral("NEW_S"))
            ->SetValue(QStringLiteral("bare %1 %2").arg(round).arg(r));
        q.ParamByName(QStringLiteral("OLD_ID"))->SetValue(QString::number(r + 1));
        q.ParamByName(QStringLiteral("OLD_S"))->SetValue(QStringLiteral("row %1").arg(r + 1));
        q.ExecSQL();
        if (q.RowsAffected() != 1)
            die("a bare update missed its row");
        db.ExecSQL(QStringLiteral("COMMIT"));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Workspace workspace("results");
    const auto setupStart = std::chrono::steady_clock::now();
    prepareFetchData(workspace);
    settle(workspace);
    std::printf("setup: %.2f s\n", seconds(setupStart));
    auto db = logon();

    std::vector<double> alone, ctrlEnd, screens, written, bare;
    qint64 textBytes = 0;
    qsizetype cache = 0;
    for (int i = 0; i < 3; ++i) {
        alone.push_back(queryAlone(textBytes));
        const FrameRun run = throughTheFrame();
        ctrlEnd.push_back(run.ctrlEnd);
        screens.push_back(run.firstScreenCpu);
        cache = run.cacheBytes;
        bare.push_back(bareStatements(*db, i));
        written.push_back(writeBack(*db, i));
    }
    const double a = median(alone), e = median(ctrlEnd), s = median(screens) * 1000;
    const double w = median(written), b = median(bare);
    const double cacheRatio = double(cache) / double(textBytes);
    std::printf("rows: %d\n", kRows);
    std::printf("query_alone_text: %.3f s\n", a);
    std::printf("grid_ctrl_end: %.3f s\n", e);
    std::printf("ctrl_end_ratio: %.2f\n", e / a);
    std::printf("first_screen_cpu: %.2f ms\n", s);
    std::printf("text_size: %lld bytes\n", static_cast<long long>(textBytes));
    std::printf("grid_cache: %lld bytes\n", static_cast<long long>(cache));
    std::printf("grid_cache_ratio: %.3f\n", cacheRatio);
    std::printf("bare_statements_1000: %.3f s\n", b);
    std::printf("write_back_1000: %.3f s\n", w);
    std::printf("write_back_ratio: %.2f\n", w / b);
    std::printf("target first_screen: %.2f ms <= 50.00 ms %s\n", s, s <= 50 ? "ok" : "MISSED");
    std::printf("target ctrl_end_ratio: %.2f <= 1.50 %s\n", e / a, e / a <= 1.5 ? "ok" : "MISSED");
    std::printf("target grid_cache_ratio: %.3f <= 2.00 %s\n", cacheRatio,
                cacheRatio <= 2.0 ? "ok" : "MISSED");
    std::printf("target write_back_ratio: %.2f <= 2.00 %s\n", w / b,
                w / b <= 2.0 ? "ok" : "MISSED");
    return 0;
}
