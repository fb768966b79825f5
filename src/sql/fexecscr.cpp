/*
 * Provides a window where script files are picked from a folder view, queued in an execution list
 * and run in order on the chosen connection through TvxScriptRun, with the run's output collected
 * into a read-only log editor. The actions are built first and looked up by object name, so the
 * menu, toolbar and buttons share them, and updateActions enables them from the two selections and
 * the running flag. Execute turns the list into entries and runs them with hooks that feed
 * appendLog and the host's progress display. It then writes the entries back with their flags and
 * reports the outcome. Log text is buffered and written at intervals, with error markers placed by
 * line number, and the splitter sizes are kept under the placement key.
 */
#include "sql/fexecscr.h"

#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/vxsub.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/vxconnection.h"
#include "oracle/ociquery.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These are registry value names under the placement key: the height of the header pane (file
// panel and execution list) and the width of the execution list.
const QString kHeaderHeight = QStringLiteral("HeaderHeight");
const QString kListWidth = QStringLiteral("ListWidth");
// Least width of the execution list, and the least size LoadPlacement leaves to the pane beside a
// restored one.
constexpr int kListMinimum = 30;
// Marker number for errors. Its mask bit is 1 << 1 = 2, used for the margin mask and when
// searching for marks.
constexpr int kErrorMarker = 1;
// Milliseconds between two writes of the log into its editor during a run.
constexpr qint64 kLogInterval = 50;
// Item data roles on execution list rows, carrying each entry's mark and reached-end flags between
// entries and setEntries.
constexpr int kMarkRole = Qt::UserRole;
constexpr int kEndRole = Qt::UserRole + 1;

} // namespace

QString TfrmExecScript::formTitleText()
{
    return QStringLiteral("スクリプト実行");
}

// Without an owner, the host's main window becomes the owner; when there is no host instance
// either, the form gets a null owner.
TfrmExecScript *TfrmExecScript::open(QWidget *owner)
{
    if (!owner)
        if (VxMainHost *host = VxMainHost::instance())
            owner = host->hostWindow();
    return new TfrmExecScript(owner);
}

TfrmExecScript::TfrmExecScript(QWidget *owner) : TvxForm(owner)
{
    setObjectName(QStringLiteral("frmExecScript"));
    // The query is a child of the form and is used by every run started from it.
    m_qryExec = new TvxOraQuery(this);
    m_qryExec->setObjectName(QStringLiteral("qryExec"));
    // Scripts have no bind variables: a colon name is text for the server.
    m_qryExec->ParamCheck = false;
    // Actions are built before the controls, which fetch them by object name through action().
    buildActions();
    buildControls();
    setAcceptDrops(true);
    setPlacementKey(QString::fromLatin1(kPlacementKey));
    setDesignSize(QSize(720, 520));
    setFormTitle(formTitleText());
    finishCreate();
    // A log, not source: one colour for everything (after the settings reached it).
    TvxEditorProperties plain = m_txtLog->properties();
    plain.commentColor = plain.constColor = plain.reserveColor = plain.fontColor;
    plain.commentBkColor = plain.constBkColor = plain.reserveBkColor = VxColorNone;
    plain.bracketOpen.clear();
    plain.bracketClose.clear();
    m_txtLog->applyProperties(plain);
    m_txtLog->setReadOnly(true);
    // The error mark stands in a column of its own beside the line numbers.
    m_txtLog->setMarginType(1, QsciScintilla::SymbolMargin);
    m_txtLog->setMarginWidth(1, 14);
    m_txtLog->setMarginMarkerMask(1, 1 << kErrorMarker);
    updateActions();
}

TfrmExecScript::~TfrmExecScript() = default;

void TfrmExecScript::buildActions()
{
    struct Def
    {
        const char *name;
        const char *caption;
        const char *hint;
        void (TfrmExecScript::*slot)();
    };
    // Each hint holds a tooltip and a status text split at '|'. A null slot marks the exit action,
    // which closes the form instead.
    const Def defs[] = {
        {"actExec", "実行(&E)", "実行|選択したスクリプトファイルを実行します。",
         &TfrmExecScript::Execute},
        {"actAdd", "≪", "選択|選択中のスクリプトを実行予定リストに追加します。",
         &TfrmExecScript::AddSelected},
        {"actUp", "上に移動", "上に移動|選択したスクリプトファイルを上に移動します。",
         &TfrmExecScript::MoveUp},
        {"actDown", "下に移動", "下に移動|選択したスクリプトファイルを下に移動します。",
         &TfrmExecScript::MoveDown},
        {"actDel", "削除", "削除|選択したスクリプトファイルを実行予定リストより削除します。",
         &TfrmExecScript::DeleteSelected},
        {"actExit", "終了(&X)", "終了|画面を閉じます。", nullptr},
    };
    for (const Def &d : defs) {
        auto *a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        const QString hint = QString::fromUtf8(d.hint);
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        addAction(a);
        // Each slot runs inside RunReported, so an exception thrown by, say, Execute goes through
        // the same reporting as other failures.
        if (d.slot)
            connect(a, &QAction::triggered, this,
                    [this, slot = d.slot] { RunReported([this, slot] { (this->*slot)(); }); });
        else
            connect(a, &QAction::triggered, this, [this] { closeForm(); });
    }
}

