/*
 * Shows the rows of one query through a single TOCIDataSetModel shared by two grids, each reading
 * it through its own DataCellRules proxy, with only one grid bound and visible at a time. Requery
 * builds the query text from the base SQL plus the sort and opens it. ShowResult then tightens
 * read-only, attaches the dataset to the model and binds the visible grid. CloseResult undoes this
 * in reverse order: editors cancelled, grids detached, model cleared, query closed. Pending edits
 * live in the model until submit writes them, and Requery, SwitchLayout, copying and WriteChanges
 * call submit before they go on.
 */
#include "frames/rdata.h"

#include "frames/fxlssql.h"

#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/vxsub.h"
#include "core/settings.h"
#include "core/vxtext.h"
#include "oracle/ociabort.h"
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"
#include "oracle/ociupdsql.h"
#include "ui/escfilter.h"
#include "ui/msgbox.h"
#include "ui/vxgrid.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

// DataCellRules reads OCIIsNullRole while the grids ask for VxIsNullRole on the same indexes, so
// both names must be the same number for NULL cells to be recognised through the proxies.
static_assert(OCIIsNullRole == VxIsNullRole, "the grids and the model mark NULL alike");

namespace {

// The types DataCellRules treats as numeric, both for right alignment and for the "0" put before a
// leading point.
bool numberType(int t)
{
    return t == otNumber || t == otFloat || t == otBCD || t == otInteger || t == otSmallInt;
}

// The field types that ShowResult marks read-only in every opened result.
bool lobType(int t)
{
    return t == otCLOB || t == otBLOB || t == otCFile || t == otBFile;
}

// Does nothing when no main host exists, so FetchAll can run without one.
void showProgress(int count, int total)
{
    if (VxMainHost *host = VxMainHost::instance())
        host->showProgress(count, total);
}

void showStatus(const QString &text)
{
    if (VxMainHost *host = VxMainHost::instance())
        host->showStatus(text);
}

// The clipboard's quoting: a value holding a separator, a line break or a double quote
// is enclosed in double quotes (inner ones doubled), its line ends as LF.
QString clipboardValue(const QString &value, QChar separator)
{
    // Any tab, line break or double quote quotes the value, whatever the separator; the separator
    // itself quotes it too, so a comma only matters in comma mode.
    bool quote = false;
    for (const QChar c : value) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"' || c == separator) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return value;
    QString v = value;
    // CR LF is turned into LF before lone CRs are, otherwise each CR LF would become two LFs.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.replace(u'\r', u'\n');
    // Inner quotes are doubled after the line ends are fixed: a"b with a tab separator becomes
    // "a""b".
    v.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

} // namespace

// The cell rules of one grid over the shared model: numbers right-aligned with a "0"
// before a leading decimal point, everything else by the field-per-row grid's mode.
class DataCellRules : public QIdentityProxyModel
{
public:
    DataCellRules(bool fieldPerRow, QObject *parent)
        : QIdentityProxyModel(parent), m_fieldPerRow(fieldPerRow)
    {
    }
    // The record-per-row grid is always mode 0; the field-per-row grid reads GridShowMode on every
    // call, so a changed setting shows on the next repaint.
    int mode() const { return m_fieldPerRow ? Settings::instance().GridShowMode : 0; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Every other role, the NULL role included, passes through untouched.
        if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
            return QIdentityProxyModel::data(index, role);
        const int type = QIdentityProxyModel::data(index, OCIDataTypeRole).toInt();
        const int m = mode();
        if (role == Qt::TextAlignmentRole) {
            // NULL is drawn at the left except in field-per-row mode 2.
            const bool isNull = QIdentityProxyModel::data(index, OCIIsNullRole).toBool();
            // Mode 2 right-aligns every cell, NULL too; mode 0 right-aligns only non-NULL numbers;
            // any other mode left-aligns everything.
            if (m == 2 || (m == 0 && numberType(type) && !isNull))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        QVariant v = QIdentityProxyModel::data(index, role);
        // Only a text that starts with the point itself is changed: ".5" becomes "0.5".
        if (m == 0 && numberType(type)) {
            const QString text = v.toString();
            if (text.startsWith(u'.'))
                return QString(u'0' + text);
        }
        return v;
    }

private:
    bool m_fieldPerRow;
};

// Every object is a child of the frame, so Qt deletes them with it; the destructor only detaches
// them first.
TfraData::TfraData(QWidget *parent)
    : QFrame(parent), m_query(new TvxOraQuery(this)), m_model(new TOCIDataSetModel(this)),
      m_rules1(new DataCellRules(false, this)), m_rules2(new DataCellRules(true, this)),
      m_grid1(new TvxDBGridV(this)), m_grid2(new TvxDBGridH(this)), m_toolbar(new QToolBar(this))
{
    setObjectName(QStringLiteral("fraData"));
    m_query->setObjectName(QStringLiteral("qryData"));
    m_grid1->setObjectName(QStringLiteral("grdData1"));
    m_grid2->setObjectName(QStringLiteral("grdData2"));
    const Settings &s = Settings::instance();
    m_query->SetUnidirectional(false);
    m_query->UpdateToCommit = s.UpdateToCommit;
    m_query->DataFormat().SetDateFormat(s.DateFormat);
    m_query->DataFormat().SetDateTimeFormat(s.DateFormat + u' ' + s.TimeFormat);
    // Both proxies sit over the one model, so a record edited in one layout is the same record in
    // the other.
    m_rules1->setSourceModel(m_model);
    m_rules2->setSourceModel(m_model);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid1, 1);
    layout->addWidget(m_grid2, 1);
    layout->addWidget(m_toolbar);
    buildToolbar();

