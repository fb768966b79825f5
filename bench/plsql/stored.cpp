// Stored PL/SQL in the stand-in:
// (c) a stored function called from SQL for each of 100,000 rows, against the same
//     expression written in the query (target: within 10 times);
// (d) an UPDATE of 100,000 rows of a table with a FOR EACH ROW trigger, against the
//     same UPDATE of a table without one (target: within 5 times).
// Medians of 3 runs.
#include "stored.h"

#include "fetchdata.h"

#include <cstdio>

using namespace benchkit;

namespace {

// The row count of each of the three tables. timeUpdate stops the run unless an UPDATE touches
// exactly this many rows.
constexpr int kStoredRows = 100000;

void run(vxsim::Session &s, const std::string &sql)
{
    auto st = s.prepare(sql);
    st->execute();
}

// Prepare, execute and fetch are timed together. Each aggregate query must yield exactly one row;
// any other count stops the run.
double timeQuery(vxsim::Session &s, const std::string &sql)
{
    const auto start = std::chrono::steady_clock::now();
    auto st = s.prepare(sql);
    st->execute();
    int rows = 0;
    while (st->fetch())
        ++rows;
    if (rows != 1)
        die("the query gave no row");
    return seconds(start);
}

// rowCount confirms every row was updated. The commit is timed for both tables, so plain and
// trigger updates pay the same commit cost.
double timeUpdate(vxsim::Session &s, const std::string &sql)
{
    const auto start = std::chrono::steady_clock::now();
    auto st = s.prepare(sql);
    st->execute();
    if (st->rowCount() != kStoredRows)
        die("the update missed rows");
    s.commit();
    return seconds(start);
}

} // namespace

StoredFigures benchStoredUnits(vxsim::Session &s)
{
    // A shared tail appended after "INSERT INTO t". It gives ids 1 to kStoredRows and amount LEVEL
    // / 4 in each table.
    const std::string fill =
        " SELECT LEVEL, LEVEL / 4 FROM dual CONNECT BY LEVEL <= " + std::to_string(kStoredRows);
    run(s, "CREATE TABLE calc (id NUMBER(10), amount NUMBER(10,2))");
    run(s, "CREATE TABLE upd_plain (id NUMBER(10), amount NUMBER(10,2))");
    run(s, "CREATE TABLE upd_trig (id NUMBER(10), amount NUMBER(10,2))");
    // All three tables hold the same data, so each pair of measurements differs only by the
    // function call or the trigger.
    for (const char *t : {"calc", "upd_plain", "upd_trig"})
        run(s, std::string("INSERT INTO ") + t + fill);
    s.commit();
    // scaled computes the same x * 2 + 1 as the inline query, so both sums agree and only the call
    // cost differs.
    run(s, "CREATE FUNCTION scaled (x NUMBER) RETURN NUMBER IS BEGIN RETURN x * 2 + 1; END;");
    // The trigger fires once per updated row. Amounts start at 0.25 or above and only grow by 1,
    // so the IF never changes a row and only the trigger's invocation is measured.
    run(s, "CREATE TRIGGER upd_trig_row BEFORE UPDATE ON upd_trig FOR EACH ROW BEGIN "
           "IF :new.amount < 0 THEN :new.amount := 0; END IF; END;");
    std::vector<double> inlineTimes, storedTimes, plainTimes, trigTimes;
    // Each round times all four statements in turn. The updates add 1 per round but leave the row
    // count unchanged.
    for (int i = 0; i < 3; ++i) {
        inlineTimes.push_back(timeQuery(s, "SELECT SUM(amount * 2 + 1) FROM calc"));
        storedTimes.push_back(timeQuery(s, "SELECT SUM(scaled(amount)) FROM calc"));
        plainTimes.push_back(timeUpdate(s, "UPDATE upd_plain SET amount = amount + 1"));
        trigTimes.push_back(timeUpdate(s, "UPDATE upd_trig SET amount = amount + 1"));
    }
    const double inl = median(inlineTimes), stored = median(storedTimes);
    const double plain = median(plainTimes), trig = median(trigTimes);
    StoredFigures f;
    // Each formatted block must fit in 200 bytes, because snprintf truncates anything longer.
    char line[200];
    std::snprintf(line, sizeof line,
                  "function_rows: %d\nexpression_inline: %.3f s\nfunction_from_sql: %.3f s\n"
                  "update_without_trigger: %.3f s\nupdate_with_row_trigger: %.3f s\n",
                  kStoredRows, inl, stored, plain, trig);
    f.figures = line;
    // A stored time of 0.30 s against an inline time of 0.05 s gives 6.00, which is ok. The
    // trigger ratio is checked the same way against 5.
    std::snprintf(line, sizeof line,
                  "target function_from_sql_ratio: %.2f <= 10.00 %s\n"
                  "target row_trigger_update_ratio: %.2f <= 5.00 %s\n",
                  stored / inl, stored / inl <= 10.0 ? "ok" : "MISSED", trig / plain,
                  trig / plain <= 5.0 ? "ok" : "MISSED");
    f.targets = line;
    return f;
}
