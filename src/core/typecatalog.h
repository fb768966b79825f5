#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class Settings;

// Object type codes. A code is also the index of the type's icon in the shared image
// list, so the icon of a list item tells the type of its object.
namespace VxType {
enum Code : int {
    Database = 1, // connection node of the browser tree (icon only)
    User = 2,
    OwnUser = 3, // the connected user: same type, its own icon
    Project = 4, // project node (icon only)
    Table = 45,
    Index = 46,
    View = 47,
    JavaSource = 48,
    JavaClass = 49,
    JavaResource = 50,
    Procedure = 51,
    Function = 52,
    Package = 53,
    PackageBody = 54,
    Type = 55,
    TypeBody = 56,
    Trigger = 57,
    Sequence = 58,
    Cluster = 59,
    Synonym = 60,
    Snapshot = 61,
    SnapshotLog = 62,
    RefreshGroup = 63,
    DatabaseLink = 64,
    Library = 65,
    Constraint = 66,
    Profile = 67,
    Role = 68,
    Tablespace = 69,
    RollbackSegment = 70,
    Directory = 72,
    TablePartition = 73,
    IndexPartition = 74,
    Job = 97,
    Unknown = 255,
};
// The browser's object types: their order is the order of the tree's type nodes, of
// the type flags in the settings and of the new-object buttons.
constexpr int FirstBrowserType = Table;
constexpr int LastBrowserType = Constraint;
constexpr int BrowserTypeCount = LastBrowserType - FirstBrowserType + 1;
// One past the highest icon index.
constexpr int ImageCount = Job + 1;
} // namespace VxType

// One row of the type catalog. Empty texts where the type has no such entry.
struct TvxObjectType
{
    int code = VxType::Unknown;
    QString oracleName;   // "TABLE", "PACKAGE BODY", ...
    QString japaneseName; // type word of captions and hints
    QString settingName;  // type flag of the settings that shows it in the tree
    int minServer = 0;    // lowest server version offering it in the tree, 0 = every
    QString windowKind;   // window factory kind that opens an object of the type
};

// Every catalog row in catalog order (browser types first).
const QList<TvxObjectType> &objectTypeCatalog();
// The row of a code; nullptr for a code the catalog does not know.
const TvxObjectType *objectTypeOf(int code);

// Upper-cases the name and compares it exactly; 255 for any other name.
int TypeCodeOf(const QString &name);
// The Oracle type name; codes 2 and 3 both give "USER"; empty for unknown codes.
QString TypeNameOf(int code);
// The Japanese type word ("テーブル"); empty where the type has none.
QString TypeJapaneseNameOf(int code);
// The window kind that opens an object of the type; empty when none does.
QString windowKindOf(int code);

// A browser type is offered in the tree and by the new-object buttons from its
// lowest server version on.
bool isTypeOffered(int code, int serverVersion);
// A browser type whose settings flag is on.
bool isTypeShown(int code, const Settings &settings);

// The shared image list: index = type code (or 1 database, 4 project); indexes without
// an icon hold a null icon. Built on first use; needs a GUI application.
const QList<QIcon> &sharedImageList();
QIcon typeIcon(int code);
