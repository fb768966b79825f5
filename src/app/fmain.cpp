#include "app/fmain.h"

#include "app/settings.h"

#include <QCloseEvent>
#include <QMdiArea>

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName("frmMain");
    setWindowTitle(QStringLiteral("Vexilo"));
    m_mdiArea->setObjectName("mdiArea");
    setCentralWidget(m_mdiArea);
    resize(1024, 720);
    // Settings live in memory for the whole run and reach the store at exit.
    Settings::instance().load();
    applyProcessFormats(Settings::instance());
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    Settings::instance().save();
    event->accept();
}
