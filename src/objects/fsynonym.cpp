/*
 * Implements the synonym definition window. It has a definition tab with a public flag and combos
 * for the target owner, type, object and database link, and a source tab whose script is generated
 * from those fields. The constructor builds the controls and loads the dictionary definition
 * through TvxSynonymModel; for a new synonym with a target passed in, it pre-fills the name and
 * target. pulledDefinition gathers the fields into a SynonymDef that is used both to generate the
 * source and to compile, and Compile turns it, or the edited source when page 1 is shown, into a
 * CompilePlan. m_filling marks fills done by the code, so the owner and type handlers do not
 * refetch the name list during them.
 */
#include "objects/fsynonym.h"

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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This is the owner name of public synonyms. It sets the initial check box state and overrides the
// schema in pulledDefinition.
const QString kPublic = QStringLiteral("PUBLIC");

// The current text survives the refill even if it is not in the new list, for example a typed
// "EMP". Blocking signals keeps the refill from marking the window modified or refreshing the name
// list.
void setItems(TvxComboBox *box, const QStringList &items)
{
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setText(text);
}

} // namespace

TfrmSynonym::TfrmSynonym(QWidget *owner, VxConnection *connection, const Target &target,
                         int openMode, const QString &name, const QString &objectOwner)
    : TvxDefinitionForm(owner, name, objectOwner), m_target(target)
{
    setupForm("frmSynonym", connection, VxType::Synonym, kPlacementKey);
    buildControls();
    // The source page opens only for an existing synonym with openMode 1. New synonyms always
    // start on the definition page.
    finishDefinition(pagObject, name.isEmpty() || openMode != 1 ? 0 : 1);
    {
        const QSignalBlocker block(chkPublic);
        chkPublic->setChecked(objectOwner == kPublic);
    }
    loadDefinition();
    // The type is set before fillNameList so the object combo lists names for that owner and type
    // before the name is chosen. The window is marked modified because the pre-filled synonym is
    // not saved yet.
    if (isNewObject() && !m_target.name.isEmpty()) {
        m_filling = true;
        txtName->setText(m_target.name);
        cmbTableOwner->setText(m_target.owner);
        cmbType->setText(m_target.type);
        fillNameList();
        cmbTableName->setText(m_target.name);
        m_filling = false;
        setModified(true);
        updateActions();
    }
}

QString TfrmSynonym::captionFor(const QString &owner, const QString &name,
                                const VxConnection *connection)
{
    return definitionCaption(QStringLiteral("SYNONYM"), owner, name, connection);
}

QWidget *TfrmSynonym::open(const TvxWindowRequest &request)
{
    const auto [connection, owner] = openRequest<TfrmSynonym>(request);
    Target target;
    target.owner = request.args.value(QStringLiteral("targetOwner")).toString();
    target.name = request.args.value(QStringLiteral("targetName")).toString();
    target.type = request.args.value(QStringLiteral("targetType")).toString();
    auto *window = new TfrmSynonym(request.owner, connection, target, request.openMode,
                                   request.objectName, owner);
    // With openTarget set, the target's window is opened right away, and failures are reported
    // through RunReported.
    if (request.args.value(QStringLiteral("openTarget")).toBool())
        RunReported([window] { window->OpenTarget(); });
    return window;
}

