/*
 * Keeps a registry-style tree of keys and typed values in an INI file, with names matched without
 * regard to case and escaped for the INI layer. A store parses the file into a Node tree, and
 * Registry cursors open keys and read or write through it under the store's mutex. Every change is
 * also recorded; on sync the file is read again under a lock file, the recorded changes are
 * replayed over it, and the result is rendered through QSettings and saved in one rename. Reads
 * reload the tree when the file's stamp changes, and a file that cannot be read is renamed aside
 * with a report.
 */
#include "core/registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVariant>

#include <sys/stat.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// ---------------------------------------------------------------------------------------
// The tree

namespace {

// Names the INI layer must never see raw: "/" and "\" are its group separators. The
// reserved names below start with a bare "%", which escaping never produces.
const QString kEmptyKeyMarker = QStringLiteral("%key");
// escapeName turns "%" into "%25", so a real value named "%empty" is written as "%25empty" and
// cannot clash with this marker.
const QString kEmptyValueName = QStringLiteral("%empty");
// Older files carry a checksum of their content; it is read past, never written.
const QString kChecksumName = QStringLiteral("%checksum");

// Every map lookup in the tree goes through this, so "UserID" and "userid" reach the same entry.
QString fold(const QString &name)
{
    return name.toCaseFolded();
}

// Encodes only %, / and \, so no INI group separator survives; for example "a/b%" becomes
// "a%2Fb%25".
QString escapeName(const QString &name)
{
    if (name.isEmpty())
        return kEmptyValueName;
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'/')
            out += QLatin1String("%2F");
        else if (c == u'\\')
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

// Reverses escapeName, taking the hex digits in either case; a "%" not followed by one of the
// three codes is kept as it stands.
QString unescapeName(const QString &text)
{
    if (text == kEmptyValueName)
        return QString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size()) {
            const QStringView code = QStringView(text).mid(i + 1, 2);
            if (code.compare(QLatin1String("25"), Qt::CaseInsensitive) == 0) {
                out += u'%';
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("2F"), Qt::CaseInsensitive) == 0) {
                out += u'/';
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("5C"), Qt::CaseInsensitive) == 0) {
                out += u'\\';
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The map key is the folded name; the stored spelling is what valueNames returns and what gets
// written back.
struct Value
{
    QString name;  // spelling of the first write
    QVariant data; // QString, int or QByteArray
};

struct Node
{
    QString name;
    QMap<QString, Value> values;                       // by folded name
    std::map<QString, std::unique_ptr<Node>> children; // by folded name

    // Deep copy used by sync when the file on disk cannot be merged and this copy's tree is
    // written whole.
    std::unique_ptr<Node> clone() const
    {
        auto copy = std::make_unique<Node>();
        copy->name = name;
        copy->values = values;
        for (const auto &[key, child] : children)
            copy->children[key] = child->clone();
        return copy;
    }
};

// Text form of a value as it sits in the file, for string reads.
QString valueText(const QVariant &v)
{
    // QSettings may hand back a list for an unquoted value containing commas; joining with ", "
    // restores the text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    return v.toString();
}

Node *childOf(Node *node, const QString &name)
{
    const auto it = node->children.find(fold(name));
    return it == node->children.end() ? nullptr : it->second.get();
}

// A missing child takes the spelling given here; an existing child keeps the spelling it was first
// created with.
Node *ensureChild(Node *node, const QString &name)
{
    auto &slot = node->children[fold(name)];
    if (!slot) {
        slot = std::make_unique<Node>();
        slot->name = name;
    }
    return slot.get();
}

// Walks one level per component; an empty list yields the root itself.
Node *findNode(Node *root, const QStringList &components)
{
    Node *node = root;
    for (const QString &c : components) {
        node = childOf(node, c);
        if (!node)
            return nullptr;
    }
    return node;
}

Node *ensureNode(Node *root, const QStringList &components)
{
    Node *node = root;
    for (const QString &c : components)
        node = ensureChild(node, c);
    return node;
}

// A new entry takes the caller's spelling, with a null name stored as an empty non-null string,
// because isNull marks an entry not yet named. A later write in another case changes only the
// data.
void setValue(Node *node, const QString &name, const QVariant &data)
{
    Value &v = node->values[fold(name)];
    if (v.name.isNull())
        v.name = name.isNull() ? QString(QLatin1String("")) : name;
    v.data = data;
}

// Removes the last component from its parent together with its whole subtree. An empty path (the
// root), a missing parent or a missing child returns false.
bool eraseNode(Node *root, QStringList components)
{
    if (components.isEmpty())
        return false;
    const QString last = components.takeLast();
    Node *parent = findNode(root, components);
    return parent && parent->children.erase(fold(last)) > 0;
}

// One change made by this copy, kept until it reached the file, so that it can be laid
// over whatever another copy wrote in the meantime.
struct Change
{
    enum Kind { SetValue, DeleteValue, CreateKey, DeleteKey } kind;
    QStringList key;
    QString name;
    QVariant data;
};

// Lays one change over a tree read from the file. `mine` is this copy's whole tree: a
// key this copy writes into that the file no longer has (another copy removed it)
// comes back whole, as this copy has it, not as a fragment of the values written.
void replay(Node *root, const Change &c, Node *mine)
{
    // SetValue on a key the file lost recreates it, first copying this copy's values for it;
    // deleting something already gone does nothing.
    switch (c.kind) {
    case Change::SetValue: {
        Node *node = findNode(root, c.key);
        if (!node) {
            node = ensureNode(root, c.key);
            if (const Node *own = findNode(mine, c.key))
                node->values = own->values;
        }
        setValue(node, c.name, c.data);
        break;
    }
    case Change::DeleteValue:
        if (Node *node = findNode(root, c.key))
            node->values.remove(fold(c.name));
        break;
    case Change::CreateKey:
        ensureNode(root, c.key);
        break;
    case Change::DeleteKey:
        eraseNode(root, c.key);
        break;
    }
}

// Missing means no file yet and acts like an empty file; Unreadable and Damaged lead to setting
// the file aside at load or at sync.
enum class LoadProblem { None, Missing, Unreadable, Damaged };

// A file that does not parse as settings is damaged. Whether its values are the ones
// last written here does not matter: the file is the user's to edit.
LoadProblem parseFile(const QByteArray &bytes, Node &root)
{
    // A NUL byte, or bytes that are not valid UTF-8, mark the file damaged before QSettings ever
    // sees it.
    if (bytes.contains('\0'))
        return LoadProblem::Damaged;
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError())
        return LoadProblem::Damaged;

    // A private copy, so that QSettings' cache of parsed files never answers for an
    // older version of the same path.
    QTemporaryDir dir;
    if (!dir.isValid())
        return LoadProblem::Unreadable;
    const QString copy = dir.filePath(QStringLiteral("read.ini"));
    {
        QFile f(copy);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return LoadProblem::Unreadable;
    }
    QSettings ini(copy, QSettings::IniFormat);
    // QSettings parses on construction, so a format error already shows in status here.
    if (ini.status() != QSettings::NoError)
        return LoadProblem::Damaged;

    for (const QString &key : ini.allKeys()) {
        // Keys come back as group/.../name; each group part becomes a child node, so intermediate
        // keys exist even when they hold no values.
        QStringList parts = key.split(u'/');
        const QString last = parts.takeLast();
        // The checksum is skipped only at the top level; a value of that name inside a key is
        // kept.
        if (parts.isEmpty() && last == kChecksumName)
            continue;
        Node *node = &root;
        for (const QString &p : parts)
            node = ensureChild(node, unescapeName(p));
        // The marker only makes an empty key exist, and the loop above has already created it.
        if (last == kEmptyKeyMarker)
            continue;
        const QVariant v = ini.value(key);
        // Binary values stay QByteArray and everything else is kept as text, so an integer read
        // from the file is a string until integerOf parses it.
        setValue(node, unescapeName(last),
                 v.typeId() == QMetaType::QByteArray ? v : QVariant(valueText(v)));
    }
    return LoadProblem::None;
}

