/*
 * Edits Excel report definitions kept in a folder: each definition is a tab, and the fields and
 * the header and body grids show the definition of the current tab, loaded through m_editor. Edits
 * set m_changed, which enables registering and reverting and disables adding and deleting;
 * switching tabs, reverting or closing asks before edits are dropped. Programmatic fills raise
 * m_filling so they do not count as edits, and each grid keeps one empty trailing row for typing.
 * Registering validates and saves through m_editor, then rebuilds the tabs from the folder;
 * registerOutputWindows exposes this dialog and the print dialog as modal factory calls.
 */
#include "output/fxlssetup.h"
#include "output/fprint.h"

#include "app/vxforms.h"
#include "app/winfactory.h"
#include "core/registry.h"
#include "core/usermenu.h"
#include "core/vxtext.h"
#include "frames/dlgplacement.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The item column: a pick list of the current report type's items.
class ItemDelegate : public QStyledItemDelegate
{
public:
    // The callback is stored and called each time an editor opens, so the choices follow the
    // report type selected at that moment.
    ItemDelegate(std::function<QList<int>()> items, QObject *parent)
        : QStyledItemDelegate(parent), m_items(std::move(items))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        // The first entry is empty so an item can be cleared; setEditorData falls back to it when
        // the cell's text matches no display name.
        combo->addItem(QString());
        for (int entry : m_items())
            combo->addItem(XlsVocab::displayName(entry));
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        combo->setCurrentIndex(qMax(0, combo->findText(index.data().toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The cell keeps the display text, not the item number.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    std::function<QList<int>()> m_items;
};

} // namespace

TfrmXLSSetup::TfrmXLSSetup(const QString &folder, QWidget *parent)
    : QDialog(parent), m_editor(folder), m_tabs(new QTabBar(this)), m_name(new QLineEdit(this)),
      m_form(new QLineEdit(this)), m_bodyTop(new QLineEdit(this)), m_bodyCount(new QLineEdit(this)),
      m_type(new QComboBox(this))
{
    setObjectName(QStringLiteral("frmXLSSetup"));
    setWindowTitle(QStringLiteral("レポート定義"));
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tolCmd"));
    // Each hint holds tooltip and status tip separated by '|'; a missing part gives an empty
    // string.
    auto action = [&](const char *name, const QString &text, const QString &hint) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        const QStringList parts = hint.split(u'|');
        a->setToolTip(parts.value(0));
        a->setStatusTip(parts.value(1));
        return a;
    };
    m_register = action("actRegister", QStringLiteral("登録(&C)"),
                        QStringLiteral("登録|レポート定義を登録します。"));
    m_add = action("actAdd", QStringLiteral("追加(&A)"),
                   QStringLiteral("追加|エンティティを追加します。"));
    m_delete = action("actDelete", QStringLiteral("削除(&D)"),
                      QStringLiteral("削除|選択中のエンティティを削除します。"));
    m_revert = action("actRevert", QStringLiteral("戻す(&R)"),
                      QStringLiteral("戻す|編集前の状態に戻します。"));
    m_exit = action("actExit", QStringLiteral("終了(&X)"),
                    QStringLiteral("終了|編集を中断し画面を閉じます。"));
    connect(m_register, &QAction::triggered, this, [this] { registerDefinition(); });
    connect(m_add, &QAction::triggered, this, [this] { addDefinition(); });
    connect(m_delete, &QAction::triggered, this, [this] { deleteDefinition(); });
    connect(m_revert, &QAction::triggered, this, [this] { revert(); });
    // Closing goes through closeEvent, which asks to save pending edits.
    connect(m_exit, &QAction::triggered, this, &QDialog::close);

    m_tabs->setObjectName(QStringLiteral("tabDefinition"));
    m_name->setObjectName(QStringLiteral("txtName"));
    m_form->setObjectName(QStringLiteral("txtForm"));
    m_bodyTop->setObjectName(QStringLiteral("txtBodyTop"));
    m_bodyCount->setObjectName(QStringLiteral("txtBodyCount"));
    m_type->setObjectName(QStringLiteral("cmbType"));
    // form() stores the combo position as the type, so positions 0–2 stand for these three types
    // in this order.
    for (int t : {XlsVocab::ObjectList, XlsVocab::Table, XlsVocab::View})
        m_type->addItem(XlsVocab::displayName(t));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnForm"));
    // Starts in the definition folder; a cancelled choice leaves the field unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = vxGetOpenFileName(this, QStringLiteral("フォームファイルの選択"),
                                                 m_editor.folder(), ExcelFileFilter());
        if (!chosen.isEmpty())
            m_form->setText(chosen);
    });

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Excel定義名"), m_name);
    auto *formRow = new QHBoxLayout;
    formRow->addWidget(m_form, 1);
    formRow->addWidget(browse);
    fields->addRow(QStringLiteral("フォームファイル"), formRow);
    fields->addRow(QStringLiteral("明細開始位置"), m_bodyTop);
    fields->addRow(QStringLiteral("明細行数"), m_bodyCount);
    fields->addRow(QStringLiteral("定義タイプ"), m_type);

    // grid() returns the table; its group box parent is what goes into the layout.
    m_header = grid("grdHeader", QStringLiteral(" 見出部 "));
    m_body = grid("grdBody", QStringLiteral(" 明細部 "));
    auto *grids = new QHBoxLayout;
    grids->addWidget(m_header->parentWidget());
    grids->addWidget(m_body->parentWidget());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_tabs);
    layout->addLayout(fields);
    layout->addLayout(grids, 1);

    // textEdited fires only for user typing, so the setText calls in showForm do not mark the form
    // changed.
    for (QLineEdit *e : {m_name, m_form, m_bodyTop, m_bodyCount})
        connect(e, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // activated fires only on a user pick, so setting the index in showForm or addDefinition does
    // not clear the grids.
    connect(m_type, &QComboBox::activated, this, [this](int index) { typeChanged(index); });
    // Only a click on another existing tab goes through tabChanging; clicking the current tab or
    // outside any tab does nothing.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index != m_tabs->currentIndex() && index >= 0)
            tabChanging(index);
    });
    resize(760, 520);
    // Placement loads once the grids exist because their column widths are restored too;
    // rebuildTabs then shows the first definition.
    loadPlacement();
    rebuildTabs();
}

