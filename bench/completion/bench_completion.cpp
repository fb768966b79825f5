// Name completion at scale. Two measurements, each the median of 5 pairs in
// alternating order after a warm-up pair:
// - typing 4,000 characters of SQL (one statement after another) into an SQL editor
//   with a completion after every "." (cache warm), against the same typing with completion off;
// - the first name list of a schema of 10,000 objects (cache cleared), against the
//   bare list statement through TvxOraQuery.
// Targets: completion_typing_ratio within 1.15, completion_names_ratio within 1.3.
// Usage: bench_completion [OBJECTS]
#include "core/dbconnection.h"
#include "engine.h"
#include "fetchdata.h"
#include "frames/dictlookup.h"
#include "frames/sqlcompletion.h"
#include "oracle/ociquery.h"
#include "ui/vxeditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

// Set by main from the command line; firstNames treats a name list shorter than this as a failure.
int g_objects = 10000;

// Logs on as SCOTT, so the database created here must already hold that user.
void createSchema(const Workspace &ws, int objects)
{
    vxsim::createDatabase(ws.dataDir().string(), "BENCH", true);
    auto db = vxsim::attach("BENCH");
    auto app = db->logon("SCOTT", "TIGER", vxsim::LogonMode::Normal, nullptr);
    for (int i = 1; i <= objects; ++i)
        app->prepare("CREATE TABLE OBJ" + std::to_string(i) + " (ID NUMBER(10))")->execute();
    app->close();
}

// The 56-character statement is repeated until the text is long enough and then cut, so for 4,000
// characters 72 copies are built and the last one is cut short; each copy has two "." that trigger
// completion.
QString typedText(int characters)
{
    const QString line = QStringLiteral("SELECT e.EMPNO, d.DNAME FROM EMP e, DEPT d WHERE 1 = 1; ");
    QString text;
    while (text.size() < characters)
        text += line;
    return text.left(characters);
}

// A new editor each call, so no completion state carries over between runs; waiting for the window
// to become active makes the key clicks reach it.
double typing(DbConnection *connection, bool completionOn, const QString &text)
{
    TvxEditor editor;
    if (completionOn)
        attachCompletion(&editor, [connection] { return connection; });
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QTest::qWaitForWindowActive(&editor);
    QElapsedTimer timer;
    timer.start();
    QTest::keyClicks(&editor, text);
    QApplication::processEvents();
    // The time includes the events processed after the last key, so completion work still queued
    // is counted.
    const double s = timer.nsecsElapsed() / 1e9;
    // Fewer characters than typed ends the run, as a measurement of lost keys would be
    // meaningless.
    if (editor.text().size() < text.size())
        die("keys were lost");
    return s;
}

// Clearing the cache forces the service to query the dictionary, so this times the first list a
// user would wait for.
double firstNames(DbConnection *connection)
{
    TvxCompletionService *service = TvxCompletionService::of(connection);
    service->clearCache();
    TvxCompletionQuery query;
    query.user = QStringLiteral("SCOTT");
    bool done = false;
    int count = 0;
    // The callback is tied to this object, which lives until the function returns.
    QObject context;
    QElapsedTimer timer;
    timer.start();
    service->ask(query, &context, [&](const QStringList &names, const QString &error) {
        if (!error.isEmpty())
            die(error.toStdString());
        count = int(names.size());
        done = true;
    });
    // Each wait blocks up to 50 ms for events, so the loop does not spin while the query runs.
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double s = timer.nsecsElapsed() / 1e9;
    if (count < g_objects)
        die("the name list is short");
    return s;
}

// Runs the same statement the lookup uses, with OWNER bound, and builds a QStringList so both
// sides pay for collecting the names.
double bareNames(DbConnection *connection)
{
    QElapsedTimer timer;
    timer.start();
    TvxOraQuery q;
    q.SetDatabaseName(connection->mainAlias());
    q.SetSQL(QString::fromLatin1(TvxDictLookup::kNameSql));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(QStringLiteral("SCOTT"));
    q.Open();
    QStringList names;
    while (!q.Eof()) {
        names.append(q.Fields(0)->AsString());
        q.Next();
    }
    q.Close();
    return timer.nsecsElapsed() / 1e9;
}

// One unmeasured call of each first, then 5 pairs whose order alternates so drift falls on both
// sides; the median of 5 ratios is the third in sorted order.
template <class A, class B> double ratio(const char *name, A measured, B bare)
{
    measured();
    bare();
    std::vector<double> ratios, ms, bs;
    for (int pair = 0; pair < 5; ++pair) {
        double m = 0, b = 0;
        if (pair % 2 == 0) {
            m = measured();
            b = bare();
        } else {
            b = bare();
            m = measured();
        }
        ms.push_back(m);
        bs.push_back(b);
        ratios.push_back(m / b);
    }
    std::printf("%s_measured: %.4f s\n%s_bare: %.4f s\n", name, median(ms), name, median(bs));
    return median(ratios);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int objects = argc > 1 ? std::atoi(argv[1]) : 10000;
    g_objects = objects;
    Workspace ws("completion");
    createSchema(ws, objects);
    DbConnection connection;
    LogonRequest request;
    request.database = QStringLiteral("BENCH");
    request.user = QStringLiteral("SCOTT");
    request.password = QStringLiteral("TIGER");
    connection.open(request, 0, {});
    DbConnection *c = &connection;

    const double names = ratio(
        "completion_names", [c] { return firstNames(c); }, [c] { return bareNames(c); });
    const QString text = typedText(4000);
    // Warm the cache of the columns the text asks for.
    typing(c, true, text.left(200));
    const double typed = ratio(
        "completion_typing", [c, &text] { return typing(c, true, text); },
        [c, &text] { return typing(c, false, text); });
    std::printf("completion_names_ratio: %.3f\ncompletion_typing_ratio: %.3f\n", names, typed);
    std::printf("target completion_typing_ratio: %.3f <= 1.15 %s\n", typed,
                typed <= 1.15 ? "ok" : "MISSED");
    std::printf("target completion_names_ratio: %.3f <= 1.3 %s\n", names,
                names <= 1.3 ? "ok" : "MISSED");
    return 0;
}
