/*
 * Runs SQL typed in an editor against the window's connection and shows either its result or its
 * execution plan. The constructor wires a TvxSqlRunLoop to the data frame and the editor through
 * hooks. Execute and ExecuteCurrent pick the lines to run and hand them to run, which first
 * records the whole text in the SQL log. History entries, opened and dropped files all replace the
 * editor text and mark it settled. m_textSettled, cleared by every text change, decides whether
 * CloseQuery asks to save, and the editor pane's height is kept in the registry under the window's
 * placement key.
 */
#include "sql/fsql.h"

#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/vxsub.h"
#include "core/dbconnection.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/sqllog.h"
#include "core/sqlsplit.h"
#include "core/textfile.h"
#include "core/vxconnection.h"
#include "frames/rdata.h"
#include "frames/rexplan.h"
#include "frames/sqlcompletion.h"
#include "oracle/ociintf.h"
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"
#include "sql/bindgrid.h"
#include "sql/fsqllog.h"
#include "sql/sqlrunloop.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Registry value name under the placement key that holds the editor pane's height.
const QString kSqlHeight = QStringLiteral("SQLHeight");
// Least height in pixels of the editor pane. LoadPlacement also keeps this much for the result
// pane.
constexpr int kEditorMinimum = 30;

// OCI errors give their own message; any other exception gives what(), read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *oci = dynamic_cast<const EOCIErrorBase *>(&error))
        return oci->message();
    return QString::fromUtf8(error.what());
}

} // namespace

QString TfrmSQL::formTitleText()
{
    return QStringLiteral("SQL 実行");
}

// Without an owner, the main host's window is used; with no host either, the window is created
// without a parent.
TfrmSQL *TfrmSQL::open(QWidget *owner)
{
    if (!owner)
        if (VxMainHost *host = VxMainHost::instance())
            owner = host->hostWindow();
    return new TfrmSQL(owner);
}

// With an empty caption no check item is shown, and the value passed in is returned unchanged.
// Otherwise the item's checked state is read back after the box closes.
bool TfrmSQL::showRunMessage(TvxSqlRunLoop::Message kind, const QString &text,
                             const QString &checkCaption, bool checked)
{
    QList<TvxCheckItem> items;
    if (!checkCaption.isEmpty())
        items.append({checkCaption, checked});
    const int icon =
        kind == TvxSqlRunLoop::ErrorMessage ? VxMb::IconWarning : VxMb::IconInformation;
    CheckMsgBox(text, icon | VxMb::Ok, items);
    return items.isEmpty() ? checked : items[0].checked;
}

// The bind values must exist before buildControls, which builds the bind grid on them.
// buildActions must come first because buildControls finds each action by name.
TfrmSQL::TfrmSQL(QWidget *owner) : TvxForm(owner), m_history(SqlLog::program())
{
    setObjectName(QStringLiteral("frmSQL"));
    m_bindValues = new TvxBindValues(this);
    buildActions();
    buildControls();

    // The hooks let the loop drive this window without knowing its widgets.
    TvxSqlRunLoop::Hooks hooks;
    // The grids let go of the query before each statement closes and re-prepares it.
    // (Only when they hold one: detaching empty grids for each of thousands of
    // statements would cost more than the statements.)
    hooks.beforeStatement = [this] {
        if (m_fraData->model()->dataSet())
            m_fraData->CloseResult();
    };
    // The base SQL is set before the query opens. The frame's edit mode is returned to the loop as
    // the hook's answer.
    hooks.beforeOpen = [this](const QString &sql) {
        m_fraData->SetBaseSQL(sql);
        return m_fraData->EditMode();
    };
    hooks.afterOpen = [this](TvxOraQuery *) { m_fraData->ShowResult(); };
    hooks.clearBaseSql = [this] { m_fraData->SetBaseSQL(QString()); };
    hooks.releaseEditToggle = [this] { m_fraData->SetEditMode(false); };
    hooks.status = [this](const QString &text) { showStatus(text); };
    // Selects from column 0 of the first line to the end of the last. A line past the end gives an
    // empty string and so column 0.
    hooks.selectStatement = [this](int first, int last) {
        m_edtSQL->setFocus();
        const QStringList lines = m_edtSQL->textLines();
        m_edtSQL->setSelectionRange(first, 0, last, int(lines.value(last).size()));
    };
    hooks.errorAt = [this](int line, int column) {
        m_edtSQL->setFocus();
        m_edtSQL->setCaret(line, column);
    };
    // Lines are appended to what this run wrote before. The pane is shown from the first line on.
    hooks.output = [this](const QStringList &lines) {
        for (const QString &line : lines)
            m_memOutput->appendPlainText(line);
        m_memOutput->show();
    };
    // A static function, so the hook needs no captured window.
    hooks.message = &TfrmSQL::showRunMessage;
    // The loop runs on the data frame's query, so it must be built after buildControls has created
    // the frame.
    m_loop = std::make_unique<TvxSqlRunLoop>(m_fraData->qryData(), m_bindValues, hooks);

    setAcceptDrops(true);
    setPlacementKey(QString::fromLatin1(kPlacementKey));
    setDesignSize(QSize(720, 520));
    setFormTitle(formTitleText());
    finishCreate();
    m_fraExplan->setConnection(connection());
    // Disables the run actions while the editor is still empty.
    updateActions();
}

