// Statements, bind and define variables, select-list descriptors and LOB
// locators on top of the session layer.
#pragma once

#include "oracle/ociintf.h"

#include <QDateTime>
#include <QList>
#include <QVariant>

enum TOCIVarDataType {
    otUnknown,
    otSmallInt,
    otInteger,
    otFloat,
    otBCD,
    otNumber,
    otString,
    otChar,
    otRaw,
    otDateTime,
    otLong,
    otLongRaw,
    otCursor,
    otNestedDataSet,
    otCLOB,
    otBLOB,
    otCFile,
    otBFile,
    otROWID
};

enum TOCIVarType { odUnknown, odIn, odOut, odInOut, odRet, odDefine };

// External OCI type of a data type, and its default size (-1: taken from the
// column or parameter).
ub2 OCIExternalType(TOCIVarDataType type);
int OCIDefaultDataSize(TOCIVarDataType type);
bool OCIIsHandleType(TOCIVarDataType type);
bool OCIIsLobType(TOCIVarDataType type);
bool OCIIsLongType(TOCIVarDataType type);
bool OCIIsBlobLikeType(TOCIVarDataType type);

// Date values. The 7-byte DATE form is kept bit-exact; the two numeric forms are
// the ones a dataset field exchanges:
//  - conversion 1: milliseconds as a double, counted so that 0001-01-01 00:00 is
//    86,400,000 (day 1);
//  - conversion 2: days since 1899-12-30 as a double, the time of day being the
//    fraction (for days before that date the fraction counts away from zero).
namespace OCIDateAdapter {
QDateTime fromOCIDate(const ub1 *date);            // invalid when century byte is 0 or the date is
bool toOCIDate(const QDateTime &value, ub1 *date); // false for an invalid value
double toFieldMSecs(const QDateTime &value);       // 0 for an invalid value
QDateTime fromFieldMSecs(double msecs);
double toDayCount(const QDateTime &value);
QDateTime fromDayCount(double days);
} // namespace OCIDateAdapter

// Read and write conversions of GetData / SetData.
enum TOCIConversion { cvRaw = 0, cvField = 1, cvDayCount = 2, cvTakeOver = 3 };

// Header of an element buffer: where its arrays start.
struct TOCIBufferHeader
{
    sb2 *indicators;
    ub2 *lengths;
    ub2 *returnCodes;
    ub1 *handleOwned;
    char *data;
};

// An element kept outside the buffer (long strings, LONG values).
struct TOCIOutSlot
{
    ub4 length;
    char *data;
};

class TOCIStatement;

class TOCIVariable : public TOCIHandle
{
public:
    explicit TOCIVariable(TOCIStatement *statement = nullptr);
    ~TOCIVariable() override;

