/*
 * Small helpers shared by windows: committing the focused control's pending edit, splitting a size
 * into a number edit and a unit combo, loading and saving combo history through the list-based
 * functions, running an external program, and applying editor, key and grid settings to controls.
 * For external programs, the command-line overload splits the words and calls the editor overload.
 * That overload guards the editor with a QPointer and feeds the callback overload, which decodes
 * the merged output, cuts it into lines and hands each to appendToEditor. The settings helpers use
 * the main host when one exists and otherwise read the settings record directly.
 */
#include "app/vxsub.h"

#include "app/editorprops.h"
#include "app/vxhost.h"
#include "core/settings.h"
#include "ui/vxeditor.h"
#include "ui/vxgrid.h"
#include "ui/waitcursor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextEdit>

#include <climits>

// ---------------------------------------------------------------------------------
// Input

void CommitFocusedInput()
{
    // With no focused widget there is no edit to commit, so neither branch below runs.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // A cell editor is a child of an item view's viewport: the view writes it back and
    // keeps it open, so the user can go on typing.
    for (QWidget *w = focus; w && w->parentWidget(); w = w->parentWidget()) {
        QWidget *viewport = w->parentWidget();
        auto *view = qobject_cast<QAbstractItemView *>(viewport->parentWidget());
        // Only a widget whose parent is exactly the view's own viewport counts, so a control
        // inside some other scroll area does not match.
        if (view && view->viewport() == viewport) {
            // commitData is invoked by name with a direct connection, so the model holds the text
            // before this function returns; the child w found in the walk is passed, not
            // necessarily the focused widget.
            QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection,
                                      Q_ARG(QWidget *, w));
            // Returning here skips the synthetic focus events below, which keeps the cell editor
            // open.
            return;
        }
    }
    // Any other control runs its focus-out handling (editingFinished and the like);
    // the focus-in that follows restores its caret, since the focus never moved.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // sendEvent delivers synchronously to this widget only, so the application's focus widget is
    // unchanged while the pair of events runs.
    QCoreApplication::sendEvent(focus, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(focus, &in);
}

void SplitSize(const QString &bytes, QLineEdit *number, QComboBox *unit)
{
    // splitSizeParts does the split; this function only places its two parts into the controls.
    const TvxSizeParts parts = splitSizeParts(bytes);
    // Either control may be null; each one is filled independently of the other.
    if (number)
        number->setText(parts.number);
    if (!unit)
        return;
    // An empty unit selects no item (index -1), and a unit not among the items also gives -1 from
    // findText, which clears the selection.
    const int index = parts.unit.isEmpty() ? -1 : unit->findText(parts.unit);
    unit->setCurrentIndex(index);
    // An editable combo then shows the unit text even when no item matched, because setEditText
    // writes over the cleared selection.
    if (unit->isEditable())
        unit->setEditText(parts.unit);
}

// ---------------------------------------------------------------------------------
// Files

void LoadHistory(const QString &kind, const QString &key, QComboBox *combo)
{
    // A null combo is ignored, so callers may pass an optional control.
    if (!combo)
        return;
    // The combo's present items seed the list that the list-based LoadHistory overload reads and
    // rewrites.
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list.append(combo->itemText(i));
    LoadHistory(kind, key, list);
    // The typed text is read before clear(), which would lose it, and put back afterwards only for
    // editable combos.
    const QString current = combo->currentText();
    combo->clear();
    combo->addItems(list);
    if (combo->isEditable())
        combo->setEditText(current);
}

bool SaveHistory(const QString &kind, const QString &key, QComboBox *combo)
{
    // A null combo saves nothing and reports false.
    if (!combo)
        return false;
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list.append(combo->itemText(i));
    // The list-based overload may shorten the list; its result is returned as is.
    const bool saved = SaveHistory(kind, key, list);
    // Items past the saved list's length are dropped from the end so the combo holds no more
    // entries than were kept; nothing is reordered or added here.
    while (combo->count() > list.size())
        combo->removeItem(combo->count() - 1);
    return saved;
}

