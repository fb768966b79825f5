/*
 * Supplies the main window's icons. glyphIcon paints a small labelled tile at run time.
 * mainActionIcon looks an action's object name up in a fixed table and builds its icon from the
 * desktop theme, the program's own SVG resources, or both. applicationIcon loads the program's own
 * picture from the resources.
 */
#include "app/mainicons.h"

#include <QPainter>
#include <QPixmap>

// Small drawn icons: a coloured tile with a short label.
QIcon glyphIcon(const QString &label, const QColor &color)
{
    // The tile is drawn into a 20 by 20 pixmap cleared to transparent, so the rounded corners show
    // whatever lies behind the icon.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(150));
    painter.setBrush(color.lighter(170));
    // The half-pixel offset puts the antialiased one-pixel border on pixel centres, so it stays
    // sharp instead of spreading over two pixels.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
    QFont font = painter.font();
    // A label of two or more characters gets a 9 pixel font so that it fits the tile; a single
    // character is drawn larger, at 12 pixels.
    font.setPixelSize(label.size() > 1 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(color.darker(200));
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, label);
    return QIcon(pixmap);
}

namespace {

// One row of the action table: the action's object name and up to two icon sources, either of
// which may be null.
struct IconSpec
{
    const char *action;
    const char *theme; // name in the desktop's icon theme, nullptr = always our own
    const char *file;  // our own: ":/actions/..." or an object type's ":/types/..."
};

// The standard edit commands take the desktop theme's icons so that they match the
// other programs; commit and rollback have no theme names and keep ours.
const IconSpec kIcons[] = {
    {"actDBLogon", nullptr, ":/actions/logon.svg"},
    {"actDBLogoff", nullptr, ":/actions/logoff.svg"},
    {"actDBCommit", nullptr, ":/actions/commit.svg"},
    {"actDBRollback", nullptr, ":/actions/rollback.svg"},
    {"actEditUndo", "edit-undo", ":/actions/undo.svg"},
    {"actEditCut", "edit-cut", ":/actions/cut.svg"},
    {"actEditCopy", "edit-copy", ":/actions/copy.svg"},
    {"actEditPaste", "edit-paste", ":/actions/paste.svg"},
    {"actViewSQL", nullptr, ":/actions/sql.svg"},
    {"actViewScript", nullptr, ":/actions/script.svg"},
    {"actViewField", nullptr, ":/actions/field.svg"},
    {"actAdminUser", nullptr, ":/types/user.svg"},
    {"actAdminStorage", nullptr, ":/actions/storage.svg"},
    {"actAdminSession", nullptr, ":/actions/session.svg"},
    {"actAdminLock", nullptr, ":/actions/lock.svg"},
    {"actAdminJob", nullptr, ":/types/job.svg"},
    {"actAdminDatabase", nullptr, ":/actions/dbinfo.svg"},
    {"actNewTable", nullptr, ":/types/table.svg"},
    {"actNewIndex", nullptr, ":/types/index.svg"},
    {"actNewView", nullptr, ":/types/view.svg"},
    {"actNewJavaSource", nullptr, ":/types/javasource.svg"},
    {"actNewJavaClass", nullptr, ":/types/javaclass.svg"},
    {"actNewJavaResource", nullptr, ":/types/javaresource.svg"},
    {"actNewProcedure", nullptr, ":/types/procedure.svg"},
    {"actNewFunction", nullptr, ":/types/function.svg"},
    {"actNewPackage", nullptr, ":/types/package.svg"},
    {"actNewPackageBody", nullptr, ":/types/packagebody.svg"},
    {"actNewType", nullptr, ":/types/type.svg"},
    {"actNewTypeBody", nullptr, ":/types/typebody.svg"},
    {"actNewTrigger", nullptr, ":/types/trigger.svg"},
    {"actNewSequence", nullptr, ":/types/sequence.svg"},
    {"actNewCluster", nullptr, ":/types/cluster.svg"},
    {"actNewSynonym", nullptr, ":/types/synonym.svg"},
    {"actNewSnapshot", nullptr, ":/types/snapshot.svg"},
    {"actNewSnapshotLog", nullptr, ":/types/snapshotlog.svg"},
    {"actNewRefreshGroup", nullptr, ":/types/refreshgroup.svg"},
    {"actNewDBLink", nullptr, ":/types/databaselink.svg"},
    {"actNewLibrary", nullptr, ":/types/library.svg"},
    // Menu commands with a standard name: the theme's icon where it has one.
    {"actEditRedo", "edit-redo", nullptr},
    {"actEditFind", "edit-find", nullptr},
    {"actEditReplace", "edit-find-replace", nullptr},
    {"actEditSelectAll", "edit-select-all", nullptr},
    {"actEditDelete", "edit-delete", nullptr},
    {"actEditOpen", "document-open", nullptr},
    {"actFileExit", "application-exit", nullptr},
    {"actHelpContents", "help-contents", nullptr},
    {"actHelpAbout", "help-about", nullptr},
};

} // namespace

QIcon mainActionIcon(const QString &actionName)
{
    // This is a linear search by exact, case-sensitive object name, and the first matching row
    // decides.
    for (const IconSpec &icon : kIcons) {
        if (actionName != QLatin1String(icon.action))
            continue;
        const QIcon own = icon.file ? QIcon(QString::fromLatin1(icon.file)) : QIcon();
        // QIcon::fromTheme returns the fallback when the theme has no icon of that name. A
        // theme-only row has a null fallback, so it shows no icon in that case.
        return icon.theme ? QIcon::fromTheme(QString::fromLatin1(icon.theme), own) : own;
    }
    // An unknown action name yields a null icon, which the caller can test with isNull().
    return {};
}

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/actions/vexilo.svg"));
}
