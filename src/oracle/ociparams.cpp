// The text rule of the query, the parameter scan and the parameter objects.
#include "oracle/ociquery.h"

// ---- Streams -----------------------------------------------------------------------

TOCIMemoryStream::TOCIMemoryStream(std::function<void(const QByteArray &)> writeBack)
    : m_writeBack(std::move(writeBack))
{
}

// Closing here is what runs the write-back when the stream is destroyed without an explicit close;
// the call is qualified, so it always runs this class's close.
TOCIMemoryStream::~TOCIMemoryStream()
{
    TOCIMemoryStream::close();
}

void TOCIMemoryStream::close()
{
    // The collected bytes go back only from a stream that is still open and was opened with write
    // access, so a read-only stream never overwrites the value.
    if (isOpen() && (openMode() & QIODevice::WriteOnly) && m_writeBack)
        m_writeBack(buffer());
    // Dropping the callback makes a later close, such as the one in the destructor after an
    // explicit close, write nothing a second time.
    m_writeBack = nullptr;
    QBuffer::close();
}

// bmRead maps to ReadOnly, bmWrite to WriteOnly, and any other mode to ReadWrite.
QIODevice::OpenMode OCIStreamOpenMode(TBlobStreamMode mode)
{
    return mode == bmRead    ? QIODevice::ReadOnly
           : mode == bmWrite ? QIODevice::WriteOnly
                             : QIODevice::ReadWrite;
}

// ---- Text rule ---------------------------------------------------------------------

namespace {

// Besides letters and digits, '_', '$' and '#' continue a word, so names such as "A$B" or "X#1"
// stay one token.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('#');
}

// Upper-case words and single punctuation characters of a text, comments and
// blanks skipped; quoted strings and names are one token each.
QStringList sqlTokens(const QString &text, int limit = -1)
{
    // With a limit, tokenizing stops once that many tokens are collected, so a caller that needs
    // only the head of a long text does not scan all of it.
    QStringList tokens;
    int i = 0;
    const int n = int(text.size());
    while (i < n && (limit < 0 || tokens.size() < limit)) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // The line comment runs up to the newline or CR without taking it; the next pass skips
            // that character as a blank.
            while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted token runs to the next equal quote, or to the end when there is none. A
            // doubled quote inside a string therefore gives two tokens: 'it''s' yields 'it' and
            // 's'.
            int end = int(text.indexOf(c, i + 1));
            end = end < 0 ? n : end + 1;
            tokens.append(text.mid(i, end - i));
            i = end;
        } else if (isWordChar(c)) {
            int end = i;
            while (end < n && isWordChar(text[end]))
                ++end;
            // Only words are upper-cased, so keyword tests elsewhere are case-insensitive while
            // quoted tokens keep their case.
            tokens.append(text.mid(i, end - i).toUpper());
            i = end;
        } else {
            tokens.append(QString(c));
            ++i;
        }
    }
    return tokens;
}

// CREATE [OR REPLACE] PROCEDURE / FUNCTION / PACKAGE [BODY] / TRIGGER / TYPE [BODY].
bool isStoredProgramText(const QString &text)
{
    // Four tokens cover the longest head to check: CREATE, OR, REPLACE and the object kind. A
    // trailing BODY is never looked at.
    const QStringList t = sqlTokens(text, 4);
    int i = 0;
    if (t.value(i) != QLatin1String("CREATE"))
        return false;
    ++i;
    // With "OR REPLACE" the kind is the fourth token; without it, the second.
    if (t.value(i) == QLatin1String("OR") && t.value(i + 1) == QLatin1String("REPLACE"))
        i += 2;
    static const QStringList kinds{QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
                                   QStringLiteral("PACKAGE"), QStringLiteral("TRIGGER"),
                                   QStringLiteral("TYPE")};
    return kinds.contains(t.value(i));
}

