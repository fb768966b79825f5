#include "translator.h"

#include "tokenizer.h"

#include <algorithm>
#include <functional>
#include <map>

namespace vxsim {

using namespace sql;

namespace {

OraError errAt(int code, int offset, const std::vector<std::string> &args = {})
{
    OraError e = oraError(code, args);
    e.parseOffset = offset;
    return e;
}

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

OType numType(int precision = 0, int scale = -127)
{
    OType t;
    t.code = kNumber;
    t.size = 22;
    t.precision = precision;
    t.scale = scale;
    return t;
}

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
    std::string name;
    std::string sql; // expression to use
    OType type;
    int columnId = 0;
};

struct Source
{
    std::string alias; // name used for qualification
    std::string owner; // schema of a named table
    std::string sqlAlias;
    std::string fromSql; // "T12 AS s1" or "(...) AS s1"
    int64_t objectId = 0; // named table
    bool isTable = false;
    std::vector<SrcCol> cols;
    bool outer = false; // outer-joined through (+)
};

struct Scope
{
    std::vector<Source> sources;
    Scope *parent = nullptr;
    bool aggregateAllowed = true;
};

class Translator
{
public:
    explicit Translator(TranslateContext &ctx) : m_ctx(ctx) {}

    struct QueryOut
    {
        std::string sql;
        std::vector<OutColumn> cols;
        int hidden = 0;
    };

    QueryOut query(const Query &q, Scope *parent, bool topLevel);
    std::string expr(const Expr &e, Scope &s, OType *type = nullptr);
    std::string convert(const std::string &sql, const OType &from, const OType &to);
    Source tableSource(const ObjectMeta &o, const std::string &alias, int offset);
    std::string bindRef(const Expr &e);

    int m_aliasCounter = 0;
    int m_viewDepth = 0;
    TranslateContext &m_ctx;

private:
    QueryOut core(const SelectCore &c, Scope *parent, bool hiddenAllowed, const Query *orderOwner);
    void addFrom(const TableRef &t, Scope &scope, std::string &fromSql, bool first);
    Source sourceFor(const TableRef &t, Scope &scope);
    std::string column(const Expr &e, Scope &s, OType *type);
    std::string func(const Expr &e, Scope &s, OType *type);
    std::string compare(const std::string &op, const Expr &a, const Expr &b, Scope &s);
    std::string compareSql(const std::string &op, std::string as, OType at, std::string bs, OType bt);
    std::string arith(const Expr &e, Scope &s, OType *type);
};

std::string Translator::bindRef(const Expr &e)
{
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
        src.isTable = true;
        src.objectId = o.id;
        src.fromSql = "T" + std::to_string(o.id) + " AS " + src.sqlAlias;
        for (const ColumnMeta &c : o.columns)
            src.cols.push_back({c.name, src.sqlAlias + ".C" + std::to_string(c.id), typeOfColumn(c), c.id});
        return src;
    }
    // A view is expanded in place as an inline view over its stored text.
    if (m_viewDepth > 30)
        throw errAt(1731, offset);
    ++m_viewDepth;
    StatementPtr parsed;
    try {
        parsed = parseStatement("SELECT * FROM (" + o.viewText + ")");
    } catch (const OraError &) {
        throw errAt(4063, offset, {"view \"" + o.owner + "\".\"" + o.name + "\""});
    }
    // The view's text resolves names in the view owner's schema.
    TranslateContext ownerCtx = m_ctx;
    ownerCtx.user = o.owner;
    ownerCtx.privileges = m_ctx.catalog->privileges(o.owner);
    Translator inner(ownerCtx);
    inner.m_aliasCounter = m_aliasCounter + 1000;
    inner.m_viewDepth = m_viewDepth;
    QueryOut q;
    try {
        q = inner.query(*parsed->query->core->from[0]->subquery, nullptr, false);
    } catch (const OraError &e) {
        if (e.code() == 1036)
            throw;
        throw errAt(4063, offset, {"view \"" + o.owner + "\".\"" + o.name + "\""});
    }
    m_aliasCounter = inner.m_aliasCounter;
    --m_viewDepth;
    src.fromSql = "(" + q.sql + ") AS " + src.sqlAlias;
    for (size_t i = 0; i < q.cols.size(); ++i) {
        std::string name = i < o.columns.size() ? o.columns[i].name : q.cols[i].info.name;
        OType t;
        t.code = q.cols[i].info.type;
        t.size = q.cols[i].info.size;
        t.precision = q.cols[i].info.precision;
        t.scale = q.cols[i].info.scale;
        t.nullable = q.cols[i].info.nullable;
        src.cols.push_back({name, src.sqlAlias + ".C" + std::to_string(i + 1), t, int(i + 1)});
    }
    return src;
}

Source Translator::sourceFor(const TableRef &t, Scope &scope)
{
    if (t.subquery) {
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
            src.cols.push_back({q.cols[i].info.name, src.sqlAlias + ".C" + std::to_string(i + 1), ty, int(i + 1)});
        }
        return src;
    }
    const ObjectMeta o = resolveObject(m_ctx, t.name);
    if (o.type != "TABLE" && o.type != "VIEW")
        throw errAt(942, t.name.offset());
    return tableSource(o, t.alias, t.offset);
}

