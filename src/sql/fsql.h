#pragma once

// The SQL window: an editor whose text runs against one of the open connections, the
// bind values beside it, the result of the last query and the execution plan below.
// The run itself is TvxSqlRunLoop's, the place in the SQL log TvxSqlHistory's.

#include "app/vxforms.h"
#include "sql/sqlhistory.h"
#include "sql/sqlrunloop.h"

#include <QStringList>

#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class TfraData;
class TfraExplan;
class TvxBindGrid;
class TvxBindValues;
class TvxEditor;
class TvxOraQuery;

class TfrmSQL : public TvxForm
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "EXECSQL";
    static QString formTitleText();
    // The window for the owner's connection (the main window: its current one).
    static TfrmSQL *open(QWidget *owner);
    // The box the run shows after a statement: an error as a warning, a result as
    // information, with the check box the run offers; answers the check box's state.
    static bool showRunMessage(TvxSqlRunLoop::Message kind, const QString &text,
                               const QString &checkCaption, bool checked);

    explicit TfrmSQL(QWidget *owner);
    ~TfrmSQL() override;

    TvxEditor *editor() const { return m_edtSQL; }
    TvxBindValues *bindValues() const { return m_bindValues; }
    TvxBindGrid *bindGrid() const { return m_grdBind; }
    TvxOraQuery *resultQuery() const;
    TfraData *resultFrame() const { return m_fraData; }
    TfraExplan *explainFrame() const { return m_fraExplan; }
    QTabWidget *pages() const { return m_pgcResult; }
    QPlainTextEdit *outputPane() const { return m_memOutput; }
    QAction *action(const char *name) const;
    int historyIndex() const { return m_history.index(); }

    // The actions. Execute runs the selected lines, or the whole text without a
    // selection; ExecuteCurrent the statement the caret stands in (the lines between the
    // "/" lines around it).
    void Execute();
    void ExecuteCurrent();
    void Previous();
    void Next();
    void ShowLog();
    void OpenFiles();
    void SaveFile();
    // Replaces the editor text by the files' lines, the names sorted without regard
    // to case (the open dialog and dropped files).
    void loadFiles(QStringList paths);

    // Whether the editor holds typed text that was neither run nor saved (nor loaded
    // since): closing asks before it is lost.
    bool hasUnsavedText() const;
    static QString unsavedQuestion();

    // TvxForm
    // Unsaved text asks whether to save it first (Yes/No/Cancel); Cancel, or a save that
    // did not happen, keeps the window.
    bool CloseQuery() override;
    void LoadPlacement() override;
    void SavePlacement() override;
    void updateCaption() override;

protected:
    void rebindQueries(VxConnection *connection) override;
    void closeQueries() override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildActions();
    void buildControls();
    void updateActions();
    void loadEntry(const QStringList &lines);
    // Records the text in the SQL log, then runs `lines`, which begin at line
    // `firstLine` of the editor, on the active page.
    void run(const QStringList &lines, int firstLine);
    void runResultPage(const QStringList &lines, int firstLine);
    void runPlanPage(const QStringList &lines);
    void showStatus(const QString &text);
    static QString fileFilter();

    TvxSqlHistory m_history;
    TvxBindValues *m_bindValues;
    std::unique_ptr<TvxSqlRunLoop> m_loop;

    QMenuBar *m_menuBar = nullptr;
    QSplitter *m_splSQL = nullptr;
    QSplitter *m_splBind = nullptr;
    QWidget *m_pnlSQL = nullptr;
    TvxEditor *m_edtSQL = nullptr;
    TvxBindGrid *m_grdBind = nullptr;
    QTabWidget *m_pgcResult = nullptr;
    QWidget *m_tabResult = nullptr;
    QWidget *m_tabPlan = nullptr;
    TfraData *m_fraData = nullptr;
    QPlainTextEdit *m_memOutput = nullptr;
    TfraExplan *m_fraExplan = nullptr;
    bool m_running = false;
    bool m_textSettled = true;
};
