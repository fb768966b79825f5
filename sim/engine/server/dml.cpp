// DML of a session: INSERT, UPDATE and DELETE with their statement savepoint, triggers
// and the checks that run after them.
#include "server/dml.h"

#include "server/session.h"

namespace vxsim {

DmlExecutor::DmlExecutor(SessionImpl &session)
    : m_session(session), m_conn(session.conn()), m_catalog(session.catalog()), m_db(&session.db())
{
}

void DmlExecutor::finalize()
{
    for (sqlite3_stmt *&st : m_savepointStatements) {
        sqlite3_finalize(st);
        st = nullptr;
    }
}

void DmlExecutor::run(StatementImpl &st, const sql::Statement &s, Translation &tr)
{
    // Names and privileges are checked before the statement takes the write lock.
    // The statement's own DML stays prepared across executions (array DML).
    const bool cached = &s == st.m_ast.get();
    const int64_t gen = m_db->ddlGeneration.load();
    // A statement that translated before targets no view with INSTEAD OF triggers.
    const bool translated = cached && st.m_st && st.m_generation == gen && st.m_stConn == m_conn;
    if (!translated && m_session.units().insteadOf(st, s))
        return;
    sqlite3_stmt *q = prepare(st, s, tr, cached, gen);
    auto release = [&]() {
        if (cached)
            sqlite3_reset(q);
        else
            sqlite3_finalize(q);
        q = nullptr;
    };
    const bool startsTxn = !m_session.inTransaction();
    try {
        m_session.beginWrite(false);
    } catch (...) {
        release();
        throw;
    }
    // A failing SQLite statement undoes its own changes; the savepoint is for the checks
    // that run after it. Inside a PL/SQL block, whose own savepoint guards the call, a
    // statement without such checks goes without.
    const std::unique_ptr<StatementTriggers> triggers =
        m_session.units().statementTriggers(s, tr.targetObject);
    // Statements of a row trigger run while the triggering statement is in progress,
    // where SQLite opens no savepoint: that statement's own undoes them.
    const bool savepoint = !(st.m_embedded && tr.postChecks.empty() && !triggers->any()) &&
                           !m_session.units().inRowTrigger();
    if (savepoint)
        runSavepoint(0);
    try {
        triggers->fire(true);
        int rc;
        st.bindAll(q);
        int64_t rows = 0;
        bool first = true;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            ++rows;
            if (first) {
                readInto(st, s, tr, q);
                first = false;
            }
        }
        if (rc != SQLITE_DONE)
            throw error(rc);
        if (s.returning.empty())
            rows = sqlite3_changes64(m_conn);
        release();
        for (const Translation::PostCheck &pc : tr.postChecks) {
            Stmt check(m_conn, pc.sql);
            if (check.step())
                throw oraError(pc.code, {pc.constraint});
        }
        triggers->fire(false);
        if (savepoint)
            runSavepoint(1);
        st.m_rowCount = rows;
        // Each changed row costs a current-mode get and its undo and redo.
        m_session.addStat(Stat::RowsProcessed, rows);
        m_session.addStat(Stat::DbBlockGets, 1 + rows);
        m_session.addStat(Stat::ConsistentGets, 1);
        m_session.addStat(Stat::RedoSize, rows * 200);
    } catch (...) {
        if (q)
            release();
        for (int which : {2, 1}) {
            try {
                if (savepoint)
                    runSavepoint(which);
            } catch (const OraError &) {
            }
        }
        // A transaction that only held the failed statement holds no locks afterwards.
        if (startsTxn)
            m_session.dropEmptyTransaction();
        throw;
    }
}

