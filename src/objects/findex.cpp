/*
 * Builds and runs the index definition window. It lays out the table or cluster choice, the kind,
 * the unique and bitmap flags, a key-column picker or expression text, and a storage frame, and
 * fills them from TvxIndexModel. Control values flow back into the model's working definition
 * through pullDefinition. TvxIndexDDL turns that definition, the storage clause and the options
 * from ddlOptions into DROP, CREATE or ALTER statements. m_filling is held while controls are
 * filled by code, so the kind and table handlers ignore the resulting signals. The source page is
 * regenerated whenever the definition is reloaded while it is shown.
 */
#include "objects/findex.h"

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
#include "frames/fstorage.h"
#include "frames/keycolumns.h"
#include "objects/defwindow.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmIndex::TfrmIndex(QWidget *owner, VxConnection *connection, const QString &tableName,
                     const QString &name, const QString &objectOwner, int openMode)
    : TvxDefinitionForm(owner, name, objectOwner), m_tableName(tableName)
{
    setupForm("frmIndex", connection, VxType::Index, kPlacementKey);
    buildControls();
    // Only an existing index can open on the source page; a new one (empty name) starts on the
    // definition page whatever openMode says, and its source tab is hidden in ChangedIsNew.
    finishDefinition(pagObject, !name.isEmpty() && openMode == 1 ? 1 : 0);
    // Loading comes last because it reads the controls buildControls created and may regenerate
    // the source page chosen just above.
    loadDefinition();
}

QString TfrmIndex::captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection)
{
    return definitionCaption(QStringLiteral("INDEX"), owner, name, connection);
}

QWidget *TfrmIndex::open(const TvxWindowRequest &request)
{
    const auto [connection, owner] = openRequest<TfrmIndex>(request);
    // A request without a "tableName" argument yields an empty string, which loadDefinition hands
    // to startNew for a new index.
    const QString table = request.args.value(QStringLiteral("tableName")).toString();
    return new TfrmIndex(request.owner, connection, table, request.objectName, owner,
                         request.openMode);
}