    // The same settings, NULL display and key filter go on both grids; the filter is how
    // eventFilter sees Ctrl+End and Escape.
    for (TvxDBGrid *g : {static_cast<TvxDBGrid *>(m_grid1), static_cast<TvxDBGrid *>(m_grid2)}) {
        ApplyGridSettings(g);
        g->setShowNull(s.ShowNull);
        g->installEventFilter(this);
        connect(g, &TvxDBGrid::titleClicked, this,
                [this](int, const QString &title) { titleClicked(title); });
        // Dragging the scroll bar to its end reads the rest, as Ctrl+End does.
        for (QScrollBar *bar : {g->verticalScrollBar(), g->horizontalScrollBar()})
            connect(bar, &QScrollBar::sliderReleased, this, [this, bar] {
                // Only a release exactly at the maximum counts, and only while the model still has
                // rows to read.
                if (bar->value() == bar->maximum() && m_model->canFetchMore())
                    FetchAll();
            });
    }
    // Write failures from the model are shown here; submit returns false for them and the record
    // stays pending.
    connect(m_model, &TOCIDataSetModel::writeFailed, this,
            [](const QString &message) { MsgBox(message, 16); });
    // m_fieldPerRow starts true, so the SwitchLayout below turns it false and binds grdData1;
    // grdData2 is hidden first so it never flashes.
    m_grid2->hide();
    SwitchLayout(); // shows grdData1
    // No query is open yet, so only the Excel button can be enabled, and only if an export hook or
    // base SQL already exists.
    updateButtons();
}

TfraData::~TfraData()
{
    // The grids and the model let go of the proxies and the query before QObject deletes the
    // frame's children in its own order.
    m_grid1->setDataModel(nullptr);
    m_grid2->setDataModel(nullptr);
    m_model->setDataSet(nullptr);
}

void TfraData::buildToolbar()
{
    m_toolbar->setOrientation(Qt::Vertical);
    m_toolbar->setObjectName(QStringLiteral("tlbData"));
    // Each button is auto-raised, takes a standard style icon and is appended to the vertical
    // toolbar in call order.
    auto button = [this](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(m_toolbar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        m_toolbar->addWidget(b);
        return b;
    };
    m_btnEdit = button("btnEdit", QStringLiteral("結果を編集可能にする"),
                       QStyle::SP_FileDialogDetailedView);
    m_btnEdit->setCheckable(true);
    // Set before the toggled connection below, so the starting state does not run editToggled.
    m_btnEdit->setChecked(Settings::instance().UpdateMode);
    m_btnDirection =
        button("btnDirection", QStringLiteral("出力方向変更"), QStyle::SP_BrowserReload);
    m_btnExcel = button("btnExcel", QStringLiteral("結果をExcelファイルに出力する"),
                        QStyle::SP_DialogSaveButton);
    m_btnClipboard = button("btnClipboard", QStringLiteral("結果をクリップボードに出力する"),
                            QStyle::SP_FileDialogContentsView);
    m_btnInsert =
        button("btnInsert", QStringLiteral("レコードの挿入"), QStyle::SP_FileDialogNewFolder);
    m_btnDelete = button("btnDelete", QStringLiteral("レコードの削除"), QStyle::SP_TrashIcon);
    connect(m_btnEdit, &QToolButton::toggled, this, [this](bool on) { editToggled(on); });
    connect(m_btnDirection, &QToolButton::clicked, this, [this] { SwitchLayout(); });
    connect(m_btnClipboard, &QToolButton::clicked, this, [this] { CopyToClipboard(); });
    connect(m_btnExcel, &QToolButton::clicked, this, [this] { ExcelOutput(); });
    connect(m_btnInsert, &QToolButton::clicked, this, [this] { InsertRecord(); });
    connect(m_btnDelete, &QToolButton::clicked, this, [this] { DeleteRecords(); });
}

void TfraData::updateButtons()
{
    const bool open = m_query->Active();
    m_btnClipboard->setEnabled(open);
    // Insert and delete need an open result that is not read-only; copying only needs an open one.
    const bool writable = open && !m_query->ReadOnly;
    m_btnInsert->setEnabled(writable);
    m_btnDelete->setEnabled(writable);
    // Without a result the export runs the query first.
    m_btnExcel->setEnabled(open || !m_baseSQL.isEmpty() || m_exportRequery);
}

TvxDBGrid *TfraData::visibleGrid() const
{
    return m_fieldPerRow ? static_cast<TvxDBGrid *>(m_grid2) : m_grid1;
}

void TfraData::SwitchLayout()
{
    // The pending record is offered to the server before the grids change; the result is not
    // checked, so a refused record stays pending in the model.
    m_model->submit();
    m_fieldPerRow = !m_fieldPerRow;
    TvxDBGrid *shown = visibleGrid();
    TvxDBGrid *hidden = m_fieldPerRow ? static_cast<TvxDBGrid *>(m_grid1) : m_grid2;
    // The hidden grid is detached, so only the visible grid keeps a selection model and editors on
    // the shared model.
    hidden->setDataModel(nullptr);
    hidden->hide();
    bindGrids();
    shown->show();
}

void TfraData::bindGrids()
{
    TvxDBGrid *grid = visibleGrid();
    // The visible grid gets its own proxy only when a dataset is attached; with none it is left
    // empty and nothing below runs.
    grid->setDataModel(m_model->dataSet() ? (m_fieldPerRow ? m_rules2 : m_rules1) : nullptr);
    if (!m_model->dataSet())
        return;
    // Leaving the record being edited writes it. The view's own hook submits on every
    // change of its rows, which are fields in the field-per-row grid.
    disconnect(grid->selectionModel(), SIGNAL(currentRowChanged(QModelIndex, QModelIndex)),
               grid->model(), SLOT(submit()));
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, grid](const QModelIndex &now, const QModelIndex &before) {
                // In the transposed grid records are columns: moving from row 3 to row 5 of column
                // 2 gives a = b = 2 and writes nothing, while moving to column 4 writes record 2
                // if it is the pending one.
                const int a = grid->isTransposed() ? now.column() : now.row();
                const int b = grid->isTransposed() ? before.column() : before.row();
                // b >= 0 skips the first move, which comes from an invalid index.
                if (a != b && b >= 0 && b == m_model->pendingRow())
                    m_model->submit();
            });
    // With 7 fields the last one, index 6, is hidden as a row in the transposed grid and as a
    // column otherwise.
    if (m_hideLast && m_model->columnCount() > 0) {
        const int last = m_model->columnCount() - 1;
        if (grid->isTransposed())
            grid->setRowHidden(last, true);
        else
            grid->setColumnHidden(last, true);
    }
    // Run after binding, because the editor flags act on the grid that now holds the model.
    applyEditRules();
}