    TOCIStatement *statement() const { return m_statement; }
    void setStatement(TOCIStatement *statement);

    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    TOCIVarDataType dataType() const { return m_dataType; }
    void setDataType(TOCIVarDataType type);
    ub2 externalType() const { return m_externalType; }
    int dataSize() const { return m_dataSize; }
    void setDataSize(int size);
    TOCIVarType kind() const { return m_kind; }
    void setKind(TOCIVarType kind) { m_kind = kind; }
    int arrayLength() const { return m_arrayLength; }
    void setArrayLength(int length);
    ub4 elementCount() const { return m_elementCount; }
    void setElementCount(ub4 count) { m_elementCount = count; }
    int inRecordLimit() const { return m_inRecordLimit; }
    void setInRecordLimit(int limit);
    bool plsqlTable() const { return m_plsqlTable; }
    void setPlsqlTable(bool on) { m_plsqlTable = on; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    bool trimStrings() const { return m_trimStrings; }
    void setTrimStrings(bool on) { m_trimStrings = on; }
    bool emptyIsNull() const { return m_emptyIsNull; }
    void setEmptyIsNull(bool on) { m_emptyIsNull = on; }
    bool longStrings() const { return m_longStrings; }
    void setLongStrings(bool on) { m_longStrings = on; }

    // Inline: asked for every value read.
    bool outOfRecord() const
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
    // Bytes per element in the buffer.
    int elementSize() const { return outOfRecord() ? int(sizeof(TOCIOutSlot)) : m_dataSize; }
    static qsizetype bufferSize(int arrayLength, int elementSize);
    qsizetype bufferSize() const { return bufferSize(m_arrayLength, elementSize()); }

    // Allocates and lays out an owned buffer when there is none.
    void MakeReady();
    // Lays out and initialises a buffer slice that someone else owns (a cursor block).
    void InitBuffer(char *buffer);
    // Frees what the elements of a laid-out buffer own.
    void FreeBuffer(char *buffer);
    // Points the variable at a laid-out slice without touching its elements.
    void UseBuffer(char *buffer)
    {
        if (m_bufferState == bsOwned && m_buffer != buffer)
            releaseOwnedBuffer();
        m_buffer = buffer;
        m_bufferState = buffer ? bsBorrowed : bsNone;
    }
    char *buffer() const { return m_buffer; }

    void BindOrDefine();
    void Unbind();

    bool GetData(int index, void *destination, int conversion, int &length);
    void SetData(int index, const void *source, int conversion, int length);
    bool GetDataPointer(int index, void *&pointer, int &length);
    void SetNull(int index, bool flag);
    bool IsNull(int index);
    void SetExternalHandle(int index, void *handle);
    void *HandleValue(int index);
    void AppendPiece(int index, const char *data, int length);
    // A piece that starts a value: stored as it came, without trimming.
    void StorePiece(int index, const char *data, int length);
    // Copies one element exactly between two laid-out buffers of this variable;
    // handles are shared, not duplicated (the copy does not own them).
    void CopyElement(char *fromBuffer, int fromIndex, char *toBuffer, int toIndex);

    // The element as a Qt value: numbers, QString for text, QByteArray for RAW,
    // QDateTime for dates, a null QVariant for NULL.
    QVariant value(int index);
    void setValue(int index, const QVariant &value);
    // The element as text without a detour through QVariant: numbers in C
    // notation, dates as "yyyy-MM-dd hh:mm:ss", RAW as hexadecimal digits. An
    // empty string for NULL (isNull tells them apart).
    QString text(int index, bool *isNull = nullptr);

private:
    friend class TOCIStatement;
    TOCIBufferHeader *header() const { return reinterpret_cast<TOCIBufferHeader *>(m_buffer); }
    void checkIndex(int index)
    {
        if (m_buffer && index >= 0 && index < m_arrayLength)
            return;
        checkIndexSlow(index);
    }
    void checkIndexSlow(int index);
    void validateLayout() const;
    void initElements(char *buffer);
    void freeElement(char *buffer, int index);
    void releaseOwnedBuffer();
    char *element(int index) const { return header()->data + qsizetype(index) * elementSize(); }

    TOCIStatement *m_statement = nullptr;
    int m_position = 0;
    QString m_name;
    TOCIVarDataType m_dataType = otUnknown;
    ub2 m_externalType = 0;
    int m_dataSize = 0;
    TOCIVarType m_kind = odUnknown;
    int m_arrayLength = 1;
    ub4 m_elementCount = 0;
    int m_inRecordLimit = 65535;
    bool m_plsqlTable = false;
    bool m_caseSensitive = false;
    bool m_trimStrings = false;
    bool m_emptyIsNull = false;
    bool m_longStrings = false;
    enum BufferState { bsNone, bsOwned, bsBorrowed } m_bufferState = bsNone;
    char *m_buffer = nullptr;
    char *m_lastBound = nullptr;
    ub2 m_lastExternal = 0; // of the last define
    sb4 m_lastSize = 0;
};

class TOCIStatement : public TOCIHandle
{
public:
    explicit TOCIStatement(TOCIEnvironment *env);
    // A statement handle handed out by the server (a REF CURSOR): fetched only, never freed.
    TOCIStatement(TOCIHandle *owner, OCIStmt *adopted);
    ~TOCIStatement() override;

    OCIStmt *ociStmt() const { return static_cast<OCIStmt *>(handle()); }
    bool adopted() const { return m_adopted; }
    TOCIService *service() const { return m_service; }

    void Prepare(const QByteArray &text);
    void Prepare(const QString &text) { Prepare(text.toUtf8()); }
    void Describe(TOCIService *service);
    void Execute(TOCIService *service, int iterations, int rowOffset = 0, bool exact = false,
                 bool commitOnSuccess = false, bool scrollable = false);
    void Fetch(int rows);
    void CancelFetch();
    ub4 RowCount() { return GetAttrUB4(OCI_ATTR_ROW_COUNT); }
    ub2 StatementType() { return GetAttrUB2(OCI_ATTR_STMT_TYPE); }
    ub4 ParamCount() { return GetAttrUB4(OCI_ATTR_PARAM_COUNT); }

    int rowsProcessed() const { return m_rowsProcessed; }
    bool lastBatchShort() const { return m_lastBatchShort; }
    bool endOfData() const { return m_endOfData; }
    void setEndOfData(bool on) { m_endOfData = on; }

