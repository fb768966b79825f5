#include "app/fmain.h"

#include <QMdiArea>

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName("frmMain");
    setWindowTitle(QStringLiteral("Vexilo"));
    m_mdiArea->setObjectName("mdiArea");
    setCentralWidget(m_mdiArea);
    resize(1024, 720);
}
