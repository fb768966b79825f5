#pragma once

// The DDL of an object without a window: per object type a reader (the dictionary into
// the type's model) and a writer (the model and the output options into a script), kept
// in one table keyed by the type code. Script output, grep, the copies before and after
// a change, the table's re-creation and the table's own text output all come here.

#include "core/settings.h"
#include "ddl/objtext.h"

#include <QString>

#include <functional>

class QTextStream;
class VxConnection;

// How a script is written: the TEXTOUT group and what the program's settings add to it.
// A value: a caller that needs other rules (owners always written) changes its copy,
// never the settings.
struct TvxDDLOptions
{
    TextOutSettings text;
    QString userName; // the connected user (owner prefixes with Schema 1)
    bool lowerCaseNames = false;
    QString dateFormat, timeFormat; // INSERT statements of a table's rows
    bool usersFirst = false;        // the browser's tree order (folders of the rows)

    // The options of the program's settings for a connection.
    static TvxDDLOptions fromSettings(const Settings &settings, const VxConnection &connection);
    // The rule of owner prefixes these options make.
    ObjectText::PrefixRule prefixRule() const;
    // The quoted owner and "." as the Schema rule says, or an empty text.
    QString prefix(const QString &owner, const QString &referenceOwner) const;
    QString prefix(const QString &owner) const { return prefix(owner, owner); }
};

// Reads an object and writes its script into the stream. Throws a runtime_error when
// the dictionary does not know the object and the server's error on failure; nothing
// is written then.
using TvxDDLWriter =
    std::function<void(VxConnection &connection, const QString &owner, const QString &name,
                       const TvxDDLOptions &options, QTextStream &out)>;

namespace TvxDDLWriters {

// The writer of a type code; an empty function for a type without one.
TvxDDLWriter writerOf(int typeCode);
bool hasWriter(int typeCode);

enum class Result { Written, Skipped, Failed };
// Writes the object's DDL into the stream through its type's writer. Skipped when the
// type has none (nothing is written), Failed when reading failed (with the reason in
// `error`; what was written before the failure is the caller's to discard).
Result write(VxConnection &connection, int typeCode, const QString &owner, const QString &name,
             const TvxDDLOptions &options, QTextStream &out, QString *error = nullptr);

// The lines, each ended by a line feed; empty lines left out when the options say so.
void writeLines(QTextStream &out, QStringList lines, const TvxDDLOptions &options);

} // namespace TvxDDLWriters
