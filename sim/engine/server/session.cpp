// Sessions and statements of the emulated server.
#include "server/session.h"

#include "syntax/tokenizer.h"
#include "values/oravalue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace vxsim {

namespace {

// Guards g_sessions. The constructor adds a session only as its last step, and close removes it
// before anything else is torn down.
std::mutex g_registryMutex;
std::set<SessionImpl *> g_sessions;

// Types listed here go to runDdl. Everything else that is not a query or DML goes to runOther.
bool isDdl(sql::StmtType t)
{
    using T = sql::StmtType;
    switch (t) {
    case T::CreateTable:
    case T::CreateIndex:
    case T::CreateView:
    case T::CreateSequence:
    case T::CreateUser:
    case T::CreateRole:
    case T::CreateSynonym:
    case T::CreateDirectory:
    case T::CreatePlsql:
    case T::AlterPlsql:
    case T::AlterUser:
    case T::AlterTable:
    case T::AlterSequence:
    case T::Drop:
    case T::Grant:
    case T::Revoke:
    case T::Comment:
    case T::AlterView:
    case T::AlterIndex:
    case T::Rename:
    case T::Truncate:
    case T::Analyze:
        return true;
    default:
        return false;
    }
}

} // namespace

// Maps a parsed statement to the numeric command code passed to setCommand. unit picks among six
// codes by unit type: "PACKAGE BODY" or "BODY" gives body, and any name starting with TYPE, "TYPE
// BODY" included, gives type. Other names give proc. For example, dropping a "TYPE BODY" returns
// 78.
int commandCode(const sql::Statement &s)
{
    using T = sql::StmtType;
    const std::string &o = s.objectType;
    auto unit = [&](const std::string &u, int proc, int func, int pkg, int body, int trig,
                    int type) {
        if (u == "FUNCTION")
            return func;
        if (u == "PACKAGE")
            return pkg;
        if (u == "PACKAGE BODY" || u == "BODY")
            return body;
        if (u == "TRIGGER")
            return trig;
        if (u.rfind("TYPE", 0) == 0)
            return type;
        return proc;
    };
    switch (s.type) {
    case T::Select:
        return 3;
    case T::Insert:
        return 2;
    case T::Update:
        return 6;
    case T::Delete:
        return 7;
    case T::CreateTable:
        return 1;
    case T::CreateIndex:
        return 9;
    case T::CreateView:
        return 21;
    case T::CreateSequence:
        return 13;
    case T::CreateUser:
        return 51;
    case T::CreateRole:
        return 52;
    case T::CreateSynonym:
        return 19;
    case T::CreatePlsql:
        return unit(s.unitType, 24, 91, 94, 97, 59, 77);
    case T::AlterPlsql:
        return unit(s.unitType, 25, 92, 95, 98, 60, 80);
    case T::AlterUser:
        return 43;
    case T::AlterTable:
        return 15;
    case T::AlterSession:
        return 42;
    case T::AlterSequence:
        return 14;
    case T::AlterView:
        return 88;
    case T::AlterIndex:
        return 11;
    case T::Drop:
        if (o == "TABLE")
            return 12;
        if (o == "INDEX")
            return 10;
        if (o == "VIEW")
            return 22;
        if (o == "SEQUENCE")
            return 16;
        if (o == "SYNONYM" || o == "PUBLIC SYNONYM")
            return 20;
        if (o == "USER")
            return 53;
        if (o == "ROLE")
            return 54;
        // Drop of any object type not listed above falls to unit. For example, "PROCEDURE" gives
        // 68.
        return unit(o, 68, 93, 96, 99, 61, 78);
    case T::Grant:
        return 17;
    case T::Revoke:
        return 18;
    case T::Commit:
        return 44;
    case T::Rollback:
        return 45;
    case T::Savepoint:
        return 46;
    case T::Comment:
        return 29;
    case T::Rename:
        return 28;
    case T::Truncate:
        return 85;
    case T::Analyze:
        return 62;
    case T::ExplainPlan:
        return 50;
    case T::AlterSystem:
        return 49;
    default:
        // Statement types with no listed code report 0.
        return 0;
    }
}

void breakSessionsImpl(const std::string &user)
{
    // Holding the registry lock keeps close from removing a session while it is being marked. An
    // empty user marks every session.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    for (SessionImpl *s : g_sessions)
        if (user.empty() || s->userName() == user)
            s->markBroken();
}

namespace {
// The constructor calls the stored factory directly, so it must be set before any session is
// built.
std::atomic<UnitRuntimeFactory> g_unitRuntimeFactory{nullptr};
} // namespace

void setUnitRuntimeFactory(UnitRuntimeFactory factory)
{
    g_unitRuntimeFactory.store(factory);
}

UnitRuntimeFactory unitRuntimeFactory()
{
    return g_unitRuntimeFactory.load();
}

// ---- SessionImpl ---------------------------------------------------------------------

SessionImpl::SessionImpl(std::shared_ptr<DbShared> db, sqlite3 *conn, sqlite3 *readConn,
                         std::string user, int64_t uid)
    : m_db(std::move(db)), m_conn(conn), m_readConn(readConn), m_user(std::move(user)), m_uid(uid),
      m_sid(0), m_catalog(conn)
{
    try {
        // Claims an instance slot. If that throws, only the read connection is closed here before
        // rethrowing.
        m_slot = instance().openSession(m_user, m_uid, this);
    } catch (...) {
        sqlite3_close_v2(m_readConn);
        throw;
    }
    m_sid = instance().sid(m_slot);
    // Statistics are written through the slot's own counters, so the instance's views see them.
    m_stats = slotState().stats;
    // Only m_conn gets the busy handler. That is the connection that takes the write lock in
    // waitForWriteLock.
    sqlite3_busy_handler(m_conn, busyHandler, this);
    funcs.user = m_user;
    funcs.uid = m_uid;
    funcs.sid = m_sid;
    // Queries may be prepared on either connection (queryConnection), so both get the same
    // functions and views.
    for (sqlite3 *c : {m_conn, m_readConn}) {
        ora::registerFunctions(c, &funcs);
        registerEngineFunctions(c, this);
        registerInstanceViews(c, this);
    }
    // The unit runtime is built before the DDL and DML executors, and its functions are registered
    // on both connections.
    m_units = unitRuntimeFactory()(*this);
    m_ddl = std::make_unique<DdlExecutor>(*this);
    m_dml = std::make_unique<DmlExecutor>(*this);
    for (sqlite3 *c : {m_conn, m_readConn})
        m_units->registerFunctions(c);
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_sessions.insert(this);
}

SessionImpl::~SessionImpl()
{
    close();
}

// Commits an open transaction only for a session that is not broken, gone or killed. Otherwise
// close rolls it back. A failed commit still closes before the error is rethrown.
void SessionImpl::end()
{
    if (m_closed)
        return;
    if (m_inTxn && m_broken.load() == 0 && !m_gone && slotState().kill.load() == 0) {
        try {
            commit();
        } catch (...) {
            close();
            throw;
        }
    }
    close();
}

void SessionImpl::close()
{
    if (m_closed)
        return;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        g_sessions.erase(this);
    }
    // Out of the instance first, so that its watcher no longer reaches the session.
    const bool gone = m_gone;
    if (!m_gone)
        instance().closeSession(m_slot);
    m_gone = true;
    m_closed = true;
    if (m_inTxn) {
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        m_inTxn = false;
    }
    if (!gone)
        persistSequences();
    // Cached statements belong to the connections closed below, so they are finalized first.
    for (auto &[text, q] : m_queryCache)
        sqlite3_finalize(q.st);
    m_queryCache.clear();
    // The DML executor's statements also live on m_conn, so they are finalized before the close.
    m_dml->finalize();
    sqlite3_close_v2(m_conn);
    sqlite3_close_v2(m_readConn);
}

