// The schema browser's object list at scale: a schema of 20,000 tables and a second
// of 100,000 objects of mixed types (tables, indexes, views, sequences, synonyms).
// Timed: selecting the node to the filled list (the browser's reload), against the
// same list statement fetched alone through TvxOraQuery, every field read as text.
// Targets: the fill within 1.5 times the bare query, and under 1 s for the 20,000
// tables.
// Each case runs a warm-up pair first, then 15 pairs in alternating order (fill first,
// then bare query first), so that load from elsewhere on the machine and warm caches
// fall on both sides alike; the ratio is the median of the ratios of the pairs.
// Usage: bench_browser [TABLES] [MIXED]
#include "app/fmain.h"
#include "benchmain.h"
#include "browser/fobject.h"
#include "core/registry.h"
#include "core/settings.h"
#include "engine.h"
#include "fetchdata.h"
#include "oracle/ociquery.h"
#include "server/session.h"
#include "ui/msgbox.h"
#include "ui/vxlist.h"

#include <QApplication>
#include <QTreeWidgetItem>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

void createSchemas(const Workspace &ws, int tables, int mixed)
{
    const std::string dir = ws.dataDir().string();
    vxsim::createDatabase(dir, "BENCH", false);
    auto db = vxsim::attach("BENCH");
    auto sys = db->logon("SYSTEM", "MANAGER", vxsim::LogonMode::Normal, nullptr);
    for (const char *sql : {"CREATE USER APP IDENTIFIED BY APP DEFAULT TABLESPACE USERS",
                            "GRANT CONNECT, RESOURCE TO APP",
                            "CREATE USER MIX IDENTIFIED BY MIX DEFAULT TABLESPACE USERS",
                            "GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM TO MIX"})
        sys->prepare(sql)->execute();
    sys->close();
    const auto start = std::chrono::steady_clock::now();
    auto app = db->logon("APP", "APP", vxsim::LogonMode::Normal, nullptr);
    for (int i = 1; i <= tables; ++i)
        app->prepare("CREATE TABLE TAB" + std::to_string(i) + " (ID NUMBER(10), NAME VARCHAR2(30))")
            ->execute();
    app->close();
    auto mix = db->logon("MIX", "MIX", vxsim::LogonMode::Normal, nullptr);
    for (int i = 1; i <= mixed / 5; ++i) {
        const std::string n = std::to_string(i);
        mix->prepare("CREATE TABLE T" + n + " (ID NUMBER(10), NAME VARCHAR2(30))")->execute();
        mix->prepare("CREATE INDEX I" + n + " ON T" + n + " (NAME)")->execute();
        mix->prepare("CREATE VIEW V" + n + " AS SELECT ID FROM T" + n)->execute();
        mix->prepare("CREATE SEQUENCE S" + n)->execute();
        mix->prepare("CREATE SYNONYM Y" + n + " FOR T" + n)->execute();
    }
    mix->close();
    std::printf("setup_tables: %d\nsetup_mixed_objects: %d\nsetup: %.1f s\n", tables, mixed,
                seconds(start));
}

QTreeWidgetItem *findNode(TfrmObject *b, const QStringList &path)
{
    QTreeWidgetItem *n = b->tree()->topLevelItem(b->tree()->topLevelItemCount() - 1);
    for (int p = 1; n && p < path.size(); ++p) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < n->childCount() && !next; ++i)
            if (n->child(i)->text(0) == path[p])
                next = n->child(i);
        n = next;
    }
    return n;
}

double bareQuery(const QString &alias, const QString &sql, int &rows)
{
    const auto start = std::chrono::steady_clock::now();
    TvxOraQuery q;
    q.SetDatabaseName(alias);
    q.SetSQL(sql);
    q.Open();
    rows = 0;
    qint64 chars = 0;
    const int fields = q.FieldCount();
    while (!q.Eof()) {
        for (int i = 0; i < fields; ++i)
            chars += q.Fields(i)->AsString().size();
        ++rows;
        q.Next();
    }
    q.Close();
    return chars > 0 ? seconds(start) : 0;
}

struct Result
{
    const char *key;
    double fill, bare, ratio;
};

double fillOnce(TfrmObject *b, QTreeWidgetItem *node, int &items)
{
    b->tree()->setCurrentItem(nullptr);
    b->ReloadList();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    b->tree()->setCurrentItem(node);
    b->ReloadList();
    QApplication::processEvents(); // the repaint of the filled list
    const double s = seconds(start);
    items = b->list()->listModel()->count();
    return s;
}

