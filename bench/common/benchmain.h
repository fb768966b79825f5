// The main window as the window benchmarks start it: shown, its first paint over, and
// logons through "/U=" that create schema browsers.
#pragma once

#include <QString>

#include <string>

class TfrmMain;

namespace benchkit {

// Sets the work folder, shows the window and lets its first paint pass: the logon that
// paint starts (with this program's own arguments) is ignored; later ones go ahead.
void showMainWindow(TfrmMain &main, const std::string &dataDir);

} // namespace benchkit
