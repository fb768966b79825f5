// Oracle DATE and NUMBER values: calendar, format models, exact decimal arithmetic.
#include "oravalue.h"

#include "engine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace vxsim::ora {

namespace {

// Dates are turned into whole seconds for arithmetic: Julian day × 86400 plus the time of day.
constexpr int64_t kSecondsPerDay = 86400;
// First Gregorian day (1582-10-15) as a Julian day number.
constexpr int64_t kGregorianStart = 2299161;
// These are the bounds that fromSeconds and TO_DATE's J element accept. Outside them, ORA-01841 or
// ORA-01854 is raised.
constexpr int64_t kMinJulian = 1;       // 4712-01-01 BC
constexpr int64_t kMaxJulian = 5373484; // 9999-12-31

// Full upper-case names. MON uses their first three letters, and applyCase sets the case the
// format asks for.
const char *const kMonthNames[12] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                     "MAY",       "JUNE",     "JULY",     "AUGUST",
                                     "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
// Sunday comes first, so the index is dayOfWeek() - 1.
const char *const kDayNames[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                  "THURSDAY", "FRIDAY", "SATURDAY"};
// Month numerals for the RM element, indexed by month - 1.
const char *const kRoman[12] = {"I",   "II",   "III", "IV", "V",  "VI",
                                "VII", "VIII", "IX",  "X",  "XI", "XII"};

// Only ASCII letters change case, so format and input matching does not depend on the locale.
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Only these four characters count as blanks in formats and in TO_DATE input.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Astronomical year (1 BC = 0) from Oracle's year (1 BC = -1).
int astroYear(int year)
{
    // Oracle's year has no zero, while the astronomical one does. For example, -1 (1 BC) becomes 0
    // and -4712 becomes -4711. oracleYear undoes it, mapping 0 back to -1.
    return year < 0 ? year + 1 : year;
}
int oracleYear(int astro)
{
    return astro <= 0 ? astro - 1 : astro;
}

// Counts seconds from midnight of Julian day 0. Together with fromSeconds, this lets date
// arithmetic work in whole seconds across the calendar switch.
int64_t secondsOf(const DateTime &d)
{
    return julianDay(d) * kSecondsPerDay + d.hour * 3600 + d.minute * 60 + d.second;
}

// C++ division truncates toward zero, so a negative remainder is moved into the previous day. For
// example, s = -1 gives day -1 and 86399 seconds, which is then refused with ORA-01841.
DateTime fromSeconds(int64_t s)
{
    int64_t jd = s / kSecondsPerDay;
    int64_t rest = s % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --jd;
    }
    if (jd < kMinJulian || jd > kMaxJulian)
        throw oraError(1841);
    DateTime d = fromJulianDay(jd);
    // The year is also checked against 4712 BC, the earliest year Oracle allows.
    if (d.year < -4712)
        throw oraError(1841);
    d.hour = int(rest / 3600);
    d.minute = int(rest / 60 % 60);
    d.second = int(rest % 60);
    return d;
}

// Two-digit text of 0..99 into p.
inline void put2(char *p, int v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
}

// Returns -1 on a non-digit so that callers can OR several results and test once for a negative
// value.
inline int read2(const char *p)
{
    if (!isDigit(p[0]) || !isDigit(p[1]))
        return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

} // namespace

// ---- calendar ------------------------------------------------------------------------

bool isLeapYear(int year)
{
    // After 1582 the Gregorian rule applies, with 1700 common and 2000 leap. Up to 1582 the Julian
    // rule applies: every fourth astronomical year, so 1500 is leap. The double modulo keeps
    // negative years right: 1 BC (astronomical 0) and 5 BC (-4) are leap years.
    const int a = astroYear(year);
    if (a > 1582)
        return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    return ((a % 4) + 4) % 4 == 0;
}

int daysInMonth(int year, int month)
{
    // A month outside 1..12 gives 0 days, so isValid then refuses any day.
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && isLeapYear(year))
        return 29;
    return days[month - 1];
}

// Year 0 is refused because Oracle's numbering goes from -1 (1 BC) straight to 1.
bool isValid(const DateTime &d)
{
    return d.year >= -4712 && d.year <= 9999 && d.year != 0 && d.month >= 1 && d.month <= 12 &&
           d.day >= 1 && d.day <= daysInMonth(d.year, d.month) && d.hour >= 0 && d.hour <= 23 &&
           d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 59;
}

// The fields are compared in order from year to second. BC years are negative ints, so they sort
// before AD years without any special case.
int compareDates(const DateTime &a, const DateTime &b)
{
    const int fa[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int fb[6] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i) {
        if (fa[i] != fb[i])
            return fa[i] < fb[i] ? -1 : 1;
    }
    return 0;
}

// Integer Julian day number, using the proleptic Gregorian formula. If the result falls before
// 1582-10-15, the Julian calendar formula is used instead. Worked example, 2000-01-01: a=1,
// y=6799, m=10, base=2483641, greg=2451545. The offset of 4800 keeps y positive, so every division
// floors.
int64_t julianDay(const DateTime &d)
{
    const int64_t a = (14 - d.month) / 12;
    const int64_t y = astroYear(d.year) + 4800 - a;
    const int64_t m = d.month + 12 * a - 3;
    const int64_t base = d.day + (153 * m + 2) / 5 + 365 * y + y / 4;
    const int64_t greg = base - y / 100 + y / 400 - 32045;
    if (greg >= kGregorianStart)
        return greg;
    return base - 32083;
}

// The inverse of julianDay. In the Julian calendar branch b stays 0. oracleYear maps the
// astronomical year so that year 0 is never produced.
DateTime fromJulianDay(int64_t jd)
{
    int64_t b = 0, c = 0;
    if (jd >= kGregorianStart) {
        const int64_t a = jd + 32044;
        b = (4 * a + 3) / 146097;
        c = a - 146097 * b / 4;
    } else {
        c = jd + 32082;
    }
    const int64_t d = (4 * c + 3) / 1461;
    const int64_t e = c - 1461 * d / 4;
    const int64_t m = (5 * e + 2) / 153;
    DateTime r;
    r.day = int(e - (153 * m + 2) / 5 + 1);
    r.month = int(m + 3 - 12 * (m / 10));
    r.year = oracleYear(int(100 * b + d - 4800 + m / 10));
    return r;
}

// Returns 1 for Sunday up to 7 for Saturday, since Julian day numbers with jd % 7 == 0 are
// Mondays. For example, 2000-01-01 is day 2451545: (2451546 % 7) + 1 = 7, a Saturday.
int dayOfWeek(const DateTime &d)
{
    return int((julianDay(d) + 1) % 7) + 1;
}

// Counts from January 1 of the same year, so 1 January gives 1 and 31 December of a leap year
// gives 366.
int dayOfYear(const DateTime &d)
{
    DateTime first{d.year, 1, 1, 0, 0, 0};
    return int(julianDay(d) - julianDay(first)) + 1;
}

namespace {

// Monday of ISO week 1 of the ISO year `year`.
int64_t isoYearStart(int year)
{
    // January 4 always lies in ISO week 1. jd % 7 is 0 on a Monday, so subtracting it reaches that
    // week's Monday.
    const int64_t jan4 = julianDay(DateTime{year, 1, 4, 0, 0, 0});
    const int64_t dow = jan4 % 7; // 0 = Monday
    return jan4 - dow;
}

// A date before the Monday of its year's week 1 belongs to the previous ISO year. A date on or
// after next year's week-1 Monday belongs to the next one. Stepping years skips zero (1 goes to
// -1), and the look-ahead is skipped past 9999 so no date out of range is built.
void isoWeek(const DateTime &d, int &isoYear, int &week)
{
    const int64_t jd = julianDay(d);
    int y = d.year;
    int64_t start = isoYearStart(y);
    if (jd < start) {
        y = y == 1 ? -1 : y - 1;
        start = isoYearStart(y);
    } else {
        const int ny = y == -1 ? 1 : y + 1;
        if (ny <= 9999) {
            const int64_t next = isoYearStart(ny);
            if (jd >= next) {
                y = ny;
                start = next;
            }
        }
    }
    isoYear = y;
    week = int((jd - start) / 7) + 1;
}

} // namespace

// ---- canonical text ------------------------------------------------------------------

int canonicalTo(const DateTime &d, char *buf)
{
    // Writes "YYYY-MM-DD HH:MI:SS", with a leading '-' for BC years. It returns 19 or 20 and
    // writes no terminator, so buf must hold at least 20 bytes. The year always takes four digits,
    // so 44 BC gives "-0044".
    char *p = buf;
    int y = d.year;
    if (y < 0) {
        *p++ = '-';
        y = -y;
    }
    p[0] = char('0' + y / 1000 % 10);
    p[1] = char('0' + y / 100 % 10);
    put2(p + 2, y % 100);
    p[4] = '-';
    put2(p + 5, d.month);
    p[7] = '-';
    put2(p + 8, d.day);
    p[10] = ' ';
    put2(p + 11, d.hour);
    p[13] = ':';
    put2(p + 14, d.minute);
    p[16] = ':';
    put2(p + 17, d.second);
    return int(p - buf) + 19;
}

// 24 bytes are enough for the 20 characters canonicalTo can write.
std::string canonical(const DateTime &d)
{
    char buf[24];
    return std::string(buf, size_t(canonicalTo(d, buf)));
}

