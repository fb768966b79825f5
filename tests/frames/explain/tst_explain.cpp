// The explain frame against the stand-in: the plan tree read from the plan table, the
// statistics taken on the background session, and that neither leaves a trace: plan
// rows and the statement's changes are rolled back, and nothing a savepoint cannot
// undo is ever run.
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "ddl/ddlrun.h"
#include "frames/fddlexec.h"
#include "frames/rexplan.h"
#include "oracle/ocidb.h"
#include "oracle/ociquery.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

// Google Test uses this overload to print a QString in a failed expectation, as quoted UTF-8 text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// DDL for a plan table of the older layout, with twenty columns. %1 is replaced with the table's
// name, quoted or not.
const char *const kPlanTable =
    "CREATE TABLE %1 (STATEMENT_ID VARCHAR2(30), TIMESTAMP DATE, REMARKS VARCHAR2(80), "
    "OPERATION VARCHAR2(30), OPTIONS VARCHAR2(30), OBJECT_NODE VARCHAR2(128), "
    "OBJECT_OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), OBJECT_INSTANCE NUMBER, "
    "OBJECT_TYPE VARCHAR2(30), OPTIMIZER VARCHAR2(255), SEARCH_COLUMNS NUMBER, ID NUMBER, "
    "PARENT_ID NUMBER, POSITION NUMBER, COST NUMBER, CARDINALITY NUMBER, BYTES NUMBER, "
    "OTHER_TAG VARCHAR2(255), OTHER LONG)";

// Every test gets a fresh database, a dialog script that records message boxes, a SCOTT
// connection, and an explain frame bound to that connection.
class ExplainTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase fresh;
    TvxDialogScript script;
    std::unique_ptr<DbConnection> connection;
    std::unique_ptr<TfraExplan> frame;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        // These two settings appear in the sent text as INTO "PLAN_TABLE" and STATEMENT_ID =
        // 'VXP'.
        settings().PlanTable = "PLAN_TABLE";
        settings().PlanTableID = "VXP";
        {
            // Reading other sessions' counters takes the dictionary role.
            testkit::OciSession system;
            EXPECT_EQ(system.logon(fresh.alias().toStdString(), "SYSTEM", "MANAGER"), OCI_SUCCESS);
            EXPECT_EQ(system.exec("GRANT SELECT_CATALOG_ROLE TO SCOTT"), OCI_SUCCESS)
                << system.errorText();
        }
        connection = logon();
        // NOIDX is filled from EMP, so it holds 14 rows, and it is committed so the setup is not
        // part of the pending work the tests look at.
        connection->ExecStatement(QString(kPlanTable).arg("PLAN_TABLE"));
        connection->ExecStatement("CREATE TABLE NOIDX (N NUMBER, T VARCHAR2(10))");
        connection->ExecStatement("INSERT INTO NOIDX SELECT EMPNO, ENAME FROM EMP");
        connection->commit();
        frame = std::make_unique<TfraExplan>();
        frame->setConnection(connection.get());
        // The journal is cleared after setup, so it holds only what explain sends.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        // Journaling and injected faults are reset for the next test. The frame is destroyed
        // before the connection it points to.
        testkit::oci().journalEnable(0);
        testkit::oci().setFaults("");
        frame.reset();
        connection.reset();
        SettingsSandbox::TearDown();
    }
    // Each call opens a separate SCOTT session on the TESTDB alias.
    std::unique_ptr<DbConnection> logon()
    {
        auto c = std::make_unique<DbConnection>();
        c->open({"TESTDB", "SCOTT", "TIGER", 0, false}, 0, {});
        return c;
    }
    void explain(const QString &text)
    {
        frame->SetStatement(text);
        frame->Explain();
    }
    // Returns the first column of the first row, or an empty string when there is no row.
    QString first(const QString &sql) { return connection->queryRows(sql, {}).value(0).value(0); }
    QStringList journal() const { return testkit::journalTexts(); }
    // Collects every statistic row in order. Row 10 is the query's row count; rows 0 to 9 are the
    // counters.
    QStringList values() const
    {
        QStringList out;
        for (int r = 0; r < TfraExplan::kStatisticCount; ++r)
            out << frame->statisticValue(r);
        return out;
    }
};

