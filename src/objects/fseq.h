#pragma once

// The sequence definition window: last number, range, increment, cycle, order and
// cache of a sequence read from the dictionary, the generated CREATE script on the
// source page, the current value in the user's session with the button that draws the
// next number, and a compile that alters the sequence or, for a new last number, drops
// and re-creates it with its grants. The logic is TvxSequenceModel's.

#include "app/vxforms.h"
#include "ddl/seqdef.h"
#include "objects/defwindow.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTextStream;
class QToolBar;
class QToolButton;
class TvxCheckBox;
class TvxComboBox;
class TvxStrEdit;
struct TvxWindowRequest;

class TfrmSeq : public TvxDefinitionForm, public TvxDefinitionChrome
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "SEQ";

    // openMode 0 and 2 show the definition page, 1 the source page. An empty name is a
    // new sequence of the owner.
    TfrmSeq(QWidget *owner, VxConnection *connection, const QString &name,
            const QString &objectOwner, int openMode);
    // The factory of the kind "TfrmSeq".
    static QWidget *open(const TvxWindowRequest &request);
    static QString captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection);

    void ChangedIsNew() override;
    void Compile(QObject *sender) override;
    // Draws the next number and reloads ("加算").
    void Add();
    void Delete();
    bool NeedsRecreate() const;

    const TvxSequenceModel &model() const { return m_model; }

    QToolButton *btnGrant = nullptr, *btnCross = nullptr, *btnInc = nullptr;
    QAction *actInc = nullptr;
    QTabWidget *pagObject = nullptr;
    QWidget *tabDefine = nullptr, *tabSource = nullptr;
    QLabel *lblLastNo = nullptr, *lblCurrent = nullptr, *pnlCurrent = nullptr;
    TvxStrEdit *txtLastNo = nullptr, *txtMin = nullptr, *txtMax = nullptr, *txtInc = nullptr,
               *txtCache = nullptr;
    TvxCheckBox *chkNoMin = nullptr, *chkNomax = nullptr, *chkCycle = nullptr, *chkOrder = nullptr;
    QPlainTextEdit *txtSource = nullptr;

protected:
    QString captionType() const override { return QStringLiteral("SEQUENCE"); }
    void markModified() override;
    void reloadDefinition() override { loadDefinition(); }

private:
    void buildControls();
    void loadDefinition();
    void fillControls(const ObjectText::SequenceDef &def);
    void pullControls();
    void regenerateSource();
    void updateRangeEdits();

    TvxSequenceModel m_model;
    ;
};
