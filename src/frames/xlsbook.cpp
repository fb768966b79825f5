/*
 * Writes xlsx workbooks through libxlsxwriter into a private temporary folder beside the target,
 * then renames the finished file over the target, so an existing file stays untouched until that
 * last step. The constructor creates the folder and the book and, given a template, copies its
 * styles, sheets, cells, merges and page setup through recreate(). Callers then add sheets and
 * write cells by sheet index, and formatFor() picks each cell's format from the template style,
 * the caller's format or the text marks set by setColumn() and setRowText(). save() comes last;
 * every error goes through fail(), which discards the book and folder and throws EXlsError.
 */
#include "frames/xlsbook.h"

#include "frames/xlstemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <xlsxwriter.h>

namespace VxXls {

// Bijective base 26 from a zero-based column: 0 gives A, 25 gives Z, and 27 gives c = 28, letter
// B, then c = 1, letter A, so AB.
QString columnLetters(int column)
{
    QString s;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// Zero-based row and column to an A1 name: (2, 1) gives B3.
QString cellName(int row, int column)
{
    return columnLetters(column) + QString::number(row + 1);
}

bool validSheetName(const QString &name)
{
    static const QString refused = QStringLiteral(":\\/?*[]");
    if (name.size() > kMaxSheetName)
        return false;
    for (QChar c : name)
        if (refused.contains(c))
            return false;
    return true;
}

// Replaces each refused character with "_" and cuts the result to kMaxSheetName, so a/b becomes
// a_b.
QString cleanSheetName(const QString &name)
{
    static const QString refused = QStringLiteral(":\\/?*[]");
    QString s = name;
    for (QChar &c : s)
        if (refused.contains(c))
            c = u'_';
    return s.left(kMaxSheetName);
}

QString excelDateFormat(const QString &qtFormat)
{
    // Excel's codes are Qt's in lower case (minutes after hours are "mm" in both);
    // Qt's AM/PM marker has its own spelling.
    QString f = qtFormat;
    // AP, in any case, is parked as a control character so lower-casing can't touch it, then spelt
    // out: yyyy/MM/dd hh:mm AP becomes yyyy/mm/dd hh:mm AM/PM.
    f.replace(QStringLiteral("AP"), QStringLiteral("\x01"), Qt::CaseInsensitive);
    f = f.toLower();
    f.replace(QStringLiteral("\x01"), QStringLiteral("AM/PM"));
    return f;
}

// Counts digits from the first to the last non-zero digit of the mantissa, or -1 for text that is
// not a plain decimal number. Example: -0.012300 has non-zero digits at positions 2 to 4, so 3;
// 100 gives 1; 0.00 gives 1; 1.5E+3 gives 2, while 1E and 1.2.3 give -1.
int significantDigits(const QString &number)
{
    int first = -1, last = -1, position = 0;
    bool point = false, any = false;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number[i];
        if (i == 0 && (c == u'-' || c == u'+'))
            continue;
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        // The exponent must parse as a whole number; it doesn't change the count.
        if (c == u'E' || c == u'e') {
            bool ok = false;
            number.mid(i + 1).toInt(&ok);
            if (!ok)
                return -1;
            break;
        }
        if (!c.isDigit())
            return -1;
        any = true;
        if (c != u'0') {
            if (first < 0)
                first = position;
            last = position;
        }
        ++position;
    }
    if (!any)
        return -1;
    return first < 0 ? 1 : last - first + 1;
}

} // namespace VxXls

// Per-sheet state: the library worksheet, the name sheetName() reports, the template sheet it was
// rebuilt from (null otherwise), the columns and rows marked as text, and each template style
// index mapped to its format.
struct VxWorkbook::Sheet
{
    lxw_worksheet *ws = nullptr;
    QString name;
    const VxXlsSheet *source = nullptr;
    QHash<int, bool> textColumns, textRows;
    QHash<int, lxw_format *> styled; // template styles as formats
};

