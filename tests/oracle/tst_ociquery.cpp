// The query dataset: the text rule, the parameter scan, prepare/open/execute
// against the stand-in, fields per type, counting, navigation, editing hooks,
// streams, and the item model that reads rows as a view scrolls.
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"
#include "oratest.h"

using namespace oratest;

namespace {

// Runs the call and returns the message of the first exception of type E, or the text "<nothing
// raised>" when the call returns normally, so a missing throw still fails the comparison with a
// readable value. An exception not derived from E is not caught and fails the test.
template <typename E = EOCIErrorBase> QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

} // namespace

// Each case pairs input lines with the exact text OCIQueryText sends. Plain statements lose one
// trailing semicolon, so "DUAL;;" keeps one. BEGIN/DECLARE blocks and CREATE PROCEDURE, PACKAGE
// BODY and TYPE BODY keep theirs. CREATE TABLE, or a view whose PROCEDURE appears only inside a
// quoted literal, loses it. CRLF becomes LF.
TEST(QueryText, TvxOraQueryRule)
{
    const struct
    {
        // The input as separate lines, which OCIQueryText joins with line feeds.
        QStringList lines;
        // The exact text expected after the rule is applied, written as UTF-8.
        const char *sent;
    } cases[] = {
        {{"SELECT * FROM DEPT;"}, "SELECT * FROM DEPT"},
        {{"SELECT * FROM LEGEND;"}, "SELECT * FROM LEGEND"},
        {{"select x from t order by case when a = 1 then 1 end;"},
         "select x from t order by case when a = 1 then 1 end"},
        {{"SELECT 1 FROM DUAL;;"}, "SELECT 1 FROM DUAL;"},
        {{"SELECT 1", "FROM DUAL;", "", ""}, "SELECT 1\nFROM DUAL\n"},
        {{"BEGIN", "  NULL;", "END;"}, "BEGIN\n  NULL;\nEND;"},
        {{"declare n number; begin n := 1; end blk;", ""},
         "declare n number; begin n := 1; end blk;\n"},
        {{"/* c */ BEGIN NULL; END ;"}, "/* c */ BEGIN NULL; END ;"},
        {{"CREATE OR REPLACE PROCEDURE P IS BEGIN NULL; END;"},
         "CREATE OR REPLACE PROCEDURE P IS BEGIN NULL; END;"},
        {{"create package body pk as", "end pk;"}, "create package body pk as\nend pk;"},
        {{"CREATE TYPE BODY T AS END;"}, "CREATE TYPE BODY T AS END;"},
        {{"CREATE TABLE T (TYPE VARCHAR2(10), NAME VARCHAR2(5));"},
         "CREATE TABLE T (TYPE VARCHAR2(10), NAME VARCHAR2(5))"},
        {{"CREATE VIEW V AS SELECT 'x PROCEDURE y' P FROM DUAL;"},
         "CREATE VIEW V AS SELECT 'x PROCEDURE y' P FROM DUAL"},
        {{"DELETE FROM T\r\nWHERE A = 1;"}, "DELETE FROM T\nWHERE A = 1"},
    };
    // The failure message joins the input lines with "|" so the failing case can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(OCIQueryText(c.lines), QString::fromUtf8(c.sent))
            << c.lines.join("|").toStdString();

    // TOCIQuery does not apply the rule: its sent text keeps the semicolon and ends each line,
    // including the empty last one, with CRLF.
    TOCIQuery base;
    base.SetSQL(QStringList{"SELECT 1 FROM DUAL;", ""});
    EXPECT_EQ(base.sentText(), QString("SELECT 1 FROM DUAL;\r\n"));
}

// Unquoted names come back upper-cased and case-insensitive. Quoted names keep their case and are
// case-sensitive. ":A" and ":a" give one entry, and the unquoted ":b" reuses the quoted "b" entry.
// ":=" is an assignment, not a parameter. Colons inside quotes, block comments or "--" comments
// are ignored, and a "--" comment ends at a bare CR, so ":4" is found.
TEST(ParamScan, NamesQuotesCommentsAndAssignments)
{
    const struct
    {
        const char *text;
        QStringList names;
        // One flag per entry of names, in the same order.
        QList<bool> sensitive;
    } cases[] = {
        {"SELECT :A, :a, :\"b\" FROM DUAL WHERE X := 1 AND Y=:b", {"A", "b"}, {false, true}},
        {"SELECT ':X', \":Y\" /* :Z */ -- :W\n, :v FROM T", {"V"}, {false}},
        {"select :nm#$_1x,:名前 , :ÄB from t", {"NM#$_1X", "名前", "ÄB"}, {false, false, false}},
        {"x := :1 + :2 -- :3\r:4", {"1", "2", "4"}, {false, false, false}},
        {"select ':' || ' : ' from dual", {}, {}},
    };
    for (const auto &c : cases) {
        const TOCIParamScan s = OCIScanParams(QString::fromUtf8(c.text));
        EXPECT_EQ(s.names, c.names) << c.text;
        EXPECT_EQ(s.caseSensitive, c.sensitive) << c.text;
    }
    // With the second argument false, duplicates are not merged: each occurrence gives its own
    // upper-cased entry.
    EXPECT_EQ(OCIScanParams(":A + :a", false).names, QStringList({"A", "A"}));
    // The scanned text replaces each CR with a space rather than removing it, so character offsets
    // into it still match the input.
    EXPECT_EQ(OCIScanParams("a\r\nb").text, QString("a \nb"));
}

