// The editor control: colouring, undo, search and replace, macros, character
// positions with Japanese text, files and the options dialog.
#include "ui/vxeditor.h"
#include "ui/vxeditoropt.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Delivers text the way an input method commits it. This path differs from key clicks and carries
// multi-character Japanese text in one event.
void commitText(QWidget *target, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(target, &event);
}

// A selection as start and end line/column pairs. The columns count characters, as the Japanese
// tests rely on.
struct Selection
{
    int l1, c1, l2, c2;
    bool operator==(const Selection &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Selection &s)
{
    return os << "(" << s.l1 << "," << s.c1 << ")-(" << s.l2 << "," << s.c2 << ")";
}

Selection selectionOf(const TvxEditor &editor)
{
    Selection s{};
    editor.selectionRange(&s.l1, &s.c1, &s.l2, &s.c2);
    return s;
}

} // namespace

// Each probe reads the style at a line and column, which covers case-insensitive reserved words,
// whole-word matching, comments, strings, a block comment spanning lines and the line-end mark.
TEST(Editor, ColoursReservedWordsCommentsAndStrings)
{
    TvxEditor editor;
    editor.setText("select ename, selection from emp -- where x\n"
                   "'select' /* from\n"
                   "where */ Where 表SELECT\n");
    struct Probe
    {
        int line, column, style;
    };
    // clang-format off
    const Probe probes[] = {
        {0, 0, TvxSqlLexer::Reserved},      // select, lower case
        {0, 7, TvxSqlLexer::Default},       // ename
        {0, 14, TvxSqlLexer::Default},      // selection: a longer word is no reserved word
        {0, 24, TvxSqlLexer::Reserved},     // from
        {0, 33, TvxSqlLexer::LineComment},  // -- where x
        {0, 39, TvxSqlLexer::LineComment},
        {0, 43, TvxSqlLexer::LineEnd},      // the line-end mark has a colour of its own
        {1, 1, TvxSqlLexer::String},        // 'select'
        {1, 9, TvxSqlLexer::BlockComment},  // /* from
        {1, 16, TvxSqlLexer::LineEnd},
        {2, 0, TvxSqlLexer::BlockComment},  // the pair spans lines
        {2, 9, TvxSqlLexer::Reserved},      // Where after */
        {2, 16, TvxSqlLexer::Default},      // 表SELECT is one word
    };
    // clang-format on
    for (const Probe &p : probes)
        EXPECT_EQ(editor.styleAt(p.line, p.column), p.style)
            << "line " << p.line << " column " << p.column;
    // Stored colour values are in blue-green-red order, so the same conversion applies to every
    // style colour.
    EXPECT_EQ(editor.sqlLexer()->color(TvxSqlLexer::Reserved), QColor(0, 0, 255))
        << "reserved word colour 0xFF0000 is stored blue-green-red";
    EXPECT_EQ(editor.sqlLexer()->color(TvxSqlLexer::LineComment), QColor(0, 128, 0));
    EXPECT_EQ(editor.sqlLexer()->color(TvxSqlLexer::LineEnd), QColor(0, 128, 128));

    // A replaced word list and other markers take effect at once.
    TvxEditorProperties p;
    // applyProperties replaces the word list and markers and restyles the existing text. "select"
    // loses its style, "ENAME" gains it, and "--" no longer starts a comment once "//" is the
    // marker.
    p.reservedWords = {"ENAME"};
    // Stored blue-green-red, so this value shows as red, as the check below confirms.
    p.reserveColor = 0x0000FF;
    p.lineComment = "//";
    editor.applyProperties(p);
    EXPECT_EQ(editor.styleAt(0, 0), TvxSqlLexer::Default);
    EXPECT_EQ(editor.styleAt(0, 7), TvxSqlLexer::Reserved);
    EXPECT_EQ(editor.styleAt(0, 33), TvxSqlLexer::Default);
    EXPECT_EQ(editor.sqlLexer()->color(TvxSqlLexer::Reserved), QColor(255, 0, 0));
}

