#include "app/cmdline.h"
#include "app/fmain.h"
#include "browser/fobject.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vexilo"));
    TfrmMain w;
    // A logon creates a schema browser, which owns the new connection.
    w.setLogonHook([&w](const MainLogonRequest &r) {
        BrowserLogon(&w, {r.database, r.user, r.password, r.mode, r.automatic},
                     appCommandLine().serverVersion);
    });
    w.show();
    return app.exec();
}
