/*
 * Renders one result cell as display text: NULL becomes the empty string, numbers use Oracle
 * number formatting, dates use the given NLS date format, and bytes become uppercase hex.
 */
#include "engine.h"
#include "values/oravalue.h"

namespace vxsim {

std::string cellToText(const CellView &c, std::string_view nlsDateFormat)
{
    switch (c.kind) {
    case Value::Null:
        return std::string();
    case Value::Integer:
        return ora::formatNumber(static_cast<int64_t>(c.i));
    case Value::Real:
        return ora::formatNumber(c.d);
    case Value::Decimal:
        return ora::formatDecimal(std::string_view(c.p, c.n));
    case Value::Date: {
        ora::DateTime d;
        // Date text that is not in canonical form is returned as it is, not rejected.
        if (!ora::parseCanonical(std::string_view(c.p, c.n), d))
            return std::string(c.p, c.n);
        return ora::formatDate(d, nlsDateFormat);
    }
    case Value::Bytes: {
        static const char digits[] = "0123456789ABCDEF";
        // Two hex digits per byte, high nibble first, so byte 0x3F gives "3F".
        std::string out(c.n * 2, '0');
        for (size_t i = 0; i < c.n; ++i) {
            const unsigned char b = static_cast<unsigned char>(c.p[i]);
            out[2 * i] = digits[b >> 4];
            out[2 * i + 1] = digits[b & 15];
        }
        return out;
    }
    case Value::Lob:
        // Only a temporary LOB carries its data here; any other LOB, like a cursor, raises
        // ORA-00932.
        if (c.lob && c.lob->temporary)
            return c.lob->data;
        throw oraError(932, {"CHAR", "CLOB"});
    case Value::Cursor:
        throw oraError(932, {"CHAR", "REFCURSOR"});
    default:
        return std::string(c.p, c.n);
    }
}

} // namespace vxsim
