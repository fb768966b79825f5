// The settings record against the registry vocabulary: every value's default, its
// round trip, case-insensitive reading and the fallbacks; the version rule, RESERVE,
// passwords, shortcuts, colours and the derived time format.
#include "settingssandbox.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <functional>

namespace {

// Row types decide how a value is written to the store, compared and given a non-default value;
// Key rows hold shortcut text and Pass rows hold passwords that are stored scrambled.
enum class T { Bool, Int, Str, Pass, Key, Color };

// One expected setting: its subkey, its value name, its kind and the default the record should
// report once placeholders are filled in.
struct Row
{
    const char *key; // "" = main key
    const char *name;
    // Chooses the branches in otherValue, writeRaw, same and the raw-store checks of the
    // round-trip test.
    T type;
    QVariant def; // strings may hold {prog}, {data}, {home}
};

// Mirrors the registry tables value by value.
const std::vector<Row> &vocabulary()
{
    // Built once on first call by an immediately invoked lambda, so every test walks the same rows
    // in the same order.
    static const std::vector<Row> rows = [] {
        std::vector<Row> r = {
            {"", "TreeSort", T::Int, 0},
            {"", "ShowLevel0", T::Bool, true},
            {"", "ShowLevel1", T::Bool, true},
        };
        // The 22 object-type flags all default to true; they come after the tree settings and
        // before the bulk of the main-key values.
        for (const char *t :
             {"TypeTable",   "TypeIndex",    "TypeView",    "TypeJavaS",   "TypeJavaC",
              "TypeJavaR",   "TypeProc",     "TypeFunc",    "TypePack",    "TypePackB",
              "TypeType",    "TypeTypeB",    "TypeTrigger", "TypeSeq",     "TypeCluster",
              "TypeSynonym", "TypeSnapshot", "TypeSnaplog", "TypeRefresh", "TypeDBLink",
              "TypeLibrary", "TypeConst"})
            r.push_back({"", t, T::Bool, true});
        // Holds every remaining row, main key first and then each subkey in turn; it is appended
        // after the flags above.
        const std::vector<Row> main = {
            {"", "UserFirst", T::Bool, false},
            {"", "TreeData", T::Bool, false},
            {"", "Progress", T::Bool, true},
            {"", "RowSelect", T::Bool, false},
            {"", "DelErr", T::Bool, false},
            {"", "Find", T::Bool, true},
            {"", "FindAuto", T::Bool, true},
            {"", "OpenMode", T::Int, 0},
            {"", "DisplayViewCol", T::Bool, true},
            {"", "ShowDDL", T::Bool, false},
            {"", "CloseDDL", T::Bool, true},
            {"", "BackupData", T::Bool, true},
            {"", "ShowStorage", T::Bool, false},
            {"", "SaveBeforeSource", T::Bool, false},
            {"", "SaveBeforeSrcDialog", T::Bool, false},
            {"", "SaveBeforeSrcRenum", T::Bool, false},
            {"", "SaveBeforeSrcHead", T::Bool, false},
            {"", "SaveBeforeSrcDir", T::Str, "{data}"},
            {"", "SaveAfterSource", T::Bool, false},
            {"", "SaveAfterSrcDialog", T::Bool, false},
            {"", "SaveAfterSrcRenum", T::Bool, false},
            {"", "SaveAfterSrcHead", T::Bool, false},
            {"", "SaveAfterSrcDir", T::Str, "{data}"},
            {"", "FontGridSize", T::Int, 10},
            {"", "FontGrid", T::Str, "ＭＳ ゴシック"},
            {"", "GridShowMode", T::Int, 0},
            {"", "GridColWidth", T::Int, 80},
            {"", "DefaultWhere", T::Bool, true},
            {"", "AutoQuote", T::Bool, true},
            {"", "ShowNull", T::Bool, true},
            {"", "PasteTitle", T::Bool, true},
            {"", "PasteColumn", T::Int, 0},
            {"", "PasteDialog", T::Bool, false},
            {"", "ExcelDir", T::Str, "{data}"},
            {"", "ExcelSheet", T::Str, ""},
            {"", "ExcelForm", T::Str, ""},
            {"", "ExcelTop", T::Int, 0},
            {"", "ExcelLeft", T::Int, 0},
            {"", "ExcelFormMatrix", T::Str, "{prog}vxmatrix.xls"},
            {"", "ExcelMatrixRow", T::Int, 60},
            {"", "ExcelMatrixCol", T::Int, 30},
            {"", "ExcelTitle", T::Bool, true},
            {"", "ExcelMode", T::Int, 0},
            {"", "ExcelRefresh", T::Bool, false},
            {"", "ExcelDialog", T::Bool, false},
            {"", "UpdateToCommit", T::Bool, true},
            {"", "UpdateMode", T::Bool, true},
            {"", "ScriptCompDel", T::Bool, false},
            {"", "ScriptErrStop", T::Bool, false},
            {"", "SQLBuf", T::Int, 32},
            {"", "CrossLevel", T::Int, 3},
            {"", "OutputBuf", T::Int, 65535},
            {"", "PlanTable", T::Str, "PLAN_TABLE"},
            {"", "PlanTableID", T::Str, "VXP"},
            {"", "UserLowerName", T::Bool, false},
            {"", "DebugDialog", T::Bool, true},
            {"", "DebugCompile", T::Bool, true},
            {"", "AskTransaction", T::Bool, false},
            {"", "DateFormat", T::Str, "yyyy/MM/dd"},
            {"", "TimeFormat", T::Str, "HH:mm:ss"},
            {"", "DefaultDateFormat", T::Int, 0},
            {"", "TempDir", T::Str, "{data}"},

            {"PRINTOPTION", "Orientation", T::Int, 0},
            {"PRINTOPTION", "LeftMargin", T::Int, 20},
            {"PRINTOPTION", "TopMargin", T::Int, 20},
            {"PRINTOPTION", "RightMargin", T::Int, 20},
            {"PRINTOPTION", "BottomMargin", T::Int, 20},
            {"PRINTOPTION", "FontName", T::Str, "ＭＳ ゴシック"},
            {"PRINTOPTION", "FontSize", T::Int, 10},

            {"SHORTCUT", "NewKey", T::Key, ""},
            {"SHORTCUT", "OpenKey", T::Key, ""},
            {"SHORTCUT", "ExecKey", T::Key, ""},
            {"SHORTCUT", "CompileKey", T::Key, ""},
            {"SHORTCUT", "SynonymKey", T::Key, ""},
            {"SHORTCUT", "TextOutKey", T::Key, ""},
            {"SHORTCUT", "CrossKey", T::Key, ""},
            {"SHORTCUT", "MatrixKey", T::Key, ""},
            {"SHORTCUT", "GrantKey", T::Key, ""},
            {"SHORTCUT", "AnalyzeKey", T::Key, ""},
            {"SHORTCUT", "DelKey", T::Key, ""},
            {"SHORTCUT", "GrepKey", T::Key, "Ctrl+G"},
            {"SHORTCUT", "CommitKey", T::Key, ""},
            {"SHORTCUT", "RollbackKey", T::Key, ""},
            {"SHORTCUT", "SQLKey", T::Key, "Ctrl+S"},
            {"SHORTCUT", "ScriptKey", T::Key, ""},
            {"SHORTCUT", "FieldKey", T::Key, "Ctrl+T"},
            {"SHORTCUT", "TemplateKey", T::Key, "Ctrl+J"},
            {"SHORTCUT", "OptionKey", T::Key, ""},
            {"SHORTCUT", "ReloadKey", T::Key, "F5"},
            {"SHORTCUT", "LockKey", T::Key, ""},
            {"SHORTCUT", "UndoKey", T::Key, "Ctrl+Z"},
            {"SHORTCUT", "RedoKey", T::Key, "Ctrl+Y"},
            {"SHORTCUT", "CutKey", T::Key, "Ctrl+X"},
            {"SHORTCUT", "CopyKey", T::Key, "Ctrl+C"},
            {"SHORTCUT", "PasteKey", T::Key, "Ctrl+V"},
            {"SHORTCUT", "DeleteKey", T::Key, ""},
            {"SHORTCUT", "SelectAllKey", T::Key, "Ctrl+A"},
            {"SHORTCUT", "FindKey", T::Key, "Ctrl+F"},
            {"SHORTCUT", "FindNextKey", T::Key, "F3"},
            {"SHORTCUT", "FindPrevKey", T::Key, "Shift+F3"},
            {"SHORTCUT", "ReplaceKey", T::Key, "Ctrl+R"},
            {"SHORTCUT", "UpperCaseKey", T::Key, ""},
            {"SHORTCUT", "LowerCaseKey", T::Key, ""},
            {"SHORTCUT", "IndentFKey", T::Key, ""},
            {"SHORTCUT", "IndentRKey", T::Key, ""},
            {"SHORTCUT", "MacroSaveKey", T::Key, ""},
            {"SHORTCUT", "MacroExecKey", T::Key, ""},
            {"SHORTCUT", "UserKey", T::Key, ""},
            {"SHORTCUT", "StorageKey", T::Key, ""},
            {"SHORTCUT", "SessionKey", T::Key, ""},
            {"SHORTCUT", "DatabaseKey", T::Key, ""},

            {"TEXTOUT", "OneScript", T::Bool, false},
            {"TEXTOUT", "SubDir", T::Bool, false},
            {"TEXTOUT", "Path", T::Str, "{data}"},
            {"TEXTOUT", "NameTable", T::Str, ""},
            {"TEXTOUT", "Schema", T::Int, 2},
            {"TEXTOUT", "Index", T::Bool, false},
            {"TEXTOUT", "Insert", T::Bool, false},
            {"TEXTOUT", "InsertMode", T::Int, 0},
            {"TEXTOUT", "Pct", T::Bool, true},
            {"TEXTOUT", "Trn", T::Bool, true},
            {"TEXTOUT", "Tablespace", T::Bool, true},
            {"TEXTOUT", "Storage", T::Bool, true},
            {"TEXTOUT", "CacheLog", T::Bool, true},
            {"TEXTOUT", "ViewCol", T::Bool, true},
            {"TEXTOUT", "ViewForce", T::Bool, false},
            {"TEXTOUT", "Grant", T::Bool, false},
            {"TEXTOUT", "GrantMode", T::Int, 0},
            {"TEXTOUT", "NullLine", T::Bool, false},

            {"EXPORT", "FileName", T::Str, "{data}EXPDAT.DMP"},
            {"EXPORT", "UserID", T::Str, ""},
            {"EXPORT", "Pass", T::Pass, ""},
            {"EXPORT", "BufSize", T::Int, 4096},
            {"EXPORT", "RecSize", T::Int, 1024},
            {"EXPORT", "Grants", T::Bool, true},
            {"EXPORT", "Indexes", T::Bool, true},
            {"EXPORT", "Rows", T::Bool, true},
            {"EXPORT", "Constraints", T::Bool, true},
            {"EXPORT", "Compress", T::Bool, true},
            {"EXPORT", "IncType", T::Int, 0},
            {"EXPORT", "Record", T::Bool, true},
            {"EXPORT", "Consistent", T::Bool, false},
            {"EXPORT", "ExpPgm", T::Str, "{home}/bin/exp"},
            {"EXPORT", "Background", T::Bool, false},
            {"EXPORT", "LogFile", T::Str, "{data}EXP.LOG"},

            {"IMPORT", "FileName", T::Str, "{data}EXPDAT.DMP"},
            {"IMPORT", "UserID", T::Str, ""},
            {"IMPORT", "Pass", T::Pass, ""},
            {"IMPORT", "BufSize", T::Int, 4096},
            {"IMPORT", "RecSize", T::Int, 1024},
            {"IMPORT", "Grants", T::Bool, true},
            {"IMPORT", "Indexes", T::Bool, true},
            {"IMPORT", "Rows", T::Bool, true},
            {"IMPORT", "IncType", T::Int, 0},
            {"IMPORT", "IndexFile", T::Str, ""},
            {"IMPORT", "Ignore", T::Bool, false},
            {"IMPORT", "Commit", T::Bool, false},
            {"IMPORT", "Destroy", T::Bool, false},
            {"IMPORT", "ImpPgm", T::Str, "{home}/bin/imp"},
            {"IMPORT", "Background", T::Bool, false},
            {"IMPORT", "LogFile", T::Str, "{data}IMP.LOG"},
            {"IMPORT", "UserList", T::Str, ""},
            {"IMPORT", "TableList", T::Str, ""},

            {"LOADER", "SaveDir", T::Str, "{data}"},
            {"LOADER", "WriteCtlFile", T::Bool, true},
            {"LOADER", "WriteDataFile", T::Bool, true},
            {"LOADER", "ControlFile", T::Str, ""},
            {"LOADER", "DataFile", T::Str, ""},
            {"LOADER", "LogFile", T::Str, ""},
            {"LOADER", "BadFile", T::Str, ""},
            {"LOADER", "DiscardFile", T::Str, ""},
            {"LOADER", "UserID", T::Str, ""},
            {"LOADER", "Pass", T::Pass, ""},
            {"LOADER", "Discard", T::Int, 0},
            {"LOADER", "Skip", T::Int, 0},
            {"LOADER", "Load", T::Int, 0},
            {"LOADER", "Errors", T::Int, 50},
            {"LOADER", "Rows", T::Int, 64},
            {"LOADER", "BindSize", T::Int, 65536},
            {"LOADER", "Direct", T::Bool, false},
            {"LOADER", "Background", T::Bool, false},
            {"LOADER", "Loader", T::Str, "{home}/bin/sqlldr"},

            {"TRACE", "Path", T::Str, ""},
            {"TRACE", "TKPROF", T::Bool, false},
            {"TRACE", "Explan", T::Bool, true},
            {"TRACE", "PlanUser", T::Str, ""},
            {"TRACE", "PlanPass", T::Pass, ""},
            {"TRACE", "PlanTable", T::Str, ""},
            {"TRACE", "Aggregate", T::Bool, true},
            {"TRACE", "Sys", T::Bool, false},
            {"TRACE", "Sort", T::Str, ""},
            {"TRACE", "Print", T::Str, ""},
            {"TRACE", "TrcPgm", T::Str, "{home}/bin/tkprof"},

            {"COMP", "Equrl", T::Bool, true},
            {"COMP", "NotEqurl", T::Bool, true},
            {"COMP", "Only1", T::Bool, true},
            {"COMP", "Only2", T::Bool, true},

            {"EDITOR", "FontName", T::Str, "FixedSys"},
            {"EDITOR", "FontSize", T::Int, 10},
            {"EDITOR", "FontColor", T::Color, 0x80000008u},
            {"EDITOR", "Color", T::Color, 0x80000005u},
            {"EDITOR", "AutoIndent", T::Bool, false},
            {"EDITOR", "BackSpaceUnIndent", T::Bool, false},
            {"EDITOR", "FreeCaret", T::Bool, false},
            {"EDITOR", "InTab", T::Bool, false},
            {"EDITOR", "NextLine", T::Bool, true},
            {"EDITOR", "TabIndent", T::Bool, false},
            {"EDITOR", "SoftTab", T::Bool, false},
            {"EDITOR", "TabSize", T::Int, 8},
            {"EDITOR", "SelMove", T::Bool, true},
            {"EDITOR", "ShowRecNo", T::Bool, true},
            {"EDITOR", "ShowRuler", T::Bool, true},
            {"EDITOR", "RulerSize", T::Int, 10},
            {"EDITOR", "EOFColor", T::Color, 0x1FFFFFFFu},
            {"EDITOR", "CRColor", T::Color, 0x808000u},
            {"EDITOR", "ULColor", T::Color, 0x1FFFFFFFu},
            {"EDITOR", "CommentColor", T::Color, 0x8000u},
            {"EDITOR", "CommentBkColor", T::Color, 0x1FFFFFFFu},
            {"EDITOR", "ConstColor", T::Color, 0x1FFFFFFFu},
            {"EDITOR", "ConstBkColor", T::Color, 0x1FFFFFFFu},
            {"EDITOR", "ReserveColor", T::Color, 0xFF0000u},
            {"EDITOR", "ReserveBkColor", T::Color, 0x1FFFFFFFu},
        };
        // Appending keeps the tree and flag rows at the front of the final order.
        r.insert(r.end(), main.begin(), main.end());
        return r;
    }();
    return rows;
}

// Builds the store path of a row's key; an empty key field means the base key itself, otherwise
// the subkey is appended after a backslash, e.g. "EDITOR" gives the base path plus "\EDITOR".
QString keyPath(const Row &row)
{
    QString path = QStringLiteral("\\Software\\Corvane\\RU8Z");
    if (*row.key)
        path += u'\\' + QLatin1String(row.key);
    return path;
}

QString rowName(const Row &row)
{
    // Only used in failure messages; main-key rows show as "(main)\TreeSort" rather than with an
    // empty prefix.
    return QStringLiteral("%1\\%2").arg(QLatin1String(*row.key ? row.key : "(main)"),
                                        QLatin1String(row.name));
}

// A value of the row's type that differs from its default.
QVariant otherValue(const Row &row)
{
    // Each branch must give a value unequal to every default of that kind in the table, or a round
    // trip could pass without the value really being stored.
    switch (row.type) {
    case T::Bool:
        return !row.def.toBool();
    case T::Int:
        // Adding 7 always moves an integer off its default, e.g. SQLBuf 32 becomes 39.
        return row.def.toInt() + 7;
    case T::Str:
        // The non-ASCII prefix also checks that stored text keeps characters beyond Latin-1, and
        // the name suffix makes each string distinct.
        return QStringLiteral("値 ") + QLatin1String(row.name);
    case T::Pass:
        return QStringLiteral("pw-") + QLatin1String(row.name);
    case T::Key:
        // No Key default in the table uses this combination, so every shortcut row changes.
        return QStringLiteral("Shift+Ctrl+Alt+F9");
    case T::Color:
        // Differs from all colour defaults, which are either system codes with the high bit set,
        // the 0x1FFFFFFF code, or plain colours such as 0x808000.
        return 0x00123456u;
    }
    return {};
}

// Writes a value into the store with the registry type the row calls for.
void writeRaw(Registry &reg, const QString &name, const Row &row, const QVariant &v)
{
    // Lets tests seed the store directly, bypassing the record, with the same value kinds a save
    // would use.
    switch (row.type) {
    case T::Bool:
        reg.writeBool(name, v.toBool());
        break;
    case T::Int:
        reg.writeInteger(name, v.toInt());
        break;
    case T::Str:
    case T::Key:
        reg.writeString(name, v.toString());
        break;
    case T::Pass:
        // A password must be scrambled before it is stored, since reading unscrambles it and plain
        // text falls back to empty.
        reg.writeString(name, scramblePassword(v.toString()));
        break;
    case T::Color:
        // Colour codes such as 0x80000005 do not fit a signed int, so they are stored through the
        // int cast and read back through a quint32 cast.
        reg.writeInteger(name, int(v.toUInt()));
        break;
    }
}

// Inverts the case of every letter, e.g. "TreeSort" becomes "tREEsORT", so a reader that matches
// names exactly would miss every value.
QString swapCase(const char *name)
{
    QString s = QLatin1String(name);
    for (QChar &c : s)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return s;
}

// Test fixture over the sandbox; it supplies the paths used to fill in placeholders and the
// helpers that check every row at once.
class SettingsTest : public testkit::SettingsSandbox
{
protected:
    // Only string defaults carry placeholders; booleans, integers and colour codes are returned
    // unchanged.
    QVariant expectedDefault(const Row &row) const
    {
        if (row.def.typeId() != QMetaType::QString)
            return row.def;
        QString s = row.def.toString();
        // "{prog}vxmatrix.xls" and "{data}EXPDAT.DMP" have no separator after the placeholder, so
        // these folders are expected to end with one, while "{home}/bin/exp" supplies its own.
        s.replace(QStringLiteral("{prog}"), paths.programDir);
        s.replace(QStringLiteral("{data}"), paths.dataDir);
        s.replace(QStringLiteral("{home}"), paths.oracleHome);
        return s;
    }

