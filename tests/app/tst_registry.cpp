// The registry store: names without regard to case, typed reads, persistence through
// the INI file, atomic and reported writes, damaged files.
#include "settingssandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// An empty array stands for a file that cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate matters when a shorter damaged copy replaces a longer file; a failed ASSERT here only
// leaves this helper, and the calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

using RegistryTest = SettingsSandbox;

// Both writes reach one value under either spelling: the later number, 2, wins, but the name keeps
// the first spelling, TreeSORT. The inner block ends this Registry before restart(), so the values
// are read back from the file.
TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\Browser"), true));
        reg.writeInteger(QStringLiteral("TreeSORT"), 1);
        reg.writeInteger(QStringLiteral("treesort"), 2); // same value, other spelling
        reg.writeString(QStringLiteral("Name"), QStringLiteral("x"));
    }
    restart();
    Registry reg;
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\SOFTWARE\\corvane\\ru8z\\BROWSER")));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\software\\CORVANE\\Ru8z\\browser"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("TreeSort"), -1), 2);
    // The names were written TreeSORT first and Name second, but the expected list is sorted by
    // name, not by the order of writing.
    EXPECT_EQ(reg.valueNames(), QStringList({QStringLiteral("Name"), QStringLiteral("TreeSORT")}));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane"), false));
    // A child key is listed in the spelling it was created with, whatever case the lookup used.
    EXPECT_EQ(reg.keyNames(), QStringList{QStringLiteral("RU8Z")});
}

TEST_F(RegistryTest, RelativePathsOpenBelowTheCurrentKey)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B"), true));
    // A path with no leading backslash is taken relative to the open key, so \A\B plus C gives
    // \A\B\C.
    ASSERT_TRUE(reg.openKey(QStringLiteral("C"), true));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("\\A\\B\\C"));
    EXPECT_FALSE(reg.openKey(QStringLiteral("Missing"), false));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("\\A\\B\\C")); // a failed open keeps the key
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\a\\b\\c")));
}