// An anonymous block whose text closes with END [name] ";".
bool endsPlsqlBlock(const QString &text)
{
    // Only the first token is read before the whole text is tokenized, so most statements are
    // rejected cheaply. "<" is the first token of a label such as <<main>>.
    const QStringList head = sqlTokens(text, 1);
    const QString first = head.value(0);
    if (first != QLatin1String("BEGIN") && first != QLatin1String("DECLARE") &&
        first != QLatin1String("<"))
        return false;
    const QStringList t = sqlTokens(text);
    const int n = int(t.size());
    // The text must close with ";" directly after END ("BEGIN x; END;") or after END and one word
    // ("BEGIN x; END p;"). A quoted or punctuation token in that place does not count.
    if (n < 2 || t[n - 1] != QLatin1String(";"))
        return false;
    if (t[n - 2] == QLatin1String("END"))
        return true;
    return n >= 3 && t[n - 3] == QLatin1String("END") && !t[n - 2].isEmpty() &&
           isWordChar(t[n - 2][0]);
}

} // namespace

QString OCIQueryText(const QStringList &lines)
{
    // Joining with CR LF and then folding every CR LF into LF leaves one line break style,
    // whatever the lines carried themselves.
    QString text = lines.join(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Trailing blank lines are chopped until at most one newline remains: "a;\n\n\n" becomes
    // "a;\n".
    while (text.endsWith(QStringLiteral("\n\n")))
        text.chop(1);
    // CREATE texts for stored programs keep their final semicolon, since it belongs to the program
    // source.
    if (isStoredProgramText(text))
        return text;
    // The index of the last real character, the one before a single trailing newline. For "select
    // 1 from dual;\n" (20 characters) that is 18, the ';', which is then removed, giving "select 1
    // from dual\n".
    const int last = int(text.size()) - (text.endsWith(QLatin1Char('\n')) ? 2 : 1);
    // A ';' is dropped only when it is the last character or directly precedes one final newline,
    // and not when it closes an anonymous block ending in END.
    if (last >= 0 && text[last] == QLatin1Char(';') && !endsPlsqlBlock(text))
        text.remove(last, 1);
    return text;
}

// ---- Parameter scan ----------------------------------------------------------------

namespace {

bool paramNameChar(QChar c)
{
    // ASCII characters are limited to letters, digits, '#', '$' and '_'; any other character
    // counts when Unicode classes it as a letter or number.
    if (c.unicode() < 128)
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('#') ||
               c == QLatin1Char('$') || c == QLatin1Char('_');
    return c.isLetterOrNumber();
}

bool keywordAt(const QString &text, int i, const QString &word, const QString &after)
{
    static const QString before = QStringLiteral("\a\n\r \"')*/");
    // The word must follow one of the characters in `before` (bell, LF, CR, space, a quote, ')',
    // '*' or '/'); at position 0 it never matches.
    if (i == 0 || !before.contains(text[i - 1]))
        return false;
    // The comparison ignores case, so "order", "Order" and "ORDER" all match.
    if (text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const int e = i + int(word.size());
    // The word must end the text or be followed by a character from `after`, so "FROMAGE" does not
    // match "FROM".
    return e >= text.size() || after.contains(text[e]);
}

} // namespace

// A single pass over the text with a small state machine collects the bind names in order of
// appearance, the position of the first top-level ORDER and the first item after the first
// top-level FROM.
TOCIParamScan OCIScanParams(const QString &source, bool byName)
{
    TOCIParamScan r;
    // Comments end at a CR too, so the scan reads the text before CRs become spaces.
    const QString &text = source;
    // The CR-to-space copy keeps every character at its index, so positions found in `text` also
    // address `r.text`, as the FROM item cut below relies on.
    r.text = source;
    r.text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const int n = int(text.size());
    // Inside a comment or a quoted string, colons, parentheses and keywords are ignored until that
    // part ends.
    enum { None, Block, Line, Single, Double } where = None;
    // Parenthesis depth of the code outside strings and comments; ORDER and FROM count only at
    // depth 0, so those of subqueries are skipped.
    int depth = 0;
    int fromStart = -1;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (where) {
        case Block:
            if (c == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                where = None;
                ++i;
            }
            continue;
        case Line:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                where = None;
            continue;
        case Single:
            if (c == QLatin1Char('\''))
                where = None;
            continue;
        case Double:
            if (c == QLatin1Char('"'))
                where = None;
            continue;
        case None:
            break;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            where = Block;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            where = Line;
            // Skips the second '-' of "--".
            ++i;
        } else if (c == QLatin1Char('\'')) {
            where = Single;
        } else if (c == QLatin1Char('"')) {
            where = Double;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(':')) {
            // ":=" is the PL/SQL assignment, not a bind variable.
            if (i + 1 < n && text[i + 1] == QLatin1Char('=')) {
                ++i;
                continue;
            }
            QString name;
            bool sensitive = false;
            int end = i + 1;
            // A quoted name (:"Abc") keeps its exact spelling and is marked case-sensitive;
            // without a closing quote it takes the rest of the text.
            if (end < n && text[end] == QLatin1Char('"')) {
                const int close = int(text.indexOf(QLatin1Char('"'), end + 1));
                const int stop = close < 0 ? n : close;
                name = text.mid(end + 1, stop - end - 1);
                sensitive = true;
                end = close < 0 ? n : close + 1;
            } else {
                while (end < n && paramNameChar(text[end]))
                    ++end;
                // Unquoted names are upper-cased: ":id" gives "ID". A colon followed by no name
                // character gives an empty name, which is not recorded.
                name = text.mid(i + 1, end - i - 1).toUpper();
            }
            if (!name.isEmpty()) {
                bool exists = false;
                // When binding by name, a repeated name is kept once, compared without case. By
                // position each occurrence is its own parameter: "a = :x or b = :x" gives [X] by
                // name and [X, X] otherwise.
                if (byName) {
                    for (const QString &have : std::as_const(r.names))
                        exists = exists || have.compare(name, Qt::CaseInsensitive) == 0;
                }
                if (!exists) {
                    r.names.append(name);
                    r.caseSensitive.append(sensitive);
                }
            }
            // Resumes just before the end of the name, since the loop's ++i moves past it.
            i = end - 1;
        } else if (depth == 0) {
            // Only the first top-level ORDER is kept; the count query cuts the text there to drop
            // ORDER BY.
            if (r.orderPos < 0 && (c == QLatin1Char('O') || c == QLatin1Char('o')) &&
                keywordAt(text, i, QStringLiteral("ORDER"), QStringLiteral("\a\n\r ")))
                r.orderPos = i;
            if (fromStart < 0 && (c == QLatin1Char('F') || c == QLatin1Char('f')) &&
                keywordAt(text, i, QStringLiteral("FROM"), QStringLiteral("\a\n\r \"("))) {
                // The item scan starts right after the four letters of FROM.
                fromStart = i + 4;
            }
        }
    }
    if (fromStart >= 0) {
        int i = fromStart;
        // Leading bell, LF, CR and space characters before the item are skipped.
        while (i < n && (text[i] == QLatin1Char('\a') || text[i] == QLatin1Char('\n') ||
                         text[i] == QLatin1Char('\r') || text[i] == QLatin1Char(' ')))
            ++i;
        const int start = i;
        int d = 0;
        bool quoted = false;
        int end = n;
        // The item ends at a top-level blank, tab, line break or comma, at the ')' closing a
        // parenthesised item, or at a closing double quote not followed by '.'. "FROM scott.emp e"
        // gives "scott.emp", and "FROM (select 1 from dual) v" gives "(select 1 from dual)".
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    quoted = false;
                    // A quote followed by '.' is part of a qualified name such as "A"."B", so the
                    // item goes on.
                    if (d == 0 && (i + 1 >= n || text[i + 1] != QLatin1Char('.'))) {
                        end = i + 1;
                        break;
                    }
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char('(')) {
                ++d;
            } else if (c == QLatin1Char(')')) {
                if (--d == 0) {
                    end = i + 1;
                    break;
                }
            } else if (d == 0 &&
                       (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                        c == QLatin1Char('\r') || c == QLatin1Char(','))) {
                end = i;
                break;
            }
        }
        // The cut comes from r.text, so any CR inside the item reads as a space.
        r.fromItem = r.text.mid(start, end - start);
    }
    return r;
}

