/*
 * Implements the stored program source window. The constructor builds a toolbar, an owner and name
 * row, and a vertical splitter with the editor above the compile error list; for an existing unit
 * it then loads the stored text and its errors. Compile sends the editor lines through
 * runStoredCompile, and for a new unit it adopts the typed owner and name and reloads the stored
 * text before the error list is refreshed. The m_filling flag marks text written by the code
 * itself, so the editor's textChanged handler does not mark the window modified. For new units,
 * leaving the owner or name edit writes a template or rewrites the old owner or name in the text,
 * using m_textOwner and m_textName to know what the text was last written with.
 */
#include "objects/fsource.h"

#include "app/vxerror.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/sourcedef.h"
#include "frames/sqlcompletion.h"
#include "objects/defwindow.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSource::TfrmSource(QWidget *owner, VxConnection *connection, int typeCode, const QString &name,
                       const QString &objectOwner)
    : TvxDefinitionForm(owner, name, objectOwner)
{
    setupForm("frmSource", connection, typeCode, kPlacementKey);
    buildControls();
    finishDefinition(nullptr, 0);
    // An empty name is a new unit, so there is no stored text or error list to read yet.
    // updateActions runs in both cases, so the buttons match the window's new or loaded state.
    if (!name.isEmpty()) {
        loadSource();
        loadErrors();
    }
    updateActions();
}

QString TfrmSource::captionFor(int typeCode, const QString &owner, const QString &name,
                               const VxConnection *connection)
{
    return definitionCaption(TypeNameOf(typeCode), owner, name, connection);
}

QWidget *TfrmSource::open(const TvxWindowRequest &request)
{
    VxConnection *connection = requestConnection(request);
    const QString owner = requestOwner(request, connection);
    // Only named units are matched by caption. A new unit has no name to match, so each request
    // for one creates its own window.
    if (!request.objectName.isEmpty())
        ensureSingleWindow<TfrmSource>(
            captionFor(request.typeCode, owner, request.objectName, connection));
    return new TfrmSource(request.owner, connection, request.typeCode, request.objectName, owner);
}

void TfrmSource::updateCaption()
{
    setWindowTitle(captionFor(typeCode(), objectOwner(), m_name, connection()));
}

