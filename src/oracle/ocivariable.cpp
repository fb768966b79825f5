/*
 * Holds the values of one bind or define variable of an OCI statement in one malloc'd buffer: a
 * header, then per-element indicator, length, return-code and handle-ownership arrays, then the
 * fixed-size elements. Values enter through SetData, setValue and the piece methods, and leave
 * through GetData, value and text, which convert between the element layout and the caller's raw,
 * field or day-count forms. BindOrDefine passes the buffer's addresses to OCI. Setters that change
 * the buffer's shape release it, so the next MakeReady rebuilds it. Out-of-record elements hold a
 * heap slot rather than inline data; handle elements hold OCI handles or descriptors, which
 * freeElement releases only when the variable owns them.
 */
#include "oracle/ocistmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qsizetype align8(qsizetype n)
{
    // Rounds up to the next multiple of 8, e.g. 61 gives (61 + 7) & ~7 = 64, so the element area
    // after the per-element arrays starts 8-aligned.
    return (n + 7) & ~qsizetype(7);
}

bool isTextType(TOCIVarDataType t)
{
    // The types whose element holds character or byte data, so that its length comes from the
    // lengths array, or from the data size for otChar.
    switch (t) {
    case otNumber:
    case otString:
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
    case otROWID:
        return true;
    default:
        return false;
    }
}

// Trailing BEL, LF, CR and blanks are not part of a value.
int trimmedLength(const char *p, int len)
{
    // Scans back from the end, e.g. "AB \r\n" with len 5 gives 2; a value made only of such
    // characters gives 0, which callers may then treat as null.
    while (len > 0) {
        const char c = p[len - 1];
        if (c != 7 && c != 10 && c != 13 && c != ' ')
            break;
        --len;
    }
    return len;
}

} // namespace

// ---- TOCIVariable -----------------------------------------------------------------

TOCIVariable::TOCIVariable(TOCIStatement *statement)
    : TOCIHandle(statement, OCI_HTYPE_DEFINE), m_statement(statement)
{
    // Registers with the statement so that it knows its attached variables; the destructor and
    // setStatement undo this.
    if (statement)
        statement->m_attached.append(this);
}

TOCIVariable::~TOCIVariable()
{
    // Unbinding comes before deregistering and freeing, so the statement no longer refers to the
    // buffer when it is released.
    Unbind();
    if (m_statement)
        m_statement->m_attached.removeAll(this);
    releaseOwnedBuffer();
}

void TOCIVariable::setStatement(TOCIStatement *statement)
{
    // Re-attaching to the same statement must keep the existing bind or define handle.
    if (statement == m_statement)
        return;
    // The old bind or define belongs to the old statement's handle, so it is dropped before the
    // switch.
    Unbind();
    if (m_statement)
        m_statement->m_attached.removeAll(this);
    m_statement = statement;
    setOwner(statement);
    if (statement)
        statement->m_attached.append(this);
}

void TOCIVariable::setDataType(TOCIVarDataType type)
{
    m_dataType = type;
    // The default size applies only when the type has one (size >= 0). Otherwise long strings get
    // 4000, and any other variable keeps its previous size.
    m_externalType = OCIExternalType(type);
    const int size = OCIDefaultDataSize(type);
    if (size >= 0)
        m_dataSize = size;
    else if (m_longStrings)
        m_dataSize = 4000;
}

void TOCIVariable::setDataSize(int size)
{
    // The buffer layout depends on the data size, so a changed size drops an owned buffer and
    // MakeReady rebuilds it on next use.
    if (size == m_dataSize)
        return;
    releaseOwnedBuffer();
    m_dataSize = size;
}

void TOCIVariable::setArrayLength(int length)
{
    // The array length sets the size of every per-element array, so a change needs a new buffer.
    if (length == m_arrayLength)
        return;
    releaseOwnedBuffer();
    m_arrayLength = length;
}

void TOCIVariable::setInRecordLimit(int limit)
{
    // The in-record limit can move the variable between inline data and heap slots, which changes
    // the element layout.
    if (limit == m_inRecordLimit)
        return;
    releaseOwnedBuffer();
    m_inRecordLimit = limit;
}

qsizetype TOCIVariable::bufferSize(int n, int e)
{
    // n elements cost 7 bytes of bookkeeping each (2 indicator, 2 length, 2 return code, 1
    // ownership), padded to 8, plus n data elements of e bytes.
    return align8(qsizetype(sizeof(TOCIBufferHeader)) + qsizetype(n) * 7) + qsizetype(n) * e;
}

void TOCIVariable::validateLayout() const
{
    // Runs before any buffer is built, so a bad type or size fails before memory is allocated.
    if (m_externalType == 0)
        throw EOCIDBError(QStringLiteral("変数 %1 にセットした値 %2 が無効です。")
                              .arg(m_name)
                              .arg(m_externalType));
    if (m_dataSize < 0)
        throw EOCIDBError(QStringLiteral("列サイズが無効です。"));
    // A zero size is allowed only where the value has no fixed inline width: number, string, char
    // and long types.
    if (m_dataSize == 0 && m_dataType != otNumber && m_dataType != otString &&
        m_dataType != otChar && !OCIIsLongType(m_dataType))
        throw EOCIDBError(QStringLiteral("列サイズが無効です。"));
    if (m_arrayLength <= 0)
        OCIDBError(106);
}

