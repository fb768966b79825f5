/*
 * Loads the Oracle client library at run time and wraps its handles in C++ objects that report
 * failures as exceptions. EnsureClientLoaded finds the library, derives its version and resolves
 * each entry point that version should export into the shared g_client record; every OCIApi() call
 * depends on that having succeeded, and TOCIEnvironment's constructor triggers it. Handles form an
 * owner chain (session, server and transaction under a service, service under an environment), so
 * each one finds the environment and its error handle by walking upward. Check routes every OCI
 * status through that TOCIError, which turns it into an EOCIErrorBase exception after the optional
 * error or warning handler has seen it. File-scope state also collects every message passed to
 * OCIShowException and forwards it to an optional display callback.
 */
#include "oracle/ociintf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>

#include <cstring>

// ---- Exceptions -------------------------------------------------------------------

EOCIErrorBase::EOCIErrorBase(const QString &message)
{
    setMessage(message);
}

// Keeps the text and its UTF-8 bytes in m_what in step; EOCINativeError calls this again after
// construction, so both copies must change together.
void EOCIErrorBase::setMessage(const QString &message)
{
    m_message = message;
    m_what = message.toUtf8();
}

EOCIDBError::EOCIDBError(const QString &message) : EOCIErrorBase(message) {}

// An empty component leaves the message bare; otherwise component "OCI" and message "x" give "OCI:
// x".
EOCIDBError::EOCIDBError(const QString &component, const QString &message)
    : EOCIErrorBase(component.isEmpty() ? message
                                        : QStringLiteral("%1: %2").arg(component, message))
{
}

// Returns the text inside the first parentheses on the first line. For "ORA-1: constraint (A.PK)
// violated\r\nmore" it returns "A.PK". When ")" is missing from that line, it returns the rest of
// the line after "(". With no "(" on the first line, it returns an empty string.
QString OCIErrorObjName(const QString &text)
{
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) {
            end = i;
            break;
        }
    }
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0 || open >= end)
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0 || close >= end)
        return text.mid(open + 1, end - open - 1);
    return text.mid(open + 1, close - open - 1);
}

// With records, the message becomes the prefix, a CRLF and the first record's text. With no
// records it stays the bare prefix.
EOCINativeError::EOCINativeError(const QString &prefix, const QList<TOCIErrorMessage> &errors)
    : EOCIErrorBase(prefix), m_errors(errors)
{
    if (!m_errors.isEmpty())
        setMessage(prefix + QStringLiteral("\r\n") + m_errors.first().Message);
}

// Names only the non-success statuses listed here; any other value, OCI_ERROR included, falls
// through to its number.
QString EOCISystemError::statusName(sword status)
{
    switch (status) {
    case OCI_SUCCESS_WITH_INFO:
        return QStringLiteral("OCI_SUCCESS_WITH_INFO");
    case OCI_INVALID_HANDLE:
        return QStringLiteral("OCI_INVALID_HANDLE");
    case OCI_STILL_EXECUTING:
        return QStringLiteral("OCI_STILL_EXECUTING");
    case OCI_CONTINUE:
        return QStringLiteral("OCI_CONTINUE");
    case OCI_NEED_DATA:
        return QStringLiteral("OCI_NEED_DATA");
    case OCI_NO_DATA:
        return QStringLiteral("OCI_NO_DATA");
    }
    return QString::number(status);
}

EOCISystemError::EOCISystemError(sword status) : EOCIErrorBase(statusName(status)), m_status(status)
{
}

QString OCIInternalErrorText(int code)
{
    // The code is zero-padded to three digits, so 16 shows as 016.
    return QStringLiteral("内部エラー($%1)").arg(code, 3, 10, QLatin1Char('0'));
}

void OCIDBError(int code)
{
    throw EOCIDBError(OCIInternalErrorText(code));
}

// ---- Client loader ----------------------------------------------------------------

