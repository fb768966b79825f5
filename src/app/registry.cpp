/*
 * Keeps the settings as one in-memory tree of keys and values, shaped like the registry with
 * backslash paths, and persists it as an INI file. The tree sits in a single process-wide Store
 * behind a recursive mutex and is loaded on first use; each Registry object is a cursor holding
 * its current key path. Writes mark the store dirty, and sync renders the whole tree with a
 * checksum to a staging file, then replaces the real file. Names match case-insensitively but keep
 * their first spelling. A damaged or unreadable file gives an empty tree and is moved aside where
 * possible.
 */
#include "app/registry.h"

#include "ui/msgbox.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVariant>

#include <climits>
#include <map>
#include <memory>
#include <optional>

// ---------------------------------------------------------------------------------------
// Message box of the settings store: the shared adapter, or a test hook

namespace {
// Being a function-local static, the hook is constructed on first use, whatever the order of
// static initialisation across files.
SettingsMessageHook &messageHook()
{
    static SettingsMessageHook hook;
    return hook;
}
} // namespace

void setSettingsMessageHook(SettingsMessageHook hook)
{
    messageHook() = std::move(hook);
}

void settingsMessageBox(const QString &text, int flags)
{
    // An installed hook takes every message, so tests receive the text and flags without any
    // dialog.
    if (messageHook()) {
        messageHook()(text, flags);
        return;
    }
    // Without a QApplication, for example under a bare QCoreApplication, no widget can be shown,
    // so the text goes to the warning log instead.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s", qPrintable(text));
        return;
    }
    MsgBox(text, flags);
}

// ---------------------------------------------------------------------------------------
// The store

