// A table model over an open query dataset for the result grids: rows are read
// from the dataset only when the view asks for more (scrolling), so that data()
// never touches the server. A scrollable dataset keeps its rows in its own cache and
// the model only remembers where each record is; a forward-only one is copied as
// text. Edits go through the dataset's editing (and so its write-back).
#pragma once

#include "oracle/ocicursor.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <functional>

class TOCIDataSet;

// Item data roles of the model: true for a real NULL (the display text is then
// empty), and the field's TOCIVarDataType. The grids of the component set use the
// same numbers.
constexpr int OCIIsNullRole = Qt::UserRole + 0x4E;
constexpr int OCIDataTypeRole = Qt::UserRole + 0x4F;
// DATE fields: the value itself (QDateTime), for exports that keep dates as dates.
constexpr int OCIDateTimeRole = Qt::UserRole + 0x50;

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
    // Reads everything that is left (e.g. before an export). `keepGoing` is asked
    // between batches with the records read so far; false stops early.
    void fetchAll(const std::function<bool(int records)> &keepGoing = {});

    // Bytes the model itself holds for its records (places or texts).
    qsizetype cacheBytes() const;
    // Field types whose values are never read for display (LOBs): empty text.
    bool isLobField(int field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    // Editing (scrollable datasets only): a value goes into the record's edit
    // buffer; submit() writes the record. A record that could not be written keeps
    // the user's values on screen until it is written or reverted.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Inserts one empty record at `row` (count must be 1); it is written by submit().
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Deletes the records from the table, last first; stops at the first failure.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // The record being edited or inserted, -1 when none.
    int pendingRow() const { return m_pendingRow; }
    // Editing allowed at all (the edit toggle of the frame).
    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }

public slots:
    bool submit() override;
    void revert() override;

signals:
    // A write was refused; the message is the server's (or the write-back's).
    void writeFailed(const QString &message);

private:
    struct Row
    {
        QStringList texts;
        quint64 nullMask = 0; // the first 64 columns; later ones test empty text
    };
    QString cellText(int row, int column, bool *isNull) const;
    QDateTime cellDate(int row, int column) const;
    bool gotoRow(int row) const;
    bool report(const std::function<void()> &work);

    TOCIDataSet *m_dataset = nullptr;
    QStringList m_headers;
    QList<int> m_types;
    bool m_scrollable = false;
    QVector<Row> m_rows;           // forward-only datasets
    QVector<TOCIBookmark> m_marks; // scrollable datasets
    QString m_dateFormat, m_dateTimeFormat;
    int m_batch = 256;
    bool m_atEnd = true;
    bool m_editable = true;
    int m_pendingRow = -1;
    bool m_pendingInsert = false;
};
