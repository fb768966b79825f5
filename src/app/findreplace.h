#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TvxEditor;

// The shared find dialog (dlgFind) or replace dialog (dlgReplace): modeless, searching
// downwards; the whole-word choice is not offered.
class TvxSearchDialog : public QDialog
{
    Q_OBJECT
public:
    TvxSearchDialog(bool replace, QWidget *parent = nullptr);

    QString findText() const;
    void setFindText(const QString &text);
    QString replaceText() const;
    void setReplaceText(const QString &text);
    bool matchCase() const;
    void setMatchCase(bool on);
    bool isReplaceDialog() const { return m_replace; }

signals:
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    void updateButtons();

    bool m_replace;
    QLineEdit *m_find;
    QLineEdit *m_replaceWith = nullptr;
    QCheckBox *m_matchCase;
    QPushButton *m_findNext;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_replaceAll = nullptr;
};

// Find and replace for every editor of the program, with the two shared dialogs and
// their messages. The target is the editor that has the focus in the main window when a
// request arrives.
class TvxFindReplace : public QObject
{
    Q_OBJECT
public:
    using EditorSource = std::function<TvxEditor *()>;
    TvxFindReplace(QWidget *dialogParent, EditorSource target);

    TvxSearchDialog *findDialog() const { return m_find; }
    TvxSearchDialog *replaceDialog() const { return m_replace; }

    // Opens the dialog with the editor's selected text as search text.
    void showFind(TvxEditor *editor);
    void showReplace(TvxEditor *editor);
    // Searches with the text of the dialog that was used last; "not found" is reported.
    bool findNext(TvxEditor *editor, bool forward);
    bool replaceNext(TvxEditor *editor);
    int replaceAll(TvxEditor *editor);

private:
    void open(TvxSearchDialog *dialog, TvxEditor *editor);
    bool search(TvxSearchDialog *dialog, TvxEditor *editor, bool forward);

    EditorSource m_target;
    TvxSearchDialog *m_find;
    TvxSearchDialog *m_replace;
    QPointer<TvxSearchDialog> m_last; // the dialog whose text find-next uses
};
