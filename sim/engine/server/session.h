// Internal classes of the emulated server: the shared state of one database, a
// session (one SQLite connection with Oracle session state) and its statements.
#pragma once

#include "catalog/catalog.h"
#include "engine.h"
#include "server/ddl.h"
#include "server/dml.h"
#include "server/instance.h"
#include "server/unitruntime.h"
#include "syntax/ast.h"
#include "translator/translator.h"
#include "values/orafuncs.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

namespace vxsim {

namespace plsql {
class Interpreter;
struct Exec;
} // namespace plsql

// The state of one database file in this process: its instance, which every process
// attached to the file shares (sessions, sequence caches, the catalog's generation).
struct DbShared
{
    DbShared(std::string n, std::string p, std::shared_ptr<inst::Instance> i)
        : name(std::move(n)), path(std::move(p)), instance(std::move(i)),
          ddlGeneration(instance->ddlGeneration())
    {
    }
    std::string name;
    std::string path; // SQLite file
    std::shared_ptr<inst::Instance> instance;
    // Grows with every DDL of any process: caches made before it are stale.
    std::atomic<int64_t> &ddlGeneration;
};

// attach() and createDatabase() of the interface, which the engine's entry calls once
// the server knows its PL/SQL (see setUnitRuntimeFactory).
std::shared_ptr<Database> attachDatabase(const std::string &connectIdentifier);
void createDatabaseFiles(const std::string &dataDir, const std::string &name, bool demo);

std::shared_ptr<DbShared> sharedDb(const std::string &name, const std::string &path);
std::string databaseFile(const std::string &dataDir, const std::string &name);

class SessionImpl;

// Statistics kept per session, numbered as V$STATNAME lists them (inst::statNames).
enum class Stat {
    RecursiveCalls,
    DbBlockGets,
    ConsistentGets,
    PhysicalReads,
    RedoSize,
    BytesSent,
    BytesReceived,
    Roundtrips,
    SortsMemory,
    SortsDisk,
    RowsProcessed,
    ExecuteCount,
    ParseCount,
    LogonsCumulative,
    LogonsCurrent,
    OpenedCursorsCumulative,
    OpenedCursorsCurrent,
    UserCommits,
    UserRollbacks,
    UserCalls,
    Count
};

// V$SESSION.COMMAND of a statement.
int commandCode(const sql::Statement &s);

// The instance views' virtual tables (vx_v_*) on a session's connection.
void registerInstanceViews(sqlite3 *db, SessionImpl *session);

class StatementImpl : public Statement
{
public:
    // embedded: a SQL statement of a PL/SQL block, whose placeholders the block
    // supplies (kept out of the cursor cache, whose entries know no such names).
    StatementImpl(SessionImpl *session, std::string_view sql, bool embedded = false);
    ~StatementImpl() override;

    StmtKind kind() const override { return m_kind; }
    const std::vector<BindInfo> &binds() const override { return m_binds; }
    const std::string &text() const override { return m_text; }
    void bind(const std::string &name, bool quoted, const Value &v) override;
    void bindByPos(int pos1, const Value &v) override;
    const std::vector<ColumnInfo> &describe() override;
    void execute() override;
    bool fetch() override;
    CellView cell(int col0) const override;
    int columnCount() const override { return int(m_info.size()); }
    int64_t rowCount() const override { return m_rowCount; }
    std::optional<Value> outValue(const std::string &name, bool quoted) const override;
    void cancel() override;

