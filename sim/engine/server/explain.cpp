// EXPLAIN PLAN: a plausible plan tree for a statement (its tables, the indexes its
// equality conditions can use, joins, sorts) written into the user's plan table.
#include "server/session.h"

#include <algorithm>

namespace vxsim {

namespace {

using namespace sql;

// One operation of the plan tree. Cost, cardinality and bytes start at 1, 1 and 0, so a node
// nobody fills still shows a cost of 1; the INSERT STATEMENT root of an INSERT ... VALUES is one.
// Children keep their order, and that order becomes their POSITION.
struct PlanNode
{
    // These texts fill OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME and OBJECT_TYPE. An empty one
    // is written as NULL.
    std::string operation, options, owner, name, objectType;
    int64_t cost = 1, cardinality = 1, bytes = 0;
    std::vector<PlanNode> children;
};

// Builds plan trees bottom-up from the parsed statement. Names are resolved through the
// translation context. Row counts, statistics and indexes are read with plain queries on the given
// connection.
class Planner
{
public:
    Planner(TranslateContext &ctx, sqlite3 *db) : m_ctx(ctx), m_db(db) {}

    // Set operations plan both sides recursively. The ORDER BY sort and then the FOR UPDATE node
    // are wrapped around whatever body results, so FOR UPDATE is always the outermost node of a
    // query.
    PlanNode query(const Query &q)
    {
        PlanNode body;
        if (q.op != SetOp::None) {
            PlanNode l = query(*q.left), r = query(*q.right);
            // The final branch also takes SetOp::Union. Its duplicate removal is added just below
            // as a SORT UNIQUE over the UNION-ALL.
            const char *op = q.op == SetOp::UnionAll    ? "UNION-ALL"
                             : q.op == SetOp::Minus     ? "MINUS"
                             : q.op == SetOp::Intersect ? "INTERSECTION"
                                                        : "UNION-ALL";
            // Figures add up: a left side of cost 3 and 10 rows with a right side of cost 4 and 5
            // rows gives cost 7 and 15 rows. A UNION wraps that and costs 8.
            body = combine(op, "", {std::move(l), std::move(r)});
            if (q.op == SetOp::Union)
                body = wrap("SORT", "UNIQUE", std::move(body));
        } else {
            body = core(*q.core);
        }
        if (!q.orderBy.empty())
            body = wrap("SORT", "ORDER BY", std::move(body));
        if (q.forUpdate)
            body = wrap("FOR UPDATE", "", std::move(body));
        return body;
    }

