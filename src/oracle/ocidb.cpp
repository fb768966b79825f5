/*
 * Implements the Oracle connection layer: fetch settings with range checks, a process-wide
 * registry of connections, the transaction manager, and the connection's log-on, log-off and
 * dataset bookkeeping. A connection is registered under its expanded, upper-cased name. An
 * external transaction manager reaches its connection through that registry, while the built-in
 * one is bound to it directly. SetConnected wraps DoConnect and DoDisconnect in the wait cursor
 * and the connect events; DoConnect builds environment, service, server and session in that order,
 * logs on, and then runs the active manager's connect action. Datasets register and unregister
 * themselves, which opens the connection for the first one and counts references in m_refCount.
 * Every transaction operation goes through run, which holds the connection's recursive lock.
 */
#include "oracle/ocidb.h"

#include "oracle/ociquery.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

// ---- Fetch parameters and data format ----------------------------------------------

namespace {

// Raises internal error 157 through OCIDBError and never returns, so the callers need no code
// after the call.
[[noreturn]] void invalidFetchParam(const char *property)
{
    // The property name travels as a hidden argument: the text stays the plain code.
    Q_UNUSED(property);
    OCIDBError(157);
}

} // namespace

// Zero and negative sizes are refused before the assignment, so a refused value leaves the
// previous own setting, or the inherited one, in force.
void TOCIFetchParams::SetPieceBuffSize(int value)
{
    if (value <= 0)
        invalidFetchParam("PieceBuffSize");
    m_PieceBuffSize = value;
}

void TOCIFetchParams::SetRowsetSize(int value)
{
    if (value <= 0)
        invalidFetchParam("RowsetSize");
    m_RowsetSize = value;
}

// -1 is accepted and means fetch all (see FetchAll); 0 and positive counts are the other legal
// values, so -2 raises 157.
void TOCIFetchParams::SetFetchExact(int value)
{
    if (value < -1)
        invalidFetchParam("FetchExact");
    m_FetchExact = value;
}

// Unlike the two sizes above, zero is allowed here; only negative values are refused.
void TOCIFetchParams::SetInrecDataSize(int value)
{
    if (value < 0)
        invalidFetchParam("InrecDataSize");
    m_InrecDataSize = value;
}

// Stores FetchExact as an own value: true gives -1 and false gives 0, so turning fetch-all off
// also drops an exact count set earlier (50 becomes 0). The hook runs only when turning it on.
void TOCIFetchParams::SetFetchAll(bool value)
{
    m_FetchExact = value ? -1 : 0;
    if (value && onFetchAll)
        onFetchAll();
}

// Each flag is read through its getter, so an unset flag takes the parent's value or the default;
// with no parent, for example, EnableRequired is true.
TOCISelectFlags TOCIDataFormat::selectFlags() const
{
    TOCISelectFlags f;
    f.EnableInteger = EnableInteger();
    f.EnableBCD = EnableBCD();
    f.EnableNumber = EnableNumber();
    f.EnableLongString = EnableLongString();
    f.EnableFixedString = EnableFixedString();
    f.EnableRequired = EnableRequired();
    return f;
}

// ---- Wait cursor hook ---------------------------------------------------------------

namespace {
// The application's cursor hook; it stays empty until SetOCIScreenCursorHook is called, and every
// caller checks it before calling it.
std::function<void(TOCIScreenCursor)> g_cursorHook;

// The registry of connections: expanded upper-case name → connection.
QMutex g_registryLock;
// A function-local static, so the map is built on first use; callers hold g_registryLock around
// each access.
QMap<QString, TOCICustomDatabase *> &registry()
{
    static QMap<QString, TOCICustomDatabase *> map;
    return map;
}

// An empty name maps to "DEFAULT", which is the key the first connection takes. Upper-casing makes
// lookup ignore case, so "db1" and "DB1" share one entry.
QString registryKeyOf(const QString &expanded)
{
    return (expanded.isEmpty() ? QStringLiteral("Default") : expanded).toUpper();
}

// With no QCoreApplication every thread counts as the main one, so silent() then depends on
// SilentMode alone.
bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
} // namespace

// Replacing the hook does not replay the current cursor; the new hook sees only later transitions.
void SetOCIScreenCursorHook(std::function<void(TOCIScreenCursor)> hook)
{
    g_cursorHook = std::move(hook);
}

// ---- Transaction manager ------------------------------------------------------------

TOCITransactionManager::TOCITransactionManager(TOCICustomDatabase *builtInOf)
    : m_builtInOf(builtInOf)
{
    // A built-in manager does nothing to the transaction at log-on and commits at log-off. This
    // overrides the tcSmart and tdSmart defaults that external managers keep.
    if (builtInOf) {
        ConnectAction = tcNone;
        DisConnectAction = tdCommit;
    }
}

