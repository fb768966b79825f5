/*
 * Holds the program's settings record and the helpers it rests on: folders, shortcut codes and
 * their text, colour codes, password scrambling and format conversions. A table of fields, built
 * per object from member pointers, drives every bulk operation. resetToDefaults assigns each
 * field's default, and load reads each field from its registry key through one Registry cursor.
 * save writes back only values changed since the last load or save, then flushes. The snapshot
 * kept by rememberStored is what lets save skip unchanged values. value and setValue reach single
 * fields by key and name through the table's index.
 */
#include "core/settings.h"

#include "core/reservedwords.h"

#include "core/registry.h"
#include "core/secretstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <variant>

// ---------------------------------------------------------------------------------------
// Folders

SettingsPaths SettingsPaths::current()
{
    SettingsPaths p;
    p.programDir = programFolderOf(QCoreApplication::applicationDirPath());
    // normalizeFolder gives dataDir a trailing slash, so defaults built from it append file names
    // directly, as in dataDir + "EXPDAT.DMP".
    p.dataDir =
        normalizeFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Vexilo"));
    // The SQL log and work files in it hold whatever the user ran: only the user may
    // look inside.
    QDir().mkpath(p.dataDir);
    // Replaces the folder's mode even when the folder already existed.
    QFile::setPermissions(p.dataDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    p.oracleHome = qEnvironmentVariable("ORACLE_HOME");
    // Trailing slashes are trimmed but a lone "/" is kept: "/opt/ora//" becomes "/opt/ora", so
    // toolPath can append "/bin/" without doubling it.
    while (p.oracleHome.size() > 1 && p.oracleHome.endsWith(u'/'))
        p.oracleHome.chop(1);
    return p;
}

#ifndef VX_DATA_FROM_BIN
// Location of the data folder relative to the executable's folder, unless the build defines
// another.
#define VX_DATA_FROM_BIN "../share/vexilo"
#endif

QString programFolderOf(const QString &executableDir)
{
    // For "/usr/bin" and the default above this gives "/usr/share/vexilo". When that folder exists
    // it is the program folder; otherwise the executable's own folder is. Both results end in a
    // slash.
    const QString installed = QDir::cleanPath(executableDir + QStringLiteral("/" VX_DATA_FROM_BIN));
    if (QFileInfo(installed).isDir())
        return normalizeFolder(installed);
    return normalizeFolder(QDir::cleanPath(executableDir));
}

// Trims the text and ends it with one slash unless it already has one. An empty or blank folder
// stays empty, so it never turns into "/".
QString normalizeFolder(const QString &folder)
{
    const QString text = folder.trimmed();
    if (text.isEmpty() || text.endsWith(u'/'))
        return text;
    return text + u'/';
}

// ---------------------------------------------------------------------------------------
// Shortcuts

namespace {

// One key a shortcut code can name: the code's low byte, the Qt key it matches, whether it is the
// keypad form, and the text shown and parsed.
struct KeyEntry
{
    quint8 vk;
    int qtKey;
    bool keypad;
    QString name;
};

// Built once on first use. The loops add the digits 0 to 9 twice: main row and keypad share one Qt
// key but differ in code and name, as in "5" and "Num 5". They also add letters A to Z and F1 to
// F24, each counting up from its first code.
const std::vector<KeyEntry> &keyTable()
{
    static const std::vector<KeyEntry> table = [] {
        std::vector<KeyEntry> t = {
            {0x08, Qt::Key_Backspace, false, QStringLiteral("BkSp")},
            {0x09, Qt::Key_Tab, false, QStringLiteral("Tab")},
            {0x0D, Qt::Key_Return, false, QStringLiteral("Enter")},
            {0x13, Qt::Key_Pause, false, QStringLiteral("Pause")},
            {0x1B, Qt::Key_Escape, false, QStringLiteral("Esc")},
            {0x20, Qt::Key_Space, false, QStringLiteral("Space")},
            {0x21, Qt::Key_PageUp, false, QStringLiteral("PgUp")},
            {0x22, Qt::Key_PageDown, false, QStringLiteral("PgDn")},
            {0x23, Qt::Key_End, false, QStringLiteral("End")},
            {0x24, Qt::Key_Home, false, QStringLiteral("Home")},
            {0x25, Qt::Key_Left, false, QStringLiteral("Left")},
            {0x26, Qt::Key_Up, false, QStringLiteral("Up")},
            {0x27, Qt::Key_Right, false, QStringLiteral("Right")},
            {0x28, Qt::Key_Down, false, QStringLiteral("Down")},
            {0x2D, Qt::Key_Insert, false, QStringLiteral("Ins")},
            {0x2E, Qt::Key_Delete, false, QStringLiteral("Del")},
            {0x6A, Qt::Key_Asterisk, true, QStringLiteral("Num *")},
            {0x6B, Qt::Key_Plus, true, QStringLiteral("Num +")},
            {0x6D, Qt::Key_Minus, true, QStringLiteral("Num -")},
            {0x6E, Qt::Key_Period, true, QStringLiteral("Num .")},
            {0x6F, Qt::Key_Slash, true, QStringLiteral("Num /")},
            {0xBA, Qt::Key_Semicolon, false, QStringLiteral(";")},
            {0xBB, Qt::Key_Equal, false, QStringLiteral("=")},
            {0xBC, Qt::Key_Comma, false, QStringLiteral(",")},
            {0xBD, Qt::Key_Minus, false, QStringLiteral("-")},
            {0xBE, Qt::Key_Period, false, QStringLiteral(".")},
            {0xBF, Qt::Key_Slash, false, QStringLiteral("/")},
            {0xC0, Qt::Key_QuoteLeft, false, QStringLiteral("`")},
            {0xDB, Qt::Key_BracketLeft, false, QStringLiteral("[")},
            {0xDC, Qt::Key_Backslash, false, QStringLiteral("\\")},
            {0xDD, Qt::Key_BracketRight, false, QStringLiteral("]")},
            {0xDE, Qt::Key_Apostrophe, false, QStringLiteral("'")},
        };
        for (int i = 0; i < 10; ++i) {
            t.push_back({quint8(0x30 + i), Qt::Key_0 + i, false, QString::number(i)});
            t.push_back({quint8(0x60 + i), Qt::Key_0 + i, true,
                         QStringLiteral("Num ") + QString::number(i)});
        }
        for (int i = 0; i < 26; ++i)
            t.push_back({quint8(0x41 + i), Qt::Key_A + i, false, QString(QChar(u'A' + i))});
        for (int i = 0; i < 24; ++i)
            t.push_back({quint8(0x70 + i), Qt::Key_F1 + i, false, u'F' + QString::number(i + 1)});
        return t;
    }();
    return table;
}

// Linear search. The codes in the table are all distinct, so a code not in it gives nullptr.
const KeyEntry *entryOfVk(quint8 vk)
{
    for (const KeyEntry &e : keyTable())
        if (e.vk == vk)
            return &e;
    return nullptr;
}

// Names match without regard to case, and table names are tried before aliases. Alias keys are
// lower-case, so the lowered input finds them; "pgdown" and "pagedown" both give the PgDn code.
// Unknown names, the empty one included, give 0, which no entry uses.
quint8 vkOfName(const QString &name)
{
    static const QHash<QString, quint8> aliases = {
        {QStringLiteral("backspace"), 0x08}, {QStringLiteral("return"), 0x0D},
        {QStringLiteral("escape"), 0x1B},    {QStringLiteral("pageup"), 0x21},
        {QStringLiteral("pagedown"), 0x22},  {QStringLiteral("pgdown"), 0x22},
        {QStringLiteral("insert"), 0x2D},    {QStringLiteral("delete"), 0x2E},
    };
    for (const KeyEntry &e : keyTable())
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.vk;
    return aliases.value(name.toLower(), 0);
}

} // namespace

// The low byte selects the key, and modifiers are written in the fixed order Shift, Ctrl, Alt:
// "ctrl+shift+f3" read and written back becomes "Shift+Ctrl+F3". A code whose low byte has no
// entry, 0 among them, gives an empty text.
QString shortcutToText(quint16 code)
{
    const KeyEntry *e = entryOfVk(quint8(code & 0xFF));
    if (!e)
        return QString();
    QString text;
    if (code & ShortcutShift)
        text += QLatin1String("Shift+");
    if (code & ShortcutCtrl)
        text += QLatin1String("Ctrl+");
    if (code & ShortcutAlt)
        text += QLatin1String("Alt+");
    return text + e->name;
}

quint16 shortcutFromText(const QString &text)
{
    QString rest = text.trimmed();
    quint16 mods = 0;
    static const std::pair<QLatin1String, quint16> prefixes[] = {
        {QLatin1String("shift+"), ShortcutShift},
        {QLatin1String("ctrl+"), ShortcutCtrl},
        {QLatin1String("alt+"), ShortcutAlt},
    };
    // Passes repeat until none strips a prefix, so modifiers may come in any order and case. For
    // "ctrl+shift+f3" the first pass removes "ctrl+", the second "shift+", the third finds none,
    // and "f3" names the F3 entry.
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, bit] : prefixes) {
            // "Ctrl++" would leave no key name; such a text stays unreadable.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                mods |= bit;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    // An unknown key name makes the whole text unreadable, modifiers included, so a result of 0
    // always means no shortcut.
    const quint8 vk = vkOfName(rest);
    return vk ? quint16(mods | vk) : 0;
}

