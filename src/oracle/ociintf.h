// Bottom of the Oracle access layer: finding and loading the client library,
// binding its entry points, the exceptions of the layer and the wrappers of the
// session-level OCI handles (environment, error, service context, server,
// session, transaction).
#pragma once

#include "oracle/ocidecl.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QObject;

// ---- Exceptions -------------------------------------------------------------------

// Root of every error the access layer raises.
class EOCIErrorBase : public std::exception
{
public:
    explicit EOCIErrorBase(const QString &message);
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }
    virtual EOCIErrorBase *clone() const = 0;
    [[noreturn]] virtual void raise() const = 0;

protected:
    void setMessage(const QString &message);

private:
    QString m_message;
    QByteArray m_what;
};

// Misuse detected by the layer itself ("内部エラー($nnn)" and friends).
class EOCIDBError : public EOCIErrorBase
{
public:
    explicit EOCIDBError(const QString &message);
    EOCIDBError(const QString &component, const QString &message);
    EOCIErrorBase *clone() const override { return new EOCIDBError(*this); }
    [[noreturn]] void raise() const override { throw *this; }
};

// One error record of the server.
struct TOCIErrorMessage
{
    int ErrorCode = 0;
    QString Message;
    int Level = 0;   // 1-based position of the record
    QString ObjName; // text between the first "(" and ")" of the first line
};

// Extracts the object name of an error text: the part between the first "(" and
// the following ")" within the first line.
QString OCIErrorObjName(const QString &text);

