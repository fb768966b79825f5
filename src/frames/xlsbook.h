#pragma once

// Writes one .xlsx workbook: typed cells, column and row formats, widths, and (from a
// template model) the sheets, styles and layout of another workbook. The file is built
// in a private temporary folder inside the target's folder and renamed over the target
// only when it is complete, so a failure or a stop leaves the old workbook as it was.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class VxXlsTemplate;

// A workbook that could not be written; the message names the file and the reason.
class EXlsError : public std::runtime_error
{
public:
    explicit EXlsError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

namespace VxXls {
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxText = 32767;
constexpr int kMaxSheetName = 31;
// "A", "B", ... "XFD" for a 0-based column.
QString columnLetters(int column);
// "C3" for 0-based row and column.
QString cellName(int row, int column);
// A sheet name Excel accepts: at most 31 characters, none of : \ / ? * [ ].
bool validSheetName(const QString &name);
// Cuts to 31 characters and replaces the characters Excel refuses.
QString cleanSheetName(const QString &name);
// The grid's date format (Qt style, e.g. "yyyy/MM/dd HH:mm:ss") as an Excel number format.
QString excelDateFormat(const QString &qtFormat);
// Digits from the first to the last non-zero digit of a decimal text; -1 when the text
// is no plain decimal number.
int significantDigits(const QString &number);
} // namespace VxXls

class VxWorkbook
{
public:
    struct Options
    {
        // Rows must be written in order, one sheet at a time: for large results.
        bool constantMemory = false;
        // Sheets, styles and values to re-create before anything is written.
        const VxXlsTemplate *source = nullptr;
    };

    // Creates the target's folders and the temporary folder beside the target (removed
    // again with the object); EXlsError when they cannot be made.
    explicit VxWorkbook(const QString &target, const Options &options);
    ~VxWorkbook();
    VxWorkbook(const VxWorkbook &) = delete;
    VxWorkbook &operator=(const VxWorkbook &) = delete;

    QString target() const { return m_target; }
    QString temporaryFolder() const;
    int sheetCount() const;
    QString sheetName(int sheet) const;
    // Index of a sheet matched without regard to case, -1 when there is none.
    int findSheet(const QString &name) const;
    // Adds a sheet (name checked by the caller); returns its index.
    int addSheet(const QString &name = QString());
    // The sheet shown when the workbook opens; A1 selected.
    void setActiveSheet(int sheet);
    int activeSheet() const { return m_active; }

    // Width in characters (< 0 keeps it); text: the column's cells are formatted "@".
    void setColumn(int sheet, int column, double width, bool text);
    void setRowText(int sheet, int row);
    void writeNumber(int sheet, int row, int column, double value);
    // Returns false when the text was cut to the 32,767 characters a cell holds.
    bool writeString(int sheet, int row, int column, const QString &text);
    void writeDate(int sheet, int row, int column, const QDateTime &value,
                   const QString &excelFormat);
    void writeBool(int sheet, int row, int column, bool value);

    // Writes the workbook and renames it over the target. On failure the temporary
    // file is removed, the target is left as it was, and EXlsError names both.
    void save();

private:
    struct Sheet;
    Sheet &sheet(int index);
    lxw_format *formatFor(Sheet &s, int row, int column, lxw_format *own);
    lxw_format *textFormat();
    lxw_format *dateFormat(const QString &numberFormat);
    void recreate(const VxXlsTemplate &source);
    void fail(const QString &reason);

    QString m_target, m_temp;
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QByteArray m_tempName, m_workDir;
    lxw_workbook *m_book = nullptr;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    QHash<QString, lxw_format *> m_dateFormats;
    lxw_format *m_text = nullptr;
    int m_active = 0;
    bool m_saved = false;
};
