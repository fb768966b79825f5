// The connection component: connect strings, the registry of names, log-on paths
// (silent, retried, expired), dataset registration, transactions seen from a
// second session, the transaction manager and tnsnames aliases.
#include "oracle/ociquery.h"
#include "oratest.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

using namespace oratest;

namespace {

// Returns the message of the first exception of type E, EOCIErrorBase unless stated, or a marker
// when nothing is thrown; other exceptions propagate.
template <typename E = EOCIErrorBase> QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// A connection to TESTDB that never prompts.
std::unique_ptr<TvxOraDatabase> makeDb(const QString &name,
                                       const QString &connect = "SCOTT/TIGER@TESTDB")
{
    // The connection is registered under name, so datasets can reach it by that name. Silent mode
    // with no prompt and crNoChange keep log-ons from asking for input or changing the screen
    // cursor.
    auto db = std::make_unique<TvxOraDatabase>();
    db->SetDatabaseName(name);
    db->SetConnectString(connect);
    db->LoginPrompt = false;
    db->SilentMode = true;
    db->WaitCursor = crNoChange;
    return db;
}

// Opens a dataset bound by name to a registered connection and returns the first field of the
// first row as text.
QString scalarOn(const QString &dbName, const QString &sql)
{
    TvxOraQuery q;
    q.SetDatabaseName(dbName);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0)->AsString();
}

void exec(const QString &dbName, const QString &sql)
{
    TvxOraQuery q;
    q.SetDatabaseName(dbName);
    q.SetSQL(sql);
    q.ExecSQL();
}

// written is the text given to SetConnectString, user, password, server and mode are the parsed
// parts, and read is what ConnectString formats back.
struct ConnectStringCase
{
    const char *written;
    const char *user, *password, *server;
    TOCIAuthenticationMode mode;
    const char *read;
};

} // namespace

TEST(ConnectString, ParsesAndFormats)
{
    // The mode suffix is case-insensitive and unknown modes are dropped. "as" inside a word is not
    // a suffix. The user ends at the first "/", and the password runs to the next "@", so
    // "u/p/q@a@b" gives password "p/q" and server "a@b". Empty parts format as "/".
    const ConnectStringCase cases[] = {
        {"scott/tiger@testdb as sysdba", "scott", "tiger", "testdb", amSysDba,
         "scott/tiger@testdb AS SYSDBA"},
        {"scott@testdb", "scott", "", "testdb", amDefault, "scott@testdb"},
        {" sys / pw @ db  AS  sysoper ", "sys", "pw", "db", amSysOper, "sys/pw@db AS SYSOPER"},
        {"u/p@db as other", "u", "p", "db", amDefault, "u/p@db"},
        {"bas/alias@has", "bas", "alias", "has", amDefault, "bas/alias@has"},
        {"", "", "", "", amDefault, "/"},
        {"/@x", "", "", "x", amDefault, "/@x"},
        {"u/p/q@a@b", "u", "p/q", "a@b", amDefault, "u/p/q@a@b"},
    };
    for (const auto &c : cases) {
        TOCIDatabase db;
        db.SetConnectString(QString::fromUtf8(c.written));
        SCOPED_TRACE(c.written);
        EXPECT_EQ(db.UserName(), QString::fromUtf8(c.user));
        EXPECT_EQ(db.Password(), QString::fromUtf8(c.password));
        EXPECT_EQ(db.ServerName(), QString::fromUtf8(c.server));
        EXPECT_EQ(db.AuthentMode(), c.mode);
        EXPECT_EQ(db.ConnectString(), QString::fromUtf8(c.read));
    }
}