    // The compiled PL/SQL of a block, kept across executions.
    std::shared_ptr<void> &compiledBlock() { return m_plsql; }
    // A statement of a PL/SQL block (its carrier) is filled by the interpreter: its
    // syntax tree, the placeholders it makes for the block's names and their values,
    // and the OUT values it gives back.
    std::shared_ptr<sql::Statement> &syntax() { return m_ast; }
    std::vector<BindInfo> &placeholders() { return m_binds; }
    std::vector<Value> &values() { return m_values; }
    std::vector<bool> &bound() { return m_bound; }
    std::map<size_t, Value> &outValues() { return m_out; }
    Translation &translation() { return m_tr; }
    void setOuter(std::function<std::optional<std::string>(const sql::Expr &, OType &)> outer)
    {
        m_outer = std::move(outer);
    }
    void setBeforeBind(std::function<void()> beforeBind) { m_beforeBind = std::move(beforeBind); }
    // Opens the query as a REF CURSOR of a block (OPEN :c FOR): no call of its own.
    void openAsCursor();
    void setRowCount(int64_t n) { m_rowCount = n; }
    // Binds the statement's values to SQLite's placeholders of the same numbers.
    void bindAll(sqlite3_stmt *st);
    // An embedded statement's resolver of the block's names (null: none).
    std::function<std::optional<std::string>(const sql::Expr &, OType &)> *outerNames()
    {
        return m_outer ? &m_outer : nullptr;
    }

private:
    friend class SessionImpl;
    friend class DmlExecutor;
    SessionImpl *m_session;
    std::weak_ptr<int> m_sessionLife;
    std::string m_text;
    StmtKind m_kind = StmtKind::Unknown;
    std::vector<BindInfo> m_binds;
    std::vector<Value> m_values;
    std::vector<bool> m_bound;
    // Placeholder occurrences in text order, as indexes into m_binds: SQL binds by
    // position count occurrences, PL/SQL blocks count distinct names. Filled on the
    // first bind by position.
    std::vector<size_t> m_occurrences;

    std::shared_ptr<sql::Statement> m_ast;
    int64_t m_generation = -1;
    bool m_embedded = false;
    // Embedded statements: resolves the block's names during translation, and fills
    // the values of the placeholders it made right before they are bound.
    std::function<std::optional<std::string>(const sql::Expr &, OType &)> m_outer;
    std::function<void()> m_beforeBind;
    // The compiled PL/SQL of a block, kept across executions.
    std::shared_ptr<void> m_plsql;
    Translation m_tr;
    std::vector<ColumnInfo> m_info;
    sqlite3_stmt *m_st = nullptr;
    sqlite3 *m_stConn = nullptr; // connection m_st was prepared on
    bool m_open = false;
    int m_fetchFault = 0; // injected error of the next fetch
    int64_t m_rowCount = 0;
    std::map<size_t, Value> m_out; // by bind index
    mutable std::vector<LobRef> m_lobs;

    void parse();
    void prepareQuery();
    void executeWork();
    bool fetchWork();
    const std::vector<ColumnInfo> &describeWork();
    void closeCursor();
    // Books a finished or abandoned query's reads into the session statistics.
    void accountQuery();
    int64_t m_accountedRows = 0;
    // The shared SQL entry the statement holds (0: none) and the objects it names.
    int32_t m_sqlRef = 0;
    std::vector<int64_t> m_objects;
    std::vector<int64_t> m_tables; // of the query, for the locks of FOR UPDATE
    void setObjects(std::vector<int64_t> objects);
};

class SessionImpl : public Session, public inst::LocalSession
{
public:
    // conn carries the session's writes and the queries inside its transactions;
    // readConn the queries outside them, so that a cursor left open never holds
    // back the session's next write (see queryConnection()).
    SessionImpl(std::shared_ptr<DbShared> db, sqlite3 *conn, sqlite3 *readConn, std::string user,
                int64_t uid);
    ~SessionImpl() override;

    std::unique_ptr<Statement> prepare(std::string_view sql) override;
    void commit() override;
    void rollback() override;
    void interrupt() override;
    void end() override;
    void close() override;
    const std::string &userName() const override { return m_user; }
    int sid() const override { return m_sid; }
    std::string versionBanner() const override;
    void changePassword(const std::string &oldPw, const std::string &newPw) override;
    std::string nlsDateFormat() const override { return funcs.nlsDateFormat; }
    int64_t lobLength(const LobRef &lob) override;
    std::string lobRead(const LobRef &lob, int64_t offset, int64_t amount) override;
    int64_t lobWrite(const LobRef &lob, int64_t offset, std::string_view data) override;
    void lobTrim(const LobRef &lob, int64_t newLength) override;