TEST(PlanTableName, ParsedAsOwnerAndNameAndQuoted)
{
    const struct
    {
        const char *setting;
        const char *quoted; // nullptr: refused
    } cases[] = {
        {"PLAN_TABLE", "\"PLAN_TABLE\""},
        {" plan_table ", "\"PLAN_TABLE\""},
        {"scott.plan_table", "\"SCOTT\".\"PLAN_TABLE\""},
        {"scott.\"My Plan\"", "\"SCOTT\".\"My Plan\""},
        {"\"a.b\"", "\"a.b\""},
        {"SYS$X.T#1", "\"SYS$X\".\"T#1\""},
        {"1PLAN", nullptr},
        {"PLAN_TABLE; DROP TABLE EMP", nullptr},
        {"a.b.c", nullptr},
        {"\"open", nullptr},
        {"x.", nullptr},
        {"\"\"", nullptr},
        {"A23456789012345678901234567890X", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> got = VxExplain::quotedPlanTable(QString::fromUtf8(c.setting));
        if (c.quoted)
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.quoted))) << c.setting;
        else
            EXPECT_FALSE(got.has_value()) << c.setting;
    }
}

// With both toggles off, nothing is sent, no tree is built and no question is asked.
TEST_F(ExplainTest, BothTogglesUpDoesNothing)
{
    frame->planToggle()->setChecked(false);
    frame->statisticsToggle()->setChecked(false);
    explain("SELECT * FROM NOIDX");
    EXPECT_TRUE(journal().isEmpty()) << journal().join("\n").toStdString();
    EXPECT_EQ(frame->planTree()->topLevelItemCount(), 0);
    EXPECT_TRUE(script.requests().isEmpty());
}

TEST_F(ExplainTest, FullScanInRedUnderTheStatementWithStatistics)
{
    // As the sent text below shows, the trailing semicolon and the carriage return are dropped
    // before EXPLAIN PLAN.
    explain("SELECT * FROM NOIDX\r\n;");
    QTreeWidget *tree = frame->planTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0).trimmed(), "SELECT STATEMENT");
    // The statement node's second column shows the optimizer mode.
    EXPECT_EQ(top->text(1), "OPTIMIZER_MODE = CHOOSE");
    ASSERT_EQ(top->childCount(), 1);
    QTreeWidgetItem *scan = top->child(0);
    EXPECT_EQ(scan->text(0), "TABLE ACCESS FULL");
    EXPECT_EQ(scan->text(1), "SCOTT.NOIDX");
    EXPECT_FALSE(scan->text(2).isEmpty());
    EXPECT_TRUE(scan->isExpanded() || scan->childCount() == 0);
    EXPECT_TRUE(top->isExpanded());
    // Only the operation column of the full scan is red; its object column and the parent node are
    // not.
    EXPECT_EQ(scan->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(scan->foreground(1).color(), QColor(Qt::red));
    EXPECT_NE(top->foreground(0).color(), QColor(Qt::red));

    // The texts as sent; the plan rows are gone again.
    const QStringList sent = journal();
    EXPECT_TRUE(sent.contains("EXPLAIN PLAN SET STATEMENT_ID = 'VXP' INTO \"PLAN_TABLE\" FOR "
                              "SELECT * FROM NOIDX\n"))
        << sent.join("\n").toStdString();
    // Rolling back to SV1 removes the plan rows again, so the plan table is empty afterwards.
    EXPECT_TRUE(sent.contains("ROLLBACK WORK TO SV1"));
    EXPECT_EQ(first("SELECT COUNT(*) FROM PLAN_TABLE"), "0");

    // Statistics: the query's rows, and counters as numbers.
    const QStringList v = values();
    // The 14 rows of NOIDX are counted, and each counter reads as an integer.
    EXPECT_EQ(v[10], "14");
    for (int r = 0; r < 10; ++r) {
        bool ok = false;
        v[r].toLongLong(&ok);
        EXPECT_TRUE(ok) << TfraExplan::statisticNames()[r].toStdString() << " "
                        << v[r].toStdString();
    }
    // A SELECT is run for statistics without asking first.
    EXPECT_TRUE(script.requests().isEmpty()) << "a query is run without a question";
}

