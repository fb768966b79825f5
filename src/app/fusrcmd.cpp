/*
 * Lets the user list, edit, save, add, delete and revert the user-defined command files kept in
 * userCommandFolder(). The list widget mirrors m_entries. Picking a row goes through
 * selectionChanged, which first asks about unsaved edits via leaveModified, and then showCommand
 * loads that file into the fields. Every field's change signal lands in setModified, which
 * m_loading silences while showCommand fills the fields. updateActions derives the toolbar's
 * enabled states from m_shown, m_modified and whether the name field still equals m_shownName.
 * store validates and writes the fields, then rebuilds the list and reselects the command by name.
 */
#include "app/fusrcmd.h"

#include "app/foption.h"
#include "app/vxhost.h"
#include "app/winfactory.h"
#include "core/settings.h"
#include "core/usercmdfile.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// The list is read before the first command is shown. With an empty folder, showCommand(-1) leaves
// an empty form, so Delete stays disabled and Add becomes usable only once something is typed.
TfrmUserCommand::TfrmUserCommand(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserCommand"));
    setWindowTitle(QStringLiteral("ユーザー定義コマンド"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    setProperty("helpContext", kHelpContext);
    buildControls();
    listCommands();
    showCommand(m_entries.isEmpty() ? -1 : 0);
}

// The factory runs the dialog modally to completion on its own stack and returns nullptr, so the
// caller is handed no window to keep. Without a host instance the dialog has no parent.
void TfrmUserCommand::registerWindow()
{
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmUserCommand"), [](const TvxWindowRequest &) -> QWidget * {
            VxMainHost *host = VxMainHost::instance();
            TfrmUserCommand dialog(host ? host->hostWindow() : nullptr);
            dialog.exec();
            return nullptr;
        });
}

