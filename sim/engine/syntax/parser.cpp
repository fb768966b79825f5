// Recursive-descent parser of the Oracle dialect into the tree of ast.h.
#include "syntax/parser.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace vxsim::sql {

// Words that never start an expression and never serve as an unquoted alias. keywordPrimary
// refuses them, except PRIOR, and the alias checks for select items, table references and DML
// targets skip them. The set is built once, on the first call, as a function-local static.
const std::set<std::string> &reserved()
{
    static const std::set<std::string> r = {
        "ALL",       "AND",    "ANY",    "AS",    "ASC",      "BETWEEN", "BY",        "CHECK",
        "CONNECT",   "CREATE", "DELETE", "DESC",  "DISTINCT", "DROP",    "ELSE",      "END",
        "EXISTS",    "FOR",    "FROM",   "GRANT", "GROUP",    "HAVING",  "IN",        "INSERT",
        "INTERSECT", "INTO",   "IS",     "LIKE",  "MINUS",    "NOT",     "NULL",      "OF",
        "ON",        "OR",     "ORDER",  "PRIOR", "SELECT",   "SET",     "START",     "THEN",
        "UNION",     "UPDATE", "VALUES", "WHEN",  "WHERE",    "WITH",    "JOIN",      "INNER",
        "LEFT",      "RIGHT",  "FULL",   "CROSS", "NATURAL",  "USING",   "RETURNING", "RETURN",
        "NOWAIT",    "OUTER"};
    return r;
}

namespace {

// Integer of a size or precision; out-of-range values become a large sentinel that
// the range checks refuse.
int smallInt(const std::string &text)
{
    // Digits are added left to right. A '-' is skipped wherever it stands, and the sign comes only
    // from the first character. Reading stops at the first other character, so "1.5" gives 1 and
    // "12K" gives 12.
    long long v = 0;
    for (char c : text) {
        if (c == '-')
            continue;
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
        // The cap keeps v within int and stops any overflow: "99999999999" returns 1000000000 as
        // soon as the running value passes the cap.
        if (v > 1000000000)
            return 1000000000;
    }
    // Empty text gives 0, and "-12" gives -12 because its leading '-' negates the digits read.
    return int(text.size() && text[0] == '-' ? -v : v);
}

} // namespace

// OR binds loosest. Its operands come from andExpr, and the loop folds to the left, so a OR b OR c
// becomes (a OR b) OR c.
ExprPtr Parser::orExpr()
{
    ExprPtr e = andExpr();
    while (peek().kw("OR")) {
        next();
        e = binary("OR", std::move(e), andExpr());
    }
    return e;
}

// AND sits between OR and NOT. Like OR, it folds to the left over notExpr operands.
ExprPtr Parser::andExpr()
{
    ExprPtr e = notExpr();
    while (peek().kw("AND")) {
        next();
        e = binary("AND", std::move(e), notExpr());
    }
    return e;
}

ExprPtr Parser::notExpr()
{
    // The guard is held for the whole call, including the recursive notExpr made for each further
    // NOT, so NOT NOT x nests two guards.
    Depth guard(*this);
    if (peek().kw("NOT")) {
        const int off = next().offset;
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Unary;
        e->op = "NOT";
        e->offset = off;
        e->args.push_back(notExpr());
        // The node spans from the NOT keyword to the end of its operand, so later errors on the
        // negation cover all of it.
        e->endOffset = e->args[0]->endOffset;
        return e;
    }
    return comparison();
}

ExprPtr Parser::comparison()
{
    // EXISTS forms a predicate of its own. It is handled before any operand is read and returns
    // without looking for a comparison operator after it.
    if (peek().kw("EXISTS")) {
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Exists;
        e->offset = next().offset;
        expectOp("(");
        e->query = query();
        expectOp(")");
        e->endOffset = prevEnd();
        return e;
    }
    // The loop chains predicates onto left, and each branch replaces left and goes round again, so
    // a = b IS NULL parses as (a = b) IS NULL.
    ExprPtr left = additive();
    for (;;) {
        const Token &t = peek();
        static const char *const cmp[] = {"=", "<>", "<", "<=", ">", ">="};
        bool isCmp = false;
        for (const char *c : cmp)
            if (t.is(c))
                isCmp = true;
        if (isCmp) {
            std::string op = next().text;
            // ANY / ALL / SOME subquery comparisons
            if (peek().kw("ANY") || peek().kw("ALL") || peek().kw("SOME")) {
                std::string q = next().text;
                expectOp("(");
                auto e = std::make_unique<Expr>();
                e->kind = ExprKind::Func;
                e->text = q == "ALL" ? "ALL" : "ANY";
                e->op = op;
                e->offset = left->offset;
                e->args.push_back(std::move(left));
                if (startsQuery()) {
                    e->query = query();
                } else {
                    do {
                        e->args.push_back(expr());
                    } while (acceptOp(","));
                }
                expectOp(")");
                e->endOffset = prevEnd();
                left = std::move(e);
                continue;
            }
            // A plain comparison takes an additive right side, so a = b + 1 compares a with b + 1,
            // and a = b = c folds as (a = b) = c.
            left = binary(op, std::move(left), additive());
            continue;
        }
        // A NOT here may open NOT IN, NOT BETWEEN or NOT LIKE. save records the position so the
        // parser can step back when something else follows the NOT.
        bool neg = false;
        size_t save = m_pos;
        if (t.kw("NOT")) {
            next();
            neg = true;
        }
        const Token &k = peek();
        if (k.kw("IN")) {
            next();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::In;
            e->negated = neg;
            e->offset = left->offset;
            e->args.push_back(std::move(left));
            expectOp("(");
            if (startsQuery()) {
                e->query = query();
            } else {
                do {
                    e->args.push_back(expr());
                } while (acceptOp(","));
            }
            expectOp(")");
            e->endOffset = prevEnd();
            left = std::move(e);
            continue;
        }
        // BETWEEN's bounds are additive expressions, so the AND between them is read as the
        // separator and not as a logical AND.
        if (k.kw("BETWEEN")) {
            next();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Between;
            e->negated = neg;
            e->offset = left->offset;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            expectKw("AND");
            e->args.push_back(additive());
            e->endOffset = prevEnd();
            left = std::move(e);
            continue;
        }
        if (k.kw("LIKE")) {
            next();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Like;
            e->negated = neg;
            e->offset = left->offset;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            // ESCAPE is optional; when given, it becomes a third argument after the pattern.
            if (acceptKw("ESCAPE"))
                e->args.push_back(additive());
            e->endOffset = prevEnd();
            left = std::move(e);
            continue;
        }
        // IS is only taken when no NOT came before it. The negation of IS NULL is the NOT after
        // IS, which goes into negated.
        if (!neg && k.kw("IS")) {
            next();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::IsNull;
            e->negated = acceptKw("NOT");
            expectKw("NULL");
            e->offset = left->offset;
            e->args.push_back(std::move(left));
            e->endOffset = prevEnd();
            left = std::move(e);
            continue;
        }
        // No predicate follows. Rewinding over any NOT consumed above leaves that token for the
        // caller, and left comes back unchanged.
        m_pos = save;
        return left;
    }
}

// +, - and || share one level and fold to the left: 'a' || 1 + 2 is ('a' || 1) + 2.
ExprPtr Parser::additive()
{
    ExprPtr e = multiplicative();
    while (peek().is("+") || peek().is("-") || peek().is("||")) {
        std::string op = next().text;
        e = binary(op, std::move(e), multiplicative());
    }
    return e;
}

ExprPtr Parser::multiplicative()
{
    ExprPtr e = exponent();
    // In PL/SQL, a * followed by another * begins **, which is left to exponent. Outside PL/SQL
    // this check is off and * is multiplication.
    while ((peek().is("*") && !(m_plsql && peek(1).is("*"))) || peek().is("/")) {
        std::string op = next().text;
        e = binary(op, std::move(e), exponent());
    }
    return e;
}

ExprPtr Parser::exponent()
{
    // PL/SQL's a ** b binds tighter than * and /; it is POWER(a, b).
    ExprPtr e = unary();
    // Repeated ** folds to the left: 2 ** 3 ** 2 becomes POWER(POWER(2, 3), 2), because each pass
    // wraps the node built so far as the first argument.
    while (m_plsql && peek().is("*") && peek(1).is("*")) {
        next();
        next();
        auto f = std::make_unique<Expr>();
        f->kind = ExprKind::Func;
        f->name.parts = {"POWER"};
        // No POWER token exists in the text, so the made-up name and the node take the left
        // operand's offset.
        f->name.offsets = {e->offset};
        f->offset = e->offset;
        f->args.push_back(std::move(e));
        f->args.push_back(unary());
        f->endOffset = f->args[1]->endOffset;
        e = std::move(f);
    }
    return e;
}

ExprPtr Parser::unary()
{
    // Unary -, + and PRIOR recurse, so they can stack, as in - -x. Each such node ends where its
    // operand ends.
    Depth guard(*this);
    if (peek().is("-") || peek().is("+") || peek().kw("PRIOR")) {
        const Token &t = next();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Unary;
        e->op = t.text;
        e->offset = t.offset;
        e->args.push_back(unary());
        e->endOffset = e->args[0]->endOffset;
        return e;
    }
    return primary();
}

// Sets endOffset to the end of the last consumed token. Callers use it after reading the closing
// parenthesis, so the range includes it.
ExprPtr Parser::finished(ExprPtr e)
{
    e->endOffset = prevEnd();
    return e;
}

