/*
 * The trigger definition window's behaviour: it builds the controls, fills them from a trigger
 * read through TvxTrigger or from a template for a new one, and turns them back into a
 * TvxTriggerDef for the script and the compile. The constructor's order matters: the chrome and
 * controls first, then the page choice, then the error list's placement, then loadTrigger.
 * m_filling is raised around every fill the code does itself and restored with std::exchange, so a
 * nested fill keeps the outer value. m_page picks the editor and splitter in use. m_bodyOffset
 * ties the server's error lines to the source page's lines.
 */
#include "objects/ftrigger.h"

#include "app/vxerror.h"
#include "app/vxsub.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "frames/fddlpreview.h"
#include "frames/ffldlist.h"
#include "frames/sqlcompletion.h"
#include "objects/defwindow.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTrigger::TfrmTrigger(QWidget *owner, VxConnection *connection, const QString &tableName,
                         int openMode, const QString &name, const QString &objectOwner)
    : TvxDefinitionForm(owner, name, objectOwner), m_newTable(tableName)
{
    setupForm("frmTrigger", connection, VxType::Trigger, kPlacementKey);
    buildControls();
    // A new trigger always opens on the definition page, whatever openMode says. For example, an
    // empty name with openMode 1 still gives page 0.
    finishDefinition(pagObject, name.isEmpty() || openMode != 1 ? 0 : 1);
    // Puts the error list into the splitter of the chosen page, which may differ from the splitter
    // buildControls placed it in.
    placeErrorList();
    loadTrigger();
}

QString TfrmTrigger::captionFor(const QString &owner, const QString &name,
                                const VxConnection *connection)
{
    return definitionCaption(QStringLiteral("TRIGGER"), owner, name, connection);
}

QWidget *TfrmTrigger::open(const TvxWindowRequest &request)
{
    const auto [connection, owner] = openRequest<TfrmTrigger>(request);
    auto *w = new TfrmTrigger(request.owner, connection,
                              request.args.value(QStringLiteral("tableName")).toString(),
                              request.openMode, request.objectName, owner);
    // The table owner is applied only to a new trigger whose table belongs to someone other than
    // the trigger's owner. Otherwise loadTrigger already defaults it to the trigger's owner.
    const QString tableOwner = request.args.value(QStringLiteral("tableOwner")).toString();
    // This runs after the constructor's loadTrigger has filled the controls, so setNewTableOwner
    // has to overwrite the owner combo itself.
    if (request.objectName.isEmpty() && !tableOwner.isEmpty() && tableOwner != owner)
        w->setNewTableOwner(tableOwner);
    return w;
}

QString TfrmTrigger::objectOwner() const
{
    // The owner comes from what is entered in the window, so both the script and the DROP use the
    // owner shown there.
    return enteredOwner();
}

