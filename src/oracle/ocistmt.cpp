/*
 * Wraps an OCI statement handle: text is prepared, then described or executed, then fetched, each
 * server call looping while the connection is still executing. When OCI asks for LONG or LOB
 * pieces, the loops hand them to the out-of-record variables bound or defined on the statement.
 * Pieces go through a piece buffer that is either the statement's own or one process-wide buffer
 * counted by its users. Select items read a column's descriptor and map its server type, size,
 * precision and scale onto a variable type and size. Variables attached to a statement lose their
 * handles when it is destroyed.
 */
#include "oracle/ocistmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- TOCIStatement ----------------------------------------------------------------

namespace {

// One buffer shared by every statement without its own; users counts the statements that have
// taken it, size is the largest size requested so far, and the last user to release it frees it.
struct SharedPieceBuffer
{
    char *data = nullptr;
    int size = 0;
    int users = 0;
} g_sharedPiece;

} // namespace

// Allocates a fresh statement handle in the environment.
TOCIStatement::TOCIStatement(TOCIEnvironment *env) : TOCIHandle(env, OCI_HTYPE_STMT)
{
    Allocate(env, OCI_HTYPE_STMT);
}

// Wraps a handle the server already opened; being adopted, Execute only fetches from it and the
// connection's afterExecute hook is skipped.
TOCIStatement::TOCIStatement(TOCIHandle *owner, OCIStmt *adopted)
    : TOCIHandle(owner, OCI_HTYPE_STMT, adopted), m_adopted(true)
{
}

// Binds and defines end with the handle, so each attached variable is cut loose first so that none
// of them points at a freed handle; the piece buffer is released before the handle itself.
TOCIStatement::~TOCIStatement()
{
    // The bind and define handles die with the statement handle.
    for (TOCIVariable *v : std::as_const(m_attached)) {
        v->setHandle(nullptr, false);
        v->m_lastBound = nullptr;
        v->m_statement = nullptr;
        v->setOwner(nullptr);
    }
    m_attached.clear();
    m_bound.clear();
    m_piecewise.clear();
    releasePieceBuffer();
    freeHandle();
}

// m_bound keeps each variable once; a variable that is out of record is also listed for piecewise
// transfer and is dropped from that list when a rebind makes it in-record.
void TOCIStatement::addBound(TOCIVariable *variable)
{
    if (!m_bound.contains(variable))
        m_bound.append(variable);
    if (variable->outOfRecord()) {
        if (!m_piecewise.contains(variable))
            m_piecewise.append(variable);
    } else {
        m_piecewise.removeAll(variable);
    }
}

// Clearing the current piece keeps pieceStep from writing into a variable that is no longer bound
// here.
void TOCIStatement::removeVariable(TOCIVariable *variable)
{
    m_bound.removeAll(variable);
    m_piecewise.removeAll(variable);
    if (m_piece.variable == variable) {
        m_piece.variable = nullptr;
        m_piece.handle = nullptr;
    }
}

// Forgetting the last bound statement makes each variable bind again after the new text.
void TOCIStatement::Prepare(const QByteArray &text)
{
    // A new text drops what was bound or defined on the handle.
    for (TOCIVariable *v : std::as_const(m_attached))
        v->m_lastBound = nullptr;
    Check("OCIStmtPrepare",
          OCIApi().OCIStmtPrepare(ociStmt(), errorHandle(),
                                  reinterpret_cast<const OraText *>(text.constData()),
                                  ub4(text.size()), OCI_NTV_SYNTAX, OCI_DEFAULT));
}

// Zero iterations in describe-only mode; NEED_DATA simply repeats the call, and OCI_NO_DATA is
// taken as a finished describe.
void TOCIStatement::Describe(TOCIService *service)
{
    m_service = service;
    for (;;) {
        const sword status = OCIApi().OCIStmtExecute(service->ociSvc(), ociStmt(), errorHandle(), 0,
                                                     0, nullptr, nullptr, OCI_DESCRIBE_ONLY);
        if (status == OCI_STILL_EXECUTING) {
            service->Yield();
            continue;
        }
        if (status == OCI_NEED_DATA)
            continue;
        if (status != OCI_NO_DATA) {
            try {
                Check("OCIStmtExecute", status);
            } catch (EOCINativeError &e) {
                noteParseErrorOffset(e);
                throw;
            }
        }
        return;
    }
}

