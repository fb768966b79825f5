// The SQLite tables behind the catalog's tables, made when a table is first used.
#include "server/session.h"

#include "catalog/storage.h"
#include "syntax/tokenizer.h"

namespace vxsim {

// Returns false only when vx_table has the row and its segment is 'NO'. An id missing from
// vx_table counts as stored, so ensureSegments never creates it.
bool SessionImpl::hasSegment(int64_t tableId)
{
    Stmt st(m_conn, "SELECT segment FROM vx_table WHERE object_id=?1");
    st.bind(1, tableId);
    return !st.step() || st.str(0) != "NO";
}

void SessionImpl::ensureSegments(const std::set<int64_t> &tableIds, bool forQuery)
{
    // A stand-in goes once the table exists, or it would hide the table's rows.
    for (auto it = m_standInSegments.begin(); it != m_standInSegments.end();) {
        if (!hasSegment(*it)) {
            ++it;
            continue;
        }
        // A query still reading it keeps it until the next time.
        const std::string drop = "DROP TABLE temp." + storageTable(*it);
        if (sqlite3_exec(m_readConn, drop.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
            it = m_standInSegments.erase(it);
        else
            ++it;
    }
    // The tables asked for, and those tied to them by foreign keys (whose triggers
    // name both ends).
    std::vector<int64_t> todo(tableIds.begin(), tableIds.end()), create;
    // Stops cycles in the walk. For example, if A references B, B's lookup yields A again, and
    // seen skips it.
    std::set<int64_t> seen;
    while (!todo.empty()) {
        const int64_t id = todo.back();
        todo.pop_back();
        // A table that already has storage is not expanded. Neighbours are reached only through
        // tables that still need storage.
        if (!seen.insert(id).second || hasSegment(id))
            continue;
        if (!m_standInSegments.count(id))
            create.push_back(id);
        // Gathers both the parents this table references and the children that reference it; UNION
        // removes ids found both ways.
        Stmt fk(m_conn,
                "SELECT p.table_id FROM vx_constraint c JOIN vx_constraint p ON p.constraint_id = "
                "c.r_constraint_id WHERE c.table_id=?1 UNION SELECT c.table_id FROM vx_constraint "
                "c JOIN "
                "vx_constraint p ON p.constraint_id = c.r_constraint_id WHERE p.table_id=?1");
        fk.bind(1, id);
        while (fk.step())
            todo.push_back(fk.i64(0));
    }
    if (create.empty())
        return;
    // Outside a transaction this call takes the write lock and commits its own work. Inside one,
    // creation joins the caller's transaction, and m_segmentsInTxn records that so a later
    // rollback bumps the DDL generation.
    const bool own = !m_inTxn;
    if (own) {
        const int rc = [&] {
            if (!forQuery)
                return waitForWriteLock(false);
            try {
                return waitForWriteLock(true);
            } catch (const OraError &e) {
                if (e.code() != 54)
                    throw;
                return int(SQLITE_BUSY);
            }
        }();
        if (rc == SQLITE_BUSY) {
            // A table without its SQLite table has no rows that anyone committed.
            for (int64_t id : create) {
                std::string sql =
                    "CREATE TEMP TABLE " + storageTable(id) + " (RID INTEGER PRIMARY KEY";
                Stmt cols(m_conn, "SELECT column_id FROM vx_column WHERE object_id=?1");
                cols.bind(1, id);
                while (cols.step())
                    sql += ", " + storageColumn(cols.i64(0));
                execSql(m_readConn, sql + ")");
                m_standInSegments.insert(id);
            }
            return;
        }
        // Any other lock failure is raised as a SQLite error, and nothing has been created.
        if (rc != SQLITE_OK)
            throw sqliteError(m_conn, rc);
    }
    try {
        for (int64_t id : create) {
            const std::string t = storageTable(id);
            // RID INTEGER PRIMARY KEY aliases SQLite's rowid. The LOB code locates rows by it
            // (WHERE RID=?).
            std::string sql = "CREATE TABLE " + t + " (RID INTEGER PRIMARY KEY";
            {
                Stmt cols(m_conn,
                          "SELECT column_id FROM vx_column WHERE object_id=?1 ORDER BY column_id");
                cols.bind(1, id);
                while (cols.step())
                    sql += ", " + storageColumn(cols.i64(0));
            }
            execSql(m_conn, sql + ")");
            std::vector<std::string> indexes;
            {
                // Each primary-key or unique constraint becomes a UNIQUE index named U plus the
                // constraint id, with its columns in constraint position order.
                Stmt keys(m_conn, "SELECT constraint_id FROM vx_constraint WHERE table_id=?1 AND "
                                  "constraint_type IN ('P', 'U')");
                keys.bind(1, id);
                while (keys.step()) {
                    Stmt kc(m_conn, "SELECT column_id FROM vx_cons_column WHERE constraint_id=?1 "
                                    "ORDER BY position");
                    kc.bind(1, keys.i64(0));
                    std::string cols;
                    while (kc.step())
                        cols += (cols.empty() ? "" : ", ") + storageColumn(kc.i64(0));
                    indexes.push_back("CREATE UNIQUE INDEX U" + std::to_string(keys.i64(0)) +
                                      " ON " + t + "(" + cols + ")");
                }
                // Only indexes that back no constraint are built here; the constraint-backed ones
                // were covered above.
                Stmt ix(m_conn, "SELECT object_id, uniqueness FROM vx_index WHERE table_id=?1 AND "
                                "constraint_id IS NULL");
                ix.bind(1, id);
                while (ix.step()) {
                    Stmt ic(m_conn, "SELECT column_id, descend, expression FROM vx_ind_column "
                                    "WHERE index_id=?1 "
                                    "ORDER BY position");
                    ic.bind(1, ix.i64(0));
                    std::string cols;
                    bool computed = false;
                    while (ic.step()) {
                        // Any expression column that is not DESC marks the index as one these
                        // storage columns cannot express.
                        computed = computed || (!ic.isNull(2) && ic.str(1) != "DESC");
                        // A DESC column is kept as the expression "COL"; its stored column is found
                        // by name.
                        std::string col = storageColumn(ic.i64(0));
                        // A DESC column arrives as an expression holding its name. One pair of
                        // surrounding quotes is stripped (e.g. "SAL" becomes SAL) and the column
                        // is looked up by that name. An unknown name marks the index as computed.
                        if (!ic.isNull(2) && ic.str(1) == "DESC") {
                            std::string name = ic.str(2);
                            if (name.size() > 2 && name.front() == '"')
                                name = name.substr(1, name.size() - 2);
                            Stmt byName(
                                m_conn,
                                "SELECT column_id FROM vx_column WHERE object_id=?1 AND name=?2");
                            byName.bind(1, id).bind(2, name);
                            if (!byName.step()) {
                                computed = true;
                                continue;
                            }
                            col = storageColumn(byName.i64(0));
                        }
                        cols +=
                            (cols.empty() ? "" : ", ") + col + (ic.str(1) == "DESC" ? " DESC" : "");
                    }
                    // An index with any computed column, or with no columns, is skipped whole.
                    if (!computed && !cols.empty())
                        indexes.push_back(
                            std::string("CREATE ") + (ix.str(1) == "UNIQUE" ? "UNIQUE " : "") +
                            "INDEX I" + std::to_string(ix.i64(0)) + " ON " + t + "(" + cols + ")");
                }
            }
            for (const std::string &x : indexes)
                execSql(m_conn, x);
            // Setting segment to 'YES' makes hasSegment report the table as stored from now on.
            Stmt up(m_conn, "UPDATE vx_table SET segment='YES' WHERE object_id=?1");
            up.bind(1, id);
            up.run();
        }
        // Triggers are rebuilt after every table in the batch exists, since foreign-key triggers
        // name both ends.
        m_ddl->rebuildTriggers(0);
        if (own)
            execSql(m_conn, "COMMIT");
        else
            m_segmentsInTxn = true;
    } catch (...) {
        // Only a transaction this call began is rolled back here. Inside the caller's transaction,
        // the rethrown error leaves undoing it to the caller.
        if (own)
            sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace vxsim
