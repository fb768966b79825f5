// The stored program source window over the stand-in: the CREATE OR REPLACE text of
// stored source, its owner prefix, compiles and the error list, and the round trip of
// every kind of unit.
#include "app/winfactory.h"
#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxabort.h"
#include "ddl/objtext.h"
#include "ddl/sourcedef.h"
#include "ddltext.h"
#include "objects/fsource.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"
#include "ui/vxeditor.h"

#include <QListWidget>
#include <QTextStream>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- The text of stored source ---------------------------------------------------------

TEST(SourceScript, OwnerPrefixGoesIntoTheHeaderByItsTokens)
{
    // Each case gives the lines as stored (starting at the unit's kind, without CREATE), the type,
    // the unit's name and the prefix, plus the lines GetSourceScript must return. The prefix goes
    // before the header's name token only when that token matches the name, ignoring case and
    // quotes. An owner already written there is replaced.
    struct Case
    {
        const char *what;
        QStringList stored;
        int type;
        const char *name;
        const char *prefix;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"blanks before the name become one",
         {"PACKAGE BODY  pkg_a IS", "END;"},
         VxType::PackageBody,
         "PKG_A",
         "SCOTT.",
         {"CREATE OR REPLACE PACKAGE BODY SCOTT.pkg_a IS", "END;", "/"}},
        {"a procedure named PROC",
         {"PROCEDURE proc IS", "BEGIN NULL; END;"},
         VxType::Procedure,
         "PROC",
         "SCOTT.",
         {"CREATE OR REPLACE PROCEDURE SCOTT.proc IS", "BEGIN NULL; END;", "/"}},
        {"a procedure named BODY",
         {"procedure body(x number)", "is begin null; end;"},
         VxType::Procedure,
         "BODY",
         "SCOTT.",
         {"CREATE OR REPLACE procedure SCOTT.body(x number)", "is begin null; end;", "/"}},
        {"a package body named PACK",
         {"PACKAGE BODY PACK", "IS END;"},
         VxType::PackageBody,
         "PACK",
         "SCOTT.",
         {"CREATE OR REPLACE PACKAGE BODY SCOTT.PACK", "IS END;", "/"}},
        {"a type body named TYPE",
         {"TYPE BODY type AS", "END;"},
         VxType::TypeBody,
         "TYPE",
         "HR.",
         {"CREATE OR REPLACE TYPE BODY HR.type AS", "END;", "/"}},
        {"the name in a leading comment",
         {"/* proc_a: writes a row */ PROCEDURE proc_a IS", "BEGIN NULL; END;"},
         VxType::Procedure,
         "PROC_A",
         "SCOTT.",
         {"/* proc_a: writes a row */ CREATE OR REPLACE PROCEDURE SCOTT.proc_a IS",
          "BEGIN NULL; END;", "/"}},
        {"a comment between kind and name stays",
         {"FUNCTION -- f returns the count", "  f RETURN NUMBER IS", "BEGIN RETURN 1; END;"},
         VxType::Function,
         "F",
         "SCOTT.",
         {"CREATE OR REPLACE FUNCTION -- f returns the count", "  SCOTT.f RETURN NUMBER IS",
          "BEGIN RETURN 1; END;", "/"}},
        {"an owner already written is replaced",
         {"PROCEDURE old.proc_a IS", "BEGIN NULL; END;"},
         VxType::Procedure,
         "PROC_A",
         "SCOTT.",
         {"CREATE OR REPLACE PROCEDURE SCOTT.proc_a IS", "BEGIN NULL; END;", "/"}},
        {"a quoted name",
         {"PROCEDURE \"Mixed\" IS", "BEGIN NULL; END;"},
         VxType::Procedure,
         "Mixed",
         "SCOTT.",
         {"CREATE OR REPLACE PROCEDURE SCOTT.\"Mixed\" IS", "BEGIN NULL; END;", "/"}},
        {"a quoted upper-case name",
         {"PROCEDURE \"PROC\"", "IS BEGIN NULL; END;"},
         VxType::Procedure,
         "PROC",
         "SCOTT.",
         {"CREATE OR REPLACE PROCEDURE SCOTT.\"PROC\"", "IS BEGIN NULL; END;", "/"}},
        {"no prefix",
         {"PACKAGE  PKG_A IS", "END;"},
         VxType::Package,
         "PKG_A",
         "",
         {"CREATE OR REPLACE PACKAGE  PKG_A IS", "END;", "/"}},
        {"a header naming another unit",
         {"PACKAGE X IS", "END;"},
         VxType::Package,
         "PKG_A",
         "SCOTT.",
         {"CREATE OR REPLACE PACKAGE X IS", "END;", "/"}},
        {"java source framed",
         {"public class Hello {", "}"},
         VxType::JavaSource,
         "Hello",
         "SCOTT.",
         {"CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"SCOTT\".\"Hello\" AS",
          "public class Hello {", "}", "/"}},
        {"java source without owner",
         {"public class Hello {}"},
         VxType::JavaSource,
         "Hello",
         "",
         {"CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Hello\" AS", "public class Hello {}",
          "/"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SourceDef::GetSourceScript(c.stored, c.type, "SCOTT", c.name, c.prefix),
                  c.expected)
            << c.what;
}

// Templates start with CREATE, not CREATE OR REPLACE. replaceOwner and replaceName rewrite only
// the header: "Odd Name" comes out quoted, and text with no header is returned unchanged.
TEST(SourceScript, TemplatesFollowTheOwnerAndNameBoxes)
{
    QStringList text = SourceDef::templateLines(VxType::Procedure, "SCOTT", "NEW_P");
    EXPECT_EQ(text,
              (QStringList{"CREATE PROCEDURE SCOTT.NEW_P", "IS", "BEGIN", "  NULL;", "END;"}));
    text = SourceDef::replaceOwner(text, VxType::Procedure, "SCOTT", "HR");
    text = SourceDef::replaceName(text, VxType::Procedure, "NEW_P", "Odd Name");
    EXPECT_EQ(text.first(), "CREATE PROCEDURE HR.\"Odd Name\"");
    // Java names keep their case and are always quoted.
    EXPECT_EQ(SourceDef::templateLines(VxType::JavaSource, "SCOTT", "Hello").first(),
              "CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"SCOTT\".\"Hello\"");
    EXPECT_EQ(SourceDef::replaceOwner(SourceDef::templateLines(VxType::JavaSource, "SCOTT", "H"),
                                      VxType::JavaSource, "SCOTT", "HR")
                  .first(),
              "CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"HR\".\"H\"");
    EXPECT_EQ(SourceDef::templateLines(VxType::TypeBody, "SCOTT", "T"),
              (QStringList{"CREATE TYPE BODY SCOTT.T AS", "END;"}));
    // Without a match the text stays.
    EXPECT_EQ(SourceDef::replaceOwner({"BEGIN NULL; END;"}, VxType::Procedure, "SCOTT", "HR"),
              QStringList{"BEGIN NULL; END;"});
}

TEST(SourceScript, ErrorItemsAndTheirPlaces)
{
    // Each entry is formatted as "line,column:text". Of the three entries, only the "PL/SQL:
    // Statement ignored" one is dropped, and the order of the rest is kept.
    EXPECT_EQ(SourceDef::errorItems({{3, 5, "PLS-00201: identifier 'X' must be declared"},
                                     {3, 1, "PL/SQL: Statement ignored"},
                                     {1, 1, "PLS-00103: Encountered the symbol"}}),
              (QStringList{"3,5:PLS-00201: identifier 'X' must be declared",
                           "1,1:PLS-00103: Encountered the symbol"}));
    struct Case
    {
        const char *item;
        int line, column;
    };
    // errorPlace turns the 1-based place into 0-based: "12,7" gives 11 and 6. A "0,0" place gives
    // 0 and 0 rather than -1. Commas and colons after the first colon belong to the message.
    for (const Case &c : {Case{"1,1:PLS-00103: x", 0, 0}, Case{"12,7:PLS-1: a, b: c", 11, 6},
                          Case{"0,0:x", 0, 0}}) {
        int line = -1, column = -1;
        SourceDef::errorPlace(c.item, &line, &column);
        EXPECT_EQ(line, c.line) << c.item;
        EXPECT_EQ(column, c.column) << c.item;
    }
}

// FORCE is written for a type only. A type body ignores the flag, and Java names are quoted in
// both parts.
TEST(SourceScript, DropStatements)
{
    EXPECT_EQ(SourceDef::dropStatement(VxType::PackageBody, "SCOTT", "PKG", false),
              "DROP PACKAGE BODY SCOTT.PKG");
    EXPECT_EQ(SourceDef::dropStatement(VxType::Type, "SCOTT", "T", true),
              "DROP TYPE SCOTT.T FORCE");
    EXPECT_EQ(SourceDef::dropStatement(VxType::TypeBody, "SCOTT", "T", true),
              "DROP TYPE BODY SCOTT.T");
    EXPECT_EQ(SourceDef::dropStatement(VxType::JavaSource, "SCOTT", "Hello", false),
              "DROP JAVA SOURCE \"SCOTT\".\"Hello\"");
}

// ---- The window ------------------------------------------------------------------------

class SourceWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;
    QList<TvxWindowRequest> execRequests;
    std::unique_ptr<TvxScopedWindowFactory> execFactory;

    // Every TfrmExecProc request is recorded into execRequests, and no window is opened for it.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        scott = testkit::openConnection();
        // Records the hand-over to procedure execution.
        execFactory = std::make_unique<TvxScopedWindowFactory>(
            "TfrmExecProc", [this](const TvxWindowRequest &r) -> QWidget * {
                execRequests << r;
                return nullptr;
            });
    }
    // The recording factory is unregistered before the connection is released.
    void TearDown() override
    {
        execFactory.reset();
        scott.reset();
        SettingsSandbox::TearDown();
    }
    // The owner is always SCOTT. An empty name opens a window for a new unit.
    std::unique_ptr<TfrmSource> open(int type, const QString &name)
    {
        return std::make_unique<TfrmSource>(nullptr, scott.get(), type, name, "SCOTT");
    }
    // Gives the text that script output writes under the current settings.
    QString textOut(int type, const QString &name)
    {
        return testkit::ddlText(*scott, type, "SCOTT", name);
    }
};

