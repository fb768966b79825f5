// PL/SQL of the emulated server: the compiled form of a unit (an anonymous block
// today; stored procedures, functions and triggers use the same tree) and the
// interpreter that runs it. Expressions of simple types run natively; whatever the
// interpreter cannot compute itself runs through the SQL engine as a query of DUAL,
// and SQL statements inside a block see its variables as placeholders.
#pragma once

#include "engine.h"
#include "server/unitruntime.h"
#include "syntax/ast.h"
#include "translator/translator.h"
#include "values/oravalue.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vxsim {
class SessionImpl;
class StatementImpl;
} // namespace vxsim

namespace vxsim::plsql {

struct Type;
using TypePtr = std::shared_ptr<const Type>;

// A PL/SQL data type: scalars, records and collections.
struct Type
{
    enum Base {
        Number,
        PlsInteger, // PLS_INTEGER, BINARY_INTEGER: range checked (ORA-01426)
        Varchar2,
        Char,
        Date,
        Boolean,
        Long,
        Raw,
        Clob,
        Blob,
        Rowid,
        RefCursor,
        Record,
        Table, // nested table or index-by table
        Varray,
    };
    Base base = Number;
    int length = 0;    // VARCHAR2/CHAR/RAW size (0: unlimited)
    int precision = 0; // NUMBER precision (0: none)
    int scale = kNoScale;
    std::string name;    // declared name of a record or collection type
    std::string owner;   // schema of a type of the schema (CREATE TYPE)
    std::string package; // the package that declares it, if any
    // Record
    std::vector<std::string> fields;
    std::vector<TypePtr> fieldTypes;
    // Collections
    TypePtr element;
    bool indexBy = false;  // INDEX BY: no constructor, sparse, never atomically null
    bool textKeys = false; // INDEX BY VARCHAR2
    int64_t limit = 0;     // VARRAY limit
    bool isScalar() const { return base < RefCursor; }
    int field(const std::string &n) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == n)
                return int(i);
        return -1;
    }
};

struct Record;
struct Collection;
struct CursorState;

// A value of the interpreter.
struct Val
{
    // Numbers are Int, Real (a double read from storage, at most 15 digits) or Dec.
    enum Kind : uint8_t { Null, Bool, Int, Real, Dec, Text, Date, Bytes, Lob, Cursor, Rec, Coll };
    Kind k = Null;
    bool b = false;
    int64_t i = 0;
    double d = 0;
    ora::Decimal dec;
    std::string s; // Text, Date (canonical text), Bytes
    std::shared_ptr<LobRef> lob;
    std::shared_ptr<CursorState> cursor;
    std::shared_ptr<Record> rec;
    std::shared_ptr<Collection> coll;

    bool isNull() const { return k == Null; }
    bool isNumber() const { return k == Int || k == Real || k == Dec; }
    static Val integer(int64_t v)
    {
        Val x;
        x.k = Int;
        x.i = v;
        return x;
    }
    static Val boolean(bool v)
    {
        Val x;
        x.k = Bool;
        x.b = v;
        return x;
    }
    static Val text(std::string v)
    {
        Val x;
        if (v.empty())
            return x;
        x.k = Text;
        x.s = std::move(v);
        return x;
    }
};

struct Record
{
    std::vector<Val> fields;
};

struct Collection
{
    std::map<int64_t, Val> items;
    std::map<std::string, Val> textItems;
    int64_t count() const { return int64_t(items.size() + textItems.size()); }
};

// The block's view of a query it opened: explicit cursors, cursor variables and
// the cursors of FOR loops.
struct CursorState
{
    std::shared_ptr<StatementImpl> st;
    bool open = false;
    int found = -1; // -1: no fetch yet
    int64_t rows = 0;
    // REF CURSOR handed to the client: its fetches go through the statement itself.
    bool passedOut = false;
    // Declared cursors read their rows when they open (a loop that changes the table
    // still sees the rows of the open).
    bool materialized = false;
    std::vector<std::vector<Val>> buffered;
    size_t pos = 0;
};

struct Scope;
struct Unit;
struct Frame;
struct Stmt;
struct Subprogram;
struct CallTarget;
struct PExpr;
struct SqlSite;
using StmtPtr = std::unique_ptr<Stmt>;
using PExprPtr = std::unique_ptr<PExpr>;