TfrmSQL::~TfrmSQL() = default;

// Each action is built from one row of this table, and its object name is what action() later
// finds it by.
void TfrmSQL::buildActions()
{
    struct Def
    {
        const char *name;
        const char *caption;
        const char *hint;
        void (TfrmSQL::*slot)();
        // An empty key sequence leaves the action without a shortcut.
        QKeySequence key;
    };
    const Def defs[] = {
        {"actExecute", "実行(&E)", "実行|入力したSQL文を実行します。", &TfrmSQL::Execute,
         QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"actExecuteCurrent", "カーソル位置の文を実行",
         "カーソル位置の文を実行|カーソル位置のSQL文を実行します。", &TfrmSQL::ExecuteCurrent,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return)},
        {"actPrevious", "前(&P)", "前の履歴|過去に実行したSQL文を呼び出します。",
         &TfrmSQL::Previous, QKeySequence()},
        {"actNext", "次(&N)", "次の履歴|過去に実行したSQL文を呼び出します。", &TfrmSQL::Next,
         QKeySequence()},
        {"actLog", "履歴(&L)", "履歴|過去に実行したSQL文を一覧表示します。", &TfrmSQL::ShowLog,
         QKeySequence()},
        {"actOpen", "開く(&O)", "開く|SQLスクリプトファイルを開きます。", &TfrmSQL::OpenFiles,
         QKeySequence()},
        {"actSave", "保存(&S)", "保存|入力したSQL文をスクリプトファイルとして保存します。",
         &TfrmSQL::SaveFile, QKeySequence()},
        {"actExit", "終了(&X)", "終了|画面を閉じます。", nullptr, QKeySequence()},
    };
    for (const Def &d : defs) {
        auto *a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        const QString hint = QString::fromUtf8(d.hint);
        // The hint is split at its first '|': the part before it becomes the tool tip and the rest
        // the status tip.
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        if (!d.key.isEmpty()) {
            a->setShortcut(d.key);
            // The shortcuts act only while focus is inside this window, so several SQL windows do
            // not compete for them.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        // Slots run inside RunReported. The row with no slot closes the form instead.
        if (d.slot)
            connect(a, &QAction::triggered, this,
                    [this, slot = d.slot] { RunReported([this, slot] { (this->*slot)(); }); });
        else
            connect(a, &QAction::triggered, this, [this] { closeForm(); });
    }
}

