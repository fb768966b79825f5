// Write-back of edited rows against the stand-in: the statements that reach the
// server (journal), the rows afterwards, conflicts with a second session, and the
// rules that decide which fields are written.
#include "oracle/ociupdsql.h"
#include "oratest.h"

#include <QIODevice>

namespace {

// Runs the call and returns the message of an EOCIErrorBase it throws, so a test can compare error
// text with EXPECT_EQ. Other exception types pass through. A call that returns normally yields a
// fixed marker text, so a missing error shows up as a mismatch and not as a pass.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EOCIErrorBase &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// Opens two sessions with the same connect string, named U and U2, so a test can write in one and
// observe or conflict from the other. The member fresh is declared first, so it is constructed
// before both databases and destroyed after them.
class UpdateSqlTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase fresh;
    TvxOraDatabase db, other;
    void SetUp() override
    {
        // Both sessions get identical settings; only the name differs, and query() picks a session
        // by that name through its dbName argument.
        for (auto [d, name] : {std::pair{&db, "U"}, std::pair{&other, "U2"}}) {
            d->SetDatabaseName(name);
            d->SetConnectString("SCOTT/TIGER@TESTDB");
            d->LoginPrompt = false;
            d->SilentMode = true;
            d->Open();
        }
    }
    // The query is bound to a session by name and made bidirectional, so tests can go back with
    // Last/First/MoveBy over fetched rows. It is returned unopened, so the caller chooses Open or
    // ExecSQL.
    std::unique_ptr<TvxOraQuery> query(const QString &sql, const char *dbName = "U")
    {
        auto q = std::make_unique<TvxOraQuery>();
        q->SetDatabaseName(dbName);
        q->SetSQL(sql);
        q->SetUnidirectional(false);
        return q;
    }
    void exec(const QString &sql, const char *dbName = "U") { query(sql, dbName)->ExecSQL(); }
    QString scalar(const QString &sql, const char *dbName = "U2")
    {
        auto q = query(sql, dbName);
        q->Open();
        return q->Eof() ? QStringLiteral("<none>") : q->Fields(0)->AsString();
    }
    // Journal entries from `from` on that are not the dictionary reads of the analysis.
    static QStringList written(int from)
    {
        // mid(from) drops the entries recorded before index from; with 0 every entry is kept. The
        // dictionary reads of the analysis are then removed, so the expected lists hold only
        // savepoints, DML, lock selects and commits.
        QStringList all = testkit::journalTexts().mid(from);
        all.removeIf([](const QString &s) {
            return s.contains("ALL_TAB_COLUMNS") || s.contains("ALL_SYNONYMS");
        });
        return all;
    }
    // Reads all bytes of the first column of the first row through a read stream and decodes them
    // as UTF-8.
    QString lobText(const QString &sql)
    {
        auto q = query(sql);
        q->Open();
        auto s = q->CreateBlobStream(q->Fields(0), bmRead);
        return QString::fromUtf8(s->readAll());
    }
    // Enabling and then clearing means only statements issued after this call are recorded. Tests
    // call it after Open, so the query's own SELECT is not counted.
    static void journalOn()
    {
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
};

} // namespace