// Maps a Qt key press to a code. Key_Enter is taken as Return and Backtab as Shift+Tab, because
// the table holds one entry for each.
quint16 shortcutFromKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (qtKey == Qt::Key_Enter)
        qtKey = Qt::Key_Return;
    if (qtKey == Qt::Key_Backtab) {
        qtKey = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const KeyEntry *found = nullptr;
    // Among entries with this Qt key, one whose keypad form matches wins; failing that, the first
    // one seen is used. Minus on the keypad gives the "Num -" code and on the main row the "-"
    // code. Key_Plus without the keypad flag still finds "Num +".
    for (const KeyEntry &e : keyTable()) {
        if (e.qtKey != qtKey)
            continue;
        if (e.keypad == keypad) {
            found = &e;
            break;
        }
        if (!found)
            found = &e;
    }
    if (!found)
        return 0;
    quint16 code = found->vk;
    if (modifiers.testFlag(Qt::ShiftModifier))
        code |= ShortcutShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        code |= ShortcutCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        code |= ShortcutAlt;
    return code;
}

// Inverse of shortcutFromKey. Keypad entries add KeypadModifier, so "Num 5" becomes Key_5 with
// that modifier and reads back through shortcutFromKeySequence to the same code.
QKeySequence shortcutToKeySequence(quint16 code)
{
    const KeyEntry *e = entryOfVk(quint8(code & 0xFF));
    if (!e)
        return QKeySequence();
    Qt::KeyboardModifiers mods;
    if (code & ShortcutShift)
        mods |= Qt::ShiftModifier;
    if (code & ShortcutCtrl)
        mods |= Qt::ControlModifier;
    if (code & ShortcutAlt)
        mods |= Qt::AltModifier;
    if (e->keypad)
        mods |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(e->qtKey)));
}

// Only the first chord of the sequence counts; an empty sequence gives 0.
quint16 shortcutFromKeySequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination chord = sequence[0];
    return shortcutFromKey(chord.key(), chord.keyboardModifiers());
}

