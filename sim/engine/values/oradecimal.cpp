// Oracle NUMBER: exact decimal arithmetic and the default text of numbers.
#include "values/oravalue.h"
#include "values/oravalue_detail.h"

#include "engine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vxsim::ora {

using namespace detail;

// ---- Decimal -------------------------------------------------------------------------

namespace {

// Capped digit count shared by addition's shortcut, division's extra digits, text's switch to
// scientific form and toNumberPrecision.
constexpr int kMaxDigits = 40; // Oracle keeps up to 40 significant digits in results

// Adds magnitudes a + b where both are digit strings aligned to the same exponent
// (a and b given most significant first, equal length).
std::string addDigits(const std::string &a, const std::string &b)
{
    // The result is one digit longer than the operands to hold a carry out of the top, and it may
    // start with '0'. For example, "95" + "07" gives "102"; callers normalize away a leading zero.
    std::string r(a.size() + 1, '0');
    int carry = 0;
    for (size_t k = a.size(); k-- > 0;) {
        const int s = (a[k] - '0') + (b[k] - '0') + carry;
        r[k + 1] = char('0' + s % 10);
        carry = s / 10;
    }
    r[0] = char('0' + carry);
    return r;
}

// a - b for equal-length digit strings with a >= b.
std::string subDigits(const std::string &a, const std::string &b)
{
    // Because a >= b, no borrow leaves the top digit; the result can keep leading zeros.
    std::string r(a.size(), '0');
    int borrow = 0;
    for (size_t k = a.size(); k-- > 0;) {
        int s = (a[k] - '0') - (b[k] - '0') - borrow;
        borrow = s < 0;
        if (s < 0)
            s += 10;
        r[k] = char('0' + s);
    }
    return r;
}

// Compares digit strings of equal length.
int cmpDigits(const std::string &a, const std::string &b)
{
    // Byte order equals numeric order only because both strings have the same length and use digit
    // characters.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// A NUMBER keeps 20 base-100 digits aligned on the decimal point: 40 decimal digits when
// the leading pair is full (0.33...), 39 when it holds one digit (0.041...).
Decimal toNumberPrecision(const Decimal &d)
{
    if (d.isZero())
        return d;
    // NUMBER's range: below 1e-130 is zero, from 1e126 on it overflows.
    if (d.magnitude() >= 126)
        throw oraError(1426);
    if (d.magnitude() < -130)
        return Decimal();
    // Fewer than 39 significant digits fit whatever the pair alignment, so the value is returned
    // unrounded.
    if (d.precision() < kMaxDigits - 1)
        return d;
    const int m = d.magnitude();
    // The modulo is made non-negative so that negative magnitudes also work. An odd magnitude
    // means the leading base-100 pair is full: 0.33… (magnitude -1) keeps 40 digits, while 0.041…
    // (magnitude -2) and 123.4 (magnitude 2) keep 39.
    const bool fullPair = ((m % 2) + 2) % 2 == 1;
    return d.roundSignificant(fullPair ? kMaxDigits : kMaxDigits - 1);
}

// The value is `m_digits` × 10^`m_exp` with sign `m_neg`. Leading zeros are dropped and trailing
// zeros move into the exponent: "1200" with exponent 0 becomes "12" with exponent 2. Empty digits
// are the one zero form, positive with exponent 0.
void Decimal::normalize()
{
    size_t lead = 0;
    while (lead < m_digits.size() && m_digits[lead] == '0')
        ++lead;
    if (lead)
        m_digits.erase(0, lead);
    size_t trail = 0;
    while (trail < m_digits.size() && m_digits[m_digits.size() - 1 - trail] == '0')
        ++trail;
    if (trail) {
        m_digits.resize(m_digits.size() - trail);
        m_exp += int(trail);
    }
    if (m_digits.empty()) {
        m_neg = false;
        m_exp = 0;
    }
}

Decimal Decimal::fromInt(int64_t v)
{
    Decimal d;
    if (v == 0)
        return d;
    d.m_neg = v < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN in range.
    const uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, u);
    d.m_digits.assign(buf, r.ptr);
    d.normalize();
    return d;
}

Decimal Decimal::fromDouble(double v)
{
    Decimal d;
    if (!std::isfinite(v) || v == 0)
        return d;
    char buf[40];
    // "d.ddddddddddddddde+xx": 15 significant digits.
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14);
    *r.ptr = '\0';
    const char *p = buf;
    if (*p == '-') {
        d.m_neg = true;
        ++p;
    }
    d.m_digits.reserve(15);
    for (; *p && *p != 'e'; ++p) {
        if (isDigit(*p))
            d.m_digits += *p;
    }
    const int e = *p == 'e' ? std::atoi(p + 1) : 0;
    // The 15 mantissa digits are read as an integer, so the exponent is lowered by 14. For
    // example, 0.1 gives "1.00000000000000e-01", which becomes digits "100000000000000" with
    // exponent -15 and normalizes to "1" with exponent -1.
    d.m_exp = e - 14;
    d.normalize();
    return d;
}

