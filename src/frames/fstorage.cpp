/*
 * Edits a storage clause held in m_clause, a TvxStorageClause; the widgets are its view. pull
 * copies every widget into m_clause.values(), and push writes those values back and then re-runs
 * storageTypeChanged. The public operations (validation, baseline, recreate check, create and
 * alter clauses, clause()) each pull first, so the model matches the screen when they run. The
 * kind combo picks one of four stacked pages: standard, partition, cluster and temporary.
 * m_filling stops the changed signal and the grid's reactions while code fills widgets, and
 * SetObject builds the kind and tablespace lists only on its first call.
 */
#include "frames/fstorage.h"

#include "frames/ffldlist.h"

#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "core/vxabort.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxgrid.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Units for the initial and next extent sizes; both combos start with nothing chosen.
const QStringList kUnits{QStringLiteral("MB"), QStringLiteral("KB"), QStringLiteral("B")};
// Used by the standard page's buffer pool combo and by the partition grid's BufferPool column
// editor.
const QStringList kPools{QStringLiteral("KEEP"), QStringLiteral("RECYCLE"),
                         QStringLiteral("DEFAULT")};

template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TfraStorage::TfraStorage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraStorage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    pnlType = named<QWidget>(this, "pnlType");
    auto *typeRow = new QHBoxLayout(pnlType);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->addWidget(new QLabel(QStringLiteral("格納方法"), pnlType));
    cmbStorageType = named<TvxComboBox>(pnlType, "cmbStorageType");
    cmbStorageType->setEditable(false);
    typeRow->addWidget(cmbStorageType);
    chkCache = named<TvxCheckBox>(pnlType, "chkCache");
    chkCache->setText(QStringLiteral("キャッシュ"));
    chkLogging = named<TvxCheckBox>(pnlType, "chkLogging");
    chkLogging->setText(QStringLiteral("REDOに記録"));
    // New clauses start with logging checked and cache unchecked.
    chkLogging->setChecked(true);
    typeRow->addWidget(chkCache);
    typeRow->addWidget(chkLogging);
    lblKind = named<QLabel>(pnlType, "lblKind");
    // Hidden until applyVisibility shows the clause's read-only text.
    lblKind->setVisible(false);
    typeRow->addWidget(lblKind);
    typeRow->addStretch();
    root->addWidget(pnlType);

    pagStorage = named<QStackedWidget>(this, "pagStorage");
    root->addWidget(pagStorage, 1);

    // Standard page.
    tabDefault = named<QWidget>(pagStorage, "tabDefault");
    auto *g = new QGridLayout(tabDefault);
    auto num = [&](const char *name) { return named<TvxNumEdit>(tabDefault, name); };
    auto label = [&](const QString &text) { return new QLabel(text, tabDefault); };
    txtPctFree = num("txtPctFree");
    txtPctUsed = num("txtPctUsed");
    txtTrnInit = num("txtTrnInit");
    txtTrnMax = num("txtTrnMax");
    cmbTBS = named<TvxComboBox>(tabDefault, "cmbTBS");
    cmbTBS->setEditable(true);
    cmbTBS->setForceUpper(true);
    txtInit = num("txtInit");
    txtNext = num("txtNext");
    cmbInit = named<TvxComboBox>(tabDefault, "cmbInit");
    cmbNext = named<TvxComboBox>(tabDefault, "cmbNext");
    // Index -1 leaves no unit chosen, so pull reads an empty unit until one is picked.
    for (TvxComboBox *unit : {cmbInit, cmbNext}) {
        unit->addItems(kUnits);
        unit->setCurrentIndex(-1);
    }
    txtPctInc = num("txtPctInc");
    txtMin = num("txtMin");
    txtMax = num("txtMax");
    txtList = num("txtList");
    txtListG = num("txtListG");
    cmbBufPool = named<TvxComboBox>(tabDefault, "cmbBufPool");
    cmbBufPool->addItems(kPools);
    cmbBufPool->setCurrentIndex(-1);
    cmbBufPool->setPlaceholderText(QStringLiteral("ﾊﾞｯﾌｧﾌﾟｰﾙ"));

    QLabel *usedLabel = label(QStringLiteral("使用"));
    QLabel *listLabel = label(QStringLiteral("空きﾘｽﾄ数"));
    QLabel *groupLabel = label(QStringLiteral("ｸﾞﾙｰﾌﾟ"));
    g->addWidget(label(QStringLiteral("領域用途 空き")), 0, 0);
    g->addWidget(txtPctFree, 0, 1);
    g->addWidget(usedLabel, 0, 2);
    g->addWidget(txtPctUsed, 0, 3);
    g->addWidget(label(QStringLiteral("ﾄﾗﾝ数　初期")), 1, 0);
    g->addWidget(txtTrnInit, 1, 1);
    g->addWidget(label(QStringLiteral("最大")), 1, 2);
    g->addWidget(txtTrnMax, 1, 3);
    g->addWidget(label(QStringLiteral("表領域")), 2, 0);
    g->addWidget(cmbTBS, 2, 1, 1, 3);
    g->addWidget(label(QStringLiteral("ｴｸｽﾃﾝﾄｻｲｽﾞ 初期")), 0, 4);
    g->addWidget(txtInit, 0, 5);
    g->addWidget(cmbInit, 0, 6);
    g->addWidget(label(QStringLiteral("追加")), 1, 4);
    g->addWidget(txtNext, 1, 5);
    g->addWidget(cmbNext, 1, 6);
    g->addWidget(label(QStringLiteral("増加率")), 2, 4);
    g->addWidget(txtPctInc, 2, 5);
    g->addWidget(label(QStringLiteral("ｴｸｽﾃﾝﾄ数 初期")), 0, 7);
    g->addWidget(txtMin, 0, 8);
    g->addWidget(label(QStringLiteral("最大")), 1, 7);
    g->addWidget(txtMax, 1, 8);
    g->addWidget(listLabel, 0, 9);
    g->addWidget(txtList, 0, 10);
    g->addWidget(groupLabel, 1, 9);
    g->addWidget(txtListG, 1, 10);
    g->addWidget(cmbBufPool, 2, 9, 1, 2);
    g->setRowStretch(3, 1);
    // Label and field groups that applyVisibility shows or hides together, as the clause decides.
    m_pctUsed = {usedLabel, txtPctUsed};
    m_freeLists = {listLabel, txtList, groupLabel, txtListG};
    m_bufferPool = {cmbBufPool};
    pagStorage->addWidget(tabDefault);

    // Partition page.
    tabPartition = named<QWidget>(pagStorage, "tabPartition");
    auto *pv = new QVBoxLayout(tabPartition);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral(" 項目名"), tabPartition));
    txtPartItem = named<TvxStrEdit>(tabPartition, "txtPartItem");
    txtPartItem->setForceUpper(true);
    keyRow->addWidget(txtPartItem, 1);
    auto tool = [&](const char *name, const QString &text) {
        auto *b = named<QToolButton>(tabPartition, name);
        b->setText(text);
        b->setToolTip(text);
        keyRow->addWidget(b);
        return b;
    };
    btnField = tool("btnField", QStringLiteral("項目一覧"));
    btnPartIns = tool("btnPartIns", QStringLiteral("パーティションの追加"));
    btnPartDel = tool("btnPartDel", QStringLiteral("パーティションの削除"));
    pv->addLayout(keyRow);
    grdPartition = named<TvxStringGrid>(tabPartition, "grdPartition");
    // Columns follow PartCol order, so the titles below must stay in that order.
    grdPartition->setColumnCount(PartCol::Count);
    grdPartition->setColumnTitles(
        {QStringLiteral("名前"), QStringLiteral("上限値"), QStringLiteral("PCTFREE"),
         QStringLiteral("PCTUSED"), QStringLiteral("INITRANS"), QStringLiteral("MAXTRANS"),
         QStringLiteral("表領域"), QStringLiteral("初期ｻｲｽﾞ"), QStringLiteral("追加ｻｲｽﾞ"),
         QStringLiteral("初期数"), QStringLiteral("最大数"), QStringLiteral("増加率"),
         QStringLiteral("空きﾘｽﾄ"), QStringLiteral("空きｸﾞﾙｰﾌﾟ"), QStringLiteral("ﾊﾞｯﾌｧﾌﾟｰﾙ")});
    // A single row, the blank entry row that pull skips and gridEdited turns into a partition.
    grdPartition->setRowCount(1);
    pv->addWidget(grdPartition, 1);
    pagStorage->addWidget(tabPartition);

    // Cluster page.
    tabCluster = named<QWidget>(pagStorage, "tabCluster");
    auto *cv = new QVBoxLayout(tabCluster);
    auto *clRow = new QHBoxLayout;
    clRow->addWidget(new QLabel(QStringLiteral("クラスタ"), tabCluster));
    cmbCluster = named<TvxComboBox>(tabCluster, "cmbCluster");
    cmbCluster->setEditable(true);
    cmbCluster->setForceUpper(true);
    clRow->addWidget(cmbCluster, 1);
    cv->addLayout(clRow);
    lstColumn = named<QTreeWidget>(tabCluster, "lstColumn");
    lstColumn->setRootIsDecorated(false);
    lstColumn->setHeaderLabels(
        {QStringLiteral("項目名"), QStringLiteral("型"), QStringLiteral("長さ")});
    cv->addWidget(lstColumn, 1);
    pagStorage->addWidget(tabCluster);

    // Temporary page.
    tabTemporary = named<QWidget>(pagStorage, "tabTemporary");
    auto *tv = new QVBoxLayout(tabTemporary);
    auto *box = new QGroupBox(QStringLiteral("データ保持期間"), tabTemporary);
    auto *bv = new QVBoxLayout(box);
    rdoTransaction = named<TvxRadioButton>(box, "rdoTransaction");
    rdoTransaction->setText(QStringLiteral("コミット後にデータ削除"));
    rdoTransaction->setChecked(true);
    rdoSession = named<TvxRadioButton>(box, "rdoSession");
    rdoSession->setText(QStringLiteral("セッション終了後にデータ削除"));
    bv->addWidget(rdoTransaction);
    bv->addWidget(rdoSession);
    tv->addWidget(box);
    tv->addStretch();
    pagStorage->addWidget(tabTemporary);

    // Every change tells the owner.
    auto notify = [this] {
        if (!m_filling)
            emit changed();
    };
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, notify);
    for (QComboBox *c : findChildren<QComboBox *>())
        connect(c, &QComboBox::currentTextChanged, this, notify);
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(chkCache), static_cast<QAbstractButton *>(chkLogging),
          static_cast<QAbstractButton *>(rdoTransaction),
          static_cast<QAbstractButton *>(rdoSession)})
        connect(b, &QAbstractButton::toggled, this, notify);
    // Only user changes switch the page here; push clears m_filling and calls storageTypeChanged
    // itself.
    connect(cmbStorageType, &QComboBox::currentTextChanged, this, [this] {
        if (!m_filling)
            storageTypeChanged();
    });
    connect(grdPartition, &QTableWidget::cellChanged, this, &TfraStorage::gridEdited);
    connect(btnPartIns, &QToolButton::clicked, this, &TfraStorage::insertPartition);
    connect(btnField, &QToolButton::clicked, this, &TfraStorage::pickPartitionKey);
    connect(btnPartDel, &QToolButton::clicked, this, &TfraStorage::deletePartition);
    // Reloads the cluster's columns only when the edited name has changed and is not empty.
    connect(cmbCluster->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (cmbCluster->isModified() && !cmbCluster->isEmpty())
            LoadClusterColumns();
    });
    // Sets the first visibility from the still-empty context.
    applyVisibility();
}

