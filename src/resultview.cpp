// vexilo-result: one connection and one query result window.
//   vexilo-result /U=user/password@database [SELECT ...]
// The password may come from VEXILO_PASSWORD instead of the command line.
#include "app/vxerror.h"
#include "core/cmdline.h"
#include "core/settings.h"
#include "frames/fqueryres.h"
#include "oracle/ociquery.h"

#include <QTimer>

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
    if (!RunReported([&] { db.Open(); }))
        return 1;
    QStringList rest = QApplication::arguments().mid(1);
    rest.removeIf([](const QString &a) { return a.startsWith(u'/'); });
    TfrmQueryResult w(db.DatabaseName());
    w.setSQL(rest.join(u' '));
    w.show();
    if (!rest.isEmpty())
        QTimer::singleShot(0, &w, [&w] { w.run(); });
    const int rc = app.exec();
    Settings::instance().save();
    return rc;
}
