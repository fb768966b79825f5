#pragma once

// The condition panel of a data page: "データを表示", the displayed-column chooser, the
// filter and sort toggle, the free condition with its history and the grid of bounds
// and sort entries. The statement itself comes from TvxTableDataQuery; the panel only
// carries the grid into it and the rewritten sort cells back. It can be moved between
// pages (the view shows it on its data and plan pages).

#include "objects/tabledata.h"

#include <QStringList>
#include <QWidget>

class QToolButton;
class TvxComboBox;
class TvxStringGrid;

class TvxWherePanel : public QWidget
{
    Q_OBJECT
public:
    enum WhereColumn { WhereName, WhereLower, WhereUpper, WhereSort, WhereCount };

    explicit TvxWherePanel(QWidget *parent = nullptr);

    // The object whose rows are shown; reads its condition history.
    void setObject(const QString &owner, const QString &name, bool view);
    // One grid row per column; a column of a name seen before keeps its entries.
    void setColumns(const QStringList &names);
    // The statement of the displayed columns under the grid's bounds, the free condition
    // and the sort cells (rewritten in the grid); the free condition goes to the top of
    // the history, which is saved.
    QString buildSelect(const QList<TvxDataColumn> &displayed);
    const QStringList &conditionHistory() const { return m_history; }
    // Puts the panel at the top of a page's splitter, sized by btnWhere.
    void placeInto(class QSplitter *split);

    QToolButton *btnExec = nullptr, *btnField = nullptr, *btnWhere = nullptr;
    TvxComboBox *cmbWhere = nullptr;
    TvxStringGrid *grdWhere = nullptr;

signals:
    // btnExec, or Enter in the condition box.
    void execRequested();

private:
    void layoutWhere();
    void whereEdited(int row, int column);

    QString m_owner, m_name;
    bool m_view = false;
    QStringList m_history;
};
