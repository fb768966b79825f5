// The ora_* SQLite functions: Oracle's built-in functions over the stand-in's
// storage forms (NUMBER as INTEGER / REAL / decimal TEXT, DATE as canonical TEXT).
#include "values/orafuncs.h"

#include "engine.h"
#include "values/oravalue.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxsim::ora {

namespace {

using Ctx = sqlite3_context;
using Val = sqlite3_value;

// Results of date functions carry this subtype, so that || and the string
// functions can show them in the session's date format.
constexpr unsigned kDateSubtype = 'D';

// The FunctionContext pointer is the user data passed to every create call in registerFunctions.
// Each function therefore reads the same session settings (user, uid, sid, date format) that
// registration received.
FunctionContext *session(Ctx *c)
{
    return static_cast<FunctionContext *>(sqlite3_user_data(c));
}

// Runs a function body and turns C++ exceptions into SQLite errors, so none crosses SQLite's C
// frames. An OraError keeps its ORA-prefixed message as the SQL error text. An allocation failure
// becomes SQLite's out-of-memory result. Any other std::exception reports its what() text.
// Exceptions of other types are not caught here.
template <class F> void guarded(Ctx *c, F &&f)
{
    try {
        f();
    } catch (const OraError &e) {
        sqlite3_result_error(c, e.message().c_str(), -1);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(c);
    } catch (const std::exception &e) {
        sqlite3_result_error(c, e.what(), -1);
    }
}

bool isNull(Val *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Used by GREATEST and LEAST, which answer NULL as soon as any compared value is NULL.
bool anyNull(int argc, Val **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i]))
            return true;
    }
    return false;
}

std::string_view rawText(Val *v)
{
    // sqlite3_value_text is called before sqlite3_value_bytes, the order SQLite documents so that
    // the length describes the UTF-8 text. A null pointer, as for a NULL value, becomes an empty
    // view.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

void resultText(Ctx *c, std::string_view s)
{
    // Oracle has no empty string: '' is NULL.
    if (s.empty())
        sqlite3_result_null(c);
    else
        sqlite3_result_text(c, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Dates travel as canonical text tagged with kDateSubtype. The tag is what argText and
// fnTextToDate test to tell a date from ordinary text, and SQLite copies the 24-byte buffer's
// contents.
void resultDate(Ctx *c, const DateTime &d)
{
    char buf[24];
    const int n = canonicalTo(d, buf);
    sqlite3_result_text(c, buf, n, SQLITE_TRANSIENT);
    sqlite3_result_subtype(c, kDateSubtype);
}

// Stores a number in the narrowest exact form: INTEGER, REAL when 15 digits
// carry it exactly, decimal text otherwise.
void resultDecimal(Ctx *c, const Decimal &d)
{
    int64_t i = 0;
    // Values that fit int64 are stored as INTEGER first, so an integral result never turns into
    // REAL.
    if (d.toInt64(i)) {
        sqlite3_result_int64(c, i);
        return;
    }
    // The magnitude bound keeps the value well inside a double's exponent range. Anything outside
    // these bounds, such as 40 significant digits, is stored as decimal text, which argNum later
    // parses back exactly.
    if (d.precision() <= 15 && d.magnitude() < 300 && d.magnitude() > -300) {
        sqlite3_result_double(c, d.toDouble());
        return;
    }
    const std::string s = d.toString();
    sqlite3_result_text(c, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Uppercase hex, two digits per byte, high nibble first: bytes 0x0A 0xFF give "0AFF". A
// zero-length blob gives an empty string.
std::string hexOf(Val *v)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto *p = static_cast<const unsigned char *>(sqlite3_value_blob(v));
    const int n = sqlite3_value_bytes(v);
    std::string out;
    out.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// A value seen as Oracle text: numbers in their default form, dates (marked by
// subtype) in the session's date format, RAW as hex. Returns false for NULL.
// The view points into the value or into `buf`.
bool argText(Ctx *c, Val *v, std::string &buf, std::string_view &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        // Numbers are formatted into buf so that out stays valid after return; the caller must
        // keep buf alive for as long as it uses out.
        buf = formatNumber(int64_t(sqlite3_value_int64(v)));
        out = buf;
        return true;
    case SQLITE_FLOAT:
        buf = formatNumber(sqlite3_value_double(v));
        out = buf;
        return true;
    case SQLITE_BLOB:
        buf = hexOf(v);
        out = buf;
        // An empty RAW counts as NULL, like empty text.
        return !buf.empty();
    default:
        break;
    }
    out = rawText(v);
    // Only text tagged with the date subtype is reformatted; untagged text that merely looks
    // canonical passes through as it is. Tagged text that fails to parse is shown raw.
    if (sqlite3_value_subtype(v) == kDateSubtype) {
        DateTime d;
        if (parseCanonical(out, d)) {
            buf = formatDate(d, session(c)->nlsDateFormat);
            out = buf;
        }
    }
    return !out.empty();
}

// A number argument. Text is converted as Oracle converts it implicitly (ORA-01722).
struct Num
{
    // Int holds a value that fits int64, Real an SQLite REAL, and Dec parsed decimal text that
    // does not fit int64. Only the member that matches kind is meaningful.
    enum Kind { Int, Real, Dec } kind = Int;
    int64_t i = 0;
    double d = 0;
    Decimal dec;

    // Widens any kind to a Decimal so mixed kinds can be combined or compared exactly. The return
    // after the switch is reached only for a kind outside the enum.
    Decimal decimal() const
    {
        switch (kind) {
        case Int:
            return Decimal::fromInt(i);
        case Real:
            return Decimal::fromDouble(d);
        case Dec:
            return dec;
        }
        return dec;
    }
    // Dec values, and Int values beyond 2^53, may lose digits here; callers that need exact
    // results use decimal() instead.
    double toDouble() const { return kind == Int ? double(i) : kind == Real ? d : dec.toDouble(); }
};

bool argNum(Val *v, Num &out)
{
    // Returns false for NULL and for empty text, which Oracle treats as NULL. RAW raises ORA-00932
    // and unparseable text raises ORA-01722. Text for which toInt64 succeeds is reduced to Int, so
    // '42' takes the same fast paths as the integer 42.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        out.kind = Num::Int;
        out.i = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT:
        out.kind = Num::Real;
        out.d = sqlite3_value_double(v);
        return true;
    case SQLITE_BLOB:
        throw oraError(932, {"NUMBER", "BINARY"});
    default:
        break;
    }
    const std::string_view t = rawText(v);
    if (t.empty())
        return false;
    out.kind = Num::Dec;
    if (!Decimal::parse(t, out.dec))
        throw oraError(1722);
    if (out.dec.toInt64(out.i))
        out.kind = Num::Int;
    return true;
}

bool argDecimal(Val *v, Decimal &out)
{
    Num n;
    if (!argNum(v, n))
        return false;
    out = n.decimal();
    return true;
}

// An integer argument (truncated as Oracle truncates positions and lengths).
bool argInt(Val *v, int64_t &out)
{
    Num n;
    if (!argNum(v, n))
        return false;
    if (n.kind == Num::Int) {
        out = n.i;
        return true;
    }
    // Non-integers are truncated toward zero and clamped to ±9e18 before the cast, because
    // converting an out-of-range double to int64 is undefined. So 2.9 gives 2, -2.9 gives -2 and
    // 1e30 gives 9000000000000000000.
    const double d = std::trunc(n.toDouble());
    out = d > 9e18 ? int64_t(9e18) : d < -9e18 ? int64_t(-9e18) : int64_t(d);
    return true;
}

// A date argument: canonical text, or a string converted through the session's
// date format as Oracle converts implicitly.
bool argDate(Ctx *c, Val *v, DateTime &out)
{
    // Numbers and RAW raise ORA-00932 instead of being converted.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        throw oraError(932, {"DATE", "NUMBER"});
    case SQLITE_BLOB:
        throw oraError(932, {"DATE", "BINARY"});
    default:
        break;
    }
    const std::string_view t = rawText(v);
    if (t.empty())
        return false;
    // Canonical text, the form date results take in this file, is tried first. Only other text is
    // parsed with the session's NLS_DATE_FORMAT.
    if (parseCanonical(t, out))
        return true;
    out = parseDate(t, session(c)->nlsDateFormat);
    return true;
}

// Uppercases ASCII letters only; bytes of multibyte characters are left as they are. Used to match
// keywords such as EXTRACT fields, trim modes and USERENV parameters.
std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char &ch : out) {
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 32);
    }
    return out;
}

// ---- UTF-8 characters ----------------------------------------------------------------

inline size_t charBytes(unsigned char lead)
{
    // Takes a character's UTF-8 length from its lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
    // 1110xxxx gives 3 and 11110xxx gives 4. Continuation bytes and invalid leads count as 1, so
    // every scan advances even through malformed text.
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

// Pure ASCII lets pad and substr treat byte positions as character positions and skip building
// charStarts.
bool isAsciiText(std::string_view s)
{
    for (unsigned char ch : s) {
        if (ch >= 0x80)
            return false;
    }
    return true;
}

// Byte offsets of every character start, plus the end.
std::vector<size_t> charStarts(std::string_view s)
{
    // Example: the bytes 0x61 0xC3 0xA9 give {0, 1, 3}. The final entry lets k characters starting
    // at character i end at starts[i + k]. The min() keeps a truncated sequence at the end from
    // stepping past the text.
    std::vector<size_t> starts;
    starts.reserve(s.size() + 1);
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        i += std::min(charBytes(static_cast<unsigned char>(s[i])), s.size() - i);
    }
    starts.push_back(s.size());
    return starts;
}

int64_t charCount(std::string_view s)
{
    int64_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so each character counts once
    // however many bytes it has. For well-formed UTF-8 this agrees with charStarts.
    for (unsigned char ch : s)
        n += (ch & 0xC0) != 0x80;
    return n;
}

