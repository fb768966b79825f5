// vxsim: creates, lists and drops stand-in databases and runs SQL scripts
// against them, for the demo, for scripts and for looking inside.
#include "engine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exit status 2 marks a bad command line; main returns it for every argument list it does not
// recognise.
int usage()
{
    std::fprintf(stderr, "usage: vxsim create NAME [--demo]\n"
                         "       vxsim reset NAME [--demo]\n"
                         "       vxsim drop NAME\n"
                         "       vxsim list\n"
                         "       vxsim sql NAME USER/PASSWORD [FILE]\n"
                         "       vxsim ddl NAME USER/PASSWORD [SCHEMA]\n"
                         "Databases live under $VXSIM_DATA (default: $ORACLE_HOME/oradata).\n");
    return 2;
}

// One statement: a query prints its column names and rows, a PL/SQL block "OK",
// anything else "OK n"; an error prints its first record (with its ORA-06512
// lines, one a line). The script always goes on.
bool runStatement(vxsim::Session &session, const std::string &sql)
{
    // Returns false only for an error that is not a warning; statement() uses that to apply
    // WHENEVER SQLERROR EXIT.
    try {
        auto st = session.prepare(sql);
        if (st->kind() == vxsim::StmtKind::Select) {
            // Column names are printed from the prepared statement before it executes, so a query
            // that fails while executing still shows its header.
            const auto &cols = st->describe();
            std::string line;
            for (size_t i = 0; i < cols.size(); ++i)
                line += (i ? "\t" : "") + cols[i].name;
            std::cout << line << '\n';
            st->execute();
            // Date cells are rendered with the session's NLS date format, read once per statement
            // rather than per row.
            const std::string fmt = session.nlsDateFormat();
            while (st->fetch()) {
                line.clear();
                for (int i = 0; i < st->columnCount(); ++i) {
                    if (i)
                        line += '\t';
                    line += vxsim::cellToText(st->cell(i), fmt);
                }
                std::cout << line << '\n';
            }
        } else {
            st->execute();
            // PL/SQL blocks report plain "OK"; other statements append the row count.
            if (st->kind() == vxsim::StmtKind::Begin || st->kind() == vxsim::StmtKind::Declare)
                std::cout << "OK\n";
            else
                std::cout << "OK " << st->rowCount() << '\n';
        }
    } catch (const vxsim::OraError &e) {
        std::cout << e.message() << '\n';
        // A warning counts as success, so WHENEVER SQLERROR EXIT does not stop the script for it.
        return e.isWarning;
    }
    return true;
}

// Runs scripts as SQL*Plus would: its own commands (REM, PROMPT, SET, DEFINE and
// & substitution, @ / @@, CONNECT, WHENEVER, EXIT ...) are handled line by line
// between statements; the statements go to the server.
class ScriptRunner
{
public:
    // The session may later be replaced or dropped by CONNECT and DISCONNECT; statement() reports
    // SP2-0640 while it is null.
    ScriptRunner(std::string database, std::unique_ptr<vxsim::Session> session)
        : m_database(std::move(database)), m_session(std::move(session))
    {
    }

    // Runs each statement as soon as its last line arrives and shows its result at
    // once, so that a pipe can hold a session open and drive it.
    void run(std::istream &in, const std::string &dir, int depth = 0)
    {
        std::string line, buf;
        // m_stop is set by EXIT or by WHENEVER SQLERROR EXIT and also ends every enclosing run of
        // nested @ scripts.
        while (!m_stop && std::getline(in, line)) {
            // Strips the carriage return of CRLF scripts so commands and statements compare
            // cleanly.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A line is tried as a SQL*Plus command only when no statement text is pending; inside
            // an unfinished statement every line is SQL. Pending text without a statement is
            // discarded here.
            if (vxsim::splitScript(buf).empty()) {
                buf.clear();
                if (command(line, dir, depth)) {
                    std::cout.flush();
                    continue;
                }
            }
            // Substitution happens as lines arrive, so a DEFINE earlier in the script affects the
            // statements after it.
            buf += substitute(line) + "\n";
            // A statement is complete when a sentinel after it stays separate.
            const std::vector<std::string> parts = vxsim::splitScript(buf + "\nVXSIM_END;\n");
            if (!parts.empty() && parts.back() == "VXSIM_END") {
                // Runs every piece except the sentinel, stopping early when a statement triggers
                // WHENEVER SQLERROR EXIT.
                for (size_t i = 0; i + 1 < parts.size() && !m_stop; ++i)
                    statement(parts[i]);
                buf.clear();
                std::cout.flush();
            }
        }
        // At end of input, whatever the buffer still holds is split and run as it stands.
        for (const std::string &sql : vxsim::splitScript(buf))
            if (!m_stop)
                statement(sql);
    }

    // Ends the session and ignores any error doing so, so the exit code set by EXIT or WHENEVER is
    // what the process returns.
    int finish()
    {
        if (m_session) {
            try {
                m_session->end();
            } catch (const vxsim::OraError &) {
            }
        }
        return m_exitCode;
    }

private:
    std::string m_database;
    std::unique_ptr<vxsim::Session> m_session;
    // Type and name of the last unit a CREATE named, the default target of SHOW ERRORS.
    std::string m_lastUnitType, m_lastUnit;
    // Substitution variables keyed by upper-case name.
    std::map<std::string, std::string> m_defines;
    // The substitution prefix; '\0' means SET DEFINE OFF and turns substitution off.
    char m_defineChar = '&';
    // WHENEVER SQLERROR state: whether a failed statement stops the script and with which exit
    // code.
    bool m_exitOnError = false;
    int m_errorExitCode = 1;
    bool m_stop = false;
    int m_exitCode = 0;

