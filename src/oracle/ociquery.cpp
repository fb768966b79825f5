// The dataset machinery and the query classes: prepare, open, execute, fields,
// navigation, counting, editing hooks and streams.
#include "oracle/ociquery.h"

#include "oracle/ociupdsql.h"

#include <QDateTime>

#include <atomic>
#include <utility>

// ---- Type tables -------------------------------------------------------------------

TFieldType OCIFieldTypeOf(TOCIVarDataType type)
{
    // NUMBER and ROWID columns become string fields; CLOB and CFILE map to one LOB field type,
    // BLOB and BFILE to the other.
    switch (type) {
    case otSmallInt:
        return ftSmallint;
    case otInteger:
        return ftInteger;
    case otFloat:
        return ftFloat;
    case otBCD:
        return ftBCD;
    case otNumber:
    case otString:
    case otROWID:
        return ftString;
    case otChar:
        return ftFixedChar;
    case otRaw:
        return ftVarBytes;
    case otDateTime:
        return ftDateTime;
    case otLong:
        return ftMemo;
    case otLongRaw:
        return ftBlob;
    case otCursor:
        return ftCursor;
    case otNestedDataSet:
        return ftDataSet;
    case otCLOB:
    case otCFile:
        return ftOraClob;
    case otBLOB:
    case otBFile:
        return ftOraBlob;
    case otUnknown:
        break;
    }
    return ftUnknown;
}

// Not the exact inverse of OCIFieldTypeOf: several field types (Word, AutoInc, Largeint; Date,
// Time) fold into one variable type.
TOCIVarDataType OCIDataTypeOfField(TFieldType type)
{
    switch (type) {
    case ftString:
        return otString;
    case ftSmallint:
        return otSmallInt;
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return otInteger;
    case ftFloat:
        return otFloat;
    case ftCurrency:
    case ftBCD:
        return otBCD;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return otDateTime;
    case ftBytes:
    case ftVarBytes:
        return otRaw;
    case ftBlob:
        return otLongRaw;
    case ftMemo:
        return otLong;
    case ftCursor:
        return otCursor;
    case ftFixedChar:
        return otChar;
    case ftDataSet:
        return otNestedDataSet;
    case ftOraBlob:
        return otBLOB;
    case ftOraClob:
        return otCLOB;
    default:
        break;
    }
    return otUnknown;
}

// ---- Fields ------------------------------------------------------------------------

QVariant TOCIField::Value() const
{
    // While editing or inserting, the value comes from the edit buffer at this field's index in
    // the dataset; otherwise from the cursor's current row.
    if (m_dataset->State() == dsEdit || m_dataset->State() == dsInsert) {
        for (int i = 0; i < m_dataset->FieldCount(); ++i) {
            if (m_dataset->Fields(i) == this)
                return m_dataset->editValue(i);
        }
    }
    return m_dataset->columnValue(m_def);
}

QVariant TOCIField::OldValue() const
{
    // Always the cursor's current row, so during an insert it is the record that was current
    // before.
    return m_dataset->columnValue(m_def);
}

QString TOCIField::AsString() const
{
    // In browse state the cursor's own text form is used; while editing, the buffered variant's
    // toString.
    if (m_dataset->State() == dsEdit || m_dataset->State() == dsInsert)
        return Value().toString();
    return m_dataset->columnText(m_def);
}

void TOCIField::SetValue(const QVariant &value)
{
    // A field not found in its dataset's list changes nothing; setEditValue throws when the
    // dataset is not editing.
    for (int i = 0; i < m_dataset->FieldCount(); ++i) {
        if (m_dataset->Fields(i) == this) {
            m_dataset->setEditValue(i, value);
            return;
        }
    }
}

// ---- TOCIDataSet -------------------------------------------------------------------

namespace {
// One counter shared by all datasets: every touch takes the next number, so a larger m_lastUse
// means more recent use.
std::atomic<qint64> g_useStamp{0};
}

TOCIDataSet::TOCIDataSet(QObject *owner) : QObject(owner)
{
    // Asking the fetch parameters to fetch everything turns off forward-only reading.
    m_fetchParams.onFetchAll = [this] { m_unidirectional = false; };
}

TOCIDataSet::~TOCIDataSet()
{
    // Errors from closing and detaching are swallowed so that destruction always finishes.
    try {
        doClose();
    } catch (const std::exception &) {
    }
    try {
        detach();
    } catch (const std::exception &) {
    }
}

void TOCIDataSet::touch()
{
    m_lastUse = ++g_useStamp;
}

void TOCIDataSet::SetDatabaseName(const QString &name)
{
    // The database name cannot change while the dataset is attached to a database.
    if (attached())
        throw EOCIDBError(objectName(), OCIInternalErrorText(152));
    m_databaseName = name;
}

