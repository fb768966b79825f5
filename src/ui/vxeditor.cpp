/*
 * Provides a QScintilla-based SQL editor widget, together with helpers for stored colours, a
 * custom syntax lexer, a keyboard macro and a column ruler. TvxEditor::applyProperties pushes one
 * TvxEditorProperties set into the lexer's words, markers and styles, and then into margins,
 * indentation, wrapping and layout. Both property changes and resizes end in updateLayout, which
 * places the TvxRuler above the viewport and recomputes the wrap margin. Scintilla positions are
 * UTF-8 byte offsets, while the public line/column API uses QString character columns and converts
 * through columnFromByteIndex and byteIndexFromColumn. The lexer stores each line's end state in
 * Scintilla's line state, so restyling can resume at any line.
 */
#include "ui/vxeditor.h"

#include "core/textfile.h"
#include "core/vxtext.h"
#include "ui/msgbox.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscimacro.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

// Decodes the stored 0x00BBGGRR form with red in the low byte; for example 0x8000 gives QColor(0,
// 128, 0) and 0xFF0000 gives pure blue. A system colour index picks a palette role, and any
// unlisted index falls back to WindowText.
QColor vxResolveColor(quint32 color)
{
    // These two are tested first because their high bytes are not 0x80, so otherwise they would
    // fall through to the RGB decoding below as real colours.
    if (color == VxColorNone || color == VxColorDefault)
        return {};
    if ((color & 0xFF000000u) == 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFFu) {
        case 5: // window
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 16:
            return palette.color(QPalette::Dark);
        case 17:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18:
            return palette.color(QPalette::ButtonText);
        case 23:
            return palette.color(QPalette::ToolTipText);
        case 24:
            return palette.color(QPalette::ToolTipBase);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Inverse of vxResolveColor for plain colours: packs red into the low byte, and alpha is dropped.
// An invalid colour maps to VxColorNone, never to a system colour.
quint32 vxColorValue(const QColor &color)
{
    if (!color.isValid())
        return VxColorNone;
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

QFont TvxEditorProperties::font() const
{
    // A non-positive size falls back to 10 points.
    QFont f(fontName, fontSize > 0 ? fontSize : 10);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // QFontInfo reports the font actually resolved on this machine, so a missing or proportional
    // family is caught here. The system fixed font replaces it and keeps the requested point size.
    if (!QFontInfo(f).fixedPitch()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSize(f.pointSize());
        return fixed;
    }
    return f;
}

// ---------------------------------------------------------------------------------

TvxSqlLexer::TvxSqlLexer(QObject *parent) : QsciLexerCustom(parent)
{
    // The lexer starts with the built-in word list until applyProperties installs the configured
    // one.
    setReservedWords(defaultReservedWords());
}

QString TvxSqlLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case LineComment:
        return QStringLiteral("Line comment");
    case BlockComment:
        return QStringLiteral("Bracket comment");
    case String:
        return QStringLiteral("String");
    case Reserved:
        return QStringLiteral("Reserved word");
    case LineEnd:
        return QStringLiteral("Line end");
    default:
        return {};
    }
}

// Words are stored trimmed, upper-cased and as UTF-8 bytes, so lookups in styleText upper-case the
// word's bytes to match. Duplicates collapse in the set.
void TvxSqlLexer::setReservedWords(const QStringList &words)
{
    m_words.clear();
    for (const QString &w : words)
        m_words.insert(w.trimmed().toUpper().toUtf8());
}

// Only the first byte of the quote string is used, and an empty quote becomes '\0', which
// styleText treats as "no string literals". An empty line-comment or open marker never matches in
// startsAt, so that construct is simply not recognised.
void TvxSqlLexer::setMarkers(const QString &lineComment, const QString &quote, const QString &open,
                             const QString &close)
{
    m_lineComment = lineComment.toUtf8();
    m_quote = quote.isEmpty() ? '\0' : quote.toUtf8().at(0);
    m_open = open.toUtf8();
    m_close = close.toUtf8();
}

namespace {

// Values stored per line with SCI_SETLINESTATE: the construct still open at the end of that line,
// which the next line resumes in.
enum LineState { StateDefault = 0, StateBlock = 1, StateString = 2 };

// Bytes from 0x80 up count as word bytes so multi-byte UTF-8 characters stay inside one word; '$'
// and '#' also join words.
inline bool isWordByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c >= 0x80;
}

// Bounded by length so a marker is never compared past the range end; an empty marker never
// matches.
inline bool startsAt(const char *text, int length, int at, const QByteArray &marker)
{
    return !marker.isEmpty() && at + marker.size() <= length &&
           memcmp(text + at, marker.constData(), size_t(marker.size())) == 0;
}

} // namespace