// Accepts optional blanks around the text, a sign, digits with at most one point and an optional
// exponent. Returns false on blank text, no digits, other characters or an exponent without
// digits. The result goes through toNumberPrecision, which can throw on overflow.
bool Decimal::parse(std::string_view text, Decimal &out)
{
    size_t i = 0, n = text.size();
    while (i < n && isSpace(text[i]))
        ++i;
    while (n > i && isSpace(text[n - 1]))
        --n;
    if (i >= n)
        return false;
    Decimal d;
    if (text[i] == '+' || text[i] == '-') {
        d.m_neg = text[i] == '-';
        ++i;
    }
    int fraction = 0;
    bool any = false, point = false;
    d.m_digits.reserve(n - i);
    for (; i < n; ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            any = true;
            // Leading zeros are not stored, but after the point they still count towards
            // `fraction`: "0.05" gives digits "5" with fraction 2, so the exponent is -2.
            if (!(c == '0' && d.m_digits.empty())) // skip leading zeros early
                d.m_digits += c;
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    int64_t exp = 0;
    if (i < n) {
        if (text[i] != 'e' && text[i] != 'E')
            return false;
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            eneg = text[i] == '-';
            ++i;
        }
        if (i >= n)
            return false;
        for (; i < n; ++i) {
            if (!isDigit(text[i]))
                return false;
            // Stops growing the exponent once it is large so it cannot overflow; toNumberPrecision
            // then turns such values into zero or an overflow error.
            if (exp < 100000)
                exp = exp * 10 + (text[i] - '0');
        }
        if (eneg)
            exp = -exp;
    }
    d.m_exp = int(exp) - fraction;
    d.normalize();
    out = toNumberPrecision(d);
    return true;
}

bool Decimal::toInt64(int64_t &out) const
{
    if (isZero()) {
        out = 0;
        return true;
    }
    // After normalize, a negative exponent means a non-zero fraction, so such values are refused.
    // Magnitudes above 18 cannot fit.
    if (m_exp < 0 || magnitude() > 18)
        return false;
    unsigned __int128 v = 0;
    for (char c : m_digits)
        v = v * 10 + unsigned(c - '0');
    for (int k = 0; k < m_exp; ++k)
        v *= 10;
    // The negative limit is one larger so that INT64_MIN, 2^63 in magnitude, is accepted.
    const unsigned __int128 limit =
        m_neg ? (unsigned __int128)(1) << 63 : ((unsigned __int128)(1) << 63) - 1;
    if (v > limit)
        return false;
    out = m_neg ? int64_t(uint64_t(0) - uint64_t(v)) : int64_t(v);
    return true;
}

double Decimal::toDouble() const
{
    if (isZero())
        return 0;
    // Longer digit strings are first rounded to 40 digits so that the text "digits e exp" fits the
    // buffer. from_chars then does the final rounding to double.
    if (m_digits.size() > 40)
        return roundSignificant(40).toDouble();
    char buf[64];
    char *p = buf;
    std::memcpy(p, m_digits.data(), m_digits.size());
    p += m_digits.size();
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, m_exp).ptr;
    double v = 0;
    std::from_chars(buf, p, v);
    return m_neg ? -v : v;
}

namespace {

// Plain decimal text of digits * 10^exp; leadingZero writes "0.5" rather than ".5".
void appendPlain(std::string &out, const std::string &digits, int exp, bool leadingZero)
{
    // Writes digits × 10^exp without an exponent. For example, "12" with exponent 2 gives "1200",
    // "125" with exponent -1 gives "12.5", "5" with exponent -1 gives "0.5" (or ".5") and "5" with
    // exponent -3 gives ".005".
    const int n = int(digits.size());
    if (exp >= 0) {
        out += digits;
        out.append(size_t(exp), '0');
        return;
    }
    const int intDigits = n + exp;
    if (intDigits > 0) {
        out.append(digits, 0, size_t(intDigits));
        out += '.';
        out.append(digits, size_t(intDigits), std::string::npos);
    } else {
        if (leadingZero)
            out += '0';
        out += '.';
        out.append(size_t(-intDigits), '0');
        out += digits;
    }
}

void appendScientific(std::string &out, const std::string &digits, int magnitude, int minFraction)
{
    // One digit before the point, the rest padded with zeros to `minFraction`, and the exponent
    // written with at least two digits. For example, "125" at magnitude 45 with minFraction 4
    // gives "1.2500E+45".
    out += digits[0];
    out += '.';
    std::string frac = digits.substr(1);
    if (int(frac.size()) < minFraction)
        frac.append(size_t(minFraction) - frac.size(), '0');
    out += frac;
    out += 'E';
    out += magnitude < 0 ? '-' : '+';
    const int m = magnitude < 0 ? -magnitude : magnitude;
    if (m < 10)
        out += '0';
    out += std::to_string(m);
}

} // namespace