TOCITransactionManager::~TOCITransactionManager() = default;

// Refused while a transaction object exists, because that object was built on the service of the
// connection found under the old name.
void TOCITransactionManager::SetDatabaseName(const QString &name)
{
    if (m_transaction)
        OCIDBError(181);
    m_databaseName = name;
}

// Read-write is the only mode that keeps a rollback segment, and discrete mode drops any global
// XID, so startNew never sees two of these at once.
void TOCITransactionManager::SetTransIsolation(TOCITransactionMode mode)
{
    m_isolation = mode;
    if (mode != tmReadWrite)
        m_rollbackSegment.clear();
    if (mode == tmDiscrete)
        m_xid = TOCIXid();
}

// A non-empty segment forces read-write and clears the XID; an empty one only clears the segment
// and leaves the mode and the XID as they were.
void TOCITransactionManager::SetRollbackSegment(const QString &segment)
{
    m_rollbackSegment = segment;
    if (!segment.isEmpty()) {
        m_isolation = tmReadWrite;
        m_xid = TOCIXid();
    }
}

TOCICustomDatabase *TOCITransactionManager::database() const
{
    // A built-in manager never looks up the registry. An external one searches by name on every
    // call and raises 154 when no connection holds that name.
    return m_builtInOf ? m_builtInOf : TOCICustomDatabase::FindDatabaseOrFail(m_databaseName);
}

// Created lazily on the connection's current service. The XID is copied only here, so XID changes
// made afterwards reach a transaction only after freeTransaction and a new creation.
TOCITransaction *TOCITransactionManager::transaction()
{
    if (!m_transaction) {
        TOCICustomDatabase *db = database();
        // The connect action runs before the connection counts as open.
        if (!db->service() || !db->session() || !db->session()->begun())
            OCIDBError(151);
        m_transaction = std::make_unique<TOCITransaction>(db->service());
        m_transaction->SetXid(m_xid);
    }
    return m_transaction.get();
}

void TOCITransactionManager::freeTransaction()
{
    m_transaction.reset();
}

// OnStateChanged fires only on a real change, so setting tsNone twice fires it once.
void TOCITransactionManager::setState(TOCITransactionState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (OnStateChanged)
        OnStateChanged(this);
}

// Holds the connection's recursive lock for the whole call, which lets the work call database()
// and ExecSQL again on the same thread. If the work throws, the after event is skipped.
void TOCITransactionManager::run(const Event &before, const Event &after,
                                 const std::function<void()> &work)
{
    TOCICustomDatabase *db = database();
    QMutexLocker locker(&db->lock());
    transaction();
    if (before)
        before(this);
    work();
    if (after)
        after(this);
}

// Order of preference: a non-null XID starts a new global transaction with InactiveTimeOut, then a
// rollback segment, then discrete mode, otherwise a plain start. The discrete block calls
// read_write when the server refuses a discrete transaction.
void TOCITransactionManager::startNew()
{
    TOCICustomDatabase *db = database();
    if (!m_xid.IsNull()) {
        transaction()->StartGlobal(m_isolation, InactiveTimeOut, CoupleMode, true);
    } else if (!m_rollbackSegment.isEmpty()) {
        db->ExecSQL(QStringLiteral("set transaction use rollback segment ") + m_rollbackSegment);
    } else if (m_isolation == tmDiscrete) {
        db->ExecSQL(
            QStringLiteral("begin    dbms_transaction.begin_discrete_transaction; exception when "
                           "dbms_transaction.DISCRETE_TRANSACTION_FAILED then    "
                           "dbms_transaction.read_write; end;"));
    } else {
        transaction()->Start(m_isolation);
    }
}

void TOCITransactionManager::StartTransaction()
{
    run(BeforeStartTransaction, AfterStartTransaction, [this] {
        // Nesting: a start while active sets a savepoint named after the current depth, so the
        // first nested start gives QKSYS_0 and the next gives QKSYS_1. The state stays tsActive.
        if (m_state == tsActive) {
            const QString name = QStringLiteral("QKSYS_") + QString::number(m_savepoints.size());
            database()->ExecSQL(QStringLiteral("SAVEPOINT ") + name);
            m_savepoints.append(name);
            return;
        }
        startNew();
        setState(tsActive);
    });
}

