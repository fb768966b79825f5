/*
 * Builds the view definition window and drives it. buildControls lays out the definition, source,
 * data and plan pages, loadView fills them from TvxViewModel, and Compile runs the chosen script
 * plus the re-created triggers, then reloads. While m_filling is set, the grid's cellChanged
 * handler leaves the modified state alone, so programmatic fills do not count as edits. ShowData
 * and ShowPlan build the same SELECT from m_displayed, and each places the one condition panel
 * into its own page's splitter. For a new view, the event filter tracks the owner and name boxes
 * and rewrites the source when they change.
 */
#include "objects/fview.h"

#include "app/vxerror.h"
#include "app/vxsub.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/ddlwriters.h"
#include "ddl/triggerdef.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "frames/ffldlist.h"
#include "frames/fxlsexec.h"
#include "frames/rdata.h"
#include "frames/rexplan.h"
#include "frames/sqlcompletion.h"
#include "frames/xlsreport.h"
#include "objects/defwindow.h"
#include "objects/wherepanel.h"
#include "oracle/ociquery.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"
#include "ui/vxgrid.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

// The model starts from the connection's server version, or 90000 without a connection; loadView
// sets it again from the connection before loading.
TfrmView::TfrmView(QWidget *owner, VxConnection *connection, const QString &name,
                   const QString &objectOwner, int openMode)
    : TvxDefinitionForm(owner, name, objectOwner),
      m_model(connection ? connection->serverVersion() : 90000)
{
    setupForm("frmView", connection, VxType::View, kPlacementKey);
    buildControls();
    // An empty name opens the source page, and an openMode from PageDefine to PageData is used as
    // given. Anything else, such as 3 (PageExplan) or -1, falls back to the definition page.
    finishDefinition(pagObject, name.isEmpty()                                   ? PageSource
                                : openMode >= PageDefine && openMode <= PageData ? openMode
                                                                                 : PageDefine);
    // Only an existing view binds the condition panel to its object here; a new one is bound after
    // its first successful compile.
    if (!name.isEmpty())
        pnlWhere->setObject(this->objectOwner(), name, true);
    // Loading comes last, once every control and the starting page exist, because loadView fills
    // the controls and may show data or the plan for that page.
    loadView();
}

QString TfrmView::captionFor(const QString &owner, const QString &name,
                             const VxConnection *connection)
{
    return definitionCaption(QStringLiteral("VIEW"), owner, name, connection);
}

QWidget *TfrmView::open(const TvxWindowRequest &request)
{
    // The report constructor: the definition report written without a window.
    const QString definition = request.args.value(QStringLiteral("xlsDefinition")).toString();
    // A report request writes to the xlsFile path and returns nullptr, so no window is created for
    // it.
    if (!definition.isEmpty()) {
        VxConnection *c = requestConnection(request);
        writeObjectReport(*c, definition, VxType::View, requestOwner(request, c),
                          request.objectName,
                          request.args.value(QStringLiteral("xlsFile")).toString());
        return nullptr;
    }
    // Otherwise openRequest resolves the connection and owner, and the window opens on
    // request.openMode.
    const auto [connection, owner] = openRequest<TfrmView>(request);
    return new TfrmView(request.owner, connection, request.objectName, owner, request.openMode);
}

QString TfrmView::objectOwner() const
{
    // The owner comes from enteredOwner() rather than a stored owner, and the scripts, queries and
    // statements of this window take their owner from here.
    return enteredOwner();
}

