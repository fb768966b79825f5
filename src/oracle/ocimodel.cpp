#include "oracle/ocimodel.h"

#include "oracle/ociabort.h"
#include "oracle/ociquery.h"

#include <QRegularExpression>

namespace {

// Marks a cursor row the model already lists (rows inserted through the model sit in
// the cursor's free slots, where reading forward would meet them again).
constexpr ub1 kListedMark = 0x80;

bool lobType(int t)
{
    return t == otCLOB || t == otBLOB || t == otCFile || t == otBFile;
}

} // namespace

TOCIDataSetModel::TOCIDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TOCIDataSetModel::setDataSet(TOCIDataSet *dataset)
{
    beginResetModel();
    m_dataset = dataset;
    m_rows.clear();
    m_marks.clear();
    m_headers.clear();
    m_types.clear();
    m_atEnd = true;
    m_pendingRow = -1;
    m_pendingInsert = false;
    if (dataset && dataset->Active()) {
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            m_headers.append(dataset->Fields(i)->FieldName());
            m_types.append(dataset->Fields(i)->OType());
        }
        m_scrollable = !dataset->Unidirectional() && dataset->cursor();
        m_dateFormat = OCIQtDateFormat(dataset->DataFormat().DateFormat());
        m_dateTimeFormat = OCIQtDateFormat(dataset->DataFormat().DateTimeFormat());
        m_atEnd = dataset->Eof();
    }
    endResetModel();
}

qsizetype TOCIDataSetModel::cacheBytes() const
{
    qsizetype bytes = m_marks.capacity() * qsizetype(sizeof(TOCIBookmark));
    bytes += m_rows.capacity() * qsizetype(sizeof(Row));
    for (const Row &r : m_rows) {
        bytes += r.texts.capacity() * qsizetype(sizeof(QString));
        for (const QString &t : r.texts)
            bytes += t.capacity() * 2 + 16;
    }
    return bytes;
}

bool TOCIDataSetModel::isLobField(int field) const
{
    return lobType(m_types.value(field, otUnknown));
}

int TOCIDataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_scrollable ? m_marks.size() : m_rows.size());
}

int TOCIDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QDateTime TOCIDataSetModel::cellDate(int row, int column) const
{
    if (m_scrollable && row != m_pendingRow && m_dataset->Active() && m_dataset->cursor()) {
        TOCIField *field = m_dataset->Fields(column);
        return m_dataset->cursor()
            ->columnValue(field->FieldNo(), m_dataset->cursor()->rowAt(m_marks[row]))
            .toDateTime();
    }
    // Forward-only rows keep their texts: read them back in the form they were made.
    bool isNull = true;
    const QString text = cellText(row, column, &isNull);
    QDateTime dt = QDateTime::fromString(text, m_dateTimeFormat);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, m_dateFormat), QTime(0, 0));
    return dt;
}

QString TOCIDataSetModel::cellText(int row, int column, bool *isNull) const
{
    *isNull = true;
    const int type = m_types[column];
    if (lobType(type))
        return QString(); // never read for display
    if (!m_scrollable) {
        const Row &r = m_rows[row];
        *isNull = column < 64 ? (r.nullMask >> column) & 1 : r.texts[column].isEmpty();
        return r.texts[column];
    }
    // A dataset closed behind the model's back shows nothing rather than stale places.
    if (!m_dataset->Active() || !m_dataset->cursor())
        return QString();
    TOCIField *field = m_dataset->Fields(column);
    QVariant pending;
    bool fromEdit = row == m_pendingRow;
    if (fromEdit)
        pending = m_dataset->editValue(column);
    if (type == otDateTime) {
        const QVariant v =
            fromEdit ? pending
                     : m_dataset->cursor()->columnValue(field->FieldNo(),
                                                        m_dataset->cursor()->rowAt(m_marks[row]));
        if (!v.isValid() || v.isNull())
            return QString();
        *isNull = false;
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return v.toString();
        return dt.toString(dt.time() == QTime(0, 0) ? m_dateFormat : m_dateTimeFormat);
    }
    if (fromEdit) {
        *isNull = !pending.isValid() || pending.isNull();
        if (pending.typeId() == QMetaType::QByteArray)
            return QString::fromLatin1(pending.toByteArray().toHex().toUpper());
        return pending.toString();
    }
    return m_dataset->cursor()->columnText(field->FieldNo(),
                                           m_dataset->cursor()->rowAt(m_marks[row]), isNull);
}