// Splits into characters (views into s).
std::vector<std::string_view> chars(std::string_view s)
{
    // The views point into s and are valid only while the text behind s lives.
    std::vector<std::string_view> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = std::min(charBytes(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool inSet(std::string_view ch, const std::vector<std::string_view> &set)
{
    for (std::string_view s : set) {
        if (s == ch)
            return true;
    }
    return false;
}

// ---- conversions ---------------------------------------------------------------------

void fnConcat(Ctx *c, int argc, Val **argv)
{
    // Serves CONCAT and ||. NULL operands are skipped instead of making the whole result NULL, and
    // an all-NULL or empty result becomes NULL through resultText. Example: 'a' || NULL || 1 gives
    // "a1". Dates appear in the session date format.
    guarded(c, [&] {
        std::string out, buf;
        std::string_view t;
        for (int i = 0; i < argc; ++i) {
            if (argText(c, argv[i], buf, t))
                out += t;
        }
        resultText(c, out);
    });
}

void fnNumText(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        // Integers are written with to_chars (24 bytes hold any int64) and floats go through
        // formatNumber. Text is parsed as a number first, so 'abc' raises ORA-01722 and does not
        // echo back.
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            sqlite3_result_null(c);
            return;
        case SQLITE_INTEGER: {
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(argv[0]));
            sqlite3_result_text(c, buf, int(r.ptr - buf), SQLITE_TRANSIENT);
            return;
        }
        case SQLITE_FLOAT:
            resultText(c, formatNumber(sqlite3_value_double(argv[0])));
            return;
        default:
            break;
        }
        Num n;
        if (!argNum(argv[0], n)) {
            sqlite3_result_null(c);
            return;
        }
        resultText(c, n.decimal().toOracleText());
    });
}

void fnToCharDate(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        DateTime d;
        // A NULL date or a NULL format gives NULL. Without a format the session's NLS_DATE_FORMAT
        // is used. A third argument, when registered, is never read.
        if (!argDate(c, argv[0], d) || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(c);
            return;
        }
        const std::string_view fmt =
            argc > 1 ? rawText(argv[1]) : std::string_view(session(c)->nlsDateFormat);
        resultText(c, formatDate(d, fmt));
    });
}

void fnToCharNum(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        // With one argument this is plain number-to-text. With a format, a NULL format or NULL
        // number gives NULL and the number is rendered through formatNumberModel. A third argument
        // is never read.
        if (argc < 2) {
            fnNumText(c, 1, argv);
            return;
        }
        Decimal d;
        if (isNull(argv[1]) || !argDecimal(argv[0], d)) {
            sqlite3_result_null(c);
            return;
        }
        resultText(c, formatNumberModel(d, rawText(argv[1])));
    });
}

// TO_CHAR when the translator cannot tell the argument's type (binds): dates by
// subtype or canonical form, numbers, and text unchanged.
void fnToChar(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_NULL) {
            sqlite3_result_null(c);
            return;
        }
        // Text in canonical date form takes the date route. Any other text with a format must
        // parse as a number, or ORA-01722 is raised. Text without a format comes back unchanged.
        // Numbers and RAW fall through to fnToCharNum.
        if (type == SQLITE_TEXT) {
            DateTime d;
            const std::string_view t = rawText(argv[0]);
            if (parseCanonical(t, d)) {
                fnToCharDate(c, argc, argv);
                return;
            }
            Decimal dec;
            if (argc < 2 || !Decimal::parse(t, dec)) {
                if (argc > 1)
                    throw oraError(1722);
                resultText(c, t);
                return;
            }
        }
        fnToCharNum(c, argc, argv);
    });
}

// The dictionary's TIMESTAMP text ('yyyy-mm-dd:hh24:mi:ss') read back with its own
// format: the browser converts it on every row of its object list.
bool timestampText(std::string_view t, std::string_view fmt, DateTime &d)
{
    static constexpr std::string_view kFormat = "yyyy-mm-dd:hh24:mi:ss";
    // The format match ignores case, and the text must be exactly 19 bytes. Text rejected here is
    // not an error: fnToDate then hands it to parseDate. This is a shortcut, not a narrower rule.
    if (fmt.size() != kFormat.size() || t.size() != 19)
        return false;
    for (size_t i = 0; i < fmt.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(fmt[i])) != kFormat[i])
            return false;
    int v[6];
    // Start offsets of year, month, day, hour, minute and second; the year takes four digits and
    // the rest two. The byte after year and month must be '-', and after day, hour and minute ':'.
    // The seconds end the text, so nothing is checked after them.
    static constexpr int kAt[6] = {0, 5, 8, 11, 14, 17};
    for (int k = 0; k < 6; ++k) {
        const size_t at = size_t(kAt[k]), len = k == 0 ? 4 : 2;
        int n = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            n = n * 10 + (t[i] - '0');
        }
        if (at + len < 19 && t[at + len] != (k < 2 ? '-' : ':'))
            return false;
        v[k] = n;
    }
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Rejects year 0, months outside 1 to 12 and days past the month's end; February gets a 29th
    // only when isLeapYear says so. Hours, minutes and seconds above 23, 59 and 59 are rejected
    // too.
    if (v[0] < 1 || v[1] < 1 || v[1] > 12 || v[2] < 1 ||
        v[2] > kDays[v[1] - 1] + (v[1] == 2 && isLeapYear(v[0]) ? 1 : 0) || v[3] > 23 ||
        v[4] > 59 || v[5] > 59)
        return false;
    d = DateTime{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

void fnToDate(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        std::string buf;
        std::string_view t;
        // NULL or empty text, or a NULL format, gives NULL. Number arguments arrive as their
        // default text through argText.
        if (!argText(c, argv[0], buf, t) || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(c);
            return;
        }
        const std::string_view fmt =
            argc > 1 ? rawText(argv[1]) : std::string_view(session(c)->nlsDateFormat);
        DateTime quick;
        // The shortcut is tried before parseDate and answers only for text that exactly matches
        // the dictionary's shape.
        if (timestampText(t, fmt, quick)) {
            resultDate(c, quick);
            return;
        }
        resultDate(c, parseDate(t, fmt));
    });
}

void fnTextToDate(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        // A value already tagged as a date is returned as it is, and the tag is set again on the
        // result. This spares implicit conversion of a date value a format-and-parse round trip.
        if (sqlite3_value_subtype(argv[0]) == kDateSubtype) {
            sqlite3_result_value(c, argv[0]);
            sqlite3_result_subtype(c, kDateSubtype);
            return;
        }
        DateTime d;
        const int type = sqlite3_value_type(argv[0]);
        // Other non-empty values are read as text, with numbers in their default form, and parsed
        // with the session date format.
        if (type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) == 0)) {
            sqlite3_result_null(c);
            return;
        }
        std::string buf;
        std::string_view t;
        argText(c, argv[0], buf, t);
        resultDate(c, parseDate(t, session(c)->nlsDateFormat));
    });
}

void fnToNumber(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_NULL || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(c);
            return;
        }
        // Numbers pass through unchanged even when a format is given; the format is then unused.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            sqlite3_result_value(c, argv[0]);
            return;
        }
        const std::string_view t = rawText(argv[0]);
        if (t.empty()) {
            sqlite3_result_null(c);
            return;
        }
        // With a format the text goes through parseNumberModel, without one through toNumber.
        // Either result is stored in the narrowest exact form by resultDecimal.
        resultDecimal(c, argc > 1 ? parseNumberModel(t, rawText(argv[1])) : toNumber(t));
    });
}

// ---- dates ---------------------------------------------------------------------------

void fnDateAdd(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        DateTime d;
        Num n;
        if (!argDate(c, argv[0], d) || !argNum(argv[1], n)) {
            sqlite3_result_null(c);
            return;
        }
        // Fractional day counts are passed to addDays as doubles; integer counts take the exact
        // int64 value converted to double.
        resultDate(c, n.kind == Num::Int ? addDays(d, double(n.i)) : addDays(d, n.toDouble()));
    });
}

// Seconds between two dates as a NUMBER of days, exact as Oracle computes it.
void resultDays(Ctx *c, int64_t seconds)
{
    // Whole days stay INTEGER. Otherwise the division is exact in Decimal: 129600 seconds gives
    // 1.5, and 3600 seconds gives one twenty-fourth of a day.
    if (seconds % 86400 == 0)
        sqlite3_result_int64(c, seconds / 86400);
    else
        resultDecimal(c, Decimal::fromInt(seconds) / Decimal::fromInt(86400));
}

int64_t secondsBetween(const DateTime &a, const DateTime &b)
{
    // Multiplying daysBetween by 86400 and rounding to the nearest second drops floating error
    // before resultDays divides exactly.
    return std::llround(daysBetween(a, b) * 86400.0);
}

void fnDateDiff(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        DateTime a, b;
        if (!argDate(c, argv[0], a) || !argDate(c, argv[1], b)) {
            sqlite3_result_null(c);
            return;
        }
        resultDays(c, secondsBetween(a, b));
    });
}

void fnSysdate(Ctx *c, int, Val **)
{
    // Registered without SQLITE_DETERMINISTIC, so SQLite does not treat the current time as a
    // constant it may reuse.
    guarded(c, [&] { resultDate(c, now()); });
}

void fnRoundDate(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        DateTime d;
        if (!argDate(c, argv[0], d) || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(c);
            return;
        }
        // The default unit "DD" rounds to the day, as Oracle's one-argument ROUND(date) does.
        resultDate(c, roundDate(d, argc > 1 ? rawText(argv[1]) : std::string_view("DD")));
    });
}

void fnTruncDate(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        DateTime d;
        if (!argDate(c, argv[0], d) || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(c);
            return;
        }
        resultDate(c, truncDate(d, argc > 1 ? rawText(argv[1]) : std::string_view("DD")));
    });
}

void fnAddMonths(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        DateTime d;
        int64_t n = 0;
        if (!argDate(c, argv[0], d) || !argInt(argv[1], n)) {
            sqlite3_result_null(c);
            return;
        }
        // Counts beyond ±200000 months raise ORA-01841 at once, before the count is narrowed to
        // int for addMonths.
        if (n > 200000 || n < -200000)
            throw oraError(1841);
        resultDate(c, addMonths(d, int(n)));
    });
}

