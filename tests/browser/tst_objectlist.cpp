// The schema browser's tree and object list against the stand-in: the statements it
// sends, the objects it lists, the filter bar, sorting, rename in place, projects and
// the lookup services.
#include "app/fmain.h"
#include "browser/fobject.h"
#include "browser/fproject.h"
#include "browser/objectlist.h"
#include "core/registry.h"
#include "core/settings.h"
#include "oracle/ociquery.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/escfilter.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/vxlist.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ObjectListTest : public testkit::SettingsSandbox
{
protected:
    // Declared ahead of `main`, so the database exists before any logon. A banner set on it with
    // `setBanner` applies to the logons made after that call.
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    // Records the text and request of each message box raised during a test, and answers them with
    // whatever the test queued through `answer()`. Tests read `messages()` to check which errors
    // reached the user.
    TvxDialogScript script;
    // Rebuilt for every test in `SetUp` and dropped in `TearDown`, so no browser, tree or project
    // list carries over from one test to the next.
    std::unique_ptr<TfrmMain> main;

    void SetUp() override
    {
        // The base class runs first so the settings store is already sandboxed when the main
        // window is created on the next line.
        SettingsSandbox::SetUp();
        main = std::make_unique<TfrmMain>();
        // Reset after the main window exists, so every test starts from default flags (TreeData,
        // FindAuto, ShowLevel0 and so on) whatever the window's construction did.
        Settings::instance().resetToDefaults();
        // The trailing slash matters because file names are appended directly. The name filter's
        // history file, for example, ends up as `dirPath()/%.%.whe`, which the filter test looks
        // for.
        Settings::instance().TempDir = dirPath() + QLatin1Char('/');
        // Routes the main window's logon request, field by field, into `BrowserLogon`, so
        // `startLogon` opens an object browser rather than some other connection window.
        main->setLogonHook([this](const MainLogonRequest &r) {
            BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
    }
    void TearDown() override
    {
        // The window goes before the sandbox is torn down, so anything it writes while closing
        // still lands in the sandboxed store.
        main.reset();
        SettingsSandbox::TearDown();
    }

    // Builds a command line such as `/U=scott/tiger@demo`. Returns null when the current
    // connection is not a browser (for example when logon failed); tests `ASSERT_NE` on that.
    TfrmObject *logon(const QString &userPassword)
    {
        main->startLogon(
            TCommandLine::parse({QStringLiteral("/U=") + userPassword + QStringLiteral("@demo")}));
        return dynamic_cast<TfrmObject *>(main->currentConnection());
    }
    // Runs DDL or DML in a separate session, outside the browser. Because this helper returns
    // `void`, an `ASSERT` failure here returns only from the helper: the test is marked failed but
    // the caller keeps going. Statements stop at the first one that fails, and its text is printed
    // with the server error.
    static void sql(const std::string &user, const std::string &password,
                    const std::vector<std::string> &statements)
    {
        testkit::OciSession s;
        ASSERT_EQ(s.logon("DEMO", user, password), OCI_SUCCESS) << s.errorText();
        for (const std::string &st : statements)
            ASSERT_EQ(s.exec(st), OCI_SUCCESS) << st << ": " << s.errorText();
    }
    // Uses `EXPECT` rather than `ASSERT` because `ASSERT` only works in `void` functions. The rows
    // come back in the order the query gives, so callers add `ORDER BY` or sort before comparing.
    static QStringList column(const std::string &user, const std::string &password,
                              const std::string &query)
    {
        testkit::OciSession s;
        EXPECT_EQ(s.logon("DEMO", user, password), OCI_SUCCESS);
        QStringList out;
        for (const auto &row : s.query(query))
            out << QString::fromStdString(row.at(0));
        return out;
    }
    // A null node yields an empty list, so a path that does not exist makes the comparison fail
    // instead of crashing.
    static QStringList children(QTreeWidgetItem *node)
    {
        QStringList out;
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }
    static QStringList roots(TfrmObject *b)
    {
        QStringList out;
        for (int i = 0; i < b->tree()->topLevelItemCount(); ++i)
            out << b->tree()->topLevelItem(i)->text(0);
        return out;
    }
    // The node at a path of captions from a root.
    static QTreeWidgetItem *node(TfrmObject *b, const QStringList &path)
    {
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; i < b->tree()->topLevelItemCount() && !found; ++i)
            if (b->tree()->topLevelItem(i)->text(0) == path.value(0))
                found = b->tree()->topLevelItem(i);
        for (int p = 1; found && p < path.size(); ++p) {
            QTreeWidgetItem *next = nullptr;
            for (int i = 0; i < found->childCount() && !next; ++i)
                if (found->child(i)->text(0) == path[p])
                    next = found->child(i);
            found = next;
        }
        return found;
    }
    // Selects the node, reloads and returns the statement the server received.
    static QString show(TfrmObject *b, const QStringList &path)
    {
        // A missing node is reported with its joined path, for example `DEMO/SCOTT/TABLE`, and the
        // test goes on with an empty result.
        QTreeWidgetItem *n = node(b, path);
        EXPECT_NE(n, nullptr) << path.join('/').toStdString();
        if (!n)
            return {};
        // The journal is switched on only after the selection changes, so statements caused by
        // selecting the node are not captured. Only those sent by `ReloadList` are.
        b->tree()->setCurrentItem(n);
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
        b->ReloadList();
        testkit::oci().journalEnable(0);
        // Picks, from everything the reload sent, the text equal to the browser's list statement.
        // It returns empty when the reload sent no list statement, which is how tests detect that
        // ShowLevel0 or ShowLevel1 is off.
        for (const QString &text : testkit::journalTexts())
            if (text == b->listStatementText())
                return text;
        return {};
    }
    // Column 0 of each row in current display order, so the result reflects any sort the tests
    // applied.
    static QStringList captions(TfrmObject *b)
    {
        QStringList out;
        for (int i = 0; i < b->list()->listModel()->count(); ++i)
            out << b->list()->listModel()->text(i, 0);
        return out;
    }
    static QStringList columnTexts(TfrmObject *b, int column)
    {
        QStringList out;
        for (int i = 0; i < b->list()->listModel()->count(); ++i)
            out << b->list()->listModel()->text(i, column);
        return out;
    }
    // The message panel carries the object count, or the selected and total counts, after each
    // reload or selection change.
    QString status() const { return main->statusPanel()->panelText(TvxStatusBar::MessagePanel); }
};

// The 22 type nodes a user node shows, in tree order, when no type flag is off and the banner is
// the default. The every-node test also walks this list.
const QStringList kAllTypes = {
    "TABLE",         "INDEX",         "VIEW",    "JAVA SOURCE",  "JAVA CLASS", "JAVA RESOURCE",
    "PROCEDURE",     "FUNCTION",      "PACKAGE", "PACKAGE BODY", "TYPE",       "TYPE BODY",
    "TRIGGER",       "SEQUENCE",      "CLUSTER", "SYNONYM",      "SNAPSHOT",   "SNAPSHOT LOG",
    "REFRESH GROUP", "DATABASE LINK", "LIBRARY", "CONSTRAINT"};

TEST_F(ObjectListTest, TreeInBothOrdersWithPublicWhereItBelongs)
{
    // Logging on as SCOTT makes SCOTT the connected user, which gets its own node image and the
    // initial selection.
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->windowTitle(), "オブジェクトリスト - SCOTT @ DEMO");
    // The browser's menu joins the main menu while the browser is active.
    QStringList menus;
    for (QAction *a : main->menuBar()->actions())
        menus << a->text();
    EXPECT_TRUE(menus.contains("オブジェクトリスト(&O)")) << menus.join('|').toStdString();
    EXPECT_EQ(roots(b), QStringList{"DEMO"});
    // PUBLIC comes last in this default order, after the other users.
    EXPECT_EQ(children(node(b, {"DEMO"})), (QStringList{"HR", "SCOTT", "SYS", "SYSTEM", "PUBLIC"}));
    // The connected user: own icon, selected and expanded the first time.
    QTreeWidgetItem *scott = node(b, {"DEMO", "SCOTT"});
    EXPECT_EQ(TvxTreeView::itemImage(scott), 3);
    EXPECT_EQ(TvxTreeView::itemImage(node(b, {"DEMO", "HR"})), 2);
    EXPECT_EQ(b->tree()->currentItem(), scott);
    EXPECT_TRUE(scott->isExpanded());
    EXPECT_EQ(children(scott), kAllTypes);
    EXPECT_EQ(TvxTreeView::itemImage(node(b, {"DEMO", "SCOTT", "PACKAGE BODY"})), 54);
    EXPECT_EQ(children(node(b, {"DEMO", "PUBLIC"})), (QStringList{"SYNONYM", "DATABASE LINK"}));

    // Type flags hide types; UserFirst puts the connected user on top.
    Settings::instance().TypeSynonym = false;
    Settings::instance().TypeIndex = false;
    Settings::instance().UserFirst = true;
    b->BuildTree();
    EXPECT_EQ(children(node(b, {"DEMO"})), (QStringList{"SCOTT", "HR", "SYS", "SYSTEM", "PUBLIC"}));
    EXPECT_EQ(children(node(b, {"DEMO", "PUBLIC"})), QStringList{"DATABASE LINK"});
    EXPECT_FALSE(children(node(b, {"DEMO", "HR"})).contains("INDEX"));

    // Object -> user order: types under the root, users under each type, PUBLIC only
    // under synonyms and database links; the database node ends up selected.
    Settings::instance().TypeSynonym = true;
    // The button both rebuilds the tree in object order and stores the choice in `TreeSort`. It
    // also switches the level-1 tooltip from the user wording to the type wording.
    b->findChild<QToolButton *>("btnTree2")->click();
    EXPECT_EQ(Settings::instance().TreeSort, 1);
    EXPECT_EQ(b->findChild<QToolButton *>("btnLevel1")->toolTip(),
              "オブジェクトタイプ選択時にオブジェクト一覧を表示する");
    EXPECT_EQ(children(node(b, {"DEMO"})).first(), "TABLE");
    // TABLE lists no PUBLIC, while SYNONYM and DATABASE LINK list it last, after SCOTT (still
    // first because UserFirst is on).
    EXPECT_EQ(children(node(b, {"DEMO", "TABLE"})), (QStringList{"SCOTT", "HR", "SYS", "SYSTEM"}));
    EXPECT_EQ(children(node(b, {"DEMO", "SYNONYM"})),
              (QStringList{"SCOTT", "HR", "SYS", "SYSTEM", "PUBLIC"}));
    EXPECT_EQ(children(node(b, {"DEMO", "DATABASE LINK"})).last(), "PUBLIC");
    EXPECT_EQ(b->tree()->currentItem(), node(b, {"DEMO"}));
    b->findChild<QToolButton *>("btnTree1")->click();
    EXPECT_EQ(Settings::instance().TreeSort, 0);
    EXPECT_EQ(b->findChild<QToolButton *>("btnLevel1")->toolTip(),
              "ユーザー選択時にオブジェクト一覧を表示する");
}

