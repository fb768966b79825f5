// The PL/SQL interpreter: runs a compiled unit in a frame of its own.
#include "catalog/catalog.h"
#include "plsql/plsql.h"
#include "server/session.h"
#include "syntax/tokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vxsim::plsql {

namespace {

// An exception travelling through the unit.
struct PlError
{
    // sqlCode turns this into SQLCODE: a user exception that still has code 1 reports 1, 1403
    // reports 100, and any other code reports its negative, so a 6502 reports -6502.
    int code = 0;        // ORA code; 1 for a user exception without EXCEPTION_INIT
    std::string message; // first record: "ORA-01403: no data found", or the user text
    // Zero means the error is not a declared exception. runBlock matches handlers on it first. A
    // nonzero id that still has code 1 reaches callers as ORA-06510.
    int exceptionId = 0; // user exception
    // Stays 0 until exec or runBlock stamps the line of the statement that failed. callUnit and
    // packageState add the line to stack and reset it to 0, so the caller's statement stamps its
    // own line next.
    int line = 0;        // where it was raised
    // Each entry starts with a newline and is appended as the error leaves a unit. callStored
    // drops the first newline before building the OraError.
    std::string stack;   // ORA-06512 lines of the stored units it left
};

// How a statement ended. Exit and Continue carry an optional loop label in Exec::flowLabel, and
// Goto carries its target label there. Return unwinds every statement list up to the runBlock of
// the subprogram.
enum class Flow { Normal, Exit, Continue, Goto, Return };

// Builds ORA-06502. A detail is appended after a colon, so valueError("character string buffer too
// small") gives "ORA-06502: PL/SQL: numeric or value error: character string buffer too small".
PlError valueError(const std::string &detail = {})
{
    PlError e;
    e.code = 6502;
    e.message = "ORA-06502: PL/SQL: numeric or value error" + (detail.empty() ? "" : ": " + detail);
    return e;
}

// The message text comes from oraError's catalog for the code, with args filled in. exceptionId
// stays 0, so handlers match it by code or by OTHERS.
PlError plError(int code, const std::vector<std::string> &args = {})
{
    PlError e;
    e.code = code;
    e.message = oraError(code, args).message();
    return e;
}

// Turns an error from the SQL layer into the interpreter's exception so PL/SQL handlers can catch
// it. Only the code and message carry over, and the line is left for exec to stamp.
PlError fromOra(const OraError &o)
{
    PlError e;
    e.code = o.code();
    e.message = o.message();
    return e;
}

// A decimal that toInt64 accepts switches to Int. This keeps the integer fast paths in arith,
// compare and the assignment shortcut in use after decimal arithmetic.
void normalize(Val &v)
{
    if (v.k == Val::Dec) {
        int64_t i;
        if (v.dec.toInt64(i)) {
            v.k = Val::Int;
            v.i = i;
        }
    }
}

// Every decimal result goes through here, so a result that fits an int64 comes back as Int.
Val decVal(const ora::Decimal &d)
{
    Val v;
    v.k = Val::Dec;
    v.dec = d;
    normalize(v);
    return v;
}

// Widens any numeric Val to a Decimal. For other kinds it returns the dec member as it stands, so
// callers run toNum first.
ora::Decimal decOf(const Val &v)
{
    if (v.k == Val::Int)
        return ora::Decimal::fromInt(v.i);
    if (v.k == Val::Real)
        return ora::Decimal::fromDouble(v.d);
    return v.dec;
}

// Declared ahead because cloneRecord and cloneDeep call each other for nested records and
// collections.
Val cloneDeep(const Val &v);

// Builds a new Record whose fields are deep copies, so the copy and the source share no nested
// state.
std::shared_ptr<Record> cloneRecord(const Record &r)
{
    auto out = std::make_shared<Record>();
    out->fields.reserve(r.fields.size());
    for (const Val &f : r.fields)
        out->fields.push_back(cloneDeep(f));
    return out;
}

// Records and collections sit behind shared_ptr, so a plain Val copy would alias them. This copies
// the whole tree, which is what gives PL/SQL assignment its value meaning. A Rec or Coll with a
// null pointer, an atomically null collection, comes back as it is.
Val cloneDeep(const Val &v)
{
    if (v.k == Val::Rec && v.rec) {
        Val out = v;
        out.rec = cloneRecord(*v.rec);
        return out;
    }
    if (v.k == Val::Coll && v.coll) {
        Val out = v;
        out.coll = std::make_shared<Collection>();
        // Both key spaces are copied; a collection uses only one of them, chosen by its type's
        // textKeys.
        for (const auto &[k, x] : v.coll->items)
            out.coll->items.emplace(k, cloneDeep(x));
        for (const auto &[k, x] : v.coll->textItems)
            out.coll->textItems.emplace(k, cloneDeep(x));
        return out;
    }
    return v;
}

// The initial value of a variable of type t: NULL scalars, records of NULL fields,
// empty index-by tables; nested tables and varrays are atomically NULL.
Val initial(const TypePtr &t)
{
    Val v;
    // With no type there is nothing to build, so the variable starts as a plain NULL.
    if (!t)
        return v;
    // Field values are built recursively, so a nested record starts as a record of NULL fields
    // rather than NULL.
    if (t->base == Type::Record) {
        v.k = Val::Rec;
        v.rec = std::make_shared<Record>();
        for (const TypePtr &f : t->fieldTypes)
            v.rec->fields.push_back(initial(f));
    } else if (t->base == Type::Table && t->indexBy) {
        v.k = Val::Coll;
        v.coll = std::make_shared<Collection>();
    }
    return v;
}

// Matches a LIKE pattern, backtracking to the most recent %: on a mismatch, j returns to just
// after that % and the % takes one more input character. For "abc" LIKE "a%c", 'a' matches, then %
// records starJ=1 and starI=1. Next 'c' fails against 'b', so i becomes 2 and j becomes 2, 'c'
// matches, and j ends at the pattern's end.
bool likeMatch(std::string_view s, std::string_view p, int esc)
{
    size_t i = 0, j = 0, starJ = std::string_view::npos, starI = 0;
    while (i < s.size()) {
        // The escape character followed by one more pattern character matches that character
        // literally, and both pattern characters are consumed. A trailing escape with nothing
        // after it is compared as an ordinary character.
        if (j < p.size() && esc >= 0 && p[j] == char(esc) && j + 1 < p.size()) {
            if (p[j + 1] == s[i]) {
                ++i;
                j += 2;
                continue;
            }
        } else if (j < p.size() && p[j] == '%') {
            // Remembers where the % sits and where the input stood, so a later mismatch can resume
            // from here with one more character absorbed.
            starJ = j++;
            starI = i;
            continue;
        } else if (j < p.size() && (p[j] == '_' || p[j] == s[i])) {
            ++i;
            ++j;
            continue;
        }
        // A mismatch with no earlier % to fall back on means the string does not match.
        if (starJ == std::string_view::npos)
            return false;
        j = starJ + 1;
        i = ++starI;
    }
    // Input is used up; any remaining % signs match the empty string, and anything else left in
    // the pattern fails the match.
    while (j < p.size() && p[j] == '%')
        ++j;
    return j == p.size();
}

} // namespace

// Integers and reals use ora::formatNumber, and a decimal uses its Oracle-style text. Callers pass
// only numeric kinds; for others the dec member is printed.
std::string numberText(const Val &v)
{
    if (v.k == Val::Int)
        return ora::formatNumber(v.i);
    if (v.k == Val::Real)
        return ora::formatNumber(v.d);
    return v.dec.toOracleText();
}

// Declared ahead of Exec because reading or assigning a package variable from another unit has to
// initialize that package's state first.
std::vector<Val> *packageState(SessionImpl &s, StatementImpl &c, const std::shared_ptr<Unit> &u);

// One activation of a unit or subprogram: its slot frame plus the state that lives only while it
// runs. The constructor pushes the frame onto the session's frame list and the destructor pops it,
// so the debugger's stack follows C++ scope. Activations must therefore end in reverse order of
// creation. Copying is deleted because the list holds the address of frame.
struct Exec
{
    SessionImpl &s;
    // The client statement of the call: Host expressions read its values() and write both its
    // values() and outValues().
    StatementImpl &call;
    Unit &u;
    // Keeps the unit alive for the whole activation, since u is only a reference into it.
    std::shared_ptr<Unit> unitRef;
    Frame frame;
    // The label that goes with an Exit, Continue or Goto flow. It is cleared by the loop or
    // statement list that consumes it.
    std::string flowLabel;
    // runBlock pushes an entry when a handler starts and pops it when the handler ends, including
    // when it ends by throwing, so back() is always the innermost error being handled.
    std::vector<PlError> handling; // exceptions whose handlers run (SQLCODE, RAISE;)
    // SQL%ROWCOUNT of the last implicit SQL statement.
    int64_t sqlRows = 0;
    // -1 before any SQL statement has run in this activation, so SQL%FOUND and SQL%NOTFOUND give
    // NULL. It is 0 or 1 afterwards.
    int sqlFound = -1;
    // Stored units: the package state the unit's global slots live in, and the
    // function's result.
    std::vector<Val> *globals = nullptr;
    // Set by callUnit from the subprogram's return type. RETURN coerces its value to it, and it
    // stays null for the main block.
    TypePtr retType;
    Val retVal;
    // Set only by a RETURN with an expression. callUnit raises 6503 when a function's block ends
    // without one.
    bool returned = false;
    // The subprogram this activation runs (null: the unit's main block), and for a
    // local subprogram the activation of the one that declares it: the variables
    // outside its own slots live there.
    const Subprogram *sub = nullptr;
    // Followed by slot for indexes outside sub's own slotFrom..slotTo range, so nested local
    // subprograms reach variables of each enclosing activation in turn.
    Exec *staticLink = nullptr;

    // The session's unit store, which holds the frame stack for the debugger, debug hooks, package
    // states and the trigger column list.
    UnitStore &units;

    // Sizes the frame for every slot the unit declares. A subprogram activation uses only its own
    // range of these and reaches the rest through globals or staticLink.
    Exec(SessionImpl &session, StatementImpl &c, std::shared_ptr<Unit> unit)
        : s(session), call(c), u(*unit), unitRef(std::move(unit)), units(sessionUnits(session))
    {
        frame.unit = &u;
        frame.slots.resize(size_t(u.slotCount));
        units.frames.push_back(&frame);
    }
    // Pops the frame pushed in the constructor. This is only correct because activations nest
    // strictly.
    ~Exec() { units.frames.pop_back(); }
    Exec(const Exec &) = delete;
    Exec &operator=(const Exec &) = delete;

    // ---- conversions ---------------------------------------------------------------

    Val toNum(const Val &v)
    {
        // NULL and all numeric kinds pass through unchanged. Text is parsed into a decimal, and
        // every other kind is a VALUE_ERROR.
        switch (v.k) {
        case Val::Null:
        case Val::Int:
        case Val::Real:
        case Val::Dec:
            return v;
        case Val::Text: {
            ora::Decimal d;
            bool ok = false;
            // A parse that throws an OraError is folded into the same VALUE_ERROR as one that
            // returns false, so "abc" and malformed input both report a character to number
            // conversion error.
            try {
                ok = ora::parseNumber(v.s, d);
            } catch (const OraError &) {
                ok = false;
            }
            if (!ok)
                throw valueError("character to number conversion error");
            return decVal(d);
        }
        default:
            throw valueError();
        }
    }

    // Dates travel as canonical strings. This shows one in the session's date format, and a string
    // that does not parse as canonical is returned unchanged.
    std::string dateText(const std::string &canonical)
    {
        ora::DateTime d;
        if (!ora::parseCanonical(canonical, d))
            return canonical;
        return ora::formatDate(d, s.dateFormat());
    }

