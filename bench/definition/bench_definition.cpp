// The table window on a large table: 1,000 columns, 200 range partitions, 50 indexes
// and 100 constraints (a primary key and 99 named checks).
// Timed: creating the window until its definition page is filled and then its source
// page generated, against the window's dictionary queries run bare through TvxOraQuery
// (every field read as text) in the same run: both pages' loads, as the window reads
// the dictionary again on a page change.
// Target: the window within 2 times the bare queries.
// Then a table of 1,000,000 rows and 10 columns (VX_BENCH_RECREATE_ROWS to change) is
// re-created by the window's compile (a renamed column: backup, drop, create, restore,
// drop of the backup) against the same statements run bare; 3 rounds, the median ratio.
// Target: the compile within 2 times the bare statements.
// A warm-up pair first, then 9 pairs in alternating order; the ratio is the median of
// the pairs' ratios.
#include "core/dbconnection.h"
#include "core/registry.h"
#include "core/typecatalog.h"
#include "ddl/constscript.h"
#include "ddl/tabledef.h"
#include "engine.h"
#include "fetchdata.h"
#include "objects/ftable.h"
#include "oracle/ociquery.h"
#include "server/session.h"
#include "ui/msgbox.h"
#include "ui/vxgrid.h"

#include <QApplication>
#include <QTabWidget>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

constexpr int kColumns = 1000, kPartitions = 200, kIndexes = 50, kChecks = 99;

void createTable(const Workspace &ws)
{
    auto db = createAppDatabase(ws);
    const auto start = std::chrono::steady_clock::now();
    auto app = db->logon("APP", "APP", vxsim::LogonMode::Normal, nullptr);
    std::string sql = "CREATE TABLE BIG (";
    for (int c = 1; c <= kColumns; ++c)
        sql +=
            (c > 1 ? ", C" : "C") + std::to_string(c) + (c % 2 ? " NUMBER(10)" : " VARCHAR2(30)");
    sql += ") PARTITION BY RANGE (C1) (";
    for (int p = 1; p <= kPartitions; ++p)
        sql += (p > 1 ? ", PARTITION P" : "PARTITION P") + std::to_string(p) +
               " VALUES LESS THAN (" +
               (p == kPartitions ? std::string("MAXVALUE") : std::to_string(p * 1000)) + ")";
    sql += ")";
    app->prepare(sql)->execute();
    app->prepare("ALTER TABLE BIG ADD CONSTRAINT BIG_PK PRIMARY KEY (C1)")->execute();
    for (int k = 1; k <= kChecks; ++k)
        app->prepare("ALTER TABLE BIG ADD CONSTRAINT BIG_CK" + std::to_string(k) + " CHECK (C" +
                     std::to_string(2 * k + 1) + " >= 0)")
            ->execute();
    for (int i = 1; i <= kIndexes; ++i)
        app->prepare("CREATE INDEX BIG_I" + std::to_string(i) + " ON BIG (C" +
                     std::to_string(i + 1) + ")")
            ->execute();
    app->close();
    std::printf("setup_columns: %d\nsetup_partitions: %d\nsetup_indexes: %d\n"
                "setup_constraints: %d\nsetup: %.1f s\n",
                kColumns, kPartitions, kIndexes, kChecks + 1, seconds(start));
}

int runBare(const QString &alias, const QString &sql,
            const QList<std::pair<QString, QString>> &binds)
{
    TvxOraQuery q;
    q.SetDatabaseName(alias);
    q.SetSQL(sql);
    for (const auto &[name, value] : binds)
        q.ParamByName(name)->SetAsString(value);
    q.Open();
    int rows = 0;
    const int fields = q.FieldCount();
    qint64 chars = 0;
    while (!q.Eof()) {
        for (int i = 0; i < fields; ++i)
            chars += q.Fields(i)->AsString().size();
        ++rows;
        q.Next();
    }
    q.Close();
    return chars >= 0 ? rows : 0;
}