void fnMonthsBetween(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        DateTime a, b;
        if (!argDate(c, argv[0], a) || !argDate(c, argv[1], b)) {
            sqlite3_result_null(c);
            return;
        }
        // BC years are negative with no year 0, so adding 1 to a negative year makes the count
        // continuous. For example, 1 BC becomes 0, and the last month of 1 BC to the first month
        // of AD 1 is one month.
        const int ya = a.year < 0 ? a.year + 1 : a.year;
        const int yb = b.year < 0 ? b.year + 1 : b.year;
        const int64_t months = int64_t(ya - yb) * 12 + (a.month - b.month);
        const bool lastA = a.day == daysInMonth(a.year, a.month);
        const bool lastB = b.day == daysInMonth(b.year, b.month);
        // The same day of month, or the last day of both months, gives a whole number. So the last
        // day of a 31-day month against the last day of February is exactly one month.
        if (a.day == b.day || (lastA && lastB)) {
            sqlite3_result_int64(c, months);
            return;
        }
        // The rest counts in days of a 31-day month, time of day included.
        const int64_t seconds = int64_t(a.day - b.day) * 86400 + (a.hour - b.hour) * 3600 +
                                (a.minute - b.minute) * 60 + (a.second - b.second);
        // Example: day 15 against day 1 of the previous month, at equal times, gives months 1 and
        // seconds 14 × 86400, so the result is 1 + 14/31.
        resultDecimal(c, Decimal::fromInt(months) +
                             Decimal::fromInt(seconds) / Decimal::fromInt(31 * 86400));
    });
}

void fnLastDay(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        DateTime d;
        if (!argDate(c, argv[0], d)) {
            sqlite3_result_null(c);
            return;
        }
        resultDate(c, lastDay(d));
    });
}

void fnNextDay(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        DateTime d;
        if (!argDate(c, argv[0], d) || isNull(argv[1])) {
            sqlite3_result_null(c);
            return;
        }
        resultDate(c, nextDay(d, rawText(argv[1])));
    });
}

void fnExtract(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        // Only YEAR, MONTH and DAY are supported; any other field raises ORA-30076. That check
        // comes after reading the date, so a NULL date gives NULL even for an unsupported field.
        const std::string part = upperAscii(rawText(argv[0]));
        DateTime d;
        if (!argDate(c, argv[1], d)) {
            sqlite3_result_null(c);
            return;
        }
        if (part == "YEAR")
            sqlite3_result_int64(c, d.year);
        else if (part == "MONTH")
            sqlite3_result_int64(c, d.month);
        else if (part == "DAY")
            sqlite3_result_int64(c, d.day);
        else
            throw oraError(30076);
    });
}

// ---- strings -------------------------------------------------------------------------

void pad(Ctx *c, int argc, Val **argv, bool left)
{
    guarded(c, [&] {
        std::string sbuf, pbuf;
        std::string_view s, p = " ";
        int64_t n = 0;
        // NULL text, a NULL or non-positive length, or a NULL or empty pad text gives NULL. The
        // pad defaults to one space, and the length is capped at 32767.
        if (!argText(c, argv[0], sbuf, s) || !argInt(argv[1], n) || n <= 0 ||
            (argc > 2 && !argText(c, argv[2], pbuf, p))) {
            sqlite3_result_null(c);
            return;
        }
        if (n > 32767)
            n = 32767;
        // Lengths count characters; all-ASCII input skips building the offset table.
        const bool ascii = isAsciiText(s) && isAsciiText(p);
        const int64_t len = ascii ? int64_t(s.size()) : charCount(s);
        std::string out;
        // Text already n characters or longer is cut to its first n characters, for LPAD and RPAD
        // alike.
        if (len >= n) {
            if (ascii) {
                out.assign(s.substr(0, size_t(n)));
            } else {
                const std::vector<size_t> st = charStarts(s);
                out.assign(s.substr(0, st[size_t(n)]));
            }
            resultText(c, out);
            return;
        }
        // Example: LPAD('abc', 7, 'xy') needs four pad characters, x y x y, giving "xyxyabc"; RPAD
        // gives "abcxyxy". The pad text is non-empty here, so the modulo never divides by zero.
        const std::vector<std::string_view> padChars = chars(p);
        std::string fill;
        for (int64_t k = 0; k < n - len; ++k)
            fill += padChars[size_t(k) % padChars.size()];
        out = left ? fill + std::string(s) : std::string(s) + fill;
        resultText(c, out);
    });
}

void fnLpad(Ctx *c, int argc, Val **argv)
{
    pad(c, argc, argv, true);
}
void fnRpad(Ctx *c, int argc, Val **argv)
{
    pad(c, argc, argv, false);
}

// Bit flags: Both is Leading | Trailing, so trimSet tests each side with &.
enum TrimSide { Leading = 1, Trailing = 2, Both = 3 };

std::string_view trimSet(std::string_view s, const std::vector<std::string_view> &set, int side)
{
    // Removes whole characters from the chosen ends while they belong to set, comparing complete
    // UTF-8 sequences. The result is a view into the caller's text.
    if (side & Leading) {
        while (!s.empty()) {
            const size_t n = std::min(charBytes(static_cast<unsigned char>(s[0])), s.size());
            if (!inSet(s.substr(0, n), set))
                break;
            s.remove_prefix(n);
        }
    }
    if (side & Trailing) {
        while (!s.empty()) {
            size_t start = s.size() - 1;
            // Walks back over continuation bytes to find where the last character starts.
            while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
                --start;
            if (!inSet(s.substr(start), set))
                break;
            s.remove_suffix(s.size() - start);
        }
    }
    return s;
}

void trimFn(Ctx *c, int argc, Val **argv, int side)
{
    guarded(c, [&] {
        std::string sbuf, setbuf;
        std::string_view s, set = " ";
        // The set defaults to one space; a NULL or empty set gives NULL. Example: RTRIM('xxabcyx',
        // 'xy') gives "xxabc".
        if (!argText(c, argv[0], sbuf, s) || (argc > 1 && !argText(c, argv[1], setbuf, set))) {
            sqlite3_result_null(c);
            return;
        }
        resultText(c, trimSet(s, chars(set), side));
    });
}

void fnLtrim(Ctx *c, int argc, Val **argv)
{
    trimFn(c, argc, argv, Leading);
}
void fnRtrim(Ctx *c, int argc, Val **argv)
{
    trimFn(c, argc, argv, Trailing);
}
void fnTrim(Ctx *c, int, Val **argv)
{
    // One-argument TRIM trims spaces on both sides; passing argc 1 keeps argv[1] from being read.
    trimFn(c, 1, argv, Both);
}

// TRIM(LEADING|TRAILING|BOTH ch FROM s): mode, ch, s.
void fnTrimEx(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        const std::string mode = upperAscii(rawText(argv[0]));
        std::string chbuf, sbuf;
        std::string_view ch, s;
        if (!argText(c, argv[1], chbuf, ch) || !argText(c, argv[2], sbuf, s)) {
            sqlite3_result_null(c);
            return;
        }
        const std::vector<std::string_view> set = chars(ch);
        // The trim character must be exactly one character, which may be multibyte; otherwise
        // ORA-30001 is raised. A NULL character or source gives NULL before this check.
        if (set.size() != 1)
            throw oraError(30001);
        // Modes match by full word or by initial. Anything else, BOTH included, trims both sides.
        const int side = (mode == "LEADING" || mode == "L")    ? Leading
                         : (mode == "TRAILING" || mode == "T") ? Trailing
                                                               : Both;
        resultText(c, trimSet(s, set, side));
    });
}

// Mode 0 uppercases, 1 lowercases and 2 is INITCAP. Only ASCII letters change case. Bytes at or
// above 0x80 are kept but count as word characters, so a letter right after them does not start a
// word. Example: INITCAP('hELLO wORLD-x1y') gives "Hello World-X1y".
void caseFn(Ctx *c, Val **argv, int mode)
{
    guarded(c, [&] {
        std::string buf;
        std::string_view s;
        if (!argText(c, argv[0], buf, s)) {
            sqlite3_result_null(c);
            return;
        }
        std::string out(s);
        bool wordStart = true;
        for (char &ch : out) {
            const bool lower = ch >= 'a' && ch <= 'z';
            const bool upper = ch >= 'A' && ch <= 'Z';
            const bool alnum = lower || upper || (ch >= '0' && ch <= '9') ||
                               static_cast<unsigned char>(ch) >= 0x80;
            const bool toUpper = mode == 0 || (mode == 2 && wordStart);
            if (toUpper && lower)
                ch = char(ch - 32);
            else if (!toUpper && upper)
                ch = char(ch + 32);
            wordStart = !alnum;
        }
        resultText(c, out);
    });
}

void fnUpper(Ctx *c, int, Val **argv)
{
    caseFn(c, argv, 0);
}
void fnLower(Ctx *c, int, Val **argv)
{
    caseFn(c, argv, 1);
}
void fnInitcap(Ctx *c, int, Val **argv)
{
    caseFn(c, argv, 2);
}

void fnSubstr(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        std::string buf;
        std::string_view s;
        int64_t pos = 0, len = 0;
        if (!argText(c, argv[0], buf, s) || !argInt(argv[1], pos) ||
            (argc > 2 && !argInt(argv[2], len))) {
            sqlite3_result_null(c);
            return;
        }
        const bool ascii = isAsciiText(s);
        std::vector<size_t> starts;
        if (!ascii)
            starts = charStarts(s);
        const int64_t n = ascii ? int64_t(s.size()) : int64_t(starts.size()) - 1;
        // Positions count characters. Zero counts as 1 and negatives count back from the end. A
        // start outside the text, or a length below 1, gives NULL, and lengths past the end are
        // cut. Example: SUBSTR('hello', -3, 2) has n 5, pos 3, count min(3, 2) = 2, giving "ll".
        if (pos == 0)
            pos = 1;
        if (pos < 0)
            pos = n + pos + 1;
        if (pos < 1 || pos > n || (argc > 2 && len < 1)) {
            sqlite3_result_null(c);
            return;
        }
        int64_t count = n - pos + 1;
        if (argc > 2 && len < count)
            count = len;
        const size_t from = ascii ? size_t(pos - 1) : starts[size_t(pos - 1)];
        // For non-ASCII text, starts has n + 1 entries, so the index pos - 1 + count, at most n,
        // is always in range.
        const size_t to = ascii ? size_t(pos - 1 + count) : starts[size_t(pos - 1 + count)];
        resultText(c, s.substr(from, to - from));
    });
}