namespace {

// Shared by the loader and every handle class. g_librarySetting overrides the library environment
// variable, and g_reported keeps every reported message until it is cleared.
TOCIClientLibrary g_client;
QString g_librarySetting;
TOCIExceptionDisplay g_display;
QStringList g_reported;

// Strips trailing slashes but keeps a lone "/" (size must stay above 1).
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Records the message even when no display callback is set.
void reportNow(const EOCIErrorBase &e)
{
    g_reported.append(e.message());
    if (g_display)
        g_display(e);
}

// Skip leaves the entry point null without looking it up. Optional looks it up and tolerates its
// absence. Required reports a miss through reportNow.
enum class Need { Skip, Required, Optional };

// Which entry points a client of this version is expected to export.
Need needOf(const char *name, int version)
{
    // The exact OCIDirPathStreamToStream test must precede the OCIDirPath prefix test, which would
    // also match it. That function is required only from 8.1 up to, but not including, 9.0.1.1.
    const bool below81 = version < kOCIVersion81;
    auto is = [name](const char *n) { return std::strcmp(name, n) == 0; };
    if (is("OCIEnvNlsCreate") || is("OCIClientVersion"))
        return Need::Optional;
    if (is("OCIInitialize") || is("OCIEnvInit"))
        return below81 ? Need::Required : Need::Skip;
    if (is("OCIEnvCreate") || is("OCIReset"))
        return below81 ? Need::Skip : Need::Required;
    if (is("OCILobFileClose") || is("OCILobFileIsOpen") || is("OCILobFileOpen"))
        return below81 ? Need::Required : Need::Skip;
    if (is("OCILobClose") || is("OCILobIsOpen") || is("OCILobOpen"))
        return below81 ? Need::Skip : Need::Required;
    if (is("OCIDirPathStreamToStream"))
        return !below81 && version < kOCIVersion9011 ? Need::Required : Need::Skip;
    if (std::strncmp(name, "OCIDirPath", 10) == 0)
        return below81 ? Need::Skip : Need::Required;
    return Need::Required;
}

// The version text of the loaded library: its own report when it has one, else
// the version suffix of its file name, else the oldest client that has no report.
QString versionText(void *lib, const QString &path)
{
    // The client's own report fills five parts, formatted as "a.b.c.d.e".
    if (auto fn = reinterpret_cast<PFN_OCIClientVersion>(dlsym(lib, "OCIClientVersion"))) {
        sword p[5] = {0, 0, 0, 0, 0};
        fn(&p[0], &p[1], &p[2], &p[3], &p[4]);
        return QStringLiteral("%1.%2.%3.%4.%5").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]).arg(p[4]);
    }
    // Matches a numeric suffix such as ".so.11.1" at the end of the name. The canonical path is
    // tried second, so a bare "libclntsh.so" symlink that resolves to "libclntsh.so.11.1" yields
    // "11.1".
    static const QRegularExpression suffix(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    for (const QString &name : {path, QFileInfo(path).canonicalFilePath()}) {
        const QRegularExpressionMatch m = suffix.match(name);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QStringLiteral("8.1.7");
}

// The library path comes from, in order: the stored setting, the environment variable,
// $ORACLE_HOME/lib/libclntsh.so if that file exists, or else the bare name left to the loader's
// search path. homeKey records which of the first three was used and stays empty for the bare
// name.
void locate(TOCIClientLibrary &c)
{
    const QString home = withoutTrailingSlash(qEnvironmentVariable("ORACLE_HOME").trimmed());
    QString explicitPath = g_librarySetting;
    if (explicitPath.isEmpty())
        explicitPath = qEnvironmentVariable("VEXILO_OCI_LIBRARY").trimmed();
    c.homeKey.clear();
    if (!explicitPath.isEmpty()) {
        c.libraryPath = explicitPath;
        c.homeKey = QStringLiteral("library");
    } else if (!home.isEmpty() && QFileInfo::exists(home + QStringLiteral("/lib/libclntsh.so"))) {
        c.libraryPath = home + QStringLiteral("/lib/libclntsh.so");
        c.homeKey = QStringLiteral("ORACLE_HOME");
    } else {
        c.libraryPath = QStringLiteral("libclntsh.so");
    }
    c.oracleHome = home;
    // Without ORACLE_HOME, a library inside a directory named "lib" implies its parent as the
    // home, so "/opt/ora/lib/libclntsh.so" gives "/opt/ora".
    if (c.oracleHome.isEmpty() && c.libraryPath.contains(QLatin1Char('/'))) {
        const QDir dir = QFileInfo(c.libraryPath).absoluteDir();
        if (dir.dirName() == QLatin1String("lib"))
            c.oracleHome = withoutTrailingSlash(QFileInfo(dir.absolutePath()).absolutePath());
    }
    c.localDatabase = !qEnvironmentVariable("ORACLE_SID").trimmed().isEmpty();
}

void locateTnsNames(TOCIClientLibrary &c)
{
    // A non-blank TNS_ADMIN wins over the Oracle home as the directory holding tnsnames.ora.
    const QString tnsAdmin = withoutTrailingSlash(qEnvironmentVariable("TNS_ADMIN").trimmed());
    if (!tnsAdmin.isEmpty())
        c.tnsnamesPath = tnsAdmin + QStringLiteral("/tnsnames.ora");
    else
        c.tnsnamesPath = c.oracleHome + QStringLiteral("/network/admin/tnsnames.ora");
}

} // namespace