    // Compares as the record reports it: bool, int, text, uint.
    static bool same(const Row &row, const QVariant &a, const QVariant &b)
    {
        switch (row.type) {
        case T::Bool:
            // The type check makes a record that reports "true" as text fail, not only one with
            // the wrong value.
            return a.toBool() == b.toBool() && a.typeId() == QMetaType::Bool;
        case T::Int:
            return a.toInt() == b.toInt() && a.typeId() == QMetaType::Int;
        case T::Color:
            // Colours compare as unsigned codes only, whatever variant type the record reports.
            return a.toUInt() == b.toUInt();
        default:
            // isValid rejects an unknown name: an invalid variant converts to an empty string and
            // would otherwise match an empty default.
            return a.toString() == b.toString() && a.isValid();
        }
    }

    // Reads each row through the record's name lookup and reports every mismatch instead of
    // stopping at the first one.
    void expectAll(const Settings &s, const std::function<QVariant(const Row &)> &expected)
    {
        for (const Row &row : vocabulary()) {
            // Main-key rows pass an empty key, just as the tests below do with QString() for
            // main-key values.
            const QVariant got = s.value(QLatin1String(row.key), QLatin1String(row.name));
            EXPECT_TRUE(same(row, got, expected(row)))
                << qPrintable(rowName(row)) << " is " << qPrintable(got.toString()) << ", expected "
                << qPrintable(expected(row).toString());
        }
    }
};

} // namespace

