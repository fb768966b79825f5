// A user-defined command over 2,000 tables selected in the schema browser, against the
// same 2,000 expanded statements sent through ExecStatement alone in the same run.
// Timed: the browser's run (expansion, progress, deselection, the statements) and the
// bare statements. Two selections: all rows at once (one selection range) and every
// row picked singly (one range per row), so that deselecting cannot hide a cost that
// grows with the list.
// Each case runs a warm-up pair, then 7 pairs in alternating order; the ratio is the
// median of the pairs' ratios.
// Target: usercmd_ratio (the worse of the two selections) within 1.3.
// Usage: bench_usercmd [TABLES]
#include "app/fmain.h"
#include "benchmain.h"
#include "browser/fobject.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/usercmdfile.h"
#include "core/usermenu.h"
#include "engine.h"
#include "fetchdata.h"
#include "ui/msgbox.h"
#include "ui/vxlist.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeWidgetItem>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

// The browser's run fills in &OWNER and &NAME for each selected table. runBare writes out the same
// text by hand with owner APP.
const QString kCommand = QStringLiteral("COMMENT ON TABLE &OWNER.&NAME IS 'checked &NAME'");

// Creates TAB1 to TABn in schema APP, each with a single NUMBER(10) column.
void createSchema(const Workspace &ws, int tables)
{
    auto db = createAppDatabase(ws);
    auto app = db->logon("APP", "APP", vxsim::LogonMode::Normal, nullptr);
    for (int i = 1; i <= tables; ++i)
        app->prepare("CREATE TABLE TAB" + std::to_string(i) + " (ID NUMBER(10))")->execute();
    app->close();
}

QTreeWidgetItem *tableNode(TfrmObject *b)
{
    // Searches the last top-level tree item for its APP child and that child's TABLE child. It
    // returns nullptr if either is missing or if there is no top-level item.
    QTreeWidgetItem *root = b->tree()->topLevelItem(b->tree()->topLevelItemCount() - 1);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QLatin1String("APP"))
            for (int j = 0; j < root->child(i)->childCount(); ++j)
                if (root->child(i)->child(j)->text(0) == QLatin1String("TABLE"))
                    return root->child(i)->child(j);
    return nullptr;
}

void selectRows(TfrmObject *b, bool singly)
{
    b->list()->clearSelection();
    // Selecting all at once gives one selection range. Selecting singly makes one call per row,
    // giving one range per row.
    if (!singly) {
        b->list()->selectAll();
        return;
    }
    TvxListModel *m = b->list()->listModel();
    for (int row = 0; row < m->count(); ++row)
        b->list()->selectionModel()->select(m->index(row, 0), QItemSelectionModel::Select |
                                                                  QItemSelectionModel::Rows);
}

double runCommand(TfrmObject *b, bool singly, const TvxDialogScript &script)
{
    selectRows(b, singly);
    // The count is taken before the clock starts, so selecting rows is not part of the measured
    // time.
    const int selected = b->selectedObjectCount();
    const auto start = std::chrono::steady_clock::now();
    b->runUserCommand(QStringLiteral("CHECKED"));
    const double s = seconds(start);
    // After a run nothing may stay selected, and every listed row must have been selected: with
    // 2000 tables, selected must be 2000.
    if (b->selectedObjectCount() != 0 || selected != b->list()->listModel()->count())
        die("the run left objects selected");
    // The last dialog message must be the success text, the same text that the answerer in main
    // keeps off stderr.
    if (script.messages().isEmpty() || script.messages().last() != "コマンドを実行しました。")
        die("the run did not end as a success");
    return s;
}