void TfrmView::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The built chrome is copied into the TvxDefinitionChrome base before any toolbar button is
    // added to tolCmd.
    static_cast<TvxDefinitionChrome &>(*this) = buildDefinitionChrome(this, root);
    btnGrant = definitionToolButton(tolCmd, "btnGrant", QStringLiteral("権限(&G)"));
    btnCross = definitionToolButton(tolCmd, "btnCross", QStringLiteral("クロスリファレンス(&F)"));
    btnDataGenerate =
        definitionToolButton(tolCmd, "btnDataGenerate", QStringLiteral("データ生成ツール(&W)"));
    btnPrint = definitionToolButton(tolCmd, "btnPrint", QStringLiteral("印刷(&P)"));
    btnExcel = definitionToolButton(tolCmd, "btnExcel", QStringLiteral("Excel出力(&E)"));
    btnExcel->setToolTip(QStringLiteral("定義書をExcelに出力"));
    btnExcel->setStatusTip(QStringLiteral("定義書をExcelファイルに出力します。"));
    // The windows behind these come later.
    for (QToolButton *b : {btnGrant, btnCross, btnDataGenerate, btnPrint, btnExcel}) {
        // Only Excel and Print start enabled, and ChangedIsNew later turns Excel off for a new
        // view.
        b->setEnabled(b == btnExcel || b == btnPrint);
        tolCmd->addWidget(b);
    }
    // The report uses the current owner and m_name; without a connection the click does nothing.
    connect(btnExcel, &QToolButton::clicked, this, [this] {
        if (VxConnection *c = connection())
            RunDefinitionReportDialog(*c, VxType::View, objectOwner(), m_name, this);
    });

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
    dv->addLayout(commentRow);
    grdColumn = new TvxStringGrid(tabDefine);
    grdColumn->setObjectName(QStringLiteral("grdColumn"));
    grdColumn->setColumnCount(ColCount);
    grdColumn->setColumnTitles({QStringLiteral("項目名"), QStringLiteral("型"),
                                QStringLiteral("長さ"), QStringLiteral("必須"),
                                QStringLiteral("省略時値"), QStringLiteral("コメント")});
    grdColumn->horizontalHeader()->setStretchLastSection(true);
    // Only the comments of a view's columns can change here.
    for (int c = ColName; c < ColComment; ++c)
        grdColumn->setColumnEditor(c, TvxStringGrid::ReadOnlyCell);
    dv->addWidget(grdColumn, 1);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));

    tabSource = new QWidget;
    tabSource->setObjectName(QStringLiteral("tabSource"));
    auto *sv = new QVBoxLayout(tabSource);
    txtSource = new TvxEditor(tabSource);
    txtSource->setObjectName(QStringLiteral("txtSource"));
    // The completer asks for the connection on each use and gets null when the window has none.
    attachCompletion(txtSource, [this]() -> DbConnection * {
        return connection() ? connection()->services() : nullptr;
    });
    sv->addWidget(txtSource);
    pagObject->addTab(tabSource, QStringLiteral("ソース"));
    connectDefinitionPrint(
        this, btnPrint, pagObject, tabSource,
        [this] { return objectOwner() + QLatin1Char('.') + m_name; },
        [this] { return txtSource->textLines(); });

    tabData = new QWidget;
    tabData->setObjectName(QStringLiteral("tabData"));
    auto *av = new QVBoxLayout(tabData);
    m_dataSplit = new QSplitter(Qt::Vertical, tabData);
    // The panel starts in the data splitter. ShowData and ShowPlan each place it into their own
    // page's splitter before querying, so one panel serves both pages.
    pnlWhere = new TvxWherePanel(m_dataSplit);
    fraData = new TfraData(m_dataSplit);
    fraData->setObjectName(QStringLiteral("fraData"));
    m_dataSplit->addWidget(pnlWhere);
    m_dataSplit->addWidget(fraData);
    av->addWidget(m_dataSplit, 1);
    pagObject->addTab(tabData, QStringLiteral("データ"));

    tabExplan = new QWidget;
    tabExplan->setObjectName(QStringLiteral("tabExplan"));
    auto *ev = new QVBoxLayout(tabExplan);
    m_explanSplit = new QSplitter(Qt::Vertical, tabExplan);
    fraExplan = new TfraExplan(m_explanSplit);
    fraExplan->setObjectName(QStringLiteral("fraExplan"));
    m_explanSplit->addWidget(fraExplan);
    ev->addWidget(m_explanSplit, 1);
    pagObject->addTab(tabExplan, QStringLiteral("実行計画"));
    // The plan alone: running a view's query for statistics is asked for, not assumed.
    fraExplan->statisticsToggle()->setChecked(false);
    fraExplan->statisticsList()->hide();

    connectDefinitionChrome(this, *this, [this] { deleteView(); });
    connect(txtComment, &QLineEdit::textEdited, this, &TfrmView::markModified);
    connect(txtSource, &QsciScintilla::textChanged, this, [this] { sourceEdited(PageSource); });
    // While fillColumns sets m_filling, cell changes leave the modified state alone. Otherwise the
    // window stays modified once either it or the grid reports a change.
    connect(grdColumn, &QTableWidget::cellChanged, this, [this] {
        if (!m_filling)
            setModified(isModified() || grdColumn->isModified());
        updateActions();
    });
    // Execute in the condition panel refreshes whichever of the data and plan pages is shown, and
    // it runs inside RunReported.
    connect(pnlWhere, &TvxWherePanel::execRequested, this, [this] {
        RunReported([this] {
            if (m_page == PageExplan)
                ShowPlan();
            else
                ShowData();
        });
    });
    connect(pnlWhere->btnField, &QToolButton::clicked, this,
            [this] { RunReported([this] { chooseColumns(); }); });
    // Focus events of these three widgets reach eventFilter, which tracks renames of a new view.
    for (QWidget *w : {static_cast<QWidget *>(cmbSchema), static_cast<QWidget *>(txtName),
                       static_cast<QWidget *>(txtSource)})
        w->installEventFilter(this);
}

