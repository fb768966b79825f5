/*
 * Converts in both directions between the caller's external-type buffers and the engine's values.
 * valueFromBuffer reads one bind element of a given SQLT type into an engine Value. storeCell
 * writes one engine cell into a define or OUT-bind element: exact-type matches take fast paths,
 * and the general path renders text or numbers, using the session's NLS date format when a session
 * exists. storeValue wraps a Value as a CellView so that it can reuse storeCell. The indicator,
 * length and return-code pointers are each optional; setStatus fills them and returns the code,
 * while LOB types move only a reference between the engine and a checked locator handle.
 */
#include "convert.h"

#include "values/oravalue.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vxclient {

namespace {

// Walks statement, service context, session and engine, and falls back to a fixed format when any
// link is missing, so conversions still work on a null or detached statement.
std::string nlsFormat(Stmt *st)
{
    if (st && st->svc && st->svc->session && st->svc->session->engine)
        return st->svc->session->engine->nlsDateFormat();
    return "DD-MON-RR";
}

// External types whose form is character data, the row-id types included; storeCell writes all of
// them through its shared text path.
bool isTextType(ub2 dty)
{
    return dty == SQLT_CHR || dty == SQLT_AFC || dty == SQLT_STR || dty == SQLT_LNG ||
           dty == SQLT_AVC || dty == SQLT_VCS || dty == SQLT_RID || dty == SQLT_RDD;
}

std::string text(const vxsim::CellView &c, Stmt *st)
{
    return vxsim::cellToText(c, nlsFormat(st));
}

// Integers and reals convert directly; every other kind is rendered to text and parsed, so a Date
// or Text cell yields a number only if that text parses.
vxsim::ora::Decimal number(const vxsim::CellView &c, Stmt *st)
{
    using K = vxsim::Value;
    switch (c.kind) {
    case K::Integer:
        return vxsim::ora::Decimal::fromInt(c.i);
    case K::Real:
        return vxsim::ora::Decimal::fromDouble(c.d);
    default:
        return vxsim::ora::toNumber(text(c, st));
    }
}

// The engine's stored form "YYYY-MM-DD HH:MI:SS" of an AD date straight into the
// 7-byte form; false for anything else, which takes the general path.
bool canonicalToDate7(const char *p, size_t n, unsigned char *out)
{
    // Offsets of the fourteen digits in the 19-character form; positions 4, 7, 10, 13 and 16 hold
    // separators and are not read.
    static constexpr int digitsAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    if (n != 19)
        return false;
    int v[14];
    for (int i = 0; i < 14; ++i) {
        // The unsigned subtraction turns any non-digit, including characters below '0', into a
        // value above 9.
        const unsigned d = unsigned(p[digitsAt[i]] - '0');
        if (d > 9)
            return false;
        v[i] = int(d);
    }
    // Century and year of century carry an excess of 100, hour, minute and second an excess of 1;
    // e.g. 2024-03-05 14:30:00 gives 120, 124, 3, 5, 15, 31, 1.
    out[0] = static_cast<unsigned char>(v[0] * 10 + v[1] + 100);
    out[1] = static_cast<unsigned char>(v[2] * 10 + v[3] + 100);
    out[2] = static_cast<unsigned char>(v[4] * 10 + v[5]);
    out[3] = static_cast<unsigned char>(v[6] * 10 + v[7]);
    out[4] = static_cast<unsigned char>(v[8] * 10 + v[9] + 1);
    out[5] = static_cast<unsigned char>(v[10] * 10 + v[11] + 1);
    out[6] = static_cast<unsigned char>(v[12] * 10 + v[13] + 1);
    return true;
}

// A Date cell in canonical form parses directly; if that parse fails the cell is not Text either,
// so it reaches the throw. Text is parsed with the NLS format, and any other kind raises the
// error.
vxsim::ora::DateTime date(const vxsim::CellView &c, Stmt *st)
{
    vxsim::ora::DateTime d;
    if (c.kind == vxsim::Value::Date && vxsim::ora::parseCanonical(std::string_view(c.p, c.n), d))
        return d;
    if (c.kind == vxsim::Value::Text)
        return vxsim::ora::parseDate(std::string_view(c.p, c.n), nlsFormat(st));
    throw vxsim::oraError(932, {"DATE", "NUMBER"});
}

// Each output pointer may be null and is then skipped; the code is returned whether or not rcode
// was given.
ub2 setStatus(sb2 *ind, ub2 *alen, ub2 *rcode, sb2 i, ub2 len, ub2 code)
{
    if (ind)
        *ind = i;
    if (alen)
        *alen = len;
    if (rcode)
        *rcode = code;
    return code;
}

} // namespace