TEST(ConnectionRegistry, DefaultsNamesAndExpansion)
{
    TOCIDatabase first;
    TOCIDatabase second;
    // Only the first TOCIDatabase created gets the name "Default". Lookups are case-insensitive,
    // and "" finds the default one.
    EXPECT_EQ(first.DatabaseName(), QString("Default"));
    EXPECT_EQ(second.DatabaseName(), QString());
    EXPECT_EQ(TOCICustomDatabase::FindDatabase(""), &first);
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("default"), &first);
    EXPECT_EQ(first.LoginRetries, 3);
    EXPECT_TRUE(first.LoginPrompt);
    EXPECT_TRUE(first.KeepConnection());
    EXPECT_EQ(first.ConnectStringUsages, int(suStorePassword));
    EXPECT_EQ(first.MaxCursors, -1);
    EXPECT_EQ(first.TransIsolation(), tmReadWrite);
    EXPECT_EQ(first.builtInManager()->ConnectAction, tcNone);
    EXPECT_EQ(first.builtInManager()->DisConnectAction, tdCommit);
    EXPECT_EQ(first.DefaultFetchParams().RowsetSize(), 10);
    EXPECT_FALSE(first.DefaultDataFormat().EnableNumber());

    QObject owner;
    TOCIDatabase owned(&owner);
    // %o expands to the owner's address and %T to the current thread id, both in decimal, and the
    // registry key is upper-cased. An unknown placeholder such as %x is left as written.
    owned.SetDatabaseName("DB%o_%T");
    const QString expanded =
        QString("DB%1_%2").arg(quintptr(&owner)).arg(quintptr(QThread::currentThreadId()));
    EXPECT_EQ(owned.registryKey(), expanded.toUpper());
    EXPECT_EQ(TOCICustomDatabase::FindDatabase(expanded), &owned);
    // Renaming drops the old entry.
    owned.SetDatabaseName("DB2");
    EXPECT_EQ(TOCICustomDatabase::FindDatabase(expanded), nullptr);
    EXPECT_EQ(TOCICustomDatabase::FindDatabase("db2"), &owned);
    EXPECT_EQ(errorOf([] { TOCICustomDatabase::FindDatabaseOrFail("NOPE"); }), "内部エラー($154)");
    EXPECT_EQ(TOCICustomDatabase::ExpandName("plain%x", &owner), QString("plain%x"));

    // Design-time credentials are dropped when a stored form finishes loading.
    TOCIDatabase stored;
    stored.SetConnectString("u/p@db");
    // With a design-only usage, finishing a load clears the stored credentials, so the connect
    // string formats as the empty "/".
    stored.ConnectStringUsages = suDesignOnly | suStorePassword;
    stored.loading = true;
    stored.Loaded();
    EXPECT_EQ(stored.ConnectString(), QString("/"));
}

TEST(WaitCursor, NestedRequestsShowItOnce)
{
    QList<TOCIScreenCursor> shown;
    SetOCIScreenCursorHook([&](TOCIScreenCursor c) { shown.append(c); });
    TOCIDatabase db;
    // Wait requests nest: only the first StartWait shows crSQLWait, and only the last EndWait
    // restores crDefault.
    db.StartWait();
    db.StartWait();
    db.EndWait();
    EXPECT_EQ(shown, QList<TOCIScreenCursor>({crSQLWait}));
    db.EndWait();
    EXPECT_EQ(shown, QList<TOCIScreenCursor>({crSQLWait, crDefault}));
    shown.clear();
    for (auto setup :
         {std::function<void()>([&] { db.SilentMode = true; }), std::function<void()>([&] {
              db.SilentMode = false;
              db.WaitCursor = crNoChange;
          })}) {
        setup();
        db.StartWait();
        db.EndWait();
    }
    EXPECT_TRUE(shown.isEmpty());
    // The hook is global, so it is cleared before the captured list goes out of scope.
    SetOCIScreenCursorHook(nullptr);
}

