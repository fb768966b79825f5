/*
 * Edits one table constraint (check, unique key, primary key or foreign key). The constructor
 * builds the controls, then loadDefinition reads the constraint, or defaults for a new one, into
 * them while m_filling is set, so no control change counts as an edit, and then records the
 * baselines. The type combo switches a stacked page. One panel holding the key-column picker and
 * the storage frame moves between the unique and primary pages, and the foreign page maps the
 * referenced key's columns to the table's columns in a grid. pullDefinition gathers the controls
 * into a definition based on the loaded snapshot, compileScript turns it into a script, and
 * Compile runs that script through the base compile flow. m_columnsFor and m_refKeyFor remember
 * what was last loaded, so leaving the same table or key again runs no query.
 */
#include "objects/fconst.h"

#include "app/vxerror.h"
#include "app/vxsub.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/indexdef.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "frames/fstorage.h"
#include "frames/keycolumns.h"
#include "objects/defwindow.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxgrid.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Constraint type codes in the order of the cmbConstType items and of the pagType pages, so one
// index serves the combo, the page and the code.
const char *const kTypeCodes[] = {"C", "U", "P", "R"};

// Index of a type code in kTypeCodes; for example "P" gives 2. Any unknown code falls back to 0
// (CHECK).
int typeIndexOf(const QString &code)
{
    for (int i = 0; i < 4; ++i)
        if (code == QLatin1String(kTypeCodes[i]))
            return i;
    return 0;
}

// Unique and primary keys are the types that have key columns and a storage clause.
bool isKey(int type)
{
    return type == TfrmConst::TypeUnique || type == TfrmConst::TypePrimary;
}

} // namespace

// The order matters: the controls must exist before finishDefinition, and loadDefinition needs
// both the controls and the connection set by setupForm.
TfrmConst::TfrmConst(QWidget *owner, VxConnection *connection, const QString &tableName,
                     const QString &name, const QString &objectOwner)
    : TvxDefinitionForm(owner, name, objectOwner), m_tableName(tableName)
{
    setupForm("frmConst", connection, VxType::Constraint, kPlacementKey);
    buildControls();
    finishDefinition(nullptr, 0);
    loadDefinition();
}

// Static, so open can build the caption of a window before one exists. A new constraint has no
// owner, table or name in its caption.
QString TfrmConst::captionFor(const QString &owner, const QString &table, const QString &name,
                              const VxConnection *connection)
{
    if (name.isEmpty())
        return QStringLiteral("CONSTRAINT - 新規");
    return QStringLiteral("CONSTRAINT - ") + owner + QLatin1Char('.') + table + QLatin1Char('.') +
           name + QStringLiteral(" @ ") + (connection ? connection->connectString() : QString());
}

// The table comes from the request's "tableName" argument and is used as the default table for a
// new constraint.
QWidget *TfrmConst::open(const TvxWindowRequest &request)
{
    VxConnection *connection = requestConnection(request);
    const QString owner = requestOwner(request, connection);
    QString table = request.args.value(QStringLiteral("tableName")).toString();
    // The table is looked up only for a named constraint. If no row is found (or there is no
    // connection), no single-window check is made and a new window opens.
    if (!request.objectName.isEmpty() && connection) {
        // The caption names the table, which an open request may not know.
        const QList<QStringList> rows = connection->queryRows(
            QStringLiteral("SELECT TABLE_NAME FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND "
                           "CONSTRAINT_NAME = :CONST"),
            {{QStringLiteral("OWNER"), owner}, {QStringLiteral("CONST"), request.objectName}});
        // ensureSingleWindow brings an open window with the same caption to the front and ends the
        // request with the silent abort, so the window is not created twice.
        if (!rows.isEmpty())
            ensureSingleWindow<TfrmConst>(
                captionFor(owner, rows.first().value(0), request.objectName, connection));
    }
    // The table name given may be empty. For an existing constraint the table shown comes from the
    // loaded definition.
    return new TfrmConst(request.owner, connection, table, request.objectName, owner);
}