TEST_F(ObjectListTest, VersionGatesHideNewerTypes)
{
    // `java` and `type` are whether the JAVA and TYPE/LIBRARY nodes should appear under that
    // banner.
    const struct
    {
        const char *banner;
        bool java, type;
    } cases[] = {
        {"Oracle8 Enterprise Edition Release 8.0.6.0.0 - Production", false, true},
        {"Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production", true, true},
        {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", true, true},
    };
    for (const auto &c : cases) {
        // The banner must be set before logon because the type nodes are chosen when the tree is
        // built.
        db.setBanner(c.banner);
        TfrmObject *b = logon("scott/tiger");
        ASSERT_NE(b, nullptr) << c.banner;
        const QStringList types = children(node(b, {"DEMO", "SCOTT"}));
        EXPECT_EQ(types.contains("JAVA SOURCE"), c.java) << c.banner;
        EXPECT_EQ(types.contains("TYPE"), c.type) << c.banner;
        EXPECT_EQ(types.contains("LIBRARY"), c.type) << c.banner;
        // The list works the same whatever the version.
        show(b, {"DEMO", "SCOTT", "TABLE"});
        EXPECT_EQ(captions(b), (QStringList{"BONUS", "DEPT", "EMP", "SALGRADE"})) << c.banner;
        // Logging off lets the next iteration's logon open a new browser against the new banner.
        ASSERT_TRUE(b->logoff());
    }
}

TEST_F(ObjectListTest, TableNodeStatementsAndTheObjectsTheDictionaryHolds)
{
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    // TreeData off: the general statement for tables and views, with comments.
    EXPECT_EQ(show(b, {"DEMO", "SCOTT", "TABLE"}),
              "SELECT B.OBJECT_TYPE, B.OBJECT_NAME || DECODE(B.SUBOBJECT_NAME , NULL, NULL, '.' || "
              "B.SUBOBJECT_NAME) OBJECT_NAME, B.OWNER, B.OBJECT_TYPE, DECODE(B.STATUS, 'INVALID', "
              "'*', ' ') "
              "STATUS, \n"
              "B.CREATED, GREATEST(B.LAST_DDL_TIME, TO_DATE(B.TIMESTAMP, "
              "'yyyy-mm-dd:hh24:mi:ss')), C.COMMENTS \n"
              "FROM ALL_OBJECTS B, ALL_TAB_COMMENTS C WHERE B.OWNER = C.OWNER AND B.OBJECT_NAME = "
              "C.TABLE_NAME \n"
              "AND B.OWNER LIKE 'SCOTT' AND B.OBJECT_TYPE LIKE 'TABLE' AND B.OBJECT_NAME LIKE'%'");
    EXPECT_EQ(b->columnSetName(), "SOURCE");
    // The list must hold exactly SCOTT's tables, in the same order as `USER_TABLES` sorted by
    // name.
    EXPECT_EQ(captions(b),
              column("SCOTT", "TIGER", "SELECT TABLE_NAME FROM USER_TABLES ORDER BY 1"));
    EXPECT_EQ(columnTexts(b, 1), QStringList(4, "SCOTT"));
    EXPECT_EQ(columnTexts(b, 2), QStringList(4, "TABLE"));
    EXPECT_EQ(b->list()->listModel()->item(0).image, 45);
    EXPECT_EQ(status(), "4個のオブジェクトがあります。");

    // Objects created and dropped elsewhere appear and go on refresh.
    sql("SCOTT", "TIGER",
        {"CREATE TABLE AUDIT_LOG (ID NUMBER)", "COMMENT ON TABLE AUDIT_LOG IS 'who did what'",
         "DROP TABLE BONUS"});
    main->action("actViewReload")->trigger();
    EXPECT_EQ(captions(b), (QStringList{"AUDIT_LOG", "DEPT", "EMP", "SALGRADE"}));
    EXPECT_EQ(b->list()->listModel()->text(b->findObject("AUDIT_LOG"), 6), "who did what");

    // TreeData on: the table details statement and its column set.
    Settings::instance().TreeData = true;
    // `ANALYZE` fills NUM_ROWS, so EMP's row count can be checked below.
    sql("SCOTT", "TIGER", {"ANALYZE TABLE EMP COMPUTE STATISTICS"});
    // The table details statement skips its first column in the list. NUM_ROWS, the eighth
    // selected column, therefore lands in list column 6 and TABLESPACE_NAME in column 3.
    EXPECT_EQ(show(b, {"DEMO", "SCOTT", "TABLE"}),
              "SELECT 'TABLE', B.TABLE_NAME, B.OWNER, 'TABLE', B.TABLESPACE_NAME, B.PCT_FREE, "
              "B.PCT_USED, "
              "B.NUM_ROWS, B.AVG_ROW_LEN, B.BACKED_UP, C.COMMENTS FROM ALL_TABLES B, "
              "ALL_TAB_COMMENTS C WHERE "
              "B.OWNER = C.OWNER AND B.TABLE_NAME = C.TABLE_NAME AND B.OWNER LIKE 'SCOTT' AND "
              "B.TABLE_NAME LIKE'%'");
    EXPECT_EQ(b->columnSetName(), "TABLE");
    EXPECT_EQ(b->list()->listModel()->columnTitles(),
              (QStringList{"オブジェクト名", "所有者", "タイプ", "表領域名", "空き領域", "使用領域",
                           "行数", "REC長", "バックアップ", "コメント"}));
    const int emp = b->findObject("EMP");
    ASSERT_GE(emp, 0);
    EXPECT_EQ(b->list()->listModel()->text(emp, 6), "14");
    // Numeric columns are right-aligned. The sort test relies on that alignment to compare them as
    // numbers.
    EXPECT_EQ(b->list()->listModel()->columnAlignment(6), Qt::AlignRight);
    EXPECT_EQ(b->list()->listModel()->text(emp, 3), "USERS");
}

TEST_F(ObjectListTest, AllTypesOfADatabaseAndAProjectOfTwoSchemas)
{
    // OWN_T belongs to SYSTEM, so it must show under the database node but not under a project of
    // SCOTT and HR.
    sql("SYSTEM", "MANAGER", {"CREATE TABLE SYSTEM.OWN_T (X NUMBER)"});
    TfrmObject *b = logon("system/manager");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isDba());
    // A project listing two schemas: its root holds exactly those users.
    ASSERT_TRUE(Projects::save("DEMO", "P1", {"SCOTT", "HR"}));
    b->BuildTree();
    EXPECT_EQ(roots(b), (QStringList{"P1", "DEMO"}));
    EXPECT_EQ(TvxTreeView::itemImage(node(b, {"P1"})), 4);
    EXPECT_EQ(TvxTreeView::itemImage(node(b, {"DEMO"})), 1);
    // The tree lists the project's users as HR, SCOTT, although they were saved as SCOTT, HR. The
    // IN list below keeps the saved order, `('SCOTT','HR')`.
    EXPECT_EQ(children(node(b, {"P1"})), (QStringList{"HR", "SCOTT"}));

    // For a DBA the union reads DBA_SNAPSHOT_LOGS and DBA_DB_LINKS. `%1` is filled in with the
    // owner condition in all five branches.
    const QString expected =
        "SELECT OBJECT_TYPE, OBJECT_NAME || DECODE(SUBOBJECT_NAME , NULL, NULL, '.' || "
        "SUBOBJECT_NAME) "
        "OBJECT_NAME, OWNER, OBJECT_TYPE, DECODE(STATUS, 'INVALID', '*', ' ') STATUS, \n"
        "CREATED, GREATEST(LAST_DDL_TIME, TO_DATE(TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')) \n"
        "FROM ALL_OBJECTS \n"
        "WHERE OWNER %1 AND OBJECT_NAME LIKE'%'\n"
        "UNION ALL\n"
        "SELECT 'SNAPSHOT', NAME, OWNER, 'SNAPSHOT', '  ', LAST_REFRESH, LAST_REFRESH FROM "
        "ALL_SNAPSHOTS WHERE "
        "OWNER %1 AND NAME LIKE'%'\n"
        "UNION ALL\n"
        "SELECT 'SNAPSHOT LOG', MASTER, LOG_OWNER, 'SNAPSHOT LOG', '  ', CURRENT_SNAPSHOTS, "
        "CURRENT_SNAPSHOTS "
        "FROM DBA_SNAPSHOT_LOGS WHERE LOG_OWNER %1 AND MASTER LIKE'%'\n"
        "UNION ALL\n"
        "SELECT 'DATABASE LINK', DB_LINK, OWNER, 'DATABASE LINK', '  ', CREATED, CREATED FROM "
        "DBA_DB_LINKS WHERE "
        "OWNER %1 AND DB_LINK LIKE'%'\n"
        "UNION ALL\n"
        "SELECT 'REFRESH GROUP', RNAME, ROWNER, 'REFRESH GROUP', '  ', NEXT_DATE, NEXT_DATE FROM "
        "ALL_REFRESH "
        "WHERE ROWNER %1 AND RNAME LIKE'%'";
    EXPECT_EQ(show(b, {"P1"}), expected.arg("IN ('SCOTT','HR')"));
    QStringList listed = captions(b);
    // The list appends `.SUBOBJECT` to partition names, so only objects without a subobject are
    // compared. Both sides are sorted because the list's order differs from the query's.
    QStringList inDictionary = column("SYSTEM", "MANAGER",
                                      "SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER IN "
                                      "('SCOTT','HR') AND SUBOBJECT_NAME IS NULL");
    listed.sort();
    inDictionary.sort();
    EXPECT_EQ(listed, inDictionary);
    EXPECT_FALSE(listed.contains("OWN_T"));
    EXPECT_TRUE(listed.contains("EMPLOYEES"));

    // The database node lists everything (ShowLevel0), with the DBA views.
    EXPECT_EQ(show(b, {"DEMO"}), expected.arg("LIKE '%'"));
    EXPECT_TRUE(captions(b).contains("OWN_T"));
    // ShowLevel0 off: the root lists nothing.
    b->findChild<QToolButton *>("btnLevel0")->setChecked(false);
    EXPECT_FALSE(Settings::instance().ShowLevel0);
    EXPECT_EQ(show(b, {"DEMO"}), QString());
    EXPECT_EQ(b->list()->listModel()->count(), 0);
    // A type node below a project root in object order: the project's schemas.
    b->setTreeOrder(1);
    // In object order a project's type nodes list only that project's users, so PUBLIC is absent
    // because P1 does not list it.
    EXPECT_EQ(children(node(b, {"P1", "SYNONYM"})),
              (QStringList{"HR", "SCOTT"})); // no PUBLIC in P1
    EXPECT_EQ(show(b, {"P1", "INDEX"}),
              "SELECT OBJECT_TYPE, OBJECT_NAME || DECODE(SUBOBJECT_NAME , NULL, NULL, '.' || "
              "SUBOBJECT_NAME) "
              "OBJECT_NAME, OWNER, OBJECT_TYPE, DECODE(STATUS, 'INVALID', '*', ' ') STATUS, \n"
              "CREATED, GREATEST(LAST_DDL_TIME, TO_DATE(TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')) \n"
              "FROM ALL_OBJECTS \n"
              "WHERE OWNER IN ('SCOTT','HR') AND OBJECT_TYPE LIKE 'INDEX' AND OBJECT_NAME LIKE'%'");
    EXPECT_TRUE(captions(b).contains("PK_EMP"));
    EXPECT_TRUE(captions(b).contains("EMPLOYEES_EMAIL_UK"));
}

