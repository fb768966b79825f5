/*
 * Maps Oracle field types to cell kinds and writes a result's records into one sheet of a
 * VxWorkbook, either down (one row per record) or across (one column per record). exportResult
 * checks the sheet limits first, optionally reads a template, picks or adds the target sheet, and
 * sets column or row formats. It then feeds each cell through Writer, which chooses a date, number
 * or string cell from the field's kind. The progress callback is polled every 64 records, and a
 * stop returns before save, so the workbook object is destroyed unsaved. Cut-text counts and the
 * template warning travel back in XlsExportResult for xlsExportClosingMessage.
 */
#include "frames/xlsexport.h"

#include "frames/xlsbook.h"
#include "frames/xlstemplate.h"
#include "oracle/ocistmt.h"

#include <QFileInfo>

// Raw and long types go out as text, and the four LOB and file types map to Lob, which Writer
// skips. Any type not listed falls to Other.
XlsValueKind xlsKindOfOracleType(int oracleType)
{
    switch (oracleType) {
    case otSmallInt:
    case otInteger:
    case otFloat:
    case otBCD:
    case otNumber:
        return XlsValueKind::Number;
    case otString:
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
        return XlsValueKind::Text;
    case otDateTime:
        return XlsValueKind::Date;
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile:
        return XlsValueKind::Lob;
    default:
        return XlsValueKind::Other;
    }
}

namespace {

// Computes how many rows and columns the layout reaches, in 64-bit so large counts cannot wrap.
// Down: rows = top + titles row + records and columns = left + fields; across, the roles swap and
// the titles take a column instead. E.g. top 2, titles on and 1,048,575 records down give
// 1,048,578 rows, over 1,048,576, so it throws before any file is touched.
void checkLimits(const XlsExportSource &source, const XlsExportOptions &o)
{
    const qint64 fields = source.fields.size();
    const qint64 titles = o.titles ? 1 : 0;
    const qint64 rows = o.across ? o.top + fields : o.top + titles + source.records;
    const qint64 columns = o.across ? o.left + titles + source.records : o.left + fields;
    if (rows > VxXls::kMaxRows)
        throw EXlsError(QStringLiteral("出力する行数 %1 が Excel の上限 %2 行を超えています。")
                            .arg(rows)
                            .arg(VxXls::kMaxRows));
    if (columns > VxXls::kMaxColumns)
        throw EXlsError(QStringLiteral("出力する列数 %1 が Excel の上限 %2 列を超えています。")
                            .arg(columns)
                            .arg(VxXls::kMaxColumns));
}

// Holds the book, the target sheet, the source and the result for one export, with both date
// formats converted once up front rather than for every date cell.
class Writer
{
public:
    Writer(VxWorkbook &book, int sheet, const XlsExportSource &source,
           const XlsExportOptions &options, XlsExportResult &result)
        : m_book(book), m_sheet(sheet), m_source(source), m_result(result),
          m_date(VxXls::excelDateFormat(options.dateFormat)),
          m_dateTime(VxXls::excelDateFormat(options.dateTimeFormat))
    {
    }

    // The order of steps matters: LOBs are dropped first, dates try the typed path before any text
    // is fetched, NULL leaves the cell empty, numbers become number cells only when Excel can hold
    // them exactly, and everything else falls through to a string.
    void value(int record, int field, int row, int column)
    {
        const XlsExportField &f = m_source.fields[field];
        if (f.kind == XlsValueKind::Lob)
            return;
        // Dates from 1900 on go as dates without their text being made.
        if (f.kind == XlsValueKind::Date && m_source.date) {
            const QDateTime dt = m_source.date(record, field);
            // An invalid value, a date before 1900-01-01, or a source without a date callback
            // falls through to the text path below.
            if (dt.isValid() && dt.date() >= QDate(1900, 1, 1)) {
                // A value at exactly midnight takes the date-only format; any other time takes the
                // date-time format.
                m_book.writeDate(m_sheet, row, column, dt,
                                 dt.time() == QTime(0, 0) ? m_date : m_dateTime);
                return;
            }
        }
        bool isNull = false;
        const QString text = m_source.text(record, field, &isNull);
        if (isNull)
            return; // NULL is no cell
        switch (f.kind) {
        case XlsValueKind::Number: {
            // Excel holds 15 significant digits; more would be changed silently.
            const int digits = VxXls::significantDigits(text);
            bool ok = false;
            const double number = text.toDouble(&ok);
            if (digits >= 0 && digits <= 15 && ok) {
                m_book.writeNumber(m_sheet, row, column, number);
                return;
            }
            break;
        }
        case XlsValueKind::Date:
            break; // before 1900, where Excel's dates start: as the grid shows it
        default:
            break;
        }
        if (!m_book.writeString(m_sheet, row, column, text)) {
            // The post-increment tests the old count, so only the first cut cell's name is kept
            // while cut counts every one.
            if (m_result.cut++ == 0)
                m_result.firstCut = VxXls::cellName(row, column);
        }
    }

private:
    VxWorkbook &m_book;
    int m_sheet;
    const XlsExportSource &m_source;
    XlsExportResult &m_result;
    QString m_date, m_dateTime;
};

} // namespace