// External types accepted for binds and defines; valueFromBuffer has either its own case or a text
// default for each of them.
bool isSupportedType(ub2 dty)
{
    switch (dty) {
    case SQLT_CHR:
    case SQLT_AFC:
    case SQLT_STR:
    case SQLT_LNG:
    case SQLT_AVC:
    case SQLT_VCS:
    case SQLT_INT:
    case SQLT_UIN:
    case SQLT_FLT:
    case SQLT_DAT:
    case SQLT_BIN:
    case SQLT_LBI:
    case SQLT_RID:
    case SQLT_RDD:
    case SQLT_CLOB:
    case SQLT_BLOB:
    case SQLT_BFILEE:
    case SQLT_CFILEE:
    case SQLT_RSET:
        return true;
    default:
        return false;
    }
}

namespace {

// A binary integer of the bind's own width, signed or unsigned by the types given.
template <typename T1, typename T2, typename T4, typename T8>
vxsim::Value integerFromBuffer(const char *p, size_t len)
{
    // Copying into a local of the chosen width avoids an unaligned read; the cast to int64_t
    // sign-extends signed types and zero-extends unsigned ones.
    auto read = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return vxsim::Value::integer(int64_t(v));
    };
    // Only widths 1, 2, 4 and 8 are accepted; a 3-byte buffer, for instance, throws.
    switch (len) {
    case 1:
        return read(T1{});
    case 2:
        return read(T2{});
    case 4:
        return read(T4{});
    case 8:
        return read(T8{});
    }
    throw vxsim::OraError(1459, "invalid length for variable character string");
}

} // namespace

vxsim::Value valueFromBuffer(const char *p, size_t len, ub2 dty, Stmt *)
{
    switch (dty) {
    case SQLT_STR:
        // The length stops at the first NUL within len, so a buffer with no NUL is read to len.
        return vxsim::Value::text(std::string(p, strnlen(p, len)));
    // A two-byte length prefix in host order precedes the text; the copied count is the smaller of
    // that prefix and the bytes after it, e.g. prefix 10 in a 6-byte buffer copies 4.
    case SQLT_VCS: {
        ub2 n = 0;
        std::memcpy(&n, p, sizeof n);
        return vxsim::Value::text(std::string(p + 2, std::min<size_t>(n, len > 2 ? len - 2 : 0)));
    }
    case SQLT_INT:
        return integerFromBuffer<int8_t, int16_t, int32_t, int64_t>(p, len);
    case SQLT_UIN:
        return integerFromBuffer<uint8_t, uint16_t, uint32_t, int64_t>(p, len);
    case SQLT_FLT:
        if (len == 4) {
            float v;
            std::memcpy(&v, p, 4);
            return vxsim::Value::real(v);
        }
        if (len == 8) {
            double v;
            std::memcpy(&v, p, 8);
            return vxsim::Value::real(v);
        }
        throw vxsim::OraError(1459, "invalid length for variable character string");
    // Fewer than 7 bytes cannot hold a date; a decoded date that fails validation raises the
    // year-range error, and a valid one is stored as the engine's canonical text.
    case SQLT_DAT: {
        if (len < 7)
            throw vxsim::oraError(1858);
        const auto d = vxsim::ora::decodeDate7(reinterpret_cast<const unsigned char *>(p));
        if (!vxsim::ora::isValid(d))
            throw vxsim::OraError(1841,
                                  "(full) year must be between -4713 and +9999, and not be 0");
        return vxsim::Value::date(vxsim::ora::canonical(d));
    }
    case SQLT_BIN:
    case SQLT_LBI:
        return vxsim::Value::bytes(std::string(p, len));
    case SQLT_CLOB:
    case SQLT_BLOB:
    case SQLT_BFILEE:
    case SQLT_CFILEE: {
        // The buffer holds a locator pointer, tried first as a LOB and then as a file descriptor;
        // an unknown or uninitialised locator yields a default Value instead of a LOB.
        auto *loc = checked<LobLocator>(*reinterpret_cast<void *const *>(p), OCI_DTYPE_LOB);
        if (!loc)
            loc = checked<LobLocator>(*reinterpret_cast<void *const *>(p), OCI_DTYPE_FILE);
        vxsim::Value v;
        if (loc && loc->ref) {
            v.kind = vxsim::Value::Lob;
            v.lob = loc->ref;
        }
        return v;
    }
    case SQLT_RSET:
        return vxsim::Value::null(); // a statement handle: an OUT value only
    default:
        // Every other accepted type, SQLT_CHR included, is taken as exactly len raw bytes of text.
        return vxsim::Value::text(std::string(p, len));
    }
}

