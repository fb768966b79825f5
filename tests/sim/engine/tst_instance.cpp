// One instance for every process of a database: vxsim children of the test see each
// other's sessions, die, get killed, and share DDL and sequences with the test's own
// sessions.
#include "enginefixture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A `vxsim sql` child driven through a pipe, one statement at a time.
class SqlChild
{
public:
    // Opens two pipes, one carrying statements into the child and one carrying its output back,
    // then forks and execs the tool with "sql", "TESTDB" and the credentials. If a pipe cannot be
    // made, the object keeps m_pid, m_in and m_out at -1. If execl fails, the child leaves with
    // status 127.
    explicit SqlChild(const std::string &credentials)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        // In the child (fork returned 0), the read end of the statement pipe becomes stdin, and
        // stdout and stderr both go into the output pipe, so error lines arrive in the same stream
        // as results.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(VXSIM_TOOL, VXSIM_TOOL, "sql", "TESTDB", credentials.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps only the write end of the statement pipe and the read end of the output
        // pipe. It closes its copy of out[1] so that a read sees end of file once the child and
        // its descriptors are gone.
        m_in = in[1];
        m_out = out[0];
    }
    // Closes the statement pipe first, then SIGKILLs and reaps the child so no zombie is left, and
    // closes the output pipe last. After killHard, m_pid is -1 and the signal step is skipped.
    ~SqlChild()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    // Exposed so tests can SIGSTOP and SIGCONT the child directly.
    pid_t pid() const { return m_pid; }

    // Sends a statement (a block when it starts with BEGIN) without waiting.
    void send(const std::string &sql)
    {
        // rfind with position 0 only matches at the start, so "BEGIN ..." is terminated by a "/"
        // line and anything else by ";". For example, the first send of "SELECT 1 FROM DUAL"
        // writes "SELECT 1 FROM DUAL;\nPROMPT ~~1\n".
        const bool block = sql.rfind("BEGIN", 0) == 0;
        write(sql + (block ? "\n/\n" : ";\n") + "PROMPT ~~" + std::to_string(++m_sent) + "\n");
    }
    // The lines the statement sent last printed; "<timeout>" when none came in time.
    std::vector<std::string> result(int timeoutMs = 10000)
    {
        // The marker echoed by the PROMPT after the last sent statement. Every line before it
        // belongs to that statement's output.
        const std::string marker = "~~" + std::to_string(m_sent);
        std::vector<std::string> lines;
        std::string line;
        // readLine fails on a poll timeout or on end of file. Either way the lines gathered so far
        // are kept and "<timeout>" is appended. The timeout applies to each wait for more data,
        // not to the whole call.
        while (readLine(line, timeoutMs)) {
            if (line == marker)
                return lines;
            lines.push_back(line);
        }
        lines.push_back("<timeout>");
        return lines;
    }
    // Sends one statement and waits up to the default 10 seconds for its output and marker.
    std::vector<std::string> run(const std::string &sql)
    {
        send(sql);
        return result();
    }
    // The one value of a one-row query.
    std::string value(const std::string &sql)
    {
        const std::vector<std::string> r = run(sql);
        // A one-row query prints a header line and one value line, so exactly two lines means
        // success. Otherwise the last line is returned in angle brackets: an error becomes
        // "<ORA-...>", and an empty result gives "<>".
        return r.size() == 2 ? r[1] : "<" + (r.empty() ? std::string() : r.back()) + ">";
    }
    // m_pid is set to -1 after reaping so the destructor does not signal the same pid again. The
    // pipe descriptors stay open until destruction.
    void killHard()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    // ::write may accept only part of the buffer, so the loop continues from the offset reached.
    // It stops quietly on an error or a zero-byte write.
    void write(const std::string &s)
    {
        size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::write(m_in, s.data() + done, s.size() - done);
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }
    // Complete lines already buffered are returned without polling. Only when no newline is
    // buffered does it wait for more data. A partial line stays in m_buf for the next call.
    bool readLine(std::string &line, int timeoutMs)
    {
        for (;;) {
            const size_t nl = m_buf.find('\n');
            if (nl != std::string::npos) {
                line = m_buf.substr(0, nl);
                m_buf.erase(0, nl + 1);
                return true;
            }
            pollfd p{m_out, POLLIN, 0};
            // poll returns 0 on timeout and -1 on error, and both end the read.
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            // Zero means end of file: the child has exited and no write end of the output pipe
            // remains open.
            if (n <= 0)
                return false;
            m_buf.append(chunk, size_t(n));
        }
    }

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    // Count of statements sent, used to number the PROMPT markers. Zero until the first send, so a
    // result() before any send looks for "~~0".
    int m_sent = 0;
    // Bytes read from the child but not yet returned as lines.
    std::string m_buf;
};

