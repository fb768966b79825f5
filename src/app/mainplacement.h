#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// Placement of one toolbar as "GUI\MAIN" keeps it.
struct ToolBarPlacement
{
    QString name;              // component name: pnlDB, pnlEdit, pnlTool, pnlAdmin, pnlNewObj
    std::optional<QRect> rect; // missing: the design bounds stay
    bool floating = false;
    bool visible = true;
};

// The main window's stored state: window state, status bar and the five toolbars in
// the order database, edit, tool, admin, new object.
struct MainPlacement
{
    static constexpr const char *kKey = "\\Software\\Corvane\\RU8Z\\GUI\\MAIN";

    int windowState = 0; // 0 normal, 1 minimised, 2 maximised
    bool statusBar = true;
    QList<ToolBarPlacement> toolBars;

    // The five toolbar names in their stored order.
    static const QStringList &toolBarNames();

    // Reads the key; nullopt when it does not exist (it is not created). A stored
    // minimised state comes back as normal.
    static std::optional<MainPlacement> load();
    // Creates the key and writes every value in the loading order.
    void save() const;
};

// "Rect" values: four signed 32-bit little-endian integers left, top, right, bottom.
QByteArray encodePlacementRect(const QRect &rect);
// nullopt unless exactly 16 bytes.
std::optional<QRect> decodePlacementRect(const QByteArray &bytes);