LoadProblem readFile(const QString &path, Node &root)
{
    // Existence is checked first so that a file which is not there is reported as Missing, not
    // Unreadable.
    if (!QFileInfo::exists(path))
        return LoadProblem::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadProblem::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LoadProblem::Unreadable;
    return parseFile(bytes, root);
}

// Identifies one version of the file: every save renames a new file over the old one.
struct FileStamp
{
    bool exists = false;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;

    // A path that cannot be stat'ed gives exists = false with all zeros, which equals the stamp of
    // any other missing file.
    static FileStamp of(const QString &path)
    {
        FileStamp s;
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return s;
        s.exists = true;
        s.inode = st.st_ino;
        s.size = st.st_size;
        // Times are kept in nanoseconds: 1 s and 5 ns give 1000000005.
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return s;
    }
    bool operator==(const FileStamp &) const = default;
};

// Renames the file to path.damaged-<date-time>, adding -1, -2 and so on while that name is taken.
// Returns the new name, or an empty string when the rename fails.
QString setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

// Tells the user that the file could not be used and where it went: at start the
// defaults take its place, at a save what this copy holds.
enum class SetAsideWhen { AtStart, AtSave };

void reportSetAside(const QString &path, const QString &aside, LoadProblem problem,
                    SetAsideWhen when)
{
    // The message names the kind of problem and whether defaults or the current settings take the
    // file's place, then the path and either the new name or a note that the file could not be
    // moved.
    QString text = problem == LoadProblem::Damaged
                       ? QStringLiteral("設定ファイルが壊れているため、")
                       : QStringLiteral("設定ファイルを読み込めないため、");
    text += when == SetAsideWhen::AtStart ? QStringLiteral("初期設定で起動します。")
                                          : QStringLiteral("現在の設定で保存し直します。");
    text += u'\n' + QDir::toNativeSeparators(path);
    if (!aside.isEmpty())
        text += QStringLiteral("\n元のファイルは次の名前で保存しました。\n") +
                QDir::toNativeSeparators(aside);
    else
        text += QStringLiteral("\n元のファイルを退避できませんでした。");
    settingsMessageBox(text, SettingsMsgWarning);
}

