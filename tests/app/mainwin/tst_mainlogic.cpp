// The plain logic under the main window: command line, stored toolbar rectangles, the
// Tool menu lists and the enabling table.
#include "app/mainactions.h"
#include "app/mainplacement.h"
#include "core/cmdline.h"
#include "core/usermenu.h"

#include "settingssandbox.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// ---- command line ------------------------------------------------------------------

// The process list shows the argument memory: the password there is overwritten, the
// logon still gets it, and nothing else of the arguments changes.
TEST(CommandLineMemory, PasswordsAreOverwrittenWhereTheProcessListReadsThem)
{
    // Writable char arrays, because hideArgumentPasswords changes the argument memory in place.
    char program[] = "vexilo";
    char logon[] = "/U=scott/tiger@demo";
    char mode[] = "/SYSDBA";
    char noPassword[] = "/u=hr@x";
    char other[] = "/V=80100";
    char *argv[] = {program, logon, mode, noPassword, other, nullptr};
    // Each password character becomes a star and the length is kept, so "tiger" becomes five
    // stars. Arguments without a password are left exactly as they were.
    TCommandLine::hideArgumentPasswords(5, argv);
    EXPECT_STREQ(logon, "/U=scott/*****@demo");
    EXPECT_STREQ(mode, "/SYSDBA");
    EXPECT_STREQ(noPassword, "/u=hr@x");
    EXPECT_STREQ(other, "/V=80100");
    // fromApplication gives the values parsed from the arguments before they were starred. The
    // last /u= decides the user (hr), and /V sets the version.
    const TCommandLine line = TCommandLine::fromApplication();
    EXPECT_EQ(line.user, "hr");
    EXPECT_EQ(line.serverVersion, 80100);
    EXPECT_EQ(TCommandLine::parse({"/U=scott/tiger@demo"}).password, "tiger");
    char second[] = "/U=a/p@x@y";
    char *again[] = {program, second, nullptr};
    TCommandLine::hideArgumentPasswords(2, again);
    // Only the text between the slash and the first '@' is the password, so a single star replaces
    // "p" and "@x@y" stays.
    EXPECT_STREQ(second, "/U=a/*@x@y");
    // The logon still receives the password although the argument memory now shows a star.
    EXPECT_EQ(TCommandLine::fromApplication().password, "p");
    // The windows of later tests start without a logon on the command line.
    char *none[] = {program, nullptr};
    TCommandLine::hideArgumentPasswords(1, none);
    EXPECT_FALSE(TCommandLine::fromApplication().hasUser);
}

// One parse input (arguments and an environment password) together with every field the parse must
// produce. The label names the instantiated test.
struct CommandLineCase
{
    const char *label;
    QStringList arguments;
    QString env;
    bool hasUser;
    QString user, password, database;
    int mode;
    int version;
    bool debug;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineTest, splitsLikeTheLogonText)
{
    const CommandLineCase &c = GetParam();
    // env is handed to parse directly instead of being read from the process environment.
    const TCommandLine line = TCommandLine::parse(c.arguments, c.env);
    EXPECT_EQ(line.hasUser, c.hasUser);
    EXPECT_EQ(line.user, c.user);
    EXPECT_EQ(line.password, c.password);
    EXPECT_EQ(line.database, c.database);
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.serverVersion, c.version);
    EXPECT_EQ(line.debugAlways, c.debug);
}