void TfrmXLSSetup::loadPlacement()
{
    // Column widths are kept under HEADER0–2 and BODY0–2 beside the dialog placement; when the key
    // cannot be opened the widths stay as they are, and each read falls back to the current width.
    loadDialogPlacement(this, QLatin1String(kPlacementKey));
    Registry reg;
    if (!reg.openKey(TvxForm::placementPath(QLatin1String(kPlacementKey)), false))
        return;
    for (QTableWidget *g : {m_header, m_body}) {
        const QString prefix = g == m_header ? QStringLiteral("HEADER") : QStringLiteral("BODY");
        for (int c = 0; c < 3; ++c)
            g->setColumnWidth(c, reg.readInteger(prefix + QString::number(c), g->columnWidth(c)));
    }
}

void TfrmXLSSetup::savePlacement() const
{
    saveDialogPlacement(this, QLatin1String(kPlacementKey));
    Registry reg;
    // Opened with creation allowed, unlike loadPlacement, so the first close creates the key.
    if (!reg.openKey(TvxForm::placementPath(QLatin1String(kPlacementKey)), true))
        return;
    for (const QTableWidget *g : {m_header, m_body}) {
        const QString prefix = g == m_header ? QStringLiteral("HEADER") : QStringLiteral("BODY");
        for (int c = 0; c < 3; ++c)
            reg.writeInteger(prefix + QString::number(c), g->columnWidth(c));
    }
}