void TfrmView::ChangedIsNew()
{
    // The early return covers calls made before the chrome and its pnlName exist.
    if (!pnlName)
        return;
    const bool isNew = isNewObject();
    pnlName->setEnabled(isNew);
    // A new view shows only the source page, because definition, data and plan have nothing to
    // show until the view exists.
    pagObject->setTabVisible(PageDefine, !isNew);
    pagObject->setTabVisible(PageData, !isNew);
    pagObject->setTabVisible(PageExplan, !isNew);
    btnExcel->setEnabled(!isNew);
    updateCaption();
    updateActions();
    // Focus goes to the name box because eventFilter sends focus away from the source while the
    // name is empty.
    if (isNew)
        txtName->setFocus();
}

void TfrmView::updateActions()
{
    // Nothing is updated while the chrome's buttons are not built yet.
    if (!btnCompile)
        return;
    // Compile is always possible on the source page, where the text itself is the script, and
    // elsewhere only after a change. Rollback is also offered on the data and plan pages without
    // any change.
    btnCompile->setEnabled(isModified() || m_page == PageSource);
    btnRollback->setEnabled(isModified() || m_page == PageData || m_page == PageExplan);
    btnDelete->setEnabled(!isNewObject());
}

bool TfrmView::eventFilter(QObject *watched, QEvent *event)
{
    // Only a new view reacts to focus here; an existing view passes every event straight to the
    // base filter.
    if (isNewObject() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        // Entering the source with an empty name sends focus back to the name box, so the CREATE
        // text is not entered before the view has a name.
        if (watched == txtSource && in && txtName->text().trimmed().isEmpty()) {
            txtName->setFocus();
        } else if (watched == cmbSchema || watched == txtName) {
            const bool ownerBox = watched == cmbSchema;
            // On entering a box, its current text is saved as the old value, which nameBoxLeft
            // compares against on leaving.
            if (in) {
                (ownerBox ? m_enteredOwner : m_enteredName) =
                    ownerBox ? cmbSchema->text() : txtName->text();
            } else {
                nameBoxLeft(ownerBox);
            }
        }
    }
    return TvxForm::eventFilter(watched, event);
}