// Notable cases: a later /U and a later mode replace earlier ones, without carrying over the
// earlier password. A non-numeric /V gives version 0. The environment password is used only when a
// user is given without a password of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"full_sysdba",
                        {"/U=scott/tiger@demo", "/SYSDBA"},
                        {},
                        true,
                        "scott",
                        "tiger",
                        "demo",
                        1,
                        0,
                        false},
        CommandLineCase{
            "no_password", {"/u=scott@demo"}, {}, true, "scott", "", "demo", 0, 0, false},
        CommandLineCase{
            "no_database", {"/U=scott/Tiger"}, {}, true, "scott", "Tiger", "", 0, 0, false},
        CommandLineCase{"user_only", {"/U=scott"}, {}, true, "scott", "", "", 0, 0, false},
        CommandLineCase{
            "at_in_password_part", {"/U=a/p@x@y"}, {}, true, "a", "p", "x@y", 0, 0, false},
        CommandLineCase{
            "at_before_slash", {"/U=a@db/x"}, {}, true, "a@db", "x", "db/x", 0, 0, false},
        CommandLineCase{"last_logon_and_mode_win",
                        {"/U=a/b@c", "/sysoper", "/U=d@e", "/SYSDBA"},
                        {},
                        true,
                        "d",
                        "",
                        "e",
                        1,
                        0,
                        false},
        CommandLineCase{
            "mode_inside_u_ignored", {"/U=/SYSDBA"}, {}, false, "", "SYSDBA", "", 0, 0, false},
        CommandLineCase{"version_and_debug",
                        {"/V=80100", "/d", "other"},
                        {},
                        false,
                        "",
                        "",
                        "",
                        0,
                        80100,
                        true},
        CommandLineCase{"version_not_numeric", {"/V=9i"}, {}, false, "", "", "", 0, 0, false},
        CommandLineCase{"env_password_fills_gap",
                        {"/U=scott@demo"},
                        "secret",
                        true,
                        "scott",
                        "secret",
                        "demo",
                        0,
                        0,
                        false},
        CommandLineCase{"written_password_wins",
                        {"/U=scott/tiger@demo"},
                        "secret",
                        true,
                        "scott",
                        "tiger",
                        "demo",
                        0,
                        0,
                        false},
        CommandLineCase{"env_without_user_unused", {}, "secret", false, "", "", "", 0, 0, false}),
    [](const ::testing::TestParamInfo<CommandLineCase> &info) {
        // gtest builds the test names from this string, so labels must be unique and use only
        // letters, digits and underscores.
        return std::string(info.param.label);
    });

// ---- stored rectangles ---------------------------------------------------------------

TEST(PlacementRect, encodesFourLittleEndianIntegers)
{
    // The rectangle must encode to exactly these sixteen bytes and decode back to the same
    // rectangle.
    const QByteArray bytes = encodePlacementRect(QRect(QPoint(-5, 2), QSize(300, 28)));
    const QByteArray expected = QByteArray::fromHex("fbffffff"
                                                    "02000000"
                                                    "27010000"
                                                    "1e000000");
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    EXPECT_EQ(decodePlacementRect(bytes), QRect(-5, 2, 300, 28));
    // Only a value of exactly sixteen bytes decodes: one byte short or one byte over gives no
    // rectangle.
    EXPECT_FALSE(decodePlacementRect(bytes.left(15)).has_value());
    EXPECT_FALSE(decodePlacementRect(bytes + 'x').has_value());
}

// Each test works in the settings sandbox, so the placement key starts out absent.
class PlacementStore : public testkit::SettingsSandbox
{
};