QAction *TfrmExecScript::action(const char *name) const
{
    // Only direct children are searched by object name, so a name passed here must be one that
    // buildActions created, or the result is null.
    return findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TfrmExecScript::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("mnuScript"));
    QMenu *menu = menuBar->addMenu(QStringLiteral("スクリプト実行(&O)"));
    menu->setObjectName(QStringLiteral("mnuScriptExec"));
    menu->addAction(action("actExec"));
    layout->setMenuBar(menuBar);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbScript"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(action("actExec"));
    bar->addAction(action("actExit"));
    bar->addSeparator();
    for (const char *name : {"actUp", "actDown", "actDel"})
        bar->addAction(action(name));
    bar->addSeparator();
    bar->addWidget(createConnectionSelector(bar));
    layout->addWidget(bar);

    m_splHeader = new QSplitter(Qt::Vertical, this);
    m_splHeader->setObjectName(QStringLiteral("splHeader"));
    m_splHeader->setChildrenCollapsible(false);
    layout->addWidget(m_splHeader, 1);

    m_splList = new QSplitter(Qt::Horizontal, m_splHeader);
    m_splList->setObjectName(QStringLiteral("pnlHeader"));
    m_splList->setChildrenCollapsible(false);

    auto *pnlFile = new QWidget(m_splList);
    pnlFile->setObjectName(QStringLiteral("pnlFile"));
    auto *fileLayout = new QVBoxLayout(pnlFile);
    fileLayout->setContentsMargins(2, 2, 2, 2);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("ファイルの場所"), pnlFile));
    m_cmbFolder = new QComboBox(pnlFile);
    m_cmbFolder->setObjectName(QStringLiteral("cmbFolder"));
    m_cmbFolder->setEditable(true);
    m_cmbFolder->setInsertPolicy(QComboBox::NoInsert);
    folderRow->addWidget(m_cmbFolder, 1);
    auto *btnFolder = new QToolButton(pnlFile);
    btnFolder->setObjectName(QStringLiteral("btnFolder"));
    btnFolder->setText(QStringLiteral("..."));
    folderRow->addWidget(btnFolder);
    auto *btnAdd = new QToolButton(pnlFile);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setDefaultAction(action("actAdd"));
    folderRow->addWidget(btnAdd);
    fileLayout->addLayout(folderRow);

    m_files = new QFileSystemModel(this);
    // NoDot leaves out '.' but keeps '..', so double-clicking '..' moves to the parent folder.
    m_files->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDot);
    m_lstFile = new QTreeView(pnlFile);
    m_lstFile->setObjectName(QStringLiteral("lstFile"));
    m_lstFile->setModel(m_files);
    m_lstFile->setRootIsDecorated(false);
    m_lstFile->setItemsExpandable(false);
    m_lstFile->setSortingEnabled(true);
    m_lstFile->sortByColumn(0, Qt::AscendingOrder);
    m_lstFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The form filters key presses on both lists so Enter and Delete act on them; see eventFilter.
    m_lstFile->installEventFilter(this);
    fileLayout->addWidget(m_lstFile, 1);

    m_lstScript = new QListWidget(m_splList);
    m_lstScript->setObjectName(QStringLiteral("lstScript"));
    m_lstScript->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstScript->setMinimumWidth(kListMinimum);
    m_lstScript->installEventFilter(this);

    m_txtLog = new TvxEditor(m_splHeader);
    m_txtLog->setObjectName(QStringLiteral("txtLog"));
    m_txtLog->setReadOnly(true);
    m_txtLog->markerDefine(QsciScintilla::RightTriangle, kErrorMarker);
    m_txtLog->setMarkerBackgroundColor(Qt::red, kErrorMarker);
    // The log pane below the header takes any height the window gains.
    m_splHeader->setStretchFactor(0, 0);
    m_splHeader->setStretchFactor(1, 1);
    // The execution list keeps its stored width; the file panel takes what the window
    // gains.
    m_splList->setStretchFactor(0, 1);
    m_splList->setStretchFactor(1, 0);

    connect(btnFolder, &QToolButton::clicked, this, [this] {
        const QString chosen =
            vxGetExistingDirectory(this, QStringLiteral("ファイルの場所"), folder());
        if (!chosen.isEmpty())
            setFolder(chosen);
    });
    // Picking a history entry shows that folder.
    connect(m_cmbFolder, &QComboBox::textActivated, this,
            [this](const QString &path) { setFolder(path); });
    // A typed folder is shown when Enter is pressed (the box itself inserts nothing).
    connect(m_cmbFolder->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { setFolder(m_cmbFolder->currentText()); });
    // A double-clicked folder opens in place. A double-clicked file queues the current selection,
    // which includes that file.
    connect(m_lstFile, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_files->isDir(index))
            setFolder(m_files->filePath(index));
        else
            AddSelected();
    });
    connect(m_lstFile->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmExecScript::updateActions);
    connect(m_lstScript, &QListWidget::itemSelectionChanged, this, &TfrmExecScript::updateActions);
    connect(m_lstScript, &QListWidget::itemDoubleClicked, this,
            [this] { RunReported([this] { OpenSelected(); }); });

    // The view starts in the temporary folder from the settings when it is set and exists, and
    // otherwise in the home folder.
    const QString work = Settings::instance().TempDir;
    setFolder(!work.isEmpty() && QDir(work).exists() ? work : QDir::homePath());
}