void TfraStorage::setContext(const StorageContext &context)
{
    m_clause.setContext(context);
}

void TfraStorage::setTableSource(const QString &owner, const QString &name)
{
    m_tableOwner = owner;
    m_tableName = name;
}

void TfraStorage::setTableFlags(bool temporary, StorageTableKind kind)
{
    m_clause.setTableFlags(temporary, kind);
}

// The object is updated on every call, but the kind list, the tablespace list and the type row are
// set up only on the first.
void TfraStorage::SetObject(const QString &owner, const QString &name)
{
    m_clause.setObject(owner, name);
    if (m_typeSet)
        return;
    m_typeSet = true;
    buildTypeList();
    const int t = m_clause.context().objectType;
    // A cluster object has no kind to choose, so the whole kind row is hidden.
    if (t == VxType::Cluster)
        pnlType->setVisible(false);
    fillTablespaceList();
    applyVisibility();
}

// The key text is split on commas and blanks are dropped: "A, ,B" gives [A, B]. The field list
// opens on partitionQueryName if set, else on the object. Cancelling or keeping the same selection
// changes nothing; otherwise names are quoted per lowerCaseNames and joined with ", ", and an
// empty result leaves the text as it was.
void TfraStorage::pickPartitionKey()
{
    QStringList names;
    for (const QString &n : txtPartItem->text().split(u','))
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    QStringList chosen = names;
    const QString table = m_clause.partitionQueryName().isEmpty() ? m_clause.objectName()
                                                                  : m_clause.partitionQueryName();
    if (!TfrmFieldList::Execute(window(), m_connection, m_clause.owner(), table, chosen) ||
        chosen == names)
        return;
    QStringList quoted;
    for (const QString &n : chosen)
        quoted << QuoteName(n, m_clause.context().lowerCaseNames);
    const QString text = quoted.join(QStringLiteral(", "));
    if (!text.isEmpty() && text != txtPartItem->text()) {
        txtPartItem->setText(text);
        emit changed();
    }
}

