// The connection component: one Oracle log-on found by name through a
// process-wide registry, with its transaction manager, the fetch parameters and
// data format its datasets inherit, and the journal of cached changes.
#pragma once

#include "oracle/ociabort.h"

#include "oracle/ocicursor.h"

#include <QMap>
#include <QObject>
#include <QRecursiveMutex>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TOCIDataSet;
class TOCICustomDatabase;

// ---- Own-or-inherited settings ---------------------------------------------------

// A property either set on the object itself or taken from the parent (the
// connection's default object); without a parent the default applies.
#define VX_OCI_INHERITED(Type, Name, Default)                                                      \
public:                                                                                            \
    Type Name() const                                                                              \
    {                                                                                              \
        return m_##Name ? *m_##Name : m_parent ? m_parent->Name() : Type(Default);                 \
    }                                                                                              \
    bool Name##IsOwn() const                                                                       \
    {                                                                                              \
        return m_##Name.has_value();                                                               \
    }                                                                                              \
    void Reset##Name()                                                                             \
    {                                                                                              \
        m_##Name.reset();                                                                          \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    std::optional<Type> m_##Name;

// Fetch settings with inheritance per setting. For example, RowsetSize unset here and in the
// parent reads 10, and ResetRowsetSize drops an own value so the parent's shows again.
class TOCIFetchParams
{
    VX_OCI_INHERITED(int, PieceBuffSize, 4000)
    VX_OCI_INHERITED(bool, PieceBuffOwn, false)
    VX_OCI_INHERITED(int, RowsetSize, 10)
    VX_OCI_INHERITED(int, FetchExact, 0)
    VX_OCI_INHERITED(int, InrecDataSize, 65535)
public:
    // The parent is not owned and has to outlive this object, since every getter of an unset value
    // reads through it.
    explicit TOCIFetchParams(const TOCIFetchParams *parent = nullptr) : m_parent(parent) {}
    // Changing the parent at once changes every value not set here.
    void setParent(const TOCIFetchParams *parent) { m_parent = parent; }
    // Invalid values raise "内部エラー($157)".
    void SetPieceBuffSize(int value);
    // Unlike the other setters, this one has no range check.
    void SetPieceBuffOwn(bool value) { m_PieceBuffOwn = value; }
    void SetRowsetSize(int value);
    void SetFetchExact(int value);
    void SetInrecDataSize(int value);
    // Only the value -1 counts as fetch all, so an exact count such as 50 reads false.
    bool FetchAll() const { return FetchExact() == -1; }
    // True also turns the owner's Unidirectional off (through the hook).
    void SetFetchAll(bool value);
    // Called by SetFetchAll(true) when set; it is empty by default.
    std::function<void()> onFetchAll;

private:
    const TOCIFetchParams *m_parent;
};

// Data-format settings with the same own-or-inherited rule; the date format strings are stored as
// given and not checked here.
class TOCIDataFormat
{
    VX_OCI_INHERITED(bool, EnableInteger, false)
    VX_OCI_INHERITED(bool, EnableBCD, false)
    VX_OCI_INHERITED(bool, EnableNumber, false)
    VX_OCI_INHERITED(bool, EnableLongString, false)
    VX_OCI_INHERITED(bool, EnableFixedString, false)
    VX_OCI_INHERITED(bool, EnableRequired, true)
    VX_OCI_INHERITED(bool, StrsTrim, true)
    VX_OCI_INHERITED(bool, StrsEmpty2Null, true)
    VX_OCI_INHERITED(TOCIVarDataType, OBoolType, otSmallInt)
    VX_OCI_INHERITED(int, OBoolSize, 4)
    VX_OCI_INHERITED(int, OBoolTrue, 1)
    VX_OCI_INHERITED(int, OBoolFalse, 0)
    VX_OCI_INHERITED(QString, DateFormat, QStringLiteral("dd.mm.yyyy"))
    VX_OCI_INHERITED(QString, DateTimeFormat, QStringLiteral("dd.mm.yyyy hh:nn:ss"))
    VX_OCI_INHERITED(QString, AssignDateFormat, QStringLiteral("dd.mm.yyyy"))
    VX_OCI_INHERITED(QString, AssignDateTimeFormat, QStringLiteral("dd.mm.yyyy hh24:mi:ss"))
public:
    // The parent is not owned, as in TOCIFetchParams.
    explicit TOCIDataFormat(const TOCIDataFormat *parent = nullptr) : m_parent(parent) {}
    void setParent(const TOCIDataFormat *parent) { m_parent = parent; }
    // These setters store an own value with no checks; the Reset functions make the value
    // inherited again.
    void SetEnableInteger(bool v) { m_EnableInteger = v; }
    void SetEnableBCD(bool v) { m_EnableBCD = v; }
    void SetEnableNumber(bool v) { m_EnableNumber = v; }
    void SetEnableLongString(bool v) { m_EnableLongString = v; }
    void SetEnableFixedString(bool v) { m_EnableFixedString = v; }
    void SetEnableRequired(bool v) { m_EnableRequired = v; }
    void SetStrsTrim(bool v) { m_StrsTrim = v; }
    void SetStrsEmpty2Null(bool v) { m_StrsEmpty2Null = v; }
    void SetOBoolType(TOCIVarDataType v) { m_OBoolType = v; }
    void SetOBoolSize(int v) { m_OBoolSize = v; }
    void SetOBoolTrue(int v) { m_OBoolTrue = v; }
    void SetOBoolFalse(int v) { m_OBoolFalse = v; }
    void SetDateFormat(const QString &v) { m_DateFormat = v; }
    void SetDateTimeFormat(const QString &v) { m_DateTimeFormat = v; }
    void SetAssignDateFormat(const QString &v) { m_AssignDateFormat = v; }
    void SetAssignDateTimeFormat(const QString &v) { m_AssignDateTimeFormat = v; }
    // The select-list switches of the effective values.
    TOCISelectFlags selectFlags() const;

private:
    const TOCIDataFormat *m_parent;
};

#undef VX_OCI_INHERITED

// ---- Wait cursor ------------------------------------------------------------------

// Screen cursors the layer asks for; the application installs the hook that
// shows them (the layer itself has no widgets).
enum TOCIScreenCursor { crDefault, crSQLWait, crNoChange };
void SetOCIScreenCursorHook(std::function<void(TOCIScreenCursor)> hook);

// ---- Transaction manager ----------------------------------------------------------

enum TOCITMConnectAction { tcNone, tcResume, tcStartTransaction, tcSmart };
// What DisConnectActionRun does with an active transaction; tdSmart suspends a global one and
// commits a local one.
enum TOCITMDisConnectAction { tdNone, tdSuspend, tdCommit, tdRollback, tdSmart };
// tsActive is the only state in which StartTransaction nests a savepoint and in which
// DisConnectActionRun acts.
enum TOCITransactionState { tsNone = 0, tsActive = 1, tsSuspended = 2, tsPrepared = 3 };

// Runs transactions for one connection. Each operation locks the connection, creates the
// transaction object on demand and fires its before and after events around the work; nested
// starts become savepoints.
class TOCITransactionManager
{
public:
    using Event = std::function<void(TOCITransactionManager *)>;

    // A manager built into a connection is bound to it; an external one finds
    // its connection by DatabaseName.
    explicit TOCITransactionManager(TOCICustomDatabase *builtInOf = nullptr);
    ~TOCITransactionManager();

    QString DatabaseName() const { return m_databaseName; }
    void
    SetDatabaseName(const QString &name); // "内部エラー($181)" while a transaction object exists
    TOCITransactionMode TransIsolation() const { return m_isolation; }
    void SetTransIsolation(TOCITransactionMode mode);
    // A mutable reference: a non-null XID makes starts global, but changes reach only a
    // transaction object created afterwards.
    TOCIXid &XID() { return m_xid; }
    // Passed to StartGlobal when a new global transaction starts; ResumeTimeOut is passed instead
    // when resuming.
    int InactiveTimeOut = 2147483647;
    int ResumeTimeOut = 10;
    TOCICoupleMode CoupleMode = omDefault;
    // Defaults for external managers; a built-in manager starts with tcNone and tdCommit.
    TOCITMConnectAction ConnectAction = tcSmart;
    TOCITMDisConnectAction DisConnectAction = tdSmart;
    QString RollbackSegment() const { return m_rollbackSegment; }
    void SetRollbackSegment(const QString &segment);

    // Before events run once the lock and the transaction object are in place; after events are
    // skipped when the work throws.
    Event BeforeSuspend, AfterSuspend, BeforeResume, AfterResume, BeforePrepare, AfterPrepare,
        BeforeStartTransaction, AfterStartTransaction, BeforeCommit, AfterCommit, BeforeRollback,
        AfterRollback, BeforeForget, AfterForget, OnStateChanged;

    TOCITransactionState state() const { return m_state; }
    // False while suspended or prepared.
    bool InTransaction() const { return m_state == tsActive; }
    // A copy of the nested savepoint names, with the innermost last.
    QStringList savepoints() const { return m_savepoints; }
    // True from the first transaction() call until freeTransaction; SetDatabaseName refuses to
    // change the name while it is true.
    bool hasTransaction() const { return m_transaction != nullptr; }

    void StartTransaction();
    void Commit();
    void Rollback();
    void Suspend();
    void Resume();
    void Prepare();
    void Forget();

    // The actions run by the connection after log-on and before log-off.
    void ConnectActionRun();
    void DisConnectActionRun();
    // The connection this manager works on (raises $154 for an unknown name).
    TOCICustomDatabase *database() const;

private:
    // The connection frees the managers' transaction objects after a failed log-on and during
    // log-off.
    friend class TOCICustomDatabase;
    TOCITransaction *transaction();
    void setState(TOCITransactionState state);
    void run(const Event &before, const Event &after, const std::function<void()> &work);
    void startNew();
    void freeTransaction();

    // Null for external managers; when set, database() returns it without a registry lookup.
    TOCICustomDatabase *m_builtInOf;
    QString m_databaseName;
    TOCITransactionMode m_isolation = tmReadWrite;
    TOCIXid m_xid;
    QString m_rollbackSegment;
    TOCITransactionState m_state = tsNone;
    // QKSYS_0, QKSYS_1 and so on, in nesting order.
    QStringList m_savepoints;
    // Owned; dropped by every DisConnectActionRun and rebuilt on demand.
    std::unique_ptr<TOCITransaction> m_transaction;
};

// ---- Connection -------------------------------------------------------------------

enum TOCIConnectStringUsage { suDesignOnly = 1, suStorePassword = 2 };
using TOCIConnectStringUsages = int;

// One connection: its log-on properties may change only while disconnected, and registered
// datasets keep it open through a reference count.
class TOCICustomDatabase : public QObject
{
public:
    using Event = std::function<void(TOCICustomDatabase *)>;
    using LoginEvent = std::function<void(TOCICustomDatabase *, QString &user, QString &password)>;
    // Fills newPassword; leaving it empty gives up the log-on.
    using ChangePasswordEvent = std::function<void(TOCICustomDatabase *, QString &newPassword)>;
    using ErrorEvent = std::function<void(TOCICustomDatabase *, QObject *dataset,
                                          std::unique_ptr<EOCIErrorBase> &)>;

    explicit TOCICustomDatabase(QObject *owner = nullptr);
    ~TOCICustomDatabase() override;

    // Properties
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    QString ServerName() const { return m_serverName; }
    void SetServerName(const QString &name);
    QString UserName() const { return m_userName; }
    void SetUserName(const QString &name);
    QString Password() const { return m_password; }
    void SetPassword(const QString &password);
    TOCIAuthenticationMode AuthentMode() const { return m_authentMode; }
    void SetAuthentMode(TOCIAuthenticationMode mode);
    QString ConnectString() const;
    void SetConnectString(const QString &text);
    // Bit flags of TOCIConnectStringUsage; Loaded clears the credentials when suDesignOnly is set.
    TOCIConnectStringUsages ConnectStringUsages = suStorePassword;
    // True once the reference count is above zero, which DoConnect sets only at its very end.
    bool Connected() const { return m_refCount > 0; }
    void SetConnected(bool on);
    // Ignored on silent connections; LoginRetries counts refused attempts only while prompting.
    bool LoginPrompt = true;
    int LoginRetries = 3;
    bool KeepConnection() const { return m_keepConnection; }
    void SetKeepConnection(bool on);
    // Silence is also implied off the main thread, as silent() shows.
    bool SilentMode = false;
    // crNoChange turns the wait cursor off entirely.
    TOCIScreenCursor WaitCursor = crSQLWait;
    bool NonBlockingMode() const { return m_nonBlocking; }
    void SetNonBlockingMode(bool on);
    TOCIDatabaseMode InitModes() const { return m_initModes; }
    void SetInitModes(TOCIDatabaseMode modes);
    // Forwarded to whichever manager is active, so swapping managers changes what these return.
    TOCITransactionMode TransIsolation() const { return activeManager()->TransIsolation(); }
    void SetTransIsolation(TOCITransactionMode mode) { activeManager()->SetTransIsolation(mode); }
    // Returns only the external manager, so it is null while the built-in one is active.
    TOCITransactionManager *TransactionManager() const { return m_externalManager; }
    void SetTransactionManager(TOCITransactionManager *manager);
    // When true, a manager in an active transaction cannot be replaced.
    bool TransactionManagersSerialize = false;
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool on);
    // The connection's own objects have no parent, so their unset values read the macro defaults.
    TOCIFetchParams &DefaultFetchParams() { return m_fetchParams; }
    TOCIDataFormat &DefaultDataFormat() { return m_dataFormat; }
    // -1 means no limit; otherwise RegisterDataSet releases cursors when the count would exceed
    // it.
    int MaxCursors = -1;
    QObject *SQLMonitor = nullptr;

    // Events
    LoginEvent OnLogin;
    ChangePasswordEvent OnChangePassword;
    Event BeforeConnect, AfterConnect, BeforeDisConnect, AfterDisConnect, OnYield, BeforeTMConnect,
        AfterTMConnect;
    // Called after any dataset handler. They receive null as the dataset for the connection's own
    // errors, and they are skipped once the error pointer has been reset.
    ErrorEvent OnError, OnWarning;
    // After each statement executed on the connection (a failed one too), with its type
    // (OCI_STMT_*; 0 when unknown).
    std::function<void(TOCICustomDatabase *, int statementType)> AfterExecute;

    // Operations
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    void ExecSQL(const QString &text);
    QString ServerVersion();
    int ServerVersionNumber();
    static void GetServerNames(QStringList &list);
    // Both look up the expanded, upper-cased name, so the lookup ignores case.
    static TOCICustomDatabase *FindDatabase(const QString &name);
    static TOCICustomDatabase *FindDatabaseOrFail(const QString &name);
    // The registry key of a name: "%O" and "%T" expanded for `owner`.
    static QString ExpandName(const QString &name, const QObject *owner);
    // Empty while the connection is unregistered.
    QString registryKey() const { return m_key; }

    // Forwarded to the active manager.
    void StartTransaction() { activeManager()->StartTransaction(); }
    void Commit() { activeManager()->Commit(); }
    void Rollback() { activeManager()->Rollback(); }
    bool InTransaction() const { return activeManager()->InTransaction(); }
    // Never null.
    TOCITransactionManager *activeManager() const;
    TOCITransactionManager *builtInManager() const { return m_builtIn.get(); }

    // Register opens the connection on first use; Unregister may close it when KeepConnection is
    // off.
    void RegisterDataSet(TOCIDataSet *dataset);
    void UnregisterDataSet(TOCIDataSet *dataset);
    const QList<TOCIDataSet *> &dataSets() const { return m_dataSets; }
    // Counts one for an open connection plus one for each further registered dataset.
    int referenceCount() const { return m_refCount; }

    // Set while the component is read from a stored form: a missing log-on
    // handler then gives up quietly instead of aborting.
    bool loading = false;
    // End of loading from a stored form: with suDesignOnly the design-time
    // credentials do not survive into the running program.
    void Loaded();

    TOCIEnvironment *environment() const { return m_env.get(); }
    TOCIService *service() const { return m_svc.get(); }
    TOCIServer *server() const { return m_srv.get(); }
    TOCISession *session() const { return m_ses.get(); }
    TOCIUpdatesJournal &journal() { return m_journal; }
    // Recursive, so the manager's run and the connection's own methods can take it again on the
    // same thread.
    QRecursiveMutex &lock() { return m_lock; }

    // Requests and releases of the wait cursor (nested).
    void StartWait();
    void EndWait();
    // True with SilentMode or off the main thread.
    bool silent() const;
    // "内部エラー($151)" when not connected.
    void CheckActive() const;

private:
    void DoConnect();
    void DoDisconnect();
    void checkInactive() const;
    void freeWrappers();
    void releaseCursors(TOCIDataSet *keep);
    void dispatch(bool warning, QObject *sender, std::unique_ptr<EOCIErrorBase> &error);
    void registerName();

    // m_key holds the registry key actually used, so the entry can be removed even after the name
    // has changed.
    QString m_databaseName, m_key, m_serverName, m_userName, m_password;
    TOCIAuthenticationMode m_authentMode = amDefault;
    // KeepConnection is on by default, so the connection closes only on an explicit Close or when
    // it is turned off.
    bool m_keepConnection = true, m_nonBlocking = false, m_cachedUpdates = false;
    TOCIDatabaseMode m_initModes = 0;
    // Not owned; whoever sets it keeps it alive while it is set.
    TOCITransactionManager *m_externalManager = nullptr;
    std::unique_ptr<TOCITransactionManager> m_builtIn;
    TOCIFetchParams m_fetchParams;
    TOCIDataFormat m_dataFormat;
    TOCIUpdatesJournal m_journal;
    QList<TOCIDataSet *> m_dataSets;
    int m_refCount = 0;
    // Set during DoDisconnect, so that dataset releases do not touch m_refCount.
    bool m_disconnecting = false;
    // -1 until ServerVersionNumber asks the server.
    int m_serverVersion = -1;
    // The nesting depth of StartWait; dispatch resets it to zero.
    int m_waitCount = 0;
    mutable QRecursiveMutex m_lock;
    // Created in this order by DoConnect and freed in reverse by freeWrappers.
    std::unique_ptr<TOCIEnvironment> m_env;
    std::unique_ptr<TOCIService> m_svc;
    std::unique_ptr<TOCIServer> m_srv;
    std::unique_ptr<TOCISession> m_ses;
};

// Adds nothing to TOCICustomDatabase but its own type.
class TOCIDatabase : public TOCICustomDatabase
{
public:
    explicit TOCIDatabase(QObject *owner = nullptr) : TOCICustomDatabase(owner) {}
};

// Adds nothing to TOCIDatabase but its own type.
class TvxOraDatabase : public TOCIDatabase
{
public:
    explicit TvxOraDatabase(QObject *owner = nullptr) : TOCIDatabase(owner) {}
};

// Aliases of a tnsnames text in file order ("内部エラー($156)" on an unbalanced ")").
QStringList OCIParseTnsNames(const QString &text);
// ServerVersionNumber of a banner.
int OCIServerVersionNumber(const QString &banner);
