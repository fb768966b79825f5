#pragma once

#include "core/dbconnection.h"

#include <memory>

#include "core/usermenu.h"

#include <QList>
#include <QString>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QWidget;
class TvxEditor;
class TvxEditorProperties;
class TvxKeyMacro;

class VxBrowserView;
class VxChildWindow;
class VxConnection;

// Names of the main window's actions that other parts reach (a misspelt name would
// find nothing and fail silently, so they are spelt once here).
namespace MainActionName {
inline const QString ViewList = QStringLiteral("actViewList");
inline const QString AdminExport = QStringLiteral("actAdminExport");
inline const QString AdminUser = QStringLiteral("actAdminUser");
inline const QString AdminSession = QStringLiteral("actAdminSession");
inline const QString AdminLock = QStringLiteral("actAdminLock");
inline const QString AdminDatabase = QStringLiteral("actAdminDatabase");
inline const QString AdminStorage = QStringLiteral("actAdminStorage");
inline const QString AdminJob = QStringLiteral("actAdminJob");
} // namespace MainActionName

// What child windows, the schema browser and the shared helpers need of the main
// window: the connection list, the document area, the status bar, a few actions and
// menus, and the shared editor pieces. The main window implements it; a program
// without one (tests of logic, text output) finds no host.
class VxMainHost
{
public:
    virtual ~VxMainHost();
    // The host of the run (the last one created); null when there is none.
    static VxMainHost *instance();

    // ---- Connections -------------------------------------------------------------------
    virtual VxBrowserView *currentConnection() const = 0;
    virtual QList<VxBrowserView *> connections() const = 0;
    // Lists a connection by the view that stands for it (its browser) and takes the
    // DbConnection over when one is given: the list owns it until the view is removed,
    // and frees it then (its windows went when it announced its closing).
    virtual void addConnection(VxBrowserView *connection,
                               std::unique_ptr<DbConnection> owned = nullptr) = 0;
    virtual void removeConnection(VxBrowserView *connection) = 0;
    virtual void selectConnection(VxConnection *connection) = 0;

    // ---- Child windows -----------------------------------------------------------------
    virtual QWidget *hostWindow() = 0;
    virtual QMdiArea *mdiArea() const = 0;
    virtual QList<VxChildWindow *> childWindows() const = 0;
    virtual QMdiSubWindow *addChildWindow(QWidget *window) = 0;
    // Last to first: the first child of the class whose caption is exactly the text.
    virtual QWidget *findChildForm(const char *className, const QString &caption,
                                   bool bringToFront) = 0;

    // ---- Status bar --------------------------------------------------------------------
    virtual void showStatus(const QString &text) = 0;
    virtual void showObjectCount() = 0;
    virtual void showProgress(int count, int total) = 0;

    // ---- Actions and menus -------------------------------------------------------------
    virtual QAction *action(const QString &name) const = 0;
    virtual QMenu *menu(const QString &name) const = 0;
    virtual QMenuBar *hostMenuBar() const = 0;
    virtual QMenu *userCommandMenu() const = 0;
    virtual QMenu *reportMenu() const = 0;
    virtual const QList<UserMenuEntry> &userCommands() const = 0;
    virtual const QList<UserMenuEntry> &reports() const = 0;

    // ---- Shared editor pieces ----------------------------------------------------------
    virtual TvxEditorProperties &editorProperties() = 0;
    virtual TvxKeyMacro *keyMacro() const = 0;
    // Gives an editor the shared property set, popup menu and keyboard macro.
    virtual void prepareEditor(TvxEditor *editor) = 0;

protected:
    VxMainHost();
};
