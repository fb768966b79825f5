#include "core/typecatalog.h"

#include "core/settings.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QList<TvxObjectType> buildCatalog()
{
    // code, Oracle name, Japanese name, setting, lowest server, window kind
    const struct
    {
        int code;
        const char *oracle;
        const char *japanese;
        const char *setting;
        int server;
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
        catalog.append(TvxObjectType{r.code, QString::fromLatin1(r.oracle),
                                     QString::fromUtf8(r.japanese), QString::fromLatin1(r.setting),
                                     r.server, QString::fromLatin1(r.window)});
    }
    return catalog;
}

// Names TypeCodeOf knows. USER maps to 2 (any user); 3 exists only as an icon choice.
const QHash<QString, int> &codesByName()
{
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
// Icons, drawn rather than shipped: a shape per family of types, a colour and a short
// label per type, so that every type has an icon of its own.

enum class Shape { Box, Round, Admin, Person, Cylinder, Folder };

struct IconSpec
{
    int code;
    const char *label;
    Shape shape;
};

const IconSpec kIconSpecs[] = {
    {VxType::Database, "", Shape::Cylinder},
    {VxType::User, "", Shape::Person},
    {VxType::OwnUser, "", Shape::Person},
    {VxType::Project, "", Shape::Folder},
    {VxType::Table, "T", Shape::Box},
    {VxType::Index, "I", Shape::Box},
    {VxType::View, "V", Shape::Box},
    {VxType::JavaSource, "Js", Shape::Round},
    {VxType::JavaClass, "Jc", Shape::Round},
    {VxType::JavaResource, "Jr", Shape::Round},
    {VxType::Procedure, "Pr", Shape::Round},
    {VxType::Function, "F", Shape::Round},
    {VxType::Package, "P", Shape::Round},
    {VxType::PackageBody, "Pb", Shape::Round},
    {VxType::Type, "Ty", Shape::Round},
    {VxType::TypeBody, "Tb", Shape::Round},
    {VxType::Trigger, "Tr", Shape::Round},
    {VxType::Sequence, "S", Shape::Box},
    {VxType::Cluster, "C", Shape::Box},
    {VxType::Synonym, "Sy", Shape::Box},
    {VxType::Snapshot, "Ss", Shape::Box},
    {VxType::SnapshotLog, "Sl", Shape::Box},
    {VxType::RefreshGroup, "Rg", Shape::Box},
    {VxType::DatabaseLink, "L", Shape::Box},
    {VxType::Library, "Lb", Shape::Round},
    {VxType::Constraint, "K", Shape::Box},
    {VxType::Profile, "Pf", Shape::Admin},
    {VxType::Role, "R", Shape::Admin},
    {VxType::Tablespace, "Ts", Shape::Admin},
    {VxType::RollbackSegment, "Rb", Shape::Admin},
    {VxType::Directory, "D", Shape::Admin},
    {VxType::TablePartition, "Tp", Shape::Box},
    {VxType::IndexPartition, "Ip", Shape::Box},
    {VxType::Job, "J", Shape::Admin},
};

QPixmap drawIcon(const IconSpec &spec, int index, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Golden-angle steps keep neighbouring codes far apart in hue.
    const QColor fill = QColor::fromHsv((index * 137) % 360, 170, 190);
    const QColor edge = fill.darker(160);
    const qreal s = size;
    p.setPen(QPen(edge, s / 16.0));
    p.setBrush(fill);
    switch (spec.shape) {
    case Shape::Box:
        p.drawRoundedRect(QRectF(0.5, 1.5, s - 1, s - 3), s / 8, s / 8);
        break;
    case Shape::Round:
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        break;
    case Shape::Admin: {
        QPainterPath path;
        path.moveTo(s * 0.5, 0.5);
        path.lineTo(s - 0.5, s * 0.3);
        path.lineTo(s - 0.5, s * 0.7);
        path.lineTo(s * 0.5, s - 0.5);
        path.lineTo(0.5, s * 0.7);
        path.lineTo(0.5, s * 0.3);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Shape::Person:
        p.drawEllipse(QRectF(s * 0.3, 0.5, s * 0.4, s * 0.4));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.48, s * 0.8, s * 0.5), s / 5, s / 5);
        if (spec.code == VxType::OwnUser) {
            // The connected user carries a mark of its own.
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(s * 0.4, s * 0.6, s * 0.2, s * 0.2));
        }
        break;
    case Shape::Cylinder:
        p.drawRect(QRectF(1.5, s * 0.2, s - 3, s * 0.6));
        p.drawEllipse(QRectF(1.5, s * 0.6, s - 3, s * 0.35));
        p.drawEllipse(QRectF(1.5, s * 0.05, s - 3, s * 0.35));
        break;
    case Shape::Folder: {
        QPainterPath path;
        path.moveTo(0.5, s * 0.15);
        path.lineTo(s * 0.4, s * 0.15);
        path.lineTo(s * 0.5, s * 0.3);
        path.lineTo(s - 0.5, s * 0.3);
        path.lineTo(s - 0.5, s - 1.5);
        path.lineTo(0.5, s - 1.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    }
    const QString label = QString::fromLatin1(spec.label);
    if (!label.isEmpty()) {
        QFont font = QGuiApplication::font();
        font.setBold(true);
        font.setPixelSize(label.size() > 1 ? int(s * 0.5) : int(s * 0.65));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, label);
    }
    p.end();
    return pixmap;
}

QList<QIcon> buildImageList()
{
    QList<QIcon> images(VxType::ImageCount);
    int index = 0;
    for (const IconSpec &spec : kIconSpecs) {
        QIcon icon;
        for (int size : {16, 32})
            icon.addPixmap(drawIcon(spec, index, size));
        images[spec.code] = icon;
        ++index;
    }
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
    for (const TvxObjectType &t : objectTypeCatalog()) {
        if (t.code == code)
            return &t;
    }
    return nullptr;
}

int TypeCodeOf(const QString &name)
{
    return codesByName().value(name.toUpper(), VxType::Unknown);
}

QString TypeNameOf(int code)
{
    const TvxObjectType *t = objectTypeOf(code);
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
    return t && code >= VxType::FirstBrowserType && code <= VxType::LastBrowserType &&
           serverVersion >= t->minServer;
}

bool isTypeShown(int code, const Settings &settings)
{
    if (code < VxType::FirstBrowserType || code > VxType::LastBrowserType)
        return false;
    return settings.typeFlag(code - VxType::FirstBrowserType);
}

const QList<QIcon> &sharedImageList()
{
    static const QList<QIcon> images = buildImageList();
    return images;
}

QIcon typeIcon(int code)
{
    return sharedImageList().value(code);
}
