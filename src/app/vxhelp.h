#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Help: a folder of HTML pages beside the program ("help/"), one page per help context
// number ("<number>.html") and "index.html" for the contents, shown in the desktop's
// web browser.
namespace VxHelp {

constexpr int kMainWindow = 100;

// The help folder (ends with "/"); setFolder("") returns to the default.
QString folder();
void setFolder(const QString &folder);

QString pageForContext(int context);
QString contentsPage();

// Open a page; a missing page or a browser that fails shows a message with the error
// icon and returns false.
bool showContext(int context);
bool showContents();

// Tests replace the desktop call.
using UrlOpener = std::function<bool(const QUrl &url)>;
void setUrlOpener(UrlOpener opener);

// The product's web page (actHelpHomePage).
QUrl homePage();
bool openHomePage();

} // namespace VxHelp