namespace {

// Names the INI layer must never see raw: "/" and "\" are its group separators. The
// reserved names below start with a bare "%", which escaping never produces.
const QString kChecksumName = QStringLiteral("%checksum");
// This marker is written into keys that have neither values nor subkeys, since an INI file cannot
// hold an empty group. parseFile creates the key from it and then drops the marker.
const QString kEmptyKeyMarker = QStringLiteral("%key");
// It stands for the empty value name, which would otherwise become an empty INI key.
const QString kEmptyValueName = QStringLiteral("%empty");

// The case-folded name is the map key for both values and subkeys, so Width and WIDTH name the
// same entry.
QString fold(const QString &name)
{
    return name.toCaseFolded();
}

// Only the three characters the INI layer would misread are escaped: a/b% becomes a%2Fb%25.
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

QString unescapeName(const QString &text)
{
    if (text == kEmptyValueName)
        return QString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A % is decoded only when two characters follow it and they spell one of the three codes,
        // in either letter case. Any other % is copied unchanged.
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

// One stored value, held in its node's map under the folded name.
struct Value
{
    QString name;  // spelling of the first write
    QVariant data; // QString, int or QByteArray
};

// One key. Values and subkeys are both keyed by folded name, so they iterate, and are written and
// checksummed, in folded-name order rather than insertion order.
struct Node
{
    QString name;
    QMap<QString, Value> values;                       // by folded name
    std::map<QString, std::unique_ptr<Node>> children; // by folded name
};

// The single shared state. path stays empty until the first load picks the default, and loaded
// makes that load happen once. dirty means the tree differs from the file; aside holds where a
// damaged file was moved, or is empty.
struct Store
{
    QString path;
    bool loaded = false;
    bool dirty = false;
    QString aside;
    std::unique_ptr<Node> root = std::make_unique<Node>();
    QRecursiveMutex mutex;
};

Store &store()
{
    static Store s;
    return s;
}

// Text form of a value as it sits in the file, for the checksum and for string reads.
QString valueText(const QVariant &v)
{
    // A hand-written INI value with unquoted commas reads back as a list; joining it makes it one
    // string again.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    return v.toString();
}

// Serialises the tree into fixed text: a K line per key with its escaped path, and a V line per
// value. A value line carries B plus hex for bytes, or S plus text for anything else. An integer
// and its text give the same S line, so a file read back, where numbers arrive as strings, still
// matches the checksum taken from integers.
void canonical(const Node &node, const QString &path, QByteArray &out)
{
    out += "K" + path.toUtf8() + "\n";
    for (const Value &v : node.values) {
        out += "V" + escapeName(v.name).toUtf8() + "=";
        if (v.data.typeId() == QMetaType::QByteArray)
            out += "B" + v.data.toByteArray().toHex();
        else
            out += "S" + valueText(v.data).toUtf8();
        out += "\n";
    }
    for (const auto &[key, child] : node.children)
        canonical(*child, path + u'/' + escapeName(child->name), out);
}

QString checksumOf(const Node &root)
{
    QByteArray text;
    canonical(root, QString(), text);
    // The checksum is the first 32 hex digits, 128 bits, of the SHA-256 of that text.
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(32));
}

Node *childOf(Node *node, const QString &name)
{
    const auto it = node->children.find(fold(name));
    return it == node->children.end() ? nullptr : it->second.get();
}

Node *ensureChild(Node *node, const QString &name)
{
    // operator[] inserts an empty slot for a new folded name, which is then filled. An existing
    // child keeps its first spelling.
    auto &slot = node->children[fold(name)];
    if (!slot) {
        slot = std::make_unique<Node>();
        slot->name = name;
    }
    return slot.get();
}

// An empty component list yields the root, so a cursor with no key open reads and writes root
// values.
Node *findNode(const QStringList &components)
{
    Node *node = store().root.get();
    for (const QString &c : components) {
        node = childOf(node, c);
        if (!node)
            return nullptr;
    }
    return node;
}

void setValue(Node *node, const QString &name, const QVariant &data)
{
    Value &v = node->values[fold(name)];
    // A freshly inserted Value has a null name, and only then is the spelling recorded. A null
    // name is stored as an empty non-null string so that a later write doesn't replace it.
    // Example: writing Width and then WIDTH keeps the spelling Width with the second data.
    if (v.name.isNull())
        v.name = name.isNull() ? QString(QLatin1String("")) : name;
    v.data = data;
}

enum class LoadProblem { None, Unreadable, Damaged };

LoadProblem parseFile(const QByteArray &bytes, Node &root)
{
    // A NUL byte or invalid UTF-8 marks the file damaged before QSettings ever reads it.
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
    if (ini.status() != QSettings::NoError)
        return LoadProblem::Damaged;

    QString storedChecksum;
    for (const QString &key : ini.allKeys()) {
        // allKeys returns slash-joined paths of escaped group names, so each group part is
        // unescaped and created on the way down.
        QStringList parts = key.split(u'/');
        const QString last = parts.takeLast();
        Node *node = &root;
        for (const QString &p : parts)
            node = ensureChild(node, unescapeName(p));
        // Only a top-level %checksum is the checksum; the same name inside a group is an ordinary
        // value.
        if (parts.isEmpty() && last == kChecksumName) {
            storedChecksum = ini.value(key).toString();
            continue;
        }
        // The marker only makes its key exist, and ensureChild above has already done that.
        if (last == kEmptyKeyMarker)
            continue;
        const QVariant v = ini.value(key);
        // Byte arrays are kept as they are; everything else is stored as text, so an integer read
        // from the file becomes a string here.
        setValue(node, unescapeName(last),
                 v.typeId() == QMetaType::QByteArray ? v : QVariant(valueText(v)));
    }
    // Files written here carry a checksum: a truncated or altered file no longer
    // matches it. A file without one was written by hand and is taken as it is.
    if (!storedChecksum.isEmpty() && storedChecksum != checksumOf(root))
        return LoadProblem::Damaged;
    return LoadProblem::None;
}

QString setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    // An existing target name gets a counter, -1, -2 and so on, until the name is free.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // An empty result means the rename failed and the file is still at its old path.
    return QFile::rename(path, target) ? target : QString();
}