    std::string toText(const Val &v)
    {
        switch (v.k) {
        case Val::Null:
            // NULL becomes the empty string, which is why 'a' || NULL gives 'a'.
            return {};
        case Val::Int:
        case Val::Real:
        case Val::Dec:
            return numberText(v);
        case Val::Text:
            return v.s;
        case Val::Date:
            return dateText(v.s);
        case Val::Bool:
            return v.b ? "TRUE" : "FALSE";
        // RAW bytes print as uppercase hex, two digits per byte, so bytes 0x0A 0xFF print as
        // "0AFF".
        case Val::Bytes: {
            static const char *hex = "0123456789ABCDEF";
            std::string out;
            for (unsigned char c : v.s) {
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            return out;
        }
        case Val::Lob:
            // Reads the whole LOB from offset 1. A LOB kind with no locator gives the empty
            // string.
            return v.lob ? s.lobRead(*v.lob, 1, INT32_MAX) : std::string();
        default:
            throw valueError();
        }
    }

    Val toDate(const Val &v)
    {
        // NULL and dates pass through. Text is parsed with the session's date format, so its
        // errors are those of ora::parseDate.
        if (v.k == Val::Null || v.k == Val::Date)
            return v;
        if (v.k == Val::Text) {
            ora::DateTime d = ora::parseDate(v.s, s.dateFormat());
            Val out;
            out.k = Val::Date;
            out.s = ora::canonical(d);
            return out;
        }
        throw valueError();
    }

    // Converts a bind or SQL Value into an interpreter Val. A Decimal whose text does not parse is
    // kept as Text, and empty Bytes or a missing LOB or cursor become NULL.
    Val fromValue(const Value &v)
    {
        Val out;
        switch (v.kind) {
        case Value::Null:
            break;
        case Value::Integer:
            out = Val::integer(v.i);
            break;
        case Value::Real:
            out.k = Val::Real;
            out.d = v.d;
            break;
        case Value::Decimal: {
            ora::Decimal d;
            if (ora::parseNumber(v.s, d))
                out = decVal(d);
            else
                out = Val::text(v.s);
            break;
        }
        case Value::Text:
            out = Val::text(v.s);
            break;
        case Value::Bytes:
            if (!v.s.empty()) {
                out.k = Val::Bytes;
                out.s = v.s;
            }
            break;
        case Value::Date:
            out.k = Val::Date;
            out.s = v.s;
            break;
        case Value::Lob:
            if (v.lob) {
                out.k = Val::Lob;
                out.lob = v.lob;
            }
            break;
        case Value::Cursor:
            // A ref cursor bound by the client is wrapped in a new open CursorState that points at
            // the bound statement, so FETCH reads from it directly.
            if (v.cursor) {
                out.k = Val::Cursor;
                out.cursor = std::make_shared<CursorState>();
                out.cursor->st = std::dynamic_pointer_cast<StatementImpl>(v.cursor);
                out.cursor->open = true;
            }
            break;
        }
        return out;
    }

    Value toValue(const Val &v)
    {
        // Converts a Val back into the SQL Value form for binds and host outputs.
        switch (v.k) {
        case Val::Null:
            return Value::null();
        // SQL has no boolean type here, so a BOOLEAN becomes NULL on its way out.
        case Val::Bool:
            return Value::null();
        case Val::Int:
            return Value::integer(v.i);
        case Val::Real:
            return Value::real(v.d);
        case Val::Dec: {
            Value x;
            x.kind = Value::Decimal;
            // A decimal crosses as its text form, which fromValue parses back on return.
            x.s = v.dec.toString();
            return x;
        }
        case Val::Text:
            return Value::text(v.s);
        case Val::Date:
            return Value::date(v.s);
        case Val::Bytes:
            return Value::bytes(v.s);
        case Val::Lob: {
            Value x;
            x.kind = Value::Lob;
            x.lob = v.lob;
            return x;
        }
        case Val::Cursor: {
            Value x;
            if (v.cursor && v.cursor->st) {
                x.kind = Value::Cursor;
                x.cursor = v.cursor->st;
                // The shared cursor state is marked passedOut once its statement has been handed
                // over as a Value.
                v.cursor->passedOut = true;
            }
            return x;
        }
        default:
            throw valueError();
        }
    }

    // Reads a fetched column. Unlike fromValue, a decimal cell that does not parse becomes NULL
    // rather than text, and a LOB locator is copied into a new LobRef the Val owns.
    Val fromCell(const CellView &c)
    {
        Val out;
        switch (c.kind) {
        case Value::Null:
            break;
        case Value::Integer:
            out = Val::integer(c.i);
            break;
        case Value::Real:
            out.k = Val::Real;
            out.d = c.d;
            break;
        case Value::Decimal: {
            ora::Decimal d;
            if (ora::parseNumber(std::string_view(c.p, c.n), d))
                out = decVal(d);
            break;
        }
        case Value::Text:
            out = Val::text(std::string(c.p, c.n));
            break;
        case Value::Date:
            out.k = Val::Date;
            out.s.assign(c.p, c.n);
            break;
        case Value::Bytes:
            if (c.n) {
                out.k = Val::Bytes;
                out.s.assign(c.p, c.n);
            }
            break;
        case Value::Lob:
            if (c.lob) {
                out.k = Val::Lob;
                out.lob = std::make_shared<LobRef>(*c.lob);
            }
            break;
        default:
            break;
        }
        return out;
    }

    // The value as a variable of type t holds it.
    Val coerce(Val v, const TypePtr &t, bool notNull = false)
    {
        // NULL into a NOT NULL target raises VALUE_ERROR. NULL into a record type yields a record
        // of NULL fields, so later field access needs no extra check.
        if (v.k == Val::Null) {
            if (notNull)
                throw valueError();
            if (t && (t->base == Type::Record))
                return initial(t);
            return v;
        }
        // With no target type, composites are still deep-copied, so the destination never shares
        // nested state with the source.
        if (!t)
            return v.k == Val::Rec || v.k == Val::Coll ? cloneDeep(v) : v;
        // An object arriving from SQL comes as an encoded blob and is decoded into a record of
        // type t.
        if (t->base == Type::Record && (v.k == Val::Bytes || v.k == Val::Text) && isObjectBlob(v.s))
            return decodeObject(v.s, t);
        switch (t->base) {
        case Type::Number: {
            // An unconstrained NUMBER keeps Int and Real values as they are, avoiding a decimal
            // round trip.
            if ((v.k == Val::Int || v.k == Val::Real) && t->precision == 0 && t->scale == kNoScale)
                return v;
            Val n = toNum(v);
            if (t->precision == 0 && t->scale == kNoScale)
                return n;
            try {
                // A constrained NUMBER is fitted to its precision and scale. Precision defaults to
                // 38 when only a scale is given, and scale defaults to 0. Any OraError from
                // fitNumber is reported as VALUE_ERROR with the precision detail.
                return decVal(ora::fitNumber(decOf(n), t->precision ? t->precision : 38,
                                             t->scale == kNoScale ? 0 : t->scale));
            } catch (const OraError &) {
                throw valueError("number precision too large");
            }
        }
        // Fractions are rounded to whole numbers first. The result must fit 32 bits, so 2147483648
        // raises 1426 while 2147483647 is accepted.
        case Type::PlsInteger: {
            Val n = toNum(v);
            if (n.k == Val::Dec || n.k == Val::Real)
                n = decVal(decOf(n).round(0));
            if (n.k != Val::Int || n.i > INT32_MAX || n.i < INT32_MIN)
                throw plError(1426);
            return n;
        }
        case Type::Varchar2:
        case Type::Long:
        case Type::Rowid: {
            // The length limit counts bytes of the std::string. A VARCHAR2(3) given "abcd" raises
            // VALUE_ERROR, while any non-text value is first turned into text and then checked the
            // same way.
            if (v.k == Val::Text) {
                if (t->length && int(v.s.size()) > t->length)
                    throw valueError("character string buffer too small");
                return v;
            }
            std::string text = toText(v);
            if (t->length && int(text.size()) > t->length)
                throw valueError("character string buffer too small");
            return Val::text(std::move(text));
        }
        case Type::Char: {
            std::string text = toText(v);
            if (t->length && int(text.size()) > t->length)
                throw valueError("character string buffer too small");
            // CHAR values are blank-padded to the declared length, so CHAR(5) holding "ab" stores
            // "ab   ". Blank-padded comparison in eval relies on this.
            if (t->length && int(text.size()) < t->length)
                text.append(size_t(t->length) - text.size(), ' ');
            return Val::text(std::move(text));
        }
        case Type::Clob:
            // A CLOB keeps a LOB locator as it is. Anything else is stored as plain text, with no
            // length check.
            if (v.k == Val::Lob)
                return v;
            return Val::text(toText(v));
        case Type::Date:
            return toDate(v);
        case Type::Boolean:
            // Only BOOLEAN values go into BOOLEAN variables; there is no conversion from text or
            // numbers.
            if (v.k != Val::Bool)
                throw valueError();
            return v;
        case Type::Raw:
        case Type::Blob:
            // Text assigned to RAW or BLOB is read as hex pairs, so "0AFF" becomes the two bytes
            // 0x0A and 0xFF. A final unpaired character is dropped by the i + 1 bound.
            if (v.k == Val::Text) {
                Val out;
                out.k = Val::Bytes;
                std::string bytes;
                for (size_t i = 0; i + 1 < v.s.size(); i += 2)
                    bytes += char(std::stoi(v.s.substr(i, 2), nullptr, 16));
                out.s = bytes;
                return out;
            }
            return v;
        case Type::RefCursor:
            return v;
        case Type::Record:
        case Type::Table:
        case Type::Varray:
            // Composite assignment copies deeply, so changing the target afterwards never shows
            // through the source.
            return cloneDeep(v);
        }
        return v;
    }

    // ---- expressions ---------------------------------------------------------------

    int compare(const Val &a, const Val &b)
    {
        // Returns -1, 0 or 1. Callers deal with NULL before calling, since compare has no unknown
        // result.
        if (a.k == Val::Int && b.k == Val::Int)
            return a.i < b.i ? -1 : a.i > b.i;
        const bool an = a.isNumber();
        const bool bn = b.isNumber();
        // If either side is numeric, both are converted, so comparing 5 with '5' compares as
        // numbers, and comparing 5 with 'x' raises VALUE_ERROR.
        if (an || bn) {
            const Val x = toNum(a), y = toNum(b);
            return decOf(x).compare(decOf(y));
        }
        // A date against text converts the text with the session's date format, then the canonical
        // strings are compared as text.
        if (a.k == Val::Date || b.k == Val::Date) {
            const Val x = toDate(a), y = toDate(b);
            return x.s < y.s ? -1 : x.s > y.s;
        }
        // Two booleans order FALSE before TRUE.
        if (a.k == Val::Bool && b.k == Val::Bool)
            return int(a.b) - int(b.b);
        // Anything else compares as text, byte by byte through std::string ordering.
        const std::string x = toText(a), y = toText(b);
        return x < y ? -1 : x > y;
    }

    Val arith(char op, const Val &a, const Val &b)
    {
        // NULL on either side gives NULL for every operator.
        if (a.k == Val::Null || b.k == Val::Null)
            return {};
        // Integer fast path: on overflow, or on a division that is not exact, it falls through to
        // decimal arithmetic. So 6/3 gives Int 2, 7/2 gives 3.5, and INT64_MAX+1 is computed as a
        // decimal.
        if (a.k == Val::Int && b.k == Val::Int) {
            int64_t r;
            switch (op) {
            case '+':
                if (!__builtin_add_overflow(a.i, b.i, &r))
                    return Val::integer(r);
                break;
            case '-':
                if (!__builtin_sub_overflow(a.i, b.i, &r))
                    return Val::integer(r);
                break;
            case '*':
                if (!__builtin_mul_overflow(a.i, b.i, &r))
                    return Val::integer(r);
                break;
            case '/':
                // A zero divisor raises 1476 (ZERO_DIVIDE) before any remainder is taken.
                if (b.i == 0)
                    throw plError(1476);
                // INT64_MIN / -1 is excluded because the quotient does not fit an int64; it too
                // goes through the decimal path.
                if (a.i % b.i == 0 && !(a.i == INT64_MIN && b.i == -1))
                    return Val::integer(a.i / b.i);
                break;
            }
        }
        if (a.k == Val::Date || b.k == Val::Date) {
            ora::DateTime d;
            // Date minus date gives the day difference as a number.
            if (a.k == Val::Date && b.k == Val::Date && op == '-') {
                ora::DateTime e;
                ora::parseCanonical(a.s, d);
                ora::parseCanonical(b.s, e);
                return decVal(ora::Decimal::fromDouble(ora::daysBetween(d, e)));
            }
            const Val &dv = a.k == Val::Date ? a : b;
            const Val n = toNum(a.k == Val::Date ? b : a);
            // Only date plus number, number plus date and date minus number are allowed. A number
            // minus a date, or * and / with a date, raise VALUE_ERROR.
            if ((op != '+' && op != '-') || (op == '-' && b.k == Val::Date))
                throw valueError();
            ora::parseCanonical(dv.s, d);
            double days = decOf(n).toDouble();
            if (op == '-')
                days = -days;
            Val out;
            out.k = Val::Date;
            try {
                // Dates are shifted by a fractional day count, and range errors from ora::addDays
                // become PL/SQL errors.
                out.s = ora::canonical(ora::addDays(d, days));
            } catch (const OraError &e) {
                throw fromOra(e);
            }
            return out;
        }
        // The general path: text operands are converted, and decimal errors such as division by a
        // zero decimal become PlErrors. The default branch is always '/' because eval passes only
        // these four operators.
        const Val x = toNum(a), y = toNum(b);
        try {
            switch (op) {
            case '+':
                return decVal(decOf(x) + decOf(y));
            case '-':
                return decVal(decOf(x) - decOf(y));
            case '*':
                return decVal(decOf(x) * decOf(y));
            default:
                return decVal(decOf(x) / decOf(y));
            }
        } catch (const OraError &e) {
            throw fromOra(e);
        }
    }

    // -1: NULL
    int truth(const PExpr &e)
    {
        // Returns 1 for TRUE, 0 for FALSE and -1 for NULL. A non-boolean condition raises
        // VALUE_ERROR.
        const Val v = eval(e);
        if (v.k == Val::Null)
            return -1;
        if (v.k != Val::Bool)
            throw valueError();
        return v.b ? 1 : 0;
    }

    // The inverse of truth: -1 becomes NULL.
    Val triState(int t) { return t < 0 ? Val() : Val::boolean(t == 1); }

    Val &slot(int i)
    {
        // Slots flagged in u.globals are package variables. They live in the session's package
        // state, not the frame, and so survive between calls.
        if (globals && u.globals[size_t(i)])
            return (*globals)[size_t(i)];
        // In a local subprogram, any slot outside its own range belongs to an enclosing
        // activation, found by following the static link, recursively if needed.
        if (staticLink && (i < sub->slotFrom || i >= sub->slotTo))
            return staticLink->slot(i);
        return frame.slots[size_t(i)];
    }

    // Runs a stored procedure or function with the caller's arguments.
    Val invoke(const CallTarget &ct)
    {
        // Evaluates the arguments in the caller's frame, runs the target through callUnit, then
        // writes OUT and IN OUT results back through assign, which coerces them to each actual's
        // type.
        Unit &cu = *ct.unit;
        const Subprogram &sp = *ct.sp;
        std::vector<Val> in(sp.params.size());
        std::vector<bool> given(sp.params.size());
        for (size_t i = 0; i < sp.params.size(); ++i) {
            // argOf[i] is -1 when the call leaves parameter i out, so callUnit uses its default.
            // OUT parameters are never evaluated, since their incoming value is ignored.
            given[i] = ct.argOf[i] >= 0;
            if (given[i] && sp.params[i].mode != Param::Out)
                in[i] = eval(*ct.args[size_t(ct.argOf[i])]);
        }
        // in is moved into callUnit's argument list and then reused as the out-argument buffer,
        // which callUnit resizes and fills after a normal return. If the call throws, no copy-back
        // happens.
        Val out =
            callUnit(s, call, ct.hold ? ct.hold : unitRef, cu, sp, std::move(in), given, &in, this);
        for (size_t i = 0; i < sp.params.size(); ++i)
            if (ct.argOf[i] >= 0 && sp.params[i].mode != Param::In)
                assign(*ct.args[size_t(ct.argOf[i])], std::move(in[i]));
        return out;
    }

    static Val callUnit(SessionImpl &session, StatementImpl &c, std::shared_ptr<Unit> hold,
                        Unit &cu, const Subprogram &sp, std::vector<Val> args,
                        const std::vector<bool> &given, std::vector<Val> *outArgs,
                        Exec *caller = nullptr);

    Collection &collectionOf(Val &v, bool forWrite)
    {
        (void)forWrite;
        // A non-collection or an atomically null nested table or varray raises 6531, before any
        // element access or method other than EXISTS.
        if (v.k != Val::Coll || !v.coll)
            throw plError(6531);
        return *v.coll;
    }

    // Returns the storage address of an assignable expression. It returns null for a function
    // call's result, which evalMember then evaluates instead. With create set, a missing index-by
    // element is added; without it, reading one raises 1403.
    Val *ref(const PExpr &e, bool create)
    {
        switch (e.op) {
        case PExpr::Var:
            return &slot(e.slot);
        case PExpr::Invoke:
            // A bare package variable of another package, reached through its package state. That
            // may run the package's initialization first, or raise 4068 if the package was
            // recompiled.
            if (e.callee->sp)
                return nullptr;
            return &(*packageState(s, call, e.callee->hold))[size_t(e.slot)];
        case PExpr::Field: {
            Val *base = ref(*e.a[0], create);
            if (!base)
                return nullptr;
            // A record variable still NULL is given its NULL fields in place, so rec.f := 1 works
            // on it. Any other non-record raises 6530.
            if (base->k != Val::Rec || !base->rec) {
                if (base->k == Val::Null && e.a[0]->type && e.a[0]->type->base == Type::Record)
                    *base = initial(e.a[0]->type);
                else
                    throw plError(6530);
            }
            return &base->rec->fields[size_t(e.index)];
        }
        case PExpr::Elem: {
            Val *base = ref(*e.a[0], create);
            if (!base)
                return nullptr;
            Collection &c = collectionOf(*base, create);
            const TypePtr &t = e.a[0]->type;
            const Val key = eval(*e.a[1]);
            if (key.k == Val::Null)
                throw valueError("NULL index table key value");
            // String-keyed tables convert the key to text. Reading a missing key raises 1403
            // (NO_DATA_FOUND), and writing one creates it with the element's initial value.
            if (t && t->textKeys) {
                const std::string k = toText(key);
                auto it = c.textItems.find(k);
                if (it == c.textItems.end()) {
                    if (!create)
                        throw plError(1403);
                    it = c.textItems.emplace(k, initial(t->element)).first;
                }
                return &it->second;
            }
            // Numeric keys are rounded to whole numbers, so t(1.6) addresses the same element as
            // t(2).
            Val n = toNum(key);
            if (n.k == Val::Dec || n.k == Val::Real)
                n = decVal(decOf(n).round(0));
            const int64_t k = n.i;
            auto it = c.items.find(k);
            if (it == c.items.end()) {
                // Nested tables and varrays cannot grow by assignment. For a varray, an index
                // outside 1..limit raises 6532; any other missing index raises 6533, since only
                // EXTEND adds elements.
                if (t && !t->indexBy) {
                    if (t->base == Type::Varray && (k < 1 || k > t->limit))
                        throw plError(6532);
                    throw plError(6533);
                }
                if (!create)
                    throw plError(1403);
                it = c.items.emplace(k, initial(t ? t->element : nullptr)).first;
            }
            return &it->second;
        }
        default:
            return nullptr;
        }
    }

    void assign(const PExpr &target, Val v)
    {
        // Host binds are written to both maps: values() so later reads in the block see the new
        // value, and outValues() so the client receives it.
        if (target.op == PExpr::Host) {
            Value x = toValue(v);
            call.values()[size_t(target.index)] = x;
            call.outValues()[size_t(target.index)] = std::move(x);
            return;
        }
        if (target.op == PExpr::Var) {
            const Symbol *sym = nullptr;
            (void)sym;
        }
        // Coerces to the target expression's type. NOT NULL is checked only by assignChecked and
        // the Assign statement, not here.
        Val *dst = ref(target, true);
        *dst = coerce(std::move(v), target.type, false);
    }

    void assignChecked(const PExpr &target, Val v, bool notNull)
    {
        // A plain variable is checked for NOT NULL here. Members and host binds go through assign
        // without the check.
        if (target.op == PExpr::Var) {
            slot(target.slot) = coerce(std::move(v), target.type, notNull);
            return;
        }
        assign(target, std::move(v));
    }

    Val evalSql(const PExpr &e)
    {
        // Runs a SQL expression in procedural code as a one-row query. The value is the first
        // column of the first row, or NULL when the query returns no rows.
        SqlSite &site = *e.site;
        StatementImpl &c = carrier(site);
        try {
            c.openAsCursor();
            Val out;
            if (c.fetch())
                out = fromCell(c.cell(0));
            // The carrier is shared by every run of this site, so it is cancelled on success and
            // on failure to leave it ready for the next open.
            c.cancel();
            return out;
        } catch (const OraError &o) {
            c.cancel();
            // A conversion a procedural statement runs fails as VALUE_ERROR.
            if (o.code() == 1722)
                throw valueError("character to number conversion error");
            throw fromOra(o);
        }
    }

    Val eval(const PExpr &e)
    {
        // The main expression dispatch. Each case returns a fresh Val, so callers may modify the
        // result freely.
        switch (e.op) {
        case PExpr::Lit:
            return e.lit;
        case PExpr::Var:
            return slot(e.slot);
        case PExpr::Host:
            return fromValue(call.values()[size_t(e.index)]);
        case PExpr::Invoke:
            if (!e.callee->sp)
                return (*packageState(s, call, e.callee->hold))[size_t(e.slot)];
            return invoke(*e.callee);
        case PExpr::Field:
        case PExpr::Elem:
            return evalMember(e);
        case PExpr::Unary: {
            // NOT keeps NULL as NULL and flips TRUE and FALSE.
            if (e.text == "NOT") {
                const int t = truth(*e.a[0]);
                return triState(t < 0 ? -1 : !t);
            }
            const Val v = toNum(eval(*e.a[0]));
            if (v.k == Val::Null)
                return v;
            // Integer negation, except INT64_MIN, whose negative does not fit and is computed as a
            // decimal.
            if (v.k == Val::Int && v.i != INT64_MIN)
                return Val::integer(-v.i);
            return decVal(-decOf(v));
        }
        case PExpr::Binary: {
            // index: AND OR || + - * / = <> < <= > >= (see the compiler)
            const int o = e.index;
            // AND stops at the first FALSE. NULL AND FALSE evaluates both sides and gives FALSE,
            // and TRUE AND NULL gives NULL.
            if (o == 0) {
                const int a = truth(*e.a[0]);
                if (a == 0)
                    return Val::boolean(false);
                const int b = truth(*e.a[1]);
                if (b == 0)
                    return Val::boolean(false);
                return triState(a < 0 || b < 0 ? -1 : 1);
            }
            // OR stops at the first TRUE. FALSE OR NULL gives NULL, and NULL OR TRUE gives TRUE.
            if (o == 1) {
                const int a = truth(*e.a[0]);
                if (a == 1)
                    return Val::boolean(true);
                const int b = truth(*e.a[1]);
                if (b == 1)
                    return Val::boolean(true);
                return triState(a < 0 || b < 0 ? -1 : 0);
            }
            const Val a = eval(*e.a[0]);
            const Val b = eval(*e.a[1]);
            // Concatenation treats NULL as the empty string, through toText.
            if (o == 2)
                return Val::text(toText(a) + toText(b));
            // Indexes 3 to 6 pick '+', '-', '*' and '/' from this string, so index 5 gives
            // multiplication.
            if (o <= 6)
                return arith("+-*/"[o - 3], a, b);
            // Any comparison with NULL is NULL.
            if (a.k == Val::Null || b.k == Val::Null)
                return {};
            int c;
            const TypePtr &ta = e.a[0]->type, &tb = e.a[1]->type;
            // When both sides are typed CHAR, trailing blanks are stripped before comparing, so
            // 'ab   ' equals 'ab'.
            if (a.k == Val::Text && b.k == Val::Text && ta && tb && ta->base == Type::Char &&
                tb->base == Type::Char) {
                // CHAR values and literals compare blank-padded.
                std::string_view x = a.s, y = b.s;
                while (!x.empty() && x.back() == ' ')
                    x.remove_suffix(1);
                while (!y.empty() && y.back() == ' ')
                    y.remove_suffix(1);
                c = x < y ? -1 : x > y;
            } else {
                c = compare(a, b);
            }
            switch (o) {
            case 7:
                return Val::boolean(c == 0);
            case 8:
                return Val::boolean(c != 0);
            case 9:
                return Val::boolean(c < 0);
            case 10:
                return Val::boolean(c <= 0);
            case 11:
                return Val::boolean(c > 0);
            default:
                return Val::boolean(c >= 0);
            }
        }
        case PExpr::IsNull: {
            const Val v = eval(*e.a[0]);
            // An atomically null nested table or varray counts as NULL, while an empty index-by
            // table does not.
            const bool null = v.k == Val::Null || (v.k == Val::Coll && !v.coll);
            return Val::boolean(null != e.negated);
        }
        case PExpr::Between: {
            const Val x = eval(*e.a[0]), lo = eval(*e.a[1]), hi = eval(*e.a[2]);
            // Each bound gives TRUE, FALSE or NULL. FALSE on either side wins, so 5 BETWEEN NULL
            // AND 3 is FALSE, and 2 BETWEEN NULL AND 3 is NULL.
            int r1 = x.isNull() || lo.isNull() ? -1 : compare(x, lo) >= 0;
            int r2 = x.isNull() || hi.isNull() ? -1 : compare(x, hi) <= 0;
            int r = (r1 == 0 || r2 == 0) ? 0 : (r1 < 0 || r2 < 0 ? -1 : 1);
            // NOT BETWEEN flips only a known result; NULL stays NULL.
            if (e.negated && r >= 0)
                r = !r;
            return triState(r);
        }
        case PExpr::In:
            return evalIn(e);
        case PExpr::Like:
            return evalLike(e);
        case PExpr::Case:
            return evalCase(e);
        case PExpr::CursorAttr:
            return cursorAttr(e);
        case PExpr::CollMethod:
            return collMethod(e);
        case PExpr::Builtin:
            return evalBuiltin(e);
        case PExpr::Sql:
            return evalSql(e);
        case PExpr::SqlCode:
            // Outside any handler SQLCODE is 0; inside one it reflects the innermost handled
            // error.
            if (handling.empty())
                return Val::integer(0);
            return Val::integer(sqlCode(handling.back()));
        case PExpr::SqlErrm:
            return evalSqlErrm(e);
        case PExpr::Ctor:
            return evalCtor(e);
        }
        return {};
    }

    Val evalMember(const PExpr &e)
    {
        // Stored members are read in place through ref without creating anything; missing elements
        // raise there.
        if (Val *r = ref(e, false))
            return *r;
        // A member of a computed value (a function's result).
        Val base = eval(*e.a[0]);
        // This path serves members of computed values, such as the result of a function returning
        // a record or collection.
        if (e.op == PExpr::Field) {
            if (base.k != Val::Rec || !base.rec)
                throw plError(6530);
            return base.rec->fields[size_t(e.index)];
        }
        Collection &c = collectionOf(base, false);
        const Val key = eval(*e.a[1]);
        if (key.k == Val::Null)
            throw valueError("NULL index table key value");
        if (const TypePtr &t = e.a[0]->type; t && t->textKeys) {
            auto it = c.textItems.find(toText(key));
            if (it == c.textItems.end())
                throw plError(1403);
            return it->second;
        }
        Val n = toNum(key);
        if (n.k == Val::Dec || n.k == Val::Real)
            n = decVal(decOf(n).round(0));
        auto it = c.items.find(n.i);
        // A missing element of a nested table or varray raises 6533, while an index-by table
        // raises 1403.
        if (it == c.items.end())
            throw plError(e.a[0]->type && !e.a[0]->type->indexBy ? 6533 : 1403);
        return it->second;
    }

    // Three-valued IN. A match gives TRUE, no match with a NULL list item gives NULL, and
    // otherwise FALSE. So 3 IN (1, NULL) is NULL, 3 IN (NULL, 3) is TRUE, and 3 NOT IN (1, NULL)
    // stays NULL.
    Val evalIn(const PExpr &e)
    {
        const Val x = eval(*e.a[0]);
        int r = 0;
        if (x.isNull())
            r = -1;
        else
            for (size_t k = 1; k < e.a.size(); ++k) {
                const Val y = eval(*e.a[k]);
                if (y.isNull()) {
                    r = r == 1 ? 1 : -1;
                    continue;
                }
                if (compare(x, y) == 0) {
                    r = 1;
                    break;
                }
            }
        if (e.negated && r >= 0)
            r = !r;
        return triState(r);
    }

    Val evalLike(const PExpr &e)
    {
        const Val x = eval(*e.a[0]), p = eval(*e.a[1]);
        if (x.isNull() || p.isNull())
            return {};
        int esc = -1;
        // The escape is the first byte of the ESCAPE text; an empty ESCAPE string means no escape.
        if (e.a.size() > 2) {
            const std::string es = toText(eval(*e.a[2]));
            if (!es.empty())
                esc = static_cast<unsigned char>(es[0]);
        }
        const bool m = likeMatch(toText(x), toText(p), esc);
        return Val::boolean(m != e.negated);
    }

    Val evalCase(const PExpr &e)
    {
        // a holds an optional operand, then WHEN and THEN pairs, then an optional ELSE. For CASE x
        // WHEN 1 THEN 'a' ELSE 'b' END that is [x, 1, 'a', 'b'], so pairsEnd is 3 and the loop
        // checks k=1 only.
        size_t k = 0;
        Val operand;
        if (e.caseOperand)
            operand = eval(*e.a[k++]);
        const size_t pairsEnd = e.a.size() - (e.hasElse ? 1 : 0);
        for (; k + 1 < pairsEnd + 1 && k < pairsEnd; k += 2) {
            bool hit;
            if (e.caseOperand) {
                const Val w = eval(*e.a[k]);
                // In a simple CASE, a NULL operand or a NULL WHEN value never matches, so CASE
                // NULL WHEN NULL falls to ELSE.
                hit = !operand.isNull() && !w.isNull() && compare(operand, w) == 0;
            } else {
                hit = truth(*e.a[k]) == 1;
            }
            if (hit)
                return eval(*e.a[k + 1]);
        }
        if (e.hasElse)
            return eval(*e.a.back());
        // Without ELSE the expression is NULL, unlike the CASE statement, which raises 6592.
        return {};
    }

    Val evalBuiltin(const PExpr &e)
    {
        // UPDATING('col'): the first argument is the plain UPDATING predicate. Only then is the
        // upper-cased column name looked up in the session's list of columns the triggering
        // statement sets.
        if (e.text == "UPDATING") {
            if (!truth(*e.a[0]))
                return Val::boolean(false);
            const std::string col = sql::upperAscii(toText(eval(*e.a[1])));
            const auto &set = sessionUnits(s).setColumns;
            return Val::boolean(std::find(set.begin(), set.end(), col) != set.end());
        }
        // NVL evaluates its second argument only when the first is NULL.
        if (e.text == "NVL") {
            Val v = eval(*e.a[0]);
            return v.isNull() ? eval(*e.a[1]) : v;
        }
        if (e.text == "ABS") {
            const Val v = toNum(eval(*e.a[0]));
            if (v.isNull())
                return v;
            if (v.k == Val::Int && v.i != INT64_MIN)
                return Val::integer(v.i < 0 ? -v.i : v.i);
            return decVal(decOf(v).abs());
        }
        // MOD
        const Val a = toNum(eval(*e.a[0])), b = toNum(eval(*e.a[1]));
        if (a.isNull() || b.isNull())
            return {};
        if (a.k == Val::Int && b.k == Val::Int) {
            if (b.i == 0)
                return a;
            if (b.i == -1)
                return Val::integer(0);
            return Val::integer(a.i % b.i);
        }
        return decVal(decOf(a).mod(decOf(b)));
    }

    Val evalSqlErrm(const PExpr &e)
    {
        if (!e.a.empty()) {
            const Val n = toNum(eval(*e.a[0]));
            // The numeric argument counts only when it is a whole Int; a fraction or NULL is
            // treated as 0.
            const int64_t c = n.isNull() ? 0 : n.k == Val::Int ? n.i : 0;
            if (c == 0)
                return Val::text("ORA-0000: normal, successful completion");
            if (c == 1)
                return Val::text("User-Defined Exception");
            if (c == 100)
                return Val::text(oraError(1403).message());
            // Positive codes other than 1 and 100 report a non-Oracle exception; negative ones
            // look up the catalog message, so SQLERRM(-1476) gives the divide-by-zero text.
            if (c > 0)
                return Val::text("-" + std::to_string(c) + ": non-ORACLE exception ");
            return Val::text(oraError(int(-c)).message());
        }
        if (handling.empty())
            return Val::text("ORA-0000: normal, successful completion");
        const std::string &m = handling.back().message;
        // Inside a handler, only the first line of the handled message is returned, dropping any
        // error stack after it.
        return Val::text(m.substr(0, m.find('\n')));
    }

    Val evalCtor(const PExpr &e)
    {
        Val v;
        // Missing trailing constructor arguments leave their attributes NULL. Each given argument
        // is coerced to its attribute's type.
        if (e.type->base == Type::Record) {
            // An object type's constructor: one argument per attribute.
            v.k = Val::Rec;
            v.rec = std::make_shared<Record>();
            for (size_t i = 0; i < e.type->fields.size(); ++i)
                v.rec->fields.push_back(
                    i < e.a.size() ? coerce(eval(*e.a[i]), e.type->fieldTypes[i]) : Val());
            return v;
        }
        v.k = Val::Coll;
        v.coll = std::make_shared<Collection>();
        // A varray constructor with more arguments than the limit raises 6532 before any element
        // is built.
        if (e.type->base == Type::Varray && int64_t(e.a.size()) > e.type->limit)
            throw plError(6532);
        // Collection constructor elements are keyed 1..n in argument order.
        int64_t k = 1;
        for (const PExprPtr &x : e.a)
            v.coll->items.emplace(k++, coerce(eval(*x), e.type->element));
        return v;
    }

    static int64_t sqlCode(const PlError &e)
    {
        // A user exception with no code mapping reports 1. NO_DATA_FOUND reports 100, and
        // everything else reports its code negated, so 6502 gives -6502.
        if (e.exceptionId && e.code == 1)
            return 1;
        if (e.code == 1403)
            return 100;
        return -int64_t(e.code);
    }

    CursorState *cursorOf(int slotIndex)
    {
        Val &v = slot(slotIndex);
        // A slot that never held a cursor gives null, which callers treat as closed.
        return v.k == Val::Cursor ? v.cursor.get() : nullptr;
    }

    Val cursorAttr(const PExpr &e)
    {
        const std::string &a = e.text;
        // A negative slot means the implicit SQL cursor. Its ISOPEN is always FALSE, and every
        // other attribute is NULL until an SQL statement has run in this activation.
        if (e.slot < 0) {
            if (a == "ISOPEN")
                return Val::boolean(false);
            if (a == "ROWCOUNT")
                return sqlFound < 0 ? Val() : Val::integer(sqlRows);
            if (sqlFound < 0)
                return {};
            // FOUND is TRUE and NOTFOUND is FALSE when the last statement affected rows, and the
            // reverse otherwise.
            return Val::boolean((a == "FOUND") == (sqlFound == 1));
        }
        CursorState *c = cursorOf(e.slot);
        if (a == "ISOPEN")
            return Val::boolean(c && c->open);
        // Explicit cursors: every attribute except ISOPEN raises 1001 when the cursor is closed or
        // was never opened.
        if (!c || !c->open)
            throw plError(1001);
        if (a == "ROWCOUNT")
            return Val::integer(c->rows);
        // Before the first FETCH, FOUND and NOTFOUND are NULL.
        if (c->found < 0)
            return {};
        return Val::boolean((a == "FOUND") == (c->found == 1));
    }

    Val collMethod(const PExpr &e)
    {
        Val *base = ref(*e.a[0], false);
        const std::string &m = e.text;
        const TypePtr &t = e.a[0]->type;
        // EXISTS on an atomically null collection is FALSE rather than an error; every other
        // method raises 6531 there.
        if (m == "EXISTS" && (base->k != Val::Coll || !base->coll))
            return Val::boolean(false);
        Collection &c = collectionOf(*base, false);
        if (m == "COUNT")
            return Val::integer(c.count());
        // LIMIT is NULL for anything but a varray.
        if (m == "LIMIT")
            return t && t->base == Type::Varray ? Val::integer(t->limit) : Val();
        const bool text = t && t->textKeys;
        // FIRST and LAST read the ordered map ends, and are NULL for an empty collection.
        if (m == "FIRST" || m == "LAST") {
            if (text) {
                if (c.textItems.empty())
                    return {};
                return Val::text(m == "FIRST" ? c.textItems.begin()->first
                                              : c.textItems.rbegin()->first);
            }
            if (c.items.empty())
                return {};
            return Val::integer(m == "FIRST" ? c.items.begin()->first : c.items.rbegin()->first);
        }
        const Val key = e.a.size() > 1 ? eval(*e.a[1]) : Val();
        if (key.isNull())
            return m == "EXISTS" ? Val::boolean(false) : Val();
        // NEXT and PRIOR need no existing key. With keys {1, 3, 7}, NEXT(4) is 7 and PRIOR(4) is
        // 3, while NEXT(7) and PRIOR(1) are NULL. A NULL key gives NULL, and EXISTS(NULL) is
        // FALSE.
        if (text) {
            const std::string k = toText(key);
            if (m == "EXISTS")
                return Val::boolean(c.textItems.count(k) > 0);
            if (m == "NEXT") {
                auto it = c.textItems.upper_bound(k);
                return it == c.textItems.end() ? Val() : Val::text(it->first);
            }
            // Any method name not handled above is taken as PRIOR: the greatest key below k.
            auto it = c.textItems.lower_bound(k);
            if (it == c.textItems.begin())
                return {};
            return Val::text(std::prev(it)->first);
        }
        Val n = toNum(key);
        if (n.k == Val::Dec || n.k == Val::Real)
            n = decVal(decOf(n).round(0));
        const int64_t k = n.i;
        if (m == "EXISTS")
            return Val::boolean(c.items.count(k) > 0);
        if (m == "NEXT") {
            auto it = c.items.upper_bound(k);
            return it == c.items.end() ? Val() : Val::integer(it->first);
        }
        auto it = c.items.lower_bound(k);
        if (it == c.items.begin())
            return {};
        return Val::integer(std::prev(it)->first);
    }

    // ---- SQL -----------------------------------------------------------------------

    // The statement that runs a site, made on first use and kept with the unit.
    StatementImpl &carrier(SqlSite &site)
    {
        // Made on first use and kept in the site, so later runs of the same statement reuse its
        // parse and translation.
        if (!site.carrier)
            site.carrier = makeCarrier(site, false);
        return *site.carrier;
    }

    // Builds a statement from a site's parsed SQL. setOuter turns each PL/SQL name the translator
    // meets into a positional placeholder, and setBeforeBind fills those placeholders from the
    // running activation each time the statement binds. keepUnit makes the callbacks hold the
    // unit, for carriers that can outlive the block that made them.
    std::shared_ptr<StatementImpl> makeCarrier(SqlSite &site, bool keepUnit)
    {
        auto c = std::make_shared<StatementImpl>(&s, site.text, true);
        c->syntax() = site.ast;
        // RETURNING INTO targets: placeholders the statement writes.
        for (size_t k = 0; k < site.into.size() && site.ast->type != sql::StmtType::Select; ++k)
            c->placeholders().push_back({"\x01R" + std::to_string(k), true});
        c->values().resize(c->placeholders().size());
        c->bound().assign(c->placeholders().size(), true);
        StatementImpl *self = c.get();
        SqlSite *sp = &site;
        std::shared_ptr<Unit> keep = keepUnit ? unitRef : nullptr;
        // Called during translation for each expression. If it is one of the site's PL/SQL
        // references, it returns that reference's placeholder, adding it the first time. With two
        // RETURNING placeholders already present, the first reference becomes "?3", and a second
        // use of it gets "?3" again.
        c->setOuter(
            [self, sp, keep](const sql::Expr &x, OType &type) -> std::optional<std::string> {
                for (size_t k = 0; k < sp->refKeys.size(); ++k) {
                    if (sp->refKeys[k] != &x)
                        continue;
                    type = sp->refTypes[k];
                    const std::string name = "\x01" + std::to_string(k);
                    for (size_t i = 0; i < self->placeholders().size(); ++i)
                        if (self->placeholders()[i].name == name)
                            return "?" + std::to_string(i + 1);
                    self->placeholders().push_back({name, true});
                    self->values().emplace_back();
                    self->bound().push_back(true);
                    return "?" + std::to_string(self->placeholders().size());
                }
                return std::nullopt;
            });
        Unit *unit = &u;
        // Where each placeholder's value comes from: a name of the block (k >= 0) or one
        // of its binds (-1 - index); worked out again when translation adds placeholders.
        auto sources = std::make_shared<std::vector<int>>();
        c->setBeforeBind([self, sp, unit, sources]() {
            // The activation is looked up when binding, not captured, because the carrier stays
            // with the site and later activations reuse it. With no active activation the values
            // are left as they were.
            Exec *ex = static_cast<Exec *>(unit->active);
            if (!ex)
                return;
            // The source map is rebuilt only when translation has added placeholders since it was
            // last worked out.
            if (sources->size() != self->placeholders().size()) {
                sources->clear();
                for (const BindInfo &b : self->placeholders()) {
                    int src = INT32_MIN;
                    // Internal placeholders carry the reference index after the marker byte.
                    // RETURNING placeholders keep INT32_MIN, since the statement writes them
                    // rather than reading them.
                    if (b.quoted && !b.name.empty() && b.name[0] == '\x01') {
                        if (b.name[1] != 'R')
                            src = std::atoi(b.name.c_str() + 1);
                    } else {
                        // Any other name is one of the block's own client binds, matched by name
                        // and quoting, and encoded as -1 - index.
                        for (size_t h = 0; h < ex->u.binds.size(); ++h)
                            if (ex->u.binds[h].name == b.name && ex->u.binds[h].quoted == b.quoted)
                                src = -1 - int(h);
                    }
                    sources->push_back(src);
                }
            }
            for (size_t i = 0; i < sources->size(); ++i) {
                const int src = (*sources)[i];
                if (src == INT32_MIN)
                    continue;
                if (src < 0) {
                    self->values()[i] = ex->call.values()[size_t(-1 - src)];
                    continue;
                }
                const PExpr &e = *sp->refs[size_t(src)];
                // A record of an object type goes to SQL as encoded bytes; a non-record value of
                // that type is converted normally.
                if (e.type && e.type->base == Type::Record && !e.type->owner.empty()) {
                    // An object goes to SQL encoded.
                    const Val v = ex->eval(e);
                    self->values()[i] =
                        v.k == Val::Rec ? Value::bytes(encodeObject(v, e.type)) : ex->toValue(v);
                } else if (e.op == PExpr::Var || e.op == PExpr::Field)
                    self->values()[i] = ex->toValue(*ex->ref(e, false));
                else
                    self->values()[i] = ex->toValue(ex->eval(e));
            }
        });
        return c;
    }

    [[noreturn]] void rethrowSql(const OraError &o) { throw fromOra(o); }

    void fetchRows(StatementImpl &c, std::vector<std::vector<Val>> &rows, int64_t limit)
    {
        // A negative limit reads every row; otherwise fetching stops once limit rows are held.
        const int n = c.columnCount();
        while ((limit < 0 || int64_t(rows.size()) < limit) && c.fetch()) {
            std::vector<Val> row;
            row.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                row.push_back(fromCell(c.cell(i)));
            rows.push_back(std::move(row));
        }
    }

    // Stores a row into INTO targets: one record, or one target per column.
    void intoTargets(const std::vector<PExprPtr> &targets, std::vector<Val> row)
    {
        // A single record target takes a whole multi-column row, and the field count must match
        // the column count or 6504 is raised. The record is built apart and stored at the end, so
        // a failing conversion leaves the old value in place.
        if (targets.size() == 1 && row.size() != 1 && targets[0]->type &&
            targets[0]->type->base == Type::Record) {
            Val *dst = ref(*targets[0], true);
            const TypePtr &t = targets[0]->type;
            if (t->fields.size() != row.size())
                throw plError(6504);
            Val rec = initial(t);
            for (size_t i = 0; i < row.size(); ++i)
                rec.rec->fields[i] = coerce(std::move(row[i]), t->fieldTypes[i]);
            *dst = std::move(rec);
            return;
        }
        // A one-column row into a one-field record fills that field, instead of coercing the whole
        // row to the record type.
        if (targets.size() == 1 && row.size() == 1 && targets[0]->type &&
            targets[0]->type->base == Type::Record && targets[0]->type->fields.size() == 1) {
            Val *dst = ref(*targets[0], true);
            Val rec = initial(targets[0]->type);
            rec.rec->fields[0] = coerce(std::move(row[0]), targets[0]->type->fieldTypes[0]);
            *dst = std::move(rec);
            return;
        }
        // Otherwise targets pair up with columns one for one: fewer targets than columns raises
        // 947, and more raises 913.
        if (targets.size() < row.size())
            throw plError(947);
        if (targets.size() > row.size())
            throw plError(913);
        for (size_t i = 0; i < row.size(); ++i)
            assign(*targets[i], std::move(row[i]));
    }

    void bulkInto(const std::vector<PExprPtr> &targets, std::vector<std::vector<Val>> rows)
    {
        // Each target gets a new collection keyed 1..n that replaces its old contents, so zero
        // rows leave it empty.
        for (size_t t = 0; t < targets.size(); ++t) {
            Val *dst = ref(*targets[t], true);
            const TypePtr &ct = targets[t]->type;
            Val coll;
            coll.k = Val::Coll;
            coll.coll = std::make_shared<Collection>();
            const TypePtr elem = ct ? ct->element : nullptr;
            for (size_t r = 0; r < rows.size(); ++r) {
                Val v;
                // A single target whose elements are records takes whole rows, one field per
                // column. Otherwise target t takes column t of each row, and a missing column
                // gives NULL.
                if (targets.size() == 1 && elem && elem->base == Type::Record) {
                    v = initial(elem);
                    for (size_t i = 0; i < rows[r].size() && i < v.rec->fields.size(); ++i)
                        v.rec->fields[i] = coerce(rows[r][i], elem->fieldTypes[i]);
                } else {
                    v = coerce(t < rows[r].size() ? rows[r][t] : Val(), elem);
                }
                coll.coll->items.emplace(int64_t(r + 1), std::move(v));
            }
            *dst = std::move(coll);
        }
    }

    void runDml(SqlSite &site)
    {
        using T = sql::StmtType;
        const sql::Statement &st = *site.ast;
        // queryDepth is raised while a stored function runs for a query, so DML there raises
        // 14551.
        if (sessionUnits(s).queryDepth > 0)
            throw plError(14551);
        // COMMIT, ROLLBACK and SAVEPOINT run directly through the session and leave SQL%ROWCOUNT
        // untouched. A ROLLBACK TO a savepoint also tells the session to forget the block's own
        // savepoint.
        if (st.type == T::Commit || st.type == T::Rollback || st.type == T::Savepoint) {
            if (const int code = s.faultPoint(site.text, false))
                s.raiseFault(code, site.text);
            s.runOther(call, st);
            if (st.type == T::Rollback && !st.savepoint.empty())
                s.forgetBlockSavepoint(false);
            return;
        }
        StatementImpl &c = carrier(site);
        // faultPoint may return an error code configured for this text; raiseFault then raises it
        // before the statement runs.
        if (const int code = s.faultPoint(site.text, false))
            s.raiseFault(code, site.text);
        s.blockWrite();
        // Clearing outValues first means a RETURNING value from an earlier run is never taken for
        // this one.
        c.outValues().clear();
        s.dml().run(c, st, c.translation());
        sqlRows = c.rowCount();
        sqlFound = sqlRows > 0;
        for (size_t k = 0; k < site.into.size(); ++k) {
            auto it = c.outValues().find(k);
            // A RETURNING target the statement did not fill is set to NULL.
            assign(*site.into[k], it == c.outValues().end() ? Val() : fromValue(it->second));
        }
    }

    void selectInto(SqlSite &site)
    {
        StatementImpl &c = carrier(site);
        // SELECT ... FOR UPDATE starts a write, honouring NOWAIT, before the query runs.
        if (site.ast->query->forUpdate)
            s.beginWrite(site.ast->query->nowait);
        std::vector<std::vector<Val>> rows;
        try {
            c.openAsCursor();
            // A single-row SELECT INTO needs only two rows to tell one row from many; BULK COLLECT
            // reads all of them.
            fetchRows(c, rows, site.bulk ? -1 : 2);
            c.cancel();
        } catch (...) {
            c.cancel();
            throw;
        }
        if (site.bulk) {
            sqlRows = int64_t(rows.size());
            sqlFound = !rows.empty();
            bulkInto(site.into, std::move(rows));
            return;
        }
        // No rows raises NO_DATA_FOUND with SQL%ROWCOUNT 0. Two or more raise 1422 (TOO_MANY_ROWS)
        // with SQL%ROWCOUNT 2, since no more rows were read.
        if (rows.empty()) {
            sqlRows = 0;
            sqlFound = 0;
            throw plError(1403);
        }
        if (rows.size() > 1) {
            sqlRows = 2;
            sqlFound = 1;
            throw plError(1422);
        }
        sqlRows = 1;
        sqlFound = 1;
        intoTargets(site.into, std::move(rows[0]));
    }

    // Opens a declared cursor (or a FOR loop's query) with its rows read at once:
    // the loop sees the rows as they were when it opened.
    void openCursor(CursorDecl &cd, const std::vector<PExprPtr> &args, bool materialize = true)
    {
        // Opening a cursor that is already open raises 6511 (CURSOR_ALREADY_OPEN).
        Val &v = slot(cd.slot);
        if (v.k == Val::Cursor && v.cursor && v.cursor->open)
            throw plError(6511);
        // Each parameter takes the given argument, else its default, else NULL, coerced to the
        // parameter type in its own slot before the query binds.
        for (size_t i = 0; i < cd.paramSlots.size(); ++i) {
            Val a;
            if (i < args.size())
                a = eval(*args[i]);
            else if (cd.paramDefaults[i])
                a = eval(*cd.paramDefaults[i]);
            slot(cd.paramSlots[i]) = coerce(std::move(a), cd.paramTypes[i]);
        }
        auto state = std::make_shared<CursorState>();
        StatementImpl &c = carrier(*cd.query);
        if (cd.query->ast->query->forUpdate)
            s.beginWrite(cd.query->ast->query->nowait);
        try {
            c.openAsCursor();
            // A materialized cursor reads every row now and releases the carrier. Otherwise the
            // carrier stays open and later fetches read from it, so only one unmaterialized open
            // of the same declared cursor can use it at a time.
            if (materialize) {
                fetchRows(c, state->buffered, -1);
                c.cancel();
            }
        } catch (...) {
            c.cancel();
            throw;
        }
        state->open = true;
        state->materialized = materialize;
        if (!materialize)
            state->st = cd.query->carrier;
        // The old cursor state in the slot is replaced, not reused, so a copy of the old cursor
        // value keeps its own position.
        v = Val();
        v.k = Val::Cursor;
        v.cursor = std::move(state);
    }

    bool fetchRow(CursorState &c, std::vector<Val> &row)
    {
        // Fetching from a closed cursor raises 1001 (INVALID_CURSOR).
        if (!c.open)
            throw plError(1001);
        if (c.materialized) {
            // At the end of the rows, found becomes 0 and the row is left untouched, so FETCH
            // leaves its INTO targets as they were.
            if (c.pos >= c.buffered.size()) {
                c.found = 0;
                return false;
            }
            row = std::move(c.buffered[c.pos++]);
            c.found = 1;
            ++c.rows;
            return true;
        }
        StatementImpl &st = *c.st;
        if (!st.fetch()) {
            c.found = 0;
            return false;
        }
        const size_t n = size_t(st.columnCount());
        row.resize(n);
        for (size_t i = 0; i < n; ++i)
            row[i] = fromCell(st.cell(int(i)));
        c.found = 1;
        ++c.rows;
        return true;
    }

    CursorState *cursorTarget(const PExpr &e)
    {
        // For a host ref cursor, the value OPEN FOR wrote in this call takes priority over the
        // client's original bind.
        if (e.op == PExpr::Host) {
            const Value &hv = call.outValues().count(size_t(e.index))
                                  ? call.outValues()[size_t(e.index)]
                                  : call.values()[size_t(e.index)];
            if (hv.kind != Value::Cursor || !hv.cursor)
                throw plError(1001);
            // The CursorState is cached per host index, so %ROWCOUNT and %FOUND carry over between
            // fetches. A different statement in the bind gets a new state.
            auto it = hostCursors.find(e.index);
            if (it == hostCursors.end() || it->second->st != hv.cursor) {
                auto cs = std::make_shared<CursorState>();
                cs->st = std::dynamic_pointer_cast<StatementImpl>(hv.cursor);
                cs->open = true;
                it = hostCursors.insert_or_assign(e.index, cs).first;
            }
            return it->second.get();
        }
        Val *v = ref(e, false);
        if (!v || v->k != Val::Cursor || !v->cursor)
            throw plError(1001);
        return v->cursor.get();
    }
    // Cursor states of host ref cursor binds, keyed by bind index.
    std::map<int, std::shared_ptr<CursorState>> hostCursors;

    void openFor(const Stmt &st)
    {
        const PExpr &target = *st.a[0];
        std::shared_ptr<StatementImpl> c;
        if (st.site) {
            // A static query gets its own carrier holding the unit, since the cursor can outlive
            // this block.
            c = makeCarrier(*st.site, true);
            if (st.site->ast->query->forUpdate)
                s.beginWrite(st.site->ast->query->nowait);
            try {
                c->openAsCursor();
            } catch (OraError &) {
                throw;
            }
            // After opening, the bind callback is dropped: the cursor keeps the values it was
            // opened with, and later fetches do not re-read variables.
            c->setBeforeBind(nullptr);
        } else {
            // Dynamic text: prepared as the client's statements are.
            const std::string text = toText(eval(*st.a[1]));
            c = std::make_shared<StatementImpl>(&s, text);
            // Dynamic USING arguments bind by position from 1. Only a SELECT is accepted (928),
            // and every placeholder must be bound (1008).
            for (size_t k = 2; k < st.a.size(); ++k)
                c->bindByPos(int(k - 1), toValue(eval(*st.a[k])));
            if (c->kind() != StmtKind::Select)
                throw plError(928);
            for (size_t i = 0; i < c->bound().size(); ++i)
                if (!c->bound()[i])
                    throw plError(1008);
            c->openAsCursor();
        }
        auto state = std::make_shared<CursorState>();
        state->st = c;
        state->open = true;
        Val v;
        v.k = Val::Cursor;
        v.cursor = state;
        // A host target receives the statement in both values() and outValues(), so later FETCHes
        // in the block and the client see the same cursor.
        if (target.op == PExpr::Host) {
            hostCursors.insert_or_assign(target.index, state);
            Value x;
            x.kind = Value::Cursor;
            x.cursor = c;
            call.values()[size_t(target.index)] = x;
            call.outValues()[size_t(target.index)] = x;
            return;
        }
        *ref(target, true) = std::move(v);
    }

    void execImmediate(const Stmt &st)
    {
        // Trailing whitespace is trimmed before the statement is classified.
        std::string text = toText(eval(*st.a[0]));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' ||
                                 text.back() == '\r'))
            text.pop_back();
        const StmtKind kind = sql::classify(text);
        // A trailing semicolon is accepted only for PL/SQL blocks, so "DELETE FROM t;" raises 911
        // while "BEGIN NULL; END;" runs.
        if (kind != StmtKind::Begin && kind != StmtKind::Declare && !text.empty() &&
            text.back() == ';')
            throw plError(911);
        auto c = std::make_shared<StatementImpl>(&s, text);
        const bool block = kind == StmtKind::Begin || kind == StmtKind::Declare;
        for (size_t k = 1; k < st.a.size(); ++k) {
            try {
                c->bindByPos(int(k), toValue(eval(*st.a[k])));
            } catch (const OraError &o) {
                throw fromOra(o);
            }
        }
        // Anything but a query or a nested block marks the enclosing block as writing before it
        // runs.
        if (!block && kind != StmtKind::Select)
            s.blockWrite();
        c->execute();
        s.forgetBlockSavepoint(true);
        if (block) {
            // For a dynamic block, each USING argument flagged as OUT is read back by the name of
            // its matching placeholder.
            for (size_t k = 1; k < st.a.size(); ++k)
                if (k - 1 < st.usingOut.size() && st.usingOut[k - 1]) {
                    const BindInfo &b = c->binds()[k - 1];
                    if (std::optional<Value> v = c->outValue(b.name, b.quoted))
                        assign(*st.a[k], fromValue(*v));
                }
            return;
        }
        // A dynamic SELECT reads at most two rows. Without INTO the rows are discarded; with INTO,
        // 0 rows raise 1403 and more than one raise 1422, and SQL%ROWCOUNT is set only on success.
        if (kind == StmtKind::Select) {
            std::vector<std::vector<Val>> rows;
            fetchRows(*c, rows, 2);
            c->cancel();
            if (st.into.empty())
                return;
            if (rows.empty())
                throw plError(1403);
            if (rows.size() > 1)
                throw plError(1422);
            intoTargets(st.into, std::move(rows[0]));
            sqlRows = 1;
            sqlFound = 1;
            return;
        }
        sqlRows = c->rowCount();
        sqlFound = sqlRows > 0;
    }

    // ---- DBMS_OUTPUT and other calls -------------------------------------------------

    void outputLine(std::string line)
    {
        SessionImpl::Output &o = s.output();
        // Output is discarded while DBMS_OUTPUT is disabled.
        if (!o.enabled)
            return;
        const int64_t size = int64_t(line.size());
        // The limit counts the bytes of stored lines, and 0 means no limit. With a limit of 2000
        // and 1990 bytes used, a 20-byte line raises ORU-10027 and is not stored.
        if (o.limit > 0 && o.used + size > o.limit) {
            PlError e;
            e.code = 20000;
            e.message = "ORA-20000: ORU-10027: buffer overflow, limit of " +
                        std::to_string(o.limit) + " bytes";
            throw e;
        }
        o.used += size;
        o.lines.push_back(std::move(line));
    }

    void callProcedure(const Stmt &st)
    {
        const std::string &p = st.text;
        SessionImpl::Output &o = s.output();
        // Code 1 marks a collection method called as a statement, such as DELETE or EXTEND.
        if (st.code == 1) {
            collectionCall(st);
            return;
        }
        if (p == "DBMS_OUTPUT.PUT_LINE") {
            if (!o.enabled)
                return;
            // PUT_LINE completes any text left pending by PUT. The combined line must not exceed
            // 32767 bytes.
            std::string line = std::exchange(o.partial, std::string());
            line += st.a.empty() ? std::string() : toText(eval(*st.a[0]));
            if (line.size() > 32767) {
                PlError e;
                e.code = 20000;
                e.message =
                    "ORA-20000: ORU-10028: line length overflow, limit of 32767 bytes per line";
                throw e;
            }
            outputLine(std::move(line));
        } else if (p == "DBMS_OUTPUT.PUT") {
            if (o.enabled && !st.a.empty())
                o.partial += toText(eval(*st.a[0]));
        } else if (p == "DBMS_OUTPUT.NEW_LINE") {
            if (o.enabled)
                outputLine(std::exchange(o.partial, std::string()));
        } else if (p == "DBMS_OUTPUT.ENABLE") {
            // The default buffer is 20000 bytes, and NULL means unlimited. Other sizes are clamped
            // to 2000..1000000, so ENABLE(500) gives 2000, and a non-integer size gives 1000000.
            int64_t size = 20000;
            if (!st.a.empty()) {
                const Val v = toNum(eval(*st.a[0]));
                size = v.isNull()
                           ? 0
                           : std::max<int64_t>(
                                 2000, std::min<int64_t>(1000000, v.k == Val::Int ? v.i : 1000000));
            }
            o.enabled = true;
            o.limit = size;
        } else if (p == "DBMS_OUTPUT.DISABLE") {
            // Disabling throws away buffered lines and pending text and resets the byte count.
            o.enabled = false;
            o.lines.clear();
            o.partial.clear();
            o.used = 0;
        } else if (p == "DBMS_OUTPUT.GET_LINE") {
            if (st.a.size() != 2)
                throw plError(6550, {"wrong number of arguments in call to 'GET_LINE'"});
            // With no line buffered, GET_LINE returns NULL and status 1; otherwise it returns the
            // oldest line, status 0, and frees its bytes from the limit.
            if (o.lines.empty()) {
                assign(*st.a[0], Val());
                assign(*st.a[1], Val::integer(1));
                return;
            }
            std::string line = std::move(o.lines.front());
            o.lines.pop_front();
            o.used -= int64_t(line.size());
            assign(*st.a[0], Val::text(std::move(line)));
            assign(*st.a[1], Val::integer(0));
        } else if (p == "DBMS_OUTPUT.GET_LINES") {
            if (st.a.size() != 2)
                throw plError(6550, {"wrong number of arguments in call to 'GET_LINES'"});
            const Val want = toNum(eval(*st.a[1]));
            // A non-integer count reads no lines. The lines come out keyed 1..got, and the second
            // argument receives how many were read.
            int64_t n = want.k == Val::Int ? want.i : 0;
            Val coll;
            coll.k = Val::Coll;
            coll.coll = std::make_shared<Collection>();
            int64_t got = 0;
            while (got < n && !o.lines.empty()) {
                o.used -= int64_t(o.lines.front().size());
                coll.coll->items.emplace(++got, Val::text(std::move(o.lines.front())));
                o.lines.pop_front();
            }
            assign(*st.a[0], std::move(coll));
            assign(*st.a[1], Val::integer(got));
        } else if (p == "DBMS_LOCK.SLEEP") {
            if (!st.a.empty()) {
                const Val v = toNum(eval(*st.a[0]));
                // The argument is seconds and may be fractional.
                if (!v.isNull())
                    s.sleep(v.k == Val::Int ? double(v.i) : decOf(v).toDouble());
            }
        }
    }

    void collectionCall(const Stmt &st)
    {
        // The collection is reached with create set, and collectionOf raises 6531 for an
        // atomically null one.
        Val *base = ref(*st.a[0], true);
        const TypePtr &t = st.a[0]->type;
        Collection &c = collectionOf(*base, true);
        const std::string &m = st.text;
        // Index arguments must not be NULL, and fractions are rounded.
        auto num = [&](size_t i) -> int64_t {
            const Val v = toNum(eval(*st.a[i]));
            if (v.isNull())
                throw valueError();
            return v.k == Val::Int ? v.i : int64_t(decOf(v).round(0).toDouble());
        };
        if (m == "DELETE") {
            // DELETE with no argument empties both key spaces. DELETE(lo, hi) removes keys in
            // lo..hi inclusive, and for numeric keys lo greater than hi removes nothing.
            if (st.a.size() == 1) {
                c.items.clear();
                c.textItems.clear();
            } else if (t && t->textKeys) {
                const std::string lo = toText(eval(*st.a[1]));
                const std::string hi = st.a.size() > 2 ? toText(eval(*st.a[2])) : lo;
                c.textItems.erase(c.textItems.lower_bound(lo), c.textItems.upper_bound(hi));
            } else {
                const int64_t lo = num(1), hi = st.a.size() > 2 ? num(2) : lo;
                if (lo <= hi)
                    c.items.erase(c.items.lower_bound(lo), c.items.upper_bound(hi));
            }
            return;
        }
        // EXTEND appends after the highest key, so keys {1, 2} with EXTEND(2) gain 3 and 4. A
        // varray that would pass its limit raises 6532 before anything is added.
        if (m == "EXTEND") {
            const int64_t n = st.a.size() > 1 ? num(1) : 1;
            int64_t last = c.items.empty() ? 0 : c.items.rbegin()->first;
            if (t && t->base == Type::Varray && last + n > t->limit)
                throw plError(6532);
            Val copy;
            // EXTEND(n, i) copies element i, which must exist or 6533 is raised. Each new element
            // is a separate deep copy.
            if (st.a.size() > 2) {
                const int64_t from = num(2);
                auto it = c.items.find(from);
                if (it == c.items.end())
                    throw plError(6533);
                copy = it->second;
            } else {
                copy = initial(t ? t->element : nullptr);
            }
            for (int64_t i = 0; i < n; ++i)
                c.items.emplace(++last, cloneDeep(copy));
            return;
        }
        // TRIM removes the highest keys; asking for more than the count raises 6533 and removes
        // nothing.
        if (m == "TRIM") {
            int64_t n = st.a.size() > 1 ? num(1) : 1;
            if (n > int64_t(c.items.size()))
                throw plError(6533);
            while (n-- > 0)
                c.items.erase(std::prev(c.items.end()));
            return;
        }
        throw plError(6550, {"component '" + m + "' must be declared"});
    }

    // ---- statements ----------------------------------------------------------------

    Flow runList(const std::vector<StmtPtr> &list)
    {
        // Runs statements in order. A Goto looks for its label in this list, both forward and
        // backward; if it is not here, the flow goes up to the enclosing list.
        size_t i = 0;
        while (i < list.size()) {
            const Flow f = exec(*list[i]);
            if (f == Flow::Normal) {
                ++i;
                continue;
            }
            if (f == Flow::Goto) {
                size_t k = 0;
                for (; k < list.size(); ++k)
                    if (list[k]->label == flowLabel)
                        break;
                if (k < list.size()) {
                    flowLabel.clear();
                    i = k;
                    continue;
                }
            }
            return f;
        }
        return Flow::Normal;
    }

    // Loop bodies: EXIT and CONTINUE without a label, or with the loop's own, stop here.
    bool loopControl(Flow f, const Stmt &loop, bool &stop)
    {
        // Each round of a loop may be cancelled from another thread (OCIBreak).
        if (s.takeCancel()) {
            throw oraError(1013);
        }
        // Returns true when the flow must pass to an enclosing statement. Otherwise stop says
        // whether the loop ends. EXIT outer inside an inner loop has a label that differs from the
        // inner loop's, so it propagates until the outer loop consumes it.
        stop = false;
        if (f == Flow::Normal)
            return false;
        if ((f == Flow::Exit || f == Flow::Continue) &&
            (flowLabel.empty() || flowLabel == loop.label)) {
            flowLabel.clear();
            stop = f == Flow::Exit;
            return false;
        }
        return true; // propagate
    }

    Flow exec(const Stmt &st)
    {
        // The current line feeds the debugger and is stamped on errors.
        frame.line = st.line;
        if (units.debug.onStop)
            debugStop();
        try {
            return execInner(st);
        } catch (PlError &e) {
            // A line already set by a nested statement is kept, so the error reports the innermost
            // statement.
            if (!e.line)
                e.line = st.line;
            throw;
        } catch (const OraError &o) {
            // Disconnect and cancel errors pass through unconverted, so no PL/SQL handler, not
            // even OTHERS, can catch them.
            if (o.code() == 3113 || o.code() == 3114 || o.code() == 1013)
                throw;
            PlError e = fromOra(o);
            e.line = st.line;
            throw e;
        }
    }

    void debugStop()
    {
        DebugHooks &d = units.debug;
        // A breakpoint is keyed by unit display name and line, with an empty name for anonymous
        // blocks; stepping stops at every statement.
        if (d.stepping ||
            d.breakpoints.count({u.name.empty() ? std::string() : u.display(), frame.line}))
            d.onStop(units.frames);
    }

    Flow execInner(const Stmt &st)
    {
        switch (st.kind) {
        case Stmt::Null:
            return Flow::Normal;
        case Stmt::Assign: {
            const PExpr &t = *st.a[0];
            Val v = eval(*st.a[1]);
            if (t.op == PExpr::Var) {
                // Integer values go straight into unconstrained NUMBER, and in-range PLS_INTEGER,
                // variables without coercion. A NOT NULL variable never takes this path with NULL,
                // since only Int values qualify.
                Val &dst = slot(t.slot);
                // Integers into NUMBER and PLS_INTEGER variables need no conversion.
                if (v.k == Val::Int && t.type &&
                    ((t.type->base == Type::Number && t.type->precision == 0 &&
                      t.type->scale == kNoScale) ||
                     (t.type->base == Type::PlsInteger && v.i <= INT32_MAX && v.i >= INT32_MIN))) {
                    dst.k = Val::Int;
                    dst.i = v.i;
                    return Flow::Normal;
                }
                dst = coerce(std::move(v), t.type, notNullSlot(t.slot));
                return Flow::Normal;
            }
            assign(t, std::move(v));
            return Flow::Normal;
        }
        case Stmt::If:
            // The first condition that is TRUE wins. NULL counts as not true, as in PL/SQL.
            for (size_t k = 0; k < st.conds.size(); ++k)
                if (truth(*st.conds[k]) == 1)
                    return runList(st.bodies[k]);
            if (st.hasElse)
                return runList(st.elseBody);
            return Flow::Normal;
        case Stmt::Case:
            return execCase(st);
        case Stmt::Loop:
            for (;;) {
                bool stop;
                const Flow f = runList(st.body);
                if (loopControl(f, st, stop))
                    return f;
                if (stop)
                    return Flow::Normal;
            }
        case Stmt::While:
            // A NULL condition ends the WHILE loop just like FALSE.
            while (truth(*st.a[0]) == 1) {
                bool stop;
                const Flow f = runList(st.body);
                if (loopControl(f, st, stop))
                    return f;
                if (stop)
                    break;
            }
            return Flow::Normal;
        case Stmt::ForNum: {
            // Bounds are evaluated once, must not be NULL, and are rounded and checked against 32
            // bits. REVERSE counts from the upper bound down, and a lower bound above the upper
            // bound runs no rounds.
            const Val lo = toNum(eval(*st.a[0])), hi = toNum(eval(*st.a[1]));
            if (lo.isNull() || hi.isNull())
                throw valueError();
            auto bound = [&](const Val &v) {
                const Val r = v.k == Val::Dec || v.k == Val::Real ? decVal(decOf(v).round(0)) : v;
                if (r.k != Val::Int || r.i > INT32_MAX || r.i < INT32_MIN)
                    throw plError(1426);
                return r.i;
            };
            const int64_t a = bound(lo), b = bound(hi);
            Val &var = slot(st.slot);
            for (int64_t i = st.reverse ? b : a; st.reverse ? i >= a : i <= b;
                 st.reverse ? --i : ++i) {
                // The loop variable is written fresh each round, so changes the body makes to it
                // do not alter the count.
                var.k = Val::Int;
                var.i = i;
                bool stop;
                const Flow f = runList(st.body);
                if (loopControl(f, st, stop))
                    return f;
                if (stop)
                    break;
            }
            return Flow::Normal;
        }
        case Stmt::ForCursor:
            return execForCursor(st);
        case Stmt::Exit:
        case Stmt::Continue:
            // EXIT WHEN and CONTINUE WHEN do nothing unless the condition is TRUE.
            if (!st.a.empty() && truth(*st.a[0]) != 1)
                return Flow::Normal;
            flowLabel = st.target;
            return st.kind == Stmt::Exit ? Flow::Exit : Flow::Continue;
        case Stmt::Goto:
            flowLabel = st.target;
            return Flow::Goto;
        case Stmt::Return:
            // A RETURN with no value, in a procedure or the main block, only ends the activation.
            if (!st.a.empty()) {
                retVal = coerce(eval(*st.a[0]), retType, false);
                returned = true;
            }
            return Flow::Return;
        case Stmt::BlockStmt:
            return runBlock(*st.block);
        case Stmt::Sql:
            runDml(*st.site);
            return Flow::Normal;
        case Stmt::SelectInto:
            selectInto(*st.site);
            return Flow::Normal;
        case Stmt::Open:
            openCursor(*st.cursor, st.a);
            return Flow::Normal;
        case Stmt::OpenFor:
            openFor(st);
            return Flow::Normal;
        case Stmt::Fetch:
            return execFetch(st);
        case Stmt::Close: {
            CursorState *c = cursorTarget(*st.a[0]);
            // Closing a closed cursor raises 1001. Only a live, unmaterialized statement needs
            // cancelling.
            if (!c->open)
                throw plError(1001);
            c->open = false;
            c->buffered.clear();
            if (c->st && !c->materialized)
                c->st->cancel();
            return Flow::Normal;
        }
        case Stmt::Raise:
            return execRaise(st);
        case Stmt::RaiseAppError:
            return execRaiseAppError(st);
        case Stmt::Call:
            // A resolved callee is a stored or local subprogram; anything else is a built-in
            // package procedure or a collection method.
            if (st.callee)
                invoke(*st.callee);
            else
                callProcedure(st);
            return Flow::Normal;
        case Stmt::ExecImmediate:
            execImmediate(st);
            return Flow::Normal;
        case Stmt::Forall:
            return execForall(st);
        }
        return Flow::Normal;
    }

    Flow execCase(const Stmt &st)
    {
        Val operand;
        const bool simple = !st.a.empty();
        if (simple)
            operand = eval(*st.a[0]);
        for (size_t k = 0; k < st.conds.size(); ++k) {
            bool hit;
            if (simple) {
                const Val w = eval(*st.conds[k]);
                hit = !operand.isNull() && !w.isNull() && compare(operand, w) == 0;
            } else {
                hit = truth(*st.conds[k]) == 1;
            }
            if (hit)
                return runList(st.bodies[k]);
        }
        if (st.hasElse)
            return runList(st.elseBody);
        // No matching WHEN and no ELSE raises 6592 (CASE_NOT_FOUND).
        throw plError(6592);
    }

    Flow execForCursor(const Stmt &st)
    {
        CursorDecl &cd = *st.cursor;
        // The loop's own cursor is opened and, on every exit path (normal end, EXIT, RETURN or
        // exception), closed and its statement cancelled.
        openCursor(cd, st.a, st.materialize);
        std::shared_ptr<CursorState> state = slot(cd.slot).cursor;
        std::vector<Val> row;
        const TypePtr &rt = cd.rowType;
        Flow result = Flow::Normal;
        try {
            while (fetchRow(*state, row)) {
                // The loop's record is reused unless the body kept a reference to it.
                Val &rec = slot(st.slot);
                // A new record is made only when the body has kept another reference to the
                // current one; otherwise its field vector is reused by swapping rows in.
                if (rec.k != Val::Rec || !rec.rec || rec.rec.use_count() > 1) {
                    rec = Val();
                    rec.k = Val::Rec;
                    rec.rec = std::make_shared<Record>();
                }
                std::swap(rec.rec->fields, row);
                // CHAR columns are padded and object columns decoded through coerce. Other columns
                // are kept as fetched.
                for (size_t i = 0; i < rec.rec->fields.size() && i < rt->fieldTypes.size(); ++i)
                    if ((rt->fieldTypes[i]->base == Type::Char ||
                         rt->fieldTypes[i]->base == Type::Record) &&
                        rec.rec->fields[i].k == Val::Text)
                        rec.rec->fields[i] = coerce(rec.rec->fields[i], rt->fieldTypes[i]);
                bool stop;
                const Flow f = runList(st.body);
                if (loopControl(f, st, stop)) {
                    result = f;
                    break;
                }
                if (stop)
                    break;
            }
        } catch (...) {
            state->open = false;
            if (state->st)
                state->st->cancel();
            throw;
        }
        state->open = false;
        if (state->st)
            state->st->cancel();
        return result;
    }

    Flow execFetch(const Stmt &st)
    {
        CursorState *c = cursorTarget(*st.a[0]);
        if (st.site->bulk) {
            // LIMIT must be a whole integer; any other value reads all rows.
            int64_t limit = -1;
            if (st.a.size() > 1) {
                const Val l = toNum(eval(*st.a[1]));
                limit = l.k == Val::Int ? l.i : -1;
            }
            std::vector<std::vector<Val>> rows;
            std::vector<Val> row;
            while ((limit < 0 || int64_t(rows.size()) < limit) && fetchRow(*c, row))
                rows.push_back(std::move(row));
            // A bulk fetch that returns fewer rows than LIMIT sets found to 0. With LIMIT 100 and
            // 30 rows left, the collection gets 30 and %NOTFOUND is TRUE.
            if (limit >= 0 && int64_t(rows.size()) < limit)
                c->found = 0;
            bulkInto(st.site->into, std::move(rows));
            return Flow::Normal;
        }
        std::vector<Val> row;
        // A single-row fetch past the end leaves its INTO targets unchanged.
        if (fetchRow(*c, row))
            intoTargets(st.site->into, std::move(row));
        return Flow::Normal;
    }

    Flow execRaise(const Stmt &st)
    {
        // A bare RAISE re-raises the error being handled with the current line. Outside a handler
        // it becomes a compile-style 6550 error.
        if (st.exceptionId == 0 && st.code == 0) {
            if (handling.empty())
                throw compileErrorAt(st, "PLS-00367: a RAISE statement with no exception name "
                                         "must be inside an exception handler");
            PlError e = handling.back();
            e.line = st.line;
            throw e;
        }
        PlError e;
        // An exception with a code keeps both code and id, so handlers can match it either way. A
        // user code in 20000..20999 gets an "ORA-nnnnn: " message with no text.
        if (st.code) {
            const int code = st.code < 0 ? -st.code : st.code;
            e = plError(code);
            if (code >= 20000 && code <= 20999)
                e.message = "ORA-" + std::to_string(code) + ": ";
            e.exceptionId = st.exceptionId;
        } else {
            // A user exception with no code mapping uses code 1 and is found by its id.
            e.code = 1;
            e.exceptionId = st.exceptionId;
            e.message = "User-Defined Exception";
        }
        e.line = st.line;
        throw e;
    }

    Flow execRaiseAppError(const Stmt &st)
    {
        const Val n = toNum(eval(*st.a[0]));
        const int64_t num = n.k == Val::Int ? n.i : 0;
        // Error numbers must be in -20999..-20000, else 21000 is raised. The message is cut to
        // 2048 bytes, so (-20001, 'bad') gives code 20001 and "ORA-20001: bad".
        if (num < -20999 || num > -20000)
            throw plError(21000, {std::to_string(num)});
        std::string msg = st.a.size() > 1 ? toText(eval(*st.a[1])) : std::string();
        if (msg.size() > 2048)
            msg.resize(2048);
        PlError e;
        e.code = int(-num);
        e.message = "ORA-" + std::to_string(-num) + ": " + msg;
        e.line = st.line;
        throw e;
    }

    Flow execForall(const Stmt &st)
    {
        // Runs the single DML statement of the body once per index value, summing the row counts
        // into SQL%ROWCOUNT.
        const Val lo = toNum(eval(*st.a[0])), hi = toNum(eval(*st.a[1]));
        if (lo.isNull() || hi.isNull())
            throw valueError();
        int64_t total = 0;
        Val &var = slot(st.slot);
        for (int64_t i = lo.i; i <= hi.i; ++i) {
            var = Val::integer(i);
            runDml(*st.body[0]->site);
            total += sqlRows;
        }
        sqlRows = total;
        sqlFound = total > 0;
        return Flow::Normal;
    }

    OraError compileErrorAt(const Stmt &st, const std::string &pls)
    {
        // Formats a PLS error as ORA-06550 text with the statement's line and column.
        return OraError(6550, "line " + std::to_string(st.line) + ", column " +
                                  std::to_string(u.column(st.offset)) + ":\n" + pls);
    }

    // Indexed by slot, it grows as NOT NULL declarations run and is read by the Assign statement.
    std::vector<bool> notNullSlots;
    bool notNullSlot(int i) const
    {
        return size_t(i) < notNullSlots.size() && notNullSlots[size_t(i)];
    }

    Flow runBlock(const Block &b)
    {
        // Declarations: an exception here goes to the enclosing block's handlers.
        for (const Decl &d : b.decls) {
            // Declarations run in order. An error in one is stamped with its line and goes to the
            // enclosing block, because this block's handlers cover only its body.
            frame.line = d.line;
            try {
                Val v = d.init ? eval(*d.init) : initial(d.type);
                slot(d.slot) = coerce(std::move(v), d.type, d.notNull);
            } catch (PlError &e) {
                e.line = frame.line;
                throw;
            } catch (const OraError &o) {
                PlError e = fromOra(o);
                e.line = frame.line;
                throw e;
            }
            if (d.notNull) {
                if (notNullSlots.size() <= size_t(d.slot))
                    notNullSlots.resize(size_t(d.slot) + 1);
                notNullSlots[size_t(d.slot)] = true;
            }
        }
        // Cursors declared in the block start closed each time it is entered.
        for (const CursorDecl *c : b.cursors)
            slot(c->slot) = Val();
        try {
            return runList(b.body);
        } catch (PlError &e) {
            for (const Handler &h : b.handlers) {
                // A handler matches by OTHERS, by exception id, or by code. A user exception still
                // at code 1 is matched only by id, so it never hits a handler that lists code 1.
                bool match = h.others;
                if (e.exceptionId)
                    match = match || std::find(h.exceptions.begin(), h.exceptions.end(),
                                               e.exceptionId) != h.exceptions.end();
                if (!e.exceptionId || e.code != 1)
                    match =
                        match || std::find(h.codes.begin(), h.codes.end(), e.code) != h.codes.end();
                if (!match)
                    continue;
                // While the handler runs, its error is visible to SQLCODE, SQLERRM and bare RAISE.
                // An exception raised inside the handler leaves this block, since the same block's
                // handlers do not catch it.
                handling.push_back(e);
                Flow f;
                try {
                    f = runList(h.body);
                } catch (...) {
                    handling.pop_back();
                    throw;
                }
                handling.pop_back();
                return f;
            }
            throw;
        }
    }
};

