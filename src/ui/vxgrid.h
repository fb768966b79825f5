#pragma once

#include "ui/vxedit.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>

#include <functional>

class QTransposeProxyModel;

// Item data role through which a dataset model marks NULL values; the grids draw them
// as "(NULL)" while null display is on.
constexpr int VxIsNullRole = Qt::UserRole + 0x4E;

// The grid font of the settings: the family at the size in points, fixed pitch.
QFont gridFont(const QString &family, int pointSize);

// ---------------------------------------------------------------------------------
// String grid with in-place editors and a baseline copy of its rows.

class TvxStringGrid : public QTableWidget, public TvxBaselineControl
{
    Q_OBJECT
public:
    enum EditorKind { TextEditor, UpperEditor, NumberEditor, ComboEditor, ReadOnlyCell };

    explicit TvxStringGrid(QWidget *parent = nullptr);
    TvxStringGrid(int rows, int columns, QWidget *parent = nullptr);

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    QStringList rowTexts(int row) const;
    void setRowTexts(int row, const QStringList &texts);
    // Appends a row (optionally with texts) and returns its index.
    int appendRow(const QStringList &texts = {});
    void setColumnTitles(const QStringList &titles);
    // Grid font: the given family at the size in points, fixed pitch.
    void applyGridFont(const QString &family, int pointSize);

    // The in-place editor of a column; combo columns offer their items.
    void setColumnEditor(int column, EditorKind kind, const QStringList &items = {},
                         bool editableCombo = false);
    EditorKind columnEditor(int column) const;
    QStringList columnItems(int column) const;
    bool columnComboEditable(int column) const;

    void recordBaseline() override;
    bool isModified() const override;
    // Every cell is blank.
    bool isEmpty() const override;
    // A cell differs from the baseline cell at the same place; every cell of a row
    // beyond the baseline's rows counts as modified.
    bool isCellModified(int row, int column) const;
    bool isRowModified(int row) const;
    int baselineRowCount() const { return int(m_baseline.size()); }
    QString baselineCell(int row, int column) const;

private:
    struct ColumnEditor
    {
        EditorKind kind = TextEditor;
        QStringList items;
        bool editable = false;
    };
    QList<QStringList> m_baseline;
    QHash<int, ColumnEditor> m_editors;
};

// ---------------------------------------------------------------------------------
// Data grids over a dataset model: one record per row (V) or per column (H).

class TvxDBGrid;

class TvxGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TvxGridDelegate(TvxDBGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    TvxDBGrid *m_grid;
};

class TvxDBGrid : public QTableView
{
    Q_OBJECT
public:
    // Called after the grid's own drawing of every cell; the painter is clipped to the
    // cell.
    using CellPainter = std::function<void(QPainter *, const QRect &, int record, int field,
                                           const QModelIndex &sourceIndex)>;

    // The dataset model: records are its rows, fields its columns. Not owned.
    virtual void setDataModel(QAbstractItemModel *model) = 0;
    QAbstractItemModel *dataModel() const { return m_dataModel; }
    virtual bool isTransposed() const = 0;

    int recordCount() const;
    int fieldCount() const;
    int currentRecord() const;
    int currentField() const;
    void setCurrentCell(int record, int field);
    QModelIndex sourceIndex(const QModelIndex &viewIndex) const;
    QModelIndex viewIndex(int record, int field) const;

    // Multi-record selection: the records whose every field is selected.
    QList<int> selectedRecords() const;
    bool isRecordSelected(int record) const;
    void selectRecord(int record, bool select = true);
    void selectAllRecords();
    void clearRecordSelection();

    // Editing options: cells editable, and an editor opened on every current cell.
    void setEditing(bool on);
    bool editing() const { return m_editing; }
    void setAlwaysShowEditor(bool on);
    bool alwaysShowEditor() const { return m_alwaysShowEditor; }
    bool isCellEditorOpen() const;
    // The open cell editor has all its text selected (or there is none).
    bool cellEditorAllSelected() const;
    // An open cell editor holds a text other than its cell's.
    bool cellEditorChanged() const;
    // Takes over or drops the text of an open cell editor.
    void commitCellEditor();
    void cancelCellEditor();

    int fieldWidth(int field) const;
    void setFieldWidth(int field, int width);
    // Column width of fields (V) or of records (H) not sized yet.
    void setDefaultColumnWidth(int width);

    void setShowNull(bool on);
    bool showNull() const { return m_showNull; }
    // Grid font: the given family at the size in points, fixed pitch.
    void applyGridFont(const QString &family, int pointSize);

    void setCellPainter(CellPainter painter) { m_cellPainter = std::move(painter); }
    const CellPainter &cellPainter() const { return m_cellPainter; }
    // The title text of a field, as the model's header gives it.
    QString fieldTitle(int field) const;

signals:
    // A click on a field title: the column title (V) or the row title (H).
    void titleClicked(int field, const QString &title);

protected:
    explicit TvxDBGrid(QWidget *parent);
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void attachModel(QAbstractItemModel *dataModel, QAbstractItemModel *viewModel);
    // Fetches more records while the last loaded record is in view (the view only
    // does that for rows by itself).
    void fetchWhileVisible();
    int recordOf(const QModelIndex &viewIndex) const;
    int fieldOf(const QModelIndex &viewIndex) const;

private:
    void applyEditTriggers();
    // The open cell editor (the index widget, or the focused editor the delegate made).
    QWidget *cellEditor() const;

    QAbstractItemModel *m_dataModel = nullptr;
    bool m_editing = false;
    bool m_alwaysShowEditor = false;
    bool m_showNull = true;
    CellPainter m_cellPainter;
    friend class TvxGridDelegate;
};

// One record per row, field titles on top.
class TvxDBGridV : public TvxDBGrid
{
    Q_OBJECT
public:
    explicit TvxDBGridV(QWidget *parent = nullptr);
    void setDataModel(QAbstractItemModel *model) override;
    bool isTransposed() const override { return false; }
};

// One record per column, field titles on the left.
class TvxDBGridH : public TvxDBGrid
{
    Q_OBJECT
public:
    explicit TvxDBGridH(QWidget *parent = nullptr);
    void setDataModel(QAbstractItemModel *model) override;
    bool isTransposed() const override { return true; }

private:
    QTransposeProxyModel *m_transpose;
};