TEST_F(ObjectListTest, LevelOneAndTypeSpecificStatements)
{
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    // Creates a sequence and a synonym so the SEQUENCE and SYNONYM lists below are not empty.
    sql("SCOTT", "TIGER", {"CREATE SEQUENCE S1", "CREATE SYNONYM E FOR EMP"});
    // Without the DBA role the user's own snapshot logs and the visible links.
    const struct
    {
        const char *type;
        const char *start;
        const char *set;
    } cases[] = {
        {"SNAPSHOT LOG",
         "SELECT 'SNAPSHOT LOG', MASTER, LOG_OWNER, 'SNAPSHOT LOG', LOG_TABLE, CURRENT_SNAPSHOTS "
         "FROM USER_SNAPSHOT_LOGS WHERE LOG_OWNER LIKE 'SCOTT' AND MASTER LIKE'%'",
         "SNAPSHOTLOG"},
        {"DATABASE LINK",
         "SELECT 'DATABASE LINK', DB_LINK, OWNER, 'DATABASE LINK', USERNAME, HOST, CREATED FROM "
         "ALL_DB_LINKS WHERE OWNER LIKE 'SCOTT' AND DB_LINK LIKE'%'",
         "DATABASELINK"},
        {"CONSTRAINT",
         "SELECT 'CONSTRAINT', CONSTRAINT_NAME, OWNER, 'CONSTRAINT', CONSTRAINT_TYPE, TABLE_NAME, "
         "STATUS FROM ALL_CONSTRAINTS WHERE OWNER LIKE 'SCOTT' AND CONSTRAINT_NAME LIKE'%'",
         "CONSTRAINT"},
        {"SEQUENCE",
         "SELECT OBJECT_TYPE, OBJECT_NAME || DECODE(SUBOBJECT_NAME , NULL, NULL, '.' || "
         "SUBOBJECT_NAME) OBJECT_NAME, OWNER, OBJECT_TYPE, DECODE(STATUS, 'INVALID', '*', ' ') "
         "STATUS, \n"
         "CREATED, GREATEST(LAST_DDL_TIME, TO_DATE(TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')) \n"
         "FROM ALL_OBJECTS \n"
         "WHERE OWNER LIKE 'SCOTT' AND OBJECT_TYPE LIKE 'SEQUENCE' AND OBJECT_NAME LIKE'%'",
         "SOURCE"},
        {"JAVA CLASS",
         "SELECT A.OBJECT_TYPE, NVL(B.LONGNAME, A.OBJECT_NAME) OBJECT_NAME, A.OWNER, "
         "A.OBJECT_TYPE, "
         "DECODE(A.STATUS, 'INVALID', '*', ' ') STATUS, A.CREATED, GREATEST(A.LAST_DDL_TIME, "
         "TO_DATE(A.TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')) FROM ALL_OBJECTS A, JAVASNM B WHERE "
         "A.OWNER "
         "LIKE 'SCOTT' AND A.OBJECT_TYPE LIKE 'JAVA CLASS' AND A.OBJECT_NAME LIKE'%' AND "
         "A.OBJECT_NAME = B.SHORT(+)",
         "SOURCE"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(show(b, {"DEMO", "SCOTT", c.type}), c.start) << c.type;
        EXPECT_EQ(b->columnSetName(), c.set) << c.type;
    }
    show(b, {"DEMO", "SCOTT", "CONSTRAINT"});
    EXPECT_EQ(captions(b),
              column("SCOTT", "TIGER", "SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS ORDER BY 1"));
    show(b, {"DEMO", "SCOTT", "SEQUENCE"});
    EXPECT_EQ(captions(b), QStringList{"S1"});
    // With TreeData on, a synonym gets its own column set, whose column 3 holds the target
    // object's name.
    Settings::instance().TreeData = true;
    show(b, {"DEMO", "SCOTT", "SYNONYM"});
    EXPECT_EQ(b->columnSetName(), "SYNONYM");
    ASSERT_EQ(captions(b), QStringList{"E"});
    EXPECT_EQ(b->list()->listModel()->text(0, 3), "EMP");

    // Level 1 in user order: everything of the user, only while ShowLevel1 is on.
    show(b, {"DEMO", "SCOTT"});
    EXPECT_TRUE(b->listStatementText().contains(
        "WHERE OWNER LIKE 'SCOTT' AND OBJECT_NAME LIKE'%'\nUNION ALL"));
    EXPECT_EQ(captions(b).size(), 8); // 4 tables, 2 indexes, a sequence, a synonym
    b->findChild<QToolButton *>("btnLevel1")->setChecked(false);
    EXPECT_EQ(show(b, {"DEMO", "SCOTT"}), QString());
    EXPECT_EQ(b->list()->listModel()->count(), 0);
    EXPECT_EQ(status(), "0個のオブジェクトがあります。");
}

TEST_F(ObjectListTest, NameFilterWithAndWithoutFindAutoKeepsItsHistory)
{
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    show(b, {"DEMO", "SCOTT", "TABLE"});
    QComboBox *find = b->findCombo();
    // With FindAuto on, the text is wrapped as `%M%`, so M matches EMP alone among the four
    // tables.
    find->setEditText("M");
    b->findChild<QToolButton *>("btnWhere")->click();
    EXPECT_TRUE(b->listStatementText().endsWith("B.OBJECT_NAME LIKE'%M%'"));
    EXPECT_EQ(captions(b), QStringList{"EMP"});
    // Text that already holds a wildcard is used as typed: `D%T` matches DEPT.
    find->setEditText("D%T");
    b->ReloadList();
    EXPECT_TRUE(b->listStatementText().endsWith("B.OBJECT_NAME LIKE'D%T'"));
    EXPECT_EQ(captions(b), QStringList{"DEPT"});
    // With FindAuto off nothing is wrapped: EM matches no table exactly, while the surrounding
    // spaces of `  EMP ` are trimmed before the match.
    Settings::instance().FindAuto = false;
    find->setEditText("EM");
    b->ReloadList();
    EXPECT_TRUE(captions(b).isEmpty());
    find->setEditText("  EMP ");
    b->ReloadList();
    EXPECT_EQ(captions(b), QStringList{"EMP"});
    // Most recent first, a repeated text moves to the top; the history file is kept.
    find->setEditText("M");
    b->ReloadList();
    QStringList history;
    for (int i = 0; i < find->count(); ++i)
        history << find->itemText(i);
    EXPECT_EQ(history, (QStringList{"M", "EMP", "EM", "D%T"}));
    EXPECT_TRUE(QFile::exists(QDir(dirPath()).filePath("%.%.whe")));
    // Typed text turns upper case; the filter bar off ignores the text.
    find->lineEdit()->clear();
    // Key events carry only text, with key 0. The combo's line edit turns them to upper case.
    for (QChar c : QStringLiteral("sal")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(find->lineEdit(), &press);
    }
    EXPECT_EQ(find->currentText(), "SAL");
    // With the filter bar off, the text SAL is ignored and all four tables are listed.
    Settings::instance().Find = false;
    b->ReloadList();
    EXPECT_EQ(captions(b).size(), 4);

    // A new browser starts with the saved history.
    ASSERT_TRUE(b->logoff());
    TfrmObject *again = logon("scott/tiger");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->findCombo()->count(), 4);
    EXPECT_EQ(again->findCombo()->itemText(0), "M");
}

