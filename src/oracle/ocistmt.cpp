#include "oracle/ocistmt.h"


#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// ---- Type table -------------------------------------------------------------------

namespace {

struct TypeInfo
{
    ub2 external;
    int defaultSize; // -1: from the column or parameter
};

const TypeInfo kTypes[] = {
    {0, 0},                       // otUnknown
    {SQLT_INT, 4},                // otSmallInt
    {SQLT_INT, 4},                // otInteger
    {SQLT_FLT, 8},                // otFloat
    {SQLT_FLT, 8},                // otBCD
    {SQLT_CHR, 40},               // otNumber
    {SQLT_CHR, -1},               // otString
    {SQLT_AFC, -1},               // otChar
    {SQLT_BIN, -1},               // otRaw
    {SQLT_DAT, 7},                // otDateTime
    {SQLT_LNG, 0},                // otLong
    {SQLT_LBI, 0},                // otLongRaw
    {SQLT_RSET, sizeof(void *)},  // otCursor
    {SQLT_RSET, sizeof(void *)},  // otNestedDataSet
    {SQLT_CLOB, sizeof(void *)},  // otCLOB
    {SQLT_BLOB, sizeof(void *)},  // otBLOB
    {SQLT_CFILE, sizeof(void *)}, // otCFile
    {SQLT_BFILE, sizeof(void *)}, // otBFile
    {SQLT_CHR, 18},               // otROWID
};

constexpr qsizetype align8(qsizetype n) { return (n + 7) & ~qsizetype(7); }

bool isTextType(TOCIVarDataType t)
{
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
    while (len > 0) {
        const char c = p[len - 1];
        if (c != 7 && c != 10 && c != 13 && c != ' ')
            break;
        --len;
    }
    return len;
}

} // namespace

ub2 OCIExternalType(TOCIVarDataType type) { return kTypes[type].external; }
int OCIDefaultDataSize(TOCIVarDataType type) { return kTypes[type].defaultSize; }
bool OCIIsHandleType(TOCIVarDataType t) { return t >= otCursor && t <= otBFile; }
bool OCIIsLobType(TOCIVarDataType t) { return t >= otCLOB && t <= otBFile; }
bool OCIIsLongType(TOCIVarDataType t) { return t == otLong || t == otLongRaw; }
bool OCIIsBlobLikeType(TOCIVarDataType t) { return OCIIsLongType(t) || OCIIsLobType(t); }

// ---- Dates ------------------------------------------------------------------------