// Removes the entry, so one cached statement serves one StatementImpl at a time; the destructor
// puts it back. An entry from an older DDL generation is finalized and its SQL reference and
// object access released.
std::optional<SessionImpl::CachedQuery> SessionImpl::takeCachedQuery(const std::string &text)
{
    auto it = m_queryCache.find(text);
    if (it == m_queryCache.end())
        return std::nullopt;
    CachedQuery q = std::move(it->second);
    m_queryCache.erase(it);
    if (q.generation != m_db->ddlGeneration.load()) {
        // The catalog changed: the text is parsed again.
        sqlite3_finalize(q.st);
        instance().releaseSql(m_slot, q.sqlRef);
        instance().removeAccess(m_slot, q.objects);
        return std::nullopt;
    }
    return q;
}

void SessionImpl::cacheQuery(const std::string &text, CachedQuery q)
{
    // A session without its slot, or a stale generation, finalizes the statement instead of
    // caching it. References are released only while the slot is still held.
    if (!holdsSlot() || q.generation != m_db->ddlGeneration.load()) {
        sqlite3_finalize(q.st);
        if (holdsSlot()) {
            instance().releaseSql(m_slot, q.sqlRef);
            instance().removeAccess(m_slot, q.objects);
        }
        return;
    }
    auto drop = [&](CachedQuery &old) {
        sqlite3_finalize(old.st);
        instance().releaseSql(m_slot, old.sqlRef);
        instance().removeAccess(m_slot, old.objects);
    };
    // At 64 entries the entry at the container's start is dropped before another goes in. An entry
    // with the same text is replaced and its old references released.
    if (m_queryCache.size() >= 64) {
        drop(m_queryCache.begin()->second);
        m_queryCache.erase(m_queryCache.begin());
    }
    auto it = m_queryCache.find(text);
    if (it != m_queryCache.end()) {
        drop(it->second);
        it->second = std::move(q);
    } else {
        m_queryCache.emplace(text, std::move(q));
    }
}

// Checked in order: killed but not closed gives 1012, closed gives 3114, kill pending gives 28. A
// broken session raises 3113 once, moving m_broken from 1 to 2, and 3114 on every call after.
void SessionImpl::checkAlive()
{
    if (m_gone && !m_closed)
        throw oraError(1012);
    if (m_closed)
        throw oraError(3114);
    if (slotState().kill.load(std::memory_order_relaxed) != inst::NotKilled)
        throw oraError(28);
    int b = m_broken.load();
    if (b == 1) {
        m_broken = 2;
        throw oraError(3113);
    }
    if (b == 2)
        throw oraError(3114);
}

std::string SessionImpl::versionBanner() const
{
    // A missing config value, or an error from the catalog, gives the built-in banner.
    try {
        Catalog c(m_conn);
        return c.config("banner", "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
    } catch (const OraError &) {
        return "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production";
    }
}

TranslateContext &SessionImpl::context()
{
    // The context is rebuilt only when the DDL generation moves, which is also when privileges are
    // reread. The unit hooks are fetched once and kept.
    const int64_t gen = m_db->ddlGeneration.load();
    if (gen != m_ctxGeneration) {
        m_ctx.catalog = &m_catalog;
        m_ctx.user = m_user;
        m_ctx.uid = m_uid;
        m_ctx.sid = m_sid;
        m_ctx.schema = m_schema;
        m_ctx.dbName = m_db->name;
        m_ctx.privileges = m_catalog.privileges(m_user);
        m_ctxGeneration = gen;
        if (!m_ctx.storedFunction)
            m_ctx.storedFunction = m_units->storedFunctionHook();
        if (!m_ctx.objectMember)
            m_ctx.objectMember = m_units->objectMemberHook();
    }
    return m_ctx;
}

std::unique_ptr<Statement> SessionImpl::prepare(std::string_view sql)
{
    return call([&]() -> std::unique_ptr<Statement> {
        // Fails before parsing anything if the session is killed, closed or broken.
        checkAlive();
        return std::make_unique<StatementImpl>(this, sql);
    });
}

// ---- calls and kills -------------------------------------------------------------------

void SessionImpl::enterCall()
{
    // A killed session that is not yet closed fails even on a nested entry.
    if (m_gone && !m_closed)
        throw oraError(1012);
    // Only the outermost call does the handshake; nested calls just count. A closed session skips
    // it too.
    if (m_callDepth++ > 0 || m_closed)
        return;
    // The instance's watcher may be rolling the idle session back: wait for it.
    int expected = 0;
    // m_callState is 0 when idle, 1 during a call, and 2 while rollBackIfIdle runs on the
    // watcher's thread. The spin waits for 0 and claims it as 1.
    while (!m_callState.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        expected = 0;
        std::this_thread::yield();
    }
    inst::SessionSlot &slot = slotState();
    // active and lastCall are what the instance's session rows report for this session.
    slot.active.store(1, std::memory_order_relaxed);
    slot.lastCall.store(int64_t(std::time(nullptr)), std::memory_order_relaxed);
    addStat(Stat::UserCalls, 1);
    // A kill found at entry tears the session down at once and raises error 28.
    if (slot.kill.load() != inst::NotKilled) {
        finishKill();
        throw oraError(28);
    }
}

// Runs the same handshake as enterCall but touches no slot state, statistics or kill flag. It only
// keeps the watcher off the connection. The destructor releases the state when depth returns to 0.
SessionImpl::Hold::Hold(SessionImpl &s) : m_s(s)
{
    if (m_s.m_callDepth++ > 0)
        return;
    int expected = 0;
    while (!m_s.m_callState.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        expected = 0;
        std::this_thread::yield();
    }
}

SessionImpl::Hold::~Hold()
{
    if (--m_s.m_callDepth == 0)
        m_s.m_callState.store(0, std::memory_order_release);
}

void SessionImpl::leaveCall()
{
    // A leave with depth already 0 is ignored, and inner leaves only decrement.
    if (m_callDepth == 0 || --m_callDepth > 0 || m_closed)
        return;
    inst::SessionSlot &slot = slotState();
    // After a kill the slot is no longer this session's, so only the call state is released.
    if (m_gone) {
        m_callState.store(0, std::memory_order_release);
        return;
    }
    // A kill seen at exit runs finishKill, which releases the call state itself. Error 28 is
    // raised after that work is done.
    const bool killed = slot.kill.load() != inst::NotKilled;
    if (killed)
        finishKill();
    else {
        slot.active.store(0, std::memory_order_relaxed);
        slot.lastCall.store(int64_t(std::time(nullptr)), std::memory_order_relaxed);
        m_callState.store(0, std::memory_order_release);
    }
    if (killed)
        throw oraError(28);
}

// Depth goes to 0, so no later leaveCall repeats the handshake. The rollback, cleared savepoints
// and dropped cache leave nothing that refers to the old transaction. m_gone then makes checkAlive
// answer 1012.
void SessionImpl::finishKill()
{
    m_callDepth = 0;
    if (m_inTxn) {
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        m_inTxn = false;
    }
    m_savepoints.clear();
    m_block.savepoint = false;
    for (auto &[text, q] : m_queryCache)
        sqlite3_finalize(q.st);
    m_queryCache.clear();
    instance().closeSession(m_slot);
    m_gone = true;
    m_callState.store(0, std::memory_order_release);
}

// Called from the watcher's thread. The compare-and-swap from 0 to 2 fails while a call runs, and
// then false is returned with nothing touched. Otherwise the transaction and its table locks end,
// and the state goes back to 0.
bool SessionImpl::rollBackIfIdle()
{
    int expected = 0;
    if (!m_callState.compare_exchange_strong(expected, 2, std::memory_order_acquire))
        return false;
    if (m_inTxn) {
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        m_inTxn = false;
        m_savepoints.clear();
        m_block.savepoint = false;
    }
    m_lockedTables.clear();
    instance().endTransaction(m_slot);
    slotState().active.store(0);
    m_callState.store(0, std::memory_order_release);
    return true;
}

void SessionImpl::interruptCall()
{
    interrupt();
}

// Returning 0 makes SQLite give up with SQLITE_BUSY. It gives up on a kill, a cancel, or when
// count×10 ms reaches the timeout. With 5000 ms it stops at count 500. A timeout of 0 stops at the
// first call, count 0.
int SessionImpl::busyHandler(void *self, int count)
{
    auto *s = static_cast<SessionImpl *>(self);
    inst::SessionSlot &slot = s->slotState();
    if (slot.kill.load() != inst::NotKilled)
        return 0;
    if (s->m_cancel.load(std::memory_order_relaxed))
        return 0;
    constexpr int kStepMs = 10;
    if (s->m_busyTimeoutMs != kNoLimit && count * kStepMs >= s->m_busyTimeoutMs)
        return 0;
    // The holder may change while this one waits: the lock views follow it.
    if (s->m_waitingWrite && count % 100 == 0) {
        slot.waitingFor.store(s->instance().transactionHolder(s->m_slot));
        slot.waitStart.store(int64_t(std::time(nullptr)));
    }
    // Whoever waits finds a dead holder.
    if (count > 0 && count % 100 == 0)
        s->instance().reap();
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    return 1;
}

void SessionImpl::keepClosedCursor(int32_t sqlRef, std::vector<int64_t> objects)
{
    // A zero reference marks a statement with no instance SQL entry, such as an embedded one.
    if (!sqlRef)
        return;
    // The same SQL kept twice would hold two references. The older pair is released and the new
    // one kept in its place.
    for (auto it = m_closedCursors.begin(); it != m_closedCursors.end(); ++it)
        if (it->first == sqlRef) {
            // Already kept: the newer one stands for both.
            instance().releaseSql(m_slot, it->first);
            instance().removeAccess(m_slot, it->second);
            m_closedCursors.erase(it);
            break;
        }
    m_closedCursors.emplace_back(sqlRef, std::move(objects));
    // At most 20 are kept; the oldest pair is released first.
    if (m_closedCursors.size() > 20) {
        instance().releaseSql(m_slot, m_closedCursors.front().first);
        instance().removeAccess(m_slot, m_closedCursors.front().second);
        m_closedCursors.pop_front();
    }
}

void SessionImpl::setCurrentSql(int32_t entry)
{
    inst::SessionSlot &slot = slotState();
    const int32_t was = slot.sql.exchange(entry, std::memory_order_relaxed);
    // prevSql changes only when the entry differs, so re-executing one statement keeps the earlier
    // previous SQL.
    if (was != entry)
        slot.prevSql.store(was, std::memory_order_relaxed);
}

void SessionImpl::noteTableLock(int64_t objectId, int mode)
{
    // Only a real object inside a transaction is recorded. The map keeps the strongest mode per
    // table. For example, mode 2 from FOR UPDATE then mode 3 from UPDATE tells the instance 3, and
    // a later 2 is ignored.
    if (objectId <= 0 || !m_inTxn)
        return;
    // A stronger mode replaces a weaker one (FOR UPDATE, then UPDATE).
    int &held = m_lockedTables[objectId];
    if (held >= mode)
        return;
    held = mode;
    instance().lockTable(m_slot, objectId, mode);
}

void SessionImpl::noteRowShareLocks(const std::vector<int64_t> &tables)
{
    for (int64_t id : tables)
        noteTableLock(id, 2);
}

void SessionImpl::sleep(double seconds)
{
    // A negative time is treated as 0, so the loop never runs. Otherwise the wait polls every 10
    // ms for a kill or cancel, and the last slice is cut to the time left.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(int64_t(std::max(0.0, seconds) * 1e6));
    while (std::chrono::steady_clock::now() < until) {
        checkAlive();
        if (takeCancel())
            throw oraError(1013);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10), until - std::chrono::steady_clock::now()));
    }
}