void TfraData::applyEditRules()
{
    // Editing follows the query alone: active and not read-only. Both grids are set, so the hidden
    // one is ready when shown.
    const bool editing = m_query->Active() && !m_query->ReadOnly;
    m_model->setEditable(editing);
    for (TvxDBGrid *g : {static_cast<TvxDBGrid *>(m_grid1), static_cast<TvxDBGrid *>(m_grid2)}) {
        // An open editor is cancelled before editing is turned off, so half-typed text is dropped
        // instead of written.
        if (!editing)
            g->cancelCellEditor();
        g->setEditing(editing);
        g->setAlwaysShowEditor(editing);
    }
}

void TfraData::SetBaseSQL(const QString &text)
{
    // A new text drops the old sort, whose title belonged to the previous result.
    m_baseSQL = text;
    m_sortColumn.clear();
    m_sortDescending = false;
}

QString TfraData::sortExpression(const QString &title) const
{
    // Finds the first model column whose heading equals the title; the result is either a 1-based
    // position or the quoted title.
    int field = -1;
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (m_model->headerData(i, Qt::Horizontal).toString() == title) {
            field = i;
            break;
        }
    // A title with no column, or a column past the query's fields, is sent quoted as given.
    if (field < 0 || field >= m_query->FieldCount())
        return QuoteName(title);
    // Position is 1-based: the third column sorts as "3".
    const QString position = QString::number(field + 1);
    // A title the dataset made unique ("DEPTNO_1"), or a name that several columns of a
    // join share, names no column the server can sort by: sort by position instead.
    const QString own = m_query->Fields(field)->def().Origin;
    // A heading that differs from the field's origin, case ignored, can only be reached by
    // position.
    if (title.compare(own, Qt::CaseInsensitive) != 0)
        return position;
    // If fields 2 and 4 share the origin DEPTNO, a click on field 4 sorts by "5".
    for (int i = 0; i < m_query->FieldCount(); ++i)
        if (i != field && m_query->Fields(i)->def().Origin.compare(own, Qt::CaseInsensitive) == 0)
            return position;
    // An expression heading (no column name, no alias) is no name the server knows.
    const TOCISelectShape shape = OCIAnalyzeSelect(m_baseSQL);
    // itemOfField maps the field to its select-list item; -1 when unknown falls through to the
    // quoted title.
    const int item = shape.itemOfField(field, m_model->columnCount());
    if (item >= 0 && shape.items[item].kind == TOCISelectShape::Item::Expression &&
        shape.items[item].alias.isEmpty())
        return position;
    return QuoteName(title);
}