TEST_F(ExplainTest, CountersAreReadOnTheBackgroundSession)
{
    explain("SELECT * FROM NOIDX");
    int reads = 0;
    // Journal entries are tab-separated: field 0 is the session id and fields 2 onward are the
    // statement text.
    for (int i = 0; i < testkit::oci().journalCount(); ++i) {
        const QString entry = QString::fromUtf8(testkit::oci().journalEntry(i));
        const QString text = entry.section('\t', 2);
        const int sid = entry.section('\t', 0, 0).toInt();
        if (text.contains("V$SESSTAT")) {
            ++reads;
            // The counters are read from another session but filtered on the explained session's
            // SID.
            EXPECT_NE(sid, connection->sessionId());
            EXPECT_TRUE(text.contains(QString("A.SID = %1 ").arg(connection->sessionId())));
        } else {
            EXPECT_EQ(sid, connection->sessionId()) << text.toStdString();
        }
    }
    // The counters are read twice, before and after the statement.
    EXPECT_EQ(reads, 2);
}

TEST_F(ExplainTest, DmlRunsForStatisticsOnlyWhenTheUserAgreesAndIsRolledBack)
{
    const QString before = first("SELECT SUM(N) || '/' || COUNT(*) FROM NOIDX");
    // Each answer is tried once: Yes, then No.
    for (const int answer : {VxMb::IdYes, VxMb::IdNo}) {
        SCOPED_TRACE(answer);
        script.clear();
        testkit::oci().journalClear();
        script.answer(answer);
        explain("UPDATE NOIDX SET N = N + 1 WHERE N > 7700");
        ASSERT_EQ(script.requests().size(), 1);
        EXPECT_EQ(script.requests()[0].text, TfraExplan::runQuestion());
        EXPECT_EQ(script.requests()[0].flags, VxMb::Question);
        const bool ran = journal().contains("UPDATE NOIDX SET N = N + 1 WHERE N > 7700");
        EXPECT_EQ(ran, answer == VxMb::IdYes);
        // Yes runs the UPDATE, which changes 8 rows. No leaves the row count empty, but the plan
        // is still shown.
        EXPECT_EQ(frame->statisticValue(10), answer == VxMb::IdYes ? "8" : "");
        ASSERT_GE(frame->planTree()->topLevelItemCount(), 1);
        EXPECT_EQ(frame->planTree()->topLevelItem(0)->text(0).trimmed(), "UPDATE STATEMENT");
        // The data matches the state before the UPDATE, so the run was rolled back.
        EXPECT_EQ(first("SELECT SUM(N) || '/' || COUNT(*) FROM NOIDX"), before);
    }
}

TEST_F(ExplainTest, WhatASavepointCannotUndoIsNeverRun)
{
    // Uncommitted work of the same connection (another window's) must survive.
    connection->ExecStatement("INSERT INTO NOIDX (N, T) VALUES (1, 'PENDING')");
    // With the plan off, only the statistics path decides whether to run each statement.
    frame->planToggle()->setChecked(false);
    const char *statements[] = {
        "DROP TABLE NOIDX",
        "TRUNCATE TABLE NOIDX",
        "BEGIN DELETE FROM NOIDX; COMMIT; END;",
        "CREATE TABLE MADE (X NUMBER)",
        "ALTER TABLE NOIDX ADD (Z NUMBER)",
    };
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        testkit::oci().journalClear();
        explain(sql);
        // None of these is sent, none is counted, and none raises a question.
        EXPECT_FALSE(journal().contains(QString::fromUtf8(sql)));
        EXPECT_EQ(frame->statisticValue(10), "");
    }
    EXPECT_TRUE(script.requests().isEmpty());
    EXPECT_EQ(first("SELECT COUNT(*) FROM NOIDX WHERE T = 'PENDING'"), "1");
    // NOIDX still exists and MADE was never created, so the count is 1. NOIDX still has two
    // columns, so the ALTER did not run.
    EXPECT_EQ(first("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME IN ('NOIDX', 'MADE')"), "1");
    EXPECT_EQ(first("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'NOIDX'"), "2");

    // With the plan asked for, EXPLAIN PLAN refuses a DROP and the error reaches the
    // caller; the table and the pending row stay.
    frame->planToggle()->setChecked(true);
    // With the plan on, the database's refusal of EXPLAIN PLAN for a DROP comes out of explain()
    // as an EOCIErrorBase. The pending row and the empty plan table survive.
    EXPECT_THROW(explain("DROP TABLE NOIDX"), EOCIErrorBase);
    EXPECT_EQ(first("SELECT COUNT(*) FROM NOIDX WHERE T = 'PENDING'"), "1");
    EXPECT_EQ(first("SELECT COUNT(*) FROM PLAN_TABLE"), "0");
}