TEST_F(ObjectListTest, SortingByTextNumberAndDateColumns)
{
    // All four tables are analyzed so every row has a row count to sort on.
    sql("SCOTT", "TIGER",
        {"ANALYZE TABLE EMP COMPUTE STATISTICS", "ANALYZE TABLE DEPT COMPUTE STATISTICS",
         "ANALYZE TABLE SALGRADE COMPUTE STATISTICS", "ANALYZE TABLE BONUS COMPUTE STATISTICS"});
    Settings::instance().TreeData = true;
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    show(b, {"DEMO", "SCOTT", "TABLE"});
    EXPECT_EQ(captions(b), (QStringList{"BONUS", "DEPT", "EMP", "SALGRADE"}));
    // The list is already sorted by name ascending, so clicking column 0 reverses it.
    b->list()->clickColumn(0);
    EXPECT_EQ(captions(b), (QStringList{"SALGRADE", "EMP", "DEPT", "BONUS"}));
    // Rows (right-aligned) compare as numbers: 4 < 5 < 14.
    b->list()->clickColumn(6);
    EXPECT_EQ(columnTexts(b, 6), (QStringList{"0", "4", "5", "14"}));
    EXPECT_EQ(captions(b), (QStringList{"BONUS", "DEPT", "SALGRADE", "EMP"}));
    b->list()->clickColumn(6);
    EXPECT_EQ(captions(b).first(), "EMP");

    // Dates of the general column set sort in time order.
    Settings::instance().TreeData = false;
    // ZZ_FIRST sorts last by name but was created after the other tables, so name order and
    // creation order differ.
    sql("SCOTT", "TIGER", {"CREATE TABLE ZZ_FIRST (X NUMBER)"});
    show(b, {"DEMO", "SCOTT", "TABLE"});
    // After two clicks the creation column must be in descending order. The check assumes its text
    // compares in the same order as the times.
    b->list()->clickColumn(4);
    b->list()->clickColumn(4);
    const QStringList created = columnTexts(b, 4);
    QStringList sorted = created;
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    EXPECT_EQ(created, sorted);
}

