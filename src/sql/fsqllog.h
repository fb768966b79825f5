#pragma once

// The list of the SQL log: pick an entry to recall, delete entries, move one, search.
// The log (app/sqllog.h) does the work; the list mirrors it after every change, since
// another running instance may have changed it meanwhile.

#include <QDialog>
#include <QSet>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QWidget;
class SqlLog;
class TvxEditor;

class TfrmSQLLog : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "SQLLOG";

    // sqlWindow: the SQL window asking (icon and position); may be null.
    TfrmSQLLog(SqlLog &log, QWidget *sqlWindow);

    // The modal list; the position of the chosen entry, or -1.
    static int ShowLogList(QWidget *sqlWindow, SqlLog &log);

    // The entry chosen when the dialog closed, -1 when none.
    int chosenPosition() const { return m_chosen; }
    // Whether the last search marked the entry.
    bool isMarked(int position) const;

    // The dialog's operations, as its buttons run them.
    void selectEntry();
    void deleteSelected();
    void moveSelected(int step);
    void find();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList(const QStringList &selectNames = {});
    void showPreview();
    QList<int> selectedPositions() const;
    void loadPlacement();
    void savePlacement();

    SqlLog &m_log;
    QWidget *m_toolBar;
    QWidget *m_findPanel;
    QLineEdit *m_txtFind;
    QListWidget *m_lstSQL;
    QSplitter *m_splitter;
    TvxEditor *m_edtSQL;
    QSet<QString> m_marked; // file names, so marks follow entries that move
    int m_chosen = -1;
};
