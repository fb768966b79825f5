// Oracle types: the external type per variable type, dates in Oracle's 7-byte
// form, and the mapping of described columns.
#include "oracle/ocistmt.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

// ---- Type table -------------------------------------------------------------------

namespace {

// One row of the type table: the OCI external type and the default buffer size.
struct TypeInfo
{
    ub2 external;
    int defaultSize; // -1: from the column or parameter
};

// Indexed directly by the TOCIVarDataType value with no bounds check, so the rows must stay in
// enum order, one per enumerator. Handle types take pointer size because each element holds one
// handle.
const TypeInfo kTypes[] = {
    {0, 0},                       // otUnknown
    {SQLT_INT, 4},                // otSmallInt
    {SQLT_INT, 4},                // otInteger
    {SQLT_FLT, 8},                // otFloat
    {SQLT_FLT, 8},                // otBCD
    {SQLT_CHR, 40},               // otNumber
    {SQLT_CHR, -1},               // otString
    {SQLT_AFC, -1},               // otChar
    {SQLT_BIN, -1},               // otRaw
    {SQLT_DAT, 7},                // otDateTime
    {SQLT_LNG, 0},                // otLong
    {SQLT_LBI, 0},                // otLongRaw
    {SQLT_RSET, sizeof(void *)},  // otCursor
    {SQLT_RSET, sizeof(void *)},  // otNestedDataSet
    {SQLT_CLOB, sizeof(void *)},  // otCLOB
    {SQLT_BLOB, sizeof(void *)},  // otBLOB
    {SQLT_CFILE, sizeof(void *)}, // otCFile
    {SQLT_BFILE, sizeof(void *)}, // otBFile
    {SQLT_CHR, 18},               // otROWID
};

} // namespace

ub2 OCIExternalType(TOCIVarDataType type)
{
    return kTypes[type].external;
}
int OCIDefaultDataSize(TOCIVarDataType type)
{
    return kTypes[type].defaultSize;
}
// Relies on enum order: otCursor through otBFile are six consecutive values, and OCIIsLobType
// takes the last four of them.
bool OCIIsHandleType(TOCIVarDataType t)
{
    return t >= otCursor && t <= otBFile;
}
bool OCIIsLobType(TOCIVarDataType t)
{
    return t >= otCLOB && t <= otBFile;
}
bool OCIIsLongType(TOCIVarDataType t)
{
    return t == otLong || t == otLongRaw;
}
bool OCIIsBlobLikeType(TOCIVarDataType t)
{
    return OCIIsLongType(t) || OCIIsLobType(t);
}

// ---- Dates ------------------------------------------------------------------------

