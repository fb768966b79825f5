/*
 * Builds help page paths inside a folder, which is the program directory's help/ subfolder unless
 * setFolder stored an override, and opens them as local file URLs. Every page and the home page
 * open through openUrl, which uses the opener installed by setUrlOpener when there is one and the
 * desktop service otherwise; showPage checks first that the file exists and reports either failure
 * in an error message box.
 */
#include "app/vxhelp.h"

#include "core/settings.h"
#include "ui/msgbox.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace VxHelp {

namespace {

QString &folderOverride()
{
    static QString value;
    return value;
}

UrlOpener &urlOpener()
{
    static UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl &url)
{
    // An empty std::function tests false, so setting an empty opener brings back the desktop call.
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

bool showPage(const QString &page)
{
    if (!QFileInfo(page).isFile()) {
        MsgBox(QStringLiteral("ヘルプファイル ") + page + QStringLiteral(" が見つかりません。"),
               VxMb::IconError);
        return false;
    }
    if (!openUrl(QUrl::fromLocalFile(page))) {
        MsgBox(QStringLiteral("ヘルプを表示できませんでした。\n") + page, VxMb::IconError);
        return false;
    }
    return true;
}

} // namespace

QString folder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return Settings::instance().paths().programDir + QStringLiteral("help/");
}

void setFolder(const QString &path)
{
    folderOverride() = normalizeFolder(path);
}

QString pageForContext(int context)
{
    return folder() + QString::number(context) + QStringLiteral(".html");
}

QString contentsPage()
{
    return folder() + QStringLiteral("index.html");
}

bool showContext(int context)
{
    // A window without a page of its own falls back to the contents.
    const QString page = pageForContext(context);
    // For example, context 205 without 205.html in the folder opens index.html instead.
    return showPage(QFileInfo(page).isFile() ? page : contentsPage());
}

bool showContents()
{
    return showPage(contentsPage());
}

void setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

QUrl homePage()
{
    return QUrl(QStringLiteral("https://vexilo.example.org/"));
}

bool openHomePage()
{
    return openUrl(homePage());
}

} // namespace VxHelp