// orderPos is the offset of the top-level ORDER keyword, or -1 when none is found. fromItem is the
// first item after the top-level FROM. In the first case, "SELECT * FROM EMP " is 18 characters
// long, so ORDER starts at 18. An ORDER BY inside parentheses is skipped, and ORDER and BY may be
// split across a newline.
TEST(ParamScan, OrderAndFromPositions)
{
    const struct
    {
        const char *text;
        int order;
        const char *from;
    } cases[] = {
        {"SELECT * FROM EMP ORDER BY 1", 18, "EMP"},
        {"select * from (select a from t order by a) x order\nby 1", 45,
         "(select a from t order by a)"},
        {"select * from\n  \"My Tab\" where 1=1", -1, "\"My Tab\""},
        {"select * from \"S\".\"T\" x", -1, "\"S\".\"T\""},
        {"select * from a,b", -1, "a"},
        {"select * from scott.emp", -1, "scott.emp"},
        {"select * from t\torder by 1", -1, "t"},
        {"select 'from x' from t\"order\" ", -1, "t\"order\""},
        {"select orders from t", -1, "t"},
        {"select * from(select 1 from dual)", -1, "(select 1 from dual)"},
    };
    for (const auto &c : cases) {
        const TOCIParamScan s = OCIScanParams(QString::fromUtf8(c.text));
        EXPECT_EQ(s.orderPos, c.order) << c.text;
        EXPECT_EQ(s.fromItem, QString::fromUtf8(c.from)) << c.text;
    }
}

// SetAsString makes a string parameter of size 1024. SetValue on an untyped parameter picks the
// type from the QVariant: int gives otInteger, double gives otFloat, QDateTime gives otDateTime.
TEST(Params, ValueRulesAndKinds)
{
    TOciParams params;
    TOciParam *s = params.Add("S");
    s->SetAsString("abc");
    EXPECT_EQ(s->ODataType, otString);
    EXPECT_EQ(s->ODataSize, 1024);
    EXPECT_TRUE(s->assigned());
    TOciParam *i = params.Add("I");
    i->SetValue(7);
    EXPECT_EQ(i->ODataType, otInteger);
    TOciParam *f = params.Add("F");
    f->SetValue(1.5);
    EXPECT_EQ(f->ODataType, otFloat);
    TOciParam *d = params.Add("D");
    d->SetValue(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(d->ODataType, otDateTime);
    TOciParam *b = params.Add("B");
    // Once the type is fixed to otInteger, a bool is converted (true → 1). A null QVariant makes
    // the parameter NULL, and AsInteger then reads 0.
    b->ODataType = otInteger;
    b->SetValue(true);
    EXPECT_EQ(b->AsInteger(), 1);
    b->SetValue(QVariant());
    EXPECT_TRUE(b->IsNull());
    EXPECT_EQ(b->AsInteger(), 0);
    TOciParam *c = params.Add("C");
    // Cursor parameters accept no direct value: both setting and reading raise $142.
    c->ODataType = otCursor;
    EXPECT_EQ(errorOf([&] { c->SetValue(1); }), "内部エラー($142)");
    EXPECT_EQ(errorOf([&] { c->Value(); }), "内部エラー($142)");

    // The result kind comes from the name: "Result$1" with odOut reads as ptResult, and after
    // renaming to RESULTX the same parameter reads as ptOutput. Setting ptResult maps back to
    // odOut.
    TOciParam *r = params.Add("Result$1");
    r->OParamType = odOut;
    EXPECT_EQ(r->ParamType(), ptResult);
    r->SetName("RESULTX");
    EXPECT_EQ(r->ParamType(), ptOutput);
    r->SetParamType(ptResult);
    EXPECT_EQ(r->OParamType, odOut);
    // ftLargeint is stored as otInteger, while ftFixedChar is kept and reported back as itself.
    r->SetDataType(ftLargeint);
    EXPECT_EQ(r->ODataType, otInteger);
    r->SetDataType(ftFixedChar);
    EXPECT_EQ(r->DataType(), ftFixedChar);

    // FindParam ignores case and a leading colon. ParamByName throws for an unknown name, with the
    // name in the message.
    EXPECT_EQ(params.FindParam("s"), s);
    EXPECT_EQ(params.FindParam(":I"), i);
    EXPECT_EQ(errorOf([&] { params.ParamByName("NOPE"); }), "パラメータ 'NOPE' が見つかりません");
}

// Members are built in declaration order, so the fresh database exists before db is constructed.
// SetUp connects as "Q" without a login prompt and in silent mode. Each test's queries refer to
// the connection by that name.
class QueryTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase fresh;
    TvxOraDatabase db;
    void SetUp() override
    {
        db.SetDatabaseName("Q");
        db.SetConnectString("SCOTT/TIGER@TESTDB");
        db.LoginPrompt = false;
        db.SilentMode = true;
        db.Open();
    }
    // Sets the database name before the text, because the text is scanned for parameters as soon
    // as it is set; tests read Params() right after this returns. The caller owns the query.
    std::unique_ptr<TvxOraQuery> query(const QString &sql)
    {
        auto q = std::make_unique<TvxOraQuery>();
        q->SetDatabaseName("Q");
        q->SetSQL(sql);
        return q;
    }
    // The temporary query is destroyed right after execution, so nothing stays open.
    void exec(const QString &sql) { query(sql)->ExecSQL(); }
    // Collects the field from the current row up to Eof, not from the first row, and leaves the
    // dataset at Eof.
    QStringList column(TOCIDataSet &q, const QString &field)
    {
        QStringList out;
        while (!q.Eof()) {
            out.append(q.FieldByName(field)->AsString());
            q.Next();
        }
        return out;
    }
};

