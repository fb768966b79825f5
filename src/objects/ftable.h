#pragma once

// The table definition window: columns, comment, constraint tree and storage of a table
// read from the dictionary, the generated CREATE script on the source page, and a
// compile that applies what ALTER can do. The logic is in TvxTableModel (the definition
// as read and as edited), TfraStorage and TvxTableDDL (the scripts).

#include "app/vxforms.h"
#include "ddl/tableddl.h"
#include "objects/defwindow.h"
#include "objects/tabledata.h"
#include "objects/wherepanel.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QTextStream;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfraData;
class TfraStorage;
class TvxComboBox;
class TvxStrEdit;
class TvxStringGrid;
struct TvxWindowRequest;

class TfrmTable : public TvxDefinitionForm, public TvxDefinitionChrome
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "TABLE";
    enum Column { ColName, ColType, ColLength, ColRequired, ColDefault, ColComment, ColCount };

    // openMode 0 shows the definition page, 1 the source page, 2 the data page. An empty name is a
    // new table of the owner.
    TfrmTable(QWidget *owner, VxConnection *connection, const QString &name,
              const QString &objectOwner, int openMode);
    // The factory of the kind "TfrmTable": brings an open window of the same table to
    // the front (silent abort) or creates one.
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;
    void Reload(QObject *sender) override;
    bool CloseQuery() override;

    const TvxTableModel &model() const { return m_model; }

    QToolButton *btnStorage = nullptr, *btnGrant = nullptr, *btnCross = nullptr,
                *btnDataGenerate = nullptr, *btnPrint = nullptr, *btnExcel = nullptr;
    QTabWidget *pagObject = nullptr;
    QWidget *tabDefine = nullptr, *tabSource = nullptr;
    TvxStrEdit *txtComment = nullptr;
    QToolButton *btnColInsert = nullptr, *btnColDelete = nullptr;
    TvxStringGrid *grdColumn = nullptr;
    QTreeWidget *lstConst = nullptr;
    QMenu *popConst = nullptr;
    QAction *actConstOpen = nullptr, *actConstNew = nullptr, *actConstDelete = nullptr,
            *actConstEnable = nullptr, *actConstDisable = nullptr;
    TfraStorage *fraStorage = nullptr;
    QPlainTextEdit *txtSource = nullptr;
    enum WhereColumn {
        WhereName = TvxWherePanel::WhereName,
        WhereLower = TvxWherePanel::WhereLower,
        WhereUpper = TvxWherePanel::WhereUpper,
        WhereSort = TvxWherePanel::WhereSort,
    };
    QWidget *tabData = nullptr;
    TvxWherePanel *pnlWhere = nullptr;
    // The panel's controls, named as the page's own.
    QToolButton *btnExec = nullptr, *btnWhere = nullptr, *btnDispField = nullptr;
    TvxComboBox *cmbWhere = nullptr;
    TvxStringGrid *grdWhere = nullptr;
    TfraData *fraData = nullptr;
    // The free condition history as last saved.
    const QStringList &conditionHistory() const { return pnlWhere->conditionHistory(); }

    // Builds the data page's statement from the conditions and opens it in fraData.
    void ShowData();
    // "表示項目の指定": the displayed columns through the column picker, then the data.
    void ChooseDisplayedColumns();
    // Asks, then drops the table (with CASCADE CONSTRAINTS when that box is checked)
    // and closes the window.
    void Delete();

    // The constraint tree's commands on its current item.
    void constOpen();
    void constNew();
    void constDelete();
    void constEnable(bool enable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    QString captionType() const override { return QStringLiteral("TABLE"); }
    void reloadDefinition() override { loadDefinition(); }

private:
    void buildDataPage();
    void compileRecreating(const TvxTableDDL &ddl);
    void updateCellRules(int row);
    void toggleRequired(int row);
    static bool lengthApplies(const QString &type);
    void buildConstMenu();
    void updateConstMenu();
    void updateActions() override;
    void reloadTree();
    void fillWhere();
    void buildControls();
    void loadDefinition();
    void fillColumns();
    void fillTree();
    void pullColumns();
    void regenerateSource();
    void gridEdited(int row, int column);
    TvxTableDDLOptions ddlOptions() const;
    QStringList usingIndexLines(const TvxTableConstraint &key) const;

    TvxTableModel m_model;
    ;
    QStringList m_displayed; // the data page's columns, in order
    QStringList m_dataTypes; // the type column's pick list
    // What failed re-creations of this window left behind (backup tables, the
    // dependants' script files): told again with any later failure.
    QStringList m_leftBackups, m_leftScripts;
};
