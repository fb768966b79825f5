// The session layer: client discovery and loading, status checks and error
// records, logons and transactions, all through the product's own loader.
#include "oratest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace oratest;

namespace {

TEST(OciVersion, DottedTextBecomesOneInteger)
{
    const std::pair<const char *, int> cases[] = {{"8.0.5.0.0", 800050000},
                                                  {"9.2.0.1.0", 902000100},
                                                  {"8.1", 801000000},
                                                  {" 8 . x .7", 800070000},
                                                  {"", 0},
                                                  {"10.2.0.4.0.9", 1002000400}};
    // Each version part takes two decimal digits, from the first part down to the fifth. For
    // example, 9.2.0.1.0 gives 9·10^8 + 2·10^6 + 1·10^2 = 902000100. A text that is not a number
    // counts as 0, as the x in the fourth case does. Missing parts are zero, and a sixth part is
    // dropped, so 10.2.0.4.0.9 gives 1002000400.
    for (const auto &[text, value] : cases)
        EXPECT_EQ(OCIVersionToInt(QString::fromLatin1(text)), value) << text;
}

TEST(OciErrorText, ObjectNameIsTheFirstParenthesisOfTheFirstLine)
{
    const std::pair<const char *, const char *> cases[] = {
        {"ORA-00001: unique constraint (SCOTT.PK_EMP) violated\n", "SCOTT.PK_EMP"},
        {"ORA-01017: invalid username/password; logon denied\n", ""},
        {"ORA-06512: at line 1\n(SCOTT.X) on the second line", ""},
        {"ORA-02291: integrity constraint (A.B) violated - (C.D)", "A.B"}};
    // Only the first line is searched, and the first parenthesised text on it wins, so the last
    // case gives A.B and not C.D. A parenthesis on a later line is ignored.
    for (const auto &[text, name] : cases)
        EXPECT_EQ(OCIErrorObjName(QString::fromUtf8(text)), QString::fromUtf8(name)) << text;
}

// Every loader test starts unloaded and leaves the process as it found it.
class LoaderTest : public ::testing::Test
{
protected:
    // These are the variables the fixture saves in SetUp and restores in TearDown. m_saved and
    // m_wasSet are parallel to this list, index for index.
    const QList<QByteArray> m_vars{"ORACLE_HOME", "TNS_ADMIN", "ORACLE_SID", "VEXILO_OCI_LIBRARY",
                                   "VXSIM_CLIENT_VERSION"};
    QList<QByteArray> m_saved;
    // This flag tells an unset variable from one set to an empty value, which qgetenv cannot do
    // because both read as empty.
    QList<bool> m_wasSet;
    // ORACLE_HOME is captured before any test changes it. The tests expect it to name a home that
    // holds lib/libclntsh.so.
    QString m_home;
    QTemporaryDir m_tmp;