// Packs up to five dotted parts at two decimal digits each. "8.1.7" becomes 8,1,7,0,0, which
// accumulates to 801070000. Missing or non-numeric parts count as 0, and a part of 100 or more
// spills into the digits of the part before it.
int OCIVersionToInt(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    qint64 value = 0;
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        int part = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
        if (!ok)
            part = 0;
        value = value * 100 + part;
    }
    return int(value);
}

// Does nothing once loaded. If any throw below happens first, loaded stays false and the next call
// starts over from locate. RTLD_NOW makes unresolved symbols inside the library fail at open time
// rather than at first call.
void EnsureClientLoaded()
{
    TOCIClientLibrary &c = g_client;
    if (c.loaded)
        return;
    locate(c);
    const QByteArray path = QFile::encodeName(c.libraryPath);
    void *lib = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char *why = dlerror();
        throw EOCIDBError(QStringLiteral("OCI.DLL の読み込みに失敗しました。%1")
                              .arg(QString::fromLocal8Bit(why ? why : "")));
    }
    const QString text = versionText(lib, c.libraryPath);
    const int version = OCIVersionToInt(text);
    // The library is closed before throwing, so a rejected version leaves no handle open.
    if (version < kOCIVersion80) {
        dlclose(lib);
        throw EOCIDBError(QStringLiteral("OCI.DLL のバージョンが無効です。[%1]").arg(text));
    }
    // A library found through the loader path tells where it lives.
    if (c.oracleHome.isEmpty()) {
        Dl_info info;
        // dladdr reports the file the symbol actually came from, so a library found by bare name
        // still yields a home directory.
        if (void *sym = dlsym(lib, "OCIHandleAlloc"); sym && dladdr(sym, &info) && info.dli_fname) {
            const QDir dir = QFileInfo(QFile::decodeName(info.dli_fname)).absoluteDir();
            if (dir.dirName() == QLatin1String("lib"))
                c.oracleHome = withoutTrailingSlash(QFileInfo(dir.absolutePath()).absolutePath());
        }
    }
    c.clientVersion = version;
    c.clientVersionText = text;
    locateTnsNames(c);
    c.handle = lib;
    // The entry-point table is cleared first, so pointers that are skipped or missing stay null.
    // Callers such as Reset and the TOCIEnvironment constructor test for that null.
    c.api = TOCIEntryPoints();
    // One entry per function in the VX_OCI_FUNCTIONS list: its exported name and the address of
    // its pointer field in c.api.
    struct Slot
    {
        const char *name;
        void *target;
    };
    const Slot entries[] = {
#define VX_OCI_SLOT(ret, name, args) {#name, &c.api.name},
        VX_OCI_FUNCTIONS(VX_OCI_SLOT)
#undef VX_OCI_SLOT
    };
    for (const Slot &s : entries) {
        const Need need = needOf(s.name, version);
        if (need == Need::Skip)
            continue;
        void *fn = dlsym(lib, s.name);
        if (!fn && need == Need::Required) {
            // A missing required symbol is reported, not thrown. Loading goes on and loaded still
            // becomes true.
            reportNow(EOCIDBError(OCIInternalErrorText(116)));
            continue;
        }
        // memcpy moves the symbol address into the function-pointer field without casting between
        // object and function pointer types.
        std::memcpy(s.target, &fn, sizeof fn);
    }
    c.loaded = true;
}

// Clears only the handle, the entry points and the flag. Paths and version remain until the next
// load overwrites them, and handles freed afterwards skip OCI because freeHandle checks loaded.
void UnloadClient()
{
    TOCIClientLibrary &c = g_client;
    if (c.handle)
        dlclose(c.handle);
    c.handle = nullptr;
    c.api = TOCIEntryPoints();
    c.loaded = false;
}

// These accessors return whatever the last load stored in g_client.
const TOCIClientLibrary &OCIClient()
{
    return g_client;
}
int OCIClientVersion()
{
    return g_client.clientVersion;
}
QString OCIOracleHome()
{
    return g_client.oracleHome;
}
QString OCITnsNamesPath()
{
    return g_client.tnsnamesPath;
}
bool OCILocalDatabase()
{
    return g_client.localDatabase;
}
// Takes effect only on the next load, since EnsureClientLoaded returns early while a library is
// loaded.
void SetOCILibraryPath(const QString &path)
{
    g_librarySetting = path;
}
QString OCILibraryPathSetting()
{
    return g_librarySetting;
}
void SetOCIExceptionDisplay(TOCIExceptionDisplay display)
{
    g_display = std::move(display);
}
QStringList OCIReportedMessages()
{
    return g_reported;
}
void ClearOCIReportedMessages()
{
    g_reported.clear();
}
// Records and displays the error without throwing it.
void OCIShowException(const EOCIErrorBase &e)
{
    reportNow(e);
}

// ---- TOCIHandle -------------------------------------------------------------------