namespace OCIDateAdapter {

static const QDate kFieldEpoch(1, 1, 1);
static const QDate kDayEpoch(1899, 12, 30);
constexpr double kMSecsPerDay = 86400000.0;

QDateTime fromOCIDate(const ub1 *d)
{
    if (d[0] == 0)
        return QDateTime();
    const int year = d[0] * 100 + d[1] - 10100;
    const QDate date(year, d[2], d[3]);
    const QTime time(d[4] - 1, d[5] - 1, d[6] - 1);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

bool toOCIDate(const QDateTime &value, ub1 *d)
{
    if (!value.isValid() || value.date().year() < 1)
        return false;
    const QDate date = value.date();
    const QTime time = value.time();
    d[0] = ub1(date.year() / 100 + 100);
    d[1] = ub1(date.year() % 100 + 100);
    d[2] = ub1(date.month());
    d[3] = ub1(date.day());
    d[4] = ub1(time.hour() + 1);
    d[5] = ub1(time.minute() + 1);
    d[6] = ub1(time.second() + 1);
    return true;
}

double toFieldMSecs(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    return double(kFieldEpoch.daysTo(value.date()) + 1) * kMSecsPerDay + value.time().msecsSinceStartOfDay();
}

QDateTime fromFieldMSecs(double msecs)
{
    const qint64 ms = qint64(std::llround(msecs));
    const qint64 day = ms / qint64(kMSecsPerDay);
    if (day < 1)
        return QDateTime();
    return QDateTime(kFieldEpoch.addDays(day - 1), QTime::fromMSecsSinceStartOfDay(int(ms % qint64(kMSecsPerDay))),
                     Qt::UTC);
}

double toDayCount(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const double days = double(kDayEpoch.daysTo(value.date()));
    const double frac = value.time().msecsSinceStartOfDay() / kMSecsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromDayCount(double days)
{
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    int ms = int(std::llround(frac * kMSecsPerDay));
    if (ms >= int(kMSecsPerDay))
        ms = int(kMSecsPerDay) - 1;
    return QDateTime(kDayEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(ms), Qt::UTC);
}

} // namespace OCIDateAdapter

// ---- TOCIVariable -----------------------------------------------------------------

TOCIVariable::TOCIVariable(TOCIStatement *statement)
    : TOCIHandle(statement, OCI_HTYPE_DEFINE), m_statement(statement)
{
    if (statement)
        statement->m_attached.append(this);
}

TOCIVariable::~TOCIVariable()
{
    Unbind();
    if (m_statement)
        m_statement->m_attached.removeAll(this);
    releaseOwnedBuffer();
}

void TOCIVariable::setStatement(TOCIStatement *statement)
{
    if (statement == m_statement)
        return;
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
    m_externalType = OCIExternalType(type);
    const int size = OCIDefaultDataSize(type);
    if (size >= 0)
        m_dataSize = size;
    else if (m_longStrings)
        m_dataSize = 4000;
}

void TOCIVariable::setDataSize(int size)
{
    if (size == m_dataSize)
        return;
    releaseOwnedBuffer();
    m_dataSize = size;
}

void TOCIVariable::setArrayLength(int length)
{
    if (length == m_arrayLength)
        return;
    releaseOwnedBuffer();
    m_arrayLength = length;
}

void TOCIVariable::setInRecordLimit(int limit)
{
    if (limit == m_inRecordLimit)
        return;
    releaseOwnedBuffer();
    m_inRecordLimit = limit;
}

bool TOCIVariable::outOfRecord() const
{
    switch (m_dataType) {
    case otString:
    case otChar:
    case otRaw:
        return m_dataSize > m_inRecordLimit;
    case otLong:
    case otLongRaw:
        return m_dataSize == 0 || m_dataSize > m_inRecordLimit;
    default:
        return false;
    }
}

int TOCIVariable::elementSize() const
{
    return outOfRecord() ? int(sizeof(TOCIOutSlot)) : m_dataSize;
}

qsizetype TOCIVariable::bufferSize(int n, int e)
{
    return align8(qsizetype(sizeof(TOCIBufferHeader)) + qsizetype(n) * 7) + qsizetype(n) * e;
}

void TOCIVariable::validateLayout() const
{
    if (m_externalType == 0)
        throw EOCIDBError(QStringLiteral("変数 %1 にセットした値 %2 が無効です。").arg(m_name).arg(m_externalType));
    if (m_dataSize < 0)
        throw EOCIDBError(QStringLiteral("列サイズが無効です。"));
    if (m_dataSize == 0 && m_dataType != otNumber && m_dataType != otString && m_dataType != otChar &&
        !OCIIsLongType(m_dataType))
        throw EOCIDBError(QStringLiteral("列サイズが無効です。"));
    if (m_arrayLength <= 0)
        OCIDBError(106);
}

void TOCIVariable::InitBuffer(char *buffer)
{
    validateLayout();
    const int n = m_arrayLength;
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
    std::memset(h->data, 0, size_t(qsizetype(n) * elementSize()));
    initElements(buffer);
}

void TOCIVariable::initElements(char *buffer)
{
    char *saved = m_buffer;
    m_buffer = buffer;
    TOCIBufferHeader *h = header();
    for (int i = 0; i < m_arrayLength; ++i) {
        h->indicators[i] = -1;
        h->lengths[i] = ub2(m_dataSize);
        h->returnCodes[i] = 0;
        h->handleOwned[i] = 1;
    }
    if (OCIIsHandleType(m_dataType)) {
        TOCIEnvironment *env = environment();
        const ub4 dtype = (m_dataType == otCFile || m_dataType == otBFile) ? OCI_DTYPE_FILE : OCI_DTYPE_LOB;
        for (int i = 0; i < m_arrayLength; ++i) {
            void *handle = nullptr;
            if (m_dataType == otCursor || m_dataType == otNestedDataSet) {
                Check("OCIHandleAlloc", OCIApi().OCIHandleAlloc(env->handle(), &handle, OCI_HTYPE_STMT, 0, nullptr));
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
    if (outOfRecord()) {
        auto *slot = reinterpret_cast<TOCIOutSlot *>(e);
        std::free(slot->data);
        slot->data = nullptr;
        slot->length = 0;
    } else if (OCIIsHandleType(m_dataType) && h->handleOwned[index]) {
        void *handle = nullptr;
        std::memcpy(&handle, e, sizeof handle);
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
    if (outOfRecord() || OCIIsHandleType(m_dataType))
        for (int i = 0; i < m_arrayLength; ++i)
            freeElement(buffer, i);
}

void TOCIVariable::UseBuffer(char *buffer)
{
    if (m_bufferState == bsOwned && m_buffer != buffer)
        releaseOwnedBuffer();
    m_buffer = buffer;
    m_bufferState = buffer ? bsBorrowed : bsNone;
}

void TOCIVariable::releaseOwnedBuffer()
{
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
    if (m_buffer)
        return;
    validateLayout();
    // malloc gives 16-byte alignment, enough for doubles and 64-bit integers.
    char *p = static_cast<char *>(std::malloc(size_t(bufferSize())));
    if (!p)
        throw std::bad_alloc();
    try {
        InitBuffer(p);
    } catch (...) {
        std::free(p);
        throw;
    }
    m_buffer = p;
    m_bufferState = bsOwned;
}

void TOCIVariable::checkIndex(int index)
{
    if (m_arrayLength <= 0)
        OCIDBError(106);
    if (index < 0 || index >= m_arrayLength)
        OCIDBError(104);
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
    if (m_kind == odDefine) {
        OCIDefine *define = static_cast<OCIDefine *>(handle());
        sword status;
        if (ofr)
            status = OCIApi().OCIDefineByPos(m_statement->ociStmt(), &define, err, ub4(m_position), nullptr,
                                             size, external, nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH);
        else
            status = OCIApi().OCIDefineByPos(m_statement->ociStmt(), &define, err, ub4(m_position), h->data,
                                             size, external, h->indicators, h->lengths, h->returnCodes,
                                             OCI_DEFAULT);
        Check("OCIDefineByPos", status);
        setHandle(define, false);
        setHandleType(OCI_HTYPE_DEFINE);
    } else {
        if (m_kind > odRet)
            OCIDBError(113);
        if (!handle() || m_lastBound != m_buffer) {
            ub4 maxArray = 0;
            ub4 *current = nullptr;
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
            const ub4 mode = ofr ? OCI_DATA_AT_EXEC : OCI_DEFAULT;
            sword status;
            if (m_position != 0) {
                status = OCIApi().OCIBindByPos(m_statement->ociStmt(), &bind, err, ub4(m_position), value, size,
                                               external, ind, len, rc, maxArray, current, mode);
            } else {
                QByteArray name = m_name.toUtf8();
                if (m_caseSensitive && OCIClientVersion() > kOCIVersion816)
                    name = ":\"" + (name.startsWith(':') ? name.mid(1) : name) + "\"";
                status = OCIApi().OCIBindByName(m_statement->ociStmt(), &bind, err,
                                                reinterpret_cast<const OraText *>(name.constData()),
                                                sb4(name.size()), value, size, external, ind, len, rc,
                                                maxArray, current, mode);
            }
            Check(m_position != 0 ? "OCIBindByPos" : "OCIBindByName", status);
            setHandle(bind, false);
            setHandleType(OCI_HTYPE_BIND);
            m_lastBound = m_buffer;
        }
    }
    m_statement->addBound(this);
}

void TOCIVariable::Unbind()
{
    if (m_statement)
        m_statement->removeVariable(this);
    setHandle(nullptr, false);
    m_lastBound = nullptr;
}

bool TOCIVariable::GetData(int index, void *destination, int conversion, int &length)
{
    checkIndex(index);
    TOCIBufferHeader *h = header();
    char *e = element(index);
    length = 0;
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
            len = m_dataType == otChar ? m_dataSize : int(h->lengths[index]);
        }
        if (m_dataType == otNumber ||
            (m_trimStrings && (m_dataType == otString || m_dataType == otChar || m_dataType == otLong)))
            len = trimmedLength(p, len);
        if (len == 0 && m_emptyIsNull)
            return false;
        char *out = static_cast<char *>(destination);
        int offset = 0;
        if (m_dataType == otRaw && conversion == cvField) {
            const ub2 l = ub2(len);
            if (out)
                std::memcpy(out, &l, 2);
            offset = 2;
        }
        if (out && len)
            std::memcpy(out + offset, p, size_t(len));
        length = offset + len;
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
    return !GetData(index, nullptr, cvRaw, length);
}

void TOCIVariable::SetExternalHandle(int index, void *handle)
{
    checkIndex(index);
    freeElement(m_buffer, index);
    std::memcpy(element(index), &handle, sizeof handle);
    header()->handleOwned[index] = 0;
    header()->indicators[index] = handle ? 0 : -1;
}

void *TOCIVariable::HandleValue(int index)
{
    checkIndex(index);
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
        if (m_dataType == otRaw && conversion == cvField) {
            ub2 l;
            std::memcpy(&l, p, 2);
            p += 2;
            if (len < 0)
                len = l;
            else
                len = qMax(0, qMin(len - 2, int(l)));
        } else if (len < 0) {
            len = int(std::strlen(p));
        }
        if (m_dataType == otNumber ||
            (m_trimStrings && (m_dataType == otString || m_dataType == otChar || m_dataType == otLong)))
            len = trimmedLength(p, len);
        if (m_emptyIsNull && len == 0) {
            if (conversion == cvTakeOver && outOfRecord())
                std::free(const_cast<char *>(p));
            h->indicators[index] = -1;
            return;
        }
        if (len > m_dataSize && (!OCIIsLongType(m_dataType) || m_dataSize != 0)) {
            if (conversion == cvTakeOver && outOfRecord())
                std::free(const_cast<char *>(p));
            OCIDBError(111);
        }
        if (outOfRecord()) {
            auto *slot = reinterpret_cast<TOCIOutSlot *>(e);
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
            h->lengths[index] = 0;
        } else {
            if (len)
                std::memmove(e, p, size_t(len));
            if (m_dataType == otChar) {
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
    if (header()->indicators[index] == -1) {
        std::free(slot->data);
        slot->data = nullptr;
        slot->length = 0;
    }
    if (length > 0) {
        char *p = static_cast<char *>(std::realloc(slot->data, size_t(slot->length) + size_t(length)));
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
    freeElement(m_buffer, index);
    header()->indicators[index] = -1;
    AppendPiece(index, data, length);
}

void TOCIVariable::CopyElement(char *fromBuffer, int fromIndex, char *toBuffer, int toIndex)
{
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
        if (!GetData(index, nullptr, cvRaw, length))
            return QVariant();
        QByteArray bytes(length, Qt::Uninitialized);
        GetData(index, bytes.data(), cvRaw, length);
        if (m_dataType == otRaw || m_dataType == otLongRaw)
            return QVariant(bytes);
        return QVariant(QString::fromUtf8(bytes));
    }
    default: {
        void *handle = nullptr;
        if (!GetData(index, &handle, cvRaw, length))
            return QVariant();
        return QVariant::fromValue(reinterpret_cast<quintptr>(handle));
    }
    }
}

QString TOCIVariable::text(int index, bool *isNull)
{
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
        void *p = nullptr;
        int len = 0;
        if (!GetDataPointer(index, p, len))
            return QString();
        const char *c = static_cast<const char *>(p);
        if (m_dataType == otNumber || (m_trimStrings && m_dataType != otROWID))
            len = trimmedLength(c, len);
        if (len == 0 && m_emptyIsNull)
            return QString();
        if (isNull)
            *isNull = false;
        QString t = QString::fromUtf8(c, len);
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
        return QString::fromLatin1(QByteArray::fromRawData(static_cast<const char *>(p), len).toHex().toUpper());
    }
    case otDateTime: {
        if (header()->indicators[index] == -1)
            return QString();
        const ub1 *d = reinterpret_cast<const ub1 *>(e);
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
            return QString::number(m_dataType == otSmallInt ? qint16(v) : v);
        }
        double v;
        std::memcpy(&v, e, 8);
        // The shortest text that reads back as the same double.
        char buf[32];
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
        const QByteArray bytes = value.toString().toUtf8();
        SetData(index, bytes.constData(), cvRaw, int(bytes.size()));
        return;
    }
    default: {
        void *handle = reinterpret_cast<void *>(value.value<quintptr>());
        SetData(index, &handle, cvRaw, int(sizeof handle));
        return;
    }
    }
}

// ---- TOCIStatement ----------------------------------------------------------------

namespace {

struct SharedPieceBuffer
{
    char *data = nullptr;
    int size = 0;
    int users = 0;
} g_sharedPiece;

} // namespace

TOCIStatement::TOCIStatement(TOCIEnvironment *env) : TOCIHandle(env, OCI_HTYPE_STMT)
{
    Allocate(env, OCI_HTYPE_STMT);
}

TOCIStatement::TOCIStatement(TOCIHandle *owner, OCIStmt *adopted)
    : TOCIHandle(owner, OCI_HTYPE_STMT, adopted), m_adopted(true)
{
}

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

void TOCIStatement::removeVariable(TOCIVariable *variable)
{
    m_bound.removeAll(variable);
    m_piecewise.removeAll(variable);
    if (m_piece.variable == variable) {
        m_piece.variable = nullptr;
        m_piece.handle = nullptr;
    }
}

void TOCIStatement::Prepare(const QByteArray &text)
{
    Check("OCIStmtPrepare", OCIApi().OCIStmtPrepare(ociStmt(), errorHandle(),
                                                    reinterpret_cast<const OraText *>(text.constData()),
                                                    ub4(text.size()), OCI_NTV_SYNTAX, OCI_DEFAULT));
}

void TOCIStatement::Describe(TOCIService *service)
{
    m_service = service;
    for (;;) {
        const sword status = OCIApi().OCIStmtExecute(service->ociSvc(), ociStmt(), errorHandle(), 0, 0,
                                                     nullptr, nullptr, OCI_DESCRIBE_ONLY);
        if (status == OCI_STILL_EXECUTING) {
            service->Yield();
            continue;
        }
        if (status == OCI_NEED_DATA)
            continue;
        if (status != OCI_NO_DATA)
            Check("OCIStmtExecute", status);
        return;
    }
}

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
        if (OCIClientVersion() >= kOCIVersion81) {
            ub2 offset = 0;
            if (OCIApi().OCIAttrGet(handle(), OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                                    errorHandle()) == OCI_SUCCESS)
                e.setParseErrorOffset(offset);
        }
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
    const ub4 mode = (exact ? OCI_EXACT_FETCH : 0) | (commitOnSuccess ? OCI_COMMIT_ON_SUCCESS : 0) |
                     (scrollable ? OCI_STMT_SCROLLABLE_READONLY : 0);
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
    runLoop(
        [&]() -> sword {
            if (m_adopted)
                return OCIApi().OCIStmtFetch(ociStmt(), err, ub4(iterations), OCI_FETCH_NEXT, OCI_DEFAULT);
            return OCIApi().OCIStmtExecute(service->ociSvc(), ociStmt(), err, ub4(iterations), ub4(rowOffset),
                                           nullptr, nullptr, mode);
        },
        exact);
    m_rowsProcessed = int(RowCount());
    m_lastBatchShort = m_rowsProcessed != iterations && StatementType() == OCI_STMT_SELECT;
    if (m_lastBatchShort)
        m_endOfData = true;
}

void TOCIStatement::Fetch(int rows)
{
    const ub4 before = RowCount();
    m_piece = PieceState();
    if (TOCIError *e = errorObject())
        e->ClearWarning();
    OCIError *err = errorHandle();
    runLoop([&]() -> sword { return OCIApi().OCIStmtFetch(ociStmt(), err, ub4(rows), OCI_FETCH_NEXT, OCI_DEFAULT); },
            false);
    m_rowsProcessed = int(RowCount() - before);
    m_lastBatchShort = m_rowsProcessed != rows;
    if (m_lastBatchShort)
        m_endOfData = true;
}

void TOCIStatement::CancelFetch()
{
    Check("OCIStmtFetch", OCIApi().OCIStmtFetch(ociStmt(), errorHandle(), 0, OCI_FETCH_NEXT, OCI_DEFAULT));
    m_endOfData = true;
}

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
    Check("OCIStmtGetPieceInfo", OCIApi().OCIStmtGetPieceInfo(ociStmt(), errorHandle(), &h, &htype, &direction,
                                                              &iteration, &index, &piece));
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
    if (direction == OCI_PARAM_OUT) {
        char *buffer = pieceBuffer();
        p.length = ub4(m_pieceBufferSize);
        Check("OCIStmtSetPieceInfo",
              OCIApi().OCIStmtSetPieceInfo(h, htype, errorHandle(), buffer, &p.length, piece, ind, rc));
    } else {
        void *value = nullptr;
        int length = 0;
        const bool notNull = p.variable->GetDataPointer(int(iteration), value, length);
        p.indicator = notNull ? 1 : -1;
        p.length = ub4(notNull ? length : 0);
        if (shift)
            *reinterpret_cast<sb2 *>(reinterpret_cast<std::uintptr_t>(ind) + shift) = p.indicator;
        Check("OCIStmtSetPieceInfo", OCIApi().OCIStmtSetPieceInfo(h, htype, errorHandle(), value, &p.length,
                                                                  OCI_LAST_PIECE, ind, rc));
    }
}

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
        char *p = static_cast<char *>(std::realloc(g_sharedPiece.data, size_t(qMax(m_pieceBufferSize, 1))));
        if (!p)
            throw std::bad_alloc();
        g_sharedPiece.data = p;
        g_sharedPiece.size = qMax(m_pieceBufferSize, g_sharedPiece.size);
    }
    return g_sharedPiece.data;
}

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

