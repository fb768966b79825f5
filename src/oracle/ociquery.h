// The query dataset: SQL text with ":NAME" parameters, prepared and executed on
// a connection found by name, its result read through the row cache as typed
// fields with navigation, bookmarks, Locate, record counting and editing hooks.
#pragma once

#include "oracle/ocidb.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftCursor,
    ftFixedChar,
    ftLargeint,
    ftDataSet,
    ftOraBlob,
    ftOraClob
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TOCIParamBindMode { pbByName, pbByNumber };
enum TOCIUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TOCIRecordCountMode { cmFetched, cmExactOnOpen, cmExactAllways };
enum TOCISQLKind { skLock, skUnlock, skUpdate, skInsert, skDelete, skRefresh };
using TOCISQLKinds = int; // set of 1 << TOCISQLKind
constexpr TOCISQLKinds kOCIAllSQLKinds = 0x3f;
enum TOCICachedUpdatesArea { caDefault, caDataSet, caDatabase };
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// A date format written in the data format's style ("dd.mm.yyyy hh:nn:ss", also
// "hh24:mi") as a Qt date-time format; Qt formats pass unchanged.
QString OCIQtDateFormat(const QString &format);

TFieldType OCIFieldTypeOf(TOCIVarDataType type);
TOCIVarDataType OCIDataTypeOfField(TFieldType type);

class TOCIDataSet;
class TOciParams;
class TOCIUpdateSQL;

// A memory stream over a LONG, RAW or text value whose content is handed back
// when the stream is closed after writing.
class TOCIMemoryStream : public QBuffer
{
public:
    explicit TOCIMemoryStream(std::function<void(const QByteArray &)> writeBack);
    ~TOCIMemoryStream() override;
    void close() override;

private:
    std::function<void(const QByteArray &)> m_writeBack;
};
QIODevice::OpenMode OCIStreamOpenMode(TBlobStreamMode mode);

// ---- Parameters --------------------------------------------------------------------

class TOciParam
{
public:
    explicit TOciParam(TOciParams *owner = nullptr);
    ~TOciParam();
    TOciParam(const TOciParam &) = delete;
    TOciParam &operator=(const TOciParam &) = delete;

    // The bind name without its colon, and as bound (with it).
    QString Name() const { return m_oname.startsWith(QLatin1Char(':')) ? m_oname.mid(1) : m_oname; }
    void SetName(const QString &name) { m_oname = QLatin1Char(':') + name; }
    QString OName() const { return m_oname; }
    void SetOName(const QString &name) { m_oname = name; }
    TOCIVarDataType ODataType = otUnknown;
    TOCIVarType OParamType = odUnknown;
    int ODataSize = 0;
    int ArrayLen = 1;
    bool IsPLSQLTable = false;
    bool IsCaseSensitive = false;

    TFieldType DataType() const { return OCIFieldTypeOf(ODataType); }
    void SetDataType(TFieldType type) { ODataType = OCIDataTypeOfField(type); }
    TParamType ParamType() const;
    void SetParamType(TParamType type);

    QVariant Value(int index = 0) const;
    void SetValue(const QVariant &value, int index = 0);
    bool IsNull(int index = 0) const;
    void SetIsNull(bool on, int index = 0);
    QString AsString(int index = 0) const;
    void SetAsString(const QString &text, int index = 0);
    int AsInteger(int index = 0) const;
    void SetAsInteger(int value, int index = 0);
    double AsFloat(int index = 0) const;
    QDateTime AsDateTime(int index = 0) const;
    void SetAsDateTime(const QDateTime &value, int index = 0);
    void SetAsLong(const QString &text, int index = 0);
    bool assigned() const { return m_assigned; }
    void setAssigned(bool on) { m_assigned = on; }
    // A memory stream over a LONG, RAW or text value, written back on close.
    std::unique_ptr<QIODevice> CreateStream(TBlobStreamMode mode);

    // The bind variable, created on bind with the parameter's settings.
    TOCIVariable *variable() const { return m_var.get(); }
    void Bind(TOCIStatement *statement, int position, const TOCIDataFormat &format, int inrecLimit);
    void ReadBack();
    void Unbind();
    void Release();
    void copySettingsFrom(const TOciParam &other);

private:
    void ensureElement(int index);
    TOciParams *m_owner;
    QString m_oname;
    QVariantList m_values;
    bool m_assigned = false;
    bool m_boolean = false;  // Boolean values waiting for the data format's OBool*
    bool m_dateText = false; // date texts waiting for the data format's Assign formats
    std::unique_ptr<TOCIVariable> m_var;
};