// Converts a date format of the data format's notation into a QDateTime pattern. Example:
// "YYYY/MM/DD HH24:MI" becomes "yyyy/MM/dd HH:mm".
QString OCIQtDateFormat(const QString &format)
{
    QString out;
    const int n = int(format.size());
    // Whether an hour field came last decides what a lower-case m run means: minutes after an
    // hour, months otherwise. So "hh:mm" stays minutes and "mm/dd" becomes "MM/dd".
    bool afterHour = false;
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        // A quoted literal in either quote style becomes a Qt literal in single quotes.
        if (c == u'\'' || c == u'"') {
            const int end = int(format.indexOf(c, i + 1));
            const int stop = end < 0 ? n : end + 1;
            out += u'\'' + format.mid(i + 1, stop - i - 2) + u'\'';
            i = stop;
            continue;
        }
        int j = i;
        // Each pass handles one run of equal characters, so "YYYY" is converted as a whole.
        while (j < n && format[j] == c)
            ++j;
        const int run = j - i;
        if (c == u'h' || c == u'H') {
            // "HH24" becomes Qt's 24-hour "HH"; the "24" is consumed.
            if (format.mid(j, 2) == QLatin1String("24")) {
                out += QStringLiteral("HH");
                j += 2;
            } else {
                out += QString(run, c);
            }
            afterHour = true;
        } else if (c == u'n' || c == u'N') {
            out += QString(run, u'm');
        } else if ((c == u'm' || c == u'M') && j < n && (format[j] == u'i' || format[j] == u'I')) {
            out += QStringLiteral("mm");
            ++j;
        } else if (c == u'm') {
            out += QString(run, afterHour ? u'm' : u'M');
        } else if (c == u'Y' || c == u'D') {
            // Upper-case year and day runs become Qt's lower-case forms and end the hour context.
            out += QString(run, c.toLower());
            afterHour = false;
        } else {
            // Everything else is copied as it stands; a year, day or upper-case month run ends the
            // hour context.
            if (c == u'y' || c == u'd' || c == u'M')
                afterHour = false;
            out += format.mid(i, run);
        }
        i = j;
    }
    return out;
}

