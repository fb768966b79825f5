// The emulated Oracle server: public interface used by the stand-in client
// library, the vxsim tool and the stand-in's own tests. Plain C++ and SQLite.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxsim {

// Internal type codes, as a server's describe reports them.
enum OraType : int {
    kVarchar2 = 1,
    kNumber = 2,
    kLong = 8,
    kRowid = 11,
    kDate = 12,
    kRaw = 23,
    kLongRaw = 24,
    kChar = 96,
    kCursor = 102,
    kClob = 112,
    kBlob = 113,
    kBfile = 114,
    kTimestamp = 180,
    kTimestampTz = 181,
    kIntervalYM = 182,
    kIntervalDS = 183,
    kUrowid = 208,
    kTimestampLtz = 231,
};

// Statement kinds with the values of OCI_ATTR_STMT_TYPE.
enum class StmtKind : int {
    Unknown = 0,
    Select = 1,
    Update = 2,
    Delete = 3,
    Insert = 4,
    Create = 5,
    Drop = 6,
    Alter = 7,
    Begin = 8,
    Declare = 9,
};

// A server error. message() is the full first record, "ORA-nnnnn: text".
class OraError : public std::exception
{
public:
    OraError(int code, std::string text, int parseOffset = 0);
    int code() const { return m_code; }
    const std::string &message() const { return m_message; }
    const char *what() const noexcept override { return m_message.c_str(); }
    // Further records, as the server stacks them (for example ORA-06512 lines).
    std::vector<std::pair<int, std::string>> more;
    // Offset of the error in the statement text as the client sent it (0 when none).
    int parseOffset = 0;
    // True for success-with-information results (ORA-28002, ORA-24344).
    bool isWarning = false;

private:
    int m_code;
    std::string m_message;
};

// Builds an error from its number with the server's text; args fill the %s of the text.
OraError oraError(int code, const std::vector<std::string> &args = {});
// The same, pointing at `offset` of the statement text.
OraError errAt(int code, int offset, const std::vector<std::string> &args = {});

// Reference to a LOB value: a cell of a table row. An empty LOB (EMPTY_CLOB()) is a
// valid locator with length 0; a NULL column gives no locator at all.
struct LobRef
{
    int64_t objectId = 0;   // catalog id of the table
    int column = 0;         // column id within the table
    int64_t rowid = 0;      // row within the table
    int type = kClob;       // kClob, kBlob or kBfile
    bool temporary = false; // value held in `data` (not in a table)
    std::string data;       // for temporary LOBs
};

class Statement;

// A value crossing the engine boundary. Dates travel as text "YYYY-MM-DD HH:MI:SS"
// (year may be negative), numbers as int64, double or exact decimal text; a REF
// CURSOR (OPEN :c FOR in a block) as the opened query's statement.
struct Value
{
    enum Kind { Null, Integer, Real, Decimal, Text, Bytes, Date, Lob, Cursor };
    Kind kind = Null;
    int64_t i = 0;
    double d = 0;
    std::string s; // Decimal, Text, Bytes, Date
    std::shared_ptr<LobRef> lob;
    std::shared_ptr<Statement> cursor;

    static Value null() { return {}; }
    static Value integer(int64_t v)
    {
        Value x;
        x.kind = Integer;
        x.i = v;
        return x;
    }
    static Value real(double v)
    {
        Value x;
        x.kind = Real;
        x.d = v;
        return x;
    }
    static Value text(std::string v)
    {
        Value x;
        x.kind = Text;
        x.s = std::move(v);
        return x;
    }
    static Value bytes(std::string v)
    {
        Value x;
        x.kind = Bytes;
        x.s = std::move(v);
        return x;
    }
    static Value date(std::string v)
    {
        Value x;
        x.kind = Date;
        x.s = std::move(v);
        return x;
    }
    bool isNull() const { return kind == Null; }
};

// A cell of the current row, valid until the next fetch. Avoids copies on the
// fetch path: text and bytes point into the engine's row buffer.
struct CellView
{
    Value::Kind kind = Value::Null;
    int64_t i = 0;
    double d = 0;
    const char *p = nullptr; // Decimal, Text, Bytes, Date
    size_t n = 0;
    const LobRef *lob = nullptr;
};

