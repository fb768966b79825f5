#pragma once

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include "core/reservedwords.h"

#include <QColor>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QsciMacro;
class TvxRuler;

// Colours of the editor property set keep the stored integer form: 0x00BBGGRR, a
// system colour 0x800000nn, or "none" (0x1FFFFFFF).
constexpr quint32 VxColorNone = 0x1FFFFFFF;
constexpr quint32 VxColorDefault = 0x20000000;
// An invalid QColor for "none" and the default; system colours from the palette.
QColor vxResolveColor(quint32 color);
quint32 vxColorValue(const QColor &color);

// The shared editor property set: every editor of the program is configured from one.
struct TvxEditorProperties
{
    QString fontName = QStringLiteral("FixedSys");
    int fontSize = 10;
    quint32 fontColor = 0x80000008;
    quint32 color = 0x80000005;
    bool autoIndent = false;
    bool backSpaceUnIndent = false;
    bool freeCaret = false;
    bool inTab = false;
    bool nextLine = true;
    bool tabIndent = false;
    bool softTab = false;
    int tabSize = 8;
    bool selMove = true;
    bool showRecNo = true;
    bool showRuler = true;
    int rulerSize = 10;
    bool wordWrap = false;
    int wrapColumn = 80;
    quint32 eofColor = VxColorNone;
    quint32 crColor = 0x808000;
    quint32 ulColor = VxColorNone;
    quint32 commentColor = 0x8000;
    quint32 commentBkColor = VxColorNone;
    quint32 constColor = VxColorNone;
    quint32 constBkColor = VxColorNone;
    quint32 reserveColor = 0xFF0000;
    quint32 reserveBkColor = VxColorNone;
    QString lineComment = QStringLiteral("--");
    QString stringQuote = QStringLiteral("'");
    QString bracketOpen = QStringLiteral("/*");
    QString bracketClose = QStringLiteral("*/");
    QStringList reservedWords = defaultReservedWords();

    bool operator==(const TvxEditorProperties &other) const = default;
    // The editor font: the named family, or the system's fixed font when the name
    // gives no fixed-pitch font on this machine.
    QFont font() const;
};

// Syntax colouring: reserved words, line comments, string literals and the bracket
// comment pair, as the property set defines them.
class TvxSqlLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum Style {
        Default = 0,
        LineComment = 1,
        BlockComment = 2,
        String = 3,
        Reserved = 4,
        LineEnd = 5
    };

    explicit TvxSqlLexer(QObject *parent = nullptr);
    const char *language() const override { return "SQL"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    void setReservedWords(const QStringList &words);
    bool isReserved(const QByteArray &upperWord) const { return m_words.contains(upperWord); }
    void setMarkers(const QString &lineComment, const QString &quote, const QString &open,
                    const QString &close);

private:
    QSet<QByteArray> m_words;
    QByteArray m_lineComment = "--";
    char m_quote = '\'';
    QByteArray m_open = "/*";
    QByteArray m_close = "*/";
};

// The keyboard macro shared by every editor: recorded in one, played in any.
class TvxKeyMacro : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Recording = 1, Holding = 2 };

    explicit TvxKeyMacro(QObject *parent = nullptr);
    ~TvxKeyMacro() override;

    State state() const { return m_state; }
    bool isRecording() const { return m_state == Recording; }
    bool hasMacro() const { return !m_text.isEmpty(); }
    QString text() const { return m_text; }

    void startRecording(QsciScintilla *editor);
    void stopRecording();
    // Starts when idle or holding a macro, stops while recording.
    void toggleRecording(QsciScintilla *editor);
    // Plays the macro as one undo step; false when there is none.
    bool play(QsciScintilla *editor);

signals:
    void stateChanged(int state);

private:
    void setState(State state);

    QPointer<QsciMacro> m_recorder;
    QString m_text;
    State m_state = Idle;
};

class TvxEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit TvxEditor(QWidget *parent = nullptr);

    void applyProperties(const TvxEditorProperties &properties);
    const TvxEditorProperties &properties() const { return m_properties; }
    TvxSqlLexer *sqlLexer() const { return m_lexer; }

    // The text as a list of lines (a final line break ends the last line).
    QStringList textLines() const;
    void setTextLines(const QStringList &lines);
    void appendLine(const QString &line);
    // Files are written as UTF-8 and read as UTF-8, or as CP932 when they are not valid
    // UTF-8 (files of older installations).
    bool loadFromFile(const QString &path, QString *error = nullptr);
    bool saveToFile(const QString &path, QString *error = nullptr);
    static QString decodeFileText(const QByteArray &bytes);

    // Positions in characters (QString indexes), never in bytes.
    int caretLine() const;
    int caretColumn() const;
    void setCaret(int line, int column);
    void selectionRange(int *lineFrom, int *columnFrom, int *lineTo, int *columnTo) const;
    void setSelectionRange(int lineFrom, int columnFrom, int lineTo, int columnTo);
    bool hasSelection() const { return hasSelectedText(); }
    int columnFromByteIndex(int line, int byteIndex) const;
    int byteIndexFromColumn(int line, int column) const;
    int positionOf(int line, int column) const;

    // Searches from the selection: forward from its end, backward from its start; a
    // match is selected. Returns whether one was found.
    bool findText(const QString &text, bool forward, bool caseSensitive);
    // Replaces the next occurrence from the selection start; false when none is left.
    bool replaceNext(const QString &text, const QString &replacement, bool caseSensitive);
    // Replaces every occurrence from the start of the text as one undo step.
    int replaceAll(const QString &text, const QString &replacement, bool caseSensitive);

    void upperCaseSelection();
    void lowerCaseSelection();
    void indentSelection();
    void unindentSelection();

    // Drops the control's own bindings of these keys, so that window shortcuts on them
    // reach their actions (the control takes its keys before application shortcuts).
    void releaseKeys(const QList<QKeySequence> &keys);

    void setKeyMacro(TvxKeyMacro *macro) { m_macro = macro; }
    TvxKeyMacro *keyMacro() const { return m_macro; }
    void toggleMacroRecording();
    bool playMacro();

    // The shared editor popup menu replaces the control's own context menu.
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    QMenu *popupMenu() const { return m_popupMenu; }

    // With this on, a dropped file is loaded into the editor; filesDropped is always
    // emitted.
    void setLoadDroppedFiles(bool on) { m_loadDroppedFiles = on; }

    // Style of the character at a place after colouring the whole text.
    int styleAt(int line, int column);
    QRect rulerGeometry() const;
    bool rulerVisible() const;

signals:
    void filesDropped(const QStringList &paths);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void updateLayout();
    void applyWrapColumn();
    void shiftSelectedLines(bool right);

    TvxEditorProperties m_properties;
    TvxSqlLexer *m_lexer;
    TvxRuler *m_ruler;
    QPointer<TvxKeyMacro> m_macro;
    QPointer<QMenu> m_popupMenu;
    bool m_loadDroppedFiles = false;
    friend class TvxRuler;
};