// TvxOraQuery defaults to forward-only with upWhereAll, TOCIQuery to bidirectional with
// upWhereKeyOnly. The data formats are compared only after Prepare.
TEST_F(QueryTest, DefaultsOfTvxOraQuery)
{
    TvxOraQuery q;
    TOCIQuery base;
    EXPECT_TRUE(q.Unidirectional());
    EXPECT_FALSE(base.Unidirectional());
    EXPECT_EQ(q.UpdateMode, upWhereAll);
    EXPECT_EQ(base.UpdateMode, upWhereKeyOnly);
    q.SetDatabaseName("Q");
    base.SetDatabaseName("Q");
    q.SetSQL("SELECT 1 FROM DUAL");
    base.SetSQL("SELECT 1 FROM DUAL");
    q.Prepare();
    base.Prepare();
    for (auto *fmt : {&q.DataFormat(), &base.DataFormat()}) {
        // Tells the two formats apart by address: vx is true for the TvxOraQuery one, which turns
        // on number, long and fixed strings and does not trim.
        const bool vx = fmt == &q.DataFormat();
        EXPECT_EQ(fmt->EnableNumber(), vx);
        EXPECT_EQ(fmt->EnableLongString(), vx);
        EXPECT_EQ(fmt->EnableFixedString(), vx);
        EXPECT_EQ(fmt->StrsTrim(), !vx);
        EXPECT_TRUE(fmt->StrsEmpty2Null());
    }
    // Unset values follow the connection's defaults.
    db.DefaultDataFormat().SetEnableInteger(true);
    // EnableInteger, which neither query sets, follows the connection into both. EnableNumber,
    // which TvxOraQuery sets itself, stays true there, and only TOCIQuery follows the change to
    // false.
    db.DefaultDataFormat().SetEnableNumber(false);
    EXPECT_TRUE(q.DataFormat().EnableInteger());
    EXPECT_TRUE(q.DataFormat().EnableNumber());
    EXPECT_FALSE(base.DataFormat().EnableNumber());
    // The rowset size follows the connection until the query sets its own value, which then wins.
    db.DefaultFetchParams().SetRowsetSize(7);
    EXPECT_EQ(q.FetchParams().RowsetSize(), 7);
    q.FetchParams().SetRowsetSize(3);
    EXPECT_EQ(q.FetchParams().RowsetSize(), 3);
    // A rowset size of 0 or a negative exact-fetch count is refused with $157.
    EXPECT_EQ(errorOf([&] { q.FetchParams().SetRowsetSize(0); }), "内部エラー($157)");
    EXPECT_EQ(errorOf([&] { q.FetchParams().SetFetchExact(-2); }), "内部エラー($157)");
    // FetchAll and forward-only reading exclude each other: turning one on clears the other.
    q.FetchParams().SetFetchAll(true);
    EXPECT_FALSE(q.Unidirectional());
    q.SetUnidirectional(true);
    EXPECT_FALSE(q.FetchParams().FetchAll());
}

// The trailing semicolon is dropped by the text rule. With a rowset of 2, RecordCount counts only
// rows fetched so far: 2 after Open, 4 once Next reaches row 3, and 5 at the end, where the last
// batch is short.
TEST_F(QueryTest, OpensWithParametersAndCountsAsRowsArrive)
{
    auto q = query("SELECT ENAME, SAL FROM EMP WHERE DEPTNO = :D ORDER BY ENAME;");
    ASSERT_EQ(q->Params().Count(), 1);
    q->ParamByName("d")->SetAsInteger(20);
    q->FetchParams().SetRowsetSize(2);
    q->Open();
    EXPECT_EQ(q->FieldCount(), 2);
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("ename")->AsString(), QString("ADAMS"));
    q->Next();
    q->Next();
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(column(*q, "ENAME"), QStringList({"JONES", "SCOTT", "SMITH"}));
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_TRUE(q->Eof());
    q->Close();

    // Values survive a rescan of the same text.
    q->SetSQL("SELECT COUNT(*) FROM EMP WHERE DEPTNO = :D");
    // Setting new text rescans it, but a parameter whose name appears again keeps its earlier
    // value.
    EXPECT_EQ(q->ParamByName("D")->AsInteger(), 20);
    q->Open();
    // COUNT(*) is read as text here, giving "5".
    EXPECT_EQ(q->Fields(0)->AsString(), QString("5"));
}

// cmExactOnOpen counts with a separate statement that wraps the text without its ORDER BY.
TEST_F(QueryTest, ExactCountRunsACountQueryWithoutTheOrder)
{
    auto q = query("SELECT ENAME FROM EMP WHERE DEPTNO = :D ORDER BY ENAME");
    q->ParamByName("D")->SetAsInteger(30);
    q->RecordCountMode = cmExactOnOpen;
    q->Open();
    // The journal is switched on only after Open, so it records just the count statement. The
    // second RecordCount reuses the count, leaving exactly one entry.
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    EXPECT_EQ(q->RecordCount(), 6);
    EXPECT_EQ(q->RecordCount(), 6); // counted once per open
    const QStringList sent = testkit::journalTexts();
    testkit::oci().journalEnable(0);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(
        sent[0].startsWith("select count(*) from (SELECT ENAME FROM EMP WHERE DEPTNO = :D )"))
        << sent[0].toStdString();
    // The count statement binds the same :D value as the query.
    EXPECT_TRUE(sent[0].contains(":D=30")) << sent[0].toStdString();
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), QString("ALLEN")); // the dataset did not move
}