// Actions are found by the objectName given to them in buildControls. An unknown name yields
// nullptr, and the callers here pass only the five names set there.
QAction *TfrmUserCommand::action(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void TfrmUserCommand::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbCommand"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each hint is "tool tip|status text": section 0 becomes the tool tip and everything from
    // section 1 on becomes the status tip, so "保存|現在…" gives the tool tip "保存". The slot lambdas
    // drop the bool that save and add return.
    auto addAction = [this, bar](const char *name, const QString &caption, const QString &hint,
                                 auto slot) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
    };
    addAction("actSave", QStringLiteral("保存(&S)"),
              QStringLiteral("保存|現在の設定内容を選択中のコマンドに上書きします。"),
              [this] { save(); });
    addAction("actAdd", QStringLiteral("追加(&A)"),
              QStringLiteral("追加|現在の設定内容を新たに追加します。"), [this] { add(); });
    addAction("actDelete", QStringLiteral("削除(&D)"),
              QStringLiteral("削除|選択中のコマンドを削除します。"), [this] { remove(); });
    addAction("actRefresh", QStringLiteral("戻す(&R)"),
              QStringLiteral("戻す|表示中の情報を変更前の状態に戻します。"), [this] { revert(); });
    addAction("actExit", QStringLiteral("終了(&X)"), QStringLiteral("終了|画面を閉じます。"),
              [this] { reject(); });
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splCommand"));
    split->setChildrenCollapsible(false);
    layout->addWidget(split, 1);

    auto *top = new QWidget(split);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    m_lstCommand = new QListWidget(top);
    m_lstCommand->setObjectName(QStringLiteral("lstCommand"));
    row->addWidget(m_lstCommand, 1);

    auto *fields = new QWidget(top);
    auto *form = new QFormLayout(fields);
    m_txtName = new QLineEdit(fields);
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtName->setMinimumWidth(220);
    form->addRow(QStringLiteral("名　前"), m_txtName);
    m_hotCommand = new HotKeyEdit(fields);
    m_hotCommand->setObjectName(QStringLiteral("hotCommand"));
    form->addRow(QStringLiteral("ショートカット"), m_hotCommand);
    m_txtSeq = new QLineEdit(fields);
    m_txtSeq->setObjectName(QStringLiteral("txtSeq"));
    m_txtSeq->setValidator(new QIntValidator(m_txtSeq));
    form->addRow(QStringLiteral("コマンド番号"), m_txtSeq);
    m_chkDialog = new QCheckBox(QStringLiteral("実行時に確認画面を表示する"), fields);
    m_chkDialog->setObjectName(QStringLiteral("chkDialog"));
    m_chkError = new QCheckBox(QStringLiteral("エラーを無視する"), fields);
    m_chkError->setObjectName(QStringLiteral("chkError"));
    m_chkSQLWindow = new QCheckBox(QStringLiteral("SQL実行画面を使用する"), fields);
    m_chkSQLWindow->setObjectName(QStringLiteral("chkSQLWindow"));
    form->addRow(m_chkDialog);
    form->addRow(m_chkError);
    form->addRow(m_chkSQLWindow);
    row->addWidget(fields, 1);

    auto *help = new QWidget(top);
    help->setObjectName(QStringLiteral("pnlHelp"));
    auto *helpLayout = new QVBoxLayout(help);
    for (const char *caption :
         {"【 利用可能な置換変数 】", "&&0 または &&NAME  →オブジェクト名",
          "&&1 または &&OWNER →スキーマ名", "&&2 または &&TYPE  →オブジェクトタイプ",
          "&&3～ 　　        →その他の情報", "※数値はオブジェクトリスト中の詳細情報の連番です。"}) {
        // Captions write "&&" for a shown "&"; a plain label shows text as it is.
        QString text = QString::fromUtf8(caption);
        text.replace(QLatin1String("&&"), QLatin1String("&"));
        helpLayout->addWidget(new QLabel(text, help));
    }
    helpLayout->addStretch();
    row->addWidget(help);

    m_txtSQL = new TvxEditor(split);
    m_txtSQL->setObjectName(QStringLiteral("txtSQL"));
    if (VxMainHost *host = VxMainHost::instance())
        host->prepareEditor(m_txtSQL);
    // Index 1 of the splitter is the SQL editor, so extra height goes to it rather than to the row
    // holding the list, the fields and the help panel.
    split->setStretchFactor(1, 1);
    resize(760, 520);

    // currentRowChanged reaches selectionChanged only for the user's own changes, because fillList
    // and showCommand block the list's signals whenever they set the row themselves.
    connect(m_lstCommand, &QListWidget::currentRowChanged, this,
            &TfrmUserCommand::selectionChanged);
    // Names are upper case, as the server keeps plain names.
    connect(m_txtName, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // textEdited fires only for user edits, so this setText does not recurse. setText
            // moves the cursor to the end, which is why the saved position is put back.
            const int cursor = m_txtName->cursorPosition();
            m_txtName->setText(upper);
            m_txtName->setCursorPosition(cursor);
        }
    });
    // textChanged also fires on a programmatic setText, which is why setModified ignores signals
    // while m_loading is set. The cast gives the initializer list a single element type.
    for (QLineEdit *edit : {m_txtName, m_txtSeq, static_cast<QLineEdit *>(m_hotCommand)})
        connect(edit, &QLineEdit::textChanged, this, &TfrmUserCommand::setModified);
    for (QCheckBox *box : {m_chkDialog, m_chkError, m_chkSQLWindow})
        connect(box, &QCheckBox::toggled, this, &TfrmUserCommand::setModified);
    connect(m_txtSQL, &QsciScintilla::textChanged, this, &TfrmUserCommand::setModified);
}

void TfrmUserCommand::setModified()
{
    if (m_loading)
        return;
    m_modified = true;
    updateActions();
}

void TfrmUserCommand::updateActions()
{
    // Example: with command ABC shown and edited, Save, Add and Revert are enabled. If the field
    // is renamed to ABD, Save is disabled, so a renamed command can only be written as a new one
    // through Add. Delete needs only a shown row.
    const bool selected = m_shown >= 0;
    action("actSave")->setEnabled(selected && m_modified && m_txtName->text() == m_shownName);
    action("actAdd")->setEnabled(m_modified);
    action("actDelete")->setEnabled(selected);
    action("actRefresh")->setEnabled(m_modified);
}