// Accepts only the exact shape that canonicalTo writes. A negative read2 result in any field makes
// the OR negative, and isValid then checks the ranges. For example, "-0044-03-15 12:00:00" gives
// year -44.
bool parseCanonical(std::string_view text, DateTime &out)
{
    const char *p = text.data();
    size_t n = text.size();
    bool neg = false;
    if (n == 20 && p[0] == '-') {
        neg = true;
        ++p;
        --n;
    }
    if (n != 19 || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return false;
    const int y1 = read2(p), y2 = read2(p + 2), mo = read2(p + 5), dd = read2(p + 8),
              hh = read2(p + 11), mi = read2(p + 14), ss = read2(p + 17);
    if ((y1 | y2 | mo | dd | hh | mi | ss) < 0)
        return false;
    DateTime d{(y1 * 100 + y2) * (neg ? -1 : 1), mo, dd, hh, mi, ss};
    if (!isValid(d))
        return false;
    out = d;
    return true;
}

// ---- 7-byte DATE ---------------------------------------------------------------------

void encodeDate7(const DateTime &d, unsigned char out[7])
{
    // BC years count down from century 100 / year 100, as OCI stores them.
    const int y = d.year;
    const int ay = y < 0 ? -y : y;
    // Century and year-of-century are stored above 100 for AD and below 100 for BC. For example,
    // 2024 becomes 120,124 and 44 BC becomes 100,56. The time bytes are stored one higher, so
    // midnight is 1,1,1.
    if (y >= 0) {
        out[0] = static_cast<unsigned char>(ay / 100 + 100);
        out[1] = static_cast<unsigned char>(ay % 100 + 100);
    } else {
        out[0] = static_cast<unsigned char>(100 - ay / 100);
        out[1] = static_cast<unsigned char>(100 - ay % 100);
    }
    out[2] = static_cast<unsigned char>(d.month);
    out[3] = static_cast<unsigned char>(d.day);
    out[4] = static_cast<unsigned char>(d.hour + 1);
    out[5] = static_cast<unsigned char>(d.minute + 1);
    out[6] = static_cast<unsigned char>(d.second + 1);
}

// The inverse of encodeDate7: a century byte of 100 or more means AD. For example, 100,56 gives
// -((0)*100 + 44) = -44.
DateTime decodeDate7(const unsigned char in[7])
{
    DateTime d;
    const int c = in[0], yy = in[1];
    if (c >= 100)
        d.year = (c - 100) * 100 + (yy - 100);
    else
        d.year = -((100 - c) * 100 + (100 - yy));
    d.month = in[2];
    d.day = in[3];
    d.hour = in[4] - 1;
    d.minute = in[5] - 1;
    d.second = in[6] - 1;
    return d;
}

// ---- arithmetic ----------------------------------------------------------------------

DateTime addDays(const DateTime &d, double days)
{
    // The ±1e8 day limit keeps days × 86400 well inside int64. Fractions round to the nearest
    // second, so 0.5 days adds 43200 s. Results outside the date range come back from fromSeconds
    // as ORA-01841.
    if (!std::isfinite(days) || std::fabs(days) > 1e8)
        throw oraError(1841);
    return fromSeconds(secondsOf(d) + std::llround(days * double(kSecondsPerDay)));
}

// The result is in fractional days. For example, a noon minus the midnight of the same day gives
// 0.5.
double daysBetween(const DateTime &a, const DateTime &b)
{
    return double(secondsOf(a) - secondsOf(b)) / double(kSecondsPerDay);
}

DateTime now()
{
    // Uses local time. tm_sec may be 60 during a leap second, and it is clamped to 59 so the
    // DateTime stays valid.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour,        tm.tm_min,     std::min(tm.tm_sec, 59)};
}

// Months are counted in astronomical years, so stepping across 1 BC / 1 AD needs no special case.
// The last day of a month maps to the last day of the target month, and a day too large is
// clipped. For example, 2000-01-31 + 1 gives total 24001, which is February 2000, day 29.
DateTime addMonths(const DateTime &d, int months)
{
    const int64_t total = int64_t(astroYear(d.year)) * 12 + (d.month - 1) + months;
    // Floor division for negative totals: total -1 gives ay = -1 and month 12, which is December
    // of 2 BC.
    int64_t ay = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int month = int(total - ay * 12) + 1;
    if (ay > 9999 || ay < -4711)
        throw oraError(1841);
    DateTime r = d;
    r.year = oracleYear(int(ay));
    r.month = month;
    const int last = daysInMonth(r.year, month);
    if (d.day == daysInMonth(d.year, d.month) || d.day > last)
        r.day = last;
    return r;
}

// Only the day changes, so the time of day is kept.
DateTime lastDay(const DateTime &d)
{
    DateTime r = d;
    r.day = daysInMonth(d.year, d.month);
    return r;
}

namespace {

// Index 0..6 (Sunday first) of an English day name, full or abbreviated; -1 if none.
int dayIndex(std::string_view name)
{
    // The name must be at least three letters and may be any prefix of the full name, so "TUE",
    // "TUES" and "tuesday" all match. Trailing blanks are trimmed, but leading ones are not.
    std::string up;
    for (char c : name)
        up += upperAscii(c);
    while (!up.empty() && isSpace(up.back()))
        up.pop_back();
    if (up.size() < 3)
        return -1;
    for (int i = 0; i < 7; ++i) {
        const std::string_view full = kDayNames[i];
        if (up == full || (up.size() <= full.size() && full.substr(0, up.size()) == up))
            return i;
    }
    return -1;
}

} // namespace

// The result is strictly later, so ahead is 1..7. For example, a Wednesday (current 3) with target
// Monday (1) gives (1-3+6)%7+1 = 5 days. The same weekday gives 7. The time of day is kept.
DateTime nextDay(const DateTime &d, std::string_view dayName)
{
    const int target = dayIndex(dayName);
    if (target < 0)
        throw oraError(1846);
    const int current = dayOfWeek(d) - 1;
    const int ahead = (target - current + 6) % 7 + 1;
    DateTime r = fromJulianDay(julianDay(d) + ahead);
    r.hour = d.hour;
    r.minute = d.minute;
    r.second = d.second;
    if (!isValid(r))
        throw oraError(1841);
    return r;
}

// The result is a whole number when the days of the month match or both dates are last days; for
// example, March 31 against February 28 gives exactly 1. Otherwise the difference in days and time
// is divided by 31, so Jan 15 against Jan 1 gives 14/31.
double monthsBetween(const DateTime &a, const DateTime &b)
{
    const double months = double(astroYear(a.year) - astroYear(b.year)) * 12 + (a.month - b.month);
    const bool lastA = a.day == daysInMonth(a.year, a.month);
    const bool lastB = b.day == daysInMonth(b.year, b.month);
    if (a.day == b.day || (lastA && lastB))
        return months;
    const double secA = a.hour * 3600 + a.minute * 60 + a.second;
    const double secB = b.hour * 3600 + b.minute * 60 + b.second;
    return months + ((a.day - b.day) + (secA - secB) / 86400.0) / 31.0;
}

namespace {

// The unit that TRUNC and ROUND on dates work to. Several format spellings map to each unit.
enum class TruncUnit {
    Century,
    Year,
    IsoYear,
    Quarter,
    Month,
    Week,
    IsoWeek,
    MonthWeek,
    Day,
    WeekDay,
    Hour,
    Minute
};

// Blanks are removed and the case is ignored. An empty format means a whole day, as TRUNC(d)
// without a format. Any spelling not listed raises ORA-01821.
TruncUnit truncUnit(std::string_view fmt)
{
    std::string f;
    for (char c : fmt) {
        if (!isSpace(c))
            f += upperAscii(c);
    }
    if (f.empty() || f == "DD" || f == "DDD" || f == "J")
        return TruncUnit::Day;
    if (f == "CC" || f == "SCC")
        return TruncUnit::Century;
    if (f == "SYYYY" || f == "YYYY" || f == "YEAR" || f == "SYEAR" || f == "YYY" || f == "YY" ||
        f == "Y")
        return TruncUnit::Year;
    if (f == "IYYY" || f == "IYY" || f == "IY" || f == "I")
        return TruncUnit::IsoYear;
    if (f == "Q")
        return TruncUnit::Quarter;
    if (f == "MONTH" || f == "MON" || f == "MM" || f == "RM")
        return TruncUnit::Month;
    if (f == "WW")
        return TruncUnit::Week;
    if (f == "IW")
        return TruncUnit::IsoWeek;
    if (f == "W")
        return TruncUnit::MonthWeek;
    if (f == "DAY" || f == "DY" || f == "D")
        return TruncUnit::WeekDay;
    if (f == "HH" || f == "HH12" || f == "HH24")
        return TruncUnit::Hour;
    if (f == "MI")
        return TruncUnit::Minute;
    throw oraError(1821);
}

DateTime dayOnly(const DateTime &d)
{
    return DateTime{d.year, d.month, d.day, 0, 0, 0};
}

DateTime truncTo(const DateTime &d, TruncUnit u)
{
    switch (u) {
    // A century starts at its year 1 for AD: 2000 gives 1901 and 2001 gives 2001. For BC the start
    // is the earliest year: -1 and -100 give -100, and -101 gives -200.
    case TruncUnit::Century: {
        const int y = d.year;
        const int start = y > 0 ? (y - 1) / 100 * 100 + 1 : -(((-y - 1) / 100 + 1) * 100);
        return DateTime{start, 1, 1, 0, 0, 0};
    }
    case TruncUnit::Year:
        return DateTime{d.year, 1, 1, 0, 0, 0};
    // The result is the Monday that opens the date's ISO year, which may fall in the previous
    // calendar year.
    case TruncUnit::IsoYear: {
        int iy = 0, w = 0;
        isoWeek(d, iy, w);
        return fromJulianDay(isoYearStart(iy));
    }
    case TruncUnit::Quarter:
        return DateTime{d.year, (d.month - 1) / 3 * 3 + 1, 1, 0, 0, 0};
    case TruncUnit::Month:
        return DateTime{d.year, d.month, 1, 0, 0, 0};
    // WW weeks run in 7-day blocks from January 1, whatever weekday that is. W does the same from
    // the 1st of the month.
    case TruncUnit::Week: {
        const int64_t jan1 = julianDay(DateTime{d.year, 1, 1, 0, 0, 0});
        const int64_t jd = julianDay(d);
        return fromJulianDay(jd - (jd - jan1) % 7);
    }
    // Goes back to the Monday, because Julian days divisible by 7 are Mondays.
    case TruncUnit::IsoWeek: {
        const int64_t jd = julianDay(d);
        return fromJulianDay(jd - jd % 7);
    }
    case TruncUnit::MonthWeek: {
        const int64_t first = julianDay(DateTime{d.year, d.month, 1, 0, 0, 0});
        const int64_t jd = julianDay(d);
        return fromJulianDay(jd - (jd - first) % 7);
    }
    case TruncUnit::Day:
        return dayOnly(d);
    // Goes back to Sunday, the first day in dayOfWeek's numbering.
    case TruncUnit::WeekDay: {
        const int64_t jd = julianDay(d);
        return fromJulianDay(jd - (dayOfWeek(d) - 1));
    }
    case TruncUnit::Hour:
        return DateTime{d.year, d.month, d.day, d.hour, 0, 0};
    case TruncUnit::Minute:
        return DateTime{d.year, d.month, d.day, d.hour, d.minute, 0};
    }
    return d;
}

} // namespace

DateTime truncDate(const DateTime &d, std::string_view fmt)
{
    return truncTo(d, truncUnit(fmt));
}

// Each unit rounds up from the halfway point of its period; otherwise the result is the same as
// TRUNC.
DateTime roundDate(const DateTime &d, std::string_view fmt)
{
    const TruncUnit u = truncUnit(fmt);
    switch (u) {
    case TruncUnit::Century: {
        // Example: 1951 gives (1950)%100 = 50, so it rounds to 2001, while 1950 gives 49 and
        // rounds to 1901. The guard stops a move past 9999.
        const int y = d.year;
        // The second half of a century rounds up to the next one.
        if (y > 0 && (y - 1) % 100 >= 50 && y + 100 <= 9999)
            return truncTo(DateTime{y + 100, 1, 1, 0, 0, 0}, u);
        return truncTo(d, u);
    }
    case TruncUnit::Year:
        // July onward rounds to the next year, with -1 stepping to 1 because there is no year 0.
        if (d.month >= 7)
            return DateTime{d.year == -1 ? 1 : d.year + 1, 1, 1, 0, 0, 0};
        return truncTo(d, u);
    case TruncUnit::IsoYear:
        // January 4 of the next year always lies in that ISO year's week 1, so truncating it gives
        // the ISO start of the next year.
        if (d.month >= 7 && d.year < 9999)
            return truncTo(DateTime{d.year == -1 ? 1 : d.year + 1, 1, 4, 0, 0, 0}, u);
        return truncTo(d, u);
    case TruncUnit::Quarter: {
        // The quarter rounds up from the 16th of its second month: February 16 gives April 1 and
        // February 15 gives January 1.
        const int inQuarter = (d.month - 1) % 3;
        if (inQuarter == 2 || (inQuarter == 1 && d.day >= 16))
            return addMonths(truncTo(d, u), 3);
        return truncTo(d, u);
    }
    case TruncUnit::Month:
        if (d.day >= 16)
            return addMonths(truncTo(d, u), 1);
        return truncTo(d, u);
    case TruncUnit::Week:
    case TruncUnit::IsoWeek:
    case TruncUnit::MonthWeek:
    case TruncUnit::WeekDay: {
        // Half a week past the start of the period goes to the next start.
        const DateTime start = truncTo(d, u);
        const int64_t since = secondsOf(d) - secondsOf(start);
        // Half a week is 302400 seconds. For example, Wednesday noon in a week that starts on
        // Sunday rounds forward to the next Sunday.
        if (since >= 7 * kSecondsPerDay / 2)
            return fromSeconds(secondsOf(start) + 7 * kSecondsPerDay);
        return start;
    }
    case TruncUnit::Day:
        // Noon onward rounds to the next midnight. Going through fromSeconds gives ORA-01841 past
        // the last day.
        return d.hour >= 12 ? fromSeconds(secondsOf(dayOnly(d)) + kSecondsPerDay) : dayOnly(d);
    case TruncUnit::Hour:
        return fromSeconds(secondsOf(truncTo(d, u)) + (d.minute >= 30 ? 3600 : 0));
    case TruncUnit::Minute:
        return fromSeconds(secondsOf(truncTo(d, u)) + (d.second >= 30 ? 60 : 0));
    }
    return d;
}

// ---- date format models --------------------------------------------------------------

namespace {

// One value per date format element. The matching spellings are in kElems.
enum class El {
    Literal, // punctuation or quoted text, in `text`
    FM,
    FX,
    SYYYY,
    YYYY,
    YYY,
    YY,
    Y,
    RRRR,
    RR,
    IYYY,
    IYY,
    IY,
    I,
    SCC,
    CC,
    MM,
    MON,
    MONTH,
    RM,
    DDD,
    DD,
    D,
    DY,
    DAY,
    J,
    HH,
    HH12,
    HH24,
    MI,
    SS,
    SSSSS,
    AM,
    PM,
    AMDOT,
    PMDOT,
    AD,
    BC,
    ADDOT,
    BCDOT,
    Q,
    WW,
    W,
    IW,
    YEAR,
    SYEAR,
};

// One token of a parsed format model. `text` keeps the element as written, because its letters set
// the case of the output.
struct FmtItem
{
    FmtItem(El e, std::string t) : el(e), text(std::move(t)) {}
    El el;
    std::string text;   // literal text, or the element as written (for case rules)
    bool th = false;    // ordinal suffix
    bool sp = false;    // spelled out
    std::string suffix; // the suffix as written (its own case rule)
    bool quoted = false;
};

// Pairs each element spelling with its value. parseFormat tries the pairs in table order.
struct ElemName
{
    const char *name;
    El el;
};

// Longest names first so that prefixes do not win.
const ElemName kElems[] = {
    {"SYEAR", El::SYEAR}, {"YEAR", El::YEAR},  {"SYYYY", El::SYYYY}, {"SSSSS", El::SSSSS},
    {"MONTH", El::MONTH}, {"A.M.", El::AMDOT}, {"P.M.", El::PMDOT},  {"A.D.", El::ADDOT},
    {"B.C.", El::BCDOT},  {"YYYY", El::YYYY},  {"RRRR", El::RRRR},   {"IYYY", El::IYYY},
    {"HH24", El::HH24},   {"HH12", El::HH12},  {"YYY", El::YYY},     {"IYY", El::IYY},
    {"SCC", El::SCC},     {"MON", El::MON},    {"DDD", El::DDD},     {"DAY", El::DAY},
    {"YY", El::YY},       {"RR", El::RR},      {"IY", El::IY},       {"CC", El::CC},
    {"MM", El::MM},       {"RM", El::RM},      {"DD", El::DD},       {"DY", El::DY},
    {"HH", El::HH},       {"MI", El::MI},      {"SS", El::SS},       {"AM", El::AM},
    {"PM", El::PM},       {"AD", El::AD},      {"BC", El::BC},       {"WW", El::WW},
    {"IW", El::IW},       {"FM", El::FM},      {"FX", El::FX},       {"Y", El::Y},
    {"I", El::I},         {"D", El::D},        {"J", El::J},         {"Q", El::Q},
    {"W", El::W},
};

// Blanks count as punctuation too. Bytes from 0x80 up do not, so parseFormat refuses them.
bool isPunct(char c)
{
    return !isAlpha(c) && !isDigit(c) && c != '"' && static_cast<unsigned char>(c) < 0x80;
}

// Reads left to right: quoted text, runs of punctuation, then the first kElems spelling that
// matches. For example, "DD-MON-RR" gives DD, "-", MON, "-", RR. "MONTH" is listed before "MON",
// so it is never read as MON with a TH suffix.
std::vector<FmtItem> parseFormat(std::string_view fmt)
{
    std::vector<FmtItem> items;
    size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c == '"') {
            const size_t end = fmt.find('"', i + 1);
            // A quote with no closing quote raises ORA-01821.
            if (end == std::string_view::npos)
                throw oraError(1821);
            FmtItem it{El::Literal, std::string(fmt.substr(i + 1, end - i - 1))};
            it.quoted = true;
            items.push_back(std::move(it));
            i = end + 1;
            continue;
        }
        if (isPunct(c)) {
            // A.M. and friends start with a letter, so plain punctuation is safe here.
            size_t j = i;
            while (j < fmt.size() && isPunct(fmt[j]))
                ++j;
            items.push_back(FmtItem{El::Literal, std::string(fmt.substr(i, j - i))});
            i = j;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80)
            throw oraError(1821);
        bool found = false;
        for (const ElemName &e : kElems) {
            const size_t len = std::strlen(e.name);
            if (i + len > fmt.size())
                continue;
            bool match = true;
            // The comparison is case-insensitive. The original text is kept in the item for
            // applyCase.
            for (size_t k = 0; k < len && match; ++k)
                match = upperAscii(fmt[i + k]) == e.name[k];
            if (!match)
                continue;
            FmtItem it{e.el, std::string(fmt.substr(i, len))};
            i += len;
            // Suffixes of numeric elements: TH, SP, SPTH, THSP.
            auto suffixAt = [&](const char *sfx) {
                return i + 1 < fmt.size() && upperAscii(fmt[i]) == sfx[0] &&
                       upperAscii(fmt[i + 1]) == sfx[1];
            };
            // Two rounds accept TH, SP, SPTH or THSP, each at most once. Only the TH text is kept,
            // because SP words take their case from the element itself.
            for (int k = 0; k < 2; ++k) {
                if (!it.th && suffixAt("TH")) {
                    it.th = true;
                    it.suffix = std::string(fmt.substr(i, 2));
                    i += 2;
                } else if (!it.sp && suffixAt("SP")) {
                    it.sp = true;
                    i += 2;
                }
            }
            items.push_back(std::move(it));
            found = true;
            break;
        }
        // A letter run that matches no element raises ORA-01821.
        if (!found)
            throw oraError(1821);
    }
    return items;
}