std::vector<Val> *packageState(SessionImpl &s, StatementImpl &c, const std::shared_ptr<Unit> &u)
{
    // Package state lives per session, keyed by object id. A matching version means the state is
    // current and is returned at once.
    UnitStore::Package &st = sessionUnits(s).packages[u->objectId];
    if (st.ready && st.version == u->version)
        return &st.globals;
    // A package recompiled since this session last used it loses its state once.
    const bool discarded = st.ready && st.hadState;
    st.ready = false;
    st.version = u->version;
    st.globals.assign(size_t(u->slotCount), Val());
    st.hadState = false;
    for (size_t i = 0; i < u->globals.size(); ++i)
        st.hadState = st.hadState || u->globals[i];
    if (discarded)
        throw plError(4068);
    // Initialization runs the package body's block with the fresh globals. If it fails, ready
    // stays false and the next use tries again.
    Exec init(s, c, u);
    init.globals = &st.globals;
    init.frame.globals = init.globals;
    // The active pointer is swapped so SQL in the initialization binds from this activation, and
    // it is restored on every exit.
    void *outerActive = u->active;
    u->active = &init;
    try {
        init.runBlock(*u->block);
    } catch (PlError &e) {
        u->active = outerActive;
        e.stack += "\nORA-06512: at \"" + u->display() + "\", line " + std::to_string(e.line);
        e.line = 0;
        throw;
    }
    u->active = outerActive;
    st.ready = true;
    // The session's access to the package is recorded once per state, and only when the session
    // holds a slot.
    if (!st.listed && s.holdsSlot()) {
        // The session holds the package's state: V$ACCESS lists it.
        s.instance().addAccess(s.slot(), {u->objectId});
        st.listed = true;
    }
    return &st.globals;
}