void TOCIVariable::InitBuffer(char *buffer)
{
    validateLayout();
    const int n = m_arrayLength;
    // Lays the arrays out in the order bufferSize counts them; the ownership bytes come last, so
    // the data area begins at the aligned offset.
    auto *h = reinterpret_cast<TOCIBufferHeader *>(buffer);
    char *p = buffer + sizeof(TOCIBufferHeader);
    h->indicators = reinterpret_cast<sb2 *>(p);
    p += n * 2;
    h->lengths = reinterpret_cast<ub2 *>(p);
    p += n * 2;
    h->returnCodes = reinterpret_cast<ub2 *>(p);
    p += n * 2;
    h->handleOwned = reinterpret_cast<ub1 *>(p);
    h->data = buffer + align8(qsizetype(sizeof(TOCIBufferHeader)) + qsizetype(n) * 7);
    // Zeroed data leaves handle slots null and slot pointers empty before initElements runs, so a
    // later freeElement never frees garbage.
    std::memset(h->data, 0, size_t(qsizetype(n) * elementSize()));
    initElements(buffer);
}

void TOCIVariable::initElements(char *buffer)
{
    // header() and element() work on m_buffer, so it points at the given buffer for the loop and
    // is restored afterwards.
    char *saved = m_buffer;
    m_buffer = buffer;
    TOCIBufferHeader *h = header();
    for (int i = 0; i < m_arrayLength; ++i) {
        // Every element starts null with the full data size as its length, and any handle in it
        // counts as owned by the variable.
        h->indicators[i] = -1;
        h->lengths[i] = ub2(m_dataSize);
        h->returnCodes[i] = 0;
        h->handleOwned[i] = 1;
    }
    if (OCIIsHandleType(m_dataType)) {
        TOCIEnvironment *env = environment();
        const ub4 dtype =
            (m_dataType == otCFile || m_dataType == otBFile) ? OCI_DTYPE_FILE : OCI_DTYPE_LOB;
        for (int i = 0; i < m_arrayLength; ++i) {
            void *handle = nullptr;
            // Cursor and nested-set elements get a fresh statement handle and are marked non-null;
            // files get a file descriptor and LOBs a LOB locator, which stay null until read.
            if (m_dataType == otCursor || m_dataType == otNestedDataSet) {
                Check("OCIHandleAlloc",
                      OCIApi().OCIHandleAlloc(env->handle(), &handle, OCI_HTYPE_STMT, 0, nullptr));
                h->indicators[i] = 0;
            } else {
                Check("OCIDescriptorAlloc",
                      OCIApi().OCIDescriptorAlloc(env->handle(), &handle, dtype, 0, nullptr));
            }
            std::memcpy(element(i), &handle, sizeof handle);
        }
    }
    m_buffer = saved;
}

void TOCIVariable::freeElement(char *buffer, int index)
{
    auto *h = reinterpret_cast<TOCIBufferHeader *>(buffer);
    char *e = h->data + qsizetype(index) * elementSize();
    // Out-of-record elements own a heap copy of their value; it is freed and the slot emptied so
    // that SetData or AppendPiece can refill it.
    if (outOfRecord()) {
        auto *slot = reinterpret_cast<TOCIOutSlot *>(e);
        std::free(slot->data);
        slot->data = nullptr;
        slot->length = 0;
    } else if (OCIIsHandleType(m_dataType) && h->handleOwned[index]) {
        void *handle = nullptr;
        std::memcpy(&handle, e, sizeof handle);
        // Handles are passed to the OCI free calls only while the client library is loaded. The
        // slot is cleared and marked not owned in every case, so a second call does nothing.
        if (handle && OCIClient().loaded) {
            if (m_dataType == otCursor || m_dataType == otNestedDataSet)
                OCIApi().OCIHandleFree(handle, OCI_HTYPE_STMT);
            else
                OCIApi().OCIDescriptorFree(handle, (m_dataType == otCFile || m_dataType == otBFile)
                                                       ? OCI_DTYPE_FILE
                                                       : OCI_DTYPE_LOB);
        }
        std::memset(e, 0, sizeof handle);
        h->handleOwned[index] = 0;
    }
}

void TOCIVariable::FreeBuffer(char *buffer)
{
    if (!buffer)
        return;
    // Only heap slots and handles hold resources per element; plain inline values need no
    // per-element cleanup.
    if (outOfRecord() || OCIIsHandleType(m_dataType))
        for (int i = 0; i < m_arrayLength; ++i)
            freeElement(buffer, i);
}

void TOCIVariable::releaseOwnedBuffer()
{
    // Only a buffer this variable allocated is freed. A buffer in any other state is just dropped
    // from the variable.
    if (m_bufferState == bsOwned) {
        FreeBuffer(m_buffer);
        std::free(m_buffer);
        // A new buffer may come back at the same address: bind it again anyway.
        m_lastBound = nullptr;
    }
    m_buffer = nullptr;
    m_bufferState = bsNone;
}

