#pragma once

#include <QIcon>
#include <QString>

// The icon of a main window action: the desktop theme's for the standard commands, with
// our own SVG set as the fallback and for everything else (a new-object action shows its
// object type's icon). A null icon for an action without one.
QIcon mainActionIcon(const QString &actionName);
// The program's own icon (windows, task bar; the desktop entry installs the same picture).
QIcon applicationIcon();
// A tile with a short label in a colour.
QIcon glyphIcon(const QString &label, const QColor &color);
