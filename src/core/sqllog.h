#pragma once

// The SQL log: texts run in SQL windows, newest first, one file per text
// ("SQLLOG<n>.SQL") in the work folder and their order in "SQLLOG.IDX".
//
// Several running instances of the program share the folder. So every change (a new
// entry, deletion, moving, trimming to a lowered capacity) is made on the index as it
// stands on disk, re-read under a lock, and written back before the lock is released;
// the copy held here is that merged state. Nothing is left to write at exit.
//
// Entry files hold every text the user ran, passwords of ALTER USER included: files are
// written with mode 0600 through a temporary file and a rename, and an entry's file is
// deleted when the entry leaves the log.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

// A failure to change the log on disk (folder not writable, lock not obtained); the
// message is ready for the user.
class SqlLogError : public std::runtime_error
{
public:
    explicit SqlLogError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

class SqlLog
{
public:
    static constexpr const char *kIndexFile = "SQLLOG.IDX";
    static constexpr const char *kLockFile = "SQLLOG.LCK";
    static constexpr int kLockTimeoutMs = 10000;

    // capacity: the most entries kept (setting SQLBuf); read again for every change.
    SqlLog(const QString &folder, std::function<int()> capacity);
    SqlLog(const QString &folder, int capacity);

    // The program's log, SQLBuf from the settings; the main window gives it its folder
    // (workFolder) once the settings are loaded.
    static SqlLog &program();
    // The setting TempDir, else the per-user data folder.
    static QString workFolder();

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    int capacity() const;
    // A lowered capacity drops the oldest entries (and their files) at once.
    void setCapacity(int capacity);

    // Reads the index; a missing or unreadable one leaves the log empty (false).
    bool load();
    bool loaded() const { return m_loaded; }
    // Takes the index as it now stands on disk (another instance may have changed it).
    void refresh();

    int count() const { return int(m_index.size()); }
    QStringList index() const { return m_index; }
    QString fileName(int position) const { return m_index.value(position); }
    QString filePath(int position) const;
    int positionOf(const QString &fileName) const { return int(m_index.indexOf(fileName)); }

    // The entry's text as lines; nothing when its file is missing or unreadable.
    std::optional<QStringList> lines(int position) const;
    // What the list shows: the first line, empty for an unreadable or empty file.
    QString firstLine(int position) const;
    // Whether the entry's text holds the words in any case; nothing when unreadable.
    std::optional<bool> containsText(int position, const QString &words) const;

    // Stores the lines as the newest entry under the lowest free number (after dropping
    // the oldest while the log is full) and returns the file name used. Throws
    // SqlLogError when the folder cannot be written; the log is then unchanged.
    QString Record(const QStringList &lines);
    // Removes the entries at these positions and deletes their files.
    void remove(const QList<int> &positions);
    // Exchanges the entry with its neighbour; false (nothing moved) at either end.
    bool moveUp(int position);
    bool moveDown(int position);

    // "SQLLOG<n>.SQL" for n >= 1; 0 for any other name.
    static int entryNumber(const QString &fileName);
    static QString entryFileName(int number);

    // UTF-8, or CP932 for files of older installations.
    static QString decodeText(const QByteArray &bytes);
    // One line per element; CR LF and LF both end a line.
    static QStringList splitLines(const QString &text);

private:
    // Runs change on the index as it stands on disk, under the lock, writes the result
    // back when change returns true, and keeps it as the current index.
    template <class Change> void merge(Change &&change);
    QStringList readIndexFile() const;
    void writeIndexFile(const QStringList &index) const;
    void writeEntryFile(const QString &fileName, const QStringList &lines) const;
    void deleteEntryFiles(const QStringList &names) const;
    static void trimTo(QStringList &index, int size, QStringList &dropped);
    bool moveBy(int position, int step);

    QString m_folder;
    std::function<int()> m_capacity;
    QStringList m_index;
    bool m_loaded = false;
};
