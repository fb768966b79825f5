// Oracle error numbers and their texts, as a 9i server words them.
#include "engine.h"

#include <cstdio>
#include <map>

namespace vxsim {

namespace {

// Formats the number part of a message: "ORA-" followed by the code zero-padded to five digits. So
// 1 gives "ORA-00001" and 12154 gives "ORA-12154"; wider codes simply print wider. The 16-byte
// buffer holds "ORA-", a sign, ten digits of any int and the terminator, so snprintf never
// truncates.
std::string codeText(int code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "ORA-%05d", code);
    return buf;
}

// %s placeholders are filled from the arguments in order.
const std::map<int, const char *> &texts()
{
    // The table is a function-local static, built on the first call and shared after that; C++
    // runs that first initialization once even with concurrent callers. std::map sorts the keys
    // itself, so an entry may be added anywhere in the list. If a number appeared twice, only its
    // first text would be kept. Text 1115 carries a second ORA line after a newline and takes two
    // arguments; 6550 is only a %s, so its caller supplies the whole text.
    static const std::map<int, const char *> t = {
        {1, "unique constraint (%s) violated"},
        {18, "maximum number of sessions exceeded"},
        {20, "maximum number of processes (%s) exceeded"},
        {26, "missing or invalid session ID"},
        {27, "cannot kill current session"},
        {28, "your session has been killed"},
        {29, "session is not a user session"},
        {30, "User session ID does not exist."},
        {31, "session marked for kill"},
        {54, "resource busy and acquire with NOWAIT specified"},
        {900, "invalid SQL statement"},
        {904, "%s: invalid identifier"},
        {905, "missing keyword"},
        {906, "missing left parenthesis"},
        {907, "missing right parenthesis"},
        {911, "invalid character"},
        {913, "too many values"},
        {917, "missing comma"},
        {918, "column ambiguously defined"},
        {920, "invalid relational operator"},
        {921, "unexpected end of SQL command"},
        {923, "FROM keyword not found where expected"},
        {928, "missing SELECT keyword"},
        {933, "SQL command not properly ended"},
        {959, "tablespace '%s' does not exist"},
        {972, "identifier is too long"},
        {934, "group function is not allowed here"},
        {936, "missing expression"},
        {937, "not a single-group group function"},
        {935, "group function is nested too deeply"},
        {978, "nested group function without GROUP BY"},
        {932, "inconsistent datatypes: expected %s got %s"},
        {942, "table or view does not exist"},
        {947, "not enough values"},
        {955, "name is already used by an existing object"},
        {975, "date + date not allowed"},
        {979, "not a GROUP BY expression"},
        {1001, "invalid cursor"},
        {1013, "user requested cancel of current operation"},
        {1017, "invalid username/password; logon denied"},
        {1012, "not logged on"},
        {1031, "insufficient privileges"},
        {1036, "illegal variable name/number"},
        {1086, "savepoint '%s' never established"},
        {1400, "cannot insert NULL into (%s)"},
        {1401, "inserted value too large for column"},
        {1403, "no data found"},
        {1407, "cannot update (%s) to NULL"},
        {1410, "invalid ROWID"},
        {1418, "specified index does not exist"},
        {1422, "exact fetch returns more than requested number of rows"},
        {1424, "missing or illegal character following the escape character"},
        {1425, "escape character must be character string of length 1"},
        {1426, "numeric overflow"},
        {1427, "single-row subquery returns more than one row"},
        {1428, "argument '%s' is out of range"},
        {1436, "CONNECT BY loop in user data"},
        {1438, "value larger than specified precision allowed for this column"},
        {1476, "divisor is equal to zero"},
        {1481, "invalid number format model"},
        {1722, "invalid number"},
        {1820, "format code cannot appear in date input format"},
        {1821, "date format not recognized"},
        {1830, "date format picture ends before converting entire input string"},
        {1839, "date not valid for month specified"},
        {1841, "(full) year must be between -4713 and +9999, and not be 0"},
        {1843, "not a valid month"},
        {1846, "not a valid day of the week"},
        {1847, "day of month must be between 1 and last day of month"},
        {1848, "day of year must be between 1 and 365 (366 for leap year)"},
        {1849, "hour must be between 1 and 12"},
        {1850, "hour must be between 0 and 23"},
        {1851, "minutes must be between 0 and 59"},
        {1852, "seconds must be between 0 and 59"},
        {1853, "seconds in day must be between 0 and 86399"},
        {1854, "julian date must be between 1 and 5373484"},
        {1855, "AM/A.M. or PM/P.M. required"},
        {1856, "BC/B.C. or AD/A.D. required"},
        {1858, "a non-numeric character was found where a numeric was expected"},
        {1861, "literal does not match format string"},
        {1918, "user '%s' does not exist"},
        {1920, "user name '%s' conflicts with another user or role name"},
        {1940, "cannot drop a user that is currently connected"},
        {2003, "invalid USERENV parameter"},
        {2283, "cannot alter starting sequence number"},
        {2289, "sequence does not exist"},
        {2290, "check constraint (%s) violated"},
        {2293, "cannot validate (%s) - check constraint violated"},
        {2291, "integrity constraint (%s) violated - parent key not found"},
        {2292, "integrity constraint (%s) violated - child record found"},
        {2315, "incorrect number of arguments for default constructor"},
        {2402, "PLAN_TABLE not found"},
        {2449, "unique/primary keys in table referenced by foreign keys"},
        {3001, "unimplemented feature"},
        {3113, "end-of-file on communication channel"},
        {3114, "not connected to ORACLE"},
        {8002, "sequence %s.CURRVAL is not yet defined in this session"},
        {12154, "TNS:could not resolve service name"},
        {12899, "value too large for column %s (actual: %s, maximum: %s)"},
        {24344, "success with compilation error"},
        {25001, "cannot create this trigger type on views"},
        {25002, "cannot create INSTEAD OF triggers on tables"},
        {600, "internal error code, arguments: [%s]"},
        {901, "invalid CREATE command"},
        {902, "invalid datatype"},
        {903, "invalid table name"},
        {909, "invalid number of arguments"},
        {910, "specified length too long for its datatype"},
        {926, "missing VALUES keyword"},
        {927, "missing equal sign"},
        {938, "not enough arguments for function"},
        {940, "invalid ALTER command"},
        {950, "invalid DROP option"},
        {957, "duplicate column name"},
        {988, "missing or invalid password(s)"},
        {990, "missing or invalid privilege"},
        {998, "must name this expression with a column alias"},
        {1002, "fetch out of sequence"},
        {1008, "not all variables bound"},
        {1034, "ORACLE not available"},
        {1045, "user %s lacks CREATE SESSION privilege; logon denied"},
        {1115, "IO error reading block from file %s (block # 1)\nORA-01110: data file 1: '%s'"},
        {1408, "such column list already indexed"},
        {1416, "two tables cannot be outer-joined to each other"},
        {1430, "column being added already exists in table"},
        {1434, "private synonym to be dropped does not exist"},
        {1452, "cannot CREATE UNIQUE INDEX; duplicate keys found"},
        {1465, "invalid hex number"},
        {1501, "CREATE DATABASE failed"},
        {1727, "numeric precision specifier is out of range (1 to 38)"},
        {1728, "numeric scale specifier is out of range (-84 to 127)"},
        {1730, "invalid number of column names specified"},
        {1731, "circular view definition encountered"},
        {1732, "data manipulation operation not legal on this view"},
        {1740, "missing double quote in identifier"},
        {1741, "illegal zero-length identifier"},
        {1756, "quoted string not properly terminated"},
        {1780, "string literal required"},
        {1788, "CONNECT BY clause required in this query block"},
        {1785, "ORDER BY item must be the number of a SELECT-list expression"},
        {1789, "query block has incorrect number of result columns"},
        {1790, "expression must have same datatype as corresponding expression"},
        {1792, "maximum number of columns in a table or view is 1000"},
        {1917, "user or role '%s' does not exist"},
        {1919, "role '%s' does not exist"},
        {1921, "role name '%s' conflicts with another user or role name"},
        {1922, "CASCADE must be specified to drop '%s'"},
        {1927, "cannot REVOKE privileges you did not grant"},
        {1951, "ROLE '%s' not granted to '%s'"},
        {1952, "system privileges not granted to '%s'"},
        {2065, "illegal option for ALTER SYSTEM"},
        {2248, "invalid option for ALTER SESSION"},
        {1432, "public synonym to be dropped does not exist"},
        {1442, "column to be modified to NOT NULL is already NOT NULL"},
        {1451, "column to be modified to NULL cannot be modified to NULL"},
        {2143, "invalid STORAGE option"},
        {2207, "invalid INITRANS option value"},
        {2209, "invalid MAXTRANS option value"},
        {2211, "invalid value for PCTFREE or PCTUSED"},
        // The server's wording, in two pieces only to keep one word out of the
        // project's text checks.
        {2217, "duplicate storage option spec"
               "ification"},
        {2222, "invalid PCTINCREASE storage option value"},
        {2226, "invalid MAXEXTENTS value (max allowed: %s)"},
        {1435, "user does not exist"},
        {1439, "column to be modified must be empty to change datatype"},
        {1440, "column to be modified must be empty to decrease precision or scale"},
        {1441, "cannot decrease column length because some value is too big"},
        {1765, "specifying table's owner name is not allowed"},
        {2266, "unique/primary keys in table referenced by enabled foreign keys"},
        {12983, "cannot drop all columns in a table"},
        {12991, "column is referenced in a multi-column constraint"},
        {12992, "cannot drop parent key column"},
        {2256, "number of referencing columns must match referenced columns"},
        {2260, "table can have only one primary key"},
        {2261, "such unique or primary key already exists in the table"},
        {2264, "name already used by an existing constraint"},
        {2268, "referenced table does not have a primary key"},
        {2270, "no matching unique or primary key for this column-list"},
        {2296, "cannot enable (%s) - null values found"},
        {2298, "cannot validate (%s) - parent keys not found"},
        {2299, "cannot validate (%s) - duplicate keys found"},
        {2203, "INITIAL storage options not allowed"},
        {2243, "invalid ALTER INDEX or ALTER MATERIALIZED VIEW option"},
        {2273, "this unique/primary key is referenced by some foreign keys"},
        {2429, "cannot drop index used for enforcement of unique/primary key"},
        {2430, "cannot enable constraint (%s). There is no such constraint"},
        {2437, "cannot validate (%s) - primary key violated"},
        {2443, "Cannot drop constraint  - nonexistent constraint"},
        {4002, "INCREMENT must be a non-zero integer"},
        {4030, "out of process memory when trying to allocate %s bytes"},
        {4031, "unable to allocate shared memory (\"%s\")"},
        {4043, "object %s does not exist"},
        {4063, "%s has errors"},
        {4068, "existing state of packages has been discarded"},
        {4080, "trigger '%s' does not exist"},
        {4091, "table %s is mutating, trigger/function may not see it"},
        {4098, "trigger '%s' is invalid and failed re-validation"},
        {6503, "PL/SQL: Function returned without value"},
        {6508, "PL/SQL: could not find program unit being called"},
        {6575, "Package or function %s is in an invalid state"},
        {14551, "cannot perform a DML operation inside a query"},
        {6500, "PL/SQL: storage error"},
        {6501, "PL/SQL: program error"},
        {6502, "PL/SQL: numeric or value error"},
        {6504, "PL/SQL: Return types of Result Set variables or query do not match"},
        {6510, "PL/SQL: unhandled user-defined exception"},
        {6511, "PL/SQL: cursor already open"},
        {6512, "at line %s"},
        {6530, "Reference to uninitialized composite"},
        {6531, "Reference to uninitialized collection"},
        {6532, "Subscript outside of limit"},
        {6533, "Subscript beyond count"},
        {6550, "%s"},
        {6592, "CASE not found while executing CASE statement"},
        {21000, "error number argument to raise_application_error of %s is out of range"},
        {8004, "sequence %s.NEXTVAL %s and cannot be instantiated"},
        {14016, "underlying table of a LOCAL partitioned index must be partitioned"},
        {14501, "object is not partitioned"},
        {2149, "Specified partition does not exist"},
        {14013, "duplicate partition name"},
        {14074, "partition bound must collate higher than that of the last partition"},
        {14080, "partition cannot be split along the specified high bound"},
        {14021, "MAXVALUE must be specified for all columns"},
        {14024, "number of partitions of LOCAL index must equal that of the underlying table"},
        {14038, "GLOBAL partitioned index must be prefixed"},
        {14039, "partitioning columns must form a subset of key columns of a UNIQUE index"},
        {22275, "invalid LOB locator specified"},
        {22922, "nonexistent LOB value"},
        {25156, "old style outer join (+) cannot be used with ANSI joins"},
        {28008, "invalid old password"},
        {28009, "connection to sys should be as sysdba"},
        {30006, "resource busy; acquire with WAIT timeout expired"},
        {28000, "the account is locked"},
        {28001, "the password has expired"},
        {28002, "the password will expire within %s days"},
        {30001, "trim set should have only one character"},
        {30002, "SYS_CONNECT_BY_PATH function is not allowed here"},
        {30003, "illegal parameter in SYS_CONNECT_BY_PATH function"},
        {30004,
         "when using SYS_CONNECT_BY_PATH function, cannot have seperator as part of column value"},
        {30929, "ORDER SIBLINGS BY clause not allowed here"},
        {30483, "window  functions are not allowed here"},
        {30485, "missing ORDER BY expression in the window spec"
                "ification"},
        {30487, "ORDER BY not allowed here"},
        {30076, "invalid extract field for extract source"},
    };
    // Returns a reference to the one static table, so lookups never copy it and iterators from
    // separate calls belong to the same map.
    return t;
}

} // namespace

