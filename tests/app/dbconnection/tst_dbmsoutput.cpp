// The DBMS_OUTPUT reader against the stand-in: what blocks wrote comes back whole and
// in order, in either layout of the call, and a failing read keeps what it had.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/dbmsoutput.h"
#include "oracle/ociquery.h"
#include "standin.h"

#include <gtest/gtest.h>

namespace {

// Each test runs against the database object built from the DEMO name, with one connection opened
// in SetUp. TearDown clears any fault a test set, so later tests read normally.
class DbmsOutputTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        scott = testkit::openConnection();
        // The buffer is enabled before any test block runs, because the reads below expect every
        // PUT_LINE of the test to have been kept.
        scott->ExecStatement(QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(1000000); END;"));
    }
    void TearDown() override { testkit::oci().setFaults(""); }
    // Reads with the call text given as a list of lines. The default is the layout DbmsOutput
    // itself uses.
    QStringList read(const QStringList &call = DbmsOutput::getLineCall())
    {
        QStringList lines;
        DbmsOutput::readLines(scott->mainAlias(), lines, call);
        return lines;
    }
};

QStringList numbered(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

TEST_F(DbmsOutputTest, EveryLineComesBackInOrder)
{
    const struct
    {
        const char *what;
        QString block;
        QStringList lines;
    } cases[] = {
        {"nothing written", "BEGIN NULL; END;", {}},
        {"empty and NULL lines keep their place",
         "BEGIN DBMS_OUTPUT.PUT_LINE(''); DBMS_OUTPUT.PUT_LINE(NULL); DBMS_OUTPUT.PUT_LINE('二');"
         " DBMS_OUTPUT.PUT('a'); DBMS_OUTPUT.PUT('b'); DBMS_OUTPUT.NEW_LINE;"
         " DBMS_OUTPUT.NEW_LINE; END;",
         {"", "", "二", "ab", ""}},
        {"many lines",
         "BEGIN FOR i IN 1..3000 LOOP DBMS_OUTPUT.PUT_LINE('line ' || i); END LOOP; END;",
         numbered(3000)},
        {"the longest line DBMS_OUTPUT keeps",
         "BEGIN DBMS_OUTPUT.PUT_LINE('<'); DBMS_OUTPUT.PUT_LINE(RPAD('x', 32767, 'x'));"
         " DBMS_OUTPUT.PUT_LINE('>'); END;",
         {"<", QString(32767, u'x'), ">"}},
    };
    for (const auto &c : cases) {
        // Names the case in any failure message, since all four cases run inside one test.
        SCOPED_TRACE(c.what);
        scott->ExecStatement(c.block);
        const QStringList lines = read();
        EXPECT_EQ(lines.size(), c.lines.size());
        // On a mismatch only the first five lines, joined and cut to 200 characters, are printed,
        // so the 3000-line and 32767-character cases stay readable.
        EXPECT_TRUE(lines == c.lines) << lines.mid(0, 5).join('|').left(200).toStdString();
        // A second read must find nothing, which shows that a read takes every line out of the
        // buffer.
        EXPECT_TRUE(read().isEmpty()) << "the buffer was emptied";
    }
}

TEST_F(DbmsOutputTest, TheCallIsSentAsTheCallerLaysItOut)
{
    const QStringList layouts[] = {
        DbmsOutput::getLineCall(),
        {"BEGIN", "  DBMS_OUTPUT.GET_LINE(:LINE, :STATUS);", "END;"},
    };
    for (const QStringList &call : layouts) {
        SCOPED_TRACE(call.join('\n').toStdString());
        scott->ExecStatement("BEGIN DBMS_OUTPUT.PUT_LINE('one'); END;");
        testkit::oci().journalEnable(1);
        // Cleared after the PUT_LINE block has run, so the journal holds only the calls this read
        // makes.
        testkit::oci().journalClear();
        EXPECT_EQ(read(call), QStringList{"one"});
        const QStringList sent = testkit::journalTexts();
        testkit::oci().journalEnable(0);
        // One call per line and one that answers "no more".
        ASSERT_EQ(sent.size(), 2);
        // section("\n:", 0, 0) keeps the text before the first newline that is followed by a
        // colon. The call text sent must therefore equal the caller's lines joined with newlines.
        for (const QString &text : sent)
            EXPECT_EQ(text.section("\n:", 0, 0), call.join('\n'));
    }
}

TEST_F(DbmsOutputTest, AFailedReadThrowsAndKeepsTheLinesBeforeIt)
{
    scott->ExecStatement("BEGIN FOR i IN 1..5 LOOP DBMS_OUTPUT.PUT_LINE('line ' || i); "
                         "END LOOP; END;");
    // With this fault the third GET_LINE call fails with ORA-03113, after two lines have been
    // read.
    testkit::oci().setFaults("DBMS_OUTPUT.GET_LINE=3113@3");
    // The list starts non-empty to show that readLines appends to it, and that the lines it
    // appended before the throw are kept.
    QStringList lines{"before"};
    try {
        DbmsOutput::readLines(scott->mainAlias(), lines);
        FAIL() << "the lost session went unnoticed";
    } catch (const EOCIErrorBase &e) {
        EXPECT_TRUE(e.message().contains("ORA-03113")) << e.message().toStdString();
    }
    EXPECT_EQ(lines, (QStringList{"before", "line 1", "line 2"}));
}

} // namespace