// The dictionary queries of one load of the window, bare.
void bareLoad(DbConnection &c)
{
    const QString alias = c.mainAlias();
    TvxTableModel m(c.serverVersion());
    TvxStorageClause s;
    StorageContext ctx;
    ctx.objectType = VxType::Table;
    ctx.serverVersion = c.serverVersion();
    s.setContext(ctx);
    const QList<std::pair<QString, QString>> own{{"OWNER", "APP"}, {"NAME", "BIG"}};
    const QList<std::pair<QString, QString>> tab{{"OWNER", "APP"}, {"TABLENAME", "BIG"}};
    runBare(alias, m.tableSql(), own);
    runBare(alias, TvxStorageClause::partitionKeySql(), own);
    runBare(alias, s.partitionSql(), own);
    runBare(alias, TvxStorageClause::localitySql(), own);
    runBare(alias, m.columnSql(), tab);
    runBare(alias, m.constraintSql(), tab);
    runBare(alias, TvxTableModel::constraintColumnSql(),
            {{"OWNER", "APP"}, {"NAME", "BIG"}, {"CONST", "BIG_PK"}});
    runBare(alias, m.indexSql(), tab);
    for (int i = 1; i <= kIndexes; ++i)
        runBare(alias, TvxTableModel::indexColumnSql(),
                {{"OWNER", "APP"}, {"NAME", "BIG_I" + QString::number(i)}});
    runBare(alias, TvxTableModel::triggerSql(), tab);
}

// What the window reads for its two pages: a load for each (a page change reloads from
// the dictionary), and for the source page the key's index for its USING INDEX lines.
double bare(DbConnection &c)
{
    const auto start = std::chrono::steady_clock::now();
    const QString alias = c.mainAlias();
    bareLoad(c);
    bareLoad(c);
    StorageContext ctx;
    ctx.objectType = VxType::Table;
    ctx.serverVersion = c.serverVersion();
    // The source page: the key's index for its USING INDEX lines.
    TvxConstraintScript k(c.serverVersion(), c.isDba());
    const QList<std::pair<QString, QString>> key{{"OWNER", "APP"}, {"NAME", "BIG_PK"}};
    runBare(alias, TvxConstraintScript::constraintSql(), {{"OWNER", "APP"}, {"CONST", "BIG_PK"}});
    runBare(alias, k.indexSql(), key);
    runBare(alias, TvxStorageClause::partitionKeySql(), key);
    TvxStorageClause ks;
    StorageContext kc = ctx;
    kc.objectType = VxType::Constraint;
    ks.setContext(kc);
    runBare(alias, ks.partitionSql(), key);
    runBare(alias, TvxStorageClause::localitySql(), key);
    runBare(alias, TvxConstraintScript::constraintColumnSql(), key);
    return seconds(start);
}

double window(DbConnection &c, int &columns)
{
    const auto start = std::chrono::steady_clock::now();
    TfrmTable w(nullptr, &c, "BIG", "APP", 0);
    w.pagObject->setCurrentIndex(1); // the source page: generated from a reload
    QApplication::processEvents();
    const double s = seconds(start);
    columns = int(w.model().snapshot().columns.size());
    return s;
}

// Re-creation of a table of many rows: the window's compile (a renamed column) against
// the bare statements its script consists of.
int recreateRows()
{
    const QByteArray env = qgetenv("VX_BENCH_RECREATE_ROWS");
    return env.isEmpty() ? 1000000 : env.toInt();
}

void createRows(DbConnection &c, int rows)
{
    c.ExecStatement("CREATE TABLE R (ID NUMBER(10) PRIMARY KEY, A NUMBER(10), B VARCHAR2(30), "
                    "C DATE, D NUMBER(12,2), E VARCHAR2(30), F NUMBER(10), G VARCHAR2(30), "
                    "H NUMBER(10), I VARCHAR2(30))");
    c.ExecStatement("CREATE TABLE R_SEED (N NUMBER)");
    for (int n = 0; n < 1000; ++n)
        c.ExecStatement(QStringLiteral("INSERT INTO R_SEED VALUES (%1)").arg(n));
    c.ExecStatement(
        QStringLiteral("INSERT INTO R SELECT X.N * 1000 + Y.N, Y.N, 'text ' || X.N, SYSDATE, "
                       "X.N / 7, 'more text', X.N, 'and more', Y.N, 'last' FROM R_SEED X, "
                       "R_SEED Y WHERE X.N * 1000 + Y.N < %1")
            .arg(rows));
    c.ExecStatement("COMMIT");
}