// Styles [start, end) one line at a time. Default-styled bytes are batched into pendingDefault and
// flushed before any other style, because setStyling advances sequentially from startStyling and
// the runs must come out in text order.
void TvxSqlLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed || end <= start)
        return;
    // Always restart at a line start, from the state the previous line ended in.
    int line = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(start)));
    // Moving start back to its line start means the whole line is restyled with the correct entry
    // state; length below is measured from this new start.
    start = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line)));
    int state = line > 0
                    ? int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, long(line - 1)))
                    : int(StateDefault);
    const int length = end - start;
    // One extra byte because SCI_GETTEXTRANGE writes a terminating NUL.
    QByteArray buffer(length + 1, '\0');
    ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, long(start), long(end), buffer.data());
    const char *text = buffer.constData();

    startStyling(start);
    int pendingDefault = 0;
    auto flush = [&] {
        if (pendingDefault > 0)
            setStyling(pendingDefault, Default);
        pendingDefault = 0;
    };
    auto styled = [&](int count, int style) {
        flush();
        if (count > 0)
            setStyling(count, style);
    };

    int p = 0;
    while (p < length) {
        int lineEnd = p;
        while (lineEnd < length && text[lineEnd] != '\n')
            ++lineEnd;
        // Only '\n' ends a line; with "\r\n" the '\r' stays before it and both are trimmed off
        // into contentEnd next.
        if (lineEnd < length)
            ++lineEnd; // the line break belongs to its line
        // The line break gets a style of its own: the line-end mark is drawn in it.
        int contentEnd = lineEnd;
        while (contentEnd > p && (text[contentEnd - 1] == '\n' || text[contentEnd - 1] == '\r'))
            --contentEnd;
        while (p < contentEnd) {
            // Inside a bracket comment: style up to and including the close marker, or the rest of
            // the line when it is absent, in which case the state stays StateBlock for the next
            // line.
            if (state == StateBlock) {
                int j = p;
                while (j < contentEnd && !startsAt(text, contentEnd, j, m_close))
                    ++j;
                if (j < contentEnd) {
                    styled(j + int(m_close.size()) - p, BlockComment);
                    p = j + int(m_close.size());
                    state = StateDefault;
                } else {
                    styled(contentEnd - p, BlockComment);
                    p = contentEnd;
                }
                continue;
            }
            // Inside a string literal: the literal ends at the first single quote byte. For
            // 'it''s' the doubled quote is skipped over, so the closing quote is the one after s.
            // An unclosed literal keeps StateString into the next line.
            if (state == StateString) {
                int j = p;
                while (j < contentEnd) {
                    if (text[j] == m_quote) {
                        if (j + 1 < contentEnd && text[j + 1] == m_quote) {
                            j += 2; // a doubled quote stays inside the literal
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                if (j < contentEnd) {
                    styled(j + 1 - p, String);
                    p = j + 1;
                    state = StateDefault;
                } else {
                    styled(contentEnd - p, String);
                    p = contentEnd;
                }
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(text[p]);
            // Checks run in this order: line comment, then bracket open, then quote, so a marker
            // sharing a first byte with the quote or a word still wins.
            if (startsAt(text, contentEnd, p, m_lineComment)) {
                styled(contentEnd - p, LineComment);
                p = contentEnd;
            } else if (startsAt(text, contentEnd, p, m_open)) {
                styled(int(m_open.size()), BlockComment);
                p += int(m_open.size());
                state = StateBlock;
            } else if (m_quote && c == static_cast<unsigned char>(m_quote)) {
                styled(1, String);
                ++p;
                state = StateString;
            } else if (isWordByte(c)) {
                int j = p;
                bool ascii = true;
                while (j < contentEnd && isWordByte(static_cast<unsigned char>(text[j]))) {
                    ascii = ascii && static_cast<unsigned char>(text[j]) < 0x80;
                    ++j;
                }
                // Only pure-ASCII words that do not start with a digit are looked up; for example
                // "from" is upper-cased to FROM and styled Reserved if the list holds it, while
                // "1e5" or a word with non-ASCII bytes stays Default.
                const bool reserved = ascii && !(c >= '0' && c <= '9') &&
                                      m_words.contains(QByteArray(text + p, j - p).toUpper());
                if (reserved)
                    styled(j - p, Reserved);
                else
                    pendingDefault += j - p;
                p = j;
            } else {
                // Any other byte (space, operator, punctuation) joins the pending Default run.
                ++pendingDefault;
                ++p;
            }
        }
        // The line break bytes get LineEnd; on a final line without a break this count is zero and
        // styled only flushes.
        styled(lineEnd - contentEnd, LineEnd);
        p = lineEnd;
        // The state is recorded after each line so a later call starting at the next line reads it
        // back through SCI_GETLINESTATE.
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, long(line), long(state));
        // The line number only advances past a real break; a last line cut off by end is still the
        // same line.
        if (lineEnd > 0 && text[lineEnd - 1] == '\n')
            ++line;
    }
    flush();
}

// ---------------------------------------------------------------------------------

TvxKeyMacro::TvxKeyMacro(QObject *parent) : QObject(parent) {}

// m_recorder is a child of the recording editor; if that editor was destroyed first, the QPointer
// is null here and the delete does nothing.
TvxKeyMacro::~TvxKeyMacro()
{
    delete m_recorder.data();
}

// Emits stateChanged only on an actual change, so repeated calls with the same state are silent.
void TvxKeyMacro::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(int(state));
}

void TvxKeyMacro::startRecording(QsciScintilla *editor)
{
    if (!editor)
        return;
    // Stopping a running recording first saves it into m_text before the new recorder replaces it.
    if (m_recorder)
        stopRecording();
    m_recorder = new QsciMacro(editor);
    m_recorder->startRecording();
    // An editor closed while recording ends the recording with what was typed so far.
    connect(m_recorder.data(), &QObject::destroyed, this, [this] {
        // m_text is not updated in this handler, so the state follows whatever macro text was
        // already held.
        if (m_state == Recording)
            setState(m_text.isEmpty() ? Idle : Holding);
    });
    setState(Recording);
}

void TvxKeyMacro::stopRecording()
{
    if (!m_recorder) {
        setState(m_text.isEmpty() ? Idle : Holding);
        return;
    }
    m_recorder->endRecording();
    m_text = m_recorder->save();
    // The pointer is cleared and the recorder disconnected before deletion, so the destroyed
    // handler above does not run for a normal stop.
    QsciMacro *recorder = m_recorder.data();
    m_recorder.clear();
    recorder->disconnect(this);
    delete recorder;
    setState(m_text.isEmpty() ? Idle : Holding);
}

void TvxKeyMacro::toggleRecording(QsciScintilla *editor)
{
    if (m_state == Recording)
        stopRecording();
    else
        startRecording(editor);
}

// Refuses while recording so that playback is never captured into the macro being recorded. A
// macro text the player cannot load also returns false.
bool TvxKeyMacro::play(QsciScintilla *editor)
{
    if (!editor || m_text.isEmpty() || m_state == Recording)
        return false;
    QsciMacro player(editor);
    if (!player.load(m_text))
        return false;
    // Wrapping playback in one undo action lets a single undo revert the whole macro.
    editor->beginUndoAction();
    player.play();
    editor->endUndoAction();
    return true;
}

// ---------------------------------------------------------------------------------

// Column gauge above the text: a tick per column, a long tick and the column number
// every ruler-size columns, and the caret column marked.
class TvxRuler : public QWidget
{
public:
    explicit TvxRuler(TvxEditor *editor) : QWidget(editor), m_editor(editor)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // Columns are pixel positions derived from the width of "8" in the default style, so the gauge
    // assumes a fixed-pitch font. x is column times char width, shifted right by the left margin
    // plus margins 0 to 4 and left by the horizontal scroll offset.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette pal = palette();
        painter.fillRect(rect(), pal.color(QPalette::Button));
        painter.setPen(pal.color(QPalette::ButtonText));
        TvxEditor *ed = m_editor;
        const int charWidth = int(ed->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                    QsciScintillaBase::STYLE_DEFAULT, "8"));
        if (charWidth <= 0)
            return;
        int margins = int(ed->SendScintilla(QsciScintillaBase::SCI_GETMARGINLEFT));
        for (int m = 0; m < 5; ++m)
            margins += int(ed->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, m));
        const int xOffset = int(ed->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET));
        // The gauge is at least 2, so the modulo below never divides by zero and gauge / 2 is at
        // least 1.
        const int gauge = qMax(2, ed->properties().rulerSize);
        const int h = height();
        QFont f = font();
        f.setPointSizeF(qMax(6.0, f.pointSizeF() * 0.75));
        painter.setFont(f);
        // Skips columns scrolled off to the left; for example xOffset 50, margins 40 and charWidth
        // 8 give (50 - 40) / 8 = 1.
        const int firstColumn = qMax(0, (xOffset - margins) / charWidth);
        for (int col = firstColumn;; ++col) {
            const int x = margins - xOffset + col * charWidth;
            if (x > width())
                break;
            if (x < margins)
                continue;
            // With gauge 10: columns 0, 10 and 20 get a long tick and a number, columns 5 and 15 a
            // medium tick, and the rest a short tick. An odd gauge has no medium ticks.
            if (col % gauge == 0) {
                painter.drawLine(x, h / 3, x, h - 1);
                painter.drawText(x + 2, h / 3 + painter.fontMetrics().ascent() - 2,
                                 QString::number(col));
            } else if (gauge % 2 == 0 && col % (gauge / 2) == 0) {
                painter.drawLine(x, h / 2, x, h - 1);
            } else {
                painter.drawLine(x, h * 3 / 4, x, h - 1);
            }
        }
        // caretColumn is in characters, so the caret mark lands on the right cell only under the
        // fixed-pitch assumption above.
        const int caretX = margins - xOffset + ed->caretColumn() * charWidth;
        if (caretX >= margins)
            painter.fillRect(caretX, 0, charWidth, 3, pal.color(QPalette::Highlight));
        painter.drawLine(0, h - 1, width(), h - 1);
    }