void TOCIDataSet::SetUnidirectional(bool on)
{
    m_unidirectional = on;
    // Forward-only reading and fetching everything exclude each other, so the exact fetch setting
    // is reset.
    if (on && m_fetchParams.FetchAll())
        m_fetchParams.SetFetchExact(0);
}

void TOCIDataSet::attach()
{
    // Attaching twice does nothing.
    if (m_database)
        return;
    TOCICustomDatabase *db = TOCICustomDatabase::FindDatabaseOrFail(m_databaseName);
    // Fetch settings and data format inherit from the database's defaults until set on the
    // dataset.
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
    // The pointer is cleared before unregistering, so a detach reached again from
    // UnregisterDataSet returns at once.
    m_database = nullptr;
    db->UnregisterDataSet(this);
}

void TOCIDataSet::SetActive(bool on)
{
    // Setting the current state again fires no events.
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
    // openSource may prepare the statement, attach the database and execute a PL/SQL block, so it
    // comes first.
    TOCIStatement *source = openSource();
    // A new cursor for every open; the column variables are handed to it, not copied.
    m_cursor = std::make_unique<TOCIDeadCursor>();
    try {
        m_cursor->SetColumns(m_columns);
        // With the database as cached-updates area, the cursor records changes in the database's
        // shared journal.
        if (CachedUpdatesArea == caDatabase && m_database)
            m_cursor->setUpdatesJournal(&m_database->journal());
        m_cursor->SetCachedUpdates(m_cachedUpdates || (m_database && m_database->CachedUpdates()));
        // Called by the cursor for each row while updates are applied. The kind comes from the row
        // status; m_applyRow is set for the call so applyOldValue, applyNewValue and setApplyValue
        // work on that row, and the ApplyRow guard clears it even when a handler throws.
        m_cursor->applyCallback = [this](TOCIRowHeader *row, int &action) {
            const TOCISQLKind kind = row->status == rsInserted  ? skInsert
                                     : row->status == rsDeleted ? skDelete
                                                                : skUpdate;
            struct ApplyRow
            {
                TOCIRowHeader *&slot;
                ~ApplyRow() { slot = nullptr; }
            } applying{m_applyRow};
            m_applyRow = row;
            // Context 8 marks an inserted row; the lock call runs before the write of the same
            // kind.
            callKind(skLock, row->status == rsInserted ? 8 : 0);
            callKind(kind, row->status == rsInserted ? 8 : 0);
            action = uaApplied;
        };
        m_cursor->Open(source, m_database->service(), true, m_unidirectional,
                       m_fetchParams.FetchExact(), m_fetchParams.RowsetSize());
    } catch (...) {
        m_cursor.reset();
        afterCursorClosed();
        throw;
    }
    // Field objects are made from the definitions on every open and cleared on every close.
    for (const TOCIFieldDef &d : std::as_const(m_fieldDefs))
        m_fields.push_back(std::make_unique<TOCIField>(this, d));
    fieldsCreated();
    m_countedOnOpen = -1;
    m_state = dsBrowse;
    syncFlags();
    // A freshly opened dataset reports its start even if the cursor has not said so.
    m_bof = true;
    touch();
}

void TOCIDataSet::doClose()
{
    // Closing twice does nothing.
    if (m_state == dsInactive && !m_cursor)
        return;
    m_state = dsInactive;
    // Edit buffer and fields go before the cursor is closed, so nothing reads a closed cursor
    // through them.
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
    // The dataset owns the column variables and deletes them with the definitions.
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
        throw EOCIDBError(objectName(),
                          QStringLiteral("フィールド '%1' が見つかりません").arg(name));
    return f;
}

void TOCIDataSet::checkBrowse() const
{
    // Every navigation and editing call requires an open dataset.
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
    // After First the start flag is forced on, whatever the cursor reports.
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
    // After Last the end flag is forced on.
    m_eof = true;
    touch();
    if (AfterScroll)
        AfterScroll(this);
}

int TOCIDataSet::MoveBy(int n)
{
    checkBrowse();
    // A pending edit or insert is posted before moving; an error from Post leaves the position
    // unchanged.
    if (m_state != dsBrowse)
        Post();
    if (BeforeScroll)
        BeforeScroll(this);
    // The cursor reports how many records it actually moved, which can be fewer than asked near
    // either end.
    const int moved = m_cursor->MoveBy(n);
    syncFlags();
    touch();
    if (AfterScroll)
        AfterScroll(this);
    return moved;
}

int TOCIDataSet::RecNo() const
{
    return m_cursor ? m_cursor->RecNo() : 0;
}

void TOCIDataSet::SetRecNo(int recNo)
{
    checkBrowse();
    if (BeforeScroll)
        BeforeScroll(this);
    m_cursor->SetRecNo(recNo);
    syncFlags();
    if (AfterScroll)
        AfterScroll(this);
}

