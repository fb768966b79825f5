// Databases on disk, connect identifiers, logon, and the control interface used by
// tools and tests (creation, copies, journal).
#include "server/session.h"

#include "syntax/tokenizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vxsim {

namespace {

// Resolves a connect identifier to a database folder, through tnsnames.ora, ORACLE_SID or a plain
// folder name, and opens that folder's SQLite file. sharedDb hands out one DbShared per canonical
// path, so every Database attached to the same file shares one instance and its limits.
// DatabaseImpl checks credentials and account status in vx_user, then builds a SessionImpl on two
// fresh connections. Tool functions create, seed, copy, list and drop database folders, change
// config values and split SQL scripts into statements. A process-wide journal, guarded by its own
// mutex, records each statement with its binds in memory, in the VXSIM_JOURNAL file, or both.
const char *kDefaultBanner = "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production";

// Returns an empty string for an unset variable, so callers test empty() and treat a variable set
// to "" as unset.
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Guards g_dbs for the whole of sharedDb, including the opening of the file, so two threads cannot
// attach two instances to one path.
std::mutex g_dbMutex;
// Keyed by canonical path and holding weak pointers: an entry outlives its DbShared, and a lookup
// may find it expired, in which case sharedDb overwrites it.
std::map<std::string, std::weak_ptr<DbShared>> g_dbs;

// ---- journal
std::mutex g_journalMutex;
// Gates only the in-memory list; the VXSIM_JOURNAL file is written whenever that variable is set.
bool g_journalOn = false;
// Grows with every journalled statement until clearJournal empties it.
std::vector<JournalEntry> g_journal;

// VXSIM_SQL_LOG names a file that receives every statement SQLite runs, one per line,
// each time it starts (a trigger's as a comment naming it): a check compares the
// translator's output over a whole test run before and after a change of the engine.
int logStatement(unsigned, void *, void *, void *text)
{
    // Opened once, on the first call in the process, so a later change of VXSIM_SQL_LOG has no
    // effect; a failed open leaves -1 and turns logging off without an error.
    static const int fd = [] {
        const std::string path = env("VXSIM_SQL_LOG");
        return path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    }();
    if (fd < 0)
        return 0;
    // For SQLITE_TRACE_STMT the last argument is the statement's text; newlines become blanks so
    // each statement fills exactly one line.
    std::string line = static_cast<const char *>(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';
    // One write per line: O_APPEND keeps lines of concurrent processes whole.
    [[maybe_unused]] const auto n = ::write(fd, line.data(), line.size());
    // The trace callback's return value is ignored by SQLite for this event; 0 is the documented
    // value.
    return 0;
}

// Opens an existing file only, unless create is set, and raises error 1115 with the path and
// SQLite's message when the open fails.
sqlite3 *openFile(const std::string &path, bool create)
{
    sqlite3 *db = nullptr;
    // Each connection serves one session, used by one thread at a time: the engine
    // does its own locking, and per-call mutexes would cost a fifth of a fetch.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that carries the message and must be closed;
        // with no handle only the result code can be described.
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw oraError(1115, {path, msg});
    }
    if (!env("VXSIM_SQL_LOG").empty())
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, logStatement, nullptr);
    // A connection blocked by another one's lock retries for up to 5000 ms before its statement
    // fails as busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    // With the write-ahead log a commit survives a crash of the process without a
    // sync of its own; DDL, one commit per statement, would otherwise wait on the disk.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

// Holds only the shared state: every call opens its own connection to the path, so the handle owns
// no sqlite3 object between calls.
class DatabaseImpl : public Database
{
public:
    explicit DatabaseImpl(std::shared_ptr<DbShared> shared) : m_shared(std::move(shared)) {}
    const std::string &name() const override { return m_shared->name; }
    std::string versionBanner() const override
    {
        // A temporary connection reads the configured banner; a catalog error keeps the default,
        // while a failure to open the file propagates.
        sqlite3 *db = openFile(m_shared->path, false);
        std::string banner = kDefaultBanner;
        try {
            Catalog c(db);
            banner = c.config("banner", kDefaultBanner);
        } catch (const OraError &) {
        }
        sqlite3_close_v2(db);
        return banner;
    }
    std::unique_ptr<Session> logon(const std::string &user, const std::string &password,
                                   LogonMode mode, std::optional<OraError> *warning) override;
    void changePassword(const std::string &user, const std::string &oldPw,
                        const std::string &newPw) override;

private:
    std::shared_ptr<DbShared> m_shared;
};

// Validates the logon and, on success, hands both connections to the new session, which then owns
// them.
std::unique_ptr<Session> DatabaseImpl::logon(const std::string &userIn, const std::string &password,
                                             LogonMode mode, std::optional<OraError> *warning)
{
    sqlite3 *db = openFile(m_shared->path, false);
    try {
        Catalog cat(db);
        // A quoted name keeps its case without the quotes ("scott" gives scott); any other name is
        // uppercased (scott gives SCOTT). A lone quote has size 1 and is uppercased as it stands.
        std::string user = userIn.size() > 1 && userIn.front() == '"' && userIn.back() == '"'
                               ? userIn.substr(1, userIn.size() - 2)
                               : sql::upperAscii(userIn);
        // Passwords are stored and compared uppercased, so they match regardless of case.
        const std::string pw = sql::upperAscii(password);
        Stmt st(db, "SELECT user_id, password, account_status, password_file FROM vx_user WHERE "
                    "name=?1 AND kind='USER'");
        st.bind(1, user);
        // An unknown user and a wrong password raise the same error, 1017.
        if (!st.step() || st.str(1) != pw)
            throw oraError(1017);
        // The privileged modes need password_file to be nonzero and then run as SYS for SysDba and
        // as PUBLIC otherwise; SYS itself cannot log on in Normal mode.
        if (mode != LogonMode::Normal) {
            if (st.i64(3) == 0)
                throw oraError(1031);
            user = mode == LogonMode::SysDba ? "SYS" : "PUBLIC";
        } else if (user == "SYS") {
            throw oraError(28009);
        }
        std::string status = st.str(2);
        int64_t uid = st.i64(0);
        if (mode == LogonMode::Normal) {
            // The locked test runs first, so a status holding both LOCKED and EXPIRED reports
            // 28000.
            if (status.find("LOCKED") != std::string::npos)
                throw oraError(28000);
            if (status == "EXPIRED" || status == "EXPIRED & LOCKED")
                throw oraError(28001);
            // A grace-period account still logs on; the warning reaches the caller only when it
            // passed a place to store it.
            if (status == "EXPIRED(GRACE)" && warning) {
                OraError w = oraError(28002, {"7"});
                w.isWarning = true;
                *warning = w;
            }
            // An ordinary user needs CREATE SESSION or the DBA role among the privileges the
            // catalog resolves for it.
            const std::set<std::string> privs = cat.privileges(user);
            if (user != "SYS" && !privs.count("CREATE SESSION") && !privs.count("ROLE DBA"))
                throw oraError(1045, {user});
        } else {
            // The session takes the user_id of SYS or PUBLIC when that row exists; otherwise it
            // keeps the id of the account that logged on.
            Stmt sys(db, "SELECT user_id FROM vx_user WHERE name=?1");
            sys.bind(1, user);
            if (sys.step())
                uid = sys.i64(0);
        }
        // A second connection serves reads. If opening it fails, the catch below closes the first
        // one.
        sqlite3 *readConn = openFile(m_shared->path, false);
        return std::make_unique<SessionImpl>(m_shared, db, readConn, user, uid);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
}

// Unlike logon, the name is always uppercased, including a quoted one, and the old password must
// match before anything changes.
void DatabaseImpl::changePassword(const std::string &userIn, const std::string &oldPw,
                                  const std::string &newPw)
{
    sqlite3 *db = openFile(m_shared->path, false);
    try {
        const std::string user = sql::upperAscii(userIn);
        {
            Stmt st(db, "SELECT password FROM vx_user WHERE name=?1 AND kind='USER'");
            st.bind(1, user);
            if (!st.step() || st.str(0) != sql::upperAscii(oldPw))
                throw oraError(1017);
        }
        // Checked after the credentials, so a wrong old password reports 1017 even when the new
        // one is empty.
        if (newPw.empty())
            throw oraError(988);
        // A locked account stays locked; an expired one is open again.
        Stmt up(db, "UPDATE vx_user SET password=?2, account_status=CASE WHEN account_status LIKE "
                    "'%LOCKED%' "
                    "THEN 'LOCKED' ELSE 'OPEN' END WHERE name=?1");
        // The new password is stored uppercased. For example, EXPIRED(GRACE) becomes OPEN, and
        // EXPIRED & LOCKED becomes LOCKED.
        up.bind(1, user).bind(2, sql::upperAscii(newPw));
        up.run();
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
}

// tnsnames.ora: "A, B = (DESCRIPTION = ... (SERVICE_NAME = X) ...)" with # comments.
std::optional<std::string> lookupTns(const std::string &file, const std::string &alias)
{
    // A missing or unreadable file yields no match, and attachDatabase then tries the next
    // location.
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    std::string text, line;
    while (std::getline(in, line)) {
        // Text from '#' to the end of each line is dropped before parsing, including a '#' inside
        // a value.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        text += line + "\n";
    }
    const std::string want = sql::upperAscii(alias);
    size_t i = 0;
    while (i < text.size()) {
        // names up to '=' at depth 0
        const size_t eq = text.find('=', i);
        if (eq == std::string::npos)
            break;
        // The names may carry newlines and blanks left over from the previous entry; they are
        // trimmed one by one below.
        std::string names = text.substr(i, eq - i);
        // body: balanced parentheses
        size_t j = eq + 1;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        size_t start = j;
        int depth = 0;
        // The body ends at the parenthesis that closes its first one, or at the end of its line
        // when it has no parentheses.
        for (; j < text.size(); ++j) {
            if (text[j] == '(')
                ++depth;
            else if (text[j] == ')') {
                if (--depth == 0) {
                    ++j;
                    break;
                }
            } else if (depth == 0 && text[j] == '\n') {
                break;
            }
        }
        const std::string body = text.substr(start, j - start);
        // Parsing continues after this body whether or not the entry matched, so the first
        // matching entry wins.
        i = j;
        bool match = false;
        std::stringstream ss(names);
        std::string n;
        while (std::getline(ss, n, ',')) {
            n.erase(0, n.find_first_not_of(" \t\r\n"));
            n.erase(n.find_last_not_of(" \t\r\n") + 1);
            const std::string upper = sql::upperAscii(n);
            // A name matches in full or by its part before the first dot: with "A, B.WORLD =
            // (...)", the alias b matches B.WORLD.
            if (upper == want || upper.substr(0, upper.find('.')) == want)
                match = true;
        }
        if (!match)
            continue;
        const std::string ub = sql::upperAscii(body);
        // SERVICE_NAME is searched through the whole body before SID is tried; a matching entry
        // holding neither key lets the scan go on to later entries.
        for (const char *key : {"SERVICE_NAME", "SID"}) {
            size_t k = 0;
            while ((k = ub.find(key, k)) != std::string::npos) {
                // The key must not follow a letter, digit or '_', so MY_SID is not taken for SID.
                const bool boundary =
                    k == 0 ||
                    !(std::isalnum(static_cast<unsigned char>(ub[k - 1])) || ub[k - 1] == '_');
                size_t p = k + std::strlen(key);
                // The search resumes after the key whether or not it qualifies, which keeps the
                // loop moving.
                k = p;
                if (!boundary)
                    continue;
                while (p < ub.size() && std::isspace(static_cast<unsigned char>(ub[p])))
                    ++p;
                if (p >= ub.size() || ub[p] != '=')
                    continue;
                ++p;
                while (p < ub.size() && std::isspace(static_cast<unsigned char>(ub[p])))
                    ++p;
                size_t e = p;
                // The value runs up to a ')' or a blank: from (SID = xe.corp) the result is XE.
                while (e < ub.size() && ub[e] != ')' &&
                       !std::isspace(static_cast<unsigned char>(ub[e])))
                    ++e;
                std::string v = body.substr(p, e - p);
                const size_t dot = v.find('.');
                if (dot != std::string::npos)
                    v.erase(dot); // service names with a domain
                return sql::upperAscii(v);
            }
        }
    }
    return std::nullopt;
}

std::string homeDir()
{
    return env("ORACLE_HOME");
}

} // namespace

std::string databaseFile(const std::string &dataDir, const std::string &name)
{
    // The name is used as given, and callers uppercase it first: ("/d", "DEMO") gives
    // "/d/DEMO/DEMO.db".
    return dataDir + "/" + name + "/" + name + ".db";
}

std::shared_ptr<DbShared> sharedDb(const std::string &name, const std::string &path)
{
    std::lock_guard<std::mutex> lock(g_dbMutex);
    std::error_code ec;
    // Different spellings of the same file share one key; when canonicalisation fails, the raw
    // path is the key.
    std::string key = fs::weakly_canonical(path, ec).string();
    if (key.empty())
        key = path;
    auto it = g_dbs.find(key);
    if (it != g_dbs.end())
        if (auto p = it->second.lock())
            return p;
    // The limits a starting instance takes, as its parameter file would give them.
    int processes = 150, sessions = 170;
    if (sqlite3 *db = openFile(path, false)) {
        try {
            Catalog c(db);
            // Values come from vx_config, with a floor of 4: "2", and a text with no digits that
            // atoi reads as 0, both become 4.
            processes = std::max(4, std::atoi(c.config("processes", "150").c_str()));
            sessions = std::max(4, std::atoi(c.config("sessions", "170").c_str()));
        } catch (const OraError &) {
        }
        sqlite3_close_v2(db);
    }
    auto p =
        std::make_shared<DbShared>(name, path, inst::Instance::attach(path, processes, sessions));
    g_dbs[key] = p;
    return p;
}

std::string dataDirectory()
{
    // VXSIM_DATA wins; otherwise $ORACLE_HOME/oradata, or ./oradata when ORACLE_HOME is unset.
    const std::string d = env("VXSIM_DATA");
    if (!d.empty())
        return d;
    const std::string h = homeDir();
    return (h.empty() ? std::string(".") : h) + "/oradata";
}

std::shared_ptr<Database> attachDatabase(const std::string &connectIdentifier)
{
    std::string id = connectIdentifier;
    id.erase(0, id.find_first_not_of(" \t"));
    id.erase(id.find_last_not_of(" \t") + (id.empty() ? 0 : 1));
    std::string name;
    // A blank identifier uses ORACLE_SID, or DEMO when it is unset, and reports a missing file as
    // 1034 rather than 12154.
    if (id.empty()) {
        name = sql::upperAscii(env("ORACLE_SID"));
        if (name.empty())
            name = "DEMO";
    } else {
        std::vector<std::string> files;
        // TNS_ADMIN is searched before ORACLE_HOME's network/admin directory.
        if (!env("TNS_ADMIN").empty())
            files.push_back(env("TNS_ADMIN") + "/tnsnames.ora");
        if (!homeDir().empty())
            files.push_back(homeDir() + "/network/admin/tnsnames.ora");
        for (const std::string &f : files) {
            if (auto n = lookupTns(f, id)) {
                name = *n;
                break;
            }
            if (fs::exists(f))
                break; // the first tnsnames.ora found is the one that counts
        }
        if (name.empty()) {
            // A database folder named directly, like an easy-connect string.
            const std::string direct = sql::upperAscii(id);
            // A name containing a slash, backslash or dot never names a folder, so it cannot reach
            // outside the data directory: demo resolves to DEMO only when DEMO/DEMO.db exists.
            if (direct.find_first_of("/\\.") == std::string::npos &&
                fs::exists(databaseFile(dataDirectory(), direct)))
                name = direct;
        }
        if (name.empty())
            throw oraError(12154);
    }
    const std::string path = databaseFile(dataDirectory(), name);
    if (!fs::exists(path))
        throw oraError(id.empty() ? 1034 : 12154);
    // Check the file now: a damaged database is reported at attach.
    sqlite3 *db = openFile(path, false);
    char *err = nullptr;
    // Reading a catalog table on a fresh connection shows whether the file is a readable database;
    // SQLite's message goes into error 1115.
    const int rc =
        sqlite3_exec(db, "SELECT value FROM vx_config WHERE name='banner'", nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw oraError(1115, {path, msg});
    {
        sqlite3 *up = openFile(path, false);
        try {
            // Brings an older catalog up to date on its own connection before any session opens.
            Catalog::upgradeSchema(up);
        } catch (const OraError &) {
            // The rollback ends any transaction the failed upgrade left open before the connection
            // closes.
            sqlite3_exec(up, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(up);
            throw;
        }
        sqlite3_close_v2(up);
    }
    return std::make_shared<DatabaseImpl>(sharedDb(name, path));
}

// ---- scripts --------------------------------------------------------------------------

std::vector<std::string> splitScript(std::string_view script)
{
    // Splits a script into trimmed statements. Comments and quoted text are copied whole, so a ';'
    // or '/' inside them never ends a statement.
    std::vector<std::string> out;
    std::string cur;
    bool inBlock = false; // PL/SQL: ends only with "/"
    // Drops statements that are only whitespace, so blank lines between "/" lines add nothing.
    auto flush = [&](std::string s) {
        const size_t a = s.find_first_not_of(" \t\r\n");
        if (a == std::string::npos)
            return;
        const size_t b = s.find_last_not_of(" \t\r\n");
        out.push_back(s.substr(a, b - a + 1));
    };
    // Decides at the first ';' whether the statement is PL/SQL, which only a "/" line may end.
    // Text that fails to tokenize counts as ordinary SQL.
    auto startsBlock = [](const std::string &text) {
        std::vector<sql::Token> toks;
        try {
            toks = sql::tokenize(text);
        } catch (const OraError &) {
            return false;
        }
        if (toks.empty())
            return false;
        const std::string &w = toks[0].text;
        if (w == "BEGIN" || w == "DECLARE")
            return true;
        if (w != "CREATE")
            return false;
        size_t k = 1;
        // The size test guarantees a token after OR REPLACE, so CREATE OR REPLACE with nothing
        // after it falls back to looking at OR.
        if (toks.size() > 3 && toks[1].text == "OR" && toks[2].text == "REPLACE")
            k = 3;
        if (k < toks.size()) {
            const std::string &what = toks[k].text;
            return what == "PROCEDURE" || what == "FUNCTION" || what == "PACKAGE" ||
                   what == "TRIGGER" || what == "TYPE";
        }
        return false;
    };
    size_t i = 0;
    const size_t n = script.size();
    bool lineStart = true;
    while (i < n) {
        // A line holding only "/" ends the statement (the text before it).
        if (lineStart) {
            size_t e = script.find('\n', i);
            if (e == std::string_view::npos)
                e = n;
            std::string_view line = script.substr(i, e - i);
            const size_t a = line.find_first_not_of(" \t\r");
            if (a != std::string_view::npos && line[a] == '/' &&
                line.find_first_not_of(" \t\r", a + 1) == std::string_view::npos) {
                flush(cur);
                cur.clear();
                inBlock = false;
                // The "/" line is consumed with its newline, and lineStart stays true for the next
                // line.
                i = e < n ? e + 1 : n;
                continue;
            }
        }
        const char c = script[i];
        lineStart = false;
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            const size_t e = script.find('\n', i);
            const size_t end = e == std::string_view::npos ? n : e;
            cur.append(script.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            const size_t e = script.find("*/", i + 2);
            const size_t end = e == std::string_view::npos ? n : e + 2;
            cur.append(script.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '\'' || c == '"') {
            size_t e = i + 1;
            while (e < n) {
                if (script[e] == c) {
                    // A doubled quote inside a literal is part of it ('it''s' stays one literal);
                    // an unterminated quote or comment runs to the end of the script.
                    if (c == '\'' && e + 1 < n && script[e + 1] == '\'') {
                        e += 2;
                        continue;
                    }
                    break;
                }
                ++e;
            }
            const size_t end = e < n ? e + 1 : n;
            cur.append(script.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '\n') {
            cur += c;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == ';') {
            if (!inBlock)
                inBlock = startsBlock(cur);
            // ";" ends a statement only at the end of a line (blanks and a comment may follow).
            size_t e = i + 1;
            while (e < n && (script[e] == ' ' || script[e] == '\t' || script[e] == '\r'))
                ++e;
            // With "select 1 from dual; select 2 from dual;" on one line, the first ';' is not at
            // the end of the line and stays in the text, so the line becomes one statement.
            const bool eol = e >= n || script[e] == '\n' ||
                             (e + 1 < n && script[e] == '-' && script[e + 1] == '-');
            if (!inBlock && eol) {
                // The terminating ';' is left out of the statement; inside a block every ';' is
                // kept.
                flush(cur);
                cur.clear();
                i = i + 1;
                continue;
            }
            cur += c;
            ++i;
            continue;
        }
        cur += c;
        ++i;
    }
    // A last statement without a terminator is still returned.
    flush(cur);
    return out;
}

// ---- databases ------------------------------------------------------------------------

namespace {

void seed(sqlite3 *db)
{
    // Fills a new catalog inside the caller's transaction: config values, tablespaces, built-in
    // users and roles, their privileges and DUAL.
    Catalog::createSchema(db);
    execSql(db, R"(
INSERT INTO vx_config(name, value) VALUES('banner', 'Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production'),
    ('object_id', '30000'), ('constraint_id', '5000'), ('user_id', '60'), ('db_version', '1');
INSERT INTO vx_tablespace(name, contents, file_name, bytes) VALUES
    ('SYSTEM', 'PERMANENT', 'system01.dbf', 419430400), ('USERS', 'PERMANENT', 'users01.dbf', 26214400),
    ('TOOLS', 'PERMANENT', 'tools01.dbf', 10485760), ('TEMP', 'TEMPORARY', 'temp01.dbf', 41943040),
    ('RBS', 'PERMANENT', 'rbs01.dbf', 52428800), ('INDX', 'PERMANENT', 'indx01.dbf', 26214400);
INSERT INTO vx_user(user_id, name, kind, password, account_status, default_tablespace, temporary_tablespace,
    created, password_file) VALUES
    (0, 'SYS', 'USER', 'CHANGE_ON_INSTALL', 'OPEN', 'SYSTEM', 'TEMP', datetime('now','localtime'), 1),
    (5, 'SYSTEM', 'USER', 'MANAGER', 'OPEN', 'SYSTEM', 'TEMP', datetime('now','localtime'), 0),
    (1, 'PUBLIC', 'ROLE', NULL, 'OPEN', NULL, NULL, datetime('now','localtime'), 0),
    (2, 'CONNECT', 'ROLE', NULL, 'OPEN', NULL, NULL, datetime('now','localtime'), 0),
    (3, 'RESOURCE', 'ROLE', NULL, 'OPEN', NULL, NULL, datetime('now','localtime'), 0),
    (4, 'DBA', 'ROLE', NULL, 'OPEN', NULL, NULL, datetime('now','localtime'), 0);
INSERT INTO vx_sys_priv(grantee, privilege) VALUES
    ('CONNECT', 'CREATE SESSION'), ('CONNECT', 'ALTER SESSION'), ('CONNECT', 'CREATE TABLE'),
    ('CONNECT', 'CREATE VIEW'), ('CONNECT', 'CREATE SEQUENCE'), ('CONNECT', 'CREATE SYNONYM'),
    ('CONNECT', 'CREATE CLUSTER'), ('CONNECT', 'CREATE DATABASE LINK'),
    ('RESOURCE', 'CREATE TABLE'), ('RESOURCE', 'CREATE SEQUENCE'), ('RESOURCE', 'CREATE PROCEDURE'),
    ('RESOURCE', 'CREATE TRIGGER'), ('RESOURCE', 'CREATE TYPE'), ('RESOURCE', 'CREATE CLUSTER'),
    ('RESOURCE', 'CREATE INDEXTYPE'), ('RESOURCE', 'CREATE OPERATOR'),
    ('SYSTEM', 'UNLIMITED TABLESPACE');
INSERT INTO vx_role_priv(grantee, granted_role, admin_option) VALUES ('SYS', 'DBA', 'YES'), ('SYSTEM', 'DBA', 'YES');
)");
    // DUAL: SYS's one-row table, public through a synonym.
    execSql(db, R"(
INSERT INTO vx_object(object_id, owner, name, object_type, namespace, created, last_ddl_time)
    VALUES(222, 'SYS', 'DUAL', 'TABLE', 1, datetime('now','localtime'), datetime('now','localtime')),
          (223, 'PUBLIC', 'DUAL', 'SYNONYM', 1, datetime('now','localtime'), datetime('now','localtime'));
INSERT INTO vx_table(object_id, tablespace) VALUES(222, 'SYSTEM');
INSERT INTO vx_column(object_id, column_id, name, data_type, data_length, nullable, char_length, char_used)
    VALUES(222, 1, 'DUMMY', 'VARCHAR2', 1, 'Y', 1, 'B');
INSERT INTO vx_synonym(object_id, owner, name, table_owner, table_name) VALUES(223, 'PUBLIC', 'DUAL', 'SYS', 'DUAL');
INSERT INTO vx_tab_priv(grantee, object_id, grantor, privilege) VALUES('PUBLIC', 222, 'SYS', 'SELECT');
CREATE TABLE T222(RID INTEGER PRIMARY KEY, C1);
INSERT INTO T222(RID, C1) VALUES(1, 'X');
)");
}

void runScriptFile(Session &s, const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw OraError(1501, "CREATE DATABASE failed: cannot read " + file);
    std::stringstream ss;
    ss << in.rdbuf();
    // Statements run in order and stop at the first error; prepare errors propagate unchanged,
    // while execution errors are rethrown naming the file and the first 60 characters of the
    // statement.
    for (const std::string &stmt : splitScript(ss.str())) {
        auto st = s.prepare(stmt);
        try {
            st->execute();
        } catch (const OraError &e) {
            OraError wrapped(e.code(), e.message().substr(11) + " (in " + file + ": " +
                                           stmt.substr(0, 60) + ")");
            throw wrapped;
        }
    }
    // The commit comes only after every statement has succeeded.
    s.commit();
}

} // namespace

void createDatabaseFiles(const std::string &dataDir, const std::string &nameIn, bool demo)
{
    const std::string name = sql::upperAscii(nameIn);
    // Rejects names that are empty or contain a separator, a dot or a blank, so the name is always
    // a single folder.
    if (name.empty() || name.find_first_of("/\\. ") != std::string::npos)
        throw OraError(1501, "CREATE DATABASE failed: invalid database name '" + nameIn + "'");
    const std::string dir = dataDir + "/" + name;
    const std::string path = databaseFile(dataDir, name);
    if (fs::exists(path))
        throw OraError(1501, "CREATE DATABASE failed: database " + name + " already exists");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw OraError(1501, "CREATE DATABASE failed: " + ec.message());
    sqlite3 *db = openFile(path, true);
    try {
        // The journal mode is switched before BEGIN, because SQLite cannot enter WAL mode inside a
        // transaction.
        execSql(db, "PRAGMA journal_mode=WAL");
        execSql(db, "BEGIN");
        seed(db);
        execSql(db, "COMMIT");
    } catch (...) {
        sqlite3_close_v2(db);
        // A failed seed removes the whole folder, so a retry does not find a half-made database.
        fs::remove_all(dir, ec);
        throw;
    }
    sqlite3_close_v2(db);
    if (!demo)
        return;
    try {
        auto database = std::make_shared<DatabaseImpl>(sharedDb(name, path));
        // The demo schemas are loaded as SYSTEM with the password seed gave it, running scott.sql
        // and then hr.sql from $ORACLE_HOME/demo; any failure removes the folder.
        auto session = database->logon("SYSTEM", "MANAGER", LogonMode::Normal, nullptr);
        const std::string home = homeDir();
        for (const char *script : {"scott.sql", "hr.sql"})
            runScriptFile(*session, home + "/demo/" + script);
        session->close();
    } catch (...) {
        fs::remove_all(dir, ec);
        throw;
    }
}

void setServerBanner(const std::string &dataDir, const std::string &name, const std::string &banner)
{
    setServerParameter(dataDir, name, "banner", banner);
}

void setServerParameter(const std::string &dataDir, const std::string &name, const std::string &key,
                        const std::string &value)
{
    // The name is uppercased, as createDatabaseFiles stores it, and a missing file reports 12154.
    const std::string path = databaseFile(dataDir, sql::upperAscii(name));
    if (!fs::exists(path))
        throw oraError(12154);
    sqlite3 *db = openFile(path, false);
    try {
        Catalog c(db);
        c.setConfig(key, value);
        // Sessions of every process see the change at their next call.
        ++sharedDb(sql::upperAscii(name), path)->ddlGeneration;
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
}

void dropDatabase(const std::string &dataDir, const std::string &name)
{
    std::error_code ec;
    // Errors are ignored, so dropping a database that does not exist does nothing.
    fs::remove_all(dataDir + "/" + sql::upperAscii(name), ec);
}

std::vector<std::string> listDatabases(const std::string &dataDir)
{
    std::vector<std::string> out;
    std::error_code ec;
    // An unreadable directory gives an empty list; only folders holding NAME/NAME.db count.
    for (const auto &e : fs::directory_iterator(dataDir, ec)) {
        const std::string n = e.path().filename().string();
        if (e.is_directory() && fs::exists(databaseFile(dataDir, n)))
            out.push_back(n);
    }
    // Sorted so callers get a stable order regardless of the order the directory lists them in.
    std::sort(out.begin(), out.end());
    return out;
}

void copyDatabase(const std::string &fromDir, const std::string &toDir)
{
    std::error_code ec;
    fs::create_directories(toDir, ec);
    // The copy keeps the source's file name so that the folder's name may differ.
    const std::string fromName = fs::path(fromDir).filename().string();
    const std::string toName = fs::path(toDir).filename().string();
    for (const auto &e : fs::directory_iterator(fromDir, ec)) {
        std::string f = e.path().filename().string();
        // The instance's state belongs to the running instance, not to the copy.
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".sga") == 0)
            continue;
        // Files named after the source are renamed: copying DEMO to COPY turns DEMO.db-wal into
        // COPY.db-wal.
        if (f.rfind(fromName + ".db", 0) == 0)
            f = toName + f.substr(fromName.size());
        // Existing files are overwritten, so copying onto an earlier copy refreshes it.
        fs::copy_file(e.path(), fs::path(toDir) / f, fs::copy_options::overwrite_existing, ec);
        if (ec)
            throw OraError(1501, "copy of database failed: " + ec.message());
    }
}

// ---- journal -------------------------------------------------------------

std::string valueText(const Value &v)
{
    switch (v.kind) {
    case Value::Null:
        return "NULL";
    case Value::Integer:
        return std::to_string(v.i);
    // Reals print with 15 significant digits; bytes print as uppercase hex, two digits per byte,
    // so {0x0A, 0xFF} gives "0AFF".
    case Value::Real: {
        std::ostringstream os;
        os.precision(15);
        os << v.d;
        return os.str();
    }
    case Value::Bytes: {
        static const char hex[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : v.s) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out;
    }
    case Value::Lob:
        return "<lob>";
    case Value::Cursor:
        return "<cursor>";
    default:
        return v.s;
    }
}

void setJournalEnabled(bool on)
{
    std::lock_guard<std::mutex> lock(g_journalMutex);
    g_journalOn = on;
}

std::vector<JournalEntry> journal()
{
    std::lock_guard<std::mutex> lock(g_journalMutex);
    // Returns a copy, so callers can read it without holding the lock.
    return g_journal;
}

void clearJournal()
{
    std::lock_guard<std::mutex> lock(g_journalMutex);
    g_journal.clear();
}

void journalStatement(const SessionImpl &s, const std::string &text,
                      const std::vector<BindInfo> &binds, const std::vector<Value> &values)
{
    // VXSIM_JOURNAL is read once; while it is set, statements are journalled even when the
    // in-memory journal is off.
    static const std::string file = env("VXSIM_JOURNAL");
    std::lock_guard<std::mutex> lock(g_journalMutex);
    if (!g_journalOn && file.empty())
        return;
    JournalEntry e;
    e.sid = s.sid();
    e.user = s.userName();
    e.text = text;
    // Binds pair with values by position; extra ones on either side are dropped.
    for (size_t i = 0; i < binds.size() && i < values.size(); ++i)
        e.binds.push_back({binds[i].name, valueText(values[i])});
    if (!file.empty()) {
        // The file is opened for each statement while the mutex is held, so lines from different
        // threads do not interleave, for example "sid=3 user=SCOTT sql=select :1=42".
        std::ofstream out(file, std::ios::app);
        std::string oneLine = text;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        out << "sid=" << e.sid << " user=" << e.user << " sql=" << oneLine;
        for (const auto &[n, v] : e.binds)
            out << " :" << n << "=" << v;
        out << "\n";
    }
    if (g_journalOn)
        g_journal.push_back(std::move(e));
}

void breakSessions(const std::string &user)
{
    // The user name is uppercased before it is matched against sessions.
    breakSessionsImpl(sql::upperAscii(user));
}

} // namespace vxsim