// Checks the built-in list for its size, a sample entry as it is spelled and the absence of
// another spelling, and that it is kept sorted.
TEST(Editor, BuiltInReservedWordList)
{
    const QStringList &words = defaultReservedWords();
    EXPECT_EQ(words.size(), 220);
    EXPECT_TRUE(words.contains("ACESS"));
    EXPECT_FALSE(words.contains("ACCESS"));
    QStringList sorted = words;
    sorted.sort();
    EXPECT_EQ(words, sorted);
}

TEST(Editor, UndoAndRedo)
{
    TvxEditor editor;
    editor.setText("a b a");
    // The modified flag is cleared first so that it proves replaceAll sets it.
    editor.setModified(false);
    ASSERT_EQ(editor.replaceAll("a", "xyz", true), 2);
    EXPECT_TRUE(editor.isModified());
    editor.undo();
    EXPECT_EQ(editor.text(), "a b a") << "replace all is one undo step";
    editor.redo();
    EXPECT_EQ(editor.text(), "xyz b xyz");
}

// A count of 2 for "a a" shows the search resumes after each inserted replacement. The Japanese
// case shows that matching works on characters. An empty search string replaces nothing and
// returns 0.
TEST(Editor, ReplaceAllCounts)
{
    struct Case
    {
        const char *text, *find, *replacement;
        bool caseSensitive;
        int count;
        const char *result;
    };
    const Case cases[] = {
        {"a A a", "a", "b", false, 3, "b b b"},
        {"a A a", "a", "b", true, 2, "b A b"},
        {"select 1", "from", "x", false, 0, "select 1"},
        {"a a", "a", "aa", true, 2, "aa aa"}, // the replacement is never searched again
        {"日本の日本", "日本", "にほん", true, 2, "にほんのにほん"},
        {"abc", "", "x", true, 0, "abc"},
    };
    for (const Case &c : cases) {
        TvxEditor editor;
        editor.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(editor.replaceAll(QString::fromUtf8(c.find), QString::fromUtf8(c.replacement),
                                    c.caseSensitive),
                  c.count)
            << c.text << " / " << c.find;
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.result));
    }
}

// The selection (0,3)-(0,5) covers the second "ab", and that one is replaced first. The next call
// takes the third one. The third call finds nothing ahead and returns false, so the first "ab"
// before the start is never reached.
TEST(Editor, ReplaceNextStartsAtTheSelection)
{
    TvxEditor editor;
    editor.setText("ab ab ab");
    editor.setSelectionRange(0, 3, 0, 5);
    EXPECT_TRUE(editor.replaceNext("ab", "X", true));
    EXPECT_EQ(editor.text(), "ab X ab");
    EXPECT_TRUE(editor.replaceNext("ab", "X", true));
    EXPECT_FALSE(editor.replaceNext("ab", "X", true));
    EXPECT_EQ(editor.text(), "ab X X");
}

TEST(Editor, SearchesBothWaysWithAndWithoutCase)
{
    TvxEditor editor;
    editor.setText("Emp emp\n日本 EMP");
    editor.setCaret(0, 0);
    // forward, case, expected selection (nothing found: selection unchanged, false)
    struct Step
    {
        bool forward, caseSensitive, found;
        Selection selection;
    };
    // clang-format off
    const Step steps[] = {
        {true, true, true, {0, 4, 0, 7}},
        {true, true, false, {0, 4, 0, 7}},
        {true, false, true, {1, 3, 1, 6}},  // columns count characters after 日本
        {false, false, true, {0, 4, 0, 7}},
        {false, false, true, {0, 0, 0, 3}},
        {false, true, false, {0, 0, 0, 3}},
    };
    // clang-format on
    for (const Step &s : steps) {
        EXPECT_EQ(editor.findText("emp", s.forward, s.caseSensitive), s.found);
        EXPECT_EQ(selectionOf(editor), s.selection);
    }
    EXPECT_EQ(editor.selectedText(), "Emp");
}