void TfrmSynonym::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The built toolbar, name panel and buttons are assigned into the TvxDefinitionChrome base, so
    // fields such as tolCmd, txtName and cmbSchema refer to those widgets.
    static_cast<TvxDefinitionChrome &>(*this) = buildDefinitionChrome(this, root);
    actOpen = new QAction(QStringLiteral("参照(&O)"), this);
    actOpen->setObjectName(QStringLiteral("actOpen"));
    actOpen->setToolTip(QStringLiteral("参照"));
    actOpen->setStatusTip(QStringLiteral("シノニムの実態を表示します。"));
    btnOpen = new QToolButton(tolCmd);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnOpen->setDefaultAction(actOpen);
    tolCmd->addWidget(btnOpen);

    pagObject = new QTabWidget(this);
    pagObject->setObjectName(QStringLiteral("pagObject"));
    root->addWidget(pagObject, 1);

    tabDefine = new QWidget;
    tabDefine->setObjectName(QStringLiteral("tabDefine"));
    auto *form = new QFormLayout(tabDefine);
    chkPublic = new TvxCheckBox(QStringLiteral("パブリック"), tabDefine);
    chkPublic->setObjectName(QStringLiteral("chkPublic"));
    form->addRow(QString(), chkPublic);
    auto combo = [this](const char *name) {
        auto *c = new TvxComboBox(tabDefine);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setForceUpper(true);
        // NoInsert keeps typed values out of the item lists, and every edit marks the window
        // modified.
        c->setInsertPolicy(QComboBox::NoInsert);
        connect(c, &QComboBox::editTextChanged, this, &TfrmSynonym::markModified);
        return c;
    };
    cmbTableOwner = combo("cmbTableOwner");
    form->addRow(QStringLiteral("スキーマ"), cmbTableOwner);
    cmbType = combo("cmbType");
    form->addRow(QStringLiteral("タイプ"), cmbType);
    cmbTableName = combo("cmbTableName");
    form->addRow(QStringLiteral("オブジェクト"), cmbTableName);
    cmbDBLink = combo("cmbDBLink");
    form->addRow(QStringLiteral("ＤＢリンク"), cmbDBLink);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));

    txtSource = addDefinitionSourcePage(pagObject, &tabSource);

    connect(chkPublic, &QCheckBox::clicked, this, &TfrmSynonym::publicToggled);
    // The name list follows the owner and type chosen.
    for (TvxComboBox *c : {cmbTableOwner, cmbType})
        connect(c, &QComboBox::currentTextChanged, this, [this] {
            if (!m_filling)
                RunReported([this] { fillNameList(); });
        });
    connectDefinitionChrome(this, *this, [this] { Delete(); });
    connect(actOpen, &QAction::triggered, this, [this] { RunReported([this] { OpenTarget(); }); });
    connect(txtName, &QLineEdit::textEdited, this, &TfrmSynonym::markModified);
    connect(cmbSchema, &QComboBox::editTextChanged, this, &TfrmSynonym::markModified);
    connect(txtSource, &QPlainTextEdit::textChanged, this, [this] { sourceEdited(1); });
}

void TfrmSynonym::ChangedIsNew()
{
    if (!pnlName)
        return;
    const bool isNew = isNewObject();
    pnlName->setEnabled(isNew);
    chkPublic->setEnabled(isNew);
    // Index 1 is the source tab, which is hidden while the synonym is new.
    pagObject->setTabVisible(1, !isNew);
    updateCaption();
    updateActions();
    if (isNew)
        txtName->setFocus();
}

void TfrmSynonym::updateActions()
{
    btnDelete->setEnabled(!isNewObject());
    // These are the same conditions OpenTarget checks before it opens anything.
    actOpen->setEnabled(!isNewObject() && !isModified());
}

void TfrmSynonym::publicToggled(bool on)
{
    cmbSchema->setEnabled(!on);
    const VxConnection *c = connection();
    // A public synonym is fixed to PUBLIC. Unchecking the box restores the connected user's name,
    // or empty text without a connection.
    cmbSchema->setText(on ? kPublic : (c ? c->userName() : QString()));
    setModified(true);
    updateActions();
}

void TfrmSynonym::fillLists()
{
    VxConnection *c = connection();
    DbConnection *services = c ? c->services() : nullptr;
    if (!services)
        return;
    QStringList users;
    services->GetUserList(users, false);
    setItems(cmbSchema, users);
    setItems(cmbTableOwner, users);
    QStringList links;
    services->GetDBLinkList(links);
    setItems(cmbDBLink, links);
    // The target types offered depend on the server version.
    setItems(cmbType, TvxSynonymModel::targetTypes(c->serverVersion()));
}

void TfrmSynonym::fillNameList()
{
    VxConnection *c = connection();
    DbConnection *services = c ? c->services() : nullptr;
    // Without a type nothing is listed. m_filling is saved and restored rather than cleared, so a
    // call made during loadDefinition leaves the flag set for the rest of the load.
    if (!services || cmbType->currentText().trimmed().isEmpty())
        return;
    QStringList names;
    services->GetObjectNameList(names, cmbTableOwner->currentText().trimmed(),
                                cmbType->currentText().trimmed());
    const bool filling = m_filling;
    m_filling = true;
    setItems(cmbTableName, names);
    m_filling = filling;
}

void TfrmSynonym::loadDefinition()
{
    VxConnection *c = connection();
    if (!c)
        return;
    m_filling = true;
    m_model.clear();
    fillLists();
    for (TvxComboBox *box : {cmbTableOwner, cmbTableName, cmbDBLink, cmbType})
        box->setText(QString());
    if (!isNewObject()) {
        // m_filling is cleared before Abort, so a failed load does not leave later edits ignored.
        if (!m_model.load(*c, objectOwner(), m_name)) {
            m_filling = false;
            MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
            Abort();
        }
        txtName->setText(m_name);
        const ObjectText::SynonymDef &d = m_model.definition();
        cmbTableOwner->setText(d.targetOwner);
        // The order matters: the type is set, the name list is fetched, and only then is the
        // target name set.
        cmbType->setText(m_model.targetType());
        fillNameList();
        cmbTableName->setText(d.targetName);
        cmbDBLink->setText(d.dbLink);
    }
    cmbSchema->setText(objectOwner());
    cmbSchema->setEnabled(!chkPublic->isChecked());
    // Baselines are taken after the fields are filled. The source is generated only when the
    // source page is showing.
    recordBaselines(this);
    if (m_page == 1)
        regenerateSource();
    m_filling = false;
    setModified(false);
    updateActions();
}

