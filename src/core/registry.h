#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/settingsmessage.h"

#include <memory>

// One settings file as this process sees it: the tree read from the INI file, and the
// changes made here that are not yet written. Several copies of the program share the
// file, so the store follows it: when another copy has rewritten the file, the next
// access reads it again with this copy's pending changes laid over it, and sync()
// merges this copy's changes into the file as it is on disk at that moment, under a
// lock beside the file. Values and keys this copy wrote or deleted take this copy's
// state; everything else keeps what is on disk.
class RegistryStore
{
public:
    // An empty path stands for Registry::defaultFilePath(), resolved on first use.
    explicit RegistryStore(const QString &path = QString());
    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    // The store that Registry() cursors and the static Registry functions use: the
    // process's own, unless another was made current (tests run two "copies" in one
    // process this way). nullptr makes the process's own store current again.
    static RegistryStore &current();
    static void setCurrent(RegistryStore *store);

    QString path() const;
    // Points the store at another file and reads it; pending changes are dropped.
    void setPath(const QString &path);
    bool sync();
    bool hasPendingChanges() const;
    QString setAsidePath() const;

private:
    friend class Registry;
    struct Data;
    std::unique_ptr<Data> d;
};

// The per-user hierarchical store behind every "\Software\Corvane\RU8Z..." key.
//
// A Registry object is a cursor on a RegistryStore (the current one unless given)
// with a current key, in the manner of the original program's registry access: open a
// key, read or write its values. Key and value names match without regard to case and
// keep the spelling they were first written with. A Registry that changed the tree
// syncs when it is destroyed, so a block of writes reaches the file once, atomically.
//
// Values are kept as text, integer or binary. Typed reads follow one rule everywhere:
// an integer or boolean that is missing or not an integer gives the default; a string
// that is missing, binary or empty gives the default.
class Registry
{
public:
    Registry();
    explicit Registry(RegistryStore &store);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // The settings file: VEXILO_CONFIG_FILE, else <XDG config>/Vexilo/vexilo.ini.
    static QString defaultFilePath();
    // The static functions act on RegistryStore::current().
    static QString filePath();
    // Points the store at another file and reads it (tests, command line). Unsaved
    // changes of the previous file are dropped.
    static void setFilePath(const QString &path);
    // Writes pending changes merged into the file on disk: a temporary file renamed
    // over the old one (mode 0600). A failure is reported to the user, leaves the
    // previous file intact and keeps the changes pending.
    static bool sync();
    static bool hasPendingChanges();
    // sync() on behalf of this cursor: its destructor then has nothing left to write.
    bool flush();
    // Where a damaged or unreadable file was moved at the last load; empty if none.
    static QString setAsidePath();

    // Paths use "\" between keys; a leading "\" starts at the root, anything else is
    // relative to the current key.
    bool openKey(const QString &path, bool canCreate);
    void closeKey();
    QString currentPath() const;
    bool hasCurrentKey() const;

    bool keyExists(const QString &path) const;
    bool createKey(const QString &path);
    bool deleteKey(const QString &path); // with all its subkeys

    bool valueExists(const QString &name) const;
    bool deleteValue(const QString &name);
    QStringList valueNames() const;
    QStringList keyNames() const;

    int readInteger(const QString &name, int defaultValue) const;
    bool readBool(const QString &name, bool defaultValue) const;
    QString readString(const QString &name, const QString &defaultValue = QString()) const;
    QByteArray readBinary(const QString &name, const QByteArray &defaultValue = {}) const;

    bool writeInteger(const QString &name, int value);
    bool writeBool(const QString &name, bool value);
    bool writeString(const QString &name, const QString &value);
    bool writeBinary(const QString &name, const QByteArray &value);

private:
    QStringList resolve(const QString &path) const;
    bool writeVariant(const QString &name, const QVariant &data);
    void touched();

    RegistryStore *m_store;
    QStringList m_current; // components of the open key, in the caller's spelling
    bool m_open = false;
    bool m_wrote = false;
};
