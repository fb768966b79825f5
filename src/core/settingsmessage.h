#pragma once

#include <QString>

#include <functional>

// Message flags kept at their Windows values, as the shared MsgBox adapter will take them.
enum SettingsMsgFlag : int {
    SettingsMsgError = 16,
    SettingsMsgWarning = 48,
    SettingsMsgInformation = 64,
};

// Message box of the settings store and the options dialog: the hook (tests record
// messages instead of blocking on a modal box), else the presenter the window layer
// installs (the shared MsgBox adapter), else a warning on the console. The store itself
// needs no widgets.
using SettingsMessageHook = std::function<void(const QString &text, int flags)>;
using SettingsMessagePresenter = void (*)(const QString &text, int flags);
void settingsMessageBox(const QString &text, int flags);
void setSettingsMessageHook(SettingsMessageHook hook);
void setSettingsMessagePresenter(SettingsMessagePresenter show);