// Older clients than 8.1 are skipped; the statement's attribute is read when the error handle's
// read fails or gives 0, and whatever offset results, 0 included, goes on the error.
void TOCIStatement::noteParseErrorOffset(EOCINativeError &e)
{
    if (OCIClientVersion() < kOCIVersion81)
        return;
    // The error handle carries where in the text the server found the fault; some
    // clients keep it on the statement only.
    ub2 offset = 0;
    OCIError *err = errorHandle();
    if (OCIApi().OCIAttrGet(err, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                            err) != OCI_SUCCESS ||
        offset == 0)
        OCIApi().OCIAttrGet(handle(), OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                            err);
    e.setParseErrorOffset(offset);
}

// call returns one OCI status; NEED_DATA serves a piece and repeats, and OCI_NO_DATA goes to Check
// only when exact. The final pieceStep stores the last out piece and clears the current one.
template <typename Call> void TOCIStatement::runLoop(Call call, bool exact)
{
    try {
        for (;;) {
            const sword status = call();
            if (status == OCI_STILL_EXECUTING) {
                if (m_service)
                    m_service->Yield();
                continue;
            }
            if (status == OCI_NEED_DATA) {
                pieceStep(status);
                continue;
            }
            if (status == OCI_NO_DATA && exact)
                Check("OCIStmtExecute", status);
            if (status != OCI_NO_DATA)
                Check("OCIStmtExecute", status);
            pieceStep(status);
            break;
        }
    } catch (EOCINativeError &e) {
        noteParseErrorOffset(e);
        // With piecewise variables a call may be left mid-transfer, so the service is broken and
        // reset before the error travels on.
        if (!m_piecewise.isEmpty() && m_service) {
            m_service->Break(false);
            m_service->Reset(false);
        }
        m_piece = PieceState();
        throw;
    } catch (...) {
        if (!m_piecewise.isEmpty() && m_service) {
            m_service->Break(false);
            m_service->Reset(false);
        }
        m_piece = PieceState();
        throw;
    }
}

void TOCIStatement::Execute(TOCIService *service, int iterations, int rowOffset, bool exact,
                            bool commitOnSuccess, bool scrollable)
{
    // For example exact and commitOnSuccess give OCI_EXACT_FETCH | OCI_COMMIT_ON_SUCCESS.
    const ub4 mode = (exact ? OCI_EXACT_FETCH : 0) | (commitOnSuccess ? OCI_COMMIT_ON_SUCCESS : 0) |
                     (scrollable ? OCI_STMT_SCROLLABLE_READONLY : 0);
    // Zero or negative iterations run once from the first row; a negative offset alone is clipped
    // to 0.
    if (iterations <= 0) {
        iterations = 1;
        rowOffset = 0;
    }
    if (rowOffset < 0)
        rowOffset = 0;
    m_service = service;
    if (service)
        service->Reassert();
    m_rowsProcessed = 0;
    m_endOfData = false;
    m_piece = PieceState();
    if (TOCIError *e = errorObject())
        e->ClearWarning();
    OCIError *err = errorHandle();
    // Whoever watches the connection learns of the statement, whether it worked or not
    // (a failed statement may still have begun or ended a transaction).
    auto executed = [this, service] {
        if (!service || !service->afterExecute || m_adopted)
            return;
        try {
            int type = 0;
            ub2 value = 0;
            if (OCIApi().OCIAttrGet(handle(), OCI_HTYPE_STMT, &value, nullptr, OCI_ATTR_STMT_TYPE,
                                    errorHandle()) == OCI_SUCCESS)
                type = value;
            service->afterExecute(type);
        } catch (...) {
        }
    };
    try {
        runLoop(
            [&]() -> sword {
                // An adopted cursor is already executed, so its rows are fetched instead.
                if (m_adopted)
                    return OCIApi().OCIStmtFetch(ociStmt(), err, ub4(iterations), OCI_FETCH_NEXT,
                                                 OCI_DEFAULT);
                return OCIApi().OCIStmtExecute(service->ociSvc(), ociStmt(), err, ub4(iterations),
                                               ub4(rowOffset), nullptr, nullptr, mode);
            },
            exact);
    } catch (...) {
        executed();
        throw;
    }
    executed();
    // Only a SELECT whose first batch is short reaches end of data here: 10 iterations returning 7
    // rows mark it, 10 rows do not.
    m_rowsProcessed = int(RowCount());
    m_lastBatchShort = m_rowsProcessed != iterations && StatementType() == OCI_STMT_SELECT;
    if (m_lastBatchShort)
        m_endOfData = true;
}