QVariant TOCIDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_headers.size())
        return QVariant();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        bool isNull = true;
        return cellText(index.row(), c, &isNull);
    }
    case Qt::EditRole: {
        bool isNull = true;
        const QString text = cellText(index.row(), c, &isNull);
        return isNull ? QVariant() : QVariant(text);
    }
    case OCIIsNullRole: {
        if (lobType(m_types[c])) {
            // Only whether a locator is there: the LOB itself is not read.
            if (!m_scrollable || index.row() == m_pendingRow || !m_dataset->cursor())
                return false;
            TOCIField *field = m_dataset->Fields(c);
            bool isNull = true;
            m_dataset->cursor()->columnText(
                field->FieldNo(), m_dataset->cursor()->rowAt(m_marks[index.row()]), &isNull);
            return isNull;
        }
        bool isNull = true;
        cellText(index.row(), c, &isNull);
        return isNull;
    }
    case OCIDataTypeRole:
        return m_types[c];
    case OCIDateTimeRole:
        return m_types[c] == otDateTime ? QVariant(cellDate(index.row(), c)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TOCIDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_headers.value(section);
    return section + 1;
}

bool TOCIDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataset && !m_atEnd && m_dataset->Active();
}

void TOCIDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataset || m_atEnd)
        return;
    if (!m_dataset->Active()) {
        m_atEnd = true;
        return;
    }
    if (m_scrollable) {
        // Read on with the cursor itself: the dataset's current record (maybe being
        // edited) stays where it is.
        TOCIDeadCursor *c = m_dataset->cursor();
        const TOCIBookmark keep = c->GetBookmark();
        QVector<TOCIBookmark> batch;
        batch.reserve(m_batch);
        try {
            if (!m_marks.isEmpty()) {
                c->GotoBookmark(m_marks.last());
                c->MoveBy(1);
            } else {
                c->First();
            }
            while (batch.size() < m_batch && !c->eof()) {
                TOCIRowHeader *h = c->currentRow();
                if (h && !(h->mark & kListedMark)) {
                    h->mark |= kListedMark;
                    batch.append(c->GetBookmark());
                }
                c->MoveBy(1);
            }
            m_atEnd = c->eof();
        } catch (...) {
            c->GotoBookmark(keep);
            m_atEnd = true;
            throw;
        }
        c->GotoBookmark(keep);
        if (batch.isEmpty())
            return;
        beginInsertRows(QModelIndex(), int(m_marks.size()), int(m_marks.size() + batch.size() - 1));
        m_marks.append(batch);
        endInsertRows();
        return;
    }
    const int fields = m_dataset->FieldCount();
    QVector<Row> batch;
    batch.reserve(m_batch);
    TOCIDeadCursor *c = m_dataset->cursor();
    QList<int> numbers;
    for (int i = 0; i < fields; ++i)
        numbers.append(m_dataset->Fields(i)->FieldNo());
    while (batch.size() < m_batch && !m_dataset->Eof()) {
        Row row;
        row.texts.reserve(fields);
        for (int i = 0; i < fields; ++i) {
            bool isNull = true;
            const QString text =
                lobType(m_types[i]) ? QString() : c->columnText(numbers[i], nullptr, &isNull);
            if (i < 64 && isNull)
                row.nullMask |= quint64(1) << i;
            row.texts.append(text);
        }
        batch.append(std::move(row));
        m_dataset->Next();
    }
    m_atEnd = m_dataset->Eof();
    if (batch.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + batch.size() - 1));
    m_rows.append(std::move(batch));
    endInsertRows();
}

void TOCIDataSetModel::fetchAll(const std::function<bool(int)> &keepGoing)
{
    while (canFetchMore()) {
        if (keepGoing && !keepGoing(rowCount()))
            return;
        fetchMore();
    }
}

// ---- Editing -----------------------------------------------------------------------

Qt::ItemFlags TOCIDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_scrollable || !m_editable || !m_dataset || m_dataset->ReadOnly ||
        !m_dataset->Active())
        return f;
    const TOCIField *field = m_dataset->Fields(index.column());
    if (!field->ReadOnly && !lobType(m_types[index.column()]))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TOCIDataSetModel::report(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EOCIAbort &) {
        return false;
    } catch (const EOCIErrorBase &e) {
        emit writeFailed(e.message());
        return false;
    }
}

bool TOCIDataSetModel::gotoRow(int row) const
{
    if (row < 0 || row >= m_marks.size())
        return false;
    m_dataset->GotoBookmark(m_marks[row]);
    return true;
}

