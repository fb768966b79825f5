/*
 * Reads an .xlsx template into a VxXlsTemplate. read() first rejects the binary format by its
 * first eight bytes, then Package unzips every part into memory. readStyles turns the cellXfs
 * entries into the style list, readSharedStrings builds the table that readSheet resolves string
 * cells against, and the workbook relationships map each sheet's r:id to its part path. Part-name
 * prefixes decide what is listed as dropped. VxXlsSheet's row helpers work on the packed row << 16
 * | column keys, so a caller can move and duplicate blocks of rows.
 */
#include "frames/xlstemplate.h"

#include "frames/xlsbook.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

#include <minizip/unzip.h>

namespace {

// The parts of one .xlsx package, read whole (templates are small).
class Package
{
public:
    // m_ok stays false when the archive cannot be opened. It is set to false again when any
    // entry's info, open or full read fails, so a partly read package is refused.
    explicit Package(const QString &path)
    {
        unzFile zip = unzOpen64(QFile::encodeName(path).constData());
        if (!zip)
            return;
        m_ok = true;
        for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
            char name[1024];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                    UNZ_OK ||
                unzOpenCurrentFile(zip) != UNZ_OK) {
                m_ok = false;
                break;
            }
            QByteArray data;
            // The buffer is sized from the entry's declared uncompressed size. A read that returns
            // fewer bytes, or an error, fails the whole package at the check below.
            data.resize(qsizetype(info.uncompressed_size));
            const int read = unzReadCurrentFile(zip, data.data(), unsigned(data.size()));
            unzCloseCurrentFile(zip);
            if (read < 0 || read != data.size()) {
                m_ok = false;
                break;
            }
            // The key is the entry's path inside the zip, such as "xl/workbook.xml", which is what
            // part() and the relationship targets use.
            m_parts.insert(QString::fromUtf8(name), data);
        }
        unzClose(zip);
    }
    // Both conditions are needed: a valid zip that holds no xl/workbook.xml is still not a
    // workbook.
    bool ok() const { return m_ok && m_parts.contains(QStringLiteral("xl/workbook.xml")); }
    // An absent part gives an empty QByteArray, so its reader yields nothing. For example, a
    // workbook without sharedStrings.xml gets an empty string table.
    QByteArray part(const QString &name) const { return m_parts.value(name); }
    QStringList names() const { return m_parts.keys(); }

private:
    bool m_ok = false;
    QHash<QString, QByteArray> m_parts;
};

QString attr(const QXmlStreamReader &x, const char *name)
{
    return x.attributes().value(QLatin1String(name)).toString();
}

// An absent val counts as true, so a bare <b/> means bold. Only "1" or "true" is true when val is
// given.
bool boolAttr(const QXmlStreamReader &x)
{
    const QString v = attr(x, "val");
    return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true");
}

// Keeps the last six hex digits and drops the alpha byte: "FFFF0000" gives 0xFF0000. Text that is
// not hex gives 0.
quint32 rgbOf(const QString &argb)
{
    return argb.right(6).toUInt(nullptr, 16);
}

// The list position is the code: "thin" gives 1 and "double" gives 6. An absent or unknown style
// makes indexOf return -1, which qMax turns into 0, the same as no border.
int borderCode(const QString &style)
{
    static const QStringList codes = {QString(),
                                      QStringLiteral("thin"),
                                      QStringLiteral("medium"),
                                      QStringLiteral("dashed"),
                                      QStringLiteral("dotted"),
                                      QStringLiteral("thick"),
                                      QStringLiteral("double"),
                                      QStringLiteral("hair"),
                                      QStringLiteral("mediumDashed"),
                                      QStringLiteral("dashDot"),
                                      QStringLiteral("mediumDashDot"),
                                      QStringLiteral("dashDotDot"),
                                      QStringLiteral("mediumDashDotDot"),
                                      QStringLiteral("slantDashDot")};
    return qMax(0, int(codes.indexOf(style)));
}

// Same scheme as borderCode: "center" gives 2, and an empty or unknown value gives 0.
int hAlignCode(const QString &a)
{
    static const QStringList codes = {QString(),
                                      QStringLiteral("left"),
                                      QStringLiteral("center"),
                                      QStringLiteral("right"),
                                      QStringLiteral("fill"),
                                      QStringLiteral("justify"),
                                      QStringLiteral("centerContinuous"),
                                      QStringLiteral("distributed")};
    return qMax(0, int(codes.indexOf(a)));
}