void TOCIStatement::Fetch(int rows)
{
    // RowCount is cumulative over the cursor, so the rows of this call are the difference: before
    // 100, after 130 with rows 50 gives 30, a short batch and thus end of data.
    const ub4 before = RowCount();
    m_piece = PieceState();
    if (TOCIError *e = errorObject())
        e->ClearWarning();
    OCIError *err = errorHandle();
    runLoop(
        [&]() -> sword {
            return OCIApi().OCIStmtFetch(ociStmt(), err, ub4(rows), OCI_FETCH_NEXT, OCI_DEFAULT);
        },
        false);
    m_rowsProcessed = int(RowCount() - before);
    m_lastBatchShort = m_rowsProcessed != rows;
    if (m_lastBatchShort)
        m_endOfData = true;
}

void TOCIStatement::CancelFetch()
{
    // Fetching zero rows ends the cursor on the server side.
    Check("OCIStmtFetch",
          OCIApi().OCIStmtFetch(ociStmt(), errorHandle(), 0, OCI_FETCH_NEXT, OCI_DEFAULT));
    m_endOfData = true;
}

// First stores what the previous piece brought for out-direction binds: later pieces are appended,
// a first piece with indicator -1 sets null, otherwise it starts the value.
void TOCIStatement::pieceStep(sword status)
{
    PieceState &p = m_piece;
    if (p.variable && p.direction != OCI_PARAM_IN) {
        const int index = int(p.iteration);
        if (p.piece > OCI_FIRST_PIECE)
            p.variable->AppendPiece(index, pieceBuffer(), int(p.length));
        else if (p.indicator == -1)
            p.variable->SetNull(index, true);
        else
            p.variable->StorePiece(index, pieceBuffer(), int(p.length));
    }
    if (status != OCI_NEED_DATA) {
        p.variable = nullptr;
        p.handle = nullptr;
        return;
    }
    void *h = nullptr;
    ub4 htype = 0, iteration = 0, index = 0;
    ub1 direction = 0, piece = 0;
    Check("OCIStmtGetPieceInfo",
          OCIApi().OCIStmtGetPieceInfo(ociStmt(), errorHandle(), &h, &htype, &direction, &iteration,
                                       &index, &piece));
    // A handle that is bound but not piecewise leads to OCIDBError(115), one not bound here at all
    // to OCIDBError(114), and a piecewise entry that is no longer out of record also to 115.
    if (h != p.handle || !p.variable) {
        TOCIVariable *found = nullptr;
        for (TOCIVariable *v : m_piecewise)
            if (v->handle() == h)
                found = v;
        if (!found) {
            for (TOCIVariable *v : m_bound)
                if (v->handle() == h)
                    OCIDBError(115);
            OCIDBError(114);
        }
        if (!found->outOfRecord())
            OCIDBError(115);
        p.variable = found;
        p.handle = h;
    }
    p.iteration = iteration;
    p.piece = piece;
    p.direction = direction;
    p.indicator = 0;
    p.returnCode = 0;
    // 8.1.6 and later clients add the iteration to these pointers themselves.
    const std::uintptr_t shift = OCIClientVersion() > kOCIVersion816 ? iteration * 2 : 0;
    void *ind = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(&p.indicator) - shift);
    ub2 *rc = reinterpret_cast<ub2 *>(reinterpret_cast<std::uintptr_t>(&p.returnCode) - shift);
    // The whole buffer is offered and OCI writes the piece's length back into p.length, which the
    // next pieceStep uses to store it.
    if (direction == OCI_PARAM_OUT) {
        char *buffer = pieceBuffer();
        p.length = ub4(m_pieceBufferSize);
        Check("OCIStmtSetPieceInfo", OCIApi().OCIStmtSetPieceInfo(h, htype, errorHandle(), buffer,
                                                                  &p.length, piece, ind, rc));
    } else {
        // In-direction values go as a single last piece; a null sends indicator -1 with length 0.
        void *value = nullptr;
        int length = 0;
        const bool notNull = p.variable->GetDataPointer(int(iteration), value, length);
        p.indicator = notNull ? 1 : -1;
        p.length = ub4(notNull ? length : 0);
        if (shift)
            *reinterpret_cast<sb2 *>(reinterpret_cast<std::uintptr_t>(ind) + shift) = p.indicator;
        Check("OCIStmtSetPieceInfo",
              OCIApi().OCIStmtSetPieceInfo(h, htype, errorHandle(), value, &p.length,
                                           OCI_LAST_PIECE, ind, rc));
    }
}