// Each read has to return its default when the stored value has another type, is empty or is
// missing; the loop checks this first in memory and then after a restart.
TEST_F(RegistryTest, TypedReadsFallBackToTheirDefaults)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\T"), true));
    reg.writeString(QStringLiteral("Text"), QStringLiteral("abc"));
    reg.writeString(QStringLiteral("Digits"), QStringLiteral("12"));
    reg.writeString(QStringLiteral("Empty"), QString());
    reg.writeBinary(QStringLiteral("Bytes"), QByteArray("\x01\x02", 2));
    reg.writeInteger(QStringLiteral("Int"), 7);
    // This bit pattern is a negative int, so the check below casts the result back to quint32 to
    // confirm that all 32 bits survive the file.
    reg.writeInteger(QStringLiteral("Colour"), int(0x80000008u));
    // Flushing here puts the values in the file before the second pass restarts and reads it.
    reg.flush();
    for (bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "after reading the file" : "in memory");
        if (reloaded) {
            restart();
            ASSERT_TRUE(reg.openKey(QStringLiteral("\\T"), false));
        }
        EXPECT_EQ(reg.readInteger(QStringLiteral("Missing"), 5), 5);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Text"), 5), 5);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Bytes"), 5), 5);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Empty"), 5), 5);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Int"), 5), 7);
        EXPECT_EQ(quint32(reg.readInteger(QStringLiteral("Colour"), 0)), 0x80000008u);
        // Text gives back whichever default is passed, so it is read as no boolean at all, while
        // the integer 7 reads as true.
        EXPECT_TRUE(reg.readBool(QStringLiteral("Text"), true));
        EXPECT_FALSE(reg.readBool(QStringLiteral("Text"), false));
        EXPECT_TRUE(reg.readBool(QStringLiteral("Int"), false));
        EXPECT_EQ(reg.readString(QStringLiteral("Missing"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(reg.readString(QStringLiteral("Empty"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(reg.readString(QStringLiteral("Bytes"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(reg.readString(QStringLiteral("Digits"), QStringLiteral("d")),
                  QStringLiteral("12"));
        EXPECT_EQ(reg.readBinary(QStringLiteral("Bytes")), QByteArray("\x01\x02", 2));
        EXPECT_TRUE(reg.readBinary(QStringLiteral("Text")).isEmpty());
    }
}

TEST_F(RegistryTest, AwkwardNamesAndEmptyKeysSurviveTheFile)
{
    // Each name holds a character or word with a meaning in INI syntax or in key paths: ':', '/',
    // '\\', '%', ';', '=', '#', brackets, leading spaces, non-ASCII letters, General. The key path
    // itself holds '@', ':' and '/'.
    const QStringList names = {
        QStringLiteral("host:1521/ORCL"), QStringLiteral("a\\b"),
        QStringLiteral("100%"),           QStringLiteral("%25"),
        QStringLiteral("%key"),           QStringLiteral("%empty"),
        QStringLiteral(" lead; x=y #"),   QStringLiteral("日本語"),
        QStringLiteral("General"),        QStringLiteral("[sec]"),
    };
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\K\\scott@host:1521/ORCL"), true));
        for (const QString &n : names)
            reg.writeString(n, QStringLiteral("v ") + n);
        reg.writeString(QString(), QStringLiteral("default value"));
        // A key with no values must still exist after the restart.
        reg.createKey(QStringLiteral("\\K\\Empty"));
    }
    restart();
    Registry reg;
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\K\\Empty")));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\K\\SCOTT@HOST:1521/orcl"), false));
    for (const QString &n : names)
        EXPECT_EQ(reg.readString(n), QStringLiteral("v ") + n) << qPrintable(n);
    EXPECT_EQ(reg.readString(QString()), QStringLiteral("default value"));
    // Ten names plus the unnamed default value give eleven.
    EXPECT_EQ(reg.valueNames().size(), names.size() + 1);
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubkeysAndDeleteValueOnlyTheValue)
{
    Registry reg;
    // Opening with creation builds every missing key along the path, down to Deep.
    reg.openKey(QStringLiteral("\\R\\GUI\\MAIN\\Deep"), true);
    reg.writeInteger(QStringLiteral("Left"), 1);
    reg.openKey(QStringLiteral("\\R"), false);
    reg.writeInteger(QStringLiteral("Keep"), 1);
    reg.writeInteger(QStringLiteral("Drop"), 1);
    // Deleting matches without case, so DROP removes Drop, and the second delete finds nothing.
    EXPECT_TRUE(reg.deleteValue(QStringLiteral("DROP")));
    EXPECT_FALSE(reg.deleteValue(QStringLiteral("Drop")));
    // A relative name deletes GUI below \R together with MAIN and Deep; deleting it again by full
    // path then fails.
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("gui")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\R\\GUI\\MAIN")));
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\R\\GUI")));
    EXPECT_EQ(reg.valueNames(), QStringList{QStringLiteral("Keep")});
}

// The file appears only once the Registry object is gone, with owner-only permissions, no pending
// changes and no message.
TEST_F(RegistryTest, FileIsWrittenOnceForTheOwnerOnly)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\S"), true);
        reg.writeString(QStringLiteral("Pass"), QStringLiteral("x"));
        EXPECT_FALSE(QFileInfo::exists(iniPath())); // nothing before the cursor is done
    }
    ASSERT_TRUE(QFileInfo::exists(iniPath()));
    struct stat st
    {
    };
    // st is zero-initialised above, so its mode is never read unset if stat fails and the ASSERT
    // stops the test.
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(Registry::hasPendingChanges());
    EXPECT_TRUE(messages.empty());
}

// The folder cannot be created because a plain file sits at its path, so flush fails. The expected
// result is one error message, changes still pending and the blocking file untouched.
TEST_F(RegistryTest, WriteFailureIsReportedAndChangesStayPending)
{
    // The file's folder cannot be created: its parent is a plain file.
    const QString blocker = dirPath() + QStringLiteral("/blocker");
    writeAll(blocker, "x");
    // The file path is moved below the blocking file for this test only.
    Registry::setFilePath(blocker + QStringLiteral("/vexilo.ini"));
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\S"), true);
        reg.writeInteger(QStringLiteral("A"), 1);
        EXPECT_FALSE(reg.flush());
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, SettingsMsgError);
    EXPECT_TRUE(
        messages[0].first.startsWith(QStringLiteral("設定ファイルを保存できませんでした。")));
    EXPECT_TRUE(Registry::hasPendingChanges());
    EXPECT_EQ(readAll(blocker), QByteArray("x"));
}

TEST_F(RegistryTest, ReadOnlyFolderKeepsThePreviousFileIntact)
{
    // Root ignores folder permissions, so the write would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\S"), true);
        reg.writeInteger(QStringLiteral("A"), 1);
    }
    const QByteArray before = readAll(iniPath());
    ::chmod(QFile::encodeName(dirPath()).constData(), 0500);
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\S"), true);
        reg.writeInteger(QStringLiteral("A"), 2);
        EXPECT_FALSE(reg.flush());
    }
    ::chmod(QFile::encodeName(dirPath()).constData(), 0700);
    EXPECT_EQ(messages.size(), 1u);
    // The old file's bytes must be unchanged after the failed save.
    EXPECT_EQ(readAll(iniPath()), before);
}