private:
    TvxEditor *m_editor;
};

TvxEditor::TvxEditor(QWidget *parent)
    : QsciScintilla(parent), m_lexer(new TvxSqlLexer(this)), m_ruler(new TvxRuler(this))
{
    // UTF-8 mode is needed because the lexer and the column conversions treat the document bytes
    // as UTF-8.
    setUtf8(true);
    setEolMode(QsciScintilla::EolUnix);
    setLexer(m_lexer);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // SCN_UPDATEUI fires on scrolling and caret moves, which shift the ruler's ticks and caret
    // mark.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, m_ruler, [this] { m_ruler->update(); });
    // Applies the default property set so that a new editor is fully configured before any caller
    // sets properties.
    applyProperties(m_properties);
}

void TvxEditor::applyProperties(const TvxEditorProperties &p)
{
    m_properties = p;
    const QFont font = p.font();
    // A property that resolves to no colour (none or default) falls back to the widget palette's
    // text or base colour.
    const QColor text = vxResolveColor(p.fontColor).isValid() ? vxResolveColor(p.fontColor)
                                                              : palette().color(QPalette::Text);
    const QColor paper = vxResolveColor(p.color).isValid() ? vxResolveColor(p.color)
                                                           : palette().color(QPalette::Base);
    m_lexer->setReservedWords(p.reservedWords);
    m_lexer->setMarkers(p.lineComment, p.stringQuote, p.bracketOpen, p.bracketClose);
    m_lexer->setDefaultFont(font);
    m_lexer->setDefaultColor(text);
    m_lexer->setDefaultPaper(paper);
    // Style -1 applies the font to every style, so all runs share one width, which the ruler and
    // wrap column rely on.
    m_lexer->setFont(font, -1);
    auto styleColours = [&](int style, quint32 fore, quint32 back) {
        const QColor f = vxResolveColor(fore);
        const QColor b = vxResolveColor(back);
        m_lexer->setColor(f.isValid() ? f : text, style);
        m_lexer->setPaper(b.isValid() ? b : paper, style);
    };
    styleColours(TvxSqlLexer::Default, p.fontColor, p.color);
    styleColours(TvxSqlLexer::LineComment, p.commentColor, p.commentBkColor);
    styleColours(TvxSqlLexer::BlockComment, p.commentColor, p.commentBkColor);
    styleColours(TvxSqlLexer::String, p.constColor, p.constBkColor);
    styleColours(TvxSqlLexer::Reserved, p.reserveColor, p.reserveBkColor);
    // LineEnd uses the main background rather than a background of its own.
    styleColours(TvxSqlLexer::LineEnd, p.crColor, p.color);
    // Re-reading the lexer applies fonts and colours and restyles the whole text.
    setLexer(nullptr);
    setLexer(m_lexer);

    setTabWidth(qMax(1, p.tabSize));
    // Indentation width 0 makes indent steps follow the tab width.
    setIndentationWidth(0);
    setIndentationsUseTabs(!p.softTab);
    setAutoIndent(p.autoIndent);
    setBackspaceUnindents(p.backSpaceUnIndent);
    setTabIndents(p.tabIndent);
    // With free caret the caret may move into virtual space past line ends; rectangular selections
    // allow virtual space either way.
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, p.freeCaret
                                                  ? SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION
                                                  : SCVS_RECTANGULARSELECTION);
    SendScintilla(SCI_SETCARETSTICKY, SC_CARETSTICKY_OFF);

    // Line numbers only; no symbol or fold bar.
    setMarginLineNumbers(0, p.showRecNo);
    setMarginsFont(font);
    if (p.showRecNo)
        setMarginWidth(0, QStringLiteral("099999"));
    else
        setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    setMarginsBackgroundColor(palette().color(QPalette::Button));
    setMarginsForegroundColor(palette().color(QPalette::ButtonText));
    SendScintilla(SCI_SETMARGINLEFT, 0UL, 2L);

    setCaretForegroundColor(text);
    // The line-end mark is shown only when a line-end colour is configured.
    setEolVisibility(vxResolveColor(p.crColor).isValid());
    const QColor underline = vxResolveColor(p.ulColor);
    // A configured underline colour draws a one-pixel frame around the caret line instead of
    // filling it.
    SendScintilla(SCI_SETCARETLINEVISIBLE, underline.isValid());
    if (underline.isValid()) {
        SendScintilla(SCI_SETCARETLINEFRAME, 1);
        setCaretLineBackgroundColor(underline);
    }

    // Wrapping is by character; the edge line marks the wrap column only while wrapping is on.
    setWrapMode(p.wordWrap ? QsciScintilla::WrapCharacter : QsciScintilla::WrapNone);
    if (p.wordWrap) {
        setEdgeMode(QsciScintilla::EdgeLine);
        setEdgeColumn(qMax(1, p.wrapColumn));
    } else {
        setEdgeMode(QsciScintilla::EdgeNone);
    }
    m_ruler->setFont(font);
    // Called last because the ruler height depends on the font just set.
    updateLayout();
}

