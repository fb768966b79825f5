// The engine's entry: the server's databases, with stored PL/SQL installed in every
// session they open. The server reaches PL/SQL only through the interface it declares.
#include "engine.h"

#include "plsql/plsql.h"
#include "server/session.h"

namespace vxsim {

namespace {

void installUnits()
{
    static const bool installed = (setUnitRuntimeFactory(&plsql::makeUnitStore), true);
    (void)installed;
}

} // namespace

std::shared_ptr<Database> attach(const std::string &connectIdentifier)
{
    installUnits();
    return attachDatabase(connectIdentifier);
}

void createDatabase(const std::string &dataDir, const std::string &name, bool demo)
{
    installUnits();
    createDatabaseFiles(dataDir, name, demo);
}

} // namespace vxsim