void TfraStorage::setPartitionQueryName(const QString &name)
{
    m_clause.setPartitionQueryName(name);
}

void TfraStorage::buildTypeList()
{
    // m_filling keeps clear and addItem from running storageTypeChanged; index 0 is the first
    // offered kind.
    m_filling = true;
    cmbStorageType->clear();
    for (StorageKind k : m_clause.offeredKinds())
        cmbStorageType->addItem(TvxStorageClause::kindText(k));
    cmbStorageType->setCurrentIndex(0);
    m_filling = false;
}

// Without services nothing is listed. The typed tablespace is saved and restored around the refill
// so it survives, and the grid's Tablespace column gets a combo of the same names.
void TfraStorage::fillTablespaceList()
{
    DbConnection *services = m_connection ? m_connection->services() : nullptr;
    if (!services)
        return;
    QStringList names;
    services->GetTablespaceList(names);
    const QString current = cmbTBS->currentText();
    cmbTBS->clear();
    cmbTBS->addItems(names);
    cmbTBS->setText(current);
    grdPartition->setColumnEditor(PartCol::Tablespace, TvxStringGrid::ComboEditor, names, true);
}

void TfraStorage::applyVisibility()
{
    // Pulled first so values().kind and the other flags reflect the widgets.
    pull();
    const TvxStorageClause &c = m_clause;
    chkCache->setVisible(c.showsCache());
    chkLogging->setVisible(c.showsLogging());
    for (QWidget *w : m_pctUsed)
        w->setVisible(c.showsPctUsed());
    for (QWidget *w : m_freeLists)
        w->setVisible(c.showsFreeLists());
    for (QWidget *w : m_bufferPool)
        w->setVisible(c.showsBufferPool());

    const int t = c.context().objectType;
    const bool indexLike = t == VxType::Index || t == VxType::Constraint;
    const bool snapshot = t == VxType::Snapshot || t == VxType::SnapshotLog;
    const bool local = c.values().kind == StorageKind::LocalPartition;
    // Name cells are upper-cased unless lowerCaseNames. Read-only: HighValue for local partitions,
    // PctUsed and FreeListGroups for indexes and constraints, FreeLists, FreeListGroups and
    // BufferPool for snapshots and snapshot logs. A locally partitioned index thus locks
    // HighValue, PctUsed and FreeListGroups.
    for (int col = 0; col < PartCol::Count; ++col) {
        TvxStringGrid::EditorKind kind = TvxStringGrid::TextEditor;
        if (col == PartCol::Name && !c.context().lowerCaseNames)
            kind = TvxStringGrid::UpperEditor;
        if ((col == PartCol::HighValue && local) ||
            ((col == PartCol::PctUsed || col == PartCol::FreeListGroups) && indexLike) ||
            ((col == PartCol::FreeLists || col == PartCol::FreeListGroups ||
              col == PartCol::BufferPool) &&
             snapshot))
            kind = TvxStringGrid::ReadOnlyCell;
        // An editable BufferPool column gets a combo of the pool names; the Tablespace column
        // keeps the combo from fillTablespaceList unless it must become read-only.
        if (kind == TvxStringGrid::TextEditor && col == PartCol::BufferPool)
            grdPartition->setColumnEditor(col, TvxStringGrid::ComboEditor, kPools);
        else if (col != PartCol::Tablespace || kind == TvxStringGrid::ReadOnlyCell)
            grdPartition->setColumnEditor(col, kind);
    }
    // Local partitions follow the table's partitions, so the key and the add and delete buttons
    // are disabled.
    txtPartItem->setEnabled(!local);
    btnPartIns->setEnabled(!local);
    btnPartDel->setEnabled(!local);

    lblKind->setText(c.readOnlyText());
    lblKind->setVisible(c.isReadOnly());
    // Read-only and disabled clauses both lock the pages and the kind combo; only read-only shows
    // the label.
    const bool locked = c.isReadOnly() || c.isDisabled();
    pagStorage->setEnabled(!locked);
    cmbStorageType->setEnabled(!locked);
}

