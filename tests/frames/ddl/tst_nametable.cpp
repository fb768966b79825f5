// Name table texts read as Oracle names, the per-server setting lines, and the
// statements of a name table against the stand-in.
#include "core/dbconnection.h"
#include "frames/nametable.h"
#include "oracle/ociquery.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace VxNameTable;

// Each case gives the text, whether it parses, and the expected owner, name and SQL form.
TEST(NameTableText, ReadAsAnOracleName)
{
    struct Case
    {
        QString text;
        bool valid;
        QString owner, name, sql;
    };
    // Unquoted parts are trimmed and uppercased, quoted parts are kept exactly, and an owner
    // PUBLIC is left out of the SQL form; 30 characters pass and 31 fail, while three parts,
    // trailing text, a comment, empty quotes and an unquoted "select" are refused.
    const QList<Case> cases = {
        {"scott.names", true, "SCOTT", "NAMES", "SCOTT.NAMES"},
        {"names", true, "", "NAMES", "NAMES"},
        {"  Scott . Names  ", true, "SCOTT", "NAMES", "SCOTT.NAMES"},
        {"\"Scott\".\"My Names\"", true, "Scott", "My Names", "\"Scott\".\"My Names\""},
        {"scott.\"a.b\"", true, "SCOTT", "a.b", "SCOTT.\"a.b\""},
        {"sys$x.n#1_2", true, "SYS$X", "N#1_2", "SYS$X.N#1_2"},
        {"public.names", true, "PUBLIC", "NAMES", "NAMES"}, // through the public synonym
        {"\"PUBLIC\".names", true, "PUBLIC", "NAMES", "NAMES"},
        {"\"select\"", true, "", "select", "\"select\""},
        {"社員.名前", true, "社員", "名前", "社員.名前"},
        {"", false, {}, {}, {}},
        {"names; drop table emp", false, {}, {}, {}},
        {"scott.names x", false, {}, {}, {}},
        {"a.b.c", false, {}, {}, {}},
        {"scott.", false, {}, {}, {}},
        {".names", false, {}, {}, {}},
        {"1abc", false, {}, {}, {}},
        {"\"open", false, {}, {}, {}},
        {"\"\"", false, {}, {}, {}},
        {"select", false, {}, {}, {}},
        {"names--", false, {}, {}, {}},
        {"a23456789012345678901234567890", true, "", "A23456789012345678901234567890",
         "A23456789012345678901234567890"},
        {"a234567890123456789012345678901", false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString why;
        // why must receive a reason whenever parsing fails.
        const std::optional<OracleName> name = parseName(c.text, &why);
        ASSERT_EQ(name.has_value(), c.valid);
        if (!name) {
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(name->owner, c.owner);
        EXPECT_EQ(name->name, c.name);
        EXPECT_EQ(name->sqlName(), c.sql);
    }
    // parseIdentifier reads a single part, so a dot or an unquoted blank makes it fail.
    EXPECT_EQ(parseIdentifier(" scott "), std::optional<QString>("SCOTT"));
    EXPECT_EQ(parseIdentifier("\"a b\""), std::optional<QString>("a b"));
    EXPECT_FALSE(parseIdentifier("a.b"));
    EXPECT_FALSE(parseIdentifier("a b"));
}

TEST(NameTableText, TypedTextSplitsAtTheFirstDotOutsideQuotes)
{
    const QList<std::tuple<QString, QString, QString>> cases = {
        {"SCOTT.NAMES", "SCOTT", "NAMES"},
        {"names", "", "names"},
        {"\"a.b\".c", "\"a.b\"", "c"},
        {"a.b.c", "a", "b.c"},
    };
    for (const auto &[text, owner, name] : cases) {
        // Both outputs start as "x", which shows each is overwritten, including the owner being
        // emptied when there is no dot.
        QString o = "x", n = "x";
        // Splits raw text without trimming or uppercasing; a quoted dot does not count, and later
        // dots stay in the name.
        splitTyped(text, o, n);
        EXPECT_EQ(o, owner) << text.toStdString();
        EXPECT_EQ(n, name) << text.toStdString();
    }
}

TEST(NameTableSetting, OneLinePerServer)
{
    const QString setting = "ORCL=SCOTT.NAMES\r\nDEMO=hr.scripts\r\n";
    // Server keys match regardless of case, the value runs from the first '=' to the line end, and
    // bare "\n" line ends are accepted.
    EXPECT_EQ(tableFor(setting, "ORCL"), QStringLiteral("SCOTT.NAMES"));
    EXPECT_EQ(tableFor(setting, "demo"), QStringLiteral("hr.scripts"));
    EXPECT_EQ(tableFor(setting, "DEMO2"), QString());
    EXPECT_EQ(tableFor("DEMO=A=B\nX=Y", "DEMO"), QStringLiteral("A=B"));
    EXPECT_EQ(tableFor(QString(), "DEMO"), QString());

    // An existing line is replaced in place, under the key as given; a new server line is
    // appended.
    EXPECT_EQ(withTable(setting, "demo", "T"), QStringLiteral("ORCL=SCOTT.NAMES\r\ndemo=T\r\n"));
    EXPECT_EQ(withTable(setting, "DEMO2", "T"),
              QStringLiteral("ORCL=SCOTT.NAMES\r\nDEMO=hr.scripts\r\nDEMO2=T\r\n"));
    // An empty table removes the line, and removing the only line leaves an empty setting.
    EXPECT_EQ(withTable(setting, "ORCL", QString()), QStringLiteral("DEMO=hr.scripts\r\n"));
    EXPECT_EQ(withTable("ORCL=X\r\n", "ORCL", QString()), QString());
    EXPECT_EQ(withTable(QString(), "DEMO", "S.T"), QStringLiteral("DEMO=S.T\r\n"));
}

class NameTableDbTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};

    // Opens a new DEMO connection as the given user.
    std::unique_ptr<DbConnection> logon(const QString &user, const QString &password)
    {
        auto c = std::make_unique<DbConnection>();
        c->open({QStringLiteral("DEMO"), user, password}, 0, {});
        return c;
    }
};