// Reserves room above the viewport for the ruler and places the ruler in that gap, at the
// viewport's left and width. The wrap margin is recomputed afterwards because it depends on the
// viewport width.
void TvxEditor::updateLayout()
{
    const bool ruler = m_properties.showRuler;
    const int rulerHeight = ruler ? QFontMetrics(m_ruler->font()).height() + 4 : 0;
    setViewportMargins(0, rulerHeight, 0, 0);
    m_ruler->setVisible(ruler);
    if (ruler) {
        const QRect vp = viewport()->geometry();
        m_ruler->setGeometry(vp.left(), vp.top() - rulerHeight, vp.width(), rulerHeight);
        m_ruler->update();
    }
    applyWrapColumn();
}

void TvxEditor::applyWrapColumn()
{
    long rightMargin = 0;
    // Example: margins 50 px, char width 8 and column 80 give wanted = 690; in a 900 px viewport
    // the right margin is 210, so lines wrap at column 80. A viewport narrower than 690 gives 0,
    // and text wraps at the window edge.
    if (m_properties.wordWrap && m_properties.wrapColumn > 0) {
        // Wrapping follows the window width; a right margin narrows it to the column.
        const long charWidth = SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, "8");
        long margins = SendScintilla(SCI_GETMARGINLEFT);
        for (int m = 0; m < 5; ++m)
            margins += SendScintilla(SCI_GETMARGINWIDTHN, m);
        const long wanted = margins + charWidth * m_properties.wrapColumn;
        rightMargin = qMax(0L, long(viewport()->width()) - wanted);
    }
    SendScintilla(SCI_SETMARGINRIGHT, 0UL, rightMargin);
}

