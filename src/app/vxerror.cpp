#include "app/vxerror.h"

#include "core/vxabort.h"
#include "oracle/ociintf.h"
#include "ui/msgbox.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Server warnings that come with a successful call.
bool isWarning(const EOCIErrorBase &error)
{
    auto *native = dynamic_cast<const EOCINativeError *>(&error);
    return native && native->errorCode() == 28002;
}

} // namespace

void ShowException(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    if (auto *oci = dynamic_cast<const EOCIErrorBase *>(&error))
        MsgBox(oci->message(), isWarning(*oci) ? VxMb::IconWarning : VxMb::IconError);
    else
        MsgBox(QString::fromUtf8(error.what()), VxMb::IconError);
}

void ShowCurrentException()
{
    try {
        throw;
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        MsgBox(QStringLiteral("不明なエラーが発生しました。"), VxMb::IconError);
    }
}

TvxApplication::TvxApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Errors the access layer reports on its own (a missing entry point, the expired
    // password before it is changed) reach the user as the other errors do.
    SetOCIExceptionDisplay([](const EOCIErrorBase &e) { ShowException(e); });
    installQtTranslations();
}

bool TvxApplication::installQtTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // The user interface is Japanese whatever the system's locale says.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

bool TvxApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
