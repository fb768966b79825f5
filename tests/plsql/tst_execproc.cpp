// Procedure execution over the stand-in: the argument tree, the block sent with its
// binds, the values and DBMS_OUTPUT lines after a run, errors, overloads, and a run of
// the sample HR schema's procedure.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "corpus.h"
#include "oracle/ociquery.h"
#include "plsql/execproc.h"
#include "plsql/fexecprc.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a fresh DEMO database and a SCOTT connection, inside a settings sandbox so that
// stored window settings do not carry from one test to the next.
class ExecProcTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        // The connection opens after the sandbox is set up and is released before the sandbox is
        // torn down, the reverse of the setup order.
        scott = testkit::openConnection();
    }
    void TearDown() override
    {
        scott.reset();
        SettingsSandbox::TearDown();
    }
    std::unique_ptr<TfrmExecProc> open(int type, const QString &name,
                                       const QString &schema = "SCOTT")
    {
        // The window gets a raw pointer, and scott owns the connection, so the connection must
        // outlive every window a test opens.
        return std::make_unique<TfrmExecProc>(nullptr, scott.get(), type, schema, name);
    }
    static QStringList output(const TfrmExecProc &w)
    {
        // The text is split on newlines, so an empty line of the output comes back as an empty
        // string.
        return w.txtOutput->toPlainText().split('\n');
    }
    // The anonymous blocks the server received during `run`.
    template <class F> static QStringList blocksSent(F &&run)
    {
        // The journal is switched on and cleared so that only the statements of run are kept. It
        // is switched off again before returning.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
        run();
        QStringList blocks;
        // Entries end with their binds, one ":NAME=value" line each.
        for (const QString &text : testkit::journalTexts())
            if (text.contains("\n"))
                blocks << text;
        testkit::oci().journalEnable(0);
        return blocks;
    }
};

TEST_F(ExecProcTest, FunctionCallIsSixLinesWithTextBinds)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE FUNCTION f(a NUMBER) RETURN VARCHAR2 IS\nBEGIN\n"
                         "  RETURN 'got ' || TO_CHAR(a * 2);\nEND;");
    auto w = open(VxType::Function, "F");
    EXPECT_TRUE(w->windowTitle().startsWith("ストアドプログラム実行 - SCOTT.F @ "));
    // The subprogram picker is hidden for a standalone function. A package shows it, as the
    // overload test checks.
    EXPECT_FALSE(w->pnlObj->isVisibleTo(w.get()));
    // A function lists its result first, named RESULT, and then its arguments.
    ASSERT_EQ(w->lstParam->topLevelItemCount(), 2);
    EXPECT_EQ(w->lstParam->topLevelItem(0)->text(0), "RESULT");
    EXPECT_EQ(w->lstParam->topLevelItem(0)->text(1), "VARCHAR2");
    EXPECT_EQ(w->lstParam->topLevelItem(1)->text(0), "A");
    EXPECT_EQ(w->arguments().node(0).image, ExecProc::ImageResult);
    EXPECT_EQ(w->arguments().node(1).image, ExecProc::ImageIn);

    // The value is typed into the editor over the value column.
    w->show();
    w->lstParam->setCurrentItem(w->lstParam->topLevelItem(1));
    ASSERT_TRUE(w->txtParam->isVisible());
    // No widget may have focus at all when no window is active, so either case is accepted.
    EXPECT_TRUE(w->txtParam->hasFocus() || !QApplication::focusWidget());
    QTest::keyClicks(w->txtParam, "21");
    QTest::keyClick(w->txtParam, Qt::Key_Return);
    // Return takes the typed text into the value column of the selected argument.
    EXPECT_EQ(w->lstParam->topLevelItem(1)->text(2), "21");
    const QStringList blocks = blocksSent([&] { w->Execute(); });
    // The result is bound as :0 and each argument takes the next number. The block has one line
    // per part of the call.
    const QString expected = "BEGIN\n :0 := F\n (\n :1\n );\nEND;";
    // A bound as the text typed, the result without a value.
    EXPECT_TRUE(blocks.contains(expected + "\n:0=NULL\n:1=21"))
        << blocks.join("\n----\n").toStdString();
    // SQL() holds the same block, split into its lines.
    EXPECT_EQ(w->qryExec->SQL(), expected.split('\n'));
    EXPECT_EQ(w->qryExec->ParamByName("0")->ODataType, otString);
    // The result's string bind has a size of 65535.
    EXPECT_EQ(w->qryExec->ParamByName("0")->ODataSize, 65535);
    EXPECT_EQ(w->qryExec->ParamByName("1")->ODataType, otString);
    EXPECT_EQ(w->runState(), TfrmExecProc::Succeeded);
    // After a run, the output opens with a heading and then gives one "NAME : value" line per
    // argument, result first. An input of 21 is doubled to give "got 42".
    EXPECT_EQ(output(*w).mid(0, 3),
              (QStringList{"【 実行後パラメータ値 】", "RESULT : got 42", "A : 21"}));
    // A successful run shows exactly one completion message.
    EXPECT_EQ(answers.messages(), QStringList{"プログラムを実行しました。"});
}