void loadStore(Store &s)
{
    // The tree is reset and loaded is set before reading. A failed load therefore leaves an empty
    // tree and is not retried on the next call.
    s.root = std::make_unique<Node>();
    s.dirty = false;
    s.aside.clear();
    s.loaded = true;
    if (s.path.isEmpty())
        s.path = Registry::defaultFilePath();

    const QFileInfo info(s.path);
    // A missing file is a normal first start: empty tree, no message, nothing set aside.
    if (!info.exists())
        return;
    LoadProblem problem = LoadProblem::None;
    QFile file(s.path);
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = LoadProblem::Unreadable;
    } else {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            problem = LoadProblem::Unreadable;
        file.close();
    }
    if (problem == LoadProblem::None) {
        // Parsing goes into a separate tree, so a half-parsed damaged file never becomes the
        // store.
        auto parsed = std::make_unique<Node>();
        problem = parseFile(bytes, *parsed);
        if (problem == LoadProblem::None) {
            s.root = std::move(parsed);
            return;
        }
    }

    // Start from defaults, but keep the old file where the user can find it: the next
    // save must not destroy it silently.
    s.aside = setAside(s.path);
    QString text = problem == LoadProblem::Damaged
                       ? QStringLiteral("設定ファイルが壊れているため、初期設定で起動します。")
                       : QStringLiteral("設定ファイルを読み込めないため、初期設定で起動します。");
    text += u'\n' + QDir::toNativeSeparators(s.path);
    if (!s.aside.isEmpty())
        text += QStringLiteral("\n元のファイルは次の名前で保存しました。\n") +
                QDir::toNativeSeparators(s.aside);
    else
        text += QStringLiteral("\n元のファイルを退避できませんでした。");
    settingsMessageBox(text, SettingsMsgWarning);
}

Store &loadedStore()
{
    // Every public operation goes through here, so whichever call comes first triggers the load.
    Store &s = store();
    if (!s.loaded)
        loadStore(s);
    return s;
}

void writeNode(QSettings &ini, const Node &node, const QString &prefix)
{
    for (const Value &v : node.values)
        ini.setValue(prefix + escapeName(v.name), v.data);
    // The prefix test skips the root, whose values sit outside any group.
    if (node.values.isEmpty() && node.children.empty() && !prefix.isEmpty())
        ini.setValue(prefix + kEmptyKeyMarker, QString());
    for (const auto &[key, child] : node.children)
        writeNode(ini, *child, prefix + escapeName(child->name) + u'/');
}

void reportWriteError(const QString &path, const QString &reason)
{
    settingsMessageBox(QStringLiteral("設定ファイルを保存できませんでした。\n") +
                           QDir::toNativeSeparators(path) + u'\n' + reason,
                       SettingsMsgError);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Registry: store-wide operations

QString Registry::defaultFilePath()
{
    // A non-empty environment variable overrides the per-user config folder.
    const QString env = qEnvironmentVariable("VEXILO_CONFIG_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vexilo/vexilo.ini");
}

QString Registry::filePath()
{
    QMutexLocker lock(&store().mutex);
    return loadedStore().path;
}

void Registry::setFilePath(const QString &path)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    // Switching paths reloads at once, so the previous tree, including unsaved changes, is
    // discarded.
    s.path = path;
    loadStore(s);
}

QString Registry::setAsidePath()
{
    QMutexLocker lock(&store().mutex);
    return loadedStore().aside;
}

bool Registry::hasPendingChanges()
{
    QMutexLocker lock(&store().mutex);
    return loadedStore().dirty;
}

