#pragma once

#include "core/settings.h"

#include <vector>

// When an action of the main window is usable.
enum class ActionRule {
    Always,
    Connection,      // at least one open connection
    Current,         // a current connection (admin actions)
    CurrentShown,    // shown only with a current connection (the job action)
    Version80000,    // a current connection of a server 8.0 or later
    Version80100,    // a current connection of a server 8.1 or later
    EditorFocused,   // a text editor has the focus
    EditorSelection, // a text editor with a selection has the focus
    MacroReady,      // a text editor has the focus and a macro is recorded
    ClipboardText,   // the clipboard holds text
};

// One row of the action table.
struct MainActionInfo
{
    const char *name; // objectName: actDBCommit ...
    const char *caption;
    const char *hint;                    // short|long: tool tip | status text
    quint16 ShortcutSettings::*shortcut; // nullptr: no shortcut setting
    ActionRule rule;
    int typeCode = 0; // new-object buttons: the object type to create
};

// Every action of the main window in menu order; new-object actions carry type codes 45
// to 65.
const std::vector<MainActionInfo> &mainActionTable();
const MainActionInfo *findMainAction(const char *name);

// What the enabling rules look at.
struct ActionContext
{
    bool anyConnection = false;
    bool currentConnection = false;
    int serverVersion = 0;
    bool editorFocused = false;
    bool editorSelection = false;
    bool macroRecorded = false;
    bool clipboardText = false;
};

struct ActionState
{
    bool enabled = true;
    bool visible = true;
    bool operator==(const ActionState &other) const = default;
};

ActionState actionState(ActionRule rule, const ActionContext &context);

// Caption and hint of the macro record action for the macro's state.
const char *macroSaveCaption(bool recording);
const char *macroSaveHint(bool recording);