std::string Decimal::text(int exponentWidth, bool leadingZero) const
{
    if (isZero())
        return "0";
    std::string out;
    out.reserve(m_digits.size() + 8);
    if (m_neg)
        out += '-';
    const int mag = magnitude();
    // Plain text is used while the magnitude is between -40 and 39; otherwise the number switches
    // to scientific form.
    if (mag >= kMaxDigits || mag < -kMaxDigits)
        appendScientific(out, m_digits, mag, exponentWidth);
    else
        appendPlain(out, m_digits, m_exp, leadingZero);
    return out;
}

std::string Decimal::toString() const
{
    return text(1, true);
}

std::string Decimal::toOracleText() const
{
    return text(4, false);
}

int Decimal::compare(const Decimal &o) const
{
    // Zero has no sign, so it is compared by the other operand's sign before any digits are looked
    // at.
    if (isZero() || o.isZero()) {
        if (isZero() && o.isZero())
            return 0;
        if (isZero())
            return o.m_neg ? 1 : -1;
        return m_neg ? -1 : 1;
    }
    if (m_neg != o.m_neg)
        return m_neg ? -1 : 1;
    const int sign = m_neg ? -1 : 1;
    if (magnitude() != o.magnitude())
        return magnitude() < o.magnitude() ? -sign : sign;
    // With equal magnitudes the leading digits line up, and a shorter string counts as trailing
    // zeros. For example, 1.5 ("15") and 1.25 ("125") differ at the second digit, 5 > 2.
    const size_t n = std::max(m_digits.size(), o.m_digits.size());
    for (size_t k = 0; k < n; ++k) {
        const char a = k < m_digits.size() ? m_digits[k] : '0';
        const char b = k < o.m_digits.size() ? o.m_digits[k] : '0';
        if (a != b)
            return a < b ? -sign : sign;
    }
    return 0;
}

Decimal Decimal::operator-() const
{
    Decimal r = *this;
    // Zero stays positive, which keeps the single zero form.
    if (!r.isZero())
        r.m_neg = !r.m_neg;
    return r;
}

Decimal Decimal::abs() const
{
    Decimal r = *this;
    r.m_neg = false;
    return r;
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    if (a.isZero())
        return b;
    if (b.isZero())
        return a;
    // Far apart: the smaller one cannot reach the 40 digits kept.
    if (a.magnitude() - b.magnitude() > kMaxDigits + 2)
        return a;
    if (b.magnitude() - a.magnitude() > kMaxDigits + 2)
        return b;
    const int e = std::min(a.m_exp, b.m_exp);
    const int top = std::max(a.magnitude(), b.magnitude());
    const size_t len = size_t(top - e + 1);
    // Pads each operand to the shared length, with its leading digit at position `top -
    // magnitude`. For example, 12.5 + 3: e = -1, top = 1, which gives "125" and "030". The sum
    // "0155" with exponent -1 then normalizes to 15.5.
    auto aligned = [&](const Decimal &x) {
        std::string s(size_t(top - x.magnitude()), '0');
        s += x.m_digits;
        s.append(size_t(x.m_exp - e), '0');
        s.resize(len, '0');
        return s;
    };
    const std::string da = aligned(a), db = aligned(b);
    Decimal r;
    r.m_exp = e;
    if (a.m_neg == b.m_neg) {
        r.m_digits = addDigits(da, db);
        r.m_neg = a.m_neg;
    } else {
        // For opposite signs the larger magnitude is subtracted from and gives the sign; equal
        // magnitudes cancel to zero.
        const int c = cmpDigits(da, db);
        if (c == 0)
            return Decimal();
        if (c > 0) {
            r.m_digits = subDigits(da, db);
            r.m_neg = a.m_neg;
        } else {
            r.m_digits = subDigits(db, da);
            r.m_neg = b.m_neg;
        }
    }
    r.normalize();
    return toNumberPrecision(r);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return a + (-b);
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    if (a.isZero() || b.isZero())
        return Decimal();
    const size_t na = a.m_digits.size(), nb = b.m_digits.size();
    // Schoolbook multiplication. Each column sums raw products at `i + j + 1`, leaving `acc[0]`
    // free for the final carry, and a single right-to-left pass then carries. Columns hold at most
    // 81 × the shorter length, which fits in int.
    std::vector<int> acc(na + nb, 0);
    for (size_t i = na; i-- > 0;) {
        const int da = a.m_digits[i] - '0';
        if (!da)
            continue;
        for (size_t j = nb; j-- > 0;)
            acc[i + j + 1] += da * (b.m_digits[j] - '0');
    }
    for (size_t k = acc.size(); k-- > 1;) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    Decimal r;
    r.m_digits.resize(acc.size());
    for (size_t k = 0; k < acc.size(); ++k)
        r.m_digits[k] = char('0' + acc[k]);
    r.m_exp = a.m_exp + b.m_exp;
    r.m_neg = a.m_neg != b.m_neg;
    r.normalize();
    return toNumberPrecision(r);
}

