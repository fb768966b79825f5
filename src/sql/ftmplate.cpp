/*
 * Builds and runs the template window. open creates it, loads the selected version's template file
 * and restores its placement; the constructor lays out a version combo, an upper-case search edit,
 * the template tree and a read-only editor in a splitter. Changing the version reloads the file
 * through loadVersion, and finishing the search edit rebuilds the tree when its text differs from
 * the filter last built. Moving the current item restarts a 50 ms single-shot timer whose timeout
 * composes the chosen template into the editor. closeEvent stores the maximized state and, for a
 * normal window, the placement, under the same key that open reads.
 */
#include "sql/ftmplate.h"

#include "app/vxerror.h"
#include "app/vxforms.h"
#include "app/vxsub.h"
#include "core/registry.h"
#include "core/settings.h"
#include "frames/dlgplacement.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"
#include "ui/waitcursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role holding the node's templateIndex, which showSelected passes to compose.
constexpr int kTemplateRole = Qt::UserRole + 1;

} // namespace

TfrmTemplate *TfrmTemplate::open(QWidget *owner, const QString &searchText)
{
    auto *window = new TfrmTemplate(owner);
    // Trimmed and upper-cased before the first build, so the tree opens already filtered by the
    // caller's text.
    window->txtFind->setText(searchText.trimmed().toUpper());
    try {
        window->loadVersion();
    } catch (...) {
        // The window was never shown, so no close will delete it; it is deleted here and the
        // caller gets only the exception.
        delete window;
        throw;
    }
    window->txtFind->setFocus();
    loadDialogPlacement(window, QString::fromLatin1(kPlacementKey));
    Registry reg;
    // closeEvent writes 2 for a maximized window and 0 otherwise; when the key or value is absent
    // the default 0 keeps the placement restored above.
    if (reg.openKey(TvxForm::placementPath(QString::fromLatin1(kPlacementKey)), false) &&
        reg.readInteger(QStringLiteral("WindowState"), 0) == 2)
        window->setWindowState(Qt::WindowMaximized);
    window->show();
    return window;
}

TfrmTemplate::TfrmTemplate(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TfrmTemplate"));
    // The window frees itself on close, so the pointer open returns must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SQL テンプレート"));
    resize(640, 420);

    auto *splitter = new QSplitter(this);
    auto *left = new QWidget(splitter);
    left->setMinimumWidth(30);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Ver."), left));
    cmbVersion = new QComboBox(left);
    cmbVersion->setObjectName(QStringLiteral("cmbVersion"));
    top->addWidget(cmbVersion, 1);
    leftLayout->addLayout(top);
    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("検索"), left));
    txtFind = upperCaseEdit(left);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    find->addWidget(txtFind, 1);
    leftLayout->addLayout(find);
    lstTemplate = new QTreeWidget(left);
    lstTemplate->setObjectName(QStringLiteral("lstTemplate"));
    lstTemplate->setHeaderHidden(true);
    lstTemplate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstTemplate->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstTemplate->setContextMenuPolicy(Qt::PreventContextMenu); // right click still selects
    leftLayout->addWidget(lstTemplate, 1);
    txtSQL = new TvxEditor(splitter);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    ApplyEditorSettings(txtSQL);
    TvxEditorProperties properties = txtSQL->properties();
    // The samples mark what the user fills in with full-width brackets.
    properties.bracketOpen = QStringLiteral("［");
    properties.bracketClose = QStringLiteral("］");
    txtSQL->applyProperties(properties);
    txtSQL->setReadOnly(true);
    // Extra width goes to the editor, not to the tree side.
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    // Coalesces current-item changes: each change restarts the 50 ms wait, so moving quickly
    // through the tree composes only the item where it stops.
    m_showDelay = new QTimer(this);
    m_showDelay->setSingleShot(true);
    m_showDelay->setInterval(50);
    connect(m_showDelay, &QTimer::timeout, this, &TfrmTemplate::showSelected);
    connect(lstTemplate, &QTreeWidget::currentItemChanged, m_showDelay,
            qOverload<>(&QTimer::start));
    // Filled before currentIndexChanged is connected (and under a signal blocker), so filling does
    // not run loadVersion; open calls it once itself.
    fillVersions();
    connect(cmbVersion, &QComboBox::currentIndexChanged, this,
            [this] { RunReported([this] { loadVersion(); }); });
    connect(txtFind, &QLineEdit::editingFinished, this, [this] {
        // editingFinished fires on Enter and on focus loss; the comparison skips rebuilding when
        // the text is the one already built.
        if (txtFind->text() != m_builtFilter)
            buildTree();
    });
}