// Looks among direct children only. An unknown name gives a null pointer, so callers depend on the
// names used in buildActions.
QAction *TfrmSQL::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TfrmSQL::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnuSQL"));
    QMenu *menu = m_menuBar->addMenu(QStringLiteral("SQL実行(&O)"));
    menu->setObjectName(QStringLiteral("mnuSQLExec"));
    menu->addAction(action("actExecute"));
    menu->addAction(action("actExecuteCurrent"));
    menu->addSeparator();
    menu->addAction(action("actPrevious"));
    menu->addAction(action("actNext"));
    menu->addAction(action("actLog"));
    menu->addSeparator();
    menu->addAction(action("actOpen"));
    menu->addAction(action("actSave"));
    layout->setMenuBar(m_menuBar);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbSQL"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The exit action is on the tool bar only, not in the menu.
    for (const char *name :
         {"actExecute", "actExecuteCurrent", "actPrevious", "actNext", "actLog", "actExit"})
        bar->addAction(action(name));
    bar->addSeparator();
    bar->addAction(action("actOpen"));
    bar->addAction(action("actSave"));
    bar->addSeparator();
    bar->addWidget(createConnectionSelector(bar));
    layout->addWidget(bar);

    m_splSQL = new QSplitter(Qt::Vertical, this);
    m_splSQL->setObjectName(QStringLiteral("splSQL"));
    m_splSQL->setChildrenCollapsible(false);
    layout->addWidget(m_splSQL, 1);

    m_splBind = new QSplitter(Qt::Horizontal, m_splSQL);
    m_splBind->setObjectName(QStringLiteral("pnlSQL"));
    m_splBind->setMinimumHeight(kEditorMinimum);
    // m_pnlSQL is the editor-and-bind splitter itself, so SavePlacement stores that splitter's
    // height.
    m_pnlSQL = m_splBind;
    m_edtSQL = new TvxEditor(m_splBind);
    m_edtSQL->setObjectName(QStringLiteral("edtSQL"));
    if (VxMainHost *host = VxMainHost::instance())
        host->prepareEditor(m_edtSQL);
    // Files dropped on the editor replace its text instead of inserting their names.
    connect(m_edtSQL, &TvxEditor::filesDropped, this,
            [this](const QStringList &paths) { loadFiles(paths); });
    // The connection is looked up on each completion request, so a switched connection is
    // followed. Without one, the callback gives null.
    attachCompletion(m_edtSQL, [this]() -> DbConnection * {
        return connection() ? connection()->services() : nullptr;
    });
    // Every text change updates the run and save actions and marks the text unsettled.
    connect(m_edtSQL, &QsciScintilla::textChanged, this, &TfrmSQL::updateActions);
    connect(m_edtSQL, &QsciScintilla::textChanged, this, [this] { m_textSettled = false; });
    m_grdBind = new TvxBindGrid(m_bindValues, m_splBind);
    m_grdBind->setObjectName(QStringLiteral("grdBind"));
    // The bind grid starts hidden, and LoadPlacement hides it again.
    m_grdBind->hide();
    m_splBind->setStretchFactor(0, 2);
    m_splBind->setStretchFactor(1, 1);

    m_pgcResult = new QTabWidget(m_splSQL);
    m_pgcResult->setObjectName(QStringLiteral("pgcResult"));

    m_tabResult = new QWidget(m_pgcResult);
    m_tabResult->setObjectName(QStringLiteral("tabResult"));
    auto *resultLayout = new QVBoxLayout(m_tabResult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);
    auto *outputSplit = new QSplitter(Qt::Vertical, m_tabResult);
    m_fraData = new TfraData(outputSplit);
    m_fraData->OutputName = QStringLiteral("SQL");
    // The Excel output reads the latest data by running the editor's text again.
    m_fraData->SetExportRequery([this] { Execute(); });
    // The edit toggle runs the editor's text again rather than the frame's base SQL.
    m_fraData->SetRequeryOnEditToggle(false);
    // Toggling edit mode runs the text again through the action. The toggle is ignored while a run
    // is in progress or when the action is disabled (empty text).
    connect(m_fraData, &TfraData::editModeChanged, this, [this] {
        if (!m_running && action("actExecute")->isEnabled())
            action("actExecute")->trigger();
    });
    // DBMS_OUTPUT of PL/SQL blocks: shown only once a block wrote something.
    m_memOutput = new QPlainTextEdit(outputSplit);
    m_memOutput->setObjectName(QStringLiteral("memOutput"));
    m_memOutput->setReadOnly(true);
    m_memOutput->hide();
    outputSplit->setStretchFactor(0, 3);
    outputSplit->setStretchFactor(1, 1);
    resultLayout->addWidget(outputSplit, 1);
    m_pgcResult->addTab(m_tabResult, QStringLiteral("結果"));

    m_tabPlan = new QWidget(m_pgcResult);
    m_tabPlan->setObjectName(QStringLiteral("tabPlan"));
    auto *planLayout = new QVBoxLayout(m_tabPlan);
    planLayout->setContentsMargins(0, 0, 0, 0);
    m_fraExplan = new TfraExplan(m_tabPlan);
    planLayout->addWidget(m_fraExplan);
    m_pgcResult->addTab(m_tabPlan, QStringLiteral("実行計画"));

    // The editor keeps its stored height; the result takes what the window gains.
    m_splSQL->setStretchFactor(0, 0);
    m_splSQL->setStretchFactor(1, 1);
}