// isVisibleTo reflects showRuler even while the editor itself is hidden.
bool TvxEditor::rulerVisible() const
{
    return m_ruler->isVisibleTo(this);
}

QRect TvxEditor::rulerGeometry() const
{
    return m_ruler->geometry();
}

void TvxEditor::resizeEvent(QResizeEvent *event)
{
    QsciScintilla::resizeEvent(event);
    // The ruler geometry and the wrap margin both depend on the widget size, so they are redone
    // after every resize.
    updateLayout();
}

// Draws the end-of-file mark on top of Scintilla's own painting, and only when eofColor resolves
// to a colour.
void TvxEditor::paintEvent(QPaintEvent *event)
{
    QsciScintilla::paintEvent(event);
    const QColor eof = vxResolveColor(m_properties.eofColor);
    if (!eof.isValid())
        return;
    // The end-of-file mark sits right behind the last character.
    const long end = SendScintilla(SCI_GETLENGTH);
    const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, end));
    const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, end));
    const int lineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0L));
    // Skips drawing when the end of the text is scrolled out of view vertically.
    if (y < -lineHeight || y > viewport()->height())
        return;
    QPainter painter(viewport());
    painter.setFont(m_properties.font());
    painter.setPen(eof);
    painter.drawText(QRect(x + 2, y, 200, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("[EOF]"));
}

void TvxEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // m_popupMenu is a QPointer, so a deleted menu falls back to the control's built-in menu.
    if (!m_popupMenu) {
        QsciScintilla::contextMenuEvent(event);
        return;
    }
    m_popupMenu->exec(event->globalPos());
    event->accept();
}

QStringList TvxEditor::textLines() const
{
    return EditorLines(text());
}

// Lines are joined with '\n' and no break is added after the last one.
void TvxEditor::setTextLines(const QStringList &lines)
{
    setText(lines.join(QLatin1Char('\n')));
}

// A line break is added first only when the text is non-empty and does not already end in '\n' or
// '\r', so lines never run together.
void TvxEditor::appendLine(const QString &line)
{
    const QString all = text();
    if (!all.isEmpty() && !all.endsWith(QLatin1Char('\n')) && !all.endsWith(QLatin1Char('\r')))
        append(QStringLiteral("\n"));
    append(line);
}

QString TvxEditor::decodeFileText(const QByteArray &bytes)
{
    return decodeTextBytes(bytes);
}

bool TvxEditor::loadFromFile(const QString &path, QString *error)
{
    // The editor control would cut the text at a NUL, and a replaced byte would be
    // saved back changed: such files are refused, the text stays as it was.
    QString content, reason;
    if (!readTextFileChecked(path, content, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // Normalises to '\n' to match the Unix end-of-line mode set in the constructor; a lone '\r' is
    // kept.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setText(content);
    setModified(false);
    setCaret(0, 0);
    return true;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves the existing file unchanged. The text is written as UTF-8 with the line breaks it has in
// the editor.
bool TvxEditor::saveToFile(const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(text().toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Converts a byte offset within a line into a QString column by decoding the bytes before it. For
// example in "héllo", byte index 3 covers "hé" (1 + 2 bytes) and gives column 2.
int TvxEditor::columnFromByteIndex(int line, int byteIndex) const
{
    if (byteIndex <= 0)
        return 0;
    const QByteArray bytes = text(line).toUtf8();
    return int(QString::fromUtf8(bytes.left(byteIndex)).size());
}

// Column to byte offset; for example column 2 of "héllo" is "hé", which is 3 bytes. The line break
// is removed first, so a column past the end maps to the end of the line's content, never into or
// past its break.
int TvxEditor::byteIndexFromColumn(int line, int column) const
{
    if (column <= 0)
        return 0;
    QString lineText = text(line);
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    return int(lineText.left(column).toUtf8().size());
}

int TvxEditor::positionOf(int line, int column) const
{
    const int lineCount = int(SendScintilla(SCI_GETLINECOUNT));
    line = qBound(0, line, qMax(0, lineCount - 1));
    return int(SendScintilla(SCI_POSITIONFROMLINE, long(line))) + byteIndexFromColumn(line, column);
}

int TvxEditor::caretLine() const
{
    return int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
}

int TvxEditor::caretColumn() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, pos));
    // The caret's byte offset from its line start is converted to a character column.
    return columnFromByteIndex(line, int(pos - SendScintilla(SCI_POSITIONFROMLINE, long(line))));
}

void TvxEditor::setCaret(int line, int column)
{
    SendScintilla(SCI_GOTOPOS, long(positionOf(line, column)));
}

// All four pointers are written unconditionally, so none may be null. Columns are in characters,
// converted the same way as caretColumn.
void TvxEditor::selectionRange(int *lineFrom, int *columnFrom, int *lineTo, int *columnTo) const
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const int l1 = int(SendScintilla(SCI_LINEFROMPOSITION, start));
    const int l2 = int(SendScintilla(SCI_LINEFROMPOSITION, end));
    *lineFrom = l1;
    *columnFrom =
        columnFromByteIndex(l1, int(start - SendScintilla(SCI_POSITIONFROMLINE, long(l1))));
    *lineTo = l2;
    *columnTo = columnFromByteIndex(l2, int(end - SendScintilla(SCI_POSITIONFROMLINE, long(l2))));
}

void TvxEditor::setSelectionRange(int lineFrom, int columnFrom, int lineTo, int columnTo)
{
    SendScintilla(SCI_SETSEL, positionOf(lineFrom, columnFrom), long(positionOf(lineTo, columnTo)));
}

// There is no wrap-around: reaching either end of the text without a match returns false and
// leaves the selection unchanged.
bool TvxEditor::findText(const QString &needle, bool forward, bool caseSensitive)
{
    if (needle.isEmpty())
        return false;
    const QByteArray bytes = needle.toUtf8();
    const long selStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long selEnd = SendScintilla(SCI_GETSELECTIONEND);
    const long length = SendScintilla(SCI_GETLENGTH);
    // A target running from a higher to a lower position searches backwards.
    SendScintilla(SCI_SETTARGETSTART, forward ? selEnd : selStart);
    SendScintilla(SCI_SETTARGETEND, forward ? length : 0L);
    SendScintilla(SCI_SETSEARCHFLAGS, caseSensitive ? long(SCFIND_MATCHCASE) : 0L);
    const long found =
        SendScintilla(SCI_SEARCHINTARGET, (unsigned long)bytes.size(), bytes.constData());
    if (found < 0)
        return false;
    // SCI_SEARCHINTARGET sets the target to the match, so its end is the end of the found text.
    const long foundEnd = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_SETSEL, found, foundEnd);
    SendScintilla(SCI_SCROLLCARET);
    return true;
}