void TfrmTrigger::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Fills the inherited chrome members (name panel, schema combo, toolbar buttons) that later
    // code such as ChangedIsNew and updateActions relies on.
    static_cast<TvxDefinitionChrome &>(*this) = buildDefinitionChrome(this, root);

    pagObject = new QTabWidget(this);
    pagObject->setObjectName(QStringLiteral("pagObject"));
    root->addWidget(pagObject, 1);

    tabDefine = new QWidget;
    tabDefine->setObjectName(QStringLiteral("tabDefine"));
    auto *dv = new QVBoxLayout(tabDefine);
    grpHead = new QGroupBox(QStringLiteral("起動条件"), tabDefine);
    grpHead->setObjectName(QStringLiteral("grpHead"));
    auto *grid = new QGridLayout(grpHead);
    auto label = [this](const QString &text) { return new QLabel(text, grpHead); };
    auto strEdit = [this](const char *name) {
        auto *e = new TvxStrEdit(grpHead);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // Owner and table combos are editable and upper-case the typed text, so typed names compare
    // equal to the dictionary's names.
    auto combo = [this](const char *name) {
        auto *c = new TvxComboBox(grpHead);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setForceUpper(true);
        c->setInsertPolicy(QComboBox::InsertAlphabetically);
        return c;
    };
    auto check = [this](const char *name, const QString &text) {
        auto *c = new TvxCheckBox(text, grpHead);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto radio = [this](const char *name, const QString &text) {
        auto *r = new TvxRadioButton(text, grpHead);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    cmbTableOwner = combo("cmbTableOwner");
    cmbTableName = combo("cmbTableName");
    grid->addWidget(label(QStringLiteral("スキーマ")), 0, 0);
    grid->addWidget(cmbTableOwner, 0, 1);
    grid->addWidget(label(QStringLiteral("テーブル")), 0, 2);
    grid->addWidget(cmbTableName, 0, 3, 1, 3);
    rdoBefore = radio("rdoBefore", QStringLiteral("前"));
    rdoAfter = radio("rdoAfter", QStringLiteral("後"));
    rdoInstead = radio("rdoInstead", QStringLiteral("代替"));
    // Starts with BEFORE checked, so one timing is always selected before any load.
    rdoBefore->setChecked(true);
    auto *timing = new QHBoxLayout;
    timing->addWidget(rdoBefore);
    timing->addWidget(rdoAfter);
    timing->addWidget(rdoInstead);
    timing->addStretch(1);
    grid->addWidget(label(QStringLiteral("タイミング")), 1, 0);
    grid->addLayout(timing, 1, 1);
    chkInsert = check("chkInsert", QStringLiteral("INSERT"));
    chkDelete = check("chkDelete", QStringLiteral("DELETE"));
    chkUpdate = check("chkUpdate", QStringLiteral("UPDATE"));
    auto *events = new QHBoxLayout;
    events->addWidget(chkInsert);
    events->addWidget(chkDelete);
    events->addWidget(chkUpdate);
    events->addStretch(1);
    grid->addLayout(events, 1, 2, 1, 2);
    txtUpdCol = strEdit("txtUpdCol");
    txtUpdCol->setForceUpper(true);
    btnField = definitionToolButton(grpHead, "btnField", QStringLiteral("項目一覧"));
    grid->addWidget(label(QStringLiteral("変更列")), 2, 0);
    grid->addWidget(txtUpdCol, 2, 1, 1, 4);
    grid->addWidget(btnField, 2, 5);
    chkRow = check("chkRow", QStringLiteral("行トリガー"));
    grid->addWidget(chkRow, 3, 0);
    txtOld = strEdit("txtOld");
    txtNew = strEdit("txtNew");
    txtOld->setForceUpper(true);
    txtNew->setForceUpper(true);
    auto *names = new QHBoxLayout;
    names->addWidget(label(QStringLiteral("　相関名")));
    names->addWidget(label(QStringLiteral("旧")));
    names->addWidget(txtOld);
    names->addWidget(label(QStringLiteral("新")));
    names->addWidget(txtNew);
    grid->addLayout(names, 3, 1, 1, 3);
    txtWhen = strEdit("txtWhen");
    QLabel *whenLabel = label(QStringLiteral("　制限"));
    whenLabel->setObjectName(QStringLiteral("lblWhen"));
    grid->addWidget(whenLabel, 4, 0);
    grid->addWidget(txtWhen, 4, 1, 1, 5);
    grid->setColumnStretch(3, 1);
    dv->addWidget(grpHead);
    m_defineSplit = new QSplitter(Qt::Vertical, tabDefine);
    txtBody = new TvxEditor(m_defineSplit);
    txtBody->setObjectName(QStringLiteral("txtBody"));
    // The completion source is looked up on each use and is null while there is no connection.
    attachCompletion(txtBody, [this]() -> DbConnection * {
        return connection() ? connection()->services() : nullptr;
    });
    m_defineSplit->addWidget(txtBody);
    dv->addWidget(m_defineSplit, 1);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));

    tabSource = new QWidget;
    tabSource->setObjectName(QStringLiteral("tabSource"));
    auto *sv = new QVBoxLayout(tabSource);
    m_sourceSplit = new QSplitter(Qt::Vertical, tabSource);
    txtSource = new TvxEditor(m_sourceSplit);
    txtSource->setObjectName(QStringLiteral("txtSource"));
    attachCompletion(txtSource, [this]() -> DbConnection * {
        return connection() ? connection()->services() : nullptr;
    });
    m_sourceSplit->addWidget(txtSource);
    sv->addWidget(m_sourceSplit);
    pagObject->addTab(tabSource, QStringLiteral("ソース"));

    // lstError starts in the definition splitter. A widget can have only one parent, so
    // placeErrorList moves it into the splitter of whichever page is shown.
    lstError = new QListWidget(m_defineSplit);
    lstError->setObjectName(QStringLiteral("lstError"));
    m_defineSplit->addWidget(lstError);

    connectDefinitionChrome(this, *this, [this] { deleteTrigger(); });
    for (TvxStrEdit *e : {txtName, txtUpdCol, txtOld, txtNew, txtWhen})
        connect(e, &QLineEdit::textEdited, this, &TfrmTrigger::markModified);
    for (TvxComboBox *c : {cmbSchema, cmbTableOwner, cmbTableName})
        connect(c, &QComboBox::currentTextChanged, this, &TfrmTrigger::markModified);
    for (TvxRadioButton *r : {rdoBefore, rdoAfter, rdoInstead})
        connect(r, &QAbstractButton::toggled, this, &TfrmTrigger::markModified);
    // The check boxes change which fields apply, so enabling is refreshed before the change is
    // marked.
    for (TvxCheckBox *c : {chkInsert, chkDelete, chkUpdate, chkRow})
        connect(c, &QAbstractButton::toggled, this, [this] {
            updateEnabled();
            markModified();
        });
    // toggled fires both on checking and unchecking INSTEAD OF, so the list switches between views
    // and tables either way.
    connect(rdoInstead, &QAbstractButton::toggled, this,
            [this] { RunReported([this] { fillTableList(); }); });
    connect(cmbTableOwner->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { RunReported([this] { fillTableList(); }); });
    connect(txtBody, &QsciScintilla::textChanged, this, [this] {
        // Body edits count as changes only while the definition page is shown.
        if (m_page == 0)
            markModified();
    });
    connect(txtSource, &QsciScintilla::textChanged, this, [this] { sourceEdited(1); });
    connect(lstError, &QListWidget::itemDoubleClicked, this, &TfrmTrigger::gotoError);
    connect(btnField, &QToolButton::clicked, this,
            [this] { RunReported([this] { chooseUpdateColumns(); }); });
    updateEnabled();
}