void TfraStorage::storageTypeChanged()
{
    const auto kind = TvxStorageClause::kindOfText(cmbStorageType->currentText());
    // Text that names no kind falls back to Standard.
    m_clause.values().kind = kind.value_or(StorageKind::Standard);
    switch (m_clause.values().kind) {
    case StorageKind::Standard:
        pagStorage->setCurrentWidget(tabDefault);
        break;
    case StorageKind::Partition:
        pagStorage->setCurrentWidget(tabPartition);
        break;
    case StorageKind::LocalPartition:
        pagStorage->setCurrentWidget(tabPartition);
        // Loads the table's partitions only while the first row's name is blank, so rows already
        // entered are not replaced.
        if (grdPartition->cell(0, PartCol::Name).trimmed().isEmpty())
            LoadTablePartitions();
        break;
    case StorageKind::Cluster:
        pagStorage->setCurrentWidget(tabCluster);
        break;
    case StorageKind::Temporary:
        pagStorage->setCurrentWidget(tabTemporary);
        break;
    }
    applyVisibility();
    if (!m_filling)
        emit changed();
}

// The tag lives in Qt::UserRole of the row's first item; a row with no item reads 0.
int TfraStorage::rowTag(int row) const
{
    const QTableWidgetItem *item = grdPartition->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Creates the first item when missing, so a row whose cells are still empty can carry a tag.
void TfraStorage::setRowTag(int row, int tag)
{
    QTableWidgetItem *item = grdPartition->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        grdPartition->setItem(row, 0, item);
    }
    item->setData(Qt::UserRole, tag);
}