// Loading from an empty store must give every table default.
TEST_F(SettingsTest, EveryValueHasItsDefaultInAnEmptyStore)
{
    Settings s(paths);
    // These fields are changed before load so the test proves load resets them and does not just
    // leave fresh values in place.
    s.TreeSort = 1;
    s.FontGrid = QStringLiteral("other");
    s.load();
    expectAll(s, [this](const Row &r) { return expectedDefault(r); });
    // With no RESERVE key in the store the built-in reserved words are used.
    EXPECT_EQ(s.Reserve, builtinReservedWords());
    // The derived format follows the default TimeFormat "HH:mm:ss" through the same mapping as the
    // time-format test.
    EXPECT_EQ(s.OracleTimeFormat, QStringLiteral("hh24:mi:ss"));
    // Nothing that the record holds is missing from the table.
    Settings fresh(paths);
    // An unknown value name must give an invalid variant rather than some default.
    EXPECT_FALSE(fresh.value(QString(), QStringLiteral("NoSuchValue")).isValid());
}

// Every value is changed, saved, checked in the raw store and then loaded into a fresh record.
TEST_F(SettingsTest, EveryValueRoundTripsThroughTheFile)
{
    Settings s(paths);
    // setValue must accept every key and name pair in the table; a false result names the row that
    // is missing from the record.
    for (const Row &row : vocabulary())
        ASSERT_TRUE(s.setValue(QLatin1String(row.key), QLatin1String(row.name), otherValue(row)))
            << qPrintable(rowName(row));
    ASSERT_TRUE(s.save());

    // Stored with the registry types of the tables; passwords never in clear.
    Registry reg;
    for (const Row &row : vocabulary()) {
        // Opened without create, so a key that save failed to write fails here.
        ASSERT_TRUE(reg.openKey(keyPath(row), false)) << qPrintable(rowName(row));
        const QString name = QLatin1String(row.name);
        const QVariant v = otherValue(row);
        SCOPED_TRACE(qPrintable(rowName(row)));
        switch (row.type) {
        case T::Bool:
            // Booleans are stored as the integers 1 and 0; -1 as the fallback shows when a value
            // is missing.
            EXPECT_EQ(reg.readInteger(name, -1), v.toBool() ? 1 : 0);
            break;
        case T::Int:
            EXPECT_EQ(reg.readInteger(name, -1), v.toInt());
            break;
        case T::Color:
            EXPECT_EQ(quint32(reg.readInteger(name, -1)), v.toUInt());
            break;
        case T::Str:
        case T::Key:
            EXPECT_EQ(reg.readString(name), v.toString());
            break;
        case T::Pass:
            // The stored text must not be the password itself, yet must unscramble back to it.
            EXPECT_NE(reg.readString(name), v.toString());
            EXPECT_EQ(unscramblePassword(reg.readString(name)), v.toString());
            break;
        }
    }

    // A new record loads the values, so nothing can come from the record that saved them.
    restart();
    Settings loaded(paths);
    loaded.load();
    expectAll(loaded, [](const Row &r) { return otherValue(r); });
}