// Writes the values under the prefix, then recurses into the children. A non-root key with no
// values and no children gets the marker, because an INI file has no empty groups: an empty key
// A\B becomes A/B/%key.
void writeNode(QSettings &ini, const Node &node, const QString &prefix)
{
    for (const Value &v : node.values)
        ini.setValue(prefix + escapeName(v.name), v.data);
    if (node.values.isEmpty() && node.children.empty() && !prefix.isEmpty())
        ini.setValue(prefix + kEmptyKeyMarker, QString());
    for (const auto &[key, child] : node.children)
        writeNode(ini, *child, prefix + escapeName(child->name) + u'/');
}

// Shows the path and the reason; sync reports every failure after its load through this or through
// reportSetAside.
void reportWriteError(const QString &path, const QString &reason)
{
    settingsMessageBox(QStringLiteral("設定ファイルを保存できませんでした。\n") +
                           QDir::toNativeSeparators(path) + u'\n' + reason,
                       SettingsMsgError);
}

// The INI text of a tree, rendered by QSettings in a private folder.
std::optional<QByteArray> render(const Node &root, QString *error)
{
    // Rendering through QSettings in a fresh temporary folder produces the same INI form that
    // parseFile reads back; the caller writes the bytes to the real path itself.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = dir.errorString();
        return std::nullopt;
    }
    const QString staging = dir.filePath(QStringLiteral("write.ini"));
    {
        QSettings ini(staging, QSettings::IniFormat);
        writeNode(ini, root, QString());
        // sync forces the write, so the status and the file are final before they are read back.
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            *error = QStringLiteral("一時ファイルに書き込めませんでした。");
            return std::nullopt;
        }
    }
    QFile rendered(staging);
    // An absent staging file is taken as empty content, not as an error.
    if (!rendered.exists())
        return QByteArray(); // an empty tree
    if (!rendered.open(QIODevice::ReadOnly)) {
        *error = rendered.errorString();
        return std::nullopt;
    }
    return rendered.readAll();
}

} // namespace

