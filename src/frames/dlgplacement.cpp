/*
 * Saves and restores a dialog's position and size as Registry values under the path
 * TvxForm::placementPath builds from a key. When the key cannot be opened, nothing is read or
 * written.
 */
#include "frames/dlgplacement.h"

#include "app/vxforms.h"
#include "core/registry.h"

#include <QWidget>

void loadDialogPlacement(QWidget *dialog, const QString &key)
{
    Registry reg;
    if (!reg.openKey(TvxForm::placementPath(key), false))
        return;
    const QRect current = dialog->geometry();
    const int left = reg.readInteger(QStringLiteral("Left"), current.x());
    const int top = reg.readInteger(QStringLiteral("Top"), current.y());
    const int width = reg.readInteger(QStringLiteral("Width"), current.width());
    const int height = reg.readInteger(QStringLiteral("Height"), current.height());
    // Each value defaults to the current geometry. A zero or negative stored size is not applied,
    // but the position always is.
    if (width > 0 && height > 0)
        dialog->resize(width, height);
    dialog->move(left, top);
}

void saveDialogPlacement(const QWidget *dialog, const QString &key)
{
    Registry reg;
    if (!reg.openKey(TvxForm::placementPath(key), true))
        return;
    // move() places the frame's corner and resize() sets the client size, so saving the frame's
    // corner with width() and height() lets load put the dialog back where it was.
    const QRect frame = dialog->frameGeometry();
    reg.writeInteger(QStringLiteral("Left"), frame.x());
    reg.writeInteger(QStringLiteral("Top"), frame.y());
    reg.writeInteger(QStringLiteral("Width"), dialog->width());
    reg.writeInteger(QStringLiteral("Height"), dialog->height());
}
