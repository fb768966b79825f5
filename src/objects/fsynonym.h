#pragma once

// The synonym definition window: a private or public synonym, its target (owner, type,
// name) and database link read from the dictionary, the generated CREATE script on the
// source page, a compile that drops and re-creates the synonym, and the opening of the
// target's own window. The logic is TvxSynonymModel's.

#include "app/vxforms.h"
#include "ddl/syndef.h"
#include "objects/defwindow.h"

class QAction;
class QPlainTextEdit;
class QTabWidget;
class QTextStream;
class QToolBar;
class QToolButton;
class TvxCheckBox;
class TvxComboBox;
class TvxStrEdit;
struct TvxWindowRequest;

class TfrmSynonym : public TvxDefinitionForm, public TvxDefinitionChrome
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "SYNONYM";

    struct Target
    {
        QString type, name, owner;
    };
    // openMode 0 and 2 show the definition page, 1 the source page. An empty name is a
    // new synonym of the owner, pointing at the target when one is given.
    TfrmSynonym(QWidget *owner, VxConnection *connection, const Target &target, int openMode,
                const QString &name, const QString &objectOwner);
    // The factory of the kind "TfrmSynonym": args "targetOwner", "targetName",
    // "targetType" give a new synonym's target, "openTarget" opens it at once.
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;
    void Delete();
    // Opens the definition window of the synonym's target ("参照").
    void OpenTarget();

    const TvxSynonymModel &model() const { return m_model; }

    QToolButton *btnOpen = nullptr;
    QAction *actOpen = nullptr;
    QTabWidget *pagObject = nullptr;
    QWidget *tabDefine = nullptr, *tabSource = nullptr;
    TvxCheckBox *chkPublic = nullptr;
    TvxComboBox *cmbTableOwner = nullptr, *cmbType = nullptr, *cmbTableName = nullptr,
                *cmbDBLink = nullptr;
    QPlainTextEdit *txtSource = nullptr;

protected:
    QString captionType() const override { return QStringLiteral("SYNONYM"); }
    void reloadDefinition() override { loadDefinition(); }

private:
    void buildControls();
    void loadDefinition();
    void fillLists();
    void fillNameList();
    ObjectText::SynonymDef pulledDefinition() const;
    ObjectText::PrefixRule prefixRule() const;
    void regenerateSource();
    void publicToggled(bool on);
    void updateActions() override;

    TvxSynonymModel m_model;
    Target m_target;
    ;
};