Val Exec::callUnit(SessionImpl &session, StatementImpl &c, std::shared_ptr<Unit> hold, Unit &cu,
                   const Subprogram &sp, std::vector<Val> args, const std::vector<bool> &given,
                   std::vector<Val> *outArgs, Exec *caller)
{
    // A subprogram with no body raises 4063 with a 6508 stack line.
    if (!sp.block) {
        PlError e;
        e.code = 4063;
        e.message = "ORA-04063: package body \"" + cu.display() + "\" has errors";
        e.stack = "\nORA-06508: PL/SQL: could not find program unit being called: \"" +
                  cu.display() + "\"";
        throw e;
    }
    Exec ex(session, c, std::move(hold));
    // A package subprogram shares the session's package state, and calling it may run the
    // package's initialization first.
    if (cu.kind == "PACKAGE")
        ex.globals = packageState(session, c, ex.unitRef);
    ex.frame.globals = ex.globals;
    ex.retType = sp.ret;
    ex.sub = &sp;
    ex.frame.sub = &sp;
    // A local subprogram's declaring activation is found by walking the caller's static chain. A
    // subprogram declared in the main block has a null parent, which matches the activation whose
    // sub is null. If none matches, 6508 is raised.
    if (sp.local) {
        // The declaring activation is on the caller's chain of declaring activations.
        for (Exec *x = caller; x && !ex.staticLink; x = x->staticLink)
            if (x->sub == sp.parent)
                ex.staticLink = x;
        if (!ex.staticLink)
            throw plError(6508);
    }
    // Lines of a local subprogram of an anonymous block are the block's.
    const std::string at = cu.name.empty() ? std::string("\nORA-06512: at line ")
                                           : "\nORA-06512: at \"" + cu.display() + "\", line ";
    void *outerActive = cu.active;
    cu.active = &ex;
    try {
        for (size_t i = 0; i < sp.params.size(); ++i) {
            const Param &p = sp.params[i];
            // Omitted parameters take their default, evaluated in the callee, or NULL. OUT
            // parameters start at their type's initial value whatever is passed.
            Val v = given[i] ? std::move(args[i]) : (p.def ? ex.eval(*p.def) : Val());
            ex.slot(p.slot) =
                p.mode == Param::Out ? initial(p.type) : ex.coerce(std::move(v), p.type);
        }
        const Flow f = ex.runBlock(*sp.block);
        (void)f;
        if (sp.function && !ex.returned)
            throw plError(6503);
    } catch (PlError &e) {
        cu.active = outerActive;
        // Each unit an error leaves adds one 6512 line and resets the line for the caller to
        // stamp.
        e.stack += at + std::to_string(e.line);
        e.line = 0;
        throw;
    } catch (const OraError &o) {
        cu.active = outerActive;
        // Disconnect and cancel errors pass through unchanged; other SQL errors gain a 6512 line
        // at the statement that was running.
        if (o.code() == 3113 || o.code() == 3114 || o.code() == 1013)
            throw;
        PlError e = fromOra(o);
        e.stack = at + std::to_string(ex.frame.line);
        throw e;
    }
    cu.active = outerActive;
    // After a normal return, OUT and IN OUT values are copied from the callee's slots for invoke
    // to assign.
    if (outArgs) {
        outArgs->resize(sp.params.size());
        for (size_t i = 0; i < sp.params.size(); ++i)
            if (sp.params[i].mode != Param::In)
                (*outArgs)[i] = ex.slot(sp.params[i].slot);
    }
    // A procedure or the main block returns NULL.
    return ex.retVal;
}