    // The access path of one table for a statement's WHERE clause.
    PlanNode tableAccess(const ObjectMeta &o, const std::string &alias, const Expr *where,
                         bool onlySource)
    {
        // Anything but a table gets a fixed VIEW node (cost 2, 10 rows, 1000 bytes). Its
        // definition is never looked at.
        if (o.type != "TABLE") {
            PlanNode v;
            v.operation = "VIEW";
            v.owner = o.owner;
            v.name = o.name;
            v.objectType = "VIEW";
            v.cost = 2;
            v.cardinality = 10;
            v.bytes = 1000;
            return v;
        }
        // Without any figures, a table has 0 rows of 100 bytes.
        int64_t rows = 0, rowLen = 100;
        {
            Stmt st(m_db, "SELECT num_rows, avg_row_len FROM vx_table WHERE object_id=?1");
            st.bind(1, o.id);
            // Gathered statistics win when num_rows is set. An average row length of 0 or less is
            // raised to 1, so the byte figures never vanish.
            if (st.step() && !st.isNull(0)) {
                rows = st.i64(0);
                rowLen = st.isNull(1) ? 100 : std::max<int64_t>(1, st.i64(1));
            } else {
                Stmt seg(m_db, "SELECT segment FROM vx_table WHERE object_id=?1");
                seg.bind(1, o.id);
                // Without statistics the storage table is counted, unless the segment column says
                // NO; then the row count stays 0.
                if (seg.step() && seg.str(0) != "NO") {
                    Stmt n(m_db, "SELECT COUNT(*) FROM " + storageTable(o.id));
                    rows = n.step() ? n.i64(0) : 0;
                }
            }
        }
        // Columns compared for equality with something else.
        std::set<int> equal;
        std::vector<const Expr *> terms;
        // Only the top-level AND chain is split. An OR, or any other form, stays one term and, not
        // being an "=", adds no column.
        if (where)
            conjuncts(*where, terms);
        for (const Expr *t : terms) {
            if (t->kind != ExprKind::Binary || t->op != "=")
                continue;
            // Both sides are looked at. So a join condition E.DEPTNO = D.DEPTNO can mark DEPTNO
            // for E and for D, each when its own table is planned.
            for (const ExprPtr &side : t->args) {
                if (side->kind != ExprKind::Column || side->name.parts.empty())
                    continue;
                const Name &n = side->name;
                // A qualified column counts only when its qualifier, the part just before the
                // column name, is this table's alias or name.
                if (n.parts.size() >= 2 && n.parts[n.parts.size() - 2] != alias &&
                    n.parts[n.parts.size() - 2] != o.name)
                    continue;
                if (n.parts.size() == 1 && !onlySource && !o.column(n.last()))
                    continue;
                // Columns are kept by id, the same form the index column rows below are compared
                // in.
                if (const ColumnMeta *c = o.column(n.last()))
                    equal.insert(c->id);
            }
        }
        // The index whose leading columns the conditions cover best.
        int64_t bestIndex = 0;
        size_t bestCovered = 0;
        bool bestUnique = false;
        std::string bestName, bestOwner;
        // Indexes come ordered by name, and a later one replaces the best only when strictly
        // better. So among equal candidates the first by name wins.
        Stmt ix(
            m_db,
            "SELECT i.object_id, i.uniqueness, o.name, o.owner FROM vx_index i JOIN vx_object o ON "
            "o.object_id = i.object_id WHERE i.table_id=?1 ORDER BY o.name");
        ix.bind(1, o.id);
        while (ix.step()) {
            Stmt cols(m_db, "SELECT column_id, expression FROM vx_ind_column WHERE index_id=?1 "
                            "ORDER BY position");
            cols.bind(1, ix.i64(0));
            size_t covered = 0, total = 0;
            bool prefix = true;
            // covered counts the leading run of index columns, by position, that are plain columns
            // with an equality condition. The first gap or expression column ends the run, while
            // total still counts every column.
            while (cols.step()) {
                ++total;
                if (prefix && cols.isNull(1) && equal.count(int(cols.i64(0))))
                    ++covered;
                else
                    prefix = false;
            }
            // An index is treated as unique only when all its columns are covered. A unique index
            // on (A, B) with only A = 1 gives covered 1 of 2, and so a RANGE SCAN.
            const bool unique = ix.str(1) == "UNIQUE" && covered == total;
            // At least one leading column must be covered, since bestCovered starts at 0. On a
            // tie, a unique index displaces a non-unique one.
            if (covered > bestCovered ||
                (covered == bestCovered && covered && unique && !bestUnique)) {
                bestIndex = ix.i64(0);
                bestCovered = covered;
                bestUnique = unique;
                bestName = ix.str(2);
                bestOwner = ix.str(3);
            }
        }
        PlanNode access;
        access.operation = "TABLE ACCESS";
        access.owner = o.owner;
        access.name = o.name;
        access.objectType = "TABLE";
        if (!bestIndex) {
            access.options = "FULL";
            // Example: 10000 rows of 100 bytes with a WHERE clause give 10000 / 20 + 1 = 501 rows
            // and a cost of 1000000 / 8192 + 2 = 124. Without WHERE, all 10000 rows are expected.
            // Both figures have floors: 1 row and a cost of 2.
            access.cardinality = std::max<int64_t>(1, where ? rows / 20 + 1 : rows);
            access.cost = std::max<int64_t>(2, rows * rowLen / 8192 + 2);
        } else {
            PlanNode index;
            index.operation = "INDEX";
            index.options = bestUnique ? "UNIQUE SCAN" : "RANGE SCAN";
            index.owner = bestOwner;
            index.name = bestName;
            index.objectType = bestUnique ? "INDEX (UNIQUE)" : "INDEX";
            // A unique scan finds one row at cost 1. A range scan on 10000 rows expects 1000 rows
            // at cost 1 + 1000 / 100 = 11, and the table access above it costs one more, 12.
            index.cardinality = bestUnique ? 1 : std::max<int64_t>(1, rows / 10);
            index.cost = bestUnique ? 1 : 1 + index.cardinality / 100;
            index.bytes = 0;
            access.options = "BY INDEX ROWID";
            access.cardinality = index.cardinality;
            access.cost = index.cost + 1;
            access.children.push_back(std::move(index));
        }
        // Bytes follow from the rows expected: 501 rows of 100 bytes are 50100 bytes.
        access.bytes = access.cardinality * rowLen;
        return access;
    }

private:
    TranslateContext &m_ctx;
    sqlite3 *m_db;