// The session's date format is the same for every row: keep the last one parsed.
const std::vector<FmtItem> &cachedFormat(std::string_view fmt)
{
    // The cache is per thread, so sessions on different threads never share it. valid is cleared
    // before parsing, so a format that throws forces a fresh parse on the next call. The returned
    // reference stays good only until this thread asks for a different format.
    thread_local std::string lastText;
    thread_local std::vector<FmtItem> lastItems;
    thread_local bool valid = false;
    if (!valid || fmt != lastText) {
        valid = false;
        lastItems = parseFormat(fmt);
        lastText.assign(fmt);
        valid = true;
    }
    return lastItems;
}

// Oracle's case rule for words: "MON" → JAN, "Mon" → Jan, "mon" → jan.
std::string applyCase(std::string_view upperWord, const std::string &pattern)
{
    // The case follows the first two letters of the pattern. A lower-case first letter gives all
    // lower case; an upper-case first letter with a lower-case second gives a capital and then
    // lower case; two upper-case letters give all upper case. A pattern with only one letter,
    // upper case, counts as capitalised. For example, "Month" makes MARCH into "March".
    std::string out(upperWord);
    // Only letters decide ("A.m." is capitalised like "Am").
    char letters[2] = {0, 0};
    int count = 0;
    for (size_t k = 0; k < pattern.size() && count < 2; ++k) {
        if (isAlpha(pattern[k]))
            letters[count++] = pattern[k];
    }
    const bool firstUpper = letters[0] >= 'A' && letters[0] <= 'Z';
    const bool secondUpper = letters[1] >= 'A' && letters[1] <= 'Z';
    if (!firstUpper) {
        for (char &c : out)
            c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    } else if (!secondUpper) {
        for (size_t k = 1; k < out.size(); ++k)
            out[k] = (out[k] >= 'A' && out[k] <= 'Z') ? char(out[k] + 32) : out[k];
    }
    return out;
}