Result measure(TfrmMain &main, const char *key, const char *label, const QString &userPassword,
               const QStringList &path, bool progress)
{
    constexpr int kRuns = 15;
    Settings::instance().Progress = progress;
    main.startLogon(
        TCommandLine::parse({QStringLiteral("/U=") + userPassword + QStringLiteral("@BENCH")}));
    auto *b = dynamic_cast<TfrmObject *>(main.currentConnection());
    if (!b)
        die("logon failed");
    QTreeWidgetItem *node = findNode(b, path);
    if (!node)
        die("no tree node " + path.join('/').toStdString());
    int items = 0, rows = 0;
    // The first pass reads the schema into the caches and builds what the list
    // builds once; neither is what a user waits for on the next selection.
    const double firstFill = fillOnce(b, node, items);
    const double firstRatio = firstFill / bareQuery(b->mainAlias(), b->listStatementText(), rows);
    std::vector<double> fills, bares, ratios;
    for (int run = 0; run < kRuns; ++run) {
        double fill = 0, bare = 0;
        if (run % 2 == 0) {
            fill = fillOnce(b, node, items);
            bare = bareQuery(b->mainAlias(), b->listStatementText(), rows);
        } else {
            bare = bareQuery(b->mainAlias(), b->listStatementText(), rows);
            fill = fillOnce(b, node, items);
        }
        if (items != rows || bare <= 0)
            die(std::string(label) + ": the list holds " + std::to_string(items) +
                " items, the query " + std::to_string(rows) + " rows");
        fills.push_back(fill);
        bares.push_back(bare);
        ratios.push_back(fill / bare);
    }
    const Result r{key, median(fills), median(bares), median(ratios)};
    std::printf("%s_items: %d\n", key, items);
    std::printf("%s_fill: %.3f s\n", key, r.fill);
    std::printf("%s_bare_query: %.3f s\n", key, r.bare);
    std::printf("%s_ratio: %.2f\n", key, r.ratio);
    std::printf("%s_ratio_min: %.2f\n", key, *std::min_element(ratios.begin(), ratios.end()));
    std::printf("%s_ratio_max: %.2f\n", key, *std::max_element(ratios.begin(), ratios.end()));
    std::printf("%s_first_ratio: %.2f\n", key, firstRatio);
    b->logoff();
    QApplication::processEvents();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const int tables = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int mixed = argc > 2 ? std::max(5, std::atoi(argv[2])) : 100000;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Workspace ws("browser");
    createSchemas(ws, tables, mixed);
    const auto settleStart = std::chrono::steady_clock::now();
    settle(ws);
    std::printf("setup_written_to_disk: %.1f s\n", seconds(settleStart));

    QApplication app(argc, argv);
    // No box may wait for a user here: every message is printed and answered.
    TvxDialogScript script;
    script.setAnswerer([](const TvxDialogScript::Request &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return TvxDialogScript::Answer{};
    });
    Registry::setFilePath(QString::fromStdString((ws.dataDir() / "vexilo.ini").string()));
    TfrmMain main;
    showMainWindow(main, ws.dataDir().string());
    std::vector<Result> results;
    results.push_back(measure(main, "tables", "20,000 tables: TABLE node",
                              QStringLiteral("app/app"), {"BENCH", "APP", "TABLE"}, true));
    results.push_back(measure(main, "tables_no_progress", "20,000 tables: TABLE node, no progress",
                              QStringLiteral("app/app"), {"BENCH", "APP", "TABLE"}, false));
    Settings::instance().TreeData = true;
    results.push_back(measure(main, "tables_details", "20,000 tables: TABLE node, details",
                              QStringLiteral("app/app"), {"BENCH", "APP", "TABLE"}, true));
    Settings::instance().TreeData = false;
    results.push_back(measure(main, "mixed_all", "100,000 mixed: user node (all)",
                              QStringLiteral("mix/mix"), {"BENCH", "MIX"}, true));
    results.push_back(measure(main, "mixed_table", "100,000 mixed: TABLE node",
                              QStringLiteral("mix/mix"), {"BENCH", "MIX", "TABLE"}, true));
    for (const Result &r : results)
        std::printf("target browser_%s_ratio: %.2f <= 1.50 %s\n", r.key, r.ratio,
                    r.ratio <= 1.5 ? "ok" : "MISSED");
    for (const Result &r : results)
        if (std::string(r.key).rfind("tables", 0) == 0)
            std::printf("target browser_%s_fill: %.3f s <= 1.000 s %s\n", r.key, r.fill,
                        r.fill <= 1.0 ? "ok" : "MISSED");
    return 0;
}
