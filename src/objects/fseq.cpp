/*
 * Builds the sequence definition window. It has text fields for the last or start number, minimum
 * and maximum with no-limit boxes, increment and cache, the cycle and order flags, and a
 * current-value row with an increment action. Values move between the controls and
 * TvxSequenceModel's working definition through fillControls and pullControls.
 * ObjectText::sequenceScript renders the source page, and the model's compileScript builds what
 * Compile runs. m_filling is held while controls are filled, so their signals do not disable the
 * increment action, and every completed load ends unmodified.
 */
#include "objects/fseq.h"

#include "app/vxerror.h"
#include "app/vxsub.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSeq::TfrmSeq(QWidget *owner, VxConnection *connection, const QString &name,
                 const QString &objectOwner, int openMode)
    : TvxDefinitionForm(owner, name, objectOwner)
{
    setupForm("frmSeq", connection, VxType::Sequence, kPlacementKey);
    buildControls();
    // Same rule as the index window: only an existing sequence opened with openMode 1 starts on
    // the source page.
    finishDefinition(pagObject, name.isEmpty() || openMode != 1 ? 0 : 1);
    loadDefinition();
}

QString TfrmSeq::captionFor(const QString &owner, const QString &name,
                            const VxConnection *connection)
{
    return definitionCaption(QStringLiteral("SEQUENCE"), owner, name, connection);
}

QWidget *TfrmSeq::open(const TvxWindowRequest &request)
{
    const auto [connection, owner] = openRequest<TfrmSeq>(request);
    return new TfrmSeq(request.owner, connection, request.objectName, owner, request.openMode);
}

void TfrmSeq::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    static_cast<TvxDefinitionChrome &>(*this) = buildDefinitionChrome(this, root);
    btnGrant = definitionToolButton(tolCmd, "btnGrant", QStringLiteral("権限(&G)"));
    btnCross = definitionToolButton(tolCmd, "btnCross", QStringLiteral("クロスリファレンス(&F)"));
    tolCmd->addWidget(btnGrant);
    tolCmd->addWidget(btnCross);

    pagObject = new QTabWidget(this);
    pagObject->setObjectName(QStringLiteral("pagObject"));
    root->addWidget(pagObject, 1);

    tabDefine = new QWidget;
    tabDefine->setObjectName(QStringLiteral("tabDefine"));
    auto *form = new QFormLayout(tabDefine);
    // textEdited fires only for user typing, not for setText, so filling the fields from the model
    // does not mark the window modified.
    auto edit = [this](const char *name) {
        auto *e = new TvxStrEdit(tabDefine);
        e->setObjectName(QLatin1String(name));
        connect(e, &QLineEdit::textEdited, this, &TfrmSeq::markModified);
        return e;
    };
    // clicked likewise fires only for user clicks, not for setChecked, so fillControls leaves the
    // window unmodified.
    auto check = [this](const char *name, const QString &text) {
        auto *c = new TvxCheckBox(tabDefine);
        c->setObjectName(QLatin1String(name));
        c->setText(text);
        connect(c, &QCheckBox::clicked, this, &TfrmSeq::markModified);
        return c;
    };
    txtLastNo = edit("txtLastNo");
    lblLastNo = new QLabel(QStringLiteral("最終番号"), tabDefine);
    lblLastNo->setObjectName(QStringLiteral("lblLastNo"));
    form->addRow(lblLastNo, txtLastNo);
    txtMin = edit("txtMin");
    chkNoMin = check("chkNoMin", QStringLiteral("NoMinValue"));
    auto *minRow = new QHBoxLayout;
    minRow->addWidget(txtMin, 1);
    minRow->addWidget(chkNoMin);
    form->addRow(QStringLiteral("範囲(最小)"), minRow);
    txtMax = edit("txtMax");
    chkNomax = check("chkNomax", QStringLiteral("NoMaxValue"));
    auto *maxRow = new QHBoxLayout;
    maxRow->addWidget(txtMax, 1);
    maxRow->addWidget(chkNomax);
    form->addRow(QStringLiteral("　　(最大)"), maxRow);
    txtInc = edit("txtInc");
    form->addRow(QStringLiteral("増　　分"), txtInc);
    chkCycle = check("chkCycle", QStringLiteral("繰り返し"));
    chkOrder = check("chkOrder", QStringLiteral("順序保証"));
    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(chkCycle);
    flagRow->addWidget(chkOrder);
    flagRow->addStretch();
    form->addRow(QString(), flagRow);
    txtCache = edit("txtCache");
    form->addRow(QStringLiteral("キャッシュサイズ"), txtCache);
    lblCurrent = new QLabel(QStringLiteral("現 在 値"), tabDefine);
    pnlCurrent = new QLabel(tabDefine);
    pnlCurrent->setObjectName(QStringLiteral("pnlCurrent"));
    pnlCurrent->setFrameShape(QFrame::Panel);
    pnlCurrent->setFrameShadow(QFrame::Sunken);
    actInc = new QAction(QStringLiteral("加算(&I)"), this);
    actInc->setObjectName(QStringLiteral("actInc"));
    actInc->setToolTip(QStringLiteral("加算"));
    actInc->setStatusTip(QStringLiteral("SEQUENCEの現在値に増分値を加算します。"));
    btnInc = new QToolButton(tabDefine);
    btnInc->setObjectName(QStringLiteral("btnInc"));
    btnInc->setDefaultAction(actInc);
    auto *currentRow = new QHBoxLayout;
    currentRow->addWidget(pnlCurrent, 1);
    currentRow->addWidget(btnInc);
    form->addRow(lblCurrent, currentRow);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));

    txtSource = addDefinitionSourcePage(pagObject, &tabSource);

    // The windows behind these come later.
    btnGrant->setEnabled(TvxWindowFactories::instance().hasFactory(QStringLiteral("TfrmGrant")));
    btnCross->setEnabled(TvxWindowFactories::instance().hasFactory(QStringLiteral("TfrmCross")));

    // toggled fires for setChecked too, so the min and max fields follow the no-limit boxes both
    // when filled and when clicked.
    for (TvxCheckBox *c : {chkNoMin, chkNomax})
        connect(c, &QCheckBox::toggled, this, &TfrmSeq::updateRangeEdits);
    connectDefinitionChrome(this, *this, [this] { Delete(); });
    // The increment runs through RunReported, and Add itself does nothing for a new or modified
    // window.
    connect(actInc, &QAction::triggered, this, [this] { RunReported([this] { Add(); }); });
    connect(txtName, &QLineEdit::textEdited, this, &TfrmSeq::markModified);
    connect(txtSource, &QPlainTextEdit::textChanged, this, [this] { sourceEdited(1); });
}