void TfrmExecScript::updateCaption()
{
    setWindowTitle(captionOf(formTitleText(), connection()));
}

void TfrmExecScript::updateActions()
{
    const int selected = int(m_lstScript->selectedItems().size());
    bool files = false;
    // actAdd needs at least one selected row that is a file; selected folders alone leave it
    // disabled.
    for (const QModelIndex &i : m_lstFile->selectionModel()->selectedRows())
        files = files || !m_files->isDir(i);
    // While a run is in progress, Execute stays disabled, so no second run starts from the button.
    action("actExec")->setEnabled(m_lstScript->count() > 0 && !m_running);
    action("actAdd")->setEnabled(files);
    // Moving needs exactly one selected entry.
    action("actUp")->setEnabled(selected == 1);
    action("actDown")->setEnabled(selected == 1);
    action("actDel")->setEnabled(selected > 0);
}

// ---------------------------------------------------------------------------------
// The file panel and the execution list

void TfrmExecScript::setFolder(const QString &path)
{
    // Relative paths resolve against the current directory and '..' parts collapse, so the history
    // holds one spelling per folder. A folder that does not exist is ignored with nothing changed.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (!QDir(clean).exists())
        return;
    m_files->setRootPath(clean);
    m_lstFile->setRootIndex(m_files->index(clean));
    // The selection from the previous folder is dropped, so AddSelected never queues files the
    // view no longer shows.
    m_lstFile->clearSelection();
    // A new folder goes to the top of the history; a known one is only made current.
    if (m_cmbFolder->findText(clean) < 0)
        m_cmbFolder->insertItem(0, clean);
    m_cmbFolder->setCurrentIndex(m_cmbFolder->findText(clean));
    updateActions();
}

QString TfrmExecScript::folder() const
{
    return m_files->rootPath();
}

QStringList TfrmExecScript::scripts() const
{
    QStringList paths;
    for (int i = 0; i < m_lstScript->count(); ++i)
        paths << m_lstScript->item(i)->text();
    return paths;
}

void TfrmExecScript::addFiles(QStringList paths)
{
    // Files are appended in case-insensitive name order after the entries already listed. A path
    // that is already queued is added again.
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &p : std::as_const(paths))
        m_lstScript->addItem(p);
    updateActions();
}

void TfrmExecScript::AddSelected()
{
    QStringList paths;
    for (const QModelIndex &i : m_lstFile->selectionModel()->selectedRows())
        if (!m_files->isDir(i))
            paths << m_files->filePath(i);
    if (!paths.isEmpty())
        addFiles(paths);
}

void TfrmExecScript::moveSelected(int step)
{
    const QList<QListWidgetItem *> selected = m_lstScript->selectedItems();
    // More than one selected entry gets a warning and no move.
    if (selected.size() > 1) {
        MsgBox(QStringLiteral("同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"),
               VxMb::IconWarning);
        return;
    }
    if (selected.size() != 1)
        return;
    const int row = m_lstScript->row(selected.first());
    // Example: row 0 with step -1 gives target -1, and the last row with step 1 gives target
    // count. Both return with the list unchanged.
    const int target = row + step;
    if (target < 0 || target >= m_lstScript->count())
        return;
    // Taking and inserting keeps the same item, so its mark and end data move with it. The
    // selection is then reset to that item alone, so the move buttons stay enabled for repeated
    // moves.
    QListWidgetItem *item = m_lstScript->takeItem(row);
    m_lstScript->insertItem(target, item);
    m_lstScript->clearSelection();
    item->setSelected(true);
    m_lstScript->setCurrentItem(item);
    updateActions();
}