TOCIHandle::TOCIHandle(TOCIHandle *owner, ub4 type) : m_handleType(type), m_owner(owner) {}

// The handle is stored as given; freeHandle frees only handles marked owned, which Allocate does
// through setHandle(h, true).
TOCIHandle::TOCIHandle(TOCIHandle *owner, ub4 type, void *handle)
    : m_handle(handle), m_handleType(type), m_owner(owner)
{
}

TOCIHandle::~TOCIHandle()
{
    freeHandle();
}

// Clears the pointer and ownership before freeing, so the second call made by a derived destructor
// followed by this base destructor does nothing. Type codes at or above OCI_DTYPE_LOB are freed as
// descriptors. A handle with no owner, the environment, skips the status check.
void TOCIHandle::freeHandle()
{
    if (!m_ownsHandle || !m_handle || !g_client.loaded) {
        m_handle = nullptr;
        return;
    }
    void *h = m_handle;
    m_handle = nullptr;
    m_ownsHandle = false;
    const bool descriptor = m_handleType >= OCI_DTYPE_LOB;
    const sword status = descriptor ? OCIApi().OCIDescriptorFree(h, m_handleType)
                                    : OCIApi().OCIHandleFree(h, m_handleType);
    // A destructor cannot raise: a failing free is only worth a warning.
    try {
        if (status != OCI_SUCCESS && m_owner)
            Check(descriptor ? "OCIDescriptorFree" : "OCIHandleFree", status);
    } catch (const EOCIErrorBase &) {
    }
}

// Starts with this object itself, so an environment returns itself.
TOCIEnvironment *TOCIHandle::environment()
{
    for (TOCIHandle *h = this; h; h = h->m_owner)
        if (auto *env = dynamic_cast<TOCIEnvironment *>(h))
            return env;
    return nullptr;
}

// Cached after the first lookup; until an environment is reachable it stays null and Check falls
// back to bare status codes.
TOCIError *TOCIHandle::errorObject()
{
    if (!m_error)
        if (TOCIEnvironment *env = environment())
            m_error = env->error();
    return m_error;
}

OCIError *TOCIHandle::errorHandle()
{
    TOCIError *e = errorObject();
    return e ? e->ociError() : nullptr;
}

// The type is recorded before Check so a failure is decoded for the right handle, and the handle
// is stored only after Check passes. A null env passes a null parent.
void TOCIHandle::Allocate(TOCIEnvironment *env, ub4 type)
{
    void *h = nullptr;
    m_handleType = type;
    const sword status =
        OCIApi().OCIHandleAlloc(env ? env->handle() : nullptr, &h, type, 0, nullptr);
    Check("OCIHandleAlloc", status);
    setHandle(h, true);
}

void TOCIHandle::SetAttrString(ub4 attribute, const QByteArray &text)
{
    Check("OCIAttrSet",
          OCIApi().OCIAttrSet(m_handle, m_handleType, const_cast<char *>(text.constData()),
                              ub4(text.size()), attribute, errorHandle()));
}

QByteArray TOCIHandle::GetAttrString(ub4 attribute)
{
    char *p = nullptr;
    ub4 len = 0;
    Check("OCIAttrGet",
          OCIApi().OCIAttrGet(m_handle, m_handleType, &p, &len, attribute, errorHandle()));
    // A null result gives an empty array; otherwise the bytes are copied.
    return p ? QByteArray(p, int(len)) : QByteArray();
}

void TOCIHandle::SetAttrHandle(ub4 attribute, void *value)
{
    Check("OCIAttrSet",
          OCIApi().OCIAttrSet(m_handle, m_handleType, value, 0, attribute, errorHandle()));
}

// value must point to storage of the attribute's own type; no size is asked for. The typed getters
// below provide zero-initialised storage.
void TOCIHandle::GetAttr(ub4 attribute, void *value)
{
    Check("OCIAttrGet",
          OCIApi().OCIAttrGet(m_handle, m_handleType, value, nullptr, attribute, errorHandle()));
}

void *TOCIHandle::GetAttrPointer(ub4 attribute)
{
    void *p = nullptr;
    GetAttr(attribute, &p);
    return p;
}

ub2 TOCIHandle::GetAttrUB2(ub4 attribute)
{
    ub2 v = 0;
    GetAttr(attribute, &v);
    return v;
}

ub4 TOCIHandle::GetAttrUB4(ub4 attribute)
{
    ub4 v = 0;
    GetAttr(attribute, &v);
    return v;
}

