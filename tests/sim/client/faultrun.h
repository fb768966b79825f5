// Runs one statement and tells where it failed, for the fault rule tests and the
// probe they start as a child process.
#pragma once

#include "standin.h"

#include <string>

namespace testkit {

// "ok", or "execute <error>" / "fetch <error>" with the server's first error record.
// A query is fetched once, so that a failure at its first fetch shows.
inline std::string statementOutcome(OciSession &s, const std::string &sql)
{
    const OciApi &o = oci();
    OCIStmt *st = nullptr;
    sword rc = s.exec(sql, &st);
    std::string where = "execute";
    if (rc == OCI_SUCCESS) {
        ub2 type = 0;
        o.OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, s.err);
        if (type == OCI_STMT_SELECT) {
            where = "fetch";
            rc = o.OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
            if (rc == OCI_NO_DATA)
                rc = OCI_SUCCESS;
        }
    }
    o.OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO ? "ok" : where + " " + s.errorText();
}

} // namespace testkit
