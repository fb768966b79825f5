/*
 * Keeps the bind variable names and values beside the SQL editor and mirrors them into a
 * two-column grid. TvxBindValues owns the rows: collect matches them against the query's
 * parameters before each run and either binds them or stops the run, and readBack copies the
 * values a PL/SQL block assigned back into the rows. Every change emits changed, and the grid
 * answers by refilling its cells. Edits in the value column flow back through setValue, and
 * m_syncing keeps the grid's own refills from echoing back.
 */
#include "sql/bindgrid.h"

#include "oracle/ociquery.h"

#include <QHeaderView>

#include <algorithm>

QString TvxBindValues::prompt()
{
    return QStringLiteral("バインド変数値を入力して下さい。");
}

void TvxBindValues::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    emit changed();
}

void TvxBindValues::setValue(int row, const QString &value)
{
    // An out-of-range row or an unchanged value returns without a signal, so writing the same text
    // back into a cell emits nothing.
    if (row < 0 || row >= m_rows.size() || m_rows[row].value == value)
        return;
    m_rows[row].value = value;
    emit changed();
}

TvxBindValues::Outcome TvxBindValues::collect(TOciParams &params)
{
    const int n = params.Count();
    if (n == 0) {
        hide();
        return NoBinds;
    }
    bool mustAsk = false;
    // A hidden grid means the user has not yet seen these names, so the first run with bind
    // variables after a hide always asks.
    const bool wasHidden = !m_visible;
    if (wasHidden)
        mustAsk = true;
    // Example: three stored rows and a statement with two parameters resize the rows to 2 and ask.
    if (m_rows.size() != n) {
        m_rows.resize(n);
        mustAsk = true;
    }
    for (int r = 0; r < n; ++r) {
        const QString name = params[r]->Name();
        // A row keeps its value only when the same name stands at the same position. For example,
        // :a and :b swapped clear both values.
        if (m_rows[r].name != name) {
            mustAsk = true;
            m_rows[r].value.clear();
        }
        m_rows[r].name = name;
    }
    m_visible = true;
    if (wasHidden)
        emit shown();
    emit changed();
    if (mustAsk)
        return MustAsk;

    for (int r = 0; r < n; ++r) {
        TOciParam *p = params[r];
        const QString &value = m_rows[r].value;
        p->OParamType = odInOut;
        p->ODataType = otString;
        p->SetAsString(value);
        // After the value: setting a string widens the size on its own.
        p->ODataSize = std::max(255, int(value.toUtf8().size()) + 1);
    }
    return Bound;
}

void TvxBindValues::readBack(const TOciParams &params)
{
    // Only rows that have a parameter at the same index are read back.
    const int n = std::min(params.Count(), int(m_rows.size()));
    for (int r = 0; r < n; ++r)
        m_rows[r].value = params[r]->AsString();
    if (n > 0)
        emit changed();
}

// ---------------------------------------------------------------------------------

TvxBindGrid::TvxBindGrid(TvxBindValues *values, QWidget *parent)
    : TvxStringGrid(0, 2, parent), m_values(values)
{
    setObjectName(QStringLiteral("grdBind"));
    setColumnTitles({QStringLiteral("バインド変数名"), QStringLiteral("値")});
    setColumnEditor(0, ReadOnlyCell);
    verticalHeader()->hide();
    setVisible(false);
    connect(values, &TvxBindValues::changed, this, &TvxBindGrid::syncFromValues);
    connect(values, &TvxBindValues::shown, this, &TvxBindGrid::takeStartingWidth);
    connect(this, &QTableWidget::itemChanged, this, &TvxBindGrid::cellEdited);
}

void TvxBindGrid::takeStartingWidth()
{
    // A third of the panel it shares with the editor; the values take the rest.
    if (QWidget *panel = parentWidget())
        resize(panel->width() / 3, height());
    // The value column fills what the name column leaves of the viewport, and never goes under 20
    // pixels.
    setColumnWidth(1, std::max(20, viewport()->width() - columnWidth(0) - 1));
}

void TvxBindGrid::syncFromValues()
{
    if (!m_values)
        return;
    m_syncing = true;
    const QList<TvxBindValues::Row> &rows = m_values->rows();
    // The current cell moves to the first value only when the row count changed, so a plain value
    // refresh leaves the cursor where the user had it.
    const bool resized = rowCount() != rows.size();
    setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        setCell(r, 0, rows[r].name);
        setCell(r, 1, rows[r].value);
    }
    if (resized && !rows.isEmpty())
        setCurrentCell(0, 1);
    setVisible(m_values->isVisible());
    m_syncing = false;
}

void TvxBindGrid::cellEdited(QTableWidgetItem *item)
{
    // m_syncing is set while syncFromValues writes cells, so those itemChanged signals do not call
    // back into setValue.
    if (m_syncing || !m_values || !item || item->column() != 1)
        return;
    m_values->setValue(item->row(), item->text());
}