// A declared cursor: its parameters and query.
struct CursorDecl
{
    std::string name;
    std::vector<int> paramSlots;
    std::vector<TypePtr> paramTypes;
    std::vector<PExprPtr> paramDefaults;
    std::unique_ptr<SqlSite> query;
    TypePtr rowType;
    int slot = -1; // the cursor's state
};

// What a name of a scope stands for.
struct Symbol
{
    enum Kind { Variable, Constant, Cursor, Exception, TypeName, Routine };
    Kind kind = Variable;
    int slot = -1;
    TypePtr type;
    bool notNull = false;
    CursorDecl *cursor = nullptr;
    int exceptionId = 0; // user exception (negative: mapped to an ORA code by EXCEPTION_INIT)
    int code = 0;        // ORA code of a predefined or initialised exception
    std::vector<Subprogram *> routines; // a local procedure or function and its overloads
};

struct Scope
{
    Scope *parent = nullptr;
    std::map<std::string, Symbol> names;
    const Symbol *find(const std::string &n) const
    {
        for (const Scope *s = this; s; s = s->parent) {
            auto it = s->names.find(n);
            if (it != s->names.end())
                return &it->second;
        }
        return nullptr;
    }
};

// A SQL statement of the unit, or an expression the SQL engine computes.
struct SqlSite
{
    std::shared_ptr<sql::Statement> ast;
    std::string text; // the statement as the journal and fault rules see it
    Scope *scope = nullptr;
    int offset = 0;
    // INTO targets (SELECT INTO, FETCH, RETURNING INTO)
    std::vector<PExprPtr> into;
    bool bulk = false;
    // Runtime: the statement that runs it, with the block's values as placeholders.
    std::shared_ptr<StatementImpl> carrier;
    // The block's names the statement uses, found when it was translated at compile
    // time: the expression node of the statement's tree, its compiled form and type.
    std::vector<const sql::Expr *> refKeys;
    std::vector<PExprPtr> refs;
    std::vector<OType> refTypes;
    std::vector<ColumnInfo> columns;        // select list of a query
    std::vector<std::string> columnObjects; // its object types (OWNER.NAME), "" for others
    std::set<int64_t> tables;               // tables the statement reads or writes
    // Host binds of the statement: index in the block's binds
    std::vector<int> hostIndex;
    bool procedural = false; // an expression of a procedural statement
};

// A compiled expression.
struct PExpr
{
    enum Op {
        Lit,
        Var,        // slot
        Host,       // index: a bind of the block
        Field,      // a[0].fields[index]
        Elem,       // a[0](a[1])
        Unary,      // text: "-", "NOT"
        Binary,     // text: + - * / || = <> < <= > >= AND OR
        IsNull,     // negated
        Between,    // negated
        In,         // negated: a[0] IN a[1..]
        Like,       // negated
        Case,       // searched when no operand: a = [operand] when/then..., else
        CursorAttr, // text: FOUND NOTFOUND ROWCOUNT ISOPEN; slot (-1: SQL%)
        CollMethod, // text: COUNT FIRST LAST NEXT PRIOR EXISTS LIMIT; a[0] the collection
        Builtin,    // text: native function name
        Sql,        // site: computed by the SQL engine
        SqlCode,
        SqlErrm,
        Ctor,   // collection constructor of `type`
        Invoke, // a stored function: callee; without callee->sp a package variable (slot)
    };
    Op op = Lit;
    Val lit;
    int slot = -1;
    int index = 0;
    std::string text;
    bool negated = false;
    bool caseOperand = false;
    bool hasElse = false;
    TypePtr type; // static type when known
    std::vector<PExprPtr> a;
    std::unique_ptr<SqlSite> site;
    int offset = 0;
    std::shared_ptr<CallTarget> callee;
};

struct Handler
{
    std::vector<int> codes;      // ORA codes (positive; 1 is also a user exception's)
    std::vector<int> exceptions; // user exception ids
    bool others = false;
    std::vector<StmtPtr> body;
};

struct Decl
{
    int slot = -1;
    TypePtr type;
    PExprPtr init;
    bool notNull = false;
    int offset = 0;
    int line = 0;
};

struct Block
{
    std::vector<Decl> decls;
    std::vector<CursorDecl *> cursors;
    std::vector<StmtPtr> body;
    std::vector<Handler> handlers;
    Scope *scope = nullptr;
};

