/*
 * Builds pieces of SQL text and handles small files. It quotes Oracle names and strings, offers
 * 1-based substring helpers, formats sizes and column lengths for DDL and builds owner prefixes
 * according to the text-output schema setting. It also splits editor text into lines, finds free
 * file names, keeps per-key history files and masks passwords in statements. Some helpers have two
 * overloads: one reads its option from Settings::instance() and one takes the option as an
 * argument, so callers and tests can fix it.
 */
#include "core/vxtext.h"

#include "core/settings.h"
#include "core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <climits>

// ---------------------------------------------------------------------------------
// Quoting

namespace {

// The words Oracle SQL reserves: a bare one is read as the keyword, so a table or column
// of that name only works quoted. PUBLIC is left out on purpose: it is also the grantee
// group and the owner of public objects, which statements name bare.
const QSet<QString> &sqlReservedWords()
{
    // Built once, on the first call; C++ makes the initialization of a static local run only once.
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "ACCESS",     "ADD",        "ALL",       "ALTER",     "AND",        "ANY",
            "AS",         "ASC",        "AUDIT",     "BETWEEN",   "BY",         "CHAR",
            "CHECK",      "CLUSTER",    "COLUMN",    "COMMENT",   "COMPRESS",   "CONNECT",
            "CREATE",     "CURRENT",    "DATE",      "DECIMAL",   "DEFAULT",    "DELETE",
            "DESC",       "DISTINCT",   "DROP",      "ELSE",      "EXCLUSIVE",  "EXISTS",
            "FILE",       "FLOAT",      "FOR",       "FROM",      "GRANT",      "GROUP",
            "HAVING",     "IDENTIFIED", "IMMEDIATE", "IN",        "INCREMENT",  "INDEX",
            "INITIAL",    "INSERT",     "INTEGER",   "INTERSECT", "INTO",       "IS",
            "LEVEL",      "LIKE",       "LOCK",      "LONG",      "MAXEXTENTS", "MINUS",
            "MLSLABEL",   "MODE",       "MODIFY",    "NOAUDIT",   "NOCOMPRESS", "NOT",
            "NOWAIT",     "NULL",       "NUMBER",    "OF",        "OFFLINE",    "ON",
            "ONLINE",     "OPTION",     "OR",        "ORDER",     "PCTFREE",    "PRIOR",
            "PRIVILEGES", "RAW",        "RENAME",    "RESOURCE",  "REVOKE",     "ROW",
            "ROWID",      "ROWNUM",     "ROWS",      "SELECT",    "SESSION",    "SET",
            "SHARE",      "SIZE",       "SMALLINT",  "START",     "SUCCESSFUL", "SYNONYM",
            "SYSDATE",    "TABLE",      "THEN",      "TO",        "TRIGGER",    "UID",
            "UNION",      "UNIQUE",     "UPDATE",    "USER",      "VALIDATE",   "VALUES",
            "VARCHAR",    "VARCHAR2",   "VIEW",      "WHENEVER",  "WHERE",      "WITH",
        };
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

// Letter first, then letters, digits, "_", "$", "#"; no lower-case letter anywhere.
// Letters of other scripts count, as they do in an Oracle multi-byte character set.
bool isPlainUpperIdentifier(const QString &name)
{
    // The first character must be a letter, so "1A" and "_A" are not plain and get quoted.
    if (name.isEmpty() || !name.at(0).isLetter())
        return false;
    for (const QChar c : name) {
        // Letters of scripts without case are not lower-case, so they pass.
        if (c.isLetterOrNumber()) {
            if (c.isLower())
                return false;
        } else if (c != u'_' && c != u'$' && c != u'#') {
            return false;
        }
    }
    return true;
}

} // namespace

bool isSqlReservedWord(const QString &upperWord)
{
    return sqlReservedWords().contains(upperWord);
}

QString QuoteName(const QString &name)
{
    // Whether names are always quoted comes from the UserLowerName setting.
    return QuoteName(name, Settings::instance().UserLowerName);
}