void TfraData::Requery()
{
    // A record still being edited is written first; when it cannot be, the user has
    // been told and the result stays as it is.
    if (!m_model->submit())
        OCIAbort();
    WaitCursor wait;
    // Worked out before CloseResult, which clears the model's headings and closes the query that
    // this lookup reads.
    const QString sortBy = m_sortColumn.isEmpty() ? QString() : sortExpression(m_sortColumn);
    // What is shown now, shown again when the new text fails.
    const QString previous = m_query->Active() ? m_query->sentText() : QString();
    const bool previousReadOnly = m_query->ReadOnly;
    CloseResult();
    try {
        // The base text is split into lines with any trailing CR removed, so CR LF text reaches
        // the query as plain lines.
        QStringList lines = m_baseSQL.split(u'\n');
        for (QString &l : lines)
            if (l.endsWith(u'\r'))
                l.chop(1);
        m_query->SetSQL(lines);
        // The match is case-sensitive; with no "ORDER BY", "SELECT * FROM EMP" sorted on column 2
        // descending becomes "SELECT * FROM EMP ORDER BY 2 DESC".
        if (!sortBy.isEmpty() && !m_baseSQL.contains(QLatin1String("ORDER BY"))) {
            QString text = m_query->sentText() + QStringLiteral(" ORDER BY ") + sortBy;
            if (m_sortDescending)
                text += QStringLiteral(" DESC");
            m_query->SetSQL(text);
        }
        // The read-only flag follows the edit toggle for every run of the base SQL.
        m_query->ReadOnly = !EditMode();
        m_query->Prepare();
        m_query->Open();
    } catch (...) {
        // The previous text is opened again with its old read-only flag; if that fails too the
        // query is closed. ShowResult runs either way, and the first error is rethrown.
        if (!previous.isEmpty()) {
            try {
                m_query->Close();
                m_query->SetSQL(previous);
                m_query->ReadOnly = previousReadOnly;
                m_query->Open();
            } catch (...) {
                m_query->Close();
            }
            ShowResult();
        }
        throw;
    }
    ShowResult();
}