// A statement. Every statement knows where it starts (offset, line).
struct Stmt
{
    enum Kind {
        Null,
        Assign,    // a[0] := a[1]
        If,        // conds with bodies; elseBody
        Case,      // a[0] operand (optional); conds/bodies; elseBody (ORA-06592 without)
        Loop,      // body
        While,     // a[0] condition
        ForNum,    // slot, a[0] low, a[1] high, reverse
        ForCursor, // slot (record), cursor (named) or site (inline), a = arguments
        Exit,      // label; a[0] condition (optional)
        Continue,
        Goto,
        BlockStmt,
        Sql, // DML and transaction control: site
        SelectInto,
        Open,    // cursor, args
        OpenFor, // a[0] the cursor variable (Var or Host); site: the query (or a[1] text)
        Fetch,   // a[0] cursor ref; site->into targets; a[1] limit
        Close,
        Raise, // exception id / code; none: re-raise
        RaiseAppError,
        Call,          // text: procedure; a: arguments
        ExecImmediate, // a[0] text; using in a[1..]; into targets in `into`
        Forall,        // slot, a[0] low, a[1] high; body[0] the DML
        Return,
    };
    Kind kind = Null;
    int offset = 0;
    int line = 0;
    std::string label;  // <<label>> before the statement
    std::string target; // EXIT label, GOTO label
    std::vector<PExprPtr> a;
    std::vector<PExprPtr> conds;
    std::vector<std::vector<StmtPtr>> bodies;
    std::vector<StmtPtr> body;
    std::vector<StmtPtr> elseBody;
    bool hasElse = false;
    bool reverse = false;
    // Cursor FOR loop: the rows are read at the open when the body could change them
    // (or end the transaction); otherwise they stream.
    bool materialize = true;
    int slot = -1;
    CursorDecl *cursor = nullptr;
    std::unique_ptr<SqlSite> site;
    std::unique_ptr<Block> block;
    std::vector<PExprPtr> into;
    std::vector<bool> usingOut; // EXECUTE IMMEDIATE ... USING [IN] OUT
    int exceptionId = 0;
    int code = 0;
    std::string text;
    std::shared_ptr<CallTarget> callee; // Call of a stored procedure
};

// A parameter of a procedure or function.
struct Param
{
    enum Mode { In = 1, Out = 2, InOut = 3 };
    std::string name;
    Mode mode = In;
    TypePtr type;
    std::string typeName; // as written, upper-cased (NUMBER, EMP.SAL%TYPE)
    PExprPtr def;
    std::string defText;
    int slot = -1;
};

// A procedure or function: standalone, or a member of a package.
struct Subprogram
{
    std::string name;
    bool function = false;
    std::vector<Param> params;
    TypePtr ret;
    std::string retName;
    std::unique_ptr<Block> block; // null while only declared
    int offset = 0;
    int overload = 0; // 0 when the name is not overloaded, else 1, 2, ...
    bool isPublic = false;
    int id = 0; // SUBPROGRAM_ID: 1, 2, ... in order of declaration
    // Declared in a DECLARE section: it sees the variables of the subprogram (or
    // main block, when null) that declares it; slots from..to are its own.
    bool local = false;
    const Subprogram *parent = nullptr;
    int slotFrom = 0;
    int slotTo = 0;
};

// A call of a stored subprogram, resolved at compile time: argOf[i] is the
// argument (as written) that feeds parameter i, or -1 for its default.
struct CallTarget
{
    std::shared_ptr<Unit> hold; // the callee's unit when it is another unit
    Unit *unit = nullptr;
    Subprogram *sp = nullptr;
    std::vector<int> argOf;
    std::vector<PExprPtr> args; // compiled arguments (OUT ones as assignment targets)
};