// The loaded table takes precedence. m_tableName is only the table the window was opened with,
// which covers a new constraint.
void TfrmConst::updateCaption()
{
    setWindowTitle(captionFor(m_owner, m_snapshot.table.isEmpty() ? m_tableName : m_snapshot.table,
                              m_name, connection()));
}

// Only one column editor exists. typeChanged reparents it into whichever of the unique and primary
// pages is shown.
QWidget *TfrmConst::buildColumnEditor()
{
    pnlColumns = new QWidget;
    pnlColumns->setObjectName(QStringLiteral("pnlColumns"));
    auto *v = new QVBoxLayout(pnlColumns);
    v->setContentsMargins(0, 0, 0, 0);
    // The picker's lists and buttons are copied into the form's own fields, so the rest of the
    // window can use them directly.
    pnlKeyColumns = new TvxKeyColumnPicker(pnlColumns, true);
    lstIdxCol = pnlKeyColumns->lstIdxCol;
    lstTabCol = pnlKeyColumns->lstTabCol;
    btnInsAll = pnlKeyColumns->btnInsAll;
    btnIns = pnlKeyColumns->btnIns;
    btnDel = pnlKeyColumns->btnDel;
    btnDelAll = pnlKeyColumns->btnDelAll;
    v->addWidget(pnlKeyColumns, 1);
    // The storage frame sits inside the moving panel, so it is shown only on the key pages.
    fraStorage = new TfraStorage(pnlColumns);
    fraStorage->setObjectName(QStringLiteral("fraStorage"));
    v->addWidget(fraStorage);
    return pnlColumns;
}

