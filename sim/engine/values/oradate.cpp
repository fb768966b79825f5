// Oracle DATE: calendar, canonical text, the 7-byte form, arithmetic, ROUND and TRUNC.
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

// ---- calendar ------------------------------------------------------------------------

bool isLeapYear(int year)
{
    // After 1582 the Gregorian rule applies; earlier years use the Julian every-fourth-year rule,
    // with the remainder normalized so a negative value such as -4 still counts as leap.
    const int a = astroYear(year);
    if (a > 1582)
        return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    return ((a % 4) + 4) % 4 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 0, so any day compared against it fails.
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && isLeapYear(year))
        return 29;
    return days[month - 1];
}

bool isValid(const DateTime &d)
{
    // There is no year 0, the range is -4712 to 9999, and seconds stop at 59, so a leap second is
    // invalid.
    return d.year >= -4712 && d.year <= 9999 && d.year != 0 && d.month >= 1 && d.month <= 12 &&
           d.day >= 1 && d.day <= daysInMonth(d.year, d.month) && d.hour >= 0 && d.hour <= 23 &&
           d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 59;
}

int compareDates(const DateTime &a, const DateTime &b)
{
    // Compares field by field, most significant first, returning -1, 0 or 1.
    const int fa[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int fb[6] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i) {
        if (fa[i] != fb[i])
            return fa[i] < fb[i] ? -1 : 1;
    }
    return 0;
}

int64_t julianDay(const DateTime &d)
{
    // Integer day-number algorithm: a moves January and February to the end of the previous year
    // so leap days fall last; 2000-01-01 gives 2451545. A result before kGregorianStart is
    // recomputed without the century corrections, on the Julian calendar.
    const int64_t a = (14 - d.month) / 12;
    const int64_t y = astroYear(d.year) + 4800 - a;
    const int64_t m = d.month + 12 * a - 3;
    const int64_t base = d.day + (153 * m + 2) / 5 + 365 * y + y / 4;
    const int64_t greg = base - y / 100 + y / 400 - 32045;
    if (greg >= kGregorianStart)
        return greg;
    return base - 32083;
}