void TOCITransactionManager::Commit()
{
    run(BeforeCommit, AfterCommit, [this] {
        // A nested commit only forgets the innermost savepoint name; its changes stay part of the
        // outer transaction until the outermost commit.
        if (!m_savepoints.isEmpty()) {
            m_savepoints.removeLast();
            return;
        }
        // Global transactions commit in two phases; setState(tsNone) runs only after the commit
        // call returns.
        if (!m_xid.IsNull())
            transaction()->CommitTwoPhase();
        else
            transaction()->Commit();
        setState(tsNone);
    });
}

void TOCITransactionManager::Rollback()
{
    run(BeforeRollback, AfterRollback, [this] {
        // A nested rollback undoes the work back to the innermost savepoint and pops it, leaving
        // the outer transaction active.
        if (!m_savepoints.isEmpty()) {
            database()->ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoints.last());
            m_savepoints.removeLast();
            return;
        }
        transaction()->Rollback();
        setState(tsNone);
    });
}

void TOCITransactionManager::Suspend()
{
    run(BeforeSuspend, AfterSuspend, [this] {
        try {
            transaction()->Detach();
        } catch (const EOCISystemError &e) {
            // An invalid-handle status from a client below kOCIVersion81 becomes internal error
            // 183; any other system error propagates unchanged. In both cases the state stays as
            // it was.
            if (e.status() == OCI_INVALID_HANDLE && OCIClientVersion() < kOCIVersion81)
                OCIDBError(183);
            throw;
        }
        setState(tsSuspended);
    });
}

void TOCITransactionManager::Resume()
{
    run(BeforeResume, AfterResume, [this] {
        // Unlike startNew, which passes true, this passes false to StartGlobal and uses
        // ResumeTimeOut instead of InactiveTimeOut.
        transaction()->StartGlobal(m_isolation, ResumeTimeOut, CoupleMode, false);
        setState(tsActive);
    });
}

void TOCITransactionManager::Prepare()
{
    run(BeforePrepare, AfterPrepare, [this] {
        transaction()->Prepare();
        setState(tsPrepared);
    });
}

void TOCITransactionManager::Forget()
{
    run(BeforeForget, AfterForget, [this] {
        transaction()->Forget();
        setState(tsNone);
    });
}

void TOCITransactionManager::ConnectActionRun()
{
    // An active state means a transaction is already running on this manager, and starting again
    // would only nest a savepoint, so the action is skipped.
    if (m_state == tsActive)
        return;
    TOCICustomDatabase *db = database();
    QMutexLocker locker(&db->lock());
    switch (ConnectAction) {
    case tcNone: {
        // Only make this manager's transaction the current one of the session.
        TOCITransaction *t = transaction();
        // Writes the service's transaction attribute only when it points at a different handle.
        if (db->service()->GetAttrPointer(OCI_ATTR_TRANS) != t->handle())
            db->service()->SetAttrHandle(OCI_ATTR_TRANS, t->handle());
        break;
    }
    case tcResume:
        Resume();
        break;
    case tcStartTransaction:
        StartTransaction();
        break;
    // With an XID, a suspended transaction is resumed, and in the none state a fresh one is
    // started, falling back to Resume when the start fails with native error 24757; a prepared one
    // is left alone. Without an XID, only the none state starts a transaction.
    case tcSmart:
        if (!m_xid.IsNull()) {
            if (m_state == tsSuspended) {
                Resume();
            } else if (m_state == tsNone) {
                try {
                    StartTransaction();
                } catch (const EOCINativeError &e) {
                    if (e.errorCode() != 24757)
                        throw;
                    Resume();
                }
            }
        } else if (m_state == tsNone) {
            StartTransaction();
        }
        break;
    }
}

void TOCITransactionManager::DisConnectActionRun()
{
    // Only an active transaction gets the disconnect action; suspended and prepared ones are not
    // touched.
    if (m_state == tsActive) {
        switch (DisConnectAction) {
        case tdNone:
            break;
        case tdSuspend:
            Suspend();
            break;
        case tdCommit:
            // Clearing the savepoints first makes Commit end the outermost transaction instead of
            // only popping a nested level; the same holds for Rollback below.
            m_savepoints.clear();
            Commit();
            break;
        case tdRollback:
            m_savepoints.clear();
            Rollback();
            break;
        case tdSmart:
            if (!m_xid.IsNull()) {
                Suspend();
            } else {
                m_savepoints.clear();
                Commit();
            }
            break;
        }
    }
    // The transaction object is freed in every state, so the next transaction() builds a new one
    // on whatever service is current then.
    freeTransaction();
}

// ---- Connection -------------------------------------------------------------------

