// The SQL log on disk: numbering and reuse, capacity, deletion, moving, searching,
// unreadable entries, encodings, and two logs sharing one folder.
#include "core/sqllog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringEncoder>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SqlLogTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Every SqlLog in this file is given a folder ending in a slash, as here and in the
    // missing-folder and helper-process cases.
    QString folder() const { return dir.path() + u'/'; }
    QString path(const QString &name) const { return folder() + name; }

    // A file that can't be opened yields a marker, not empty bytes, so a missing file never
    // compares equal to an empty entry.
    QByteArray bytesOf(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed write does not
    // stop the calling test.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Split with the log's own splitter so the on-disk index compares with index() entry for
    // entry.
    QStringList indexOnDisk() const
    {
        return SqlLog::splitLines(QString::fromUtf8(bytesOf("SQLLOG.IDX")));
    }
    // Sorted by name so results don't depend on directory order; the pattern leaves out the index
    // and lock files.
    QStringList entryFiles() const
    {
        return QDir(dir.path()).entryList({"SQLLOG*.SQL"}, QDir::Files, QDir::Name);
    }
};

} // namespace

// Capacity 3: texts one to three get numbers 1, 2 and 3, newest first; the fourth reuses the
// oldest number, 1, and goes to the front, shifting 3 and 2 down.
TEST_F(SqlLogTest, NewestFirstAndTheOldestNumberReused)
{
    SqlLog log(folder(), 3);
    for (const char *text : {"select 1 from dual", "select 2 from dual", "select 3 from dual"})
        log.Record({text});
    EXPECT_EQ(log.index(), QStringList({"SQLLOG3.SQL", "SQLLOG2.SQL", "SQLLOG1.SQL"}));
    EXPECT_EQ(log.Record({"select 4", "from dual"}), "SQLLOG1.SQL");
    EXPECT_EQ(log.index(), QStringList({"SQLLOG1.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL"}));
    EXPECT_EQ(indexOnDisk(), log.index());
    EXPECT_EQ(entryFiles(), QStringList({"SQLLOG1.SQL", "SQLLOG2.SQL", "SQLLOG3.SQL"}));
    // Each stored line ends in CRLF, the last one included.
    EXPECT_EQ(bytesOf("SQLLOG1.SQL"), "select 4\r\nfrom dual\r\n");
    EXPECT_EQ(log.firstLine(0), "select 4");
    EXPECT_EQ(log.firstLine(2), "select 2 from dual");

    // Files hold every text run, passwords included: for the owner only, and no
    // temporary file left behind.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
        // Every group and other bit; none may be set on any file in the folder.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions mode = QFile::permissions(path(name));
        // testFlags requires owner read and owner write together.
        EXPECT_TRUE(mode.testFlags(QFile::ReadOwner | QFile::WriteOwner)) << name.toStdString();
        EXPECT_FALSE(mode & others) << name.toStdString();
        EXPECT_TRUE(name.startsWith("SQLLOG")) << name.toStdString();
    }

    // A new start reads the same log.
    SqlLog again(folder(), 3);
    // A fresh instance over an existing index loads true and sees the same order and texts.
    EXPECT_TRUE(again.load());
    EXPECT_EQ(again.index(), log.index());
    EXPECT_EQ(again.lines(0), QStringList({"select 4", "from dual"}));
}