// ---------------------------------------------------------------------------------------
// RegistryStore

struct RegistryStore::Data
{
    // Empty until the first load, which fills in the default path.
    QString path;
    bool loaded = false;
    // Where the last unreadable file was moved; cleared on each load.
    QString aside;
    std::unique_ptr<Node> root = std::make_unique<Node>(); // the file + pending changes
    // Changes made since the last successful sync, in order; they are replayed onto each fresh
    // read of the file.
    std::vector<Change> pending;
    FileStamp stamp; // the version of the file `root` was built from
    // Every public entry point locks this before touching the tree or the pending list.
    QRecursiveMutex mutex;

    // Discards the tree and pending changes, then reads the file, keeping an empty tree on any
    // problem. Only for Unreadable or Damaged is the file moved aside, and the stamp is taken
    // again so the move is not seen as another copy's write.
    void load()
    {
        root = std::make_unique<Node>();
        pending.clear();
        aside.clear();
        loaded = true;
        if (path.isEmpty())
            path = Registry::defaultFilePath();
        stamp = FileStamp::of(path);
        auto parsed = std::make_unique<Node>();
        const LoadProblem problem = readFile(path, *parsed);
        if (problem == LoadProblem::None)
            root = std::move(parsed);
        if (problem == LoadProblem::None || problem == LoadProblem::Missing)
            return;
        // Start from defaults, but keep the old file where the user can find it: the
        // next save must not destroy it silently.
        aside = setAside(path);
        stamp = FileStamp::of(path);
        reportSetAside(path, aside, problem, SetAsideWhen::AtStart);
    }

    // The tree as it should be seen now: loaded on first use, read again when another
    // copy has replaced the file, with this copy's pending changes laid over it.
    Node *ready()
    {
        // The first call loads and needs no stamp check.
        if (!loaded) {
            load();
            return root.get();
        }
        const FileStamp now = FileStamp::of(path);
        if (now == stamp)
            return root.get();
        auto fresh = std::make_unique<Node>();
        const LoadProblem problem = readFile(path, *fresh);
        // A file being damaged meanwhile is dealt with when this copy writes.
        if (problem == LoadProblem::None || problem == LoadProblem::Missing) {
            // This copy's unsaved changes are laid over the new file so that reads see both; the
            // old tree only supplies whole keys for replay.
            for (const Change &c : pending)
                replay(fresh.get(), c, root.get());
            root = std::move(fresh);
        }
        // The stamp is taken even when the read failed, so a damaged file is not read again on
        // every call.
        stamp = now;
        return root.get();
    }

    void record(Change change) { pending.push_back(std::move(change)); }

