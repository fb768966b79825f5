// The data dictionary: SYS-owned views computed from the vx_* catalog tables.
// They are not stored as objects; a name that nothing in the catalog claims is
// looked up here, and the view expands in place as SQLite SQL over the catalog.
#pragma once

#include "catalog/catalog.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vxsim {

// Views whose rows stand for catalog objects carry the object's number in a hidden
// column, kObjectIdColumn, so that a join on owner and name can meet on the number.
inline constexpr const char *kObjectIdColumn = "$OID";

struct ObjectKey
{
    std::string ownerColumn, nameColumn;
    // Every row is one object of the table/view/sequence/synonym namespace, where
    // owner and name are unique.
    bool namespaceOne = false;
    // Otherwise: the column telling a row's object type (a row of a namespace-1
    // type, or a table's partition, carries that object's or table's number).
    std::string typeColumn;
};

struct DictionaryView
{
    std::string name;
    std::vector<ColumnMeta> columns;
    bool restricted = false; // DBA_, V$ and SYS tables: DBA role or SELECT ANY TABLE/DICTIONARY
    std::optional<ObjectKey> key;
    // NUMBER columns that may hold exact decimals beyond 15 digits (the others
    // hold integers).
    std::set<std::string> decimalColumns;
};

// The view of that name (upper case, no owner), or nothing.
const DictionaryView *dictionaryView(const std::string &name);
// Every view, for tests and the schema dump.
std::vector<const DictionaryView *> dictionaryViews();
// SQLite SELECT producing the view's rows for the session in ctx, its columns named
// like the view's columns.
std::string dictionarySql(const DictionaryView &view, const SessionIdentity &ctx);
// Whether the session may read the view (else ORA-00942).
bool dictionaryVisible(const DictionaryView &view, const SessionIdentity &ctx);

} // namespace vxsim
