#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Message flags kept at their Windows values, as the shared MsgBox adapter will take them.
enum SettingsMsgFlag : int {
    SettingsMsgError = 16,
    SettingsMsgWarning = 48,
    SettingsMsgInformation = 64,
};

// Message box of the settings store and the options dialog (the shared MsgBox
// adapter); the hook lets tests record messages instead of blocking on a modal box.
using SettingsMessageHook = std::function<void(const QString &text, int flags)>;
void settingsMessageBox(const QString &text, int flags);
void setSettingsMessageHook(SettingsMessageHook hook);

// The per-user hierarchical store behind every "\Software\Corvane\RU8Z..." key.
//
// One process-wide tree is read from an INI file on first use and written back by
// sync(). A Registry object is a cursor on that tree with a current key, in the manner
// of the original program's registry access: open a key, read or write its values.
// Key and value names match without regard to case and keep the spelling they were
// first written with. A Registry that changed the tree syncs when it is destroyed, so
// a block of writes reaches the file once, atomically.
//
// Values are kept as text, integer or binary. Typed reads follow one rule everywhere:
// an integer or boolean that is missing or not an integer gives the default; a string
// that is missing, binary or empty gives the default.
class Registry
{
public:
    Registry();
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // The settings file: VEXILO_CONFIG_FILE, else <XDG config>/Vexilo/vexilo.ini.
    static QString defaultFilePath();
    static QString filePath();
    // Points the store at another file and reads it (tests, command line). Unsaved
    // changes of the previous file are dropped.
    static void setFilePath(const QString &path);
    // Writes pending changes: a temporary file renamed over the old one (mode 0600).
    // A failure is reported to the user and leaves the previous file intact.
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
    void touched();

    QStringList m_current; // components of the open key, in the caller's spelling
    bool m_open = false;
    bool m_wrote = false;
};