// OCI_SUCCESS_WITH_INFO and unknown statuses pass silently when no error object exists. With one,
// TOCIError::Check decides and gets m_ownerDataset as the sender.
void TOCIHandle::Check(const char *operation, sword status)
{
    if (status == OCI_SUCCESS)
        return;
    if (TOCIError *e = errorObject()) {
        e->Check(m_ownerDataset, operation, status);
        return;
    }
    // No error handle yet (environment creation): only the status can be told.
    if (status == OCI_ERROR || status == OCI_INVALID_HANDLE || status == OCI_STILL_EXECUTING ||
        status == OCI_CONTINUE || status == OCI_NEED_DATA || status == OCI_NO_DATA)
        throw EOCISystemError(status);
}

// With raise false a failed break is ignored, for cancellation paths that must not throw.
void TOCIHandle::Break(bool raise)
{
    const sword status = OCIApi().OCIBreak(m_handle, errorHandle());
    if (raise)
        Check("OCIBreak", status);
}

void TOCIHandle::Reset(bool raise)
{
    // Skipped below 8.1, where needOf never resolves OCIReset, or whenever the pointer stayed
    // null.
    if (OCIClientVersion() < kOCIVersion81 || !OCIApi().OCIReset)
        return;
    const sword status = OCIApi().OCIReset(m_handle, errorHandle());
    if (raise)
        Check("OCIReset", status);
}

// ---- TOCIError --------------------------------------------------------------------

TOCIError::TOCIError(TOCIEnvironment *env) : TOCIHandle(env, OCI_HTYPE_ERROR)
{
    Allocate(env, OCI_HTYPE_ERROR);
}

TOCIError::TOCIError(TOCIEnvironment *env, OCIError *adopted)
    : TOCIHandle(env, OCI_HTYPE_ERROR, adopted)
{
}

TOCIError::~TOCIError()
{
    freeHandle();
}

// Collects records numbered from 1 until OCIErrorGet stops returning success, capped at 999. The
// 513-byte buffer with 512 passed always keeps a terminating zero, and strnlen bounds the length
// anyway.
EOCINativeError TOCIError::buildNativeError(const QString &prefix)
{
    QList<TOCIErrorMessage> records;
    for (ub4 n = 1; n < 1000; ++n) {
        char buf[513] = {0};
        sb4 code = 0;
        const sword rc = OCIApi().OCIErrorGet(
            handle(), n, nullptr, &code, reinterpret_cast<OraText *>(buf), 512, OCI_HTYPE_ERROR);
        if (rc != OCI_SUCCESS)
            break;
        TOCIErrorMessage m;
        m.ErrorCode = code;
        m.Message = QString::fromUtf8(buf, qsizetype(::strnlen(buf, 512)));
        m.Level = int(n);
        m.ObjName = OCIErrorObjName(m.Message);
        records.append(m);
    }
    return EOCINativeError(prefix, records);
}

// Whatever is left in error after the handler runs is raised; an empty pointer means nothing is
// raised. The sender falls back to the handler's own receiver.
void TOCIError::Check(QObject *sender, const char *operation, sword status)
{
    Q_UNUSED(operation);
    std::unique_ptr<EOCIErrorBase> error;
    switch (status) {
    case OCI_SUCCESS:
        return;
    case OCI_SUCCESS_WITH_INFO: {
        // Cleared first so that a warning consumed by the handler leaves no stale previous warning
        // behind. A warning still present afterwards is kept in m_lastWarning, never raised.
        m_lastWarning.reset();
        error.reset(new EOCINativeError(buildNativeError(QStringLiteral("OCI_SUCCESS_WITH_INFO"))));
        if (warningHandler)
            warningHandler.handler(sender ? sender : warningHandler.receiver, error);
        if (auto *native = dynamic_cast<EOCINativeError *>(error.get())) {
            error.release();
            m_lastWarning.reset(native);
        }
        return;
    }
    case OCI_ERROR:
        error.reset(new EOCINativeError(buildNativeError(QString())));
        break;
    case OCI_INVALID_HANDLE:
    case OCI_STILL_EXECUTING:
    case OCI_CONTINUE:
    case OCI_NEED_DATA:
    case OCI_NO_DATA:
        error.reset(new EOCISystemError(status));
        break;
    // Unrecognised statuses return without raising.
    default:
        return;
    }
    if (errorHandler)
        errorHandler.handler(sender ? sender : errorHandler.receiver, error);
    if (error)
        error->raise();
}

// ---- TOCIEnvironment --------------------------------------------------------------