void TfrmIndex::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Assigning to the TvxDefinitionChrome base fills its members, tolCmd among them, which the
    // next lines rely on.
    static_cast<TvxDefinitionChrome &>(*this) = buildDefinitionChrome(this, root);
    btnStorage = definitionStorageButton(tolCmd);
    btnPrint = definitionToolButton(tolCmd, "btnPrint", QStringLiteral("印刷(&P)"));
    for (QToolButton *b : {btnStorage, btnPrint})
        tolCmd->addWidget(b);

    pagObject = new QTabWidget(this);
    pagObject->setObjectName(QStringLiteral("pagObject"));
    root->addWidget(pagObject, 1);

    tabDefine = new QWidget;
    tabDefine->setObjectName(QStringLiteral("tabDefine"));
    auto *dv = new QVBoxLayout(tabDefine);
    auto *top = new QHBoxLayout;
    lblTable = new QLabel(QStringLiteral("テーブル"), tabDefine);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    top->addWidget(lblTable);
    cmbTableOwner = new TvxComboBox(tabDefine);
    cmbTableOwner->setObjectName(QStringLiteral("cmbTableOwner"));
    cmbTableOwner->setEditable(true);
    cmbTableOwner->setForceUpper(true);
    top->addWidget(cmbTableOwner, 1);
    cmbTableName = new TvxComboBox(tabDefine);
    cmbTableName->setObjectName(QStringLiteral("cmbTableName"));
    cmbTableName->setEditable(true);
    cmbTableName->setForceUpper(true);
    top->addWidget(cmbTableName, 2);
    top->addWidget(new QLabel(QStringLiteral("タイプ"), tabDefine));
    cmbIndexType = new TvxComboBox(tabDefine);
    cmbIndexType->setObjectName(QStringLiteral("cmbIndexType"));
    cmbIndexType->addItems({QStringLiteral("テーブル索引"), QStringLiteral("クラスタ索引"),
                            QStringLiteral("ファンクション索引")});
    top->addWidget(cmbIndexType, 1);
    chkUnique = new TvxCheckBox(QStringLiteral("重複不可"), tabDefine);
    chkUnique->setObjectName(QStringLiteral("chkUnique"));
    top->addWidget(chkUnique);
    chkBitmap = new TvxCheckBox(QStringLiteral("ビットマップ"), tabDefine);
    chkBitmap->setObjectName(QStringLiteral("chkBitmap"));
    top->addWidget(chkBitmap);
    dv->addLayout(top);

    // The splitter stacks the kind-specific page over the storage frame, whose visibility follows
    // btnStorage.
    auto *split = new QSplitter(Qt::Vertical, tabDefine);
    pagKind = new QStackedWidget(split);
    pagKind->setObjectName(QStringLiteral("pagKind"));
    tabNormal = new QWidget;
    tabNormal->setObjectName(QStringLiteral("tabNormal"));
    auto *cols = new QHBoxLayout(tabNormal);
    pnlKeyColumns = new TvxKeyColumnPicker(tabNormal, false);
    cols->addWidget(pnlKeyColumns);
    lstIdxCol = pnlKeyColumns->lstIdxCol;
    lstTabCol = pnlKeyColumns->lstTabCol;
    btnIns = pnlKeyColumns->btnIns;
    btnDel = pnlKeyColumns->btnDel;
    tabCluster = new QWidget;
    tabCluster->setObjectName(QStringLiteral("tabCluster"));
    tabFunc = new QWidget;
    tabFunc->setObjectName(QStringLiteral("tabFunc"));
    auto *fv = new QVBoxLayout(tabFunc);
    txtFunc = new QPlainTextEdit(tabFunc);
    txtFunc->setObjectName(QStringLiteral("txtFunc"));
    txtFunc->setLineWrapMode(QPlainTextEdit::NoWrap);
    fv->addWidget(txtFunc);
    tabDomain = new QWidget;
    tabDomain->setObjectName(QStringLiteral("tabDomain"));
    // Page order matches the cmbIndexType items (table, cluster, function), so a kind's index
    // selects its page; tabDomain is a fourth page with no matching item.
    for (QWidget *w : {tabNormal, tabCluster, tabFunc, tabDomain})
        pagKind->addWidget(w);
    fraStorage = new TfraStorage(split);
    fraStorage->setObjectName(QStringLiteral("fraStorage"));
    split->addWidget(pagKind);
    split->addWidget(fraStorage);
    dv->addWidget(split, 1);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));

    txtSource = addDefinitionSourcePage(pagObject, &tabSource);
    connectDefinitionPrint(
        this, btnPrint, pagObject, tabSource,
        [this] { return objectOwner() + QLatin1Char('.') + m_name; },
        [this] { return txtSource->toPlainText().split(QLatin1Char('\n')); });

    // The frame starts out matching the button's initial state; the toggled handler keeps the two
    // in step afterwards.
    fraStorage->setVisible(btnStorage->isChecked());
    connect(btnStorage, &QToolButton::toggled, this, [this](bool on) {
        fraStorage->setVisible(on);
        // On the source page the script depends on btnStorage through ddlOptions().showStorage, so
        // an unmodified definition is reloaded to regenerate it; with edits pending, the reload is
        // skipped so they are not lost.
        if (m_page == 1 && !isModified())
            RunReported([this] { loadDefinition(); });
    });
    connectDefinitionChrome(this, *this, [this] { Delete(); });
    connect(cmbIndexType, &QComboBox::currentIndexChanged, this, [this](int kind) {
        if (!m_filling)
            kindChanged(kind);
    });
    // Unique and bitmap exclude each other.
    connect(chkUnique, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking the other box emits its toggled(false), which only marks the window modified,
        // so the pair cannot keep flipping each other.
        if (on)
            chkBitmap->setChecked(false);
        markModified();
    });
    connect(chkBitmap, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkUnique->setChecked(false);
        markModified();
    });
    for (TvxComboBox *box : {cmbTableOwner, cmbTableName}) {
        // Leaving or picking in either table combo calls tableLeft, which does nothing unless the
        // owner.table pair actually changed.
        connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                [this] { RunReported([this] { tableLeft(); }); });
        connect(box, &QComboBox::activated, this, [this] { RunReported([this] { tableLeft(); }); });
        connect(box, &QComboBox::editTextChanged, this, &TfrmIndex::markModified);
    }
    // Picking an owner also refills the table list with that owner's clusters when the kind is
    // cluster (index 1) and with tables otherwise. It is connected after the tableLeft handler, so
    // it runs second.
    connect(cmbTableOwner, &QComboBox::activated, this, [this] {
        VxConnection *c = connection();
        if (!c || !c->services())
            return;
        QStringList tables;
        c->services()->GetObjectNameList(tables, cmbTableOwner->text(),
                                         cmbIndexType->currentIndex() == 1
                                             ? QStringLiteral("CLUSTER")
                                             : QStringLiteral("TABLE"));
        const QString current = cmbTableName->text();
        // The blocker keeps clear, addItems and setText from emitting editTextChanged, so
        // refilling the list does not mark the window modified; the typed table name is then put
        // back.
        const QSignalBlocker block(cmbTableName);
        cmbTableName->clear();
        cmbTableName->addItems(tables);
        cmbTableName->setText(current);
    });
    connect(pnlKeyColumns, &TvxKeyColumnPicker::changed, this, &TfrmIndex::markModified);
    connect(txtFunc, &QPlainTextEdit::textChanged, this, &TfrmIndex::markModified);
    connect(txtSource, &QPlainTextEdit::textChanged, this, [this] { sourceEdited(1); });
    connect(txtName, &QLineEdit::textEdited, this, &TfrmIndex::markModified);
    connect(fraStorage, &TfraStorage::changed, this, &TfrmIndex::markModified);
}