void TfrmTemplate::fillVersions()
{
    m_versions = templateVersions(Settings::instance().paths().programDir, userTemplateFolder());
    const QSignalBlocker block(cmbVersion);
    for (const TvxTemplateVersion &version : m_versions)
        cmbVersion->addItem(version.name);
    // The last version is selected; with no versions the index is -1, which loadVersion turns into
    // its exception.
    cmbVersion->setCurrentIndex(int(m_versions.size()) - 1);
}

void TfrmTemplate::loadVersion()
{
    // Everything is emptied first, so a failed load leaves an empty tree and editor.
    m_file.setLines({});
    lstTemplate->clear();
    txtSQL->setText(QString());
    const int index = cmbVersion->currentIndex();
    if (index < 0 || index >= m_versions.size()) {
        throw std::runtime_error(
            QStringLiteral("テンプレートファイル %1*.tpl が見つかりません。")
                .arg(QDir::toNativeSeparators(Settings::instance().paths().programDir))
                .toStdString());
    }
    m_file.load(m_versions[index].path);
    buildTree();
}

void TfrmTemplate::buildTree()
{
    WaitCursor wait;
    // The untrimmed text is kept so the editingFinished comparison sees any change; the tree
    // itself is filtered by the trimmed text.
    m_builtFilter = txtFind->text();
    const QString filter = m_builtFilter.trimmed();
    {
        // Blocks currentItemChanged while rebuilding, so no timer start is queued; showSelected
        // runs directly at the end.
        const QSignalBlocker block(lstTemplate);
        lstTemplate->clear();
        const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon templateIcon = style()->standardIcon(QStyle::SP_FileIcon);
        for (const TvxTemplateFile::Node &node : m_file.tree(filter)) {
            auto *item = new QTreeWidgetItem(lstTemplate, {node.caption});
            item->setData(0, kTemplateRole, node.templateIndex);
            item->setIcon(0, node.isGroup() ? groupIcon : templateIcon);
            for (const TvxTemplateFile::Node &child : node.children) {
                auto *sub = new QTreeWidgetItem(item, {child.caption});
                sub->setData(0, kTemplateRole, child.templateIndex);
                sub->setIcon(0, templateIcon);
            }
            item->setExpanded(true);
        }
        // The current item becomes the first item in tree order (parents before their children)
        // whose caption contains the search text, else the first top-level item; an empty search
        // text matches the first item.
        if (lstTemplate->topLevelItemCount() > 0) {
            QTreeWidgetItem *chosen = lstTemplate->topLevelItem(0);
            lstTemplate->scrollToItem(chosen);
            for (QTreeWidgetItemIterator it(lstTemplate); *it; ++it) {
                if ((*it)->text(0).contains(txtFind->text())) {
                    chosen = *it;
                    break;
                }
            }
            lstTemplate->setCurrentItem(chosen);
        }
    }
    showSelected();
}

void TfrmTemplate::showSelected()
{
    // A pending timeout would only compose the same item again.
    m_showDelay->stop();
    QTreeWidgetItem *item = lstTemplate->currentItem();
    txtSQL->setText(item ? m_file.compose(item->data(0, kTemplateRole).toInt()) : QString());
}

void TfrmTemplate::closeEvent(QCloseEvent *event)
{
    Registry reg;
    if (reg.openKey(TvxForm::placementPath(QString::fromLatin1(kPlacementKey)), true))
        reg.writeInteger(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
    // Geometry is saved only in the normal state, so the stored size is never the maximized or
    // minimized one.
    if (!isMaximized() && !isMinimized())
        saveDialogPlacement(this, QString::fromLatin1(kPlacementKey));
    QWidget::closeEvent(event);
}
