/*
 * Routes settings messages to one sink per call: the hook if set, else the presenter, else a
 * console warning. Both sinks live in function-local statics, so they can be set before any
 * message without depending on static initialization order.
 */
#include "core/settingsmessage.h"

#include <QtGlobal>

namespace {
SettingsMessageHook &messageHook()
{
    static SettingsMessageHook hook;
    return hook;
}
SettingsMessagePresenter &presenter()
{
    static SettingsMessagePresenter shown = nullptr;
    return shown;
}
} // namespace

void setSettingsMessageHook(SettingsMessageHook hook)
{
    messageHook() = std::move(hook);
}

void setSettingsMessagePresenter(SettingsMessagePresenter show)
{
    presenter() = show;
}

void settingsMessageBox(const QString &text, int flags)
{
    if (messageHook()) {
        messageHook()(text, flags);
        return;
    }
    if (presenter()) {
        presenter()(text, flags);
        return;
    }
    // Without the window layer (command-line use) there is no box to show.
    qWarning("%s", qPrintable(text));
}