TEST_F(PlacementStore, missingKeyIsNotCreatedAndMinimisedComesBackNormal)
{
    // With nothing stored, load returns no value and must not leave an empty key behind.
    EXPECT_FALSE(MainPlacement::load().has_value());
    {
        Registry reg;
        EXPECT_FALSE(reg.keyExists(QString::fromLatin1(MainPlacement::kKey)));
    }
    MainPlacement saved;
    // A minimised window is stored as 1, and load turns it back into 0.
    saved.windowState = 1;
    saved.statusBar = false;
    saved.toolBars = {{"pnlDB", QRect(0, 0, 200, 28), false, true},
                      {"pnlEdit", QRect(400, 300, 120, 28), true, false}};
    saved.save();
    restart();
    const auto loaded = MainPlacement::load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->windowState, 0);
    EXPECT_FALSE(loaded->statusBar);
    // Five bar entries come back although only two were saved; the other three carry defaults.
    ASSERT_EQ(loaded->toolBars.size(), 5);
    EXPECT_EQ(loaded->toolBars[0].rect, QRect(0, 0, 200, 28));
    EXPECT_EQ(loaded->toolBars[1].rect, QRect(400, 300, 120, 28));
    EXPECT_TRUE(loaded->toolBars[1].floating);
    EXPECT_FALSE(loaded->toolBars[1].visible);
    // Never stored: the design bounds stay, visible, docked.
    EXPECT_FALSE(loaded->toolBars[2].rect.has_value());
    EXPECT_TRUE(loaded->toolBars[2].visible);
    EXPECT_FALSE(loaded->toolBars[2].floating);
    Registry reg;
    ASSERT_TRUE(reg.openKey(QString::fromLatin1(MainPlacement::kKey), false));
    // A bar's rectangle is stored as a sixteen-byte binary value named after the bar followed by
    // "Rect".
    EXPECT_EQ(reg.readBinary("pnlEditRect").size(), 16);
}

TEST_F(PlacementStore, damagedRectKeepsDesignBounds)
{
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QString::fromLatin1(MainPlacement::kKey), true));
        // A binary value too short to be a rectangle, and a non-numeric window state.
        reg.writeBinary("pnlDBRect", QByteArray("short"));
        reg.writeString("WindowState", "x");
    }
    const auto loaded = MainPlacement::load();
    ASSERT_TRUE(loaded.has_value());
    // The non-numeric state reads as 0 and the short rectangle is dropped, while load itself still
    // succeeds.
    EXPECT_EQ(loaded->windowState, 0);
    EXPECT_FALSE(loaded->toolBars[0].rect.has_value());
}

// ---- Tool menu lists ---------------------------------------------------------------

class ToolMenuFiles : public ::testing::Test
{
protected:
    // A failed ASSERT here returns only from write, and the test goes on.
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Builds a file holding one command. The version attribute appears only when a version is
    // given; the sequence and shortcut are written in decimal.
    static QByteArray command(const char *version, int seq, int shortcut)
    {
        QByteArray v = version ? QByteArray(" VUZED-VERSION=\"") + version + "\"" : QByteArray();
        return "<?xml version=\"1.0\"?><VUZED" + v + "><USERCMD SEQ=\"" + QByteArray::number(seq) +
               "\" SHORTCUT=\"" + QByteArray::number(shortcut) + "\" SQL=\"SELECT 1\"/></VUZED>";
    }
    QTemporaryDir dir;
};

TEST_F(ToolMenuFiles, userCommandsSortByNameThenExchangeBySequence)
{
    write("delta.cmd", command("2", 3, 0));
    write("alpha.cmd", command("2", 5, 0x4047));
    write("Charlie.cmd", command(nullptr, 1, 0)); // no version: 0
    write("bravo.cmd", command("2", 3, 0));
    write("newer.cmd", command("3", 0, 0x70));                            // too new: listed with 0
    write("broken.cmd", "<VUZED VUZED-VERSION=\"2\"><USERCMD SEQ=\"9\""); // damaged XML
    write("other.cmd", "<ROOT><USERCMD SEQ=\"7\"/></ROOT>");
    write("ignored.txt", command("2", 1, 0));

    // Only .cmd files are listed, named without their extension, so ignored.txt is left out.
    // Damaged or foreign files are still listed, with tag 0.
    const QList<UserMenuEntry> entries = listUserCommands(dir.path());
    QStringList names;
    QList<int> seqs;
    for (const UserMenuEntry &e : entries) {
        names << e.name;
        seqs << e.tag;
    }
    // Sorted: alpha(5) bravo(3) broken(0) Charlie(1) delta(3) newer(0) other(0); then the
    // exchange pass, which is not a stable sort.
    QList<UserMenuEntry> expected = {{"alpha", 0x4047, 5}, {"bravo", 0, 3}, {"broken", 0, 0},
                                     {"Charlie", 0, 1},    {"delta", 0, 3}, {"newer", 0, 0},
                                     {"other", 0, 0}};
    // The expected list goes through the same orderBySequence, so the test checks that listing
    // applies it after the name sort without spelling out its unstable result.
    orderBySequence(expected);
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(names.size(), 7);
    // After ordering, the smallest sequences come first and alpha, with 5, ends the list.
    EXPECT_EQ(seqs.first(), 0);
    EXPECT_EQ(seqs.last(), 5);
    EXPECT_EQ(names.last(), "alpha");
}

