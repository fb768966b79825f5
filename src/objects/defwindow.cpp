/*
 * Shared parts of the object definition windows. Builder functions make the command toolbar, the
 * owner/name panel and a source tab, and connect their buttons to TvxForm actions through
 * RunReported. TvxDefinitionForm keeps the object's owner and name, follows the current tab page
 * and reloads the definition when it changes. Compiling goes through beginCompile (empty check,
 * optional preview, "before" source copy), then runCompile or runStoredCompile executes and saves
 * the "after" copy. compileAndReload adopts the new name on success.
 */
#include "objects/defwindow.h"

#include "app/vxchild.h"
#include "app/vxerror.h"
#include "app/vxforms.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/vxabort.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "frames/sourcecopy.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QToolButton *definitionToolButton(QWidget *parent, const char *name, const QString &text)
{
    return textToolButton(parent, name, text);
}

// The object names given here matter: enteredOwner and enteredName find the widgets by "cmbSchema"
// and "txtName" through findChild.
TvxDefinitionChrome buildDefinitionChrome(QWidget *form, QVBoxLayout *root)
{
    TvxDefinitionChrome c;
    c.tolCmd = new QToolBar(form);
    c.tolCmd->setObjectName(QStringLiteral("tolCmd"));
    c.btnCompile = definitionToolButton(c.tolCmd, "btnCompile", QStringLiteral("作成(&C)"));
    c.btnDelete = definitionToolButton(c.tolCmd, "btnDelete", QStringLiteral("削除(&D)"));
    c.btnRollback = definitionToolButton(c.tolCmd, "btnRollback", QStringLiteral("戻す(&R)"));
    c.btnExit = definitionToolButton(c.tolCmd, "btnExit", QStringLiteral("終了(&X)"));
    for (QToolButton *b : {c.btnCompile, c.btnDelete, c.btnRollback, c.btnExit})
        c.tolCmd->addWidget(b);
    root->addWidget(c.tolCmd);

    c.pnlName = new QWidget(form);
    c.pnlName->setObjectName(QStringLiteral("pnlName"));
    auto *row = new QHBoxLayout(c.pnlName);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel(QStringLiteral("Owner"), c.pnlName));
    c.cmbSchema = new TvxComboBox(c.pnlName);
    c.cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    c.cmbSchema->setEditable(true);
    c.cmbSchema->setForceUpper(true);
    row->addWidget(c.cmbSchema, 1);
    row->addWidget(new QLabel(QStringLiteral("Name"), c.pnlName));
    c.txtName = new TvxStrEdit(c.pnlName);
    c.txtName->setObjectName(QStringLiteral("txtName"));
    c.txtName->setForceUpper(true);
    row->addWidget(c.txtName, 2);
    root->addWidget(c.pnlName);
    return c;
}

// Returns the editor and writes the page widget through `tab`, which must not be null.
// connectDefinitionPrint compares that page against the current one.
QPlainTextEdit *addDefinitionSourcePage(QTabWidget *pages, QWidget **tab)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabSource"));
    auto *layout = new QVBoxLayout(page);
    auto *editor = new QPlainTextEdit(page);
    editor->setObjectName(QStringLiteral("txtSource"));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(editor);
    pages->addTab(page, QStringLiteral("ソース"));
    *tab = page;
    return editor;
}

// Abort() comes last, after the warning is shown and focus is moved to the field.
void definitionFault(const QString &text, QWidget *focus)
{
    MsgBox(text, VxMb::IconWarning);
    if (focus)
        focus->setFocus();
    Abort();
}

// An empty owner in the request is filled with the connection's user. Without a connection the
// empty owner is returned as it is.
QString requestOwner(const TvxWindowRequest &request, const VxConnection *connection)
{
    return request.objectOwner.isEmpty() && connection ? connection->userName()
                                                       : request.objectOwner;
}