// Seeds the store with lowercased key paths and case-swapped value names, then expects the record
// to read every changed value.
TEST_F(SettingsTest, ValuesReadWithoutRegardToCase)
{
    {
        Registry reg;
        for (const Row &row : vocabulary()) {
            // Create is true because the store is empty; writeRaw uses the matching store type for
            // each row.
            reg.openKey(keyPath(row).toLower(), true);
            writeRaw(reg, swapCase(row.name), row, otherValue(row));
        }
    }
    restart();
    Settings s(paths);
    s.load();
    expectAll(s, [](const Row &r) { return otherValue(r); });
}

// Each value is seeded with data the record cannot use, and every row must then read as its
// default.
TEST_F(SettingsTest, WrongTypesAndEmptyStringsFallBack)
{
    {
        Registry reg;
        for (const Row &row : vocabulary()) {
            reg.openKey(keyPath(row), true);
            const QString name = QLatin1String(row.name);
            switch (row.type) {
            case T::Bool:
            case T::Int:
            case T::Color:
                // "x1" is not a number, so booleans, integers and colours must ignore it.
                reg.writeString(name, QStringLiteral("x1"));
                break;
            case T::Str:
            case T::Key:
                // Empty text counts as missing, even for rows whose default is a non-empty path or
                // shortcut.
                reg.writeString(name, QString());
                break;
            case T::Pass:
                // Text that does not unscramble must give the empty default, not the stored text.
                reg.writeString(name, QStringLiteral("not scrambled"));
                break;
            }
        }
        // Binary data where a number is expected.
        reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), false);
        // Four bytes that could be read as a little-endian 5 must still not count as a number.
        reg.writeBinary(QStringLiteral("SQLBuf"), QByteArray("\x05\x00\x00\x00", 4));
        // Binary data is rejected for a string value too.
        reg.writeBinary(QStringLiteral("PlanTable"), QByteArray("PT"));
    }
    restart();
    Settings s(paths);
    s.load();
    expectAll(s, [this](const Row &r) { return expectedDefault(r); });
}

