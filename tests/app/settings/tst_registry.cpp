// The registry store: names without regard to case, typed reads, persistence through
// the INI file, atomic and reported writes, damaged files, two copies on one file.
#include "settingssandbox.h"

#include "core/logonstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <array>
#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A file that cannot be opened reads as empty, so tests compare bytes without a separate existence
// check.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT in a void helper returns only from the helper. The test goes on, and its own checks
    // then fail.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

using RegistryTest = testkit::SettingsSandbox;

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    {
        // The scope ends this Registry before the restart. The file is written when the last
        // Registry goes away.
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\Browser"), true));
        reg.writeInteger(QStringLiteral("TreeSORT"), 1);
        // A name that differs only in case is the same value. The value becomes 2, but the name
        // keeps its first spelling, "TreeSORT".
        reg.writeInteger(QStringLiteral("treesort"), 2); // same value, other spelling
        reg.writeString(QStringLiteral("Name"), QStringLiteral("x"));
    }
    restart();
    Registry reg;
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\SOFTWARE\\corvane\\ru8z\\BROWSER")));
    // The second argument false only opens an existing key. true, as used when writing, creates
    // the missing keys along the path.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\software\\CORVANE\\Ru8z\\browser"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("TreeSort"), -1), 2);
    EXPECT_EQ(reg.valueNames(), QStringList({QStringLiteral("Name"), QStringLiteral("TreeSORT")}));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane"), false));
    // Child keys are listed with the spelling they were created with, whatever case the open used.
    EXPECT_EQ(reg.keyNames(), QStringList{QStringLiteral("RU8Z")});
}

TEST_F(RegistryTest, RelativePathsOpenBelowTheCurrentKey)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B"), true));
    // A path without a leading backslash is taken below the current key: "\A\B" plus "C" gives
    // "\A\B\C".
    ASSERT_TRUE(reg.openKey(QStringLiteral("C"), true));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("\\A\\B\\C"));
    EXPECT_FALSE(reg.openKey(QStringLiteral("Missing"), false));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("\\A\\B\\C")); // a failed open keeps the key
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\a\\b\\c")));
}