void TOCIVariable::MakeReady()
{
    // A buffer that already exists is kept as it is; the shape setters clear m_buffer when it has
    // to change.
    if (m_buffer)
        return;
    validateLayout();
    // malloc gives 16-byte alignment, enough for doubles and 64-bit integers.
    char *p = static_cast<char *>(std::malloc(size_t(bufferSize())));
    if (!p)
        throw std::bad_alloc();
    // If element setup throws (for instance a failed handle allocation), the raw memory is
    // returned before rethrowing, so m_buffer stays null.
    try {
        InitBuffer(p);
    } catch (...) {
        std::free(p);
        throw;
    }
    m_buffer = p;
    m_bufferState = bsOwned;
}

void TOCIVariable::checkIndexSlow(int index)
{
    // Checks the array length before the index, so that an empty array reports its own error
    // rather than an index error.
    if (m_arrayLength <= 0)
        OCIDBError(106);
    if (index < 0 || index >= m_arrayLength)
        OCIDBError(104);
    // Any checked access also creates the buffer, so reads and writes need no explicit MakeReady.
    MakeReady();
}

void TOCIVariable::BindOrDefine()
{
    if (!m_statement)
        OCIDBError(112);
    MakeReady();
    ub2 external = m_externalType;
    sb4 size = m_dataSize;
    const bool ofr = outOfRecord();
    // Long types with size 0 are bound with the largest sb4 size. A sized in-record long is read
    // as plain CHR or BIN data of that size. An out-of-record long keeps its external type with
    // its own size.
    if (OCIIsLongType(m_dataType)) {
        if (m_dataSize == 0)
            size = 2147483647;
        else if (!ofr)
            external = m_dataType == otLong ? SQLT_CHR : SQLT_BIN;
        else
            size = m_dataSize;
    }
    TOCIBufferHeader *h = header();
    OCIError *err = errorHandle();
    // A define passes the buffer's arrays to OCIDefineByPos. Out-of-record defines pass no buffer
    // and fetch dynamically, filling the slots through pieces.
    if (m_kind == odDefine) {
        // A define over the same memory with the same type stays as it is (a forward-only
        // cursor fetches every block into the same buffer).
        if (!ofr && handle() && m_lastBound == m_buffer && m_lastExternal == external &&
            m_lastSize == size) {
            m_statement->addBound(this);
            return;
        }
        OCIDefine *define = static_cast<OCIDefine *>(handle());
        sword status;
        // OCI_DYNAMIC_FETCH with null value and indicator pointers makes OCI ask for the data at
        // fetch time instead of writing into the element area.
        if (ofr)
            status = OCIApi().OCIDefineByPos(m_statement->ociStmt(), &define, err, ub4(m_position),
                                             nullptr, size, external, nullptr, nullptr, nullptr,
                                             OCI_DYNAMIC_FETCH);
        else
            status = OCIApi().OCIDefineByPos(m_statement->ociStmt(), &define, err, ub4(m_position),
                                             h->data, size, external, h->indicators, h->lengths,
                                             h->returnCodes, OCI_DEFAULT);
        Check("OCIDefineByPos", status);
        setHandle(define, false);
        setHandleType(OCI_HTYPE_DEFINE);
        // An out-of-record define stores no address, so it is defined again on each call.
        m_lastBound = ofr ? nullptr : m_buffer;
        m_lastExternal = external;
        m_lastSize = size;
    } else {
        if (m_kind > odRet)
            OCIDBError(113);
        // A bind stays valid until the buffer moves; after Unbind or a buffer release, m_lastBound
        // is null and the bind is made again.
        if (!handle() || m_lastBound != m_buffer) {
            ub4 maxArray = 0;
            ub4 *current = nullptr;
            // PL/SQL table binds pass the array size and the actual element count only for
            // anonymous blocks (BEGIN or DECLARE); otherwise the element count stays unbound.
            if (m_plsqlTable) {
                const ub2 type = m_statement->StatementType();
                if (type == OCI_STMT_BEGIN || type == OCI_STMT_DECLARE) {
                    maxArray = ub4(m_arrayLength);
                    current = &m_elementCount;
                }
            }
            OCIBind *bind = static_cast<OCIBind *>(handle());
            void *value = ofr ? nullptr : h->data;
            sb2 *ind = ofr ? nullptr : h->indicators;
            ub2 *len = ofr ? nullptr : h->lengths;
            ub2 *rc = ofr ? nullptr : h->returnCodes;
            // Out-of-record binds pass no buffer and use OCI_DATA_AT_EXEC, so the data is supplied
            // at execute time.
            const ub4 mode = ofr ? OCI_DATA_AT_EXEC : OCI_DEFAULT;
            sword status;
            // A nonzero position binds by position; position 0 means the bind is by name.
            if (m_position != 0) {
                status = OCIApi().OCIBindByPos(m_statement->ociStmt(), &bind, err, ub4(m_position),
                                               value, size, external, ind, len, rc, maxArray,
                                               current, mode);
            } else {
                QByteArray name = m_name.toUtf8();
                // A case-sensitive name is quoted, e.g. ":Emp" becomes :"Emp", but only for client
                // versions after 8.1.6.
                if (m_caseSensitive && OCIClientVersion() > kOCIVersion816)
                    name = ":\"" + (name.startsWith(':') ? name.mid(1) : name) + "\"";
                status = OCIApi().OCIBindByName(m_statement->ociStmt(), &bind, err,
                                                reinterpret_cast<const OraText *>(name.constData()),
                                                sb4(name.size()), value, size, external, ind, len,
                                                rc, maxArray, current, mode);
            }
            Check(m_position != 0 ? "OCIBindByPos" : "OCIBindByName", status);
            setHandle(bind, false);
            setHandleType(OCI_HTYPE_BIND);
            m_lastBound = m_buffer;
        }
    }
    // Both paths report the variable to the statement as bound, including when the existing define
    // was reused.
    m_statement->addBound(this);
}

