// LOB locators of the stand-in client library.
#include "handles.h"

#include <algorithm>
#include <cstring>

using namespace vxclient;

namespace {

// Accepts either descriptor type, because internal LOBs and files share the LobLocator struct.
LobLocator *locator(const void *p)
{
    LobLocator *l = checked<LobLocator>(p, OCI_DTYPE_LOB);
    return l ? l : checked<LobLocator>(p, OCI_DTYPE_FILE);
}

// Runs one LOB operation on the session of svchp with the usual checks.
template <typename F> sword lobCall(OCISvcCtx *svchp, OCIError *errhp, const void *locp, F &&f)
{
    // Handles are checked first, then the connection, then the locator's initialisation. Engine
    // errors thrown by f are recorded in err and become the call's status, so each operation
    // reports failure simply by throwing.
    SvcCtx *svc = checked<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    Error *err = errorOf(errhp);
    LobLocator *loc = locator(locp);
    if (!svc || !err || !loc)
        return OCI_INVALID_HANDLE;
    if (!svc->session || !svc->session->engine) {
        err->set(3114, "ORA-03114: not connected to ORACLE");
        return OCI_ERROR;
    }
    if (!loc->ref) {
        err->set(22275, "ORA-22275: invalid LOB locator specified");
        return OCI_ERROR;
    }
    try {
        return f(*svc->session->engine, *loc);
    } catch (const vxsim::OraError &e) {
        return fail(err, e);
    }
}

// False for an uninitialised locator as well as for a non-CLOB one.
bool isClob(const LobLocator &l)
{
    return l.ref && l.ref->type == vxsim::kClob;
}

// Number of UTF-8 characters in s.
size_t charCount(std::string_view s)
{
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx); e.g. "añ" is three bytes and
    // two characters.
    return size_t(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

extern "C" {

sword OCILobLocatorIsInit(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *locp,
                          boolean *is_initialized)
{
    LobLocator *loc = locator(locp);
    if (!checked<Env>(envhp, OCI_HTYPE_ENV) || !errorOf(errhp) || !loc || !is_initialized)
        return OCI_INVALID_HANDLE;
    *is_initialized = loc->ref != nullptr;
    return OCI_SUCCESS;
}

sword OCILobAssign(OCIEnv *envhp, OCIError *errhp, const OCILobLocator *src_locp,
                   OCILobLocator **dst_locpp)
{
    Env *env = checked<Env>(envhp, OCI_HTYPE_ENV);
    LobLocator *src = locator(src_locp);
    if (!env || !errorOf(errhp) || !src || !dst_locpp)
        return OCI_INVALID_HANDLE;
    // A non-null destination must already be a live locator; a null one is allocated here with the
    // source's handle type and descriptor type.
    LobLocator *dst = *dst_locpp ? locator(*dst_locpp) : nullptr;
    if (!dst) {
        if (*dst_locpp)
            return OCI_INVALID_HANDLE;
        dst = makeHandle<LobLocator>(env, src->type);
        dst->dtype = src->dtype;
        *dst_locpp = reinterpret_cast<OCILobLocator *>(static_cast<Handle *>(dst));
    }
    // The destination gets a separate copy of the reference, so the two locators no longer share
    // it; an uninitialised source leaves the destination uninitialised.
    dst->ref = src->ref ? std::make_shared<vxsim::LobRef>(*src->ref) : nullptr;
    return OCI_SUCCESS;
}

sword OCILobGetLength(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *lenp)
{
    if (!lenp)
        return OCI_INVALID_HANDLE;
    return lobCall(svchp, errhp, locp, [&](vxsim::Session &s, LobLocator &l) {
        *lenp = ub4(s.lobLength(*l.ref));
        return OCI_SUCCESS;
    });
}

sword OCILobRead(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *amtp, ub4 offset,
                 dvoid *bufp, ub4 bufl, dvoid *, OCICallbackLobRead, ub2, ub1)
{
    if (!amtp || !bufp)
        return OCI_INVALID_HANDLE;
    return lobCall(svchp, errhp, locp, [&](vxsim::Session &s, LobLocator &l) -> sword {
        // Offsets are 1-based, so 0 is rejected.
        if (offset == 0)
            throw vxsim::OraError(24801, "illegal parameter value in OCI lob function");
        // An amount of 0 means read up to the buffer length.
        const int64_t want = *amtp ? *amtp : bufl;
        std::string data = s.lobRead(*l.ref, offset, want);
        // Longer than the buffer: the data is cut at bufl, and for a CLOB the cut steps back while
        // data[cut] is a continuation byte, so the kept part ends on a character boundary.
        if (data.size() > bufl) {
            // Never split a character: cut at the last whole UTF-8 sequence.
            size_t cut = bufl;
            if (isClob(l))
                while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80)
                    --cut;
            data.resize(cut);
        }
        std::memcpy(bufp, data.data(), data.size());
        // Varying-width client character set: the amount read comes back in bytes.
        *amtp = ub4(data.size());
        // Getting no bytes for a non-zero request means the offset lies past the end.
        return data.empty() && want > 0 ? OCI_NO_DATA : OCI_SUCCESS;
    });
}

sword OCILobWrite(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 *amtp, ub4 offset,
                  dvoid *bufp, ub4 buflen, ub1 piece, dvoid *, OCICallbackLobWrite, ub2, ub1)
{
    if (!amtp || (!bufp && buflen))
        return OCI_INVALID_HANDLE;
    return lobCall(svchp, errhp, locp, [&](vxsim::Session &s, LobLocator &l) -> sword {
        // Only single-piece writes are accepted; streamed or callback writes raise the
        // unimplemented error.
        if (piece != OCI_ONE_PIECE)
            throw vxsim::OraError(3001, "unimplemented feature");
        if (offset == 0)
            throw vxsim::OraError(24801, "illegal parameter value in OCI lob function");
        const std::string_view data(static_cast<const char *>(bufp), buflen);
        s.lobWrite(*l.ref, offset, data);
        *amtp = ub4(isClob(l) ? charCount(data) : data.size());
        return OCI_SUCCESS;
    });
}

sword OCILobTrim(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub4 newlen)
{
    return lobCall(svchp, errhp, locp, [&](vxsim::Session &s, LobLocator &l) {
        s.lobTrim(*l.ref, newlen);
        return OCI_SUCCESS;
    });
}

sword OCILobOpen(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, ub1 mode)
{
    return lobCall(svchp, errhp, locp, [&](vxsim::Session &, LobLocator &l) -> sword {
        // Open state lives only on the locator and the engine is not told; opening twice, or
        // closing while closed, raises an error.
        if (l.open)
            throw vxsim::OraError(22293, "LOB already opened in the same transaction");
        if (mode != OCI_LOB_READONLY && mode != OCI_LOB_READWRITE)
            throw vxsim::OraError(24801, "illegal parameter value in OCI lob function");
        l.open = true;
        return OCI_SUCCESS;
    });
}

sword OCILobClose(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp)
{
    return lobCall(svchp, errhp, locp, [&](vxsim::Session &, LobLocator &l) -> sword {
        if (!l.open)
            throw vxsim::OraError(22289, "cannot perform operation on an unopened file or LOB");
        l.open = false;
        return OCI_SUCCESS;
    });
}

sword OCILobIsOpen(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *locp, boolean *flag)
{
    if (!flag)
        return OCI_INVALID_HANDLE;
    return lobCall(svchp, errhp, locp, [&](vxsim::Session &, LobLocator &l) {
        *flag = l.open;
        return OCI_SUCCESS;
    });
}

sword OCILobFileOpen(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *filep, ub1 mode)
{
    // Only read-only file opens are accepted; any other mode returns an invalid handle before any
    // handle is checked.
    if (mode != OCI_FILE_READONLY)
        return OCI_INVALID_HANDLE;
    return OCILobOpen(svchp, errhp, filep, OCI_LOB_READONLY);
}

sword OCILobFileClose(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *filep)
{
    return OCILobClose(svchp, errhp, filep);
}

sword OCILobFileIsOpen(OCISvcCtx *svchp, OCIError *errhp, OCILobLocator *filep, boolean *flag)
{
    return OCILobIsOpen(svchp, errhp, filep, flag);
}

} // extern "C"