// The statement's SQLite statement: translated and prepared again unless the one kept
// with it is still good.
sqlite3_stmt *DmlExecutor::prepare(StatementImpl &st, const sql::Statement &s, Translation &tr,
                                   bool cached, int64_t gen)
{
    sqlite3 *const conn = m_session.conn();
    if (cached && st.m_st && st.m_generation == gen && st.m_stConn == conn)
        return st.m_st;
    sqlite3_stmt *q = nullptr;
    tr = m_session.translate(st.m_binds, st.outerNames(), [&](TranslateContext &ctx) {
        if (s.type == sql::StmtType::Insert)
            return translateInsert(ctx, s);
        if (s.type == sql::StmtType::Update)
            return translateUpdate(ctx, s);
        return translateDelete(ctx, s);
    });
    const int rc = sqlite3_prepare_v3(m_conn, tr.sql.c_str(), int(tr.sql.size()),
                                      cached ? SQLITE_PREPARE_PERSISTENT : 0, &q, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(m_conn, rc);
    if (cached) {
        if (st.m_st)
            sqlite3_finalize(st.m_st);
        st.m_st = q;
        st.m_stConn = m_conn;
        st.m_generation = gen;
    }
    return q;
}

// RETURNING ... INTO: the first row's values become the OUT values of the binds named.
void DmlExecutor::readInto(StatementImpl &st, const sql::Statement &s, const Translation &tr,
                           sqlite3_stmt *q)
{
    for (size_t i = 0; i < s.into.size(); ++i) {
        Value v;
        const int col = int(i);
        switch (sqlite3_column_type(q, col)) {
        case SQLITE_INTEGER:
            v = Value::integer(sqlite3_column_int64(q, col));
            break;
        case SQLITE_FLOAT:
            v = Value::real(sqlite3_column_double(q, col));
            break;
        case SQLITE_TEXT: {
            std::string t(reinterpret_cast<const char *>(sqlite3_column_text(q, col)),
                          size_t(sqlite3_column_bytes(q, col)));
            const int ot = i < tr.returningTypes.size() ? tr.returningTypes[i].code : kVarchar2;
            v = ot == kDate ? Value::date(t) : Value::text(t);
            if (ot == kNumber)
                v.kind = Value::Decimal;
            break;
        }
        case SQLITE_BLOB:
            v = Value::bytes(std::string(static_cast<const char *>(sqlite3_column_blob(q, col)),
                                         size_t(sqlite3_column_bytes(q, col))));
            break;
        default:
            break;
        }
        // Find the bind index of the INTO target.
        const sql::Expr &b = *s.into[i];
        for (size_t k = 0; k < st.m_binds.size(); ++k)
            if (st.m_binds[k].name == b.text && st.m_binds[k].quoted == b.quoted)
                st.m_out[k] = v;
    }
}

void DmlExecutor::runSavepoint(int which)
{
    // Every DML statement sets and releases its savepoint: kept prepared, as parsing
    // them each time costs as much as a short statement itself.
    static const char *const texts[] = {"SAVEPOINT vx_stmt", "RELEASE vx_stmt",
                                        "ROLLBACK TO vx_stmt"};
    sqlite3_stmt *&st = m_savepointStatements[size_t(which)];
    if (!st) {
        const int rc =
            sqlite3_prepare_v3(m_conn, texts[which], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK)
            throw sqliteError(m_conn, rc);
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        throw sqliteError(m_conn, rc);
}

OraError DmlExecutor::error(int rc)
{
    // A unique index's failure names the storage table and columns: map them back
    // to the constraint (or unique index) that owns them.
    const int ext = sqlite3_extended_errcode(m_conn);
    if (ext != SQLITE_CONSTRAINT_UNIQUE && ext != SQLITE_CONSTRAINT_PRIMARYKEY)
        return sqliteError(m_conn, rc);
    const std::string msg = sqlite3_errmsg(m_conn);
    const size_t colon = msg.find(": ");
    if (colon == std::string::npos)
        return sqliteError(m_conn, rc);
    int64_t table = 0;
    std::vector<int> cols;
    size_t p = colon + 2;
    while (p < msg.size()) {
        size_t e = msg.find(", ", p);
        if (e == std::string::npos)
            e = msg.size();
        const std::string item = msg.substr(p, e - p); // T12.C3
        const size_t dot = item.find('.');
        if (dot != std::string::npos && item.size() > dot + 2) {
            table = std::atoll(item.c_str() + 1);
            cols.push_back(std::atoi(item.c_str() + dot + 2));
        }
        p = e + 2;
    }
    try {
        for (const ConstraintMeta &c : m_catalog.constraints(table))
            if ((c.type == 'P' || c.type == 'U') && c.columns == cols)
                return oraError(1, {c.owner + "." + c.name});
        Stmt ix(m_conn, "SELECT o.owner, o.name, i.object_id FROM vx_index i JOIN vx_object o ON "
                        "o.object_id=i.object_id "
                        "WHERE i.table_id=?1 AND i.uniqueness='UNIQUE'");
        ix.bind(1, table);
        while (ix.step()) {
            Stmt ic(m_conn,
                    "SELECT column_id FROM vx_ind_column WHERE index_id=?1 ORDER BY position");
            ic.bind(1, ix.i64(2));
            std::vector<int> other;
            while (ic.step())
                other.push_back(int(ic.i64(0)));
            if (other == cols)
                return oraError(1, {ix.str(0) + "." + ix.str(1)});
        }
    } catch (const OraError &) {
    }
    return oraError(1, {"?"});
}

} // namespace vxsim