double runBare(TfrmObject *b)
{
    QStringList statements;
    const TvxListModel *m = b->list()->listModel();
    // The statements are built before the clock starts, so only their execution is timed.
    for (int row = 0; row < m->count(); ++row) {
        const QString name = m->text(row, 0);
        statements << QStringLiteral("COMMENT ON TABLE APP.") + name +
                          QStringLiteral(" IS 'checked ") + name + u'\'';
    }
    const auto start = std::chrono::steady_clock::now();
    for (const QString &sql : statements)
        b->db().ExecStatement(sql);
    return seconds(start);
}

double measure(TfrmObject *b, const char *key, bool singly, const TvxDialogScript &script)
{
    // There is one warm-up pair, then 7 pairs. Even pairs run the command first and odd pairs the
    // bare statements first, so neither side always runs second.
    constexpr int kPairs = 7;
    runCommand(b, singly, script);
    runBare(b);
    std::vector<double> runs, bares, ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        double run = 0, bare = 0;
        if (pair % 2 == 0) {
            run = runCommand(b, singly, script);
            bare = runBare(b);
        } else {
            bare = runBare(b);
            run = runCommand(b, singly, script);
        }
        runs.push_back(run);
        bares.push_back(bare);
        ratios.push_back(run / bare);
    }
    std::printf("%s_run: %.3f s\n", key, median(runs));
    std::printf("%s_bare_statements: %.3f s\n", key, median(bares));
    std::printf("%s_ratio: %.2f\n", key, median(ratios));
    std::printf("%s_ratio_max: %.2f\n", key, *std::max_element(ratios.begin(), ratios.end()));
    return median(ratios);
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to 2000 tables when no argument is given, and never goes below 1.
    const int tables = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Workspace ws("usercmd");
    const auto setupStart = std::chrono::steady_clock::now();
    createSchema(ws, tables);
    settle(ws);
    std::printf("setup_tables: %d\nsetup: %.1f s\n", tables, seconds(setupStart));

    QApplication app(argc, argv);
    TvxDialogScript script;
    // Every dialog gets a default answer; any message other than the success text is echoed to
    // stderr.
    script.setAnswerer([](const TvxDialogScript::Request &r) {
        if (r.text != QStringLiteral("コマンドを実行しました。"))
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return TvxDialogScript::Answer{};
    });
    const QString data = QString::fromStdString(ws.dataDir().string()) + QLatin1Char('/');
    Registry::setFilePath(data + QStringLiteral("vexilo.ini"));
    TfrmMain main;
    SettingsPaths paths = Settings::instance().paths();
    paths.dataDir = data;
    Settings::instance().setPaths(paths);
    UserCommand command;
    command.name = QStringLiteral("CHECKED");
    command.sql = kCommand;
    // save returns an empty string on success, as this check reads it. The command is stored under
    // the name CHECKED, which runCommand invokes.
    if (!UserCommandFile::save(userCommandFolder(), command).isEmpty())
        die("the command file could not be written");
    showMainWindow(main, ws.dataDir().string());
    main.startLogon(TCommandLine::parse({QStringLiteral("/U=app/app@BENCH")}));
    auto *b = dynamic_cast<TfrmObject *>(main.currentConnection());
    if (!b)
        die("logon failed");
    QTreeWidgetItem *node = tableNode(b);
    if (!node)
        die("no TABLE node of APP");
    // Selecting the TABLE node and reloading fills the list that both kinds of run read from.
    b->tree()->setCurrentItem(node);
    b->ReloadList();
    QApplication::processEvents();
    std::printf("listed_tables: %d\n", b->list()->listModel()->count());

    const double all = measure(b, "usercmd_all", false, script);
    const double singly = measure(b, "usercmd_singly", true, script);
    // The worse of the two median ratios is the one held to the 1.3 target.
    const double ratio = std::max(all, singly);
    std::printf("usercmd_ratio: %.2f\n", ratio);
    std::printf("target usercmd_ratio: %.2f <= 1.30 %s\n", ratio, ratio <= 1.3 ? "ok" : "MISSED");
    b->logoff();
    // The exit code is 0 whatever the ratio; the target is only printed.
    return 0;
}
