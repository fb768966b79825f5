// Re-creating a table through the window's compile: the rows survive a renamed and a
// widened column, dependants and grants come back in the state they were read in, and
// a failure at any step leaves the rows where the message says.
#include "core/sqllog.h"
#include "core/typecatalog.h"
#include "corpus.h"
#include "ddl/tableddl.h"
#include "objects/tablerecreate.h"
#include "tablefixture.h"
#include "ui/msgbox.h"
#include "ui/vxgrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class RecreateTest : public TableWindowTest
{
protected:
    // QTemporaryDir removes its folder when the fixture is destroyed, so scripts kept by one test
    // cannot be found by another.
    QTemporaryDir work;
    void SetUp() override
    {
        TableWindowTest::SetUp();
        // The dependants' scripts of failed runs go to a work folder of this test's own.
        ASSERT_TRUE(work.isValid());
        settings().TempDir = work.path() + u'/';
        // T1 carries each kind of dependant the re-creation has to keep: a primary key, a check,
        // and a foreign key from BOSS to T1 itself.
        scott->ExecStatement("CREATE TABLE T1 (ID NUMBER(4) CONSTRAINT T1_PK PRIMARY KEY, "
                             "NAME VARCHAR2(10), AMT NUMBER(5) CONSTRAINT T1_CK CHECK (AMT >= 0), "
                             "BOSS NUMBER(4) CONSTRAINT T1_BOSS REFERENCES T1)");
        // Row 1 has a NULL BOSS, so rows 2 and 3, inserted after it, can refer to ID 1.
        for (const char *row : {"1, 'one', 10, NULL", "2, 'two', NULL, 1", "3, NULL, 30, 1"})
            scott->ExecStatement(QStringLiteral("INSERT INTO T1 VALUES (%1)").arg(row));
        scott->ExecStatement("COMMIT");
        // The check is disabled so the tests can see that a re-created table keeps it disabled
        // rather than enabling it.
        scott->ExecStatement("ALTER TABLE T1 DISABLE CONSTRAINT T1_CK");
        scott->ExecStatement("GRANT SELECT, UPDATE ON T1 TO HR");
        // TA1's DELETE grant to HR must stay the only DELETE grant, which shows that grants of
        // other tables are not copied onto T1.
        scott->ExecStatement("CREATE TABLE TA1 (X NUMBER)");
        scott->ExecStatement("GRANT DELETE ON TA1 TO HR");
    }
    // Renames NAME to FULL_NAME and widens AMT: both need the table made again.
    void change(TfrmTable &w)
    {
        // Grid rows follow the column order from 0, so row 1 is NAME and row 2 is AMT; AMT goes
        // from NUMBER(5) to a precision of 9.
        w.grdColumn->setCell(1, TfrmTable::ColName, "FULL_NAME");
        w.grdColumn->setCell(2, TfrmTable::ColLength, "9");
    }
    // The default reads the renamed column; pass "NAME" where the table was not re-created.
    QList<QStringList> data(const QString &name = "FULL_NAME")
    {
        return rows("SELECT ID, " + name + ", AMT, BOSS FROM T1 ORDER BY ID");
    }
    // The rows data() must return, in ID order, with NULLs read as empty strings.
    const QList<QStringList> original{
        {"1", "one", "10", ""}, {"2", "two", "", "1"}, {"3", "", "30", "1"}};
    QStringList backups()
    {
        QStringList names;
        // The escaped underscore matches only names starting with "T1_", as backupName builds
        // them, and never T1 itself.
        for (const QStringList &r : rows("SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME "
                                         "LIKE 'T1\\_%' ESCAPE '\\' ORDER BY 1"))
            names << r.value(0);
        return names;
    }
};