// Known values are offset by 8: "top" gives 8 and "center" gives 10. An absent or unknown value
// gives 0, meaning no vertical alignment.
int vAlignCode(const QString &a)
{
    static const QStringList codes = {QStringLiteral("top"), QStringLiteral("bottom"),
                                      QStringLiteral("center"), QStringLiteral("justify"),
                                      QStringLiteral("distributed")};
    const int i = int(codes.indexOf(a));
    return i < 0 ? 0 : 8 + i;
}

// Only these built-in ids are known. Any other id gives empty text, which VxXlsStyle treats as
// General.
QString builtinNumberFormat(int id)
{
    static const QHash<int, QString> formats = {
        {1, QStringLiteral("0")},         {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},     {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},        {10, QStringLiteral("0.00%")},
        {14, QStringLiteral("yyyy/m/d")}, {22, QStringLiteral("yyyy/m/d h:mm")},
        {49, QStringLiteral("@")}};
    return formats.value(id);
}

// "C3" -> row 2, column 2.
bool parseCell(const QString &ref, int *row, int *column)
{
    // Letters accumulate in base 26 with A = 1: "AB" gives 1 × 26 + 2 = 28, which becomes column
    // 27. The digits after the letters are the 1-based row. A reference with no letters, no number
    // or row 0 is rejected.
    int c = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || c == 0 || r == 0)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// Each <si> becomes one entry, so a list index equals the shared-string index that cells carry.
// Rich-text runs are joined, and <t> elements inside a phonetic <rPh> are left out.
QStringList readSharedStrings(const QByteArray &data)
{
    QStringList strings;
    QXmlStreamReader x(data);
    QString current;
    bool inSi = false, inPhonetic = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.name() == QLatin1String("rPh")) {
                inPhonetic = true; // readings are not part of the text
            } else if (x.name() == QLatin1String("t") && inSi && !inPhonetic) {
                current += x.readElementText();
            }
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("si")) {
                strings.append(current);
                inSi = false;
            } else if (x.name() == QLatin1String("rPh")) {
                inPhonetic = false;
            }
        }
    }
    return strings;
}