// The toggle starts from the stored ShowStorage setting.
QToolButton *definitionStorageButton(QToolBar *bar)
{
    QToolButton *b = definitionToolButton(bar, "btnStorage", QStringLiteral("領域情報を表示する"));
    b->setCheckable(true);
    b->setChecked(Settings::instance().ShowStorage);
    return b;
}

// Compile, rollback and delete run under RunReported. Exit closes the form directly. `remove` is
// moved into its lambda, so the connection owns the callback.
void connectDefinitionChrome(TvxForm *form, const TvxDefinitionChrome &chrome,
                             std::function<void()> remove)
{
    QToolButton *compile = chrome.btnCompile, *reload = chrome.btnRollback;
    QObject::connect(compile, &QToolButton::clicked, form,
                     [form, compile] { RunReported([=] { form->Compile(compile); }); });
    QObject::connect(reload, &QToolButton::clicked, form,
                     [form, reload] { RunReported([=] { form->Reload(reload); }); });
    QObject::connect(chrome.btnDelete, &QToolButton::clicked, form,
                     [remove = std::move(remove)] { RunReported(remove); });
    QObject::connect(chrome.btnExit, &QToolButton::clicked, form, [form] { form->closeForm(); });
}

// Checked in order: an explicit connection, an owner that is itself a connection, then a child
// window's connection. Each is passed through heldConnection, and nullptr is returned when none
// applies.
VxConnection *requestConnection(const TvxWindowRequest &request)
{
    if (request.connection)
        return heldConnection(request.connection);
    if (auto *connection = dynamic_cast<VxConnection *>(request.owner))
        return heldConnection(connection);
    if (auto *child = dynamic_cast<VxChildWindow *>(request.owner))
        return heldConnection(child->childConnection());
    return nullptr;
}

// A new object gives "TYPE - 新規". Otherwise the result is "TYPE - OWNER.NAME @ " followed by the
// connect string, or nothing after "@ " when there is no connection.
QString definitionCaption(const QString &type, const QString &owner, const QString &name,
                          const VxConnection *connection)
{
    if (name.isEmpty())
        return type + QStringLiteral(" - 新規");
    return type + QStringLiteral(" - ") + owner + QLatin1Char('.') + name + QStringLiteral(" @ ") +
           (connection ? connection->connectString() : QString());
}

TvxDefinitionForm::TvxDefinitionForm(QWidget *owner, const QString &name,
                                     const QString &objectOwner)
    : TvxForm(owner), m_name(name), m_owner(objectOwner)
{
}

QString TvxDefinitionForm::objectOwner() const
{
    return ownerOrUser(m_owner);
}

// An empty captionType leaves the title to TvxForm.
void TvxDefinitionForm::updateCaption()
{
    const QString type = captionType();
    if (type.isEmpty())
        TvxForm::updateCaption();
    else
        setWindowTitle(definitionCaption(type, objectOwner(), m_name, connection()));
}

// The Owner box is read only for a new object and only when it holds non-blank text. Otherwise the
// stored owner is used.
QString TvxDefinitionForm::enteredOwner() const
{
    const auto *schema = findChild<TvxComboBox *>(QStringLiteral("cmbSchema"));
    if (isNewObject() && schema && !schema->text().trimmed().isEmpty())
        return schema->text().trimmed();
    return ownerOrUser(m_owner);
}

// The Name box is read only for a new object. An existing object keeps its stored name.
QString TvxDefinitionForm::enteredName() const
{
    const auto *name = findChild<QLineEdit *>(QStringLiteral("txtName"));
    return isNewObject() && name ? name->text().trimmed() : m_name;
}

// An empty name means a new object. The first page is selected with signals blocked so that
// pageChanging, which reloads, does not run before it is connected.
void TvxDefinitionForm::finishDefinition(QTabWidget *pages, int page)
{
    setNewObject(m_name.isEmpty());
    finishCreate();
    m_pages = pages;
    m_page = page;
    if (pages) {
        {
            const QSignalBlocker block(pages);
            pages->setCurrentIndex(page);
        }
        connect(pages, &QTabWidget::currentChanged, this, &TvxDefinitionForm::pageChanging);
    }
}

