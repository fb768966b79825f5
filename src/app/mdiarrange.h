#pragma once

class QMdiArea;

// Arrangements of the Window menu for the child windows of a document area.
namespace MdiArrange {

// One above the other: full width, equal heights (minimised windows stay).
void tileHorizontally(QMdiArea *area);
// Side by side: full height, equal widths.
void tileVertically(QMdiArea *area);
// Every child minimised, last to first.
void minimizeAll(QMdiArea *area);
// Minimised windows in a row along the bottom edge.
void arrangeIcons(QMdiArea *area);

} // namespace MdiArrange
