#pragma once

// Script name tables: a table per database that gives the file name under which an
// object's script is written. The settings keep one line "server=table" per database;
// the table text is what the user typed and is read as an Oracle name before it goes
// into a statement.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DbConnection;

namespace VxNameTable {

// An Oracle name [owner.]name: unquoted parts upper-cased, quoted parts as written.
struct OracleName
{
    QString owner; // empty without an owner
    QString name;
    // The name for a FROM clause: quoted as needed, the owner dropped for PUBLIC (the
    // table is then reached through its public synonym).
    QString sqlName() const;
};

// Reads one identifier: a quoted one keeps its text, an unquoted one must start with a
// letter and hold only letters, digits, "_", "$" and "#", and is upper-cased. Names of
// at most 30 characters; reserved words only quoted. Empty (with the reason) when the
// text is no identifier.
std::optional<QString> parseIdentifier(const QString &text, QString *why = nullptr);
// [owner.]name, blanks allowed around the parts.
std::optional<OracleName> parseName(const QString &text, QString *why = nullptr);
// The owner and name parts of a typed table text as typed (split at the first "."
// outside quotes); a text without "." is all name.
void splitTyped(const QString &text, QString &owner, QString &name);

// The setting "NameTable": the table of a server (names compare without regard to
// case), and the setting text with the server's line replaced; an empty table removes
// the line.
QString tableFor(const QString &setting, const QString &server);
QString withTable(const QString &setting, const QString &server, const QString &table);

// The statement that checks a table as a name table, and the one that reads it.
QString checkSql(const OracleName &table);

// CREATE TABLE of a new name table, on one line.
QString createTableSql(const OracleName &table);

// The anonymous block that inserts one row per object: every object of ALL_OBJECTS or
// the connected user's own, written into the table as the view reads it. Package and type bodies
// get name + "B.SQL", so that their scripts do not overwrite the specification's name + ".SQL".
QStringList initialDataBlock(const OracleName &table, bool allObjects, const QString &userName);

// Message texts.
inline const QString kInvalidTable = QStringLiteral("名前TBL名が無効です。");

// The check of the script output dialog: empty when the text is empty or names a table
// that opens as a name table, else the message to show (the reason or the server's
// text after kInvalidTable).
QString checkTableText(DbConnection &connection, const QString &text);

// The work of the name table window without its widgets: the connection's table by its
// typed owner and name, shown through a result view the window supplies, registered
// (created when missing) and filled with initial rows. Questions and warnings go
// through the message boxes.
class Editor
{
public:
    // The window's result view: show the rows of a statement (server errors thrown), and
    // close it.
    struct View
    {
        std::function<void(const QString &sql)> open;
        std::function<void()> close;
    };
    enum class Register {
        NameMissing,   // "名前を入力して下さい。": focus the name
        OwnerMissing,  // "スキーマ名を入力して下さい。": focus the owner
        InvalidName,   // not an Oracle name: refused, nothing stored
        LayoutDiffers, // the table lacks a column: nothing stored
        Stored,        // the setting line holds the table now
    };

    Editor(DbConnection *connection, View view);

    void setConnection(DbConnection *connection) { m_connection = connection; }
    DbConnection *connection() const { return m_connection; }
    // The database's setting line, split into the typed owner and name.
    void loadSetting();
    QString owner;
    QString name;

    // The statement that shows the table; empty while owner or name is blank.
    // Throws when a part is no Oracle name.
    QString selectSql() const;
    // Closes the view and shows the table when owner and name are given.
    void reload();
    // Closes the view (owner or name being edited).
    void close();
    bool isOpen() const { return m_open; }
    // "登録": checks, shows the table or offers to create it, and stores the setting
    // line; errors other than a missing table or column are thrown. The initial data is
    // offered after a creation.
    Register registerTable();
    // The initial-data question and block; false when the user said No or nothing is
    // open. Server errors are thrown; rows inserted before stay in the transaction.
    bool insertInitialData();

private:
    OracleName tableName() const;

    DbConnection *m_connection;
    View m_view;
    bool m_open = false;
};

} // namespace VxNameTable
