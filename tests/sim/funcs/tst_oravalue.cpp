// Oracle DATE and NUMBER values: calendar, format models both ways, exact decimals.
#include "engine.h"
#include "values/oravalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace vxsim::ora;

namespace {

// Builds a DateTime from year, month, day and an optional time of day. The time defaults to
// midnight, so dt(2003, 5, 3) means 2003-05-03 00:00:00.
DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTime{y, mo, d, h, mi, s};
}

// The Oracle error text a call throws, or "" when it succeeds.
std::string errorOf(const std::function<void()> &f)
{
    // Only vxsim::OraError is caught here. Any other exception leaves the lambda and reaches the
    // test framework, which then fails the test.
    try {
        f();
    } catch (const vxsim::OraError &e) {
        return e.message();
    }
    return {};
}

// A text that does not parse records a non-fatal failure naming that text, but a value is still
// returned so the rest of the test keeps running.
Decimal dec(const char *text)
{
    Decimal d;
    EXPECT_TRUE(Decimal::parse(text, d)) << text;
    return d;
}

// kToday is the reference date passed to parseDate. The parse cases below show that a field
// missing from the input takes its year and month from it and its day as 1.
const DateTime kSample = dt(2003, 5, 3, 14, 5, 9); // a Saturday afternoon
const DateTime kToday = dt(2026, 12, 12);          // reference for defaults

} // namespace