void TfrmConst::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The form is itself a TvxDefinitionChrome. This assignment copies the built tool bar and name
    // panel pointers into the form's own members, so it must come before the first use of tolCmd
    // below.
    static_cast<TvxDefinitionChrome &>(*this) = buildDefinitionChrome(this, root);
    btnStorage = definitionStorageButton(tolCmd);
    tolCmd->addWidget(btnStorage);

    pnlDefine = new QWidget(this);
    pnlDefine->setObjectName(QStringLiteral("pnlDefine"));
    auto *defRow = new QHBoxLayout(pnlDefine);
    defRow->setContentsMargins(4, 0, 4, 0);
    chkEnabled = new TvxCheckBox(QStringLiteral("有効"), pnlDefine);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkEnabled->setChecked(true);
    defRow->addWidget(chkEnabled);
    pnlObj = new QWidget(pnlDefine);
    pnlObj->setObjectName(QStringLiteral("pnlObj"));
    auto *objRow = new QHBoxLayout(pnlObj);
    objRow->setContentsMargins(0, 0, 0, 0);
    objRow->addWidget(new QLabel(QStringLiteral("テーブル"), pnlObj));
    cmbTableName = new TvxComboBox(pnlObj);
    cmbTableName->setObjectName(QStringLiteral("cmbTableName"));
    cmbTableName->setEditable(true);
    cmbTableName->setForceUpper(true);
    objRow->addWidget(cmbTableName, 2);
    objRow->addWidget(new QLabel(QStringLiteral("タイプ"), pnlObj));
    cmbConstType = new TvxComboBox(pnlObj);
    cmbConstType->setObjectName(QStringLiteral("cmbConstType"));
    cmbConstType->addItems({QStringLiteral("CHECK"), QStringLiteral("UNIQUE KEY"),
                            QStringLiteral("PRIMARY KEY"), QStringLiteral("FOREIGN KEY")});
    objRow->addWidget(cmbConstType, 1);
    defRow->addWidget(pnlObj, 1);
    root->addWidget(pnlDefine);

    // The pages are added below in kTypeCodes order, so a type index is also a page index.
    pagType = new QStackedWidget(this);
    pagType->setObjectName(QStringLiteral("pagType"));
    tabCheck = new QWidget;
    tabCheck->setObjectName(QStringLiteral("tabCheck"));
    auto *cv = new QVBoxLayout(tabCheck);
    txtCheck = new QPlainTextEdit(tabCheck);
    txtCheck->setObjectName(QStringLiteral("txtCheck"));
    cv->addWidget(txtCheck);
    tabUnique = new QWidget;
    tabUnique->setObjectName(QStringLiteral("tabUnique"));
    new QVBoxLayout(tabUnique);
    tabPrimary = new QWidget;
    tabPrimary->setObjectName(QStringLiteral("tabPrimary"));
    new QVBoxLayout(tabPrimary);
    // The column panel starts on the unique page; the primary page stays empty until typeChanged
    // moves the panel there.
    tabUnique->layout()->addWidget(buildColumnEditor());
    tabForeign = new QWidget;
    tabForeign->setObjectName(QStringLiteral("tabForeign"));
    auto *fg = new QGridLayout(tabForeign);
    fg->addWidget(new QLabel(QStringLiteral("スキーマ"), tabForeign), 0, 0);
    cmbRefSchema = new TvxComboBox(tabForeign);
    cmbRefSchema->setObjectName(QStringLiteral("cmbRefSchema"));
    fg->addWidget(new QLabel(QStringLiteral("テーブル"), tabForeign), 0, 2);
    cmbRefTable = new TvxComboBox(tabForeign);
    cmbRefTable->setObjectName(QStringLiteral("cmbRefTable"));
    fg->addWidget(new QLabel(QStringLiteral("インデックス"), tabForeign), 0, 4);
    cmbRefIndex = new TvxComboBox(tabForeign);
    cmbRefIndex->setObjectName(QStringLiteral("cmbRefIndex"));
    // Each combo goes into an odd grid column, after its label: 1, 3 and 5. The cascade box takes
    // column 6.
    int column = 1;
    for (TvxComboBox *box : {cmbRefSchema, cmbRefTable, cmbRefIndex}) {
        box->setEditable(true);
        box->setForceUpper(true);
        fg->addWidget(box, 0, column);
        column += 2;
    }
    chkCascade = new TvxCheckBox(QStringLiteral("DELETE CASCADE"), tabForeign);
    chkCascade->setObjectName(QStringLiteral("chkCascade"));
    chkCascade->setChecked(true);
    fg->addWidget(chkCascade, 0, 6);
    grdForeign = new TvxStringGrid(tabForeign);
    grdForeign->setObjectName(QStringLiteral("grdForeign"));
    grdForeign->setColumnCount(2);
    grdForeign->setColumnTitles({QStringLiteral("参照先項目名"), QStringLiteral("テーブル項目名")});
    // Referenced column names come from the referenced key and are not edited. The own column gets
    // its combo editor in loadTableColumns.
    grdForeign->setColumnEditor(0, TvxStringGrid::ReadOnlyCell);
    grdForeign->horizontalHeader()->setStretchLastSection(true);
    fg->addWidget(grdForeign, 1, 0, 1, 7);
    fg->setRowStretch(1, 1);
    for (QWidget *w : {tabCheck, tabUnique, tabPrimary, tabForeign})
        pagType->addWidget(w);
    root->addWidget(pagType, 1);

    // The storage frame starts in the state of the storage button and follows its toggling after
    // that.
    fraStorage->setVisible(btnStorage->isChecked());
    connect(btnStorage, &QToolButton::toggled, fraStorage, &QWidget::setVisible);
    connectDefinitionChrome(this, *this, [this] { Delete(); });
    // While loadDefinition sets the type, the handler is skipped, so loading does not reload lists
    // or mark an edit.
    connect(cmbConstType, &QComboBox::currentIndexChanged, this, [this](int type) {
        if (!m_filling)
            RunReported([this, type] { typeChanged(type, true); });
    });
    connect(chkEnabled, &QCheckBox::toggled, this, &TfrmConst::markModified);
    connect(chkCascade, &QCheckBox::toggled, this, &TfrmConst::markModified);
    connect(txtCheck, &QPlainTextEdit::textChanged, this, &TfrmConst::markModified);
    connect(txtName, &QLineEdit::textEdited, this, &TfrmConst::markModified);
    connect(fraStorage, &TfraStorage::changed, this, &TfrmConst::markModified);
    connect(pnlKeyColumns, &TvxKeyColumnPicker::changed, this, &TfrmConst::markModified);
    connect(lstTabCol, &QListWidget::itemClicked, this, &TfrmConst::markModified);
    connect(lstIdxCol, &QListWidget::itemClicked, this, &TfrmConst::markModified);
    // Both the end of typing and a list choice reload the columns; tableLeft skips a table that is
    // already loaded.
    connect(cmbTableName->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { RunReported([this] { tableLeft(); }); });
    connect(cmbTableName, &QComboBox::activated, this,
            [this] { RunReported([this] { tableLeft(); }); });
    // Each of the three reference combos may change the referenced key; referencedKeyChanged
    // compares owner.key with m_refKeyFor before querying.
    for (TvxComboBox *box : {cmbRefSchema, cmbRefTable, cmbRefIndex}) {
        connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                [this] { RunReported([this] { referencedKeyChanged(); }); });
        connect(box, &QComboBox::activated, this,
                [this] { RunReported([this] { referencedKeyChanged(); }); });
    }
    // Connected after the loop above, so on a table choice referencedKeyChanged also runs first
    // with the index as it was. That call does nothing when the key did not change.
    connect(cmbRefTable, &QComboBox::activated, this, [this] {
        // The keys of the chosen table are what a foreign key can refer to.
        VxConnection *c = connection();
        if (!c)
            return;
        QStringList keys;
        for (const QStringList &r : c->queryRows(
                 QStringLiteral("SELECT CONSTRAINT_NAME FROM ALL_CONSTRAINTS WHERE OWNER = "
                                ":OWNER AND TABLE_NAME = :NAME AND CONSTRAINT_TYPE IN ('P', 'U') "
                                "ORDER BY 1"),
                 {{QStringLiteral("OWNER"), cmbRefSchema->text()},
                  {QStringLiteral("NAME"), cmbRefTable->text()}}))
            keys << r.value(0);
        // Signals are blocked while the key list is refilled, so the clearing does not trigger
        // handlers. The single explicit call below then loads the new key.
        const QSignalBlocker block(cmbRefIndex);
        cmbRefIndex->clear();
        cmbRefIndex->addItems(keys);
        // The first key is preselected. With no key, the index is -1 and referencedKeyChanged
        // returns on the empty key.
        cmbRefIndex->setCurrentIndex(keys.isEmpty() ? -1 : 0);
        RunReported([this] { referencedKeyChanged(); });
    });
    connect(grdForeign, &QTableWidget::cellChanged, this, &TfrmConst::markModified);
}

