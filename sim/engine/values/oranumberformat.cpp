// Oracle number format models: TO_CHAR and TO_NUMBER with a format.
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

// ---- number format models -----------------------------------------------------------

namespace {

// Parsed form of one number format model. Fields start at neutral values and are set only by the
// elements the format names; sign records which single sign element appeared (LeadS for S first,
// TrailS for S last, Minus for MI, Brackets for PR).
struct NumModel
{
    enum Sign { Default, LeadS, TrailS, Minus, Brackets };
    bool fm = false;
    bool dollar = false;
    bool blankZero = false;
    bool eeee = false;
    bool tm = false;
    bool roman = false;
    bool romanLower = false;
    bool hasPoint = false;
    std::string currency = "$";
    Sign sign = Default;
    // Integer layout in format order, with G stored as ','; after V the digits are counted in
    // vDigits instead of being added here.
    std::string intPart; // '9', '0', ','
    std::string frac;    // '9', '0'
    int vDigits = 0;
    // xCount counts X elements; xZeros counts the 0 digits before the first X, so "00XX" gives 2
    // and 2 and a hex field four digits wide.
    int xCount = 0;
    int xZeros = 0;
    bool xLower = false;
};

// Scans the format left to right without regard to case, consuming elements of one to four
// characters; any unknown element or disallowed placement throws error 1481.
NumModel parseNumModel(std::string_view fmt)
{
    NumModel m;
    bool afterV = false;
    const size_t n = fmt.size();
    for (size_t i = 0; i < n;) {
        const char c = upperAscii(fmt[i]);
        const char next = i + 1 < n ? upperAscii(fmt[i + 1]) : '\0';
        if (c == 'F' && next == 'M') {
            m.fm = true;
            i += 2;
        } else if (c == 'T' && next == 'M') {
            m.tm = true;
            i += 2;
            // A 9 or E right after TM is consumed with it as part of the same element.
            if (i < n && (fmt[i] == '9' || upperAscii(fmt[i]) == 'E'))
                ++i;
        } else if (c == 'R' && next == 'N') {
            m.roman = true;
            // The raw character decides case: "rn" gives lower-case numerals, "RN" upper-case.
            m.romanLower = fmt[i] == 'r';
            i += 2;
        } else if (c == '$' || c == 'L' || c == 'U' || c == 'C') {
            // AMERICA's symbols: $ for local and dual currency, USD for ISO.
            m.dollar = true;
            m.currency = c == 'C' ? "USD" : "$";
            ++i;
        } else if (c == 'B') {
            m.blankZero = true;
            ++i;
        } else if (c == 'S') {
            if (m.sign != NumModel::Default)
                throw oraError(1481);
            // S is allowed only as the very first or very last element; a format of just "S" is
            // both and counts as leading.
            const bool atEnd = i + 1 == n;
            const bool atStart =
                m.intPart.empty() && m.frac.empty() && !m.hasPoint && m.xCount == 0;
            if (!atEnd && !atStart)
                throw oraError(1481);
            m.sign = atEnd && !atStart ? NumModel::TrailS : NumModel::LeadS;
            ++i;
        } else if (c == 'M' && next == 'I') {
            // MI and PR must close the format and exclude any other sign element.
            if (i + 2 != n || m.sign != NumModel::Default)
                throw oraError(1481);
            m.sign = NumModel::Minus;
            i += 2;
        } else if (c == 'P' && next == 'R') {
            if (i + 2 != n || m.sign != NumModel::Default)
                throw oraError(1481);
            m.sign = NumModel::Brackets;
            i += 2;
        } else if (c == 'E' && fmt.substr(i).size() >= 4 && upperAscii(fmt[i + 1]) == 'E' &&
                   upperAscii(fmt[i + 2]) == 'E' && upperAscii(fmt[i + 3]) == 'E') {
            if (m.eeee)
                throw oraError(1481);
            m.eeee = true;
            i += 4;
        } else if (c == '9' || c == '0') {
            if (m.eeee)
                throw oraError(1481);
            // Digits may not follow X, and after V they only widen the scaled integer.
            if (m.xCount) {
                throw oraError(1481);
            } else if (afterV) {
                ++m.vDigits;
            } else if (m.hasPoint) {
                m.frac += c;
            } else {
                m.intPart += c;
            }
            ++i;
        } else if (c == 'X') {
            if (m.hasPoint || m.sign != NumModel::Default)
                throw oraError(1481);
            m.xLower = fmt[i] == 'x';
            // Only 0 digits may precede X, so intPart is all zeros here and its length is the
            // zero-padding width.
            m.xZeros = int(m.intPart.size());
            if (m.intPart.find('9') != std::string::npos ||
                m.intPart.find(',') != std::string::npos)
                throw oraError(1481);
            ++m.xCount;
            ++i;
        } else if (c == ',' || c == 'G') {
            // A group separator needs a digit before it and may not follow the point or V.
            if (m.hasPoint || afterV || m.intPart.empty())
                throw oraError(1481);
            m.intPart += ',';
            ++i;
        } else if (c == '.' || c == 'D') {
            if (m.hasPoint || afterV)
                throw oraError(1481);
            m.hasPoint = true;
            ++i;
        } else if (c == 'V') {
            if (m.hasPoint || afterV)
                throw oraError(1481);
            afterV = true;
            ++i;
        } else {
            throw oraError(1481);
        }
    }
    // X, RN and EEEE combine with almost nothing else; V must be followed by at least one digit.
    if (m.xCount && (m.eeee || m.hasPoint || m.dollar))
        throw oraError(1481);
    if (afterV && m.vDigits == 0)
        throw oraError(1481);
    if (m.roman && (m.xCount || m.eeee || m.hasPoint || m.dollar || !m.intPart.empty() ||
                    m.sign != NumModel::Default))
        throw oraError(1481);
    return m;
}

// 10^n for the small n of format models (V digits, fraction positions).
Decimal pow10(int n)
{
    Decimal r;
    Decimal::parse(std::string("1e") + std::to_string(n), r);
    return r;
}

// Rounds to an integer and converts by repeated exact division by 16. Negative or too large
// values, or more hex digits than the X and 0 positions allow, give width+1 '#'. Otherwise the
// result is right-aligned in width+1 characters, or bare with FM. Example: 255 with "XX" gives "
// FF"; 256 gives "###".
std::string hexText(const Decimal &value, const NumModel &m)
{
    const int width = m.xCount + m.xZeros;
    const Decimal r = value.round(0);
    std::string digits;
    if (r.isNegative() || r.magnitude() > 38)
        return std::string(size_t(width + 1), '#');
    // Repeated division by 16 keeps exactness for the 38-digit range.
    Decimal rest = r;
    const Decimal sixteen = Decimal::fromInt(16);
    const char *const alphabet = m.xLower ? "0123456789abcdef" : "0123456789ABCDEF";
    while (!rest.isZero()) {
        const Decimal q = (rest / sixteen).trunc(0);
        int64_t d = 0;
        (rest - q * sixteen).toInt64(d);
        digits.insert(digits.begin(), alphabet[d]);
        rest = q;
    }
    if (digits.empty())
        digits = "0";
    if (int(digits.size()) > width)
        return std::string(size_t(width + 1), '#');
    // With leading 0 elements, the digits are zero-filled to the full width.
    if (m.xZeros)
        digits.insert(0, size_t(width) - digits.size(), '0');
    if (m.fm)
        return digits;
    return std::string(size_t(width + 1) - digits.size(), ' ') + digits;
}

// RN: 1..3999 in Roman numerals, right-aligned in 15 characters.
std::string romanText(const Decimal &value, const NumModel &m)
{
    int64_t n = 0;
    // Values that round outside 1..3999 fill the field with '#'.
    if (!value.round(0).toInt64(n) || n < 1 || n > 3999)
        return std::string(15, '#');
    static const struct
    {
        int value;
        const char *text;
    } parts[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                 {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                 {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string out;
    // Greedy subtraction: 1994 takes M, CM, XC, IV to give MCMXCIV. The longest result is 3888,
    // which is 15 characters, so padding never goes negative.
    for (const auto &p : parts) {
        for (; n >= p.value; n -= p.value)
            out += p.text;
    }
    if (m.romanLower) {
        // Adding 32 maps ASCII upper-case letters to lower-case.
        for (char &ch : out)
            ch = char(ch + 32);
    }
    if (!m.fm)
        out.insert(0, 15 - out.size(), ' ');
    return out;
}

} // namespace

// TM, X and RN each bypass the decimal layout entirely. Otherwise the value is laid out as digits
// or in scientific form, overflow and B are handled, and then the currency and sign are placed
// around the text with the blanks trimmed off.
std::string formatNumberModel(const Decimal &value, std::string_view fmt)
{
    const NumModel model = parseNumModel(fmt);
    if (model.tm)
        return value.toOracleText();
    if (model.xCount)
        return hexText(value, model);
    if (model.roman)
        return romanText(value, model);
    Decimal v = value;
    NumModel m = model;
    if (m.vDigits) {
        // The digits after V are integer positions of the scaled value.
        v = (v * pow10(m.vDigits)).round(0);
        m.intPart.append(size_t(m.vDigits), '9');
    }
    const int fracDigits = int(m.frac.size());
    std::string body;
    bool neg = false;
    bool overflow = false;
    // Builds the mantissa d.ddd from the digit string and the exponent from magnitude(). If
    // rounding carries the mantissa up to 10, it becomes 1 and the exponent rises by one. Example:
    // 9.99 with "9.9EEEE" gives "1.0E+01".
    if (m.eeee) {
        int mag = 0;
        Decimal mant = v.abs();
        if (!mant.isZero()) {
            // The mantissa d.ddd straight from the digits: no scaling that could overflow.
            mag = mant.magnitude();
            const std::string &digits = v.digits();
            Decimal::parse(digits.substr(0, 1) + "." + digits.substr(1), mant);
            mant = mant.round(fracDigits);
            if (mant.magnitude() >= 1) {
                ++mag;
                mant = Decimal::fromInt(1);
            }
        }
        // A value that rounds to zero is never shown with a minus sign.
        neg = v.isNegative() && !mant.isZero();
        const Decimal ip = mant.trunc(0);
        int64_t lead = 0;
        ip.toInt64(lead);
        body += char('0' + lead);
        if (m.hasPoint) {
            body += '.';
            const Decimal fp = (mant - ip) * pow10(fracDigits);
            // Fraction digits are rendered as an integer and left-padded: a mantissa of 1.05 with
            // two digits gives 5, shown as "05".
            std::string f = fp.round(0).isZero() ? std::string() : fp.round(0).toString();
            if (int(f.size()) < fracDigits)
                f.insert(0, size_t(fracDigits) - f.size(), '0');
            body += f;
        }
        body += 'E';
        // The exponent always carries a sign and has at least two digits.
        body += mag < 0 ? '-' : '+';
        const int am = mag < 0 ? -mag : mag;
        if (am < 10)
            body += '0';
        body += std::to_string(am);
    } else {
        // Rounds the absolute value to the format's fraction digits and splits it. A zero integer
        // part yields no digits, so a zero shows only where the format asks for one.
        const Decimal r = v.abs().round(fracDigits);
        neg = v.isNegative() && !r.isZero();
        const Decimal ip = r.trunc(0);
        const std::string intDigits = ip.isZero() ? std::string() : ip.toString();
        std::string fracText;
        if (fracDigits) {
            const Decimal fp = (r - ip) * pow10(fracDigits);
            fracText = fp.isZero() ? std::string() : fp.toString();
            fracText.insert(0, size_t(fracDigits) - fracText.size(), '0');
        }
        int positions = 0;
        for (char c : m.intPart)
            positions += c != ',';
        // More integer digits than digit positions overflows to '#'.
        if (int(intDigits.size()) > positions) {
            overflow = true;
        } else {
            // Right-aligns the digits. Positions before them stay blank until a 0 element starts
            // zero-fill, and separators before the first shown digit become blanks. Example: 5
            // with "0,999" gives "0,005"; with "9,999" it gives "    5".
            const int emptyPositions = positions - int(intDigits.size());
            int p = 0;
            bool started = false;
            std::string intText;
            for (char c : m.intPart) {
                if (c == ',') {
                    intText += started ? ',' : ' ';
                    continue;
                }
                if (p < emptyPositions) {
                    if (c == '0')
                        started = true;
                    intText += started ? '0' : ' ';
                } else {
                    intText += intDigits[size_t(p - emptyPositions)];
                    started = true;
                }
                ++p;
            }
            // A zero integer part with no fraction still shows one digit: 0 with "999" gives "
            // 0".
            if (!started && fracDigits == 0 && !intText.empty())
                intText.back() = '0';
            if (m.fm) {
                // Fill mode drops the optional trailing zeros of the fraction.
                size_t keep = fracText.size();
                // Only trailing zeros in positions formatted as 9 are dropped; a 0 position or a
                // nonzero digit stops the trim.
                while (keep > 0 && m.frac[keep - 1] == '9' && fracText[keep - 1] == '0')
                    --keep;
                fracText.resize(keep);
            }
            body = intText;
            if (m.hasPoint)
                body += '.' + fracText;
        }
    }

    // Width is the format's layout plus the currency text plus one sign column, or two for PR's
    // brackets. Example: "$9,999.99" is 8+1+1 = 10.
    const int signWidth = m.sign == NumModel::Brackets ? 2 : 1;
    const int bodyWidth =
        m.eeee ? int(body.size()) : int(m.intPart.size()) + (m.hasPoint ? 1 + fracDigits : 0);
    const int width = bodyWidth + (m.dollar ? int(m.currency.size()) : 0) + signWidth;
    if (overflow)
        return std::string(size_t(width), '#');
    if (m.blankZero && v.isZero())
        return m.fm ? std::string() : std::string(size_t(width), ' ');

    // Leading blanks are stripped so the currency and sign sit against the first character. The
    // result is then padded back to width: -5 with "999" gives "  -5".
    size_t lead = 0;
    while (lead < body.size() && body[lead] == ' ')
        ++lead;
    std::string core = (m.dollar ? m.currency : "") + body.substr(lead);
    std::string out;
    switch (m.sign) {
    case NumModel::Default:
        out = (neg ? "-" : "") + core;
        break;
    case NumModel::LeadS:
        out = (neg ? "-" : "+") + core;
        break;
    case NumModel::TrailS:
        out = core + (neg ? "-" : "+");
        break;
    case NumModel::Minus:
        // A positive MI value keeps a trailing blank in the sign column unless FM is set.
        out = core + (neg ? "-" : (m.fm ? "" : " "));
        break;
    case NumModel::Brackets:
        out = neg ? "<" + core + ">" : (m.fm ? core : " " + core + " ");
        break;
    }
    if (!m.fm && int(out.size()) < width)
        out.insert(0, size_t(width) - out.size(), ' ');
    return out;
}

Decimal parseNumberModel(std::string_view text, std::string_view fmt)
{
    // All whitespace is removed first, so "1 234" reads as 1234; empty text throws error 1722.
    const NumModel m = parseNumModel(fmt);
    std::string t;
    for (char c : text) {
        if (!isSpace(c))
            t += c;
    }
    if (t.empty())
        throw oraError(1722);
    // In hex mode every remaining character must be a hex digit in either case; no sign is
    // accepted and the digit count is not checked against the model.
    if (m.xCount) {
        Decimal r;
        const Decimal sixteen = Decimal::fromInt(16);
        for (char c : t) {
            int d = 0;
            if (isDigit(c))
                d = c - '0';
            else if (upperAscii(c) >= 'A' && upperAscii(c) <= 'F')
                d = upperAscii(c) - 'A' + 10;
            else
                throw oraError(1722);
            r = r * sixteen + Decimal::fromInt(d);
        }
        return r;
    }
    bool neg = false;
    if (m.sign == NumModel::Brackets && t.size() >= 2 && t.front() == '<' && t.back() == '>') {
        neg = true;
        t = t.substr(1, t.size() - 2);
    }
    // MI and a trailing S read the sign from the end of the text, and only those models do. A
    // default model or a leading S reads it from the front.
    if ((m.sign == NumModel::Minus || m.sign == NumModel::TrailS) && !t.empty() &&
        (t.back() == '-' || t.back() == '+')) {
        neg = t.back() == '-';
        t.pop_back();
    }
    if (!t.empty() && (t.front() == '-' || t.front() == '+') && m.sign != NumModel::Minus &&
        m.sign != NumModel::TrailS && m.sign != NumModel::Brackets) {
        neg = t.front() == '-';
        t.erase(0, 1);
    }
    std::string digits;
    int intDigits = 0;
    bool point = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '$' && m.dollar) {
            continue;
        } else if (c == ',' && !point) {
            continue;
        } else if (c == '.' && !point) {
            point = true;
            digits += c;
        } else if (isDigit(c)) {
            digits += c;
            if (!point)
                ++intDigits;
        } else if ((c == 'E' || c == 'e') && m.eeee) {
            // With EEEE, everything from the E on is handed to Decimal::parse as the exponent.
            digits += t.substr(i);
            break;
        } else {
            throw oraError(1722);
        }
    }
    int positions = 0;
    for (char c : m.intPart)
        positions += c != ',';
    // intPart here lacks the V digits, so they are added back: "12345" fails against "999", but
    // "12345" fits "999V99".
    if (!m.eeee && intDigits > positions + m.vDigits)
        throw oraError(1722);
    if (point && !m.hasPoint && !m.eeee)
        throw oraError(1722);
    Decimal r;
    if (!Decimal::parse(digits, r))
        throw oraError(1722);
    // The V scaling is undone: "1234" with "99V99" gives 12.34.
    if (m.vDigits)
        r = r / pow10(m.vDigits);
    return neg ? -r : r;
}

} // namespace vxsim::ora