// A text that is only one line break can be saved but not run. Text of spaces counts as runnable.
void TfrmSQL::updateActions()
{
    const QString text = m_edtSQL->text();
    const bool hasText = !text.isEmpty();
    const bool runnable = hasText && text != QLatin1String("\r\n") && text != QLatin1String("\n");
    action("actExecute")->setEnabled(runnable);
    action("actExecuteCurrent")->setEnabled(runnable);
    action("actSave")->setEnabled(hasText);
}

void TfrmSQL::updateCaption()
{
    setWindowTitle(captionOf(formTitleText(), connection()));
}

void TfrmSQL::showStatus(const QString &text)
{
    if (VxMainHost *host = VxMainHost::instance())
        host->showStatus(text);
}

// ---------------------------------------------------------------------------------
// Connection

void TfrmSQL::rebindQueries(VxConnection *connection)
{
    // Closes the shown result before the base class moves the queries to the new connection, then
    // points the plan frame at that connection.
    if (m_fraData)
        m_fraData->CloseResult();
    TvxForm::rebindQueries(connection);
    if (m_fraExplan)
        m_fraExplan->setConnection(connection);
}

void TfrmSQL::closeQueries()
{
    // Nothing is drawn from a query that is about to close.
    m_fraData->CloseResult();
    // The base class closes the queries only after the frame has let go of the result.
    TvxForm::closeQueries();
}

// ---------------------------------------------------------------------------------
// Execute

void TfrmSQL::Execute()
{
    // Execute is also called directly by the export requery, so the enabled state is checked here
    // as well.
    if (!action("actExecute")->isEnabled())
        return;
    const QStringList lines = m_edtSQL->textLines();
    if (!m_edtSQL->hasSelectedText()) {
        run(lines, 0);
        return;
    }
    // Whole lines: a selection that ends at the start of a line leaves that line out.
    int fromLine = 0, fromColumn = 0, toLine = 0, toColumn = 0;
    m_edtSQL->selectionRange(&fromLine, &fromColumn, &toLine, &toColumn);
    if (toColumn == 0 && toLine > fromLine)
        --toLine;
    run(lines.mid(fromLine, toLine - fromLine + 1), fromLine);
}

void TfrmSQL::ExecuteCurrent()
{
    if (!action("actExecuteCurrent")->isEnabled())
        return;
    const QStringList lines = m_edtSQL->textLines();
    const int caret = m_edtSQL->caretLine();
    // The statement whose lines, or whose closing "/" line, hold the caret; after the
    // last "/" there is none.
    for (const VxSql::Statement &s : VxSql::splitStatements(lines)) {
        if (caret >= s.firstLine && caret <= s.endLine) {
            run(s.lines, s.firstLine);
            return;
        }
    }
}

void TfrmSQL::run(const QStringList &lines, int firstLine)
{
    WaitCursor wait;
    // The log gets the whole editor text, not just the lines that run, with the modified flag read
    // before it is cleared.
    const QStringList text = m_edtSQL->textLines();
    const bool modified = m_edtSQL->isModified();
    m_edtSQL->setModified(false);
    m_textSettled = true;
    // A log failure is reported, but the run still goes ahead.
    try {
        m_history.recordRun(text, modified);
    } catch (const SqlLogError &error) {
        MsgBox(error.message(), VxMb::IconError);
    }
    // The text is logged even when there is no connection to run it on.
    if (!connection())
        return;
    // The tab on show decides between a run and an explain.
    if (m_pgcResult->currentWidget() == m_tabPlan)
        runPlanPage(lines);
    else
        runResultPage(lines, firstLine);
}