// Every load and query path uses this, so a window without a connection ends its action through
// Abort instead of dereferencing null.
VxConnection *TfrmConst::requireConnection() const
{
    VxConnection *c = connection();
    if (!c)
        Abort();
    return c;
}

// pnlName is null until buildDefinitionChrome has run, so a call made before then does nothing.
void TfrmConst::ChangedIsNew()
{
    // Owner, name, table and type can change only for a new constraint; an existing one can be
    // deleted instead.
    if (!pnlName)
        return;
    pnlName->setEnabled(isNewObject());
    pnlObj->setEnabled(isNewObject());
    btnDelete->setEnabled(!isNewObject());
    updateCaption();
    if (isNewObject())
        txtName->setFocus();
}

// Loads the table's columns into the picker, the constraint's own key columns as its chosen list,
// and the table's columns as the choices for the foreign grid's own column.
void TfrmConst::loadTableColumns()
{
    pnlKeyColumns->clear();
    const QString table = cmbTableName->text().trimmed();
    // Recorded before the early return, so an empty or unreadable table is not queried again when
    // left a second time.
    m_columnsFor = table;
    VxConnection *c = connection();
    if (!c || table.isEmpty() || objectOwner().isEmpty())
        return;
    // The owner is the window's object owner; the table is assumed to belong to that owner.
    pnlKeyColumns->setTableColumns(TvxIndexModel::tableColumns(*c, objectOwner(), table));
    QStringList own;
    for (const QStringList &r :
         c->queryRows(TvxConstraintScript::constraintColumnSql(),
                      {{QStringLiteral("OWNER"), objectOwner()}, {QStringLiteral("NAME"), m_name}}))
        own << r.value(2);
    pnlKeyColumns->setKeyColumns(own);
    // The column editor is set again after every column load, so the foreign grid offers only the
    // current table's columns.
    grdForeign->setColumnEditor(1, TvxStringGrid::ComboEditor, pnlKeyColumns->tableColumns());
}

