/*
 * The table definition window shows a definition page (comment, column grid, a tree of
 * constraints, indexes and triggers, and a storage frame), a generated source page and a data
 * page, and it compiles the result. loadDefinition reads the table into m_model and fills the
 * controls from its snapshot; pullColumns copies the grid back into the model's working
 * definition, and TvxTableDDL turns that into a CREATE or ALTER script, or TvxTableRecreate runs a
 * drop-and-rebuild when an ALTER cannot express the change. m_page (0 definition, 1 source, 2
 * data) decides what compile, reload and the buttons do. m_filling is raised around programmatic
 * fills so that change handlers do not mark the window modified. The column grid always ends in
 * one blank entry row that is not part of the definition.
 */
#include "objects/ftable.h"

#include "app/vxerror.h"
#include "app/vxsub.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/sqllog.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/constscript.h"
#include "ddl/ddlwriters.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "frames/ffldlist.h"
#include "frames/fstorage.h"
#include "frames/fxlsexec.h"
#include "frames/rdata.h"
#include "frames/xlsreport.h"
#include "objects/defwindow.h"
#include "objects/tablerecreate.h"
#include "oracle/ociquery.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxgrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The model falls back to server version 90000 when there is no connection. Setup, controls, page
// choice and load must run in this order, because loadDefinition fills the controls that
// buildControls creates.
TfrmTable::TfrmTable(QWidget *owner, VxConnection *connection, const QString &name,
                     const QString &objectOwner, int openMode)
    : TvxDefinitionForm(owner, name, objectOwner),
      m_model(connection ? connection->serverVersion() : 90000)
{
    setupForm("frmTable", connection, VxType::Table, kPlacementKey);
    buildControls();
    // A new table always starts on the definition page, as does any openMode outside 0..2. For
    // example, openMode 2 on an existing table opens the data tab, which is index 2 after the
    // definition and source tabs.
    finishDefinition(pagObject, name.isEmpty() || openMode < 0 || openMode > 2 ? 0 : openMode);
    loadDefinition();
}

QString TfrmTable::captionFor(const QString &owner, const QString &name,
                              const VxConnection *connection)
{
    // The caption type is fixed to TABLE; the owner, name and connection are passed through to the
    // shared caption builder.
    return definitionCaption(QStringLiteral("TABLE"), owner, name, connection);
}

QWidget *TfrmTable::open(const TvxWindowRequest &request)
{
    // The report constructor: the definition report written without a window.
    const QString definition = request.args.value(QStringLiteral("xlsDefinition")).toString();
    // A non-empty "xlsDefinition" argument writes the definition report to the "xlsFile" path and
    // returns no window.
    if (!definition.isEmpty()) {
        VxConnection *c = requestConnection(request);
        writeObjectReport(*c, definition, VxType::Table, requestOwner(request, c),
                          request.objectName,
                          request.args.value(QStringLiteral("xlsFile")).toString());
        return nullptr;
    }
    // For a normal request, the connection and owner are resolved from the request before the
    // window is built.
    const auto [connection, owner] = openRequest<TfrmTable>(request);
    return new TfrmTable(request.owner, connection, request.objectName, owner, request.openMode);
}

