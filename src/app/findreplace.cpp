#include "app/findreplace.h"

#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TvxSearchDialog::TvxSearchDialog(bool replace, QWidget *parent)
    : QDialog(parent), m_replace(replace), m_find(new QLineEdit(this)),
      m_matchCase(new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this)),
      m_findNext(new QPushButton(QStringLiteral("次を検索(&F)"), this))
{
    setObjectName(replace ? QStringLiteral("dlgReplace") : QStringLiteral("dlgFind"));
    setWindowTitle(replace ? QStringLiteral("置換") : QStringLiteral("検索"));
    setModal(false);
    m_find->setObjectName(QStringLiteral("txtFind"));
    m_matchCase->setObjectName(QStringLiteral("chkMatchCase"));
    m_findNext->setObjectName(QStringLiteral("btnFindNext"));
    m_findNext->setDefault(true);

    auto *grid = new QGridLayout;
    // A label shows its mnemonic as one only with a buddy; without one the "&" is drawn.
    auto *findLabel = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    findLabel->setBuddy(m_find);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    if (replace) {
        m_replaceWith = new QLineEdit(this);
        m_replaceWith->setObjectName(QStringLiteral("txtReplace"));
        auto *replaceLabel = new QLabel(QStringLiteral("置換後の文字列(&P):"), this);
        replaceLabel->setBuddy(m_replaceWith);
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(m_replaceWith, 1, 1);
    }
    grid->addWidget(m_matchCase, 2, 0, 1, 2);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    connect(m_findNext, &QPushButton::clicked, this, &TvxSearchDialog::findNextRequested);
    if (replace) {
        m_replaceButton = new QPushButton(QStringLiteral("置換して次に(&R)"), this);
        m_replaceButton->setObjectName(QStringLiteral("btnReplace"));
        m_replaceAll = new QPushButton(QStringLiteral("すべて置換(&A)"), this);
        m_replaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
        buttons->addWidget(m_replaceButton);
        buttons->addWidget(m_replaceAll);
        connect(m_replaceButton, &QPushButton::clicked, this, &TvxSearchDialog::replaceRequested);
        connect(m_replaceAll, &QPushButton::clicked, this, &TvxSearchDialog::replaceAllRequested);
    }
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    connect(m_find, &QLineEdit::textChanged, this, &TvxSearchDialog::updateButtons);
    updateButtons();
}

void TvxSearchDialog::updateButtons()
{
    const bool any = !m_find->text().isEmpty();
    m_findNext->setEnabled(any);
    if (m_replaceButton) {
        m_replaceButton->setEnabled(any);
        m_replaceAll->setEnabled(any);
    }
}

QString TvxSearchDialog::findText() const
{
    return m_find->text();
}

void TvxSearchDialog::setFindText(const QString &text)
{
    m_find->setText(text);
    m_find->selectAll();
}

QString TvxSearchDialog::replaceText() const
{
    return m_replaceWith ? m_replaceWith->text() : QString();
}

void TvxSearchDialog::setReplaceText(const QString &text)
{
    if (m_replaceWith)
        m_replaceWith->setText(text);
}

bool TvxSearchDialog::matchCase() const
{
    return m_matchCase->isChecked();
}

void TvxSearchDialog::setMatchCase(bool on)
{
    m_matchCase->setChecked(on);
}

// ---------------------------------------------------------------------------------

TvxFindReplace::TvxFindReplace(QWidget *dialogParent, EditorSource target)
    : QObject(dialogParent), m_target(std::move(target)),
      m_find(new TvxSearchDialog(false, dialogParent)),
      m_replace(new TvxSearchDialog(true, dialogParent))
{
    // Plain dialog windows: while one of them is active, the main window's shortcuts
    // stay quiet and the dialog gets the keys.
    connect(m_find, &TvxSearchDialog::findNextRequested, this, [this] {
        m_last = m_find;
        search(m_find, m_target(), true);
    });
    connect(m_replace, &TvxSearchDialog::findNextRequested, this, [this] {
        m_last = m_replace;
        search(m_replace, m_target(), true);
    });
    connect(m_replace, &TvxSearchDialog::replaceRequested, this,
            [this] { replaceNext(m_target()); });
    connect(m_replace, &TvxSearchDialog::replaceAllRequested, this,
            [this] { replaceAll(m_target()); });
}

void TvxFindReplace::open(TvxSearchDialog *dialog, TvxEditor *editor)
{
    if (!editor)
        return;
    m_last = dialog;
    if (editor->hasSelectedText())
        dialog->setFindText(editor->selectedText());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TvxFindReplace::showFind(TvxEditor *editor)
{
    open(m_find, editor);
}

void TvxFindReplace::showReplace(TvxEditor *editor)
{
    open(m_replace, editor);
}

bool TvxFindReplace::search(TvxSearchDialog *dialog, TvxEditor *editor, bool forward)
{
    if (!editor)
        return false;
    const QString text = dialog->findText();
    if (text.isEmpty()) {
        showFind(editor);
        return false;
    }
    if (editor->findText(text, forward, dialog->matchCase()))
        return true;
    MsgBox(QStringLiteral("検索文字列 ") + text + QStringLiteral(" は見つかりませんでした。"),
           VxMb::IconWarning);
    return false;
}

bool TvxFindReplace::findNext(TvxEditor *editor, bool forward)
{
    return search(m_last ? m_last.data() : m_find, editor, forward);
}

bool TvxFindReplace::replaceNext(TvxEditor *editor)
{
    if (!editor)
        return false;
    m_last = m_replace;
    const QString text = m_replace->findText();
    if (editor->replaceNext(text, m_replace->replaceText(), m_replace->matchCase()))
        return true;
    MsgBox(QStringLiteral("検索文字列") + text + QStringLiteral("は見つかりませんでした。"),
           VxMb::IconWarning);
    return false;
}

int TvxFindReplace::replaceAll(TvxEditor *editor)
{
    if (!editor)
        return 0;
    m_last = m_replace;
    const int count =
        editor->replaceAll(m_replace->findText(), m_replace->replaceText(), m_replace->matchCase());
    MsgBox(QString::number(count) + QStringLiteral("個の置換を行いました。"),
           VxMb::IconInformation);
    return count;
}
