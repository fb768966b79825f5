/*
 * Tests the shared helpers: quoting of identifiers and literals, text helpers that count
 * characters rather than bytes, files in the temp folder such as unique names and history per
 * table, external programs with captured output, Esc polling in long loops, committing an edit in
 * progress, and applying editor and grid settings to widgets. Fixtures based on SettingsSandbox
 * change settings through settings() inside each test. Files also points TempDir at a new
 * QTemporaryDir, so every file these tests write lands there. The widget tests show a real window
 * and wait until it is active, because focus and posted key events depend on that.
 */
#include "settingssandbox.h"

#include "app/editorprops.h"
#include "app/fmain.h"
#include "app/vxsub.h"
#include "ui/vxeditor.h"
#include "ui/vxgrid.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// ---------------------------------------------------------------------------------
// Quoting

class Quoting : public testkit::SettingsSandbox
{
};

// Only names made of upper-case letters, digits, $, # and _ stay bare, together with the letters
// of the database character set, and then only when they start with none of digit, _ or $ and are
// not a reserved word. Every other name is put in double quotes with any inner quote doubled, so
// A"B becomes "A""B". TYPE and DATES stay bare while DATE, LEVEL, ACCESS and SIZE are quoted, so
// the check is against a word list, not a prefix. The empty name stays empty.
TEST_F(Quoting, NamesOracleCannotTakeBareAreQuoted)
{
    const struct
    {
        const char *name;
        const char *quoted;
    } cases[] = {
        {"EMP", "EMP"},
        {"SYS_C001$#", "SYS_C001$#"},
        {"社員", "社員"}, // letters of the database character set
        {"社員_2", "社員_2"},
        {"TYPE", "TYPE"},     // a keyword Oracle takes bare
        {"PUBLIC", "PUBLIC"}, // the grantee group stays as it is written
        {"Emp", "\"Emp\""},
        {"emp", "\"emp\""},
        {" EMP", "\" EMP\""},
        {"EMP ", "\"EMP \""},
        {"MY-TAB", "\"MY-TAB\""},
        {"A\\B", "\"A\\B\""},
        {"MY TAB", "\"MY TAB\""},
        {"A.B", "\"A.B\""},
        {"A/B", "\"A/B\""},
        {"A+B", "\"A+B\""},
        {"COUNT(*)", "\"COUNT(*)\""},
        {"1ABC", "\"1ABC\""},
        {"_ABC", "\"_ABC\""},
        {"$X", "\"$X\""},
        {"DATE", "\"DATE\""},
        {"LEVEL", "\"LEVEL\""},
        {"ACCESS", "\"ACCESS\""},
        {"SIZE", "\"SIZE\""},
        {"DATES", "DATES"},
        {"A\"B", "\"A\"\"B\""},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QuoteName(QString::fromUtf8(c.name), false), QString::fromUtf8(c.quoted))
            << c.name;
    }
}

// With the flag set, every non-empty name is quoted, even an all-upper one. The one-argument form
// reads UserLowerName at each call, so changing the setting between calls changes the result.
TEST_F(Quoting, LowerCaseNamesQuoteEveryName)
{
    EXPECT_EQ(QuoteName("EMP", true), "\"EMP\"");
    EXPECT_EQ(QuoteName("Emp", true), "\"Emp\"");
    EXPECT_EQ(QuoteName("", true), "");

    settings().UserLowerName = false;
    EXPECT_EQ(QuoteName("EMP"), "EMP");
    settings().UserLowerName = true;
    EXPECT_EQ(QuoteName("EMP"), "\"EMP\"");
}

TEST_F(Quoting, StringLiterals)
{
    // Each single quote is doubled and the whole text is wrapped in single quotes, so two quotes
    // become four inside, six in all.
    EXPECT_EQ(QuoteStr("it's"), "'it''s'");
    EXPECT_EQ(QuoteStr(""), "''");
    EXPECT_EQ(QuoteStr("''"), "''''''");
    EXPECT_EQ(QuoteStr("日本'語"), "'日本''語'");
}

// ---------------------------------------------------------------------------------
// Text helpers