void TfrmView::nameBoxLeft(bool ownerBox)
{
    // Both the new texts and the texts saved on entering are trimmed before renameNewViewText sees
    // them.
    const QString owner = cmbSchema->text().trimmed(), name = txtName->text().trimmed();
    const QString text = txtSource->text();
    const QString changed = renameNewViewText(text, owner, name, m_enteredOwner.trimmed(),
                                              m_enteredName.trimmed(), ownerBox);
    (ownerBox ? m_enteredOwner : m_enteredName) = ownerBox ? owner : name;
    // Only an actual change in the source marks the window modified.
    if (changed != text) {
        txtSource->setText(changed);
        markModified();
    }
    updateCaption();
}

void TfrmView::fillColumns()
{
    // std::exchange keeps the caller's m_filling (true inside loadView) and restores it at the
    // end, so a nested fill does not clear the caller's flag.
    const bool filling = std::exchange(m_filling, true);
    grdColumn->setRowCount(0);
    for (const TvxTableColumn &col : m_model.snapshot().columns) {
        // Each column becomes one row in model order, with required shown as "1" and otherwise a
        // single space.
        const int row =
            grdColumn->appendRow({col.name, col.type, col.length,
                                  col.required ? QStringLiteral("1") : QStringLiteral(" "),
                                  col.defaultValue, col.comment});
        // The column's tag is kept in the name cell's UserRole.
        grdColumn->item(row, ColName)->setData(Qt::UserRole, col.tag);
    }
    m_filling = filling;
}

void TfrmView::loadView()
{
    VxConnection *c = connection();
    if (!c)
        return;
    // The version is refreshed from the live connection before each load, replacing the
    // constructor's fallback.
    m_model.setServerVersion(c->serverVersion());
    // m_filling stays set until the refills below are done, so the grid and source refills do not
    // mark the window modified.
    m_filling = true;
    auto failed = [this] {
        m_filling = false;
        MsgBox(QStringLiteral("定義情報を読み込めませんでした。"), VxMb::IconError);
        Abort();
    };
    // A new view starts an empty model for the owner and saves the box texts as the old values
    // that rename tracking compares against.
    if (isNewObject()) {
        m_model.startNew(objectOwner());
        cmbSchema->setText(objectOwner());
        m_enteredOwner = cmbSchema->text();
        m_enteredName = txtName->text();
    } else {
        if (!m_model.load(*c, objectOwner(), m_name))
            failed();
        cmbSchema->setText(objectOwner());
        txtName->setText(m_name);
    }
    txtComment->setText(m_model.snapshot().comment);
    fillColumns();
    // An existing view keeps its earlier displayed columns in order where they still exist, and
    // shows all columns if none survive. Example: m_displayed {A, B} with columns now {B, C} gives
    // {B}, while an empty m_displayed gives {B, C}.
    if (!isNewObject()) {
        QStringList names;
        for (const TvxTableColumn &col : m_model.snapshot().columns)
            names << col.name;
        pnlWhere->setColumns(names);
        QStringList kept;
        for (const QString &n : m_displayed)
            if (names.contains(n))
                kept << n;
        m_displayed = kept.isEmpty() ? names : kept;
    }
    recordBaselines(this);
    // Only an existing view on the source page gets its CREATE text regenerated; a new view keeps
    // what was typed.
    if (!isNewObject() && (m_page == PageSource))
        regenerateSource();
    m_filling = false;
    // The modified state is cleared after all refills, so the loaded state starts unmodified.
    setModified(false);
    updateActions();
    // The data or plan page is queried again when it is the one shown.
    if (m_page == PageData)
        ShowData();
    else if (m_page == PageExplan)
        ShowPlan();
}

TvxViewScriptOptions TfrmView::scriptOptions() const
{
    const Settings &s = Settings::instance();
    TvxViewScriptOptions o;
    // On the source page the script is the CREATE text; on other pages createForm is false.
    o.createForm = m_page == PageSource;
    o.columnList = s.DisplayViewCol;
    // Never here: the compile must not create a view it cannot check.
    o.force = false;
    o.prefix = ownerPrefix(objectOwner());
    return o;
}