TEST_F(ObjectListTest, RenameInPlace)
{
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    show(b, {"DEMO", "SCOTT", "TABLE"});
    TvxListModel *model = b->list()->listModel();
    const int bonus = b->findObject("BONUS");
    ASSERT_GE(bonus, 0);
    // Only the name column is editable, and only for the connected user's own tables.
    EXPECT_TRUE(model->flags(model->index(bonus, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(bonus, 1)) & Qt::ItemIsEditable);

    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    // The new name is upper-cased and sent as a RENAME. The caption and the dictionary both show
    // the new name afterwards.
    model->setData(model->index(bonus, 0), "bonus_2024", Qt::EditRole);
    testkit::oci().journalEnable(0);
    EXPECT_TRUE(testkit::journalTexts().contains("RENAME BONUS TO BONUS_2024"));
    EXPECT_EQ(model->text(bonus, 0), "BONUS_2024");
    EXPECT_EQ(column("SCOTT", "TIGER",
                     "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE 'BONUS%'"),
              QStringList{"BONUS_2024"});

    // The server refuses: the caption keeps its name and the message is shown.
    model->setData(model->index(bonus, 0), "DEPT", Qt::EditRole);
    EXPECT_EQ(model->text(bonus, 0), "BONUS_2024");
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].trimmed().startsWith("ORA-00955"))
        << script.messages()[0].toStdString();

    // Indexes are not renamed in place, nor another user's tables.
    show(b, {"DEMO", "SCOTT", "INDEX"});
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(b->logoff());
    TfrmObject *system = logon("system/manager");
    ASSERT_NE(system, nullptr);
    show(system, {"DEMO", "SCOTT", "TABLE"});
    ASSERT_GT(system->list()->listModel()->count(), 0);
    // SYSTEM browsing SCOTT's tables cannot start editing a caption.
    EXPECT_FALSE(system->editCaption(0));
}