bool TOCIDataSet::IsEmpty() const
{
    // An open dataset is empty when it reports start and end at once.
    return !m_cursor || (m_eof && m_bof);
}

int TOCIDataSet::exactRecordCount()
{
    // Walk all records and come back.
    const TOCIBookmark mark = m_cursor->GetBookmark();
    // Fetches every remaining row into the cursor, then returns to the record that was current.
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

TOCIBookmark TOCIDataSet::GetBookmark() const
{
    return m_cursor ? m_cursor->GetBookmark() : TOCIBookmark();
}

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
    // A NULL key matches only a NULL value, and a non-NULL key never matches NULL.
    if (!want.isValid() || want.isNull())
        return !have.isValid() || have.isNull();
    if (!have.isValid() || have.isNull())
        return false;
    const int t = want.typeId();
    // Int, Double and LongLong keys compare numerically within 1e-10; the value must convert to
    // double. Other key types compare as text.
    if (t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::LongLong) {
        bool ok = false;
        const double h = have.toDouble(&ok);
        return ok && qAbs(h - want.toDouble()) < 1e-10;
    }
    const QString h = have.toString(), w = want.toString();
    const Qt::CaseSensitivity cs =
        options & TOCIDataSet::loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Partial keys match by prefix: "ab" matches "abc" but not "xab".
    if (options & TOCIDataSet::loPartialKey)
        return h.startsWith(w, cs);
    return h.compare(w, cs) == 0;
}
} // namespace

void TOCIDataSet::restorePosition(const TOCIBookmark &mark)
{
    // A forward-only cursor that has moved past the mark stays where it is (at the end).
    if (!(m_unidirectional && m_cursor->movedOn()))
        m_cursor->GotoBookmark(mark);
    syncFlags();
}

bool TOCIDataSet::Locate(const QString &fields, const QVariantList &values, int options)
{
    // Locate scans from the first record and stops on the first match, leaving it current; no
    // scroll events fire. Values pair with the ';'-separated fields by position; a missing value
    // counts as NULL.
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
    // On no match the earlier position comes back, except that a forward-only cursor that has
    // moved on stays at its end.
    restorePosition(mark);
    return false;
}

QVariantList TOCIDataSet::Lookup(const QString &keyFields, const QVariantList &keyValues,
                                 const QString &resultFields)
{
    checkBrowse();
    // Lookup returns to the earlier record even when a match is found, and returns an empty list
    // when none is.
    const TOCIBookmark mark = m_cursor->GetBookmark();
    QVariantList result;
    if (Locate(keyFields, keyValues)) {
        for (const QString &name : resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            result.append(FieldByName(name.trimmed())->Value());
    }
    restorePosition(mark);
    return result;
}

QVariant TOCIDataSet::columnValue(const TOCIFieldDef &def) const
{
    // No cursor or no current row gives an invalid (NULL) value.
    if (!m_cursor || !m_cursor->currentRow())
        return QVariant();
    return m_cursor->columnValue(def.FieldNo);
}

QString TOCIDataSet::columnText(const TOCIFieldDef &def) const
{
    // The cursor answers an empty text when there is no current row.
    return m_cursor ? m_cursor->columnText(def.FieldNo) : QString();
}

void TOCIDataSet::setEditValue(int fieldIndex, const QVariant &value)
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw EOCIDBError(objectName(), QStringLiteral("データセットが編集状態ではありません"));
    // Index into the fields list; read-only fields refuse edits.
    if (m_fields[fieldIndex]->ReadOnly)
        OCIDBError(169);
    m_editBuffer[fieldIndex] = value;
}

QVariant TOCIDataSet::applyOldValue(int fieldIndex) const
{
    const TOCIFieldDef &def = m_fields[fieldIndex]->def();
    // During apply, inserted rows have no old value, and a modified row with a pair takes its old
    // values from that pair.
    if (TOCIRowHeader *row = m_applyRow) {
        if (row->status == rsInserted)
            return QVariant();
        TOCIRowHeader *source = row->status == rsModified && row->pair ? row->pair : row;
        return m_cursor->columnValue(def.FieldNo, source);
    }
    // Outside apply, an insert has no old values and an edit's old values are the current row's.
    if (m_state == dsInsert)
        return QVariant();
    return columnValue(def);
}

QVariant TOCIDataSet::applyNewValue(int fieldIndex) const
{
    const TOCIFieldDef &def = m_fields[fieldIndex]->def();
    // During apply the values are the row's own; while editing they come from the edit buffer.
    if (TOCIRowHeader *row = m_applyRow)
        return m_cursor->columnValue(def.FieldNo, row);
    if (m_state == dsEdit || m_state == dsInsert)
        return m_editBuffer.value(fieldIndex);
    return columnValue(def);
}