TEST_F(SourceWindowTest, LoadsStoredLinesInOrderWithoutEmptyLines)
{
    // The journal is enabled before the CREATE but cleared before the window opens, so the checks
    // below see only the window's own reads.
    testkit::oci().journalEnable(1);
    scott->ExecStatement("CREATE OR REPLACE procedure Raise_Sal(p_empno NUMBER)\nis\nbegin\n"
                         "  update emp set sal = sal * 1.1 where empno = p_empno;\nend;");
    testkit::oci().journalClear();
    auto w = open(VxType::Procedure, "RAISE_SAL");
    // The stored lines come back with CREATE OR REPLACE, the SCOTT. prefix before the name as
    // written, and a closing "/".
    EXPECT_EQ(
        w->txtSource->textLines(),
        (QStringList{"CREATE OR REPLACE procedure SCOTT.Raise_Sal(p_empno NUMBER)", "is", "begin",
                     "  update emp set sal = sal * 1.1 where empno = p_empno;", "end;", "/"}));
    EXPECT_EQ(w->windowTitle().left(30), "PROCEDURE - SCOTT.RAISE_SAL @ ");
    EXPECT_FALSE(w->isModified());
    EXPECT_FALSE(w->pnlName->isEnabled());
    EXPECT_EQ(w->lstError->count(), 0);
    EXPECT_TRUE(w->btnExec->isEnabled());
    // Besides the ALL_SOURCE read bound by owner, name and type in line order, the window must
    // also issue a read ordered by SEQUENCE.
    const QString journal = testkit::journalTexts().join("\n");
    EXPECT_TRUE(journal.contains("FROM ALL_SOURCE WHERE OWNER = :OWNER AND NAME = :NAME AND "
                                 "TYPE = :TYPE ORDER BY LINE"))
        << journal.toStdString();
    EXPECT_TRUE(journal.contains("ORDER BY SEQUENCE")) << journal.toStdString();

    // Exec hands the unit over to procedure execution.
    w->btnExec->click();
    ASSERT_EQ(execRequests.size(), 1);
    EXPECT_EQ(execRequests[0].typeCode, int(VxType::Procedure));
    EXPECT_EQ(execRequests[0].objectOwner + "." + execRequests[0].objectName, "SCOTT.RAISE_SAL");

    // An edit disables it until the text is compiled.
    w->txtSource->insertAt("-- note\n", 1, 0);
    EXPECT_TRUE(w->isModified());
    EXPECT_FALSE(w->btnExec->isEnabled());
    EXPECT_TRUE(w->btnRollback->isEnabled());
}

