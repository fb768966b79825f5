// The ora_* SQLite functions, called through an in-memory connection.
#include "engine.h"
#include "values/orafuncs.h"
#include "values/oravalue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

using namespace vxsim::ora;

namespace {

// Each test opens its own in-memory SQLite database and registers the ora_* functions with the
// address of m_ctx; SessionDateFormatApplies changes m_ctx after registration and expects the
// functions to see the change.
class OraFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        // These are the values SessionValues expects back: SCOTT from ora_user, 42 from ora_uid
        // and 7 for the session id.
        m_ctx.user = "SCOTT";
        m_ctx.uid = 42;
        m_ctx.sid = 7;
        registerFunctions(m_db, &m_ctx);
    }
    // sqlite3_close accepts a null handle, so teardown holds even when the open failed.
    void TearDown() override { sqlite3_close(m_db); }

    // The single value of `SELECT expr`: "<null>", the text, the number in
    // Oracle's text form, or the error message.
    std::string eval(const std::string &expr)
    {
        sqlite3_stmt *st = nullptr;
        // Prepending SELECT lets a case carry its own FROM and WHERE, as the aggregate cases do;
        // only the first column of the first row is read.
        const std::string sql = "SELECT " + expr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("prepare: ") + sqlite3_errmsg(m_db);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_NULL:
                out = "<null>";
                break;
            case SQLITE_INTEGER:
                out = formatNumber(int64_t(sqlite3_column_int64(st, 0)));
                break;
            case SQLITE_FLOAT:
                out = formatNumber(sqlite3_column_double(st, 0));
                break;
            default:
                // Text and blobs land here; column_text is called before column_bytes, the order
                // SQLite documents for getting the byte count of the converted text.
                out.assign(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                           size_t(sqlite3_column_bytes(st, 0)));
            }
        } else {
            // A function that raises an error makes the step fail, so the ORA- message the cases
            // expect comes from sqlite3_errmsg.
            out = sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(st);
        return out;
    }

    struct Case
    {
        const char *expr;
        const char *expected;
    };
    // EXPECT rather than ASSERT lets every case run after a failure, and the failing expression is
    // printed with it.
    template <size_t N> void check(const Case (&cases)[N])
    {
        for (const Case &c : cases)
            EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
    }

    sqlite3 *m_db = nullptr;
    FunctionContext m_ctx;
};

constexpr const char *kSample = "'2003-05-03 14:05:09'";

} // namespace

// Dates come back in the canonical YYYY-MM-DD HH24:MI:SS text and print as DD-MON-RR by default;
// an empty string counts as NULL; ora_num_text drops leading and trailing zeros, so -0.250 gives
// -.25; '9,999.99' leaves a leading blank for the sign, and 12345 is too wide for '9999', giving
// five # signs.
TEST_F(OraFunctions, Conversions)
{
    const std::string d = kSample;
    const Case cases[] = {
        {"ora_to_char_date('2003-05-03 14:05:09','yyyy/MM/dd hh24:mi:ss')", "2003/05/03 14:05:09"},
        {"ora_to_char_date('2003-05-03 14:05:09')", "03-MAY-03"},
        {"ora_to_char_date(NULL)", "<null>"},
        {"ora_to_char_date('2003-05-03 14:05:09', NULL)", "<null>"},
        {"ora_to_date('2003/05/03 14:05:09','yyyy/MM/dd hh24:mi:ss')", "2003-05-03 14:05:09"},
        {"ora_to_date('03-MAY-03')", "2003-05-03 00:00:00"},
        {"ora_to_date(20030503, 'YYYYMMDD')", "2003-05-03 00:00:00"},
        {"ora_to_date('')", "<null>"},
        {"ora_to_date('2003/02/30','yyyy/mm/dd')", "ORA-01839: date not valid for month specified"},
        {"ora_text_to_date('03-MAY-03')", "2003-05-03 00:00:00"},
        {"ora_text_to_date('2003-05-03')", "ORA-01843: not a valid month"},
        {"ora_num_text(0.5)", ".5"},
        {"ora_num_text('-0.250')", "-.25"},
        {"ora_num_text(100)", "100"},
        {"ora_num_text(1e27)", "1000000000000000000000000000"},
        {"ora_num_text('999999999999999999999999999')", "999999999999999999999999999"},
        {"ora_num_text(NULL)", "<null>"},
        {"ora_to_char_num(1234.5, '9,999.99')", " 1,234.50"},
        {"ora_to_char_num(-0.5)", "-.5"},
        {"ora_to_char_num(12345, '9999')", "#####"},
        {"ora_to_char(0.25)", ".25"},
        {"ora_to_char('2003-05-03 14:05:09', 'DD/MM')", "03/05"},
        {"ora_to_char('abc')", "abc"},
        {"ora_to_number('1,234.50','9,999.99')", "1234.5"},
        {"ora_to_number('abc')", "ORA-01722: invalid number"},
        {"ora_to_number(' 12 ')", "12"},
        {"ora_text_to_num('1e3')", "1000"},
        {"ora_text_to_num('')", "<null>"},
        {"ora_num_text(ora_text_to_num('12345678901234567890.123'))", "12345678901234567890.123"},
    };
    check(cases);
}

