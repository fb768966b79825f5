// Oracle date format models: TO_CHAR and TO_DATE of dates.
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

// ---- date format models --------------------------------------------------------------

namespace {

// One value per format element that parseFormat recognises; Literal covers both runs of
// punctuation and quoted text, and FM and FX are switches rather than output.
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

// One parsed element. `text` keeps the element exactly as written so that applyCase can copy its
// upper, lower or capitalised form onto words. `th` and `sp` are set by the TH and SP suffixes
// after it.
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

// Pairs an element's upper-case spelling with its El value for the table scan in parseFormat.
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

// Any ASCII character that is neither a letter, a digit nor a double quote, blanks included. Bytes
// from 0x80 up are excluded so that parseFormat rejects them instead of treating them as
// separators.
bool isPunct(char c)
{
    return !isAlpha(c) && !isDigit(c) && c != '"' && static_cast<unsigned char>(c) < 0x80;
}

// Scans the model left to right. At each position it takes quoted text, a run of punctuation, or
// the first kElems entry that matches case-insensitively. For example, "DD-Mon-YYYY" gives DD,
// Literal "-", MON (text "Mon"), Literal "-", YYYY. An unclosed quote, a non-ASCII byte or letters
// that match no element all throw.
std::vector<FmtItem> parseFormat(std::string_view fmt)
{
    std::vector<FmtItem> items;
    size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c == '"') {
            // The quotes themselves are dropped; only the text between them becomes the literal.
            const size_t end = fmt.find('"', i + 1);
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
        // The first match wins, so table order matters. "MONTH" is tried before "MON"; otherwise
        // "MONTH" would parse as MON followed by a TH suffix.
        for (const ElemName &e : kElems) {
            const size_t len = std::strlen(e.name);
            if (i + len > fmt.size())
                continue;
            bool match = true;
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
            // Two rounds accept TH and SP in either order (DDTHSP, DDSPTH), each at most once.
            // Only TH's spelling is kept in `suffix`, for the case of "st", "nd" and so on. The
            // suffixes are accepted after any element matched here.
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
        if (!found)
            throw oraError(1821);
    }
    return items;
}

// The session's date format is the same for every row: keep the last one parsed.
const std::vector<FmtItem> &cachedFormat(std::string_view fmt)
{
    // thread_local, so each thread caches its own last model. The returned reference stays valid
    // only until the same thread asks for a different model. `valid` is cleared before parsing, so
    // a throw from parseFormat forces the next call to parse again.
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
    // The first two letters of the pattern pick the rule. A lower-case first letter lowers every
    // letter. An upper-case first letter with a lower-case second capitalises. Two upper-case
    // letters leave the upper-case word as given. For example, pattern "Mon" has letters M and o,
    // so "JANUARY" becomes "January".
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

// Writes the sign first, then zero padding up to `width` when `fill` is on, then the digits; the
// width counts digits only. For example, v = -5, width 2, fill gives "-05"; with fill off it gives
// "-5".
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
    // Recurses by range: under 20 from the table, tens joined by a hyphen, then hundreds,
    // thousands and millions. For example, 45 gives "FORTY-FIVE" and 2003 gives "TWO" + "
    // THOUSAND" + " THREE".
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
    // Only the word after the last blank or hyphen is changed. It comes from the irregular table;
    // otherwise a final Y becomes IETH, and anything else gets TH. For example, 23 →
    // "TWENTY-THREE" → "TWENTY-THIRD", 20 → "TWENTIETH", 4 → "FOURTH".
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
    // Runs applyCase on the probe "AB" to learn which of the three rules the pattern selects. "AB"
    // keeps upper case. "ab" lowers every letter. "Ab" raises the first letter of each word, where
    // any non-letter (blank or hyphen) starts a new word, giving "Twenty-Third".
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
    // Splits the year into hundreds and the last two digits. 1998 → "NINETEEN NINETY-EIGHT", 1900
    // → "NINETEEN HUNDRED", 1905 → "NINETEEN OH-FIVE", 2010 → "TWENTY TEN". 2003 and 2000 fall
    // into the millennium case and are spelled whole ("TWO THOUSAND THREE"). A year under 100 is
    // spelled as a plain number.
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

const char *ordinalSuffix(int64_t v)
{
    // 11, 12 and 13 (also 111, 212 and so on) take TH; otherwise the last digit decides. For
    // example, 21 → ST, 112 → TH.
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

// The value of an element that stands for a number, and its width; false for the
// elements written as words, literals and the FM and FX switches.
bool elementNumber(const FmtItem &it, const DateTime &d, int64_t &num, int &width)
{
    // Years are taken without sign; the sign or blank for SYYYY and SCC is written by formatDate.
    // `width` is the zero-fill width used by appendNumber.
    const int absYear = d.year < 0 ? -d.year : d.year;
    switch (it.el) {
    case El::SYYYY:
        num = absYear;
        width = 4;
        return true;
    case El::YYYY:
    case El::RRRR:
        num = absYear;
        width = 4;
        return true;
    case El::YYY:
        num = absYear % 1000;
        width = 3;
        return true;
    case El::YY:
    case El::RR:
        num = absYear % 100;
        width = 2;
        return true;
    case El::Y:
        num = absYear % 10;
        width = 1;
        return true;
    case El::IYYY:
    case El::IYY:
    case El::IY:
    case El::I: {
        int iy = 0, w = 0;
        isoWeek(d, iy, w);
        // The ISO year loses its sign; narrower elements keep only the last 3, 2 or 1 digits.
        iy = iy < 0 ? -iy : iy;
        width = it.el == El::IYYY ? 4 : it.el == El::IYY ? 3 : it.el == El::IY ? 2 : 1;
        num = width == 4 ? iy : iy % (width == 3 ? 1000 : width == 2 ? 100 : 10);
        return true;
    }
    case El::SCC:
        [[fallthrough]];
    case El::CC:
        // A century begins at year 1 of its hundred. For example, 2000 → 20 and 2001 → 21.
        num = (absYear - 1) / 100 + 1;
        width = 2;
        return true;
    case El::MM:
        num = d.month;
        width = 2;
        return true;
    case El::DDD:
        num = dayOfYear(d);
        width = 3;
        return true;
    case El::DD:
        num = d.day;
        width = 2;
        return true;
    case El::D:
        num = dayOfWeek(d);
        width = 1;
        return true;
    case El::J:
        num = julianDay(d);
        width = 7;
        return true;
    case El::HH:
    case El::HH12:
        // A twelve-hour clock has no zero: hour 0 → 12, 13 → 1, 12 → 12.
        num = d.hour % 12 == 0 ? 12 : d.hour % 12;
        width = 2;
        return true;
    case El::HH24:
        num = d.hour;
        width = 2;
        return true;
    case El::MI:
        num = d.minute;
        width = 2;
        return true;
    case El::SS:
        num = d.second;
        width = 2;
        return true;
    case El::SSSSS:
        // Seconds since midnight. For example, 13:05:09 → 46800 + 300 + 9 = 47109.
        num = d.hour * 3600 + d.minute * 60 + d.second;
        width = 5;
        return true;
    case El::Q:
        num = (d.month - 1) / 3 + 1;
        width = 1;
        return true;
    case El::WW:
        // Weeks are counted in seven-day blocks from 1 January, not by weekday. Days 1–7 are week
        // 1 and day 8 is week 2.
        num = (dayOfYear(d) - 1) / 7 + 1;
        width = 2;
        return true;
    case El::W:
        // The same seven-day blocks within the month: days 1–7 → 1, 8–14 → 2.
        num = (d.day - 1) / 7 + 1;
        width = 1;
        return true;
    case El::IW: {
        int iy = 0, w = 0;
        isoWeek(d, iy, w);
        num = w;
        width = 2;
        return true;
    }
    default:
        return false;
    }
}

// Appends an element written as words (or a literal); FM switches the fill mode.
void appendWords(const FmtItem &it, const DateTime &d, bool &fill, std::string &out)
{
    // The sign is handled separately (SYEAR below), so spelling works on the absolute year.
    const int absYear = d.year < 0 ? -d.year : d.year;
    switch (it.el) {
    case El::Literal:
        out += it.text;
        break;
    case El::FM:
        // A second FM turns padding back on. Fill controls zero padding of numbers here and blank
        // padding of the names below.
        fill = !fill;
        break;
    case El::FX:
        break;
    case El::MON:
        // The month is 1-based, so it indexes the name table at `month - 1`. Only its first three
        // letters are written.
        out += applyCase(std::string_view(kMonthNames[d.month - 1], 3), it.text);
        break;
    case El::MONTH: {
        std::string name = applyCase(kMonthNames[d.month - 1], it.text);
        // Unless FM is in effect, the name is padded with blanks to nine characters so that names
        // line up across rows.
        if (fill)
            name.resize(9, ' ');
        out += name;
        break;
    }
    case El::RM: {
        std::string name = applyCase(kRoman[d.month - 1], it.text);
        // Roman month numerals are padded to four characters unless FM is in effect.
        if (fill)
            name.resize(4, ' ');
        out += name;
        break;
    }
    case El::DY:
        out += applyCase(std::string_view(kDayNames[dayOfWeek(d) - 1], 3), it.text);
        break;
    case El::DAY: {
        std::string name = applyCase(kDayNames[dayOfWeek(d) - 1], it.text);
        if (fill)
            name.resize(9, ' ');
        out += name;
        break;
    }
    case El::AM:
    case El::PM:
        out += applyCase(d.hour < 12 ? "AM" : "PM", it.text);
        break;
    case El::AMDOT:
    case El::PMDOT:
        out += applyCase(d.hour < 12 ? "A.M." : "P.M.", it.text);
        break;
    case El::AD:
    case El::BC:
        out += applyCase(d.year < 0 ? "BC" : "AD", it.text);
        break;
    case El::ADDOT:
    case El::BCDOT:
        out += applyCase(d.year < 0 ? "B.C." : "A.D.", it.text);
        break;
    // SYEAR writes a minus for years before the era, or a blank while fill is on, then falls
    // through to spell the year like YEAR.
    case El::SYEAR:
        if (d.year < 0)
            out += '-';
        else if (fill)
            out += ' ';
        [[fallthrough]];
    case El::YEAR:
        out += caseWords(spellYear(absYear), it.text);
        break;
    default:
        break;
    }
}

} // namespace

// Parsed items are applied in order. Numeric elements go through elementNumber and are either
// spelled (SP) or written with padding and an optional ordinal suffix; everything else goes
// through appendWords. For example, "FMDD Month" on 5 January gives "5 January": FM turns fill
// off, so there is no zero and no trailing blanks.
std::string formatDate(const DateTime &d, std::string_view fmt)
{
    const std::vector<FmtItem> &items = cachedFormat(fmt);
    std::string out;
    out.reserve(fmt.size() + 8);
    bool fill = true; // FM toggles it off and on
    for (const FmtItem &it : items) {
        // A signed year or century leads with its sign, or a blank unless FM.
        if (it.el == El::SYYYY || it.el == El::SCC)
            out += d.year < 0 ? "-" : (fill ? " " : "");
        int64_t num = 0;
        int width = 0;
        if (!elementNumber(it, d, num, width)) {
            appendWords(it, d, fill, out);
            continue;
        }
        if (it.sp) {
            // SP spells the number and TH turns it into an ordinal; the case follows the element.
            // For example, DDSPTH on day 3 gives "THIRD" and ddspth gives "third".
            out += caseWords(it.th ? spellOrdinal(num) : spell(num), it.text);
        } else {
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
    // The input and the current read position; elements consume from `pos` onwards.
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

// Two-digit year by the RR rule, relative to the reference year. With 2024 (century 2000, cur 24):
// yy 10 → 2010 and yy 75 → 1975. With 2060 (cur 60): yy 10 → 2110 and yy 75 → 2075.
int rrYear(int yy, int currentYear)
{
    const int century = currentYear / 100 * 100;
    const int cur = currentYear % 100;
    if (yy < 50)
        return cur < 50 ? century + yy : century + 100 + yy;
    return cur < 50 ? century - 100 + yy : century + yy;
}

// TO_DATE's reading of one input against a format: what its elements gave so far.
struct DateReader
{
    // `r` starts from the defaults set by parseDate. The meridian, era, Julian day, day of year
    // and seconds of day are only collected here, with -1 meaning "not given". They are applied
    // after the loop because, for example, AM may follow HH in the format.
    DateInput in;
    const DateTime &reference;
    DateTime r;
    bool pm = false, hasMeridian = false, twelveHour = false, bc = false;
    int64_t julian = -1, dayOfYearValue = -1, secondsOfDay = -1;
    bool fx = false;

    // Missing digits at the very end of the input are not an error: the element keeps its default
    // and the caller stops. Missing digits anywhere else throw.
    bool number(int maxDigits, bool sign, int64_t &v, int &count)
    {
        if (!in.readNumber(maxDigits, sign, v, count)) {
            if (in.atEnd())
                return false;
            throw oraError(1858);
        }
        return true;
    }

    // Years, months and days; false for the other elements.
    bool datePart(const FmtItem &it)
    {
        int64_t v = 0;
        int count = 0;
        switch (it.el) {
        case El::SYYYY:
        case El::YYYY:
            if (!number(4, it.el == El::SYYYY, v, count))
                break;
            // Year zero and years before -4712 are rejected; four digits cap the year at 9999.
            if (v == 0 || v < -4712)
                throw oraError(1841);
            r.year = int(v);
            break;
        case El::RRRR:
        case El::RR:
            if (!number(4, false, v, count))
                break;
            // Only one- or two-digit input goes through the RR rule; "1975" read by RR stays 1975.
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
            // The missing leading digits come from the reference year. With 2024, YY "7" → 2000 +
            // 7 = 2007 and Y "9" → 2020 + 9 = 2029.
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
            // Long and short names share the same order in the two halves of the table, so `idx %
            // 12` maps both to the same month.
            r.month = idx % 12 + 1;
            break;
        }
        case El::RM: {
            static const char *const roman[12] = {"I",   "II",   "III", "IV", "V",  "VI",
                                                  "VII", "VIII", "IX",  "X",  "XI", "XII"};
            // The longest match wins, so "VIII" is read whole rather than as "V" followed by
            // leftover "III".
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
            // Stored rather than applied, because the year it belongs to may appear later in the
            // format; parseDate resolves it after the loop.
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
            // The Julian day must lie within kMinJulian..kMaxJulian; the date is derived from it
            // after the loop.
            if (v < kMinJulian || v > kMaxJulian)
                throw oraError(1854);
            julian = v;
            break;
        default:
            return false;
        }
        return true;
    }

    // Literals, times of day, the era and the switches FM and FX.
    void otherPart(const FmtItem &it)
    {
        int64_t v = 0;
        int count = 0;
        switch (it.el) {
        case El::Literal: {
            // Quoted text is matched character by character, ignoring case. A blank in the quoted
            // text that the input lacks is skipped instead of failing.
            if (it.quoted) {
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
            if (in.pos == start && !in.atEnd() && isAlpha(in.s[in.pos]))
                throw oraError(1861);
            if (fx && in.s.substr(start, in.pos - start) != it.text)
                throw oraError(1861);
            break;
        }
        case El::FM:
            break;
        case El::FX:
            // FX toggles strict mode; here it affects only the matching of unquoted separators.
            fx = !fx;
            break;
        case El::HH:
        case El::HH12:
            if (!number(2, false, v, count))
                break;
            if (v < 1 || v > 12)
                throw oraError(1849);
            r.hour = int(v);
            // Marks twelve-hour input; the hour is converted to 0–23 in parseDate once AM or PM is
            // known.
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
            // Odd indexes are the P.M. forms. Longest-first matching prefers "A.M." over "AM" when
            // the dots are present.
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
            // These elements can be written by formatDate but are refused as TO_DATE input.
            throw oraError(1820);
        default:
            break;
        }
    }
};

} // namespace

DateTime parseDate(std::string_view text, std::string_view fmt)
{
    // Uses the current date as the reference, for the default year and month and for the RR and YY
    // rules.
    return parseDate(text, fmt, now());
}

// The defaults are the reference year and month, day 1, 00:00:00. Each element is read in format
// order. End of input stops the loop, while text left after the last element throws. The collected
// parts are then applied in order: meridian, era, seconds of day (overriding HH, MI and SS), then
// the Julian day or day of year (overriding year, month and day), and finally the range checks.
DateTime parseDate(std::string_view text, std::string_view fmt, const DateTime &reference)
{
    const std::vector<FmtItem> &items = cachedFormat(fmt);
    DateReader rd{DateInput{text}, reference,
                  DateTime{reference.year, reference.month, 1, 0, 0, 0}};
    DateInput &in = rd.in;
    for (const FmtItem &it : items) {
        const size_t before = in.pos;
        in.skipBlanks();
        if (in.atEnd()) {
            // Input ended: the remaining elements keep their defaults.
            break;
        }
        if (it.el == El::Literal && !it.quoted)
            in.pos = before;
        if (!rd.datePart(it))
            rd.otherPart(it);
    }
    in.skipBlanks();
    if (!in.atEnd())
        throw oraError(1830);

    if (rd.twelveHour || rd.hasMeridian) {
        if (rd.twelveHour) {
            // For twelve-hour input, 12 AM → 0, 12 PM → 12 and 3 PM → 15; with no meridian given,
            // 12 becomes 0.
            rd.r.hour = rd.r.hour % 12 + (rd.pm ? 12 : 0);
        } else if (rd.pm && rd.r.hour < 12) {
            rd.r.hour += 12;
        }
    }
    // A BC era negates a positive year: 44 with BC gives -44.
    if (rd.bc && rd.r.year > 0)
        rd.r.year = -rd.r.year;
    if (rd.secondsOfDay >= 0) {
        rd.r.hour = int(rd.secondsOfDay / 3600);
        rd.r.minute = int(rd.secondsOfDay / 60 % 60);
        rd.r.second = int(rd.secondsOfDay % 60);
    }
    if (rd.julian >= 0) {
        const DateTime j = fromJulianDay(rd.julian);
        rd.r.year = j.year;
        rd.r.month = j.month;
        rd.r.day = j.day;
    } else if (rd.dayOfYearValue >= 0) {
        // The day of year is checked against the year's length and converted through the Julian
        // day of 1 January. For example, DDD 60 in 2024 gives 31 + 29 = Feb 29, while day 366 in
        // 2023 throws.
        const int64_t len = isLeapYear(rd.r.year) ? 366 : 365;
        if (rd.dayOfYearValue > len)
            throw oraError(1848);
        const DateTime j =
            fromJulianDay(julianDay(DateTime{rd.r.year, 1, 1, 0, 0, 0}) + rd.dayOfYearValue - 1);
        rd.r.month = j.month;
        rd.r.day = j.day;
    }
    if (rd.r.year < -4712 || rd.r.year > 9999 || rd.r.year == 0)
        throw oraError(1841);
    // The day is checked against the resolved month, so 31 April throws. A month given without a
    // day keeps day 1.
    if (rd.r.day > daysInMonth(rd.r.year, rd.r.month))
        throw oraError(1839);
    return rd.r;
}

} // namespace vxsim::ora