TEST(BackupName, NineteenBytesOnACharacterBoundary)
{
    // 2026-05-03 14:05:09 gives the suffix _0503140509: month, day, hour, minute, second.
    const QDateTime at(QDate(2026, 5, 3), QTime(14, 5, 9));
    // The name before the suffix is cut to at most 19 bytes without splitting a character: 25
    // ASCII letters keep 19, while "AB" plus five three-byte characters makes 17 bytes and a sixth
    // would make 20.
    const struct
    {
        QString table, backup;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRS_0503140509"},
        {"EMP", "EMP_0503140509"},
        // Three bytes a character: six fit into 19 bytes, the seventh would not.
        {"社員マスタ一覧表", "社員マスタ一_0503140509"},
        {"AB社員マスタ一覧表", "AB社員マスタ_0503140509"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvxTableRecreate::backupName(c.table, at), c.backup) << c.table.toStdString();
}

TEST_F(RecreateTest, RowsGrantsAndStatesSurviveARenameAndAWidenedColumn)
{
    auto w = open("T1");
    change(*w);
    TvxDialogScript answers;
    // From here on executed statements are recorded, so the journal holds only what the compile
    // ran.
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    w->btnCompile->click();
    // Any message shown during the compile counts as a failure.
    for (const QString &m : answers.messages())
        ADD_FAILURE() << m.toStdString();
    // data() reads FULL_NAME, so the rows came back under the new column name.
    EXPECT_EQ(data(), original);
    EXPECT_EQ(rows("SELECT DATA_PRECISION FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'T1' AND "
                   "COLUMN_NAME = 'AMT'"),
              QList<QStringList>{{"9"}});
    EXPECT_EQ(rows("SELECT GRANTEE, PRIVILEGE FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'T1' "
                   "ORDER BY 2"),
              (QList<QStringList>{{"HR", "SELECT"}, {"HR", "UPDATE"}}));
    // AND binds before OR: this lists T1's constraints that are not checks, plus T1_CK by name, so
    // the disabled check shows up with its state.
    EXPECT_EQ(
        rows("SELECT CONSTRAINT_NAME, STATUS FROM USER_CONSTRAINTS WHERE TABLE_NAME = "
             "'T1' AND CONSTRAINT_TYPE <> 'C' OR CONSTRAINT_NAME = 'T1_CK' ORDER BY 1"),
        (QList<QStringList>{{"T1_BOSS", "ENABLED"}, {"T1_CK", "DISABLED"}, {"T1_PK", "ENABLED"}}));
    // After a successful run the backup table is gone.
    EXPECT_EQ(backups(), QStringList{});
    const QStringList journal = testkit::journalTexts();
    // The rows are restored from the backup with the new column names paired with the old ones in
    // the same order, so FULL_NAME takes NAME.
    const QString restore = "INSERT INTO SCOTT.T1\n  (ID, FULL_NAME, AMT, BOSS)\n  SELECT ID, "
                            "NAME, AMT, BOSS FROM SCOTT.T1_";
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const QString &s) {
        return s.startsWith(restore);
    })) << journal.join("\n").toStdString();
    // Nothing else references it, it has no index or trigger: dropped without cascade.
    EXPECT_TRUE(journal.contains("DROP TABLE SCOTT.T1")) << journal.join("\n").toStdString();
    // Only the table's own grants: the other table's were read with "=".
    EXPECT_EQ(rows("SELECT COUNT(*) FROM USER_TAB_PRIVS WHERE PRIVILEGE = 'DELETE'"),
              QList<QStringList>{{"1"}});
    // After success the window is unmodified and still shows the renamed column.
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(w->grdColumn->cell(1, TfrmTable::ColName), "FULL_NAME");
}

// A re-created table has the constraints it had: a column NOT NULL through its key only
// gets no check constraint of its own.
TEST_F(RecreateTest, EmpKeepsItsConstraintList)
{
    const QString constraints = "SELECT CONSTRAINT_TYPE, CONSTRAINT_NAME, STATUS FROM "
                                "USER_CONSTRAINTS WHERE TABLE_NAME = 'EMP' ORDER BY 1, 2";
    const QList<QStringList> before = rows(constraints);
    ASSERT_EQ(before.size(), 2); // PK_EMP and FK_DEPTNO
    auto w = open("EMP");
    // Row 1 of EMP is ENAME.
    w->grdColumn->setCell(1, TfrmTable::ColName, "FULL_NAME");
    TvxDialogScript answers;
    w->btnCompile->click();
    for (const QString &m : answers.messages())
        ADD_FAILURE() << m.toStdString();
    // All 14 of EMP's rows came back with a value under the new name.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP WHERE FULL_NAME IS NOT NULL"),
              QList<QStringList>{{"14"}});
    // An unchanged list means no NOT NULL check was added for the key's column.
    EXPECT_EQ(rows(constraints), before);
}

