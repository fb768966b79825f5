// Oracle values in the stand-in: DATE (calendar, format models, 7-byte wire form)
// and NUMBER (exact decimal, default text form, precision checks).
// Every function that refuses its input throws vxsim::OraError with Oracle's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vxsim::ora {

// ---- DATE --------------------------------------------------------------------------

// An Oracle DATE. year is -4712..9999 without 0 (negative = BC).
struct DateTime
{
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const DateTime &, const DateTime &) = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
// True when every field is in range (year -4712..9999, not 0; day within the month).
bool isValid(const DateTime &d);
// -1/0/1.
int compareDates(const DateTime &a, const DateTime &b);

// Storage text "YYYY-MM-DD HH:MI:SS" ("-0044-03-15 00:00:00" for 44 BC).
// parseCanonical accepts exactly that form and checks the ranges.
bool parseCanonical(std::string_view text, DateTime &out);
std::string canonical(const DateTime &d);
// Writes the canonical text into buf (at least 21 bytes) without a terminator;
// returns its length (19, or 20 for BC).
int canonicalTo(const DateTime &d, char *buf);

// TO_CHAR(date, fmt), English names: YYYY YYY YY Y RRRR RR SYYYY IYYY.. CC SCC YEAR
// MM MON MONTH RM DDD DD D DY DAY J HH HH12 HH24 MI SS SSSSS AM PM A.M. P.M. AD BC Q WW
// W IW, "text", punctuation, FM (toggles padding), FX, suffixes TH SP SPTH. Words follow
// the element's case (MON/Mon/mon). Throws ORA-01821 for an unknown element.
std::string formatDate(const DateTime &d, std::string_view fmt);
// TO_DATE(text, fmt). Missing year/month default to the current ones, day to 1,
// time to 00:00:00. Throws ORA-01858, 01861, 01843, 01847, 01850, 01851, 01852,
// 01830, 01841, 01821 ... as Oracle does.
DateTime parseDate(std::string_view text, std::string_view fmt);
// Same, with the defaults for year and month taken from `reference`.
DateTime parseDate(std::string_view text, std::string_view fmt, const DateTime &reference);

// OCI 7-byte DATE: century+100, year-in-century+100, month, day, hour+1, minute+1, second+1.
void encodeDate7(const DateTime &d, unsigned char out[7]);
DateTime decodeDate7(const unsigned char in[7]);

// Julian day number as TO_CHAR(d, 'J') shows it (2451545 for 2000-01-01);
// Julian calendar before 1582-10-15 as Oracle counts.
int64_t julianDay(const DateTime &d);
DateTime fromJulianDay(int64_t jd); // time 00:00:00
// 1 = Sunday ... 7 = Saturday (TO_CHAR 'D' with an AMERICAN territory).
int dayOfWeek(const DateTime &d);
int dayOfYear(const DateTime &d);

// Date arithmetic. Fractions are seconds rounded to the nearest second.
// addDays throws ORA-01841 when the result leaves the DATE range.
DateTime addDays(const DateTime &d, double days);
// a - b in days (fraction for the time part).
double daysBetween(const DateTime &a, const DateTime &b);
// Local time of this machine, whole seconds.
DateTime now();
// ADD_MONTHS: the last day of a month maps onto the last day of the target month.
DateTime addMonths(const DateTime &d, int months);
DateTime lastDay(const DateTime &d);
// NEXT_DAY: first date after d whose weekday is dayName (English, full or 3 letters,
// any case); the time is kept. ORA-01846 for an unknown name.
DateTime nextDay(const DateTime &d, std::string_view dayName);
// MONTHS_BETWEEN(a, b): whole months when both days are equal or both are last
// days; otherwise the fraction counts days of a 31-day month (time included).
double monthsBetween(const DateTime &a, const DateTime &b);
// ROUND/TRUNC(date, fmt): fmt as Oracle (CC/SCC, SYYYY/YYYY/YEAR/Y.., IYYY, Q, MONTH/MON/MM/RM,
// WW, IW, W, DDD/DD/J, DAY/DY/D, HH/HH12/HH24, MI). Empty fmt means 'DD'.
// ORA-01821 for anything else.
DateTime truncDate(const DateTime &d, std::string_view fmt = "DD");
DateTime roundDate(const DateTime &d, std::string_view fmt = "DD");

// ---- NUMBER ------------------------------------------------------------------------