// Each case gives the SQL, the expected simple flag, the FROM items as "owner.name alias", the
// item kinds, and the items as "qualifier.column/alias". In the second case the quoted alias
// "name" keeps its case while the unquoted "no" comes back as NO. The expression sal-comm has an
// empty qualifier, column and alias, which renders as "./". DISTINCT, GROUP BY and a subquery in
// FROM make the shape not simple; the subquery's FROM item has an empty owner, name and alias (".
// ").
TEST(SelectShape, ItemsAndFromItems)
{
    using K = TOCISelectShape::Item::Kind;
    const struct
    {
        const char *sql;
        bool simple;
        QStringList from; // owner.name alias
        QList<K> kinds;
        QStringList columns; // qualifier.column/alias per item
    } cases[] = {
        {"SELECT EMPNO, ENAME, COMM FROM EMP",
         true,
         {".EMP "},
         {K::Column, K::Column, K::Column},
         {".EMPNO/", ".ENAME/", ".COMM/"}},
        {"select e.empno no, e.ename AS \"name\", d.dname, sal-comm, rowid from scott.emp e, "
         "dept d where e.deptno = d.deptno order by 1",
         true,
         {"SCOTT.EMP E", ".DEPT D"},
         {K::Column, K::Column, K::Column, K::Expression, K::Rowid},
         {"E.EMPNO/NO", "E.ENAME/name", "D.DNAME/", "./", ".ROWID/"}},
        {"SELECT E.*, D.LOC FROM EMP E JOIN DEPT D ON (E.DEPTNO = D.DEPTNO)",
         true,
         {".EMP E", ".DEPT D"},
         {K::Star, K::Column},
         {"E./", "D.LOC/"}},
        {"SELECT DISTINCT JOB FROM EMP", false, {".EMP "}, {K::Column}, {".JOB/"}},
        {"SELECT DEPTNO, COUNT(*) CNT FROM EMP GROUP BY DEPTNO",
         false,
         {".EMP "},
         {K::Column, K::Expression},
         {".DEPTNO/", "./CNT"}},
        {"SELECT X FROM (SELECT 1 X FROM DUAL)", false, {". "}, {K::Column}, {".X/"}},
    };
    for (const auto &c : cases) {
        // Every case must be recognised as a SELECT, even the non-simple ones.
        const TOCISelectShape s = OCIAnalyzeSelect(QString::fromUtf8(c.sql));
        EXPECT_TRUE(s.isSelect) << c.sql;
        EXPECT_EQ(s.simple, c.simple) << c.sql;
        QStringList from, columns;
        QList<K> kinds;
        for (const auto &f : s.from)
            from << f.owner + "." + f.name + " " + f.alias;
        for (const auto &i : s.items) {
            kinds << i.kind;
            columns << i.qualifier + "." + i.column + "/" + i.alias;
        }
        EXPECT_EQ(from, c.from) << c.sql;
        EXPECT_EQ(kinds, c.kinds) << c.sql;
        EXPECT_EQ(columns, c.columns) << c.sql;
    }
    // A star covers as many fields as the describe gave beyond the named items.
    const TOCISelectShape star = OCIAnalyzeSelect("SELECT ROWID, E.*, 1 FROM EMP E");
    // There are five described fields and three items (ROWID, E.*, 1), so the star covers 5 - 2 =
    // 3 fields. Field 0 maps to item 0, fields 1 to 3 map to item 1, and field 4 maps to item 2.
    const QList<int> expected = {0, 1, 1, 1, 2};
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(star.itemOfField(f, 5), expected[f]);
    // Two items without a star cannot account for three fields, so even field 0 maps to no item
    // (-1).
    EXPECT_EQ(OCIAnalyzeSelect("SELECT A, B FROM T").itemOfField(0, 3), -1);
}

TEST(UpdateParamName, CutToThirtyWithIndex)
{
    // A parameter name that fits in 30 characters is just prefix plus name. Four plus 26 is
    // exactly 30, so that name is kept whole.
    EXPECT_EQ(OCIUpdateParamName("NEW_", "ENAME", 1), QString("NEW_ENAME"));
    EXPECT_EQ(OCIUpdateParamName("OLD_", QString(26, 'A'), 3), "OLD_" + QString(26, 'A'));
    // With 27 characters the result would be 31, so the name is cut to 23 characters and "_$3" is
    // appended: 4 + 23 + 3 = 30.
    const QString cut = OCIUpdateParamName("OLD_", QString(27, 'A'), 3);
    EXPECT_EQ(cut, "OLD_" + QString(23, 'A') + "_$3");
    EXPECT_EQ(cut.size(), 30);
    // A two-digit index makes the suffix "_$12" four characters long, so only 22 characters of the
    // name remain: 4 + 22 + 4 = 30.
    const QString two = OCIUpdateParamName("NEW_", QString(40, 'B'), 12);
    EXPECT_EQ(two, "NEW_" + QString(22, 'B') + "_$12");
    EXPECT_EQ(two.size(), 30);
}

