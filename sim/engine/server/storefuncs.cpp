// SQLite functions of the engine itself: storage conversion of column values
// (Oracle's type checks, rounding and NOT NULL), implicit conversions, ROWIDs and
// sequences. The SQL functions of the dialect are in orafuncs.
#include "server/session.h"
#include "translator/translator.h"
#include "values/oravalue.h"

#include <cstring>

namespace vxsim {

namespace {

// Turns an ORA error into the failure of the SQL function call, with the error's message as its
// text (-1: up to the terminating NUL), so the statement that called the function fails with it.
void fail(sqlite3_context *ctx, const OraError &e)
{
    sqlite3_result_error(ctx, e.message().c_str(), -1);
}

// Results of expressions: SQLite orders every TEXT above every number, so values
// that take part in comparisons must stay numeric even when that rounds them.
void resultNumber(sqlite3_context *ctx, const ora::Decimal &d)
{
    // An integral value that fits int64 becomes INTEGER; anything else becomes a double. For
    // example, 2.5 gives 2.5, and 10^20 is integral but too big for int64, so it gives the double
    // 1e20.
    int64_t i = 0;
    if (d.isInteger() && d.toInt64(i))
        sqlite3_result_int64(ctx, i);
    else
        sqlite3_result_double(ctx, d.toDouble());
}

// Stored values: exact decimal text beyond what int64 or 15 digits hold.
void resultDecimal(sqlite3_context *ctx, const ora::Decimal &d)
{
    int64_t i = 0;
    if (d.isInteger() && d.toInt64(i)) {
        sqlite3_result_int64(ctx, i);
        return;
    }
    // A double carries 15 significant decimal digits exactly, so values of that precision keep
    // their exact value as REAL.
    if (d.precision() <= 15) {
        sqlite3_result_double(ctx, d.toDouble());
        return;
    }
    // More digits than a double holds are kept as exact decimal text. For example,
    // 1234567890.1234567 (17 digits) is stored as that string.
    const std::string s = d.toString();
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Reads a numeric argument; throws ORA-01722 for text that is not a number.
ora::Decimal decimalArg(sqlite3_value *v)
{
    // INTEGER and REAL arguments convert directly and TEXT is parsed. BLOB and NULL land in the
    // default case and raise ORA-01722, so callers deal with NULL before calling this.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return ora::Decimal::fromInt(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return ora::Decimal::fromDouble(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        std::string_view t(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                           size_t(sqlite3_value_bytes(v)));
        ora::Decimal d;
        if (!ora::parseNumber(t, d))
            throw oraError(1722);
        return d;
    }
    default:
        throw oraError(1722);
    }
}

void vxNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    // Returning without setting a result makes SQLite return NULL, so NULL passes through.
    if (t == SQLITE_NULL)
        return;
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    // Only text reaches here. vx_numlit is registered with null user data and keeps the exact
    // decimal for storing; vx_num has the session as user data and yields a plain number for
    // comparisons. For example, '12.50' gives 12.5.
    try {
        const ora::Decimal d = decimalArg(argv[0]);
        if (sqlite3_user_data(ctx) == nullptr)
            resultDecimal(ctx, d);
        else
            resultNumber(ctx, d);
    } catch (const OraError &e) {
        fail(ctx, e);
    }
}

std::string dateFromText(SessionImpl *s, std::string_view text)
{
    ora::DateTime d;
    // Text that is already in canonical form is returned unchanged. Any other text is parsed with
    // the session's NLS_DATE_FORMAT and rendered canonically.
    if (ora::parseCanonical(text, d))
        return std::string(text);
    return ora::canonical(ora::parseDate(text, s->dateFormat()));
}

void vxDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL)
        return;
    // Numbers and blobs are not implicitly converted to DATE and raise ORA-00932.
    if (t != SQLITE_TEXT) {
        fail(ctx, oraError(932, {"DATE", "NUMBER"}));
        return;
    }
    try {
        std::string_view text(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                              size_t(sqlite3_value_bytes(argv[0])));
        const std::string out = dateFromText(s, text);
        sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
    } catch (const OraError &e) {
        fail(ctx, e);
    }
}

void vxDiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Either operand NULL makes the quotient NULL. Otherwise the exact decimal quotient goes
    // through resultNumber, so that it stays numeric in comparisons.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    try {
        const ora::Decimal a = decimalArg(argv[0]);
        const ora::Decimal b = decimalArg(argv[1]);
        resultNumber(ctx, a / b);
    } catch (const OraError &e) {
        fail(ctx, e);
    }
}