// Both editors share one macro through a pointer. Recording goes Recording then Holding, with one
// stateChanged signal each, and covers typed keys, an input method commit and Home.
TEST(Editor, MacroRecordedInOneEditorPlaysInAnother)
{
    TvxKeyMacro macro;
    TvxEditor first, second;
    first.setKeyMacro(&macro);
    second.setKeyMacro(&macro);
    QSignalSpy states(&macro, &TvxKeyMacro::stateChanged);

    first.toggleMacroRecording();
    EXPECT_EQ(macro.state(), TvxKeyMacro::Recording);
    EXPECT_FALSE(second.playMacro()) << "nothing to play while recording";
    QTest::keyClicks(&first, "ab");
    commitText(&first, "日本");
    QTest::keyClick(&first, Qt::Key_Home);
    QTest::keyClicks(&first, "-");
    first.toggleMacroRecording();
    EXPECT_EQ(macro.state(), TvxKeyMacro::Holding);
    EXPECT_EQ(first.text(), "-ab日本");
    EXPECT_EQ(states.count(), 2);

    second.setText("x\n");
    second.setCaret(1, 0);
    // Played at (1,0), the macro inserts "ab日本", Home goes back to the line start and "-" is typed
    // there, so the caret ends at column 1.
    ASSERT_TRUE(second.playMacro());
    EXPECT_EQ(second.text(), "x\n-ab日本");
    EXPECT_EQ(second.caretLine(), 1);
    EXPECT_EQ(second.caretColumn(), 1);
    second.undo();
    EXPECT_EQ(second.text(), "x\n") << "a played macro is one undo step";
}

TEST(Editor, JapaneseTextCaretInCharacters)
{
    TvxEditor editor;
    editor.show();
    // Seven characters that take three UTF-8 bytes each, while the caret column counts characters.
    commitText(&editor, "日本語テキスト");
    EXPECT_EQ(editor.text(), "日本語テキスト");
    EXPECT_EQ(editor.caretColumn(), 7) << "7 characters, 21 bytes";
    editor.setCaret(0, 3);
    QTest::keyClicks(&editor, "X");
    EXPECT_EQ(editor.text(), "日本語Xテキスト");
    EXPECT_EQ(editor.caretColumn(), 4);
    editor.setSelectionRange(0, 1, 0, 3);
    EXPECT_EQ(editor.selectedText(), "本語");
    EXPECT_EQ(selectionOf(editor), (Selection{0, 1, 0, 3}));
    // Column 4 follows "日本語X", which takes 3×3+1 = 10 bytes, and the reverse mapping gives 4 back.
    EXPECT_EQ(editor.byteIndexFromColumn(0, 4), 10);
    EXPECT_EQ(editor.columnFromByteIndex(0, 10), 4);
}

TEST(Editor, CaseAndIndentOfTheSelection)
{
    TvxEditor editor;
    editor.setText("select a\nfrom b\nwhere c");
    // The range (0,0)-(1,4) ends after "from", so the case change leaves "b" and the third line
    // alone.
    editor.setSelectionRange(0, 0, 1, 4);
    editor.upperCaseSelection();
    EXPECT_EQ(editor.text(), "SELECT A\nFROM b\nwhere c");
    editor.lowerCaseSelection();
    EXPECT_EQ(editor.text(), "select a\nfrom b\nwhere c");

    // Indenting covers every line the selection touches, even partly.
    editor.setSelectionRange(0, 2, 1, 1);
    editor.indentSelection();
    EXPECT_EQ(editor.textLines(), QStringList({"\tselect a", "\tfrom b", "where c"}));
    editor.setSelectionRange(1, 0, 2, 0); // ends at a line start: line 2 stays
    editor.unindentSelection();
    EXPECT_EQ(editor.textLines(), QStringList({"\tselect a", "from b", "where c"}));
}

