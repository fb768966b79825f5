// The result frame: the rows of one SELECT in a grid with a side toolbar, sorted by a
// click on a column title, shown one record per row or one field per row, edited,
// inserted and deleted in place (written back by the query's update statements) and
// copied to the clipboard.
//
// Use from an embedding window:
//   frame->qryData()->SetDatabaseName(connection->mainAlias());
//   frame->SetBaseSQL(text);      // resets the sort; opens nothing
//   frame->Requery();             // opens the result with the sort and the edit toggle
// A window that opens qryData() itself (e.g. to bind parameters first) still calls
// SetBaseSQL(text) first (title clicks re-run that text through Requery(); parameter
// values set on qryData() are kept), then ShowResult() after opening, and
// CloseResult() before it closes or re-prepares the query. Such a window sets
// qryData()->ReadOnly itself; the frame adds read-only when the edit toggle is up or
// the result cannot be written.
// Errors of Requery() are thrown to the caller, and the rows shown before are shown
// again; errors of the toolbar and of title clicks are shown by the frame.
#pragma once

#include <QFrame>

#include <functional>

class QIdentityProxyModel;
class QToolBar;
class QToolButton;
class TOCIDataSetModel;
class TvxDBGrid;
class TvxDBGridH;
class TvxDBGridV;
class TvxOraQuery;
class DataCellRules;

class TfraData : public QFrame
{
    Q_OBJECT
public:
    explicit TfraData(QWidget *parent = nullptr);
    ~TfraData() override;

    // The frame's query: scrollable, number, long and fixed strings on, strings not
    // trimmed, write-back where-all, UpdateToCommit from the settings.
    TvxOraQuery *qryData() const { return m_query; }

    void SetBaseSQL(const QString &text);
    QString BaseSQL() const { return m_baseSQL; }
    // (Re)opens the result from the base SQL with the current sort and edit toggle.
    void Requery();
    // Binds an already opened qryData to the grids under the frame's rules (read-only
    // unless the edit toggle is down and the result can be written, LOBs read-only).
    void ShowResult();
    // Detaches the grids and closes the query.
    void CloseResult();

    QString SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_sortDescending; }
    // The title click: the same title again reverses the order, another sorts ascending.
    void SortByTitle(const QString &title);

    // The edit toggle ("結果を編集可能にする").
    bool EditMode() const;
    void SetEditMode(bool on);
    // Where the toggle re-runs the window's own SQL instead of Requery (the SQL window):
    // the frame then only emits editModeChanged, unless the user sorted the result: the
    // frame then runs it again itself, in the order chosen, and emits nothing.
    void SetRequeryOnEditToggle(bool on) { m_requeryOnToggle = on; }
    // The table window adds the row identifier as the last column: hidden.
    void SetHideLastField(bool on) { m_hideLast = on; }
    // Used for the default Excel file name ("SQL", or owner.name).
    QString OutputName;
    // How the Excel output reads the result again: the SQL window runs its execute
    // action; without a hook the frame runs Requery.
    void SetExportRequery(std::function<void()> requery) { m_exportRequery = std::move(requery); }
    void RequeryForExport();
    // The Excel button's work.
    void ExcelOutput();

    // Layout: grdData1 (record per row) or grdData2 (field per row).
    bool FieldPerRow() const { return m_fieldPerRow; }
    void SwitchLayout();
    TvxDBGrid *visibleGrid() const;
    TvxDBGridV *grdData1() const { return m_grid1; }
    TvxDBGridH *grdData2() const { return m_grid2; }
    TOCIDataSetModel *model() const { return m_model; }

    // Toolbar operations (errors shown by the frame).
    void InsertRecord();
    void DeleteRecords();
    void CopyToClipboard();
    // A change the server does not hold yet: a record edited but not written (refused,
    // or not left), or a text typed into a cell editor.
    bool HasUnwrittenChange() const;
    // Writes it, a cell editor's text first; false when the server refused it (the
    // frame showed why) and the change is still there.
    bool WriteChanges();
    void DiscardChanges();
    // Before the embedding window closes: asks about an unwritten change (write,
    // discard, cancel); false keeps the window open.
    bool CloseQuery();

    // Reads every remaining row (Ctrl+End), progress in the status bar, Escape stops;
    // false when stopped early.
    bool FetchAll();

    // The clipboard text of the rows read so far: headings (optional), the visible
    // fields joined by the separator, CR LF after each record.
    QString ClipboardText(bool titles, QChar separator) const;

signals:
    void editModeChanged(bool on);
    // After the result was opened or closed.
    void resultChanged();

private:
    void buildToolbar();
    void applyEditRules();
    void bindGrids();
    void updateButtons();
    void titleClicked(const QString &title);
    void editToggled(bool on);
    void reopenAfterDelete();
    bool eventFilter(QObject *watched, QEvent *event) override;
    QString sortExpression(const QString &title) const;

    TvxOraQuery *m_query;
    TOCIDataSetModel *m_model;
    DataCellRules *m_rules1, *m_rules2;
    TvxDBGridV *m_grid1;
    TvxDBGridH *m_grid2;
    QToolBar *m_toolbar;
    QToolButton *m_btnEdit, *m_btnDirection, *m_btnExcel, *m_btnClipboard, *m_btnInsert,
        *m_btnDelete;
    QString m_baseSQL, m_sortColumn;
    bool m_sortDescending = false;
    bool m_fieldPerRow = true; // flipped once on creation
    bool m_requeryOnToggle = true;
    bool m_hideLast = false;
    std::function<void()> m_exportRequery;
};
