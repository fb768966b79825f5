// Syntax tree of the Oracle dialect. Nodes keep the byte offset of their first
// token so that errors found later (name resolution) point into the client's text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vxsim {
// A NUMBER scale that was not given (scales may be negative).
inline constexpr int kNoScale = -1000;
} // namespace vxsim

namespace vxsim::sql {

struct Query;
struct Expr;
struct TypeSpec;
struct WindowSpec;
using ExprPtr = std::unique_ptr<Expr>;
using QueryPtr = std::unique_ptr<Query>;

// A possibly qualified name: parts as Oracle sees them (upper-cased unless quoted).
struct Name
{
    std::vector<std::string> parts;
    std::vector<int> offsets;
    int offset() const { return offsets.empty() ? 0 : offsets.front(); }
    const std::string &last() const { return parts.back(); }
};

enum class ExprKind {
    Null,
    Number,   // text: literal as written
    String,   // text: value ('' is parsed as Null)
    Column,   // name: [schema.]table.column or column; also pseudo-columns and seq.NEXTVAL
    Bind,     // text: name, quoted
    Star,     // COUNT(*) argument
    Unary,    // op: "-", "+", "NOT", "PRIOR"
    Binary,   // op: + - * / || = <> < <= > >= AND OR
    Func,     // name, args, distinct
    Case,     // args: [operand?] when/then pairs, else (see caseOperand/hasElse)
    Subquery, // scalar subquery
    Exists,
    In,      // args[0] IN (args[1..]) or IN (query); negated
    Between, // args[0] BETWEEN args[1] AND args[2]; negated
    Like,    // args[0] LIKE args[1] [ESCAPE args[2]]; negated
    IsNull,  // args[0] IS [NOT] NULL; negated
    List,    // (a, b) row value
};

struct Expr
{
    ExprKind kind = ExprKind::Null;
    int offset = 0;
    int endOffset = 0; // one past the last byte in the source text
    int depth = 1;     // height of the tree below (bounded by the parser)
    std::string text;
    std::string op;
    Name name;
    bool quoted = false;
    bool negated = false;
    bool distinct = false;
    bool outerJoin = false; // column followed by (+)
    bool caseOperand = false;
    bool hasElse = false;
    std::vector<ExprPtr> args;
    std::vector<std::string> argNames; // PL/SQL named notation (name => value); "" positional
    QueryPtr query;
    std::shared_ptr<const TypeSpec> castType; // CAST(x AS type)
    std::shared_ptr<const WindowSpec> over;   // analytic function: f(...) OVER (...)
};

struct SelectItem
{
    ExprPtr expr; // null for * and t.*
    bool star = false;
    Name starQualifier; // t.* / s.t.*
    std::string alias;
    bool hasAlias = false;
    std::string sourceText; // as written, for the column heading
};

enum class JoinType { Inner, Left, Right, Full, Cross };

struct TableRef
{
    // Either a named table/view or an inline view.
    Name name;
    QueryPtr subquery;
    std::string alias;
    int offset = 0;
    // ANSI joins hanging off this item: each joins `right` with what comes before.
    struct Join
    {
        JoinType type = JoinType::Inner;
        std::unique_ptr<TableRef> right;
        ExprPtr on;
        std::vector<std::string> usingCols;
    };
    std::vector<Join> joins;
};

struct OrderItem
{
    ExprPtr expr;
    bool desc = false;
    std::optional<bool> nullsFirst;
};

// The window of an analytic function.
struct WindowSpec
{
    std::vector<ExprPtr> partitionBy;
    std::vector<OrderItem> orderBy;
    std::string frame; // ROWS / RANGE ... rebuilt from its words, empty when not given
};

struct SelectCore
{
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<std::unique_ptr<TableRef>> from;
    ExprPtr where;
    ExprPtr startWith;
    ExprPtr connectBy;
    bool noCycle = false; // CONNECT BY NOCYCLE
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    int offset = 0;
};

enum class SetOp { None, Union, UnionAll, Intersect, Minus };

// A named query of a WITH clause.
struct WithItem
{
    std::string name;
    std::vector<std::string> columns;
    QueryPtr query;
};

struct Query
{
    // WITH name AS (...) ahead of the query; visible to the query and later items.
    std::vector<WithItem> with;
    // A leaf holds core; a compound holds left/right with op.
    SetOp op = SetOp::None;
    std::unique_ptr<SelectCore> core;
    QueryPtr left, right;
    std::vector<OrderItem> orderBy;
    bool orderSiblings = false; // ORDER SIBLINGS BY
    bool forUpdate = false;
    bool nowait = false;
    std::vector<Name> forUpdateOf;
    int offset = 0;
};

// ---- statements -------------------------------------------------------------------

struct TypeSpec
{
    std::string name; // NUMBER, VARCHAR2, CHAR, DATE, LONG, RAW, LONG RAW, CLOB, BLOB, FLOAT...
    int length = -1;
    int precision = -1;
    int scale = kNoScale;
    bool charSemantics = false;
    bool userType = false; // a type of the schema: name is [OWNER.]NAME
    int offset = 0;
};

struct ConstraintDef
{
    std::string name; // empty: system-generated
    char type = 'C';  // P U R C, N for NOT NULL (stored as C)
    std::vector<std::string> columns;
    std::vector<int> columnOffsets;
    Name refTable;
    std::vector<std::string> refColumns;
    bool onDeleteCascade = false;
    bool onDeleteSetNull = false;
    std::string checkText; // search condition as written
    ExprPtr check;
    bool disabled = false;
    // USING INDEX of a key: the index's tablespace and physical clauses as written.
    std::string indexTablespace, indexPhysical;
    int offset = 0;
};

struct ColumnDef
{
    std::string name;
    int offset = 0;
    TypeSpec type;
    bool hasType = true;
    std::string defaultText; // as written
    ExprPtr defaultExpr;
    std::vector<ConstraintDef> constraints; // column constraints (columns filled with this one)
    int nullChange = 0;                     // ALTER TABLE MODIFY: 1 NULL, 2 NOT NULL
};

struct Statement;
using StatementPtr = std::unique_ptr<Statement>;

enum class StmtType {
    Select,
    Insert,
    Update,
    Delete,
    CreateTable,
    CreateIndex,
    CreateView,
    CreateSequence,
    CreateUser,
    CreateRole,
    CreateSynonym,
    CreateDirectory,
    AlterUser,
    AlterTable,
    AlterSession,
    AlterSequence,
    Drop,
    Grant,
    Revoke,
    Commit,
    Rollback,
    Savepoint,
    Comment,
    AlterView,  // COMPILE
    AlterIndex, // REBUILD and physical attributes
    Rename,
    Truncate,
    Analyze,
    ExplainPlan, // body[0] is the statement explained
    CreatePlsql, // CREATE PROCEDURE/FUNCTION/PACKAGE [BODY]/TRIGGER/TYPE [BODY]/JAVA SOURCE
    AlterPlsql,  // ALTER <unit> COMPILE, ALTER TRIGGER ENABLE/DISABLE
    Noop,        // accepted and ignored (physical settings)
    AlterSystem, // KILL SESSION 'sid,serial#' [IMMEDIATE]: param, paramValue, alterAction
};

struct Assignment
{
    Name column;
    ExprPtr value;
    std::vector<Name> columns; // (a, b) = (subquery)
};

struct Statement
{
    StmtType type = StmtType::Noop;
    int offset = 0;