void TfrmTrigger::ChangedIsNew()
{
    // Does nothing until buildControls has created the chrome.
    if (!pnlName)
        return;
    pnlName->setEnabled(isNewObject());
    // The source tab is hidden while the trigger does not exist yet, and the name can be edited
    // only then.
    pagObject->setTabVisible(1, !isNewObject());
    updateCaption();
    updateActions();
    if (isNewObject())
        txtName->setFocus();
}

void TfrmTrigger::updateActions()
{
    if (!btnCompile)
        return;
    // On the source page Compile stays available without edits, so the shown source can be run
    // again as it is.
    btnCompile->setEnabled(isModified() || m_page == 1);
    btnRollback->setEnabled(isModified());
    btnDelete->setEnabled(!isNewObject());
}

void TfrmTrigger::updateEnabled()
{
    // Update columns apply only to an UPDATE event, and WHEN only to a row trigger. This matches
    // definition(), which drops the WHEN text otherwise.
    const bool update = chkUpdate->isChecked();
    txtUpdCol->setEnabled(update);
    btnField->setEnabled(update);
    txtWhen->setEnabled(chkRow->isChecked());
    if (auto *l = grpHead->findChild<QLabel *>(QStringLiteral("lblWhen")))
        l->setEnabled(chkRow->isChecked());
}

void TfrmTrigger::fillTableList()
{
    VxConnection *c = connection();
    // Without a connection or its services the list is left as it was.
    if (!c || !c->services())
        return;
    QStringList names;
    c->services()->GetObjectNameList(names, cmbTableOwner->text().trimmed(),
                                     rdoInstead->isChecked() ? QStringLiteral("VIEW")
                                                             : QStringLiteral("TABLE"));
    // Clearing the combo would lose the typed table name, so the text is saved and put back around
    // the refill.
    const bool filling = std::exchange(m_filling, true);
    const QString text = cmbTableName->text();
    cmbTableName->clear();
    cmbTableName->addItems(names);
    cmbTableName->setText(text);
    m_filling = filling;
}

void TfrmTrigger::fillControls(const TvxTriggerDef &d)
{
    cmbSchema->setText(d.owner);
    txtName->setText(d.name);
    cmbTableOwner->setText(d.tableOwner);
    cmbTableName->setText(d.tableName);
    rdoBefore->setChecked(d.timing == TvxTriggerTiming::Before);
    rdoAfter->setChecked(d.timing == TvxTriggerTiming::After);
    rdoInstead->setChecked(d.timing == TvxTriggerTiming::InsteadOf);
    chkInsert->setChecked(d.onInsert);
    chkDelete->setChecked(d.onDelete);
    chkUpdate->setChecked(d.onUpdate);
    txtUpdCol->setText(d.updateColumns);
    chkRow->setChecked(d.rowTrigger);
    txtOld->setText(d.oldName);
    txtNew->setText(d.newName);
    txtWhen->setText(d.whenClause);
    txtBody->setText(d.body);
    // Empties the undo buffer, so undo cannot go back past the loaded body.
    txtBody->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    txtBody->setCaret(0, 0);
    updateEnabled();
}

