/*
 * Translates parsed Oracle-dialect queries and DML statements into SQLite SQL strings, together
 * with the Oracle type of every result column. A Translator walks a Query through query, queryBody
 * and core; core runs fixed stages in order: FROM with (+) joins, CONNECT BY, ROWNUM limits,
 * nested group functions, select items, grouping checks, then WHERE, GROUP BY and ORDER BY.
 * Expressions go through typed and exprSql to one helper per expression kind, and each returns its
 * SQL plus a TExpr describing type, exact literal, ROWID parts and source column. Names resolve
 * against a chain of Scope objects, and several member fields (aliases, WITH items, LEVEL, PRIOR,
 * nested aggregates) are set around a sub-translation and restored by small guard structs. The
 * free functions at the end build INSERT, UPDATE and DELETE statements, coerce stored values
 * through storeExpr, and pack or unpack ROWID text.
 */
#include "translator/translator.h"

#include "catalog/dictionary.h"

#include "syntax/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace vxsim {

using namespace sql;

namespace {

// Joins the name's parts with dots and puts each part in double quotes, for error arguments: parts
// {HR, EMP} give "HR"."EMP".
std::string quotedName(const Name &n)
{
    std::string out;
    for (size_t i = 0; i < n.parts.size(); ++i) {
        if (i)
            out += ".";
        out += "\"" + n.parts[i] + "\"";
    }
    return out;
}

// Default NUMBER type, size 22 with precision 0 and scale -127. convert only checks isNum on it,
// so it serves as the target for any conversion to number.
OType numType(int precision = 0, int scale = -127)
{
    OType t;
    t.code = kNumber;
    t.size = 22;
    t.precision = precision;
    t.scale = scale;
    return t;
}

// A text type of the given size. strType(0) with the default VARCHAR2 code is what a NULL literal
// gets, and NVL, DECODE, CASE, firstKnown and queryBody test for exactly that pair to skip NULLs
// when picking a result type.
OType strType(int size, int code = kVarchar2)
{
    OType t;
    t.code = code;
    t.size = size;
    return t;
}

OType dateType()
{
    OType t;
    t.code = kDate;
    t.size = 7;
    return t;
}

// Width a value takes once shown as text, used to size NVL, DECODE, CASE and concatenation
// results: numbers count 40, dates 75, unknown types 4000, and everything else its size but at
// least 1, so a NULL literal of size 0 counts as 1.
int textWidth(const OType &t)
{
    if (t.isNum())
        return 40;
    if (t.isDate())
        return 75;
    if (t.isUnknown())
        return 4000;
    return std::max(t.size, 1);
}

struct SrcCol
{
    // Heading the SQL text uses for this column; column() and USING joins compare it exactly, so
    // it is stored as the catalog or the query gives it.
    std::string name;
    std::string sql; // expression to use
    OType type;
    // Column number inside its table or subquery; LOB items report it as the locator's column, and
    // returningSql and translateTableExpr rebuild sql from it.
    int columnId = 0;
    // Kept apart from sql so that connectByStage and the CONNECT BY parent scope can point the
    // same column at another alias without parsing sql.
    std::string column; // its name in the source's rows: sql is the source's alias, '.', column
};

struct Source
{
    // Matched against a column's qualifier, a star's qualifier and (+) marks; it is the user's
    // alias, or for a named table the object's name.
    std::string alias; // name used for qualification
    std::string owner; // schema of a named table
    // Generated name of the form s<n> used in the SQLite text; tableSource and sourceFor draw it
    // from m_aliasCounter so every source of one translation gets its own.
    std::string sqlAlias;
    std::string fromSql;  // "T12 AS s1" or "(...) AS s1"
    int64_t objectId = 0; // named table
    bool isTable = false;
    std::vector<SrcCol> cols;
    bool outer = false; // outer-joined through (+)
    // Set only for dictionary views; objectKeyJoins reads its key to add object-number joins
    // between two such views.
    const DictionaryView *dictionary = nullptr;
};

// A column of the source's rows, named `column` in its SQL.
void addColumn(Source &src, std::string name, std::string column, const OType &type, int id)
{
    // Builds the column's SQL as alias, dot, column: with sqlAlias "s3" the column lands as
    // s3.<column>. The raw column travels along so later stages can swap the alias.
    std::string sql = src.sqlAlias + "." + column;
    src.cols.push_back({std::move(name), std::move(sql), type, id, std::move(column)});
}

struct Scope
{
    // Sources of one query level in FROM order; fromStage addresses them by index, and TExpr and
    // m_levelSource keep pointers into this vector, so no source may be added while such a pointer
    // is still in use.
    std::vector<Source> sources;
    // Enclosing query's scope; column() and objectColumn climb it after the current level, so a
    // name in an inner query is first matched against its own sources and only then against outer
    // ones.
    Scope *parent = nullptr;
    bool aggregateAllowed = true;
};

// A translated expression: its SQL, its Oracle type, and what later steps need to
// know about how it was made, so that none of them has to read the SQL again.
struct TExpr
{
    // SQL text of the expression, filled by typed after exprSql returns; helpers therefore work on
    // the rest of the struct and return the text separately.
    std::string sql;
    OType type;
    // A numeric literal beyond what a double holds exactly, as written (with its
    // sign): sql is vx_numlit('...'), which keeps it exact when stored.
    std::optional<std::string> numLiteral;
    // ROWID of a table's row: the table and the SQL of the row key, so that
    // ROWID = value can look the key up.
    struct RowidParts
    {
        // Object number put into vx_rowid and vx_ridnum, so that a ROWID comparison can check the
        // right table.
        int64_t objectId = 0;
        std::string rid;
    };
    std::optional<RowidParts> rowid;
    // A plain reference to a source's column: that column and its source.
    const SrcCol *column = nullptr;
    const Source *source = nullptr;
};

// Declared ahead so that specCall can take it by reference; the table of specs follows the class.
struct FuncSpec;

class Translator
{
public:
    // One Translator serves one statement; it holds a reference to the context, so the context
    // must outlive it. View expansion builds a second Translator over a copied context.
    explicit Translator(TranslateContext &ctx) : m_ctx(ctx) {}

    struct QueryOut
    {
        std::string sql;
        std::vector<OutColumn> cols;
        // Number of row-key columns H1..Hn appended after the visible ones for LOB locators;
        // translateQuery adds it to the visible count to give the total width of a result row.
        int hidden = 0;
        // sql begins with a WITH clause: as an arm of a compound query it needs a
        // query around it.
        bool leadingWith = false;
    };

    // Pushes the query's WITH items for the time of queryBody and drops them again, so a WITH item
    // is visible only within the query that declares it.
    QueryOut query(const Query &q, Scope *parent, bool topLevel);
    QueryOut queryBody(const Query &q, Scope *parent, bool topLevel);
    std::string expr(const Expr &e, Scope &s, OType *type = nullptr);
    TExpr typed(const Expr &e, Scope &s);
    std::string convert(const std::string &sql, const OType &from, const OType &to);
    Source tableSource(const ObjectMeta &o, const std::string &alias, int offset);
    std::string bindRef(const Expr &e);
    std::optional<std::string> outerRef(const Expr &e, OType *type);
    std::optional<std::string> storedCall(const Expr &e, Scope &s, OType *type);
    // Object values: a column of an object type named by the first `n` parts, an
    // attribute or member function of a value.
    const SrcCol *objectColumn(const std::vector<std::string> &parts, size_t n, Scope &s);
    std::string member(const std::string &baseSql, const OType &baseType, const std::string &name,
                       int offset, const std::vector<ExprPtr> *callArgs, size_t firstArg, Scope &s,
                       OType *type);
    std::optional<std::string> objectPath(const Expr &e, Scope &s, OType *type);
    std::optional<std::string> serverPackageCall(const Expr &e, OType *type);

