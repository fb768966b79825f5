/*
 * A modal list of the SQL log's entries, with a read-only preview of the current one. The list can
 * delete entries, move a single entry up or down, and mark in blue the entries that contain the
 * find text. ShowLogList runs the dialog and returns the chosen position, or -1 when it closed
 * without a choice. After each change the list is refilled from the SqlLog, and selections and
 * marks are kept by file name, since positions shift. Size and window state go to the registry
 * when the dialog closes.
 */
#include "sql/fsqllog.h"

#include "app/vxforms.h"
#include "app/vxsub.h"
#include "core/registry.h"
#include "core/sqllog.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Registry value names under the dialog's placement key.
const QString kWindowState = QStringLiteral("WindowState");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    // The object name identifies the button, and the caption is shown as given.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter belongs to the list (select) and to the find field (find).
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

TfrmSQLLog::TfrmSQLLog(SqlLog &log, QWidget *sqlWindow) : QDialog(sqlWindow), m_log(log)
{
    setObjectName(QStringLiteral("frmSQLLog"));
    setWindowTitle(QStringLiteral("SQL 一覧"));
    if (sqlWindow)
        setWindowIcon(sqlWindow->windowIcon());

    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("pnlTool"));
    auto *tools = new QHBoxLayout(m_toolBar);
    tools->setContentsMargins(2, 2, 2, 2);
    QPushButton *btnSelect = button(m_toolBar, "btnSelect", QStringLiteral("選択(&S)"));
    QPushButton *btnExit = button(m_toolBar, "btnExit", QStringLiteral("終了(&X)"));
    QPushButton *btnDelete = button(m_toolBar, "btnDelete", QStringLiteral("削除"));
    QPushButton *btnUp = button(m_toolBar, "btnUp", QStringLiteral("上に移動"));
    QPushButton *btnDown = button(m_toolBar, "btnDown", QStringLiteral("下に移動"));
    for (QPushButton *b : {btnSelect, btnExit, btnDelete, btnUp, btnDown})
        tools->addWidget(b);
    m_findPanel = new QWidget(m_toolBar);
    m_findPanel->setObjectName(QStringLiteral("pnlFind"));
    auto *findLayout = new QHBoxLayout(m_findPanel);
    findLayout->setContentsMargins(0, 0, 0, 0);
    m_txtFind = new QLineEdit(m_findPanel);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    QPushButton *btnFind = button(m_findPanel, "btnFind", QStringLiteral("検索"));
    findLayout->addWidget(m_txtFind, 1);
    findLayout->addWidget(btnFind);
    // The find panel takes what the buttons leave of the toolbar's width.
    tools->addWidget(m_findPanel, 1);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splPreview"));
    m_lstSQL = new QListWidget(m_splitter);
    m_lstSQL->setObjectName(QStringLiteral("lstSQL"));
    m_lstSQL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstSQL->installEventFilter(this);
    m_edtSQL = new TvxEditor(m_splitter);
    m_edtSQL->setObjectName(QStringLiteral("edtSQL"));
    ApplyEditorSettings(m_edtSQL);
    m_edtSQL->setReadOnly(true);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);

    connect(btnSelect, &QPushButton::clicked, this, &TfrmSQLLog::selectEntry);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmSQLLog::deleteSelected);
    connect(btnUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(btnFind, &QPushButton::clicked, this, &TfrmSQLLog::find);
    connect(m_txtFind, &QLineEdit::returnPressed, this, &TfrmSQLLog::find);
    // Typed text is turned to upper case with the cursor kept in place. textEdited is not emitted
    // for setText, so this does not call itself again.
    connect(m_txtFind, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m_txtFind->cursorPosition();
        m_txtFind->setText(text.toUpper());
        m_txtFind->setCursorPosition(at);
    });
    connect(m_lstSQL, &QListWidget::currentRowChanged, this, &TfrmSQLLog::showPreview);
    // A click also refreshes the preview when the clicked row was already current and so emits no
    // row change.
    connect(m_lstSQL, &QListWidget::itemClicked, this, &TfrmSQLLog::showPreview);
    connect(m_lstSQL, &QListWidget::itemDoubleClicked, this, &TfrmSQLLog::selectEntry);

    resize(600, 400);
    if (sqlWindow) {
        // Beside the window's client area, one caption height in.
        const QPoint origin = sqlWindow->mapToGlobal(QPoint(0, 0));
        // Placed at the window's client-area origin, shifted right by one title-bar height.
        move(origin.x() + style()->pixelMetric(QStyle::PM_TitleBarHeight), origin.y());
    }
    // Runs after the default size and position are set, so a stored size replaces them.
    loadPlacement();
    // Another instance may have changed the log since it was last read.
    m_log.refresh();
    fillList();
}

int TfrmSQLLog::ShowLogList(QWidget *sqlWindow, SqlLog &log)
{
    // exec blocks until the dialog closes. The position is read afterwards and was set in
    // selectEntry or cleared in done.
    TfrmSQLLog dialog(log, sqlWindow);
    dialog.exec();
    return dialog.chosenPosition();
}

bool TfrmSQLLog::isMarked(int position) const
{
    return m_marked.contains(m_log.fileName(position));
}