void TfraData::ShowResult()
{
    if (m_query->Active()) {
        // Read-only is only ever set here, never cleared, so a flag the embedding window set
        // itself stays.
        if (!EditMode())
            m_query->ReadOnly = true;
        if (!m_query->ReadOnly && !m_query->Updatable())
            m_query->ReadOnly = true;
        // Every LOB field is read-only, whatever the edit mode.
        for (int i = 0; i < m_query->FieldCount(); ++i)
            if (lobType(m_query->Fields(i)->OType()))
                m_query->Fields(i)->ReadOnly = true;
    }
    // The model gets the query only while it is open; a closed query leaves the grids empty.
    m_model->setDataSet(m_query->Active() ? m_query : nullptr);
    bindGrids();
    updateButtons();
    emit resultChanged();
}

void TfraData::CloseResult()
{
    // Editors are cancelled before the grids are detached, so typed text is discarded, not written
    // to a closing result.
    m_grid1->cancelCellEditor();
    m_grid2->cancelCellEditor();
    m_grid1->setDataModel(nullptr);
    m_grid2->setDataModel(nullptr);
    m_model->setDataSet(nullptr);
    m_query->Close();
    updateButtons();
}

void TfraData::SortByTitle(const QString &title)
{
    // Kept so that a failed run can put back the order whose rows are still shown.
    const QString column = m_sortColumn;
    const bool descending = m_sortDescending;
    // Clicks on SAL, SAL, ENAME give ascending, descending, then ENAME ascending.
    if (title != m_sortColumn) {
        m_sortColumn = title;
        m_sortDescending = false;
    } else {
        m_sortDescending = !m_sortDescending;
    }
    try {
        Requery();
    } catch (...) {
        // The rows shown are those of the previous order.
        m_sortColumn = column;
        m_sortDescending = descending;
        throw;
    }
}

void TfraData::titleClicked(const QString &title)
{
    // RunReported shows the error, so nothing is thrown out of the grid's signal.
    RunReported([&] { SortByTitle(title); });
}

bool TfraData::EditMode() const
{
    return m_btnEdit->isChecked();
}

void TfraData::SetEditMode(bool on)
{
    // setChecked emits toggled only when the state changes, and that runs editToggled.
    m_btnEdit->setChecked(on);
}

void TfraData::editToggled(bool on)
{
    // A result the user sorted is run again here, in its order: the window's own run
    // would show its text without the sort.
    const bool sorted = !m_sortColumn.isEmpty() && m_query->Active();
    // Three cases: m_requeryOnToggle false and no sort gives only the signal; true gives the
    // signal and then Requery; false with an active sorted result gives Requery without the
    // signal.
    if (!m_requeryOnToggle && !sorted) {
        emit editModeChanged(on);
        return;
    }
    if (m_requeryOnToggle)
        emit editModeChanged(on);
    if (!m_query->Active())
        return;
    if (!RunReported([&] { Requery(); }))
        return;
    // The toggle went down but the result cannot be written; it is put back up with signals
    // blocked, so editToggled does not run again.
    if (on && m_query->ReadOnly) {
        MsgBox(QStringLiteral("この結果セットには書き込み出来ません。"), 48);
        const QSignalBlocker block(m_btnEdit);
        m_btnEdit->setChecked(false);
    }
}