void TfrmSource::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    tolCmd = new QToolBar(this);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    btnCompile = definitionToolButton(tolCmd, "btnCompile", QStringLiteral("作成(&C)"));
    btnExec = definitionToolButton(tolCmd, "btnExec", QStringLiteral("実行(&E)"));
    btnExec->setToolTip(QStringLiteral("実行"));
    btnExec->setStatusTip(QStringLiteral("ストアドプログラムを実行します。"));
    btnRollback = definitionToolButton(tolCmd, "btnRollback", QStringLiteral("戻す(&R)"));
    btnDelete = definitionToolButton(tolCmd, "btnDelete", QStringLiteral("削除(&D)"));
    btnExit = definitionToolButton(tolCmd, "btnExit", QStringLiteral("終了(&X)"));
    btnGrant = definitionToolButton(tolCmd, "btnGrant", QStringLiteral("権限(&G)"));
    btnCross = definitionToolButton(tolCmd, "btnCross", QStringLiteral("クロスリファレンス(&F)"));
    btnPrint = definitionToolButton(tolCmd, "btnPrint", QStringLiteral("印刷(&P)"));
    for (QToolButton *b :
         {btnCompile, btnExec, btnRollback, btnDelete, btnExit, btnGrant, btnCross, btnPrint})
        tolCmd->addWidget(b);
    root->addWidget(tolCmd);

    pnlName = new QWidget(this);
    pnlName->setObjectName(QStringLiteral("pnlName"));
    auto *nameRow = new QHBoxLayout(pnlName);
    nameRow->setContentsMargins(4, 2, 4, 2);
    nameRow->addWidget(new QLabel(QStringLiteral("Owner"), pnlName));
    cmbSchema = new TvxComboBox(pnlName);
    cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    cmbSchema->setEditable(true);
    cmbSchema->setForceUpper(true);
    nameRow->addWidget(cmbSchema, 1);
    nameRow->addWidget(new QLabel(QStringLiteral("Name"), pnlName));
    txtName = new TvxStrEdit(pnlName);
    txtName->setObjectName(QStringLiteral("txtName"));
    // Names are forced to upper case except for Java sources, whose names keep the case as typed.
    txtName->setForceUpper(typeCode() != VxType::JavaSource);
    nameRow->addWidget(txtName, 2);
    root->addWidget(pnlName);

    spl1 = new QSplitter(Qt::Vertical, this);
    spl1->setObjectName(QStringLiteral("spl1"));
    spl1->setChildrenCollapsible(true);
    txtSource = new TvxEditor(spl1);
    txtSource->setObjectName(QStringLiteral("txtSource"));
    // The provider looks up the connection on each call, so it returns null once the connection or
    // its services are gone instead of keeping an old pointer.
    attachCompletion(txtSource, [this]() -> DbConnection * {
        return connection() ? connection()->services() : nullptr;
    });
    lstError = new QListWidget(spl1);
    lstError->setObjectName(QStringLiteral("lstError"));
    spl1->addWidget(txtSource);
    spl1->addWidget(lstError);
    // The sizes {1, 0} start with the error list collapsed. layoutErrors opens the list when
    // errors exist.
    spl1->setSizes({1, 0});
    root->addWidget(spl1, 1);

    cmbSchema->setEditText(objectOwner());
    txtName->setText(m_name);
    m_textOwner = objectOwner();
    m_textName = m_name;
    // Adding items to an empty editable combo selects the first item, which would replace the
    // owner set above. The owner is therefore written again, and the blocker keeps the refill from
    // reaching the owner handlers.
    if (VxConnection *c = connection(); c && c->services()) {
        QStringList users;
        RunReported([&] { c->services()->GetUserList(users, false); });
        const QSignalBlocker block(cmbSchema);
        cmbSchema->addItems(users);
        cmbSchema->setEditText(objectOwner());
    }
    // Baselines are taken after the fill, so the starting owner and name count as unchanged.
    cmbSchema->recordBaseline();
    txtName->recordBaseline();

    // The windows behind these come later.
    for (QToolButton *b : {btnGrant, btnCross})
        b->setEnabled(false);
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        printDefinitionText(this, m_textOwner + QLatin1Char('.') + m_textName,
                            txtSource->textLines());
    });

    connect(btnCompile, &QToolButton::clicked, this,
            [this] { RunReported([this] { Compile(btnCompile); }); });
    connect(btnRollback, &QToolButton::clicked, this,
            [this] { RunReported([this] { Reload(btnRollback); }); });
    connect(btnExec, &QToolButton::clicked, this, [this] { RunReported([this] { Exec(); }); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { RunReported([this] { Delete(); }); });
    connect(btnExit, &QToolButton::clicked, this, [this] { closeForm(); });
    // loadSource, ownerLeft and nameLeft set m_filling around their writes, so only typing in the
    // editor marks the window modified.
    connect(txtSource, &QsciScintilla::textChanged, this, [this] {
        if (m_filling)
            return;
        setModified(true);
        updateActions();
    });
    connect(lstError, &QListWidget::itemDoubleClicked, this, &TfrmSource::gotoError);
    connect(txtName, &QLineEdit::editingFinished, this, &TfrmSource::nameLeft);
    if (QLineEdit *edit = cmbSchema->lineEdit())
        connect(edit, &QLineEdit::editingFinished, this, &TfrmSource::ownerLeft);
    // The filter lets eventFilter send focus back to the name edit while a new unit has no name.
    txtSource->installEventFilter(this);
}

void TfrmSource::ChangedIsNew()
{
    // This guard returns when the controls have not been built yet.
    if (!pnlName)
        return;
    pnlName->setEnabled(isNewObject());
    updateCaption();
    if (isNewObject())
        txtName->setFocus();
    updateActions();
}

