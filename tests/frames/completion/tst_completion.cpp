// Name completion: the context at the caret, the lists shown in an editor on a
// stand-in database, what reaches the server and when, and the worker that keeps
// typing from waiting.
#include "connection.h"
#include "core/dbconnection.h"
#include "frames/dictlookup.h"
#include "frames/sqlcompletion.h"
#include "frames/sqlcontext.h"
#include "oracle/ocidb.h"
#include "standin.h"
#include "ui/vxeditor.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The text with "|" where the caret is.
std::pair<QString, int> caretText(const QString &marked)
{
    // For example, "SELECT e.| FROM X" gives the text "SELECT e. FROM X" with the caret at 9. Only
    // the first "|" is taken out.
    const int caret = int(marked.indexOf('|'));
    return {QString(marked).remove(caret, 1), caret};
}

TEST(SqlContextTest, WhatStandsBeforeTheCaret)
{
    // The qualifier is upper-cased unless it was quoted ("e" gives "E", while "a b" is kept as
    // written). sourceName is the name that the qualifier resolves to in the FROM clause.
    const struct
    {
        const char *text;
        TvxSqlContext::Kind kind;
        const char *prefix, *qualifier, *sourceName; // sourceName "" when none
        QStringList subqueryColumns = {};
    } cases[] = {
        {"SELECT e.| FROM SCOTT.EMP e", TvxSqlContext::Members, "", "E", "EMP"},
        {"SELECT e.EN| FROM SCOTT.EMP e WHERE 1 = 1", TvxSqlContext::Members, "EN", "E", "EMP"},
        {"SELECT * FROM EM|", TvxSqlContext::Names, "EM", "", ""},
        {"SELECT SCOTT.| FROM DUAL", TvxSqlContext::Members, "", "SCOTT", ""},
        {"UPDATE EMP x SET x.|", TvxSqlContext::Members, "", "X", "EMP"},
        {"DELETE FROM EMP d WHERE d.|", TvxSqlContext::Members, "", "D", "EMP"},
        {"SELECT a.| FROM DEPT d JOIN EMP a ON a.DEPTNO = d.DEPTNO", TvxSqlContext::Members, "",
         "A", "EMP"},
        {"SELECT DEPT.| FROM EMP, DEPT", TvxSqlContext::Members, "", "DEPT", "DEPT"},
        {"SELECT s.| FROM (SELECT EMPNO, ENAME AS N, SAL * 2 DOUBLE FROM EMP) s",
         TvxSqlContext::Members, "", "S", "", QStringList{"EMPNO", "N", "DOUBLE"}},
        {"SELECT x.| FROM EMP x\n/\nSELECT 1 FROM DEPT y", TvxSqlContext::Members, "", "X", "EMP"},
        {"SELECT 1 FROM DEPT x\n/\nSELECT x.| FROM EMP x", TvxSqlContext::Members, "", "X", "EMP"},
        {"SELECT \"a b\".| FROM T \"a b\"", TvxSqlContext::Members, "", "a b", "T"},
        {"SELECT 'E.|' FROM EMP E", TvxSqlContext::None, "", "", ""},
        {"SELECT E.EMPNO -- E.|", TvxSqlContext::None, "", "", ""},
        {"SELECT /* E.| */ 1 FROM EMP E", TvxSqlContext::None, "", "", ""},
    };
    for (const auto &c : cases) {
        const auto [text, caret] = caretText(QString::fromUtf8(c.text));
        const TvxSqlContext context = TvxSqlContext::at(text, caret);
        EXPECT_EQ(context.kind, c.kind) << c.text;
        // A None context carries no prefix, qualifier or source worth checking.
        if (context.kind == TvxSqlContext::None)
            continue;
        EXPECT_EQ(context.prefix, c.prefix) << c.text;
        EXPECT_EQ(context.qualifier, c.qualifier) << c.text;
        const TvxSqlContext::Source *source = context.source();
        // A subquery source lists its select items under their aliases: "ENAME AS N" gives N and
        // "SAL * 2 DOUBLE" gives DOUBLE.
        if (!c.subqueryColumns.isEmpty()) {
            ASSERT_NE(source, nullptr) << c.text;
            EXPECT_TRUE(source->subquery) << c.text;
            EXPECT_EQ(source->columns, c.subqueryColumns) << c.text;
        } else if (*c.sourceName) {
            ASSERT_NE(source, nullptr) << c.text;
            EXPECT_EQ(source->name, c.sourceName) << c.text;
        } else {
            // A schema qualifier such as "SCOTT." has no FROM source.
            EXPECT_EQ(source, nullptr) << c.text;
        }
    }
}