TOCICustomDatabase::TOCICustomDatabase(QObject *owner) : QObject(owner)
{
    // The built-in manager is created before any name is set, so activeManager() is never null.
    m_builtIn = std::make_unique<TOCITransactionManager>(this);
    QString name;
    {
        QMutexLocker locker(&g_registryLock);
        // Only a connection created while no "DEFAULT" key exists takes the name "Default"; later
        // ones stay unregistered until they are given a name. The name is set after the lock is
        // released because registerName locks the same non-recursive mutex again.
        if (!registry().contains(registryKeyOf(QString())))
            name = QStringLiteral("Default");
    }
    if (!name.isEmpty())
        SetDatabaseName(name);
}

TOCICustomDatabase::~TOCICustomDatabase()
{
    // If Close throws, the dataset list, the wrappers and the reference count are reset by hand,
    // so the object still ends disconnected.
    try {
        Close();
    } catch (const std::exception &) {
        // A failing log-off must not stop the destruction.
        m_dataSets.clear();
        freeWrappers();
        m_refCount = 0;
    }
    QMutexLocker locker(&g_registryLock);
    // Removes the entry only while it still points here, because a later connection with the same
    // key overwrites the entry in registerName.
    if (!m_key.isEmpty() && registry().value(m_key) == this)
        registry().remove(m_key);
}

// "%O" becomes the owner pointer and "%T" the current thread id, both case-insensitive and written
// as decimal numbers; any other "%", and a trailing one, stay literal. For example, "Db_%t" on
// thread id 42 gives "Db_42", which is registered as "DB_42".
QString TOCICustomDatabase::ExpandName(const QString &name, const QObject *owner)
{
    if (!name.contains(QLatin1Char('%')))
        return name;
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == QLatin1Char('%') && i + 1 < name.size()) {
            const QChar n = name[i + 1].toUpper();
            if (n == QLatin1Char('O')) {
                out += QString::number(quintptr(owner));
                ++i;
                continue;
            }
            if (n == QLatin1Char('T')) {
                out += QString::number(quintptr(QThread::currentThreadId()));
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Drops this connection's old entry first, so a rename never leaves two keys; an empty name leaves
// the connection unregistered with an empty m_key.
void TOCICustomDatabase::registerName()
{
    QMutexLocker locker(&g_registryLock);
    if (!m_key.isEmpty() && registry().value(m_key) == this)
        registry().remove(m_key);
    m_key.clear();
    if (m_databaseName.isEmpty())
        return;
    // Expands with the parent QObject as owner and the calling thread, so a "%T" name belongs to
    // the thread that set it.
    m_key = registryKeyOf(ExpandName(m_databaseName, parent()));
    registry().insert(m_key, this);
}

TOCICustomDatabase *TOCICustomDatabase::FindDatabase(const QString &name)
{
    // The caller's thread expands "%T"; "%O" has no owner here.
    const QString key = registryKeyOf(ExpandName(name, nullptr));
    QMutexLocker locker(&g_registryLock);
    return registry().value(key, nullptr);
}

TOCICustomDatabase *TOCICustomDatabase::FindDatabaseOrFail(const QString &name)
{
    TOCICustomDatabase *db = FindDatabase(name);
    if (!db)
        OCIDBError(154);
    return db;
}

// Throws directly rather than through OCIDBError, passing objectName() along with the text of
// error 152.
void TOCICustomDatabase::checkInactive() const
{
    if (Connected())
        throw EOCIDBError(objectName(), OCIInternalErrorText(152));
}

void TOCICustomDatabase::CheckActive() const
{
    if (!Connected())
        OCIDBError(151);
}

// Takes the connection lock before the inactive check, so the check and the re-registration both
// run under the lock that DoConnect holds.
void TOCICustomDatabase::SetDatabaseName(const QString &name)
{
    QMutexLocker locker(&m_lock);
    checkInactive();
    m_databaseName = name;
    registerName();
}

void TOCICustomDatabase::SetServerName(const QString &name)
{
    checkInactive();
    m_serverName = name;
}

void TOCICustomDatabase::SetUserName(const QString &name)
{
    checkInactive();
    m_userName = name;
}

void TOCICustomDatabase::SetPassword(const QString &password)
{
    checkInactive();
    m_password = password;
}

void TOCICustomDatabase::SetAuthentMode(TOCIAuthenticationMode mode)
{
    checkInactive();
    m_authentMode = mode;
}

void TOCICustomDatabase::SetInitModes(TOCIDatabaseMode modes)
{
    checkInactive();
    m_initModes = modes;
}

// A slash is written when there is a password or no user at all. An empty user and password give
// "/", user scott with no password gives "scott", and server db appends "@db".
QString TOCICustomDatabase::ConnectString() const
{
    QString s = m_userName;
    if (!m_password.isEmpty() || m_userName.isEmpty())
        s += QLatin1Char('/') + m_password;
    if (!m_serverName.isEmpty())
        s += QLatin1Char('@') + m_serverName;
    if (m_authentMode == amSysDba)
        s += QStringLiteral(" AS SYSDBA");
    else if (m_authentMode == amSysOper)
        s += QStringLiteral(" AS SYSOPER");
    return s;
}

// Parses from the end: first a standalone "AS" word and the text after it, then "@" for the
// server, then "/" for the password. For example, "scott/tiger@db as sysdba" gives user scott,
// password tiger, server db and amSysDba.
void TOCICustomDatabase::SetConnectString(const QString &text)
{
    checkInactive();
    m_userName.clear();
    m_password.clear();
    m_serverName.clear();
    m_authentMode = amDefault;
    QString rest = text;
    const QString upper = rest.toUpper();
    for (int i = upper.indexOf(QLatin1String("AS")); i >= 0;
         i = upper.indexOf(QLatin1String("AS"), i + 1)) {
        // "AS" must stand alone as a word, so the letters inside "BASE" are skipped. A standalone
        // AS followed by anything but SYSDBA or SYSOPER still cuts the text off but leaves
        // amDefault.
        const bool startOk = i == 0 || upper[i - 1] == QLatin1Char(' ');
        const bool endOk = i + 2 == upper.size() || upper[i + 2] == QLatin1Char(' ');
        if (!startOk || !endOk)
            continue;
        const QString mode = upper.mid(i + 2).trimmed();
        if (mode == QLatin1String("SYSDBA"))
            m_authentMode = amSysDba;
        else if (mode == QLatin1String("SYSOPER"))
            m_authentMode = amSysOper;
        rest = rest.left(i);
        break;
    }
    // Only the first "@" and the first "/" are used: everything after the "@" is the server, and
    // everything between the "/" and the "@" is the password.
    const int at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        m_serverName = rest.mid(at + 1).trimmed();
        rest = rest.left(at);
    }
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        m_password = rest.mid(slash + 1).trimmed();
        rest = rest.left(slash);
    }
    m_userName = rest.trimmed();
}