TEST(OraDate, CanonicalTextRoundTrips)
{
    struct Case
    {
        DateTime d;
        const char *text;
    };
    // Each case checks both directions. canonical must produce exactly this text, and
    // parseCanonical must read it back into an equal DateTime. Years are zero-padded to four
    // digits, and a negative year carries a leading minus.
    const Case cases[] = {
        {kSample, "2003-05-03 14:05:09"},
        {dt(5, 1, 1), "0005-01-01 00:00:00"},
        {dt(-44, 3, 15, 23, 59, 59), "-0044-03-15 23:59:59"},
        {dt(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(canonical(c.d), c.text);
        DateTime back;
        ASSERT_TRUE(parseCanonical(c.text, back)) << c.text;
        EXPECT_EQ(back, c.d) << c.text;
    }
    // Rejected inputs cover the empty string, 29 February in the non-leap year 2003, unpadded
    // fields, a date with no time, a T separator, year zero, hour 24 and a non-digit in the
    // seconds.
    for (const char *bad :
         {"", "2003-02-29 00:00:00", "2003-5-3 00:00:00", "2003-05-03", "2003-05-03T00:00:00",
          "0000-01-01 00:00:00", "2003-05-03 24:00:00", "2003-05-03 00:00:0x"}) {
        DateTime d;
        EXPECT_FALSE(parseCanonical(bad, d)) << bad;
    }
}

TEST(OraDate, SevenByteForm)
{
    struct Case
    {
        DateTime d;
        unsigned char bytes[7];
    };
    const Case cases[] = {
        {kSample, {120, 103, 5, 3, 15, 6, 10}},
        {dt(2000, 1, 1), {120, 100, 1, 1, 1, 1, 1}},
        {dt(-44, 3, 15), {100, 56, 3, 15, 1, 1, 1}},
        {dt(-4712, 1, 1), {53, 88, 1, 1, 1, 1, 1}},
    };
    // Each byte row is checked both ways: encodeDate7 must write exactly these seven bytes, and
    // decodeDate7 must turn them back into the same date.
    for (const Case &c : cases) {
        unsigned char out[7];
        encodeDate7(c.d, out);
        EXPECT_EQ(0, std::memcmp(out, c.bytes, 7)) << canonical(c.d);
        EXPECT_EQ(decodeDate7(c.bytes), c.d) << canonical(c.d);
    }
}

TEST(OraDate, CalendarFacts)
{
    // julianDay and fromJulianDay are inverses here. Day number 2451545 is also what the J format
    // element prints and parses below.
    EXPECT_EQ(julianDay(dt(2000, 1, 1)), 2451545);
    EXPECT_EQ(fromJulianDay(2451545), dt(2000, 1, 1));
    // The Gregorian reform: 4 October 1582 is followed by 15 October.
    EXPECT_EQ(addDays(dt(1582, 10, 4), 1), dt(1582, 10, 15));
    // kSample is a Saturday and yields 7. The D format element prints the same number in the
    // format cases.
    EXPECT_EQ(dayOfWeek(kSample), 7);
    EXPECT_TRUE(isLeapYear(2000));
    // 1900 is divisible by 100 but not by 400, so it is not a leap year under the Gregorian rule.
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(1500)); // Julian rule before the reform
    EXPECT_EQ(daysInMonth(2004, 2), 29);
}

TEST(OraDate, FormatModels)
{
    struct Case
    {
        DateTime d;
        const char *fmt;
        const char *expected;
    };
    // Expected outputs show the conventions. The case of an element picks the case of the text
    // (Mon, mon, MON). MONTH and Day are blank-padded to the longest name, nine characters. FM
    // switches padding off, and a second FM switches it back on, which is why FMDD gives 03. SSSSS
    // counts seconds since midnight: 14*3600 + 5*60 + 9 = 50709. DDD for 3 May is 31+28+31+30+3 =
    // 123.
    const Case cases[] = {
        {kSample, "yyyy/MM/dd hh24:mi:ss", "2003/05/03 14:05:09"},
        {kSample, "DD-MON-RR", "03-MAY-03"},
        {kSample, "Mon mon MON", "May may MAY"},
        {kSample, "MONTH|", "MAY      |"},
        {kSample, "Month|", "May      |"},
        {kSample, "FMMonth|", "May|"},
        {kSample, "DY Dy dy", "SAT Sat sat"},
        {kSample, "Day|", "Saturday |"},
        {kSample, "FMDay, DD", "Saturday, 3"},
        {kSample, "FMDay, FMDD", "Saturday, 03"},
        {kSample, "D DDD Q WW W IW", "7 123 2 18 1 18"},
        {kSample, "HH:MI AM", "02:05 PM"},
        {kSample, "hh12 a.m.", "02 p.m."},
        {kSample, "SSSSS", "50709"},
        {kSample, "\"Year\" YYYY, YYY, YY, Y", "Year 2003, 003, 03, 3"},
        {kSample, "RRRR CC", "2003 21"},
        {kSample, "FMDD/MM", "3/5"},
        {kSample, "DDTH ddth", "03RD 03rd"},
        {dt(2003, 5, 11), "FMDDth", "11th"},
        {kSample, "DDSP, Ddspth, ddthsp", "THREE, Third, third"},
        {dt(2003, 5, 22), "DDSPTH", "TWENTY-SECOND"},
        {kSample, "YYYYSP", "TWO THOUSAND THREE"},
        {dt(1998, 5, 3), "Yyyysp", "One Thousand Nine Hundred Ninety-Eight"},
        {dt(1998, 5, 3), "Year", "Nineteen Ninety-Eight"},
        {kSample, "YEAR", "TWO THOUSAND THREE"},
        {dt(2010, 1, 1), "year", "twenty ten"},
        {dt(2000, 1, 1), "J", "2451545"},
        {dt(2003, 5, 3, 0, 0, 0), "HH HH12 AM", "12 12 AM"},
        {dt(5, 1, 1), "YYYY", "0005"},
        {dt(-44, 3, 15), "SYYYY BC", "-0044 BC"},
        {dt(2003, 1, 1), "SYYYY A.D.", " 2003 A.D."},
        {dt(2004, 12, 31), "IYYY-IW", "2004-53"},
        {dt(2003, 12, 29), "IYYY-IW", "2004-01"},
    };
    // Each mismatch reports the format model that produced it.
    for (const Case &c : cases)
        EXPECT_EQ(formatDate(c.d, c.fmt), c.expected) << c.fmt;
    // An unknown element such as XX and an unterminated double quote both raise ORA-01821.
    EXPECT_EQ(errorOf([] { formatDate(kSample, "YYYY-XX"); }),
              "ORA-01821: date format not recognized");
    EXPECT_EQ(errorOf([] { formatDate(kSample, "\"open"); }),
              "ORA-01821: date format not recognized");
}

TEST(OraDate, ParsesFormatModels)
{
    struct Case
    {
        const char *text;
        const char *fmt;
        DateTime expected;
    };
    // Punctuation in the model matches any punctuation in the text, and leading and trailing
    // spaces are ignored. RR maps 00 to 49 into the 2000s and 50 to 99 into the 1900s, while YY
    // keeps the current century of kToday, so 99 gives 2099. A four-digit year under RR is taken
    // as given. Month accepts an abbreviation, and a lone DDD sets both month and day.
    const Case cases[] = {
        {"2003/05/03 14:05:09", "yyyy/MM/dd hh24:mi:ss", kSample},
        {"2003/5/3", "yyyy/mm/dd", dt(2003, 5, 3)},
        {"2003-05-03", "yyyy/mm/dd", dt(2003, 5, 3)}, // other punctuation
        {"20030503", "yyyymmdd", dt(2003, 5, 3)},
        {"2003/05/03", "yyyy/MM/dd hh24:mi:ss", dt(2003, 5, 3)}, // input ends early
        {"14:05:09", "hh24:mi:ss", dt(2026, 12, 1, 14, 5, 9)},   // current year and month
        {"2003", "YYYY", dt(2003, 12, 1)},
        {"03-MAY-03", "DD-MON-RR", dt(2003, 5, 3)},
        {"03-may-2003", "DD-MON-RR", dt(2003, 5, 3)},
        {"03-May-99", "DD-MON-RR", dt(1999, 5, 3)},
        {"03-MAY-49", "DD-MON-RR", dt(2049, 5, 3)},
        {"03-MAY-50", "DD-MON-RR", dt(1950, 5, 3)},
        {"03-MAY-99", "DD-MON-YY", dt(2099, 5, 3)},
        {"03-MAY-99", "DD-MON-RRRR", dt(1999, 5, 3)},
        {"3 March 2003", "DD Month YYYY", dt(2003, 3, 3)},
        {"3 Mar 2003", "DD Month YYYY", dt(2003, 3, 3)},
        {"Saturday 03/05/2003", "Day DD/MM/YYYY", dt(2003, 5, 3)},
        {"02:05 PM", "HH:MI AM", dt(2026, 12, 1, 14, 5)},
        {"12:30 a.m.", "HH12:MI A.M.", dt(2026, 12, 1, 0, 30)},
        {"2451545", "J", dt(2000, 1, 1)},
        {"2003 123", "YYYY DDD", dt(2003, 5, 3)},
        {"  2003/05/03  ", "yyyy/mm/dd", dt(2003, 5, 3)},
        {"2003T05", "YYYY\"T\"MM", dt(2003, 5, 1)},
        {"0044 BC", "YYYY BC", dt(-44, 12, 1)},
        {"03-MAY-2003", "DD-MM-YYYY", dt(2003, 5, 3)}, // MM takes a month name too
    };
    // Comparing canonical text rather than DateTime values makes a mismatch print as readable
    // dates.
    for (const Case &c : cases)
        EXPECT_EQ(canonical(parseDate(c.text, c.fmt, kToday)), canonical(c.expected))
            << c.text << " / " << c.fmt;
}

TEST(OraDate, ParseErrorsCarryOracleTexts)
{
    struct Case
    {
        const char *text;
        const char *fmt;
        const char *error;
    };
    // Each wrong field maps to its own Oracle code. Examples are hour 13 under the 12-hour HH,
    // text left over after the model (ORA-01830), a letter where digits are due (ORA-01858), and a
    // quoted literal that differs (ORA-01861). Q is accepted by formatDate but rejected on input
    // with ORA-01820.
    const Case cases[] = {
        {"2003/13/01", "yyyy/mm/dd", "ORA-01843: not a valid month"},
        {"03-XYZ-2003", "DD-MON-YYYY", "ORA-01843: not a valid month"},
        {"2003/01/32", "yyyy/mm/dd",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"2003/02/29", "yyyy/mm/dd", "ORA-01839: date not valid for month specified"},
        {"25", "hh24", "ORA-01850: hour must be between 0 and 23"},
        {"13", "hh", "ORA-01849: hour must be between 1 and 12"},
        {"10:60", "hh24:mi", "ORA-01851: minutes must be between 0 and 59"},
        {"10:10:60", "hh24:mi:ss", "ORA-01852: seconds must be between 0 and 59"},
        {"2003/01/01 extra", "yyyy/mm/dd",
         "ORA-01830: date format picture ends before converting entire input string"},
        {"abc", "yyyy",
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"2003x05", "yyyy-mm", "ORA-01861: literal does not match format string"},
        {"2003-05", "yyyy\"/\"mm", "ORA-01861: literal does not match format string"},
        {"0000", "yyyy", "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"10:00 XM", "HH:MI AM", "ORA-01855: AM/A.M. or PM/P.M. required"},
        {"Someday", "Day", "ORA-01846: not a valid day of the week"},
        {"2003", "YYYY-XX", "ORA-01821: date format not recognized"},
        {"5", "Q", "ORA-01820: format code cannot appear in date input format"},
    };
    // The whole message text must match, not only the code.
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { parseDate(c.text, c.fmt, kToday); }), c.error)
            << c.text << " / " << c.fmt;
}

