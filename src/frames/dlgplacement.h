#pragma once

#include <QString>

class QWidget;

// Position and size of a dialog under "GUI\<key>" as Left, Top, Width and Height.
// Reading leaves the design-time geometry when the key or a value is missing.
void loadDialogPlacement(QWidget *dialog, const QString &key);
void saveDialogPlacement(const QWidget *dialog, const QString &key);