// With TvxOraQuery's formats, NUMBER(38) becomes a string field that still reports OType otNumber,
// precision 38 and a size of at least 39. CHAR(10) is a fixed-char field padded to 10. NOT NULL
// makes the field Required.
TEST_F(QueryTest, FieldTypesFollowTheDataFormat)
{
    exec("CREATE TABLE TF (N38 NUMBER(38), C10 CHAR(10), V VARCHAR2(20) NOT NULL, D DATE, N "
         "NUMBER(5,2), R RAW(4))");
    auto ins = query(
        "INSERT INTO TF VALUES (12345678901234567890, 'ab', 'x', TO_DATE('2001-02-03 04:05:06', "
        "'YYYY-MM-DD HH24:MI:SS'), 1.5, :R)");
    // The explicit length 2 makes the byte array hold exactly the two bytes, and they are read
    // back unchanged from the RAW column.
    ins->ParamByName("R")->SetValue(QByteArray("\x0a\xff", 2));
    ins->ExecSQL();
    auto q = query("SELECT N38, C10, V, D, N, R, ROWID, V FROM TF");
    q->Open();
    const TOCIField *n38 = q->FieldByName("N38");
    EXPECT_EQ(n38->DataType(), ftString);
    EXPECT_EQ(n38->OType(), otNumber);
    EXPECT_GE(n38->Size(), 39);
    EXPECT_EQ(n38->Precision(), 38);
    EXPECT_EQ(n38->AsString(), QString("12345678901234567890"));
    const TOCIField *c10 = q->FieldByName("C10");
    EXPECT_EQ(c10->DataType(), ftFixedChar);
    EXPECT_EQ(c10->Size(), 10);
    EXPECT_EQ(c10->AsString(), QString("ab        "));
    EXPECT_EQ(q->FieldByName("V")->DataType(), ftString);
    EXPECT_TRUE(q->FieldByName("V")->Required());
    EXPECT_FALSE(n38->Required());
    EXPECT_EQ(q->FieldByName("D")->DataType(), ftDateTime);
    EXPECT_EQ(q->FieldByName("D")->AsDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(q->FieldByName("R")->DataType(), ftVarBytes);
    EXPECT_EQ(q->FieldByName("R")->Value().toByteArray(), QByteArray("\x0a\xff", 2));
    // A ROWID field has size 18, and rowidField gives its 0-based position in the select list: 6
    // here.
    EXPECT_EQ(q->FieldByName("ROWID")->Size(), 18);
    EXPECT_EQ(q->rowidField(), 6);
    // A repeated column name gets a "_1" suffix, so the second V is "V_1".
    EXPECT_EQ(q->Fields(7)->FieldName(), QString("V_1"));
    q->Close();

    // Without EnableNumber a NUMBER(5,2) is a float field.
    auto plain = std::make_unique<TOCIQuery>();
    plain->SetDatabaseName("Q");
    plain->SetSQL("SELECT N, N38 FROM TF");
    plain->Open();
    EXPECT_EQ(plain->Fields(0)->DataType(), ftFloat);
    EXPECT_DOUBLE_EQ(plain->Fields(0)->AsFloat(), 1.5);
}

// ExecSQL refuses a SELECT with $173 and leaves it unprepared, while Open refuses an INSERT with
// $172 and leaves it inactive. RowsAffected reports the rows changed by the last execution: 1
// insert, then 3 employees of department 10.
TEST_F(QueryTest, ExecSqlAndStatementsWithoutRows)
{
    auto sel = query("SELECT * FROM DEPT");
    EXPECT_EQ(errorOf([&] { sel->ExecSQL(); }), "内部エラー($173)");
    EXPECT_FALSE(sel->Prepared());
    auto ins = query("INSERT INTO DEPT VALUES (:N, :NAME, NULL);");
    EXPECT_EQ(errorOf([&] { ins->Open(); }), "内部エラー($172)");
    EXPECT_FALSE(ins->Active());
    ins->ParamByName("N")->SetAsInteger(50);
    ins->ParamByName("NAME")->SetAsString("NEW");
    ins->ExecSQL();
    EXPECT_EQ(ins->RowsAffected(), 1);
    auto upd = query("UPDATE EMP SET SAL = SAL + 1 WHERE DEPTNO = :D");
    upd->ParamByName("D")->SetValue(10);
    upd->ExecSQL();
    EXPECT_EQ(upd->RowsAffected(), 3);

    // A block of plain statements keeps its semicolon and binds by name.
    auto block = query("BEGIN\n  DELETE FROM DEPT WHERE DEPTNO = :N;\nEND;");
    // The block deletes the department 50 inserted above, so DEPT is back to its 4 rows.
    block->ParamByName("N")->SetAsInteger(50);
    block->ExecSQL();
    auto count = query("SELECT COUNT(*) FROM DEPT");
    count->Open();
    EXPECT_EQ(count->Fields(0)->AsString(), QString("4"));
    count->Close();

    // A server error surfaces as EOCINativeError with the server code (904). After it the query is
    // neither active nor prepared, and the connection lists no open dataset at all.
    auto bad = query("SELECT NOPE FROM DEPT");
    try {
        bad->Open();
        FAIL();
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 904);
    }
    EXPECT_FALSE(bad->Active());
    EXPECT_FALSE(bad->Prepared());
    EXPECT_TRUE(db.dataSets().isEmpty());
}

// With ParamCheck off, SetSQL does not rescan. The parameter added by hand before the text is the
// only one and is bound as it stands.
TEST_F(QueryTest, ParamCheckOffLeavesParamsToTheCaller)
{
    TvxOraQuery q;
    q.SetDatabaseName("Q");
    q.ParamCheck = false;
    q.Params().Add("X")->SetAsInteger(30);
    q.SetSQL("SELECT DNAME FROM DEPT WHERE DEPTNO = :X");
    EXPECT_EQ(q.Params().Count(), 1);
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsString(), QString("SALES"));
}

// The parameter list is built when the text is set, so the same text is set again after switching
// to binding by number. The parameters are then addressed by position.
TEST_F(QueryTest, BindsByNumberAndFromAMasterDataset)
{
    auto q = query("SELECT ENAME FROM EMP WHERE DEPTNO = :X AND JOB = :Y ORDER BY ENAME");
    q->ParamBindMode = pbByNumber;
    q->SetSQL(q->SQL());
    ASSERT_EQ(q->Params().Count(), 2);
    q->Params()[0]->SetAsInteger(20);
    q->Params()[1]->SetAsString("CLERK");
    q->Open();
    EXPECT_EQ(column(*q, "ENAME"), QStringList({"ADAMS", "SMITH"}));

    // The detail's :DEPTNO takes its value from the master's DEPTNO field in the current row, here
    // DALLAS's department, which has 5 employees. It is bound as an input.
    auto master = query("SELECT DEPTNO FROM DEPT WHERE LOC = 'DALLAS'");
    master->Open();
    auto detail = query("SELECT COUNT(*) FROM EMP WHERE DEPTNO = :DEPTNO");
    detail->DataSource = master.get();
    detail->Open();
    EXPECT_EQ(detail->Fields(0)->AsString(), QString("5"));
    EXPECT_EQ(detail->ParamByName("DEPTNO")->OParamType, odIn);
}

// InitFieldDefs describes the select list without opening. A statement without a select list
// raises $155.
TEST_F(QueryTest, FieldDefsWithoutOpening)
{
    auto sel = query("SELECT DEPTNO, DNAME FROM DEPT");
    sel->InitFieldDefs();
    ASSERT_EQ(sel->FieldDefs().size(), 2);
    EXPECT_EQ(sel->FieldDefs()[1].Name, QString("DNAME"));
    EXPECT_FALSE(sel->Active());
    auto del = query("DELETE FROM DEPT WHERE 1 = 0");
    EXPECT_EQ(errorOf([&] { del->InitFieldDefs(); }), "内部エラー($155)");
}