class TOciParams
{
public:
    TOciParams() = default;
    ~TOciParams();
    TOciParams(const TOciParams &) = delete;
    TOciParams &operator=(const TOciParams &) = delete;

    int Count() const { return int(m_items.size()); }
    TOciParam *operator[](int i) const { return m_items[i]; }
    TOciParam *Items(int i) const { return m_items[i]; }
    TOciParam *Add(const QString &name = QString());
    void Clear();
    // Case-insensitive unless the parameter is case-sensitive.
    TOciParam *FindParam(const QString &name) const;
    // Raises "パラメータ '%s' が見つかりません".
    TOciParam *ParamByName(const QString &name) const;
    // Replaces the list, keeping values and settings of equal names.
    void Assign(QList<TOciParam *> fresh);

private:
    QList<TOciParam *> m_items;
};

// ---- Fields ------------------------------------------------------------------------

struct TOCIFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool Required = false;
    bool FixedChar = false;
    int FieldNo = 0; // select-list position
    TOCIVarDataType OType = otUnknown;
    QString Origin;
};

class TOCIField
{
public:
    TOCIField(TOCIDataSet *dataset, const TOCIFieldDef &def) : m_dataset(dataset), m_def(def) {}
    const TOCIFieldDef &def() const { return m_def; }
    QString FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    int Precision() const { return m_def.Precision; }
    bool Required() const { return m_def.Required; }
    int FieldNo() const { return m_def.FieldNo; }
    TOCIVarDataType OType() const { return m_def.OType; }
    bool ReadOnly = false;
    // Part of the key that identifies the row when it is written back or refreshed.
    bool InKey = false;

    bool IsNull() const { return !Value().isValid(); }
    QVariant Value() const;
    void SetValue(const QVariant &value);
    QString AsString() const;
    void SetAsString(const QString &text) { SetValue(text); }
    int AsInteger() const { return Value().toInt(); }
    double AsFloat() const { return Value().toDouble(); }
    QDateTime AsDateTime() const { return Value().toDateTime(); }
    QVariant OldValue() const;

private:
    TOCIDataSet *m_dataset;
    TOCIFieldDef m_def;
};

// ---- Update object -----------------------------------------------------------------

// Writes an edited row back (the update SQL of the query, or the caller's own).
class TOCIUpdateObject
{
public:
    virtual ~TOCIUpdateObject() = default;
    // context bits: 1 start of editing, 2 unlock after a post, 4 LOB refresh, 8 new row.
    virtual void Apply(TOCIDataSet *dataset, TOCISQLKind kind, int context) = 0;
    TOCIUpdateMode UpdateMode = upWhereKeyOnly;
};

// ---- Datasets ----------------------------------------------------------------------

class TOCIDataSet : public QObject
{
public:
    using Event = std::function<void(TOCIDataSet *)>;
    using ErrorEvent = std::function<void(TOCIDataSet *, std::unique_ptr<EOCIErrorBase> &)>;
    using UpdateRecordEvent = std::function<void(TOCIDataSet *, TOCISQLKind, TOCIApplyAction &)>;
    using UpdateErrorEvent =
        std::function<void(TOCIDataSet *, const EOCIErrorBase &, TOCISQLKind, TOCIApplyAction &)>;

    explicit TOCIDataSet(QObject *owner = nullptr);
    ~TOCIDataSet() override;