void TfrmSource::updateActions()
{
    if (!btnExec)
        return;
    // Exec needs an executable type, a saved and unmodified unit, an empty error list and a
    // registered TfrmExecProc factory. For example, an edited procedure must be compiled without
    // errors before it can be run.
    btnExec->setEnabled(SourceDef::isExecutableType(typeCode()) && !isNewObject() &&
                        !isModified() && lstError->count() == 0 &&
                        TvxWindowFactories::instance().hasFactory(QStringLiteral("TfrmExecProc")));
    btnRollback->setEnabled(isModified());
    btnDelete->setEnabled(!isNewObject());
}

void TfrmSource::loadSource()
{
    VxConnection *c = connection();
    if (!c)
        return;
    const QStringList stored = SourceDef::readStoredLines(*c, typeCode(), objectOwner(), m_name);
    // When nothing is read, the failure is reported and Abort is called, so the editor is not
    // filled from an empty result.
    if (stored.isEmpty()) {
        MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
        Abort();
    }
    const QStringList script = SourceDef::GetSourceScript(stored, typeCode(), objectOwner(), m_name,
                                                          ownerPrefix(objectOwner()));
    m_filling = true;
    txtSource->setTextLines(script);
    // Emptying the undo buffer stops undo from stepping back past the loaded text into an empty
    // editor.
    txtSource->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    txtSource->setCaret(0, 0);
    m_filling = false;
    setModified(false);
}

bool TfrmSource::loadErrors()
{
    lstError->clear();
    // New units have no stored errors, so the list stays empty for them.
    if (VxConnection *c = connection(); c && !isNewObject())
        lstError->addItems(
            SourceDef::errorItems(SourceDef::readErrors(*c, typeCode(), objectOwner(), m_name)));
    layoutErrors();
    updateActions();
    return lstError->count() > 0;
}

void TfrmSource::layoutErrors()
{
    if (!spl1)
        return;
    // The error list gets half of the height left after the toolbar and splitter handle. For
    // example, with a height of 600, a toolbar of 40 and a handle of 5, total is 555 and errors is
    // 277. The editor keeps the rest of the splitter, and qMax keeps it at 1 pixel or more.
    const int total = height() - tolCmd->sizeHint().height() - spl1->handleWidth();
    const int errors = lstError->count() > 0 ? total / 2 : 0;
    spl1->setSizes({qMax(1, spl1->height() - errors), errors});
}

void TfrmSource::resizeEvent(QResizeEvent *event)
{
    TvxForm::resizeEvent(event);
    // Without errors the list is held collapsed on every resize. With errors, the splitter keeps
    // the split it already has.
    if (lstError && lstError->count() == 0)
        spl1->setSizes({spl1->height(), 0});
}

void TfrmSource::gotoError(QListWidgetItem *item)
{
    if (!item)
        return;
    int line = 0, column = 0;
    SourceDef::errorPlace(item->text(), &line, &column);
    const int lines = txtSource->lines();
    if (line >= lines) {
        line = qMax(0, lines - 1);
        column = 0;
    }
    QString text = txtSource->text(line);
    // Trailing CR and LF characters are removed first, so the clamped column cannot land after the
    // line break.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    column = qMin(column, int(text.size()));
    txtSource->setCaret(line, column);
    txtSource->setFocus();
}

void TfrmSource::Compile(QObject *sender)
{
    (void)sender;
    VxConnection *c = connection();
    if (!c || !c->services())
        return;
    // Owner and name are read from the edit fields, not from m_name, so a new unit is compiled
    // under the name that was typed. Both are checked before the plan is built.
    const QString name = txtName->text().trimmed();
    const QString owner = cmbSchema->currentText().trimmed();
    reportIssues(TvxDefinitionCheck::identity(owner, name));
    CompilePlan plan;
    plan.owner = owner;
    plan.name = name;
    plan.beforeOwner = objectOwner();
    plan.beforeName = m_name;
    plan.preview = false;
    plan.script = txtSource->textLines();
    // The first callback applies only to a new unit. It adopts the typed name and owner, clears
    // the new flag and reloads the text as stored. The second callback refreshes the error list
    // and returns whether errors are listed. Only a Done result clears the modified flag.
    const CompileEnd end = runStoredCompile(
        plan,
        [this, &name, &owner] {
            if (isNewObject()) {
                m_name = name;
                m_owner = owner;
                setNewObject(false);
                loadSource();
            }
        },
        [this] { return loadErrors(); });
    if (end != CompileEnd::Done)
        return;
    setModified(false);
    updateActions();
}