TEST(NotNullColumns, OnlyAColumnsOwnCheckCounts)
{
    const struct
    {
        // condition is a check constraint's text; column is what notNullColumnOf must return,
        // empty when the check is not one column's own NOT NULL.
        const char *condition, *column;
    } cases[] = {
        {"\"EMPNO\" IS NOT NULL", "EMPNO"},
        {"  ename is not null ", "ENAME"},
        {"\"Mixed Case\" IS NOT NULL", "Mixed Case"},
        {"SAL > 0", ""},
        {"\"A\" IS NOT NULL AND \"B\" IS NOT NULL", ""},
        {"\"A\" IS NULL", ""},
    };
    // Quoted names keep their case and spaces, unquoted ones come back in upper case, and outer
    // spaces and lower-case keywords are accepted; AND-ed checks, IS NULL and other conditions
    // give an empty name.
    for (const auto &c : cases)
        EXPECT_EQ(TvxTableModel::notNullColumnOf(c.condition), QString(c.column)) << c.condition;
}

// The re-creation is a plain run: a model, its working copy and hooks that answer and
// execute without any window. A refusal and a declined question run nothing.
TEST_F(RecreateTest, RunsWithoutAWindow)
{
    TvxTableModel model(scott->serverVersion());
    TvxStorageClause storage;
    StorageContext context;
    context.objectType = VxType::Table;
    storage.setContext(context);
    ASSERT_TRUE(model.load(*scott, "SCOTT", "T1", storage));
    // The same two edits as change() makes in the grid, made here on the working copy.
    model.working().columns[1].name = "FULL_NAME";
    model.working().columns[2].length = "9";
    TvxTableDDLOptions ddlOptions;
    ddlOptions.prefix = "SCOTT.";
    const TvxTableDDL ddl(model, storage, ddlOptions);
    ASSERT_TRUE(ddl.NeedsRecreate());

    // run() asks every question through hooks.confirm and runs every script through hooks.execute.
    TvxTableRecreate::RunOptions options;
    ddl.GetCreateScript(options.createScript);
    options.ddl = TvxDDLOptions::fromSettings(settings(), *scott);
    QStringList questions;
    int runs = 0;
    TvxRecreateHooks hooks;
    bool answer = false;
    // Every question is recorded and answered with answer, which stays false, so each question is
    // declined.
    hooks.confirm = [&](const QString &q) {
        questions << q;
        return answer;
    };
    // Scripts run through TvxDDLRun with mustSucceed passed straight on, and each run is counted.
    hooks.execute = [&](const QStringList &script, const QSet<int> &mustSucceed) {
        ++runs;
        TvxDDLRun run(*scott, script, mustSucceed);
        run.run(false);
        return run.result();
    };
    const TvxTableRecreate recreate(*scott, model);

    // A non-empty refusal ends the run as Refused without asking anything, as the count below
    // shows.
    options.refusal = "not this one";
    EXPECT_EQ(recreate.run(options, hooks).end, TvxRecreateOutcome::Refused);
    options.refusal.clear();
    options.backup = false; // the rows would be lost: asked first, and declined
    EXPECT_EQ(recreate.run(options, hooks).end, TvxRecreateOutcome::Cancelled);
    // Only the data-loss question was asked, and declining it ran nothing.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(runs, 0);
    // The table is unchanged, so the rows are still read under NAME.
    EXPECT_EQ(data("NAME"), original);

    options.backup = true;
    // With a backup the declining confirm is never asked, and the run reaches Done.
    const TvxRecreateOutcome done = recreate.run(options, hooks);
    EXPECT_EQ(done.end, TvxRecreateOutcome::Done) << done.message.toStdString();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(questions.size(), 1); // a backup from the definition page asks nothing
    EXPECT_EQ(data(), original);
    EXPECT_EQ(rows("SELECT GRANTEE, PRIVILEGE FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'T1' "
                   "ORDER BY 2"),
              (QList<QStringList>{{"HR", "SELECT"}, {"HR", "UPDATE"}}));
    EXPECT_EQ(rows("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'T1_CK'"),
              QList<QStringList>{{"DISABLED"}});
    EXPECT_EQ(backups(), QStringList{});
}