// Splits one output line on tabs, keeping empty inner fields: "a\t\tb" gives {"a", "", "b"}. A
// trailing tab adds no empty field, so "1\t" gives {"1"}.
std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, '\t'))
        out.push_back(f);
    return out;
}

class InstanceTest : public EngineTest
{
protected:
    // The variables are set before the base SetUp, and every SqlChild started later inherits them
    // through execl, so the instance and each child process share the same timings.
    void SetUp() override
    {
        // Dead processes are found within a tenth of a second, and a kill whose
        // victim cannot act gives up after one.
        ::setenv("VXSIM_PMON_MS", "100", 1);
        ::setenv("VXSIM_KILL_WAIT_MS", "1000", 1);
        EngineTest::SetUp();
    }
    // SID,SERIAL# of a child's session, as an administrator reads it.
    std::string sidSerial(vxsim::Session &admin, SqlChild &c)
    {
        // The child reports its own SID. The administrator then reads the serial for that SID,
        // producing the "sid,serial" form that KILL SESSION takes.
        const std::string sid = c.value("SELECT MAX(SID) FROM V$MYSTAT");
        return scalar(admin, "SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE SID = " + sid);
    }
};

TEST_F(InstanceTest, ProcessesSeeEachOthersSessionsAndADeadOneLeavesNothing)
{
    auto system = logon("system", "manager");
    SqlChild a("scott/tiger"), b("system/manager");
    // Each child is its own process with its own session, so the two SIDs must differ.
    const std::string sidA = a.value("SELECT MAX(SID) FROM V$MYSTAT");
    const std::string sidB = b.value("SELECT MAX(SID) FROM V$MYSTAT");
    ASSERT_NE(sidA, sidB);
    // "OK 1" is the child's report of one row changed. A's transaction stays open for the checks
    // that follow.
    ASSERT_EQ(a.run("UPDATE EMP SET SAL = SAL + 1000 WHERE EMPNO = 7369"),
              std::vector<std::string>{"OK 1"});

    // B sees A: its program, idle status, last command; and itself busy.
    std::map<std::string, std::vector<std::string>> bySid;
    // The header line is keyed too, under its first column name, which no check reads.
    for (const std::string &line :
         b.run("SELECT SID, STATUS, USERNAME, PROGRAM, COMMAND, TYPE FROM V$SESSION"))
        bySid[fields(line)[0]] = fields(line);
    ASSERT_TRUE(bySid.count(sidA)) << sidA;
    EXPECT_EQ(bySid[sidA][1], "INACTIVE");
    EXPECT_EQ(bySid[sidA][2], "SCOTT");
    // Only the part after the last slash is compared, so a full path to the binary still matches.
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is compared.
    EXPECT_EQ(bySid[sidA][3].substr(bySid[sidA][3].rfind('/') + 1), "vxsim");
    EXPECT_EQ(bySid[sidA][4], "6"); // UPDATE
    EXPECT_EQ(bySid[sidA][5], "USER");
    EXPECT_EQ(bySid[sidB][1], "ACTIVE");
    EXPECT_EQ(bySid[sidB][4], "3"); // SELECT
    // SID 1 is expected to be a background session.
    EXPECT_EQ(bySid["1"][5], "BACKGROUND");

    // The session window's cursor join shows A's statement, in pieces of 64.
    std::string text;
    const std::vector<std::string> pieces =
        b.run("SELECT B.SQL_TEXT FROM V$OPEN_CURSOR A, V$SQLTEXT B WHERE A.SID = " + sidA +
              " AND A.ADDRESS = B.ADDRESS AND A.HASH_VALUE = B.HASH_VALUE ORDER BY B.ADDRESS, "
              "B.HASH_VALUE, B.COMMAND_TYPE, B.PIECE");
    for (size_t i = 1; i < pieces.size(); ++i)
        text += pieces[i];
    EXPECT_NE(text.find("UPDATE EMP SET SAL = SAL + 1000 WHERE EMPNO = 7369"), std::string::npos)
        << text;
    // A's transaction and its table lock, on EMP's object number.
    const std::string emp = scalar(
        *system, "SELECT OBJECT_ID FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'EMP'");
    // DECODE turns ID1 into 0 for non-TM rows, so only the TM row has to name an object number. A
    // holds EMP in mode 3 and its transaction in mode 6, and requests nothing.
    EXPECT_EQ(
        rows(*system, "SELECT TYPE, DECODE(TYPE, 'TM', ID1, 0), LMODE, REQUEST FROM V$LOCK "
                      "WHERE SID = " +
                          sidA + " ORDER BY TYPE"),
        (std::vector<std::vector<std::string>>{{"TM", emp, "3", "0"}, {"TX", "0", "6", "0"}}));
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM V$ACCESS WHERE SID = " + sidA +
                                  " AND OBJECT = 'EMP' AND TYPE = 'TABLE'"),
              "1");

    a.killHard();
    // Whoever reads the views does PMON's work: no session, lock or change is left.
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM V$SESSION WHERE SID = " + sidA), "0");
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM V$LOCK WHERE SID = " + sidA), "0");
    // 800 is the salary before A's +1000, so the dead session's uncommitted change has been rolled
    // back.
    EXPECT_EQ(scalar(*system, "SELECT SAL FROM SCOTT.EMP WHERE EMPNO = 7369"), "800");
    // The write succeeds without waiting, which shows A's row lock went away with it.
    EXPECT_EQ(exec(*system, "UPDATE SCOTT.EMP SET SAL = 801 WHERE EMPNO = 7369"), 1);
    // Undoes the check's own change so later tests see the original row.
    exec(*system, "ROLLBACK");
}