    // Source of every generated alias (s, h, g, r, q with a number). It is shared by all nested
    // queries of one Translator; a view's translator starts 1000 above it and hands its final
    // value back, so aliases never repeat within one statement.
    int m_aliasCounter = 0;
    int m_viewDepth = 0;
    TranslateContext &m_ctx;
    // WITH items in scope, innermost last.
    std::vector<const WithItem *> m_with;
    // ROWNUM may number the rows of the select list being translated.
    bool m_rownumItems = false;
    // Inside a hierarchical query: LEVEL's column, and the parent row's scope that
    // PRIOR refers to while CONNECT BY is translated.
    std::string m_levelSql;
    const Source *m_levelSource = nullptr; // the walked rows LEVEL belongs to
    // Set only while connectByStage translates CONNECT BY; PRIOR translates its operand against
    // this scope and raises 3001 when it is null.
    Scope *m_priorScope = nullptr;
    // When set, collects every source whose columns (or ROWID, or LEVEL) the
    // expressions being translated read.
    std::vector<const Source *> *m_reads = nullptr;
    // Adds a source to the list m_reads points at; checkGrouping points m_reads at a local vector
    // to learn which sources a column expression reads, and with m_reads null nothing is recorded.
    void read(const Source *src)
    {
        if (m_reads && src)
            m_reads->push_back(src);
    }
    // SYS_CONNECT_BY_PATH calls of hierarchical queries: the walked path's column.
    std::map<const Expr *, std::string> m_pathCols;
    // Nested group functions: the inner ones, computed per group in a subquery,
    // by that subquery's column.
    std::map<const Expr *, std::pair<std::string, OType>> m_groupCols;

private:
    QueryOut core(const SelectCore &c, Scope *parent, bool hiddenAllowed, const Query *orderOwner);
    // Stages of a select core.
    struct FromStage
    {
        std::string sql;
        std::vector<const Expr *> plainWhere; // WHERE conjuncts that are not (+) joins
        bool single = false;                  // one source, no (+) join
    };
    FromStage fromStage(const SelectCore &c, Scope &scope);
    std::vector<std::string> rownumStage(std::vector<const Expr *> &plainWhere, Scope &scope);
    std::string connectByStage(const SelectCore &c, Scope &scope, FromStage &from,
                               const Query *orderOwner);
    std::string orderByKeptRows(const Query &owner, const QueryOut &out);
    std::string orderByTerms(const SelectCore &c, Scope &scope, const Query &owner,
                             const QueryOut &out, const std::vector<std::string> &itemSql);
    void addFrom(const TableRef &t, Scope &scope, std::string &fromSql, bool first);
    Source sourceFor(const TableRef &t, Scope &scope);
    std::string exprSql(const Expr &e, Scope &s, TExpr &out);
    std::string columnExpr(const Expr &e, Scope &s, TExpr &res);
    std::string unaryExpr(const Expr &e, Scope &s, TExpr &res);
    std::string binaryExpr(const Expr &e, Scope &s, TExpr &res);
    std::string funcExpr(const Expr &e, Scope &s, TExpr &res);
    std::string caseExpr(const Expr &e, Scope &s, TExpr &res);
    std::string inExpr(const Expr &e, Scope &s, TExpr &res);
    std::string likeExpr(const Expr &e, Scope &s, TExpr &res);
    std::string column(const Expr &e, Scope &s, TExpr &out);
    std::string func(const Expr &e, Scope &s, TExpr &out);
    std::string plainFunc(const Expr &e, Scope &s, TExpr &out);
    // A call of a built-in function: its arguments translated once, and the helpers
    // its translation shares.
    struct Call
    {
        // Translator that owns the call; handlers call back into it for typed, convert and
        // compareSql.
        Translator &tr;
        const Expr &e;
        Scope &s;
        TExpr &result;
        OType *type;
        const std::string &name;
        // The translated arguments, parallel to t and lits by index and empty until evalArgs runs;
        // handlers marked beforeArgs must call evalArgs themselves.
        std::vector<std::string> a;
        std::vector<OType> t;
        std::vector<std::optional<std::string>> lits; // long numeric literals among them
        // Throws 909 unless the call has between lo and hi arguments inclusive; it counts the
        // parsed arguments, so it also works before evalArgs.
        void argc(size_t lo, size_t hi) const;
        void evalArgs();
        std::string joinArgs(size_t from = 0) const;
        OType firstKnown() const;
        std::string textArg(size_t i);
        std::string numArg(size_t i);
    };
    // A built-in function's translation; nullopt passes the call on (to the functions
    // of one SQL call, then PL/SQL names and stored functions).
    using BuiltInHandler = std::optional<std::string> (Translator::*)(Call &c);
    // Entry in builtIns: with beforeArgs set, plainFunc calls the handler before any argument is
    // translated and dereferences its result directly, so such a handler must always return a
    // value or throw.
    struct BuiltIn
    {
        BuiltInHandler handler;
        bool beforeArgs; // translates its arguments itself (aggregates: COUNT(*))
    };
    static const std::unordered_map<std::string, BuiltIn> &builtIns();
    std::string specCall(Call &c, const FuncSpec &spec);
    std::optional<std::string> fnCount(Call &c);
    std::optional<std::string> fnSumAvgMinMax(Call &c);
    std::optional<std::string> fnEmptyLob(Call &c);
    std::optional<std::string> fnNvl(Call &c);
    std::optional<std::string> fnNvl2(Call &c);
    std::optional<std::string> fnDecode(Call &c);
    std::optional<std::string> fnCoalesce(Call &c);
    std::optional<std::string> fnNullIf(Call &c);
    std::optional<std::string> fnGreatestLeast(Call &c);
    std::optional<std::string> fnTrimFrom(Call &c);
    std::optional<std::string> fnExtract(Call &c);
    std::optional<std::string> fnToChar(Call &c);
    std::optional<std::string> fnToDate(Call &c);
    std::optional<std::string> fnToNumber(Call &c);
    std::optional<std::string> fnRoundTrunc(Call &c);
    std::optional<std::string> fnUserenv(Call &c);
    std::optional<std::string> fnCast(Call &c);
    std::optional<std::string> fnConnectByPath(Call &c);
    std::optional<std::string> fnHexRaw(Call &c);
    std::optional<std::string> fnSysdate(Call &c);
    std::string analytic(const Expr &e, Scope &s, OType *type);
    std::string compare(const std::string &op, const Expr &a, const Expr &b, Scope &s);
    std::string compareSql(const std::string &op, const TExpr &a, const TExpr &b);
    std::string arith(const Expr &e, Scope &s, OType *type);
    void checkGrouping(const SelectCore &c, Scope &scope);
};

// Functions that take their arguments as given kinds and call one SQL function.
struct FuncSpec
{
    // Upper-case Oracle name that funcSpec compares exactly against the call's last name part.
    const char *name;
    int minArgs;
    int maxArgs;
    // SQLite function that takes the converted arguments in the same order.
    const char *sql;
    // Each argument as T text, N number or D date (the last letter for the rest).
    const char *args;
    char result; // N number, D date, T text
    // Width of a text result: F the first argument's, P the pad length, S the two
    // arguments' together, 1, or X the longest VARCHAR2.
    char width;
};

// Table that specCall reads: the args string repeats its last letter for the remaining arguments,
// so SUBSTR with "TN" takes text first and numbers for both the position and the length. A
// function is reached here only when builtIns has no handler for it or its handler passes the call
// on.
const FuncSpec kFuncSpecs[] = {
    {"UPPER", 1, 1, "ora_upper", "T", 'T', 'F'},
    {"LOWER", 1, 1, "ora_lower", "T", 'T', 'F'},
    {"INITCAP", 1, 1, "ora_initcap", "T", 'T', 'F'},
    {"TRIM", 1, 1, "ora_trim", "T", 'T', 'F'},
    {"LTRIM", 1, 2, "ora_ltrim", "T", 'T', 'F'},
    {"RTRIM", 1, 2, "ora_rtrim", "T", 'T', 'F'},
    {"REPLACE", 2, 3, "ora_replace", "T", 'T', 'X'},
    {"TRANSLATE", 3, 3, "ora_translate", "T", 'T', 'X'},
    {"SUBSTR", 2, 3, "ora_substr", "TN", 'T', 'F'},
    {"LPAD", 2, 3, "ora_lpad", "TNT", 'T', 'P'},
    {"RPAD", 2, 3, "ora_rpad", "TNT", 'T', 'P'},
    {"CONCAT", 2, 2, "ora_concat", "T", 'T', 'S'},
    {"CHR", 1, 1, "char", "N", 'T', '1'},
    {"LENGTH", 1, 1, "ora_length", "T", 'N', 0},
    {"LENGTHB", 1, 1, "ora_lengthb", "T", 'N', 0},
    {"INSTR", 2, 4, "ora_instr", "TTN", 'N', 0},
    {"ASCII", 1, 1, "unicode", "T", 'N', 0},
    {"ADD_MONTHS", 2, 2, "ora_add_months", "DN", 'D', 0},
    {"LAST_DAY", 1, 1, "ora_last_day", "D", 'D', 0},
    {"NEXT_DAY", 2, 2, "ora_next_day", "DT", 'D', 0},
    {"MONTHS_BETWEEN", 2, 2, "ora_months_between", "D", 'N', 0},
    // Ours keep exact decimals (SQLite's would turn them into doubles).
    {"MOD", 2, 2, "ora_mod", "N", 'N', 0},
    {"POWER", 2, 2, "ora_power", "N", 'N', 0},
    {"SIGN", 1, 1, "ora_sign", "N", 'N', 0},
    {"ABS", 1, 1, "ora_abs", "N", 'N', 0},
    {"CEIL", 1, 1, "ora_ceil", "N", 'N', 0},
    {"FLOOR", 1, 1, "ora_floor", "N", 'N', 0},
    {"SQRT", 1, 1, "ora_sqrt", "N", 'N', 0},
};

// Linear search over kFuncSpecs by exact name; returns nullptr when the function is not listed,
// and plainFunc then tries outer references and stored functions.
const FuncSpec *funcSpec(const std::string &name)
{
    for (const FuncSpec &f : kFuncSpecs)
        if (name == f.name)
            return &f;
    return nullptr;
}

bool isAggregate(const Expr &e)
{
    // Only unqualified names without OVER count, so COUNT(...) OVER (...) is an analytic function
    // here and SCHEMA.MAX(...) is not an aggregate.
    if (e.kind != ExprKind::Func || e.name.parts.size() != 1 || e.over)
        return false;
    const std::string &n = e.name.parts[0];
    return n == "COUNT" || n == "SUM" || n == "AVG" || n == "MIN" || n == "MAX";
}

// True when e contains an aggregate outside nested queries.
bool hasAggregate(const Expr &e)
{
    // Recurses through the argument trees only; a subquery is not among the arguments, so its
    // aggregates do not make this query grouped.
    if (isAggregate(e))
        return true;
    for (const ExprPtr &a : e.args)
        if (a && hasAggregate(*a))
            return true;
    return false;
}

// True when e contains an analytic function outside nested queries.
bool hasAnalytic(const Expr &e)
{
    // Any call that has an OVER window counts, whatever its name, which lets core treat the select
    // list as windowed.
    if (e.kind == ExprKind::Func && e.over)
        return true;
    for (const ExprPtr &a : e.args)
        if (a && hasAnalytic(*a))
            return true;
    return false;
}

// The group functions that sit inside another group function's argument (MAX of
// COUNT(*)); a third level is refused.
void nestedAggregates(const Expr &e, bool insideAggregate, std::vector<const Expr *> &out)
{
    // Tracing MAX(COUNT(*)): MAX is outside any aggregate, so insideAggregate becomes true and the
    // walk reaches COUNT(*), which is collected and not entered. In MAX(MAX(SUM(x))) the inner MAX
    // is inside an aggregate and its argument holds SUM, so error 935 is raised at that argument.
    if (isAggregate(e)) {
        if (insideAggregate) {
            for (const ExprPtr &a : e.args)
                if (a && hasAggregate(*a))
                    throw errAt(935, a->offset);
            out.push_back(&e);
            return;
        }
        insideAggregate = true;
    }
    for (const ExprPtr &a : e.args)
        if (a)
            nestedAggregates(*a, insideAggregate, out);
}

// Oracle refuses plain columns next to aggregates unless they are grouped.
void Translator::checkGrouping(const SelectCore &c, Scope &scope)
{
    // WHERE is checked first: any aggregate there raises 934 and any analytic function 30483, both
    // at the offending call's offset.
    if (c.where) {
        std::function<void(const Expr &)> noAgg = [&](const Expr &e) {
            if (isAggregate(e))
                throw errAt(934, e.offset);
            if (e.kind == ExprKind::Func && e.over)
                throw errAt(30483, e.offset);
            for (const ExprPtr &a : e.args)
                if (a)
                    noAgg(*a);
        };
        noAgg(*c.where);
    }
    // A query counts as grouped when it has GROUP BY, HAVING or an aggregate in any select item;
    // an ungrouped query needs no further checks.
    bool grouped = !c.groupBy.empty();
    for (const SelectItem &it : c.items)
        if (it.expr && hasAggregate(*it.expr))
            grouped = true;
    if (c.having)
        grouped = true;
    if (!grouped)
        return;
    std::vector<std::string> groupSql;
    // Group expressions are translated to SQL text once, because grouping is decided by text
    // equality with each checked expression's translation.
    for (const ExprPtr &g : c.groupBy)
        groupSql.push_back(expr(*g, scope));
    // Error for an ungrouped column: 937 when aggregates or HAVING make the query grouped without
    // GROUP BY, 979 when GROUP BY exists.
    const int code = c.groupBy.empty() ? 937 : 979;
    // Exact text comparison: GROUP BY d and select item D both translate to the same s<n> column,
    // so they match, while a differently written but equal expression does not.
    auto isGrouped = [&](const std::string &sql) {
        return std::find(groupSql.begin(), groupSql.end(), sql) != groupSql.end();
    };
    std::function<void(const Expr &)> check = [&](const Expr &e) {
        if (isAggregate(e) || e.kind == ExprKind::Subquery || e.kind == ExprKind::Exists)
            return;
        if (e.kind == ExprKind::Column) {
            std::vector<const Source *> reads;
            std::string sql;
            {
                // Guard that puts m_reads back when the block ends, also when expr throws, so an
                // outer recording is never lost.
                struct Recording
                {
                    std::vector<const Source *> *&to;
                    std::vector<const Source *> *saved;
                    ~Recording() { to = saved; }
                } recording{m_reads, m_reads};
                m_reads = &reads;
                sql = expr(e, scope);
            }
            if (isGrouped(sql))
                return;
            // A column of this query's own rows must be grouped; one of an
            // enclosing query is a constant here.
            for (const Source &src : scope.sources)
                if (std::find(reads.begin(), reads.end(), &src) != reads.end())
                    throw errAt(code, e.offset);
            return;
        }
        // A larger expression that matches a group expression as a whole passes, so GROUP BY a + b
        // lets a + b be selected. Literals and binds skip this test and pass through the
        // recursion, which finds no columns in them.
        if (!groupSql.empty() && e.kind != ExprKind::Number && e.kind != ExprKind::String &&
            e.kind != ExprKind::Bind && isGrouped(expr(e, scope)))
            return;
        for (const ExprPtr &a : e.args)
            if (a)
                check(*a);
    };
    // A star item expands to plain columns, so it fails the grouping check as soon as the first
    // source has any columns.
    for (const SelectItem &it : c.items) {
        if (it.star) {
            if (!scope.sources.empty() && !scope.sources[0].cols.empty())
                throw errAt(code, c.offset + 7);
            continue;
        }
        check(*it.expr);
    }
    if (c.having)
        check(*c.having);
}

std::optional<std::string> Translator::storedCall(const Expr &e, Scope &s, OType *type)
{
    // Without a stored-function callback in the context there is nothing to call, and the caller
    // goes on to its next option or raises 904.
    if (!m_ctx.storedFunction)
        return std::nullopt;
    std::vector<std::string> a;
    std::vector<OType> t;
    // Every argument is translated with its type, and a star argument raises 936; the callback
    // gets both lists and sets the result type through *type.
    for (const ExprPtr &x : e.args) {
        if (x->kind == ExprKind::Star)
            throw errAt(936, x->offset);
        OType ty;
        a.push_back(expr(*x, s, &ty));
        t.push_back(ty);
    }
    return m_ctx.storedFunction(e, a, t, *type);
}

const SrcCol *Translator::objectColumn(const std::vector<std::string> &parts, size_t n, Scope &s)
{
    // n is how many leading parts name the column: 1 for col, 2 for alias.col. Any other count
    // finds nothing.
    if (n < 1 || n > 2)
        return nullptr;
    // Searches the current scope and then each parent, returning the first column of that name
    // with an object type and recording its source as read; columns without an object type are
    // ignored, so a plain column of the same name does not stop the search.
    for (Scope *sc = &s; sc; sc = sc->parent)
        for (const Source &src : sc->sources) {
            if (n == 2 && src.alias != parts[0])
                continue;
            for (const SrcCol &c : src.cols)
                if (c.name == parts[n - 1] && !c.type.object.empty()) {
                    read(&src);
                    return &c;
                }
        }
    return nullptr;
}

std::string Translator::member(const std::string &baseSql, const OType &baseType,
                               const std::string &name, int offset,
                               const std::vector<ExprPtr> *callArgs, size_t firstArg, Scope &s,
                               OType *type)
{
    // The base value becomes the member's first argument; call arguments follow from firstArg on,
    // and a null callArgs marks an attribute rather than a method call.
    std::vector<std::string> a{baseSql};
    std::vector<OType> t{baseType};
    if (callArgs)
        for (size_t i = firstArg; i < callArgs->size(); ++i) {
            OType ty;
            if ((*callArgs)[i]->kind == ExprKind::Star)
                throw errAt(936, (*callArgs)[i]->offset);
            a.push_back(expr(*(*callArgs)[i], s, &ty));
            t.push_back(ty);
        }
    std::optional<std::string> r;
    // Only a value of an object type with a member callback can have members; in every other case,
    // and when the callback returns nothing, the name raises 904.
    if (!baseType.object.empty() && m_ctx.objectMember)
        r = m_ctx.objectMember(baseType.object, name, callArgs != nullptr, a, t, *type);
    if (!r)
        throw errAt(904, offset, {"\"" + name + "\""});
    return *r;
}

// Functions of the server's own packages that SQL may call. What the session
// knows, so the engine answers them.
std::optional<std::string> Translator::serverPackageCall(const Expr &e, OType *type)
{
    // Accepts only unquoted names of two or three parts with no arguments; a three-part name must
    // start with SYS, which is dropped, so SYS.DBMS_TRANSACTION.LOCAL_TRANSACTION_ID and
    // DBMS_TRANSACTION.LOCAL_TRANSACTION_ID both reach the one recognised function.
    std::vector<std::string> parts = e.name.parts;
    if (e.quoted || parts.size() < 2 || parts.size() > 3 || !e.args.empty())
        return std::nullopt;
    if (parts.size() == 3) {
        if (parts[0] != "SYS")
            return std::nullopt;
        parts.erase(parts.begin());
    }
    if (parts[0] == "DBMS_TRANSACTION" && parts[1] == "LOCAL_TRANSACTION_ID") {
        *type = strType(200);
        return std::string("vx_local_transaction_id()");
    }
    return std::nullopt;
}

std::optional<std::string> Translator::objectPath(const Expr &e, Scope &s, OType *type)
{
    // t.col.attr[.attr...] or col.attr, and with a call t.col.method(...).
    const auto &parts = e.name.parts;
    const bool call = e.kind == ExprKind::Func;
    // Tries two leading parts before one, so t.col.attr wins over col.attr; for parts {T, C, X}
    // the first try looks up column C of source T and then applies member X. A one-part name makes
    // the start 0, so the loop does not run and the result is nullopt.
    for (size_t n = std::min<size_t>(2, parts.size() - 1); n >= 1; --n) {
        const SrcCol *c = objectColumn(parts, n, s);
        if (!c)
            continue;
        std::string sql = c->sql;
        OType t = c->type;
        for (size_t j = n; j < parts.size(); ++j) {
            OType next;
            const bool last = j + 1 == parts.size();
            // Only the last part receives the call's arguments, so in t.col.obj.method(1) the
            // earlier parts are attribute reads and only method is called with 1.
            sql = member(sql, t, parts[j], e.name.offsets[j], call && last ? &e.args : nullptr, 0,
                         s, &next);
            t = next;
        }
        *type = t;
        return sql;
    }
    return std::nullopt;
}

std::optional<std::string> Translator::outerRef(const Expr &e, OType *type)
{
    // Applies only when the context supplies a resolver for names from an enclosing block; the
    // resolver starts from an unknown type of size 4000 and may refine it, and *type is changed
    // only when it answers.
    if (!m_ctx.outer || !*m_ctx.outer)
        return std::nullopt;
    OType t;
    t.code = 0;
    t.size = 4000;
    std::optional<std::string> ref = (*m_ctx.outer)(e, t);
    if (ref)
        *type = t;
    return ref;
}

std::string Translator::bindRef(const Expr &e)
{
    // Binds match on both name and quotedness, and the position becomes a numbered SQLite
    // parameter: the third bind of the statement becomes ?3. A bind not in the list raises 1036.
    const auto &binds = *m_ctx.binds;
    for (size_t i = 0; i < binds.size(); ++i)
        if (binds[i].name == e.text && binds[i].quoted == e.quoted)
            return "?" + std::to_string(i + 1);
    throw errAt(1036, e.offset);
}

Source Translator::tableSource(const ObjectMeta &o, const std::string &alias, int offset)
{
    Source src;
    src.alias = alias.empty() ? o.name : alias;
    src.owner = o.owner;
    src.sqlAlias = "s" + std::to_string(++m_aliasCounter);
    if (o.type == "TABLE") {
        // Records each table a query reads, when the context asks for it.
        if (m_ctx.segments)
            m_ctx.segments->insert(o.id);
        src.isTable = true;
        src.objectId = o.id;
        src.fromSql = storageTable(o.id) + " AS " + src.sqlAlias;
        for (const ColumnMeta &c : o.columns)
            addColumn(src, c.name, storageColumn(c.id), typeOfColumn(c), c.id);
        return src;
    }
    // Dictionary views become an inline subquery built from the view's definition for this
    // context; their columns keep their own names, quoted, and numeric ones listed as decimal
    // columns are marked as exact decimal text.
    if (o.dictionary) {
        src.dictionary = o.dictionary;
        src.fromSql = "(" + dictionarySql(*o.dictionary, m_ctx) + ") AS " + src.sqlAlias;
        for (const ColumnMeta &c : o.columns) {
            OType t = typeOfColumn(c);
            t.decimal = t.isNum() && o.dictionary->decimalColumns.count(c.name) > 0;
            addColumn(src, c.name, quoteIdent(c.name), t, c.id);
        }
        return src;
    }
    // A view is expanded in place as an inline view over its stored text.
    if (m_viewDepth > 30)
        throw errAt(1731, offset);
    // The depth counts nested view expansions; one view nested more than 30 deep raises 1731
    // before it is parsed.
    ++m_viewDepth;
    StatementPtr parsed;
    try {
        // Wrapping the stored text in SELECT * FROM (...) lets the statement parser read it; the
        // view's own query is then taken back out as the first FROM item's subquery below.
        parsed = parseStatement("SELECT * FROM (" + o.viewText + ")");
    } catch (const OraError &) {
        throw errAt(4063, offset, {"view \"" + o.owner + "." + o.name + "\""});
    }
    // The view's text resolves names in the view owner's schema.
    TranslateContext ownerCtx = m_ctx;
    ownerCtx.referenced = nullptr; // a view depends on the view, not on what is behind it
    ownerCtx.user = o.owner;
    ownerCtx.privileges = m_ctx.catalog->privileges(o.owner);
    Translator inner(ownerCtx);
    // The inner translator numbers its aliases from 1000 above the current counter, and the outer
    // one continues after whatever number the inner one reached, so the inline view's aliases
    // cannot clash with the enclosing query's.
    inner.m_aliasCounter = m_aliasCounter + 1000;
    inner.m_viewDepth = m_viewDepth;
    QueryOut q;
    try {
        q = inner.query(*parsed->query->core->from[0]->subquery, nullptr, false);
    } catch (const OraError &e) {
        // A missing bind keeps its own error; any other failure inside the view's text is reported
        // as 4063 naming the view, at the offset where the view is used.
        if (e.code() == 1036)
            throw;
        throw errAt(4063, offset, {"view \"" + o.owner + "." + o.name + "\""});
    }
    m_aliasCounter = inner.m_aliasCounter;
    --m_viewDepth;
    src.fromSql = "(" + q.sql + ") AS " + src.sqlAlias;
    for (size_t i = 0; i < q.cols.size(); ++i) {
        // Columns listed in the view's definition rename the query's columns by position; past the
        // end of that list the query's own headings are kept.
        std::string name = i < o.columns.size() ? o.columns[i].name : q.cols[i].info.name;
        OType t;
        t.code = q.cols[i].info.type;
        t.size = q.cols[i].info.size;
        t.precision = q.cols[i].info.precision;
        t.scale = q.cols[i].info.scale;
        t.nullable = q.cols[i].info.nullable;
        t.decimal = q.cols[i].decimal;
        t.object = q.cols[i].object;
        addColumn(src, name, storageColumn(i + 1), t, int(i + 1));
    }
    return src;
}

Source Translator::sourceFor(const TableRef &t, Scope &scope)
{
    if (t.subquery) {
        // A FROM subquery is translated against the enclosing query's scope, not this one, so it
        // cannot see its sibling FROM items but can see an outer query's columns.
        QueryOut q = query(*t.subquery, scope.parent, false);
        Source src;
        src.alias = t.alias;
        src.sqlAlias = "s" + std::to_string(++m_aliasCounter);
        src.fromSql = "(" + q.sql + ") AS " + src.sqlAlias;
        for (size_t i = 0; i < q.cols.size(); ++i) {
            OType ty;
            ty.code = q.cols[i].info.type;
            ty.size = q.cols[i].info.size;
            ty.precision = q.cols[i].info.precision;
            ty.scale = q.cols[i].info.scale;
            ty.nullable = q.cols[i].info.nullable;
            ty.decimal = q.cols[i].decimal;
            ty.object = q.cols[i].object;
            addColumn(src, q.cols[i].info.name, storageColumn(i + 1), ty, int(i + 1));
        }
        return src;
    }
    if (t.name.parts.size() == 1) {
        // WITH items are searched innermost first, and only for one-part names; a qualified name
        // always goes to the catalog.
        for (auto it = m_with.rbegin(); it != m_with.rend(); ++it) {
            const WithItem &w = **it;
            if (w.name != t.name.parts[0])
                continue;
            // Later items and the query itself see earlier ones only.
            const std::vector<const WithItem *> saved = m_with;
            // Hides the matched item and every item declared after it while its query is
            // translated. With m_with {A, B, C} and B matched, rend minus the iterator is 2, so
            // the erase starts at index 1 and only A stays visible.
            m_with.erase(m_with.begin() + (m_with.rend() - it) - 1, m_with.end());
            QueryOut q;
            try {
                q = query(*w.query, nullptr, false);
            } catch (...) {
                m_with = saved;
                throw;
            }
            m_with = saved;
            // A column list on the WITH item must name exactly as many columns as its query
            // returns, otherwise 1730; without a list the query's own headings are used.
            if (!w.columns.empty() && w.columns.size() != q.cols.size())
                throw errAt(1730, t.offset);
            Source src;
            src.alias = t.alias.empty() ? w.name : t.alias;
            src.sqlAlias = "s" + std::to_string(++m_aliasCounter);
            src.fromSql = "(" + q.sql + ") AS " + src.sqlAlias;
            for (size_t i = 0; i < q.cols.size(); ++i) {
                OType ty;
                ty.code = q.cols[i].info.type;
                ty.size = q.cols[i].info.size;
                ty.precision = q.cols[i].info.precision;
                ty.scale = q.cols[i].info.scale;
                ty.nullable = q.cols[i].info.nullable;
                ty.decimal = q.cols[i].decimal;
                ty.object = q.cols[i].object;
                ty.object = q.cols[i].object;
                addColumn(src, w.columns.empty() ? q.cols[i].info.name : w.columns[i],
                          storageColumn(i + 1), ty, int(i + 1));
            }
            return src;
        }
    }
    const ObjectMeta o = resolveObject(m_ctx, t.name);
    // Only tables and views can stand in FROM; sequences, synonyms that resolve elsewhere and
    // other objects raise 942 at the name.
    if (o.type != "TABLE" && o.type != "VIEW")
        throw errAt(942, t.name.offset());
    return tableSource(o, t.alias, t.offset);
}

void Translator::addFrom(const TableRef &t, Scope &scope, std::string &fromSql, bool first)
{
    // The first source of a FROM item enters the scope before any of its joins is translated, so
    // ON conditions can refer to it.
    Source src = sourceFor(t, scope);
    if (!first)
        fromSql += ", ";
    fromSql += src.fromSql;
    scope.sources.push_back(std::move(src));
    for (const TableRef::Join &j : t.joins) {
        Source r = sourceFor(*j.right, scope);
        const char *kw = j.type == JoinType::Left    ? " LEFT JOIN "
                         : j.type == JoinType::Right ? " RIGHT JOIN "
                         : j.type == JoinType::Full  ? " FULL JOIN "
                         : j.type == JoinType::Cross ? " CROSS JOIN "
                                                     : " JOIN ";
        fromSql += kw + r.fromSql;
        // The right side is added before its ON condition is translated, so the condition sees it
        // and every source to its left.
        scope.sources.push_back(std::move(r));
        if (j.on) {
            fromSql += " ON " + expr(*j.on, scope);
        } else if (!j.usingCols.empty()) {
            std::string cond;
            // Each USING column pairs the last matching column of the right source with the first
            // source to its left that has that name; a name missing on either side raises 904.
            // USING (ID) over s1 and s2 yields s1.<col> = s2.<col>.
            const Source &right = scope.sources.back();
            for (const std::string &c : j.usingCols) {
                const SrcCol *rc = nullptr, *lc = nullptr;
                for (const SrcCol &x : right.cols)
                    if (x.name == c)
                        rc = &x;
                for (size_t k = 0; k + 1 < scope.sources.size() && !lc; ++k)
                    for (const SrcCol &x : scope.sources[k].cols)
                        if (x.name == c)
                            lc = &x;
                if (!rc || !lc)
                    throw errAt(904, t.offset, {"\"" + c + "\""});
                if (!cond.empty())
                    cond += " AND ";
                cond += lc->sql + " = " + rc->sql;
            }
            fromSql += " ON " + cond;
        }
    }
}

// Splits a condition into its AND-ed parts.
void conjuncts(const Expr &e, std::vector<const Expr *> &out)
{
    // Left-deep AND trees come out in source order: (a AND b) AND c gives a, b, c. An OR is kept
    // as one conjunct.
    if (e.kind == ExprKind::Binary && e.op == "AND") {
        conjuncts(*e.args[0], out);
        conjuncts(*e.args[1], out);
    } else {
        out.push_back(&e);
    }
}

// Indexes of the scope's sources that the columns of e belong to.
void sourcesOf(const Expr &e, const Scope &scope, std::set<size_t> &out)
{
    // A qualified column adds every source whose alias equals its qualifier; an unqualified one
    // adds every source that has a column of that name, so an ambiguous name adds several.
    if (e.kind == ExprKind::Column) {
        const Name &n = e.name;
        for (size_t k = 0; k < scope.sources.size(); ++k) {
            const Source &src = scope.sources[k];
            if (n.parts.size() >= 2) {
                if (src.alias == n.parts[n.parts.size() - 2])
                    out.insert(k);
            } else {
                for (const SrcCol &col : src.cols)
                    if (col.name == n.parts[0])
                        out.insert(k);
            }
        }
    }
    for (const ExprPtr &a : e.args)
        if (a)
            sourcesOf(*a, scope, out);
}

// The source and column that a qualified column reference names, when exactly one
// source of the scope goes by that qualifier.
bool qualifiedColumn(const Expr &e, const Scope &scope, size_t &source, std::string &column)
{
    if (e.kind != ExprKind::Column || e.name.parts.size() < 2)
        return false;
    const std::string &qualifier = e.name.parts[e.name.parts.size() - 2];
    // Counts the sources that go by the qualifier; source holds the last match, but the answer is
    // false unless exactly one matched.
    int found = 0;
    for (size_t k = 0; k < scope.sources.size(); ++k)
        if (scope.sources[k].alias == qualifier) {
            source = k;
            ++found;
        }
    column = e.name.last();
    return found == 1;
}

// Dictionary views joined in WHERE on an object's owner and name (the browser's
// object list with its comments) also meet on the object's number, so that SQLite
// reaches the second view's row by its key instead of searching the name index.
// Only where that adds nothing: the second view holds one row per namespace-1
// object, and the first view's row is one too (or a table's partition, which
// carries its table's number) by its view or by an equality on its object type.
std::vector<std::string> objectKeyJoins(const std::vector<const Expr *> &where, const Scope &scope)
{
    // First collects, for each ordered pair of keyed dictionary sources, which of their columns
    // WHERE equates, in both directions, and for each keyed source the object type its type column
    // is pinned to by an equality or a wildcard-free LIKE.
    std::map<std::pair<size_t, size_t>, std::set<std::pair<std::string, std::string>>> equal;
    std::map<size_t, std::string> pinnedType;
    auto keyOf = [&](size_t k) -> const ObjectKey * {
        const DictionaryView *d = scope.sources[k].dictionary;
        return d && d->key ? &*d->key : nullptr;
    };
    for (const Expr *w : where) {
        const bool isEqual = w->kind == ExprKind::Binary && w->op == "=" && w->args.size() == 2;
        const bool isLike = w->kind == ExprKind::Like && !w->negated && w->args.size() == 2;
        if (!isEqual && !isLike)
            continue;
        size_t a = 0, b = 0;
        std::string ca, cb;
        if (!qualifiedColumn(*w->args[0], scope, a, ca) || !keyOf(a))
            continue;
        if (isEqual && qualifiedColumn(*w->args[1], scope, b, cb) && a != b && keyOf(b)) {
            equal[{a, b}].insert({ca, cb});
            equal[{b, a}].insert({cb, ca});
            continue;
        }
        const Expr &lit = *w->args[1];
        if (lit.kind == ExprKind::String && ca == keyOf(a)->typeColumn &&
            (isEqual || lit.text.find_first_of("%_") == std::string::npos))
            pinnedType[a] = lit.text;
    }
    static const std::set<std::string> namespaceOne = {"TABLE", "VIEW", "SEQUENCE", "SYNONYM",
                                                       "TABLE PARTITION"};
    std::set<std::pair<size_t, size_t>> done;
    std::vector<std::string> out;
    for (const auto &[pair, cols] : equal) {
        const auto [x, y] = pair;
        const ObjectKey &kx = *keyOf(x), &ky = *keyOf(y);
        // The pair qualifies when the second view lists namespace-one objects only and the first
        // does so by its key or by a pinned type from the list above. Both the owner columns and
        // the name columns must be equated; done keeps one join per unordered pair.
        if (!ky.namespaceOne || done.count({std::min(x, y), std::max(x, y)}))
            continue;
        if (!kx.namespaceOne && !(pinnedType.count(x) && namespaceOne.count(pinnedType.at(x))))
            continue;
        if (!cols.count({kx.ownerColumn, ky.ownerColumn}) ||
            !cols.count({kx.nameColumn, ky.nameColumn}))
            continue;
        done.insert({std::min(x, y), std::max(x, y)});
        out.push_back(scope.sources[y].sqlAlias + "." + quoteIdent(kObjectIdColumn) + " = " +
                      scope.sources[x].sqlAlias + "." + quoteIdent(kObjectIdColumn));
    }
    return out;
}

void outerMarks(const Expr &e, std::vector<const Expr *> &out)
{
    // Collects every column marked with (+) anywhere in the expression tree, in tree order;
    // fromStage only uses the first.
    if (e.kind == ExprKind::Column && e.outerJoin)
        out.push_back(&e);
    for (const ExprPtr &a : e.args)
        if (a)
            outerMarks(*a, out);
}

bool mentionsPrior(const Expr &e)
{
    // True for any PRIOR in the tree; connectByStage uses it to tell value-linked hierarchies from
    // pure row generators such as CONNECT BY LEVEL <= n.
    if (e.kind == ExprKind::Unary && e.op == "PRIOR")
        return true;
    for (const ExprPtr &a : e.args)
        if (a && mentionsPrior(*a))
            return true;
    return false;
}

void findPathCalls(const Expr &e, std::vector<const Expr *> &out)
{
    // Only unquoted one-part calls count, so connectByStage and fnConnectByPath agree on which
    // calls get a path column.
    if (e.kind == ExprKind::Func && !e.quoted && e.name.parts.size() == 1 &&
        e.name.parts[0] == "SYS_CONNECT_BY_PATH")
        out.push_back(&e);
    for (const ExprPtr &a : e.args)
        if (a)
            findPathCalls(*a, out);
}

bool isRownum(const Expr &e)
{
    // Only the bare, unquoted ROWNUM counts; a qualified or quoted name of the same spelling is an
    // ordinary column.
    return e.kind == ExprKind::Column && !e.quoted && e.name.parts.size() == 1 &&
           e.name.parts[0] == "ROWNUM";
}

bool mentionsRownum(const Expr &e)
{
    if (isRownum(e))
        return true;
    for (const ExprPtr &a : e.args)
        if (a && mentionsRownum(*a))
            return true;
    return false;
}

// FROM and the joins WHERE writes with (+): the sources enter the scope, the
// conditions that are not joins stay for WHERE.
Translator::FromStage Translator::fromStage(const SelectCore &c, Scope &scope)
{
    std::vector<const Expr *> where;
    if (c.where)
        conjuncts(*c.where, where);

    // Comma-joined sources in order; (+) conditions turn a source into a LEFT JOIN.
    std::vector<std::string> pieces;
    for (size_t i = 0; i < c.from.size(); ++i) {
        std::string piece;
        // Each FROM item is built with first set, so a piece never starts with a comma; the pieces
        // are joined later in one of two ways.
        addFrom(*c.from[i], scope, piece, true);
        pieces.push_back(piece);
    }
    // Which source does each (+) conjunct make optional?
    std::map<size_t, std::vector<const Expr *>> outerConds;
    std::vector<const Expr *> plainWhere;
    for (const Expr *w : where) {
        std::vector<const Expr *> marks;
        outerMarks(*w, marks);
        if (marks.empty()) {
            plainWhere.push_back(w);
            continue;
        }
        // Find the source of the first marked column.
        long found = -1;
        const Name &n = marks[0]->name;
        for (size_t k = 0; k < scope.sources.size(); ++k) {
            const Source &src = scope.sources[k];
            if (n.parts.size() >= 2) {
                if (src.alias == n.parts[n.parts.size() - 2])
                    found = long(k);
            } else {
                for (const SrcCol &col : src.cols)
                    if (col.name == n.parts[0])
                        found = long(k);
            }
        }
        if (found < 0) {
            plainWhere.push_back(w);
            continue;
        }
        outerConds[size_t(found)].push_back(w);
    }
    FromStage out;
    std::string &fromSql = out.sql;
    if (outerConds.empty()) {
        for (size_t i = 0; i < pieces.size(); ++i)
            fromSql += (i ? ", " : "") + pieces[i];
    } else {
        // Sources are 1:1 with pieces only when no ANSI joins hang off them.
        bool simple = scope.sources.size() == pieces.size();
        if (!simple)
            throw errAt(25156, c.offset);
        // Sources without (+) conditions are comma-joined first; when every source is outer-joined
        // there is nothing to join them to and 1416 is raised.
        bool firstInner = true;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (outerConds.count(i))
                continue;
            fromSql += (firstInner ? "" : ", ") + pieces[i];
            firstInner = false;
        }
        if (firstInner)
            throw errAt(1416, c.offset);
        // Chains (a = b(+) AND b.x = c.x(+)) join b before c, whatever the FROM order.
        std::set<size_t> done;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (!outerConds.count(i))
                done.insert(i);
        // Joins a source once every other source its conditions read is already in. With a as the
        // only inner source, b.x(+) = c.x and c.y(+) = b.y make b wait for c and c wait for b, so
        // a pass adds nothing and 1416 is raised.
        while (done.size() < pieces.size()) {
            bool progress = false;
            for (auto &[i, conds] : outerConds) {
                if (done.count(i))
                    continue;
                std::set<size_t> needs;
                for (const Expr *w : conds)
                    sourcesOf(*w, scope, needs);
                needs.erase(i);
                bool ready = true;
                for (size_t n : needs)
                    ready = ready && done.count(n);
                if (!ready)
                    continue;
                std::string on;
                for (const Expr *w : conds)
                    on += (on.empty() ? "" : " AND ") + std::string("(") + expr(*w, scope) + ")";
                fromSql += " LEFT JOIN " + pieces[i] + " ON " + on;
                // Columns of an outer-joined source can now be NULL, which later reaches the
                // result's nullable flags.
                for (SrcCol &col : scope.sources[i].cols)
                    col.type.nullable = true;
                done.insert(i);
                progress = true;
            }
            if (!progress)
                throw errAt(1416, c.offset);
        }
    }