// Dependants come back valid and in the state they were read in: an index, an enabled
// and a disabled trigger, and another table's foreign key pointing here; the drop
// cascades because of them.
TEST_F(RecreateTest, DependantsComeBackInTheirState)
{
    // The index has a descending key and a function key, and both must come back as written.
    scott->ExecStatement("CREATE INDEX T1_AMT ON T1 (AMT DESC, ABS(BOSS))");
    scott->ExecStatement("CREATE TRIGGER T1_ON BEFORE UPDATE ON T1 FOR EACH ROW BEGIN "
                         ":NEW.AMT := NVL(:NEW.AMT, 0); END;");
    // T1_OFF would reject any insert on T1, so the restore only succeeds if it stays disabled.
    scott->ExecStatement("CREATE TRIGGER T1_OFF BEFORE INSERT ON T1 BEGIN "
                         "RAISE_APPLICATION_ERROR(-20001, 'no'); END;");
    scott->ExecStatement("ALTER TRIGGER T1_OFF DISABLE");
    scott->ExecStatement("CREATE TABLE T2 (ID NUMBER, T1_ID NUMBER(4) CONSTRAINT T2_T1 "
                         "REFERENCES T1)");
    // T2's row points at T1's ID 3.
    scott->ExecStatement("INSERT INTO T2 VALUES (1, 3)");
    scott->ExecStatement("COMMIT");
    // The outer join (+) keeps key columns that have no expression row.
    const QString keySql = "SELECT C.COLUMN_NAME, C.DESCEND, E.COLUMN_EXPRESSION FROM "
                           "USER_IND_COLUMNS C, USER_IND_EXPRESSIONS E WHERE C.INDEX_NAME = "
                           "'T1_AMT' AND E.INDEX_NAME (+) = C.INDEX_NAME AND E.COLUMN_POSITION "
                           "(+) = C.COLUMN_POSITION ORDER BY C.COLUMN_POSITION";
    const QList<QStringList> key = rows(keySql);
    ASSERT_EQ(key.size(), 2);
    auto w = open("T1");
    change(*w);
    TvxDialogScript answers;
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    w->btnCompile->click();
    for (const QString &m : answers.messages())
        ADD_FAILURE() << m.toStdString();
    EXPECT_EQ(rows(keySql), key);
    // The dependants make the drop cascade.
    EXPECT_TRUE(testkit::journalTexts().contains("DROP TABLE SCOTT.T1 CASCADE CONSTRAINTS"))
        << testkit::journalTexts().join("\n").toStdString();
    EXPECT_EQ(data(), original);
    EXPECT_EQ(rows("SELECT INDEX_NAME, STATUS FROM USER_INDEXES WHERE INDEX_NAME = 'T1_AMT'"),
              (QList<QStringList>{{"T1_AMT", "VALID"}}));
    EXPECT_EQ(rows("SELECT TRIGGER_NAME, STATUS FROM USER_TRIGGERS WHERE TABLE_NAME = 'T1' "
                   "ORDER BY 1"),
              (QList<QStringList>{{"T1_OFF", "DISABLED"}, {"T1_ON", "ENABLED"}}));
    EXPECT_EQ(rows("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME IN ('T1_ON', 'T1_OFF')"),
              (QList<QStringList>{{"VALID"}, {"VALID"}}));
    EXPECT_EQ(rows("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'T2_T1'"),
              QList<QStringList>{{"ENABLED"}});
    // The enabled trigger fires again, the key checks again.
    scott->ExecStatement("UPDATE T1 SET AMT = NULL WHERE ID = 2");
    // The enabled trigger turned the NULL into 0.
    EXPECT_EQ(rows("SELECT AMT FROM T1 WHERE ID = 2"), QList<QStringList>{{"0"}});
    // There is no ID 9 in T1, so the foreign key rejects the row.
    EXPECT_THROW(scott->ExecStatement("INSERT INTO T2 VALUES (2, 9)"), std::exception);
    EXPECT_EQ(backups(), QStringList{});
}

