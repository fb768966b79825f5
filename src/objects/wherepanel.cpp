/*
 * Builds the condition panel and passes its grid to TvxTableDataQuery. The constructor lays out
 * the button bar, the editable condition box and a four-column grid whose name column is
 * read-only. setObject loads the object's condition history. setColumns rebuilds the rows, keeping
 * the entries of a column name seen before. buildSelect reads the grid, gets the statement from
 * the query and writes the sort cells back. layoutWhere sizes the parent splitter by btnWhere.
 * whereEdited re-quotes bound cells. Signal blockers keep these programmatic writes from reaching
 * whereEdited or other listeners.
 */
#include "objects/wherepanel.h"

#include "core/settings.h"
#include "ddl/tabledef.h"
#include "objects/defwindow.h"
#include "ui/vxedit.h"
#include "ui/vxgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TvxWherePanel::TvxWherePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlWhere"));
    auto *pv = new QVBoxLayout(this);
    pv->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    btnExec = definitionToolButton(this, "btnExec", QStringLiteral("データを表示"));
    btnField = definitionToolButton(this, "btnField", QStringLiteral("表示項目の指定"));
    btnWhere = definitionToolButton(this, "btnWhere", QStringLiteral("抽出条件・ソート順設定"));
    btnWhere->setCheckable(true);
    btnWhere->setChecked(Settings::instance().DefaultWhere);
    bar->addWidget(btnExec);
    bar->addWidget(btnField);
    bar->addWidget(btnWhere);
    bar->addWidget(new QLabel(QStringLiteral(" 条件"), this));
    cmbWhere = new TvxComboBox(this);
    cmbWhere->setObjectName(QStringLiteral("cmbWhere"));
    cmbWhere->setEditable(true);
    // NoInsert keeps the box from adding typed conditions by itself; its list is only rebuilt from
    // m_history in setObject and buildSelect.
    cmbWhere->setInsertPolicy(QComboBox::NoInsert);
    bar->addWidget(cmbWhere, 1);
    pv->addLayout(bar);
    grdWhere = new TvxStringGrid(this);
    grdWhere->setObjectName(QStringLiteral("grdWhere"));
    grdWhere->setColumnCount(WhereCount);
    grdWhere->setColumnTitles({QStringLiteral("項目名"), QStringLiteral("下限値"),
                               QStringLiteral("上限値"), QStringLiteral("ソート順序")});
    grdWhere->setColumnEditor(WhereName, TvxStringGrid::ReadOnlyCell);
    grdWhere->horizontalHeader()->setStretchLastSection(true);
    pv->addWidget(grdWhere, 1);

    connect(btnExec, &QToolButton::clicked, this, &TvxWherePanel::execRequested);
    connect(cmbWhere->lineEdit(), &QLineEdit::returnPressed, this, &TvxWherePanel::execRequested);
    connect(btnWhere, &QToolButton::toggled, this, [this] { layoutWhere(); });
    connect(grdWhere, &QTableWidget::cellChanged, this, &TvxWherePanel::whereEdited);
    // Before the panel sits in a splitter, only the grid's visibility follows the DefaultWhere
    // setting; placeInto later sizes the splitter.
    grdWhere->setVisible(btnWhere->isChecked());
}

void TvxWherePanel::setObject(const QString &owner, const QString &name, bool view)
{
    m_owner = owner;
    m_name = name;
    m_view = view;
    m_history = TvxTableDataQuery(owner, name, view).loadHistory();
    // The blocker keeps clearing and refilling from emitting change signals. Index -1 with empty
    // edit text leaves the box blank instead of showing the first history entry.
    const QSignalBlocker block(cmbWhere);
    cmbWhere->clear();
    cmbWhere->addItems(m_history);
    cmbWhere->setCurrentIndex(-1);
    cmbWhere->setEditText(QString());
}

void TvxWherePanel::setColumns(const QStringList &names)
{
    // The current rows are read before the grid is emptied, so mergeRows can give a returning
    // column name its old bounds and sort entry.
    QList<TvxWhereRow> previous;
    for (int r = 0; r < grdWhere->rowCount(); ++r)
        previous << TvxWhereRow{grdWhere->cell(r, WhereName), grdWhere->cell(r, WhereLower),
                                grdWhere->cell(r, WhereUpper), grdWhere->cell(r, WhereSort)};
    // Blocked so that appending rows does not fire cellChanged into whereEdited, which would
    // re-quote bounds that were already quoted.
    const QSignalBlocker block(grdWhere);
    grdWhere->setRowCount(0);
    for (const TvxWhereRow &r : TvxTableDataQuery::mergeRows(names, previous))
        grdWhere->appendRow({r.name, r.lower, r.upper, r.sort});
}

QString TvxWherePanel::buildSelect(const QList<TvxDataColumn> &displayed)
{
    QList<TvxWhereRow> rows;
    for (int r = 0; r < grdWhere->rowCount(); ++r)
        rows << TvxWhereRow{grdWhere->cell(r, WhereName), grdWhere->cell(r, WhereLower),
                            grdWhere->cell(r, WhereUpper), grdWhere->cell(r, WhereSort)};
    const TvxTableDataQuery query(m_owner, m_name, m_view);
    const QString condition = cmbWhere->currentText().trimmed();
    // The query may rewrite the sort entries in rows. The loop below copies them back to the grid
    // with cellChanged blocked.
    const QString sql = query.buildSelect(displayed, rows, condition);
    {
        const QSignalBlocker block(grdWhere);
        for (int r = 0; r < rows.size(); ++r)
            grdWhere->setCell(r, WhereSort, rows[r].sort);
    }
    // Only a non-empty condition is remembered. The box is then refilled from the updated history
    // and its first entry selected.
    if (!condition.isEmpty()) {
        query.rememberCondition(m_history, condition);
        const QSignalBlocker block(cmbWhere);
        cmbWhere->clear();
        cmbWhere->addItems(m_history);
        cmbWhere->setCurrentIndex(0);
    }
    return sql;
}

void TvxWherePanel::placeInto(QSplitter *split)
{
    // Inserted at index 0 only when the panel is not already in this splitter. Moving to another
    // page reparents it, and a repeated call keeps its place.
    if (parentWidget() != split)
        split->insertWidget(0, this);
    show();
    layoutWhere();
}

void TvxWherePanel::layoutWhere()
{
    const bool on = btnWhere->isChecked();
    grdWhere->setVisible(on);
    auto *split = qobject_cast<QSplitter *>(parentWidget());
    if (!split)
        return;
    // The height is floored at 300 so a splitter that is not laid out yet still gets usable sizes.
    // With height 900 and the grid shown, the sizes are 300 and 600; with it hidden, 24 and 876.
    const int height = qMax(split->height(), 300);
    const int top = on ? height / 3 : 24;
    split->setSizes({top, height - top});
}

void TvxWherePanel::whereEdited(int row, int column)
{
    // Only lower and upper bound cells are re-quoted, and only while the AutoQuote setting is on.
    if ((column != WhereLower && column != WhereUpper) || !Settings::instance().AutoQuote)
        return;
    const QString typed = grdWhere->cell(row, column);
    const QString quoted = AutoQuote(typed);
    // The cell is written back only when AutoQuote changed the text, with signals blocked so the
    // write does not re-enter this slot.
    if (quoted != typed) {
        const QSignalBlocker block(grdWhere);
        grdWhere->setCell(row, column, quoted);
    }
}
