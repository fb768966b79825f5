#pragma once

// The copies of an object's DDL kept before and after a definition change: where the
// settings put them (folder per owner and type, a name from the database's name table,
// numbered on request, a head line), written through the object's DDL writer. A service
// beside the connection: any window of it saves its copies here.

#include "core/settings.h"

#include <QString>

class QWidget;
class VxConnection;

namespace SourceCopy {

struct Options
{
    bool on = false, dialog = false, renumber = false, head = false;
    QString dir;
    bool after = false;
};
Options optionsOf(const Settings &settings, bool after);

// base + "_" + NN + ".SQL" with the first free NN from 00 on (two digits at least, and
// on past 99 as far as needed), or base + ".SQL" without renumbering.
QString fileName(const QString &folder, const QString &base, bool renumber);

// Writes the copy as the settings say; the file written, or "" when the settings want
// none, the user cancelled the file dialog (shown over `dialogParent` when the settings
// ask for it) or the file could not be written.
QString save(VxConnection &connection, int typeCode, const QString &owner, const QString &name,
             bool after, QWidget *dialogParent = nullptr);

} // namespace SourceCopy