// One entry per configurable command: its value name under SHORTCUT, the ShortcutSettings member
// it fills, its default text, its group and its caption. The default text is parsed by
// shortcutFromText, and an empty one gives 0, no shortcut.
const std::vector<ShortcutInfo> &shortcutCatalog()
{
    using S = ShortcutSettings;
    using G = ShortcutGroup;
    static const std::vector<ShortcutInfo> catalog = {
        {"UndoKey", &S::UndoKey, "Ctrl+Z", G::Editor, "元に戻す"},
        {"RedoKey", &S::RedoKey, "Ctrl+Y", G::Editor, "やり直し"},
        {"CutKey", &S::CutKey, "Ctrl+X", G::Editor, "切り取り"},
        {"CopyKey", &S::CopyKey, "Ctrl+C", G::Editor, "コピー"},
        {"PasteKey", &S::PasteKey, "Ctrl+V", G::Editor, "貼り付け"},
        {"DeleteKey", &S::DeleteKey, "", G::Editor, "削除"},
        {"SelectAllKey", &S::SelectAllKey, "Ctrl+A", G::Editor, "すべて選択"},
        {"FindKey", &S::FindKey, "Ctrl+F", G::Editor, "検索"},
        {"FindNextKey", &S::FindNextKey, "F3", G::Editor, "次を検索"},
        {"FindPrevKey", &S::FindPrevKey, "Shift+F3", G::Editor, "前を検索"},
        {"ReplaceKey", &S::ReplaceKey, "Ctrl+R", G::Editor, "置換"},
        {"UpperCaseKey", &S::UpperCaseKey, "", G::Editor, "大文字に変換"},
        {"LowerCaseKey", &S::LowerCaseKey, "", G::Editor, "小文字に変換"},
        {"IndentFKey", &S::IndentFKey, "", G::Editor, "インデント"},
        {"IndentRKey", &S::IndentRKey, "", G::Editor, "逆インデント"},
        {"MacroSaveKey", &S::MacroSaveKey, "", G::Editor, "マクロ記録"},
        {"MacroExecKey", &S::MacroExecKey, "", G::Editor, "マクロ実行"},
        // Movable: input methods often take Ctrl+Space for themselves.
        {"CompleteKey", &S::CompleteKey, "Ctrl+Space", G::Editor, "入力補完"},
        {"SQLKey", &S::SQLKey, "Ctrl+S", G::Window, "SQL実行"},
        {"ScriptKey", &S::ScriptKey, "", G::Window, "スクリプト実行"},
        {"FieldKey", &S::FieldKey, "Ctrl+T", G::Window, "テーブル・項目"},
        {"TemplateKey", &S::TemplateKey, "Ctrl+J", G::Window, "SQLテンプレート"},
        {"OptionKey", &S::OptionKey, "", G::Window, "オプション"},
        {"ReloadKey", &S::ReloadKey, "F5", G::Window, "最新の情報に更新"},
        {"UserKey", &S::UserKey, "", G::Window, "ユーザー"},
        {"StorageKey", &S::StorageKey, "", G::Window, "表領域"},
        {"SessionKey", &S::SessionKey, "", G::Window, "セッション"},
        {"LockKey", &S::LockKey, "", G::Window, "ロック"},
        {"DatabaseKey", &S::DatabaseKey, "", G::Window, "データベース情報"},
        {"CommitKey", &S::CommitKey, "", G::Window, "コミット"},
        {"RollbackKey", &S::RollbackKey, "", G::Window, "ロールバック"},
        {"NewKey", &S::NewKey, "", G::Object, "新規作成"},
        {"OpenKey", &S::OpenKey, "", G::Object, "開く"},
        {"ExecKey", &S::ExecKey, "", G::Object, "実行"},
        {"CompileKey", &S::CompileKey, "", G::Object, "再コンパイル"},
        {"SynonymKey", &S::SynonymKey, "", G::Object, "シノニム作成"},
        {"TextOutKey", &S::TextOutKey, "", G::Object, "スクリプト出力"},
        {"CrossKey", &S::CrossKey, "", G::Object, "クロスリファレンス"},
        {"MatrixKey", &S::MatrixKey, "", G::Object, "マトリックス表"},
        {"GrantKey", &S::GrantKey, "", G::Object, "権限"},
        {"AnalyzeKey", &S::AnalyzeKey, "", G::Object, "統計情報"},
        {"DelKey", &S::DelKey, "", G::Object, "オブジェクト削除"},
        {"GrepKey", &S::GrepKey, "Ctrl+G", G::Object, "全文検索"},
    };
    return catalog;
}

// ---------------------------------------------------------------------------------------
// Colours

ColorRef decodeColor(quint32 code, const QPalette &palette)
{
    ColorRef ref;
    // kColorNone returns at once with only none set; no palette lookup happens.
    if (code == kColorNone) {
        ref.none = true;
        return ref;
    }
    // With the top bit set, the low byte selects a palette role read from the given palette, and
    // indexes without a case, such as 10 or 19, fall back to Window. The EDITOR defaults
    // 0x80000008 and 0x80000005 give Text and Base.
    if (code & 0x80000000u) {
        // System colour indexes of the original platform, onto the nearest palette role.
        switch (code & 0xFF) {
        case 0:
        case 15:
            ref.role = QPalette::Button;
            break; // scroll bar, button face
        case 1:
        case 3:
        case 4:
            ref.role = QPalette::Window;
            break; // desktop, caption, menu
        case 2:
        case 13:
            ref.role = QPalette::Highlight;
            break; // caption, selection
        case 5:
            ref.role = QPalette::Base;
            break; // window background
        case 6:
        case 21:
            ref.role = QPalette::Shadow;
            break; // frame, dark shadow
        case 7:
            ref.role = QPalette::WindowText;
            break; // menu text
        case 8:
            ref.role = QPalette::Text;
            break; // window text
        case 9:
        case 14:
            ref.role = QPalette::HighlightedText;
            break; // caption / selection text
        case 16:
            ref.role = QPalette::Dark;
            break; // button shadow
        case 17:
            ref.role = QPalette::PlaceholderText;
            break; // grey text
        case 18:
            ref.role = QPalette::ButtonText;
            break;
        case 20:
            ref.role = QPalette::Light;
            break; // button highlight
        case 22:
            ref.role = QPalette::Midlight;
            break;
        case 23:
            ref.role = QPalette::ToolTipText;
            break;
        case 24:
            ref.role = QPalette::ToolTipBase;
            break;
        default:
            ref.role = QPalette::Window;
            break;
        }
        // role records which role was chosen, while color is that role's value in this palette at
        // the time of the call.
        ref.color = palette.color(*ref.role);
        return ref;
    }
    // Otherwise red is the low byte, green the next and blue the one above. 0x808000 gives red 0,
    // green 128, blue 128, and 0x8000 gives green 128 alone.
    ref.color = QColor(int(code & 0xFF), int((code >> 8) & 0xFF), int((code >> 16) & 0xFF));
    return ref;
}