// NULL joins as empty text and an all-empty result is NULL; numbers join in their Oracle text
// form; a date made by ora_to_date joins in the default format, while text that merely looks like
// a date stays as written; the blob x'0aff' joins as uppercase hex; sysdate's text is 9
// characters, the length of DD-MON-RR.
TEST_F(OraFunctions, ConcatTreatsNullAsEmpty)
{
    const Case cases[] = {
        {"ora_concat('a', NULL)", "a"},
        {"ora_concat(NULL, NULL)", "<null>"},
        {"ora_concat('', '')", "<null>"},
        {"ora_concat('x', 0.5)", "x.5"},
        {"ora_concat('n=', 10, '/', -1.25)", "n=10/-1.25"},
        {"ora_concat(ora_to_date('2003-05-03','yyyy-mm-dd'), '!')", "03-MAY-03!"},
        {"ora_concat('2003-05-03 00:00:00', '!')", "2003-05-03 00:00:00!"}, // plain text
        {"ora_concat(x'0aff', '')", "0AFF"},
        {"ora_length(ora_sysdate())", "9"},
    };
    check(cases);
}

// Once nlsDateFormat is set, date text is formatted and parsed with it, including the text input
// of ora_date_add, while results keep the canonical form.
TEST_F(OraFunctions, SessionDateFormatApplies)
{
    m_ctx.nlsDateFormat = "yyyy/MM/dd hh24:mi:ss";
    EXPECT_EQ(eval("ora_to_char_date('2003-05-03 14:05:09')"), "2003/05/03 14:05:09");
    EXPECT_EQ(eval("ora_to_date('2003/05/04 00:00:00')"), "2003-05-04 00:00:00");
    EXPECT_EQ(eval("ora_date_add('2003/05/04 00:00:00', 1)"), "2003-05-05 00:00:00");
}