TEST_F(ExecProcTest, ProcedureWithoutArgumentsListsItsOutputInOrder)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE PROCEDURE say IS\nBEGIN\n  DBMS_OUTPUT.PUT_LINE('a');\n"
                         "  DBMS_OUTPUT.PUT_LINE('b');\nEND;");
    auto w = open(VxType::Procedure, "SAY");
    EXPECT_EQ(w->lstParam->topLevelItemCount(), 0);
    const QStringList blocks = blocksSent([&] { w->Execute(); });
    // A procedure without arguments is called with no parentheses at all.
    EXPECT_TRUE(blocks.contains("BEGIN\n SAY;\nEND;")) << blocks.join("\n----\n").toStdString();
    EXPECT_EQ(w->qryExec->SQL(), (QStringList{"BEGIN", " SAY;", "END;"}));
    // With no arguments, the values section is just a blank line. The DBMS_OUTPUT heading follows,
    // then its lines in the order they were put.
    EXPECT_EQ(output(*w),
              (QStringList{"【 実行後パラメータ値 】", "", "【 DBMS_OUTPUT 値 】", "a", "b"}));
    // Run again: the buffer was emptied, so the lines do not pile up.
    w->Execute();
    // mid(3) skips the two headings and the blank line between them.
    EXPECT_EQ(output(*w).mid(3), (QStringList{"a", "b"}));
}

// A DATE comes back in the format a DATE is typed in, and runs again as it reads.
TEST_F(ExecProcTest, DateResultsReadInTheProgramsFormat)
{
    TvxDialogScript answers;
    scott->ExecStatement(
        "CREATE PROCEDURE next_day (d IN OUT DATE) IS\nBEGIN\n  d := d + 1;\nEND;");
    auto w = open(VxType::Procedure, "NEXT_DAY");
    // Node 0 is the argument D. The value is typed in YYYY/MM/DD HH24:MI:SS form.
    w->setValue(0, "1990/01/01 10:20:30");
    w->Execute();
    // d + 1 adds one day and keeps the time of day.
    EXPECT_TRUE(output(*w).contains("D : 1990/01/02 10:20:30"))
        << output(*w).join('|').toStdString();
}

TEST_F(ExecProcTest, OutputLinesLongerThanAColumnAreShownWhole)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE PROCEDURE wide IS\nBEGIN\n  DBMS_OUTPUT.PUT_LINE(RPAD('w', 5000, "
                         "'w'));\n  DBMS_OUTPUT.PUT_LINE('end');\nEND;");
    auto w = open(VxType::Procedure, "WIDE");
    w->Execute();
    // mid(3) leaves only the lines after the DBMS_OUTPUT heading.
    const QStringList lines = output(*w).mid(3);
    ASSERT_EQ(lines.size(), 2);
    // The whole 5000-character line is compared, but on failure only its length is printed.
    EXPECT_TRUE(lines[0] == QString(5000, u'w')) << lines[0].size() << " characters";
    EXPECT_EQ(lines[1], "end");
}