namespace OCIDateAdapter {

static const QDate kFieldEpoch(1, 1, 1);
static const QDate kDayEpoch(1899, 12, 30);
constexpr double kMSecsPerDay = 86400000.0;

QDateTime fromOCIDate(const ub1 *d)
{
    if (d[0] == 0)
        return QDateTime();
    // The century and year bytes each carry an excess of 100. 2024 is stored as 120, 124, and 120
    // * 100 + 124 - 10100 gives 2024 back. Time bytes are one higher than the value, so 13:05:00
    // is stored as 14, 6, 1.
    const int year = d[0] * 100 + d[1] - 10100;
    const QDate date(year, d[2], d[3]);
    const QTime time(d[4] - 1, d[5] - 1, d[6] - 1);
    // Bytes out of range, such as month 13 or a zero time byte that turns into -1, give an invalid
    // QDateTime rather than a wrong date.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

bool toOCIDate(const QDateTime &value, ub1 *d)
{
    // Years below 1 are refused because the excess-100 bytes assume a positive year.
    if (!value.isValid() || value.date().year() < 1)
        return false;
    const QDate date = value.date();
    const QTime time = value.time();
    d[0] = ub1(date.year() / 100 + 100);
    d[1] = ub1(date.year() % 100 + 100);
    d[2] = ub1(date.month());
    d[3] = ub1(date.day());
    d[4] = ub1(time.hour() + 1);
    d[5] = ub1(time.minute() + 1);
    d[6] = ub1(time.second() + 1);
    return true;
}

double toFieldMSecs(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    // Example: 0001-01-02 12:00 gives (1 + 1) * 86,400,000 + 43,200,000 = 216,000,000.
    return double(kFieldEpoch.daysTo(value.date()) + 1) * kMSecsPerDay +
           value.time().msecsSinceStartOfDay();
}

QDateTime fromFieldMSecs(double msecs)
{
    const qint64 ms = qint64(std::llround(msecs));
    // Integer division maps 216,000,000 to day 2, which is 0001-01-02, with a remainder of
    // 43,200,000, which is 12:00. Any value under 86,400,000, negatives included, gives an invalid
    // QDateTime.
    const qint64 day = ms / qint64(kMSecsPerDay);
    if (day < 1)
        return QDateTime();
    return QDateTime(kFieldEpoch.addDays(day - 1),
                     QTime::fromMSecsSinceStartOfDay(int(ms % qint64(kMSecsPerDay))), Qt::UTC);
}

double toDayCount(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const double days = double(kDayEpoch.daysTo(value.date()));
    const double frac = value.time().msecsSinceStartOfDay() / kMSecsPerDay;
    // Example: 1899-12-29 18:00 gives days -1 and fraction 0.75, so the result is -1.75 and not
    // -0.25.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromDayCount(double days)
{
    // Truncating toward zero and taking the absolute fraction undoes toDayCount. For -1.75 the
    // whole part -1 gives 1899-12-29, and 0.75 of a day gives 18:00.
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    int ms = int(std::llround(frac * kMSecsPerDay));
    // A fraction that rounds up to a full day is held at 23:59:59.999, which keeps the time valid
    // and the date unchanged.
    if (ms >= int(kMSecsPerDay))
        ms = int(kMSecsPerDay) - 1;
    return QDateTime(kDayEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(ms),
                     Qt::UTC);
}

} // namespace OCIDateAdapter

// ---- Select types

TOCIVarDataType OCIMapSelectType(ub2 code, int dataSize, int precision, int scale,
                                 const TOCISelectFlags &f)
{
    switch (code) {
    case 1:
    case 9:
        // Example: a size of 4000 with EnableLongString off gives otLong. Any size above 8192
        // gives otLong whatever the flags.
        return (f.EnableLongString || dataSize <= 255) && dataSize <= 8192 ? otString : otLong;
    case 8:
        return otLong;
    case 2:
        // The tests run from narrowest to widest. Precision 8 with scale 0 and EnableInteger gives
        // otInteger, and precision 0 with EnableNumber gives otNumber as text. Whatever passes no
        // test becomes otFloat.
        if (f.EnableInteger && scale == 0 && precision >= 1 && precision <= 5)
            return otSmallInt;
        if (f.EnableInteger && scale == 0 && precision >= 1 && precision <= 10)
            return otInteger;
        if (f.EnableBCD && scale <= 4 && precision >= 1 && precision <= 19)
            return otBCD;
        if (f.EnableNumber && (precision == 0 || precision >= 15))
            return otNumber;
        return otFloat;
    case 3:
    case 29:
        return otInteger;
    case 11:
    case 104:
        return otROWID;
    case 12:
    case 184:
    case 185:
    case 186:
    case 187:
    case 188:
    case 232:
        return otDateTime;
    case 23:
        return otRaw;
    case 24:
        return otLongRaw;
    case 96:
        if (f.EnableFixedString)
            return otChar;
        // With EnableFixedString off, fixed-width text follows the same 255 rule as variable text
        // but has no 8192 cap.
        return !f.EnableLongString && dataSize > 255 ? otLong : otString;
    case 189:
    case 190:
        return otString;
    // What a server's describe reports for TIMESTAMP, TIMESTAMP WITH (LOCAL) TIME
    // ZONE and the INTERVAL types: read as text in the session's format.
    case OCI_TYPECODE_TIMESTAMP_INTERNAL:
    case OCI_TYPECODE_TIMESTAMP_TZ_INTERNAL:
    case OCI_TYPECODE_TIMESTAMP_LTZ_INTERNAL:
    case OCI_TYPECODE_INTERVAL_YM_INTERNAL:
    case OCI_TYPECODE_INTERVAL_DS_INTERNAL:
        return otString;
    case 102:
        return otCursor;
    case 116:
        return otNestedDataSet;
    case 112:
        return otCLOB;
    case 113:
        return otBLOB;
    case 114:
        return otBFile;
    case 115:
        return otCFile;
    // An unlisted code gives otUnknown, whose table row has external type 0 and size 0.
    default:
        return otUnknown;
    }
}