// An exact decimal: value = (-1)^neg * digits * 10^exponent, where digits is an
// ASCII digit string without leading or trailing zeros (empty for zero).
// Results of arithmetic are rounded as a NUMBER holds them (toNumberPrecision).
class Decimal
{
public:
    Decimal() = default;
    static Decimal fromInt(int64_t v);
    // The shortest decimal with at most 15 significant digits that reads back as v
    // when rounded to 15 digits (1234.56, not 1234.5599999999999).
    static Decimal fromDouble(double v);
    // Text → number as Oracle's TO_NUMBER without a format: blanks around, sign,
    // ".5", "5.", exponent "1e3". Returns false for anything else; throws ORA-01426
    // for a well-formed value beyond NUMBER's range (1e126 and up).
    static bool parse(std::string_view text, Decimal &out);

    bool isZero() const { return m_digits.empty(); }
    bool isNegative() const { return m_neg; }
    bool isInteger() const { return m_exp >= 0; }
    // Number of significant digits.
    int precision() const { return int(m_digits.size()); }
    // Position of the most significant digit: 10^(magnitude) <= |v| < 10^(magnitude+1).
    int magnitude() const { return m_exp + int(m_digits.size()) - 1; }
    const std::string &digits() const { return m_digits; }
    int exponent() const { return m_exp; }

    // Exact conversion when the value is an integer within int64.
    bool toInt64(int64_t &out) const;
    double toDouble() const;

    // Storage text: "-0.25", "100", "1234.56"; plain digits up to 10^40 and down to
    // 10^-40, beyond that "1.5E+45" / "1.5E-45". parse() reads it back exactly.
    std::string toString() const;
    // Oracle's default text conversion (TO_CHAR(n), implicit conversion): ".5", "-.25",
    // "100", "1.0000E+40" beyond 40 integer digits.
    std::string toOracleText() const;

    int compare(const Decimal &o) const;
    friend bool operator==(const Decimal &a, const Decimal &b) { return a.compare(b) == 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return a.compare(b) < 0; }

    Decimal operator-() const;
    Decimal abs() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    // Throws ORA-01476 when b is zero; the quotient is rounded as a NUMBER holds it.
    friend Decimal operator/(const Decimal &a, const Decimal &b);
    // MOD with Oracle's rule: sign of the dividend, MOD(x, 0) = x.
    Decimal mod(const Decimal &b) const;

    // Half away from zero at `scale` digits after the point (scale may be negative).
    Decimal round(int scale) const;
    Decimal trunc(int scale) const;
    Decimal floor() const;
    Decimal ceil() const;
    // Rounds to n significant digits.
    Decimal roundSignificant(int n) const;

private:
    // The two texts differ only in the exponent's minimum width and a leading zero.
    std::string text(int exponentWidth, bool leadingZero) const;
    void normalize();
    bool m_neg = false;
    std::string m_digits;
    int m_exp = 0;
};

// Oracle's default text of a number. formatNumber(double) first takes the
// shortest 15-digit decimal of the double.
std::string formatNumber(double v);
std::string formatNumber(int64_t v);
// From storage text (as Decimal::toString writes, or any text parseNumber accepts).
// Returns the text unchanged when it does not parse.
std::string formatDecimal(std::string_view canonicalDecimalText);

// TO_NUMBER(text) without a format; false → the caller raises ORA-01722
// (ORA-01426 is thrown for values beyond the range).
bool parseNumber(std::string_view text, Decimal &out);
// Same, throwing ORA-01722 "invalid number".
Decimal toNumber(std::string_view text);

// What a NUMBER holds: 20 base-100 digits aligned on the decimal point, that is 40
// significant digits when the leading pair is full (.333...) and 39 otherwise (.0416...).
// Arithmetic results and parsed text are rounded this way.
Decimal toNumberPrecision(const Decimal &v);
// Rounds v to NUMBER(precision, scale): precision 1..38 (0 = unspecified: only
// toNumberPrecision, scale ignored), scale -84..127. Throws ORA-01438 when the integer
// part does not fit.
Decimal fitNumber(const Decimal &v, int precision, int scale);
// FLOAT(binaryPrecision): rounds to ceil(binaryPrecision * 0.30103) significant digits.
Decimal fitFloat(const Decimal &v, int binaryPrecision);

// TO_CHAR(n, fmt) with number format models (9 0 . , D G $ S MI PR FM EEEE X B V).
// An unusable model throws ORA-01481 "invalid number format model"; a value too wide
// for the model gives '#' characters (width of the model + 1).
std::string formatNumberModel(const Decimal &v, std::string_view fmt);
// TO_NUMBER(text, fmt). Throws ORA-01722 when the text does not match.
Decimal parseNumberModel(std::string_view text, std::string_view fmt);

} // namespace vxsim::ora
