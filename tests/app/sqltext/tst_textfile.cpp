// Reading text a user edits or runs: nothing is cut at a NUL or replaced where no
// encoding reads the bytes; such files are refused with the offset of the first bad
// byte. Passwords are masked in what is stored again.
#include "core/textfile.h"
#include "core/vxtext.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(StrictText, RefusesNulBytesAndBytesNoEncodingReads)
{
    const struct
    {
        QByteArray bytes;
        bool ok;
        QString text; // when ok
        qsizetype at; // first bad byte, when refused
        bool nul;
    } cases[] = {
        {"select 1\r\n", true, "select 1\r\n", -1, false},
        {"\xEF\xBB\xBFselect '\xE3\x81\x82'", true, "select 'あ'", -1, false},
        // Shift-JIS of an older installation: '営業'.
        {"select '\x89\x63\x8b\xc6'", true, "select '営業'", -1, false},
        {QByteArray("select 1;\0drop table t;", 23), false, {}, 9, true},
        {QByteArray("\xEF\xBB\xBF"
                    "ab\0",
                    6),
         false,
         {},
         5,
         true},
        // A byte neither reads, after text both read.
        {"select 'ok' \xFF rest", false, {}, 12, false},
        // A lead byte at the end: neither complete UTF-8 nor a Shift-JIS pair.
        {"abc\x82", false, {}, 3, false},
        // Valid Shift-JIS up to a stray byte later on: the offset is the stray byte's.
        {"'\x89\x63\x8b\xc6' \x80", false, {}, 7, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        QString text = "unchanged";
        qsizetype at = -2;
        bool nul = !c.nul;
        EXPECT_EQ(decodeTextStrict(c.bytes, text, &at, &nul), c.ok);
        if (c.ok) {
            EXPECT_EQ(text, c.text);
        } else {
            EXPECT_EQ(at, c.at);
            EXPECT_EQ(nul, c.nul);
        }
    }
}

TEST(StrictText, TheMessageNamesTheFileAndTheOffset)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.sql");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("UPDATE EMP SET SAL = 0\n\0/\nDROP TABLE EMP\n/\n", 43));
    f.close();
    QString text = "kept", error;
    EXPECT_FALSE(readTextFileChecked(path, text, error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(error.contains("オフセット 23 に NUL バイト")) << error.toStdString();

    EXPECT_FALSE(readTextFileChecked(dir.filePath("none.sql"), text, error));
    EXPECT_TRUE(error.contains("none.sql")) << error.toStdString();
}

TEST(MaskPasswords, OnlyTheOperandsAreMasked)
{
    const struct
    {
        QString text, masked;
    } cases[] = {
        {"ALTER USER scott IDENTIFIED BY tiger", "ALTER USER scott IDENTIFIED BY ********"},
        {"alter user x identified by \"p w\";", "alter user x identified by ********;"},
        {"CREATE USER u IDENTIFIED\n  BY secret DEFAULT TABLESPACE users",
         "CREATE USER u IDENTIFIED\n  BY ******** DEFAULT TABLESPACE users"},
        {"ALTER USER u IDENTIFIED BY VALUES 'A1B2C3'",
         "ALTER USER u IDENTIFIED BY VALUES ********"},
        {"ALTER USER u IDENTIFIED BY new1 REPLACE old1",
         "ALTER USER u IDENTIFIED BY ******** REPLACE ********"},
        {"CREATE DATABASE LINK l CONNECT TO a IDENTIFIED BY b USING 'x'",
         "CREATE DATABASE LINK l CONNECT TO a IDENTIFIED BY ******** USING 'x'"},
        {"ALTER USER u IDENTIFIED EXTERNALLY", "ALTER USER u IDENTIFIED EXTERNALLY"},
        {"SELECT 'identified' FROM DUAL", "SELECT 'identified' FROM DUAL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskPasswords(c.text), c.masked) << c.text.toStdString();
    EXPECT_EQ(MaskPasswords(QStringList{"ALTER USER a IDENTIFIED BY", "pw", "/"}),
              (QStringList{"ALTER USER a IDENTIFIED BY", "********", "/"}));
}

} // namespace