bool TfraData::HasUnwrittenChange() const
{
    if (!m_model || !m_model->dataSet())
        return false;
    const TvxDBGrid *grid = visibleGrid();
    // The editor's text counts even though it has not reached the model yet.
    return m_model->pendingRow() >= 0 || (grid && grid->cellEditorChanged());
}

bool TfraData::WriteChanges()
{
    // The editor's text goes into the model first, so submit writes it with the rest of the
    // record.
    if (TvxDBGrid *grid = visibleGrid())
        grid->commitCellEditor();
    return m_model->submit();
}

void TfraData::DiscardChanges()
{
    if (TvxDBGrid *grid = visibleGrid())
        grid->cancelCellEditor();
    m_model->revert();
}

bool TfraData::CloseQuery()
{
    if (!HasUnwrittenChange())
        return true;
    // Yes returns whether the write was accepted, so a refused write keeps the window open; No
    // drops the change; Cancel or closing the box keeps the window.
    switch (MsgBox(QStringLiteral("結果の変更が書き込まれていません。\r\n書き込みますか？"),
                   VxMb::YesNoCancel | VxMb::IconQuestion)) {
    case VxMb::IdYes:
        return WriteChanges();
    case VxMb::IdNo:
        DiscardChanges();
        return true;
    default:
        return false;
    }
}

void TfraData::InsertRecord()
{
    if (!m_query->Active() || m_query->ReadOnly)
        return;
    TvxDBGrid *grid = visibleGrid();
    // The selection is cleared so a later delete acts on the new record, not the old selection.
    grid->clearRecordSelection();
    // With no current record (-1) the new record goes in at 0.
    const int at = qMax(grid->currentRecord(), 0);
    if (!m_model->insertRows(at, 1))
        return;
    int field = 0;
    // The cursor lands on the first writable field: with 3 fields whose first two are LOBs it is
    // field 2; if all are read-only, field reaches 3 and qMin clamps it to 2.
    while (field < m_model->columnCount() && m_query->Fields(field)->ReadOnly)
        ++field;
    grid->setCurrentCell(at, qMin(field, m_model->columnCount() - 1));
    grid->setFocus();
}

void TfraData::DeleteRecords()
{
    if (!m_query->Active() || m_query->ReadOnly)
        return;
    if (MsgBox(QStringLiteral("レコードを削除してもよいですか？"), 1 | 32) != VxMb::IdOk)
        return;
    TvxDBGrid *grid = visibleGrid();
    const QList<int> selected = grid->selectedRecords();
    // With no selection only the current record is removed, and the result is not read again.
    if (selected.isEmpty()) {
        const int current = grid->currentRecord();
        if (current >= 0)
            m_model->removeRows(current, 1);
        return;
    }
    {
        WaitCursor wait;
        // Last selected first, so that the earlier records keep their places.
        for (int i = int(selected.size()) - 1; i >= 0; --i)
            if (!m_model->removeRows(selected[i], 1))
                break;
    }
    // After a selection is deleted the rows are read again from the server.
    reopenAfterDelete();
}

void TfraData::reopenAfterDelete()
{
    // No SetSQL runs, so the same text, sort included, is opened again with its read-only flag
    // carried over the close.
    RunReported([&] {
        WaitCursor wait;
        const bool readOnly = m_query->ReadOnly;
        CloseResult();
        m_query->ReadOnly = readOnly;
        m_query->Open();
        ShowResult();
    });
}

void TfraData::RequeryForExport()
{
    // The hook wins; without one the base SQL is run again, and with neither nothing happens.
    if (m_exportRequery)
        m_exportRequery();
    else if (!m_baseSQL.isEmpty())
        Requery();
}

void TfraData::ExcelOutput()
{
    ExcelButtonClick(this);
}

