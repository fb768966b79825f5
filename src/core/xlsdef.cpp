/*
 * Maps the report vocabulary between the display names the editor shows and the keys stored in
 * definition files, and reads, writes, lists and seeds those files. read parses a VUZED file
 * through readVuzedFile into an XlsDefinition and turns each NAME key back into an entry number;
 * toXml does the reverse, and write stores its output through QSaveFile. list relies on read, so a
 * file that read rejects is skipped. headerItems and detailItems pick entries by enum number
 * ranges, which only work while the enum order matches kWords.
 */
#include "core/xlsdef.h"

#include "core/usermenu.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace XlsVocab {

namespace {

// One vocabulary row: the editor's text (UTF-8) and the key written to files (Latin-1).
struct Word
{
    const char *display;
    const char *key;
};

// Indexed by XlsVocab::Entry, so row order must match the enum numbers: row 12 "STORAGETYPE" is
// StorageType and row 28 "PARTKEY" is PartKey. Inserting a row moves every later entry, and with
// it the entry each stored key resolves to.
const Word kWords[Count] = {
    {"オブジェクト一覧", "OBJECT"},
    {"テーブル定義", "TABLE"},
    {"ビュー定義", "VIEW"},
    {"インデックス定義", "INDEX"},
    {"オブジェクトタイプ", "OBJECTTYPE"},
    {"連番", "SEQ"},
    {"オブジェクト名", "OBJECTNAME"},
    {"スキーマ", "SCHEMA"},
    {"作成日", "CDATE"},
    {"更新日", "UDATE"},
    {"コメント", "COMMENT"},
    {"テーブル名", "TABLENAME"},
    {"格納タイプ", "STORAGETYPE"},
    {"表領域名", "STORAGE"},
    {"LOGGING", "LOGGING"},
    {"PCTFREE", "PCTFREE"},
    {"PCTUSED", "PCTUSED"},
    {"INITRANS", "INITRANS"},
    {"MAXTRANS", "MAXTRANS"},
    {"INIT EXTENT", "INITEXT"},
    {"NEXT EXTENT", "NEXTEXT"},
    {"PCT INCREASE", "PCTINC"},
    {"MIN EXTENT", "MINEXT"},
    {"MAX EXTENT", "MAXEXT"},
    {"FREE LIST", "FLIST"},
    {"FREE GROUP", "FGROUP"},
    {"BUFFER POOL", "BPOOL"},
    {"CACHE", "CACHE"},
    {"PARTITION KEY", "PARTKEY"},
    {"ビュー名", "VIEWNAME"},
    {"DDL文", "DDL"},
    {"インデックス名", "INDEXNAME"},
    {"インデックスタイプ", "INDEXTYPE"},
    {"カラム名", "COLUMNNAME"},
    {"データ型", "DTYPE"},
    {"長さ", "LENGTH"},
    {"精度", "SCALE"},
    {"必須", "NOTNULL"},
    {"デフォルト値", "DEFAULT"},
    {"主キー", "PK"},
};

// Both ends are included: range(12, 28) gives the 17 storage entries. A first greater than last
// gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> r;
    for (int i = first; i <= last; ++i)
        r << i;
    return r;
}

} // namespace

// An out-of-range entry gives an empty text instead of reading past the table.
QString displayName(int entry)
{
    return entry >= 0 && entry < Count ? QString::fromUtf8(kWords[entry].display) : QString();
}

QString key(int entry)
{
    return entry >= 0 && entry < Count ? QString::fromLatin1(kWords[entry].key) : QString();
}

// Linear, case-sensitive, exact match. An unknown key falls back to entry 0 (ObjectList), so a bad
// NAME in a file becomes an item rather than being dropped.
int entryOfKey(const QString &k)
{
    for (int i = 0; i < Count; ++i)
        if (k == QLatin1String(kWords[i].key))
            return i;
    return 0;
}

