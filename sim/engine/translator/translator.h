// Translation of parsed Oracle statements into SQLite SQL over the catalog's
// storage names, with the Oracle type of every select item.
#pragma once

#include "catalog/catalog.h"
#include "syntax/ast.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vxsim {

// Oracle type of an expression as the translator infers it.
struct OType
{
    int code = kVarchar2; // 0: unknown (a bind)
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    // A NUMBER that may arrive as exact decimal text (beyond int64 or 15 digits):
    // SQLite would compare and sort that text as text, not as a number.
    bool decimal = false;
    // A value of an object type (OWNER.NAME): SQL carries it encoded in a blob.
    std::string object;
    bool isNum() const { return code == kNumber; }
    bool isDate() const { return code == kDate; }
    bool isText() const
    {
        return code == kVarchar2 || code == kChar || code == kLong || code == kClob;
    }
    bool isUnknown() const { return code == 0; }
};

OType typeOfColumn(const ColumnMeta &c);

struct OutColumn
{
    ColumnInfo info;
    int lobObject = 0; // table object id when a LOB column comes straight from a table
    int lobColumn = 0;
    int ridIndex = -1;    // hidden result column with the row key
    bool decimal = false; // may hold exact decimal text: sorted through ora_num_key
    std::string object;   // an object type's values (OWNER.NAME), for PL/SQL
};

struct Translation
{
    std::string sql;
    std::vector<OutColumn> columns; // visible select items
    int resultColumns = 0;          // visible + hidden
    // DML
    int64_t targetObject = 0;
    std::vector<OType> returningTypes;
    // Checks run after the statement: foreign keys of a table onto itself hold
    // for the statement as a whole, not for each row on its way.
    struct PostCheck
    {
        std::string sql; // returns a row when the constraint is violated
        int code;
        std::string constraint;
    };
    std::vector<PostCheck> postChecks;
};

// What the translator needs from the session.
struct TranslateContext : SessionIdentity
{
    const std::vector<BindInfo> *binds = nullptr;
    // When set, collects the objects a statement refers to (view dependencies).
    std::set<int64_t> *referenced = nullptr;
    std::string schema; // unqualified names resolve here first (empty: the user's schema)
    // When set, collects the tables whose SQLite tables the statement reads or writes.
    std::set<int64_t> *segments = nullptr;
    // PL/SQL: a name no source of the statement defines (a variable of the block, a
    // record field, a collection element) becomes a placeholder: the hook returns its
    // SQL ("?n") and sets its type, or returns nullopt for an unknown name.
    std::function<std::optional<std::string>(const sql::Expr &, OType &)> *outer = nullptr;
    // Stored functions called from SQL: the SQL that calls one, given the arguments'
    // SQL and types (nullopt when no function of that name exists).
    std::function<std::optional<std::string>(const sql::Expr &, const std::vector<std::string> &,
                                             const std::vector<OType> &, OType &)>
        storedFunction;
    // Members of object values: an attribute (call false) or a member function of
    // `object` (OWNER.NAME) on args[0], the value, with the call's arguments after it.
    std::function<std::optional<std::string>(const std::string &object, const std::string &member,
                                             bool call, const std::vector<std::string> &args,
                                             const std::vector<OType> &types, OType &)>
        objectMember;
};

// Resolves a table/view name as the session sees it (own schema, then synonyms),
// checking privileges. Throws ORA-00942 at the name's offset.
ObjectMeta resolveObject(TranslateContext &ctx, const sql::Name &name,
                         const std::string &privilege = "SELECT");

Translation translateQuery(TranslateContext &ctx, const sql::Query &q);
Translation translateInsert(TranslateContext &ctx, const sql::Statement &s);
Translation translateUpdate(TranslateContext &ctx, const sql::Statement &s);
Translation translateDelete(TranslateContext &ctx, const sql::Statement &s);
// A DEFAULT or CHECK expression against one table's columns (C<n> names, with
// `prefix` such as "NEW." in front).
std::string translateTableExpr(TranslateContext &ctx, const ObjectMeta &table, const sql::Expr &e,
                               OType *type = nullptr, const std::string &prefix = {});
// Storage conversion of a value for one column (type checks, rounding, NOT NULL).
std::string storeExpr(const ObjectMeta &table, const ColumnMeta &col, const std::string &valueSql,
                      const OType &valueType, int nullMode);

std::string encodeRowid(int64_t objectId, int64_t rid);
// Returns false when the text is not a well-formed rowid.
bool decodeRowid(std::string_view text, int64_t &objectId, int64_t &rid);

} // namespace vxsim
