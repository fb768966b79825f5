// vxsim: creates, lists and drops stand-in databases and runs SQL scripts
// against them, for the demo, for scripts and for looking inside.
#include "engine.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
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
void runStatement(vxsim::Session &session, const std::string &sql)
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
    }
}

int runSql(const std::string &name, const std::string &credentials, std::istream &in)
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
    for (const std::string &sql : vxsim::splitScript(text.str()))
        runStatement(*session, sql);
    session->close();
    return 0;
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
                return runSql(argv[2], argv[3], file);
            }
            return runSql(argv[2], argv[3], std::cin);
        }
    } catch (const std::exception &e) {
        std::cerr << "vxsim: " << e.what() << '\n';
        return 1;
    }
    return usage();
}