void TOCIVariable::Unbind()
{
    // The statement forgets the variable and the handle and last-bound address are dropped, so the
    // next BindOrDefine starts from scratch.
    if (m_statement)
        m_statement->removeVariable(this);
    setHandle(nullptr, false);
    m_lastBound = nullptr;
}

bool TOCIVariable::GetData(int index, void *destination, int conversion, int &length)
{
    // Returns false for null and sets length to the byte count written, or that would be written
    // when destination is null; value() relies on the null-destination call to learn the size.
    checkIndex(index);
    TOCIBufferHeader *h = header();
    char *e = element(index);
    length = 0;
    // For LOBs the indicator is recomputed from the locator: an uninitialised or missing locator
    // counts as null whatever the stored indicator said.
    if (OCIIsLobType(m_dataType)) {
        void *loc = nullptr;
        std::memcpy(&loc, e, sizeof loc);
        boolean init = 0;
        TOCIEnvironment *env = environment();
        if (loc)
            Check("OCILobLocatorIsInit",
                  OCIApi().OCILobLocatorIsInit(static_cast<OCIEnv *>(env->handle()), errorHandle(),
                                               static_cast<OCILobLocator *>(loc), &init));
        h->indicators[index] = init ? 0 : -1;
        if (!init)
            return false;
    } else if (!OCIIsHandleType(m_dataType) && h->indicators[index] == -1) {
        return false;
    }
    switch (m_dataType) {
    case otSmallInt: {
        // Small integers are stored as 32-bit values, so they are narrowed back to 16 bits on the
        // way out.
        qint32 v;
        std::memcpy(&v, e, 4);
        const qint16 s = qint16(v);
        if (destination)
            std::memcpy(destination, &s, 2);
        length = 2;
        return true;
    }
    case otInteger:
        if (destination)
            std::memcpy(destination, e, 4);
        length = 4;
        return true;
    case otFloat:
        if (destination)
            std::memcpy(destination, e, 8);
        length = 8;
        return true;
    case otBCD: {
        double d;
        std::memcpy(&d, e, 8);
        if (conversion == cvRaw) {
            if (destination)
                std::memcpy(destination, &d, 8);
        } else {
            // Non-raw reads give a fixed-point count of ten-thousandths, e.g. 12.345 becomes
            // 123450.
            const qint64 scaled = std::llround(d * 10000.0);
            if (destination)
                std::memcpy(destination, &scaled, 8);
        }
        length = 8;
        return true;
    }
    case otDateTime: {
        const ub1 *d = reinterpret_cast<const ub1 *>(e);
        if (conversion == cvRaw) {
            if (destination)
                std::memcpy(destination, d, 7);
            length = 7;
            return true;
        }
        const QDateTime dt = OCIDateAdapter::fromOCIDate(d);
        // Field conversion gives milliseconds and other conversions give a day count; an invalid
        // date gives 0 as a day count.
        const double v = conversion == cvField ? OCIDateAdapter::toFieldMSecs(dt)
                         : dt.isValid()        ? OCIDateAdapter::toDayCount(dt)
                                               : 0.0;
        if (destination)
            std::memcpy(destination, &v, 8);
        length = 8;
        return true;
    }
    case otNumber:
    case otString:
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
    case otROWID: {
        const char *p;
        int len;
        if (outOfRecord()) {
            const auto *slot = reinterpret_cast<const TOCIOutSlot *>(e);
            p = slot->data;
            len = int(slot->length);
        } else {
            p = e;
            // otChar always reads its full declared width, because SetData pads it with blanks.
            len = m_dataType == otChar ? m_dataSize : int(h->lengths[index]);
        }
        // Numbers are always trimmed; strings, chars and longs only when trimming is on. Raw data
        // and row ids keep every byte.
        if (m_dataType == otNumber ||
            (m_trimStrings &&
             (m_dataType == otString || m_dataType == otChar || m_dataType == otLong)))
            len = trimmedLength(p, len);
        if (len == 0 && m_emptyIsNull)
            return false;
        char *out = static_cast<char *>(destination);
        int offset = 0;
        // Raw data in field form gets a 2-byte length prefix, so the destination needs len + 2
        // bytes.
        if (m_dataType == otRaw && conversion == cvField) {
            const ub2 l = ub2(len);
            if (out)
                std::memcpy(out, &l, 2);
            offset = 2;
        }
        if (out && len)
            std::memcpy(out + offset, p, size_t(len));
        length = offset + len;
        // If trimming shortened a char value, it is padded back to the declared width in the
        // output.
        if (m_dataType == otChar && len < m_dataSize) {
            if (out)
                std::memset(out + offset + len, ' ', size_t(m_dataSize - len));
            length = offset + m_dataSize;
        }
        return true;
    }
    case otCursor:
    case otNestedDataSet:
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile:
        if (destination)
            std::memcpy(destination, e, sizeof(void *));
        length = int(sizeof(void *));
        return true;
    default:
        OCIDBError(108);
    }
}