void SessionImpl::transactionEnded()
{
    // Bookkeeping only: the caller must already have ended the SQLite transaction.
    m_inTxn = false;
    m_lockedTables.clear();
    if (holdsSlot())
        instance().endTransaction(m_slot);
}

void SessionImpl::beginWrite(bool nowait)
{
    // Inside a transaction this does nothing. Otherwise the transaction number drawn here is the
    // sequence part of localTransactionId.
    if (m_inTxn)
        return;
    const int rc = waitForWriteLock(nowait);
    if (rc != SQLITE_OK)
        throw sqliteError(m_conn, rc);
    m_inTxn = true;
    m_txnNumber = instance().nextTransactionNumber();
    instance().beginTransaction(m_slot, m_txnNumber);
}

int SessionImpl::waitForWriteLock(bool nowait)
{
    // Nowait sets the timeout to 0, so busyHandler refuses its first retry; otherwise the wait has
    // no limit. Afterwards the ordinary 5000 ms applies again, and the lock views' wait is
    // cleared.
    m_busyTimeoutMs = nowait ? 0 : kNoLimit;
    m_waitingWrite = true;
    const int rc = sqlite3_exec(m_conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    m_waitingWrite = false;
    m_busyTimeoutMs = 5000;
    slotState().waitingFor.store(0);
    // Checked before the busy result, so a kill during the wait raises the kill error, not 54.
    checkAlive();
    // A cancelled wait reports 1013 and any other busy result 54. Other codes go back to the
    // caller.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (takeCancel())
            throw oraError(1013);
        throw oraError(54);
    }
    return rc;
}

std::string SessionImpl::localTransactionId() const
{
    if (!m_inTxn)
        return {};
    // Shaped as the server's: an undo segment (RBS0..RBS3 hold numbers 1..4), a slot
    // and a sequence that no other transaction shares.
    return std::to_string(1 + m_sid % 4) + "." + std::to_string(m_sid) + "." +
           std::to_string(m_txnNumber);
}

void SessionImpl::commit()
{
    call([&] { commitWork(); });
}

