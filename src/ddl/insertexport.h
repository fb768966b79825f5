#pragma once

// A table's rows as INSERT statements, for the table's text output: one statement per
// row, its values written as literals the server reads back (dates with their masks),
// lines wrapped after 70 characters between values, never inside one. Plain class.

#include "oracle/ociquery.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;
class QTextStream;
struct TextOutSettings;

struct TvxExportValue
{
    TFieldType type = ftString;
    bool null = false;
    QString text; // as the result frame shows it
    // A date's value: written in the masks of the settings, so that the text and the
    // mask of its to_date agree. Invalid: the text is written as it is.
    QDateTime dateTime = {};
};

class TvxInsertExport
{
public:
    // dateFormat and timeFormat as the settings hold them (the time format is turned
    // into Oracle's with oracleTimeFormat).
    TvxInsertExport(QString dateFormat, QString timeFormat);

    // The literal of one value.
    QString literal(const TvxExportValue &value) const;
    // The statement of one row: "INSERT INTO " + table + " values(", the values, ")"
    // on the last value's line, then "/".
    QStringList statement(const QString &table, const QList<TvxExportValue> &row) const;
    // Every row of "SELECT * FROM owner.name" as statements into the stream; the number
    // of rows written. `table` is the name written after INSERT INTO.
    int writeRows(DbConnection &connection, const QString &owner, const QString &name,
                  const QString &table, QTextStream &out) const;

    // The rows where the TEXTOUT settings send them: the script, or the second file
    // (created only when there is a row to write). Throws when that file cannot be
    // written. The number of rows.
    int exportRows(DbConnection &connection, const QString &owner, const QString &name,
                   const QString &table, const TextOutSettings &textOut, bool usersFirst,
                   QTextStream &script) const;

    // Where the statements go besides the script, by the TEXTOUT settings: empty when
    // they go into the script itself. usersFirst: the browser lists users first.
    static QString secondFile(const TextOutSettings &textOut, bool usersFirst, const QString &owner,
                              const QString &table);
    // Whether the second file is appended to (the common _DATA.SQL) or written anew.
    static bool appendsToSecondFile(const TextOutSettings &textOut);

private:
    QString m_dateFormat, m_timeFormat;   // Oracle's masks
    QString m_dateDisplay, m_timeDisplay; // the same as the settings hold them
};