void TOCICustomDatabase::Loaded()
{
    loading = false;
    if (ConnectStringUsages & suDesignOnly) {
        m_serverName.clear();
        m_userName.clear();
        m_password.clear();
    }
}

// Turning it off closes an idle connection at once; while datasets are still registered, the close
// waits for the last UnregisterDataSet.
void TOCICustomDatabase::SetKeepConnection(bool on)
{
    m_keepConnection = on;
    if (!on && Connected() && m_dataSets.isEmpty())
        Close();
}

// While connected, the mode is applied to the service at once; otherwise it takes effect at the
// end of the next DoConnect.
void TOCICustomDatabase::SetNonBlockingMode(bool on)
{
    m_nonBlocking = on;
    if (Connected() && m_svc)
        m_svc->SetNonBlocking(on);
}

// Applies the setting to active datasets in list order. If switching on fails, the flag and every
// dataset already switched are turned back off, errors of that undo are ignored, and the first
// error is rethrown. A failure while switching off is rethrown with no undo.
void TOCICustomDatabase::SetCachedUpdates(bool on)
{
    m_cachedUpdates = on;
    QList<TOCIDataSet *> done;
    try {
        for (TOCIDataSet *ds : std::as_const(m_dataSets)) {
            if (!ds->Active())
                continue;
            ds->SetCachedUpdates(on);
            done.append(ds);
        }
    } catch (...) {
        if (on) {
            m_cachedUpdates = false;
            for (TOCIDataSet *ds : std::as_const(done)) {
                try {
                    ds->SetCachedUpdates(false);
                } catch (const std::exception &) {
                }
            }
        }
        throw;
    }
}

TOCITransactionManager *TOCICustomDatabase::activeManager() const
{
    return m_externalManager ? m_externalManager : m_builtIn.get();
}

// A manager that names another connection raises 182, and with TransactionManagersSerialize,
// replacing a manager in an active transaction raises 184. While connected, the old manager's
// disconnect action runs before the swap and the new one's connect action after it, between the TM
// events. Passing null returns to the built-in manager.
void TOCICustomDatabase::SetTransactionManager(TOCITransactionManager *manager)
{
    if (manager == m_externalManager)
        return;
    if (manager && !manager->DatabaseName().isEmpty() &&
        FindDatabase(manager->DatabaseName()) != this)
        OCIDBError(182);
    QMutexLocker locker(&m_lock);
    TOCITransactionManager *old = activeManager();
    if (TransactionManagersSerialize && old->InTransaction())
        OCIDBError(184);
    if (Connected()) {
        if (BeforeTMConnect)
            BeforeTMConnect(this);
        old->DisConnectActionRun();
        m_externalManager = manager;
        activeManager()->ConnectActionRun();
        if (AfterTMConnect)
            AfterTMConnect(this);
    } else {
        m_externalManager = manager;
    }
}