// Runs when the table combo is left or a table is chosen. The columns are reloaded only for a new,
// non-empty name, and the change counts as an edit.
void TfrmConst::tableLeft()
{
    const QString table = cmbTableName->text().trimmed();
    // For example, after loading table EMP, leaving the combo with "EMP " trimmed to EMP does
    // nothing.
    if (m_filling || table.isEmpty() || table == m_columnsFor)
        return;
    loadTableColumns();
    markModified();
}

// The reloadLists flag is false from loadDefinition, which has already loaded the columns, and
// true for a type the user chose.
void TfrmConst::typeChanged(int type, bool reloadLists)
{
    // The index is clamped to the four pages, so -1 from an empty combo shows the check page.
    pagType->setCurrentIndex(qBound(0, type, 3));
    if (isKey(type)) {
        QWidget *page = type == TypeUnique ? tabUnique : tabPrimary;
        // The single column panel is moved only when it is on the other key page.
        if (pnlColumns->parentWidget() != page)
            page->layout()->addWidget(pnlColumns);
        pnlColumns->show();
        if (reloadLists)
            loadTableColumns();
    }
    // Physical attributes apply only to keys. compileScript also passes the storage clause only
    // for a key type.
    btnStorage->setEnabled(isKey(type));
    markModified();
}

// Rows pair referenced[i] with own.value(i). For example, referenced {A, B} and own {X} give the
// rows (A, X) and (B, "").
void TfrmConst::fillForeignGrid(const QStringList &referenced, const QStringList &own)
{
    // The caller's m_filling is saved and restored, so the grid's cellChanged does not mark an
    // edit and a call made during loadDefinition leaves the flag set.
    const bool filling = m_filling;
    m_filling = true;
    grdForeign->setRowCount(0);
    for (int i = 0; i < referenced.size(); ++i)
        grdForeign->appendRow({referenced[i], own.value(i)});
    // With no referenced key, one blank row stays so the grid is not empty; its own cell is
    // read-only below.
    if (referenced.isEmpty())
        grdForeign->appendRow();
    // An own column is chosen only against a referenced one.
    for (int r = 0; r < grdForeign->rowCount(); ++r) {
        if (!grdForeign->item(r, 1))
            grdForeign->setItem(r, 1, new QTableWidgetItem);
        if (grdForeign->cell(r, 0).trimmed().isEmpty())
            grdForeign->item(r, 1)->setFlags(grdForeign->item(r, 1)->flags() & ~Qt::ItemIsEditable);
    }
    m_filling = filling;
}

