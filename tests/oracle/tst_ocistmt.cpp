// Statements, variables and the select-list mapping: value conversions on their
// own, and binds, defines, describe and piecewise LONG against the stand-in.
#include "oratest.h"

#include <cstring>

using namespace oratest;

namespace {

// Returns the message of the first EOCIDBError the call raises, or "<nothing raised>" when it
// raises nothing. Other exception types propagate.
QString internalError(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EOCIDBError &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// One describe result: the type code, the size, precision and scale the server reports, the select
// flags, and the type OCIMapSelectType should give.
struct MapCase
{
    ub2 code;
    int size, precision, scale;
    TOCISelectFlags flags;
    TOCIVarDataType expected;
};

// Builds select flags from the five switches, leaving every other member at its default.
TOCISelectFlags flagsWith(bool integer, bool bcd, bool number, bool longString, bool fixed)
{
    TOCISelectFlags f;
    f.EnableInteger = integer;
    f.EnableBCD = bcd;
    f.EnableNumber = number;
    f.EnableLongString = longString;
    f.EnableFixedString = fixed;
    return f;
}

// Code 1 at size 4000 stays a string unless long strings are off, while size 255 stays a string
// even then. Code 2 with scale -127 is otNumber only with EnableNumber, otherwise float. Precision
// 10 and 4 at scale 0 become integer and smallint only with EnableInteger. With BCD on, scale 2
// gives BCD but scale 5 gives float. Code 96 is otChar with fixed strings, a string without, and
// otLong at size 300 when long strings are off too.
TEST(OciMapping, DescribeCodesMapToDataTypes)
{
    const TOCISelectFlags dflt = flagsWith(false, false, true, true, true);
    const TOCISelectFlags noLong = flagsWith(false, false, true, false, true);
    const TOCISelectFlags ints = flagsWith(true, false, true, true, true);
    const TOCISelectFlags bcd = flagsWith(false, true, false, true, true);
    const TOCISelectFlags noNumber = flagsWith(false, false, false, true, false);
    const MapCase cases[] = {
        {1, 4000, 0, 0, dflt, otString},
        {1, 4000, 0, 0, noLong, otLong},
        {1, 255, 0, 0, noLong, otString},
        {9, 9000, 0, 0, dflt, otLong},
        {8, 0, 0, 0, dflt, otLong},
        {2, 22, 0, -127, dflt, otNumber},
        {2, 22, 0, -127, noNumber, otFloat},
        {2, 22, 10, 0, ints, otInteger},
        {2, 22, 10, 0, dflt, otFloat},
        {2, 22, 4, 0, ints, otSmallInt},
        {2, 22, 12, 2, bcd, otBCD},
        {2, 22, 12, 5, bcd, otFloat},
        {2, 22, 15, 2, dflt, otNumber},
        {3, 4, 0, 0, dflt, otInteger},
        {11, 18, 0, 0, dflt, otROWID},
        {104, 18, 0, 0, dflt, otROWID},
        {12, 7, 0, 0, dflt, otDateTime},
        {187, 11, 0, 0, dflt, otDateTime},
        {23, 16, 0, 0, dflt, otRaw},
        {24, 0, 0, 0, dflt, otLongRaw},
        {96, 10, 0, 0, dflt, otChar},
        {96, 300, 0, 0, flagsWith(false, false, true, false, false), otLong},
        {96, 10, 0, 0, noNumber, otString},
        {189, 5, 0, 0, dflt, otString},
        {102, 4, 0, 0, dflt, otCursor},
        {116, 4, 0, 0, dflt, otNestedDataSet},
        {112, 4000, 0, 0, dflt, otCLOB},
        {113, 4000, 0, 0, dflt, otBLOB},
        {114, 530, 0, 0, dflt, otBFile},
        {115, 530, 0, 0, dflt, otCFile},
        // What servers report for TIMESTAMP, TIMESTAMP WITH (LOCAL) TIME ZONE and INTERVALs.
        {180, 11, 0, 0, dflt, otString},
        {181, 13, 0, 0, dflt, otString},
        {231, 11, 0, 0, dflt, otString},
        {182, 5, 0, 0, dflt, otString},
        {183, 11, 0, 0, dflt, otString},
        {999, 1, 0, 0, dflt, otUnknown}};
    // The message names code, size, precision and scale so the failing row can be found.
    for (const MapCase &c : cases)
        EXPECT_EQ(OCIMapSelectType(c.code, c.size, c.precision, c.scale, c.flags), c.expected)
            << "code " << c.code << " size " << c.size << " p " << c.precision << " s " << c.scale;
}

// One date: its seven-byte form, ISO text, day count and field milliseconds. An empty iso marks
// bytes that decode to no valid date.
struct DateCase
{
    ub1 bytes[7];
    const char *iso; // empty: no value
    double dayCount;
    double fieldMSecs;
};

// The day count of 1899-12-30 is 0, and 1900-01-01 12:00 is 2.5. 1899-12-29 06:00 is -1.25, not
// -0.75: the fraction is the time of day, counted away from zero. Field milliseconds are built as
// (days + 1) × 86,400,000 plus the milliseconds of the day.
TEST(OciDates, SevenByteFormAndBothNumericForms)
{
    const DateCase cases[] = {
        {{119, 199, 12, 31, 24, 60, 59},
         "1999-12-31T23:59:58",
         36525.0 + 86398.0 / 86400.0,
         (730118.0 + 1) * 86400000.0 + 86398000.0},
        {{118, 199, 12, 30, 1, 1, 1}, "1899-12-30T00:00:00", 0.0, (693593.0 + 1) * 86400000.0},
        {{119, 100, 1, 1, 13, 1, 1},
         "1900-01-01T12:00:00",
         2.5,
         (693595.0 + 1) * 86400000.0 + 43200000.0},
        {{118, 199, 12, 29, 7, 1, 1},
         "1899-12-29T06:00:00",
         -1.25,
         (693592.0 + 1) * 86400000.0 + 21600000.0},
        {{100, 101, 1, 1, 1, 1, 1}, "0001-01-01T00:00:00", -693593.0, 86400000.0},
        {{120, 126, 12, 12, 19, 5, 1},
         "2026-12-12T18:04:00",
         46368.0 + 65040.0 / 86400.0,
         (739961.0 + 1) * 86400000.0 + 65040000.0},
        {{0, 0, 0, 0, 0, 0, 0}, "", 0, 0},
        {{120, 101, 2, 30, 1, 1, 1}, "", 0, 0}, // 2001-02-30 is no date
    };
    for (const DateCase &c : cases) {
        const QDateTime dt = OCIDateAdapter::fromOCIDate(c.bytes);
        SCOPED_TRACE(c.iso);
        // An invalid date gives an invalid QDateTime and field milliseconds of 0.
        if (!*c.iso) {
            EXPECT_FALSE(dt.isValid());
            EXPECT_EQ(OCIDateAdapter::toFieldMSecs(dt), 0.0);
            continue;
        }
        // Only the first 19 characters are compared, which drops anything ISODate appends after
        // the seconds.
        EXPECT_EQ(dt.toString(Qt::ISODate).left(19), QString(c.iso));
        ub1 back[7];
        // Converting back must give the same seven bytes, and every numeric form must round-trip
        // to the same QDateTime.
        ASSERT_TRUE(OCIDateAdapter::toOCIDate(dt, back));
        EXPECT_EQ(0, std::memcmp(back, c.bytes, 7));
        EXPECT_NEAR(OCIDateAdapter::toDayCount(dt), c.dayCount, 1e-9);
        EXPECT_DOUBLE_EQ(OCIDateAdapter::toFieldMSecs(dt), c.fieldMSecs);
        EXPECT_EQ(OCIDateAdapter::fromDayCount(c.dayCount), dt);
        EXPECT_EQ(OCIDateAdapter::fromFieldMSecs(c.fieldMSecs), dt);

        // The same through a variable: conversions 1 and 2 in and out, 7 bytes kept.
        TOCIVariable v;
        v.setName("D");
        v.setDataType(otDateTime);
        // A variable takes an 8-byte double in field or day-count form and stores it as the
        // seven-byte form. Reading in the same conversion gives the value back within 1e-6.
        for (int conversion : {cvField, cvDayCount}) {
            const double in = conversion == cvField ? c.fieldMSecs : c.dayCount;
            v.SetData(0, &in, conversion, 8);
            ub1 raw[7];
            int len = 0;
            ASSERT_TRUE(v.GetData(0, raw, cvRaw, len));
            EXPECT_EQ(len, 7);
            EXPECT_EQ(0, std::memcmp(raw, c.bytes, 7));
            double out = 0;
            ASSERT_TRUE(v.GetData(0, &out, conversion, len));
            EXPECT_NEAR(out, in, 1e-6);
        }
    }
}

// In field form a BCD value is a qint64 holding value × 10,000, and in raw form a double. For
// example 123456789 ↔ 12345.6789 and -5 ↔ -0.0005.
TEST(OciValues, BcdIsExchangedAsScaledInteger)
{
    const std::pair<qint64, double> cases[] = {{123456789, 12345.6789},
                                               {-5, -0.0005},
                                               {0, 0.0},
                                               {10000, 1.0},
                                               {922337203685477LL, 92233720368.5477}};
    TOCIVariable v;
    v.setName("B");
    v.setDataType(otBCD);
    for (const auto &[scaled, value] : cases) {
        v.SetData(0, &scaled, cvField, 8);
        double raw = 0;
        int len = 0;
        ASSERT_TRUE(v.GetData(0, &raw, cvRaw, len));
        EXPECT_DOUBLE_EQ(raw, value);
        qint64 back = 0;
        ASSERT_TRUE(v.GetData(0, &back, cvField, len));
        EXPECT_EQ(back, scaled);
    }
    // Small integers are read and written as 16 bits inside a 4-byte element.
    TOCIVariable s;
    s.setName("S");
    s.setDataType(otSmallInt);
    const qint16 in = -1234;
    // Both the written and the read value are 2 bytes long, and len reports 2.
    s.SetData(0, &in, cvRaw, 2);
    qint16 out = 0;
    int len = 0;
    ASSERT_TRUE(s.GetData(0, &out, cvRaw, len));
    EXPECT_EQ(out, in);
    EXPECT_EQ(len, 2);
}

struct TextCase
{
    const char *name;
    TOCIVarDataType type;
    int size;
    bool trim, emptyIsNull;
    QByteArray written;
    // Null when reading should report NULL; otherwise the exact bytes expected.
    const char *read; // nullptr: reads as NULL
};

// Trimming removes trailing blanks and the CR, LF and \a after them. NUMBER is trimmed even with
// trimming off, and ROWID never is. CHAR is padded to its size after trimming. With emptyIsNull,
// an empty value, or all blanks once trimmed, reads as NULL.
TEST(OciValues, TextTrimmingPaddingAndEmptyIsNull)
{
    const TextCase cases[] = {
        {"KeepsSpaces", otString, 10, false, false, "ABC  ", "ABC  "},
        {"TrimsWhenAsked", otString, 10, true, false, "ABC \r\n\a ", "ABC"},
        {"NumberAlwaysTrimmed", otNumber, 40, false, false, "12.5  \r\n", "12.5"},
        {"RowidNotTrimmed", otROWID, 18, true, false, "AAAA ", "AAAA "},
        {"CharPadded", otChar, 6, false, false, "AB", "AB    "},
        {"CharTrimmedThenPadded", otChar, 6, true, false, "AB  ", "AB    "},
        {"EmptyIsNull", otString, 10, false, true, "", nullptr},
        {"BlanksAreEmptyWhenTrimmed", otString, 10, true, true, "   ", nullptr},
        {"EmptyKeptWithoutTheSwitch", otString, 10, false, false, "", ""},
        {"LongOutOfRecord", otLong, 0, true, false, "long text  ", "long text"},
        {"RawBytes", otRaw, 4, true, false, QByteArray("\x01\x00 ", 3), "\x01"}};
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        TOCIVariable v;
        v.setName(c.name);
        v.setDataType(c.type);
        v.setDataSize(c.size);
        v.setTrimStrings(c.trim);
        v.setEmptyIsNull(c.emptyIsNull);
        v.SetData(0, c.written.constData(), cvRaw, int(c.written.size()));
        // The zeroed 64-byte buffer holds every value in the table.
        char buf[64] = {0};
        int len = 0;
        const bool notNull = v.GetData(0, buf, cvRaw, len);
        if (!c.read) {
            EXPECT_FALSE(notNull);
            continue;
        }
        ASSERT_TRUE(notNull);
        // Binary data is compared with what was written, not with read, since trailing bytes of a
        // RAW are kept.
        if (c.type == otRaw)
            EXPECT_EQ(QByteArray(buf, len), c.written); // binary data is never trimmed
        else
            EXPECT_EQ(QByteArray(buf, len), QByteArray(c.read));
    }
    // RAW in the field format carries its length in front.
    TOCIVariable raw;
    raw.setName("R");
    raw.setDataType(otRaw);
    raw.setDataSize(8);
    const char in[] = {3, 0, 'x', 'y', 'z'};
    // A length of -1 lets the variable take the length from the prefix. Reading in field form
    // returns prefix and bytes, 5 in all.
    raw.SetData(0, in, cvField, -1);
    char out[16];
    int len = 0;
    ASSERT_TRUE(raw.GetData(0, out, cvField, len));
    EXPECT_EQ(QByteArray(out, len), QByteArray(in, 5));
}

TEST(OciValues, InternalErrorsOfVariables)
{
    // Each variable is created without a statement, with only name, type and size set.
    auto make = [](TOCIVarDataType type, int size) {
        auto v = std::make_unique<TOCIVariable>();
        v->setName("V");
        v->setDataType(type);
        v->setDataSize(size);
        return v;
    };
    // A value longer than the data size is refused with $111, for strings as well as RAW.
    EXPECT_EQ(internalError([&] { make(otString, 4)->SetData(0, "ABCDE", cvRaw, 5); }),
              "内部エラー($111)");
    EXPECT_EQ(internalError([&] { make(otRaw, 2)->SetData(0, "ABC", cvRaw, 3); }),
              "内部エラー($111)");
    // Index 4 is beyond the variable's array and gives $104.
    EXPECT_EQ(internalError([&] { make(otString, 4)->SetData(4, "A", cvRaw, 1); }),
              "内部エラー($104)");
    EXPECT_EQ(internalError([&] {
                  auto v = make(otString, 4);
                  v->setArrayLength(0);
                  v->MakeReady();
              }),
              "内部エラー($106)");
    // An unknown type gives a message that names the variable and the value 0. A size of 0 for RAW
    // or a negative string size gives the column-size message.
    EXPECT_EQ(internalError([&] { make(otUnknown, 4)->MakeReady(); }),
              "変数 V にセットした値 0 が無効です。");
    EXPECT_EQ(internalError([&] { make(otRaw, 0)->MakeReady(); }), "列サイズが無効です。");
    EXPECT_EQ(internalError([&] { make(otString, -3)->MakeReady(); }), "列サイズが無効です。");
    // Binding this statement-less variable raises $112. AppendPiece on this in-record string
    // raises $108.
    EXPECT_EQ(internalError([&] { make(otString, 4)->BindOrDefine(); }), "内部エラー($112)");
    EXPECT_EQ(internalError([&] { make(otString, 4)->AppendPiece(0, "A", 1); }),
              "内部エラー($108)");
    // The five-character value that did not fit left the element as it was.
    auto v = make(otString, 4);
    v->SetData(0, "ABCD", cvRaw, 4);
    EXPECT_EQ(internalError([&] { v->SetData(0, "ABCDE", cvRaw, 5); }), "内部エラー($111)");
    // The failed write left the earlier four characters in place.
    EXPECT_EQ(v->value(0).toString(), QString("ABCD"));
}

TEST(OciValues, ElementBufferIsAlignedForEightByteValues)
{
    // Covers array lengths 1, 3, 10 and 101, so the data area must stay aligned whatever the
    // count.
    for (int n : {1, 3, 10, 101}) {
        TOCIVariable v;
        v.setName("F");
        v.setDataType(otFloat);
        v.setArrayLength(n);
        v.MakeReady();
        const auto *h = reinterpret_cast<const TOCIBufferHeader *>(v.buffer());
        EXPECT_EQ(reinterpret_cast<quintptr>(h->data) % 8, 0u) << n;
        // The header plus 7 bytes per element, plus 7, rounded down to a multiple of 8, then 8
        // bytes per element for the data. For n = 3 this is (H + 28) / 8 × 8 + 24.
        EXPECT_EQ(v.bufferSize(), qsizetype(sizeof(TOCIBufferHeader) + 7 * n + 7) / 8 * 8 + 8 * n);
        // A new buffer marks each element NULL (-1) with length 8, checked at the last element.
        EXPECT_EQ(h->indicators[n - 1], -1);
        EXPECT_EQ(h->lengths[n - 1], 8);
    }
}

TEST_F(OracleTest, SelectListMappingAgainstTheServer)
{
    scott.exec(
        "CREATE TABLE TYPES (V4000 VARCHAR2(4000), N NUMBER, N10 NUMBER(10,0), N4 NUMBER(4), "
        "N122 NUMBER(12,2), D DATE, C CHAR(10), L LONG, R RAW(16))");
    TOCIStatement st(scott.env.get());
    st.Prepare(QString("SELECT V4000, N, N10, N4, N122, D, C, L, R FROM TYPES"));
    st.Describe(scott.svc.get());
    // After Describe, ParamCount gives the nine items of the select list.
    ASSERT_EQ(st.ParamCount(), 9u);
    struct Expect
    {
        const char *name;
        TOCIVarDataType plain, tuned; // default flags; integer+BCD, long strings off
        int plainSize;
    };
    const Expect cases[] = {{"V4000", otString, otLong, 4000},
                            {"N", otNumber, otFloat, -1},
                            {"N10", otFloat, otInteger, 8},
                            {"N4", otFloat, otSmallInt, 8},
                            {"N122", otFloat, otBCD, 8},
                            {"D", otDateTime, otDateTime, 7},
                            {"C", otChar, otString, 10},
                            {"L", otLong, otLong, 0},
                            {"R", otRaw, otRaw, 16}};
    TOCISelectFlags tuned = flagsWith(true, true, false, false, false);
    for (int i = 0; i < 9; ++i) {
        const Expect &e = cases[i];
        // Select items are numbered from 1.
        TOCISelectItem item(&st, i + 1);
        item.Describe();
        EXPECT_EQ(item.Name(), QString(e.name));
        EXPECT_EQ(item.MappedType(), e.plain) << e.name;
        // NUMBER as text takes the display size the server reports.
        const int size =
            e.plainSize < 0 ? qMax(40, int(item.GetAttrUB2(OCI_ATTR_DISP_SIZE))) : e.plainSize;
        EXPECT_EQ(item.MappedSize(), size) << e.name;
        // No column of the table is NOT NULL, so every item is nullable.
        EXPECT_TRUE(item.Nullable());
        // The mapping is worked out again from the flags on each call. With integer and BCD on and
        // the others off, V4000 becomes LONG, N float, N10 integer, N4 smallint, N122 BCD and C a
        // plain string.
        item.flags = tuned;
        EXPECT_EQ(item.MappedType(), e.tuned) << e.name;
    }
}

TEST_F(OracleTest, NumbersReadAsTextKeepEveryDigit)
{
    // Longer than the 22 bytes the server reports as display size.
    const std::pair<const char *, const char *> cases[] = {
        {"123456789012345678901234567890.5", "123456789012345678901234567890.5"},
        {"0.000000000000000000125", ".000000000000000000125"}};
    // The server's text drops the leading zero before the decimal point. Every digit past 22 bytes
    // is kept.
    for (const auto &[expr, text] : cases)
        EXPECT_EQ(scalar(QString("SELECT %1 FROM DUAL").arg(expr)), QString(text)) << expr;
}

TEST_F(OracleTest, ColumnsAsTextOfEveryKind)
{
    scott.exec("CREATE TABLE CODES (C CHAR(8), R RAW(4))");
    {
        // The block destroys the insert statement and its variable before the query runs. The
        // variable's name includes the colon.
        TOCIStatement ins(scott.env.get());
        ins.Prepare(QString("INSERT INTO CODES VALUES ('SMITH', :R)"));
        TOCIVariable raw(&ins);
        raw.setName(":R");
        raw.setKind(odIn);
        raw.setDataType(otRaw);
        raw.setDataSize(4);
        raw.setValue(0, QByteArray("\x0a\xff", 2));
        raw.BindOrDefine();
        ins.Execute(scott.svc.get(), 1);
    }
    Query q;
    q.open(scott, "SELECT EMPNO, ENAME, HIREDATE, SAL, COMM, C, R, EMP.ROWID FROM EMP, CODES WHERE "
                  "EMPNO = 7369");
    // Columns are numbered from 1. NULL COMM gives empty text with isNull set. CHAR(8) stays
    // padded, RAW is upper-case hex, and a DATE is "yyyy-MM-dd hh:mm:ss".
    const char *expected[] = {"7369",     "SMITH", "1980-12-17 00:00:00", "800", "",
                              "SMITH   ", "0AFF"};
    for (int c = 1; c <= 7; ++c) {
        bool isNull = false;
        EXPECT_EQ(q.cursor.columnText(c, nullptr, &isNull), QString(expected[c - 1])) << c;
        EXPECT_EQ(isNull, c == 5) << c;
    }
    // The ROWID text varies, so only its 18-character length is checked.
    EXPECT_EQ(q.cursor.columnText(8).size(), 18); // a ROWID is the server's, but never empty
}

TEST_F(OracleTest, TimestampColumnsReadAsText)
{
    // If creating the table fails with 902 the test is skipped; any other error is rethrown.
    try {
        scott.exec("CREATE TABLE STAMPS (ID NUMBER, T TIMESTAMP)");
    } catch (const EOCINativeError &e) {
        if (e.errorCode() == 902)
            GTEST_SKIP() << "the stand-in has no TIMESTAMP columns yet";
        throw;
    }
    scott.exec(
        "INSERT INTO STAMPS VALUES (1, TO_DATE('2026-12-12 18:04:00', 'YYYY-MM-DD HH24:MI:SS'))");
    scott.exec("INSERT INTO STAMPS VALUES (2, NULL)");
    Query q;
    q.open(scott, "SELECT T FROM STAMPS ORDER BY ID");
    // A TIMESTAMP column is read as text of size kOCIDateTimeTextSize. The check only asks for
    // non-empty text containing "12".
    ASSERT_EQ(q.columns[0]->dataType(), otString);
    EXPECT_EQ(q.columns[0]->dataSize(), kOCIDateTimeTextSize);
    EXPECT_FALSE(q.text(1).isEmpty());
    EXPECT_TRUE(q.text(1).contains("12")) << q.text(1).toStdString();
    q.cursor.MoveBy(1);
    // The second row is NULL, and columnValue then gives an invalid QVariant.
    EXPECT_FALSE(q.cursor.columnValue(1).isValid());
}

TEST_F(OracleTest, BindsByNameAndPositionAndReportsParseOffsets)
{
    TOCIStatement st(scott.env.get());
    st.Prepare(QString("SELECT ENAME FROM EMP WHERE DEPTNO = :D AND JOB = :\"Job\""));
    TOCIVariable dept(&st), job(&st), name(&st);
    dept.setName(":D");
    dept.setKind(odIn);
    dept.setDataType(otInteger);
    const qint32 deptno = 20;
    dept.SetData(0, &deptno, cvRaw, 4);
    dept.BindOrDefine();
    // Only the case-sensitive name ":Job" matches the quoted :"Job" in the text.
    job.setName(":Job");
    job.setCaseSensitive(true);
    job.setKind(odIn);
    job.setDataType(otString);
    job.setDataSize(9);
    job.setValue(0, "ANALYST");
    job.BindOrDefine();
    // The output is defined by position 1 rather than by name, with room for five rows per
    // execution.
    name.setPosition(1);
    name.setKind(odDefine);
    name.setDataType(otString);
    name.setDataSize(10);
    name.setArrayLength(5);
    name.BindOrDefine();
    // The define counts among the bound variables along with the two binds.
    EXPECT_EQ(st.boundVariables().size(), 3);
    // Asking for 5 rows and getting 2 marks the batch as short and the data as ended.
    st.Execute(scott.svc.get(), 5);
    EXPECT_EQ(st.rowsProcessed(), 2);
    EXPECT_TRUE(st.lastBatchShort());
    EXPECT_TRUE(st.endOfData());
    QStringList names{name.value(0).toString(), name.value(1).toString()};
    names.sort();
    EXPECT_EQ(names, QStringList({"FORD", "SCOTT"}));

    // A second execution with a changed value rebinds nothing but reads the new value.
    const qint32 other = 10;
    dept.SetData(0, &other, cvRaw, 4);
    job.setValue(0, "PRESIDENT");
    st.Execute(scott.svc.get(), 5);
    EXPECT_EQ(st.rowsProcessed(), 1);
    EXPECT_EQ(name.value(0).toString(), QString("KING"));

    TOCIStatement bad(scott.env.get());
    bad.Prepare(QString("SELECT EMPNO, ENAMX FROM EMP"));
    try {
        bad.Execute(scott.svc.get(), 1);
        FAIL() << "no error";
    } catch (const EOCINativeError &e) {
        EXPECT_EQ(e.errorCode(), 904);
        // The offset points at ENAMX: "SELECT EMPNO, " is 14 characters long.
        EXPECT_EQ(e.parseErrorOffset(), 14);
    }
}

TEST_F(OracleTest, MegabyteLongTravelsPiecewiseInFourThousandBytePieces)
{
    scott.exec("CREATE TABLE LONGS (ID NUMBER, L LONG)");
    // One MiB of 'x' with a letter every 997 bytes, so pieces put together in the wrong order
    // would not compare equal.
    QByteArray big(1024 * 1024, 'x');
    for (int i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);
    big.append("  "); // trailing blanks survive with trimming off

    TOCIStatement ins(scott.env.get());
    ins.Prepare(QString("INSERT INTO LONGS (ID, L) VALUES (1, :L)"));
    TOCIVariable value(&ins);
    value.setName(":L");
    value.setKind(odIn);
    value.setDataType(otLong);
    // LONG variables are out of record from the start. Binding registers the variable for
    // piecewise transfer.
    ASSERT_TRUE(value.outOfRecord());
    value.SetData(0, big.constData(), cvRaw, int(big.size()));
    value.BindOrDefine();
    EXPECT_EQ(ins.piecewiseVariables().size(), 1);
    ins.Execute(scott.svc.get(), 1);
    EXPECT_EQ(ins.RowCount(), 1u);

    Query q;
    q.open(scott, "SELECT L, ID FROM LONGS");
    TOCIVariable *l = q.columns[0];
    ASSERT_EQ(l->dataType(), otLong);
    // A fetched LONG has data size 0 and travels out of record. Pieces are 4000 bytes, on the
    // statement and on the shared buffer alike.
    ASSERT_EQ(l->dataSize(), 0);
    ASSERT_TRUE(l->outOfRecord());
    EXPECT_EQ(q.st->pieceBufferSize(), 4000);
    EXPECT_EQ(TOCIStatement::sharedPieceBufferSize(), 4000);
    void *p = nullptr;
    int len = 0;
    // GetColumnPointer gives the whole value as one block whose length is the full 1,048,578
    // bytes.
    ASSERT_TRUE(q.cursor.GetColumnPointer(1, p, len));
    ASSERT_EQ(len, big.size());
    EXPECT_TRUE(QByteArray(static_cast<const char *>(p), len) == big);
    EXPECT_EQ(q.text(2), QString("1"));
}

// Strings beyond the in-record limit travel in pieces, row by row of each array
// fetch; clients before 8.1.6 expect the indicator without the row offset.
class OutOfRecordStrings : public ::testing::TestWithParam<const char *>
{
protected:
    // Unloads the client before clearing the version variable, so the next test loads the default
    // client again.
    void TearDown() override
    {
        UnloadClient();
        qunsetenv("VXSIM_CLIENT_VERSION");
    }
};

TEST_P(OutOfRecordStrings, ArrayFetchDeliversEveryRowAndNull)
{
    // The variable is set before unloading, so the next load picks up the requested client
    // version, and the assert confirms it.
    qputenv("VXSIM_CLIENT_VERSION", GetParam());
    UnloadClient();
    testkit::FreshDatabase db;
    Logon scott;
    scott.connect("TESTDB", "SCOTT", "TIGER");
    ASSERT_EQ(OCIClient().clientVersionText, QString(GetParam()));
    scott.exec("CREATE TABLE WIDE (N NUMBER, S VARCHAR2(30))");
    QStringList expected;
    // Every fourth of 25 rows is NULL. The others are longer than the in-record limit of 10 set
    // below.
    for (int i = 1; i <= 25; ++i) {
        const QString value =
            i % 4 == 0 ? QString() : QString("value number %1 of the table").arg(i);
        scott.exec(QString("INSERT INTO WIDE VALUES (%1, %2)")
                       .arg(i)
                       .arg(value.isEmpty() ? QString("NULL") : "'" + value + "'"));
        expected.append(value.isEmpty() ? QString("<null>") : value);
    }
    Query q;
    q.st = std::make_unique<TOCIStatement>(scott.env.get());
    q.st->Prepare(QString("SELECT S FROM WIDE ORDER BY N"));
    q.st->Describe(scott.svc.get());
    q.columns = OCIMakeColumns(q.st.get(), TOCISelectFlags());
    // Lowering the in-record limit to 10 makes the 30-character column travel out of record.
    q.columns[0]->setInRecordLimit(10);
    ASSERT_TRUE(q.columns[0]->outOfRecord());
    q.cursor.SetColumns(q.columns);
    q.cursor.Open(q.st.get(), scott.svc.get(), true, false, 0, 10);
    QStringList seen;
    while (!q.cursor.eof()) {
        bool isNull = false;
        // Each row is read as text, with NULL rows recorded as "<null>", and must match the
        // inserted order.
        const QString text = q.cursor.columnText(1, nullptr, &isNull);
        seen.append(isNull ? QString("<null>") : text);
        q.cursor.MoveBy(1);
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Oracle, OutOfRecordStrings, ::testing::Values("9.2.0.1.0", "8.1.5.0.0"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             // Suite names come from the version: a text starting with '9' gives
                             // Client92, any other Client815.
                             return i.param[0] == '9' ? std::string("Client92")
                                                      : std::string("Client815");
                         });

TEST_F(OracleTest, PieceBufferIsSharedUntilTheLastUserLetsGo)
{
    // Counts are taken relative to the users at the start, whatever other tests hold.
    const int before = TOCIStatement::sharedPieceBufferUsers();
    {
        scott.exec("CREATE TABLE LONGS (L LONG)");
        scott.exec("INSERT INTO LONGS VALUES ('abc')");
        Query a, b;
        a.open(scott, "SELECT L FROM LONGS");
        b.st = std::make_unique<TOCIStatement>(scott.env.get());
        // Set before Prepare. Once b is open, the shared buffer size is raised from 4000 to 9000
        // and both queries still read "abc".
        b.st->setPieceBufferSize(9000);
        b.st->Prepare(QString("SELECT L FROM LONGS"));
        b.st->Describe(scott.svc.get());
        b.columns = OCIMakeColumns(b.st.get(), TOCISelectFlags());
        b.cursor.SetColumns(b.columns);
        b.cursor.Open(b.st.get(), scott.svc.get(), true, false, 0, 10);
        EXPECT_EQ(TOCIStatement::sharedPieceBufferUsers(), before + 2);
        EXPECT_EQ(TOCIStatement::sharedPieceBufferSize(), 9000);
        EXPECT_EQ(a.text(1), QString("abc"));
        EXPECT_EQ(b.text(1), QString("abc"));
    }
    // Destroying both queries at the end of the block releases both users.
    EXPECT_EQ(TOCIStatement::sharedPieceBufferUsers(), before);
}

TEST_F(OracleTest, ClobLocatorsReadWriteAndTrim)
{
    scott.exec("CREATE TABLE DOCS (ID NUMBER, C CLOB)");
    scott.exec("INSERT INTO DOCS VALUES (1, EMPTY_CLOB())");
    scott.exec("INSERT INTO DOCS VALUES (2, NULL)");
    Query q;
    q.open(scott, "SELECT C FROM DOCS ORDER BY ID");
    ASSERT_EQ(q.columns[0]->dataType(), otCLOB);
    int len = 0;
    void *handle = nullptr;
    // In raw form the column data is the locator handle, which TOCIIntLocator then works on.
    ASSERT_TRUE(q.cursor.GetColumnData(1, &handle, cvRaw, len));
    TOCIIntLocator lob(scott.svc.get(), handle);
    // EMPTY_CLOB gives an initialised locator of length 0.
    EXPECT_TRUE(lob.IsInit());
    EXPECT_EQ(lob.Length(), 0u);
    const QByteArray text = QString("日本語のテキスト").toUtf8();
    // Offsets start at 1, and lengths count characters: the eight-character text writes 8.
    EXPECT_EQ(lob.Write(1, text.constData(), ub4(text.size())), 8u);
    EXPECT_EQ(lob.Length(), 8u);
    char buf[100];
    // Reads 3 characters starting at character 2, giving "本語の".
    const ub4 n = lob.Read(2, buf, 3, sizeof buf);
    EXPECT_EQ(QString::fromUtf8(buf, n), QString("本語の"));
    // Trim cuts the CLOB down to its first 2 characters.
    lob.Trim(2);
    EXPECT_EQ(lob.Length(), 2u);
    q.cursor.MoveBy(1);
    // The second row's CLOB is NULL, so no locator is returned.
    EXPECT_FALSE(q.cursor.GetColumnData(1, &handle, cvRaw, len)); // NULL locator
}

} // namespace
