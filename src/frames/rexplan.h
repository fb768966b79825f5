#pragma once

// The explain frame: the optimizer's plan of one statement as a tree, and what running
// it costs in session statistics. Nothing is left behind: the plan rows are rolled back
// to a savepoint, and the statement is run for its statistics only where a rollback to
// a savepoint undoes it (a query; INSERT, UPDATE or DELETE once the user agreed).
// Anything that could commit (DDL, a PL/SQL block) gets its plan alone.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TvxOraQuery;
class VxConnection;

// The texts the frame sends and the plan table's name, without a window.
namespace VxExplain {
// "[owner.]name" as set in the options: unquoted parts trimmed, upper-cased and checked
// as identifiers, quoted parts kept as written; the result quoted for SQL. Nothing for
// a name that is no valid table name.
std::optional<QString> quotedPlanTable(const QString &setting);
// The plan table setting, PLAN_TABLE when empty.
QString planTableSetting();
// The statement id setting passed through QuoteStr, 'VXP' when empty.
QString statementIdLiteral();
QString planQuery(const QString &table, const QString &id, int serverVersion);
// The counters read before and after the statement (the ten fixed names).
QString statisticsQuery(int sessionId);
// How the statement is treated for statistics, by the server's statement type.
enum class StatisticsRun {
    Run,      // a query: fetched and counted
    AskFirst, // INSERT, UPDATE, DELETE: run and rolled back once the user agrees
    PlanOnly, // anything a savepoint cannot undo
};
StatisticsRun statisticsRunFor(int statementType);
// The shipped script that creates a plan table, in the program folder.
QString planTableScriptPath();
// Its lines with the table it creates named as given (a quoted name); nothing when the
// file is missing or creates no table.
QStringList planTableScript(const QString &quotedTable);
} // namespace VxExplain

class TfraExplan : public QWidget
{
    Q_OBJECT
public:
    // Rows of the statistics list, in their fixed order.
    static constexpr int kStatisticCount = 11;
    static const QStringList &statisticNames();
    static QString planTableWarning(const QString &table);
    // Added to the warning when the shipped script can create the table.
    static QString planTableOffer(const QString &table);
    static QString noSessionIdMessage();
    static QString runQuestion();
    static QString countersUnreadableMessage();
    static QString noWindowMessage(int typeCode, const QString &owner, const QString &name);

    explicit TfraExplan(QWidget *parent = nullptr);

    // Points both queries at the connection's main session.
    void setConnection(VxConnection *connection);
    VxConnection *connection() const { return m_connection; }

    TvxOraQuery *qryPlan() const { return m_qryPlan; }
    TvxOraQuery *qryData() const { return m_qryData; }
    QTreeWidget *planTree() const { return m_tvPlan; }
    QTreeWidget *statisticsList() const { return m_lvStat; }
    QAction *planToggle() const { return m_actPlan; }
    QAction *statisticsToggle() const { return m_actStat; }

    // The statement to explain: qryData gets its lines with bind checking by the CREATE
    // rule; the plan is asked for the text as the query component would send it.
    void SetStatement(const QString &text);
    QString statementText() const { return m_statement; }
    // The plan when its toggle is down, then the statistics when theirs is. Errors of
    // EXPLAIN PLAN, the plan query and the statement reach the caller.
    void Explain();

    // Milliseconds the last Explain waited for the user's answer (not processing time).
    qint64 waitedMs() const { return m_waitedMs; }
    // The value column of the statistics list (row 0 is "recursive calls").
    QString statisticValue(int row) const;
    // Opens the definition window of the node's object (a double-click does this).
    void openNodeObject(QTreeWidgetItem *item);

private:
    void explainPlan();
    // Shows the plan table warning; with the user's consent runs the shipped script
    // through the DDL preview and execution. True when the table was created.
    bool offerPlanTable(const QString &setting, const std::optional<QString> &table);
    void explainStatistics();
    void fillPlanTree();
    QList<qint64> readCounters(TvxOraQuery &query, int sessionId);
    qint64 runForStatistics(bool select);
    void disableStatistics();

    VxConnection *m_connection = nullptr;
    TvxOraQuery *m_qryPlan;
    TvxOraQuery *m_qryData;
    QTreeWidget *m_tvPlan;
    QTreeWidget *m_lvStat;
    QAction *m_actPlan;
    QAction *m_actStat;
    QString m_statement;
    qint64 m_waitedMs = 0;
    bool m_creatingPlanTable = false;
};
