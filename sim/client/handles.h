// Handle and descriptor objects of the stand-in client library. Every OCI handle
// the caller sees is a pointer to one of these; the magic word lets each entry
// point reject a stale or foreign pointer with OCI_INVALID_HANDLE.
#pragma once

#include "ocidecl.h"

#include "engine.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vxclient {

constexpr ub4 kMagic = 0x56584F43; // "VXOC"

struct Env;

struct Handle
{
    ub4 magic = kMagic;
    ub4 type = 0;
    Env *env = nullptr;
    virtual ~Handle() { magic = 0; }
};

struct ErrorRecord
{
    sb4 code;
    std::string text; // "ORA-nnnnn: text"
};

struct Error : Handle
{
    std::vector<ErrorRecord> records;
    // OCI_ATTR_PARSE_ERROR_OFFSET: where in the statement text the last error lies.
    int parseErrorOffset = 0;
    void clear()
    {
        records.clear();
        parseErrorOffset = 0;
    }
    void set(const vxsim::OraError &e);
    void set(int code, const std::string &text);
};

struct Env : Handle
{
    ub4 mode = 0;
    ub2 charset = 0;
    std::mutex mutex;
    std::set<Handle *> children; // freed with the environment
    Error ownErrors;             // OCIErrorGet on the environment itself
};

struct Server : Handle
{
    std::shared_ptr<vxsim::Database> db;
    std::string alias;
};

struct Session : Handle
{
    std::string user, password;
    // Shared with the statements prepared on it, so that a statement freed after
    // the logoff still finds its (closed) session.
    std::shared_ptr<vxsim::Session> engine;
};

struct Trans : Handle
{
};

struct SvcCtx : Handle
{
    Server *server = nullptr;
    Session *session = nullptr;
    Trans *trans = nullptr;
    bool nonBlocking = true;
};

struct Stmt;

// A bind (OCI_HTYPE_BIND) or define (OCI_HTYPE_DEFINE).
struct Variable : Handle
{
    Stmt *stmt = nullptr;
    std::string name; // binds by name: without colon, upper-cased unless quoted
    bool quoted = false;
    ub4 position = 0; // define position or bind position (1-based; 0 = by name)
    void *value = nullptr;
    sb4 valueSize = 0;
    ub2 dty = 0;
    void *ind = nullptr;
    ub2 *alen = nullptr;
    ub2 *rcode = nullptr;
    ub4 maxArr = 0;
    ub4 *curele = nullptr;
    ub4 mode = 0;
    ub4 valueSkip = 0, indSkip = sizeof(sb2), lenSkip = sizeof(ub2), rcodeSkip = sizeof(ub2);
    bool piecewise() const { return (mode & OCI_DATA_AT_EXEC) != 0; }
    // Input gathered piece by piece for a DATA_AT_EXEC bind.
    std::string pieceData;
    bool pieceNull = false;
};

struct Param : Handle
{
    vxsim::ColumnInfo col;
};

struct LobLocator : Handle
{
    ub4 dtype = OCI_DTYPE_LOB;
    std::shared_ptr<vxsim::LobRef> ref; // empty: not initialised
    bool open = false;
};

// What an interrupted execute or fetch waits for from the caller.
struct PieceRequest
{
    Variable *var = nullptr;
    ub1 direction = 0; // OCI_PARAM_IN / OCI_PARAM_OUT
    ub4 iteration = 0;
    ub1 piece = OCI_FIRST_PIECE;
    // Set by OCIStmtSetPieceInfo.
    const void *buf = nullptr;
    ub4 *alenp = nullptr;
    ub1 setPiece = 0;
    void *indp = nullptr;
    ub2 *rcodep = nullptr;
    bool supplied = false;
};

struct Stmt : Handle
{
    std::string text;
    vxsim::StatementShape shape;
    SvcCtx *svc = nullptr;                 // session the engine statement belongs to
    std::shared_ptr<vxsim::Session> owner; // declared first: outlives `engine`
    // Shared: a REF CURSOR is held by the block's OUT value until a handle adopts it.
    std::shared_ptr<vxsim::Statement> engine;
    std::vector<Variable *> binds;
    std::vector<Variable *> defines; // index = position - 1
    std::vector<std::unique_ptr<Param>> params;
    bool described = false;
    bool open = false;      // a query cursor is open
    bool exhausted = false; // the query returned its last row
    int64_t rowCount = 0;
    ub4 rowsFetched = 0;
    int parseErrorOffset = 0;
    // Worst column outcome of the current fetch: truncation (with or without an
    // indicator to report it in) or a NULL with nowhere to say so.
    bool truncated = false, truncatedUnreported = false, nullUnreported = false;

    // Resumable state of an execute or fetch interrupted by OCI_NEED_DATA.
    enum class Phase { Idle, ExecInput, Fetching };
    Phase phase = Phase::Idle;
    ub4 execIters = 0, execRowOff = 0, execMode = 0;
    ub4 curIter = 0;     // DML iteration in progress
    size_t curBind = 0;  // next bind to gather in ExecInput
    ub4 fetchWanted = 0; // rows asked for in this fetch
    ub4 fetchRow = 0;    // row within the batch being delivered
    size_t fetchCol = 0; // column within the row being delivered
    bool rowLoaded = false;
    std::string pendingValue; // the value of a dynamic define being delivered
    size_t pendingOffset = 0;
    bool pendingActive = false;
    PieceRequest piece;
    bool pieceOutstanding = false;

    ~Stmt() override;
};

// Registers a new handle with its environment; the environment frees leftovers.
template <typename T> T *makeHandle(Env *env, ub4 type)
{
    T *h = new T;
    h->type = type;
    h->env = env;
    registerLive(h);
    if (env) {
        std::lock_guard<std::mutex> lock(env->mutex);
        env->children.insert(h);
    }
    return h;
}

void destroyHandle(Handle *h);

// The set of live handles: a freed or foreign pointer is never dereferenced.
bool isLive(const void *p);
void registerLive(Handle *h);
void unregisterLive(Handle *h);

template <typename T> T *checked(const void *p, ub4 type)
{
    if (!p || !isLive(p))
        return nullptr;
    auto *h = static_cast<T *>(static_cast<Handle *>(const_cast<void *>(p)));
    if (h->magic != kMagic || h->type != type)
        return nullptr;
    return h;
}

inline Error *errorOf(OCIError *errhp)
{
    return checked<Error>(errhp, OCI_HTYPE_ERROR);
}

// Records a server error in the error handle; a warning (ORA-28002, ORA-24344) makes
// the call a success with information.
inline sword fail(Error *err, const vxsim::OraError &e)
{
    if (err)
        err->set(e);
    return e.isWarning ? OCI_SUCCESS_WITH_INFO : OCI_ERROR;
}

// Client version as an integer a*100000000 + b*1000000 + c*10000 + d*100 + e.
long clientVersion();

} // namespace vxclient