void TfrmSeq::ChangedIsNew()
{
    if (!pnlName)
        return;
    const bool isNew = isNewObject();
    pnlName->setEnabled(isNew);
    pagObject->setTabVisible(1, !isNew);
    // A new sequence's number field is its start value and an existing one's is its last number;
    // only an existing sequence shows the current value row.
    lblLastNo->setText(isNew ? QStringLiteral("初 期 値") : QStringLiteral("最終番号"));
    for (QWidget *w : std::initializer_list<QWidget *>{lblCurrent, pnlCurrent, btnInc})
        w->setVisible(!isNew);
    btnDelete->setEnabled(!isNew);
    updateCaption();
    if (isNew)
        txtName->setFocus();
}

void TfrmSeq::markModified()
{
    TvxDefinitionForm::markModified();
    // The value shown is no longer the sequence's own.
    if (!m_filling)
        actInc->setEnabled(false);
}

void TfrmSeq::updateRangeEdits()
{
    txtMin->setEnabled(!chkNoMin->isChecked());
    txtMax->setEnabled(!chkNomax->isChecked());
}

void TfrmSeq::fillControls(const ObjectText::SequenceDef &d)
{
    txtLastNo->setText(d.lastNumber);
    txtMin->setText(d.minValue);
    txtMax->setText(d.maxValue);
    txtInc->setText(d.increment);
    txtCache->setText(d.cache);
    chkNoMin->setChecked(d.noMin);
    chkNomax->setChecked(d.noMax);
    chkCycle->setChecked(d.cycle);
    chkOrder->setChecked(d.order);
}

