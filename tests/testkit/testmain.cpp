// GoogleTest main shared by every test binary: an offscreen QApplication and an
// Oracle home pointing at the stand-in built beside the tests.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test binaries live in <build>/tests; the stand-in home in <build>/simhome.
    const QString binDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    const QString home = QDir::cleanPath(binDir + "/../simhome");
    if (!qEnvironmentVariableIsSet("ORACLE_HOME"))
        qputenv("ORACLE_HOME", home.toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