int entryOfDisplayName(const QString &name)
{
    for (int i = 0; i < Count; ++i)
        if (name == QString::fromUtf8(kWords[i].display))
            return i;
    return -1;
}

// Trims first, then accepts a number only in 0-3: " 2 " gives View and "5" gives -1. Otherwise
// only the first four keys match, so "SEQ" gives -1 even though it is a known key.
int reportTypeOf(const QString &typeAttribute)
{
    const QString t = typeAttribute.trimmed();
    bool number = false;
    const int code = t.toInt(&number);
    if (number)
        return code >= ObjectList && code <= Index ? code : -1;
    for (int i = ObjectList; i <= Index; ++i)
        if (t == key(i))
            return i;
    return -1;
}

// Table gives 3 items plus the 17 storage entries, 20 in all. Index gives Schema and TableName,
// the same 17, then IndexName and IndexType, 21 in all.
QList<int> headerItems(int reportType)
{
    switch (reportType) {
    case ObjectList:
        return {ObjectType, Schema};
    case Table:
        return QList<int>{Schema, Comment, TableName} + range(StorageType, PartKey);
    case View:
        return {Schema, Comment, ViewName, Ddl};
    case Index:
        return QList<int>{Schema, TableName} + range(StorageType, PartKey) +
               QList<int>{IndexName, IndexType};
    default:
        return {};
    }
}

// Table, View and Index share one column list; any other type gives none.
QList<int> detailItems(int reportType)
{
    if (reportType == ObjectList)
        return {Seq, ObjectName, Schema, CDate, UDate, Comment};
    if (reportType >= Table && reportType <= Index)
        return {Seq, Comment, ColumnName, DType, Length, Scale, NotNull, Default, Pk};
    return {};
}

} // namespace XlsVocab

namespace XlsDefFiles {

namespace {

// A missing or non-numeric attribute reads as 0, because a failed toInt returns 0.
int intAttribute(const QDomElement &e, const char *name)
{
    return e.attribute(QString::fromLatin1(name)).trimmed().toInt();
}

} // namespace

// *definition is assigned only at the end, so on any failure the caller's object is left
// unchanged.
Status read(const QString &path, XlsDefinition *definition)
{
    QDomElement root;
    switch (readVuzedFile(path, 1, &root)) {
    case VuzedStatus::Ok:
        break;
    case VuzedStatus::Unreadable:
        return Status::Unreadable;
    case VuzedStatus::NotXml:
        return Status::NotXml;
    // A wrong root and a newer version both report WrongVersion, so statusMessage gives the
    // version text for both.
    case VuzedStatus::WrongRoot:
    case VuzedStatus::TooNew:
        return Status::WrongVersion;
    }
    XlsDefinition d;
    // completeBaseName drops only the last suffix: "a.b.def" gives "a.b".
    d.name = QFileInfo(path).completeBaseName();
    const QDomElement def = root.firstChildElement(QStringLiteral("XLSDEF"));
    d.xlsFile = def.attribute(QStringLiteral("XLSFILE"));
    d.bodyTop = intAttribute(def, "BODYTOP");
    d.bodyCount = intAttribute(def, "BODYCOUNT");
    // An unknown TYPE (-1) is read as ObjectList rather than failing the read.
    d.type = qMax(0, XlsVocab::reportTypeOf(def.attribute(QStringLiteral("TYPE"))));
    // Keeps document order. Child tags other than HEADER and BODY are ignored.
    for (QDomElement e = def.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const XlsDefItem item{XlsVocab::entryOfKey(e.attribute(QStringLiteral("NAME"))),
                              intAttribute(e, "ROW"), intAttribute(e, "COL")};
        if (e.tagName() == QLatin1String("HEADER"))
            d.header.append(item);
        else if (e.tagName() == QLatin1String("BODY"))
            d.body.append(item);
    }
    *definition = d;
    return Status::Ok;
}

// Every status except WrongVersion, Ok included, gets the generic "format not recognised" text.
QString statusMessage(Status status)
{
    if (status == Status::WrongVersion)
        return vuzedTooNewMessage();
    return QStringLiteral("指定されたファイルの形式を認識できません。");
}

// TYPE is written as its key, so a number only ever comes from older files. Version 1 matches what
// read asks readVuzedFile for. Each item is written as an element with its NAME key and its row
// and column.
QByteArray toXml(const XlsDefinition &d)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("VUZED"));
    root.setAttribute(QStringLiteral("VUZED-VERSION"), 1);
    doc.appendChild(root);
    QDomElement def = doc.createElement(QStringLiteral("XLSDEF"));
    def.setAttribute(QStringLiteral("XLSFILE"), d.xlsFile);
    def.setAttribute(QStringLiteral("BODYTOP"), d.bodyTop);
    def.setAttribute(QStringLiteral("BODYCOUNT"), d.bodyCount);
    def.setAttribute(QStringLiteral("TYPE"), XlsVocab::key(d.type));
    root.appendChild(def);
    auto add = [&](const char *tag, const QList<XlsDefItem> &items) {
        for (const XlsDefItem &item : items) {
            QDomElement e = doc.createElement(QString::fromLatin1(tag));
            e.setAttribute(QStringLiteral("NAME"), XlsVocab::key(item.entry));
            e.setAttribute(QStringLiteral("ROW"), item.row);
            e.setAttribute(QStringLiteral("COL"), item.column);
            def.appendChild(e);
        }
    };
    add("HEADER", d.header);
    add("BODY", d.body);
    return doc.toByteArray(2);
}