TEST_F(NameTableDbTest, CreatedTableIsANameTableAndPublicReadsThroughTheSynonym)
{
    auto scott = logon("SCOTT", "TIGER");
    const OracleName table = *parseName("scott.names");
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    // The statement is sent exactly as createTableSql builds it.
    scott->ExecStatement(createTableSql(table));
    testkit::oci().journalEnable(0);
    EXPECT_EQ(testkit::journalTexts(),
              QStringList{"CREATE TABLE SCOTT.NAMES(  OWNER       VARCHAR2(30),  OBJECT_NAME "
                          "VARCHAR2(30),  OBJECT_TYPE VARCHAR2(30),  SCRIPT_NAME VARCHAR2(50))"});
    EXPECT_EQ(scott->queryRows("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM USER_TAB_COLUMNS "
                               "WHERE TABLE_NAME = 'NAMES' ORDER BY COLUMN_ID",
                               {}),
              (QList<QStringList>{{"OWNER", "VARCHAR2", "30"},
                                  {"OBJECT_NAME", "VARCHAR2", "30"},
                                  {"OBJECT_TYPE", "VARCHAR2", "30"},
                                  {"SCRIPT_NAME", "VARCHAR2", "50"}}));
    // An empty result means the table is usable; blank text is also accepted, and a missing table
    // yields the server's ORA-00942 text.
    EXPECT_EQ(checkTableText(*scott, "scott.names"), QString());
    EXPECT_EQ(checkTableText(*scott, "  "), QString());
    EXPECT_TRUE(checkTableText(*scott, "scott.nope").contains("ORA-00942"));

    // Another user reaches it through a public synonym: "PUBLIC" names no schema.
    scott->ExecStatement("GRANT SELECT ON NAMES TO PUBLIC");
    auto system = logon("SYSTEM", "MANAGER");
    // SYSTEM creates the public synonym that HR resolves.
    system->ExecStatement("CREATE PUBLIC SYNONYM NAMES FOR SCOTT.NAMES");
    auto hr = logon("HR", "HR");
    // HR owns no NAMES, so both "public.names" and "names" reach SCOTT.NAMES through the synonym.
    EXPECT_EQ(checkTableText(*hr, "public.names"), QString());
    EXPECT_EQ(checkTableText(*hr, "names"), QString());
}