// Calls a stored function from SQL using a session-wide carrier statement. The first args.size()
// parameters count as given and the rest take defaults. queryDepth is raised for the call so DML
// inside raises 14551.
Val callStored(SessionImpl &session, const std::shared_ptr<Unit> &unit, const Subprogram &sp,
               std::vector<Val> args)
{
    UnitStore &su = sessionUnits(session);
    if (!su.carrier)
        su.carrier = std::make_shared<StatementImpl>(&session, "", true);
    std::vector<bool> given(sp.params.size(), false);
    for (size_t i = 0; i < given.size() && i < args.size(); ++i)
        given[i] = true;
    args.resize(sp.params.size());
    ++su.queryDepth;
    try {
        Val v =
            Exec::callUnit(session, *su.carrier, unit, *unit, sp, std::move(args), given, nullptr);
        --su.queryDepth;
        return v;
    } catch (PlError &e) {
        --su.queryDepth;
        // The 11-character "ORA-nnnnn: " prefix is stripped, because the OraError adds its own, so
        // "ORA-01403: no data found" becomes "no data found".
        std::string text = e.message.rfind("ORA-", 0) == 0 && e.message.size() > 11
                               ? e.message.substr(11)
                               : e.message;
        // A user exception still at code 1 reaches SQL as 6510.
        if (e.exceptionId && e.code == 1) {
            e.code = 6510;
            text = "PL/SQL: unhandled user-defined exception";
        }
        const std::string stack = e.stack.empty() ? std::string() : e.stack.substr(1);
        throw OraError(e.code, text + (stack.empty() ? "" : "\n" + stack));
    } catch (...) {
        --su.queryDepth;
        throw;
    }
}

