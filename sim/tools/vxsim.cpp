// vxsim: creates, lists and drops stand-in databases and runs SQL scripts
// against them, for the demo, for scripts and for looking inside.
#include "engine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: vxsim create NAME [--demo]\n"
                 "       vxsim reset NAME [--demo]\n"
                 "       vxsim drop NAME\n"
                 "       vxsim list\n"
                 "       vxsim sql NAME USER/PASSWORD [FILE]\n"
                 "Databases live under $VXSIM_DATA (default: $ORACLE_HOME/oradata).\n");
    return 2;
}

// One statement: a query prints its column names and rows, anything else
// "OK n"; an error prints its first record. The script always goes on.
bool runStatement(vxsim::Session &session, const std::string &sql)
{
    try {
        auto st = session.prepare(sql);
        if (st->kind() == vxsim::StmtKind::Select) {
            const auto &cols = st->describe();
            std::string line;
            for (size_t i = 0; i < cols.size(); ++i)
                line += (i ? "\t" : "") + cols[i].name;
            std::cout << line << '\n';
            st->execute();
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
            std::cout << "OK " << st->rowCount() << '\n';
        }
    } catch (const vxsim::OraError &e) {
        std::cout << e.message() << '\n';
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
    ScriptRunner(std::string database, std::unique_ptr<vxsim::Session> session)
        : m_database(std::move(database)), m_session(std::move(session))
    {
    }

    void run(const std::string &text, const std::string &dir, int depth = 0)
    {
        std::istringstream in(text);
        std::string line, buf;
        while (!m_stop && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (vxsim::splitScript(buf).empty()) {
                buf.clear();
                if (command(line, dir, depth))
                    continue;
            }
            buf += substitute(line) + "\n";
            // A statement is complete when a sentinel after it stays separate.
            const std::vector<std::string> parts = vxsim::splitScript(buf + "\nVXSIM_END;\n");
            if (!parts.empty() && parts.back() == "VXSIM_END") {
                for (size_t i = 0; i + 1 < parts.size() && !m_stop; ++i)
                    statement(parts[i]);
                buf.clear();
            }
        }
        for (const std::string &sql : vxsim::splitScript(buf))
            if (!m_stop)
                statement(sql);
    }

    int finish()
    {
        if (m_session) {
            try {
                m_session->commit();
            } catch (const vxsim::OraError &) {
            }
            m_session->close();
        }
        return m_exitCode;
    }

private:
    std::string m_database;
    std::unique_ptr<vxsim::Session> m_session;
    std::map<std::string, std::string> m_defines;
    char m_defineChar = '&';
    bool m_exitOnError = false;
    int m_errorExitCode = 1;
    bool m_stop = false;
    int m_exitCode = 0;

    static std::string upper(std::string s)
    {
        for (char &c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    static std::string trim(const std::string &s)
    {
        const size_t a = s.find_first_not_of(" \t");
        if (a == std::string::npos)
            return {};
        return s.substr(a, s.find_last_not_of(" \t") - a + 1);
    }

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
            const bool keep = j < line.size() && line[j] == m_defineChar;
            if (keep)
                ++j;
            size_t k = j;
            while (k < line.size() && (std::isalnum(static_cast<unsigned char>(line[k])) || line[k] == '_'))
                ++k;
            if (k == j) {
                out += c;
                continue;
            }
            const std::string name = upper(line.substr(j, k - j));
            auto it = m_defines.find(name);
            const std::string value = it == m_defines.end() ? std::string() : it->second;
            if (keep)
                m_defines[name] = value;
            out += value;
            if (k < line.size() && line[k] == '.')
                ++k;
            i = k - 1;
        }
        return out;
    }

    void statement(const std::string &sql)
    {
        if (!m_session) {
            std::cout << "SP2-0640: Not connected\n";
            return;
        }
        if (!runStatement(*m_session, sql) && m_exitOnError) {
            m_stop = true;
            m_exitCode = m_errorExitCode;
        }
    }

    // Handles a SQL*Plus command line; false when the line is SQL.
    bool command(const std::string &rawLine, const std::string &dir, int depth)
    {
        const std::string line = trim(rawLine);
        if (line.empty())
            return true;
        std::istringstream words(line);
        std::string first;
        words >> first;
        const std::string w = upper(first);
        std::string rest = trim(line.substr(std::min(line.size(), first.size())));
        auto is = [&](std::initializer_list<const char *> names) {
            for (const char *n : names)
                if (w == n)
                    return true;
            return false;
        };
        if (is({"REM", "REMARK"}))
            return true;
        if (w[0] == '@') {
            std::string file = substitute(w.size() > 1 ? line.substr(w[1] == '@' ? 2 : 1) : rest);
            const bool relative = w.size() > 1 && w[1] == '@';
            file = trim(file);
            const size_t blank = file.find(' ');
            if (blank != std::string::npos)
                file = file.substr(0, blank);
            if (file.find('.') == std::string::npos)
                file += ".sql";
            const std::string path = file[0] == '/' ? file : (relative ? dir : std::string(".")) + "/" + file;
            std::ifstream in(path);
            if (!in || depth > 20) {
                std::cout << "SP2-0310: unable to open file \"" << file << "\"\n";
                return true;
            }
            std::stringstream text;
            text << in.rdbuf();
            const size_t slash = path.rfind('/');
            run(text.str(), slash == std::string::npos ? std::string(".") : path.substr(0, slash), depth + 1);
            return true;
        }
        if (is({"PROMPT", "PRO", "PROM", "PROMP"})) {
            std::cout << substitute(rest) << '\n';
            return true;
        }
        if (is({"SET"})) {
            const std::string opt = upper(rest.substr(0, rest.find(' ')));
            if (opt == "TRANSACTION" || opt == "ROLE" || opt == "CONSTRAINT" || opt == "CONSTRAINTS")
                return false;
            if (opt == "DEFINE" || opt == "DEF") {
                const std::string v = trim(rest.substr(opt.size()));
                const std::string uv = upper(v);
                m_defineChar = uv == "OFF" ? '\0' : uv == "ON" ? '&' : v.empty() ? m_defineChar : unquote(v)[0];
            }
            return true;
        }
        if (is({"DEFINE", "DEF"})) {
            const size_t eq = rest.find('=');
            if (eq != std::string::npos)
                m_defines[upper(trim(rest.substr(0, eq)))] = unquote(substitute(rest.substr(eq + 1)));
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
        if (is({"WHENEVER"})) {
            std::istringstream parts(upper(rest));
            std::string kind, action, code;
            parts >> kind >> action >> code;
            if (kind == "SQLERROR") {
                m_exitOnError = action == "EXIT";
                m_errorExitCode = code.empty() || code == "FAILURE" || code == "SQL.SQLCODE" ? 1
                                  : code == "SUCCESS"                                     ? 0
                                                                                          : std::atoi(code.c_str());
            }
            return true;
        }
        if (is({"CONNECT", "CONN"})) {
            std::string cred = substitute(rest);
            std::string db = m_database;
            const size_t at = cred.find('@');
            if (at != std::string::npos) {
                db = cred.substr(at + 1);
                cred = cred.substr(0, at);
            }
            const size_t slash = cred.find('/');
            if (m_session) {
                m_session->commit();
                m_session->close();
                m_session.reset();
            }
            try {
                auto database = vxsim::attach(db);
                m_session = database->logon(cred.substr(0, slash),
                                            slash == std::string::npos ? std::string() : cred.substr(slash + 1),
                                            vxsim::LogonMode::Normal, nullptr);
                m_database = db;
            } catch (const vxsim::OraError &e) {
                std::cout << e.message() << '\n';
            }
            return true;
        }
        if (is({"DISCONNECT", "DISC"})) {
            if (m_session) {
                m_session->commit();
                m_session->close();
                m_session.reset();
            }
            return true;
        }
        if (is({"EXIT", "QUIT"})) {
            const std::string code = upper(rest);
            m_exitCode = code.empty() || code == "SUCCESS" || code == "COMMIT" ? 0
                         : code == "FAILURE"                                  ? 1
                                                                              : std::atoi(code.c_str());
            m_stop = true;
            return true;
        }
        if (is({"EXECUTE", "EXEC"})) {
            statement("BEGIN " + substitute(rest) + (rest.empty() || rest.back() != ';' ? ";" : "") + " END;");
            return true;
        }
        if (is({"SHOW", "SHO"})) {
            if (upper(rest) == "USER" && m_session)
                std::cout << "USER is \"" << m_session->userName() << "\"\n";
            return true;
        }
        // Formatting and environment commands the stand-in cannot honour.
        return is({"COLUMN", "COL", "SPOOL", "SPO", "PAUSE", "CLEAR", "CL", "BREAK", "BRE", "TTITLE", "BTITLE",
                   "TTI", "BTI", "HOST", "TIMING", "STORE", "VARIABLE", "VAR", "PRINT", "REPHEADER", "REPFOOTER",
                   "COMPUTE", "COMP", "DESCRIBE", "DESC", "PASSWORD", "RECOVER", "STARTUP", "SHUTDOWN"});
    }
};

int runSql(const std::string &name, const std::string &credentials, std::istream &in, const std::string &dir)
{
    const size_t slash = credentials.find('/');
    const std::string user = credentials.substr(0, slash);
    const std::string password = slash == std::string::npos ? std::string() : credentials.substr(slash + 1);
    std::unique_ptr<vxsim::Session> session;
    try {
        auto db = vxsim::attach(name);
        session = db->logon(user, password, vxsim::LogonMode::Normal, nullptr);
    } catch (const vxsim::OraError &e) {
        std::cerr << e.message() << '\n';
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    ScriptRunner runner(name, std::move(session));
    runner.run(text.str(), dir);
    return runner.finish();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    const std::string dataDir = vxsim::dataDirectory();
    try {
        if (cmd == "list" && argc == 2) {
            for (const std::string &n : vxsim::listDatabases(dataDir))
                std::cout << n << '\n';
            return 0;
        }
        if ((cmd == "create" || cmd == "reset") && (argc == 3 || argc == 4)) {
            const bool demo = argc == 4 && std::strcmp(argv[3], "--demo") == 0;
            if (argc == 4 && !demo)
                return usage();
            if (cmd == "reset")
                vxsim::dropDatabase(dataDir, argv[2]);
            vxsim::createDatabase(dataDir, argv[2], demo);
            return 0;
        }
        if (cmd == "drop" && argc == 3) {
            vxsim::dropDatabase(dataDir, argv[2]);
            return 0;
        }
        if (cmd == "sql" && (argc == 4 || argc == 5)) {
            if (argc == 5) {
                std::ifstream file(argv[4]);
                if (!file) {
                    std::cerr << "vxsim: cannot read " << argv[4] << '\n';
                    return 1;
                }
                const std::string path = argv[4];
                const size_t slash = path.rfind('/');
                return runSql(argv[2], argv[3], file, slash == std::string::npos ? "." : path.substr(0, slash));
            }
            return runSql(argv[2], argv[3], std::cin, ".");
        }
    } catch (const std::exception &e) {
        std::cerr << "vxsim: " << e.what() << '\n';
        return 1;
    }
    return usage();
}