void TfrmTrigger::loadTrigger()
{
    VxConnection *c = connection();
    if (!c)
        return;
    // Resets the body offset until a script is generated again.
    m_bodyOffset = 0;
    // m_filling stays raised until the whole load, including the combo lists, has finished.
    m_filling = true;
    if (isNewObject()) {
        TvxTriggerDef d;
        d.owner = objectOwner();
        d.tableOwner = m_newTableOwner.isEmpty() ? objectOwner() : m_newTableOwner;
        d.tableName = m_newTable;
        // The template body for a new trigger. The name field is cleared after fillControls so the
        // user must enter one.
        d.body = QStringLiteral("BEGIN\r\n  NULL;\r\nEND;");
        fillControls(d);
        txtName->clear();
    } else {
        TvxTriggerDef d;
        if (!TvxTrigger::load(*c, objectOwner(), m_name, d)) {
            // m_filling is dropped before the message box and Abort.
            m_filling = false;
            MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
            Abort();
        }
        fillControls(d);
    }
    {
        // Both owner combos get the user list, and their texts are saved and restored so the
        // loaded owners survive the clear.
        QStringList users;
        if (c->services())
            c->services()->GetUserList(users, false);
        const QString owner = cmbTableOwner->text();
        cmbTableOwner->clear();
        cmbTableOwner->addItems(users);
        cmbTableOwner->setText(owner);
        const QString schema = cmbSchema->text();
        cmbSchema->clear();
        cmbSchema->addItems(users);
        cmbSchema->setText(schema);
        // Loaded last, because it reads the owner and the timing set above.
        fillTableList();
    }
    // The filled state becomes the baseline that later edits are compared with.
    recordBaselines(this);
    if (m_page == 1)
        regenerateSource();
    m_filling = false;
    // Only an existing trigger can have errors kept by the server. A new one just has the list
    // placed.
    if (!isNewObject())
        loadErrors();
    else
        placeErrorList();
    // Cleared at the end, after every fill above has run.
    setModified(false);
    updateActions();
}

TvxTriggerDef TfrmTrigger::definition() const
{
    TvxTriggerDef d;
    d.owner = objectOwner();
    d.name = enteredName();
    d.tableOwner = cmbTableOwner->text().trimmed();
    d.tableName = cmbTableName->text().trimmed();
    // INSTEAD OF wins over AFTER, and anything else is BEFORE.
    d.timing = rdoInstead->isChecked() ? TvxTriggerTiming::InsteadOf
               : rdoAfter->isChecked() ? TvxTriggerTiming::After
                                       : TvxTriggerTiming::Before;
    d.onInsert = chkInsert->isChecked();
    d.onDelete = chkDelete->isChecked();
    d.onUpdate = chkUpdate->isChecked();
    d.updateColumns = txtUpdCol->text().trimmed();
    d.rowTrigger = chkRow->isChecked();
    d.oldName = txtOld->text().trimmed();
    d.newName = txtNew->text().trimmed();
    d.whenClause = chkRow->isChecked() ? txtWhen->text().trimmed() : QString();
    // The body is taken untrimmed, so its lines stay aligned with the server's error lines.
    d.body = txtBody->text();
    return d;
}

void TfrmTrigger::regenerateSource()
{
    const TvxTriggerDef d = definition();
    QStringList lines;
    // GetTriggerScript returns the count of header lines before the body. Its new flag holds only
    // while no CREATE of this new trigger has reached the server.
    m_bodyOffset =
        TvxTrigger::GetTriggerScript(d, isNewObject() && !m_created, ownerPrefix(d.owner, d.owner),
                                     ownerPrefix(d.tableOwner, d.owner), lines);
    const bool filling = std::exchange(m_filling, true);
    txtSource->setTextLines(lines);
    txtSource->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    txtSource->setCaret(0, 0);
    m_filling = filling;
}

void TfrmTrigger::setNewTableOwner(const QString &owner)
{
    // Kept even for an existing trigger, though only a new one has its controls changed.
    m_newTableOwner = owner;
    if (!isNewObject())
        return;
    const bool filling = std::exchange(m_filling, true);
    cmbTableOwner->setText(owner);
    // The preset owner becomes the baseline, so it does not count as a user's change.
    cmbTableOwner->recordBaseline();
    m_filling = filling;
    RunReported([this] { fillTableList(); });
}

