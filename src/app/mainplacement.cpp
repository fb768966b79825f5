/*
 * Stores and restores the main window's layout in one settings key. load and save walk the same
 * value names: window state, status bar, then a rectangle, a floating flag and a visible flag for
 * each toolbar. Each toolbar value is named by appending a suffix to the toolbar's name.
 */
#include "app/mainplacement.h"

#include "core/registry.h"

#include <QtEndian>

namespace {

// These suffixes are appended to a toolbar name, so pnlDB's rectangle is stored as the value
// pnlDBRect.
const QString kRect = QStringLiteral("Rect");
const QString kFloat = QStringLiteral("Float");
const QString kVisible = QStringLiteral("Visible");

} // namespace

QByteArray encodePlacementRect(const QRect &rect)
{
    // right and bottom are exclusive edges, as the stored form always had them
    const qint32 values[4] = {rect.left(), rect.top(), rect.left() + rect.width(),
                              rect.top() + rect.height()};
    // Example: left 10, top 20, width 100, height 50 is stored as 10, 20, 110, 70, each as four
    // little-endian bytes.
    QByteArray bytes(16, '\0');
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(values[i], bytes.data() + 4 * i);
    return bytes;
}

std::optional<QRect> decodePlacementRect(const QByteArray &bytes)
{
    if (bytes.size() != 16)
        return std::nullopt;
    qint32 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    // Width and height come back as right minus left and bottom minus top, which undoes the
    // encoding exactly.
    return QRect(v[0], v[1], v[2] - v[0], v[3] - v[1]);
}

const QStringList &MainPlacement::toolBarNames()
{
    static const QStringList names = {QStringLiteral("pnlDB"), QStringLiteral("pnlEdit"),
                                      QStringLiteral("pnlTool"), QStringLiteral("pnlAdmin"),
                                      QStringLiteral("pnlNewObj")};
    return names;
}

std::optional<MainPlacement> MainPlacement::load()
{
    Registry reg;
    const QString key = QString::fromLatin1(kKey);
    if (!reg.keyExists(key) || !reg.openKey(key, false))
        return std::nullopt;
    MainPlacement placement;
    placement.windowState = reg.readInteger(QStringLiteral("WindowState"), 0);
    // Only 0 and 2 survive; 1 and anything outside 0 to 2 become 0, so the window never starts
    // minimised.
    if (placement.windowState < 0 || placement.windowState > 2 || placement.windowState == 1)
        placement.windowState = 0;
    placement.statusBar = reg.readBool(QStringLiteral("StatusBar"), true);
    for (const QString &name : toolBarNames()) {
        ToolBarPlacement bar;
        bar.name = name;
        bar.rect = decodePlacementRect(reg.readBinary(name + kRect));
        bar.floating = reg.readBool(name + kFloat, false);
        bar.visible = reg.readBool(name + kVisible, true);
        placement.toolBars.append(bar);
    }
    return placement;
}

void MainPlacement::save() const
{
    Registry reg;
    if (!reg.openKey(QString::fromLatin1(kKey), true))
        return;
    reg.writeInteger(QStringLiteral("WindowState"), windowState);
    reg.writeBool(QStringLiteral("StatusBar"), statusBar);
    for (const ToolBarPlacement &bar : toolBars) {
        // A toolbar without a rectangle writes none, so an earlier stored rectangle stays in the
        // key.
        if (bar.rect)
            reg.writeBinary(bar.name + kRect, encodePlacementRect(*bar.rect));
        reg.writeBool(bar.name + kFloat, bar.floating);
        reg.writeBool(bar.name + kVisible, bar.visible);
    }
}
