#include "app/editdispatch.h"

#include "ui/vxeditor.h"
#include "ui/vxgrid.h"
#include "ui/vxlist.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace EditDispatch {

namespace {

QLineEdit *lineEditOf(QWidget *widget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit;
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->lineEdit();
    return nullptr;
}

// Sends the standard key of a command to a control we have no direct call for.
void sendStandardKey(QWidget *widget, QKeySequence::StandardKey key)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (!widget || bindings.isEmpty())
        return;
    const QKeyCombination combination = bindings.first()[0];
    QKeyEvent press(QEvent::KeyPress, int(combination.key()), combination.keyboardModifiers());
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, int(combination.key()), combination.keyboardModifiers());
    QApplication::sendEvent(widget, &release);
}

template <typename T> T *ancestorOf(QWidget *widget, int levels)
{
    for (int i = 0; widget && i <= levels; ++i, widget = widget->parentWidget())
        if (auto *found = qobject_cast<T *>(widget))
            return found;
    return nullptr;
}

} // namespace

TvxEditor *editorOf(QWidget *widget)
{
    // Focus may rest on the scroll area's viewport.
    return ancestorOf<TvxEditor>(widget, 1);
}

TvxDBGrid *gridOf(QWidget *widget)
{
    // A cell editor sits in the grid's viewport.
    return ancestorOf<TvxDBGrid>(widget, 2);
}

void undo(QWidget *focused)
{
    if (TvxEditor *editor = editorOf(focused))
        editor->undo();
    else if (QLineEdit *edit = lineEditOf(focused))
        edit->undo();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        plain->undo();
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        text->undo();
    else
        sendStandardKey(focused, QKeySequence::Undo);
}

void redo(QWidget *focused)
{
    if (TvxEditor *editor = editorOf(focused))
        editor->redo();
    else if (QLineEdit *edit = lineEditOf(focused))
        edit->isRedoAvailable() ? edit->redo() : edit->undo();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        plain->redo();
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        text->redo();
    else
        sendStandardKey(focused, QKeySequence::Redo);
}

void cut(QWidget *focused)
{
    if (TvxEditor *editor = editorOf(focused))
        editor->cut();
    else if (QLineEdit *edit = lineEditOf(focused))
        edit->cut();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        plain->cut();
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        text->cut();
    else
        sendStandardKey(focused, QKeySequence::Cut);
}

void copy(QWidget *focused)
{
    if (TvxEditor *editor = editorOf(focused))
        editor->copy();
    else if (QLineEdit *edit = lineEditOf(focused))
        edit->copy();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        plain->copy();
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        text->copy();
    else if (auto *list = ancestorOf<TvxListView>(focused, 1))
        list->copySelection();
    else if (auto *tree = ancestorOf<TvxTreeView>(focused, 1))
        tree->copySelection();
    else
        sendStandardKey(focused, QKeySequence::Copy);
}

void paste(QWidget *focused)
{
    if (TvxEditor *editor = editorOf(focused))
        editor->paste();
    else if (QLineEdit *edit = lineEditOf(focused))
        edit->paste();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        plain->paste();
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        text->paste();
    else
        sendStandardKey(focused, QKeySequence::Paste);
}

void clear(QWidget *focused)
{
    if (TvxEditor *editor = editorOf(focused))
        editor->removeSelectedText();
    else if (QLineEdit *edit = lineEditOf(focused))
        edit->del();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        plain->textCursor().removeSelectedText();
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        text->textCursor().removeSelectedText();
    else
        sendStandardKey(focused, QKeySequence::Delete);
}

void selectAll(QWidget *focused)
{
    if (TvxDBGrid *grid = gridOf(focused);
        grid && (!grid->isCellEditorOpen() || grid->cellEditorAllSelected())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        grid->setUpdatesEnabled(false);
        grid->selectAllRecords();
        grid->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
        return;
    }
    if (TvxEditor *editor = editorOf(focused))
        editor->selectAll(true);
    else if (QLineEdit *edit = lineEditOf(focused))
        edit->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        plain->selectAll();
    else if (auto *text = qobject_cast<QTextEdit *>(focused))
        text->selectAll();
    else if (auto *view = ancestorOf<QAbstractItemView>(focused, 1))
        view->selectAll();
    else
        sendStandardKey(focused, QKeySequence::SelectAll);
}

void changeCase(QWidget *focused, bool upper)
{
    if (TvxEditor *editor = editorOf(focused)) {
        upper ? editor->upperCaseSelection() : editor->lowerCaseSelection();
    } else if (QLineEdit *edit = lineEditOf(focused); edit && edit->hasSelectedText()) {
        const int start = edit->selectionStart();
        const QString text = edit->selectedText();
        edit->insert(upper ? text.toUpper() : text.toLower());
        edit->setSelection(start, int(text.size()));
    }
}

void indent(QWidget *focused, bool right)
{
    if (TvxEditor *editor = editorOf(focused))
        right ? editor->indentSelection() : editor->unindentSelection();
}

bool toggleMacro(QWidget *focused, TvxKeyMacro *macro)
{
    TvxEditor *editor = editorOf(focused);
    if (!editor || !macro)
        return false;
    macro->toggleRecording(editor);
    return true;
}

bool playMacro(QWidget *focused, TvxKeyMacro *macro)
{
    TvxEditor *editor = editorOf(focused);
    return editor && macro && macro->play(editor);
}

void splitObjectName(const QString &selection, const QString &defaultOwner, QString *owner,
                     QString *name)
{
    const QString text = selection.toUpper();
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        *owner = text.left(dot);
        *name = text.mid(dot + 1);
    } else {
        *owner = defaultOwner;
        *name = text;
    }
}

} // namespace EditDispatch