void TfrmView::pullComments()
{
    // Owner, name and comments are copied from the controls into the working definition, and the
    // other column fields stay as loaded.
    TvxViewDefinition &w = m_model.working();
    w.owner = objectOwner();
    w.name = enteredName();
    w.comment = txtComment->text();
    // Rows beyond either the grid's or the model's count are skipped, so differing sizes stay in
    // range.
    for (int r = 0; r < grdColumn->rowCount() && r < w.columns.size(); ++r)
        w.columns[r].comment = grdColumn->cell(r, ColComment);
}

QStringList TfrmView::viewScript()
{
    // pullComments runs first because GetViewScript works from the working definition.
    pullComments();
    QStringList lines;
    m_model.GetViewScript(lines, scriptOptions());
    return lines;
}

void TfrmView::regenerateSource()
{
    const QStringList lines = viewScript();
    const bool filling = std::exchange(m_filling, true);
    txtSource->setTextLines(lines);
    // Emptying the undo buffer after setting the text keeps undo from returning to the text before
    // regeneration.
    txtSource->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    txtSource->setCaret(0, 0);
    m_filling = filling;
}

QString TfrmView::dataStatement()
{
    // Columns follow the m_displayed order, and a name no longer in the snapshot is left out.
    // Example: m_displayed {B, A} over columns A, B gives B then A.
    QList<TvxDataColumn> displayed;
    for (const QString &n : m_displayed)
        for (const TvxTableColumn &col : m_model.snapshot().columns)
            if (col.name == n)
                displayed << TvxDataColumn{col.name, col.type};
    return pnlWhere->buildSelect(displayed);
}

void TfrmView::ShowData()
{
    VxConnection *c = connection();
    if (!c || isNewObject())
        return;
    // Pending input is committed first, so the condition panel's latest text reaches the
    // statement.
    CommitFocusedInput();
    pnlWhere->placeInto(m_dataSplit);
    const QString sql = dataStatement();
    // Querying clears the modified state, and updateActions then sets the buttons for this page.
    setModified(false);
    updateActions();
    fraData->OutputName = objectOwner() + u'.' + m_name;
    // The data query is pointed at the connection's main alias only when it uses a different one.
    if (fraData->qryData()->DatabaseName() != c->mainAlias())
        fraData->qryData()->SetDatabaseName(c->mainAlias());
    fraData->SetBaseSQL(sql);
    fraData->Requery();
}

void TfrmView::chooseColumns()
{
    if (isNewObject())
        return;
    QStringList columns = m_displayed;
    // A cancelled picker leaves m_displayed as it was and runs nothing; otherwise the shown page
    // is queried again with the new columns.
    if (!TfrmFieldList::Execute(this, connection(), objectOwner(), m_name, columns))
        return;
    m_displayed = columns;
    if (m_page == PageExplan)
        ShowPlan();
    else
        ShowData();
}

void TfrmView::ShowPlan()
{
    VxConnection *c = connection();
    if (!c || isNewObject())
        return;
    CommitFocusedInput();
    pnlWhere->placeInto(m_explanSplit);
    const QString sql = dataStatement();
    setModified(false);
    updateActions();
    // The plan frame's connection is replaced only when it differs.
    if (fraExplan->connection() != c)
        fraExplan->setConnection(c);
    fraExplan->SetStatement(sql);
    fraExplan->Explain();
}