// Describe of one select-list item.
struct ColumnInfo
{
    std::string name;     // as Oracle shows it: upper-cased unless quoted or an alias
    int type = kVarchar2; // OraType
    int size = 0;         // OCI_ATTR_DATA_SIZE (bytes; 22 for NUMBER, 7 for DATE)
    int precision = 0;    // NUMBER precision, 0 when unspecified
    int scale = 0;        // NUMBER scale (-127 for FLOAT/unspecified with precision 0)
    int dispSize = 0;     // OCI_ATTR_DISP_SIZE
    bool nullable = true;
};

// One placeholder of a statement, in order of first appearance.
struct BindInfo
{
    std::string name; // upper-cased unless written :"quoted"; numeric names as written
    bool quoted = false;
};

enum class LogonMode { Normal, SysDba, SysOper };

// What a client learns from a statement text alone, before any session sees it:
// its kind and its placeholders (none for CREATE, whose trigger bodies use :NEW).
struct StatementShape
{
    StmtKind kind = StmtKind::Unknown;
    std::vector<BindInfo> binds;
};
StatementShape inspectStatement(std::string_view sql);

// A cell as Oracle's default conversion to text shows it: numbers in their
// default form, dates in the given NLS_DATE_FORMAT, RAW as hexadecimal.
std::string cellToText(const CellView &cell, std::string_view nlsDateFormat);

class Session;

// A prepared statement. Not thread-safe; belongs to one session.
class Statement
{
public:
    virtual ~Statement() = default;

    // Known right after prepare, before any execute.
    virtual StmtKind kind() const = 0;
    virtual const std::vector<BindInfo> &binds() const = 0;
    virtual const std::string &text() const = 0;

    // Bind values before execute. Names match case-insensitively; a quoted name
    // (:"x") matches exactly. Throws ORA-01036 for an unknown name or position.
    virtual void bind(const std::string &name, bool quoted, const Value &v) = 0;
    virtual void bindByPos(int pos1, const Value &v) = 0;

    // Parses and describes the select list without executing. Throws OraError.
    virtual const std::vector<ColumnInfo> &describe() = 0;

    // Executes. For a query this opens the cursor (rows come with fetch()).
    virtual void execute() = 0;
    // Advances to the next row; false at the end of the result.
    virtual bool fetch() = 0;
    virtual CellView cell(int col0) const = 0;
    virtual int columnCount() const = 0;
    // Rows fetched so far (queries) or rows processed (DML).
    virtual int64_t rowCount() const = 0;
    // Values of OUT binds (RETURNING ... INTO, PL/SQL OUT parameters) after execute.
    virtual std::optional<Value> outValue(const std::string &name, bool quoted) const = 0;
    // Closes an open cursor (fetch of 0 rows).
    virtual void cancel() = 0;
};

class Session
{
public:
    virtual ~Session() = default;

    virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Interrupts the statement executing in another thread (ORA-01013 there).
    virtual void interrupt() = 0;
    // Ends the session normally (a log-off): an open transaction is committed first.
    // A broken session has nothing to commit on and loses its work. When the commit
    // fails the session still ends, rolled back, and the error is thrown.
    virtual void end() = 0;
    // Ends the session as a lost connection or a dead client does: an open
    // transaction is rolled back.
    virtual void close() = 0;

    virtual const std::string &userName() const = 0;
    virtual int sid() const = 0;
    virtual std::string versionBanner() const = 0;
    virtual void changePassword(const std::string &oldPw, const std::string &newPw) = 0;
    // The session's NLS_DATE_FORMAT, for dates converted to text outside SQL.
    virtual std::string nlsDateFormat() const { return "DD-MON-RR"; }