bool TvxEditor::replaceNext(const QString &needle, const QString &replacement, bool caseSensitive)
{
    if (needle.isEmpty())
        return false;
    // Collapsing the selection to its start makes a currently selected match be found again and
    // replaced, rather than skipped.
    if (hasSelectedText()) {
        const long start = SendScintilla(SCI_GETSELECTIONSTART);
        SendScintilla(SCI_SETEMPTYSELECTION, start);
    }
    if (!findText(needle, true, caseSensitive))
        return false;
    const QByteArray bytes = replacement.toUtf8();
    // findText left the target on the match, so that match is replaced, and the target end moves
    // to the end of the inserted text.
    SendScintilla(SCI_REPLACETARGET, (unsigned long)bytes.size(), bytes.constData());
    const long end = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_SETEMPTYSELECTION, end);
    return true;
}

int TvxEditor::replaceAll(const QString &needle, const QString &replacement, bool caseSensitive)
{
    // The caret moves to the start even when nothing is searched.
    SendScintilla(SCI_GOTOPOS, 0L);
    if (needle.isEmpty())
        return 0;
    const QByteArray find = needle.toUtf8();
    const QByteArray repl = replacement.toUtf8();
    SendScintilla(SCI_SETSEARCHFLAGS, caseSensitive ? long(SCFIND_MATCHCASE) : 0L);
    int count = 0;
    long from = 0;
    beginUndoAction();
    for (;;) {
        SendScintilla(SCI_SETTARGETSTART, from);
        // The length is read each pass because every replacement changes it.
        SendScintilla(SCI_SETTARGETEND, SendScintilla(SCI_GETLENGTH));
        if (SendScintilla(SCI_SEARCHINTARGET, (unsigned long)find.size(), find.constData()) < 0)
            break;
        SendScintilla(SCI_REPLACETARGET, (unsigned long)repl.size(), repl.constData());
        // Continue behind the replacement so that it is never searched again.
        from = SendScintilla(SCI_GETTARGETEND);
        ++count;
    }
    endUndoAction();
    // After at least one replacement the caret goes behind the last one.
    if (count > 0)
        SendScintilla(SCI_SETEMPTYSELECTION, from);
    return count;
}

