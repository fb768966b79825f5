#include "app/cmdline.h"
#include "app/fmain.h"
#include "browser/fobject.h"
#include "ociintf.h"
#include "sql/sqlwindows.h"
#include "ui/msgbox.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vexilo"));
    // Errors the access layer reports on its own (a missing entry point, the expired
    // password before it is changed) reach the user as the other errors do.
    SetOCIExceptionDisplay([](const EOCIErrorBase &e) { MsgBox(e.message(), VxMb::IconError); });
    registerSqlWindows();
    TfrmMain w;
    // A logon creates a schema browser, which owns the new connection.
    w.setLogonHook([&w](const MainLogonRequest &r) {
        BrowserLogon(&w, {r.database, r.user, r.password, r.mode, r.automatic},
                     appCommandLine().serverVersion);
    });
    w.show();
    return app.exec();
}
