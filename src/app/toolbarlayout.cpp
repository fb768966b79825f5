/*
 * Saves and restores the placement of the top toolbars. capture records each bar's name,
 * visibility, floating state and rectangle, with docked rectangles shifted up by the menu bar's
 * height so that they are relative to the control bar. apply matches stored placements to bars by
 * object name and sorts the docked bars into rows. It then takes every bar out of the window and
 * adds them back row by row with breaks between rows, then adds the floating ones and makes them
 * float. Visibility is set last, once every bar is back in the window.
 */
#include "app/toolbarlayout.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

namespace ToolBarLayout {

namespace {

// Top of the control bar in the window: below the menu bar.
int controlBarTop(QMainWindow *window)
{
    QWidget *menu = window->menuWidget();
    // A hidden or missing menu bar adds no offset, so the control bar then starts at 0.
    return menu && menu->isVisibleTo(window) ? menu->geometry().bottom() + 1 : 0;
}

} // namespace

QList<ToolBarPlacement> capture(QMainWindow *window, const QList<QToolBar *> &toolBars)
{
    QList<ToolBarPlacement> result;
    const int top = controlBarTop(window);
    for (QToolBar *bar : toolBars) {
        ToolBarPlacement placement;
        placement.name = bar->objectName();
        placement.floating = bar->isFloating();
        placement.visible = !bar->isHidden();
        if (placement.floating) {
            placement.rect = QRect(bar->pos(), bar->size());
        } else {
            QRect rect = bar->geometry();
            rect.translate(0, -top);
            placement.rect = rect;
        }
        result.append(placement);
    }
    return result;
}

void setFloating(QToolBar *toolBar, const QRect &rect)
{
    // A floating toolbar stays in the window's layout as a frameless tool window, where
    // the layout skips it; dragging it onto the bar docks it again.
    toolBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QRect geometry = rect;
    // The stored size is grown to at least the size hint, so a saved rectangle smaller than the
    // bar's content does not clip it.
    geometry.setSize(geometry.size().expandedTo(toolBar->sizeHint()));
    toolBar->setGeometry(geometry);
}

void apply(QMainWindow *window, const QList<QToolBar *> &toolBars,
           const QList<ToolBarPlacement> &placements)
{
    struct Docked
    {
        QToolBar *bar;
        QRect rect;
        int order;
    };
    QList<Docked> docked;
    QList<std::pair<QToolBar *, const ToolBarPlacement *>> floating;
    const int top = controlBarTop(window);
    for (int i = 0; i < toolBars.size(); ++i) {
        QToolBar *bar = toolBars[i];
        const ToolBarPlacement *placement = nullptr;
        // When several placements carry the same name, the last one wins.
        for (const ToolBarPlacement &p : placements)
            if (p.name == bar->objectName())
                placement = &p;
        // Only a floating placement that has a rectangle floats again; a floating placement
        // without one is docked at the bar's current geometry.
        if (placement && placement->floating && placement->rect) {
            floating.append({bar, placement});
            continue;
        }
        QRect rect = bar->geometry().translated(0, -top);
        if (placement && placement->rect)
            rect = *placement->rect;
        docked.append({bar, rect, i});
    }
    // Rows by top, then left to right; a toolbar without a stored place keeps its own.
    std::stable_sort(docked.begin(), docked.end(), [](const Docked &a, const Docked &b) {
        // The top is rounded to the nearest row: a top of 40 gives (40 + 14) / 28 = 1, a top of 13
        // gives 0, and a top of 14 gives 1. For equal row and left, the stable sort keeps the
        // order of the toolbars list.
        const int rowA = (a.rect.top() + kRowHeight / 2) / kRowHeight;
        const int rowB = (b.rect.top() + kRowHeight / 2) / kRowHeight;
        if (rowA != rowB)
            return rowA < rowB;
        return a.rect.left() < b.rect.left();
    });
    for (QToolBar *bar : toolBars) {
        // Every bar and its break is removed first, so adding the bars back in sorted order
        // rebuilds the rows from scratch; Qt::Widget clears the tool-window flags that setFloating
        // may have set.
        window->removeToolBarBreak(bar);
        window->removeToolBar(bar);
        bar->setWindowFlags(Qt::Widget);
    }
    int row = -1;
    for (const Docked &d : docked) {
        const int r = (d.rect.top() + kRowHeight / 2) / kRowHeight;
        // A break is added only between two rows, never before the first bar.
        if (row >= 0 && r != row)
            window->addToolBarBreak(Qt::TopToolBarArea);
        row = r;
        window->addToolBar(Qt::TopToolBarArea, d.bar);
    }
    for (const auto &[bar, placement] : floating) {
        // A floating bar is first added to the area so that it belongs to the window's layout, and
        // is then made to float.
        window->addToolBar(Qt::TopToolBarArea, bar);
        setFloating(bar, *placement->rect);
    }
    for (QToolBar *bar : toolBars) {
        bool visible = true;
        // A bar without a stored placement is shown.
        for (const ToolBarPlacement &p : placements)
            if (p.name == bar->objectName())
                visible = p.visible;
        bar->setVisible(visible);
    }
}

} // namespace ToolBarLayout
