#pragma once

#include <QColor>
#include <QKeySequence>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// Folders the defaults are built from. Folder texts end with "/".
struct SettingsPaths
{
    QString programDir; // read-only shipped files (programFolderOf the executable's folder)
    QString dataDir;    // per-user writable folder (XDG data)
    QString oracleHome; // Oracle home read at start, without trailing "/"

    // The running program's folders; creates the data folder when missing.
    static SettingsPaths current();
};

// ---------------------------------------------------------------------------------------
// Shortcuts: in memory a 16-bit code, virtual-key code in the low byte plus modifier bits.

enum ShortcutModifier : quint16 {
    ShortcutShift = 0x2000,
    ShortcutCtrl = 0x4000,
    ShortcutAlt = 0x8000,
};

QString shortcutToText(quint16 code);          // "Ctrl+G", "" for none or an unknown key
quint16 shortcutFromText(const QString &text); // 0 for none or unreadable text
QKeySequence shortcutToKeySequence(quint16 code);
quint16 shortcutFromKeySequence(const QKeySequence &sequence); // first chord only
quint16 shortcutFromKey(int qtKey, Qt::KeyboardModifiers modifiers);

// ---------------------------------------------------------------------------------------
// Colours: 0x00BBGGRR, 0x80000000 + system colour index, or kColorNone.

constexpr quint32 kColorNone = 0x1FFFFFFF;

struct ColorRef
{
    bool none = false;
    std::optional<QPalette::ColorRole> role; // set for a system colour
    QColor color;                            // explicit colour, or the role's colour
};
// The one conversion of a stored colour; system colours are taken from the palette.
ColorRef decodeColor(quint32 code, const QPalette &palette = QPalette());
quint32 colorCode(const QColor &color);

// ---------------------------------------------------------------------------------------
// Password scrambling for stored passwords: two scrambles of one text differ, both
// unscramble to it; an empty or damaged text unscrambles to an empty password.

QString scramblePassword(const QString &password);
QString unscramblePassword(const QString &scrambled);

// ---------------------------------------------------------------------------------------
// Misc helpers of the settings

// TimeFormat as Oracle wants it: "hh" -> "hh24", then "mm" -> "mi", ignoring case.
QString oracleTimeFormat(const QString &timeFormat);
// The 220 built-in reserved words, sorted.
const QStringList &builtinReservedWords();
// The order the reserved-word list is kept in: upper-case text, ordinal.
void sortReservedWords(QStringList &words);
// A font family that is installed: the named one, else the CJK monospace fallback.
QString resolveFontFamily(const QString &family);
// Folder fields: trimmed, ending in "/"; empty stays empty.
QString normalizeFolder(const QString &folder);
// The program folder of an executable in executableDir: the installed data folder
// (reached from the executable's folder) when it exists, else the executable's own
// folder (a build folder). Ends with "/".
QString programFolderOf(const QString &executableDir);

// ---------------------------------------------------------------------------------------
// The settings record. Members carry the registry value names.

struct PrintOptionSettings
{
    int Orientation = 0;
    int LeftMargin = 20;
    int TopMargin = 20;
    int RightMargin = 20;
    int BottomMargin = 20;
    QString FontName;
    int FontSize = 10;
};

struct ShortcutSettings
{
    quint16 NewKey = 0, OpenKey = 0, ExecKey = 0, CompileKey = 0, SynonymKey = 0, TextOutKey = 0,
            CrossKey = 0, MatrixKey = 0, GrantKey = 0, AnalyzeKey = 0, DelKey = 0, GrepKey = 0,
            CommitKey = 0, RollbackKey = 0, SQLKey = 0, ScriptKey = 0, FieldKey = 0,
            TemplateKey = 0, OptionKey = 0, ReloadKey = 0, LockKey = 0;
    quint16 UndoKey = 0, RedoKey = 0, CutKey = 0, CopyKey = 0, PasteKey = 0, DeleteKey = 0,
            SelectAllKey = 0, FindKey = 0, FindNextKey = 0, FindPrevKey = 0, ReplaceKey = 0,
            UpperCaseKey = 0, LowerCaseKey = 0, IndentFKey = 0, IndentRKey = 0, MacroSaveKey = 0,
            MacroExecKey = 0, CompleteKey = 0, UserKey = 0, StorageKey = 0, SessionKey = 0,
            DatabaseKey = 0;
};

enum class ShortcutGroup { Editor, Window, Object };

struct ShortcutInfo
{
    const char *name; // value name under "SHORTCUT"
    quint16 ShortcutSettings::*member;
    const char *defaultText; // "" for none
    ShortcutGroup group;     // where the options dialog shows it
    const char *label;       // its caption there
};
// Every shortcut in the order of the options dialog's key tab.
const std::vector<ShortcutInfo> &shortcutCatalog();