bool TOCIDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    if (m_pendingRow >= 0 && m_pendingRow != row && !submit())
        return false;
    // An empty cell is NULL, as Oracle itself treats an empty string. Dates and RAW
    // values are read in the form they are shown in; a text that is neither is
    // refused rather than written as NULL.
    QVariant v = value;
    const int type = m_types[index.column()];
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        if (v.toString().isEmpty()) {
            v = QVariant();
        } else if (type == otDateTime) {
            QDateTime dt = QDateTime::fromString(text, m_dateTimeFormat);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(text, m_dateFormat), QTime(0, 0));
            if (!dt.isValid())
                dt = QDateTime::fromString(text, Qt::ISODate);
            if (!dt.isValid()) {
                emit writeFailed(QStringLiteral("日付の形式が正しくありません。(%1)").arg(text));
                return false;
            }
            v = dt;
        } else if (type == otRaw || type == otLongRaw) {
            static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
            if (!hex.match(text).hasMatch()) {
                emit writeFailed(QStringLiteral("16進数の形式が正しくありません。(%1)").arg(text));
                return false;
            }
            v = QByteArray::fromHex(text.toLatin1());
        }
    }
    const bool ok = report([&] {
        if (m_pendingRow != row) {
            gotoRow(row);
            m_dataset->Edit();
            m_pendingRow = row;
            m_pendingInsert = false;
        }
        m_dataset->Fields(index.column())->SetValue(v);
    });
    if (ok)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return ok;
}

bool TOCIDataSetModel::submit()
{
    if (m_pendingRow < 0 || !m_dataset)
        return true;
    const int row = m_pendingRow;
    const bool inserting = m_pendingInsert;
    const bool ok = report([&] {
        m_dataset->Post();
        if (inserting) {
            TOCIDeadCursor *c = m_dataset->cursor();
            if (TOCIRowHeader *h = c->currentRow())
                h->mark |= kListedMark;
            m_marks[row] = c->GetBookmark();
        }
    });
    if (!ok && m_dataset->State() == dsBrowse) {
        // The write was lost with its transaction: the record shows what the server
        // holds, a new one is gone.
        m_pendingRow = -1;
        m_pendingInsert = false;
        if (inserting) {
            beginRemoveRows(QModelIndex(), row, row);
            m_marks.remove(row);
            endRemoveRows();
        } else if (TOCIDeadCursor *c = m_dataset->cursor()) {
            m_marks[row] = c->GetBookmark();
            if (TOCIRowHeader *h = c->currentRow())
                h->mark |= kListedMark;
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
        return false;
    }
    if (!ok) {
        // A refused change left the cursor on the row as fetched, maybe in another slot.
        if (!inserting && m_dataset->cursor()) {
            TOCIDeadCursor *c = m_dataset->cursor();
            m_marks[row] = c->GetBookmark();
            if (TOCIRowHeader *h = c->currentRow())
                h->mark |= kListedMark;
        }
        return false;
    }
    m_pendingRow = -1;
    m_pendingInsert = false;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

void TOCIDataSetModel::revert()
{
    if (m_pendingRow < 0 || !m_dataset)
        return;
    const int row = m_pendingRow;
    report([&] { m_dataset->Cancel(); });
    m_pendingRow = -1;
    if (m_pendingInsert) {
        m_pendingInsert = false;
        beginRemoveRows(QModelIndex(), row, row);
        m_marks.remove(row);
        endRemoveRows();
        return;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool TOCIDataSetModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || !m_scrollable || !m_editable || !m_dataset || row < 0 ||
        row > rowCount())
        return false;
    if (!submit())
        return false;
    if (!report([&] { m_dataset->Insert(); }))
        return false;
    beginInsertRows(QModelIndex(), row, row);
    m_marks.insert(row, TOCIBookmark());
    endInsertRows();
    m_pendingRow = row;
    m_pendingInsert = true;
    return true;
}

bool TOCIDataSetModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || !m_scrollable || !m_editable || !m_dataset || row < 0 || count < 1 ||
        row + count > rowCount())
        return false;
    for (int r = row + count - 1; r >= row; --r) {
        if (r == m_pendingRow && m_pendingInsert) {
            revert();
            continue;
        }
        if (m_pendingRow >= 0 && !submit())
            return false;
        if (!report([&] {
                gotoRow(r);
                m_dataset->Delete();
            }))
            return false;
        beginRemoveRows(QModelIndex(), r, r);
        m_marks.remove(r);
        endRemoveRows();
    }
    return true;
}