QTableWidget *TfrmXLSSetup::grid(const char *name, const QString &caption)
{
    auto *box = new QGroupBox(caption, this);
    auto *g = new QTableWidget(0, 3, box);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(
        {QStringLiteral("行"), QStringLiteral("桁"), QStringLiteral("表示項目")});
    g->horizontalHeader()->setStretchLastSection(true);
    // The object name decides the pick list, so only "grdHeader" offers header items.
    const bool header = QLatin1String(name) == QLatin1String("grdHeader");
    g->setItemDelegateForColumn(2, new ItemDelegate(
                                       [this, header] {
                                           const int type = m_type->currentIndex();
                                           return header ? XlsVocab::headerItems(type)
                                                         : XlsVocab::detailItems(type);
                                       },
                                       g));
    // Typing into the trailing row appends a new empty one; fills under m_filling skip both the
    // growth and the change mark.
    connect(g, &QTableWidget::itemChanged, this, [this, g] {
        if (m_filling)
            return;
        ensureTrailingRow(g);
        markChanged();
    });
    connect(g, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    auto *buttons = new QHBoxLayout;
    // "grdHeader" gives "Header", so the buttons are named like "btnHeaderAdd"; updateButtons
    // finds them by these names.
    const QString prefix = QString::fromLatin1(name).mid(3);
    auto button = [&](const QString &suffix, const QString &text) {
        auto *b = new QToolButton(box);
        b->setObjectName(QStringLiteral("btn") + prefix + suffix);
        b->setText(text);
        buttons->addWidget(b);
        return b;
    };
    QToolButton *add = button(QStringLiteral("Add"), QStringLiteral("追加"));
    QToolButton *del = button(QStringLiteral("Delete"), QStringLiteral("削除"));
    QToolButton *up = button(QStringLiteral("Up"), QStringLiteral("↑"));
    QToolButton *down = button(QStringLiteral("Down"), QStringLiteral("↓"));
    buttons->addStretch();
    connect(add, &QToolButton::clicked, this, [this, g] {
        // Inserts a blank row above the current one, or at the top when none is selected; its
        // items are set under m_filling and markChanged runs once afterwards.
        const int row = qMax(0, g->currentRow());
        m_filling = true;
        g->insertRow(row);
        for (int c = 0; c < 3; ++c)
            g->setItem(row, c, new QTableWidgetItem);
        m_filling = false;
        markChanged();
    });
    connect(del, &QToolButton::clicked, this, [this, g] {
        // The trailing empty row cannot be deleted, so the grid keeps its typing row.
        if (g->currentRow() >= 0 && g->currentRow() < g->rowCount() - 1) {
            g->removeRow(g->currentRow());
            markChanged();
        }
    });
    auto move = [this, g](int delta) {
        const int row = g->currentRow();
        const int to = row + delta;
        // A move may not touch the trailing row: with three filled rows plus the trailing one
        // (rowCount 4), row 2 moving down targets 3, which equals rowCount − 1 and is refused.
        if (row < 0 || to < 0 || to >= g->rowCount() - 1)
            return;
        m_filling = true;
        for (int c = 0; c < 3; ++c) {
            // Both items are taken out before either is put back, so neither is deleted when the
            // other takes its cell.
            QTableWidgetItem *a = g->takeItem(row, c);
            QTableWidgetItem *b = g->takeItem(to, c);
            g->setItem(row, c, b);
            g->setItem(to, c, a);
        }
        m_filling = false;
        // The selection follows the moved row, so repeated clicks keep moving it.
        g->setCurrentCell(to, g->currentColumn());
        markChanged();
    };
    connect(up, &QToolButton::clicked, this, [move] { move(-1); });
    connect(down, &QToolButton::clicked, this, [move] { move(1); });
    auto *l = new QVBoxLayout(box);
    l->addWidget(g, 1);
    l->addLayout(buttons);
    return g;
}

void TfrmXLSSetup::ensureTrailingRow(QTableWidget *g)
{
    const int last = g->rowCount() - 1;
    // An empty grid counts as filled and gets its trailing row; otherwise a row is appended only
    // when some cell of the last row has text.
    bool filled = last < 0;
    for (int c = 0; c < 3 && !filled; ++c)
        filled = g->item(last, c) && !g->item(last, c)->text().isEmpty();
    if (!filled)
        return;
    // Restores the previous m_filling value instead of clearing it, so a call during a fill does
    // not end that fill early.
    const bool was = m_filling;
    m_filling = true;
    g->insertRow(last + 1);
    for (int c = 0; c < 3; ++c)
        g->setItem(last + 1, c, new QTableWidgetItem);
    m_filling = was;
}

// Callers raise m_filling around this; the grid always ends with one empty trailing row, even for
// no rows.
void TfrmXLSSetup::fillGrid(QTableWidget *g, const QList<XlsDefinitionForm::Row> &rows)
{
    g->setRowCount(0);
    for (const XlsDefinitionForm::Row &r : rows) {
        const int row = g->rowCount();
        g->insertRow(row);
        g->setItem(row, 0, new QTableWidgetItem(r.row));
        g->setItem(row, 1, new QTableWidgetItem(r.column));
        g->setItem(row, 2, new QTableWidgetItem(r.item));
    }
    const int row = g->rowCount();
    g->insertRow(row);
    for (int c = 0; c < 3; ++c)
        g->setItem(row, c, new QTableWidgetItem);
}

QList<XlsDefinitionForm::Row> TfrmXLSSetup::rowsOf(const QTableWidget *g) const
{
    QList<XlsDefinitionForm::Row> rows;
    auto text = [g](int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); };
    for (int r = 0; r < g->rowCount(); ++r) {
        const XlsDefinitionForm::Row row{text(r, 0), text(r, 1), text(r, 2)};
        // Fully empty rows, the trailing one and any blank row from Add, are dropped, so positions
        // in the result count filled rows only.
        if (!(row.row.isEmpty() && row.column.isEmpty() && row.item.isEmpty()))
            rows.append(row);
    }
    return rows;
}

