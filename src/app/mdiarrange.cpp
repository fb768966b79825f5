/*
 * Lays out the child windows of a QMdiArea for the Window menu. Both tiling modes go through tile,
 * which splits the viewport into equal strips among the visible, non-minimised children in
 * creation order. minimizeAll and arrangeIcons work on the children directly.
 */
#include "app/mdiarrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace MdiArrange {

namespace {

QList<QMdiSubWindow *> tileable(QMdiArea *area)
{
    QList<QMdiSubWindow *> shown;
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *w : windows)
        if (!w->isMinimized() && !w->isHidden())
            shown.append(w);
    return shown;
}

void tile(QMdiArea *area, bool vertical)
{
    // Minimised and hidden children are left out, so they take no strip and keep where they are.
    const QList<QMdiSubWindow *> shown = tileable(area);
    if (shown.isEmpty())
        return;
    const QRect rect = area->viewport()->rect();
    const int count = int(shown.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *w = shown[i];
        // A maximised child is restored first, so the geometry set below becomes its normal size.
        if (w->isMaximized())
            w->showNormal();
        if (vertical) {
            // The last strip takes the remainder of the division: 1000 pixels over 3 windows gives
            // 333, 333 and 334.
            const int width = rect.width() / count;
            w->setGeometry(i * width, 0, i == count - 1 ? rect.width() - i * width : width,
                           rect.height());
        } else {
            const int height = rect.height() / count;
            w->setGeometry(0, i * height, rect.width(),
                           i == count - 1 ? rect.height() - i * height : height);
        }
    }
}

} // namespace

void tileHorizontally(QMdiArea *area)
{
    tile(area, false);
}

void tileVertically(QMdiArea *area)
{
    tile(area, true);
}

void minimizeAll(QMdiArea *area)
{
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->showMinimized();
}

void arrangeIcons(QMdiArea *area)
{
    const QRect rect = area->viewport()->rect();
    int x = 0;
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *w : windows) {
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        // A row goes back to the left edge when the next window would pass the right edge. The x >
        // 0 test keeps a window that is wider than the area at x 0.
        if (x > 0 && x + size.width() > rect.width())
            x = 0;
        w->move(x, rect.height() - size.height());
        x += size.width();
    }
}

} // namespace MdiArrange