// ---- Parameters --------------------------------------------------------------------

TOciParam::TOciParam(TOciParams *owner) : m_owner(owner) {}
TOciParam::~TOciParam() = default;

TParamType TOciParam::ParamType() const
{
    // odOut is split by name: "RESULT" or any name starting with "RESULT$" is reported as the
    // result, any other as an output. odRet reports as output; odUnknown and odDefine report
    // unknown.
    switch (OParamType) {
    case odIn:
        return ptInput;
    case odOut: {
        const QString n = Name().toUpper();
        if (n == QLatin1String("RESULT") || n.startsWith(QLatin1String("RESULT$")))
            return ptResult;
        return ptOutput;
    }
    case odInOut:
        return ptInputOutput;
    case odRet:
        return ptOutput;
    case odUnknown:
    case odDefine:
        break;
    }
    return ptUnknown;
}

// Both ptOutput and ptResult store odOut, so which of the two ParamType reports afterwards depends
// on the name alone.
void TOciParam::SetParamType(TParamType type)
{
    switch (type) {
    case ptUnknown:
        OParamType = odUnknown;
        break;
    case ptInput:
        OParamType = odIn;
        break;
    case ptOutput:
    case ptResult:
        OParamType = odOut;
        break;
    case ptInputOutput:
        OParamType = odInOut;
        break;
    }
}

void TOciParam::ensureElement(int index)
{
    // Valid indexes run from 0 to max(ArrayLen, 1) - 1; anything outside raises an error.
    if (index < 0 || index >= qMax(ArrayLen, 1))
        OCIDBError(108);
    // Pads with invalid (NULL) variants so that every array element up to ArrayLen has a slot;
    // Bind reads all of them.
    while (m_values.size() < qMax(ArrayLen, index + 1))
        m_values.append(QVariant());
}

QVariant TOciParam::Value(int index) const
{
    // Handle-type parameters (such as cursors) have no plain value to give.
    if (OCIIsHandleType(ODataType))
        OCIDBError(142);
    // An index with no stored slot yields an invalid QVariant, which IsNull treats as NULL.
    return m_values.value(index);
}

bool TOciParam::IsNull(int index) const
{
    const QVariant v = m_values.value(index);
    // Both an invalid variant and a valid but null one count as NULL.
    return !v.isValid() || v.isNull();
}

void TOciParam::SetIsNull(bool on, int index)
{
    ensureElement(index);
    // SetIsNull(false) leaves the stored value as it is but still marks the parameter assigned.
    if (on)
        m_values[index] = QVariant();
    m_assigned = true;
}