    out.plainWhere = std::move(plainWhere);
    // Marks FROM as one plain source; CONNECT BY and the ROWNUM limit before grouping require it.
    out.single = pieces.size() == 1 && outerConds.empty();
    return out;
}

// ROWNUM <= n and its relatives: taken out of WHERE, returned as LIMIT terms.
std::vector<std::string> Translator::rownumStage(std::vector<const Expr *> &plainWhere,
                                                 Scope &scope)
{
    // Each conjunct of the form ROWNUM op bound leaves WHERE and becomes a row count; several
    // counts are later combined with min. Other conjuncts stay, and a ROWNUM left in them raises
    // 3001 when WHERE is translated, because ROWNUM is only allowed while select items are
    // translated.
    std::vector<std::string> limits;
    std::vector<const Expr *> kept;
    for (const Expr *w : plainWhere) {
        if (w->kind != ExprKind::Binary || w->args.size() != 2) {
            kept.push_back(w);
            continue;
        }
        std::string op = w->op;
        const Expr *bound = nullptr;
        if (isRownum(*w->args[0]) && !mentionsRownum(*w->args[1])) {
            bound = w->args[1].get();
        } else if (isRownum(*w->args[1]) && !mentionsRownum(*w->args[0])) {
            bound = w->args[0].get();
            // With ROWNUM on the right the operator is mirrored: 3 >= ROWNUM becomes ROWNUM <= 3.
            op = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
        }
        if (!bound || op == "<>") {
            kept.push_back(w);
            continue;
        }
        OType bt;
        // The bound is converted to a number; it may be any expression without ROWNUM, such as a
        // bind.
        const std::string x = convert(expr(*bound, scope, &bt), bt, numType());
        // Largest int64, used as a LIMIT that keeps every row.
        const std::string all = "9223372036854775807";
        // Worked counts: ROWNUM <= 5 keeps 5 rows; ROWNUM < 5.5 keeps ceil 6 minus 1, so 5; ROWNUM
        // = 1 keeps 1 but ROWNUM = 2 keeps none; ROWNUM > 0 keeps all but ROWNUM > 1 none; ROWNUM
        // >= 1 keeps all. A negative bound keeps none.
        if (op == "<=")
            limits.push_back("max(0, CAST(" + x + " AS INTEGER))");
        else if (op == "<")
            limits.push_back("max(0, CAST(ceil(" + x + ") AS INTEGER) - 1)");
        else if (op == "=")
            limits.push_back("CASE WHEN " + x + " = 1 THEN 1 ELSE 0 END");
        else if (op == ">")
            limits.push_back("CASE WHEN " + x + " < 1 THEN " + all + " ELSE 0 END");
        else
            limits.push_back("CASE WHEN " + x + " <= 1 THEN " + all + " ELSE 0 END");
    }
    plainWhere = kept;
    return limits;
}