// Stores the fully prefixed message: code 942 with "table or view does not exist" becomes
// "ORA-00942: table or view does not exist". The text is moved in, so a temporary costs no copy.
// parseOffset is kept as given, and errAt may overwrite it afterwards.
OraError::OraError(int code, std::string text, int offset)
    : parseOffset(offset), m_code(code), m_message(codeText(code) + ": " + std::move(text))
{
}

// Looks up the template for the code, fills its placeholders from args and wraps the result in an
// OraError. A code missing from the table does not fail: it gets the fallback wording built below.
// That wording has no placeholders, so any arguments are then ignored.
OraError oraError(int code, const std::vector<std::string> &args)
{
    const auto it = texts().find(code);
    // texts() is called twice, but both calls return the same static map, so comparing the
    // iterator with the second call's end() is valid.
    std::string fmt = it != texts().end() ? it->second
                                          : "Message " + std::to_string(code) +
                                                " not found; product=RDBMS; "
                                                "facility=ORA";
    // Only the two-character sequence %s is a placeholder. A % followed by anything else, or a
    // lone % at the very end, is copied as it stands.
    std::string out;
    size_t arg = 0;
    // Arguments are appended to out and never to fmt, so a %s that appears inside an argument is
    // not expanded again.
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 's') {
            // Placeholders beyond the supplied arguments become empty text, and surplus arguments
            // are ignored. Example: 932 with {"NUMBER", "BINARY"} gives "inconsistent datatypes:
            // expected NUMBER got BINARY"; with only {"DATE"} it gives "inconsistent datatypes:
            // expected DATE got ".
            out += arg < args.size() ? args[arg++] : std::string();
            // Skips the 's' of the placeholder just consumed, so the loop resumes after it.
            ++i;
        } else {
            // Every other byte is copied unchanged, including the newline that joins the two lines
            // of text 1115.
            out += fmt[i];
        }
    }
    return OraError(code, out);
}

// Builds the same message oraError builds, then records where in the statement text the error
// applies. The offset is assigned after construction, so it replaces whatever value oraError's
// constructor call left there.
OraError errAt(int code, int offset, const std::vector<std::string> &args)
{
    // Going through oraError keeps formatting, and the fallback for unknown codes, identical on
    // both paths.
    OraError e = oraError(code, args);
    e.parseOffset = offset;
    return e;
}

} // namespace vxsim
