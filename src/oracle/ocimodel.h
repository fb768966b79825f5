// A table model over an open query dataset for the result grids: rows are read
// from the dataset only when the view asks for more (scrolling), and kept as
// text so that data() never touches the server.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

class TOCIDataSet;

class TOCIDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TOCIDataSetModel(QObject *parent = nullptr);

    // Takes an open dataset positioned on its first record; the model reads it
    // forward from there. Null detaches.
    void setDataSet(TOCIDataSet *dataset);
    TOCIDataSet *dataSet() const { return m_dataset; }
    // Rows read per fetchMore.
    void setBatchSize(int rows) { m_batch = qMax(1, rows); }
    bool atEnd() const { return m_atEnd; }
    // Reads everything that is left (e.g. before an export).
    void fetchAll();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

private:
    struct Row
    {
        QStringList texts;
        quint64 nullMask = 0; // the first 64 columns; later ones test empty text
    };
    TOCIDataSet *m_dataset = nullptr;
    QStringList m_headers;
    QVector<Row> m_rows;
    int m_batch = 256;
    bool m_atEnd = true;
};
