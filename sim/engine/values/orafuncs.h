// SQLite user functions with Oracle's semantics. The translator emits calls to
// these `ora_*` functions wherever Oracle and SQLite disagree.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace vxsim::ora {

// Session state the functions read. The session owns it and keeps it alive as long
// as the connection; changes (ALTER SESSION) take effect on the next call.
struct FunctionContext
{
    std::string nlsDateFormat = "DD-MON-RR";
    std::string user;
    int64_t uid = 0;
    int64_t sid = 0;
};

// Registers every ora_* function on db, the exact aggregates ora_sum / ora_avg /
// ora_min / ora_max (and ora_min_over / ora_max_over for moving window frames), and
// the collation ORA_CHAR (blank-padded comparison of CHAR values). Errors are reported
// through sqlite3_result_error with the full "ORA-nnnnn: text" message.
// Date results carry the SQLite subtype 'D', so that ora_concat and the string
// functions show them in the session's date format.
void registerFunctions(sqlite3 *db, FunctionContext *ctx);

} // namespace vxsim::ora