TEST(TextHelpers, TrimBlanksKeepsOneCharacter)
{
    // Blanks, tabs, CR and LF are stripped from both ends. Text made only of them keeps its first
    // character rather than becoming empty: three spaces give one space, tab plus newline gives
    // the tab. The ideographic blank is not stripped.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"  a b \r\n", "a b"}, {"\t\r\nx\t", "x"}, {"x", "x"},     {"   ", " "},
        {"\t\n", "\t"},        {"", ""},           {"　a", "　a"}, // an ideographic blank stays
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrimBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextHelpers, RangesAndPositionsCountCharacters)
{
    // Positions are 1-based and inclusive, so (2,4) of ABCDEF gives BCD. An end past the length is
    // clipped, a start of 0 still gives AB, and a start after the end or past the length gives an
    // empty string. The Japanese case shows characters are counted, not bytes.
    EXPECT_EQ(CopyRange("ABCDEF", 2, 4), "BCD");
    EXPECT_EQ(CopyRange("ABCDEF", 4, 99), "DEF");
    EXPECT_EQ(CopyRange("ABCDEF", 0, 2), "AB");
    EXPECT_EQ(CopyRange("ABCDEF", 5, 3), "");
    EXPECT_EQ(CopyRange("ABCDEF", 9, 12), "");
    EXPECT_EQ(CopyRange("テーブル名", 3, 4), "ブル");

    const QString text = QStringLiteral("テーブルテスト"); // 7 characters
    // PosFrom gives the 1-based position of the first match at or after start, or 0 if there is
    // none. For example, テ from 2 skips the first character and finds the one at 5. Start 0
    // searches from the beginning; a start past the end, an empty needle, or ブル from 4 (its match
    // begins at 3) give 0.
    const struct
    {
        const char *sub;
        int start;
        int pos;
    } cases[] = {
        {"テ", 1, 1}, {"テ", 2, 5}, {"スト", 1, 6}, {"ト", 7, 7},   {"テ", 8, 0},
        {"テ", 0, 1}, {"x", 1, 0},  {"", 1, 0},     {"ブル", 3, 3}, {"ブル", 4, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PosFrom(QString::fromUtf8(c.sub), text, c.start), c.pos)
            << c.sub << " from " << c.start;
}

TEST(TextHelpers, HexListsAndEmptyLines)
{
    // A string is turned into the upper-case hex of its UTF-8 bytes, so the hiragana gives three
    // bytes; the byte-array form writes raw bytes, zero included.
    EXPECT_EQ(HexText(QStringLiteral("A")), "41");
    EXPECT_EQ(HexText(QStringLiteral("あ")), "E38182");
    EXPECT_EQ(HexText(QString()), "");
    EXPECT_EQ(HexText(QByteArray("\x00\xff\x0a", 3)), "00FF0A");

    // InList matches exactly: case and trailing blanks both count.
    EXPECT_TRUE(InList("B", {"A", "B"}));
    EXPECT_FALSE(InList("b", {"A", "B"}));
    EXPECT_FALSE(InList("B ", {"A", "B"}));

    QStringList lines{"A", "", " ", "B", ""};
    // With false nothing is removed; with true only truly empty lines go, and a line holding one
    // blank stays.
    RemoveEmptyLines(lines, false);
    EXPECT_EQ(lines.size(), 5);
    RemoveEmptyLines(lines, true);
    EXPECT_EQ(lines, (QStringList{"A", " ", "B"}));
}

TEST(TextHelpers, SplitSizeChoosesTheLargestWholeUnit)
{
    // The unit is the largest of MB and KB that divides the count exactly, else B. For example,
    // 1049600 is 1025 × 1024 but not a whole number of MB, so it gives 1025 KB, and 1000 stays in
    // bytes. Zero counts as 0 MB, and blanks around the number are trimmed. Blank input gives
    // empty parts, and a non-number passes through with unit B.
    const struct
    {
        const char *bytes;
        const char *number;
        const char *unit;
    } cases[] = {
        {"2097152", "2", "MB"},    {"3072", "3", "KB"},     {"1000", "1000", "B"}, {"0", "0", "MB"},
        {"1049600", "1025", "KB"}, {" 65536 ", "64", "KB"}, {"", "", ""},          {"  ", "", ""},
        {"abc", "abc", "B"},
    };
    for (const auto &c : cases) {
        const TvxSizeParts parts = splitSizeParts(QString::fromLatin1(c.bytes));
        EXPECT_EQ(parts.number, QString::fromLatin1(c.number)) << c.bytes;
        EXPECT_EQ(parts.unit, QString::fromLatin1(c.unit)) << c.bytes;
    }

    QLineEdit number;
    QComboBox unit;
    unit.addItems({"MB", "KB", "B"});
    // The number goes into the edit and the combo item is chosen by its text; empty input leaves
    // the combo with no selection, index -1.
    SplitSize("3072", &number, &unit);
    EXPECT_EQ(number.text(), "3");
    EXPECT_EQ(unit.currentText(), "KB");
    SplitSize("", &number, &unit);
    EXPECT_EQ(number.text(), "");
    EXPECT_EQ(unit.currentIndex(), -1);
}

TEST(TextHelpers, ColumnLengthText)
{
    const struct
    {
        // Character types show the character count when it is non-zero, else the byte length
        // (VARCHAR2 40 with chars 0 gives 40). NUMBER shows precision and any scale as "10,2", and
        // nothing without a precision. FLOAT shows its precision, RAW shows precision if given,
        // else length. DATE, LONG and CLOB show nothing.
        const char *type, *length, *precision, *scale, *chars, *text;
    } cases[] = {
        {"VARCHAR2", "40", "", "", "20", "20"},  {"VARCHAR2", "40", "", "", "0", "40"},
        {"CHAR", "10", "", "", "", "10"},        {"NCHAR", "20", "", "", "10", "10"},
        {"NVARCHAR2", "60", "", "", "30", "30"}, {"NUMBER", "22", "10", "2", "", "10,2"},
        {"NUMBER", "22", "10", "", "", "10"},    {"NUMBER", "22", "", "0", "", ""},
        {"NUMBER", "22", "", "", "", ""},        {"FLOAT", "22", "126", "", "", "126"},
        {"RAW", "16", "", "", "", "16"},         {"RAW", "16", "8", "", "", "8"},
        {"DATE", "7", "", "", "", ""},           {"LONG", "0", "", "", "", ""},
        {"CLOB", "4000", "", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColumnLengthText(c.type, c.length, c.precision, c.scale, c.chars),
                  QString::fromLatin1(c.text))
            << c.type << " " << c.length << " " << c.precision << " " << c.scale;
    }
}

// ---------------------------------------------------------------------------------
// Files

class Files : public testkit::SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        ASSERT_TRUE(dir.isValid());
        // TempDir keeps a trailing slash; the history tests expect their files directly inside it,
        // e.g. SCOTT.EMP.whe.
        settings().TempDir = dir.path() + u'/';
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void touch(const QString &name)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList fileLines(const QString &name) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Reads the file as UTF-8 and drops the empty piece after a final newline, so a file
        // ending in a line break gives only its lines; a missing file gives an empty list.
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QTemporaryDir dir;
};