void fnInstr(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        std::string sbuf, subbuf;
        std::string_view s, sub;
        int64_t pos = 1, occ = 1;
        if (!argText(c, argv[0], sbuf, s) || !argText(c, argv[1], subbuf, sub) ||
            (argc > 2 && !argInt(argv[2], pos)) || (argc > 3 && !argInt(argv[3], occ))) {
            sqlite3_result_null(c);
            return;
        }
        // A non-positive occurrence raises ORA-01428 naming it, and a start of 0 always answers 0.
        if (occ <= 0)
            throw oraError(1428, {std::to_string(occ)});
        if (pos == 0) {
            sqlite3_result_int64(c, 0);
            return;
        }
        const std::vector<size_t> starts = charStarts(s);
        const int64_t n = int64_t(starts.size()) - 1;
        // Matches are compared as bytes at character starts, so none begins inside a multibyte
        // character. Overlapping matches count, because the scan moves one character at a time.
        auto matchAt = [&](int64_t charIndex) {
            const size_t b = starts[size_t(charIndex)];
            return s.size() - b >= sub.size() && s.compare(b, sub.size(), sub) == 0;
        };
        // Example: INSTR('abab', 'ab', 1, 2) matches at k 0 and k 2, giving 3. With start -1 the
        // scan begins at the last character and moves left: k 3 fails and k 2 matches, giving 3.
        int64_t found = 0;
        if (pos > 0) {
            for (int64_t k = pos - 1; k < n; ++k) {
                if (matchAt(k) && ++found == occ) {
                    sqlite3_result_int64(c, k + 1);
                    return;
                }
            }
        } else {
            for (int64_t k = n + pos; k >= 0; --k) {
                if (k < n && matchAt(k) && ++found == occ) {
                    sqlite3_result_int64(c, k + 1);
                    return;
                }
            }
        }
        sqlite3_result_int64(c, 0);
    });
}

void fnLength(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        std::string buf;
        std::string_view s;
        if (!argText(c, argv[0], buf, s)) {
            sqlite3_result_null(c);
            return;
        }
        // Counts characters of the text form, so numbers and dates are measured as they would be
        // displayed.
        sqlite3_result_int64(c, charCount(s));
    });
}

void fnLengthb(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        // RAW is measured in bytes, and an empty RAW counts as NULL.
        if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
            const int n = sqlite3_value_bytes(argv[0]);
            if (n == 0)
                sqlite3_result_null(c);
            else
                sqlite3_result_int64(c, n);
            return;
        }
        std::string buf;
        std::string_view s;
        if (!argText(c, argv[0], buf, s)) {
            sqlite3_result_null(c);
            return;
        }
        sqlite3_result_int64(c, int64_t(s.size()));
    });
}

void fnReplace(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        std::string sbuf, fbuf, tbuf;
        std::string_view s, from, to;
        if (!argText(c, argv[0], sbuf, s)) {
            sqlite3_result_null(c);
            return;
        }
        // A NULL or empty search string returns the source unchanged. That also keeps find from
        // getting an empty pattern, which would match at the same position forever.
        if (!argText(c, argv[1], fbuf, from)) {
            resultText(c, s);
            return;
        }
        // A missing, NULL or empty replacement leaves to empty, so matches are deleted. Example:
        // REPLACE('banana', 'an') gives "ba".
        if (argc > 2)
            argText(c, argv[2], tbuf, to);
        std::string out;
        out.reserve(s.size());
        size_t i = 0;
        while (true) {
            const size_t k = s.find(from, i);
            if (k == std::string_view::npos)
                break;
            out.append(s.substr(i, k - i));
            out.append(to);
            i = k + from.size();
        }
        out.append(s.substr(i));
        resultText(c, out);
    });
}

void fnTranslate(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        std::string sbuf, fbuf, tbuf;
        std::string_view s, from, to;
        if (!argText(c, argv[0], sbuf, s) || !argText(c, argv[1], fbuf, from) ||
            !argText(c, argv[2], tbuf, to)) {
            sqlite3_result_null(c);
            return;
        }
        // The first match in from chooses the replacement at the same position in to. Characters
        // of from with no counterpart in to are dropped. Example: TRANSLATE('abcd', 'ab', 'x')
        // gives "xcd". An empty to gives NULL through argText.
        const std::vector<std::string_view> f = chars(from), t = chars(to);
        std::string out;
        out.reserve(s.size());
        for (std::string_view ch : chars(s)) {
            size_t k = 0;
            while (k < f.size() && f[k] != ch)
                ++k;
            if (k == f.size())
                out.append(ch);
            else if (k < t.size())
                out.append(t[k]);
        }
        resultText(c, out);
    });
}

void fnChr(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        int64_t n = 0;
        if (!argInt(argv[0], n)) {
            sqlite3_result_null(c);
            return;
        }
        // The code must fit in four bytes, or ORA-01428 is raised naming it.
        if (n < 0 || n > 0xFFFFFFFFLL)
            throw oraError(1428, {std::to_string(n)});
        // The character whose encoding in the database character set is n.
        char buf[4];
        int len = 0;
        // Emits the bytes of n from high to low, skipping leading zero bytes but always keeping
        // the lowest. So 65 gives 0x41, 0xC3A9 gives 0xC3 0xA9, and 0 gives a single zero byte.
        for (int shift = 24; shift >= 0; shift -= 8) {
            const int byte = int((n >> shift) & 0xFF);
            if (byte || len || shift == 0)
                buf[len++] = char(byte);
        }
        sqlite3_result_text(c, buf, len, SQLITE_TRANSIENT);
    });
}

void fnAscii(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        std::string buf;
        std::string_view s;
        if (!argText(c, argv[0], buf, s)) {
            sqlite3_result_null(c);
            return;
        }
        // Reverses CHR: the first character's bytes read as a big-endian number, so 0xC3 0xA9
        // gives 50089. The text is non-empty here because argText succeeded.
        const size_t n = std::min(charBytes(static_cast<unsigned char>(s[0])), s.size());
        int64_t code = 0;
        for (size_t k = 0; k < n; ++k)
            code = code * 256 + static_cast<unsigned char>(s[k]);
        sqlite3_result_int64(c, code);
    });
}

// Text read as RAW: hex digits, an odd count taking a leading zero nibble.
std::string rawFromHex(std::string_view s)
{
    auto nibble = [](char ch) {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        throw oraError(1465);
    };
    std::string out;
    size_t i = 0;
    // An odd digit count makes the first digit a byte of its own, so "ABC" gives 0x0A 0xBC. Any
    // non-hex character raises ORA-01465.
    if (s.size() % 2) {
        out += char(nibble(s[0]));
        i = 1;
    }
    for (; i < s.size(); i += 2)
        out += char(nibble(s[i]) * 16 + nibble(s[i + 1]));
    return out;
}

void fnHexToRaw(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        // RAW input is already binary and is returned unchanged.
        if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
            sqlite3_result_value(c, argv[0]);
            return;
        }
        std::string buf;
        std::string_view s;
        if (!argText(c, argv[0], buf, s)) {
            sqlite3_result_null(c);
            return;
        }
        const std::string raw = rawFromHex(s);
        sqlite3_result_blob(c, raw.data(), int(raw.size()), SQLITE_TRANSIENT);
    });
}

void fnRawToHex(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        std::string buf;
        std::string_view s;
        // RAW input is shown as hex, and an empty RAW gives NULL.
        if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
            buf = hexOf(argv[0]);
            if (buf.empty())
                sqlite3_result_null(c);
            else
                resultText(c, buf);
            return;
        }
        if (!argText(c, argv[0], buf, s)) {
            sqlite3_result_null(c);
            return;
        }
        // Text given for RAW goes through HEXTORAW first, so bad digits fail.
        const std::string raw = rawFromHex(s);
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char b : raw) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        resultText(c, out);
    });
}

// LIKE with Oracle's rules: case-sensitive, % and _ over characters, optional escape.
struct LikePattern
{
    // Lit matches its stored character exactly, One is _ (any one character) and Many is % (any
    // run, including none).
    enum Kind { Lit, One, Many };
    struct Unit
    {
        Kind kind;
        std::string text; // one character for Lit
    };
    std::vector<Unit> units;
};

LikePattern compileLike(std::string_view pattern, std::optional<std::string_view> escape)
{
    LikePattern p;
    const std::vector<std::string_view> cs = chars(pattern);
    // Consecutive % signs fold into one Many, so backtracking has a single point to return to. An
    // escape must be followed by %, _ or the escape itself, which then match literally. Anything
    // else, including an escape at the end, raises ORA-01424.
    for (size_t i = 0; i < cs.size(); ++i) {
        const std::string_view ch = cs[i];
        if (escape && ch == *escape) {
            if (i + 1 >= cs.size() ||
                (cs[i + 1] != "%" && cs[i + 1] != "_" && cs[i + 1] != *escape))
                throw oraError(1424);
            ++i;
            p.units.push_back({LikePattern::Lit, std::string(cs[i])});
        } else if (ch == "%") {
            if (p.units.empty() || p.units.back().kind != LikePattern::Many)
                p.units.push_back({LikePattern::Many, {}});
        } else if (ch == "_") {
            p.units.push_back({LikePattern::One, {}});
        } else {
            p.units.push_back({LikePattern::Lit, std::string(ch)});
        }
    }
    return p;
}