// ---------------------------------------------------------------------------------
// External programs

namespace {

// Appends one line to whichever of the three text control types the widget is and scrolls to it;
// any other widget is left untouched and is not repainted.
void appendToEditor(QWidget *editor, const QString &line)
{
    if (auto *ed = qobject_cast<QsciScintilla *>(editor)) {
        // Looks at the last character only: copying the whole text per line would make
        // a long log quadratic.
        const int length = ed->length();
        if (length > 0) {
            // SCI_GETCHARAT reads the single byte before the end; if it is not a line break, one
            // is added first so every appended line starts on its own line.
            const char last = char(ed->SendScintilla(QsciScintilla::SCI_GETCHARAT, length - 1));
            if (last != '\n' && last != '\r')
                ed->append(QStringLiteral("\n"));
        }
        ed->append(line);
        // qMax keeps the line index at 0 or above even if the control reports no lines.
        const int lastLine = qMax(0, ed->lines() - 1);
        ed->setCursorPosition(lastLine, 0);
        ed->ensureLineVisible(lastLine);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        // appendPlainText itself starts a new paragraph, so no separator check is needed for this
        // control.
        plain->appendPlainText(line);
        plain->moveCursor(QTextCursor::End);
        plain->ensureCursorVisible();
    } else if (auto *rich = qobject_cast<QTextEdit *>(editor)) {
        QTextCursor cursor(rich->document());
        cursor.movePosition(QTextCursor::End);
        // A block break separates lines except in an empty document, so the first line does not
        // follow an empty paragraph.
        if (!rich->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
        rich->setTextCursor(cursor);
        rich->ensureCursorVisible();
    } else {
        return;
    }
    // repaint() paints at once instead of waiting for the event loop, which RunCaptured does not
    // run while it polls the process.
    editor->repaint();
}

} // namespace

bool RunCaptured(const QString &program, const QStringList &arguments,
                 const std::function<void(const QString &line)> &line)
{
    // An empty program is refused before the wait cursor or a process is set up.
    if (program.isEmpty())
        return false;
    // The wait cursor stays for the whole run, including the reading loop, and is restored when
    // the function returns by any path.
    WaitCursor wait;
    QProcess process;
    // Merged channels put standard error into the same stream read below, so lines of both appear
    // in arrival order.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // -1 waits with no time limit; a program that cannot start returns false and produces no
    // lines.
    if (!process.waitForStarted(-1))
        return false;
    // The tools get no input: a prompt ends at end of file instead of waiting forever.
    process.closeWriteChannel();

    // The decoder keeps state between calls, so a multi-byte character split across two reads is
    // completed by the next decode.
    QStringDecoder decoder(QStringDecoder::System);
    // Holds decoded text after the last LF that has not yet been passed on.
    QString pending;
    // Reads everything available, passes every complete line, then keeps only the unfinished tail.
    // Example: pending "a\r\nb" passes "a" (the CR before the LF is dropped) and keeps "b".
    auto drain = [&] {
        const QByteArray bytes = process.readAll();
        if (bytes.isEmpty())
            return;
        pending += decoder.decode(bytes);
        qsizetype start = 0;
        for (qsizetype nl = pending.indexOf(u'\n'); nl >= 0; nl = pending.indexOf(u'\n', start)) {
            qsizetype end = nl;
            // The end > start test stops an empty line, a bare LF, from stepping before its own
            // start.
            if (end > start && pending.at(end - 1) == u'\r')
                --end;
            if (line)
                line(pending.mid(start, end - start));
            start = nl + 1;
        }
        // One remove after the loop shifts the buffer once per read instead of once per line.
        pending.remove(0, start);
    };
    // Polls in 100 ms steps; waitForReadyRead returns early when data arrives, so lines reach the
    // callback soon even from a slow program.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        drain();
    }
    // A last drain after the process stops picks up output that arrived between the final read and
    // the state change.
    drain();
    // A trailing CR without its LF is trimmed the same way as inside complete lines.
    if (pending.endsWith(u'\r'))
        pending.chop(1);
    // The unterminated last line is passed too, but an empty remainder is not, so output ending in
    // LF gives no extra empty line.
    if (!pending.isEmpty() && line)
        line(pending);
    // true only means the program started; its exit code is not looked at.
    return true;
}