TEST_F(ExplainTest, UnknownSessionIdDisablesStatisticsWithAMessage)
{
    // A query on V$MYSTAT fails with error 942 while this connection logs on, so its session id
    // stays 0. The fault is cleared right afterwards.
    testkit::oci().setFaults("V$MYSTAT=942");
    auto blind = logon();
    testkit::oci().setFaults("");
    ASSERT_EQ(blind->sessionId(), 0);
    frame->setConnection(blind.get());
    testkit::oci().journalClear();
    explain("SELECT * FROM NOIDX");
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].text, TfraExplan::noSessionIdMessage());
    // Statistics are switched off and disabled for this connection, and V$SESSTAT is never
    // queried.
    EXPECT_FALSE(frame->statisticsToggle()->isChecked());
    EXPECT_FALSE(frame->statisticsToggle()->isEnabled());
    for (const QString &text : journal())
        EXPECT_FALSE(text.contains("V$SESSTAT")) << text.toStdString();
    EXPECT_EQ(frame->planTree()->topLevelItemCount(), 1) << "the plan is still shown";
    EXPECT_EQ(values(), QStringList(TfraExplan::kStatisticCount, QString()));

    // A connection that knows its session may take statistics again.
    frame->setConnection(connection.get());
    EXPECT_TRUE(frame->statisticsToggle()->isEnabled());
}

TEST_F(ExplainTest, CountersThatCannotBeReadSayWhyAndRunNothing)
{
    {
        testkit::OciSession system;
        // Revoking the role makes V$SESSTAT unreadable to new SCOTT sessions.
        ASSERT_EQ(system.logon(fresh.alias().toStdString(), "SYSTEM", "MANAGER"), OCI_SUCCESS);
        ASSERT_EQ(system.exec("REVOKE SELECT_CATALOG_ROLE FROM SCOTT"), OCI_SUCCESS)
            << system.errorText();
    }
    auto plain = logon();
    frame->setConnection(plain.get());
    testkit::oci().journalClear();
    explain("SELECT * FROM NOIDX");
    ASSERT_EQ(script.requests().size(), 1);
    // The message starts with the fixed text and carries the database error.
    EXPECT_TRUE(script.requests()[0].text.startsWith(TfraExplan::countersUnreadableMessage()));
    EXPECT_TRUE(script.requests()[0].text.contains("ORA-00942"));
    // The statement itself is not run, and the statistics step's savepoint SV2 is rolled back to.
    EXPECT_FALSE(journal().contains("SELECT * FROM NOIDX"));
    EXPECT_TRUE(journal().contains("ROLLBACK WORK TO SV2"));
    EXPECT_EQ(frame->planTree()->topLevelItemCount(), 1);
}

TEST_F(ExplainTest, AnUnusablePlanTableIsNamedInTheWarning)
{
    // One missing table and one invalid name. Both must produce the warning, and neither may lead
    // to a DROP.
    for (const char *name : {"NO_SUCH_PLAN", "1BAD; DROP TABLE NOIDX"}) {
        SCOPED_TRACE(name);
        script.clear();
        testkit::oci().journalClear();
        settings().PlanTable = QString::fromUtf8(name);
        explain("SELECT * FROM NOIDX");
        ASSERT_GE(script.requests().size(), 1);
        EXPECT_EQ(script.requests()[0].text, TfraExplan::planTableWarning(name));
        EXPECT_EQ(script.requests()[0].flags, VxMb::IconWarning);
        // The plan step rolls back to SV1, and EXPLAIN PLAN is never sent.
        EXPECT_TRUE(journal().contains("ROLLBACK WORK TO SV1"));
        EXPECT_FALSE(journal().join("\n").contains("EXPLAIN PLAN"));
        // The statistics still run.
        EXPECT_EQ(frame->statisticValue(10), "14");
    }
    // NOIDX still has its 14 rows, so the text after the semicolon in the bad name never ran.
    EXPECT_EQ(first("SELECT COUNT(*) FROM NOIDX"), "14");
}

