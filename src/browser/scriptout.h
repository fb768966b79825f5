// Writing the DDL of the browser's selection into script files. No window: the browser
// passes its items, its connection and the settings.
#pragma once

#include "browser/objectops.h"
#include "core/settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class VxConnection;

namespace ScriptOutput {

struct Options
{
    QString path;          // a folder ending in "/", or the file with OneScript
    QString nameTable;     // empty: no name table
    bool userOrder = true; // folders owner/type (user -> object tree order) or type/owner
    TextOutSettings text;
};

struct Summary
{
    QStringList written; // owner.name of every object written
    QStringList skipped; // objects whose type has no text output yet
    QStringList failed;  // objects whose DDL could not be read
};

// An index created by a primary or unique key of the same name (its constraint's
// script creates it).
bool isConstraintIndex(VxConnection &connection, const ObjectOps::Item &item);
// The file name of an object without a name table: name + ".SQL", bodies without
// SubDir name + "B.SQL" so they sit beside their package or type.
QString fileNameOf(int typeCode, const QString &name, bool subDir);
// The folder the object's file goes to.
QString folderOf(const Options &options, const QString &owner, const QString &typeName);
// The file the object's grants go to ("" with grants in the object's own file).
QString grantFileOf(const Options &options, const QString &owner, const QString &typeName,
                    const QString &fileName);

struct Hooks
{
    std::function<bool()> stop; // Escape
    std::function<void(int position, int total)> progress;
};

// Writes every item; partitions and indexes created by their constraint are left out.
// Throws on a file that cannot be written.
Summary run(VxConnection &connection, const QList<ObjectOps::Item> &items, const Options &options,
            const Hooks &hooks = {});

// The closing message of a run.
QString summaryText(const Summary &summary);

} // namespace ScriptOutput