TEST_F(InstanceTest, SidsAreReusedWithAGrowingSerial)
{
    auto system = logon("system", "manager");
    auto first = logon("scott", "tiger");
    const int sid = first->sid();
    const std::string serial =
        scalar(*system, "SELECT SERIAL# FROM V$SESSION WHERE SID = " + std::to_string(sid));
    // The session is ended and its handle released before the next logon, so its SID is free to be
    // handed out again.
    first->end();
    first.reset();
    auto again = logon("scott", "tiger");
    EXPECT_EQ(again->sid(), sid);
    EXPECT_EQ(scalar(*system, "SELECT SERIAL# FROM V$SESSION WHERE SID = " + std::to_string(sid)),
              std::to_string(
                  std::stoi(serial) +
                  1)); // Each session has its dedicated server, with a process number of its own.
    // If sessions shared a process, the distinct SPID count would be lower than the session count.
    EXPECT_EQ(scalar(*system, "SELECT COUNT(DISTINCT A.SPID) FROM V$PROCESS A, V$SESSION B WHERE "
                              "A.ADDR = B.PADDR"),
              scalar(*system, "SELECT COUNT(*) FROM V$SESSION"));
}

TEST_F(InstanceTest, KillOfAnIdleSessionUndoesItsWorkAtOnce)
{
    auto system = logon("system", "manager");
    SqlChild victim("scott/tiger");
    // Leaves an uncommitted change and its locks behind before the kill.
    ASSERT_EQ(victim.run("UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 10"),
              std::vector<std::string>{"OK 1"});
    const std::string id = sidSerial(*system, victim);
    exec(*system, "ALTER SYSTEM KILL SESSION '" + id + "'");
    const std::string sid = id.substr(0, id.find(','));
    // A killed idle session stays listed with status KILLED until its own client makes another
    // call.
    EXPECT_EQ(scalar(*system, "SELECT STATUS FROM V$SESSION WHERE SID = " + sid), "KILLED");
    // Its lock went with the kill: this write does not wait.
    EXPECT_EQ(exec(*system, "UPDATE SCOTT.DEPT SET LOC = 'Y' WHERE DEPTNO = 10"), 1);
    exec(*system, "ROLLBACK");
    // The first call after the kill reports ORA-00028. Only the call after that gets ORA-01012,
    // and by then the session row is gone.
    EXPECT_EQ(victim.run("SELECT LOC FROM DEPT WHERE DEPTNO = 10"),
              std::vector<std::string>{"ORA-00028: your session has been killed"});
    EXPECT_EQ(victim.run("SELECT LOC FROM DEPT WHERE DEPTNO = 10"),
              std::vector<std::string>{"ORA-01012: not logged on"});
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM V$SESSION WHERE SID = " + sid), "0");
    // NEW YORK is the committed location, so the victim's 'X' was undone.
    EXPECT_EQ(scalar(*system, "SELECT LOC FROM SCOTT.DEPT WHERE DEPTNO = 10"), "NEW YORK");
}