TEST_F(Files, UniqueFileNameCountsOnUntilAFreeName)
{
    // A free name is returned unchanged. Otherwise a counter padded to two digits goes between
    // stem and extension, counting up from 01 past every name already taken.
    EXPECT_EQ(UniqueFileName(path("MATRIX.XLS")), path("MATRIX.XLS")) << "a free name stays";
    touch("MATRIX.XLS");
    EXPECT_EQ(UniqueFileName(path("MATRIX.XLS")), path("MATRIX01.XLS"));
    touch("MATRIX01.XLS");
    touch("MATRIX02.XLS");
    EXPECT_EQ(UniqueFileName(path("MATRIX.XLS")), path("MATRIX03.XLS"));

    // Beyond 99 the count goes on instead of reusing 100 over a user's file.
    touch("a.b.txt");
    for (int n = 1; n <= 100; ++n)
        touch(QStringLiteral("a.b%1.txt").arg(n, 2, 10, QLatin1Char('0')));
    // With 01 through 100 taken, the next free count is 101, so the counter is not capped at two
    // digits.
    EXPECT_EQ(UniqueFileName(path("a.b.txt")), path("a.b101.txt"));

    // A dot of the folder is no extension, nor is a leading dot of the name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.d"));
    touch("x.d/README");
    // The stem ends at a dot of the file name only, so x.d/README and .profile get the counter at
    // the end.
    EXPECT_EQ(UniqueFileName(path("x.d/README")), path("x.d/README01"));
    touch(".profile");
    EXPECT_EQ(UniqueFileName(path(".profile")), path(".profile01"));
}