namespace {

QString reasonOf(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

// The target is made absolute once, so the rename in save() and every error message use the same
// path.
VxWorkbook::VxWorkbook(const QString &target, const Options &options)
    : m_target(QFileInfo(target).absoluteFilePath()), m_options(options)
{
    const QFileInfo info(m_target);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        fail(
            QStringLiteral("フォルダ %1 を作成できません。").arg(QDir::toNativeSeparators(folder)));
    // Same folder, same file system: the rename over the target is one step.
    m_tempDir = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/.xlsx-XXXXXX"));
    if (!m_tempDir->isValid())
        fail(m_tempDir->errorString());
    m_temp = m_tempDir->filePath(info.fileName());
    // The library is handed pointers into m_tempName and m_workDir, which is why they are members;
    // tmpdir keeps its scratch files inside the same private folder.
    m_tempName = QFile::encodeName(m_temp);
    m_workDir = QFile::encodeName(m_tempDir->path());
    lxw_workbook_options o{};
    o.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
    o.tmpdir = m_workDir.data();
    // zip64 lets the package go past the classic ZIP size limits.
    o.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(m_tempName.constData(), &o);
    if (!m_book)
        fail(QStringLiteral("ブックを作成できません。"));
    // Template content goes in before any caller sheet, so template sheets take the first indexes.
    if (options.source)
        recreate(*options.source);
}

// workbook_close writes the file into the temporary folder; that folder, file included, is removed
// when m_tempDir is destroyed after this body.
VxWorkbook::~VxWorkbook()
{
    if (m_book && !m_saved) {
        // Never saved: close without leaving a file behind.
        workbook_close(m_book);
        m_book = nullptr;
    }
}

QString VxWorkbook::temporaryFolder() const
{
    return m_tempDir ? m_tempDir->path() : QString();
}

// Also reached from the constructor, where the destructor won't run, so cleanup happens here
// before the throw; m_saved keeps the destructor from closing the book again.
void VxWorkbook::fail(const QString &reason)
{
    if (m_book && !m_saved) {
        workbook_close(m_book);
        m_book = nullptr;
    }
    m_tempDir.reset(); // removes the temporary file with its folder
    m_saved = true;    // nothing left to clean up
    throw EXlsError(QStringLiteral("%1 に出力できませんでした。\r\n%2")
                        .arg(QDir::toNativeSeparators(m_target), reason));
}

int VxWorkbook::sheetCount() const
{
    return int(m_sheets.size());
}

QString VxWorkbook::sheetName(int sheet) const
{
    return m_sheets.at(sheet)->name;
}

// Compares case-insensitively, as Excel treats sheet names; the first match wins, -1 when none.
int VxWorkbook::findSheet(const QString &name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

VxWorkbook::Sheet &VxWorkbook::sheet(int index)
{
    return *m_sheets.at(index);
}

// An empty name leaves naming to the library while the name kept here is Sheet plus the new count,
// e.g. Sheet3 for the third sheet. A name the library refuses (null worksheet) fails the whole
// workbook.
int VxWorkbook::addSheet(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(m_book, name.isEmpty() ? nullptr : utf8.constData());
    if (!ws)
        fail(name.isEmpty() ? QStringLiteral("シートを追加できません。")
                            : QStringLiteral("シート名 %1 は使用できません。").arg(name));
    auto s = std::make_unique<Sheet>();
    s->ws = ws;
    s->name = name.isEmpty() ? QStringLiteral("Sheet%1").arg(m_sheets.size() + 1) : name;
    m_sheets.push_back(std::move(s));
    return int(m_sheets.size()) - 1;
}

// Only stored; save() clamps it to the existing sheets and activates it.
void VxWorkbook::setActiveSheet(int sheet)
{
    m_active = sheet;
}

// Created on first use and shared by all sheets; number format "@" makes Excel keep the value as
// text.
lxw_format *VxWorkbook::textFormat()
{
    if (!m_text) {
        m_text = workbook_add_format(m_book);
        format_set_num_format(m_text, "@");
    }
    return m_text;
}

lxw_format *VxWorkbook::dateFormat(const QString &numberFormat)
{
    // The reference is the map slot: a new format string inserts a null slot that is filled once,
    // so each distinct string yields one format.
    lxw_format *&f = m_dateFormats[numberFormat];
    if (!f) {
        f = workbook_add_format(m_book);
        format_set_num_format(f, numberFormat.toUtf8().constData());
    }
    return f;
}

lxw_format *VxWorkbook::formatFor(Sheet &s, int row, int column, lxw_format *own)
{
    // A value written into a template keeps its cell's style.
    if (s.source) {
        // The cell's own style wins; a cell the template lacks falls back to its column style, and
        // a style with no converted format falls back to own.
        const VxXlsCell *c = s.source->cell(row, column);
        int style = c ? c->style : s.source->columnStyles.value(column, 0);
        if (style > 0)
            return s.styled.value(style, own);
    }
    // Outside template styles: the caller's format, then the text format for marked columns or
    // rows, else null for the default.
    if (own)
        return own;
    if (s.textColumns.contains(column) || s.textRows.contains(row))
        return textFormat();
    return nullptr;
}

// text marks the column so later writes there also get the text format; a template column style
// replaces the format. A negative width takes the template's width for the column, else the
// library default.
void VxWorkbook::setColumn(int sheetIndex, int column, double width, bool text)
{
    Sheet &s = sheet(sheetIndex);
    if (text)
        s.textColumns.insert(column, true);
    lxw_format *format = text ? textFormat() : nullptr;
    if (s.source && s.source->columnStyles.contains(column))
        format = s.styled.value(s.source->columnStyles.value(column), format);
    double w = width;
    if (w < 0)
        w = s.source && s.source->columnWidths.contains(column)
                ? s.source->columnWidths.value(column)
                : LXW_DEF_COL_WIDTH;
    worksheet_set_column(s.ws, lxw_col_t(column), lxw_col_t(column), w, format);
}

// Marks the row as text and gives it the text format, keeping the template's height when it has
// one.
void VxWorkbook::setRowText(int sheetIndex, int row)
{
    Sheet &s = sheet(sheetIndex);
    s.textRows.insert(row, true);
    const double height = s.source && s.source->rowHeights.contains(row)
                              ? s.source->rowHeights.value(row)
                              : LXW_DEF_ROW_HEIGHT;
    worksheet_set_row(s.ws, lxw_row_t(row), height, textFormat());
}

void VxWorkbook::writeNumber(int sheetIndex, int row, int column, double value)
{
    Sheet &s = sheet(sheetIndex);
    // Library errors are fatal and name the cell, e.g. B3: followed by the library's reason.
    if (lxw_error e = worksheet_write_number(s.ws, lxw_row_t(row), lxw_col_t(column), value,
                                             formatFor(s, row, column, nullptr)))
        fail(VxXls::cellName(row, column) + QStringLiteral(": ") + reasonOf(e));
}

// Returns false when the text had to be cut to kMaxText characters.
bool VxWorkbook::writeString(int sheetIndex, int row, int column, const QString &text)
{
    Sheet &s = sheet(sheetIndex);
    const bool cut = text.size() > VxXls::kMaxText;
    QString value = cut ? text.left(VxXls::kMaxText) : text;
    // Do not leave half of a surrogate pair at the cut.
    if (cut && value.back().isHighSurrogate())
        value.chop(1);
    const QByteArray utf8 = value.toUtf8();
    if (lxw_error e = worksheet_write_string(s.ws, lxw_row_t(row), lxw_col_t(column),
                                             utf8.constData(), formatFor(s, row, column, nullptr)))
        fail(VxXls::cellName(row, column) + QStringLiteral(": ") + reasonOf(e));
    return !cut;
}

void VxWorkbook::writeDate(int sheetIndex, int row, int column, const QDateTime &value,
                           const QString &excelFormat)
{
    Sheet &s = sheet(sheetIndex);
    const QDate d = value.date();
    const QTime t = value.time();
    // Milliseconds become the fraction of the seconds: 12 s 345 ms gives 12.345.
    lxw_datetime dt{d.year(), d.month(),  d.day(),
                    t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    lxw_format *own = dateFormat(excelFormat);
    lxw_format *format = own;
    // A template cell keeps its style when that style shows a date; any other would
    // show the serial number.
    if (s.source && m_options.source) {
        const VxXlsCell *c = s.source->cell(row, column);
        // Only the cell's own style counts here, not its column's; the style's number format is
        // read from the template held in m_options.source.
        const int style = c ? c->style : 0;
        if (style > 0 && !m_options.source->styles.value(style).numberFormat.isEmpty())
            format = formatFor(s, row, column, own);
    }
    if (lxw_error e =
            worksheet_write_datetime(s.ws, lxw_row_t(row), lxw_col_t(column), &dt, format))
        fail(VxXls::cellName(row, column) + QStringLiteral(": ") + reasonOf(e));
}

void VxWorkbook::writeBool(int sheetIndex, int row, int column, bool value)
{
    Sheet &s = sheet(sheetIndex);
    if (lxw_error e = worksheet_write_boolean(s.ws, lxw_row_t(row), lxw_col_t(column), value,
                                              formatFor(s, row, column, nullptr)))
        fail(VxXls::cellName(row, column) + QStringLiteral(": ") + reasonOf(e));
}

// Sheets keep pointers into the template through Sheet::source, so the template has to outlive the
// workbook.
void VxWorkbook::recreate(const VxXlsTemplate &source)
{
    // Styles first: every sheet shares them.
    QList<lxw_format *> formats;
    // Index 0 stands for no style, so formats[i] matches template style i and out-of-range indexes
    // give null through value().
    formats.append(nullptr);
    for (qsizetype i = 1; i < source.styles.size(); ++i) {
        const VxXlsStyle &st = source.styles[i];
        lxw_format *f = workbook_add_format(m_book);
        if (!st.numberFormat.isEmpty())
            format_set_num_format(f, st.numberFormat.toUtf8().constData());
        if (!st.fontName.isEmpty())
            format_set_font_name(f, st.fontName.toUtf8().constData());
        if (st.fontSize > 0)
            format_set_font_size(f, st.fontSize);
        if (st.bold)
            format_set_bold(f);
        if (st.italic)
            format_set_italic(f);
        if (st.underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (st.hasFontColor)
            format_set_font_color(f, st.fontColor);
        if (st.hasFill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, st.fillColor);
        }
        // Borders are set even when zero; horizontal and vertical alignment both go through
        // format_set_align.
        format_set_left(f, uint8_t(st.borderLeft));
        format_set_right(f, uint8_t(st.borderRight));
        format_set_top(f, uint8_t(st.borderTop));
        format_set_bottom(f, uint8_t(st.borderBottom));
        if (st.hAlign)
            format_set_align(f, uint8_t(st.hAlign));
        if (st.vAlign)
            format_set_align(f, uint8_t(st.vAlign));
        if (st.wrap)
            format_set_text_wrap(f);
        formats.append(f);
    }
    for (const VxXlsSheet &src : source.sheets) {
        // A template sheet name the library refuses fails the whole workbook through addSheet().
        const int index = addSheet(src.name);
        Sheet &s = sheet(index);
        s.source = &src;
        for (qsizetype i = 1; i < formats.size(); ++i)
            s.styled.insert(int(i), formats[i]);
        for (auto it = src.columnWidths.cbegin(); it != src.columnWidths.cend(); ++it)
            worksheet_set_column(s.ws, lxw_col_t(it.key()), lxw_col_t(it.key()), it.value(),
                                 formats.value(src.columnStyles.value(it.key(), 0)));
        // Rows get the template height but no format; cell formats come from each cell's style.
        for (auto it = src.rowHeights.cbegin(); it != src.rowHeights.cend(); ++it)
            worksheet_set_row(s.ws, lxw_row_t(it.key()), it.value(), nullptr);
        for (auto it = src.cells.cbegin(); it != src.cells.cend(); ++it) {
            const lxw_row_t r = lxw_row_t(VxXlsSheet::rowOf(it.key()));
            const lxw_col_t c = lxw_col_t(VxXlsSheet::columnOf(it.key()));
            const VxXlsCell &cell = it.value();
            lxw_format *f = formats.value(cell.style);
            switch (cell.kind) {
            case VxXlsCell::Number:
                worksheet_write_number(s.ws, r, c, cell.number, f);
                break;
            case VxXlsCell::String:
                worksheet_write_string(s.ws, r, c, cell.text.toUtf8().constData(), f);
                break;
            case VxXlsCell::Bool:
                worksheet_write_boolean(s.ws, r, c, cell.number != 0, f);
                break;
            case VxXlsCell::Formula:
                worksheet_write_formula(s.ws, r, c, cell.text.toUtf8().constData(), f);
                break;
            case VxXlsCell::Blank:
                worksheet_write_blank(s.ws, r, c, f);
                break;
            }
        }
        for (const VxXlsRange &m : src.merges) {
            // The merge writes its first cell again: keep the template's value there.
            const VxXlsCell *first = src.cell(m.firstRow, m.firstColumn);
            lxw_format *f = first ? formats.value(first->style) : nullptr;
            worksheet_merge_range(s.ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn),
                                  lxw_row_t(m.lastRow), lxw_col_t(m.lastColumn), "", f);
            // Only string and number first cells are rewritten; any other kind keeps the merge's
            // empty string.
            if (first && first->kind == VxXlsCell::String)
                worksheet_write_string(s.ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn),
                                       first->text.toUtf8().constData(), f);
            else if (first && first->kind == VxXlsCell::Number)
                worksheet_write_number(s.ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn),
                                       first->number, f);
        }
        if (src.landscape)
            worksheet_set_landscape(s.ws);
        if (src.paper > 0)
            worksheet_set_paper(s.ws, uint8_t(src.paper));
        // A negative left margin means no margins were given, so all four keep the library
        // defaults.
        if (src.marginLeft >= 0)
            worksheet_set_margins(s.ws, src.marginLeft, src.marginRight, src.marginTop,
                                  src.marginBottom);
    }
    // The template's active sheet; save() clamps it.
    m_active = source.activeSheet;
}

void VxWorkbook::save()
{
    // A workbook needs at least one sheet; with none, a default one is added.
    if (m_sheets.empty())
        addSheet();
    // Example: m_active 5 with 3 sheets selects index 2, and a negative value selects 0. The
    // active sheet gets the selection A1, and sheet 0 is made the first tab shown.
    Sheet &active = sheet(qBound(0, m_active, sheetCount() - 1));
    worksheet_activate(active.ws);
    worksheet_set_first_sheet(m_sheets.front()->ws);
    worksheet_set_selection(active.ws, 0, 0, 0, 0);

    const QFileInfo info(m_target);
    // Closing writes the file into the temporary folder; m_book is cleared first so fail() doesn't
    // close it again.
    const lxw_error error = workbook_close(m_book);
    m_book = nullptr;
    if (error != LXW_NO_ERROR)
        fail(reasonOf(error));
    // Refuses a target path that exists but is not a file.
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("同じ名前のフォルダがあります。"));
    // rename(2) replaces the old file in one step; until here it was untouched.
    if (std::rename(m_tempName.constData(), QFile::encodeName(m_target).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_saved = true;
    // The file has been renamed away, so this removes only the folder left behind.
    m_tempDir.reset();
}