void TfrmUserCommand::listCommands()
{
    // Replaces m_entries with the folder's current listing and rebuilds the list with no row
    // selected. fillList leaves m_shown at -1 until showCommand is called.
    m_entries = listUserCommands(userCommandFolder());
    fillList(QString());
}

void TfrmUserCommand::fillList(const QString &select)
{
    // Blocked so that clear and setCurrentRow do not reach selectionChanged, and its
    // unsaved-changes question, during a rebuild.
    const QSignalBlocker block(m_lstCommand);
    m_lstCommand->clear();
    int selectRow = -1;
    for (const UserMenuEntry &e : m_entries) {
        // If two entries share the name, the later row is selected. A name that matches nothing
        // leaves row -1 current.
        if (e.name == select)
            selectRow = m_lstCommand->count();
        m_lstCommand->addItem(e.name);
    }
    m_lstCommand->setCurrentRow(selectRow);
    m_shown = selectRow;
}

void TfrmUserCommand::showCommand(int row)
{
    // The fields are cleared first, so row -1, a row out of range or a failed load all end in an
    // empty form with m_shownName empty.
    m_loading = true;
    m_txtName->clear();
    m_txtSeq->clear();
    m_hotCommand->setShortcut(0);
    m_chkDialog->setChecked(false);
    m_chkError->setChecked(false);
    m_chkSQLWindow->setChecked(false);
    m_txtSQL->clear();
    m_shown = row;
    m_shownName.clear();
    {
        const QSignalBlocker block(m_lstCommand);
        m_lstCommand->setCurrentRow(row);
    }
    if (row >= 0 && row < m_entries.size()) {
        UserCommand c;
        const UserCommandFile::Status status =
            UserCommandFile::load(userCommandFolder(), m_entries[row].name, &c);
        if (status == UserCommandFile::Status::Ok) {
            m_txtName->setText(c.name);
            m_txtSeq->setText(QString::number(c.seq));
            m_hotCommand->setShortcut(quint16(c.shortcut));
            m_chkDialog->setChecked(c.dialog);
            m_chkError->setChecked(c.ignoreErrors);
            m_chkSQLWindow->setChecked(c.sqlWindow);
            m_txtSQL->setText(c.sql);
            m_shownName = c.name;
        } else {
            m_loading = false;
            // The file is named, so that it can be mended by hand.
            MsgBox(UserCommandFile::statusMessage(status) + QStringLiteral("\n\n") +
                       QDir::toNativeSeparators(
                           UserCommandFile::pathOf(userCommandFolder(), m_entries[row].name)),
                   VxMb::IconError);
            m_loading = true;
        }
    }
    // Whatever was loaded counts as unmodified. m_loading is cleared before updateActions so that
    // later edits are flagged again.
    m_modified = false;
    m_loading = false;
    updateActions();
}

bool TfrmUserCommand::store()
{
    // Only the emptiness check trims the name. nameProblem checks it and the file is written with
    // it exactly as typed.
    const QString name = m_txtName->text();
    if (name.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), VxMb::IconWarning);
        m_txtName->setFocus();
        return false;
    }
    if (const QString problem = UserCommandFile::nameProblem(name); !problem.isEmpty()) {
        MsgBox(problem, VxMb::IconWarning);
        m_txtName->setFocus();
        return false;
    }
    if (m_txtSQL->text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ＳＱＬ文を入力して下さい。"), VxMb::IconWarning);
        m_txtSQL->setFocus();
        return false;
    }
    UserCommand c;
    c.name = name;
    // An empty or non-numeric field gives toInt's 0. This includes a lone "-", which the validator
    // accepts while typing.
    c.seq = m_txtSeq->text().trimmed().toInt();
    c.shortcut = m_hotCommand->shortcut();
    c.dialog = m_chkDialog->isChecked();
    c.ignoreErrors = m_chkError->isChecked();
    c.sqlWindow = m_chkSQLWindow->isChecked();
    c.sql = m_txtSQL->text();
    // A non-empty string from save is its error text. In that case the entries and the list stay
    // as they were.
    if (const QString error = UserCommandFile::save(userCommandFolder(), c); !error.isEmpty()) {
        MsgBox(QStringLiteral("コマンドを保存できません。\n") + error, VxMb::IconError);
        return false;
    }
    // The entry is matched by exact name: saving ABC again replaces its row, while a new name
    // appends one.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&name](const UserMenuEntry &e) { return e.name == name; });
    if (it == m_entries.end())
        m_entries.append({name, c.shortcut, c.seq});
    else
        *it = {name, c.shortcut, c.seq};
    // After the entries are reordered, fillList selects the saved name wherever it moved and sets
    // m_shown to its new row.
    orderBySequence(m_entries);
    fillList(name);
    m_shownName = name;
    m_modified = false;
    updateActions();
    return true;
}

