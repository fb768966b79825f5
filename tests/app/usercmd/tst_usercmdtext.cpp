// The SQL stretches and what a command sends for one object of the list.
#include "app/sqltokens.h"
#include "app/usercmd.h"
#include "settingssandbox.h"

#include <gtest/gtest.h>

namespace {

using SqlTokens::Kind;

// kinds() renders each stretch from SqlTokens::split as a letter and its text, adding "!" after a
// stretch left open at the end. For example, "A 'open" gives "P[A ]L['open]!". Any kind other than
// the four named ones prints as B, which is the block comment here.
QString kinds(const QString &sql)
{
    QString out;
    for (const SqlTokens::Stretch &s : SqlTokens::split(sql)) {
        const char *k = s.kind == Kind::Plain         ? "P"
                        : s.kind == Kind::Literal     ? "L"
                        : s.kind == Kind::QuotedName  ? "Q"
                        : s.kind == Kind::LineComment ? "C"
                                                      : "B";
        out += QString::fromLatin1(k) + u'[' + sql.mid(s.start, s.length) + u']' +
               (s.closed ? "" : "!");
    }
    return out;
}

TEST(SqlTokens, stretchesCoverTheTextAndKeepDoubledQuotesInside)
{
    // The doubled quote stays inside one literal, and the quote inside the line comment starts
    // nothing. The line comment stops before the newline, which goes to the plain stretch, and the
    // double quote inside the block comment opens no quoted name.
    EXPECT_EQ(
        kinds("SELECT 'it''s' FROM \"a\"\"b\" -- x 'y\nWHERE /* \"z */ 1"),
        "P[SELECT ]L['it''s']P[ FROM ]Q[\"a\"\"b\"]P[ ]C[-- x 'y]P[\nWHERE ]B[/* \"z */]P[ 1]");
    // Quotes and comments still open at the end run to it.
    EXPECT_EQ(kinds("A 'open"), "P[A ]L['open]!");
    EXPECT_EQ(kinds("A /* open"), "P[A ]B[/* open]!");
    EXPECT_EQ(kinds("\"x"), "Q[\"x]!");
    // A minus or slash alone is plain SQL.
    EXPECT_EQ(kinds("A - B / C"), "P[A - B / C]");
    EXPECT_EQ(kinds(""), "");
    // kindAt takes a character index. In "A 'b' C", index 3 is the b inside the literal, and index
    // 5 is the blank after the closing quote, which is plain.
    EXPECT_EQ(SqlTokens::kindAt(u"A 'b' C", 3), Kind::Literal);
    EXPECT_EQ(SqlTokens::kindAt(u"A 'b' C", 5), Kind::Plain);
}

// Lower-case names are switched off, so upper-case names expand bare while lower-case and mixed
// names are quoted.
class Expansion : public testkit::SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().UserLowerName = false;
    }
};

// Each case is one expansion. A null expected value means the item must fail with an error
// containing errorHolds, and an empty errorHolds matches any error.
struct Case
{
    const char *what;
    const char *sql;
    UserCmd::Item item;
    const char *expected; // nullptr: the item fails
    const char *errorHolds = "";
};

// The sub-items always start with owner UCMD and type TABLE, numbered &1 and &2, and the details
// follow from &3. The {3} entry marks the third value as a name, so &3 is quoted like &NAME, as
// the tablespace case shows.
UserCmd::Item table(const QString &name, QStringList details = {})
{
    // Columns of the table set: owner, type, tablespace (a name), free, used, rows,
    // record length, backup, comment.
    UserCmd::Item item{name, QStringList{"UCMD", "TABLE"} + details, {3}, false};
    return item;
}