double recreateBare(DbConnection &c, const QString &from, const QString &to)
{
    const auto start = std::chrono::steady_clock::now();
    c.ExecStatement("CREATE TABLE APP.R_BAK AS SELECT * FROM APP.R");
    c.ExecStatement("DROP TABLE APP.R");
    c.ExecStatement("CREATE TABLE APP.R (ID NUMBER(10) NOT NULL, A NUMBER(10), " + to +
                    " VARCHAR2(30), C DATE, D NUMBER(12,2), E VARCHAR2(30), F NUMBER(10), G "
                    "VARCHAR2(30), H NUMBER(10), I VARCHAR2(30), CONSTRAINT R_PK PRIMARY KEY "
                    "(ID))");
    c.ExecStatement("INSERT INTO APP.R (ID, A, " + to + ", C, D, E, F, G, H, I) SELECT ID, A, " +
                    from + ", C, D, E, F, G, H, I FROM APP.R_BAK");
    c.ExecStatement("COMMIT");
    c.ExecStatement("DROP TABLE APP.R_BAK");
    return seconds(start);
}

double recreateWindow(DbConnection &c, const QString &to)
{
    const auto start = std::chrono::steady_clock::now();
    TfrmTable w(nullptr, &c, "R", "APP", 0);
    w.grdColumn->setCell(2, TfrmTable::ColName, to);
    w.Compile(nullptr);
    const double s = seconds(start);
    if (w.isModified() || w.model().snapshot().columns.value(2).name != to)
        die("the window did not re-create the table");
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    Workspace ws("definition");
    createTable(ws);
    settle(ws);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TvxDialogScript script;
    script.setAnswerer([](const TvxDialogScript::Request &r) {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(r.text));
        return TvxDialogScript::Answer{};
    });
    Registry::setFilePath(QString::fromStdString((ws.dataDir() / "vexilo.ini").string()));
    DbConnection c;
    LogonRequest request;
    request.database = "BENCH";
    request.user = "APP";
    request.password = "APP";
    c.open(request, 0, {});

    int columns = 0;
    window(c, columns);
    bare(c);
    std::vector<double> ratios, windows, bares;
    for (int i = 0; i < 9; ++i) {
        double w = 0, b = 0;
        if (i % 2) {
            b = bare(c);
            w = window(c, columns);
        } else {
            w = window(c, columns);
            b = bare(c);
        }
        windows.push_back(w);
        bares.push_back(b);
        ratios.push_back(w / b);
    }
    if (columns != kColumns)
        die("the window read " + std::to_string(columns) + " columns");
    const double ratio = median(ratios);
    std::printf("window_both_pages: %.3f s\n", median(windows));
    std::printf("bare_dictionary_queries: %.3f s\n", median(bares));
    std::printf("ratio: %.2f\n", ratio);
    const int rows = recreateRows();
    c.ExecStatement("ALTER TABLE BIG DROP PRIMARY KEY");
    createRows(c, rows);
    // The primary key's constraint gets its name from the first re-creation.
    c.ExecStatement("ALTER TABLE R DROP PRIMARY KEY");
    c.ExecStatement("ALTER TABLE R ADD CONSTRAINT R_PK PRIMARY KEY (ID)");
    std::vector<double> recreateRatios, recreateWindows, recreateBares;
    QString name = "B";
    for (int i = 0; i < 3; ++i) {
        const QString next = name == "B" ? "B2" : "B";
        const double b = recreateBare(c, name, next);
        const QString back = next == "B" ? "B2" : "B";
        const double w = recreateWindow(c, back);
        name = back;
        recreateBares.push_back(b);
        recreateWindows.push_back(w);
        recreateRatios.push_back(w / b);
    }
    const QString count = c.queryRows("SELECT COUNT(*) FROM R", {}).value(0).value(0);
    if (count.toInt() != rows)
        die("the re-created table holds " + count.toStdString() + " rows");
    const double recreateRatio = median(recreateRatios);
    std::printf("recreate_rows: %d\n", rows);
    std::printf("recreate_window: %.3f s\n", median(recreateWindows));
    std::printf("recreate_bare_statements: %.3f s\n", median(recreateBares));
    std::printf("recreate_ratio: %.2f\n", recreateRatio);
    std::printf("target window_vs_bare: measured %.2f <= 2.00 %s\n", ratio,
                ratio <= 2.0 ? "ok" : "MISSED");
    std::printf("target recreate_vs_bare: measured %.2f <= 2.00 %s\n", recreateRatio,
                recreateRatio <= 2.0 ? "ok" : "MISSED");
    c.close();
    return 0;
}
