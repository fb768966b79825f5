// The SQL window at scale, against the same work through the access layer alone.
// (a) A 1,000,000-row query: from the execute action to the first screen of the result
//     painted, against opening the same statement with TvxOraQuery (execute and first
//     fetch) and reading the first row's fields.
// (b) A text of 10,000 small INSERT statements separated by "/" lines, run through the
//     window with the result dialogs suppressed, against the same statements executed
//     one by one through TvxOraQuery; both rolled back after each run.
// Targets: (a) within 1.5 times, (b) within 2 times; medians of the ratios of pairs run
// in alternating order.
#include "app/fmain.h"
#include "benchmain.h"
#include "browser/fobject.h"
#include "core/cmdline.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/sqllog.h"
#include "fetchdata.h"
#include "oracle/ociquery.h"
#include "sql/fsql.h"
#include "sql/sqlwindows.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include "frames/rdata.h"
#include "oracle/ocimodel.h"
#include <QAction>
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

constexpr int kInserts = 10000;
const QString kQuery = QStringLiteral("SELECT N, S, D, A, C FROM FETCHME");

double bareOpen(const QString &alias)
{
    const auto start = std::chrono::steady_clock::now();
    TvxOraQuery q;
    q.SetDatabaseName(alias);
    q.SetSQL(kQuery);
    q.Open();
    qint64 chars = 0;
    for (int i = 0; i < q.FieldCount(); ++i)
        chars += q.Fields(i)->AsString().size();
    const double s = seconds(start);
    q.Close();
    return chars > 0 ? s : 0;
}

// For comparison: the same plus every field of as many rows as the window shows.
double bareScreen(const QString &alias, int rows)
{
    const auto start = std::chrono::steady_clock::now();
    TvxOraQuery q;
    q.SetDatabaseName(alias);
    q.SetSQL(kQuery);
    q.Open();
    qint64 chars = 0;
    for (int r = 0; r < rows && !q.Eof(); ++r, q.Next())
        for (int i = 0; i < q.FieldCount(); ++i)
            chars += q.Fields(i)->AsString().size();
    const double s = seconds(start);
    q.Close();
    return chars > 0 ? s : 0;
}

double windowOpen(TfrmSQL *w)
{
    w->editor()->setText(kQuery);
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    w->action("actExecute")->trigger();
    const double executed = seconds(start);
    QApplication::processEvents(); // the paint of the first screen
    const double s = seconds(start);
    if (qEnvironmentVariableIsSet("VX_BENCH_DETAIL"))
        std::printf("detail: execute %.4f paint %.4f\n", executed, s - executed);
    if (w->resultFrame()->model()->rowCount() == 0)
        die("the window shows no rows");
    return s;
}