    // Returns true at once when nothing is pending. Otherwise it creates the folder, takes the
    // lock file, reads and merges, renders and saves, and only after a full commit adopts the
    // merged tree and clears pending. Each failure returns false with pending kept, so a later
    // sync tries again.
    bool sync()
    {
        if (!loaded)
            load();
        if (pending.empty())
            return true;
        const QFileInfo info(path);
        if (!info.dir().exists() && !QDir().mkpath(info.absolutePath())) {
            reportWriteError(path, QStringLiteral("フォルダを作成できませんでした。"));
            return false;
        }
        // Another copy must not rewrite the file between our read and our rename.
        QLockFile lock(path + QStringLiteral(".lock"));
        // Waits up to 10 seconds; LockFailedError means another holder has it, any other error
        // means the lock file could not be made.
        if (!lock.tryLock(10000)) {
            reportWriteError(path, lock.error() == QLockFile::LockFailedError
                                       ? QStringLiteral("他のプログラムが使用中です。")
                                       : QStringLiteral("ロックファイルを作成できませんでした。"));
            return false;
        }

        auto merged = std::make_unique<Node>();
        // The file is read again under the lock rather than taken from root, so writes from other
        // copies since the last ready() are kept.
        const LoadProblem problem = readFile(path, *merged);
        if (problem == LoadProblem::None || problem == LoadProblem::Missing) {
            for (const Change &c : pending)
                replay(merged.get(), c, root.get());
        } else {
            // What is on disk now cannot be merged into: keep it aside, write ours.
            const QString movedTo = setAside(path);
            reportSetAside(path, movedTo, problem, SetAsideWhen::AtSave);
            if (movedTo.isEmpty())
                return false;
            aside = movedTo;
            // With the unreadable file moved away, this copy's whole tree becomes the new file.
            merged = root->clone();
        }

        QString error;
        const std::optional<QByteArray> bytes = render(*merged, &error);
        if (!bytes) {
            reportWriteError(path, error);
            return false;
        }
        // QSaveFile replaces the real file in one rename, so a crash leaves either the
        // old or the new file.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            reportWriteError(path, out.errorString());
            return false;
        }
        // Stored passwords are only scrambled: the file is for its owner's eyes.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A short write or a failed commit leaves the old file in place, and cancelWriting drops
        // the temporary.
        if (out.write(*bytes) != bytes->size() || !out.commit()) {
            reportWriteError(path, out.errorString());
            out.cancelWriting();
            return false;
        }
        root = std::move(merged);
        pending.clear();
        // Restamping after the rename keeps ready() from reading this copy's own write again.
        stamp = FileStamp::of(path);
        return true;
    }
};

namespace {
// A settable override for current(); null means processStore().
RegistryStore *&currentStore()
{
    static RegistryStore *store = nullptr;
    return store;
}

RegistryStore &processStore()
{
    // Built on first use with an empty path, so the default path is chosen at its first load.
    static RegistryStore store;
    return store;
}
} // namespace

RegistryStore::RegistryStore(const QString &path) : d(std::make_unique<Data>())
{
    d->path = path;
}

RegistryStore::~RegistryStore()
{
    // Clears the override when it points here, so current() falls back to the process store
    // instead of a destroyed one.
    if (currentStore() == this)
        currentStore() = nullptr;
}

RegistryStore &RegistryStore::current()
{
    RegistryStore *store = currentStore();
    return store ? *store : processStore();
}

void RegistryStore::setCurrent(RegistryStore *store)
{
    currentStore() = store;
}

QString RegistryStore::path() const
{
    QMutexLocker lock(&d->mutex);
    // ready() makes an unloaded store resolve its default path first.
    d->ready();
    return d->path;
}

void RegistryStore::setPath(const QString &path)
{
    QMutexLocker lock(&d->mutex);
    d->path = path;
    // Loads from the new path at once, dropping any pending changes not yet synced.
    d->load();
}

bool RegistryStore::sync()
{
    QMutexLocker lock(&d->mutex);
    return d->sync();
}

bool RegistryStore::hasPendingChanges() const
{
    QMutexLocker lock(&d->mutex);
    d->ready();
    return !d->pending.empty();
}

QString RegistryStore::setAsidePath() const
{
    QMutexLocker lock(&d->mutex);
    d->ready();
    return d->aside;
}

// ---------------------------------------------------------------------------------------
// Registry: store-wide operations