TEST_F(UpdateSqlTest, ChangedNameIsWrittenWithTheThreeLineUpdate)
{
    auto q = query("SELECT EMPNO, ENAME, COMM FROM EMP WHERE EMPNO = 7369");
    q->Open();
    journalOn();
    q->Edit();
    q->FieldByName("ENAME")->SetValue("SMYTHE");
    // Only the changed column goes into SET. The WHERE clause compares every fetched column with
    // its OLD_ parameter, except that COMM, which is NULL in the fetched row, is tested with IS
    // NULL and gets no parameter.
    EXPECT_EQ(q->UpdateSQL()->GetSQL(skUpdate),
              QStringList({"UPDATE EMP", "SET \"ENAME\" = :\"NEW_ENAME\"",
                           "WHERE \"EMPNO\" = :\"OLD_EMPNO\" AND \"ENAME\" = :\"OLD_ENAME\" AND "
                           "\"COMM\" IS NULL"}));
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    // The savepoint comes before the update. The journal entry is the statement lines joined by
    // newlines, followed by one line per bound parameter. No OLD_COMM parameter is bound, because
    // COMM is tested with IS NULL.
    EXPECT_EQ(written(0),
              QStringList({"SAVEPOINT VXINTERNALUPD",
                           "UPDATE EMP\nSET \"ENAME\" = :\"NEW_ENAME\"\nWHERE \"EMPNO\" = "
                           ":\"OLD_EMPNO\" AND \"ENAME\" = :\"OLD_ENAME\" AND \"COMM\" IS NULL\n"
                           ":NEW_ENAME=SMYTHE\n:OLD_EMPNO=7369\n:OLD_ENAME=SMITH"}));
    // Session U reads its own change; the default U2 read on the next line does not see it yet.
    EXPECT_EQ(scalar("SELECT ENAME FROM EMP WHERE EMPNO = 7369", "U"), QString("SMYTHE"));
    // Not committed: the other session still sees the old name.
    EXPECT_EQ(scalar("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), QString("SMITH"));
}

TEST_F(UpdateSqlTest, UpdateToCommitCommitsEachRow)
{
    auto q = query("SELECT EMPNO, ENAME FROM EMP WHERE DEPTNO = 10 ORDER BY EMPNO");
    q->UpdateToCommit = true;
    q->Open();
    journalOn();
    for (int i = 0; i < 2; ++i) {
        q->Edit();
        q->FieldByName("ENAME")->SetValue(QString("N%1").arg(i));
        q->Post();
        q->Next();
    }
    const QStringList j = written(0);
    // Two rows give three entries each: savepoint, update and commit, so the commits are entries 2
    // and 5.
    ASSERT_EQ(j.size(), 6);
    EXPECT_EQ(j[0], "SAVEPOINT VXINTERNALUPD");
    EXPECT_TRUE(j[1].startsWith("UPDATE EMP"));
    EXPECT_EQ(j[2], "COMMIT");
    EXPECT_EQ(j[5], "COMMIT");
    // Read from U2, so both names being visible proves each row was committed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMP WHERE ENAME IN ('N0', 'N1')"), QString("2"));
}

TEST_F(UpdateSqlTest, ConflictsWithOtherSessionsAreReported)
{
    // The table has no key and two identical rows. It is committed so the later count reads a
    // known state.
    exec("CREATE TABLE TWINS (A NUMBER, B VARCHAR2(10))");
    exec("INSERT INTO TWINS VALUES (1, 'X')");
    exec("INSERT INTO TWINS VALUES (1, 'X')");
    exec("COMMIT");
    // A row changed by another session meanwhile: nothing matches the WHERE clause.
    auto q = query("SELECT EMPNO, ENAME, SAL FROM EMP WHERE EMPNO = 7499");
    q->Open();
    q->Last(); // read to the end: the stand-in lets others write only then
    q->First();
    // SAL is one of the compared columns in the WHERE clause, so the committed change by U2 makes
    // the update match no row.
    exec("UPDATE EMP SET SAL = 1700 WHERE EMPNO = 7499", "U2");
    exec("COMMIT", "U2");
    q->Edit();
    q->FieldByName("ENAME")->SetValue("ALLENBY");
    // This is the message raised when the update matches zero rows.
    EXPECT_EQ(errorOf([&] { q->Post(); }),
              QString("対象レコードが他のユーザーにより削除されています。"));
    // The edit stays open with the user's value; the fetched row is unchanged.
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), QString("ALLENBY"));
    q->Cancel();
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), QString("ALLEN"));

    // Two identical rows without a key: both would change; the update is undone.
    auto t = query("SELECT A, B FROM TWINS");
    t->Open();
    journalOn();
    t->Edit();
    t->FieldByName("B")->SetValue("Y");
    EXPECT_EQ(errorOf([&] { t->Post(); }), QString("対象レコードが複数見つかりました。"));
    EXPECT_TRUE(written(0).contains("ROLLBACK TO VXINTERNALUPD"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TWINS WHERE B = 'X'", "U"), QString("2"));

    // Deleting a row another session deleted (the stand-in locks whole tables: end
    // this session's transaction first).
    db.ExecSQL("ROLLBACK");
    auto d = query("SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO = 40");
    d->Open();
    d->Last();
    d->First();
    exec("DELETE FROM DEPT WHERE DEPTNO = 40", "U2");
    exec("COMMIT", "U2");
    // A delete that matches no row raises the same message as an update that matches none. The row
    // stays in the dataset with its fetched values.
    EXPECT_EQ(errorOf([&] { d->Delete(); }),
              QString("対象レコードが他のユーザーにより削除されています。"));
    EXPECT_FALSE(d->Eof());
    EXPECT_EQ(d->FieldByName("DNAME")->AsString(), QString("OPERATIONS"));
}

TEST_F(UpdateSqlTest, ServerErrorKeepsTheEdit)
{
    auto q = query("SELECT EMPNO, ENAME FROM EMP WHERE EMPNO = 7369");
    q->Open();
    q->Edit();
    // The WHERE clause still uses OLD_EMPNO = 7369, so only the new value collides with the
    // existing key 7499.
    q->FieldByName("EMPNO")->SetValue("7499"); // taken: primary key
    const QString message = errorOf([&] { q->Post(); });
    // The server's own error text passes through unchanged.
    EXPECT_TRUE(message.contains("ORA-00001")) << message.toStdString();
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("EMPNO")->AsString(), QString("7499"));
    // Corrected and posted again, it goes through.
    q->FieldByName("EMPNO")->SetValue("7370");
    q->Post();
    EXPECT_EQ(scalar("SELECT ENAME FROM EMP WHERE EMPNO = 7370", "U"), QString("SMITH"));
}