void SessionImpl::commitWork()
{
    checkAlive();
    // A commit is counted even with no transaction open, and then does nothing more.
    addStat(Stat::UserCommits, 1);
    if (!m_inTxn)
        return;
    // Sequence values are written before COMMIT so they become durable with it. If COMMIT fails,
    // the error is thrown with the transaction state unchanged.
    persistSequences();
    const int rc = sqlite3_exec(m_conn, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(m_conn, rc);
    transactionEnded();
    m_savepoints.clear();
    m_segmentsInTxn = false;
    m_block.savepoint = false;
}

void SessionImpl::rollback()
{
    call([&] { rollbackWork(); });
}

void SessionImpl::rollbackWork()
{
    checkAlive();
    // Savepoints and the block savepoint are cleared even when no transaction was open.
    addStat(Stat::UserRollbacks, 1);
    if (m_inTxn) {
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        transactionEnded();
    }
    m_savepoints.clear();
    m_block.savepoint = false;
    afterRollback();
}

void SessionImpl::afterRollback()
{
    // Sequence values handed out stay handed out. Any writes of them were just undone, so the
    // instance's current values are written again.
    persistSequences();
    // Tables made inside the transaction are gone again: prepared statements naming them are not
    // reused.
    if (m_segmentsInTxn) {
        // Tables created inside the rolled-back transaction are gone, so the generation bump makes
        // cached translations and prepared statements be rebuilt.
        ++m_db->ddlGeneration;
        m_segmentsInTxn = false;
    }
}

void SessionImpl::persistSequences()
{
    // Values are only written here for sequences that nextval touched.
    if (touchedSequences.empty())
        return;
    // Read now, with the write lock held: a later writer stores a later value.
    std::map<int64_t, int64_t> values;
    // All values are read before any write. A sequence the instance has no value for is skipped.
    for (int64_t id : touchedSequences)
        if (std::optional<int64_t> next = instance().sequenceNext(id))
            values[id] = *next;
    for (const auto &[id, next] : values) {
        sqlite3_stmt *st = nullptr;
        // A statement that fails to prepare is skipped without an error; finalize accepts the null
        // statement.
        if (sqlite3_prepare_v2(m_conn, "UPDATE vx_sequence SET next_value=?1 WHERE object_id=?2",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, std::to_string(next).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, id);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
    }
    // Cleared even for skipped sequences, so they are not retried later.
    touchedSequences.clear();
}

int64_t SessionImpl::nextval(int64_t seqId)
{
    // The instance caches the sequence for every process, so no value is given twice.
    auto load = [&] {
        inst::Instance::SequenceState s;
        Stmt st(
            m_conn,
            "SELECT next_value, increment_by, min_value, max_value, cycle_flag FROM vx_sequence "
            "WHERE object_id=?1");
        st.bind(1, seqId);
        if (!st.step())
            throw oraError(2289);
        // Empty text gives the default. Text longer than 18 characters is clamped by sign, so
        // "-99999999999999999999" gives INT64_MIN. Up to 18 digits always fit in int64.
        auto toI = [](const std::string &t, int64_t def) {
            if (t.empty())
                return def;
            if (t.size() > 18)
                return t[0] == '-' ? INT64_MIN : INT64_MAX;
            return int64_t(std::strtoll(t.c_str(), nullptr, 10));
        };
        s.next = toI(st.str(0), 1);
        s.increment = toI(st.str(1), 1);
        s.minValue = toI(st.str(2), 1);
        s.maxValue = toI(st.str(3), INT64_MAX);
        s.cycle = st.str(4) == "Y";
        return s;
    };
    int64_t increment = 1;
    const std::optional<int64_t> got = instance().nextval(seqId, load, &increment);
    // No value means the limit was reached. The increment the instance reports chooses between the
    // MAXVALUE and MINVALUE wording.
    if (!got) {
        Stmt n(m_conn, "SELECT name FROM vx_object WHERE object_id=?1");
        n.bind(1, seqId);
        const std::string name = n.step() ? n.str(0) : "?";
        throw oraError(8004, {name, increment > 0 ? "exceeds MAXVALUE" : "goes below MINVALUE"});
    }
    const int64_t v = *got;
    // currval serves currentValue. Marking the sequence touched makes the next commit, rollback or
    // close write its value.
    currval[seqId] = v;
    touchedSequences.insert(seqId);
    return v;
}

void SessionImpl::interrupt()
{
    // A PL/SQL loop that runs no SQL sees the flag.
    m_cancel.store(true, std::memory_order_relaxed);
    sqlite3_interrupt(m_conn);
    sqlite3_interrupt(m_readConn);
}

void SessionImpl::changePassword(const std::string &oldPw, const std::string &newPw)
{
    return call([&] { return changePasswordWork(oldPw, newPw); });
}

void SessionImpl::changePasswordWork(const std::string &oldPw, const std::string &newPw)
{
    checkAlive();
    Stmt st(m_conn, "SELECT password FROM vx_user WHERE name=?1");
    st.bind(1, m_user);
    // The old password is compared in upper case, and the new one is stored upper-cased, so the
    // check ignores case for passwords set here.
    if (!st.step() || st.str(0) != sql::upperAscii(oldPw))
        throw oraError(28008);
    // The write and its commit run as one transaction. commit is the public entry, nested inside
    // this call.
    beginWrite(false);
    Stmt up(m_conn, "UPDATE vx_user SET password=?1, account_status='OPEN' WHERE name=?2");
    up.bind(1, sql::upperAscii(newPw)).bind(2, m_user);
    up.run();
    commit();
}

// ---- LOBs ----------------------------------------------------------------------------

namespace {

// Byte offset of the n-th (0-based) character of UTF-8 text.
size_t charOffset(const std::string &s, int64_t n)
{
    // For example, in "aé" with n = 2 the loop steps past 'a', then past both bytes of 'é',
    // returning 3. An n beyond the text returns its size.
    size_t i = 0;
    while (i < s.size() && n > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        --n;
    }
    return i;
}

int64_t charCount(std::string_view s)
{
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character.
    int64_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string lobValue(sqlite3 *db, const LobRef &lob)
{
    // A temporary LOB carries its own data. Otherwise the value is reread from its row by RID, and
    // a missing row raises 22922.
    if (lob.temporary)
        return lob.data;
    Stmt st(db, "SELECT " + storageColumn(lob.column) + " FROM " + storageTable(lob.objectId) +
                    " WHERE RID=?1");
    st.bind(1, lob.rowid);
    if (!st.step())
        throw oraError(22922);
    const void *p = sqlite3_column_blob(st.get(), 0);
    return std::string(static_cast<const char *>(p), size_t(sqlite3_column_bytes(st.get(), 0)));
}

} // namespace

int64_t SessionImpl::lobLength(const LobRef &lob)
{
    return call([&] { return lobLengthWork(lob); });
}

int64_t SessionImpl::lobLengthWork(const LobRef &lob)
{
    checkAlive();
    const std::string v = lobValue(m_conn, lob);
    // A CLOB's length is in characters, any other LOB's in bytes.
    return lob.type == kClob ? charCount(v) : int64_t(v.size());
}

std::string SessionImpl::lobRead(const LobRef &lob, int64_t offset, int64_t amount)
{
    return call([&] { return lobReadWork(lob, offset, amount); });
}

std::string SessionImpl::lobReadWork(const LobRef &lob, int64_t offset, int64_t amount)
{
    checkAlive();
    const std::string v = lobValue(m_conn, lob);
    // Offsets are 1-based. Reading a BLOB past its end gives an empty string.
    if (offset < 1)
        throw oraError(1428, {std::to_string(offset)});
    if (lob.type != kClob) {
        if (size_t(offset - 1) >= v.size())
            return {};
        return v.substr(size_t(offset - 1), size_t(amount));
    }
    // A CLOB is cut by characters. For example, "héllo" with offset 2 and amount 3 gives "éll".
    const size_t a = charOffset(v, offset - 1);
    const size_t b = charOffset(v, offset - 1 + amount);
    return v.substr(a, b - a);
}

int64_t SessionImpl::lobWrite(const LobRef &lob, int64_t offset, std::string_view data)
{
    return call([&] { return lobWriteWork(lob, offset, data); });
}

int64_t SessionImpl::lobWriteWork(const LobRef &lob, int64_t offset, std::string_view data)
{
    checkAlive();
    // Temporary LOBs cannot be written through this path and raise 22275.
    if (lob.temporary)
        throw oraError(22275);
    std::string v = lobValue(m_conn, lob);
    if (lob.type == kClob) {
        const int64_t len = charCount(v);
        // Writing past a CLOB's end pads with spaces. For example, "ab" written with "xy" at
        // offset 5 becomes "ab  xy". Existing characters under the new text are overwritten, and
        // the value grows if the data runs past its end.
        if (offset - 1 > len)
            v.append(size_t(offset - 1 - len), ' ');
        const size_t a = charOffset(v, offset - 1);
        const size_t b = charOffset(v, offset - 1 + charCount(data));
        v.replace(a, b - a, data);
    } else {
        if (size_t(offset - 1) > v.size())
            v.append(size_t(offset - 1) - v.size(), '\0');
        const size_t a = size_t(offset - 1);
        const size_t b = std::min(v.size(), a + data.size());
        v.replace(a, b - a, data);
    }
    // The update joins or starts the session's transaction and is not committed here.
    beginWrite(false);
    Stmt st(m_conn, "UPDATE " + storageTable(lob.objectId) + " SET C" + std::to_string(lob.column) +
                        "=?1 WHERE RID=?2");
    if (lob.type == kClob)
        sqlite3_bind_text(st.get(), 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_blob(st.get(), 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
    st.bind(2, lob.rowid);
    st.run();
    // Returns the amount written, in the same unit as lobLength.
    return lob.type == kClob ? charCount(data) : int64_t(data.size());
}

void SessionImpl::lobTrim(const LobRef &lob, int64_t newLength)
{
    return call([&] { return lobTrimWork(lob, newLength); });
}

void SessionImpl::lobTrimWork(const LobRef &lob, int64_t newLength)
{
    checkAlive();
    if (lob.temporary)
        throw oraError(22275);
    std::string v = lobValue(m_conn, lob);
    // A length beyond the current one leaves the value unchanged: charOffset stops at the end, and
    // the BLOB branch takes the smaller size.
    v.resize(lob.type == kClob ? charOffset(v, newLength) : std::min(v.size(), size_t(newLength)));
    beginWrite(false);
    Stmt st(m_conn, "UPDATE " + storageTable(lob.objectId) + " SET C" + std::to_string(lob.column) +
                        "=?1 WHERE RID=?2");
    if (lob.type == kClob)
        sqlite3_bind_text(st.get(), 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_blob(st.get(), 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
    st.bind(2, lob.rowid);
    st.run();
}

// ---- statement execution --------------------------------------------------------------

void SessionImpl::runDdl(const sql::Statement &s)
{
    // DDL commits what came before, and itself, even when it fails.
    if (m_inTxn)
        commit();
    // The commit above ended every savepoint.
    m_savepoints.clear();
    // DDL on a table another transaction holds fails at once; other DDL waits for the
    // write lock as any writer does.
    if (const int64_t table = ddlTable(s); table && instance().tableLockedByOther(m_slot, table))
        throw oraError(54);
    beginWrite(false);
    // Discards any warning left from an earlier run, so only this statement's warning is raised
    // below.
    m_ddl->takeWarning();
    // Every row change SQLite makes during the DDL counts as a recursive call.
    const int64_t changesBefore = sqlite3_total_changes64(m_conn);
    try {
        m_ddl->run(s);
        persistSequences();
        execSql(m_conn, "COMMIT");
        transactionEnded();
        // The dictionary's own statements, run on the user's behalf.
        addStat(Stat::RecursiveCalls, int64_t(sqlite3_total_changes64(m_conn) - changesBefore));
        addStat(Stat::DbBlockGets, 2);
        addStat(Stat::RedoSize, 1024);
    } catch (...) {
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        transactionEnded();
        // The generation moves on failure too, so cached translations and statements are rebuilt
        // whatever the DDL left behind.
        ++m_db->ddlGeneration;
        throw;
    }
    ++m_db->ddlGeneration;
    // The warning is raised after the commit, so the DDL stands even though the caller sees an
    // error.
    if (std::optional<OraError> w = m_ddl->takeWarning())
        throw *w;
}

Translation
SessionImpl::translate(const std::vector<BindInfo> &binds,
                       std::function<std::optional<std::string>(const sql::Expr &, OType &)> *outer,
                       const std::function<Translation(TranslateContext &)> &how, bool forQuery)
{
    // The per-call pointers set here point into locals. They are reset on every exit, success or
    // failure, so the shared context never keeps them.
    TranslateContext &ctx = context();
    ctx.binds = &binds;
    std::set<int64_t> segments;
    ctx.segments = &segments;
    ctx.outer = outer;
    // What a client's statement names is what V$ACCESS shows for its cursor.
    std::set<int64_t> named;
    // Names are collected only for the outermost translation: none nested under outer, and none
    // while another collection is active.
    const bool collect = !outer && !ctx.referenced;
    if (collect)
        ctx.referenced = &named;
    Translation tr;
    try {
        tr = how(ctx);
    } catch (...) {
        ctx.segments = nullptr;
        ctx.outer = nullptr;
        if (collect)
            ctx.referenced = nullptr;
        throw;
    }
    ctx.segments = nullptr;
    ctx.outer = nullptr;
    if (collect) {
        ctx.referenced = nullptr;
        m_lastNamed.assign(named.begin(), named.end());
    } else {
        m_lastNamed.clear();
    }
    ensureSegments(segments, forQuery);
    m_lastTables.assign(segments.begin(), segments.end());
    return tr;
}

int64_t SessionImpl::ddlTable(const sql::Statement &s)
{
    using T = sql::StmtType;
    const sql::Name *name = nullptr;
    if (s.type == T::AlterTable || s.type == T::Truncate ||
        (s.type == T::Drop && s.objectType == "TABLE"))
        name = &s.object;
    else if (s.type == T::CreateIndex)
        name = &s.indexTable;
    if (!name || name->parts.empty())
        return 0;
    // An unqualified name is looked up in the current schema, a qualified one in its owner. A name
    // that is not a table gives 0.
    const std::string owner = name->parts.size() > 1 ? name->parts.front() : schema();
    const std::optional<ObjectMeta> o = m_catalog.object(owner, name->last());
    return o && o->type == "TABLE" ? o->id : 0;
}

void SessionImpl::dropEmptyTransaction()
{
    // Ends the transaction only when nothing would be lost: no savepoints and no sequence values
    // still to write.
    if (m_savepoints.empty() && touchedSequences.empty()) {
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        transactionEnded();
    }
}

std::optional<int64_t> SessionImpl::currentValue(int64_t seqId) const
{
    const auto it = currval.find(seqId);
    if (it == currval.end())
        return std::nullopt;
    return it->second;
}

void SessionImpl::undoBlock(bool outerSavepoint)
{
    // vx_block wraps a block's writes. Rolling back to it and releasing it undoes them without
    // touching the rest of the transaction.
    if (!m_block.savepoint || !m_inTxn)
        return;
    sqlite3_exec(m_conn, "ROLLBACK TO vx_block", nullptr, nullptr, nullptr);
    sqlite3_exec(m_conn, "RELEASE vx_block", nullptr, nullptr, nullptr);
    // Tables created inside the block may now be gone, so cached translations are invalidated.
    if (m_segmentsInTxn)
        ++m_db->ddlGeneration;
    // A transaction the block itself began is ended too, unless an outer savepoint, user
    // savepoints or sequence values still need it.
    if (m_block.startedTxn && !outerSavepoint && m_savepoints.empty() && touchedSequences.empty()) {
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
        transactionEnded();
    }
}

void SessionImpl::releaseBlock()
{
    if (m_block.savepoint && m_inTxn)
        sqlite3_exec(m_conn, "RELEASE vx_block", nullptr, nullptr, nullptr);
}

void SessionImpl::blockWrite()
{
    // While the savepoint is open, later writes in the same block reuse it.
    if (m_block.savepoint && m_inTxn)
        return;
    m_block.startedTxn = !m_inTxn;
    beginWrite(false);
    execSql(m_conn, "SAVEPOINT vx_block");
    m_block.savepoint = true;
}

void SessionImpl::runOther(StatementImpl &st, const sql::Statement &s)
{
    using T = sql::StmtType;
    switch (s.type) {
    case T::Commit:
        commit();
        break;
    case T::Rollback:
        if (s.savepoint.empty()) {
            rollback();
            break;
        }
        {
            auto it = std::find(m_savepoints.begin(), m_savepoints.end(), s.savepoint);
            // Savepoint names are kept bare and used in SQL with the sp_ prefix. Later savepoints
            // are dropped and the named one stays, so [a, b, c] rolled back to b leaves [a, b].
            if (it == m_savepoints.end() || !m_inTxn)
                throw oraError(1086, {s.savepoint});
            execSql(m_conn, "ROLLBACK TO " + quoteIdent("sp_" + s.savepoint));
            m_savepoints.erase(it + 1, m_savepoints.end());
            afterRollback();
        }
        break;
    case T::Savepoint: {
        // A savepoint starts a transaction if none is open. Reusing a name moves it to the end of
        // the list.
        beginWrite(false);
        auto it = std::find(m_savepoints.begin(), m_savepoints.end(), s.savepoint);
        if (it != m_savepoints.end())
            m_savepoints.erase(it);
        execSql(m_conn, "SAVEPOINT " + quoteIdent("sp_" + s.savepoint));
        m_savepoints.push_back(s.savepoint);
        break;
    }
    case T::AlterSession: {
        static const std::set<std::string> accepted = {"NLS_LANGUAGE",
                                                       "NLS_TERRITORY",
                                                       "NLS_NUMERIC_CHARACTERS",
                                                       "NLS_SORT",
                                                       "NLS_COMP",
                                                       "NLS_DATE_LANGUAGE",
                                                       "CURRENT_SCHEMA",
                                                       "SQL_TRACE",
                                                       "OPTIMIZER_MODE",
                                                       "NLS_TIMESTAMP_FORMAT",
                                                       "NLS_CURRENCY",
                                                       "TIMED_STATISTICS",
                                                       "OPTIMIZER_GOAL",
                                                       "NLS_LENGTH_SEMANTICS",
                                                       "TIME_ZONE"};
        // NLS_DATE_FORMAT goes to the SQL functions. The names in accepted are taken without
        // effect, and any other name raises 2248.
        if (s.param == "NLS_DATE_FORMAT") {
            funcs.nlsDateFormat = s.paramValue;
        } else if (s.param == "CURRENT_SCHEMA") {
            const std::string target = sql::upperAscii(s.paramValue);
            if (!m_catalog.userId(target))
                throw oraError(1435);
            // The user's own schema is stored as empty. The cache drop and generation bump force
            // every statement to be translated again for the new schema.
            m_schema = target == m_user ? std::string() : target;
            m_ctx.schema = m_schema;
            instance().setSchema(m_slot, m_schema);
            // Translations made for the old schema no longer apply.
            for (auto &[text, q] : m_queryCache)
                sqlite3_finalize(q.st);
            m_queryCache.clear();
            ++m_db->ddlGeneration;
        } else if (!accepted.count(s.param))
            throw oraError(2248);
        break;
    }
    case T::ExplainPlan:
        explainPlan(st, s);
        break;
    case T::AlterSystem: {
        TranslateContext &ctx = context();
        if (!ctx.isDba() && !ctx.has("ALTER SYSTEM"))
            throw oraError(1031);
        // 'sid,serial#', blanks allowed around either number.
        const std::string &v = s.paramValue;
        const size_t comma = v.find(',');
        // Trims blanks and accepts 1 to 9 digits only. For example, "12, 345" gives 12 and 345. A
        // sign, an empty part or a missing comma raises 26.
        auto number = [](std::string t) -> int64_t {
            t.erase(0, t.find_first_not_of(' '));
            t.erase(t.find_last_not_of(' ') + 1);
            if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
                throw oraError(26);
            return std::stoll(t);
        };
        if (comma == std::string::npos)
            throw oraError(26);
        const int64_t sid = number(v.substr(0, comma));
        const int64_t serial = number(v.substr(comma + 1));
        instance().kill(m_slot, sid, serial, s.alterAction == "IMMEDIATE");
        break;
    }
    default:
        break;
    }
}

// ---- StatementImpl -------------------------------------------------------------------

StatementImpl::StatementImpl(SessionImpl *session, std::string_view sql, bool embedded)
    : m_session(session), m_sessionLife(session->lifeToken()), m_text(sql), m_embedded(embedded)
{
    // Every prepare is a parse call, found in the cursor cache or not.
    m_session->addStat(Stat::ParseCount, 1);
    // Classifies the text without parsing it; the full parse waits until it is needed.
    m_kind = sql::classify(m_text);
    if (!m_embedded) {
        m_session->addStat(Stat::OpenedCursorsCumulative, 1);
        m_session->addStat(Stat::OpenedCursorsCurrent, 1);
    }
    // Only a client's query can reuse a cached one. The entry brings its SQL reference and object
    // access, so acquireSql is skipped. Bind values start unset.
    if (m_kind == StmtKind::Select && !m_embedded) {
        if (std::optional<SessionImpl::CachedQuery> q = m_session->takeCachedQuery(m_text)) {
            m_sqlRef = q->sqlRef;
            m_objects = std::move(q->objects);
            m_ast = std::move(q->ast);
            m_binds = std::move(q->binds);
            m_tr = std::move(q->tr);
            m_info = std::move(q->info);
            m_st = q->st;
            m_stConn = q->conn;
            m_generation = q->generation;
            m_lobs.assign(m_info.size(), LobRef{});
            m_values.resize(m_binds.size());
            m_bound.assign(m_binds.size(), false);
            return;
        }
    }
    // On a lexical error m_binds stays empty, and parsing at execute raises the error.
    try {
        std::vector<sql::Token> toks = sql::tokenize(m_text);
        m_binds = sql::scanBinds(toks, m_kind);
    } catch (const OraError &) {
        // Lexical errors surface at execute, as the server reports them at parse.
    }
    m_values.resize(m_binds.size());
    m_bound.assign(m_binds.size(), false);
    if (!m_embedded) {
        // Indexed by the integer value of StmtKind, so it needs one entry per kind.
        static const int kCommands[] = {0, 3, 6, 7, 2, 0, 0, 0, 47, 47};
        m_sqlRef =
            m_session->instance().acquireSql(m_session->slot(), m_text, kCommands[int(m_kind)]);
    }
}

void StatementImpl::setObjects(std::vector<int64_t> objects)
{
    // Access is moved from the old object list to the new one only for a client's statement while
    // the session holds its slot.
    if (m_embedded || objects == m_objects || !m_session->holdsSlot())
        return;
    m_session->instance().removeAccess(m_session->slot(), m_objects);
    m_objects = std::move(objects);
    m_session->instance().addAccess(m_session->slot(), m_objects);
}

StatementImpl::~StatementImpl()
{
    // Its connection is the session's: the instance's watcher keeps off meanwhile.
    std::optional<SessionImpl::Hold> hold;
    // The session may already be destroyed. The life token tells whether the session can be
    // touched at all.
    if (!m_sessionLife.expired())
        hold.emplace(*m_session);
    const bool live = !m_sessionLife.expired() && m_session->holdsSlot();
    if (live && !m_embedded)
        m_session->addStat(Stat::OpenedCursorsCurrent, -1);
    auto release = [&] {
        if (live)
            m_session->keepClosedCursor(m_sqlRef, std::move(m_objects));
    };
    if (!m_st) {
        release();
        return;
    }
    // Rows fetched but not yet counted are accounted before the statement is cached or finalized.
    if (m_open && !m_sessionLife.expired())
        accountQuery();
    // A plain query, not FOR UPDATE, is reset and handed to the cache with everything it needs.
    // Every other statement is finalized and its reference kept as a closed cursor.
    if (m_ast && m_ast->type == sql::StmtType::Select && !m_ast->query->forUpdate && !m_embedded &&
        !m_sessionLife.expired()) {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        SessionImpl::CachedQuery q;
        q.ast = std::move(m_ast);
        q.binds = std::move(m_binds);
        q.tr = std::move(m_tr);
        q.info = std::move(m_info);
        q.st = m_st;
        q.conn = m_stConn;
        q.generation = m_generation;
        q.sqlRef = m_sqlRef;
        q.objects = std::move(m_objects);
        m_session->cacheQuery(m_text, std::move(q));
        return;
    }
    release();
    sqlite3_finalize(m_st);
}

void StatementImpl::bind(const std::string &name, bool quoted, const Value &v)
{
    // Unquoted names match case-insensitively, and a leading colon is ignored. Every bind with
    // that name is set. If no bind matches, 1036 is raised.
    std::string key = quoted ? name : sql::upperAscii(name);
    if (!key.empty() && key[0] == ':')
        key.erase(0, 1);
    bool any = false;
    for (size_t i = 0; i < m_binds.size(); ++i) {
        const bool match =
            quoted ? (m_binds[i].name == key) : (sql::upperAscii(m_binds[i].name) == key);
        if (match) {
            m_values[i] = v;
            m_bound[i] = true;
            any = true;
        }
    }
    if (!any)
        throw oraError(1036);
}

void StatementImpl::bindByPos(int pos1, const Value &v)
{
    // For SQL, positions count bind occurrences in the text, built from the tokens on first use.
    // For example, ":a, :b, :a" gives [0, 1, 0], so position 3 sets a. In a PL/SQL block,
    // positions count distinct names.
    size_t slot = size_t(pos1 - 1);
    if (m_kind != StmtKind::Begin && m_kind != StmtKind::Declare) {
        if (m_occurrences.empty() && !m_binds.empty()) {
            for (const sql::Token &t : sql::tokenize(m_text)) {
                if (t.type != sql::Tok::Bind)
                    continue;
                for (size_t i = 0; i < m_binds.size(); ++i)
                    if (m_binds[i].quoted == t.quoted && m_binds[i].name == t.text)
                        m_occurrences.push_back(i);
            }
        }
        if (pos1 < 1 || size_t(pos1) > m_occurrences.size())
            throw oraError(1036);
        // A name that occurs twice takes the value of its last position.
        slot = m_occurrences[size_t(pos1 - 1)];
    } else if (pos1 < 1 || size_t(pos1) > m_binds.size()) {
        throw oraError(1036);
    }
    m_values[slot] = v;
    m_bound[slot] = true;
}

void StatementImpl::parse()
{
    // Parsing happens once. A cached query arrives already parsed.
    if (!m_ast)
        m_ast = sql::parseStatement(m_text);
}

void StatementImpl::prepareQuery()
{
    const int64_t gen = m_session->db().ddlGeneration.load();
    sqlite3 *conn = m_session->queryConnection();
    if (m_st && gen == m_generation && conn == m_stConn && !m_session->hasStandInSegments())
        return;
    if (m_st) {
        sqlite3_finalize(m_st);
        m_st = nullptr;
    }
    m_tr = m_session->translate(
        m_binds, outerNames(),
        [&](TranslateContext &ctx) { return translateQuery(ctx, *m_ast->query); },
        !m_ast->query->forUpdate);
    // The connection is read again after translation, because ensureSegments may have changed the
    // session's state.
    setObjects(m_session->takeNamedObjects());
    m_tables = m_session->takeTables();
    conn = m_session->queryConnection();
    m_info.clear();
    for (const OutColumn &c : m_tr.columns)
        m_info.push_back(c.info);
    m_lobs.assign(m_info.size(), LobRef{});
    // SQLITE_PREPARE_PERSISTENT suits a statement that the query cache keeps across uses.
    const int rc = sqlite3_prepare_v3(conn, m_tr.sql.c_str(), int(m_tr.sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_st, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(conn, rc);
    m_stConn = conn;
    m_generation = gen;
}

const std::vector<ColumnInfo> &StatementImpl::describe()
{
    return *m_session->call([&] { return &describeWork(); });
}

const std::vector<ColumnInfo> &StatementImpl::describeWork()
{
    m_session->checkAlive();
    // Blocks describe no columns.
    if (m_kind == StmtKind::Begin || m_kind == StmtKind::Declare) {
        m_info.clear();
        return m_info;
    }
    parse();
    // An open cursor keeps the shape it was opened with.
    if (m_ast->type == sql::StmtType::Select && !m_open)
        prepareQuery();
    else if (m_ast->type != sql::StmtType::Select)
        m_info.clear();
    return m_info;
}

void StatementImpl::bindAll(sqlite3_stmt *st)
{
    // The hook runs first, so it can still change m_values before they are bound.
    if (m_beforeBind)
        m_beforeBind();
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Parameter i+1 takes m_values[i], so translated SQL must number its parameters in m_binds
        // order.
        const int idx = int(i + 1);
        const Value &v = m_values[i];
        switch (v.kind) {
        case Value::Null:
            sqlite3_bind_null(st, idx);
            break;
        case Value::Integer:
            sqlite3_bind_int64(st, idx, v.i);
            break;
        case Value::Real:
            sqlite3_bind_double(st, idx, v.d);
            break;
        // Decimals and dates are bound as their text.
        case Value::Decimal:
        case Value::Date:
            sqlite3_bind_text(st, idx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
            break;
        case Value::Text:
            // Oracle treats the empty string as NULL.
            if (v.s.empty())
                sqlite3_bind_null(st, idx);
            else
                sqlite3_bind_text(st, idx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
            break;
        case Value::Bytes:
            if (v.s.empty())
                sqlite3_bind_null(st, idx);
            else
                sqlite3_bind_blob(st, idx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
            break;
        case Value::Lob:
            if (!v.lob) {
                sqlite3_bind_null(st, idx);
            } else {
                // A LOB is bound by value: its whole content is read now.
                const std::string data = lobValue(m_session->conn(), *v.lob);
                if (v.lob->type == kClob)
                    sqlite3_bind_text(st, idx, data.data(), int(data.size()), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_blob(st, idx, data.data(), int(data.size()), SQLITE_TRANSIENT);
            }
            break;
        case Value::Cursor:
            sqlite3_bind_null(st, idx);
            break;
        }
    }
}

void StatementImpl::closeCursor()
{
    // Rows fetched so far are accounted before the reset discards the statement's counters.
    if (m_st && m_open) {
        accountQuery();
        sqlite3_reset(m_st);
    }
    m_open = false;
}

void StatementImpl::accountQuery()
{
    // Scanned rows count as blocks of about 64 rows; each fetched row is a
    // consistent get of its block, plus one for the segment header.
    const int64_t scanned = sqlite3_stmt_status(m_st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    const int64_t sorts = sqlite3_stmt_status(m_st, SQLITE_STMTSTATUS_SORT, 1);
    const int64_t rows = m_rowCount - m_accountedRows;
    m_accountedRows = m_rowCount;
    m_session->addStat(Stat::ConsistentGets, 1 + scanned / 64 + rows);
    m_session->addStat(Stat::RowsProcessed, rows);
    if (sorts > 0)
        m_session->addStat(Stat::SortsMemory, 1);
}

void StatementImpl::cancel()
{
    closeCursor();
}

void StatementImpl::openAsCursor()
{
    // Opens a query the way execute does, but with no execution statistic, SQL tracking, journal
    // entry or FOR UPDATE lock.
    m_session->checkAlive();
    closeCursor();
    m_out.clear();
    m_rowCount = 0;
    m_accountedRows = 0;
    m_fetchFault = m_session->faultPoint(m_text, true);
    parse();
    prepareQuery();
    sqlite3_reset(m_st);
    bindAll(m_st);
    m_open = true;
}

void StatementImpl::execute()
{
    m_session->call([&] { executeWork(); });
}

void StatementImpl::executeWork()
{
    m_session->checkAlive();
    closeCursor();
    m_out.clear();
    m_rowCount = 0;
    m_accountedRows = 0;
    m_session->addStat(Stat::ExecuteCount, 1);
    // The SQL reference is 0 for embedded statements, which are not tracked as the session's
    // current SQL.
    if (m_sqlRef) {
        m_session->instance().executed(m_sqlRef);
        m_session->setCurrentSql(m_sqlRef);
    }
    journalStatement(*m_session, m_text, m_binds, m_values);
    m_fetchFault = m_session->faultPoint(m_text, m_kind == StmtKind::Select);
    // Every bind of a block must be set. The unit runtime then runs it and fills m_out.
    if (m_kind == StmtKind::Begin || m_kind == StmtKind::Declare) {
        for (size_t i = 0; i < m_bound.size(); ++i)
            if (!m_bound[i])
                throw oraError(1008);
        if (!m_embedded)
            m_session->setCommand(47);
        m_session->units().runBlock(*this);
        return;
    }
    parse();
    if (!m_embedded)
        m_session->setCommand(commandCode(*m_ast));
    // A plan is made without the values of the explained statement's binds.
    for (size_t i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i] && m_ast->type != sql::StmtType::ExplainPlan)
            throw oraError(1008);
    using T = sql::StmtType;
    const T type = m_ast->type;
    if (type == T::Select) {
        // FOR UPDATE takes the lock first, so that the query runs inside the transaction.
        if (m_ast->query->forUpdate)
            m_session->beginWrite(m_ast->query->nowait);
        prepareQuery();
        if (m_ast->query->forUpdate)
            m_session->noteRowShareLocks(m_tables);
        sqlite3_reset(m_st);
        bindAll(m_st);
        m_open = true;
        return;
    }
    if (type == T::Insert || type == T::Update || type == T::Delete) {
        // Clears names collected earlier, so that only this run's names replace the statement's
        // object access.
        m_session->takeNamedObjects();
        m_session->dml().run(*this, *m_ast, m_tr);
        if (std::vector<int64_t> named = m_session->takeNamedObjects(); !named.empty())
            setObjects(std::move(named));
        // The change holds its table in row-exclusive mode until the transaction ends.
        m_session->noteTableLock(m_tr.targetObject, 3);
        return;
    }
    if (isDdl(type)) {
        // runDdl commits the open transaction first, so a failed DDL still ends it.
        m_session->runDdl(*m_ast);
        return;
    }
    m_session->runOther(*this, *m_ast);
}

bool StatementImpl::fetch()
{
    // Rows come one by one inside a client's fetch call: the first, where the query
    // runs, is a call of its own (ACTIVE), each later one only keeps the watcher off
    // the connection; a kill ends either as it ends a call.
    if (m_rowCount == 0 || m_session->killPending())
        return m_session->call([&] { return fetchWork(); });
    try {
        // The watcher only ever touches the session's own connection, never the one
        // that reads outside transactions.
        if (m_stConn != m_session->conn())
            return fetchWork();
        SessionImpl::Hold hold(*m_session);
        return fetchWork();
    } catch (...) {
        // The empty call lets the pending kill be handled as at the end of any call.
        if (m_session->killPending())
            m_session->call([] {});
        throw;
    }
}

bool StatementImpl::fetchWork()
{
    m_session->checkAlive();
    if (!m_open)
        return false;
    // An injected fault fires once, on the first fetch after open or execute, and closes the
    // cursor before it is raised.
    if (const int code = std::exchange(m_fetchFault, 0)) {
        closeCursor();
        m_session->raiseFault(code, m_text);
    }
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW) {
        ++m_rowCount;
        return true;
    }
    // At the end or on an error the cursor closes and its rows are accounted. An error is built
    // before the reset so it carries the step's message.
    m_open = false;
    accountQuery();
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_st);
        return false;
    }
    OraError e = sqliteError(m_stConn, rc);
    sqlite3_reset(m_st);
    throw e;
}

CellView StatementImpl::cell(int col0) const
{
    CellView c;
    // An invalid column, or no statement, gives the default empty cell.
    if (!m_st || col0 < 0 || col0 >= int(m_info.size()))
        return c;
    const int otype = m_info[size_t(col0)].type;
    // Date cells are marked Date, and the other text types Text.
    if (otype == kVarchar2 || otype == kChar || otype == kDate || otype == kLong) {
        // Stored as text: the text pointer alone tells NULL, which spares the hot
        // fetch path a type call per cell.
        c.p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, col0));
        if (!c.p)
            return c;
        c.n = size_t(sqlite3_column_bytes(m_st, col0));
        c.kind = otype == kDate ? Value::Date : Value::Text;
        return c;
    }
    const int t = sqlite3_column_type(m_st, col0);
    switch (t) {
    case SQLITE_NULL:
        return c;
    case SQLITE_INTEGER:
        c.kind = Value::Integer;
        c.i = sqlite3_column_int64(m_st, col0);
        return c;
    case SQLITE_FLOAT:
        c.kind = Value::Real;
        c.d = sqlite3_column_double(m_st, col0);
        return c;
    case SQLITE_TEXT:
        c.p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, col0));
        c.n = size_t(sqlite3_column_bytes(m_st, col0));
        c.kind = otype == kNumber ? Value::Decimal : otype == kDate ? Value::Date : Value::Text;
        break;
    default:
        c.p = static_cast<const char *>(sqlite3_column_blob(m_st, col0));
        c.n = size_t(sqlite3_column_bytes(m_st, col0));
        c.kind = Value::Bytes;
        break;
    }
    // A LOB cell points into m_lobs, so it stays valid only until this column is read again. With
    // a source row it refers to that row by RID; otherwise it carries the value as temporary data.
    if (otype == kClob || otype == kBlob) {
        const OutColumn &oc = m_tr.columns[size_t(col0)];
        LobRef &lob = m_lobs[size_t(col0)];
        lob.type = otype;
        if (oc.lobObject && oc.ridIndex >= 0) {
            lob.temporary = false;
            lob.objectId = oc.lobObject;
            lob.column = oc.lobColumn;
            lob.rowid = sqlite3_column_int64(m_st, oc.ridIndex);
            lob.data.clear();
        } else {
            lob.temporary = true;
            lob.data.assign(c.p ? c.p : "", c.n);
        }
        c.kind = Value::Lob;
        c.lob = &lob;
    }
    return c;
}

std::optional<Value> StatementImpl::outValue(const std::string &name, bool quoted) const
{
    // Matches names as bind does. The first matching bind decides the result: its value from
    // m_out, or nothing if it was never set.
    std::string key = quoted ? name : sql::upperAscii(name);
    if (!key.empty() && key[0] == ':')
        key.erase(0, 1);
    for (size_t i = 0; i < m_binds.size(); ++i) {
        const bool match =
            quoted ? m_binds[i].name == key : sql::upperAscii(m_binds[i].name) == key;
        if (match) {
            auto it = m_out.find(i);
            if (it != m_out.end())
                return it->second;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace vxsim
