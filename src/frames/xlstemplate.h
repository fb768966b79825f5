#pragma once

// A template workbook (.xlsx) read into what the workbook writer can re-create: its
// sheets in order, the active sheet, cell values and styles, merged ranges, column
// widths, row heights and page setup. Parts it cannot carry (drawings, charts,
// comments, macros) are listed so the user can be told.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct VxXlsStyle
{
    QString numberFormat; // Excel number format text, empty for General
    QString fontName;
    double fontSize = 0;
    bool bold = false, italic = false, underline = false;
    quint32 fontColor = 0, fillColor = 0; // RGB; 0 with hasX false means none
    bool hasFontColor = false, hasFill = false;
    int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0; // lxw styles
    int hAlign = 0, vAlign = 0; // lxw alignment codes, 0 none
    bool wrap = false;
};

struct VxXlsCell
{
    enum Kind { Blank, Number, String, Bool, Formula };
    Kind kind = Blank;
    QString text; // strings and formulas (without "=")
    double number = 0;
    int style = 0; // index into VxXlsTemplate::styles
};

struct VxXlsRange
{
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

struct VxXlsSheet
{
    QString name;
    QMap<quint64, VxXlsCell> cells; // key: row << 16 | column (0-based)
    QList<VxXlsRange> merges;
    QMap<int, double> columnWidths; // characters
    QMap<int, int> columnStyles;
    QMap<int, double> rowHeights; // points
    bool landscape = false;
    int paper = 0;
    double marginLeft = -1, marginRight = -1, marginTop = -1, marginBottom = -1;

    static quint64 key(int row, int column) { return (quint64(row) << 16) | quint64(column); }
    static int rowOf(quint64 key) { return int(key >> 16); }
    static int columnOf(quint64 key) { return int(key & 0xFFFF); }
    const VxXlsCell *cell(int row, int column) const;
    // Moves every cell, merge and row height at or below `row` down by `count` rows.
    void insertRows(int row, int count);
    // Copies rows [from, from + count) to the rows starting at `to` (cells, merges, heights).
    void copyRows(int from, int count, int to);
};

class VxXlsTemplate
{
public:
    // Reads an .xlsx file; EXlsError for a binary .xls (with the advice to save it as
    // .xlsx) and for anything that is no readable workbook.
    static VxXlsTemplate read(const QString &path);

    QList<VxXlsSheet> sheets;
    QList<VxXlsStyle> styles; // index 0 is the default style
    int activeSheet = 0;
    // What the workbook held that is not carried over ("図形", "グラフ", ...).
    QStringList dropped;

    int findSheet(const QString &name) const; // without regard to case, -1 when none
};

// "... は .xls 形式のため読み込めません。.xlsx 形式で保存し直して下さい。"
QString xlsBinaryRefusal(const QString &path);
// The warning for what a template loses, empty when nothing is lost.
QString xlsDroppedWarning(const VxXlsTemplate &source);