    // Connection
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name); // "内部エラー($152)" while attached
    TOCICustomDatabase *database() const { return m_database; }
    TOCITransactionManager *TransactionManager = nullptr;

    TOCIFetchParams &FetchParams() { return m_fetchParams; }
    TOCIDataFormat &DataFormat() { return m_dataFormat; }
    bool ReadOnly = false;
    TOCISQLKinds AllowedOperations = kOCIAllSQLKinds;
    bool Disconnectable = false;
    bool AutoCalcFields = true;
    qint64 lastUse() const { return m_lastUse; }
    bool Unidirectional() const { return m_unidirectional; }
    void SetUnidirectional(bool on);

    // State
    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool on);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // Called by the connection when it closes or releases cursors.
    virtual void releaseConnection()
    {
        Close();
        detach();
    }

    // Fields
    const QList<TOCIFieldDef> &FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return int(m_fields.size()); }
    TOCIField *Fields(int i) const { return m_fields[i].get(); }
    TOCIField *FindField(const QString &name) const;
    TOCIField *FieldByName(const QString &name) const; // raises when absent
    int rowidField() const { return m_rowidField; }

    // Navigation
    void First();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    void Last();
    int MoveBy(int n);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount();
    bool IsEmpty() const;
    TOCIBookmark GetBookmark() const;
    void GotoBookmark(const TOCIBookmark &bookmark);
    bool BookmarkValid(const TOCIBookmark &bookmark) const;
    // Fields separated by ";"; loCaseInsensitive / loPartialKey as flags.
    enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
    bool Locate(const QString &fields, const QVariantList &values, int options = 0);
    QVariantList Lookup(const QString &keyFields, const QVariantList &keyValues,
                        const QString &resultFields);

    // Editing
    bool CanModify() const;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    // The write of the edit failed after the server had taken it (its COMMIT): the
    // server keeps nothing of it, so the failed Post closes the edit and the record shows
    // what was committed instead of values that are nowhere.
    void writeNotKept() { m_writeNotKept = true; }
    void Delete();
    void Refresh();
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool on);
    // Cached updates of the open cursor: write pending rows through the editing
    // hooks, then forget (commit) or restore (cancel) them.
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();
    TOCICachedUpdatesArea CachedUpdatesArea = caDefault;
    TOCIUpdateObject *UpdateObject = nullptr;
    std::unique_ptr<QIODevice> CreateBlobStream(TOCIField *field, TBlobStreamMode mode);

    // Row access for fields and models
    TOCIDeadCursor *cursor() const { return m_cursor.get(); }
    QVariant columnValue(const TOCIFieldDef &def) const;
    QString columnText(const TOCIFieldDef &def) const;
    QVariant editValue(int fieldIndex) const { return m_editBuffer.value(fieldIndex); }
    void setEditValue(int fieldIndex, const QVariant &value);
    // While a row is written back: its values as fetched and as edited (outside the
    // write-back, the current row and the edit buffer).
    QVariant applyOldValue(int fieldIndex) const;
    QVariant applyNewValue(int fieldIndex) const;
    // Takes a value the server gave back for the row being written.
    void setApplyValue(int fieldIndex, const QVariant &value);

    // Events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit,
        AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete,
        BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord,
        BeforeRecordCount, AfterRecordCount;
    ErrorEvent OnError, OnWarning;
    UpdateRecordEvent OnUpdateRecord;
    UpdateErrorEvent OnUpdateError;

protected:
    // Prepares as needed and returns the statement whose rows are read (none: no rows).
    virtual TOCIStatement *openSource() = 0;
    virtual void afterCursorClosed() {}
    virtual void fieldsCreated() {}
    virtual int exactRecordCount();
    void attach();
    void detach();
    bool attached() const { return m_database != nullptr; }
    void clearFields();
    void touch();
    int m_countedOnOpen = -1;

    QList<TOCIVariable *> m_columns;
    QList<TOCIFieldDef> m_fieldDefs;
    int m_rowidField = -1;

private:
    void doOpen();
    void doClose();
    void syncFlags();
    void callKind(TOCISQLKind kind, int context);
    void checkBrowse() const;
    void restorePosition(const TOCIBookmark &mark);
    TOCIRowHeader *editRow() const;

    QString m_databaseName;
    TOCICustomDatabase *m_database = nullptr;
    TOCIFetchParams m_fetchParams;
    TOCIDataFormat m_dataFormat;
    bool m_unidirectional = false;
    bool m_cachedUpdates = false;
    TDataSetState m_state = dsInactive;
    std::unique_ptr<TOCIDeadCursor> m_cursor;
    std::vector<std::unique_ptr<TOCIField>> m_fields;
    bool m_eof = true, m_bof = true;
    QVariantList m_editBuffer;
    TOCIRowHeader *m_editRow = nullptr;
    TOCIRowHeader *m_applyRow = nullptr;
    qint64 m_lastUse = 0;
    bool m_writeNotKept = false;
};

class TOCIStatementDataSet : public TOCIDataSet
{
public:
    explicit TOCIStatementDataSet(QObject *owner = nullptr) : TOCIDataSet(owner) {}
    bool Prepared() const { return m_statement != nullptr; }
    void SetPrepared(bool on);
    void Prepare() { SetPrepared(true); }
    void Unprepare() { SetPrepared(false); }
    void releaseConnection() override
    {
        Close();
        Unprepare();
        detach();
    }
    TOCIStatement *statement() const { return m_statement.get(); }
    Event BeforePrepare, AfterPrepare, BeforeUnprepare, AfterUnprepare;

protected:
    virtual void doPrepare() = 0;
    virtual void doUnprepare();
    std::unique_ptr<TOCIStatement> m_statement;
};