// CONNECT BY: a recursive CTE walks the hierarchy depth first; the query then reads
// the walked rows (with LEVEL) instead of the source itself. Returns the WITH prefix.
std::string Translator::connectByStage(const SelectCore &c, Scope &scope, FromStage &from,
                                       const Query *orderOwner)
{
    const bool siblings = orderOwner && orderOwner->orderSiblings;
    std::string withPrefix;
    std::string &fromSql = from.sql;
    if (c.connectBy) {
        // The hierarchy is walked over exactly one plain source; joins, several FROM items or (+)
        // conditions raise 3001.
        if (scope.sources.size() != 1 || !from.single)
            throw errAt(3001, c.connectBy->offset);
        Source &src = scope.sources[0];
        const std::string cte = "h" + std::to_string(++m_aliasCounter);
        const std::string walked = "s" + std::to_string(++m_aliasCounter);
        // The CTE carries LVL, every source column under its own name and, for tables, the row
        // key, so that the walked rows can stand in for the source.
        std::vector<std::string> names; // CTE columns after LVL: the source's column names
        for (const SrcCol &col : src.cols)
            names.push_back(col.column);
        if (src.isTable)
            names.push_back("RID");
        std::string colList = "LVL", seedCols = "1", stepCols = cte + ".LVL + 1";
        for (const std::string &n : names) {
            colList += ", " + n;
            seedCols += ", " + src.sqlAlias + "." + n;
            stepCols += ", " + src.sqlAlias + "." + n;
        }
        // For tables PATH records the row keys on the way down, as /k1/k2/, so that the guard
        // below can spot a row met again on its own path.
        if (src.isTable) {
            colList += ", PATH";
            seedCols += ", '/' || " + src.sqlAlias + ".RID || '/'";
            stepCols += ", " + cte + ".PATH || " + src.sqlAlias + ".RID || '/'";
        }
        // Running count of CTE columns; sibling sort keys are named and referred to by their
        // position in this count.
        int cteCols = 1 + int(names.size()) + (src.isTable ? 1 : 0);
        // SYS_CONNECT_BY_PATH: each call's path grows along the walk in a column.
        std::vector<const Expr *> pathCalls;
        for (const SelectItem &it : c.items)
            if (it.expr)
                findPathCalls(*it.expr, pathCalls);
        if (orderOwner)
            for (const OrderItem &o : orderOwner->orderBy)
                findPathCalls(*o.expr, pathCalls);
        for (size_t i = 0; i < pathCalls.size(); ++i) {
            const Expr &call = *pathCalls[i];
            if (call.args.size() != 2)
                throw errAt(909, call.offset);
            if (call.args[1]->kind != ExprKind::String)
                throw errAt(30003, call.args[1]->offset);
            // The argument is translated twice, once with LEVEL as 1 for the seed rows and once
            // with the parent's LVL plus 1 for the step rows, because LEVEL's SQL differs between
            // the two halves of the CTE.
            m_levelSql = "1";
            OType vt;
            const std::string seedValue = convert(expr(*call.args[0], scope, &vt), vt, strType(1));
            m_levelSql = "(" + cte + ".LVL + 1)";
            const std::string stepValue = convert(expr(*call.args[0], scope, &vt), vt, strType(1));
            const std::string sep = sqlQuote(call.args[1]->text);
            const std::string col = "P" + std::to_string(i + 1);
            colList += ", " + col;
            seedCols += ", ora_path_piece(" + sep + ", " + seedValue + ")";
            stepCols +=
                ", " + cte + "." + col + " || ora_path_piece(" + sep + ", " + stepValue + ")";
            // Keyed by the call's address, which is how fnConnectByPath later finds the path
            // column of exactly this call; a call not collected here raises 30002 there.
            m_pathCols[&call] = walked + "." + col;
            ++cteCols;
        }
        // ORDER SIBLINGS BY: sort keys as columns, so that the depth-first queue
        // takes the children of a row in that order.
        std::string siblingOrder;
        // SQLite pulls the next row of a recursive CTE from its queue in the ORDER BY order; LVL
        // descending takes the deepest pending rows first, which makes the walk depth first, and
        // the sibling keys then order the children of one parent.
        if (siblings) {
            for (const OrderItem &o : orderOwner->orderBy) {
                const Expr *key = o.expr.get();
                if (key->kind == ExprKind::Number) {
                    // A positional key picks that select item's expression; the text must be all
                    // digits and within the item count, or 1785 is raised.
                    const long k = std::atol(key->text.c_str());
                    if (k < 1 || k > long(c.items.size()) || !c.items[size_t(k - 1)].expr ||
                        key->text.find_first_not_of("0123456789") != std::string::npos)
                        throw errAt(1785, key->offset);
                    key = c.items[size_t(k - 1)].expr.get();
                }
                std::string keySql[2];
                for (int step = 0; step < 2; ++step) {
                    m_levelSql = step ? "(" + cte + ".LVL + 1)" : "1";
                    OType kt;
                    keySql[step] = expr(*key, scope, &kt);
                    if (kt.decimal && kt.isNum())
                        keySql[step] = "ora_num_key(" + keySql[step] + ")";
                }
                const std::string col = "K" + std::to_string(++cteCols);
                colList += ", " + col;
                seedCols += ", " + keySql[0];
                stepCols += ", " + keySql[1];
                // Without an explicit NULLS clause, NULLs come first in descending order and last
                // in ascending order.
                const bool nullsFirst = o.nullsFirst ? *o.nullsFirst : o.desc;
                siblingOrder += ", " + std::to_string(cteCols) + (o.desc ? " DESC" : " ASC") +
                                (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
            }
        }
        // START WITH sees the source rows; PRIOR in CONNECT BY the parent row, and
        // LEVEL there is the level of the row being joined.
        m_levelSql = "1";
        // START WITH is evaluated at LEVEL 1 over the source rows; without it every source row is
        // a root.
        std::string seedWhere = c.startWith ? " WHERE " + expr(*c.startWith, scope) : std::string();
        m_levelSql = "(" + cte + ".LVL + 1)";
        // Copy of the source whose columns read the CTE's parent row, so PRIOR col in CONNECT BY
        // refers to the row already walked while plain col refers to the candidate child.
        Scope parentScope;
        Source parent = src;
        parent.sqlAlias = cte;
        for (SrcCol &col : parent.cols)
            col.sql = cte + "." + col.column;
        parentScope.sources.push_back(parent);
        m_priorScope = &parentScope;
        std::string cond;
        // m_priorScope points at a local scope, so it is cleared on both the normal and the
        // exceptional path before this function returns.
        try {
            cond = expr(*c.connectBy, scope);
        } catch (...) {
            m_priorScope = nullptr;
            throw;
        }
        m_priorScope = nullptr;
        // A row met again on its own path is a loop: ORA-01436, or with NOCYCLE the
        // end of that branch. Without PRIOR rows do not connect through their values
        // (CONNECT BY LEVEL <= n), so only the level bounds the walk.
        const bool hasPrior = mentionsPrior(*c.connectBy);
        // The level bound keeps the walk finite; without PRIOR it is the only stop, since rows do
        // not link through values.
        std::string guard = cte + ".LVL < " + (hasPrior ? "10000" : "10000000");
        if (src.isTable && hasPrior) {
            const std::string onPath =
                "instr(" + cte + ".PATH, '/' || " + src.sqlAlias + ".RID || '/') = 0";
            // With NOCYCLE a row already on the path just ends the branch. Otherwise the CASE lets
            // the join proceed for rows off the path, raises 1436 when a row on the path would
            // connect again, and yields 0 for rows on the path that do not connect.
            if (c.noCycle)
                guard += " AND " + onPath;
            else
                guard += " AND CASE WHEN " + onPath + " THEN 1 WHEN (" + cond +
                         ") THEN ora_raise(1436) ELSE 0 END";
        }
        withPrefix = "WITH RECURSIVE " + cte + "(" + colList + ") AS (SELECT " + seedCols +
                     " FROM " + src.fromSql + seedWhere + " UNION ALL SELECT " + stepCols +
                     " FROM " + cte + " JOIN " + src.fromSql + " ON (" + cond + ") AND " + guard +
                     " ORDER BY 1 DESC" + siblingOrder + ") ";
        // From here on the query reads the walked rows: the source's columns and alias are
        // redirected to the walked CTE, and LEVEL becomes its LVL column.
        fromSql = cte + " AS " + walked;
        for (SrcCol &col : src.cols)
            col.sql = walked + "." + col.column;
        src.sqlAlias = walked;
        m_levelSql = walked + ".LVL";
        m_levelSource = &src;
    } else if (siblings) {
        throw errAt(30929, orderOwner->offset);
    } else if (c.startWith) {
        throw errAt(1788, c.startWith->offset);
    } else {
        // Clearing LEVEL makes its use in a non-hierarchical query raise 1788.
        m_levelSql.clear();
    }
    return withPrefix;
}

// ORDER BY over rows a ROWNUM limit kept: the sort keys are the result's columns.
std::string Translator::orderByKeptRows(const Query &owner, const QueryOut &out)
{
    // Sort keys may only be positions or result column names, since the kept rows are read back
    // from a CTE; an expression or an unknown name raises 3001. Decimal columns sort through
    // ora_num_key.
    std::string sql;
    bool firstItem = true;
    for (const OrderItem &o : owner.orderBy) {
        const Expr &e = *o.expr;
        long k = 0;
        if (e.kind == ExprKind::Number)
            k = std::atol(e.text.c_str());
        else if (e.kind == ExprKind::Column && e.name.parts.size() == 1)
            for (size_t i = 0; i < out.cols.size() && !k; ++i)
                if (out.cols[i].info.name == e.name.parts[0])
                    k = long(i + 1);
        if (k < 1 || k > long(out.cols.size()))
            throw errAt(3001, e.offset);
        const bool nullsFirst = o.nullsFirst ? *o.nullsFirst : o.desc;
        const std::string col = storageColumn(k);
        sql += (firstItem ? "" : ", ") +
               (out.cols[size_t(k - 1)].decimal ? "ora_num_key(" + col + ")" : col) +
               (o.desc ? " DESC" : " ASC") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
        firstItem = false;
    }
    return sql;
}

// The terms of ORDER BY: positions, aliases of select items, or expressions.
std::string Translator::orderByTerms(const SelectCore &c, Scope &scope, const Query &owner,
                                     const QueryOut &out, const std::vector<std::string> &itemSql)
{
    std::string sql;
    bool firstItem = true;
    for (const OrderItem &o : owner.orderBy) {
        std::string term;
        const Expr &e = *o.expr;
        if (e.kind == ExprKind::Number) {
            const long k = std::atol(e.text.c_str());
            if (k < 1 || k > long(out.cols.size()) ||
                e.text.find_first_not_of("0123456789") != std::string::npos)
                throw errAt(1785, e.offset);
            // A position sorts by the item as stored; for exact decimal text the key is the item's
            // SQL through ora_num_key so the order follows numeric value.
            term = out.cols[size_t(k - 1)].decimal ? "ora_num_key(" + itemSql[size_t(k - 1)] + ")"
                                                   : std::to_string(k);
        } else if (e.kind == ExprKind::Column && e.name.parts.size() == 1) {
            // Only items with an explicit alias are matched, the first one by name; a bare column
            // name falls through and is translated as an expression.
            int match = 0;
            for (size_t i = 0; i < c.items.size() && i < out.cols.size(); ++i)
                if (c.items[i].hasAlias && out.cols[i].info.name == e.name.parts[0] && !match)
                    match = int(i + 1);
            if (match)
                term = out.cols[size_t(match - 1)].decimal
                           ? "ora_num_key(" + itemSql[size_t(match - 1)] + ")"
                           : std::to_string(match);
        }
        // Terms still empty are translated in the query's scope, so a column not in the select
        // list can still be a sort key.
        if (term.empty()) {
            OType ot;
            term = expr(e, scope, &ot);
            if (ot.decimal && ot.isNum())
                term = "ora_num_key(" + term + ")";
        }
        const bool nullsFirst = o.nullsFirst ? *o.nullsFirst : o.desc;
        sql += (firstItem ? "" : ", ") + term + (o.desc ? " DESC" : " ASC") +
               (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
        firstItem = false;
    }
    return sql;
}

Translator::QueryOut Translator::core(const SelectCore &c, Scope *parent, bool hiddenAllowed,
                                      const Query *orderOwner)
{
    Scope scope;
    scope.parent = parent;
    // FROM: sources first, so that select items and WHERE can resolve against them.
    FromStage from = fromStage(c, scope);
    std::string &fromSql = from.sql;
    std::vector<const Expr *> &plainWhere = from.plainWhere;

    // CONNECT BY: a recursive CTE walks the hierarchy depth first; the query then
    // reads the walked rows (with LEVEL) instead of the source itself.
    std::string withPrefix;
    const std::string savedLevel = m_levelSql;
    const bool siblings = orderOwner && orderOwner->orderSiblings;
    // Restores LEVEL and its source when this core ends, also on an exception, so a subquery
    // inside a hierarchical query leaves the outer query's LEVEL intact.
    struct RestoreLevel
    {
        std::string &level;
        std::string saved;
        const Source *&source;
        const Source *savedSource;
        ~RestoreLevel()
        {
            level = saved;
            source = savedSource;
        }
    } restoreLevel{m_levelSql, savedLevel, m_levelSource, m_levelSource};
    // Cleared before connectByStage so a subquery does not read the outer hierarchy's LEVEL
    // source.
    m_levelSource = nullptr;
    withPrefix = connectByStage(c, scope, from, orderOwner);

    // ROWNUM <= n and its relatives number the rows that pass the rest of WHERE:
    // they become a LIMIT.
    std::vector<std::string> limits = rownumStage(plainWhere, scope);
    // DISTINCT, GROUP BY, HAVING or any aggregate item make the rows the query returns differ from
    // the rows ROWNUM numbers.
    bool groupedCore = c.distinct || !c.groupBy.empty() || c.having;
    for (const SelectItem &it : c.items)
        if (it.expr && hasAggregate(*it.expr))
            groupedCore = true;
    // With grouping, DISTINCT or analytic functions, ROWNUM numbers the rows before
    // they are grouped or windowed: the numbered rows become the query's one source.
    bool windowed = false;
    for (const SelectItem &it : c.items)
        if (it.expr && hasAnalytic(*it.expr))
            windowed = true;
    // In that case the ROWNUM limit has to apply to the source rows in a subquery, which needs one
    // plain source and no CONNECT BY, or 3001 is raised.
    const bool limitBeforeGrouping = !limits.empty() && (groupedCore || windowed);
    if (limitBeforeGrouping && (scope.sources.size() != 1 || !from.single || c.connectBy))
        throw errAt(3001, c.offset);

    // Nested group functions: the inner ones per group in a subquery, the outer
    // ones over its rows, which then are the query's one source.
    std::vector<const Expr *> nested;
    for (const SelectItem &it : c.items)
        if (it.expr)
            nestedAggregates(*it.expr, false, nested);
    std::string nestedSql;
    // A query of its own inside this one keeps this one's columns when it is done.
    struct RestoreGroupCols
    {
        std::map<const Expr *, std::pair<std::string, OType>> &cols;
        std::map<const Expr *, std::pair<std::string, OType>> saved;
        ~RestoreGroupCols() { cols = std::move(saved); }
    } restoreGroupCols{m_groupCols, m_groupCols};
    // Nested group functions need GROUP BY (978) and cannot mix with ROWNUM limits or CONNECT BY
    // (3001); a select item without aggregates must read no source column, or 937 is raised.
    if (!nested.empty()) {
        if (c.groupBy.empty())
            throw errAt(978, nested.front()->offset);
        if (!limits.empty() || c.connectBy)
            throw errAt(3001, c.offset);
        for (const SelectItem &it : c.items)
            if (it.expr && !hasAggregate(*it.expr)) {
                std::set<size_t> used;
                sourcesOf(*it.expr, scope, used);
                if (!used.empty())
                    throw errAt(937, it.expr->offset);
            }
        const std::string alias = "g" + std::to_string(++m_aliasCounter);
        std::string inner;
        for (size_t i = 0; i < nested.size(); ++i) {
            OType t;
            const std::string col = "G" + std::to_string(i + 1);
            inner += (i ? ", " : "") + expr(*nested[i], scope, &t) + " AS " + col;
            // exprSql consults this map first, so once filled the outer aggregate's argument
            // translates to the subquery column: MAX(COUNT(*)) with GROUP BY d gives an inner
            // SELECT count(*) AS G1 ... GROUP BY d under alias g<n>, and the outer item
            // max(g<n>.G1).
            m_groupCols[nested[i]] = {alias + "." + col, t};
        }
        std::string cond;
        for (const Expr *w : plainWhere)
            cond += (cond.empty() ? "" : " AND ") + std::string("(") + expr(*w, scope) + ")";
        inner = "SELECT " + inner + " FROM " + fromSql + (cond.empty() ? "" : " WHERE " + cond) +
                " GROUP BY ";
        for (size_t i = 0; i < c.groupBy.size(); ++i)
            inner += (i ? ", " : "") + expr(*c.groupBy[i], scope);
        if (c.having)
            inner += " HAVING " + expr(*c.having, scope);
        nestedSql = "(" + inner + ") AS " + alias;
    }

    QueryOut out;
    std::string items;
    int n = 0;
    std::vector<std::string> hidden;
    // The SQL of each item, for sort keys: inside an expression SQLite would take
    // C<n> for a source column rather than the item's alias.
    std::vector<std::string> itemSql;
    auto addItem = [&](std::string sql, OType t, const std::string &name, int lobObj, int lobCol,
                       const std::string &ridSql) {
        // Kept before the object-to-text wrap below, so ORDER BY terms sort on the value itself.
        itemSql.push_back(sql);
        // Only a top-level query without an enclosing PL/SQL block turns objects into text; inner
        // queries and blocks keep the object value.
        if (!t.object.empty() && hiddenAllowed && !m_ctx.outer) {
            // A client sees an object as its constructor's text.
            sql = "vx_objtext(" + sql + ")";
            t = strType(4000);
        }
        OutColumn oc;
        oc.info.name = name;
        // Type code 0 (binds, unknown outer values) is reported to the client as VARCHAR2 of 4000.
        oc.info.type = t.code == 0 ? kVarchar2 : t.code;
        oc.info.size = t.code == 0 ? 4000 : t.size;
        oc.info.precision = t.precision;
        oc.info.scale = t.scale;
        oc.info.nullable = t.nullable;
        oc.decimal = t.decimal && t.code == kNumber;
        oc.object = t.object;
        switch (oc.info.type) {
        case kNumber:
            oc.info.dispSize = 22;
            break;
        case kDate:
            oc.info.dispSize = 9;
            break;
        case kRowid:
            oc.info.dispSize = 18;
            break;
        case kRaw:
            oc.info.dispSize = oc.info.size * 2;
            break;
        default:
            oc.info.dispSize = oc.info.size;
            break;
        }
        if (!items.empty())
            items += ", ";
        // Result columns are named by position, which is how orderByKeptRows, queryBody and the
        // callers refer to them.
        items += sql + " AS " + storageColumn(++n);
        if (lobObj && hiddenAllowed) {
            oc.lobObject = lobObj;
            oc.lobColumn = lobCol;
            // Index among the hidden columns for now; after the loop it is shifted by the visible
            // count. With three visible columns and a CLOB second, ridIndex 0 becomes 3, the
            // zero-based place of H1.
            oc.ridIndex = int(hidden.size()); // fixed up below
            hidden.push_back(ridSql);
        }
        out.cols.push_back(std::move(oc));
    };
    // ROWNUM may appear in select items only when nothing groups the rows; there it becomes
    // row_number() OVER (). The guard clears the flag even if an item throws.
    m_rownumItems = !groupedCore;
    struct ResetFlag
    {
        bool &flag;
        ~ResetFlag() { flag = false; }
    } resetFlag{m_rownumItems};
    for (const SelectItem &it : c.items) {
        if (it.star) {
            bool any = false;
            for (const Source &src : scope.sources) {
                if (!it.starQualifier.parts.empty()) {
                    const Name &q = it.starQualifier;
                    // The star's qualifier is matched against each source's alias, and with two
                    // parts the first must also match the owner; a star that matches no source
                    // raises 904.
                    if (src.alias != q.parts.back() ||
                        (q.parts.size() == 2 && src.owner != q.parts[0]))
                        continue;
                }
                any = true;
                for (const SrcCol &col : src.cols) {
                    const bool lob =
                        src.isTable && (col.type.code == kClob || col.type.code == kBlob);
                    addItem(col.sql, col.type, col.name, lob ? int(src.objectId) : 0, col.columnId,
                            src.sqlAlias + ".RID");
                }
            }
            if (!any)
                throw errAt(904, it.starQualifier.offset(), {quotedName(it.starQualifier)});
            continue;
        }
        TExpr item = typed(*it.expr, scope);
        const std::string &sql = item.sql;
        const OType &t = item.type;
        std::string name;
        if (it.hasAlias)
            name = it.alias;
        else if (it.expr->kind == ExprKind::Column)
            name = it.expr->name.parts.back();
        else
            name = headingText(it.sourceText);
        // Headings derived from the expression are cut to 30 characters; an explicit alias is kept
        // whole.
        if (name.size() > 30 && !it.hasAlias)
            name = name.substr(0, 30);
        int lobObj = 0, lobCol = 0;
        std::string ridSql;
        // A real locator needs the item to be a plain LOB column of a table in this very scope,
        // found by comparing its source's address; LOBs of views, subqueries or outer queries get
        // none.
        if (it.expr->kind == ExprKind::Column && (t.code == kClob || t.code == kBlob) &&
            item.column) {
            // A column of one of this query's tables gives a real locator.
            for (const Source &src : scope.sources)
                if (&src == item.source && src.isTable) {
                    lobObj = int(src.objectId);
                    lobCol = item.column->columnId;
                    ridSql = src.sqlAlias + ".RID";
                }
        }
        addItem(sql, t, name, lobObj, lobCol, ridSql);
    }
    for (size_t i = 0; i < hidden.size(); ++i)
        items += ", " + hidden[i] + " AS H" + std::to_string(i + 1);
    for (OutColumn &oc : out.cols)
        if (oc.ridIndex >= 0)
            oc.ridIndex += n;
    out.hidden = int(hidden.size());
    m_rownumItems = false;

    // Runs after the items are translated, so an unknown column is reported before a grouping
    // error.
    checkGrouping(c, scope);

    std::string sql = withPrefix + "SELECT ";
    if (c.distinct)
        sql += "DISTINCT ";
    std::string cond;
    for (const Expr *w : plainWhere)
        cond += (cond.empty() ? "" : " AND ") + std::string("(") + expr(*w, scope) + ")";
    // Object-number joins are only looked for when several sources share the FROM clause.
    if (scope.sources.size() > 1)
        for (const std::string &k : objectKeyJoins(plainWhere, scope))
            cond += " AND " + k;
    // Three FROM shapes: the nested-aggregate subquery, the source limited by ROWNUM before
    // grouping, or the plain FROM with WHERE.
    if (!nestedSql.empty()) {
        sql += items + " FROM " + nestedSql;
    } else if (limitBeforeGrouping) {
        std::string first;
        for (const std::string &l : limits)
            first = first.empty() ? l : "min(" + first + ", " + l + ")";
        // The limited subquery takes the single source's alias, so item SQL that reads s<n>.<col>
        // still resolves against it. Limits from several ROWNUM conjuncts combine as min(...).
        sql += items + " FROM (SELECT * FROM " + fromSql + (cond.empty() ? "" : " WHERE " + cond) +
               " LIMIT " + first + ") AS " + scope.sources[0].sqlAlias;
        limits.clear();
    } else {
        sql += items + " FROM " + fromSql;
        if (!cond.empty())
            sql += " WHERE " + cond;
    }
    if (!c.groupBy.empty() && nestedSql.empty()) {
        sql += " GROUP BY ";
        for (size_t i = 0; i < c.groupBy.size(); ++i)
            sql += (i ? ", " : "") + expr(*c.groupBy[i], scope);
    }
    if (c.having && nestedSql.empty())
        sql += " HAVING " + expr(*c.having, scope);
    std::string limit;
    for (const std::string &l : limits)
        limit = limit.empty() ? l : "min(" + limit + ", " + l + ")";
    // With ORDER BY, the limit must pick the rows before they are sorted, so the limited query
    // becomes a CTE and the sort reads its result columns.
    if (!limit.empty() && orderOwner && !orderOwner->orderBy.empty() && !siblings) {
        // Oracle numbers rows before sorting them: the sort works on the kept rows.
        // MATERIALIZED keeps SQLite from letting the outer sort choose the rows.
        const std::string cte = "r" + std::to_string(++m_aliasCounter);
        sql = "WITH " + cte + " AS MATERIALIZED (" + sql + " LIMIT " + limit + ") SELECT * FROM " +
              cte + " ORDER BY ";
        sql += orderByKeptRows(*orderOwner, out);
        out.sql = sql;
        out.leadingWith = true;
        return out;
    }
    // ORDER SIBLINGS BY was already applied inside the CTE and adds no outer ORDER BY.
    if (orderOwner && !orderOwner->orderBy.empty() && !siblings) {
        sql += " ORDER BY " + orderByTerms(c, scope, *orderOwner, out, itemSql);
    }
    if (!limit.empty())
        sql += " LIMIT " + limit;
    out.sql = sql;
    // A CONNECT BY prefix makes the SQL start with WITH, which queryBody must wrap when this query
    // is an arm of a compound query.
    out.leadingWith = !withPrefix.empty();
    return out;
}

Translator::QueryOut Translator::query(const Query &q, Scope *parent, bool topLevel)
{
    if (!q.with.empty()) {
        // Records how many WITH items were visible before, and the guard shrinks the list back to
        // that count when queryBody returns or throws.
        const size_t mark = m_with.size();
        for (const WithItem &w : q.with)
            m_with.push_back(&w);
        struct Restore
        {
            std::vector<const WithItem *> &v;
            size_t n;
            ~Restore() { v.resize(n); }
        } restore{m_with, mark};
        return queryBody(q, parent, topLevel);
    }
    return queryBody(q, parent, topLevel);
}

Translator::QueryOut Translator::queryBody(const Query &q, Scope *parent, bool topLevel)
{
    // A plain query goes straight to core with itself as the ORDER BY owner; hidden row-key
    // columns are allowed only at the top level.
    if (q.op == SetOp::None)
        return core(*q.core, parent, topLevel, &q);
    if (q.orderSiblings)
        throw errAt(30929, q.offset);
    QueryOut left = query(*q.left, parent, false);
    QueryOut right = query(*q.right, parent, false);
    // Both arms must return the same number of columns, or 1789 is raised at the right arm.
    if (left.cols.size() != right.cols.size())
        throw errAt(1789, q.right->offset);
    QueryOut out;
    out.cols = left.cols;
    for (size_t i = 0; i < out.cols.size(); ++i) {
        ColumnInfo &a = out.cols[i].info;
        const ColumnInfo &b = right.cols[i].info;
        const bool aNum = a.type == kNumber, bNum = b.type == kNumber;
        const bool aDate = a.type == kDate, bDate = b.type == kDate;
        // Columns of number class against another class, or date against another, raise 1790
        // unless one side has size 0, which a NULL column has.
        if ((aNum != bNum || aDate != bDate) && a.size > 0 && b.size > 0)
            throw errAt(1790, q.right->offset);
        // A NULL in the left arm takes the right arm's type, size and scale, and becomes nullable.
        if (a.size == 0 && a.type == kVarchar2) { // NULL in the first branch
            a = ColumnInfo{a.name, b.type, b.size, b.precision, b.scale, b.dispSize, true};
        }
        a.size = std::max(a.size, b.size);
        a.dispSize = std::max(a.dispSize, b.dispSize);
        a.nullable = a.nullable || b.nullable;
        // Compound results carry no LOB locators, so their hidden row-key references are dropped.
        out.cols[i].lobObject = 0;
        out.cols[i].ridIndex = -1;
    }
    // An arm that is itself compound, has its own ORDER BY, or starts with WITH is wrapped in
    // SELECT * FROM (...), because SQLite does not accept those forms directly as an arm.
    auto arm = [](const Query &sub, const QueryOut &o) {
        return (sub.op != SetOp::None || !sub.orderBy.empty() || o.leadingWith)
                   ? "SELECT * FROM (" + o.sql + ")"
                   : o.sql;
    };
    const char *op = q.op == SetOp::Union       ? " UNION "
                     : q.op == SetOp::UnionAll  ? " UNION ALL "
                     : q.op == SetOp::Intersect ? " INTERSECT "
                                                : " EXCEPT ";
    out.sql = (q.left->orderBy.empty() && !left.leadingWith ? left.sql
                                                            : "SELECT * FROM (" + left.sql + ")") +
              op + arm(*q.right, right);
    // A column sorts as exact decimal when either arm may hold decimal text there.
    for (size_t i = 0; i < out.cols.size(); ++i)
        out.cols[i].decimal = left.cols[i].decimal || right.cols[i].decimal;
    if (!q.orderBy.empty()) {
        // A sort key over a column needs a plain query around the compound one.
        bool keyed = false;
        std::string order;
        bool firstItem = true;
        for (const OrderItem &o : q.orderBy) {
            const Expr &e = *o.expr;
            long k = 0;
            // Keys are positions or names of the left arm's columns, matched on the name's last
            // part; anything else raises 1785.
            if (e.kind == ExprKind::Number) {
                k = std::atol(e.text.c_str());
            } else if (e.kind == ExprKind::Column) {
                for (size_t i = 0; i < out.cols.size() && !k; ++i)
                    if (out.cols[i].info.name == e.name.parts.back())
                        k = long(i + 1);
            }
            if (k < 1 || k > long(out.cols.size()))
                throw errAt(1785, e.offset);
            const bool nullsFirst = o.nullsFirst ? *o.nullsFirst : o.desc;
            std::string term = std::to_string(k);
            // Decimal columns sort through ora_num_key over the result column; an expression term
            // is not allowed directly after a compound query, hence the extra SELECT * FROM wrap.
            if (out.cols[size_t(k - 1)].decimal) {
                term = "ora_num_key(C" + term + ")";
                keyed = true;
            }
            order += (firstItem ? "" : ", ") + term + (o.desc ? " DESC" : " ASC") +
                     (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
            firstItem = false;
        }
        out.sql = (keyed ? "SELECT * FROM (" + out.sql + ")" : out.sql) + " ORDER BY " + order;
    }
    return out;
}

std::string Translator::convert(const std::string &sql, const OType &from, const OType &to)
{
    // Text targets turn numbers and dates into text; number targets wrap anything not numeric in
    // vx_num; date targets wrap anything not a date in vx_date. Other targets, and values already
    // of the target's class, pass unchanged.
    if (to.isText()) {
        if (from.isNum())
            return "ora_num_text(" + sql + ")";
        if (from.isDate())
            return "ora_to_char_date(" + sql + ")";
        return sql;
    }
    if (to.isNum()) {
        if (from.isNum())
            return sql;
        return "vx_num(" + sql + ")";
    }
    if (to.isDate()) {
        if (from.isDate())
            return sql;
        return "vx_date(" + sql + ")";
    }
    return sql;
}

std::string Translator::compareSql(const std::string &op, const TExpr &a, const TExpr &b)
{
    const OType &at = a.type, &bt = b.type;
    std::string as = a.sql, bs = b.sql;
    // ROWID = value compares row keys, so that the lookup uses the table's key.
    auto byKey = [](const TExpr::RowidParts &r, const std::string &value) {
        return r.rid + " = vx_ridnum(" + value + ", " + std::to_string(r.objectId) + ")";
    };
    // ROWID = value turns into a comparison of the row key with the value converted by vx_ridnum
    // for that table, so the lookup can use the table's key; only equality and only a ROWID column
    // against a non-ROWID value take this path.
    if (op == "=" && at.code == kRowid && bt.code != kRowid && a.rowid)
        return byKey(*a.rowid, bs);
    if (op == "=" && bt.code == kRowid && at.code != kRowid && b.rowid)
        return byKey(*b.rowid, as);
    // Dates never compare with numbers: 932 is raised naming both types.
    if ((at.isDate() && bt.isNum()) || (at.isNum() && bt.isDate()))
        throw oraError(932, {at.isDate() ? "DATE" : "NUMBER", bt.isDate() ? "DATE" : "NUMBER"});
    // Exact decimal text orders by value only through ora_num_cmp. Equality stays
    // native (and can use keys): every number has one canonical representation.
    const bool equality = op == "=" || op == "<>" || op == "!=";
    // Ordering comparisons involving exact decimal text go through ora_num_cmp, whose result is
    // compared with 0 under the same operator, so a < b becomes ora_num_cmp(a, b) < 0.
    if (!equality && ((at.decimal && (bt.isNum() || bt.isText() || bt.isUnknown())) ||
                      (bt.decimal && (at.isNum() || at.isText() || at.isUnknown()))))
        return "ora_num_cmp(" + convert(as, at, numType()) + ", " + convert(bs, bt, numType()) +
               ") " + op + " 0";
    // A long literal compares as a number (its exact text only matters when stored).
    if (!bt.decimal && a.numLiteral)
        as = *a.numLiteral;
    if (!at.decimal && b.numLiteral)
        bs = *b.numLiteral;
    // Two CHAR values compare blank-padded: trailing blanks do not count.
    if (at.code == kChar && bt.code == kChar)
        return "rtrim(" + as + ", ' ') " + op + " rtrim(" + bs + ", ' ')";
    // Mixed text and number compare as numbers, mixed text and date as dates; only the text side
    // is converted, so a number column's index stays usable.
    if (at.isNum() && (bt.isText() || bt.isUnknown()))
        bs = "vx_num(" + bs + ")";
    else if (bt.isNum() && (at.isText() || at.isUnknown()))
        as = "vx_num(" + as + ")";
    else if (at.isDate() && (bt.isText() || bt.isUnknown()))
        bs = "vx_date(" + bs + ")";
    else if (bt.isDate() && (at.isText() || at.isUnknown()))
        as = "vx_date(" + as + ")";
    return as + " " + op + " " + bs;
}

std::string Translator::compare(const std::string &op, const Expr &a, const Expr &b, Scope &s)
{
    // The left side is translated first, so errors in it are reported before errors in the right
    // side.
    const TExpr at = typed(a, s);
    return compareSql(op, at, typed(b, s));
}

std::string Translator::arith(const Expr &e, Scope &s, OType *type)
{
    OType at, bt;
    std::string as = expr(*e.args[0], s, &at);
    std::string bs = expr(*e.args[1], s, &bt);
    const std::string &op = e.op;
    if (op == "+" || op == "-") {
        // DATE minus DATE gives a number of days, possibly fractional, through ora_date_diff.
        if (at.isDate() && bt.isDate() && op == "-") {
            *type = numType();
            type->decimal = true; // fractions of a day
            return "ora_date_diff(" + as + ", " + bs + ")";
        }
        // DATE plus or minus a number adds days through ora_date_add, with the number negated for
        // minus; a number plus a date is handled the same way with the sides swapped, while a
        // number minus a date raises 932.
        if (at.isDate()) {
            *type = dateType();
            return "ora_date_add(" + as + ", " +
                   (op == "-" ? "-(" + convert(bs, bt, numType()) + ")"
                              : convert(bs, bt, numType())) +
                   ")";
        }
        if (bt.isDate() && op == "+") {
            *type = dateType();
            return "ora_date_add(" + bs + ", " + convert(as, at, numType()) + ")";
        }
        if (bt.isDate())
            throw errAt(932, e.offset, {"NUMBER", "DATE"});
    }
    *type = numType();
    as = convert(as, at, numType());
    bs = convert(bs, bt, numType());
    // Exact decimal arithmetic: results beyond int64 or 15 digits come back as
    // decimal text, which comparisons and sorts then treat as numbers.
    type->decimal = true;
    const char *fn = op == "+"   ? "ora_add("
                     : op == "-" ? "ora_sub("
                     : op == "*" ? "ora_mul("
                                 : "ora_div(";
    return fn + as + ", " + bs + ")";
}

std::string Translator::column(const Expr &e, Scope &s, TExpr &out)
{
    OType *type = &out.type;
    const auto &parts = e.name.parts;
    // Each scope level is searched in turn and the first level with a match wins; within one level
    // a bare name found in two sources raises 918.
    for (Scope *sc = &s; sc; sc = sc->parent) {
        const SrcCol *found = nullptr;
        const Source *foundIn = nullptr;
        if (parts.size() == 1) {
            for (const Source &src : sc->sources)
                for (const SrcCol &c : src.cols)
                    if (c.name == parts[0]) {
                        if (found)
                            throw errAt(918, e.offset);
                        found = &c;
                        foundIn = &src;
                    }
        } else {
            const std::string &qual = parts[parts.size() - 2];
            for (const Source &src : sc->sources) {
                if (src.alias != qual)
                    continue;
                // A three-part name must also match the source's owner.
                if (parts.size() == 3 && src.owner != parts[0])
                    continue;
                // alias.ROWID of a table source yields a ROWID built from the object number and
                // row key, and keeps both parts so compareSql can compare keys directly.
                if (parts.back() == "ROWID" && src.isTable) {
                    OType t;
                    t.code = kRowid;
                    t.size = 10;
                    t.nullable = false;
                    *type = t;
                    read(&src);
                    out.rowid = TExpr::RowidParts{src.objectId, src.sqlAlias + ".RID"};
                    return "vx_rowid(" + std::to_string(src.objectId) + ", " + out.rowid->rid + ")";
                }
                for (const SrcCol &c : src.cols)
                    if (c.name == parts.back()) {
                        found = &c;
                        foundIn = &src;
                    }
                // A qualifier that matches a source lacking the column raises 904 at once, unless
                // the name ends in NEXTVAL or CURRVAL, which may be a sequence instead.
                if (!found && parts.size() == 2 &&
                    !(parts.back() == "NEXTVAL" || parts.back() == "CURRVAL"))
                    throw errAt(904, e.offset, {quotedName(e.name)});
            }
        }
        if (found) {
            read(foundIn);
            out.column = found;
            out.source = foundIn;
            *type = found->type;
            return found->sql;
        }
    }
    if (parts.size() == 1) {
        const std::string &w = parts[0];
        // A bare ROWID needs exactly one table among the current scope's sources: with two tables
        // it is ambiguous (918), with none it goes on to the later cases.
        if (w == "ROWID") {
            const Source *table = nullptr;
            int tables = 0;
            for (const Source &src : s.sources)
                if (src.isTable) {
                    table = &src;
                    ++tables;
                }
            if (tables == 1) {
                OType t;
                t.code = kRowid;
                t.size = 10;
                t.nullable = false;
                *type = t;
                read(table);
                out.rowid = TExpr::RowidParts{table->objectId, table->sqlAlias + ".RID"};
                return "vx_rowid(" + std::to_string(table->objectId) + ", " + out.rowid->rid + ")";
            }
            if (tables > 1)
                throw errAt(918, e.offset);
        }
        if (!e.quoted) {
            if (w == "SYSDATE") {
                *type = dateType();
                type->nullable = false;
                return "ora_sysdate()";
            }
            if (w == "USER") {
                *type = strType(30);
                return sqlQuote(m_ctx.user);
            }
            if (w == "UID") {
                *type = numType();
                return std::to_string(m_ctx.uid);
            }
            if (w == "LEVEL") {
                if (m_levelSql.empty())
                    throw errAt(1788, e.offset);
                *type = numType();
                type->nullable = false;
                read(m_levelSource);
                return m_levelSql;
            }
            // ROWNUM outside select items, including a WHERE conjunct rownumStage did not take,
            // raises 3001.
            if (w == "ROWNUM") {
                if (!m_rownumItems)
                    throw errAt(3001, e.offset);
                *type = numType();
                type->nullable = false;
                return "row_number() OVER ()";
            }
        }
    }
    // A name ending in NEXTVAL or CURRVAL must resolve to a sequence, and any failure of that
    // lookup raises 2289; vx_currval also gets the sequence name.
    if (parts.size() >= 2 && (parts.back() == "NEXTVAL" || parts.back() == "CURRVAL")) {
        Name seqName;
        seqName.parts.assign(parts.begin(), parts.end() - 1);
        seqName.offsets.assign(e.name.offsets.begin(), e.name.offsets.end() - 1);
        ObjectMeta o;
        try {
            o = resolveObject(m_ctx, seqName);
        } catch (const OraError &) {
            throw errAt(2289, e.offset);
        }
        if (o.type != "SEQUENCE")
            throw errAt(2289, e.offset);
        *type = numType();
        type->nullable = false;
        if (parts.back() == "NEXTVAL")
            return "vx_nextval(" + std::to_string(o.id) + ")";
        return "vx_currval(" + std::to_string(o.id) + ", " + sqlQuote(o.name) + ")";
    }
    // Remaining fallbacks in order: an object attribute path, a PL/SQL variable of an enclosing
    // block, a server package function, a stored function called without parentheses, and at last
    // 904.
    if (parts.size() >= 2)
        if (std::optional<std::string> path = objectPath(e, s, type))
            return *path;
    if (std::optional<std::string> ref = outerRef(e, type))
        return *ref;
    // A stored function called without parentheses.
    if (std::optional<std::string> call = serverPackageCall(e, type))
        return *call;
    if (!e.quoted && parts.size() <= 3)
        if (std::optional<std::string> call = storedCall(e, s, type))
            return *call;
    throw errAt(904, e.offset, {quotedName(e.name)});
}

std::string Translator::func(const Expr &e, Scope &s, TExpr &out)
{
    return e.over ? analytic(e, s, &out.type) : plainFunc(e, s, out);
}

// Analytic functions become SQLite's window functions over the same window, with
// Oracle's ordering of NULLs and of exact decimals.
std::string Translator::analytic(const Expr &e, Scope &s, OType *type)
{
    // Only unqualified, unquoted analytic names are accepted. PARTITION BY and ORDER BY are
    // translated in order; decimal sort keys go through ora_num_key, and the window frame text is
    // passed on as written.
    const WindowSpec &w = *e.over;
    const std::string name = e.name.parts.back();
    if (e.name.parts.size() > 1 || e.quoted)
        throw errAt(904, e.offset, {quotedName(e.name)});
    std::string window;
    for (size_t i = 0; i < w.partitionBy.size(); ++i)
        window += (i ? ", " : "PARTITION BY ") + expr(*w.partitionBy[i], s);
    for (size_t i = 0; i < w.orderBy.size(); ++i) {
        const OrderItem &o = w.orderBy[i];
        OType ot;
        std::string term = expr(*o.expr, s, &ot);
        if (ot.decimal && ot.isNum())
            term = "ora_num_key(" + term + ")";
        const bool nullsFirst = o.nullsFirst ? *o.nullsFirst : o.desc;
        window += std::string(i ? ", " : (window.empty() ? "ORDER BY " : " ORDER BY ")) + term +
                  (o.desc ? " DESC" : " ASC") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }
    if (!w.frame.empty())
        window += " " + w.frame;
    const bool ordered = !w.orderBy.empty();
    auto lower = [](std::string n) {
        for (char &ch : n)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return n;
    };
    // Checks the argument count and translates every argument, appending its type to the given
    // list.
    auto args = [&](size_t lo, size_t hi, std::vector<OType> *types) {
        if (e.args.size() < lo || e.args.size() > hi)
            throw errAt(909, e.offset);
        std::string out;
        for (size_t i = 0; i < e.args.size(); ++i) {
            OType t;
            out += (i ? ", " : "") + expr(*e.args[i], s, &t);
            types->push_back(t);
        }
        return out;
    };
    std::vector<OType> t;
    std::string call;
    // Ranking functions take no arguments and need an ORDER BY in the window, or 30485.
    if (name == "ROW_NUMBER" || name == "RANK" || name == "DENSE_RANK") {
        args(0, 0, &t);
        if (!ordered)
            throw errAt(30485, e.offset);
        *type = numType();
        type->nullable = false;
        call = lower(name) + "()";
    } else if (name == "NTILE") {
        const std::string n = args(1, 1, &t);
        if (!ordered)
            throw errAt(30485, e.offset);
        *type = numType();
        call = "ntile(" + convert(n, t[0], numType()) + ")";
    } else if (name == "LAG" || name == "LEAD") {
        // LAG and LEAD take one to three arguments: the value, an offset converted to a number,
        // and a default converted to the value's type.
        if (e.args.empty() || e.args.size() > 3)
            throw errAt(909, e.offset);
        if (!ordered)
            throw errAt(30485, e.offset);
        OType vt;
        call = lower(name) + "(" + expr(*e.args[0], s, &vt);
        if (e.args.size() > 1) {
            OType nt;
            call += ", " + convert(expr(*e.args[1], s, &nt), nt, numType());
        }
        if (e.args.size() > 2) {
            OType dt;
            call += ", " + convert(expr(*e.args[2], s, &dt), dt, vt);
        }
        call += ")";
        *type = vt;
        type->nullable = true;
    } else if (name == "FIRST_VALUE" || name == "LAST_VALUE") {
        call = lower(name) + "(" + args(1, 1, &t) + ")";
        *type = t[0];
        type->nullable = true;
    } else if (name == "COUNT" || name == "SUM" || name == "AVG" || name == "MIN" ||
               name == "MAX") {
        if (e.distinct && ordered)
            throw errAt(30487, e.offset);
        // For values {1, 1, 2, NULL} in a partition, a row with x = 2 ranks 3 ascending, where
        // SQLite puts NULL first, and 1 descending; 3 + 1 - 1 - 1 for the NULL gives 2 distinct
        // non-null values, the same for every row.
        if (e.distinct && name == "COUNT" && e.args.size() == 1) {
            // SQLite's windows take no DISTINCT: the distinct values of the partition
            // are its dense ranks counted from both ends, less one, less NULL's rank.
            OType xt;
            std::string x = expr(*e.args[0], s, &xt);
            if (xt.decimal && xt.isNum())
                x = "ora_num_key(" + x + ")";
            const std::string part = window.empty() ? std::string() : window + " ";
            *type = numType();
            type->nullable = false;
            return "(dense_rank() OVER (" + part + "ORDER BY " + x + " ASC) + dense_rank() OVER (" +
                   part + "ORDER BY " + x + " DESC) - 1 - max(CASE WHEN " + x +
                   " IS NULL THEN 1 ELSE 0 END) OVER (" + window + "))";
        }
        // DISTINCT with SUM or AVG over a window raises 3001.
        if (e.distinct && (name == "SUM" || name == "AVG"))
            throw errAt(3001, e.offset);
        TExpr inner;
        // Aggregates over a window reuse plainFunc's translation with the OVER clause added.
        call = plainFunc(e, s, inner);
        *type = inner.type;
    } else {
        // Any other analytic name raises 923.
        throw errAt(923, e.offset);
    }
    return call + " OVER (" + window + ")";
}

void Translator::Call::argc(size_t lo, size_t hi) const
{
    if (e.args.size() < lo || e.args.size() > hi)
        throw errAt(909, e.offset);
}

void Translator::Call::evalArgs()
{
    // Star arguments raise 936. Each argument's SQL, type and long numeric literal go into the
    // three lists at the same index.
    for (const ExprPtr &x : e.args) {
        if (x->kind == ExprKind::Star)
            throw errAt(936, x->offset);
        TExpr arg = tr.typed(*x, s);
        lits.push_back(std::move(arg.numLiteral));
        a.push_back(std::move(arg.sql));
        t.push_back(arg.type);
    }
}

std::string Translator::Call::joinArgs(size_t from) const
{
    std::string out;
    for (size_t i = from; i < a.size(); ++i)
        out += (i > from ? ", " : "") + a[i];
    return out;
}

OType Translator::Call::firstKnown() const
{
    // The first argument whose type is known and not a NULL literal; with none, the first
    // argument's type, and VARCHAR2(4000) when there are no arguments.
    for (const OType &x : t)
        if (!x.isUnknown() && !(x.code == kVarchar2 && x.size == 0))
            return x;
    return t.empty() ? strType(4000) : t[0];
}

std::string Translator::Call::textArg(size_t i)
{
    // Converts argument i to text, or to a number in numArg; these are the conversions specCall
    // applies for T and N.
    return tr.convert(a[i], t[i], strType(4000));
}

std::string Translator::Call::numArg(size_t i)
{
    return tr.convert(a[i], t[i], numType());
}

const std::unordered_map<std::string, Translator::BuiltIn> &Translator::builtIns()
{
    // Built once on first use; plainFunc tries these handlers before kFuncSpecs, and a handler
    // returning nullopt lets the call fall through to the spec table.
    static const std::unordered_map<std::string, BuiltIn> table = {
        {"COUNT", {&Translator::fnCount, true}},
        {"SUM", {&Translator::fnSumAvgMinMax, true}},
        {"AVG", {&Translator::fnSumAvgMinMax, true}},
        {"MIN", {&Translator::fnSumAvgMinMax, true}},
        {"MAX", {&Translator::fnSumAvgMinMax, true}},
        {"EMPTY_CLOB", {&Translator::fnEmptyLob, true}},
        {"EMPTY_BLOB", {&Translator::fnEmptyLob, true}},
        {"NVL", {&Translator::fnNvl, false}},
        {"NVL2", {&Translator::fnNvl2, false}},
        {"DECODE", {&Translator::fnDecode, false}},
        {"COALESCE", {&Translator::fnCoalesce, false}},
        {"NULLIF", {&Translator::fnNullIf, false}},
        {"GREATEST", {&Translator::fnGreatestLeast, false}},
        {"LEAST", {&Translator::fnGreatestLeast, false}},
        {"TRIM", {&Translator::fnTrimFrom, false}},
        {"EXTRACT", {&Translator::fnExtract, false}},
        {"TO_CHAR", {&Translator::fnToChar, false}},
        {"TO_DATE", {&Translator::fnToDate, false}},
        {"TO_NUMBER", {&Translator::fnToNumber, false}},
        {"ROUND", {&Translator::fnRoundTrunc, false}},
        {"TRUNC", {&Translator::fnRoundTrunc, false}},
        {"USERENV", {&Translator::fnUserenv, false}},
        {"SYS_CONTEXT", {&Translator::fnUserenv, false}},
        {"CAST", {&Translator::fnCast, false}},
        {"SYS_CONNECT_BY_PATH", {&Translator::fnConnectByPath, false}},
        {"HEXTORAW", {&Translator::fnHexRaw, false}},
        {"RAWTOHEX", {&Translator::fnHexRaw, false}},
        {"SYSDATE", {&Translator::fnSysdate, false}},
    };
    return table;
}

std::string Translator::plainFunc(const Expr &e, Scope &s, TExpr &result)
{
    OType *type = &result.type;
    const std::string name = e.name.parts.back();
    // A dotted call on a value, such as type_name(...).method(...), translates the value and calls
    // the member with the remaining arguments.
    if (e.op == ".") {
        // A member function of a value: type_name(...).method(...).
        OType bt;
        const std::string base = expr(*e.args[0], s, &bt);
        return member(base, bt, name, e.name.offsets[0], &e.args, 1, s, type);
    }
    // Qualified or quoted names are never built-ins: they go to object paths, block variables,
    // server packages or stored functions, else 904.
    if (e.name.parts.size() > 1 || e.quoted) {
        if (e.name.parts.size() > 1) {
            if (std::optional<std::string> path = objectPath(e, s, type))
                return *path;
            // A member function of a PL/SQL variable: v.method(...).
            if (std::optional<std::string> ref = outerRef(e, type))
                return *ref;
            if (std::optional<std::string> call = serverPackageCall(e, type))
                return *call;
        }
        if (std::optional<std::string> call = storedCall(e, s, type))
            return *call;
        throw errAt(904, e.offset, {quotedName(e.name)});
    }
    Call c{*this, e, s, result, type, name, {}, {}, {}};
    const auto it = builtIns().find(name);
    // beforeArgs handlers run before evalArgs and their result is dereferenced without a check.
    if (it != builtIns().end() && it->second.beforeArgs)
        return *(this->*it->second.handler)(c);
    c.evalArgs();
    if (it != builtIns().end())
        if (std::optional<std::string> sql = (this->*it->second.handler)(c))
            return *sql;
    // Order for unqualified names: handler, then kFuncSpecs, then a variable of an enclosing
    // block, then a stored function, then 904.
    if (const FuncSpec *f = funcSpec(name))
        return specCall(c, *f);
    if (std::optional<std::string> ref = outerRef(e, type))
        return *ref;
    if (std::optional<std::string> call = storedCall(e, s, type))
        return *call;
    throw errAt(904, e.offset, {quotedName(e.name)});
}

std::optional<std::string> Translator::fnCount(Call &c)
{
    const Expr &e = c.e;
    std::vector<std::string> &a = c.a;
    OType *type = c.type;
    *type = numType();
    type->nullable = false;
    // COUNT() and COUNT(*) both become count(*); otherwise exactly one argument is translated,
    // with DISTINCT kept.
    if (e.args.empty() || e.args[0]->kind == ExprKind::Star)
        return "count(*)";
    c.argc(1, 1);
    c.evalArgs();
    return std::string("count(") + (e.distinct ? "DISTINCT " : "") + a[0] + ")";
}

std::optional<std::string> Translator::fnSumAvgMinMax(Call &c)
{
    const Expr &e = c.e;
    const std::string &name = c.name;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(1, 1);
    c.evalArgs();
    std::string x = a[0];
    // SUM and AVG convert their argument to a number and go through the exact helpers, so the
    // result is decimal; MIN and MAX keep the argument's type.
    if (name == "SUM" || name == "AVG") {
        x = convert(x, t[0], numType());
        *type = numType();
    } else {
        *type = t[0];
    }
    type->nullable = true;
    // MIN and MAX over a window: DISTINCT changes nothing (and SQLite takes none).
    const std::string distinct = e.distinct && !e.over ? "DISTINCT " : "";
    if (name == "SUM" || name == "AVG") {
        type->decimal = true;
        return (name == "SUM" ? "ora_sum(" : "ora_avg(") + distinct + x + ")";
    }
    // Exact decimal text needs the value order, not SQLite's type order.
    std::string fn = name == "MIN" ? "min" : "max";
    // For decimal numbers MIN and MAX use helpers that order by value, with a separate form for
    // windows.
    if (t[0].decimal && t[0].isNum())
        fn = "ora_" + fn + (e.over ? "_over" : "");
    return fn + "(" + distinct + x + ")";
}

std::optional<std::string> Translator::fnEmptyLob(Call &c)
{
    const std::string &name = c.name;
    OType *type = c.type;
    // EMPTY_CLOB and EMPTY_BLOB take no arguments and yield an empty text or an empty blob.
    c.argc(0, 0);
    *type = strType(4000, name == "EMPTY_CLOB" ? kClob : kBlob);
    return name == "EMPTY_CLOB" ? "''" : "x''";
}

std::optional<std::string> Translator::fnNvl(Call &c)
{
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(2, 2);
    // The target type is the first argument's, unless that is unknown or a NULL literal, in which
    // case the second's is used; for text the width is the wider of the two, and nullability comes
    // from the second argument.
    OType target = t[0].isUnknown() || (t[0].code == kVarchar2 && t[0].size == 0) ? t[1] : t[0];
    *type = target;
    if (target.isText())
        type->size = std::max(textWidth(t[0]), textWidth(t[1]));
    type->nullable = t[1].nullable;
    return "coalesce(" + convert(a[0], t[0], target) + ", " + convert(a[1], t[1], target) + ")";
}

std::optional<std::string> Translator::fnNvl2(Call &c)
{
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(3, 3);
    *type = t[1];
    // The result takes the second argument's type; the third is converted to it.
    return "CASE WHEN " + a[0] + " IS NOT NULL THEN " + a[1] + " ELSE " +
           convert(a[2], t[2], t[1]) + " END";
}

std::optional<std::string> Translator::fnDecode(Call &c)
{
    const Expr &e = c.e;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    std::vector<std::optional<std::string>> &lits = c.lits;
    OType *type = c.type;
    // DECODE needs at least an expression, one search value and one result (938).
    if (a.size() < 3)
        throw errAt(938, e.offset);
    // The result type is that of the first result that is not a NULL literal; when an even count
    // leaves a default and all results are NULL, the default's type is used.
    OType result = t[2];
    for (size_t i = 2; i < a.size(); i += 2)
        if (!(t[i].code == kVarchar2 && t[i].size == 0)) {
            result = t[i];
            break;
        }
    if (a.size() % 2 == 0 && (result.code == kVarchar2 && result.size == 0))
        result = t.back();
    std::string out = "CASE";
    int width = 0;
    for (size_t i = 1; i + 1 < a.size(); i += 2) {
        // Each search compares with IS, so a NULL search value matches a NULL expression. In
        // DECODE(x, 1, 'a', 2, 'bb', 'c') the searches are at 1 and 3 and 'c' is the default.
        std::string cond =
            compareSql("IS", TExpr{a[0], t[0], lits[0], {}}, TExpr{a[i], t[i], lits[i], {}});
        out += " WHEN " + cond + " THEN " + convert(a[i + 1], t[i + 1], result);
        width = std::max(width, textWidth(t[i + 1]));
    }
    if (a.size() % 2 == 0) {
        out += " ELSE " + convert(a.back(), t.back(), result);
        width = std::max(width, textWidth(t.back()));
    }
    *type = result;
    if (result.isText())
        type->size = width;
    type->nullable = true;
    return out + " END";
}

std::optional<std::string> Translator::fnCoalesce(Call &c)
{
    const Expr &e = c.e;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    if (a.size() < 1)
        throw errAt(938, e.offset);
    *type = c.firstKnown();
    std::string out;
    for (size_t i = 0; i < a.size(); ++i)
        out += (i ? ", " : "") + convert(a[i], t[i], *type);
    // One argument is returned as it is; several are converted to the first known type and passed
    // to coalesce.
    return a.size() == 1 ? a[0] : "coalesce(" + out + ")";
}

std::optional<std::string> Translator::fnNullIf(Call &c)
{
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(2, 2);
    *type = t[0];
    return "nullif(" + a[0] + ", " + convert(a[1], t[1], t[0]) + ")";
}

std::optional<std::string> Translator::fnGreatestLeast(Call &c)
{
    const Expr &e = c.e;
    const std::string &name = c.name;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    if (a.empty())
        throw errAt(938, e.offset);
    OType first = t[0];
    // The first argument's kind (N, D, or S for anything else) decides how ora_greatest and
    // ora_least compare; the rest are converted to its type, unless it is unknown.
    const char *tag = first.isNum() ? "'N'" : first.isDate() ? "'D'" : "'S'";
    std::string out = std::string("ora_") + (name == "GREATEST" ? "greatest(" : "least(") + tag;
    for (size_t i = 0; i < a.size(); ++i)
        out += ", " + (first.isUnknown() ? a[i] : convert(a[i], t[i], first));
    *type = first;
    return out + ")";
}

std::optional<std::string> Translator::fnTrimFrom(Call &c)
{
    const Expr &e = c.e;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    // Only TRIM with a trim specification kept in op is handled here; a plain TRIM(x) falls
    // through to the spec table.
    if (!(!c.e.op.empty()))
        return std::nullopt;
    *type = strType(std::max(textWidth(t[1]), 1));
    return "ora_trim_ex(" + sqlQuote(e.op) + ", " + c.textArg(0) + ", " + c.textArg(1) + ")";
}

std::optional<std::string> Translator::fnExtract(Call &c)
{
    const Expr &e = c.e;
    std::vector<std::string> &a = c.a;
    OType *type = c.type;
    // The field to extract is kept in op; without one, 905.
    if (e.op.empty())
        throw errAt(905, e.offset);
    c.argc(1, 1);
    *type = numType();
    return "ora_extract(" + sqlQuote(e.op) + ", " + a[0] + ")";
}

std::string Translator::specCall(Call &c, const FuncSpec &spec)
{
    const Expr &e = c.e;
    const std::vector<std::string> &a = c.a;
    const std::vector<OType> &t = c.t;
    OType *type = c.type;
    const FuncSpec *f = &spec;
    c.argc(size_t(f->minArgs), size_t(f->maxArgs));
    std::string out = std::string(f->sql) + "(";
    for (size_t i = 0; i < a.size(); ++i) {
        // Arguments past the end of the args string take its last letter: INSTR with "TTN" and
        // four arguments converts the fourth as a number.
        const size_t k = std::min(i, std::strlen(f->args) - 1);
        const char as = f->args[k];
        out += (i ? ", " : "") + (as == 'N'   ? c.numArg(i)
                                  : as == 'D' ? convert(a[i], t[i], dateType())
                                              : c.textArg(i));
    }
    switch (f->result) {
    case 'N':
        *type = numType();
        break;
    case 'D':
        *type = dateType();
        break;
    default: {
        int width = 0;
        switch (f->width) {
        case 'F':
            width = textWidth(t[0]);
            break;
        case 'P': // the length a pad function is given, when written as a number
            // LPAD(x, 10) gives a width of 10; a non-literal pad length gives 4000.
            width = e.args[1]->kind == ExprKind::Number ? std::atoi(e.args[1]->text.c_str()) : 4000;
            break;
        case 'S':
            *type = strType(std::min(4000, textWidth(t[0]) + textWidth(t[1])));
            return out + ")";
        case '1':
            width = 1;
            break;
        default:
            width = 4000;
        }
        *type = strType(std::max(width, 1));
    }
    }
    return out + ")";
}

std::optional<std::string> Translator::fnToChar(Call &c)
{
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(1, 3);
    *type = strType(t[0].isDate() ? 75 : t[0].isNum() ? 64 : textWidth(t[0]));
    if (t[0].isDate())
        return "ora_to_char_date(" + c.joinArgs() + ")";
    if (t[0].isNum())
        return "ora_to_char_num(" + c.joinArgs() + ")";
    if (a.size() > 1)
        return "ora_to_char_num(vx_num(" + a[0] + "), " + c.joinArgs(1) + ")";
    return a[0];
}

std::optional<std::string> Translator::fnToDate(Call &c)
{
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(1, 3);
    *type = dateType();
    // A DATE argument is returned unchanged; anything else is parsed as text with the optional
    // format arguments.
    if (t[0].isDate())
        return a[0];
    return "ora_to_date(" + c.textArg(0) + (a.size() > 1 ? ", " + c.joinArgs(1) : "") + ")";
}

std::optional<std::string> Translator::fnToNumber(Call &c)
{
    TExpr &result = c.result;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    std::vector<std::optional<std::string>> &lits = c.lits;
    OType *type = c.type;
    c.argc(1, 3);
    *type = numType();
    // TO_NUMBER of one numeric argument is the argument itself and keeps its exact literal.
    if (t[0].isNum() && a.size() == 1) {
        result.numLiteral = lits[0];
        return a[0];
    }
    return "ora_to_number(" + c.joinArgs() + ")";
}

std::optional<std::string> Translator::fnRoundTrunc(Call &c)
{
    const std::string &name = c.name;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(1, 2);
    const std::string lower = name == "ROUND" ? "round" : "trunc";
    // A date argument gives a date result through the date forms; otherwise both arguments are
    // converted to numbers.
    if (t[0].isDate()) {
        *type = dateType();
        return "ora_" + lower + "_date(" + c.joinArgs() + ")";
    }
    *type = numType();
    return "ora_" + lower + "_num(" + c.numArg(0) + (a.size() > 1 ? ", " + c.numArg(1) : "") + ")";
}

std::optional<std::string> Translator::fnUserenv(Call &c)
{
    const Expr &e = c.e;
    const std::string &name = c.name;
    OType *type = c.type;
    c.argc(name == "USERENV" ? 1 : 2, name == "USERENV" ? 1 : 2);
    // USERENV gives numbers for the session's numbers, text otherwise.
    static const std::set<std::string> numeric = {"SESSIONID", "SID", "ENTRYID"};
    // USERENV of a quoted SESSIONID, SID or ENTRYID is a number; every other USERENV and
    // SYS_CONTEXT is text of 256.
    const bool number = name == "USERENV" && e.args[0]->kind == ExprKind::String &&
                        numeric.count(upperAscii(e.args[0]->text));
    *type = number ? numType() : strType(256);
    return name == "USERENV" ? "ora_userenv(" + c.textArg(0) + ")"
                             : "ora_sys_context(" + c.textArg(0) + ", " + c.textArg(1) + ")";
}

std::optional<std::string> Translator::fnCast(Call &c)
{
    const Expr &e = c.e;
    TExpr &result = c.result;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    std::vector<std::optional<std::string>> &lits = c.lits;
    OType *type = c.type;
    // Without a target type there is nothing for CAST to do here and the call falls through.
    if (!(c.e.castType))
        return std::nullopt;
    c.evalArgs();
    const TypeSpec &ts = *e.castType;
    const std::string &tn = ts.name;
    OType to;
    to.nullable = t[0].nullable;
    if (tn == "NUMBER" || tn == "DECIMAL" || tn == "NUMERIC" || tn == "INTEGER" || tn == "INT" ||
        tn == "SMALLINT" || tn == "FLOAT" || tn == "REAL") {
        to.code = kNumber;
        to.size = 22;
        int scale = kNoScale;
        // INTEGER, INT, SMALLINT, DECIMAL and NUMERIC have scale 0; NUMBER, FLOAT and REAL have
        // none. A precision outside 1 to 38 raises 1727, and a given precision without scale means
        // scale 0, so NUMBER(5) becomes ora_check_number(x, 5, 0).
        if (tn == "INTEGER" || tn == "INT" || tn == "SMALLINT" ||
            (tn != "NUMBER" && tn != "FLOAT" && tn != "REAL"))
            scale = 0;
        if (ts.precision >= 0 && tn != "FLOAT") {
            if (ts.precision < 1 || ts.precision > 38)
                throw errAt(1727, ts.offset);
            scale = ts.scale == kNoScale ? 0 : ts.scale;
            to.precision = ts.precision;
        }
        to.scale = scale == kNoScale ? (tn == "NUMBER" ? -127 : 0) : scale;
        // FLOAT defaults to precision 126 and REAL takes 63; both are checked with scale -127.
        if (tn == "FLOAT" || tn == "REAL")
            to.precision = tn == "REAL" ? 63 : (ts.precision >= 0 ? ts.precision : 126);
        // Storage rules of the target: rounding to the scale, ORA-01438 beyond
        // the precision, binary precision for FLOAT.
        std::string x = convert(a[0], t[0], to);
        if (tn == "FLOAT" || tn == "REAL")
            x = "ora_check_number(" + x + ", " + std::to_string(to.precision) + ", -127)";
        else if (ts.precision >= 0)
            x = "ora_check_number(" + x + ", " + std::to_string(ts.precision) + ", " +
                std::to_string(scale) + ")";
        else if (scale != kNoScale)
            x = "ora_check_number(" + x + ", NULL, " + std::to_string(scale) + ")";
        else if (t[0].isNum())
            result.numLiteral = lits[0]; // the value itself, unchanged
        *type = to;
        return x;
    }
    if (tn == "VARCHAR2" || tn == "VARCHAR" || tn == "NVARCHAR2" || tn == "CHAR" ||
        tn == "CHARACTER" || tn == "NCHAR") {
        const bool isChar = tn == "CHAR" || tn == "CHARACTER" || tn == "NCHAR";
        // VARCHAR2 needs a length (906); CHAR defaults to 1. Lengths outside 1 to 2000 for CHAR
        // and 1 to 4000 otherwise raise 910, and CHAR results are blank-padded to the length.
        if (!isChar && ts.length < 0)
            throw errAt(906, ts.offset + int(tn.size()));
        const int len = ts.length < 0 ? 1 : ts.length;
        if (len < 1 || len > (isChar ? 2000 : 4000))
            throw errAt(910, ts.offset);
        *type = strType(len, isChar ? kChar : kVarchar2);
        type->nullable = t[0].nullable;
        // A longer value is cut to the target's length.
        const std::string x =
            "ora_substr(" + convert(a[0], t[0], *type) + ", 1, " + std::to_string(len) + ")";
        return isChar ? "ora_rpad(" + x + ", " + std::to_string(len) + ")" : x;
    }
    if (tn == "DATE") {
        *type = dateType();
        type->nullable = t[0].nullable;
        return convert(a[0], t[0], *type);
    }
    if (tn == "RAW") {
        // RAW needs a length from 1 to 2000; a non-RAW value is read as hex text.
        if (ts.length < 0)
            throw errAt(906, ts.offset + 3);
        if (ts.length < 1 || ts.length > 2000)
            throw errAt(910, ts.offset);
        type->code = kRaw;
        type->size = ts.length;
        type->nullable = t[0].nullable;
        return t[0].code == kRaw ? a[0] : "ora_hextoraw(" + a[0] + ")";
    }
    // Any other target type raises 902.
    throw errAt(902, ts.offset);
}

std::optional<std::string> Translator::fnConnectByPath(Call &c)
{
    const Expr &e = c.e;
    OType *type = c.type;
    // Finds the path column connectByStage set up for this very call; outside a hierarchical query
    // it is missing and 30002 is raised.
    const auto found = m_pathCols.find(&e);
    if (found == m_pathCols.end())
        throw errAt(30002, e.offset);
    *type = strType(4000);
    return found->second;
}

std::optional<std::string> Translator::fnHexRaw(Call &c)
{
    const std::string &name = c.name;
    std::vector<std::string> &a = c.a;
    std::vector<OType> &t = c.t;
    OType *type = c.type;
    c.argc(1, 1);
    c.evalArgs();
    if (name == "HEXTORAW") {
        type->code = kRaw;
        // HEXTORAW of VARCHAR2(9) holds (9 + 1) / 2 = 5 bytes; RAWTOHEX of RAW(16) is 32
        // characters, at most 4000.
        type->size = std::min(2000, (textWidth(t[0]) + 1) / 2);
        type->nullable = true;
        return "ora_hextoraw(" + a[0] + ")";
    }
    *type = strType(std::min(4000, t[0].code == kRaw ? t[0].size * 2 : textWidth(t[0])));
    return "ora_rawtohex(" + a[0] + ")";
}

std::optional<std::string> Translator::fnSysdate(Call &c)
{
    OType *type = c.type;
    *type = dateType();
    return "ora_sysdate()";
}

std::string Translator::expr(const Expr &e, Scope &s, OType *type)
{
    // Translates the expression and keeps only its SQL and, when asked, its type; callers that
    // need literal or ROWID parts use typed.
    TExpr r = typed(e, s);
    if (type)
        *type = r.type;
    return std::move(r.sql);
}

TExpr Translator::typed(const Expr &e, Scope &s)
{
    TExpr r;
    std::string sql = exprSql(e, s, r);
    r.sql = std::move(sql);
    return r;
}

std::string Translator::exprSql(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    // A nested group function already computed in a subquery becomes that subquery's column.
    if (!m_groupCols.empty()) {
        const auto it = m_groupCols.find(&e);
        if (it != m_groupCols.end()) {
            type = it->second.second;
            return it->second.first;
        }
    }
    switch (e.kind) {
    case ExprKind::Null:
        type = strType(0);
        return "NULL";
    case ExprKind::Number: {
        type = numType();
        type.nullable = false;
        // Literals beyond what int64 or a double holds exactly stay exact decimals.
        size_t digits = 0;
        for (char ch : e.text)
            if (ch >= '0' && ch <= '9')
                ++digits;
        if (digits > 15) {
            type.decimal = true;
            res.numLiteral = e.text;
            return "vx_numlit(" + sqlQuote(e.text) + ")";
        }
        return e.text;
    }
    case ExprKind::String:
        // A string literal is a non-null CHAR as long as its text.
        type = strType(int(e.text.size()), kChar);
        type.nullable = false;
        return sqlQuote(e.text);
    case ExprKind::Bind:
        type = OType{};
        type.code = 0;
        type.size = 4000;
        return bindRef(e);
    case ExprKind::Column:
        return columnExpr(e, s, res);
    case ExprKind::Star:
        throw errAt(936, e.offset);
    case ExprKind::Unary:
        return unaryExpr(e, s, res);
    case ExprKind::Binary:
        return binaryExpr(e, s, res);
    case ExprKind::Func:
        return funcExpr(e, s, res);
    case ExprKind::Case:
        return caseExpr(e, s, res);
    case ExprKind::Subquery: {
        // A scalar subquery must return one column (913); two or more rows raise 1427, and LIMIT 2
        // stops the read after the second row.
        QueryOut q = query(*e.query, &s, false);
        if (q.cols.size() != 1)
            throw errAt(913, e.offset);
        type.code = q.cols[0].info.type;
        type.size = q.cols[0].info.size;
        type.precision = q.cols[0].info.precision;
        type.scale = q.cols[0].info.scale;
        type.decimal = q.cols[0].decimal;
        type.nullable = true;
        // A second row is an error, not a value to drop.
        return "(SELECT CASE WHEN count(*) > 1 THEN ora_raise(1427) ELSE C1 END FROM (SELECT C1 "
               "FROM (" +
               q.sql + ") LIMIT 2))";
    }
    case ExprKind::Exists: {
        QueryOut q = query(*e.query, &s, false);
        type = numType();
        return "EXISTS (" + q.sql + ")";
    }
    case ExprKind::In:
        return inExpr(e, s, res);
    case ExprKind::Between: {
        type = numType();
        // BETWEEN becomes two comparisons of the same translated value, each coerced like any
        // other comparison.
        const TExpr a = typed(*e.args[0], s);
        const TExpr b = typed(*e.args[1], s);
        const TExpr c = typed(*e.args[2], s);
        std::string lo = compareSql(">=", a, b);
        std::string hi = compareSql("<=", a, c);
        return std::string(e.negated ? "NOT " : "") + "((" + lo + ") AND (" + hi + "))";
    }
    case ExprKind::Like:
        return likeExpr(e, s, res);
    case ExprKind::IsNull: {
        type = numType();
        return "(" + expr(*e.args[0], s) + (e.negated ? ") IS NOT NULL" : ") IS NULL");
    }
    case ExprKind::List: {
        std::string out;
        for (size_t i = 0; i < e.args.size(); ++i)
            out += (i ? ", " : "") + expr(*e.args[i], s);
        type = numType();
        return "(" + out + ")";
    }
    }
    throw errAt(936, e.offset);
}
std::string Translator::columnExpr(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    if (e.op == ".") {
        // An attribute of a member call's result applies each name part to that value in turn.
        if (e.args[0]->kind == ExprKind::Func && e.args[0]->op == ".") {
            // An attribute of a member function's result.
            OType t;
            std::string sql = expr(*e.args[0], s, &t);
            for (size_t j = 0; j < e.name.parts.size(); ++j) {
                OType next;
                sql = member(sql, t, e.name.parts[j], e.name.offsets[j], nullptr, 0, s, &next);
                t = next;
            }
            type = t;
            return sql;
        }
        // A member of a PL/SQL element, list(i).field: only the block knows it.
        if (std::optional<std::string> ref = outerRef(e, &type))
            return *ref;
        // An attribute of a constructed object value, such as point(1, 2).x; a value without an
        // object type raises 904.
        if (m_ctx.objectMember) {
            // An attribute of a constructed object: point(1, 2).x.
            OType t;
            std::string sql = expr(*e.args[0], s, &t);
            if (!t.object.empty()) {
                for (size_t j = 0; j < e.name.parts.size(); ++j) {
                    OType next;
                    sql = member(sql, t, e.name.parts[j], e.name.offsets[j], nullptr, 0, s, &next);
                    t = next;
                }
                type = t;
                return sql;
            }
        }
        throw errAt(904, e.offset, {quotedName(e.name)});
    }
    return column(e, s, res);
}

std::string Translator::unaryExpr(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    if (e.op == "PRIOR") {
        if (!m_priorScope)
            throw errAt(3001, e.offset);
        // PRIOR translates its operand against the parent row's scope and returns its whole
        // description, type included.
        res = typed(*e.args[0], *m_priorScope);
        return res.sql;
    }
    TExpr operand = typed(*e.args[0], s);
    const std::string &x = operand.sql;
    const OType &t = operand.type;
    if (e.op == "NOT") {
        type = numType();
        return "NOT (" + x + ")";
    }
    type = numType();
    type.decimal = t.decimal;
    if (e.op == "+") {
        res.numLiteral = std::move(operand.numLiteral);
        return x;
    }
    // Negating a long literal prefixes the minus sign to its text, once: -12345678901234567890
    // stays exact. Other decimals use ora_sub(0, x) and plain values a numeric negation.
    if (operand.numLiteral && operand.numLiteral->front() != '-') {
        res.numLiteral = "-" + *operand.numLiteral;
        return "vx_numlit(" + sqlQuote(*res.numLiteral) + ")";
    }
    if (t.decimal)
        return "ora_sub(0, " + x + ")";
    return "(-" + convert(x, t, numType()) + ")";
}

std::string Translator::binaryExpr(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    const std::string &op = e.op;
    if (op == "AND" || op == "OR") {
        type = numType();
        return "(" + expr(*e.args[0], s) + ") " + op + " (" + expr(*e.args[1], s) + ")";
    }
    // Comparisons go through compare so both sides are coerced and decimals ordered by value.
    if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=") {
        type = numType();
        return compare(op, *e.args[0], *e.args[1], s);
    }
    if (op == "||") {
        // a || b || c becomes one call, keeping SQLite's expression nesting flat.
        std::vector<const Expr *> parts;
        const Expr *cur = &e;
        // The left-deep tree ((a || b) || c) is walked down its left side collecting c, b, a, and
        // read back in reverse as a, b, c.
        while (cur->kind == ExprKind::Binary && cur->op == "||") {
            parts.push_back(cur->args[1].get());
            cur = cur->args[0].get();
        }
        parts.push_back(cur);
        // SQLite takes at most 127 arguments: longer chains nest in groups.
        std::string out;
        int width = 0, inGroup = 0;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            OType t;
            const std::string x = convert(expr(**it, s, &t), t, strType(1));
            width += textWidth(t);
            if (inGroup == 0)
                out = out.empty() ? "ora_concat(" + x : "ora_concat(" + out + "), " + x;
            else
                out += ", " + x;
            // A group closes after 100 pieces, and the next group wraps the previous call: 250
            // pieces give three nested ora_concat calls of 100, 101 and 51 arguments, below
            // SQLite's limit of 127.
            inGroup = inGroup == 99 ? 0 : inGroup + 1;
        }
        type = strType(std::min(4000, width));
        return out + ")";
    }
    return arith(e, s, &type);
}

std::string Translator::funcExpr(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    if (e.text == "ANY" || e.text == "ALL") {
        type = numType();
        const TExpr l = typed(*e.args[0], s);
        // ANY over a subquery is an EXISTS with a matching row; ALL is NOT EXISTS of a row for
        // which the comparison is not true.
        if (e.query) {
            QueryOut q = query(*e.query, &s, false);
            if (q.cols.size() != 1)
                throw errAt(913, e.offset);
            OType rt;
            rt.code = q.cols[0].info.type;
            rt.decimal = q.cols[0].decimal;
            const std::string alias = "q" + std::to_string(++m_aliasCounter);
            std::string cond = compareSql(e.op, l, TExpr{alias + ".C1", rt, {}, {}});
            if (e.text == "ANY")
                return "EXISTS (SELECT 1 FROM (" + q.sql + ") AS " + alias + " WHERE " + cond + ")";
            return "NOT EXISTS (SELECT 1 FROM (" + q.sql + ") AS " + alias + " WHERE NOT (" + cond +
                   "))";
        }
        // Over a list, ANY joins the comparisons with OR and ALL with AND.
        std::string out;
        for (size_t i = 1; i < e.args.size(); ++i) {
            const TExpr r = typed(*e.args[i], s);
            out += (i > 1 ? (e.text == "ANY" ? " OR " : " AND ") : "") + std::string("(") +
                   compareSql(e.op, l, r) + ")";
        }
        return "(" + out + ")";
    }
    {
        std::string out = func(e, s, res);
        // Numeric functions may return exact decimal text (TO_NUMBER of long text,
        // ROUND(x, 20), SQRT...); these few give only small integers.
        static const std::set<std::string> smallInts = {"COUNT",  "LENGTH", "LENGTHB", "INSTR",
                                                        "INSTRB", "ASCII",  "SIGN",    "EXTRACT",
                                                        "UID",    "MIN",    "MAX"};
        // Numeric results are marked decimal unless the function is known to give small integers.
        if (type.isNum() && !smallInts.count(e.name.parts.back()))
            type.decimal = true;
        return out;
    }
}

std::string Translator::caseExpr(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    std::string out = "CASE";
    size_t i = 0;
    TExpr operand;
    if (e.caseOperand) {
        operand = typed(*e.args[0], s);
        i = 1;
    }
    // With ELSE the last argument is the default; the pairs before it are WHEN and THEN.
    const size_t pairsEnd = e.hasElse ? e.args.size() - 1 : e.args.size();
    bool haveType = false, anyDecimal = false;
    int width = 0;
    for (; i + 2 <= pairsEnd; i += 2) {
        TExpr when = typed(*e.args[i], s);
        OType rt;
        std::string r = expr(*e.args[i + 1], s, &rt);
        // A simple CASE compares its operand with each WHEN value through compareSql, with the
        // same coercions as =.
        const std::string w = e.caseOperand ? compareSql("=", operand, when) : std::move(when.sql);
        // The result type comes from the first THEN that is not a NULL literal, else from ELSE;
        // text width is the widest branch, and the result is decimal when any branch is.
        if (!haveType && !(rt.code == kVarchar2 && rt.size == 0)) {
            type = rt;
            haveType = true;
        }
        width = std::max(width, textWidth(rt));
        anyDecimal = anyDecimal || rt.decimal;
        out += " WHEN " + w + " THEN " + r;
    }
    if (e.hasElse) {
        OType et;
        std::string x = expr(*e.args.back(), s, &et);
        if (!haveType)
            type = et;
        width = std::max(width, textWidth(et));
        anyDecimal = anyDecimal || et.decimal;
        out += " ELSE " + x;
    }
    if (type.isText())
        type.size = width;
    type.decimal = type.isNum() && (type.decimal || anyDecimal);
    type.nullable = true;
    return out + " END";
}

std::string Translator::inExpr(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    type = numType();
    OType lt;
    std::string l = expr(*e.args[0], s, &lt);
    const char *neg = e.negated ? " NOT IN " : " IN ";
    if (e.query) {
        QueryOut q = query(*e.query, &s, false);
        // A row value on the left needs as many columns from the subquery; more raise 913, fewer
        // 947.
        const size_t want = e.args[0]->kind == ExprKind::List ? e.args[0]->args.size() : 1;
        if (q.cols.size() != want)
            throw errAt(q.cols.size() > want ? 913 : 947, e.query->offset);
        if (want == 1) {
            OType rt;
            rt.code = q.cols[0].info.type;
            // Against a numeric or date subquery column, a text or unknown left side is converted
            // to that class.
            if (lt.isText() && rt.code == kNumber)
                l = "vx_num(" + l + ")";
            else if (lt.isUnknown() && rt.code == kNumber)
                l = "vx_num(" + l + ")";
            else if ((lt.isUnknown() || lt.isText()) && rt.code == kDate)
                l = "vx_date(" + l + ")";
        }
        return l + neg + "(" + q.sql + ")";
    }
    std::string list;
    bool anyNum = lt.isNum();
    std::vector<std::pair<std::string, OType>> items;
    for (size_t i = 1; i < e.args.size(); ++i) {
        OType t;
        std::string x = expr(*e.args[i], s, &t);
        if (t.isNum())
            anyNum = true;
        items.push_back({x, t});
    }
    // A numeric left side converts non-numeric items to numbers, a date left side converts
    // non-dates to dates; any numeric item makes a non-numeric left side numeric.
    for (size_t i = 0; i < items.size(); ++i) {
        std::string x = items[i].first;
        if (lt.isNum() && !items[i].second.isNum())
            x = "vx_num(" + x + ")";
        else if (lt.isDate() && !items[i].second.isDate())
            x = "vx_date(" + x + ")";
        list += (i ? ", " : "") + x;
    }
    if (anyNum && !lt.isNum())
        l = "vx_num(" + l + ")";
    return l + neg + "(" + list + ")";
}

std::string Translator::likeExpr(const Expr &e, Scope &s, TExpr &res)
{
    OType &type = res.type;
    type = numType();
    OType at, bt;
    std::string as = expr(*e.args[0], s, &at);
    std::string bs = expr(*e.args[1], s, &bt);
    // A pattern without wildcards is an equality and '%' a NOT NULL test, which
    // lets SQLite use the catalog's indexes (dictionary lookups use both forms).
    if (e.args.size() == 2 && at.code == kVarchar2 && e.args[1]->kind == ExprKind::String) {
        const std::string &pat = e.args[1]->text;
        if (pat == "%")
            return "(" + as + (e.negated ? ") IS NULL" : ") IS NOT NULL");
        if (pat.find_first_of("%_") == std::string::npos)
            return std::string(e.negated ? "NOT " : "") + "(" + as + " = " + bs + ")";
    }
    std::string out =
        "ora_like(" + convert(as, at, strType(1)) + ", " + convert(bs, bt, strType(1));
    if (e.args.size() > 2)
        out += ", " + expr(*e.args[2], s);
    out += ")";
    return e.negated ? "NOT " + out : out;
}

} // namespace