TEST_F(UpdateSqlTest, LongAndLobStayOutOfWhereAndInsertGetsEmptyLob)
{
    exec("CREATE TABLE NOTES (ID NUMBER, NOTE LONG)");
    exec("INSERT INTO NOTES VALUES (1, 'long text')");
    exec("CREATE TABLE DOCS (ID NUMBER, TITLE VARCHAR2(20), DOC CLOB)");
    exec("INSERT INTO DOCS VALUES (1, 'a', 'clob text')");
    exec("COMMIT");
    auto n = query("SELECT ID, NOTE FROM NOTES");
    n->Open();
    n->Edit();
    n->FieldByName("NOTE")->SetValue("changed");
    // The LONG column may be written in SET but is left out of the WHERE clause, which keeps only
    // ID.
    EXPECT_EQ(n->UpdateSQL()->GetSQL(skUpdate),
              QStringList(
                  {"UPDATE NOTES", "SET \"NOTE\" = :\"NEW_NOTE\"", "WHERE \"ID\" = :\"OLD_ID\""}));
    n->Post();
    EXPECT_EQ(scalar("SELECT NOTE FROM NOTES", "U"), QString("changed"));

    auto d = query("SELECT ID, TITLE, DOC FROM DOCS");
    d->Open();
    EXPECT_TRUE(d->Updatable());
    // The CLOB field is writable, yet it is also left out of the WHERE clause of the update.
    EXPECT_FALSE(d->FieldByName("DOC")->ReadOnly);
    d->Edit();
    d->FieldByName("TITLE")->SetValue("b");
    EXPECT_EQ(d->UpdateSQL()->GetSQL(skUpdate).last(),
              QString("WHERE \"ID\" = :\"OLD_ID\" AND \"TITLE\" = :\"OLD_TITLE\""));
    d->Post();
    journalOn();
    d->Insert();
    d->FieldByName("ID")->SetValue("2");
    d->FieldByName("TITLE")->SetValue("new");
    d->Post();
    const QStringList j = written(0);
    // The two entries are the savepoint and the insert. DOC, which was never set, gets
    // EMPTY_CLOB() in VALUES and no bound parameter.
    ASSERT_EQ(j.size(), 2);
    EXPECT_EQ(j[1],
              QString("INSERT INTO DOCS\n(\"ID\", \"TITLE\", \"DOC\")\nVALUES "
                      "(:\"NEW_ID\", :\"NEW_TITLE\", EMPTY_CLOB())\n:NEW_ID=2\n:NEW_TITLE=new"));
    // The empty locator is not NULL, so the new row counts.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DOCS WHERE ID = 2 AND DOC IS NOT NULL", "U"),
              QString("1"));

    // A result of nothing but a LOB has no column for the WHERE clause.
    auto only = query("SELECT DOC FROM DOCS WHERE ID = 1");
    only->Open();
    // With only a LOB selected there is nothing to compare, and the delete fails with an internal
    // error instead of running with an empty WHERE.
    EXPECT_EQ(errorOf([&] { only->Delete(); }), QString("内部エラー($174)"));
}