void TOCIStatement::setPieceBufferSize(int size)
{
    releasePieceBuffer();
    m_pieceBufferSize = size;
}

void TOCIStatement::setOwnPieceBuffer(bool own)
{
    releasePieceBuffer();
    m_ownPieceBuffer = own;
}

int TOCIStatement::sharedPieceBufferUsers() { return g_sharedPiece.users; }
int TOCIStatement::sharedPieceBufferSize() { return g_sharedPiece.size; }

// ---- Descriptors and select items -------------------------------------------------

TOCIDescriptor::TOCIDescriptor(TOCIHandle *owner, ub4 type) : TOCIHandle(owner, type)
{
    void *d = nullptr;
    TOCIEnvironment *env = environment();
    Check("OCIDescriptorAlloc", OCIApi().OCIDescriptorAlloc(env ? env->handle() : nullptr, &d, type, 0, nullptr));
    setHandle(d, true);
}

TOCIDescriptor::TOCIDescriptor(TOCIHandle *owner, ub4 type, void *descriptor, bool owns)
    : TOCIHandle(owner, type, descriptor)
{
    setHandle(descriptor, owns);
}

TOCIDescriptor::~TOCIDescriptor() { freeHandle(); }

TOCIVarDataType OCIMapSelectType(ub2 code, int dataSize, int precision, int scale, const TOCISelectFlags &f)
{
    switch (code) {
    case 1:
    case 9:
        return (f.EnableLongString || dataSize <= 255) && dataSize <= 8192 ? otString : otLong;
    case 8:
        return otLong;
    case 2:
        if (f.EnableInteger && scale == 0 && precision >= 1 && precision <= 5)
            return otSmallInt;
        if (f.EnableInteger && scale == 0 && precision >= 1 && precision <= 10)
            return otInteger;
        if (f.EnableBCD && scale <= 4 && precision >= 1 && precision <= 19)
            return otBCD;
        if (f.EnableNumber && (precision == 0 || precision >= 15))
            return otNumber;
        return otFloat;
    case 3:
    case 29:
        return otInteger;
    case 11:
    case 104:
        return otROWID;
    case 12:
    case 184:
    case 185:
    case 186:
    case 187:
    case 188:
    case 232:
        return otDateTime;
    case 23:
        return otRaw;
    case 24:
        return otLongRaw;
    case 96:
        if (f.EnableFixedString)
            return otChar;
        return !f.EnableLongString && dataSize > 255 ? otLong : otString;
    case 189:
    case 190:
        return otString;
    // What a server's describe reports for TIMESTAMP, TIMESTAMP WITH (LOCAL) TIME
    // ZONE and the INTERVAL types: read as text in the session's format.
    case OCI_TYPECODE_TIMESTAMP_INTERNAL:
    case OCI_TYPECODE_TIMESTAMP_TZ_INTERNAL:
    case OCI_TYPECODE_TIMESTAMP_LTZ_INTERNAL:
    case OCI_TYPECODE_INTERVAL_YM_INTERNAL:
    case OCI_TYPECODE_INTERVAL_DS_INTERNAL:
        return otString;
    case 102:
        return otCursor;
    case 116:
        return otNestedDataSet;
    case 112:
        return otCLOB;
    case 113:
        return otBLOB;
    case 114:
        return otBFile;
    case 115:
        return otCFile;
    default:
        return otUnknown;
    }
}