TEST_F(ObjectListTest, SelectionCountAndColumnWidthsAreKept)
{
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    show(b, {"DEMO", "SCOTT", "TABLE"});
    // Two separate row selections, 0 and 2, give a selected count of two out of four.
    b->list()->selectionModel()->select(b->list()->listModel()->index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    b->list()->selectionModel()->select(b->list()->listModel()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(b->selectedObjectCount(), 2);
    EXPECT_EQ(status(), "4個中 2個のオブジェクトを選択中。");

    // The width is stored under the form's OBJECT placement key as the column set name plus the
    // column index: SOURCE with column 1 gives `SOURCE1`. It is written when the list reloads for
    // the INDEX node.
    b->list()->header()->resizeSection(1, 123);
    show(b, {"DEMO", "SCOTT", "INDEX"}); // widths are saved before every reload
    Registry reg;
    ASSERT_TRUE(reg.openKey(TvxForm::placementPath("OBJECT"), false));
    EXPECT_EQ(reg.readInteger("SOURCE1", 0), 123);
    show(b, {"DEMO", "SCOTT", "TABLE"});
    // Switching back to the same column set restores the saved width. Column 0 keeps its width of
    // 200.
    EXPECT_EQ(b->list()->header()->sectionSize(1), 123);
    EXPECT_EQ(b->list()->header()->sectionSize(0), 200);
}

TEST_F(ObjectListTest, ProjectDialogCreatesChangesAndDeletesProjects)
{
    TfrmObject *b = logon("system/manager");
    ASSERT_NE(b, nullptr);
    // Blank name and no schema are refused with their messages.
    TfrmObject::setProjectDialogHook([](TfrmProject &dialog) {
        EXPECT_FALSE(dialog.validate());
        dialog.findChild<QLineEdit *>("txtProject")->setText("APP");
        EXPECT_FALSE(dialog.validate());
        auto *users = dialog.findChild<QListWidget *>("chkUserList");
        EXPECT_EQ(users->item(users->count() - 1)->text(), "PUBLIC");
        for (const char *name : {"SCOTT", "HR", "PUBLIC"})
            users->findItems(name, Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
        return dialog.validate();
    });
    ASSERT_TRUE(b->editProject(QString()));
    EXPECT_EQ(script.messages(), (QStringList{"プロジェクト名を入力して下さい。",
                                              "所属するスキーマを最低一つは選択して下さい。"}));
    // Schemas are saved as HR, SCOTT, PUBLIC, not in the order they were checked.
    EXPECT_EQ(Projects::schemas("DEMO", "APP"), (QStringList{"HR", "SCOTT", "PUBLIC"}));
    EXPECT_EQ(roots(b), (QStringList{"APP", "DEMO"}));
    // A project that lists PUBLIC has the public node.
    EXPECT_EQ(children(node(b, {"APP"})), (QStringList{"HR", "SCOTT", "PUBLIC"}));

    // Changing the name saves a new project; the old one stays. A schema that is
    // no longer a user opens unchecked and drops out.
    sql("SYSTEM", "MANAGER", {"CREATE USER TEMPUSER IDENTIFIED BY X"});
    ASSERT_TRUE(Projects::save("DEMO", "APP", {"HR", "TEMPUSER"}));
    sql("SYSTEM", "MANAGER", {"DROP USER TEMPUSER"});
    TfrmObject::setProjectDialogHook([](TfrmProject &dialog) {
        EXPECT_EQ(dialog.checkedSchemas(), QStringList{"HR"});
        dialog.findChild<QLineEdit *>("txtProject")->setText("APP2");
        return dialog.validate();
    });
    // Renaming in the dialog saves APP2 alongside APP instead of replacing it.
    ASSERT_TRUE(b->editProject("APP"));
    // The hook is static, so it is cleared to keep it from answering the dialog in later tests.
    TfrmObject::setProjectDialogHook({});
    EXPECT_EQ(Projects::schemas("DEMO", "APP2"), QStringList{"HR"});
    EXPECT_EQ(Projects::names("DEMO"), (QStringList{"APP", "APP2"}));

    // The tree popup offers the project entries on roots only.
    auto entries = [](QMenu *menu) {
        QStringList names;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                names << a->objectName();
        return names;
    };
    const QStringList onProject = entries(b->treePopup(node(b, {"APP"})));
    EXPECT_TRUE(onProject.contains("actProjectDelete"));
    EXPECT_TRUE(onProject.contains("actProjectNew"));
    const QStringList onDatabase = entries(b->treePopup(node(b, {"DEMO"})));
    EXPECT_TRUE(onDatabase.contains("actProjectNew"));
    EXPECT_FALSE(onDatabase.contains("actProjectDelete"));
    EXPECT_TRUE(onDatabase.contains("actAdminSession"));
    const QStringList onUser = entries(b->treePopup(node(b, {"DEMO", "SCOTT"})));
    EXPECT_EQ(onUser.value(0), "actLogon");
    EXPECT_FALSE(onUser.contains("actProjectNew"));
    EXPECT_TRUE(entries(b->treePopup(node(b, {"DEMO", "SCOTT", "VIEW"}))).contains("actNew"));

    // Deleting asks with "no" as the default.
    script.clear();
    // The No answer leaves both projects in place. The Yes answer removes APP and rebuilds the
    // roots.
    script.answer(VxMb::IdNo);
    b->deleteProject("APP");
    EXPECT_EQ(Projects::names("DEMO"), (QStringList{"APP", "APP2"}));
    script.answer(VxMb::IdYes);
    b->deleteProject("APP");
    EXPECT_EQ(script.requests().value(1).flags, 292);
    EXPECT_EQ(script.messages().value(1), "オブジェクトを削除しますか？");
    EXPECT_EQ(roots(b), (QStringList{"APP2", "DEMO"}));
}

using ProjectStore = testkit::SettingsSandbox;

TEST_F(ProjectStore, ConnectStringsWithSlashAndColonRoundTrip)
{
    // The connect string holds both a slash and a colon. The store must keep it whole rather than
    // splitting it at the colon, so `dbhost` alone has no projects.
    const QString connect = "dbhost:1521/orcl.example";
    ASSERT_TRUE(Projects::save(connect, "SALES", {"SCOTT", "HR"}));
    // Syncing then restarting makes the later reads come from the file, not from memory.
    ASSERT_TRUE(Registry::sync());
    restart(); // read back from the file
    EXPECT_EQ(Projects::names(connect), QStringList{"SALES"});
    EXPECT_EQ(Projects::schemas(connect, "SALES"), (QStringList{"SCOTT", "HR"}));
    EXPECT_TRUE(Projects::names("dbhost").isEmpty());
    Registry reg;
    ASSERT_TRUE(reg.openKey(Projects::keyPath(connect, "SALES"), false));
    // Schemas are stored as one string joined with CRLF, in saved order.
    EXPECT_EQ(reg.readString("Schema"), "SCOTT\r\nHR");
}

TEST_F(ObjectListTest, DbaLookupsAndDbaViews)
{
    TfrmObject *b = logon("system/manager");
    ASSERT_NE(b, nullptr);
    QStringList list;
    // The role, profile and rollback segment lookups need SYSTEM's privileges. Each call refills
    // `list`.
    b->db().GetRoleList(list);
    EXPECT_TRUE(list.contains("DBA"));
    b->db().GetProfileList(list);
    EXPECT_TRUE(list.contains("DEFAULT"));
    b->db().GetRollbackSegmentList(list);
    EXPECT_FALSE(list.isEmpty());
    // The lookups of the browser's connection.
    b->db().ExecStatement("CREATE DIRECTORY DATA_OUT AS '/tmp/out'");
    b->db().GetDirectoryList(list);
    EXPECT_EQ(list, QStringList{"DATA_OUT"});
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('|').toStdString();
    EXPECT_TRUE(show(b, {"DEMO", "SYSTEM", "DATABASE LINK"}).contains("FROM DBA_DB_LINKS"));
    EXPECT_TRUE(show(b, {"DEMO", "SYSTEM", "SNAPSHOT LOG"}).contains("FROM DBA_SNAPSHOT_LOGS"));
}

} // namespace

namespace {

TEST_F(ObjectListTest, EscapeStopsALongListWithTheRowsReadSoFar)
{
    {
        // The inner scope closes this session before the browser logs on. The 200 new tables plus
        // the four existing ones make 204.
        testkit::OciSession s;
        ASSERT_EQ(s.logon("DEMO", "SCOTT", "TIGER"), OCI_SUCCESS);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(s.exec("CREATE TABLE T" + std::to_string(1000 + i) + " (X NUMBER)"),
                      OCI_SUCCESS);
    }
    TfrmObject *b = logon("scott/tiger");
    ASSERT_NE(b, nullptr);
    show(b, {"DEMO", "SCOTT", "TABLE"});
    EXPECT_EQ(b->objectCount(), 204);
    // Escape pressed while the list is being read: what was read stays, sorted.
    installEscFilter();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(b->list(), &escape);
    b->ReloadList();
    const QStringList partial = captions(b);
    EXPECT_GT(partial.size(), 0);
    EXPECT_LT(partial.size(), 204);
    QStringList sorted = partial;
    sorted.sort();
    EXPECT_EQ(partial, sorted);
    EXPECT_EQ(status(), QString::number(partial.size()) + "個のオブジェクトがあります。");
    // Clearing the escape state lets the next reload read all 204 rows again.
    EscReset();
    b->ReloadList();
    EXPECT_EQ(b->objectCount(), 204);
}

} // namespace

namespace {

// Every list statement of every node the tree offers is one the server answers.
TEST_F(ObjectListTest, EveryNodeStatementRunsForUsersAndDbas)
{
    // Runs as a plain user and as a DBA, since the list statements differ by role (USER_, ALL_ or
    // DBA_ views).
    for (const char *user : {"scott/tiger", "system/manager"}) {
        TfrmObject *b = logon(user);
        ASSERT_NE(b, nullptr) << user;
        for (bool treeData : {false, true}) {
            Settings::instance().TreeData = treeData;
            for (const QString &type : kAllTypes) {
                // An empty result means the reload sent no list statement for that node.
                const QString sent = show(b, {"DEMO", "SCOTT", type});
                EXPECT_FALSE(sent.isEmpty()) << user << " " << type.toStdString();
            }
            // Also covers the database root, the PUBLIC node and its two type nodes, which have
            // their own statements.
            for (const QStringList &path : {QStringList{"DEMO"}, QStringList{"DEMO", "PUBLIC"},
                                            QStringList{"DEMO", "PUBLIC", "SYNONYM"},
                                            QStringList{"DEMO", "PUBLIC", "DATABASE LINK"}})
                EXPECT_FALSE(show(b, path).isEmpty())
                    << user << " " << path.join('/').toStdString();
        }
        // Server errors appear as message boxes, so an empty message list means every statement
        // ran.
        EXPECT_TRUE(script.messages().isEmpty())
            << user << ": " << script.messages().join('\n').toStdString();
        // Logging off lets the next user's logon open a new browser.
        ASSERT_TRUE(b->logoff());
    }
}

} // namespace