    // SELECT / CREATE VIEW / CTAS / INSERT ... SELECT
    QueryPtr query;

    // DML target
    Name target;
    std::string targetAlias;
    std::vector<Name> insertColumns;
    std::vector<ExprPtr> values;
    std::vector<Assignment> sets;
    // PL/SQL: INSERT ... VALUES r and UPDATE ... SET ROW = r, the record alone in
    // values[0] / sets[0].value until the block spells out its fields.
    bool rowValue = false;
    ExprPtr where;
    std::vector<ExprPtr> returning;
    // RETURNING / SELECT INTO targets: binds, or the variables of a PL/SQL block
    std::vector<ExprPtr> into;

    // CREATE TABLE
    Name object;
    std::vector<ColumnDef> columns;
    std::vector<ConstraintDef> constraints;
    std::string tablespace;
    std::string physical; // physical clauses as written
    bool orReplace = false;
    bool force = false;
    bool unique = false;
    bool cascade = false;
    bool isPublic = false;
    bool temporary = false; // CREATE GLOBAL TEMPORARY TABLE
    bool bitmap = false;
    std::vector<std::string> viewColumns;
    std::string viewText; // text after AS, exactly as written
    char viewOption = 0;  // 'O' WITH READ ONLY, 'V' WITH CHECK OPTION
    Name indexTable;
    struct IndexCol
    {
        std::string name;
        int offset = 0;
        bool desc = false;
        std::string expression; // function-based column, as written
    };
    std::vector<IndexCol> indexColumns;

    // CREATE SEQUENCE
    std::optional<std::string> startWith, incrementBy, minValue, maxValue;
    bool noMinValue = false, noMaxValue = false;
    std::optional<bool> cycle, order;
    std::optional<int> cache;

    // CREATE DIRECTORY: the path as written
    std::string directoryPath;

    // CREATE SYNONYM ... FOR target@link: the link's name (dotted parts joined)
    std::string dbLink;

    // DROP
    std::string objectType; // TABLE VIEW INDEX SEQUENCE USER ROLE SYNONYM ...

    // users
    std::string userName;
    std::optional<std::string> password;
    std::optional<bool> lock;
    bool expire = false;
    std::string defaultTablespace, tempTablespace;

    // GRANT / REVOKE
    std::vector<std::string> privileges; // upper-cased
    std::vector<std::string> grantees;
    Name grantObject;
    bool withAdmin = false;

    // ALTER SESSION
    std::string param, paramValue;

    // ALTER TABLE
    std::string alterAction; // ADD_CONSTRAINT, ENABLE, DISABLE, ADD_COLUMN, NOOP, DROP_CONSTRAINT
    std::vector<std::string> constraintNames;
    std::vector<std::string> columnNames; // DROP COLUMN / RENAME COLUMN old, new / RENAME TO new
    bool novalidate = false;
    // ANALYZE: COMPUTE / ESTIMATE / DELETE / LIST / VALIDATE
    std::string analyzeAction;

    // COMMIT / ROLLBACK / SAVEPOINT
    std::string savepoint;

    // COMMENT ON
    std::string commentText;
    bool commentColumn = false;

    // EXPLAIN PLAN: the statement explained
    std::vector<StatementPtr> body;

    // Stored PL/SQL: the unit's kind ("PACKAGE BODY"), its text from the kind's
    // keyword on as sent, and for ALTER the action (COMPILE, ENABLE, DISABLE) with
    // COMPILE's options.
    std::string unitType;
    std::string unitSource;
    bool compileDebug = false;
    std::string compileWhat; // the part COMPILE names, as written; empty for all
};

// Parses one statement; throws OraError with parseOffset set.
StatementPtr parseStatement(std::string_view sql);

// Source text of an expression, upper-cased and without blanks outside quotes,
// for column headings of unaliased select items.
std::string headingText(std::string_view source);

} // namespace vxsim::sql
