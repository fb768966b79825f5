#pragma once

// Procedure execution: runs a stored procedure or function, or a member of a package,
// with the argument values typed into its argument tree, and shows the values after
// the run and the DBMS_OUTPUT lines. The logic is in ExecProc (plsql/execproc.h); the
// call runs on the main thread (a debug run, which needs the worker thread, comes with
// the debugger).

#include "app/vxforms.h"
#include "plsql/execproc.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvxComboBox;
class TvxOraQuery;
class TvxStrEdit;
struct TvxWindowRequest;

class TfrmExecProc : public TvxForm
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "EXECPROC";
    enum RunState { NotRun = 0, Succeeded = 1, Failed = 2 };
    enum TreeColumn { ColName, ColType, ColValue, ColDeclared };

    TfrmExecProc(QWidget *owner, VxConnection *connection, int typeCode, const QString &schema,
                 const QString &name);
    // The factory of the kind "TfrmExecProc": one window per program and connection.
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &schema, const QString &name,
                              const VxConnection *connection);
    void updateCaption() override;
    void LoadPlacement() override;
    void SavePlacement() override;

    // Reads the argument tree of the chosen member (or of the program).
    void loadArguments();
    // Runs the program with the values of the tree and shows the results.
    void Execute();
    int runState() const { return m_runState; }
    const ExecProc::ArgumentTree &arguments() const { return m_tree; }
    // The chosen member's own overload number ("" when not overloaded).
    QString chosenOverload() const;
    // Stores a value into a node of the tree (as typing it would).
    void setValue(int node, const QString &value);

    QToolBar *tolCmd = nullptr;
    QToolButton *btnExec = nullptr, *btnDebug = nullptr, *btnExit = nullptr;
    QWidget *pnlName = nullptr;
    TvxComboBox *cmbSchema = nullptr;
    TvxStrEdit *txtName = nullptr;
    QWidget *pnlObj = nullptr;
    QComboBox *cmbObj = nullptr;
    QSplitter *splOutput = nullptr;
    QTreeWidget *lstParam = nullptr;
    QLineEdit *txtParam = nullptr;
    QPlainTextEdit *txtOutput = nullptr;
    TvxOraQuery *qryExec = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void fillMembers();
    void fillTree();
    void editNode(QTreeWidgetItem *item);
    void storeEdit();
    void placeEditor();
    bool hasMembers() const;
    QStringList readOutput();

    ExecProc::ArgumentTree m_tree;
    QList<ExecProc::Member> m_members;
    QString m_schema, m_name;
    int m_runState = NotRun;
    QTreeWidgetItem *m_editing = nullptr;
};

// Registers the windows of this folder with the window factories: "TfrmExecProc".
void registerPlsqlWindows();