TEST_F(RegistryTest, TypedReadsFallBackToTheirDefaults)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\T"), true));
    reg.writeString(QStringLiteral("Text"), QStringLiteral("abc"));
    reg.writeString(QStringLiteral("Digits"), QStringLiteral("12"));
    reg.writeString(QStringLiteral("Empty"), QString());
    reg.writeBinary(QStringLiteral("Bytes"), QByteArray("\x01\x02", 2));
    reg.writeInteger(QStringLiteral("Int"), 7);
    // The value is written from an unsigned bit pattern and read back through quint32, so all 32
    // bits must survive, including the top bit.
    reg.writeInteger(QStringLiteral("Colour"), int(0x80000008u));
    // Flushed so that the reloaded pass reads these values from the file rather than from memory.
    reg.flush();
    // The same checks run in memory and after reloading, so the file must keep each value's type
    // apart: integer, string or bytes.
    for (bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "after reading the file" : "in memory");
        if (reloaded) {
            restart();
            ASSERT_TRUE(reg.openKey(QStringLiteral("\\T"), false));
        }
        EXPECT_EQ(reg.readInteger(QStringLiteral("Missing"), 5), 5);
        // readInteger returns the default for a value that is missing, a non-numeric string, bytes
        // or an empty string. Only a stored integer is returned.
        EXPECT_EQ(reg.readInteger(QStringLiteral("Text"), 5), 5);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Bytes"), 5), 5);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Empty"), 5), 5);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Int"), 5), 7);
        EXPECT_EQ(quint32(reg.readInteger(QStringLiteral("Colour"), 0)), 0x80000008u);
        // readBool on a string gives back whatever default it is passed. The integer 7 reads as
        // true.
        EXPECT_TRUE(reg.readBool(QStringLiteral("Text"), true));
        EXPECT_FALSE(reg.readBool(QStringLiteral("Text"), false));
        EXPECT_TRUE(reg.readBool(QStringLiteral("Int"), false));
        EXPECT_EQ(reg.readString(QStringLiteral("Missing"), QStringLiteral("d")),
                  QStringLiteral("d"));
        // A stored empty string reads as the default too, so readString cannot tell it from a
        // missing value.
        EXPECT_EQ(reg.readString(QStringLiteral("Empty"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(reg.readString(QStringLiteral("Bytes"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_EQ(reg.readString(QStringLiteral("Digits"), QStringLiteral("d")),
                  QStringLiteral("12"));
        EXPECT_EQ(reg.readBinary(QStringLiteral("Bytes")), QByteArray("\x01\x02", 2));
        // readBinary of a string value is empty, not the string's bytes.
        EXPECT_TRUE(reg.readBinary(QStringLiteral("Text")).isEmpty());
    }
}

TEST_F(RegistryTest, AwkwardNamesAndEmptyKeysSurviveTheFile)
{
    // Names with path separators, percent signs, characters that mean something in INI syntax,
    // non-ASCII text, a section-like "[sec]" and "General" must all come back unchanged after a
    // file round trip.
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
        // The empty name is the key's default value. It is counted in valueNames, which makes the
        // expected count the ten names plus one.
        reg.writeString(QString(), QStringLiteral("default value"));
        // A key with no values must still exist after the file is reread.
        reg.createKey(QStringLiteral("\\K\\Empty"));
    }
    restart();
    Registry reg;
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\K\\Empty")));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\K\\SCOTT@HOST:1521/orcl"), false));
    for (const QString &n : names)
        EXPECT_EQ(reg.readString(n), QStringLiteral("v ") + n) << qPrintable(n);
    EXPECT_EQ(reg.readString(QString()), QStringLiteral("default value"));
    EXPECT_EQ(reg.valueNames().size(), names.size() + 1);
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubkeysAndDeleteValueOnlyTheValue)
{
    Registry reg;
    // Return values are not checked here. The test's checks start at the deletes.
    reg.openKey(QStringLiteral("\\R\\GUI\\MAIN\\Deep"), true);
    reg.writeInteger(QStringLiteral("Left"), 1);
    reg.openKey(QStringLiteral("\\R"), false);
    reg.writeInteger(QStringLiteral("Keep"), 1);
    reg.writeInteger(QStringLiteral("Drop"), 1);
    // Value names match without case, so "DROP" removes "Drop", and a second delete returns false.
    EXPECT_TRUE(reg.deleteValue(QStringLiteral("DROP")));
    EXPECT_FALSE(reg.deleteValue(QStringLiteral("Drop")));
    // A relative name is taken below \R. Removing "gui" takes GUI, MAIN and Deep with it, and
    // deleting it again through an absolute path returns false.
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("gui")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\R\\GUI\\MAIN")));
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\R\\GUI")));
    EXPECT_EQ(reg.valueNames(), QStringList{QStringLiteral("Keep")});
}

TEST_F(RegistryTest, FileIsWrittenOnceForTheOwnerOnly)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\S"), true);
        reg.writeString(QStringLiteral("Pass"), QStringLiteral("x"));
        // While this Registry is alive nothing is on disk. The file appears only once it is
        // destroyed.
        EXPECT_FALSE(QFileInfo::exists(iniPath())); // nothing before the cursor is done
    }
    ASSERT_TRUE(QFileInfo::exists(iniPath()));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    // Only the owner's read and write permission bits may be set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(Registry::hasPendingChanges());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RegistryTest, WriteFailureIsReportedAndChangesStayPending)
{
    // The file's folder cannot be created: its parent is a plain file.
    const QString blocker = dirPath() + QStringLiteral("/blocker");
    // A regular file where the folder should be makes every attempt to create the folder, and so
    // the settings file, fail.
    writeAll(blocker, "x");
    Registry::setFilePath(blocker + QStringLiteral("/vexilo.ini"));
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\S"), true);
        reg.writeInteger(QStringLiteral("A"), 1);
        // The failed flush gives one error message and keeps the changes pending. The blocking
        // file keeps its single byte.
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
    // The root user ignores directory permissions, so the write would succeed and the test would
    // prove nothing.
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
    EXPECT_EQ(readAll(iniPath()), before);
}