TEST_F(UpdateSqlTest, LongFieldNamesGetShortParameterNames)
{
    const QString col = "A_RATHER_LONG_COLUMN_NAME_X"; // 27 characters
    exec("CREATE TABLE WIDE (ID NUMBER, " + col + " VARCHAR2(10))");
    exec("INSERT INTO WIDE VALUES (1, 'old')");
    auto q = query("SELECT ID, " + col + " FROM WIDE");
    q->Open();
    q->Edit();
    q->FieldByName(col)->SetValue("new");
    // "NEW_" plus 27 characters would be 31, so 23 characters are kept and "_$1" is added. The
    // OLD_ name on the next line is built by the same rule.
    const QString newName = "NEW_A_RATHER_LONG_COLUMN_NA_$1";
    const QString oldName = "OLD_A_RATHER_LONG_COLUMN_NA_$1";
    EXPECT_EQ(newName.size(), 30);
    EXPECT_EQ(
        q->UpdateSQL()->GetSQL(skUpdate),
        QStringList({"UPDATE WIDE", "SET \"" + col + "\" = :\"" + newName + "\"",
                     "WHERE \"ID\" = :\"OLD_ID\" AND \"" + col + "\" = :\"" + oldName + "\""}));
    q->Post();
    EXPECT_EQ(scalar("SELECT " + col + " FROM WIDE", "U"), QString("new"));
}

TEST_F(UpdateSqlTest, RowidAndKeyFieldsIdentifyTheRow)
{
    auto q = query("SELECT ROWID, E.EMPNO, E.ENAME FROM EMP E WHERE EMPNO = 7369");
    // upWhereKeyOnly together with a selected ROWID makes the WHERE clause use ROWID alone. The
    // ROWID field itself is read-only.
    q->UpdateMode = upWhereKeyOnly;
    q->Open();
    EXPECT_TRUE(q->Updatable());
    EXPECT_TRUE(q->Fields(0)->ReadOnly);
    q->Edit();
    q->FieldByName("ENAME")->SetValue("KEYED");
    EXPECT_EQ(q->UpdateSQL()->GetSQL(skUpdate),
              QStringList({"UPDATE EMP", "SET \"ENAME\" = :\"NEW_ENAME\"",
                           "WHERE ROWID = :\"OLD_ROWID\""}));
    q->Post();
    EXPECT_EQ(scalar("SELECT ENAME FROM EMP WHERE EMPNO = 7369", "U"), QString("KEYED"));

    // Named key fields win over the ROWID and keep Refresh on its row.
    auto k = query("SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO");
    // Lower-case "empno" still matches field EMPNO. No ROWID is selected here, so the key field
    // alone forms the WHERE clause.
    k->KeyFields = "empno";
    k->UpdateMode = upWhereKeyOnly;
    k->Open();
    k->MoveBy(3);
    const QString empno = k->FieldByName("EMPNO")->AsString();
    k->Edit();
    k->FieldByName("ENAME")->SetValue("K");
    EXPECT_EQ(k->UpdateSQL()->GetSQL(skUpdate).last(), QString("WHERE \"EMPNO\" = :\"OLD_EMPNO\""));
    k->Cancel();
    // After MoveBy(3) the query is on the fourth row, and Refresh must keep it there, checked
    // through the EMPNO read beforehand.
    k->Refresh();
    EXPECT_EQ(k->FieldByName("EMPNO")->AsString(), empno);
}