void TfrmSQL::runResultPage(const QStringList &lines, int firstLine)
{
    // Cleared and hidden so that only this run's output appears. The buffer size is read from the
    // settings on every run.
    m_memOutput->clear();
    m_memOutput->hide();
    m_loop->setOutputBuffer(Settings::instance().OutputBuf);
    // m_running stays true for the whole run and is restored even if an exception leaves run. The
    // edit-mode handler checks it.
    const QScopedValueRollback<bool> running(m_running, true);
    try {
        // EOCIAbort ends the run without a message; other exceptions go on to the caller.
        m_loop->run(lines, firstLine);
    } catch (const EOCIAbort &) {
    }
}

void TfrmSQL::runPlanPage(const QStringList &lines)
{
    // Only the first statement is explained, with its remark lines removed and its lines joined
    // with '\n'.
    QStringList statement = VxSql::firstStatementLines(lines);
    VxSql::StripRemarkLines(statement);
    try {
        m_fraExplan->SetStatement(statement.join(u'\n'));
        // If a bind value still has to be entered, the prompt goes to the status bar and nothing
        // is explained.
        if (m_bindValues->collect(m_fraExplan->qryData()->Params()) == TvxBindValues::MustAsk) {
            showStatus(TvxBindValues::prompt());
            return;
        }
        QElapsedTimer timer;
        timer.start();
        m_fraExplan->Explain();
        // The time shown leaves out the frame's waited milliseconds. Example: 900 ms elapsed with
        // 600 waited shows 300 ms.
        showStatus(TvxSqlRunLoop::elapsedText(timer.elapsed() - m_fraExplan->waitedMs()));
    } catch (const EOCIAbort &) {
    } catch (const std::exception &error) {
        // After the message, focus returns to the editor so the statement can be corrected.
        MsgBox(errorText(error), VxMb::IconError | VxMb::Ok);
        m_edtSQL->setFocus();
    }
}

// ---------------------------------------------------------------------------------
// History

void TfrmSQL::loadEntry(const QStringList &lines)
{
    // A history entry counts as settled and unmodified, so closing does not ask about it. The
    // caret goes to the top.
    WaitCursor wait;
    m_edtSQL->setTextLines(lines);
    m_edtSQL->setModified(false);
    m_edtSQL->setCaret(0, 0);
    m_textSettled = true;
    updateActions();
}

void TfrmSQL::Previous()
{
    // With no further entry, nothing is returned and the editor keeps its text.
    if (const std::optional<QStringList> lines = m_history.previous())
        loadEntry(*lines);
}

void TfrmSQL::Next()
{
    if (const std::optional<QStringList> lines = m_history.next())
        loadEntry(*lines);
}

void TfrmSQL::ShowLog()
{
    // A negative position means the list closed without a choice. select moves the history's place
    // to the chosen entry.
    const int position = TfrmSQLLog::ShowLogList(this, SqlLog::program());
    if (position >= 0)
        loadEntry(m_history.select(position));
}

// ---------------------------------------------------------------------------------
// Files

QString TfrmSQL::fileFilter()
{
    return QStringLiteral("SQLファイル(*.sql);;テキストファイル(*.txt);;すべてのファイル(*)");
}

void TfrmSQL::OpenFiles()
{
    const QStringList paths = vxGetOpenFileNames(this, QStringLiteral("開く"), {}, fileFilter());
    if (paths.isEmpty())
        return;
    loadFiles(paths);
}

// paths is taken by value, so the caller's list stays unsorted. Example: "b.sql" and "A.sql" load
// as A.sql then b.sql.
void TfrmSQL::loadFiles(QStringList paths)
{
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList lines;
    for (const QString &path : paths) {
        // A file the editor would cut (a NUL) or change (bytes no encoding reads) is
        // refused whole: running or saving a part of it would lose the rest.
        QString text, error;
        // A file that fails stops the whole load before setTextLines, so the editor keeps its old
        // text even when earlier files were read.
        if (!readTextFileChecked(path, text, error)) {
            MsgBox(error, VxMb::IconError);
            return;
        }
        lines += SqlLog::splitLines(text);
    }
    m_edtSQL->setTextLines(lines);
    m_edtSQL->setCaret(0, 0);
    // Loaded text counts as settled until it is edited.
    m_textSettled = true;
    updateActions();
}