void TfrmTable::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The chrome base is assigned first because the buttons below are created on its tolCmd
    // toolbar.
    static_cast<TvxDefinitionChrome &>(*this) = buildDefinitionChrome(this, root);
    btnStorage = definitionStorageButton(tolCmd);
    btnGrant = definitionToolButton(tolCmd, "btnGrant", QStringLiteral("権限(&G)"));
    btnCross = definitionToolButton(tolCmd, "btnCross", QStringLiteral("クロスリファレンス(&F)"));
    btnDataGenerate =
        definitionToolButton(tolCmd, "btnDataGenerate", QStringLiteral("データ生成ツール(&W)"));
    btnPrint = definitionToolButton(tolCmd, "btnPrint", QStringLiteral("印刷(&P)"));
    btnExcel = definitionToolButton(tolCmd, "btnExcel", QStringLiteral("Excel出力(&E)"));
    // The windows behind these come later.
    for (QToolButton *b : {btnGrant, btnCross, btnDataGenerate})
        b->setEnabled(false);
    // The Excel report runs only while the window still has a connection.
    connect(btnExcel, &QToolButton::clicked, this, [this] {
        if (VxConnection *c = connection())
            RunDefinitionReportDialog(*c, VxType::Table, objectOwner(), m_name, this);
    });
    for (QToolButton *b : {btnStorage, btnGrant, btnCross, btnDataGenerate, btnPrint, btnExcel})
        tolCmd->addWidget(b);

    pagObject = new QTabWidget(this);
    pagObject->setObjectName(QStringLiteral("pagObject"));
    root->addWidget(pagObject, 1);

    tabDefine = new QWidget;
    tabDefine->setObjectName(QStringLiteral("tabDefine"));
    auto *dv = new QVBoxLayout(tabDefine);
    auto *commentRow = new QHBoxLayout;
    commentRow->addWidget(new QLabel(QStringLiteral("コメント"), tabDefine));
    txtComment = new TvxStrEdit(tabDefine);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    commentRow->addWidget(txtComment, 1);
    btnColInsert = definitionToolButton(tabDefine, "btnColInsert", QStringLiteral("列の追加"));
    btnColDelete = definitionToolButton(tabDefine, "btnColDelete", QStringLiteral("列の削除"));
    commentRow->addWidget(btnColInsert);
    commentRow->addWidget(btnColDelete);
    dv->addLayout(commentRow);
    // The splitter stacks the column grid, the constraint tree and the storage frame from top to
    // bottom.
    auto *split = new QSplitter(Qt::Vertical, tabDefine);
    grdColumn = new TvxStringGrid(split);
    grdColumn->setObjectName(QStringLiteral("grdColumn"));
    grdColumn->setColumnCount(ColCount);
    grdColumn->setColumnTitles({QStringLiteral("項目名"), QStringLiteral("型"),
                                QStringLiteral("長さ"), QStringLiteral("必須"),
                                QStringLiteral("省略時値"), QStringLiteral("コメント")});
    grdColumn->horizontalHeader()->setStretchLastSection(true);
    // Column names are typed through the upper-case editor.
    grdColumn->setColumnEditor(ColName, TvxStringGrid::UpperEditor);
    // The required cell is a check box: toggled, never typed.
    grdColumn->setColumnEditor(ColRequired, TvxStringGrid::ReadOnlyCell);
    // The grid's key presses pass through eventFilter so that Space can toggle the required flag.
    grdColumn->installEventFilter(this);
    lstConst = new QTreeWidget(split);
    lstConst->setObjectName(QStringLiteral("lstConst"));
    lstConst->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("タイプ"),
                               QStringLiteral("パラメータ"), QStringLiteral("状態")});
    // The menu is built after lstConst exists, since it is parented to the tree and installs its
    // event filter on it.
    buildConstMenu();
    fraStorage = new TfraStorage(split);
    split->addWidget(grdColumn);
    split->addWidget(lstConst);
    split->addWidget(fraStorage);
    dv->addWidget(split, 1);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));

    // The source page becomes tab 1; ChangedIsNew and m_page rely on this index.
    txtSource = addDefinitionSourcePage(pagObject, &tabSource);
    connectDefinitionPrint(
        this, btnPrint, pagObject, tabSource,
        [this] { return objectOwner() + QLatin1Char('.') + m_name; },
        [this] { return txtSource->toPlainText().split(QLatin1Char('\n')); });

    // The data page is added after the source page so that it becomes tab 2.
    buildDataPage();

    fraStorage->setVisible(btnStorage->isChecked());
    connect(btnStorage, &QToolButton::toggled, this, [this](bool on) {
        fraStorage->setVisible(on);
        // The script on the source page depends on showStorage (see ddlOptions), so toggling
        // storage there regenerates it through a reload. This happens only when there are no edits
        // that a reload would lose.
        if (m_page == 1 && !isModified())
            RunReported([this] { loadDefinition(); });
    });
    connectDefinitionChrome(this, *this, [this] { Delete(); });
    connect(txtComment, &QLineEdit::textEdited, this, &TfrmTable::markModified);
    connect(txtSource, &QPlainTextEdit::textChanged, this, [this] { sourceEdited(1); });
    // Storage changes count as edits only outside fills, because loadDefinition pushes values into
    // the frame.
    connect(fraStorage, &TfraStorage::changed, this, [this] {
        if (!m_filling)
            markModified();
    });
    connect(grdColumn, &QTableWidget::cellChanged, this, &TfrmTable::gridEdited);
    connect(grdColumn, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == ColRequired)
            toggleRequired(row);
    });
    // With no current row, currentRow is -1 and the new row goes in at row 0. The new name cell
    // carries tag 0, whereas loaded rows carry their column's tag. m_filling keeps gridEdited from
    // treating the insert as typing.
    connect(btnColInsert, &QToolButton::clicked, this, [this] {
        const int row = qMax(0, grdColumn->currentRow());
        m_filling = true;
        grdColumn->insertRow(row);
        grdColumn->setItem(row, ColName, new QTableWidgetItem);
        grdColumn->item(row, ColName)->setData(Qt::UserRole, 0);
        updateCellRules(row);
        m_filling = false;
        markModified();
    });
    connect(btnColDelete, &QToolButton::clicked, this, [this] {
        const int row = grdColumn->currentRow();
        // Rejects "no current row" and the entry row. With three columns and the entry row,
        // rowCount is 4, so rows 0 to 2 can be deleted and row 3 cannot.
        if (row < 0 || row >= grdColumn->rowCount() - 1)
            return;
        grdColumn->removeRow(row);
        // The entry row stays blank when the caret lands on it.
        const int last = grdColumn->rowCount() - 1;
        if (grdColumn->currentRow() == last) {
            // Signals are blocked so that clearing the entry row does not reach gridEdited and
            // extend the grid again.
            const QSignalBlocker block(grdColumn);
            for (int c = 0; c < ColCount; ++c)
                grdColumn->setCell(last, c, QString());
            if (QTableWidgetItem *name = grdColumn->item(last, ColName))
                name->setData(Qt::UserRole, 0);
            updateCellRules(last);
        }
        markModified();
    });
}

// pnlName is null until the chrome is built, so earlier calls do nothing. A new table gets an
// editable name panel, hidden source and data tabs, and no Excel output.
void TfrmTable::ChangedIsNew()
{
    if (!pnlName)
        return;
    pnlName->setEnabled(isNewObject());
    pagObject->setTabVisible(1, !isNewObject());
    pagObject->setTabVisible(2, !isNewObject());
    btnExcel->setEnabled(!isNewObject());
    updateCaption();
    updateActions();
}

