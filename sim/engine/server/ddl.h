// DDL and DCL of a session: the catalog changes and the SQLite storage behind them.
#pragma once

#include "catalog/catalog.h"
#include "syntax/ast.h"
#include "translator/translator.h"

#include <optional>
#include <set>
#include <string>

struct sqlite3;

namespace vxsim {

class SessionImpl;
struct DbShared;

class DdlExecutor
{
public:
    explicit DdlExecutor(SessionImpl &session);

    // One statement, inside the transaction the session opened for it.
    void run(const sql::Statement &s);

    // Shared with the DDL of stored units.
    std::string ownerFor(const sql::Name &n, const std::string &createPriv);
    int64_t newObject(const std::string &owner, const std::string &name, const std::string &type,
                      int ns = 1);
    // Success with information (a view compiled with errors), raised after commit.
    void warn(int code);
    std::optional<OraError> takeWarning();
    // The SQLite triggers of foreign keys and checks (0: of every table with a segment).
    void rebuildTriggers(int64_t tableId);

private:
    // The session's state the statements read, under the names the session gives it.
    SessionImpl &m_session;
    sqlite3 *const m_conn;
    Catalog &m_catalog;
    const std::string &m_user;
    DbShared *const m_db;
    TranslateContext &context();
    const std::string &schema() const;
    bool hasSegment(int64_t tableId);
    void ensureSegments(const std::set<int64_t> &tableIds);

    // Handlers by statement kind (see run()).
    void createTable(const sql::Statement &s);
    void createIndex(const sql::Statement &s);
    void createView(const sql::Statement &s);
    void createSequence(const sql::Statement &s);
    void createSynonym(const sql::Statement &s);
    void comment(const sql::Statement &s);
    void alterTableStatement(const sql::Statement &s);
    void alterSequence(const sql::Statement &s);
    void dropStatement(const sql::Statement &s);
    void userDdl(const sql::Statement &s);
    void directoryDdl(const sql::Statement &s);
    void grantRevoke(const sql::Statement &s);
    void grantObjectPrivileges(const sql::Statement &s, bool grant);
    void alterIndex(const sql::Statement &s);
    void alterView(const sql::Statement &s);
    void renameStatement(const sql::Statement &s);
    void truncateOrAnalyze(const sql::Statement &s);

    void addConstraint(const ObjectMeta &table, const sql::ConstraintDef &c);
    void addKeyIndex(const ObjectMeta &table, const sql::ConstraintDef &c, int64_t id,
                     const std::string &name, const std::vector<int> &cols, bool physical);
    void checkOrphans(const ObjectMeta &table, int64_t id, int64_t refId, const std::string &name);
    void createCheckTriggers();
    // The SQLite triggers of foreign keys and checks, all of them.
    void dropKeyTriggers();
    void dropObject(const ObjectMeta &o, bool cascade);
    void checkTablespace(const std::string &name);
    std::string tablespaceFor(const std::string &owner, const std::string &given);
    void checkNameFree(const std::string &owner, const std::string &name, int offset);
    // ALTER TABLE by its action.
    void alterTable(const ObjectMeta &table, const sql::Statement &s);
    void modifyColumns(ObjectMeta table, const sql::Statement &s);
    void dropColumns(ObjectMeta table, const sql::Statement &s);
    void renameColumn(ObjectMeta table, const sql::Statement &s);
    void renameTable(ObjectMeta table, const sql::Statement &s);
    void alterPartitions(ObjectMeta table, const sql::Statement &s);
    void moveTable(ObjectMeta table, const sql::Statement &s);
    void validateConstraint(const ObjectMeta &table, const ConstraintMeta &c);
    void invalidateDependents(int64_t id);
    void renameObject(const ObjectMeta &o, const std::string &newName);
    void analyzeIndex(int64_t indexId, bool remove);
    std::optional<int64_t> directoryId(const std::string &name);

    std::optional<OraError> m_ddlWarning;
};

} // namespace vxsim
