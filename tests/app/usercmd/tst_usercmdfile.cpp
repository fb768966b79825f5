// Command files: what is read back, what older and damaged files give, and which names
// may become files.
#include "core/usercmdfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary directory, and the command folder is USERCMD inside it, created
// only when write() or a save needs it.
class CommandFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.filePath("USERCMD"); }
    // write() places raw bytes where a command file would be, so the reader can be tested on
    // content that saving would never produce. The file is flushed when it goes out of scope.
    void write(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile f(UserCommandFile::pathOf(folder(), name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(CommandFiles, aSavedCommandReadsBackWithEveryCharacterOfItsText)
{
    UserCommand c;
    c.name = "TRICKY & <NAME>";
    c.seq = 7;
    c.shortcut = 0x4047;
    c.dialog = true;
    c.ignoreErrors = true;
    // The text mixes XML-special characters, both kinds of quote, CRLF, LF, a tab and the
    // ampersand variable syntax, so any loss in escaping shows up in the comparison of the SQL
    // read back.
    c.sql = "SELECT '&NAME' \"<x>\"\r\nFROM DUAL\n\tWHERE 1 < 2 -- it's\n";
    // The folder does not exist yet: the first save creates it.
    ASSERT_EQ(UserCommandFile::save(folder(), c), QString());
    UserCommand back;
    ASSERT_EQ(UserCommandFile::load(folder(), c.name, &back), UserCommandFile::Status::Ok);
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.seq, 7);
    EXPECT_EQ(back.shortcut, 0x4047);
    EXPECT_TRUE(back.dialog);
    // The sqlWindow flag was never set and must read back false.
    EXPECT_FALSE(back.sqlWindow);
    EXPECT_TRUE(back.ignoreErrors);
    EXPECT_EQ(back.sql, c.sql);
    // One line of attributes: the line breaks are character references.
    QFile f(UserCommandFile::pathOf(folder(), c.name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Saved files declare version 2 and store line breaks as the character reference &#10;, so the
    // raw LF-terminated text must not appear.
    EXPECT_TRUE(bytes.contains("VUZED-VERSION=\"2\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("&#10;")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("FROM DUAL\n")) << bytes.constData();
}

TEST_F(CommandFiles, olderDamagedAndNewerFilesTellWhy)
{
    // A file with no VUZED-VERSION attribute is still accepted and read.
    write("OLD", "<VUZED><USERCMD SEQ=\"3\" SQL=\"SELECT '\x93\xfa\x96\x7b' FROM DUAL\"/></VUZED>");
    write("BROKEN", "this is no XML");
    // Well-formed XML with the wrong root element counts as NotXml, the same as text that does not
    // parse.
    write("OTHER", "<ROOT/>");
    write("NEWER", "<VUZED VUZED-VERSION=\"3\"><USERCMD SEQ=\"1\" SQL=\"X\"/></VUZED>");
    UserCommand c;
    ASSERT_EQ(UserCommandFile::load(folder(), "OLD", &c), UserCommandFile::Status::Ok);
    EXPECT_EQ(c.sql, QString::fromUtf8("SELECT '日本' FROM DUAL"));
    EXPECT_EQ(c.seq, 3);
    EXPECT_EQ(UserCommandFile::load(folder(), "BROKEN", &c), UserCommandFile::Status::NotXml);
    EXPECT_EQ(UserCommandFile::load(folder(), "OTHER", &c), UserCommandFile::Status::NotXml);
    EXPECT_EQ(UserCommandFile::load(folder(), "NEWER", &c), UserCommandFile::Status::TooNew);
    // A missing file gives Unreadable rather than NotXml.
    EXPECT_EQ(UserCommandFile::load(folder(), "MISSING", &c), UserCommandFile::Status::Unreadable);
    EXPECT_EQ(UserCommandFile::statusMessage(UserCommandFile::Status::NotXml),
              "指定されたファイルの形式を認識できません。");
    EXPECT_EQ(UserCommandFile::statusMessage(UserCommandFile::Status::TooNew),
              "このバージョンのファイルには対応していません。");
}

TEST_F(CommandFiles, namesThatWouldLeaveTheFolderAreRefused)
{
    const struct
    {
        QString name;
        bool ok;
    } names[] = {
        {"../X", false},
        {"A/B", false},
        {"A\\B", false},
        {".hidden", false},
        {"TAB\tNAME", false},
        {QString(201, u'A'), false},
        {QString(66, u'日'), true},  // 198 bytes
        {QString(67, u'日'), false}, // 201 bytes
        {"A..B", true},
        {"ANALYZE TABLE", true},
        {"A&B", true},
    };
    // An empty result from nameProblem means the name may become a file. The length limit falls on
    // the UTF-8 size of the name: 66 three-byte characters (198 bytes) pass, while 67 (201 bytes)
    // fail, as do 201 ASCII characters. Two dots inside a name are allowed, but path separators, a
    // leading dot and a tab are refused.
    for (const auto &n : names)
        EXPECT_EQ(UserCommandFile::nameProblem(n.name).isEmpty(), n.ok) << n.name.toStdString();
}

} // namespace