void TOCIDataSet::setApplyValue(int fieldIndex, const QVariant &value)
{
    // Writes into the row being applied, for instance to store values the server produced; outside
    // apply the call does nothing.
    if (m_applyRow && m_cursor)
        m_cursor->SetColumnValue(m_fields[fieldIndex]->FieldNo(), value, m_applyRow);
}

bool TOCIDataSet::CanModify() const
{
    // Editing needs an open, writable dataset with either an update handler or an update object.
    return Active() && !ReadOnly && (OnUpdateRecord || UpdateObject);
}

void TOCIDataSet::callKind(TOCISQLKind kind, int context)
{
    for (;;) {
        TOCIApplyAction action = uaApplied;
        try {
            // The update handler takes precedence over the update object.
            if (OnUpdateRecord)
                OnUpdateRecord(this, kind, action);
            else if (UpdateObject)
                UpdateObject->Apply(this, kind, context);
        } catch (const EOCIErrorBase &e) {
            // Only the library's own errors go to OnUpdateError; without that handler they
            // propagate unchanged.
            if (!OnUpdateError)
                throw;
            action = uaFail;
            OnUpdateError(this, e, kind, action);
        }
        // uaFail and uaAbort end the operation with an error or abort, uaRetry runs the same step
        // again, and any other action counts as done.
        switch (action) {
        case uaFail:
            OCIDBError(128);
        case uaAbort:
            OCIAbort();
        case uaRetry:
            continue;
        default:
            return;
        }
    }
}

TOCIRowHeader *TOCIDataSet::editRow() const
{
    return m_cursor ? m_cursor->currentRow() : nullptr;
}

void TOCIDataSet::Edit()
{
    checkBrowse();
    // Calling Edit while already editing or inserting does nothing.
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (!CanModify())
        throw EOCIDBError(objectName(), QStringLiteral("データセットは読み取り専用です"));
    if (!(AllowedOperations & (1 << skUpdate)))
        OCIAbort();
    if (BeforeEdit)
        BeforeEdit(this);
    // The buffer starts from the record as fetched, one value per field.
    m_editBuffer.clear();
    for (const auto &f : m_fields)
        m_editBuffer.append(columnValue(f->def()));
    // The record is locked before the dataset enters edit state; a refused lock leaves it
    // browsing.
    callKind(skLock, 1);
    // The edited row is remembered so that Post changes this row even if the cursor's current row
    // changes meanwhile.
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
    // A pending edit is posted before the new record starts.
    if (m_state != dsBrowse)
        Post();
    if (BeforeInsert)
        BeforeInsert(this);
    // Context 8 | 1 marks the lock of a new record, for which no server row exists yet.
    callKind(skLock, 8 | 1);
    m_editBuffer.clear();
    // A new record starts with every field NULL; OnNewRecord can fill defaults.
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_editBuffer.append(QVariant());
    m_state = dsInsert;
    if (OnNewRecord)
        OnNewRecord(this);
    if (AfterInsert)
        AfterInsert(this);
}

void TOCIDataSet::Append()
{
    // Append adds at the same place Insert does.
    Insert();
}

void TOCIDataSet::Post()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (BeforePost)
        BeforePost(this);
    QVariantList values;
    // One slot per cursor column, by column number starting at 1; columns without a field stay
    // NULL. With three columns and fields on 1 and 3, the list is [v1, NULL, v3].
    for (int c = 1; c <= m_cursor->columnCount(); ++c)
        values.append(QVariant());
    for (int i = 0; i < int(m_fields.size()); ++i)
        values[m_fields[i]->FieldNo() - 1] = m_editBuffer.value(i);
    const bool inserting = m_state == dsInsert;
    TOCIRowHeader *inserted = nullptr;
    try {
        if (inserting)
            inserted = m_cursor->InsertRow(values);
        else
            m_cursor->ModifyRow(m_editRow, values);
    } catch (...) {
        // The cursor went back to the row as fetched; the edit stays open with the
        // user's values so that it can be corrected and posted again, unless the
        // transaction that held them is gone.
        if (std::exchange(m_writeNotKept, false)) {
            // When the write could not be kept, the edit ends and the user's values are dropped
            // before rethrowing.
            m_state = dsBrowse;
            m_editBuffer.clear();
            m_editRow = nullptr;
            syncFlags();
            throw;
        }
        // Otherwise the edit stays open; the edited row is taken again from the cursor, which went
        // back to the row as fetched.
        if (!inserting)
            m_editRow = editRow();
        throw;
    }
    m_state = dsBrowse;
    m_editBuffer.clear();
    m_editRow = nullptr;
    // The new record becomes the current one.
    if (inserted && inserted->status != rsEmpty &&
        m_cursor->BookmarkValid({inserted->block, inserted->row}))
        m_cursor->GotoBookmark({inserted->block, inserted->row});
    // Unlocking (context 2, with 8 for an insert) runs only after the write succeeded and the
    // position is settled.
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
    // Cancel leaves the cursor as it was; only the edit buffer goes before unlocking.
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
    // Deleting a record not yet posted just cancels the insert.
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
        // Error code 100 from the delete is ignored; any other native error propagates and leaves
        // the position unchanged.
        if (e.errorCode() != 100)
            throw;
    }
    // The next record becomes current, or the previous one at the end.
    if (m_cursor->MoveBy(1) == 0 && !m_unidirectional)
        m_cursor->MoveBy(-1);
    // The next record becomes current, or the previous one when there is no next and the dataset
    // is not forward-only.
    m_state = dsBrowse;
    syncFlags();
    callKind(skUnlock, 0);
    if (AfterDelete)
        AfterDelete(this);
}

