// Script files every reader of user text must refuse whole, with the part of the
// message that names the first bad byte: a NUL, and a byte neither UTF-8 nor Shift-JIS
// reads. Both come after a statement that would run if the file were cut there.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace testkit {

struct BadTextFile
{
    QByteArray bytes;
    const char *what;
};

inline const std::vector<BadTextFile> &badTextFiles()
{
    static const std::vector<BadTextFile> files{
        {QByteArray("UPDATE DEPT SET LOC = 'A'\n/\n\0UPDATE EMP SET SAL = 0\n", 52),
         "オフセット 28 に NUL バイト"},
        {"UPDATE DEPT SET LOC = 'A'\n/\nUPDATE DEPT SET DNAME = '\xFF\x28'\n",
         "オフセット 53 のバイト"},
    };
    return files;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace testkit