void TfrmExecScript::MoveUp()
{
    moveSelected(-1);
}

void TfrmExecScript::MoveDown()
{
    moveSelected(1);
}

void TfrmExecScript::DeleteSelected()
{
    // The loop walks from the end, so takeItem does not shift rows it has not yet visited.
    for (int i = m_lstScript->count() - 1; i >= 0; --i)
        if (m_lstScript->item(i)->isSelected())
            delete m_lstScript->takeItem(i);
    updateActions();
}

void TfrmExecScript::OpenSelected()
{
    for (QListWidgetItem *item : m_lstScript->selectedItems())
        QDesktopServices::openUrl(QUrl::fromLocalFile(item->text()));
}

QList<TvxScriptRun::Entry> TfrmExecScript::entries() const
{
    // One entry per list row in display order: the row's text as the path, plus the flags stored
    // by the last setEntries (false for rows added since).
    QList<TvxScriptRun::Entry> list;
    for (int i = 0; i < m_lstScript->count(); ++i) {
        const QListWidgetItem *item = m_lstScript->item(i);
        list.append({item->text(), item->data(kMarkRole).toBool(), item->data(kEndRole).toBool()});
    }
    return list;
}

void TfrmExecScript::setEntries(const QList<TvxScriptRun::Entry> &list)
{
    // Rebuilding the list drops the selection.
    m_lstScript->clear();
    for (const TvxScriptRun::Entry &e : list) {
        auto *item = new QListWidgetItem(e.path, m_lstScript);
        item->setData(kMarkRole, e.mark);
        item->setData(kEndRole, e.reachedEnd);
    }
    updateActions();
}

bool TfrmExecScript::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Returning true consumes the key, so the views do not act on it themselves.
        if (watched == m_lstFile && enter) {
            RunReported([this] { AddSelected(); });
            return true;
        }
        if (watched == m_lstScript && enter) {
            RunReported([this] { OpenSelected(); });
            return true;
        }
        if (watched == m_lstScript && key == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
    }
    return TvxForm::eventFilter(watched, event);
}

void TfrmExecScript::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted here; dropEvent keeps only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmExecScript::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // With no local file among the URLs, the drop is left unaccepted.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    addFiles(paths);
}

// ---------------------------------------------------------------------------------
// Execute

void TfrmExecScript::appendLog(const QStringList &lines, int errorLine)
{
    // The editor ends a line at a lone CR as well: the log's lines are counted the way
    // it shows them, or the error marks would drift.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(breaks);
        for (qsizetype k = 0; k < parts.size(); ++k) {
            // The log starts as one empty line: the first line written goes there.
            if (m_logLines > 0)
                m_pendingLog += QLatin1Char('\n');
            m_pendingLog += parts[k];
            if (i == errorLine && k == 0)
                m_pendingMarks << m_logLines;
            ++m_logLines;
        }
    }
    // The editor takes the log in pieces: a call per statement costs more the longer
    // the log grows.
    if (m_sinceFlush.elapsed() >= kLogInterval)
        flushLog();
}

void TfrmExecScript::flushLog()
{
    // The timer restarts even when nothing is pending, so the next write waits a full interval.
    m_sinceFlush.restart();
    if (m_pendingLog.isEmpty() && m_pendingMarks.isEmpty())
        return;
    // The text goes in before the marks, so the marked lines exist when markerAdd runs.
    m_txtLog->append(m_pendingLog);
    m_pendingLog.clear();
    for (int line : std::as_const(m_pendingMarks))
        m_txtLog->markerAdd(line, kErrorMarker);
    m_pendingMarks.clear();
    // The caret goes to the last line and the view scrolls to it, so the newest output stays in
    // sight.
    const int last = m_txtLog->lines() - 1;
    m_txtLog->setCursorPosition(last, 0);
    m_txtLog->ensureLineVisible(last);
}

QList<int> TfrmExecScript::markedLines() const
{
    QList<int> lines;
    for (int line = m_txtLog->markerFindNext(0, 1 << kErrorMarker); line >= 0;
         line = m_txtLog->markerFindNext(line + 1, 1 << kErrorMarker))
        lines << line;
    return lines;
}