QStringList TfrmView::triggerAfterScript()
{
    VxConnection *c = connection();
    // A new view has no triggers to re-create, so it yields no lines.
    if (!c || isNewObject())
        return {};
    QStringList lines;
    // Each row holds the trigger owner, name and status at indexes 0, 1 and 2.
    const QList<QStringList> rows =
        c->queryRows(QString::fromLatin1(TriggerSql::kTableTriggers),
                     {{QStringLiteral("OWNER"), objectOwner()}, {QStringLiteral("NAME"), m_name}});
    // The script runs again on this connection: every name carries its owner.
    TvxDDLOptions options = TvxDDLOptions::fromSettings(Settings::instance(), *c);
    options.text.Schema = 0;
    for (const QStringList &row : rows) {
        QString text;
        QTextStream stream(&text);
        // A trigger that cannot be read is left out, the rest still go.
        if (TvxDDLWriters::write(*c, VxType::Trigger, row.value(0), row.value(1), options,
                                 stream) != TvxDDLWriters::Result::Written)
            continue;
        stream.flush();
        // The written text is split into lines, and the empty line left by a trailing newline is
        // dropped.
        QStringList script = text.split(QLatin1Char('\n'));
        if (!script.isEmpty() && script.last().isEmpty())
            script.removeLast();
        lines << script;
        // CREATE OR REPLACE enables the trigger again; a disabled one stays disabled.
        if (row.value(2) == QLatin1String("DISABLED"))
            lines << QStringLiteral("ALTER TRIGGER ") + QuoteName(row.value(0)) + QLatin1Char('.') +
                         QuoteName(row.value(1)) + QStringLiteral(" DISABLE")
                  << QStringLiteral("/");
    }
    return lines;
}

void TfrmView::Compile(QObject *)
{
    // Pending edits are committed before the owner and name are read.
    CommitFocusedInput();
    reportIssues(TvxDefinitionCheck::identity(objectOwner(), enteredName()));
    // Trigger scripts are collected before runCompile, from the triggers as they exist before the
    // view is replaced.
    const QStringList after = triggerAfterScript();
    CompilePlan plan;
    plan.owner = objectOwner();
    plan.name = enteredName();
    // The source page compiles the typed text as it stands, while other pages compile the script
    // generated from the model and comments.
    plan.script = m_page == PageSource ? txtSource->textLines() : viewScript();
    auto reloadAfter = [this] {
        m_displayed.clear();
        loadView();
    };
    // The typed source may end without its separator; the triggers must not join it.
    if (!plan.script.join(QString()).trimmed().isEmpty()) {
        if (plan.script.last().trimmed() != QLatin1String("/") && !after.isEmpty())
            plan.script << QStringLiteral("/");
        plan.script << after;
    }
    const bool wasNew = isNewObject();
    // Only CompileEnd::Done moves the window to the compiled owner and name.
    const CompileEnd end = runCompile(plan);
    // A new view stays new when nothing was created that could be read back.
    if (end == CompileEnd::Unchanged && !wasNew)
        reloadAfter();
    if (end != CompileEnd::Done)
        return;
    const QString owner = plan.owner, name = plan.name;
    m_owner = owner;
    m_name = name;
    setNewObject(false);
    // A new view binds the condition panel and reselects its page with pagObject's signals
    // blocked, so no page-change handler runs before reloadAfter.
    if (wasNew) {
        pnlWhere->setObject(owner, name, true);
        const QSignalBlocker block(pagObject);
        pagObject->setCurrentIndex(m_page);
    }
    // reloadAfter clears m_displayed, so after a compile the data page shows every column.
    reloadAfter();
}

void TfrmView::Reload(QObject *)
{
    // Discarding is asked only for edits on the definition or source page, and a new view is never
    // reloaded, so it keeps its typed source.
    if ((m_page == PageDefine || m_page == PageSource) && isModified() && !confirmDiscard())
        return;
    if (!isNewObject())
        loadView();
}

void TfrmView::deleteView()
{
    // The check items are ignored, and the statement drops owner.name with both parts quoted.
    dropObject([this](const QList<TvxCheckItem> &) {
        return QStringLiteral("DROP VIEW ") + QuoteName(objectOwner()) + QLatin1Char('.') +
               QuoteName(m_name);
    });
}
