// The PL/SQL grammar on top of the SQL parser: declarations, statements and
// exception handlers, with names resolved while parsing (PL/SQL declares before use).
#include "plsql/plsql.h"
#include "server/session.h"
#include "syntax/parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <utility>

namespace vxsim::plsql {

using sql::Expr;
using sql::ExprKind;
using sql::Tok;
using sql::Token;

// Parses PL/SQL text into the compiled tree the interpreter runs: a parser built on the SQL parser
// reads declarations, statements and exception handlers, resolving every name against a chain of
// scopes as it goes and giving each variable, parameter and cursor state a numbered slot of the
// unit. Expressions become PExpr nodes, and what the interpreter cannot compute natively is
// rewritten as SELECT ... FROM DUAL. That query, like every embedded SQL statement, is translated
// once here; a hook turns the block's names into numbered placeholders and records their compiled
// forms on the site. Failures come out as ORA-06550 errors in Oracle's layout, with the line and
// column of the fault. compile takes anonymous blocks and trigger bodies, compileStored takes
// procedures, functions, package specs with bodies and object type bodies, and stored units looked
// up by name supply callees, public variables, types and dependencies.
int Unit::line(int offset) const
{
    // A package body counts its lines from its own first line.
    const size_t base = bodyStart && size_t(offset) >= bodyStart ? bodyStart : 0;
    return 1 + int(std::count(text.begin() + base,
                              text.begin() + std::min<size_t>(size_t(offset), text.size()), '\n'));
}

// Columns are 1-based distances from the character after the last newline before the offset. In
// "AB\nCD", offset 4 ('D') finds the newline at 2 and gives 4 - 3 + 1 = 2.
int Unit::column(int offset) const
{
    const size_t o = std::min<size_t>(size_t(offset), text.size());
    const size_t nl = text.rfind('\n', o == 0 ? std::string::npos : o - 1);
    return int(o - (nl == std::string::npos ? 0 : nl + 1)) + 1;
}

namespace {

// Each call allocates a fresh Type, so two scalars built here are never the same pointer even when
// their fields match.
TypePtr scalar(Type::Base b, int length = 0, int precision = 0, int scale = kNoScale)
{
    auto t = std::make_shared<Type>();
    t->base = b;
    t->length = length;
    t->precision = precision;
    t->scale = scale;
    return t;
}

// Maps a dictionary column's type name to a PL/SQL type. NUMBER and FLOAT keep a positive
// precision and the column's scale, character and RAW types keep their length, and any type name
// not listed falls back to VARCHAR2 of the column's length.
TypePtr typeOfColumnMeta(const ColumnMeta &c)
{
    const std::string &n = c.type;
    if (n == "NUMBER" || n == "FLOAT")
        return scalar(Type::Number, 0, c.precision > 0 ? c.precision : 0, c.scale);
    if (n == "VARCHAR2" || n == "NVARCHAR2")
        return scalar(Type::Varchar2, c.length);
    if (n == "CHAR" || n == "NCHAR")
        return scalar(Type::Char, c.length);
    if (n == "DATE")
        return scalar(Type::Date);
    if (n == "LONG")
        return scalar(Type::Long);
    // LONG RAW has no length limit and gets 0 (unlimited), while RAW keeps the column's size.
    if (n == "RAW" || n == "LONG RAW")
        return scalar(Type::Raw, n == "RAW" ? c.length : 0);
    if (n == "CLOB" || n == "NCLOB")
        return scalar(Type::Clob);
    if (n == "BLOB")
        return scalar(Type::Blob);
    if (n == "ROWID" || n == "UROWID")
        return scalar(Type::Rowid);
    return scalar(Type::Varchar2, c.length);
}

// Maps a described select-list column. The scale is kept only when a precision is present, so an
// unconstrained NUMBER column gets no scale; TIMESTAMP columns become DATE, and any other type is
// VARCHAR2 with no length limit.
TypePtr typeOfColumnInfo(const ColumnInfo &c)
{
    switch (c.type) {
    case kNumber:
        return scalar(Type::Number, 0, c.precision, c.precision ? c.scale : kNoScale);
    case kDate:
    case kTimestamp:
        return scalar(Type::Date);
    case kChar:
        return scalar(Type::Char, c.size);
    case kLong:
        return scalar(Type::Long);
    case kRaw:
    case kLongRaw:
        return scalar(Type::Raw);
    case kClob:
        return scalar(Type::Clob);
    case kBlob:
        return scalar(Type::Blob);
    case kRowid:
        return scalar(Type::Rowid);
    default:
        return scalar(Type::Varchar2, 0);
    }
}

// Predefined exceptions and their ORA codes.
int predefinedCode(const std::string &n)
{
    // Built once on first use. A name that is missing gives 0, which handlers and RAISE test to
    // fall through to PLS-00201.
    static const std::map<std::string, int> codes = {
        {"NO_DATA_FOUND", 1403},
        {"TOO_MANY_ROWS", 1422},
        {"ZERO_DIVIDE", 1476},
        {"VALUE_ERROR", 6502},
        {"INVALID_NUMBER", 1722},
        {"DUP_VAL_ON_INDEX", 1},
        {"CURSOR_ALREADY_OPEN", 6511},
        {"INVALID_CURSOR", 1001},
        {"PROGRAM_ERROR", 6501},
        {"STORAGE_ERROR", 6500},
        {"LOGIN_DENIED", 1017},
        {"NOT_LOGGED_ON", 1012},
        {"TIMEOUT_ON_RESOURCE", 51},
        {"ROWTYPE_MISMATCH", 6504},
        {"COLLECTION_IS_NULL", 6531},
        {"SUBSCRIPT_BEYOND_COUNT", 6533},
        {"SUBSCRIPT_OUTSIDE_LIMIT", 6532},
        {"CASE_NOT_FOUND", 6592},
        {"SELF_IS_NULL", 30625},
        {"SYS_INVALID_ROWID", 1410},
        {"ACCESS_INTO_NULL", 6530},
    };
    auto it = codes.find(n);
    return it == codes.end() ? 0 : it->second;
}

} // namespace

// Reports a compile error in Oracle's form: the place of the fault, its PLS message,
// then the statement that is ignored.
OraError compileError(const Unit &u, int offset, const std::string &pls, int stmtOffset,
                      const std::string &ignored)
{
    std::string text = "line " + std::to_string(u.line(offset)) + ", column " +
                       std::to_string(u.column(offset)) + ":\n" + pls;
    if (stmtOffset >= 0)
        text += "\nORA-06550: line " + std::to_string(u.line(stmtOffset)) + ", column " +
                std::to_string(u.column(stmtOffset)) + ":\n" + ignored;
    OraError e(6550, text);
    // The offset rides on the error, so callers that see code 6550 rethrow it unchanged instead of
    // wrapping it again.
    e.parseOffset = offset;
    return e;
}

// Extends the SQL parser's token stream and expression rules with PL/SQL's. Every method reads
// tokens in order and builds tree nodes straight away, so a name must already be in m_scope when
// it is used.
class PlParser : public sql::Parser
{
public:
    PlParser(SessionImpl &session, Unit &unit) : Parser(unit.text), m_session(session), m_unit(unit)
    {
        // Lets the SQL rules accept the forms they allow only inside PL/SQL.
        m_plsql = true;
    }

    void parseUnit();
    // A stored procedure, function or package (declarations, then the body when
    // the text holds one).
    void parseStored();

private:
    // While set, newSlot marks each slot it hands out as a package-level global; subprogram clears
    // it for parameters and locals and restores it afterwards.
    bool m_packageLevel = false;
    // The subprogram whose body is being parsed (null in an anonymous block); RETURN statements
    // check it for function-ness and the declared return type.
    Subprogram *m_sub = nullptr;

public:
    // Names a trigger's body finds declared: its row records and event predicates.
    const std::vector<std::pair<std::string, TypePtr>> *m_seed = nullptr;

private:
    Subprogram *subprogram(bool inPackage, bool local = false);
    void packageDecl(Block &b, bool body);
    std::shared_ptr<CallTarget> resolveCall(const Expr &e, bool function);
    std::shared_ptr<CallTarget> bindCall(std::shared_ptr<Unit> hold, Unit *unit,
                                         const std::vector<Subprogram *> &cands, const Expr &e,
                                         bool function, PExprPtr self = nullptr, size_t skip = 0);
    // A member of an object type called on a variable of that type.
    std::shared_ptr<CallTarget> memberCall(const Expr &e, bool function);
    // A member called on any value of an object type: obj.m(...), list(i).m(...)
    // (the value is e.args[0], the call's arguments follow it).
    std::shared_ptr<CallTarget> memberCallOn(PExprPtr self, const std::string &method,
                                             int methodOffset, const Expr &e, bool function,
                                             size_t skip);
    // Set while compiling a type body; members that are not STATIC get a SELF parameter of this
    // type, and bare names may resolve to its attributes.
    TypePtr m_selfType; // the object type whose body is being compiled
    // Consumed (reset to false) by the next subprogram call, so it applies to exactly one member.
    bool m_staticMember = false;
    SessionImpl &m_session;
    Unit &m_unit;
    // The innermost scope; names are looked up outward from here.
    Scope *m_scope = nullptr;
    // Start of the statement being parsed, used for the "Statement ignored" section of an error.
    int m_stmtOffset = 0;
    // Count of enclosing loops; EXIT and CONTINUE are rejected when it is zero, and a subprogram
    // body starts it again from zero.
    int m_loopDepth = 0;
    // Depth of nested statements, bounded in statement().
    int m_nesting = 0;
    // Nonzero while tryRef is compiling a dotted call, so that the same expression coming back
    // through a SQL site is left to the SQL engine.
    int m_funcRefDepth = 0;
    // Text the offsets of the expressions being compiled point into: the unit's, or a
    // computed expression's own query.
    const std::string *m_exprSource = nullptr;

    // Scopes are owned by the unit, so the Scope pointers kept by blocks and SQL sites stay valid
    // after parsing ends; the new scope's parent is the current one.
    Scope *pushScope()
    {
        m_unit.scopes.push_back(std::make_unique<Scope>());
        Scope *s = m_unit.scopes.back().get();
        s->parent = m_scope;
        m_scope = s;
        return s;
    }
    // Only moves back to the parent; the popped scope stays alive in the unit for the sites that
    // point at it.
    void popScope() { m_scope = m_scope->parent; }
    // Slots are numbered across the whole unit in the order of declaration, and the globals vector
    // is kept in step, one flag per slot.
    int newSlot()
    {
        m_unit.globals.push_back(m_packageLevel);
        return m_unit.slotCount++;
    }

    // Builds the PLS-00103 error for an unexpected token: the expected words are shown in lower
    // case, strings get their quotes back and binds their colon, and with no expectation given the
    // generic list of statement starters is shown.
    [[noreturn]] void encountered(const Token &t, std::string expecting = {})
    {
        for (char &c : expecting)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string sym = t.type == Tok::End ? "end-of-file" : t.text;
        if (t.type == Tok::String)
            sym = "'" + t.text + "'";
        if (t.type == Tok::Bind)
            sym = ":" + t.text;
        std::string msg = "PLS-00103: Encountered the symbol \"" + sym +
                          "\" when expecting one of the following:\n\n   ";
        msg += expecting.empty() ? std::string("begin case declare end exit for goto if loop null "
                                               "raise return select update while")
                                 : expecting;
        // The end of the text is reported where the last symbol ends.
        int offset = t.offset;
        // For the end of input, the position reported is just past the last real token (the last
        // entry of m_toks is the End token itself): a last token at offset 40 of length 3 reports
        // offset 43.
        if (t.type == Tok::End && m_toks.size() > 1)
            offset = m_toks[m_toks.size() - 2].offset + m_toks[m_toks.size() - 2].length;
        throw compileError(m_unit, offset, msg, -1, {});
    }
    // The keyword or symbol that was required becomes the "expecting" text of the error.
    void expectKeyword(const char *w)
    {
        if (!acceptKw(w))
            encountered(peek(), w);
    }
    void expectSymbol(const char *o)
    {
        if (!acceptOp(o))
            encountered(peek(), o);
    }
    void endOfStatement() { expectSymbol(";"); }
    // Reports PLS-00201 at the name's offset, with the current statement as the ignored one.
    [[noreturn]] void undeclared(const std::string &name, int offset)
    {
        throw compileError(m_unit, offset, "PLS-00201: identifier '" + name + "' must be declared",
                           m_stmtOffset, "PL/SQL: Statement ignored");
    }
    // Accepts a plain or a quoted identifier and returns its text; anything else is PLS-00103
    // expecting an identifier.
    std::string plIdent()
    {
        const Token &t = peek();
        if (t.type != Tok::Ident && t.type != Tok::QuotedIdent)
            encountered(t, "an identifier");
        return next().text;
    }

    // declarations
    void declarations(Block &b);
    // INSERT ... VALUES r / UPDATE ... SET ROW = r: the record's fields one by one.
    void spellRecord(sql::Statement &st);
    void declarationList(Block &b);
    void typeDeclaration();
    void cursorDeclaration(Block &b);
    void pragma();
    TypePtr typeRef();
    TypePtr anchoredType(const sql::Name &n, int offset);
    TypePtr rowTypeOf(const sql::Name &n, int offset);
    // A table column's type; a column of an object type (OWNER.NAME) has that type.
    TypePtr columnType(const ColumnMeta &c)
    {
        // A dotted column type name is tried as a schema object type first; when that type is not
        // found the name goes through the ordinary column mapping.
        const size_t dot = c.type.find('.');
        if (dot != std::string::npos)
            if (TypePtr t = schemaType(m_session, c.type.substr(0, dot), c.type.substr(dot + 1)))
                return t;
        return typeOfColumnMeta(c);
    }
    std::unique_ptr<SqlSite> querySite(bool allowInto);
    // Translates a site once at compile time: its errors are compile errors, and the
    // block's names it uses are recorded for the executions.
    void prepareSite(SqlSite &site);
    TypePtr rowTypeOfSite(const SqlSite &site);
    std::unique_ptr<Block> blockBody(bool declare);
    void handlers(Block &b);