bool TOCICustomDatabase::silent() const
{
    // Off the main thread the connection is always silent: no log-on prompt, no password change
    // and no wait cursor.
    return SilentMode || !isMainThread();
}

// Only the first of nested requests calls the hook. Silent calls and crNoChange are not counted,
// so EndWait is skipped under the same conditions and the count stays balanced.
void TOCICustomDatabase::StartWait()
{
    if (silent() || WaitCursor == crNoChange)
        return;
    if (m_waitCount++ == 0 && g_cursorHook)
        g_cursorHook(WaitCursor);
}

// Ignored at zero, so an extra EndWait cannot make the count negative; the hook gets crDefault
// only when the last request ends.
void TOCICustomDatabase::EndWait()
{
    if (silent() || WaitCursor == crNoChange || m_waitCount == 0)
        return;
    if (--m_waitCount == 0 && g_cursorHook)
        g_cursorHook(crDefault);
}

// Any pending wait cursor is dropped first (the count goes to zero and the hook gets crNoChange).
// A dataset sender's handler runs before the connection's and may reset the error pointer, which
// skips the connection's handler; that handler receives null as the dataset when the sender is the
// connection itself.
void TOCICustomDatabase::dispatch(bool warning, QObject *sender,
                                  std::unique_ptr<EOCIErrorBase> &error)
{
    if (m_waitCount > 0) {
        m_waitCount = 0;
        if (g_cursorHook)
            g_cursorHook(crNoChange);
    }
    if (auto *ds = dynamic_cast<TOCIDataSet *>(sender)) {
        const auto &handler = warning ? ds->OnWarning : ds->OnError;
        if (handler)
            handler(ds, error);
    }
    const ErrorEvent &own = warning ? OnWarning : OnError;
    if (own && error)
        own(this, sender == this ? nullptr : sender, error);
}

// Frees the wrappers in the reverse of their creation order in DoConnect: session, server,
// service, environment.
void TOCICustomDatabase::freeWrappers()
{
    m_ses.reset();
    m_srv.reset();
    m_svc.reset();
    m_env.reset();
}