// Array execution: ArrayLen 4 and SetValue(value, row) fill four rows. Values 10 and 20 already
// exist in DEPT, so rows 1 and 3 fail with server error 1.
TEST_F(QueryTest, ArrayExecutionErrorsGoToOnExecError)
{
    auto ins = query("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (:N, 'X')");
    TOciParam *n = ins->ParamByName("N");
    n->ODataType = otInteger;
    n->ArrayLen = 4;
    const int values[] = {50, 10, 60, 20};
    for (int i = 0; i < 4; ++i)
        n->SetValue(values[i], i);
    // Without a handler the server's error propagates.
    EXPECT_THROW(ins->ExecSQL(4), EOCINativeError);
    // Rolls back whatever rows went in before the error, so the next run starts clean.
    exec("ROLLBACK");

    QList<int> failed;
    // Each failing row is reported with its 0-based index, and uaSkip goes on with the next row.
    // Rows 1 and 3 are skipped and 2 are inserted.
    ins->OnExecError = [&](TOCICustomQuery *, const EOCINativeError &e, int row,
                           TOCIApplyAction &a) {
        EXPECT_EQ(e.errorCode(), 1);
        failed.append(row);
        a = uaSkip;
    };
    ins->ExecSQL(4);
    EXPECT_EQ(failed, QList<int>({1, 3}));
    EXPECT_EQ(ins->RowsAffected(), 2);
    auto count = query("SELECT COUNT(*) FROM DEPT WHERE DNAME = 'X'");
    count->Open();
    EXPECT_EQ(count->Fields(0)->AsString(), QString("2"));
}

// Kinds in OnUpdateRecord: 0 lock, 1 unlock, 2 update. With cached updates at the database, Post
// calls only lock and unlock and leaves one entry in the connection's journal.
TEST_F(QueryTest, CachedUpdatesWaitForApply)
{
    auto q = query("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    q->SetUnidirectional(false);
    q->CachedUpdatesArea = caDatabase;
    QStringList calls;
    q->OnUpdateRecord = [&](TOCIDataSet *, TOCISQLKind kind, TOCIApplyAction &) {
        calls << QString::number(kind);
    };
    db.SetCachedUpdates(true);
    q->Open();
    EXPECT_TRUE(q->cursor()->cachedUpdates());
    q->Edit();
    q->FieldByName("DNAME")->SetValue("CHANGED");
    q->Post();
    EXPECT_EQ(calls, QStringList({"0", "1"})); // lock at edit, unlock after post
    EXPECT_EQ(db.journal().Count(), 1);
    calls.clear();
    // ApplyUpdates sends the pending change (lock, then update), and CommitUpdates empties the
    // journal while the row keeps the new value.
    q->ApplyUpdates();
    EXPECT_EQ(calls, QStringList({"0", "2"})); // lock, update
    q->CommitUpdates();
    EXPECT_EQ(db.journal().Count(), 0);
    EXPECT_EQ(q->FieldByName("DNAME")->AsString(), QString("CHANGED"));

    q->Edit();
    q->FieldByName("DNAME")->SetValue("AGAIN");
    q->Post();
    // CancelUpdates drops the unapplied "AGAIN" change and shows the row as last applied.
    q->CancelUpdates();
    EXPECT_EQ(q->FieldByName("DNAME")->AsString(), QString("CHANGED"));
}

// The scan cannot know directions or types, so they are set before Open. Open runs the block,
// reads the out value 42 into R, and then reads rows from the cursor opened into C.
TEST_F(QueryTest, AnonymousBlockOutBindsAndRefCursor)
{
    auto block =
        query("BEGIN :R := 6 * 7; OPEN :C FOR SELECT DNAME FROM DEPT ORDER BY DEPTNO; END;");
    block->ParamByName("R")->OParamType = odOut;
    block->ParamByName("R")->ODataType = otInteger;
    block->ParamByName("C")->ODataType = otCursor;
    block->Open();
    EXPECT_EQ(block->ParamByName("R")->AsInteger(), 42);
    EXPECT_EQ(column(*block, "DNAME"),
              QStringList({"ACCOUNTING", "RESEARCH", "SALES", "OPERATIONS"}));
}

// With a bidirectional query and a rowset of 4, RecNo is 1-based and MoveBy returns the number of
// rows actually moved.
TEST_F(QueryTest, BidirectionalNavigationBookmarksAndLocate)
{
    auto q = query("SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO");
    q->SetUnidirectional(false);
    q->FetchParams().SetRowsetSize(4);
    int scrolls = 0;
    q->AfterScroll = [&](TOCIDataSet *) { ++scrolls; };
    q->Open();
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_EQ(q->MoveBy(5), 5);
    EXPECT_EQ(q->RecNo(), 6);
    const TOCIBookmark mark = q->GetBookmark();
    const QString at6 = q->FieldByName("ENAME")->AsString();
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 14);
    EXPECT_EQ(q->FieldByName("EMPNO")->AsString(), QString("7934"));
    q->Prior();
    EXPECT_EQ(q->FieldByName("EMPNO")->AsString(), QString("7902"));
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), at6);
    q->SetRecNo(2);
    EXPECT_EQ(q->FieldByName("EMPNO")->AsString(), QString("7499"));
    q->First();
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->FieldByName("EMPNO")->AsString(), QString("7369"));
    // MoveBy, Last, Prior, GotoBookmark, SetRecNo and First each move the row, so AfterScroll
    // fires at least six times.
    EXPECT_GE(scrolls, 6);

    // A successful Locate moves to the match: loCaseInsensitive finds SCOTT, and loPartialKey
    // matches a prefix, MIL finding 7934.
    EXPECT_TRUE(q->Locate("ENAME", {"scott"}, TOCIDataSet::loCaseInsensitive));
    EXPECT_EQ(q->FieldByName("EMPNO")->AsInteger(), 7788);
    EXPECT_TRUE(q->Locate("ENAME", {"MIL"}, TOCIDataSet::loPartialKey));
    EXPECT_EQ(q->FieldByName("EMPNO")->AsInteger(), 7934);
    // A failed Locate and any Lookup leave the current row where it was.
    EXPECT_FALSE(q->Locate("ENAME", {"NOBODY"}));
    EXPECT_EQ(q->FieldByName("EMPNO")->AsInteger(), 7934);
    EXPECT_EQ(q->Lookup("EMPNO", {7839}, "ENAME"), QVariantList({"KING"}));
    EXPECT_EQ(q->FieldByName("EMPNO")->AsInteger(), 7934);
    // cmExactAllways gives the full count of 14 even though every row has already been read.
    q->RecordCountMode = cmExactAllways;
    EXPECT_EQ(q->RecordCount(), 14);

    // Unidirectional reading cannot go back.
    auto u = query("SELECT EMPNO FROM EMP");
    u->FetchParams().SetRowsetSize(2);
    u->Open();
    u->Next();
    u->Next();
    EXPECT_EQ(errorOf([&] { u->First(); }), "内部エラー($131)");
}

