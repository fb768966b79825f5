// Tokens of the Oracle SQL dialect, shared by the statement classifier, the bind
// scanner and the parser.
#pragma once

#include "engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace vxsim::sql {

enum class Tok {
    End,
    Ident,       // unquoted: text upper-cased
    QuotedIdent, // "x": text as written
    String,      // 'x': text with '' unescaped
    Number,
    Bind, // :name / :"name" / :1 (text: name, quoted flag on the token)
    Op,   // punctuation and operators: ( ) , . ; + - * / || = <> != ^= < <= > >= (+) @ :=
};

struct Token
{
    Tok type = Tok::End;
    std::string text;
    int offset = 0; // byte offset into the statement text
    int length = 0;
    bool quoted = false; // for binds written :"name"

    bool is(std::string_view op) const { return type == Tok::Op && text == op; }
    bool kw(std::string_view word) const { return type == Tok::Ident && text == word; }
};

// Throws ORA-00911 (invalid character) or ORA-01756 (unterminated quote) with
// the offset of the fault.
std::vector<Token> tokenize(std::string_view sql);

// Kind from the first keyword after comments and parentheses.
StmtKind classify(std::string_view sql);
// Placeholders in order of first appearance; none in CREATE statements.
std::vector<BindInfo> scanBinds(const std::vector<Token> &tokens, StmtKind kind);

std::string upperAscii(std::string_view s);

} // namespace vxsim::sql