TEST_F(UpdateSqlTest, JoinWritesOnlyColumnsOfTheFirstTable)
{
    auto q = query("SELECT E.EMPNO, E.ENAME, D.DNAME, D.DEPTNO, E.SAL * 2 DOUBLE_SAL FROM EMP E, "
                   "DEPT D WHERE E.DEPTNO = D.DEPTNO AND E.EMPNO = 7782");
    q->Open();
    EXPECT_TRUE(q->Updatable());
    // EMP is the first table in FROM, so only its columns are writable. DEPT's DNAME and DEPTNO,
    // and the expression DOUBLE_SAL, are read-only.
    const QList<bool> readOnly = {false, false, true, true, true};
    for (int i = 0; i < q->FieldCount(); ++i)
        EXPECT_EQ(q->Fields(i)->ReadOnly, readOnly[i]) << i;
    q->Edit();
    // Writing a read-only field throws at once, before any Post.
    EXPECT_THROW(q->FieldByName("DNAME")->SetValue("X"), EOCIDBError);
    q->FieldByName("ENAME")->SetValue("CLARKE");
    // The WHERE clause compares only EMP's columns; no DEPT column is used.
    EXPECT_EQ(q->UpdateSQL()->GetSQL(skUpdate),
              QStringList({"UPDATE EMP", "SET \"ENAME\" = :\"NEW_ENAME\"",
                           "WHERE \"EMPNO\" = :\"OLD_EMPNO\" AND \"ENAME\" = :\"OLD_ENAME\""}));
    q->Post();
    EXPECT_EQ(scalar("SELECT DNAME FROM DEPT WHERE DEPTNO = 10", "U"), QString("ACCOUNTING"));
    EXPECT_EQ(scalar("SELECT ENAME FROM EMP WHERE EMPNO = 7782", "U"), QString("CLARKE"));

    // Unqualified: a name both tables have is ambiguous and stays read-only; an
    // aliased column is written to its real name.
    auto u = query("SELECT EMPNO, ENAME AS WHO, LOC FROM EMP, DEPT WHERE EMP.DEPTNO = "
                   "DEPT.DEPTNO AND EMPNO = 7839");
    u->Open();
    // Field 1 is aliased WHO, but the target column is its real name ENAME.
    EXPECT_EQ(u->UpdateSQL()->targetColumn(1), QString("\"ENAME\""));
    EXPECT_TRUE(u->FieldByName("LOC")->ReadOnly);
    // Beside a subquery, whose columns the dictionary does not tell, an unqualified
    // name may be either's.
    auto s = query("SELECT EMPNO, ENAME, X FROM EMP, (SELECT 1 X FROM DUAL) V WHERE EMPNO = 7839");
    s->Open();
    // The columns of the inline view are not known from the dictionary, so the whole result is
    // refused, not just column X.
    EXPECT_FALSE(s->Updatable());
    // A synonym stands for its table.
    exec("CREATE SYNONYM STAFF FOR EMP");
    auto syn = query("SELECT EMPNO, ENAME FROM STAFF WHERE EMPNO = 7839");
    syn->Open();
    ASSERT_TRUE(syn->Updatable());
    syn->Edit();
    syn->FieldByName("ENAME")->SetValue("KONG");
    syn->Post();
    EXPECT_EQ(scalar("SELECT ENAME FROM EMP WHERE EMPNO = 7839", "U"), QString("KONG"));
    // A grouped result edited anyway: refused, the change not kept as if written.
    auto grouped = query("SELECT DEPTNO, COUNT(*) N FROM EMP GROUP BY DEPTNO ORDER BY DEPTNO");
    grouped->Open();
    grouped->Edit();
    grouped->FieldByName("DEPTNO")->SetValue("11");
    // Editing is allowed, but Post refuses the grouped result. Cancel then brings back the fetched
    // value, 10, the first DEPTNO in that order.
    EXPECT_EQ(errorOf([&] { grouped->Post(); }), QString("この結果セットには書き込み出来ません。"));
    grouped->Cancel();
    EXPECT_EQ(grouped->FieldByName("DEPTNO")->AsString(), QString("10"));
    // Grouped results and results without a table cannot be written at all.
    for (const char *sql : {"SELECT DEPTNO, COUNT(*) FROM EMP GROUP BY DEPTNO",
                            "SELECT 1 X FROM DUAL", "SELECT NOSUCH.X FROM NOSUCH"}) {
        auto g = query(sql);
        try {
            g->Open();
        } catch (const EOCIErrorBase &) {
            continue;
        }
        EXPECT_FALSE(g->Updatable()) << sql;
    }
}