TEST_F(NameTableDbTest, InitialDataNamesBodiesApart)
{
    // The stand-in keeps no stored program units, so the cursor's query runs here over a
    // table of the same columns instead of the dictionary view.
    auto scott = logon("SCOTT", "TIGER");
    // OBJS has the two columns of the object view the cursor reads.
    scott->ExecStatement("CREATE TABLE OBJS (OBJECT_NAME VARCHAR2(30), OBJECT_TYPE VARCHAR2(30))");
    for (const char *row : {"'P', 'PACKAGE'", "'P', 'PACKAGE BODY'", "'T', 'TYPE'",
                            "'T', 'TYPE BODY'", "'EMP', 'TABLE'", "'F', 'FUNCTION'"})
        scott->ExecStatement(QStringLiteral("INSERT INTO OBJS VALUES (%1)").arg(row));
    const OracleName table = *parseName("scott.names");
    for (bool all : {false, true}) {
        const QStringList block = initialDataBlock(table, all, "SCOTT");
        ASSERT_EQ(block.size(), 10);
        QString cursor = block[1].trimmed();
        ASSERT_TRUE(cursor.startsWith("CURSOR CDATA IS ")) << cursor.toStdString();
        // Drops the 16-character "CURSOR CDATA IS " prefix and the trailing semicolon, leaving the
        // bare query.
        cursor = cursor.mid(16).chopped(1);
        cursor.replace(all ? "FROM ALL_OBJECTS" : "FROM USER_OBJECTS", "FROM OBJS");
        if (all)
            cursor.replace("SELECT OWNER,", "SELECT 'X' OWNER,");
        QStringList names;
        for (const QStringList &row : scott->queryRows(cursor + " ORDER BY 2, 3", {}))
            names << row.value(2) + '=' + row.value(3);
        // A body gets a B after its name: the package body of P becomes PB.SQL and the type body
        // of T becomes TB.SQL, while every other object becomes its name plus ".SQL".
        EXPECT_EQ(names, (QStringList{"TABLE=EMP.SQL", "FUNCTION=F.SQL", "PACKAGE=P.SQL",
                                      "PACKAGE BODY=PB.SQL", "TYPE=T.SQL", "TYPE BODY=TB.SQL"}));
        EXPECT_EQ(block[5], QStringLiteral("      INSERT INTO SCOTT.NAMES"));
    }
    // A quote in the owner is doubled, so the owner becomes a valid SQL literal.
    EXPECT_TRUE(initialDataBlock(table, false, "O'NEIL")[1].contains("SELECT 'O''NEIL' OWNER"));
}

// The register flow with a plain result view that opens the statement on the server.
class NameTableEditorTest : public testkit::SettingsSandbox
{
protected:
    // Every statement the view opens goes into opened; rows holds fields 0-based 1 and 3, the
    // object name and the script name, of the last result.
    std::unique_ptr<testkit::FreshDatabase> db;
    std::unique_ptr<DbConnection> scott;
    std::unique_ptr<Editor> editor;
    QStringList opened;
    QList<QStringList> rows;
    TvxDialogScript answers;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        db = std::make_unique<testkit::FreshDatabase>(QStringLiteral("DEMO"));
        scott = logon("SCOTT", "TIGER");
        // The editor gets the connection to check and create tables on, and the view to show
        // results in.
        editor = std::make_unique<Editor>(scott.get(), viewOn(scott.get()));
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        editor.reset();
        scott.reset();
        db.reset();
        SettingsSandbox::TearDown();
    }
    std::unique_ptr<DbConnection> logon(const QString &user, const QString &password)
    {
        auto c = std::make_unique<DbConnection>();
        c->open({QStringLiteral("DEMO"), user, password}, 0, {});
        return c;
    }
    Editor::View viewOn(DbConnection *connection)
    {
        // The first callback opens a query and reads all its rows; the second closes the view by
        // clearing rows.
        return {[this, connection](const QString &sql) {
                    opened << sql;
                    rows.clear();
                    auto q = connection->OpenQuery(sql);
                    for (; !q->Eof(); q->Next())
                        rows << QStringList{q->Fields(1)->AsString(), q->Fields(3)->AsString()};
                },
                [this] { rows.clear(); }};
    }
    QString setting() { return settings().TextOut.NameTable; }
};