DateTime fromJulianDay(int64_t jd)
{
    int64_t b = 0, c = 0;
    // Inverse of julianDay: Gregorian from kGregorianStart on, Julian before it with b left at 0;
    // only year, month and day are assigned.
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

int dayOfWeek(const DateTime &d)
{
    // 1 is Sunday and 7 Saturday: 2451545 (2000-01-01, a Saturday) gives 2451546 % 7 + 1 = 7.
    return int((julianDay(d) + 1) % 7) + 1;
}

int dayOfYear(const DateTime &d)
{
    DateTime first{d.year, 1, 1, 0, 0, 0};
    return int(julianDay(d) - julianDay(first)) + 1;
}

// ---- canonical text ------------------------------------------------------------------

int canonicalTo(const DateTime &d, char *buf)
{
    // Writes a four-digit year and -MM-DD HH:MM:SS, with a leading '-' for BC; returns 19 or 20,
    // so buf needs 20 characters and gets no terminator.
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

std::string canonical(const DateTime &d)
{
    char buf[24];
    return std::string(buf, size_t(canonicalTo(d, buf)));
}

bool parseCanonical(std::string_view text, DateTime &out)
{
    const char *p = text.data();
    size_t n = text.size();
    bool neg = false;
    // Only a 20-character text starting with '-' is a BC year; anything else must be exactly 19
    // characters with the separators in place.
    if (n == 20 && p[0] == '-') {
        neg = true;
        ++p;
        --n;
    }
    if (n != 19 || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return false;
    const int y1 = read2(p), y2 = read2(p + 2), mo = read2(p + 5), dd = read2(p + 8),
              hh = read2(p + 11), mi = read2(p + 14), ss = read2(p + 17);
    // A negative field from read2 fails the parse; isValid then rejects values such as month 13,
    // February 30 or year 0000, and out is untouched on failure.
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
    // AD years add 100 to the century and the year-of-century bytes, so 2024 stores 120, 124; BC
    // years subtract from 100. Time fields store one more than their value, so midnight is 1, 1,
    // 1.
    const int ay = y < 0 ? -y : y;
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

DateTime decodeDate7(const unsigned char in[7])
{
    DateTime d;
    const int c = in[0], yy = in[1];
    // A century byte of 100 or more is AD; below it is BC.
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
    // Bounding the magnitude first keeps the conversion to whole seconds in range; fractional days
    // round to the nearest second.
    if (!std::isfinite(days) || std::fabs(days) > 1e8)
        throw oraError(1841);
    return fromSeconds(secondsOf(d) + std::llround(days * double(kSecondsPerDay)));
}

double daysBetween(const DateTime &a, const DateTime &b)
{
    // Positive when a is later; 12 hours apart gives 0.5.
    return double(secondsOf(a) - secondsOf(b)) / double(kSecondsPerDay);
}

DateTime now()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // tm_sec can be 60 in a leap second, which isValid rejects, hence the clamp.
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour,        tm.tm_min,     std::min(tm.tm_sec, 59)};
}

DateTime addMonths(const DateTime &d, int months)
{
    // Months count on the astronomical year, with floor division so a negative total maps to the
    // earlier year. Jan 31 2023 plus one month gives ay 2023, month 2 and day 28: a month's last
    // day maps to the target month's last day. Time of day is kept.
    const int64_t total = int64_t(astroYear(d.year)) * 12 + (d.month - 1) + months;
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
    // Upper-cased and right-trimmed, then matched as a prefix of at least three letters, so "tue "
    // and "TUESDAY" both give 2.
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

DateTime nextDay(const DateTime &d, std::string_view dayName)
{
    // ahead is 1 to 7, so the result is strictly later: from a Saturday, Saturday is 7 days ahead.
    // The time is copied back onto the new date; going past 9999 raises ORA-01841.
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

double monthsBetween(const DateTime &a, const DateTime &b)
{
    // Whole months when the days match or both are month ends; otherwise the day and time
    // difference is spread over 31 days, so 2024-03-15 against 2024-02-01 gives 1 + 14/31.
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

TruncUnit truncUnit(std::string_view fmt)
{
    // Spaces anywhere are dropped and case ignored; an empty format means the day, an unrecognized
    // one raises ORA-01821.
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
    case TruncUnit::Century: {
        const int y = d.year;
        // Centuries start in year 01: 2024 gives 2001, 2000 gives 1901; -50 and -100 give -100,
        // -101 gives -200.
        const int start = y > 0 ? (y - 1) / 100 * 100 + 1 : -(((-y - 1) / 100 + 1) * 100);
        return DateTime{start, 1, 1, 0, 0, 0};
    }
    case TruncUnit::Year:
        return DateTime{d.year, 1, 1, 0, 0, 0};
    case TruncUnit::IsoYear: {
        int iy = 0, w = 0;
        isoWeek(d, iy, w);
        return fromJulianDay(isoYearStart(iy));
    }
    case TruncUnit::Quarter:
        return DateTime{d.year, (d.month - 1) / 3 * 3 + 1, 1, 0, 0, 0};
    case TruncUnit::Month:
        return DateTime{d.year, d.month, 1, 0, 0, 0};
    case TruncUnit::Week: {
        // Weeks counted from January 1, so they start on that date's weekday.
        const int64_t jan1 = julianDay(DateTime{d.year, 1, 1, 0, 0, 0});
        const int64_t jd = julianDay(d);
        return fromJulianDay(jd - (jd - jan1) % 7);
    }
    case TruncUnit::IsoWeek: {
        const int64_t jd = julianDay(d);
        // Day numbers divisible by 7 are Mondays, so 2451545 (2000-01-01) goes back 5 days to
        // 1999-12-27.
        return fromJulianDay(jd - jd % 7);
    }
    case TruncUnit::MonthWeek: {
        // Weeks counted from the first of the month.
        const int64_t first = julianDay(DateTime{d.year, d.month, 1, 0, 0, 0});
        const int64_t jd = julianDay(d);
        return fromJulianDay(jd - (jd - first) % 7);
    }
    case TruncUnit::Day:
        return dayOnly(d);
    case TruncUnit::WeekDay: {
        const int64_t jd = julianDay(d);
        // Back to the same or preceding Sunday.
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

DateTime roundDate(const DateTime &d, std::string_view fmt)
{
    const TruncUnit u = truncUnit(fmt);
    switch (u) {
    case TruncUnit::Century: {
        const int y = d.year;
        // The second half of a century rounds up to the next one.
        if (y > 0 && (y - 1) % 100 >= 50 && y + 100 <= 9999)
            return truncTo(DateTime{y + 100, 1, 1, 0, 0, 0}, u);
        return truncTo(d, u);
    }
    case TruncUnit::Year:
        // July onward rounds to the next January 1; -1 is followed by 1 since there is no year 0.
        if (d.month >= 7)
            return DateTime{d.year == -1 ? 1 : d.year + 1, 1, 1, 0, 0, 0};
        return truncTo(d, u);
    case TruncUnit::IsoYear:
        // January 4 lies in ISO week 1, so truncating it gives the next ISO year's start.
        if (d.month >= 7 && d.year < 9999)
            return truncTo(DateTime{d.year == -1 ? 1 : d.year + 1, 1, 4, 0, 0, 0}, u);
        return truncTo(d, u);
    case TruncUnit::Quarter: {
        // The third month of a quarter, or the second from its 16th, rounds up: May 16 gives July
        // 1.
        const int inQuarter = (d.month - 1) % 3;
        if (inQuarter == 2 || (inQuarter == 1 && d.day >= 16))
            return addMonths(truncTo(d, u), 3);
        return truncTo(d, u);
    }
    case TruncUnit::Month:
        // The 16th onward goes to the next month's first.
        if (d.day >= 16)
            return addMonths(truncTo(d, u), 1);
        return truncTo(d, u);
    case TruncUnit::Week:
    case TruncUnit::IsoWeek:
    case TruncUnit::MonthWeek:
    case TruncUnit::WeekDay: {
        // Half a week past the start of the period goes to the next start.
        const DateTime start = truncTo(d, u);
        // Measured in seconds, so with IW a Thursday at noon rounds up to the next Monday and
        // 11:59:59 rounds down.
        const int64_t since = secondsOf(d) - secondsOf(start);
        if (since >= 7 * kSecondsPerDay / 2)
            return fromSeconds(secondsOf(start) + 7 * kSecondsPerDay);
        return start;
    }
    case TruncUnit::Day:
        // Noon onward rounds to the next midnight.
        return d.hour >= 12 ? fromSeconds(secondsOf(dayOnly(d)) + kSecondsPerDay) : dayOnly(d);
    case TruncUnit::Hour:
        // Minute 30 onward adds an hour, so 10:30 gives 11:00.
        return fromSeconds(secondsOf(truncTo(d, u)) + (d.minute >= 30 ? 3600 : 0));
    case TruncUnit::Minute:
        return fromSeconds(secondsOf(truncTo(d, u)) + (d.second >= 30 ? 60 : 0));
    }
    return d;
}

} // namespace vxsim::ora
