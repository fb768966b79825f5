// The stand-in's catalog: Oracle objects, columns, constraints, users and grants,
// kept in vx_* tables of the database file. Oracle names never reach SQLite: a
// table is stored as T<object_id> with columns C<column_id> and the row key RID.
#pragma once

#include "engine.h"
#include "syntax/ast.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vxsim {

// Thin RAII statement with typed helpers; throws OraError on SQLite failures.
class Stmt
{
public:
    Stmt(sqlite3 *db, const std::string &sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    Stmt &bind(int i, int64_t v);
    Stmt &bind(int i, const std::string &v);
    Stmt &bindNull(int i);
    bool step();
    void run()
    {
        while (step()) {
        }
    }
    int64_t i64(int c) const { return sqlite3_column_int64(m_st, c); }
    std::string str(int c) const;
    bool isNull(int c) const { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
    sqlite3_stmt *get() const { return m_st; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

// Runs SQL without results; throws OraError (converting ORA- texts raised inside).
void execSql(sqlite3 *db, const std::string &sql);
// Turns a SQLite failure into an OraError: "ORA-nnnnn: ..." texts raised by our
// functions and triggers keep their number; interrupts become ORA-01013.
OraError sqliteError(sqlite3 *db, int rc);

struct ColumnMeta
{
    int id = 0;
    std::string name;
    std::string type;   // NUMBER VARCHAR2 CHAR DATE LONG RAW "LONG RAW" CLOB BLOB FLOAT ROWID
    int length = 0;     // data_length
    int precision = -1; // -1: NULL
    int scale = kNoScale;
    bool nullable = true;
    std::string defaultText;
};

struct DictionaryView;

struct ObjectMeta
{
    int64_t id = 0;
    std::string owner;
    std::string name;
    std::string type; // TABLE VIEW SEQUENCE SYNONYM INDEX
    std::string status = "VALID";
    std::vector<ColumnMeta> columns;
    std::string viewText;
    const DictionaryView *dictionary = nullptr; // a view of the data dictionary
    const ColumnMeta *column(const std::string &name) const
    {
        for (const ColumnMeta &c : columns)
            if (c.name == name)
                return &c;
        return nullptr;
    }
};

struct ConstraintMeta
{
    int64_t id = 0;
    std::string owner, name;
    char type = 'C';
    int64_t tableId = 0;
    std::vector<int> columns; // column ids in position order
    int64_t refConstraint = 0;
    std::string deleteRule;
    std::string searchCondition;
    bool enabled = true;
};

// Data from the catalog, read through one session's connection.
class Catalog
{
public:
    explicit Catalog(sqlite3 *db) : m_db(db) {}

    // Creates the catalog tables in an empty database file.
    static void createSchema(sqlite3 *db);
    // Adds what later versions keep to a database file made by an earlier one.
    static void upgradeSchema(sqlite3 *db);

    std::optional<ObjectMeta> object(const std::string &owner, const std::string &name,
                                     bool indexNamespace = false);
    std::optional<ObjectMeta> objectById(int64_t id);
    std::vector<ConstraintMeta> constraints(int64_t tableId);
    std::optional<ConstraintMeta> constraintByName(const std::string &owner,
                                                   const std::string &name);
    std::optional<ConstraintMeta> constraintById(int64_t id);

    std::optional<int64_t> userId(const std::string &name, bool rolesToo = false);
    // Next object id / system constraint number (persisted in vx_config).
    int64_t nextId(const std::string &counter);
    std::string config(const std::string &key, const std::string &def = {});
    // Whether any table is partitioned (the object views then list partitions too).
    bool hasPartitions();
    void setConfig(const std::string &key, const std::string &value);

    // Effective system privileges and roles of a user (roles expanded).
    std::set<std::string> privileges(const std::string &user);
    bool hasObjectGrant(const std::string &user, int64_t objectId, const std::string &priv);

    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db;
    void loadColumns(ObjectMeta &o);
};

// Storage names: table T<object_id>, column C<column_id>.
inline std::string storageTable(int64_t objectId)
{
    return "T" + std::to_string(objectId);
}
inline std::string storageColumn(int64_t columnId)
{
    return "C" + std::to_string(columnId);
}

std::string nowText();
std::string sqlQuote(const std::string &s);
std::string quoteIdent(const std::string &s); // "NAME" with "" doubled

// The tables of stored PL/SQL (source, errors, arguments), made when missing.
void createUnitTables(sqlite3 *db);
// Drops the triggers of a table or view that is dropped.
void dropTriggersOf(sqlite3 *db, int64_t tableId);

// Who reads the catalog: what the dictionary's views and the privilege checks ask of
// a session.
struct SessionIdentity
{
    Catalog *catalog = nullptr;
    std::string user;
    int64_t uid = 0;
    std::set<std::string> privileges; // system privileges and "ROLE x" entries
    int sid = 0;
    std::string dbName;
    bool isDba() const { return user == "SYS" || privileges.count("ROLE DBA") > 0; }
    bool has(const std::string &priv) const { return isDba() || privileges.count(priv) > 0; }
};

} // namespace vxsim
