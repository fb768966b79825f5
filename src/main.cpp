#include "app/fmain.h"
#include "app/fusrcmd.h"
#include "app/vxerror.h"
#include "browser/fobject.h"
#include "core/cmdline.h"
#include "frames/fnametbl.h"
#include "objects/objectwindows.h"
#include "output/fxlssetup.h"
#include "plsql/fexecprc.h"
#include "sql/sqlwindows.h"

int main(int argc, char *argv[])
{
    TvxApplication app(argc, argv);
    // Before anything reads it: the password of "/U=" leaves the process list.
    TCommandLine::hideArgumentPasswords(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vexilo"));
    // Ties the windows to the installed desktop entry (its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vexilo.Vexilo"));
    DbConnection::setBusyIndicator([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    registerSqlWindows();
    TfrmUserCommand::registerWindow();
    registerObjectWindows();
    registerPlsqlWindows();
    registerOutputWindows();
    TfrmNameTable::registerOpeners();
    TfrmMain w;
    // A report entry runs on the current browser's selection.
    w.setOpener(QStringLiteral("XLSDEF"), [](const MainOpenRequest &r) {
        if (auto *browser = dynamic_cast<TfrmObject *>(r.connection))
            browser->ReportOutput(r.name, r.tag);
    });
    // A logon creates a schema browser, which owns the new connection.
    w.setLogonHook([&w](const MainLogonRequest &r) {
        BrowserLogon(&w, {r.database, r.user, r.password, r.mode, r.automatic},
                     appCommandLine().serverVersion);
    });
    w.show();
    return app.exec();
}