struct TextOutSettings
{
    bool OneScript = false;
    bool SubDir = false;
    QString Path;
    QString NameTable;
    int Schema = 2;
    bool Index = false;
    bool Insert = false;
    int InsertMode = 0;
    bool Pct = true, Trn = true, Tablespace = true, Storage = true, CacheLog = true;
    bool ViewCol = true;
    bool ViewForce = false;
    bool Grant = false;
    int GrantMode = 0;
    bool NullLine = false;
};

struct ExportSettings
{
    QString FileName, UserID, Pass;
    int BufSize = 4096, RecSize = 1024;
    bool Grants = true, Indexes = true, Rows = true, Constraints = true, Compress = true;
    int IncType = 0;
    bool Record = true, Consistent = false;
    QString ExpPgm;
    bool Background = false;
    QString LogFile;
};

struct ImportSettings
{
    QString FileName, UserID, Pass;
    int BufSize = 4096, RecSize = 1024;
    bool Grants = true, Indexes = true, Rows = true;
    int IncType = 0;
    QString IndexFile;
    bool Ignore = false, Commit = false, Destroy = false;
    QString ImpPgm;
    bool Background = false;
    QString LogFile, UserList, TableList;
};

struct LoaderSettings
{
    QString SaveDir;
    bool WriteCtlFile = true, WriteDataFile = true;
    QString ControlFile, DataFile, LogFile, BadFile, DiscardFile, UserID, Pass;
    int Discard = 0, Skip = 0, Load = 0, Errors = 50, Rows = 64, BindSize = 65536;
    bool Direct = false, Background = false;
    QString Loader;
};

struct TraceSettings
{
    QString Path; // trace folders, one per line
    bool TKPROF = false, Explan = true;
    QString PlanUser, PlanPass, PlanTable;
    bool Aggregate = true, Sys = false;
    QString Sort, Print, TrcPgm;
};

struct CompSettings
{
    bool Equrl = true, NotEqurl = true, Only1 = true, Only2 = true;
};

struct EditorSettings
{
    QString FontName;
    int FontSize = 10;
    quint32 FontColor = 0x80000008, Color = 0x80000005;
    bool AutoIndent = false, BackSpaceUnIndent = false, FreeCaret = false, InTab = false;
    bool NextLine = true, TabIndent = false, SoftTab = false;
    int TabSize = 8;
    bool SelMove = true, ShowRecNo = true, ShowRuler = true;
    // Names are offered after a "." typed in an editor.
    bool CompleteOnDot = true;
    int RulerSize = 10;
    quint32 EOFColor = kColorNone, CRColor = 0x808000, ULColor = kColorNone;
    quint32 CommentColor = 0x8000, CommentBkColor = kColorNone;
    quint32 ConstColor = kColorNone, ConstBkColor = kColorNone;
    quint32 ReserveColor = 0xFF0000, ReserveBkColor = kColorNone;
};

// The main window loads the process-wide record once, before anything reads it
// (Settings::instance().load(), then applyProcessFormats()), and saves it once when it
// closes (Settings::instance().save()). Changes of the options dialog reach the file
// only then.
class Settings
{
public:
    static constexpr const char *kMainKey = "\\Software\\Corvane\\RU8Z";
    static constexpr int kVersion = 80004;
    static constexpr int kTypeFlagCount = 22;

    // The process-wide record, loaded at start and saved at exit.
    static Settings &instance();

    Settings();
    explicit Settings(const SettingsPaths &paths);

    const SettingsPaths &paths() const { return m_paths; }
    void setPaths(const SettingsPaths &paths);
    void resetToDefaults();

    // Reads every value from the store (defaults for anything missing), applies the
    // version rule, recomputes the derived time format and announces the shortcuts.
    void load();
    // Writes the values changed since the last load or save, and those the store lacks,
    // key by key, and syncs the store; false if writing failed.
    bool save();

    // Generic access by (key, value name), key "" being the main key: booleans as bool,
    // integers as int, strings and passwords as clear text, shortcuts as text, colours
    // as uint. Invalid QVariant / false for an unknown name.
    QVariant value(const QString &key, const QString &name) const;
    bool setValue(const QString &key, const QString &name, const QVariant &value);
    // Every stored value as (key, value name), in save order.
    QList<std::pair<QString, QString>> valueNames() const;

    // The 22 object type flags in catalogue order ("TypeTable" ... "TypeConst").
    static const char *typeFlagName(int index);
    static const char *typeFlagCaption(int index);
    bool typeFlag(int index) const;
    void setTypeFlag(int index, bool on);

