// Entry points the product binds but never calls: present so that loading never
// misses one, answering with a plain server error.
#include "handles.h"

using namespace vxclient;

namespace {

// Shared body of every entry point in this file: nothing is read from the other arguments and no
// state changes.
sword unimplemented(void *errhp)
{
    // When errhp is an error handle, error 3001 with its text is recorded on it and OCI_ERROR
    // returned.
    if (Error *err = checked<Error>(errhp, OCI_HTYPE_ERROR)) {
        err->set(3001, "ORA-03001: unimplemented feature");
        return OCI_ERROR;
    }
    // Returned when checked yields no Error for errhp, and nothing is recorded then.
    return OCI_INVALID_HANDLE;
}

} // namespace

extern "C" {

// Inside extern "C" the names stay unmangled, so a loader looking each function up by its OCI name
// finds it.
sword OCIResultSetToStmt(OCIResult *, OCIError *errhp)
{
    return unimplemented(errhp);
}
// The two callbacks and their contexts are never stored, so neither is ever invoked.
sword OCIBindDynamic(OCIBind *, OCIError *errhp, dvoid *, OCICallbackInBind, dvoid *,
                     OCICallbackOutBind)
{
    return unimplemented(errhp);
}
// None of the LOB entry points reads the locators or service context, so no LOB is changed.
sword OCILobAppend(OCISvcCtx *, OCIError *errhp, OCILobLocator *, OCILobLocator *)
{
    return unimplemented(errhp);
}
sword OCILobCopy(OCISvcCtx *, OCIError *errhp, OCILobLocator *, OCILobLocator *, ub4, ub4, ub4)
{
    return unimplemented(errhp);
}
sword OCILobEnableBuffering(OCISvcCtx *, OCIError *errhp, OCILobLocator *)
{
    return unimplemented(errhp);
}
sword OCILobDisableBuffering(OCISvcCtx *, OCIError *errhp, OCILobLocator *)
{
    return unimplemented(errhp);
}
sword OCILobErase(OCISvcCtx *, OCIError *errhp, OCILobLocator *, ub4 *, ub4)
{
    return unimplemented(errhp);
}
sword OCILobFileExists(OCISvcCtx *, OCIError *errhp, OCILobLocator *, boolean *)
{
    return unimplemented(errhp);
}
sword OCILobFileGetName(OCIEnv *, OCIError *errhp, const OCILobLocator *, OraText *, ub2 *,
                        OraText *, ub2 *)
{
    return unimplemented(errhp);
}
sword OCILobFileSetName(OCIEnv *, OCIError *errhp, OCILobLocator **, const OraText *, ub2,
                        const OraText *, ub2)
{
    return unimplemented(errhp);
}
sword OCILobFlushBuffer(OCISvcCtx *, OCIError *errhp, OCILobLocator *, ub4)
{
    return unimplemented(errhp);
}
sword OCILobLoadFromFile(OCISvcCtx *, OCIError *errhp, OCILobLocator *, OCILobLocator *, ub4, ub4,
                         ub4)
{
    return unimplemented(errhp);
}
sword OCIDescribeAny(OCISvcCtx *, OCIError *errhp, dvoid *, ub4, ub1, ub1, ub1, OCIDescribe *)
{
    return unimplemented(errhp);
}
// Each direct-path call fails the same way, so a direct-path load stops at its first call.
sword OCIDirPathAbort(OCIDirPathCtx *, OCIError *errhp)
{
    return unimplemented(errhp);
}
sword OCIDirPathDataSave(OCIDirPathCtx *, OCIError *errhp, ub4)
{
    return unimplemented(errhp);
}
sword OCIDirPathFinish(OCIDirPathCtx *, OCIError *errhp)
{
    return unimplemented(errhp);
}
sword OCIDirPathFlushRow(OCIDirPathCtx *, OCIError *errhp)
{
    return unimplemented(errhp);
}
sword OCIDirPathPrepare(OCIDirPathCtx *, OCISvcCtx *, OCIError *errhp)
{
    return unimplemented(errhp);
}
sword OCIDirPathLoadStream(OCIDirPathCtx *, OCIDirPathStream *, OCIError *errhp)
{
    return unimplemented(errhp);
}
sword OCIDirPathColArrayEntryGet(OCIDirPathColArray *, OCIError *errhp, ub4, ub2, ub1 **, ub4 *,
                                 ub1 *)
{
    return unimplemented(errhp);
}
sword OCIDirPathColArrayEntrySet(OCIDirPathColArray *, OCIError *errhp, ub4, ub2, ub1 *, ub4, ub1)
{
    return unimplemented(errhp);
}
sword OCIDirPathColArrayRowGet(OCIDirPathColArray *, OCIError *errhp, ub4, ub1 ***, ub4 **, ub1 **)
{
    return unimplemented(errhp);
}
sword OCIDirPathColArrayReset(OCIDirPathColArray *, OCIError *errhp)
{
    return unimplemented(errhp);
}
sword OCIDirPathColArrayToStream(OCIDirPathColArray *, OCIDirPathCtx *, OCIDirPathStream *,
                                 OCIError *errhp, ub4, ub4)
{
    return unimplemented(errhp);
}
sword OCIDirPathStreamReset(OCIDirPathStream *, OCIError *errhp)
{
    return unimplemented(errhp);
}
sword OCIDirPathStreamToStream(OCIDirPathStream *, OCIDirPathStream *, OCIDirPathCtx *,
                               OCIError *errhp, ub4)
{
    return unimplemented(errhp);
}

} // extern "C"