TEST_F(SourceWindowTest, TextOutputFollowsTheSchemaSetting)
{
    // The function has an empty line between BEGIN and RETURN.
    scott->ExecStatement("CREATE FUNCTION one RETURN NUMBER IS\nBEGIN\n\n  RETURN 1;\nEND;");
    struct Case
    {
        int schema;
        bool nullLine;
        QString expected;
    };
    // Settings 3 and 1 leave out the owner and keep the empty line. Setting 0 with NullLine writes
    // SCOTT. and drops that empty line.
    for (const Case &c :
         {Case{3, false,
               "CREATE OR REPLACE FUNCTION one RETURN NUMBER IS\nBEGIN\n\n  RETURN "
               "1;\nEND;\n/\n"},
          Case{0, true,
               "CREATE OR REPLACE FUNCTION SCOTT.one RETURN NUMBER IS\nBEGIN\n  RETURN "
               "1;\nEND;\n/\n"},
          Case{1, false,
               "CREATE OR REPLACE FUNCTION one RETURN NUMBER IS\nBEGIN\n\n  RETURN "
               "1;\nEND;\n/\n"}}) {
        settings().TextOut.Schema = c.schema;
        settings().TextOut.NullLine = c.nullLine;
        EXPECT_EQ(textOut(VxType::Function, "ONE"), c.expected) << c.schema;
    }
}

