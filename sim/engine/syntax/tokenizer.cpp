/*
 * Turns statement text into a token vector that always ends with an End token; the error paths
 * throw through errAt with the byte offset of the offending text. tokenize skips whitespace and
 * both comment styles, upper-cases unquoted identifiers and unquoted binds, rewrites "!=" and "^="
 * as "<>", and folds a spaced "( + )" into the single "(+)" marker. classify does not use
 * tokenize: it scans raw text for the leading word. scanBinds reads tokenize's output and keeps
 * one entry per distinct bind.
 */
#include "syntax/tokenizer.h"

#include <cctype>

namespace vxsim::sql {

namespace {

// Bytes of 0x80 and above count as letters, so multibyte UTF-8 names stay in one token; '_', '$'
// and '#' may follow but not start a name.
bool identStart(unsigned char c)
{
    return std::isalpha(c) || c >= 0x80;
}
bool identChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

} // namespace

std::string upperAscii(std::string_view s)
{
    // Only a-z change, so non-ASCII bytes pass through and the result does not depend on the C
    // locale.
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

namespace {

// A quoted literal from its opening quote: the text with doubled quotes made single,
// and the offset after the closing quote. ORA-01756 when it is not closed.
size_t scanString(std::string_view sql, size_t start, std::string &text)
{
    const size_t n = sql.size();
    // For 'it''s' the doubled quote adds one quote to text, giving it's, and the returned offset
    // is just past the final quote.
    size_t i = start + 1;
    while (i < n) {
        if (sql[i] == '\'') {
            if (i + 1 < n && sql[i + 1] == '\'') {
                text += '\'';
                i += 2;
                continue;
            }
            return i + 1;
        }
        text += sql[i++];
    }
    // The error points at the opening quote, not at the end of the text.
    throw errAt(1756, int(start));
}

// The end of a number: digits, a fraction (not the ".." of a range) and an exponent.
size_t scanNumber(std::string_view sql, size_t i)
{
    const size_t n = sql.size();
    auto digits = [&](size_t k) {
        while (k < n && std::isdigit(static_cast<unsigned char>(sql[k])))
            ++k;
        return k;
    };
    i = digits(i);
    // A second dot stops the fraction, so "1..5" yields Number "1", Op "..", Number "5" for range
    // syntax.
    if (i < n && sql[i] == '.' && !(i + 1 < n && sql[i + 1] == '.'))
        i = digits(i + 1);
    // The exponent is taken only when a digit follows, so in "1e" the number ends at "1" and the
    // "e" starts an identifier.
    if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-'))
            ++j;
        if (j < n && std::isdigit(static_cast<unsigned char>(sql[j])))
            i = digits(j);
    }
    return i;
}

} // namespace

std::vector<Token> tokenize(std::string_view sql)
{
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = sql.size();
    auto push = [&](Tok t, std::string text, size_t start, size_t end) {
        Token tok;
        tok.type = t;
        tok.text = std::move(text);
        tok.offset = int(start);
        tok.length = int(end - start);
        out.push_back(std::move(tok));
    };
    while (i < n) {
        const unsigned char c = sql[i];
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // The newline is left for the next pass to skip as whitespace.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            // An unclosed block comment silently swallows the rest of the text.
            i = end == std::string_view::npos ? n : end + 2;
            continue;
        }
        const size_t start = i;
        if (identStart(c)) {
            while (i < n && identChar(static_cast<unsigned char>(sql[i])))
                ++i;
            // The limit counts bytes, so a name with multibyte characters reaches it sooner.
            if (i - start > 30)
                throw errAt(972, start);
            push(Tok::Ident, upperAscii(sql.substr(start, i - start)), start, i);
            continue;
        }
        if (c == '"') {
            // Quoted identifiers have no escape: the first later double quote closes them, and
            // their text keeps its case.
            const size_t end = sql.find('"', i + 1);
            if (end == std::string_view::npos)
                throw errAt(1740, start);
            if (end == i + 1)
                throw errAt(1741, start);
            if (end - i - 1 > 30)
                throw errAt(972, start);
            push(Tok::QuotedIdent, std::string(sql.substr(i + 1, end - i - 1)), start, end + 1);
            i = end + 1;
            continue;
        }
        if (c == '\'') {
            std::string text;
            i = scanString(sql, start, text);
            push(Tok::String, std::move(text), start, i);
            continue;
        }
        // A leading dot starts a number only before a digit, so ".5" is a number while "t.c" stays
        // a dot operator.
        if (std::isdigit(c) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            i = scanNumber(sql, start);
            push(Tok::Number, std::string(sql.substr(start, i - start)), start, i);
            continue;
        }
        if (c == ':') {
            if (i + 1 < n && sql[i + 1] == '"') {
                const size_t end = sql.find('"', i + 2);
                if (end == std::string_view::npos)
                    throw errAt(1740, start);
                // The quoted form keeps its case and sets quoted, which scanBinds uses to tell
                // :"x" apart from :X.
                push(Tok::Bind, std::string(sql.substr(i + 2, end - i - 2)), start, end + 1);
                out.back().quoted = true;
                i = end + 1;
                continue;
            }
            // identChar admits digits, so positional binds like :1 take this path; names are
            // upper-cased so :x and :X match.
            if (i + 1 < n && (identChar(static_cast<unsigned char>(sql[i + 1])))) {
                size_t j = i + 1;
                while (j < n && identChar(static_cast<unsigned char>(sql[j])))
                    ++j;
                push(Tok::Bind, upperAscii(sql.substr(i + 1, j - i - 1)), start, j);
                i = j;
                continue;
            }
            if (i + 1 < n && sql[i + 1] == '=') {
                push(Tok::Op, ":=", start, i + 2);
                i += 2;
                continue;
            }
            throw errAt(911, start);
        }
        // Multi-character operators first.
        static const char *const ops2[] = {"||", "<>", "!=", "^=", "<=", ">=", "=>", ".."};
        bool matched = false;
        // Checked before the two-character table so that "(+)" is never split into "(" and "+".
        if (c == '(' && i + 2 < n && sql[i + 1] == '+' && sql[i + 2] == ')') {
            push(Tok::Op, "(+)", start, i + 3);
            i += 3;
            continue;
        }
        // "( + )" with blanks is also an outer join marker.
        for (const char *op : ops2) {
            // "!=" and "^=" become "<>" here, so the parser only ever has to test for "<>".
            if (i + 1 < n && sql[i] == op[0] && sql[i + 1] == op[1]) {
                std::string o(op);
                if (o == "!=" || o == "^=")
                    o = "<>";
                push(Tok::Op, o, start, i + 2);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // '%' lets PL/SQL attributes like c%FOUND reach the parser as separate tokens.
        static const std::string_view singles = "()+-*/,.;=<>@%";
        if (singles.find(char(c)) != std::string_view::npos) {
            push(Tok::Op, std::string(1, char(c)), start, i + 1);
            ++i;
            continue;
        }
        // Any other byte, such as '?' or '&', is an invalid character at its own offset.
        throw errAt(911, start);
    }
    // The End token sits at the text length; the parser's peek clamps to it, so reading past the
    // end keeps returning it.
    Token end;
    end.type = Tok::End;
    end.offset = int(n);
    out.push_back(end);
    // Fold "( + )" written with blanks into one marker.
    for (size_t k = 0; k + 2 < out.size(); ++k) {
        if (out[k].is("(") && out[k + 1].is("+") && out[k + 2].is(")")) {
            out[k].text = "(+)";
            out[k].length = out[k + 2].offset + 1 - out[k].offset;
            out.erase(out.begin() + long(k) + 1, out.begin() + long(k) + 3);
        }
    }
    return out;
}

StmtKind classify(std::string_view sql)
{
    size_t i = 0;
    const size_t n = sql.size();
    for (;;) {
        // Opening parentheses are skipped as if blank, so "((SELECT 1 FROM dual))" classifies as
        // Select.
        while (i < n && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '('))
            ++i;
        if (i + 1 < n && sql[i] == '-' && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            continue;
        }
        break;
    }
    size_t j = i;
    while (j < n && identChar(static_cast<unsigned char>(sql[j])))
        ++j;
    const std::string word = upperAscii(sql.substr(i, j - i));
    static const struct
    {
        const char *word;
        StmtKind kind;
    } table[] = {
        {"SELECT", StmtKind::Select},   {"WITH", StmtKind::Select},   {"UPDATE", StmtKind::Update},
        {"DELETE", StmtKind::Delete},   {"INSERT", StmtKind::Insert}, {"CREATE", StmtKind::Create},
        {"DROP", StmtKind::Drop},       {"ALTER", StmtKind::Alter},   {"BEGIN", StmtKind::Begin},
        {"DECLARE", StmtKind::Declare},
    };
    // A word not in the table, including when the text starts with a quote, digit or symbol, gives
    // Unknown.
    for (const auto &e : table)
        if (word == e.word)
            return e.kind;
    return StmtKind::Unknown;
}

std::vector<BindInfo> scanBinds(const std::vector<Token> &tokens, StmtKind kind)
{
    std::vector<BindInfo> out;
    if (kind == StmtKind::Create)
        return out;
    for (const Token &t : tokens) {
        if (t.type != Tok::Bind)
            continue;
        // Duplicates are matched on name and quoted flag, so :x and :X give one entry while :X and
        // :"X" give two, in order of first appearance.
        bool seen = false;
        for (const BindInfo &b : out)
            if (b.quoted == t.quoted && b.name == t.text)
                seen = true;
        if (!seen)
            out.push_back({t.text, t.quoted});
    }
    return out;
}

} // namespace vxsim::sql