    int pieceBufferSize() const { return m_pieceBufferSize; }
    void setPieceBufferSize(int size);
    bool ownPieceBuffer() const { return m_ownPieceBuffer; }
    void setOwnPieceBuffer(bool own);
    // Shared piece buffer bookkeeping (process-wide).
    static int sharedPieceBufferUsers();
    static int sharedPieceBufferSize();

    const QList<TOCIVariable *> &boundVariables() const { return m_bound; }
    const QList<TOCIVariable *> &piecewiseVariables() const { return m_piecewise; }

private:
    friend class TOCIVariable;
    template <typename Call> void runLoop(Call call, bool exact);
    void noteParseErrorOffset(EOCINativeError &e);
    void pieceStep(sword status);
    char *pieceBuffer();
    void releasePieceBuffer();
    void addBound(TOCIVariable *variable);
    void removeVariable(TOCIVariable *variable);

    struct PieceState
    {
        void *handle = nullptr;
        TOCIVariable *variable = nullptr;
        ub4 length = 0;
        sb2 indicator = 0;
        ub2 returnCode = 0;
        ub4 iteration = 0;
        ub1 piece = 0;
        ub1 direction = 0;
    } m_piece;

    TOCIService *m_service = nullptr;
    int m_rowsProcessed = 0;
    bool m_lastBatchShort = false;
    bool m_endOfData = false;
    int m_pieceBufferSize = 4000;
    bool m_ownPieceBuffer = false;
    bool m_usesShared = false;
    char *m_ownBuffer = nullptr;
    bool m_adopted = false;
    QList<TOCIVariable *> m_bound, m_piecewise;
    QList<TOCIVariable *> m_attached; // every variable that names this statement
};

class TOCIDescriptor : public TOCIHandle
{
public:
    // Allocates a descriptor of `type` under the environment of owner.
    TOCIDescriptor(TOCIHandle *owner, ub4 type);
    // Adopts a descriptor; frees it only when told it owns it.
    TOCIDescriptor(TOCIHandle *owner, ub4 type, void *descriptor, bool owns = false);
    ~TOCIDescriptor() override;
};

// Data format switches that decide the select-list mapping.
struct TOCISelectFlags
{
    bool EnableInteger = false;
    bool EnableBCD = false;
    bool EnableNumber = true;
    bool EnableLongString = true;
    bool EnableFixedString = true;
    bool EnableRequired = false;
};

// Maps a describe code to a data type.
TOCIVarDataType OCIMapSelectType(ub2 code, int dataSize, int precision, int scale,
                                 const TOCISelectFlags &flags);
// Text size given to date-time and interval columns, which travel as text.
constexpr int kOCIDateTimeTextSize = 80;

class TOCISelectItem : public TOCIDescriptor
{
public:
    TOCISelectItem(TOCIStatement *statement, int position);
    int position() const { return m_position; }
    TOCISelectFlags flags;

    void Describe();
    ub2 DataType();
    int DataSize();
    int Precision();
    int Scale();
    QString Name();
    TOCIVarDataType MappedType();
    int MappedSize();
    bool Nullable();

private:
    TOCIStatement *m_statement;
    int m_position;
};

// LOB and file locators.
class TOCILobLocator : public TOCIDescriptor
{
public:
    TOCILobLocator(TOCIService *service, ub4 type, void *locator, bool owns = false);
    OCILobLocator *locator() const { return static_cast<OCILobLocator *>(handle()); }
    bool isFile() const { return handleType() == OCI_DTYPE_FILE; }

    void Assign(TOCILobLocator *source);
    void Open(bool readOnly);
    void Close();
    int IsOpen(); // 1 open, 0 closed, -1 unknown
    ub4 Length();
    bool IsInit();
    ub4 Read(ub4 offset, void *buffer, ub4 amount, ub4 bufferLength);
    ub4 Write(ub4 offset, const void *buffer, ub4 amount);
    void Trim(ub4 length);

protected:
    TOCILobLocator(TOCIService *service, ub4 type);
    TOCIService *m_service;
};

class TOCIIntLocator : public TOCILobLocator
{
public:
    explicit TOCIIntLocator(TOCIService *service) : TOCILobLocator(service, OCI_DTYPE_LOB) {}
    TOCIIntLocator(TOCIService *service, void *locator)
        : TOCILobLocator(service, OCI_DTYPE_LOB, locator)
    {
    }
};

class TOCIExtLocator : public TOCILobLocator
{
public:
    explicit TOCIExtLocator(TOCIService *service) : TOCILobLocator(service, OCI_DTYPE_FILE) {}
    TOCIExtLocator(TOCIService *service, void *locator)
        : TOCILobLocator(service, OCI_DTYPE_FILE, locator)
    {
    }
};
