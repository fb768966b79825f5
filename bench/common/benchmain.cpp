/*
 * Shows the main window for a benchmark, waits 0.3 s of event processing for its first paint, and
 * only then lets logon requests through to BrowserLogon; any request arriving before that is
 * dropped.
 */
#include "benchmain.h"

#include "app/fmain.h"
#include "browser/fobject.h"
#include "core/settings.h"
#include "fetchdata.h"

#include <QApplication>

#include <chrono>
#include <memory>

namespace benchkit {

void showMainWindow(TfrmMain &main, const std::string &dataDir)
{
    // Shared with the hook so the flag outlives this call; the hook holds main by reference, so
    // main must outlive every later logon.
    auto ready = std::make_shared<bool>(false);
    main.setLogonHook([&main, ready](const MainLogonRequest &r) {
        if (*ready)
            BrowserLogon(&main, {r.database, r.user, r.password, r.mode, r.automatic});
    });
    Settings::instance().TempDir = QString::fromStdString(dataDir) + QLatin1Char('/');
    main.resize(1000, 700);
    main.show();
    const auto shown = std::chrono::steady_clock::now();
    while (seconds(shown) < 0.3)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    *ready = true;
}

} // namespace benchkit