// Four records with capacity 3 give 1, 2, 3, then 1 again for "d", hence the index 1, 3, 2
// asserted next.
TEST_F(SqlLogTest, DeletingRemovesTheFileAndFreesItsNumber)
{
    SqlLog log(folder(), 3);
    for (const char *text : {"a", "alter user scott identified by secret", "c", "d"})
        log.Record({text});
    ASSERT_EQ(log.index(), QStringList({"SQLLOG1.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL"}));
    // remove takes positions; positionOf turns a file name into its current position.
    log.remove({log.positionOf("SQLLOG2.SQL")});
    EXPECT_EQ(log.index(), QStringList({"SQLLOG1.SQL", "SQLLOG3.SQL"}));
    EXPECT_EQ(indexOnDisk(), log.index());
    EXPECT_EQ(entryFiles(), QStringList({"SQLLOG1.SQL", "SQLLOG3.SQL"}));
    // With two entries below capacity, the freed number 2 is taken before the oldest is reused.
    EXPECT_EQ(log.Record({"e"}), "SQLLOG2.SQL");
    EXPECT_EQ(log.index(), QStringList({"SQLLOG2.SQL", "SQLLOG1.SQL", "SQLLOG3.SQL"}));

    // Both positions refer to the index before removal: from 2, 1, 3 it removes 2 and 3, leaving
    // 1.
    log.remove({0, 2});
    EXPECT_EQ(entryFiles(), QStringList({"SQLLOG1.SQL"}));
    log.remove({0});
    EXPECT_TRUE(entryFiles().isEmpty());
    // With the log empty, numbering starts again at 1.
    EXPECT_EQ(log.Record({"f"}), "SQLLOG1.SQL");
    EXPECT_EQ(log.Record({"g"}), "SQLLOG2.SQL");

    // An index naming something else than an entry file never deletes it: such lines
    // are not entries at all.
    write("SQLLOG.IDX", "../victim.txt\r\nnotes.txt\r\n");
    write("notes.txt", "keep");
    // refresh rereads the index from disk; neither line names an entry file, so the log holds no
    // entries.
    log.refresh();
    EXPECT_EQ(log.count(), 0);
    log.Record({"h"});
    // The rewritten index lists only the new entry, number 1, and neither odd name comes back.
    EXPECT_EQ(indexOnDisk(), QStringList({"SQLLOG1.SQL"}));
    EXPECT_EQ(bytesOf("notes.txt"), "keep");
}

TEST_F(SqlLogTest, ALoweredCapacityDropsTheOldestAndStillRecords)
{
    int capacity = 5;
    // Capacity is passed as a callable, so changing the variable takes effect at the next Record.
    SqlLog log(folder(), [&capacity] { return capacity; });
    for (const char *text : {"1", "2", "3", "4", "5"})
        log.Record({text});
    capacity = 2;
    // Lowered to 2 over entries 1 to 5: only 5 is kept, 2 to 4 are deleted, and the new text
    // reuses 1.
    EXPECT_EQ(log.Record({"6"}), "SQLLOG1.SQL");
    EXPECT_EQ(log.index(), QStringList({"SQLLOG1.SQL", "SQLLOG5.SQL"}));
    EXPECT_EQ(entryFiles(), QStringList({"SQLLOG1.SQL", "SQLLOG5.SQL"}));
    EXPECT_EQ(log.lines(1), QStringList({"5"}));

    // setCapacity trims at once, without waiting for a Record, keeping only the newest entry.
    log.setCapacity(1);
    EXPECT_EQ(indexOnDisk(), QStringList({"SQLLOG1.SQL"}));
    EXPECT_EQ(entryFiles(), QStringList({"SQLLOG1.SQL"}));
    EXPECT_EQ(log.Record({"7"}), "SQLLOG1.SQL");
    EXPECT_EQ(log.lines(0), QStringList({"7"}));

    // At capacity 0 the text is not recorded, an empty name is returned and the remaining entry
    // goes too.
    log.setCapacity(0);
    EXPECT_EQ(log.Record({"8"}), QString());
    EXPECT_EQ(log.count(), 0);
}