TEST(OraDate, Arithmetic)
{
    // addDays takes fractional days, so 1/24 adds one hour. The next line shows that the hour
    // carries across the end of a year.
    EXPECT_EQ(addDays(kSample, 1.0 / 24), dt(2003, 5, 3, 15, 5, 9));
    EXPECT_EQ(addDays(dt(2003, 12, 31, 23, 0, 0), 1.0 / 24), dt(2004, 1, 1));
    // Subtracting 1.5 days removes 36 hours: 3 May 14:05:09 minus a day is 2 May 14:05:09, and
    // minus twelve more hours is 2 May 02:05:09.
    EXPECT_EQ(addDays(kSample, -1.5), dt(2003, 5, 2, 2, 5, 9));
    EXPECT_EQ(addDays(kSample, 1.0 / 86400 / 3), kSample); // rounded to the second
    // daysBetween subtracts the second date from the first: 4 May noon minus 3 May midnight is
    // 1.5.
    EXPECT_DOUBLE_EQ(daysBetween(dt(2003, 5, 4, 12), dt(2003, 5, 3)), 1.5);
    // Only the first nine characters, the error code, are compared for steps past either end of
    // the supported range.
    EXPECT_EQ(errorOf([] { addDays(dt(9999, 12, 31), 1); }).substr(0, 9), "ORA-01841");
    EXPECT_EQ(errorOf([] { addDays(dt(-4712, 1, 1), -1); }).substr(0, 9), "ORA-01841");
    EXPECT_EQ(addDays(dt(-1, 12, 31), 1), dt(1, 1, 1)); // no year 0

    struct MonthCase
    {
        DateTime from;
        int months;
        DateTime expected;
    };
    // addMonths keeps the time of day and clamps the day to the target month's length, so 31
    // January becomes 28 or 29 February. A start on the last day of its month lands on the last
    // day of the target month, which is why 28 February goes to 31 March.
    const MonthCase months[] = {
        {dt(2003, 1, 31, 10), 1, dt(2003, 2, 28, 10)}, {dt(2004, 1, 31), 1, dt(2004, 2, 29)},
        {dt(2003, 2, 28), 1, dt(2003, 3, 31)}, // last day stays last day
        {dt(2003, 1, 15), -2, dt(2002, 11, 15)},       {dt(2003, 3, 30), -1, dt(2003, 2, 28)},
        {dt(2003, 5, 3), 120, dt(2013, 5, 3)},
    };
    for (const MonthCase &c : months)
        EXPECT_EQ(addMonths(c.from, c.months), c.expected) << canonical(c.from) << c.months;

    // The fraction counts leftover days over 31. From 1 January to 2 February is one month and one
    // day, giving 1 + 1/31. When both dates are month ends, the result is a whole number. An
    // earlier first argument gives a negative result.
    EXPECT_DOUBLE_EQ(monthsBetween(dt(1995, 2, 2), dt(1995, 1, 1)), 1 + 1.0 / 31);
    EXPECT_DOUBLE_EQ(monthsBetween(dt(2003, 3, 31), dt(2003, 2, 28)), 1);
    EXPECT_DOUBLE_EQ(monthsBetween(dt(2003, 1, 1), dt(2003, 3, 1)), -2);
    EXPECT_EQ(lastDay(dt(2004, 2, 10, 8)), dt(2004, 2, 29, 8));
    // nextDay keeps the time and looks strictly after the date. Asking for the weekday the date
    // already falls on gives a week later, so sat from Saturday 3 May gives 10 May. Names are
    // matched without regard to case and may be abbreviated.
    EXPECT_EQ(nextDay(kSample, "MONDAY"), dt(2003, 5, 5, 14, 5, 9));
    EXPECT_EQ(nextDay(kSample, "sat"), dt(2003, 5, 10, 14, 5, 9));
    EXPECT_EQ(errorOf([] { nextDay(kSample, "xyz"); }), "ORA-01846: not a valid day of the week");
}