// Wildcard matching that backtracks only to the last %: linear in the text for
// each pattern unit, whatever the pattern.
bool likeMatch(const LikePattern &p, std::string_view s)
{
    const std::vector<LikePattern::Unit> &u = p.units;
    auto charLen = [&](size_t at) {
        return std::min(charBytes(static_cast<unsigned char>(s[at])), s.size() - at);
    };
    size_t pi = 0, si = 0;
    // starP is the latest % seen and starS the text position it has absorbed up to. On a mismatch,
    // matching restarts just after that % with one more character absorbed. Trace for 'a%c' on
    // "abc": a matches; % records starS 1; c fails on b, so % absorbs b and c matches; all units
    // are used.
    size_t starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < u.size() && u[pi].kind == LikePattern::One) {
            si += charLen(si);
            ++pi;
        } else if (pi < u.size() && u[pi].kind == LikePattern::Lit &&
                   s.compare(si, u[pi].text.size(), u[pi].text) == 0) {
            si += u[pi].text.size();
            ++pi;
        } else if (pi < u.size() && u[pi].kind == LikePattern::Many) {
            starP = pi++;
            starS = si;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            starS += charLen(starS);
            si = starS;
        } else {
            return false;
        }
    }
    // Trailing % units match the empty rest of the text.
    while (pi < u.size() && u[pi].kind == LikePattern::Many)
        ++pi;
    return pi == u.size();
}

void deleteLike(void *p)
{
    delete static_cast<LikePattern *>(p);
}

void fnLike(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        std::string sbuf, pbuf, ebuf;
        std::string_view s, pattern, esc;
        const bool hasS = argText(c, argv[0], sbuf, s);
        if (!hasS || !argText(c, argv[1], pbuf, pattern) ||
            (argc > 2 && !argText(c, argv[2], ebuf, esc))) {
            sqlite3_result_null(c);
            return;
        }
        // The pattern is usually constant: compile it once per statement.
        auto *compiled = static_cast<LikePattern *>(sqlite3_get_auxdata(c, 1));
        // With an escape, the pattern is compiled for this call alone and never cached.
        if (!compiled || argc > 2) {
            std::optional<std::string_view> escape;
            if (argc > 2) {
                // The escape must be exactly one character, or ORA-01425 is raised.
                if (chars(esc).size() != 1)
                    throw oraError(1425);
                escape = esc;
            }
            auto *fresh = new LikePattern(compileLike(pattern, escape));
            if (argc > 2) {
                const bool m = likeMatch(*fresh, s);
                delete fresh;
                sqlite3_result_int(c, m);
                return;
            }
            // From here SQLite owns fresh and frees it through deleteLike, possibly at once. So it
            // is not deleted here, and it is fetched again instead of being used directly.
            sqlite3_set_auxdata(c, 1, fresh, deleteLike);
            compiled = static_cast<LikePattern *>(sqlite3_get_auxdata(c, 1));
            if (!compiled) {
                // SQLite dropped it (pattern not constant): match with a local copy.
                const LikePattern local = compileLike(pattern, std::nullopt);
                sqlite3_result_int(c, likeMatch(local, s));
                return;
            }
        }
        sqlite3_result_int(c, likeMatch(*compiled, s));
    });
}

// ---- numbers -------------------------------------------------------------------------

void fnRoundNum(Ctx *c, int argc, Val **argv, bool round)
{
    guarded(c, [&] {
        Num n;
        int64_t places = 0;
        if (!argNum(argv[0], n) || (argc > 1 && !argInt(argv[1], places))) {
            sqlite3_result_null(c);
            return;
        }
        // An integer rounded or truncated to zero or more places is unchanged. Negative places, as
        // in ROUND(1234, -2), go through Decimal with the count clamped to ±1000.
        if (n.kind == Num::Int && places >= 0) {
            sqlite3_result_int64(c, n.i);
            return;
        }
        places = std::clamp<int64_t>(places, -1000, 1000);
        const Decimal d = n.decimal();
        resultDecimal(c, round ? d.round(int(places)) : d.trunc(int(places)));
    });
}

void fnRound(Ctx *c, int argc, Val **argv)
{
    fnRoundNum(c, argc, argv, true);
}
void fnTrunc(Ctx *c, int argc, Val **argv)
{
    fnRoundNum(c, argc, argv, false);
}

bool twoNums(Val **argv, Num &a, Num &b)
{
    // Uses & rather than &&, so the second argument is checked even when the first is NULL, and a
    // bad one still raises its error.
    return argNum(argv[0], a) & argNum(argv[1], b);
}

void fnMod(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num a, b;
        if (!twoNums(argv, a, b)) {
            sqlite3_result_null(c);
            return;
        }
        if (a.kind == Num::Int && b.kind == Num::Int) {
            // MOD by zero returns the dividend, as Oracle does. A divisor of -1 always leaves 0
            // and is answered directly, since INT64_MIN % -1 overflows in C++. The remainder keeps
            // the dividend's sign: MOD(-7, 3) is -1.
            if (b.i == 0)
                sqlite3_result_int64(c, a.i);
            else if (b.i == -1)
                sqlite3_result_int64(c, 0);
            else
                sqlite3_result_int64(c, a.i % b.i);
            return;
        }
        resultDecimal(c, a.decimal().mod(b.decimal()));
    });
}

std::string numText(const Num &n)
{
    return n.decimal().toOracleText();
}

Decimal decimalSqrt(const Decimal &v)
{
    if (v.isZero())
        return v;
    // Newton steps from the double estimate; three double the 15 digits past 40.
    Decimal x = Decimal::fromDouble(std::sqrt(v.toDouble()));
    // A tiny value can give a zero double estimate, and each Newton step divides by x, so the
    // start moves to 1.
    if (x.isZero())
        x = Decimal::fromInt(1);
    const Decimal two = Decimal::fromInt(2);
    for (int k = 0; k < 4; ++k)
        x = (x + v / x) / two;
    return toNumberPrecision(x);
}

void fnPower(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num a, b;
        if (!twoNums(argv, a, b)) {
            sqlite3_result_null(c);
            return;
        }
        const Decimal base = a.decimal();
        const Decimal expo = b.decimal();
        int64_t e = 0;
        // Integer exponents within ±1000 are exact, by repeated squaring. For 2^5: k 5 sets result
        // 2 and squares x to 4; k 2 squares x to 16; k 1 gives result 32. A negative exponent
        // takes the reciprocal afterwards, and zero raised to a negative power raises ORA-01428.
        if (expo.isInteger() && expo.toInt64(e) && e >= -1000 && e <= 1000) {
            if (base.isZero() && e < 0)
                throw oraError(1428, {numText(a)});
            Decimal result = Decimal::fromInt(1), x = base;
            for (int64_t k = e < 0 ? -e : e; k > 0; k >>= 1) {
                if (k & 1)
                    result = result * x;
                if (k > 1)
                    x = x * x;
            }
            if (e < 0)
                result = Decimal::fromInt(1) / result;
            resultDecimal(c, result);
            return;
        }
        // Other exponents go through doubles. A negative base has no real result and raises
        // ORA-01428, and overflow to infinity raises ORA-01426.
        if (base.isNegative())
            throw oraError(1428, {numText(a)});
        const double r = std::pow(a.toDouble(), b.toDouble());
        if (!std::isfinite(r))
            throw oraError(1426);
        resultDecimal(c, Decimal::fromDouble(r));
    });
}

void fnSqrt(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num a;
        if (!argNum(argv[0], a)) {
            sqlite3_result_null(c);
            return;
        }
        const Decimal v = a.decimal();
        // A negative argument raises ORA-01428 naming the value.
        if (v.isNegative())
            throw oraError(1428, {numText(a)});
        resultDecimal(c, decimalSqrt(v));
    });
}

void fnSign(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num a;
        if (!argNum(argv[0], a)) {
            sqlite3_result_null(c);
            return;
        }
        int s = 0;
        if (a.kind == Num::Int)
            s = (a.i > 0) - (a.i < 0);
        else if (a.kind == Num::Real)
            s = (a.d > 0) - (a.d < 0);
        else
            s = a.dec.isZero() ? 0 : a.dec.isNegative() ? -1 : 1;
        sqlite3_result_int(c, s);
    });
}

void fnAbs(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num a;
        if (!argNum(argv[0], a)) {
            sqlite3_result_null(c);
            return;
        }
        // INT64_MIN has no positive int64 counterpart, so it goes through Decimal like decimal
        // text.
        if (a.kind == Num::Int && a.i != INT64_MIN)
            sqlite3_result_int64(c, a.i < 0 ? -a.i : a.i);
        else if (a.kind == Num::Real)
            sqlite3_result_double(c, std::fabs(a.d));
        else
            resultDecimal(c, a.decimal().abs());
    });
}

void ceilFloor(Ctx *c, Val **argv, bool ceil)
{
    guarded(c, [&] {
        Num a;
        if (!argNum(argv[0], a)) {
            sqlite3_result_null(c);
            return;
        }
        // An integer is its own ceiling and floor.
        if (a.kind == Num::Int) {
            sqlite3_result_int64(c, a.i);
            return;
        }
        const Decimal d = a.decimal();
        resultDecimal(c, ceil ? d.ceil() : d.floor());
    });
}

void fnCeil(Ctx *c, int, Val **argv)
{
    ceilFloor(c, argv, true);
}
void fnFloor(Ctx *c, int, Val **argv)
{
    ceilFloor(c, argv, false);
}