ub2 storeCell(const vxsim::CellView &c, char *p, sb4 size, ub2 dty, sb2 *ind, ub2 *alen, ub2 *rcode,
              Stmt *st)
{
    // A NULL sets indicator -1, length 0 and code 1405 before the buffer is looked at, so even a
    // null buffer pointer still reports it.
    if (c.kind == vxsim::Value::Null) {
        return setStatus(ind, alen, rcode, -1, 0, 1405);
    }
    // With no buffer nothing is written and the status pointers are left untouched; the result is
    // 0.
    if (!p)
        return 0;
    // A non-positive size counts as zero capacity.
    const size_t cap = size > 0 ? size_t(size) : 0;
    // The pairs array fetches meet most: no conversion at all.
    if (dty == SQLT_CHR && c.kind == vxsim::Value::Text && c.n <= cap) {
        // The text fits whole: it is copied with no padding or terminator, and its byte count is
        // the length.
        std::memcpy(p, c.p, c.n);
        return setStatus(ind, alen, rcode, 0, ub2(c.n), 0);
    }
    // Exact-width fast paths: an 8-byte integer or double buffer takes the engine's value bit for
    // bit.
    if (dty == SQLT_INT && c.kind == vxsim::Value::Integer && cap == sizeof(int64_t)) {
        std::memcpy(p, &c.i, sizeof(int64_t));
        return setStatus(ind, alen, rcode, 0, ub2(cap), 0);
    }
    if (dty == SQLT_FLT && c.kind == vxsim::Value::Real && cap == sizeof(double)) {
        std::memcpy(p, &c.d, sizeof(double));
        return setStatus(ind, alen, rcode, 0, ub2(cap), 0);
    }
    // Text types, and binary buffers receiving anything but bytes, go through text; a bytes cell
    // for a binary buffer skips this branch and reaches the raw copy below.
    if (isTextType(dty) ||
        ((dty == SQLT_BIN || dty == SQLT_LBI) && c.kind != vxsim::Value::Bytes)) {
        // Text travels straight from the engine's row buffer; only conversions allocate.
        const bool asIs = c.kind == vxsim::Value::Text ||
                          (c.kind == vxsim::Value::Bytes && (dty == SQLT_BIN || dty == SQLT_LBI));
        std::string converted;
        // Room for any int64_t in decimal with its sign, which takes at most 20 characters.
        char digits[24];
        std::string_view t;
        if (asIs) {
            t = std::string_view(c.p, c.n);
        } else if (c.kind == vxsim::Value::Integer) {
            // An integer's Oracle text is its plain decimal form: no allocation.
            t = std::string_view(
                digits, size_t(std::to_chars(digits, digits + sizeof digits, c.i).ptr - digits));
        } else {
            // Dates, reals and other kinds are rendered through cellToText with the NLS date
            // format.
            converted = text(c, st);
            t = converted;
        }
        // STR keeps one byte for its terminator and VCS two bytes in front for its prefix; e.g.
        // cap 10 gives room 9 for STR and 8 for VCS.
        size_t room = cap;
        size_t offset = 0;
        if (dty == SQLT_STR)
            room = cap ? cap - 1 : 0;
        if (dty == SQLT_VCS) {
            offset = 2;
            room = cap > 2 ? cap - 2 : 0;
        }
        // As much as fits is copied; truncation is found afterwards by comparing n with the full
        // size.
        const size_t n = std::min(room, t.size());
        std::memcpy(p + offset, t.data(), n);
        size_t written = n;
        // AFC is blank-padded to the whole room, and the padded size becomes the reported length.
        if (dty == SQLT_AFC && n < room) {
            std::memset(p + n, ' ', room - n);
            written = room;
        }
        // The terminator follows the copied bytes and is not counted in the returned length.
        if (dty == SQLT_STR)
            p[n] = 0;
        // The prefix holds the copied count, not the full length, in host byte order.
        if (dty == SQLT_VCS) {
            const ub2 l = ub2(n);
            std::memcpy(p, &l, 2);
        }
        // On truncation the indicator carries the full length, or -2 above 32767, and the code is
        // 1406; e.g. 40 bytes into a 20-byte CHR buffer give indicator 40 and length 20.
        if (n < t.size())
            return setStatus(ind, alen, rcode, t.size() > 32767 ? sb2(-2) : sb2(t.size()),
                             ub2(written), 1406);
        return setStatus(ind, alen, rcode, 0, ub2(written), 0);
    }
    switch (dty) {
    case SQLT_BIN:
    case SQLT_LBI: {
        // Raw copy of a bytes cell; truncation is reported as in the text path, except that the
        // indicator is capped at 32767 rather than set to -2.
        const size_t n = std::min(cap, c.n);
        std::memcpy(p, c.p, n);
        return setStatus(ind, alen, rcode, n < c.n ? sb2(std::min<size_t>(c.n, 32767)) : 0, ub2(n),
                         n < c.n ? 1406 : 0);
    }
    case SQLT_INT:
    case SQLT_UIN: {
        // Non-integer cells are rounded to zero decimals, and a value outside int64_t raises the
        // overflow error; narrower buffers then keep only what the narrowing cast keeps.
        int64_t v = 0;
        if (c.kind == vxsim::Value::Integer)
            v = c.i;
        else if (!number(c, st).round(0).toInt64(v))
            throw vxsim::OraError(1455, "converting column overflows integer datatype");
        switch (cap) {
        case 1: {
            int8_t x = int8_t(v);
            std::memcpy(p, &x, 1);
            break;
        }
        case 2: {
            int16_t x = int16_t(v);
            std::memcpy(p, &x, 2);
            break;
        }
        case 4: {
            int32_t x = int32_t(v);
            std::memcpy(p, &x, 4);
            break;
        }
        // Any other capacity receives up to 8 bytes of the 64-bit value; cap 3, for instance, gets
        // its first three bytes.
        default:
            std::memcpy(p, &v, std::min<size_t>(cap, 8));
            break;
        }
        return setStatus(ind, alen, rcode, 0, ub2(cap), 0);
    }
    case SQLT_FLT: {
        // Real and Integer cells convert directly; other kinds are parsed as numbers from their
        // text.
        const double v = c.kind == vxsim::Value::Real      ? c.d
                         : c.kind == vxsim::Value::Integer ? double(c.i)
                                                           : number(c, st).toDouble();
        // A 4-byte buffer gets a float; any other capacity receives up to 8 bytes of the double.
        if (cap == 4) {
            const float f = float(v);
            std::memcpy(p, &f, 4);
        } else {
            std::memcpy(p, &v, std::min<size_t>(cap, 8));
        }
        return setStatus(ind, alen, rcode, 0, ub2(cap), 0);
    }
    case SQLT_DAT: {
        auto *out = reinterpret_cast<unsigned char *>(p);
        // Dates in canonical form take the direct encoder; anything it rejects, and every non-Date
        // kind, goes through date(), which may throw.
        if (c.kind != vxsim::Value::Date || !canonicalToDate7(c.p, c.n, out))
            vxsim::ora::encodeDate7(date(c, st), out);
        return setStatus(ind, alen, rcode, 0, 7, 0);
    }
    case SQLT_CLOB:
    case SQLT_BLOB:
    case SQLT_BFILEE:
    case SQLT_CFILEE: {
        // The buffer must hold a locator the caller allocated; without a valid one the store fails
        // instead of creating a locator.
        void *h = *reinterpret_cast<void **>(p);
        LobLocator *loc = checked<LobLocator>(h, OCI_DTYPE_LOB);
        if (!loc)
            loc = checked<LobLocator>(h, OCI_DTYPE_FILE);
        if (!loc)
            throw vxsim::OraError(22275, "invalid LOB locator specified");
        // The locator gets its own copy of the engine's reference; a cell with no LOB resets the
        // locator to uninitialised.
        if (c.lob)
            loc->ref = std::make_shared<vxsim::LobRef>(*c.lob);
        else
            loc->ref.reset();
        return setStatus(ind, alen, rcode, 0, ub2(sizeof(void *)), 0);
    }
    default:
        throw vxsim::OraError(3115, "unsupported network datatype or representation");
    }
}

ub2 storeValue(const vxsim::Value &v, char *p, sb4 size, ub2 dty, sb2 *ind, ub2 *alen, ub2 *rcode,
               Stmt *st)
{
    // The view borrows v's string data, so v must stay alive for the whole call.
    vxsim::CellView c;
    c.kind = v.kind;
    c.i = v.i;
    c.d = v.d;
    c.p = v.s.data();
    c.n = v.s.size();
    c.lob = v.lob.get();
    return storeCell(c, p, size, dty, ind, alen, rcode, st);
}

std::string cellAsText(const vxsim::CellView &c, ub2 dty, Stmt *st)
{
    // Binary destinations receive bytes unchanged; every other combination gets the cell's NLS
    // text form.
    if (c.kind == vxsim::Value::Bytes && (dty == SQLT_BIN || dty == SQLT_LBI))
        return std::string(c.p, c.n);
    return text(c, st);
}

} // namespace vxclient