// Each test works on a fresh DEMO database. SYSTEM.STAFF is reachable by SCOTT only through a
// public synonym, and "emp2" is a lower-case name that must be quoted.
class CompletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto system = testkit::openConnection("SYSTEM", "MANAGER");
        system->ExecStatement("CREATE TABLE SYSTEM.STAFF (ID NUMBER, NICK VARCHAR2(5))");
        system->ExecStatement("GRANT SELECT ON SYSTEM.STAFF TO SCOTT");
        system->ExecStatement("CREATE PUBLIC SYNONYM STAFF FOR SYSTEM.STAFF");
        scott->ExecStatement("CREATE TABLE \"emp2\" (A NUMBER)");
        editor.show();
        editor.activateWindow();
        editor.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    }
    // The fault rules are cleared after each test, so a delay or error set for one test does not
    // carry over to the next.
    void TearDown() override { testkit::oci().setFaults(""); }

    // Completes at the "|" of the text; the list shown, or an empty one when none came.
    QStringList complete(const QString &marked, bool explicitRequest = false)
    {
        const auto [text, caret] = caretText(marked);
        editor.setText(text);
        const QString before = text.left(caret);
        editor.setCaret(int(before.count('\n')), int(caret - before.lastIndexOf('\n') - 1));
        // The spies exist before complete(), so a list shown synchronously is still caught.
        QSignalSpy shown(&completion, &TvxSqlCompletion::listShown);
        QSignalSpy dropped(&completion, &TvxSqlCompletion::dropped);
        completion.complete(explicitRequest);
        // The wait is up to five seconds for either signal. A timeout returns an empty list, the
        // same as a drop.
        QTest::qWaitFor([&] { return shown.count() + dropped.count() > 0; }, 5000);
        // This is the first argument of the first listShown signal, the names offered.
        return shown.isEmpty() ? QStringList() : shown.first().first().toStringList();
    }

    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    // Members are built in declaration order, so the database exists before scott opens, and scott
    // before the completion that looks it up through the lambda.
    std::unique_ptr<DbConnection> scott = testkit::openConnection();
    TvxEditor editor;
    TvxSqlCompletion completion{&editor, [this] { return scott.get(); }};
};

const QStringList kEmpColumns{"EMPNO", "ENAME", "JOB", "MGR", "HIREDATE", "SAL", "COMM", "DEPTNO"};

TEST_F(CompletionTest, ListsByContext)
{
    const struct
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"SELECT e.| FROM SCOTT.EMP e", kEmpColumns},
        {"SELECT e.s| FROM EMP e", {"SAL"}},
        {"UPDATE EMP x SET x.|", kEmpColumns},
        {"SELECT s.| FROM (SELECT EMPNO, ENAME AS N FROM EMP) s", {"EMPNO", "N"}},
        {"SELECT s.| FROM (SELECT * FROM DEPT) s", {"DEPTNO", "DNAME", "LOC"}},
        {"SELECT STAFF.| FROM STAFF", {"ID", "NICK"}},           // a public synonym's columns
        {"SELECT DEPT.| FROM DUAL", {"DEPTNO", "DNAME", "LOC"}}, // a table of the user
        {"SELECT * FROM SYSTEM.STAFF s WHERE s.|", {"ID", "NICK"}},
        {"SELECT * FROM em|", {"EMP", "\"emp2\""}}, // any case; lower-case names quoted
        {"SELECT * FROM ST|", {"STAFF"}},           // public synonyms among the names
        {"SELECT 'E.|' FROM EMP E", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(complete(QString::fromUtf8(c.text)), c.expected) << c.text;
    const QStringList schema = complete("SELECT * FROM SCOTT.|");
    // A schema qualifier lists that schema's own objects.
    EXPECT_TRUE(schema.contains("EMP") && schema.contains("DEPT") && schema.contains("\"emp2\""))
        << schema.join(',').toStdString();
    // STAFF belongs to SYSTEM and is reached only through its public synonym, so it is not among
    // SCOTT's objects.
    EXPECT_FALSE(schema.contains("STAFF"));
}

TEST_F(CompletionTest, ChosenNamesReplaceThePrefix)
{
    // An explicit request with a single match inserts it without showing a list.
    complete("SELECT * FROM DE|", true); // a single match goes in at once
    EXPECT_EQ(editor.text(), "SELECT * FROM DEPT");
    complete("SELECT * FROM em| WHERE 1 = 1", true);
    // The editor's choice signal is emitted as if the user had picked "emp2". Only the prefix "em"
    // is replaced, and the rest of the line stays.
    emit editor.userListActivated(TvxSqlCompletion::kListId, "\"emp2\"");
    EXPECT_EQ(editor.text(), "SELECT * FROM \"emp2\" WHERE 1 = 1");
    complete("SELECT e.| FROM EMP e", true);
    // With several matches, the text stays as it was until a name is chosen.
    EXPECT_EQ(editor.text(), "SELECT e. FROM EMP e"); // a list: nothing until chosen
}

