#pragma once

// Writes the rows of a result to a workbook: records down (one row each) or across
// (one column each) from a start cell, with or without the field titles, into a new
// workbook or into a sheet of a template. Plain logic: the result frame hands over its
// fields and cell values, and the caller shows the messages.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// How a field's values go into cells.
enum class XlsValueKind {
    Number, // a number cell up to 15 significant digits, text beyond
    Text,   // string, its column (across: its row) formatted "@"
    Date,   // a date cell from 1900-01-01 on, text before
    Lob,    // never written
    Other   // string in a General cell (ROWID and the like)
};
// The kind of an Oracle field type of the access layer (TOCIVarDataType).
XlsValueKind xlsKindOfOracleType(int oracleType);

struct XlsExportField
{
    QString title;
    XlsValueKind kind = XlsValueKind::Text;
    int width = 10; // characters; limited to 1..255 when written
};

struct XlsExportSource
{
    QList<XlsExportField> fields;
    int records = 0;
    // The value as the grid shows it; isNull for NULL.
    std::function<QString(int record, int field, bool *isNull)> text;
    // Date fields: the value itself.
    std::function<QDateTime(int record, int field)> date;
};

struct XlsExportOptions
{
    QString file;
    QString sheet;        // empty: the template's active sheet, or the new sheet
    QString templateFile; // empty: a new workbook
    int top = 0;          // start row, 0-based
    int left = 0;         // start column, 0 = A
    bool titles = true;
    bool across = false; // records run across (one column each)
    // The grid's formats (Qt style): a date at midnight shows the date alone.
    QString dateFormat = QStringLiteral("yyyy/MM/dd");
    QString dateTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
};

struct XlsExportResult
{
    bool stopped = false;
    int cut = 0;             // values cut to 32,767 characters
    QString firstCut;        // the first such cell ("C5")
    QString templateWarning; // what the template lost
};

// Refuses a result that does not fit a sheet before anything is written (EXlsError
// naming the limit); then writes and saves. `keepGoing` is asked with the number of
// records written so far; false stops: nothing is written and the old file stays.
XlsExportResult exportResult(const XlsExportSource &source, const XlsExportOptions &options,
                             const std::function<bool(int written, int total)> &keepGoing = {});

// The closing message: "ファイルに出力しました。", with the count of cut values and the
// first cell when there were any (then shown as a warning).
QString xlsExportClosingMessage(const XlsExportResult &result);
// "出力を中断しました。" and that the file was not written.
QString xlsExportStoppedMessage();