    // statements
    std::vector<StmtPtr> statements(std::initializer_list<const char *> enders);
    StmtPtr statement();
    StmtPtr ifStatement(StmtPtr s);
    StmtPtr caseStatement(StmtPtr s);
    StmtPtr returnStatement(StmtPtr s, const Token &t);
    StmtPtr raiseStatement(StmtPtr s);
    StmtPtr openStatement(StmtPtr s);
    StmtPtr fetchStatement(StmtPtr s);
    StmtPtr executeImmediate(StmtPtr s);
    StmtPtr forallStatement(StmtPtr s);
    StmtPtr nameStatement(StmtPtr s, const Token &t);
    StmtPtr sqlStatement();
    StmtPtr forLoop(StmtPtr s);
    void loopEnd(Stmt &s);

public:
    // expressions
    PExprPtr cx(const Expr &e, Scope *scope);
    PExprPtr cxColumn(const Expr &e, Scope *scope, PExprPtr p);
    PExprPtr cxFunc(const Expr &e, Scope *scope, PExprPtr p);
    PExprPtr cxBinary(const Expr &e, Scope *scope, PExprPtr p);
    // The field `name` of a record value; PLS-00302 at nameOffset when it has none.
    PExprPtr recordField(PExprPtr value, const std::string &name, int nameOffset, int offset)
    {
        // Only a record type has fields; a value of any other type, or of no known type, gets
        // PLS-00302 at the field name. The Field node's type is the field's declared type.
        const TypePtr t = value->type;
        const int f = t && t->base == Type::Record ? t->field(name) : -1;
        if (f < 0)
            throw compileError(m_unit, nameOffset,
                               "PLS-00302: component '" + name + "' must be declared", m_stmtOffset,
                               "PL/SQL: Statement ignored");
        auto fe = std::make_unique<PExpr>();
        fe->op = PExpr::Field;
        fe->index = f;
        fe->type = t->fieldTypes[size_t(f)];
        fe->offset = offset;
        fe->a.push_back(std::move(value));
        return fe;
    }
    PExprPtr cond()
    {
        // A condition of a known non-BOOLEAN type is PLS-00382 now; a Sql node is let through
        // because its type comes from the described column and is checked at run time.
        PExprPtr c = cx(*expr(), m_scope);
        // A condition is BOOLEAN (what the SQL engine computes is checked when it runs).
        if (c->type && c->type->base != Type::Boolean && c->op != PExpr::Sql)
            wrongType(c->offset, "PL/SQL: Statement ignored");
        return c;
    }
    [[noreturn]] void wrongType(int offset, const char *ignored)
    {
        throw compileError(m_unit, offset, "PLS-00382: expression is of wrong type", m_stmtOffset,
                           ignored);
    }
    // PLS-00382 for a value that can never go where a `to` is expected.
    void checkAssignable(const PExpr &value, const TypePtr &to, const char *ignored)
    {
        // Nodes with no static type, Sql nodes and host binds are not checked here; their values
        // are converted or refused when the block runs.
        const TypePtr &from = value.type;
        if (!from || !to || value.op == PExpr::Sql || value.op == PExpr::Host)
            return;
        // Coarse kinds: 0 scalar, 1 BOOLEAN, 2 record, 3 collection, 4 REF CURSOR. Assigning TRUE
        // to a NUMBER compares 1 with 0 and fails.
        auto kind = [](const Type &t) {
            switch (t.base) {
            case Type::Boolean:
                return 1;
            case Type::Record:
                return 2;
            case Type::Table:
            case Type::Varray:
                return 3;
            case Type::RefCursor:
                return 4;
            default:
                return 0;
            }
        };
        const int a = kind(*from), b = kind(*to);
        // Any difference in kind is a mismatch; the rules below can only add mismatches within the
        // same kind.
        bool bad = a != b;
        // Collections of different named types do not mix, nor objects of different
        // object types (records convert when their fields match).
        if (!bad && (a == 3 || (a == 2 && !from->owner.empty() && !to->owner.empty())) &&
            from != to && !from->name.empty() && !to->name.empty() &&
            (from->name != to->name || from->owner != to->owner))
            bad = true;
        // NUMBER and DATE do not convert into each other.
        auto number = [](const Type &t) {
            return t.base == Type::Number || t.base == Type::PlsInteger;
        };
        // Within scalars only NUMBER or PLS_INTEGER against DATE is refused; every other scalar
        // pair is left to implicit conversion.
        if (!bad && a == 0 &&
            ((number(*from) && to->base == Type::Date) ||
             (from->base == Type::Date && number(*to))))
            bad = true;
        if (bad)
            wrongType(value.offset, ignored);
    }
    PExprPtr value() { return cx(*expr(), m_scope); }
    std::optional<PExprPtr> tryRef(const Expr &e, Scope *scope);
    PExprPtr fallback(const Expr &e, Scope *scope);
    PExprPtr lvalue(const Expr &e);
    // The attribute of SELF a bare name means inside a member of an object type, or -1.
    int selfAttribute(const std::string &name, const Scope *scope) const
    {
        // Only inside a type body, and only when SELF is in scope as a record, does a bare name
        // map to a SELF attribute index; otherwise the result is -1.
        if (!m_selfType)
            return -1;
        const Symbol *self = scope->find("SELF");
        if (!self || !self->type || self->type->base != Type::Record)
            return -1;
        return self->type->field(name);
    }
};

// ---- expressions -----------------------------------------------------------------

namespace {

bool isCollection(const TypePtr &t)
{
    return t && (t->base == Type::Table || t->base == Type::Varray);
}

} // namespace

// Called by the translation hook for every expression of a SQL site. It returns the block's
// compiled form when the expression names something of the block, and nullopt when the SQL engine
// should resolve it as a column, function or other SQL name.
std::optional<PExprPtr> PlParser::tryRef(const Expr &e, Scope *scope)
{
    std::string first;
    // An expression followed by field names always belongs to the block.
    if (e.kind == ExprKind::Column && e.op == ".")
        return cx(e, scope);
    if (e.kind == ExprKind::Column || e.kind == ExprKind::Func)
        first = e.name.parts.empty() ? std::string() : e.name.parts[0];
    else
        return std::nullopt;
    // SQL%FOUND, SQL%ROWCOUNT and the other implicit cursor attributes are the block's, not the
    // SQL engine's.
    if (e.kind == ExprKind::Column && e.name.parts.size() == 2 && first == "SQL" &&
        e.name.parts[1][0] == '%')
        return cx(e, scope);
    const Symbol *sym = scope->find(first);
    // Inside a member body an attribute of SELF used in SQL becomes a field of SELF.
    if (!sym && e.kind == ExprKind::Column && selfAttribute(first, scope) >= 0)
        return cx(e, scope);
    // A bare reference to one of the block's own subprograms cannot be computed by the SQL engine,
    // so it is refused with PLS-00231.
    if (sym && sym->kind == Symbol::Routine && e.name.parts.size() == 1)
        throw compileError(m_unit, e.offset,
                           "PLS-00231: function '" + first + "' may not be used in SQL",
                           m_stmtOffset, "PL/SQL: SQL Statement ignored");
    // Unknown names and exception names go to the SQL engine unchanged.
    if (!sym || sym->kind == Symbol::Exception)
        return std::nullopt;
    // A type name is the block's only when it is called as a constructor.
    if (sym->kind == Symbol::TypeName && e.kind != ExprKind::Func)
        return std::nullopt;
    // cx may fall back to the SQL engine for v.name(...). That site's translation calls the hook
    // again for the same expression; with the depth already raised, the second visit returns
    // nullopt and the recursion stops.
    if (e.kind == ExprKind::Func && e.name.parts.size() > 1) {
        // v.name(...) that the block cannot compute itself would come back here
        // through the SQL engine: the second time it is no name of the block.
        if (m_funcRefDepth > 0)
            return std::nullopt;
        // The depth is lowered again on both the normal and the throwing path, so one failed
        // compile does not disable later lookups.
        ++m_funcRefDepth;
        try {
            PExprPtr p = cx(e, scope);
            --m_funcRefDepth;
            return p;
        } catch (...) {
            --m_funcRefDepth;
            throw;
        }
    }
    return cx(e, scope);
}

// Compiles an expression the interpreter cannot compute as a one-column query of DUAL. Arguments
// of a function are compiled first and the results dropped, so an undeclared name among them is
// reported as PLS-00201. A star argument, as in COUNT(*), is skipped.
PExprPtr PlParser::fallback(const Expr &e, Scope *scope)
{
    // Arguments are checked here so that an undeclared name is a compile error.
    if (e.kind == ExprKind::Func)
        for (const sql::ExprPtr &a : e.args)
            if (a->kind != ExprKind::Star)
                cx(*a, scope);
    auto p = std::make_unique<PExpr>();
    p->op = PExpr::Sql;
    p->offset = e.offset;
    auto site = std::make_unique<SqlSite>();
    site->scope = scope;
    site->offset = e.offset;
    site->procedural = true;
    // The expression's offsets point into the text being parsed: the unit's, or, when this
    // expression sits inside another procedural site, that site's generated query.
    const std::string &src = m_exprSource ? *m_exprSource : m_unit.text;
    const std::string source = src.substr(size_t(e.offset), size_t(e.endOffset - e.offset));
    // For x := UPPER(s) the expression UPPER(s) becomes the site text "SELECT UPPER(s) FROM DUAL",
    // and s later turns into a placeholder through the hook.
    site->text = "SELECT " + source + " FROM DUAL";
    // Parsed again on its own, so that the site owns its tree.
    struct Sub : sql::Parser
    {
        // A separate parser over the site's own text, so the tree it builds refers only to offsets
        // in that text.
        explicit Sub(std::string_view t) : Parser(t) { m_plsql = true; }
        sql::StatementPtr run()
        {
            auto st = std::make_unique<sql::Statement>();
            st->type = sql::StmtType::Select;
            auto core = std::make_unique<sql::SelectCore>();
            expectKw("SELECT");
            sql::SelectItem item;
            item.expr = valueExpr();
            // Anything between the value and FROM is refused as error 923.
            if (!peek().kw("FROM"))
                fail(923);
            // The single select item is given the fixed name X, and DUAL is the only table.
            item.sourceText = "X";
            core->items.push_back(std::move(item));
            auto dual = std::make_unique<sql::TableRef>();
            dual->name.parts = {"DUAL"};
            dual->name.offsets = {0};
            core->from.push_back(std::move(dual));
            st->query = std::make_unique<sql::Query>();
            st->query->core = std::move(core);
            return st;
        }
    } sub(site->text);
    // Translation runs the hook over the value, collecting the block's names it uses; when it
    // describes a column, that column's type becomes the node's static type.
    site->ast = std::shared_ptr<sql::Statement>(sub.run());
    prepareSite(*site);
    if (!site->columns.empty())
        p->type = typeOfColumnInfo(site->columns[0]);
    p->site = std::move(site);
    return p;
}

// Compiles a parsed SQL expression into a PExpr under the given scope, recording the static type
// where one is known. Forms the interpreter handles itself get their own node; any other form goes
// to fallback.
PExprPtr PlParser::cx(const Expr &e, Scope *scope)
{
    auto p = std::make_unique<PExpr>();
    p->offset = e.offset;
    switch (e.kind) {
    // A NULL literal is the node's defaults: a Lit holding a Null value with no type.
    case ExprKind::Null:
        return p;
    // A literal that fits int64 is held as Int, otherwise as Dec: "42" gives Int 42, while "1.5"
    // or a 30-digit number gives a Decimal. A text the number parser refuses is PLS-00103.
    case ExprKind::Number: {
        p->op = PExpr::Lit;
        ora::Decimal d;
        if (!ora::parseNumber(e.text, d))
            throw compileError(m_unit, e.offset,
                               "PLS-00103: Encountered the symbol \"" + e.text + "\"", -1, {});
        int64_t v;
        if (d.toInt64(v))
            p->lit = Val::integer(v);
        else {
            p->lit.k = Val::Dec;
            p->lit.dec = d;
        }
        p->type = scalar(Type::Number);
        return p;
    }
    case ExprKind::String:
        // A literal is a CHAR value: compared with CHAR values blank-padded.
        p->lit = Val::text(e.text);
        // The literal 'abc' has type CHAR(3).
        p->type = scalar(Type::Char, int(e.text.size()));
        return p;
    // The bind's index is its position among the block's placeholders, matched by name and
    // quoting; with duplicate entries the last match wins.
    case ExprKind::Bind: {
        p->op = PExpr::Host;
        for (size_t i = 0; i < m_unit.binds.size(); ++i)
            if (m_unit.binds[i].name == e.text && m_unit.binds[i].quoted == e.quoted)
                p->index = int(i);
        return p;
    }
    case ExprKind::Column:
        return cxColumn(e, scope, std::move(p));
    case ExprKind::Func:
        return cxFunc(e, scope, std::move(p));
    case ExprKind::Unary: {
        // PRIOR belongs to hierarchical queries, so it is computed by the SQL engine.
        if (e.op == "PRIOR")
            return fallback(e, scope);
        p->op = PExpr::Unary;
        p->text = e.op;
        p->a.push_back(cx(*e.args[0], scope));
        // NOT is BOOLEAN; unary minus keeps its operand's type.
        p->type = e.op == "NOT" ? scalar(Type::Boolean) : p->a[0]->type;
        // A unary plus adds nothing and is replaced by its operand.
        if (e.op == "+")
            return std::move(p->a[0]);
        return p;
    }
    case ExprKind::Binary:
        return cxBinary(e, scope, std::move(p));
    case ExprKind::IsNull:
        p->op = PExpr::IsNull;
        p->negated = e.negated;
        p->a.push_back(cx(*e.args[0], scope));
        p->type = scalar(Type::Boolean);
        return p;
    case ExprKind::Between:
        p->op = PExpr::Between;
        p->negated = e.negated;
        for (const sql::ExprPtr &a : e.args)
            p->a.push_back(cx(*a, scope));
        p->type = scalar(Type::Boolean);
        return p;
    case ExprKind::In:
        // A subquery inside IN, like EXISTS below, is refused: conditions of procedural statements
        // cannot hold queries here.
        if (e.query)
            throw compileError(m_unit, e.offset, "PLS-00405: subquery not allowed in this context",
                               m_stmtOffset, "PL/SQL: Statement ignored");
        p->op = PExpr::In;
        p->negated = e.negated;
        for (const sql::ExprPtr &a : e.args)
            p->a.push_back(cx(*a, scope));
        p->type = scalar(Type::Boolean);
        return p;
    case ExprKind::Like:
        p->op = PExpr::Like;
        p->negated = e.negated;
        for (const sql::ExprPtr &a : e.args)
            p->a.push_back(cx(*a, scope));
        p->type = scalar(Type::Boolean);
        return p;
    case ExprKind::Case:
        p->op = PExpr::Case;
        p->caseOperand = e.caseOperand;
        p->hasElse = e.hasElse;
        for (const sql::ExprPtr &a : e.args)
            p->a.push_back(cx(*a, scope));
        {
            // The operands are laid out as [operand,] when, then, ..., [else]. The first THEN sits
            // at index 2 with an operand and at 1 without, and its type becomes the CASE's: in
            // CASE x WHEN 1 THEN 'a' END, a is [x, 1, 'a'] and the type is CHAR(1).
            const size_t firstThen = e.caseOperand ? 2 : 1;
            if (firstThen < p->a.size())
                p->type = p->a[firstThen]->type;
        }
        return p;
    case ExprKind::Exists:
        throw compileError(m_unit, e.offset, "PLS-00405: subquery not allowed in this context",
                           m_stmtOffset, "PL/SQL: Statement ignored");
    default:
        return fallback(e, scope);
    }
}
// Resolves a column-shaped reference in a fixed order: a field chain on an expression, a cursor
// attribute, a declared name with its fields and collection methods, and finally keywords, package
// variables and parameterless calls when the name is not a value.
PExprPtr PlParser::cxColumn(const Expr &e, Scope *scope, PExprPtr p)
{

    // (expr).f.g: each step must be a record with that field, and each step wraps the previous
    // node in a Field node.
    if (e.op == ".") {
        PExprPtr base = cx(*e.args[0], scope);
        for (size_t k = 0; k < e.name.parts.size(); ++k) {
            const TypePtr t = base->type;
            if (!t || t->base != Type::Record)
                throw compileError(m_unit, e.name.offsets[k],
                                   "PLS-00302: component '" + e.name.parts[k] +
                                       "' must be declared",
                                   m_stmtOffset, "PL/SQL: Statement ignored");
            const int f = t->field(e.name.parts[k]);
            if (f < 0)
                throw compileError(m_unit, e.name.offsets[k],
                                   "PLS-00302: component '" + e.name.parts[k] +
                                       "' must be declared",
                                   m_stmtOffset, "PL/SQL: Statement ignored");
            auto fe = std::make_unique<PExpr>();
            fe->op = PExpr::Field;
            fe->index = f;
            fe->type = t->fieldTypes[size_t(f)];
            fe->offset = e.offset;
            fe->a.push_back(std::move(base));
            base = std::move(fe);
        }
        return base;
    }
    const auto &parts = e.name.parts;
    // name%ATTR: the attribute text keeps no %, so c%NOTFOUND gives text "NOTFOUND".
    if (parts.size() == 2 && parts[1][0] == '%') {
        p->op = PExpr::CursorAttr;
        p->text = parts[1].substr(1);
        // Slot -1 stands for the implicit SQL cursor.
        if (parts[0] == "SQL") {
            p->slot = -1;
        } else {
            const Symbol *sym = scope->find(parts[0]);
            if (!sym)
                undeclared(parts[0], e.offset);
            // A declared cursor's attributes read its state slot; a cursor variable's read the
            // variable's own slot.
            p->slot = sym->kind == Symbol::Cursor ? sym->cursor->slot : sym->slot;
        }
        // ROWCOUNT is a number; FOUND, NOTFOUND and ISOPEN are BOOLEAN.
        p->type = scalar(p->text == "ROWCOUNT" ? Type::Number : Type::Boolean);
        return p;
    }
    const Symbol *sym = scope->find(parts[0]);
    // Inside a member of an object type its attributes stand for SELF's.
    int selfField = -1;
    // An unquoted name that is not declared but is an attribute of SELF resolves to SELF, with the
    // field index kept for the Field node added below.
    if (!sym && !e.quoted && (selfField = selfAttribute(parts[0], scope)) >= 0)
        sym = scope->find("SELF");
    // Exceptions, type names, cursors and subprograms are not values, so such a name falls through
    // to the keyword, package and call cases.
    if (!sym || sym->kind == Symbol::Exception || sym->kind == Symbol::TypeName ||
        sym->kind == Symbol::Cursor || sym->kind == Symbol::Routine) {
        if (parts.size() == 1 && !e.quoted) {
            const std::string &w = parts[0];
            // TRUE and FALSE become BOOLEAN literals only when not quoted and not shadowed by a
            // variable.
            if (w == "TRUE" || w == "FALSE") {
                p->lit = Val::boolean(w == "TRUE");
                p->type = scalar(Type::Boolean);
                return p;
            }
            // SQLCODE and SQLERRM without arguments read the error being handled.
            if (w == "SQLCODE") {
                p->op = PExpr::SqlCode;
                p->type = scalar(Type::Number);
                return p;
            }
            if (w == "SQLERRM") {
                p->op = PExpr::SqlErrm;
                p->type = scalar(Type::Varchar2);
                return p;
            }
            // Pseudo-columns have no value in the block and are computed by the SQL engine.
            if (w == "SYSDATE" || w == "USER" || w == "UID" || w == "ROWNUM" || w == "LEVEL")
                return fallback(e, scope);
        }
        // seq.NEXTVAL and seq.CURRVAL are computed by the SQL engine.
        if (parts.size() == 2 && (parts[1] == "NEXTVAL" || parts[1] == "CURRVAL"))
            return fallback(e, scope);
        // pkg.var names a public variable of another package in the current schema (or the user's
        // schema when none is set). The unit's own name is excluded here, and a hit records the
        // package as a dependency.
        if (!sym && parts.size() == 2 && !e.quoted) {
            // A public variable of another package.
            const std::string schema = m_session.context().schema.empty()
                                           ? m_session.context().user
                                           : m_session.context().schema;
            bool invalid = false;
            auto pkg = parts[0] == m_unit.name ? nullptr
                                               : storedUnit(m_session, schema, parts[0], &invalid);
            if (pkg && pkg->kind == "PACKAGE") {
                auto it = pkg->publicVars.find(parts[1]);
                if (it != pkg->publicVars.end()) {
                    m_unit.depends.insert(pkg->objectId);
                    // An Invoke with no subprogram stands for a slot of the other unit, which the
                    // target holds alive.
                    p->op = PExpr::Invoke;
                    p->slot = it->second.slot;
                    p->type = it->second.type;
                    p->callee = std::make_shared<CallTarget>();
                    p->callee->hold = pkg;
                    p->callee->unit = pkg.get();
                    return p;
                }
            }
        }
        // A bare or dotted name may be a call with no arguments, such as a parameterless function.
        if (!sym || sym->kind == Symbol::Routine)
            if (auto ct = resolveCall(e, true)) {
                p->op = PExpr::Invoke;
                p->type = ct->sp->ret;
                p->callee = std::move(ct);
                return p;
            }
        // Nothing matched: PLS-00201 on the upper-cased first part.
        undeclared(sql::upperAscii(parts[0]), e.offset);
    }
    // A value name: the variable's node, then wrapped in a SELF field when the name was an
    // attribute of SELF.
    p->op = PExpr::Var;
    p->slot = sym->slot;
    p->type = sym->type;
    if (selfField >= 0) {
        auto fe = std::make_unique<PExpr>();
        fe->op = PExpr::Field;
        fe->index = selfField;
        fe->type = sym->type->fieldTypes[size_t(selfField)];
        fe->offset = e.offset;
        fe->a.push_back(std::move(p));
        p = std::move(fe);
    }
    for (size_t k = 1; k < parts.size(); ++k) {
        const TypePtr t = p->type;
        // COUNT, FIRST, LAST and LIMIT may appear without parentheses on a collection. FIRST and
        // LAST have the key's type: VARCHAR2 for INDEX BY VARCHAR2, NUMBER otherwise.
        if (isCollection(t) && (parts[k] == "COUNT" || parts[k] == "FIRST" || parts[k] == "LAST" ||
                                parts[k] == "LIMIT")) {
            auto m = std::make_unique<PExpr>();
            m->op = PExpr::CollMethod;
            m->text = parts[k];
            m->offset = e.offset;
            m->type = parts[k] == "FIRST" || parts[k] == "LAST"
                          ? (t->textKeys ? scalar(Type::Varchar2) : scalar(Type::Number))
                          : scalar(Type::Number);
            m->a.push_back(std::move(p));
            p = std::move(m);
            continue;
        }
        // Every other part must be a field of the record so far.
        p = recordField(std::move(p), parts[k], e.name.offsets[k], e.offset);
    }
    return p;
}

// Resolves a call-shaped reference, trying in turn: a member on a value, collection element and
// method, constructors, the trigger predicate UPDATING('col'), members of objects, stored or local
// calls, the native builtins, and finally the SQL engine.
PExprPtr PlParser::cxFunc(const Expr &e, Scope *scope, PExprPtr p)
{

    // The first argument is the value the member is called on, so one argument is skipped when
    // matching parameters.
    if (e.op == ".") {
        // A member called on a value: list(i).m(), point(1, 2).m().
        PExprPtr self = cx(*e.args[0], scope);
        if (auto ct =
                memberCallOn(std::move(self), e.name.parts[0], e.name.offsets[0], e, true, 1)) {
            p->op = PExpr::Invoke;
            p->type = ct->sp->ret;
            p->callee = std::move(ct);
            return p;
        }
        throw compileError(m_unit, e.name.offsets[0],
                           "PLS-00302: component '" + e.name.parts[0] + "' must be declared",
                           m_stmtOffset, "PL/SQL: Statement ignored");
    }
    const auto &parts = e.name.parts;
    const Symbol *sym = scope->find(parts[0]);
    if (sym && (sym->kind == Symbol::Variable || sym->kind == Symbol::Constant)) {
        if (parts.size() == 1 && isCollection(sym->type)) {
            // v(i) takes exactly one subscript; any other count is PLS-00306. The result has the
            // element type.
            if (e.args.size() != 1)
                throw compileError(m_unit, e.offset,
                                   "PLS-00306: wrong number or types of arguments in call to '" +
                                       parts[0] + "'",
                                   m_stmtOffset, "PL/SQL: Statement ignored");
            p->op = PExpr::Elem;
            auto base = std::make_unique<PExpr>();
            base->op = PExpr::Var;
            base->slot = sym->slot;
            base->type = sym->type;
            p->a.push_back(std::move(base));
            p->a.push_back(cx(*e.args[0], scope));
            p->type = sym->type->element;
            return p;
        }
        // v.METHOD(args) on a collection; the arguments follow the collection in a.
        if (parts.size() == 2 && isCollection(sym->type)) {
            p->op = PExpr::CollMethod;
            p->text = parts[1];
            auto base = std::make_unique<PExpr>();
            base->op = PExpr::Var;
            base->slot = sym->slot;
            base->type = sym->type;
            p->a.push_back(std::move(base));
            for (const sql::ExprPtr &a : e.args)
                p->a.push_back(cx(*a, scope));
            // EXISTS is BOOLEAN; every other method gets the key's type (VARCHAR2 for text keys,
            // NUMBER otherwise).
            p->type = p->text == "EXISTS"
                          ? scalar(Type::Boolean)
                          : (sym->type->textKeys ? scalar(Type::Varchar2) : scalar(Type::Number));
            return p;
        }
    }
    // A declared collection type called as a function is its constructor, with the arguments as
    // elements.
    if (sym && sym->kind == Symbol::TypeName && parts.size() == 1 && isCollection(sym->type)) {
        p->op = PExpr::Ctor;
        p->type = sym->type;
        for (const sql::ExprPtr &a : e.args)
            p->a.push_back(cx(*a, scope));
        return p;
    }
    // An undeclared single name that is an object or collection type of the schema is a
    // constructor too.
    if (!sym && parts.size() == 1 && !e.quoted) {
        const TranslateContext &ctx = m_session.context();
        if (TypePtr t =
                schemaType(m_session, ctx.schema.empty() ? ctx.user : ctx.schema, parts[0])) {
            p->op = PExpr::Ctor;
            p->type = t;
            for (const sql::ExprPtr &a : e.args)
                p->a.push_back(cx(*a, scope));
            return p;
        }
    }
    // In a trigger body, UPDATING('col') reads the seeded UPDATING flag and takes the column as
    // its second operand.
    if (m_seed && parts.size() == 1 && parts[0] == "UPDATING" && e.args.size() == 1 && sym) {
        p->op = PExpr::Builtin;
        p->text = "UPDATING";
        auto flag = std::make_unique<PExpr>();
        flag->op = PExpr::Var;
        flag->slot = sym->slot;
        p->a.push_back(std::move(flag));
        p->a.push_back(cx(*e.args[0], scope));
        p->type = scalar(Type::Boolean);
        return p;
    }
    // obj.method(args) on a variable of an object type.
    if (sym && parts.size() == 2)
        if (auto ct = memberCall(e, true)) {
            p->op = PExpr::Invoke;
            p->type = ct->sp->ret;
            p->callee = std::move(ct);
            return p;
        }
    if (sym && parts.size() > 2 &&
        (sym->kind == Symbol::Variable || sym->kind == Symbol::Constant)) {
        // v.attr.method(...): the method of an attribute of an object.
        PExprPtr base = std::make_unique<PExpr>();
        base->op = PExpr::Var;
        base->slot = sym->slot;
        base->type = sym->type;
        base->offset = e.offset;
        // Every middle part is a field; the last part is the method, called with no skipped
        // arguments.
        for (size_t k = 1; k + 1 < parts.size(); ++k)
            base = recordField(std::move(base), parts[k], e.name.offsets[k], e.offset);
        if (auto ct =
                memberCallOn(std::move(base), parts.back(), e.name.offsets.back(), e, true, 0)) {
            p->op = PExpr::Invoke;
            p->type = ct->sp->ret;
            p->callee = std::move(ct);
            return p;
        }
        throw compileError(m_unit, e.name.offsets.back(),
                           "PLS-00302: component '" + parts.back() + "' must be declared",
                           m_stmtOffset, "PL/SQL: Statement ignored");
    }
    // Anything that is not a type name may be a local, package or standalone subprogram.
    if (!sym || sym->kind != Symbol::TypeName) {
        if (auto ct = resolveCall(e, true)) {
            p->op = PExpr::Invoke;
            p->type = ct->sp->ret;
            p->callee = std::move(ct);
            return p;
        }
    }
    // Natively computed functions, recognised only unquoted, without OVER and with the exact
    // argument counts: NVL(a, b), MOD(a, b), ABS(a), and SQLERRM with its optional code.
    if (parts.size() == 1 && !e.quoted && !e.over) {
        const std::string &f = parts[0];
        if (f == "SQLERRM") {
            p->op = PExpr::SqlErrm;
            for (const sql::ExprPtr &a : e.args)
                p->a.push_back(cx(*a, scope));
            p->type = scalar(Type::Varchar2);
            return p;
        }
        if ((f == "NVL" && e.args.size() == 2) || (f == "MOD" && e.args.size() == 2) ||
            (f == "ABS" && e.args.size() == 1)) {
            p->op = PExpr::Builtin;
            p->text = f;
            for (const sql::ExprPtr &a : e.args)
                p->a.push_back(cx(*a, scope));
            // NVL takes the first argument's type; MOD and ABS are NUMBER.
            p->type = f == "NVL" ? p->a[0]->type : scalar(Type::Number);
            return p;
        }
    }
    // Any other function runs in the SQL engine.
    return fallback(e, scope);
}

// Compiles a binary operator; both operands are compiled first, so the checks below see their
// static types.
PExprPtr PlParser::cxBinary(const Expr &e, Scope *scope, PExprPtr p)
{

    p->op = PExpr::Binary;
    p->text = e.op;
    {
        // index is the operator's position in this list, which the interpreter can switch on
        // instead of the text: "<=" gives 10.
        static const char *const ops[] = {"AND", "OR", "||", "+",  "-", "*", "/",
                                          "=",   "<>", "<",  "<=", ">", ">="};
        for (size_t k = 0; k < std::size(ops); ++k)
            if (e.op == ops[k])
                p->index = int(k);
    }
    p->a.push_back(cx(*e.args[0], scope));
    p->a.push_back(cx(*e.args[1], scope));
    const std::string &o = e.op;
    // Concatenation and arithmetic refuse BOOLEAN and non-scalar operands at compile time with
    // PLS-00306.
    if (o == "||" || o == "+" || o == "-" || o == "*" || o == "/")
        for (const PExprPtr &x : p->a)
            if (x->type && (x->type->base == Type::Boolean || !x->type->isScalar()))
                throw compileError(m_unit, e.offset,
                                   "PLS-00306: wrong number or types of arguments in call to "
                                   "'" +
                                       o + "'",
                                   m_stmtOffset, "PL/SQL: Statement ignored");
    // Concatenation is VARCHAR2; comparisons and AND/OR are BOOLEAN.
    if (o == "||")
        p->type = scalar(Type::Varchar2);
    else if (o == "+" || o == "-" || o == "*" || o == "/") {
        const TypePtr &l = p->a[0]->type;
        const TypePtr &r = p->a[1]->type;
        // Date arithmetic: DATE + n, DATE * n and DATE / n keep the DATE type; DATE - n is DATE,
        // DATE - DATE is NUMBER, and n + DATE is DATE. Every other combination is NUMBER.
        if (l && l->base == Type::Date && o != "-")
            p->type = l;
        else if (l && l->base == Type::Date && r && r->base != Type::Date)
            p->type = l;
        else if (r && r->base == Type::Date && o == "+")
            p->type = r;
        else
            p->type = scalar(Type::Number);
    } else
        p->type = scalar(Type::Boolean);
    return p;
}

// Compiles an assignment target, including INTO targets and OUT arguments.
PExprPtr PlParser::lvalue(const Expr &e)
{
    // A declared cursor named by FETCH and CLOSE: its state's slot.
    if (e.kind == ExprKind::Column && e.name.parts.size() == 1 && e.op.empty()) {
        // A declared cursor named by FETCH or CLOSE compiles to its state slot typed as REF
        // CURSOR, since cx would not take a cursor as a value.
        const Symbol *sym = m_scope->find(e.name.parts[0]);
        if (sym && sym->kind == Symbol::Cursor) {
            auto p = std::make_unique<PExpr>();
            p->op = PExpr::Var;
            p->slot = sym->cursor->slot;
            p->type = scalar(Type::RefCursor);
            p->offset = e.offset;
            return p;
        }
    }
    PExprPtr p = cx(e, m_scope);
    // Any name in the visible scopes bound to the same slot as a constant makes the target
    // illegal, e.g. the index of a numeric FOR loop or an IN parameter.
    if (p->op == PExpr::Var) {
        for (const Scope *s = m_scope; s; s = s->parent)
            for (const auto &[n, sym] : s->names)
                if (sym.slot == p->slot && sym.kind == Symbol::Constant)
                    throw compileError(m_unit, e.offset,
                                       "PLS-00363: expression '" + n +
                                           "' cannot be used as an assignment target",
                                       m_stmtOffset, "PL/SQL: Statement ignored");
    }
    // Only variables, host binds, fields, elements and another package's public variable (an
    // Invoke without a subprogram) can be written; anything else is PLS-00363 with the target's
    // text.
    if (p->op != PExpr::Var && p->op != PExpr::Host && p->op != PExpr::Field &&
        p->op != PExpr::Elem && !(p->op == PExpr::Invoke && !p->callee->sp))
        throw compileError(
            m_unit, e.offset,
            "PLS-00363: expression '" +
                m_unit.text.substr(size_t(e.offset), size_t(e.endOffset - e.offset)) +
                "' cannot be used as an assignment target",
            m_stmtOffset, "PL/SQL: Statement ignored");
    return p;
}

// Translates a site at compile time, so its errors are compile errors, and records which of the
// block's names it uses and in which order. Only SELECT and DML are translated; transaction
// control returns at once and gets no columns.
void PlParser::prepareSite(SqlSite &site)
{
    using T = sql::StmtType;
    const sql::Statement &st = *site.ast;
    if (st.type != T::Select && st.type != T::Insert && st.type != T::Update &&
        st.type != T::Delete)
        return;
    TranslateContext &ctx = m_session.context();
    // Sites nest (an expression inside a statement's expression): the context of the
    // enclosing translation is restored afterwards.
    const auto savedBinds = ctx.binds;
    // The translator's context is shared with any enclosing translation, since a procedural site
    // can be compiled while another one is being translated; every field changed here is put back
    // on both exits.
    const auto savedOuter = ctx.outer;
    const auto savedSegments = ctx.segments;
    const auto savedReferenced = ctx.referenced;
    // The translator records into these the tables the statement touches and the other objects it
    // names.
    ctx.segments = &site.tables;
    // Views, sequences and synonyms the statement names are dependencies too.
    ctx.referenced = &m_unit.depends;
    std::vector<BindInfo> binds;
    // The site's own host placeholders come first in the bind list; when the text cannot be
    // scanned the list starts empty.
    try {
        binds = sql::scanBinds(sql::tokenize(site.text), StmtKind::Select);
    } catch (const OraError &) {
    }
    ctx.binds = &binds;
    // Called by the translator for each expression it meets. It returns the placeholder text that
    // replaces the expression, with its type, or nullopt to let the SQL rules resolve it.
    std::function<std::optional<std::string>(const Expr &, OType &)> hook =
        [&](const Expr &x, OType &type) -> std::optional<std::string> {
        // A node already recorded gets a new placeholder bound to the same compiled ref k, without
        // compiling it again.
        for (size_t k = 0; k < site.refKeys.size(); ++k)
            if (site.refKeys[k] == &x) {
                type = site.refTypes[k];
                binds.push_back({"\x01" + std::to_string(k), true});
                return "?" + std::to_string(binds.size());
            }
        // A name of the block is compiled, remembered under its tree node and given the next
        // placeholder. With one host bind :h in the list, the first block variable becomes "?2".
        std::optional<PExprPtr> ref = tryRef(x, site.scope);
        if (!ref)
            return std::nullopt;
        // The bind's type follows the static type: numbers as 22-byte decimals, DATE as 7 bytes,
        // character types with their length (4000 when unlimited). Types not listed keep code 0
        // and size 4000.
        OType t;
        t.code = 0;
        t.size = 4000;
        if (const TypePtr &pt = (*ref)->type) {
            switch (pt->base) {
            case Type::Number:
            case Type::PlsInteger:
                t.code = kNumber;
                t.size = 22;
                t.decimal = true;
                break;
            case Type::Date:
                t.code = kDate;
                t.size = 7;
                break;
            case Type::Varchar2:
            case Type::Char:
            case Type::Long:
                t.code = pt->base == Type::Char ? kChar : kVarchar2;
                t.size = pt->length ? pt->length : 4000;
                break;
            // An object type value travels as VARCHAR2 that names its object type as OWNER.NAME; a
            // plain record has no SQL type and keeps code 0.
            case Type::Record:
                if (!pt->owner.empty()) {
                    t.code = kVarchar2;
                    t.object = pt->owner + "." + pt->name;
                }
                break;
            default:
                break;
            }
        }
        const size_t k = site.refKeys.size();
        site.refKeys.push_back(&x);
        site.refs.push_back(std::move(*ref));
        site.refTypes.push_back(t);
        type = t;
        binds.push_back({"\x01" + std::to_string(k), true});
        return "?" + std::to_string(binds.size());
    };
    ctx.outer = &hook;
    const std::string *savedSource = m_exprSource;
    // Offsets of expressions compiled through the hook now refer to this site's generated text.
    if (site.procedural)
        m_exprSource = &site.text;
    Translation tr;
    try {
        if (st.type == T::Select)
            tr = translateQuery(ctx, *st.query);
        else if (st.type == T::Insert)
            tr = translateInsert(ctx, st);
        else if (st.type == T::Update)
            tr = translateUpdate(ctx, st);
        else
            tr = translateDelete(ctx, st);
    } catch (OraError &e) {
        ctx.outer = savedOuter;
        ctx.binds = savedBinds;
        ctx.segments = savedSegments;
        ctx.referenced = savedReferenced;
        m_exprSource = savedSource;
        // A compile error already in Oracle's form from a nested site passes through untouched.
        if (e.code() == 6550)
            throw;
        // An expression of a procedural statement reports in PLS form. ORA-00904 with a quoted
        // name becomes PLS-00201 for that name; any other error is PLS-00201 with the SQL message.
        if (site.procedural) {
            const std::string &m = e.message();
            const size_t q1 = m.find('"');
            const size_t q2 = q1 == std::string::npos ? q1 : m.find('"', q1 + 1);
            if (e.code() == 904 && q2 != std::string::npos)
                undeclared(m.substr(q1 + 1, q2 - q1 - 1), site.offset);
            throw compileError(m_unit, site.offset, "PLS-00201: " + e.message(), m_stmtOffset,
                               "PL/SQL: Statement ignored");
        }
        // An embedded SQL statement reports the SQL error at its parse offset when it has one,
        // then the statement as "SQL Statement ignored".
        const int off = e.parseOffset > 0 ? e.parseOffset : site.offset;
        OraError c = compileError(m_unit, off, "PL/SQL: " + e.message(), site.offset,
                                  "PL/SQL: SQL Statement ignored");
        throw c;
    }
    ctx.outer = savedOuter;
    ctx.binds = savedBinds;
    ctx.segments = savedSegments;
    ctx.referenced = savedReferenced;
    m_exprSource = savedSource;
    // The described select list is kept for INTO checks and row types, along with each column's
    // object type name.
    for (const OutColumn &c : tr.columns) {
        site.columns.push_back(c.info);
        site.columnObjects.push_back(c.object);
    }
    // Every table the site touches is a dependency of the unit, and is also kept among the tables
    // its sites use.
    m_unit.depends.insert(site.tables.begin(), site.tables.end());
    m_unit.siteTables.insert(site.tables.begin(), site.tables.end());
}

// A row type for a query site: one field per select-list column, with the column's name.
TypePtr PlParser::rowTypeOfSite(const SqlSite &site)
{
    auto rt = std::make_shared<Type>();
    rt->base = Type::Record;
    for (size_t i = 0; i < site.columns.size(); ++i) {
        const ColumnInfo &c = site.columns[i];
        rt->fields.push_back(c.name);
        TypePtr ft;
        // A column of an object type takes that type when the schema still has it; otherwise its
        // described type is mapped.
        const std::string &obj = i < site.columnObjects.size() ? site.columnObjects[i] : "";
        if (const size_t dot = obj.find('.'); dot != std::string::npos)
            ft = schemaType(m_session, obj.substr(0, dot), obj.substr(dot + 1));
        rt->fieldTypes.push_back(ft ? ft : typeOfColumnInfo(c));
    }
    return rt;
}

// ---- declarations ----------------------------------------------------------------

TypePtr PlParser::rowTypeOf(const sql::Name &n, int offset)
{
    // A single name is first a declared cursor, whose row type it takes, or a record variable,
    // whose type it reuses.
    if (n.parts.size() == 1) {
        if (const Symbol *sym = m_scope->find(n.parts[0])) {
            if (sym->kind == Symbol::Cursor)
                return sym->cursor->rowType;
            if (sym->type && sym->type->base == Type::Record)
                return sym->type;
        }
    }
    // Otherwise the name is a table or view; resolution failure is PLS-00201 on the last part, and
    // a hit records the object as a dependency.
    ObjectMeta o;
    try {
        o = resolveObject(m_session.context(), n);
    } catch (const OraError &) {
        undeclared(n.parts.back(), offset);
    }
    m_unit.depends.insert(o.id);
    auto t = std::make_shared<Type>();
    t->base = Type::Record;
    t->name = o.name;
    for (const ColumnMeta &c : o.columns) {
        t->fields.push_back(c.name);
        t->fieldTypes.push_back(columnType(c));
    }
    return t;
}

// NAME%TYPE of a variable (or a field of one) or of a table's column, NAME%ROWTYPE.
TypePtr PlParser::anchoredType(const sql::Name &n, int offset)
{
    // Consumes the % and the attribute word; any word other than TYPE or ROWTYPE is PLS-00103.
    next();
    const std::string attr = next().text;
    if (attr == "ROWTYPE")
        return rowTypeOf(n, offset);
    if (attr != "TYPE")
        encountered(m_toks[m_pos - 1]);
    // x%TYPE and r.f.g%TYPE follow a declared name through record fields; a part that is not a
    // field is PLS-00201 on that part.
    if (const Symbol *sym = m_scope->find(n.parts[0])) {
        TypePtr t = sym->type;
        for (size_t k = 1; k < n.parts.size() && t; ++k) {
            const int f = t->base == Type::Record ? t->field(n.parts[k]) : -1;
            if (f < 0)
                undeclared(n.parts[k], n.offsets[k]);
            t = t->fieldTypes[size_t(f)];
        }
        if (!t)
            undeclared(n.parts[0], offset);
        return t;
    }
    // Not declared: the name must be TABLE.COLUMN or OWNER.TABLE.COLUMN. For emp.sal%TYPE, with no
    // variable emp, the table emp is resolved and its column SAL's type is used.
    if (n.parts.size() < 2)
        undeclared(n.parts[0], offset);
    sql::Name table = n;
    table.parts.pop_back();
    table.offsets.pop_back();
    ObjectMeta o;
    try {
        o = resolveObject(m_session.context(), table);
    } catch (const OraError &) {
        undeclared(table.parts.back(), table.offset());
    }
    m_unit.depends.insert(o.id);
    // A missing column is PLS-00201 on the column name.
    const ColumnMeta *c = o.column(n.parts.back());
    if (!c)
        undeclared(n.parts.back(), n.offsets.back());
    return columnType(*c);
}

// Parses a type reference: a dotted name, then either an anchored %TYPE or %ROWTYPE, a declared
// type, a built-in type with optional size, a package's public type, or a schema type. Any other
// name is PLS-00201.
TypePtr PlParser::typeRef()
{
    const int offset = peek().offset;
    if (!isIdent(peek()))
        encountered(peek(), "an identifier");
    sql::Name n;
    n.parts.push_back(next().text);
    n.offsets.push_back(offset);
    // A dot continues the name only when an identifier follows it.
    while (peek().is(".") && isIdent(peek(1))) {
        next();
        n.offsets.push_back(peek().offset);
        n.parts.push_back(next().text);
    }
    if (peek().is("%") && peek(1).type == Tok::Ident)
        return anchoredType(n, offset);
    const std::string name = n.parts.size() == 2 ? n.parts[0] + "." + n.parts[1] : n.parts[0];
    // DBMS_OUTPUT.CHARARR is given as an INDEX BY table of VARCHAR2(255).
    if (name == "DBMS_OUTPUT.CHARARR") {
        auto t = std::make_shared<Type>();
        t->base = Type::Table;
        t->indexBy = true;
        t->element = scalar(Type::Varchar2, 255);
        t->name = name;
        return t;
    }
    // A declared type name shadows the built-in names below only when it is a single part.
    if (n.parts.size() == 1) {
        if (const Symbol *sym = m_scope->find(name); sym && sym->kind == Symbol::TypeName)
            return sym->type;
    }
    int length = 0, precision = 0, scale = kNoScale;
    // Reads an optional size: (n), (n, [-]m) and an optional CHAR or BYTE qualifier. For numeric
    // types the first value is the precision, otherwise the length.
    auto sizes = [&](bool number) {
        if (!acceptOp("("))
            return;
        if (peek().type != Tok::Number)
            encountered(peek(), "an integer");
        const int v = std::atoi(next().text.c_str());
        if (number)
            precision = v;
        else
            length = v;
        if (acceptOp(",")) {
            const bool neg = acceptOp("-");
            if (peek().type != Tok::Number)
                encountered(peek(), "an integer");
            scale = std::atoi(next().text.c_str()) * (neg ? -1 : 1);
        }
        if (!acceptKw("CHAR"))
            acceptKw("BYTE");
        expectSymbol(")");
    };
    if (name == "NUMBER" || name == "DECIMAL" || name == "NUMERIC" || name == "FLOAT" ||
        name == "DEC" || name == "REAL" || name == "DOUBLE") {
        if (name == "DOUBLE")
            acceptKw("PRECISION");
        sizes(true);
        // NUMBER(5) gets scale 0, NUMBER(5,-2) scale -2, NUMBER no precision and no scale. FLOAT
        // reads and drops its precision and keeps only a scale given.
        return scalar(Type::Number, 0, name == "FLOAT" ? 0 : precision,
                      precision && scale == kNoScale && name != "FLOAT" ? 0 : scale);
    }
    // The integer names are NUMBER(38,0).
    if (name == "INTEGER" || name == "INT" || name == "SMALLINT")
        return scalar(Type::Number, 0, 38, 0);
    if (name == "PLS_INTEGER" || name == "BINARY_INTEGER" || name == "NATURAL" ||
        name == "POSITIVE" || name == "NATURALN" || name == "POSITIVEN" || name == "SIMPLE_INTEGER")
        return scalar(Type::PlsInteger);
    if (name == "VARCHAR2" || name == "VARCHAR" || name == "NVARCHAR2" || name == "STRING") {
        sizes(false);
        return scalar(Type::Varchar2, length);
    }
    // CHAR without a size has length 1.
    if (name == "CHAR" || name == "NCHAR" || name == "CHARACTER") {
        sizes(false);
        return scalar(Type::Char, length ? length : 1);
    }
    if (name == "DATE")
        return scalar(Type::Date);
    // TIMESTAMP becomes DATE; its fractional precision is read and dropped.
    if (name == "TIMESTAMP") {
        sizes(false);
        return scalar(Type::Date);
    }
    if (name == "BOOLEAN")
        return scalar(Type::Boolean);
    // LONG RAW is taken as RAW with no length.
    if (name == "LONG") {
        if (acceptKw("RAW"))
            return scalar(Type::Raw);
        return scalar(Type::Long);
    }
    if (name == "RAW") {
        sizes(false);
        return scalar(Type::Raw, length);
    }
    if (name == "CLOB" || name == "NCLOB")
        return scalar(Type::Clob);
    if (name == "BLOB")
        return scalar(Type::Blob);
    if (name == "ROWID" || name == "UROWID")
        return scalar(Type::Rowid);
    if (name == "SYS_REFCURSOR")
        return scalar(Type::RefCursor);
    {
        const TranslateContext &ctx = m_session.context();
        const std::string schema = ctx.schema.empty() ? ctx.user : ctx.schema;
        // A public type of a package: [OWNER.]PACKAGE.TYPE.
        if (n.parts.size() >= 2) {
            // [OWNER.]PACKAGE.TYPE: the owner defaults to the current schema. A name of the
            // package being compiled is looked up in the current scope, since its public types are
            // declared above.
            const std::string pkgOwner = n.parts.size() >= 3 ? n.parts[n.parts.size() - 3] : schema;
            const std::string pkgName = n.parts[n.parts.size() - 2];
            std::shared_ptr<Unit> pkg;
            if (pkgName == m_unit.name && m_unit.kind == "PACKAGE") {
                if (const Symbol *sym = m_scope->find(n.parts.back());
                    sym && sym->kind == Symbol::TypeName)
                    return sym->type;
            } else if ((pkg = storedUnit(m_session, pkgOwner, pkgName)) && pkg->kind == "PACKAGE") {
                auto it = pkg->publicTypes.find(n.parts.back());
                if (it != pkg->publicTypes.end()) {
                    m_unit.depends.insert(pkg->objectId);
                    return it->second;
                }
            }
        }
        // OWNER.TYPE or a bare schema type; a three-part name that missed the package lookup looks
        // in the current schema.
        const std::string owner = n.parts.size() == 2 ? n.parts[0] : schema;
        if (TypePtr t = schemaType(m_session, owner, n.parts.back()))
            return t;
    }
    undeclared(name, offset);
}

// Parses a query into a site, collecting its INTO targets only when allowed, and translates it.
std::unique_ptr<SqlSite> PlParser::querySite(bool allowInto)
{
    auto site = std::make_unique<SqlSite>();
    site->scope = m_scope;
    site->offset = peek().offset;
    std::vector<sql::ExprPtr> into;
    // While set, the base parser gathers INTO targets here instead of refusing them.
    m_into = allowInto ? &into : nullptr;
    m_intoBulk = false;
    sql::StatementPtr st;
    // On any failure the pointer is cleared before rethrowing, so later parses stop collecting
    // into a dead vector.
    try {
        st = select();
    } catch (...) {
        m_into = nullptr;
        throw;
    }
    m_into = nullptr;
    site->bulk = m_intoBulk;
    // The site's text runs from its first token to the end of the last token the query consumed.
    const int end = prevEnd();
    site->text = m_unit.text.substr(size_t(site->offset), size_t(end - site->offset));
    // Targets are compiled after the whole query is parsed, each as an assignment target.
    for (const sql::ExprPtr &t : into)
        site->into.push_back(lvalue(*t));
    site->ast = std::shared_ptr<sql::Statement>(std::move(st));
    prepareSite(*site);
    return site;
}

void PlParser::declarations(Block &b)
{
    // After the declarations, each subprogram forward-declared in this section must have been
    // given a body; the first one without one is PLS-00328.
    declarationList(b);
    for (const auto &[n, sym] : m_scope->names)
        for (const Subprogram *sp : sym.routines)
            if (!sp->block)
                throw compileError(m_unit, sp->offset,
                                   "PLS-00328: A subprogram body must be defined for the forward "
                                   "declaration of " +
                                       n + ".",
                                   -1, {});
}

// TYPE name IS RECORD, TABLE, VARRAY or REF CURSOR. The type joins the current scope as a type
// name and records its package when declared at package level.
void PlParser::typeDeclaration()
{
    const int off = peek().offset;
    const std::string name = plIdent();
    expectKeyword("IS");
    auto t = std::make_shared<Type>();
    t->name = name;
    if (m_packageLevel)
        t->package = m_unit.name;
    if (acceptKw("RECORD")) {
        t->base = Type::Record;
        expectSymbol("(");
        do {
            t->fields.push_back(plIdent());
            t->fieldTypes.push_back(typeRef());
            // NOT NULL and default values of record fields are read and not kept in the type.
            if (acceptKw("NOT"))
                expectKeyword("NULL");
            if (acceptOp(":=") || acceptKw("DEFAULT"))
                expr();
        } while (acceptOp(","));
        expectSymbol(")");
    } else if (acceptKw("TABLE")) {
        t->base = Type::Table;
        expectKeyword("OF");
        t->element = typeRef();
        if (acceptKw("NOT"))
            expectKeyword("NULL");
        if (acceptKw("INDEX")) {
            expectKeyword("BY");
            TypePtr k = typeRef();
            t->indexBy = true;
            // INDEX BY VARCHAR2 gives text keys; every other key type gives integer keys.
            t->textKeys = k->base == Type::Varchar2;
        }
    } else if (acceptKw("VARRAY") || (acceptKw("VARYING") && (expectKeyword("ARRAY"), true))) {
        t->base = Type::Varray;
        expectSymbol("(");
        if (peek().type != Tok::Number)
            encountered(peek(), "an integer");
        t->limit = std::atoll(next().text.c_str());
        expectSymbol(")");
        expectKeyword("OF");
        t->element = typeRef();
        if (acceptKw("NOT"))
            expectKeyword("NULL");
    } else if (acceptKw("REF")) {
        expectKeyword("CURSOR");
        t->base = Type::RefCursor;
        // The REF CURSOR's RETURN type is read and not kept.
        if (acceptKw("RETURN"))
            typeRef();
    } else {
        encountered(peek(), "record table varray ref");
    }
    Symbol sym;
    sym.kind = Symbol::TypeName;
    sym.type = t;
    // A second declaration of the same name in the same scope replaces the first.
    m_scope->names[name] = sym;
    (void)off;
    endOfStatement();
}

// CURSOR name [(params)] [RETURN type] IS query. The cursor's state slot is taken before its
// parameters' slots.
void PlParser::cursorDeclaration(Block &b)
{
    auto cd = std::make_unique<CursorDecl>();
    cd->name = plIdent();
    cd->slot = newSlot();
    Scope *outer = m_scope;
    // Parameters live in a scope of their own, visible to the query and to later defaults but not
    // after the declaration.
    pushScope();
    if (acceptOp("(")) {
        do {
            const std::string pn = plIdent();
            acceptKw("IN");
            Symbol ps;
            ps.slot = newSlot();
            ps.type = typeRef();
            cd->paramSlots.push_back(ps.slot);
            cd->paramTypes.push_back(ps.type);
            // A default may use earlier parameters, since each parameter joins the scope after its
            // default is compiled; a missing default leaves a null entry so the vectors stay
            // aligned by position.
            if (acceptOp(":=") || acceptKw("DEFAULT"))
                cd->paramDefaults.push_back(value());
            else
                cd->paramDefaults.push_back(nullptr);
            m_scope->names[pn] = ps;
        } while (acceptOp(","));
        expectSymbol(")");
    }
    if (acceptKw("RETURN"))
        typeRef();
    expectKeyword("IS");
    // The query cannot name the cursor itself: the cursor's symbol is added only after the query
    // is compiled.
    cd->query = querySite(false);
    popScope();
    (void)outer;
    // The row type comes from the query's select list, giving c%ROWTYPE and cursor FOR loop
    // records their fields.
    cd->rowType = rowTypeOfSite(*cd->query);
    Symbol sym;
    sym.kind = Symbol::Cursor;
    sym.cursor = cd.get();
    sym.slot = cd->slot;
    m_scope->names[cd->name] = sym;
    b.cursors.push_back(cd.get());
    m_unit.cursors.push_back(std::move(cd));
    endOfStatement();
}

void PlParser::pragma()
{
    const std::string what = plIdent();
    if (what == "EXCEPTION_INIT") {
        expectSymbol("(");
        const int off = peek().offset;
        const std::string en = plIdent();
        expectSymbol(",");
        const bool neg = acceptOp("-");
        if (peek().type != Tok::Number)
            encountered(peek(), "an integer");
        int code = std::atoi(next().text.c_str());
        // The code is stored negative when written without a minus and positive with one; 100 is
        // never negated. So -20001 stores 20001 and 1400 stores -1400.
        if (!neg && code != 100)
            code = -code;
        expectSymbol(")");
        // The exception must be declared in the current section; names of outer scopes are not
        // searched.
        auto it = m_scope->names.find(en);
        if (it == m_scope->names.end() || it->second.kind != Symbol::Exception)
            undeclared(en, off);
        // 100 and -100 both map to 1403, the code NO_DATA_FOUND has in the predefined table.
        it->second.code = code == 100 ? 1403 : code;
    } else {
        while (!peek().is(";") && peek().type != Tok::End)
            next();
    }
    endOfStatement();
}

void PlParser::declarationList(Block &b)
{
    // A section ends at BEGIN; a package specification or body may also end at END.
    while (!peek().kw("BEGIN") && !(m_packageLevel && peek().kw("END"))) {
        // Package-level subprograms join the unit's list; in a block they are local and handled
        // further down.
        if (m_packageLevel && (peek().kw("PROCEDURE") || peek().kw("FUNCTION"))) {
            subprogram(true);
            continue;
        }
        if (peek().type == Tok::End)
            encountered(peek(), "begin function pragma procedure subtype type <an identifier>");
        // Each declaration is the "statement" of its errors.
        m_stmtOffset = peek().offset;
        if (acceptKw("TYPE")) {
            typeDeclaration();
            continue;
        }
        // SUBTYPE name IS type: an alias of the base type; the NOT NULL constraint is read and not
        // kept.
        if (acceptKw("SUBTYPE")) {
            const std::string name = plIdent();
            expectKeyword("IS");
            Symbol sym;
            sym.kind = Symbol::TypeName;
            sym.type = typeRef();
            if (acceptKw("NOT"))
                expectKeyword("NULL");
            m_scope->names[name] = sym;
            endOfStatement();
            continue;
        }
        if (acceptKw("CURSOR")) {
            cursorDeclaration(b);
            continue;
        }
        if (acceptKw("PRAGMA")) {
            pragma();
            continue;
        }
        if (peek().kw("PROCEDURE") || peek().kw("FUNCTION")) {
            subprogram(false, true);
            continue;
        }
        const int off = peek().offset;
        const std::string name = plIdent();
        // name EXCEPTION declares a user exception.
        if (acceptKw("EXCEPTION")) {
            Symbol sym;
            sym.kind = Symbol::Exception;
            m_unit.exceptionNames.push_back(name);
            // User exception ids are 1-based positions in the unit's exception names.
            sym.exceptionId = int(m_unit.exceptionNames.size());
            m_scope->names[name] = sym;
            endOfStatement();
            continue;
        }
        Symbol sym;
        // A variable or constant: [CONSTANT] type [NOT NULL] [:= | DEFAULT init]. A constant or
        // NOT NULL variable without an initializer is PLS-00218.
        if (acceptKw("CONSTANT"))
            sym.kind = Symbol::Constant;
        sym.type = typeRef();
        if (acceptKw("NOT")) {
            expectKeyword("NULL");
            sym.notNull = true;
        }
        Decl d;
        d.offset = off;
        d.line = m_unit.line(off);
        d.type = sym.type;
        d.notNull = sym.notNull;
        // The initializer is compiled before the name joins the scope, so in x NUMBER := x the
        // right side finds an outer x or fails.
        if (acceptOp(":=") || acceptKw("DEFAULT")) {
            d.init = value();
            checkAssignable(*d.init, sym.type, "PL/SQL: Item ignored");
        } else if (sym.kind == Symbol::Constant || sym.notNull)
            throw compileError(
                m_unit, peek().offset,
                "PLS-00218: a variable declared NOT NULL must have an initialization assignment",
                -1, {});
        // The slot is taken only after the initializer, so slots follow the order in which
        // declarations finish.
        sym.slot = newSlot();
        d.slot = sym.slot;
        m_scope->names[name] = sym;
        b.decls.push_back(std::move(d));
        endOfStatement();
    }
}

// [DECLARE] declarations BEGIN statements [EXCEPTION handlers] END [label]; one scope holds the
// declarations and is popped at END.
std::unique_ptr<Block> PlParser::blockBody(bool declare)
{
    auto b = std::make_unique<Block>();
    b->scope = pushScope();
    if (declare)
        declarations(*b);
    expectKeyword("BEGIN");
    b->body = statements({"EXCEPTION", "END"});
    if (acceptKw("EXCEPTION"))
        handlers(*b);
    expectKeyword("END");
    // An optional label after END is accepted and not checked.
    if (isIdent(peek()) && !peek().is(";"))
        next();
    popScope();
    return b;
}

void PlParser::handlers(Block &b)
{
    // EXCEPTION must be followed by at least one WHEN.
    if (!peek().kw("WHEN"))
        encountered(peek(), "when");
    while (acceptKw("WHEN")) {
        Handler h;
        // Each choice of WHEN a OR b ... becomes a code, an exception id or OTHERS on the same
        // handler.
        do {
            m_stmtOffset = peek().offset;
            const int off = peek().offset;
            const std::string n = plIdent();
            // OTHERS sets the flag, then continues with the OR test like every other choice.
            if (n == "OTHERS") {
                h.others = true;
                continue;
            }
            const Symbol *sym = m_scope->find(n);
            if (sym && sym->kind == Symbol::Exception) {
                // A user exception bound by EXCEPTION_INIT is caught by its code, as a positive
                // number; one without a code is caught by its id.
                if (sym->code)
                    h.codes.push_back(sym->code < 0 ? -sym->code : sym->code);
                else
                    h.exceptions.push_back(sym->exceptionId);
                continue;
            }
            // A predefined exception is caught by its ORA code; any other name is PLS-00201.
            const int code = predefinedCode(n);
            if (!code)
                undeclared(n, off);
            h.codes.push_back(code);
        } while (acceptKw("OR"));
        expectKeyword("THEN");
        h.body = statements({"WHEN", "END"});
        b.handlers.push_back(std::move(h));
    }
}

// ---- statements --------------------------------------------------------------------

std::vector<StmtPtr> PlParser::statements(std::initializer_list<const char *> enders)
{
    // Reads statements until one of the given words or a word that closes any enclosing construct,
    // or the end of input. PL/SQL requires at least one statement, so an empty list is PLS-00103
    // at the closing token.
    std::vector<StmtPtr> out;
    for (;;) {
        const Token &t = peek();
        bool end = t.type == Tok::End;
        for (const char *w : enders)
            if (t.kw(w))
                end = true;
        if (t.kw("END") || t.kw("ELSIF") || t.kw("ELSE") || t.kw("WHEN") || t.kw("EXCEPTION"))
            end = end || true;
        if (end)
            break;
        out.push_back(statement());
    }
    if (out.empty())
        encountered(peek());
    return out;
}

// END LOOP with an optional label, which is not checked, then the semicolon.
void PlParser::loopEnd(Stmt &s)
{
    expectKeyword("END");
    expectKeyword("LOOP");
    if (isIdent(peek()))
        next();
    endOfStatement();
    (void)s;
}

// Parses one statement, dispatching on its first token. Labels before the statement are kept on
// it, and the statement's offset and line are recorded before anything else so errors can refer to
// them.
StmtPtr PlParser::statement()
{
    // Nesting is bounded, so that no text can exhaust the stack.
    struct Nest
    {
        int &n;
        explicit Nest(int &v) : n(v) { ++n; }
        ~Nest() { --n; }
    } nest(m_nesting);
    // The counter rises on entry and falls on every exit, throwing ones included; the 201st
    // nesting level is PLS-00123.
    if (m_nesting > 200)
        throw compileError(m_unit, peek().offset, "PLS-00123: program too large", -1, {});
    std::string label;
    // <<label>> may be repeated; only the last label before the statement is kept.
    while (peek().is("<") && peek(1).is("<")) {
        next();
        next();
        label = plIdent();
        expectSymbol(">");
        expectSymbol(">");
    }
    auto s = std::make_unique<Stmt>();
    const Token &t = peek();
    s->offset = t.offset;
    s->line = m_unit.line(t.offset);
    s->label = label;
    // Offsets of errors inside this statement refer to its first token.
    m_stmtOffset = t.offset;
    if (t.type == Tok::End)
        encountered(t);
    if (acceptKw("NULL")) {
        s->kind = Stmt::Null;
        endOfStatement();
        return s;
    }
    // A nested block is a statement with its own scope.
    if (t.kw("DECLARE") || t.kw("BEGIN")) {
        const bool declare = acceptKw("DECLARE");
        s->kind = Stmt::BlockStmt;
        s->block = blockBody(declare);
        endOfStatement();
        return s;
    }
    if (acceptKw("IF"))
        return ifStatement(std::move(s));
    if (t.kw("CASE"))
        return caseStatement(std::move(s));
    if (acceptKw("LOOP")) {
        s->kind = Stmt::Loop;
        // Loop bodies raise the loop depth so EXIT and CONTINUE inside them are legal.
        ++m_loopDepth;
        s->body = statements({"END"});
        --m_loopDepth;
        loopEnd(*s);
        return s;
    }
    if (acceptKw("WHILE")) {
        s->kind = Stmt::While;
        s->a.push_back(cond());
        expectKeyword("LOOP");
        ++m_loopDepth;
        s->body = statements({"END"});
        --m_loopDepth;
        loopEnd(*s);
        return s;
    }
    if (acceptKw("FOR"))
        return forLoop(std::move(s));
    if (t.kw("EXIT") || t.kw("CONTINUE")) {
        s->kind = next().text == "EXIT" ? Stmt::Exit : Stmt::Continue;
        // EXIT or CONTINUE outside any loop is PLS-00376.
        if (m_loopDepth == 0)
            throw compileError(
                m_unit, t.offset,
                "PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop",
                t.offset, "PL/SQL: Statement ignored");
        // An identifier after EXIT is a loop label unless it is WHEN.
        if (isIdent(peek()) && !peek().kw("WHEN"))
            s->target = next().text;
        if (acceptKw("WHEN"))
            s->a.push_back(cond());
        endOfStatement();
        return s;
    }
    if (acceptKw("GOTO")) {
        s->kind = Stmt::Goto;
        s->target = plIdent();
        endOfStatement();
        return s;
    }
    if (acceptKw("RETURN"))
        return returnStatement(std::move(s), t);
    if (acceptKw("RAISE"))
        return raiseStatement(std::move(s));
    if (acceptKw("OPEN"))
        return openStatement(std::move(s));
    if (acceptKw("FETCH"))
        return fetchStatement(std::move(s));
    if (acceptKw("CLOSE")) {
        s->kind = Stmt::Close;
        s->a.push_back(lvalue(*primary()));
        endOfStatement();
        return s;
    }
    if (t.kw("EXECUTE") && peek(1).kw("IMMEDIATE"))
        return executeImmediate(std::move(s));
    if (acceptKw("FORALL"))
        return forallStatement(std::move(s));
    // SQL statements start with a keyword, or with "(" followed by a query.
    if (t.kw("SELECT") || t.kw("WITH") || t.kw("INSERT") || t.kw("UPDATE") || t.kw("DELETE") ||
        t.kw("COMMIT") || t.kw("ROLLBACK") || t.kw("SAVEPOINT") || (t.is("(") && startsQueryAt(1)))
        return sqlStatement();
    // A bind or identifier starts an assignment or a call; any other token is PLS-00103.
    if (t.type == Tok::Bind || isIdent(t))
        return nameStatement(std::move(s), t);
    encountered(t);
}
// IF cond THEN ... {ELSIF cond THEN ...} [ELSE ...] END IF; conds and bodies stay aligned by
// index.
StmtPtr PlParser::ifStatement(StmtPtr s)
{
    s->kind = Stmt::If;
    s->conds.push_back(cond());
    expectKeyword("THEN");
    s->bodies.push_back(statements({"ELSIF", "ELSE", "END"}));
    while (acceptKw("ELSIF")) {
        s->conds.push_back(cond());
        expectKeyword("THEN");
        s->bodies.push_back(statements({"ELSIF", "ELSE", "END"}));
    }
    if (acceptKw("ELSE")) {
        s->hasElse = true;
        s->elseBody = statements({"END"});
    }
    expectKeyword("END");
    expectKeyword("IF");
    endOfStatement();
    return s;
}

StmtPtr PlParser::caseStatement(StmtPtr s)
{
    // CASE was only peeked by statement(), so it is consumed here.
    next();
    s->kind = Stmt::Case;
    // A selector is present unless WHEN follows at once; in the searched form the WHEN items are
    // conditions compiled as values.
    if (!peek().kw("WHEN"))
        s->a.push_back(value());
    while (acceptKw("WHEN")) {
        s->conds.push_back(value());
        expectKeyword("THEN");
        s->bodies.push_back(statements({"WHEN", "ELSE", "END"}));
    }
    // A CASE with no WHEN is PLS-00103 expecting when.
    if (s->conds.empty())
        encountered(peek(), "when");
    // hasElse tells a missing ELSE apart, so the interpreter can raise CASE_NOT_FOUND when no
    // branch matches.
    if (acceptKw("ELSE")) {
        s->hasElse = true;
        s->elseBody = statements({"END"});
    }
    expectKeyword("END");
    expectKeyword("CASE");
    if (isIdent(peek()))
        next();
    endOfStatement();
    return s;
}

StmtPtr PlParser::returnStatement(StmtPtr s, const Token &t)
{
    s->kind = Stmt::Return;
    // RETURN expr is allowed only in a function and is checked against the return type; RETURN
    // with a value outside a function is PLS-00372, and a bare RETURN inside a function is
    // PLS-00503.
    if (!peek().is(";")) {
        if (!m_sub || !m_sub->function)
            throw compileError(m_unit, peek().offset,
                               "PLS-00372: In a procedure, RETURN statement cannot contain an "
                               "expression",
                               m_stmtOffset, "PL/SQL: Statement ignored");
        s->a.push_back(value());
        checkAssignable(*s->a.back(), m_sub->ret, "PL/SQL: Statement ignored");
    } else if (m_sub && m_sub->function) {
        throw compileError(m_unit, t.offset,
                           "PLS-00503: RETURN <value> statement required for this return from "
                           "function",
                           -1, {});
    }
    endOfStatement();
    return s;
}

StmtPtr PlParser::raiseStatement(StmtPtr s)
{
    s->kind = Stmt::Raise;
    if (!peek().is(";")) {
        const int off = peek().offset;
        std::string n = plIdent();
        // A qualified name such as pkg.e keeps only its last part for the lookup.
        while (acceptOp("."))
            n = plIdent();
        // A declared exception gives its id and any EXCEPTION_INIT code as stored; a predefined
        // one gives its ORA code; any other name is PLS-00201. Plain RAISE re-raises and leaves
        // both at 0.
        const Symbol *sym = m_scope->find(n);
        if (sym && sym->kind == Symbol::Exception) {
            s->exceptionId = sym->exceptionId;
            s->code = sym->code;
        } else if (int code = predefinedCode(n)) {
            s->code = code;
        } else {
            undeclared(n, off);
        }
        // The name is kept for the error message.
        s->text = n;
    }
    endOfStatement();
    return s;
}

StmtPtr PlParser::openStatement(StmtPtr s)
{
    // OPEN :b FOR or OPEN v FOR opens a cursor variable; any other OPEN names a declared cursor.
    if (peek().type == Tok::Bind || (isIdent(peek()) && peek(1).kw("FOR"))) {
        s->kind = Stmt::OpenFor;
        s->a.push_back(lvalue(*primary()));
        expectKeyword("FOR");
        // A static query becomes a translated site.
        if (startsQuery()) {
            s->site = querySite(false);
        } else {
            // A dynamic query: DML keywords are refused, then a[1] is the query text and a[2..]
            // the USING values, the IN keyword being optional.
            if (peek().kw("UPDATE") || peek().kw("DELETE") || peek().kw("INSERT"))
                encountered(peek(), "select with");
            s->a.push_back(value());
            if (acceptKw("USING"))
                do {
                    acceptKw("IN");
                    s->a.push_back(value());
                } while (acceptOp(","));
        }
        endOfStatement();
        return s;
    }
    // OPEN c [(args)]: the name must be a declared cursor, and its arguments go in a by position.
    s->kind = Stmt::Open;
    const int off = peek().offset;
    const std::string n = plIdent();
    const Symbol *sym = m_scope->find(n);
    if (!sym || sym->kind != Symbol::Cursor)
        undeclared(n, off);
    s->cursor = sym->cursor;
    if (acceptOp("(")) {
        do {
            s->a.push_back(value());
        } while (acceptOp(","));
        expectSymbol(")");
    }
    endOfStatement();
    return s;
}

StmtPtr PlParser::fetchStatement(StmtPtr s)
{
    s->kind = Stmt::Fetch;
    s->a.push_back(lvalue(*primary()));
    // The cursor must compile to a variable or host bind; a declared cursor does too through
    // lvalue.
    if (s->a[0]->op != PExpr::Var && s->a[0]->op != PExpr::Host)
        encountered(peek());
    // The site has no query of its own here; it only carries the INTO targets and the BULK flag.
    s->site = std::make_unique<SqlSite>();
    if (acceptKw("BULK")) {
        expectKeyword("COLLECT");
        s->site->bulk = true;
    }
    expectKeyword("INTO");
    do {
        s->site->into.push_back(lvalue(*primary()));
    } while (acceptOp(","));
    // LIMIT n becomes a[1].
    if (acceptKw("LIMIT"))
        s->a.push_back(value());
    endOfStatement();
    return s;
}

StmtPtr PlParser::executeImmediate(StmtPtr s)
{
    next();
    next();
    s->kind = Stmt::ExecImmediate;
    s->a.push_back(value());
    // INTO targets follow either INTO or BULK COLLECT INTO; the two words after BULK are consumed
    // before INTO is required.
    if (acceptKw("INTO") || (peek().kw("BULK") && (next(), next(), expectKeyword("INTO"), true))) {
        do {
            s->into.push_back(lvalue(*primary()));
        } while (acceptOp(","));
    }
    // Each USING value has its mode in usingOut: IN and a bare value are false, IN OUT and OUT are
    // true.
    if (acceptKw("USING")) {
        do {
            bool out = false;
            if (acceptKw("IN"))
                out = acceptKw("OUT");
            else if (acceptKw("OUT"))
                out = true;
            PExprPtr v = value();
            s->usingOut.push_back(out);
            s->a.push_back(std::move(v));
        } while (acceptOp(","));
    }
    endOfStatement();
    // Dynamic text may do anything, so the unit counts as writing.
    m_unit.writes = true;
    return s;
}

// FORALL i IN low .. high followed by one DML statement. The bounds are compiled before the index
// exists, so they cannot name it.
StmtPtr PlParser::forallStatement(StmtPtr s)
{
    s->kind = Stmt::Forall;
    const std::string var = plIdent();
    expectKeyword("IN");
    s->a.push_back(value());
    expectSymbol("..");
    s->a.push_back(value());
    pushScope();
    Symbol sym;
    // The index is a PLS_INTEGER constant of a scope of its own, visible to the DML only.
    sym.kind = Symbol::Constant;
    sym.slot = newSlot();
    sym.type = scalar(Type::PlsInteger);
    m_scope->names[var] = sym;
    s->slot = sym.slot;
    m_stmtOffset = peek().offset;
    StmtPtr dml = sqlStatement();
    // sqlStatement parses SELECT as SelectInto, so only DML or transaction control passes this
    // kind check.
    if (!dml || dml->kind != Stmt::Sql)
        encountered(peek(), "insert update delete");
    s->body.push_back(std::move(dml));
    popScope();
    return s;
}

StmtPtr PlParser::nameStatement(StmtPtr s, const Token &t)
{
    // A reserved word cannot start an assignment or call.
    if (t.type == Tok::Ident && sql::reserved().count(t.text))
        encountered(t);
    // An assignment or a procedure call.
    sql::ExprPtr target = primary();
    // target := value; the target must be writable and the value's type compatible.
    if (acceptOp(":=")) {
        s->kind = Stmt::Assign;
        s->a.push_back(lvalue(*target));
        s->a.push_back(value());
        checkAssignable(*s->a[1], s->a[0]->type, "PL/SQL: Statement ignored");
        endOfStatement();
        return s;
    }
    // Otherwise a call; full is the dotted name, e.g. "DBMS_OUTPUT.PUT_LINE".
    s->kind = Stmt::Call;
    const sql::Name &n = target->name;
    std::string full;
    for (const std::string &p : n.parts)
        full += (full.empty() ? "" : ".") + p;
    s->text = full;
    // v.DELETE, v.EXTEND or v.TRIM on a collection: text is the method and code 1 marks a
    // collection method call.
    if (target->kind == ExprKind::Column && n.parts.size() == 2) {
        // A collection method without arguments: v.DELETE, v.EXTEND, v.TRIM.
        const Symbol *sym = m_scope->find(n.parts[0]);
        if (sym && isCollection(sym->type)) {
            s->text = n.parts[1];
            auto base = std::make_unique<PExpr>();
            base->op = PExpr::Var;
            base->slot = sym->slot;
            base->type = sym->type;
            s->a.push_back(std::move(base));
            s->kind = Stmt::Call;
            s->code = 1; // collection method
            endOfStatement();
            return s;
        }
    }
    // The same with arguments, e.g. v.DELETE(3) or v.EXTEND(2); the arguments follow the
    // collection in a.
    if (target->kind == ExprKind::Func && n.parts.size() == 2) {
        const Symbol *sym = m_scope->find(n.parts[0]);
        if (sym && isCollection(sym->type)) {
            s->text = n.parts[1];
            auto base = std::make_unique<PExpr>();
            base->op = PExpr::Var;
            base->slot = sym->slot;
            base->type = sym->type;
            s->a.push_back(std::move(base));
            for (const sql::ExprPtr &a : target->args)
                s->a.push_back(cx(*a, m_scope));
            s->code = 1;
            endOfStatement();
            return s;
        }
    }
    // Built-in procedures the interpreter runs itself; other names must resolve to a member or a
    // stored or local subprogram.
    static const std::set<std::string> known = {
        "DBMS_OUTPUT.PUT_LINE",  "DBMS_OUTPUT.PUT",         "DBMS_OUTPUT.NEW_LINE",
        "DBMS_OUTPUT.ENABLE",    "DBMS_OUTPUT.DISABLE",     "DBMS_OUTPUT.GET_LINE",
        "DBMS_OUTPUT.GET_LINES", "RAISE_APPLICATION_ERROR", "DBMS_LOCK.SLEEP"};
    if (target->kind != ExprKind::Column && target->kind != ExprKind::Func)
        encountered(peek());
    // list(i).m(...): the element is compiled as a target, so a member procedure's changes to SELF
    // land in the element.
    if (target->kind == ExprKind::Func && target->op == ".") {
        // A member procedure of an element: list(i).scale(2) changes the element.
        PExprPtr self = lvalue(*target->args[0]);
        if (auto ct = memberCallOn(std::move(self), n.parts[0], n.offsets[0], *target, false, 1)) {
            s->callee = std::move(ct);
            endOfStatement();
            return s;
        }
        throw compileError(m_unit, n.offsets[0],
                           "PLS-00302: component '" + n.parts[0] + "' must be declared",
                           m_stmtOffset, "PL/SQL: Statement ignored");
    }
    // An unknown name is tried as a member of an object variable, then as a local, package or
    // standalone procedure; failing both it is PLS-00201 on its first part.
    if (!known.count(full)) {
        if (auto ct = memberCall(*target, false)) {
            s->callee = std::move(ct);
            endOfStatement();
            return s;
        }
        if (auto ct = resolveCall(*target, false)) {
            s->callee = std::move(ct);
            endOfStatement();
            return s;
        }
        const std::string shown = n.parts.size() > 1 ? n.parts[0] + "." + n.parts[1] : full;
        undeclared(n.parts.size() > 1 ? n.parts[0] : full, target->offset);
        (void)shown;
    }
    // GET_LINE and GET_LINES write into their arguments, so those compile as targets; the other
    // built-ins take values.
    const bool outArgs = full == "DBMS_OUTPUT.GET_LINE" || full == "DBMS_OUTPUT.GET_LINES";
    for (size_t k = 0; k < target->args.size(); ++k)
        s->a.push_back(outArgs ? lvalue(*target->args[k]) : cx(*target->args[k], m_scope));
    if (full == "RAISE_APPLICATION_ERROR")
        s->kind = Stmt::RaiseAppError;
    endOfStatement();
    return s;
}

// Parses one SQL statement into a site: SELECT INTO becomes SelectInto, DML and transaction
// control become Sql.
StmtPtr PlParser::sqlStatement()
{
    auto s = std::make_unique<Stmt>();
    const Token &t = peek();
    s->offset = t.offset;
    s->line = m_unit.line(t.offset);
    m_stmtOffset = t.offset;
    if (t.kw("SELECT") || t.kw("WITH") || t.is("(")) {
        s->kind = Stmt::SelectInto;
        s->site = querySite(true);
        // A SELECT inside a block must have INTO; PLS-00428 otherwise.
        if (s->site->into.empty())
            throw compileError(m_unit, t.offset,
                               "PLS-00428: an INTO clause is expected in this SELECT statement", -1,
                               {});
        const auto &into = s->site->into;
        const size_t cols = s->site->columns.size();
        // A single record target takes the whole row; bulk targets are not counted here.
        const bool record =
            into.size() == 1 && into[0]->type && into[0]->type->base == Type::Record;
        if (!record && !s->site->bulk && into.size() != cols) {
            // Too few targets is ORA-00947 at the last one, too many is ORA-00913 at the first
            // extra: SELECT a, b INTO x gives 947 at x.
            const int off = into.size() < cols ? into.back()->offset : into[cols]->offset;
            throw compileError(m_unit, off,
                               std::string("PL/SQL: ") +
                                   oraError(into.size() < cols ? 947 : 913).message(),
                               t.offset, "PL/SQL: SQL Statement ignored");
        }
        // SELECT ... FOR UPDATE locks rows, so the unit counts as writing.
        if (s->site->ast->query->forUpdate)
            m_unit.writes = true;
        endOfStatement();
        return s;
    }
    s->kind = Stmt::Sql;
    auto site = std::make_unique<SqlSite>();
    site->scope = m_scope;
    site->offset = t.offset;
    // The base parser sets this when it reads RETURNING BULK COLLECT INTO.
    m_intoBulk = false;
    sql::StatementPtr st;
    if (t.kw("INSERT"))
        st = insert();
    else if (t.kw("UPDATE"))
        st = update();
    else if (t.kw("DELETE"))
        st = del();
    else
        st = transaction();
    site->bulk = m_intoBulk;
    // The site's text spans the statement's first token to the end of the last one consumed.
    site->text = m_unit.text.substr(size_t(site->offset), size_t(prevEnd() - site->offset));
    // RETURNING INTO targets become placeholders of the statement itself.
    for (size_t k = 0; k < st->into.size(); ++k) {
        // Each RETURNING INTO target is compiled as a target, then replaced in the tree by a
        // quoted bind whose generated name carries its position k, so the statement returns the
        // value through its own placeholder.
        site->into.push_back(lvalue(*st->into[k]));
        auto b = std::make_unique<Expr>();
        b->kind = ExprKind::Bind;
        b->quoted = true;
        b->text = "\x01R" + std::to_string(k);
        b->offset = st->into[k]->offset;
        st->into[k] = std::move(b);
    }
    // INSERT ... VALUES r and UPDATE ... SET ROW = r are spelled out field by field before
    // translation.
    if (st->rowValue)
        spellRecord(*st);
    site->ast = std::shared_ptr<sql::Statement>(std::move(st));
    prepareSite(*site);
    s->site = std::move(site);
    // Every DML and transaction control statement marks the unit as writing.
    m_unit.writes = true;
    endOfStatement();
    return s;
}

namespace {

// Deep copy of an expression subtree, field by field; null arguments stay null.
sql::ExprPtr cloneExpr(const Expr &e)
{
    auto c = std::make_unique<Expr>();
    c->kind = e.kind;
    c->offset = e.offset;
    c->endOffset = e.endOffset;
    c->depth = e.depth;
    c->text = e.text;
    c->op = e.op;
    c->name = e.name;
    c->quoted = e.quoted;
    c->negated = e.negated;
    c->caseOperand = e.caseOperand;
    c->hasElse = e.hasElse;
    c->argNames = e.argNames;
    c->castType = e.castType;
    for (const sql::ExprPtr &a : e.args)
        c->args.push_back(a ? cloneExpr(*a) : nullptr);
    return c;
}

} // namespace

// Rewrites a record used as a whole row into one expression per field; the record must have a
// record type, PLS-00382 otherwise.
void PlParser::spellRecord(sql::Statement &st)
{
    const bool insert = st.type == sql::StmtType::Insert;
    // The record expression is moved out of the tree, which the rewrite below refills.
    sql::ExprPtr rec = std::move(insert ? st.values[0] : st.sets[0].value);
    const PExprPtr r = cx(*rec, m_scope);
    if (!r->type || r->type->base != Type::Record)
        throw compileError(m_unit, rec->offset, "PLS-00382: expression is of wrong type",
                           m_stmtOffset, "PL/SQL: SQL Statement ignored");
    const Type &t = *r->type;
    // r.field, or (for an element or a call) a member of the expression.
    auto field = [&](size_t k) {
        // A named record r gives r.FIELD by extending its name; any other expression, such as an
        // element or a call, gets a field-access node on a copy of it.
        if (rec->kind == ExprKind::Column) {
            auto f = cloneExpr(*rec);
            f->name.parts.push_back(t.fields[k]);
            f->name.offsets.push_back(rec->offset);
            return f;
        }
        auto f = std::make_unique<Expr>();
        f->kind = ExprKind::Column;
        f->op = ".";
        f->offset = rec->offset;
        f->endOffset = rec->endOffset;
        f->name.parts = {t.fields[k]};
        f->name.offsets = {rec->offset};
        f->args.push_back(cloneExpr(*rec));
        return f;
    };
    // INSERT INTO t VALUES r becomes VALUES (r.f1, r.f2, ...) in field order.
    if (insert) {
        st.values.clear();
        for (size_t k = 0; k < t.fields.size(); ++k)
            st.values.push_back(field(k));
        return;
    }
    ObjectMeta table;
    try {
        // UPDATE needs the table's columns; a resolution failure becomes a compile error at the
        // table name.
        table = resolveObject(m_session.context(), st.target, "UPDATE");
    } catch (const OraError &e) {
        throw compileError(m_unit, st.target.offset(), "PL/SQL: " + e.message(), m_stmtOffset,
                           "PL/SQL: SQL Statement ignored");
    }
    // Field count must equal column count: fewer is ORA-00947, more ORA-00913.
    if (t.fields.size() != table.columns.size())
        throw compileError(
            m_unit, rec->offset,
            "PL/SQL: " + oraError(t.fields.size() < table.columns.size() ? 947 : 913).message(),
            m_stmtOffset, "PL/SQL: SQL Statement ignored");
    st.sets.clear();
    // Fields go to columns by position: table (ID, NAME) and record fields (A, B) give SET ID =
    // r.A, NAME = r.B.
    for (size_t k = 0; k < t.fields.size(); ++k) {
        sql::Assignment a;
        a.column.parts = {table.columns[k].name};
        a.column.offsets = {rec->offset};
        a.value = field(k);
        st.sets.push_back(std::move(a));
    }
}

// FOR var IN ... LOOP: an inline query, a declared cursor with optional arguments, or a numeric
// range. The loop variable lives in a scope of its own, pushed before the bounds or arguments are
// read.
StmtPtr PlParser::forLoop(StmtPtr s)
{
    const std::string var = plIdent();
    expectKeyword("IN");
    pushScope();
    // FOR r IN (SELECT ...) gets an anonymous cursor owned by the unit.
    if (peek().is("(") && startsQueryAt(1)) {
        s->kind = Stmt::ForCursor;
        next();
        auto cd = std::make_unique<CursorDecl>();
        cd->slot = newSlot();
        cd->query = querySite(false);
        expectSymbol(")");
        cd->rowType = rowTypeOfSite(*cd->query);
        s->cursor = cd.get();
        m_unit.cursors.push_back(std::move(cd));
        if (s->cursor->query->ast->query->forUpdate)
            m_unit.writes = true;
    } else if (isIdent(peek()) && !peek(1).is("..") && !peek(1).is(".") &&
               m_scope->find(peek().text) && m_scope->find(peek().text)->kind == Symbol::Cursor) {
        // A name is taken as a declared cursor only when it is not followed by .. or a dot and
        // resolves to a cursor.
        s->kind = Stmt::ForCursor;
        const Symbol *sym = m_scope->find(next().text);
        s->cursor = sym->cursor;
        if (acceptOp("(")) {
            do {
                s->a.push_back(value());
            } while (acceptOp(","));
            expectSymbol(")");
        }
    } else {
        // [REVERSE] low .. high, both compiled as values.
        s->kind = Stmt::ForNum;
        s->reverse = acceptKw("REVERSE");
        s->a.push_back(value());
        expectSymbol("..");
        s->a.push_back(value());
    }
    Symbol sym;
    // A numeric index is a PLS_INTEGER constant; a cursor loop's record is a variable of the
    // cursor's row type.
    sym.kind = s->kind == Stmt::ForNum ? Symbol::Constant : Symbol::Variable;
    sym.slot = newSlot();
    sym.type = s->kind == Stmt::ForNum ? scalar(Type::PlsInteger) : s->cursor->rowType;
    m_scope->names[var] = sym;
    s->slot = sym.slot;
    expectKeyword("LOOP");
    ++m_loopDepth;
    s->body = statements({"END"});
    --m_loopDepth;
    loopEnd(*s);
    popScope();
    // Decides whether the rows are read at the open or streamed by scanning the body, including
    // nested bodies, branches, blocks and handlers.
    if (s->kind == Stmt::ForCursor) {
        bool unsafe = false;
        const std::set<int64_t> &read = s->cursor->query->tables;
        std::function<void(const std::vector<StmtPtr> &)> scan =
            [&](const std::vector<StmtPtr> &list) {
                for (const StmtPtr &x : list) {
                    // Dynamic SQL and FORALL could touch any table, so they force reading the rows
                    // up front.
                    if (x->kind == Stmt::ExecImmediate || x->kind == Stmt::Forall)
                        unsafe = true;
                    // Transaction control in the body, or DML on any table the cursor reads, also
                    // forces it.
                    if (x->kind == Stmt::Sql && x->site) {
                        const sql::StmtType t = x->site->ast->type;
                        if (t != sql::StmtType::Insert && t != sql::StmtType::Update &&
                            t != sql::StmtType::Delete)
                            unsafe = true;
                        for (int64_t id : x->site->tables)
                            if (read.count(id))
                                unsafe = true;
                    }
                    scan(x->body);
                    scan(x->elseBody);
                    for (const auto &b : x->bodies)
                        scan(b);
                    if (x->block) {
                        scan(x->block->body);
                        for (const Handler &h : x->block->handlers)
                            scan(h.body);
                    }
                }
            };
        scan(s->body);
        // FOR UPDATE queries are always read at the open as well.
        s->materialize = unsafe || s->cursor->query->ast->query->forUpdate;
    }
    return s;
}

void PlParser::parseUnit()
{
    // Every placeholder of the text is a bind of the block.
    m_unit.binds = sql::scanBinds(m_toks, StmtKind::Begin);
    // Placeholders of the whole text are scanned before parsing, so Bind expressions can find
    // their index.
    m_scope = nullptr;
    pushScope();
    // A trigger body gets its seeded names first: records are variables, the other names
    // constants. With a seed the unit takes no binds.
    if (m_seed) {
        m_unit.binds.clear();
        for (const auto &[n, t] : *m_seed) {
            Symbol sym;
            sym.kind = t->base == Type::Record ? Symbol::Variable : Symbol::Constant;
            sym.type = t;
            sym.slot = newSlot();
            m_scope->names[n] = sym;
        }
    }
    // A label before the outer block is accepted and dropped.
    if (peek().is("<") && peek(1).is("<")) {
        next();
        next();
        plIdent();
        expectSymbol(">");
        expectSymbol(">");
    }
    const bool declare = acceptKw("DECLARE");
    // An anonymous block starts with DECLARE or BEGIN.
    if (!declare && !peek().kw("BEGIN"))
        encountered(peek(), "begin declare");
    m_unit.block = blockBody(declare);
    // The closing semicolon is optional, but nothing may follow it.
    if (!acceptOp(";") && peek().type != Tok::End)
        encountered(peek(), ";");
    if (peek().type != Tok::End)
        encountered(peek(), "end-of-file");
    popScope();
}

// Turns a syntax error of the SQL rules inside a block into the PLS-00103 form.
std::shared_ptr<Unit> compile(SessionImpl &session, const std::string &text,
                              const std::vector<std::pair<std::string, TypePtr>> *seed)
{
    // Compiles an anonymous block, or a trigger body when seed is given, and recasts SQL-side
    // syntax errors into PLS-00103.
    auto unit = std::make_shared<Unit>();
    unit->text = text;
    std::vector<Token> toks;
    try {
        toks = sql::tokenize(text);
    } catch (const OraError &e) {
        const int off = e.parseOffset;
        // A lexical error is reported with the character at its offset.
        throw compileError(*unit, off,
                           "PLS-00103: Encountered the symbol \"" +
                               std::string(1, text[size_t(off)]) +
                               "\" when expecting one of the following:\n\n   ( - + case mod new "
                               "not null <an identifier>",
                           -1, {});
    }
    try {
        PlParser p(session, *unit);
        p.m_seed = seed;
        p.parseUnit();
    } catch (OraError &e) {
        if (e.code() == 6550)
            throw;
        // Errors of these codes leave the parser unchanged.
        if (e.code() == 3001 || e.code() == 972 || e.code() == 1740 || e.code() == 1741)
            throw;
        // A rule of the SQL parser refused the token at the error's offset.
        const int off = e.parseOffset;
        // Any other error is PLS-00103 naming the token at the error's offset, with strings
        // quoted, or end-of-file when no token starts there.
        std::string sym = "end-of-file";
        for (const Token &t : toks)
            if (t.offset == off && t.type != Tok::End)
                sym = t.type == Tok::String ? "'" + t.text + "'" : t.text;
        throw compileError(*unit, off,
                           "PLS-00103: Encountered the symbol \"" + sym +
                               "\" when expecting one of the following:\n\n   ( - + case mod new "
                               "not null <an identifier>",
                           -1, {});
    }
    return unit;
}

// ---- stored units ------------------------------------------------------------------

// PROCEDURE/FUNCTION name [(params)] [RETURN type], then ";" (a declaration) or IS/AS
// and the body. Inside a package the member joins the unit's subprograms, a body
// completing the package's public declarations.
Subprogram *PlParser::subprogram(bool inPackage, bool local)
{
    // Parses one subprogram header and, unless it ends with ";", its body. A header may complete
    // an earlier declaration, in which case that one is returned and filled in.
    auto sp = std::make_unique<Subprogram>();
    sp->offset = peek().offset;
    sp->function = next().text == "FUNCTION";
    m_stmtOffset = sp->offset;
    const int nameOffset = peek().offset;
    sp->name = plIdent();
    // A qualified name such as OWNER.NAME keeps only its last part.
    while (acceptOp("."))
        sp->name = plIdent();
    // Parameters and locals are never package globals; the flag is restored on both returns.
    const bool wasPackage = std::exchange(m_packageLevel, false);
    Scope *outer = m_scope;
    const int slotFrom = m_unit.slotCount;
    pushScope();
    // A non-static member of a type body gets SELF as its first parameter: IN for a function, IN
    // OUT for a procedure.
    if (m_selfType && !std::exchange(m_staticMember, false)) {
        Param self;
        self.name = "SELF";
        self.mode = sp->function ? Param::In : Param::InOut;
        self.type = m_selfType;
        self.typeName = m_selfType->name;
        Symbol sym;
        sym.kind = Symbol::Variable;
        sym.type = m_selfType;
        sym.slot = newSlot();
        self.slot = sym.slot;
        m_scope->names["SELF"] = sym;
        sp->params.push_back(std::move(self));
    }
    if (acceptOp("(")) {
        do {
            Param prm;
            prm.name = plIdent();
            // IN OUT is InOut, OUT is Out, and no mode leaves the default.
            if (acceptKw("IN"))
                prm.mode = acceptKw("OUT") ? Param::InOut : Param::In;
            else if (acceptKw("OUT"))
                prm.mode = Param::Out;
            acceptKw("NOCOPY");
            const int from = peek().offset;
            prm.type = typeRef();
            // The type is also kept as written, upper-cased, e.g. "EMP.SAL%TYPE".
            prm.typeName = sql::upperAscii(
                std::string_view(m_unit.text).substr(size_t(from), size_t(prevEnd() - from)));
            // A default is kept both compiled and as its text.
            if (acceptOp(":=") || acceptKw("DEFAULT")) {
                const int d = peek().offset;
                prm.def = value();
                prm.defText = m_unit.text.substr(size_t(d), size_t(prevEnd() - d));
            }
            Symbol sym;
            // IN parameters are constants and cannot be assigned.
            sym.kind = prm.mode == Param::In ? Symbol::Constant : Symbol::Variable;
            sym.type = prm.type;
            sym.slot = newSlot();
            prm.slot = sym.slot;
            m_scope->names[prm.name] = sym;
            sp->params.push_back(std::move(prm));
        } while (acceptOp(","));
        expectSymbol(")");
    }
    // A function requires RETURN type; the type text is kept upper-cased like the parameters'.
    if (sp->function) {
        expectKeyword("RETURN");
        const int from = peek().offset;
        sp->ret = typeRef();
        sp->retName = sql::upperAscii(
            std::string_view(m_unit.text).substr(size_t(from), size_t(prevEnd() - from)));
    }
    // These clauses are read and ignored, and AUTHID together with its following word.
    while (peek().kw("DETERMINISTIC") || peek().kw("PIPELINED") || peek().kw("PARALLEL_ENABLE"))
        next();
    if (peek().kw("AUTHID")) {
        next();
        next();
    }
    // The member this one completes: same name and parameter names.
    Subprogram *target = nullptr;
    // In a package, a body completes the unbodied declaration with the same name, parameter count
    // and parameter names; types and function-ness are not compared.
    if (inPackage)
        for (auto &x : m_unit.subprograms)
            if (x->name == sp->name && !x->block && x->params.size() == sp->params.size()) {
                bool same = true;
                for (size_t i = 0; i < x->params.size(); ++i)
                    same = same && x->params[i].name == sp->params[i].name;
                if (same)
                    target = x.get();
            }
    // A local subprogram may complete only a forward declaration in the same section with the same
    // kind and parameter names; the same name used for anything else is PLS-00371.
    if (local) {
        // A local subprogram completes its forward declaration in the same section.
        auto it = outer->names.find(sp->name);
        if (it != outer->names.end() && it->second.kind != Symbol::Routine)
            throw compileError(
                m_unit, nameOffset,
                "PLS-00371: at most one declaration for '" + sp->name + "' is permitted", -1, {});
        if (it != outer->names.end())
            for (Subprogram *x : it->second.routines)
                if (!x->block && x->function == sp->function &&
                    x->params.size() == sp->params.size()) {
                    bool same = true;
                    for (size_t i = 0; i < x->params.size(); ++i)
                        same = same && x->params[i].name == sp->params[i].name;
                    if (same)
                        target = x;
                }
    }
    Subprogram *out = nullptr;
    // The completed declaration takes the body's parameters and offset, keeping its place and id.
    if (target) {
        // The body's parameters are the ones the callers bind.
        target->params = std::move(sp->params);
        target->offset = sp->offset;
        out = target;
    } else if (local) {
        sp->local = true;
        sp->parent = m_sub;
        m_unit.locals.push_back(std::move(sp));
        out = m_unit.locals.back().get();
        Symbol &sym = outer->names[out->name];
        sym.kind = Symbol::Routine;
        sym.routines.push_back(out);
    } else {
        // Ids are 1-based positions among the unit's subprograms.
        sp->id = int(m_unit.subprograms.size()) + 1;
        sp->isPublic = inPackage && m_unit.bodyStart && size_t(sp->offset) < m_unit.bodyStart;
        // A member is public when declared in the package's spec part; a spec compiled without a
        // body and a standalone unit are public in whole.
        if (!inPackage || !m_unit.bodyStart)
            sp->isPublic = true;
        m_unit.subprograms.push_back(std::move(sp));
        out = m_unit.subprograms.back().get();
    }
    // ";" ends a forward declaration or a spec entry, with no body.
    if ((inPackage || local) && acceptOp(";")) {
        popScope();
        m_scope = outer;
        m_packageLevel = wasPackage;
        return out;
    }
    if (!acceptKw("IS"))
        expectKeyword("AS");
    // The body sees this subprogram for RETURN checks and starts with no enclosing loop; both are
    // restored afterwards.
    Subprogram *savedSub = std::exchange(m_sub, out);
    const int savedLoops = std::exchange(m_loopDepth, 0);
    out->block = blockBody(true);
    m_loopDepth = savedLoops;
    m_sub = savedSub;
    // The slots taken by the parameters and the body form the range [slotFrom, slotTo).
    out->slotFrom = slotFrom;
    out->slotTo = m_unit.slotCount;
    popScope();
    m_scope = outer;
    m_packageLevel = wasPackage;
    if (inPackage || local)
        endOfStatement();
    return out;
}

void PlParser::parseStored()
{
    // Parses a stored unit: PROCEDURE or FUNCTION, TYPE BODY, or PACKAGE with an optional body
    // after bodyStart.
    m_scope = nullptr;
    pushScope();
    const std::string kind = peek().text;
    if (kind == "PROCEDURE" || kind == "FUNCTION") {
        // The name is set before parsing, from OWNER.NAME or NAME, so a recursive call inside the
        // body resolves to this unit.
        m_unit.name = peek(2).is(".") ? peek(3).text : peek(1).text;
        Subprogram *sp = subprogram(false);
        m_unit.name = sp->name;
        if (!acceptOp(";") && peek().type != Tok::End)
            encountered(peek(), ";");
    } else if (kind == "TYPE") {
        expectKeyword("TYPE");
        expectKeyword("BODY");
        m_unit.name = plIdent();
        while (acceptOp("."))
            m_unit.name = plIdent();
        if (!acceptKw("IS"))
            expectKeyword("AS");
        // The object type of the body must exist in the owner's schema as a record; otherwise
        // PLS-00201 on the type's name.
        m_selfType = schemaType(m_session, m_unit.owner, m_unit.name);
        if (!m_selfType || m_selfType->base != Type::Record)
            undeclared(m_unit.name, m_toks[m_pos - 2].offset);
        m_unit.block = std::make_unique<Block>();
        m_unit.block->scope = m_scope;
        while (!peek().kw("END")) {
            bool member = true;
            // Member prefixes are skipped; STATIC turns off the SELF parameter for the next
            // member.
            while (peek().kw("MEMBER") || peek().kw("STATIC") || peek().kw("MAP") ||
                   peek().kw("ORDER") || peek().kw("OVERRIDING") || peek().kw("FINAL") ||
                   peek().kw("CONSTRUCTOR"))
                if (next().text == "STATIC")
                    member = false;
            if (!peek().kw("FUNCTION") && !peek().kw("PROCEDURE"))
                encountered(peek(), "function procedure member static");
            m_staticMember = !member;
            Subprogram *sp = subprogram(true);
            sp->isPublic = true;
        }
        expectKeyword("END");
        if (isIdent(peek()) && !peek().is(";"))
            next();
        if (!acceptOp(";") && peek().type != Tok::End)
            encountered(peek(), ";");
    } else {
        // PACKAGE name [AUTHID ...] IS declarations END [name];
        expectKeyword("PACKAGE");
        m_unit.name = plIdent();
        while (acceptOp("."))
            m_unit.name = plIdent();
        if (peek().kw("AUTHID")) {
            next();
            next();
        }
        if (!acceptKw("IS"))
            expectKeyword("AS");
        m_unit.block = std::make_unique<Block>();
        m_unit.block->scope = m_scope;
        m_packageLevel = true;
        declarations(*m_unit.block);
        // Only names of the spec are public, collected before the body adds its own to the same
        // scope.
        for (const auto &[n, sym] : m_scope->names) {
            if (sym.kind == Symbol::Variable || sym.kind == Symbol::Constant)
                m_unit.publicVars[n] = sym;
            else if (sym.kind == Symbol::TypeName)
                m_unit.publicTypes[n] = sym.type;
        }
        expectKeyword("END");
        if (isIdent(peek()) && !peek().is(";"))
            next();
        if (!acceptOp(";") && peek().type != Tok::End)
            encountered(peek(), ";");
        if (m_unit.bodyStart) {
            // Tokens before the body's offset are skipped; the body must then name the same
            // package.
            while (peek().type != Tok::End && size_t(peek().offset) < m_unit.bodyStart)
                next();
            expectKeyword("PACKAGE");
            expectKeyword("BODY");
            // The body may name its owner, as the package's header may.
            std::string bodyName = plIdent();
            while (acceptOp("."))
                bodyName = plIdent();
            if (bodyName != m_unit.name)
                encountered(m_toks[m_pos - 1]);
            if (!acceptKw("IS"))
                expectKeyword("AS");
            // Body declarations join the spec's block and scope, so the body sees the spec's
            // names.
            declarations(*m_unit.block);
            m_packageLevel = false;
            // An optional BEGIN section is the package's initialization, with its own handlers.
            if (acceptKw("BEGIN")) {
                m_unit.hasInit = true;
                m_unit.block->body = statements({"EXCEPTION", "END"});
                if (acceptKw("EXCEPTION"))
                    handlers(*m_unit.block);
            }
            expectKeyword("END");
            if (isIdent(peek()) && !peek().is(";"))
                next();
            if (!acceptOp(";") && peek().type != Tok::End)
                encountered(peek(), ";");
            // Every subprogram left without a body is PLS-00323.
            for (const auto &sp : m_unit.subprograms)
                if (!sp->block)
                    throw compileError(m_unit, sp->offset,
                                       "PLS-00323: subprogram or cursor '" + sp->name +
                                           "' is declared in the package and must "
                                           "be defined in the package body",
                                       -1, {});
        }
        m_packageLevel = false;
    }
    if (peek().type != Tok::End)
        encountered(peek(), "end-of-file");
    popScope();
}

namespace {

// How well an argument's type fits a parameter's: 2 same family, 1 convertible.
int typeFit(const TypePtr &arg, const TypePtr &param)
{
    // Scores how well an argument matches a parameter type: 2 same family, 1 convertible, 0 no
    // match. An unknown type on either side scores 1.
    if (!arg || !param)
        return 1;
    auto family = [](Type::Base b) {
        switch (b) {
        case Type::Number:
        case Type::PlsInteger:
            return 0;
        case Type::Varchar2:
        case Type::Char:
        case Type::Long:
        case Type::Clob:
            return 1;
        case Type::Date:
            return 2;
        case Type::Boolean:
            return 3;
        default:
            // Every other base is a family of its own, so RAW only matches RAW.
            return 4 + int(b);
        }
    };
    const int a = family(arg->base), p = family(param->base);
    if (a == p)
        return 2;
    // BOOLEAN and the single-base families match only themselves: NUMBER into VARCHAR2 scores 1,
    // BOOLEAN into NUMBER scores 0.
    if (a == 3 || p == 3 || a >= 4 || p >= 4)
        return 0;
    return 1;
}

} // namespace

// Picks the overload that the call's arguments fit best and records, for each parameter, which
// argument feeds it.
std::shared_ptr<CallTarget> PlParser::bindCall(std::shared_ptr<Unit> hold, Unit *unit,
                                               const std::vector<Subprogram *> &cands,
                                               const Expr &e, bool function, PExprPtr self,
                                               size_t skip)
{
    // A member's SELF is its first parameter, fed by the object the call names.
    const size_t first = self ? 1 : 0;
    const std::string shown = e.name.parts.back();
    std::shared_ptr<CallTarget> best;
    int bestScore = -1;
    bool ambiguous = false;
    // Arguments are compiled once here; skipped ones and * stay null.
    std::vector<PExprPtr> argTypes;
    for (size_t k = 0; k < e.args.size(); ++k)
        argTypes.push_back(k < skip || e.args[k]->kind == ExprKind::Star ? nullptr
                                                                         : cx(*e.args[k], m_scope));
    for (Subprogram *sp : cands) {
        std::vector<int> argOf(sp->params.size(), -1);
        // With a SELF value, a candidate qualifies only when its first parameter is SELF, which is
        // fed by a virtual argument past the real ones.
        bool ok = !self || (!sp->params.empty() && sp->params[0].name == "SELF");
        if (self && ok)
            argOf[0] = int(e.args.size());
        for (size_t k = skip; k < e.args.size() && ok; ++k) {
            const std::string nm = k < e.argNames.size() ? e.argNames[k] : std::string();
            // Positional arguments map in order after SELF; a named argument maps by parameter
            // name.
            size_t i = k - skip + first;
            if (!nm.empty()) {
                i = sp->params.size();
                for (size_t j = 0; j < sp->params.size(); ++j)
                    if (sp->params[j].name == nm)
                        i = j;
            }
            // An unknown name, a position past the parameters or a parameter given twice rules the
            // candidate out.
            if (i >= sp->params.size() || argOf[i] >= 0)
                ok = false;
            else
                argOf[i] = int(k);
        }
        int score = 0;
        for (size_t i = 0; i < sp->params.size() && ok; ++i) {
            // An unfed parameter must have a default.
            if (argOf[i] < 0) {
                ok = sp->params[i].def != nullptr;
                continue;
            }
            if (self && i == 0) {
                score += 2;
                continue;
            }
            // The score is the sum of the fits; any zero fit rules the candidate out.
            const int fit = typeFit(argTypes[size_t(argOf[i])]->type, sp->params[i].type);
            if (fit == 0)
                ok = false;
            score += fit;
        }
        if (!ok)
            continue;
        // A later candidate with the same score makes the call ambiguous, and a higher score
        // clears that. f(NUMBER) and f(VARCHAR2) called with 1 score 2 and 1, so NUMBER wins.
        if (score == bestScore)
            ambiguous = true;
        if (score > bestScore) {
            bestScore = score;
            ambiguous = false;
            best = std::make_shared<CallTarget>();
            best->hold = hold;
            best->unit = unit;
            best->sp = sp;
            best->argOf = argOf;
        }
    }
    // No fitting candidate is PLS-00306; a tie at the best score is PLS-00307.
    if (!best || ambiguous)
        throw compileError(m_unit, e.offset,
                           std::string(ambiguous ? "PLS-00307: too many declarations of '"
                                                 : "PLS-00306: wrong number or types of "
                                                   "arguments in call to '") +
                               shown + (ambiguous ? "' match this call" : "'"),
                           m_stmtOffset, "PL/SQL: Statement ignored");
    // A function called as a procedure is PLS-00221, and a procedure used as a value PLS-00222.
    if (best->sp->function != function)
        throw compileError(
            m_unit, e.offset,
            "PLS-00" + std::string(function ? "222: no function with name '" : "221: '") + shown +
                (function ? "' exists in this scope" : "' is not a procedure or is undefined"),
            m_stmtOffset, "PL/SQL: Statement ignored");
    for (size_t k = 0; k < e.args.size(); ++k) {
        if (k < skip) {
            best->args.push_back(nullptr);
            continue;
        }
        bool out = false;
        for (size_t i = 0; i < best->argOf.size(); ++i)
            if (best->argOf[i] == int(k) && best->sp->params[i].mode != Param::In)
                out = true;
        // Arguments fed to OUT or IN OUT parameters compile again as targets; the others keep
        // their compiled values.
        best->args.push_back(out ? lvalue(*e.args[k]) : std::move(argTypes[k]));
    }
    // SELF goes last, at the index recorded as argOf[0].
    if (self)
        best->args.push_back(std::move(self));
    return best;
}

std::shared_ptr<CallTarget> PlParser::memberCall(const Expr &e, bool function)
{
    const auto &parts = e.name.parts;
    if (parts.size() != 2)
        return nullptr;
    const Symbol *sym = m_scope->find(parts[0]);
    // v.m(...) is a member call only on a variable or constant of a named record type.
    if (!sym || (sym->kind != Symbol::Variable && sym->kind != Symbol::Constant) || !sym->type ||
        sym->type->base != Type::Record || sym->type->name.empty())
        return nullptr;
    auto self = std::make_unique<PExpr>();
    self->op = PExpr::Var;
    self->slot = sym->slot;
    self->type = sym->type;
    self->offset = e.offset;
    return memberCallOn(std::move(self), parts[1], e.name.offsets[1], e, function, 0);
}

std::shared_ptr<CallTarget> PlParser::memberCallOn(PExprPtr self, const std::string &method,
                                                   int methodOffset, const Expr &e, bool function,
                                                   size_t skip)
{
    const TypePtr type = self->type;
    if (!type || type->base != Type::Record || type->name.empty())
        return nullptr;
    const TranslateContext &ctx = m_session.context();
    const std::string owner = ctx.schema.empty() ? ctx.user : ctx.schema;
    bool invalid = false;
    // The object type's unit is looked up by name in the current schema; an invalid one is
    // PLS-00905.
    std::shared_ptr<Unit> u = storedUnit(m_session, owner, type->name, &invalid);
    if (invalid)
        throw compileError(m_unit, e.offset,
                           "PLS-00905: object " + owner + "." + type->name + " is invalid",
                           m_stmtOffset, "PL/SQL: Statement ignored");
    // A type without a TYPE unit gives no member, and the caller decides what to report.
    if (!u || u->kind != "TYPE")
        return nullptr;
    std::vector<Subprogram *> cands;
    for (auto &sp : u->subprograms)
        if (sp->name == method)
            cands.push_back(sp.get());
    // A type unit without a member of that name is PLS-00302 at the method name.
    if (cands.empty())
        throw compileError(m_unit, methodOffset,
                           "PLS-00302: component '" + method + "' must be declared", m_stmtOffset,
                           "PL/SQL: Statement ignored");
    m_unit.depends.insert(u->objectId);
    Unit *raw = u.get();
    return bindCall(std::move(u), raw, cands, e, function, std::move(self), skip);
}

std::shared_ptr<CallTarget> PlParser::resolveCall(const Expr &e, bool function)
{
    const auto &parts = e.name.parts;
    // Expression chains and cursor attributes are not calls, nor names of more than three parts.
    if (parts.empty() || parts.size() > 3 || e.op == "." || (parts.back()[0] == '%'))
        return nullptr;
    // A local subprogram of an enclosing section comes first.
    if (parts.size() == 1 && !e.quoted) {
        const Symbol *sym = m_scope->find(parts[0]);
        if (sym && sym->kind == Symbol::Routine)
            return bindCall(nullptr, &m_unit, sym->routines, e, function);
    }
    // Members of a unit by name, the public ones only when asked.
    auto members = [](Unit &u, const std::string &n, bool publicOnly) {
        std::vector<Subprogram *> out;
        for (auto &sp : u.subprograms)
            if (sp->name == n && (!publicOnly || sp->isPublic))
                out.push_back(sp.get());
        return out;
    };
    // Members of the unit being compiled, and the unit itself (recursion).
    if (parts.size() == 1 && !m_unit.subprograms.empty()) {
        // A bare name inside a package may be one of its own members, public or private; in a
        // standalone unit it may be the unit itself, calling recursively.
        if (m_unit.kind == "PACKAGE") {
            auto c = members(m_unit, parts[0], false);
            if (!c.empty())
                return bindCall(nullptr, &m_unit, c, e, function);
        } else if (m_unit.name == parts[0]) {
            return bindCall(nullptr, &m_unit, members(m_unit, parts[0], false), e, function);
        }
    }
    // pkg.m naming the package being compiled uses its own members.
    if (parts.size() == 2 && m_unit.kind == "PACKAGE" && parts[0] == m_unit.name) {
        auto c = members(m_unit, parts[1], false);
        if (!c.empty())
            return bindCall(nullptr, &m_unit, c, e, function);
    }
    const std::string schema =
        m_session.context().schema.empty() ? m_session.context().user : m_session.context().schema;
    // Looks up a stored unit, refusing an invalid one and recording a found one as a dependency.
    auto lookup = [&](const std::string &owner, const std::string &name,
                      int offset) -> std::shared_ptr<Unit> {
        bool invalid = false;
        std::shared_ptr<Unit> u = storedUnit(m_session, owner, name, &invalid);
        if (invalid)
            throw compileError(m_unit, offset,
                               "PLS-00905: object " + owner + "." + name + " is invalid",
                               m_stmtOffset, "PL/SQL: Statement ignored");
        if (u)
            m_unit.depends.insert(u->objectId);
        return u;
    };
    // A member of another package must be public; none of that name is PLS-00302.
    auto member = [&](std::shared_ptr<Unit> pkg, const std::string &n, int offset) {
        auto c = members(*pkg, n, true);
        if (c.empty())
            throw compileError(m_unit, offset, "PLS-00302: component '" + n + "' must be declared",
                               m_stmtOffset, "PL/SQL: Statement ignored");
        Unit *raw = pkg.get();
        return bindCall(std::move(pkg), raw, c, e, function);
    };
    // A bare name is a standalone procedure or function of the current schema; a package name
    // alone is not callable.
    if (parts.size() == 1) {
        auto u = lookup(schema, parts[0], e.offset);
        if (!u || u->kind == "PACKAGE")
            return nullptr;
        Unit *raw = u.get();
        return bindCall(u, raw, members(*raw, parts[0], false), e, function);
    }
    // A.B is first PACKAGE.MEMBER of the current schema; a non-package unit named A makes no call,
    // and when there is no unit A it is tried as OWNER.PROCEDURE.
    if (parts.size() == 2) {
        if (auto u = lookup(schema, parts[0], e.offset)) {
            if (u->kind == "PACKAGE")
                return member(u, parts[1], e.name.offsets[1]);
            return nullptr;
        }
        auto u = lookup(parts[0], parts[1], e.offset);
        if (!u || u->kind == "PACKAGE")
            return nullptr;
        Unit *raw = u.get();
        return bindCall(u, raw, members(*raw, parts[1], false), e, function);
    }
    // Three parts are OWNER.PACKAGE.MEMBER.
    auto u = lookup(parts[0], parts[1], e.offset);
    if (!u || u->kind != "PACKAGE")
        return nullptr;
    return member(u, parts[2], e.name.offsets[2]);
}

// Compiles a stored unit. A package body or type body is stored under the kind of its spec, and a
// given spec text is prepended so the body parses after it.
std::shared_ptr<Unit> compileStored(SessionImpl &session, const std::string &kind,
                                    const std::string &owner, const std::string &text,
                                    const std::string &spec)
{
    auto unit = std::make_shared<Unit>();
    unit->kind = kind == "PACKAGE BODY" ? "PACKAGE" : kind == "TYPE BODY" ? "TYPE" : kind;
    unit->owner = owner;
    // The body starts after the spec and a newline; lines inside the body count from there.
    if (!spec.empty()) {
        unit->text = spec + "\n";
        unit->bodyStart = unit->text.size();
    }
    unit->text += text;
    // Names in the unit resolve in its owner's schema.
    TranslateContext &ctx = session.context();
    // Names resolve in the owner's schema during the compile; the previous schema is put back on
    // every way out.
    const std::string savedSchema = ctx.schema;
    ctx.schema = owner;
    try {
        // Tokenizing first turns a lexical error into PLS-00103 with the offending character.
        sql::tokenize(unit->text);
    } catch (const OraError &e) {
        ctx.schema = savedSchema;
        throw compileError(*unit, e.parseOffset,
                           "PLS-00103: Encountered the symbol \"" +
                               std::string(1, unit->text[size_t(e.parseOffset)]) + "\"",
                           -1, {});
    }
    try {
        PlParser p(session, *unit);
        p.parseStored();
    } catch (OraError &e) {
        ctx.schema = savedSchema;
        if (e.code() == 6550)
            throw;
        const int off = e.parseOffset;
        std::string sym = "end-of-file";
        for (const Token &t : sql::tokenize(unit->text))
            if (t.offset == off && t.type != Tok::End)
                sym = t.type == Tok::String ? "'" + t.text + "'" : t.text;
        throw compileError(*unit, off,
                           "PLS-00103: Encountered the symbol \"" + sym +
                               "\" when expecting one of the following:\n\n   ( - + case mod new "
                               "not null <an identifier>",
                           -1, {});
    } catch (...) {
        // Any other exception still restores the schema before leaving.
        ctx.schema = savedSchema;
        throw;
    }
    ctx.schema = savedSchema;
    return unit;
}

} // namespace vxsim::plsql
