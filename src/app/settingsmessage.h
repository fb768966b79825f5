#pragma once

#include <QString>

#include <functional>

// Message flags kept at their Windows values, as the shared MsgBox adapter will take them.
enum SettingsMsgFlag : int {
    SettingsMsgError = 16,
    SettingsMsgWarning = 48,
    SettingsMsgInformation = 64,
};

// Message box of the settings store and the options dialog (the shared MsgBox
// adapter); the hook lets tests record messages instead of blocking on a modal box.
// Defined on the widget side, so that the store itself needs Qt Core only.
using SettingsMessageHook = std::function<void(const QString &text, int flags)>;
void settingsMessageBox(const QString &text, int flags);
void setSettingsMessageHook(SettingsMessageHook hook);