    // The unsigned char cast keeps std::toupper defined for bytes above 127.
    static std::string upper(std::string s)
    {
        for (char &c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    // Trims spaces and tabs only; a string made of nothing else becomes empty.
    static std::string trim(const std::string &s)
    {
        const size_t a = s.find_first_not_of(" \t");
        if (a == std::string::npos)
            return {};
        return s.substr(a, s.find_last_not_of(" \t") - a + 1);
    }

    // Removes one pair of matching single or double quotes after trimming; "'abc" stays as it is.
    static std::string unquote(std::string v)
    {
        v = trim(v);
        if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }

    // &name and &&name (a "." after the name is swallowed); undefined names are
    // replaced by nothing, since nobody is there to answer a prompt.
    std::string substitute(const std::string &line)
    {
        // Fast path when substitution is off or the line holds no prefix character.
        if (!m_defineChar || line.find(m_defineChar) == std::string::npos)
            return line;
        std::string out;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c != m_defineChar) {
                out += c;
                continue;
            }
            size_t j = i + 1;
            // "&&name" also stores the value under the name, an empty one when it was undefined,
            // so it stays defined for later lines.
            const bool keep = j < line.size() && line[j] == m_defineChar;
            if (keep)
                ++j;
            size_t k = j;
            while (k < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[k])) || line[k] == '_'))
                ++k;
            // A prefix with no name after it is kept literally, as in "a & b".
            if (k == j) {
                out += c;
                continue;
            }
            // Names are upper-cased, so &x and &X refer to the same variable.
            const std::string name = upper(line.substr(j, k - j));
            auto it = m_defines.find(name);
            const std::string value = it == m_defines.end() ? std::string() : it->second;
            if (keep)
                m_defines[name] = value;
            out += value;
            // With TAB defined as EMP, "&tab.s" becomes "EMPs": the dot only ends the name.
            if (k < line.size() && line[k] == '.')
                ++k;
            // k - 1 because the loop's increment moves i onto the first character after the
            // reference.
            i = k - 1;
        }
        return out;
    }

    // The unit a CREATE names, for SHOW ERRORS.
    void rememberUnit(const std::string &sql)
    {
        std::istringstream words(sql);
        std::vector<std::string> w;
        // Only the first eight words are read, enough for CREATE OR REPLACE PACKAGE BODY and a
        // name.
        for (std::string x; w.size() < 8 && words >> x;)
            w.push_back(upper(x));
        size_t i = 0;
        if (i >= w.size() || w[i++] != "CREATE")
            return;
        if (i + 1 < w.size() && w[i] == "OR" && w[i + 1] == "REPLACE")
            i += 2;
        if (i >= w.size())
            return;
        std::string type = w[i++];
        if (type != "PROCEDURE" && type != "FUNCTION" && type != "PACKAGE" && type != "TRIGGER" &&
            type != "TYPE")
            return;
        // PACKAGE BODY and TYPE BODY are kept as two-word types, matching the TYPE column of
        // USER_ERRORS.
        if ((type == "PACKAGE" || type == "TYPE") && i < w.size() && w[i] == "BODY") {
            type += " BODY";
            ++i;
        }
        if (i >= w.size())
            return;
        std::string name = w[i];
        // Cuts the name at a parenthesis, semicolon or blank: "P(A" gives "P"; a schema prefix is
        // dropped next, so "SCOTT.P" gives "P".
        name = name.substr(0, name.find_first_of("(; \n"));
        if (const size_t dot = name.find('.'); dot != std::string::npos)
            name = name.substr(dot + 1);
        m_lastUnitType = type;
        // Unquoting removes the quotes around a quoted name.
        m_lastUnit = unquote(name);
    }

    // SHOW ERRORS [type name]: the unit's errors as SQL*Plus lists them.
    void showErrors(const std::string &args)
    {
        std::istringstream words(args);
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(upper(x));
        std::string type = m_lastUnitType, name = m_lastUnit;
        // Type and name are taken from the arguments only when both are given; otherwise the last
        // created unit is shown.
        if (w.size() >= 2) {
            type = w[0];
            size_t k = 1;
            if (w.size() >= 3 && w[1] == "BODY") {
                type += " BODY";
                k = 2;
            }
            name = unquote(w[k]);
        }
        // With no unit to look up there is nothing to query and SQL*Plus's empty answer is
        // printed.
        if (name.empty()) {
            std::cout << "No errors.\n";
            return;
        }
        std::vector<std::string> lines;
        try {
            auto st = m_session->prepare(
                "SELECT LINE, POSITION, TEXT FROM USER_ERRORS WHERE TYPE = :t AND NAME = :n "
                "ORDER BY SEQUENCE");
            st->bind("T", false, vxsim::Value::text(type));
            st->bind("N", false, vxsim::Value::text(name));
            st->execute();
            const std::string fmt = m_session->nlsDateFormat();
            while (st->fetch()) {
                std::string at =
                    vxsim::cellToText(st->cell(0), fmt) + "/" + vxsim::cellToText(st->cell(1), fmt);
                // Pads "line/position" to the width of the LINE/COL heading: "12/5" becomes "12/5
                // ".
                at.resize(std::max<size_t>(at.size(), 8), ' ');
                lines.push_back(at + " " + vxsim::cellToText(st->cell(2), fmt));
            }
        } catch (const vxsim::OraError &e) {
            std::cout << e.message() << '\n';
            return;
        }
        if (lines.empty()) {
            std::cout << "No errors.\n";
            return;
        }
        // Printed only when errors exist, with the headings SQL*Plus uses.
        std::cout << "Errors for " << type << " " << name << ":\n\n"
                  << "LINE/COL ERROR\n"
                  << "-------- -----------------------------------------------------------------\n";
        for (const std::string &l : lines)
            std::cout << l << '\n';
    }

    void statement(const std::string &sql)
    {
        // Without a session, after a failed CONNECT or a DISCONNECT, statements are reported and
        // skipped.
        if (!m_session) {
            std::cout << "SP2-0640: Not connected\n";
            return;
        }
        // The unit is recorded before running, so SHOW ERRORS after a CREATE that compiled with
        // errors still finds it.
        rememberUnit(sql);
        const bool ok = runStatement(*m_session, sql);
        // DBMS_OUTPUT lines are drained after each statement, failed ones included.
        if (m_serverOutput)
            printOutput();
        // Only errors stop the script, and only after WHENEVER SQLERROR EXIT.
        if (!ok && m_exitOnError) {
            m_stop = true;
            m_exitCode = m_errorExitCode;
        }
    }

    // SET SERVEROUTPUT ON: the lines the statement put into DBMS_OUTPUT, read back
    // as SQL*Plus does, with GET_LINE until its status says there are no more.
    bool m_serverOutput = false;
    // One prepared block is executed repeatedly, one line per execution.
    void printOutput()
    {
        try {
            auto st = m_session->prepare("BEGIN DBMS_OUTPUT.GET_LINE(:LINE, :STATUS); END;");
            for (;;) {
                // Both binds are reset to null before each execution, so each GET_LINE call starts
                // from empty values.
                st->bind("LINE", false, vxsim::Value::null());
                st->bind("STATUS", false, vxsim::Value::null());
                st->execute();
                const std::optional<vxsim::Value> status = st->outValue("STATUS", false);
                // Stops at the first status that is not integer 0, which covers the end of the
                // buffer and any unexpected answer.
                if (!status || status->kind != vxsim::Value::Integer || status->i != 0)
                    break;
                const std::optional<vxsim::Value> line = st->outValue("LINE", false);
                // A null line prints as an empty line.
                std::cout << (line && !line->isNull() ? line->s : std::string()) << '\n';
            }
        } catch (const vxsim::OraError &e) {
            std::cout << e.message() << '\n';
        }
    }

    void serverOutput(const std::string &args)
    {
        std::istringstream in(upper(args));
        std::string onOff, word;
        in >> onOff;
        // Default buffer size 2000; UNLIMITED or UNL becomes NULL in the ENABLE call.
        std::string size = "2000";
        while (in >> word) {
            if (word == "SIZE" || word == "SIZ") {
                in >> size;
                if (size == "UNLIMITED" || size == "UNL")
                    size = "NULL";
            }
        }
        // Without a session the arguments are read but nothing is enabled or disabled.
        if (!m_session)
            return;
        const bool on = onOff == "ON";
        if (!on && onOff != "OFF") {
            std::cout << "SP2-0265: serveroutput must be set to ON or OFF\n";
            return;
        }
        try {
            auto st = m_session->prepare(on ? "BEGIN DBMS_OUTPUT.ENABLE(" + size + "); END;"
                                            : std::string("BEGIN DBMS_OUTPUT.DISABLE; END;"));
            st->execute();
            // The flag changes only after ENABLE or DISABLE succeeded, so a failed call leaves
            // draining as it was.
            m_serverOutput = on;
        } catch (const vxsim::OraError &e) {
            std::cout << e.message() << '\n';
        }
    }

    // Handles a SQL*Plus command line; false when the line is SQL.
    bool command(const std::string &rawLine, const std::string &dir, int depth)
    {
        // Blank lines are consumed as commands and never reach the statement buffer.
        const std::string line = trim(rawLine);
        if (line.empty())
            return true;
        std::istringstream words(line);
        std::string first;
        words >> first;
        const std::string w = upper(first);
        // rest is everything after the first word, trimmed; it keeps its original case.
        std::string rest = trim(line.substr(std::min(line.size(), first.size())));
        auto is = [&](std::initializer_list<const char *> names) {
            for (const char *n : names)
                if (w == n)
                    return true;
            return false;
        };
        if (is({"REM", "REMARK"}))
            return true;
        // Any SHOW argument that starts with ERR counts, and everything after that word (type and
        // name) is passed on.
        if (is({"SHOW", "SHO"}) && upper(rest).rfind("ERR", 0) == 0) {
            if (m_session)
                showErrors(
                    rest.substr(std::min(rest.size(), rest.find_first_of(" \t") == std::string::npos
                                                          ? rest.size()
                                                          : rest.find_first_of(" \t"))));
            return true;
        }
        // Handles "@file", "@@file" and "@ file"; the name is cut from the original line, so its
        // case is kept.
        if (w[0] == '@') {
            std::string file = substitute(w.size() > 1 ? line.substr(w[1] == '@' ? 2 : 1) : rest);
            const bool relative = w.size() > 1 && w[1] == '@';
            file = trim(file);
            const size_t blank = file.find(' ');
            // Only the first word is the file name; any script arguments are ignored.
            if (blank != std::string::npos)
                file = file.substr(0, blank);
            const size_t base = file.rfind('/');
            // ".sql" is added when the last path part has no dot: "setup" becomes "setup.sql",
            // "dir.v/x" becomes "dir.v/x.sql".
            if (file.find('.', base == std::string::npos ? 0 : base) == std::string::npos)
                file += ".sql";
            const std::string path =
                file[0] == '/' ? file : (relative ? dir : std::string(".")) + "/" + file;
            std::ifstream in(path);
            // Nesting deeper than 20 levels is reported like an unreadable file, which stops a
            // script that calls itself.
            if (!in || depth > 20) {
                std::cout << "SP2-0310: unable to open file \"" << file << "\"\n";
                return true;
            }
            std::stringstream text;
            text << in.rdbuf();
            const size_t slash = path.rfind('/');
            // The nested script shares defines, session and stop state but has its own statement
            // buffer and directory.
            run(text, slash == std::string::npos ? std::string(".") : path.substr(0, slash),
                depth + 1);
            return true;
        }
        if (is({"PROMPT", "PRO", "PROM", "PROMP"})) {
            std::cout << substitute(rest) << '\n';
            return true;
        }
        if (is({"SET"})) {
            const std::string opt = upper(rest.substr(0, rest.find(' ')));
            // SET TRANSACTION, ROLE and CONSTRAINT(S) are SQL statements, so false sends the line
            // to the statement buffer.
            if (opt == "TRANSACTION" || opt == "ROLE" || opt == "CONSTRAINT" ||
                opt == "CONSTRAINTS")
                return false;
            if (opt == "SERVEROUTPUT" || opt == "SERVEROUT") {
                serverOutput(trim(rest.substr(opt.size())));
                return true;
            }
            if (opt == "DEFINE" || opt == "DEF") {
                const std::string v = trim(rest.substr(opt.size()));
                const std::string uv = upper(v);
                // OFF clears the prefix, ON restores '&', and any other value sets the prefix to
                // its first character after unquoting; other SET options are accepted and ignored.
                m_defineChar = uv == "OFF"  ? '\0'
                               : uv == "ON" ? '&'
                               : v.empty()  ? m_defineChar
                                            : unquote(v)[0];
            }
            return true;
        }
        // With "=", the value is substituted and unquoted before being stored under the
        // upper-cased name; without it, an existing definition is printed and an unknown name
        // prints nothing.
        if (is({"DEFINE", "DEF"})) {
            const size_t eq = rest.find('=');
            if (eq != std::string::npos)
                m_defines[upper(trim(rest.substr(0, eq)))] =
                    unquote(substitute(rest.substr(eq + 1)));
            else if (!rest.empty()) {
                auto it = m_defines.find(upper(rest));
                if (it != m_defines.end())
                    std::cout << "DEFINE " << it->first << " = \"" << it->second << "\" (CHAR)\n";
            }
            return true;
        }
        if (is({"UNDEFINE", "UNDEF"})) {
            std::istringstream names(rest);
            std::string n;
            while (names >> n)
                m_defines.erase(upper(n));
            return true;
        }
        // No one can answer a prompt, so ACCEPT only takes its DEFAULT value and never overwrites
        // an existing definition.
        if (is({"ACCEPT", "ACC"})) {
            std::istringstream parts(rest);
            std::string name, word;
            parts >> name;
            name = upper(name);
            std::string def;
            while (parts >> word) {
                if (upper(word) == "DEFAULT") {
                    std::string v;
                    parts >> v;
                    def = unquote(v);
                }
            }
            if (!m_defines.count(name))
                m_defines[name] = def;
            return true;
        }
        // Only SQLERROR is honoured; any action but EXIT, such as CONTINUE, turns stopping off
        // again.
        if (is({"WHENEVER"})) {
            std::istringstream parts(upper(rest));
            std::string kind, action, code;
            parts >> kind >> action >> code;
            if (kind == "SQLERROR") {
                m_exitOnError = action == "EXIT";
                // A number after EXIT is parsed with atoi, so an unknown word gives 0.
                m_errorExitCode = code.empty() || code == "FAILURE" || code == "SQL.SQLCODE" ? 1
                                  : code == "SUCCESS"                                        ? 0
                                                      : std::atoi(code.c_str());
            }
            return true;
        }
        // CONNECT user/password[@database]; without @ the current database is used.
        if (is({"CONNECT", "CONN"})) {
            std::string cred = substitute(rest);
            std::string db = m_database;
            const size_t at = cred.find('@');
            if (at != std::string::npos) {
                db = cred.substr(at + 1);
                cred = cred.substr(0, at);
            }
            const size_t slash = cred.find('/');
            // The old session is ended before the new logon, so a failed logon leaves no session
            // and later statements print SP2-0640.
            if (m_session) {
                m_session->end();
                m_session.reset();
            }
            try {
                auto database = vxsim::attach(db);
                m_session = database->logon(cred.substr(0, slash),
                                            slash == std::string::npos ? std::string()
                                                                       : cred.substr(slash + 1),
                                            vxsim::LogonMode::Normal, nullptr);
                // The database is remembered only after a successful logon.
                m_database = db;
            } catch (const vxsim::OraError &e) {
                std::cout << e.message() << '\n';
            }
            return true;
        }
        if (is({"DISCONNECT", "DISC"})) {
            if (m_session) {
                m_session->end();
                m_session.reset();
            }
            return true;
        }
        if (is({"EXIT", "QUIT"})) {
            const std::string code = upper(rest);
            // SUCCESS and COMMIT give 0, FAILURE 1, a number itself; any other word gives 0
            // through atoi.
            m_exitCode = code.empty() || code == "SUCCESS" || code == "COMMIT" ? 0
                         : code == "FAILURE"                                   ? 1
                                             : std::atoi(code.c_str());
            m_stop = true;
            return true;
        }
        // Wraps the call in a block, adding a semicolon when missing: "EXEC p(1)" runs "BEGIN
        // p(1); END;". The raw line reaches command() unsubstituted, so substitution is applied
        // here.
        if (is({"EXECUTE", "EXEC"})) {
            statement("BEGIN " + substitute(rest) +
                      (rest.empty() || rest.back() != ';' ? ";" : "") + " END;");
            return true;
        }
        // Only SHOW USER prints anything; other SHOW options are swallowed.
        if (is({"SHOW", "SHO"})) {
            if (upper(rest) == "USER" && m_session)
                std::cout << "USER is \"" << m_session->userName() << "\"\n";
            return true;
        }
        // Formatting and environment commands the stand-in cannot honour.
        return is({"COLUMN", "COL",       "SPOOL",     "SPO",     "PAUSE",    "CLEAR",
                   "CL",     "BREAK",     "BRE",       "TTITLE",  "BTITLE",   "TTI",
                   "BTI",    "HOST",      "TIMING",    "STORE",   "VARIABLE", "VAR",
                   "PRINT",  "REPHEADER", "REPFOOTER", "COMPUTE", "COMP",     "DESCRIBE",
                   "DESC",   "PASSWORD",  "RECOVER",   "STARTUP", "SHUTDOWN"});
    }
};

