// Statement classification and placeholder scan without a session: OCI reports a
// statement's type right after prepare, before it is bound to any server.
#include "engine.h"

#include <cctype>

namespace vxsim {

namespace {

// Letters and any byte from 0x80 up can start a name, so UTF-8 text counts as a name; a digit,
// '_', '$' or '#' cannot start one.
bool identStart(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
// Inside a name, digits and '_', '$' and '#' may follow, as Oracle identifiers allow.
bool identChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

// Each byte is cast to unsigned char before toupper, because a plain char of 0x80 or more would be
// negative.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Skips blanks and comments from i; returns the new position.
size_t skipBlanks(std::string_view sql, size_t i)
{
    while (i < sql.size()) {
        const unsigned char c = sql[i];
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// WITH opens a query with factored subqueries, so it maps to Select. Any other first word gives
// Unknown.
StmtKind kindOf(const std::string &word)
{
    static const struct { const char *word; StmtKind kind; } table[] = {
        {"SELECT", StmtKind::Select}, {"WITH", StmtKind::Select},
        {"UPDATE", StmtKind::Update}, {"DELETE", StmtKind::Delete},
        {"INSERT", StmtKind::Insert}, {"CREATE", StmtKind::Create},
        {"DROP", StmtKind::Drop},     {"ALTER", StmtKind::Alter},
        {"BEGIN", StmtKind::Begin},   {"DECLARE", StmtKind::Declare},
    };
    for (const auto &e : table)
        if (word == e.word)
            return e.kind;
    return StmtKind::Unknown;
}

} // namespace

// Only the first word decides the kind. Opening parentheses and comments before it are skipped, so
// "( SELECT ...)" is a Select.
StatementShape inspectStatement(std::string_view sql)
{
    StatementShape shape;
    size_t i = skipBlanks(sql, 0);
    while (i < sql.size() && sql[i] == '(')
        i = skipBlanks(sql, i + 1);
    // If the text does not start with a name character, the word is empty and the kind is Unknown.
    size_t j = i;
    while (j < sql.size() && identChar(static_cast<unsigned char>(sql[j])))
        ++j;
    shape.kind = kindOf(upper(sql.substr(i, j - i)));
    // CREATE returns no placeholders, because ":NEW" and ":OLD" in trigger bodies would otherwise
    // be reported as binds.
    if (shape.kind == StmtKind::Create)
        return shape;

    // Repeats are dropped: ":a" and ":A" give one entry "A". A quoted :"A" and an unquoted :A
    // differ in `quoted`, so both are kept.
    auto addBind = [&](std::string name, bool quoted) {
        for (const BindInfo &b : shape.binds)
            if (b.quoted == quoted && b.name == name)
                return;
        shape.binds.push_back({std::move(name), quoted});
    };
    // Comments, quoted text and names are passed over whole, so a colon inside them is never taken
    // for a placeholder.
    for (size_t p = 0; p < sql.size();) {
        const char c = sql[p];
        if ((c == '-' && p + 1 < sql.size() && sql[p + 1] == '-') ||
            (c == '/' && p + 1 < sql.size() && sql[p + 1] == '*')) {
            // The guard makes sure the scan moves by at least one character.
            const size_t q = skipBlanks(sql, p);
            p = q > p ? q : p + 1;
        } else if (c == '\'' || c == '"') {
            // A doubled quote ('') ends and reopens the literal at the same place, so it needs no
            // special case. An unterminated quote ends the scan.
            const size_t end = sql.find(c, p + 1);
            p = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == ':' && p + 1 < sql.size()) {
            const unsigned char n = sql[p + 1];
            // A quoted name keeps its case as written. An unterminated :" stops the scan, and that
            // name is not recorded.
            if (n == '"') {
                const size_t end = sql.find('"', p + 2);
                if (end == std::string_view::npos)
                    break;
                addBind(std::string(sql.substr(p + 2, end - p - 2)), true);
                p = end + 1;
            } else if (identStart(n) || std::isdigit(n)) {
                size_t q = p + 1;
                while (q < sql.size() && identChar(static_cast<unsigned char>(sql[q])))
                    ++q;
                addBind(upper(sql.substr(p + 1, q - p - 1)), false);
                p = q;
            } else {
                ++p; // ":=" in PL/SQL
            }
        } else if (identStart(static_cast<unsigned char>(c))) {
            while (p < sql.size() && identChar(static_cast<unsigned char>(sql[p])))
                ++p;
        } else {
            ++p;
        }
    }
    return shape;
}

} // namespace vxsim