// Date arithmetic is in days: 1.0/24 adds one hour, a one-hour difference prints as 1/24 to 40
// significant digits, and noon to the next midnight is -.5; rounding at 14:05 goes up to the next
// midnight, and a number where a date is expected raises ORA-00932.
TEST_F(OraFunctions, DateFunctions)
{
    // ADD_MONTHS clamps 31 January to 28 February and truncates 1.9 to 1; MONTHS_BETWEEN of 2 Feb
    // and 1 Jan 1995 is one month plus 1/31, about 1.03225806, but two month ends give exactly 1;
    // 2004's February ends on the 29th; from Saturday 3 May the next Monday is 5 May; the 'D' tag
    // makes GREATEST and LEAST compare as dates, parsing 04-MAY-03 by the default format.
    const Case cases[] = {
        {"ora_date_add('2003-05-03 14:05:09', 1.0/24)", "2003-05-03 15:05:09"},
        {"ora_date_add('2003-05-03 14:05:09', -1)", "2003-05-02 14:05:09"},
        {"ora_date_add(NULL, 1)", "<null>"},
        {"ora_date_add('2003-05-03 14:05:09', 'x')", "ORA-01722: invalid number"},
        {"ora_date_add(5, 1)", "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
        {"ora_date_diff('2003-05-04 00:00:00','2003-05-03 00:00:00')", "1"},
        {"ora_num_text(ora_date_diff('2003-05-03 01:00:00','2003-05-03 00:00:00'))",
         ".0416666666666666666666666666666666666667"},
        {"ora_date_diff('2003-05-03 12:00:00','2003-05-04 00:00:00')", "-.5"},
        {"ora_round_date('2003-05-03 14:05:09')", "2003-05-04 00:00:00"},
        {"ora_trunc_date('2003-05-03 14:05:09', 'MM')", "2003-05-01 00:00:00"},
        {"ora_trunc_date('2003-05-03 14:05:09', 'xx')", "ORA-01821: date format not recognized"},
        {"ora_add_months('2003-01-31 10:00:00', 1)", "2003-02-28 10:00:00"},
        {"ora_add_months('2003-01-31 10:00:00', 1.9)", "2003-02-28 10:00:00"},
        {"ora_round_num(ora_months_between('1995-02-02 00:00:00','1995-01-01 00:00:00'), 8)",
         "1.03225806"},
        {"ora_months_between('2003-03-31 00:00:00','2003-02-28 00:00:00')", "1"},
        {"ora_last_day('2004-02-10 00:00:00')", "2004-02-29 00:00:00"},
        {"ora_next_day('2003-05-03 00:00:00','MONDAY')", "2003-05-05 00:00:00"},
        {"ora_next_day('2003-05-03 00:00:00','Someday')", "ORA-01846: not a valid day of the week"},
        {"ora_extract('YEAR', '2003-05-03 14:05:09')", "2003"},
        {"ora_extract('month', '2003-05-03 14:05:09')", "5"},
        {"ora_extract('HOUR', '2003-05-03 14:05:09')",
         "ORA-30076: invalid extract field for extract source"},
        {"ora_greatest('D', '2003-05-03 00:00:00', '2003-05-04 00:00:00', '2003-05-01 00:00:00')",
         "2003-05-04 00:00:00"},
        {"ora_least('D', '2003-05-03 00:00:00', '04-MAY-03')", "2003-05-03 00:00:00"},
    };
    check(cases);
    DateTime now;
    // SYSDATE changes from run to run, so only its canonical shape is checked.
    EXPECT_TRUE(parseCanonical(eval("ora_sysdate()"), now));
}

// Lengths count characters, so each of 日本語 counts one; the pad text repeats and is cut, so 'xy' to
// fill 3 gives 'xyx'; a length of 0 or less, or any NULL argument, gives NULL; a number is padded
// as its text; LTRIM and RTRIM take their second argument as a set of characters, blank-only input
// trims to NULL, and ora_trim_ex insists on a single trim character.
TEST_F(OraFunctions, PaddingAndTrimming)
{
    const Case cases[] = {
        {"ora_rpad('ab', 5) || '|'", "ab   |"},
        {"ora_rpad('abcdef', 3)", "abc"},
        {"ora_lpad('7', 3, '0')", "007"},
        {"ora_lpad('ab', 5, 'xy')", "xyxab"},
        {"ora_lpad('ab', 0)", "<null>"},
        {"ora_lpad('ab', -1)", "<null>"},
        {"ora_rpad(NULL, 3)", "<null>"},
        {"ora_rpad('ab', NULL)", "<null>"},
        {"ora_rpad('ab', 4, NULL)", "<null>"},
        {"ora_lpad('日本', 3, '*')", "*日本"},
        {"ora_rpad('日本語', 2)", "日本"},
        {"ora_lpad(12, 4)", "  12"},
        {"ora_rtrim('xaxx', 'x')", "xa"},
        {"ora_ltrim('  a ') || '|'", "a |"},
        {"ora_rtrim('   ')", "<null>"},
        {"ora_ltrim('xyxzab', 'xyz')", "ab"},
        {"ora_rtrim('日本語語', '語')", "日本"},
        {"ora_trim('  a  ')", "a"},
        {"ora_trim_ex('LEADING', '0', '00120')", "120"},
        {"ora_trim_ex('TRAILING', '0', '00120')", "0012"},
        {"ora_trim_ex('BOTH', 'x', 'xxaxx')", "a"},
        {"ora_trim_ex('BOTH', 'ab', 'x')", "ORA-30001: trim set should have only one character"},
        {"ora_trim_ex('BOTH', NULL, 'x')", "<null>"},
    };
    check(cases);
}

// SUBSTR treats position 0 as 1, counts a negative one from the end, truncates 1.9 to 1 and gives
// NULL past either end or for length 0; 'OR' occurs at 2, 5 and 14 in 'CORPORATE FLOOR', so from 3
// the second match is 14 and backward from -3 it is 2; matches may overlap, so 'aa' occurs twice
// in 'aaa'.
TEST_F(OraFunctions, CharacterFunctions)
{
    // LENGTHB counts UTF-8 bytes, three for each of the three characters; 12.5 has length 4 as
    // text; REPLACE with no or a NULL replacement removes the search text, and TRANSLATE drops
    // characters with no counterpart; ASCII of 'あい' reads only the first character and returns the
    // number CHR maps to あ.
    const Case cases[] = {
        {"ora_upper('aBc日')", "ABC日"},
        {"ora_lower('aBC')", "abc"},
        {"ora_initcap('hello wORLD-foo 2nd')", "Hello World-Foo 2nd"},
        {"ora_upper(NULL)", "<null>"},
        {"ora_substr('abcdef', 2, 3)", "bcd"},
        {"ora_substr('abcdef', -2)", "ef"},
        {"ora_substr('abcdef', 0, 2)", "ab"},
        {"ora_substr('abcdef', 7)", "<null>"},
        {"ora_substr('abcdef', 2, 0)", "<null>"},
        {"ora_substr('abcdef', -7)", "<null>"},
        {"ora_substr('abcdef', 5, 10)", "ef"},
        {"ora_substr('日本語', 2, 1)", "本"},
        {"ora_substr('日本語', -1)", "語"},
        {"ora_substr('abc', 1.9)", "abc"},
        {"ora_substr(12345, 2, 2)", "23"},
        {"ora_instr('CORPORATE FLOOR','OR', 3, 2)", "14"},
        {"ora_instr('CORPORATE FLOOR','OR', -3, 2)", "2"},
        {"ora_instr('CORPORATE FLOOR','OR')", "2"},
        {"ora_instr('aaa','aa', 1, 2)", "2"},
        {"ora_instr('abc','d')", "0"},
        {"ora_instr('abc','b', 0)", "0"},
        {"ora_instr('日本語本','本', 3)", "4"},
        {"ora_instr('abc', NULL)", "<null>"},
        {"ora_instr('abc','b', 1, 0)", "ORA-01428: argument '0' is out of range"},
        {"ora_length('日本語')", "3"},
        {"ora_lengthb('日本語')", "9"},
        {"ora_length('')", "<null>"},
        {"ora_length(12.5)", "4"},
        {"ora_replace('JACK and JUE','J','BL')", "BLACK and BLUE"},
        {"ora_replace('abc','b')", "ac"},
        {"ora_replace('abc',NULL,'x')", "abc"},
        {"ora_replace('b','b')", "<null>"},
        {"ora_replace(NULL,'b')", "<null>"},
        {"ora_translate('2KRW229','0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ',"
         "'9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX')",
         "9XXX999"},
        {"ora_translate('abc','ab','x')", "xc"},
        {"ora_translate('abc','abc',NULL)", "<null>"},
        {"ora_chr(65)", "A"},
        {"ora_chr(14909826)", "あ"},
        {"ora_ascii('A')", "65"},
        {"ora_ascii('あい')", "14909826"},
        {"ora_greatest('S', 'b', 'a', 'c')", "c"},
        {"ora_least('S', 'b', 'a', 'c')", "a"},
        {"ora_least('S', 'b', NULL)", "<null>"},
    };
    check(cases);
}

// Matching is case-sensitive, _ takes one whole character even when multi-byte, and %_ needs at
// least one character after the prefix; an escape must be one character, and escaping b is
// refused; an empty subject or a NULL pattern gives NULL rather than 0.
TEST_F(OraFunctions, LikeIsCaseSensitive)
{
    const Case cases[] = {
        {"ora_like('ABC','A%')", "1"},
        {"ora_like('abc','A%')", "0"},
        {"ora_like('ORACLE9i','%ORACLE%')", "1"},
        {"ora_like('A_C','A\\_C','\\')", "1"},
        {"ora_like('ABC','A\\_C','\\')", "0"},
        {"ora_like('100%','100!%','!')", "1"},
        {"ora_like('日本語','日_語')", "1"},
        {"ora_like('日本語','日_')", "0"},
        {"ora_like('abcbc','%bc')", "1"},
        {"ora_like('xaybzc','%a%b%c')", "1"},
        {"ora_like('ab','a%_')", "1"},
        {"ora_like('a','a%_')", "0"},
        // Many wildcards over a long text stay linear per unit.
        {"ora_like(ora_rpad('a', 20000, 'a'), '%a%a%a%a%a%a%a%a%a%a%a%a%b')", "0"},
        {"ora_like('', '%')", "<null>"},
        {"ora_like('abc', NULL)", "<null>"},
        {"ora_like('x','a\\b','\\')",
         "ORA-01424: missing or illegal character following the escape character"},
        {"ora_like('x','a','ab')",
         "ORA-01425: escape character must be character string of length 1"},
    };
    // Afterwards, of 'SCOTT', 'scott' and 'SCOTTY' only the two upper-case rows match 'SCOTT%',
    // giving a count of 2.
    check(cases);
    // The pattern compiled once per statement serves every row.
    EXPECT_EQ(eval("count(*) FROM (SELECT 'SCOTT' n UNION ALL SELECT 'scott' UNION ALL "
                   "SELECT 'SCOTTY') WHERE ora_like(n, 'SCOTT%')"),
              "2");
}

// Rounding is decimal and half away from zero, so -2.5 goes to -3 and 2.675 to 2.68; TRUNC goes
// toward zero; MOD takes the dividend's sign and returns the dividend for divisor 0; a negative
// base with a fractional exponent or a negative SQRT argument raises ORA-01428; ABS of the
// smallest 64-bit integer goes past the 64-bit range.
TEST_F(OraFunctions, NumberFunctions)
{
    // ora_check_number(value, precision, scale) rounds to the scale and then checks the digits
    // left of the point: 1234.5 at (5, 2) needs 4 where 3 are allowed and fails, 12345 at scale -2
    // rounds to 12300, and a NULL precision only rounds.
    const Case cases[] = {
        {"ora_round_num(15.193, 1)", "15.2"},
        {"ora_round_num(15.193, -1)", "20"},
        {"ora_round_num('1.5')", "2"},
        {"ora_round_num(-2.5)", "-3"},
        {"ora_round_num(2.675, 2)", "2.68"}, // decimal, not binary, rounding
        {"ora_round_num(15, NULL)", "<null>"},
        {"ora_trunc_num(15.79, 1)", "15.7"},
        {"ora_trunc_num(15.79)", "15"},
        {"ora_trunc_num(-1.5)", "-1"},
        {"ora_trunc_num(1234, -2)", "1200"},
        {"ora_mod(11, 4)", "3"},
        {"ora_mod(-11, 4)", "-3"},
        {"ora_mod(11, 0)", "11"},
        {"ora_mod(11.5, 2)", "1.5"},
        {"ora_power(2, 10)", "1024"},
        {"ora_power(2, -1)", ".5"},
        {"ora_num_text(ora_power(10, 30))", "1000000000000000000000000000000"},
        {"ora_power(-8, 1.0/3)", "ORA-01428: argument '-8' is out of range"},
        {"ora_power(4, 0.5)", "2"},
        {"ora_sqrt(16)", "4"},
        {"ora_num_text(ora_sqrt(2))", "1.41421356237309504880168872420969807857"},
        {"ora_sqrt(-1)", "ORA-01428: argument '-1' is out of range"},
        {"ora_sign(-3)", "-1"},
        {"ora_sign('0')", "0"},
        {"ora_abs(-2.5)", "2.5"},
        {"ora_abs(-9223372036854775808)", "9223372036854775808"},
        {"ora_ceil(1.2)", "2"},
        {"ora_ceil(-1.2)", "-1"},
        {"ora_floor(-1.2)", "-2"},
        {"ora_floor(NULL)", "<null>"},
        {"ora_check_number(123.456, 5, 2)", "123.46"},
        {"ora_check_number(1234.5, 5, 2)",
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"ora_check_number(99999, 5)", "99999"},
        {"ora_check_number(100000, 5)",
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"ora_check_number(12345, 3, -2)", "12300"},
        {"ora_check_number(7.25, NULL, NULL)", "7.25"},
        {"ora_check_number(7.25, NULL, 1)", "7.3"},
        {"ora_check_number('1.5', 2)", "2"},
        {"ora_check_number('abc', 2)", "ORA-01722: invalid number"},
        {"ora_check_number(1234567, 10, -127)", "1235000"},
        {"ora_check_number(NULL, 2)", "<null>"},
    };
    check(cases);
}

// Sums, products and quotients are exact decimals, so 0.1 + 0.2 is .3 and results past 64 bits or
// 27 nines carry on; date plus number is a date, date minus date a day count, and date plus date
// is refused; ora_num_cmp gives -1, 0 or 1 by numeric value, so '10' beats 9 and '1.0' equals 1;
// the 'N' tag makes GREATEST and LEAST numeric.
TEST_F(OraFunctions, ExactArithmetic)
{
    const Case cases[] = {
        {"ora_add('0.1', '0.2')", ".3"},
        {"ora_add(0.1, 0.2)", ".3"},
        {"ora_add(9223372036854775807, 1)", "9223372036854775808"},
        {"ora_add('999999999999999999999999999', 1)", "1000000000000000000000000000"},
        {"ora_sub(5, 7)", "-2"},
        {"ora_mul('1.5', 2)", "3"},
        {"ora_mul(4294967296, 4294967296)", "18446744073709551616"},
        {"ora_div(1, 3)", "0.3333333333333333333333333333333333333333"},
        {"ora_div(6, 3)", "2"},
        {"ora_div(7, 2)", "3.5"},
        {"ora_div(1, 0)", "ORA-01476: divisor is equal to zero"},
        {"ora_div('1.5', 0)", "ORA-01476: divisor is equal to zero"},
        {"ora_add(NULL, 1)", "<null>"},
        {"ora_add('x', 1)", "ORA-01722: invalid number"},
        {"ora_add('2003-05-03 14:05:09', 1)", "2003-05-04 14:05:09"},
        {"ora_sub('2003-05-04 00:00:00','2003-05-03 12:00:00')", ".5"},
        {"ora_add('2003-05-04 00:00:00','2003-05-03 12:00:00')",
         "ORA-00975: date + date not allowed"},
        {"ora_num_cmp('10', 9)", "1"},
        {"ora_num_cmp('1.0', 1)", "0"},
        {"ora_num_cmp(0.5, '0.75')", "-1"},
        {"ora_num_cmp(NULL, 1)", "<null>"},
        {"ora_greatest('N', 1, '2.5', 2)", "2.5"},
        {"ora_least('N', 3, 10, '-1')", "-1"},
        {"ora_greatest('N', 1, NULL)", "<null>"},
        {"ora_greatest('N', 'x', 1)", "ORA-01722: invalid number"},
    };
    check(cases);
}

// Under ORA_CHAR, trailing blanks are ignored, so 'ab  ' equals 'ab' and 'ab' is not below 'ab ',
// while a leading blank still counts.
TEST_F(OraFunctions, CharComparisonIgnoresTrailingBlanks)
{
    const Case cases[] = {
        {"'ab  ' = 'ab' COLLATE ORA_CHAR", "1"},
        {"'ab' < 'ab ' COLLATE ORA_CHAR", "0"},
        {"'ab ' < 'abc' COLLATE ORA_CHAR", "1"},
        {"' ab' = 'ab' COLLATE ORA_CHAR", "0"},
    };
    check(cases);
}

// USERENV and SYS_CONTEXT keys match regardless of case; an unknown USERENV key raises ORA-02003,
// while an unknown context namespace gives NULL.
TEST_F(OraFunctions, SessionValues)
{
    const Case cases[] = {
        {"ora_userenv('SESSIONID')", "7"},
        {"ora_userenv('sessionid')", "7"},
        {"ora_userenv('TERMINAL')", "pts/0"},
        {"ora_userenv('LANGUAGE')", "AMERICAN_AMERICA.AL32UTF8"},
        {"ora_userenv('xx')", "ORA-02003: invalid USERENV parameter"},
        {"ora_user()", "SCOTT"},
        {"ora_uid()", "42"},
        {"ora_sys_context('USERENV', 'SESSION_USER')", "SCOTT"},
        {"ora_sys_context('userenv', 'sessionid')", "7"},
        {"ora_sys_context('USERENV', 'NLS_DATE_FORMAT')", "DD-MON-RR"},
        {"ora_sys_context('MY_CTX', 'X')", "<null>"},
        {"ora_sys_context('USERENV', 'NOPE')", "ORA-02003: invalid USERENV parameter"},
    };
    check(cases);
}

// NULL inputs are skipped and no rows gives NULL; text is read as a number, so '10' is the max
// over 9 and 9.5 and 'x' raises ORA-01722; sums past the 64-bit range stay exact.
TEST_F(OraFunctions, ExactAggregates)
{
    // In the windowed cases each row's frame gives: ROWS 1 PRECEDING sums 1, 1+2, 2+3, 3+4;
    // ora_max_over sees (10), (10, 9), (9, NULL), (NULL, 9.5), (9.5, 2) and skips the NULL;
    // ora_min_over over three rows sees 3, then the min of 3 and 1, then 1 twice more, then 2 from
    // (2, 5, 4).
    const Case cases[] = {
        // 1000 times 0.01 is exactly 10, not 9.99999999999983.
        {"ora_sum(0.01) FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
         "WHERE n < 1000) SELECT n FROM r)",
         "10"},
        {"ora_sum(v) FROM (SELECT 9223372036854775807 v UNION ALL SELECT 1)",
         "9223372036854775808"},
        {"ora_sum(v) FROM (SELECT '0.1' v UNION ALL SELECT NULL UNION ALL SELECT 2)", "2.1"},
        {"ora_sum(v) FROM (SELECT NULL v)", "<null>"},
        {"ora_sum(v) FROM (SELECT 1 v) WHERE v > 1", "<null>"},
        {"ora_avg(v) FROM (SELECT 1 v UNION ALL SELECT 2)", "1.5"},
        {"ora_num_text(ora_avg(v)) FROM (SELECT 1 v UNION ALL SELECT 2 UNION ALL SELECT 2)",
         "1.66666666666666666666666666666666666667"},
        {"ora_max(v) FROM (SELECT '10' v UNION ALL SELECT 9 UNION ALL SELECT 9.5)", "10"},
        {"ora_min(v) FROM (SELECT '10' v UNION ALL SELECT 9 UNION ALL SELECT 9.5)", "9"},
        {"ora_sum(v) FROM (SELECT 'x' v)", "ORA-01722: invalid number"},
        // A moving frame removes rows through the inverse step.
        {"group_concat(s, ',') FROM (SELECT ora_sum(v) OVER (ORDER BY v ROWS BETWEEN 1 "
         "PRECEDING AND CURRENT ROW) s FROM (SELECT 1 v UNION ALL SELECT 2 UNION ALL SELECT 3 "
         "UNION ALL SELECT 4))",
         "1,3,5,7"},
        {"group_concat(m, ',') FROM (SELECT ora_max_over(v) OVER (ORDER BY n ROWS BETWEEN 1 "
         "PRECEDING AND CURRENT ROW) m FROM (SELECT 1 n, '10' v UNION ALL SELECT 2, 9 UNION ALL "
         "SELECT 3, NULL UNION ALL SELECT 4, 9.5 UNION ALL SELECT 5, 2))",
         "10,10,9,9.5,9.5"},
        {"group_concat(m, ',') FROM (SELECT ora_min_over(v) OVER (ORDER BY n ROWS BETWEEN 2 "
         "PRECEDING AND CURRENT ROW) m FROM (SELECT 1 n, 3 v UNION ALL SELECT 2, 1 UNION ALL "
         "SELECT 3, 2 UNION ALL SELECT 4, 5 UNION ALL SELECT 5, 4))",
         "3,1,1,1,2"},
        {"ora_max_over(v) FROM (SELECT '1e30' v UNION ALL SELECT 7)",
         "1000000000000000000000000000000"},
    };
    check(cases);
}