    // ORACLE_HOME is kept and every other listed variable is cleared, so the loader sees only the
    // home. The loader, its path setting and its message log are then reset to the unloaded state.
    void SetUp() override
    {
        for (const QByteArray &v : m_vars) {
            m_wasSet.append(qEnvironmentVariableIsSet(v.constData()));
            m_saved.append(qgetenv(v.constData()));
        }
        m_home = qEnvironmentVariable("ORACLE_HOME");
        qunsetenv("TNS_ADMIN");
        qunsetenv("ORACLE_SID");
        qunsetenv("VEXILO_OCI_LIBRARY");
        qunsetenv("VXSIM_CLIENT_VERSION");
        UnloadClient();
        SetOCILibraryPath(QString());
        ClearOCIReportedMessages();
    }
    // TearDown unloads before restoring the environment, so no later test inherits a client chosen
    // by this test's variables.
    void TearDown() override
    {
        UnloadClient();
        SetOCILibraryPath(QString());
        SetOCIExceptionDisplay(nullptr);
        ClearOCIReportedMessages();
        for (int i = 0; i < m_vars.size(); ++i) {
            if (m_wasSet[i])
                qputenv(m_vars[i].constData(), m_saved[i]);
            else
                qunsetenv(m_vars[i].constData());
        }
    }
    // <tmp>/<name>/lib/<file> pointing at `target`.
    QString linkedLibrary(const QString &name, const QString &file, const QString &target)
    {
        // Tests rely on the loader treating the parent of this lib directory as the client home.
        // The link's success is not checked, so a failed link only shows up later as a load error.
        const QString dir = m_tmp.path() + "/" + name + "/lib";
        QDir().mkpath(dir);
        QFile::link(target, dir + "/" + file);
        return dir + "/" + file;
    }
    // An empty result means the client loaded. Only EOCIDBError is turned into text; any other
    // exception leaves the test.
    QString loadError()
    {
        try {
            EnsureClientLoaded();
        } catch (const EOCIDBError &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(LoaderTest, FindsTheClientOfOracleHomeAndItsTnsnames)
{
    // With only ORACLE_HOME set, the library comes from <home>/lib and tnsnames from
    // <home>/network/admin. ORACLE_SID is unset, so no local database is reported. The version
    // 902000100 is 9.2.0.1.0.
    ASSERT_EQ(loadError(), QString());
    const TOCIClientLibrary &c = OCIClient();
    EXPECT_TRUE(c.loaded);
    EXPECT_EQ(c.libraryPath, m_home + "/lib/libclntsh.so");
    EXPECT_EQ(OCIOracleHome(), m_home);
    EXPECT_EQ(OCIClientVersion(), 902000100);
    EXPECT_EQ(OCITnsNamesPath(), m_home + "/network/admin/tnsnames.ora");
    EXPECT_FALSE(OCILocalDatabase());
    EXPECT_TRUE(OCIReportedMessages().isEmpty()) << OCIReportedMessages().join(",").toStdString();

    // Loading is idempotent until unloaded; then the environment decides again.
    qputenv("TNS_ADMIN", "/etc/tns/");
    qputenv("ORACLE_SID", "ORCL");
    // The client is already loaded, so the new TNS_ADMIN has no effect yet.
    EnsureClientLoaded();
    EXPECT_EQ(OCITnsNamesPath(), m_home + "/network/admin/tnsnames.ora");
    UnloadClient();
    EnsureClientLoaded();
    // The trailing slash of TNS_ADMIN is not doubled when the file name is appended. ORACLE_SID,
    // now set, makes the database local.
    EXPECT_EQ(OCITnsNamesPath(), QString("/etc/tns/tnsnames.ora"));
    EXPECT_TRUE(OCILocalDatabase());
}

TEST_F(LoaderTest, ExplicitPathWinsAndNamesTheHomeWhenOracleHomeIsUnset)
{
    const QString real = m_home + "/lib/libclntsh.so";
    // Both links point at the same real library in separate fake homes, so each load can be traced
    // by the path it reports.
    const QString viaEnv = linkedLibrary("envhome", "libclntsh.so", real);
    const QString viaSetting = linkedLibrary("sethome", "libclntsh.so", real);

    qputenv("VEXILO_OCI_LIBRARY", viaEnv.toLocal8Bit());
    ASSERT_EQ(loadError(), QString());
    EXPECT_EQ(OCIClient().libraryPath, viaEnv);
    EXPECT_EQ(OCIOracleHome(), m_home); // ORACLE_HOME still names the home

    UnloadClient();
    // VEXILO_OCI_LIBRARY is still set here, so the setting takes precedence over the variable.
    // With ORACLE_HOME unset, the home becomes the parent of the library's lib directory.
    SetOCILibraryPath(viaSetting);
    qunsetenv("ORACLE_HOME");
    ASSERT_EQ(loadError(), QString());
    EXPECT_EQ(OCIClient().libraryPath, viaSetting);
    EXPECT_EQ(OCIOracleHome(), m_tmp.path() + "/sethome");
    EXPECT_EQ(OCITnsNamesPath(), m_tmp.path() + "/sethome/network/admin/tnsnames.ora");
}

TEST_F(LoaderTest, AMissingLibraryReportsTheSystemText)
{
    // The loader adds the failing path to its fixed load-failure text.
    qputenv("VEXILO_OCI_LIBRARY", "/nonexistent/lib/libclntsh.so");
    const QString message = loadError();
    EXPECT_TRUE(message.startsWith("OCI.DLL の読み込みに失敗しました。")) << message.toStdString();
    EXPECT_TRUE(message.contains("/nonexistent/lib/libclntsh.so")) << message.toStdString();
    EXPECT_FALSE(OCIClient().loaded);
    // The client stays unloaded, so creating an environment fails with the loader's error instead
    // of calling into a missing library.
    EXPECT_THROW(TOCIEnvironment env(0), EOCIDBError);
}

TEST_F(LoaderTest, Version805LoadsAndLogsOnWhile734IsRefused)
{
    testkit::FreshDatabase db;
    qputenv("VXSIM_CLIENT_VERSION", "7.3.4.0.0");
    // The refused version text is quoted in brackets. A refusal leaves the client unloaded, so the
    // next EnsureClientLoaded tries again.
    EXPECT_EQ(loadError(), QString("OCI.DLL のバージョンが無効です。[7.3.4.0.0]"));
    EXPECT_FALSE(OCIClient().loaded);

    // The next attempt starts over.
    qputenv("VXSIM_CLIENT_VERSION", "8.0.5.0.0");
    ASSERT_EQ(loadError(), QString());
    EXPECT_EQ(OCIClientVersion(), 800050000);
    EXPECT_EQ(OCIClient().clientVersionText, QString("8.0.5.0.0"));
    // An 8.0 client binds the old environment calls and the file LOB calls only.
    EXPECT_NE(OCIApi().OCIEnvInit, nullptr);
    EXPECT_EQ(OCIApi().OCIEnvCreate, nullptr);
    EXPECT_EQ(OCIApi().OCIReset, nullptr);
    EXPECT_NE(OCIApi().OCILobFileOpen, nullptr);
    EXPECT_EQ(OCIApi().OCILobOpen, nullptr);
    EXPECT_EQ(OCIApi().OCIDirPathAbort, nullptr);
    EXPECT_TRUE(OCIReportedMessages().isEmpty());
    Logon scott;
    ASSERT_NO_THROW(scott.connect("TESTDB", "SCOTT", "TIGER"));
    TOCIStatement st(scott.env.get());
    st.Prepare(QString("SELECT COUNT(*) FROM EMP"));
    EXPECT_NO_THROW(st.Execute(scott.svc.get(), 1));
    scott.svc->Reset(true); // nothing to do below 8.1
}

TEST_F(LoaderTest, MissingEntryPointsAreShownAndLoadingGoesOn)
{
    QString other;
    // The last candidate that exists is used. Any shared library that lacks the OCI symbols will
    // do.
    for (const char *p :
         {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
          "/lib/aarch64-linux-gnu/libz.so.1", "/usr/lib/aarch64-linux-gnu/libz.so.1"})
        if (QFileInfo::exists(p))
            other = p;
    if (other.isEmpty())
        GTEST_SKIP() << "no shared library without OCI entry points at hand";
    // A library without a version report: its file name gives the version.
    SetOCILibraryPath(linkedLibrary("bare", "libclntsh.so.8.1.7", other));
    QStringList shown;
    // Each missing entry point goes through this display hook. All of them carry the same text,
    // and the same list is kept in OCIReportedMessages in the same order. Loading still succeeds,
    // and the missing functions stay null.
    SetOCIExceptionDisplay([&](const EOCIErrorBase &e) { shown.append(e.message()); });
    ASSERT_EQ(loadError(), QString());
    EXPECT_TRUE(OCIClient().loaded);
    EXPECT_EQ(OCIClientVersion(), 801070000);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.count("内部エラー($116)"), shown.size());
    EXPECT_EQ(OCIReportedMessages(), shown);
    EXPECT_EQ(OCIApi().OCIStmtPrepare, nullptr);
}

// An empty sessionUser marks a logon that must fail with error, an ORA code number. The name field
// labels the test through PrintTo and the name generator below.
struct LogonCase
{
    const char *name;
    const char *user, *password;
    TOCIAuthenticationMode mode;
    const char *sessionUser; // empty: the logon fails
    int error;
};

void PrintTo(const LogonCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogonModes : public ::testing::TestWithParam<LogonCase>
{
};

TEST_P(LogonModes, LogOnAndOffThroughTheLayer)
{
    const LogonCase &c = GetParam();
    testkit::FreshDatabase db;
    Logon l;
    // A failed logon raises a native error whose first record is at level 1. The session is left
    // not begun, but the server stays attached.
    if (!*c.sessionUser) {
        try {
            l.connect("TESTDB", c.user, c.password, c.mode);
            FAIL() << "logon succeeded";
        } catch (const EOCINativeError &e) {
            EXPECT_EQ(e.errorCode(), c.error);
            EXPECT_TRUE(e.message().startsWith("\r\nORA-")) << e.message().toStdString();
            EXPECT_EQ(e.errors().first().Level, 1);
            EXPECT_FALSE(l.ses->begun());
            EXPECT_TRUE(l.srv->attached());
        }
        return;
    }
    ASSERT_NO_THROW(l.connect("TESTDB", c.user, c.password, c.mode));
    EXPECT_TRUE(l.ses->begun());
    {
        Query q;
        q.open(l, "SELECT USER FROM DUAL");
        // A SYSOPER logon runs as PUBLIC, not as the user who logged on.
        EXPECT_EQ(q.text(1), QString(c.sessionUser));
    }
    EXPECT_TRUE(GetServerVersion(l.srv.get()).contains("Release 9.2.0.1.0"));
    l.ses->End();
    EXPECT_FALSE(l.ses->begun());
    l.srv->Detach();
    EXPECT_FALSE(l.srv->attached());
    // The ended session can no longer run statements.
    TOCIStatement st(l.env.get());
    st.Prepare(QString("SELECT 1 FROM DUAL"));
    // Once the session has ended and the server is detached, execution fails with a server error
    // rather than a loader or system error.
    EXPECT_THROW(st.Execute(l.svc.get(), 1), EOCINativeError);
}

INSTANTIATE_TEST_SUITE_P(
    Oracle, LogonModes,
    ::testing::Values(LogonCase{"Normal", "SCOTT", "TIGER", amDefault, "SCOTT", 0},
                      LogonCase{"SysDba", "SYS", "CHANGE_ON_INSTALL", amSysDba, "SYS", 0},
                      LogonCase{"SysOper", "SYS", "CHANGE_ON_INSTALL", amSysOper, "PUBLIC", 0},
                      LogonCase{"WrongPassword", "SCOTT", "LION", amDefault, "", 1017},
                      LogonCase{"NoSysDbaRight", "SCOTT", "TIGER", amSysDba, "", 1031}),
    [](const ::testing::TestParamInfo<LogonCase> &i) { return std::string(i.param.name); });

TEST(OciLogon, WrongPasswordMessageIsCrLfAndTheServerText)
{
    testkit::FreshDatabase db;
    Logon l;
    try {
        l.connect("TESTDB", "SCOTT", "LION");
        FAIL() << "logon succeeded";
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 1017);
        // The message is CRLF, then the server text with its trailing newline. The first line has
        // no parenthesis, so ObjName is empty.
        EXPECT_EQ(e.message(), QString("\r\nORA-01017: invalid username/password; logon denied\n"));
        EXPECT_EQ(e.errors().first().ObjName, QString());
    }
}

TEST_F(OracleTest, UniqueViolationNamesTheConstraint)
{
    try {
        scott.exec("INSERT INTO EMP (EMPNO, ENAME) VALUES (7369, 'DUP')");
        FAIL() << "insert succeeded";
    } catch (const EOCINativeError &e) {
        ASSERT_EQ(e.errorCount(), 1);
        const TOCIErrorMessage &m = e.errors().first();
        EXPECT_EQ(m.ErrorCode, 1);
        EXPECT_EQ(m.Level, 1);
        // The object name is taken from the parenthesis in the server text, as in OciErrorText
        // above.
        EXPECT_EQ(m.ObjName, QString("SCOTT.PK_EMP"));
        EXPECT_TRUE(
            e.message().startsWith("\r\nORA-00001: unique constraint (SCOTT.PK_EMP) violated"));
    }
}

TEST_F(OracleTest, StatusCheckOutcomes)
{
    TOCIError *err = scott.env->error();
    const std::pair<sword, const char *> systemStatuses[] = {
        {OCI_INVALID_HANDLE, "OCI_INVALID_HANDLE"},
        {OCI_STILL_EXECUTING, "OCI_STILL_EXECUTING"},
        {OCI_CONTINUE, "OCI_CONTINUE"},
        {OCI_NEED_DATA, "OCI_NEED_DATA"},
        {OCI_NO_DATA, "OCI_NO_DATA"}};
    // Each of these statuses raises an EOCISystemError whose message is the constant's own name,
    // with no server text.
    for (const auto &[status, name] : systemStatuses) {
        try {
            err->Check(nullptr, "test", status);
            ADD_FAILURE() << name << " not raised";
        } catch (const EOCISystemError &e) {
            EXPECT_EQ(e.status(), status);
            EXPECT_EQ(e.message(), QString(name));
        }
    }
    // Success, and codes that are neither success nor a known status, such as 2 and -5, pass
    // without any effect.
    for (sword quiet : {OCI_SUCCESS, sword(2), sword(-5)})
        EXPECT_NO_THROW(err->Check(nullptr, "test", quiet)) << quiet;

    // A warning is stored and handed to the warning handler, never raised.
    int warnings = 0;
    // The handlers capture locals by reference, so they are cleared at the end of the test before
    // those locals go away.
    err->warningHandler.handler = [&](QObject *, std::unique_ptr<EOCIErrorBase> &) { ++warnings; };
    EXPECT_NO_THROW(err->Check(nullptr, "test", OCI_SUCCESS_WITH_INFO));
    EXPECT_EQ(warnings, 1);
    ASSERT_NE(err->lastWarning(), nullptr);
    EXPECT_TRUE(err->lastWarning()->message().startsWith("OCI_SUCCESS_WITH_INFO"));
    err->ClearWarning();
    EXPECT_EQ(err->lastWarning(), nullptr);

    // The error handler sees a server error first and may swallow it.
    int seen = 0;
    // Resetting the pointer swallows the error. Here that happens only for code 942, so the
    // missing-table query passes, while the duplicate insert, code 1, is still raised. Both reach
    // the handler, which makes seen equal 2.
    err->errorHandler.handler = [&](QObject *, std::unique_ptr<EOCIErrorBase> &e) {
        ++seen;
        if (auto *n = dynamic_cast<EOCINativeError *>(e.get()); n && n->errorCode() == 942)
            e.reset();
    };
    EXPECT_NO_THROW(scott.exec("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_THROW(scott.exec("INSERT INTO EMP (EMPNO) VALUES (7369)"), EOCINativeError);
    EXPECT_EQ(seen, 2);
    err->errorHandler = {};
    err->warningHandler = {};
}

TEST_F(OracleTest, TransactionsCommitAndRollBack)
{
    // A second session lets the test confirm that the commit is visible outside the transaction's
    // own session.
    Logon other;
    other.connect("TESTDB", "SCOTT", "TIGER");
    TOCITransaction trans(scott.svc.get());
    // Constructing the transaction installs its handle on the service context.
    EXPECT_EQ(scott.svc->GetAttrPointer(OCI_ATTR_TRANS), trans.handle());
    trans.Start(tmReadWrite);
    scott.exec("INSERT INTO DEPT VALUES (50, 'QA', 'OSAKA')");
    trans.Rollback();
    // The rollback undoes the insert, so the four starting rows remain.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DEPT"), QString("4"));
    scott.exec("INSERT INTO DEPT VALUES (60, 'OPS', 'KOBE')");
    EXPECT_NO_THROW(trans.Prepare());
    trans.Commit();
    Query q;
    q.open(other, "SELECT DNAME FROM DEPT WHERE DEPTNO = 60");
    EXPECT_EQ(q.text(1), QString("OPS"));
}

TEST_F(OracleTest, NonBlockingModeIsToggledOnlyOnChange)
{
    // This reads the attribute straight from the handle instead of the cached nonBlocking() flag.
    // Setting the attribute flips the mode rather than assigning it.
    auto mode = [&] {
        ub1 on = 0;
        scott.svc->GetAttr(OCI_ATTR_NONBLOCKING_MODE, &on);
        return on != 0;
    };
    ASSERT_FALSE(scott.svc->nonBlocking());
    const bool start = mode();
    // SetNonBlocking sets the attribute only when the requested state differs from the cached one.
    // A call that changes nothing therefore leaves the handle as it was.
    scott.svc->SetNonBlocking(false); // no change, no call
    EXPECT_EQ(mode(), start);
    scott.svc->SetNonBlocking(true);
    EXPECT_NE(mode(), start);
    // Reassert flips the attribute twice, so the net mode is unchanged.
    scott.svc->Reassert(); // two flips
    EXPECT_NE(mode(), start);
    scott.svc->SetNonBlocking(false);
    EXPECT_EQ(mode(), start);
    // A statement run in either mode completes through the same loop.
    scott.svc->SetNonBlocking(true);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMP"), QString("14"));
}

TEST(OciXid, PartsAndLimits)
{
    TOCIXid xid;
    EXPECT_TRUE(xid.IsNull());
    xid.SetGTRID("G1");
    // A XID counts as null until both the global id and the branch qualifier are set.
    EXPECT_TRUE(xid.IsNull()); // needs both parts
    xid.SetBQUAL("BRANCH");
    EXPECT_EQ(xid.record().formatID, 123456);
    EXPECT_EQ(xid.GTRID(), QByteArray("G1"));
    EXPECT_EQ(xid.BQUAL(), QByteArray("BRANCH"));
    // The data buffer holds the global id followed directly by the branch qualifier: 2 + 6 = 8
    // bytes here.
    EXPECT_EQ(QByteArray(xid.record().data, 8), QByteArray("G1BRANCH"));
    xid.SetGTRID(QByteArray(64, 'g'));
    xid.SetBQUAL(QByteArray(64, 'b'));
    EXPECT_EQ(xid.GTRID(), QByteArray(64, 'g'));
    // Each part and the name may hold at most 64 units; 65 is refused, and each field has its own
    // error text.
    const std::pair<std::function<void()>, const char *> cases[] = {
        {[&] { xid.SetGTRID(QByteArray(65, 'x')); }, "内部エラー($117)"},
        {[&] { xid.SetBQUAL(QByteArray(65, 'x')); }, "内部エラー($118)"},
        {[&] { xid.SetName(QString(65, 'n')); }, "内部エラー($119)"}};
    for (const auto &[call, text] : cases) {
        try {
            call();
            ADD_FAILURE() << text << " not raised";
        } catch (const EOCIDBError &e) {
            EXPECT_EQ(e.message(), QString(text));
        }
    }
    EXPECT_EQ(xid.GTRID(), QByteArray(64, 'g')); // a refused value changes nothing
}

} // namespace