// Fonts, fills, borders and custom number formats are collected into id-ordered tables as they
// appear. Each <xf> in cellXfs then resolves its ids against those tables into one flat
// VxXlsStyle. This relies on those sections coming before cellXfs in the part.
void readStyles(const QByteArray &data, QList<VxXlsStyle> &styles)
{
    struct Font
    {
        QString name;
        double size = 0;
        bool bold = false, italic = false, underline = false, hasColor = false;
        quint32 color = 0;
    };
    struct Fill
    {
        bool has = false;
        quint32 color = 0;
    };
    struct Border
    {
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    QHash<int, QString> numberFormats;
    QList<Font> fonts;
    QList<Fill> fills;
    QList<Border> borders;
    QXmlStreamReader x(data);
    // Names the list that child elements feed. cellStyleXfs sets a section that no branch handles,
    // so its <xf> entries are never appended to the style list.
    QString section;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement()) {
            if (x.name() == QLatin1String("fonts") || x.name() == QLatin1String("fills") ||
                x.name() == QLatin1String("borders") || x.name() == QLatin1String("cellXfs"))
                section.clear();
            continue;
        }
        if (!x.isStartElement())
            continue;
        const auto n = x.name();
        if (n == QLatin1String("numFmt")) {
            // Custom formats are keyed by id and win over the built-in table when an xf is
            // resolved.
            numberFormats.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
        } else if (n == QLatin1String("fonts") || n == QLatin1String("fills") ||
                   n == QLatin1String("borders") || n == QLatin1String("cellXfs") ||
                   n == QLatin1String("cellStyleXfs")) {
            section = n.toString();
        } else if (section == QLatin1String("fonts")) {
            // Child elements seen before the first <font> have no entry to fill and are skipped.
            if (n == QLatin1String("font"))
                fonts.append(Font());
            else if (fonts.isEmpty())
                continue;
            else if (n == QLatin1String("name"))
                fonts.back().name = attr(x, "val");
            else if (n == QLatin1String("sz"))
                fonts.back().size = attr(x, "val").toDouble();
            else if (n == QLatin1String("b"))
                fonts.back().bold = boolAttr(x);
            else if (n == QLatin1String("i"))
                fonts.back().italic = boolAttr(x);
            else if (n == QLatin1String("u"))
                fonts.back().underline = attr(x, "val") != QLatin1String("none");
            else if (n == QLatin1String("color") && !attr(x, "rgb").isEmpty()) {
                fonts.back().hasColor = true;
                fonts.back().color = rgbOf(attr(x, "rgb"));
            }
        } else if (section == QLatin1String("fills")) {
            if (n == QLatin1String("fill"))
                fills.append(Fill());
            else if (!fills.isEmpty() && n == QLatin1String("fgColor") &&
                     !attr(x, "rgb").isEmpty()) {
                fills.back().has = true;
                fills.back().color = rgbOf(attr(x, "rgb"));
            }
        } else if (section == QLatin1String("borders")) {
            if (n == QLatin1String("border"))
                borders.append(Border());
            else if (!borders.isEmpty()) {
                // The style attribute of each side element is mapped to a code. Other child
                // elements match no field and change nothing.
                const int code = borderCode(attr(x, "style"));
                if (n == QLatin1String("left"))
                    borders.back().left = code;
                else if (n == QLatin1String("right"))
                    borders.back().right = code;
                else if (n == QLatin1String("top"))
                    borders.back().top = code;
                else if (n == QLatin1String("bottom"))
                    borders.back().bottom = code;
            }
        } else if (section == QLatin1String("cellXfs")) {
            if (n == QLatin1String("xf")) {
                VxXlsStyle s;
                const int numFmt = attr(x, "numFmtId").toInt();
                // A custom format with this id comes first, otherwise the built-in text, otherwise
                // empty.
                s.numberFormat = numberFormats.value(numFmt, builtinNumberFormat(numFmt));
                // An id out of range gives a default Font (no name, size 0, no effects), so a
                // dangling fontId does not throw.
                const Font font = fonts.value(attr(x, "fontId").toInt());
                s.fontName = font.name;
                s.fontSize = font.size;
                s.bold = font.bold;
                s.italic = font.italic;
                s.underline = font.underline;
                s.hasFontColor = font.hasColor;
                s.fontColor = font.color;
                const Fill fill = fills.value(attr(x, "fillId").toInt());
                s.hasFill = fill.has;
                s.fillColor = fill.color;
                const Border b = borders.value(attr(x, "borderId").toInt());
                s.borderLeft = b.left;
                s.borderRight = b.right;
                s.borderTop = b.top;
                s.borderBottom = b.bottom;
                styles.append(s);
            } else if (n == QLatin1String("alignment") && !styles.isEmpty()) {
                styles.back().hAlign = hAlignCode(attr(x, "horizontal"));
                styles.back().vAlign = vAlignCode(attr(x, "vertical"));
                styles.back().wrap = boolAttr(x) && attr(x, "wrapText") == QLatin1String("1");
            }
        }
    }
}

