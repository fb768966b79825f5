// The session view of a busy instance: 200 sessions, half of them held by a second
// process, read through V$SESSION, timed against 200 rows of a table as wide (the
// same number of columns, of the same kinds) read the same way.
// Target: V$SESSION within 3 times the table (medians of 15 runs).
// Writes beside it: an UPDATE of every row of a 100,000-row table, through the server
// and through SQLite's C API on the table that stores it (the ratio is printed), and a
// full scan of it while another session holds one changed row, against the same scan
// without. Target: the held scan within 1.5 times the other (medians of 5 runs).
// Usage: bench_sessions [SESSIONS]
#include "engine.h"
#include "fetchdata.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace vxsim;

namespace {

// Reads every row and adds up each cell's length so that the cells are really fetched, then
// returns the row count. The byte total is masked to zero before it is added, so it never changes
// the result.
int64_t readAll(Session &s, const std::string &sql)
{
    auto st = s.prepare(sql);
    st->execute();
    int64_t rows = 0;
    size_t bytes = 0;
    while (st->fetch()) {
        for (int i = 0; i < st->columnCount(); ++i)
            bytes += st->cell(i).n;
        ++rows;
    }
    return rows + int64_t(bytes & 0);
}

// Logs n sessions onto BENCH with alternating users: even indexes log on as SYSTEM and odd ones as
// SCOTT, so n = 4 gives SYSTEM, SCOTT, SYSTEM, SCOTT. The sessions stay open for as long as the
// returned vector holds them.
std::vector<std::unique_ptr<Session>> openSessions(int n)
{
    auto db = attach("BENCH");
    std::vector<std::unique_ptr<Session>> out;
    for (int i = 0; i < n; ++i)
        out.push_back(db->logon(i % 2 ? "SCOTT" : "SYSTEM", i % 2 ? "TIGER" : "MANAGER",
                                LogonMode::Normal, nullptr));
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The second process: opens its half and holds it until its input closes.
    if (argc == 3 && std::string(argv[1]) == "--hold") {
        // This branch runs in the child. Its sessions live in held until the branch returns.
        // Printing ready releases the parent's blocking read only once every session is open. The
        // loop then blocks on stdin until the parent closes its end of the pipe, and read returns
        // 0.
        auto held = openSessions(std::atoi(argv[2]));
        std::printf("ready\n");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        return 0;
    }
    // The count is at least 2 so that both processes get something. With 2, the child opens 1
    // session, this process opens none of its own, and sys is the second.
    const int sessions = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    char tmpl[] = "/tmp/vxbench-sessions-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 2;
    const std::string dir = tmpl;
    ::setenv("VXSIM_DATA", dir.c_str(), 1);
    createDatabase(dir, "BENCH", true);
    setServerParameter(dir, "BENCH", "processes", "500");
    setServerParameter(dir, "BENCH", "sessions", "550");

    // toChild becomes the child's stdin and carries nothing; its closing alone ends the hold.
    // fromChild becomes the child's stdout and carries the ready line.
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return 2;
    const pid_t child = ::fork();
    // In the child, the pipe ends become stdin and stdout. The same executable is then started
    // again in --hold mode for half the sessions, and _exit runs only if execl fails.
    if (child == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        const std::string half = std::to_string(sessions / 2);
        ::execl("/proc/self/exe", "bench_sessions", "--hold", half.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    char buf[16];
    if (::read(fromChild[0], buf, sizeof buf) <= 0)
        return 2;
    // Together with the child's half and sys, this gives exactly the requested count: 200 means
    // 100 sessions in the child, 99 here and 1 for sys.
    auto mine = openSessions(sessions - sessions / 2 - 1);
    auto sys = attach("BENCH")->logon("SYSTEM", "MANAGER", LogonMode::Normal, nullptr);

    // A table as wide as V$SESSION: its 31 columns, of the same kinds.
    std::string cols, values;
    const char *kinds[] = {"RAW(8)",       "NUMBER",       "NUMBER",       "NUMBER",
                           "RAW(8)",       "NUMBER",       "VARCHAR2(30)", "NUMBER",
                           "NUMBER",       "VARCHAR2(16)", "VARCHAR2(16)", "VARCHAR2(8)",
                           "VARCHAR2(9)",  "NUMBER",       "VARCHAR2(30)", "VARCHAR2(30)",
                           "VARCHAR2(12)", "VARCHAR2(64)", "VARCHAR2(30)", "VARCHAR2(512)",
                           "VARCHAR2(10)", "RAW(8)",       "NUMBER",       "RAW(8)",
                           "NUMBER",       "VARCHAR2(48)", "VARCHAR2(32)", "VARCHAR2(64)",
                           "NUMBER",       "DATE",         "NUMBER"};
    const int ncols = int(sizeof kinds / sizeof kinds[0]);
    for (int i = 0; i < ncols; ++i) {
        const std::string k = kinds[i];
        // This builds "C0 RAW(8), C1 NUMBER, ..." and a matching value list. RAW columns get one
        // fixed HEXTORAW literal, NUMBER columns the placeholder :n, the DATE column SYSDATE, and
        // text columns a short literal, with a longer path for the 512-character one.
        cols += (i ? ", C" : "C") + std::to_string(i) + " " + k;
        values += i ? ", " : "";
        if (k[0] == 'R')
            values += "HEXTORAW('000000006A001000')";
        else if (k[0] == 'N')
            values += ":n";
        else if (k[0] == 'D')
            values += "SYSDATE";
        else
            values += k == "VARCHAR2(512)" ? "'/usr/lib/vexilo/bin/vexilo'"
                                           : "'col " + std::to_string(i) + "'";
    }
    sys->prepare("CREATE TABLE WIDE (" + cols + ")")->execute();
    for (int r = 0; r < sessions; ++r) {
        auto st = sys->prepare("INSERT INTO WIDE VALUES (" + values + ")");
        // A single bind named N is given for all the :n placeholders in row r.
        st->bind("N", false, Value::integer(r));
        st->execute();
    }
    sys->commit();

    const int64_t sessionRows = readAll(*sys, "SELECT * FROM V$SESSION");
    const int64_t tableRows = readAll(*sys, "SELECT * FROM WIDE");
    auto time = [&](const std::string &sql) {
        std::vector<double> t;
        // When BENCH_RUNS is set it replaces the 15 runs; it is read again at every loop test.
        for (int i = 0; i < (std::getenv("BENCH_RUNS") ? std::atoi(std::getenv("BENCH_RUNS")) : 15);
             ++i) {
            const auto start = std::chrono::steady_clock::now();
            readAll(*sys, sql);
            t.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return benchkit::median(t);
    };
    const double view = time("SELECT * FROM V$SESSION");
    const double table = time("SELECT * FROM WIDE");

    // A table doubled up to 100,000 rows.
    const int bigRows = 100000;
    auto run = [&](Session &s, const std::string &sql) { s.prepare(sql)->execute(); };
    run(*sys, "CREATE TABLE BIG (ID NUMBER PRIMARY KEY, V NUMBER, S VARCHAR2(20))");
    run(*sys, "INSERT INTO BIG VALUES (1, 1, 'row')");
    // Each pass doubles the table by copying the rows whose shifted ID stays within the limit.
    // have runs 1, 2, 4 up to 65536, so there are 17 inserts. The last copies IDs 1 to 34464 to
    // 65537 to 100000, leaving exactly IDs 1 to 100000.
    for (int have = 1; have < bigRows; have *= 2)
        run(*sys, "INSERT INTO BIG SELECT ID + " + std::to_string(have) +
                      ", V, S FROM BIG WHERE ID + " + std::to_string(have) +
                      " <= " + std::to_string(bigRows));
    sys->commit();
    std::string objectId;
    {
        auto st = sys->prepare("SELECT OBJECT_ID FROM USER_OBJECTS WHERE OBJECT_NAME = 'BIG'");
        st->execute();
        if (!st->fetch())
            return 2;
        const CellView c = st->cell(0);
        // The id can come back as text or as an integer; either way it becomes the digits used to
        // name the stored table below.
        objectId = c.p ? std::string(c.p, c.n) : std::to_string(c.i);
    }
    auto timeWrite = [&](const std::function<void()> &f) {
        std::vector<double> t;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            f();
            t.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return benchkit::median(t);
    };
    // Each of the five runs updates all 100,000 rows and commits, so V has grown by 5 once they
    // finish.
    const double updateServer = timeWrite([&] {
        run(*sys, "UPDATE BIG SET V = V + 1");
        sys->commit();
    });
    sqlite3 *direct = nullptr;
    if (sqlite3_open((dir + "/BENCH/BENCH.db").c_str(), &direct) != SQLITE_OK)
        return 2;
    // SQLite waits up to 5000 ms on a locked database instead of failing at once.
    sqlite3_busy_timeout(direct, 5000);
    // The statement targets the table named T plus the object id in the database file under the
    // data directory, with one transaction per run. The result of sqlite3_exec is not checked.
    const std::string directSql = "BEGIN; UPDATE T" + objectId + " SET C2 = C2 + 1; COMMIT";
    const double updateDirect =
        timeWrite([&] { sqlite3_exec(direct, directSql.c_str(), nullptr, nullptr, nullptr); });
    sqlite3_close(direct);
    const int64_t bigSeen = readAll(*sys, "SELECT * FROM BIG");
    const double scanAlone = time("SELECT * FROM BIG");
    auto holder = attach("BENCH")->logon("SYSTEM", "MANAGER", LogonMode::Normal, nullptr);
    // This change is left uncommitted. The held scan below runs from sys while this session keeps
    // one changed row, and the change is rolled back afterwards.
    run(*holder, "UPDATE BIG SET V = 0 WHERE ID = 1");
    const double scanHeld = time("SELECT * FROM BIG");
    holder->rollback();
    holder->close();

    ::close(toChild[1]);
    ::waitpid(child, nullptr, 0);
    // By this point the child has been told to finish, by closing its stdin pipe, and has been
    // reaped. This process's own sessions are released next.
    mine.clear();
    sys->close();
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing.
    std::filesystem::remove_all(dir, ec);

    const double ratio = view / table;
    const double updateRatio = updateServer / updateDirect;
    const double scanRatio = scanHeld / scanAlone;
    std::printf("big_rows: %lld\n", static_cast<long long>(bigSeen));
    std::printf("update_server: %.1f ms\n", updateServer * 1000);
    std::printf("update_sqlite: %.1f ms\n", updateDirect * 1000);
    std::printf("update_ratio: %.2f\n", updateRatio);
    std::printf("scan_alone: %.1f ms\n", scanAlone * 1000);
    std::printf("scan_held: %.1f ms\n", scanHeld * 1000);
    std::printf("v$session_rows: %lld\n", static_cast<long long>(sessionRows));
    std::printf("table_rows: %lld\n", static_cast<long long>(tableRows));
    std::printf("v$session: %.3f ms\n", view * 1000);
    std::printf("table: %.3f ms\n", table * 1000);
    std::printf("ratio: %.2f\n", ratio);
    std::printf("target v$session_vs_table: %.2f <= 3 %s\n", ratio, ratio <= 3 ? "ok" : "MISSED");
    std::printf("target scan_held_vs_alone: %.2f <= 1.5 %s\n", scanRatio,
                scanRatio <= 1.5 ? "ok" : "MISSED");
    // The exit code is 0 only when both targets are met; the update ratio is printed but not
    // checked.
    return ratio <= 3 && scanRatio <= 1.5 ? 0 : 1;
}