TEST_F(SqlLogTest, UnreadableEntriesKeepTheirPositions)
{
    // The index names four entries: 9 has no file, 3 is a folder, 1 is readable and 4 is an empty
    // file.
    write("SQLLOG1.SQL", "select 1\r\n");
    write("SQLLOG4.SQL", "");
    ASSERT_TRUE(QDir(dir.path()).mkdir("SQLLOG3.SQL"));
    write("SQLLOG.IDX", "SQLLOG9.SQL\r\nSQLLOG3.SQL\r\nSQLLOG1.SQL\r\nSQLLOG4.SQL\r\n");
    SqlLog log(folder(), 32);
    ASSERT_TRUE(log.load());
    ASSERT_EQ(log.count(), 4);
    QStringList shown;
    for (int i = 0; i < log.count(); ++i)
        shown << log.firstLine(i);
    // Unreadable entries still take their place in order and show an empty first line.
    EXPECT_EQ(shown, QStringList({"", "", "select 1", ""}));
    EXPECT_FALSE(log.lines(0).has_value());
    EXPECT_FALSE(log.lines(1).has_value());
    // An empty file gives an empty list, while a missing file or a folder gives no value at all.
    EXPECT_EQ(log.lines(3), QStringList());
    EXPECT_EQ(log.positionOf("SQLLOG1.SQL"), 2);

    // A folder in the way of the next number: the text is not lost silently and the
    // log stays as it was.
    write("SQLLOG.IDX", "SQLLOG1.SQL\r\n");
    log.refresh();
    // A folder under the next free number makes Record throw SqlLogError, with neither index
    // changed.
    ASSERT_TRUE(QDir(dir.path()).mkdir("SQLLOG2.SQL"));
    EXPECT_THROW(log.Record({"select 2"}), SqlLogError);
    EXPECT_EQ(log.index(), QStringList({"SQLLOG1.SQL"}));
    EXPECT_EQ(indexOnDisk(), QStringList({"SQLLOG1.SQL"}));

    // A lock left behind by an instance that crashed while merging does not block.
    write("SQLLOG.LCK", "999999999\nvexilo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    QDir(dir.path()).rmdir("SQLLOG2.SQL");
    // With the folder gone, the number it blocked is used.
    EXPECT_EQ(log.Record({"select 2"}), "SQLLOG2.SQL");

    // A folder that does not exist: load reports false and the log stays empty.
    SqlLog missing(folder() + "nothing/", 32);
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.count(), 0);
}

TEST_F(SqlLogTest, SearchIgnoresCaseAndSkipsUnreadableEntries)
{
    SqlLog log(folder(), 10);
    log.Record({"select * from emp"});
    log.Record({"Update emp", "set sal = 1"});
    log.Record({"-- ＵＰＤＡＴＥ", "UPDATE dept set loc = 'x'"});
    log.Record({"gone"});
    // Positions run newest first, so 0 is "gone"; its file is deleted so it can't be read.
    QFile::remove(path(log.fileName(0)));
    // No value for the unreadable entry, matches for both update texts, none for the select.
    const std::optional<bool> expected[] = {std::nullopt, true, true, false};
    for (int i = 0; i < log.count(); ++i)
        EXPECT_EQ(log.containsText(i, "update"), expected[i]) << i;
    // Matching is case-insensitive within a line: "set sal = 1" matches "SAL = 1".
    EXPECT_EQ(log.containsText(2, "SAL = 1"), true);
}

TEST_F(SqlLogTest, MovingStopsAtBothEnds)
{
    SqlLog log(folder(), 10);
    // Recording c, b, a leaves a first; start keeps that order.
    for (const char *text : {"c", "b", "a"})
        log.Record({text});
    const QStringList start = log.index();
    // Moving past either end or from a position out of range returns false and changes nothing.
    EXPECT_FALSE(log.moveUp(0));
    EXPECT_FALSE(log.moveDown(2));
    EXPECT_FALSE(log.moveDown(7));
    EXPECT_EQ(log.index(), start);
    // Each successful move swaps an entry with its neighbour: down from 0, then up from 2.
    EXPECT_TRUE(log.moveDown(0));
    EXPECT_EQ(log.index(), QStringList({start[1], start[0], start[2]}));
    EXPECT_TRUE(log.moveUp(2));
    EXPECT_EQ(log.index(), QStringList({start[1], start[2], start[0]}));
    EXPECT_EQ(indexOnDisk(), log.index());
}