// The own buffer is allocated on first use with at least one byte; the shared one registers this
// statement once and grows by realloc when smaller than needed, but never shrinks.
char *TOCIStatement::pieceBuffer()
{
    if (m_ownPieceBuffer) {
        if (!m_ownBuffer) {
            m_ownBuffer = static_cast<char *>(std::malloc(size_t(qMax(m_pieceBufferSize, 1))));
            if (!m_ownBuffer)
                throw std::bad_alloc();
        }
        return m_ownBuffer;
    }
    if (!m_usesShared) {
        ++g_sharedPiece.users;
        m_usesShared = true;
    }
    if (g_sharedPiece.size < m_pieceBufferSize || !g_sharedPiece.data) {
        char *p = static_cast<char *>(
            std::realloc(g_sharedPiece.data, size_t(qMax(m_pieceBufferSize, 1))));
        if (!p)
            throw std::bad_alloc();
        g_sharedPiece.data = p;
        g_sharedPiece.size = qMax(m_pieceBufferSize, g_sharedPiece.size);
    }
    return g_sharedPiece.data;
}

// Drops the own buffer and this statement's share; the shared buffer is freed only when its user
// count reaches zero.
void TOCIStatement::releasePieceBuffer()
{
    std::free(m_ownBuffer);
    m_ownBuffer = nullptr;
    if (m_usesShared) {
        m_usesShared = false;
        if (--g_sharedPiece.users == 0) {
            std::free(g_sharedPiece.data);
            g_sharedPiece.data = nullptr;
            g_sharedPiece.size = 0;
        }
    }
}

// Releasing first makes the next pieceBuffer allocate with the new size.
void TOCIStatement::setPieceBufferSize(int size)
{
    releasePieceBuffer();
    m_pieceBufferSize = size;
}

// Releasing first makes the next pieceBuffer follow the new choice between own and shared.
void TOCIStatement::setOwnPieceBuffer(bool own)
{
    releasePieceBuffer();
    m_ownPieceBuffer = own;
}

// The shared buffer's user count and size, read straight from the global.
int TOCIStatement::sharedPieceBufferUsers()
{
    return g_sharedPiece.users;
}
int TOCIStatement::sharedPieceBufferSize()
{
    return g_sharedPiece.size;
}

// ---- Descriptors and select items -------------------------------------------------

TOCIDescriptor::TOCIDescriptor(TOCIHandle *owner, ub4 type) : TOCIHandle(owner, type)
{
    // Allocates a new descriptor owned by this object; without an environment a null environment
    // handle is passed.
    void *d = nullptr;
    TOCIEnvironment *env = environment();
    Check("OCIDescriptorAlloc",
          OCIApi().OCIDescriptorAlloc(env ? env->handle() : nullptr, &d, type, 0, nullptr));
    setHandle(d, true);
}