TEST_F(UpdateSqlTest, InsertEditAndDeleteAreVisibleToOthersAfterCommit)
{
    auto q = query("SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO");
    q->Open();
    q->Insert();
    q->FieldByName("DEPTNO")->SetValue("50");
    q->FieldByName("DNAME")->SetValue("LAB");
    q->Post();
    q->First();
    q->Edit();
    q->FieldByName("LOC")->SetValue(QVariant()); // to NULL
    q->Post();
    // The three changes are: insert 50, set LOC of the first row (10) to NULL, and delete 40.
    q->Locate("DEPTNO", {"40"});
    q->Delete();
    // Read from U2 before the commit, the count is the committed one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DEPT"), QString("4"));
    // Committing session U makes all three changes visible to U2.
    db.ExecSQL("COMMIT");
    EXPECT_EQ(scalar("SELECT DNAME || '/' || NVL(LOC, '-') FROM DEPT WHERE DEPTNO = 50"),
              QString("LAB/-"));
    EXPECT_EQ(scalar("SELECT NVL(LOC, '-') FROM DEPT WHERE DEPTNO = 10"), QString("-"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 40"), QString("0"));
}

TEST_F(UpdateSqlTest, LobStreamsWriteOnlyWhereTheyBelong)
{
    exec("CREATE TABLE DOCS (ID NUMBER, DOC CLOB)");
    exec("INSERT INTO DOCS VALUES (1, 'first')");
    exec("INSERT INTO DOCS VALUES (2, NULL)");
    exec("COMMIT");
    auto q = query("SELECT ID, DOC FROM DOCS ORDER BY ID");
    q->Open();
    TOCIField *doc = q->FieldByName("DOC");
    // In browse state a write stream is refused with an internal error.
    EXPECT_EQ(errorOf([&] { q->CreateBlobStream(doc, bmWrite); }), QString("内部エラー($159)"));
    // In insert state the current row's locator is not the new row's.
    q->Insert();
    // In insert state the write stream is refused with a message that mentions NULL, and after
    // Cancel row 1 still holds its text.
    EXPECT_TRUE(errorOf([&] { q->CreateBlobStream(doc, bmWrite); }).contains("NULL"));
    q->Cancel();
    EXPECT_EQ(lobText("SELECT DOC FROM DOCS WHERE ID = 1"), QString("first"));
    // A NULL LOB cannot take the text: said so instead of losing it.
    q->Next();
    q->Edit();
    // Row 2 has a NULL CLOB, so there is no locator to write into, and the error says so.
    EXPECT_TRUE(errorOf([&] { q->CreateBlobStream(doc, bmWrite); }).contains("NULL"));
    q->Cancel();
    // A real locator in edit state is written.
    q->First();
    q->Edit();
    {
        auto s = q->CreateBlobStream(doc, bmWrite);
        s->write("rewritten");
    }
    q->Post();
    EXPECT_EQ(lobText("SELECT DOC FROM DOCS WHERE ID = 1"), QString("rewritten"));
}

TEST_F(UpdateSqlTest, PessimisticLocksCompareAndReportOthers)
{
    auto q = query("SELECT EMPNO, ENAME, SAL FROM EMP WHERE EMPNO IN (7499, 7521) ORDER BY EMPNO");
    q->KeyFields = "EMPNO";
    q->UpdateMode = upWhereKeyOnly;
    q->UpdateSQL()->LockMode = lmPessimistic;
    q->Open();
    q->Last();
    q->First();
    q->Edit();
    q->FieldByName("ENAME")->SetValue("ALLENBY");
    // The lock selects every field of the table by key alone and uses NOWAIT, so a row held by
    // another session fails at once instead of waiting.
    EXPECT_EQ(q->UpdateSQL()->GetSQL(skLock),
              QStringList({"select \"EMPNO\", \"ENAME\", \"SAL\" from EMP",
                           "WHERE \"EMPNO\" = :\"OLD_EMPNO\"", "for update nowait"}));
    journalOn();
    q->Post();
    const QStringList j = written(0);
    // The lock select comes first, then the savepoint and the update.
    ASSERT_GE(j.size(), 3);
    EXPECT_TRUE(j[0].startsWith("select \"EMPNO\", \"ENAME\", \"SAL\" from EMP"))
        << j[0].toStdString();
    EXPECT_EQ(j[1], "SAVEPOINT VXINTERNALUPD");
    EXPECT_TRUE(j[2].startsWith("UPDATE EMP")) << j[2].toStdString();
    // The lock's transaction ends with the post: committed.
    EXPECT_EQ(scalar("SELECT ENAME FROM EMP WHERE EMPNO = 7499"), QString("ALLENBY"));

    // The row was changed by another session: the lock reads other values.
    exec("UPDATE EMP SET SAL = 1999 WHERE EMPNO = 7521", "U2");
    exec("COMMIT", "U2");
    q->Next();
    q->Edit();
    q->FieldByName("ENAME")->SetValue("WARDEN");
    EXPECT_EQ(errorOf([&] { q->Post(); }),
              QString("対象レコードが他のユーザーにより更新されています。"));
    q->Cancel();
    // Another session holds the lock: NOWAIT fails and is reported as such.
    exec("UPDATE EMP SET SAL = SAL WHERE EMPNO = 7521", "U2");
    q->Edit();
    q->FieldByName("ENAME")->SetValue("WARDEN");
    EXPECT_EQ(errorOf([&] { q->Post(); }),
              QString("対象レコードが他のユーザーによりロックされています。"));
    exec("ROLLBACK", "U2");
}

TEST_F(UpdateSqlTest, RefreshBringsBackWhatTheServerSet)
{
    exec("CREATE TABLE FILLED (ID NUMBER, S VARCHAR2(10) DEFAULT 'dflt', T VARCHAR2(10))");
    exec("INSERT INTO FILLED (ID, T) VALUES (1, 'one')");
    exec("COMMIT");
    auto q = query("SELECT ID, S, T FROM FILLED ORDER BY ID");
    // rmSelect adds a refresh block after the insert. Its WHERE clause uses only the fields set in
    // the new row, ID and T, and leaves out S, which is NULL.
    q->UpdateSQL()->RefreshMode = rmSelect;
    q->Open();
    journalOn();
    q->Insert();
    q->FieldByName("ID")->SetValue("2");
    q->FieldByName("T")->SetValue("two");
    EXPECT_EQ(
        q->UpdateSQL()->GetSQL(skRefresh),
        QStringList({"begin", "select \"ID\", \"S\", \"T\" into :NEW_ID, :NEW_S, :NEW_T",
                     "from FILLED", "WHERE \"ID\" = :NEW_ID AND \"T\" = :NEW_T", ";", "end;"}));
    q->Post();
    // The default the server filled in is in the row now.
    EXPECT_EQ(q->FieldByName("S")->AsString(), QString("dflt"));
    EXPECT_EQ(q->FieldByName("ID")->AsString(), QString("2"));
    const QStringList j = written(0);
    // The three entries are the savepoint, the insert and the refresh block.
    ASSERT_EQ(j.size(), 3);
    EXPECT_TRUE(j[2].startsWith("begin\nselect")) << j[2].toStdString();
    // The default configuration on a current server leaves the row as written.
    auto eight = query("SELECT ID, S, T FROM FILLED ORDER BY ID");
    eight->Open();
    eight->Insert();
    eight->FieldByName("ID")->SetValue("4");
    eight->Post();
    // Without rmSelect, and on the current banner, the server's default is not read back, so S
    // stays NULL in the row.
    EXPECT_TRUE(eight->FieldByName("S")->IsNull());
    db.ExecSQL("COMMIT");

    // Before Oracle 8 there is no RETURNING: the default configuration selects.
    fresh.setBanner("Oracle7 Server Release 7.3.4.0.0 - Production");
    TvxOraDatabase old;
    old.SetDatabaseName("U7");
    old.SetConnectString("SCOTT/TIGER@TESTDB");
    old.LoginPrompt = false;
    old.SilentMode = true;
    old.Open();
    ASSERT_LT(old.ServerVersionNumber(), 800000000); // the access layer counts 8.0 as 800000000
    auto seven = query("SELECT ID, S, T FROM FILLED ORDER BY ID", "U7");
    seven->Open();
    seven->Insert();
    seven->FieldByName("ID")->SetValue("3");
    seven->Post();
    // With the default configuration on this version, the server default appears after Post.
    EXPECT_EQ(seven->FieldByName("S")->AsString(), QString("dflt"));
    old.ExecSQL("COMMIT"); // the stand-in lets one session write at a time
}