XlsDefinitionForm TfrmXLSSetup::form() const
{
    XlsDefinitionForm f;
    f.name = m_name->text();
    f.xlsFile = m_form->text();
    f.bodyTop = m_bodyTop->text();
    f.bodyCount = m_bodyCount->text();
    // The combo position, -1 when no type is chosen, as right after addDefinition.
    f.type = m_type->currentIndex();
    f.header = rowsOf(m_header);
    f.body = rowsOf(m_body);
    // The name the shown definition was loaded under travels with the form to validate and save.
    f.loadedName = m_loadedName;
    return f;
}

void TfrmXLSSetup::showForm(const XlsDefinitionForm &f)
{
    // m_filling covers every setter so the grids' item signals do not mark changes, and m_changed
    // is cleared at the end so a shown form starts unchanged.
    m_filling = true;
    m_name->setText(f.name);
    m_form->setText(f.xlsFile);
    m_bodyTop->setText(f.bodyTop);
    m_bodyCount->setText(f.bodyCount);
    m_type->setCurrentIndex(f.type);
    fillGrid(m_header, f.header);
    fillGrid(m_body, f.body);
    m_loadedName = f.loadedName;
    m_filling = false;
    m_changed = false;
    updateButtons();
}

void TfrmXLSSetup::rebuildTabs()
{
    m_filling = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const QString &name : m_editor.names())
        m_tabs->addTab(name);
    m_filling = false;
    // Cleared before showTab because the old index may no longer exist after the rebuild.
    m_shown = -1;
    // With no definitions the form is shown empty and no tab is current.
    showTab(m_tabs->count() > 0 ? 0 : -1);
}

void TfrmXLSSetup::showTab(int index)
{
    m_shown = index;
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
    XlsDefinitionForm f;
    const QString name = index >= 0 ? m_tabs->tabText(index) : QString();
    // A tab whose name the editor does not know, such as a new unsaved one, shows an empty form.
    if (!name.isEmpty() && m_editor.names().contains(name)) {
        const XlsDefFiles::Status status = m_editor.load(name, &f);
        if (status != XlsDefFiles::Status::Ok) {
            // The editor reports what the output dialog quietly skips.
            MsgBox(name + QStringLiteral(": ") + XlsDefFiles::statusMessage(status),
                   VxMb::IconError);
            // A definition that fails to load is shown as an empty form after the message.
            f = XlsDefinitionForm();
        }
    }
    showForm(f);
}