// Space toggles the required cell instead of starting an edit. In the tree, Return, Enter and
// Delete are always consumed, even when the matching action is disabled.
bool TfrmTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdColumn && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
        grdColumn->currentColumn() == ColRequired) {
        toggleRequired(grdColumn->currentRow());
        return true;
    }
    if (watched == lstConst && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (actConstOpen->isEnabled())
                actConstOpen->trigger();
            return true;
        }
        if (key == Qt::Key_Delete) {
            // The menu state is refreshed first, because the current item may have changed without
            // the actions being updated.
            updateConstMenu();
            if (actConstDelete->isEnabled())
                actConstDelete->trigger();
            return true;
        }
    }
    return TvxForm::eventFilter(watched, event);
}

// Programmatic writes, which raise m_filling, are ignored.
void TfrmTable::gridEdited(int row, int column)
{
    if (m_filling)
        return;
    // Typing into the entry row makes it a column and adds a new entry row.
    if (row == grdColumn->rowCount() - 1 && !grdColumn->cell(row, column).trimmed().isEmpty()) {
        m_filling = true;
        const int added = grdColumn->appendRow();
        grdColumn->setItem(added, ColName, new QTableWidgetItem);
        grdColumn->item(added, ColName)->setData(Qt::UserRole, 0);
        updateCellRules(added);
        m_filling = false;
    }
    // A name or type change can switch which cells of that row are editable.
    if (column == ColName || column == ColType)
        updateCellRules(row);
    if (column == ColDefault && Settings::instance().AutoQuote) {
        const QString typed = grdColumn->cell(row, column);
        const QString quoted = AutoQuote(typed);
        if (quoted != typed) {
            // The quoted rewrite fires cellChanged again; m_filling makes that nested call return
            // at once.
            m_filling = true;
            grdColumn->setCell(row, column, quoted);
            m_filling = false;
        }
    }
    // Once the window is modified it stays modified here; the grid's own flag can only add to it.
    setModified(isModified() || grdColumn->isModified());
    updateActions();
}

// Everything from the model's snapshot is filled under m_filling. Baselines are recorded
// afterwards, so later comparisons start from the loaded state.
void TfrmTable::loadDefinition()
{
    VxConnection *c = connection();
    if (!c)
        return;
    m_model.setServerVersion(c->serverVersion());
    // The schema list is filled only once, with signals blocked so that filling it is not reported
    // as a change.
    if (cmbSchema->count() == 0) {
        QStringList users;
        c->services()->GetUserList(users, false);
        const QSignalBlocker block(cmbSchema);
        cmbSchema->addItems(users);
    }
    if (m_dataTypes.isEmpty()) {
        // The type pick list is read once per window.
        c->services()->GetDataTypeList(m_dataTypes, VxType::Table);
        // The type column becomes a combo editor over the server's table data types.
        grdColumn->setColumnEditor(ColType, TvxStringGrid::ComboEditor, m_dataTypes, true);
    }
    m_filling = true;
    StorageContext ctx;
    ctx.objectType = VxType::Table;
    ctx.serverVersion = c->serverVersion();
    ctx.isNew = isNewObject();
    ctx.lowerCaseNames = lowerCaseNames();
    // The storage frame gets its context and connection before SetObject, so that it reads the
    // object with the right server version and new/existing state.
    fraStorage->setContext(ctx);
    fraStorage->setConnection(c);
    fraStorage->SetObject(objectOwner(), m_name);
    if (isNewObject()) {
        // A new table starts from an empty model for the owner, and its name field is left as the
        // user typed it.
        m_model.startNew(objectOwner());
        cmbSchema->setText(objectOwner());
    } else {
        // The storage frame's clause is handed to the load so that it is filled together with the
        // columns.
        if (!m_model.load(*c, objectOwner(), m_name, fraStorage->clause())) {
            m_filling = false;
            MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
            Abort();
        }
        fraStorage->push();
        // The snapshot's temporary flag and table kind are copied into the storage clause, which
        // the DDL writer reads.
        fraStorage->clause().setTableFlags(m_model.snapshot().temporary,
                                           m_model.snapshot().tableKind);
        cmbSchema->setText(objectOwner());
        txtName->setText(m_name);
    }
    txtComment->setText(m_model.snapshot().comment);
    fillColumns();
    fillWhere();
    fillTree();
    // The form's baselines are recorded before the storage frame's, and both only after every
    // field holds loaded values.
    recordBaselines(this);
    fraStorage->SaveBaseline();
    // The script is regenerated only while the source page is showing; otherwise it is built when
    // that page is needed.
    if (m_page == 1)
        regenerateSource();
    m_filling = false;
    // The flag is cleared after the fills, so nothing done during the load counts as an edit.
    setModified(false);
    updateActions();
    // The data page requeries after the load so that the query uses the freshly read column list.
    if (m_page == 2)
        ShowData();
}