bool TOCIVariable::GetDataPointer(int index, void *&pointer, int &length)
{
    // Gives the element in place, with no copy, trim or conversion; for out-of-record elements it
    // is the slot's heap data.
    checkIndex(index);
    TOCIBufferHeader *h = header();
    char *e = element(index);
    pointer = e;
    length = 0;
    if (!OCIIsHandleType(m_dataType) && h->indicators[index] == -1)
        return false;
    if (outOfRecord()) {
        auto *slot = reinterpret_cast<TOCIOutSlot *>(e);
        pointer = slot->data;
        length = int(slot->length);
    } else if (isTextType(m_dataType)) {
        length = m_dataType == otChar ? m_dataSize : int(h->lengths[index]);
    } else {
        length = int(h->lengths[index]);
    }
    return true;
}

void TOCIVariable::SetNull(int index, bool flag)
{
    checkIndex(index);
    if (flag) {
        // Making an out-of-record element null also frees its heap copy; an inline value stays in
        // the buffer behind the null indicator.
        if (outOfRecord())
            freeElement(m_buffer, index);
        header()->indicators[index] = -1;
    } else {
        header()->indicators[index] = 0;
    }
}

bool TOCIVariable::IsNull(int index)
{
    int length = 0;
    // Reads through GetData with no destination, so a LOB's null state comes from its locator and
    // a value that trims to empty counts as null when m_emptyIsNull is set.
    return !GetData(index, nullptr, cvRaw, length);
}

void TOCIVariable::SetExternalHandle(int index, void *handle)
{
    checkIndex(index);
    // An owned handle is released first. The caller's handle is marked not owned, so the variable
    // never frees it, and a null handle makes the element null.
    freeElement(m_buffer, index);
    std::memcpy(element(index), &handle, sizeof handle);
    header()->handleOwned[index] = 0;
    header()->indicators[index] = handle ? 0 : -1;
}

void *TOCIVariable::HandleValue(int index)
{
    checkIndex(index);
    // Only handle-typed variables have a handle to return.
    if (!OCIIsHandleType(m_dataType))
        OCIDBError(108);
    void *handle = nullptr;
    std::memcpy(&handle, element(index), sizeof handle);
    return handle;
}

