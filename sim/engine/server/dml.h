// DML of a session: INSERT, UPDATE and DELETE.
#pragma once

#include "catalog/catalog.h"
#include "syntax/ast.h"
#include "translator/translator.h"

#include <array>

struct sqlite3;
struct sqlite3_stmt;

namespace vxsim {

class SessionImpl;
class StatementImpl;
struct DbShared;

class DmlExecutor
{
public:
    explicit DmlExecutor(SessionImpl &session);

    // Runs a DML statement; the statement's own (not an EXPLAIN's) stays prepared
    // across executions.
    void run(StatementImpl &st, const sql::Statement &s, Translation &tr);
    // SAVEPOINT (0), RELEASE (1) and ROLLBACK TO (2) of a DML statement's savepoint.
    void runSavepoint(int which);
    // Closes the prepared statements before the session closes its connection.
    void finalize();

private:
    SessionImpl &m_session;
    sqlite3 *const m_conn;
    Catalog &m_catalog;
    DbShared *const m_db;
    std::array<sqlite3_stmt *, 3> m_savepointStatements{};

    sqlite3_stmt *prepare(StatementImpl &st, const sql::Statement &s, Translation &tr, bool cached,
                          int64_t gen);
    void readInto(StatementImpl &st, const sql::Statement &s, const Translation &tr,
                  sqlite3_stmt *q);
    // The error of a failing statement, a unique key's named by its constraint.
    OraError error(int rc);
};

} // namespace vxsim
