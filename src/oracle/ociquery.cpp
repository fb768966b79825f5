#include "ociquery.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <atomic>

// ---- Type tables -------------------------------------------------------------------

TFieldType OCIFieldTypeOf(TOCIVarDataType type)
{
    switch (type) {
    case otSmallInt: return ftSmallint;
    case otInteger: return ftInteger;
    case otFloat: return ftFloat;
    case otBCD: return ftBCD;
    case otNumber:
    case otString:
    case otROWID: return ftString;
    case otChar: return ftFixedChar;
    case otRaw: return ftVarBytes;
    case otDateTime: return ftDateTime;
    case otLong: return ftMemo;
    case otLongRaw: return ftBlob;
    case otCursor: return ftCursor;
    case otNestedDataSet: return ftDataSet;
    case otCLOB:
    case otCFile: return ftOraClob;
    case otBLOB:
    case otBFile: return ftOraBlob;
    case otUnknown: break;
    }
    return ftUnknown;
}

TOCIVarDataType OCIDataTypeOfField(TFieldType type)
{
    switch (type) {
    case ftString: return otString;
    case ftSmallint: return otSmallInt;
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return otInteger;
    case ftFloat: return otFloat;
    case ftCurrency:
    case ftBCD: return otBCD;
    case ftDate:
    case ftTime:
    case ftDateTime: return otDateTime;
    case ftBytes:
    case ftVarBytes: return otRaw;
    case ftBlob: return otLongRaw;
    case ftMemo: return otLong;
    case ftCursor: return otCursor;
    case ftFixedChar: return otChar;
    case ftDataSet: return otNestedDataSet;
    case ftOraBlob: return otBLOB;
    case ftOraClob: return otCLOB;
    default: break;
    }
    return otUnknown;
}

// ---- Text rule ---------------------------------------------------------------------

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Upper-case words and single punctuation characters of a text, comments and
// blanks skipped; quoted strings and names are one token each.
QStringList sqlTokens(const QString &text, int limit = -1)
{
    QStringList tokens;
    int i = 0;
    const int n = int(text.size());
    while (i < n && (limit < 0 || tokens.size() < limit)) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int end = int(text.indexOf(c, i + 1));
            end = end < 0 ? n : end + 1;
            tokens.append(text.mid(i, end - i));
            i = end;
        } else if (isWordChar(c)) {
            int end = i;
            while (end < n && isWordChar(text[end]))
                ++end;
            tokens.append(text.mid(i, end - i).toUpper());
            i = end;
        } else {
            tokens.append(QString(c));
            ++i;
        }
    }
    return tokens;
}

// CREATE [OR REPLACE] PROCEDURE / FUNCTION / PACKAGE [BODY] / TRIGGER / TYPE [BODY].
bool isStoredProgramText(const QString &text)
{
    const QStringList t = sqlTokens(text, 4);
    int i = 0;
    if (t.value(i) != QLatin1String("CREATE"))
        return false;
    ++i;
    if (t.value(i) == QLatin1String("OR") && t.value(i + 1) == QLatin1String("REPLACE"))
        i += 2;
    static const QStringList kinds{QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
                                   QStringLiteral("PACKAGE"), QStringLiteral("TRIGGER"),
                                   QStringLiteral("TYPE")};
    return kinds.contains(t.value(i));
}

// An anonymous block whose text closes with END [name] ";".
bool endsPlsqlBlock(const QString &text)
{
    const QStringList head = sqlTokens(text, 1);
    const QString first = head.value(0);
    if (first != QLatin1String("BEGIN") && first != QLatin1String("DECLARE") && first != QLatin1String("<"))
        return false;
    const QStringList t = sqlTokens(text);
    const int n = int(t.size());
    if (n < 2 || t[n - 1] != QLatin1String(";"))
        return false;
    if (t[n - 2] == QLatin1String("END"))
        return true;
    return n >= 3 && t[n - 3] == QLatin1String("END") && !t[n - 2].isEmpty() && isWordChar(t[n - 2][0]);
}

} // namespace

QString OCIQueryText(const QStringList &lines)
{
    QString text = lines.join(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QStringLiteral("\n\n")))
        text.chop(1);
    if (isStoredProgramText(text))
        return text;
    const int last = int(text.size()) - (text.endsWith(QLatin1Char('\n')) ? 2 : 1);
    if (last >= 0 && text[last] == QLatin1Char(';') && !endsPlsqlBlock(text))
        text.remove(last, 1);
    return text;
}

// ---- Parameter scan ----------------------------------------------------------------