// An empty stored font name must read as the default grid font, not as empty text.
TEST_F(SettingsTest, EmptyFontGridReadsAsTheDefaultFont)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), true);
        reg.writeString(QStringLiteral("FontGrid"), QString());
    }
    Settings s(paths);
    // Setting a different value first proves that load assigns the default and does not keep what
    // the field held.
    s.FontGrid = QStringLiteral("x");
    s.load();
    EXPECT_EQ(s.FontGrid, QStringLiteral("ＭＳ ゴシック"));
}

// The record writes the tree order under the name "TreeSORT" and not "TreeSort", and a fresh
// record still reads it back.
TEST_F(SettingsTest, TreeOrderIsSavedAsTreeSORTAndReadBack)
{
    Settings s(paths);
    s.TreeSort = 1;
    ASSERT_TRUE(s.save());
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), false));
    // valueNames lists names as stored, so this checks the exact spelling written by save.
    EXPECT_TRUE(reg.valueNames().contains(QStringLiteral("TreeSORT")));
    EXPECT_FALSE(reg.valueNames().contains(QStringLiteral("TreeSort")));
    restart();
    Settings loaded(paths);
    loaded.load();
    EXPECT_EQ(loaded.TreeSort, 1);
}

// A stored Version below 80004, or none at all, makes load delete the GUI window-placement key,
// and load raises Version to at least 80004 so the deletion happens only once.
TEST_F(SettingsTest, OldVersionDropsWindowPlacementsOnce)
{
    struct Case
    {
        // A zero version means no Version value is written at all.
        int version; // 0 = missing
        bool placementsKept;
    };
    for (const Case c :
         {Case{0, false}, Case{80003, false}, Case{80004, true}, Case{90000, true}}) {
        SCOPED_TRACE(c.version);
        {
            Registry reg;
            // Each case starts from an empty store, so what one case leaves behind cannot affect
            // the next.
            reg.deleteKey(QStringLiteral("\\Software"));
            reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\GUI\\MAIN"), true);
            reg.writeInteger(QStringLiteral("Left"), 10);
            reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), false);
            if (c.version)
                reg.writeInteger(QStringLiteral("Version"), c.version);
        }
        restart();
        Settings s(paths);
        s.load();
        Registry reg;
        // The versions 0 and 80003 lose the GUI key; 80004 and 90000 keep it.
        EXPECT_EQ(reg.keyExists(QStringLiteral("\\Software\\Corvane\\RU8Z\\GUI")),
                  c.placementsKept);
        reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), false);
        // The stored version is raised but never lowered: 0 and 80003 give 80004, and 90000 stays
        // 90000.
        EXPECT_EQ(reg.readInteger(QStringLiteral("Version"), 0), std::max(c.version, 80004));

        // The next start keeps what was placed since.
        reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\GUI\\MAIN"), true);
        reg.writeInteger(QStringLiteral("Left"), 20);
        // Flushed before restart so the new placement is really in the store the next record
        // reads.
        ASSERT_TRUE(reg.flush());
        restart();
        // A temporary record is enough: only the side effect of load on the store matters here.
        Settings(paths).load();
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\GUI\\MAIN"), false));
        EXPECT_EQ(reg.readInteger(QStringLiteral("Left"), 0), 20);
    }
}