// The where panel's controls are exposed under the form's own field names, so that other code
// reaches them directly.
void TfrmTable::buildDataPage()
{
    tabData = new QWidget;
    tabData->setObjectName(QStringLiteral("tabData"));
    auto *v = new QVBoxLayout(tabData);
    auto *split = new QSplitter(Qt::Vertical, tabData);
    split->setObjectName(QStringLiteral("splWhere"));
    pnlWhere = new TvxWherePanel(split);
    btnExec = pnlWhere->btnExec;
    btnWhere = pnlWhere->btnWhere;
    btnDispField = pnlWhere->btnField;
    cmbWhere = pnlWhere->cmbWhere;
    grdWhere = pnlWhere->grdWhere;
    fraData = new TfraData(split);
    fraData->setObjectName(QStringLiteral("fraData"));
    // The row identifier written after the columns only serves the write-back.
    fraData->SetHideLastField(true);
    split->addWidget(fraData);
    pnlWhere->placeInto(split);
    v->addWidget(split, 1);
    pagObject->addTab(tabData, QStringLiteral("データ"));

    // A new table has no name yet, so the panel is bound only to an existing one.
    if (!m_name.isEmpty())
        pnlWhere->setObject(objectOwner(), m_name, false);
    connect(pnlWhere, &TvxWherePanel::execRequested, this,
            [this] { RunReported([this] { ShowData(); }); });
    connect(btnDispField, &QToolButton::clicked, this,
            [this] { RunReported([this] { ChooseDisplayedColumns(); }); });
}

// The where panel gets every column. The displayed columns keep only the names that still exist.
// For example, displayed {A, X} with columns {A, B} becomes {A}; displayed {X} alone falls back to
// all of {A, B}.
void TfrmTable::fillWhere()
{
    QStringList names;
    for (const TvxTableColumn &c : m_model.snapshot().columns)
        names << c.name;
    pnlWhere->setColumns(names);
    QStringList kept;
    for (const QString &n : m_displayed)
        if (names.contains(n))
            kept << n;
    m_displayed = kept.isEmpty() ? names : kept;
}

// Nothing is queried for a new table or without a connection. The focused editor is committed
// first, so a condition being typed is part of the query.
void TfrmTable::ShowData()
{
    VxConnection *c = connection();
    if (!c || isNewObject())
        return;
    CommitFocusedInput();
    QList<TvxDataColumn> displayed;
    // The select lists columns in the order of m_displayed, with their types taken from the
    // snapshot; names missing from the snapshot are dropped.
    for (const QString &n : m_displayed)
        for (const TvxTableColumn &col : m_model.snapshot().columns)
            if (col.name == n)
                displayed << TvxDataColumn{col.name, col.type};
    const QString sql = pnlWhere->buildSelect(displayed);
    // Running a query clears the modified flag, so the data page never holds back a reload.
    setModified(false);
    updateActions();
    fraData->OutputName = objectOwner() + u'.' + m_name;
    // The query stays attached to its connection between requeries.
    if (fraData->qryData()->DatabaseName() != c->mainAlias())
        fraData->qryData()->SetDatabaseName(c->mainAlias());
    fraData->SetBaseSQL(sql);
    fraData->Requery();
}

// Each snapshot column becomes a row. Required is stored as "1" or a single space, and the
// column's tag is kept in the name cell's UserRole. A blank entry row always ends the grid.
void TfrmTable::fillColumns()
{
    grdColumn->setRowCount(0);
    for (const TvxTableColumn &col : m_model.snapshot().columns) {
        const int row =
            grdColumn->appendRow({col.name, col.type, col.length,
                                  col.required ? QStringLiteral("1") : QStringLiteral(" "),
                                  col.defaultValue, col.comment});
        grdColumn->item(row, ColName)->setData(Qt::UserRole, col.tag);
    }
    const int entry = grdColumn->appendRow();
    grdColumn->setItem(entry, ColName, new QTableWidgetItem);
    grdColumn->item(entry, ColName)->setData(Qt::UserRole, 0);
    for (int r = 0; r < grdColumn->rowCount(); ++r)
        updateCellRules(r);
}

// The type is compared trimmed and upper-cased, so " varchar2 " takes a length and "DATE" does
// not.
bool TfrmTable::lengthApplies(const QString &type)
{
    static const QStringList sized{"CHAR",      "FLOAT", "NCHAR",   "NUMBER",
                                   "NVARCHAR2", "RAW",   "VARCHAR2"};
    return sized.contains(type.trimmed().toUpper());
}

void TfrmTable::updateCellRules(int row)
{
    // A type only for a named row, a length only for the types that take one. Flags
    // are no edit: the grid must not report them as one.
    const QSignalBlocker block(grdColumn);
    // A missing item is created first, because editability is a flag on the item itself.
    auto editable = [this, row](int column, bool on) {
        QTableWidgetItem *item = grdColumn->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            grdColumn->setItem(row, column, item);
        }
        item->setFlags(on ? item->flags() | Qt::ItemIsEditable
                          : item->flags() & ~Qt::ItemIsEditable);
    };
    editable(ColType, !grdColumn->cell(row, ColName).trimmed().isEmpty());
    editable(ColLength, lengthApplies(grdColumn->cell(row, ColType)));
}

// Rows outside the grid are ignored. The cell flips between "1" and a single space, the two values
// pullColumns and fillColumns use.
void TfrmTable::toggleRequired(int row)
{
    if (row < 0 || row >= grdColumn->rowCount())
        return;
    const bool on = grdColumn->cell(row, ColRequired).trimmed() == QLatin1String("1");
    grdColumn->setCell(row, ColRequired, on ? QStringLiteral(" ") : QStringLiteral("1"));
}