Decimal operator/(const Decimal &a, const Decimal &b)
{
    if (b.isZero())
        throw oraError(1476);
    if (a.isZero())
        return Decimal();
    // Long division of integer mantissas, scaled so that the quotient carries
    // one digit beyond the 40 kept (for rounding).
    const std::string &den = b.m_digits;
    const int want = kMaxDigits + 2;
    // The numerator mantissa is padded so the integer quotient has about 42 digits. If a = A×10^ea
    // and b = B×10^eb, then a/b = (A×10^shift / B) × 10^(ea−eb−shift). For example, 1/3 gets shift
    // 42 and yields 0.333… with 42 threes before rounding. The remainder is dropped.
    const int shift = want + int(den.size()) - int(a.m_digits.size());
    std::string num = a.m_digits;
    if (shift > 0)
        num.append(size_t(shift), '0');
    std::string quotient;
    quotient.reserve(num.size());
    if (den.size() <= 18) {
        // Divisor within 64 bits: the remainder stays a machine integer.
        uint64_t d = 0;
        for (char c : den)
            d = d * 10 + uint64_t(c - '0');
        // The remainder stays below the divisor (under 10^18), so rem × 10 + 9 fits in 128 bits
        // and each quotient digit is at most 9.
        unsigned __int128 rem = 0;
        for (char c : num) {
            rem = rem * 10 + unsigned(c - '0');
            const uint64_t q = uint64_t(rem / d);
            rem -= (unsigned __int128)(q)*d;
            quotient += char('0' + q);
        }
        Decimal r;
        r.m_digits = std::move(quotient);
        r.m_exp = a.m_exp - b.m_exp - std::max(shift, 0);
        r.m_neg = a.m_neg != b.m_neg;
        r.normalize();
        return toNumberPrecision(r);
    }
    std::string rem; // current remainder, no leading zeros
    auto remLess = [&](const std::string &r) {
        if (r.size() != den.size())
            return r.size() < den.size();
        return r < den;
    };
    // Repeated subtraction yields each quotient digit, at most nine subtractions per digit. The
    // remainder is kept free of leading zeros so that comparing lengths is enough to order it
    // against `den`.
    for (char c : num) {
        if (!(rem.empty() && c == '0'))
            rem += c;
        int q = 0;
        while (!remLess(rem)) {
            // rem -= den
            std::string padded(rem.size() - den.size(), '0');
            padded += den;
            rem = subDigits(rem, padded);
            const size_t nz = rem.find_first_not_of('0');
            rem = nz == std::string::npos ? std::string() : rem.substr(nz);
            ++q;
        }
        quotient += char('0' + q);
    }
    Decimal r;
    r.m_digits = quotient;
    r.m_exp = a.m_exp - b.m_exp - std::max(shift, 0);
    r.m_neg = a.m_neg != b.m_neg;
    r.normalize();
    return toNumberPrecision(r);
}

Decimal Decimal::mod(const Decimal &b) const
{
    // A zero divisor returns the value unchanged. Otherwise the result is a − b × trunc(a / b), so
    // it takes the sign of a: 7 mod −2 = 7 − (−2)(−3) = 1.
    if (b.isZero())
        return *this;
    const Decimal q = (*this / b).trunc(0);
    return *this - b * q;
}

Decimal Decimal::trunc(int scale) const
{
    if (isZero())
        return *this;
    // `keep` is the number of leading digits that survive. For 123.456 (magnitude 2): scale 1 →
    // keep 4 → 123.4, scale −2 → keep 1 → 100, scale −3 → keep 0 → zero.
    const int keep = magnitude() + scale + 1;
    if (keep <= 0)
        return Decimal();
    if (keep >= precision())
        return *this;
    Decimal r = *this;
    r.m_exp += precision() - keep;
    r.m_digits.resize(size_t(keep));
    r.normalize();
    return r;
}

