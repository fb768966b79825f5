/*
 * A modal print preview dialog that puts a toolbar of print, page, zoom and close actions above a
 * QPrintPreviewWidget. The widget asks paint to render every stored page. The page and zoom slots
 * change m_page and m_zoom, then call update, which pushes both to the widget and enables each
 * action only while it can still change something. showInPlaceOf hides the main window while the
 * dialog runs, restores it afterwards and reports whether print was chosen.
 */
#include "output/fpreview.h"

#include <QAction>
#include <QMainWindow>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Zoom moves in quarter steps: from 1.0, four zoom-ins reach the 2.0 ceiling and two zoom-outs
// reach the 0.5 floor.
constexpr double kZoomStep = 0.25, kZoomMin = 0.5, kZoomMax = 2.0;
}

TfrmPreview::TfrmPreview(QPrinter &printer, const PrintPageStore &store, const PrintSetup &setup,
                         QWidget *parent)
    : QDialog(parent), m_store(store), m_setup(setup)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    // The object name given here is what action() later uses to find the action.
    const auto add = [&](const char *name, const QString &caption, const QString &hint) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        // The hint is split at its first '|': the text before it becomes the tooltip and the rest
        // becomes the status tip, e.g. 印刷 and ダイアグラムを印刷します。
        a->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        a->setStatusTip(hint.section(QLatin1Char('|'), 1));
        return a;
    };
    // Print accepts the dialog and close rejects it, and showInPlaceOf turns that result into its
    // return value.
    connect(add("actPrint", QStringLiteral("印刷(&P)"),
                QStringLiteral("印刷|ダイアグラムを印刷します。")),
            &QAction::triggered, this, &QDialog::accept);
    connect(
        add("actPrev", QStringLiteral("前頁(&R)"), QStringLiteral("前頁|前のページを表示します。")),
        &QAction::triggered, this, &TfrmPreview::previousPage);
    connect(
        add("actNext", QStringLiteral("次頁(&N)"), QStringLiteral("次頁|次のページを表示します。")),
        &QAction::triggered, this, &TfrmPreview::nextPage);
    connect(add("actZoomIn", QStringLiteral("拡大(&U)"),
                QStringLiteral("拡大|印刷イメージを拡大します。")),
            &QAction::triggered, this, &TfrmPreview::zoomIn);
    connect(add("actZoomOut", QStringLiteral("縮小(&D)"),
                QStringLiteral("縮小|印刷イメージを縮小します。")),
            &QAction::triggered, this, &TfrmPreview::zoomOut);
    connect(add("actClose", QStringLiteral("終了(&X)"),
                QStringLiteral("終了|プレビュー画面を閉じます。")),
            &QAction::triggered, this, &QDialog::reject);

    // The widget scales the recorded pages as vectors: no page bitmap in printer dots.
    m_view = new QPrintPreviewWidget(&printer, this);
    m_view->setObjectName(QStringLiteral("scrPreview"));
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &TfrmPreview::paint);
    layout->addWidget(m_view, 1);
    // Renders the pages through paint before update() applies the zoom and page and sets the
    // action states.
    m_view->updatePreview();
    update();
}

void TfrmPreview::paint(QPrinter *printer)
{
    QPainter painter(printer);
    for (int i = 0; i < m_store.count(); ++i) {
        // A page break is inserted only between pages, so n stored pages give n-1 breaks and no
        // blank page.
        if (i > 0)
            printer->newPage();
        drawPrintPage(painter, m_store.page(i), m_setup.printerOrigin());
    }
}

QAction *TfrmPreview::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name));
}

void TfrmPreview::nextPage()
{
    // Pages are numbered from 1, and the page stops at the store's last page.
    if (m_page < m_store.count())
        ++m_page;
    update();
}

void TfrmPreview::previousPage()
{
    if (m_page > 1)
        --m_page;
    update();
}

void TfrmPreview::zoomIn()
{
    m_zoom = std::min(kZoomMax, m_zoom + kZoomStep);
    update();
}

void TfrmPreview::zoomOut()
{
    m_zoom = std::max(kZoomMin, m_zoom - kZoomStep);
    update();
}

void TfrmPreview::update()
{
    m_view->setZoomFactor(m_zoom);
    m_view->setCurrentPage(m_page);
    // These enable states match the bounds checked in the slots, so a button is greyed exactly
    // when its slot would change nothing.
    action("actPrev")->setEnabled(m_page > 1);
    action("actNext")->setEnabled(m_page < m_store.count());
    action("actZoomIn")->setEnabled(m_zoom < kZoomMax);
    action("actZoomOut")->setEnabled(m_zoom > kZoomMin);
}

bool TfrmPreview::showInPlaceOf(QWidget *mainWindow, TfrmPreview &preview)
{
    QByteArray geometry, state;
    Qt::WindowStates windowState;
    // Only a visible main window is swapped out; otherwise the preview just runs modally and
    // nothing is restored afterwards.
    const bool hadMain = mainWindow && mainWindow->isVisible();
    if (hadMain) {
        geometry = mainWindow->saveGeometry();
        windowState = mainWindow->windowState();
        // Toolbar and dock layout is saved only when the window is a QMainWindow.
        if (auto *mw = qobject_cast<QMainWindow *>(mainWindow))
            state = mw->saveState();
        // The preview takes the main window's geometry and window state, e.g. maximized.
        preview.setGeometry(mainWindow->geometry());
        preview.setWindowState(windowState);
        mainWindow->hide();
    }
    const bool print = preview.exec() == QDialog::Accepted;
    if (hadMain) {
        // Geometry, layout and window state are restored before the window is shown again.
        mainWindow->restoreGeometry(geometry);
        if (auto *mw = qobject_cast<QMainWindow *>(mainWindow))
            mw->restoreState(state);
        mainWindow->setWindowState(windowState);
        mainWindow->show();
    }
    return print;
}