namespace {

bool paramNameChar(QChar c)
{
    if (c.unicode() < 128)
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('#') ||
               c == QLatin1Char('$') || c == QLatin1Char('_');
    return c.isLetterOrNumber();
}

bool keywordAt(const QString &text, int i, const QString &word, const QString &after)
{
    static const QString before = QStringLiteral("\a\n\r \"')*/");
    if (i == 0 || !before.contains(text[i - 1]))
        return false;
    if (text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const int e = i + int(word.size());
    return e >= text.size() || after.contains(text[e]);
}

} // namespace

TOCIParamScan OCIScanParams(const QString &source, bool byName)
{
    TOCIParamScan r;
    QString text = source;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.text = text;
    const int n = int(text.size());
    enum { None, Block, Line, Single, Double } where = None;
    int depth = 0;
    int fromStart = -1;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (where) {
        case Block:
            if (c == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                where = None;
                ++i;
            }
            continue;
        case Line:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                where = None;
            continue;
        case Single:
            if (c == QLatin1Char('\''))
                where = None;
            continue;
        case Double:
            if (c == QLatin1Char('"'))
                where = None;
            continue;
        case None:
            break;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            where = Block;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            where = Line;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            where = Single;
        } else if (c == QLatin1Char('"')) {
            where = Double;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && text[i + 1] == QLatin1Char('=')) {
                ++i;
                continue;
            }
            QString name;
            bool sensitive = false;
            int end = i + 1;
            if (end < n && text[end] == QLatin1Char('"')) {
                const int close = int(text.indexOf(QLatin1Char('"'), end + 1));
                const int stop = close < 0 ? n : close;
                name = text.mid(end + 1, stop - end - 1);
                sensitive = true;
                end = close < 0 ? n : close + 1;
            } else {
                while (end < n && paramNameChar(text[end]))
                    ++end;
                name = text.mid(i + 1, end - i - 1).toUpper();
            }
            if (!name.isEmpty()) {
                bool exists = false;
                if (byName) {
                    for (const QString &have : std::as_const(r.names))
                        exists = exists || have.compare(name, Qt::CaseInsensitive) == 0;
                }
                if (!exists) {
                    r.names.append(name);
                    r.caseSensitive.append(sensitive);
                }
            }
            i = end - 1;
        } else if (depth == 0) {
            if (r.orderPos < 0 && (c == QLatin1Char('O') || c == QLatin1Char('o')) &&
                keywordAt(text, i, QStringLiteral("ORDER"), QStringLiteral("\a\n\r ")))
                r.orderPos = i;
            if (fromStart < 0 && (c == QLatin1Char('F') || c == QLatin1Char('f')) &&
                keywordAt(text, i, QStringLiteral("FROM"), QStringLiteral("\a\n\r \"("))) {
                fromStart = i + 4;
            }
        }
    }
    if (fromStart >= 0) {
        int i = fromStart;
        while (i < n && (text[i] == QLatin1Char('\a') || text[i] == QLatin1Char('\n') ||
                         text[i] == QLatin1Char('\r') || text[i] == QLatin1Char(' ')))
            ++i;
        const int start = i;
        int d = 0;
        bool quoted = false;
        int end = n;
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    quoted = false;
                    if (d == 0 && (i + 1 >= n || text[i + 1] != QLatin1Char('.'))) {
                        end = i + 1;
                        break;
                    }
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char('(')) {
                ++d;
            } else if (c == QLatin1Char(')')) {
                if (--d == 0) {
                    end = i + 1;
                    break;
                }
            } else if (d == 0 && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                                  c == QLatin1Char('\r') || c == QLatin1Char(','))) {
                end = i;
                break;
            }
        }
        r.fromItem = text.mid(start, end - start);
    }
    return r;
}

// ---- Parameters --------------------------------------------------------------------

TOciParam::TOciParam(TOciParams *owner) : m_owner(owner) {}
TOciParam::~TOciParam() = default;

TParamType TOciParam::ParamType() const
{
    switch (OParamType) {
    case odIn: return ptInput;
    case odOut: {
        const QString n = Name().toUpper();
        if (n == QLatin1String("RESULT") || n.startsWith(QLatin1String("RESULT$")))
            return ptResult;
        return ptOutput;
    }
    case odInOut: return ptInputOutput;
    case odRet: return ptOutput;
    case odUnknown:
    case odDefine: break;
    }
    return ptUnknown;
}

void TOciParam::SetParamType(TParamType type)
{
    switch (type) {
    case ptUnknown: OParamType = odUnknown; break;
    case ptInput: OParamType = odIn; break;
    case ptOutput:
    case ptResult: OParamType = odOut; break;
    case ptInputOutput: OParamType = odInOut; break;
    }
}

void TOciParam::ensureElement(int index)
{
    if (index < 0 || index >= qMax(ArrayLen, 1))
        OCIDBError(108);
    while (m_values.size() < qMax(ArrayLen, index + 1))
        m_values.append(QVariant());
}

QVariant TOciParam::Value(int index) const
{
    if (OCIIsHandleType(ODataType))
        OCIDBError(142);
    return m_values.value(index);
}

bool TOciParam::IsNull(int index) const
{
    const QVariant v = m_values.value(index);
    return !v.isValid() || v.isNull();
}

void TOciParam::SetIsNull(bool on, int index)
{
    ensureElement(index);
    if (on)
        m_values[index] = QVariant();
    m_assigned = true;
}

void TOciParam::SetValue(const QVariant &value, int index)
{
    ensureElement(index);
    m_assigned = true;
    if (!value.isValid() || value.isNull() ||
        (value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
        m_values[index] = QVariant();
        return;
    }
    QVariant v = value;
    if (v.typeId() == QMetaType::Bool)
        v = v.toBool() ? 1 : 0;
    if (ODataType == otUnknown) {
        switch (v.typeId()) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: ODataType = otSmallInt; break;
        case QMetaType::Int:
        case QMetaType::UInt: ODataType = otInteger; break;
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: ODataType = otFloat; break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: ODataType = otDateTime; break;
        case QMetaType::QByteArray: ODataType = otRaw; break;
        default:
            if (!v.canConvert<QString>())
                OCIDBError(141);
            ODataType = otString;
            break;
        }
    }
    int meta = QMetaType::UnknownType;
    switch (ODataType) {
    case otSmallInt:
    case otInteger: meta = QMetaType::Int; break;
    case otFloat:
    case otBCD: meta = QMetaType::Double; break;
    case otDateTime: meta = QMetaType::QDateTime; break;
    case otRaw:
    case otLongRaw: meta = QMetaType::QByteArray; break;
    case otNumber:
    case otString:
    case otChar:
    case otLong:
    case otROWID: meta = QMetaType::QString; break;
    case otCursor:
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile: OCIDBError(142);
    default: OCIDBError(141);
    }
    if (!v.convert(QMetaType(meta)))
        OCIDBError(141);
    if (meta == QMetaType::QString) {
        const int bytes = int(v.toString().toUtf8().size());
        if (ODataType != otChar && ODataType != otLong)
            ODataSize = qMax(ODataSize, qMax(1024, bytes + 1));
    }
    m_values[index] = v;
}

QString TOciParam::AsString(int index) const { return IsNull(index) ? QString() : Value(index).toString(); }

void TOciParam::SetAsString(const QString &text, int index)
{
    if (ODataType == otUnknown)
        ODataType = otString;
    if (ODataType != otChar && ODataType != otRaw && ODataType != otString)
        ODataType = otString;
    if (ODataType == otString)
        ODataSize = qMax(ODataSize, qMax(1024, int(text.toUtf8().size()) + 1));
    ensureElement(index);
    m_assigned = true;
    m_values[index] = text.isEmpty() ? QVariant() : QVariant(text);
}

