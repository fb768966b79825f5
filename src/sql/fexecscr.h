#pragma once

// The script window: script files collected into an execution list (from the file
// panel, by dropping them on the window), run one after another on the window's
// connection, with a log of what succeeded and what failed. The run itself is
// TvxScriptRun's.

#include "app/vxforms.h"
#include "sql/scriptrun.h"

#include <QElapsedTimer>
#include <QStringList>

class QAction;
class QComboBox;
class QFileSystemModel;
class QListWidget;
class QSplitter;
class QTreeView;
class TvxEditor;
class TvxOraQuery;

class TfrmExecScript : public TvxForm
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "EXECSCRIPT";
    static QString formTitleText(); // "スクリプト実行"
    // The window for the owner's connection (the main window: its current one).
    static TfrmExecScript *open(QWidget *owner);

    explicit TfrmExecScript(QWidget *owner);
    ~TfrmExecScript() override;

    QAction *action(const char *name) const;
    TvxEditor *log() const { return m_txtLog; }
    QListWidget *executionList() const { return m_lstScript; }
    QTreeView *fileList() const { return m_lstFile; }
    TvxOraQuery *query() const { return m_qryExec; }
    // The execution list's paths, in run order.
    QStringList scripts() const;
    // Log lines that carry the error mark (0-based).
    QList<int> markedLines() const;

    // Shows the folder in the file panel.
    void setFolder(const QString &path);
    QString folder() const;
    // Appends the files (sorted without regard to case) to the execution list.
    void addFiles(QStringList paths);

    // The actions.
    void Execute();
    void AddSelected();
    void MoveUp();
    void MoveDown();
    void DeleteSelected();
    void OpenSelected();

    // TvxForm
    void LoadPlacement() override;
    void SavePlacement() override;
    void updateCaption() override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildControls();
    void updateActions();
    void appendLog(const QStringList &lines, int errorLine);
    void flushLog();
    void moveSelected(int step);
    QList<TvxScriptRun::Entry> entries() const;
    void setEntries(const QList<TvxScriptRun::Entry> &entries);

    TvxOraQuery *m_qryExec = nullptr;
    QSplitter *m_splHeader = nullptr;
    QSplitter *m_splList = nullptr;
    QComboBox *m_cmbFolder = nullptr;
    QFileSystemModel *m_files = nullptr;
    QTreeView *m_lstFile = nullptr;
    QListWidget *m_lstScript = nullptr;
    TvxEditor *m_txtLog = nullptr;
    int m_logLines = 0;
    QString m_pendingLog;
    QList<int> m_pendingMarks;
    QElapsedTimer m_sinceFlush;
    bool m_running = false;
};
