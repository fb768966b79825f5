// vexilo-result: one connection and one query result window.
//   vexilo-result /U=user/password@database [/XLS=FILE] [SELECT ...]
// The password may come from VEXILO_PASSWORD instead of the command line.
// /XLS=FILE writes the query's rows to FILE as the result frame's Excel button does,
// with the export settings as the dialog would start with them, and ends: exit code 0,
// or 1 with the message on stderr and no file.
#include "app/vxerror.h"
#include "core/cmdline.h"
#include "core/settings.h"
#include "frames/fqueryres.h"
#include "frames/fxlssql.h"
#include "frames/rdata.h"
#include "oracle/ociintf.h"
#include "oracle/ociquery.h"

#include <QTimer>

namespace {

int exportToFile(TfrmQueryResult &w, const QString &sql, const QString &file)
{
    TfraData *frame = w.fraData();
    frame->SetBaseSQL(sql);
    try {
        const XlsExportResult result = RunResultExport(frame, xlsOptionsFromSettings(file), true);
        if (result.stopped) {
            std::fprintf(stderr, "%s\n", qPrintable(xlsExportStoppedMessage()));
            return 1;
        }
        std::fprintf(result.cut > 0 ? stderr : stdout, "%s\n",
                     qPrintable(xlsExportClosingMessage(result)));
        return 0;
    } catch (const EXlsError &e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const EOCIErrorBase &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message().trimmed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    TvxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vexilo"));
    Settings::instance().load();
    const TCommandLine cmd = TCommandLine::fromApplication();
    if (!cmd.hasUser) {
        std::fprintf(stderr, "usage: vexilo-result /U=user/password@database [SELECT ...]\n");
        return 2;
    }
    TvxOraDatabase db;
    db.SetDatabaseName(QStringLiteral("RESULT"));
    db.SetUserName(cmd.user);
    db.SetPassword(cmd.password);
    db.SetServerName(cmd.database);
    db.LoginPrompt = false;
    db.SilentMode = true;
    QStringList rest = QApplication::arguments().mid(1);
    QString xlsFile;
    for (const QString &a : rest)
        if (a.startsWith(QLatin1String("/XLS="), Qt::CaseInsensitive))
            xlsFile = a.mid(5);
    if (!xlsFile.isEmpty()) {
        // No window to show a logon error in: it goes to stderr.
        try {
            db.Open();
        } catch (const EOCIErrorBase &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message().trimmed()));
            return 1;
        }
    } else if (!RunReported([&] { db.Open(); })) {
        return 1;
    }
    rest.removeIf([](const QString &a) { return a.startsWith(u'/'); });
    TfrmQueryResult w(db.DatabaseName());
    w.setSQL(rest.join(u' '));
    if (!xlsFile.isEmpty())
        return exportToFile(w, rest.join(u' '), xlsFile);
    w.show();
    if (!rest.isEmpty())
        QTimer::singleShot(0, &w, [&w] { w.run(); });
    const int rc = app.exec();
    Settings::instance().save();
    return rc;
}