void TOCIVariable::SetData(int index, const void *source, int conversion, int length)
{
    checkIndex(index);
    TOCIBufferHeader *h = header();
    char *e = element(index);
    // Any previous heap copy is dropped up front, so both the null path and a new value start from
    // an empty slot.
    if (outOfRecord())
        freeElement(m_buffer, index);
    if (!source) {
        h->indicators[index] = -1;
        return;
    }
    switch (m_dataType) {
    case otSmallInt: {
        qint16 s;
        std::memcpy(&s, source, 2);
        // Widened to 32 bits to match GetData, which reads small integers as 4 bytes.
        const qint32 v = s;
        std::memcpy(e, &v, 4);
        h->lengths[index] = 4;
        break;
    }
    case otInteger:
        std::memcpy(e, source, 4);
        h->lengths[index] = 4;
        break;
    case otFloat:
        std::memcpy(e, source, 8);
        h->lengths[index] = 8;
        break;
    case otBCD: {
        double d;
        if (conversion == cvRaw) {
            std::memcpy(&d, source, 8);
        } else {
            qint64 scaled;
            std::memcpy(&scaled, source, 8);
            // The reverse of GetData's scaling: 123450 ten-thousandths becomes 12.345.
            d = double(scaled) / 10000.0;
        }
        std::memcpy(e, &d, 8);
        h->lengths[index] = 8;
        break;
    }
    case otDateTime: {
        if (conversion == cvRaw) {
            std::memcpy(e, source, 7);
        } else {
            double v;
            std::memcpy(&v, source, 8);
            const QDateTime dt = conversion == cvField ? OCIDateAdapter::fromFieldMSecs(v)
                                                       : OCIDateAdapter::fromDayCount(v);
            ub1 d[7] = {0, 0, 0, 0, 0, 0, 0};
            // A date the adapter cannot express leaves the element null rather than writing
            // partial bytes.
            if (!OCIDateAdapter::toOCIDate(dt, d)) {
                h->indicators[index] = -1;
                return;
            }
            std::memcpy(e, d, 7);
        }
        h->lengths[index] = 7;
        break;
    }
    case otNumber:
    case otString:
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
    case otROWID: {
        const char *p = static_cast<const char *>(source);
        int len = length;
        // Field-form raw input starts with a 2-byte length. The given length limits it, e.g.
        // length 10 with prefix 5 gives 5, and a negative length trusts the prefix.
        if (m_dataType == otRaw && conversion == cvField) {
            ub2 l;
            std::memcpy(&l, p, 2);
            p += 2;
            if (len < 0)
                len = l;
            else
                len = qMax(0, qMin(len - 2, int(l)));
        } else if (len < 0) {
            // A negative length for other types means a NUL-terminated source.
            len = int(std::strlen(p));
        }
        if (m_dataType == otNumber ||
            (m_trimStrings &&
             (m_dataType == otString || m_dataType == otChar || m_dataType == otLong)))
            len = trimmedLength(p, len);
        if (m_emptyIsNull && len == 0) {
            // With cvTakeOver the slot would own p, so every early exit frees it to keep that
            // ownership rule.
            if (conversion == cvTakeOver && outOfRecord())
                std::free(const_cast<char *>(p));
            h->indicators[index] = -1;
            return;
        }
        // Values longer than the data size are refused, except for long types declared with size
        // 0, which have no limit.
        if (len > m_dataSize && (!OCIIsLongType(m_dataType) || m_dataSize != 0)) {
            if (conversion == cvTakeOver && outOfRecord())
                std::free(const_cast<char *>(p));
            OCIDBError(111);
        }
        if (outOfRecord()) {
            auto *slot = reinterpret_cast<TOCIOutSlot *>(e);
            // cvTakeOver adopts the caller's heap buffer without copying. Other conversions copy
            // into at least one byte, so an empty value still has a non-null pointer.
            if (conversion == cvTakeOver) {
                slot->data = const_cast<char *>(p);
            } else {
                slot->data = static_cast<char *>(std::malloc(size_t(qMax(len, 1))));
                if (!slot->data)
                    throw std::bad_alloc();
                if (len)
                    std::memcpy(slot->data, p, size_t(len));
            }
            slot->length = ub4(len);
            // The lengths array is not used for slots, whose length field holds the real size.
            h->lengths[index] = 0;
        } else {
            // memmove, not memcpy: the source may be this same element, e.g. a value passed back
            // in from GetDataPointer.
            if (len)
                std::memmove(e, p, size_t(len));
            if (m_dataType == otChar) {
                // Char values are stored at full width, e.g. "AB" in a CHAR(5) becomes "AB   "
                // with length 5.
                std::memset(e + len, ' ', size_t(m_dataSize - len));
                len = m_dataSize;
            }
            h->lengths[index] = ub2(len);
        }
        break;
    }
    case otCursor:
    case otNestedDataSet:
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile: {
        void *handle = nullptr;
        std::memcpy(&handle, source, sizeof handle);
        // Handle assignment frees an owned handle first and then holds the new one unowned, so its
        // release stays with whoever supplied it.
        if (h->handleOwned[index])
            freeElement(m_buffer, index);
        std::memcpy(e, &handle, sizeof handle);
        h->handleOwned[index] = 0;
        break;
    }
    default:
        OCIDBError(108);
    }
    h->indicators[index] = 0;
}

void TOCIVariable::AppendPiece(int index, const char *data, int length)
{
    checkIndex(index);
    if (!outOfRecord())
        OCIDBError(108);
    auto *slot = reinterpret_cast<TOCIOutSlot *>(element(index));
    // A null element has its old data discarded before appending, so the first piece after a null
    // starts a new value.
    if (header()->indicators[index] == -1) {
        std::free(slot->data);
        slot->data = nullptr;
        slot->length = 0;
    }
    if (length > 0) {
        // Grows the slot by realloc for each piece; a zero-length piece still makes the element
        // non-null, with empty data.
        char *p =
            static_cast<char *>(std::realloc(slot->data, size_t(slot->length) + size_t(length)));
        if (!p)
            throw std::bad_alloc();
        std::memcpy(p + slot->length, data, size_t(length));
        slot->data = p;
        slot->length += ub4(length);
    }
    header()->indicators[index] = 0;
}

void TOCIVariable::StorePiece(int index, const char *data, int length)
{
    checkIndex(index);
    if (!outOfRecord())
        OCIDBError(108);
    // Frees the slot and marks it null, so that AppendPiece starts from empty: the stored piece
    // replaces the value instead of extending it.
    freeElement(m_buffer, index);
    header()->indicators[index] = -1;
    AppendPiece(index, data, length);
}

void TOCIVariable::CopyElement(char *fromBuffer, int fromIndex, char *toBuffer, int toIndex)
{
    // Copying an element onto itself would free the source first, hence the early return.
    if (fromBuffer == toBuffer && fromIndex == toIndex)
        return;
    auto *from = reinterpret_cast<TOCIBufferHeader *>(fromBuffer);
    auto *to = reinterpret_cast<TOCIBufferHeader *>(toBuffer);
    const int e = elementSize();
    freeElement(toBuffer, toIndex);
    char *src = from->data + qsizetype(fromIndex) * e;
    char *dst = to->data + qsizetype(toIndex) * e;
    to->indicators[toIndex] = from->indicators[fromIndex];
    to->lengths[toIndex] = from->lengths[fromIndex];
    to->returnCodes[toIndex] = from->returnCodes[fromIndex];
    // Slots are deep-copied so both buffers own their own heap data and can be freed
    // independently.
    if (outOfRecord()) {
        const auto *s = reinterpret_cast<const TOCIOutSlot *>(src);
        auto *d = reinterpret_cast<TOCIOutSlot *>(dst);
        d->length = s->length;
        d->data = nullptr;
        if (s->data) {
            d->data = static_cast<char *>(std::malloc(qMax<size_t>(s->length, 1)));
            if (!d->data)
                throw std::bad_alloc();
            std::memcpy(d->data, s->data, s->length);
        }
    } else {
        std::memcpy(dst, src, size_t(e));
        // A copied handle is marked unowned in the destination, so the source keeps its sole
        // ownership and nothing is freed twice.
        if (OCIIsHandleType(m_dataType))
            to->handleOwned[toIndex] = 0;
    }
}