OType typeOfColumn(const ColumnMeta &c)
{
    OType t;
    t.nullable = c.nullable;
    if (c.type == "NUMBER") {
        t.code = kNumber;
        t.size = 22;
        // Beyond 15 digits a value is kept as exact decimal text, which SQLite
        // would order after every number.
        t.decimal = c.precision < 0 || c.precision > 15;
        // NUMBER with scale 0 and no precision is reported as NUMBER(38, 0).
        if (c.precision < 0 && c.scale == 0) {
            t.precision = 38;
            t.scale = 0;
        } else {
            t.precision = c.precision < 0 ? 0 : c.precision;
            t.scale = c.scale == kNoScale ? (c.precision < 0 ? -127 : 0) : c.scale;
        }
    } else if (c.type == "FLOAT") {
        t.code = kNumber;
        t.size = 22;
        t.precision = c.precision < 0 ? 126 : c.precision;
        t.scale = -127;
    } else if (c.type == "VARCHAR2") {
        t.code = kVarchar2;
        t.size = c.length;
    } else if (c.type == "CHAR") {
        t.code = kChar;
        t.size = c.length;
    } else if (c.type == "DATE") {
        t.code = kDate;
        t.size = 7;
    } else if (c.type == "LONG") {
        t.code = kLong;
        t.size = 0;
    } else if (c.type == "RAW") {
        t.code = kRaw;
        t.size = c.length;
    } else if (c.type == "LONG RAW") {
        t.code = kLongRaw;
        t.size = 0;
    } else if (c.type == "CLOB") {
        t.code = kClob;
        t.size = 4000;
    } else if (c.type == "BLOB") {
        t.code = kBlob;
        t.size = 4000;
    } else if (c.type == "ROWID") {
        t.code = kRowid;
        t.size = 10;
    } else if (c.type.find('.') != std::string::npos) {
        // An object type's column (OWNER.NAME).
        t.code = kVarchar2;
        t.size = 4000;
        t.object = c.type;
    } else {
        t.code = kVarchar2;
        t.size = c.length;
    }
    return t;
}