    // LOB access through a locator fetched from this database.
    virtual int64_t lobLength(const LobRef &lob) = 0;
    // Reads `amount` characters (CLOB) or bytes (BLOB) from 1-based offset.
    virtual std::string lobRead(const LobRef &lob, int64_t offset, int64_t amount) = 0;
    // Writes at 1-based offset, extending the LOB. Returns the amount written.
    virtual int64_t lobWrite(const LobRef &lob, int64_t offset, std::string_view data) = 0;
    virtual void lobTrim(const LobRef &lob, int64_t newLength) = 0;
};

// A database attached through a connect identifier.
class Database
{
public:
    virtual ~Database() = default;
    virtual const std::string &name() const = 0;
    virtual std::string versionBanner() const = 0;
    // Throws ORA-01017 / 28000 / 28001; sets *warning for ORA-28002.
    virtual std::unique_ptr<Session> logon(const std::string &user, const std::string &password,
                                           LogonMode mode, std::optional<OraError> *warning) = 0;
    // Changes a password without a session, as a logon with an expired password
    // does (OCIPasswordChange). ORA-01017 for a wrong user or old password.
    virtual void changePassword(const std::string &user, const std::string &oldPw,
                                const std::string &newPw) = 0;
};

// Resolves a connect identifier (tnsnames alias, or empty for the default
// database) and opens the database. Throws ORA-12154 for an unknown alias.
std::shared_ptr<Database> attach(const std::string &connectIdentifier);

// ---- Control interface for tools and tests (never used by the product) ----------

// Folder that holds the databases: $VXSIM_DATA, else $ORACLE_HOME/oradata.
std::string dataDirectory();
// Creates an empty database (SYS, SYSTEM, roles, tablespaces, DUAL) at dir/NAME;
// with demo, also the demo schemas. Throws OraError on failure.
void createDatabase(const std::string &dataDir, const std::string &name, bool demo);
void dropDatabase(const std::string &dataDir, const std::string &name);
std::vector<std::string> listDatabases(const std::string &dataDir);
// Copies a database folder (fast fresh databases for tests).
void copyDatabase(const std::string &fromDir, const std::string &toDir);
// Sets the version banner a database reports (to emulate 8.0 / 8.1 servers).
void setServerBanner(const std::string &dataDir, const std::string &name,
                     const std::string &banner);
// Sets a server parameter of a database: "processes" and "sessions" limit the
// instance that starts next (default 150 and 170).
void setServerParameter(const std::string &dataDir, const std::string &name, const std::string &key,
                        const std::string &value);

// Splits a script into statements: ";" at the end of a line ends one, and so does a
// line holding only "/" (PL/SQL blocks and CREATE PROCEDURE/FUNCTION/PACKAGE/TRIGGER/
// TYPE end only there, keeping their final "END;"). Comments and quoted text never end
// a statement; the ";" itself is not part of it.
std::vector<std::string> splitScript(std::string_view script);

// Statement journal: every statement reaching any session, with its binds.
struct JournalEntry
{
    int sid;
    std::string user;
    std::string text;
    std::vector<std::pair<std::string, std::string>> binds; // name, value as text
};
void setJournalEnabled(bool on);
std::vector<JournalEntry> journal();
void clearJournal();

// Fault injection: the next statement whose text contains `pattern`
// (case-insensitive) fails with ORA-`code`.
void injectFault(const std::string &pattern, int code);
// Replaces every fault rule with those of `rules` (empty: none). Rules are separated
// by ";;", each "PATTERN=CODE[@N][!fetch]" split at its last "=": the N-th statement
// (default the first) whose text contains PATTERN fails with ORA-CODE at execute, or
// with "!fetch" the N-th such query at its first fetch. N counts the statements of the
// whole process, those inside blocks included; a rule fires once. ORA-03113 also
// breaks the session as a lost connection does. Returns the malformed rules, which are
// ignored and reported on standard error.
std::vector<std::string> setFaultRules(std::string_view rules);
// Breaks every session of `user` (empty: all sessions): further calls give ORA-03113
// once and ORA-03114 afterwards.
void breakSessions(const std::string &user);
// Moves the server's clock (the times DDL records) by the seconds given, for every
// database of the process; 0 puts it back.
void setClockOffset(long long seconds);

} // namespace vxsim