// Gives plain RGB in the low 24 bits only, and alpha is dropped. A palette-role code therefore
// comes back from decode and re-encode as the role's current RGB.
quint32 colorCode(const QColor &color)
{
    if (!color.isValid())
        return kColorNone;
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

// ---------------------------------------------------------------------------------------
// Password scrambling

namespace {
// Any 16 distinct printable characters; texts scrambled with another table do not read.
constexpr char kScrambleAlphabet[] = "@#$%&*+-=?^_|~<>";
static_assert(sizeof(kScrambleAlphabet) == 17);
// Shorter passwords are padded with spaces to this many UTF-8 bytes, so each of them scrambles to
// 2 × 64 + 4 = 132 characters.
constexpr int kScramblePadding = 64;

// Position of c in the alphabet, or -1 for any other character, which makes the text unreadable.
int alphabetIndex(QChar c)
{
    for (int i = 0; i < 16; ++i)
        if (c == QLatin1Char(kScrambleAlphabet[i]))
            return i;
    return -1;
}

bool isBlankOrControl(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}
} // namespace

// Each byte becomes two letters, one per nibble, shifted by a random key k plus the byte's
// position plus 2, modulo 16. High letters are collected in front and then reversed; low letters
// go in back after k itself and one random letter. Each half ends in another random letter. For L
// bytes the result has 2L + 4 characters, with k at index L + 1, just before the middle.
QString scramblePassword(const QString &password)
{
    if (password.isEmpty())
        return QString();
    QByteArray bytes = password.toUtf8();
    if (bytes.size() < kScramblePadding)
        bytes.append(kScramblePadding - bytes.size(), ' ');
    QRandomGenerator *random = QRandomGenerator::global();
    // The double modulo keeps the index in 0..15 even for a negative argument.
    const auto letter = [](int i) { return QLatin1Char(kScrambleAlphabet[((i % 16) + 16) % 16]); };
    const int k = int(random->bounded(16));
    QString front; // built backwards: each step puts a character in front
    QString back;
    back += letter(k);
    back += letter(int(random->bounded(16)));
    // With k = 3 and first byte 'a' (0x61), the high nibble 6 gives letter 3 + 0 + 6 + 2 = 11 and
    // the low nibble 1 gives 3 + 0 + 1 + 2 = 6.
    for (int i = 0; i < bytes.size(); ++i) {
        const int b = quint8(bytes[i]);
        front += letter(k + i + b / 16 + 2);
        back += letter(k + i + b % 16 + 2);
    }
    front += letter(int(random->bounded(16)));
    back += letter(int(random->bounded(16)));
    std::reverse(front.begin(), front.end());
    return front + back;
}

// Inverse of scramblePassword. k is the character before the middle. Pair i takes its high letter
// i places left of k and its low letter i + 1 places right of k.
QString unscramblePassword(const QString &scrambled)
{
    const qsizetype n = scrambled.size();
    // 2L + 4 characters for L >= 1 bytes; anything else is not one of ours.
    if (n < 6 || n % 2 != 0)
        return QString();
    const qsizetype h = n / 2;
    const int k = alphabetIndex(scrambled[h - 1]);
    if (k < 0)
        return QString();
    QByteArray bytes;
    bytes.reserve(h - 2);
    for (qsizetype i = 1; i <= h - 2; ++i) {
        const int hi = alphabetIndex(scrambled[h - i - 1]);
        const int lo = alphabetIndex(scrambled[h + i]);
        if (hi < 0 || lo < 0)
            return QString();
        // Subtracting k + i + 1 undoes the encoder's k + (i - 1) + 2: with k = 3 and i = 1,
        // letters 11 and 6 give nibbles 6 and 1, byte 0x61.
        const int high = ((hi - k - int(i) - 1) % 16 + 16) % 16;
        const int low = ((lo - k - int(i) - 1) % 16 + 16) % 16;
        bytes.append(char(high * 16 + low));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 give an empty result, never partial text.
    if (utf8.hasError())
        return QString();
    // Stripping leading and trailing blanks and control characters removes the padding. It also
    // removes any spaces the password itself began or ended with.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrControl(text[first]))
        ++first;
    while (last > first && isBlankOrControl(text[last - 1]))
        --last;
    text = text.mid(first, last - first);
    // Control characters inside a password mean the text was damaged, not typed.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return QString();
    return text;
}

// ---------------------------------------------------------------------------------------
// Misc helpers

QString oracleTimeFormat(const QString &timeFormat)
{
    // Matching ignores case and the replacements are lower-case: "HH:mm:ss" becomes "hh24:mm:ss"
    // and then "hh24:mi:ss". Every "mm" in any case becomes "mi".
    QString f = timeFormat;
    f.replace(QStringLiteral("hh"), QStringLiteral("hh24"), Qt::CaseInsensitive);
    f.replace(QStringLiteral("mm"), QStringLiteral("mi"), Qt::CaseInsensitive);
    return f;
}

// A stable sort on the upper-cased text, so words equal apart from case keep their input order.
void sortReservedWords(QStringList &words)
{
    // Upper-case ordinal order: "DATABASE" before "DATA_BASE", as the built-in list is.
    std::stable_sort(words.begin(), words.end(),
                     [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
}

const QStringList &builtinReservedWords()
{
    // One list for the whole program: the editor kit owns it.
    return defaultReservedWords();
}

// Returns the requested family when it is installed, in any case. Otherwise it returns the CJK
// monospace family if present, else the system's fixed-pitch font.
QString resolveFontFamily(const QString &family)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(family, Qt::CaseInsensitive))
        return family;
    const QString cjkMono = QStringLiteral("Noto Sans Mono CJK JP");
    if (installed.contains(cjkMono, Qt::CaseInsensitive))
        return cjkMono;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// One shared instance for the process, filled by applyProcessFormats.
ProcessFormats &processFormats()
{
    static ProcessFormats formats;
    return formats;
}

// The short and long forms both take the record's single date or time format.
void applyProcessFormats(const Settings &settings)
{
    ProcessFormats &f = processFormats();
    f.ShortDateFormat = settings.DateFormat;
    f.LongDateFormat = settings.DateFormat;
    f.ShortTimeFormat = settings.TimeFormat;
    f.LongTimeFormat = settings.TimeFormat;
}

SettingsEvents *SettingsEvents::instance()
{
    // Never destroyed: listeners may outlive static destruction order.
    static SettingsEvents *events = new SettingsEvents();
    return events;
}

// ---------------------------------------------------------------------------------------
// The record

namespace {
// Value name and caption of each object-type flag. Entry i here and entry i of kTypeMembers
// describe the same flag.
const char *const kTypeFlags[Settings::kTypeFlagCount][2] = {
    {"TypeTable", "テーブル"},
    {"TypeIndex", "インデックス"},
    {"TypeView", "ビュー"},
    {"TypeJavaS", "JAVAソース"},
    {"TypeJavaC", "JAVAクラス"},
    {"TypeJavaR", "JAVAリソース"},
    {"TypeProc", "プロシージャ"},
    {"TypeFunc", "ファンクション"},
    {"TypePack", "パッケージ"},
    {"TypePackB", "パッケージボディ"},
    {"TypeType", "タイプ"},
    {"TypeTypeB", "タイプボディ"},
    {"TypeTrigger", "トリガー"},
    {"TypeSeq", "シーケンス"},
    {"TypeCluster", "クラスタ"},
    {"TypeSynonym", "シノニム"},
    {"TypeSnapshot", "スナップショット"},
    {"TypeSnaplog", "スナップショットログ"},
    {"TypeRefresh", "リフレッシュグループ"},
    {"TypeDBLink", "データベースリンク"},
    {"TypeLibrary", "ライブラリ"},
    {"TypeConst", "制約"},
};

// Member pointers in kTypeFlags order, letting the flags be reached by index.
bool Settings::*const kTypeMembers[Settings::kTypeFlagCount] = {
    &Settings::TypeTable,    &Settings::TypeIndex,   &Settings::TypeView,    &Settings::TypeJavaS,
    &Settings::TypeJavaC,    &Settings::TypeJavaR,   &Settings::TypeProc,    &Settings::TypeFunc,
    &Settings::TypePack,     &Settings::TypePackB,   &Settings::TypeType,    &Settings::TypeTypeB,
    &Settings::TypeTrigger,  &Settings::TypeSeq,     &Settings::TypeCluster, &Settings::TypeSynonym,
    &Settings::TypeSnapshot, &Settings::TypeSnaplog, &Settings::TypeRefresh, &Settings::TypeDBLink,
    &Settings::TypeLibrary,  &Settings::TypeConst,
};

// With an Oracle home of "/u01/app", "exp" becomes "/u01/app/bin/exp".
QString toolPath(const SettingsPaths &paths, const char *program)
{
    const QString name = QString::fromLatin1(program);
    // Without an Oracle home the tool is looked up on PATH.
    return paths.oracleHome.isEmpty() ? name : paths.oracleHome + QStringLiteral("/bin/") + name;
}
} // namespace

// Out-of-range indexes give "" instead of reading past the array; typeFlagCaption does the same.
const char *Settings::typeFlagName(int index)
{
    return index >= 0 && index < kTypeFlagCount ? kTypeFlags[index][0] : "";
}

const char *Settings::typeFlagCaption(int index)
{
    return index >= 0 && index < kTypeFlagCount ? kTypeFlags[index][1] : "";
}

// Indexes outside 0..kTypeFlagCount - 1 read as false here, and setTypeFlag ignores them.
bool Settings::typeFlag(int index) const
{
    return index >= 0 && index < kTypeFlagCount && this->*kTypeMembers[index];
}

void Settings::setTypeFlag(int index, bool on)
{
    if (index >= 0 && index < kTypeFlagCount)
        this->*kTypeMembers[index] = on;
}

// Selects the conversion used on read and write. Password differs from String only in load and
// save, where the secret store stands between field and file.
enum class FieldType { Bool, Int, String, Password, Shortcut, Color };

// The ptr alternative must match type: bool* for Bool, int* for Int, QString* for String and
// Password, quint16* for Shortcut, quint32* for Color. assign and current use std::get, which
// throws std::bad_variant_access on a mismatch.
struct Settings::Field
{
    QString key;      // "" for the main key, else the subkey
    QString name;     // value name
    // Differs from name only for TreeSort. Registry names match without regard to case, so reading
    // by name finds a value written under saveName.
    QString saveName; // spelling used when writing
    FieldType type;
    std::variant<bool *, int *, QString *, quint16 *, quint32 *> ptr;
    QVariant def; // bool, int, QString (shortcut as text), uint
};

struct Settings::FieldTable
{
    std::vector<Field> fields;
    QHash<QString, int> index; // "key\\name", folded, to the field's position
};

Settings::FieldCache::FieldCache() = default;
Settings::FieldCache::~FieldCache() = default;

// Assignment drops the table instead of copying it. The table's pointers lead into the object that
// built it, so the target rebuilds its own on next use.
Settings::FieldCache &Settings::FieldCache::operator=(const FieldCache &)
{
    table.reset();
    return *this;
}

namespace {
// Folded so lookups ignore case: ("EDITOR", "fontname") and ("editor", "FontName") give the same
// index key.
QString fieldKey(const QString &key, const QString &name)
{
    return (key + u'\\' + name).toCaseFolded();
}
} // namespace

// Built on first need and kept until setPaths or an assignment drops it. const_cast lets a const
// caller build it, since buildFields binds non-const member references. A later field with the
// same folded key would replace the earlier one in the index.
const Settings::FieldTable &Settings::fieldTable() const
{
    if (!m_fields.table) {
        auto table = std::make_unique<FieldTable>();
        table->fields = const_cast<Settings *>(this)->buildFields();
        for (int i = 0; i < int(table->fields.size()); ++i) {
            const Field &f = table->fields[i];
            table->index.insert(fieldKey(f.key, f.name), i);
        }
        m_fields.table = std::move(table);
    }
    return *m_fields.table;
}

// Each helper captures key by reference, so every field pushed after an assignment to key belongs
// to that subkey. Fields of one key are therefore consecutive, which load and save rely on to open
// each key once. Defaults are taken from m_paths at build time.
std::vector<Settings::Field> Settings::buildFields()
{
    std::vector<Field> f;
    f.reserve(340);
    QString key;
    const auto B = [&](const char *name, bool &m, bool d) {
        f.push_back(
            {key, QString::fromLatin1(name), QString::fromLatin1(name), FieldType::Bool, &m, d});
    };
    const auto I = [&](const char *name, int &m, int d) {
        f.push_back(
            {key, QString::fromLatin1(name), QString::fromLatin1(name), FieldType::Int, &m, d});
    };
    const auto S = [&](const char *name, QString &m, const QString &d) {
        f.push_back(
            {key, QString::fromLatin1(name), QString::fromLatin1(name), FieldType::String, &m, d});
    };
    const auto P = [&](const char *name, QString &m) {
        f.push_back({key, QString::fromLatin1(name), QString::fromLatin1(name), FieldType::Password,
                     &m, QString()});
    };
    const auto C = [&](const char *name, quint32 &m, quint32 d) {
        f.push_back(
            {key, QString::fromLatin1(name), QString::fromLatin1(name), FieldType::Color, &m, d});
    };
    const SettingsPaths &p = m_paths;
    const QString msGothic = QStringLiteral("ＭＳ ゴシック");

    f.push_back({key, QStringLiteral("TreeSort"), QStringLiteral("TreeSORT"), FieldType::Int,
                 &TreeSort, 0});
    B("ShowLevel0", ShowLevel0, true);
    B("ShowLevel1", ShowLevel1, true);
    // One Bool field per object-type flag, named from kTypeFlags and bound through the matching
    // member pointer.
    for (int i = 0; i < kTypeFlagCount; ++i)
        B(kTypeFlags[i][0], this->*kTypeMembers[i], true);
    B("UserFirst", UserFirst, false);
    B("TreeData", TreeData, false);
    B("Progress", Progress, true);
    B("RowSelect", RowSelect, false);
    B("DelErr", DelErr, false);
    B("Find", Find, true);
    B("FindAuto", FindAuto, true);
    I("OpenMode", OpenMode, 0);
    B("DisplayViewCol", DisplayViewCol, true);
    B("ShowDDL", ShowDDL, false);
    B("CloseDDL", CloseDDL, true);
    B("BackupData", BackupData, true);
    B("ShowStorage", ShowStorage, false);
    B("SaveBeforeSource", SaveBeforeSource, false);
    B("SaveBeforeSrcDialog", SaveBeforeSrcDialog, false);
    B("SaveBeforeSrcRenum", SaveBeforeSrcRenum, false);
    B("SaveBeforeSrcHead", SaveBeforeSrcHead, false);
    S("SaveBeforeSrcDir", SaveBeforeSrcDir, p.dataDir);
    B("SaveAfterSource", SaveAfterSource, false);
    B("SaveAfterSrcDialog", SaveAfterSrcDialog, false);
    B("SaveAfterSrcRenum", SaveAfterSrcRenum, false);
    B("SaveAfterSrcHead", SaveAfterSrcHead, false);
    S("SaveAfterSrcDir", SaveAfterSrcDir, p.dataDir);
    I("FontGridSize", FontGridSize, 10);
    S("FontGrid", FontGrid, msGothic);
    I("GridShowMode", GridShowMode, 0);
    I("GridColWidth", GridColWidth, 80);
    B("DefaultWhere", DefaultWhere, true);
    B("AutoQuote", AutoQuote, true);
    B("ShowNull", ShowNull, true);
    B("PasteTitle", PasteTitle, true);
    I("PasteColumn", PasteColumn, 0);
    B("PasteDialog", PasteDialog, false);
    S("ExcelDir", ExcelDir, p.dataDir);
    S("ExcelSheet", ExcelSheet, QString());
    S("ExcelForm", ExcelForm, QString());
    I("ExcelTop", ExcelTop, 0);
    I("ExcelLeft", ExcelLeft, 0);
    S("ExcelFormMatrix", ExcelFormMatrix, p.programDir + QStringLiteral("vxmatrix.xls"));
    I("ExcelMatrixRow", ExcelMatrixRow, 60);
    I("ExcelMatrixCol", ExcelMatrixCol, 30);
    B("ExcelTitle", ExcelTitle, true);
    I("ExcelMode", ExcelMode, 0);
    B("ExcelRefresh", ExcelRefresh, false);
    B("ExcelDialog", ExcelDialog, false);
    B("UpdateToCommit", UpdateToCommit, true);
    B("UpdateMode", UpdateMode, true);
    B("ScriptCompDel", ScriptCompDel, false);
    B("ScriptErrStop", ScriptErrStop, false);
    I("SQLBuf", SQLBuf, 32);
    I("CrossLevel", CrossLevel, 3);
    I("OutputBuf", OutputBuf, 65535);
    S("PlanTable", PlanTable, QStringLiteral("PLAN_TABLE"));
    S("PlanTableID", PlanTableID, QStringLiteral("VXP"));
    B("UserLowerName", UserLowerName, false);
    B("DebugDialog", DebugDialog, true);
    B("DebugCompile", DebugCompile, true);
    B("AskTransaction", AskTransaction, false);
    S("DateFormat", DateFormat, QStringLiteral("yyyy/MM/dd"));
    S("TimeFormat", TimeFormat, QStringLiteral("HH:mm:ss"));
    I("DefaultDateFormat", DefaultDateFormat, 0);
    S("TempDir", TempDir, p.dataDir);

    key = QStringLiteral("PRINTOPTION");
    I("Orientation", PrintOption.Orientation, 0);
    I("LeftMargin", PrintOption.LeftMargin, 20);
    I("TopMargin", PrintOption.TopMargin, 20);
    I("RightMargin", PrintOption.RightMargin, 20);
    I("BottomMargin", PrintOption.BottomMargin, 20);
    S("FontName", PrintOption.FontName, msGothic);
    I("FontSize", PrintOption.FontSize, 10);

    key = QStringLiteral("SHORTCUT");
    // Shortcut defaults stay text; assign parses them, so an empty default becomes code 0.
    for (const ShortcutInfo &s : shortcutCatalog())
        f.push_back({key, QString::fromLatin1(s.name), QString::fromLatin1(s.name),
                     FieldType::Shortcut, &(Shortcut.*s.member),
                     QString::fromLatin1(s.defaultText)});

    key = QStringLiteral("TEXTOUT");
    TextOutSettings &t = TextOut;
    B("OneScript", t.OneScript, false);
    B("SubDir", t.SubDir, false);
    S("Path", t.Path, p.dataDir);
    S("NameTable", t.NameTable, QString());
    I("Schema", t.Schema, 2);
    B("Index", t.Index, false);
    B("Insert", t.Insert, false);
    I("InsertMode", t.InsertMode, 0);
    B("Pct", t.Pct, true);
    B("Trn", t.Trn, true);
    B("Tablespace", t.Tablespace, true);
    B("Storage", t.Storage, true);
    B("CacheLog", t.CacheLog, true);
    B("ViewCol", t.ViewCol, true);
    B("ViewForce", t.ViewForce, false);
    B("Grant", t.Grant, false);
    I("GrantMode", t.GrantMode, 0);
    B("NullLine", t.NullLine, false);

    key = QStringLiteral("EXPORT");
    ExportSettings &e = Export;
    S("FileName", e.FileName, p.dataDir + QStringLiteral("EXPDAT.DMP"));
    S("UserID", e.UserID, QString());
    P("Pass", e.Pass);
    I("BufSize", e.BufSize, 4096);
    I("RecSize", e.RecSize, 1024);
    B("Grants", e.Grants, true);
    B("Indexes", e.Indexes, true);
    B("Rows", e.Rows, true);
    B("Constraints", e.Constraints, true);
    B("Compress", e.Compress, true);
    I("IncType", e.IncType, 0);
    B("Record", e.Record, true);
    B("Consistent", e.Consistent, false);
    S("ExpPgm", e.ExpPgm, toolPath(p, "exp"));
    B("Background", e.Background, false);
    S("LogFile", e.LogFile, p.dataDir + QStringLiteral("EXP.LOG"));

    key = QStringLiteral("IMPORT");
    ImportSettings &m = Import;
    S("FileName", m.FileName, p.dataDir + QStringLiteral("EXPDAT.DMP"));
    S("UserID", m.UserID, QString());
    P("Pass", m.Pass);
    I("BufSize", m.BufSize, 4096);
    I("RecSize", m.RecSize, 1024);
    B("Grants", m.Grants, true);
    B("Indexes", m.Indexes, true);
    B("Rows", m.Rows, true);
    I("IncType", m.IncType, 0);
    S("IndexFile", m.IndexFile, QString());
    B("Ignore", m.Ignore, false);
    B("Commit", m.Commit, false);
    B("Destroy", m.Destroy, false);
    S("ImpPgm", m.ImpPgm, toolPath(p, "imp"));
    B("Background", m.Background, false);
    S("LogFile", m.LogFile, p.dataDir + QStringLiteral("IMP.LOG"));
    S("UserList", m.UserList, QString());
    S("TableList", m.TableList, QString());

    key = QStringLiteral("LOADER");
    LoaderSettings &l = Loader;
    S("SaveDir", l.SaveDir, p.dataDir);
    B("WriteCtlFile", l.WriteCtlFile, true);
    B("WriteDataFile", l.WriteDataFile, true);
    S("ControlFile", l.ControlFile, QString());
    S("DataFile", l.DataFile, QString());
    S("LogFile", l.LogFile, QString());
    S("BadFile", l.BadFile, QString());
    S("DiscardFile", l.DiscardFile, QString());
    S("UserID", l.UserID, QString());
    P("Pass", l.Pass);
    I("Discard", l.Discard, 0);
    I("Skip", l.Skip, 0);
    I("Load", l.Load, 0);
    I("Errors", l.Errors, 50);
    I("Rows", l.Rows, 64);
    I("BindSize", l.BindSize, 65536);
    B("Direct", l.Direct, false);
    B("Background", l.Background, false);
    S("Loader", l.Loader, toolPath(p, "sqlldr"));

    key = QStringLiteral("TRACE");
    TraceSettings &r = Trace;
    S("Path", r.Path, QString());
    B("TKPROF", r.TKPROF, false);
    B("Explan", r.Explan, true);
    S("PlanUser", r.PlanUser, QString());
    P("PlanPass", r.PlanPass);
    S("PlanTable", r.PlanTable, QString());
    B("Aggregate", r.Aggregate, true);
    B("Sys", r.Sys, false);
    S("Sort", r.Sort, QString());
    S("Print", r.Print, QString());
    S("TrcPgm", r.TrcPgm, toolPath(p, "tkprof"));

    key = QStringLiteral("COMP");
    B("Equrl", Comp.Equrl, true);
    B("NotEqurl", Comp.NotEqurl, true);
    B("Only1", Comp.Only1, true);
    B("Only2", Comp.Only2, true);

    key = QStringLiteral("EDITOR");
    EditorSettings &d = Editor;
    S("FontName", d.FontName, QStringLiteral("FixedSys"));
    I("FontSize", d.FontSize, 10);
    // Colour defaults use the codes decodeColor reads: top bit set for a palette role, plain RGB
    // otherwise.
    C("FontColor", d.FontColor, 0x80000008);
    C("Color", d.Color, 0x80000005);
    B("AutoIndent", d.AutoIndent, false);
    B("BackSpaceUnIndent", d.BackSpaceUnIndent, false);
    B("FreeCaret", d.FreeCaret, false);
    B("InTab", d.InTab, false);
    B("NextLine", d.NextLine, true);
    B("TabIndent", d.TabIndent, false);
    B("SoftTab", d.SoftTab, false);
    I("TabSize", d.TabSize, 8);
    B("SelMove", d.SelMove, true);
    B("CompleteOnDot", d.CompleteOnDot, true);
    B("ShowRecNo", d.ShowRecNo, true);
    B("ShowRuler", d.ShowRuler, true);
    I("RulerSize", d.RulerSize, 10);
    C("EOFColor", d.EOFColor, kColorNone);
    C("CRColor", d.CRColor, 0x808000);
    C("ULColor", d.ULColor, kColorNone);
    C("CommentColor", d.CommentColor, 0x8000);
    C("CommentBkColor", d.CommentBkColor, kColorNone);
    C("ConstColor", d.ConstColor, kColorNone);
    C("ConstBkColor", d.ConstBkColor, kColorNone);
    C("ReserveColor", d.ReserveColor, 0xFF0000);
    C("ReserveBkColor", d.ReserveBkColor, kColorNone);
    return f;
}

namespace {
// Reads or writes one field; the registry cursor is already on the field's key.
void assign(std::variant<bool *, int *, QString *, quint16 *, quint32 *> ptr, FieldType type,
            const QVariant &v)
{
    // Values arrive through QVariant's own conversions, so a value that does not convert becomes
    // false, 0 or empty. Shortcut text is parsed, and unreadable text stores 0.
    switch (type) {
    case FieldType::Bool:
        *std::get<bool *>(ptr) = v.toBool();
        break;
    case FieldType::Int:
        *std::get<int *>(ptr) = v.toInt();
        break;
    case FieldType::String:
    case FieldType::Password:
        *std::get<QString *>(ptr) = v.toString();
        break;
    case FieldType::Shortcut:
        *std::get<quint16 *>(ptr) = shortcutFromText(v.toString());
        break;
    case FieldType::Color:
        *std::get<quint32 *>(ptr) = v.toUInt();
        break;
    }
}

// The field's value in the same form as def and the snapshot: a shortcut as its text, a colour as
// uint. This lets save compare QVariants of like types.
QVariant current(std::variant<bool *, int *, QString *, quint16 *, quint32 *> ptr, FieldType type)
{
    switch (type) {
    case FieldType::Bool:
        return *std::get<bool *>(ptr);
    case FieldType::Int:
        return *std::get<int *>(ptr);
    case FieldType::String:
    case FieldType::Password:
        return *std::get<QString *>(ptr);
    case FieldType::Shortcut:
        return shortcutToText(*std::get<quint16 *>(ptr));
    case FieldType::Color:
        return uint(*std::get<quint32 *>(ptr));
    }
    return QVariant();
}

// Registry path of a field key: the main key itself for "", else a subkey of it.
QString keyPath(const QString &key)
{
    const QString main = QString::fromLatin1(Settings::kMainKey);
    return key.isEmpty() ? main : main + u'\\' + key;
}
} // namespace

Settings &Settings::instance()
{
    static Settings settings;
    return settings;
}

// Takes the current folders, which also creates the data folder and sets its mode.
Settings::Settings() : Settings(SettingsPaths::current()) {}

// The field table is built here, from these paths, through resetToDefaults.
Settings::Settings(const SettingsPaths &paths) : m_paths(paths)
{
    resetToDefaults();
}

// Values already in the record are left as they are; only later resets and loads see the new
// defaults.
void Settings::setPaths(const SettingsPaths &paths)
{
    m_paths = paths;
    m_fields.table.reset(); // the defaults follow the folders
}

// Also restores the built-in reserved words and recomputes OracleTimeFormat, which no field
// covers. The snapshot is left alone, so save still compares against the last load or save.
void Settings::resetToDefaults()
{
    for (const Field &f : fieldTable().fields)
        assign(f.ptr, f.type, f.def);
    Reserve = builtinReservedWords();
    OracleTimeFormat = oracleTimeFormat(TimeFormat);
}

void Settings::load()
{
    Registry reg;
    const QString main = QString::fromLatin1(kMainKey);

    // Saved window placements of older versions do not fit the current windows.
    const int version =
        reg.openKey(main, false) ? reg.readInteger(QStringLiteral("Version"), 0) : 0;
    // A missing key or Version reads as 0, so a first run also takes this branch and writes the
    // current version.
    if (version < kVersion) {
        reg.deleteKey(main + QStringLiteral("\\GUI"));
        reg.openKey(main, true);
        reg.writeInteger(QStringLiteral("Version"), kVersion);
    }

    QString openedKey;
    bool haveKey = false;
    bool first = true;
    for (const Field &f : fieldTable().fields) {
        // The key is opened only when it changes. first forces the open for the first field, whose
        // key "" equals the initial openedKey.
        if (first || f.key != openedKey) {
            first = false;
            openedKey = f.key;
            haveKey = reg.openKey(keyPath(f.key), false);
            if (!haveKey)
                reg.closeKey();
        }
        // When the key is missing, every one of its fields takes its default, as if each value
        // were missing.
        if (!haveKey) {
            assign(f.ptr, f.type, f.def);
            continue;
        }
        switch (f.type) {
        case FieldType::Bool:
            assign(f.ptr, f.type, reg.readBool(f.name, f.def.toBool()));
            break;
        case FieldType::Int:
            assign(f.ptr, f.type, reg.readInteger(f.name, f.def.toInt()));
            break;
        case FieldType::String:
            assign(f.ptr, f.type, reg.readString(f.name, f.def.toString()));
            break;
        case FieldType::Password:
            // No default is passed. A missing value reads as "", which SecretStore::load turns
            // into "" because it is shorter than six characters.
            assign(f.ptr, f.type, SecretStore::load(reg.readString(f.name)));
            break;
        case FieldType::Shortcut: {
            // Unreadable text falls back like a missing value.
            const QString text = reg.readString(f.name, f.def.toString());
            // The text is passed on rather than the code, because assign parses it again.
            assign(f.ptr, f.type, shortcutFromText(text) ? text : f.def.toString());
            break;
        }
        case FieldType::Color:
            // Colours are stored as integers. The int read is turned back into uint for the field,
            // and the uint default travels as int the same way.
            assign(f.ptr, f.type, uint(reg.readInteger(f.name, int(f.def.toUInt()))));
            break;
        }
    }

    // Reserved words are the value names under RESERVE; their values are not read. Empty names are
    // dropped, an empty list falls back to the built-in words, and the result is sorted.
    Reserve.clear();
    if (reg.openKey(main + QStringLiteral("\\RESERVE"), false))
        Reserve = reg.valueNames();
    Reserve.removeAll(QString());
    if (Reserve.isEmpty())
        Reserve = builtinReservedWords();
    sortReservedWords(Reserve);

    OracleTimeFormat = oracleTimeFormat(TimeFormat);
    // The snapshot follows the read, so save writes only what changes after this point.
    rememberStored();
    // Emitted on every load, whether shortcuts changed or not.
    emit SettingsEvents::instance()->shortcutsApplied();
}

// One entry per field in table order; save compares them index by index.
void Settings::rememberStored()
{
    const FieldTable &table = fieldTable();
    m_stored.clear();
    m_stored.reserve(table.fields.size());
    for (const Field &f : table.fields)
        m_stored.push_back(current(f.ptr, f.type));
    m_storedReserve = Reserve;
}

// Opens each key with creation and writes each field that differs from the snapshot or is missing
// from the file. RESERVE is rewritten when needed, then everything is flushed. Writing only
// differences matters because the store merges: values this copy does not write keep whatever
// other copies put on disk.
bool Settings::save()
{
    const FieldTable &table = fieldTable();
    // Without a load or save there is nothing to compare with: everything is written.
    const bool known = m_stored.size() == table.fields.size();
    Registry reg;
    {
        QString openedKey;
        bool first = true;
        for (size_t i = 0; i < table.fields.size(); ++i) {
            const Field &f = table.fields[i];
            if (first || f.key != openedKey) {
                openedKey = f.key;
                first = false;
                reg.openKey(keyPath(f.key), true);
            }
            // Unchanged values still present in the file are skipped, so a change made there by
            // another copy of the program is not replaced by this copy's older value.
            if (known && current(f.ptr, f.type) == m_stored[i] && reg.valueExists(f.saveName))
                continue;
            switch (f.type) {
            case FieldType::Bool:
                reg.writeBool(f.saveName, *std::get<bool *>(f.ptr));
                break;
            case FieldType::Int:
                reg.writeInteger(f.saveName, *std::get<int *>(f.ptr));
                break;
            case FieldType::String:
                reg.writeString(f.saveName, *std::get<QString *>(f.ptr));
                break;
            case FieldType::Password:
                // The reference is unique per field, for example "SETTINGS/EXPORT/Pass" or
                // "SETTINGS/TRACE/PlanPass". The file keeps what store returns: a reference,
                // scrambled text, or "" for an empty password.
                reg.writeString(f.saveName, SecretStore::store(QStringLiteral("SETTINGS/") + f.key +
                                                                   u'/' + f.saveName,
                                                               *std::get<QString *>(f.ptr)));
                break;
            case FieldType::Shortcut:
                // Code 0 has no table entry, so no shortcut is written as an empty text.
                reg.writeString(f.saveName, shortcutToText(*std::get<quint16 *>(f.ptr)));
                break;
            case FieldType::Color:
                reg.writeInteger(f.saveName, int(*std::get<quint32 *>(f.ptr)));
                break;
            }
        }
        const QString reserveKey = QString::fromLatin1(kMainKey) + QStringLiteral("\\RESERVE");
        // The whole key is deleted and written again, so words removed from the list disappear.
        // Each word becomes a value name with an empty string, as load reads it.
        if (!known || Reserve != m_storedReserve || !reg.keyExists(reserveKey)) {
            reg.deleteKey(reserveKey);
            reg.openKey(reserveKey, true);
            for (const QString &word : Reserve)
                if (!word.isEmpty())
                    reg.writeString(word, QString());
        }
    }
    // Flushing now makes a failure visible here. On failure the snapshot is kept, so the next save
    // writes the same values again while the store keeps them pending.
    if (!reg.flush())
        return false;
    rememberStored();
    return true;
}

// Looks up by subkey ("" for the main key) and value name in any case. An unknown pair gives an
// invalid QVariant. Shortcuts come back as text and colours as uint.
QVariant Settings::value(const QString &key, const QString &name) const
{
    const FieldTable &table = fieldTable();
    const auto it = table.index.constFind(fieldKey(key, name));
    if (it == table.index.cend())
        return QVariant();
    const Field &f = table.fields[*it];
    return current(f.ptr, f.type);
}

// Pairs in table order, spelled as name rather than saveName.
QList<std::pair<QString, QString>> Settings::valueNames() const
{
    QList<std::pair<QString, QString>> names;
    for (const Field &f : fieldTable().fields)
        names.append({f.key, f.name});
    return names;
}

// Converts through assign, so a shortcut is given as text; returns false only for an unknown pair.
// Nothing reaches the file until save().
bool Settings::setValue(const QString &key, const QString &name, const QVariant &value)
{
    const FieldTable &table = fieldTable();
    const auto it = table.index.constFind(fieldKey(key, name));
    if (it == table.index.cend())
        return false;
    const Field &f = table.fields[*it];
    assign(f.ptr, f.type, value);
    // Compares the field's pointer with TimeFormat's address to keep the derived OracleTimeFormat
    // in step.
    if (f.ptr == decltype(f.ptr)(&TimeFormat))
        OracleTimeFormat = oracleTimeFormat(TimeFormat);
    return true;
}
