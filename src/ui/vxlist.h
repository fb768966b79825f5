#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

// ---------------------------------------------------------------------------------
// Report-style list: a flat table model with one caption and sub-item texts per item,
// an image, an optional state image, check marks and a payload.

struct TvxListItem
{
    QStringList texts; // column 0 is the caption
    int image = -1;
    int stateImage = -1;
    QVariant data;
    QList<Qt::CheckState> checks; // indexed by column; missing entries are unchecked
    bool captionEditable = false; // with a caption handler set (setCaptionEdited)
};

// Comparison rules shared by the list and tree views: right-aligned columns compare as
// numbers with "," removed (texts that are no number come first), the rest as text.
namespace VxSort {
bool numberKey(const QString &text, double *value);
int compareTexts(const QString &a, const QString &b, bool numeric);
} // namespace VxSort

class TvxListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TvxListModel(QObject *parent = nullptr);

    void setColumns(const QStringList &titles);
    QStringList columnTitles() const { return m_titles; }
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;
    // Check marks in a column; a three-state column cycles through the partial mark.
    void setCheckColumn(int column, bool enabled = true, bool tristate = false);
    bool isCheckColumn(int column) const { return m_checkColumns.contains(column); }

    void setImageList(const QList<QIcon> &images) { m_images = images; }
    void setStateImageList(const QList<QIcon> &images) { m_stateImages = images; }

    // Replaces every item; the current sort is applied again (a reload keeps the sort).
    void setItems(QList<TvxListItem> items);
    // Bulk adding: items added between beginUpdate and endUpdate are inserted at once
    // and sorted by the current sort. Outside of an update an item goes straight to
    // its place in the sort and its row is returned; inside one the row it will have
    // before sorting.
    void beginUpdate();
    void endUpdate();
    int addItem(const QStringList &texts, int image = -1, const QVariant &data = {});
    int addItem(TvxListItem item);
    void clear();
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    int count() const { return int(m_items.size()); }
    const TvxListItem &item(int row) const { return m_items.at(row); }
    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    Qt::CheckState checkState(int row, int column) const;
    void setCheckState(int row, int column, Qt::CheckState state);
    void setImage(int row, int image);
    void setStateImage(int row, int stateImage);
    // The captions of items marked captionEditable become editable; a finished edit
    // goes to the handler, which decides what the caption becomes (the model leaves
    // it alone). A flag per item keeps flags() cheap: views ask it for every row.
    using CaptionEdited = std::function<void(int row, const QString &text)>;
    void setCaptionEdited(CaptionEdited edited) { m_captionEdited = std::move(edited); }

    // First row whose caption equals the text, or -1.
    int findCaption(const QString &caption) const;

    // Sort state: column -1 is unsorted.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void checkChanged(int row, int column, Qt::CheckState state);

private:
    void applySort();
    QIcon decorationOf(const TvxListItem &item) const;

    QStringList m_titles;
    QList<Qt::Alignment> m_alignments;
    QHash<int, bool> m_checkColumns; // column -> three-state
    QList<QIcon> m_images;
    QList<QIcon> m_stateImages;
    mutable QHash<qint64, QIcon> m_composed;
    QList<TvxListItem> m_items;
    QList<TvxListItem> m_pending;
    int m_updateDepth = 0;
    CaptionEdited m_captionEdited;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class TvxListView : public QTreeView
{
    Q_OBJECT
public:
    explicit TvxListView(QWidget *parent = nullptr);

    TvxListModel *listModel() const { return m_model; }
    // Header click: a new column sorts ascending, the same column again reverses.
    void clickColumn(int column);
    void setSortEnabled(bool on) { m_sortEnabled = on; }
    bool sortEnabled() const { return m_sortEnabled; }

    // Selected rows in display order.
    QList<int> selectedRows() const;
    // The captions of the selected items, one per line.
    QString selectedCaptions() const;

public slots:
    void copySelection();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncIndicator();

    TvxListModel *m_model;
    bool m_sortEnabled = true;
};

// A list whose items carry check marks in given columns (for instance two marks and a
// three-state mark per privilege).
class TvxCheckList : public TvxListView
{
    Q_OBJECT
public:
    explicit TvxCheckList(QWidget *parent = nullptr);
    void setCheckColumns(const QList<int> &columns, const QList<int> &tristateColumns = {});
};

// ---------------------------------------------------------------------------------
// Tree view with images, header-click sorting by the same rules and caption copy.

class TvxTreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override;
};

class TvxTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TvxTreeView(QWidget *parent = nullptr);

    void setImageList(const QList<QIcon> &images) { m_images = images; }
    QIcon image(int index) const { return m_images.value(index); }
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;

    // Adds an item under the parent (top level when none).
    TvxTreeItem *addItem(QTreeWidgetItem *parent, const QStringList &texts, int image = -1,
                         const QVariant &data = {});
    void setItemImage(QTreeWidgetItem *item, int image);
    static int itemImage(const QTreeWidgetItem *item);
    // A state image is shown left of the item's image.
    void setStateImageList(const QList<QIcon> &images) { m_stateImages = images; }
    void setItemStateImage(QTreeWidgetItem *item, int stateImage);
    static int itemStateImage(const QTreeWidgetItem *item);

    void setSortEnabled(bool on) { m_sortEnabled = on; }
    void clickColumn(int column);
    // Sort column -1 leaves the items in insertion order.
    void setSort(int column, Qt::SortOrder order);
    int sortColumnIndex() const { return m_sortColumn; }
    Qt::SortOrder sortOrderValue() const { return m_sortOrder; }
    // Sorts again by the current sort (after a reload).
    void resort();

    QString selectedCaptions() const;

public slots:
    void copySelection();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateIcon(QTreeWidgetItem *item);

    QList<QIcon> m_images;
    QList<QIcon> m_stateImages;
    QList<Qt::Alignment> m_alignments;
    bool m_sortEnabled = true;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
