#pragma once

// The trigger definition window: the firing condition and body of a trigger, or its
// whole CREATE text on the source page. A compile runs the script on the connection and
// lists the compile errors the server keeps; a double click on one puts the caret there.
// The logic is in triggerdef (definition, script, errors).

#include "app/vxforms.h"
#include "ddl/triggerdef.h"
#include "objects/defwindow.h"

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QTabWidget;
class QTextStream;
class QToolBar;
class QToolButton;
class TvxCheckBox;
class TvxComboBox;
class TvxEditor;
class TvxRadioButton;
class TvxStrEdit;
struct TvxWindowRequest;

class TfrmTrigger : public TvxDefinitionForm, public TvxDefinitionChrome
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "TRIGGER";

    // openMode 1 shows the source page, any other the definition page. An empty name is
    // a new trigger of the owner on tableName.
    TfrmTrigger(QWidget *owner, VxConnection *connection, const QString &tableName, int openMode,
                const QString &name, const QString &objectOwner);
    // The factory of the kind "TfrmTrigger" (args "tableOwner" and "tableName": the table
    // of a new trigger).
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;

    // The definition as the controls show it.
    TvxTriggerDef definition() const;
    // Lines of the last generated script before the body.
    int bodyOffset() const { return m_bodyOffset; }
    // Columns chosen in the column picker: written quoted and joined by ", " into
    // txtUpdCol when they differ from what it holds.
    void pickUpdateColumns(const QStringList &picked);
    // btnField: the column picker for the table with the names of txtUpdCol.
    void chooseUpdateColumns();
    // The owner of a new trigger's table when it is not the trigger's owner.
    void setNewTableOwner(const QString &owner);
    // The caret to the place of an error item (what a double click does).
    void gotoError(QListWidgetItem *item);
    // The editor of the page shown: txtBody or txtSource.
    TvxEditor *currentEditor() const;

    QTabWidget *pagObject = nullptr;
    QWidget *tabDefine = nullptr, *tabSource = nullptr;
    QGroupBox *grpHead = nullptr;
    TvxComboBox *cmbTableOwner = nullptr, *cmbTableName = nullptr;
    TvxRadioButton *rdoBefore = nullptr, *rdoAfter = nullptr, *rdoInstead = nullptr;
    TvxCheckBox *chkInsert = nullptr, *chkDelete = nullptr, *chkUpdate = nullptr, *chkRow = nullptr;
    TvxStrEdit *txtUpdCol = nullptr;
    QToolButton *btnField = nullptr;
    TvxStrEdit *txtOld = nullptr, *txtNew = nullptr, *txtWhen = nullptr;
    TvxEditor *txtBody = nullptr;
    TvxEditor *txtSource = nullptr;
    QListWidget *lstError = nullptr;

protected:
    QString captionType() const override { return QStringLiteral("TRIGGER"); }
    void pageSwitched() override { placeErrorList(); }
    void reloadDefinition() override { loadTrigger(); }

private:
    void buildControls();
    void loadTrigger();
    void fillControls(const TvxTriggerDef &def);
    void fillTableList();
    void regenerateSource();
    bool loadErrors();
    void placeErrorList();
    void updateEnabled();
    void updateActions() override;
    void deleteTrigger();
    QString objectOwner() const override;

    QString m_newTable, m_newTableOwner;
    int m_bodyOffset = 0;
    // A new trigger whose CREATE reached the server (with or without compile errors):
    // the next script must replace it.
    bool m_created = false;
    QSplitter *m_defineSplit = nullptr, *m_sourceSplit = nullptr;
};