void readSheet(const QByteArray &data, const QStringList &strings, VxXlsSheet &sheet)
{
    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto n = x.name();
        if (n == QLatin1String("col")) {
            // min and max are 1-based and become 0-based.
            const int first = attr(x, "min").toInt() - 1, last = attr(x, "max").toInt() - 1;
            // A "whole sheet" range is a default, not 16,384 columns to re-create.
            for (int c = qMax(0, first); c <= qMin(last, first + 255); ++c) {
                if (!attr(x, "width").isEmpty())
                    sheet.columnWidths.insert(c, attr(x, "width").toDouble());
                if (attr(x, "style").toInt() > 0)
                    sheet.columnStyles.insert(c, attr(x, "style").toInt());
            }
        } else if (n == QLatin1String("row")) {
            // Only rows marked customHeight are recorded, because default heights need no
            // re-creation. The r attribute becomes the 0-based row key.
            if (attr(x, "customHeight") == QLatin1String("1") && !attr(x, "ht").isEmpty())
                sheet.rowHeights.insert(attr(x, "r").toInt() - 1, attr(x, "ht").toDouble());
        } else if (n == QLatin1String("c")) {
            int row = 0, column = 0;
            if (!parseCell(attr(x, "r"), &row, &column))
                continue;
            VxXlsCell cell;
            cell.style = attr(x, "s").toInt();
            const QString type = attr(x, "t");
            QString value, formula, inlineText;
            // Reads the <v>, <f> and <t> children up to the cell's own end tag, so the next outer
            // loop step resumes after the cell.
            while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("f"))
                    formula = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("t"))
                    inlineText += x.readElementText();
            }
            // A formula wins over its cached <v> result. The text is stored as written in <f>,
            // without "=".
            if (!formula.isEmpty()) {
                cell.kind = VxXlsCell::Formula;
                cell.text = formula;
            } else if (type == QLatin1String("s")) {
                cell.kind = VxXlsCell::String;
                // <v> holds the shared-string index. An index out of range gives empty text.
                cell.text = strings.value(value.toInt());
            } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) {
                cell.kind = VxXlsCell::String;
                // For "str" the text is the cached formula result in <v>. For inlineStr it is the
                // joined <t> runs.
                cell.text = type == QLatin1String("str") ? value : inlineText;
            } else if (type == QLatin1String("b")) {
                cell.kind = VxXlsCell::Bool;
                cell.number = value.toInt();
            } else if (!value.isEmpty()) {
                cell.kind = VxXlsCell::Number;
                cell.number = value.toDouble();
            }
            sheet.cells.insert(VxXlsSheet::key(row, column), cell);
        } else if (n == QLatin1String("mergeCell")) {
            // "A1:C2" gives rows 0 to 1 and columns 0 to 2. A ref without exactly one colon, or
            // with an unparsable end, is skipped.
            const QStringList ends = attr(x, "ref").split(u':');
            VxXlsRange r;
            if (ends.size() == 2 && parseCell(ends[0], &r.firstRow, &r.firstColumn) &&
                parseCell(ends[1], &r.lastRow, &r.lastColumn))
                sheet.merges.append(r);
        } else if (n == QLatin1String("pageMargins")) {
            // An attribute missing from <pageMargins> gives 0, not the -1 of VxXlsSheet.
            sheet.marginLeft = attr(x, "left").toDouble();
            sheet.marginRight = attr(x, "right").toDouble();
            sheet.marginTop = attr(x, "top").toDouble();
            sheet.marginBottom = attr(x, "bottom").toDouble();
        } else if (n == QLatin1String("pageSetup")) {
            sheet.landscape = attr(x, "orientation") == QLatin1String("landscape");
            sheet.paper = attr(x, "paperSize").toInt();
        }
    }
}

// A leading slash marks a package-absolute path and is dropped. Any other target is taken relative
// to the xl/ folder: "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
QString resolveTarget(const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

} // namespace

// Returns nullptr where no cell was recorded. The pointer refers into cells, so it lasts only
// until cells changes.
const VxXlsCell *VxXlsSheet::cell(int row, int column) const
{
    const auto it = cells.constFind(key(row, column));
    return it == cells.cend() ? nullptr : &it.value();
}

// The map is rebuilt rather than edited because every moved key changes. insertRows(5, 3) moves a
// cell at row 7 to row 10 and leaves row 4 alone. A merge moves only when its first row is at or
// below `row`. Column widths and column styles are untouched.
void VxXlsSheet::insertRows(int row, int count)
{
    QMap<quint64, VxXlsCell> moved;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const int r = rowOf(it.key());
        moved.insert(key(r >= row ? r + count : r, columnOf(it.key())), it.value());
    }
    cells = moved;
    for (VxXlsRange &m : merges)
        if (m.firstRow >= row) {
            m.firstRow += count;
            m.lastRow += count;
        }
    QMap<int, double> heights;
    for (auto it = rowHeights.cbegin(); it != rowHeights.cend(); ++it)
        heights.insert(it.key() >= row ? it.key() + count : it.key(), it.value());
    rowHeights = heights;
}

// Cells are gathered first and inserted afterwards, so a target block that overlaps the source
// never copies cells just written. copyRows(4, 2, 10) copies rows 4 and 5 to rows 10 and 11.
// Target cells that already exist at a copied key are replaced, others stay.
void VxXlsSheet::copyRows(int from, int count, int to)
{
    QList<QPair<quint64, VxXlsCell>> copies;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const int r = rowOf(it.key());
        if (r >= from && r < from + count)
            copies.append({key(r - from + to, columnOf(it.key())), it.value()});
    }
    for (const auto &c : copies)
        cells.insert(c.first, c.second);
    // Iterating a snapshot keeps the copies appended below from being scanned again. Only merges
    // lying wholly inside the source rows are copied.
    const QList<VxXlsRange> original = merges;
    for (const VxXlsRange &m : original)
        if (m.firstRow >= from && m.lastRow < from + count)
            merges.append(
                {m.firstRow - from + to, m.firstColumn, m.lastRow - from + to, m.lastColumn});
    for (int r = 0; r < count; ++r)
        if (rowHeights.contains(from + r))
            rowHeights.insert(to + r, rowHeights.value(from + r));
}