    // Flattens nested ANDs into their operands in left-to-right order. Each AND is read as having
    // exactly two arguments.
    static void conjuncts(const Expr &e, std::vector<const Expr *> &out)
    {
        if (e.kind == ExprKind::Binary && e.op == "AND") {
            conjuncts(*e.args[0], out);
            conjuncts(*e.args[1], out);
        } else {
            out.push_back(&e);
        }
    }

    // Puts one node over child, at one more cost. An AGGREGATE collapses the rows to a single one
    // of 13 bytes; anything else passes the child's rows and bytes through.
    static PlanNode wrap(const std::string &op, const std::string &options, PlanNode child)
    {
        PlanNode n;
        n.operation = op;
        n.options = options;
        n.cost = child.cost + 1;
        n.cardinality = options == "AGGREGATE" ? 1 : child.cardinality;
        n.bytes = options == "AGGREGATE" ? 13 : child.bytes;
        n.children.push_back(std::move(child));
        return n;
    }

    // Sums the children's figures starting from zero. With no children, as for the join nodes
    // built in core, everything stays 0 until the caller sets it.
    static PlanNode combine(const std::string &op, const std::string &options,
                            std::vector<PlanNode> children)
    {
        PlanNode n;
        n.operation = op;
        n.options = options;
        n.cost = 0;
        n.cardinality = 0;
        for (const PlanNode &c : children) {
            n.cost += c.cost;
            n.cardinality += c.cardinality;
            n.bytes += c.bytes;
        }
        n.children = std::move(children);
        return n;
    }

    PlanNode source(const TableRef &t, const Expr *where, bool onlySource)
    {
        // A subquery in FROM becomes a VIEW over its own plan, with the same figures and no owner
        // or name.
        if (t.subquery) {
            PlanNode v;
            v.operation = "VIEW";
            PlanNode inner = query(*t.subquery);
            v.cost = inner.cost;
            v.cardinality = inner.cardinality;
            v.bytes = inner.bytes;
            v.children.push_back(std::move(inner));
            return v;
        }
        const ObjectMeta o = resolveObject(m_ctx, t.name);
        return tableAccess(o, t.alias, where, onlySource);
    }

