#pragma once

#include <QString>

class QWidget;
class TvxDBGrid;
class TvxEditor;
class TvxKeyMacro;

// The edit commands of the main window, applied to whichever control has the focus in
// a child window. Controls the commands do not know get the standard key of the
// command, so any control that handles the usual keys takes part.
namespace EditDispatch {

// The text editor the widget belongs to (the widget itself, its viewport's owner).
TvxEditor *editorOf(QWidget *widget);
// The data grid the widget belongs to (the grid, or its open cell editor).
TvxDBGrid *gridOf(QWidget *widget);

void undo(QWidget *focused);
// Redo on a text editor; other controls take it as their own undo toggle.
void redo(QWidget *focused);
void cut(QWidget *focused);
void copy(QWidget *focused);
void paste(QWidget *focused);
void clear(QWidget *focused);
// Data grid without an open cell editor (or one whose text is all selected): every
// record; otherwise the whole text of the control.
void selectAll(QWidget *focused);
// Editor: the editor converts its selection; single-line edit or combo box: the
// selected text is replaced by its converted form.
void changeCase(QWidget *focused, bool upper);
void indent(QWidget *focused, bool right);
// Macro record and play on the shared macro; false when nothing happened.
bool toggleMacro(QWidget *focused, TvxKeyMacro *macro);
bool playMacro(QWidget *focused, TvxKeyMacro *macro);

// The owner and name an editor selection names: upper-cased, split at the first ".";
// without "." the owner is defaultOwner.
void splitObjectName(const QString &selection, const QString &defaultOwner, QString *owner,
                     QString *name);

} // namespace EditDispatch