void TfrmTrigger::chooseUpdateColumns()
{
    // The picker starts with the columns already named in txtUpdCol.
    QStringList columns = TvxTrigger::splitColumns(txtUpdCol->text());
    if (TfrmFieldList::Execute(this, connection(), cmbTableOwner->text().trimmed(),
                               cmbTableName->text().trimmed(), columns))
        pickUpdateColumns(columns);
}

void TfrmTrigger::pickUpdateColumns(const QStringList &picked)
{
    // An empty pick, or one naming the same columns, changes nothing.
    if (picked.isEmpty() || picked == TvxTrigger::splitColumns(txtUpdCol->text()))
        return;
    const QString text = TvxTrigger::joinPickedColumns(picked);
    // The joined text is compared too, so only a real change of the text marks the window
    // modified.
    if (text == txtUpdCol->text())
        return;
    txtUpdCol->setText(text);
    markModified();
}

TvxEditor *TfrmTrigger::currentEditor() const
{
    return m_page == 1 ? txtSource : txtBody;
}

void TfrmTrigger::placeErrorList()
{
    QSplitter *split = m_page == 1 ? m_sourceSplit : m_defineSplit;
    if (lstError->parentWidget() != split)
        split->addWidget(lstError);
    // Before layout the splitter has no height, so 400 is used. For example, a height of 600 with
    // three errors gives sizes {300, 300}, and an empty list gives {600, 0}.
    const int total = split->height() > 0 ? split->height() : 400;
    // Half of the page for a list with errors, nothing for an empty one.
    const int list = lstError->count() > 0 ? total / 2 : 0;
    split->setSizes({total - list, list});
}

bool TfrmTrigger::loadErrors()
{
    lstError->clear();
    VxConnection *c = connection();
    if (c)
        lstError->addItems(TvxTrigger::readErrors(*c, objectOwner(), enteredName()));
    placeErrorList();
    // The result tells the compile whether errors remain.
    return lstError->count() > 0;
}

void TfrmTrigger::gotoError(QListWidgetItem *item)
{
    if (!item)
        return;
    TvxEditor *editor = currentEditor();
    // The body editor holds the body alone: its lines are the server's lines. The source
    // holds the header before it.
    const int offset = editor == txtSource ? m_bodyOffset : 0;
    TvxTrigger::TvxTextPlace place;
    if (!TvxTrigger::errorPlace(item->text(), offset, editor->lines(), place))
        return;
    QString line = editor->text(place.line);
    // Strips the line end, so the caret column is clamped to the visible text. For example,
    // "END;\r\n" allows at most column 4.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    editor->setCaret(place.line, qMin(place.column, int(line.size())));
    editor->setFocus();
}

void TfrmTrigger::Compile(QObject *)
{
    // Commits the input with focus first, so an edit still in progress is part of the definition.
    CommitFocusedInput();
    const TvxTriggerDef d = definition();
    // Issues are checked with the definition-page rules only when that page is shown.
    reportIssues(TvxTrigger::issues(d, m_page == 0));
    CompilePlan plan;
    plan.owner = d.owner;
    plan.name = d.name;
    plan.preview = m_page == 0;
    // On the definition page the script is generated and previewed. On the source page the
    // editor's lines run as they are.
    if (m_page == 0)
        m_bodyOffset = TvxTrigger::GetTriggerScript(
            d, isNewObject() && !m_created, ownerPrefix(d.owner, d.owner),
            ownerPrefix(d.tableOwner, d.owner), plan.script);
    else
        plan.script = txtSource->textLines();
    const CompileEnd end = runStoredCompile(
        plan,
        [this] {
            // A new trigger's CREATE reached the server, so the next script must replace it rather
            // than create it.
            if (isNewObject())
                m_created = true;
        },
        [this] { return loadErrors(); });
    // With an Unchanged end the window reloads as an existing trigger but keeps its owner and
    // name.
    if (end == CompileEnd::Unchanged) {
        setNewObject(false);
        loadTrigger();
    }
    if (end != CompileEnd::Done)
        return;
    // After a successful compile the entered owner and name become the window's object.
    m_owner = d.owner;
    m_name = d.name;
    m_created = false;
    setNewObject(false);
    loadTrigger();
}

void TfrmTrigger::deleteTrigger()
{
    dropObject([this](const QList<TvxCheckItem> &) {
        // Drops the trigger by the loaded name, not the one typed in txtName, with both parts
        // quoted by QuoteName.
        return QStringLiteral("DROP TRIGGER ") + QuoteName(objectOwner()) + QLatin1Char('.') +
               QuoteName(m_name);
    });
}