bool TfrmUserCommand::save()
{
    // The guard also applies to direct calls, such as from leaveModified, which bypass the
    // action's own disabled state.
    if (!action("actSave")->isEnabled())
        return false;
    return store();
}

bool TfrmUserCommand::add()
{
    if (!action("actAdd")->isEnabled())
        return false;
    const QString name = m_txtName->text();
    // The shown command's own name saves over it; any other name that differs only in
    // case would be a second file the menus could not tell apart.
    for (int row = 0; row < m_entries.size(); ++row) {
        const QString &other = m_entries[row].name;
        if ((row != m_shown || other != name) && other.compare(name, Qt::CaseInsensitive) == 0) {
            MsgBox(QStringLiteral("同名のコマンドが既に存在しています。"), VxMb::IconWarning);
            m_txtName->setFocus();
            return false;
        }
    }
    return store();
}

void TfrmUserCommand::remove()
{
    if (m_shown < 0 || m_shown >= m_entries.size())
        return;
    if (MsgBox(QStringLiteral("選択中のコマンドを削除しますか？"), VxMb::DestructiveQuestion) !=
        VxMb::IdYes)
        return;
    // Afterwards the folder is listed again, so the list reflects what is on disk. The first
    // remaining command is then shown, or an empty form when none remain.
    QFile::remove(UserCommandFile::pathOf(userCommandFolder(), m_entries[m_shown].name));
    listCommands();
    showCommand(m_entries.isEmpty() ? -1 : 0);
}

void TfrmUserCommand::revert()
{
    if (!m_modified)
        return;
    if (MsgBox(QStringLiteral("全ての変更を取り消しますか？"), VxMb::Question) != VxMb::IdYes)
        return;
    // Reloads the shown command from its file and drops the edits. With m_shown at -1 this only
    // empties the form.
    showCommand(m_shown);
}

bool TfrmUserCommand::leaveModified()
{
    if (!m_modified)
        return true;
    // Yes returns the write's result, so a failed validation or write keeps the user on the
    // current command. No discards the edits. Cancel, or closing the box, answers false.
    switch (
        MsgBox(QStringLiteral("情報が変更されています。登録しますか？"), VxMb::QuestionCancel)) {
    case VxMb::IdYes:
        // Over the shown command when the name is still its own, else as a new one.
        return m_shown >= 0 && m_txtName->text() == m_shownName ? store() : add();
    case VxMb::IdNo:
        return true;
    default:
        return false;
    }
}

void TfrmUserCommand::selectionChanged()
{
    // The wanted name is read before leaveModified, because a save there rebuilds and reorders the
    // list and changes the current item.
    const int previous = m_shown;
    const QString wanted =
        m_lstCommand->currentItem() ? m_lstCommand->currentItem()->text() : QString();
    if (!leaveModified()) {
        const QSignalBlocker block(m_lstCommand);
        // Puts the old row back with signals blocked, so the edits stay on screen and this slot is
        // not entered again.
        m_lstCommand->setCurrentRow(previous);
        return;
    }
    // A save orders the list again: the chosen command is found by its name.
    int row = -1;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == wanted)
            row = i;
    // A name that is no longer in the list gives row -1 and an empty form.
    showCommand(row);
}

void TfrmUserCommand::reject()
{
    // The close command, Escape and the title bar's close all end here.
    if (!leaveModified())
        return;
    QDialog::reject();
}