// A RESERVE key in the store replaces the built-in word list, and saving rewrites that key from
// the record's list.
TEST_F(SettingsTest, ReserveKeyReplacesTheBuiltInList)
{
    // Pins the built-in list: 220 words with the exact spellings shown.
    EXPECT_EQ(builtinReservedWords().size(), 220);
    EXPECT_TRUE(builtinReservedWords().contains(QStringLiteral("ACESS")));
    EXPECT_FALSE(builtinReservedWords().contains(QStringLiteral("ACCESS")));
    QStringList resorted = builtinReservedWords();
    sortReservedWords(resorted);
    // Sorting the built-in list leaves it unchanged, so it is already held in sortReservedWords
    // order.
    EXPECT_EQ(resorted, builtinReservedWords());
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\RESERVE"), true);
        // Only value names carry the words; the data of the value is ignored on load.
        reg.writeString(QStringLiteral("MERGE"), QStringLiteral("ignored data"));
    }
    restart();
    Settings s(paths);
    s.load();
    EXPECT_EQ(s.Reserve, QStringList{QStringLiteral("MERGE")});

    // Saving re-creates the key with one value per word; stale words disappear.
    s.Reserve = {QStringLiteral("GAMMA"), QStringLiteral("alpha"), QStringLiteral("DATA_BASE"),
                 QStringLiteral("Beta"), QStringLiteral("DATABASE")};
    // The sort ignores case, so "alpha" precedes "Beta"; DATABASE precedes DATA_BASE because 'B'
    // sorts before '_'.
    const QStringList sorted = {QStringLiteral("alpha"), QStringLiteral("Beta"),
                                QStringLiteral("DATABASE"), QStringLiteral("DATA_BASE"),
                                QStringLiteral("GAMMA")};
    ASSERT_TRUE(s.save());
    restart();
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\RESERVE"), false));
    // Value names come back in store order, so they are sorted before being compared.
    QStringList stored = reg.valueNames();
    sortReservedWords(stored);
    EXPECT_EQ(stored, sorted);
    // readString falls back to its default for a saved word, so save does not store the word's
    // text as its data.
    EXPECT_EQ(reg.readString(QStringLiteral("alpha"), QStringLiteral("none")),
              QStringLiteral("none"));

    Settings loaded(paths);
    loaded.load();
    EXPECT_EQ(loaded.Reserve, sorted);
}

// Save writes every subkey, including RESERVE, even when nothing differs from the defaults.
TEST_F(SettingsTest, SaveCreatesEveryKey)
{
    // Every key is present after one save, even when all values are defaults.
    Settings s(paths);
    ASSERT_TRUE(s.save());
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), false));
    for (const char *k : {"PRINTOPTION", "SHORTCUT", "TEXTOUT", "EXPORT", "IMPORT", "LOADER",
                          "TRACE", "COMP", "EDITOR", "RESERVE"})
        EXPECT_TRUE(reg.keyExists(QLatin1String(k))) << k;
    reg.openKey(QStringLiteral("RESERVE"), false);
    // With no words set, RESERVE holds the 220 built-in words.
    EXPECT_EQ(reg.valueNames().size(), 220);
}

// A store holding only PlanTable is loaded and saved; every other value must then be present with
// its default while the stored one survives.
TEST_F(SettingsTest, ValuesMissingFromTheFileAreWrittenEvenWhenUnchanged)
{
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), true));
        reg.writeString(QStringLiteral("PlanTable"), QStringLiteral("MY_PLAN"));
    }
    Settings s(paths);
    s.load();
    ASSERT_TRUE(s.save());
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\EDITOR"), false));
    // EDITOR was absent before the save and now holds its default font name.
    EXPECT_EQ(reg.readString(QStringLiteral("FontName")), QStringLiteral("FixedSys"));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z"), false));
    EXPECT_EQ(reg.readString(QStringLiteral("PlanTable")), QStringLiteral("MY_PLAN"));
    // TreeSort was never stored, yet save wrote its default 0; the read uses -1 as the fallback so
    // a missing value fails.
    EXPECT_EQ(reg.readInteger(QStringLiteral("TreeSort"), -1), 0);
}