    // ---- the instance
    inst::Instance &instance() { return *m_db->instance; }
    int slot() const { return m_slot; }
    // False once the session's slot is gone (killed, ended).
    bool holdsSlot() const { return !m_gone && !m_closed; }
    inst::SessionSlot &slotState() { return instance().slot(m_slot); }
    bool killPending()
    {
        return holdsSlot() && slotState().kill.load(std::memory_order_relaxed) != inst::NotKilled;
    }
    bool rollBackIfIdle() override;
    // Keeps the instance's watcher off the session's connection for work outside a
    // call (freeing a statement), without a call's checks.
    class Hold
    {
    public:
        explicit Hold(SessionImpl &s);
        ~Hold();

    private:
        SessionImpl &m_s;
    };
    void interruptCall() override;
    // A call of the client: the session shows ACTIVE meanwhile, and a kill that came
    // before or during it ends it with ORA-00028.
    template <class F> decltype(auto) call(F &&f)
    {
        enterCall();
        bool done = false;
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                f();
                done = true;
                leaveCall();
                return;
            } else {
                auto r = f();
                done = true;
                leaveCall();
                return r;
            }
        } catch (...) {
            if (!done)
                leaveCall();
            throw;
        }
    }
    // The objects the last translation of a client's statement named.
    std::vector<int64_t> takeNamedObjects() { return std::exchange(m_lastNamed, {}); }
    // The tables the last translation read or wrote, views resolved.
    std::vector<int64_t> takeTables() { return std::exchange(m_lastTables, {}); }
    void setCommand(int code) { slotState().command.store(code, std::memory_order_relaxed); }
    void setCurrentSql(int32_t entry);
    // The table lock (TM) of a change in the open transaction.
    void noteTableLock(int64_t objectId, int mode);
    // SELECT ... FOR UPDATE holds its tables in row-share mode.
    void noteRowShareLocks(const std::vector<int64_t> &tables);
    // DBMS_LOCK.SLEEP: waits, but a kill or a break ends the wait.
    void sleep(double seconds);

    // ---- used by statements and the UDFs
    void checkAlive();
    void markBroken() { m_broken = 1; }
    // Every statement the session runs passes here before it runs, a call's own and
    // those of its blocks alike, so that fault rules count them all. Throws the error
    // of a rule that fails the statement now; returns the code of one that fails the
    // query at its first fetch (0: none).
    int faultPoint(std::string_view text, bool query);
    [[noreturn]] void raiseFault(int code, std::string_view text);
    TranslateContext &context();
    // Translates with a statement's binds and a block's names (outer), and gives the
    // tables the statement uses their SQLite tables.
    Translation
    translate(const std::vector<BindInfo> &binds,
              std::function<std::optional<std::string>(const sql::Expr &, OType &)> *outer,
              const std::function<Translation(TranslateContext &)> &how, bool forQuery = false);
    sqlite3 *conn() const { return m_conn; }
    sqlite3 *queryConnection() const { return m_inTxn ? m_conn : m_readConn; }
    DbShared &db() { return *m_db; }
    void beginWrite(bool nowait);
    void runDdl(const sql::Statement &s);
    // The existing table a DDL statement changes (0: none).
    int64_t ddlTable(const sql::Statement &s);
    void runOther(StatementImpl &st, const sql::Statement &s);
    // Stored PL/SQL: blocks, DDL of units, triggers, and what the session keeps of them.
    UnitRuntime &units() { return *m_units; }
    DdlExecutor &ddl() { return *m_ddl; }
    DmlExecutor &dml() { return *m_dml; }
    Catalog &catalog() { return m_catalog; }
    // The write lock and the savepoint that undoes a failing block's work.
    void blockWrite();
    void explainPlan(StatementImpl &st, const sql::Statement &s);
    // Tables get their SQLite table (with its indexes and the triggers of their
    // foreign keys) when first used, not at CREATE TABLE: a schema of thousands of
    // tables is made quickly, as SQLite's schema grows costly with every object.
    bool hasSegment(int64_t tableId);
    // `forQuery`: a query outside a transaction never waits for another one's write
    // lock; empty tables of its own connection stand in for those not made yet.
    void ensureSegments(const std::set<int64_t> &tableIds, bool forQuery = false);
    bool hasStandInSegments() const { return !m_standInSegments.empty(); }
    // Schema of unqualified names (ALTER SESSION SET CURRENT_SCHEMA), the user's by default.
    const std::string &schema() const { return m_schema.empty() ? m_user : m_schema; }
    bool inTransaction() const { return m_inTxn; }
    // DBMS_TRANSACTION.LOCAL_TRANSACTION_ID: "undo.slot.sequence" of the open
    // transaction, empty without one.
    std::string localTransactionId() const;
    // Ends a transaction that a failed statement began and nothing else holds, so that
    // it keeps no locks.
    void dropEmptyTransaction();
    void afterRollback();
    void persistSequences();
    int64_t nextval(int64_t seqId);

    // Queries closed by the client, kept parsed, translated and prepared for the
    // next statement of the same text, as a server's cursor cache does.
    struct CachedQuery
    {
        std::shared_ptr<sql::Statement> ast;
        std::vector<BindInfo> binds;
        Translation tr;
        std::vector<ColumnInfo> info;
        sqlite3_stmt *st = nullptr;
        sqlite3 *conn = nullptr;
        int64_t generation = -1;
        int32_t sqlRef = 0;
        std::vector<int64_t> objects;
    };
    std::optional<CachedQuery> takeCachedQuery(const std::string &text);
    void cacheQuery(const std::string &text, CachedQuery q);

    void addStat(Stat s, int64_t n) { m_stats[size_t(s)].fetch_add(n, std::memory_order_relaxed); }
    const std::string &dateFormat() const { return funcs.nlsDateFormat; }
    // CURRVAL of a sequence in this session (nullopt: no NEXTVAL yet).
    std::optional<int64_t> currentValue(int64_t seqId) const;
    void forgetSequence(int64_t seqId) { touchedSequences.erase(seqId); }

    // DBMS_OUTPUT's buffer of this session.
    struct Output
    {
        bool enabled = false;
        int64_t limit = 20000; // bytes; 0: unlimited
        int64_t used = 0;
        std::deque<std::string> lines;
        std::string partial; // PUT text not yet ended by a new line
    };
    Output &output() { return m_output; }

    // Set by interrupt(); the interpreter checks it in loops.
    void clearCancel() { m_cancel.store(false, std::memory_order_relaxed); }
    bool takeCancel() { return m_cancel.exchange(false, std::memory_order_relaxed); }

    // A PL/SQL block's hold on the transaction: the savepoint vx_block that undoes a
    // failing block's work, and whether the block began the transaction.
    struct BlockTxn
    {
        bool savepoint = false;
        bool startedTxn = false;
    };
    // A block inside another (EXECUTE IMMEDIATE, a trigger) starts with no savepoint
    // of its own; restoreBlock gives the outer one back.
    BlockTxn enterBlock() { return std::exchange(m_block, BlockTxn{false, m_block.startedTxn}); }
    void restoreBlock(BlockTxn outer) { m_block = outer; }
    // Row triggers run inside their statement, whose savepoint guards them.
    bool swapBlockSavepoint(bool on) { return std::exchange(m_block.savepoint, on); }
    // After a ROLLBACK TO a savepoint, or the end of the transaction, vx_block is gone.
    void forgetBlockSavepoint(bool onlyOutsideTxn)
    {
        if (!onlyOutsideTxn || !m_inTxn)
            m_block.savepoint = false;
    }
    // Undoes a failed block's work (outerSavepoint: a block around it has its own).
    void undoBlock(bool outerSavepoint);
    // Keeps a finished block's work.
    void releaseBlock();
    const DbShared *shared() const { return m_db.get(); }