QStringList insertLines()
{
    QStringList lines;
    for (int i = 1; i <= kInserts; ++i) {
        lines << QStringLiteral("INSERT INTO BT (N, S) VALUES (%1, 'row %1')").arg(i);
        lines << QStringLiteral("/");
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Workspace ws("sqlwindow");
    const auto setupStart = std::chrono::steady_clock::now();
    prepareFetchData(ws);
    settle(ws);
    std::printf("setup: %.1f s\n", seconds(setupStart));

    QApplication app(argc, argv);
    TvxDialogScript script;
    // Result dialogs: the box "do not show later result dialogs" is ticked.
    script.setAnswerer([](const TvxDialogScript::Request &r) {
        TvxDialogScript::Answer a;
        a.checks = QList<bool>(r.checkCaptions.size(), true);
        if (r.checkCaptions.isEmpty())
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return a;
    });
    Registry::setFilePath(QString::fromStdString((ws.dataDir() / "vexilo.ini").string()));
    registerSqlWindows();
    TfrmMain main;
    showMainWindow(main, ws.dataDir().string());
    SqlLog::program().setFolder(QString::fromStdString((ws.dataDir() / "log").string()));
    main.startLogon(TCommandLine::parse({QStringLiteral("/U=system/manager@BENCH")}));
    auto *browser = dynamic_cast<TfrmObject *>(main.currentConnection());
    if (!browser)
        die("logon failed");
    const QString alias = browser->mainAlias();
    main.action(QStringLiteral("actViewSQL"))->trigger();
    const QList<TfrmSQL *> windows = main.findChildren<TfrmSQL *>();
    if (windows.isEmpty())
        die("no SQL window");
    TfrmSQL *w = windows.last();
    w->subWindow()->showMaximized();
    QApplication::processEvents();

    // (a) the first screen of a large result. VX_BENCH_ONLY=a repeats it alone, for a
    // profiler.
    if (qEnvironmentVariable("VX_BENCH_ONLY") == QLatin1String("a")) {
        for (int run = 0; run < 300; ++run)
            windowOpen(w);
        return 0;
    }
    std::vector<double> opens, bares, ratios;
    windowOpen(w);
    bareOpen(alias);
    for (int run = 0; run < 9; ++run) {
        double o = 0, b = 0;
        if (run % 2 == 0) {
            o = windowOpen(w);
            b = bareOpen(alias);
        } else {
            b = bareOpen(alias);
            o = windowOpen(w);
        }
        if (b <= 0)
            die("the bare query read nothing");
        opens.push_back(o);
        bares.push_back(b);
        ratios.push_back(o / b);
    }
    const double openRatio = median(ratios);
    std::printf("result_rows: %d\n", kRows);
    std::printf("window_first_screen: %.4f s\n", median(opens));
    std::printf("bare_execute_first_fetch: %.5f s\n", median(bares));
    std::printf("first_screen_ratio: %.2f\n", openRatio);
    const int screenRows = w->resultFrame()->model()->rowCount();
    std::vector<double> screens;
    for (int run = 0; run < 9; ++run)
        screens.push_back(bareScreen(alias, screenRows));
    std::printf("first_screen_rows: %d\n", screenRows);
    std::printf("bare_first_screen_rows_as_text: %.5f s\n", median(screens));
    // The result query stays open on the session: closed before the inserts.
    w->resultQuery()->Close();

    // (b) ten thousand statements.
    browser->services()->ExecStatement(
        QStringLiteral("CREATE TABLE BT (N NUMBER, S VARCHAR2(30))"));
    const QStringList lines = insertLines();
    const auto countRows = [&] {
        return browser->queryRows(QStringLiteral("SELECT COUNT(*) FROM BT"), {}).value(0).value(0);
    };
    const auto windowRun = [&] {
        w->editor()->setTextLines(lines);
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        w->action("actExecute")->trigger();
        const double s = seconds(start);
        if (countRows() != QString::number(kInserts))
            die("the window inserted " + countRows().toStdString() + " rows");
        browser->rollback();
        return s;
    };
    const auto bareRun = [&] {
        const auto start = std::chrono::steady_clock::now();
        TvxOraQuery q;
        q.SetDatabaseName(alias);
        for (int i = 0; i < lines.size(); i += 2) {
            q.SetSQL(lines[i]);
            q.ExecSQL();
        }
        const double s = seconds(start);
        if (countRows() != QString::number(kInserts))
            die("the bare run inserted " + countRows().toStdString() + " rows");
        browser->rollback();
        return s;
    };
    std::vector<double> runs, bareRuns, runRatios;
    windowRun();
    bareRun();
    for (int run = 0; run < 5; ++run) {
        double o = 0, b = 0;
        if (run % 2 == 0) {
            o = windowRun();
            b = bareRun();
        } else {
            b = bareRun();
            o = windowRun();
        }
        runs.push_back(o);
        bareRuns.push_back(b);
        runRatios.push_back(o / b);
    }
    const double runRatio = median(runRatios);
    std::printf("statements: %d\n", kInserts);
    std::printf("window_script: %.3f s\n", median(runs));
    std::printf("bare_statements: %.3f s\n", median(bareRuns));
    std::printf("script_ratio: %.2f\n", runRatio);
    std::printf("target sqlwindow_first_screen_ratio: %.2f <= 1.50 %s\n", openRatio,
                openRatio <= 1.5 ? "ok" : "MISSED");
    std::printf("target sqlwindow_script_ratio: %.2f <= 2.00 %s\n", runRatio,
                runRatio <= 2.0 ? "ok" : "MISSED");
    browser->logoff();
    return 0;
}