TEST_F(SourceWindowTest, CompilingANewProcedureShowsItsStoredForm)
{
    TvxDialogScript answers;
    auto w = open(VxType::Procedure, QString());
    EXPECT_EQ(w->windowTitle(), "PROCEDURE - 新規");
    EXPECT_TRUE(w->pnlName->isEnabled());
    EXPECT_FALSE(w->btnExec->isEnabled());
    w->txtName->setText("ADD_DEPT");
    // editingFinished is emitted by hand; the template is filled from the name only after it.
    emit w->txtName->editingFinished();
    EXPECT_EQ(w->txtSource->textLines(),
              (QStringList{"CREATE PROCEDURE SCOTT.ADD_DEPT", "IS", "BEGIN", "  NULL;", "END;"}));
    w->txtSource->setTextLines({"CREATE PROCEDURE SCOTT.ADD_DEPT(p_no NUMBER)", "IS", "BEGIN",
                                "  INSERT INTO dept (deptno, dname) VALUES (p_no, 'NEW');",
                                "END;"});
    w->Compile(nullptr);
    EXPECT_EQ(answers.messages(), QStringList{"コンパイルは正常に終了しました。"});
    EXPECT_FALSE(w->isNewObject());
    EXPECT_FALSE(w->isModified());
    // After the compile the window shows the stored form: CREATE has become CREATE OR REPLACE and
    // a "/" follows.
    EXPECT_EQ(
        w->txtSource->textLines(),
        (QStringList{"CREATE OR REPLACE PROCEDURE SCOTT.ADD_DEPT(p_no NUMBER)", "IS", "BEGIN",
                     "  INSERT INTO dept (deptno, dname) VALUES (p_no, 'NEW');", "END;", "/"}));
    EXPECT_EQ(w->windowTitle().left(31), "PROCEDURE - SCOTT.ADD_DEPT @ DE");
    EXPECT_TRUE(w->btnExec->isEnabled());
    EXPECT_EQ(
        scott->queryRows("SELECT status FROM user_objects WHERE object_name = 'ADD_DEPT'", {}),
        QList<QStringList>{{"VALID"}});

    // Empty name and owner are refused before anything runs.
    auto fresh = open(VxType::Function, QString());
    // Both refusals throw EAbort after showing their message. mid(1) skips the success message
    // from the first compile.
    EXPECT_THROW(fresh->Compile(nullptr), EAbort);
    fresh->txtName->setText("F");
    fresh->cmbSchema->setEditText("");
    EXPECT_THROW(fresh->Compile(nullptr), EAbort);
    EXPECT_EQ(answers.messages().mid(1),
              (QStringList{"名前を入力して下さい。", "スキーマ名を入力して下さい。"}));
}