void vxRowid(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // argv[0] is the object number and argv[1] the row number. A NULL row number gives a NULL
    // ROWID.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    const std::string r = encodeRowid(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]));
    sqlite3_result_text(ctx, r.data(), int(r.size()), SQLITE_TRANSIENT);
}

void vxRidnum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Maps a ROWID text back to the row number it holds within the object given as argv[1].
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    std::string_view text(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                          size_t(sqlite3_value_bytes(argv[0])));
    int64_t obj = 0, rid = 0;
    // Text that does not decode as a ROWID raises ORA-01410.
    if (!decodeRowid(text, obj, rid)) {
        fail(ctx, oraError(1410));
        return;
    }
    // A ROWID of another object yields NULL, so it matches no row of this table.
    if (obj != sqlite3_value_int64(argv[1]))
        return;
    sqlite3_result_int64(ctx, rid);
}

// Each pair of hex digits, in either case, becomes one byte; for example, "0aFF" becomes 0x0A
// 0xFF. Odd lengths and non-hex characters fail, and empty input gives empty output.
bool hexDecode(std::string_view in, std::string &out)
{
    if (in.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < in.size(); i += 2) {
        auto nib = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        const int h = nib(in[i]), l = nib(in[i + 1]);
        if (h < 0 || l < 0)
            return false;
        out += char(h * 16 + l);
    }
    return true;
}

// vx_store(value, kind, length, precision, scale, nullMode, label)
void vxStore(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    sqlite3_value *v = argv[0];
    // The kind is the first character of argv[1].
    const char kind = *reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const int length = sqlite3_value_int(argv[2]);
    const int precision = sqlite3_value_int(argv[3]);
    const int scale = sqlite3_value_int(argv[4]);
    const int nullMode = sqlite3_value_int(argv[5]);
    // The label is read only when an error needs it.
    auto label = [&]() {
        return std::string(reinterpret_cast<const char *>(sqlite3_value_text(argv[6])));
    };
    int t = sqlite3_value_type(v);
    const bool emptyText = t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0;
    const bool emptyBlob = t == SQLITE_BLOB && sqlite3_value_bytes(v) == 0;
    // '' is NULL, except the empty LOB of EMPTY_CLOB() / EMPTY_BLOB().
    const bool isNull =
        t == SQLITE_NULL || ((emptyText || emptyBlob) && kind != 'L' && kind != 'B');
    // NULL under nullMode 1 raises ORA-01400 and under nullMode 2 raises ORA-01407. Any other mode
    // stores NULL.
    if (isNull) {
        if (nullMode == 1)
            fail(ctx, oraError(1400, {label()}));
        else if (nullMode == 2)
            fail(ctx, oraError(1407, {label()}));
        return;
    }
    try {
        switch (kind) {
        case 'N':
        case 'F': {
            // An integer for a column without precision or scale needs no fitting and is kept as
            // given.
            if (t == SQLITE_INTEGER && precision < 0 && scale == kNoScale) {
                sqlite3_result_value(ctx, v);
                return;
            }
            ora::Decimal d = decimalArg(v);
            // FLOAT fits to a binary precision, 126 when none is given. A NUMBER with scale 0 and
            // no precision fits to 38 digits and scale 0. A precision without a scale means scale
            // 0; for example, NUMBER(5,2) fits 123.456 with fitNumber(d, 5, 2).
            if (kind == 'F')
                d = ora::fitFloat(d, precision < 0 ? 126 : precision);
            else if (precision < 0 && scale == 0)
                d = ora::fitNumber(d, 38, 0);
            else if (precision < 0)
                d = ora::fitNumber(d, 0, 0);
            else
                d = ora::fitNumber(d, precision, scale == kNoScale ? 0 : scale);
            resultDecimal(ctx, d);
            return;
        }
        case 'D': {
            std::string_view text(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                  size_t(sqlite3_value_bytes(v)));
            // Only text converts to DATE; numbers and blobs raise ORA-00932.
            if (t != SQLITE_TEXT)
                throw oraError(932, {"DATE", "NUMBER"});
            const std::string out = dateFromText(s, text);
            sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
            return;
        }
        case 'V':
        case 'C':
        case 'L': {
            std::string text;
            // Numbers are formatted as text, and blobs become uppercase hex (bytes 0x0A 0xFF give
            // "0AFF").
            if (t == SQLITE_INTEGER)
                text = ora::formatNumber(int64_t(sqlite3_value_int64(v)));
            else if (t == SQLITE_FLOAT)
                text = ora::formatNumber(sqlite3_value_double(v));
            else if (t == SQLITE_BLOB) {
                static const char hex[] = "0123456789ABCDEF";
                const auto *p = static_cast<const unsigned char *>(sqlite3_value_blob(v));
                for (int i = 0; i < sqlite3_value_bytes(v); ++i) {
                    text += hex[p[i] >> 4];
                    text += hex[p[i] & 15];
                }
            } else {
                // Text that fits, and any text for kind 'L', is stored unchanged without a copy.
                // Kind 'C' is always copied so that it can be padded.
                if (kind != 'C' && (kind == 'L' || int(sqlite3_value_bytes(v)) <= length)) {
                    sqlite3_result_value(ctx, v);
                    return;
                }
                text.assign(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                            size_t(sqlite3_value_bytes(v)));
            }
            // Lengths are counted in bytes. Text over the limit raises ORA-12899 with the label,
            // the actual length and the limit. Kind 'C' is padded with spaces to the full length,
            // so CHAR(5) turns 'ab' into 'ab   '. Kind 'L' has no limit.
            if (kind != 'L') {
                if (int(text.size()) > length)
                    throw oraError(12899,
                                   {label(), std::to_string(text.size()), std::to_string(length)});
                if (kind == 'C')
                    text.append(size_t(length) - text.size(), ' ');
            }
            sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
            return;
        }
        case 'R':
        case 'B': {
            std::string bytes;
            // Blobs are kept as bytes, while text must be hex and otherwise raises ORA-01465.
            if (t == SQLITE_BLOB) {
                bytes.assign(static_cast<const char *>(sqlite3_value_blob(v)),
                             size_t(sqlite3_value_bytes(v)));
            } else {
                std::string_view text(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                      size_t(sqlite3_value_bytes(v)));
                if (!hexDecode(text, bytes))
                    throw oraError(1465);
            }
            // Only kind 'R' has a length limit; for example, RAW(2) given 'ABCDEF' is 3 bytes and
            // raises ORA-12899. Kind 'B' takes any size.
            if (kind == 'R' && int(bytes.size()) > length)
                throw oraError(12899,
                               {label(), std::to_string(bytes.size()), std::to_string(length)});
            sqlite3_result_blob(ctx, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
            return;
        }
        default:
            // Other kinds store the value unchanged.
            sqlite3_result_value(ctx, v);
        }
    } catch (const OraError &e) {
        fail(ctx, e);
    }
}

void vxNextval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    try {
        // Takes the next value from the session, and any ORA error becomes the failure of the
        // call.
        sqlite3_result_int64(ctx, s->nextval(sqlite3_value_int64(argv[0])));
    } catch (const OraError &e) {
        fail(ctx, e);
    }
}