class TOCICustomQuery : public TOCIStatementDataSet
{
public:
    explicit TOCICustomQuery(QObject *owner = nullptr);
    ~TOCICustomQuery() override;

    TOciParams &Params() { return m_params; }
    TOciParam *ParamByName(const QString &name) const { return m_params.ParamByName(name); }
    TOciParam *FindParam(const QString &name) const { return m_params.FindParam(name); }
    TOCIParamBindMode ParamBindMode = pbByName;
    TOCIUpdateMode UpdateMode = upWhereKeyOnly;
    // Names of the key fields, separated by ";" (case-insensitive); they identify the
    // row for write-back and Refresh.
    QString KeyFields;
    // The built-in write-back, used while UpdateObject points to it.
    TOCIUpdateSQL *UpdateSQL() const { return m_updateSQL.get(); }
    // Whether the open result can be written back (some field names a column of
    // the first table); read-only fields are marked on the way.
    bool Updatable();
    int RowsAffected() const { return m_rowsAffected; }
    // The statement type after prepare (OCI_STMT_*).
    int statementType() const { return m_statementType; }
    bool hasLobColumns() const { return m_hasLob; }

    // The prepared text (parameters scanned) and the positions the scan found.
    QString preparedText() const { return m_preparedText; }
    int orderPosition() const { return m_orderPos; }
    QString fromItem() const { return m_fromItem; }
    TOCIDataSet *DataSource = nullptr;
    // Prepares as needed and fills FieldDefs; "内部エラー($155)" when the
    // statement returns no rows.
    void InitFieldDefs();
    // An error of one row of an array execution: the handler sets the action
    // (skip the row, retry it, abort, fail; applied ends the execution).
    using ExecErrorEvent =
        std::function<void(TOCICustomQuery *, const EOCINativeError &, int row, TOCIApplyAction &)>;
    ExecErrorEvent OnExecError;

protected:
    // The text handed to the server before the parameter scan.
    virtual QString sourceText() const = 0;
    virtual bool paramCheck() const { return true; }
    void scanParams();
    void doPrepare() override;
    void doUnprepare() override;
    TOCIStatement *openSource() override;
    void afterCursorClosed() override;
    void fieldsCreated() override;
    void bindParams();
    void unbindParams();
    void adoptRefCursor();
    bool m_implicitPrepare = false;

    TOciParams m_params;
    QString m_preparedText;
    int m_orderPos = -1;
    QString m_fromItem;
    int m_rowsAffected = -1;
    int m_statementType = 0;
    bool m_hasLob = false;
    bool m_paramsBound = false;
    std::unique_ptr<TOCIStatement> m_refCursor;
    TOCIStatement *m_source = nullptr;
    std::unique_ptr<TOCIUpdateSQL> m_updateSQL;
};

class TOCIQuery : public TOCICustomQuery
{
public:
    explicit TOCIQuery(QObject *owner = nullptr) : TOCICustomQuery(owner) {}
    QStringList SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines);
    void SetSQL(const QString &text) { SetSQL(text.split(QLatin1Char('\n'))); }
    bool ParamCheck = true;
    bool UpdateToCommit = false;
    TOCIRecordCountMode RecordCountMode = cmFetched;
    void ExecSQL(int iterations = 1);
    // The text sent to the server, before the parameter scan.
    virtual QString sentText() const;

protected:
    QString sourceText() const override { return sentText(); }
    bool paramCheck() const override { return ParamCheck; }
    int exactRecordCount() override;

private:
    QStringList m_sql;
};

class TvxOraQuery : public TOCIQuery
{
public:
    explicit TvxOraQuery(QObject *owner = nullptr);
    QString sentText() const override;
};

// The text rule of TvxOraQuery over already joined text.
QString OCIQueryText(const QStringList &lines);

struct TOCIParamScan
{
    QString text;      // prepared text
    QStringList names; // in order of appearance, repeats removed case-insensitively
    QList<bool> caseSensitive;
    int orderPos = -1; // position of the first top-level ORDER
    QString fromItem;  // first item after the first top-level FROM
};
TOCIParamScan OCIScanParams(const QString &text, bool byName = true);