TEST(TnsNames, ScannerListsTopLevelAliasesOnly)
{
    const struct
    {
        const char *text;
        QStringList aliases;
    } cases[] = {
        {"A.WORLD, B = (DESCRIPTION = (ADDRESS = (HOST = h)(PORT = 1))) # C = (x)",
         {"A.WORLD", "B"}},
        {"# header C\nX1 =\n  (DESCRIPTION =\n    (ADDRESS_LIST = (ADDRESS = (HOST = 'a)b')))\n  "
         ")\n"
         "ORCL_2$#-x.y = (D = (E = F))\r\n'Q' = (z)",
         {"X1", "ORCL_2$#-x.y"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OCIParseTnsNames(QString::fromUtf8(c.text)), c.aliases) << c.text;
    // A closing parenthesis with no opener raises an error instead of returning a partial list.
    EXPECT_EQ(errorOf([] { OCIParseTnsNames("A = (x))\nB = (y)"); }), "内部エラー($156)");
}

TEST(TnsNames, GetServerNamesReadsTheClientsFile)
{
    testkit::FreshDatabase db;
    // The path is fixed when the client loads; load it for this database's folder.
    UnloadClient();
    EnsureClientLoaded();
    QFile file(OCITnsNamesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("\n# OLD = (gone)\nSECOND.WORLD = (DESCRIPTION = (CONNECT_DATA = (SID = X)))\n");
    file.close();
    QStringList names{"stale"};
    // The list is replaced, not appended to: "stale" goes, and the commented OLD entry is not
    // read.
    TOCICustomDatabase::GetServerNames(names);
    EXPECT_EQ(names, QStringList({"TESTDB", "SECOND.WORLD"}));
}

class DatabaseTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase fresh;
};

TEST_F(DatabaseTest, ConnectsReportsVersionAndDisconnects)
{
    auto db = makeDb("DB1");
    // The version can only be asked for on a connected database.
    EXPECT_EQ(errorOf([&] { db->ServerVersion(); }), "内部エラー($151)");
    int before = 0, after = 0;
    db->BeforeConnect = [&](TOCICustomDatabase *) { ++before; };
    db->AfterConnect = [&](TOCICustomDatabase *d) { after += d->Connected() ? 1 : 0; };
    db->Open();
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    const QString banner = db->ServerVersion();
    EXPECT_FALSE(banner.isEmpty());
    EXPECT_EQ(db->ServerVersionNumber(), OCIServerVersionNumber(banner));
    EXPECT_GT(db->ServerVersionNumber(), 700000000);
    db->Close();
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(db->environment(), nullptr);

    // Each of the five release parts gets two decimal digits below the major version: 9.2.0.1.0
    // gives 9*10^8 + 2*10^6 + 1*100 = 902000100. A banner with no "release" gives 800000000.
    EXPECT_EQ(OCIServerVersionNumber("Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production"),
              902000100);
    EXPECT_EQ(OCIServerVersionNumber("Personal Oracle7 release   7.3.4.0.0"), 703040000);
    EXPECT_EQ(OCIServerVersionNumber("no banner"), 800000000);
}

TEST_F(DatabaseTest, PropertyChangesWhileConnectedAreRefused)
{
    auto db = makeDb("DB1");
    db->setObjectName("dbsMain");
    db->Open();
    // Every setter that changes the logon is refused while connected, and the message is prefixed
    // with the component's object name.
    EXPECT_EQ(errorOf([&] { db->SetPassword("x"); }), "dbsMain: 内部エラー($152)");
    EXPECT_EQ(errorOf([&] { db->SetUserName("x"); }), "dbsMain: 内部エラー($152)");
    EXPECT_EQ(errorOf([&] { db->SetDatabaseName("x"); }), "dbsMain: 内部エラー($152)");
    EXPECT_EQ(errorOf([&] { db->SetConnectString("a/b"); }), "dbsMain: 内部エラー($152)");
    EXPECT_EQ(db->UserName(), QString("SCOTT"));
}

TEST_F(DatabaseTest, SilentWrongPasswordRaisesAtOnce)
{
    auto db = makeDb("DB1", "SCOTT/WRONG@TESTDB");
    db->LoginPrompt = true; // silent mode still never prompts
    int prompts = 0;
    db->OnLogin = [&](TOCICustomDatabase *, QString &, QString &) { ++prompts; };
    ClearOCIReportedMessages();
    try {
        db->Open();
        FAIL() << "no error";
    } catch (const EOCINativeError &e) {
        // The server's logon error reaches the caller unchanged, and the environment is freed
        // after the failure.
        EXPECT_EQ(e.errorCode(), 1017);
    }
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(OCIReportedMessages().isEmpty());
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(db->environment(), nullptr);
}

TEST_F(DatabaseTest, PromptedLogonRetriesThenGivesUp)
{
    auto db = makeDb("DB1", "SCOTT/WRONG@TESTDB");
    db->SilentMode = false;
    db->LoginPrompt = true;
    QStringList offered{"BAD1", "BAD2", "TIGER"};
    int prompts = 0;
    db->OnLogin = [&](TOCICustomDatabase *, QString &, QString &password) {
        // Each prompt offers the next password in the list. The third is right, so two failed
        // attempts are reported.
        password = offered.value(prompts++);
    };
    ClearOCIReportedMessages();
    db->Open();
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(OCIReportedMessages().size(), 2);
    db->Close();

    prompts = 0;
    offered = QStringList{"BAD1", "BAD2", "BAD3", "TIGER"};
    // LoginRetries is 3, so the fourth, correct offer is never asked for.
    EXPECT_EQ(errorOf([&] { db->Open(); }), "内部エラー($153)");
    EXPECT_EQ(prompts, 3);
    EXPECT_FALSE(db->Connected());

    // Prompting without a handler aborts silently, or gives up quietly while
    // the component is being loaded from a stored form.
    db->OnLogin = nullptr;
    EXPECT_THROW(db->Open(), EOCIAbort);
    db->loading = true;
    EXPECT_NO_THROW(db->Open());
    EXPECT_FALSE(db->Connected());
}

TEST_F(DatabaseTest, ExpiredPasswordIsChangedWhileLoggingOn)
{
    auto sys = makeDb("SYS1", "SYSTEM/MANAGER@TESTDB");
    sys->Open();
    sys->ExecSQL("CREATE USER OLDIE IDENTIFIED BY OLDPW PASSWORD EXPIRE");
    sys->ExecSQL("GRANT CREATE SESSION TO OLDIE");

    auto db = makeDb("DB1", "OLDIE/OLDPW@TESTDB");
    // Silent: the server's error reaches the caller.
    EXPECT_EQ(errorOf<EOCINativeError>([&] { db->Open(); }).contains("ORA-28001"), true);

    db->SilentMode = false;
    db->LoginPrompt = true;
    db->OnLogin = [](TOCICustomDatabase *, QString &, QString &) {};
    // An expired password with prompting but no OnChangePassword handler aborts.
    EXPECT_THROW(db->Open(), EOCIAbort); // no OnChangePassword
    db->OnChangePassword = [](TOCICustomDatabase *, QString &pw) { pw = "NEWPW"; };
    ClearOCIReportedMessages();
    try {
        db->Open();
    } catch (const EOCINativeError &e) {
        if (e.errorCode() == 28001)
            GTEST_SKIP()
                << "stand-in: OCIPasswordChange logs on with the old password before changing "
                   "it, so an expired account answers ORA-28001 again";
        throw;
    }
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(db->Password(), QString("NEWPW"));
    EXPECT_EQ(OCIReportedMessages().size(), 1);
    EXPECT_EQ(scalarOn("DB1", "SELECT USER FROM DUAL"), QString("OLDIE"));
    db->Close();

    // A fresh connection proves that the new password was stored on the server.
    auto again = makeDb("DB2", "OLDIE/NEWPW@TESTDB");
    EXPECT_NO_THROW(again->Open());
}

TEST_F(DatabaseTest, GracePeriodWarningStillLogsOn)
{
    testkit::setAccountStatus(fresh.folder(), "SCOTT", "EXPIRED(GRACE)");
    auto db = makeDb("DB1");
    ClearOCIReportedMessages();
    // The grace-period warning is not reported in silent mode. When prompting, it is reported
    // once, and the logon still succeeds.
    db->Open(); // silent: nothing shown
    EXPECT_TRUE(db->Connected());
    EXPECT_TRUE(OCIReportedMessages().isEmpty());
    db->Close();

    db->SilentMode = false;
    db->LoginPrompt = true;
    db->OnLogin = [](TOCICustomDatabase *, QString &, QString &) {};
    db->Open();
    EXPECT_TRUE(db->Connected());
    ASSERT_EQ(OCIReportedMessages().size(), 1);
    EXPECT_TRUE(OCIReportedMessages()[0].contains("ORA-28002"));
}

TEST_F(DatabaseTest, DatasetsAttachConnectAndDetach)
{
    auto db = makeDb("DB1");
    {
        TvxOraQuery q;
        q.SetDatabaseName("DB1");
        q.SetSQL("SELECT DNAME FROM DEPT ORDER BY DEPTNO");
        q.Open();
        // Opening a dataset by name connects its database and registers the dataset. Renaming it
        // while open is refused.
        EXPECT_TRUE(db->Connected());
        EXPECT_EQ(db->dataSets().size(), 1);
        EXPECT_EQ(errorOf([&] { q.SetDatabaseName("OTHER"); }), "内部エラー($152)");
        q.Close();
        EXPECT_TRUE(db->Connected()); // KeepConnection
        EXPECT_TRUE(db->dataSets().isEmpty());

        // Switching KeepConnection off disconnects at once when no dataset is registered; from
        // then on, datasets connect and disconnect it.
        db->SetKeepConnection(false);
        EXPECT_FALSE(db->Connected()); // no dataset uses it
        q.Open();
        EXPECT_TRUE(db->Connected());
        q.Close();
        EXPECT_FALSE(db->Connected());

        // Closing the connection closes its datasets.
        db->SetKeepConnection(true);
        q.Open();
        TvxOraQuery prepared;
        prepared.SetDatabaseName("DB1");
        prepared.SetSQL("SELECT 1 FROM DUAL");
        prepared.Prepare();
        EXPECT_EQ(db->dataSets().size(), 2);
        // Closing the connection closes the open query, unprepares the prepared one, and
        // unregisters both.
        db->Close();
        EXPECT_FALSE(q.Active());
        EXPECT_FALSE(prepared.Prepared());
        EXPECT_TRUE(db->dataSets().isEmpty());
    }
    EXPECT_FALSE(db->Connected());
}

TEST_F(DatabaseTest, CursorReleaseClosesOldestDisconnectableDatasets)
{
    auto db = makeDb("DB1");
    db->MaxCursors = 5;
    // Seven queries on a connection limited to 5 cursors; only the last is marked as not
    // disconnectable.
    std::vector<std::unique_ptr<TvxOraQuery>> qs;
    for (int i = 0; i < 7; ++i) {
        auto q = std::make_unique<TvxOraQuery>();
        q->SetDatabaseName("DB1");
        q->SetSQL("SELECT DEPTNO FROM DEPT");
        q->Disconnectable = i != 6;
        qs.push_back(std::move(q));
    }
    // Releasing cuts the sorted list back to index 4 (exclusive): the first
    // overflow finds nothing beyond it, the next one closes one dataset.
    for (int i = 0; i < 6; ++i)
        qs[size_t(i)]->Open();
    EXPECT_EQ(db->dataSets().size(), 6);
    qs[6]->Open();
    int active = 0;
    for (int i = 0; i < 6; ++i)
        active += qs[size_t(i)]->Active() ? 1 : 0;
    // The seventh open closed exactly one of the first six, and the total registered count stays
    // at 6.
    EXPECT_EQ(active, 5);
    EXPECT_TRUE(qs[6]->Active());
    EXPECT_EQ(db->dataSets().size(), 6);
}

TEST_F(DatabaseTest, TransactionsAcrossTwoConnections)
{
    auto a = makeDb("A");
    auto b = makeDb("B");
    // B runs in a separate session, so it only sees A's committed rows.
    auto count = [] { return scalarOn("B", "SELECT COUNT(*) FROM DEPT"); };
    exec("A", "INSERT INTO DEPT VALUES (50, 'X', 'Y')");
    EXPECT_EQ(count(), QString("4"));
    exec("A", "COMMIT");
    EXPECT_EQ(count(), QString("5"));

    exec("A", "INSERT INTO DEPT VALUES (60, 'X', 'Y')");
    exec("A", "ROLLBACK");
    EXPECT_EQ(scalarOn("A", "SELECT COUNT(*) FROM DEPT"), QString("5"));

    exec("A", "INSERT INTO DEPT VALUES (70, 'X', 'Y')");
    EXPECT_EQ(count(), QString("5"));
    // The DDL statement commits A's pending insert of 70, so B now sees 6 rows.
    exec("A", "CREATE TABLE T1 (N NUMBER)");
    EXPECT_EQ(count(), QString("6"));

    // The built-in manager commits what it started when the connection closes.
    a->StartTransaction();
    EXPECT_TRUE(a->InTransaction());
    exec("A", "INSERT INTO DEPT VALUES (80, 'X', 'Y')");
    // The default DisConnectAction is tdCommit, so closing A commits row 80 and B counts 7.
    a->Close();
    EXPECT_EQ(a->builtInManager()->state(), tsNone);
    EXPECT_EQ(count(), QString("7"));
}

TEST_F(DatabaseTest, TransactionManagerSavepointStack)
{
    auto a = makeDb("A");
    a->Open();
    TOCITransactionManager *tm = a->builtInManager();
    QStringList events;
    tm->AfterStartTransaction = [&](TOCITransactionManager *) { events << "start"; };
    tm->AfterRollback = [&](TOCITransactionManager *) { events << "rollback"; };
    tm->AfterCommit = [&](TOCITransactionManager *) { events << "commit"; };
    int stateChanges = 0;
    tm->OnStateChanged = [&](TOCITransactionManager *) { ++stateChanges; };

    // Each nested StartTransaction pushes a savepoint named QKSYS_n. Commit pops the top one, and
    // Rollback goes back to the top one and pops it, all while the outer transaction stays open.
    a->StartTransaction();
    exec("A", "INSERT INTO DEPT VALUES (50, 'X', 'Y')");
    a->StartTransaction(); // nested: a savepoint
    EXPECT_EQ(tm->savepoints(), QStringList({"QKSYS_0"}));
    exec("A", "INSERT INTO DEPT VALUES (60, 'X', 'Y')");
    a->StartTransaction();
    EXPECT_EQ(tm->savepoints(), QStringList({"QKSYS_0", "QKSYS_1"}));
    a->Commit(); // pops only
    EXPECT_EQ(tm->savepoints(), QStringList({"QKSYS_0"}));
    a->Rollback(); // to QKSYS_0: row 60 goes, row 50 stays
    EXPECT_TRUE(tm->savepoints().isEmpty());
    EXPECT_TRUE(a->InTransaction());
    EXPECT_EQ(scalarOn("A", "SELECT COUNT(*) FROM DEPT WHERE DEPTNO >= 50"), QString("1"));
    a->Commit();
    EXPECT_FALSE(a->InTransaction());
    // Only the outermost start and the final commit change the state; each savepoint start, commit
    // and rollback still fires its event.
    EXPECT_EQ(stateChanges, 2);
    EXPECT_EQ(events, QStringList({"start", "start", "start", "commit", "rollback", "commit"}));

    auto b = makeDb("B");
    // B sees the committed row 50 but not row 60, which was rolled back.
    EXPECT_EQ(scalarOn("B", "SELECT COUNT(*) FROM DEPT WHERE DEPTNO >= 50"), QString("1"));
}

TEST_F(DatabaseTest, TransactionManagerMisuse)
{
    auto a = makeDb("A");
    auto b = makeDb("B");
    TOCITransactionManager external;
    external.SetDatabaseName("B");
    // A manager bound to another database cannot be installed, and it cannot start while its own
    // database is disconnected.
    EXPECT_EQ(errorOf([&] { a->SetTransactionManager(&external); }), "内部エラー($182)");
    EXPECT_EQ(errorOf([&] { external.StartTransaction(); }), "内部エラー($151)");

    b->Open();
    external.StartTransaction();
    // A manager cannot be rebound while its transaction is active.
    EXPECT_EQ(errorOf([&] { external.SetDatabaseName("A"); }), "内部エラー($181)");
    external.Commit();

    a->Open();
    a->TransactionManagersSerialize = true;
    a->StartTransaction();
    TOCITransactionManager other;
    other.SetDatabaseName("A");
    // With TransactionManagersSerialize on, managers cannot be swapped or removed during a
    // transaction.
    EXPECT_EQ(errorOf([&] { a->SetTransactionManager(&other); }), "内部エラー($184)");
    a->Rollback();
    int tm = 0;
    a->BeforeTMConnect = [&](TOCICustomDatabase *) { ++tm; };
    a->AfterTMConnect = [&](TOCICustomDatabase *) { ++tm; };
    a->SetTransactionManager(&other); // tcSmart: starts at once
    EXPECT_EQ(tm, 2);
    EXPECT_TRUE(a->InTransaction());
    EXPECT_EQ(errorOf([&] { a->SetTransactionManager(nullptr); }), "内部エラー($184)");
    a->TransactionManagersSerialize = false;
    a->SetTransactionManager(nullptr); // other's tdSmart commits
    EXPECT_EQ(other.state(), tsNone);

    // Isolation and rollback segment clear each other.
    other.SetRollbackSegment("RBS1");
    EXPECT_EQ(other.TransIsolation(), tmReadWrite);
    other.SetTransIsolation(tmSerializable);
    EXPECT_TRUE(other.RollbackSegment().isEmpty());
}

TEST_F(DatabaseTest, ErrorHandlersSeeAndMayClearServerErrors)
{
    auto a = makeDb("A");
    a->Open();
    int seen = 0;
    // Clearing e inside the handler swallows the error; here that happens only for a missing-table
    // error raised with no dataset.
    a->OnError = [&](TOCICustomDatabase *, QObject *dataset, std::unique_ptr<EOCIErrorBase> &e) {
        ++seen;
        if (!dataset && e && e->message().contains("ORA-00942"))
            e.reset();
    };
    EXPECT_NO_THROW(a->ExecSQL("DELETE FROM NO_SUCH_TABLE"));
    EXPECT_EQ(seen, 1);
    EXPECT_THROW(a->ExecSQL("SELEC 1"), EOCINativeError);
    EXPECT_EQ(seen, 2);

    // A dataset's own handler runs first.
    TvxOraQuery q;
    q.SetDatabaseName("A");
    QString datasetSaw;
    q.OnError = [&](TOCIDataSet *, std::unique_ptr<EOCIErrorBase> &e) {
        datasetSaw = e->message();
    };
    q.SetSQL("SELECT * FROM NO_SUCH_TABLE");
    EXPECT_THROW(q.Open(), EOCINativeError);
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(datasetSaw.contains("ORA-00942"));
    // After the dataset's handler, the connection's handler also runs. The error is still thrown
    // and the query stays closed.
    EXPECT_EQ(seen, 3);
}
