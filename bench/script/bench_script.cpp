// The script window at scale: a script file of 20,000 INSERT statements separated by
// "/" lines, run through the window (its question answered, the log written), against
// the same statements executed one by one through TvxOraQuery; both rolled back after
// each run. While the window runs, the time of the first 1,000 and of the last 1,000
// statements is taken from the log as it grows.
// Targets: the window within 1.5 times the bare statements (median of the ratios of
// pairs run in alternating order); the last 1,000 statements within 1.3 times the
// first 1,000 (the log does not slow the run down as it grows).
#include "app/fmain.h"
#include "benchmain.h"
#include "browser/fobject.h"
#include "core/cmdline.h"
#include "core/registry.h"
#include "core/settings.h"
#include "engine.h"
#include "fetchdata.h"
#include "oracle/ociquery.h"
#include "server/session.h"
#include "sql/fexecscr.h"
#include "sql/sqlwindows.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QAction>
#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

int kInserts = 20000;
int kSlice = 1000;
constexpr int kHeadingLines = 2; // the empty line and "スクリプト実行 [ ... ]"

QStringList insertStatements()
{
    QStringList statements;
    for (int i = 1; i <= kInserts; ++i)
        statements << QStringLiteral("INSERT INTO BT (N, S) VALUES (%1, 'row %1')").arg(i);
    return statements;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A smaller run for a quick look: bench_script N.
    if (argc > 1 && std::atoi(argv[1]) >= 20) {
        kInserts = std::atoi(argv[1]);
        kSlice = kInserts / 20;
    }
    Workspace ws("script");
    vxsim::createDatabase(ws.dataDir().string(), "BENCH", false);
    {
        auto db = vxsim::attach("BENCH");
        auto s = db->logon("SYSTEM", "MANAGER", vxsim::LogonMode::Normal, nullptr);
        s->prepare("CREATE TABLE BT (N NUMBER, S VARCHAR2(30))")->execute();
    }
    settle(ws);

    const QStringList statements = insertStatements();
    const QString path = QString::fromStdString((ws.dataDir() / "inserts.sql").string());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            die("cannot write the script");
        for (const QString &s : statements)
            file.write((s + QStringLiteral("\n/\n")).toUtf8());
    }

    QApplication app(argc, argv);
    TvxDialogScript script;
    // "Run the scripts?": Yes, both boxes clear; the end message: OK.
    script.setAnswerer([](const TvxDialogScript::Request &r) {
        TvxDialogScript::Answer a;
        if (!r.checkCaptions.isEmpty()) {
            a.result = VxMb::IdYes;
            a.checks = QList<bool>(r.checkCaptions.size(), false);
        } else if (r.text.contains(QStringLiteral("個のエラー"))) {
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        }
        return a;
    });
    Registry::setFilePath(QString::fromStdString((ws.dataDir() / "vexilo.ini").string()));
    registerSqlWindows();
    TfrmMain main;
    showMainWindow(main, ws.dataDir().string());
    main.startLogon(TCommandLine::parse({QStringLiteral("/U=system/manager@BENCH")}));
    auto *browser = dynamic_cast<TfrmObject *>(main.currentConnection());
    if (!browser)
        die("logon failed");
    const QString alias = browser->mainAlias();
    main.action(QStringLiteral("actViewScript"))->trigger();
    const QList<TfrmExecScript *> windows = main.findChildren<TfrmExecScript *>();
    if (windows.isEmpty())
        die("no script window");
    TfrmExecScript *w = windows.last();
    w->subWindow()->showMaximized();
    w->addFiles({path});
    QApplication::processEvents();

    const auto countRows = [&] {
        return browser->queryRows(QStringLiteral("SELECT COUNT(*) FROM BT"), {}).value(0).value(0);
    };
    // Times taken from the log as it grows (the window writes it in pieces): when the
    // 1,000th statement and the 19,000th were logged, interpolated between two writes.
    std::vector<std::pair<double, int>> samples; // seconds since the start, statements
    std::chrono::steady_clock::time_point runStart;
    QObject::connect(w->log(), &QsciScintilla::linesChanged, w->log(), [&] {
        samples.emplace_back(seconds(runStart), w->log()->lines() - kHeadingLines);
    });
    const auto timeOf = [&](int statements) {
        std::pair<double, int> before{0.0, 0};
        for (const auto &s : samples) {
            if (s.second >= statements) {
                const double share =
                    s.second == before.second
                        ? 1.0
                        : double(statements - before.second) / double(s.second - before.second);
                return before.first + share * (s.first - before.first);
            }
            before = s;
        }
        die("the log never reached " + std::to_string(statements) + " statements");
    };
    std::vector<double> firstSlices, lastSlices;
    const auto windowRun = [&] {
        QApplication::processEvents();
        samples.clear();
        runStart = std::chrono::steady_clock::now();
        w->action("actExec")->trigger();
        const double s = seconds(runStart);
        if (countRows() != QString::number(kInserts))
            die("the window inserted " + countRows().toStdString() + " rows");
        if (w->log()->lines() != kHeadingLines + kInserts)
            die("the log holds " + std::to_string(w->log()->lines()) + " lines");
        firstSlices.push_back(timeOf(kSlice));
        lastSlices.push_back(timeOf(kInserts) - timeOf(kInserts - kSlice));
        browser->rollback();
        return s;
    };
    const auto bareRun = [&] {
        const auto start = std::chrono::steady_clock::now();
        TvxOraQuery q;
        q.SetDatabaseName(alias);
        q.ParamCheck = false;
        for (const QString &s : statements) {
            q.SetSQL(s);
            q.ExecSQL();
        }
        const double s = seconds(start);
        if (countRows() != QString::number(kInserts))
            die("the bare run inserted " + countRows().toStdString() + " rows");
        browser->rollback();
        return s;
    };

    std::vector<double> runs, bareRuns, ratios;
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
        ratios.push_back(o / b);
    }
    std::vector<double> growth;
    for (size_t i = 0; i < firstSlices.size(); ++i)
        growth.push_back(lastSlices[i] / firstSlices[i]);
    const double ratio = median(ratios);
    const double growthRatio = median(growth);
    std::printf("statements: %d\n", kInserts);
    std::printf("window_script: %.3f s\n", median(runs));
    std::printf("bare_statements: %.3f s\n", median(bareRuns));
    std::printf("first_1000_statements: %.3f s\n", median(firstSlices));
    std::printf("last_1000_statements: %.3f s\n", median(lastSlices));
    std::printf("script_ratio: %.2f\n", ratio);
    std::printf("log_growth_ratio: %.2f\n", growthRatio);
    std::printf("target script_window_ratio: %.2f <= 1.50 %s\n", ratio,
                ratio <= 1.5 ? "ok" : "MISSED");
    std::printf("target script_log_growth_ratio: %.2f <= 1.30 %s\n", growthRatio,
                growthRatio <= 1.3 ? "ok" : "MISSED");
    browser->logoff();
    return 0;
}
