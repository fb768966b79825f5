#pragma once

#include "app/mainplacement.h"

#include <QList>

class QMainWindow;
class QToolBar;

// Toolbars of the top control bar and their stored placement. Docked toolbars keep
// their rows and their order within a row (the rows are rebuilt from the stored tops
// and lefts); a floating toolbar floats at its stored rectangle again.
namespace ToolBarLayout {

constexpr int kRowHeight = 28;

// Rectangles are in control-bar coordinates for docked toolbars and in screen
// coordinates of the floating window for floating ones.
QList<ToolBarPlacement> capture(QMainWindow *window, const QList<QToolBar *> &toolBars);
void apply(QMainWindow *window, const QList<QToolBar *> &toolBars,
           const QList<ToolBarPlacement> &placements);

// Makes a toolbar float at a rectangle, as dragging it out of the bar would.
void setFloating(QToolBar *toolBar, const QRect &rect);

} // namespace ToolBarLayout
