#include "app/fmain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexilo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vexilo"));
    TfrmMain w;
    w.show();
    return app.exec();
}