XlsExportResult exportResult(const XlsExportSource &source, const XlsExportOptions &o,
                             const std::function<bool(int, int)> &keepGoing)
{
    // Limits are checked before the template is read or the temporary folder is made, so a result
    // that cannot fit leaves every file alone.
    checkLimits(source, o);
    XlsExportResult result;
    VxXlsTemplate model;
    // A template that is named but missing on disk is ignored without a message, and a new
    // workbook is written instead.
    const bool withTemplate = !o.templateFile.isEmpty() && QFileInfo::exists(o.templateFile);
    if (withTemplate) {
        model = VxXlsTemplate::read(o.templateFile);
        result.templateWarning = xlsDroppedWarning(model);
    }
    VxWorkbook::Options bookOptions;
    // Without a template the rows go out in order, so the writer need not hold them.
    bookOptions.constantMemory = !withTemplate;
    // model is declared before book, so it stays alive as long as book, whose options hold only a
    // pointer to it.
    bookOptions.source = withTemplate ? &model : nullptr;
    VxWorkbook book(o.file, bookOptions);
    int sheet = 0;
    if (withTemplate) {
        // With no sheet named, the template's active sheet is used, clamped to the existing
        // sheets; a named sheet is matched ignoring case and added when absent. E.g. activeSheet 5
        // in a three-sheet template picks index 2.
        sheet = o.sheet.isEmpty() ? qBound(0, model.activeSheet, book.sheetCount() - 1)
                                  : book.findSheet(o.sheet);
        if (sheet < 0)
            sheet = book.addSheet(o.sheet);
    } else {
        sheet = book.addSheet(o.sheet);
    }
    book.setActiveSheet(sheet);

    const int fields = int(source.fields.size());
    const int records = source.records;
    // Offset of the first record past the titles row (down) or the titles column (across).
    const int first = o.titles ? 1 : 0;
    auto isText = [&](int f) { return source.fields[f].kind == XlsValueKind::Text; };
    // Reports the records written against the total; a false answer marks the result stopped, and
    // every caller then returns before save.
    auto stop = [&](int written) {
        if (keepGoing && !keepGoing(written, records)) {
            result.stopped = true;
            return true;
        }
        return false;
    };
    Writer writer(book, sheet, source, o, result);
    if (!o.across) {
        // Down: each field owns a column, its width clamped to 1..255 and formatted as text for
        // Text fields, so the column formats are set before any cell is written.
        for (int f = 0; f < fields; ++f)
            book.setColumn(sheet, o.left + f, qBound(1, source.fields[f].width, 255), isText(f));
        if (o.titles)
            for (int f = 0; f < fields; ++f)
                book.writeString(sheet, o.top, o.left + f, source.fields[f].title);
        for (int r = 0; r < records; ++r) {
            // Asking only when r is 0, 64, 128 and so on keeps the callback cheap; record 0 is
            // asked too, so a stop can come before any value is written.
            if ((r & 63) == 0 && stop(r))
                return result; // the workbook is discarded unsaved
            for (int f = 0; f < fields; ++f)
                writer.value(r, f, o.top + first + r, o.left + f);
        }
    } else {
        // The titles stand in one column: widen that one, wherever it starts.
        if (o.titles)
            book.setColumn(sheet, o.left, 20, false);
        // Across: each field owns a row, so text formatting goes on the row instead of a column,
        // and the records run along that row.
        for (int f = 0; f < fields; ++f) {
            if (isText(f))
                book.setRowText(sheet, o.top + f);
            if (o.titles)
                book.writeString(sheet, o.top + f, o.left, source.fields[f].title);
            for (int r = 0; r < records; ++r) {
                // The records are walked again for every field, so progress rises with r only
                // during the first field; later fields report the full count instead of starting
                // again from zero.
                if ((r & 63) == 0 && stop(f == 0 ? r : records))
                    return result;
                writer.value(r, f, o.top + f, o.left + first + r);
            }
        }
    }
    // A last check after all cells lets a stop at the very end still leave the old file in place.
    if (stop(records))
        return result;
    book.save();
    return result;
}

// Starts with the success text, then adds the count of cut values with the first cut cell, then
// the template warning, each on its own CRLF line.
QString xlsExportClosingMessage(const XlsExportResult &result)
{
    QString text = QStringLiteral("ファイルに出力しました。");
    if (result.cut > 0)
        text += QStringLiteral("\r\n32767 文字を超える値 %1 件を切り詰めました。(最初のセル: %2)")
                    .arg(result.cut)
                    .arg(result.firstCut);
    if (!result.templateWarning.isEmpty())
        text += QStringLiteral("\r\n") + result.templateWarning;
    return text;
}

QString xlsExportStoppedMessage()
{
    // Fixed text for a stopped export, saying that no file was created.
    return QStringLiteral("出力を中断しました。ファイルは作成されていません。");
}