void TOCIDataSet::SetCachedUpdates(bool on)
{
    m_cachedUpdates = on;
    // The setting also reaches the cursor of an open dataset.
    if (m_cursor)
        m_cursor->SetCachedUpdates(on);
}

void TOCIDataSet::ApplyUpdates()
{
    checkBrowse();
    // A pending edit is posted first so that it is among the applied updates.
    Post();
    if (!m_cursor->ApplyUpdates())
        OCIAbort();
}

void TOCIDataSet::CommitUpdates()
{
    checkBrowse();
    m_cursor->CommitUpdates();
}

void TOCIDataSet::CancelUpdates()
{
    checkBrowse();
    // An open edit is cancelled before the cached changes are discarded.
    Cancel();
    m_cursor->CancelUpdates();
    syncFlags();
}

void TOCIDataSet::Refresh()
{
    checkBrowse();
    if (BeforeRefresh)
        BeforeRefresh(this);
    QStringList keyNames;
    QVariantList keys;
    // Key values come from the fields marked InKey, or from the ROWID column when none is marked;
    // at the end of data no key is taken.
    if (!m_eof) {
        for (const auto &f : m_fields)
            if (f->InKey) {
                keyNames << f->FieldName();
                keys << f->Value();
            }
        if (keyNames.isEmpty() && m_rowidField >= 0) {
            keyNames << m_fields[m_rowidField]->FieldName();
            keys << m_fields[m_rowidField]->Value();
        }
    }
    const bool hasKey = !keyNames.isEmpty();
    // Reopening runs the query again; the key then selects the same record in the new result.
    Close();
    Open();
    if (hasKey && !Locate(keyNames.join(QLatin1Char(';')), keys)) {
        // A forward-only cursor that has moved on starts again instead.
        if (m_unidirectional && m_cursor->movedOn()) {
            // A forward-only cursor cannot go back to the first record, so the query is opened
            // again instead.
            Close();
            Open();
        } else {
            First();
        }
    }
    if (AfterRefresh)
        AfterRefresh(this);
}