// The sample HR schema's EMPLOYEES: referenced by two tables and by itself, an enabled
// and a disabled trigger, plus an extra index and a disabled check of our own.
TEST_F(RecreateTest, SampleEmployeesKeepRowsAndStates)
{
    if (testkit::corpusHrDir().isEmpty())
        GTEST_SKIP() << "corpus not present";
    // loadCorpusHr returns error text; the assertion requires none.
    ASSERT_EQ(testkit::loadCorpusHr(db.alias()), "");
    auto hr = testkit::openConnection("HRX", "HRX");
    hr->ExecStatement("CREATE INDEX EMP_HIRE_IX ON EMPLOYEES (HIRE_DATE)");
    hr->ExecStatement("ALTER TABLE EMPLOYEES ADD CONSTRAINT EMP_SAL_MAX CHECK (SALARY < 20000) "
                      "DISABLE");
    // %1 stands for the phone column, read under its old name before the change and its new name
    // after.
    const QString all = "SELECT EMPLOYEE_ID, FIRST_NAME, LAST_NAME, EMAIL, %1, "
                        "TO_CHAR(HIRE_DATE, 'YYYY-MM-DD HH24:MI:SS'), JOB_ID, SALARY, "
                        "COMMISSION_PCT, MANAGER_ID, DEPARTMENT_ID FROM EMPLOYEES ORDER BY 1";
    const QList<QStringList> before = hr->queryRows(all.arg("PHONE_NUMBER"), {});
    ASSERT_EQ(before.size(), 107);
    // Covers the states of EMPLOYEES' constraints not named SYS..., every foreign key pointing at
    // its primary key from any table, all the schema's triggers and EMPLOYEES' indexes.
    const QString stateSql =
        "SELECT NAME, STATUS FROM (SELECT CONSTRAINT_NAME NAME, STATUS FROM USER_CONSTRAINTS "
        "WHERE (TABLE_NAME = 'EMPLOYEES' AND CONSTRAINT_NAME NOT LIKE 'SYS%') OR "
        "R_CONSTRAINT_NAME = 'EMP_EMP_ID_PK' UNION ALL SELECT TRIGGER_NAME, STATUS FROM "
        "USER_TRIGGERS UNION ALL SELECT INDEX_NAME, STATUS FROM USER_INDEXES WHERE TABLE_NAME "
        "= 'EMPLOYEES') ORDER BY 1";
    const QList<QStringList> states = hr->queryRows(stateSql, {});

    // The window is built directly on the HRX connection instead of through open().
    TfrmTable w(nullptr, hr.get(), "EMPLOYEES", "HRX", 0);
    w.grdColumn->setCell(4, TfrmTable::ColName, "PHONE"); // PHONE_NUMBER
    w.grdColumn->setCell(3, TfrmTable::ColLength, "40");  // EMAIL
    TvxDialogScript answers;
    w.btnCompile->click();
    for (const QString &m : answers.messages())
        ADD_FAILURE() << m.toStdString();
    EXPECT_EQ(hr->queryRows(all.arg("PHONE"), {}), before);
    EXPECT_EQ(hr->queryRows(stateSql, {}), states);
    // No backup of EMPLOYEES is left behind.
    EXPECT_EQ(
        hr->queryRows("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME LIKE 'EMPLOYEES%'", {}),
        QList<QStringList>{{"1"}});
    // Every trigger and index in the schema ends valid.
    EXPECT_EQ(hr->queryRows("SELECT COUNT(*) FROM USER_OBJECTS WHERE STATUS <> 'VALID' AND "
                            "OBJECT_TYPE IN ('TRIGGER', 'INDEX')",
                            {}),
              QList<QStringList>{{"0"}});
}

TEST_F(RecreateTest, OneIndexAloneMakesTheDropCascade)
{
    // This index is T1's only added dependant, yet the drop still cascades.
    scott->ExecStatement("CREATE INDEX T1_AMT ON T1 (AMT)");
    auto w = open("T1");
    change(*w);
    TvxDialogScript answers;
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_TRUE(answers.messages().isEmpty()) << answers.messages().join("\n").toStdString();
    EXPECT_TRUE(testkit::journalTexts().contains("DROP TABLE SCOTT.T1 CASCADE CONSTRAINTS"));
    EXPECT_EQ(rows("SELECT STATUS FROM USER_INDEXES WHERE INDEX_NAME = 'T1_AMT'"),
              QList<QStringList>{{"VALID"}});
    EXPECT_EQ(data(), original);
}