void vxCurrval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    const std::optional<int64_t> value = s->currentValue(sqlite3_value_int64(argv[0]));
    // Before the session's first NEXTVAL of the sequence there is no CURRVAL, so the call raises
    // ORA-08002 naming the sequence given in argv[1].
    if (!value) {
        fail(ctx, oraError(8002, {reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))}));
        return;
    }
    sqlite3_result_int64(ctx, *value);
}

void vxLocalTransactionId(sqlite3_context *ctx, int, sqlite3_value **)
{
    auto *s = static_cast<SessionImpl *>(sqlite3_user_data(ctx));
    const std::string id = s->localTransactionId();
    // Outside a transaction the id is empty, and the function gives NULL.
    if (id.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerEngineFunctions(sqlite3 *db, SessionImpl *session)
{
    // Deterministic functions depend only on their arguments. vx_date, vx_store and the sequence
    // and transaction functions depend on the session's state, so they are registered without this
    // flag.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "vx_num", 1, det, session, vxNum, nullptr, nullptr);
    // Exact literals beyond a double, for values that are stored.
    sqlite3_create_function(db, "vx_numlit", 1, det, nullptr, vxNum, nullptr, nullptr);
    sqlite3_create_function(db, "vx_date", 1, SQLITE_UTF8, session, vxDate, nullptr, nullptr);
    sqlite3_create_function(db, "vx_div", 2, det, session, vxDiv, nullptr, nullptr);
    sqlite3_create_function(db, "vx_rowid", 2, det, session, vxRowid, nullptr, nullptr);
    sqlite3_create_function(db, "vx_ridnum", 2, det, session, vxRidnum, nullptr, nullptr);
    sqlite3_create_function(db, "vx_store", 7, SQLITE_UTF8, session, vxStore, nullptr, nullptr);
    sqlite3_create_function(db, "vx_nextval", 1, SQLITE_UTF8, session, vxNextval, nullptr, nullptr);
    sqlite3_create_function(db, "vx_currval", 2, SQLITE_UTF8, session, vxCurrval, nullptr, nullptr);
    sqlite3_create_function(db, "vx_local_transaction_id", 0, SQLITE_UTF8, session,
                            vxLocalTransactionId, nullptr, nullptr);
}

} // namespace vxsim