TEST(OraDate, RoundAndTrunc)
{
    struct Case
    {
        DateTime d;
        const char *fmt;
        DateTime trunc;
        DateTime round;
    };
    // An empty format acts like DD. Rounding moves up at the midpoint of each unit: 16 May rounds
    // to June, 1 July rounds to the next year, and 16 May in the April to June quarter rounds to 1
    // July. DAY weeks begin on Sunday (27 April) and IW weeks on Monday (28 April). CC truncates
    // to 2001, so a century starts in its year 01.
    const Case cases[] = {
        {kSample, "", dt(2003, 5, 3), dt(2003, 5, 4)},
        {kSample, "DD", dt(2003, 5, 3), dt(2003, 5, 4)},
        {kSample, "MM", dt(2003, 5, 1), dt(2003, 5, 1)},
        {dt(2003, 5, 16), "MONTH", dt(2003, 5, 1), dt(2003, 6, 1)},
        {kSample, "YYYY", dt(2003, 1, 1), dt(2003, 1, 1)},
        {dt(2003, 7, 1), "YEAR", dt(2003, 1, 1), dt(2004, 1, 1)},
        {dt(2003, 5, 16), "Q", dt(2003, 4, 1), dt(2003, 7, 1)},
        {kSample, "DAY", dt(2003, 4, 27), dt(2003, 5, 4)},
        {kSample, "IW", dt(2003, 4, 28), dt(2003, 5, 5)},
        {kSample, "HH24", dt(2003, 5, 3, 14), dt(2003, 5, 3, 14)},
        {dt(2003, 5, 3, 14, 5, 30), "MI", dt(2003, 5, 3, 14, 5), dt(2003, 5, 3, 14, 6)},
        {kSample, "CC", dt(2001, 1, 1), dt(2001, 1, 1)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(canonical(truncDate(c.d, c.fmt)), canonical(c.trunc)) << c.fmt;
        EXPECT_EQ(canonical(roundDate(c.d, c.fmt)), canonical(c.round)) << c.fmt;
    }
    // An unknown unit raises the same error as a bad format model does in formatDate.
    EXPECT_EQ(errorOf([] { truncDate(kSample, "XX"); }), "ORA-01821: date format not recognized");
}

TEST(OraNumber, TextForms)
{
    struct Case
    {
        const char *in;
        const char *storage;
        const char *oracle;
    };
    // The storage form keeps a leading zero and the Oracle form drops it (0.5 versus .5). Up to
    // 1e39 the text stays in plain digits; 1e40 switches to exponent form. There the Oracle text
    // pads the mantissa to four decimals. The 44-digit integer is shortened to 39 significant
    // digits.
    const Case cases[] = {
        {"0.5", "0.5", ".5"},
        {"-0.25", "-0.25", "-.25"},
        {"100", "100", "100"},
        {"1234.56", "1234.56", "1234.56"},
        {" +5. ", "5", "5"},
        {".5e1", "5", "5"},
        {"-0", "0", "0"},
        {"00012.3400", "12.34", "12.34"},
        {"0.000001", "0.000001", ".000001"},
        {"999999999999999999999999999", "999999999999999999999999999",
         "999999999999999999999999999"},
        {"1e39", "1000000000000000000000000000000000000000",
         "1000000000000000000000000000000000000000"},
        {"1e40", "1.0E+40", "1.0000E+40"},
        {"-1.5e-45", "-1.5E-45", "-1.5000E-45"},
        {"12345678901234567890123456789012345678901234",
         "1.23456789012345678901234567890123456789E+43",
         "1.23456789012345678901234567890123456789E+43"},
    };
    // Four checks per case: the storage text, the Oracle text, formatDecimal turning storage text
    // into Oracle text, and the storage text parsing back to an equal value.
    for (const Case &c : cases) {
        const Decimal d = dec(c.in);
        EXPECT_EQ(d.toString(), c.storage) << c.in;
        EXPECT_EQ(d.toOracleText(), c.oracle) << c.in;
        EXPECT_EQ(formatDecimal(c.storage), c.oracle) << c.in;
        EXPECT_EQ(dec(c.storage), d) << c.in; // storage text reads back exactly
    }
    // parseNumber reports these malformed inputs by returning false, not by throwing. The inputs
    // are blank text, letters, two points, a bare or signless exponent, a doubled sign, an inner
    // space, a lone point or sign, and a hex prefix.
    for (const char *bad : {"", " ", "abc", "1.2.3", "1e", "--1", "1 2", ".", "+", "1e+", "0x10"}) {
        Decimal d;
        EXPECT_FALSE(parseNumber(bad, d)) << bad;
    }
    // toNumber is the throwing counterpart and raises ORA-01722 on text that is not a number.
    EXPECT_EQ(errorOf([] { toNumber("12a"); }), "ORA-01722: invalid number");
    // NUMBER's range: 1e126 overflows, below 1e-130 is zero.
    EXPECT_EQ(errorOf([] { toNumber("1e126"); }), "ORA-01426: numeric overflow");
    // A product that leaves the range overflows with the same error as parsing does, here 1e100
    // times 1e30.
    EXPECT_EQ(errorOf([] { dec("1e100") * dec("1e30"); }), "ORA-01426: numeric overflow");
    // Too small a value becomes zero instead of raising an error.
    EXPECT_TRUE(toNumber("1e-131").isZero());
    EXPECT_EQ(toNumber("9.99e125").toOracleText(), "9.9900E+125");
}

TEST(OraNumber, DoublesShowTheirShortDecimal)
{
    struct Case
    {
        double v;
        const char *text;
    };
    // formatNumber prints the shortest decimal that stands for the double, so 0.1 + 0.2 shows as
    // .3. A third shows as 15 significant digits.
    const Case cases[] = {
        {1234.56, "1234.56"},
        {0.1 + 0.2, ".3"},
        {-0.5, "-.5"},
        {1e20, "100000000000000000000"},
        {1.0 / 3, ".333333333333333"},
        {1e-5, ".00001"},
        {42.0, "42"},
        {0.0, "0"},
        {-1.25, "-1.25"},
        {1e27, "1000000000000000000000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.v), c.text) << c.v;
    // The int64_t overload prints INT64_MIN in full. toInt64 fails for 2^63, one past the largest
    // value, and for any fraction such as 1.5.
    EXPECT_EQ(formatNumber(int64_t(INT64_MIN)), "-9223372036854775808");
    int64_t i = 0;
    EXPECT_TRUE(dec("-9223372036854775808").toInt64(i));
    EXPECT_EQ(i, INT64_MIN);
    EXPECT_FALSE(dec("9223372036854775808").toInt64(i));
    EXPECT_FALSE(dec("1.5").toInt64(i));
}

TEST(OraNumber, ExactArithmetic)
{
    struct Case
    {
        const char *a;
        char op;
        const char *b;
        const char *expected;
    };
    // Sums are exact, so 0.1 + 0.2 is exactly 0.3. Adding 1e-30 to 1e30 would need more than 40
    // digits, so the small term is dropped. Quotients stop at 40 digits with the last digit
    // rounded, as 2/3 ends in 7. The remainder takes the dividend's sign, and mod by zero returns
    // the dividend.
    const Case cases[] = {
        {"0.1", '+', "0.2", "0.3"},
        {"999999999999999999999999999", '+', "1", "1000000000000000000000000000"},
        {"1", '-', "0.0000000001", "0.9999999999"},
        {"-5", '+', "5", "0"},
        {"1e30", '+', "1e-30", "1000000000000000000000000000000"}, // beyond 40 digits
        {"1", '/', "3", "0.3333333333333333333333333333333333333333"},
        {"2", '/', "3", "0.6666666666666666666666666666666666666667"},
        {"-1", '/', "8", "-0.125"},
        {"1.5", '*', "1.5", "2.25"},
        {"12345678901234567890", '*', "98765432109876543210",
         "1219326311370217952237463801111263526900"},
        {"-7", '%', "3", "-1"},
        {"7", '%', "-3", "1"},
        {"7", '%', "0", "7"},
        {"7.5", '%', "2", "1.5"},
    };
    for (const Case &c : cases) {
        const Decimal a = dec(c.a), b = dec(c.b);
        Decimal r;
        switch (c.op) {
        case '+':
            r = a + b;
            break;
        case '-':
            r = a - b;
            break;
        case '*':
            r = a * b;
            break;
        case '/':
            r = a / b;
            break;
        default:
            r = a.mod(b);
            break;
        }
        EXPECT_EQ(r.toString(), c.expected) << c.a << c.op << c.b;
    }
    // A default-constructed Decimal serves as the zero divisor.
    EXPECT_EQ(errorOf([] { dec("1") / Decimal(); }), "ORA-01476: divisor is equal to zero");
    // compare returns only a sign. Trailing zeros do not change the value, so 1.50 equals 1.5.
    EXPECT_LT(dec("-2").compare(dec("-1.5")), 0);
    EXPECT_GT(dec("0.001").compare(dec("-1000")), 0);
    EXPECT_EQ(dec("1.50").compare(dec("1.5")), 0);
}

TEST(OraNumber, RoundingAndPrecision)
{
    struct Case
    {
        const char *v;
        int scale;
        const char *round;
        const char *trunc;
    };
    // Halves round away from zero, so -2.5 becomes -3. A negative scale works left of the point:
    // 55 at scale -2 rounds to 100 and truncates to 0. In 999.995 the rounding carries through
    // every digit to 1000.
    const Case cases[] = {
        {"1234.5678", 2, "1234.57", "1234.56"},
        {"1234.5678", -2, "1200", "1200"},
        {"-2.5", 0, "-3", "-2"},
        {"2.5", 0, "3", "2"},
        {"0.04", 1, "0", "0"},
        {"0.05", 1, "0.1", "0"},
        {"999.995", 2, "1000", "999.99"},
        {"55", -2, "100", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dec(c.v).round(c.scale).toString(), c.round) << c.v << " " << c.scale;
        EXPECT_EQ(dec(c.v).trunc(c.scale).toString(), c.trunc) << c.v << " " << c.scale;
    }
    // floor moves toward negative infinity and ceil toward positive infinity, so -1.5 gives -2 and
    // -1 respectively.
    EXPECT_EQ(dec("-1.5").floor().toString(), "-2");
    EXPECT_EQ(dec("-1.5").ceil().toString(), "-1");
    EXPECT_EQ(dec("1.2").ceil().toString(), "2");

    struct Fit
    {
        const char *v;
        int p;
        int s;
        const char *expected;
    };
    // fitNumber rounds to scale s, then raises ORA-01438 when digits are left above the p digits
    // ending at that scale. For (5, 2), 1234.5 needs four integer digits where three fit. For (5,
    // 0), 99999.5 rounds to a six-digit 100000. For (2, 5), only 1e-4 and 1e-5 places exist, so
    // 0.001 fails. With p and s both 0, 12.345 is left unchanged.
    const Fit fits[] = {
        {"123.456", 5, 2, "123.46"},
        {"1234.5", 5, 2, nullptr},
        {"99999.5", 5, 0, nullptr},
        {"99999.4", 5, 0, "99999"},
        {"12345", 3, -2, "12300"},
        {"123456", 3, -2, nullptr},
        {"0.00012345", 2, 5, "0.00012"},
        {"0.001", 2, 5, nullptr},
        {"-7.5", 1, 0, "-8"},
        {"1.5", 38, 0, "2"},
        {"12.345", 0, 0, "12.345"},
    };
    for (const Fit &f : fits) {
        if (f.expected) {
            EXPECT_EQ(fitNumber(dec(f.v), f.p, f.s).toString(), f.expected) << f.v;
        } else {
            EXPECT_EQ(errorOf([&] { fitNumber(dec(f.v), f.p, f.s); }),
                      "ORA-01438: value larger than specified precision allowed for this column")
                << f.v << " " << f.p << "," << f.s;
        }
    }
    // Rounding at the fourth digit carries upward: 1234|567 becomes 1235000.
    EXPECT_EQ(fitFloat(dec("1234567"), 10).toString(), "1235000"); // 4 decimal digits
}

TEST(OraNumber, FormatModels)
{
    struct Case
    {
        const char *v;
        const char *fmt;
        const char *expected;
    };
    // Fixed models reserve a leading position for the sign. An integer part of zero still shows 0.
    // A value too wide for the model fills the width with # marks. FM strips padding and trailing
    // zeros but keeps the point, as 1. shows. V scales by ten per digit after it. EEEE
    // renormalises after rounding, so 9.96 becomes 1.0E+01. RN is fifteen wide and fills with #
    // past its range. The case of X sets the case of the hex digits.
    const Case cases[] = {
        {"1234.5", "9999.99", " 1234.50"},
        {"1234.5", "FM9999.99", "1234.5"},
        {"1234", "9,999", " 1,234"},
        {"123", "9,999", "   123"},
        {"1234", "9G999D99", " 1,234.00"},
        {"0.5", "9.99", "  .50"},
        {"0.5", "0.99", " 0.50"},
        {"-0.5", "0.99", "-0.50"},
        {"0", "999", "   0"},
        {"12345", "9999", "#####"},
        {"-1234", "9999MI", "1234-"},
        {"1234", "9999MI", "1234 "},
        {"-1234", "9999PR", "<1234>"},
        {"1234", "9999PR", " 1234 "},
        {"1234", "S9999", "+1234"},
        {"-1234", "S9999", "-1234"},
        {"1234", "9999S", "1234+"},
        {"1234", "$9,999", " $1,234"},
        {"-1234", "$9,999", "-$1,234"},
        {"12", "0009", " 0012"},
        {"1234.567", "9.99EEEE", " 1.23E+03"},
        {"-0.000123", "9.9EEEE", "-1.2E-04"},
        {"1", "FM99.99", "1."},
        {"0.1", "FM990.00", "0.10"},
        {"1", "99V99", "  100"},
        {"0", "B999", "    "},
        {"255", "FMXX", "FF"},
        {"255", "FMxxxx", "ff"},
        {"-0.001", "9.99", "  .00"},
        {"1234", "TM", "1234"},
        {"1e-100", "9.9EEEE", " 1.0E-100"},
        {"1234", "C9999", " USD1234"},
        {"1994", "RN", "        MCMXCIV"},
        {"14", "FMrn", "xiv"},
        {"4000", "RN", "###############"},
        {"9.96", "9.9EEEE", " 1.0E+01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumberModel(dec(c.v), c.fmt), c.expected) << c.v << " / " << c.fmt;
    // Rejected models include letters, two points, S in the middle, MI before a digit, and X mixed
    // with a decimal point.
    for (const char *bad : {"ABC", "9.9.9", "99S9", "9MI9", "X.X"})
        EXPECT_EQ(errorOf([&] { formatNumberModel(dec("1"), bad); }),
                  "ORA-01481: invalid number format model")
            << bad;

    struct Parse
    {
        const char *text;
        const char *fmt;
        const char *expected;
    };
    // Parsing undoes each element: group separators, the currency sign, a trailing MI, angle
    // brackets, hex digits, surrounding spaces and an exponent.
    const Parse parses[] = {
        {"1,234.50", "9,999.99", "1234.5"},
        {"$1,234", "$9,999", "1234"},
        {"1234-", "9999MI", "-1234"},
        {"<12>", "99PR", "-12"},
        {"FF", "XX", "255"},
        {" -12.5 ", "99.9", "-12.5"},
        {"1.5E+03", "9.9EEEE", "1500"},
    };
    for (const Parse &p : parses)
        EXPECT_EQ(parseNumberModel(p.text, p.fmt).toString(), p.expected) << p.text;
    // Against 999, a fourth digit, a letter and a point the model lacks all raise ORA-01722.
    for (const char *bad : {"12345", "12a", "1.5"})
        EXPECT_EQ(errorOf([&] { parseNumberModel(bad, "999"); }), "ORA-01722: invalid number")
            << bad;
}

// Whatever the text and the model, the answer is a value or an Oracle error: a crash,
// or any other exception escaping (which the test framework reports as a failure),
// fails this test. It has no assertion of its own on purpose.
TEST(OraValueRobustness, OddInputsGiveAValueOrAnOracleErrorOnly)
{
    // The texts mix numbers, dates, out-of-range fields, multibyte UTF-8 and bytes that are not
    // valid UTF-8.
    const char *texts[] = {"",
                           " ",
                           "-",
                           "+",
                           ".",
                           "\"",
                           "9999999999999999999999",
                           "31-FEB-2003",
                           "2003/05/03 25:61:61",
                           "-4713-01-01",
                           "1e-200",
                           "<>",
                           "$",
                           "日本",
                           "\xff\xfe",
                           "00",
                           "0x1F",
                           "12,34.5-",
                           "AM PM",
                           "--1"};
    // The formats mix date and number elements, unterminated quotes, stacked FM, and elements with
    // no digits around them.
    const char *formats[] = {"",          "\"",     "YYYY\"", "FM",        "FMFM",
                             "TH",        "DDTHSP", "9",      "99.99EEEE", "S9MI",
                             "X",         "0X",     "$$",     "V9",        "9V",
                             "RM",        "SSSSS",  "J",      "IYYY",      "YYYY-MM-DD HH24:MI:SS",
                             "DD-MON-RR", "B9G9D9", "日本"};
    for (const char *t : texts) {
        Decimal d;
        // The return value is ignored. d feeds formatNumberModel for every format, whether or not
        // the text parsed.
        parseNumber(t, d);
        for (const char *f : formats) {
            // Each call gets its own try, so one throwing never skips the others. 20 texts times
            // 23 formats times 4 steps makes 1840 calls. formatDate uses kSample rather than the
            // text, so it repeats the same 23 formats once per text.
            for (int step = 0; step < 4; ++step) {
                try {
                    switch (step) {
                    case 0:
                        parseDate(t, f, kToday);
                        break;
                    case 1:
                        formatDate(kSample, f);
                        break;
                    case 2:
                        parseNumberModel(t, f);
                        break;
                    default:
                        formatNumberModel(d, f);
                        break;
                    }
                } catch (const vxsim::OraError &) {
                }
            }
        }
    }
}