bool RunCaptured(const QString &program, const QStringList &arguments, QWidget *editor)
{
    // The QPointer becomes null if the editor is destroyed while the program runs; lines are then
    // dropped instead of reaching a deleted widget.
    QPointer<QWidget> target(editor);
    return RunCaptured(program, arguments, [target](const QString &text) {
        if (target)
            appendToEditor(target, text);
    });
}

bool RunCaptured(const QString &commandLine, QWidget *editor)
{
    // splitCommand groups double-quoted words; an empty or blank command line gives no words, so
    // nothing is started and false is returned.
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    // The first word is the program and the remaining words become its arguments.
    const QString program = words.takeFirst();
    return RunCaptured(program, words, editor);
}

// ---------------------------------------------------------------------------------
// Settings application

TvxKeyMacro *sharedKeyMacro()
{
    // When a main host exists its macro is returned and the local fallback below is never created.
    if (VxMainHost *main = VxMainHost::instance())
        return main->keyMacro();
    // The fallback is parented to the application object so it lives as long as it; the QPointer
    // turns null if it is deleted, and the next call then creates another.
    static QPointer<TvxKeyMacro> macro;
    if (!macro)
        macro = new TvxKeyMacro(QCoreApplication::instance());
    return macro;
}

void ReleaseProgramKeys(TvxEditor *editor)
{
    // Window and object shortcuts (Ctrl+T opens the table list, not a line swap) and the
    // completion key belong to the program, not to the control.
    QList<QKeySequence> keys;
    const ShortcutSettings &shortcuts = Settings::instance().Shortcut;
    // Collects every catalog shortcut outside the Editor group plus the Editor group's
    // CompleteKey; the other Editor-group keys stay bound in the control.
    for (const ShortcutInfo &info : shortcutCatalog()) {
        if (info.group != ShortcutGroup::Editor ||
            QLatin1String(info.name) == QLatin1String("CompleteKey"))
            keys.append(shortcutToKeySequence(shortcuts.*(info.member)));
    }
    editor->releaseKeys(keys);
}

void ApplyEditorSettings(QWidget *control)
{
    VxMainHost *main = VxMainHost::instance();
    if (auto *editor = qobject_cast<TvxEditor *>(control)) {
        if (main) {
            // With a host, prepareEditor does the whole setup; only without one are the properties
            // and macro applied directly.
            main->prepareEditor(editor);
        } else {
            editor->applyProperties(editorPropertiesFromSettings(Settings::instance()));
            editor->setKeyMacro(sharedKeyMacro());
        }
        // Runs after either path, so program keys are released even when the host prepared the
        // editor.
        ReleaseProgramKeys(editor);
    } else if (qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QTextEdit *>(control)) {
        // Plain and rich text controls get only the font, taken from the host's current properties
        // when there is a host.
        control->setFont(main ? main->editorProperties().font()
                              : editorPropertiesFromSettings(Settings::instance()).font());
    }
}

void ApplyGridSettings(QWidget *grid)
{
    const Settings &s = Settings::instance();
    // The string grid type is tried first; a widget of neither grid type is left unchanged.
    if (auto *strings = qobject_cast<TvxStringGrid *>(grid)) {
        strings->applyGridFont(s.FontGrid, s.FontGridSize);
    } else if (auto *data = qobject_cast<TvxDBGrid *>(grid)) {
        data->applyGridFont(s.FontGrid, s.FontGridSize);
        // Only a transposed data grid gets the default column width.
        if (data->isTransposed())
            data->setDefaultColumnWidth(s.GridColWidth);
    }
}