// Runs a trigger body with fixed slots: 0 the new row, 1 the old row, and 2 to 4 the INSERTING,
// UPDATING and DELETING flags for event 'I', 'U' or 'D'. After success the new row is copied back,
// so assignments to slot 0 reach the caller's row.
void fireTrigger(SessionImpl &session, const std::shared_ptr<Unit> &unit, Val *newRow,
                 const Val *oldRow, char event)
{
    UnitStore &su = sessionUnits(session);
    if (!su.carrier)
        su.carrier = std::make_shared<StatementImpl>(&session, "", true);
    Exec ex(session, *su.carrier, unit);
    if (newRow)
        ex.slot(0) = *newRow;
    if (oldRow)
        ex.slot(1) = *oldRow;
    ex.slot(2) = Val::boolean(event == 'I');
    ex.slot(3) = Val::boolean(event == 'U');
    ex.slot(4) = Val::boolean(event == 'D');
    void *outerActive = unit->active;
    unit->active = &ex;
    try {
        ex.runBlock(*unit->block);
    } catch (PlError &e) {
        unit->active = outerActive;
        std::string text = e.message.rfind("ORA-", 0) == 0 && e.message.size() > 11
                               ? e.message.substr(11)
                               : e.message;
        int code = e.code;
        if (e.exceptionId && e.code == 1) {
            code = 6510;
            text = "PL/SQL: unhandled user-defined exception";
        }
        // The error text ends with the trigger's 6512 line and a 4088 line naming the trigger.
        throw OraError(code, text + e.stack + "\nORA-06512: at \"" + unit->display() + "\", line " +
                                 std::to_string(e.line) +
                                 "\nORA-04088: error during execution of trigger '" +
                                 unit->display() + "'");
    } catch (...) {
        unit->active = outerActive;
        throw;
    }
    unit->active = outerActive;
    if (newRow)
        *newRow = ex.slot(0);
}