struct DamageCase
{
    // Used as the suffix of the generated test name.
    const char *name;
    // Turns the bytes of a good file into a damaged version of them.
    QByteArray (*damage)(const QByteArray &good);
};

class RegistryDamageTest : public testkit::SettingsSandbox,
                           public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(RegistryDamageTest, DamagedFileStartsEmptyTellsOnceAndIsKeptAside)
{
    // A non-default plan table shows whether any value survived loading the damaged file.
    Settings good(paths);
    good.PlanTable = QStringLiteral("MY_PLAN");
    ASSERT_TRUE(good.save());
    const QByteArray damaged = GetParam().damage(readAll(iniPath()));
    writeAll(iniPath(), damaged);

    restart();
    Settings s(paths);
    s.load();
    // Loading the damaged file starts from defaults, so the plan table falls back to "PLAN_TABLE".
    EXPECT_EQ(s.PlanTable, QStringLiteral("PLAN_TABLE"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, SettingsMsgWarning);
    EXPECT_TRUE(messages[0].first.startsWith(QStringLiteral("設定ファイルが壊れているため")));
    // The aside path is already known after loading and is named in the warning. After saving,
    // that file holds exactly the damaged bytes.
    const QString aside = Registry::setAsidePath();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(messages[0].first.contains(aside));

    ASSERT_TRUE(s.save());
    EXPECT_EQ(readAll(aside), damaged);
    EXPECT_EQ(messages.size(), 1u);
    restart();
    Settings again(paths);
    again.load();
    // The newly saved file loads without another message, so the warning count stays at one.
    EXPECT_EQ(messages.size(), 1u); // the fresh file reads cleanly
}

INSTANTIATE_TEST_SUITE_P(
    Damage, RegistryDamageTest,
    ::testing::Values(
        DamageCase{"BinaryGarbage",
                   [](const QByteArray &) {
                       // 4096 pseudo-random bytes from a fixed seed, so the garbage is the same on
                       // every run.
                       QByteArray b(4096, '\0');
                       QRandomGenerator gen(7);
                       for (char &c : b)
                           c = char(gen.bounded(256));
                       return b;
                   }},
        DamageCase{"NulByte", [](const QByteArray &good) { return good + QByteArray("\0\n", 2); }},
        DamageCase{"InvalidUtf8", [](const QByteArray &good) { return good + "\xff\xfe\n"; }}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// A file that parses is the user's: edited by hand, cut short or carrying the checksum
// of an older version, it keeps the values it holds and stays where it is.
TEST_F(RegistryTest, EditedFileKeepsItsValues)
{
    // Unlike the damage cases, each edit here leaves a file that parses. Its values must load with
    // no warning and nothing set aside.
    const struct
    {
        const char *name;
        QByteArray (*edit)(const QByteArray &good);
        const char *planTable;
        int treeSort;
    } cases[] = {
        {"value changed in an editor",
         [](const QByteArray &good) {
             QByteArray b = good;
             return b.replace("MY_PLAN", "MY_PLAX");
         },
         "MY_PLAX", 1},
        {"cut after the plan table line",
         [](const QByteArray &good) {
             // Keeps everything up to and including the newline after the "PlanTable=" line.
             // TreeSort may fall after the cut, so its case uses −1 to skip that check.
             const qsizetype end = good.indexOf('\n', good.indexOf("PlanTable="));
             return good.left(end + 1);
         },
         "MY_PLAN", -1},
        {"stale checksum of an older version",
         [](const QByteArray &good) {
             // Prepends a checksum entry that does not match the content. The values still load,
             // and the entry must not be left as a value named "%checksum" at the root.
             return QByteArray("[General]\n%25checksum=0123456789abcdef\n\n") + good;
         },
         "MY_PLAN", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's message list spans the whole loop, so it is cleared for each case to keep
        // the count per case.
        messages.clear();
        QFile::remove(iniPath());
        restart();
        Settings good(paths);
        good.PlanTable = QStringLiteral("MY_PLAN");
        good.TreeSort = 1;
        ASSERT_TRUE(good.save());
        const QByteArray edited = c.edit(readAll(iniPath()));
        writeAll(iniPath(), edited);

        restart();
        Settings s(paths);
        s.load();
        EXPECT_EQ(s.PlanTable, QString::fromLatin1(c.planTable));
        if (c.treeSort >= 0)
            EXPECT_EQ(s.TreeSort, c.treeSort);
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(Registry::setAsidePath().isEmpty());
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\"), false));
        EXPECT_FALSE(reg.valueNames().contains(QStringLiteral("%checksum")));
    }
}

TEST_F(RegistryTest, UnreadableFileStartsEmptyAndIsKeptAside)
{
    // A folder where the file should be cannot be read as one, even by root.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    restart();
    Registry reg;
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\Software")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].first.startsWith(QStringLiteral("設定ファイルを読み込めないため")));
    // The folder itself is moved aside, which frees the path so the next flush creates a regular
    // file there.
    EXPECT_TRUE(QFileInfo(Registry::setAsidePath()).isDir());
    reg.openKey(QStringLiteral("\\S"), true);
    reg.writeInteger(QStringLiteral("A"), 1);
    EXPECT_TRUE(reg.flush());
    EXPECT_TRUE(QFileInfo(iniPath()).isFile());
}

TEST_F(RegistryTest, HandWrittenFileWithoutChecksumIsAccepted)
{
    // INI text written by hand, with subkeys as backslash-separated names under a section and no
    // checksum line at all.
    writeAll(iniPath(),
             "[Software]\nCorvane\\RU8Z\\TreeSort=1\nCorvane\\RU8Z\\FontGrid=Noto Sans\n");
    restart();
    Settings s(paths);
    s.load();
    EXPECT_EQ(s.TreeSort, 1);
    EXPECT_EQ(s.FontGrid, QStringLiteral("Noto Sans"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(RegistryTest, FileDamagedWhileRunningIsKeptAsideAtTheNextSave)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\S"), true);
        reg.writeInteger(QStringLiteral("A"), 1);
    }
    // The file is damaged behind the back of a store that has already read it. In-memory values
    // stay readable until the next save.
    const QByteArray damaged("\0\x01garbage", 9);
    writeAll(iniPath(), damaged);
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\S"), false));
        EXPECT_EQ(reg.readInteger(QStringLiteral("A"), 0), 1); // this copy still has it
        reg.writeInteger(QStringLiteral("B"), 2);
        // The save succeeds, warns once, and keeps the damaged bytes aside before writing the
        // current values. After a restart both A and B are in the file.
        EXPECT_TRUE(reg.flush());
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].first.startsWith(
        QStringLiteral("設定ファイルが壊れているため、現在の設定で保存し直します。")));
    const QString aside = Registry::setAsidePath();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(readAll(aside), damaged);
    restart();
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\S"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("A"), 0), 1);
    EXPECT_EQ(reg.readInteger(QStringLiteral("B"), 0), 2);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(RegistryTest, LockLeftByACrashedCopyDoesNotBlockSaving)
{
    // A process id that no process has: the copy that held the lock is gone.
    const qint64 gone = 4194303;
    // Signal 0 only tests whether the process exists. Any result other than "no such process"
    // skips the test, because the lock's owner might be alive.
    if (::kill(pid_t(gone), 0) == 0 || errno != ESRCH)
        GTEST_SKIP() << "process " << gone << " exists";
    const QString lock = iniPath() + QStringLiteral(".lock");
    // A lock file naming that process, with this machine's host name. A lock whose owner is gone
    // must not block the save, and must be removed by it.
    writeAll(lock,
             QByteArray::number(gone) + "\nvexilo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    Registry reg;
    reg.openKey(QStringLiteral("\\S"), true);
    reg.writeInteger(QStringLiteral("A"), 1);
    EXPECT_TRUE(reg.flush());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFileInfo::exists(lock));
    restart();
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\S"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("A"), 0), 1);
}

TEST_F(RegistryTest, EnvironmentNamesTheDefaultFile)
{
    const QByteArray old = qgetenv("VEXILO_CONFIG_FILE");
    qputenv("VEXILO_CONFIG_FILE", "/somewhere/else.ini");
    EXPECT_EQ(Registry::defaultFilePath(), QStringLiteral("/somewhere/else.ini"));
    qunsetenv("VEXILO_CONFIG_FILE");
    EXPECT_TRUE(Registry::defaultFilePath().endsWith(QStringLiteral("/Vexilo/vexilo.ini")));
    // Puts the earlier value back. If it was empty the variable stays unset.
    if (!old.isEmpty())
        qputenv("VEXILO_CONFIG_FILE", old);
}

// ---------------------------------------------------------------------------------------
// Two running copies on one file: each is a RegistryStore of its own.

namespace {
struct MergeStep
{
    // Selects the store a step acts on: 0 for the first copy, 1 for the second.
    int copy; // 0 or 1
    // Runs against a Registry of the selected copy, in the order the steps are listed.
    std::function<void(Registry &)> act;
};

// A value as the store holds it, or "-" for a missing value, "--" for a missing key.
struct MergeExpect
{
    const char *key;
    const char *name;
    const char *value;
};

MergeStep set(int copy, const char *key, const char *name, const char *value)
{
    // ASSERT inside the lambda returns only from the lambda, so a failed open skips the write
    // without stopping the other steps.
    return {copy, [=](Registry &r) {
                ASSERT_TRUE(r.openKey(QString::fromLatin1(key), true));
                r.writeString(QString::fromLatin1(name), QString::fromLatin1(value));
            }};
}

MergeStep removeKey(int copy, const char *key)
{
    // Uses absolute paths, so the key deleted does not depend on which key the Registry currently
    // has open.
    return {copy, [=](Registry &r) { EXPECT_TRUE(r.deleteKey(QString::fromLatin1(key))); }};
}

MergeStep removeValue(int copy, const char *key, const char *name)
{
    return {copy, [=](Registry &r) {
                ASSERT_TRUE(r.openKey(QString::fromLatin1(key), false));
                EXPECT_TRUE(r.deleteValue(QString::fromLatin1(name)));
            }};
}

MergeStep save(int copy)
{
    // Writes this copy's changes now, so the order of save steps decides which copy writes first.
    return {copy, [](Registry &r) { EXPECT_TRUE(r.flush()); }};
}

// "(empty)" stands in for a stored empty string, because readString returns the default for one.
QString seen(Registry &r, const MergeExpect &e)
{
    if (!r.openKey(QString::fromLatin1(e.key), false))
        return QStringLiteral("--");
    return r.valueExists(QString::fromLatin1(e.name))
               ? r.readString(QString::fromLatin1(e.name), QStringLiteral("(empty)"))
               : QStringLiteral("-");
}
} // namespace

class TwoCopies : public testkit::SettingsSandbox
{
protected:
    // Seeds the file through a store of its own and flushes, so both copies in every test read the
    // same seven values: two connections, a project subtree with a subkey, and a window placement.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        RegistryStore seed(iniPath());
        Registry reg(seed);
        const std::vector<std::array<const char *, 3>> values = {
            {"\\DATABASE\\DB0", "UserID", "SCOTT"},
            {"\\DATABASE\\DB0", "Database", "DEMO"},
            {"\\DATABASE\\DB1", "UserID", "HR"},
            {"\\DATABASE\\DB1", "Database", "DEMO"},
            {"\\PROJECT\\DEMO\\APP", "Schema", "SCOTT"},
            {"\\PROJECT\\DEMO\\APP\\Sub", "X", "1"},
            {"\\GUI\\TfrmSQL", "Left", "10"},
        };
        for (const auto &[key, name, value] : values) {
            ASSERT_TRUE(reg.openKey(QString::fromLatin1(key), true));
            reg.writeString(QString::fromLatin1(name), QString::fromLatin1(value));
        }
        ASSERT_TRUE(reg.flush());
    }
};

TEST_F(TwoCopies, EachKeepsWhatTheOtherNeverTouched)
{
    // The cases pin down the merge. Each save writes only what that copy changed, and deletions by
    // one copy survive the other's save. A key deleted by one copy but changed by the other before
    // the deletion was saved comes back whole. If the change was saved first, the deletion wins.
    // For the same value, the later save wins.
    const struct
    {
        const char *name;
        std::vector<MergeStep> steps;
        std::vector<MergeExpect> expect;
    } cases[] = {
        {"both add different connections",
         {set(0, "\\DATABASE\\DB2", "UserID", "A"), set(1, "\\DATABASE\\DB3", "UserID", "B"),
          save(0), save(1)},
         {{"\\DATABASE\\DB2", "UserID", "A"},
          {"\\DATABASE\\DB3", "UserID", "B"},
          {"\\DATABASE\\DB0", "UserID", "SCOTT"}}},
        {"one deletes what the other never touched",
         {removeKey(0, "\\DATABASE\\DB0"), save(0), set(1, "\\DATABASE\\DB1", "Mode", "1"),
          save(1)},
         {{"\\DATABASE\\DB0", "UserID", "--"},
          {"\\DATABASE\\DB1", "Mode", "1"},
          {"\\DATABASE\\DB1", "UserID", "HR"}}},
        {"a removed subtree stays removed",
         {removeKey(0, "\\PROJECT\\DEMO"), save(0), set(1, "\\GUI\\TfrmSQL", "Left", "20"),
          save(1)},
         {{"\\PROJECT\\DEMO\\APP\\Sub", "X", "--"},
          {"\\PROJECT\\DEMO", "Schema", "--"},
          {"\\GUI\\TfrmSQL", "Left", "20"}}},
        {"one deletes what the other changed later: the entry comes back whole",
         {set(1, "\\DATABASE\\DB0", "Database", "PROD"), removeKey(0, "\\DATABASE\\DB0"), save(0),
          save(1)},
         {{"\\DATABASE\\DB0", "Database", "PROD"}, {"\\DATABASE\\DB0", "UserID", "SCOTT"}}},
        {"one deletes what the other changed before: it stays removed",
         {set(1, "\\DATABASE\\DB0", "Database", "PROD"), save(1), removeKey(0, "\\DATABASE\\DB0"),
          save(0)},
         {{"\\DATABASE\\DB0", "Database", "--"}, {"\\DATABASE\\DB1", "UserID", "HR"}}},
        {"a deleted value stays deleted",
         {removeValue(0, "\\DATABASE\\DB1", "Database"), save(0),
          set(1, "\\DATABASE\\DB1", "Mode", "1"), save(1)},
         {{"\\DATABASE\\DB1", "Database", "-"},
          {"\\DATABASE\\DB1", "Mode", "1"},
          {"\\DATABASE\\DB1", "UserID", "HR"}}},
        {"placements of two windows",
         {set(0, "\\GUI\\TfrmSQL", "Left", "1"), set(1, "\\GUI\\TfrmTable", "Left", "2"), save(1),
          save(0)},
         {{"\\GUI\\TfrmSQL", "Left", "1"}, {"\\GUI\\TfrmTable", "Left", "2"}}},
        {"placement of one window: the later save wins",
         {set(0, "\\GUI\\TfrmSQL", "Left", "1"), set(1, "\\GUI\\TfrmSQL", "Left", "2"), save(0),
          save(1)},
         {{"\\GUI\\TfrmSQL", "Left", "2"}, {"\\DATABASE\\DB0", "UserID", "SCOTT"}}},
    };
    // Captured once, and written back before each case, so no case sees another case's saves.
    const QByteArray seeded = readAll(iniPath());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(iniPath(), seeded);
        // Two stores on the same file act as two running copies.
        RegistryStore a(iniPath()), b(iniPath());
        {
            // Both copies have read the file before either changes anything.
            Registry ra(a), rb(b);
            ASSERT_TRUE(ra.keyExists(QStringLiteral("\\DATABASE\\DB0")));
            ASSERT_TRUE(rb.keyExists(QStringLiteral("\\DATABASE\\DB0")));
            for (const MergeStep &step : c.steps)
                step.act(step.copy == 0 ? ra : rb);
        }
        // Destroying the Registries wrote everything, so neither store has anything left pending.
        EXPECT_FALSE(a.hasPendingChanges());
        EXPECT_FALSE(b.hasPendingChanges());
        // The file, and what each running copy sees of it without a restart.
        RegistryStore fresh(iniPath());
        for (RegistryStore *store : {&fresh, &a, &b}) {
            Registry reg(*store);
            for (const MergeExpect &e : c.expect)
                EXPECT_EQ(seen(reg, e), QString::fromLatin1(e.value))
                    << e.key << " " << e.name << (store == &fresh ? " in the file" : " in a copy");
        }
    }
    // No case may produce a warning or error message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(TwoCopies, ConnectionsStoredByBothCopiesAreBothKept)
{
    RegistryStore a(iniPath()), b(iniPath());
    // setCurrent picks the store that LogonStore and Settings use. Both copies list the entries
    // before either saves anything.
    RegistryStore::setCurrent(&a);
    const QList<LogonEntry> knownToA = LogonStore::entries();
    RegistryStore::setCurrent(&b);
    const QList<LogonEntry> knownToB = LogonStore::entries();

    RegistryStore::setCurrent(&a);
    // Each save returns the key it used. The second copy, which never saw DB0, still gets DB1, and
    // the first copy's next save gets DB2.
    EXPECT_EQ(LogonStore::save({"SYSTEM", "DEMO", "MANAGER", 0, {}}, knownToA), "DB0");
    RegistryStore::setCurrent(&b);
    EXPECT_EQ(LogonStore::save({"BLAKE", "DEMO", "PW", 0, {}}, knownToB), "DB1");
    RegistryStore::setCurrent(&a);
    EXPECT_EQ(LogonStore::save({"SCOTT", "DEMO", "TIGER", 0, {}}, knownToA), "DB2");
    RegistryStore::setCurrent(&b);
    // The second copy deletes DB0 even though only the first copy stored it. The file then lists
    // DB1 and DB2.
    LogonStore::remove("DB0");

    RegistryStore fresh(iniPath());
    RegistryStore::setCurrent(&fresh);
    QStringList users;
    for (const LogonEntry &e : LogonStore::entries())
        users << e.key + u'=' + e.user;
    EXPECT_EQ(users, (QStringList{"DB1=BLAKE", "DB2=SCOTT"}));
}

TEST_F(TwoCopies, SettingsSavedAtExitKeepTheOtherCopysChanges)
{
    RegistryStore a(iniPath()), b(iniPath());
    Settings first(paths), second(paths);
    RegistryStore::setCurrent(&a);
    // The first copy saves once after loading, so the file already holds a full settings record
    // when the second copy loads it.
    first.load();
    ASSERT_TRUE(first.save());
    RegistryStore::setCurrent(&b);
    second.load();

    // The first copy changes an option and exits; the second, started before that,
    // changes another and exits later.
    first.TreeSort = 1;
    second.PlanTable = QStringLiteral("MY_PLAN");
    RegistryStore::setCurrent(&a);
    ASSERT_TRUE(first.save());
    RegistryStore::setCurrent(&b);
    // The second copy saves last. Its PlanTable change must join TreeSort rather than overwrite it
    // with the value it loaded.
    ASSERT_TRUE(second.save());

    RegistryStore fresh(iniPath());
    RegistryStore::setCurrent(&fresh);
    Settings next(paths);
    next.load();
    EXPECT_EQ(next.TreeSort, 1);
    EXPECT_EQ(next.PlanTable, QStringLiteral("MY_PLAN"));
    // The reserved-word list must still equal the built-in list after both copies saved.
    EXPECT_EQ(next.Reserve, builtinReservedWords());
}