TOCIEnvironment::TOCIEnvironment(TOCIDatabaseMode modes, TOCIErrorEvent onError,
                                 TOCIErrorEvent onWarning, void *monitor)
    : TOCIHandle(nullptr, OCI_HTYPE_ENV)
{
    Q_UNUSED(monitor);
    // The library must be loaded before any flag or entry point below is read.
    EnsureClientLoaded();
    const int version = OCIClientVersion();
    ub4 mode = OCI_DEFAULT;
    if (modes & dmThreaded)
        mode |= OCI_THREADED;
    if (modes & dmObject)
        mode |= OCI_OBJECT;
    // Event and shared modes are added only for 8.1 and later clients.
    if (version >= kOCIVersion81) {
        if (modes & dmEvents)
            mode |= OCI_EVENTS;
        if (modes & dmShared)
            mode |= OCI_SHARED;
    }
    const TOCIEntryPoints &api = OCIApi();
    OCIEnv *env = nullptr;
    sword first = OCI_SUCCESS, second = OCI_SUCCESS;
    // Pre-8.1 clients need two steps; later ones create the environment in one call. A missing
    // entry point yields OCI_INVALID_HANDLE, so Check throws. `second` stays OCI_SUCCESS on the
    // one-call paths.
    if (version < kOCIVersion81) {
        first = api.OCIInitialize ? api.OCIInitialize(mode, nullptr, nullptr, nullptr, nullptr)
                                  : OCI_INVALID_HANDLE;
        second =
            api.OCIEnvInit ? api.OCIEnvInit(&env, OCI_DEFAULT, 0, nullptr) : OCI_INVALID_HANDLE;
    } else if (api.OCIEnvNlsCreate) {
        // UTF-8 whatever NLS_LANG says, so that Japanese text survives.
        first = api.OCIEnvNlsCreate(&env, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                    OCI_AL32UTF8ID, OCI_AL32UTF8ID);
    } else {
        first = api.OCIEnvCreate
                    ? api.OCIEnvCreate(&env, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr)
                    : OCI_INVALID_HANDLE;
    }
    setHandle(env, env != nullptr);
    // The error object exists before Check runs, so a failure with a live environment is decoded
    // through OCIErrorGet. With no environment, Check throws a bare EOCISystemError.
    if (env) {
        m_error = std::make_unique<TOCIError>(this);
        m_error->errorHandler = std::move(onError);
        m_error->warningHandler = std::move(onWarning);
    }
    Check("OCIEnvCreate", first);
    Check("OCIEnvInit", second);
}

TOCIEnvironment::TOCIEnvironment(OCIEnv *adoptedEnv, OCIError *adoptedError)
    : TOCIHandle(nullptr, OCI_HTYPE_ENV, adoptedEnv)
{
    m_error = std::make_unique<TOCIError>(this, adoptedError);
}

TOCIEnvironment::~TOCIEnvironment()
{
    // The error handle, a child of the environment, goes first; the base destructor's freeHandle
    // then finds nothing left.
    m_error.reset();
    freeHandle();
}

// ---- TOCIService ------------------------------------------------------------------

TOCIService::TOCIService(TOCIEnvironment *env)
    : TOCIHandle(env, OCI_HTYPE_SVCCTX), m_nonBlocking(true)
{
    Allocate(env, OCI_HTYPE_SVCCTX);
}

TOCIService::TOCIService(TOCIEnvironment *env, OCISvcCtx *adopted)
    : TOCIHandle(env, OCI_HTYPE_SVCCTX, adopted), m_nonBlocking(false)
{
}

void TOCIService::toggle()
{
    // Every call flips the mode; clients before 8.0.5 cannot do it.
    if (OCIClientVersion() < kOCIVersion805)
        return;
    // Setting the attribute without a value flips the current mode, so each call toggles.
    Check("OCIAttrSet", OCIApi().OCIAttrSet(handle(), OCI_HTYPE_SVCCTX, nullptr, 0,
                                            OCI_ATTR_NONBLOCKING_MODE, errorHandle()));
}

void TOCIService::SetNonBlocking(bool on)
{
    if (on == m_nonBlocking)
        return;
    toggle();
    m_nonBlocking = on;
}

// Two flips return to the same mode, re-applying non-blocking only while it is on.
void TOCIService::Reassert()
{
    if (!m_nonBlocking)
        return;
    toggle();
    toggle();
}

// ---- TOCIServer -------------------------------------------------------------------

TOCIServer::TOCIServer(TOCIService *service)
    : TOCIHandle(service, OCI_HTYPE_SERVER), m_service(service)
{
    Allocate(service->environment(), OCI_HTYPE_SERVER);
}

TOCIServer::~TOCIServer()
{
    // Detach errors are swallowed because a destructor must not throw.
    try {
        Detach();
    } catch (const EOCIErrorBase &) {
    }
    freeHandle();
}

void TOCIServer::Attach(const QString &connectId)
{
    if (m_attached)
        Detach();
    // "<LOCAL>" becomes a zero-length connect string.
    const QByteArray id = connectId == QLatin1String("<LOCAL>") ? QByteArray() : connectId.toUtf8();
    Check("OCIServerAttach",
          OCIApi().OCIServerAttach(ociServer(), errorHandle(),
                                   reinterpret_cast<const OraText *>(id.constData()),
                                   sb4(id.size()), OCI_DEFAULT));
    // Set only after a successful attach. The server is then tied to the service so that sessions
    // and statements use it.
    m_attached = true;
    m_service->SetAttrHandle(OCI_ATTR_SERVER, handle());
}