// Checks the trimmed name, so " a " passes, and write then uses "a". Only separators and dot names
// are refused; other characters are left to the file system.
bool validName(const QString &name)
{
    const QString n = name.trimmed();
    return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") &&
           !n.contains(u'/') && !n.contains(u'\\');
}

// *error is set only on the false paths, and it must not be null there. mkpath also succeeds when
// the folder already exists.
bool write(const QString &folder, const XlsDefinition &d, QString *error)
{
    if (!validName(d.name)) {
        *error = QStringLiteral("定義名 %1 はファイル名に使用できません。").arg(d.name);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error =
            QStringLiteral("フォルダ %1 を作成できません。").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QSaveFile file(QDir(folder).filePath(d.name.trimmed() + QStringLiteral(".def")));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, write or commit leaves any earlier file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml(d)) < 0 || !file.commit()) {
        *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// Files come sorted by name and are walked backwards, so a.def and b.def are listed as b, then a.
QList<XlsDefinition> list(const QString &folder, int type)
{
    QList<XlsDefinition> out;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.def")}, QDir::Files, QDir::Name);
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        XlsDefinition d;
        if (read(files[i].filePath(), &d) != Status::Ok)
            continue;
        // A type of -1 lets every definition through.
        if (type >= 0 && d.type != type)
            continue;
        out.append(d);
    }
    return out;
}

int seedSamples(const QString &samplesFolder, const QString &folder)
{
    // Runs only on a first start: an existing folder returns 0 without copying, so samples the
    // user deleted are not put back.
    if (QFileInfo::exists(folder) || !QDir().mkpath(folder))
        return 0;
    int copied = 0;
    for (const QFileInfo &sample :
         QDir(samplesFolder).entryInfoList({QStringLiteral("*.def")}, QDir::Files))
        if (QFile::copy(sample.filePath(), QDir(folder).filePath(sample.fileName())))
            ++copied;
    return copied;
}

// Any name containing a separator, relative or absolute, is returned as given, and an empty name
// stays empty. Only a bare file name is joined with the folder.
QString templatePath(const QString &xlsFile, const QString &folder)
{
    if (xlsFile.isEmpty() || xlsFile.contains(u'/') || xlsFile.contains(u'\\'))
        return xlsFile;
    return QDir(folder).filePath(xlsFile);
}

} // namespace XlsDefFiles