TEST_F(Expansion, valuesGoInAsTheirPlaceInTheTextNeeds)
{
    // Thirteen sub-items in all: UCMD, TABLE, then V3 to V13, with the last having no number.
    QStringList thirteen = {"UCMD", "TABLE"};
    for (int i = 3; i <= 13; ++i)
        thirteen << QStringLiteral("V%1").arg(i);
    // The last sub-item has no number: one more column after the value of "&9".
    const QStringList full = {"USERS", "10", "20", "30", "40", "", "a; DROP TABLE X", "last"};
    // The partition item carries true as its last field, and it expands as its table name followed
    // by its own quoted name.
    UserCmd::Item partition{"SALES.p_1", {"UCMD", "TABLE PARTITION", "USERS"}, {3}, true};
    // SCOTT is &1, TABLE is &2, and "last" is unnumbered, so &3 is left as written.
    UserCmd::Item threeSubItems{"EMP", {"SCOTT", "TABLE", "last"}, {}, false};

    // Numbering takes the longest number that names a sub-item. In the thirteen-item case, &12
    // gives V12, but &13 names nothing (V13 is the unnumbered last), so &1 is taken and "3" stays
    // as text, giving UCMD3. Likewise &12 over four sub-items gives UCMD2. A value's treatment
    // follows the stretch it lands in: bare or quoted in plain SQL, quote-doubled in a literal, as
    // it is in a quoted name, and kept on one line in a comment.
    const Case cases[] = {
        {"the plain text of an upper-case name", "DROP TABLE &OWNER.&NAME", table("PLAIN_T"),
         "DROP TABLE UCMD.PLAIN_T"},
        {"a quote in plain SQL and in a literal",
         "COMMENT ON TABLE &OWNER.&NAME IS 'checked &NAME'", table("O'BRIEN"),
         "COMMENT ON TABLE UCMD.\"O'BRIEN\" IS 'checked O''BRIEN'"},
        {"numbers name the same values", "&0 &1 &2", table("T", {"USERS"}), "T UCMD TABLE"},
        {"lower case variables", "drop table &owner.&name -- &Type", table("T"),
         "drop table UCMD.T -- TABLE"},
        {"a lower-case name", "DROP TABLE &NAME", table("emp"), "DROP TABLE \"emp\""},
        {"a name with a blank", "SELECT * FROM &NAME", table("MY TAB"), "SELECT * FROM \"MY TAB\""},
        {"a name holding a variable is not expanded again", "DROP TABLE &OWNER.&NAME",
         table("X&OWNER"), "DROP TABLE UCMD.\"X&OWNER\""},
        {"the last sub-item has no number", "&1 &2 &3", threeSubItems, "SCOTT TABLE &3"},
        {"the longest number that names a sub-item",
         "&12/&1/&13",
         {"T", thirteen, {}, false},
         "V12/UCMD/UCMD3"},
        {"a shorter number when the longer names none", "&12", table("T", {"USERS", "x"}), "UCMD2"},
        {"a name column of the details", "ALTER TABLE &NAME MOVE TABLESPACE &3",
         table("T", {"my ts", "1"}), "ALTER TABLE T MOVE TABLESPACE \"my ts\""},
        {"a plain value", "SELECT &4 FROM DUAL", table("T", full), "SELECT 10 FROM DUAL"},
        {"a semicolon in plain SQL fails", "SELECT &9 FROM DUAL", table("T", full), nullptr, "&9"},
        {"the same value in a literal", "SELECT '&9' FROM DUAL", table("T", full),
         "SELECT 'a; DROP TABLE X' FROM DUAL"},
        {"inside a quoted name the value as it is", "SELECT * FROM \"&OWNER\".\"&NAME\"",
         table("emp"), "SELECT * FROM \"UCMD\".\"emp\""},
        {"a double quote cannot stand in a quoted name", "SELECT * FROM \"&NAME\"", table("A\"B"),
         nullptr, "&NAME"},
        {"a comment takes the value on one line", "SELECT 1 FROM DUAL -- &9\n",
         table("T", {"USERS", "", "", "", "", "", "one\ntwo", ""}),
         "SELECT 1 FROM DUAL -- one two\n"},
        {"a block comment is not closed by a value", "/* &NAME */ SELECT 1 FROM DUAL",
         table("A*/B"), "/* A* /B */ SELECT 1 FROM DUAL"},
        {"a partition is its table's name and its own", "ALTER TABLE &OWNER.&NAME", partition,
         "ALTER TABLE UCMD.SALES.\"p_1\""},
        {"a partition in a literal keeps its caption", "SELECT '&0' FROM DUAL", partition,
         "SELECT 'SALES.p_1' FROM DUAL"},
        {"the type as it is",
         "DROP &TYPE &NAME",
         {"P", {"UCMD", "PACKAGE BODY"}, {}, false},
         "DROP PACKAGE BODY P"},
        {"a doubled ampersand keeps one", "SELECT '&&NAME' FROM DUAL", table("T"),
         "SELECT '&T' FROM DUAL"},
        {"no variable after the ampersand", "SELECT 'A&B' FROM DUAL", table("T"),
         "SELECT 'A&B' FROM DUAL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expands its own SQL against its own item, and the trace names the case on
        // failure.
        const UserCmd::Expansion e = UserCmd::expand(QString::fromUtf8(c.sql), c.item);
        if (c.expected) {
            EXPECT_TRUE(e.ok()) << e.error.toStdString();
            EXPECT_EQ(e.text, QString::fromUtf8(c.expected));
        } else {
            EXPECT_FALSE(e.ok()) << e.text.toStdString();
            EXPECT_TRUE(e.error.contains(QString::fromUtf8(c.errorHolds))) << e.error.toStdString();
        }
    }
}

TEST_F(Expansion, anItemFailureNamesTheVariableAndTheValue)
{
    // Besides naming the variable, the error must carry the refused value so the user can see what
    // was rejected.
    const UserCmd::Expansion e = UserCmd::expand(
        "SELECT &9 FROM DUAL", table("T", {"USERS", "", "", "", "", "", "x'; DROP USER Y --", ""}));
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.error.contains("&9"));
    EXPECT_TRUE(e.error.contains("x'; DROP USER Y --"));
}

TEST(UserCmdTexts, runSummaryCountsWhatDidNotRun)
{
    // The three counts are objects that ran, objects with errors and objects not run. All-run
    // gives the single short sentence, and the not-run sentence appears only when the third count
    // is non-zero.
    EXPECT_EQ(UserCmd::runSummary({3, 0, 0}), "コマンドを実行しました。");
    const QString partly = UserCmd::runSummary({2, 1, 4});
    EXPECT_TRUE(partly.contains("2 個のオブジェクトで実行しました。")) << partly.toStdString();
    EXPECT_TRUE(partly.contains("1 個のオブジェクトはエラー")) << partly.toStdString();
    EXPECT_TRUE(partly.contains("4 個のオブジェクトは実行されませんでした"))
        << partly.toStdString();
    EXPECT_FALSE(UserCmd::runSummary({2, 1, 0}).contains("実行されませんでした"));
    // Each ampersand is doubled so that a menu shows it as text rather than as a mnemonic marker.
    EXPECT_EQ(UserCmd::menuCaption("A&B&&C"), "A&&B&&&&C");
}

} // namespace