TEST_F(InstanceTest, KillStopsASessionInsideItsCall)
{
    auto system = logon("system", "manager");
    // Asleep in a block, and waiting for the test's own transaction.
    const std::vector<std::string> calls = {"BEGIN DBMS_LOCK.SLEEP(30); END;",
                                            "UPDATE DEPT SET LOC = 'Z' WHERE DEPTNO = 20"};
    // Each round uses a fresh child, so a killed session never carries over to the next case.
    for (const std::string &sql : calls) {
        SCOPED_TRACE(sql);
        SqlChild victim("scott/tiger");
        const std::string id = sidSerial(*system, victim);
        // Opens a transaction in the test's session before the victim's call. For the UPDATE
        // round, the lock check below expects the victim to request a TX in mode 6 while the test
        // holds one.
        exec(*system, "UPDATE SCOTT.EMP SET COMM = 1 WHERE EMPNO = 7369");
        victim.send(sql);
        // Gives the child time to start its call, so its status reads ACTIVE rather than INACTIVE.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string sid = id.substr(0, id.find(','));
        EXPECT_EQ(scalar(*system, "SELECT STATUS FROM V$SESSION WHERE SID = " + sid), "ACTIVE");
        if (sql.rfind("UPDATE", 0) == 0) {
            // The waiter requests the transaction the test's session holds, which blocks.
            EXPECT_EQ(rows(*system, "SELECT SID, LMODE, REQUEST, BLOCK FROM V$LOCK WHERE TYPE = "
                                    "'TX' ORDER BY SID"),
                      (std::vector<std::vector<std::string>>{
                          {std::to_string(system->sid()), "6", "0", "1"}, {sid, "0", "6", "0"}}));
        }
        const auto start = std::chrono::steady_clock::now();
        exec(*system, "ALTER SYSTEM KILL SESSION '" + id + "'");
        // The sleep lasts 30 seconds, so returning within 3 shows the kill cut into the call
        // instead of waiting for it to end. The wait limit was set to 1000 ms in SetUp.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        // The pending call's own output is the kill error. No further statement is needed to see
        // it.
        EXPECT_EQ(victim.result(),
                  std::vector<std::string>{"ORA-00028: your session has been killed"});
        EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM V$SESSION WHERE SID = " + sid), "0");
        // Ends the test session's transaction so the next round starts with no lock held.
        exec(*system, "ROLLBACK");
    }
}

TEST_F(InstanceTest, KillRefusesWhatTheServerRefuses)
{
    auto system = logon("system", "manager");
    auto scott = logon("scott", "tiger");
    const std::string own =
        scalar(*system, "SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE SID = " +
                            std::to_string(system->sid()));
    const std::string other =
        scalar(*system, "SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE SID = " +
                            std::to_string(scott->sid()));
    const std::string sid = std::to_string(scott->sid());
    // Own session gives 27. SID 1, a background session, gives 29. An unknown SID, or a known SID
    // with the wrong serial, gives 30. A missing serial or non-numeric parts give 26.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {own, "ORA-00027: cannot kill current session"},
        {"1,1", "ORA-00029: session is not a user session"},
        {"999,1", "ORA-00030: User session ID does not exist."},
        {sid + ",9999", "ORA-00030: User session ID does not exist."},
        {sid, "ORA-00026: missing or invalid session ID"},
        {"a,b", "ORA-00026: missing or invalid session ID"},
    };
    for (const auto &[arg, expected] : cases)
        EXPECT_EQ(error(*system, "ALTER SYSTEM KILL SESSION '" + arg + "'"), expected) << arg;
    // The scott session lacks the privilege to kill, even when the target exists.
    EXPECT_EQ(error(*scott, "ALTER SYSTEM KILL SESSION '" + other + "'"),
              "ORA-01031: insufficient privileges");
    EXPECT_EQ(error(*system, "ALTER SYSTEM FLUSH EVERYTHING"),
              "ORA-02065: illegal option for ALTER SYSTEM");

    // A victim whose process cannot act: the killer gives up, the session is
    // marked, and it dies once its process runs again.
    SqlChild victim("scott/tiger");
    const std::string id = sidSerial(*system, victim);
    ::kill(victim.pid(), SIGSTOP);
    int status = 0;
    ::waitpid(victim.pid(), &status, WUNTRACED);
    // The killer waits about the 1000 ms set in SetUp, gives up, and reports that the session is
    // only marked.
    EXPECT_EQ(error(*system, "ALTER SYSTEM KILL SESSION '" + id + "'"),
              "ORA-00031: session marked for kill");
    // An empty error string means the IMMEDIATE form succeeded.
    EXPECT_EQ(error(*system, "ALTER SYSTEM KILL SESSION '" + id + "' IMMEDIATE"), "");
    ::kill(victim.pid(), SIGCONT);
    EXPECT_EQ(victim.run("SELECT 1 FROM DUAL"),
              std::vector<std::string>{"ORA-00028: your session has been killed"});
}