TOCISelectItem::TOCISelectItem(TOCIStatement *statement, int position)
    : TOCIDescriptor(statement, OCI_DTYPE_PARAM, nullptr, false), m_statement(statement), m_position(position)
{
}

void TOCISelectItem::Describe()
{
    void *param = nullptr;
    Check("OCIParamGet", OCIApi().OCIParamGet(m_statement->handle(), OCI_HTYPE_STMT, errorHandle(), &param,
                                              ub4(m_position)));
    setHandle(param, false);
}

ub2 TOCISelectItem::DataType() { return GetAttrUB2(OCI_ATTR_DATA_TYPE); }
int TOCISelectItem::DataSize() { return GetAttrUB2(OCI_ATTR_DATA_SIZE); }

int TOCISelectItem::Precision()
{
    // One byte for statement columns on some clients, two on others.
    ub2 v = 0;
    GetAttr(OCI_ATTR_PRECISION, &v);
    return v > 255 ? v & 0xff : v;
}

int TOCISelectItem::Scale()
{
    sb1 v = 0;
    GetAttr(OCI_ATTR_SCALE, &v);
    return v;
}

QString TOCISelectItem::Name() { return QString::fromUtf8(GetAttrString(OCI_ATTR_NAME)); }

TOCIVarDataType TOCISelectItem::MappedType()
{
    const ub2 code = DataType();
    const int size = DataSize();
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
        if (code == OCI_TYPECODE_TIMESTAMP_INTERNAL || code == OCI_TYPECODE_TIMESTAMP_TZ_INTERNAL ||
            code == OCI_TYPECODE_TIMESTAMP_LTZ_INTERNAL || code == OCI_TYPECODE_INTERVAL_YM_INTERNAL ||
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
        return qMax(OCIDefaultDataSize(type), 0);
    }
}