void TfrmIndex::ChangedIsNew()
{
    // Nothing is updated while the chrome's name panel does not exist yet.
    if (!pnlName)
        return;
    pnlName->setEnabled(isNewObject());
    // Tab 1 is the source page. For a new index it stays hidden, the name panel is editable and
    // Delete is disabled.
    pagObject->setTabVisible(1, !isNewObject());
    btnDelete->setEnabled(!isNewObject());
    updateCaption();
    if (isNewObject())
        txtName->setFocus();
}

void TfrmIndex::kindChanged(int kind)
{
    // The label is tested before it is overwritten below, so it still reflects the previous kind.
    // The table name is cleared when switching to or from cluster: 0→1 clears through kind, 1→2
    // through the label, and 0→2 keeps the name.
    if (kind == int(TvxIndexKind::Cluster) || lblTable->text() == QLatin1String("クラスタ"))
        cmbTableName->setText(QString());
    lblTable->setText(kind == int(TvxIndexKind::Cluster) ? QStringLiteral("クラスタ")
                                                         : QStringLiteral("テーブル"));
    // Clamped to 0..2, so only the table, cluster and function pages are reachable from here.
    pagKind->setCurrentIndex(qBound(0, kind, 2));
    markModified();
}

void TfrmIndex::loadTableColumns()
{
    VxConnection *c = connection();
    // The picker is emptied first, so a skipped lookup leaves no stale columns.
    pnlKeyColumns->clear();
    const QString owner = cmbTableOwner->text().trimmed(), table = cmbTableName->text().trimmed();
    // Recorded even when owner or table is empty; owner SCOTT and table EMP give "SCOTT.EMP",
    // which tableLeft compares against.
    m_columnsFor = owner + QLatin1Char('.') + table;
    if (!c || owner.isEmpty() || table.isEmpty())
        return;
    pnlKeyColumns->setTableColumns(TvxIndexModel::tableColumns(*c, owner, table));
}

void TfrmIndex::tableLeft()
{
    const QString owner = cmbTableOwner->text().trimmed(), table = cmbTableName->text().trimmed();
    // Skipped while filling, with an incomplete name, or when the same table is left again, so
    // revisiting the combo does not throw away chosen key columns that loadTableColumns would
    // clear.
    if (m_filling || owner.isEmpty() || table.isEmpty() ||
        owner + QLatin1Char('.') + table == m_columnsFor)
        return;
    loadTableColumns();
    // The storage frame follows the new table and reloads its partitions; loadDefinition sets the
    // table source without reloading partitions.
    fraStorage->setTableSource(owner, table);
    fraStorage->LoadTablePartitions();
    markModified();
}

TvxIndexDDLOptions TfrmIndex::ddlOptions() const
{
    TvxIndexDDLOptions o;
    o.showStorage = btnStorage->isChecked();
    o.sourceShown = m_page == 1;
    o.isNew = isNewObject();
    // Reads the working definition, so callers run pullDefinition first, as regenerateSource and
    // compileScript do.
    const TvxIndexDefinition &w = m_model.working();
    o.prefix = ownerPrefix(w.owner);
    o.tablePrefix = ownerPrefix(w.tableOwner, w.owner);
    return o;
}