// While m_filling is set, changes made by loading do not mark the form modified. The actions are
// refreshed either way.
void TvxDefinitionForm::markModified()
{
    if (!m_filling)
        setModified(true);
    updateActions();
}

// Edits count only when they happen on the page that is currently selected.
void TvxDefinitionForm::sourceEdited(int sourcePage)
{
    if (m_page == sourcePage)
        markModified();
}

void TvxDefinitionForm::Reload(QObject *)
{
    if (isModified() && !confirmDiscard())
        return;
    reloadDefinition();
}

// Nothing happens for a new object or without services. `drop` builds the statement from the
// options after the user has ticked them.
void TvxDefinitionForm::dropObject(const std::function<QString(const QList<TvxCheckItem> &)> &drop,
                                   QList<TvxCheckItem> options)
{
    VxConnection *c = connection();
    if (isNewObject() || !c || !c->services())
        return;
    // The object on a line of its own: which one goes must be plain before it goes.
    const QString question = QStringLiteral("オブジェクトを削除しますか？\n") + objectOwner() +
                             QLatin1Char('.') + m_name;
    const int answer = options.isEmpty()
                           ? MsgBox(question, VxMb::DestructiveQuestion)
                           : CheckMsgBox(question, VxMb::DestructiveQuestion, options);
    if (answer != VxMb::IdYes)
        return;
    c->services()->ExecStatement(drop(options));
    MsgBox(QStringLiteral("オブジェクトが削除されました。"), VxMb::IconInformation);
    // The flag is cleared before closeForm, so the form closes as unmodified.
    setModified(false);
    closeForm();
}

// When leaving is refused, the old tab is restored with signals blocked, so this slot does not run
// again. When it is accepted, m_page is updated before reloadDefinition, so the reload sees the
// new page.
void TvxDefinitionForm::pageChanging(int index)
{
    if (index == m_page || !m_pages)
        return;
    if (!mayLeavePage(m_pages)) {
        {
            const QSignalBlocker block(m_pages);
            m_pages->setCurrentIndex(m_page);
        }
        updateActions();
        pageSwitched();
        return;
    }
    m_page = index;
    updateActions();
    pageSwitched();
    RunReported([this] { reloadDefinition(); });
}

// Only the first issue is reported. In a grid the cell is selected when a row is given, with a
// negative column clamped to 0. definitionFault then ends the action.
void TvxDefinitionForm::reportIssues(const TvxDefinitionIssues &issues)
{
    if (issues.isEmpty())
        return;
    const TvxDefinitionIssue &issue = issues.first();
    QWidget *focus = findChild<QWidget *>(issue.field);
    if (auto *grid = qobject_cast<QTableWidget *>(focus); grid && issue.row >= 0)
        grid->setCurrentCell(issue.row, qMax(0, issue.column));
    definitionFault(issue.text, focus);
}

// Returns nullopt to go on, or the end reached early. A blank script is Unchanged, shown with an
// information or warning icon according to unchangedInfo. A cancelled preview or a missing
// connection is Cancelled. The "before" copy uses the old owner and name when the plan renames the
// object.
std::optional<TvxDefinitionForm::CompileEnd> TvxDefinitionForm::beginCompile(CompilePlan &plan)
{
    if (plan.script.join(QString()).trimmed().isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"),
               plan.unchangedInfo ? VxMb::IconInformation : VxMb::IconWarning);
        return CompileEnd::Unchanged;
    }
    if (plan.preview && !TfrmDDLPreview::Preview(plan.script, plan.owner, plan.name))
        return CompileEnd::Cancelled;
    if (plan.previewed)
        plan.previewed(plan);
    VxConnection *c = connection();
    if (!c || !c->services())
        return CompileEnd::Cancelled;
    if (!isNewObject())
        saveSourceCopy(false, plan.beforeOwner.isEmpty() ? plan.owner : plan.beforeOwner,
                       plan.beforeName.isEmpty() ? plan.name : plan.beforeName);
    return std::nullopt;
}