// ora_check_number(n, p, s): NUMBER(p,s) storage. p NULL: no precision limit;
// s NULL with p: scale 0; s = -127: FLOAT(p) with p in binary digits.
void fnCheckNumber(Ctx *c, int argc, Val **argv)
{
    guarded(c, [&] {
        Num n;
        if (!argNum(argv[0], n)) {
            sqlite3_result_null(c);
            return;
        }
        int64_t p = 0, s = 0;
        // A NULL precision or scale counts as absent, since argInt returns false for NULL.
        const bool hasP = argc > 1 && argInt(argv[1], p);
        const bool hasS = argc > 2 && argInt(argv[2], s);
        // A scale of -127 marks FLOAT; without a precision it uses 126 binary digits.
        if (hasS && s == -127) {
            resultDecimal(c, fitFloat(n.decimal(), hasP ? int(p) : 126));
            return;
        }
        // With neither precision nor scale, INTEGER and REAL values are stored as given, and
        // decimal text is normalized through fitNumber.
        if (!hasP && !hasS) {
            if (n.kind == Num::Dec)
                resultDecimal(c, fitNumber(n.dec, 0, 0));
            else
                sqlite3_result_value(c, argv[0]);
            return;
        }
        // An integer with a non-negative scale fits when its digit count is at most p - s. So
        // 12345 fits NUMBER(5) but needs 5 of only 3 places in NUMBER(5,2) and raises ORA-01438.
        // The unsigned negation handles INT64_MIN without overflow.
        if (n.kind == Num::Int && s >= 0) {
            int digits = 0;
            for (uint64_t u = n.i < 0 ? uint64_t(0) - uint64_t(n.i) : uint64_t(n.i); u; u /= 10)
                ++digits;
            if (!hasP || digits <= p - s) {
                sqlite3_result_int64(c, n.i);
                return;
            }
            throw oraError(1438);
        }
        const Decimal d = n.decimal();
        // A scale without a precision just rounds to that scale. Otherwise p and s are clamped to
        // Oracle's NUMBER ranges (1 to 38 and -84 to 127) before fitNumber.
        if (!hasP)
            resultDecimal(c, d.round(int(std::clamp<int64_t>(s, -84, 127))));
        else
            resultDecimal(c, fitNumber(d, int(std::clamp<int64_t>(p, 1, 38)),
                                       int(std::clamp<int64_t>(s, -84, 127))));
    });
}

// A date operand of + and - when the translator could not tell the types.
bool dateOperand(Val *v, DateTime &d)
{
    // Only text that parses as the canonical form counts as a date; numbers and other strings do
    // not.
    return sqlite3_value_type(v) == SQLITE_TEXT && parseCanonical(rawText(v), d);
}

void arith(Ctx *c, Val **argv, char op)
{
    guarded(c, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(c);
            return;
        }
        if (op == '+' || op == '-') {
            DateTime da, db;
            const bool isDa = dateOperand(argv[0], da);
            const bool isDb = dateOperand(argv[1], db);
            // Date minus date gives days as a NUMBER. Date plus date raises ORA-00975, and number
            // minus date raises ORA-00932. Date plus or minus n, or n plus date, moves the date by
            // n days.
            if (isDa && isDb && op == '-') {
                resultDays(c, secondsBetween(da, db));
                return;
            }
            if (isDa || isDb) {
                if (isDa && isDb)
                    throw oraError(975);
                Num n;
                // The number operand is known not to be NULL, so argNum always fills n here.
                argNum(argv[isDa ? 1 : 0], n);
                if (op == '-' && isDb)
                    throw oraError(932, {"NUMBER", "DATE"});
                const double days = op == '-' ? -n.toDouble() : n.toDouble();
                resultDate(c, addDays(isDa ? da : db, days));
                return;
            }
        }
        Num a, b;
        twoNums(argv, a, b);
        // The integer fast path uses overflow-checked builtins. Division stays integral only when
        // it is exact and the divisor is not -1, since INT64_MIN / -1 overflows. So 8/2 gives 4
        // while 7/2 moves to Decimal and gives 3.5. Integer division by zero raises ORA-01476.
        if (a.kind == Num::Int && b.kind == Num::Int) {
            int64_t r = 0;
            bool overflow = false;
            switch (op) {
            case '+':
                overflow = __builtin_add_overflow(a.i, b.i, &r);
                break;
            case '-':
                overflow = __builtin_sub_overflow(a.i, b.i, &r);
                break;
            case '*':
                overflow = __builtin_mul_overflow(a.i, b.i, &r);
                break;
            default:
                if (b.i == 0)
                    throw oraError(1476);
                overflow = b.i == -1 || a.i % b.i != 0;
                if (!overflow)
                    r = a.i / b.i;
                break;
            }
            if (!overflow) {
                sqlite3_result_int64(c, r);
                return;
            }
        }
        // Mixed kinds, REAL operands and overflowed integer results are computed exactly in
        // Decimal.
        const Decimal da = a.decimal(), db = b.decimal();
        switch (op) {
        case '+':
            resultDecimal(c, da + db);
            break;
        case '-':
            resultDecimal(c, da - db);
            break;
        case '*':
            resultDecimal(c, da * db);
            break;
        default:
            resultDecimal(c, da / db);
            break;
        }
    });
}

void fnAdd(Ctx *c, int, Val **argv)
{
    arith(c, argv, '+');
}
void fnSub(Ctx *c, int, Val **argv)
{
    arith(c, argv, '-');
}
void fnMul(Ctx *c, int, Val **argv)
{
    arith(c, argv, '*');
}
void fnDiv(Ctx *c, int, Val **argv)
{
    arith(c, argv, '/');
}

int compareNums(const Num &a, const Num &b)
{
    // Same-kind pairs compare directly. Mixed kinds compare exactly through Decimal, so an INTEGER
    // beyond 2^53 is never confused with a nearby REAL.
    if (a.kind == Num::Int && b.kind == Num::Int)
        return (a.i > b.i) - (a.i < b.i);
    if (a.kind == Num::Real && b.kind == Num::Real)
        return (a.d > b.d) - (a.d < b.d);
    return a.decimal().compare(b.decimal());
}

void fnNumCmp(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num a, b;
        if (!twoNums(argv, a, b)) {
            sqlite3_result_null(c);
            return;
        }
        // Lets SQL compare numbers stored as INTEGER, REAL or decimal text by value; a NULL
        // operand gives NULL.
        sqlite3_result_int(c, compareNums(a, b));
    });
}

// Raises the Oracle error with the given number (a loop found while walking).
void fnRaise(Ctx *c, int, Val **argv)
{
    // The argument is the Oracle error number. The function only ever raises, and it is registered
    // as not deterministic.
    guarded(c, [&] { throw oraError(int(sqlite3_value_int64(argv[0]))); });
}

// One step of SYS_CONNECT_BY_PATH: the separator, then the value, which must not
// contain the separator.
void fnPathPiece(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        std::string sepBuf, valBuf;
        std::string_view sep, val;
        // A NULL separator counts as empty. A NULL value still yields the separator, and an empty
        // result becomes NULL.
        argText(c, argv[0], sepBuf, sep);
        const bool hasValue = argText(c, argv[1], valBuf, val);
        if (hasValue && !sep.empty() && val.find(sep) != std::string_view::npos)
            throw oraError(30004);
        std::string out(sep);
        if (hasValue)
            out.append(val);
        resultText(c, out);
    });
}

// A sort key whose byte order is the numeric order of int, real and decimal text
// alike: class byte, then the magnitude and digits (complemented when negative,
// with an end mark so that a longer negative sorts first).
void fnNumKey(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num n;
        if (!argNum(argv[0], n)) {
            sqlite3_result_null(c);
            return;
        }
        const Decimal d = n.decimal();
        std::string key;
        // Zero's key 0x80 sorts between negatives (class 0x40) and positives (class 0xC0). The
        // magnitude is offset by 32768 to stay unsigned and is stored high byte first. For
        // negatives, the magnitude and each digit are complemented so that larger absolute values
        // sort lower; digit '3' becomes '6'.
        if (d.isZero()) {
            key = "\x80";
        } else {
            const bool neg = d.isNegative();
            const unsigned m = unsigned(d.magnitude() + 32768);
            const unsigned mag = neg ? 0xFFFFu - m : m;
            key += char(neg ? 0x40 : 0xC0);
            key += char((mag >> 8) & 0xFF);
            key += char(mag & 0xFF);
            for (char ch : d.digits())
                key += neg ? char('9' - ch + '0') : ch;
            if (neg)
                key += char(0xFF);
        }
        sqlite3_result_blob(c, key.data(), int(key.size()), SQLITE_TRANSIENT);
    });
}

// GREATEST / LEAST(typeTag, a, b, ...): 'N' numbers, 'D' dates, 'S' strings.
bool canonicalTexts(int n, Val **argv)
{
    for (int i = 0; i < n; ++i) {
        // Accepts only 19-byte text with a digit first, '-' at index 4 and a space at index 10,
        // the shape of a canonical date with a four-digit positive year. For such texts, byte
        // order is chronological order.
        if (sqlite3_value_type(argv[i]) != SQLITE_TEXT || sqlite3_value_bytes(argv[i]) != 19)
            return false;
        const char *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
        if (t[0] < '0' || t[0] > '9' || t[4] != '-' || t[10] != ' ')
            return false;
    }
    return true;
}

void extremum(Ctx *c, int argc, Val **argv, int sign)
{
    guarded(c, [&] {
        // argv[0] is the type tag, so argc below 2 means no values at all. Any NULL value makes
        // the answer NULL.
        if (argc < 2 || anyNull(argc - 1, argv + 1)) {
            sqlite3_result_null(c);
            return;
        }
        const std::string_view tag = rawText(argv[0]);
        // A missing tag compares as strings.
        const char kind = tag.empty() ? 'S' : tag[0];
        if (kind == 'N' || kind == 'n') {
            Num best;
            int bestIndex = 1;
            argNum(argv[1], best);
            for (int i = 2; i < argc; ++i) {
                Num n;
                argNum(argv[i], n);
                // The strict comparison keeps the first of equal values. A REAL winner is returned
                // as its original value; Int and decimal text are rebuilt from best.
                if (compareNums(n, best) * sign > 0) {
                    best = n;
                    bestIndex = i;
                }
            }
            if (best.kind == Num::Dec)
                resultDecimal(c, best.dec);
            else if (best.kind == Num::Int)
                sqlite3_result_int64(c, best.i);
            else
                sqlite3_result_value(c, argv[bestIndex]);
        } else if ((kind == 'D' || kind == 'd') && canonicalTexts(argc - 1, argv + 1)) {
            // Canonical dates of positive years order as their texts.
            int bestIndex = 1;
            // The strict comparison keeps the earliest of equal dates.
            for (int i = 2; i < argc; ++i)
                if (std::strcmp(
                        reinterpret_cast<const char *>(sqlite3_value_text(argv[i])),
                        reinterpret_cast<const char *>(sqlite3_value_text(argv[bestIndex]))) *
                        sign >
                    0)
                    bestIndex = i;
            sqlite3_result_value(c, argv[bestIndex]);
            sqlite3_result_subtype(c, kDateSubtype);
        } else if (kind == 'D' || kind == 'd') {
            // Dates not in that shape are parsed and compared as DateTime, and the winner is
            // returned in canonical form.
            DateTime best;
            argDate(c, argv[1], best);
            for (int i = 2; i < argc; ++i) {
                DateTime d;
                argDate(c, argv[i], d);
                if (compareDates(d, best) * sign > 0)
                    best = d;
            }
            resultDate(c, best);
        } else {
            std::string bestBuf, buf;
            std::string_view best, t;
            argText(c, argv[1], bestBuf, best);
            // The best text is copied out, because each argText call may overwrite buf. Strings
            // compare bytewise as their text forms.
            bestBuf = std::string(best);
            for (int i = 2; i < argc; ++i) {
                argText(c, argv[i], buf, t);
                if (t.compare(bestBuf) * sign > 0)
                    bestBuf = std::string(t);
            }
            resultText(c, bestBuf);
        }
    });
}