void TOciParam::SetValue(const QVariant &value, int index)
{
    ensureElement(index);
    m_assigned = true;
    // An invalid or null variant, or an empty string, is stored as NULL.
    if (!value.isValid() || value.isNull() ||
        (value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
        m_values[index] = QVariant();
        return;
    }
    QVariant v = value;
    // A Boolean is sent as the data format's OBoolTrue / OBoolFalse, typed OBoolType:
    // both are known only when the parameter is bound.
    if (v.typeId() == QMetaType::Bool && (ODataType == otUnknown || m_boolean)) {
        m_boolean = true;
        m_values[index] = v;
        return;
    }
    // A Boolean for a parameter of any other type is sent as 1 or 0.
    if (v.typeId() == QMetaType::Bool)
        v = v.toBool() ? 1 : 0;
    // An untyped parameter takes its type from the first value: 64-bit integers map to otFloat, so
    // SetValue(qint64(5)) stores 5.0 as a double.
    if (ODataType == otUnknown) {
        switch (v.typeId()) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            ODataType = otSmallInt;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
            ODataType = otInteger;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            ODataType = otFloat;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            ODataType = otDateTime;
            break;
        case QMetaType::QByteArray:
            ODataType = otRaw;
            break;
        default:
            // Any other variant type is accepted as a string if Qt can convert it to text;
            // otherwise an error is raised.
            if (!v.canConvert<QString>())
                OCIDBError(141);
            ODataType = otString;
            break;
        }
    }
    // The Qt type the stored value is converted to for the parameter's data type; number, ROWID
    // and long types travel as text.
    int meta = QMetaType::UnknownType;
    switch (ODataType) {
    case otSmallInt:
    case otInteger:
        meta = QMetaType::Int;
        break;
    case otFloat:
    case otBCD:
        meta = QMetaType::Double;
        break;
    case otDateTime:
        meta = QMetaType::QDateTime;
        break;
    case otRaw:
    case otLongRaw:
        meta = QMetaType::QByteArray;
        break;
    case otNumber:
    case otString:
    case otChar:
    case otLong:
    case otROWID:
        meta = QMetaType::QString;
        break;
    case otCursor:
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile:
        OCIDBError(142);
    default:
        OCIDBError(141);
    }
    // A date parameter given text that is not ISO 8601 keeps the text; Bind parses it later.
    if (meta == QMetaType::QDateTime && v.typeId() == QMetaType::QString &&
        !QDateTime::fromString(v.toString(), Qt::ISODate).isValid()) {
        // Read with the data format's Assign formats when the parameter is bound.
        m_dateText = true;
        m_values[index] = v;
        return;
    }
    // A value that cannot be converted to the parameter's type raises an error instead of being
    // stored.
    if (!v.convert(QMetaType(meta)))
        OCIDBError(141);
    if (meta == QMetaType::QString) {
        // The buffer size grows to at least 1024 and to the UTF-8 length plus one: a 3000-byte
        // text gives 3001. Char and long parameters keep their size.
        const int bytes = int(v.toString().toUtf8().size());
        if (ODataType != otChar && ODataType != otLong)
            ODataSize = qMax(ODataSize, qMax(1024, bytes + 1));
    }
    m_values[index] = v;
}

QString TOciParam::AsString(int index) const
{
    return IsNull(index) ? QString() : Value(index).toString();
}

void TOciParam::SetAsString(const QString &text, int index)
{
    if (ODataType == otUnknown)
        ODataType = otString;
    // Any type other than char, raw or string becomes otString, so SetAsString on a numeric
    // parameter retypes it.
    if (ODataType != otChar && ODataType != otRaw && ODataType != otString)
        ODataType = otString;
    // Only string parameters grow their size here; the text is stored without conversion and an
    // empty text is NULL.
    if (ODataType == otString)
        ODataSize = qMax(ODataSize, qMax(1024, int(text.toUtf8().size()) + 1));
    ensureElement(index);
    m_assigned = true;
    m_values[index] = text.isEmpty() ? QVariant() : QVariant(text);
}

int TOciParam::AsInteger(int index) const
{
    return IsNull(index) ? 0 : Value(index).toInt();
}