void TOCIServer::Detach()
{
    if (!m_attached)
        return;
    // Cleared before the call, so a failing detach is not retried by the destructor.
    m_attached = false;
    Check("OCIServerDetach", OCIApi().OCIServerDetach(ociServer(), errorHandle(), OCI_DEFAULT));
}

void TOCIServer::SetInternalName(const QString &name)
{
    SetAttrString(OCI_ATTR_INTERNAL_NAME, name.toUtf8());
}

// ---- TOCISession ------------------------------------------------------------------

TOCISession::TOCISession(TOCIService *service)
    : TOCIHandle(service, OCI_HTYPE_SESSION), m_service(service)
{
    Allocate(service->environment(), OCI_HTYPE_SESSION);
}

TOCISession::~TOCISession()
{
    try {
        End();
    } catch (const EOCIErrorBase &) {
    }
    freeHandle();
}

void TOCISession::Begin(const QString &user, const QString &password, TOCIAuthenticationMode mode)
{
    // No user and no password means external credentials; either one given switches to database
    // credentials.
    ub4 credentials = OCI_CRED_EXT;
    if (!user.isEmpty() || !password.isEmpty()) {
        SetAttrString(OCI_ATTR_USERNAME, user.toUtf8());
        SetAttrString(OCI_ATTR_PASSWORD, password.toUtf8());
        credentials = OCI_CRED_RDBMS;
    }
    const ub4 ociMode = mode == amSysDba    ? OCI_SYSDBA
                        : mode == amSysOper ? OCI_SYSOPER
                                            : OCI_DEFAULT;
    Check("OCISessionBegin", OCIApi().OCISessionBegin(m_service->ociSvc(), errorHandle(),
                                                      ociSession(), credentials, ociMode));
    m_begun = true;
    // The session becomes the service's session only after it has begun.
    SetOnService();
}

void TOCISession::End()
{
    if (!m_begun || !handle())
        return;
    // Cleared first, so a failing end is not retried by the destructor.
    m_begun = false;
    Check("OCISessionEnd",
          OCIApi().OCISessionEnd(m_service->ociSvc(), errorHandle(), ociSession(), OCI_DEFAULT));
}

void TOCISession::ChangePassword(const QString &user, const QString &oldPassword,
                                 const QString &newPassword)
{
    constexpr ub4 kOCIAuth = 0x08; // change and begin the session in one call
    const QByteArray u = user.toUtf8(), o = oldPassword.toUtf8(), n = newPassword.toUtf8();
    // The session is set on the service before the call, which needs it, and again afterwards.
    SetOnService();
    Check("OCIPasswordChange",
          OCIApi().OCIPasswordChange(
              m_service->ociSvc(), errorHandle(), reinterpret_cast<const OraText *>(u.constData()),
              ub4(u.size()), reinterpret_cast<const OraText *>(o.constData()), ub4(o.size()),
              reinterpret_cast<const OraText *>(n.constData()), ub4(n.size()), kOCIAuth));
    m_begun = true;
    SetOnService();
}

void TOCISession::SetOnService()
{
    m_service->SetAttrHandle(OCI_ATTR_SESSION, handle());
}

// ---- Transactions -----------------------------------------------------------------

QByteArray TOCIXid::GTRID() const
{
    // data holds the GTRID immediately followed by the BQUAL.
    return QByteArray(m_record.data, int(m_record.gtrid_length));
}

QByteArray TOCIXid::BQUAL() const
{
    return QByteArray(m_record.data + m_record.gtrid_length, int(m_record.bqual_length));
}

// Zeroes data, then packs both parts: "ab" and "xyz" give "abxyz" with lengths 2 and 3. formatID
// is -1 unless both parts are non-empty.
void TOCIXid::setParts(const QByteArray &gtrid, const QByteArray &bqual)
{
    std::memset(m_record.data, 0, sizeof m_record.data);
    std::memcpy(m_record.data, gtrid.constData(), size_t(gtrid.size()));
    std::memcpy(m_record.data + gtrid.size(), bqual.constData(), size_t(bqual.size()));
    m_record.gtrid_length = long(gtrid.size());
    m_record.bqual_length = long(bqual.size());
    m_record.formatID = !gtrid.isEmpty() && !bqual.isEmpty() ? 123456 : -1;
}

void TOCIXid::SetGTRID(const QByteArray &value)
{
    if (value.size() > 64)
        OCIDBError(117);
    // BQUAL() returns a copy, so zeroing data inside setParts cannot corrupt the part being kept.
    setParts(value, BQUAL());
}

