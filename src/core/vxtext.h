#pragma once

// Text, quoting and file helpers that need Qt Core only, so that logic classes can use
// them without the widget layer.

#include <QByteArray>
#include <QString>
#include <QStringList>

// ---------------------------------------------------------------------------------
// Name and literal quoting

// Returns the name in double quotes (inner double quotes doubled) unless it is a plain
// upper-case identifier (a letter, then letters, digits, "_", "$" or "#") that is no
// reserved word of Oracle SQL; every name is quoted while lower-case names are on
// (setting UserLowerName). The name is neither trimmed nor upper-cased. An empty name
// stays empty: quotes would not make it a name.
QString QuoteName(const QString &name);
// The lines of an editor's text: any line break splits (CR LF, CR, LF); a final break
// ends the last line; an empty text has none.
QStringList EditorLines(QString text);
QString QuoteName(const QString &name, bool lowerCaseNames);
// The quoted owner and "." before a name, or an empty text. Interactively always; in
// text output by the TEXTOUT setting Schema (0 always, 1 not for the connected user, 2
// not for the reference owner, 3 never).
QString OwnerPrefix(const QString &owner, const QString &referenceOwner, bool textOutput,
                    int schemaSetting, const QString &userName, bool lowerCaseNames);
// A word Oracle SQL does not take as a bare name (DATE, LEVEL, ...).
bool isSqlReservedWord(const QString &upperWord);
// An SQL string literal: single quotes around, inner single quotes doubled.
QString QuoteStr(const QString &text);

// ---------------------------------------------------------------------------------
// Text helpers (positions are 1-based character positions)

// Removes blanks, tabs, CR and LF from both ends, but never below one character.
QString TrimBlanks(const QString &text);
// Characters from `from` to `to` inclusive; a `to` beyond the end takes the rest.
QString CopyRange(const QString &text, int from, int to);
// Position of the first `sub` in `text` at or after `start`; 0 when there is none or
// `start` lies beyond the text.
int PosFrom(const QString &sub, const QString &text, int start);
// The text equals one entry exactly.
bool InList(const QString &text, const QStringList &list);
// Every byte (UTF-8 for a text) as two upper-case hex digits.
QString HexText(const QString &text);
QString HexText(const QByteArray &bytes);
// With the TEXTOUT setting NullLine on, deletes every exactly empty line.
void RemoveEmptyLines(QStringList &lines);
void RemoveEmptyLines(QStringList &lines, bool removeEmpty);

// A byte count split into number and unit ("MB", "KB" or "B"); an empty text gives an
// empty number and no unit. A text that is no whole number is kept as bytes.
struct TvxSizeParts
{
    QString number;
    QString unit;
};
TvxSizeParts splitSizeParts(const QString &bytes);

// The length text of a column list: character length for character types, precision
// and scale for numbers, length for RAW; empty otherwise. NULL values are empty texts.
QString ColumnLengthText(const QString &dataType, const QString &dataLength,
                         const QString &precision, const QString &scale, const QString &charLength);

// The text with every password it gives masked: the operand of IDENTIFIED BY (and of
// IDENTIFIED BY VALUES), and the old password after REPLACE, become kPasswordMask.
// For whatever is stored or shown again after it ran (the SQL log, saved scripts).
inline constexpr const char *kPasswordMask = "********";
QString MaskPasswords(const QString &text);
QStringList MaskPasswords(const QStringList &lines);

// ---------------------------------------------------------------------------------
// Files

// The start columns offered for Excel output: "A" ... "IV" (256 letters).
QStringList ExcelColumnLetters();
// The file dialogs' filter for workbooks (.xlsx: the only kind written and read).
QString ExcelFileFilter();

// The file itself when it does not exist, else the first free name with a number of at
// least two digits (01, 02, ... 99, 100, ...) before the extension.
QString UniqueFileName(const QString &file);

// History lists of combo boxes in <TempDir><kind>.<key>.whe, at most 20 entries.
constexpr int HistoryLimit = 20;
QString historyFileName(const QString &kind, const QString &key);
// Clears the list and reads the file when the key is not empty and the file exists.
// Unreadable files leave the list empty.
void LoadHistory(const QString &kind, const QString &key, QStringList &list);
// Cuts the list to its first 20 entries and writes it; false when nothing was written
// (empty key or a write error).
bool SaveHistory(const QString &kind, const QString &key, QStringList &list);

// The absolute form of an existing path with a trailing "/" (there are no short names
// here); empty when the path does not exist.
QString ShortPath(const QString &path);

// File text as UTF-8 (with or without a byte-order mark), else Shift-JIS (CP932) as
// files of older installations are written.
QString decodeFileText(const QByteArray &bytes);