TEST_F(SourceWindowTest, CompileErrorsAreListedAndLeadToTheirPlace)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE PROCEDURE touch IS\nBEGIN\n  NULL;\nEND;");
    auto w = open(VxType::Procedure, "TOUCH");
    const QStringList broken{"CREATE OR REPLACE PROCEDURE SCOTT.touch IS", "BEGIN", "  x := 1;",
                             "END;", "/"};
    w->txtSource->setTextLines(broken);
    w->Compile(nullptr);
    EXPECT_EQ(answers.messages(), QStringList{"コンパイルエラーが発生しました。"});
    ASSERT_GE(w->lstError->count(), 1);
    EXPECT_TRUE(w->lstError->item(0)->text().startsWith("3,"))
        << w->lstError->item(0)->text().toStdString();
    EXPECT_FALSE(w->lstError->item(0)->text().contains("Statement ignored"));
    EXPECT_GT(w->lstError->height(), 0);
    EXPECT_EQ(w->txtSource->textLines(), broken); // the text stays as typed
    EXPECT_TRUE(w->isModified());
    EXPECT_FALSE(w->btnExec->isEnabled());

    w->gotoError(w->lstError->item(0));
    EXPECT_EQ(w->txtSource->caretLine(), 2);

    // Places at the edges of the text.
    struct Case
    {
        const char *item;
        int line, column;
    };
    // The caret is reset to 3,2 before each item, so every result comes from gotoError. "99,4"
    // goes past the five lines and lands on the last one, index 4, column 0. "2,80" goes to index
    // 1 with the column cut to 5, the length of "BEGIN".
    for (const Case &c :
         {Case{"1,1:PLS-00103: x", 0, 0}, Case{"99,4:x", 4, 0}, Case{"2,80:x", 1, 5}}) {
        w->txtSource->setCaret(3, 2);
        auto *item = new QListWidgetItem(c.item, w->lstError);
        w->gotoError(item);
        EXPECT_EQ(w->txtSource->caretLine(), c.line) << c.item;
        EXPECT_EQ(w->txtSource->caretColumn(), c.column) << c.item;
    }

    // Still disabled while errors are listed, even after the edit is undone in text.
    w->setModified(false);
    w->updateActions();
    EXPECT_FALSE(w->btnExec->isEnabled());

    // Fixed: the list empties and execution is offered again.
    w->txtSource->setTextLines({"CREATE OR REPLACE PROCEDURE SCOTT.touch IS", "  x NUMBER;",
                                "BEGIN", "  x := 1;", "END;", "/"});
    // A clean compile empties the list, and that is what turns Exec back on.
    w->Compile(nullptr);
    EXPECT_EQ(w->lstError->count(), 0);
    EXPECT_TRUE(w->btnExec->isEnabled());
}

TEST_F(SourceWindowTest, EveryKindReadsBackAsCompiled)
{
    TvxDialogScript answers;
    struct Case
    {
        int type;
        const char *name;
        const char *create;
        const char *edit; // replaced by ...
        const char *by;
    };
    // "Twice" is created quoted in mixed case and opened by that exact name. The POINT edit adds
    // an attribute. Each other edit changes a single literal or expression.
    const QList<Case> cases = {
        {VxType::Package, "PKG", "CREATE PACKAGE pkg IS\n  FUNCTION f RETURN NUMBER;\nEND pkg;",
         "END pkg;", "  g_count NUMBER := 0;\nEND pkg;"},
        {VxType::PackageBody, "PKG",
         "CREATE PACKAGE BODY pkg IS\n  FUNCTION f RETURN NUMBER IS\n  BEGIN\n    RETURN "
         "1;\n  END;\nEND pkg;",
         "RETURN 1;", "RETURN 2;"},
        {VxType::Function, "Twice",
         "CREATE FUNCTION \"Twice\"(n NUMBER) RETURN NUMBER IS\nBEGIN\n"
         "  RETURN n * 2;\nEND;",
         "n * 2", "n + n"},
        {VxType::Type, "POINT", "CREATE TYPE point AS OBJECT (\n  x NUMBER,\n  y NUMBER\n)",
         "  y NUMBER\n", "  y NUMBER,\n  z NUMBER\n"},
        {VxType::TypeBody, "SHAPE",
         "CREATE TYPE BODY shape AS\n  MEMBER FUNCTION area RETURN NUMBER IS\n  BEGIN\n    "
         "RETURN 0;\n  END;\nEND;",
         "RETURN 0;", "RETURN 1;"},
        {VxType::JavaSource, "Hello",
         "CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Hello\" AS\npublic class Hello {\n"
         "  static String hi() { return \"hi\"; }\n}",
         "\"hi\"", "\"hello\""},
    };
    // SHAPE's spec is created before the loop, because its type body in the cases needs it.
    scott->ExecStatement("CREATE TYPE shape AS OBJECT (\n  id NUMBER,\n  MEMBER FUNCTION area "
                         "RETURN NUMBER\n)");
    for (const Case &c : cases) {
        scott->ExecStatement(c.create);
        auto w = open(c.type, c.name);
        QString text = w->txtSource->text();
        // The fragment must be present; otherwise replace would leave the text as it was and the
        // round trip would prove nothing.
        ASSERT_TRUE(text.contains(c.edit)) << c.name << ": " << text.toStdString();
        text.replace(c.edit, c.by);
        w->txtSource->setText(text);
        w->Compile(nullptr);
        // On failure, the first listed compile error is printed next to the last message.
        EXPECT_EQ(answers.messages().value(answers.messages().size() - 1).toStdString(),
                  "コンパイルは正常に終了しました。")
            << c.name << ": "
            << (w->lstError->count() ? w->lstError->item(0)->text().toStdString() : "");
        const QStringList edited = w->txtSource->textLines();
        // A second window reads the unit afresh, and it must show exactly the lines the first
        // window held after its compile.
        auto again = open(c.type, c.name);
        EXPECT_EQ(again->txtSource->textLines(), edited) << c.name;
        EXPECT_TRUE(again->txtSource->text().contains(c.by)) << c.name;
    }
}