// Expressions a keyword starts: NULL, CASE, DATE and TIMESTAMP literals. Returns
// false for a name.
bool Parser::keywordPrimary(const Token &t, Expr *e)
{
    // The NULL keyword makes a Null node. primary sets its offsets after the switch.
    if (t.text == "NULL") {
        next();
        e->kind = ExprKind::Null;
        return true;
    }
    // A simple CASE has an operand before the first WHEN, and caseOperand marks args[0] as that
    // operand. Example: CASE x WHEN 1 THEN 'a' ELSE 'b' END gives args [x, 1, 'a', 'b'] with
    // caseOperand and hasElse set.
    if (t.text == "CASE") {
        next();
        e->kind = ExprKind::Case;
        if (!peek().kw("WHEN")) {
            e->caseOperand = true;
            e->args.push_back(expr());
        }
        // Both forms need at least one WHEN, so CASE x END or CASE END fails with 905.
        if (!peek().kw("WHEN"))
            fail(905);
        while (acceptKw("WHEN")) {
            e->args.push_back(expr());
            expectKw("THEN");
            e->args.push_back(expr());
        }
        if (acceptKw("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectKw("END");
        return true;
    }
    // This applies only when a string literal follows. Otherwise DATE or TIMESTAMP falls through
    // and is read as an ordinary name.
    if ((t.text == "DATE" || t.text == "TIMESTAMP") && peek(1).type == Tok::String) {
        // ANSI datetime literals: DATE 'YYYY-MM-DD', TIMESTAMP 'YYYY-MM-DD
        // HH24:MI:SS[.ff]'. Timestamps are kept as dates here, so fractions of a second go.
        const bool date = t.text == "DATE";
        next();
        std::string value = next().text;
        // For TIMESTAMP, everything from the first dot on is dropped, so a literal ending in
        // ":00.123" ends in ":00" and fits the HH24:MI:SS mask.
        if (!date) {
            const size_t dot = value.find('.');
            if (dot != std::string::npos)
                value.erase(dot);
        }
        // The literal is rewritten as TO_DATE(value, mask), with both arguments as String nodes
        // spanning from the keyword to the end of the literal.
        e->kind = ExprKind::Func;
        e->name.parts = {"TO_DATE"};
        e->name.offsets = {e->offset};
        for (const std::string &arg :
             {value, std::string(date ? "YYYY-MM-DD" : "YYYY-MM-DD HH24:MI:SS")}) {
            auto lit = std::make_unique<Expr>();
            lit->kind = ExprKind::String;
            lit->text = arg;
            lit->offset = e->offset;
            lit->endOffset = prevEnd();
            e->args.push_back(std::move(lit));
        }
        return true;
    }
    // Any other reserved word cannot start an expression and fails with 936. PRIOR is the
    // exception: it returns false and is read as a name.
    if (reserved().count(t.text) && t.text != "PRIOR")
        fail(936);
    return false;
}

// A function call: name(args), CAST(x AS type), EXTRACT(f FROM x), TRIM(... FROM x),
// an OVER clause and members of its value after it.
ExprPtr Parser::callPrimary(ExprPtr e, Name n, bool firstQuoted)
{
    // function call
    next();
    e->kind = ExprKind::Func;
    e->name = std::move(n);
    e->quoted = firstQuoted;
    // CAST is only recognised when unquoted and unqualified. A quoted "CAST" or schema.CAST goes
    // through the generic argument list, and the target type is held in castType.
    if (!firstQuoted && e->name.parts.size() == 1 && e->name.parts[0] == "CAST") {
        e->args.push_back(expr());
        expectKw("AS");
        e->castType = std::make_shared<const TypeSpec>(typeSpec());
        expectOp(")");
        return finished(std::move(e));
    }
    const std::string &fn = e->name.parts[0];
    // The EXTRACT form needs an identifier followed by FROM. EXTRACT(x) alone falls through to the
    // generic argument list.
    if (!firstQuoted && e->name.parts.size() == 1 && fn == "EXTRACT" && isIdent(peek()) &&
        peek(1).kw("FROM")) {
        // EXTRACT(field FROM source): the field in op.
        e->op = next().text;
        next();
        e->args.push_back(expr());
        expectOp(")");
        return finished(std::move(e));
    }
    // TRIM(x) keeps a single argument. TRIM(c FROM x) and TRIM(LEADING FROM x) give args [set,
    // source] with the side in op, and the set defaults to one blank. TRIM(LEADING x) without FROM
    // fails with 936.
    if (!firstQuoted && e->name.parts.size() == 1 && fn == "TRIM" && !peek().is(")")) {
        // TRIM([LEADING | TRAILING | BOTH] [char] FROM source): the side in op.
        std::string side;
        if (peek().kw("LEADING") || peek().kw("TRAILING") || peek().kw("BOTH"))
            side = next().text;
        ExprPtr set;
        if (!peek().kw("FROM"))
            set = expr();
        if (acceptKw("FROM")) {
            if (!set) {
                set = std::make_unique<Expr>();
                set->kind = ExprKind::String;
                set->text = " ";
                set->offset = peek().offset;
            }
            e->op = side.empty() ? "BOTH" : side;
            e->args.push_back(std::move(set));
            e->args.push_back(expr());
        } else {
            if (!side.empty() || !set)
                fail(936);
            e->args.push_back(std::move(set));
        }
        expectOp(")");
        return finished(std::move(e));
    }
    // DISTINCT before the arguments, as in COUNT(DISTINCT x), sets distinct. ALL is accepted and
    // dropped.
    if (!peek().is(")")) {
        if (acceptKw("DISTINCT"))
            e->distinct = true;
        else
            acceptKw("ALL");
        do {
            // argNames stays empty until the first named argument. Then it is padded with "" for
            // the positional arguments before it, and every later positional argument adds "".
            // Example: f(1, p => 2, 3) gives "", p, "".
            if (m_plsql && isIdent(peek()) && peek(1).is("=>")) {
                e->argNames.resize(e->args.size());
                e->argNames.push_back(next().text);
                next();
            } else if (!e->argNames.empty()) {
                e->argNames.emplace_back();
            }
            e->args.push_back(expr());
        } while (acceptOp(","));
    }
    expectOp(")");
    // OVER counts as an analytic clause only when "(" follows it.
    if (peek().kw("OVER") && peek(1).is("(")) {
        next();
        e->over = windowSpec();
    }
    if (peek().is(".") && isIdent(peek(1))) {
        // Members of a value: list(i).field -> Column "field" of args[0], op ".";
        // point(1, 2).len() -> Func "len" with op "." and the value in args[0].
        e->endOffset = prevEnd();
        // cur grows in a loop. Each .name(...) wraps cur as args[0] of a new Func. Each bare .name
        // adds a part to a member Column, reusing it when cur already is one, so f(1).a.b gives
        // one Column with parts [a, b] and f(1) in args[0].
        ExprPtr cur = std::move(e);
        while (peek().is(".") && isIdent(peek(1))) {
            next();
            const Token &m = next();
            if (peek().is("(")) {
                next();
                auto call = std::make_unique<Expr>();
                call->kind = ExprKind::Func;
                call->op = ".";
                call->offset = cur->offset;
                call->name.parts = {m.text};
                call->name.offsets = {m.offset};
                call->args.push_back(std::move(cur));
                if (!peek().is(")"))
                    do
                        call->args.push_back(expr());
                    while (acceptOp(","));
                expectOp(")");
                call->endOffset = prevEnd();
                cur = std::move(call);
                continue;
            }
            if (cur->kind != ExprKind::Column || cur->op != ".") {
                auto member = std::make_unique<Expr>();
                member->kind = ExprKind::Column;
                member->op = ".";
                member->offset = cur->offset;
                member->args.push_back(std::move(cur));
                cur = std::move(member);
            }
            cur->name.parts.push_back(m.text);
            cur->name.offsets.push_back(m.offset);
            cur->endOffset = prevEnd();
        }
        return finished(std::move(cur));
    }
    return finished(std::move(e));
}

ExprPtr Parser::primary()
{
    // The offset is taken from the first token. Every branch that breaks out of the switch gets
    // its endOffset set after it; the branches that return set their own.
    const Token &t = peek();
    auto e = std::make_unique<Expr>();
    e->offset = t.offset;
    switch (t.type) {
    case Tok::Number:
        e->kind = ExprKind::Number;
        e->text = next().text;
        break;
    case Tok::String:
        e->kind = t.text.empty() ? ExprKind::Null : ExprKind::String;
        e->text = next().text;
        break;
    case Tok::Bind:
        // :NEW.col and :OLD.col are read as fields only in PL/SQL, with an unquoted bind followed
        // by a dot and an identifier. Any other bind becomes a Bind node.
        if (m_plsql && !t.quoted && peek(1).is(".") && isIdent(peek(2))) {
            // A trigger's :NEW.column / :OLD.column: a field of the row record, whose
            // name keeps the colon so that it never meets a declared name.
            e->kind = ExprKind::Column;
            e->name.parts = {":" + t.text};
            e->name.offsets = {t.offset};
            next();
            next();
            e->name.parts.push_back(peek().text);
            e->name.offsets.push_back(peek().offset);
            next();
            break;
        }
        e->kind = ExprKind::Bind;
        e->text = t.text;
        e->quoted = t.quoted;
        next();
        // Indicator variables (:x:ind / :x INDICATOR :ind) are not sent by the client.
        break;
    case Tok::Op:
        // "(" opens a subquery, a row value (a, b) or a parenthesised expression. In the last case
        // the inner node itself is returned, widened to cover both parentheses, with no wrapper
        // node.
        if (t.is("(")) {
            next();
            if (startsQuery()) {
                e->kind = ExprKind::Subquery;
                e->query = query();
                expectOp(")");
            } else {
                ExprPtr inner = expr();
                if (peek().is(",")) {
                    e->kind = ExprKind::List;
                    e->args.push_back(std::move(inner));
                    while (acceptOp(","))
                        e->args.push_back(expr());
                    expectOp(")");
                } else {
                    expectOp(")");
                    inner->offset = e->offset;
                    inner->endOffset = prevEnd();
                    // Keep the parentheses for precedence: the translator parenthesises.
                    return inner;
                }
            }
            break;
        }
        // A bare * becomes a Star node wherever an operand is expected.
        if (t.is("*")) {
            e->kind = ExprKind::Star;
            next();
            break;
        }
        fail(936);
    case Tok::End:
        fail(936);
    case Tok::Ident:
    case Tok::QuotedIdent: {
        // Only unquoted identifiers can be keywords, so a quoted "NULL" or "CASE" is always read
        // as a name.
        if (t.type == Tok::Ident && keywordPrimary(t, e.get()))
            break;
        Name n;
        n.parts.push_back(t.text);
        n.offsets.push_back(t.offset);
        const bool firstQuoted = t.type == Tok::QuotedIdent;
        next();
        // Dotted parts are gathered with their offsets; s.t.c gives three parts.
        while (peek().is(".")) {
            next();
            const Token &p = peek();
            if (p.is("*")) {
                // t.* inside an expression is only valid in the select list; back up.
                m_pos -= 1;
                break;
            }
            // A dot with no name after it fails with 921 at the end of the text and with 936
            // otherwise.
            if (!isIdent(p))
                fail(p.type == Tok::End ? 921 : 936);
            n.parts.push_back(p.text);
            n.offsets.push_back(p.offset);
            next();
        }
        // The attribute is added as a last part with a leading "%", so c%FOUND becomes parts [c,
        // %FOUND] on a Column node.
        if (m_plsql && peek().is("%") && peek(1).type == Tok::Ident) {
            // PL/SQL attribute: cursor%FOUND, SQL%ROWCOUNT (the last name part keeps the "%").
            next();
            n.parts.push_back("%" + peek().text);
            n.offsets.push_back(peek().offset);
            next();
            e->kind = ExprKind::Column;
            e->name = std::move(n);
            e->quoted = firstQuoted;
            break;
        }
        // "(" right after the name makes a call. callPrimary sets the call's own end, so this
        // branch returns before the stamp below.
        if (peek().is("("))
            return callPrimary(std::move(e), std::move(n), firstQuoted);
        e->kind = ExprKind::Column;
        e->name = std::move(n);
        e->quoted = firstQuoted;
        // (+) arrives as one token and marks the column as the outer-joined side of an old-style
        // join condition.
        if (peek().is("(+)")) {
            next();
            e->outerJoin = true;
        }
        break;
    }
    }
    e->endOffset = prevEnd();
    return e;
}

QueryPtr Parser::query()
{
    // The guard also covers nested queries, because subqueries, inline views and WITH items all
    // come back into query().
    Depth guard(*this);
    std::vector<WithItem> with;
    if (acceptKw("WITH")) {
        // INTO belongs to the main query, not to a WITH item's.
        std::vector<ExprPtr> *into = std::exchange(m_into, nullptr);
        do {
            WithItem w;
            w.name = identifier();
            if (acceptOp("(")) {
                w.columns = identList();
                expectOp(")");
            }
            expectKw("AS");
            expectOp("(");
            w.query = query();
            expectOp(")");
            with.push_back(std::move(w));
        } while (acceptOp(","));
        // m_into is restored after the WITH items, so the main query's select core can still take
        // INTO.
        m_into = into;
    }
    // After WITH, the rest is parsed by a recursive query(), which handles set operators, ORDER BY
    // and FOR UPDATE itself. Any WITH items of that inner query are placed after the outer ones.
    QueryPtr left = with.empty() ? queryTerm() : query();
    if (!with.empty()) {
        for (WithItem &w : left->with)
            with.push_back(std::move(w));
        left->with = std::move(with);
        return left;
    }
    // Set operators have equal precedence and fold to the left: a UNION b MINUS c is (a UNION b)
    // MINUS c. Each compound takes the offset of its leftmost query.
    for (;;) {
        SetOp op = SetOp::None;
        if (peek().kw("UNION")) {
            next();
            op = acceptKw("ALL") ? SetOp::UnionAll : SetOp::Union;
        } else if (peek().kw("INTERSECT")) {
            next();
            op = SetOp::Intersect;
        } else if (peek().kw("MINUS")) {
            next();
            op = SetOp::Minus;
        } else {
            break;
        }
        auto q = std::make_unique<Query>();
        q->op = op;
        q->offset = left->offset;
        q->left = std::move(left);
        q->right = queryTerm();
        left = std::move(q);
    }
    // ORDER BY after the set operators attaches to the outermost node, so it sorts the whole
    // compound.
    if (peek().kw("ORDER")) {
        orderBy(*left);
    }
    if (peek().kw("FOR")) {
        next();
        expectKw("UPDATE");
        left->forUpdate = true;
        if (acceptKw("OF")) {
            do {
                left->forUpdateOf.push_back(name());
            } while (acceptOp(","));
        }
        // The token after WAIT is consumed and dropped. NOWAIT sets nowait.
        if (acceptKw("NOWAIT"))
            left->nowait = true;
        else if (acceptKw("WAIT"))
            next();
    }
    return left;
}

void Parser::orderBy(Query &q)
{
    // Called with ORDER as the current token, which it consumes. SIBLINGS may come before BY.
    next();
    q.orderSiblings = acceptKw("SIBLINGS");
    expectKw("BY");
    orderItems(q.orderBy);
}

void Parser::orderItems(std::vector<OrderItem> &out)
{
    do {
        // Each item is a value expression with an optional ASC or DESC. nullsFirst stays unset
        // when NULLS is absent and holds true or false when it is given.
        OrderItem it;
        it.expr = valueExpr();
        if (acceptKw("DESC"))
            it.desc = true;
        else
            acceptKw("ASC");
        if (acceptKw("NULLS")) {
            if (acceptKw("FIRST"))
                it.nullsFirst = true;
            else {
                expectKw("LAST");
                it.nullsFirst = false;
            }
        }
        out.push_back(std::move(it));
    } while (acceptOp(","));
}

// ( [PARTITION BY e, ...] [ORDER BY item, ... [ROWS | RANGE frame]] )
std::shared_ptr<const WindowSpec> Parser::windowSpec()
{
    auto w = std::make_shared<WindowSpec>();
    expectOp("(");
    // PARTITION BY and ORDER BY are both optional. A frame is only read after ORDER BY, so
    // PARTITION BY alone leaves frame empty.
    if (acceptKw("PARTITION")) {
        expectKw("BY");
        do {
            w->partitionBy.push_back(valueExpr());
        } while (acceptOp(","));
    }
    if (acceptKw("ORDER")) {
        expectKw("BY");
        orderItems(w->orderBy);
        if (peek().kw("ROWS") || peek().kw("RANGE")) {
            // ROWS | RANGE { BETWEEN bound AND bound | bound }, rebuilt from its words.
            w->frame = next().text;
            // Each bound is rebuilt as text: UNBOUNDED PRECEDING or FOLLOWING, CURRENT ROW, or a
            // count with PRECEDING or FOLLOWING. Example: ROWS BETWEEN 2 PRECEDING AND CURRENT ROW
            // gives that same text with single blanks.
            auto bound = [&]() {
                std::string b;
                if (acceptKw("UNBOUNDED")) {
                    b = "UNBOUNDED ";
                } else if (acceptKw("CURRENT")) {
                    expectKw("ROW");
                    return std::string("CURRENT ROW");
                } else if (peek().type == Tok::Number &&
                           peek().text.find_first_not_of("0123456789") == std::string::npos) {
                    b = next().text + " ";
                } else {
                    fail(peek().type == Tok::End ? 921 : 905);
                }
                if (acceptKw("PRECEDING"))
                    return b + "PRECEDING";
                expectKw("FOLLOWING");
                return b + "FOLLOWING";
            };
            if (acceptKw("BETWEEN")) {
                w->frame += " BETWEEN " + bound();
                expectKw("AND");
                w->frame += " AND " + bound();
            } else {
                w->frame += " " + bound();
            }
        }
    }
    expectOp(")");
    return w;
}

QueryPtr Parser::queryTerm()
{
    // A parenthesised term goes back into query(), so (a UNION b) MINUS c keeps its grouping.
    // Otherwise a single SELECT core becomes a leaf Query.
    if (peek().is("(")) {
        next();
        QueryPtr q = query();
        expectOp(")");
        return q;
    }
    auto q = std::make_unique<Query>();
    q->offset = peek().offset;
    q->core = selectCore();
    return q;
}

std::unique_ptr<SelectCore> Parser::selectCore()
{
    auto c = std::make_unique<SelectCore>();
    c->offset = peek().offset;
    // Taken before the select list, whose scalar subqueries have no INTO.
    std::vector<ExprPtr> *into = std::exchange(m_into, nullptr);
    expectKw("SELECT");
    if (acceptKw("DISTINCT") || acceptKw("UNIQUE"))
        c->distinct = true;
    else
        acceptKw("ALL");
    do {
        SelectItem item;
        const int start = peek().offset;
        if (peek().is("*")) {
            next();
            item.star = true;
        } else if (isIdent(peek()) && peek(1).is(".") && peek(2).is("*")) {
            item.star = true;
            item.starQualifier.parts.push_back(peek().text);
            item.starQualifier.offsets.push_back(peek().offset);
            next();
            next();
            next();
        } else if (isIdent(peek()) && peek(1).is(".") && isIdent(peek(2)) && peek(3).is(".") &&
                   peek(4).is("*")) {
            item.star = true;
            item.starQualifier.parts = {peek().text, peek(2).text};
            item.starQualifier.offsets = {peek().offset, peek(2).offset};
            for (int k = 0; k < 5; ++k)
                next();
        } else {
            item.expr = valueExpr();
            // The heading text is the original text from the item's first token to the end of its
            // last consumed token, taken before any alias is read.
            item.sourceText = std::string(m_sql.substr(size_t(start), size_t(prevEnd() - start)));
            if (acceptKw("AS")) {
                item.alias = identifier();
                item.hasAlias = true;
            } else if (isIdent(peek()) &&
                       !(peek().type == Tok::Ident && reserved().count(peek().text)) &&
                       !(m_plsql && peek().kw("BULK") && peek(1).kw("COLLECT"))) {
                item.alias = next().text;
                item.hasAlias = true;
            }
        }
        c->items.push_back(std::move(item));
    } while (acceptOp(","));
    // BULK COLLECT only counts when this core may take INTO, that is, when m_into was set on
    // entry. It sets m_intoBulk and requires INTO right after.
    if (into && m_plsql && peek().kw("BULK") && peek(1).kw("COLLECT")) {
        next();
        next();
        m_intoBulk = true;
        if (!peek().kw("INTO"))
            fail(905);
    }
    // Targets are binds or, in PL/SQL, identifiers. Each is read with primary, so :x or rec.field
    // arrives as one node.
    if (into && acceptKw("INTO")) {
        do {
            if (peek().type != Tok::Bind && !(m_plsql && isIdent(peek())))
                fail(peek().type == Tok::End ? 921 : 936);
            into->push_back(primary());
        } while (acceptOp(","));
    }
    // Every SELECT needs a FROM; without one it fails with 923.
    if (!peek().kw("FROM")) {
        fail(923);
    }
    next();
    do {
        c->from.push_back(tableRef());
    } while (acceptOp(","));
    if (acceptKw("WHERE"))
        c->where = expr();
    // Two passes let START WITH and CONNECT BY come in either order before GROUP BY.
    for (int k = 0; k < 2; ++k) {
        if (peek().kw("START")) {
            next();
            expectKw("WITH");
            c->startWith = expr();
        } else if (peek().kw("CONNECT")) {
            next();
            expectKw("BY");
            c->noCycle = acceptKw("NOCYCLE");
            c->connectBy = expr();
        }
    }
    if (peek().kw("GROUP")) {
        next();
        expectKw("BY");
        do {
            c->groupBy.push_back(valueExpr());
        } while (acceptOp(","));
    }
    if (acceptKw("HAVING"))
        c->having = expr();
    return c;
}

std::unique_ptr<TableRef> Parser::tablePrimary()
{
    // Table references nest through parenthesised joins and inline views, so the guard is held
    // here as well.
    Depth guard(*this);
    auto t = std::make_unique<TableRef>();
    t->offset = peek().offset;
    if (peek().is("(")) {
        next();
        // "(" opens either an inline view or a parenthesised join. The join's TableRef is returned
        // as it is, and no alias is read after it.
        if (startsQuery()) {
            t->subquery = query();
            expectOp(")");
        } else {
            // a parenthesised join
            auto inner = tableRef();
            expectOp(")");
            return inner;
        }
    } else {
        t->name = name();
        // database links are not supported by the stand-in
        if (peek().is("@"))
            fail(933);
    }
    // Any following identifier that is not reserved is the alias, so WHERE, JOIN, ON or LEFT ends
    // the reference.
    if (isIdent(peek()) && !(peek().type == Tok::Ident && reserved().count(peek().text)))
        t->alias = next().text;
    return t;
}

std::unique_ptr<TableRef> Parser::tableRef()
{
    // ANSI joins chain onto the first item. Each join's right side is a tablePrimary and they stay
    // in text order, so a JOIN b JOIN c gives two joins on a.
    auto t = tablePrimary();
    for (;;) {
        JoinType jt;
        if (peek().kw("JOIN") || peek().kw("INNER")) {
            if (acceptKw("INNER")) {
            }
            expectKw("JOIN");
            jt = JoinType::Inner;
        } else if (peek().kw("LEFT") || peek().kw("RIGHT") || peek().kw("FULL")) {
            const std::string w = next().text;
            acceptKw("OUTER");
            expectKw("JOIN");
            jt = w == "LEFT" ? JoinType::Left : w == "RIGHT" ? JoinType::Right : JoinType::Full;
        } else if (peek().kw("CROSS")) {
            next();
            expectKw("JOIN");
            jt = JoinType::Cross;
        } else {
            break;
        }
        TableRef::Join j;
        j.type = jt;
        j.right = tablePrimary();
        // CROSS JOIN takes no condition. Every other join needs ON or USING, and fails with 905
        // without one.
        if (jt != JoinType::Cross) {
            if (acceptKw("ON")) {
                j.on = expr();
            } else if (acceptKw("USING")) {
                expectOp("(");
                j.usingCols = identList();
                expectOp(")");
            } else {
                fail(905);
            }
        }
        t->joins.push_back(std::move(j));
    }
    return t;
}

std::vector<std::string> Parser::identList(std::vector<int> *offsets)
{
    std::vector<std::string> out;
    // Reads one or more identifiers separated by commas. When offsets is given, each identifier's
    // offset is appended in the same order.
    do {
        int off = 0;
        out.push_back(identifier(&off));
        if (offsets)
            offsets->push_back(off);
    } while (acceptOp(","));
    return out;
}

StatementPtr Parser::statement()
{
    // The whole input must be one statement: after the body, only the end of the tokens may
    // remain.
    StatementPtr s = statementBody();
    // The client sends statements without their script terminator; a ";" left at
    // the end is an invalid character, as the server says (blocks end with "END;").
    if (peek().is(";"))
        fail(911);
    // Anything left after a complete statement fails with 933.
    if (!atEnd())
        fail(933);
    return s;
}

StatementPtr Parser::statementBody()
{
    // A leading "(" only wraps queries.
    const Token &t = peek();
    StatementPtr s;
    // Dispatches on the first word. An unknown word and empty input both fail with 900.
    if (t.is("(") || t.kw("SELECT") || t.kw("WITH"))
        s = select();
    else if (t.kw("INSERT"))
        s = insert();
    else if (t.kw("UPDATE"))
        s = update();
    else if (t.kw("DELETE"))
        s = del();
    else if (t.kw("CREATE"))
        s = create();
    else if (t.kw("DROP"))
        s = drop();
    else if (t.kw("GRANT"))
        s = grant(false);
    else if (t.kw("REVOKE"))
        s = grant(true);
    else if (t.kw("ALTER"))
        s = alter();
    else if (t.kw("COMMIT") || t.kw("ROLLBACK") || t.kw("SAVEPOINT"))
        s = transaction();
    else if (t.kw("COMMENT"))
        s = comment();
    else if (t.kw("RENAME") || t.kw("TRUNCATE") || t.kw("ANALYZE"))
        s = maintenance();
    else if (t.kw("EXPLAIN"))
        s = explainPlan();
    else if (t.type == Tok::End)
        fail(900);
    else
        fail(900);
    return s;
}

StatementPtr Parser::select()
{
    auto s = std::make_unique<Statement>();
    s->type = StmtType::Select;
    // The statement's offset is its first token's, which may be WITH or "(".
    s->offset = peek().offset;
    s->query = query();
    return s;
}

void Parser::returning(Statement &s)
{
    // RETURN is accepted in place of RETURNING. Nothing happens when neither comes next.
    if (!(peek().kw("RETURNING") || peek().kw("RETURN")))
        return;
    next();
    do {
        s.returning.push_back(expr());
    } while (acceptOp(","));
    // In PL/SQL, BULK COLLECT before INTO sets m_intoBulk, as it does for SELECT.
    if (m_plsql && peek().kw("BULK") && peek(1).kw("COLLECT")) {
        next();
        next();
        m_intoBulk = true;
    }
    expectKw("INTO");
    do {
        if (peek().type != Tok::Bind && !(m_plsql && isIdent(peek())))
            fail(936);
        s.into.push_back(primary());
    } while (acceptOp(","));
    // INTO must have exactly as many targets as RETURNING has expressions. Fewer fail with 947,
    // more with 913.
    if (s.into.size() < s.returning.size())
        fail(947);
    if (s.into.size() > s.returning.size())
        fail(913);
}

StatementPtr Parser::insert()
{
    auto s = std::make_unique<Statement>();
    s->type = StmtType::Insert;
    s->offset = next().offset;
    expectKw("INTO");
    s->target = name();
    // An alias follows the target only when it is a non-reserved identifier, so INSERT INTO t
    // VALUES does not take VALUES as an alias.
    if (isIdent(peek()) && !(peek().type == Tok::Ident && reserved().count(peek().text)))
        s->targetAlias = next().text;
    // "(" is read as a column list unless startsQueryAt(1) reports a query just after it.
    if (peek().is("(") && !startsQueryAt(1)) {
        next();
        do {
            s->insertColumns.push_back(name());
        } while (acceptOp(","));
        expectOp(")");
    }
    // PL/SQL's VALUES r, without parentheses, takes one record operand read with primary and sets
    // rowValue.
    if (m_plsql && peek().kw("VALUES") && !peek(1).is("(")) {
        next();
        s->values.push_back(primary());
        s->rowValue = true;
        returning(*s);
    } else if (acceptKw("VALUES")) {
        expectOp("(");
        do {
            s->values.push_back(expr());
        } while (acceptOp(","));
        expectOp(")");
        returning(*s);
    } else if (startsQuery()) {
        s->query = query();
    } else {
        // Neither VALUES nor a query follows, so it fails with 926.
        fail(926);
    }
    return s;
}

StatementPtr Parser::update()
{
    auto s = std::make_unique<Statement>();
    s->type = StmtType::Update;
    s->offset = next().offset;
    s->target = name();
    if (isIdent(peek()) && !(peek().type == Tok::Ident && reserved().count(peek().text)))
        s->targetAlias = next().text;
    expectKw("SET");
    // In PL/SQL, SET ROW = r stores the record as the single assignment's value, with no column.
    if (m_plsql && peek().kw("ROW") && peek(1).is("=")) {
        next();
        next();
        Assignment a;
        a.value = primary();
        s->sets.push_back(std::move(a));
        s->rowValue = true;
    } else
        do {
            Assignment a;
            // For (a, b) = ..., the right side is read with primary, so a parenthesised subquery
            // arrives as one node. A missing "=" here fails with 936, and after a single column
            // with 927.
            if (peek().is("(")) {
                next();
                do {
                    a.columns.push_back(name());
                } while (acceptOp(","));
                expectOp(")");
                if (!acceptOp("="))
                    fail(936);
                a.value = primary();
            } else {
                a.column = name();
                if (!acceptOp("="))
                    fail(927);
                a.value = expr();
            }
            s->sets.push_back(std::move(a));
        } while (acceptOp(","));
    if (acceptKw("WHERE"))
        s->where = expr();
    returning(*s);
    return s;
}

StatementPtr Parser::del()
{
    auto s = std::make_unique<Statement>();
    s->type = StmtType::Delete;
    s->offset = next().offset;
    // FROM is optional, so DELETE t WHERE ... and DELETE FROM t WHERE ... parse the same way.
    acceptKw("FROM");
    s->target = name();
    if (isIdent(peek()) && !(peek().type == Tok::Ident && reserved().count(peek().text)))
        s->targetAlias = next().text;
    if (acceptKw("WHERE"))
        s->where = expr();
    returning(*s);
    return s;
}

TypeSpec Parser::typeSpec()
{
    TypeSpec t;
    t.offset = peek().offset;
    if (!isIdent(peek()))
        fail(902);
    t.name = next().text;
    // Multi-word names are folded into one: LONG RAW, DOUBLE PRECISION into FLOAT, and CHAR or
    // CHARACTER VARYING into VARCHAR2.
    if (t.name == "LONG" && acceptKw("RAW"))
        t.name = "LONG RAW";
    else if (t.name == "DOUBLE" && acceptKw("PRECISION"))
        t.name = "FLOAT";
    else if ((t.name == "CHARACTER" || t.name == "CHAR") && acceptKw("VARYING"))
        t.name = "VARCHAR2";
    static const std::set<std::string> known = {
        "NUMBER", "VARCHAR2", "VARCHAR",  "CHAR",     "CHARACTER", "NCHAR",   "NVARCHAR2",
        "DATE",   "LONG",     "LONG RAW", "RAW",      "CLOB",      "NCLOB",   "BLOB",
        "BFILE",  "FLOAT",    "INTEGER",  "INT",      "SMALLINT",  "DECIMAL", "NUMERIC",
        "REAL",   "ROWID",    "UROWID",   "TIMESTAMP"};
    if (!known.count(t.name)) {
        // A type of the schema ([owner.]name): the statement checks that it exists.
        if (m_toks[m_pos - 1].type == Tok::String || m_toks[m_pos - 1].type == Tok::Number)
            fail(902, m_toks[m_pos - 1]);
        // One qualifier is allowed: owner.name becomes a single name made of both token texts
        // joined by a dot.
        if (peek().is(".") && isIdent(peek(1))) {
            next();
            t.name += "." + next().text;
        }
        t.userType = true;
        return t;
    }
    // A parenthesised size: (*) sets nothing. The first number is a precision for NUMBER, FLOAT,
    // DECIMAL and NUMERIC and a length for other types. Example: NUMBER(10, -2) gives precision
    // 10, scale -2; VARCHAR2(20 CHAR) gives length 20 with charSemantics.
    if (acceptOp("(")) {
        if (peek().is("*")) {
            next();
        } else {
            // A size that is not a number literal fails with 1727, and so does a scale.
            if (peek().type != Tok::Number)
                fail(1727);
            const int v = smallInt(next().text);
            if (t.name == "NUMBER" || t.name == "FLOAT" || t.name == "DECIMAL" ||
                t.name == "NUMERIC")
                t.precision = v;
            else
                t.length = v;
        }
        if (acceptOp(",")) {
            // The minus of a negative scale is its own token, so it is read first and applied
            // after smallInt.
            bool neg = acceptOp("-");
            if (peek().type != Tok::Number)
                fail(1727);
            t.scale = smallInt(next().text) * (neg ? -1 : 1);
        }
        if (acceptKw("CHAR"))
            t.charSemantics = true;
        else
            acceptKw("BYTE");
        expectOp(")");
    }
    return t;
}

ConstraintDef Parser::constraint(bool columnLevel)
{
    ConstraintDef c;
    c.offset = peek().offset;
    if (acceptKw("CONSTRAINT"))
        c.name = identifier();
    // The kind is chosen by the first keyword after an optional CONSTRAINT name, and the checks
    // run in a fixed order: NOT NULL, NULL, PRIMARY KEY, UNIQUE, FOREIGN KEY or REFERENCES, CHECK.
    if (acceptKw("NOT")) {
        expectKw("NULL");
        c.type = 'N';
    } else if (peek().kw("NULL")) {
        next();
        c.type = '0'; // explicit NULL: no constraint
    } else if (acceptKw("PRIMARY")) {
        expectKw("KEY");
        c.type = 'P';
        // Column-level PRIMARY KEY and UNIQUE have no column list; columnClauses fills in the
        // column.
        if (!columnLevel) {
            expectOp("(");
            c.columns = identList(&c.columnOffsets);
            expectOp(")");
        }
    } else if (acceptKw("UNIQUE")) {
        c.type = 'U';
        if (!columnLevel) {
            expectOp("(");
            c.columns = identList(&c.columnOffsets);
            expectOp(")");
        }
    } else if (peek().kw("FOREIGN") || peek().kw("REFERENCES")) {
        c.type = 'R';
        // A column-level REFERENCES has no FOREIGN KEY part and goes straight to the referenced
        // table.
        if (acceptKw("FOREIGN")) {
            expectKw("KEY");
            expectOp("(");
            c.columns = identList(&c.columnOffsets);
            expectOp(")");
        }
        expectKw("REFERENCES");
        c.refTable = name();
        if (acceptOp("(")) {
            c.refColumns = identList();
            expectOp(")");
        }
        if (acceptKw("ON")) {
            expectKw("DELETE");
            if (acceptKw("CASCADE")) {
                c.onDeleteCascade = true;
            } else {
                expectKw("SET");
                expectKw("NULL");
                c.onDeleteSetNull = true;
            }
        }
    } else if (acceptKw("CHECK")) {
        c.type = 'C';
        expectOp("(");
        const int start = peek().offset;
        c.check = expr();
        // checkText is the condition's source between the parentheses, from its first token to the
        // end of the last one consumed.
        c.checkText = std::string(m_sql.substr(size_t(start), size_t(prevEnd() - start)));
        expectOp(")");
    } else {
        // An unknown kind fails with 905 after a CONSTRAINT name and with 902 without one.
        fail(c.name.empty() ? 902 : 905);
    }
    // constraint states
    for (;;) {
        // ENABLE, VALIDATE, NOVALIDATE, RELY and NORELY are accepted and ignored. Only DISABLE is
        // recorded.
        if (acceptKw("ENABLE") || acceptKw("VALIDATE") || acceptKw("NOVALIDATE") ||
            acceptKw("RELY") || acceptKw("NORELY"))
            continue;
        if (acceptKw("DISABLE")) {
            c.disabled = true;
            continue;
        }
        // [NOT] DEFERRABLE is skipped, and so is INITIALLY together with the one token after it.
        if (peek().kw("DEFERRABLE") || (peek().kw("NOT") && peek(1).kw("DEFERRABLE"))) {
            acceptKw("NOT");
            next();
            continue;
        }
        if (acceptKw("INITIALLY")) {
            next();
            continue;
        }
        // USING INDEX clauses go through skipPhysical into a scratch Statement, and only its
        // tablespace and physical text are copied.
        if (peek().kw("USING") && peek(1).kw("INDEX")) {
            next();
            next();
            Statement clauses;
            skipPhysical(clauses);
            c.indexTablespace = clauses.tablespace;
            c.indexPhysical = clauses.physical;
            continue;
        }
        break;
    }
    return c;
}

void Parser::skipPhysical(Statement &s)
{
    // Physical attributes are accepted and kept as written; the stand-in has no storage.
    const int start = peek().offset;
    // depth counts parentheses, so commas and ")" inside a nested clause do not end the scan. At
    // depth 0, ";", AS, "," or ")" stops it and is left unread for the caller.
    int depth = 0;
    while (!atEnd()) {
        const Token &t = peek();
        if (depth == 0 && (t.is(";") || t.kw("AS") || t.is(",") || t.is(")")))
            break;
        // TABLESPACE x is pulled into s.tablespace, and a later one replaces an earlier one. The
        // physical text still keeps every clause as written.
        if (depth == 0 && t.kw("TABLESPACE") && isIdent(peek(1))) {
            next();
            s.tablespace = next().text;
            continue;
        }
        if (t.is("("))
            ++depth;
        if (t.is(")"))
            --depth;
        next();
    }
    // physical is appended to, so repeated calls add up. Nothing is added when no token was
    // consumed.
    if (prevEnd() > start)
        s.physical += std::string(m_sql.substr(size_t(start), size_t(prevEnd() - start)));
}

StatementPtr Parser::create()
{
    auto s = std::make_unique<Statement>();
    s->offset = next().offset;
    if (acceptKw("OR")) {
        expectKw("REPLACE");
        s->orReplace = true;
    }
    // AND COMPILE or AND RESOLVE, with an optional NOFORCE, is skipped before the unit kind.
    if (peek().kw("AND") && (peek(1).kw("COMPILE") || peek(1).kw("RESOLVE"))) {
        next();
        next();
        acceptKw("NOFORCE");
    }
    // Stored units branch off here, before FORCE, UNIQUE, BITMAP, PUBLIC and GLOBAL TEMPORARY are
    // read.
    if (peek().kw("PROCEDURE") || peek().kw("FUNCTION") || peek().kw("PACKAGE") ||
        peek().kw("TRIGGER") || peek().kw("TYPE") || (peek().kw("JAVA") && peek(1).kw("SOURCE")))
        return createUnit(std::move(s));
    // NO FORCE is accepted and leaves force false.
    if (acceptKw("NO")) {
        expectKw("FORCE");
    } else if (acceptKw("FORCE")) {
        s->force = true;
    }
    if (acceptKw("UNIQUE"))
        s->unique = true;
    if (acceptKw("BITMAP"))
        s->bitmap = true;
    if (acceptKw("PUBLIC"))
        s->isPublic = true;
    if (acceptKw("GLOBAL")) {
        expectKw("TEMPORARY");
        s->temporary = true;
    }
    const Token &w = peek();
    if (w.kw("TABLE"))
        return createTable(std::move(s));
    if (w.kw("INDEX"))
        return createIndex(std::move(s));
    if (w.kw("VIEW"))
        return createView(std::move(s));
    if (w.kw("SEQUENCE"))
        return createSequence(std::move(s));
    if (w.kw("USER"))
        return createUser(std::move(s), false);
    // A role may have IDENTIFIED BY x, kept in password, or NOT IDENTIFIED, which leaves it unset.
    if (w.kw("ROLE")) {
        next();
        s->type = StmtType::CreateRole;
        s->userName = identifier();
        if (acceptKw("NOT")) {
            expectKw("IDENTIFIED");
        } else if (acceptKw("IDENTIFIED")) {
            expectKw("BY");
            s->password = identifier();
        }
        return s;
    }
    if (w.kw("DIRECTORY")) {
        next();
        s->type = StmtType::CreateDirectory;
        s->object = name();
        expectKw("AS");
        // The directory path must be a string literal; anything else fails with 1780.
        if (peek().type != Tok::String)
            fail(1780);
        s->directoryPath = next().text;
        return s;
    }
    if (w.kw("SYNONYM")) {
        next();
        s->type = StmtType::CreateSynonym;
        s->object = name();
        expectKw("FOR");
        s->target = name();
        // The link need not exist yet: it is resolved when the synonym is used.
        if (peek().is("@")) {
            next();
            const Name link = name();
            // The link's parts are joined with dots, so parts [x, y] give x.y.
            for (const std::string &part : link.parts)
                s->dbLink += (s->dbLink.empty() ? "" : ".") + part;
        }
        return s;
    }
    // An unknown object kind after CREATE fails with 901.
    fail(901);
}

StatementPtr Parser::createTable(StatementPtr s)
{
    next();
    s->type = StmtType::CreateTable;
    s->object = name();
    if (acceptOp("(")) {
        do {
            // Table constraints are told apart from columns by their leading keyword.
            if (peek().kw("CONSTRAINT") || peek().kw("PRIMARY") || peek().kw("UNIQUE") ||
                peek().kw("FOREIGN") || peek().kw("CHECK")) {
                s->constraints.push_back(constraint(false));
                continue;
            }
            ColumnDef col;
            col.name = identifier(&col.offset);
            // A column with no type is kept, with hasType false.
            if (peek().is(",") || peek().is(")")) {
                col.hasType = false; // only valid for CREATE TABLE ... AS SELECT
            } else {
                col.type = typeSpec();
                columnClauses(col, false);
            }
            s->columns.push_back(std::move(col));
        } while (acceptOp(","));
        expectOp(")");
    }
    // physical clauses, ORGANIZATION INDEX, etc.
    for (;;) {
        // Physical clauses may come before and after AS query, and the loop calls skipPhysical
        // again after each query.
        skipPhysical(*s);
        if (peek().kw("AS")) {
            next();
            s->query = query();
            continue;
        }
        break;
    }
    // A CREATE TABLE with neither columns nor a query fails with 906.
    if (s->columns.empty() && !s->query)
        fail(906);
    return s;
}

StatementPtr Parser::createIndex(StatementPtr s)
{
    next();
    s->type = StmtType::CreateIndex;
    s->object = name();
    expectKw("ON");
    s->indexTable = name();
    expectOp("(");
    do {
        Statement::IndexCol c;
        const int start = peek().offset;
        ExprPtr e = expr();
        // A single unqualified column keeps its name. Anything else, qualified names included, is
        // kept as its source text up to the expression's end.
        if (e->kind == ExprKind::Column && e->name.parts.size() == 1)
            c.name = e->name.parts[0];
        else
            c.expression = std::string(m_sql.substr(size_t(start), size_t(e->endOffset - start)));
        c.offset = start;
        if (acceptKw("DESC"))
            c.desc = true;
        else
            acceptKw("ASC");
        s->indexColumns.push_back(c);
    } while (acceptOp(","));
    expectOp(")");
    skipPhysical(*s);
    return s;
}

StatementPtr Parser::createView(StatementPtr s)
{
    next();
    s->type = StmtType::CreateView;
    s->object = name();
    if (acceptOp("(")) {
        s->viewColumns = identList();
        expectOp(")");
    }
    expectKw("AS");
    const int start = peek().offset;
    // viewText starts at the query's first token, so a view column list or AS never enters it.
    s->query = query();
    // The stored text ends with the query; WITH READ ONLY / CHECK OPTION become a
    // constraint of the view.
    s->viewText = std::string(m_sql.substr(size_t(start), size_t(prevEnd() - start)));
    // READ ONLY gives 'O' and CHECK OPTION gives 'V'. An optional constraint name after either
    // goes in constraintNames.
    if (peek().kw("WITH")) {
        next();
        if (acceptKw("READ")) {
            expectKw("ONLY");
            s->viewOption = 'O';
        } else {
            expectKw("CHECK");
            expectKw("OPTION");
            s->viewOption = 'V';
        }
        if (acceptKw("CONSTRAINT"))
            s->constraintNames.push_back(identifier());
    }
    return s;
}

StatementPtr Parser::createSequence(StatementPtr s)
{
    next();
    s->type = StmtType::CreateSequence;
    s->object = name();
    sequenceOptions(*s);
    return s;
}

void Parser::sequenceOptions(Statement &st)
{
    Statement *s = &st;
    // Values stay as text with their sign: INCREMENT BY -5 gives "-5", and a '+' is dropped. A
    // value that is not a number literal fails with 933.
    auto num = [&]() {
        std::string out;
        if (acceptOp("-"))
            out = "-";
        else
            acceptOp("+");
        if (peek().type != Tok::Number)
            fail(933);
        return out + next().text;
    };
    // Options may come in any order and may repeat, and a later one overwrites an earlier one. The
    // loop ends at the first word that is not an option.
    for (;;) {
        if (acceptKw("START")) {
            expectKw("WITH");
            s->startWith = num();
        } else if (acceptKw("INCREMENT")) {
            expectKw("BY");
            s->incrementBy = num();
        } else if (acceptKw("MINVALUE")) {
            s->minValue = num();
        } else if (acceptKw("MAXVALUE")) {
            s->maxValue = num();
        } else if (acceptKw("NOMINVALUE")) {
            s->noMinValue = true;
        } else if (acceptKw("NOMAXVALUE")) {
            s->noMaxValue = true;
        } else if (acceptKw("CYCLE")) {
            s->cycle = true;
        } else if (acceptKw("NOCYCLE")) {
            s->cycle = false;
        } else if (acceptKw("CACHE")) {
            // CACHE goes through smallInt, so a very large value becomes 1000000000, and "-5"
            // stays -5.
            s->cache = smallInt(num());
        } else if (acceptKw("NOCACHE")) {
            s->cache = 0;
        } else if (acceptKw("ORDER")) {
            s->order = true;
        } else if (acceptKw("NOORDER")) {
            s->order = false;
        } else {
            break;
        }
    }
}

StatementPtr Parser::createUser(StatementPtr s, bool alter)
{
    next();
    s->type = alter ? StmtType::AlterUser : StmtType::CreateUser;
    s->userName = identifier();
    for (;;) {
        if (acceptKw("IDENTIFIED")) {
            if (acceptKw("EXTERNALLY")) {
                // IDENTIFIED EXTERNALLY stores the text EXTERNAL as the password.
                s->password = "EXTERNAL";
                continue;
            }
            expectKw("BY");
            // The password must be an identifier token; anything else fails with 988.
            if (!isIdent(peek()))
                fail(988);
            s->password = next().text;
        } else if (acceptKw("ACCOUNT")) {
            if (acceptKw("LOCK"))
                s->lock = true;
            else {
                expectKw("UNLOCK");
                s->lock = false;
            }
        } else if (acceptKw("PASSWORD")) {
            expectKw("EXPIRE");
            s->expire = true;
        } else if (acceptKw("DEFAULT")) {
            // DEFAULT ROLE consumes everything up to ";" or the end.
            if (acceptKw("ROLE")) {
                while (!atEnd() && !peek().is(";"))
                    next();
                continue;
            }
            expectKw("TABLESPACE");
            s->defaultTablespace = identifier();
        } else if (acceptKw("TEMPORARY")) {
            expectKw("TABLESPACE");
            s->tempTablespace = identifier();
        } else if (acceptKw("QUOTA")) {
            // QUOTA skips an amount and one optional unit word before ON, then the tablespace
            // name. UNLIMITED skips straight to ON.
            if (!acceptKw("UNLIMITED")) {
                next();
                if (isIdent(peek()) && !peek().kw("ON"))
                    next();
            }
            expectKw("ON");
            identifier();
        } else if (acceptKw("PROFILE")) {
            identifier();
        } else {
            break;
        }
    }
    // CREATE USER needs a password, or it fails with 905. ALTER USER may leave it out.
    if (!alter && !s->password)
        fail(905);
    return s;
}

// A stored unit keeps its text from its keyword on, exactly as sent; the PL/SQL
// compiler reads it when the unit is created.
StatementPtr Parser::createUnit(StatementPtr s)
{
    s->type = StmtType::CreatePlsql;
    const int start = peek().offset;
    s->unitType = next().text;
    if ((s->unitType == "PACKAGE" || s->unitType == "TYPE") && acceptKw("BODY"))
        s->unitType += " BODY";
    if (s->unitType == "JAVA") {
        next();
        s->unitType = "JAVA SOURCE";
        expectKw("NAMED");
    }
    s->object = name();
    // The stored text runs to the end of the input, not to the last token, with trailing
    // whitespace trimmed.
    size_t end = m_sql.size();
    while (end > size_t(start) && std::isspace(static_cast<unsigned char>(m_sql[end - 1])))
        --end;
    // JAVA SOURCE keeps only the text after AS or IS, with leading blanks, tabs and newlines
    // skipped. Every other unit keeps the text from its kind keyword on.
    if (s->unitType == "JAVA SOURCE") {
        if (!acceptKw("AS"))
            expectKw("IS");
        size_t from = size_t(prevEnd());
        while (from < end && (m_sql[from] == ' ' || m_sql[from] == '\t' || m_sql[from] == '\n'))
            ++from;
        s->unitSource = std::string(m_sql.substr(from, end - from));
    } else {
        s->unitSource = std::string(m_sql.substr(size_t(start), end - size_t(start)));
    }
    // Moving to the last token keeps the unit's body from being parsed as SQL, so statement() goes
    // straight to its end checks.
    m_pos = m_toks.size() - 1;
    return s;
}

StatementPtr Parser::drop()
{
    auto s = std::make_unique<Statement>();
    s->type = StmtType::Drop;
    s->offset = next().offset;
    if (acceptKw("PUBLIC"))
        s->isPublic = true;
    // DROP accepts only the listed object kinds; any other fails with 950.
    if (!peek().kw("TABLE") && !peek().kw("VIEW") && !peek().kw("INDEX") &&
        !peek().kw("SEQUENCE") && !peek().kw("USER") && !peek().kw("ROLE") &&
        !peek().kw("SYNONYM") && !peek().kw("DIRECTORY") && !peek().kw("PROCEDURE") &&
        !peek().kw("FUNCTION") && !peek().kw("PACKAGE") && !peek().kw("TRIGGER") &&
        !peek().kw("TYPE") && !(peek().kw("JAVA") && peek(1).kw("SOURCE")))
        fail(950);
    s->objectType = next().text;
    if ((s->objectType == "PACKAGE" || s->objectType == "TYPE") && acceptKw("BODY"))
        s->objectType += " BODY";
    if (s->objectType == "JAVA") {
        next();
        s->objectType = "JAVA SOURCE";
    }
    // Users and roles are single identifiers, not qualified names. CASCADE here needs no
    // CONSTRAINTS.
    if (s->objectType == "USER" || s->objectType == "ROLE") {
        s->userName = identifier();
        if (acceptKw("CASCADE"))
            s->cascade = true;
        return s;
    }
    s->object = name();
    // For TABLE, CASCADE must be followed by CONSTRAINTS. Other kinds take a bare CASCADE.
    if (acceptKw("CASCADE")) {
        if (s->objectType == "TABLE") {
            expectKw("CONSTRAINTS");
        }
        s->cascade = true;
    }
    // PURGE and then FORCE are accepted, in that order, and ignored.
    acceptKw("PURGE");
    acceptKw("FORCE");
    return s;
}

StatementPtr Parser::grant(bool revoke)
{
    auto s = std::make_unique<Statement>();
    s->type = revoke ? StmtType::Revoke : StmtType::Grant;
    s->offset = next().offset;
    do {
        if (!isIdent(peek()) && !(peek().type == Tok::Ident))
            fail(990);
        std::string p = next().text;
        // multi-word privileges: CREATE TABLE, SELECT ANY TABLE, ALTER SESSION ...
        while (isIdent(peek()) && !peek().kw("ON") && !peek().kw("TO") && !peek().kw("FROM"))
            p += " " + next().text;
        // A column list is read and dropped, so the privilege is kept for the whole object.
        if (peek().is("(")) { // column lists of object privileges
            next();
            identList();
            expectOp(")");
        }
        s->privileges.push_back(p);
    } while (acceptOp(","));
    if (acceptKw("ON")) {
        // ON DIRECTORY d records the kind and takes the following name as the object.
        if (peek().kw("DIRECTORY") && isIdent(peek(1))) {
            next();
            s->objectType = "DIRECTORY";
        }
        s->grantObject = name();
    }
    if (revoke)
        expectKw("FROM");
    else
        expectKw("TO");
    do {
        s->grantees.push_back(identifier());
    } while (acceptOp(","));
    // WITH ADMIN OPTION and WITH GRANT OPTION both set withAdmin.
    if (!revoke && acceptKw("WITH")) {
        if (!acceptKw("ADMIN"))
            expectKw("GRANT");
        expectKw("OPTION");
        s->withAdmin = true;
    }
    // REVOKE ... CASCADE must be followed by CONSTRAINTS, and both are then dropped.
    if (revoke && acceptKw("CASCADE"))
        expectKw("CONSTRAINTS");
    return s;
}

// ALTER TABLE after its keyword: the action and what it changes.
StatementPtr Parser::alterTable(StatementPtr s)
{
    s->type = StmtType::AlterTable;
    s->object = name();
    // Partition clauses are told apart by PARTITION as the second token after a maintenance verb.
    // Everything up to ";" is kept in physical.
    if (peek(1).kw("PARTITION") &&
        (peek().kw("ADD") || peek().kw("SPLIT") || peek().kw("RENAME") || peek().kw("MOVE") ||
         peek().kw("MODIFY") || peek().kw("DROP") || peek().kw("TRUNCATE"))) {
        // Partition maintenance: the clause is kept as written for the storage code.
        s->alterAction = "PARTITION";
        const int start = peek().offset;
        while (!atEnd() && !peek().is(";"))
            next();
        s->physical = std::string(m_sql.substr(size_t(start), size_t(prevEnd() - start)));
        return s;
    }
    if (acceptKw("ADD")) {
        // ADD may wrap several items in parentheses. Without them, a single item is read, because
        // the loop only goes on at a comma when paren is set.
        const bool paren = acceptOp("(");
        if (peek().kw("CONSTRAINT") || peek().kw("PRIMARY") || peek().kw("UNIQUE") ||
            peek().kw("FOREIGN") || peek().kw("CHECK")) {
            s->alterAction = "ADD_CONSTRAINT";
            do {
                s->constraints.push_back(constraint(false));
            } while (paren && acceptOp(","));
        } else {
            s->alterAction = "ADD_COLUMN";
            do {
                ColumnDef col;
                col.name = identifier(&col.offset);
                col.type = typeSpec();
                columnClauses(col, false);
                s->columns.push_back(std::move(col));
            } while (paren && acceptOp(","));
        }
        if (paren)
            expectOp(")");
        return s;
    }
    // ENABLE or DISABLE ALL TRIGGERS becomes AlterPlsql with unitType TABLE, with the word ENABLE
    // or DISABLE as the action.
    if ((peek().kw("ENABLE") || peek().kw("DISABLE")) && peek(1).kw("ALL") &&
        peek(2).kw("TRIGGERS")) {
        s->type = StmtType::AlterPlsql;
        s->unitType = "TABLE";
        s->alterAction = next().text;
        next();
        next();
        return s;
    }
    if (peek().kw("ENABLE") || peek().kw("DISABLE")) {
        s->alterAction = next().text;
        if (acceptKw("NOVALIDATE"))
            s->novalidate = true;
        else
            acceptKw("VALIDATE");
        // PRIMARY KEY has no name here, so a fixed marker name takes its place. DROP PRIMARY KEY
        // pushes the same marker.
        if (acceptKw("PRIMARY")) {
            expectKw("KEY");
            s->constraintNames.push_back("\x01P");
        } else {
            expectKw("CONSTRAINT");
            s->constraintNames.push_back(identifier());
        }
        if (acceptKw("CASCADE"))
            s->cascade = true;
        // Whatever follows the constraint is skipped up to ";" or the end.
        while (!atEnd() && !peek().is(";"))
            next();
        return s;
    }
    if (acceptKw("DROP")) {
        if (acceptKw("CONSTRAINT")) {
            s->alterAction = "DROP_CONSTRAINT";
            s->constraintNames.push_back(identifier());
        } else if (acceptKw("PRIMARY")) {
            expectKw("KEY");
            s->alterAction = "DROP_CONSTRAINT";
            s->constraintNames.push_back("\x01P");
        } else {
            s->alterAction = "DROP_COLUMN";
            if (acceptKw("COLUMN")) {
                s->columnNames.push_back(identifier());
            } else {
                expectOp("(");
                s->columnNames = identList();
                expectOp(")");
            }
        }
        // For DROP COLUMN, CASCADE must be followed by CONSTRAINTS. When dropping a constraint, a
        // bare CASCADE is accepted.
        if (acceptKw("CASCADE")) {
            if (s->alterAction == "DROP_COLUMN")
                expectKw("CONSTRAINTS");
            s->cascade = true;
        }
        return s;
    }
    if (acceptKw("MODIFY")) {
        s->alterAction = "MODIFY_COLUMN";
        const bool paren = acceptOp("(");
        do {
            ColumnDef col;
            col.name = identifier(&col.offset);
            col.hasType = false;
            const Token &t = peek();
            // MODIFY may leave out the type. A following identifier counts as a type unless it
            // begins a DEFAULT or constraint clause; otherwise hasType stays false.
            if (isIdent(t) && !t.kw("DEFAULT") && !t.kw("NOT") && !t.kw("NULL") &&
                !t.kw("CONSTRAINT") && !t.kw("CHECK") && !t.kw("UNIQUE") && !t.kw("PRIMARY") &&
                !t.kw("REFERENCES")) {
                col.type = typeSpec();
                col.hasType = true;
            }
            // In modify mode, NULL and NOT NULL are recorded in nullChange.
            columnClauses(col, true);
            s->columns.push_back(std::move(col));
        } while (paren && acceptOp(","));
        if (paren)
            expectOp(")");
        return s;
    }
    if (acceptKw("RENAME")) {
        if (acceptKw("COLUMN")) {
            s->alterAction = "RENAME_COLUMN";
            s->columnNames.push_back(identifier());
            expectKw("TO");
            s->columnNames.push_back(identifier());
        } else {
            expectKw("TO");
            s->alterAction = "RENAME";
            s->columnNames.push_back(identifier());
        }
        return s;
    }
    if (acceptKw("MOVE")) {
        s->alterAction = "MOVE";
        skipPhysical(*s);
        return s;
    }
    // Physical settings alone are kept as text in physical.
    if (peek().kw("PCTFREE") || peek().kw("PCTUSED") || peek().kw("INITRANS") ||
        peek().kw("MAXTRANS") || peek().kw("STORAGE") || peek().kw("LOGGING") ||
        peek().kw("NOLOGGING") || peek().kw("CACHE") || peek().kw("NOCACHE")) {
        s->alterAction = "PHYSICAL";
        skipPhysical(*s);
        return s;
    }
    // Any other ALTER TABLE action fails with 3001.
    fail(3001);
}

StatementPtr Parser::alter()
{
    const int off = next().offset;
    // ALTER USER shares createUser, with alter set so that no password is required.
    if (peek().kw("USER")) {
        auto s = std::make_unique<Statement>();
        s->offset = off;
        return createUser(std::move(s), true);
    }
    auto s = std::make_unique<Statement>();
    s->offset = off;
    if (acceptKw("SYSTEM")) {
        s->type = StmtType::AlterSystem;
        // DISCONNECT is stored the same way as KILL. The quoted session goes in paramValue, and if
        // both POST_TRANSACTION and IMMEDIATE appear, the later one wins, which is IMMEDIATE.
        if (!acceptKw("KILL") && !acceptKw("DISCONNECT"))
            fail(2065);
        expectKw("SESSION");
        s->param = "KILL SESSION";
        if (peek().type != Tok::String)
            fail(26);
        s->paramValue = next().text;
        if (acceptKw("POST_TRANSACTION"))
            s->alterAction = "POST_TRANSACTION";
        if (acceptKw("IMMEDIATE"))
            s->alterAction = "IMMEDIATE";
        // Only ";" or the end may follow; anything else fails with 933.
        if (!atEnd() && !peek().is(";"))
            fail(933);
        return s;
    }
    if (acceptKw("SESSION")) {
        s->type = StmtType::AlterSession;
        expectKw("SET");
        s->param = identifier();
        expectOp("=");
        const Token &v = peek();
        if (v.type == Tok::End)
            fail(2248);
        // Only the first token after "=" goes in paramValue, and the rest up to ";" is skipped.
        s->paramValue = next().text;
        while (!atEnd() && !peek().is(";"))
            next();
        return s;
    }
    if (peek().kw("PROCEDURE") || peek().kw("FUNCTION") || peek().kw("PACKAGE") ||
        peek().kw("TRIGGER") || peek().kw("TYPE")) {
        s->type = StmtType::AlterPlsql;
        s->unitType = next().text;
        s->object = name();
        // Only a trigger takes ENABLE or DISABLE. Every unit otherwise needs COMPILE.
        if (s->unitType == "TRIGGER" && (peek().kw("ENABLE") || peek().kw("DISABLE"))) {
            s->alterAction = next().text;
            return s;
        }
        expectKw("COMPILE");
        s->alterAction = "COMPILE";
        s->compileDebug = acceptKw("DEBUG");
        // What to compile: PACKAGE, BODY or the package's header alone.
        if (isIdent(peek()) && !peek().kw("REUSE"))
            s->compileWhat = next().text;
        // REUSE must be followed by SETTINGS, and both are dropped.
        if (acceptKw("REUSE"))
            expectKw("SETTINGS");
        return s;
    }
    if (acceptKw("TABLE"))
        return alterTable(std::move(s));
    if (acceptKw("VIEW")) {
        s->type = StmtType::AlterView;
        s->object = name();
        expectKw("COMPILE");
        return s;
    }
    if (acceptKw("INDEX")) {
        s->type = StmtType::AlterIndex;
        s->object = name();
        // REBUILD is followed by physical clauses. RENAME TO returns at once. With neither, the
        // physical clauses are read on their own.
        if (acceptKw("REBUILD"))
            s->alterAction = "REBUILD";
        else if (acceptKw("RENAME")) {
            expectKw("TO");
            s->alterAction = "RENAME";
            s->columnNames.push_back(identifier());
            return s;
        }
        skipPhysical(*s);
        return s;
    }
    if (acceptKw("SEQUENCE")) {
        s->type = StmtType::AlterSequence;
        s->object = name();
        sequenceOptions(*s);
        // ALTER SEQUENCE with START WITH fails with 2283.
        if (s->startWith)
            fail(2283);
        return s;
    }
    // An ALTER of any other object kind fails with 940.
    fail(940);
}

// EXPLAIN PLAN [SET STATEMENT_ID = 'id'] [INTO table] FOR statement
StatementPtr Parser::explainPlan()
{
    auto s = std::make_unique<Statement>();
    s->type = StmtType::ExplainPlan;
    s->offset = next().offset;
    expectKw("PLAN");
    if (acceptKw("SET")) {
        expectKw("STATEMENT_ID");
        expectOp("=");
        if (peek().type != Tok::String)
            fail(1780);
        // The statement id goes in the savepoint field, and the INTO table goes in target.
        s->savepoint = next().text;
    }
    if (acceptKw("INTO"))
        s->target = name();
    expectKw("FOR");
    // The body is parsed with statementBody, not statement, so the checks for a trailing ";" or
    // leftover tokens run only once, in the outer statement().
    StatementPtr body = statementBody();
    // Only SELECT, INSERT, UPDATE or DELETE can be explained; anything else fails with 900.
    if (body->type != StmtType::Select && body->type != StmtType::Insert &&
        body->type != StmtType::Update && body->type != StmtType::Delete)
        fail(900);
    s->body.push_back(std::move(body));
    return s;
}

// RENAME a TO b; TRUNCATE TABLE t; ANALYZE TABLE|INDEX x COMPUTE|ESTIMATE|DELETE
// STATISTICS / LIST CHAINED ROWS / VALIDATE STRUCTURE.
StatementPtr Parser::maintenance()
{
    auto s = std::make_unique<Statement>();
    s->offset = peek().offset;
    const std::string w = next().text;
    if (w == "RENAME") {
        s->type = StmtType::Rename;
        s->object = name();
        expectKw("TO");
        s->columnNames.push_back(identifier());
        return s;
    }
    if (w == "TRUNCATE") {
        s->type = StmtType::Truncate;
        expectKw("TABLE");
        s->object = name();
        // TRUNCATE may end with DROP STORAGE or REUSE STORAGE, which is accepted and dropped.
        if (acceptKw("DROP") || acceptKw("REUSE"))
            expectKw("STORAGE");
        return s;
    }
    s->type = StmtType::Analyze;
    if (!peek().kw("TABLE") && !peek().kw("INDEX") && !peek().kw("CLUSTER"))
        fail(905);
    s->objectType = next().text;
    s->object = name();
    // A partition name is read and dropped, so the whole object is recorded.
    if (acceptKw("PARTITION")) {
        expectOp("(");
        identifier();
        expectOp(")");
    }
    const Token &a = peek();
    if (a.kw("COMPUTE") || a.kw("ESTIMATE") || a.kw("DELETE")) {
        s->analyzeAction = next().text;
        expectKw("STATISTICS");
    } else if (acceptKw("LIST")) {
        expectKw("CHAINED");
        expectKw("ROWS");
        s->analyzeAction = "LIST";
        if (acceptKw("INTO"))
            s->target = name();
        // LIST CHAINED ROWS returns at once, with its optional INTO table in target and without
        // the skip below.
        return s;
    } else if (acceptKw("VALIDATE")) {
        s->analyzeAction = "VALIDATE";
    } else {
        fail(905);
    }
    // SAMPLE n ROWS|PERCENT, CASCADE, REF UPDATE, STRUCTURE, FOR ... clauses
    while (!atEnd() && !peek().is(";"))
        next();
    return s;
}

StatementPtr Parser::transaction()
{
    auto s = std::make_unique<Statement>();
    s->offset = peek().offset;
    const std::string w = next().text;
    if (w == "COMMIT") {
        s->type = StmtType::Commit;
        acceptKw("WORK");
        return s;
    }
    if (w == "SAVEPOINT") {
        s->type = StmtType::Savepoint;
        s->savepoint = identifier();
        return s;
    }
    s->type = StmtType::Rollback;
    acceptKw("WORK");
    // savepoint stays empty without TO. SAVEPOINT after TO is optional.
    if (acceptKw("TO")) {
        acceptKw("SAVEPOINT");
        s->savepoint = identifier();
    }
    return s;
}

StatementPtr Parser::comment()
{
    auto s = std::make_unique<Statement>();
    s->type = StmtType::Comment;
    s->offset = next().offset;
    expectKw("ON");
    if (acceptKw("COLUMN"))
        s->commentColumn = true;
    else if (!acceptKw("TABLE"))
        fail(905);
    s->object = name();
    expectKw("IS");
    // The comment text must be a string literal; anything else fails with 1780.
    if (peek().type != Tok::String)
        fail(1780);
    s->commentText = next().text;
    return s;
}

// DEFAULT and the inline constraints after a column's type. In MODIFY, NULL and
// NOT NULL change the column's nullability.
void Parser::columnClauses(ColumnDef &col, bool modify)
{
    // Clauses may come in any order and repeat. DEFAULT keeps both the parsed expression and its
    // source text.
    for (;;) {
        if (acceptKw("DEFAULT")) {
            const int start = peek().offset;
            col.defaultExpr = expr();
            col.defaultText = std::string(m_sql.substr(size_t(start), size_t(prevEnd() - start)));
            continue;
        }
        if (peek().kw("CONSTRAINT") || peek().kw("NOT") || peek().kw("NULL") ||
            peek().kw("PRIMARY") || peek().kw("UNIQUE") || peek().kw("REFERENCES") ||
            peek().kw("CHECK")) {
            ConstraintDef c = constraint(true);
            // An explicit NULL adds no constraint and, in MODIFY, sets nullChange to 1. NOT NULL
            // in MODIFY sets 2 and is still kept as a constraint.
            if (c.type == '0') {
                if (modify)
                    col.nullChange = 1;
            } else {
                if (modify && c.type == 'N')
                    col.nullChange = 2;
                // Column-level constraints get the column's name and offset as their only column.
                c.columns = {col.name};
                c.columnOffsets = {col.offset};
                col.constraints.push_back(std::move(c));
            }
            continue;
        }
        break;
    }
}

StatementPtr parseStatement(std::string_view sql)
{
    try {
        Parser p(sql);
        return p.statement();
    } catch (const OraError &) {
        // Java text need not tokenize as SQL: the head up to the first brace decides.
        const size_t brace = sql.find('{');
        // The fallback only applies to CREATE statements that hold a brace. The head before the
        // brace is reparsed, and any other failure rethrows the original error.
        if (classify(sql) != StmtKind::Create || brace == std::string_view::npos)
            throw;
        StatementPtr s;
        try {
            Parser head(sql.substr(0, brace));
            s = head.statement();
        } catch (const OraError &) {
        }
        // The original error is rethrown when the head does not parse as a JAVA SOURCE.
        if (!s || s->unitType != "JAVA SOURCE")
            throw;
        size_t end = sql.size();
        while (end > brace && std::isspace(static_cast<unsigned char>(sql[end - 1])))
            --end;
        // The head's source ends before the brace. Finding it in the full text gives where the
        // source starts, and it is cut again from there to the trimmed end. An empty source starts
        // at the brace itself.
        const size_t from = s->unitSource.empty() ? brace : sql.find(s->unitSource);
        s->unitSource = std::string(sql.substr(from, end - from));
        return s;
    }
}

std::string headingText(std::string_view source)
{
    // Walks the text once. Inside double quotes every character is copied as written; outside
    // them, whitespace is dropped and a-z is upper-cased. Example: count( "x y" ) becomes COUNT("x
    // y").
    std::string out;
    char quote = 0;
    for (char c : source) {
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return out;
}

} // namespace vxsim::sql
