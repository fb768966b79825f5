// Environment, handles, attributes, errors, server attach, sessions and
// transactions of the stand-in client library.
#include "handles.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

using namespace vxclient;

namespace vxclient {

namespace {
// Addresses of every handle currently allocated; checked() consults this set before any cast, so a
// freed pointer is never read. It has its own mutex, separate from the environment mutexes.
std::mutex g_liveMutex;
std::unordered_set<const void *> g_live;
} // namespace

bool isLive(const void *p)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return g_live.count(p) != 0;
}

void registerLive(Handle *h)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.insert(h);
}

void unregisterLive(Handle *h)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(h);
}

// Replaces any earlier records: the main error comes first, then each extra record in order, and
// the parse offset is taken from the error.
void Error::set(const vxsim::OraError &e)
{
    records.clear();
    records.push_back({e.code(), e.message()});
    parseErrorOffset = e.parseOffset;
    for (const auto &[code, text] : e.more)
        records.push_back({code, text});
}

// A single record, with the parse offset reset to zero.
void Error::set(int code, const std::string &text)
{
    records.clear();
    records.push_back({code, text});
    parseErrorOffset = 0;
}

// Removes h from its environment's children unless h is the environment itself, then from the live
// set before deleting it, so any later checked() on the pointer fails.
void destroyHandle(Handle *h)
{
    if (!h)
        return;
    if (h->env && h->env != h) {
        std::lock_guard<std::mutex> lock(h->env->mutex);
        h->env->children.erase(h);
    }
    unregisterLive(h);
    delete h;
}

Stmt::~Stmt()
{
    // A REF CURSOR's query may outlive the handle in its block's OUT values: close it
    // now, so that it holds no snapshot of the database.
    if (engine && open)
        engine->cancel();
    // Binds and defines belong to the statement and are freed here; destroyHandle also drops them
    // from the environment's children.
    for (Variable *v : binds)
        destroyHandle(v);
    for (Variable *v : defines)
        destroyHandle(v);
}

long clientVersion()
{
    // These are the parts used when the variable is unset; when set, it is read as up to five
    // dot-separated numbers, and missing parts become 0.
    int p[5] = {9, 2, 0, 1, 0};
    if (const char *v = std::getenv("VXSIM_CLIENT_VERSION")) {
        int i = 0;
        for (const char *s = v; *s && i < 5; ++i) {
            p[i] = std::atoi(s);
            while (*s && *s != '.')
                ++s;
            if (*s == '.')
                ++s;
        }
        for (; i < 5; ++i)
            p[i] = 0;
    }
    // E.g. a variable of "10.2" gives parts 10, 2, 0, 0, 0 and so 1002000000.
    return p[0] * 100000000L + p[1] * 1000000L + p[2] * 10000L + p[3] * 100L + p[4];
}

} // namespace vxclient

namespace {

// The environment is its own env, so destroyHandle skips the children lookup for it; it is
// registered live but is nobody's child.
sword createEnv(OCIEnv **envhpp, ub4 mode, ub2 charset)
{
    if (!envhpp)
        return OCI_INVALID_HANDLE;
    Env *env = new Env;
    env->type = OCI_HTYPE_ENV;
    env->env = env;
    env->mode = mode;
    env->charset = charset;
    env->ownErrors.env = env;
    registerLive(env);
    *envhpp = reinterpret_cast<OCIEnv *>(static_cast<Handle *>(env));
    return OCI_SUCCESS;
}

// Copies sizeof(T) bytes into the caller's buffer, so the caller's storage must be at least the
// attribute's width.
template <typename T> void putAttr(void *attributep, ub4 *sizep, T value)
{
    std::memcpy(attributep, &value, sizeof value);
    if (sizep)
        *sizep = sizeof value;
}

// Returns a pointer into the string itself, which stays valid only while the owning handle and its
// string are unchanged.
void putText(void *attributep, ub4 *sizep, const std::string &text)
{
    *static_cast<const char **>(attributep) = text.c_str();
    if (sizep)
        *sizep = static_cast<ub4>(text.size());
}

} // namespace

