// The stand-in client library driven through raw OCI calls, loaded the way the
// product loads a client: every behaviour here is one the access layer relies on.
#include "faultrun.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>

#include <cstring>
#include <regex>
#include <thread>

using testkit::oci;
using testkit::OciSession;

namespace {

// Each test gets a fresh database and a SCOTT session logged on to TESTDB. The helpers below
// prepare, execute and bind text on raw handles, and each test frees the statements it prepares.
class ClientTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db;
    OciSession scott;

    void SetUp() override
    {
        // A failed logon stops the test before any statement, showing the server's error text.
        ASSERT_EQ(scott.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << scott.errorText();
    }

    OCIStmt *prepare(OciSession &s, const std::string &sql)
    {
        OCIStmt *st = nullptr;
        // The handle is allocated on the given session's environment, and the caller frees it.
        oci().OCIHandleAlloc(s.env, reinterpret_cast<void **>(&st), OCI_HTYPE_STMT, 0, nullptr);
        // The text length is passed, so the string needs no terminator. A failed prepare is
        // reported, but the handle is still returned to the caller.
        EXPECT_EQ(oci().OCIStmtPrepare(st, s.err, reinterpret_cast<const OraText *>(sql.data()),
                                       ub4(sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT),
                  OCI_SUCCESS);
        return st;
    }

    sword execute(OciSession &s, OCIStmt *st, ub4 iters, ub4 mode = OCI_DEFAULT)
    {
        // iters is a row count. For DML it is the number of array rows to process. For a query it
        // is the number of rows the execute fetches itself, and 0 fetches none. mode carries flags
        // such as OCI_DESCRIBE_ONLY.
        return oci().OCIStmtExecute(s.svc, st, s.err, iters, 0, nullptr, nullptr, mode);
    }

    void bindText(OCIStmt *st, const char *name, char *buf, sb4 size, ub2 *len = nullptr)
    {
        OCIBind *b = nullptr;
        // size is the buffer's capacity. When len is given it holds the value's length going in
        // and receives the written length coming back; when len is null, OCI takes size as the
        // length. Errors are always read from the fixture's session.
        ASSERT_EQ(oci().OCIBindByName(st, &b, scott.err, reinterpret_cast<const OraText *>(name),
                                      sb4(std::strlen(name)), buf, size, SQLT_CHR, nullptr, len,
                                      nullptr, 0, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS)
            << name << ": " << scott.errorText();
    }
};

TEST(ClientLibrary, ExportsEveryEntryPointTheLoaderBinds)
{
    // gtest builds the message only when the check fails, so front() is read only when the list is
    // not empty.
    EXPECT_TRUE(oci().missing.empty()) << "missing: " << oci().missing.front();
    // The control interface the test kit drives.
    EXPECT_TRUE(oci().createDatabase && oci().copyDatabase && oci().journalEnable &&
                oci().journalClear && oci().journalCount && oci().journalEntry &&
                oci().injectFault && oci().breakSessions && oci().setBanner);
}

TEST(ClientLibrary, ReportsConfiguredClientVersion)
{
    // The five parts are major, minor, update, patch and port update. Without the variable, the
    // library reports 9.2.
    sword v[5] = {0};
    oci().OCIClientVersion(&v[0], &v[1], &v[2], &v[3], &v[4]);
    EXPECT_EQ(v[0], 9);
    EXPECT_EQ(v[1], 2);
    // The variable is read at each call. It is unset before the checks, so a failing check cannot
    // leave it set for later tests.
    qputenv("VXSIM_CLIENT_VERSION", "8.1.7.4.0");
    oci().OCIClientVersion(&v[0], &v[1], &v[2], &v[3], &v[4]);
    qunsetenv("VXSIM_CLIENT_VERSION");
    // Only the first four parts are compared.
    EXPECT_EQ((std::vector<sword>{v[0], v[1], v[2], v[3]}), (std::vector<sword>{8, 1, 7, 4}));
}

TEST(ClientLibrary, InvalidHandlesAreRefused)
{
    int notAHandle = 42;
    // Both a null pointer and memory that never was a handle are refused instead of freed.
    EXPECT_EQ(oci().OCIHandleFree(nullptr, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    EXPECT_EQ(oci().OCIHandleFree(&notAHandle, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    OCIEnv *env = nullptr;
    ASSERT_EQ(oci().OCIEnvCreate(&env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              OCI_SUCCESS);
    OCIError *err = nullptr;
    oci().OCIHandleAlloc(env, reinterpret_cast<void **>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    // A handle of the wrong type, and a freed one.
    EXPECT_EQ(oci().OCIStmtPrepare(reinterpret_cast<OCIStmt *>(err), err,
                                   reinterpret_cast<const OraText *>("SELECT 1 FROM DUAL"), 18,
                                   OCI_NTV_SYNTAX, OCI_DEFAULT),
              OCI_INVALID_HANDLE);
    OCIStmt *st = nullptr;
    oci().OCIHandleAlloc(env, reinterpret_cast<void **>(&st), OCI_HTYPE_STMT, 0, nullptr);
    EXPECT_EQ(oci().OCIHandleFree(st, OCI_HTYPE_STMT), OCI_SUCCESS);
    // Freeing the same pointer a second time is refused, so a freed handle is told apart from a
    // live one.
    EXPECT_EQ(oci().OCIHandleFree(st, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    EXPECT_EQ(oci().OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
}

// One logon case. The return code and the first error record's text are compared, and the text is
// empty on success.
struct LogonCase
{
    const char *name;
    const char *setup; // run as SYSTEM first, may be empty
    const char *alias, *user, *password;
    sword status;
    const char *text; // first error record
};

class LogonTest : public ::testing::TestWithParam<LogonCase>
{
};

// Each case gets its own database, so a lock or an expiry set by one case never reaches the next.
TEST_P(LogonTest, ReportsTheServersAnswer)
{
    const LogonCase &c = GetParam();
    testkit::FreshDatabase db;
    // An empty setup opens no SYSTEM session at all.
    if (*c.setup) {
        OciSession system;
        ASSERT_EQ(system.logon("TESTDB", "SYSTEM", "MANAGER"), OCI_SUCCESS) << system.errorText();
        ASSERT_EQ(system.exec(c.setup), OCI_SUCCESS) << system.errorText();
    }
    OciSession s;
    EXPECT_EQ(s.logon(c.alias, c.user, c.password), c.status);
    // A successful logon leaves no error text behind.
    EXPECT_EQ(s.errorText(), c.text);
}

// The case name becomes the suffix of each generated test name. An unknown user and a wrong
// password get the same ORA-01017 text.
INSTANTIATE_TEST_SUITE_P(
    Client, LogonTest,
    ::testing::Values(LogonCase{"Ok", "", "TESTDB", "scott", "tiger", OCI_SUCCESS, ""},
                      LogonCase{"WrongPassword", "", "TESTDB", "SCOTT", "LION", OCI_ERROR,
                                "ORA-01017: invalid username/password; logon denied"},
                      LogonCase{"UnknownUser", "", "TESTDB", "NOBODY", "X", OCI_ERROR,
                                "ORA-01017: invalid username/password; logon denied"},
                      LogonCase{"UnknownAlias", "", "NOSUCHDB", "SCOTT", "TIGER", OCI_ERROR,
                                "ORA-12154: TNS:could not resolve service name"},
                      LogonCase{"Locked", "ALTER USER SCOTT ACCOUNT LOCK", "TESTDB", "SCOTT",
                                "TIGER", OCI_ERROR, "ORA-28000: the account is locked"},
                      LogonCase{"Expired", "ALTER USER SCOTT PASSWORD EXPIRE", "TESTDB", "SCOTT",
                                "TIGER", OCI_ERROR, "ORA-28001: the password has expired"}),
    [](const ::testing::TestParamInfo<LogonCase> &i) { return std::string(i.param.name); });

TEST(ClientLogon, GracePeriodLogsOnWithAWarning)
{
    testkit::FreshDatabase db;
    // No DDL of this level reaches the grace state (profiles do), so set it in the
    // stand-in's catalog directly.
    sqlite3 *file = nullptr;
    // The database is the first *.db file in its folder, opened directly with SQLite to reach the
    // catalog.
    ASSERT_EQ(sqlite3_open((db.folder() + "/" + QDir(db.folder()).entryList({"*.db"}).value(0))
                               .toUtf8()
                               .constData(),
                           &file),
              SQLITE_OK);
    // SCOTT's account status is written straight into the catalog table vx_user.
    ASSERT_EQ(sqlite3_exec(
                  file, "UPDATE vx_user SET account_status = 'EXPIRED(GRACE)' WHERE name = 'SCOTT'",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The file is closed before the logon reads the catalog.
    sqlite3_close(file);
    OciSession s;
    // The grace state lets the logon through, but it returns a warning instead of plain success.
    EXPECT_EQ(s.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(s.errorText(), "ORA-28002: the password will expire within 7 days");
    // The warned session runs statements normally.
    EXPECT_EQ(s.query("SELECT USER FROM DUAL")[0][0], "SCOTT");
}

TEST(ClientLogon, ExpiredPasswordIsChangedThroughOCIPasswordChange)
{
    testkit::FreshDatabase db;
    {
        OciSession system;
        ASSERT_EQ(system.logon("TESTDB", "SYSTEM", "MANAGER"), OCI_SUCCESS);
        ASSERT_EQ(system.exec("ALTER USER SCOTT PASSWORD EXPIRE"), OCI_SUCCESS)
            << system.errorText();
    }
    OciSession s;
    // The session's handles are still used after this failed logon, for the password change below.
    ASSERT_EQ(s.logon("TESTDB", "SCOTT", "TIGER"), OCI_ERROR);
    ASSERT_EQ(s.errorCode(), 28001);
    const std::string user = "SCOTT", oldPw = "TIGER", newPw = "LION";
    // As OCI wants it: the session handle goes on the service context first.
    oci().OCIAttrSet(s.svc, OCI_HTYPE_SVCCTX, s.ses, 0, OCI_ATTR_SESSION, s.err);
    // The user and both passwords are passed with explicit lengths, so they need no terminator.
    ASSERT_EQ(oci().OCIPasswordChange(
                  s.svc, s.err, reinterpret_cast<const OraText *>(user.data()), ub4(user.size()),
                  reinterpret_cast<const OraText *>(oldPw.data()), ub4(oldPw.size()),
                  reinterpret_cast<const OraText *>(newPw.data()), ub4(newPw.size()), OCI_DEFAULT),
              OCI_SUCCESS)
        << s.errorText();
    // After the change, the same session is logged on, as the query shows.
    EXPECT_EQ(s.query("SELECT USER FROM DUAL")[0][0], "SCOTT");
    OciSession again;
    // A new session logs on with the new password, so the change was stored.
    EXPECT_EQ(again.logon("TESTDB", "SCOTT", "LION"), OCI_SUCCESS) << again.errorText();
}

TEST_F(ClientTest, ServerVersionBanner)
{
    char buf[1024] = {0};
    ASSERT_EQ(oci().OCIServerVersion(scott.svc, scott.err, reinterpret_cast<OraText *>(buf),
                                     sizeof buf, OCI_HTYPE_SVCCTX),
              OCI_SUCCESS);
    // The default banner names release 9.2.0.1.0.
    EXPECT_NE(std::string(buf).find("Release 9.2.0.1.0"), std::string::npos) << buf;
}

// Older servers, as a test sets them up: the banner and the version the logon
// probe reads both follow.
TEST(ClientLibrary, FreshDatabaseTakesAnotherBanner)
{
    // Each case pairs a banner with the version that the product component view reports for it.
    struct Case
    {
        const char *banner;
        const char *version;
    };
    const Case cases[] = {
        {"Oracle8 Enterprise Edition Release 8.0.6.0.0 - Production", "8.0.6.0.0"},
        {"Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production", "8.1.7.0.0"}};
    for (const Case &c : cases) {
        testkit::FreshDatabase db;
        // The banner is set on the fresh database before any session logs on.
        db.setBanner(c.banner);
        OciSession s;
        ASSERT_EQ(s.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << s.errorText();
        char buf[1024] = {0};
        ASSERT_EQ(oci().OCIServerVersion(s.svc, s.err, reinterpret_cast<OraText *>(buf), sizeof buf,
                                         OCI_HTYPE_SVCCTX),
                  OCI_SUCCESS);
        // The returned text starts with the banner exactly as it was set.
        EXPECT_EQ(std::string(buf).substr(0, std::strlen(c.banner)), c.banner);
        // The single row holds the version that matches the banner set.
        EXPECT_EQ(s.query("SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) "
                          "LIKE '%ORACLE%'"),
                  (std::vector<std::vector<std::string>>{{c.version}}));
    }
    // A database that does not exist is refused, not created.
    EXPECT_NE(oci().setBanner("/nonexistent", "NODB", "x"), 0);
    // A null folder is refused in the same way.
    EXPECT_NE(oci().setBanner(nullptr, "NODB", "x"), 0);
}

TEST_F(ClientTest, ArrayFetchDeliversShortLastBatch)
{
    ASSERT_EQ(scott.exec("CREATE TABLE T25 (N NUMBER, S VARCHAR2(10))"), OCI_SUCCESS)
        << scott.errorText();
    // 25 rows in one array insert.
    OCIStmt *ins = prepare(scott, "INSERT INTO T25 VALUES (:N, :S)");
    // Each of the 25 strings sits in its own 10-byte slot. lens holds each string's length without
    // the terminator, as snprintf returns it: 4 for row1 and 5 for row25.
    int nums[25];
    char strs[25][10];
    ub2 lens[25];
    for (int i = 0; i < 25; ++i) {
        nums[i] = i + 1;
        lens[i] = ub2(std::snprintf(strs[i], 10, "row%d", i + 1));
    }
    OCIBind *b1 = nullptr, *b2 = nullptr;
    // The element size given here is also the step between array elements: sizeof(int) for nums
    // and 10 bytes for strs.
    oci().OCIBindByName(ins, &b1, scott.err, reinterpret_cast<const OraText *>(":N"), 2, nums,
                        sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    oci().OCIBindByName(ins, &b2, scott.err, reinterpret_cast<const OraText *>(":S"), 2, strs, 10,
                        SQLT_CHR, nullptr, lens, nullptr, 0, nullptr, OCI_DEFAULT);
    // One execute with 25 iterations inserts all 25 rows.
    ASSERT_EQ(execute(scott, ins, 25), OCI_SUCCESS) << scott.errorText();
    ub4 count = 0;
    oci().OCIAttrGet(ins, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, scott.err);
    // The row count covers every row of the array insert.
    EXPECT_EQ(count, 25u);

    OCIStmt *st = prepare(scott, "SELECT N, S FROM T25 ORDER BY N");
    int n[10];
    // Each fetched string gets an 11-byte slot, the define's size, and its length goes into len.
    char s[10][11];
    sb2 ind[10];
    ub2 len[10];
    OCIDefine *d1 = nullptr, *d2 = nullptr;
    oci().OCIDefineByPos(st, &d1, scott.err, 1, n, sizeof(int), SQLT_INT, nullptr, nullptr, nullptr,
                         OCI_DEFAULT);
    oci().OCIDefineByPos(st, &d2, scott.err, 2, s, 11, SQLT_CHR, ind, len, nullptr, OCI_DEFAULT);
    // Execute with 10 iterations fetches the first batch.
    ASSERT_EQ(execute(scott, st, 10), OCI_SUCCESS) << scott.errorText();
    // After the execute, the arrays hold rows 1 to 10, with the tenth string in slot 9.
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(std::string(s[9], len[9]), "row10");
    // The next fetch overwrites the same slots with rows 11 to 20, so slot 9 now holds 20.
    ASSERT_EQ(oci().OCIStmtFetch(st, scott.err, 10, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(n[9], 20);
    // Only rows 21 to 25 remain. The fetch fills five slots and returns OCI_NO_DATA because fewer
    // than the 10 rows asked for came back.
    ASSERT_EQ(oci().OCIStmtFetch(st, scott.err, 10, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);
    ub4 fetched = 0;
    oci().OCIAttrGet(st, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, scott.err);
    EXPECT_EQ(fetched, 5u);
    EXPECT_EQ(n[4], 25);
    // The statement's row count is cumulative: 10 + 10 + 5 = 25.
    oci().OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, scott.err);
    EXPECT_EQ(count, 25u);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
    oci().OCIHandleFree(ins, OCI_HTYPE_STMT);
}

// One expected column description: the data type code, the size, and for NUMBER the precision and
// scale.
struct DescribeCase
{
    const char *column;
    ub2 type, size;
    int precision, scale;
};

TEST_F(ClientTest, DescribesColumnTypesAndSizes)
{
    ASSERT_EQ(scott.exec("CREATE TABLE TYPES (A NUMBER, B NUMBER(10,2), C VARCHAR2(30) NOT NULL, "
                         "D CHAR(10), E DATE, F LONG, G RAW(16), H CLOB)"),
              OCI_SUCCESS)
        << scott.errorText();
    OCIStmt *st = prepare(scott, "SELECT A, B, C, D, E, F, G, H FROM TYPES");
    // A describe-only execute fetches nothing, but it makes the column descriptions readable.
    ASSERT_EQ(execute(scott, st, 0, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << scott.errorText();
    // Each entry follows the column's DDL. NUMBER is code 2 with size 22, and an unconstrained
    // NUMBER reports precision 0 and scale -127. DATE is 7 bytes, LONG reports size 0, RAW(16)
    // reports 16, and CLOB reports 4000.
    const DescribeCase cases[] = {{"A", 2, 22, 0, -127}, {"B", 2, 22, 10, 2},   {"C", 1, 30, 0, 0},
                                  {"D", 96, 10, 0, 0},   {"E", 12, 7, 0, 0},    {"F", 8, 0, 0, 0},
                                  {"G", 23, 16, 0, 0},   {"H", 112, 4000, 0, 0}};
    ub4 count = 0;
    oci().OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, scott.err);
    ASSERT_EQ(count, 8u);
    for (ub4 i = 0; i < count; ++i) {
        const DescribeCase &c = cases[i];
        void *p = nullptr;
        // Parameter positions count from 1.
        ASSERT_EQ(oci().OCIParamGet(st, OCI_HTYPE_STMT, scott.err, &p, i + 1), OCI_SUCCESS);
        ub2 type = 0, size = 0;
        ub1 precision = 0, isNull = 0;
        sb1 scale = 0;
        char *name = nullptr;
        ub4 nameLen = 0;
        oci().OCIAttrGet(p, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, scott.err);
        oci().OCIAttrGet(p, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, scott.err);
        oci().OCIAttrGet(p, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, scott.err);
        oci().OCIAttrGet(p, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, scott.err);
        oci().OCIAttrGet(p, OCI_DTYPE_PARAM, &isNull, nullptr, OCI_ATTR_IS_NULL, scott.err);
        // The name comes back as a pointer and a separate length, so the string is built from
        // both.
        oci().OCIAttrGet(p, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, scott.err);
        EXPECT_EQ(std::string(name, nameLen), c.column);
        EXPECT_EQ(type, c.type) << c.column;
        EXPECT_EQ(size, c.size) << c.column;
        // Precision and scale are checked for NUMBER columns only.
        if (c.type == 2) {
            EXPECT_EQ(precision, c.precision) << c.column;
            EXPECT_EQ(scale, c.scale) << c.column;
        }
        // Only C, declared NOT NULL, reports that it cannot hold NULL.
        EXPECT_EQ(isNull, std::strcmp(c.column, "C") == 0 ? 0 : 1) << c.column;
    }
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

// Reads a LONG piecewise as the access layer does: dynamic define, 4,000-byte pieces,
// indicator pointers shifted back by the iteration for 8.1.6+ clients.
std::string readLongPiecewise(OciSession &s, OCIStmt *st, sword first)
{
    std::string value;
    char piece[4000];
    sb2 inds[1] = {0};
    ub2 rcodes[1] = {0};
    // rc starts as the fetch result the caller got. Any value other than OCI_NEED_DATA ends the
    // loop on its first pass and returns an empty string.
    sword rc = first;
    ub1 lastPiece = 0;
    bool current = false;
    ub4 len = 0;
    // Each pass first appends the piece that the previous fetch wrote, then asks for another piece
    // while the library still needs data.
    while (true) {
        // current is false on the first pass, before any buffer was handed over, so nothing is
        // appended yet.
        if (current && lastPiece != 0)
            value.append(piece, len);
        if (rc != OCI_NEED_DATA)
            break;
        void *h = nullptr;
        ub4 htype = 0, iter = 0, idx = 0;
        ub1 dir = 0, pc = 0;
        EXPECT_EQ(oci().OCIStmtGetPieceInfo(st, s.err, &h, &htype, &dir, &iter, &idx, &pc),
                  OCI_SUCCESS);
        // Only the dynamic define's output pieces are expected here.
        EXPECT_EQ(htype, OCI_HTYPE_DEFINE);
        EXPECT_EQ(dir, OCI_PARAM_OUT);
        // len is reset to the buffer's full capacity before each piece, and the fetch replaces it
        // with the bytes actually written.
        len = sizeof piece;
        lastPiece = pc;
        current = true;
        // When iter is 0 the shifted pointers are just inds and rcodes. For iteration k, the
        // library's index k lands on element 0.
        oci().OCIStmtSetPieceInfo(h, htype, s.err, piece, &len, pc, inds - iter, rcodes - iter);
        rc = oci().OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
    }
    // The last fetch ends with success or with no more data.
    EXPECT_TRUE(rc == OCI_SUCCESS || rc == OCI_NO_DATA) << s.errorText();
    return value;
}

TEST_F(ClientTest, TenMegabyteLongTravelsPiecewiseBothWays)
{
    ASSERT_EQ(scott.exec("CREATE TABLE LONGS (ID NUMBER, L LONG)"), OCI_SUCCESS)
        << scott.errorText();
    // The value is 10 MiB of x, with every 997th byte changed to the next letter of the alphabet
    // in turn, so a piece stored at the wrong offset would not compare equal.
    std::string big(10 * 1024 * 1024, 'x');
    for (size_t i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);

    // Write with DATA_AT_EXEC, delivered in three pieces.
    OCIStmt *ins = prepare(scott, "INSERT INTO LONGS (ID, L) VALUES (1, :L)");
    OCIBind *b = nullptr;
    // No buffer is bound. With OCI_DATA_AT_EXEC, the value is supplied piece by piece while the
    // execute runs.
    ASSERT_EQ(oci().OCIBindByName(ins, &b, scott.err, reinterpret_cast<const OraText *>(":L"), 2,
                                  nullptr, 2147483647, SQLT_LNG, nullptr, nullptr, nullptr, 0,
                                  nullptr, OCI_DATA_AT_EXEC),
              OCI_SUCCESS);
    // The first execute stops with OCI_NEED_DATA to ask for the first piece.
    sword rc = execute(scott, ins, 1);
    size_t sent = 0;
    // 4 MiB chunks split the 10 MiB value into pieces of 4, 4 and 2 MiB.
    const size_t chunk = 4 * 1024 * 1024;
    while (rc == OCI_NEED_DATA) {
        void *h = nullptr;
        ub4 htype = 0, iter = 0, idx = 0;
        ub1 dir = 0, pc = 0;
        ASSERT_EQ(oci().OCIStmtGetPieceInfo(ins, scott.err, &h, &htype, &dir, &iter, &idx, &pc),
                  OCI_SUCCESS);
        EXPECT_EQ(dir, OCI_PARAM_IN);
        ub4 len = ub4(std::min(chunk, big.size() - sent));
        // Worked example: with sent at 0 this is the first piece, at 4 MiB a next piece, and at 8
        // MiB the 2 MiB remainder reaches the end, so it is the last piece.
        const ub1 piece =
            sent + len >= big.size() ? OCI_LAST_PIECE : (sent ? OCI_NEXT_PIECE : OCI_FIRST_PIECE);
        sb2 ind = 0;
        oci().OCIStmtSetPieceInfo(h, htype, scott.err, big.data() + sent, &len, piece, &ind,
                                  nullptr);
        // The offset advances by len as it stands after the call.
        sent += len;
        // Each further execute either asks for another piece or finishes the insert.
        rc = execute(scott, ins, 1);
    }
    ASSERT_EQ(rc, OCI_SUCCESS) << scott.errorText();

    OCIStmt *st = prepare(scott, "SELECT L FROM LONGS WHERE ID = 1");
    OCIDefine *d = nullptr;
    // A dynamic fetch define has no buffer, so the pieces are handed over during the fetch.
    ASSERT_EQ(oci().OCIDefineByPos(st, &d, scott.err, 1, nullptr, 2147483647, SQLT_LNG, nullptr,
                                   nullptr, nullptr, OCI_DYNAMIC_FETCH),
              OCI_SUCCESS);
    // With 0 iterations the execute fetches no row.
    rc = execute(scott, st, 0);
    ASSERT_EQ(rc, OCI_SUCCESS) << scott.errorText();
    rc = oci().OCIStmtFetch(st, scott.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
    // The first fetch stops at once to ask for a buffer for the first piece.
    ASSERT_EQ(rc, OCI_NEED_DATA) << scott.errorText();
    const std::string back = readLongPiecewise(scott, st, rc);
    EXPECT_EQ(back.size(), big.size());
    // The whole 10 MiB value must come back byte for byte.
    EXPECT_TRUE(back == big);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
    oci().OCIHandleFree(ins, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, BindsByNameRepeatedAndCaseSensitive)
{
    // The unquoted :A and :a are one name, while the quoted "b" and "B" stay distinct, so three
    // binds cover four placeholders.
    OCIStmt *st = prepare(scott, "SELECT :A || :\"b\" || :a || :\"B\" FROM DUAL");
    char a[] = "1", lb[] = "2", ub[] = "3";
    bindText(st, ":a", a, 1);
    bindText(st, ":\"b\"", lb, 1);
    bindText(st, ":\"B\"", ub, 1);
    OCIBind *bad = nullptr;
    // A name absent from the statement is refused when it is bound, not at execute.
    EXPECT_EQ(oci().OCIBindByName(st, &bad, scott.err, reinterpret_cast<const OraText *>(":C"), 2,
                                  a, 1, SQLT_CHR, nullptr, nullptr, nullptr, 0, nullptr,
                                  OCI_DEFAULT),
              OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-01036: illegal variable name/number");
    char out[20] = {0};
    ub2 len = 0;
    OCIDefine *d = nullptr;
    oci().OCIDefineByPos(st, &d, scott.err, 1, out, sizeof out, SQLT_CHR, nullptr, &len, nullptr,
                         OCI_DEFAULT);
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // :a fills both unquoted placeholders, so the parts read 1, 2, 1 and 3.
    EXPECT_EQ(std::string(out, len), "1213");
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, BindsByPositionCountOccurrences)
{
    // :X occurs twice, so by position there are three placeholders, one for each occurrence.
    OCIStmt *st =
        prepare(scott, "SELECT COUNT(*) FROM EMP WHERE DEPTNO = :X AND JOB = :Y OR DEPTNO = :X");
    char dept[] = "10", job[] = "CLERK";
    OCIBind *b[3] = {};
    char *values[3] = {dept, job, dept};
    for (ub4 i = 0; i < 3; ++i)
        ASSERT_EQ(oci().OCIBindByPos(st, &b[i], scott.err, i + 1, values[i],
                                     sb4(std::strlen(values[i])), SQLT_CHR, nullptr, nullptr,
                                     nullptr, 0, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
    int count = 0;
    OCIDefine *d = nullptr;
    oci().OCIDefineByPos(st, &d, scott.err, 1, &count, sizeof count, SQLT_INT, nullptr, nullptr,
                         nullptr, OCI_DEFAULT);
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // The OR clause keeps every department 10 row, and department 10 holds three.
    EXPECT_EQ(count, 3);
    OCIBind *extra = nullptr;
    // Position 4 has no placeholder. The bind call itself is not checked here; the failure comes
    // at execute.
    oci().OCIBindByPos(st, &extra, scott.err, 4, dept, 2, SQLT_CHR, nullptr, nullptr, nullptr, 0,
                       nullptr, OCI_DEFAULT);
    EXPECT_EQ(execute(scott, st, 1), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-01036: illegal variable name/number");
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, DateRoundTripThroughSqltDat)
{
    ASSERT_EQ(scott.exec("CREATE TABLE DATES (D DATE)"), OCI_SUCCESS) << scott.errorText();
    // 1999-12-31 23:59:58 in the 7-byte form.
    unsigned char in[7] = {119, 199, 12, 31, 24, 60, 59};
    OCIStmt *ins = prepare(scott, "INSERT INTO DATES VALUES (:D)");
    OCIBind *b = nullptr;
    // The 7-byte value is bound as SQLT_DAT.
    oci().OCIBindByName(ins, &b, scott.err, reinterpret_cast<const OraText *>(":D"), 2, in, 7,
                        SQLT_DAT, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    ASSERT_EQ(execute(scott, ins, 1), OCI_SUCCESS) << scott.errorText();
    EXPECT_EQ(scott.query("SELECT TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') FROM DATES")[0][0],
              "1999-12-31 23:59:58");
    OCIStmt *st = prepare(scott, "SELECT D FROM DATES");
    unsigned char out[7] = {0};
    OCIDefine *d = nullptr;
    oci().OCIDefineByPos(st, &d, scott.err, 1, out, 7, SQLT_DAT, nullptr, nullptr, nullptr,
                         OCI_DEFAULT);
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // Read back as SQLT_DAT, the same seven bytes come out unchanged.
    EXPECT_EQ(0, std::memcmp(in, out, 7));
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
    oci().OCIHandleFree(ins, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, SessionsSeeOnlyCommittedRowsAndNowaitFails)
{
    OciSession other;
    ASSERT_EQ(other.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << other.errorText();
    ASSERT_EQ(scott.exec("INSERT INTO DEPT VALUES (50, 'QA', 'OSAKA')"), OCI_SUCCESS)
        << scott.errorText();
    // The uncommitted insert is visible only to its own session.
    EXPECT_EQ(scott.query("SELECT COUNT(*) FROM DEPT")[0][0], "5");
    EXPECT_EQ(other.query("SELECT COUNT(*) FROM DEPT")[0][0], "4");
    // The NOWAIT lock fails while SCOTT's insert into DEPT is uncommitted, even for department
    // 10's row, which the insert did not touch.
    EXPECT_EQ(other.exec("SELECT * FROM DEPT WHERE DEPTNO = 10 FOR UPDATE NOWAIT"), OCI_ERROR);
    EXPECT_EQ(other.errorText(), "ORA-00054: resource busy and acquire with NOWAIT specified");
    ASSERT_EQ(oci().OCITransCommit(scott.svc, scott.err, OCI_DEFAULT), OCI_SUCCESS);
    // After the commit, the other session sees the new row.
    EXPECT_EQ(other.query("SELECT COUNT(*) FROM DEPT")[0][0], "5");
}

TEST_F(ClientTest, ConstraintAndParseErrorsReadAsTheServerWordsThem)
{
    // Employee 7369 already exists, so the primary key refuses the row.
    EXPECT_EQ(scott.exec("INSERT INTO EMP (EMPNO, ENAME) VALUES (7369, 'DUP')"), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-00001: unique constraint (SCOTT.PK_EMP) violated");
    // errorCode gives the number of that same record.
    EXPECT_EQ(scott.errorCode(), 1);

    OCIStmt *st = nullptr;
    const std::string sql = "SELECT EMPNO, ENAMX FROM EMP";
    EXPECT_EQ(scott.exec(sql, &st), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-00904: \"ENAMX\": invalid identifier");
    ub2 offset = 0;
    oci().OCIAttrGet(st, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, scott.err);
    // The offset is the byte index of ENAMX. "SELECT EMPNO, " is 14 bytes long, so the offset is
    // 14.
    EXPECT_EQ(offset, sql.find("ENAMX"));
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

// The offset of an error in the statement text, on the error handle (as clients read it)
// and on the statement handle alike; a statement that succeeds clears it.
TEST_F(ClientTest, ErrorOffsetPointsAtTheOffendingText)
{
    // Each case gives a failing statement, its error number and the text the offset must point at.
    const struct
    {
        const char *sql;
        sb4 code;
        const char *at; // the text the offset points at
    } cases[] = {
        {"SELECT EMPNO, ENAMX FROM EMP", 904, "ENAMX"},
        {"SELECT * FROM EMP WHERE NOSUCHCOL = 1", 904, "NOSUCHCOL"},
        {"UPDATE EMP SET SALX = 1", 904, "SALX"},
        {"SELECT ENAME FROM NOSUCH", 942, "NOSUCH"},
        {"DELETE FROM EMP E WHERE EXISTS (SELECT 1 FROM NOTHERE)", 942, "NOTHERE"},
        {"SELECT ENAME FROM EMP WHERE", 936, ""},
        {"SELECT ENAME FORM EMP", 923, "EMP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string sql = c.sql;
        OCIStmt *st = nullptr;
        EXPECT_EQ(scott.exec(sql, &st), OCI_ERROR);
        EXPECT_EQ(scott.errorCode(), c.code) << scott.errorText();
        // rfind takes the last occurrence of the text. For the incomplete WHERE the expected
        // offset is 27, the statement's length.
        const size_t expected =
            *c.at ? sql.rfind(c.at) : sql.size(); // an empty text: the end of the statement
        ub2 onError = 0, onStatement = 0;
        // The error handle must answer the offset query itself.
        EXPECT_EQ(oci().OCIAttrGet(scott.err, OCI_HTYPE_ERROR, &onError, nullptr,
                                   OCI_ATTR_PARSE_ERROR_OFFSET, scott.err),
                  OCI_SUCCESS);
        oci().OCIAttrGet(st, OCI_HTYPE_STMT, &onStatement, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                         scott.err);
        EXPECT_EQ(onError, expected);
        EXPECT_EQ(onStatement, expected);
        oci().OCIHandleFree(st, OCI_HTYPE_STMT);

        // A successful statement resets the offset on the error handle to 0. after starts at 99,
        // so a read that writes nothing fails the check.
        ASSERT_EQ(scott.exec("SELECT ENAME FROM EMP"), OCI_SUCCESS);
        ub2 after = 99;
        oci().OCIAttrGet(scott.err, OCI_HTYPE_ERROR, &after, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                         scott.err);
        EXPECT_EQ(after, 0);
    }
}

// A session that ends normally commits its open transaction, as the server does at
// log-off; only a client that dies (its handles freed without an end) or a broken
// connection loses the work.
TEST_F(ClientTest, NormalSessionEndCommitsAndOnlyLossRollsBack)
{
    // There are three ways the writing session can end, and each case expects its DEPT row to
    // survive or not.
    enum End { SessionEnd, ProcessDies, ConnectionBreaks };
    const struct
    {
        const char *what;
        End end;
        const char *rowsAfter;
    } cases[] = {
        {"OCISessionEnd", SessionEnd, "1"},
        {"environment freed without an end", ProcessDies, "0"},
        {"connection broken, then ended", ConnectionBreaks, "0"},
    };
    // Each case inserts its own department, 60, 61 and 62, so a row committed by an earlier case
    // is never counted.
    int deptno = 60;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string where = " WHERE DEPTNO = " + std::to_string(deptno);
        {
            // The writer lives only in this scope, so it is gone before the reader logs on.
            OciSession writer;
            ASSERT_EQ(writer.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << writer.errorText();
            ASSERT_EQ(writer.exec("INSERT INTO DEPT VALUES (" + std::to_string(deptno) +
                                  ", 'QA', 'OSAKA')"),
                      OCI_SUCCESS)
                << writer.errorText();
            switch (c.end) {
            case SessionEnd:
                EXPECT_EQ(oci().OCISessionEnd(writer.svc, writer.err, writer.ses, OCI_DEFAULT),
                          OCI_SUCCESS)
                    << writer.errorText();
                break;
            case ProcessDies:
                // The environment is freed without any session end, the state a dying client
                // leaves behind, and env is cleared afterwards.
                oci().OCIHandleFree(writer.env, OCI_HTYPE_ENV);
                writer.env = nullptr;
                break;
            case ConnectionBreaks:
                // Every SCOTT session is broken before the end call, so that call cannot commit
                // the insert.
                oci().breakSessions("SCOTT");
                oci().OCISessionEnd(writer.svc, writer.err, writer.ses, OCI_DEFAULT);
                break;
            }
        }
        OciSession reader;
        ASSERT_EQ(reader.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << reader.errorText();
        // The count shows whether the writer's insert was committed: 1 or 0 depending on the case.
        EXPECT_EQ(reader.query("SELECT COUNT(*) FROM DEPT" + where)[0][0], c.rowsAfter);
        ++deptno;
    }
}

// DBMS_TRANSACTION.LOCAL_TRANSACTION_ID: NULL outside a transaction, one id of the
// server's shape for the whole of one, another for the next, and each session its own.
TEST_F(ClientTest, LocalTransactionIdFollowsTheTransaction)
{
    const std::string ask = "SELECT DBMS_TRANSACTION.LOCAL_TRANSACTION_ID FROM DUAL";
    // Returns the first column of the single row, or "?" when no row came back.
    auto id = [&](OciSession &s, const std::string &sql) {
        const auto rows = s.query(sql);
        EXPECT_EQ(rows.size(), 1u) << s.errorText();
        return rows.empty() ? std::string("?") : rows[0][0];
    };
    OciSession other;
    ASSERT_EQ(other.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << other.errorText();

    // query reads a NULL as <null>.
    EXPECT_EQ(id(scott, ask), "<null>");
    EXPECT_EQ(id(scott, "SELECT ENAME FROM EMP WHERE EMPNO = 7839"), "KING");
    EXPECT_EQ(id(scott, ask), "<null>") << "a query begins no transaction";

    ASSERT_EQ(scott.exec("UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = 7839"), OCI_SUCCESS);
    const std::string first = id(scott, ask);
    // The id is three runs of digits separated by dots.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << first;
    // Qualified with SYS and called with empty parentheses, the function gives the same id.
    EXPECT_EQ(id(scott, "SELECT SYS.DBMS_TRANSACTION.LOCAL_TRANSACTION_ID() FROM DUAL"), first);
    ASSERT_EQ(scott.exec("DELETE FROM BONUS"), OCI_SUCCESS);
    EXPECT_EQ(id(scott, ask), first) << "one transaction, one id";
    EXPECT_EQ(id(other, ask), "<null>") << "another session has none";

    ASSERT_EQ(scott.exec("COMMIT"), OCI_SUCCESS);
    EXPECT_EQ(id(scott, ask), "<null>");
    ASSERT_EQ(scott.exec("UPDATE EMP SET SAL = SAL - 1 WHERE EMPNO = 7839"), OCI_SUCCESS);
    const std::string second = id(scott, ask);
    EXPECT_FALSE(second == "<null>" || second == first) << second;
    // A rollback through OCI ends the transaction just as COMMIT did.
    ASSERT_EQ(oci().OCITransRollback(scott.svc, scott.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(id(scott, ask), "<null>");
}

TEST_F(ClientTest, TruncationAndNullFetchAreReported)
{
    OCIStmt *st = prepare(scott, "SELECT ENAME, COMM FROM EMP WHERE EMPNO = 7499");
    // Three bytes hold only part of the five-letter name.
    char name[3];
    sb2 ind = 0;
    ub2 len = 0, rcode = 0;
    double comm = 0;
    OCIDefine *d1 = nullptr, *d2 = nullptr;
    oci().OCIDefineByPos(st, &d1, scott.err, 1, name, sizeof name, SQLT_CHR, &ind, &len, &rcode,
                         OCI_DEFAULT);
    oci().OCIDefineByPos(st, &d2, scott.err, 2, &comm, sizeof comm, SQLT_FLT, nullptr, nullptr,
                         nullptr, OCI_DEFAULT);
    // Truncation is a warning, ORA-24345, not an error, and the row is still delivered.
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS_WITH_INFO) << scott.errorText();
    EXPECT_EQ(scott.errorCode(), 24345);
    EXPECT_EQ(std::string(name, len), "ALL");
    EXPECT_EQ(ind, 5); // the full length of ALLEN
    // The return code 1406 marks the truncated column itself.
    EXPECT_EQ(rcode, 1406);
    // The other column of the same row arrives whole.
    EXPECT_EQ(comm, 300.0);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);

    // A NULL with no indicator to report it in is an error.
    st = prepare(scott, "SELECT COMM FROM EMP WHERE EMPNO = 7369");
    // No indicator is given for the column, and 7369's commission is NULL.
    oci().OCIDefineByPos(st, &d2, scott.err, 1, &comm, sizeof comm, SQLT_FLT, nullptr, nullptr,
                         nullptr, OCI_DEFAULT);
    EXPECT_EQ(execute(scott, st, 1), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-01405: fetched column value is NULL");
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, StatementTypeIsKnownRightAfterPrepare)
{
    // A leading comment or a parenthesis still reads as a query, and case does not matter. COMMIT
    // has no type of its own.
    const std::pair<const char *, ub2> cases[] = {
        {"/* hint */ SELECT 1 FROM DUAL", OCI_STMT_SELECT},
        {"(SELECT 1 FROM DUAL)", OCI_STMT_SELECT},
        {"insert into t values (1)", OCI_STMT_INSERT},
        {"UPDATE T SET A = 1", OCI_STMT_UPDATE},
        {"DELETE FROM T", OCI_STMT_DELETE},
        {"CREATE TABLE X (A NUMBER)", OCI_STMT_CREATE},
        {"DROP TABLE X", OCI_STMT_DROP},
        {"ALTER SESSION SET X = 1", OCI_STMT_ALTER},
        {"BEGIN NULL; END;", OCI_STMT_BEGIN},
        {"DECLARE X NUMBER; BEGIN NULL; END;", OCI_STMT_DECLARE},
        {"COMMIT", OCI_STMT_UNKNOWN}};
    for (const auto &[sql, type] : cases) {
        OCIStmt *st = prepare(scott, sql);
        // got starts at 99, so a call that writes nothing fails the check.
        ub2 got = 99;
        oci().OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_STMT_TYPE, scott.err);
        EXPECT_EQ(got, type) << sql;
        oci().OCIHandleFree(st, OCI_HTYPE_STMT);
    }
}

TEST_F(ClientTest, ReturningIntoAndRowidWriteBack)
{
    OCIStmt *st = prepare(scott, "INSERT INTO DEPT (DEPTNO, DNAME) VALUES (60, 'OPS') "
                                 "RETURNING \"ROWID\" INTO :\"NEW_ROWID\"");
    // The buffer has room for 18 characters of rowid and a terminator.
    char rowid[19] = {0};
    ub2 len = 0;
    OCIBind *b = nullptr;
    // 12 is the length of the quoted bind name, counting the colon and both quotes. The buffer
    // size of 18 excludes the terminator.
    ASSERT_EQ(oci().OCIBindByName(st, &b, scott.err,
                                  reinterpret_cast<const OraText *>(":\"NEW_ROWID\""), 12, rowid,
                                  18, SQLT_CHR, nullptr, &len, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS)
        << scott.errorText();
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // The returned rowid fills all 18 characters.
    ASSERT_EQ(len, 18);
    // The returned rowid must find the row just inserted.
    const auto rows =
        scott.query("SELECT DNAME FROM DEPT WHERE ROWID = '" + std::string(rowid, 18) + "'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "OPS");
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, BlockWritesOutBindsBack)
{
    // Assignments to a NUMBER and a VARCHAR2 bind, each also read (IN OUT).
    OCIStmt *st = prepare(scott, "BEGIN :N := :N * 6 + 2; NULL; :S := 'x' || UPPER(:S); END;");
    int n = 5;
    char text[12] = "ab";
    // The length going in is 2, so "ab" is read. The write-back sets it to 3.
    ub2 textLen = 2;
    sb2 textInd = 0;
    OCIBind *bn = nullptr, *bs = nullptr;
    ASSERT_EQ(oci().OCIBindByName(st, &bn, scott.err, reinterpret_cast<const OraText *>(":N"), 2,
                                  &n, sizeof n, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                                  OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByName(st, &bs, scott.err, reinterpret_cast<const OraText *>(":S"), 2,
                                  text, sizeof text, SQLT_CHR, &textInd, &textLen, nullptr, 0,
                                  nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // :N reads 5 and gets 5 * 6 + 2 = 32. :S reads ab and gets xAB.
    EXPECT_EQ(n, 32);
    EXPECT_EQ(std::string(text, textLen), "xAB");
    ub2 type = 0;
    oci().OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, scott.err);
    EXPECT_EQ(type, OCI_STMT_BEGIN);
    // The written values go in again on the next execute.
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // 32 * 6 + 2 = 194, and xAB becomes xXAB.
    EXPECT_EQ(n, 194);
    EXPECT_EQ(std::string(text, textLen), "xXAB");
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);

    // SELECT INTO two binds, after a change the same block made; by position a
    // block counts distinct names, and a later statement sees an earlier assignment.
    st = prepare(
        scott, "BEGIN UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = :ID; "
               "SELECT ENAME, SAL INTO :E, :SAL FROM EMP WHERE EMPNO = :ID; :ID := :SAL * 2; END;");
    // Positions follow the first appearance of each distinct name: 1 is :ID, 2 is :E and 3 is
    // :SAL.
    int id = 7839;
    char ename[11] = {0};
    ub2 enameLen = 0;
    double sal = 0;
    OCIBind *b[3] = {};
    ASSERT_EQ(oci().OCIBindByPos(st, &b[0], scott.err, 1, &id, sizeof id, SQLT_INT, nullptr,
                                 nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByPos(st, &b[1], scott.err, 2, ename, sizeof ename, SQLT_CHR, nullptr,
                                 &enameLen, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByPos(st, &b[2], scott.err, 3, &sal, sizeof sal, SQLT_FLT, nullptr,
                                 nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    EXPECT_EQ(std::string(ename, enameLen), "KING");
    // The block's own update raised 5000 to 5001 before its SELECT INTO read the salary.
    EXPECT_EQ(sal, 5001.0);
    // The last assignment overwrites :ID with 5001 * 2 = 10002.
    EXPECT_EQ(id, 10002);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, BlockErrorsUndoTheBlockAndLeaveBindsAlone)
{
    // Each block fails either at run time or at compile time. For every block, the error stack,
    // the untouched bind and the undone updates are checked.
    const std::pair<const char *, const char *> cases[] = {
        {"BEGIN UPDATE DEPT SET LOC = 'GONE'; SELECT DNAME INTO :V FROM DEPT WHERE DEPTNO = 99; "
         "END;",
         "ORA-01403: no data found\nORA-06512: at line 1"},
        {"BEGIN UPDATE DEPT SET LOC = 'GONE'; SELECT DNAME INTO :V FROM DEPT; END;",
         "ORA-01422: exact fetch returns more than requested number of rows\nORA-06512: at line 1"},
        {"BEGIN SELECT DNAME, LOC INTO :V FROM DEPT WHERE DEPTNO = 10; END;",
         "ORA-06550: line 1, column 30:\nPL/SQL: ORA-00947: not enough values\n"
         "ORA-06550: line 1, column 7:\nPL/SQL: SQL Statement ignored"},
        {"BEGIN SELECT DNAME INTO :V, :W FROM DEPT WHERE DEPTNO = 10; END;",
         "ORA-06550: line 1, column 29:\nPL/SQL: ORA-00913: too many values\n"
         "ORA-06550: line 1, column 7:\nPL/SQL: SQL Statement ignored"},
        {"BEGIN :V := NOSUCH; END;",
         "ORA-06550: line 1, column 13:\nPLS-00201: identifier 'NOSUCH' must be declared\n"
         "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
        {"BEGIN OPEN :V FOR UPDATE DEPT SET LOC = 'X'; END;",
         "ORA-06550: line 1, column 19:\nPLS-00103: Encountered the symbol \"UPDATE\" when "
         "expecting one of the following:\n\n   select with"},
    };
    for (const auto &[sql, error] : cases) {
        OCIStmt *st = prepare(scott, sql);
        // v holds a known 9-character value going in, so any write to it would show.
        char v[20] = "unchanged", w[20] = "";
        ub2 vLen = 9, wLen = 0;
        bindText(st, ":V", v, sizeof v, &vLen);
        // :W is bound only where the statement has it, because binding an absent name is refused.
        if (std::strstr(sql, ":W"))
            bindText(st, ":W", w, sizeof w, &wLen);
        EXPECT_EQ(execute(scott, st, 1), OCI_ERROR) << sql;
        EXPECT_EQ(scott.errorText(), error) << sql;
        EXPECT_EQ(std::string(v, vLen), "unchanged") << sql;
        oci().OCIHandleFree(st, OCI_HTYPE_STMT);
    }
    // No block's UPDATE survives the block's failure.
    EXPECT_EQ(scott.query("SELECT COUNT(*) FROM DEPT WHERE LOC = 'GONE'")[0][0], "0");
}

// Every bind of a block is an IN OUT host variable, whatever its external type.
TEST_F(ClientTest, PlsqlBlockWritesEveryTypeOfOutBind)
{
    ASSERT_EQ(scott.exec("CREATE TABLE DOCS (ID NUMBER, BODY CLOB)"), OCI_SUCCESS)
        << scott.errorText();
    ASSERT_EQ(scott.exec("INSERT INTO DOCS VALUES (1, 'clob text')"), OCI_SUCCESS);
    OCIStmt *st =
        prepare(scott, "DECLARE n NUMBER := :N; BEGIN\n"
                       "  :N := n * 2; :F := 1 / 4; :S := 'v' || n;\n"
                       "  :D := TO_DATE('2003-04-05 06:07:08', 'YYYY-MM-DD HH24:MI:SS');\n"
                       "  :R := HEXTORAW('0AFF'); :Z := NULL;\n"
                       "  SELECT BODY INTO :L FROM DOCS WHERE ID = 1;\n"
                       "  OPEN :C FOR SELECT ENAME FROM EMP WHERE SAL > :N * 100 ORDER BY 1;\n"
                       "END;");
    // Starting values: 21 goes in through :N, :D goes in as NULL, and z holds a value that :Z must
    // replace with NULL.
    int n = 21;
    double f = 0;
    char s[10] = "", z[4] = "x";
    unsigned char d[7] = {}, r[4] = {};
    ub2 sLen = 0, rLen = 0, zLen = 1;
    sb2 zInd = 0, dInd = -1; // :D goes in as NULL
    OCILobLocator *lob = nullptr;
    OCIStmt *cursor = nullptr;
    // The LOB locator and the cursor handle are allocated beforehand, and the binds pass their
    // addresses.
    oci().OCIDescriptorAlloc(scott.env, reinterpret_cast<void **>(&lob), OCI_DTYPE_LOB, 0, nullptr);
    oci().OCIHandleAlloc(scott.env, reinterpret_cast<void **>(&cursor), OCI_HTYPE_STMT, 0, nullptr);
    struct Bind
    {
        const char *name;
        void *value;
        sb4 size;
        ub2 type;
        sb2 *ind;
        ub2 *len;
    };
    // :C has size 0 because a SQLT_RSET bind passes the statement handle's address.
    const Bind binds[] = {
        {":N", &n, sizeof n, SQLT_INT, nullptr, nullptr},
        {":F", &f, sizeof f, SQLT_FLT, nullptr, nullptr},
        {":S", s, sizeof s, SQLT_CHR, nullptr, &sLen},
        {":D", d, sizeof d, SQLT_DAT, &dInd, nullptr},
        {":R", r, sizeof r, SQLT_BIN, nullptr, &rLen},
        {":Z", z, sizeof z, SQLT_CHR, &zInd, &zLen},
        {":L", &lob, sizeof lob, SQLT_CLOB, nullptr, nullptr},
        {":C", &cursor, 0, SQLT_RSET, nullptr, nullptr},
    };
    for (const Bind &b : binds) {
        OCIBind *h = nullptr;
        ASSERT_EQ(oci().OCIBindByName(st, &h, scott.err, reinterpret_cast<const OraText *>(b.name),
                                      sb4(std::strlen(b.name)), b.value, b.size, b.type, b.ind,
                                      b.len, nullptr, 0, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS)
            << b.name;
    }
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // The local n keeps its value of 21, so :N becomes 42 and :S becomes v21.
    EXPECT_EQ(n, 42);
    EXPECT_EQ(f, 0.25);
    EXPECT_EQ(std::string(s, sLen), "v21");
    // The NULL that went in comes back as a value, with indicator 0.
    EXPECT_EQ(dInd, 0);
    EXPECT_EQ(std::vector<int>(d, d + 7), (std::vector<int>{120, 103, 4, 5, 7, 8, 9}));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(r), rLen), "\x0a\xff");
    // :Z := NULL writes an indicator of -1 into zInd.
    EXPECT_EQ(zInd, -1);
    ub4 length = 0;
    ASSERT_EQ(oci().OCILobGetLength(scott.svc, scott.err, lob, &length), OCI_SUCCESS)
        << scott.errorText();
    // The CLOB's text, "clob text", is 9 characters long.
    EXPECT_EQ(length, 9u);
    // The cursor was opened with the value :N had when it opened (42 * 100).
    OCIDefine *def = nullptr;
    char ename[12] = "";
    ub2 enameLen = 0;
    ASSERT_EQ(oci().OCIDefineByPos(cursor, &def, scott.err, 1, ename, sizeof ename, SQLT_CHR,
                                   nullptr, &enameLen, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    std::vector<std::string> names;
    // Rows are read one at a time until the fetch stops succeeding.
    while (oci().OCIStmtFetch(cursor, scott.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT) == OCI_SUCCESS)
        names.push_back(std::string(ename, enameLen));
    // Only one row passes SAL > 4200.
    EXPECT_EQ(names, (std::vector<std::string>{"KING"}));
    oci().OCIHandleFree(cursor, OCI_HTYPE_STMT);
    oci().OCIDescriptorFree(lob, OCI_DTYPE_LOB);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

// One prepared block executed 1,000 times with new values each time, then
// DBMS_OUTPUT read back the way a client does: GET_LINE until status 1.
TEST_F(ClientTest, PlsqlBlockRunsRepeatedlyAndOutputIsReadBack)
{
    // The buffer is enabled before the loop, so the PUT_LINE calls made during it are kept.
    ASSERT_EQ(scott.exec("BEGIN DBMS_OUTPUT.ENABLE(100000); END;"), OCI_SUCCESS)
        << scott.errorText();
    OCIStmt *st = prepare(scott, "DECLARE total NUMBER := 0; BEGIN\n"
                                 "  FOR i IN 1 .. :K LOOP total := total + i; END LOOP;\n"
                                 "  :T := total;\n"
                                 "  IF MOD(:K, 100) = 0 THEN DBMS_OUTPUT.PUT_LINE('k=' || :K || "
                                 "' total=' || total); END IF;\nEND;");
    // k is bound by address, so each execute reads its current value. The loop counter is the bind
    // itself.
    int k = 0, t = 0;
    OCIBind *bk = nullptr, *bt = nullptr;
    ASSERT_EQ(oci().OCIBindByName(st, &bk, scott.err, reinterpret_cast<const OraText *>(":K"), 2,
                                  &k, sizeof k, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                                  OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByName(st, &bt, scott.err, reinterpret_cast<const OraText *>(":T"), 2,
                                  &t, sizeof t, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                                  OCI_DEFAULT),
              OCI_SUCCESS);
    int wrong = 0;
    for (k = 1; k <= 1000; ++k) {
        ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
        // Each run must return the triangular number k(k + 1)/2, for example 5050 for k = 100.
        if (t != k * (k + 1) / 2)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);

    // GET_LINE sets status 0 while it returns a line, and 1 once the buffer is empty.
    OCIStmt *get = prepare(scott, "BEGIN DBMS_OUTPUT.GET_LINE(:LINE, :STATUS); END;");
    char line[100] = "";
    ub2 lineLen = 0;
    sb2 lineInd = 0;
    int status = -1;
    OCIBind *bl = nullptr, *bs = nullptr;
    ASSERT_EQ(oci().OCIBindByName(get, &bl, scott.err, reinterpret_cast<const OraText *>(":LINE"),
                                  5, line, sizeof line, SQLT_CHR, &lineInd, &lineLen, nullptr, 0,
                                  nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByName(get, &bs, scott.err, reinterpret_cast<const OraText *>(":STATUS"),
                                  7, &status, sizeof status, SQLT_INT, nullptr, nullptr, nullptr, 0,
                                  nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    std::vector<std::string> lines;
    // guard caps the loop at 100 calls in case the status never turns to 1.
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_EQ(execute(scott, get, 1), OCI_SUCCESS) << scott.errorText();
        if (status != 0)
            break;
        lines.push_back(std::string(line, lineLen));
    }
    EXPECT_EQ(status, 1);
    // With status 1, the line comes back NULL.
    EXPECT_EQ(lineInd, -1);
    // Only k = 100, 200 and so on up to 1000 put a line, ten in all.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "k=100 total=5050");
    // 1000 * 1001 / 2 = 500500.
    EXPECT_EQ(lines.back(), "k=1000 total=500500");
    oci().OCIHandleFree(get, OCI_HTYPE_STMT);
}

// An unhandled error reaches the client as one record: the error, then the line.
TEST_F(ClientTest, PlsqlErrorRecordCarriesTheLine)
{
    OCIStmt *st =
        prepare(scott, "BEGIN\n  UPDATE EMP SET SAL = 0;\n  RAISE_APPLICATION_ERROR(-20042, "
                       "'Payroll closed');\nEND;");
    EXPECT_EQ(execute(scott, st, 1), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-20042: Payroll closed\nORA-06512: at line 3");
    sb4 code = 0;
    OraText buf[200];
    // Record 1 carries the application error's own number, 20042.
    oci().OCIErrorGet(scott.err, 1, nullptr, &code, buf, sizeof buf, OCI_HTYPE_ERROR);
    EXPECT_EQ(code, 20042);
    // The block's update of every salary is undone.
    EXPECT_EQ(scott.query("SELECT COUNT(*) FROM EMP WHERE SAL = 0")[0][0], "0");
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, RefCursorBindIsFetchedInArrays)
{
    OCIStmt *block =
        prepare(scott, "BEGIN OPEN :C FOR SELECT EMPNO, ENAME FROM EMP WHERE DEPTNO = :D "
                       "ORDER BY EMPNO; END;");
    // The handle is allocated but never prepared. Each execute of the block gives it the cursor
    // the block opens.
    OCIStmt *cursor = nullptr;
    ASSERT_EQ(oci().OCIHandleAlloc(scott.env, reinterpret_cast<void **>(&cursor), OCI_HTYPE_STMT, 0,
                                   nullptr),
              OCI_SUCCESS);
    int dept = 30;
    OCIBind *bc = nullptr, *bd = nullptr;
    ASSERT_EQ(oci().OCIBindByName(block, &bc, scott.err, reinterpret_cast<const OraText *>(":C"), 2,
                                  &cursor, 0, SQLT_RSET, nullptr, nullptr, nullptr, 0, nullptr,
                                  OCI_DEFAULT),
              OCI_SUCCESS)
        << scott.errorText();
    ASSERT_EQ(oci().OCIBindByName(block, &bd, scott.err, reinterpret_cast<const OraText *>(":D"), 2,
                                  &dept, sizeof dept, SQLT_INT, nullptr, nullptr, nullptr, 0,
                                  nullptr, OCI_DEFAULT),
              OCI_SUCCESS);

    // The same handle takes the cursor of each execute: department 30 has 6 rows, 10 has 3.
    for (const auto &[d, expected] :
         {std::pair<int, std::vector<int>>{30, {7499, 7521, 7654, 7698, 7844, 7900}},
          std::pair<int, std::vector<int>>{10, {7782, 7839, 7934}}}) {
        // The department changes before each execute, and the bound address passes the new value.
        dept = d;
        ASSERT_EQ(execute(scott, block, 1), OCI_SUCCESS) << scott.errorText();
        ub2 type = 0;
        ub4 count = 0;
        oci().OCIAttrGet(cursor, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, scott.err);
        // The opened cursor reports its type and its two columns before any fetch.
        oci().OCIAttrGet(cursor, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, scott.err);
        EXPECT_EQ(type, OCI_STMT_SELECT);
        ASSERT_EQ(count, 2u);
        OCIParam *param = nullptr;
        // Position 2 is ENAME, reported as SQLT_CHR.
        ASSERT_EQ(oci().OCIParamGet(cursor, OCI_HTYPE_STMT, scott.err,
                                    reinterpret_cast<void **>(&param), 2),
                  OCI_SUCCESS);
        OraText *name = nullptr;
        ub4 nameLen = 0;
        ub2 dataType = 0;
        oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, scott.err);
        oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &dataType, nullptr, OCI_ATTR_DATA_TYPE, scott.err);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(name), nameLen), "ENAME");
        EXPECT_EQ(dataType, SQLT_CHR);

        // With arrays of 4, department 30's six rows arrive as 4 and then 2, and department 10's
        // three arrive in one short batch.
        int empno[4];
        char ename[4][11];
        ub2 len[4];
        OCIDefine *d1 = nullptr, *d2 = nullptr;
        oci().OCIDefineByPos(cursor, &d1, scott.err, 1, empno, sizeof(int), SQLT_INT, nullptr,
                             nullptr, nullptr, OCI_DEFAULT);
        oci().OCIDefineByPos(cursor, &d2, scott.err, 2, ename, 11, SQLT_CHR, nullptr, len, nullptr,
                             OCI_DEFAULT);
        std::vector<int> got;
        sword rc = OCI_SUCCESS;
        while (rc == OCI_SUCCESS) {
            // The short last batch returns OCI_NO_DATA, and its rows are still counted in
            // OCI_ATTR_ROWS_FETCHED.
            rc = oci().OCIStmtFetch(cursor, scott.err, 4, OCI_FETCH_NEXT, OCI_DEFAULT);
            ASSERT_TRUE(rc == OCI_SUCCESS || rc == OCI_NO_DATA) << scott.errorText();
            ub4 fetched = 0;
            oci().OCIAttrGet(cursor, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED,
                             scott.err);
            got.insert(got.end(), empno, empno + fetched);
            // In department 10's batch, slot 1 holds employee 7839.
            if (d == 10 && fetched > 1) {
                EXPECT_EQ(std::string(ename[1], len[1]), "KING");
            }
        }
        EXPECT_EQ(got, expected);
        // The row count is the cursor's total over all batches.
        oci().OCIAttrGet(cursor, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, scott.err);
        EXPECT_EQ(count, expected.size());
    }

    // A block that only opens a cursor holds no lock: another session writes meanwhile.
    ASSERT_EQ(execute(scott, block, 1), OCI_SUCCESS) << scott.errorText();
    OciSession other;
    ASSERT_EQ(other.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << other.errorText();
    EXPECT_EQ(other.exec("UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 40"), OCI_SUCCESS)
        << other.errorText();
    // The other session's change is rolled back so that DEPT stays as it was.
    other.exec("ROLLBACK");

    // A scalar into a cursor bind, and a cursor into a scalar bind, are refused.
    OCIStmt *wrong = prepare(scott, "BEGIN :C := 1; END;");
    // A number assigned to a cursor bind is refused at execute.
    ASSERT_EQ(oci().OCIBindByName(wrong, &bc, scott.err, reinterpret_cast<const OraText *>(":C"), 2,
                                  &cursor, 0, SQLT_RSET, nullptr, nullptr, nullptr, 0, nullptr,
                                  OCI_DEFAULT),
              OCI_SUCCESS);
    EXPECT_EQ(execute(scott, wrong, 1), OCI_ERROR);
    EXPECT_EQ(scott.errorText(),
              "ORA-00932: inconsistent datatypes: expected REF CURSOR got NUMBER");
    oci().OCIHandleFree(wrong, OCI_HTYPE_STMT);
    wrong = prepare(scott, "BEGIN OPEN :C FOR SELECT * FROM DUAL; END;");
    char text[8];
    // A text bind used by OPEN ... FOR is refused, the other way round.
    bindText(wrong, ":C", text, sizeof text);
    EXPECT_EQ(execute(scott, wrong, 1), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-00932: inconsistent datatypes: expected CHAR got REF CURSOR");
    oci().OCIHandleFree(wrong, OCI_HTYPE_STMT);

    oci().OCIHandleFree(cursor, OCI_HTYPE_STMT);
    oci().OCIHandleFree(block, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, ClobLocatorReadsAndWrites)
{
    ASSERT_EQ(scott.exec("CREATE TABLE DOCS (ID NUMBER, C CLOB)"), OCI_SUCCESS)
        << scott.errorText();
    // One row holds an empty CLOB and the other holds NULL.
    ASSERT_EQ(scott.exec("INSERT INTO DOCS VALUES (1, EMPTY_CLOB())"), OCI_SUCCESS)
        << scott.errorText();
    ASSERT_EQ(scott.exec("INSERT INTO DOCS VALUES (2, NULL)"), OCI_SUCCESS) << scott.errorText();
    OCIStmt *st = prepare(scott, "SELECT C FROM DOCS ORDER BY ID");
    OCILobLocator *locs[2] = {nullptr, nullptr};
    for (auto &l : locs)
        oci().OCIDescriptorAlloc(scott.env, reinterpret_cast<void **>(&l), OCI_DTYPE_LOB, 0,
                                 nullptr);
    sb2 ind[2] = {0, 0};
    OCIDefine *d = nullptr;
    // The two locators are fetched as an array with pointer-sized elements.
    oci().OCIDefineByPos(st, &d, scott.err, 1, locs, sizeof(void *), SQLT_CLOB, ind, nullptr,
                         nullptr, OCI_DEFAULT);
    // Both rows come back in one execute.
    ASSERT_EQ(execute(scott, st, 2), OCI_SUCCESS) << scott.errorText();
    boolean init = 0;
    oci().OCILobLocatorIsInit(scott.env, scott.err, locs[1], &init);
    // The NULL row leaves its locator uninitialised and its indicator at -1.
    EXPECT_FALSE(init);
    EXPECT_EQ(ind[1], -1);
    oci().OCILobLocatorIsInit(scott.env, scott.err, locs[0], &init);
    ASSERT_TRUE(init);
    ub4 length = 99;
    ASSERT_EQ(oci().OCILobGetLength(scott.svc, scott.err, locs[0], &length), OCI_SUCCESS)
        << scott.errorText();
    // An empty CLOB has length 0; it is not NULL.
    EXPECT_EQ(length, 0u);
    std::string text = "日本語のテキスト";
    // The amount goes in as text.size(), the byte count of the UTF-8 text. After the write it
    // holds characters.
    ub4 amount = ub4(text.size());
    // LOB offsets count from 1.
    ASSERT_EQ(oci().OCILobWrite(scott.svc, scott.err, locs[0], &amount, 1, text.data(),
                                ub4(text.size()), OCI_ONE_PIECE, nullptr, nullptr, 0,
                                SQLCS_IMPLICIT),
              OCI_SUCCESS)
        << scott.errorText();
    EXPECT_EQ(amount, 8u); // characters
    oci().OCILobGetLength(scott.svc, scott.err, locs[0], &length);
    EXPECT_EQ(length, 8u);
    char buf[100];
    amount = 3;
    // Reading 3 characters from offset 2 gives the second to fourth characters.
    ASSERT_EQ(oci().OCILobRead(scott.svc, scott.err, locs[0], &amount, 2, buf, sizeof buf, nullptr,
                               nullptr, 0, SQLCS_IMPLICIT),
              OCI_SUCCESS);
    EXPECT_EQ(std::string(buf, amount), "本語の");
    // The trim leaves 2 characters.
    ASSERT_EQ(oci().OCILobTrim(scott.svc, scott.err, locs[0], 2), OCI_SUCCESS);
    oci().OCILobGetLength(scott.svc, scott.err, locs[0], &length);
    EXPECT_EQ(length, 2u);
    for (auto &l : locs)
        oci().OCIDescriptorFree(l, OCI_DTYPE_LOB);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);
}

TEST_F(ClientTest, MegabyteStatementText)
{
    // 500 select items, each followed by a 2 kB comment: over 1 MB of text.
    const std::string comment = "-- " + std::string(2000, 'c') + "\n";
    std::string sql = "SELECT\n";
    for (int i = 1; i <= 500; ++i)
        sql += (i > 1 ? ", " : "") + std::to_string(i) + " C" + std::to_string(i) + " " + comment;
    sql += "FROM DUAL";
    ASSERT_GT(sql.size(), 1000000u);
    const auto rows = scott.query(sql);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 500u);
    // The last select item is number 500.
    EXPECT_EQ(rows[0][499], "500");
}

TEST_F(ClientTest, JournalFaultInjectionAndBrokenSessions)
{
    // The journal is switched on and cleared, so its last entry belongs to this query.
    oci().journalEnable(1);
    oci().journalClear();
    OCIStmt *st = prepare(scott, "SELECT DNAME FROM DEPT WHERE DEPTNO = :D");
    char dept[] = "20";
    bindText(st, ":D", dept, 2);
    char out[20];
    OCIDefine *d = nullptr;
    // SQLT_STR terminates the value, so it compares as a C string.
    oci().OCIDefineByPos(st, &d, scott.err, 1, out, sizeof out, SQLT_STR, nullptr, nullptr, nullptr,
                         OCI_DEFAULT);
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    EXPECT_STREQ(out, "RESEARCH");
    ASSERT_GE(oci().journalCount(), 1);
    const std::string entry = oci().journalEntry(oci().journalCount() - 1);
    EXPECT_NE(entry.find("SELECT DNAME FROM DEPT WHERE DEPTNO = :D"), std::string::npos) << entry;
    // Each bind follows the statement text as :NAME=value.
    EXPECT_NE(entry.find(":D=20"), std::string::npos) << entry;
    oci().journalEnable(0);
    oci().OCIHandleFree(st, OCI_HTYPE_STMT);

    // The pattern matches regardless of the statement's case, and code 1555 fails only the next
    // matching statement.
    oci().injectFault("from emp", 1555);
    EXPECT_EQ(scott.exec("SELECT * FROM EMP"), OCI_ERROR);
    EXPECT_EQ(scott.errorCode(), 1555);
    EXPECT_EQ(scott.query("SELECT COUNT(*) FROM EMP")[0][0], "14"); // only the next one fails

    // The first statement after the break gets 3113, and each later one gets 3114.
    oci().breakSessions("SCOTT");
    EXPECT_EQ(scott.exec("SELECT * FROM DUAL"), OCI_ERROR);
    EXPECT_EQ(scott.errorCode(), 3113);
    EXPECT_EQ(scott.exec("SELECT * FROM DUAL"), OCI_ERROR);
    EXPECT_EQ(scott.errorCode(), 3114);
}

// The statements of the journal that record a fired fault rule.
std::vector<std::string> journalFaults()
{
    // Journal lines for fired faults start with FAULT, then the error and the statement.
    std::vector<std::string> out;
    for (const QString &t : testkit::journalTexts())
        if (t.startsWith(QLatin1String("FAULT ")))
            out.push_back(t.toStdString());
    return out;
}

// Rules take the form pattern=code and are joined by ;;. @N picks the N-th matching statement and
// !fetch fails at the first fetch. Each rule fires once.
TEST(FaultRules, StatementsFailAsTheRulesSay)
{
    const std::string busy = "ORA-00054: resource busy and acquire with NOWAIT specified";
    const std::string cancel = "ORA-01013: user requested cancel of current operation";
    const std::string missing = "ORA-00942: table or view does not exist";
    const std::string invalid = "ORA-01722: invalid number";
    // For each case: the rule text, the rules reported as malformed, each statement with its
    // outcome, and the journal's fault lines.
    struct Case
    {
        const char *name;
        const char *rules;
        std::vector<std::string> malformed;
        std::vector<std::pair<std::string, std::string>> steps; // statement, outcome
        std::vector<std::string> faults;                        // journal lines
    };
    // In the N-th match case, EMP queries 1 and 2 pass and the SAL query is match 3. With !fetch
    // the UPDATE is no query, so the LOC query is match 2. A pattern holding = splits at its last
    // =, and spaces around a rule are dropped, as for SALGRADE. A block's own text is match 1, so
    // @3 hits its second UPDATE, whose quoted semicolon does not split it.
    const std::vector<Case> cases = {
        {"the first match at execute, once",
         "from emp=942",
         {},
         {{"SELECT * FROM DEPT", "ok"},
          {"select ename from emp", "execute " + missing},
          {"SELECT ENAME FROM EMP", "ok"}},
         {"FAULT ORA-00942 for: select ename from emp"}},
        {"the N-th match",
         "FROM EMP=1013@3",
         {},
         {{"SELECT ENAME FROM EMP", "ok"},
          {"SELECT * FROM DEPT", "ok"},
          {"SELECT EMPNO FROM EMP", "ok"},
          {"SELECT SAL FROM EMP", "execute " + cancel},
          {"SELECT SAL FROM EMP", "ok"}},
         {"FAULT ORA-01013 for: SELECT SAL FROM EMP"}},
        {"at the first fetch, counting queries only",
         "DEPT=1722@2!fetch",
         {},
         {{"UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10", "ok"},
          {"SELECT DNAME FROM DEPT", "ok"},
          {"SELECT LOC FROM DEPT", "fetch " + invalid},
          {"SELECT LOC FROM DEPT", "ok"}},
         {"FAULT ORA-01722 for: SELECT LOC FROM DEPT"}},
        {"two rules at once",
         "FROM DEPT=1013;;FROM EMP=942@2",
         {},
         {{"SELECT * FROM EMP", "ok"},
          {"SELECT * FROM DEPT", "execute " + cancel},
          {"SELECT * FROM DEPT", "ok"},
          {"SELECT * FROM EMP", "execute " + missing}},
         {"FAULT ORA-01013 for: SELECT * FROM DEPT", "FAULT ORA-00942 for: SELECT * FROM EMP"}},
        {"a pattern holding =",
         "WHERE DEPTNO = 20=1722",
         {},
         {{"SELECT * FROM EMP WHERE DEPTNO = 10", "ok"},
          {"SELECT * FROM EMP WHERE DEPTNO = 20", "execute " + invalid}},
         {"FAULT ORA-01722 for: SELECT * FROM EMP WHERE DEPTNO = 20"}},
        {"malformed rules ignored, the good one kept",
         "FROM EMP;;FROM DEPT=x;;FROM EMP=0;;=942;;FROM DUAL=54@0;;FROM BONUS=942@;;"
         "FROM EMP=123456;; FROM SALGRADE=54 ;;",
         {"FROM EMP", "FROM DEPT=x", "FROM EMP=0", "=942", "FROM DUAL=54@0", "FROM BONUS=942@",
          "FROM EMP=123456"},
         {{"SELECT * FROM EMP", "ok"},
          {"SELECT * FROM DEPT", "ok"},
          {"SELECT * FROM DUAL", "ok"},
          {"SELECT * FROM BONUS", "ok"},
          {"SELECT * FROM SALGRADE", "execute " + busy}},
         {"FAULT ORA-00054 for: SELECT * FROM SALGRADE"}},
        {"ORA-03113 loses the connection",
         "FROM EMP=3113",
         {},
         {{"SELECT * FROM DEPT", "ok"},
          {"SELECT * FROM EMP", "execute ORA-03113: end-of-file on communication channel"},
          {"SELECT * FROM DUAL", "execute ORA-03114: not connected to ORACLE"}},
         {"FAULT ORA-03113 for: SELECT * FROM EMP"}},
        {"statements inside a block counted",
         "UPDATE EMP=1722@3",
         {},
         {{"BEGIN UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = 7369; "
           "UPDATE EMP SET JOB = 'A;B' WHERE EMPNO = 7499; END;",
           "execute " + invalid + "\nORA-06512: at line 1"},
          {"UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = 7369", "ok"}},
         {"FAULT ORA-01722 for: UPDATE EMP SET JOB = 'A;B' WHERE EMPNO = 7499"}},
    };
    oci().journalEnable(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testkit::FreshDatabase db;
        OciSession scott;
        ASSERT_EQ(scott.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << scott.errorText();
        // stderr is captured while the rules are set. It gets one line per malformed rule, ending
        // in ": " and the rule.
        testing::internal::CaptureStderr();
        // setFaults returns the number of malformed rules.
        const int malformed = oci().setFaults(c.rules);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(malformed, int(c.malformed.size()));
        EXPECT_EQ(QString::fromStdString(messages).count(QLatin1Char('\n')),
                  int(c.malformed.size()))
            << messages;
        for (const std::string &rule : c.malformed)
            EXPECT_NE(messages.find(": " + rule + "\n"), std::string::npos) << rule << "\n"
                                                                            << messages;
        // The journal is cleared after the rules are set, so only the faults fired by the steps
        // remain.
        oci().journalClear();
        for (const auto &[sql, outcome] : c.steps)
            EXPECT_EQ(testkit::statementOutcome(scott, sql), outcome) << sql;
        EXPECT_EQ(journalFaults(), c.faults);
        // The rules are cleared before the next case.
        oci().setFaults("");
    }
    oci().journalEnable(0);
}

TEST_F(ClientTest, FetchRulesReachSelectIntoAndOpenedCursors)
{
    ASSERT_EQ(oci().setFaults("FROM DEPT=1013!fetch;;FROM EMP=1722!fetch"), 0);
    // The destructor clears the rules even when an ASSERT ends the test early.
    struct ClearFaults
    {
        ~ClearFaults() { oci().setFaults(""); }
    } clearFaults;
    oci().journalEnable(1);
    oci().journalClear();

    // SELECT INTO fetches within the block's call.
    OCIStmt *into = prepare(scott, "BEGIN SELECT DNAME INTO :V FROM DEPT WHERE DEPTNO = 10; END;");
    char v[20] = "";
    ub2 vLen = 0;
    bindText(into, ":V", v, sizeof v, &vLen);
    // The SELECT INTO fetches inside the block's execute, so the fetch rule fails the execute.
    EXPECT_EQ(execute(scott, into, 1), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-01013: user requested cancel of current operation");
    oci().OCIHandleFree(into, OCI_HTYPE_STMT);

    // An opened cursor fails at its first fetch, not when the block opens it.
    OCIStmt *block = prepare(scott, "BEGIN OPEN :C FOR SELECT EMPNO FROM EMP; END;");
    OCIStmt *cursor = nullptr;
    oci().OCIHandleAlloc(scott.env, reinterpret_cast<void **>(&cursor), OCI_HTYPE_STMT, 0, nullptr);
    OCIBind *bc = nullptr;
    ASSERT_EQ(oci().OCIBindByName(block, &bc, scott.err, reinterpret_cast<const OraText *>(":C"), 2,
                                  &cursor, 0, SQLT_RSET, nullptr, nullptr, nullptr, 0, nullptr,
                                  OCI_DEFAULT),
              OCI_SUCCESS);
    // Opening the cursor is not a fetch, so the block succeeds.
    ASSERT_EQ(execute(scott, block, 1), OCI_SUCCESS) << scott.errorText();
    EXPECT_EQ(oci().OCIStmtFetch(cursor, scott.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(scott.errorText(), "ORA-01722: invalid number");
    oci().OCIHandleFree(cursor, OCI_HTYPE_STMT);
    oci().OCIHandleFree(block, OCI_HTYPE_STMT);
    oci().journalEnable(0);
    EXPECT_EQ(journalFaults(),
              (std::vector<std::string>{
                  "FAULT ORA-01013 for: SELECT DNAME INTO :V FROM DEPT WHERE DEPTNO = 10",
                  "FAULT ORA-01722 for: SELECT EMPNO FROM EMP"}));
}

TEST(FaultRules, ClearedByEmptyRules)
{
    testkit::FreshDatabase db;
    OciSession scott;
    ASSERT_EQ(scott.logon("TESTDB", "SCOTT", "TIGER"), OCI_SUCCESS) << scott.errorText();
    ASSERT_EQ(oci().setFaults("FROM EMP=942;;FROM DEPT=942!fetch"), 0);
    // An empty rule string clears every rule and reports no malformed rule.
    ASSERT_EQ(oci().setFaults(""), 0);
    EXPECT_EQ(testkit::statementOutcome(scott, "SELECT * FROM EMP"), "ok");
    EXPECT_EQ(testkit::statementOutcome(scott, "SELECT * FROM DEPT"), "ok");
}

TEST(FaultRules, ReadFromTheEnvironmentWhenTheLibraryLoads)
{
    testkit::FreshDatabase db;
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("journal.txt"));
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reads the rules when its library loads. The second DEPT query fails, and FROM EMP
    // has no code, so it is malformed.
    env.insert(QStringLiteral("VXSIM_FAULTS"), QStringLiteral("FROM DEPT=942@2;;FROM EMP"));
    env.insert(QStringLiteral("VXSIM_JOURNAL"), journal);
    probe.setProcessEnvironment(env);
    // faultprobe is started from the test binary's own directory.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/faultprobe"),
                {db.alias(), QStringLiteral("SCOTT"), QStringLiteral("TIGER"),
                 QStringLiteral("SELECT * FROM DEPT"), QStringLiteral("SELECT * FROM DEPT"),
                 QStringLiteral("SELECT * FROM EMP"), QStringLiteral("SELECT * FROM DEPT")});
    // The probe gets 30 seconds to finish.
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();
    // The output has one outcome line per statement, in order, and only the second DEPT statement
    // fails.
    EXPECT_EQ(probe.readAllStandardOutput().toStdString(),
              "ok\nexecute ORA-00942: table or view does not exist\nok\nok\n");
    // The malformed rule: reported once, not at every statement.
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(": FROM EMP\n"))) << err.toStdString();
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The journal file records the fired fault as a sql= entry.
    EXPECT_TRUE(QString::fromUtf8(f.readAll())
                    .contains(QLatin1String(" sql=FAULT ORA-00942 for: SELECT * FROM DEPT\n")));
}

TEST_F(ClientTest, StatementOutlivingItsSessionFailsCleanly)
{
    OCIStmt *st = prepare(scott, "SELECT ENAME FROM EMP");
    char name[11];
    OCIDefine *d = nullptr;
    oci().OCIDefineByPos(st, &d, scott.err, 1, name, sizeof name, SQLT_STR, nullptr, nullptr,
                         nullptr, OCI_DEFAULT);
    ASSERT_EQ(execute(scott, st, 1), OCI_SUCCESS) << scott.errorText();
    // The session ends while the statement still has rows left to fetch.
    ASSERT_EQ(oci().OCISessionEnd(scott.svc, scott.err, scott.ses, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(oci().OCIStmtFetch(st, scott.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
    // The fetch then fails as not connected, with 3114.
    EXPECT_EQ(scott.errorCode(), 3114);
    // Both handles can still be freed afterwards.
    EXPECT_EQ(oci().OCIHandleFree(scott.ses, OCI_HTYPE_SESSION), OCI_SUCCESS);
    EXPECT_EQ(oci().OCIHandleFree(st, OCI_HTYPE_STMT), OCI_SUCCESS);
}

TEST_F(ClientTest, TwoSessionsOnTwoThreads)
{
    OciSession other;
    ASSERT_EQ(other.logon("TESTDB", "SYSTEM", "MANAGER"), OCI_SUCCESS) << other.errorText();
    std::vector<std::string> a, b;
    // Each thread uses its own session and appends only to its own vector.
    std::thread t1([&] {
        for (int i = 0; i < 200; ++i)
            a.push_back(scott.query("SELECT COUNT(*) FROM EMP")[0][0]);
    });
    std::thread t2([&] {
        for (int i = 0; i < 200; ++i)
            b.push_back(other.query("SELECT COUNT(*) FROM SCOTT.DEPT")[0][0]);
    });
    t1.join();
    t2.join();
    // All 200 answers on each thread must be right.
    EXPECT_EQ(std::count(a.begin(), a.end(), "14"), 200);
    EXPECT_EQ(std::count(b.begin(), b.end(), "4"), 200);
}

TEST(ClientDamage, DamagedDatabaseFileFailsAtAttachWithAClearError)
{
    testkit::FreshDatabase db;
    // Overwrite every file of the database with garbage.
    for (const QFileInfo &f : QDir(db.folder()).entryInfoList(QDir::Files)) {
        QFile file(f.absoluteFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, '\x5a'));
    }
    OciSession s;
    EXPECT_EQ(s.logon("TESTDB", "SCOTT", "TIGER"), OCI_ERROR);
    // rfind with position 0 tests that the text starts with ORA-.
    EXPECT_EQ(s.errorText().rfind("ORA-", 0), 0u) << s.errorText();
}

} // namespace