TEST_F(NameTableEditorTest, SettingLineOfTheServerFillsOwnerAndName)
{
    struct Case
    {
        QString setting, owner, name;
    };
    // The cases cover a server line that is not the first, a server with no line, a line with no
    // owner, and a quoted owner containing a dot, which is kept with its quotes.
    for (const Case &c : {Case{"DEMO2=HR.X\r\nDEMO=SCOTT.NAMES\r\n", "SCOTT", "NAMES"},
                          Case{"DEMO2=HR.X\r\n", "", ""}, Case{"demo=names", "", "names"},
                          Case{"DEMO=\"My.Owner\".T", "\"My.Owner\"", "T"}}) {
        settings().TextOut.NameTable = c.setting;
        // The stale values show loadSetting overwrites both parts, even with empty ones.
        editor->owner = editor->name = "stale";
        editor->loadSetting();
        EXPECT_EQ(editor->owner, c.owner) << c.setting.toStdString();
        EXPECT_EQ(editor->name, c.name) << c.setting.toStdString();
    }
}

TEST_F(NameTableEditorTest, BlankOrInvalidPartsAreRefusedBeforeTheServer)
{
    struct Case
    {
        QString owner, name;
        Editor::Register result;
        QString message;
    };
    // Each case is refused with one warning before anything reaches the server.
    const QList<Case> cases = {
        {"SCOTT", " ", Editor::Register::NameMissing, "名前を入力して下さい。"},
        {"", "NAMES", Editor::Register::OwnerMissing, "スキーマ名を入力して下さい。"},
        {"SCOTT", "NAMES; DROP TABLE EMP", Editor::Register::InvalidName, "名前TBL名が無効です。"},
        {"SCOTT.X", "NAMES", Editor::Register::InvalidName, "名前TBL名が無効です。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        answers.clear();
        editor->owner = c.owner;
        editor->name = c.name;
        EXPECT_EQ(editor->registerTable(), c.result);
        ASSERT_EQ(answers.requests().size(), 1);
        EXPECT_TRUE(answers.requests()[0].text.startsWith(c.message));
        EXPECT_EQ(answers.requests()[0].flags, int(VxMb::IconWarning));
    }
    // Nothing was sent, opened or stored across all cases.
    EXPECT_TRUE(testkit::journalTexts().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(setting(), QString());
}

TEST_F(NameTableEditorTest, MissingTableIsCreatedOnYesAndTheSettingStoredEitherWay)
{
    settings().TextOut.NameTable = "ORCL=A.B\r\n";
    editor->owner = "scott";
    editor->name = "names";
    // Answering No to creating the table still stores the setting, while nothing is sent and
    // nothing opened.
    answers.answer(VxMb::IdNo); // create?
    EXPECT_EQ(editor->registerTable(), Editor::Register::Stored);
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.requests()[0].text,
              QStringLiteral("テーブルが見つかりません。新規作成しますか？"));
    EXPECT_EQ(answers.requests()[0].flags, int(VxMb::Question));
    EXPECT_TRUE(testkit::journalTexts().isEmpty());
    EXPECT_FALSE(editor->isOpen());
    // The new line is appended under the connection's server key, with the parts as typed.
    EXPECT_EQ(setting(), QStringLiteral("ORCL=A.B\r\nDEMO=scott.names\r\n"));

    answers.clear();
    answers.answer(VxMb::IdYes);               // create?
    // Yes to create and No to initial data: the CREATE is sent, then the view opens the table.
    answers.answerChecks(VxMb::IdNo, {false}); // initial data?
    EXPECT_EQ(editor->registerTable(), Editor::Register::Stored);
    EXPECT_EQ(
        testkit::journalTexts(),
        (QStringList{"CREATE TABLE SCOTT.NAMES(  OWNER       VARCHAR2(30),  OBJECT_NAME "
                     "VARCHAR2(30),  OBJECT_TYPE VARCHAR2(30),  SCRIPT_NAME VARCHAR2(50))",
                     "SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, SCRIPT_NAME FROM SCOTT.NAMES"}));
    EXPECT_TRUE(editor->isOpen());
    EXPECT_TRUE(rows.isEmpty()); // the new table shows empty
    ASSERT_EQ(answers.requests().size(), 2);
    // The second dialog is a check message with a single box caption.
    EXPECT_EQ(answers.requests()[1].kind, TvxDialogScript::CheckMessage);
    EXPECT_EQ(answers.requests()[1].text, QStringLiteral("初期データを登録しますか？"));
    EXPECT_EQ(answers.requests()[1].checkCaptions,
              QStringList{"全オブジェクトを登録する(非チェック時は所有オブジェクトのみ)"});

    // Registering it again just shows it.
    answers.clear();
    // The table exists now, so no question is asked and the view shows the inserted row.
    scott->ExecStatement("INSERT INTO NAMES VALUES ('SCOTT', 'EMP', 'TABLE', 'EMP.SQL')");
    EXPECT_EQ(editor->registerTable(), Editor::Register::Stored);
    EXPECT_TRUE(answers.requests().isEmpty());
    EXPECT_EQ(rows, (QList<QStringList>{{"EMP", "EMP.SQL"}}));
}

TEST_F(NameTableEditorTest, TableOfAnotherLayoutIsNotStored)
{
    scott->ExecStatement("CREATE TABLE HALF (OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30))");
    editor->owner = "SCOTT";
    editor->name = "HALF";
    // A table lacking name table columns is refused with a message and not stored.
    EXPECT_EQ(editor->registerTable(), Editor::Register::LayoutDiffers);
    ASSERT_EQ(answers.requests().size(), 1);
    EXPECT_EQ(answers.requests()[0].text, QStringLiteral("テーブルレイアウトが一致しません。"));
    EXPECT_EQ(setting(), QString());

    // Other server errors reach the caller, with nothing asked or stored.
    scott->ExecStatement("CREATE TABLE NAMES (OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), "
                         "OBJECT_TYPE VARCHAR2(30), SCRIPT_NAME VARCHAR2(50))");
    // Statements containing "FROM SCOTT.NAMES" fail with server error 1031, which registerTable
    // must let through to the caller.
    testkit::oci().injectFault("FROM SCOTT.NAMES", 1031);
    editor->name = "NAMES";
    answers.clear();
    try {
        editor->registerTable();
        ADD_FAILURE() << "the server's error was swallowed";
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 1031);
    }
    EXPECT_TRUE(answers.requests().isEmpty());
    EXPECT_EQ(setting(), QString());
}

