#pragma once

// A database trigger as the trigger window edits it: read from the dictionary, written
// back as one CREATE [OR REPLACE] TRIGGER statement, and the compile errors the server
// keeps for it. No widgets: the window copies its controls into a TvxTriggerDef.

#include "ddl/defissue.h"

#include <QList>
#include <QString>
#include <QStringList>

class VxConnection;

namespace TriggerSql {
inline constexpr const char *kTrigger =
    "SELECT OWNER,TRIGGER_NAME,TRIGGER_TYPE,TRIGGERING_EVENT,TABLE_OWNER,TABLE_NAME,"
    "REFERENCING_NAMES,WHEN_CLAUSE,STATUS,DESCRIPTION,TRIGGER_BODY FROM ALL_TRIGGERS WHERE "
    "OWNER = :OWNER AND TRIGGER_NAME = :NAME";
inline constexpr const char *kTriggerColumns =
    "SELECT TRIGGER_OWNER,TRIGGER_NAME,TABLE_OWNER,TABLE_NAME,COLUMN_NAME,COLUMN_LIST,"
    "COLUMN_USAGE FROM ALL_TRIGGER_COLS WHERE TRIGGER_OWNER = :OWNER AND TRIGGER_NAME = :NAME "
    "AND COLUMN_LIST = 'YES'";
// Only the trigger's own errors, in the server's order: a procedure or package of the
// same name keeps its errors under its own type.
inline constexpr const char *kError =
    "SELECT SEQUENCE, LINE, POSITION, TEXT FROM ALL_ERRORS WHERE OWNER = :OWNER AND NAME = "
    ":NAME AND TYPE = 'TRIGGER' ORDER BY SEQUENCE";
// The triggers of a table or view, with the status a re-created one must get back.
inline constexpr const char *kTableTriggers =
    "SELECT OWNER, TRIGGER_NAME, STATUS FROM ALL_TRIGGERS WHERE TABLE_OWNER = :OWNER AND "
    "TABLE_NAME = :NAME";
} // namespace TriggerSql

enum class TvxTriggerTiming { Before, After, InsteadOf };

struct TvxTriggerDef
{
    QString owner, name;
    QString tableOwner, tableName;
    TvxTriggerTiming timing = TvxTriggerTiming::Before;
    bool onInsert = false, onDelete = false, onUpdate = false;
    // As the box shows it: quoted names joined by "," when loaded, by ", " when picked.
    QString updateColumns;
    bool rowTrigger = false;
    QString oldName, newName; // correlation names; empty means the default
    QString whenClause;
    QString body;
    QString status; // ENABLED or DISABLED as read
    bool operator==(const TvxTriggerDef &) const = default;
};

namespace TvxTrigger {

// The definition of an existing trigger; false when the dictionary has no such trigger.
bool load(VxConnection &connection, const QString &owner, const QString &name, TvxTriggerDef &def);
// The definition from a row of TriggerSql::kTrigger and the names of kTriggerColumns.
TvxTriggerDef fromRow(const QStringList &row, const QStringList &updateColumns);
// The word after key ("OLD AS ", "NEW AS ") in REFERENCING_NAMES, up to the next blank.
QString correlationName(const QString &referencingNames, const QString &key);

// What keeps a definition from being compiled; its table and events only when it comes
// from the definition page.
TvxDefinitionIssues issues(const TvxTriggerDef &def, bool definitionPage);

// The body as lines: a final line break ends the last line.
QStringList bodyLines(const QString &body);

// Appends the CREATE statement and returns the number of lines before the body (the
// offset between the server's error lines and the script's). prefix is the schema
// prefix of the trigger, tablePrefix that of its table relative to the trigger owner.
int GetTriggerScript(const TvxTriggerDef &def, bool isNew, const QString &prefix,
                     const QString &tablePrefix, QStringList &lines);

// The column box split at commas into trimmed names, quotes removed.
QStringList splitColumns(const QString &text);
// Names picked in the column picker: quoted and joined by ", ".
QString joinPickedColumns(const QStringList &names);

// The items of the error list from rows of TriggerSql::kError: LINE + "," + POSITION +
// ":" + TEXT, without the "PL/SQL: Statement ignored" companions.
QStringList errorItems(const QList<QStringList> &rows);
QStringList readErrors(VxConnection &connection, const QString &owner, const QString &name);

// Where an error item points in a text of lineCount lines (0-based): line LINE +
// bodyOffset - 1 and column POSITION - 1, neither below 0; a line beyond the text gives
// its last line and column 0. The caller clamps the column to the line's length. False
// for an item that is not "line,position:...".
struct TvxTextPlace
{
    int line = 0;
    int column = 0;
};
bool errorPlace(const QString &item, int bodyOffset, int lineCount, TvxTextPlace &place);

} // namespace TvxTrigger