// name becomes the suffix of each instantiated test, and damage turns the bytes of a good file
// into a damaged copy.
struct DamageCase
{
    const char *name;
    QByteArray (*damage)(const QByteArray &good);
};

class RegistryDamageTest : public SettingsSandbox, public ::testing::WithParamInterface<DamageCase>
{
};

// After damage, loading gives the default PLAN_TABLE, not MY_PLAN, with exactly one warning naming
// the aside path. The next save must leave the damaged bytes there and add no message, and a
// reload of the new file must stay silent.
TEST_P(RegistryDamageTest, DamagedFileStartsEmptyTellsOnceAndIsKeptAside)
{
    Settings good(paths);
    good.PlanTable = QStringLiteral("MY_PLAN");
    ASSERT_TRUE(good.save());
    const QByteArray damaged = GetParam().damage(readAll(iniPath()));
    writeAll(iniPath(), damaged);

    restart();
    Settings s(paths);
    s.load();
    EXPECT_EQ(s.PlanTable, QStringLiteral("PLAN_TABLE"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, SettingsMsgWarning);
    EXPECT_TRUE(messages[0].first.startsWith(QStringLiteral("設定ファイルが壊れているため")));
    const QString aside = Registry::setAsidePath();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(messages[0].first.contains(aside));

    ASSERT_TRUE(s.save());
    EXPECT_EQ(readAll(aside), damaged);
    EXPECT_EQ(messages.size(), 1u);
    restart();
    Settings again(paths);
    again.load();
    EXPECT_EQ(messages.size(), 1u); // the fresh file reads cleanly
}

INSTANTIATE_TEST_SUITE_P(
    Damage, RegistryDamageTest,
    ::testing::Values(
        DamageCase{"BinaryGarbage",
                   [](const QByteArray &) {
                       // A fixed seed of 7 makes the garbage the same on every run.
                       QByteArray b(4096, '\0');
                       QRandomGenerator gen(7);
                       for (char &c : b)
                           c = char(gen.bounded(256));
                       return b;
                   }},
        DamageCase{"Truncated", [](const QByteArray &good) { return good.left(good.size() / 2); }},
        DamageCase{"AlteredValue",
                   [](const QByteArray &good) {
                       QByteArray b = good;
                       return b.replace("MY_PLAN", "MY_PLAX");
                   }},
        DamageCase{"InvalidUtf8", [](const QByteArray &good) { return good + "\xff\xfe\n"; }}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// The expected result is an empty store and one message, with the folder moved aside; a later
// flush then writes a real file in its place.
TEST_F(RegistryTest, UnreadableFileStartsEmptyAndIsKeptAside)
{
    // A folder where the file should be cannot be read as one, even by root.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    restart();
    Registry reg;
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\Software")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].first.startsWith(QStringLiteral("設定ファイルを読み込めないため")));
    EXPECT_TRUE(QFileInfo(Registry::setAsidePath()).isDir());
    reg.openKey(QStringLiteral("\\S"), true);
    reg.writeInteger(QStringLiteral("A"), 1);
    EXPECT_TRUE(reg.flush());
    EXPECT_TRUE(QFileInfo(iniPath()).isFile());
}

TEST_F(RegistryTest, HandWrittenFileWithoutChecksumIsAccepted)
{
    // A backslash in a key name below the Software section gives the nested path that Settings
    // reads TreeSort and FontGrid from.
    writeAll(iniPath(),
             "[Software]\nCorvane\\RU8Z\\TreeSort=1\nCorvane\\RU8Z\\FontGrid=Noto Sans\n");
    restart();
    Settings s(paths);
    s.load();
    EXPECT_EQ(s.TreeSort, 1);
    EXPECT_EQ(s.FontGrid, QStringLiteral("Noto Sans"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(RegistryTest, EnvironmentNamesTheDefaultFile)
{
    // The previous value is saved so it can be put back when the test ends; it is restored only if
    // it was not empty.
    const QByteArray old = qgetenv("VEXILO_CONFIG_FILE");
    qputenv("VEXILO_CONFIG_FILE", "/somewhere/else.ini");
    EXPECT_EQ(Registry::defaultFilePath(), QStringLiteral("/somewhere/else.ini"));
    qunsetenv("VEXILO_CONFIG_FILE");
    // With the variable unset, the path falls back to one ending in Vexilo/vexilo.ini.
    EXPECT_TRUE(Registry::defaultFilePath().endsWith(QStringLiteral("/Vexilo/vexilo.ini")));
    if (!old.isEmpty())
        qputenv("VEXILO_CONFIG_FILE", old);
}