void TfrmSeq::pullControls()
{
    ObjectText::SequenceDef &d = m_model.working();
    // Text is trimmed, so surrounding blanks never reach the model or the script.
    d.lastNumber = txtLastNo->text().trimmed();
    d.minValue = txtMin->text().trimmed();
    d.maxValue = txtMax->text().trimmed();
    d.increment = txtInc->text().trimmed();
    d.cache = txtCache->text().trimmed();
    d.noMin = chkNoMin->isChecked();
    d.noMax = chkNomax->isChecked();
    d.cycle = chkCycle->isChecked();
    d.order = chkOrder->isChecked();
}

void TfrmSeq::loadDefinition()
{
    VxConnection *c = connection();
    if (!c)
        return;
    m_filling = true;
    // A new sequence starts from the model's defaults under the window's owner; its name field is
    // left for the user to fill.
    if (isNewObject()) {
        m_model.startNew();
        cmbSchema->setText(objectOwner());
    } else {
        if (!m_model.load(*c, objectOwner(), m_name)) {
            m_filling = false;
            MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
            Abort();
        }
        cmbSchema->setText(objectOwner());
        txtName->setText(m_name);
    }
    fillControls(m_model.snapshot());
    // The current value is queried only for an existing sequence, since the row is hidden for a
    // new one.
    if (!isNewObject())
        pnlCurrent->setText(TvxSequenceModel::currentValue(*c, objectOwner(), m_name));
    // Called explicitly because the no-limit boxes may keep their state during the fill and then
    // send no toggled signal.
    updateRangeEdits();
    recordBaselines(this);
    if (m_page == 1)
        regenerateSource();
    m_filling = false;
    setModified(false);
    // Enabled after setModified(false) and only for an existing sequence, since markModified
    // disabled it on any edit.
    actInc->setEnabled(!isNewObject());
}

void TfrmSeq::regenerateSource()
{
    pullControls();
    // A new sequence uses the typed name, so the source follows the name field; an existing one
    // keeps the opened name.
    const QString name = isNewObject() ? txtName->text().trimmed() : m_name;
    const QStringList lines = ObjectText::sequenceScript(
        m_model.working(), ownerPrefix(objectOwner()), name, lowerCaseNames());
    const bool filling = m_filling;
    m_filling = true;
    txtSource->setPlainText(lines.join(QLatin1Char('\n')));
    m_filling = filling;
}

bool TfrmSeq::NeedsRecreate() const
{
    // isModified() is Qt's edit flag, reset by setText during the fill and set by typing. So
    // changing the last number forces re-creation, as does a new sequence or the source page.
    return isNewObject() || m_page == 1 || txtLastNo->isModified();
}

void TfrmSeq::Compile(QObject *)
{
    VxConnection *c = connection();
    if (!c)
        return;
    CommitFocusedInput();
    pullControls();
    const QString name = isNewObject() ? txtName->text().trimmed() : m_name;
    // A new sequence's owner comes from the schema combo; the identity check covers the same owner
    // and name the plan uses.
    const QString owner = isNewObject() ? cmbSchema->currentText().trimmed() : objectOwner();
    reportIssues(TvxDefinitionCheck::identity(owner, name));

    QStringList source;
    if (m_page == 1)
        source = txtSource->toPlainText().split(QLatin1Char('\n'));
    const TvxSequenceModel::CompileScript compile =
        m_model.compileScript(*c, isNewObject(), NeedsRecreate(), owner, name, ownerPrefix(owner),
                              m_page == 1 ? &source : nullptr);
    CompilePlan plan;
    plan.owner = owner;
    plan.name = name;
    plan.script = compile.lines;
    // The model lists the line indices that must succeed, and the plan takes them as a set.
    plan.mustSucceed = QSet<int>(compile.mustSucceed.begin(), compile.mustSucceed.end());
    compileAndReload(plan);
}

void TfrmSeq::Add()
{
    VxConnection *c = connection();
    // Refused while modified, so the reload after advancing cannot overwrite unsaved edits.
    if (!c || isNewObject() || isModified())
        return;
    TvxSequenceModel::advance(*c, objectOwner(), m_name);
    // Reloading shows the advanced current value and enables the action again.
    loadDefinition();
}

void TfrmSeq::Delete()
{
    dropObject([this](const QList<TvxCheckItem> &) {
        // Only the first statement of the drop script is used.
        return ObjectText::sequenceDropScript(objectOwner(), m_name).first();
    });
}