bool Registry::sync()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    loadedStore();
    // With nothing changed since the last load or save, the file is left untouched and the call
    // succeeds.
    if (!s.dirty)
        return true;

    // QSettings renders the INI text into a private folder; QSaveFile then replaces the
    // real file in one rename, so a crash leaves either the old or the new file.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        reportWriteError(s.path, dir.errorString());
        return false;
    }
    const QString staging = dir.filePath(QStringLiteral("write.ini"));
    {
        QSettings ini(staging, QSettings::IniFormat);
        // The checksum comes from the in-memory tree, and parseFile recomputes it from what it
        // reads back. Both sides go through canonical, so they agree.
        ini.setValue(kChecksumName, checksumOf(*s.root));
        writeNode(ini, *s.root, QString());
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            reportWriteError(s.path, QStringLiteral("一時ファイルに書き込めませんでした。"));
            return false;
        }
    }
    QFile rendered(staging);
    if (!rendered.open(QIODevice::ReadOnly)) {
        reportWriteError(s.path, rendered.errorString());
        return false;
    }
    const QByteArray bytes = rendered.readAll();

    const QFileInfo info(s.path);
    if (!info.dir().exists() && !QDir().mkpath(info.absolutePath())) {
        reportWriteError(s.path, QStringLiteral("フォルダを作成できませんでした。"));
        return false;
    }
    QSaveFile out(s.path);
    if (!out.open(QIODevice::WriteOnly)) {
        reportWriteError(s.path, out.errorString());
        return false;
    }
    // Stored passwords are only scrambled: the file is for its owner's eyes.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // On any failure dirty stays true, so a later sync writes the whole tree again.
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        reportWriteError(s.path, out.errorString());
        out.cancelWriting();
        return false;
    }
    s.dirty = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Registry: cursor operations

Registry::Registry() = default;

Registry::~Registry()
{
    // Only a cursor that wrote saves when destroyed; a cursor that only read never touches the
    // file.
    if (m_wrote)
        sync();
}

bool Registry::flush()
{
    // m_wrote is cleared first, so the destructor does not sync again, whatever sync returns.
    m_wrote = false;
    return sync();
}

void Registry::touched()
{
    // dirty is store-wide while m_wrote belongs to this cursor; every caller holds the store mutex
    // here.
    store().dirty = true;
    m_wrote = true;
}

QStringList Registry::resolve(const QString &path) const
{
    // A leading backslash starts from the root; anything else is relative to the current key.
    // Empty parts are dropped, so A\\B gives A, B, and an empty path gives the current key.
    QStringList parts = path.startsWith(u'\\') ? QStringList() : m_current;
    for (const QString &p : path.split(u'\\', Qt::SkipEmptyParts))
        parts << p;
    return parts;
}

bool Registry::openKey(const QString &path, bool canCreate)
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    const QStringList parts = resolve(path);
    // An existing key is simply opened. A missing path is created only when canCreate is set, and
    // a failed open leaves the cursor where it was.
    if (!findNode(parts)) {
        if (!canCreate)
            return false;
        Node *node = store().root.get();
        for (const QString &p : parts)
            node = ensureChild(node, p);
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
    // With no components, the root reads back as a single backslash.
    return u'\\' + m_current.join(u'\\');
}

bool Registry::hasCurrentKey() const
{
    return m_open;
}

bool Registry::keyExists(const QString &path) const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    return findNode(resolve(path)) != nullptr;
}

bool Registry::createKey(const QString &path)
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    const QStringList parts = resolve(path);
    if (findNode(parts))
        return true;
    Node *node = store().root.get();
    for (const QString &p : parts)
        node = ensureChild(node, p);
    touched();
    return true;
}

bool Registry::deleteKey(const QString &path)
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    QStringList parts = resolve(path);
    if (parts.isEmpty())
        return false;
    const QString last = parts.takeLast();
    Node *parent = findNode(parts);
    // Erasing the child removes its whole subtree. The root itself can't be deleted, since an
    // empty path returned false above.
    if (!parent || parent->children.erase(fold(last)) == 0)
        return false;
    touched();
    return true;
}

bool Registry::valueExists(const QString &name) const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    // If another cursor deleted this key, findNode fails, and value operations report nothing
    // rather than recreating the key.
    const Node *node = findNode(m_current);
    return node && node->values.contains(fold(name));
}