// A fault at each step in turn: nothing destructive runs after it, the rows are where
// the message says, and the window keeps the user's change.
TEST_F(RecreateTest, AFailedStepStopsEverythingDestructiveAfterIt)
{
    // Each case makes one step fail, in the order backup, drop, create, restore. It gives the step
    // name the message must quote in 「」, where the rows must be, and a statement prefix that must
    // not appear in the journal afterwards.
    const struct
    {
        const char *fault;
        const char *step;
        bool inOriginal;   // rows still in T1 under their old names
        bool backupKept;   // a backup table remains
        const char *never; // a statement that must not have run after the failure
    } cases[] = {
        {"AS SELECT * FROM SCOTT.T1=1031", "データの退避", true, false, "DROP TABLE SCOTT.T1"},
        {"DROP TABLE SCOTT.T1=54", "テーブルの削除", true, true, "CREATE TABLE SCOTT.T1\n("},
        {"CREATE TABLE SCOTT.T1\n(=1031", "テーブルの作成", false, true, "INSERT INTO SCOTT.T1"},
        {"INSERT INTO SCOTT.T1=1031", "データの復元", false, true, "GRANT SELECT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        // Backups left by the previous case are dropped, so backups() shows only this run's.
        for (const QString &b : backups())
            scott->ExecStatement("DROP TABLE " + b);
        if (rows("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'T1'").value(0).value(0) ==
            "0")
            GTEST_FAIL() << "T1 is gone";
        auto w = open("T1");
        change(*w);
        // The fault string names the statement prefix to fail; it is cleared right after the
        // compile so that later statements run normally.
        testkit::oci().setFaults(c.fault);
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
        TvxDialogScript answers;
        w->btnCompile->click();
        testkit::oci().setFaults("");
        // A failed run leaves its execution log window; deleting it keeps the next case from
        // finding it.
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        // Exactly one message, the failure report, is shown.
        ASSERT_EQ(answers.messages().size(), 1);
        const QString message = answers.messages()[0];
        EXPECT_TRUE(message.contains(QString("「") + c.step + "」")) << message.toStdString();
        for (const QString &s : testkit::journalTexts())
            EXPECT_FALSE(s.startsWith(c.never)) << s.toStdString();
        const QStringList kept = backups();
        EXPECT_EQ(!kept.isEmpty(), c.backupKept) << kept.join(',').toStdString();
        if (c.inOriginal) {
            EXPECT_EQ(data("NAME"), original);
            // The message gives the row count, 3.
            EXPECT_TRUE(message.contains("データはテーブル SCOTT.T1 に残っています (3 行)"))
                << message.toStdString();
        }
        if (c.backupKept) {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(message.contains("データはバックアップテーブル SCOTT." + kept[0] +
                                         " に残っています (3 行)"))
                << message.toStdString();
            EXPECT_EQ(rows("SELECT ID, NAME, AMT, BOSS FROM " + kept[0] + " ORDER BY ID"),
                      original);
        }
        // The window shows the table as it is now: reloaded where it stands, the user's
        // definition as a new table where it is gone.
        if (c.inOriginal) {
            EXPECT_FALSE(w->isModified());
            EXPECT_EQ(w->grdColumn->cell(1, TfrmTable::ColName), "NAME");
        } else if (rows("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'T1'") ==
                   QList<QStringList>{{"0"}}) {
            EXPECT_TRUE(w->isNewObject());
            EXPECT_EQ(w->grdColumn->cell(1, TfrmTable::ColName), "FULL_NAME");
        }
        // T1 is made again from the backup with its original column names, so change() and
        // data("NAME") work for the next case.
        if (!c.inOriginal) {
            // Put the table back for the next step from its backup.
            if (rows("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'T1'") ==
                QList<QStringList>{{"1"}})
                scott->ExecStatement("DROP TABLE T1 CASCADE CONSTRAINTS");
            scott->ExecStatement("CREATE TABLE T1 (ID NUMBER(4) CONSTRAINT T1_PK PRIMARY KEY, "
                                 "NAME VARCHAR2(10), AMT NUMBER(5), BOSS NUMBER(4) CONSTRAINT "
                                 "T1_BOSS REFERENCES T1)");
            // kept.value(0) is the backup here, because every case reaching this point keeps one.
            scott->ExecStatement("INSERT INTO T1 SELECT * FROM " + kept.value(0));
            scott->ExecStatement("COMMIT");
        }
    }
}

// A failure after the drop leaves the dependants only in the script kept on disk, which
// every message after it names; a retry names a table as holding the rows only after
// counting them there.
TEST_F(RecreateTest, DependantsScriptIsKeptAndARetryCountsTheRows)
{
    scott->ExecStatement("CREATE INDEX T1_AMT ON T1 (AMT)");
    scott->ExecStatement("CREATE TRIGGER T1_ON BEFORE UPDATE ON T1 FOR EACH ROW BEGIN "
                         ":NEW.AMT := NVL(:NEW.AMT, 0); END;");
    scott->ExecStatement("CREATE TABLE T2 (ID NUMBER, T1_ID NUMBER(4) CONSTRAINT T2_T1 "
                         "REFERENCES T1)");
    const QString folder = SqlLog::workFolder();
    // Lists the kept scripts, which are named after their backup tables.
    auto scriptFiles = [&] {
        return QDir(folder).entryList({"T1_*.sql"}, QDir::Files, QDir::Name);
    };
    // Both faults strike after the drop, so only the kept script holds the dependants; after the
    // create fails T1 is missing, and after the restore fails T1 exists but is empty.
    const struct
    {
        const char *fault, *step;
        bool tableGone;
    } cases[] = {
        {"CREATE TABLE=1031@2", "テーブルの作成", true},
        {"INSERT INTO SCOTT.T1=1031", "データの復元", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        auto w = open("T1");
        change(*w);
        testkit::oci().setFaults(c.fault);
        TvxDialogScript answers;
        w->btnCompile->click();
        testkit::oci().setFaults("");
        ASSERT_EQ(answers.messages().size(), 1);
        const QString message = answers.messages()[0];
        const QStringList files = scriptFiles();
        ASSERT_EQ(files.size(), 1);
        const QString path = QDir(folder).filePath(files[0]);
        const QStringList kept = backups();
        ASSERT_EQ(kept.size(), 1);
        // The script carries the name of the backup table that holds the rows, plus ".sql".
        EXPECT_EQ(files[0], kept[0] + ".sql");
        EXPECT_TRUE(message.contains(QString("「") + c.step + "」")) << message.toStdString();
        // The message gives the path with native separators.
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
        EXPECT_TRUE(message.contains("データはバックアップテーブル SCOTT." + kept[0] +
                                     " に残っています (3 行)"))
            << message.toStdString();
        // The message states what is in place of T1: nothing, or an empty table of 0 rows.
        EXPECT_TRUE(message.contains(c.tableGone ? "テーブル SCOTT.T1 はありません"
                                                 : "テーブル SCOTT.T1 は空です (0 行)"))
            << message.toStdString();
        // T1 is never named as holding the rows, since they are only in the backup.
        EXPECT_FALSE(message.contains("データはテーブル SCOTT.T1")) << message.toStdString();
        QFile file(path);
        // 0x0777 masks the user, group and other bits of QFileDevice::Permissions; only the user
        // may read and write the script.
        EXPECT_EQ(file.permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        // The script holds the index, the trigger, T2's foreign key and the grant.
        for (const char *part : {"CREATE INDEX SCOTT.T1_AMT", "TRIGGER SCOTT.T1_ON",
                                 "CONSTRAINT T2_T1", "GRANT SELECT ON SCOTT.T1 TO HR"})
            EXPECT_TRUE(script.contains(part)) << part << "\n" << script.toStdString();
        // The execution log keeps both the file and the failure.
        ASSERT_NE(TfrmDDLExec::current(), nullptr);
        // The execution log window left by the failed run.
        const QString log = TfrmDDLExec::current()->logLines().join('\n');
        EXPECT_TRUE(log.contains(QDir::toNativeSeparators(path))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString("「") + c.step + "」")) << log.toStdString();
        delete TfrmDDLExec::current();

        if (c.tableGone) {
            // The window holds the definition as a new table: trying again creates it
            // instead of backing up a table that is not there.
            TvxDialogScript again;
            testkit::oci().journalEnable(1);
            testkit::oci().journalClear();
            w->btnCompile->click();
            EXPECT_TRUE(again.messages().isEmpty()) << again.messages().join('\n').toStdString();
            // With T1 missing, no backup of it is taken.
            for (const QString &s : testkit::journalTexts())
                EXPECT_FALSE(s.contains("AS SELECT * FROM SCOTT.T1")) << s.toStdString();
            // The table is created empty.
            EXPECT_EQ(rows("SELECT COUNT(*) FROM T1"), QList<QStringList>{{"0"}});
        } else {
            // Again, with the restore failing once more: the new backup holds nothing and
            // the message says so, naming the one that holds the rows.
            w->grdColumn->setCell(3, TfrmTable::ColName, "CHIEF");
            testkit::oci().setFaults("INSERT INTO SCOTT.T1=1031");
            TvxDialogScript again;
            w->btnCompile->click();
            testkit::oci().setFaults("");
            ASSERT_EQ(again.messages().size(), 1);
            const QString second = again.messages()[0];
            EXPECT_FALSE(second.contains("ORA-00904")) << second.toStdString();
            EXPECT_TRUE(second.contains("データはバックアップテーブル SCOTT." + kept[0] +
                                        " に残っています (3 行)"))
                << second.toStdString();
            // The second run adds a backup of the empty T1 next to the first one.
            const QStringList now = backups();
            ASSERT_EQ(now.size(), 2);
            // Every backup other than the first must be reported as empty.
            for (const QString &b : now) {
                if (b != kept[0])
                    EXPECT_TRUE(second.contains("バックアップテーブル SCOTT." + b + " は空です"))
                        << second.toStdString();
            }
        }
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;

        // Put T1 back with its rows for the next case.
        if (rows("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'T1'") ==
            QList<QStringList>{{"1"}})
            scott->ExecStatement("DROP TABLE T1 CASCADE CONSTRAINTS");
        scott->ExecStatement("CREATE TABLE T1 (ID NUMBER(4) CONSTRAINT T1_PK PRIMARY KEY, "
                             "NAME VARCHAR2(10), AMT NUMBER(5), BOSS NUMBER(4))");
        scott->ExecStatement("INSERT INTO T1 SELECT * FROM " + kept[0]);
        scott->ExecStatement("COMMIT");
        scott->ExecStatement("CREATE INDEX T1_AMT ON T1 (AMT)");
        scott->ExecStatement("CREATE TRIGGER T1_ON BEFORE UPDATE ON T1 FOR EACH ROW BEGIN "
                             ":NEW.AMT := NVL(:NEW.AMT, 0); END;");
        scott->ExecStatement("ALTER TABLE T2 ADD CONSTRAINT T2_T1 FOREIGN KEY (T1_ID) "
                             "REFERENCES T1");
        scott->ExecStatement("GRANT SELECT, UPDATE ON T1 TO HR");
        for (const QString &b : backups())
            scott->ExecStatement("DROP TABLE " + b);
        for (const QString &f : scriptFiles())
            QFile::remove(QDir(folder).filePath(f));
    }
}

TEST_F(RecreateTest, WithoutBackupTheDataLossQuestionComesFirst)
{
    // Without a backup the rows would be lost.
    settings().BackupData = false;
    auto w = open("T1");
    change(*w);
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    TvxDialogScript answers;
    // The question is answered No.
    answers.answer(VxMb::IdNo);
    w->btnCompile->click();
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.requests()[0].text, "テーブルを再作成する為、既存のデータは全て失われます。"
                                          "\r\n処理を続行しますか？");
    for (const QString &s : testkit::journalTexts())
        EXPECT_FALSE(s.startsWith("DROP") || s.startsWith("CREATE")) << s.toStdString();
    EXPECT_EQ(data("NAME"), original);
    // Declining keeps the user's change in the window.
    EXPECT_TRUE(w->isModified());
}

TEST_F(RecreateTest, IndexOrganizedTablesAreNeverRecreated)
{
    scott->ExecStatement("CREATE TABLE IOT1 (K NUMBER PRIMARY KEY, V VARCHAR2(5)) ORGANIZATION "
                         "INDEX");
    scott->ExecStatement("INSERT INTO IOT1 VALUES (1, 'a')");
    auto w = open("IOT1");
    w->grdColumn->setCell(1, TfrmTable::ColName, "V2");
    TvxDialogScript answers;
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    w->btnCompile->click();
    ASSERT_EQ(answers.messages().size(), 1);
    // The message names the index-organized table kind.
    EXPECT_TRUE(answers.messages()[0].contains("索引構成表"))
        << answers.messages()[0].toStdString();
    // Nothing is dropped, and the row stays.
    EXPECT_EQ(testkit::journalTexts().filter("DROP").size(), 0);
    EXPECT_EQ(rows("SELECT V FROM IOT1"), QList<QStringList>{{"a"}});
}

} // namespace
