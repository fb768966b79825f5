// The recursive-descent parser of the Oracle dialect, shared by the SQL statements
// and the PL/SQL language (which adds its own grammar on top of these rules).
#pragma once

#include "engine.h"
#include "syntax/ast.h"
#include "syntax/tokenizer.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vxsim::sql {

// Words that are never identifiers.
const std::set<std::string> &reserved();

class Parser
{
public:
    explicit Parser(std::string_view sql) : m_sql(sql), m_toks(tokenize(sql)) {}
    virtual ~Parser() = default;

    StatementPtr statement();

protected:
    StatementPtr statementBody();
    std::string_view m_sql;
    std::vector<Token> m_toks;
    size_t m_pos = 0;
    int m_depth = 0;
    // Where the next select list's INTO targets go (SELECT INTO in a block), else null.
    std::vector<ExprPtr> *m_into = nullptr;
    // PL/SQL mode: names may carry attributes (c%FOUND) and INTO takes variables.
    bool m_plsql = false;
    // Set when the last INTO was BULK COLLECT INTO.
    bool m_intoBulk = false;

    // Bounds the recursion of nested expressions and queries, so that no text can
    // exhaust the stack.
    struct Depth
    {
        Parser &p;
        explicit Depth(Parser &parser) : p(parser)
        {
            if (++p.m_depth > 200)
                p.fail(3001);
        }
        ~Depth() { --p.m_depth; }
    };

    const Token &peek(size_t k = 0) const { return m_toks[std::min(m_pos + k, m_toks.size() - 1)]; }
    const Token &next()
    {
        const Token &t = m_toks[m_pos];
        if (m_pos + 1 < m_toks.size())
            ++m_pos;
        return t;
    }
    bool atEnd() const { return peek().type == Tok::End; }
    bool acceptKw(std::string_view w)
    {
        if (peek().kw(w)) {
            next();
            return true;
        }
        return false;
    }
    bool acceptOp(std::string_view o)
    {
        if (peek().is(o)) {
            next();
            return true;
        }
        return false;
    }

    [[noreturn]] void fail(int code, const Token &t) const
    {
        OraError e = oraError(code);
        e.parseOffset = t.offset;
        throw e;
    }
    [[noreturn]] void fail(int code) const { fail(code, peek()); }
    void expectKw(std::string_view w)
    {
        if (!acceptKw(w))
            fail(905);
    }
    void expectOp(std::string_view o)
    {
        if (acceptOp(o))
            return;
        if (o == ")")
            fail(907);
        if (o == "(")
            fail(906);
        if (o == ",")
            fail(917);
        fail(933);
    }
    int prevEnd() const
    {
        if (m_pos == 0)
            return 0;
        const Token &t = m_toks[m_pos - 1];
        return t.offset + t.length;
    }

    bool isIdent(const Token &t) const
    {
        return t.type == Tok::Ident || t.type == Tok::QuotedIdent;
    }
    std::string identifier(int *offset = nullptr)
    {
        const Token &t = peek();
        if (!isIdent(t) || (t.type == Tok::Ident && reserved().count(t.text) && t.text != "USING"))
            fail(t.type == Tok::End ? 921 : 904);
        if (offset)
            *offset = t.offset;
        return next().text;
    }
    Name name()
    {
        Name n;
        int off = 0;
        n.parts.push_back(identifier(&off));
        n.offsets.push_back(off);
        while (peek().is(".") && isIdent(peek(1))) {
            next();
            n.parts.push_back(identifier(&off));
            n.offsets.push_back(off);
        }
        return n;
    }

    // expressions
    ExprPtr expr() { return orExpr(); }
    // An expression that is not a condition (select items, ORDER BY, GROUP BY).
    ExprPtr valueExpr() { return additive(); }
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr comparison();
    ExprPtr additive();
    ExprPtr multiplicative();
    ExprPtr exponent();
    ExprPtr unary();
    ExprPtr primary();
    bool keywordPrimary(const Token &t, Expr *e);
    ExprPtr callPrimary(ExprPtr e, Name n, bool firstQuoted);
    // Sets the expression's end to the last token read.
    ExprPtr finished(ExprPtr e);
    ExprPtr binary(std::string op, ExprPtr a, ExprPtr b)
    {
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Binary;
        e->op = std::move(op);
        e->offset = a->offset;
        e->endOffset = b->endOffset;
        // Operator chains grow iteratively; their height is bounded here, as SQLite
        // bounds it too, so that translating them never exhausts the stack.
        e->depth = std::max(a->depth, b->depth) + 1;
        if (e->depth > 400)
            fail(3001);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // queries
    QueryPtr query();
    QueryPtr queryTerm();
    std::unique_ptr<SelectCore> selectCore();
    std::unique_ptr<TableRef> tableRef();
    std::unique_ptr<TableRef> tablePrimary();
    void orderBy(Query &q);
    void orderItems(std::vector<OrderItem> &out);
    std::shared_ptr<const WindowSpec> windowSpec();
    bool startsQuery() const
    {
        return peek().kw("SELECT") || peek().kw("WITH") || (peek().is("(") && startsQueryAt(1));
    }
    bool startsQueryAt(size_t k) const
    {
        while (peek(k).is("("))
            ++k;
        return peek(k).kw("SELECT") || peek(k).kw("WITH");
    }

    // statements
    StatementPtr select();
    StatementPtr insert();
    StatementPtr update();
    StatementPtr del();
    StatementPtr create();
    StatementPtr createTable(StatementPtr s);
    StatementPtr createIndex(StatementPtr s);
    StatementPtr createView(StatementPtr s);
    StatementPtr createSequence(StatementPtr s);
    void sequenceOptions(Statement &s);
    StatementPtr createUser(StatementPtr s, bool alter);
    StatementPtr drop();
    StatementPtr createUnit(StatementPtr s);
    StatementPtr grant(bool revoke);
    StatementPtr alter();
    StatementPtr alterTable(StatementPtr s);
    StatementPtr transaction();
    StatementPtr maintenance();
    StatementPtr explainPlan();
    StatementPtr comment();
    void returning(Statement &s);
    TypeSpec typeSpec();
    ConstraintDef constraint(bool columnLevel);
    void columnClauses(ColumnDef &col, bool modify);
    std::vector<std::string> identList(std::vector<int> *offsets = nullptr);
    void skipPhysical(Statement &s);
};

} // namespace vxsim::sql
