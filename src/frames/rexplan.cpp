/*
 * Explains one statement in two parts. The plan comes from EXPLAIN PLAN into a plan table, and the
 * statistics come from the difference of session counters read before and after running the
 * statement. Each part runs inside its own savepoint, which is rolled back at the end. The
 * VxExplain helpers build the SQL and script texts, and the TfraExplan text functions build the
 * messages. setConnection points both queries at the connection's alias, SetStatement fixes the
 * text, and Explain runs the parts the toolbar toggles allow. Counters are read through the
 * connection's background session rather than the measured one, and double-clicking a plan node
 * opens a window for the object it names.
 */
#include "frames/rexplan.h"

#include "app/vxhost.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/sqlsplit.h"
#include "core/textfile.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "oracle/ocidb.h"
#include "oracle/ociintf.h"
#include "oracle/ociquery.h"
#include "ui/escfilter.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

#include <exception>

namespace {

// The names as V$STATNAME spells them; the eleventh row is the statement's row count.
const char *const kStatistics[TfraExplan::kStatisticCount][2] = {
    {"recursive calls", "SQL文の解析等の為に内部的に発生するSQL文の回数"},
    {"db block gets", "INSERT, UPDATE, DELETE, SELECT(FOR UPDATE句有り)文 実行時のデータ要求数"},
    {"consistent gets", "SELECT(FOR UPDATE句無し)文 実行時のデータ要求数"},
    {"physical reads", "ディスクへのデータ要求数"},
    {"redo size", "REDOバイト数"},
    {"bytes sent via SQL*Net to client", "クライアントへの送信バイト数"},
    {"bytes received via SQL*Net from client", "クライアントからの受信バイト数"},
    {"SQL*Net roundtrips to/from client", "クライアントへ送受信した SQL*Netメッセージ数"},
    {"sorts (memory)", "メモリを使用したソート回数"},
    {"sorts (disk)", "ディスクを使用したソート回数"},
    {"Rows processed", "処理対象となった行数"},
};
// Ten server counters; readCounters fills only these, and the row after them holds the row count.
constexpr int kCounterCount = TfraExplan::kStatisticCount - 1;

// Set on a connection once the user was told that its counters cannot be read: the
// message would otherwise come with every explain of a user without the right.
const char kCountersRefusedShown[] = "vxCountersRefusedShown";

// An unquoted part of a table name: a letter, then letters, digits, _, $ and #, at most
// 30 characters, upper-cased as the server would.
std::optional<QString> identifierPart(const QString &raw)
{
    // A quoted part keeps its case and must not be empty, hold a quote or be longer than 30; an
    // unquoted part is upper-cased and checked: " scott " gives SCOTT, "Plan" in quotes gives
    // Plan, 1ABC is refused.
    const QString part = raw.trimmed();
    if (part.size() >= 2 && part.startsWith(u'"') && part.endsWith(u'"')) {
        const QString inner = part.mid(1, part.size() - 2);
        if (inner.isEmpty() || inner.contains(u'"') || inner.size() > 30)
            return std::nullopt;
        return inner;
    }
    const QString upper = part.toUpper();
    if (upper.isEmpty() || upper.size() > 30 || !upper[0].isLetter())
        return std::nullopt;
    for (const QChar c : upper)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'$' && c != u'#')
            return std::nullopt;
    return upper;
}

// Wraps a name already checked by identifierPart; it holds no double quote.
QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// Runs a statement that must not hide the error before it (a savepoint rollback on the
// way out of a failure).
void quietly(DbConnection *services, const QString &sql)
{
    // Only std::exception is swallowed, so the error already in flight is the one the caller sees.
    try {
        services->ExecStatement(sql);
    } catch (const std::exception &) {
    }
}

// Does nothing when no main host exists.
void showStatus(const QString &text)
{
    if (VxMainHost *host = VxMainHost::instance())
        host->showStatus(text);
}

} // namespace

// ---------------------------------------------------------------------------------
// Texts