// Adds a blank row when the grid is empty or its last row holds any text, keeping one blank entry
// row at the bottom.
void TfraStorage::ensureEntryRow()
{
    const int last = grdPartition->rowCount() - 1;
    if (last < 0 || !grdPartition->rowTexts(last).join(QString()).trimmed().isEmpty()) {
        const int row = grdPartition->appendRow();
        setRowTag(row, 0);
    }
}

// Text typed into the entry row makes it a partition: a blank HighValue becomes MAXVALUE, the tag
// is 0 and a new entry row is added. Typing "P1" as the last row's name gives P1 with bound
// MAXVALUE and a blank row below. m_filling keeps setCell's own cellChanged from coming back here.
void TfraStorage::gridEdited(int row, int column)
{
    if (m_filling)
        return;
    const bool last = row == grdPartition->rowCount() - 1;
    if (last && !grdPartition->cell(row, column).trimmed().isEmpty()) {
        m_filling = true;
        if (grdPartition->cell(row, PartCol::HighValue).trimmed().isEmpty())
            grdPartition->setCell(row, PartCol::HighValue, QStringLiteral("MAXVALUE"));
        setRowTag(row, 0);
        ensureEntryRow();
        m_filling = false;
    }
    emit changed();
}

void TfraStorage::insertPartition()
{
    // With no current row the new row goes to the top; m_filling keeps its new first item from
    // reaching gridEdited.
    const int row = qMax(0, grdPartition->currentRow());
    m_filling = true;
    grdPartition->insertRow(row);
    setRowTag(row, 0);
    m_filling = false;
    emit changed();
}

void TfraStorage::deletePartition()
{
    const int row = grdPartition->currentRow();
    // The entry row stays, and so does at least one partition row.
    if (row < 0 || row >= grdPartition->rowCount() - 1 || grdPartition->rowCount() < 2)
        return;
    grdPartition->removeRow(row);
    emit changed();
}