bool TfrmXLSSetup::tabChanging(int index)
{
    // An unchanged form switches at once.
    if (m_changed) {
        const int answer =
            MsgBox(QStringLiteral("情報が変更されています。保存しますか？"), VxMb::QuestionCancel);
        if (answer == VxMb::IdCancel) {
            // Cancel puts the tab bar back on the tab still shown.
            m_tabs->setCurrentIndex(m_shown);
            return false;
        }
        if (answer == VxMb::IdYes) {
            // A failed save keeps the edits and returns to the shown tab; in either case the
            // clicked tab is not opened.
            if (!registerDefinition())
                m_tabs->setCurrentIndex(m_shown);
            return false; // registering rebuilt the tabs and shows the first
        }
        // Answering no drops the edits and opens the clicked tab.
        if (m_shown >= 0 && !m_editor.names().contains(m_tabs->tabText(m_shown))) {
            // An added tab that was never saved goes away.
            m_tabs->removeTab(m_shown);
            // Removing the tab shifts later tabs left: with the unsaved tab at 1 and a click on 3,
            // the definition opened is the one now at 2.
            if (index > m_shown)
                --index;
        }
    }
    showTab(index);
    return true;
}

bool TfrmXLSSetup::askToSave()
{
    // Tells whether closing may go on: true when unchanged or answered no, the save result on yes,
    // false on cancel.
    if (!m_changed)
        return true;
    const int answer =
        MsgBox(QStringLiteral("情報が変更されています。保存しますか？"), VxMb::QuestionCancel);
    if (answer == VxMb::IdCancel)
        return false;
    if (answer == VxMb::IdYes)
        return registerDefinition();
    return true;
}

void TfrmXLSSetup::focusIssue(const XlsFormIssue &issue)
{
    switch (issue.field) {
    case XlsFormIssue::Type:
        m_type->setFocus();
        break;
    case XlsFormIssue::Name:
        m_name->setFocus();
        break;
    case XlsFormIssue::BodyTop:
        m_bodyTop->setFocus();
        break;
    case XlsFormIssue::BodyCount:
        m_bodyCount->setFocus();
        break;
    case XlsFormIssue::HeaderGrid:
    case XlsFormIssue::BodyGrid: {
        QTableWidget *g = issue.field == XlsFormIssue::HeaderGrid ? m_header : m_body;
        // The issue counts filled rows; the grid has no empty ones in between.
        g->setCurrentCell(issue.row, issue.column);
        g->setFocus();
        break;
    }
    }
}

bool TfrmXLSSetup::registerDefinition()
{
    const XlsDefinitionForm f = form();
    // validate yields an issue or nothing; the message is shown and focus goes to the field or
    // grid cell it names.
    if (const auto issue = m_editor.validate(f)) {
        MsgBox(issue->message, VxMb::IconWarning);
        focusIssue(*issue);
        return false;
    }
    QString error;
    // A failed save shows the editor's message and keeps the edits.
    if (!m_editor.save(f, &error)) {
        MsgBox(error, VxMb::IconError);
        return false;
    }
    m_changed = false;
    // The tab names are reloaded from the folder, so a new definition gets its tab, and the first
    // tab is shown.
    rebuildTabs();
    return true;
}

void TfrmXLSSetup::addDefinition()
{
    m_filling = true;
    // The new tab is added without a title under m_filling; markChanged names it once the name
    // field has text.
    const int index = m_tabs->addTab(QString());
    m_filling = false;
    m_shown = index;
    m_tabs->setCurrentIndex(index);
    XlsDefinitionForm f;
    // showForm clears m_changed, so the type is unset and the form marked changed only after it;
    // with Add disabled while changed, at most one unsaved tab exists.
    showForm(f);
    // No type is chosen until the user picks one, which runs typeChanged.
    m_type->setCurrentIndex(-1);
    markChanged();
}