TEST(ToolMenuOrder, exchangePassMatchesTheOldOrdering)
{
    // i=0: 3 vs 1 -> swap (1,3,2,0) ; 1 vs 0 -> swap (0,3,2,1); i=1: 3 vs 2 -> (0,2,3,1);
    // 2 vs 1 -> (0,1,3,2); i=2: 3 vs 2 -> (0,1,2,3)
    QList<UserMenuEntry> entries = {{"a", 0, 3}, {"b", 0, 1}, {"c", 0, 2}, {"d", 0, 0}};
    orderBySequence(entries);
    QStringList names;
    for (const UserMenuEntry &e : entries)
        names << e.name;
    // The sequences of d, b, c, a are 0, 1, 2, 3.
    EXPECT_EQ(names, QStringList({"d", "b", "c", "a"}));
}

TEST_F(ToolMenuFiles, reportsSortByNameWithTheTypeReadThroughTheVocabulary)
{
    // The editor writes the key; older files the number 0-3; anything else is a list.
    write("zeta.def", "<VUZED VUZED-VERSION=\"1\"><XLSDEF TYPE=\"VIEW\"/></VUZED>");
    write("Alpha.def", "<VUZED><XLSDEF TYPE=\"1\"/></VUZED>");
    write("beta.def", "<VUZED><XLSDEF TYPE=\"TABLE\"/></VUZED>");
    write("gamma.def", "<VUZED><XLSDEF TYPE=\"130\"/></VUZED>");
    write("mid.def", "<VUZED VUZED-VERSION=\"2\"><XLSDEF TYPE=\"2\"/></VUZED>"); // too new
    write("bad.def", "not xml at all");
    // TABLE and 1 both give tag 1 and VIEW gives 2. The unknown 130, a too-new file and an
    // unreadable file give 0. Names sort without case, so Alpha comes before bad.
    const QList<UserMenuEntry> entries = listReportDefinitions(dir.path());
    const QList<UserMenuEntry> expected = {{"Alpha", 0, 1}, {"bad", 0, 0}, {"beta", 0, 1},
                                           {"gamma", 0, 0}, {"mid", 0, 0}, {"zeta", 0, 2}};
    EXPECT_EQ(entries, expected);
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(listReportDefinitions(dir.filePath("missing")).isEmpty());
}