TEST_F(SqlLogTest, TwoInstancesOnOneFolderKeepEveryEntry)
{
    // Both start empty with capacity 4.
    SqlLog a(folder(), 4);
    SqlLog b(folder(), 4);
    a.load();
    b.load();
    a.Record({"from a 1"});
    b.Record({"from b 1"});
    a.Record({"from a 2"});
    b.Record({"from b 2"});
    // Each Record reads the index on disk first, so the four texts get numbers 1 to 4 in turn; a
    // last looked after its own second record and saw three.
    EXPECT_EQ(a.count(), 3) << "a has not seen b's last entry yet";
    EXPECT_EQ(b.index(), indexOnDisk());
    QStringList texts;
    for (int i = 0; i < b.count(); ++i)
        texts << b.firstLine(i);
    EXPECT_EQ(texts, QStringList({"from b 2", "from a 2", "from b 1", "from a 1"}));

    // a deletes by what it shows; b's entries recorded meanwhile stay.
    a.remove({a.positionOf("SQLLOG1.SQL")});
    EXPECT_EQ(a.index(), QStringList({"SQLLOG4.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL"}));
    // Three entries remain under capacity 4, so b's new text takes the freed number 1.
    b.Record({"from b 3"});
    EXPECT_EQ(b.index(), QStringList({"SQLLOG1.SQL", "SQLLOG4.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL"}));
    EXPECT_EQ(b.firstLine(0), "from b 3");
    // a's move is applied to the current disk index, keeping b's new entry in front.
    a.moveUp(a.positionOf("SQLLOG3.SQL"));
    EXPECT_EQ(indexOnDisk(),
              QStringList({"SQLLOG1.SQL", "SQLLOG3.SQL", "SQLLOG4.SQL", "SQLLOG2.SQL"}));
    b.refresh();
    EXPECT_EQ(b.index(), a.index());
}

TEST_F(SqlLogTest, TextsInUtf8AndOldShiftJisFiles)
{
    SqlLog log(folder(), 5);
    const QStringList text{"-- 社員の一覧", "select ename /* 名前 */ from emp", ""};
    log.Record(text);
    EXPECT_EQ(log.lines(0), text);
    // The empty third line shows as a second CRLF after the last text line.
    EXPECT_EQ(bytesOf("SQLLOG1.SQL"), text.join("\r\n").toUtf8() + "\r\n");

    QStringEncoder cp932("CP932");
    ASSERT_TRUE(cp932.isValid());
    // An older file in CP932 is still read; here the final CRLF ends the last line and adds no
    // empty line.
    write("SQLLOG2.SQL", cp932.encode(QStringLiteral("-- 部門表\r\nselect 'ソ' from dept\r\n")));
    write("SQLLOG.IDX", "SQLLOG2.SQL\r\nSQLLOG1.SQL\r\n");
    ASSERT_TRUE(log.load());
    EXPECT_EQ(log.lines(0), QStringList({"-- 部門表", "select 'ソ' from dept"}));
    // Search is case-insensitive on the decoded CP932 text too.
    EXPECT_EQ(log.containsText(0, "ソ' FROM"), true);
}

// Started by the next test in separate processes: one running instance of the program
// recording texts while others do the same.
TEST(SqlLogInstance, RecordsWhenStartedAsAnotherInstance)
{
    const QString folder = qEnvironmentVariable("VX_SQLLOG_INSTANCE_FOLDER");
    // In a normal run this helper reports itself skipped.
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as a helper process";
    const QString tag = qEnvironmentVariable("VX_SQLLOG_INSTANCE_TAG");
    // A capacity far above the 75 texts written by the helpers means none is dropped.
    SqlLog log(folder, 1000);
    log.load();
    for (int i = 0; i < 25; ++i)
        log.Record({tag + QString::number(i)});
}