// Returns the first match in sheet order.
int VxXlsTemplate::findSheet(const QString &name) const
{
    for (qsizetype i = 0; i < sheets.size(); ++i)
        if (sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString xlsBinaryRefusal(const QString &path)
{
    return QStringLiteral("%1 は Excel 97-2003 形式 (.xls) のため読み込めません。\r\n"
                          "Excel ブック (.xlsx) 形式で保存し直して下さい。")
        .arg(QDir::toNativeSeparators(path));
}

// Returns an empty string for nothing lost, so callers can test isEmpty before showing it.
QString xlsDroppedWarning(const VxXlsTemplate &source)
{
    if (source.dropped.isEmpty())
        return QString();
    return QStringLiteral("フォームファイルの次の内容は出力されません: %1")
        .arg(source.dropped.join(QStringLiteral("、")));
}

VxXlsTemplate VxXlsTemplate::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EXlsError(QStringLiteral("%1 を開けません。\r\n%2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Only the signature is needed here. The file is closed again because Package reopens it by
    // path.
    const QByteArray head = file.read(8);
    file.close();
    // The compound-document signature of the binary format.
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        throw EXlsError(xlsBinaryRefusal(path));
    const Package package(path);
    if (!package.ok())
        throw EXlsError(QStringLiteral("%1 は Excel ブック (.xlsx) ではありません。")
                            .arg(QDir::toNativeSeparators(path)));
    VxXlsTemplate t;
    // Index 0 is pushed first, then readStyles appends cellXfs 0, 1, 2 … after it. Removing index
    // 1 (cellXfs 0) shifts the rest back, so a cell's s="3" points at cellXfs 3 and s="0" at the
    // empty default.
    t.styles.append(VxXlsStyle());
    readStyles(package.part(QStringLiteral("xl/styles.xml")), t.styles);
    if (t.styles.size() > 1)
        t.styles.removeAt(1); // cellXfs 0 is the default: index 0 stays the empty style
    const QStringList strings =
        readSharedStrings(package.part(QStringLiteral("xl/sharedStrings.xml")));

    // Maps each relationship Id to a package part path, for the sheet lookup below.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(package.part(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement &&
                x.name() == QLatin1String("Relationship"))
                targets.insert(attr(x, "Id"), resolveTarget(attr(x, "Target")));
    }
    QXmlStreamReader x(package.part(QStringLiteral("xl/workbook.xml")));
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("workbookView")) {
            // An absent activeTab gives 0, the first sheet.
            t.activeSheet = attr(x, "activeTab").toInt();
        } else if (x.name() == QLatin1String("sheet")) {
            VxXlsSheet sheet;
            sheet.name = attr(x, "name");
            // The id is first looked up by the relationships namespace URI. The literal "r:id"
            // qualified name is the fallback when that lookup finds nothing.
            const QString id =
                x.attributes()
                    .value(
                        QLatin1String(
                            "http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                        QLatin1String("id"))
                    .toString();
            const QString rid = id.isEmpty() ? attr(x, "r:id") : id;
            // An unknown rid gives an empty part, so the sheet is still listed by name but holds
            // no cells.
            readSheet(package.part(targets.value(rid)), strings, sheet);
            t.sheets.append(sheet);
        }
    }
    // Content is detected only by part-name prefix. Such parts are never parsed, only reported
    // through dropped.
    const QStringList names = package.names();
    auto has = [&](const char *prefix) {
        return std::any_of(names.cbegin(), names.cend(),
                           [&](const QString &n) { return n.startsWith(QLatin1String(prefix)); });
    };
    if (has("xl/drawings/"))
        t.dropped << QStringLiteral("図形");
    if (has("xl/charts/"))
        t.dropped << QStringLiteral("グラフ");
    if (has("xl/comments"))
        t.dropped << QStringLiteral("コメント");
    if (has("xl/vbaProject"))
        t.dropped << QStringLiteral("マクロ");
    if (t.sheets.isEmpty())
        throw EXlsError(
            QStringLiteral("%1 にシートがありません。").arg(QDir::toNativeSeparators(path)));
    // Clamps an out-of-range activeTab, for example 5 with three sheets gives 2. The check above
    // guarantees size − 1 is at least 0.
    t.activeSheet = qBound(0, t.activeSheet, int(t.sheets.size()) - 1);
    return t;
}