ObjectMeta resolveObject(TranslateContext &ctx, const Name &name, const std::string &privilege)
{
    Catalog &cat = *ctx.catalog;
    std::optional<ObjectMeta> o;
    if (name.parts.size() == 1) {
        // A one-part name is looked up in the current schema (or the user's), then among PUBLIC
        // objects; two parts name the owner.
        o = cat.object(ctx.schema.empty() ? ctx.user : ctx.schema, name.parts[0]);
        if (!o)
            o = cat.object("PUBLIC", name.parts[0]);
    } else if (name.parts.size() == 2) {
        o = cat.object(name.parts[0], name.parts[1]);
    }
    // Synonyms are followed for up to 10 hops, each recorded as referenced; a synonym without a
    // target row ends the chain with nothing found.
    for (int hops = 0; o && o->type == "SYNONYM" && hops < 10; ++hops) {
        if (ctx.referenced)
            ctx.referenced->insert(o->id);
        Stmt st(cat.db(), "SELECT table_owner, table_name FROM vx_synonym WHERE object_id=?1");
        st.bind(1, o->id);
        if (!st.step()) {
            o.reset();
            break;
        }
        o = cat.object(st.str(0), st.str(1));
    }
    if (!o || o->type == "SYNONYM") {
        // Dictionary views: SYS's, and public under their own names.
        const bool sysName =
            name.parts.size() == 1 || (name.parts.size() == 2 && name.parts[0] == "SYS");
        const DictionaryView *d = sysName ? dictionaryView(name.last()) : nullptr;
        // A dictionary view that is missing or not visible raises 942; a visible one asked for any
        // privilege other than SELECT raises 1031.
        if (!d || !dictionaryVisible(*d, ctx) || privilege != "SELECT")
            throw errAt(!d || privilege == "SELECT" || !dictionaryVisible(*d, ctx) ? 942 : 1031,
                        name.offset());
        ObjectMeta v;
        v.owner = "SYS";
        v.name = d->name;
        v.type = "VIEW";
        v.columns = d->columns;
        v.dictionary = d;
        return v;
    }
    if (ctx.referenced)
        ctx.referenced->insert(o->id);
    // Objects of other users need the ANY privilege of the kind or an object grant. Without the
    // requested privilege the error is 1031 when SELECT is still granted, else 942, so existence
    // is not revealed.
    if (o->owner != ctx.user && !ctx.isDba()) {
        const bool isSeq = o->type == "SEQUENCE";
        auto allowed = [&](const std::string &p) {
            return ctx.has(p + (isSeq ? " ANY SEQUENCE" : " ANY TABLE")) ||
                   cat.hasObjectGrant(ctx.user, o->id, p);
        };
        if (!allowed(privilege)) {
            if (privilege != "SELECT" && allowed("SELECT"))
                throw errAt(1031, name.offset());
            throw errAt(942, name.offset());
        }
    }
    return *o;
}