TEST_F(SqlLogTest, InstancesRecordingAtTheSameTimeKeepEveryEntry)
{
    QList<QProcess *> instances;
    for (const char *tag : {"a", "b", "c"}) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VX_SQLLOG_INSTANCE_FOLDER", folder());
        env.insert("VX_SQLLOG_INSTANCE_TAG", tag);
        p->setProcessEnvironment(env);
        // The same test binary, rerun with a filter that selects only the helper test.
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=SqlLogInstance.RecordsWhenStartedAsAnotherInstance"});
        instances << p;
    }
    for (QProcess *p : instances) {
        // The timeout is in milliseconds: one minute per process.
        EXPECT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    SqlLog log(folder(), 1000);
    ASSERT_TRUE(log.load());
    // Three helpers recording 25 texts each: all 75 must survive as entries and as files.
    EXPECT_EQ(log.count(), 75);
    QSet<QString> texts;
    for (int i = 0; i < log.count(); ++i)
        texts << log.firstLine(i);
    for (const char *tag : {"a", "b", "c"})
        for (int i = 0; i < 25; ++i)
            EXPECT_TRUE(texts.contains(tag + QString::number(i))) << tag << i;
    EXPECT_EQ(entryFiles().size(), 75);
}

TEST_F(SqlLogTest, PasswordsAreMaskedInTheStoredText)
{
    SqlLog log(folder(), 8);
    log.Record({"ALTER USER scott", "  IDENTIFIED BY tiger"});
    // Only the word after IDENTIFIED BY is masked, on disk and in what lines returns.
    EXPECT_EQ(bytesOf("SQLLOG1.SQL"), "ALTER USER scott\r\n  IDENTIFIED BY ********\r\n");
    EXPECT_EQ(log.lines(0), (QStringList{"ALTER USER scott", "  IDENTIFIED BY ********"}));
}

// A damaged or tampered index: a link named as an entry is not followed, and lines that
// name no entry go at load, leaving the capacity to real entries.
TEST_F(SqlLogTest, TheIndexLeadsToNothingOutsideItsEntries)
{
    QTemporaryDir outside;
    QFile secret(outside.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("password=hunter2\n");
    secret.close();
    // An entry name that is a link to a file outside the log folder.
    ASSERT_TRUE(QFile::link(secret.fileName(), path("SQLLOG2.SQL")));
    write("SQLLOG1.SQL", "select 1\r\n");
    // The explicit length of 15 keeps the embedded NUL and the text after it.
    write("SQLLOG5.SQL", QByteArray("select 5\0 cut\r\n", 15));
    // The index holds a path outside the folder, the link, number 1 twice and number 5; only 1 and
    // 5 remain, once each.
    write("SQLLOG.IDX", "../x\r\nSQLLOG2.SQL\r\nSQLLOG1.SQL\r\nSQLLOG1.SQL\r\nSQLLOG5.SQL\r\n");
    SqlLog log(folder(), 3);
    ASSERT_TRUE(log.load());
    EXPECT_EQ(log.index(), (QStringList{"SQLLOG1.SQL", "SQLLOG5.SQL"}));
    for (int i = 0; i < log.count(); ++i)
        EXPECT_FALSE(log.firstLine(i).contains("hunter2"));
    // A text with a NUL would reach the editor cut: it is not offered.
    EXPECT_FALSE(log.lines(1).has_value());
    // Two real entries and room for one more before the oldest goes.
    log.Record({"select 3"});
    EXPECT_EQ(log.count(), 3);
    EXPECT_TRUE(log.index().contains("SQLLOG5.SQL"));
    // 17 is the byte length written above, so nothing wrote through the link.
    EXPECT_EQ(QFile(secret.fileName()).size(), 17);
}