TEST_F(InstanceTest, LimitsOfSessionsAndProcesses)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"sessions", "4", "ORA-00018: maximum number of sessions exceeded"},
        {"processes", "4", "ORA-00020: maximum number of processes (4) exceeded"},
    };
    for (const auto &[key, value, expected] : cases) {
        // Sets the limit to 4 for one case at a time; the other limit keeps its current value.
        vxsim::setServerParameter(m_dataDir, "TESTDB", key, value);
        // Two background sessions and two users fill the instance.
        auto one = logon("scott", "tiger");
        auto two = logon("scott", "tiger");
        // A third logon from this process must throw. Reaching ADD_FAILURE means it was accepted.
        try {
            logon("scott", "tiger");
            ADD_FAILURE() << key;
        } catch (const vxsim::OraError &e) {
            EXPECT_EQ(e.message(), expected);
        }
        SqlChild third("scott/tiger");
        // The child prints the refusal and then reaches end of file without ever echoing a marker
        // (m_sent is 0), so "<timeout>" follows the error line.
        EXPECT_EQ(third.result(), (std::vector<std::string>{expected, "<timeout>"}));
        // The limit is raised back to 200 before the sessions are released, so the next case and
        // later tests are not capped at 4.
        vxsim::setServerParameter(m_dataDir, "TESTDB", key, "200");
        one.reset();
        two.reset();
    }
}

TEST_F(InstanceTest, AnotherProcessDdlReachesThisProcessCaches)
{
    auto scott = logon("scott", "tiger");
    auto hr = logon("hr", "hr");
    exec(*scott, "CREATE TABLE T37 (A NUMBER)");
    exec(*scott, "INSERT INTO T37 VALUES (1)");
    exec(*scott, "COMMIT");
    EXPECT_EQ(rows(*scott, "SELECT * FROM T37"), (std::vector<std::vector<std::string>>{{"1"}}));
    // Before the grant, HR cannot see the table.
    EXPECT_EQ(error(*hr, "SELECT * FROM SCOTT.T37"), "ORA-00942: table or view does not exist");
    SqlChild other("scott/tiger");
    // DDL reports "OK 0": no rows are counted.
    ASSERT_EQ(other.run("ALTER TABLE T37 ADD (B NUMBER DEFAULT 2)"),
              std::vector<std::string>{"OK 0"});
    ASSERT_EQ(other.run("GRANT SELECT ON T37 TO HR"), std::vector<std::string>{"OK 0"});
    // The existing row now shows the new column's default 2, so this process's session picked up
    // the other process's ALTER.
    EXPECT_EQ(rows(*scott, "SELECT * FROM T37"),
              (std::vector<std::vector<std::string>>{{"1", "2"}}));
    // An empty error string means HR's query now succeeds.
    EXPECT_EQ(error(*hr, "SELECT * FROM SCOTT.T37"), "");
}

TEST_F(InstanceTest, NextvalNeverRepeatsAcrossProcesses)
{
    auto scott = logon("scott", "tiger");
    exec(*scott, "CREATE SEQUENCE S37 CACHE 20");
    SqlChild a("scott/tiger"), b("scott/tiger");
    // A multiset keeps duplicates, so any repeated value would make it differ from the expected
    // set.
    std::multiset<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        seen.insert(a.value("SELECT S37.NEXTVAL FROM DUAL"));
        seen.insert(b.value("SELECT S37.NEXTVAL FROM DUAL"));
        seen.insert(scalar(*scott, "SELECT S37.NEXTVAL FROM DUAL"));
    }
    std::multiset<std::string> expected;
    // 5 rounds times 3 sessions gives exactly 1 through 15. Despite CACHE 20, the three processes
    // must draw from one sequence with no gaps and no repeats.
    for (int i = 1; i <= 15; ++i)
        expected.insert(std::to_string(i));
    EXPECT_EQ(seen, expected);
}

TEST_F(InstanceTest, SqlTextComesInPiecesOfSixtyFourWithBlanksForLineEnds)
{
    auto system = logon("system", "manager");
    auto scott = logon("scott", "tiger");
    const std::string text = "SELECT ENAME,\n       JOB\n  FROM EMP\n WHERE DEPTNO = 10 AND SAL > "
                             "1000 AND COMM IS NULL AND ENAME LIKE '%A%'\n ORDER BY ENAME";
    auto st = scott->prepare(text);
    // Executing leaves an open cursor, which V$OPEN_CURSOR lists for this session.
    st->execute();
    const auto pieces = rows(*system, "SELECT B.PIECE, B.SQL_TEXT FROM V$OPEN_CURSOR A, V$SQLTEXT "
                                      "B WHERE A.SID = " +
                                          std::to_string(scott->sid()) +
                                          " AND A.ADDRESS = B.ADDRESS AND A.HASH_VALUE = "
                                          "B.HASH_VALUE ORDER BY B.PIECE");
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Pieces are numbered from 0 with no gaps.
        EXPECT_EQ(pieces[i][0], std::to_string(i));
        EXPECT_LE(pieces[i][1].size(), 64u);
        joined += pieces[i][1];
    }
    // Each newline becomes one blank and nothing is trimmed, so the joined pieces have the same
    // length as the original text.
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_EQ(joined, flat);
    // One address per text, whoever parses it.
    auto again = system->prepare(text);
    EXPECT_EQ(scalar(*system, "SELECT COUNT(DISTINCT ADDRESS) FROM V$OPEN_CURSOR WHERE SQL_TEXT "
                              "LIKE 'SELECT ENAME,%'"),
              "1");
    // The one shared entry counts both sessions as openers.
    EXPECT_EQ(scalar(*system, "SELECT USERS_OPENING FROM V$SQLAREA WHERE SQL_TEXT LIKE 'SELECT "
                              "ENAME,%'"),
              "2");
}