TEST_F(Files, HistoryKeepsTwentyEntries)
{
    QStringList list;
    for (int i = 1; i <= 25; ++i)
        list.append(QStringLiteral("条件 %1").arg(i));
    // SaveHistory cuts the caller's list to its first 20 entries and writes them one per line, in
    // order, to OWNER.TABLE.whe in TempDir.
    ASSERT_TRUE(SaveHistory("SCOTT", "EMP", list));
    EXPECT_EQ(list.size(), 20) << "the list itself is cut too";
    EXPECT_EQ(historyFileName("SCOTT", "EMP"), path("SCOTT.EMP.whe"));
    const QStringList written = fileLines("SCOTT.EMP.whe");
    ASSERT_EQ(written.size(), 20);
    EXPECT_EQ(written.first(), "条件 1");
    EXPECT_EQ(written.last(), "条件 20");

    QStringList loaded{"old"};
    // Loading replaces the list's contents, so "old" is gone afterwards.
    LoadHistory("SCOTT", "EMP", loaded);
    EXPECT_EQ(loaded, list);

    // The browser's filter history, and an entry that spans lines stays one entry.
    QStringList filters{"A%", "B\r\nC"};
    // "%" works as owner and table name, and a line break inside an entry becomes one blank, so
    // the entry reads back as a single line.
    ASSERT_TRUE(SaveHistory("%", "%", filters));
    QStringList back;
    LoadHistory("%", "%", back);
    EXPECT_EQ(back, (QStringList{"A%", "B C"}));
}