private:
    // Declared first, so that it goes last: its statements outlive the session's state.
    std::unique_ptr<UnitRuntime> m_units;
    std::shared_ptr<DbShared> m_db;
    sqlite3 *m_conn;
    sqlite3 *m_readConn;
    std::string m_user;
    int64_t m_uid;
    int m_sid;
    bool m_inTxn = false;
    int64_t m_txnNumber = 0; // numbers each transaction of the process as it begins
    std::vector<std::string> m_savepoints;
    std::atomic<int> m_broken{0};
    std::atomic<bool> m_cancel{false};
    BlockTxn m_block;
    bool m_segmentsInTxn = false;
    Output m_output;
    ora::FunctionContext funcs;
    // In the instance, where other sessions' V$SESSTAT queries read them.
    std::atomic<int64_t> *m_stats = nullptr;
    int m_slot = -1;
    bool m_gone = false;             // killed: calls get ORA-01012
    int m_callDepth = 0;             // calls inside calls (blocks, embedded statements)
    std::atomic<int> m_callState{0}; // 1: a call runs, 2: the instance rolls back
    bool m_waitingWrite = false;
    // How long a busy SQLite call waits; kNoLimit while a writer waits for the holder.
    static constexpr int kNoLimit = -1;
    int m_busyTimeoutMs = 5000;
    // Takes SQLite's write lock as a writer does: until the holder ends, at once for
    // NOWAIT, giving up for a kill or a break. The SQLite result.
    int waitForWriteLock(bool nowait);
    std::set<int64_t> m_standInSegments;
    std::map<int64_t, int> m_lockedTables; // TM locks with their modes
    std::vector<int64_t> m_lastNamed;
    std::vector<int64_t> m_lastTables;
    // Closed cursors the session keeps open for their text's next parse, as a
    // server's session cursor cache does: V$OPEN_CURSOR lists them.
    std::deque<std::pair<int32_t, std::vector<int64_t>>> m_closedCursors;