// A compiled unit: an anonymous block, a stored procedure or function, or a package
// (its declaration part and body in one text, the body from bodyStart on).
struct Unit
{
    std::string text;
    std::string name; // empty for an anonymous block
    std::unique_ptr<Block> block;
    int slotCount = 0;
    std::vector<std::unique_ptr<Scope>> scopes;
    std::vector<std::unique_ptr<CursorDecl>> cursors;
    std::vector<std::string> exceptionNames; // by user exception id - 1
    std::vector<BindInfo> binds;             // the block's placeholders
    bool writes = false;                     // DML, transaction control or dynamic SQL
    int64_t generation = -1;
    void *active = nullptr; // the execution running the unit now
    // Stored units
    std::string kind; // PROCEDURE FUNCTION PACKAGE TRIGGER (empty: anonymous block)
    std::string owner;
    int64_t objectId = 0;
    std::string version; // LAST_DDL_TIME of the compiled text
    std::vector<std::unique_ptr<Subprogram>> subprograms;
    std::vector<std::unique_ptr<Subprogram>> locals; // declared in DECLARE sections
    std::vector<bool> globals;                       // slots kept in the session's package state
    size_t bodyStart = 0;                            // package: where the body's text starts
    std::set<int64_t> depends;                       // objects the unit uses
    std::set<int64_t> siteTables;                    // tables its SQL statements read or write
    bool hasInit = false;                            // package: an initialisation section
    std::map<std::string, Symbol> publicVars;        // package: variables it declares publicly
    std::map<std::string, TypePtr> publicTypes;      // package: its public record and table types
    std::string display() const { return owner + "." + name; }
    int line(int offset) const;
    int column(int offset) const;
};

// Compiles a block's text. Throws OraError: ORA-06550 with PLS-00103 (syntax) or
// PLS-00201 (undeclared name) in Oracle's form, or the SQL error of a statement
// that does not translate.
std::shared_ptr<Unit> compile(SessionImpl &session, const std::string &text,
                              const std::vector<std::pair<std::string, TypePtr>> *seed = nullptr);

// Runs a trigger's body for one row (or for the statement, without records): slots
// 0 and 1 hold the NEW and OLD records, 2-4 INSERTING, UPDATING and DELETING. The
// NEW record comes back as the body left it.
void fireTrigger(SessionImpl &session, const std::shared_ptr<Unit> &unit, Val *newRow,
                 const Val *oldRow, char event);

// Compiles a stored unit's text (from its keyword on). For a package body, `spec` is
// the declaration part's text, which comes first in the unit. Errors as compile().
std::shared_ptr<Unit> compileStored(SessionImpl &session, const std::string &kind,
                                    const std::string &owner, const std::string &text,
                                    const std::string &spec = {});

// A stored unit as the session can call it now (compiled again when it changed or
// is INVALID); null when there is none. Sets *invalid when it does not compile.
std::shared_ptr<Unit> storedUnit(SessionImpl &session, const std::string &owner,
                                 const std::string &name, bool *invalid = nullptr);

// What a debugger gets of a session's PL/SQL: it names the lines to stop at (or
// steps through every statement) and is called, on the session's own thread,
// before such a statement runs, with the call stack; returning continues.
struct DebugHooks
{
    // Unit ("" for an anonymous block, else OWNER.NAME) and line.
    std::set<std::pair<std::string, int>> breakpoints;
    bool stepping = false;
    std::function<void(const std::vector<Frame *> &stack)> onStop;
};

// What a session keeps of stored units (compiled units, package state, triggers by
// table), and what the server asks of PL/SQL through it.
class UnitStore final : public UnitRuntime
{
public:
    explicit UnitStore(SessionImpl &session) : m_session(session) {}
    void registerFunctions(sqlite3 *db) override;
    void runBlock(StatementImpl &st) override;
    void unitDdl(const sql::Statement &s) override;
    bool insteadOf(StatementImpl &st, const sql::Statement &s) override;
    std::unique_ptr<StatementTriggers> statementTriggers(const sql::Statement &s,
                                                         int64_t table) override;
    bool inRowTrigger() const override { return rowDepth > 0; }
    bool isObjectType(const std::string &owner, const std::string &name) override;
    void createUnit(const sql::Statement &s, const std::string &owner, const std::string &name);
    decltype(TranslateContext::storedFunction) storedFunctionHook() override;
    decltype(TranslateContext::objectMember) objectMemberHook() override;