bool TfraData::FetchAll()
{
    // Nothing left to read counts as a complete read.
    if (!m_model->canFetchMore())
        return true;
    WaitCursor wait;
    EscReset();
    // The batch is raised to 65536 for this read and set back to 256 afterwards, also after an
    // error, because RunReported catches it.
    m_model->setBatchSize(65536);
    showStatus(QStringLiteral(" [ESC]キーを押すと処理を中断します。"));
    bool stopped = false;
    RunReported([&] {
        m_model->fetchAll([&](int records) {
            // The total is passed as 0 because it is not known before the end.
            showProgress(records, 0);
            // Returning false tells fetchAll to stop; the rows read so far stay in the model.
            if (EscPressed()) {
                stopped = true;
                return false;
            }
            return true;
        });
    });
    m_model->setBatchSize(256);
    showStatus(QString());
    return !stopped;
}

QString TfraData::ClipboardText(bool titles, QChar separator) const
{
    const TvxDBGrid *grid = visibleGrid();
    QList<int> fields;
    for (int f = 0; f < m_model->columnCount(); ++f) {
        // Hidden fields, such as the hidden row identifier, are left out of the text.
        const bool hidden = grid->isTransposed() ? grid->isRowHidden(f) : grid->isColumnHidden(f);
        if (!hidden)
            fields.append(f);
    }
    const int records = m_model->rowCount();
    auto value = [&](int r, int f) {
        // LOB fields give an empty value between their separators.
        if (m_model->isLobField(f))
            return QString();
        return clipboardValue(m_model->data(m_model->index(r, f)).toString(), separator);
    };
    // Two passes: the size first, so that the text is one block.
    qsizetype size = 0;
    if (titles)
        for (int f : fields)
            size += m_model->headerData(f, Qt::Horizontal).toString().size() + 1;
    // Two are added even without headings; the estimate only has to be large enough.
    size += 2;
    for (int r = 0; r < records; ++r) {
        for (int f : fields)
            size += value(r, f).size() + 1;
        size += 2;
    }
    QString text;
    text.reserve(size);
    if (titles) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += separator;
            text += m_model->headerData(fields[i], Qt::Horizontal).toString();
        }
        text += QStringLiteral("\r\n");
    }
    for (int r = 0; r < records; ++r) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += separator;
            text += value(r, fields[i]);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TfraData::CopyToClipboard()
{
    if (!m_query->Active())
        return;
    Settings &s = Settings::instance();
    // The dialog's choices are written back to the settings, so they also apply to the next copy
    // without a dialog.
    if (s.PasteDialog) {
        QList<TvxCheckItem> items = {
            {QStringLiteral("見出しを出力する"), s.PasteTitle},
            {QStringLiteral("カンマ区切りにする(非チェック時はタブ区切り)"), s.PasteColumn == 1}};
        if (CheckMsgBox(QStringLiteral("結果をクリップボードにコピーしますか？"), 4 | 32, items) !=
            VxMb::IdYes)
            return;
        s.PasteTitle = items[0].checked;
        s.PasteColumn = items[1].checked ? 1 : 0;
    }
    const QChar separator = s.PasteColumn == 1 ? u',' : u'\t';
    // A pending record is offered to the server before the rows are read.
    m_model->submit();
    FetchAll(); // stopped by Escape: the records read so far
    QString text;
    {
        WaitCursor wait;
        text = ClipboardText(s.PasteTitle, separator);
    }
    QApplication::clipboard()->setText(text);
    MsgBox(QStringLiteral("クリップボードに出力しました。"), 64);
}

bool TfraData::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_grid1 || watched == m_grid2)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The grid is moved to the last record, keeping the current field, and the key is consumed
        // so the grid's own Ctrl+End does not run.
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier)) {
            FetchAll();
            auto *grid = static_cast<TvxDBGrid *>(watched);
            if (grid->recordCount() > 0)
                grid->setCurrentCell(grid->recordCount() - 1, qMax(grid->currentField(), 0));
            return true;
        }
        // Escape outside an editor drops the whole pending record; with an editor open the key is
        // left to the grid.
        if (key->key() == Qt::Key_Escape && m_model->pendingRow() >= 0 &&
            !static_cast<TvxDBGrid *>(watched)->isCellEditorOpen()) {
            m_model->revert();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