// Wraps an existing descriptor; owns decides whether freeHandle releases it.
TOCIDescriptor::TOCIDescriptor(TOCIHandle *owner, ub4 type, void *descriptor, bool owns)
    : TOCIHandle(owner, type, descriptor)
{
    setHandle(descriptor, owns);
}

TOCIDescriptor::~TOCIDescriptor()
{
    freeHandle();
}

// Starts without a handle; Describe fetches the column's parameter descriptor by its position.
TOCISelectItem::TOCISelectItem(TOCIStatement *statement, int position)
    : TOCIDescriptor(statement, OCI_DTYPE_PARAM, nullptr, false), m_statement(statement),
      m_position(position)
{
}

void TOCISelectItem::Describe()
{
    void *param = nullptr;
    // The descriptor is not owned, so this object never frees it.
    Check("OCIParamGet", OCIApi().OCIParamGet(m_statement->handle(), OCI_HTYPE_STMT, errorHandle(),
                                              &param, ub4(m_position)));
    setHandle(param, false);
}

ub2 TOCISelectItem::DataType()
{
    return GetAttrUB2(OCI_ATTR_DATA_TYPE);
}
int TOCISelectItem::DataSize()
{
    return GetAttrUB2(OCI_ATTR_DATA_SIZE);
}

int TOCISelectItem::Precision()
{
    // One byte for statement columns on some clients, two on others.
    ub2 v = 0;
    GetAttr(OCI_ATTR_PRECISION, &v);
    // A value above 255 keeps only its low byte, so 0x0A0A reads as 10.
    return v > 255 ? v & 0xff : v;
}

int TOCISelectItem::Scale()
{
    // Scale is a signed byte, so negative scales come through as negative ints.
    sb1 v = 0;
    GetAttr(OCI_ATTR_SCALE, &v);
    return v;
}

QString TOCISelectItem::Name()
{
    return QString::fromUtf8(GetAttrString(OCI_ATTR_NAME));
}

TOCIVarDataType TOCISelectItem::MappedType()
{
    const ub2 code = DataType();
    const int size = DataSize();
    // Precision and scale are read only for type code 2; every other code maps with 0 for both.
    const int precision = code == 2 ? Precision() : 0;
    const int scale = code == 2 ? Scale() : 0;
    return OCIMapSelectType(code, size, precision, scale, flags);
}

int TOCISelectItem::MappedSize()
{
    const TOCIVarDataType type = MappedType();
    switch (type) {
    case otString: {
        const ub2 code = DataType();
        // Timestamp and interval columns travel as text, so their size is raised to at least
        // kOCIDateTimeTextSize.
        if (code == OCI_TYPECODE_TIMESTAMP_INTERNAL || code == OCI_TYPECODE_TIMESTAMP_TZ_INTERNAL ||
            code == OCI_TYPECODE_TIMESTAMP_LTZ_INTERNAL ||
            code == OCI_TYPECODE_INTERVAL_YM_INTERNAL ||
            code == OCI_TYPECODE_INTERVAL_DS_INTERNAL || code == 189 || code == 190)
            return qMax(DataSize(), kOCIDateTimeTextSize);
        return DataSize();
    }
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
        return DataSize();
    case otNumber:
        // Some servers report 22 (the internal width) for NUMBER, but its text
        // form can be as long as the type's default size.
        return qMax(int(GetAttrUB2(OCI_ATTR_DISP_SIZE)), OCIDefaultDataSize(otNumber));
    default:
        // Types without a default size get 0, never a negative size.
        return qMax(OCIDefaultDataSize(type), 0);
    }
}

bool TOCISelectItem::Nullable()
{
    // With EnableRequired off every column counts as nullable, so no field is marked required.
    if (!flags.EnableRequired)
        return true;
    ub1 v = 0;
    GetAttr(OCI_ATTR_IS_NULL, &v);
    return v != 0;
}