TEST_F(QueryTest, EditingHooksCallTheUpdateHandler)
{
    auto q = query("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    q->SetUnidirectional(false);
    // The query can be modified through its UpdateObject. With that cleared and no OnUpdateRecord
    // handler it cannot, and Edit raises EOCIDBError.
    q->Open();
    // The built-in write-back makes a query modifiable; without any it is not.
    EXPECT_TRUE(q->CanModify());
    q->UpdateObject = nullptr;
    EXPECT_FALSE(q->CanModify());
    EXPECT_THROW(q->Edit(), EOCIDBError);

    QStringList calls;
    // Indexed by the kind value, in the order Lock, Unlock, Update, Insert, Delete, Refresh.
    const char *names[] = {"Lock", "Unlock", "Update", "Insert", "Delete", "Refresh"};
    // Installing a handler makes the query modifiable again. Each call records the kind and the
    // DNAME the handler sees at that moment.
    q->OnUpdateRecord = [&](TOCIDataSet *ds, TOCISQLKind kind, TOCIApplyAction &) {
        calls << QString("%1:%2").arg(names[kind], ds->FieldByName("DNAME")->AsString());
    };
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->FieldByName("DNAME")->SetAsString("BOOKS");
    EXPECT_EQ(q->FieldByName("DNAME")->AsString(), QString("BOOKS"));
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->FieldByName("DNAME")->AsString(), QString("BOOKS"));
    // Edit locks with the old value, and Post locks again with the new value, updates, then
    // unlocks.
    EXPECT_EQ(calls,
              QStringList({"Lock:ACCOUNTING", "Lock:BOOKS", "Update:BOOKS", "Unlock:BOOKS"}));

    calls.clear();
    q->Insert();
    q->FieldByName("DEPTNO")->SetValue(99);
    q->FieldByName("DNAME")->SetValue("NEW");
    q->Post();
    // An insert also makes four calls, the third being Insert.
    EXPECT_EQ(calls.size(), 4);
    EXPECT_TRUE(calls[2].startsWith("Insert"));

    calls.clear();
    q->First();
    q->Next();
    q->Delete();
    // Delete locks twice and deletes RESEARCH. The unlock already sees SALES, the row that became
    // current after the deletion.
    EXPECT_EQ(calls,
              QStringList({"Lock:RESEARCH", "Lock:RESEARCH", "Delete:RESEARCH", "Unlock:SALES"}));

    // Failing handlers: uaFail raises $128, uaAbort aborts silently.
    TOCIApplyAction answer = uaFail;
    // The handler now always throws. OnUpdateError's answer decides the outcome: uaFail turns it
    // into $128, and uaAbort raises EOCIAbort with the dataset left in browse state.
    q->OnUpdateRecord = [&](TOCIDataSet *, TOCISQLKind, TOCIApplyAction &) {
        throw EOCIDBError("refused");
    };
    q->OnUpdateError = [&](TOCIDataSet *, const EOCIErrorBase &, TOCISQLKind, TOCIApplyAction &a) {
        a = answer;
    };
    EXPECT_EQ(errorOf([&] { q->Edit(); }), "内部エラー($128)");
    answer = uaAbort;
    EXPECT_THROW(q->Edit(), EOCIAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    // ReadOnly alone is enough to make the query unmodifiable.
    q->ReadOnly = true;
    EXPECT_FALSE(q->CanModify());
}

TEST_F(QueryTest, UpdateObjectReceivesKindsAndContext)
{
    // Records every Apply call as "kind/context" to check the order and the context values passed
    // for each step.
    struct Recorder : TOCIUpdateObject
    {
        QStringList calls;
        void Apply(TOCIDataSet *, TOCISQLKind kind, int context) override
        {
            calls << QString("%1/%2").arg(int(kind)).arg(context);
        }
    } recorder;
    auto q = query("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    q->SetUnidirectional(false);
    q->UpdateObject = &recorder;
    q->Open();
    q->Edit();
    q->FieldByName("DNAME")->SetValue("X");
    q->Post();
    // Edit and Post send lock with context 1, lock with 0, update with 0, then unlock with 2.
    EXPECT_EQ(recorder.calls, QStringList({"0/1", "0/0", "2/0", "1/2"}));
    recorder.calls.clear();
    q->Insert();
    q->Cancel();
    // Insert followed by Cancel sends lock with context 9 and unlock with 0, with no insert.
    EXPECT_EQ(recorder.calls, QStringList({"0/9", "1/0"}));
    recorder.calls.clear();
    // With the update bit cleared from AllowedOperations, Edit aborts before the update object is
    // called at all.
    q->AllowedOperations = kOCIAllSQLKinds & ~(1 << skUpdate);
    EXPECT_THROW(q->Edit(), EOCIAbort);
    EXPECT_TRUE(recorder.calls.isEmpty());
}

// MoveBy(2) from the first row lands on department 30. Refresh rereads after the outside update
// and finds the same row again, now with the new LOC.
TEST_F(QueryTest, RefreshKeepsTheRowByRowid)
{
    auto q = query("SELECT ROWID, DEPTNO, LOC FROM DEPT ORDER BY DEPTNO");
    q->SetUnidirectional(false);
    q->Open();
    q->MoveBy(2);
    EXPECT_EQ(q->FieldByName("DEPTNO")->AsString(), QString("30"));
    exec("UPDATE DEPT SET LOC = 'TOKYO' WHERE DEPTNO = 30");
    q->Refresh();
    EXPECT_EQ(q->FieldByName("DEPTNO")->AsString(), QString("30"));
    EXPECT_EQ(q->FieldByName("LOC")->AsString(), QString("TOKYO"));

    // Forward-only, with the row gone: the dataset starts again at the first row.
    auto u = query("SELECT ROWID, DEPTNO FROM DEPT ORDER BY DEPTNO");
    u->FetchParams().SetRowsetSize(1);
    u->Open();
    u->MoveBy(3);
    exec("DELETE FROM DEPT WHERE DEPTNO = 40");
    u->Refresh();
    EXPECT_EQ(u->FieldByName("DEPTNO")->AsString(), QString("10"));
    EXPECT_FALSE(u->Eof());
}

TEST_F(QueryTest, LongAndLobStreams)
{
    exec("CREATE TABLE TL (ID NUMBER, L LONG)");
    exec("CREATE TABLE TC (ID NUMBER, C CLOB)");
    // 3000 copies of a two-character text give 6000 characters. The read stream returns them as
    // UTF-8 bytes.
    const QString longText = QString("長い").repeated(3000);
    auto ins = query("INSERT INTO TL VALUES (1, :L)");
    ins->ParamByName("L")->SetAsLong(longText);
    ins->ExecSQL();
    exec("INSERT INTO TC VALUES (1, 'hello lob')");

    auto q = query("SELECT L FROM TL");
    q->Open();
    EXPECT_EQ(q->Fields(0)->DataType(), ftMemo);
    auto s = q->CreateBlobStream(q->Fields(0), bmRead);
    EXPECT_EQ(QString::fromUtf8(s->readAll()), longText);
    // Opening a write stream on the LONG field while the dataset is in browse state raises $159.
    EXPECT_EQ(errorOf([&] { q->CreateBlobStream(q->Fields(0), bmWrite); }), "内部エラー($159)");

    auto c = query("SELECT C FROM TC");
    c->Open();
    EXPECT_EQ(c->Fields(0)->DataType(), ftOraClob);
    auto lob = c->CreateBlobStream(c->Fields(0), bmRead);
    // The stream size of a CLOB is its length, 9 for "hello lob". A write stream on a read-only
    // field raises $169.
    EXPECT_EQ(lob->size(), 9);
    EXPECT_EQ(lob->readAll(), QByteArray("hello lob"));
    c->Fields(0)->ReadOnly = true;
    EXPECT_EQ(errorOf([&] { c->CreateBlobStream(c->Fields(0), bmWrite); }), "内部エラー($169)");
    c->Close();

    // Writing goes through the locator of a locked row in edit state.
    auto w = query("SELECT ID, C FROM TC FOR UPDATE");
    // The empty handler only makes the dataset editable. FOR UPDATE locks the row whose locator
    // the write stream uses.
    w->OnUpdateRecord = [](TOCIDataSet *, TOCISQLKind, TOCIApplyAction &) {};
    w->Open();
    w->Edit();
    {
        // The stream is scoped so it is closed before Cancel. The new text is still read back
        // afterwards, so Cancel does not undo it.
        auto out = w->CreateBlobStream(w->FieldByName("C"), bmWrite);
        EXPECT_EQ(out->write("rewritten"), 9);
    }
    w->Cancel();
    w->Close();
    auto back = query("SELECT C FROM TC");
    back->Open();
    EXPECT_EQ(back->CreateBlobStream(back->Fields(0), bmRead)->readAll(), QByteArray("rewritten"));

    // A memory stream writes the field of the edited row.
    auto m = query("SELECT ID, L FROM TL");
    m->SetUnidirectional(false);
    m->OnUpdateRecord = [](TOCIDataSet *, TOCISQLKind, TOCIApplyAction &) {};
    m->Open();
    m->Edit();
    {
        // For the LONG column the written bytes become the field value once the stream goes out of
        // scope, which is why the check comes after the block.
        auto out = m->CreateBlobStream(m->FieldByName("L"), bmWrite);
        out->write("short");
    }
    EXPECT_EQ(m->FieldByName("L")->AsString(), QString("short"));
}

TEST_F(QueryTest, ModelReadsRowsOnlyAsTheViewAsks)
{
    // A three-way join of EMP limited by ROWNUM gives 1000 rows. Column Z is always NULL.
    auto q = query("SELECT ROWNUM N, 'row ' || ROWNUM T, NULL Z FROM EMP A, EMP B, EMP C WHERE "
                   "ROWNUM <= 1000");
    q->FetchParams().SetRowsetSize(50);
    q->Open();
    TOCIDataSetModel model;
    model.setBatchSize(100);
    // The model shows no rows until asked, even with the dataset open. Columns and headers come
    // from the fields.
    model.setDataSet(q.get());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString("T"));
    ASSERT_TRUE(model.canFetchMore());
    // One fetchMore adds one batch of 100 rows. The dataset reads only in rowsets of 50, so at
    // most 150 rows have been fetched.
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_LE(q->RecordCount(), 150); // no full fetch
    EXPECT_EQ(model.data(model.index(99, 1)).toString(), QString("row 100"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString("1"));
    // A NULL value gives an invalid QVariant for EditRole but an empty string for display.
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::EditRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QString());
    // fetchAll reads the rest, after which canFetchMore is false.
    model.fetchAll();
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_EQ(model.data(model.index(999, 0)).toString(), QString("1000"));
}

TEST_F(QueryTest, ScrollableModelKeepsPlacesNotTextsAndFormatsDates)
{
    auto q = query("SELECT EMPNO, HIREDATE, COMM FROM EMP WHERE EMPNO IN (7369, 7499) ORDER BY "
                   "EMPNO");
    q->SetUnidirectional(false);
    // The date format is given in the library's own form and is used for the model's display text.
    q->DataFormat().SetDateFormat("dd.mm.yyyy");
    q->DataFormat().SetDateTimeFormat("dd.mm.yyyy hh:nn:ss");
    q->Open();
    TOCIDataSetModel model;
    model.setDataSet(q.get());
    model.fetchAll();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString("17.12.1980"));
    // OCIIsNullRole reports NULL apart from the text, and OCIDataTypeRole gives the column's OCI
    // type.
    EXPECT_TRUE(model.data(model.index(0, 2), OCIIsNullRole).toBool());
    EXPECT_FALSE(model.data(model.index(1, 2), OCIIsNullRole).toBool());
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString("300"));
    EXPECT_EQ(model.data(model.index(0, 1), OCIDataTypeRole).toInt(), int(otDateTime));
    // An edit through the model is written back and shown from the row itself.
    ASSERT_TRUE(model.setData(model.index(1, 2), "350"));
    EXPECT_EQ(model.pendingRow(), 1);
    ASSERT_TRUE(model.submit());
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString("350"));
    auto check = query("SELECT COMM FROM EMP WHERE EMPNO = 7499");
    check->Open();
    EXPECT_EQ(check->Fields(0)->AsString(), QString("350"));
    // Closed behind the model's back: nothing is read from the freed rows.
    q->Close();
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString());
    EXPECT_FALSE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);

    const struct
    {
        const char *from, *to;
    } formats[] = {
        {"dd.mm.yyyy hh:nn:ss", "dd.MM.yyyy hh:mm:ss"},
        {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd HH:mm:ss"},
        {"dd.mm.yyyy hh24:mi:ss", "dd.MM.yyyy HH:mm:ss"},
        {"YYYY-MM-DD", "yyyy-MM-dd"},
    };
    // Each pair is a format in the library's form and the Qt form OCIQtDateFormat must produce.
    // The second, already in Qt form, passes through unchanged.
    for (const auto &f : formats)
        EXPECT_EQ(OCIQtDateFormat(f.from), QString(f.to)) << f.from;
}