TEST_F(CompletionTest, LookupsRunOnTheBackgroundSessionOnceUntilReload)
{
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    ASSERT_EQ(complete("SELECT e.| FROM EMP e"), kEmpColumns);
    int lookups = 0;
    for (int i = 0; i < testkit::oci().journalCount(); ++i) {
        const QString entry = QString::fromUtf8(testkit::oci().journalEntry(i));
        // The journal entries are tab-separated: the session id comes first, and the statement
        // starts at the third field.
        if (entry.section('\t', 2).contains("ALL_TAB_COLUMNS")) {
            ++lookups;
            // The lookup must come from a session other than the one the user's statements use.
            EXPECT_NE(entry.section('\t', 0, 0).toInt(), scott->sessionId());
        }
    }
    EXPECT_EQ(lookups, 1);
    testkit::oci().journalClear();
    ASSERT_EQ(complete("SELECT e.| FROM EMP e"), kEmpColumns);
    // The second completion is served from the cache, so no statement at all reaches the server.
    EXPECT_EQ(testkit::oci().journalCount(), 0);
    scott->ExecStatement("CREATE TABLE T1 (A NUMBER)"); // DDL on the connection
    testkit::oci().journalClear();
    ASSERT_EQ(complete("SELECT e.| FROM EMP e"), kEmpColumns);
    // After DDL through the connection the columns are looked up again: one query, where the
    // previous completion needed none.
    EXPECT_EQ(testkit::journalTexts().filter("ALL_TAB_COLUMNS").size(), 1);
    testkit::oci().journalClear();
    TvxCompletionService::of(scott.get())->clearCache(); // what the reload action does
    ASSERT_EQ(complete("SELECT e.| FROM EMP e"), kEmpColumns);
    EXPECT_EQ(testkit::journalTexts().filter("ALL_TAB_COLUMNS").size(), 1);
    testkit::oci().journalEnable(0);
}

TEST_F(CompletionTest, TypingNeverWaitsAndALateListIsDropped)
{
    // Queries on ALL_TAB_COLUMNS are held for about two seconds while typing goes on. setFaults
    // returns 0 when it accepts the rule.
    ASSERT_EQ(testkit::oci().setFaults("ALL_TAB_COLUMNS=WAIT2000"), 0);
    editor.setText("SELECT e");
    editor.setCaret(0, 8);
    QSignalSpy shown(&completion, &TvxSqlCompletion::listShown);
    QSignalSpy dropped(&completion, &TvxSqlCompletion::dropped);
    // A completion starts on '.', as it would while the user types.
    QObject::connect(&editor, &QsciScintilla::SCN_CHARADDED, &completion, [this](int c) {
        if (c == '.')
            completion.complete(false);
    });
    QTest::keyClicks(&editor, ".EMPNO FROM EMP e");
    // Every key is in while the server still holds the lookup.
    EXPECT_EQ(editor.text(), "SELECT e.EMPNO FROM EMP e");
    EXPECT_EQ(dropped.count() + shown.count(), 0);
    // Once the lookup returns, the text has moved on, so its list is dropped and never shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropped.count() > 0; }, 8000));
    EXPECT_EQ(shown.count(), 0);
}

TEST_F(CompletionTest, ALostBackgroundSessionLeavesTheEditorWorking)
{
    // The column lookup fails as if the background session were lost.
    ASSERT_EQ(testkit::oci().setFaults("ALL_TAB_COLUMNS=3113"), 0);
    EXPECT_EQ(complete("SELECT e.| FROM EMP e"), QStringList());
    EXPECT_EQ(complete("SELECT e.| FROM EMP e"), QStringList()); // ORA-03114 now, no dialog
    QTest::keyClicks(&editor, "X");
    EXPECT_EQ(editor.text(), "SELECT e.X FROM EMP e");
    // The user's own session still works: EMP has 14 rows.
    EXPECT_EQ(scott->queryRows("SELECT COUNT(*) FROM EMP", {}).value(0).value(0), "14");
}

// Two sessions of one process, each used by its own thread at the same time.
TEST_F(CompletionTest, TwoThreadsUseTheirSessionsAtOnce)
{
    TvxOraDatabase *background = scott->backgroundDatabase();
    // The background database is opened here because the worker's lookup uses it by name.
    background->Open();
    std::atomic<int> wrong{0};
    // The worker's lookups on the background session run while the main thread queries DEPT on the
    // foreground one. wrong counts the bad results and exceptions, and it is read only after join.
    std::thread worker([&] {
        const TvxDictLookup lookup(background->DatabaseName(), scott->serverVersion());
        for (int i = 0; i < 100; ++i) {
            try {
                // EMP's key column is EMPNO.
                if (lookup.keyColumns("SCOTT", "EMP") != QStringList{"EMPNO"})
                    ++wrong;
            } catch (...) {
                ++wrong;
            }
        }
    });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(scott->queryRows("SELECT COUNT(*) FROM DEPT", {}).value(0).value(0), "4");
    worker.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
