// What the files of Oracle values share: calendar constants and small text helpers.
#pragma once

#include "engine.h"
#include "values/oravalue.h"

#include <cstdint>

namespace vxsim::ora::detail {

// The DATE range as Julian day numbers; fromSeconds throws ORA-01841 for any day outside it.
inline constexpr int64_t kSecondsPerDay = 86400;
// First Gregorian day (1582-10-15) as a Julian day number.
inline constexpr int64_t kGregorianStart = 2299161;
inline constexpr int64_t kMinJulian = 1;       // 4712-01-01 BC
inline constexpr int64_t kMaxJulian = 5373484; // 9999-12-31

// Upper-case English names with index 0 for January, and index 0 for Sunday in kDayNames.
inline const char *const kMonthNames[12] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                            "MAY",       "JUNE",     "JULY",     "AUGUST",
                                            "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
inline const char *const kDayNames[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                         "THURSDAY", "FRIDAY", "SATURDAY"};
// Roman month numerals, index 0 holding month 1 (I) through index 11 holding XII.
inline const char *const kRoman[12] = {"I",   "II",   "III", "IV", "V",  "VI",
                                       "VII", "VIII", "IX",  "X",  "XI", "XII"};

inline char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Astronomical year (1 BC = 0) from Oracle's year (1 BC = -1).
inline int astroYear(int year)
{
    // Example: Oracle -1 (1 BC) gives 0 and -44 gives -43; oracleYear reverses it, so astronomical
    // 0 maps back to -1.
    return year < 0 ? year + 1 : year;
}
inline int oracleYear(int astro)
{
    return astro <= 0 ? astro - 1 : astro;
}

// Seconds counted from the start of Julian day 0, so the difference of two results is an exact
// count of seconds; fromSeconds is the inverse.
inline int64_t secondsOf(const DateTime &d)
{
    return julianDay(d) * kSecondsPerDay + d.hour * 3600 + d.minute * 60 + d.second;
}

inline DateTime fromSeconds(int64_t s)
{
    // Floor division: for s = -1 the plain quotient is 0 with rest -1, which the fix-up turns into
    // day -1 at 86399 seconds (23:59:59).
    int64_t jd = s / kSecondsPerDay;
    int64_t rest = s % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --jd;
    }
    if (jd < kMinJulian || jd > kMaxJulian)
        throw oraError(1841);
    DateTime d = fromJulianDay(jd);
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

inline int read2(const char *p)
{
    // Returns -1 unless both characters are ASCII digits; p[1] is examined only when p[0] is a
    // digit.
    if (!isDigit(p[0]) || !isDigit(p[1]))
        return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// Monday of ISO week 1 of the ISO year `year`.
inline int64_t isoYearStart(int year)
{
    const int64_t jan4 = julianDay(DateTime{year, 1, 4, 0, 0, 0});
    // Julian day numbers modulo 7 give 0 for Monday; 2000-01-04 is day 2451548, remainder 1
    // (Tuesday), so ISO week 1 starts at 2451547.
    const int64_t dow = jan4 % 7; // 0 = Monday
    return jan4 - dow;
}

inline void isoWeek(const DateTime &d, int &isoYear, int &week)
{
    const int64_t jd = julianDay(d);
    int y = d.year;
    int64_t start = isoYearStart(y);
    // Days before week 1 belong to the previous ISO year; Oracle years skip 0, so the year before
    // 1 is -1.
    if (jd < start) {
        y = y == 1 ? -1 : y - 1;
        start = isoYearStart(y);
    } else {
        const int ny = y == -1 ? 1 : y + 1;
        // No ISO year after 9999 is computed, so days at the end of 9999 stay in 9999.
        if (ny <= 9999) {
            const int64_t next = isoYearStart(ny);
            if (jd >= next) {
                y = ny;
                start = next;
            }
        }
    }
    isoYear = y;
    // Example: 2000-01-10 is Julian day 2451554, seven days after the start 2451547, so week 2.
    week = int((jd - start) / 7) + 1;
}

} // namespace vxsim::ora::detail
