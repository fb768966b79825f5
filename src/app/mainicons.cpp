#include "app/mainicons.h"

#include <QPainter>
#include <QPixmap>

// Small drawn icons: a coloured tile with a short label, one colour per toolbar.
QIcon glyphIcon(const QString &label, const QColor &color)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(150));
    painter.setBrush(color.lighter(170));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(label.size() > 1 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(color.darker(200));
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, label);
    return QIcon(pixmap);
}

namespace {

struct IconSpec
{
    const char *action;
    const char *label;
    QRgb color;
};

const IconSpec kIcons[] = {
    {"actDBLogon", "接", 0x2e7d32},         {"actDBLogoff", "切", 0xc62828},
    {"actDBCommit", "C", 0x1565c0},         {"actDBRollback", "R", 0xef6c00},
    {"actEditUndo", "U", 0x546e7a},         {"actEditCut", "X", 0x546e7a},
    {"actEditCopy", "C", 0x546e7a},         {"actEditPaste", "V", 0x546e7a},
    {"actViewSQL", "Q", 0x6a1b9a},          {"actViewScript", "S", 0x6a1b9a},
    {"actViewField", "F", 0x6a1b9a},        {"actAdminUser", "U", 0x00838f},
    {"actAdminStorage", "T", 0x00838f},     {"actAdminSession", "S", 0x00838f},
    {"actAdminLock", "L", 0x00838f},        {"actAdminJob", "J", 0x00838f},
    {"actAdminDatabase", "D", 0x00838f},    {"actNewTable", "T", 0x8d6e63},
    {"actNewIndex", "I", 0x8d6e63},         {"actNewView", "V", 0x8d6e63},
    {"actNewJavaSource", "JS", 0x8d6e63},   {"actNewJavaClass", "JC", 0x8d6e63},
    {"actNewJavaResource", "JR", 0x8d6e63}, {"actNewProcedure", "P", 0x8d6e63},
    {"actNewFunction", "F", 0x8d6e63},      {"actNewPackage", "PK", 0x8d6e63},
    {"actNewPackageBody", "PB", 0x8d6e63},  {"actNewType", "TY", 0x8d6e63},
    {"actNewTypeBody", "TB", 0x8d6e63},     {"actNewTrigger", "TR", 0x8d6e63},
    {"actNewSequence", "SQ", 0x8d6e63},     {"actNewCluster", "CL", 0x8d6e63},
    {"actNewSynonym", "SY", 0x8d6e63},      {"actNewSnapshot", "SS", 0x8d6e63},
    {"actNewSnapshotLog", "SL", 0x8d6e63},  {"actNewRefreshGroup", "RG", 0x8d6e63},
    {"actNewDBLink", "DL", 0x8d6e63},       {"actNewLibrary", "LB", 0x8d6e63},
};

} // namespace

QIcon mainActionIcon(const QString &actionName)
{
    for (const IconSpec &icon : kIcons)
        if (actionName == QLatin1String(icon.action))
            return glyphIcon(QString::fromUtf8(icon.label), QColor(icon.color));
    return {};
}