QString Registry::defaultFilePath()
{
    // A non-empty environment variable overrides the user config location.
    const QString env = qEnvironmentVariable("VEXILO_CONFIG_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vexilo/vexilo.ini");
}

QString Registry::filePath()
{
    return RegistryStore::current().path();
}

void Registry::setFilePath(const QString &path)
{
    RegistryStore::current().setPath(path);
}

QString Registry::setAsidePath()
{
    return RegistryStore::current().setAsidePath();
}

bool Registry::hasPendingChanges()
{
    return RegistryStore::current().hasPendingChanges();
}

bool Registry::sync()
{
    return RegistryStore::current().sync();
}

// ---------------------------------------------------------------------------------------
// Registry: cursor operations

Registry::Registry() : m_store(&RegistryStore::current()) {}

Registry::Registry(RegistryStore &store) : m_store(&store) {}

Registry::~Registry()
{
    // A cursor that wrote saves the store when it goes away, so a function's local Registry saves
    // its writes at scope end; a failed save is reported but not returned.
    if (m_wrote)
        m_store->sync();
}

bool Registry::flush()
{
    // The flag is cleared first, so the destructor does not save again even when this save failed.
    m_wrote = false;
    return m_store->sync();
}

void Registry::touched()
{
    m_wrote = true;
}

QStringList Registry::resolve(const QString &path) const
{
    // A leading backslash makes the path absolute; otherwise it is relative to the open key. Empty
    // parts are dropped, so "\A\\B" and, from the root, "A\B" both give [A, B].
    QStringList parts = path.startsWith(u'\\') ? QStringList() : m_current;
    for (const QString &p : path.split(u'\\', Qt::SkipEmptyParts))
        parts << p;
    return parts;
}

bool Registry::openKey(const QString &path, bool canCreate)
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    Node *root = d.ready();
    const QStringList parts = resolve(path);
    // Creating a missing key records one CreateKey for the whole path. On failure the cursor stays
    // on the key it had open.
    if (!findNode(root, parts)) {
        if (!canCreate)
            return false;
        ensureNode(root, parts);
        d.record({Change::CreateKey, parts, {}, {}});
        touched();
    }
    m_current = parts;
    m_open = true;
    return true;
}

void Registry::closeKey()
{
    m_current.clear();
    m_open = false;
}

QString Registry::currentPath() const
{
    // With no key open this is a lone backslash.
    return u'\\' + m_current.join(u'\\');
}

bool Registry::hasCurrentKey() const
{
    return m_open;
}

bool Registry::keyExists(const QString &path) const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    // A relative path resolves from the open key, like every other cursor call.
    return findNode(d.ready(), resolve(path)) != nullptr;
}

bool Registry::createKey(const QString &path)
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    Node *root = d.ready();
    const QStringList parts = resolve(path);
    if (findNode(root, parts))
        return true;
    ensureNode(root, parts);
    d.record({Change::CreateKey, parts, {}, {}});
    touched();
    return true;
}

bool Registry::deleteKey(const QString &path)
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    const QStringList parts = resolve(path);
    // The change is recorded only when something was removed; the root or a missing key returns
    // false.
    if (!eraseNode(d.ready(), parts))
        return false;
    d.record({Change::DeleteKey, parts, {}, {}});
    touched();
    return true;
}

bool Registry::valueExists(const QString &name) const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    // Uses the open key's path; if another copy removed that key, this reports false.
    const Node *node = findNode(d.ready(), m_current);
    return node && node->values.contains(fold(name));
}

bool Registry::deleteValue(const QString &name)
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    Node *node = findNode(d.ready(), m_current);
    if (!node || node->values.remove(fold(name)) == 0)
        return false;
    // The name is recorded as given; replay folds it again.
    d.record({Change::DeleteValue, m_current, name, {}});
    touched();
    return true;
}