namespace {
// Roles of the constraint tree's items: the kind of child (TvxTreeCommand::Kind), the
// child's owner, and whether the item is one of the three top nodes.
constexpr int KindRole = Qt::UserRole;
constexpr int OwnerRole = Qt::UserRole + 1;
constexpr int TopRole = Qt::UserRole + 2;

// Only Index and Trigger map to their own types; any other kind, including an unset one, maps to
// Constraint.
int typeCodeOf(int kind)
{
    return kind == TvxTreeCommand::Index     ? VxType::Index
           : kind == TvxTreeCommand::Trigger ? VxType::Trigger
                                             : VxType::Constraint;
}
} // namespace

void TfrmTable::fillTree()
{
    lstConst->clear();
    // Top nodes carry their kind and TopRole true; the children copy the kind from their parent.
    auto top = [this](const QString &text, int kind) {
        auto *item = new QTreeWidgetItem(lstConst, {text});
        item->setData(0, KindRole, kind);
        item->setData(0, TopRole, true);
        item->setIcon(0, typeIcon(typeCodeOf(kind)));
        return item;
    };
    auto child = [](QTreeWidgetItem *parent, const QStringList &texts, const QString &owner) {
        auto *item = new QTreeWidgetItem(parent, texts);
        item->setData(0, KindRole, parent->data(0, KindRole));
        item->setData(0, OwnerRole, owner);
        item->setData(0, TopRole, false);
        return item;
    };
    // All three top nodes are created even when they end up with no children, so a new constraint,
    // index or trigger can always be started from them.
    QTreeWidgetItem *constraints = top(QStringLiteral("CONSTRAINT"), TvxTreeCommand::Constraint);
    QTreeWidgetItem *indexes = top(QStringLiteral("INDEX"), TvxTreeCommand::Index);
    QTreeWidgetItem *triggers = top(QStringLiteral("TRIGGER"), TvxTreeCommand::Trigger);
    const TvxTableDefinition &d = m_model.snapshot();
    // Constraints are given the table's owner, while indexes and triggers keep their own owners.
    for (const TvxTableConstraint &c : d.constraints)
        child(constraints, {c.name, c.typeText, c.parameter, c.status}, d.owner);
    for (const TvxTableIndex &i : d.indexes)
        child(
            indexes,
            {i.name, i.uniqueness + QStringLiteral(" INDEX"), i.columns, QStringLiteral("ENABLED")},
            i.owner);
    for (const TvxTableTrigger &t : d.triggers)
        child(triggers, {t.name, QStringLiteral("TRIGGER"), QString(), t.status}, t.owner);
    lstConst->expandAll();
    // Every column except the last is fitted to its contents.
    for (int c = 0; c < lstConst->columnCount() - 1; ++c)
        lstConst->resizeColumnToContents(c);
    updateConstMenu();
}

void TfrmTable::buildConstMenu()
{
    popConst = new QMenu(lstConst);
    popConst->setObjectName(QStringLiteral("popConst"));
    auto action = [this](const char *name, const QString &text) {
        auto *a = popConst->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    actConstOpen = action("actConstOpen", QStringLiteral("開く(&O)"));
    actConstNew = action("actConstNew", QStringLiteral("新規作成(&N)"));
    actConstDelete = action("actConstDelete", QStringLiteral("削除(&D)"));
    popConst->addSeparator();
    actConstEnable = action("actConstEnable", QStringLiteral("有効にする(&E)"));
    actConstDisable = action("actConstDisable", QStringLiteral("無効にする(&S)"));
    lstConst->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are refreshed before the popup, so the menu matches the item under the click.
    connect(lstConst, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        updateConstMenu();
        popConst->popup(lstConst->viewport()->mapToGlobal(at));
    });
    connect(lstConst, &QTreeWidget::currentItemChanged, this, [this] { updateConstMenu(); });
    // Double-clicking a top node does nothing; any other node opens its object.
    connect(lstConst, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item->data(0, TopRole).toBool())
            actConstOpen->trigger();
    });
    // Each action runs through RunReported, which reports failures instead of letting them escape
    // the slot.
    connect(actConstOpen, &QAction::triggered, this,
            [this] { RunReported([this] { constOpen(); }); });
    connect(actConstNew, &QAction::triggered, this,
            [this] { RunReported([this] { constNew(); }); });
    connect(actConstDelete, &QAction::triggered, this,
            [this] { RunReported([this] { constDelete(); }); });
    connect(actConstEnable, &QAction::triggered, this,
            [this] { RunReported([this] { constEnable(true); }); });
    connect(actConstDisable, &QAction::triggered, this,
            [this] { RunReported([this] { constEnable(false); }); });
    lstConst->installEventFilter(this);
}

// popConst is null until buildConstMenu has run. For example, a trigger whose status text is
// DISABLED enables Enable and disables Disable. New is offered on any item of an existing table,
// top nodes included, with the icon of that item's kind.
void TfrmTable::updateConstMenu()
{
    if (!popConst)
        return;
    const QTreeWidgetItem *item = lstConst->currentItem();
    const bool usable = item && !isNewObject();
    const bool isChild = usable && !item->data(0, TopRole).toBool();
    const int kind = item ? item->data(0, KindRole).toInt() : -1;
    const QString status = isChild ? item->text(3) : QString();
    const bool switchable = isChild && kind != TvxTreeCommand::Index;
    actConstOpen->setEnabled(isChild);
    actConstDelete->setEnabled(isChild);
    actConstEnable->setEnabled(switchable && status != QLatin1String("ENABLED"));
    actConstDisable->setEnabled(switchable && status != QLatin1String("DISABLED"));
    actConstNew->setEnabled(usable);
    actConstNew->setIcon(usable ? typeIcon(typeCodeOf(kind)) : QIcon());
}