TEST_F(ExplainTest, AQuotedPlanTableOfAnOwnerIsUsedAsWritten)
{
    // A table whose quoted name is mixed-case and holds a space.
    connection->ExecStatement(QString(kPlanTable).arg("\"My Plan\""));
    settings().PlanTable = "scott.\"My Plan\"";
    settings().PlanTableID = "it's";
    explain("SELECT * FROM NOIDX WHERE N = 1");
    EXPECT_TRUE(script.requests().isEmpty()) << script.messages().join("\n").toStdString();
    EXPECT_TRUE(
        journal().contains("DELETE FROM \"SCOTT\".\"My Plan\" WHERE STATEMENT_ID = 'it''s'"));
    ASSERT_EQ(frame->planTree()->topLevelItemCount(), 1);
    EXPECT_EQ(frame->planTree()->topLevelItem(0)->child(0)->text(0), "TABLE ACCESS FULL");
}

TEST_F(ExplainTest, EscapeStopsTheCountOfALongQuery)
{
    frame->planToggle()->setChecked(false);
    QWidget focus;
    focus.show();
    // The Escape is only queued here. It is delivered once events are processed while the rows are
    // fetched, so the count stops part way.
    QApplication::postEvent(&focus,
                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    explain("SELECT * FROM NOIDX A, NOIDX B, NOIDX C, NOIDX D");
    const qint64 rows = frame->statisticValue(10).toLongLong();
    EXPECT_GT(rows, 0);
    // The full result has 14^4 = 38416 rows; the stopped count must be below it but above zero.
    EXPECT_LT(rows, 14 * 14 * 14 * 14);
}

TEST_F(ExplainTest, DoubleClickOpensTheObjectThroughTheFactories)
{
    explain("SELECT * FROM NOIDX");
    QTreeWidgetItem *scan = frame->planTree()->topLevelItem(0)->child(0);
    ASSERT_NE(scan, nullptr);
    const QString kind = windowKindOf(VxType::Table);
    ASSERT_FALSE(kind.isEmpty());
    {
        TvxWindowRequest seen;
        // While this factory is registered, it receives the table's owner, name and type even
        // though it returns no window, and no message appears.
        TvxScopedWindowFactory factory(kind, [&](const TvxWindowRequest &r) -> QWidget * {
            seen = r;
            return nullptr;
        });
        frame->openNodeObject(scan);
        EXPECT_EQ(seen.typeCode, int(VxType::Table));
        EXPECT_EQ(seen.objectOwner, "SCOTT");
        EXPECT_EQ(seen.objectName, "NOIDX");
        EXPECT_TRUE(script.requests().isEmpty());
    }
    // Once the factory is gone, no window can be opened for the table, and the user is told so.
    frame->openNodeObject(scan);
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].text,
              TfraExplan::noWindowMessage(VxType::Table, "SCOTT", "NOIDX"));
}

// The program's folder as the build lays it out: the executable and its own files.
void useBuiltProgramFolder()
{
    SettingsPaths paths = Settings::instance().paths();
    // VX_PROGRAM_DIR ends in a separator, as its use with "plantable.sql" below shows. This
    // changes the global settings, so the caller must restore them if needed.
    paths.programDir = QStringLiteral(VX_PROGRAM_DIR);
    Settings::instance().setPaths(paths);
}

TEST(PlanTableScript, ShippedBesideTheProgramAndNamedAsSet)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral(VX_PROGRAM_DIR "plantable.sql")));
    const SettingsPaths saved = Settings::instance().paths();
    useBuiltProgramFolder();
    const QStringList script = VxExplain::planTableScript("\"SCOTT\".\"MY_PLAN\"");
    // The paths are restored before the assertions, so a failing ASSERT cannot leave them changed.
    Settings::instance().setPaths(saved);
    ASSERT_FALSE(script.isEmpty());
    // The script's first line carries the given quoted name, and its closing "/" ends the single
    // statement.
    EXPECT_EQ(script.first(), "CREATE TABLE \"SCOTT\".\"MY_PLAN\" (");
    EXPECT_EQ(script.last(), "/");
    EXPECT_EQ(TvxDDLRun::statementsOf(script).size(), 1);
    // Without the file nothing is offered.
    EXPECT_TRUE(VxExplain::planTableScript("\"X\"").isEmpty());
}