public:
    void keepClosedCursor(int32_t sqlRef, std::vector<int64_t> objects);

private:
    void enterCall();
    void leaveCall();
    // The session was killed: its work is undone and its slot freed.
    void finishKill();
    void transactionEnded();
    void commitWork();
    void rollbackWork();
    int64_t lobLengthWork(const LobRef &lob);
    std::string lobReadWork(const LobRef &lob, int64_t offset, int64_t amount);
    int64_t lobWriteWork(const LobRef &lob, int64_t offset, std::string_view data);
    void lobTrimWork(const LobRef &lob, int64_t newLength);
    void changePasswordWork(const std::string &oldPw, const std::string &newPw);
    static int busyHandler(void *self, int count);
    std::map<int64_t, int64_t> currval;
    std::set<int64_t> touchedSequences;
    bool m_closed = false;
    TranslateContext m_ctx;
    int64_t m_ctxGeneration = -1;
    std::map<std::string, CachedQuery> m_queryCache;
    std::string m_schema;

public:
    // Expires with the session, so that statements outliving it leave it alone.
    std::weak_ptr<int> lifeToken() const { return m_life; }

private:
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    Catalog m_catalog;

    std::unique_ptr<DdlExecutor> m_ddl;
    std::unique_ptr<DmlExecutor> m_dml;
};

// Registers the vx_* storage and conversion functions on a session's connection.
void registerEngineFunctions(sqlite3 *db, SessionImpl *session);

// Journal (control interface).
void journalStatement(const SessionImpl &s, const std::string &text,
                      const std::vector<BindInfo> &binds, const std::vector<Value> &values);

std::string valueText(const Value &v);
void breakSessionsImpl(const std::string &user);

} // namespace vxsim