// Returns early when already in the wanted state, so Open on an open connection fires no events.
// The wait cursor is ended on both the success path and the exception path.
void TOCICustomDatabase::SetConnected(bool on)
{
    if (on == Connected())
        return;
    StartWait();
    try {
        if (on) {
            if (BeforeConnect)
                BeforeConnect(this);
            DoConnect();
            if (AfterConnect)
                AfterConnect(this);
        } else {
            if (BeforeDisConnect)
                BeforeDisConnect(this);
            DoDisconnect();
            if (AfterDisConnect)
                AfterDisConnect(this);
        }
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
}

void TOCICustomDatabase::DoConnect()
{
    QMutexLocker locker(&m_lock);
    try {
        // The environment's error and warning events both go to dispatch, and the bool tells which
        // of the two it is.
        m_env = std::make_unique<TOCIEnvironment>(
            m_initModes,
            TOCIErrorEvent{
                [this](QObject *s, std::unique_ptr<EOCIErrorBase> &e) { dispatch(false, s, e); },
                this},
            TOCIErrorEvent{
                [this](QObject *s, std::unique_ptr<EOCIErrorBase> &e) { dispatch(true, s, e); },
                this});
        m_svc = std::make_unique<TOCIService>(m_env.get());
        // The yield callback sleeps 1 ms before calling OnYield.
        m_svc->yieldCallback = [this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (OnYield)
                OnYield(this);
        };
        m_svc->afterExecute = [this](int type) {
            if (AfterExecute)
                AfterExecute(this, type);
        };
        // The log-on always runs in blocking mode; the requested mode is applied only after the
        // connect action has succeeded.
        m_svc->SetNonBlocking(false);
        m_srv = std::make_unique<TOCIServer>(m_svc.get());
        m_ses = std::make_unique<TOCISession>(m_svc.get());

        // Prompting is decided once, so a silent connection never calls OnLogin and gets no
        // retries.
        const bool prompt = !silent() && LoginPrompt;
        int retries = 0;
        for (;;) {
            if (prompt) {
                // Before each attempt OnLogin may edit m_userName and m_password in place. With no
                // handler, a loading component gives up quietly with Connected still false;
                // otherwise OCIAbort is called.
                if (OnLogin)
                    OnLogin(this, m_userName, m_password);
                else if (loading)
                    return freeWrappers();
                else
                    OCIAbort();
            }
            try {
                m_env->error()->ClearWarning();
                m_srv->Attach(m_serverName);
                if (m_initModes & dmDistributed)
                    m_srv->SetInternalName(m_databaseName);
                m_ses->Begin(m_userName, m_password, m_authentMode);
                break;
            } catch (const EOCINativeError &e) {
                const int code = e.errorCode();
                // A refusal with code 1017 is shown and retried only while prompting; with
                // LoginRetries at 3, the third refusal raises 153 instead of a fourth prompt.
                if (code == 1017 && prompt) {
                    OCIShowException(e);
                    if (++retries >= LoginRetries)
                        OCIDBError(153);
                    continue;
                }
                // Code 28001 is handled only on a non-silent connection with LoginPrompt or an
                // OnChangePassword handler. The session is set on the service, the handler
                // supplies a new password, and an empty password aborts.
                if (code == 28001 && !silent() && (LoginPrompt || OnChangePassword)) {
                    OCIShowException(e);
                    m_ses->SetOnService();
                    if (!OnChangePassword)
                        OCIAbort();
                    QString newPassword;
                    OnChangePassword(this, newPassword);
                    if (newPassword.isEmpty())
                        OCIAbort();
                    // Beginning again with the old password would be refused: the
                    // change itself begins the session.
                    m_ses->ChangePassword(m_userName, m_password, newPassword);
                    // The new password is kept, so ConnectString and later log-ons use it.
                    m_password = newPassword;
                    break;
                }
                throw;
            }
        }
        if (const EOCINativeError *w = m_ses->errorObject()->lastWarning()) {
            // ORA-28002: the log-on counts as done.
            if (w->errorCode() == 28002 && !silent())
                OCIShowException(*w);
        }
        // Runs while Connected() is still false, since m_refCount rises only at the end of the
        // log-on.
        activeManager()->ConnectActionRun();
        m_svc->SetNonBlocking(m_nonBlocking);
        m_journal.Clear();
        // Going from 0 to 1 marks the connection as open, which is what RegisterDataSet expects
        // after it calls Open for the first dataset.
        ++m_refCount;
    } catch (...) {
        // Any failure frees the transaction objects of both managers before the wrappers, so no
        // transaction object outlives its service.
        m_builtIn->freeTransaction();
        if (m_externalManager)
            m_externalManager->freeTransaction();
        freeWrappers();
        throw;
    }
}

void TOCICustomDatabase::DoDisconnect()
{
    QMutexLocker locker(&m_lock);
    // Closing a dataset unregisters it, so work on a copy from the last one back.
    m_disconnecting = true;
    const QList<TOCIDataSet *> sets = m_dataSets;
    for (auto it = sets.crbegin(); it != sets.crend(); ++it) {
        // The contains check skips datasets that an earlier release has already unregistered.
        if (m_dataSets.contains(*it))
            (*it)->releaseConnection();
    }
    // A failing disconnect action is stored and its transaction is freed. The rest of the cleanup
    // still runs before the error is rethrown, so the connection always ends disconnected.
    std::exception_ptr failure;
    try {
        activeManager()->DisConnectActionRun();
    } catch (...) {
        failure = std::current_exception();
        activeManager()->freeTransaction();
    }
    freeWrappers();
    // Resetting to -1 makes ServerVersionNumber ask the server again after the next log-on.
    m_serverVersion = -1;
    m_journal.Clear();
    m_refCount = 0;
    // Cleared last: while it is set, UnregisterDataSet leaves m_refCount alone, and the count was
    // set to zero just above.
    m_disconnecting = false;
    if (failure)
        std::rethrow_exception(failure);
}

// A one-off statement, executed once on the service and destroyed when the function returns;
// without an open connection, CheckActive raises 151.
void TOCICustomDatabase::ExecSQL(const QString &text)
{
    CheckActive();
    TOCIStatement st(m_env.get());
    st.Prepare(text);
    st.Execute(m_svc.get(), 1);
}

QString TOCICustomDatabase::ServerVersion()
{
    CheckActive();
    return GetServerVersion(m_srv.get());
}

// Takes the digits and dots after the first "RELEASE" (any case, spaces skipped) and converts them
// with OCIVersionToInt. For example, "... Release 19.0.0.0.0 - Production" passes "19.0.0.0.0".
// Without "RELEASE", 800000000 is returned.
int OCIServerVersionNumber(const QString &banner)
{
    const QString upper = banner.toUpper();
    int i = upper.indexOf(QLatin1String("RELEASE"));
    if (i < 0)
        return 800000000;
    i += 7;
    while (i < upper.size() && upper[i] == QLatin1Char(' '))
        ++i;
    int end = i;
    while (end < upper.size() && (upper[end].isDigit() || upper[end] == QLatin1Char('.')))
        ++end;
    return OCIVersionToInt(upper.mid(i, end - i));
}

int TOCICustomDatabase::ServerVersionNumber()
{
    // Cached in m_serverVersion, where -1 means the server has not been asked yet.
    if (m_serverVersion == -1)
        m_serverVersion = OCIServerVersionNumber(ServerVersion());
    return m_serverVersion;
}

// Aliases are words at parenthesis depth 0 that start with a letter or digit and may continue with
// # $ - . _. Outside a word, "#" starts a comment to the end of the line, and single-quoted text
// is skipped. For example, "A.B = (X=(Y)) C = (Z)" gives A.B and C. An unclosed "(" raises
// nothing; the rest of the text is just ignored.
QStringList OCIParseTnsNames(const QString &text)
{
    QStringList aliases;
    bool comment = false, quote = false;
    int depth = 0;
    auto aliasChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('#') || c == QLatin1Char('$') ||
               c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (comment) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                comment = false;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            quote = !quote;
            continue;
        }
        if (quote)
            continue;
        if (c == QLatin1Char('#')) {
            comment = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (depth == 0)
                OCIDBError(156);
            --depth;
        } else if (depth == 0 && c.isLetterOrNumber()) {
            int end = i;
            while (end < text.size() && aliasChar(text[end]))
                ++end;
            aliases.append(text.mid(i, end - i));
            i = end - 1;
        }
    }
    return aliases;
}