ObjectText::SynonymDef TfrmSynonym::pulledDefinition() const
{
    ObjectText::SynonymDef d;
    // An existing synonym keeps its stored name and owner, whatever the disabled fields show. The
    // public flag overrides the schema for both new and existing synonyms.
    d.name = isNewObject() ? txtName->text().trimmed() : m_name;
    d.owner = chkPublic->isChecked() ? kPublic
              : isNewObject()        ? cmbSchema->currentText().trimmed()
                                     : objectOwner();
    d.targetOwner = cmbTableOwner->currentText().trimmed();
    d.targetName = cmbTableName->currentText().trimmed();
    d.dbLink = cmbDBLink->currentText().trimmed();
    return d;
}

ObjectText::PrefixRule TfrmSynonym::prefixRule() const
{
    ObjectText::PrefixRule rule;
    rule.textOutput = false;
    const VxConnection *c = connection();
    rule.userName = c ? c->userName() : QString();
    rule.lowerCaseNames = lowerCaseNames();
    return rule;
}

void TfrmSynonym::regenerateSource()
{
    const QStringList lines = ObjectText::synonymScript(pulledDefinition(), prefixRule());
    // m_filling is saved and restored so this write counts as a fill even when it happens inside
    // another fill.
    const bool filling = m_filling;
    m_filling = true;
    txtSource->setPlainText(lines.join(QLatin1Char('\n')));
    m_filling = filling;
}

void TfrmSynonym::Compile(QObject *)
{
    VxConnection *c = connection();
    if (!c)
        return;
    // The focused input is committed first, so a value still being typed is part of the
    // definition.
    CommitFocusedInput();
    const ObjectText::SynonymDef def = pulledDefinition();
    reportIssues(TvxSynonymModel::issues(def, m_page == 0));

    QStringList source;
    if (m_page == 1)
        source = txtSource->toPlainText().split(QLatin1Char('\n'));
    // New synonyms pass empty previous owner and name. On page 1 the edited text is passed in;
    // otherwise the script is built from the definition alone.
    const TvxSynonymModel::CompileScript compile = TvxSynonymModel::compileScript(
        def, prefixRule(), isNewObject() ? QString() : objectOwner(),
        isNewObject() ? QString() : m_name, m_page == 1 ? &source : nullptr);
    CompilePlan plan;
    plan.owner = def.owner;
    plan.name = def.name;
    plan.beforeOwner = objectOwner();
    plan.beforeName = m_name;
    plan.script = compile.lines;
    // The indexes of statements that must succeed are turned into a set for the plan.
    plan.mustSucceed = QSet<int>(compile.mustSucceed.begin(), compile.mustSucceed.end());
    compileAndReload(plan);
}

void TfrmSynonym::Delete()
{
    dropObject([this](const QList<TvxCheckItem> &) {
        // Only the first statement of the drop script is used, without the force option.
        return ObjectText::synonymDropScript(objectOwner(), m_name, false).first();
    });
}

void TfrmSynonym::OpenTarget()
{
    if (isNewObject() || isModified())
        return;
    const ObjectText::SynonymDef &d = m_model.definition();
    // Synonyms through a database link cannot open their target, so only a warning is shown.
    if (!d.dbLink.isEmpty()) {
        MsgBox(QStringLiteral("データベースリンクを使用したシノニムについては、\r\n"
                              "参照オブジェクトを開くことは出来ません。"),
               VxMb::IconWarning);
        return;
    }
    TvxWindowRequest request;
    // The target's window belongs to the browser, not to this window.
    request.owner =
        dynamic_cast<VxConnection *>(ownerWindow()) ? ownerWindow() : static_cast<QWidget *>(this);
    // The type code comes from the stored target type string, and the open mode comes from the
    // user settings.
    request.typeCode = TypeCodeOf(m_model.targetType());
    request.objectOwner = d.targetOwner;
    request.objectName = d.targetName;
    request.openMode = Settings::instance().OpenMode;
    createObjectWindow(request);
}