void TOciParam::SetAsInteger(int value, int index)
{
    // The integer type is set only on an untyped parameter; a typed one (say otFloat) keeps its
    // type and SetValue converts the integer to it.
    if (ODataType == otUnknown)
        ODataType = otInteger;
    SetValue(value, index);
}

double TOciParam::AsFloat(int index) const
{
    return IsNull(index) ? 0 : Value(index).toDouble();
}

QDateTime TOciParam::AsDateTime(int index) const
{
    return IsNull(index) ? QDateTime() : Value(index).toDateTime();
}

void TOciParam::SetAsDateTime(const QDateTime &value, int index)
{
    // The date type is forced whatever the parameter had before.
    ODataType = otDateTime;
    SetValue(value, index);
}

void TOciParam::SetAsLong(const QString &text, int index)
{
    // The long type is forced and the text stored as given, bypassing SetValue's conversion and
    // size rules.
    ODataType = otLong;
    ensureElement(index);
    m_assigned = true;
    m_values[index] = text.isEmpty() ? QVariant() : QVariant(text);
}

// Copies type, direction, size, array settings, values and the pending-conversion flags, but not
// the name, case sensitivity or bound variable; the count query uses this to give its parameters
// the caller's values.
void TOciParam::copySettingsFrom(const TOciParam &other)
{
    ODataType = other.ODataType;
    OParamType = other.OParamType;
    ODataSize = other.ODataSize;
    ArrayLen = other.ArrayLen;
    IsPLSQLTable = other.IsPLSQLTable;
    m_values = other.m_values;
    m_assigned = other.m_assigned;
    m_boolean = other.m_boolean;
    m_dateText = other.m_dateText;
}

void TOciParam::Bind(TOCIStatement *statement, int position, const TOCIDataFormat &format,
                     int inrecLimit)
{
    // A deferred Boolean takes the data format's Boolean type and size when untyped, and each bool
    // element becomes the format's true or false value.
    if (m_boolean) {
        if (ODataType == otUnknown) {
            ODataType = format.OBoolType();
            ODataSize = format.OBoolSize();
        }
        for (QVariant &v : m_values)
            if (v.typeId() == QMetaType::Bool)
                v = v.toBool() ? format.OBoolTrue() : format.OBoolFalse();
        m_boolean = false;
    }
    // Deferred date texts are read first with the Assign date-time format and then with the Assign
    // date format at midnight; text matching neither raises an error.
    if (m_dateText) {
        const QString dateTime = OCIQtDateFormat(format.AssignDateTimeFormat());
        const QString date = OCIQtDateFormat(format.AssignDateFormat());
        for (QVariant &v : m_values) {
            if (v.typeId() != QMetaType::QString)
                continue;
            const QString text = v.toString().trimmed();
            QDateTime dt = QDateTime::fromString(text, dateTime);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(text, date), QTime(0, 0));
            if (!dt.isValid())
                OCIDBError(141);
            v = dt;
        }
        m_dateText = false;
    }
    TOCIVarDataType type = ODataType == otUnknown ? otString : ODataType;
    // Each Bind makes a new variable, replacing any earlier one.
    m_var = std::make_unique<TOCIVariable>(statement);
    // A position above zero binds by number; zero binds by the parameter's name.
    if (position > 0)
        m_var->setPosition(position);
    else
        m_var->setName(m_oname);
    m_var->setCaseSensitive(IsCaseSensitive);
    // Unknown and define directions are bound as inputs.
    m_var->setKind(OParamType == odUnknown || OParamType == odDefine ? odIn : OParamType);
    m_var->setLongStrings(format.EnableLongString());
    m_var->setTrimStrings(format.StrsTrim());
    m_var->setEmptyIsNull(format.StrsEmpty2Null());
    m_var->setInRecordLimit(inrecLimit);
    m_var->setDataType(type);
    const int fixed = OCIDefaultDataSize(type);
    // Only types without a fixed size (OCIDefaultDataSize below zero) get a size: the larger of
    // ODataSize and the longest element in bytes, at least 1.
    if (fixed < 0) {
        int size = ODataSize;
        for (const QVariant &v : std::as_const(m_values)) {
            if (v.isValid())
                size = qMax(size, int(v.typeId() == QMetaType::QByteArray
                                          ? v.toByteArray().size()
                                          : v.toString().toUtf8().size()));
        }
        m_var->setDataSize(qMax(size, 1));
    }
    m_var->setArrayLength(qMax(ArrayLen, 1));
    m_var->setPlsqlTable(IsPLSQLTable);
    m_var->MakeReady();
    // Handle types get no values copied; their handle comes from the server.
    if (!OCIIsHandleType(type)) {
        for (int i = 0; i < qMax(ArrayLen, 1); ++i)
            m_var->setValue(i, m_values.value(i));
    }
    if (IsPLSQLTable)
        m_var->setElementCount(ub4(qMax(ArrayLen, 1)));
    m_var->BindOrDefine();
}

