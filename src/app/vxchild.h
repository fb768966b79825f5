#pragma once

class QObject;
class VxConnection;

// What the main window asks of its child windows. The child-window base class (and the
// schema browser) implement it; the main window reaches every child through it for the
// two broadcasts (the connection list changed, reload) and for the question at exit.
// A child's help context number is its "helpContext" property (F1 opens that page).
class VxChildWindow
{
public:
    virtual ~VxChildWindow() = default;

    // In this order, as every child window offers them.
    virtual void ChangedIsNew() = 0;
    virtual void Compile(QObject *sender) = 0;
    virtual void Reload(QObject *sender) = 0;
    virtual void DBChange(QObject *sender) = 0;
    virtual void LoadPlacement() = 0;
    virtual void SavePlacement() = 0;

    // May the window close? Asked of every child before the program ends; a window that
    // agrees has saved its placement. One refusal keeps everything open.
    virtual bool CloseQuery() { return true; }
    // The connection the window works on (a browser is its own connection); activating
    // the window selects exactly this connection in the main window's list.
    virtual VxConnection *childConnection() const { return nullptr; }
};