TEST_F(ExplainTest, TheWarningOffersTheShippedScriptAndTheTableItMakesIsUsed)
{
    useBuiltProgramFolder();
    settings().ShowDDL = false;
    settings().CloseDDL = true;
    settings().PlanTable = "vx_plan";
    // Statistics are off so the plan path's question is the only dialog.
    frame->statisticsToggle()->setChecked(false);
    const QString message =
        TfraExplan::planTableWarning("vx_plan") + TfraExplan::planTableOffer("vx_plan");
    const auto tableCount = [this] {
        return first("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'VX_PLAN'");
    };

    // Declined (and by default): nothing is created.
    for (const int answer : {int(VxMb::IdNo), 0}) {
        SCOPED_TRACE(answer);
        script.clear();
        if (answer)
            script.answer(answer);
        testkit::oci().journalClear();
        explain("SELECT * FROM NOIDX");
        ASSERT_EQ(script.requests().size(), 1);
        EXPECT_EQ(script.requests()[0].text, message);
        EXPECT_EQ(script.requests()[0].flags, VxMb::IconWarning | VxMb::YesNo | VxMb::DefButton2);
        EXPECT_FALSE(journal().join("\n").contains("CREATE TABLE"));
        EXPECT_EQ(tableCount(), "0");
        // When the table is declined, no plan is shown either.
        EXPECT_EQ(frame->planTree()->topLevelItemCount(), 0);
    }

    // Accepted: the script runs on the window's connection and the plan follows.
    script.clear();
    script.answer(VxMb::IdYes);
    testkit::oci().journalClear();
    explain("SELECT * FROM NOIDX");
    EXPECT_EQ(script.requests().size(), 1) << script.messages().join("|").toStdString();
    // The name is upper-cased and quoted in the script that runs.
    EXPECT_TRUE(journal().join("\n").contains("CREATE TABLE \"VX_PLAN\" ("));
    EXPECT_EQ(TfrmDDLExec::failureCount(), 0);
    EXPECT_EQ(tableCount(), "1");
    // The created table has 29 columns, among them the seven newer ones the twenty-column layout
    // lacks.
    EXPECT_EQ(first("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'VX_PLAN'"), "29");
    EXPECT_EQ(first("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'VX_PLAN' AND "
                    "COLUMN_NAME IN ('ACCESS_PREDICATES', 'FILTER_PREDICATES', 'CPU_COST', "
                    "'IO_COST', 'TEMP_SPACE', 'PARTITION_ID', 'DISTRIBUTION')"),
              "7");
    ASSERT_EQ(frame->planTree()->topLevelItemCount(), 1);
    EXPECT_EQ(frame->planTree()->topLevelItem(0)->child(0)->text(0), "TABLE ACCESS FULL");
    // The plan rows are rolled back from the newly created table too.
    EXPECT_EQ(first("SELECT COUNT(*) FROM VX_PLAN"), "0");

    // Next time the table is simply used.
    script.clear();
    explain("SELECT * FROM NOIDX");
    EXPECT_TRUE(script.requests().isEmpty()) << script.messages().join("|").toStdString();
    EXPECT_EQ(frame->planTree()->topLevelItemCount(), 1);
}

// A user without the right to read the counters is told once per connection, not with
// every explain.
TEST_F(ExplainTest, TheCountersMessageComesOncePerConnection)
{
    {
        testkit::OciSession system;
        ASSERT_EQ(system.logon(fresh.alias().toStdString(), "SYSTEM", "MANAGER"), OCI_SUCCESS);
        ASSERT_EQ(system.exec("REVOKE SELECT_CATALOG_ROLE FROM SCOTT"), OCI_SUCCESS)
            << system.errorText();
    }
    // Counts the refusals among all messages shown so far.
    const auto refusals = [this] {
        int n = 0;
        for (const QString &text : script.messages())
            n += text.startsWith(TfraExplan::countersUnreadableMessage()) ? 1 : 0;
        return n;
    };
    auto plain = logon();
    frame->setConnection(plain.get());
    explain("SELECT * FROM NOIDX");
    explain("SELECT * FROM NOIDX WHERE N = 1");
    EXPECT_EQ(refusals(), 1);
    // Another window of the same connection says nothing either.
    TfraExplan second;
    second.setConnection(plain.get());
    second.SetStatement("SELECT * FROM NOIDX");
    second.Explain();
    // A second frame on the same connection stays silent, and its statistics stay empty.
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(second.statisticValue(0), "");
    // A new connection is told again (the savepoints leave the first one's transaction
    // open, which would keep the second one waiting).
    plain->rollback();
    auto again = logon();
    frame->setConnection(again.get());
    explain("SELECT * FROM NOIDX");
    EXPECT_EQ(refusals(), 2);
    EXPECT_EQ(frame->planTree()->topLevelItemCount(), 1);
}

} // namespace
