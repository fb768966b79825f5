// What a client learns from a statement text without a session: OCI reports a
// statement's type right after prepare, before it is bound to any server.
#include "engine.h"
#include "syntax/tokenizer.h"

namespace vxsim {

StatementShape inspectStatement(std::string_view sql)
{
    StatementShape shape;
    shape.kind = sql::classify(sql);
    try {
        shape.binds = sql::scanBinds(sql::tokenize(sql), shape.kind);
    } catch (const OraError &) {
        // A text that does not tokenize fails with its error at execute, as on a server.
    }
    return shape;
}

} // namespace vxsim