void TOCIXid::SetBQUAL(const QByteArray &value)
{
    if (value.size() > 64)
        OCIDBError(118);
    setParts(GTRID(), value);
}

void TOCIXid::SetName(const QString &value)
{
    // The limit counts UTF-16 units, not UTF-8 bytes.
    if (value.size() > 64)
        OCIDBError(119);
    m_name = value;
}

TOCITransaction::TOCITransaction(TOCIService *service)
    : TOCIHandle(service, OCI_HTYPE_TRANS), m_service(service)
{
    Allocate(service->environment(), OCI_HTYPE_TRANS);
    // The transaction is attached to the service only when the service does not already point at
    // it.
    if (service->GetAttrPointer(OCI_ATTR_TRANS) != handle())
        service->SetAttrHandle(OCI_ATTR_TRANS, handle());
}

ub4 TOCITransaction::modeFlags(TOCITransactionMode mode)
{
    switch (mode) {
    case tmDefault:
        return 0;
    case tmReadWrite:
        return OCI_TRANS_READWRITE;
    case tmSerializable:
        return OCI_TRANS_SERIALIZABLE;
    case tmReadOnly:
        return OCI_TRANS_READONLY;
    case tmDiscrete:
        // Discrete mode passes the same flag as read-write.
        return OCI_TRANS_READWRITE;
    }
    return 0;
}

void TOCITransaction::Start(TOCITransactionMode mode)
{
    Check("OCITransStart",
          OCIApi().OCITransStart(m_service->ociSvc(), errorHandle(), 0, modeFlags(mode)));
}

void TOCITransaction::StartGlobal(TOCITransactionMode mode, int timeout, TOCICoupleMode couple,
                                  bool isNew)
{
    // Tight, loose or no coupling; isNew chooses between starting a new branch and resuming one.
    const ub4 coupleFlag = couple == omTightly   ? OCI_TRANS_TIGHT
                           : couple == omLoosely ? OCI_TRANS_LOOSE
                                                 : 0;
    const ub4 flags = (isNew ? OCI_TRANS_NEW : OCI_TRANS_RESUME) | coupleFlag | modeFlags(mode);
    Check("OCITransStart",
          OCIApi().OCITransStart(m_service->ociSvc(), errorHandle(), uword(timeout), flags));
}

void TOCITransaction::Commit()
{
    Check("OCITransCommit",
          OCIApi().OCITransCommit(m_service->ociSvc(), errorHandle(), OCI_DEFAULT));
}

void TOCITransaction::CommitTwoPhase()
{
    Check("OCITransCommit",
          OCIApi().OCITransCommit(m_service->ociSvc(), errorHandle(), OCI_TRANS_TWOPHASE));
}

void TOCITransaction::Rollback()
{
    Check("OCITransRollback",
          OCIApi().OCITransRollback(m_service->ociSvc(), errorHandle(), OCI_DEFAULT));
}

void TOCITransaction::Detach()
{
    Check("OCITransDetach",
          OCIApi().OCITransDetach(m_service->ociSvc(), errorHandle(), OCI_DEFAULT));
}

void TOCITransaction::Prepare()
{
    const sword status = OCIApi().OCITransPrepare(m_service->ociSvc(), errorHandle(), OCI_DEFAULT);
    // OCI_SUCCESS_WITH_INFO here only says that there was nothing to commit.
    if (status != OCI_SUCCESS_WITH_INFO)
        Check("OCITransPrepare", status);
}

void TOCITransaction::Forget()
{
    Check("OCITransForget",
          OCIApi().OCITransForget(m_service->ociSvc(), errorHandle(), OCI_DEFAULT));
}

void TOCITransaction::SetXid(const TOCIXid &xid)
{
    if (xid.IsNull())
        return;
    // A local copy supplies the non-const pointer OCIAttrSet takes.
    TOCIXid::Record record = xid.record();
    Check("OCIAttrSet", OCIApi().OCIAttrSet(handle(), OCI_HTYPE_TRANS, &record, ub4(sizeof record),
                                            OCI_ATTR_XID, errorHandle()));
    if (!xid.Name().isEmpty())
        SetAttrString(OCI_ATTR_TRANS_NAME, xid.Name().toUtf8());
}

QString GetServerVersion(TOCIServer *server)
{
    // One byte more than the 1024 passed keeps the text terminated; strnlen bounds the length as
    // well.
    char buf[1025] = {0};
    server->Check("OCIServerVersion",
                  OCIApi().OCIServerVersion(server->handle(), server->errorHandle(),
                                            reinterpret_cast<OraText *>(buf), 1024,
                                            OCI_HTYPE_SERVER));
    return QString::fromUtf8(buf, qsizetype(::strnlen(buf, 1024)));
}