QString QuoteName(const QString &name, bool lowerCaseNames)
{
    if (name.isEmpty())
        return name;
    // "EMP" stays bare, while "Emp", " EMP", "A-B" and "TABLE" get quoted. Any lower-case letter
    // or surrounding blank already makes name.trimmed() differ from name.toUpper().
    const bool quote = lowerCaseNames || name.trimmed() != name.toUpper() ||
                       !isPlainUpperIdentifier(name) || isSqlReservedWord(name);
    if (!quote)
        return name;
    QString inner = name;
    // An embedded double quote is doubled: A"B becomes "A""B".
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString QuoteStr(const QString &text)
{
    QString inner = text;
    // O'Brien becomes 'O''Brien'. Empty text gives ''.
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// ---------------------------------------------------------------------------------
// Text helpers

namespace {
// Only these four characters count as blanks; other whitespace is kept.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
} // namespace

QString TrimBlanks(const QString &text)
{
    qsizetype end = text.size();
    // Trimming stops at one remaining character: "  ab  " gives "ab", but "   " gives " ". Empty
    // text stays empty.
    while (end > 1 && isBlank(text.at(end - 1)))
        --end;
    qsizetype begin = 0;
    while (end - begin > 1 && isBlank(text.at(begin)))
        ++begin;
    return text.mid(begin, end - begin);
}

QString CopyRange(const QString &text, int from, int to)
{
    // Positions are 1-based and inclusive, and a from below 1 counts as 1. CopyRange("ABCDE", 2,
    // 4) gives "BCD", and a to past the end is clipped by mid.
    const qsizetype first = qMax(from, 1);
    if (to < first)
        return {};
    return text.mid(first - 1, qsizetype(to) - first + 1);
}

int PosFrom(const QString &sub, const QString &text, int start)
{
    // Returns a 1-based position, or 0 when sub is not found. PosFrom("B", "ABAB", 3) searches
    // from index 2, finds index 3 and returns 4.
    if (sub.isEmpty() || start > text.size())
        return 0;
    const qsizetype index = text.indexOf(sub, qMax(start, 1) - 1);
    return index < 0 ? 0 : int(index + 1);
}

bool InList(const QString &text, const QStringList &list)
{
    // Exact, case-sensitive comparison with each element.
    return list.contains(text, Qt::CaseSensitive);
}

QString HexText(const QByteArray &bytes)
{
    // Upper-case hex digits, two per byte.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString HexText(const QString &text)
{
    // The text is encoded as UTF-8 first, so "é" gives "C3A9".
    return HexText(text.toUtf8());
}

QString OwnerPrefix(const QString &owner, const QString &referenceOwner, bool textOutput,
                    int schemaSetting, const QString &userName, bool lowerCaseNames)
{
    const QString trimmed = owner.trimmed();
    // A blank owner gives no prefix whatever the setting.
    if (trimmed.isEmpty())
        return {};
    bool write = true;
    // Outside text output the prefix is always written. The setting only matters for text output,
    // and values other than 1 to 3 keep the prefix.
    if (textOutput) {
        switch (schemaSetting) {
        case 1:
            // Compared exactly and case-sensitively with the connected user's name.
            write = trimmed != userName;
            break;
        case 2:
            write = trimmed != referenceOwner.trimmed();
            break;
        case 3:
            write = false;
            break;
        default:
            break;
        }
    }
    // The owner is quoted by QuoteName's rules, using the lowerCaseNames passed in.
    return write ? QuoteName(trimmed, lowerCaseNames) + u'.' : QString();
}

QStringList EditorLines(QString text)
{
    // CRLF must be replaced first; otherwise its CR and LF would become two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    // Only one trailing break is dropped: "a\n" gives ["a"], "a\n\n" gives ["a", ""], and "\n"
    // gives one empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void RemoveEmptyLines(QStringList &lines)
{
    RemoveEmptyLines(lines, Settings::instance().TextOut.NullLine);
}

void RemoveEmptyLines(QStringList &lines, bool removeEmpty)
{
    if (!removeEmpty)
        return;
    // Only lines that are completely empty go; a line holding only blanks stays.
    lines.removeIf([](const QString &line) { return line.isEmpty(); });
}

TvxSizeParts splitSizeParts(const QString &bytes)
{
    const QString text = bytes.trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Text that is not an integer is passed through with unit B.
    if (!ok)
        return {text, QStringLiteral("B")};
    constexpr qint64 mb = 1048576;
    constexpr qint64 kb = 1024;
    // The largest unit that divides the value exactly wins: 2097152 gives 2 MB, 3072 gives 3 KB
    // and 1000 gives 1000 B. Zero divides by anything, so it gives 0 MB.
    if (value % mb == 0)
        return {QString::number(value / mb), QStringLiteral("MB")};
    if (value % kb == 0)
        return {QString::number(value / kb), QStringLiteral("KB")};
    return {QString::number(value), QStringLiteral("B")};
}

QString ColumnLengthText(const QString &dataType, const QString &dataLength,
                         const QString &precision, const QString &scale, const QString &charLength)
{
    const QString type = dataType.trimmed().toUpper();
    const QString length = dataLength.trimmed();
    const QString prec = precision.trimmed();
    const QString sc = scale.trimmed();
    if (type == u"CHAR" || type == u"VARCHAR2" || type == u"NCHAR" || type == u"NVARCHAR2") {
        bool ok = false;
        const qint64 chars = charLength.trimmed().toLongLong(&ok);
        // A character length of at least 1 wins: VARCHAR2 with character length 10 gives "10".
        // Otherwise the byte length is used.
        return ok && chars >= 1 ? QString::number(chars) : length;
    }
    const bool number = type == u"FLOAT" || type == u"NUMBER";
    if (!number && type != u"RAW")
        return {};
    // NUMBER with precision 10 and scale 2 gives "10,2".
    if (!prec.isEmpty() && !sc.isEmpty())
        return prec + u',' + sc;
    if (!prec.isEmpty())
        return prec;
    // NUMBER or FLOAT without a precision gives an empty text, while RAW falls back to its data
    // length. Every other type already returned empty above.
    return number ? QString() : length;
}

// ---------------------------------------------------------------------------------
// Files

namespace {
bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link is taken too
}
} // namespace

QStringList ExcelColumnLetters()
{
    QStringList letters;
    // Fills 256 column names, from A to Z and then AA onward. i=26 gives "AA" and i=255 gives
    // "IV".
    for (int i = 0; i < 256; ++i) {
        QString s;
        if (i >= 26)
            s += QChar(u'A' + i / 26 - 1);
        s += QChar(u'A' + i % 26);
        letters << s;
    }
    return letters;
}

QString ExcelFileFilter()
{
    // Qt file-dialog filter: entries separated by ";;", each with its pattern in parentheses.
    return QStringLiteral("Excelファイル(*.xlsx);;すべてのファイル(*.*)");
}

QString UniqueFileName(const QString &file)
{
    if (!pathTaken(file))
        return file;
    const qsizetype slash = file.lastIndexOf(u'/');
    const qsizetype dot = file.lastIndexOf(u'.');
    // A dot only starts an extension inside the file name and not as its first character.
    const qsizetype split = dot > slash + 1 ? dot : file.size();
    const QString stem = file.left(split);
    const QString extension = file.mid(split);
    // The number is padded to two digits and grows past 99: report01.xlsx, report02.xlsx, and
    // later report100.xlsx.
    for (int n = 1; n < INT_MAX; ++n) {
        const QString candidate =
            stem + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + extension;
        if (!pathTaken(candidate))
            return candidate;
    }
    // Reached only when every numbered candidate is taken.
    return file;
}

QString historyFileName(const QString &kind, const QString &key)
{
    const Settings &settings = Settings::instance();
    // A set TempDir is preferred, with the data folder as the fallback.
    QString folder = normalizeFolder(settings.TempDir);
    if (folder.isEmpty())
        folder = settings.paths().dataDir;
    // The name is kind, ".", key and ".whe", appended to the folder as is.
    return folder + kind + u'.' + key + QStringLiteral(".whe");
}

void LoadHistory(const QString &kind, const QString &key, QStringList &list)
{
    // An empty key leaves the list as it was, and so does a missing file.
    if (key.isEmpty())
        return;
    QFile file(historyFileName(kind, key));
    if (!file.exists())
        return;
    // The list is cleared once the file exists, so a file that cannot be opened leaves the list
    // empty.
    list.clear();
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = decodeFileText(file.readAll());
    // Accepts LF or CRLF line ends and skips empty lines.
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            list.append(line);
    }
}

bool SaveHistory(const QString &kind, const QString &key, QStringList &list)
{
    // The list is cut to HistoryLimit before the key is checked, so the caller's list is shortened
    // even when nothing is saved.
    if (list.size() > HistoryLimit)
        list.resize(HistoryLimit);
    if (key.isEmpty())
        return false;
    const QString path = historyFileName(kind, key);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the old history file only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (QString entry : list) {
        // One entry per line: a line break inside an entry becomes a blank.
        entry.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        entry.replace(u'\n', u' ');
        entry.replace(u'\r', u' ');
        bytes += entry.toUtf8();
        bytes += '\n';
    }
    file.write(bytes);
    return file.commit();
}

QString ShortPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A slash is appended even when the path names a file. A path that does not exist gives an
    // empty text.
    QString full = info.absoluteFilePath();
    if (!full.endsWith(u'/'))
        full += u'/';
    return full;
}

QString decodeFileText(const QByteArray &bytes)
{
    return decodeTextBytes(bytes);
}

QString MaskPasswords(const QString &text)
{
    // A quoted password may hold blanks; an unquoted one ends at a blank, ";" or "/".
    static const QRegularExpression pattern(
        QStringLiteral(
            "(\\bIDENTIFIED\\s+BY\\s+(?:VALUES\\s+)?)('(?:[^']|'')*'|\"[^\"]*\"|[^\\s;/]+)"
            "(?:(\\s+REPLACE\\s+)(\"[^\"]*\"|[^\\s;/]+))?"),
        QRegularExpression::CaseInsensitiveOption);
    // Text without the word skips the regular expression and is returned unchanged.
    if (!text.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive))
        return text;
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text up to the password operand, so "IDENTIFIED BY " and any "VALUES " stay
        // as written.
        out += QStringView(text).sliced(from, m.capturedStart(2) - from);
        out += QLatin1String(kPasswordMask);
        // With a REPLACE clause, the old password after it is masked as well: "... BY x REPLACE y"
        // keeps both keywords and masks x and y.
        if (m.capturedLength(3) > 0)
            out += m.captured(3) + QLatin1String(kPasswordMask);
        // Copying resumes after the whole match, which also covers the REPLACE operand.
        from = m.capturedEnd();
    }
    out += QStringView(text).sliced(from);
    return out;
}

QStringList MaskPasswords(const QStringList &lines)
{
    // Joined, so that an operand on the line after IDENTIFIED BY is found too; masking
    // never adds or removes a line break.
    if (lines.isEmpty())
        return lines;
    return MaskPasswords(lines.join(u'\n')).split(u'\n');
}
