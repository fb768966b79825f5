#pragma once

#include <QIcon>
#include <QString>

// The drawn icons of the main window's actions: a tile with a short label, one colour per
// toolbar. A null icon for an action without one.
QIcon mainActionIcon(const QString &actionName);
// A tile with a label in a colour (the window icon uses one too).
QIcon glyphIcon(const QString &label, const QColor &color);