void TfraStorage::pull()
{
    // Every field is read from its widget, overwriting what the model held.
    StorageValues &v = m_clause.values();
    v.kind =
        TvxStorageClause::kindOfText(cmbStorageType->currentText()).value_or(StorageKind::Standard);
    v.pctFree = txtPctFree->text();
    v.pctUsed = txtPctUsed->text();
    v.iniTrans = txtTrnInit->text();
    v.maxTrans = txtTrnMax->text();
    v.tablespace = cmbTBS->text();
    v.initial = txtInit->text();
    v.initialUnit = cmbInit->currentText();
    v.next = txtNext->text();
    v.nextUnit = cmbNext->currentText();
    v.pctIncrease = txtPctInc->text();
    v.minExtents = txtMin->text();
    v.maxExtents = txtMax->text();
    v.freeLists = txtList->text();
    v.freeListGroups = txtListG->text();
    v.bufferPool = cmbBufPool->currentText();
    v.cache = chkCache->isChecked();
    v.logging = chkLogging->isChecked();
    v.partitionKey = txtPartItem->text();
    v.partitions.clear();
    // The last row is the blank entry row.
    for (int r = 0; r + 1 < grdPartition->rowCount(); ++r) {
        // texts.value gives an empty string for any column the row lacks, so every cell is set.
        StoragePartition p;
        p.tag = rowTag(r);
        const QStringList texts = grdPartition->rowTexts(r);
        for (int c = 0; c < PartCol::Count; ++c)
            p.cells[c] = texts.value(c);
        v.partitions << p;
    }
    v.cluster = cmbCluster->text();
    v.sessionDuration = rdoSession->isChecked();
}

void TfraStorage::push()
{
    // m_filling keeps the setters below from emitting changed or running storageTypeChanged.
    m_filling = true;
    const StorageValues &v = m_clause.values();
    txtPctFree->setText(v.pctFree);
    txtPctUsed->setText(v.pctUsed);
    txtTrnInit->setText(v.iniTrans);
    txtTrnMax->setText(v.maxTrans);
    cmbTBS->setText(v.tablespace);
    txtInit->setText(v.initial);
    // A unit not among MB, KB and B gives index -1, so no unit is shown.
    cmbInit->setCurrentIndex(cmbInit->findText(v.initialUnit));
    txtNext->setText(v.next);
    cmbNext->setCurrentIndex(cmbNext->findText(v.nextUnit));
    txtPctInc->setText(v.pctIncrease);
    txtMin->setText(v.minExtents);
    txtMax->setText(v.maxExtents);
    txtList->setText(v.freeLists);
    txtListG->setText(v.freeListGroups);
    cmbBufPool->setCurrentIndex(cmbBufPool->findText(v.bufferPool));
    chkCache->setChecked(v.cache);
    chkLogging->setChecked(v.logging);
    txtPartItem->setText(v.partitionKey);
    // The grid is rebuilt from the model's partitions with their tags, then the blank entry row is
    // added.
    grdPartition->setRowCount(0);
    for (const StoragePartition &p : v.partitions) {
        const int row = grdPartition->appendRow(p.cells);
        setRowTag(row, p.tag);
    }
    setRowTag(grdPartition->appendRow(), 0);
    cmbCluster->setText(v.cluster);
    fillClusterList();
    rdoSession->setChecked(v.sessionDuration);
    rdoTransaction->setChecked(!v.sessionDuration);
    // A kind the offered list lacks is added so the loaded value can still be shown.
    const int index = cmbStorageType->findText(TvxStorageClause::kindText(v.kind));
    if (index < 0)
        cmbStorageType->addItem(TvxStorageClause::kindText(v.kind));
    cmbStorageType->setCurrentIndex(cmbStorageType->findText(TvxStorageClause::kindText(v.kind)));
    m_filling = false;
    // Run once after the flag is cleared, so the page, the visibility and the changed signal
    // follow the pushed kind.
    storageTypeChanged();
}

