// Conversions between the caller's bind and define buffers (external types) and
// the engine's values.
#pragma once

#include "handles.h"

namespace vxclient {

bool isSupportedType(ub2 dty);
vxsim::Value valueFromBuffer(const char *p, size_t len, ub2 dty, Stmt *st);
// Stores a cell into one element of a define (or an OUT bind) buffer, setting the
// indicator, length and return code as OCI does; returns that code (0, 1405 NULL,
// 1406 truncated).
ub2 storeCell(const vxsim::CellView &c, char *p, sb4 size, ub2 dty, sb2 *ind, ub2 *alen, ub2 *rcode,
              Stmt *st);
ub2 storeValue(const vxsim::Value &v, char *p, sb4 size, ub2 dty, sb2 *ind, ub2 *alen, ub2 *rcode,
               Stmt *st);
// The whole value of a cell as the bytes a piecewise transfer sends.
std::string cellAsText(const vxsim::CellView &c, ub2 dty, Stmt *st);

} // namespace vxclient