Translation translateQuery(TranslateContext &ctx, const Query &q)
{
    Translator tr(ctx);
    Translator::QueryOut out = tr.query(q, nullptr, true);
    Translation t;
    t.sql = out.sql;
    t.columns = out.cols;
    // The width of a result row counts the hidden row-key columns after the visible ones.
    t.resultColumns = int(out.cols.size()) + out.hidden;
    return t;
}

std::string storeExpr(const ObjectMeta &table, const ColumnMeta &col, const std::string &valueSql,
                      const OType &valueType, int nullMode)
{
    char kind = 'V';
    const OType ct = typeOfColumn(col);
    std::string v = valueSql;
    // An object column takes only a value of its own type, a NULL literal, or an unknown type;
    // anything else raises 932 naming both types.
    if (!ct.object.empty()) {
        // Only the column's own type goes in (NULL too).
        if (valueType.object != ct.object && valueType.code != 0 &&
            !(valueType.code == kVarchar2 && valueType.size == 0 && valueType.object.empty()))
            throw oraError(932, {ct.object, !valueType.object.empty() ? valueType.object
                                            : valueType.isNum()       ? "NUMBER"
                                            : valueType.isDate()      ? "DATE"
                                                                      : "CHAR"});
        kind = 'O';
    }
    // Kind letters for vx_store by declared type; a type not listed keeps 'V', and an object type
    // keeps 'O'.
    if (col.type == "NUMBER")
        kind = 'N';
    else if (col.type == "FLOAT")
        kind = 'F';
    else if (col.type == "CHAR")
        kind = 'C';
    else if (col.type == "DATE")
        kind = 'D';
    else if (col.type == "LONG" || col.type == "CLOB")
        kind = 'L';
    else if (col.type == "RAW")
        kind = 'R';
    else if (col.type == "LONG RAW" || col.type == "BLOB")
        kind = 'B';
    // Text columns take numbers and dates as text; date columns convert anything else to a date.
    if (ct.isText()) {
        if (valueType.isNum())
            v = "ora_num_text(" + v + ")";
        else if (valueType.isDate())
            v = "ora_to_char_date(" + v + ")";
    } else if (ct.isDate() && !valueType.isDate()) {
        v = "vx_date(" + v + ")";
    }
    const std::string label = "\"" + table.owner + "\".\"" + table.name + "\".\"" + col.name + "\"";
    return "vx_store(" + v + ", '" + kind + "', " + std::to_string(col.length) + ", " +
           std::to_string(col.precision) + ", " + std::to_string(col.scale) + ", " +
           std::to_string(col.nullable ? 0 : nullMode) + ", " + sqlQuote(label) + ")";
}

