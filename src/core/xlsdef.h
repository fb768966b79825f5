#pragma once

// Report definitions: which items of an object's definition go to which cells of a
// workbook. One "VUZED" file per definition in the data folder's "xlsdef" folder; the
// report vocabulary maps display names to the keys the files hold.

#include <QList>
#include <QString>
#include <QStringList>

namespace XlsVocab {

// The report types (entries 0-3 of the vocabulary) and the item entries by number.
enum Entry {
    ObjectList = 0,
    Table = 1,
    View = 2,
    Index = 3,
    ObjectType = 4,
    Seq = 5,
    ObjectName = 6,
    Schema = 7,
    CDate = 8,
    UDate = 9,
    Comment = 10,
    TableName = 11,
    StorageType = 12,
    PartKey = 28,
    ViewName = 29,
    Ddl = 30,
    IndexName = 31,
    IndexType = 32,
    ColumnName = 33,
    DType = 34,
    Length = 35,
    Scale = 36,
    NotNull = 37,
    Default = 38,
    Pk = 39,
    Count = 40
};

QString displayName(int entry);
QString key(int entry);
// The entry of a key; a key that is not in the table is entry 0.
int entryOfKey(const QString &key);
int entryOfDisplayName(const QString &name); // -1 when none
// A report type from a file's "TYPE": the key ("TABLE"), or the integer 0-3 of older
// files; -1 for anything else.
int reportTypeOf(const QString &typeAttribute);
// The items the editor offers per report type.
QList<int> headerItems(int reportType);
QList<int> detailItems(int reportType);

} // namespace XlsVocab

struct XlsDefItem
{
    int entry = 0;
    int row = 0, column = 0; // 1-based; detail rows relative to the record's block
    bool operator==(const XlsDefItem &) const = default;
};

struct XlsDefinition
{
    QString name; // the file name without ".def"
    QString xlsFile;
    int bodyTop = 0, bodyCount = 0;
    int type = XlsVocab::ObjectList;
    QList<XlsDefItem> header, body;
    bool operator==(const XlsDefinition &) const = default;
};

namespace XlsDefFiles {

enum class Status { Ok, Unreadable, NotXml, WrongVersion };

// Reads a definition file (CP932 files of older installations too).
Status read(const QString &path, XlsDefinition *definition);
// "指定されたファイルの形式を認識できません。" / "このバージョンのファイルには対応していません。"
QString statusMessage(Status status);
// The XML text of a definition: root "VUZED" version 1, "XLSDEF", HEADER and BODY items.
QByteArray toXml(const XlsDefinition &definition);
// Writes <folder><name>.def in one step; false with the reason when it failed.
bool write(const QString &folder, const XlsDefinition &definition, QString *error);
// A name that can be a file name of the folder: not empty, no "/" or "\", not "." or "..".
bool validName(const QString &name);
// The definitions of a folder whose report type is `type` (-1: all), as the output
// dialog lists them: from the last file found to the first, unreadable ones skipped.
QList<XlsDefinition> list(const QString &folder, int type = -1);
// A first start: the definitions' folder does not exist yet, so it is made and the
// shipped samples are copied into it. Returns the number copied.
int seedSamples(const QString &samplesFolder, const QString &folder);
// A template named without a folder lives in the definitions' folder.
QString templatePath(const QString &xlsFile, const QString &folder);

} // namespace XlsDefFiles