TEST_F(ExecProcTest, BooleansAreDeclaredAndCopiedBack)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE PROCEDURE flip(flag IN BOOLEAN, result OUT BOOLEAN) IS\nBEGIN\n"
                         "  result := NOT flag;\nEND;");
    auto w = open(VxType::Procedure, "FLIP");
    struct Case
    {
        const char *value;
        const char *declaration;
        const char *flag;
        const char *result;
    };
    // Each case gives the typed value, the declaration the block gets for FLAG, and the two output
    // lines. "1" reads as TRUE and "false" as FALSE. An empty value leaves the variable
    // uninitialised, and it shows as (null).
    for (const Case &c : {Case{"1", " P0 BOOLEAN := TRUE;", "FLAG : TRUE", "RESULT : FALSE"},
                          Case{"false", " P0 BOOLEAN := FALSE;", "FLAG : FALSE", "RESULT : TRUE"},
                          Case{"", " P0 BOOLEAN;", "FLAG : (null)", "RESULT : (null)"}}) {
        w->setValue(0, c.value);
        w->Execute();
        const QStringList block = w->qryExec->SQL();
        EXPECT_EQ(block.value(1), c.declaration) << c.value;
        EXPECT_TRUE(block.contains(" FLIP")) << block.join("\n").toStdString();
        // The OUT BOOLEAN is copied back into bind :1 through a NULL test, so a NULL result stays
        // NULL.
        EXPECT_TRUE(block.contains(" IF P1 IS NULL THEN :1 := NULL;"));
        // The BOOLEAN's bind travels as an integer.
        EXPECT_EQ(w->qryExec->ParamByName("0")->ODataType, otInteger);
        EXPECT_EQ(output(*w).value(1), c.flag) << c.value;
        EXPECT_EQ(output(*w).value(2), c.result) << c.value;
    }
    EXPECT_EQ(w->runState(), TfrmExecProc::Succeeded);
}

TEST_F(ExecProcTest, TheChosenOverloadRuns)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE PACKAGE shout IS\n  PROCEDURE p(n NUMBER);\n"
                         "  PROCEDURE p(s VARCHAR2, t VARCHAR2);\n  PROCEDURE p(d DATE);\n"
                         "  PROCEDURE q;\nEND;");
    scott->ExecStatement(
        "CREATE PACKAGE BODY shout IS\n"
        "  PROCEDURE p(n NUMBER) IS BEGIN DBMS_OUTPUT.PUT_LINE('number ' || n); END;\n"
        "  PROCEDURE p(s VARCHAR2, t VARCHAR2) IS BEGIN DBMS_OUTPUT.PUT_LINE('text ' || s || t); "
        "END;\n"
        "  PROCEDURE p(d DATE) IS BEGIN DBMS_OUTPUT.PUT_LINE('date ' || TO_CHAR(d, 'YYYY')); "
        "END;\n"
        "  PROCEDURE q IS BEGIN DBMS_OUTPUT.PUT_LINE('q'); END;\nEND;");
    // The picker panel is shown for a package body.
    auto w = open(VxType::PackageBody, "SHOUT");
    EXPECT_TRUE(w->pnlObj->isVisibleTo(w.get()));
    QStringList entries;
    for (int i = 0; i < w->cmbObj->count(); ++i)
        entries << w->cmbObj->itemText(i);
    // Each overload is its own entry, in declared order, under the same name.
    EXPECT_EQ(entries, (QStringList{"P", "P", "P", "Q"}));
    QStringList heard;
    for (int i = 0; i < w->cmbObj->count(); ++i) {
        // Choosing entry i sends the query for that subprogram's arguments, and those statements
        // are collected.
        const QString query = blocksSent([&] { w->cmbObj->setCurrentIndex(i); }).join("\n");
        // The first entry was read when the window opened.
        if (i > 0 && i < 3) {
            // Overload numbers count from 1, so entry i asks for OVERLOAD i + 1. Entry 3, Q, is
            // not checked.
            EXPECT_TRUE(query.contains("AND OVERLOAD = :OVERLOAD ORDER BY SEQUENCE\n") &&
                        query.contains(":OVERLOAD=" + QString::number(i + 1)))
                << query.toStdString();
        }
        QStringList names;
        for (int n = 0; n < w->arguments().count(); ++n)
            names << w->arguments().node(n).name + " " + w->arguments().node(n).dataType;
        // The argument list shows which overload was loaded, and each overload gets values of its
        // own types.
        if (names == QStringList{"N NUMBER"})
            w->setValue(0, "7");
        else if (names == QStringList{"S VARCHAR2", "T VARCHAR2"})
            w->setValue(0, "x"), w->setValue(1, "y");
        else if (names == QStringList{"D DATE"})
            w->setValue(0, "2024/05/06");
        else
            EXPECT_TRUE(names.isEmpty()) << names.join(",").toStdString();
        w->Execute();
        const QString sql = w->qryExec->SQL().join("\n");
        // The call is qualified with the package name.
        EXPECT_TRUE(sql.contains(" SHOUT." + w->cmbObj->itemText(i))) << sql.toStdString();
        // The last output line is the single DBMS_OUTPUT line of the subprogram that ran.
        heard << output(*w).last();
        if (i < 3) {
            EXPECT_EQ(w->chosenOverload(), QString::number(i + 1));
        }
    }
    // Each entry ran its own body: 7 as a number, x and y joined, the year of the date, and then
    // Q.
    EXPECT_EQ(heard, (QStringList{"number 7", "text xy", "date 2024", "q"}));

    // A package without subprograms offers nothing to run.
    scott->ExecStatement("CREATE PACKAGE consts IS\n  pi CONSTANT NUMBER := 3.14;\nEND;");
    auto none = open(VxType::Package, "CONSTS");
    EXPECT_EQ(none->cmbObj->count(), 0);
    // With no entry to choose, the run button is disabled.
    EXPECT_FALSE(none->btnExec->isEnabled());
}