void TvxEditor::upperCaseSelection()
{
    // Scintilla's own commands act on the current selection.
    SendScintilla(SCI_UPPERCASE);
}

void TvxEditor::lowerCaseSelection()
{
    SendScintilla(SCI_LOWERCASE);
}

void TvxEditor::shiftSelectedLines(bool right)
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const int first = int(SendScintilla(SCI_LINEFROMPOSITION, start));
    int last = int(SendScintilla(SCI_LINEFROMPOSITION, end));
    // A selection that ends at a line start does not take that line along.
    if (last > first && end == SendScintilla(SCI_POSITIONFROMLINE, long(last)))
        --last;
    beginUndoAction();
    // indent and unindent step by the tab width, because applyProperties sets the indentation
    // width to 0; the loop is one undo step.
    for (int line = first; line <= last; ++line) {
        if (right)
            indent(line);
        else
            unindent(line);
    }
    endUndoAction();
    // The new selection spans whole lines, from the start of the first shifted line to the start
    // of the next line, or to the end of the text after the last line.
    const long newStart = SendScintilla(SCI_POSITIONFROMLINE, long(first));
    const long newEnd = last + 1 < int(SendScintilla(SCI_GETLINECOUNT))
                            ? SendScintilla(SCI_POSITIONFROMLINE, long(last + 1))
                            : SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_SETSEL, newStart, newEnd);
}

void TvxEditor::indentSelection()
{
    shiftSelectedLines(true);
}

void TvxEditor::unindentSelection()
{
    shiftSelectedLines(false);
}

void TvxEditor::toggleMacroRecording()
{
    // With no macro set, or one already deleted (m_macro is a QPointer), nothing happens.
    if (m_macro)
        m_macro->toggleRecording(this);
}

bool TvxEditor::playMacro()
{
    return m_macro && m_macro->play(this);
}

int TvxEditor::styleAt(int line, int column)
{
    // Scintilla styles text lazily; colouring the whole document first guarantees styleText has
    // run at the position asked for.
    SendScintilla(SCI_COLOURISE, 0L, -1L);
    return int(SendScintilla(SCI_GETSTYLEAT, long(positionOf(line, column))));
}

// Only local file URLs are kept, so remote URLs never count as droppable files.
static QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void TvxEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags carrying at least one local file are taken here; anything else, such as dragged text,
    // goes to the control's own handling.
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void TvxEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void TvxEditor::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        QsciScintilla::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Only the first dropped path is loaded. On a load error a message box is shown and the method
    // returns before filesDropped is emitted.
    if (m_loadDroppedFiles) {
        QString error;
        if (!loadFromFile(paths.first(), &error)) {
            MsgBox(error, VxMb::IconError);
            return;
        }
    }
    emit filesDropped(paths);
}

// Only the first key of each sequence is compared, as key plus modifiers combined into one int,
// the form QsciCommand keys use. Setting a key to 0 removes that binding, and both the primary and
// the alternate binding are checked.
void TvxEditor::releaseKeys(const QList<QKeySequence> &keys)
{
    for (const QKeySequence &sequence : keys) {
        if (sequence.isEmpty())
            continue;
        const int key = sequence[0].toCombined();
        for (QsciCommand *command : standardCommands()->commands()) {
            if (command->key() == key)
                command->setKey(0);
            if (command->alternateKey() == key)
                command->setAlternateKey(0);
        }
    }
}