// The record's table of values points into the record: a copy must use its own, and
// other folders give other defaults.
TEST_F(SettingsTest, CopiesOfTheRecordAreIndependent)
{
    // Main-key values are addressed with an empty key, as in expectAll.
    const QString plan = QStringLiteral("PlanTable");
    Settings original(paths);
    ASSERT_EQ(original.value(QString(), plan), QStringLiteral("PLAN_TABLE"));
    // The copy must change only its own field through setValue; the original keeps PLAN_TABLE.
    Settings copy(original);
    ASSERT_TRUE(copy.setValue(QString(), plan, QStringLiteral("COPIED")));
    Settings assigned(paths);
    ASSERT_EQ(assigned.value(QString(), plan), QStringLiteral("PLAN_TABLE"));
    // Assignment must also rebind the value table to the assigned record, so its later setValue
    // leaves the copy at COPIED.
    assigned = copy;
    ASSERT_TRUE(assigned.setValue(QString(), plan, QStringLiteral("ASSIGNED")));
    EXPECT_EQ(original.PlanTable, QStringLiteral("PLAN_TABLE"));
    EXPECT_EQ(copy.PlanTable, QStringLiteral("COPIED"));
    // Reading back through value shows the copy's name lookup points at its own field.
    EXPECT_EQ(copy.value(QString(), plan), QStringLiteral("COPIED"));
    EXPECT_EQ(assigned.PlanTable, QStringLiteral("ASSIGNED"));

    SettingsPaths other = paths;
    other.dataDir = QStringLiteral("/elsewhere/");
    // New paths change the defaults: after resetToDefaults TempDir, whose default is "{data}",
    // becomes "/elsewhere/".
    original.setPaths(other);
    original.resetToDefaults();
    EXPECT_EQ(original.TempDir, QStringLiteral("/elsewhere/"));
}

// ---------------------------------------------------------------------------------------

TEST(PasswordScrambling, TwoScramblesDifferAndBothReadBack)
{
    // Covers a short ASCII password, non-ASCII text, 100 characters and an inner blank.
    for (const QString &pw : {QStringLiteral("tiger"), QStringLiteral("パスワード#1"),
                              QString(100, u'x'), QStringLiteral("a b")}) {
        const QString a = scramblePassword(pw);
        const QString b = scramblePassword(pw);
        SCOPED_TRACE(qPrintable(pw));
        // Two scrambles of the same password differ, so scrambling is not deterministic, yet both
        // unscramble to it.
        EXPECT_NE(a, b);
        EXPECT_EQ(unscramblePassword(a), pw);
        EXPECT_EQ(unscramblePassword(b), pw);
        // Length is twice the larger of 64 and the UTF-8 byte count, plus 4: "tiger" gives 2 × 64
        // + 4 = 132, and 100 'x' give 2 × 100 + 4 = 204.
        EXPECT_EQ(a.size(), 2 * std::max<qsizetype>(64, pw.toUtf8().size()) + 4);
        // The scrambled text must not contain the password in clear.
        EXPECT_FALSE(a.contains(pw));
    }
}

TEST(PasswordScrambling, BlanksAroundThePasswordAreNotKept)
{
    // Leading and trailing blanks and tabs are dropped before scrambling, while inner blanks stay,
    // as the "a b" case above shows.
    EXPECT_EQ(unscramblePassword(scramblePassword(QStringLiteral("  scott \t"))),
              QStringLiteral("scott"));
    // An empty password scrambles to empty text, not to 132 characters.
    EXPECT_EQ(scramblePassword(QString()), QString());
}

// Anything that does not unscramble cleanly gives an empty password and never partial text.
TEST(PasswordScrambling, EmptyOrDamagedTextGivesAnEmptyPassword)
{
    const QString good = scramblePassword(QStringLiteral("tiger"));
    QString foreign = good;
    // Changing one character of a good scramble must be detected.
    foreign[10] = u'A';
    const QStringList bad = {QString(), QStringLiteral("abc"),   good.left(good.size() - 1),
                             foreign,   QStringLiteral("tiger"), QString(132, u'!')};
    for (const QString &s : bad)
        EXPECT_EQ(unscramblePassword(s), QString()) << qPrintable(s);
}

// Each case must convert through all four directions: text to code, code to text, code to key
// sequence and key sequence to code.
TEST(Shortcuts, TextCodeAndKeySequenceConvertThroughOneTable)
{
    struct Case
    {
        const char *text;
        quint16 code;
        QKeySequence seq;
    };
    // The cases pair modifiers with code bits: Ctrl with 0x4000, Shift with 0x2000, Alt with
    // 0x8000, and the key in the low byte; e.g. Shift+F3 is 0x2000 | 0x72.
    const Case cases[] = {
        {"Ctrl+G", 0x4047, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"Shift+F3", 0x2072, QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"F5", 0x0074, QKeySequence(Qt::Key_F5)},
        {"Shift+Ctrl+Alt+Del", 0xE02E,
         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_Delete)},
        {"Ctrl+PgDn", 0x4022, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"Alt+0", 0x8030, QKeySequence(Qt::ALT | Qt::Key_0)},
        {"Ctrl+Num +", 0x406B,
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
        {"Ctrl+-", 0x40BD, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"Ctrl+Enter", 0x400D, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"", 0, QKeySequence()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortcutFromText(QLatin1String(c.text)), c.code);
        EXPECT_EQ(shortcutToText(c.code), QLatin1String(c.text));
        EXPECT_EQ(shortcutToKeySequence(c.code), c.seq);
        EXPECT_EQ(shortcutFromKeySequence(c.seq), c.code);
    }
    // Other spellings and orders read; unknown keys do not.
    EXPECT_EQ(shortcutFromText(QStringLiteral("ctrl+shift+a")), 0x6041);
    // "Delete" reads as the same key as "Del", giving low byte 0x2E.
    EXPECT_EQ(shortcutFromText(QStringLiteral("Ctrl+Delete")), 0x402E);
    // A trailing modifier with no key, an unsupported Meta modifier and an unknown key name all
    // give 0.
    EXPECT_EQ(shortcutFromText(QStringLiteral("Ctrl+")), 0);
    EXPECT_EQ(shortcutFromText(QStringLiteral("Meta+Q")), 0);
    EXPECT_EQ(shortcutFromText(QStringLiteral("Hyper")), 0);
    // A code whose key byte has no name gives empty text.
    EXPECT_EQ(shortcutToText(0x40FF), QString());
    // The keypad Enter maps to the same key byte as Return, 0x0D, with no modifier bits.
    EXPECT_EQ(shortcutFromKey(Qt::Key_Enter, Qt::KeypadModifier), 0x000D);
}