// ---- schema DDL as the dictionary holds it ---------------------------------------------

using Row = std::vector<std::string>;

// Binds are positional (:1, :2, ...) and all text; every cell comes back as text, dates in a fixed
// format so the output does not depend on session settings.
std::vector<Row> queryRows(vxsim::Session &s, const std::string &sql,
                           const std::vector<std::string> &binds = {})
{
    auto st = s.prepare(sql);
    for (size_t i = 0; i < binds.size(); ++i)
        st->bindByPos(int(i + 1), vxsim::Value::text(binds[i]));
    st->execute();
    std::vector<Row> out;
    while (st->fetch()) {
        Row r;
        for (int i = 0; i < st->columnCount(); ++i)
            r.push_back(vxsim::cellToText(st->cell(i), "YYYY-MM-DD HH24:MI:SS"));
        out.push_back(std::move(r));
    }
    return out;
}

// A name is written bare only if it starts with an upper-case letter and holds only upper-case
// letters, digits, _, $ and #; otherwise it is double-quoted with inner quotes doubled: my"t
// becomes "my""t".
std::string ident(const std::string &name)
{
    bool plain = !name.empty() && std::isupper(static_cast<unsigned char>(name[0]));
    for (char c : name)
        plain = plain &&
                (std::isupper(static_cast<unsigned char>(c)) ||
                 std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#');
    if (plain)
        return name;
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Doubles single quotes: it's becomes 'it''s'.
std::string quoteText(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// Examples: VARCHAR2 with length 30 gives VARCHAR2(30); NUMBER 10,2 gives NUMBER(10,2); NUMBER
// 10,0 gives NUMBER(10); NUMBER with no precision and scale 0 gives INTEGER; FLOAT 126 gives plain
// FLOAT. Only the first four fields are read.
std::string
columnType(const Row &c) // DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, CHAR_LENGTH
{
    const std::string &t = c[0];
    if (t == "VARCHAR2" || t == "CHAR" || t == "RAW")
        return t + "(" + c[1] + ")";
    if (t == "NUMBER" && !c[2].empty())
        return t + "(" + c[2] + (c[3].empty() || c[3] == "0" ? "" : "," + c[3]) + ")";
    if (t == "NUMBER" && c[3] == "0")
        return "INTEGER";
    if (t == "FLOAT" && !c[2].empty() && c[2] != "126")
        return t + "(" + c[2] + ")";
    return t;
}

// Joins the first column of every row as identifiers, separated by ", ".
std::string columnList(vxsim::Session &s, const std::string &sql,
                       const std::vector<std::string> &binds)
{
    std::string out;
    for (const Row &r : queryRows(s, sql, binds))
        out += (out.empty() ? "" : ", ") + ident(r[0]);
    return out;
}

// The column of a NOT NULL constraint's condition ("COL" IS NOT NULL), else "".
std::string notNullColumn(const std::string &condition)
{
    // Example: "ENAME" IS NOT NULL gives ENAME; an empty name, a quote inside the name or any
    // other condition gives "".
    static const std::string suffix = "\" IS NOT NULL";
    if (condition.size() <= suffix.size() + 1 || condition[0] != '"' ||
        condition.compare(condition.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string column = condition.substr(1, condition.size() - suffix.size() - 1);
    return column.find('"') == std::string::npos ? column : std::string();
}

// Writes sequences, tables, constraints, standalone indexes, views, comments, synonyms and grants
// as DDL on stdout; any error goes to stderr and returns 1.
int dumpSchema(const std::string &name, const std::string &credentials, std::string schema)
{
    const size_t slash = credentials.find('/');
    std::unique_ptr<vxsim::Session> session;
    try {
        auto db = vxsim::attach(name);
        session =
            db->logon(credentials.substr(0, slash),
                      slash == std::string::npos ? std::string() : credentials.substr(slash + 1),
                      vxsim::LogonMode::Normal, nullptr);
    } catch (const vxsim::OraError &e) {
        std::cerr << e.message() << '\n';
        return 1;
    }
    vxsim::Session &s = *session;
    // The schema defaults to the logged-on user and is upper-cased before every lookup.
    if (schema.empty())
        schema = s.userName();
    for (char &c : schema)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string q = ident(schema) + ".";
    try {
        std::cout << "-- schema " << schema << "\n";
        // A sequence restarts at LAST_NUMBER; cache size 0 is written as NOCACHE.
        for (const Row &r :
             queryRows(s,
                       "SELECT SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, "
                       "ORDER_FLAG, CACHE_SIZE, LAST_NUMBER FROM ALL_SEQUENCES WHERE "
                       "SEQUENCE_OWNER = :1 ORDER BY 1",
                       {schema}))
            std::cout << "CREATE SEQUENCE " << q << ident(r[0]) << " START WITH " << r[7]
                      << " INCREMENT BY " << r[3] << " MINVALUE " << r[1] << " MAXVALUE " << r[2]
                      << (r[4] == "Y" ? " CYCLE" : " NOCYCLE")
                      << (r[6] == "0" ? " NOCACHE" : " CACHE " + r[6])
                      << (r[5] == "Y" ? " ORDER" : " NOORDER") << ";\n";
        const auto tables = queryRows(s,
                                      "SELECT TABLE_NAME, TABLESPACE_NAME, PCT_FREE, PCT_USED, "
                                      "INI_TRANS, MAX_TRANS, INITIAL_EXTENT, "
                                      "NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, "
                                      "FREELISTS, FREELIST_GROUPS, BUFFER_POOL, "
                                      "LOGGING, CACHE, TEMPORARY, DURATION, IOT_TYPE FROM "
                                      "ALL_TABLES WHERE OWNER = :1 ORDER BY 1",
                                      {schema});
        for (const Row &t : tables) {
            // Temporary tables get ON COMMIT instead of the storage clauses.
            const bool temp = t[16] == "Y";
            std::cout << "\nCREATE " << (temp ? "GLOBAL TEMPORARY " : "") << "TABLE " << q
                      << ident(t[0]) << " (\n";
            const auto cols =
                queryRows(s,
                          "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, "
                          "NULLABLE, DATA_DEFAULT FROM ALL_TAB_COLUMNS WHERE OWNER = :1 AND "
                          "TABLE_NAME = :2 ORDER BY COLUMN_ID",
                          {schema, t[0]});
            // NOT NULL constraints go with their columns, named when they were named.
            std::map<std::string, std::string> notNull;
            // Only check constraints of the form "COL" IS NOT NULL are collected; their name is
            // kept when GENERATED mentions USER, otherwise it stays empty and the column gets a
            // bare NOT NULL.
            for (const Row &k : queryRows(
                     s,
                     "SELECT CONSTRAINT_NAME, SEARCH_CONDITION, GENERATED FROM ALL_CONSTRAINTS "
                     "WHERE OWNER = :1 AND TABLE_NAME = :2 AND CONSTRAINT_TYPE = 'C'",
                     {schema, t[0]})) {
                const std::string column = notNullColumn(k[1]);
                if (!column.empty())
                    notNull[column] = k[2].find("USER") != std::string::npos ? k[0] : std::string();
            }
            for (size_t i = 0; i < cols.size(); ++i) {
                const Row &c = cols[i];
                std::cout << "  " << ident(c[0]) << " " << columnType({c[1], c[2], c[3], c[4]});
                // DATA_DEFAULT is written as the dictionary holds its text.
                if (!c[6].empty())
                    std::cout << " DEFAULT " << c[6];
                auto nn = notNull.find(c[0]);
                if (nn != notNull.end())
                    std::cout << (nn->second.empty() ? "" : " CONSTRAINT " + ident(nn->second))
                              << " NOT NULL";
                std::cout << (i + 1 < cols.size() ? ",\n" : "\n");
            }
            std::cout << ")";
            if (temp) {
                // A SYS$SESSION duration means PRESERVE ROWS; any other duration gives DELETE
                // ROWS.
                std::cout << " ON COMMIT " << (t[17] == "SYS$SESSION" ? "PRESERVE" : "DELETE")
                          << " ROWS;\n";
                continue;
            }
            // Index-organized tables get no physical attributes.
            if (t[18] == "IOT")
                std::cout << "\nORGANIZATION INDEX";
            else
                std::cout << "\nPCTFREE " << t[2] << " PCTUSED " << t[3] << " INITRANS " << t[4]
                          << " MAXTRANS " << t[5] << "\nTABLESPACE " << t[1]
                          << "\nSTORAGE (INITIAL " << t[6] << (t[7].empty() ? "" : " NEXT " + t[7])
                          << " MINEXTENTS " << t[8] << " MAXEXTENTS " << t[9]
                          << (t[10].empty() ? "" : " PCTINCREASE " + t[10]) << " FREELISTS "
                          << t[11] << " FREELIST GROUPS " << t[12] << " BUFFER_POOL " << t[13]
                          << ")\n"
                          << (t[14] == "NO" ? "NOLOGGING" : "LOGGING")
                          << (t[15].find('Y') != std::string::npos ? " CACHE" : " NOCACHE");
            std::cout << ";\n";
        }
        // Constraints after all tables, so that references resolve; keys first.
        const auto cons = queryRows(s,
                                    "SELECT TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE, "
                                    "SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
                                    "DELETE_RULE, STATUS, GENERATED FROM ALL_CONSTRAINTS WHERE "
                                    "OWNER = :1 AND CONSTRAINT_TYPE IN "
                                    "('P', 'U', 'R', 'C') ORDER BY DECODE(CONSTRAINT_TYPE, 'P', 1, "
                                    "'U', 2, 'C', 3, 4), 1, 2",
                                    {schema});
        std::cout << "\n";
        for (const Row &k : cons) {
            // NOT NULL checks were already written with their columns.
            if (k[2] == "C" && !notNullColumn(k[3]).empty())
                continue; // NOT NULL, written with its column
            std::cout << "ALTER TABLE " << q << ident(k[0]) << " ADD CONSTRAINT " << ident(k[1]);
            const std::string keyCols =
                columnList(s,
                           "SELECT COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE OWNER = :1 AND "
                           "CONSTRAINT_NAME = :2 ORDER BY POSITION",
                           {schema, k[1]});
            if (k[2] == "P")
                std::cout << " PRIMARY KEY (" << keyCols << ")";
            else if (k[2] == "U")
                std::cout << " UNIQUE (" << keyCols << ")";
            else if (k[2] == "C")
                std::cout << " CHECK (" << k[3] << ")";
            else {
                // The referenced table is found through R_OWNER and R_CONSTRAINT_NAME; "?" is
                // written when that constraint is not visible.
                const auto ref =
                    queryRows(s,
                              "SELECT TABLE_NAME FROM ALL_CONSTRAINTS WHERE OWNER = :1 AND "
                              "CONSTRAINT_NAME = :2",
                              {k[4], k[5]});
                std::cout << " FOREIGN KEY (" << keyCols << ") REFERENCES " << ident(k[4]) << "."
                          << (ref.empty() ? std::string("?") : ident(ref[0][0])) << " ("
                          << columnList(
                                 s,
                                 "SELECT COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE OWNER = :1 AND "
                                 "CONSTRAINT_NAME = :2 ORDER BY POSITION",
                                 {k[4], k[5]})
                          << ")"
                          << (k[6] == "CASCADE"    ? " ON DELETE CASCADE"
                              : k[6] == "SET NULL" ? " ON DELETE SET NULL"
                                                   : "");
            }
            // Disabled constraints keep their state through DISABLE.
            std::cout << (k[7] == "DISABLED" ? " DISABLE" : "") << ";\n";
        }
        // Indexes that back a primary or unique key are left out, since ADD CONSTRAINT above
        // creates them.
        const auto indexes = queryRows(s,
                                       "SELECT I.INDEX_NAME, I.TABLE_NAME, I.UNIQUENESS, "
                                       "I.INDEX_TYPE, I.TABLESPACE_NAME, I.PCT_FREE, "
                                       "I.INITIAL_EXTENT FROM ALL_INDEXES I WHERE I.OWNER = :1 AND "
                                       "NOT EXISTS (SELECT 1 FROM ALL_CONSTRAINTS C "
                                       "WHERE C.OWNER = I.OWNER AND C.INDEX_NAME = I.INDEX_NAME "
                                       "AND C.CONSTRAINT_TYPE IN ('P', 'U')) ORDER BY 2, 1",
                                       {schema});
        for (const Row &i : indexes) {
            std::string cols;
            // For function-based indexes each column is replaced by its expression where one
            // exists for that position.
            const bool functional = i[3].find("FUNCTION-BASED") != std::string::npos;
            for (const Row &c : queryRows(
                     s,
                     "SELECT COLUMN_NAME, DESCEND, COLUMN_POSITION FROM ALL_IND_COLUMNS WHERE "
                     "INDEX_OWNER = :1 AND INDEX_NAME = :2 ORDER BY COLUMN_POSITION",
                     {schema, i[0]})) {
                std::string col = ident(c[0]);
                if (functional) {
                    const auto e = queryRows(
                        s,
                        "SELECT COLUMN_EXPRESSION FROM ALL_IND_EXPRESSIONS WHERE INDEX_OWNER = :1 "
                        "AND INDEX_NAME = :2 AND COLUMN_POSITION = :3",
                        {schema, i[0], c[2]});
                    if (!e.empty())
                        col = e[0][0];
                }
                cols += (cols.empty() ? "" : ", ") + col + (c[1] == "DESC" ? " DESC" : "");
            }
            // UNIQUENESS and INDEX_TYPE choose the UNIQUE and BITMAP keywords.
            std::cout << "CREATE " << (i[2] == "UNIQUE" ? "UNIQUE " : "")
                      << (i[3].find("BITMAP") != std::string::npos ? "BITMAP " : "") << "INDEX "
                      << q << ident(i[0]) << " ON " << q << ident(i[1]) << " (" << cols
                      << ") TABLESPACE " << i[4] << " PCTFREE " << i[5] << " STORAGE (INITIAL "
                      << i[6] << ");\n";
        }
        for (const Row &v :
             queryRows(s, "SELECT VIEW_NAME, TEXT FROM ALL_VIEWS WHERE OWNER = :1 ORDER BY 1",
                       {schema})) {
            // Constraint type O means WITH READ ONLY, V means WITH CHECK OPTION.
            const auto ro = queryRows(
                s,
                "SELECT CONSTRAINT_TYPE FROM ALL_CONSTRAINTS WHERE OWNER = :1 AND TABLE_NAME = :2 "
                "AND CONSTRAINT_TYPE IN ('O', 'V')",
                {schema, v[0]});
            // FORCE lets each view be created even when objects it uses are missing or come later.
            std::cout << "\nCREATE OR REPLACE FORCE VIEW " << q << ident(v[0]) << " ("
                      << columnList(s,
                                    "SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = :1 AND "
                                    "TABLE_NAME = :2 ORDER BY "
                                    "COLUMN_ID",
                                    {schema, v[0]})
                      << ") AS\n"
                      << v[1]
                      << (ro.empty()        ? ""
                          : ro[0][0] == "O" ? "\nWITH READ ONLY"
                                            : "\nWITH CHECK OPTION")
                      << ";\n";
        }
        std::cout << "\n";
        for (const Row &c :
             queryRows(s,
                       "SELECT TABLE_NAME, COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :1 AND "
                       "COMMENTS IS NOT NULL ORDER BY 1",
                       {schema}))
            std::cout << "COMMENT ON TABLE " << q << ident(c[0]) << " IS " << quoteText(c[1])
                      << ";\n";
        for (const Row &c : queryRows(
                 s,
                 "SELECT TABLE_NAME, COLUMN_NAME, COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER = :1 "
                 "AND COMMENTS IS NOT NULL ORDER BY 1, 2",
                 {schema}))
            std::cout << "COMMENT ON COLUMN " << q << ident(c[0]) << "." << ident(c[1]) << " IS "
                      << quoteText(c[2]) << ";\n";
        // The schema's own synonyms plus public synonyms that point into it.
        for (const Row &y : queryRows(
                 s,
                 "SELECT OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS WHERE "
                 "OWNER = :1 OR (OWNER = 'PUBLIC' AND TABLE_OWNER = :2) ORDER BY 1, 2",
                 {schema, schema}))
            std::cout << "CREATE " << (y[0] == "PUBLIC" ? "PUBLIC SYNONYM " : "SYNONYM " + q)
                      << ident(y[1]) << " FOR " << ident(y[2]) << "." << ident(y[3]) << ";\n";
        // Object grants on the schema's objects, grouped by object and grantee.
        for (const Row &g :
             queryRows(s,
                       "SELECT TABLE_NAME, PRIVILEGE, GRANTEE, GRANTABLE FROM ALL_TAB_PRIVS WHERE "
                       "TABLE_SCHEMA = :1 ORDER BY 1, 3, 2",
                       {schema}))
            std::cout << "GRANT " << g[1] << " ON " << q << ident(g[0]) << " TO " << ident(g[2])
                      << (g[3] == "YES" ? " WITH GRANT OPTION" : "") << ";\n";
    } catch (const vxsim::OraError &e) {
        std::cerr << e.message() << '\n';
        // The session is closed on the error path too before returning 1.
        session->close();
        return 1;
    }
    session->close();
    return 0;
}

int runSql(const std::string &name, const std::string &credentials, std::istream &in,
           const std::string &dir)
{
    // Credentials split at the first '/'; without one the password is empty.
    const size_t slash = credentials.find('/');
    const std::string user = credentials.substr(0, slash);
    const std::string password =
        slash == std::string::npos ? std::string() : credentials.substr(slash + 1);
    std::unique_ptr<vxsim::Session> session;
    try {
        auto db = vxsim::attach(name);
        session = db->logon(user, password, vxsim::LogonMode::Normal, nullptr);
    } catch (const vxsim::OraError &e) {
        std::cerr << e.message() << '\n';
        return 1;
    }
    // The runner takes the session and ends it in finish(), whose result becomes the exit status.
    ScriptRunner runner(name, std::move(session));
    runner.run(in, dir);
    return runner.finish();
}

#ifndef VX_SIM_HOME_FROM_BIN
#define VX_SIM_HOME_FROM_BIN "simhome"
#endif

// Without ORACLE_HOME the tool uses the home it was built or installed with, found from
// its own location: beside it in a build folder, under the library folder when installed.
void defaultOracleHome()
{
    // An ORACLE_HOME that is set and non-empty is never replaced.
    const char *set = std::getenv("ORACLE_HOME");
    if (set && *set)
        return;
    std::error_code ec;
    // The executable is found through /proc/self/exe; when that fails, ORACLE_HOME stays unset.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return;
    // "simhome" beside the binary is tried first, then the build-configured relative path; the
    // first with a lib folder wins.
    for (const char *relative : {"simhome", VX_SIM_HOME_FROM_BIN}) {
        const auto home = (self.parent_path() / relative).lexically_normal();
        if (std::filesystem::is_directory(home / "lib", ec)) {
            ::setenv("ORACLE_HOME", home.c_str(), 1);
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    // Runs before dataDirectory, whose default lies under ORACLE_HOME.
    defaultOracleHome();
    const std::string cmd = argv[1];
    const std::string dataDir = vxsim::dataDirectory();
    try {
        // list takes no further arguments.
        if (cmd == "list" && argc == 2) {
            for (const std::string &n : vxsim::listDatabases(dataDir))
                std::cout << n << '\n';
            return 0;
        }
        if ((cmd == "create" || cmd == "reset") && (argc == 3 || argc == 4)) {
            // A fourth argument is accepted only as --demo.
            const bool demo = argc == 4 && std::strcmp(argv[3], "--demo") == 0;
            if (argc == 4 && !demo)
                return usage();
            // reset drops the database and then creates it again.
            if (cmd == "reset")
                vxsim::dropDatabase(dataDir, argv[2]);
            vxsim::createDatabase(dataDir, argv[2], demo);
            return 0;
        }
        if (cmd == "drop" && argc == 3) {
            vxsim::dropDatabase(dataDir, argv[2]);
            return 0;
        }
        if (cmd == "ddl" && (argc == 4 || argc == 5))
            return dumpSchema(argv[2], argv[3], argc == 5 ? argv[4] : "");
        if (cmd == "sql" && (argc == 4 || argc == 5)) {
            if (argc == 5) {
                // An unreadable script exits with 1 before any logon.
                std::ifstream file(argv[4]);
                if (!file) {
                    std::cerr << "vxsim: cannot read " << argv[4] << '\n';
                    return 1;
                }
                const std::string path = argv[4];
                const size_t slash = path.rfind('/');
                // The script's directory becomes the base for its @@ references.
                return runSql(argv[2], argv[3], file,
                              slash == std::string::npos ? "." : path.substr(0, slash));
            }
            // Commands read from stdin resolve @@ against the current directory.
            return runSql(argv[2], argv[3], std::cin, ".");
        }
    } catch (const std::exception &e) {
        // Any std::exception that escapes a command is printed with the tool's prefix and gives
        // exit status 1.
        std::cerr << "vxsim: " << e.what() << '\n';
        return 1;
    }
    // Unknown commands and wrong argument counts fall through to the usage text.
    return usage();
}