TEST_F(ExecProcTest, AFailedRunShowsTheErrorStack)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE PROCEDURE inner_fail IS\nBEGIN\n  DBMS_OUTPUT.PUT_LINE('before');"
                         "\n  RAISE_APPLICATION_ERROR(-20001, 'boom');\nEND;");
    scott->ExecStatement("CREATE PROCEDURE outer_call(n OUT NUMBER) IS\nBEGIN\n  n := 1;\n"
                         "  inner_fail;\nEND;");
    auto w = open(VxType::Procedure, "OUTER_CALL");
    // OUTER_CALL sets N and then calls INNER_FAIL, which puts one line and raises.
    w->Execute();
    EXPECT_EQ(w->runState(), TfrmExecProc::Failed);
    // The whole error stack arrives in one message.
    ASSERT_EQ(answers.messages().size(), 1);
    const QString shown = answers.messages().first();
    EXPECT_TRUE(shown.contains("ORA-20001: boom")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("ORA-06512: at \"SCOTT.INNER_FAIL\", line 4"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("ORA-06512: at \"SCOTT.OUTER_CALL\"")) << shown.toStdString();
    // What can be read is still shown.
    EXPECT_EQ(output(*w).last(), "before");
}

TEST_F(ExecProcTest, RecordsAndTablesFormTheTree)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE PACKAGE acct IS\n"
                         "  TYPE money IS RECORD (amount NUMBER(10,2), currency VARCHAR2(3));\n"
                         "  TYPE names IS TABLE OF VARCHAR2(20) INDEX BY BINARY_INTEGER;\n"
                         "  PROCEDURE book(m IN OUT money, who IN names);\nEND;");
    scott->ExecStatement(
        "CREATE PACKAGE BODY acct IS\n"
        "  PROCEDURE book(m IN OUT money, who IN names) IS\n  BEGIN\n"
        "    m.amount := m.amount * 2;\n    DBMS_OUTPUT.PUT_LINE(who(1) || ' ' || m.currency);\n"
        "  END;\nEND;");
    auto w = open(VxType::Package, "ACCT");
    // There are two top-level rows, the record M and the table WHO. Column 1 holds the kind and
    // column 3 the declared type.
    ASSERT_EQ(w->lstParam->topLevelItemCount(), 2);
    QTreeWidgetItem *m = w->lstParam->topLevelItem(0);
    EXPECT_EQ(QStringList({m->text(0), m->text(1), m->text(3)}),
              (QStringList{"M", "PL/SQL RECORD", "ACCT.MONEY"}));
    ASSERT_EQ(m->childCount(), 2);
    EXPECT_EQ(QStringList({m->child(0)->text(0), m->child(0)->text(1), m->child(0)->text(3)}),
              (QStringList{"AMOUNT", "NUMBER", "NUMBER(10,2)"}));
    EXPECT_EQ(m->child(1)->text(3), "VARCHAR2(3)");
    QTreeWidgetItem *who = w->lstParam->topLevelItem(1);
    EXPECT_EQ(QStringList({who->text(0), who->text(1), who->text(3)}),
              (QStringList{"WHO", "PL/SQL TABLE", "ACCT.NAMES"}));
    ASSERT_EQ(who->childCount(), 1);
    // The table's element row has no name of its own.
    EXPECT_EQ(who->child(0)->text(0), "");
    // Nodes are numbered depth first across the tree: 0 M, 1 M.AMOUNT, 2 M.CURRENCY, 3 WHO, 4
    // WHO's element.
    EXPECT_EQ(w->arguments().suffix(4), "3(i)");
    EXPECT_EQ(w->arguments().path(2), "M.CURRENCY");

    // Values go to the leaves 1, 2 and 4. The record and the table take none themselves.
    w->setValue(1, "12.5");
    w->setValue(2, "EUR");
    w->setValue(4, "Ann");
    w->Execute();
    const QStringList block = w->qryExec->SQL();
    // Composite arguments get locals named after their node numbers: P0 for M and P3 for WHO.
    EXPECT_EQ(block.mid(0, 3), (QStringList{"DECLARE", " P0 ACCT.MONEY;", " P3 ACCT.NAMES;"}));
    // The element is set at index 1 from bind :4, which is the element's node number.
    EXPECT_TRUE(block.contains(" P3(1) := :4;")) << block.join("\n").toStdString();
    EXPECT_EQ(w->runState(), TfrmExecProc::Succeeded)
        << answers.messages().join("\n").toStdString() << block.join("\n").toStdString();
    // 12.5 * 2 gives 25. The element prints under WHO(i), and the DBMS_OUTPUT line joins who(1)
    // with the currency.
    EXPECT_EQ(output(*w),
              (QStringList{"【 実行後パラメータ値 】", "M.AMOUNT : 25", "M.CURRENCY : EUR",
                           "WHO(i) : Ann", "", "【 DBMS_OUTPUT 値 】", "Ann EUR"}));
}