void TOCICustomDatabase::GetServerNames(QStringList &list)
{
    // The list is cleared first and "<LOCAL>" leads it when OCILocalDatabase reports one; a
    // tnsnames file that cannot be opened leaves only that entry.
    list.clear();
    EnsureClientLoaded();
    if (OCILocalDatabase())
        list.append(QStringLiteral("<LOCAL>"));
    QFile file(OCITnsNamesPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Text that is not valid UTF-8 is decoded again as Shift_JIS when that codec exists; otherwise
    // the UTF-8 result, with its replacement characters, is used.
    if (utf8.hasError()) {
        QStringDecoder sjis("Shift_JIS");
        if (sjis.isValid())
            text = sjis(bytes);
    }
    list.append(OCIParseTnsNames(text));
}

// Sorts a copy with disconnectable datasets first and, within each group, the least recently used
// first. It then walks down from the end, releasing disconnectable datasets other than keep, and
// stops above 80 % of MaxCursors. For example, MaxCursors 10 gives a floor of 8, so with 11
// datasets only positions 10 and 9 are examined.
void TOCICustomDatabase::releaseCursors(TOCIDataSet *keep)
{
    QList<TOCIDataSet *> sets = m_dataSets;
    std::stable_sort(sets.begin(), sets.end(), [](TOCIDataSet *a, TOCIDataSet *b) {
        if (a->Disconnectable != b->Disconnectable)
            return a->Disconnectable;
        return a->lastUse() < b->lastUse();
    });
    const int floor = MaxCursors * 80 / 100;
    for (int i = int(sets.size()) - 1; i > floor; --i) {
        TOCIDataSet *ds = sets[i];
        if (ds != keep && ds->Disconnectable && m_dataSets.contains(ds))
            ds->releaseConnection();
    }
}

// Duplicates are ignored. The first dataset of a closed connection opens it (DoConnect sets the
// count to 1), and each further dataset adds 1. When MaxCursors is set and would be exceeded,
// cursors are released before the new dataset is counted.
void TOCICustomDatabase::RegisterDataSet(TOCIDataSet *dataset)
{
    QMutexLocker locker(&m_lock);
    if (m_dataSets.contains(dataset))
        return;
    if (MaxCursors != -1 && m_dataSets.size() + 1 > MaxCursors)
        releaseCursors(dataset);
    if (m_refCount == 0)
        Open();
    else
        ++m_refCount;
    m_dataSets.append(dataset);
}

// Unknown datasets, and those removed during DoDisconnect, change nothing. Otherwise the count
// drops by one, except at 1: there the connection closes when KeepConnection is off and stays at 1
// when it is on.
void TOCICustomDatabase::UnregisterDataSet(TOCIDataSet *dataset)
{
    QMutexLocker locker(&m_lock);
    if (!m_dataSets.removeOne(dataset) || m_disconnecting)
        return;
    if (m_refCount != 1)
        --m_refCount;
    else if (!m_keepConnection)
        Close();
}