TEST(Editor, LinesAndFiles)
{
    TvxEditor editor;
    editor.setTextLines({"select *", "from dual"});
    editor.appendLine("/");
    EXPECT_EQ(editor.textLines(), QStringList({"select *", "from dual", "/"}));
    // A final line feed adds no empty last line. appendLine then joins with a single line feed and
    // adds none at the end.
    editor.setText("a\n");
    EXPECT_EQ(editor.textLines(), QStringList({"a"}));
    editor.appendLine("b");
    EXPECT_EQ(editor.text(), "a\nb");

    QTemporaryDir dir;
    const QString utf8Path = dir.filePath("u.sql");
    const QString sjisPath = dir.filePath("s.sql");
    editor.setTextLines({"-- 社員表", "select 1 from dual"});
    ASSERT_TRUE(editor.saveToFile(utf8Path));
    QFile raw(utf8Path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw bytes are compared so that the encoding and line ends written are checked, and not
    // only text read back through the same code.
    EXPECT_EQ(raw.readAll(),
              QByteArray("-- \xE7\xA4\xBE\xE5\x93\xA1\xE8\xA1\xA8\nselect 1 from dual"));

    QFile sjis(sjisPath);
    ASSERT_TRUE(sjis.open(QIODevice::WriteOnly));
    // A CP932 file with CRLF line ends is loaded into the same lines, and loading clears the
    // modified flag.
    QStringEncoder encode("CP932");
    sjis.write(QByteArray(encode(QStringLiteral("-- 旧ファイル\r\nselect 2"))));
    sjis.close();

    TvxEditor loaded;
    ASSERT_TRUE(loaded.loadFromFile(sjisPath));
    EXPECT_EQ(loaded.textLines(), QStringList({"-- 旧ファイル", "select 2"}));
    EXPECT_FALSE(loaded.isModified());
    ASSERT_TRUE(loaded.loadFromFile(utf8Path));
    EXPECT_EQ(loaded.textLines().value(0), "-- 社員表");
    QString error;
    // A missing file returns false with a message and leaves the current text in place.
    EXPECT_FALSE(loaded.loadFromFile(dir.filePath("missing.sql"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(loaded.textLines().value(0), "-- 社員表") << "a failed load keeps the text";
}

TEST(Editor, DroppedFilesAreReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("drop.sql");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("select 3 from dual");
    f.close();

    TvxEditor editor;
    // With dropped-file loading on, the drop both emits filesDropped with the local paths and
    // replaces the text with the file's contents.
    editor.setLoadDroppedFiles(true);
    editor.show();
    QSignalSpy dropped(&editor, &TvxEditor::filesDropped);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport, which is the widget that gets drag and drop in a scroll area.
    QCoreApplication::sendEvent(editor.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &drop);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), QStringList({path}));
    EXPECT_EQ(editor.text(), "select 3 from dual");
}

TEST(Editor, PropertiesReachTheControl)
{
    TvxEditor editor;
    editor.resize(400, 300);
    editor.show();
    TvxEditorProperties p;
    p.tabSize = 4;
    p.softTab = true;
    p.autoIndent = true;
    p.showRecNo = false;
    p.showRuler = false;
    p.wordWrap = true;
    p.wrapColumn = 20;
    // Each property shows up on the control: softTab turns off tabs in indentation, showRecNo
    // false makes margin 0 zero wide, and wordWrap selects character wrapping.
    editor.applyProperties(p);
    EXPECT_EQ(editor.tabWidth(), 4);
    EXPECT_FALSE(editor.indentationsUseTabs());
    EXPECT_TRUE(editor.autoIndent());
    EXPECT_EQ(editor.marginWidth(0), 0);
    EXPECT_FALSE(editor.rulerVisible());
    EXPECT_EQ(editor.wrapMode(), QsciScintilla::WrapCharacter);
    EXPECT_EQ(editor.properties(), p);

    p.showRuler = true;
    p.showRecNo = true;
    editor.applyProperties(p);
    EXPECT_TRUE(editor.rulerVisible());
    // Turning the ruler back on must give it real height, not just set the visibility flag.
    EXPECT_GT(editor.rulerGeometry().height(), 0);
    EXPECT_GT(editor.marginWidth(0), 0);

    // The end-of-file mark is drawn only with a colour.
    auto hasRed = [&editor] {
        // Looks for any strongly red pixel in a grab of the viewport, since the mark is only
        // visible when painted.
        const QImage shot = editor.viewport()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    editor.setText("select 1");
    EXPECT_FALSE(hasRed());
    // Blue-green-red order, so this is red, and the mark now appears.
    p.eofColor = 0x0000FF;
    editor.applyProperties(p);
    EXPECT_TRUE(hasRed());

    // VxColorNone resolves to an invalid QColor, and the conversion swaps red and blue both ways:
    // 0x808000 gives (0,128,128).
    EXPECT_FALSE(vxResolveColor(VxColorNone).isValid());
    EXPECT_EQ(vxResolveColor(0x808000), QColor(0, 128, 128));
    EXPECT_EQ(vxColorValue(QColor(0, 128, 0)), 0x8000u);
}

TEST(EditorOptions, DialogEditsThePropertySet)
{
    TvxEditorProperties p;
    p.tabSize = 3;
    TvxEditorOptionsDialog dialog;
    dialog.setProperties(p);
    EXPECT_EQ(dialog.properties(), p) << "an untouched dialog gives the set back unchanged";

    dialog.findChild<QCheckBox *>("chkAutoIndent")->setChecked(true);
    dialog.findChild<QCheckBox *>("chkReserveColor")->setChecked(true); // no colour
    // The word memo is trimmed, uppercased, cleared of blank lines and duplicates, and sorted,
    // which turns these five lines into EMP, FROM and SELECT.
    dialog.findChild<QPlainTextEdit *>("memReserve")->setPlainText("select\n from \nSELECT\n\nemp");
    const TvxEditorProperties edited = dialog.properties();
    EXPECT_TRUE(edited.autoIndent);
    EXPECT_EQ(edited.reserveColor, VxColorNone);
    EXPECT_EQ(edited.reservedWords, QStringList({"EMP", "FROM", "SELECT"}));
    EXPECT_EQ(edited.tabSize, 3);
    EXPECT_EQ(dialog.sampleEditor()->properties(), edited) << "the sample follows every change";
}

// "OK" without touching anything gives back what was stored, also where the controls
// cannot show it as it is: a font that is not installed, sizes out of their ranges, a
// word list in another order.
TEST(EditorOptions, UntouchedValuesComeBackAsStored)
{
    // Each case holds values the controls cannot show as they are: an uninstalled font, sizes
    // outside their ranges, lower case, duplicates and unsorted words.
    const struct
    {
        const char *font;
        int fontSize, tabSize, rulerSize, wrapColumn;
        QStringList words;
    } cases[] = {
        {"No Such Font 123", 10, 8, 10, 80, {"SELECT", "FROM"}},
        {"FixedSys", 200, 0, 500, 5, {"from", "SELECT", "SELECT"}},
        {"ＭＳ ゴシック", 1, 99, 1, 5000, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        TvxEditorProperties p;
        p.fontName = QString::fromUtf8(c.font);
        p.fontSize = c.fontSize;
        p.tabSize = c.tabSize;
        p.rulerSize = c.rulerSize;
        p.wrapColumn = c.wrapColumn;
        p.reservedWords = c.words;
        TvxEditorOptionsDialog dialog;
        dialog.setProperties(p);
        dialog.show();
        // Lets any work the dialog does when shown run before the properties are read back.
        QApplication::processEvents();
        EXPECT_EQ(dialog.properties(), p);
        // A change is taken, the rest stays.
        dialog.findChild<QCheckBox *>("chkAutoIndent")->setChecked(!p.autoIndent);
        TvxEditorProperties changed = p;
        changed.autoIndent = !p.autoIndent;
        EXPECT_EQ(dialog.properties(), changed);
    }
}