const std::vector<Frame *> &Interpreter::frames() const
{
    return sessionUnits(m_session).frames;
}

std::string Frame::where() const
{
    // A frame with no named unit is shown as "anonymous block". A subprogram is shown after its
    // unit with a dot unless it has the unit's own name.
    if (!unit || unit->name.empty())
        return "anonymous block";
    std::string w = unit->display();
    if (sub && sub->name != unit->name)
        w += "." + sub->name;
    return w;
}

std::vector<std::pair<std::string, Val>> Frame::variables() const
{
    std::vector<std::pair<std::string, Val>> out;
    if (!unit)
        return out;
    // The activation's own slots: a subprogram's range, less what its local
    // subprograms own; the main block's are all the others.
    auto own = [&](int i) {
        if (sub && (i < sub->slotFrom || i >= sub->slotTo))
            return false;
        if (!sub)
            for (const auto &sp : unit->subprograms)
                if (sp->slotTo > sp->slotFrom && i >= sp->slotFrom && i < sp->slotTo)
                    return false;
        for (const auto &l : unit->locals)
            if (l.get() != sub && l->parent == sub && i >= l->slotFrom && i < l->slotTo)
                return false;
        return size_t(i) < slots.size();
    };
    auto global = [&](int i) {
        return size_t(i) < unit->globals.size() && unit->globals[size_t(i)];
    };
    // Every scope of the unit is scanned, so a name declared in several scopes may appear more
    // than once. Package variables come from the globals vector; the others only when this frame
    // owns the slot.
    for (const auto &scope : unit->scopes)
        for (const auto &[name, sym] : scope->names) {
            if ((sym.kind != Symbol::Variable && sym.kind != Symbol::Constant) || sym.slot < 0)
                continue;
            if (global(sym.slot)) {
                if (globals && size_t(sym.slot) < globals->size())
                    out.emplace_back(name, (*globals)[size_t(sym.slot)]);
            } else if (own(sym.slot)) {
                out.emplace_back(name, slots[size_t(sym.slot)]);
            }
        }
    return out;
}