// The current child opens in its own definition window, in the configured open mode. The table's
// owner and name are passed as arguments.
void TfrmTable::constOpen()
{
    const QTreeWidgetItem *item = lstConst->currentItem();
    if (!item || item->data(0, TopRole).toBool() || isNewObject())
        return;
    const int kind = item->data(0, KindRole).toInt();
    TvxWindowRequest request;
    request.owner = this;
    request.connection = connection();
    request.typeCode = typeCodeOf(kind);
    request.objectName = item->text(0);
    // A constraint belongs to the table's owner; indexes and triggers have their own.
    request.objectOwner =
        kind == TvxTreeCommand::Constraint ? objectOwner() : item->data(0, OwnerRole).toString();
    request.openMode = Settings::instance().OpenMode;
    request.args.insert(QStringLiteral("tableOwner"), objectOwner());
    request.args.insert(QStringLiteral("tableName"), m_name);
    // A kind with no window factory gets an information message instead of a window.
    if (!createObjectWindow(request))
        MsgBox(QStringLiteral("このオブジェクトの定義ウィンドウはありません。"),
               VxMb::IconInformation);
}

// The request carries no object name and has the table's owner as owner. It works from a top node
// as well as from a child.
void TfrmTable::constNew()
{
    const QTreeWidgetItem *item = lstConst->currentItem();
    if (!item || isNewObject())
        return;
    TvxWindowRequest request;
    request.owner = this;
    request.connection = connection();
    request.typeCode = typeCodeOf(item->data(0, KindRole).toInt());
    request.objectOwner = objectOwner();
    request.args.insert(QStringLiteral("tableOwner"), objectOwner());
    request.args.insert(QStringLiteral("tableName"), m_name);
    if (!createObjectWindow(request))
        MsgBox(QStringLiteral("このオブジェクトの定義ウィンドウはありません。"),
               VxMb::IconInformation);
}

void TfrmTable::constDelete()
{
    const QTreeWidgetItem *item = lstConst->currentItem();
    VxConnection *c = connection();
    if (!c || !item || item->data(0, TopRole).toBool() || isNewObject())
        return;
    const auto kind = TvxTreeCommand::Kind(item->data(0, KindRole).toInt());
    // Both tables are indexed by the kind value, in the order constraint, index, trigger.
    static const char *const questions[] = {"制約を削除しますか？", "インデックスを削除しますか？",
                                            "トリガーを削除しますか？"};
    static const char *const done[] = {"制約が削除されました。", "インデックスが削除されました。",
                                       "トリガーが削除されました。"};
    // The confirmation defaults to No.
    if (MsgBox(QString::fromUtf8(questions[kind]),
               VxMb::YesNo | VxMb::IconQuestion | VxMb::DefButton2) != VxMb::IdYes)
        return;
    const QString owner =
        kind == TvxTreeCommand::Constraint ? objectOwner() : item->data(0, OwnerRole).toString();
    // After the drop, only the tree is reloaded, so unsaved column edits stay in the grid.
    c->services()->ExecStatement(TvxTreeCommand::dropSql(kind, owner, m_name, item->text(0)));
    MsgBox(QString::fromUtf8(done[kind]), VxMb::IconInformation);
    reloadTree();
}

// Indexes are left out here, just as in updateConstMenu. A trigger is addressed by its own owner
// and a constraint by the table's owner.
void TfrmTable::constEnable(bool enable)
{
    const QTreeWidgetItem *item = lstConst->currentItem();
    VxConnection *c = connection();
    if (!c || !item || item->data(0, TopRole).toBool() || isNewObject())
        return;
    const auto kind = TvxTreeCommand::Kind(item->data(0, KindRole).toInt());
    if (kind == TvxTreeCommand::Index)
        return;
    const bool trigger = kind == TvxTreeCommand::Trigger;
    const QString question = trigger ? (enable ? QStringLiteral("トリガーを有効にしますか？")
                                               : QStringLiteral("トリガーを無効にしますか？"))
                                     : (enable ? QStringLiteral("制約を有効にしますか？")
                                               : QStringLiteral("制約を無効にしますか？"));
    if (MsgBox(question, VxMb::YesNo | VxMb::IconQuestion) != VxMb::IdYes)
        return;
    const QString owner = trigger ? item->data(0, OwnerRole).toString() : objectOwner();
    c->services()->ExecStatement(
        TvxTreeCommand::enableSql(kind, enable, owner, m_name, item->text(0)));
    reloadTree();
}

// Only the tree parts of the model are reread. The previous m_filling value is restored, because
// this can be called while a fill is already in progress.
void TfrmTable::reloadTree()
{
    if (VxConnection *c = connection()) {
        m_model.loadTree(*c);
        const bool filling = m_filling;
        m_filling = true;
        fillTree();
        m_filling = filling;
    }
}

