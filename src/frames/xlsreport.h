#pragma once

// Definition reports: the items of a report definition filled with an object's
// definition (a table, a view) or with a list of objects, written into the
// definition's template or a new workbook.

#include "core/xlsdef.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class VxConnection;

// The values of one sheet: header items once, detail items per record. A QString is
// written as text (never a formula), numbers, booleans and dates as such; an invalid
// QVariant writes nothing.
struct XlsReportGroup
{
    QString sheetName; // empty: the template's sheet keeps its name
    QHash<int, QVariant> header;
    QList<QHash<int, QVariant>> records;
};

// Fills the definition's items into the workbook and saves it over `file` (atomically).
// With a template, its active sheet is the form of every group: record k's block is a
// copy of the form's block at BODYTOP + k × BODYCOUNT, the rows below move down. Without
// one each group gets a sheet of its own. Sheet names are cut to 31 characters and made
// unique. Throws EXlsError.
void writeXlsReport(const XlsDefinition &definition, const QString &definitionFolder,
                    const QList<XlsReportGroup> &groups, const QString &file);

// The values of the reports (dictionary reads on the connection).
XlsReportGroup tableReportGroup(VxConnection &connection, const QString &owner,
                                const QString &name);
XlsReportGroup viewReportGroup(VxConnection &connection, const QString &owner, const QString &name);

// An object of the browser's selection: its type name ("TABLE", "PACKAGE BODY" ...).
struct XlsReportObject
{
    QString type, owner, name;
    int typeCode = 0;
};
// The dictionary texts of the object list report.
extern const char *const kXlsObjectDatesSql;
extern const char *const kXlsTableCommentSql;
// Groups by type and owner (sorted by type, owner and name), one sheet each named
// type + "." + owner; `keepGoing` is asked before each object.
QList<XlsReportGroup> objectListGroups(VxConnection &connection, QList<XlsReportObject> objects,
                                       const std::function<bool(int done, int total)> &keepGoing,
                                       bool *stopped);

// Reads the named definition of the data folder's "xlsdef"; EXlsError with the file
// format or version message when it cannot be used.
XlsDefinition loadXlsDefinition(const QString &name);

// A table or view report written to `file` (the report constructors of the windows).
void writeObjectReport(VxConnection &connection, const QString &definitionName, int typeCode,
                       const QString &owner, const QString &name, const QString &file);

// What a run over several objects did: the files written, whether Escape stopped it,
// and each failure as "owner.name: message".
struct XlsReportRun
{
    int written = 0;
    bool stopped = false;
    QStringList failures;
};
// One table or view report per object, each to <folder><name>.xlsx made unique; other
// types are skipped. A failure is noted and the run goes on. `keepGoing` is asked
// before each object.
XlsReportRun runObjectReports(
    const QList<XlsReportObject> &objects, const QString &folder,
    const std::function<void(const XlsReportObject &object, const QString &file)> &write,
    const std::function<bool(int done, int total)> &keepGoing);
// definition + " の出力が完了しました。", the count written, and every failure (or that
// it was stopped).
QString xlsReportClosingMessage(const QString &definitionName, const XlsReportRun &run);