extern "C" {

// There is no global state to set up, and the allocator callbacks are ignored.
sword OCIInitialize(ub4, dvoid *, OCIMallocFn, OCIReallocFn, OCIFreeFn)
{
    return OCI_SUCCESS;
}

// No user memory is handed out, so the caller's pointer is cleared.
sword OCIEnvInit(OCIEnv **envp, ub4 mode, size_t, dvoid **usrmempp)
{
    if (usrmempp)
        *usrmempp = nullptr;
    return createEnv(envp, mode, 0);
}

// Charset 0 is stored; only the NLS variant records a caller's charset.
sword OCIEnvCreate(OCIEnv **envhpp, ub4 mode, dvoid *, OCIMallocFn, OCIReallocFn, OCIFreeFn, size_t,
                   dvoid **usrmempp)
{
    if (usrmempp)
        *usrmempp = nullptr;
    return createEnv(envhpp, mode, 0);
}

sword OCIEnvNlsCreate(OCIEnv **envhpp, ub4 mode, dvoid *, OCIMallocFn, OCIReallocFn, OCIFreeFn,
                      size_t, dvoid **usrmempp, ub2 charset, ub2)
{
    if (usrmempp)
        *usrmempp = nullptr;
    return createEnv(envhpp, mode, charset);
}

// Splits the packed value from the right, two decimal digits per part, and whatever is left goes
// to the major part; e.g. 1002000000 gives 10, 2, 0, 0, 0.
void OCIClientVersion(sword *major, sword *minor, sword *update, sword *patch, sword *port)
{
    long v = clientVersion();
    sword parts[5];
    for (int i = 4; i >= 0; --i) {
        parts[i] = static_cast<sword>(i == 0 ? v : v % 100);
        v /= 100;
    }
    if (major)
        *major = parts[0];
    if (minor)
        *minor = parts[1];
    if (update)
        *update = parts[2];
    if (patch)
        *patch = parts[3];
    if (port)
        *port = parts[4];
}

// The parent must be an environment. Each new handle is registered live and as a child of that
// environment, so freeing the environment reclaims it; describe handles are plain Handle objects.
sword OCIHandleAlloc(const dvoid *parenth, dvoid **hndlpp, ub4 type, size_t xtramem_sz,
                     dvoid **usrmempp)
{
    Env *env = checked<Env>(parenth, OCI_HTYPE_ENV);
    if (!env || !hndlpp)
        return OCI_INVALID_HANDLE;
    if (usrmempp)
        *usrmempp = nullptr;
    (void)xtramem_sz;
    Handle *h = nullptr;
    switch (type) {
    case OCI_HTYPE_ERROR:
        h = makeHandle<Error>(env, type);
        break;
    case OCI_HTYPE_SVCCTX:
        h = makeHandle<SvcCtx>(env, type);
        break;
    case OCI_HTYPE_STMT:
        h = makeHandle<Stmt>(env, type);
        break;
    case OCI_HTYPE_SERVER:
        h = makeHandle<Server>(env, type);
        break;
    case OCI_HTYPE_SESSION:
        h = makeHandle<Session>(env, type);
        break;
    case OCI_HTYPE_TRANS:
        h = makeHandle<Trans>(env, type);
        break;
    case OCI_HTYPE_DESCRIBE:
        h = makeHandle<Handle>(env, type);
        break;
    default:
        return OCI_INVALID_HANDLE;
    }
    *hndlpp = h;
    return OCI_SUCCESS;
}

// The pointer must be live, and its magic word and type must match the type argument.
sword OCIHandleFree(dvoid *hndlp, ub4 type)
{
    if (!hndlp || !isLive(hndlp))
        return OCI_INVALID_HANDLE;
    auto *h = static_cast<Handle *>(hndlp);
    if (h->magic != kMagic || h->type != type)
        return OCI_INVALID_HANDLE;
    // Freeing the environment takes its children set under the lock, then frees the children
    // without holding the lock.
    if (type == OCI_HTYPE_ENV) {
        Env *env = static_cast<Env *>(h);
        std::set<Handle *> children;
        {
            std::lock_guard<std::mutex> lock(env->mutex);
            children.swap(env->children);
        }
        // Statements first: their binds and defines are children too.
        for (Handle *c : children)
            if (c->type == OCI_HTYPE_STMT && isLive(c)) {
                // A statement's destructor frees its binds and defines through destroyHandle,
                // which removes them from the live set, so the second pass finds them not live and
                // skips them.
                unregisterLive(c);
                delete c;
            }
        // Each child still live is deleted directly; it has already been taken out of the
        // environment's set by the swap.
        for (Handle *c : children)
            if (isLive(c)) {
                unregisterLive(c);
                delete c;
            }
        unregisterLive(env);
        delete env;
        return OCI_SUCCESS;
    }
    if (type == OCI_HTYPE_BIND || type == OCI_HTYPE_DEFINE)
        return OCI_SUCCESS; // owned by their statement
    // A session freed without OCISessionEnd has its engine session closed here, and any error from
    // closing is swallowed so that the free still succeeds.
    if (type == OCI_HTYPE_SESSION) {
        auto *s = static_cast<Session *>(h);
        if (s->engine) {
            try {
                s->engine->close();
            } catch (...) {
            }
        }
    }
    destroyHandle(h);
    return OCI_SUCCESS;
}

// Descriptors of unknown types still succeed, as plain Handle objects.
sword OCIDescriptorAlloc(const dvoid *parenth, dvoid **descpp, ub4 type, size_t, dvoid **usrmempp)
{
    Env *env = checked<Env>(parenth, OCI_HTYPE_ENV);
    if (!env || !descpp)
        return OCI_INVALID_HANDLE;
    if (usrmempp)
        *usrmempp = nullptr;
    switch (type) {
    case OCI_DTYPE_LOB:
    case OCI_DTYPE_FILE: {
        auto *l = makeHandle<LobLocator>(env, type);
        l->dtype = type;
        *descpp = static_cast<Handle *>(l);
        return OCI_SUCCESS;
    }
    case OCI_DTYPE_PARAM:
        *descpp = static_cast<Handle *>(makeHandle<Param>(env, type));
        return OCI_SUCCESS;
    default:
        *descpp = static_cast<Handle *>(makeHandle<Handle>(env, type));
        return OCI_SUCCESS;
    }
}

sword OCIDescriptorFree(dvoid *descp, ub4 type)
{
    if (!descp || !isLive(descp))
        return OCI_INVALID_HANDLE;
    auto *h = static_cast<Handle *>(descp);
    if (h->magic != kMagic || h->type != type)
        return OCI_INVALID_HANDLE;
    if (type == OCI_DTYPE_PARAM)
        return OCI_SUCCESS; // parameters belong to their statement
    destroyHandle(h);
    return OCI_SUCCESS;
}

// Records come from an error handle or, for an environment handle, from the environment's own
// error records.
sword OCIErrorGet(dvoid *hndlp, ub4 recordno, OraText *sqlstate, sb4 *errcodep, OraText *bufp,
                  ub4 bufsiz, ub4 type)
{
    Error *err = nullptr;
    if (type == OCI_HTYPE_ERROR)
        err = checked<Error>(hndlp, OCI_HTYPE_ERROR);
    else if (type == OCI_HTYPE_ENV) {
        Env *env = checked<Env>(hndlp, OCI_HTYPE_ENV);
        err = env ? &env->ownErrors : nullptr;
    }
    if (!err)
        return OCI_INVALID_HANDLE;
    if (sqlstate)
        sqlstate[0] = 0;
    // Records are numbered from 1; asking past the last one returns OCI_NO_DATA, which is where
    // callers stop looping.
    if (recordno < 1 || recordno > err->records.size())
        return OCI_NO_DATA;
    const ErrorRecord &r = err->records[recordno - 1];
    if (errcodep)
        *errcodep = r.code;
    if (bufp && bufsiz > 0) {
        // As the real client does, each record ends with a line feed.
        const std::string text = r.text + "\n";
        // Truncates to bufsiz-1 and then terminates; e.g. a record of 29 characters plus its line
        // feed, with bufsiz 16, keeps 15 bytes.
        const size_t n = std::min<size_t>(text.size(), bufsiz - 1);
        std::memcpy(bufp, text.data(), n);
        bufp[n] = 0;
    }
    return OCI_SUCCESS;
}

sword OCIAttrSet(dvoid *trgthndlp, ub4 trghndltyp, dvoid *attributep, ub4 size, ub4 attrtype,
                 OCIError *errhp)
{
    Error *err = errorOf(errhp);
    if (!trgthndlp || !isLive(trgthndlp))
        return OCI_INVALID_HANDLE;
    auto *h = static_cast<Handle *>(trgthndlp);
    if (h->magic != kMagic || h->type != trghndltyp)
        return OCI_INVALID_HANDLE;
    // A size of zero means the text is NUL-terminated; otherwise exactly size bytes are taken.
    auto text = [&]() {
        const char *p = static_cast<const char *>(attributep);
        if (!p)
            return std::string();
        return size ? std::string(p, size) : std::string(p);
    };
    switch (trghndltyp) {
    case OCI_HTYPE_SVCCTX: {
        auto *svc = static_cast<SvcCtx *>(h);
        switch (attrtype) {
        case OCI_ATTR_SERVER:
            // A pointer that is not a live server clears the field and fails, while a null pointer
            // clears it without error; the session attribute follows the same rule.
            svc->server = checked<Server>(attributep, OCI_HTYPE_SERVER);
            return svc->server || !attributep ? OCI_SUCCESS : OCI_INVALID_HANDLE;
        case OCI_ATTR_SESSION:
            svc->session = checked<Session>(attributep, OCI_HTYPE_SESSION);
            return svc->session || !attributep ? OCI_SUCCESS : OCI_INVALID_HANDLE;
        case OCI_ATTR_TRANS:
            // Any value is accepted here; anything that is not a live transaction handle simply
            // leaves trans null.
            svc->trans = checked<Trans>(attributep, OCI_HTYPE_TRANS);
            return OCI_SUCCESS;
        case OCI_ATTR_NONBLOCKING_MODE:
            // A NULL value toggles; this client never blocks, so the flag is all there is.
            if (attributep)
                svc->nonBlocking = *static_cast<ub1 *>(attributep) != 0;
            else
                svc->nonBlocking = !svc->nonBlocking;
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_SESSION: {
        auto *s = static_cast<Session *>(h);
        if (attrtype == OCI_ATTR_USERNAME) {
            s->user = text();
            return OCI_SUCCESS;
        }
        if (attrtype == OCI_ATTR_PASSWORD) {
            s->password = text();
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_STMT:
        // Prefetch settings, and below them server names and transaction identifiers, are accepted
        // and ignored.
        if (attrtype == OCI_ATTR_PREFETCH_ROWS || attrtype == OCI_ATTR_PREFETCH_MEMORY)
            return OCI_SUCCESS;
        break;
    case OCI_HTYPE_SERVER:
        if (attrtype == OCI_ATTR_INTERNAL_NAME || attrtype == OCI_ATTR_EXTERNAL_NAME)
            return OCI_SUCCESS;
        break;
    case OCI_HTYPE_TRANS:
        if (attrtype == OCI_ATTR_XID || attrtype == OCI_ATTR_TRANS_NAME)
            return OCI_SUCCESS;
        break;
    // Any attribute on these two handle types is accepted and ignored.
    case OCI_HTYPE_ENV:
    case OCI_HTYPE_ERROR:
        return OCI_SUCCESS;
    }
    // An unknown attribute for the handle type; the error handle is optional, so without one only
    // the status reports it.
    if (err)
        err->set(24315, "ORA-24315: illegal attribute type");
    return OCI_ERROR;
}

sword OCIAttrGet(const dvoid *trgthndlp, ub4 trghndltyp, dvoid *attributep, ub4 *sizep,
                 ub4 attrtype, OCIError *errhp)
{
    Error *err = errorOf(errhp);
    // Unlike OCIAttrSet, a null destination is refused as an invalid handle.
    if (!trgthndlp || !isLive(trgthndlp) || !attributep)
        return OCI_INVALID_HANDLE;
    auto *h = static_cast<Handle *>(const_cast<void *>(trgthndlp));
    if (h->magic != kMagic || h->type != trghndltyp)
        return OCI_INVALID_HANDLE;
    switch (trghndltyp) {
    case OCI_HTYPE_STMT: {
        auto *st = static_cast<Stmt *>(h);
        switch (attrtype) {
        case OCI_ATTR_STMT_TYPE:
            // The shape's kind value is reported as the statement type, so its numbering must
            // match the OCI statement-type constants.
            putAttr<ub2>(attributep, sizep, static_cast<ub2>(st->shape.kind));
            return OCI_SUCCESS;
        case OCI_ATTR_ROW_COUNT:
            // The 64-bit row count is narrowed to 32 bits.
            putAttr<ub4>(attributep, sizep, static_cast<ub4>(st->rowCount));
            return OCI_SUCCESS;
        case OCI_ATTR_ROWS_FETCHED:
            putAttr<ub4>(attributep, sizep, st->rowsFetched);
            return OCI_SUCCESS;
        case OCI_ATTR_PARAM_COUNT:
            putAttr<ub4>(attributep, sizep, static_cast<ub4>(st->params.size()));
            return OCI_SUCCESS;
        case OCI_ATTR_PARSE_ERROR_OFFSET:
            putAttr<ub2>(attributep, sizep, static_cast<ub2>(st->parseErrorOffset));
            return OCI_SUCCESS;
        case OCI_ATTR_SQLFNCODE:
            putAttr<ub2>(attributep, sizep, 0);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_DTYPE_PARAM: {
        const vxsim::ColumnInfo &c = static_cast<Param *>(h)->col;
        switch (attrtype) {
        case OCI_ATTR_DATA_TYPE:
            putAttr<ub2>(attributep, sizep, static_cast<ub2>(c.type));
            return OCI_SUCCESS;
        case OCI_ATTR_DATA_SIZE:
            putAttr<ub2>(attributep, sizep, static_cast<ub2>(c.size));
            return OCI_SUCCESS;
        case OCI_ATTR_DISP_SIZE:
            putAttr<ub2>(attributep, sizep, static_cast<ub2>(c.dispSize));
            return OCI_SUCCESS;
        case OCI_ATTR_PRECISION:
            // Parameters of a statement report a one-byte precision, as published.
            putAttr<ub1>(attributep, sizep, static_cast<ub1>(c.precision));
            return OCI_SUCCESS;
        case OCI_ATTR_SCALE:
            putAttr<sb1>(attributep, sizep, static_cast<sb1>(c.scale));
            return OCI_SUCCESS;
        case OCI_ATTR_IS_NULL:
            putAttr<ub1>(attributep, sizep, c.nullable ? 1 : 0);
            return OCI_SUCCESS;
        case OCI_ATTR_NAME:
            putText(attributep, sizep, c.name);
            return OCI_SUCCESS;
        case OCI_ATTR_CHAR_USED:
            putAttr<ub1>(attributep, sizep, 0);
            return OCI_SUCCESS;
        case OCI_ATTR_CHAR_SIZE:
            // The character size reports the byte size, consistent with CHAR_USED always being 0.
            putAttr<ub2>(attributep, sizep, static_cast<ub2>(c.size));
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_ERROR:
        if (attrtype == OCI_ATTR_PARSE_ERROR_OFFSET) {
            putAttr<ub2>(attributep, sizep,
                         static_cast<ub2>(static_cast<Error *>(h)->parseErrorOffset));
            return OCI_SUCCESS;
        }
        break;
    case OCI_HTYPE_SVCCTX: {
        auto *svc = static_cast<SvcCtx *>(h);
        switch (attrtype) {
        case OCI_ATTR_SERVER:
            // Handle pointers are returned as stored, possibly null.
            putAttr<void *>(attributep, sizep, svc->server);
            return OCI_SUCCESS;
        case OCI_ATTR_SESSION:
            putAttr<void *>(attributep, sizep, svc->session);
            return OCI_SUCCESS;
        case OCI_ATTR_TRANS:
            putAttr<void *>(attributep, sizep, svc->trans);
            return OCI_SUCCESS;
        case OCI_ATTR_NONBLOCKING_MODE:
            putAttr<ub1>(attributep, sizep, svc->nonBlocking ? 1 : 0);
            return OCI_SUCCESS;
        case OCI_ATTR_ENV:
            putAttr<void *>(attributep, sizep, svc->env);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_SERVER: {
        auto *srv = static_cast<Server *>(h);
        if (attrtype == OCI_ATTR_SERVER_STATUS) {
            // The status follows only whether a database is attached.
            putAttr<ub4>(attributep, sizep, srv->db ? OCI_SERVER_NORMAL : OCI_SERVER_NOT_CONNECTED);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_SESSION: {
        auto *s = static_cast<Session *>(h);
        if (attrtype == OCI_ATTR_USERNAME) {
            putText(attributep, sizep, s->user);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_DTYPE_LOB:
    case OCI_DTYPE_FILE: {
        auto *l = static_cast<LobLocator *>(h);
        if (attrtype == OCI_ATTR_LOBEMPTY) {
            // True when the locator has no reference, that is, when it is uninitialised.
            putAttr<boolean>(attributep, sizep, l->ref == nullptr);
            return OCI_SUCCESS;
        }
        break;
    }
    }
    if (err)
        err->set(24315, "ORA-24315: illegal attribute type");
    return OCI_ERROR;
}

// A missing or non-positive-length connect string becomes an empty alias. Engine errors keep their
// own code; any other exception becomes the name-resolution error.
sword OCIServerAttach(OCIServer *srvhp, OCIError *errhp, const OraText *dblink, sb4 dblink_len, ub4)
{
    Server *srv = checked<Server>(srvhp, OCI_HTYPE_SERVER);
    Error *err = errorOf(errhp);
    if (!srv || !err)
        return OCI_INVALID_HANDLE;
    std::string alias;
    if (dblink && dblink_len > 0)
        alias.assign(reinterpret_cast<const char *>(dblink), static_cast<size_t>(dblink_len));
    try {
        srv->db = vxsim::attach(alias);
        srv->alias = alias;
        return OCI_SUCCESS;
    } catch (const vxsim::OraError &e) {
        return fail(err, e);
    } catch (const std::exception &e) {
        err->set(12154, std::string("ORA-12154: TNS:could not resolve service name"));
        return OCI_ERROR;
    }
}

sword OCIServerDetach(OCIServer *srvhp, OCIError *errhp, ub4)
{
    Server *srv = checked<Server>(srvhp, OCI_HTYPE_SERVER);
    if (!srv || !errorOf(errhp))
        return OCI_INVALID_HANDLE;
    // Only the server's reference is dropped; sessions already begun keep their own engine
    // objects, while later logons and version queries see the server as detached.
    srv->db.reset();
    return OCI_SUCCESS;
}

sword OCIServerVersion(dvoid *hndlp, OCIError *errhp, OraText *bufp, ub4 bufsz, ub1 hndltype)
{
    Error *err = errorOf(errhp);
    if (!err || !bufp)
        return OCI_INVALID_HANDLE;
    Server *srv = nullptr;
    // The handle may be a service context, whose server is then used, or a server itself.
    if (hndltype == OCI_HTYPE_SVCCTX) {
        SvcCtx *svc = checked<SvcCtx>(hndlp, OCI_HTYPE_SVCCTX);
        if (!svc)
            return OCI_INVALID_HANDLE;
        srv = svc->server;
    } else {
        srv = checked<Server>(hndlp, OCI_HTYPE_SERVER);
    }
    if (!srv || !srv->db) {
        err->set(3114, "ORA-03114: not connected to ORACLE");
        return OCI_ERROR;
    }
    const std::string banner = srv->db->versionBanner();
    // A zero-size buffer gets nothing written, not even a terminator.
    const size_t n = bufsz ? std::min<size_t>(banner.size(), bufsz - 1) : 0;
    std::memcpy(bufp, banner.data(), n);
    if (bufsz)
        bufp[n] = 0;
    return OCI_SUCCESS;
}

sword OCIBreak(dvoid *hndlp, OCIError *errhp)
{
    if (!errorOf(errhp))
        return OCI_INVALID_HANDLE;
    // On a service context the engine session is interrupted; on a server handle the call only
    // checks the handle.
    if (SvcCtx *svc = checked<SvcCtx>(hndlp, OCI_HTYPE_SVCCTX)) {
        if (svc->session && svc->session->engine)
            svc->session->engine->interrupt();
        return OCI_SUCCESS;
    }
    return checked<Server>(hndlp, OCI_HTYPE_SERVER) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
}

sword OCIReset(dvoid *hndlp, OCIError *errhp)
{
    if (!errorOf(errhp))
        return OCI_INVALID_HANDLE;
    return checked<SvcCtx>(hndlp, OCI_HTYPE_SVCCTX) || checked<Server>(hndlp, OCI_HTYPE_SERVER)
               ? OCI_SUCCESS
               : OCI_INVALID_HANDLE;
}

sword OCISessionBegin(OCISvcCtx *svchp, OCIError *errhp, OCISession *usrhp, ub4 credt, ub4 mode)
{
    SvcCtx *svc = checked<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    Error *err = errorOf(errhp);
    Session *ses = checked<Session>(usrhp, OCI_HTYPE_SESSION);
    if (!svc || !err || !ses)
        return OCI_INVALID_HANDLE;
    if (!svc->server || !svc->server->db) {
        err->set(3114, "ORA-03114: not connected to ORACLE");
        return OCI_ERROR;
    }
    vxsim::LogonMode m = vxsim::LogonMode::Normal;
    // SYSDBA wins when both mode bits are set.
    if (mode & OCI_SYSDBA)
        m = vxsim::LogonMode::SysDba;
    else if (mode & OCI_SYSOPER)
        m = vxsim::LogonMode::SysOper;
    std::string user = ses->user, password = ses->password;
    if (credt == OCI_CRED_EXT) {
        // No operating-system authentication here: only a privileged connection
        // of the server's owner would pass, which the stand-in does not know.
        user.clear();
        password.clear();
    }
    try {
        std::optional<vxsim::OraError> warning;
        // The session is attached to the service context only on success; a logon warning is kept
        // in err and turns the result into success with information.
        ses->engine = svc->server->db->logon(user, password, m, &warning);
        svc->session = ses;
        if (warning) {
            err->set(*warning);
            return OCI_SUCCESS_WITH_INFO;
        }
        err->clear();
        return OCI_SUCCESS;
    } catch (const vxsim::OraError &e) {
        return fail(err, e);
    }
}

sword OCISessionEnd(OCISvcCtx *svchp, OCIError *errhp, OCISession *usrhp, ub4)
{
    SvcCtx *svc = checked<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    Error *err = errorOf(errhp);
    if (!svc || !err)
        return OCI_INVALID_HANDLE;
    // A null session handle means the one attached to the service context.
    Session *ses = usrhp ? checked<Session>(usrhp, OCI_HTYPE_SESSION) : svc->session;
    if (!ses)
        return OCI_INVALID_HANDLE;
    // A normal end commits the open transaction; only a session that is freed without
    // ending (a dead client) or whose connection broke rolls it back.
    if (ses->engine) {
        // The engine pointer is moved out before end(), so the session handle counts as ended even
        // if end() throws.
        std::shared_ptr<vxsim::Session> engine = std::move(ses->engine);
        try {
            engine->end();
        } catch (const vxsim::OraError &e) {
            return fail(err, e);
        }
    }
    err->clear();
    return OCI_SUCCESS;
}

sword OCIPasswordChange(OCISvcCtx *svchp, OCIError *errhp, const OraText *user_name, ub4 usernm_len,
                        const OraText *opasswd, ub4 opasswd_len, const OraText *npasswd,
                        ub4 npasswd_len, ub4 mode)
{
    SvcCtx *svc = checked<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    Error *err = errorOf(errhp);
    if (!svc || !err)
        return OCI_INVALID_HANDLE;
    auto str = [](const OraText *p, ub4 n) {
        return p ? std::string(reinterpret_cast<const char *>(p), n) : std::string();
    };
    const std::string user = str(user_name, usernm_len);
    const std::string oldPw = str(opasswd, opasswd_len), newPw = str(npasswd, npasswd_len);
    try {
        // When already logged on, the change goes through the live session, and the user name
        // argument is not used.
        if (svc->session && svc->session->engine) {
            svc->session->engine->changePassword(oldPw, newPw);
            return OCI_SUCCESS;
        }
        // Not yet logged on (an expired password): change it on the server, then
        // begin the session with the new one, as OCI does for this call.
        Session *ses = svc->session;
        if (!ses || !svc->server || !svc->server->db) {
            err->set(3114, "ORA-03114: not connected to ORACLE");
            return OCI_ERROR;
        }
        vxsim::LogonMode m = vxsim::LogonMode::Normal;
        if (mode & OCI_SYSDBA)
            m = vxsim::LogonMode::SysDba;
        else if (mode & OCI_SYSOPER)
            m = vxsim::LogonMode::SysOper;
        // The password is changed first, then the logon uses the new one; the session stores the
        // new credentials only if both steps succeed.
        svc->server->db->changePassword(user, oldPw, newPw);
        ses->engine = svc->server->db->logon(user, newPw, m, nullptr);
        ses->user = user;
        ses->password = newPw;
        return OCI_SUCCESS;
    } catch (const vxsim::OraError &e) {
        return fail(err, e);
    }
}

// Transactions begin implicitly in the engine, so starting, and likewise detaching, preparing and
// forgetting, only check the two handles.
sword OCITransStart(OCISvcCtx *svchp, OCIError *errhp, uword, ub4)
{
    return checked<SvcCtx>(svchp, OCI_HTYPE_SVCCTX) && errorOf(errhp) ? OCI_SUCCESS
                                                                      : OCI_INVALID_HANDLE;
}

// Shared by commit and rollback, both of which need a service context with a begun session.
static sword endTransaction(OCISvcCtx *svchp, OCIError *errhp, bool commit)
{
    SvcCtx *svc = checked<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    Error *err = errorOf(errhp);
    if (!svc || !err)
        return OCI_INVALID_HANDLE;
    if (!svc->session || !svc->session->engine) {
        err->set(3114, "ORA-03114: not connected to ORACLE");
        return OCI_ERROR;
    }
    try {
        if (commit)
            svc->session->engine->commit();
        else
            svc->session->engine->rollback();
        return OCI_SUCCESS;
    } catch (const vxsim::OraError &e) {
        return fail(err, e);
    }
}

sword OCITransCommit(OCISvcCtx *svchp, OCIError *errhp, ub4)
{
    return endTransaction(svchp, errhp, true);
}
sword OCITransRollback(OCISvcCtx *svchp, OCIError *errhp, ub4)
{
    return endTransaction(svchp, errhp, false);
}
sword OCITransDetach(OCISvcCtx *svchp, OCIError *errhp, ub4)
{
    return OCITransStart(svchp, errhp, 0, 0);
}
sword OCITransPrepare(OCISvcCtx *svchp, OCIError *errhp, ub4)
{
    return OCITransStart(svchp, errhp, 0, 0);
}
sword OCITransForget(OCISvcCtx *svchp, OCIError *errhp, ub4)
{
    return OCITransStart(svchp, errhp, 0, 0);
}

} // extern "C"