// Loads the columns of the referenced key named by the schema and key combos into the foreign
// grid.
void TfrmConst::referencedKeyChanged()
{
    const QString schema = cmbRefSchema->text().trimmed(), key = cmbRefIndex->text().trimmed();
    // The same owner.key as last loaded is skipped. loadDefinition presets m_refKeyFor, so the
    // loaded mapping is not replaced.
    if (m_filling || schema.isEmpty() || key.isEmpty() ||
        schema + QLatin1Char('.') + key == m_refKeyFor)
        return;
    m_refKeyFor = schema + QLatin1Char('.') + key;
    VxConnection *c = requireConnection();
    QStringList referenced;
    for (const QStringList &r :
         c->queryRows(TvxConstraintScript::constraintColumnSql(),
                      {{QStringLiteral("OWNER"), schema}, {QStringLiteral("NAME"), key}})) {
        referenced << r.value(2);
        // Each row also names the key's table; it is written into cmbRefTable with signals
        // blocked, so no reference handler runs again.
        const QSignalBlocker block(cmbRefTable);
        cmbRefTable->setText(r.value(1));
    }
    // The mapping belonged to the former key: the own columns are chosen again.
    fillForeignGrid(referenced, {});
    markModified();
}

// Reads the window's object into every control and sets the window back to unmodified. It runs at
// construction and on Reload.
void TfrmConst::loadDefinition()
{
    VxConnection *c = requireConnection();
    // A fresh script object for each load; its definition is what compileScript later fills and
    // scripts.
    m_script = TvxConstraintScript(c->serverVersion(), c->isDba());
    m_script.setWriteStatus(true);
    m_filling = true;
    StorageContext ctx;
    ctx.objectType = VxType::Constraint;
    ctx.serverVersion = c->serverVersion();
    ctx.isNew = isNewObject();
    ctx.lowerCaseNames = lowerCaseNames();
    fraStorage->setContext(ctx);
    fraStorage->setConnection(c);
    fraStorage->SetObject(objectOwner(), m_name);
    TvxConstraintDefinition d;
    // A new constraint starts as an enabled CHECK on the requested table, with cascade on and the
    // reference owner set to the window's owner.
    if (isNewObject()) {
        d.owner = objectOwner();
        d.table = m_tableName;
        d.refOwner = objectOwner();
        d.kind = QStringLiteral("C");
        d.cascade = true;
    } else {
        // On a failed load, m_filling is cleared before the message, and Abort ends the action, so
        // the controls are not filled.
        if (!m_script.load(*c, objectOwner(), m_name, fraStorage->clause())) {
            m_filling = false;
            MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
            Abort();
        }
        // The storage frame takes up the clause that load filled. A clause marked disabled locks
        // the frame.
        fraStorage->push();
        if (fraStorage->clause().isDisabled())
            fraStorage->setEnabled(false);
        d = m_script.definition();
    }
    // m_snapshot is the definition as loaded. pullDefinition starts from it, and compileScript
    // compares against it to detect no change.
    m_snapshot = d;
    // The user and table lists are filled only on the first load and only when the connection has
    // services; a reload keeps them.
    if (cmbSchema->count() == 0 && c->services()) {
        QStringList users, tables;
        c->services()->GetUserList(users, false);
        cmbSchema->addItems(users);
        cmbRefSchema->addItems(users);
        c->services()->GetObjectNameList(tables, objectOwner(), QStringLiteral("TABLE"));
        cmbTableName->addItems(tables);
        cmbRefTable->addItems(tables);
    }
    cmbSchema->setText(d.owner);
    txtName->setText(m_name);
    chkEnabled->setChecked(d.enabled);
    cmbTableName->setText(d.table);
    const int type = typeIndexOf(d.kind);
    // Setting the type here is ignored by the type handler because m_filling is set; typeChanged
    // below applies it instead.
    cmbConstType->setCurrentIndex(type);
    txtCheck->setPlainText(d.check);
    cmbRefSchema->setText(d.refOwner);
    cmbRefTable->setText(d.refTable);
    cmbRefIndex->setText(d.refConstraint);
    // Marks the loaded reference as current, so the reference combos filled above do not reload
    // the grid.
    m_refKeyFor = d.refOwner + QLatin1Char('.') + d.refConstraint;
    chkCascade->setChecked(d.cascade);
    // The columns are loaded before the grid is filled, so the grid's own-column editor lists this
    // table's columns.
    loadTableColumns();
    if (type == TypeForeign)
        fillForeignGrid(d.refColumns, d.columns);
    else
        fillForeignGrid({}, {});
    // Moves the column panel and sets the storage button for the loaded type; its markModified
    // runs while m_filling is still set.
    typeChanged(type, false);
    recordBaselines(this);
    fraStorage->SaveBaseline();
    updateCaption();
    m_filling = false;
    // Modified is cleared last, after every control change made during the load.
    setModified(false);
}