namespace {

ObjectMeta dmlTarget(TranslateContext &ctx, const sql::Statement &s, const std::string &priv)
{
    // Records the target table, and refuses views (1732) and anything that is not a table (942).
    ObjectMeta o = resolveObject(ctx, s.target, priv);
    if (ctx.segments && o.type == "TABLE")
        ctx.segments->insert(o.id);
    if (o.type == "VIEW")
        throw errAt(1732, s.target.offset());
    if (o.type != "TABLE")
        throw errAt(942, s.target.offset());
    return o;
}

// RETURNING items use the bare column names SQLite's RETURNING clause expects.
std::string returningSql(Translator &tr, const ObjectMeta &o, const sql::Statement &s,
                         Translation &t)
{
    // RETURNING items read the bare column names, so the source's columns drop their alias; ROWID
    // uses the row key column directly.
    if (s.returning.empty())
        return {};
    Scope scope;
    Source src = tr.tableSource(o, s.targetAlias, s.offset);
    for (SrcCol &c : src.cols)
        c.sql = storageColumn(c.columnId);
    src.sqlAlias = "";
    scope.sources.push_back(src);
    std::string out;
    for (const ExprPtr &e : s.returning) {
        OType ty;
        std::string x;
        if (e->kind == ExprKind::Column && e->name.parts.back() == "ROWID") {
            x = "vx_rowid(" + std::to_string(o.id) + ", RID)";
            ty.code = kRowid;
            ty.size = 10;
        } else {
            x = tr.expr(*e, scope, &ty);
        }
        out += (out.empty() ? "" : ", ") + x;
        t.returningTypes.push_back(ty);
    }
    return " RETURNING " + out;
}

// Foreign keys from a table onto itself (NO ACTION) are checked once the whole
// statement has run; the per-row triggers skip them.
void selfReferenceChecks(TranslateContext &ctx, const ObjectMeta &o, char kind,
                         const std::set<int> &setCols, Translation &t)
{
    // Only enabled foreign keys with NO ACTION that point back at the same table are checked. An
    // UPDATE that sets neither the key nor the referencing columns adds no check.
    for (const ConstraintMeta &k : ctx.catalog->constraints(o.id)) {
        if (k.type != 'R' || !k.enabled || k.deleteRule != "NO ACTION")
            continue;
        const auto pk = ctx.catalog->constraintById(k.refConstraint);
        if (!pk || pk->tableId != o.id)
            continue;
        bool touchesKey = false, touchesRef = false;
        for (int c : pk->columns)
            touchesKey = touchesKey || setCols.count(c);
        for (int c : k.columns)
            touchesRef = touchesRef || setCols.count(c);
        if (kind == 'U' && !touchesKey && !touchesRef)
            continue;
        std::string notNull, match;
        for (size_t i = 0; i < k.columns.size() && i < pk->columns.size(); ++i) {
            notNull += (i ? " AND " : "") + std::string("c.C") + std::to_string(k.columns[i]) +
                       " IS NOT NULL";
            match += (i ? " AND " : "") + std::string("p.C") + std::to_string(pk->columns[i]) +
                     " = c." + storageColumn(k.columns[i]);
        }
        const std::string table = storageTable(o.id);
        Translation::PostCheck pc;
        // Finds a child row with every referencing column set and no parent row matching it.
        pc.sql = "SELECT 1 FROM " + table + " AS c WHERE " + notNull +
                 " AND NOT EXISTS (SELECT 1 FROM " + table + " AS p WHERE " + match + ") LIMIT 1";
        // 2292 when parents may have vanished (a DELETE, or an UPDATE of the key alone), 2291
        // otherwise.
        pc.code = kind == 'D' || (kind == 'U' && touchesKey && !touchesRef) ? 2292 : 2291;
        pc.constraint = k.owner + "." + k.name;
        t.postChecks.push_back(pc);
    }
}

} // namespace

Translation translateInsert(TranslateContext &ctx, const sql::Statement &s)
{
    Translator tr(ctx);
    const ObjectMeta o = dmlTarget(ctx, s, "INSERT");
    Translation t;
    t.targetObject = o.id;
    std::vector<const ColumnMeta *> cols;
    if (s.insertColumns.empty()) {
        for (const ColumnMeta &c : o.columns)
            cols.push_back(&c);
    } else {
        for (const Name &n : s.insertColumns) {
            // Each listed column must exist and, when qualified, carry the table's alias or name
            // (904); a repeated column raises 957.
            const ColumnMeta *c = o.column(n.last());
            if (!c || (n.parts.size() > 1 && n.parts[n.parts.size() - 2] !=
                                                 (s.targetAlias.empty() ? o.name : s.targetAlias)))
                throw errAt(904, n.offset(), {quotedName(n)});
            for (const ColumnMeta *x : cols)
                if (x == c)
                    throw errAt(957, n.offset());
            cols.push_back(c);
        }
    }
    // Columns left out get their defaults (and NOT NULL checks).
    std::vector<std::string> extraCols, extraVals;
    for (const ColumnMeta &c : o.columns) {
        if (std::find(cols.begin(), cols.end(), &c) != cols.end())
            continue;
        // Columns left out with neither default nor NOT NULL are skipped; the others get their
        // default or NULL, stored with NOT NULL checking.
        if (c.defaultText.empty() && c.nullable)
            continue;
        OType dt = strType(0);
        std::string dv = "NULL";
        if (!c.defaultText.empty()) {
            // The default text is parsed as a SELECT from DUAL and translated with an empty scope,
            // so it cannot refer to columns.
            StatementPtr p = parseStatement("SELECT " + c.defaultText + " FROM DUAL");
            Scope empty;
            dv = tr.expr(*p->query->core->items[0].expr, empty, &dt);
        }
        extraCols.push_back(storageColumn(c.id));
        extraVals.push_back(storeExpr(o, c, dv, dt, 1));
    }
    std::string colList;
    for (const ColumnMeta *c : cols)
        colList += (colList.empty() ? "" : ", ") + storageColumn(c->id);
    for (const std::string &c : extraCols)
        colList += (colList.empty() ? "" : ", ") + c;
    std::string sql = "INSERT INTO " + storageTable(o.id) + " (" + colList + ") ";
    if (!s.query) {
        // Too few values raise 947, too many 913 at the first extra value.
        if (s.values.size() < cols.size())
            throw errAt(947, s.offset);
        if (s.values.size() > cols.size())
            throw errAt(913, s.values[cols.size()]->offset);
        std::string vals;
        Scope scope;
        for (size_t i = 0; i < cols.size(); ++i) {
            OType vt;
            std::string v = tr.expr(*s.values[i], scope, &vt);
            vals += (i ? ", " : "") + storeExpr(o, *cols[i], v, vt, 1);
        }
        for (const std::string &v : extraVals)
            vals += (vals.empty() ? "" : ", ") + v;
        sql += "VALUES (" + vals + ")";
    } else {
        Translator::QueryOut q = tr.query(*s.query, nullptr, false);
        if (q.cols.size() < cols.size())
            throw errAt(947, s.query->offset);
        if (q.cols.size() > cols.size())
            throw errAt(913, s.query->offset);
        std::string vals;
        for (size_t i = 0; i < cols.size(); ++i) {
            OType vt;
            vt.code = q.cols[i].info.type;
            vt.size = q.cols[i].info.size;
            // Query columns are stored by position through the alias q, with only their type and
            // size known.
            vals += (i ? ", " : "") + storeExpr(o, *cols[i], "q." + storageColumn(i + 1), vt, 1);
        }
        for (const std::string &v : extraVals)
            vals += (vals.empty() ? "" : ", ") + v;
        sql += "SELECT " + vals + " FROM (" + q.sql + ") AS q WHERE 1";
    }
    sql += returningSql(tr, o, s, t);
    selfReferenceChecks(ctx, o, 'I', {}, t);
    t.sql = sql;
    return t;
}

Translation translateUpdate(TranslateContext &ctx, const sql::Statement &s)
{
    Translator tr(ctx);
    const ObjectMeta o = dmlTarget(ctx, s, "UPDATE");
    Translation t;
    t.targetObject = o.id;
    Scope scope;
    Source src = tr.tableSource(o, s.targetAlias, s.offset);
    const std::string alias = src.sqlAlias;
    scope.sources.push_back(src);
    std::string sets;
    std::set<int> setCols;
    for (const Assignment &a : s.sets) {
        // A column list assignment keeps the value's SQL as it is, without storeExpr conversion.
        if (!a.columns.empty()) {
            std::string names;
            for (const Name &n : a.columns) {
                const ColumnMeta *c = o.column(n.last());
                if (!c)
                    throw errAt(904, n.offset(), {quotedName(n)});
                names += (names.empty() ? "" : ", ") + storageColumn(c->id);
                setCols.insert(c->id);
            }
            sets += (sets.empty() ? "" : ", ") + std::string("(") + names +
                    ") = " + tr.expr(*a.value, scope);
            continue;
        }
        const ColumnMeta *c = o.column(a.column.last());
        if (!c)
            throw errAt(904, a.column.offset(), {quotedName(a.column)});
        setCols.insert(c->id);
        OType vt;
        std::string v = tr.expr(*a.value, scope, &vt);
        sets +=
            (sets.empty() ? "" : ", ") + storageColumn(c->id) + " = " + storeExpr(o, *c, v, vt, 2);
    }
    std::string sql = "UPDATE " + storageTable(o.id) + " AS " + alias + " SET " + sets;
    if (s.where)
        sql += " WHERE " + tr.expr(*s.where, scope);
    sql += returningSql(tr, o, s, t);
    selfReferenceChecks(ctx, o, 'U', setCols, t);
    t.sql = sql;
    return t;
}

Translation translateDelete(TranslateContext &ctx, const sql::Statement &s)
{
    Translator tr(ctx);
    const ObjectMeta o = dmlTarget(ctx, s, "DELETE");
    Translation t;
    t.targetObject = o.id;
    Scope scope;
    Source src = tr.tableSource(o, s.targetAlias, s.offset);
    const std::string alias = src.sqlAlias;
    scope.sources.push_back(src);
    std::string sql = "DELETE FROM " + storageTable(o.id) + " AS " + alias;
    if (s.where)
        sql += " WHERE " + tr.expr(*s.where, scope);
    sql += returningSql(tr, o, s, t);
    selfReferenceChecks(ctx, o, 'D', {}, t);
    t.sql = sql;
    return t;
}

std::string translateTableExpr(TranslateContext &ctx, const ObjectMeta &table, const Expr &e,
                               OType *type, const std::string &prefix)
{
    Translator tr(ctx);
    Scope scope;
    Source src = tr.tableSource(table, "", 0);
    // Column references are rebuilt from the prefix and the storage column, dropping the source
    // alias, so the expression can be evaluated against a row named by prefix.
    for (SrcCol &c : src.cols)
        c.sql = prefix + storageColumn(c.columnId);
    scope.sources.push_back(src);
    return tr.expr(e, scope, type);
}

namespace {
// 64 symbols; a symbol's place in the string is its 6-bit value.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
void put64(std::string &out, int64_t v, int digits)
{
    // Writes the given number of 6-bit digits, most significant first; bits above them are
    // dropped. put64(out, 70, 2) writes the symbols at places 1 and 6, since 70 is 1 * 64 + 6.
    for (int i = digits - 1; i >= 0; --i)
        out += kB64[(v >> (6 * i)) & 63];
}
} // namespace

std::string encodeRowid(int64_t objectId, int64_t rid)
{
    // Oracle's extended layout: object (6), file (3), block (6), row (3).
    std::string out;
    out.reserve(18);
    // The file field is always 4; the row key's bits above 16 go into the block field and its low
    // 16 bits into the row field, so a key of 0x10005 gives block 1 and row 5.
    put64(out, objectId, 6);
    put64(out, 4, 3);
    put64(out, rid >> 16, 6);
    put64(out, rid & 0xffff, 3);
    return out;
}

bool decodeRowid(std::string_view text, int64_t &objectId, int64_t &rid)
{
    // Only 18-character text can be a ROWID; any character outside the symbol set makes it
    // invalid.
    if (text.size() != 18)
        return false;
    int64_t v[4] = {0, 0, 0, 0};
    const int widths[4] = {6, 3, 6, 3};
    size_t p = 0;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < widths[k]; ++i) {
            const char *f = std::strchr(kB64, text[p++]);
            if (!f || !*f)
                return false;
            v[k] = v[k] * 64 + (f - kB64);
        }
    }
    objectId = v[0];
    // The file field is read and ignored; the row key is rebuilt from block and row, the reverse
    // of encodeRowid for keys that fit its fields.
    rid = (v[2] << 16) | v[3];
    return true;
}

} // namespace vxsim