namespace VxExplain {

// Dots inside quotes do not split: "a.b".x gives "a.b" and "X", scott.plan_table gives
// "SCOTT"."PLAN_TABLE", and a.b.c or an unclosed quote gives nothing.
std::optional<QString> quotedPlanTable(const QString &setting)
{
    // Split at the dot outside double quotes.
    QStringList parts;
    QString current;
    bool inQuotes = false;
    for (const QChar c : setting) {
        if (c == u'"')
            inQuotes = !inQuotes;
        if (c == u'.' && !inQuotes) {
            parts << current;
            current.clear();
            continue;
        }
        // The quotes stay in the part, so identifierPart can tell quoted from unquoted.
        current += c;
    }
    parts << current;
    if (inQuotes || parts.size() > 2)
        return std::nullopt;
    QStringList out;
    for (const QString &part : parts) {
        const std::optional<QString> name = identifierPart(part);
        if (!name)
            return std::nullopt;
        out << quoted(*name);
    }
    return out.join(u'.');
}

QString planTableSetting()
{
    // An empty or all-blank setting means PLAN_TABLE.
    const QString table = Settings::instance().PlanTable.trimmed();
    return table.isEmpty() ? QStringLiteral("PLAN_TABLE") : table;
}

QString statementIdLiteral()
{
    // The statement id comes from the settings, VXP when empty, always as a quoted literal.
    const QString id = Settings::instance().PlanTableID;
    return QuoteStr(id.isEmpty() ? QStringLiteral("VXP") : id);
}

QString planQuery(const QString &table, const QString &id, int serverVersion)
{
    // Servers from 70300 give COST and BYTES; older ones get two blank columns, so fields 5, 6 and
    // 7 have the same places in both.
    const QString costs =
        serverVersion >= 70300 ? QStringLiteral("COST, BYTES, ") : QStringLiteral("' ', ' ', ");
    // LEVEL - 1 makes the root level 0, and STATEMENT_ID in both START WITH and CONNECT BY keeps
    // other statements' rows out of the tree.
    return QStringLiteral("SELECT LEVEL - 1, OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME, ") +
           costs + QStringLiteral("OPTIMIZER") + QStringLiteral(" FROM ") + table +
           QStringLiteral(" START WITH ID = 0 AND STATEMENT_ID = ") + id +
           QStringLiteral(" CONNECT BY PRIOR ID = PARENT_ID AND STATEMENT_ID = ") + id +
           QStringLiteral(" ORDER BY ID, PARENT_ID, POSITION");
}

QString statisticsQuery(int sessionId)
{
    // The session id is put in as a number; the name list matches the first ten kStatistics names.
    return QStringLiteral("SELECT B.NAME, A.VALUE FROM V$SESSTAT A, V$STATNAME B WHERE A.SID = ") +
           QString::number(sessionId) + QStringLiteral(" AND A.STATISTIC# = B.STATISTIC# AND ") +
           QStringLiteral("B.NAME IN('recursive calls','db block gets', 'consistent gets', ") +
           QStringLiteral("'physical reads', 'redo size', 'bytes sent via SQL*Net to client', ") +
           QStringLiteral("'bytes received via SQL*Net from client', "
                          "'SQL*Net roundtrips to/from client', ") +
           QStringLiteral("'sorts (memory)', 'sorts (disk)')");
}

StatisticsRun statisticsRunFor(int statementType)
{
    // SELECT is run, INSERT, UPDATE and DELETE are run only after a question, and every other type
    // is only explained.
    switch (statementType) {
    case OCI_STMT_SELECT:
        return StatisticsRun::Run;
    case OCI_STMT_INSERT:
    case OCI_STMT_UPDATE:
    case OCI_STMT_DELETE:
        return StatisticsRun::AskFirst;
    default:
        return StatisticsRun::PlanOnly;
    }
}

QString planTableScriptPath()
{
    return Settings::instance().paths().programDir + QStringLiteral("plantable.sql");
}

QStringList planTableScript(const QString &quotedTable)
{
    // An unreadable file gives an empty list, which offerPlanTable treats as no script.
    QFile file(planTableScriptPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = decodeTextBytes(file.readAll()).split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // \b stops PLAN_TABLE2 from matching; the first match, e.g. "create table PLAN_TABLE (",
    // becomes "create table " followed by the quoted name and " (".
    static const QRegularExpression create(
        QStringLiteral("^(\\s*CREATE\\s+TABLE\\s+)PLAN_TABLE\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (QString &line : lines) {
        const QRegularExpressionMatch m = create.match(line);
        if (m.hasMatch()) {
            line = m.captured(1) + quotedTable + line.mid(m.capturedEnd());
            // Trailing blank lines are dropped; a file with no matching line gives an empty list.
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
            return lines;
        }
    }
    return {};
}

} // namespace VxExplain

const QStringList &TfraExplan::statisticNames()
{
    // Built once, in kStatistics order, so the index of a name is its row in the statistics list.
    static const QStringList names = [] {
        QStringList out;
        for (const auto &row : kStatistics)
            out << QString::fromUtf8(row[0]);
        return out;
    }();
    return names;
}

QString TfraExplan::planTableWarning(const QString &table)
{
    return table + QStringLiteral("を使用できません。\n") +
           QStringLiteral("添付のスクリプトを実行して PLAN_TABLE を新規作成するか、\n") +
           QStringLiteral("既存の PLAN_TABLE 名をオプション画面で設定してください。");
}

QString TfraExplan::planTableOffer(const QString &table)
{
    return QStringLiteral("\n\n添付のスクリプト ") + VxExplain::planTableScriptPath() +
           QStringLiteral(" を実行して ") + table + QStringLiteral(" を作成しますか？");
}

QString TfraExplan::noSessionIdMessage()
{
    return QStringLiteral("セッションIDを取得できなかったため、統計情報は表示できません。");
}

QString TfraExplan::countersUnreadableMessage()
{
    return QStringLiteral(
        "統計情報を取得できません。V$SESSTAT と V$STATNAME の参照権限が必要です。\n");
}

QString TfraExplan::runQuestion()
{
    return QStringLiteral("統計情報を取得するために、この文を実行してからロールバックします。\n"
                          "実行しますか？");
}

QString TfraExplan::noWindowMessage(int typeCode, const QString &owner, const QString &name)
{
    // The plain type name is used when no Japanese name exists for the code.
    QString type = TypeJapaneseNameOf(typeCode);
    if (type.isEmpty())
        type = TypeNameOf(typeCode);
    return type + QStringLiteral(" ") + owner + u'.' + name +
           QStringLiteral(" を表示する画面はありません。");
}

// ---------------------------------------------------------------------------------
// Frame

TfraExplan::TfraExplan(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfraExplan"));
    m_qryPlan = new TvxOraQuery(this);
    m_qryPlan->setObjectName(QStringLiteral("qryPlan"));
    // The plan query carries its values as literals, so no parameter scan runs on it.
    m_qryPlan->ParamCheck = false;
    m_qryData = new TvxOraQuery(this);
    m_qryData->setObjectName(QStringLiteral("qryData"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbExplan"));
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Both toggles start checked; Explain reads their check state, and the connections below show
    // or hide the panes.
    m_actPlan = bar->addAction(QStringLiteral("計画"));
    m_actPlan->setObjectName(QStringLiteral("actShowPlan"));
    m_actPlan->setToolTip(QStringLiteral("実行計画を表示する"));
    m_actPlan->setCheckable(true);
    m_actPlan->setChecked(true);
    m_actStat = bar->addAction(QStringLiteral("統計"));
    m_actStat->setObjectName(QStringLiteral("actShowStat"));
    m_actStat->setToolTip(QStringLiteral("統計情報を表示する"));
    m_actStat->setCheckable(true);
    m_actStat->setChecked(true);
    layout->addWidget(bar);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter, 1);

    m_tvPlan = new QTreeWidget(splitter);
    m_tvPlan->setObjectName(QStringLiteral("tvPlan"));
    m_tvPlan->setHeaderLabels({QStringLiteral("操作"), QStringLiteral("オブジェクト"),
                               QStringLiteral("COST"), QStringLiteral("BYTE")});
    m_tvPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tvPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvPlan->setColumnWidth(0, 260);
    m_tvPlan->header()->setStretchLastSection(false);
    m_tvPlan->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tvPlan->setColumnWidth(2, 80);
    m_tvPlan->setColumnWidth(3, 80);
    m_tvPlan->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    m_tvPlan->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_tvPlan, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { openNodeObject(item); });

    m_lvStat = new QTreeWidget(splitter);
    m_lvStat->setObjectName(QStringLiteral("lvStat"));
    m_lvStat->setRootIsDecorated(false);
    m_lvStat->setHeaderLabels(
        {QStringLiteral("統計情報"), QStringLiteral("値"), QStringLiteral("説明")});
    m_lvStat->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvStat->setColumnWidth(0, 240);
    m_lvStat->setColumnWidth(1, 100);
    m_lvStat->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // One row per kStatistics entry in table order, so row r is entry r for explainStatistics and
    // statisticValue.
    for (const auto &row : kStatistics) {
        auto *item = new QTreeWidgetItem(m_lvStat);
        item->setText(0, QString::fromUtf8(row[0]));
        item->setText(2, QString::fromUtf8(row[1]));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The plan tree gets three parts of the height for every two of the statistics list.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    connect(m_actPlan, &QAction::toggled, m_tvPlan, &QWidget::setVisible);
    connect(m_actStat, &QAction::toggled, m_lvStat, &QWidget::setVisible);
}

void TfraExplan::setConnection(VxConnection *connection)
{
    m_connection = connection;
    const QString alias = connection ? connection->mainAlias() : QString();
    for (TvxOraQuery *query : {m_qryPlan, m_qryData}) {
        // Each query lets go of its old connection before taking the new alias; a null connection
        // leaves an empty alias.
        query->releaseConnection();
        query->SetDatabaseName(alias);
    }
    // A new connection may know its session: statistics may be asked for again.
    m_actStat->setEnabled(true);
}

void TfraExplan::SetStatement(const QString &text)
{
    m_qryData->Close();
    // Whether parameters are scanned depends on the text, as VxSql::bindCheckFor decides.
    m_qryData->ParamCheck = VxSql::bindCheckFor(text);
    // Without the scan the component would keep the parameters of the last statement.
    if (!m_qryData->ParamCheck)
        m_qryData->Params().Clear();
    m_qryData->SetSQL(text);
    // The text as the query sends it is what EXPLAIN PLAN FOR is given.
    m_statement = m_qryData->sentText();
}

void TfraExplan::Explain()
{
    // The wait time and the one-offer flag start over on each explain.
    m_waitedMs = 0;
    m_creatingPlanTable = false;
    if (!m_connection || !m_connection->services())
        return;
    if (m_actPlan->isChecked())
        explainPlan();
    // Statistics also need the action enabled; disableStatistics turns it off until setConnection
    // turns it on again.
    if (m_actStat->isChecked() && m_actStat->isEnabled())
        explainStatistics();
}

QString TfraExplan::statisticValue(int row) const
{
    const QTreeWidgetItem *item = m_lvStat->topLevelItem(row);
    // A row outside the list gives an empty text.
    return item ? item->text(1) : QString();
}

// ---------------------------------------------------------------------------------
// Plan

void TfraExplan::explainPlan()
{
    DbConnection *services = m_connection->services();
    const QString setting = VxExplain::planTableSetting();
    const std::optional<QString> table = VxExplain::quotedPlanTable(setting);
    const QString id = VxExplain::statementIdLiteral();

    // The savepoint covers the DELETE and the EXPLAIN PLAN, so the rollback at the end leaves the
    // plan table as it was.
    services->ExecStatement(QStringLiteral("SAVEPOINT SV1"));
    bool usable = table.has_value();
    if (usable) {
        try {
            // Old rows with this id are removed first; a failure here, such as a missing table or
            // no right to it, marks the table unusable.
            services->ExecStatement(QStringLiteral("DELETE FROM ") + *table +
                                    QStringLiteral(" WHERE STATEMENT_ID = ") + id);
        } catch (const std::exception &) {
            usable = false;
        }
    }
    if (!usable) {
        // After a successful creation the plan is explained once more; m_creatingPlanTable keeps
        // that second pass from offering again.
        if (offerPlanTable(setting, table))
            explainPlan(); // on the table just created
        return;
    }
    try {
        services->ExecStatement(QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = ") + id +
                                QStringLiteral(" INTO ") + *table + QStringLiteral(" FOR ") +
                                m_statement);
        m_qryPlan->Close();
        m_qryPlan->SetSQL(VxExplain::planQuery(*table, id, m_connection->serverVersion()));
        fillPlanTree();
    } catch (...) {
        m_qryPlan->Close();
        quietly(services, QStringLiteral("ROLLBACK WORK TO SV1"));
        throw;
    }
    // Rolled back only after fillPlanTree has read the rows.
    services->ExecStatement(QStringLiteral("ROLLBACK WORK TO SV1"));
}

bool TfraExplan::offerPlanTable(const QString &setting, const std::optional<QString> &table)
{
    DbConnection *services = m_connection->services();
    // Offered once per explain: a table the script made and still cannot be used gets
    // the plain warning.
    QStringList script;
    // No script when the name could not be quoted, when a creation already ran in this explain, or
    // when the file has no matching line.
    if (table && !m_creatingPlanTable)
        script = VxExplain::planTableScript(*table);
    if (script.isEmpty()) {
        MsgBox(planTableWarning(setting), VxMb::IconWarning);
        services->ExecStatement(QStringLiteral("ROLLBACK WORK TO SV1"));
        return false;
    }
    // Creating a table commits: "No" is the default.
    const int answer = MsgBox(planTableWarning(setting) + planTableOffer(setting),
                              VxMb::IconWarning | VxMb::YesNo | VxMb::DefButton2);
    // SV1 is rolled back before the answer is looked at, so the DDL that may follow has no open
    // work of this explain to commit.
    services->ExecStatement(QStringLiteral("ROLLBACK WORK TO SV1"));
    // The preview can still cancel; false means nothing was created.
    if (answer != VxMb::IdYes || !TfrmDDLPreview::Preview(script, QString(), setting))
        return false;
    if (!TfrmDDLExec::Execute(m_connection, script).ok())
        return false;
    // Makes the recursive explainPlan fall back to the plain warning if the new table still fails.
    m_creatingPlanTable = true;
    return true;
}

void TfraExplan::fillPlanTree()
{
    m_tvPlan->setUpdatesEnabled(false);
    m_tvPlan->clear();
    // Closes the query and turns repainting back on at every exit, a throw from Open or a field
    // read included.
    struct Restore
    {
        QTreeWidget *tree;
        TvxOraQuery *query;
        ~Restore()
        {
            query->Close();
            tree->setUpdatesEnabled(true);
        }
    } restore{m_tvPlan, m_qryPlan};

    m_qryPlan->Open();
    // The last node of each level: a row's parent is the last node one level up.
    QList<QTreeWidgetItem *> lastAt;
    while (!m_qryPlan->Eof()) {
        bool ok = false;
        // A level that is not a number, or is negative, is read as 0.
        int level = m_qryPlan->Fields(0)->AsString().trimmed().toInt(&ok);
        if (!ok || level < 0)
            level = 0;
        // A jump from level 1 to 3 is clamped to 2, so the row hangs under the last level-1 node.
        level = std::min(level, int(lastAt.size()));
        const QString operation = m_qryPlan->Fields(1)->AsString();
        const QString options = m_qryPlan->Fields(2)->AsString();
        const QString owner = m_qryPlan->Fields(3)->AsString();
        const QString name = m_qryPlan->Fields(4)->AsString();

        QTreeWidgetItem *item =
            level == 0 ? new QTreeWidgetItem(m_tvPlan) : new QTreeWidgetItem(lastAt[level - 1]);
        item->setText(0, (operation + u' ' + options).trimmed());
        // The root row shows the optimizer mode from field 7 instead of an object.
        if (level == 0)
            item->setText(1,
                          QStringLiteral("OPTIMIZER_MODE = ") + m_qryPlan->Fields(7)->AsString());
        else
            item->setText(1, owner.isEmpty() ? name : owner + u'.' + name);
        item->setText(2, m_qryPlan->Fields(5)->AsString());
        item->setText(3, m_qryPlan->Fields(6)->AsString());
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        // A full table scan stands out; the other columns keep the normal colour.
        if (item->text(0).contains(QLatin1String("ACCESS FULL")))
            item->setForeground(0, Qt::red);
        // After rows at levels 0, 1 and 2 and then a new level 1, lastAt holds the root and the
        // new node, so no later row attaches to the old branch.
        lastAt.resize(level);
        lastAt.append(item);
        m_qryPlan->Next();
    }
    // The whole tree under the first root is opened.
    if (QTreeWidgetItem *first = m_tvPlan->topLevelItem(0))
        m_tvPlan->expandRecursively(m_tvPlan->indexFromItem(first));
}

// ---------------------------------------------------------------------------------
// Statistics

void TfraExplan::disableStatistics()
{
    // Unchecked and disabled, so Explain skips statistics until setConnection enables them again.
    m_actStat->setChecked(false);
    m_actStat->setEnabled(false);
    for (int r = 0; r < kStatisticCount; ++r)
        m_lvStat->topLevelItem(r)->setText(1, QString());
}

void TfraExplan::explainStatistics()
{
    DbConnection *services = m_connection->services();
    // Session 0 or below means the id could not be read.
    const int sessionId = services->sessionId();
    // Counters of session 0 would read as zeros and look valid.
    if (sessionId <= 0) {
        disableStatistics();
        MsgBox(noSessionIdMessage(), VxMb::IconWarning);
        return;
    }

    m_qryData->Close();
    // Prepared only to learn the statement type.
    m_qryData->Prepare();
    const VxExplain::StatisticsRun how = VxExplain::statisticsRunFor(m_qryData->statementType());
    const auto clearValues = [this] {
        for (int r = 0; r < kStatisticCount; ++r)
            m_lvStat->topLevelItem(r)->setText(1, QString());
    };
    if (how == VxExplain::StatisticsRun::PlanOnly) {
        // Never run what a savepoint cannot undo (DDL commits, a block may commit).
        clearValues();
        showStatus(QStringLiteral("この文は実行しないため、統計情報は取得しません。"));
        return;
    }
    if (how == VxExplain::StatisticsRun::AskFirst) {
        QElapsedTimer asking;
        asking.start();
        const int answer = MsgBox(runQuestion(), VxMb::Question);
        // The time spent on the question is added to m_waitedMs, which Explain sets back to 0.
        m_waitedMs += asking.elapsed();
        if (answer != VxMb::IdYes) {
            clearValues();
            return;
        }
    }

    // The statement's changes are undone by rolling back to this savepoint.
    services->ExecStatement(QStringLiteral("SAVEPOINT SV2"));
    QList<qint64> before, after;
    qint64 rows = 0;
    try {
        // Completion's worker uses the background session too: take turns.
        const QMutexLocker backgroundTurn(&services->backgroundLock());
        TvxOraDatabase *background = services->backgroundDatabase();
        // An open failure is swallowed here and caught by the connected check below.
        if (background && !background->Connected()) {
            try {
                background->Open();
            } catch (const std::exception &) {
            }
        }
        if (!background || !background->Connected()) {
            services->ExecStatement(QStringLiteral("ROLLBACK WORK TO SV2"));
            MsgBox(QStringLiteral("統計用セッションの接続に失敗しました。"), VxMb::IconWarning);
            return;
        }
        // The counter query runs on the background session's alias, not on the measured session.
        TvxOraQuery counters;
        counters.SetDatabaseName(background->DatabaseName());
        counters.ParamCheck = false;
        // Without the right to read other sessions' counters the statement is not run:
        // a bare "table or view does not exist" would not say what failed.
        try {
            before = readCounters(counters, sessionId);
        } catch (const EOCIErrorBase &error) {
            services->ExecStatement(QStringLiteral("ROLLBACK WORK TO SV2"));
            clearValues();
            // The flag is kept on the services object, so the message comes once per connection.
            if (!services->property(kCountersRefusedShown).toBool()) {
                services->setProperty(kCountersRefusedShown, true);
                MsgBox(countersUnreadableMessage() + error.message(), VxMb::IconWarning);
            }
            return;
        }
        // Run reads every row of a SELECT; AskFirst executes the DML and takes its affected row
        // count.
        rows = runForStatistics(how == VxExplain::StatisticsRun::Run);
        after = readCounters(counters, sessionId);
    } catch (...) {
        m_qryData->Close();
        quietly(services, QStringLiteral("ROLLBACK WORK TO SV2"));
        throw;
    }
    services->ExecStatement(QStringLiteral("ROLLBACK WORK TO SV2"));
    // Each value is after minus before: 120 consistent gets before and 145 after shows 25.
    for (int r = 0; r < kCounterCount; ++r)
        m_lvStat->topLevelItem(r)->setText(1, QString::number(after[r] - before[r]));
    m_lvStat->topLevelItem(kCounterCount)->setText(1, QString::number(rows));
}

QList<qint64> TfraExplan::readCounters(TvxOraQuery &query, int sessionId)
{
    QList<qint64> values(kCounterCount, 0);
    query.Close();
    query.SetSQL(VxExplain::statisticsQuery(sessionId));
    query.Open();
    while (!query.Eof()) {
        // Names are matched exactly against statisticNames; a counter the server does not return
        // stays 0.
        const int row = int(statisticNames().indexOf(query.Fields(0)->AsString()));
        if (row >= 0 && row < kCounterCount)
            values[row] = query.Fields(1)->AsString().trimmed().toLongLong();
        query.Next();
    }
    query.Close();
    return values;
}

qint64 TfraExplan::runForStatistics(bool select)
{
    qint64 rows = 0;
    if (!select) {
        // DML is executed once and its affected row count is returned.
        m_qryData->ExecSQL();
        rows = m_qryData->RowsAffected();
        m_qryData->Close();
        return rows;
    }
    VxMainHost *host = VxMainHost::instance();
    if (host)
        host->showProgress(0, 0);
    EscReset();
    m_qryData->Open();
    while (!m_qryData->Eof()) {
        ++rows;
        m_qryData->Next();
        // Looking at pending input costs more than a row: every few hundred rows.
        if ((rows & 0xFF) == 0 && EscPressed())
            break;
    }
    m_qryData->Close();
    if (host)
        host->showStatus(QString());
    return rows;
}

// ---------------------------------------------------------------------------------
// Opening the object of a plan node

void TfraExplan::openNodeObject(QTreeWidgetItem *item)
{
    if (!item || !m_connection)
        return;
    const QString object = item->text(1).trimmed();
    // The top node holds the optimizer mode, no object.
    if (object.isEmpty() || item->parent() == nullptr)
        return;
    // Split at the first dot: SCOTT.EMP gives owner SCOTT and name EMP; with no dot the owner is
    // empty.
    const qsizetype dot = object.indexOf(u'.');
    const QString owner = dot >= 0 ? object.left(dot) : QString();
    const QString name = dot >= 0 ? object.mid(dot + 1) : object;
    QList<QStringList> rows;
    try {
        QString sql = QStringLiteral("SELECT OWNER, OBJECT_TYPE FROM ALL_OBJECTS WHERE "
                                     "OBJECT_NAME = :NAME");
        // Without an owner in the plan the object is the user's own or a public one.
        sql += owner.isEmpty() ? QStringLiteral(" AND (OWNER = 'PUBLIC' OR OWNER = :OWNER)")
                               : QStringLiteral(" AND OWNER = :OWNER");
        // A failed lookup opens nothing and shows nothing.
        rows = m_connection->queryRows(
            sql, {{QStringLiteral("NAME"), name},
                  {QStringLiteral("OWNER"), owner.isEmpty() ? m_connection->userName() : owner}});
    } catch (const std::exception &) {
        return;
    }
    for (const QStringList &row : rows) {
        const QString type = row.value(1);
        // Partitions are skipped; only the object types themselves are opened.
        if (type == QLatin1String("TABLE PARTITION") || type == QLatin1String("INDEX PARTITION"))
            continue;
        const int code = TypeCodeOf(type);
        // Each row without a window type gets its own message and is skipped.
        if (!TvxWindowFactories::instance().hasWindowForType(code)) {
            MsgBox(noWindowMessage(code, row.value(0), name), VxMb::IconInformation);
            continue;
        }
        TvxWindowRequest request;
        request.owner = m_connection->connectionWindow();
        request.typeCode = code;
        request.objectOwner = row.value(0);
        request.objectName = name;
        // The open mode comes from the settings each time.
        request.openMode = Settings::instance().OpenMode;
        try {
            createObjectWindow(request);
        } catch (...) {
            // Already open (brought to the front) or gone meanwhile.
        }
    }
}