// The sign is written before the zero padding. Padding is added only in fill mode, so 7 with width
// 2 gives "07", or "7" after FM.
void appendNumber(std::string &out, int64_t v, int width, bool fill)
{
    char buf[24];
    const bool neg = v < 0;
    const auto r = std::to_chars(buf, buf + sizeof buf, neg ? -v : v);
    const int len = int(r.ptr - buf);
    if (neg)
        out += '-';
    if (fill) {
        for (int k = len; k < width; ++k)
            out += '0';
    }
    out.append(buf, size_t(len));
}

// English words for a cardinal number, upper case ("TWO THOUSAND THREE").
std::string spell(int64_t n)
{
    // Recursive. For example, 45 gives "FORTY-FIVE" and 2003 gives "TWO THOUSAND THREE". Values of
    // a thousand million and more recurse on the millions, so 2e9 reads "TWO THOUSAND MILLION".
    static const char *const ones[20] = {"ZERO",    "ONE",     "TWO",       "THREE",    "FOUR",
                                         "FIVE",    "SIX",     "SEVEN",     "EIGHT",    "NINE",
                                         "TEN",     "ELEVEN",  "TWELVE",    "THIRTEEN", "FOURTEEN",
                                         "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
    static const char *const tens[10] = {"",      "",      "TWENTY",  "THIRTY", "FORTY",
                                         "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    if (n < 0)
        return "MINUS " + spell(-n);
    if (n < 20)
        return ones[n];
    if (n < 100)
        return std::string(tens[n / 10]) + (n % 10 ? std::string("-") + ones[n % 10] : "");
    if (n < 1000)
        return std::string(ones[n / 100]) + " HUNDRED" + (n % 100 ? " " + spell(n % 100) : "");
    if (n < 1000000)
        return spell(n / 1000) + " THOUSAND" + (n % 1000 ? " " + spell(n % 1000) : "");
    return spell(n / 1000000) + " MILLION" + (n % 1000000 ? " " + spell(n % 1000000) : "");
}

// The ordinal form of spelled words: the last word changes ("TWENTY-THIRD").
std::string spellOrdinal(int64_t n)
{
    // Only the word after the last space or hyphen changes. It is taken from the irregular table,
    // or a final Y becomes IETH ("TWENTY" to "TWENTIETH"), or TH is appended ("FOUR" to "FOURTH").
    // For example, 23 gives "TWENTY-THIRD".
    std::string words = spell(n);
    const size_t cut =
        words.find_last_of(" -") == std::string::npos ? 0 : words.find_last_of(" -") + 1;
    const std::string last = words.substr(cut);
    static const struct
    {
        const char *word;
        const char *ordinal;
    } irregular[] = {{"ONE", "FIRST"},     {"TWO", "SECOND"},   {"THREE", "THIRD"},
                     {"FIVE", "FIFTH"},    {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"},
                     {"TWELVE", "TWELFTH"}};
    std::string ord;
    for (const auto &w : irregular) {
        if (last == w.word)
            ord = w.ordinal;
    }
    if (ord.empty())
        ord = last.back() == 'Y' ? last.substr(0, last.size() - 1) + "IETH" : last + "TH";
    return words.substr(0, cut) + ord;
}

// Spelled words take the element's case; capitalised means every word.
std::string caseWords(std::string words, const std::string &pattern)
{
    // applyCase on "AB" shows the case wanted: "AB" keeps upper case, "ab" lowers everything, and
    // "Ab" capitalises the start of each word. A word starts after any non-letter, so hyphenated
    // words give "Twenty-Three".
    const std::string probe = applyCase("AB", pattern);
    if (probe == "AB")
        return words;
    bool start = true;
    for (char &c : words) {
        const bool letter = c >= 'A' && c <= 'Z';
        if (letter && !(start && probe == "Ab"))
            c = char(c + 32);
        start = !letter;
    }
    return words;
}

// A year spoken in pairs ("NINETEEN NINETY-EIGHT", "TWENTY TEN"), except in the
// first decade of a millennium ("TWO THOUSAND THREE").
std::string spellYear(int year)
{
    // Examples: 1998 gives NINETEEN NINETY-EIGHT, 2003 gives TWO THOUSAND THREE, 1900 gives
    // NINETEEN HUNDRED, 1905 gives NINETEEN OH-FIVE, 2010 gives TWENTY TEN, and 45 gives
    // FORTY-FIVE.
    const int high = year / 100, low = year % 100;
    if (high == 0)
        return spell(low);
    if (high % 10 == 0 && low < 10)
        return spell(year);
    if (low == 0)
        return spell(high) + " HUNDRED";
    if (low < 10)
        return spell(high) + " OH-" + spell(low);
    return spell(high) + " " + spell(low);
}

// Values ending in 11, 12 or 13 (111 too) take TH. Otherwise the last digit decides, so 22 gives
// ND and 103 gives RD.
const char *ordinalSuffix(int64_t v)
{
    const int64_t t = v % 100;
    if (t >= 11 && t <= 13)
        return "TH";
    switch (v % 10) {
    case 1:
        return "ST";
    case 2:
        return "ND";
    case 3:
        return "RD";
    default:
        return "TH";
    }
}

} // namespace

// Walks the cached items. Text elements append directly and clear `numeric`. Numeric elements set
// num and width, and the shared tail after the switch writes them as padded digits, spelled words
// or an ordinal.
std::string formatDate(const DateTime &d, std::string_view fmt)
{
    const std::vector<FmtItem> &items = cachedFormat(fmt);
    std::string out;
    out.reserve(fmt.size() + 8);
    // FM toggles, so a second FM turns padding back on for the elements after it. For example,
    // "FMDD-MM" on March 7 gives "7-3".
    bool fill = true; // FM toggles it off and on
    // Year elements print the absolute year. The sign comes only from S-prefixed elements, or
    // BC/AD.
    const int absYear = d.year < 0 ? -d.year : d.year;
    for (const FmtItem &it : items) {
        int64_t num = 0;
        int width = 0;
        bool numeric = true;
        switch (it.el) {
        case El::Literal:
            out += it.text;
            numeric = false;
            break;
        case El::FM:
            fill = !fill;
            numeric = false;
            break;
        case El::FX:
            numeric = false;
            break;
        case El::SYYYY:
            // A minus for BC years, or a blank for AD years when padding, so the column width
            // stays the same.
            out += d.year < 0 ? "-" : (fill ? " " : "");
            num = absYear;
            width = 4;
            break;
        case El::YYYY:
        case El::RRRR:
            num = absYear;
            width = 4;
            break;
        case El::YYY:
            num = absYear % 1000;
            width = 3;
            break;
        case El::YY:
        case El::RR:
            num = absYear % 100;
            width = 2;
            break;
        case El::Y:
            num = absYear % 10;
            width = 1;
            break;
        case El::IYYY:
        case El::IYY:
        case El::IY:
        case El::I: {
            int iy = 0, w = 0;
            isoWeek(d, iy, w);
            iy = iy < 0 ? -iy : iy;
            // IYYY prints the whole ISO year; the shorter forms keep its last 3, 2 or 1 digits.
            width = it.el == El::IYYY ? 4 : it.el == El::IYY ? 3 : it.el == El::IY ? 2 : 1;
            num = width == 4 ? iy : iy % (width == 3 ? 1000 : width == 2 ? 100 : 10);
            break;
        }
        case El::SCC:
            out += d.year < 0 ? "-" : (fill ? " " : "");
            [[fallthrough]];
        case El::CC:
            // Centuries start at year 1: 2000 is century 20 and 2001 is 21.
            num = (absYear - 1) / 100 + 1;
            width = 2;
            break;
        case El::MM:
            num = d.month;
            width = 2;
            break;
        case El::MON:
            out += applyCase(std::string_view(kMonthNames[d.month - 1], 3), it.text);
            numeric = false;
            break;
        case El::MONTH: {
            std::string name = applyCase(kMonthNames[d.month - 1], it.text);
            // Padded to 9 characters, the length of SEPTEMBER, unless FM is on. MARCH becomes
            // "MARCH    ".
            if (fill)
                name.resize(9, ' ');
            out += name;
            numeric = false;
            break;
        }
        case El::RM: {
            std::string name = applyCase(kRoman[d.month - 1], it.text);
            // Padded to 4 characters, the width of VIII.
            if (fill)
                name.resize(4, ' ');
            out += name;
            numeric = false;
            break;
        }
        case El::DDD:
            num = dayOfYear(d);
            width = 3;
            break;
        case El::DD:
            num = d.day;
            width = 2;
            break;
        case El::D:
            num = dayOfWeek(d);
            width = 1;
            break;
        case El::DY:
            out += applyCase(std::string_view(kDayNames[dayOfWeek(d) - 1], 3), it.text);
            numeric = false;
            break;
        case El::DAY: {
            std::string name = applyCase(kDayNames[dayOfWeek(d) - 1], it.text);
            if (fill)
                name.resize(9, ' ');
            out += name;
            numeric = false;
            break;
        }
        case El::J:
            num = julianDay(d);
            width = 7;
            break;
        case El::HH:
        case El::HH12:
            // Both hour 0 and hour 12 show as 12.
            num = d.hour % 12 == 0 ? 12 : d.hour % 12;
            width = 2;
            break;
        case El::HH24:
            num = d.hour;
            width = 2;
            break;
        case El::MI:
            num = d.minute;
            width = 2;
            break;
        case El::SS:
            num = d.second;
            width = 2;
            break;
        case El::SSSSS:
            num = d.hour * 3600 + d.minute * 60 + d.second;
            width = 5;
            break;
        case El::AM:
        case El::PM:
            out += applyCase(d.hour < 12 ? "AM" : "PM", it.text);
            numeric = false;
            break;
        case El::AMDOT:
        case El::PMDOT:
            out += applyCase(d.hour < 12 ? "A.M." : "P.M.", it.text);
            numeric = false;
            break;
        case El::AD:
        case El::BC:
            out += applyCase(d.year < 0 ? "BC" : "AD", it.text);
            numeric = false;
            break;
        case El::ADDOT:
        case El::BCDOT:
            out += applyCase(d.year < 0 ? "B.C." : "A.D.", it.text);
            numeric = false;
            break;
        case El::Q:
            num = (d.month - 1) / 3 + 1;
            width = 1;
            break;
        case El::WW:
            num = (dayOfYear(d) - 1) / 7 + 1;
            width = 2;
            break;
        case El::W:
            num = (d.day - 1) / 7 + 1;
            width = 1;
            break;
        case El::IW: {
            int iy = 0, w = 0;
            isoWeek(d, iy, w);
            num = w;
            width = 2;
            break;
        }
        case El::SYEAR:
            if (d.year < 0)
                out += '-';
            else if (fill)
                out += ' ';
            [[fallthrough]];
        case El::YEAR:
            out += caseWords(spellYear(absYear), it.text);
            numeric = false;
            break;
        }
        // SP writes words, and with TH they become ordinal words: "Ddspth" on day 1 gives "First".
        // Without SP, the TH suffix takes the case of its own text, so "DDth" on day 1 gives
        // "01st".
        if (numeric && it.sp) {
            out += caseWords(it.th ? spellOrdinal(num) : spell(num), it.text);
        } else if (numeric) {
            appendNumber(out, num, width, fill);
            if (it.th)
                out += applyCase(ordinalSuffix(num), it.suffix);
        }
    }
    return out;
}

namespace {

// Reader for TO_DATE input, with Oracle's forgiving matching.
struct DateInput
{
    // The input text and the read position. Readers advance pos only over what they accept.
    std::string_view s;
    size_t pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    void skipBlanks()
    {
        while (pos < s.size() && isSpace(s[pos]))
            ++pos;
    }
    // Up to maxDigits digits (an optional sign when allowSign). -1 when none.
    bool readNumber(int maxDigits, bool allowSign, int64_t &value, int &count)
    {
        // Reading stops at maxDigits, so "0703" read with MM then DD splits into 07 and 03 with no
        // separator. A sign is consumed even when no digit follows it.
        skipBlanks();
        bool neg = false;
        if (allowSign && pos < s.size() && (s[pos] == '-' || s[pos] == '+')) {
            neg = s[pos] == '-';
            ++pos;
        }
        value = 0;
        count = 0;
        while (pos < s.size() && count < maxDigits && isDigit(s[pos])) {
            value = value * 10 + (s[pos] - '0');
            ++pos;
            ++count;
        }
        if (neg)
            value = -value;
        return count > 0;
    }
    // Matches one of the words case-insensitively (longest first); returns its index.
    int readWord(const char *const *words, int n, size_t minLen)
    {
        // The longest match wins, so "SEPTEMBER" beats "SEP". On an equal length the first listed
        // word is kept. minLen lets RM accept "I" while names need three letters. If nothing
        // matches, -1 is returned and nothing is consumed.
        skipBlanks();
        int best = -1;
        size_t bestLen = 0;
        for (int i = 0; i < n; ++i) {
            const size_t len = std::strlen(words[i]);
            if (len < minLen || pos + len > s.size() || len <= bestLen)
                continue;
            bool match = true;
            for (size_t k = 0; k < len && match; ++k)
                match = upperAscii(s[pos + k]) == words[i][k];
            if (match) {
                best = i;
                bestLen = len;
            }
        }
        pos += bestLen;
        return best;
    }
};

// Example with current year 2024: 99 gives 1999 and 10 gives 2010. With current year 2075: 10
// gives 2110 and 60 gives 2060.
int rrYear(int yy, int currentYear)
{
    const int century = currentYear / 100 * 100;
    const int cur = currentYear % 100;
    if (yy < 50)
        return cur < 50 ? century + yy : century + 100 + yy;
    return cur < 50 ? century - 100 + yy : century + yy;
}

} // namespace

DateTime parseDate(std::string_view text, std::string_view fmt)
{
    // Missing year and month default to the current date's.
    return parseDate(text, fmt, now());
}

DateTime parseDate(std::string_view text, std::string_view fmt, const DateTime &reference)
{
    const std::vector<FmtItem> &items = cachedFormat(fmt);
    // Missing fields default to the reference's year and month, day 1 and midnight.
    DateTime r{reference.year, reference.month, 1, 0, 0, 0};
    bool pm = false, hasMeridian = false, twelveHour = false, bc = false;
    int64_t julian = -1, dayOfYearValue = -1, secondsOfDay = -1;
    bool fx = false;
    DateInput in{text};

    // A number missing at the end of the input leaves the field at its default. Anything else that
    // is not a digit raises ORA-01858.
    auto number = [&](int maxDigits, bool sign, int64_t &v, int &count) {
        if (!in.readNumber(maxDigits, sign, v, count)) {
            if (in.atEnd())
                return false;
            throw oraError(1858);
        }
        return true;
    };

    for (const FmtItem &it : items) {
        const size_t before = in.pos;
        in.skipBlanks();
        // So "2024" read with "YYYY-MM-DD" gives day 1 of the reference month in 2024.
        if (in.atEnd()) {
            // Input ended: the remaining elements keep their defaults.
            break;
        }
        // An unquoted separator rewinds over the blanks just skipped, so the FX comparison below
        // sees the separator exactly as typed.
        if (it.el == El::Literal && !it.quoted)
            in.pos = before;
        int64_t v = 0;
        int count = 0;
        switch (it.el) {
        case El::Literal: {
            if (it.quoted) {
                // Quoted text matches case-insensitively, and blanks in it may be missing from the
                // input.
                for (char c : it.text) {
                    if (in.atEnd() || upperAscii(in.s[in.pos]) != upperAscii(c)) {
                        if (isSpace(c))
                            continue;
                        throw oraError(1861);
                    }
                    ++in.pos;
                }
                break;
            }
            // Any run of punctuation in the input stands for the format's punctuation;
            // a letter there is a mismatch, a digit means the separator was left out.
            const size_t start = in.pos;
            while (!in.atEnd() && (isPunct(in.s[in.pos]) || isSpace(in.s[in.pos])))
                ++in.pos;
            // A letter where a separator belongs raises ORA-01861. A digit consumes nothing, so
            // "20240115" reads with "YYYY-MM-DD" as 2024, 01, 15.
            if (in.pos == start && !in.atEnd() && isAlpha(in.s[in.pos]))
                throw oraError(1861);
            if (fx && in.s.substr(start, in.pos - start) != it.text)
                throw oraError(1861);
            break;
        }
        case El::FM:
            break;
        case El::FX:
            fx = !fx;
            break;
        case El::SYYYY:
        case El::YYYY:
            if (!number(4, it.el == El::SYYYY, v, count))
                break;
            // Year 0 and years before 4712 BC are refused. Only SYYYY reads a sign.
            if (v == 0 || v < -4712)
                throw oraError(1841);
            r.year = int(v);
            break;
        case El::RRRR:
        case El::RR:
            if (!number(4, false, v, count))
                break;
            // One or two digits go through the RR century rule; three or four are taken as
            // written, so "1999" stays 1999.
            if (count <= 2)
                v = rrYear(int(v), reference.year);
            if (v == 0)
                throw oraError(1841);
            r.year = int(v);
            break;
        case El::YYY:
        case El::YY:
        case El::Y: {
            const int w = it.el == El::YYY ? 3 : it.el == El::YY ? 2 : 1;
            if (!number(w, false, v, count))
                break;
            int mod = w == 3 ? 1000 : w == 2 ? 100 : 10;
            // The missing leading digits come from the reference year. With reference 2024, YY
            // reads "98" as 2098, while RR gives 1998.
            r.year = reference.year / mod * mod + int(v);
            if (r.year == 0)
                throw oraError(1841);
            break;
        }
        case El::MM:
            // MM also takes a month name, as Oracle's conversion rules allow.
            if (!(in.skipBlanks(), !in.atEnd() && isAlpha(in.s[in.pos]))) {
                if (!number(2, false, v, count))
                    break;
                if (v < 1 || v > 12)
                    throw oraError(1843);
                r.month = int(v);
                break;
            }
            [[fallthrough]];
        case El::MON:
        case El::MONTH: {
            static const char *const names[24] = {
                "JANUARY",   "FEBRUARY", "MARCH",    "APRIL",    "MAY", "JUNE", "JULY", "AUGUST",
                "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER", "JAN", "FEB",  "MAR",  "APR",
                "MAY",       "JUN",      "JUL",      "AUG",      "SEP", "OCT",  "NOV",  "DEC"};
            const int idx = in.readWord(names, 24, 3);
            if (idx < 0)
                throw oraError(1843);
            // The list holds full names and then short ones, so idx % 12 gives the month from
            // either.
            r.month = idx % 12 + 1;
            break;
        }
        case El::RM: {
            static const char *const roman[12] = {"I",   "II",   "III", "IV", "V",  "VI",
                                                  "VII", "VIII", "IX",  "X",  "XI", "XII"};
            const int idx = in.readWord(roman, 12, 1);
            if (idx < 0)
                throw oraError(1843);
            r.month = idx + 1;
            break;
        }
        case El::DD:
            if (!number(2, false, v, count))
                break;
            if (v < 1 || v > 31)
                throw oraError(1847);
            r.day = int(v);
            break;
        case El::DDD:
            if (!number(3, false, v, count))
                break;
            if (v < 1 || v > 366)
                throw oraError(1848);
            dayOfYearValue = v;
            break;
        case El::D:
            if (!number(1, false, v, count))
                break;
            if (v < 1 || v > 7)
                throw oraError(1846);
            break;
        case El::DY:
        case El::DAY: {
            static const char *const names[14] = {
                "SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY",
                "SUN",    "MON",    "TUE",     "WED",       "THU",      "FRI",    "SAT"};
            if (in.readWord(names, 14, 3) < 0)
                throw oraError(1846);
            break;
        }
        case El::J:
            if (!number(7, false, v, count))
                break;
            if (v < kMinJulian || v > kMaxJulian)
                throw oraError(1854);
            // A Julian day overrides year, month and day once all elements are read.
            julian = v;
            break;
        case El::HH:
        case El::HH12:
            if (!number(2, false, v, count))
                break;
            if (v < 1 || v > 12)
                throw oraError(1849);
            r.hour = int(v);
            // Marks twelve-hour input, so the hour is adjusted after the loop.
            twelveHour = true;
            break;
        case El::HH24:
            if (!number(2, false, v, count))
                break;
            if (v < 0 || v > 23)
                throw oraError(1850);
            r.hour = int(v);
            break;
        case El::MI:
            if (!number(2, false, v, count))
                break;
            if (v < 0 || v > 59)
                throw oraError(1851);
            r.minute = int(v);
            break;
        case El::SS:
            if (!number(2, false, v, count))
                break;
            if (v < 0 || v > 59)
                throw oraError(1852);
            r.second = int(v);
            break;
        case El::SSSSS:
            if (!number(5, false, v, count))
                break;
            if (v < 0 || v > 86399)
                throw oraError(1853);
            secondsOfDay = v;
            break;
        case El::AM:
        case El::PM:
        case El::AMDOT:
        case El::PMDOT: {
            static const char *const words[4] = {"A.M.", "P.M.", "AM", "PM"};
            const int idx = in.readWord(words, 4, 2);
            if (idx < 0)
                throw oraError(1855);
            // Indexes 1 and 3 are the P.M. forms.
            pm = idx % 2 == 1;
            hasMeridian = true;
            break;
        }
        case El::AD:
        case El::BC:
        case El::ADDOT:
        case El::BCDOT: {
            static const char *const words[4] = {"A.D.", "B.C.", "AD", "BC"};
            const int idx = in.readWord(words, 4, 2);
            if (idx < 0)
                throw oraError(1856);
            bc = idx % 2 == 1;
            break;
        }
        case El::IYYY:
        case El::IYY:
        case El::IY:
        case El::I:
        case El::Q:
        case El::WW:
        case El::W:
        case El::IW:
        case El::SCC:
        case El::CC:
        case El::YEAR:
        case El::SYEAR:
            // These elements can be printed but TO_DATE does not read them, so they raise
            // ORA-01820.
            throw oraError(1820);
        }
    }
    in.skipBlanks();
    // Input left over after the format ends raises ORA-01830.
    if (!in.atEnd())
        throw oraError(1830);

    if (twelveHour || hasMeridian) {
        if (twelveHour) {
            // 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15. With HH24 and PM, only hours below
            // 12 move.
            r.hour = r.hour % 12 + (pm ? 12 : 0);
        } else if (pm && r.hour < 12) {
            r.hour += 12;
        }
    }
    // BC negates a year that was read as positive, so "44 BC" gives -44.
    if (bc && r.year > 0)
        r.year = -r.year;
    // SSSSS replaces any hour, minute and second read before it.
    if (secondsOfDay >= 0) {
        r.hour = int(secondsOfDay / 3600);
        r.minute = int(secondsOfDay / 60 % 60);
        r.second = int(secondsOfDay % 60);
    }
    // J takes priority, then DDD, then the separate fields. DDD uses the final year, after BC, so
    // day 366 is accepted only in leap years.
    if (julian >= 0) {
        const DateTime j = fromJulianDay(julian);
        r.year = j.year;
        r.month = j.month;
        r.day = j.day;
    } else if (dayOfYearValue >= 0) {
        const int64_t len = isLeapYear(r.year) ? 366 : 365;
        if (dayOfYearValue > len)
            throw oraError(1848);
        const DateTime j =
            fromJulianDay(julianDay(DateTime{r.year, 1, 1, 0, 0, 0}) + dayOfYearValue - 1);
        r.month = j.month;
        r.day = j.day;
    }
    if (r.year < -4712 || r.year > 9999 || r.year == 0)
        throw oraError(1841);
    // Day fields are checked only against 1..31 while reading, so 31 April is caught here with
    // ORA-01839.
    if (r.day > daysInMonth(r.year, r.month))
        throw oraError(1839);
    return r;
}

// ---- Decimal -------------------------------------------------------------------------

namespace {

// Rounding at 40 significant digits mirrors what Oracle keeps in NUMBER results.
constexpr int kMaxDigits = 40; // Oracle keeps up to 40 significant digits in results

// Adds magnitudes a + b where both are digit strings aligned to the same exponent
// (a and b given most significant first, equal length).
std::string addDigits(const std::string &a, const std::string &b)
{
    // The result is one digit longer to hold the final carry. A leading '0' there is removed later
    // by normalize.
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
    // No borrow can remain at the end, because the caller guarantees a >= b.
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
    // For equal lengths, comparing the text compares the numbers.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// A NUMBER keeps 20 base-100 digits aligned on the decimal point: 40 decimal digits when
// the leading pair is full (0.33...), 39 when it holds one digit (0.041...).
Decimal toNumberPrecision(const Decimal &d)
{
    // Example: 0.33 has its leading digit at magnitude -1 (odd), so 40 digits are kept. 0.041 has
    // magnitude -2 (even), so 39 are kept. Values of 39 digits or fewer pass through unchanged.
    if (d.isZero())
        return d;
    // NUMBER's range: below 1e-130 is zero, from 1e126 on it overflows.
    if (d.magnitude() >= 126)
        throw oraError(1426);
    if (d.magnitude() < -130)
        return Decimal();
    if (d.precision() < kMaxDigits - 1)
        return d;
    const int m = d.magnitude();
    const bool fullPair = ((m % 2) + 2) % 2 == 1;
    return d.roundSignificant(fullPair ? kMaxDigits : kMaxDigits - 1);
}

// Trailing zeros move into the exponent: "12300" at exponent -2 becomes "123" at exponent 0. An
// empty digit string is reset to a non-negative zero at exponent 0, which isZero and compare rely
// on.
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

// Negating in unsigned arithmetic handles INT64_MIN, whose magnitude does not fit in int64.
Decimal Decimal::fromInt(int64_t v)
{
    Decimal d;
    if (v == 0)
        return d;
    d.m_neg = v < 0;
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
    d.m_exp = e - 14;
    d.normalize();
    return d;
}

// Accepts surrounding blanks, a sign, digits with one point and an optional exponent. For example,
// " -1.50e2 " gives digits "150" with fraction 2 and exponent 2, which is -150. The result passes
// through toNumberPrecision, so a very large value throws ORA-01426.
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
            // Leading zeros are dropped but still count toward the fraction, so "0.05" gives
            // digits "5" at exponent -2.
            if (!(c == '0' && d.m_digits.empty())) // skip leading zeros early
                d.m_digits += c;
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point or any other character ends the digits. Anything but an exponent
            // after that makes the parse fail.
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
            // The exponent stops growing once it reaches 100000, so it cannot overflow int.
            // toNumberPrecision then turns it into zero or ORA-01426.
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
    // After normalize, a negative exponent means there are fraction digits, so the value is not an
    // integer.
    if (m_exp < 0 || magnitude() > 18)
        return false;
    unsigned __int128 v = 0;
    for (char c : m_digits)
        v = v * 10 + unsigned(c - '0');
    for (int k = 0; k < m_exp; ++k)
        v *= 10;
    // The negative limit is one larger, so -2^63 is accepted.
    const unsigned __int128 limit =
        m_neg ? (unsigned __int128)(1) << 63 : ((unsigned __int128)(1) << 63) - 1;
    if (v > limit)
        return false;
    out = m_neg ? int64_t(uint64_t(0) - uint64_t(v)) : int64_t(v);
    return true;
}

// Builds "digitsEexp" text and lets from_chars choose the nearest double. More than 40 digits are
// rounded first so the text fits the 64-byte buffer.
double Decimal::toDouble() const
{
    if (isZero())
        return 0;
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
    // Examples: "15" at exponent 1 gives "150", at -1 gives "1.5", and "5" at -2 gives "0.05", or
    // ".05" without leadingZero.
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

// Pads the fraction to minFraction digits and writes an exponent of at least two digits. For
// example, "12" at magnitude 45 with minFraction 4 gives "1.2000E+45".
void appendScientific(std::string &out, const std::string &digits, int magnitude, int minFraction)
{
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

// Plain notation is used unless the leading digit is at 10^40 or more, or below 10^-40.
std::string Decimal::toString() const
{
    if (isZero())
        return "0";
    std::string out;
    out.reserve(m_digits.size() + 8);
    if (m_neg)
        out += '-';
    const int mag = magnitude();
    if (mag >= kMaxDigits || mag < -kMaxDigits)
        appendScientific(out, m_digits, mag, 1);
    else
        appendPlain(out, m_digits, m_exp, true);
    return out;
}

// Oracle's default text drops the zero before the point, so 0.5 gives ".5" and -0.5 gives "-.5".
std::string Decimal::toOracleText() const
{
    if (isZero())
        return "0";
    std::string out;
    out.reserve(m_digits.size() + 8);
    if (m_neg)
        out += '-';
    const int mag = magnitude();
    if (mag >= kMaxDigits || mag < -kMaxDigits)
        appendScientific(out, m_digits, mag, 4);
    else
        appendPlain(out, m_digits, m_exp, false);
    return out;
}

int Decimal::compare(const Decimal &o) const
{
    // Zero is handled first, because its empty digits give no meaningful magnitude.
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
    // Equal magnitudes are compared digit by digit, with the shorter string padded with '0'.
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

// Both digit strings are laid out over the same span, from the larger magnitude down to the
// smaller exponent. Example, 1.5 + 0.25: e=-2, top=0, "150" + "025" = "0175", which gives 1.75.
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
        // For opposite signs, the larger magnitude gives the sign and the smaller one is
        // subtracted from it. Equal magnitudes give zero.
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

// Schoolbook multiplication. Each product digit pair goes to column i+j+1, leaving column 0 for
// the final carry. The carries are propagated from the least significant end afterwards.
Decimal operator*(const Decimal &a, const Decimal &b)
{
    if (a.isZero() || b.isZero())
        return Decimal();
    const size_t na = a.m_digits.size(), nb = b.m_digits.size();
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

// Example 1/3: shift = 42+1-1 = 42, so "1" followed by 42 zeros is divided by 3. The exponent is
// -42, and toNumberPrecision keeps 40 threes after the point.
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
    const int shift = want + int(den.size()) - int(a.m_digits.size());
    std::string num = a.m_digits;
    if (shift > 0)
        num.append(size_t(shift), '0');
    std::string quotient;
    quotient.reserve(num.size());
    // The remainder stays below the divisor, which is under 10^18, so remainder × 10 fits in 128
    // bits and each quotient digit is 0..9.
    if (den.size() <= 18) {
        // Divisor within 64 bits: the remainder stays a machine integer.
        uint64_t d = 0;
        for (char c : den)
            d = d * 10 + uint64_t(c - '0');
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
    // For longer divisors, each quotient digit is found by repeated subtraction, at most nine
    // times per position.
    std::string rem; // current remainder, no leading zeros
    auto remLess = [&](const std::string &r) {
        if (r.size() != den.size())
            return r.size() < den.size();
        return r < den;
    };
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

// MOD(x, 0) returns x. The quotient is truncated toward zero, so the result takes the dividend's
// sign: MOD(-7, 3) = -7 - 3×(-2) = -1.
Decimal Decimal::mod(const Decimal &b) const
{
    if (b.isZero())
        return *this;
    const Decimal q = (*this / b).trunc(0);
    return *this - b * q;
}

// scale is the number of digits kept after the point, and a negative scale cuts left of it. For
// example, 1234.5 with scale -2 keeps 2 digits, giving 1200.
Decimal Decimal::trunc(int scale) const
{
    if (isZero())
        return *this;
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

// Rounds half away from zero on the magnitude. When keep is 0, all digits are dropped and the
// carry produces a single 1: 0.6 with scale 0 gives 1, while 0.4 gives 0.
Decimal Decimal::round(int scale) const
{
    if (isZero())
        return *this;
    const int keep = magnitude() + scale + 1;
    if (keep < 0)
        return Decimal();
    if (keep >= precision())
        return *this;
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
        if (carry)
            r.m_digits.insert(r.m_digits.begin(), '1');
    }
    r.normalize();
    return r;
}

// Example: -2.5 truncates to -2, which differs, so the result is -3. For ceil, 2.1 gives 3.
Decimal Decimal::floor() const
{
    const Decimal t = trunc(0);
    if (m_neg && t.compare(*this) != 0)
        return t - fromInt(1);
    return t;
}

Decimal Decimal::ceil() const
{
    const Decimal t = trunc(0);
    if (!m_neg && !isZero() && t.compare(*this) != 0)
        return t + fromInt(1);
    return t;
}

// Rounds to n significant digits. For example, 123.456 with n=4 has magnitude 2, so it becomes
// round(1) = 123.5.
Decimal Decimal::roundSignificant(int n) const
{
    if (isZero())
        return *this;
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
    // Whole values below 1e15 print as integers. Others go through 15 significant digits in
    // Oracle's default form. NaN and infinities print "0".
    if (v == 0 || !std::isfinite(v))
        return "0";
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return formatNumber(int64_t(v));
    return Decimal::fromDouble(v).toOracleText();
}

// Text that is not a number, or is out of NUMBER's range, is returned as it is.
std::string formatDecimal(std::string_view text)
{
    Decimal d;
    try {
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
    if (!Decimal::parse(text, d))
        throw oraError(1722);
    return d;
}

// A precision of 0 or less means a NUMBER with no limits. Example NUMBER(5,2): 123.456 gives
// 123.46, while 1234.5 has magnitude 3 >= 3 and raises ORA-01438. NUMBER(3,-2) rounds 12345 to
// 12300, whose magnitude 4 is below 5.
Decimal fitNumber(const Decimal &v, int precision, int scale)
{
    if (precision <= 0)
        return toNumberPrecision(v);
    const Decimal r = v.round(scale);
    if (!r.isZero() && r.magnitude() >= precision - scale)
        throw oraError(1438);
    return r;
}

// Binary precision × log10(2) gives decimal digits: FLOAT(126) keeps 38 significant digits and
// FLOAT(1) keeps 1.
Decimal fitFloat(const Decimal &v, int binaryPrecision)
{
    const int digits = std::max(1, int(std::ceil(binaryPrecision * 0.30103)));
    return v.roundSignificant(digits);
}

// ---- number format models -----------------------------------------------------------

namespace {

// intPart keeps the '9', '0' and ',' positions before the point in order. frac keeps those after
// it. vDigits counts digits after V. xCount counts X elements, and xZeros counts the 0s before
// them.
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
    std::string intPart; // '9', '0', ','
    std::string frac;    // '9', '0'
    int vDigits = 0;
    int xCount = 0;
    int xZeros = 0;
    bool xLower = false;
};

// Reads the model in one pass, refusing with ORA-01481 any element out of place. S may come only
// first or last, MI and PR only last, and only one sign element is allowed.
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
            // TM9 and TME are consumed with their trailing character. Every TM form gives Oracle's
            // default text.
            if (i < n && (fmt[i] == '9' || upperAscii(fmt[i]) == 'E'))
                ++i;
        } else if (c == 'R' && next == 'N') {
            m.roman = true;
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
            const bool atEnd = i + 1 == n;
            const bool atStart =
                m.intPart.empty() && m.frac.empty() && !m.hasPoint && m.xCount == 0;
            if (!atEnd && !atStart)
                throw oraError(1481);
            // A model that is only "S" is both first and last, and counts as a leading sign.
            m.sign = atEnd && !atStart ? NumModel::TrailS : NumModel::LeadS;
            ++i;
        } else if (c == 'M' && next == 'I') {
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
            // 0s before the X elements widen the hex field with zero padding. A 9 or a group
            // separator there is refused.
            m.xZeros = int(m.intPart.size());
            if (m.intPart.find('9') != std::string::npos ||
                m.intPart.find(',') != std::string::npos)
                throw oraError(1481);
            ++m.xCount;
            ++i;
        } else if (c == ',' || c == 'G') {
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
    // Built by parsing "1eN", so the power of ten is exact.
    Decimal r;
    Decimal::parse(std::string("1e") + std::to_string(n), r);
    return r;
}

// Rounds to an integer first, so 254.6 with "XX" gives "FF", padded to " FF" unless FM. Negative
// values, and values too wide for the field, give width+1 '#'.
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
    if (m.xZeros)
        digits.insert(0, size_t(width) - digits.size(), '0');
    if (m.fm)
        return digits;
    return std::string(size_t(width + 1) - digits.size(), ' ') + digits;
}

// RN: 1..3999 in Roman numerals, right-aligned in 15 characters.
std::string romanText(const Decimal &value, const NumModel &m)
{
    // Values that round to 1..3999 are accepted, for example 1994 gives MCMXCIV. Others give 15
    // '#'.
    int64_t n = 0;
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
    for (const auto &p : parts) {
        for (; n >= p.value; n -= p.value)
            out += p.text;
    }
    if (m.romanLower) {
        for (char &ch : out)
            ch = char(ch + 32);
    }
    if (!m.fm)
        out.insert(0, 15 - out.size(), ' ');
    return out;
}

} // namespace

// TM, X and RN models return early. Other models build the body from the digits, then add currency
// and sign and right-align to the model's width unless FM is on.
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
    if (m.eeee) {
        int mag = 0;
        Decimal mant = v.abs();
        if (!mant.isZero()) {
            // The mantissa d.ddd straight from the digits: no scaling that could overflow.
            mag = mant.magnitude();
            const std::string &digits = v.digits();
            Decimal::parse(digits.substr(0, 1) + "." + digits.substr(1), mant);
            mant = mant.round(fracDigits);
            // If rounding carries to 10, the mantissa becomes 1 and the exponent goes up: 9.999
            // with "9.99EEEE" gives "1.00E+01".
            if (mant.magnitude() >= 1) {
                ++mag;
                mant = Decimal::fromInt(1);
            }
        }
        neg = v.isNegative() && !mant.isZero();
        const Decimal ip = mant.trunc(0);
        int64_t lead = 0;
        ip.toInt64(lead);
        body += char('0' + lead);
        if (m.hasPoint) {
            body += '.';
            const Decimal fp = (mant - ip) * pow10(fracDigits);
            std::string f = fp.round(0).isZero() ? std::string() : fp.round(0).toString();
            if (int(f.size()) < fracDigits)
                f.insert(0, size_t(fracDigits) - f.size(), '0');
            body += f;
        }
        body += 'E';
        body += mag < 0 ? '-' : '+';
        const int am = mag < 0 ? -mag : mag;
        if (am < 10)
            body += '0';
        body += std::to_string(am);
    } else {
        // Example: 1234.567 with "9,999.99" rounds to 1234.57, giving integer "1234" and fraction
        // "57". The output is " 1,234.57", width 9 with one sign column.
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
        // More integer digits than positions fills the whole width with '#'.
        if (int(intDigits.size()) > positions) {
            overflow = true;
        } else {
            const int emptyPositions = positions - int(intDigits.size());
            int p = 0;
            bool started = false;
            std::string intText;
            // Unused leading positions are blank until a '0' in the model starts zero fill. Group
            // separators before any digit turn into blanks too. For example, 5 with "9099" gives "
            // 005".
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
            // A zero value with no fraction still shows "0" in the last position, so 0 with "999"
            // gives "  0".
            if (!started && fracDigits == 0 && !intText.empty())
                intText.back() = '0';
            // Only trailing zeros in '9' positions are dropped: 1.5 with "FM9.99" gives "1.5",
            // while "FM9.90" gives "1.50".
            if (m.fm) {
                // Fill mode drops the optional trailing zeros of the fraction.
                size_t keep = fracText.size();
                while (keep > 0 && m.frac[keep - 1] == '9' && fracText[keep - 1] == '0')
                    --keep;
                fracText.resize(keep);
            }
            body = intText;
            if (m.hasPoint)
                body += '.' + fracText;
        }
    }

    // The width reserves one column for a sign, or two for the PR brackets.
    const int signWidth = m.sign == NumModel::Brackets ? 2 : 1;
    const int bodyWidth =
        m.eeee ? int(body.size()) : int(m.intPart.size()) + (m.hasPoint ? 1 + fracDigits : 0);
    const int width = bodyWidth + (m.dollar ? int(m.currency.size()) : 0) + signWidth;
    if (overflow)
        return std::string(size_t(width), '#');
    // With B, a zero prints as blanks of the full width, or as empty text with FM.
    if (m.blankZero && v.isZero())
        return m.fm ? std::string() : std::string(size_t(width), ' ');

    // Leading blanks are dropped so that the currency and sign sit next to the digits. The padding
    // is put back in front afterwards.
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
        // A positive value with MI gets a trailing blank, so columns line up with negatives.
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

// Blanks are removed everywhere first. With X, the text is read as hex. Otherwise the sign is
// taken off as the model places it, and '$' and group commas are dropped before the point. The
// integer digits are checked against the model's positions, and the rest goes to Decimal::parse.
Decimal parseNumberModel(std::string_view text, std::string_view fmt)
{
    const NumModel m = parseNumModel(fmt);
    std::string t;
    for (char c : text) {
        if (!isSpace(c))
            t += c;
    }
    if (t.empty())
        throw oraError(1722);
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
    if ((m.sign == NumModel::Minus || m.sign == NumModel::TrailS) && !t.empty() &&
        (t.back() == '-' || t.back() == '+')) {
        neg = t.back() == '-';
        t.pop_back();
    }
    // A leading sign is read only when the model has no trailing or bracket sign.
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
            // For EEEE models, the rest of the text from the E is handed to Decimal::parse as the
            // exponent.
            digits += t.substr(i);
            break;
        } else {
            throw oraError(1722);
        }
    }
    int positions = 0;
    for (char c : m.intPart)
        positions += c != ',';
    // More integer digits than the model has positions (V digits included) raise ORA-01722, as
    // does a point that the model lacks.
    if (!m.eeee && intDigits > positions + m.vDigits)
        throw oraError(1722);
    if (point && !m.hasPoint && !m.eeee)
        throw oraError(1722);
    Decimal r;
    if (!Decimal::parse(digits, r))
        throw oraError(1722);
    // Digits after V were scaled, so "1235" read with "99V99" gives 12.35.
    if (m.vDigits)
        r = r / pow10(m.vDigits);
    return neg ? -r : r;
}

} // namespace vxsim::ora