bool TOCISelectItem::Nullable()
{
    if (!flags.EnableRequired)
        return true;
    ub1 v = 0;
    GetAttr(OCI_ATTR_IS_NULL, &v);
    return v != 0;
}

// ---- LOB locators -----------------------------------------------------------------

TOCILobLocator::TOCILobLocator(TOCIService *service, ub4 type, void *locator, bool owns)
    : TOCIDescriptor(service, type, locator, owns), m_service(service)
{
}

TOCILobLocator::TOCILobLocator(TOCIService *service, ub4 type)
    : TOCIDescriptor(service, type), m_service(service)
{
}

void TOCILobLocator::Assign(TOCILobLocator *source)
{
    OCILobLocator *dest = locator();
    Check("OCILobAssign", OCIApi().OCILobAssign(static_cast<OCIEnv *>(environment()->handle()), errorHandle(),
                                                source->locator(), &dest));
    if (dest != locator())
        setHandle(dest, ownsHandle());
}

void TOCILobLocator::Open(bool readOnly)
{
    if (OCIClientVersion() < kOCIVersion81) {
        if (isFile())
            Check("OCILobFileOpen", OCIApi().OCILobFileOpen(m_service->ociSvc(), errorHandle(), locator(),
                                                            OCI_FILE_READONLY));
        return;
    }
    Check("OCILobOpen", OCIApi().OCILobOpen(m_service->ociSvc(), errorHandle(), locator(),
                                            readOnly ? OCI_LOB_READONLY : OCI_LOB_READWRITE));
}