void Translator::addFrom(const TableRef &t, Scope &scope, std::string &fromSql, bool first)
{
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
        scope.sources.push_back(std::move(r));
        if (j.on) {
            fromSql += " ON " + expr(*j.on, scope);
        } else if (!j.usingCols.empty()) {
            std::string cond;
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
    if (e.kind == ExprKind::Binary && e.op == "AND") {
        conjuncts(*e.args[0], out);
        conjuncts(*e.args[1], out);
    } else {
        out.push_back(&e);
    }
}

void outerMarks(const Expr &e, std::vector<const Expr *> &out)
{
    if (e.kind == ExprKind::Column && e.outerJoin)
        out.push_back(&e);
    for (const ExprPtr &a : e.args)
        if (a)
            outerMarks(*a, out);
}

Translator::QueryOut Translator::core(const SelectCore &c, Scope *parent, bool hiddenAllowed, const Query *orderOwner)
{
    Scope scope;
    scope.parent = parent;
    // FROM: sources first, so that select items and WHERE can resolve against them.
    std::vector<const Expr *> where;
    if (c.where)
        conjuncts(*c.where, where);

    // Comma-joined sources in order; (+) conditions turn a source into a LEFT JOIN.
    std::vector<std::string> pieces;
    for (size_t i = 0; i < c.from.size(); ++i) {
        std::string piece;
        const size_t before = scope.sources.size();
        addFrom(*c.from[i], scope, piece, true);
        (void)before;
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
    std::string fromSql;
    if (outerConds.empty()) {
        for (size_t i = 0; i < pieces.size(); ++i)
            fromSql += (i ? ", " : "") + pieces[i];
    } else {
        // Sources are 1:1 with pieces only when no ANSI joins hang off them.
        bool simple = scope.sources.size() == pieces.size();
        if (!simple)
            throw errAt(25156, c.offset);
        bool firstInner = true;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (outerConds.count(i))
                continue;
            fromSql += (firstInner ? "" : ", ") + pieces[i];
            firstInner = false;
        }
        if (firstInner)
            throw errAt(1416, c.offset);
        for (size_t i = 0; i < pieces.size(); ++i) {
            auto it = outerConds.find(i);
            if (it == outerConds.end())
                continue;
            std::string on;
            for (const Expr *w : it->second)
                on += (on.empty() ? "" : " AND ") + std::string("(") + expr(*w, scope) + ")";
            fromSql += " LEFT JOIN " + pieces[i] + " ON " + on;
            for (SrcCol &col : scope.sources[i].cols)
                col.type.nullable = true;
        }
    }

    QueryOut out;
    std::string items;
    int n = 0;
    std::vector<std::string> hidden;
    auto addItem = [&](const std::string &sql, const OType &t, const std::string &name, int lobObj, int lobCol,
                       const std::string &ridSql) {
        OutColumn oc;
        oc.info.name = name;
        oc.info.type = t.code == 0 ? kVarchar2 : t.code;
        oc.info.size = t.code == 0 ? 4000 : t.size;
        oc.info.precision = t.precision;
        oc.info.scale = t.scale;
        oc.info.nullable = t.nullable;
        switch (oc.info.type) {
        case kNumber: oc.info.dispSize = 22; break;
        case kDate: oc.info.dispSize = 9; break;
        case kRowid: oc.info.dispSize = 18; break;
        case kRaw: oc.info.dispSize = oc.info.size * 2; break;
        default: oc.info.dispSize = oc.info.size; break;
        }
        if (!items.empty())
            items += ", ";
        items += sql + " AS C" + std::to_string(++n);
        if (lobObj && hiddenAllowed) {
            oc.lobObject = lobObj;
            oc.lobColumn = lobCol;
            oc.ridIndex = int(hidden.size()); // fixed up below
            hidden.push_back(ridSql);
        }
        out.cols.push_back(std::move(oc));
    };
    for (const SelectItem &it : c.items) {
        if (it.star) {
            bool any = false;
            for (const Source &src : scope.sources) {
                if (!it.starQualifier.parts.empty()) {
                    const Name &q = it.starQualifier;
                    if (src.alias != q.parts.back() || (q.parts.size() == 2 && src.owner != q.parts[0]))
                        continue;
                }
                any = true;
                for (const SrcCol &col : src.cols) {
                    const bool lob = src.isTable && (col.type.code == kClob || col.type.code == kBlob);
                    addItem(col.sql, col.type, col.name, lob ? int(src.objectId) : 0, col.columnId,
                            src.sqlAlias + ".RID");
                }
            }
            if (!any)
                throw errAt(904, it.starQualifier.offset(), {quotedName(it.starQualifier)});
            continue;
        }
        OType t;
        std::string sql = expr(*it.expr, scope, &t);
        std::string name;
        if (it.hasAlias)
            name = it.alias;
        else if (it.expr->kind == ExprKind::Column)
            name = it.expr->name.parts.back();
        else
            name = headingText(it.sourceText);
        if (name.size() > 30 && !it.hasAlias)
            name = name.substr(0, 30);
        int lobObj = 0, lobCol = 0;
        std::string ridSql;
        if (it.expr->kind == ExprKind::Column && (t.code == kClob || t.code == kBlob)) {
            // Find the table source of the column for a real locator.
            for (const Source &src : scope.sources)
                for (const SrcCol &col : src.cols)
                    if (src.isTable && col.sql == sql) {
                        lobObj = int(src.objectId);
                        lobCol = col.columnId;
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

    std::string sql = "SELECT ";
    if (c.distinct)
        sql += "DISTINCT ";
    sql += items + " FROM " + fromSql;
    std::string cond;
    for (const Expr *w : plainWhere)
        cond += (cond.empty() ? "" : " AND ") + std::string("(") + expr(*w, scope) + ")";
    if (!cond.empty())
        sql += " WHERE " + cond;
    if (!c.groupBy.empty()) {
        sql += " GROUP BY ";
        for (size_t i = 0; i < c.groupBy.size(); ++i)
            sql += (i ? ", " : "") + expr(*c.groupBy[i], scope);
    }
    if (c.having)
        sql += " HAVING " + expr(*c.having, scope);