void TfrmIndex::loadDefinition()
{
    VxConnection *c = connection();
    if (!c)
        return;
    m_model.setServer(c->serverVersion(), c->isDba());
    // From here to the end, control setters emit signals that the kind and table handlers ignore
    // because m_filling is set.
    m_filling = true;
    StorageContext ctx;
    ctx.objectType = VxType::Index;
    ctx.serverVersion = c->serverVersion();
    ctx.isNew = isNewObject();
    ctx.lowerCaseNames = lowerCaseNames();
    fraStorage->setContext(ctx);
    fraStorage->setConnection(c);
    fraStorage->SetObject(objectOwner(), m_name);
    if (isNewObject()) {
        m_model.startNew(objectOwner(), objectOwner(), m_tableName);
    } else {
        if (!m_model.load(*c, objectOwner(), m_name, fraStorage->clause())) {
            m_filling = false;
            MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
            Abort();
        }
        fraStorage->push();
        // A clause marked disabled leaves the whole storage frame read-only.
        if (fraStorage->clause().isDisabled())
            fraStorage->setEnabled(false);
    }
    // The user list is fetched only on the first load, while the schema combo is still empty, and
    // fills both the index schema and the table owner combos.
    if (cmbSchema->count() == 0 && c->services()) {
        QStringList users;
        c->services()->GetUserList(users, false);
        cmbSchema->addItems(users);
        cmbTableOwner->addItems(users);
    }
    const TvxIndexDefinition &d = m_model.snapshot();
    cmbSchema->setText(d.owner);
    txtName->setText(m_name);
    cmbIndexType->setCurrentIndex(int(d.kind));
    chkUnique->setChecked(d.unique);
    chkBitmap->setChecked(d.bitmap);
    lblTable->setText(d.kind == TvxIndexKind::Cluster ? QStringLiteral("クラスタ")
                                                      : QStringLiteral("テーブル"));
    pagKind->setCurrentIndex(int(d.kind));
    cmbTableOwner->setText(d.tableOwner);
    cmbTableName->setText(d.tableName);
    // Columns are loaded before setKeyColumns because loadTableColumns empties the picker. It also
    // sets m_columnsFor, so a later tableLeft on the same table does nothing.
    loadTableColumns();
    fraStorage->setTableSource(d.tableOwner, d.tableName);
    pnlKeyColumns->setKeyColumns(d.columns);
    txtFunc->setPlainText(d.expressions.join(QLatin1Char('\n')));
    // Baselines are taken after every control is filled, then the source is regenerated, and
    // setModified(false) comes last so nothing done during the fill leaves the window modified.
    recordBaselines(this);
    fraStorage->SaveBaseline();
    if (m_page == 1)
        regenerateSource();
    m_filling = false;
    setModified(false);
}

void TfrmIndex::pullDefinition()
{
    TvxIndexDefinition &w = m_model.working();
    // For an existing index, the owner and name come from the opened object, not from the edit
    // fields.
    w.owner = isNewObject() ? cmbSchema->text().trimmed() : objectOwner();
    w.name = isNewObject() ? txtName->text().trimmed() : m_name;
    w.kind = TvxIndexKind(qBound(0, cmbIndexType->currentIndex(), 2));
    w.unique = chkUnique->isChecked();
    w.bitmap = chkBitmap->isChecked();
    w.tableOwner = cmbTableOwner->text().trimmed();
    w.tableName = cmbTableName->text().trimmed();
    w.columns = pnlKeyColumns->keyColumns();
    w.expressions = txtFunc->toPlainText().split(QLatin1Char('\n'));
    // QString::split on empty text gives one empty string ("" → [""]), so the list is cleared
    // explicitly to mean no expressions.
    if (txtFunc->toPlainText().isEmpty())
        w.expressions.clear();
}

void TfrmIndex::regenerateSource()
{
    pullDefinition();
    QStringList lines;
    TvxIndexDDL(m_model, fraStorage->clause(), ddlOptions()).GetCreateScript(lines);
    // The previous flag is saved and restored rather than cleared, because loadDefinition calls
    // this while already filling and must stay in fill mode afterwards.
    const bool filling = m_filling;
    m_filling = true;
    txtSource->setPlainText(lines.join(QLatin1Char('\n')));
    m_filling = filling;
}

QStringList TfrmIndex::compileScript()
{
    pullDefinition();
    const TvxIndexDDL ddl(m_model, fraStorage->clause(), ddlOptions());
    QStringList script;
    const bool recreate = ddl.NeedsRecreate();
    // An existing index that needs re-creating is dropped first; a new index never gets a DROP.
    if (!isNewObject() && recreate)
        ddl.GetDropStatement(script);
    // On the source page, the edited text is run as written, after the DROP if one was added;
    // otherwise the generated CREATE or ALTER statements follow.
    if (m_page == 1)
        script << txtSource->toPlainText().split(QLatin1Char('\n'));
    else if (recreate)
        ddl.GetCreateScript(script);
    else
        ddl.GetAlterScript(script);
    return script;
}

void TfrmIndex::Compile(QObject *)
{
    // Input still pending in the focused control is committed before the controls are read.
    CommitFocusedInput();
    pullDefinition();
    // The issue check is told whether the definition page is active. The storage frame is
    // validated only on that page, where its values feed the script.
    reportIssues(m_model.issues(m_page == 0));
    if (m_page == 0)
        fraStorage->ValidateStorage();
    const TvxIndexDefinition &w = m_model.working();
    CompilePlan plan;
    plan.owner = w.owner;
    plan.name = w.name;
    plan.script = compileScript();
    compileAndReload(plan);
}

void TfrmIndex::Delete()
{
    // The check items passed to the builder are ignored; the statement only quotes the owner and
    // the loaded name.
    dropObject([this](const QList<TvxCheckItem> &) {
        return QStringLiteral("DROP INDEX ") + QuoteName(objectOwner()) + QLatin1Char('.') +
               QuoteName(m_name);
    });
}
