/*
 * Keeps one static table of object types, built on first use, holding each type's names, settings
 * key, lowest server version and window kind. Lookups by code scan this table. A name-to-code
 * hash, built once from the same rows, answers upper-cased type names. A separate icon table fills
 * a list indexed by code. Offering a type needs a row, a code in the browser range and a high
 * enough server version; showing one needs the range and a settings flag.
 */
#include "core/typecatalog.h"

#include "core/settings.h"

#include <QHash>

namespace {

// Rows keep this order in the catalog. An empty Japanese name or setting means the type has none,
// and an empty server name keeps the row out of the name lookup.
QList<TvxObjectType> buildCatalog()
{
    // code, Oracle name, Japanese name, setting, lowest server, window kind
    const struct
    {
        int code;
        const char *oracle;
        const char *japanese;
        const char *setting;
        // Lowest server version for the type; 0 allows any server, and isTypeOffered compares this
        // value with the connected version.
        int server;
        // Seven rows name TfrmSource, and partitions share their parent's window kind.
        const char *window;
    } rows[] = {
        {VxType::Table, "TABLE", "テーブル", "TypeTable", 0, "TfrmTable"},
        {VxType::Index, "INDEX", "インデックス", "TypeIndex", 0, "TfrmIndex"},
        {VxType::View, "VIEW", "ビュー", "TypeView", 0, "TfrmView"},
        {VxType::JavaSource, "JAVA SOURCE", "JAVAソース", "TypeJavaS", 80100, "TfrmSource"},
        {VxType::JavaClass, "JAVA CLASS", "JAVAクラス", "TypeJavaC", 80100, "TfrmJavaC"},
        {VxType::JavaResource, "JAVA RESOURCE", "JAVAリソース", "TypeJavaR", 80100, "TfrmJavaR"},
        {VxType::Procedure, "PROCEDURE", "プロシージャ", "TypeProc", 0, "TfrmSource"},
        {VxType::Function, "FUNCTION", "ファンクション", "TypeFunc", 0, "TfrmSource"},
        {VxType::Package, "PACKAGE", "パッケージ", "TypePack", 0, "TfrmSource"},
        {VxType::PackageBody, "PACKAGE BODY", "パッケージボディ", "TypePackB", 0, "TfrmSource"},
        {VxType::Type, "TYPE", "タイプ", "TypeType", 80000, "TfrmSource"},
        {VxType::TypeBody, "TYPE BODY", "タイプボディ", "TypeTypeB", 80000, "TfrmSource"},
        {VxType::Trigger, "TRIGGER", "トリガー", "TypeTrigger", 0, "TfrmTrigger"},
        {VxType::Sequence, "SEQUENCE", "シーケンス", "TypeSeq", 0, "TfrmSeq"},
        {VxType::Cluster, "CLUSTER", "クラスタ", "TypeCluster", 0, "TfrmCluster"},
        {VxType::Synonym, "SYNONYM", "シノニム", "TypeSynonym", 0, "TfrmSynonym"},
        {VxType::Snapshot, "SNAPSHOT", "スナップショット", "TypeSnapshot", 0, "TfrmSnap"},
        {VxType::SnapshotLog, "SNAPSHOT LOG", "スナップショットログ", "TypeSnaplog", 0,
         "TfrmSnaplog"},
        {VxType::RefreshGroup, "REFRESH GROUP", "リフレッシュグループ", "TypeRefresh", 0,
         "TfrmRefresh"},
        {VxType::DatabaseLink, "DATABASE LINK", "データベースリンク", "TypeDBLink", 0,
         "TfrmDBLink"},
        {VxType::Library, "LIBRARY", "ライブラリ", "TypeLibrary", 80000, "TfrmLibrary"},
        {VxType::Constraint, "CONSTRAINT", "制約", "TypeConst", 0, "TfrmConst"},
        {VxType::Profile, "PROFILE", "", "", 0, "TfrmProfile"},
        {VxType::Role, "ROLE", "", "", 0, "TfrmRole"},
        {VxType::Tablespace, "TABLESPACE", "", "", 0, "TfrmTBS"},
        {VxType::RollbackSegment, "ROLLBACK SEGMENT", "", "", 0, "TfrmRBS"},
        {VxType::Directory, "DIRECTORY", "", "", 0, "TfrmDir"},
        // Partitions open the window of their table or index (named before the first
        // "." of the item name).
        {VxType::TablePartition, "TABLE PARTITION", "", "", 0, "TfrmTable"},
        {VxType::IndexPartition, "INDEX PARTITION", "", "", 0, "TfrmIndex"},
        {VxType::User, "USER", "", "", 0, "TfrmUser"},
        {VxType::OwnUser, "USER", "", "", 0, "TfrmUser"},
        {VxType::Job, "", "", "", 0, "TfrmJob"},
    };
    QList<TvxObjectType> catalog;
    for (const auto &r : rows) {
        // Only the Japanese names are UTF-8 literals; the other strings are read as Latin-1.
        catalog.append(TvxObjectType{r.code, QString::fromLatin1(r.oracle),
                                     QString::fromUtf8(r.japanese), QString::fromLatin1(r.setting),
                                     r.server, QString::fromLatin1(r.window)});
    }
    return catalog;
}

// Names TypeCodeOf knows. USER maps to 2 (any user); 3 exists only as an icon choice.
const QHash<QString, int> &codesByName()
{
    // USER is on two rows; skipping OwnUser leaves that name on User. Rows with empty names are
    // left out, so an empty query yields Unknown.
    static const QHash<QString, int> codes = [] {
        QHash<QString, int> map;
        for (const TvxObjectType &t : objectTypeCatalog()) {
            if (!t.oracleName.isEmpty() && t.code != VxType::OwnUser)
                map.insert(t.oracleName, t.code);
        }
        return map;
    }();
    return codes;
}

// ---------------------------------------------------------------------------------
// Icons: one SVG per type of the program's own set, in the resources. SVG keeps them
// sharp at every size a list, a tree or a toolbar asks for.

struct IconSpec
{
    int code;
    const char *file;
};

const IconSpec kIconSpecs[] = {
    {VxType::Database, "database"},
    {VxType::User, "user"},
    {VxType::OwnUser, "ownuser"},
    {VxType::Project, "project"},
    {VxType::Table, "table"},
    {VxType::Index, "index"},
    {VxType::View, "view"},
    {VxType::JavaSource, "javasource"},
    {VxType::JavaClass, "javaclass"},
    {VxType::JavaResource, "javaresource"},
    {VxType::Procedure, "procedure"},
    {VxType::Function, "function"},
    {VxType::Package, "package"},
    {VxType::PackageBody, "packagebody"},
    {VxType::Type, "type"},
    {VxType::TypeBody, "typebody"},
    {VxType::Trigger, "trigger"},
    {VxType::Sequence, "sequence"},
    {VxType::Cluster, "cluster"},
    {VxType::Synonym, "synonym"},
    {VxType::Snapshot, "snapshot"},
    {VxType::SnapshotLog, "snapshotlog"},
    {VxType::RefreshGroup, "refreshgroup"},
    {VxType::DatabaseLink, "databaselink"},
    {VxType::Library, "library"},
    {VxType::Constraint, "constraint"},
    {VxType::Profile, "profile"},
    {VxType::Role, "role"},
    {VxType::Tablespace, "tablespace"},
    {VxType::RollbackSegment, "rollbacksegment"},
    {VxType::Directory, "directory"},
    {VxType::TablePartition, "tablepartition"},
    {VxType::IndexPartition, "indexpartition"},
    {VxType::Job, "job"},
};

QList<QIcon> buildImageList()
{
    // Starts with ImageCount null icons; codes without a spec keep a null icon. Every spec code
    // must be below ImageCount for the assignment.
    QList<QIcon> images(VxType::ImageCount);
    for (const IconSpec &spec : kIconSpecs)
        images[spec.code] =
            QIcon(QStringLiteral(":/types/") + QLatin1String(spec.file) + QStringLiteral(".svg"));
    return images;
}

} // namespace