    // Main key.
    int TreeSort = 0;
    bool ShowLevel0 = true, ShowLevel1 = true;
    bool TypeTable = true, TypeIndex = true, TypeView = true, TypeJavaS = true, TypeJavaC = true,
         TypeJavaR = true, TypeProc = true, TypeFunc = true, TypePack = true, TypePackB = true,
         TypeType = true, TypeTypeB = true, TypeTrigger = true, TypeSeq = true, TypeCluster = true,
         TypeSynonym = true, TypeSnapshot = true, TypeSnaplog = true, TypeRefresh = true,
         TypeDBLink = true, TypeLibrary = true, TypeConst = true;
    bool UserFirst = false, TreeData = false, Progress = true, RowSelect = false;
    bool DelErr = false, Find = true, FindAuto = true;
    int OpenMode = 0;
    bool DisplayViewCol = true, ShowDDL = false, CloseDDL = true, BackupData = true;
    bool ShowStorage = false;
    bool SaveBeforeSource = false, SaveBeforeSrcDialog = false, SaveBeforeSrcRenum = false,
         SaveBeforeSrcHead = false;
    QString SaveBeforeSrcDir;
    bool SaveAfterSource = false, SaveAfterSrcDialog = false, SaveAfterSrcRenum = false,
         SaveAfterSrcHead = false;
    QString SaveAfterSrcDir;
    int FontGridSize = 10;
    QString FontGrid;
    int GridShowMode = 0, GridColWidth = 80;
    bool DefaultWhere = true, AutoQuote = true, ShowNull = true, PasteTitle = true;
    int PasteColumn = 0;
    bool PasteDialog = false;
    QString ExcelDir, ExcelSheet, ExcelForm;
    int ExcelTop = 0, ExcelLeft = 0;
    QString ExcelFormMatrix;
    int ExcelMatrixRow = 60, ExcelMatrixCol = 30;
    bool ExcelTitle = true;
    int ExcelMode = 0;
    bool ExcelRefresh = false, ExcelDialog = false;
    bool UpdateToCommit = true, UpdateMode = true;
    bool ScriptCompDel = false, ScriptErrStop = false;
    int SQLBuf = 32, CrossLevel = 3, OutputBuf = 65535;
    QString PlanTable, PlanTableID;
    bool UserLowerName = false, DebugDialog = true, DebugCompile = true;
    // Log-off and exit ask whether an open transaction is committed or rolled back.
    bool AskTransaction = false;
    QString DateFormat, TimeFormat;
    int DefaultDateFormat = 0;
    QString TempDir;

    // Subkeys.
    PrintOptionSettings PrintOption;
    ShortcutSettings Shortcut;
    TextOutSettings TextOut;
    ExportSettings Export;
    ImportSettings Import;
    LoaderSettings Loader;
    TraceSettings Trace;
    CompSettings Comp;
    QStringList Reserve; // kept in sortReservedWords() order
    EditorSettings Editor;

    // Derived in memory.
    QString OracleTimeFormat;

private:
    struct Field;
    struct FieldTable;
    // Every stored value of the record with its key, name and default, in save order,
    // indexed by name. It points into this record, so it is built on first use and a
    // copy of the record builds its own.
    class FieldCache
    {
    public:
        FieldCache();
        ~FieldCache();
        FieldCache(const FieldCache &) : FieldCache() {}
        FieldCache &operator=(const FieldCache &);
        std::unique_ptr<FieldTable> table;
    };
    const FieldTable &fieldTable() const;
    std::vector<Field> buildFields();
    void rememberStored();

    SettingsPaths m_paths;
    mutable FieldCache m_fields;
    // The values as last read from or written to the store: save() writes only what
    // changed here, so that values another running copy saved meanwhile survive.
    std::vector<QVariant> m_stored;
    QStringList m_storedReserve;
};

// Process-wide date and time formats (the program's own, not the locale's).
struct ProcessFormats
{
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongDateFormat = QStringLiteral("yyyy/MM/dd");
    QString ShortTimeFormat = QStringLiteral("HH:mm:ss");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};
ProcessFormats &processFormats();
void applyProcessFormats(const Settings &settings);

// Listeners for settings that windows apply themselves. Browsers, the main window and
// result grids connect here; the options dialog and the loader emit.
class SettingsEvents : public QObject
{
    Q_OBJECT
public:
    static SettingsEvents *instance();

signals:
    // Load and options "OK": take the shortcuts from the record again.
    void shortcutsApplied();
    // Options "OK", for every open browser: rebuild the tree when the order changed,
    // show or hide the filter bar by Find, whole-row selection by RowSelect.
    void browserOptionsApplied(bool treeOrderChanged);
    // Options "OK", for every result grid query "qryData".
    void updateToCommitApplied(bool updateToCommit);

private:
    using QObject::QObject;
};