TEST_F(SourceWindowTest, ScriptOutputWritesJavaSourceAsAStatement)
{
    scott->ExecStatement("CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Hi\" AS\n"
                         "public class Hi {\n}");
    // Schema 0 puts the owner, quoted, in the NAMED clause. The text written is then run again as
    // it stands.
    settings().TextOut.Schema = 0;
    const QString out = testkit::ddlText(*scott, VxType::JavaSource, "SCOTT", "Hi");
    EXPECT_EQ(out, "CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"SCOTT\".\"Hi\" AS\n"
                   "public class Hi {\n}\n/\n");
    // What was written runs again as it stands.
    scott->ExecScript(out.split('\n'), false);
    EXPECT_EQ(scott->queryRows("SELECT status FROM user_objects WHERE object_name = 'Hi'", {}),
              QList<QStringList>{{"VALID"}});
}

TEST_F(SourceWindowTest, DeleteDropsTheUnit)
{
    TvxDialogScript answers;
    scott->ExecStatement("CREATE TYPE pair AS OBJECT (a NUMBER, b NUMBER)");
    scott->ExecStatement("CREATE TYPE pairs AS TABLE OF pair");
    auto w = open(VxType::Type, "PAIR");
    // PAIRS is built on PAIR. The answer is Yes, with the dialog's one check box ticked, and PAIR
    // is gone afterwards.
    answers.answerChecks(VxMb::IdYes, {true});
    w->Delete();
    EXPECT_EQ(answers.messages().last(), "オブジェクトが削除されました。");
    EXPECT_EQ(scott->queryRows("SELECT COUNT(*) FROM user_objects WHERE object_name = 'PAIR'", {}),
              QList<QStringList>{{"0"}});

    // A Java source keeps its case through the quoted names.
    scott->ExecStatement("CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Tiny\" AS\n"
                         "public class Tiny {}");
    auto java = open(VxType::JavaSource, "Tiny");
    // The Java source is answered with a plain Yes, and the mixed-case Tiny is dropped by its
    // quoted name.
    answers.answer(VxMb::IdYes);
    java->Delete();
    EXPECT_EQ(scott->queryRows("SELECT COUNT(*) FROM user_objects WHERE object_name = 'Tiny'", {}),
              QList<QStringList>{{"0"}});
    // Refused: nothing is dropped.
    scott->ExecStatement("CREATE PROCEDURE keep_me IS BEGIN NULL; END;");
    auto kept = open(VxType::Procedure, "KEEP_ME");
    // With No, KEEP_ME must still be counted once.
    answers.answer(VxMb::IdNo);
    kept->Delete();
    EXPECT_EQ(
        scott->queryRows("SELECT COUNT(*) FROM user_objects WHERE object_name = 'KEEP_ME'", {}),
        QList<QStringList>{{"1"}});
}

} // namespace
