#pragma once

// The view definition window: the view's columns and comments (only the comments are
// edited there), its CREATE OR REPLACE text on the source page (where the query is
// changed), its rows on the data page and the plan of the same query on the plan page.
// A compile of an existing view re-creates the view's triggers after it. The logic is
// in TvxViewModel (viewdef) and the condition panel TvxWherePanel.

#include "app/vxforms.h"
#include "ddl/viewdef.h"
#include "objects/defwindow.h"

class QSplitter;
class QTabWidget;
class QTextStream;
class QToolBar;
class QToolButton;
class TfraData;
class TfraExplan;
class TvxComboBox;
class TvxEditor;
class TvxStrEdit;
class TvxStringGrid;
class TvxWherePanel;
struct TvxWindowRequest;

class TfrmView : public TvxDefinitionForm, public TvxDefinitionChrome
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "VIEW";
    enum Column { ColName, ColType, ColLength, ColRequired, ColDefault, ColComment, ColCount };
    enum Page { PageDefine, PageSource, PageData, PageExplan };

    // openMode 0 the definition page, 1 the source page, 2 the data page. An empty name
    // is a new view of the owner.
    TfrmView(QWidget *owner, VxConnection *connection, const QString &name,
             const QString &objectOwner, int openMode);
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;
    void Reload(QObject *sender) override;

    const TvxViewModel &model() const { return m_model; }
    // The script of the page shown (the CREATE text or the changed comments).
    QStringList viewScript();
    // The scripts that re-create the view's triggers after a compile, each disabled
    // trigger followed by its ALTER TRIGGER ... DISABLE.
    QStringList triggerAfterScript();
    // The data page's statement, opened in fraData.
    void ShowData();
    // The same statement explained on the plan page.
    void ShowPlan();
    // "表示項目の指定": the column picker chooses the displayed columns, then the page
    // shows them.
    void chooseColumns();
    const QStringList &displayedColumns() const { return m_displayed; }
    // Leaving the owner or name box of a new view (what focus-out does).
    void nameBoxLeft(bool ownerBox);

    QToolButton *btnGrant = nullptr, *btnCross = nullptr, *btnDataGenerate = nullptr,
                *btnPrint = nullptr, *btnExcel = nullptr;
    QTabWidget *pagObject = nullptr;
    QWidget *tabDefine = nullptr, *tabSource = nullptr, *tabData = nullptr, *tabExplan = nullptr;
    TvxStrEdit *txtComment = nullptr;
    TvxStringGrid *grdColumn = nullptr;
    TvxEditor *txtSource = nullptr;
    TvxWherePanel *pnlWhere = nullptr;
    TfraData *fraData = nullptr;
    TfraExplan *fraExplan = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    QString captionType() const override { return QStringLiteral("VIEW"); }
    void reloadDefinition() override { loadView(); }

private:
    void buildControls();
    void loadView();
    void fillColumns();
    void pullComments();
    void regenerateSource();
    QString dataStatement();
    void updateActions() override;
    void deleteView();
    QString objectOwner() const override;
    TvxViewScriptOptions scriptOptions() const;

    TvxViewModel m_model;
    ;
    QStringList m_displayed; // the data page's columns, in order
    QSplitter *m_dataSplit = nullptr, *m_explanSplit = nullptr;
    QString m_enteredOwner, m_enteredName; // the name boxes' texts when entered
};