    // The activations running now, outermost first: blocks, called subprograms,
    // triggers, package initialisations.
    std::vector<Frame *> frames;
    DebugHooks debug;
    struct Cached
    {
        std::shared_ptr<Unit> unit;
        int64_t generation = -1;
    };
    std::map<int64_t, Cached> units;
    struct Package
    {
        std::string version;
        std::vector<Val> globals;
        bool ready = false;
        bool hadState = false;
        bool listed = false; // in V$ACCESS for the session
    };
    std::map<int64_t, Package> packages;
    // Functions called from SQL, by the number their calls carry.
    struct SqlCall
    {
        std::shared_ptr<Unit> unit;
        Subprogram *sp = nullptr;
    };
    std::vector<SqlCall> sqlCalls;
    int queryDepth = 0;                  // functions running for a query (no DML there: ORA-14551)
    std::vector<std::string> setColumns; // columns the running UPDATE sets (UPDATING('X'))
    int rowDepth = 0;          // row triggers running (inside the statement that fired them)
    bool applyingNew = false;  // writing back :NEW changes of BEFORE row triggers
    bool singleInsert = false; // INSERT ... VALUES: its row triggers may query the table
    int64_t firingTable = 0;   // the table whose row triggers run now
    // Triggers by table, read again when the catalog changes.
    struct Trigger
    {
        int64_t id = 0;
        std::string owner, name;
        bool before = true, row = false, enabled = true, valid = true, instead = false;
        std::string events;               // I U D
        std::vector<std::string> columns; // UPDATE OF
        std::shared_ptr<Unit> unit;
    };
    struct TableTriggers
    {
        int64_t generation = -1;
        std::vector<Trigger> list;
        TypePtr row;
        std::vector<int64_t> columnIds;
        std::string display; // OWNER.TABLE
    };
    std::map<int64_t, TableTriggers> triggers;
    std::shared_ptr<StatementImpl> carrier;

private:
    SessionImpl &m_session;
};
UnitStore &sessionUnits(SessionImpl &session);
std::unique_ptr<UnitRuntime> makeUnitStore(SessionImpl &session);

// The translator's hook for stored functions called from SQL.
std::function<std::optional<std::string>(const sql::Expr &, const std::vector<std::string> &,
                                         const std::vector<OType> &, OType &)>
storedFunctionHook(SessionImpl &session);

// Runs a stored function for a row of a query: an error leaves as one OraError
// with the ORA-06512 lines of the units it passed.
Val callStored(SessionImpl &session, const std::shared_ptr<Unit> &unit, const Subprogram &sp,
               std::vector<Val> args);

// The triggers of one DML statement: the statement triggers it fires before and
// after itself, and the state its row triggers read (the columns an UPDATE sets).
class DmlTriggers final : public StatementTriggers
{
public:
    DmlTriggers(SessionImpl &session, const sql::Statement &s, int64_t table);
    ~DmlTriggers() override;
    bool any() const override { return m_any; }
    void fire(bool before) override;

private:
    SessionImpl &m_session;
    int64_t m_table;
    char m_event = 0;
    bool m_any = false;
    std::vector<std::string> m_savedColumns;
    bool m_savedSingle = false;
};

// A type of the schema (CREATE TYPE) as PL/SQL sees it: an object type is a record
// of its attributes, a collection type a nested table or varray. Null when none.
TypePtr schemaType(SessionImpl &session, const std::string &owner, const std::string &name,
                   int depth = 0);

// Object values in SQL are blobs: the type's name and the attributes, each tagged
// with its kind. decodeObject returns NULL for bytes that are no object.
std::string encodeObject(const Val &v, const TypePtr &t);
Val decodeObject(std::string_view bytes, const TypePtr &t);
bool isObjectBlob(std::string_view bytes);

// The translator's hook for attributes and member functions of object values.
std::function<std::optional<std::string>(const std::string &, const std::string &, bool,
                                         const std::vector<std::string> &,
                                         const std::vector<OType> &, OType &)>
objectMemberHook(SessionImpl &session);

// One activation of a unit: its variables and the line it runs.
struct Frame
{
    const Unit *unit = nullptr;
    const Subprogram *sub = nullptr; // null: the unit's main block
    int line = 0;
    std::vector<Val> slots;
    const std::vector<Val> *globals = nullptr; // a package's state, for its variables
    // As a call stack shows it: "anonymous block", OWNER.NAME or OWNER.PKG.SUB.
    std::string where() const;
    // The variables and parameters the activation sees by name: its own, and in
    // a package the package's variables.
    std::vector<std::pair<std::string, Val>> variables() const;
};

class Interpreter
{
public:
    Interpreter(SessionImpl &session, StatementImpl &call);
    // Runs the unit; an unhandled exception leaves as one OraError whose text
    // carries the ORA-06512 lines.
    void run(std::shared_ptr<Unit> unit);

    // The active frames of the session, innermost last (for a debugger).
    const std::vector<Frame *> &frames() const;

private:
    SessionImpl &m_session;
    StatementImpl &m_call;
};

// Text of a number as Oracle converts it implicitly.
std::string numberText(const Val &v);

} // namespace vxsim::plsql
