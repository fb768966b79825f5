// PL/SQL in the stand-in:
// (a) a block with a FOR loop of 1,000,000 iterations of integer arithmetic and an IF,
//     in iterations per second (target: at least 2,000,000);
// (b) a cursor FOR loop inserting each of 100,000 rows into a second table, against
//     INSERT INTO ... SELECT of the same rows in the same run (target: within 3 times).
// Medians of 3 runs.
#include "engine.h"
#include "fetchdata.h"
#include "stored.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace benchkit;

namespace {

// The FOR loop's iteration count. The printed rate is kLoop divided by the median loop time, so
// 1,000,000 iterations in 0.4 s gives 2,500,000 per second.
constexpr int kLoop = 1000000;
// The number of rows in src. The set insert and the cursor loop both copy these same rows, so
// their times compare like for like.
constexpr int kCopyRows = 100000;

// Prepares and runs a statement whose result is not read. The prepared statement is released when
// the function returns.
void exec(vxsim::Session &s, const std::string &sql)
{
    auto st = s.prepare(sql);
    st->execute();
}

} // namespace

int main()
{
    Workspace workspace("plsql");
    vxsim::createDatabase(workspace.dataDir().string(), "BENCH", false);
    auto db = vxsim::attach("BENCH");
    auto s = db->logon("SYSTEM", "MANAGER", vxsim::LogonMode::Normal, nullptr);
    // The two destination tables have src's columns, so both copy forms insert identical rows.
    exec(*s, "CREATE TABLE src (id NUMBER(10), name VARCHAR2(30), amount NUMBER(10,2))");
    exec(*s, "CREATE TABLE dst_set (id NUMBER(10), name VARCHAR2(30), amount NUMBER(10,2))");
    exec(*s, "CREATE TABLE dst_loop (id NUMBER(10), name VARCHAR2(30), amount NUMBER(10,2))");
    // Fills src with ids 1 to kCopyRows using CONNECT BY LEVEL. amount is LEVEL / 4, so row 6 gets
    // 1.5, which fits NUMBER(10,2).
    exec(*s, "INSERT INTO src SELECT LEVEL, 'name ' || LEVEL, LEVEL / 4 FROM dual CONNECT BY "
             "LEVEL <= " +
                 std::to_string(kCopyRows));
    // The load is committed before any measurement starts.
    s->commit();
    settle(workspace);

    // Each pass adds MOD(i, 7) * 3 - 1, which lies between -1 and 17. When x passes 1000 it is
    // reduced by 1000 and hits counts the wrap, so x stays bounded. For example, i = 1 gives x =
    // 2. Returning hits through :hits keeps the block's result observable.
    const std::string loop = "DECLARE x PLS_INTEGER := 0; hits NUMBER := 0; BEGIN FOR i IN 1 .. " +
                             std::to_string(kLoop) +
                             " LOOP x := x + MOD(i, 7) * 3 - 1; IF x > 1000 THEN x := x - 1000; "
                             "hits := hits + 1; END IF; END LOOP; :hits := hits; END;";
    std::vector<double> loopTimes, setTimes, rowTimes;
    for (int run = 0; run < 3; ++run) {
        // The block is prepared and bound afresh in each run. The clock starts only after the
        // bind, so preparation is not timed.
        auto st = s->prepare(loop);
        // HITS starts as null. An empty outValue after execute means the block never reached its
        // final assignment.
        st->bind("HITS", false, vxsim::Value::null());
        auto start = std::chrono::steady_clock::now();
        st->execute();
        loopTimes.push_back(seconds(start));
        if (!st->outValue("HITS", false))
            die("the loop gave no result");

        start = std::chrono::steady_clock::now();
        // The commit falls inside the timed span for both the set insert and the cursor loop, so
        // their ratio compares equal work.
        exec(*s, "INSERT INTO dst_set SELECT id, name, amount FROM src");
        s->commit();
        setTimes.push_back(seconds(start));

        start = std::chrono::steady_clock::now();
        // Runs one single-row INSERT per fetched src row, which is kCopyRows statements from one
        // block.
        exec(*s, "BEGIN FOR r IN (SELECT id, name, amount FROM src) LOOP INSERT INTO dst_loop "
                 "VALUES (r.id, r.name, r.amount); END LOOP; END;");
        s->commit();
        rowTimes.push_back(seconds(start));

        // Emptying both targets means every run inserts into empty tables, so the three runs
        // measure the same work.
        exec(*s, "TRUNCATE TABLE dst_set");
        exec(*s, "TRUNCATE TABLE dst_loop");
    }
    // Runs the stored-unit measurements on the same session. Their figure and target lines are
    // printed after this file's own lines.
    const StoredFigures stored = benchStoredUnits(*s);
    const double loopSeconds = median(loopTimes);
    // For example, a 0.5 s median gives 2,000,000 iterations/s, which meets the target exactly.
    const double perSecond = kLoop / loopSeconds;
    const double set = median(setTimes), rows = median(rowTimes);
    std::printf("for_loop_iterations: %d\n", kLoop);
    std::printf("for_loop: %.3f s\n", loopSeconds);
    std::printf("for_loop_rate: %.0f iterations/s\n", perSecond);
    std::printf("copy_rows: %d\n", kCopyRows);
    std::printf("insert_select: %.3f s\n", set);
    std::printf("cursor_loop_insert: %.3f s\n", rows);
    std::printf("%s", stored.figures.c_str());
    std::printf("target for_loop_rate: %.0f >= 2000000 %s\n", perSecond,
                perSecond >= 2000000 ? "ok" : "MISSED");
    // A cursor loop of 1.2 s against a set insert of 0.5 s gives 2.40, which passes.
    std::printf("target cursor_loop_ratio: %.2f <= 3.00 %s\n", rows / set,
                rows / set <= 3.0 ? "ok" : "MISSED");
    std::printf("%s", stored.targets.c_str());
    s->close();
    return 0;
}