QVariant TOCIVariable::value(int index)
{
    int length = 0;
    switch (m_dataType) {
    case otSmallInt: {
        qint16 v = 0;
        return GetData(index, &v, cvRaw, length) ? QVariant(int(v)) : QVariant();
    }
    case otInteger: {
        qint32 v = 0;
        return GetData(index, &v, cvRaw, length) ? QVariant(v) : QVariant();
    }
    case otFloat:
    case otBCD: {
        double v = 0;
        return GetData(index, &v, cvRaw, length) ? QVariant(v) : QVariant();
    }
    case otDateTime: {
        ub1 d[7];
        if (!GetData(index, d, cvRaw, length))
            return QVariant();
        return QVariant(OCIDateAdapter::fromOCIDate(d));
    }
    case otNumber:
    case otString:
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
    case otROWID: {
        // Two GetData calls: the first gets the trimmed, padded length and the second fills an
        // array of exactly that size.
        if (!GetData(index, nullptr, cvRaw, length))
            return QVariant();
        QByteArray bytes(length, Qt::Uninitialized);
        GetData(index, bytes.data(), cvRaw, length);
        // Raw bytes stay bytes; all other text types are decoded as UTF-8.
        if (m_dataType == otRaw || m_dataType == otLongRaw)
            return QVariant(bytes);
        return QVariant(QString::fromUtf8(bytes));
    }
    default: {
        void *handle = nullptr;
        if (!GetData(index, &handle, cvRaw, length))
            return QVariant();
        // Handles come back as an integer-sized address, the form setValue's default case reads
        // back.
        return QVariant::fromValue(reinterpret_cast<quintptr>(handle));
    }
    }
}

