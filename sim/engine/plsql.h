// PL/SQL of the emulated server: the compiled form of a unit (an anonymous block
// today; stored procedures, functions and triggers use the same tree) and the
// interpreter that runs it. Expressions of simple types run natively; whatever the
// interpreter cannot compute itself runs through the SQL engine as a query of DUAL,
// and SQL statements inside a block see its variables as placeholders.
#pragma once

#include "ast.h"
#include "engine.h"
#include "oravalue.h"
#include "translator.h"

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
    std::string name; // declared name of a record or collection type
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
struct Stmt;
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
    enum Kind { Variable, Constant, Cursor, Exception, TypeName };
    Kind kind = Variable;
    int slot = -1;
    TypePtr type;
    bool notNull = false;
    CursorDecl *cursor = nullptr;
    int exceptionId = 0; // user exception (negative: mapped to an ORA code by EXCEPTION_INIT)
    int code = 0;        // ORA code of a predefined or initialised exception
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
    std::vector<ColumnInfo> columns; // select list of a query
    std::set<int64_t> tables;        // tables the statement reads or writes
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
        Ctor, // collection constructor of `type`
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
};

// A compiled unit: an anonymous block today.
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
    int line(int offset) const;
    int column(int offset) const;
};

// Compiles a block's text. Throws OraError: ORA-06550 with PLS-00103 (syntax) or
// PLS-00201 (undeclared name) in Oracle's form, or the SQL error of a statement
// that does not translate.
std::shared_ptr<Unit> compile(SessionImpl &session, const std::string &text);

// One activation of a unit: its variables and the line it runs.
struct Frame
{
    const Unit *unit = nullptr;
    int line = 0;
    std::vector<Val> slots;
};

class Interpreter
{
public:
    Interpreter(SessionImpl &session, StatementImpl &call);
    // Runs the unit; an unhandled exception leaves as one OraError whose text
    // carries the ORA-06512 lines.
    void run(std::shared_ptr<Unit> unit);

    // The active frames, innermost last (for a debugger).
    const std::vector<Frame *> &frames() const { return m_frames; }

private:
    SessionImpl &m_session;
    StatementImpl &m_call;
    std::vector<Frame *> m_frames;
};

// Text of a number as Oracle converts it implicitly.
std::string numberText(const Val &v);

} // namespace vxsim::plsql