bool Registry::deleteValue(const QString &name)
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    Node *node = findNode(m_current);
    if (!node || node->values.remove(fold(name)) == 0)
        return false;
    touched();
    return true;
}

QStringList Registry::valueNames() const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    QStringList names;
    if (const Node *node = findNode(m_current)) {
        // Names come out in folded-name order, each with its first spelling.
        for (const Value &v : node->values)
            names << v.name;
    }
    return names;
}

QStringList Registry::keyNames() const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    QStringList names;
    if (const Node *node = findNode(m_current)) {
        for (const auto &[key, child] : node->children)
            names << child->name;
    }
    return names;
}

namespace {
const QVariant *lookup(const QStringList &current, const QString &name)
{
    const Node *node = findNode(current);
    if (!node)
        return nullptr;
    const auto it = node->values.constFind(fold(name));
    return it == node->values.cend() ? nullptr : &it->data;
}
} // namespace

namespace {
// Integer reading rule: a 32-bit number, or nothing. Colours such as 0x80000008 come
// back negative, as they were written.
std::optional<int> integerOf(const QVariant *v)
{
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::Int)
        return v->toInt();
    if (v->typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v->toString().toLongLong(&ok);
    // Accepts INT_MIN to UINT_MAX. Values above INT_MAX wrap through quint32, so 2147483656 reads
    // as -2147483640. Byte arrays and other types give nothing.
    if (!ok || n < INT_MIN || n > qlonglong(UINT_MAX))
        return std::nullopt;
    return int(quint32(n));
}
} // namespace

int Registry::readInteger(const QString &name, int defaultValue) const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    return integerOf(lookup(m_current, name)).value_or(defaultValue);
}

bool Registry::readBool(const QString &name, bool defaultValue) const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    const std::optional<int> n = integerOf(lookup(m_current, name));
    // Any non-zero integer is true; a missing or non-numeric value gives the default.
    return n ? *n != 0 : defaultValue;
}

QString Registry::readString(const QString &name, const QString &defaultValue) const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    const QVariant *v = lookup(m_current, name);
    if (!v || v->typeId() == QMetaType::QByteArray)
        return defaultValue;
    const QString text = valueText(*v);
    // An empty stored string reads as the default, just like a missing value.
    return text.isEmpty() ? defaultValue : text;
}

QByteArray Registry::readBinary(const QString &name, const QByteArray &defaultValue) const
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    const QVariant *v = lookup(m_current, name);
    // Only byte-array values count; a string stored under this name gives the default.
    if (!v || v->typeId() != QMetaType::QByteArray)
        return defaultValue;
    return v->toByteArray();
}

namespace {
bool writeVariant(const QStringList &current, const QString &name, const QVariant &data)
{
    Node *node = findNode(current);
    // This fails only when the current key no longer exists, so nothing is written into a key that
    // is gone.
    if (!node)
        return false;
    setValue(node, name, data);
    return true;
}
} // namespace

bool Registry::writeInteger(const QString &name, int value)
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    if (!writeVariant(m_current, name, QVariant(value)))
        return false;
    touched();
    return true;
}

bool Registry::writeBool(const QString &name, bool value)
{
    // Booleans are stored as the integers 1 and 0, so readInteger reads them as well.
    return writeInteger(name, value ? 1 : 0);
}

bool Registry::writeString(const QString &name, const QString &value)
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    // A null string is stored as an empty one, so the stored variant is always a non-null QString.
    const QString text = value.isNull() ? QString(QLatin1String("")) : value;
    if (!writeVariant(m_current, name, QVariant(text)))
        return false;
    touched();
    return true;
}

bool Registry::writeBinary(const QString &name, const QByteArray &value)
{
    QMutexLocker lock(&store().mutex);
    loadedStore();
    if (!writeVariant(m_current, name, QVariant(value)))
        return false;
    touched();
    return true;
}