Decimal Decimal::round(int scale) const
{
    if (isZero())
        return *this;
    const int keep = magnitude() + scale + 1;
    // Unlike trunc, `keep` may be 0 here, because the first dropped digit can still round up. For
    // example, 0.6 round(0) has keep 0 and rounds to 1, while 0.04 round(0) has keep −1 and gives
    // zero.
    if (keep < 0)
        return Decimal();
    if (keep >= precision())
        return *this;
    // Only the first dropped digit decides, half away from zero: the sign is kept and the
    // magnitude rounds up.
    const bool up = m_digits[size_t(keep)] >= '5';
    Decimal r;
    r.m_neg = m_neg;
    r.m_exp = m_exp + precision() - keep;
    r.m_digits = m_digits.substr(0, size_t(keep));
    if (up) {
        // Increment the kept digits; a carry out of the top adds a digit.
        size_t k = r.m_digits.size();
        bool carry = true;
        while (carry && k-- > 0) {
            if (r.m_digits[k] == '9') {
                r.m_digits[k] = '0';
            } else {
                ++r.m_digits[k];
                carry = false;
            }
        }
        // A carry out of the top digit prepends a 1, as in 99.96 rounded to one place: "999"
        // becomes "000" with a carry, giving "1000", which is 100.0.
        if (carry)
            r.m_digits.insert(r.m_digits.begin(), '1');
    }
    r.normalize();
    return r;
}

Decimal Decimal::floor() const
{
    const Decimal t = trunc(0);
    // Only negative non-integers move down: −2.5 → trunc −2 → −3.
    if (m_neg && t.compare(*this) != 0)
        return t - fromInt(1);
    return t;
}

Decimal Decimal::ceil() const
{
    const Decimal t = trunc(0);
    // Only positive non-integers move up: 2.5 → 3, while −2.5 truncates to −2.
    if (!m_neg && !isZero() && t.compare(*this) != 0)
        return t + fromInt(1);
    return t;
}

Decimal Decimal::roundSignificant(int n) const
{
    if (isZero())
        return *this;
    // Turns a count of significant digits into a decimal scale. For example, 123.456 with n = 4
    // gives round(4 − 1 − 2 = 1) = 123.5.
    return round(n - 1 - magnitude());
}

// ---- number text ---------------------------------------------------------------------

std::string formatNumber(int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string formatNumber(double v)
{
    // Zero, infinities and NaN all print as "0".
    if (v == 0 || !std::isfinite(v))
        return "0";
    // Whole values below 10^15 print exactly as integers; the rest go through the 15-digit decimal
    // form.
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return formatNumber(int64_t(v));
    return Decimal::fromDouble(v).toOracleText();
}

std::string formatDecimal(std::string_view text)
{
    Decimal d;
    try {
        // Text that does not parse, or whose value is out of range (the parse throws), is returned
        // unchanged.
        if (!Decimal::parse(text, d))
            return std::string(text);
    } catch (const OraError &) {
        return std::string(text);
    }
    return d.toOracleText();
}

bool parseNumber(std::string_view text, Decimal &out)
{
    return Decimal::parse(text, out);
}

Decimal toNumber(std::string_view text)
{
    Decimal d;
    // Unlike parseNumber, invalid text throws instead of returning false.
    if (!Decimal::parse(text, d))
        throw oraError(1722);
    return d;
}

Decimal fitNumber(const Decimal &v, int precision, int scale)
{
    // A precision of zero or below means an unconstrained NUMBER, so only the 39/40-digit limit
    // applies.
    if (precision <= 0)
        return toNumberPrecision(v);
    const Decimal r = v.round(scale);
    // The value is rounded to `scale` first, then its integer digits are checked. For NUMBER(5,2),
    // 999.994 → 999.99 (magnitude 2 < 3) fits, while 999.996 → 1000.00 (magnitude 3) throws.
    if (!r.isZero() && r.magnitude() >= precision - scale)
        throw oraError(1438);
    return r;
}

Decimal fitFloat(const Decimal &v, int binaryPrecision)
{
    // 0.30103 is log10(2), turning binary digits into decimal ones. For example, binary precision
    // 126 gives ceil(37.93) = 38 significant digits.
    const int digits = std::max(1, int(std::ceil(binaryPrecision * 0.30103)));
    return v.roundSignificant(digits);
}

} // namespace vxsim::ora
