// The program's own connection, logged on to a stand-in database: what tests of
// the frames, windows and services run their statements through.
#pragma once

#include "core/dbconnection.h"

#include <memory>

namespace testkit {

inline std::unique_ptr<DbConnection>
openConnection(const QString &user = QStringLiteral("SCOTT"),
               const QString &password = QStringLiteral("TIGER"), int fixedVersion = 0,
               const QString &database = QStringLiteral("DEMO"))
{
    auto c = std::make_unique<DbConnection>();
    LogonRequest request;
    request.database = database;
    request.user = user;
    request.password = password;
    c->open(request, fixedVersion, {});
    return c;
}

} // namespace testkit