namespace {

// A double that is a decimal of at most three places below 10^12 (most values of
// NUMBER columns), written without the general shortest-text search: the one
// decimal with the fewest places that reads back as the same double is the
// shortest text. Returns the length, 0 when the value needs the general way.
int shortDecimal(double v, char *out)
{
    // Values at or beyond 10^12 in magnitude, and NaN (for which both comparisons fail), go the
    // general way.
    if (!(v > -1e12 && v < 1e12))
        return 0;
    static const double scales[] = {1, 10, 100, 1000};
    // Tries 0 to 3 places. For 12.5, k = 0 rounds to 13, which does not match; k = 1 gives 125,
    // and 125 / 10 reads back as 12.5.
    for (int k = 0; k < 4; ++k) {
        const double scaled = v * scales[k];
        const long long m = std::llround(scaled);
        if (double(m) / scales[k] != v)
            continue;
        // Negative zero rounds to m = 0, which would print as "0" and lose the sign, so it goes
        // the general way.
        if (m == 0 && std::signbit(v))
            return 0; // "-0"
        char digits[24];
        int nd = 0;
        unsigned long long u =
            m < 0 ? 0ULL - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m);
        do {
            digits[nd++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        // Pads with zeros so there is at least one digit before the point: 0.05 gives m = 5 at k =
        // 2, digits "5" padded to "500", printed as "0.05".
        while (nd <= k)
            digits[nd++] = '0'; // a leading "0." before the places
        int len = 0;
        if (m < 0)
            out[len++] = '-';
        for (int i = nd - 1; i >= 0; --i) {
            out[len++] = digits[i];
            // The point goes after the digit just above the k places; for k = 0 no point is
            // written.
            if (i == k && k > 0)
                out[len++] = '.';
        }
        return len;
    }
    return 0;
}

} // namespace

QString TOCIVariable::text(int index, bool *isNull)
{
    // Returns an empty string with *isNull set for null values, so callers can tell null from an
    // empty but present text.
    if (isNull)
        *isNull = true;
    checkIndex(index);
    char *e = element(index);
    switch (m_dataType) {
    case otNumber:
    case otString:
    case otChar:
    case otLong:
    case otROWID: {
        // The element read in place (what GetDataPointer does, without its checks again).
        if (header()->indicators[index] == -1)
            return QString();
        const char *c;
        int len;
        if (outOfRecord()) {
            auto *slot = reinterpret_cast<TOCIOutSlot *>(e);
            c = slot->data;
            len = int(slot->length);
        } else {
            c = e;
            len = m_dataType == otChar ? m_dataSize : int(header()->lengths[index]);
        }
        // Same trimming rule as GetData, since row ids are excluded and raw types never reach this
        // branch.
        if (m_dataType == otNumber || (m_trimStrings && m_dataType != otROWID))
            len = trimmedLength(c, len);
        if (len == 0 && m_emptyIsNull)
            return QString();
        if (isNull)
            *isNull = false;
        // Numbers and row ids are ASCII: no UTF-8 decoding needed.
        QString t = m_dataType == otNumber || m_dataType == otROWID ? QString::fromLatin1(c, len)
                                                                    : QString::fromUtf8(c, len);
        // otChar keeps its padding unless trimming removed it, in which case it is padded back to
        // the declared width.
        if (m_dataType == otChar && t.size() < m_dataSize && m_trimStrings)
            t = t.leftJustified(m_dataSize, QLatin1Char(' '));
        return t;
    }
    case otRaw:
    case otLongRaw: {
        void *p = nullptr;
        int len = 0;
        if (!GetDataPointer(index, p, len))
            return QString();
        if (isNull)
            *isNull = false;
        // Raw values are shown as upper-case hex, two characters per byte, with no copy of the
        // data.
        return QString::fromLatin1(
            QByteArray::fromRawData(static_cast<const char *>(p), len).toHex().toUpper());
    }
    case otDateTime: {
        if (header()->indicators[index] == -1)
            return QString();
        const ub1 *d = reinterpret_cast<const ub1 *>(e);
        // A first byte of 0 is treated as an unset date and reads as null.
        if (d[0] == 0)
            return QString();
        if (isNull)
            *isNull = false;
        // Formatted by hand: this runs once per date of every fetched row.
        const int year = d[0] * 100 + d[1] - 10100;
        if (year < 0 || year > 9999)
            return OCIDateAdapter::fromOCIDate(d).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QChar out[19];
        auto two = [&out](int at, int v) {
            out[at] = QLatin1Char(char('0' + v / 10 % 10));
            out[at + 1] = QLatin1Char(char('0' + v % 10));
        };
        two(0, year / 100);
        two(2, year % 100);
        out[4] = out[7] = QLatin1Char('-');
        two(5, d[2]);
        two(8, d[3]);
        out[10] = QLatin1Char(' ');
        // The hour, minute and second bytes are stored one higher than their values, hence the -
        // 1.
        two(11, d[4] - 1);
        out[13] = out[16] = QLatin1Char(':');
        two(14, d[5] - 1);
        two(17, d[6] - 1);
        return QString(out, 19);
    }
    case otSmallInt:
    case otInteger:
    case otFloat:
    case otBCD: {
        if (header()->indicators[index] == -1)
            return QString();
        if (isNull)
            *isNull = false;
        if (m_dataType == otSmallInt || m_dataType == otInteger) {
            qint32 v;
            std::memcpy(&v, e, 4);
            // A 16-bit value is narrowed from the 32-bit stored form before formatting, as in
            // GetData.
            return QString::number(m_dataType == otSmallInt ? qint16(v) : v);
        }
        double v;
        std::memcpy(&v, e, 8);
        // The shortest text that reads back as the same double.
        char buf[32];
        const int n = shortDecimal(v, buf);
        if (n > 0)
            return QString::fromLatin1(buf, n);
        // std::to_chars without a format gives the shortest text that reads back as the same
        // double.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    default: {
        const QVariant v = value(index);
        if (isNull)
            *isNull = !v.isValid();
        return v.toString();
    }
    }
}

void TOCIVariable::setValue(int index, const QVariant &value)
{
    // An invalid or null QVariant makes the element null instead of converting to a default.
    if (!value.isValid() || value.isNull()) {
        SetNull(index, true);
        return;
    }
    switch (m_dataType) {
    case otSmallInt: {
        const qint16 v = qint16(value.toInt());
        SetData(index, &v, cvRaw, 2);
        return;
    }
    case otInteger: {
        const qint32 v = value.toInt();
        SetData(index, &v, cvRaw, 4);
        return;
    }
    case otFloat:
    case otBCD: {
        const double v = value.toDouble();
        SetData(index, &v, cvRaw, 8);
        return;
    }
    case otDateTime: {
        ub1 d[7];
        // A date-time the adapter cannot express becomes null, as in SetData's field path.
        if (!OCIDateAdapter::toOCIDate(value.toDateTime(), d)) {
            SetNull(index, true);
            return;
        }
        SetData(index, d, cvRaw, 7);
        return;
    }
    case otRaw:
    case otLongRaw: {
        const QByteArray bytes = value.toByteArray();
        SetData(index, bytes.constData(), cvRaw, int(bytes.size()));
        return;
    }
    case otNumber:
    case otString:
    case otChar:
    case otLong:
    case otROWID: {
        // Text types, numbers included, are stored as the value's UTF-8 text, which SetData then
        // trims and checks against the size.
        const QByteArray bytes = value.toString().toUtf8();
        SetData(index, bytes.constData(), cvRaw, int(bytes.size()));
        return;
    }
    default: {
        // Handles arrive as an integer-sized address, the form value() produces; SetData stores
        // them unowned.
        void *handle = reinterpret_cast<void *>(value.value<quintptr>());
        SetData(index, &handle, cvRaw, int(sizeof handle));
        return;
    }
    }
}