Interpreter::Interpreter(SessionImpl &session, StatementImpl &call)
    : m_session(session), m_call(call)
{
}

void Interpreter::run(std::shared_ptr<Unit> unit)
{
    // Runs an anonymous block inside its own savepoint. Any error rolls back to it and clears host
    // outputs before being reported; success releases it.
    Exec ex(m_session, m_call, unit);
    void *outerActive = unit->active;
    unit->active = &ex;
    SessionImpl &s = m_session;
    // A block run by EXECUTE IMMEDIATE inside another has a savepoint of its own.
    const SessionImpl::BlockTxn outer = s.enterBlock();
    auto finish = [&]() {
        unit->active = outerActive;
        s.restoreBlock(outer);
    };
    auto undo = [&]() {
        m_call.outValues().clear();
        s.undoBlock(outer.savepoint);
    };
    try {
        // A unit the compiler marked as writing starts the block's write before any statement
        // runs.
        if (unit->writes)
            s.blockWrite();
        const Flow f = ex.runBlock(*unit->block);
        // A GOTO whose label no statement list held reaches the top and is reported as PLS-00375.
        if (f == Flow::Goto) {
            throw OraError(6550, "line " + std::to_string(ex.frame.line) +
                                     ", column 1:\nPLS-00375: illegal GOTO statement; this GOTO "
                                     "cannot branch to label '" +
                                     ex.flowLabel + "'");
        }
    } catch (PlError &e) {
        undo();
        finish();
        std::string text;
        int code = e.code;
        // A user exception still at code 1 becomes 6510. Otherwise the "ORA-nnnnn: " prefix is
        // stripped, a message shorter than the prefix gives empty text, and a message without the
        // prefix is kept whole.
        if (e.exceptionId && e.code == 1) {
            code = 6510;
            text = "PL/SQL: unhandled user-defined exception";
        } else {
            text = e.message.size() > 11 ? e.message.substr(11) : std::string();
            if (e.message.rfind("ORA-", 0) != 0)
                text = e.message;
        }
        // The stack of units the error passed through comes first, then the block's own line.
        text += e.stack + "\nORA-06512: at line " + std::to_string(e.line);
        throw OraError(code, text);
    } catch (...) {
        undo();
        finish();
        throw;
    }
    s.releaseBlock();
    finish();
}

} // namespace vxsim::plsql

namespace vxsim {

void plsql::UnitStore::runBlock(StatementImpl &st)
{
    // Clears any pending cancel, so a break sent before this call does not stop it.
    m_session.clearCancel();
    const int64_t gen = m_session.db().ddlGeneration.load();
    auto unit = std::static_pointer_cast<plsql::Unit>(st.compiledBlock());
    // The compiled unit is reused unless DDL has run since it was compiled, or an activation of it
    // is running. In that case a fresh unit is compiled, with its own active pointer and carriers.
    if (!unit || unit->generation != gen || unit->active) {
        unit = plsql::compile(m_session, st.text());
        unit->generation = gen;
        st.compiledBlock() = unit;
    }
    plsql::Interpreter(m_session, st).run(unit);
    // A completed block reports a row count of 1.
    st.setRowCount(1);
}

} // namespace vxsim