TEST_F(ToolMenuFiles, rootAndVersionChecks)
{
    write("a.cmd", command("2.5", 1, 0));
    write("b.cmd", "<VUZED VUZED-VERSION=\"x\"/>");
    write("c.cmd", "<VUZED VUZED-VERSION=\"2\"/>");
    write("d.cmd", "<OTHER/>");
    // With a maximum of 2, the fractional 2.5 and the non-numeric x both count as too new, and
    // exactly 2 is accepted.
    EXPECT_EQ(readVuzedFile(dir.filePath("a.cmd"), 2, nullptr), VuzedStatus::TooNew);
    EXPECT_EQ(readVuzedFile(dir.filePath("b.cmd"), 2, nullptr), VuzedStatus::TooNew);
    EXPECT_EQ(readVuzedFile(dir.filePath("c.cmd"), 2, nullptr), VuzedStatus::Ok);
    // A root other than VUZED gives WrongRoot, and a file that cannot be opened gives Unreadable.
    EXPECT_EQ(readVuzedFile(dir.filePath("d.cmd"), 2, nullptr), VuzedStatus::WrongRoot);
    EXPECT_EQ(readVuzedFile(dir.filePath("none.cmd"), 2, nullptr), VuzedStatus::Unreadable);

    // A file of an older installation: CP932 bytes, no declaration.
    QFile old(dir.filePath("e.cmd"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("<VUZED VUZED-VERSION=\"1\"><USERCMD SQL=\"\x93\xfa\x96\x7b\"/></VUZED>");
    old.close();
    QDomElement root;
    // The root element is handed back only through the out parameter; the calls above pass nullptr
    // because they need only the status.
    ASSERT_EQ(readVuzedFile(dir.filePath("e.cmd"), 2, &root), VuzedStatus::Ok);
    EXPECT_EQ(root.firstChildElement("USERCMD").attribute("SQL"), QString::fromUtf8("日本"));
}

// ---- enabling table -----------------------------------------------------------------

TEST(ActionRules, connectionVersionAndEditorRules)
{
    // The empty context has no connection, no current connection and no editor.
    ActionContext none;
    // ActionState is compared as a pair whose first member is enabled. In this context the second
    // is false only for CurrentShown.
    EXPECT_EQ(actionState(ActionRule::Connection, none), (ActionState{false, true}));
    EXPECT_EQ(actionState(ActionRule::CurrentShown, none), (ActionState{false, false}));
    EXPECT_EQ(actionState(ActionRule::Version80000, none), (ActionState{false, true}));
    EXPECT_EQ(actionState(ActionRule::Always, none), (ActionState{true, true}));

    ActionContext listed; // connections, none selected: version not known, buttons on
    listed.anyConnection = true;
    EXPECT_TRUE(actionState(ActionRule::Version80100, listed).enabled);
    EXPECT_FALSE(actionState(ActionRule::Current, listed).enabled);

    ActionContext v8 = listed;
    v8.currentConnection = true;
    // 80000 meets the Version80000 threshold exactly but not Version80100, and 73400 falls below
    // both.
    v8.serverVersion = 80000;
    EXPECT_TRUE(actionState(ActionRule::Version80000, v8).enabled);
    EXPECT_FALSE(actionState(ActionRule::Version80100, v8).enabled);
    // With a current connection, CurrentShown turns both flags on.
    EXPECT_EQ(actionState(ActionRule::CurrentShown, v8), (ActionState{true, true}));
    v8.serverVersion = 73400;
    EXPECT_FALSE(actionState(ActionRule::Version80000, v8).enabled);

    ActionContext editor;
    editor.editorFocused = true;
    EXPECT_TRUE(actionState(ActionRule::EditorFocused, editor).enabled);
    EXPECT_FALSE(actionState(ActionRule::EditorSelection, editor).enabled);
    // MacroReady needs a recorded macro as well as editor focus, and EditorSelection needs a
    // selection.
    EXPECT_FALSE(actionState(ActionRule::MacroReady, editor).enabled);
    editor.macroRecorded = true;
    editor.editorSelection = true;
    EXPECT_TRUE(actionState(ActionRule::MacroReady, editor).enabled);
    EXPECT_TRUE(actionState(ActionRule::EditorSelection, editor).enabled);
}

TEST(ActionTable, everyActionHasAShortAndLongHintAndUniqueName)
{
    QSet<QString> names;
    int newObjects = 0;
    for (const MainActionInfo &info : mainActionTable()) {
        const QString hint = QString::fromUtf8(info.hint);
        // Exactly one '|' splits a hint into its short and long parts.
        EXPECT_EQ(hint.count(u'|'), 1) << info.name;
        EXPECT_FALSE(names.contains(info.name)) << info.name;
        names.insert(info.name);
        if (info.typeCode) {
            // The new-object actions carry type codes that run on from 45 in table order, so the
            // 21 of them span 45 to 65.
            EXPECT_EQ(info.typeCode, 45 + newObjects) << info.name;
            ++newObjects;
        }
    }
    EXPECT_EQ(newObjects, 21);
}