void TfrmExecScript::Execute()
{
    // A call while a run is in progress, or with an empty list, does nothing.
    if (m_running || m_lstScript->count() == 0)
        return;
    Settings &settings = Settings::instance();
    QList<TvxCheckItem> boxes{
        {QStringLiteral("正常終了したスクリプトをリストから削除する"), settings.ScriptCompDel},
        {QStringLiteral("エラーが発生した時点で処理を中断する"), settings.ScriptErrStop}};
    // The two check boxes start from the settings and are written back whatever the answer, so
    // changing a box and pressing No still stores it.
    const int answer = CheckMsgBox(QStringLiteral("スクリプトを実行しますか？"),
                                   VxMb::YesNo | VxMb::IconQuestion, boxes);
    settings.ScriptCompDel = boxes[0].checked;
    settings.ScriptErrStop = boxes[1].checked;
    if (answer != VxMb::IdYes)
        return;

    QList<TvxScriptRun::Entry> list = entries();
    // m_running stays set until the run returns, and updateActions keeps Execute disabled for that
    // time.
    m_running = true;
    updateActions();
    VxMainHost *host = VxMainHost::instance();
    TvxScriptRun::Hooks hooks;
    hooks.log = [this](const QStringList &lines, int errorLine) { appendLog(lines, errorLine); };
    hooks.progress = [host](int index, int count) {
        if (host)
            host->showProgress(index, count);
    };
    TvxScriptRun run(m_qryExec, hooks);
    TvxScriptRun::Outcome outcome = TvxScriptRun::Finished;
    {
        // The wait cursor lasts only for this block, so it is gone before the closing messages
        // appear.
        WaitCursor wait;
        m_txtLog->clear();
        // The line counter and buffers reset together with the editor, so mark line numbers start
        // again at 0.
        m_logLines = 0;
        m_pendingLog.clear();
        m_pendingMarks.clear();
        m_sinceFlush.start();
        m_txtLog->setFocus();
        try {
            outcome = run.run(list, settings.ScriptErrStop);
        } catch (const EOCIAbort &) {
            outcome = TvxScriptRun::Cancelled;
        }
        // This writes out what the interval held back, so the log is complete before the query is
        // closed and the messages appear.
        flushLog();
        m_qryExec->Close();
        if (host)
            host->showObjectCount();
    }
    m_running = false;
    // With the option set, completed entries are dropped before the list is shown again. Either
    // way, setEntries stores each remaining entry's flags on its row.
    if (settings.ScriptCompDel)
        TvxScriptRun::removeCompleted(list);
    setEntries(list);
    // Only a lost connection gets the error icon. A file error is shown as a second message after
    // the summary.
    MsgBox(TvxScriptRun::endMessage(run.errorCount(), outcome, run.place()),
           outcome == TvxScriptRun::ConnectionLost ? VxMb::IconError : VxMb::IconInformation);
    if (outcome == TvxScriptRun::FileError)
        MsgBox(run.fileError(), VxMb::IconError);
}

// ---------------------------------------------------------------------------------
// Placement

void TfrmExecScript::LoadPlacement()
{
    TvxForm::LoadPlacement();
    Registry reg;
    reg.openKey(placementPath(QString::fromLatin1(kPlacementKey)), false);
    const QSize client = frameWidget()->size();
    const int header =
        readPaneSize(reg, kHeaderHeight, client.height(), m_splHeader->minimumSizeHint().height());
    // Before layout the splitter may still be small: with a height of 0 and a stored header of
    // 200, the total becomes 230 and the log gets 30.
    const int totalHeight = std::max(m_splHeader->height(), header + kListMinimum);
    m_splHeader->setSizes({header, totalHeight - header});
    // The stored width is the execution list's. The file panel, first in splitter order, gets the
    // rest of the total.
    const int list = readPaneSize(reg, kListWidth, client.width(), kListMinimum);
    const int totalWidth = std::max(m_splList->width(), list + kListMinimum);
    m_splList->setSizes({totalWidth - list, list});
}

void TfrmExecScript::SavePlacement()
{
    TvxForm::SavePlacement();
    // With a nonzero window state code, the stored pane sizes are left as they were.
    if (windowStateCode() != 0)
        return;
    Registry reg;
    if (reg.openKey(placementPath(QString::fromLatin1(kPlacementKey)), true)) {
        // m_splList is the first pane of m_splHeader, so its height is the header height that
        // LoadPlacement gives back to that pane.
        reg.writeInteger(kHeaderHeight, m_splList->height());
        reg.writeInteger(kListWidth, m_lstScript->width());
    }
}