int TOciParam::AsInteger(int index) const { return IsNull(index) ? 0 : Value(index).toInt(); }

void TOciParam::SetAsInteger(int value, int index)
{
    if (ODataType == otUnknown)
        ODataType = otInteger;
    SetValue(value, index);
}

double TOciParam::AsFloat(int index) const { return IsNull(index) ? 0 : Value(index).toDouble(); }

QDateTime TOciParam::AsDateTime(int index) const
{
    return IsNull(index) ? QDateTime() : Value(index).toDateTime();
}

void TOciParam::SetAsDateTime(const QDateTime &value, int index)
{
    ODataType = otDateTime;
    SetValue(value, index);
}

void TOciParam::SetAsLong(const QString &text, int index)
{
    ODataType = otLong;
    ensureElement(index);
    m_assigned = true;
    m_values[index] = text.isEmpty() ? QVariant() : QVariant(text);
}

void TOciParam::copySettingsFrom(const TOciParam &other)
{
    ODataType = other.ODataType;
    OParamType = other.OParamType;
    ODataSize = other.ODataSize;
    ArrayLen = other.ArrayLen;
    IsPLSQLTable = other.IsPLSQLTable;
    m_values = other.m_values;
    m_assigned = other.m_assigned;
}

void TOciParam::Bind(TOCIStatement *statement, int position, const TOCIDataFormat &format, int inrecLimit)
{
    TOCIVarDataType type = ODataType == otUnknown ? otString : ODataType;
    m_var = std::make_unique<TOCIVariable>(statement);
    if (position > 0)
        m_var->setPosition(position);
    else
        m_var->setName(m_oname);
    m_var->setCaseSensitive(IsCaseSensitive);
    m_var->setKind(OParamType == odUnknown || OParamType == odDefine ? odIn : OParamType);
    m_var->setLongStrings(format.EnableLongString());
    m_var->setTrimStrings(format.StrsTrim());
    m_var->setEmptyIsNull(format.StrsEmpty2Null());
    m_var->setInRecordLimit(inrecLimit);
    m_var->setDataType(type);
    const int fixed = OCIDefaultDataSize(type);
    if (fixed < 0) {
        int size = ODataSize;
        for (const QVariant &v : std::as_const(m_values)) {
            if (v.isValid())
                size = qMax(size, int(v.typeId() == QMetaType::QByteArray ? v.toByteArray().size()
                                                                          : v.toString().toUtf8().size()));
        }
        m_var->setDataSize(qMax(size, 1));
    }
    m_var->setArrayLength(qMax(ArrayLen, 1));
    m_var->setPlsqlTable(IsPLSQLTable);
    m_var->MakeReady();
    if (!OCIIsHandleType(type)) {
        for (int i = 0; i < qMax(ArrayLen, 1); ++i)
            m_var->setValue(i, m_values.value(i));
    }
    if (IsPLSQLTable)
        m_var->setElementCount(ub4(qMax(ArrayLen, 1)));
    m_var->BindOrDefine();
}

void TOciParam::ReadBack()
{
    if (!m_var || OCIIsHandleType(m_var->dataType()) || OParamType == odIn)
        return;
    ensureElement(0);
    for (int i = 0; i < qMax(ArrayLen, 1); ++i)
        m_values[i] = m_var->value(i);
}

void TOciParam::Unbind()
{
    // A cursor variable owns the handle a REF CURSOR result is read from.
    if (m_var && !OCIIsHandleType(m_var->dataType()))
        m_var.reset();
}

void TOciParam::Release() { m_var.reset(); }

namespace {

// A memory stream whose content is handed back when it is closed.
class WriteBackBuffer : public QBuffer
{
public:
    explicit WriteBackBuffer(std::function<void(const QByteArray &)> writeBack) : m_writeBack(std::move(writeBack)) {}
    ~WriteBackBuffer() override { WriteBackBuffer::close(); }
    void close() override
    {
        if (isOpen() && (openMode() & QIODevice::WriteOnly) && m_writeBack)
            m_writeBack(buffer());
        m_writeBack = nullptr;
        QBuffer::close();
    }

private:
    std::function<void(const QByteArray &)> m_writeBack;
};

QIODevice::OpenMode openModeOf(TBlobStreamMode mode)
{
    return mode == bmRead ? QIODevice::ReadOnly : mode == bmWrite ? QIODevice::WriteOnly : QIODevice::ReadWrite;
}

} // namespace

std::unique_ptr<QIODevice> TOciParam::CreateStream(TBlobStreamMode mode)
{
    if (OCIIsHandleType(ODataType))
        OCIDBError(171);
    const bool binary = ODataType == otRaw || ODataType == otLongRaw;
    auto stream = std::make_unique<WriteBackBuffer>([this, binary](const QByteArray &data) {
        SetValue(binary ? QVariant(data) : QVariant(QString::fromUtf8(data)));
    });
    if (mode != bmWrite) {
        const QVariant v = m_values.value(0);
        stream->setData(binary ? v.toByteArray() : v.toString().toUtf8());
    }
    stream->open(openModeOf(mode));
    return stream;
}

TOciParams::~TOciParams() { Clear(); }

TOciParam *TOciParams::Add(const QString &name)
{
    auto *p = new TOciParam(this);
    if (!name.isEmpty())
        p->SetName(name);
    m_items.append(p);
    return p;
}

void TOciParams::Clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}

