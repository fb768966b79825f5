// The INSERT export of a table's text output: literals the server reads back, lines
// wrapped between values, and the second destinations of the TEXTOUT settings.
#include "core/typecatalog.h"
#include "ddl/insertexport.h"
#include "ddl/objtext.h"
#include "ddltext.h"
#include "tablefixture.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

TEST(InsertExport, LiteralsOfEachKind)
{
    // The masks are given in Qt form; the cases show them turned into Oracle masks, HH:mm:ss
    // becoming hh24:mi:ss, while yyyy/MM/dd is kept as it is.
    const TvxInsertExport e("yyyy/MM/dd", "HH:mm:ss");
    // Each case pairs a value with the exact literal expected. A null gives the bare keyword
    // whatever the type, an empty string becomes a quoted single space, embedded quotes are
    // doubled, and date-time text with no time part gets the date-only mask.
    const struct
    {
        TvxExportValue value;
        QString literal;
    } cases[] = {
        {{ftString, true, {}}, "null"},
        {{ftString, false, ""}, "' '"},
        {{ftString, false, "O'Neil"}, "'O''Neil'"},
        {{ftMemo, false, "社員"}, "'社員'"},
        {{ftFloat, false, "12.5"}, "12.5"},
        {{ftDate, false, "2026/12/13"}, "to_date('2026/12/13', 'yyyy/MM/dd')"},
        {{ftTime, false, "10:11:12"}, "to_date('10:11:12', 'hh24:mi:ss')"},
        {{ftDateTime, false, "2026/12/13 10:11:12"},
         "to_date('2026/12/13 10:11:12', 'yyyy/MM/dd hh24:mi:ss')"},
        {{ftDateTime, false, "2026/12/13"}, "to_date('2026/12/13', 'yyyy/MM/dd')"},
        // With the value known its text follows the mask, whatever the session showed.
        {{ftDateTime, false, "2001-04-01 00:00:00", QDateTime(QDate(2001, 4, 1), QTime(0, 0))},
         "to_date('2001/04/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss')"},
        {{ftDate, false, "2001-04-01", QDateTime(QDate(2001, 4, 1), QTime(0, 0))},
         "to_date('2001/04/01', 'yyyy/MM/dd')"},
        {{ftVarBytes, false, "0AFF"}, "HEXTORAW('0AFF')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(e.literal(c.value), c.literal) << c.literal.toStdString();
}

TEST(InsertExport, ThirtyValuesWrapBetweenValues)
{
    const TvxInsertExport e("yyyy/MM/dd", "HH:mm:ss");
    QList<TvxExportValue> row;
    // Every third value (i = 0, 3, ..., 27) is an integer and the rest are multi-word strings, so
    // the row needs several lines.
    for (int i = 0; i < 30; ++i)
        row << TvxExportValue{i % 3 ? ftString : ftInteger, false,
                              i % 3 ? QString("value %1 with words").arg(i) : QString::number(i)};
    // statement() returns the statement as separate lines whose last one is the "/" terminator,
    // which the checks below rely on.
    const QStringList lines = e.statement("SCOTT.T", row);
    ASSERT_GT(lines.size(), 4);
    // Only the first 23 characters are compared, up to the "val" of the values keyword.
    EXPECT_EQ(lines.first().left(23), "INSERT INTO SCOTT.T val");
    EXPECT_EQ(lines.last(), "/");
    QString joined;
    // The loop leaves out the final "/" line; only the line just before it may end with ')'.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        // Each line ends after a whole value: a comma, or the closing parenthesis.
        EXPECT_TRUE(lines[i].endsWith(',') || (i + 2 == lines.size() && lines[i].endsWith(')')))
            << lines[i].toStdString();
        // A line only grows past 70 by its last value.
        if (i > 0 && i + 2 < lines.size()) {
            // For a line ending in a comma, section(',', -2, -2) is its last value: for "a,b,c,"
            // it is "c", and 6 - 1 - 1 = 4 is the length of "a,b," before it, which must stay
            // within 70. The first line carries the INSERT head and is not checked, nor is the
            // line ending with ')'.
            EXPECT_LE(lines[i].size() - lines[i].section(',', -2, -2).size() - 1, 70)
                << lines[i].toStdString();
        }
        // The lines are joined without separators, so a value split across two lines would not be
        // found whole below.
        joined += lines[i];
    }
    // Every value turns up intact, the strings in quotes.
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(
            joined.contains(i % 3 ? QString("'value %1 with words'").arg(i) : QString::number(i)));
}

class InsertTextOutputTest : public TableWindowTest
{
protected:
    QString write(const QString &table)
    {
        return testkit::ddlText(*scott, VxType::Table, "SCOTT", table);
    }
};

// The statements written into the script run back into an empty copy of the table
// and give the same rows: NULLs, blanks, dates with times, quotes, Japanese text.
TEST_F(InsertTextOutputTest, ScriptRowsRunBackToTheSameRows)
{
    // InsertMode 0 keeps the INSERT statements in the returned script itself, as the count below
    // expects.
    settings().TextOut.Insert = true;
    settings().TextOut.InsertMode = 0;
    settings().TextOut.Schema = 3;
    scott->ExecStatement("CREATE TABLE X1 (N NUMBER(8,2), S VARCHAR2(20), D DATE, T "
                         "VARCHAR2(20), R RAW(4))");
    scott->ExecStatement("INSERT INTO X1 VALUES (1.5, 'O''Neil', TO_DATE('2026-12-13 "
                         "10:11:12', 'YYYY-MM-DD HH24:MI:SS'), '社員', HEXTORAW('0AFF'))");
    scott->ExecStatement("INSERT INTO X1 VALUES (NULL, NULL, TO_DATE('2026-01-02', "
                         "'YYYY-MM-DD'), NULL, NULL)");
    scott->ExecStatement("COMMIT");
    // Dates are read back as text with their time and raw bytes as hex, so the comparison covers
    // both; ORDER BY 3 sorts on the two distinct dates, giving a fixed order.
    const QString all = "SELECT N, S, TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS'), T, RAWTOHEX(R) FROM "
                        "X1 ORDER BY 3";
    const QList<QStringList> before = rows(all);
    const QString text = write("X1");
    // Two rows give two statements, and the table is named without its owner.
    EXPECT_EQ(text.count("INSERT INTO X1 values("), 2) << text.toStdString();
    // With the table dropped, the script run next has to create it as well as insert the rows.
    scott->ExecStatement("DROP TABLE X1");
    scott->ExecScript(text.split('\n'), false);
    EXPECT_EQ(rows(all), before) << text.toStdString();
}

TEST_F(InsertTextOutputTest, SecondDestinations)
{
    // The trailing slash lets each expected relative path be appended directly.
    const QString root = db.folder() + "/out/";
    settings().TextOut.Insert = true;
    settings().TextOut.Path = root;
    // InsertMode 1 writes a per-table file under DATA and the owner, in the order UserFirst picks;
    // mode 2 writes the common _DATA.SQL, under the owner or under TABLE only when SubDir is set.
    const struct
    {
        int mode;
        bool subDir, usersFirst;
        QString file;
    } cases[] = {
        {1, false, false, "DATA/SCOTT/DEPT.SQL"}, {1, false, true, "SCOTT/DATA/DEPT.SQL"},
        {2, false, false, "_DATA.SQL"},           {2, true, true, "SCOTT/_DATA.SQL"},
        {2, true, false, "TABLE/_DATA.SQL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Clearing the folder first stops a file left by an earlier case from passing this one.
        QDir(root).removeRecursively();
        settings().TextOut.InsertMode = c.mode;
        settings().TextOut.SubDir = c.subDir;
        settings().UserFirst = c.usersFirst;
        const QString script = write("DEPT");
        // With a second destination the returned script holds no INSERT statement at all.
        EXPECT_FALSE(script.contains("INSERT INTO")) << script.toStdString();
        QFile f(root + c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString rowsText = QString::fromUtf8(f.readAll());
        // DEPT has four rows, so four statements.
        EXPECT_EQ(rowsText.count("INSERT INTO DEPT values("), 4) << rowsText.toStdString();
    }
    // The common file grows with every table written into it.
    settings().TextOut.InsertMode = 2;
    // With SubDir off the common file lies straight under the root.
    settings().TextOut.SubDir = false;
    QDir(root).removeRecursively();
    write("DEPT");
    write("SALGRADE");
    QFile f(root + "_DATA.SQL");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString both = QString::fromUtf8(f.readAll());
    EXPECT_EQ(both.count("INSERT INTO DEPT values("), 4);
    // The second write adds to the file instead of replacing it: DEPT's four statements stay next
    // to SALGRADE's five.
    EXPECT_EQ(both.count("INSERT INTO SALGRADE values("), 5);
    // One script for everything keeps the rows in it.
    settings().TextOut.OneScript = true;
    // With OneScript set the rows come back in the script even though InsertMode is still 2.
    EXPECT_EQ(write("DEPT").count("INSERT INTO DEPT values("), 4);
}

} // namespace