void TfrmXLSSetup::deleteDefinition()
{
    // With no tab shown there is nothing to delete; updateButtons also keeps Delete disabled while
    // edits are pending, so an unsaved tab never reaches remove.
    if (m_shown < 0)
        return;
    if (MsgBox(QStringLiteral("このExcel定義を削除しますか？"), VxMb::DestructiveQuestion) !=
        VxMb::IdYes)
        return;
    // The tab text is the definition name; the tabs are then reloaded from the folder.
    m_editor.remove(m_tabs->tabText(m_shown));
    rebuildTabs();
}

void TfrmXLSSetup::revert()
{
    if (MsgBox(QStringLiteral("全ての変更を取り消しますか？"), VxMb::Question) != VxMb::IdYes)
        return;
    // Rebuilding from the folder discards the edits and any unsaved tab and shows the first
    // definition.
    m_changed = false;
    rebuildTabs();
}

void TfrmXLSSetup::typeChanged(int type)
{
    m_filling = true;
    // Both grids are emptied because the offered items depend on the type; each keeps its trailing
    // row.
    fillGrid(m_header, {});
    fillGrid(m_body, {});
    m_filling = false;
    // A blank name gets the editor's default for the chosen type; a name already typed is kept.
    if (m_name->text().trimmed().isEmpty() && type >= 0)
        m_name->setText(m_editor.defaultName(type));
    markChanged();
}

void TfrmXLSSetup::markChanged()
{
    // Fills do not count as edits.
    if (m_filling)
        return;
    m_changed = true;
    // A new tab keeps empty text until a name is typed; a tab that already has text keeps it even
    // when the name changes.
    if (m_shown >= 0 && m_tabs->tabText(m_shown).isEmpty() && !m_name->text().isEmpty())
        m_tabs->setTabText(m_shown, m_name->text());
    updateButtons();
}

void TfrmXLSSetup::updateButtons()
{
    // Register and revert need pending edits; add and delete need none, and delete also needs a
    // shown tab.
    m_register->setEnabled(m_changed);
    m_revert->setEnabled(m_changed);
    m_add->setEnabled(!m_changed);
    m_delete->setEnabled(!m_changed && m_shown >= 0);
    for (QTableWidget *g : {m_header, m_body}) {
        const QString prefix = g->objectName().mid(3);
        const int row = g->currentRow();
        const int last = g->rowCount() - 1; // the trailing empty row
        auto *box = g->parentWidget();
        auto enable = [&](const QString &suffix, bool on) {
            if (auto *b = box->findChild<QToolButton *>(QStringLiteral("btn") + prefix + suffix))
                b->setEnabled(on);
        };
        // With rowCount 4 (last 3): row 0 can add, delete and move down but not up; row 2 can move
        // up but not down, since row 3 is the trailing row; on row 3 all four are off.
        enable(QStringLiteral("Add"), row >= 0 && row < last);
        enable(QStringLiteral("Delete"), row >= 0 && row < last);
        enable(QStringLiteral("Up"), row > 0 && row < last);
        enable(QStringLiteral("Down"), row >= 0 && row < last - 1);
    }
}

void TfrmXLSSetup::closeEvent(QCloseEvent *event)
{
    // Cancel or a failed save keeps the dialog open; placement is saved only when it really
    // closes.
    if (!askToSave()) {
        event->ignore();
        return;
    }
    savePlacement();
    QDialog::closeEvent(event);
}

void registerOutputWindows()
{
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmXLSSetup"), [](const TvxWindowRequest &) -> QWidget * {
            // Runs modally on the stack, parented to the active window, and is destroyed when the
            // lambda returns.
            TfrmXLSSetup dialog(reportDefinitionFolder(), QApplication::activeWindow());
            dialog.exec();
            return nullptr; // modal: done when it returns
        });
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmPrint"), [](const TvxWindowRequest &r) -> QWidget * {
            // The request's "title" and "sections" arguments feed the print loop; without an owner
            // the active window is used to look for the main window.
            TfrmPrint::run(r.args.value(QStringLiteral("title")).toString(),
                           sectionsRender(r.args.value(QStringLiteral("sections")).toList()),
                           r.owner ? r.owner : QApplication::activeWindow());
            return nullptr; // modal: done when it returns
        });
}
