#include "core/sqllog.h"

#include "core/settings.h"
#include "core/textfile.h"
#include "core/vxtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString indexPath(const QString &folder)
{
    return folder + QLatin1String(SqlLog::kIndexFile);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    // A saved file writes through a link to its target: a link in the log's place is
    // removed, so that the log never writes outside its folder.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SqlLogError(QStringLiteral("SQL履歴ファイルを作成できません。\n%1\n%2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    file.setPermissions(kOwnerOnly);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw SqlLogError(QStringLiteral("SQL履歴ファイルに書き込めません。\n%1\n%2")
                              .arg(QDir::toNativeSeparators(path), reason));
    }
}

QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// An entry file's bytes. A link named as an entry is not followed: the index may have
// been tampered with, and the log must show nothing from outside its folder.
std::optional<QByteArray> readEntryFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return file.readAll();
}

} // namespace

SqlLog::SqlLog(const QString &folder, std::function<int()> capacity)
    : m_capacity(std::move(capacity))
{
    setFolder(folder);
}

SqlLog::SqlLog(const QString &folder, int capacity)
    : SqlLog(folder, [capacity] { return capacity; })
{
}

SqlLog &SqlLog::program()
{
    static SqlLog log(QString(), [] { return Settings::instance().SQLBuf; });
    return log;
}

QString SqlLog::workFolder()
{
    const Settings &settings = Settings::instance();
    const QString folder = normalizeFolder(settings.TempDir);
    return folder.isEmpty() ? settings.paths().dataDir : folder;
}

void SqlLog::setFolder(const QString &folder)
{
    m_folder = normalizeFolder(folder);
}

int SqlLog::capacity() const
{
    return m_capacity ? m_capacity() : 0;
}

void SqlLog::setCapacity(int capacity)
{
    m_capacity = [capacity] { return capacity; };
    merge([capacity](QStringList &index, QStringList &dropped) {
        trimTo(index, std::max(capacity, 0), dropped);
        return !dropped.isEmpty();
    });
}

QString SqlLog::filePath(int position) const
{
    const QString name = fileName(position);
    // Only names the log writes itself are files of the log: a damaged index must not
    // lead anywhere else in the file system.
    return entryNumber(name) > 0 ? m_folder + name : QString();
}