void TOCILobLocator::Close()
{
    if (OCIClientVersion() < kOCIVersion81) {
        if (isFile())
            Check("OCILobFileClose", OCIApi().OCILobFileClose(m_service->ociSvc(), errorHandle(), locator()));
        return;
    }
    Check("OCILobClose", OCIApi().OCILobClose(m_service->ociSvc(), errorHandle(), locator()));
}

int TOCILobLocator::IsOpen()
{
    boolean flag = 0;
    if (OCIClientVersion() < kOCIVersion81) {
        if (!isFile())
            return -1;
        Check("OCILobFileIsOpen", OCIApi().OCILobFileIsOpen(m_service->ociSvc(), errorHandle(), locator(), &flag));
        return flag ? 1 : 0;
    }
    Check("OCILobIsOpen", OCIApi().OCILobIsOpen(m_service->ociSvc(), errorHandle(), locator(), &flag));
    return flag ? 1 : 0;
}

ub4 TOCILobLocator::Length()
{
    ub4 length = 0;
    Check("OCILobGetLength", OCIApi().OCILobGetLength(m_service->ociSvc(), errorHandle(), locator(), &length));
    return length;
}

bool TOCILobLocator::IsInit()
{
    boolean flag = 0;
    Check("OCILobLocatorIsInit", OCIApi().OCILobLocatorIsInit(static_cast<OCIEnv *>(environment()->handle()),
                                                              errorHandle(), locator(), &flag));
    return flag != 0;
}

ub4 TOCILobLocator::Read(ub4 offset, void *buffer, ub4 amount, ub4 bufferLength)
{
    ub4 n = amount;
    const sword status = OCIApi().OCILobRead(m_service->ociSvc(), errorHandle(), locator(), &n, offset, buffer,
                                             bufferLength, nullptr, nullptr, 0, SQLCS_IMPLICIT);
    if (status != OCI_NO_DATA)
        Check("OCILobRead", status);
    return status == OCI_NO_DATA ? 0 : n;
}

ub4 TOCILobLocator::Write(ub4 offset, const void *buffer, ub4 amount)
{
    ub4 n = amount;
    Check("OCILobWrite", OCIApi().OCILobWrite(m_service->ociSvc(), errorHandle(), locator(), &n, offset,
                                              const_cast<void *>(buffer), amount, OCI_ONE_PIECE, nullptr, nullptr,
                                              0, SQLCS_IMPLICIT));
    return n;
}

void TOCILobLocator::Trim(ub4 length)
{
    Check("OCILobTrim", OCIApi().OCILobTrim(m_service->ociSvc(), errorHandle(), locator(), length));
}