namespace {

// A stream over a LOB locator; offsets of OCI count from 1.
class LobStream : public QIODevice
{
public:
    // The stream owns its locator and with it the LOB handle's wrapper.
    LobStream(std::unique_ptr<TOCILobLocator> locator) : m_locator(std::move(locator)) {}
    bool isSequential() const override { return false; }
    // Length of the LOB as the locator reports it.
    qint64 size() const override { return qint64(m_locator->Length()); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (maxSize <= 0)
            return 0;
        // OCI offsets count from 1, so stream position 0 reads from offset 1.
        const ub4 n = m_locator->Read(ub4(pos() + 1), data, ub4(maxSize), ub4(maxSize));
        return qint64(n);
    }
    qint64 writeData(const char *data, qint64 maxSize) override
    {
        if (m_locator->isFile())
            OCIDBError(171);
        if (maxSize <= 0)
            return 0;
        // The first write at position 0 trims the LOB to empty so the new content replaces the old
        // instead of overlaying it; writes that start elsewhere keep the tail.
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
    // Writing requires edit or insert state, and in edit state a current row.
    if (mode != bmRead) {
        if (field->ReadOnly)
            OCIDBError(169);
        if (m_state != dsEdit && m_state != dsInsert)
            OCIDBError(159);
        if (m_state == dsEdit && !editRow())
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
        // Non-LOB fields use a memory stream whose bytes go into the field on close, so the
        // dataset must still be editing at that time.
        auto stream = std::make_unique<TOCIMemoryStream>([field, binary](const QByteArray &data) {
            field->SetValue(binary ? QVariant(data) : QVariant(QString::fromUtf8(data)));
        });
        if (mode != bmWrite) {
            const QVariant v = field->Value();
            stream->setData(binary ? v.toByteArray() : v.toString().toUtf8());
        }
        stream->open(OCIStreamOpenMode(mode));
        return stream;
    }
    case otCLOB:
    case otBLOB:
    case otCFile:
    case otBFile: {
        // A new row has no locator of its own until it is written; the current row's
        // locator belongs to another record.
        QVariant h;
        // During insert the locator handle comes from the edit buffer, during edit or browse from
        // the current row.
        if (m_state == dsInsert) {
            for (int i = 0; i < FieldCount(); ++i)
                if (Fields(i) == field)
                    h = editValue(i);
        } else {
            h = columnValue(field->def());
        }
        if (!h.isValid()) {
            // A NULL LOB can be read as empty but cannot be written to.
            if (mode != bmRead)
                throw EOCIDBError(objectName(),
                                  QStringLiteral("LOB 列 '%1' の値が NULL の為、書き込めません。")
                                      .arg(field->FieldName()));
            return std::make_unique<QBuffer>();
        }
        // The column value holds the locator handle as a pointer-sized integer.
        void *handle = reinterpret_cast<void *>(h.value<quintptr>());
        std::unique_ptr<TOCILobLocator> loc;
        if (t == otCFile || t == otBFile) {
            // External files can only be read.
            if (mode != bmRead)
                OCIDBError(171);
            loc = std::make_unique<TOCIExtLocator>(m_database->service(), handle);
        } else {
            loc = std::make_unique<TOCIIntLocator>(m_database->service(), handle);
        }
        auto stream = std::make_unique<LobStream>(std::move(loc));
        stream->open(OCIStreamOpenMode(mode));
        return stream;
    }
    default:
        OCIDBError(169);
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
        // The dataset is closed before unpreparing, since its cursor reads from the statement.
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
    // Fields and column variables go before the statement they were defined on.
    clearFields();
    m_statement.reset();
    detach();
}

// ---- TOCICustomQuery ---------------------------------------------------------------

TOCICustomQuery::TOCICustomQuery(QObject *owner)
    : TOCIStatementDataSet(owner), m_updateSQL(std::make_unique<TOCIUpdateSQL>(this))
{
    // The query's own update SQL object is the default update object; assigning another replaces
    // it.
    UpdateObject = m_updateSQL.get();
}

bool TOCICustomQuery::Updatable()
{
    if (!Active() || ReadOnly)
        return false;
    // With another update object, updatability is only whether modification is possible at all.
    if (UpdateObject != m_updateSQL.get())
        return CanModify();
    return m_updateSQL->Updatable();
}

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
    // Without parameter checking, only CR LF pairs are folded and no parameter objects are
    // rebuilt; ORDER and FROM positions are still found.
    if (!paramCheck()) {
        // Only the CR of a CR LF pair goes: a lone CR separates words as a blank does.
        m_preparedText = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const TOCIParamScan scan = OCIScanParams(m_preparedText, ParamBindMode == pbByName);
        m_orderPos = scan.orderPos;
        m_fromItem = scan.fromItem;
        return;
    }
    // With checking, the prepared text is the scan's text, in which every CR, paired or lone, is a
    // space.
    const TOCIParamScan scan = OCIScanParams(text, ParamBindMode == pbByName);
    m_preparedText = scan.text;
    m_orderPos = scan.orderPos;
    m_fromItem = scan.fromItem;
    QList<TOciParam *> fresh;
    for (int i = 0; i < scan.names.size(); ++i) {
        auto *p = new TOciParam(&m_params);
        p->SetName(scan.names[i]);
        p->IsCaseSensitive = scan.caseSensitive[i];
        fresh.append(p);
    }
    // Assign keeps existing parameter objects whose names survive, with their values.
    m_params.Assign(fresh);
}

namespace {

QList<TOCIFieldDef> describeColumns(TOCIStatement *st, const TOCISelectFlags &flags, bool trim,
                                    bool empty2Null, int inrecLimit, QList<TOCIVariable *> &columns,
                                    int &rowidField, bool &hasLob)
{
    QList<TOCIFieldDef> defs;
    const int count = int(st->ParamCount());
    // One field definition and one define variable per select item, numbered from 1.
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
        case otBCD:
            // Only variable-size types keep the described size; ROWID fields are 18 characters and
            // the rest have no size.
            d.Size = size;
            break;
        case otROWID:
            d.Size = 18;
            break;
        default:
            d.Size = 0;
            break;
        }
        d.FixedChar = d.OType == otChar;
        if (OCIIsLobType(d.OType))
            hasLob = true;
        // Repeated names get "_1", "_2" ... until unique.
        QString name = d.Origin;
        // Names are compared without case against the definitions made so far. Three columns named
        // ID become ID, ID_1 and ID_2: each try appends a new number to the original name.
        auto taken = [&](const QString &n) {
            for (const TOCIFieldDef &o : std::as_const(defs))
                if (o.Name.compare(n, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        for (int k = 1; taken(name); ++k)
            name = d.Origin + QLatin1Char('_') + QString::number(k);
        d.Name = name;
        // The first ROWID column's index in the definitions is kept for Refresh.
        if (d.OType == otROWID && rowidField < 0)
            rowidField = int(defs.size());
        defs.append(d);

        // The variables go into the caller's list, which owns them; clearFields deletes them.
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
    // Attaching comes first because the statement is made from the database's environment.
    attach();
    try {
        m_statement = std::make_unique<TOCIStatement>(database()->environment());
        m_statement->setOwnerDataset(this);
        m_statement->setPieceBufferSize(FetchParams().PieceBuffSize());
        m_statement->setOwnPieceBuffer(FetchParams().PieceBuffOwn());
        // The text is scanned only if no scan has run since the last change or unprepare.
        if (m_preparedText.isEmpty())
            scanParams();
        database()->StartWait();
        // The guard ends the database's wait state however Prepare and Describe finish.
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
            m_fieldDefs = describeColumns(
                m_source, flags, DataFormat().StrsTrim(), DataFormat().StrsEmpty2Null(),
                FetchParams().InrecDataSize(), m_columns, rowid, m_hasLob);
            m_rowidField = rowid;
        }
    } catch (...) {
        // Any failure undoes everything done so far, down to detaching from the database.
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
    // Clearing the prepared text makes the next prepare scan the text again.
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
    // Binding by number uses positions from 1 in the scan's order; otherwise 0 asks each parameter
    // to bind by name.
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
    // The first cursor-typed parameter supplies the result set; without one the block has no rows
    // to offer.
    for (int i = 0; i < m_params.Count() && !cursorParam; ++i)
        if (m_params[i]->ODataType == otCursor)
            cursorParam = m_params[i];
    if (!cursorParam)
        return;
    bindParams();
    // Runs the block once; the cursor variable then holds the statement handle of the opened REF
    // CURSOR.
    m_statement->Execute(database()->service(), 1);
    void *handle = cursorParam->variable()->HandleValue(0);
    m_refCursor =
        std::make_unique<TOCIStatement>(m_statement.get(), static_cast<OCIStmt *>(handle));
    m_source = m_refCursor.get();
    // Other output parameters of the block are read back at the same time.
    for (int i = 0; i < m_params.Count(); ++i)
        m_params[i]->ReadBack();
}

TOCIStatement *TOCICustomQuery::openSource()
{
    // An implicit prepare is remembered so that closing the dataset unprepares again.
    if (!Prepared()) {
        if (sourceText().trimmed().isEmpty())
            OCIAbort();
        Prepare();
        m_implicitPrepare = true;
    }
    try {
        if (m_statementType == OCI_STMT_BEGIN || m_statementType == OCI_STMT_DECLARE) {
            // When the block already ran during prepare, its cursor is used without a second run.
            if (!m_refCursor)
                adoptRefCursor();
        } else if (m_source) {
            bindParams();
        }
        // A statement that yields no rows (for example DML) cannot be opened.
        if (!m_source)
            OCIDBError(172);
    } catch (...) {
        // A failed open undoes a prepare it made itself.
        if (m_implicitPrepare)
            Unprepare();
        throw;
    }
    return m_source;
}

void TOCICustomQuery::InitFieldDefs()
{
    if (!Prepared()) {
        if (sourceText().trimmed().isEmpty())
            OCIAbort();
        Prepare();
    }
    // Only a SELECT or a PL/SQL block with a cursor gives field definitions.
    if (!m_source && m_statementType != OCI_STMT_BEGIN && m_statementType != OCI_STMT_DECLARE)
        OCIDBError(155);
    if (m_fieldDefs.isEmpty() && !m_source)
        OCIDBError(155);
}

void TOCICustomQuery::fieldsCreated()
{
    // Generated update statements are reset because they depend on the new fields.
    m_updateSQL->Reset();
    const QStringList keys = KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // KeyFields names are separated by ';'; names with no field are skipped.
    for (const QString &k : keys)
        if (TOCIField *f = FindField(k.trimmed()))
            f->InKey = true;
}

void TOCICustomQuery::afterCursorClosed()
{
    m_updateSQL->Reset();
    // The REF CURSOR of a block is dropped, so the next open runs the block again.
    if (m_statementType == OCI_STMT_BEGIN || m_statementType == OCI_STMT_DECLARE) {
        m_refCursor.reset();
        m_source = nullptr;
    }
    if (m_paramsBound) {
        for (int i = 0; i < m_params.Count(); ++i)
            m_params[i]->Release();
        m_paramsBound = false;
    }
    // The flag is cleared before Unprepare so that the prepare is undone only once.
    if (m_implicitPrepare) {
        m_implicitPrepare = false;
        Unprepare();
    }
}

// ---- TOCIQuery -----------------------------------------------------------------------

void TOCIQuery::SetSQL(const QStringList &lines)
{
    // Close and unprepare come first, and the new text is scanned at once so Params() matches it
    // before any prepare.
    Close();
    Unprepare();
    m_sql = lines;
    m_preparedText.clear();
    scanParams();
}

QString TOCIQuery::sentText() const
{
    // The lines joined by CR LF, as set.
    return m_sql.join(QStringLiteral("\r\n"));
}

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
        // A row-returning statement or a missing statement cannot be executed.
        if (m_source || !m_statement)
            OCIDBError(173);
        m_rowsAffected = -1;
        bindParams();
        database()->StartWait();
        const int total = qMax(iterations, 1);
        int offset = 0, done = 0;
        try {
            // Iterations run as a batch. When an error is handled, the failing row is offset +
            // rows processed so far: with 10 iterations and 3 processed, row 3 fails; skip resumes
            // at 4 with 6 iterations, retry reruns from 3, applied stops, and any other action
            // rethrows.
            while (offset < total) {
                try {
                    m_statement->Execute(database()->service(), total - offset, offset);
                    done += int(m_statement->RowCount());
                    break;
                } catch (const EOCINativeError &e) {
                    if (!OnExecError)
                        throw;
                    const int processed = int(m_statement->RowCount());
                    done += processed;
                    const int row = offset + processed;
                    TOCIApplyAction action = uaFail;
                    OnExecError(this, e, row, action);
                    if (action == uaSkip)
                        offset = row + 1;
                    else if (action == uaRetry)
                        offset = row;
                    else if (action == uaAbort)
                        OCIAbort();
                    else if (action == uaApplied)
                        break;
                    else
                        throw;
                }
            }
        } catch (...) {
            // The wait state ends on both the error and the normal path.
            database()->EndWait();
            throw;
        }
        database()->EndWait();
        // Only successfully processed rows are counted.
        m_rowsAffected = done;
        for (int i = 0; i < m_params.Count(); ++i)
            m_params[i]->ReadBack();
    } catch (...) {
        finish();
        throw;
    }
    // Parameters are unbound after each execution, and a prepare made here is undone.
    finish();
}

int TOCIQuery::exactRecordCount()
{
    // cmFetched counts only the rows fetched so far; cmExactOnOpen reuses the count taken once
    // since opening.
    if (RecordCountMode == cmFetched)
        return cursor()->RecordCount();
    if (RecordCountMode == cmExactOnOpen && m_countedOnOpen >= 0)
        return m_countedOnOpen;
    int count = 0;
    if (m_statementType == OCI_STMT_SELECT) {
        // The count runs on the text before the first top-level ORDER: "select * from emp order by
        // ename" counts "select count(*) from (select * from emp )".
        const QString body = m_orderPos >= 0 ? m_preparedText.left(m_orderPos) : m_preparedText;
        // A separate forward-only query on the same database fetching one row does the counting,
        // so this dataset's position and cache are left alone.
        TOCIQuery counter;
        counter.SetDatabaseName(DatabaseName());
        counter.SetUnidirectional(true);
        counter.FetchParams().SetFetchExact(1);
        counter.ParamBindMode = ParamBindMode;
        counter.SetSQL(QStringLiteral("select count(*) from (") + body + QLatin1Char(')'));
        // The counting query's parameters come from scanning the same body, so they are matched by
        // name and take this query's types and values.
        for (int i = 0; i < counter.Params().Count(); ++i) {
            TOciParam *mine = m_params.FindParam(counter.Params()[i]->Name());
            if (mine)
                counter.Params()[i]->copySettingsFrom(*mine);
        }
        counter.Open();
        count = counter.Fields(0)->AsInteger();
        counter.Close();
    } else {
        // Results of PL/SQL blocks are counted by fetching every row.
        count = TOCIDataSet::exactRecordCount();
    }
    if (RecordCountMode == cmExactOnOpen)
        m_countedOnOpen = count;
    return count;
}

// ---- TvxOraQuery -------------------------------------------------------------------

TvxOraQuery::TvxOraQuery(QObject *owner) : TOCIQuery(owner)
{
    // Forward-only reading, WHERE over all columns for updates, numbers, long and fixed strings
    // enabled, and strings not trimmed are this query's defaults.
    SetUnidirectional(true);
    UpdateMode = upWhereAll;
    DataFormat().SetEnableNumber(true);
    DataFormat().SetEnableLongString(true);
    DataFormat().SetEnableFixedString(true);
    DataFormat().SetStrsTrim(false);
}

QString TvxOraQuery::sentText() const
{
    // Sends the normalized text: line breaks folded and a final ';' dropped unless it belongs to a
    // PL/SQL block or stored program.
    return OCIQueryText(SQL());
}