void TOciParam::ReadBack()
{
    // Nothing comes back for unbound, handle-type or input-only parameters.
    if (!m_var || OCIIsHandleType(m_var->dataType()) || OParamType == odIn)
        return;
    // Makes sure the value slots exist before the array elements are copied back.
    ensureElement(0);
    for (int i = 0; i < qMax(ArrayLen, 1); ++i)
        m_values[i] = m_var->value(i);
}

// Cursor variables survive Unbind because the statement built by adoptRefCursor reads from their
// handle; Release drops them regardless.
void TOciParam::Unbind()
{
    // A cursor variable owns the handle a REF CURSOR result is read from.
    if (m_var && !OCIIsHandleType(m_var->dataType()))
        m_var.reset();
}

void TOciParam::Release()
{
    m_var.reset();
}

// The stream starts from element 0's value (UTF-8 for text) unless opened write-only; on close its
// bytes go through SetValue, so type rules and NULL-on-empty apply. It calls back into this
// parameter, so it must be closed before the parameter is destroyed.
std::unique_ptr<QIODevice> TOciParam::CreateStream(TBlobStreamMode mode)
{
    if (OCIIsHandleType(ODataType))
        OCIDBError(171);
    const bool binary = ODataType == otRaw || ODataType == otLongRaw;
    auto stream = std::make_unique<TOCIMemoryStream>([this, binary](const QByteArray &data) {
        SetValue(binary ? QVariant(data) : QVariant(QString::fromUtf8(data)));
    });
    if (mode != bmWrite) {
        const QVariant v = m_values.value(0);
        stream->setData(binary ? v.toByteArray() : v.toString().toUtf8());
    }
    stream->open(OCIStreamOpenMode(mode));
    return stream;
}

TOciParams::~TOciParams()
{
    Clear();
}

TOciParam *TOciParams::Add(const QString &name)
{
    // The list owns every parameter it creates; Clear and the destructor delete them.
    auto *p = new TOciParam(this);
    if (!name.isEmpty())
        p->SetName(name);
    m_items.append(p);
    return p;
}

void TOciParams::Clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}

TOciParam *TOciParams::FindParam(const QString &name) const
{
    // A leading ':' is ignored, so ":ID" and "ID" find the same parameter.
    QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (TOciParam *p : m_items) {
        // Each parameter is compared with its own case rule, and the first match wins.
        if (p->Name().compare(n, p->IsCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

TOciParam *TOciParams::ParamByName(const QString &name) const
{
    TOciParam *p = FindParam(name);
    if (!p)
        throw EOCIDBError(QStringLiteral("パラメータ '%1' が見つかりません").arg(name));
    return p;
}

void TOciParams::Assign(QList<TOciParam *> fresh)
{
    // A parameter that keeps its name keeps its object: callers hold on to what
    // ParamByName gave them, and a statement prepared again must not leave them
    // reading freed memory.
    QList<TOciParam *> items;
    // Example: old [A, B], fresh [B, C] gives [B, C], where B is the old object with its values, C
    // the fresh one, and A is deleted. The contains test makes a repeated name (positional
    // binding) get a fresh object for its second occurrence.
    for (TOciParam *p : fresh) {
        TOciParam *old = FindParam(p->Name());
        if (old && !items.contains(old)) {
            old->SetName(p->Name());
            old->IsCaseSensitive = p->IsCaseSensitive;
            m_items.removeOne(old);
            items.append(old);
            // The fresh duplicate is deleted because the old object takes its place.
            delete p;
        } else {
            items.append(p);
        }
    }
    // Whatever old parameters were not reused are deleted here.
    qDeleteAll(m_items);
    m_items = std::move(items);
}