// The statement is DROP TABLE with the owner and name passed through QuoteName. CASCADE
// CONSTRAINTS is appended when the single check item is ticked; with no answers, value(0) gives an
// unticked item.
void TfrmTable::Delete()
{
    dropObject(
        [this](const QList<TvxCheckItem> &answers) {
            QString sql =
                QStringLiteral("DROP TABLE ") + QuoteName(objectOwner()) + u'.' + QuoteName(m_name);
            if (answers.value(0).checked)
                sql += QStringLiteral(" CASCADE CONSTRAINTS");
            return sql;
        },
        {{QStringLiteral("CASCADE CONSTRAINTS オプション"), false}});
}

// The field list dialog edits m_displayed in place, and the data is queried again only when the
// dialog reports a change.
void TfrmTable::ChooseDisplayedColumns()
{
    if (isNewObject())
        return;
    if (TfrmFieldList::Execute(this, connection(), objectOwner(), m_name, m_displayed))
        ShowData();
}

// btnCompile is null until the chrome is built. Compile is available on the source page even
// without edits, Rollback on the data page, and Delete only for an existing table away from the
// data page.
void TfrmTable::updateActions()
{
    if (!btnCompile)
        return;
    btnCompile->setEnabled(isModified() || m_page == 1);
    btnRollback->setEnabled(isModified() || m_page == 2);
    btnDelete->setEnabled(!isNewObject() && m_page != 2);
}

void TfrmTable::pullColumns()
{
    TvxTableDefinition &w = m_model.working();
    w.owner = objectOwner();
    // An existing table keeps m_name; only a new one takes its name from the name field.
    w.name = isNewObject() ? txtName->text().trimmed() : m_name;
    w.comment = txtComment->text();
    w.columns.clear();
    // The last row is the entry row and is skipped; with rowCount 4, rows 0 to 2 become columns.
    // Every cell is trimmed except the comment.
    for (int r = 0; r + 1 < grdColumn->rowCount(); ++r) {
        TvxTableColumn c;
        const QTableWidgetItem *item = grdColumn->item(r, ColName);
        c.tag = item ? item->data(Qt::UserRole).toInt() : 0;
        c.name = grdColumn->cell(r, ColName).trimmed();
        c.type = grdColumn->cell(r, ColType).trimmed();
        c.length = grdColumn->cell(r, ColLength).trimmed();
        c.required = grdColumn->cell(r, ColRequired).trimmed() == QLatin1String("1");
        c.defaultValue = grdColumn->cell(r, ColDefault).trimmed();
        c.comment = grdColumn->cell(r, ColComment);
        w.columns << c;
    }
}

// The owner prefix is derived from the working definition's owner, so pullColumns must run first.
TvxTableDDLOptions TfrmTable::ddlOptions() const
{
    TvxTableDDLOptions o;
    o.showStorage = btnStorage->isChecked();
    o.sourceShown = m_page == 1;
    o.isNew = isNewObject();
    o.prefix = ownerPrefix(m_model.working().owner);
    return o;
}

// Supplies the USING INDEX lines of a key from the dictionary, or none when there is no
// connection.
QStringList TfrmTable::usingIndexLines(const TvxTableConstraint &key) const
{
    VxConnection *c = connection();
    return c ? TvxConstraintScript::keyIndexLines(*c, m_model.working().owner, key.name, false)
             : QStringList();
}

// The script reflects the grid as it is now, not the last load. Nested tables are read only for an
// existing table. m_filling is raised around the text write so the source edit handler can tell it
// from typing.
void TfrmTable::regenerateSource()
{
    pullColumns();
    TvxTableDDL ddl(m_model, fraStorage->clause(), ddlOptions());
    ddl.setUsingIndexSource([this](const TvxTableConstraint &k) { return usingIndexLines(k); });
    if (VxConnection *c = connection(); c && !isNewObject())
        ddl.setNestedTables(TvxTableDDL::readNestedTables(*c, m_model.snapshot()));
    QStringList lines;
    ddl.GetCreateScript(lines);
    const bool filling = m_filling;
    m_filling = true;
    txtSource->setPlainText(lines.join(QLatin1Char('\n')));
    m_filling = filling;
}

void TfrmTable::Compile(QObject *)
{
    // The focused cell is committed first, so the last typed value reaches the model.
    CommitFocusedInput();
    pullColumns();
    // Issues are checked in definition-page mode only while that page is showing, and storage is
    // validated only there as well.
    reportIssues(m_model.issues(m_page == 0));
    if (m_page == 0)
        fraStorage->ValidateStorage();
    TvxTableDDL ddl(m_model, fraStorage->clause(), ddlOptions());
    ddl.setUsingIndexSource([this](const TvxTableConstraint &k) { return usingIndexLines(k); });
    // Without a connection, compiling stops after validation.
    if (!connection())
        return;
    // When the changes cannot be written as an ALTER, an existing table is rebuilt instead.
    if (!isNewObject() && ddl.NeedsRecreate()) {
        compileRecreating(ddl);
        return;
    }
    const TvxTableDefinition &w = m_model.working();
    CompilePlan plan;
    plan.owner = w.owner;
    plan.name = w.name;
    plan.unchangedInfo = true;
    if (isNewObject())
        ddl.GetCreateScript(plan.script);
    else
        ddl.GetAlterScript(plan.script);
    // Unchanged reloads the window. Any other result except Done leaves the window as it is. Done
    // adopts the name and owner read back from plan and turns the window into an existing table
    // before reloading.
    const CompileEnd end = runCompile(plan);
    if (end == CompileEnd::Unchanged) {
        loadDefinition();
        return;
    }
    if (end != CompileEnd::Done)
        return;
    m_name = plan.name;
    m_owner = plan.owner;
    setNewObject(false);
    loadDefinition();
}