void fnGreatest(Ctx *c, int argc, Val **argv)
{
    extremum(c, argc, argv, 1);
}
void fnLeast(Ctx *c, int argc, Val **argv)
{
    extremum(c, argc, argv, -1);
}

// ---- session -------------------------------------------------------------------------

void fnUserenv(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        const std::string p = upperAscii(rawText(argv[0]));
        FunctionContext *s = session(c);
        // SESSIONID comes from the session; the other parameters answer fixed values, and unknown
        // ones raise ORA-02003.
        if (p == "SESSIONID")
            sqlite3_result_int64(c, s->sid);
        else if (p == "TERMINAL")
            resultText(c, "pts/0");
        else if (p == "LANGUAGE")
            resultText(c, "AMERICAN_AMERICA.AL32UTF8");
        else if (p == "LANG")
            resultText(c, "US");
        else if (p == "ISDBA")
            resultText(c, "FALSE");
        else if (p == "INSTANCE")
            sqlite3_result_int(c, 1);
        else if (p == "ENTRYID")
            sqlite3_result_int(c, 0);
        else if (p == "CLIENT_INFO")
            sqlite3_result_null(c);
        else
            throw oraError(2003);
    });
}

// SYS_CONTEXT('USERENV', param): the session's own values; other namespaces hold no
// application context here, so they answer NULL.
void fnSysContext(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(c);
            return;
        }
        if (upperAscii(rawText(argv[0])) != "USERENV") {
            sqlite3_result_null(c);
            return;
        }
        const std::string p = upperAscii(rawText(argv[1]));
        if (p == "SESSION_USER" || p == "CURRENT_USER" || p == "CURRENT_SCHEMA") {
            resultText(c, session(c)->user);
        } else if (p == "SESSION_USERID" || p == "CURRENT_USERID" || p == "CURRENT_SCHEMAID") {
            sqlite3_result_int64(c, session(c)->uid);
        } else if (p == "NLS_DATE_FORMAT") {
            resultText(c, session(c)->nlsDateFormat);
        } else if (p == "NLS_DATE_LANGUAGE") {
            resultText(c, "AMERICAN");
        } else if (p == "NLS_TERRITORY") {
            resultText(c, "AMERICA");
        } else {
            // Any other parameter is answered as USERENV would answer it, so unknown ones raise
            // ORA-02003.
            fnUserenv(c, 1, argv + 1);
        }
    });
}

void fnUser(Ctx *c, int, Val **)
{
    guarded(c, [&] { resultText(c, session(c)->user); });
}

void fnUid(Ctx *c, int, Val **)
{
    sqlite3_result_int64(c, session(c)->uid);
}

// ---- aggregates ----------------------------------------------------------------------

// Exact SUM/AVG state: int64 while it fits, then decimal. Lives behind a pointer in
// SQLite's aggregate context and is freed by the final call.
struct SumState
{
    // count is the number of non-NULL values currently in the sum. i holds the total while decimal
    // is false; once decimal is set, dec holds it and it stays Decimal.
    int64_t count = 0;
    bool decimal = false;
    int64_t i = 0;
    Decimal dec;

    // negate subtracts, for rows leaving a window frame. Overflow either way switches to Decimal:
    // i at INT64_MAX plus 1 copies i into dec and then adds 1 there.
    void add(const Num &n, bool negate)
    {
        if (!decimal && n.kind == Num::Int) {
            int64_t r = 0;
            const bool overflow =
                negate ? __builtin_sub_overflow(i, n.i, &r) : __builtin_add_overflow(i, n.i, &r);
            if (!overflow) {
                i = r;
                return;
            }
        }
        if (!decimal) {
            dec = Decimal::fromInt(i);
            decimal = true;
        }
        dec = negate ? dec - n.decimal() : dec + n.decimal();
    }
    Decimal total() const { return decimal ? dec : Decimal::fromInt(i); }
};

SumState *sumState(Ctx *c, bool create)
{
    // The aggregate context holds only a pointer, so SumState, with its Decimal member, is built
    // with new and deleted explicitly. SQLite zero-fills the slot when it first allocates it. With
    // create false and no earlier step, nothing is allocated and this returns null.
    auto **slot =
        static_cast<SumState **>(sqlite3_aggregate_context(c, create ? sizeof(SumState *) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new SumState;
    return *slot;
}

void sumStep(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num n;
        // NULLs change neither the sum nor the count, so a set of only NULLs sums to NULL.
        if (!argNum(argv[0], n))
            return;
        SumState *st = sumState(c, true);
        if (!st) {
            sqlite3_result_error_nomem(c);
            return;
        }
        st->add(n, false);
        ++st->count;
    });
}

void sumInverse(Ctx *c, int, Val **argv)
{
    guarded(c, [&] {
        Num n;
        if (!argNum(argv[0], n))
            return;
        SumState *st = sumState(c, true);
        if (!st)
            return;
        st->add(n, true);
        --st->count;
    });
}

void sumResult(Ctx *c, bool average, bool last)
{
    // The state is fetched before guarded, so the cleanup below runs even if producing the result
    // throws.
    SumState *st = sumState(c, false);
    guarded(c, [&] {
        // No rows, or only NULLs, give NULL for SUM and AVG alike.
        if (!st || st->count == 0) {
            sqlite3_result_null(c);
        } else if (!average) {
            if (st->decimal)
                resultDecimal(c, st->dec);
            else
                sqlite3_result_int64(c, st->i);
        } else {
            // AVG divides exactly: 1 and 2 give 3/2 = 1.5.
            resultDecimal(c, st->total() / Decimal::fromInt(st->count));
        }
    });
    // Only the final callback frees the state and clears the slot; value callbacks for window
    // frames keep it.
    if (last && st) {
        delete st;
        *static_cast<SumState **>(sqlite3_aggregate_context(c, 0)) = nullptr;
    }
}

void sumValue(Ctx *c)
{
    sumResult(c, false, false);
}
void sumFinal(Ctx *c)
{
    sumResult(c, false, true);
}
void avgValue(Ctx *c)
{
    sumResult(c, true, false);
}
void avgFinal(Ctx *c)
{
    sumResult(c, true, true);
}

// MIN/MAX by numeric value across INTEGER, REAL and decimal text.
struct ExtremeState
{
    // any tells whether best holds a value yet, so the first non-NULL row is always taken.
    bool any = false;
    Num best;
};

void extremeStep(Ctx *c, Val **argv, int sign)
{
    guarded(c, [&] {
        Num n;
        if (!argNum(argv[0], n))
            return;
        auto **slot =
            static_cast<ExtremeState **>(sqlite3_aggregate_context(c, sizeof(ExtremeState *)));
        if (!slot) {
            sqlite3_result_error_nomem(c);
            return;
        }
        if (!*slot)
            *slot = new ExtremeState;
        ExtremeState *st = *slot;
        // The strict comparison keeps the first of equal values. The winner keeps its storage
        // kind, so MAX returns INTEGER, REAL or decimal text as the row had it.
        if (!st->any || compareNums(n, st->best) * sign > 0) {
            st->best = n;
            st->any = true;
        }
    });
}

void maxStep(Ctx *c, int, Val **argv)
{
    extremeStep(c, argv, 1);
}
void minStep(Ctx *c, int, Val **argv)
{
    extremeStep(c, argv, -1);
}

void extremeFinal(Ctx *c)
{
    // The state is read before guarded, so it is deleted even when producing the result fails.
    auto **slot = static_cast<ExtremeState **>(sqlite3_aggregate_context(c, 0));
    ExtremeState *st = slot ? *slot : nullptr;
    guarded(c, [&] {
        if (!st || !st->any)
            sqlite3_result_null(c);
        else if (st->best.kind == Num::Int)
            sqlite3_result_int64(c, st->best.i);
        else if (st->best.kind == Num::Real)
            sqlite3_result_double(c, st->best.d);
        else
            resultDecimal(c, st->best.dec);
    });
    delete st;
    if (slot)
        *slot = nullptr;
}

// MIN/MAX OVER a moving frame. Rows leave the frame in the order they entered, so a
// deque of the candidates still able to win is enough (each row enters and leaves once).
struct WindowExtreme
{
    // Entries are in row order, and each value strictly beats every later entry, so the front is
    // the frame's answer. added counts every stepped row, NULLs included; removed counts inverse
    // calls. Any entry whose sequence is below removed has left the frame.
    std::deque<std::pair<int64_t, Num>> candidates; // row sequence, value
    int64_t added = 0;
    int64_t removed = 0;
};