TEST_F(NameTableEditorTest, PublicOwnerReadsThroughThePublicSynonym)
{
    scott->ExecStatement("CREATE TABLE NAMES (OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), "
                         "OBJECT_TYPE VARCHAR2(30), SCRIPT_NAME VARCHAR2(50))");
    scott->ExecStatement("INSERT INTO NAMES VALUES ('SCOTT', 'DEPT', 'TABLE', 'D.SQL')");
    // Committed so other sessions, such as HR's, see the row.
    scott->ExecStatement("COMMIT");
    scott->ExecStatement("GRANT SELECT ON NAMES TO PUBLIC");
    logon("SYSTEM", "MANAGER")->ExecStatement("CREATE PUBLIC SYNONYM NAMES FOR SCOTT.NAMES");
    auto hr = logon("HR", "HR");
    Editor forHr(hr.get(), viewOn(hr.get()));
    // With owner PUBLIC, the table is read by its bare name through the synonym, while the setting
    // keeps "PUBLIC.names" as typed.
    forHr.owner = "PUBLIC";
    forHr.name = "names";
    EXPECT_EQ(forHr.registerTable(), Editor::Register::Stored);
    EXPECT_EQ(opened.last(),
              QStringLiteral("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, SCRIPT_NAME FROM NAMES"));
    EXPECT_EQ(rows, (QList<QStringList>{{"DEPT", "D.SQL"}}));
    EXPECT_EQ(setting(), QStringLiteral("DEMO=PUBLIC.names\r\n"));
}

} // namespace