// OCI_ERROR (raised) and OCI_SUCCESS_WITH_INFO (stored as the last warning).
class EOCINativeError : public EOCIErrorBase
{
public:
    EOCINativeError(const QString &prefix, const QList<TOCIErrorMessage> &errors);
    const QList<TOCIErrorMessage> &errors() const { return m_errors; }
    int errorCount() const { return int(m_errors.size()); }
    // Oracle number of the first record, 0 when there is none.
    int errorCode() const { return m_errors.isEmpty() ? 0 : m_errors.first().ErrorCode; }
    int parseErrorOffset() const { return m_parseErrorOffset; }
    void setParseErrorOffset(int offset) { m_parseErrorOffset = offset; }
    EOCIErrorBase *clone() const override { return new EOCINativeError(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QList<TOCIErrorMessage> m_errors;
    int m_parseErrorOffset = 0;
};

// An OCI status the caller did not expect.
class EOCISystemError : public EOCIErrorBase
{
public:
    explicit EOCISystemError(sword status);
    sword status() const { return m_status; }
    EOCIErrorBase *clone() const override { return new EOCISystemError(*this); }
    [[noreturn]] void raise() const override { throw *this; }
    static QString statusName(sword status);

private:
    sword m_status;
};

// "内部エラー($nnn)".
QString OCIInternalErrorText(int code);
[[noreturn]] void OCIDBError(int code);

// ---- Client loader ----------------------------------------------------------------

// Version thresholds of the client.
constexpr int kOCIVersion80 = 800000000;
constexpr int kOCIVersion805 = 800050000;
constexpr int kOCIVersion81 = 801000000;
constexpr int kOCIVersion816 = 801059999; // "above": 8.1.6 and later
constexpr int kOCIVersion9011 = 900010101;

// a.b.c.d.e → ((((a×100+b)×100+c)×100+d)×100+e); unreadable parts count as 0.
int OCIVersionToInt(const QString &text);

// Every entry point, bound in the order of VX_OCI_FUNCTIONS.
struct TOCIEntryPoints
{
#define VX_OCI_ENTRY_MEMBER(ret, name, args) PFN_##name name = nullptr;
    VX_OCI_FUNCTIONS(VX_OCI_ENTRY_MEMBER)
#undef VX_OCI_ENTRY_MEMBER
};

// The one client-library record of the process.
struct TOCIClientLibrary
{
    QString homeKey;     // where the home came from: "ORACLE_HOME", "library" or empty
    QString oracleHome;  // without a trailing "/"
    QString libraryPath; // full path or bare file name
    bool localDatabase = false;
    QString tnsnamesPath;
    void *handle = nullptr;
    int clientVersion = 0;
    QString clientVersionText;
    bool loaded = false;
    TOCIEntryPoints api;
};

// Runs discovery, version check, loading and binding once. Throws EOCIDBError
// when the library cannot be loaded or is too old; the next call tries again.
void EnsureClientLoaded();
// Frees the library (program end, tests).
void UnloadClient();
const TOCIClientLibrary &OCIClient();
// The bound entry points; only valid after EnsureClientLoaded.
inline const TOCIEntryPoints &OCIApi()
{
    return OCIClient().api;
}
int OCIClientVersion();
QString OCIOracleHome();
QString OCITnsNamesPath();
bool OCILocalDatabase();

// An explicit library path (the setting); empty: the environment variable
// VEXILO_OCI_LIBRARY, then $ORACLE_HOME/lib/libclntsh.so, then the loader path.
void SetOCILibraryPath(const QString &path);
QString OCILibraryPathSetting();

// The application's exception display, used for errors that are shown at once but
// do not stop the operation (a missing entry point). The layer keeps the messages
// it reported so far.
using TOCIExceptionDisplay = std::function<void(const EOCIErrorBase &)>;
void SetOCIExceptionDisplay(TOCIExceptionDisplay display);
QStringList OCIReportedMessages();
// Shows an error through the display without stopping the caller (log-on retries).
void OCIShowException(const EOCIErrorBase &e);
void ClearOCIReportedMessages();

// ---- Handle wrappers --------------------------------------------------------------

class TOCIEnvironment;
class TOCIError;

// Receives an error or a warning before it is raised or stored; may replace or clear it.
using TOCIErrorHandlerFn =
    std::function<void(QObject *sender, std::unique_ptr<EOCIErrorBase> &error)>;
struct TOCIErrorEvent
{
    TOCIErrorHandlerFn handler;
    QObject *receiver = nullptr;
    explicit operator bool() const { return bool(handler); }
};

class TOCIHandle
{
public:
    virtual ~TOCIHandle();
    TOCIHandle(const TOCIHandle &) = delete;
    TOCIHandle &operator=(const TOCIHandle &) = delete;

    void *handle() const { return m_handle; }
    ub4 handleType() const { return m_handleType; }
    TOCIHandle *owner() const { return m_owner; }
    bool ownsHandle() const { return m_ownsHandle; }
    QObject *ownerDataset() const { return m_ownerDataset; }
    void setOwnerDataset(QObject *dataset) { m_ownerDataset = dataset; }

    // The error object of the environment this handle lives under (cached).
    TOCIError *errorObject();
    OCIError *errorHandle();
    TOCIEnvironment *environment();

    void Allocate(TOCIEnvironment *env, ub4 type);
    void SetAttrString(ub4 attribute, const QByteArray &text);
    QByteArray GetAttrString(ub4 attribute);
    void SetAttrHandle(ub4 attribute, void *value);
    void *GetAttrPointer(ub4 attribute);
    ub2 GetAttrUB2(ub4 attribute);
    ub4 GetAttrUB4(ub4 attribute);
    // Raw OCIAttrGet with a NULL size pointer into `value`.
    void GetAttr(ub4 attribute, void *value);
    void Check(const char *operation, sword status);

    // OCIBreak / OCIReset on this handle; failures are raised only when asked.
    void Break(bool raise);
    void Reset(bool raise);

protected:
    TOCIHandle(TOCIHandle *owner, ub4 type);
    // Adopts an existing handle; it is never freed by the wrapper.
    TOCIHandle(TOCIHandle *owner, ub4 type, void *handle);
    void setHandle(void *handle, bool owns)
    {
        m_handle = handle;
        m_ownsHandle = owns;
    }
    void setHandleType(ub4 type) { m_handleType = type; }
    void setOwner(TOCIHandle *owner)
    {
        m_owner = owner;
        m_error = nullptr;
    }
    // Frees the handle now (when owned); derived destructors call it while their
    // own state still exists.
    void freeHandle();

private:
    void *m_handle = nullptr;
    ub4 m_handleType = 0;
    TOCIHandle *m_owner = nullptr;
    TOCIError *m_error = nullptr;
    QObject *m_ownerDataset = nullptr;
    bool m_ownsHandle = false;
};

class TOCIError : public TOCIHandle
{
public:
    explicit TOCIError(TOCIEnvironment *env);
    TOCIError(TOCIEnvironment *env, OCIError *adopted);
    ~TOCIError() override;

    OCIError *ociError() const { return static_cast<OCIError *>(handle()); }
    TOCIErrorEvent errorHandler, warningHandler;

    void Check(QObject *sender, const char *operation, sword status);
    void ClearWarning() { m_lastWarning.reset(); }
    const EOCINativeError *lastWarning() const { return m_lastWarning.get(); }
    // Reads the error records of the handle into an exception.
    EOCINativeError buildNativeError(const QString &prefix);

private:
    std::unique_ptr<EOCINativeError> m_lastWarning;
};

enum TOCIDatabaseModeFlag {
    dmThreaded = 1,
    dmObject = 2,
    dmEvents = 4,
    dmShared = 8,
    dmDistributed = 16
};
using TOCIDatabaseMode = int; // set of TOCIDatabaseModeFlag

class TOCIEnvironment : public TOCIHandle
{
public:
    TOCIEnvironment(TOCIDatabaseMode modes, TOCIErrorEvent onError = {},
                    TOCIErrorEvent onWarning = {}, void *monitor = nullptr);
    TOCIEnvironment(OCIEnv *adoptedEnv, OCIError *adoptedError);
    ~TOCIEnvironment() override;

    OCIEnv *ociEnv() const { return static_cast<OCIEnv *>(handle()); }
    TOCIError *error() const { return m_error.get(); }

private:
    std::unique_ptr<TOCIError> m_error;
};

class TOCIService : public TOCIHandle
{
public:
    explicit TOCIService(TOCIEnvironment *env);
    TOCIService(TOCIEnvironment *env, OCISvcCtx *adopted);
    OCISvcCtx *ociSvc() const { return static_cast<OCISvcCtx *>(handle()); }

    bool nonBlocking() const { return m_nonBlocking; }
    void SetNonBlocking(bool on);
    void Reassert();
    // Called while a call returns OCI_STILL_EXECUTING.
    std::function<void()> yieldCallback;
    void Yield()
    {
        if (yieldCallback)
            yieldCallback();
    }
    // Called after each statement executed on this service context, a failed one too,
    // with its type (OCI_STMT_*; 0 when unknown). Whatever it throws is dropped.
    std::function<void(int statementType)> afterExecute;

private:
    void toggle();
    bool m_nonBlocking;
};

class TOCIServer : public TOCIHandle
{
public:
    explicit TOCIServer(TOCIService *service);
    ~TOCIServer() override;
    OCIServer *ociServer() const { return static_cast<OCIServer *>(handle()); }
    bool attached() const { return m_attached; }
    // "<LOCAL>" attaches to the local database (an empty identifier).
    void Attach(const QString &connectId);
    void Detach();
    void SetInternalName(const QString &name);

private:
    TOCIService *m_service;
    bool m_attached = false;
};

enum TOCIAuthenticationMode { amDefault, amSysDba, amSysOper };

class TOCISession : public TOCIHandle
{
public:
    explicit TOCISession(TOCIService *service);
    ~TOCISession() override;
    OCISession *ociSession() const { return static_cast<OCISession *>(handle()); }
    bool begun() const { return m_begun; }
    void Begin(const QString &user, const QString &password, TOCIAuthenticationMode mode);
    void End();
    void SetOnService();
    // OCIPasswordChange in the mode that also begins the session (an expired
    // password is replaced while logging on).
    void ChangePassword(const QString &user, const QString &oldPassword,
                        const QString &newPassword);

private:
    TOCIService *m_service;
    bool m_begun = false;
};

enum TOCITransactionMode { tmDefault, tmReadWrite, tmSerializable, tmReadOnly, tmDiscrete };
enum TOCICoupleMode { omDefault, omTightly, omLoosely };

// An XID record with its transaction name.
class TOCIXid
{
public:
    // The record as OCI expects it (native field widths, passed with its size).
    struct Record
    {
        long formatID = -1;
        long gtrid_length = 0;
        long bqual_length = 0;
        char data[128] = {};
    };

    QByteArray GTRID() const;
    QByteArray BQUAL() const;
    QString Name() const { return m_name; }
    void SetGTRID(const QByteArray &value); // "内部エラー($117)" above 64 bytes
    void SetBQUAL(const QByteArray &value); // "内部エラー($118)"
    void SetName(const QString &value);     // "内部エラー($119)" above 64 characters
    bool IsNull() const { return m_record.formatID == -1; }
    const Record &record() const { return m_record; }

private:
    void setParts(const QByteArray &gtrid, const QByteArray &bqual);
    Record m_record;
    QString m_name;
};

class TOCITransaction : public TOCIHandle
{
public:
    explicit TOCITransaction(TOCIService *service);
    OCITrans *ociTrans() const { return static_cast<OCITrans *>(handle()); }
    static ub4 modeFlags(TOCITransactionMode mode);
    void Start(TOCITransactionMode mode);
    void StartGlobal(TOCITransactionMode mode, int timeout, TOCICoupleMode couple, bool isNew);
    void Commit();
    void CommitTwoPhase();
    void Rollback();
    void Detach();
    void Prepare();
    void Forget();
    void SetXid(const TOCIXid &xid);

private:
    TOCIService *m_service;
};

// OCIServerVersion text of an attached server.
QString GetServerVersion(TOCIServer *server);
