#pragma once

// Shared helpers of every window: message boxes and the Escape check come from the
// component set and are offered here too, so that windows include one header.

#include "core/typecatalog.h"
#include "core/vxtext.h"
#include "ui/escfilter.h"
#include "ui/msgbox.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLineEdit;
class QWidget;
class TvxEditor;
class TvxKeyMacro;

// ---------------------------------------------------------------------------------
// Widgets

// ---------------------------------------------------------------------------------
// Input

// Makes the focused control take over an edit in progress, as if the focus left it:
// an open cell editor of a grid writes its text into the cell, an edit runs its
// end-of-edit handling. The focus stays where it is.
void CommitFocusedInput();

// Shows a byte count in a number edit and a unit combo (items "MB", "KB", "B").
void SplitSize(const QString &bytes, QLineEdit *number, QComboBox *unit);

void LoadHistory(const QString &kind, const QString &key, QComboBox *combo);
bool SaveHistory(const QString &kind, const QString &key, QComboBox *combo);

// ---------------------------------------------------------------------------------
// External programs

// Runs a program with the wait cursor until it ends. Standard output and error are
// merged; each line (ended by LF or CR LF) goes to `line` as it arrives, and a final
// line without a line break is given too. The program gets no input. Returns whether
// it could be started.
bool RunCaptured(const QString &program, const QStringList &arguments,
                 const std::function<void(const QString &line)> &line);
// The same into a text control (TvxEditor, QPlainTextEdit or QTextEdit): lines are
// appended, the caret goes to the last line and the control is repainted.
bool RunCaptured(const QString &program, const QStringList &arguments, QWidget *editor);
// A command line split like a shell would (double quotes group words).
bool RunCaptured(const QString &commandLine, QWidget *editor);

// ---------------------------------------------------------------------------------
// Settings application

// The shared keyboard macro of every editor (recorded in one, played in any): the main
// window's, or one of the process while there is no main window.
TvxKeyMacro *sharedKeyMacro();

// A text editor gets the shared editor property set, popup menu and keyboard macro of
// the main window; a plain multi-line memo gets the editor font. Without a main window
// (text output, tests) the property set comes from the settings record. Other controls
// are left alone.
void ApplyEditorSettings(QWidget *control);
// Drops the editor control's own bindings of the keys the program's window, object and
// completion shortcuts use.
void ReleaseProgramKeys(TvxEditor *editor);
// String grids and result grids get the grid font; horizontal result grids also the
// default column width GridColWidth.
void ApplyGridSettings(QWidget *grid);