void TfrmSQLLog::fillList(const QStringList &selectNames)
{
    // Signals are blocked so refilling does not reload the preview for each item; one showPreview
    // follows at the end.
    m_lstSQL->blockSignals(true);
    m_lstSQL->clear();
    // One line per index position, empty for an unreadable file.
    for (int i = 0; i < m_log.count(); ++i) {
        auto *item = new QListWidgetItem(m_log.firstLine(i), m_lstSQL);
        if (m_marked.contains(m_log.fileName(i)))
            item->setForeground(Qt::blue);
    }
    for (const QString &name : selectNames) {
        // Names no longer in the log are skipped.
        const int at = m_log.positionOf(name);
        if (at < 0)
            continue;
        m_lstSQL->item(at)->setSelected(true);
        // The Select flag adds to the selection, so every name given stays selected and the last
        // one becomes current.
        m_lstSQL->setCurrentRow(at, QItemSelectionModel::Select);
    }
    m_lstSQL->blockSignals(false);
    showPreview();
}

void TfrmSQLLog::showPreview()
{
    const int row = m_lstSQL->currentRow();
    // With no current row, or an entry that cannot be read, the preview is emptied.
    const std::optional<QStringList> lines = row >= 0 ? m_log.lines(row) : std::nullopt;
    m_edtSQL->setTextLines(lines.value_or(QStringList()));
}

QList<int> TfrmSQLLog::selectedPositions() const
{
    QList<int> rows;
    for (const QListWidgetItem *item : m_lstSQL->selectedItems())
        rows.append(m_lstSQL->row(item));
    // Ascending order, whatever order the items were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmSQLLog::selectEntry()
{
    if (m_lstSQL->currentRow() < 0)
        return;
    // The current row, not the whole selection, is what the dialog returns.
    m_chosen = m_lstSQL->currentRow();
    accept();
}

void TfrmSQLLog::deleteSelected()
{
    const QList<int> rows = selectedPositions();
    if (rows.isEmpty())
        return;
    try {
        // A failed removal is reported, and the list is still refilled to show what the log now
        // holds.
        m_log.remove(rows);
    } catch (const SqlLogError &error) {
        MsgBox(error.message(), VxMb::IconError);
    }
    fillList();
}

void TfrmSQLLog::moveSelected(int step)
{
    const QList<int> rows = selectedPositions();
    // More than one selected row gets a warning; no selected row does nothing.
    if (rows.size() > 1) {
        MsgBox(QStringLiteral("同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"),
               VxMb::IconWarning);
        return;
    }
    if (rows.isEmpty())
        return;
    // The file name is taken before the move so that the entry is reselected at its new position.
    // Example: an entry at 3 moved up is selected again at 2.
    const QString name = m_log.fileName(rows.first());
    try {
        if (step < 0)
            m_log.moveUp(rows.first());
        else
            m_log.moveDown(rows.first());
    } catch (const SqlLogError &error) {
        MsgBox(error.message(), VxMb::IconError);
    }
    fillList({name});
}

void TfrmSQLLog::find()
{
    // Blank find text leaves every mark unchanged.
    const QString words = m_txtFind->text().trimmed();
    if (words.isEmpty())
        return;
    {
        const WaitCursor wait;
        for (int i = 0; i < m_log.count(); ++i) {
            // An entry that cannot be read keeps the mark it had.
            const std::optional<bool> found = m_log.containsText(i, words);
            if (!found)
                continue;
            if (*found)
                m_marked.insert(m_log.fileName(i));
            else
                m_marked.remove(m_log.fileName(i));
        }
    }
    // The selection is kept by file name across the refill. The current row is restored by its
    // number with NoUpdate, so the selection is not changed.
    QStringList selected;
    for (int row : selectedPositions())
        selected.append(m_log.fileName(row));
    const int current = m_lstSQL->currentRow();
    fillList(selected);
    if (current >= 0 && current < m_lstSQL->count())
        m_lstSQL->setCurrentRow(current, QItemSelectionModel::NoUpdate);
}

void TfrmSQLLog::done(int result)
{
    // Every close other than accept, including the exit button and Escape, makes the dialog return
    // -1.
    if (result != QDialog::Accepted)
        m_chosen = -1;
    // Every close passes through done, so placement is always saved.
    savePlacement();
    QDialog::done(result);
}

bool TfrmSQLLog::eventFilter(QObject *watched, QEvent *event)
{
    // In the list, Enter selects and Delete removes, and both keys are consumed; other keys go on
    // as usual.
    if (watched == m_lstSQL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            selectEntry();
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSQLLog::loadPlacement()
{
    Registry reg;
    if (!reg.openKey(TvxForm::placementPath(QLatin1String(kPlacementKey)), false))
        return;
    // A minimised dialog comes back normal; the size is the normal size.
    if (reg.readInteger(kWindowState, 0) == 2) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Only state 0 or 1 gets here. A stored size of zero or less keeps the default size.
    const int width = reg.readInteger(kWidth, this->width());
    const int height = reg.readInteger(kHeight, this->height());
    if (width > 0 && height > 0)
        resize(width, height);
}

void TfrmSQLLog::savePlacement()
{
    Registry reg;
    if (!reg.openKey(TvxForm::placementPath(QLatin1String(kPlacementKey)), true))
        return;
    // The codes are 1 for minimised, 2 for maximised and 0 for normal. The size is written only in
    // normal state, so a maximised size never replaces the stored normal one.
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    reg.writeInteger(kWindowState, state);
    if (state == 0) {
        reg.writeInteger(kWidth, width());
        reg.writeInteger(kHeight, height());
    }
}