// From the source page, the script is the user's text as it stands. Otherwise, a CREATE script is
// generated only when the recreate is not refused.
void TfrmTable::compileRecreating(const TvxTableDDL &ddl)
{
    VxConnection *c = connection();
    TvxTableRecreate::RunOptions options;
    options.refusal = ddl.recreateRefusal();
    options.fromSource = m_page == 1;
    if (options.fromSource)
        options.createScript = txtSource->toPlainText().split(u'\n');
    else if (options.refusal.isEmpty())
        ddl.GetCreateScript(options.createScript);
    options.backup = Settings::instance().BackupData;
    options.ddl = TvxDDLOptions::fromSettings(Settings::instance(), *c);
    TvxRecreateHooks hooks;
    // Each confirmation defaults to No.
    hooks.confirm = [](const QString &question) {
        return MsgBox(question, VxMb::YesNo | VxMb::IconWarning | VxMb::DefButton2) == VxMb::IdYes;
    };
    const TvxTableDefinition &w = m_model.working();
    hooks.preview = [&w](QStringList &script) {
        return TfrmDDLPreview::Preview(script, w.owner, w.name);
    };
    // A source copy is saved before the script runs, with the false flag; a successful run saves
    // another one with true.
    hooks.beforeRun = [this, &w] { saveSourceCopy(false, w.owner, w.name); };
    QStringList notes;
    // Notes go to the open execution window when there is one, and are collected for Execute
    // otherwise.
    hooks.log = [&notes](const QStringList &lines) {
        if (TfrmDDLExec *open = TfrmDDLExec::current())
            open->addNote(lines);
        else
            notes << lines;
    };
    // A running execution is waited for before this script starts.
    hooks.execute = [c, &notes](const QStringList &script, const QSet<int> &mustSucceed) {
        TfrmDDLExec::WaitForExecution();
        return TfrmDDLExec::Execute(c, script, mustSucceed, notes);
    };
    options.workFolder = SqlLog::workFolder();
    const TvxTableRecreate recreate(*c, m_model);
    const TvxRecreateOutcome outcome = recreate.run(options, hooks);
    // Refused shows the refusal and aborts; Cancelled returns silently.
    switch (outcome.end) {
    case TvxRecreateOutcome::Refused:
        MsgBox(outcome.message, VxMb::IconWarning);
        Abort();
    case TvxRecreateOutcome::Cancelled:
        return;
    case TvxRecreateOutcome::Failed: {
        QString message = outcome.message;
        QStringList earlier;
        // Backup tables and script files left by earlier failures in this window are listed,
        // except the ones from this outcome. Scripts are listed only while their files still
        // exist.
        for (const QString &b : std::as_const(m_leftBackups))
            if (b != outcome.backupTable)
                earlier << recreate.rowsReport(b, true);
        for (const QString &f : std::as_const(m_leftScripts))
            if (f != outcome.scriptFile && QFile::exists(QDir::fromNativeSeparators(f)))
                earlier << QStringLiteral("以前のスクリプト: ") + f;
        if (!earlier.isEmpty())
            message += QStringLiteral("\r\n\r\n前回までの失敗で残したもの:\r\n") +
                       earlier.join(QStringLiteral("\r\n"));
        // Each new backup table and script file is recorded once, so later failures can report it.
        if (!outcome.backupTable.isEmpty() && !m_leftBackups.contains(outcome.backupTable))
            m_leftBackups << outcome.backupTable;
        if (!outcome.scriptFile.isEmpty() && !m_leftScripts.contains(outcome.scriptFile))
            m_leftScripts << outcome.scriptFile;
        // The message first: it must reach the user whatever the reload meets. Then the
        // window shows what the dictionary holds now, so that a retry starts from the
        // table as it is; a table that is gone keeps the user's definition as a new one.
        MsgBox(message, VxMb::IconError);
        // Existence is checked with the working owner and m_name against ALL_TABLES.
        const bool exists =
            !c->queryRows(QStringLiteral("SELECT 1 FROM ALL_TABLES WHERE OWNER = "
                                         ":OWNER AND TABLE_NAME = :NAME"),
                          {{QStringLiteral("OWNER"), w.owner}, {QStringLiteral("NAME"), m_name}})
                 .isEmpty();
        if (exists) {
            // The displayed columns are reset because the rebuilt table's columns may differ.
            m_displayed.clear();
            loadDefinition();
        } else {
            setNewObject(true);
        }
        return;
    }
    case TvxRecreateOutcome::Done:
        break;
    }
    // On success, a copy of the source is saved, the window becomes an existing table, and the
    // column choice is reset before the reload.
    saveSourceCopy(true, w.owner, w.name);
    setNewObject(false);
    m_displayed.clear();
    loadDefinition();
}

bool TfrmTable::CloseQuery()
{
    // The data page's edited record first: closing must not drop it unasked.
    if (fraData && !fraData->CloseQuery())
        return false;
    return TvxDefinitionForm::CloseQuery();
}

// A confirmation is asked for only when there are edits and the window is not on the data page.
void TfrmTable::Reload(QObject *)
{
    // The data page has nothing to discard: it reloads and queries again.
    if (m_page != 2 && isModified() && !confirmDiscard())
        return;
    loadDefinition();
}
