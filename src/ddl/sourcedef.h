#pragma once

// The logic of the stored program source window: the dictionary SQL, the CREATE OR
// REPLACE text of stored source, the templates of new units, the owner and name
// rewrites of a new unit's text, the compile error list and the DROP statement.
// Plain Qt Core, no widgets.

#include <QList>
#include <QString>
#include <QStringList>

class VxConnection;

namespace SourceDef {

// The text of ALL_SOURCE in its line order, and the errors in their sequence.
const char *sourceSql();
inline const char *errorSql()
{
    return "SELECT SEQUENCE, LINE, POSITION, TEXT FROM ALL_ERRORS WHERE OWNER = :OWNER AND "
           "NAME = :NAME AND TYPE = :TYPE ORDER BY SEQUENCE";
}

// The types shown in the source window.
bool isSourceType(int typeCode);
// Procedures, functions and packages (header or body) can be executed.
bool isExecutableType(int typeCode);

// The stored lines of a unit, each without its final line feed; empty when the unit
// has no source. Server errors are thrown.
QStringList readStoredLines(VxConnection &connection, int typeCode, const QString &owner,
                            const QString &name);
// The stored lines made a CREATE OR REPLACE statement ("/" last); `prefix` is the
// owner prefix to write (empty for none).
QStringList GetSourceScript(const QStringList &stored, int typeCode, const QString &owner,
                            const QString &name, const QString &prefix);

// The text a new unit starts with; owner and name quoted (Java names always).
QStringList templateLines(int typeCode, const QString &owner, const QString &name);
// Leaving the owner box of a new unit: the first line holding the previous quoted owner
// and "." gets the new one there (first match, any case). Unchanged without a match.
QStringList replaceOwner(const QStringList &lines, int typeCode, const QString &oldOwner,
                         const QString &newOwner);
// Leaving the name box: the same for "." and the quoted name.
QStringList replaceName(const QStringList &lines, int typeCode, const QString &oldName,
                        const QString &newName);

struct ErrorRow
{
    int line = 0;
    int position = 0;
    QString text;
};
// The list items LINE + "," + POSITION + ":" + TEXT, without "PL/SQL: Statement ignored".
QStringList errorItems(const QList<ErrorRow> &rows);
QList<ErrorRow> readErrors(VxConnection &connection, int typeCode, const QString &owner,
                           const QString &name);
// The 0-based caret place an error item points to (numbers before "," and ":", minus
// one, at least 0).
void errorPlace(const QString &item, int *line, int *column);

// The DROP statement of the unit; FORCE only for a TYPE.
QString dropStatement(int typeCode, const QString &owner, const QString &name, bool force);

} // namespace SourceDef