TEST_F(QueryTest, BooleanParametersUseTheDataFormat)
{
    auto q = query("SELECT :B1 || '/' || :B2 FROM DUAL");
    // True and false parameters are sent as the numbers the data format names, here 7 and -1.
    q->DataFormat().SetOBoolTrue(7);
    q->DataFormat().SetOBoolFalse(-1);
    q->ParamByName("B1")->SetValue(true);
    q->ParamByName("B2")->SetValue(false);
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QString("7/-1"));
    q->Close();
    // Defaults: 1 and 0.
    auto d = query("SELECT :B1 FROM DUAL");
    d->ParamByName("B1")->SetValue(true);
    d->Open();
    EXPECT_EQ(d->Fields(0)->AsString(), QString("1"));
}

// The parameter objects a caller took before the first execution stay the ones
// that every later execution reads back into, however often the block is prepared
// again: DBMS_OUTPUT read line by line until status 1.
TEST_F(QueryTest, ParametersTakenOnceReadBackEveryExecution)
{
    // The first query fills the session's output buffer with two lines for the second query to
    // read.
    TvxOraQuery put;
    put.SetDatabaseName("Q");
    put.ParamCheck = false;
    put.SetSQL("BEGIN DBMS_OUTPUT.ENABLE(2000); DBMS_OUTPUT.PUT_LINE('one'); "
               "DBMS_OUTPUT.PUT_LINE('two'); END;");
    put.ExecSQL();
    TvxOraQuery get;
    get.SetDatabaseName("Q");
    get.SetSQL("BEGIN DBMS_OUTPUT.GET_LINE(:LINE, :STATUS); END;");
    // The pointers taken here must stay valid and keep receiving the out values over every
    // ExecSQL. The assert checks that ParamByName still returns the same object.
    TOciParam *line = get.ParamByName("LINE");
    line->OParamType = odOut;
    line->ODataType = otString;
    line->ODataSize = 32767;
    TOciParam *status = get.ParamByName("STATUS");
    status->OParamType = odOut;
    status->ODataType = otInteger;
    QStringList lines;
    // The loop is capped at five runs and stops at the first non-zero status. Two lines are read,
    // then status 1 comes with LINE set to NULL.
    for (int i = 0; i < 5; ++i) {
        get.ExecSQL();
        ASSERT_EQ(get.ParamByName("LINE"), line);
        if (status->AsInteger() != 0)
            break;
        lines << line->AsString();
    }
    EXPECT_EQ(lines, (QStringList{"one", "two"}));
    EXPECT_EQ(status->AsInteger(), 1);
    EXPECT_TRUE(line->IsNull());
}

TEST_F(QueryTest, DateTextsAreReadWithTheAssignFormats)
{
    auto q = query("SELECT :D FROM DUAL");
    q->ParamByName("D")->ODataType = otDateTime;
    // The text is parsed with the assign formats. The result field shows it in "yyyy-MM-dd
    // hh:mm:ss" form.
    q->ParamByName("D")->SetValue("31.12.2024 23:59:58"); // the default dd.mm.yyyy hh24:mi:ss
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QString("2024-12-31 23:59:58"));
    q->Close();
    // A date-only text matches AssignDateFormat and gives midnight: 2024/02/29 becomes 2024-02-29
    // 00:00:00.
    q->DataFormat().SetAssignDateTimeFormat("yyyy/mm/dd hh24:mi:ss");
    q->DataFormat().SetAssignDateFormat("yyyy/mm/dd");
    q->ParamByName("D")->SetValue("2024/02/29");
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QString("2024-02-29 00:00:00"));
    q->Close();
    // A text in neither form is refused, not sent as NULL.
    q->ParamByName("D")->SetValue("someday");
    EXPECT_EQ(errorOf([&] { q->Open(); }), QString("内部エラー($141)"));
}