const QList<TvxObjectType> &objectTypeCatalog()
{
    static const QList<TvxObjectType> catalog = buildCatalog();
    return catalog;
}

const TvxObjectType *objectTypeOf(int code)
{
    // Returns the first row with the code; the pointer stays valid because the catalog is a static
    // that lives until exit.
    for (const TvxObjectType &t : objectTypeCatalog()) {
        if (t.code == code)
            return &t;
    }
    return nullptr;
}

int TypeCodeOf(const QString &name)
{
    // The query is upper-cased to match the table's keys, so "table partition" gives
    // TablePartition, while an unknown name gives Unknown.
    return codesByName().value(name.toUpper(), VxType::Unknown);
}

QString TypeNameOf(int code)
{
    const TvxObjectType *t = objectTypeOf(code);
    // Gives an empty string for codes without a row, and also for Job, whose name is empty.
    return t ? t->oracleName : QString();
}

QString TypeJapaneseNameOf(int code)
{
    const TvxObjectType *t = objectTypeOf(code);
    return t ? t->japaneseName : QString();
}

QString windowKindOf(int code)
{
    const TvxObjectType *t = objectTypeOf(code);
    return t ? t->windowKind : QString();
}

bool isTypeOffered(int code, int serverVersion)
{
    const TvxObjectType *t = objectTypeOf(code);
    // A row with 80100 as its lowest server is not offered to a server reporting 80000.
    return t && code >= VxType::FirstBrowserType && code <= VxType::LastBrowserType &&
           serverVersion >= t->minServer;
}

bool isTypeShown(int code, const Settings &settings)
{
    if (code < VxType::FirstBrowserType || code > VxType::LastBrowserType)
        return false;
    // The flag index is the offset from FirstBrowserType, so the first browser type reads flag 0;
    // unlike isTypeOffered, no catalog row is needed.
    return settings.typeFlag(code - VxType::FirstBrowserType);
}

const QList<QIcon> &sharedImageList()
{
    static const QList<QIcon> images = buildImageList();
    return images;
}

QIcon typeIcon(int code)
{
    // value() gives a null icon for codes outside the list instead of indexing past it.
    return sharedImageList().value(code);
}