TEST_F(InstanceTest, KillReachesASessionOfTheKillersOwnProcess)
{
    auto system = logon("system", "manager");
    auto scott = logon("scott", "tiger");
    // Both changes stay uncommitted in scott's transaction.
    exec(*scott, "DELETE FROM BONUS");
    exec(*scott, "INSERT INTO BONUS (ENAME) VALUES ('X')");
    const std::string id =
        scalar(*system, "SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE SID = " +
                            std::to_string(scott->sid()));
    exec(*system, "ALTER SYSTEM KILL SESSION '" + id + "'");
    // Scott's uncommitted row 'X' no longer counts once the kill rolls back his transaction.
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM SCOTT.BONUS"), "0");
    // The insert does not wait, so the killed session's locks are gone.
    EXPECT_EQ(exec(*system, "INSERT INTO SCOTT.BONUS (ENAME) VALUES ('Y')"), 1);
    exec(*system, "ROLLBACK");
    EXPECT_EQ(error(*scott, "SELECT * FROM DUAL"), "ORA-00028: your session has been killed");
    EXPECT_EQ(error(*scott, "SELECT * FROM DUAL"), "ORA-01012: not logged on");
    // After the kill, a commit on the dead session throws rather than returning quietly.
    EXPECT_THROW(scott->commit(), vxsim::OraError);
}

TEST_F(InstanceTest, AccessListsWhatCursorsNameAndThePackagesWhoseStateTheSessionHolds)
{
    auto system = logon("system", "manager");
    auto scott = logon("scott", "tiger");
    exec(*scott, "CREATE PACKAGE P37 AS n NUMBER := 1; END;");
    // Changing a package variable gives the session package state, which is why P37 appears in
    // V$ACCESS.
    exec(*scott, "BEGIN P37.n := P37.n + 1; END;");
    // The cursor names two tables, and both must be listed.
    auto st = scott->prepare("SELECT * FROM DEPT, SALGRADE");
    st->execute();
    const auto access = rows(
        *system, "SELECT OBJECT, TYPE FROM V$ACCESS WHERE SID = " + std::to_string(scott->sid()) +
                     " AND OWNER = 'SCOTT' ORDER BY OBJECT");
    // Sorted by OBJECT, the package sits between the two tables.
    EXPECT_EQ(access, (std::vector<std::vector<std::string>>{
                          {"DEPT", "TABLE"}, {"P37", "PACKAGE"}, {"SALGRADE", "TABLE"}}));
}

TEST_F(InstanceTest, SystemStatisticsKeepWhatEndedSessionsDid)
{
    auto system = logon("system", "manager");
    // Reads one system statistic as a number. It runs through the system session, so it adds
    // executions of its own.
    const auto stat = [&](const std::string &name) {
        return std::stoll(
            scalar(*system, "SELECT VALUE FROM V$SYSSTAT WHERE NAME = '" + name + "'"));
    };
    const long long logons = stat("logons cumulative");
    const long long executes = stat("execute count");
    {
        SqlChild child("scott/tiger");
        // Two lines are the header and the count.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(child.run("SELECT COUNT(*) FROM DEPT").size(), 2u);
    }
    // Only the child logged on since the first reading.
    EXPECT_EQ(stat("logons cumulative"), logons + 1);
    // A lower bound, because the reading statements also add executions.
    EXPECT_GE(stat("execute count"), executes + 5 + 2);
    // Once the child is gone, only the system session remains as a current logon.
    EXPECT_EQ(stat("logons current"), 1);
}

} // namespace