    // Sources are planned in FROM order, each table followed by its joins, then folded into a
    // left-deep chain of NESTED LOOPS. CONNECT BY, grouping or aggregation, and DISTINCT are then
    // wrapped on top in that order.
    PlanNode core(const SelectCore &c)
    {
        std::vector<PlanNode> sources;
        // Only a lone table without joins is treated as the statement's only source.
        const bool single = c.from.size() == 1 && c.from[0]->joins.empty();
        for (const auto &t : c.from) {
            // A FROM table uses the WHERE clause. A joined table uses its ON condition, or WHERE
            // when it has none.
            sources.push_back(source(*t, c.where.get(), single));
            for (const TableRef::Join &j : t->joins)
                sources.push_back(source(*j.right, j.on ? j.on.get() : c.where.get(), false));
        }
        PlanNode body = std::move(sources.front());
        for (size_t i = 1; i < sources.size(); ++i) {
            PlanNode join = combine("NESTED LOOPS", "", {});
            // The inner side runs once per outer row. An outer cost of 124 with 501 rows over an
            // inner cost of 2 gives 124 + 501 * 2 = 1126. The row count is the larger of the two.
            join.cost = body.cost + body.cardinality * sources[i].cost;
            join.cardinality =
                std::max<int64_t>(1, std::max(body.cardinality, sources[i].cardinality));
            join.bytes = body.bytes + sources[i].bytes;
            join.children.push_back(std::move(body));
            join.children.push_back(std::move(sources[i]));
            body = std::move(join);
        }
        if (c.connectBy)
            body = wrap("CONNECT BY", "WITH FILTERING", std::move(body));
        bool aggregate = false;
        for (const SelectItem &i : c.items) {
            // Only select items that are themselves a call count here. The function is known by
            // the last part of its name.
            if (!i.expr || i.expr->kind != ExprKind::Func || i.expr->name.parts.empty())
                continue;
            const std::string &f = i.expr->name.last();
            aggregate =
                aggregate || f == "COUNT" || f == "SUM" || f == "MIN" || f == "MAX" || f == "AVG";
        }
        // GROUP BY takes precedence. An aggregate without it becomes SORT AGGREGATE, a single row.
        if (!c.groupBy.empty())
            body = wrap("SORT", "GROUP BY", std::move(body));
        else if (aggregate)
            body = wrap("SORT", "AGGREGATE", std::move(body));
        if (c.distinct)
            body = wrap("SORT", "UNIQUE", std::move(body));
        return body;
    }
};

// One plan table row: the node it shows, its id, its parent's id and its 1-based place among its
// siblings. The pointer is into the tree, which must outlive the rows.
struct Row
{
    const PlanNode *node;
    int id, parent, position;
};

// Numbers nodes in preorder, the id being the index in out. A SELECT STATEMENT over TABLE ACCESS
// BY INDEX ROWID over INDEX gives ids 0, 1, 2 with parents -1, 0, 1.
void flatten(const PlanNode &n, int parent, int position, std::vector<Row> &out)
{
    const int id = int(out.size());
    out.push_back({&n, id, parent, position});
    for (size_t i = 0; i < n.children.size(); ++i)
        flatten(n.children[i], id, int(i + 1), out);
}

} // namespace

// Plans the statement under EXPLAIN and writes each node as one row of the plan table, through the
// session's ordinary DML executor.
void SessionImpl::explainPlan(StatementImpl &st, const sql::Statement &s)
{
    TranslateContext &ctx = context();
    // This is the statement being explained; at() throws when there is none.
    const sql::Statement &body = *s.body.at(0);
    // The plan table must exist and take rows from this user.
    sql::Name target = s.target;
    if (target.parts.empty()) {
        target.parts = {"PLAN_TABLE"};
        // Errors about the default table point at the EXPLAIN statement itself.
        target.offsets = {s.offset};
    }
    ObjectMeta table;
    try {
        table = resolveObject(ctx, target, "INSERT");
    } catch (const OraError &e) {
        // Only when no INTO table was named does a missing PLAN_TABLE give ORA-2402 instead of
        // ORA-942.
        if (e.code() == 942 && s.target.parts.empty())
            throw oraError(2402);
        throw;
    }
    // The target must be a table; a view or any other object gets ORA-942.
    if (table.type != "TABLE")
        throw oraError(942);

    Planner planner(ctx, m_conn);
    PlanNode root;
    using T = StmtType;
    if (body.type == T::Select) {
        PlanNode q = planner.query(*body.query);
        root.operation = "SELECT STATEMENT";
        root.cost = q.cost;
        root.cardinality = q.cardinality;
        root.bytes = q.bytes;
        root.children.push_back(std::move(q));
    } else {
        // The target is resolved asking for the privilege the explained statement itself would
        // need.
        const ObjectMeta o = resolveObject(ctx, body.target,
                                           body.type == T::Insert   ? "INSERT"
                                           : body.type == T::Update ? "UPDATE"
                                                                    : "DELETE");
        root.operation = body.type == T::Insert   ? "INSERT STATEMENT"
                         : body.type == T::Update ? "UPDATE STATEMENT"
                                                  : "DELETE STATEMENT";
        // INSERT ... VALUES has no child and keeps the root's default figures. INSERT ... SELECT
        // shows the query's plan.
        if (body.type == T::Insert) {
            if (body.query)
                root.children.push_back(planner.query(*body.query));
        } else {
            PlanNode op;
            op.operation = body.type == T::Update ? "UPDATE" : "DELETE";
            op.owner = o.owner;
            op.name = o.name;
            // The one table of an UPDATE or DELETE is planned as its only source, with its alias
            // qualifying the WHERE columns.
            PlanNode access = planner.tableAccess(o, body.targetAlias, body.where.get(), true);
            op.cost = access.cost;
            op.cardinality = access.cardinality;
            op.bytes = access.bytes;
            op.children.push_back(std::move(access));
            root.children.push_back(std::move(op));
        }
        // There is at most one child, and the root takes over its figures.
        for (const PlanNode &c : root.children) {
            root.cost = c.cost;
            root.cardinality = c.cardinality;
            root.bytes = c.bytes;
        }
    }
    std::vector<Row> rows;
    flatten(root, -1, 0, rows);

    // Only the plan table's own columns are filled (older layouts lack some).
    const std::string now = nowText();
    const std::vector<std::string> wanted = {
        "STATEMENT_ID", "TIMESTAMP",   "OPERATION",   "OPTIONS", "OBJECT_OWNER",
        "OBJECT_NAME",  "OBJECT_TYPE", "OPTIMIZER",   "ID",      "PARENT_ID",
        "POSITION",     "COST",        "CARDINALITY", "BYTES",   "OBJECT_INSTANCE"};
    // Only the wanted columns the plan table really has are filled. With none of them, no row is
    // written at all.
    std::vector<std::string> present;
    for (const std::string &c : wanted)
        if (table.column(c))
            present.push_back(c);
    if (present.empty())
        return;
    // Counts TABLE nodes across the whole plan in preorder: 1, 2 and so on. It advances only when
    // OBJECT_INSTANCE is one of the filled columns.
    int instance = 0;
    for (const Row &r : rows) {
        const PlanNode &n = *r.node;
        auto value = [&](const std::string &c) -> std::string {
            auto text = [](const std::string &v) {
                // An empty text becomes NULL; any other becomes a quoted literal.
                return v.empty() ? std::string("NULL") : sqlQuote(v);
            };
            if (c == "STATEMENT_ID")
                return text(s.savepoint);
            if (c == "TIMESTAMP")
                return "TO_DATE(" + sqlQuote(now) + ", 'YYYY-MM-DD HH24:MI:SS')";
            if (c == "OPERATION")
                return text(n.operation);
            if (c == "OPTIONS")
                return text(n.options);
            if (c == "OBJECT_OWNER")
                return text(n.owner);
            if (c == "OBJECT_NAME")
                return text(n.name);
            if (c == "OBJECT_TYPE")
                return text(n.objectType);
            if (c == "OPTIMIZER")
                return r.id == 0         ? std::string("'CHOOSE'")
                       : n.owner.empty() ? "NULL"
                                         : "'ANALYZED'";
            if (c == "ID")
                return std::to_string(r.id);
            if (c == "PARENT_ID")
                return r.parent < 0 ? std::string("NULL") : std::to_string(r.parent);
            // Row 0 carries the statement's cost as its position.
            if (c == "POSITION")
                return std::to_string(r.id == 0 ? n.cost : r.position);
            if (c == "COST")
                return std::to_string(n.cost);
            if (c == "CARDINALITY")
                return std::to_string(n.cardinality);
            if (c == "BYTES")
                return std::to_string(n.bytes);
            if (c == "OBJECT_INSTANCE")
                return n.objectType == "TABLE" ? std::to_string(++instance) : std::string("NULL");
            return "NULL";
        };
        std::string cols, vals;
        for (const std::string &c : present) {
            cols += (cols.empty() ? "" : ", ") + c;
            vals += (vals.empty() ? "" : ", ") + value(c);
        }
        // Each row is a generated INSERT, parsed and run like a user's, with owner and table name
        // quoted as identifiers.
        StatementPtr insert =
            parseStatement("INSERT INTO " + quoteIdent(table.owner) + "." + quoteIdent(table.name) +
                           " (" + cols + ") VALUES (" + vals + ")");
        Translation tr;
        m_dml->run(st, *insert, tr);
    }
    // EXPLAIN itself reports no rows processed, rather than the count of the last insert.
    st.m_rowCount = 0;
}

} // namespace vxsim
