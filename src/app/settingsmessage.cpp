/*
 * Sends a settings message to the test hook when one is set; otherwise, without a QApplication, it
 * only logs the text with qWarning, and otherwise it shows the text through MsgBox with the given
 * flags.
 */
#include "app/settingsmessage.h"

#include "ui/msgbox.h"

#include <QApplication>

namespace {
SettingsMessageHook &messageHook()
{
    static SettingsMessageHook hook;
    return hook;
}
} // namespace

void setSettingsMessageHook(SettingsMessageHook hook)
{
    messageHook() = std::move(hook);
}

void settingsMessageBox(const QString &text, int flags)
{
    if (messageHook()) {
        messageHook()(text, flags);
        return;
    }
    // Without widgets (command-line use) there is no box to show.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s", qPrintable(text));
        return;
    }
    MsgBox(text, flags);
}
