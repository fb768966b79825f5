/*
 * Builds the data-dictionary views that sessions query from one static table of view definitions.
 * Each definition lists column names, a compact type code and a SQLite expression, plus the FROM
 * text over the vx_* catalog tables. On first use, registry() expands each definition into its
 * base entry and, where asked, a DBA_ copy that sees every row and a USER_ copy filtered on its
 * owner column, all in one map that lives for the program. dictionaryView and dictionaryViews hand
 * out pointers into that map, and dictionaryVisible checks the session's privileges. dictionarySql
 * then assembles the SELECT and fills its $-placeholders with the session's user, roles,
 * visibility rule and configured banner, fresh on each call.
 */
#include "catalog/dictionary.h"

#include <cctype>
#include <map>

namespace vxsim {

namespace {

// One column of a view: name, type ("V30" VARCHAR2(30), "C1" CHAR(1), "N" NUMBER,
// "D" DATE, "L" LONG, "R8" RAW(8)) and the SQLite expression giving its value.
struct Col
{
    // Column name as the view exposes it; dictionarySql writes it, quoted, after AS in the select
    // list.
    const char *name;
    // Parsed by columnOf: the first letter picks the type and, for V, C and R, the digits after it
    // give the length; any other first letter gives NUMBER.
    const char *type;
    // Left null for columns of views that have no FROM; registry stores the text NULL in its
    // place, so the select list still has one expression per column.
    const char *expr = nullptr;
};

// None registers only the named view; Dba adds a DBA_ copy; DbaAndUser adds both a DBA_ and a
// USER_ copy. The copies are named from the text after the first four characters of the base name,
// so a derived base is named ALL_ something.
enum class Derive { None, DbaAndUser, Dba };

// A view and what it derives: the DBA_ variant shows every row, the USER_ variant
// the session's own rows without the owner column (named by ownerColumn).
struct Def
{
    // Registry key, matched exactly and case-sensitively by dictionaryView.
    const char *name;
    // Position in this list becomes the column id, 1 for the first, so inserting a column
    // renumbers every column after it.
    std::vector<Col> cols;
    // dictionarySql turns a null here into WHERE 0 after the select list, so the view still has
    // its columns but returns no rows.
    const char *from; // nullptr: an empty view
    Derive derive = Derive::None;
    // Read only by the USER_ copy: the wrapped query keeps rows whose column of this name equals
    // the session user and, unless userKeepsOwner, leaves the column out. It has to name one of
    // cols, or the filter refers to a column the inner query lacks.
    const char *ownerColumn = "OWNER";
    // Set only by ALL_CONS_COLUMNS, so USER_CONS_COLUMNS keeps OWNER in its column list while
    // still filtering on it.
    bool userKeepsOwner = false;
    // Puts the view behind the broad read privileges even when its name has no DBA_ prefix or $ in
    // it; registry ORs this flag with those name rules.
    bool restricted = false;
};

// Concatenates three column lists in the order a, b, c. a is taken by value so the result is built
// in it and returned. The order fixes the column ids: DBA_TABLESPACES gets the shared tablespace
// columns, then PLUGGED_IN, then SEGMENT_SPACE_MANAGEMENT, while USER_TABLESPACES passes an empty
// middle list and so has one column fewer.
std::vector<Col> joinCols(std::vector<Col> a, const std::vector<Col> &b, const std::vector<Col> &c)
{
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// A tablespace (alias ts) as both tablespace views show it, up to their differences.
const std::vector<Col> &tablespaceColumns()
{
    // Built once on the first call and kept for the program; joinCols copies from it for each
    // tablespace view. The expressions need the vx_tablespace row under alias ts in the FROM text
    // of the view that uses them.
    static const std::vector<Col> cols = {
        {"TABLESPACE_NAME", "V30", "ts.name"},
        {"BLOCK_SIZE", "N", "ts.block_size"},
        {"INITIAL_EXTENT", "N", "ts.initial_extent"},
        {"NEXT_EXTENT", "N", "ts.next_extent"},
        {"MIN_EXTENTS", "N", "ts.min_extents"},
        {"MAX_EXTENTS", "N", "ts.max_extents"},
        {"PCT_INCREASE", "N", "ts.pct_increase"},
        {"MIN_EXTLEN", "N", "ts.initial_extent"},
        {"STATUS", "V9", "ts.status"},
        {"CONTENTS", "V9", "ts.contents"},
        {"LOGGING", "V9", "ts.logging"},
        {"FORCE_LOGGING", "V3", "'NO'"},
        {"EXTENT_MANAGEMENT", "V10", "ts.extent_management"},
        {"ALLOCATION_TYPE", "V9",
         "CASE WHEN ts.next_extent IS NULL THEN 'SYSTEM' ELSE 'UNIFORM' END"},
    };
    // MIN_EXTLEN repeats initial_extent, and ALLOCATION_TYPE reads SYSTEM when a tablespace has no
    // next extent and UNIFORM when it has one.
    return cols;
}

// Both snapshot log views: present and empty until snapshot logs exist.
const std::vector<Col> &snapshotLogColumns()
{
    // Names and types only: with no expressions, registry fills each with NULL, and both
    // definitions that use this list have a null FROM.
    static const std::vector<Col> cols = {
        {"LOG_OWNER", "V30"},         {"MASTER", "V30"},          {"LOG_TABLE", "V30"},
        {"LOG_TRIGGER", "V30"},       {"ROWIDS", "V3"},           {"PRIMARY_KEY", "V3"},
        {"OBJECT_ID", "V3"},          {"FILTER_COLUMNS", "V3"},   {"SEQUENCE", "V3"},
        {"INCLUDE_NEW_VALUES", "V3"}, {"CURRENT_SNAPSHOTS", "D"}, {"SNAPSHOT_ID", "N"},
    };
    // Shared by DBA_SNAPSHOT_LOGS and USER_SNAPSHOT_LOGS, which keep identical columns;
    // USER_SNAPSHOT_LOGS is its own definition, not a derived copy, so LOG_OWNER stays in it.
    return cols;
}

// The physical attributes of a table or index partition (alias p, tablespace ts).
const std::vector<Col> &partitionStorage()
{
    // The expressions assume the partition row under alias p and a LEFT JOIN of vx_tablespace
    // under alias ts. Extent sizes and PCT_INCREASE-like values fall back to the tablespace's when
    // the partition leaves them NULL: a partition with initial_extent NULL in a tablespace whose
    // initial_extent is 65536 shows 65536.
    static const std::vector<Col> cols = {
        {"INI_TRANS", "N", "p.ini_trans"},
        {"MAX_TRANS", "N", "p.max_trans"},
        {"INITIAL_EXTENT", "N", "coalesce(p.initial_extent, ts.initial_extent)"},
        {"NEXT_EXTENT", "N", "coalesce(p.next_extent, ts.next_extent)"},
        {"MIN_EXTENT", "N", "p.min_extents"},
        {"MAX_EXTENT", "N", "p.max_extents"},
        {"PCT_INCREASE", "N", "p.pct_increase"},
        {"FREELISTS", "N", "p.freelists"},
        {"FREELIST_GROUPS", "N", "p.freelist_groups"},
        {"LOGGING", "V7", "p.logging"},
    };
    // Both partition views append this list between their own leading and trailing columns, so a
    // column added here shifts the ids of the trailing ones.
    return cols;
}

// $VIS(x): the object with alias x is visible to the session (owned, public, or
// granted); $USER: the session user as a literal; $GRANTEES: the user, PUBLIC and
// the user's roles as a list of literals.
const std::vector<Def> &definitions()
{
    // Besides the placeholders above, dictionarySql expands $NUM(x), a stored number as integer or
    // text by its length; $OBJECTS, vx_object plus partition rows when any exist; $SID; and
    // $VERSION, $BANNER, $PRODUCT and $DBNAME from the configured banner and database name. Each
    // from text is what follows the select list, so it starts with FROM and may end with ORDER BY.
    // Namespace 4 is the one these views treat as indexes.
    static const std::vector<Def> defs = {
        {"ALL_USERS",
         {{"USERNAME", "V30", "u.name"},
          {"USER_ID", "N", "u.user_id"},
          {"CREATED", "D", "u.created"}},
         "FROM vx_user u WHERE u.kind = 'USER'"},
        {"ALL_OBJECTS",
         {{"OWNER", "V30", "o.owner"},
          {"OBJECT_NAME", "V128", "o.name"},
          {"SUBOBJECT_NAME", "V30", "o.subobject_name"},
          {"OBJECT_ID", "N", "o.id"},
          {"DATA_OBJECT_ID", "N",
           "CASE WHEN o.object_type IN ('TABLE','INDEX','TABLE PARTITION','INDEX PARTITION') THEN "
           "o.id END"},
          {"OBJECT_TYPE", "V18", "o.object_type"},
          {"CREATED", "D", "o.created"},
          {"LAST_DDL_TIME", "D", "o.last_ddl_time"},
          {"TIMESTAMP", "V19", "replace(coalesce(o.spec_time, o.created), ' ', ':')"},
          {"STATUS", "V7", "o.status"},
          {"TEMPORARY", "V1", "o.temporary"},
          {"GENERATED", "V1", "o.generated"},
          {"SECONDARY", "V1", "'N'"}},
         "FROM $OBJECTS o WHERE $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_TABLES",
         {{"OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"TABLESPACE_NAME", "V30", "CASE WHEN o.temporary = 'Y' THEN NULL ELSE t.tablespace END"},
          {"CLUSTER_NAME", "V30", "NULL"},
          {"IOT_NAME", "V30", "NULL"},
          {"PCT_FREE", "N", "CASE WHEN t.iot_type IS NULL THEN t.pct_free END"},
          {"PCT_USED", "N", "CASE WHEN t.iot_type IS NULL THEN t.pct_used END"},
          {"INI_TRANS", "N", "CASE WHEN t.iot_type IS NULL THEN t.ini_trans END"},
          {"MAX_TRANS", "N", "CASE WHEN t.iot_type IS NULL THEN t.max_trans END"},
          {"INITIAL_EXTENT", "N",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN coalesce(t.initial_extent, "
           "ts.initial_extent) END"},
          {"NEXT_EXTENT", "N",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN coalesce(t.next_extent, "
           "ts.next_extent) END"},
          {"MIN_EXTENTS", "N",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN t.min_extents END"},
          {"MAX_EXTENTS", "N",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN t.max_extents END"},
          {"PCT_INCREASE", "N",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN coalesce(t.pct_increase, "
           "ts.pct_increase) END"},
          {"FREELISTS", "N",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN t.freelists END"},
          {"FREELIST_GROUPS", "N",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN t.freelist_groups END"},
          {"LOGGING", "V3",
           "CASE WHEN t.iot_type IS NULL THEN CASE WHEN o.temporary = 'Y' THEN 'NO' ELSE t.logging "
           "END END"},
          {"BACKED_UP", "V1", "t.backed_up"},
          {"NUM_ROWS", "N", "t.num_rows"},
          {"BLOCKS", "N", "t.blocks"},
          {"EMPTY_BLOCKS", "N", "t.empty_blocks"},
          {"AVG_SPACE", "N", "t.avg_space"},
          {"CHAIN_CNT", "N", "t.chain_cnt"},
          {"AVG_ROW_LEN", "N", "t.avg_row_len"},
          {"AVG_SPACE_FREELIST_BLOCKS", "N", "CASE WHEN t.num_rows IS NOT NULL THEN 0 END"},
          {"NUM_FREELIST_BLOCKS", "N", "CASE WHEN t.num_rows IS NOT NULL THEN 0 END"},
          {"DEGREE", "V10", "'         1'"},
          {"INSTANCES", "V10", "'         1'"},
          {"CACHE", "V5", "t.cache"},
          {"TABLE_LOCK", "V8", "'ENABLED'"},
          {"SAMPLE_SIZE", "N", "t.sample_size"},
          {"LAST_ANALYZED", "D", "t.last_analyzed"},
          {"PARTITIONED", "V3", "t.partitioned"},
          {"IOT_TYPE", "V12", "t.iot_type"},
          {"TEMPORARY", "V1", "o.temporary"},
          {"SECONDARY", "V1", "'N'"},
          {"NESTED", "V3", "'NO'"},
          {"BUFFER_POOL", "V7",
           "CASE WHEN t.iot_type IS NULL AND o.temporary = 'N' THEN t.buffer_pool END"},
          {"ROW_MOVEMENT", "V8", "'DISABLED'"},
          {"GLOBAL_STATS", "V3", "'NO'"},
          {"USER_STATS", "V3", "'NO'"},
          {"DURATION", "V15", "CASE WHEN o.temporary = 'Y' THEN t.duration END"},
          {"SKIP_CORRUPT", "V8", "'DISABLED'"},
          {"MONITORING", "V3", "'NO'"},
          {"CLUSTER_OWNER", "V30", "NULL"},
          {"DEPENDENCIES", "V8", "'DISABLED'"},
          {"COMPRESSION", "V8", "'DISABLED'"}},
         "FROM vx_object o JOIN vx_table t ON t.object_id = o.object_id "
         "LEFT JOIN vx_tablespace ts ON ts.name = t.tablespace WHERE o.namespace = 1 AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_TAB_COLUMNS",
         {{"OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"COLUMN_NAME", "V30", "c.name"},
          // A column of an object type keeps OWNER.NAME as its type.
          {"DATA_TYPE", "V106",
           "CASE WHEN instr(c.data_type, '.') > 0 THEN substr(c.data_type, instr(c.data_type, "
           "'.') + 1) ELSE c.data_type END"},
          {"DATA_TYPE_MOD", "V3", "NULL"},
          {"DATA_TYPE_OWNER", "V30",
           "CASE WHEN instr(c.data_type, '.') > 0 THEN substr(c.data_type, 1, instr(c.data_type, "
           "'.') - 1) END"},
          {"DATA_LENGTH", "N", "c.data_length"},
          {"DATA_PRECISION", "N", "c.data_precision"},
          {"DATA_SCALE", "N", "c.data_scale"},
          {"NULLABLE", "V1", "c.nullable"},
          {"COLUMN_ID", "N", "c.column_id"},
          {"DEFAULT_LENGTH", "N", "length(CAST(c.data_default AS BLOB))"},
          {"DATA_DEFAULT", "L", "c.data_default"},
          {"NUM_DISTINCT", "N", "NULL"},
          {"LOW_VALUE", "V32", "NULL"},
          {"HIGH_VALUE", "V32", "NULL"},
          {"DENSITY", "N", "NULL"},
          {"NUM_NULLS", "N", "NULL"},
          {"NUM_BUCKETS", "N", "NULL"},
          {"LAST_ANALYZED", "D", "NULL"},
          {"SAMPLE_SIZE", "N", "NULL"},
          {"CHARACTER_SET_NAME", "V44",
           "CASE WHEN c.data_type IN ('VARCHAR2','CHAR','CLOB','LONG') THEN 'CHAR_CS' END"},
          {"CHAR_COL_DECL_LENGTH", "N",
           "CASE WHEN c.data_type IN ('VARCHAR2','CHAR') THEN c.data_length END"},
          {"GLOBAL_STATS", "V3", "'NO'"},
          {"USER_STATS", "V3", "'NO'"},
          {"AVG_COL_LEN", "N", "NULL"},
          {"CHAR_LENGTH", "N", "coalesce(c.char_length, 0)"},
          {"CHAR_USED", "V1", "c.char_used"}},
         "FROM vx_object o JOIN vx_column c ON c.object_id = o.object_id WHERE o.namespace = 1 AND "
         "$VIS(o)",
         Derive::DbaAndUser},
        {"ALL_TAB_COMMENTS",
         {{"OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"TABLE_TYPE", "V11", "o.object_type"},
          {"COMMENTS", "V4000", "m.comments"}},
         "FROM vx_object o LEFT JOIN vx_comment m ON m.object_id = o.object_id AND m.column_id = 0 "
         "WHERE o.namespace = 1 AND o.object_type IN ('TABLE', 'VIEW') AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_COL_COMMENTS",
         {{"OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"COLUMN_NAME", "V30", "c.name"},
          {"COMMENTS", "V4000", "m.comments"}},
         "FROM vx_object o JOIN vx_column c ON c.object_id = o.object_id "
         "LEFT JOIN vx_comment m ON m.object_id = o.object_id AND m.column_id = c.column_id WHERE "
         "o.namespace = 1 AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_CONSTRAINTS",
         {{"OWNER", "V30", "o.owner"},
          {"CONSTRAINT_NAME", "V30", "k.name"},
          {"CONSTRAINT_TYPE", "V1", "k.constraint_type"},
          {"TABLE_NAME", "V30", "o.name"},
          {"SEARCH_CONDITION", "L", "k.search_condition"},
          {"R_OWNER", "V30", "r.owner"},
          {"R_CONSTRAINT_NAME", "V30", "r.name"},
          {"DELETE_RULE", "V9", "CASE WHEN k.constraint_type = 'R' THEN k.delete_rule END"},
          {"STATUS", "V8", "k.status"},
          {"DEFERRABLE", "V14", "k.\"deferrable\""},
          {"DEFERRED", "V9", "k.\"deferred\""},
          {"VALIDATED", "V13",
           "CASE WHEN k.status = 'DISABLED' THEN 'NOT VALIDATED' ELSE k.validated END"},
          {"GENERATED", "V14", "k.generated"},
          {"BAD", "V3", "NULL"},
          {"RELY", "V4", "NULL"},
          {"LAST_CHANGE", "D", "k.last_change"},
          {"INDEX_OWNER", "V30", "ix.owner"},
          {"INDEX_NAME", "V30", "ix.name"}},
         "FROM vx_constraint k JOIN vx_object o ON o.object_id = k.table_id "
         "LEFT JOIN vx_constraint r ON r.constraint_id = k.r_constraint_id "
         "LEFT JOIN vx_object ix ON ix.object_id = k.index_id WHERE o.namespace = 1 AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_CONS_COLUMNS",
         {{"OWNER", "V30", "o.owner"},
          {"CONSTRAINT_NAME", "V30", "k.name"},
          {"TABLE_NAME", "V30", "o.name"},
          {"COLUMN_NAME", "V4000", "c.name"},
          {"POSITION", "N", "cc.position"}},
         "FROM vx_cons_column cc JOIN vx_constraint k ON k.constraint_id = cc.constraint_id "
         "JOIN vx_object o ON o.object_id = k.table_id "
         "JOIN vx_column c ON c.object_id = k.table_id AND c.column_id = cc.column_id WHERE "
         "o.namespace = 1 AND $VIS(o)",
         Derive::DbaAndUser,
         "OWNER",
         true},
        {"ALL_INDEXES",
         {{"OWNER", "V30", "io.owner"},
          {"INDEX_NAME", "V30", "io.name"},
          {"INDEX_TYPE", "V27", "i.index_type"},
          {"TABLE_OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"TABLE_TYPE", "V11", "'TABLE'"},
          {"UNIQUENESS", "V9", "i.uniqueness"},
          {"COMPRESSION", "V8", "'DISABLED'"},
          {"PREFIX_LENGTH", "N", "NULL"},
          {"TABLESPACE_NAME", "V30", "CASE WHEN o.temporary = 'N' THEN i.tablespace END"},
          {"INI_TRANS", "N", "i.ini_trans"},
          {"MAX_TRANS", "N", "i.max_trans"},
          {"INITIAL_EXTENT", "N",
           "CASE WHEN o.temporary = 'N' THEN coalesce(i.initial_extent, ts.initial_extent) END"},
          {"NEXT_EXTENT", "N",
           "CASE WHEN o.temporary = 'N' THEN coalesce(i.next_extent, ts.next_extent) END"},
          {"MIN_EXTENTS", "N", "CASE WHEN o.temporary = 'N' THEN i.min_extents END"},
          {"MAX_EXTENTS", "N", "CASE WHEN o.temporary = 'N' THEN i.max_extents END"},
          {"PCT_INCREASE", "N",
           "CASE WHEN o.temporary = 'N' THEN coalesce(i.pct_increase, ts.pct_increase) END"},
          {"PCT_THRESHOLD", "N", "NULL"},
          {"INCLUDE_COLUMN", "N", "NULL"},
          {"FREELISTS", "N", "CASE WHEN o.temporary = 'N' THEN i.freelists END"},
          {"FREELIST_GROUPS", "N", "CASE WHEN o.temporary = 'N' THEN i.freelist_groups END"},
          {"PCT_FREE", "N", "i.pct_free"},
          {"LOGGING", "V3", "CASE WHEN o.temporary = 'Y' THEN 'NO' ELSE i.logging END"},
          {"BLEVEL", "N", "CASE WHEN i.num_rows IS NOT NULL THEN 0 END"},
          {"LEAF_BLOCKS", "N", "CASE WHEN i.num_rows IS NOT NULL THEN 1 END"},
          {"DISTINCT_KEYS", "N", "i.distinct_keys"},
          {"AVG_LEAF_BLOCKS_PER_KEY", "N", "NULL"},
          {"AVG_DATA_BLOCKS_PER_KEY", "N", "NULL"},
          {"CLUSTERING_FACTOR", "N", "NULL"},
          {"STATUS", "V8", "i.status"},
          {"NUM_ROWS", "N", "i.num_rows"},
          {"SAMPLE_SIZE", "N", "i.num_rows"},
          {"LAST_ANALYZED", "D", "i.last_analyzed"},
          {"DEGREE", "V40", "'1'"},
          {"INSTANCES", "V40", "'1'"},
          {"PARTITIONED", "V3",
           "CASE WHEN EXISTS (SELECT 1 FROM vx_part_index x WHERE x.object_id = i.object_id) THEN "
           "'YES' ELSE 'NO' END"},
          {"TEMPORARY", "V1", "o.temporary"},
          {"GENERATED", "V1", "io.generated"},
          {"SECONDARY", "V1", "'N'"},
          {"BUFFER_POOL", "V7", "CASE WHEN o.temporary = 'N' THEN i.buffer_pool END"},
          {"USER_STATS", "V3", "'NO'"},
          {"DURATION", "V15", "CASE WHEN o.temporary = 'Y' THEN t.duration END"},
          {"PCT_DIRECT_ACCESS", "N", "NULL"},
          {"ITYP_OWNER", "V30", "NULL"},
          {"ITYP_NAME", "V30", "NULL"},
          {"PARAMETERS", "V1000", "NULL"},
          {"GLOBAL_STATS", "V3", "'NO'"},
          {"DOMIDX_STATUS", "V12", "NULL"},
          {"DOMIDX_OPSTATUS", "V6", "NULL"},
          {"FUNCIDX_STATUS", "V8",
           "CASE WHEN i.index_type LIKE 'FUNCTION-BASED%' THEN 'ENABLED' END"},
          {"JOIN_INDEX", "V3", "'NO'"}},
         "FROM vx_index i JOIN vx_object io ON io.object_id = i.object_id "
         "JOIN vx_object o ON o.object_id = i.table_id LEFT JOIN vx_table t ON t.object_id = "
         "i.table_id "
         "LEFT JOIN vx_tablespace ts ON ts.name = i.tablespace WHERE o.namespace = 1 AND "
         "io.namespace = 4 AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_IND_COLUMNS",
         {{"INDEX_OWNER", "V30", "io.owner"},
          {"INDEX_NAME", "V30", "io.name"},
          {"TABLE_OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"COLUMN_NAME", "V4000",
           "CASE WHEN ic.expression IS NOT NULL THEN 'SYS_NC' || printf('%05d', ic.column_id) || "
           "'$' ELSE c.name END"},
          {"COLUMN_POSITION", "N", "ic.position"},
          {"COLUMN_LENGTH", "N", "coalesce(c.data_length, 22)"},
          {"CHAR_LENGTH", "N", "coalesce(c.char_length, 0)"},
          {"DESCEND", "V4", "ic.descend"}},
         "FROM vx_ind_column ic JOIN vx_index i ON i.object_id = ic.index_id "
         "JOIN vx_object io ON io.object_id = i.object_id JOIN vx_object o ON o.object_id = "
         "i.table_id "
         "LEFT JOIN vx_column c ON c.object_id = i.table_id AND c.column_id = ic.column_id "
         "WHERE io.namespace = 4 AND o.namespace = 1 AND $VIS(o)",
         Derive::DbaAndUser,
         "INDEX_OWNER"},
        {"ALL_IND_EXPRESSIONS",
         {{"INDEX_OWNER", "V30", "io.owner"},
          {"INDEX_NAME", "V30", "io.name"},
          {"TABLE_OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"COLUMN_EXPRESSION", "L", "ic.expression"},
          {"COLUMN_POSITION", "N", "ic.position"}},
         "FROM vx_ind_column ic JOIN vx_index i ON i.object_id = ic.index_id "
         "JOIN vx_object io ON io.object_id = i.object_id JOIN vx_object o ON o.object_id = "
         "i.table_id "
         "WHERE ic.expression IS NOT NULL AND io.namespace = 4 AND o.namespace = 1 AND $VIS(o)",
         Derive::DbaAndUser,
         "INDEX_OWNER"},
        {"ALL_VIEWS",
         {{"OWNER", "V30", "o.owner"},
          {"VIEW_NAME", "V30", "o.name"},
          {"TEXT_LENGTH", "N", "length(CAST(v.text AS BLOB))"},
          {"TEXT", "L", "v.text"},
          {"TYPE_TEXT_LENGTH", "N", "NULL"},
          {"TYPE_TEXT", "V4000", "NULL"},
          {"OID_TEXT_LENGTH", "N", "NULL"},
          {"OID_TEXT", "V4000", "NULL"},
          {"VIEW_TYPE_OWNER", "V30", "NULL"},
          {"VIEW_TYPE", "V30", "NULL"},
          {"SUPERVIEW_NAME", "V30", "NULL"}},
         "FROM vx_object o JOIN vx_view v ON v.object_id = o.object_id WHERE o.namespace = 1 AND "
         "$VIS(o)",
         Derive::DbaAndUser},
        {"ALL_SEQUENCES",
         {{"SEQUENCE_OWNER", "V30", "o.owner"},
          {"SEQUENCE_NAME", "V30", "o.name"},
          {"MIN_VALUE", "N", "$NUM(s.min_value)"},
          {"MAX_VALUE", "N", "$NUM(s.max_value)"},
          {"INCREMENT_BY", "N", "$NUM(s.increment_by)"},
          {"CYCLE_FLAG", "V1", "s.cycle_flag"},
          {"ORDER_FLAG", "V1", "s.order_flag"},
          {"CACHE_SIZE", "N", "s.cache_size"},
          {"LAST_NUMBER", "N", "$NUM(s.next_value)"}},
         "FROM vx_object o JOIN vx_sequence s ON s.object_id = o.object_id WHERE o.namespace = 1 "
         "AND $VIS(o)",
         Derive::DbaAndUser,
         "SEQUENCE_OWNER"},
        {"ALL_SYNONYMS",
         {{"OWNER", "V30", "s.owner"},
          {"SYNONYM_NAME", "V30", "s.name"},
          {"TABLE_OWNER", "V30", "s.table_owner"},
          {"TABLE_NAME", "V30", "s.table_name"},
          {"DB_LINK", "V128", "s.db_link"}},
         "FROM vx_synonym s JOIN vx_object o ON o.object_id = s.object_id WHERE o.namespace = 1 "
         "AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_TAB_PRIVS",
         {{"GRANTOR", "V30", "p.grantor"},
          {"GRANTEE", "V30", "p.grantee"},
          {"TABLE_SCHEMA", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"PRIVILEGE", "V40", "p.privilege"},
          {"GRANTABLE", "V3", "p.grantable"},
          {"HIERARCHY", "V3", "'NO'"}},
         "FROM vx_tab_priv p JOIN vx_object o ON o.object_id = p.object_id WHERE p.column_id IS "
         "NULL AND "
         "(p.grantee IN ($GRANTEES) OR p.grantor = $USER OR o.owner = $USER)"},
        {"DBA_TAB_PRIVS",
         {{"GRANTEE", "V30", "p.grantee"},
          {"OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"GRANTOR", "V30", "p.grantor"},
          {"PRIVILEGE", "V40", "p.privilege"},
          {"GRANTABLE", "V3", "p.grantable"},
          {"HIERARCHY", "V3", "'NO'"}},
         "FROM vx_tab_priv p JOIN vx_object o ON o.object_id = p.object_id WHERE p.column_id IS "
         "NULL",
         Derive::None,
         "OWNER",
         false,
         true},
        {"USER_TAB_PRIVS",
         {{"GRANTEE", "V30", "p.grantee"},
          {"OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"GRANTOR", "V30", "p.grantor"},
          {"PRIVILEGE", "V40", "p.privilege"},
          {"GRANTABLE", "V3", "p.grantable"},
          {"HIERARCHY", "V3", "'NO'"}},
         "FROM vx_tab_priv p JOIN vx_object o ON o.object_id = p.object_id WHERE p.column_id IS "
         "NULL AND "
         "$USER IN (p.grantee, p.grantor, o.owner)"},
        {"ALL_DEPENDENCIES",
         {{"OWNER", "V30", "x.owner"},
          {"NAME", "V30", "x.name"},
          {"TYPE", "V17", "x.type"},
          {"REFERENCED_OWNER", "V30", "x.rowner"},
          {"REFERENCED_NAME", "V64", "x.rname"},
          {"REFERENCED_TYPE", "V17", "x.rtype"},
          {"REFERENCED_LINK_NAME", "V128", "NULL"},
          {"DEPENDENCY_TYPE", "V4", "'HARD'"}},
         "FROM (SELECT o.owner AS owner, o.name AS name, o.object_type AS type, r.owner AS rowner, "
         "r.name AS rname, r.object_type AS rtype FROM vx_dependency d "
         "JOIN vx_object o ON o.object_id = d.object_id JOIN vx_object r ON r.object_id = "
         "d.referenced_id "
         "WHERE $VIS(o) UNION ALL "
         "SELECT o.owner, o.name, 'SYNONYM', r.owner, r.name, r.object_type FROM vx_synonym s "
         "JOIN vx_object o ON o.object_id = s.object_id "
         "JOIN vx_object r ON r.owner = s.table_owner AND r.name = s.table_name AND r.namespace = "
         "1 "
         "WHERE s.db_link IS NULL AND $VIS(o)) x",
         Derive::DbaAndUser},
        {"USER_ROLE_PRIVS",
         {{"USERNAME", "V30", "r.grantee"},
          {"GRANTED_ROLE", "V30", "r.granted_role"},
          {"ADMIN_OPTION", "V3", "r.admin_option"},
          {"DEFAULT_ROLE", "V3", "r.default_role"},
          {"OS_GRANTED", "V3", "'NO'"}},
         "FROM vx_role_priv r WHERE r.grantee IN ($USER, 'PUBLIC')"},
        {"USER_SYS_PRIVS",
         {{"USERNAME", "V30", "p.grantee"},
          {"PRIVILEGE", "V40", "p.privilege"},
          {"ADMIN_OPTION", "V3", "p.admin_option"}},
         "FROM vx_sys_priv p WHERE p.grantee IN ($USER, 'PUBLIC')"},
        {"USER_USERS",
         {{"USERNAME", "V30", "u.name"},
          {"USER_ID", "N", "u.user_id"},
          {"ACCOUNT_STATUS", "V32", "u.account_status"},
          {"LOCK_DATE", "D", "u.lock_date"},
          {"EXPIRY_DATE", "D", "u.expiry_date"},
          {"DEFAULT_TABLESPACE", "V30", "u.default_tablespace"},
          {"TEMPORARY_TABLESPACE", "V30", "u.temporary_tablespace"},
          {"CREATED", "D", "u.created"}},
         "FROM vx_user u WHERE u.name = $USER"},
        {"PRODUCT_COMPONENT_VERSION",
         {{"PRODUCT", "V64", "x.p"},
          {"VERSION", "V64", "$VERSION"},
          {"STATUS", "V64", "'Production'"}},
         "FROM (SELECT 'NLSRTL ' AS p UNION ALL SELECT $PRODUCT UNION ALL SELECT 'PL/SQL ' "
         "UNION ALL SELECT 'TNS for Linux: ') x"},
        {"V$VERSION",
         {{"BANNER", "V64", "x.b"}},
         "FROM (SELECT $BANNER AS b UNION ALL SELECT 'PL/SQL Release ' || $VERSION || ' - "
         "Production' "
         "UNION ALL SELECT 'CORE' || char(9) || $VERSION || char(9) || 'Production' "
         "UNION ALL SELECT 'TNS for Linux: Version ' || $VERSION || ' - Production' "
         "UNION ALL SELECT 'NLSRTL Version ' || $VERSION || ' - Production') x"},
        // The instance's views read its shared state through the vx_v_* virtual tables.
        {"V$MYSTAT",
         {{"SID", "N", "x.sid"}, {"STATISTIC#", "N", "x.statistic"}, {"VALUE", "N", "x.value"}},
         "FROM vx_v_mystat x"},
        {"V$SESSTAT",
         {{"SID", "N", "x.sid"}, {"STATISTIC#", "N", "x.statistic"}, {"VALUE", "N", "x.value"}},
         "FROM vx_v_sesstat x"},
        {"V$STATNAME",
         {{"STATISTIC#", "N", "x.statistic"}, {"NAME", "V64", "x.name"}, {"CLASS", "N", "x.class"}},
         "FROM vx_v_sysstat x"},
        {"V$SYSSTAT",
         {{"STATISTIC#", "N", "x.statistic"},
          {"NAME", "V64", "x.name"},
          {"CLASS", "N", "x.class"},
          {"VALUE", "N", "x.value"}},
         "FROM vx_v_sysstat x"},
        {"V$SESSION",
         {{"SADDR", "R8", "x.saddr"},
          {"SID", "N", "x.sid"},
          {"SERIAL#", "N", "x.serial"},
          {"AUDSID", "N", "x.audsid"},
          {"PADDR", "R8", "x.paddr"},
          {"USER#", "N", "x.user_no"},
          {"USERNAME", "V30", "x.username"},
          {"COMMAND", "N", "x.command"},
          {"OWNERID", "N", "2147483644"},
          {"TADDR", "V16", "hex(x.taddr)"},
          {"LOCKWAIT", "V16", "hex(x.lockwait)"},
          {"STATUS", "V8", "x.status"},
          {"SERVER", "V9", "x.server"},
          {"SCHEMA#", "N", "x.schema_no"},
          {"SCHEMANAME", "V30", "x.schemaname"},
          {"OSUSER", "V30", "x.osuser"},
          {"PROCESS", "V12", "x.process"},
          {"MACHINE", "V64", "x.machine"},
          {"TERMINAL", "V30", "x.terminal"},
          {"PROGRAM", "V512", "x.program"},
          {"TYPE", "V10", "x.type"},
          {"SQL_ADDRESS", "R8", "x.sql_address"},
          {"SQL_HASH_VALUE", "N", "x.sql_hash_value"},
          {"PREV_SQL_ADDR", "R8", "x.prev_sql_addr"},
          {"PREV_HASH_VALUE", "N", "x.prev_hash_value"},
          {"MODULE", "V48", "x.module"},
          {"ACTION", "V32", "NULL"},
          {"CLIENT_INFO", "V64", "NULL"},
          {"ROW_WAIT_OBJ#", "N", "-1"},
          {"LOGON_TIME", "D", "x.logon_time"},
          {"LAST_CALL_ET", "N", "x.last_call_et"}},
         "FROM vx_v_session x"},
        {"V$PROCESS",
         {{"ADDR", "R8", "x.addr"},
          {"PID", "N", "x.pid"},
          {"SPID", "V12", "x.spid"},
          {"USERNAME", "V15", "x.username"},
          {"SERIAL#", "N", "x.serial"},
          {"TERMINAL", "V30", "x.terminal"},
          {"PROGRAM", "V48", "x.program"},
          {"BACKGROUND", "V1", "x.background"},
          {"LATCHWAIT", "V8", "NULL"},
          {"LATCHSPIN", "V8", "NULL"}},
         "FROM vx_v_process x"},
        {"V$OPEN_CURSOR",
         {{"SADDR", "R8", "x.saddr"},
          {"SID", "N", "x.sid"},
          {"USER_NAME", "V30", "x.user_name"},
          {"ADDRESS", "R8", "x.address"},
          {"HASH_VALUE", "N", "x.hash_value"},
          {"SQL_TEXT", "V60", "x.sql_text"}},
         "FROM vx_v_open_cursor x"},
        {"V$SQLAREA",
         {{"SQL_TEXT", "V1000", "x.sql_text"},
          {"SHARABLE_MEM", "N", "x.sharable_mem"},
          {"VERSION_COUNT", "N", "1"},
          {"LOADED_VERSIONS", "N", "1"},
          {"OPEN_VERSIONS", "N", "x.open_versions"},
          {"USERS_OPENING", "N", "x.users_opening"},
          {"EXECUTIONS", "N", "x.executions"},
          {"USERS_EXECUTING", "N", "0"},
          {"LOADS", "N", "x.loads"},
          {"PARSE_CALLS", "N", "x.parse_calls"},
          {"COMMAND_TYPE", "N", "x.command_type"},
          {"ADDRESS", "R8", "x.address"},
          {"HASH_VALUE", "N", "x.hash_value"}},
         "FROM vx_v_sqlarea x"},
        {"V$SQLTEXT",
         {{"ADDRESS", "R8", "x.address"},
          {"HASH_VALUE", "N", "x.hash_value"},
          {"COMMAND_TYPE", "N", "x.command_type"},
          {"PIECE", "N", "x.piece"},
          {"SQL_TEXT", "V64", "x.sql_text"}},
         "FROM vx_v_sqltext x"},
        {"V$ACCESS",
         {{"SID", "N", "x.sid"},
          {"OWNER", "V64", "o.owner"},
          {"OBJECT", "V1000", "o.name"},
          {"TYPE", "V24", "o.object_type"}},
         "FROM vx_v_access x JOIN vx_object o ON o.object_id = x.object_id"},
        {"V$LOCK",
         {{"ADDR", "R8", "x.addr"},
          {"KADDR", "R8", "x.addr"},
          {"SID", "N", "x.sid"},
          {"TYPE", "V2", "x.type"},
          {"ID1", "N", "x.id1"},
          {"ID2", "N", "x.id2"},
          {"LMODE", "N", "x.lmode"},
          {"REQUEST", "N", "x.request"},
          {"CTIME", "N", "x.ctime"},
          {"BLOCK", "N", "x.block"}},
         "FROM vx_v_lock x"},
        {"V$TRANSACTION",
         {{"ADDR", "R8", "x.addr"},
          {"XIDUSN", "N", "x.xidusn"},
          {"XIDSLOT", "N", "x.xidslot"},
          {"XIDSQN", "N", "x.xidsqn"},
          {"STATUS", "V16", "x.status"},
          {"START_TIME", "V20", "x.start_time"},
          {"SES_ADDR", "R8", "x.ses_addr"},
          {"USED_UBLK", "N", "x.used_ublk"},
          {"USED_UREC", "N", "x.used_urec"}},
         "FROM vx_v_transaction x"},
        {"V$PARAMETER",
         {{"NUM", "N", "x.num"},
          {"NAME", "V64", "x.name"},
          {"TYPE", "N", "x.type"},
          {"VALUE", "V512", "x.value"},
          {"ISDEFAULT", "V9", "'TRUE'"},
          {"ISSES_MODIFIABLE", "V5", "'FALSE'"},
          {"ISSYS_MODIFIABLE", "V9", "'FALSE'"},
          {"ISMODIFIED", "V10", "'FALSE'"},
          {"ISADJUSTED", "V5", "'FALSE'"},
          {"DESCRIPTION", "V64", "x.descr"},
          {"UPDATE_COMMENT", "V255", "NULL"}},
         "FROM (SELECT 1 AS num, 'db_name' AS name, 2 AS type, $DBNAME AS value, 'database name "
         "specified in "
         "CREATE DATABASE' AS descr UNION ALL SELECT 2, 'db_domain', 2, NULL, 'directory part of "
         "global database "
         "name stored with CREATE DATABASE' UNION ALL SELECT 3, 'db_block_size', 3, '8192', 'Size "
         "of database "
         "block in bytes' UNION ALL SELECT 4, 'compatible', 2, '9.2.0.0.0', 'Database will be "
         "completely "
         "compatible with this software version') x",
         Derive::None,
         "OWNER",
         false,
         true},
        {"DBA_TABLESPACES",
         joinCols(tablespaceColumns(), {{"PLUGGED_IN", "V3", "'NO'"}},
                  {{"SEGMENT_SPACE_MANAGEMENT", "V6", "'MANUAL'"}}),
         "FROM vx_tablespace ts", Derive::None, "OWNER", false, true},
        {"USER_TABLESPACES",
         joinCols(tablespaceColumns(), {}, {{"SEGMENT_SPACE_MANAGEMENT", "V6", "'MANUAL'"}}),
         "FROM vx_tablespace ts"},
        // Roles, profiles, rollback segments and directories for the browser's lists.
        // PUBLIC is a user group, not a role one could grant or drop.
        {"DBA_ROLES",
         {{"ROLE", "V30", "u.name"},
          {"PASSWORD_REQUIRED", "V8",
           "CASE WHEN u.password IS NULL THEN 'NO' WHEN u.password = 'EXTERNAL' THEN 'EXTERNAL' "
           "ELSE 'YES' END"}},
         "FROM vx_user u WHERE u.kind = 'ROLE' AND u.name <> 'PUBLIC'"},
        {"DBA_PROFILES",
         {{"PROFILE", "V30", "p.profile"},
          {"RESOURCE_NAME", "V32", "p.resource_name"},
          {"RESOURCE_TYPE", "V8", "p.resource_type"},
          {"LIMIT", "V40", "p.\"limit\""}},
         "FROM vx_profile p"},
        // The segments a server is created with: SYSTEM's own and four public ones in RBS.
        {"DBA_ROLLBACK_SEGS",
         {{"SEGMENT_NAME", "V30", "r.name"},
          {"OWNER", "V6", "r.owner"},
          {"TABLESPACE_NAME", "V30", "r.ts"},
          {"SEGMENT_ID", "N", "r.id"},
          {"FILE_ID", "N", "r.file"},
          {"BLOCK_ID", "N", "r.block"},
          {"INITIAL_EXTENT", "N", "r.ext"},
          {"NEXT_EXTENT", "N", "r.ext"},
          {"MIN_EXTENTS", "N", "r.mins"},
          {"MAX_EXTENTS", "N", "r.maxs"},
          {"PCT_INCREASE", "N", "0"},
          {"STATUS", "V16", "'ONLINE'"},
          {"INSTANCE_NUM", "V40", "NULL"},
          {"RELATIVE_FNO", "N", "r.file"}},
         "FROM (SELECT 'SYSTEM' AS name, 'SYS' AS owner, 'SYSTEM' AS ts, 0 AS id, 1 AS file, 9 AS "
         "block, "
         "57344 AS ext, 2 AS mins, 505 AS maxs UNION ALL SELECT 'RBS0', 'PUBLIC', 'RBS', 1, 2, 2, "
         "524288, 8, 4096 "
         "UNION ALL SELECT 'RBS1', 'PUBLIC', 'RBS', 2, 2, 514, 524288, 8, 4096 "
         "UNION ALL SELECT 'RBS2', 'PUBLIC', 'RBS', 3, 2, 1026, 524288, 8, 4096 "
         "UNION ALL SELECT 'RBS3', 'PUBLIC', 'RBS', 4, 2, 1538, 524288, 8, 4096) r"},
        {"ALL_DIRECTORIES",
         {{"OWNER", "V30", "o.owner"},
          {"DIRECTORY_NAME", "V30", "o.name"},
          {"DIRECTORY_PATH", "V4000", "d.path"}},
         "FROM vx_directory d JOIN vx_object o ON o.object_id = d.object_id WHERE $VIS(o)",
         Derive::Dba},
        // SYS tables that the cross reference reads on the DBA path.
        {"OBJ$",
         {{"OBJ#", "N", "o.object_id"},
          {"DATAOBJ#", "N", "o.object_id"},
          {"OWNER#", "N", "u.user_id"},
          {"NAME", "V30", "o.name"},
          {"NAMESPACE", "N", "o.namespace"},
          {"SUBNAME", "V30", "NULL"},
          {"TYPE#", "N",
           "CASE o.object_type WHEN 'INDEX' THEN 1 WHEN 'TABLE' THEN 2 WHEN 'CLUSTER' THEN 3 WHEN "
           "'VIEW' THEN 4 "
           "WHEN 'SYNONYM' THEN 5 WHEN 'SEQUENCE' THEN 6 WHEN 'PROCEDURE' THEN 7 WHEN 'FUNCTION' "
           "THEN 8 "
           "WHEN 'PACKAGE' THEN 9 WHEN 'PACKAGE BODY' THEN 11 WHEN 'TRIGGER' THEN 12 WHEN 'TYPE' "
           "THEN 13 "
           "WHEN 'TYPE BODY' THEN 14 WHEN 'JAVA SOURCE' THEN 28 WHEN 'JAVA CLASS' THEN 29 "
           "WHEN 'JAVA RESOURCE' THEN 30 WHEN 'DIRECTORY' THEN 23 ELSE 0 END"},
          {"CTIME", "D", "o.created"},
          {"MTIME", "D", "o.last_ddl_time"},
          {"STIME", "D", "o.last_ddl_time"},
          {"STATUS", "N", "CASE o.status WHEN 'VALID' THEN 1 ELSE 5 END"}},
         "FROM vx_object o JOIN vx_user u ON u.name = o.owner",
         Derive::None,
         "OWNER",
         false,
         true},
        {"USER$",
         {{"USER#", "N", "u.user_id"},
          {"NAME", "V30", "u.name"},
          {"TYPE#", "N", "CASE u.kind WHEN 'ROLE' THEN 0 ELSE 1 END"},
          {"CTIME", "D", "u.created"}},
         "FROM vx_user u",
         Derive::None,
         "OWNER",
         false,
         true},
        {"DEPENDENCY$",
         {{"D_OBJ#", "N", "d.object_id"},
          {"D_TIMESTAMP", "D", "o.last_ddl_time"},
          {"ORDER#", "N", "0"},
          {"P_OBJ#", "N", "d.referenced_id"},
          {"P_TIMESTAMP", "D", "r.last_ddl_time"}},
         "FROM vx_dependency d JOIN vx_object o ON o.object_id = d.object_id "
         "JOIN vx_object r ON r.object_id = d.referenced_id",
         Derive::None,
         "OWNER",
         false,
         true},

        {"ALL_SOURCE",
         {{"OWNER", "V30", "o.owner"},
          {"NAME", "V30", "o.name"},
          {"TYPE", "V12", "o.object_type"},
          {"LINE", "N", "s.line"},
          {"TEXT", "V4000", "s.text"}},
         "FROM vx_object o JOIN vx_source s ON s.object_id = o.object_id WHERE $VIS(o) "
         "ORDER BY o.owner, o.name, o.object_type, s.line",
         Derive::DbaAndUser},
        {"ALL_ERRORS",
         {{"OWNER", "V30", "o.owner"},
          {"NAME", "V30", "o.name"},
          {"TYPE", "V12", "o.object_type"},
          {"SEQUENCE", "N", "e.sequence"},
          {"LINE", "N", "e.line"},
          {"POSITION", "N", "e.position"},
          {"TEXT", "V4000", "e.text"}},
         "FROM vx_object o JOIN vx_error e ON e.object_id = o.object_id WHERE $VIS(o) "
         "ORDER BY o.owner, o.name, o.object_type, e.sequence",
         Derive::DbaAndUser},
        {"ALL_ARGUMENTS",
         {{"OWNER", "V30", "o.owner"},
          {"OBJECT_NAME", "V30", "a.object_name"},
          {"PACKAGE_NAME", "V30", "a.package_name"},
          {"OBJECT_ID", "N", "o.object_id"},
          {"OVERLOAD", "V40", "a.overload"},
          {"SUBPROGRAM_ID", "N", "a.subprogram_id"},
          {"ARGUMENT_NAME", "V30", "a.argument_name"},
          {"POSITION", "N", "a.position"},
          {"SEQUENCE", "N", "a.sequence"},
          {"DATA_LEVEL", "N", "a.data_level"},
          {"DATA_TYPE", "V30", "a.data_type"},
          {"DEFAULT_VALUE", "L", "a.default_value"},
          {"DEFAULT_LENGTH", "N", "length(a.default_value)"},
          {"IN_OUT", "V9", "a.in_out"},
          {"DATA_LENGTH", "N", "a.data_length"},
          {"DATA_PRECISION", "N", "a.data_precision"},
          {"DATA_SCALE", "N", "a.data_scale"},
          {"RADIX", "N", "CASE WHEN a.data_type IN ('NUMBER', 'BINARY_INTEGER') THEN 10 END"},
          {"CHARACTER_SET_NAME", "V44",
           "CASE WHEN a.data_type IN ('VARCHAR2', 'CHAR', 'CLOB') THEN 'CHAR_CS' END"},
          {"TYPE_OWNER", "V30", "CASE WHEN a.type_name IS NOT NULL THEN o.owner END"},
          // A type of a package is kept as PACKAGE.TYPE: the package names it, the
          // type is its subname.
          {"TYPE_NAME", "V30",
           "CASE WHEN instr(a.type_name, '.') > 0 THEN substr(a.type_name, 1, "
           "instr(a.type_name, '.') - 1) ELSE a.type_name END"},
          {"TYPE_SUBNAME", "V30",
           "CASE WHEN instr(a.type_name, '.') > 0 THEN substr(a.type_name, "
           "instr(a.type_name, '.') + 1) END"},
          {"TYPE_LINK", "V128", "NULL"},
          {"PLS_TYPE", "V30", "a.pls_type"},
          {"CHAR_LENGTH", "N", "a.data_length"},
          {"CHAR_USED", "V1", "CASE WHEN a.data_type IN ('VARCHAR2', 'CHAR') THEN 'B' END"}},
         "FROM vx_argument a JOIN vx_object o ON o.object_id = a.object_id WHERE $VIS(o) "
         "ORDER BY a.object_id, a.subprogram_id, a.sequence",
         Derive::DbaAndUser},
        {"ALL_PROCEDURES",
         {{"OWNER", "V30", "o.owner"},
          {"OBJECT_NAME", "V30", "o.name"},
          {"PROCEDURE_NAME", "V30", "p.object_name"},
          {"AGGREGATE", "V3", "'NO'"},
          {"PIPELINED", "V3", "'NO'"},
          {"IMPLTYPEOWNER", "V30", "NULL"},
          {"IMPLTYPENAME", "V30", "NULL"},
          {"PARALLEL", "V3", "'NO'"},
          {"INTERFACE", "V3", "'NO'"},
          {"DETERMINISTIC", "V3", "'NO'"},
          {"AUTHID", "V12", "'DEFINER'"}},
         "FROM vx_object o JOIN (SELECT object_id, NULL AS object_name, 0 AS sub FROM vx_unit "
         "UNION ALL SELECT object_id, object_name, min(subprogram_id) FROM vx_argument WHERE "
         "package_name IS NOT NULL GROUP BY object_id, object_name) p ON p.object_id = "
         "o.object_id WHERE o.object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE') AND $VIS(o) "
         "ORDER BY o.owner, o.name, p.sub",
         Derive::DbaAndUser},
        {"ALL_PROBE_OBJECTS",
         {{"OWNER", "V30", "o.owner"},
          {"OBJECT_NAME", "V30", "o.name"},
          {"OBJECT_ID", "N", "o.object_id"},
          {"OBJECT_TYPE", "V18", "o.object_type"},
          {"STATUS", "V7", "o.status"},
          {"DEBUGINFO", "V1", "coalesce(u.debuginfo, 'F')"}},
         "FROM vx_object o JOIN vx_unit u ON u.object_id = o.object_id WHERE $VIS(o)"},

        // Views of later levels that the browser and the definition windows already
        // query: present and empty until their objects exist.
        {"ALL_DB_LINKS",
         {{"OWNER", "V30"},
          {"DB_LINK", "V128"},
          {"USERNAME", "V30"},
          {"HOST", "V2000"},
          {"CREATED", "D"}},
         nullptr,
         Derive::Dba},
        {"ALL_REFRESH",
         {{"ROWNER", "V30"},
          {"RNAME", "V30"},
          {"REFGROUP", "N"},
          {"IMPLICIT_DESTROY", "V1"},
          {"PUSH_DEFERRED_RPC", "V1"},
          {"REFRESH_AFTER_ERRORS", "V1"},
          {"ROLLBACK_SEG", "V30"},
          {"JOB", "N"},
          {"NEXT_DATE", "D"},
          {"INTERVAL", "V200"},
          {"BROKEN", "V1"},
          {"PURGE_OPTION", "N"},
          {"PARALLELISM", "N"},
          {"HEAP_SIZE", "N"}},
         nullptr},
        {"ALL_SNAPSHOTS",
         {{"OWNER", "V30"},         {"NAME", "V30"},
          {"TABLE_NAME", "V30"},    {"MASTER_VIEW", "V30"},
          {"MASTER_OWNER", "V30"},  {"MASTER", "V30"},
          {"MASTER_LINK", "V128"},  {"CAN_USE_LOG", "V3"},
          {"UPDATABLE", "V3"},      {"REFRESH_METHOD", "V11"},
          {"LAST_REFRESH", "D"},    {"ERROR", "N"},
          {"FR_OPERATIONS", "V10"}, {"CR_OPERATIONS", "V10"},
          {"TYPE", "V8"},           {"NEXT", "V200"},
          {"START_WITH", "D"},      {"REFRESH_GROUP", "N"},
          {"UPDATE_TRIG", "V30"},   {"UPDATE_LOG", "V30"},
          {"QUERY", "L"},           {"MASTER_ROLLBACK_SEG", "V30"},
          {"STATUS", "V7"},         {"REFRESH_MODE", "V8"},
          {"PREBUILT", "V3"}},
         nullptr},
        {"ALL_TRIGGERS",
         {{"OWNER", "V30", "o.owner"},
          {"TRIGGER_NAME", "V30", "o.name"},
          {"TRIGGER_TYPE", "V16",
           "CASE WHEN t.timing = 'INSTEAD OF' THEN 'INSTEAD OF' ELSE t.timing || "
           "CASE WHEN t.row_level = 1 THEN ' EACH ROW' ELSE ' STATEMENT' END END"},
          {"TRIGGERING_EVENT", "V227", "t.events"},
          {"TABLE_OWNER", "V30", "b.owner"},
          {"BASE_OBJECT_TYPE", "V16", "b.object_type"},
          {"TABLE_NAME", "V30", "b.name"},
          {"COLUMN_NAME", "V4000", "NULL"},
          {"REFERENCING_NAMES", "V128",
           "'REFERENCING NEW AS ' || t.new_name || ' OLD AS ' || t.old_name"},
          {"WHEN_CLAUSE", "V4000", "t.when_clause"},
          {"STATUS", "V8", "t.status"},
          {"DESCRIPTION", "V4000", "t.description"},
          {"ACTION_TYPE", "V11", "'PL/SQL'"},
          {"TRIGGER_BODY", "L", "t.body"}},
         "FROM vx_trigger t JOIN vx_object o ON o.object_id = t.object_id "
         "JOIN vx_object b ON b.object_id = t.table_id WHERE $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_TRIGGER_COLS",
         {{"TRIGGER_OWNER", "V30", "o.owner"},
          {"TRIGGER_NAME", "V30", "o.name"},
          {"TABLE_OWNER", "V30", "b.owner"},
          {"TABLE_NAME", "V30", "b.name"},
          {"COLUMN_NAME", "V4000", "c.name"},
          {"COLUMN_LIST", "V3", "'YES'"},
          {"COLUMN_USAGE", "V17", "'NONE'"}},
         "FROM vx_trigger t JOIN vx_object o ON o.object_id = t.object_id "
         "JOIN vx_object b ON b.object_id = t.table_id JOIN vx_column c ON c.object_id = "
         "t.table_id AND instr(',' || t.update_columns || ',', ',' || c.name || ',') > 0 "
         "WHERE $VIS(o)",
         Derive::DbaAndUser,
         "TRIGGER_OWNER"},
        {"DBA_SNAPSHOT_LOGS", snapshotLogColumns(), nullptr, Derive::None, "LOG_OWNER", false,
         true},
        {"USER_SNAPSHOT_LOGS", snapshotLogColumns(), nullptr},
        {"JAVASNM", {{"SHORT", "V30"}, {"LONGNAME", "V4000"}}, nullptr},
        {"ALL_TAB_PARTITIONS",
         joinCols({{"TABLE_OWNER", "V30", "o.owner"},
                   {"TABLE_NAME", "V30", "o.name"},
                   {"COMPOSITE", "V3", "'NO'"},
                   {"PARTITION_NAME", "V30", "p.name"},
                   {"SUBPARTITION_COUNT", "N", "0"},
                   {"HIGH_VALUE", "L", "p.high_value"},
                   {"HIGH_VALUE_LENGTH", "N", "coalesce(length(CAST(p.high_value AS BLOB)), 0)"},
                   {"PARTITION_POSITION", "N", "p.position"},
                   {"TABLESPACE_NAME", "V30", "p.tablespace"},
                   {"PCT_FREE", "N", "p.pct_free"},
                   {"PCT_USED", "N", "p.pct_used"}},
                  partitionStorage(),
                  {{"NUM_ROWS", "N", "p.num_rows"},
                   {"BLOCKS", "N", "NULL"},
                   {"BUFFER_POOL", "V7", "p.buffer_pool"}}),
         "FROM vx_partition p JOIN vx_object o ON o.object_id = p.object_id "
         "LEFT JOIN vx_tablespace ts ON ts.name = p.tablespace WHERE o.namespace = 1 AND $VIS(o)",
         Derive::DbaAndUser, "TABLE_OWNER"},
        // An index is seen with its table.
        {"ALL_IND_PARTITIONS",
         joinCols({{"INDEX_OWNER", "V30", "io.owner"},
                   {"INDEX_NAME", "V30", "io.name"},
                   {"COMPOSITE", "V3", "'NO'"},
                   {"PARTITION_NAME", "V30", "p.name"},
                   {"SUBPARTITION_COUNT", "N", "0"},
                   {"HIGH_VALUE", "L", "p.high_value"},
                   {"HIGH_VALUE_LENGTH", "N", "coalesce(length(CAST(p.high_value AS BLOB)), 0)"},
                   {"PARTITION_POSITION", "N", "p.position"},
                   {"STATUS", "V8", "'USABLE'"},
                   {"TABLESPACE_NAME", "V30", "p.tablespace"},
                   {"PCT_FREE", "N", "p.pct_free"}},
                  partitionStorage(), {{"BUFFER_POOL", "V7", "p.buffer_pool"}}),
         "FROM vx_partition p JOIN vx_index i ON i.object_id = p.object_id "
         "JOIN vx_object io ON io.object_id = i.object_id JOIN vx_object o ON o.object_id = "
         "i.table_id "
         "LEFT JOIN vx_tablespace ts ON ts.name = p.tablespace WHERE $VIS(o)",
         Derive::DbaAndUser, "INDEX_OWNER"},
        {"ALL_PART_INDEXES",
         {{"OWNER", "V30", "io.owner"},
          {"INDEX_NAME", "V30", "io.name"},
          {"TABLE_NAME", "V30", "o.name"},
          {"PARTITIONING_TYPE", "V7", "x.partitioning"},
          {"SUBPARTITIONING_TYPE", "V7", "'NONE'"},
          {"PARTITION_COUNT", "N",
           "(SELECT COUNT(*) FROM vx_partition p WHERE p.object_id = x.object_id)"},
          {"PARTITIONING_KEY_COUNT", "N",
           "(SELECT COUNT(*) FROM vx_part_key k WHERE k.object_id = x.object_id)"},
          {"LOCALITY", "V6", "x.locality"},
          {"ALIGNMENT", "V12", "x.alignment"},
          {"DEF_TABLESPACE_NAME", "V30", "i.tablespace"}},
         "FROM vx_part_index x JOIN vx_index i ON i.object_id = x.object_id "
         "JOIN vx_object io ON io.object_id = i.object_id JOIN vx_object o ON o.object_id = "
         "i.table_id WHERE $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_PART_KEY_COLUMNS",
         {{"OWNER", "V30", "o.owner"},
          {"NAME", "V30", "o.name"},
          {"OBJECT_TYPE", "V11", "CASE o.namespace WHEN 4 THEN 'INDEX' ELSE 'TABLE' END"},
          {"COLUMN_NAME", "V4000", "k.column_name"},
          {"COLUMN_POSITION", "N", "k.position"}},
         "FROM vx_part_key k JOIN vx_object o ON o.object_id = k.object_id WHERE $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_PART_TABLES",
         {{"OWNER", "V30", "o.owner"},
          {"TABLE_NAME", "V30", "o.name"},
          {"PARTITIONING_TYPE", "V7", "t.partitioning"},
          {"SUBPARTITIONING_TYPE", "V7", "'NONE'"},
          {"PARTITION_COUNT", "N",
           "(SELECT COUNT(*) FROM vx_partition p WHERE p.object_id = o.object_id)"},
          {"PARTITIONING_KEY_COUNT", "N",
           "(SELECT COUNT(*) FROM vx_part_key k WHERE k.object_id = o.object_id)"},
          {"DEF_TABLESPACE_NAME", "V30", "t.tablespace"}},
         "FROM vx_table t JOIN vx_object o ON o.object_id = t.object_id WHERE t.partitioning IS "
         "NOT NULL AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_NESTED_TABLES",
         {{"OWNER", "V30"},
          {"TABLE_NAME", "V30"},
          {"TABLE_TYPE_OWNER", "V30"},
          {"TABLE_TYPE_NAME", "V30"},
          {"PARENT_TABLE_NAME", "V30"},
          {"PARENT_TABLE_COLUMN", "V4000"},
          {"STORAGE_SPEC", "V30"},
          {"RETURN_TYPE", "V20"}},
         nullptr},
        {"ALL_OBJECT_TABLES",
         {{"OWNER", "V30"},         {"TABLE_NAME", "V30"}, {"TABLESPACE_NAME", "V30"},
          {"CLUSTER_NAME", "V30"},  {"IOT_NAME", "V30"},   {"PCT_FREE", "N"},
          {"PCT_USED", "N"},        {"INI_TRANS", "N"},    {"MAX_TRANS", "N"},
          {"INITIAL_EXTENT", "N"},  {"NEXT_EXTENT", "N"},  {"MIN_EXTENTS", "N"},
          {"MAX_EXTENTS", "N"},     {"PCT_INCREASE", "N"}, {"FREELISTS", "N"},
          {"FREELIST_GROUPS", "N"}, {"LOGGING", "V3"},     {"BACKED_UP", "V1"},
          {"NUM_ROWS", "N"},        {"CACHE", "V5"},       {"TABLE_TYPE_OWNER", "V30"},
          {"TABLE_TYPE", "V30"},    {"BUFFER_POOL", "V7"}},
         nullptr},
        {"ALL_TYPES",
         {{"OWNER", "V30", "o.owner"},
          {"TYPE_NAME", "V30", "o.name"},
          {"TYPE_OID", "V32", "printf('%032X', o.object_id)"},
          {"TYPECODE", "V30",
           "CASE WHEN EXISTS (SELECT 1 FROM vx_type_item c WHERE c.object_id = o.object_id AND "
           "c.kind = 'C') THEN 'COLLECTION' ELSE 'OBJECT' END"},
          {"ATTRIBUTES", "N",
           "(SELECT count(*) FROM vx_type_item a WHERE a.object_id = o.object_id AND a.kind = "
           "'A')"},
          {"METHODS", "N",
           "(SELECT count(*) FROM vx_type_item m WHERE m.object_id = o.object_id AND m.kind = "
           "'M')"},
          {"PREDEFINED", "V3", "'NO'"},
          {"INCOMPLETE", "V3", "'NO'"}},
         "FROM vx_object o WHERE o.object_type = 'TYPE' AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_TYPE_ATTRS",
         {{"OWNER", "V30", "o.owner"},
          {"TYPE_NAME", "V30", "o.name"},
          {"ATTR_NAME", "V30", "a.name"},
          {"ATTR_TYPE_MOD", "V7", "NULL"},
          {"ATTR_TYPE_OWNER", "V30",
           "(SELECT t.owner FROM vx_object t WHERE t.owner = o.owner AND t.name = a.type_name AND "
           "t.object_type = 'TYPE')"},
          {"ATTR_TYPE_NAME", "V30", "a.type_name"},
          {"LENGTH", "N", "a.length"},
          {"PRECISION", "N", "a.precision"},
          {"SCALE", "N", "a.scale"},
          {"CHARACTER_SET_NAME", "V44",
           "CASE WHEN a.type_name IN ('VARCHAR2', 'CHAR', 'CLOB') THEN 'CHAR_CS' END"},
          {"ATTR_NO", "N", "a.position"}},
         "FROM vx_type_item a JOIN vx_object o ON o.object_id = a.object_id WHERE a.kind = 'A' "
         "AND $VIS(o) ORDER BY o.owner, o.name, a.position",
         Derive::DbaAndUser},
        {"ALL_TYPE_METHODS",
         {{"OWNER", "V30", "o.owner"},
          {"TYPE_NAME", "V30", "o.name"},
          {"METHOD_NAME", "V30", "m.name"},
          {"METHOD_NO", "N", "m.position"},
          {"METHOD_TYPE", "V6", "m.detail"},
          {"PARAMETERS", "N", "m.parameters"},
          {"RESULTS", "N", "m.results"}},
         "FROM vx_type_item m JOIN vx_object o ON o.object_id = m.object_id WHERE m.kind = 'M' "
         "AND $VIS(o) ORDER BY o.owner, o.name, m.position",
         Derive::DbaAndUser},
        {"ALL_COLL_TYPES",
         {{"OWNER", "V30", "o.owner"},
          {"TYPE_NAME", "V30", "o.name"},
          {"COLL_TYPE", "V30", "c.name"},
          {"UPPER_BOUND", "N", "CASE WHEN c.detail <> '' THEN CAST(c.detail AS INTEGER) END"},
          {"ELEM_TYPE_MOD", "V7", "NULL"},
          {"ELEM_TYPE_OWNER", "V30",
           "(SELECT t.owner FROM vx_object t WHERE t.owner = o.owner AND t.name = c.type_name AND "
           "t.object_type = 'TYPE')"},
          {"ELEM_TYPE_NAME", "V30", "c.type_name"},
          {"LENGTH", "N", "c.length"},
          {"PRECISION", "N", "c.precision"},
          {"SCALE", "N", "c.scale"},
          {"CHARACTER_SET_NAME", "V44",
           "CASE WHEN c.type_name IN ('VARCHAR2', 'CHAR', 'CLOB') THEN 'CHAR_CS' END"},
          {"ELEM_STORAGE", "V7", "NULL"},
          {"NULLS_STORED", "V3", "'YES'"}},
         "FROM vx_type_item c JOIN vx_object o ON o.object_id = c.object_id WHERE c.kind = 'C' "
         "AND $VIS(o)",
         Derive::DbaAndUser},
        {"ALL_CLUSTERS",
         {{"OWNER", "V30"},           {"CLUSTER_NAME", "V30"},
          {"TABLESPACE_NAME", "V30"}, {"PCT_FREE", "N"},
          {"PCT_USED", "N"},          {"KEY_SIZE", "N"},
          {"INI_TRANS", "N"},         {"MAX_TRANS", "N"},
          {"INITIAL_EXTENT", "N"},    {"NEXT_EXTENT", "N"},
          {"MIN_EXTENTS", "N"},       {"MAX_EXTENTS", "N"},
          {"PCT_INCREASE", "N"},      {"FREELISTS", "N"},
          {"FREELIST_GROUPS", "N"},   {"AVG_BLOCKS_PER_KEY", "N"},
          {"CLUSTER_TYPE", "V5"},     {"FUNCTION", "V15"},
          {"HASHKEYS", "N"},          {"DEGREE", "V10"},
          {"INSTANCES", "V10"},       {"CACHE", "V5"},
          {"BUFFER_POOL", "V7"},      {"SINGLE_TABLE", "V5"}},
         nullptr,
         Derive::DbaAndUser},
    };
    // Registry emplaces each entry into a map, so a definition or derived copy whose name is
    // already taken is left out, not merged; names here and the DBA_ and USER_ names derived from
    // them stay distinct.
    return defs;
}

// Turns one compact column description into catalog metadata with the given 1-based id. The first
// letter selects the type and, for V, C and R, the digits after it give data_length: V30 becomes
// VARCHAR2 of length 30, R8 RAW of length 8. Precision, scale and nullability keep ColumnMeta's
// defaults, so columns built here report precision -1 and are nullable.
ColumnMeta columnOf(const Col &c, int id)
{
    ColumnMeta m;
    m.id = id;
    m.name = c.name;
    // Copied into std::string so substr and stoi can work on it; for an empty code t[0] is the
    // terminating null character and the switch falls to NUMBER.
    const std::string t = c.type;
    switch (t[0]) {
    case 'V':
        m.type = "VARCHAR2";
        // std::stoi throws std::invalid_argument when no digits follow the letter, so a V, C or R
        // code carries its length.
        m.length = std::stoi(t.substr(1));
        break;
    case 'C':
        m.type = "CHAR";
        m.length = std::stoi(t.substr(1));
        break;
    case 'D':
        m.type = "DATE";
        // DATE gets the fixed length 7, whatever follows the D.
        m.length = 7;
        break;
    case 'L':
        // LONG keeps the default length 0.
        m.type = "LONG";
        break;
    case 'R':
        m.type = "RAW";
        m.length = std::stoi(t.substr(1));
        break;
    // N and any letter not matched above become NUMBER with length 22.
    default:
        m.type = "NUMBER";
        m.length = 22;
        break;
    }
    return m;
}

// Everything dictionarySql needs for one registered view: the DictionaryView handed to callers
// plus the select list, FROM text and filtering flags. The base, DBA_ and USER_ entries of one
// definition are copies that differ only in name, restriction, key, the USER_ column list and
// these flags.
struct Entry
{
    // The part callers see; dictionaryView returns its address, and ObjectMeta can point at it.
    DictionaryView view;
    // Emitted as an extra column named kObjectIdColumn after the listed ones. Only ALL_OBJECTS,
    // ALL_TABLES, ALL_TAB_COMMENTS and their DBA_ copies set it.
    std::string keyExpr;            // the object's number, when the view has a key
    // names and exprs run in parallel, exprs[i] computing names[i]; the owner stays in here even
    // when the USER_ copy drops it from view.columns, so the outer filter can still name it.
    std::vector<std::string> names; // every column of the base view, owner included
    // One SQL expression per name, the text NULL where the definition gives none.
    std::vector<std::string> exprs;
    std::string from; // empty: the view has no rows
    // Column the USER_ wrapper compares with the session user.
    std::string ownerColumn;
    bool userOnly = false; // USER_ variant: the session's rows, without the owner column
    // Records that the USER_ view.columns lost ownerColumn; the outer SELECT lists view.columns,
    // which is what leaves the owner out of the result.
    bool dropOwner = false;
    // With this set, $VIS expands to 1 for every session; dictionaryVisible is what keeps these
    // restricted views from sessions without broad read rights.
    bool allRows = false; // DBA_ variant: every row, whoever owns it
};

// The expanded definitions: one Entry per view name and the list of their public views.
struct Registry
{
    // Keyed by exact view name; std::map keeps node addresses fixed across insertions, which the
    // pointers in all and those from dictionaryView rely on.
    std::map<std::string, Entry> byName;
    // Filled once every entry is in place, in map order, so dictionaryViews lists the views sorted
    // by name.
    std::vector<const DictionaryView *> all;
};

// Builds the registry once, on first call, as a function-local static, so C++ runs the
// initialisation a single time even with concurrent callers; afterwards it is only read. For each
// definition it makes the base entry, then the DBA_ and USER_ copies its Derive value asks for,
// each under its own name.
const Registry &registry()
{
    static const Registry reg = [] {
        Registry r;
        // Each Def yields one, two or three entries: the base always, a DBA_ copy for Dba and
        // DbaAndUser, a USER_ copy only for DbaAndUser.
        for (const Def &d : definitions()) {
            Entry base;
            base.view.name = d.name;
            // Dynamic views and SYS tables need the privileges of DBA_ views; a
            // session's own statistics and the version lines are open to all.
            const std::string n = d.name;
            // By these rules DBA_ROLES and V$SESSION are restricted while V$MYSTAT, ALL_USERS and
            // PRODUCT_COMPONENT_VERSION are not; USER_TABLESPACES stays open while DBA_TABLESPACES
            // is restricted by its prefix.
            base.view.restricted =
                d.restricted || n.rfind("DBA_", 0) == 0 ||
                (n.find('$') != std::string::npos && n != "V$MYSTAT" && n != "V$VERSION");
            // Column ids are 1-based positions in the definition.
            for (size_t i = 0; i < d.cols.size(); ++i) {
                base.view.columns.push_back(columnOf(d.cols[i], int(i + 1)));
                base.names.push_back(d.cols[i].name);
                // A missing expression becomes the literal NULL, keeping names and exprs the same
                // length.
                base.exprs.push_back(d.cols[i].expr ? d.cols[i].expr : "NULL");
                // Only expressions beginning with $NUM( count; in the definitions shown these are
                // the four number columns of ALL_SEQUENCES, and the DBA_ and USER_ copies inherit
                // the set.
                if (d.cols[i].expr && std::string(d.cols[i].expr).rfind("$NUM(", 0) == 0)
                    base.view.decimalColumns.insert(d.cols[i].name);
            }
            // A null FROM is stored as empty text, which dictionarySql turns into WHERE 0.
            base.from = d.from ? d.from : "";
            base.ownerColumn = d.ownerColumn;
            // The views the browser joins on owner and name.
            if (n == "ALL_OBJECTS") {
                // Set before the copies are taken, so DBA_OBJECTS gets the same key and key
                // expression; the USER_ copy clears both.
                base.view.key = ObjectKey{"OWNER", "OBJECT_NAME", false, "OBJECT_TYPE"};
                base.keyExpr = "o.object_id";
            } else if (n == "ALL_TAB_COMMENTS" || n == "ALL_TABLES") {
                // Same for the two table views, keyed on OWNER and TABLE_NAME; their DBA_ copies
                // inherit it too.
                base.view.key = ObjectKey{"OWNER", "TABLE_NAME", true, {}};
                base.keyExpr = "o.object_id";
            }
            // The name after its first four characters: ALL_TABLES gives TABLES, hence DBA_TABLES
            // and USER_TABLES. It is computed for every definition, and each listed name has at
            // least four characters, so substr does not throw.
            const std::string stem = std::string(d.name).substr(4);
            if (d.derive != Derive::None) {
                // The DBA_ copy sees all rows and is restricted whatever the base was.
                Entry dba = base;
                dba.view.name = "DBA_" + stem;
                dba.view.restricted = true;
                dba.allRows = true;
                r.byName.emplace(dba.view.name, std::move(dba));
            }
            if (d.derive == Derive::DbaAndUser) {
                // The USER_ copy starts from the base, so it is restricted only if the base is,
                // and it loses the key and its extra id column.
                Entry user = base;
                user.view.name = "USER_" + stem;
                user.view.key.reset();
                user.keyExpr.clear();
                user.userOnly = true;
                // ALL_CONS_COLUMNS is the only definition that sets userKeepsOwner, so
                // USER_CONS_COLUMNS is the only USER_ view that keeps its owner column.
                user.dropOwner = !d.userKeepsOwner;
                if (user.dropOwner) {
                    // Copies every column but the owner and renumbers the rest from 1 so ids stay
                    // contiguous: in USER_TABLES, TABLE_NAME is column 1 where ALL_TABLES has it
                    // as 2. For views whose ownerColumn is INDEX_OWNER, a TABLE_OWNER column
                    // stays.
                    std::vector<ColumnMeta> kept;
                    for (ColumnMeta c : user.view.columns)
                        if (c.name != d.ownerColumn) {
                            c.id = int(kept.size() + 1);
                            kept.push_back(std::move(c));
                        }
                    user.view.columns = std::move(kept);
                }
                r.byName.emplace(user.view.name, std::move(user));
            }
            // The base goes in last; it is moved only after both copies were taken from it.
            r.byName.emplace(base.view.name, std::move(base));
        }
        // Pointers are collected only after all insertions, and the registry is never changed
        // afterwards, so they stay valid.
        for (const auto &[name, e] : r.byName)
            r.all.push_back(&e.view);
        return r;
    }();
    return reg;
}

// Replaces every occurrence of from with to, left to right. The next search starts after the
// inserted text, so a replacement that itself contains from is not expanded again: replacing $USER
// with a quoted name that happens to contain $USER ends after one pass.
void replaceAll(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// Sessions that pass this read restricted views through dictionaryVisible and get $VIS expanded to
// 1 in ALL_ views. isDba covers user SYS and the ROLE DBA entry; the other tests look for SELECT
// ANY TABLE, SELECT ANY DICTIONARY or the ROLE SELECT_CATALOG_ROLE entry in the session's
// privilege set.
bool seesEverything(const SessionIdentity &ctx)
{
    return ctx.isDba() || ctx.has("SELECT ANY TABLE") || ctx.has("SELECT ANY DICTIONARY") ||
           ctx.has("ROLE SELECT_CATALOG_ROLE");
}

} // namespace

// Returns the registered view of exactly that name, or nullptr. The pointer refers into the static
// registry and stays valid for the life of the program; the lookup is case-sensitive, so it
// matches the upper-case names of the definitions.
const DictionaryView *dictionaryView(const std::string &name)
{
    const Registry &r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second.view;
}

// A copy of the pointer list, sorted by name, covering base views and every derived DBA_ and USER_
// copy.
std::vector<const DictionaryView *> dictionaryViews()
{
    return registry().all;
}

// Unrestricted views are open to every session; restricted ones, the DBA_ views, the $ views other
// than V$MYSTAT and V$VERSION, and definitions marked restricted, need one of the privileges
// seesEverything checks. dictionarySql does not call this itself.
bool dictionaryVisible(const DictionaryView &view, const SessionIdentity &ctx)
{
    return !view.restricted || seesEverything(ctx);
}

// Builds the complete SELECT for one view and session. It writes the base query from the entry's
// expressions and FROM text, wraps it for USER_ views, then substitutes placeholders in this
// order: $VIS, $NUM, $GRANTEES, $USER, $OBJECTS, $SID, then the banner values. The view must come
// from this registry, since its entry is found by name with at(), which throws std::out_of_range
// for an unknown name.
std::string dictionarySql(const DictionaryView &view, const SessionIdentity &ctx)
{
    const Entry &e = registry().byName.at(view.name);
    std::string sql = "SELECT ";
    // Each column is written as its expression AS its quoted name, such as o.name AS "TABLE_NAME";
    // for USER_ views this list still includes the owner column.
    for (size_t i = 0; i < e.names.size(); ++i)
        sql += (i ? ", " : "") + e.exprs[i] + " AS " + quoteIdent(e.names[i]);
    // The key column comes after the listed ones, so positions 1 to n still match view.columns.
    if (!e.keyExpr.empty())
        sql += ", " + e.keyExpr + " AS " + quoteIdent(kObjectIdColumn);
    // An empty FROM gives SELECT NULL AS ... WHERE 0: a valid statement with the view's columns
    // and no rows.
    sql += e.from.empty() ? std::string(" WHERE 0") : " " + e.from;
    // The USER_ copy wraps the full query and filters there on the computed owner column, whatever
    // expression produced it; listing only view.columns outside drops the owner unless it was
    // kept. The $USER written here is expanded further down with the others, so this wrap has to
    // come before that replacement.
    if (e.userOnly) {
        std::string cols;
        for (const ColumnMeta &c : e.view.columns)
            cols += (cols.empty() ? "" : ", ") + quoteIdent(c.name);
        sql = "SELECT " + cols + " FROM (" + sql + ") WHERE " + quoteIdent(e.ownerColumn) +
              " = $USER";
    }

    // Session values.
    std::string grantees = sqlQuote(ctx.user) + ", 'PUBLIC'";
    // Grantees are the user, PUBLIC and each ROLE entry with its five-character prefix removed:
    // for user APP holding CREATE TABLE and ROLE CONNECT the list is 'APP', 'PUBLIC', 'CONNECT'.
    for (const std::string &p : ctx.privileges)
        if (p.rfind("ROLE ", 0) == 0)
            grantees += ", " + sqlQuote(p.substr(5));
    // DBA_ copies and sessions that see everything turn each $VIS into 1; USER_ copies still
    // filter by owner in their wrapper even then.
    const bool all = e.allRows || seesEverything(ctx);
    // Each $VIS(alias) becomes the visibility test for that alias. The search restarts at the
    // replaced position, which cannot loop because the inserted condition holds no $VIS(.
    for (size_t p = sql.find("$VIS("); p != std::string::npos; p = sql.find("$VIS(", p)) {
        // The alias is the text up to the next closing parenthesis; each $VIS in the definitions
        // is written $VIS(o).
        const size_t close = sql.find(')', p);
        const std::string alias = sql.substr(p + 5, close - p - 5);
        // Outside the see-everything case, the object must be owned by the user or PUBLIC, or have
        // a vx_tab_priv row of any privilege for one of the grantees. For alias o and user APP
        // with no roles: (o.owner IN ('APP', 'PUBLIC') OR o.object_id IN (SELECT object_id FROM
        // vx_tab_priv WHERE grantee IN ('APP', 'PUBLIC'))).
        const std::string cond =
            all ? std::string("1")
                : "(" + alias + ".owner IN (" + sqlQuote(ctx.user) + ", 'PUBLIC') OR " + alias +
                      ".object_id IN (SELECT object_id FROM vx_tab_priv WHERE grantee IN (" +
                      grantees + ")))";
        // close + 1 - p spans from $VIS( through its closing parenthesis.
        sql.replace(p, close + 1 - p, cond);
    }
    // $NUM(x) returns short stored numbers as integers: the text 42 has length 2 and becomes 42,
    // while a text of 16 or more characters is returned unchanged. Fewer than 16 characters always
    // fit a 64-bit integer.
    for (size_t p = sql.find("$NUM("); p != std::string::npos; p = sql.find("$NUM(", p)) {
        const size_t close = sql.find(')', p);
        const std::string x = sql.substr(p + 5, close - p - 5);
        // Exact decimals of up to 27 digits stay text; the rest become integers.
        sql.replace(p, close + 1 - p,
                    "CASE WHEN length(" + x + ") < 16 THEN CAST(" + x + " AS INTEGER) ELSE " + x +
                        " END");
    }
    // Used by ALL_TAB_PRIVS, whose grantee test takes the user, PUBLIC and the roles.
    replaceAll(sql, "$GRANTEES", grantees);
    // Fills $USER in the definitions and in the USER_ wrapper with the quoted session user.
    replaceAll(sql, "$USER", sqlQuote(ctx.user));
    // Expanded only when the text uses it, so other views never ask the catalog about partitions;
    // ctx.catalog must be set for views that use $OBJECTS.
    if (sql.find("$OBJECTS") != std::string::npos) {
        // The subquery exposes the id twice, as object_id, which $VIS tests, and as id, which
        // OBJECT_ID shows, so a partition row can carry its table's id for visibility and its own
        // part_id for display.
        const std::string objects =
            "SELECT object_id, object_id AS id, owner, name, NULL AS subobject_name, "
            "object_type, created, last_ddl_time, spec_time, status, temporary, generated "
            "FROM vx_object";
        // A partition is seen by whoever sees its table (object_id: the table). The
        // union is left out while there are none, as it keeps SQLite from flattening
        // the view into the browser's joins.
        replaceAll(
            sql, "$OBJECTS",
            ctx.catalog->hasPartitions()
                ? "(" + objects +
                      " UNION ALL SELECT t.object_id, p.part_id, t.owner, t.name, p.name, "
                      "CASE t.namespace WHEN 4 THEN 'INDEX PARTITION' ELSE 'TABLE PARTITION' "
                      "END, t.created, t.last_ddl_time, t.spec_time, t.status, t.temporary, "
                      "t.generated FROM vx_partition p JOIN vx_object t ON t.object_id = "
                      "p.object_id)"
                : "(" + objects + ")");
    }
    // Replaced with the session number wherever a definition's text carries $SID.
    replaceAll(sql, "$SID", std::to_string(ctx.sid));
    // The banner is read from the catalog only when one of these placeholders occurs, so other
    // views need no config lookup; ctx.catalog must be set for them.
    if (sql.find("$VERSION") != std::string::npos || sql.find("$BANNER") != std::string::npos ||
        sql.find("$PRODUCT") != std::string::npos || sql.find("$DBNAME") != std::string::npos) {
        // The second argument is the default text handed to config for a catalog with no banner
        // entry.
        const std::string banner = ctx.catalog->config(
            "banner", "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
        // Fallbacks for a banner without the word Release: version keeps the default text and
        // product becomes the whole banner.
        std::string version = "9.2.0.1.0", product = banner;
        const size_t rel = banner.find("Release ");
        if (rel != std::string::npos) {
            // Version is the run of digits and dots right after 'Release ', and product the text
            // before it, trailing space included: for 'Abc Release 1.2 - Prod', version is 1.2 and
            // product is 'Abc '. PRODUCT_COMPONENT_VERSION lists product as one of its PRODUCT
            // values, and V$VERSION builds its lines from version.
            size_t a = rel + 8, b = a;
            while (b < banner.size() &&
                   (std::isdigit(static_cast<unsigned char>(banner[b])) || banner[b] == '.'))
                ++b;
            // If no digit or dot follows Release, a == b and version becomes empty text.
            version = banner.substr(a, b - a);
            product = banner.substr(0, rel);
        }
        replaceAll(sql, "$VERSION", sqlQuote(version));
        replaceAll(sql, "$BANNER", sqlQuote(banner));
        replaceAll(sql, "$PRODUCT", sqlQuote(product));
        // $DBNAME feeds the db_name row of V$PARAMETER.
        replaceAll(sql, "$DBNAME", sqlQuote(ctx.dbName));
    }
    return sql;
}

} // namespace vxsim