// Fills d from the controls. Fields the window does not show keep their loaded values.
void TfrmConst::pullDefinition(TvxConstraintDefinition &d) const
{
    d = m_snapshot;
    // Owner and name come from the name panel only for a new constraint; an existing one keeps
    // what it was opened as.
    d.owner = isNewObject() ? cmbSchema->text().trimmed() : objectOwner();
    d.name = isNewObject() ? txtName->text().trimmed() : m_name;
    d.table = cmbTableName->text().trimmed();
    const int type = qBound(0, cmbConstType->currentIndex(), 3);
    d.kind = QLatin1String(kTypeCodes[type]);
    d.enabled = chkEnabled->isChecked();
    // Every type-specific field is cleared, then only the chosen type's fields are filled, so
    // fields left from another type never reach the script or the comparison with m_snapshot.
    d.check.clear();
    d.columns.clear();
    d.refOwner.clear();
    d.refTable.clear();
    d.refConstraint.clear();
    d.refColumns.clear();
    d.cascade = false;
    if (type == TypeCheck) {
        d.check = txtCheck->toPlainText();
    } else if (isKey(type)) {
        d.columns = pnlKeyColumns->keyColumns();
    } else {
        d.refOwner = cmbRefSchema->text().trimmed();
        d.refTable = cmbRefTable->text().trimmed();
        d.refConstraint = cmbRefIndex->text().trimmed();
        d.cascade = chkCascade->isChecked();
        // Rows without a referenced column are skipped, and each kept row adds one referenced and
        // one own column, so both lists keep the same length.
        for (int r = 0; r < grdForeign->rowCount(); ++r) {
            if (grdForeign->cell(r, 0).trimmed().isEmpty())
                continue;
            d.refColumns << grdForeign->cell(r, 0).trimmed();
            d.columns << grdForeign->cell(r, 1).trimmed();
        }
    }
}

// Builds the compile script. It returns an empty script for no change; when the change is not
// allowed, it sets *refused and also returns an empty script.
QStringList TfrmConst::compileScript(QString *refused)
{
    // The script object's own definition is filled, so GetScript below scripts exactly the
    // definition pulled here.
    TvxConstraintDefinition &d = m_script.definition();
    pullDefinition(d);
    TvxStorageClause &storage = fraStorage->clause();
    const bool key = d.kind == QLatin1String("U") || d.kind == QLatin1String("P");
    QStringList script;
    // Other tables' foreign keys forbid the drop (ORA-02273): a change of physical
    // attributes alone goes to the key's own index.
    if (!isNewObject() && m_snapshot.referenced && key && d == m_snapshot) {
        if (!storage.isModified() || !btnStorage->isChecked())
            return script;
        // A key that cannot be dropped can only have its index's physical attributes altered. That
        // needs an alterable storage change and a known index name; otherwise the change is
        // refused.
        if (!TvxIndexDDL::physicalAlterable(storage) || m_snapshot.indexName.isEmpty()) {
            if (refused)
                *refused = QStringLiteral(
                    "この制約は他のテーブルの外部キーから参照されているため、削除して再作成できませ"
                    "ん。"
                    "変更できるのはインデックスの領域情報（格納方法・空きリストグループ・"
                    "パーティションを除く）のみです。");
            return script;
        }
        TvxIndexDDL::physicalAlter(storage,
                                   QuoteName(m_snapshot.indexOwner) + QLatin1Char('.') +
                                       QuoteName(m_snapshot.indexName),
                                   script);
        return script;
    }
    // Any other change of an existing constraint drops it first and then adds it again.
    if (!isNewObject())
        m_script.GetDropStatement(script);
    // The storage clause goes into the script only for a key with the storage frame shown.
    const bool physical = key && (btnStorage->isChecked());
    m_script.GetScript(script, ownerPrefix(d.owner), ownerPrefix(d.refOwner, d.owner),
                       physical ? &storage : nullptr);
    return script;
}

