#pragma once

// The print preview "印刷プレビュー": one page at a time at a zoom, 1.0 being the page's
// physical size on screen.

#include "ui/vxprint.h"

#include <QDialog>

class QAction;
class QPrinter;
class QPrintPreviewWidget;

class TfrmPreview : public QDialog
{
    Q_OBJECT
public:
    TfrmPreview(QPrinter &printer, const PrintPageStore &store, const PrintSetup &setup,
                QWidget *parent = nullptr);

    int page() const { return m_page; }
    double zoom() const { return m_zoom; }
    void nextPage();
    void previousPage();
    void zoomIn();
    void zoomOut();
    QAction *action(const char *name) const;

    // Shows the preview in the main window's place, the main window hidden meanwhile;
    // true when it was closed with "印刷(&P)".
    static bool showInPlaceOf(QWidget *mainWindow, TfrmPreview &preview);

private:
    void paint(QPrinter *printer);
    void update();

    const PrintPageStore &m_store;
    PrintSetup m_setup;
    QPrintPreviewWidget *m_view = nullptr;
    int m_page = 1;
    double m_zoom = 1.0;
};