void TfrmSource::Reload(QObject *sender)
{
    (void)sender;
    // A new unit has nothing stored to reload, so after the discard is confirmed only the button
    // states are updated.
    if (!confirmDiscard())
        return;
    if (!isNewObject()) {
        loadSource();
        loadErrors();
    }
    updateActions();
}

void TfrmSource::Exec()
{
    // The enabled check repeats the updateActions rules for direct calls. An EAbort raised while
    // the execution window is created is dropped without a message.
    if (!btnExec->isEnabled())
        return;
    TvxWindowRequest r;
    r.owner = ownerWindow() ? ownerWindow() : this;
    r.connection = connection();
    r.typeCode = typeCode();
    r.objectOwner = objectOwner();
    r.objectName = m_name;
    try {
        TvxWindowFactories::instance().create(QStringLiteral("TfrmExecProc"), r);
    } catch (const EAbort &) {
    }
}

void TfrmSource::Delete()
{
    QList<TvxCheckItem> options;
    // Only TYPE offers the FORCE option. For every other type the options list is empty, so the
    // drop statement always gets false.
    if (typeCode() == VxType::Type)
        options.append({QStringLiteral("FORCE オプション"), false});
    dropObject(
        [this](const QList<TvxCheckItem> &answers) {
            return SourceDef::dropStatement(typeCode(), objectOwner(), m_name,
                                            !answers.isEmpty() && answers.first().checked);
        },
        options);
}

void TfrmSource::ownerLeft()
{
    // Only new units are rewritten. With an empty editor and both fields filled, a template is
    // written and m_textName is recorded. Otherwise, when the owner changed since the text was
    // last written, the old owner is replaced. For example, SCOTT becomes HR in text written for
    // SCOTT.P1.
    if (!isNewObject())
        return;
    const QString owner = cmbSchema->currentText().trimmed();
    if (txtSource->text().trimmed().isEmpty()) {
        if (!owner.isEmpty() && !txtName->text().trimmed().isEmpty()) {
            m_filling = true;
            txtSource->setTextLines(
                SourceDef::templateLines(typeCode(), owner, txtName->text().trimmed()));
            m_filling = false;
            m_textName = txtName->text().trimmed();
        }
    } else if (owner != m_textOwner) {
        m_filling = true;
        txtSource->setTextLines(
            SourceDef::replaceOwner(txtSource->textLines(), typeCode(), m_textOwner, owner));
        m_filling = false;
    }
    m_textOwner = owner;
}

void TfrmSource::nameLeft()
{
    // This mirrors ownerLeft. With an empty editor a template is written once both fields are set;
    // otherwise a changed name replaces the one the text was last written with.
    if (!isNewObject())
        return;
    const QString name = txtName->text().trimmed();
    if (txtSource->text().trimmed().isEmpty()) {
        const QString owner = cmbSchema->currentText().trimmed();
        if (!name.isEmpty() && !owner.isEmpty()) {
            m_filling = true;
            txtSource->setTextLines(SourceDef::templateLines(typeCode(), owner, name));
            m_filling = false;
            m_textOwner = owner;
        }
    } else if (name != m_textName) {
        m_filling = true;
        txtSource->setTextLines(
            SourceDef::replaceName(txtSource->textLines(), typeCode(), m_textName, name));
        m_filling = false;
    }
    m_textName = name;
}

bool TfrmSource::eventFilter(QObject *watched, QEvent *event)
{
    // Focus in the editor of a new, unnamed unit goes back to the name field. Returning false
    // still lets the editor handle the event.
    if (watched == txtSource && event->type() == QEvent::FocusIn && isNewObject() &&
        txtName->text().trimmed().isEmpty()) {
        txtName->setFocus();
        return false;
    }
    return TvxForm::eventFilter(watched, event);
}