// Validates the entered definition, builds the script and runs it through compileAndReload. If the
// add fails after the drop succeeded, the window is turned into a new constraint.
void TfrmConst::Compile(QObject *)
{
    CommitFocusedInput();
    TvxConstraintDefinition d;
    pullDefinition(d);
    // reportIssues ends the compile with the silent abort at the first owner or name issue, so
    // nothing below runs on an invalid name.
    reportIssues(TvxDefinitionCheck::identity(d.owner, d.name));
    if (d.kind == QLatin1String("U") || d.kind == QLatin1String("P"))
        fraStorage->ValidateStorage();
    QString refused;
    CompilePlan plan;
    plan.owner = d.owner;
    plan.name = d.name;
    plan.script = compileScript(&refused);
    // definitionFault does not return, so a refused change never reaches the preview.
    if (!refused.isEmpty())
        definitionFault(refused, fraStorage);
    // Nothing is added when the drop fails (as the preview leaves the script).
    bool dropFirst = false;
    // The check runs on the script as the preview leaves it, since the user may have removed the
    // drop. dropFirst is captured by reference, and this is valid because compileAndReload calls
    // the lambda before Compile returns.
    plan.previewed = [this, &dropFirst](CompilePlan &p) {
        dropFirst = !isNewObject() && !p.script.isEmpty() &&
                    p.script.first().contains(QLatin1String(" DROP CONSTRAINT "));
        if (dropFirst)
            p.mustSucceed = {0};
    };
    TvxDDLResult result;
    // With the drop as statement 0 marked must-succeed, a failed run that still counted a success
    // means the drop ran and a later statement failed.
    if (compileAndReload(plan, &result) == CompileEnd::Failed && dropFirst &&
        result.succeeded > 0) {
        // The old constraint is gone; the window now holds a new one to add.
        m_name = d.name;
        // The constraint no longer exists. As a modified new object, the window keeps the entered
        // definition, so compiling again adds it without a drop.
        setNewObject(true);
        setModified(true);
        MsgBox(QStringLiteral("制約 ") + d.name +
                   QStringLiteral(" は削除されましたが、追加に失敗しました。"
                                  "制約は存在しません。実行ログの文を修正して実行するか、"
                                  "定義を修正して再度作成して下さい。"),
               VxMb::IconError);
    }
}

// Without the user's agreement to discard the changes, nothing is reloaded.
void TfrmConst::Reload(QObject *)
{
    if (!confirmDiscard())
        return;
    loadDefinition();
}

// dropObject does nothing for a new constraint. It asks for confirmation, runs the statement and
// closes the window.
void TfrmConst::Delete()
{
    // The statement uses the table as loaded (m_snapshot.table), not the table combo, and it
    // ignores the check items because none are offered.
    dropObject([this](const QList<TvxCheckItem> &) {
        return QStringLiteral("ALTER TABLE ") + QuoteName(objectOwner()) + QLatin1Char('.') +
               QuoteName(m_snapshot.table) + QStringLiteral(" DROP CONSTRAINT ") +
               QuoteName(m_name);
    });
}
