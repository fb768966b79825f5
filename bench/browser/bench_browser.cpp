// The schema browser's object list at scale: a schema of 20,000 tables and a second
// of 100,000 objects of mixed types (tables, indexes, views, sequences, synonyms).
// Timed: selecting the node to the filled list (the browser's reload), against the
// same list statement fetched alone through TvxOraQuery, every field read as text,
// in the same run. Targets: the fill within 1.5 times the bare query, and under 1 s
// for the 20,000 tables (medians of 5 runs).
// Usage: bench_browser [TABLES] [MIXED]
#include "app/fmain.h"
#include "app/registry.h"
#include "app/settings.h"
#include "browser/fobject.h"
#include "engine.h"
#include "fetchdata.h"
#include "oracle/ociquery.h"
#include "session.h"
#include "ui/msgbox.h"
#include "ui/vxlist.h"

#include <QApplication>
#include <QTreeWidgetItem>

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
                            "GRANT CONNECT, RESOURCE TO APP", "CREATE USER MIX IDENTIFIED BY MIX DEFAULT TABLESPACE USERS",
                            "GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM TO MIX"})
        sys->prepare(sql)->execute();
    sys->close();
    const auto start = std::chrono::steady_clock::now();
    auto app = db->logon("APP", "APP", vxsim::LogonMode::Normal, nullptr);
    for (int i = 1; i <= tables; ++i)
        app->prepare("CREATE TABLE TAB" + std::to_string(i) + " (ID NUMBER(10), NAME VARCHAR2(30))")->execute();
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
    std::printf("schemas created in %.1f s (%d tables; %d mixed objects)\n", seconds(start), tables, mixed);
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

void measure(TfrmMain &main, const char *label, const QString &userPassword, const QStringList &path, bool progress)
{
    Settings::instance().Progress = progress;
    main.startLogon(TCommandLine::parse({QStringLiteral("/U=") + userPassword + QStringLiteral("@BENCH")}));
    auto *b = dynamic_cast<TfrmObject *>(main.currentConnection());
    if (!b)
        die("logon failed");
    QTreeWidgetItem *node = findNode(b, path);
    if (!node)
        die("no tree node " + path.join('/').toStdString());
    std::vector<double> fills, bares;
    int items = 0, rows = 0;
    for (int run = 0; run < 5; ++run) {
        b->tree()->setCurrentItem(nullptr);
        b->ReloadList();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        b->tree()->setCurrentItem(node);
        b->ReloadList();
        QApplication::processEvents(); // the repaint of the filled list
        fills.push_back(seconds(start));
        items = b->list()->listModel()->count();
        bares.push_back(bareQuery(b->mainAlias(), b->listStatementText(), rows));
    }
    const double fill = median(fills), bare = median(bares);
    std::printf("%-34s items %6d (rows %6d)  fill %.3f s  bare query %.3f s  ratio %.2f\n", label, items, rows,
                fill, bare, bare > 0 ? fill / bare : 0.0);
    b->logoff();
    QApplication::processEvents();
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

    QApplication app(argc, argv);
    // No box may wait for a user here: every message is printed and answered.
    TvxDialogScript script;
    script.setAnswerer([](const TvxDialogScript::Request &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return TvxDialogScript::Answer{};
    });
    Registry::setFilePath(QString::fromStdString((ws.dataDir() / "vexilo.ini").string()));
    TfrmMain main;
    // The logon the first paint starts (with this program's arguments) is ignored.
    bool ready = false;
    main.setLogonHook([&main, &ready](const MainLogonRequest &r) {
        if (ready)
            BrowserLogon(&main, {r.database, r.user, r.password, r.mode, r.automatic});
    });
    Settings::instance().TempDir = QString::fromStdString(ws.dataDir().string()) + QLatin1Char('/');
    main.resize(1000, 700);
    main.show();
    const auto shown = std::chrono::steady_clock::now();
    while (seconds(shown) < 0.3)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ready = true;
    measure(main, "20,000 tables: TABLE node", QStringLiteral("app/app"), {"BENCH", "APP", "TABLE"}, true);
    measure(main, "20,000 tables: TABLE node, no prog.", QStringLiteral("app/app"), {"BENCH", "APP", "TABLE"}, false);
    Settings::instance().TreeData = true;
    measure(main, "20,000 tables: TABLE node, details", QStringLiteral("app/app"), {"BENCH", "APP", "TABLE"}, true);
    Settings::instance().TreeData = false;
    measure(main, "100,000 mixed: user node (all)", QStringLiteral("mix/mix"), {"BENCH", "MIX"}, true);
    measure(main, "100,000 mixed: TABLE node", QStringLiteral("mix/mix"), {"BENCH", "MIX", "TABLE"}, true);
    return 0;
}