void TfrmSQL::SaveFile()
{
    const QString path =
        vxGetSaveFileName(this, QStringLiteral("保存"), QStringLiteral("Script.sql"), fileFilter());
    // A cancelled dialog leaves the text unsettled, which CloseQuery reads as a save that did not
    // happen.
    if (path.isEmpty())
        return;
    QString error;
    if (!m_edtSQL->saveToFile(path, &error)) {
        MsgBox(error, VxMb::IconError);
        return;
    }
    // Only a successful save settles the text.
    m_textSettled = true;
    MsgBox(QStringLiteral("ファイルに出力しました。"), VxMb::IconInformation);
}

void TfrmSQL::showEvent(QShowEvent *event)
{
    TvxForm::showEvent(event);
    // Typing starts in the editor, not in the first control of the tool bar.
    if (!event->spontaneous())
        m_edtSQL->setFocus();
}

void TfrmSQL::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL drag is accepted here; dropEvent then keeps only local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmSQL::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // A drop with no local file leaves the drop unaccepted and the editor unchanged.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    loadFiles(paths);
}

// ---------------------------------------------------------------------------------
// Closing

QString TfrmSQL::unsavedQuestion()
{
    return QStringLiteral("SQL文が変更されています。保存しますか？");
}

bool TfrmSQL::hasUnsavedText() const
{
    // Text of blanks only is never asked about.
    return !m_textSettled && !m_edtSQL->text().trimmed().isEmpty();
}

bool TfrmSQL::CloseQuery()
{
    // An edited record the server does not hold is asked about before anything else.
    if (!m_fraData->CloseQuery())
        return false;
    if (hasUnsavedText()) {
        const int answer = MsgBox(unsavedQuestion(), VxMb::YesNoCancel | VxMb::IconQuestion);
        // SaveFile sets m_textSettled only when it writes the file, and No settles the text
        // without writing. Both paths are read by the check below.
        if (answer == VxMb::IdYes)
            RunReported([this] { SaveFile(); });
        else if (answer == VxMb::IdNo)
            m_textSettled = true;
        // Cancel, or a save that was cancelled or failed, keeps the text and the window.
        if (!m_textSettled)
            return false;
    }
    return TvxForm::CloseQuery();
}

// ---------------------------------------------------------------------------------
// Placement

void TfrmSQL::LoadPlacement()
{
    TvxForm::LoadPlacement();
    Registry reg;
    // The default is a third of the frame's height. Example: frame 600 gives 200; a stored 10 is
    // raised to 30; with a splitter 40 high, total becomes max(40, 60) = 60 and the sizes {30,
    // 30}.
    int pane = frameWidget()->height() / 3;
    if (reg.openKey(placementPath(QString::fromLatin1(kPlacementKey)), false))
        pane = reg.readInteger(kSqlHeight, pane);
    pane = std::max(pane, kEditorMinimum);
    const int total = std::max(m_splSQL->height(), pane + kEditorMinimum);
    m_splSQL->setSizes({pane, total - pane});
    m_grdBind->hide();
    // The bind values are hidden again after placement, whatever their state was.
    m_bindValues->hide();
}

void TfrmSQL::SavePlacement()
{
    TvxForm::SavePlacement();
    // The height is written only when windowStateCode() is 0, so any other state keeps the last
    // stored value.
    if (windowStateCode() != 0)
        return;
    Registry reg;
    if (reg.openKey(placementPath(QString::fromLatin1(kPlacementKey)), true))
        reg.writeInteger(kSqlHeight, m_pnlSQL->height());
}

TvxOraQuery *TfrmSQL::resultQuery() const
{
    // The result query belongs to the data frame, the same query the run loop uses.
    return m_fraData->qryData();
}