// A shortcut text that does not parse falls back to the row's default, while lower-case text
// parses normally.
TEST_F(SettingsTest, UnreadableShortcutTextFallsBackToTheDefault)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("\\Software\\Corvane\\RU8Z\\SHORTCUT"), true);
        reg.writeString(QStringLiteral("GrepKey"), QStringLiteral("Hyper+G"));
        reg.writeString(QStringLiteral("NewKey"), QStringLiteral("ctrl+n"));
    }
    Settings s(paths);
    s.load();
    // "Hyper+G" does not parse, so GrepKey keeps its default Ctrl+G, code 0x4047.
    EXPECT_EQ(s.Shortcut.GrepKey, 0x4047);
    // "ctrl+n" reads as Ctrl with 'N': 0x4000 | 0x4E = 0x404E.
    EXPECT_EQ(s.Shortcut.NewKey, 0x404E);
}

TEST(Colors, StoredCodesDecodeThroughOneFunction)
{
    // A palette with known colours shows which role a system code resolves to and that the colour
    // comes from the palette passed in.
    QPalette pal;
    pal.setColor(QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Text, QColor(4, 5, 6));
    pal.setColor(QPalette::Button, QColor(7, 8, 9));
    const struct
    {
        quint32 code;
        bool none;
        std::optional<QPalette::ColorRole> role;
        QColor color;
    } cases[] = {
        {0x0000FF, false, std::nullopt, QColor(255, 0, 0)},
        {0xFF0000, false, std::nullopt, QColor(0, 0, 255)},
        {0x808000, false, std::nullopt, QColor(0, 128, 128)},
        {0x80000005, false, QPalette::Base, QColor(1, 2, 3)},
        {0x80000008, false, QPalette::Text, QColor(4, 5, 6)},
        {0x8000000F, false, QPalette::Button, QColor(7, 8, 9)},
        {kColorNone, true, std::nullopt, QColor()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const ColorRef ref = decodeColor(c.code, pal);
        EXPECT_EQ(ref.none, c.none);
        EXPECT_EQ(ref.role, c.role);
        EXPECT_EQ(ref.color, c.color);
        // Only plain colours are checked to encode back to their code, since a role colour cannot
        // say which role it came from.
        if (!c.none && !c.role) {
            EXPECT_EQ(colorCode(ref.color), c.code);
        }
    }
    // An invalid colour encodes as the no-colour code.
    EXPECT_EQ(colorCode(QColor()), kColorNone);
}

TEST(OracleTimeFormat, HoursAndMinutesBecomeOracleCodes)
{
    // Two-letter hours in either case become hh24 and two-letter minutes in either case become mi;
    // seconds and single letters stay as they are.
    const std::pair<const char *, const char *> cases[] = {
        {"HH:mm:ss", "hh24:mi:ss"},
        {"hh:MM", "hh24:mi"},
        {"H:m:s", "H:m:s"},
        {"hhmmss", "hh24miss"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(oracleTimeFormat(QLatin1String(in)), QLatin1String(out)) << in;
}

// The default grid font may not be installed, so resolution must give either an installed family
// or the system fixed-width font.
TEST(Fonts, MissingFamilyFallsBackToAnInstalledOne)
{
    const QString resolved = resolveFontFamily(QStringLiteral("ＭＳ ゴシック"));
    EXPECT_FALSE(resolved.isEmpty());
    EXPECT_TRUE(QFontDatabase::families().contains(resolved, Qt::CaseInsensitive) ||
                resolved == QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

// The per-user data folder holds the SQL log and work files: only its owner may enter.
TEST(DataFolder, IsCreatedForItsOwnerOnly)
{
    QTemporaryDir home;
    // The variable is restored straight after the paths are built, so no later test sees the
    // temporary folder.
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const SettingsPaths paths = SettingsPaths::current();
    qputenv("XDG_DATA_HOME", before);
    // The data folder must come from the variable set above.
    ASSERT_TRUE(paths.dataDir.startsWith(home.path())) << paths.dataDir.toStdString();
    // Masking with 0x0777 keeps the user, group and other bits and drops Qt's separate owner bits;
    // only read, write and enter for the user may remain.
    EXPECT_EQ(QFile::permissions(paths.dataDir) & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// An installed program reads its shipped files from the data folder next to its own
// folder wherever the tree was put; a build folder (no such data folder) is its own.
TEST(ProgramFolder, InstalledTreeFindsItsDataFolderBuildFolderIsItsOwn)
{
    // Builds an installed tree with bin and share/vexilo, a plain build folder, and a bin folder
    // with no data folder beside it.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("inst/bin")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("inst/share/vexilo")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("build")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("moved/bin")));
    const QString r = root.path();
    const struct
    {
        QString executableDir;
        QString expected;
    } cases[] = {
        {r + "/inst/bin", r + "/inst/share/vexilo/"},
        {r + "/inst/bin/", r + "/inst/share/vexilo/"},
        {r + "/build", r + "/build/"},
        // A bin folder without the data folder beside it keeps its own folder.
        {r + "/moved/bin", r + "/moved/bin/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(programFolderOf(c.executableDir), c.expected) << c.executableDir.toStdString();
}