int SqlLog::entryNumber(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^SQLLOG([1-9][0-9]{0,8})\\.SQL$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString SqlLog::entryFileName(int number)
{
    return QStringLiteral("SQLLOG%1.SQL").arg(number);
}

QString SqlLog::decodeText(const QByteArray &bytes)
{
    return decodeFileText(bytes);
}

QStringList SqlLog::splitLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normal.split(u'\n');
    // Every line ends with a line break, the last one too.
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool SqlLog::load()
{
    m_loaded = false;
    m_index.clear();
    try {
        m_index = readIndexFile();
        m_loaded = QFileInfo::exists(indexPath(m_folder));
    } catch (const SqlLogError &) {
        m_index.clear();
    }
    return m_loaded;
}

void SqlLog::refresh()
{
    try {
        m_index = readIndexFile();
    } catch (const SqlLogError &) {
        // keep what we know
    }
}

QStringList SqlLog::readIndexFile() const
{
    if (m_folder.isEmpty())
        return {};
    QFile file(indexPath(m_folder));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SqlLogError(QStringLiteral("SQL履歴の索引を読み込めません。\n%1\n%2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    // Lines that can name no entry of this folder (a damaged or edited index: other
    // names, repeats, links) are dropped here, so that they take no place of the
    // capacity. An entry whose file is unreadable keeps its place.
    QStringList index;
    for (const QString &line : splitLines(decodeText(file.readAll()))) {
        const QString name = line.trimmed();
        if (entryNumber(name) <= 0 || index.contains(name) ||
            QFileInfo(m_folder + name).isSymLink())
            continue;
        index.append(name);
    }
    return index;
}

void SqlLog::writeIndexFile(const QStringList &index) const
{
    writeAtomically(indexPath(m_folder), crlfLines(index));
}

void SqlLog::writeEntryFile(const QString &fileName, const QStringList &lines) const
{
    writeAtomically(m_folder + fileName, crlfLines(lines));
}

void SqlLog::deleteEntryFiles(const QStringList &names) const
{
    for (const QString &name : names)
        if (entryNumber(name) > 0)
            QFile::remove(m_folder + name);
}

void SqlLog::trimTo(QStringList &index, int size, QStringList &dropped)
{
    while (index.size() > size)
        dropped.append(index.takeLast());
}

template <class Change> void SqlLog::merge(Change &&change)
{
    if (m_folder.isEmpty())
        throw SqlLogError(QStringLiteral("SQL履歴の作業フォルダが設定されていません。"));
    if (!QDir().mkpath(m_folder))
        throw SqlLogError(QStringLiteral("SQL履歴の作業フォルダを作成できません。\n%1")
                              .arg(QDir::toNativeSeparators(m_folder)));
    QLockFile lock(m_folder + QLatin1String(kLockFile));
    if (!lock.tryLock(kLockTimeoutMs))
        throw SqlLogError(QStringLiteral("SQL履歴は他のプログラムが使用中です。\n%1")
                              .arg(QDir::toNativeSeparators(m_folder + QLatin1String(kLockFile))));
    QStringList index = readIndexFile();
    QStringList dropped;
    if (change(index, dropped)) {
        writeIndexFile(index);
        deleteEntryFiles(dropped);
    }
    m_index = index;
    m_loaded = true;
}

QString SqlLog::Record(const QStringList &lines)
{
    QString recorded;
    const int limit = capacity();
    merge([&](QStringList &index, QStringList &dropped) {
        if (limit < 1)
            return false;
        // Keep room for the new entry; after a lowered capacity this drops several.
        trimTo(index, limit - 1, dropped);
        int number = 1;
        while (index.contains(entryFileName(number)))
            ++number;
        recorded = entryFileName(number);
        // The file first: an index never names a file that was not written. Passwords
        // are kept out of it: the log is read again and recalled into editors.
        writeEntryFile(recorded, MaskPasswords(lines));
        index.prepend(recorded);
        dropped.removeAll(recorded);
        try {
            writeIndexFile(index);
        } catch (...) {
            QFile::remove(m_folder + recorded);
            throw;
        }
        deleteEntryFiles(dropped);
        dropped.clear();
        return false; // written above
    });
    return recorded;
}

void SqlLog::remove(const QList<int> &positions)
{
    QStringList names;
    for (int position : positions)
        if (position >= 0 && position < m_index.size())
            names.append(m_index[position]);
    if (names.isEmpty())
        return;
    merge([&](QStringList &index, QStringList &dropped) {
        for (const QString &name : names)
            if (index.removeAll(name) > 0)
                dropped.append(name);
        return !dropped.isEmpty();
    });
}

bool SqlLog::moveUp(int position)
{
    return moveBy(position, -1);
}

bool SqlLog::moveDown(int position)
{
    return moveBy(position, 1);
}

bool SqlLog::moveBy(int position, int step)
{
    if (position < 0 || position >= m_index.size())
        return false;
    const QString name = m_index[position];
    bool moved = false;
    merge([&](QStringList &index, QStringList &) {
        const int at = int(index.indexOf(name));
        const int to = at + step;
        if (at < 0 || to < 0 || to >= index.size())
            return false;
        index.swapItemsAt(at, to);
        moved = true;
        return true;
    });
    return moved;
}

std::optional<QStringList> SqlLog::lines(int position) const
{
    const QString path = filePath(position);
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = readEntryFile(path);
    if (!bytes)
        return std::nullopt;
    // A text that would be cut or changed on the way to the editor is not offered.
    QString text;
    if (!decodeTextStrict(*bytes, text))
        return std::nullopt;
    return splitLines(text);
}

QString SqlLog::firstLine(int position) const
{
    const std::optional<QStringList> text = lines(position);
    return text && !text->isEmpty() ? text->constFirst() : QString();
}

std::optional<bool> SqlLog::containsText(int position, const QString &words) const
{
    const std::optional<QStringList> text = lines(position);
    if (!text)
        return std::nullopt;
    return text->join(QStringLiteral("\r\n")).toUpper().contains(words.toUpper());
}