TOciParam *TOciParams::FindParam(const QString &name) const
{
    QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (TOciParam *p : m_items) {
        if (p->Name().compare(n, p->IsCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

TOciParam *TOciParams::ParamByName(const QString &name) const
{
    TOciParam *p = FindParam(name);
    if (!p)
        throw EOCIDBError(QStringLiteral("パラメータ '%1' が見つかりません").arg(name));
    return p;
}

void TOciParams::Assign(QList<TOciParam *> fresh)
{
    for (TOciParam *p : fresh) {
        if (TOciParam *old = FindParam(p->Name()))
            p->copySettingsFrom(*old);
    }
    Clear();
    m_items = std::move(fresh);
}

// ---- Fields ------------------------------------------------------------------------

QVariant TOCIField::Value() const
{
    if (m_dataset->State() == dsEdit || m_dataset->State() == dsInsert) {
        for (int i = 0; i < m_dataset->FieldCount(); ++i) {
            if (m_dataset->Fields(i) == this)
                return m_dataset->editValue(i);
        }
    }
    return m_dataset->columnValue(m_def);
}

QVariant TOCIField::OldValue() const { return m_dataset->columnValue(m_def); }

QString TOCIField::AsString() const
{
    if (m_dataset->State() == dsEdit || m_dataset->State() == dsInsert)
        return Value().toString();
    return m_dataset->columnText(m_def);
}

void TOCIField::SetValue(const QVariant &value)
{
    for (int i = 0; i < m_dataset->FieldCount(); ++i) {
        if (m_dataset->Fields(i) == this) {
            m_dataset->setEditValue(i, value);
            return;
        }
    }
}

// ---- TOCIDataSet -------------------------------------------------------------------

namespace {
std::atomic<qint64> g_useStamp{0};
}

TOCIDataSet::TOCIDataSet(QObject *owner) : QObject(owner)
{
    m_fetchParams.onFetchAll = [this] { m_unidirectional = false; };
}

TOCIDataSet::~TOCIDataSet()
{
    try {
        doClose();
    } catch (const std::exception &) {
    }
    try {
        detach();
    } catch (const std::exception &) {
    }
}

void TOCIDataSet::touch() { m_lastUse = ++g_useStamp; }

void TOCIDataSet::SetDatabaseName(const QString &name)
{
    if (attached())
        throw EOCIDBError(objectName(), OCIInternalErrorText(152));
    m_databaseName = name;
}

void TOCIDataSet::SetUnidirectional(bool on)
{
    m_unidirectional = on;
    if (on && m_fetchParams.FetchAll())
        m_fetchParams.SetFetchExact(0);
}

void TOCIDataSet::attach()
{
    if (m_database)
        return;
    TOCICustomDatabase *db = TOCICustomDatabase::FindDatabaseOrFail(m_databaseName);
    m_fetchParams.setParent(&db->DefaultFetchParams());
    m_dataFormat.setParent(&db->DefaultDataFormat());
    db->RegisterDataSet(this);
    m_database = db;
    touch();
}

void TOCIDataSet::detach()
{
    TOCICustomDatabase *db = m_database;
    if (!db)
        return;
    m_database = nullptr;
    db->UnregisterDataSet(this);
}

void TOCIDataSet::SetActive(bool on)
{
    if (on == Active())
        return;
    if (on) {
        if (BeforeOpen)
            BeforeOpen(this);
        doOpen();
        if (AfterOpen)
            AfterOpen(this);
    } else {
        if (BeforeClose)
            BeforeClose(this);
        doClose();
        if (AfterClose)
            AfterClose(this);
    }
}

void TOCIDataSet::doOpen()
{
    TOCIStatement *source = openSource();
    m_cursor = std::make_unique<TOCIDeadCursor>();
    try {
        m_cursor->SetColumns(m_columns);
        if (CachedUpdatesArea == caDatabase && m_database)
            m_cursor->setUpdatesJournal(&m_database->journal());
        m_cursor->SetCachedUpdates(m_cachedUpdates || (m_database && m_database->CachedUpdates()));
        m_cursor->applyCallback = [this](TOCIRowHeader *row, int &action) {
            const TOCISQLKind kind = row->status == rsInserted ? skInsert
                                     : row->status == rsDeleted ? skDelete
                                                                : skUpdate;
            callKind(skLock, row->status == rsInserted ? 8 : 0);
            callKind(kind, row->status == rsInserted ? 8 : 0);
            action = uaApplied;
        };
        m_cursor->Open(source, m_database->service(), true, m_unidirectional, m_fetchParams.FetchExact(),
                       m_fetchParams.RowsetSize());
    } catch (...) {
        m_cursor.reset();
        afterCursorClosed();
        throw;
    }
    for (const TOCIFieldDef &d : std::as_const(m_fieldDefs))
        m_fields.push_back(std::make_unique<TOCIField>(this, d));
    m_countedOnOpen = -1;
    m_state = dsBrowse;
    syncFlags();
    m_bof = true;
    touch();
}

void TOCIDataSet::doClose()
{
    if (m_state == dsInactive && !m_cursor)
        return;
    m_state = dsInactive;
    m_editBuffer.clear();
    m_fields.clear();
    if (m_cursor) {
        m_cursor->Close();
        m_cursor.reset();
    }
    m_eof = m_bof = true;
    afterCursorClosed();
}

void TOCIDataSet::clearFields()
{
    m_fields.clear();
    m_fieldDefs.clear();
    qDeleteAll(m_columns);
    m_columns.clear();
    m_rowidField = -1;
}

TOCIField *TOCIDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

TOCIField *TOCIDataSet::FieldByName(const QString &name) const
{
    TOCIField *f = FindField(name);
    if (!f)
        throw EOCIDBError(objectName(), QStringLiteral("フィールド '%1' が見つかりません").arg(name));
    return f;
}

void TOCIDataSet::checkBrowse() const
{
    if (m_state == dsInactive)
        throw EOCIDBError(objectName(), OCIInternalErrorText(151));
}

void TOCIDataSet::syncFlags()
{
    m_eof = m_cursor->eof();
    m_bof = m_cursor->bof();
}

void TOCIDataSet::First()
{
    checkBrowse();
    if (BeforeScroll)
        BeforeScroll(this);
    m_cursor->First();
    syncFlags();
    m_bof = true;
    touch();
    if (AfterScroll)
        AfterScroll(this);
}

void TOCIDataSet::Last()
{
    checkBrowse();
    if (BeforeScroll)
        BeforeScroll(this);
    m_cursor->Last();
    syncFlags();
    m_eof = true;
    touch();
    if (AfterScroll)
        AfterScroll(this);
}

int TOCIDataSet::MoveBy(int n)
{
    checkBrowse();
    if (m_state != dsBrowse)
        Post();
    if (BeforeScroll)
        BeforeScroll(this);
    const int moved = m_cursor->MoveBy(n);
    syncFlags();
    touch();
    if (AfterScroll)
        AfterScroll(this);
    return moved;
}

int TOCIDataSet::RecNo() const { return m_cursor ? m_cursor->RecNo() : 0; }

void TOCIDataSet::SetRecNo(int recNo)
{
    checkBrowse();
    m_cursor->SetRecNo(recNo);
    syncFlags();
}

bool TOCIDataSet::IsEmpty() const { return !m_cursor || (m_eof && m_bof); }

int TOCIDataSet::exactRecordCount()
{
    // Walk all records and come back.
    const TOCIBookmark mark = m_cursor->GetBookmark();
    m_cursor->FetchAll();
    const int count = m_cursor->RecordCount();
    m_cursor->GotoBookmark(mark);
    return count;
}

int TOCIDataSet::RecordCount()
{
    checkBrowse();
    if (BeforeRecordCount)
        BeforeRecordCount(this);
    const int count = exactRecordCount();
    if (AfterRecordCount)
        AfterRecordCount(this);
    return count;
}

TOCIBookmark TOCIDataSet::GetBookmark() const { return m_cursor ? m_cursor->GetBookmark() : TOCIBookmark(); }

void TOCIDataSet::GotoBookmark(const TOCIBookmark &bookmark)
{
    checkBrowse();
    if (BeforeScroll)
        BeforeScroll(this);
    m_cursor->GotoBookmark(bookmark);
    syncFlags();
    if (AfterScroll)
        AfterScroll(this);
}

bool TOCIDataSet::BookmarkValid(const TOCIBookmark &bookmark) const
{
    return m_cursor && m_cursor->BookmarkValid(bookmark);
}

namespace {
bool sameValue(const QVariant &have, const QVariant &want, int options)
{
    if (!want.isValid() || want.isNull())
        return !have.isValid() || have.isNull();
    if (!have.isValid() || have.isNull())
        return false;
    const int t = want.typeId();
    if (t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::LongLong) {
        bool ok = false;
        const double h = have.toDouble(&ok);
        return ok && qAbs(h - want.toDouble()) < 1e-10;
    }
    const QString h = have.toString(), w = want.toString();
    const Qt::CaseSensitivity cs =
        options & TOCIDataSet::loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options & TOCIDataSet::loPartialKey)
        return h.startsWith(w, cs);
    return h.compare(w, cs) == 0;
}
} // namespace

bool TOCIDataSet::Locate(const QString &fields, const QVariantList &values, int options)
{
    checkBrowse();
    QList<TOCIField *> list;
    for (const QString &name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.append(FieldByName(name.trimmed()));
    auto matches = [&] {
        for (int i = 0; i < list.size(); ++i) {
            if (!sameValue(list[i]->Value(), values.value(i), options))
                return false;
        }
        return true;
    };
    const TOCIBookmark mark = m_cursor->GetBookmark();
    m_cursor->First();
    while (!m_cursor->eof()) {
        if (matches()) {
            syncFlags();
            return true;
        }
        m_cursor->MoveBy(1);
    }
    m_cursor->GotoBookmark(mark);
    syncFlags();
    return false;
}

QVariantList TOCIDataSet::Lookup(const QString &keyFields, const QVariantList &keyValues,
                                 const QString &resultFields)
{
    checkBrowse();
    const TOCIBookmark mark = m_cursor->GetBookmark();
    QVariantList result;
    if (Locate(keyFields, keyValues)) {
        for (const QString &name : resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            result.append(FieldByName(name.trimmed())->Value());
    }
    m_cursor->GotoBookmark(mark);
    syncFlags();
    return result;
}

QVariant TOCIDataSet::columnValue(const TOCIFieldDef &def) const
{
    if (!m_cursor || !m_cursor->currentRow())
        return QVariant();
    return m_cursor->columnValue(def.FieldNo);
}

QString TOCIDataSet::columnText(const TOCIFieldDef &def) const
{
    if (!m_cursor || !m_cursor->currentRow())
        return QString();
    return m_cursor->columnText(def.FieldNo);
}

void TOCIDataSet::setEditValue(int fieldIndex, const QVariant &value)
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw EOCIDBError(objectName(), QStringLiteral("データセットが編集状態ではありません"));
    if (m_fields[fieldIndex]->ReadOnly)
        OCIDBError(169);
    m_editBuffer[fieldIndex] = value;
}

bool TOCIDataSet::CanModify() const
{
    return Active() && !ReadOnly && (OnUpdateRecord || UpdateObject);
}

void TOCIDataSet::callKind(TOCISQLKind kind, int context)
{
    for (;;) {
        TOCIApplyAction action = uaApplied;
        try {
            if (OnUpdateRecord)
                OnUpdateRecord(this, kind, action);
            else if (UpdateObject)
                UpdateObject->Apply(this, kind, context);
        } catch (const EOCIErrorBase &e) {
            if (!OnUpdateError)
                throw;
            action = uaFail;
            OnUpdateError(this, e, kind, action);
        }
        switch (action) {
        case uaFail: OCIDBError(128);
        case uaAbort: OCIAbort();
        case uaRetry: continue;
        default: return;
        }
    }
}

TOCIRowHeader *TOCIDataSet::editRow() const { return m_cursor ? m_cursor->currentRow() : nullptr; }

void TOCIDataSet::Edit()
{
    checkBrowse();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (!CanModify())
        throw EOCIDBError(objectName(), QStringLiteral("データセットは読み取り専用です"));
    if (!(AllowedOperations & (1 << skUpdate)))
        OCIAbort();
    if (BeforeEdit)
        BeforeEdit(this);
    m_editBuffer.clear();
    for (const auto &f : m_fields)
        m_editBuffer.append(columnValue(f->def()));
    callKind(skLock, 1);
    m_editRow = editRow();
    m_state = dsEdit;
    if (AfterEdit)
        AfterEdit(this);
}

void TOCIDataSet::Insert()
{
    checkBrowse();
    if (!CanModify())
        throw EOCIDBError(objectName(), QStringLiteral("データセットは読み取り専用です"));
    if (!(AllowedOperations & (1 << skInsert)))
        OCIAbort();
    if (m_state != dsBrowse)
        Post();
    if (BeforeInsert)
        BeforeInsert(this);
    callKind(skLock, 8 | 1);
    m_editBuffer.clear();
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_editBuffer.append(QVariant());
    m_state = dsInsert;
    if (OnNewRecord)
        OnNewRecord(this);
    if (AfterInsert)
        AfterInsert(this);
}

void TOCIDataSet::Append() { Insert(); }

void TOCIDataSet::Post()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (BeforePost)
        BeforePost(this);
    QVariantList values;
    for (int c = 1; c <= m_cursor->columnCount(); ++c)
        values.append(QVariant());
    QList<bool> given(values.size(), false);
    for (int i = 0; i < int(m_fields.size()); ++i) {
        values[m_fields[i]->FieldNo() - 1] = m_editBuffer.value(i);
        given[m_fields[i]->FieldNo() - 1] = true;
    }
    const bool inserting = m_state == dsInsert;
    if (inserting) {
        m_cursor->InsertRow(values);
    } else {
        m_cursor->ModifyRow(m_editRow, values);
    }
    m_state = dsBrowse;
    m_editBuffer.clear();
    m_editRow = nullptr;
    syncFlags();
    callKind(skUnlock, 2 | (inserting ? 8 : 0));
    if (AfterPost)
        AfterPost(this);
}

void TOCIDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (BeforeCancel)
        BeforeCancel(this);
    m_state = dsBrowse;
    m_editBuffer.clear();
    m_editRow = nullptr;
    callKind(skUnlock, 0);
    if (AfterCancel)
        AfterCancel(this);
}

void TOCIDataSet::Delete()
{
    checkBrowse();
    if (!CanModify())
        throw EOCIDBError(objectName(), QStringLiteral("データセットは読み取り専用です"));
    if (!(AllowedOperations & (1 << skDelete)))
        OCIAbort();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (BeforeDelete)
        BeforeDelete(this);
    callKind(skLock, 0);
    try {
        m_cursor->DeleteRow(m_cursor->currentRow());
    } catch (const EOCINativeError &e) {
        if (e.errorCode() != 100)
            throw;
    }
    m_state = dsBrowse;
    syncFlags();
    callKind(skUnlock, 0);
    if (AfterDelete)
        AfterDelete(this);
}

void TOCIDataSet::SetCachedUpdates(bool on)
{
    m_cachedUpdates = on;
    if (m_cursor)
        m_cursor->SetCachedUpdates(on);
}

void TOCIDataSet::Refresh()
{
    checkBrowse();
    if (BeforeRefresh)
        BeforeRefresh(this);
    QVariant key;
    const bool hasKey = m_rowidField >= 0 && !m_eof;
    if (hasKey)
        key = m_fields[m_rowidField]->Value();
    const QString keyName = hasKey ? m_fields[m_rowidField]->FieldName() : QString();
    Close();
    Open();
    if (!hasKey || !Locate(keyName, {key}))
        First();
    if (AfterRefresh)
        AfterRefresh(this);
}

namespace {

// A stream over a LOB locator; offsets of OCI count from 1.
class LobStream : public QIODevice
{
public:
    LobStream(std::unique_ptr<TOCILobLocator> locator) : m_locator(std::move(locator)) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(m_locator->Length()); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (maxSize <= 0)
            return 0;
        const ub4 n = m_locator->Read(ub4(pos() + 1), data, ub4(maxSize), ub4(maxSize));
        return qint64(n);
    }
    qint64 writeData(const char *data, qint64 maxSize) override
    {
        if (m_locator->isFile())
            OCIDBError(171);
        if (maxSize <= 0)
            return 0;
        if (!m_truncated && pos() == 0) {
            m_locator->Trim(0);
            m_truncated = true;
        }
        return qint64(m_locator->Write(ub4(pos() + 1), data, ub4(maxSize)));
    }

private:
    std::unique_ptr<TOCILobLocator> m_locator;
    bool m_truncated = false;
};

} // namespace

std::unique_ptr<QIODevice> TOCIDataSet::CreateBlobStream(TOCIField *field, TBlobStreamMode mode)
{
    checkBrowse();
    if (mode != bmRead) {
        if (field->ReadOnly)
            OCIDBError(169);
        if (m_state != dsEdit && m_state != dsInsert)
            OCIDBError(159);
    }
    const TOCIVarDataType t = field->OType();
    switch (t) {
    case otString:
    case otChar:
    case otRaw:
    case otLong:
    case otLongRaw:
    case otROWID: {
        const bool binary = t == otRaw || t == otLongRaw;
        auto stream = std::make_unique<WriteBackBuffer>([field, binary](const QByteArray &data) {
            field->SetValue(binary ? QVariant(data) : QVariant(QString::fromUtf8(data)));
        });
        if (mode != bmWrite) {
            const QVariant v = field->Value();
            stream->setData(binary ? v.toByteArray() : v.toString().toUtf8());
        }
        stream->open(openModeOf(mode));
        return stream;
    }
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile: {
        const QVariant h = columnValue(field->def());
        if (!h.isValid())
            return std::make_unique<QBuffer>();
        void *handle = reinterpret_cast<void *>(h.value<quintptr>());
        std::unique_ptr<TOCILobLocator> loc;
        if (t == otCFile || t == otBFile) {
            if (mode != bmRead)
                OCIDBError(171);
            loc = std::make_unique<TOCIExtLocator>(m_database->service(), handle);
        } else {
            loc = std::make_unique<TOCIIntLocator>(m_database->service(), handle);
        }
        auto stream = std::make_unique<LobStream>(std::move(loc));
        stream->open(openModeOf(mode));
        return stream;
    }
    default: OCIDBError(169);
    }
}

// ---- TOCIStatementDataSet ----------------------------------------------------------

void TOCIStatementDataSet::SetPrepared(bool on)
{
    if (on == Prepared())
        return;
    if (on) {
        if (BeforePrepare)
            BeforePrepare(this);
        doPrepare();
        if (AfterPrepare)
            AfterPrepare(this);
    } else {
        Close();
        if (BeforeUnprepare)
            BeforeUnprepare(this);
        doUnprepare();
        if (AfterUnprepare)
            AfterUnprepare(this);
    }
}

void TOCIStatementDataSet::doUnprepare()
{
    clearFields();
    m_statement.reset();
    detach();
}

// ---- TOCICustomQuery ---------------------------------------------------------------

TOCICustomQuery::TOCICustomQuery(QObject *owner) : TOCIStatementDataSet(owner) {}

TOCICustomQuery::~TOCICustomQuery()
{
    try {
        Close();
        doUnprepare();
    } catch (const std::exception &) {
    }
}

void TOCICustomQuery::scanParams()
{
    const QString text = sourceText();
    if (!paramCheck()) {
        m_preparedText = QString(text).remove(QLatin1Char('\r'));
        const TOCIParamScan scan = OCIScanParams(m_preparedText, ParamBindMode == pbByName);
        m_orderPos = scan.orderPos;
        m_fromItem = scan.fromItem;
        return;
    }
    const TOCIParamScan scan = OCIScanParams(text, ParamBindMode == pbByName);
    m_preparedText = scan.text;
    m_orderPos = scan.orderPos;
    m_fromItem = scan.fromItem;
    QList<TOciParam *> fresh;
    for (int i = 0; i < scan.names.size(); ++i) {
        auto *p = new TOciParam(&m_params);
        if (scan.caseSensitive[i]) {
            p->SetName(scan.names[i]);
            p->IsCaseSensitive = true;
        } else {
            p->SetName(scan.names[i]);
        }
        fresh.append(p);
    }
    m_params.Assign(fresh);
}

namespace {

QList<TOCIFieldDef> describeColumns(TOCIStatement *st, const TOCISelectFlags &flags, bool trim, bool empty2Null,
                                    int inrecLimit, QList<TOCIVariable *> &columns, int &rowidField, bool &hasLob)
{
    QList<TOCIFieldDef> defs;
    const int count = int(st->ParamCount());
    for (int i = 1; i <= count; ++i) {
        TOCISelectItem item(st, i);
        item.flags = flags;
        item.Describe();
        TOCIFieldDef d;
        d.Origin = item.Name();
        d.FieldNo = i;
        d.OType = item.MappedType();
        d.DataType = OCIFieldTypeOf(d.OType);
        const int size = item.MappedSize();
        d.Precision = item.Precision();
        d.Scale = item.Scale();
        d.Required = flags.EnableRequired && !item.Nullable();
        switch (d.OType) {
        case otNumber:
        case otString:
        case otChar:
        case otRaw:
        case otLong:
        case otLongRaw:
        case otBCD: d.Size = size; break;
        case otROWID: d.Size = 18; break;
        default: d.Size = 0; break;
        }
        d.FixedChar = d.OType == otChar;
        if (OCIIsLobType(d.OType))
            hasLob = true;
        // Repeated names get "_1", "_2" ... until unique.
        QString name = d.Origin;
        auto taken = [&](const QString &n) {
            for (const TOCIFieldDef &o : std::as_const(defs))
                if (o.Name.compare(n, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        for (int k = 1; taken(name); ++k)
            name = d.Origin + QLatin1Char('_') + QString::number(k);
        d.Name = name;
        if (d.OType == otROWID && rowidField < 0)
            rowidField = int(defs.size());
        defs.append(d);

        auto *v = new TOCIVariable(st);
        columns.append(v);
        v->setName(d.Origin);
        v->setPosition(i);
        v->setKind(odDefine);
        v->setInRecordLimit(inrecLimit);
        v->setLongStrings(flags.EnableLongString);
        v->setTrimStrings(trim);
        v->setEmptyIsNull(empty2Null);
        v->setDataType(d.OType);
        v->setDataSize(size);
    }
    return defs;
}

} // namespace

void TOCICustomQuery::doPrepare()
{
    attach();
    try {
        m_statement = std::make_unique<TOCIStatement>(database()->environment());
        m_statement->setOwnerDataset(this);
        m_statement->setPieceBufferSize(FetchParams().PieceBuffSize());
        m_statement->setOwnPieceBuffer(FetchParams().PieceBuffOwn());
        if (m_preparedText.isEmpty())
            scanParams();
        database()->StartWait();
        struct WaitEnd
        {
            TOCICustomDatabase *db;
            ~WaitEnd() { db->EndWait(); }
        } waitEnd{database()};
        m_statement->Prepare(m_preparedText);
        m_statementType = m_statement->StatementType();
        m_source = nullptr;
        m_hasLob = false;
        if (m_statementType == OCI_STMT_SELECT) {
            m_source = m_statement.get();
            m_statement->Describe(database()->service());
        } else if (m_statementType == OCI_STMT_BEGIN || m_statementType == OCI_STMT_DECLARE) {
            adoptRefCursor();
        }
        if (m_source) {
            const TOCISelectFlags flags = DataFormat().selectFlags();
            int rowid = -1;
            m_fieldDefs = describeColumns(m_source, flags, DataFormat().StrsTrim(), DataFormat().StrsEmpty2Null(),
                                          FetchParams().InrecDataSize(), m_columns, rowid, m_hasLob);
            m_rowidField = rowid;
        }
    } catch (...) {
        m_refCursor.reset();
        m_source = nullptr;
        for (int i = 0; i < m_params.Count(); ++i)
            m_params[i]->Release();
        m_paramsBound = false;
        clearFields();
        m_statement.reset();
        detach();
        throw;
    }
}

void TOCICustomQuery::doUnprepare()
{
    m_refCursor.reset();
    m_source = nullptr;
    for (int i = 0; i < m_params.Count(); ++i)
        m_params[i]->Release();
    m_paramsBound = false;
    m_implicitPrepare = false;
    m_preparedText.clear();
    TOCIStatementDataSet::doUnprepare();
}

void TOCICustomQuery::bindParams()
{
    // Parameters not yet given a value take those of the master's equally named fields.
    if (DataSource && DataSource->Active()) {
        for (int i = 0; i < m_params.Count(); ++i) {
            TOciParam *p = m_params[i];
            if (p->assigned())
                continue;
            if (TOCIField *f = DataSource->FindField(p->Name())) {
                p->OParamType = odIn;
                if (p->ODataType == otUnknown)
                    p->ODataType = f->OType() == otNumber ? otString : f->OType();
                p->SetValue(f->Value());
                p->setAssigned(false);
            }
        }
    }
    for (int i = 0; i < m_params.Count(); ++i)
        m_params[i]->Bind(m_statement.get(), ParamBindMode == pbByNumber ? i + 1 : 0, DataFormat(),
                          FetchParams().InrecDataSize());
    m_paramsBound = true;
}

void TOCICustomQuery::unbindParams()
{
    for (int i = 0; i < m_params.Count(); ++i)
        m_params[i]->Unbind();
    m_paramsBound = false;
}

void TOCICustomQuery::adoptRefCursor()
{
    TOciParam *cursorParam = nullptr;
    for (int i = 0; i < m_params.Count() && !cursorParam; ++i)
        if (m_params[i]->ODataType == otCursor)
            cursorParam = m_params[i];
    if (!cursorParam)
        return;
    bindParams();
    m_statement->Execute(database()->service(), 1);
    void *handle = cursorParam->variable()->HandleValue(0);
    m_refCursor = std::make_unique<TOCIStatement>(m_statement.get(), static_cast<OCIStmt *>(handle));
    m_source = m_refCursor.get();
    for (int i = 0; i < m_params.Count(); ++i)
        m_params[i]->ReadBack();
}

TOCIStatement *TOCICustomQuery::openSource()
{
    if (!Prepared()) {
        if (sourceText().trimmed().isEmpty())
            OCIAbort();
        Prepare();
        m_implicitPrepare = true;
    }
    try {
        if (m_statementType == OCI_STMT_BEGIN || m_statementType == OCI_STMT_DECLARE) {
            if (!m_refCursor)
                adoptRefCursor();
        } else if (m_source) {
            bindParams();
        }
        if (!m_source)
            OCIDBError(172);
    } catch (...) {
        if (m_implicitPrepare)
            Unprepare();
        throw;
    }
    return m_source;
}

void TOCICustomQuery::afterCursorClosed()
{
    if (m_statementType == OCI_STMT_BEGIN || m_statementType == OCI_STMT_DECLARE) {
        m_refCursor.reset();
        m_source = nullptr;
    }
    if (m_paramsBound) {
        for (int i = 0; i < m_params.Count(); ++i)
            m_params[i]->Release();
        m_paramsBound = false;
    }
    if (m_implicitPrepare) {
        m_implicitPrepare = false;
        Unprepare();
    }
}

// ---- TOCIQuery -----------------------------------------------------------------------

void TOCIQuery::SetSQL(const QStringList &lines)
{
    Close();
    Unprepare();
    m_sql = lines;
    m_preparedText.clear();
    scanParams();
}

QString TOCIQuery::sentText() const { return m_sql.join(QStringLiteral("\r\n")); }

void TOCIQuery::ExecSQL(int iterations)
{
    const bool wasPrepared = Prepared();
    if (!wasPrepared) {
        if (sourceText().trimmed().isEmpty())
            OCIAbort();
        Prepare();
    }
    auto finish = [&] {
        unbindParams();
        if (!wasPrepared)
            Unprepare();
    };
    try {
        if (m_source || !m_statement)
            OCIDBError(173);
        m_rowsAffected = -1;
        bindParams();
        database()->StartWait();
        try {
            m_statement->Execute(database()->service(), qMax(iterations, 1), 0);
        } catch (...) {
            database()->EndWait();
            throw;
        }
        database()->EndWait();
        m_rowsAffected = int(m_statement->RowCount());
        for (int i = 0; i < m_params.Count(); ++i)
            m_params[i]->ReadBack();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

int TOCIQuery::exactRecordCount()
{
    if (RecordCountMode == cmFetched)
        return cursor()->RecordCount();
    if (RecordCountMode == cmExactOnOpen && m_countedOnOpen >= 0)
        return m_countedOnOpen;
    int count = 0;
    if (m_statementType == OCI_STMT_SELECT) {
        const QString body = m_orderPos >= 0 ? m_preparedText.left(m_orderPos) : m_preparedText;
        TOCIQuery counter;
        counter.SetDatabaseName(DatabaseName());
        counter.SetUnidirectional(true);
        counter.FetchParams().SetFetchExact(1);
        counter.ParamBindMode = ParamBindMode;
        counter.SetSQL(QStringLiteral("select count(*) from (") + body + QLatin1Char(')'));
        for (int i = 0; i < counter.Params().Count(); ++i) {
            TOciParam *mine = m_params.FindParam(counter.Params()[i]->Name());
            if (mine)
                counter.Params()[i]->copySettingsFrom(*mine);
        }
        counter.Open();
        count = counter.Fields(0)->AsInteger();
        counter.Close();
    } else {
        count = TOCIDataSet::exactRecordCount();
    }
    if (RecordCountMode == cmExactOnOpen)
        m_countedOnOpen = count;
    return count;
}

// ---- TvxOraQuery -------------------------------------------------------------------

TvxOraQuery::TvxOraQuery(QObject *owner) : TOCIQuery(owner)
{
    SetUnidirectional(true);
    UpdateMode = upWhereAll;
    DataFormat().SetEnableNumber(true);
    DataFormat().SetEnableLongString(true);
    DataFormat().SetEnableFixedString(true);
    DataFormat().SetStrsTrim(false);
}

QString TvxOraQuery::sentText() const { return OCIQueryText(SQL()); }
