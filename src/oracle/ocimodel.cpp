#include "oracle/ocimodel.h"

#include "oracle/ociquery.h"

TOCIDataSetModel::TOCIDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TOCIDataSetModel::setDataSet(TOCIDataSet *dataset)
{
    beginResetModel();
    m_dataset = dataset;
    m_rows.clear();
    m_headers.clear();
    m_atEnd = true;
    if (dataset && dataset->Active()) {
        for (int i = 0; i < dataset->FieldCount(); ++i)
            m_headers.append(dataset->Fields(i)->FieldName());
        m_atEnd = dataset->Eof();
    }
    endResetModel();
}

int TOCIDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TOCIDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant TOCIDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size())
        return QVariant();
    const Row &row = m_rows[index.row()];
    const int c = index.column();
    const bool isNull = c < 64 ? (row.nullMask >> c) & 1 : row.texts[c].isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        return row.texts[c];
    case Qt::EditRole:
        return isNull ? QVariant() : QVariant(row.texts[c]);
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
    return !parent.isValid() && m_dataset && !m_atEnd;
}

void TOCIDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataset || m_atEnd)
        return;
    if (!m_dataset->Active()) {
        m_atEnd = true;
        return;
    }
    const int fields = m_dataset->FieldCount();
    QVector<Row> batch;
    batch.reserve(m_batch);
    while (batch.size() < m_batch && !m_dataset->Eof()) {
        Row row;
        row.texts.reserve(fields);
        for (int i = 0; i < fields; ++i) {
            TOCIField *f = m_dataset->Fields(i);
            const QString text = f->AsString();
            if (i < 64 && text.isEmpty() && f->IsNull())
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

void TOCIDataSetModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}