// The sample HR schema loaded into a fresh database: its procedure run from the
// window with typed arguments adds a job history row.
TEST_F(ExecProcTest, SampleHrProcedureAddsJobHistory)
{
    // The test is skipped where the sample schema's files are absent.
    if (testkit::corpusHrDir().isEmpty())
        GTEST_SKIP() << "corpus not present";
    TvxDialogScript answers;
    // An empty string means the schema loaded. Any other value is the error text.
    ASSERT_EQ(testkit::loadCorpusHr(db.alias()), "");
    auto hr = testkit::openConnection("HRX", "HRX", 0, db.alias());
    const QString count = "SELECT COUNT(*) FROM job_history WHERE employee_id = 101";
    // This is the count before the run; the check below expects exactly one more.
    const QString before = hr->queryRows(count, {}).value(0).value(0);

    TfrmExecProc w(nullptr, hr.get(), VxType::Procedure, "HRX", "ADD_JOB_HISTORY");
    QStringList names;
    for (int n = 0; n < w.arguments().count(); ++n)
        names << w.arguments().node(n).name + " " + w.arguments().node(n).dataType;
    EXPECT_EQ(names, (QStringList{"P_EMP_ID NUMBER", "P_START_DATE DATE", "P_END_DATE DATE",
                                  "P_JOB_ID VARCHAR2", "P_DEPARTMENT_ID NUMBER"}));
    // The node numbers follow the argument order checked above.
    for (const auto &[node, value] : QList<std::pair<int, QString>>{
             {0, "101"}, {1, "2001/01/01"}, {2, "2002/03/31"}, {3, "AC_MGR"}, {4, "110"}})
        w.setValue(node, value);
    w.Execute();
    EXPECT_EQ(w.runState(), TfrmExecProc::Succeeded) << answers.messages().join("\n").toStdString();
    // Exactly one job history row was added for employee 101.
    EXPECT_EQ(hr->queryRows(count, {}).value(0).value(0).toInt(), before.toInt() + 1);
    EXPECT_EQ(hr->queryRows("SELECT TO_CHAR(end_date, 'YYYY-MM-DD'), job_id FROM job_history "
                            "WHERE employee_id = 101 AND start_date = DATE '2001-01-01'",
                            {}),
              (QList<QStringList>{{"2002-03-31", "AC_MGR"}}));

    // A date that cannot be read stops the run before anything is sent.
    w.setValue(1, "first of May");
    // The unreadable date throws before any statement goes out, so the count stays as it was after
    // the first run.
    EXPECT_THROW(w.Execute(), std::runtime_error);
    EXPECT_EQ(hr->queryRows(count, {}).value(0).value(0).toInt(), before.toInt() + 1);
}

} // namespace