WindowExtreme *windowExtreme(Ctx *c, bool create)
{
    auto **slot = static_cast<WindowExtreme **>(
        sqlite3_aggregate_context(c, create ? sizeof(WindowExtreme *) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new WindowExtreme;
    return *slot;
}

void windowExtremeStep(Ctx *c, Val **argv, int sign)
{
    guarded(c, [&] {
        WindowExtreme *st = windowExtreme(c, true);
        if (!st) {
            sqlite3_result_error_nomem(c);
            return;
        }
        // The sequence is taken before the NULL check, so NULL rows use a number too and inverse
        // calls stay in line with entry order.
        const int64_t seq = st->added++;
        Num n;
        if (!argNum(argv[0], n))
            return;
        // Drops candidates no better than the new value: they leave the frame first and can never
        // win again. For MAX over 3, 1, 2: [3], then [3, 1], then [3, 2]; removing the first row
        // drops 3 and leaves 2 in front.
        while (!st->candidates.empty() && compareNums(st->candidates.back().second, n) * sign <= 0)
            st->candidates.pop_back();
        st->candidates.emplace_back(seq, n);
    });
}

void windowMaxStep(Ctx *c, int, Val **argv)
{
    windowExtremeStep(c, argv, 1);
}
void windowMinStep(Ctx *c, int, Val **argv)
{
    windowExtremeStep(c, argv, -1);
}

// Needs no argument: rows leave in entry order, so counting the removal and dropping older front
// entries is enough.
void windowExtremeInverse(Ctx *c, int, Val **)
{
    WindowExtreme *st = windowExtreme(c, false);
    if (!st)
        return;
    ++st->removed;
    while (!st->candidates.empty() && st->candidates.front().first < st->removed)
        st->candidates.pop_front();
}

void windowExtremeResult(Ctx *c, bool last)
{
    WindowExtreme *st = windowExtreme(c, false);
    guarded(c, [&] {
        if (!st || st->candidates.empty()) {
            sqlite3_result_null(c);
            return;
        }
        const Num &best = st->candidates.front().second;
        if (best.kind == Num::Int)
            sqlite3_result_int64(c, best.i);
        else if (best.kind == Num::Real)
            sqlite3_result_double(c, best.d);
        else
            resultDecimal(c, best.dec);
    });
    if (last && st) {
        delete st;
        *static_cast<WindowExtreme **>(sqlite3_aggregate_context(c, 0)) = nullptr;
    }
}

void windowExtremeValue(Ctx *c)
{
    windowExtremeResult(c, false);
}
void windowExtremeFinal(Ctx *c)
{
    windowExtremeResult(c, true);
}

// Blank-padded comparison of CHAR values: trailing blanks do not count.
int compareBlankPadded(void *, int n1, const void *p1, int n2, const void *p2)
{
    // Trailing blanks are dropped before comparing, so "ab " equals "ab". Once the common prefix
    // matches, the shorter text sorts first, so "ab" comes before "abc".
    const auto *a = static_cast<const char *>(p1);
    const auto *b = static_cast<const char *>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
    if (c != 0)
        return c;
    return n1 == n2 ? 0 : n1 < n2 ? -1 : 1;
}

// One registration row: SQL name, argument count (-1 for any), whether SQLite may treat the
// function as deterministic, and the callback.
struct FunctionDef
{
    const char *name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

// A name listed with several counts registers separate overloads, and SQLite picks one by argument
// count. ora_text_to_num shares fnToNumber.
const FunctionDef kFunctions[] = {
    {"ora_concat", -1, true, fnConcat},
    {"ora_num_text", 1, true, fnNumText},
    {"ora_to_char", 1, true, fnToChar},
    {"ora_to_char", 2, true, fnToChar},
    {"ora_to_char_date", 1, true, fnToCharDate},
    {"ora_to_char_date", 2, true, fnToCharDate},
    // The third argument (NLS parameters) is accepted; the session speaks AMERICAN.
    {"ora_to_char_date", 3, true, fnToCharDate},
    {"ora_to_char_num", 3, true, fnToCharNum},
    {"ora_to_char", 3, true, fnToChar},
    {"ora_to_date", 3, true, fnToDate},
    {"ora_to_number", 3, true, fnToNumber},
    {"ora_to_char_num", 1, true, fnToCharNum},
    {"ora_to_char_num", 2, true, fnToCharNum},
    {"ora_to_date", 1, true, fnToDate},
    {"ora_to_date", 2, true, fnToDate},
    {"ora_to_number", 1, true, fnToNumber},
    {"ora_to_number", 2, true, fnToNumber},
    {"ora_text_to_num", 1, true, fnToNumber},
    {"ora_text_to_date", 1, true, fnTextToDate},
    {"ora_date_add", 2, true, fnDateAdd},
    {"ora_date_diff", 2, true, fnDateDiff},
    {"ora_sysdate", 0, false, fnSysdate},
    {"ora_rpad", 2, true, fnRpad},
    {"ora_rpad", 3, true, fnRpad},
    {"ora_lpad", 2, true, fnLpad},
    {"ora_lpad", 3, true, fnLpad},
    {"ora_rtrim", 1, true, fnRtrim},
    {"ora_rtrim", 2, true, fnRtrim},
    {"ora_ltrim", 1, true, fnLtrim},
    {"ora_ltrim", 2, true, fnLtrim},
    {"ora_trim", 1, true, fnTrim},
    {"ora_trim_ex", 3, true, fnTrimEx},
    {"ora_upper", 1, true, fnUpper},
    {"ora_lower", 1, true, fnLower},
    {"ora_initcap", 1, true, fnInitcap},
    {"ora_greatest", -1, true, fnGreatest},
    {"ora_least", -1, true, fnLeast},
    {"ora_substr", 2, true, fnSubstr},
    {"ora_substr", 3, true, fnSubstr},
    {"ora_instr", 2, true, fnInstr},
    {"ora_instr", 3, true, fnInstr},
    {"ora_instr", 4, true, fnInstr},
    {"ora_length", 1, true, fnLength},
    {"ora_lengthb", 1, true, fnLengthb},
    {"ora_replace", 2, true, fnReplace},
    {"ora_replace", 3, true, fnReplace},
    {"ora_translate", 3, true, fnTranslate},
    {"ora_chr", 1, true, fnChr},
    {"ora_ascii", 1, true, fnAscii},
    {"ora_hextoraw", 1, true, fnHexToRaw},
    {"ora_rawtohex", 1, true, fnRawToHex},
    {"ora_round_num", 1, true, fnRound},
    {"ora_round_num", 2, true, fnRound},
    {"ora_trunc_num", 1, true, fnTrunc},
    {"ora_trunc_num", 2, true, fnTrunc},
    {"ora_round_date", 1, true, fnRoundDate},
    {"ora_round_date", 2, true, fnRoundDate},
    {"ora_trunc_date", 1, true, fnTruncDate},
    {"ora_trunc_date", 2, true, fnTruncDate},
    {"ora_add_months", 2, true, fnAddMonths},
    {"ora_months_between", 2, true, fnMonthsBetween},
    {"ora_last_day", 1, true, fnLastDay},
    {"ora_next_day", 2, true, fnNextDay},
    {"ora_mod", 2, true, fnMod},
    {"ora_power", 2, true, fnPower},
    {"ora_sqrt", 1, true, fnSqrt},
    {"ora_sign", 1, true, fnSign},
    {"ora_abs", 1, true, fnAbs},
    {"ora_ceil", 1, true, fnCeil},
    {"ora_floor", 1, true, fnFloor},
    {"ora_check_number", 1, true, fnCheckNumber},
    {"ora_check_number", 2, true, fnCheckNumber},
    {"ora_check_number", 3, true, fnCheckNumber},
    {"ora_like", 2, true, fnLike},
    {"ora_like", 3, true, fnLike},
    {"ora_add", 2, true, fnAdd},
    {"ora_sub", 2, true, fnSub},
    {"ora_mul", 2, true, fnMul},
    {"ora_div", 2, true, fnDiv},
    {"ora_num_cmp", 2, true, fnNumCmp},
    {"ora_num_key", 1, true, fnNumKey},
    {"ora_raise", 1, false, fnRaise},
    {"ora_path_piece", 2, true, fnPathPiece},
    {"ora_userenv", 1, true, fnUserenv},
    {"ora_sys_context", 2, true, fnSysContext},
    {"ora_user", 0, true, fnUser},
    {"ora_uid", 0, true, fnUid},
    {"ora_extract", 2, true, fnExtract},
};

} // namespace

void registerFunctions(sqlite3 *db, FunctionContext *ctx)
{
    for (const FunctionDef &f : kFunctions) {
        // Every scalar gets SQLITE_SUBTYPE, since argText and fnTextToDate read argument subtypes.
        // Deterministic ones may be evaluated once for constant arguments.
        int flags = SQLITE_UTF8 | SQLITE_SUBTYPE;
        if (f.deterministic)
            flags |= SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(db, f.name, f.args, flags, ctx, f.fn, nullptr, nullptr, nullptr);
    }
    // ORA_CHAR compares with trailing blanks ignored, for CHAR columns.
    sqlite3_create_collation_v2(db, "ORA_CHAR", SQLITE_UTF8, nullptr, compareBlankPadded, nullptr);
    const int aggFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // SUM and AVG share the step and inverse callbacks and the state, and differ only in how the
    // value is produced.
    sqlite3_create_window_function(db, "ora_sum", 1, aggFlags, ctx, sumStep, sumFinal, sumValue,
                                   sumInverse, nullptr);
    sqlite3_create_window_function(db, "ora_avg", 1, aggFlags, ctx, sumStep, avgFinal, avgValue,
                                   sumInverse, nullptr);
    sqlite3_create_function_v2(db, "ora_max", 1, aggFlags, ctx, nullptr, maxStep, extremeFinal,
                               nullptr);
    sqlite3_create_function_v2(db, "ora_min", 1, aggFlags, ctx, nullptr, minStep, extremeFinal,
                               nullptr);
    // Window forms of MIN/MAX: these keep candidates, so plain aggregates use the above.
    sqlite3_create_window_function(db, "ora_max_over", 1, aggFlags, ctx, windowMaxStep,
                                   windowExtremeFinal, windowExtremeValue, windowExtremeInverse,
                                   nullptr);
    sqlite3_create_window_function(db, "ora_min_over", 1, aggFlags, ctx, windowMinStep,
                                   windowExtremeFinal, windowExtremeValue, windowExtremeInverse,
                                   nullptr);
}

} // namespace vxsim::ora