void TfraStorage::fillClusterList()
{
    lstColumn->clear();
    // Nothing is listed without a connection or when the model has no cluster columns. Result
    // column 0 is the name, 1 the type, and 1 to 5 feed ColumnLengthText.
    if (!m_connection || m_clause.values().clusterColumns.isEmpty())
        return;
    // The types and lengths are shown as read; the model keeps only the names.
    const QList<QStringList> rows = m_connection->queryRows(
        m_clause.clusterColumnSql(),
        {{QStringLiteral("OWNER"), m_clause.owner()},
         {QStringLiteral("TABLENAME"), m_clause.values().cluster.trimmed()}});
    for (const QStringList &r : rows) {
        auto *item = new QTreeWidgetItem(lstColumn);
        item->setText(0, r.value(0));
        item->setText(1, r.value(1));
        item->setText(2,
                      ColumnLengthText(r.value(1), r.value(2), r.value(3), r.value(4), r.value(5)));
    }
}

// Pulls first so the clause loads on top of the current widget state, then pushes the result; a
// disabled clause disables the whole frame.
void TfraStorage::LoadStorage()
{
    if (!m_connection)
        return;
    WaitCursor wait;
    pull();
    m_clause.LoadStorage(*m_connection);
    push();
    if (m_clause.isDisabled())
        setEnabled(false);
    emit changed();
}

void TfraStorage::LoadClusterColumns()
{
    if (!m_connection)
        return;
    pull();
    m_clause.LoadClusterColumns(*m_connection);
    m_filling = true;
    fillClusterList();
    m_filling = false;
    emit changed();
}

// Only for local partitions. The rows come from the model with tag 0 whatever tags it held; a
// blank row is appended only when fewer than two rows were added. No changed signal is emitted.
void TfraStorage::LoadTablePartitions()
{
    if (!m_connection || m_clause.values().kind != StorageKind::LocalPartition)
        return;
    pull();
    m_clause.LoadTablePartitions(*m_connection, m_tableOwner, m_tableName);
    m_filling = true;
    txtPartItem->setText(m_clause.values().partitionKey);
    grdPartition->setRowCount(0);
    for (const StoragePartition &p : m_clause.values().partitions)
        setRowTag(grdPartition->appendRow(p.cells), 0);
    if (grdPartition->rowCount() < 2)
        setRowTag(grdPartition->appendRow(), 0);
    m_filling = false;
}

// Returns quietly when the clause finds no fault; otherwise it shows the message, focuses the
// control of fault->field (for a partition name or bound, the cell in fault->row) and ends with
// Abort().
void TfraStorage::ValidateStorage()
{
    pull();
    const auto fault = m_clause.ValidateStorage();
    if (!fault)
        return;
    MsgBox(fault->message, VxMb::IconWarning);
    switch (fault->field) {
    case StorageFault::PartitionKey:
        txtPartItem->setFocus();
        break;
    case StorageFault::PartitionName:
    case StorageFault::PartitionBound:
        grdPartition->setCurrentCell(fault->row, fault->field == StorageFault::PartitionName
                                                     ? PartCol::Name
                                                     : PartCol::HighValue);
        grdPartition->setFocus();
        break;
    case StorageFault::PartitionGrid:
        grdPartition->setFocus();
        break;
    case StorageFault::Cluster:
        cmbCluster->setFocus();
        break;
    }
    Abort();
}

// The clause records its model baseline and recordBaselines records the widgets' own.
void TfraStorage::SaveBaseline()
{
    pull();
    m_clause.SaveBaseline();
    recordBaselines(this);
}

// Pulled first so the comparison uses what is on screen.
bool TfraStorage::NeedsRecreate()
{
    pull();
    return m_clause.NeedsRecreate();
}

// Pulled first so the clause text matches the widgets.
void TfraStorage::GetCreateClause(QStringList &lines)
{
    WaitCursor wait;
    pull();
    m_clause.GetCreateClause(lines);
}

// Pulled first so the alter text matches the widgets.
void TfraStorage::GetAlterClause(QStringList &lines)
{
    pull();
    m_clause.GetAlterClause(lines);
}

// Pulled first so the partition script uses the grid as shown.
void TfraStorage::GetPartitionAlterScript(QStringList &lines)
{
    pull();
    m_clause.GetPartitionAlterScript(lines);
}

// The returned reference reflects the widgets at this call; later edits reach it only through
// another pull.
TvxStorageClause &TfraStorage::clause()
{
    pull();
    return m_clause;
}