QStringList Registry::valueNames() const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    QStringList names;
    if (const Node *node = findNode(d.ready(), m_current)) {
        // QMap order is the folded-name order, and each name keeps its stored spelling.
        for (const Value &v : node->values)
            names << v.name;
    }
    return names;
}

QStringList Registry::keyNames() const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    QStringList names;
    if (const Node *node = findNode(d.ready(), m_current)) {
        // Children come in folded-name order under their first spelling.
        for (const auto &[key, child] : node->children)
            names << child->name;
    }
    return names;
}

namespace {
// Null when either the key or the value is missing in the current view.
const QVariant *lookup(Node *root, const QStringList &current, const QString &name)
{
    const Node *node = findNode(root, current);
    if (!node)
        return nullptr;
    const auto it = node->values.constFind(fold(name));
    return it == node->values.cend() ? nullptr : &it->data;
}

// Integer reading rule: a 32-bit number, or nothing. Colours such as 0x80000008 come
// back negative, as they were written.
std::optional<int> integerOf(const QVariant *v)
{
    // Accepts a stored int or decimal text in INT_MIN..UINT_MAX. Values above INT_MAX wrap through
    // quint32: 2147483656 (0x80000008) gives -2147483640. Hex text and anything else give no
    // number.
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::Int)
        return v->toInt();
    if (v->typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v->toString().toLongLong(&ok);
    if (!ok || n < INT_MIN || n > qlonglong(UINT_MAX))
        return std::nullopt;
    return int(quint32(n));
}
} // namespace

int Registry::readInteger(const QString &name, int defaultValue) const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    // Returns the default when the value is missing or is not a number by integerOf's rule.
    return integerOf(lookup(d.ready(), m_current, name)).value_or(defaultValue);
}

bool Registry::readBool(const QString &name, bool defaultValue) const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    const std::optional<int> n = integerOf(lookup(d.ready(), m_current, name));
    // Any non-zero number is true, so "2" and "-1" read as true; a non-number gives the default.
    return n ? *n != 0 : defaultValue;
}

QString Registry::readString(const QString &name, const QString &defaultValue) const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    const QVariant *v = lookup(d.ready(), m_current, name);
    // Binary values and empty text both give the default, so an empty string written here cannot
    // be told from a missing one.
    if (!v || v->typeId() == QMetaType::QByteArray)
        return defaultValue;
    const QString text = valueText(*v);
    return text.isEmpty() ? defaultValue : text;
}

QByteArray Registry::readBinary(const QString &name, const QByteArray &defaultValue) const
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    const QVariant *v = lookup(d.ready(), m_current, name);
    // Only a binary value counts; a string of the same name gives the default.
    if (!v || v->typeId() != QMetaType::QByteArray)
        return defaultValue;
    return v->toByteArray();
}

bool Registry::writeVariant(const QString &name, const QVariant &data)
{
    RegistryStore::Data &d = *m_store->d;
    QMutexLocker lock(&d.mutex);
    // Fails without recording when the open key no longer exists in the current view. With no key
    // open, m_current is empty and the value goes to the root.
    Node *node = findNode(d.ready(), m_current);
    if (!node)
        return false;
    setValue(node, name, data);
    // The tree is updated at once and the change is queued for the next sync.
    d.record({Change::SetValue, m_current, name, data});
    touched();
    return true;
}

bool Registry::writeInteger(const QString &name, int value)
{
    return writeVariant(name, QVariant(value));
}

bool Registry::writeBool(const QString &name, bool value)
{
    // Stored as 1 or 0, the integer form readBool reads.
    return writeInteger(name, value ? 1 : 0);
}

bool Registry::writeString(const QString &name, const QString &value)
{
    // A null string is stored as an empty non-null one.
    return writeVariant(name, QVariant(value.isNull() ? QString(QLatin1String("")) : value));
}

bool Registry::writeBinary(const QString &name, const QByteArray &value)
{
    return writeVariant(name, QVariant(value));
}