// The lock window's statement, its columns SID, user, type, table, mode held, mode
// requested and BLOCK, for the sessions listed.
std::string lockWindowSql(const std::string &sids)
{
    // The outer joins keep TX rows, whose ID1 matches no object, and DECODE leaves the name empty
    // for them. C.TYPE = 'USER' drops background sessions. The SID list is pasted in as given, for
    // example "12, 15".
    return "SELECT A.SID, C.USERNAME, A.TYPE, DECODE(A.TYPE, 'TM', B1.NAME, ''), A.LMODE, "
           "A.REQUEST, A.BLOCK FROM V$LOCK A, SYS.OBJ$ B1, SYS.USER$ B2, V$SESSION C WHERE A.ID1 "
           "= B1.OBJ#(+) AND B1.OWNER# = B2.USER#(+) AND A.SID = C.SID AND C.TYPE = 'USER' AND "
           "A.SID IN (" +
           sids + ")";
}

TEST_F(InstanceTest, AWriterWaitsForTheHolderAsLongAsItTakesAndReadersNeverWait)
{
    auto system = logon("system", "manager");
    // A table nobody has used yet: its storage is made by the first writer, inside
    // that writer's transaction.
    exec(*system, "CREATE TABLE SCOTT.FRESH (N NUMBER)");
    exec(*system, "CREATE VIEW SCOTT.EMPV AS SELECT EMPNO FROM SCOTT.EMP");
    SqlChild holder("scott/tiger"), waiter("scott/tiger");
    const std::string sidH = holder.value("SELECT MAX(SID) FROM V$MYSTAT");
    const std::string sidW = waiter.value("SELECT MAX(SID) FROM V$MYSTAT");
    ASSERT_EQ(holder.run("UPDATE DEPT SET LOC = 'MARS' WHERE DEPTNO = 10"),
              std::vector<std::string>{"OK 1"});
    ASSERT_EQ(holder.run("INSERT INTO FRESH VALUES (1)"), std::vector<std::string>{"OK 1"});
    // Row share for the tables a FOR UPDATE reads (not its view), row exclusive once
    // the same transaction changes one.
    ASSERT_EQ(holder
                  .run("SELECT E.EMPNO FROM EMPV E, SALGRADE S WHERE E.EMPNO = 7369 AND "
                       "S.GRADE = 1 FOR UPDATE")
                  .size(),
              2u);
    // Two lines are the header and DNAME of the one locked row.
    ASSERT_EQ(holder.run("SELECT DNAME FROM DEPT WHERE DEPTNO = 10 FOR UPDATE").size(), 2u);

    // Readers answer at once: the committed rows for others, its own for the holder.
    struct Read
    {
        SqlChild *who;
        const char *sql;
        const char *expected;
    };
    // The holder sees its own uncommitted 'MARS' and the row it inserted. The waiter sees only
    // committed data, and neither read may block.
    for (const Read &r : {Read{&waiter, "SELECT LOC FROM DEPT WHERE DEPTNO = 10", "NEW YORK"},
                          Read{&waiter, "SELECT COUNT(*) FROM FRESH", "0"},
                          Read{&holder, "SELECT LOC FROM DEPT WHERE DEPTNO = 10", "MARS"},
                          Read{&holder, "SELECT COUNT(*) FROM FRESH", "1"}}) {
        SCOPED_TRACE(r.sql);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(r.who->value(r.sql), r.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    // NOWAIT makes the waiter fail at once instead of queueing behind the holder's row lock.
    EXPECT_EQ(waiter.run("SELECT LOC FROM DEPT WHERE DEPTNO = 10 FOR UPDATE NOWAIT").back(),
              "ORA-00054: resource busy and acquire with NOWAIT specified");

    // DDL on a table the holder's transaction holds fails at once.
    for (const char *ddl :
         {"ALTER TABLE SCOTT.DEPT ADD (X NUMBER)", "TRUNCATE TABLE SCOTT.SALGRADE",
          "DROP TABLE SCOTT.FRESH", "CREATE INDEX SCOTT.DL ON SCOTT.DEPT (LOC)"}) {
        SCOPED_TRACE(ddl);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(error(*system, ddl),
                  "ORA-00054: resource busy and acquire with NOWAIT specified");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    // The wait is timed from before the send, so the 5.5 s target below covers the whole wait.
    const auto waitStart = std::chrono::steady_clock::now();
    waiter.send("UPDATE DEPT SET LOC = 'VENUS' WHERE DEPTNO = 10");
    // Gives the waiter time to reach the row lock before the lock table is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The holder's TX blocks; the waiter requests it in exclusive mode.
    std::vector<std::vector<std::string>> expected = {
        {sidH, "SCOTT", "TM", "DEPT", "3", "0", "0"},
        {sidH, "SCOTT", "TM", "EMP", "2", "0", "0"},
        {sidH, "SCOTT", "TM", "SALGRADE", "2", "0", "0"},
        {sidH, "SCOTT", "TM", "FRESH", "3", "0", "0"},
        {sidH, "SCOTT", "TX", "<null>", "6", "0", "1"},
        {sidW, "SCOTT", "TX", "<null>", "0", "6", "0"}};
    std::vector<std::vector<std::string>> locks = rows(*system, lockWindowSql(sidH + ", " + sidW));
    // Both lists are sorted, so the row order of the query does not matter.
    std::sort(locks.begin(), locks.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(locks, expected);
    EXPECT_NE(scalar(*system, "SELECT NVL(LOCKWAIT, 'none') FROM V$SESSION WHERE SID = " + sidW),
              "none");
    // Longer than writers used to wait before giving up.
    EXPECT_EQ(waiter.result(int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    waitStart + std::chrono::milliseconds(5500) -
                                    std::chrono::steady_clock::now())
                                    .count())),
              std::vector<std::string>{"<timeout>"});
    // Committing releases the holder's TX, so the pending update can go through.
    holder.run("COMMIT");
    // The pending UPDATE's own output arrives: one row changed.
    EXPECT_EQ(waiter.result(), std::vector<std::string>{"OK 1"});
    // The stand-in for the table the holder made gives way to the committed rows.
    EXPECT_EQ(waiter.value("SELECT COUNT(*) FROM FRESH"), "1");
    waiter.run("COMMIT");
    // VENUS shows the waiter's update took effect after the holder's commit.
    EXPECT_EQ(scalar(*system, "SELECT LOC FROM SCOTT.DEPT WHERE DEPTNO = 10"), "VENUS");
}

TEST_F(InstanceTest, AWaiterBreaksOffWithOciBreakAndGoesOnWhenTheHolderIsKilledHard)
{
    auto system = logon("system", "manager");
    SqlChild holder("scott/tiger");
    const std::string sidH = holder.value("SELECT MAX(SID) FROM V$MYSTAT");
    ASSERT_EQ(holder.run("UPDATE EMP SET SAL = 1 WHERE EMPNO = 7369"),
              std::vector<std::string>{"OK 1"});

    // A waiter in this process, broken off from another thread.
    auto scott = logon("scott", "tiger");
    // After 300 ms the second thread interrupts scott, which by then is waiting on the holder's
    // row lock.
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        scott->interrupt();
    });
    // The interrupted wait ends with 01013 instead of blocking until the holder finishes.
    EXPECT_EQ(error(*scott, "UPDATE EMP SET SAL = 2 WHERE EMPNO = 7369"),
              "ORA-01013: user requested cancel of current operation");
    breaker.join();

    SqlChild waiter("scott/tiger");
    // A waiter in a separate process queues on the same row while the holder is still alive.
    waiter.send("UPDATE EMP SET COMM = 5 WHERE EMPNO = 7369");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The holder dies without ending its transaction. With dead processes found within 100 ms, the
    // waiter should get the row well inside 5 seconds.
    holder.killHard();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.result(), std::vector<std::string>{"OK 1"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The dead holder's change is gone, and so are its locks.
    EXPECT_EQ(waiter.value("SELECT SAL FROM EMP WHERE EMPNO = 7369"), "800");
    EXPECT_EQ(scalar(*system, "SELECT COUNT(*) FROM V$LOCK WHERE SID = " + sidH), "0");
    // Rolls back the waiter's COMM change so the data stays as committed.
    waiter.run("ROLLBACK");
}

TEST_F(InstanceTest, AQueryReturnsTheRowsAsTheyWereWhenItBegan)
{
    SqlChild writer("scott/tiger");
    auto scott = logon("scott", "tiger");
    auto q = scott->prepare("SELECT EMPNO, SAL FROM EMP");
    q->execute();
    // The first row is fetched before the writer runs, so the query is already under way.
    ASSERT_TRUE(q->fetch());
    // Another process changes every row and commits while the query is half read.
    ASSERT_EQ(writer.run("UPDATE EMP SET SAL = 0"), std::vector<std::string>{"OK 14"});
    writer.run("COMMIT");
    // Counts the row already fetched at 609.
    int rows = 1;
    while (q->fetch()) {
        ++rows;
        // No remaining row may show the committed 0 salary. Column 1 is SAL, and column 0, EMPNO,
        // identifies a failing row.
        EXPECT_NE(cellText(q->cell(1)), "0") << cellText(q->cell(0));
    }
    EXPECT_EQ(rows, 14);
    // The next query sees the commit.
    EXPECT_EQ(scalar(*scott, "SELECT MAX(SAL) FROM EMP"), "0");
}