TEST_F(Files, HistoryLoadingIgnoresWhatItCannotRead)
{
    QStringList list{"kept"};
    // A missing file and an empty table name both leave the list as it was; saving with an empty
    // table name fails and writes no file.
    LoadHistory("SCOTT", "NONE", list);
    EXPECT_EQ(list, QStringList{"kept"}) << "no file: the list is left alone";
    LoadHistory("SCOTT", "", list);
    EXPECT_EQ(list, QStringList{"kept"});
    EXPECT_FALSE(SaveHistory("SCOTT", "", list));
    EXPECT_FALSE(QFile::exists(path("SCOTT..whe")));

    // Files of older installations: CP932 with CR LF.
    {
        QFile f(path("OLD.T.whe"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QStringEncoder cp932("Shift_JIS");
        ASSERT_TRUE(cp932.isValid());
        f.write(QByteArray(cp932.encode(QStringLiteral("氏名 = 'テスト'\r\nID > 3\r\n"))));
    }
    // The Shift_JIS file with CR LF line ends reads back as the same two entries, with no CR left
    // in them.
    LoadHistory("OLD", "T", list);
    EXPECT_EQ(list, (QStringList{"氏名 = 'テスト'", "ID > 3"}));

    // A folder in the way of the file: nothing read, nothing raised.
    ASSERT_TRUE(QDir(dir.path()).mkdir("BAD.T.whe"));
    // A folder at the file's path clears the list, unlike a missing file, which leaves the list
    // alone; saving there returns false.
    LoadHistory("BAD", "T", list);
    EXPECT_TRUE(list.isEmpty());
    QStringList some{"x"};
    EXPECT_FALSE(SaveHistory("BAD", "T", some));
}

TEST_F(Files, HistoryOfAComboBox)
{
    QComboBox combo;
    combo.setEditable(true);
    for (int i = 0; i < 22; ++i)
        combo.addItem(QString::number(i));
    // The combo form cuts the combo itself down to 20 items.
    ASSERT_TRUE(SaveHistory("K", "C", &combo));
    EXPECT_EQ(combo.count(), 20);
    QComboBox other;
    other.setEditable(true);
    other.setEditText("typing");
    // Loading fills in the items but keeps the text being typed in the edit field.
    LoadHistory("K", "C", &other);
    EXPECT_EQ(other.count(), 20);
    EXPECT_EQ(other.itemText(19), "19");
    EXPECT_EQ(other.currentText(), "typing");
}

TEST_F(Files, ShortPathIsTheFullPathWithASlash)
{
    // An existing folder gives its full path with exactly one trailing slash; a missing or empty
    // path gives an empty string.
    EXPECT_EQ(ShortPath(dir.path()), dir.path() + u'/');
    EXPECT_EQ(ShortPath(dir.path() + u'/'), dir.path() + u'/');
    EXPECT_EQ(ShortPath(path("missing")), QString());
    EXPECT_EQ(ShortPath(QString()), QString());
}

// ---------------------------------------------------------------------------------
// External programs

TEST(RunCaptured, MergesBothChannelsAndKeepsTheLastPartialLine)
{
    // The script mixes stdout and stderr. The sleep splits the output into two bursts, err1 ends
    // in CR LF, and tail has no newline at all. Callbacks arrive in output order, stripped of line
    // ends, decoded as UTF-8, and the last partial line still comes through.
    const QString script =
        QStringLiteral("printf 'out1\\n'; printf 'err1\\r\\n' >&2; printf '日本語\\n'; sleep 0.2; "
                       "printf 'err2\\n' >&2; printf 'tail'");
    QStringList lines;
    ASSERT_TRUE(
        RunCaptured("/bin/sh", {"-c", script}, [&](const QString &line) { lines.append(line); }));
    EXPECT_EQ(lines, (QStringList{"out1", "err1", "日本語", "err2", "tail"}));

    TvxEditor editor;
    editor.setTextLines({"before"});
    // The editor form appends after the text already there and moves the caret to the last line,
    // index 5 here.
    ASSERT_TRUE(RunCaptured("/bin/sh", {"-c", script}, &editor));
    EXPECT_EQ(editor.textLines(),
              (QStringList{"before", "out1", "err1", "日本語", "err2", "tail"}));
    EXPECT_EQ(editor.caretLine(), 5) << "the caret follows the output";

    QPlainTextEdit memo;
    // The one-string form splits the command line while keeping the double-quoted part as one
    // argument; the memo gets the output exactly, unterminated last line included.
    ASSERT_TRUE(RunCaptured(QStringLiteral("/bin/sh -c \"printf 'a b\\nc'\""), &memo));
    EXPECT_EQ(memo.toPlainText(), "a b\nc");
}

TEST(RunCaptured, ReportsAProgramThatCannotStart)
{
    QStringList lines;
    // A program that cannot start returns false and never calls the callback; an empty command
    // with a null widget also returns false.
    EXPECT_FALSE(RunCaptured("/nonexistent/tool", {}, [&](const QString &l) { lines.append(l); }));
    EXPECT_FALSE(RunCaptured(QString(), static_cast<QWidget *>(nullptr)));
    EXPECT_TRUE(lines.isEmpty());
    // A tool asking for input meets the end of its input instead of waiting forever.
    ASSERT_TRUE(RunCaptured("/bin/sh", {"-c", "read x; echo \"got[$x]\""},
                            [&](const QString &l) { lines.append(l); }));
    EXPECT_EQ(lines, QStringList{"got[]"});
}

// ---------------------------------------------------------------------------------
// Escape polling and pending input

namespace {

// Back in the event loop until it waits for input, as after a finished command.
void goIdle()
{
    // A local event loop that a 20 ms timer quits runs every posted event before returning,
    // held-back key events included.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts Esc presses that reach the control and each editingFinished signal, then passes every key
// on to QLineEdit.
class KeyEdit : public QLineEdit
{
public:
    int escapes = 0;
    int finished = 0;
    KeyEdit()
    {
        connect(this, &QLineEdit::editingFinished, this, [this] { ++finished; });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

TEST(EscPressed, StopsALoopAndTheKeyStillReachesTheFocusedControl)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new KeyEdit;
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    goIdle(); // nothing noted from before

    int done = 0;
    // At item 3 the press and release are posted just before the check, so EscPressed at item 3
    // sees them and the loop stops after 3 items. The key itself is held back and reaches the edit
    // only once the loop is left for idle, exactly once.
    for (int item = 0; item < 10; ++item) {
        if (item == 3) {
            // Typed while the loop runs.
            QWidget *target = QApplication::focusWidget();
            ASSERT_EQ(target, edit);
            QCoreApplication::postEvent(
                target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(
                target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        }
        if (EscPressed())
            break;
        ++done;
    }
    EXPECT_EQ(done, 3);
    EXPECT_EQ(edit->escapes, 0) << "held back while the loop runs";
    goIdle();
    EXPECT_EQ(edit->escapes, 1);
    EXPECT_FALSE(EscPressed()) << "the next loop starts afresh";
}

TEST(CommitFocusedInput, TakesOverAnEditInProgress)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TvxStringGrid(2, 2);
    auto *edit = new KeyEdit;
    layout->addWidget(grid);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    grid->setCell(0, 1, "OLD");
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    grid->editItem(grid->item(0, 1));
    auto *cellEditor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cellEditor, nullptr);
    cellEditor->setText("NEW");
    EXPECT_EQ(grid->cell(0, 1), "OLD");
    // The text in the open cell editor is written to the grid while the editor stays open and
    // keeps focus.
    CommitFocusedInput();
    EXPECT_EQ(grid->cell(0, 1), "NEW");
    EXPECT_EQ(QApplication::focusWidget(), cellEditor) << "the editor stays open";

    edit->setFocus();
    QTest::keyClicks(edit, "ABC");
    EXPECT_EQ(edit->finished, 0);
    // For a line edit, editingFinished fires once, and focus and caret stay, so typing goes on at
    // the end.
    CommitFocusedInput();
    EXPECT_EQ(edit->finished, 1);
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, "D");
    EXPECT_EQ(edit->text(), "ABCD") << "typing goes on where it was";
}

// ---------------------------------------------------------------------------------
// Settings application

class ApplySettings : public testkit::SettingsSandbox
{
};

TEST_F(ApplySettings, EditorsMemosAndGrids)
{
    settings().Editor.TabSize = 4;
    settings().Editor.FontSize = 15;
    settings().Reserve = {"FOO"};
    ASSERT_EQ(TfrmMain::instance(), nullptr) << "this test covers windows without a main window";

    TvxEditor editor;
    // ApplyEditorSettings works by widget type. TvxEditor gets tab size, reserved words and the
    // one shared key macro, QPlainTextEdit gets only the editor font, and a QLineEdit is left
    // unchanged. All of this works with no main window at all.
    ApplyEditorSettings(&editor);
    EXPECT_EQ(editor.properties().tabSize, 4);
    EXPECT_EQ(editor.properties().reservedWords, QStringList{"FOO"});
    ASSERT_NE(sharedKeyMacro(), nullptr);
    EXPECT_EQ(editor.keyMacro(), sharedKeyMacro());
    TvxEditor other;
    ApplyEditorSettings(&other);
    EXPECT_EQ(other.keyMacro(), editor.keyMacro()) << "one macro for every editor";

    QPlainTextEdit memo;
    ApplyEditorSettings(&memo);
    EXPECT_EQ(memo.font(), editorPropertiesFromSettings(settings()).font());
    EXPECT_EQ(memo.font().pointSize(), 15);

    QLineEdit line;
    const QFont before = line.font();
    ApplyEditorSettings(&line);
    EXPECT_EQ(line.font(), before);

    settings().FontGridSize = 14;
    settings().GridColWidth = 123;
    TvxDBGridV vertical;
    TvxDBGridH horizontal;
    TvxStringGrid strings;
    const int verticalWidth = vertical.horizontalHeader()->defaultSectionSize();
    // Every grid kind gets a fixed-pitch font of FontGridSize; the default column width is set on
    // the horizontal grid only, and the vertical grid keeps its own.
    for (QWidget *grid : std::initializer_list<QWidget *>{&vertical, &horizontal, &strings}) {
        ApplyGridSettings(grid);
        EXPECT_EQ(grid->font().pointSize(), 14);
        EXPECT_TRUE(grid->font().fixedPitch());
    }
    EXPECT_EQ(horizontal.horizontalHeader()->defaultSectionSize(), 123);
    EXPECT_EQ(vertical.horizontalHeader()->defaultSectionSize(), verticalWidth);
}