// The result is handed out even on failure. The "after" source copy is saved only when the
// execution succeeded.
TvxDefinitionForm::CompileEnd TvxDefinitionForm::runCompile(CompilePlan &plan, TvxDDLResult *result)
{
    if (const std::optional<CompileEnd> end = beginCompile(plan))
        return *end;
    TfrmDDLExec::WaitForExecution();
    const TvxDDLResult run = TfrmDDLExec::Execute(connection(), plan.script, plan.mustSucceed);
    if (result)
        *result = run;
    if (!run.ok())
        return CompileEnd::Failed;
    saveSourceCopy(true, plan.owner, plan.name);
    return CompileEnd::Done;
}

// `listErrors` is called unconditionally and must be set. It returns true when compile errors
// exist, which gives Failed. `ran` is optional and runs after the script.
TvxDefinitionForm::CompileEnd
TvxDefinitionForm::runStoredCompile(CompilePlan &plan, const std::function<void()> &ran,
                                    const std::function<bool()> &listErrors)
{
    if (const std::optional<CompileEnd> end = beginCompile(plan))
        return *end;
    connection()->services()->ExecScript(plan.script, false);
    if (ran)
        ran();
    if (listErrors()) {
        MsgBox(QStringLiteral("コンパイルエラーが発生しました。"), VxMb::IconWarning);
        return CompileEnd::Failed;
    }
    MsgBox(QStringLiteral("コンパイルは正常に終了しました。"), VxMb::IconInformation);
    saveSourceCopy(true, plan.owner, plan.name);
    return CompileEnd::Done;
}

TvxDefinitionForm::CompileEnd TvxDefinitionForm::compileAndReload(CompilePlan &plan,
                                                                  TvxDDLResult *result)
{
    // Done adopts the plan's owner and name. Done and Unchanged both reload the definition, while
    // Failed and Cancelled leave the form as it is.
    const CompileEnd end = runCompile(plan, result);
    if (end == CompileEnd::Done) {
        m_name = plan.name;
        m_owner = plan.owner;
    }
    if (end == CompileEnd::Done || end == CompileEnd::Unchanged) {
        setNewObject(false);
        reloadDefinition();
    }
    return end;
}

void TvxDefinitionForm::saveSourceCopy(bool after, const QString &owner, const QString &name)
{
    // Without a connection no copy is saved.
    if (VxConnection *c = connection())
        SourceCopy::save(*c, typeCode(), owner, name, after, this);
}

void printDefinitionText(QWidget *window, const QString &title, const QStringList &lines)
{
    TvxWindowRequest r;
    r.owner = window;
    // One section whose title equals the window title, holding the lines.
    r.args = {
        {QStringLiteral("title"), title},
        {QStringLiteral("sections"), QVariantList{QVariantMap{{QStringLiteral("title"), title},
                                                              {QStringLiteral("lines"), lines}}}}};
    RunReported([&] { TvxWindowFactories::instance().create(QStringLiteral("TfrmPrint"), r); });
}

void connectDefinitionPrint(QWidget *window, QToolButton *button, QTabWidget *pages,
                            QWidget *sourcePage, std::function<QString()> title,
                            std::function<QStringList()> lines)
{
    // The button is enabled only on the source page and only when a "TfrmPrint" factory is
    // registered. The call below sets the starting state.
    const auto update = [=] {
        button->setEnabled(pages->currentWidget() == sourcePage &&
                           TvxWindowFactories::instance().hasFactory(QStringLiteral("TfrmPrint")));
    };
    QObject::connect(pages, &QTabWidget::currentChanged, button, update);
    update();
    QObject::connect(button, &QToolButton::clicked, window, [=] {
        // Only the source page prints; any other page prints nothing.
        if (pages->currentWidget() == sourcePage)
            printDefinitionText(window, title(), lines());
    });
}
