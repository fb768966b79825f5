/*
 * A modal options dialog: it builds seven tab pages of controls, fills them from a Settings
 * object, checks them on OK and writes back only the values the user changed. Every control
 * carries an object name, and the load, store and enabling code finds it again by that name
 * through child<T>. The binding tables pair control names with Settings members, so
 * loadFromSettings and storeToSettings walk the same lists in opposite directions. The constructor
 * builds the pages, loads, then records what storing the unchanged controls would produce; accept
 * compares against that record, so a value the dialog merely round-trips is never written. Three
 * process-wide hooks (path prompt, help, name table) can be set beforehand through static setters.
 */
#include "app/foption.h"

#include "core/registry.h"
#include "core/secretstore.h"
#include "core/settings.h"
#include "core/vxtext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------
// OptionRadioGroup

OptionRadioGroup::OptionRadioGroup(const QString &title, const QStringList &items, QWidget *parent,
                                   Qt::Orientation orientation)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this))
{
    // The ternary's two operands must share one type, hence the cast of the vertical layout to
    // QBoxLayout.
    QBoxLayout *layout = orientation == Qt::Vertical
                             ? static_cast<QBoxLayout *>(new QVBoxLayout(this))
                             : new QHBoxLayout(this);
    // Each button's id in the group is its list index, so itemIndex and setItemIndex speak
    // directly in positions of the items list.
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        m_buttons << b;
        layout->addWidget(b);
    }
}

// QButtonGroup::checkedId gives -1 while no button is checked; storeToSettings reads -1 as "keep
// the stored value".
int OptionRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

// An index with a matching button id just checks that button; any other index (negative, or past
// the last item) falls through to clearing every button.
void OptionRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    // An out-of-range stored value selects nothing; "OK" then keeps the stored value.
    m_group->setExclusive(false);
    for (QRadioButton *b : m_buttons)
        b->setChecked(false);
    m_group->setExclusive(true);
}

// ---------------------------------------------------------------------------------------
// HotKeyEdit

HotKeyEdit::HotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    // Read-only, so typing never edits the text directly; keyPressEvent turns key presses into a
    // code and shows its text.
    setReadOnly(true);
    // Placeholder shown while no shortcut is assigned; setShortcut shows the same text whenever
    // the code converts to an empty string.
    setText(QStringLiteral("なし"));
}

// The code is the value the dialog stores; the text is only its display, and an empty conversion
// (for example code 0) shows the placeholder.
void HotKeyEdit::setShortcut(quint16 code)
{
    m_code = code;
    const QString text = shortcutToText(code);
    setText(text.isEmpty() ? QStringLiteral("なし") : text);
}

bool HotKeyEdit::event(QEvent *event)
{
    // Shortcuts of the window must not steal keys that the user is assigning.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key to this field as an ordinary key press
        // instead of firing a window action bound to it, so the combination can be recorded.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

// Order of checks: plain Tab/Backtab are left to the base handling, plain Backspace/Delete clear,
// a lone modifier key is ignored, and anything else is converted.
void HotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad modifier is dropped only for the plain-key tests below, so keypad Delete also
    // clears; shortcutFromKey still receives the unfiltered modifiers.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Only unmodified Tab and Backtab pass through; Ctrl+Tab and the like fall to shortcutFromKey
    // and can be recorded.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && mods == Qt::NoModifier) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Clearing stores code 0, which checkShortcuts skips, so any number of actions may stay
    // unassigned.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && mods == Qt::NoModifier) {
        setShortcut(0);
        return;
    }
    // A modifier pressed alone produces nothing; the code is recorded when the non-modifier key of
    // the combination arrives, e.g. holding Ctrl and then pressing K records one code for Ctrl+K.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return;
    default:
        break;
    }
    // A zero result means the key has no code, and the previous assignment stays as it was.
    if (const quint16 code = shortcutFromKey(key, event->modifiers()))
        setShortcut(code);
}

// ---------------------------------------------------------------------------------------
// Hooks

namespace {
// Function-local statics hold the hooks for every dialog of the run; an empty function means no
// hook is set.
TfrmOption::PathPrompt &pathPrompt()
{
    // The path prompt is read at each browse click, so setting it later still affects an open
    // dialog.
    static TfrmOption::PathPrompt prompt;
    return prompt;
}
std::function<void(int)> &helpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
std::function<void(QWidget *)> &nameTableHandler()
{
    static std::function<void(QWidget *)> handler;
    return handler;
}

// Finds by object name anywhere below the parent; the assertion stops debug builds on a misspelled
// name, while release builds get a null pointer.
template <class T> T *child(const QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    Q_ASSERT_X(w, "TfrmOption", name);
    return w;
}

// Pairs a checkbox's object name with a bool member of Settings; loadFromSettings and
// storeToSettings loop the same table, so a new checkbox needs one entry here plus a control built
// under that name.
struct CheckBinding
{
    const char *control;
    // Pointer to member, applied as s.*member to whichever Settings instance is being loaded or
    // stored.
    bool Settings::*member;
};

// Every name here must exist on some page when loading runs, or child<> finds nothing.
const CheckBinding kMainChecks[] = {
    {"chkUserFirst", &Settings::UserFirst},
    {"chkData", &Settings::TreeData},
    {"chkProgress", &Settings::Progress},
    {"chkRowSelect", &Settings::RowSelect},
    {"chkDelErr", &Settings::DelErr},
    {"chkFind", &Settings::Find},
    {"chkFindAuto", &Settings::FindAuto},
    {"chkViewCol", &Settings::DisplayViewCol},
    {"chkShowDDL", &Settings::ShowDDL},
    {"chkCloseDDL", &Settings::CloseDDL},
    {"chkBackupData", &Settings::BackupData},
    {"chkStorage", &Settings::ShowStorage},
    {"chkBeforeSource", &Settings::SaveBeforeSource},
    {"chkBeforeSrcDialog", &Settings::SaveBeforeSrcDialog},
    {"chkBeforeSrcRenum", &Settings::SaveBeforeSrcRenum},
    {"chkBeforeSrcHead", &Settings::SaveBeforeSrcHead},
    {"chkAfterSource", &Settings::SaveAfterSource},
    {"chkAfterSrcDialog", &Settings::SaveAfterSrcDialog},
    {"chkAfterSrcRenum", &Settings::SaveAfterSrcRenum},
    {"chkAfterSrcHead", &Settings::SaveAfterSrcHead},
    {"chkDefaultWhere", &Settings::DefaultWhere},
    {"chkAutoQuote", &Settings::AutoQuote},
    {"chkShowNull", &Settings::ShowNull},
    {"chkPasteTitle", &Settings::PasteTitle},
    {"chkPasteDialog", &Settings::PasteDialog},
    {"chkExcelTitle", &Settings::ExcelTitle},
    {"chkExcelRefresh", &Settings::ExcelRefresh},
    {"chkExcelDialog", &Settings::ExcelDialog},
    {"chkUpdateToCommit", &Settings::UpdateToCommit},
    {"chkUpdateMode", &Settings::UpdateMode},
    {"chkUseLowerName", &Settings::UserLowerName},
    {"chkDebugDialog", &Settings::DebugDialog},
    {"chkDebugCompile", &Settings::DebugCompile},
    {"chkAskTransaction", &Settings::AskTransaction},
};

// Same pairing for the bool members of the TextOut part of Settings.
struct TextOutCheck
{
    const char *control;
    bool TextOutSettings::*member;
};

// Names of the script page's checkboxes, read and written through s.TextOut.
const TextOutCheck kTextOutChecks[] = {
    {"chkOneScript", &TextOutSettings::OneScript},
    {"chkDir", &TextOutSettings::SubDir},
    {"chkIndex", &TextOutSettings::Index},
    {"chkInsert", &TextOutSettings::Insert},
    {"chkListPct", &TextOutSettings::Pct},
    {"chkListTrn", &TextOutSettings::Trn},
    {"chkListTBS", &TextOutSettings::Tablespace},
    {"chkListStorage", &TextOutSettings::Storage},
    {"chkListCacheLog", &TextOutSettings::CacheLog},
    {"chkListViewCol", &TextOutSettings::ViewCol},
    {"chkListViewForce", &TextOutSettings::ViewForce},
    {"chkGrant", &TextOutSettings::Grant},
    {"chkNullLine", &TextOutSettings::NullLine},
};

// Pairs a digit-only edit with an int member of Settings, shown with QString::number and read back
// with toInt.
struct NumberBinding
{
    const char *control;
    int Settings::*member;
};

// Excel's start row is shown 1-based and handled apart.
const NumberBinding kNumbers[] = {
    {"txtGridFontSize", &Settings::FontGridSize},
    {"txtGridColWidth", &Settings::GridColWidth},
    {"txtMatrixRow", &Settings::ExcelMatrixRow},
    {"txtMatrixCol", &Settings::ExcelMatrixCol},
    {"txtSQLBuf", &Settings::SQLBuf},
    {"txtCrossLevel", &Settings::CrossLevel},
    {"txtOutputBuf", &Settings::OutputBuf},
};

// Prompt shared by the folder browse buttons; the work-file folder button passes its own.
const QString kFolderPrompt = QStringLiteral("出力先を選択して下さい。");
// Filter for the single script file chosen when OneScript is checked.
const QString kSqlFilter = QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*.*)");
} // namespace

// Takes effect at the next browse click, since chooseFolder and chooseFile look the hook up each
// time.
void TfrmOption::setPathPrompt(PathPrompt prompt)
{
    pathPrompt() = std::move(prompt);
}

// The help button's enabled state is fixed at construction, so this must be called before the
// dialog is built for the button to be usable.
void TfrmOption::setHelpHandler(std::function<void(int)> handler)
{
    helpHandler() = std::move(handler);
}

// Like the help hook, read at construction for enabling and again at each click.
void TfrmOption::setNameTableHandler(std::function<void(QWidget *)> handler)
{
    nameTableHandler() = std::move(handler);
}

// Always works on the process-wide Settings instance; the return value is exec's Accepted or
// Rejected code.
int TfrmOption::execute(QWidget *parent)
{
    // The dialog lives on the stack for the duration of exec, so the snapshot and controls are
    // gone after it returns.
    TfrmOption dialog(Settings::instance(), parent);
    return dialog.exec();
}

// ---------------------------------------------------------------------------------------
// Construction

TfrmOption::TfrmOption(Settings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_pages(new QTabWidget(this))
{
    // Object names of the dialog and page control, in the same naming scheme the lookups use for
    // every control.
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    setModal(true);
    m_pages->setObjectName(QStringLiteral("pgcOption"));

    // Build order is tab order; all pages must exist before loadFromSettings, which looks every
    // control up by name.
    buildObjectPage();
    buildDefinitionPage();
    buildKeyPage();
    buildSqlPage();
    buildScriptPage();
    buildExcelPage();
    buildDetailPage();

    // Buttons get object names too, in the same scheme as the other controls.
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *help = buttons->addButton(QStringLiteral("ヘルプ"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    // Enabled only if a help handler was set before this dialog was built.
    help->setEnabled(bool(helpHandler()));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmOption::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmOption::reject);
    // The handler is checked again at click time, as the hook is global and may have been
    // replaced.
    connect(help, &QPushButton::clicked, this, [] {
        if (helpHandler())
            helpHandler()(kHelpContext);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);

    // Snapshot after loading: a copy of the settings overwritten with what the unchanged controls
    // would store. Values the dialog alters just by round-tripping (trimmed text, defaults for
    // empty fields, normalised folders) then equal the edited ones in accept and are not written;
    // e.g. an empty stored TempDir becomes the default folder in both and stays unwritten.
    loadFromSettings();
    m_untouched = std::make_unique<Settings>(m_settings);
    storeToSettings(*m_untouched);
    // Whatever page building left current, the dialog always opens on the first tab.
    m_pages->setCurrentIndex(0);
}

// Created with the dialog as parent; adding it to a layout reparents it to the page, and findChild
// still reaches it by name.
QCheckBox *TfrmOption::check(const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, this);
    c->setObjectName(QLatin1String(name));
    return c;
}

QLineEdit *TfrmOption::edit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Accepts digits only, up to maxDigits characters, so with 3 the largest entry is 999; an empty
// text still passes the validator and is caught by checkNumbers.
QLineEdit *TfrmOption::numberEdit(const char *name, int maxDigits)
{
    QLineEdit *e = edit(name);
    e->setMaxLength(maxDigits);
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setMaximumWidth(80);
    return e;
}

// Browse buttons carry a name for lookup; their action is connected by each page.
QPushButton *TfrmOption::browseButton(const char *name)
{
    auto *b = new QPushButton(QStringLiteral("..."), this);
    b->setObjectName(QLatin1String(name));
    b->setMaximumWidth(32);
    return b;
}

namespace {
// Page widgets get object names so checkNumbers can walk up to the page that holds a failing
// field.
QWidget *addPage(QTabWidget *pages, const char *name, const QString &title)
{
    auto *page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    pages->addTab(page, title);
    return page;
}

// Returns a layout without a parent; the caller adds it to a page layout, which takes ownership.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *h = new QHBoxLayout;
    for (QWidget *w : widgets)
        h->addWidget(w);
    return h;
}

// A buddy lets the label's mnemonic move focus to the control beside it.
QLabel *label(const QString &text, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}
} // namespace

// The object list page: tree order, the checkable type-flag buttons and the list-behaviour
// checkboxes.
void TfrmOption::buildObjectPage()
{
    QWidget *page = addPage(m_pages, "tshObject", QStringLiteral("オブジェクトリスト"));
    auto *layout = new QVBoxLayout(page);

    auto *sort = new OptionRadioGroup(QStringLiteral("ツリー順序"),
                                      {QStringLiteral("ユーザー → オブジェクトタイプ"),
                                       QStringLiteral("オブジェクトタイプ → ユーザー")},
                                      page, Qt::Horizontal);
    sort->setObjectName(QStringLiteral("rdoSort"));
    layout->addWidget(sort);

    auto *types = new QGroupBox(QStringLiteral("表示するオブジェクトタイプ"), page);
    types->setObjectName(QStringLiteral("grpObjType"));
    auto *grid = new QGridLayout(types);
    // Four buttons per grid row: flag i goes to row i/4, column i%4, so flag 6 lands at row 1,
    // column 2; m_typeButtons keeps flag order for load and store.
    for (int i = 0; i < Settings::kTypeFlagCount; ++i) {
        auto *b = new QToolButton(types);
        // Each button's name is built from the flag name, so names stay unique per flag.
        b->setObjectName(QStringLiteral("btn") + QLatin1String(Settings::typeFlagName(i)));
        b->setText(QString::fromUtf8(Settings::typeFlagCaption(i)));
        b->setToolTip(b->text());
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(b, i / 4, i % 4);
        m_typeButtons << b;
    }
    layout->addWidget(types);

    layout->addWidget(check("chkUserFirst", QStringLiteral("接続ユーザーを一番最初に表示する")));
    layout->addWidget(check("chkData", QStringLiteral("オブジェクト固有の詳細情報を表示する")));
    layout->addWidget(check("chkProgress", QStringLiteral("一覧表示中の途中経過を表示する")));
    layout->addWidget(
        check("chkRowSelect", QStringLiteral("オブジェクト選択時、行全体を反転する")));
    layout->addWidget(
        check("chkDelErr", QStringLiteral("オブジェクト一括削除時のエラーを無視する")));
    QCheckBox *find = check("chkFind", QStringLiteral("絞り込み検索機能を表示する"));
    layout->addWidget(find);
    QCheckBox *findAuto =
        check("chkFindAuto", QStringLiteral("総称検索を行う ( LIKE '%検索値%' )"));
    auto *indent = new QHBoxLayout;
    indent->addSpacing(20);
    indent->addWidget(findAuto);
    layout->addLayout(indent);
    layout->addStretch();
    // Toggling the find checkbox re-runs the whole enabling pass, which enables the generic-search
    // option only while it is checked.
    connect(find, &QCheckBox::toggled, this, &TfrmOption::updateEnabling);
}

void TfrmOption::buildDefinitionPage()
{
    QWidget *page = addPage(m_pages, "tshDefinition", QStringLiteral("定義情報"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(label(QStringLiteral("各種オブジェクト定義画面の、共通設定を入力します。")));

    auto *openMode = new QComboBox(page);
    openMode->setObjectName(QStringLiteral("cmbOpenMode"));
    openMode->addItems(
        {QStringLiteral("定義情報"), QStringLiteral("ソース情報"), QStringLiteral("データ")});
    auto *modeRow = row({label(QStringLiteral("初期表示タブ"), openMode), openMode});
    modeRow->addStretch();
    layout->addLayout(modeRow);

    layout->addWidget(check("chkViewCol", QStringLiteral("SQL文に項目名を出力する(VIEW)")));
    layout->addWidget(
        check("chkShowDDL", QStringLiteral("定義変更時に実行される DDL 文を表示する")));
    layout->addWidget(check(
        "chkCloseDDL",
        QStringLiteral("定義変更時にエラーが発生しなかった場合、自動で DDL 実行画面を閉じる")));
    layout->addWidget(
        check("chkBackupData", QStringLiteral("テーブル再作成時に、データ退避テーブルを作成する")));
    layout->addWidget(check("chkStorage", QStringLiteral("領域情報を表示する")));

    // The two source-saving groups differ only in their names.
    const auto sourceGroup = [&](bool before) {
        // Column 0 holds the after-change names, column 1 the before-change ones; rows are the
        // main checkbox, its three options, then label, folder edit and browse button.
        const char *const n[7][2] = {
            {"chkAfterSource", "chkBeforeSource"},     {"chkAfterSrcDialog", "chkBeforeSrcDialog"},
            {"chkAfterSrcRenum", "chkBeforeSrcRenum"}, {"chkAfterSrcHead", "chkBeforeSrcHead"},
            {"lblAfterSource", "lblBeforeSource"},     {"txtAfterSource", "txtBeforeSource"},
            {"btnAfterSource", "btnBeforeSource"},
        };
        // Selects the column of the name table for this group.
        const int k = before ? 1 : 0;
        auto *box = new QGroupBox(page);
        auto *v = new QVBoxLayout(box);
        // The main checkbox drives the enabling of the group's other controls through
        // updateEnabling.
        QCheckBox *main = check(n[0][k], before ? QStringLiteral("変更前のソースを保存する")
                                                : QStringLiteral("変更後のソースを保存する"));
        v->addWidget(main);
        auto *opts = row({check(n[1][k], QStringLiteral("ダイアログ表示")),
                          check(n[2][k], QStringLiteral("自動採番")),
                          check(n[3][k], QStringLiteral("修正履歴"))});
        // The leading spacing indents the options under the main checkbox.
        opts->insertSpacing(0, 20);
        opts->addStretch();
        v->addLayout(opts);
        QLineEdit *dir = edit(n[5][k]);
        QLabel *dirLabel = label(QStringLiteral("保存先"), dir);
        dirLabel->setObjectName(QLatin1String(n[4][k]));
        QPushButton *browse = browseButton(n[6][k]);
        auto *dirRow = row({dirLabel, dir, browse});
        dirRow->insertSpacing(0, 20);
        v->addLayout(dirRow);
        layout->addWidget(box);
        // Any toggle re-runs the full enabling pass for both groups.
        connect(main, &QCheckBox::toggled, this, &TfrmOption::updateEnabling);
        // Each group's browse button writes into its own folder edit, captured by value.
        connect(browse, &QPushButton::clicked, this,
                [this, dir] { chooseFolder(dir, kFolderPrompt); });
    };
    // Built in this order, the before-change group appears above the after-change one.
    sourceGroup(true);
    sourceGroup(false);
    layout->addStretch();
}

void TfrmOption::buildKeyPage()
{
    // Kept so checkShortcuts can bring this page to the front on a duplicate.
    m_keyPage = addPage(m_pages, "tshKey", QStringLiteral("キー操作"));
    auto *layout = new QHBoxLayout(m_keyPage);
    const std::pair<ShortcutGroup, QString> groups[] = {
        {ShortcutGroup::Editor, QStringLiteral("【 エディタ関係 】")},
        {ShortcutGroup::Window, QStringLiteral("【 ウィンドウ表示関係 】")},
        {ShortcutGroup::Object, QStringLiteral("【 オブジェクト操作関係 】")},
    };
    // One box per group; each scans the whole catalogue and takes only its own group's entries, so
    // a group without entries gets an empty box.
    for (const auto &[group, title] : groups) {
        auto *box = new QGroupBox(title, m_keyPage);
        auto *grid = new QGridLayout(box);
        int r = 0;
        for (const ShortcutInfo &info : shortcutCatalog()) {
            if (info.group != group)
                continue;
            auto *hk = new HotKeyEdit(box);
            // The control name comes from the catalogue entry, which the loop below relies on to
            // find it again.
            hk->setObjectName(QStringLiteral("hk") + QLatin1String(info.name));
            grid->addWidget(label(QString::fromUtf8(info.label), hk), r, 0);
            grid->addWidget(hk, r, 1);
            ++r;
        }
        // A stretch row after the last entry keeps the rows packed at the top.
        grid->setRowStretch(r, 1);
        layout->addWidget(box);
    }
    // Controls in catalogue order, whatever the grouping on screen.
    for (const ShortcutInfo &info : shortcutCatalog())
        m_hotKeys << findChild<HotKeyEdit *>(QStringLiteral("hk") + QLatin1String(info.name));
}

void TfrmOption::buildSqlPage()
{
    QWidget *page = addPage(m_pages, "tshSQL", QStringLiteral("SQL結果出力"));
    auto *layout = new QVBoxLayout(page);

    auto *fontBox = new QGroupBox(QStringLiteral("フォント"), page);
    auto *fontGrid = new QGridLayout(fontBox);
    auto *fonts = new QListWidget(fontBox);
    fonts->setObjectName(QStringLiteral("lstGridFont"));
    // Lists installed font families; a stored family not among them is added by loadFromSettings.
    fonts->addItems(QFontDatabase::families());
    QLineEdit *size = numberEdit("txtGridFontSize", 3);
    auto *sample = new QPlainTextEdit(fontBox);
    sample->setObjectName(QStringLiteral("memSample"));
    sample->setReadOnly(true);
    sample->setPlainText(QStringLiteral("ABCxzy\nあいう亜井宇"));
    fontGrid->addWidget(fonts, 0, 0, 3, 1);
    fontGrid->addWidget(label(QStringLiteral("サイズ"), size), 0, 1);
    fontGrid->addWidget(size, 0, 2);
    fontGrid->addWidget(sample, 1, 1, 2, 2);
    layout->addWidget(fontBox);
    // m_numbers collects each numeric field with its caption in page order; checkNumbers reports
    // the first invalid one in this order.
    m_numbers << std::pair{size, QStringLiteral("サイズ")};
    // The sample follows the selected family; an empty family (as a cleared list reports) is
    // ignored.
    connect(fonts, &QListWidget::currentTextChanged, this, [sample](const QString &family) {
        if (family.isEmpty())
            return;
        QFont f = sample->font();
        // resolveFontFamily maps the chosen name to the family actually used for display.
        f.setFamily(resolveFontFamily(family));
        sample->setFont(f);
    });
    // The size is applied when editing finishes, not at every keystroke.
    connect(size, &QLineEdit::editingFinished, this, &TfrmOption::applySampleSize);

    auto *showMode = new OptionRadioGroup(
        QStringLiteral("横方向出力時の表示方法"),
        {QStringLiteral("標準"), QStringLiteral("左寄せ"), QStringLiteral("右寄せ")}, page,
        Qt::Horizontal);
    // Named for lookup; its selected index is stored as GridShowMode.
    showMode->setObjectName(QStringLiteral("rdoGridShowMode"));
    layout->addWidget(showMode);
    QLineEdit *colWidth = numberEdit("txtGridColWidth", 4);
    auto *widthRow = row({label(QStringLiteral("横方向出力時の列幅"), colWidth), colWidth});
    widthRow->addStretch();
    layout->addLayout(widthRow);
    m_numbers << std::pair{colWidth, QStringLiteral("横方向出力時の列幅")};

    layout->addWidget(
        check("chkDefaultWhere", QStringLiteral("抽出条件・ソート順設定画面を予め開いておく")));
    layout->addWidget(check("chkAutoQuote", QStringLiteral("抽出条件の文字・数値を自動識別する")));
    layout->addWidget(check("chkShowNull", QStringLiteral("NULL値を表示する")));

    auto *clip = new QGroupBox(QStringLiteral("クリップボード"), page);
    auto *clipLayout = new QVBoxLayout(clip);
    clipLayout->addWidget(check("chkPasteTitle", QStringLiteral("項目タイトルを出力する")));
    // Built inside the clipboard box, so its parent is that box rather than the page.
    auto *pasteColumn = new OptionRadioGroup(QStringLiteral("項目区切り文字"),
                                             {QStringLiteral("タブ"), QStringLiteral("カンマ")},
                                             clip, Qt::Horizontal);
    pasteColumn->setObjectName(QStringLiteral("rdoPasteColumn"));
    clipLayout->addWidget(pasteColumn);
    clipLayout->addWidget(
        check("chkPasteDialog", QStringLiteral("出力時に確認ダイアログを表示する")));
    layout->addWidget(clip);
    layout->addStretch();
}

void TfrmOption::buildScriptPage()
{
    QWidget *page = addPage(m_pages, "tshScript", QStringLiteral("スクリプト"));
    auto *layout = new QVBoxLayout(page);

    // Turns the output path into a single file name and disables the subfolder option, both
    // through updateEnabling and storeToSettings.
    QCheckBox *oneScript =
        check("chkOneScript", QStringLiteral("同時に出力するスクリプトを一つにまとめる"));
    layout->addWidget(oneScript);
    layout->addWidget(check("chkDir", QStringLiteral("タイプに応じたサブフォルダを作成する")));
    QLineEdit *dir = edit("txtDir");
    QPushButton *browse = browseButton("btnDir");
    layout->addLayout(row({label(QStringLiteral("出力先"), dir), dir, browse}));
    auto *nameTable = new QPushButton(QStringLiteral("名前テーブル設定"), page);
    nameTable->setObjectName(QStringLiteral("btnNameTable"));
    // Enabled only if a name-table handler existed when the dialog was built.
    nameTable->setEnabled(bool(nameTableHandler()));
    auto *nameRow = row({nameTable});
    nameRow->addStretch();
    layout->addLayout(nameRow);
    connect(oneScript, &QCheckBox::toggled, this, &TfrmOption::updateEnabling);
    // The same field holds a file when OneScript is checked and a folder otherwise, matching how
    // storeToSettings reads it.
    connect(browse, &QPushButton::clicked, this, [this, dir, oneScript] {
        if (oneScript->isChecked())
            chooseFile(dir, kSqlFilter, true);
        else
            chooseFolder(dir, kFolderPrompt);
    });
    // The handler receives the dialog as parent widget; it is checked again at click time.
    connect(nameTable, &QPushButton::clicked, this, [this] {
        if (nameTableHandler())
            nameTableHandler()(this);
    });

    // Four choices in vertical layout; the stored value is the index of the chosen entry.
    auto *owner =
        new OptionRadioGroup(QStringLiteral("スキーマの出力"),
                             {QStringLiteral("常に出力する"),
                              QStringLiteral("ログインユーザーと違うスキーマの場合に出力する"),
                              QStringLiteral("オブジェクト所有者と違うスキーマの場合に出力する"),
                              QStringLiteral("出力しない")},
                             page);
    owner->setObjectName(QStringLiteral("rdoOwner"));
    layout->addWidget(owner);

    // Shared caption list for the insert and grant placement groups, whose indexes are stored
    // separately.
    const QStringList whereTo = {QStringLiteral("自身のスクリプトに追加"),
                                 QStringLiteral("別フォルダに出力"),
                                 QStringLiteral("別ファイルに出力")};
    layout->addWidget(
        check("chkIndex", QStringLiteral("テーブルスクリプトに従属インデックスも追加する")));
    QCheckBox *insert =
        check("chkInsert", QStringLiteral("テーブルスクリプト出力時、データも出力(INSERT文)"));
    layout->addWidget(insert);
    // Enabled only while the insert checkbox is checked.
    auto *insertMode = new OptionRadioGroup(QString(), whereTo, page, Qt::Horizontal);
    insertMode->setObjectName(QStringLiteral("rdoInsert"));
    layout->addWidget(insertMode);
    connect(insert, &QCheckBox::toggled, this, &TfrmOption::updateEnabling);

    auto *extent = new QGroupBox(QStringLiteral("エクステント情報の出力"), page);
    auto *extentRow = new QHBoxLayout(extent);
    extentRow->addWidget(check("chkListPct", QStringLiteral("PCTFREE/USED")));
    extentRow->addWidget(check("chkListTrn", QStringLiteral("INI/MAXTRANS")));
    extentRow->addWidget(check("chkListTBS", QStringLiteral("TABLESPACE")));
    extentRow->addWidget(check("chkListStorage", QStringLiteral("STORAGE")));
    extentRow->addWidget(check("chkListCacheLog", QStringLiteral("CACHE/LOG")));
    layout->addWidget(extent);

    layout->addWidget(
        check("chkListViewCol", QStringLiteral("ビューのスクリプト出力時、項目名を出力する")));
    layout->addWidget(
        check("chkListViewForce",
              QStringLiteral("ビューのスクリプト出力時、FORCE オプションを付加する")));
    QCheckBox *grant = check("chkGrant", QStringLiteral("オブジェクト権限を出力する"));
    layout->addWidget(grant);
    // Enabled only while the grant checkbox is checked.
    auto *grantMode = new OptionRadioGroup(QString(), whereTo, page, Qt::Horizontal);
    grantMode->setObjectName(QStringLiteral("rdoGrant"));
    layout->addWidget(grantMode);
    connect(grant, &QCheckBox::toggled, this, &TfrmOption::updateEnabling);
    layout->addWidget(check("chkNullLine", QStringLiteral("空白行を出力しない")));
    layout->addStretch();
}

void TfrmOption::buildExcelPage()
{
    QWidget *page = addPage(m_pages, "tshExcel", QStringLiteral("EXCEL出力"));
    auto *layout = new QVBoxLayout(page);

    // Default Excel output folder, normalised when stored and defaulted when empty.
    QLineEdit *dir = edit("txtExcelDir");
    QPushButton *dirButton = browseButton("btnExcelDir");
    layout->addLayout(row({label(QStringLiteral("デフォルトの出力先"), dir), dir, dirButton}));
    connect(dirButton, &QPushButton::clicked, this,
            [this, dir] { chooseFolder(dir, kFolderPrompt); });

    auto *forms = new QGroupBox(QStringLiteral("フォーム"), page);
    auto *grid = new QGridLayout(forms);
    QLineEdit *formSql = edit("txtFormSQL");
    QPushButton *formSqlButton = browseButton("btnFormSQL");
    grid->addWidget(label(QStringLiteral("ＳＱＬ結果"), formSql), 0, 0);
    grid->addWidget(formSql, 0, 1, 1, 4);
    grid->addWidget(formSqlButton, 0, 5);
    // Start row field, shown 1-based and converted to the 0-based ExcelTop when stored.
    QLineEdit *top = numberEdit("txtSQLTop", 5);
    auto *left = new QComboBox(forms);
    left->setObjectName(QStringLiteral("cmbSQLLeft"));
    // Column letters for the start column; the stored value is the list index.
    left->addItems(ExcelColumnLetters());
    left->setMaxVisibleItems(20);
    grid->addWidget(label(QStringLiteral("開始行"), top), 1, 1);
    grid->addWidget(top, 1, 2);
    grid->addWidget(label(QStringLiteral("桁"), left), 1, 3);
    grid->addWidget(left, 1, 4);
    // Listed in m_numbers so it is validated, with an extra lower bound of 1 in checkNumbers.
    m_numbers << std::pair{top, QStringLiteral("開始行")};

    QLineEdit *formMatrix = edit("txtFormMatrix");
    QPushButton *formMatrixButton = browseButton("btnFormMatrix");
    grid->addWidget(label(QStringLiteral("マトリックス表"), formMatrix), 2, 0);
    grid->addWidget(formMatrix, 2, 1, 1, 4);
    grid->addWidget(formMatrixButton, 2, 5);
    QLineEdit *matrixRow = numberEdit("txtMatrixRow", 5);
    QLineEdit *matrixCol = numberEdit("txtMatrixCol", 5);
    grid->addWidget(label(QStringLiteral("頁行数"), matrixRow), 3, 1);
    grid->addWidget(matrixRow, 3, 2);
    grid->addWidget(label(QStringLiteral("桁数"), matrixCol), 3, 3);
    grid->addWidget(matrixCol, 3, 4);
    // Both matrix fields are validated as numbers before OK is accepted.
    m_numbers << std::pair{matrixRow, QStringLiteral("頁行数")}
              << std::pair{matrixCol, QStringLiteral("桁数")};
    layout->addWidget(forms);
    // Form files are chosen with an open-file dialog and kept as entered, without normalisation.
    connect(formSqlButton, &QPushButton::clicked, this,
            [this, formSql] { chooseFile(formSql, ExcelFileFilter(), false); });
    connect(formMatrixButton, &QPushButton::clicked, this,
            [this, formMatrix] { chooseFile(formMatrix, ExcelFileFilter(), false); });

    layout->addWidget(check("chkExcelTitle", QStringLiteral("項目タイトルを出力する")));
    auto *mode = new OptionRadioGroup(QStringLiteral(" 出力方向 "),
                                      {QStringLiteral("縦方向"), QStringLiteral("横方向")}, page,
                                      Qt::Horizontal);
    mode->setObjectName(QStringLiteral("rdoExcel"));
    layout->addWidget(mode);
    layout->addWidget(
        check("chkExcelRefresh", QStringLiteral("最新のデータを読み直してから出力する")));
    layout->addWidget(check("chkExcelDialog", QStringLiteral("標準ダイアログを使用する")));
    layout->addWidget(
        check("chkUpdateToCommit", QStringLiteral("データ編集時に自動的に COMMIT する")));
    layout->addWidget(check("chkUpdateMode", QStringLiteral("初期状態をデータ編集可能にする")));
    layout->addStretch();
}

void TfrmOption::buildDetailPage()
{
    QWidget *page = addPage(m_pages, "tshDetail", QStringLiteral("詳細設定"));
    auto *layout = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    int r = 0;
    const auto addRow = [&](const QString &caption, QWidget *w) {
        grid->addWidget(label(caption, w), r, 0);
        grid->addWidget(w, r, 1);
        ++r;
    };
    // Name, maximum digits and caption for each numeric field of the page, e.g. up to 7 digits for
    // the output buffer.
    const std::tuple<const char *, int, QString> numbers[] = {
        {"txtSQLBuf", 3, QStringLiteral("ＳＱＬ履歴数")},
        {"txtCrossLevel", 3, QStringLiteral("クロスリファレンス最大階層")},
        {"txtOutputBuf", 7, QStringLiteral("DBMS_OUTPUT バッファ")},
    };
    // Each field is both placed in the grid and registered for validation.
    for (const auto &[name, digits, caption] : numbers) {
        QLineEdit *e = numberEdit(name, digits);
        addRow(caption, e);
        m_numbers << std::pair{e, caption};
    }
    // The execution-plan table name and statement id fall back to defaults when left empty.
    addRow(QStringLiteral("実行計画用テーブル名"), edit("txtPlanTable"));
    addRow(QStringLiteral("実行計画用ステートメントID"), edit("txtPlanTableID"));
    // A stretching third column keeps the edits from widening across the page.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    layout->addWidget(
        check("chkUseLowerName", QStringLiteral("英小文字のオブジェクト名を使用可能にする")));
    layout->addWidget(
        check("chkDebugDialog",
              QStringLiteral("デバッグ実行時に再コンパイルの確認ダイアログを表示する")));
    layout->addWidget(
        check("chkDebugCompile",
              QStringLiteral("デバッグ実行時に再コンパイルを行いデバッグ情報を生成する")));
    layout->addWidget(
        check("chkAskTransaction",
              QStringLiteral("ログオフ・終了時に未確定のトランザクションを確認する")));
    // Where stored passwords rest: the user should know when the file holds them.
    auto *secrets = label(SecretStore::whereText());
    secrets->setObjectName(QStringLiteral("lblSecretStore"));
    secrets->setWordWrap(true);
    layout->addWidget(secrets);

    auto *formats = new QGroupBox(QStringLiteral("書式"), page);
    auto *formGrid = new QGridLayout(formats);
    auto *date = new QComboBox(formats);
    date->setObjectName(QStringLiteral("cmbDateFormat"));
    // Editable, so a format outside the list can be typed; the text is stored, not the index.
    date->setEditable(true);
    date->addItems({QStringLiteral("yy/MM/dd"), QStringLiteral("yyyy/MM/dd"),
                    QStringLiteral("MM/dd/yy"), QStringLiteral("MM/dd/yyyy"),
                    QStringLiteral("dd/MM/yy"), QStringLiteral("dd/MM/yyyy")});
    auto *time = new QComboBox(formats);
    time->setObjectName(QStringLiteral("cmbTimeFormat"));
    time->setEditable(true);
    time->addItem(QStringLiteral("HH:mm:ss"));
    auto *nls = new QComboBox(formats);
    nls->setObjectName(QStringLiteral("cmbNLSDateFormat"));
    // Not editable; the chosen index is stored as DefaultDateFormat.
    nls->addItems({QStringLiteral("設定しない"),
                   QStringLiteral("前項で指定した日付と時刻両方の書式をセット"),
                   QStringLiteral("前項で指定した日付書式のみをセット")});
    formGrid->addWidget(label(QStringLiteral("日付"), date), 0, 0);
    formGrid->addWidget(date, 0, 1);
    formGrid->addWidget(label(QStringLiteral("時刻"), time), 1, 0);
    formGrid->addWidget(time, 1, 1);
    formGrid->addWidget(label(QStringLiteral("NLS_DATE_FORMAT 設定"), nls), 2, 0);
    formGrid->addWidget(nls, 2, 1);
    layout->addWidget(formats);

    QLineEdit *temp = edit("txtTempDir");
    QPushButton *tempButton = browseButton("btnTempDir");
    layout->addLayout(row({label(QStringLiteral("作業ファイル作成先"), temp), temp, tempButton}));
    // Uses its own prompt; the chosen folder is normalised like the others.
    connect(tempButton, &QPushButton::clicked, this, [this, temp] {
        chooseFolder(temp, QStringLiteral("作業ファイル作成先を選択して下さい。"));
    });
    layout->addStretch();
}

// ---------------------------------------------------------------------------------------
// Behaviour

void TfrmOption::updateEnabling()
{
    // Recomputes every dependent enabling at once; each trigger checkbox connects here, and
    // loadFromSettings calls it last.
    child<QCheckBox>(this, "chkFindAuto")
        ->setEnabled(child<QCheckBox>(this, "chkFind")->isChecked());
    // Builds names such as chkBeforeSource and txtAfterSource from the prefix; these lookups use
    // findChild directly and have no assertion.
    for (const char *prefix : {"Before", "After"}) {
        const QString p = QLatin1String(prefix);
        const bool on = findChild<QCheckBox *>(QStringLiteral("chk%1Source").arg(p))->isChecked();
        for (const QString &name :
             {QStringLiteral("chk%1SrcDialog"), QStringLiteral("chk%1SrcRenum"),
              QStringLiteral("chk%1SrcHead"), QStringLiteral("lbl%1Source"),
              QStringLiteral("txt%1Source"), QStringLiteral("btn%1Source")})
            findChild<QWidget *>(name.arg(p))->setEnabled(on);
    }
    // Checking OneScript also unchecks the subfolder option; unchecking OneScript re-enables it
    // but leaves it unchecked.
    QCheckBox *subDir = child<QCheckBox>(this, "chkDir");
    const bool oneScript = child<QCheckBox>(this, "chkOneScript")->isChecked();
    if (oneScript)
        subDir->setChecked(false);
    subDir->setEnabled(!oneScript);
    // Placement choices apply only when the matching output is switched on.
    child<QWidget>(this, "rdoInsert")->setEnabled(child<QCheckBox>(this, "chkInsert")->isChecked());
    child<QWidget>(this, "rdoGrant")->setEnabled(child<QCheckBox>(this, "chkGrant")->isChecked());
}

// An empty field keeps the loaded size; text that is not a positive number gives 10, so "0" shows
// 10 points and "" shows the stored size, e.g. 12.
void TfrmOption::applySampleSize()
{
    auto *sample = child<QPlainTextEdit>(this, "memSample");
    const QString text = child<QLineEdit>(this, "txtGridFontSize")->text().trimmed();
    int size = m_sampleSize;
    if (!text.isEmpty()) {
        bool ok = false;
        size = text.toInt(&ok);
        if (!ok || size <= 0)
            size = 10;
    }
    QFont f = sample->font();
    f.setPointSize(size);
    sample->setFont(f);
}

// A set path prompt replaces the standard folder dialog; an empty answer (cancel) leaves the field
// untouched.
void TfrmOption::chooseFolder(QLineEdit *edit, const QString &prompt)
{
    QString dir;
    if (pathPrompt())
        dir = pathPrompt()(PathKind::Folder, prompt, QString(), edit->text());
    else
        dir = QFileDialog::getExistingDirectory(this, prompt, edit->text());
    if (!dir.isEmpty())
        edit->setText(normalizeFolder(dir));
}

// The save flag picks save-file or open-file behaviour, both in the hook call and in the standard
// dialogs.
void TfrmOption::chooseFile(QLineEdit *edit, const QString &filter, bool save)
{
    QString file;
    const PathKind kind = save ? PathKind::SaveFile : PathKind::OpenFile;
    if (pathPrompt())
        file = pathPrompt()(kind, QString(), filter, edit->text());
    else if (save)
        file = QFileDialog::getSaveFileName(this, QString(), edit->text(), filter);
    else
        file = QFileDialog::getOpenFileName(this, QString(), edit->text(), filter);
    // Files are taken as returned, without normalisation; an empty result leaves the field.
    if (!file.isEmpty())
        edit->setText(file);
}

// Moves every value from m_settings into the controls; pages must already be built.
void TfrmOption::loadFromSettings()
{
    const Settings &s = m_settings;
    for (const CheckBinding &b : kMainChecks)
        child<QCheckBox>(this, b.control)->setChecked(s.*b.member);
    for (const TextOutCheck &b : kTextOutChecks)
        child<QCheckBox>(this, b.control)->setChecked(s.TextOut.*b.member);
    // m_typeButtons is in flag order, so index i is flag i.
    for (int i = 0; i < Settings::kTypeFlagCount; ++i)
        m_typeButtons[i]->setChecked(s.typeFlag(i));

    // A stored index with no matching button leaves the group with nothing checked, which storing
    // then treats as "keep".
    child<OptionRadioGroup>(this, "rdoSort")->setItemIndex(s.TreeSort);
    child<OptionRadioGroup>(this, "rdoGridShowMode")->setItemIndex(s.GridShowMode);
    child<OptionRadioGroup>(this, "rdoPasteColumn")->setItemIndex(s.PasteColumn);
    child<OptionRadioGroup>(this, "rdoExcel")->setItemIndex(s.ExcelMode);
    child<OptionRadioGroup>(this, "rdoOwner")->setItemIndex(s.TextOut.Schema);
    child<OptionRadioGroup>(this, "rdoInsert")->setItemIndex(s.TextOut.InsertMode);
    child<OptionRadioGroup>(this, "rdoGrant")->setItemIndex(s.TextOut.GrantMode);
    child<QComboBox>(this, "cmbOpenMode")->setCurrentIndex(s.OpenMode);
    child<QComboBox>(this, "cmbSQLLeft")->setCurrentIndex(s.ExcelLeft);
    child<QComboBox>(this, "cmbNLSDateFormat")->setCurrentIndex(s.DefaultDateFormat);
    child<QComboBox>(this, "cmbDateFormat")->setCurrentText(s.DateFormat);
    child<QComboBox>(this, "cmbTimeFormat")->setCurrentText(s.TimeFormat);

    // Numbers show as plain decimal text.
    for (const NumberBinding &b : kNumbers)
        child<QLineEdit>(this, b.control)->setText(QString::number(s.*b.member));
    // ExcelTop is 0-based in the settings and shown 1-based: a stored 0 shows as "1".
    child<QLineEdit>(this, "txtSQLTop")->setText(QString::number(s.ExcelTop + 1));

    child<QLineEdit>(this, "txtBeforeSource")->setText(s.SaveBeforeSrcDir);
    child<QLineEdit>(this, "txtAfterSource")->setText(s.SaveAfterSrcDir);
    child<QLineEdit>(this, "txtExcelDir")->setText(s.ExcelDir);
    child<QLineEdit>(this, "txtTempDir")->setText(s.TempDir);
    child<QLineEdit>(this, "txtDir")->setText(s.TextOut.Path);
    child<QLineEdit>(this, "txtFormSQL")->setText(s.ExcelForm);
    child<QLineEdit>(this, "txtFormMatrix")->setText(s.ExcelFormMatrix);
    child<QLineEdit>(this, "txtPlanTable")->setText(s.PlanTable);
    child<QLineEdit>(this, "txtPlanTableID")->setText(s.PlanTableID);

    const ShortcutSettings &keys = s.Shortcut;
    const std::vector<ShortcutInfo> &catalog = shortcutCatalog();
    // m_hotKeys was filled in catalogue order, so index i matches catalogue entry i.
    for (size_t i = 0; i < catalog.size(); ++i)
        m_hotKeys[int(i)]->setShortcut(keys.*catalog[i].member);

    // The stored font may not be installed: it keeps its name, shown first in the list
    // and selected, and the sample shows the fallback. A list without a selection would
    // select its first entry as soon as it takes the focus.
    m_sampleSize = s.FontGridSize > 0 ? s.FontGridSize : 10;
    auto *sample = child<QPlainTextEdit>(this, "memSample");
    QFont f(resolveFontFamily(s.FontGrid));
    f.setPointSize(m_sampleSize);
    sample->setFont(f);
    auto *fonts = child<QListWidget>(this, "lstGridFont");
    // MatchFixedString compares case-insensitively, so a stored name differing only in case still
    // finds its entry.
    QList<QListWidgetItem *> match = fonts->findItems(s.FontGrid, Qt::MatchFixedString);
    // An uninstalled stored font is inserted as item 0 and selected, so storing keeps its name.
    if (match.isEmpty() && !s.FontGrid.isEmpty()) {
        fonts->insertItem(0, s.FontGrid);
        match = {fonts->item(0)};
    }
    // With an empty stored name there is no match and nothing is selected; storing then leaves
    // FontGrid as it was.
    if (!match.isEmpty())
        fonts->setCurrentItem(match.first());

    // Runs last because it reads the checkbox states just loaded.
    updateEnabling();
}

// Compares every assigned code with every other one; the first duplicate in catalogue order is
// reported and focused, and unassigned entries (0) never clash.
bool TfrmOption::checkShortcuts()
{
    for (int i = 0; i < m_hotKeys.size(); ++i) {
        const quint16 code = m_hotKeys[i]->shortcut();
        if (code == 0)
            continue;
        for (int j = 0; j < m_hotKeys.size(); ++j) {
            if (j == i || m_hotKeys[j]->shortcut() != code)
                continue;
            settingsMessageBox(QStringLiteral("ショートカットキーが重複しています。"),
                               SettingsMsgWarning);
            // The duplicate may be on a hidden page, so the key page is brought to the front
            // before focusing.
            m_pages->setCurrentWidget(m_keyPage);
            m_hotKeys[i]->setFocus();
            return false;
        }
    }
    return true;
}

// Fields are checked in m_numbers order; the first failure shows a warning, brings its page
// forward, focuses it and stops.
bool TfrmOption::checkNumbers()
{
    for (const auto &[e, caption] : m_numbers) {
        bool ok = false;
        const int n = e->text().trimmed().toInt(&ok);
        QString problem;
        // toInt fails on empty text, so an empty numeric field asks for a value by its caption.
        if (!ok)
            problem = QStringLiteral("%1を入力して下さい。").arg(caption);
        else if (n < 1 && e->objectName() == QLatin1String("txtSQLTop"))
            problem = QStringLiteral("%1には1以上の値を入力して下さい。").arg(caption);
        if (problem.isEmpty())
            continue;
        settingsMessageBox(problem, SettingsMsgWarning);
        // Walks up from the field to the widget the tab control knows as a page, whatever layouts
        // or group boxes lie between.
        for (QWidget *w = e; w; w = w->parentWidget())
            if (m_pages->indexOf(w) >= 0) {
                m_pages->setCurrentWidget(w);
                break;
            }
        e->setFocus();
        return false;
    }
    return true;
}

// Writes every control's value into s; run on the snapshot in the constructor and on a copy in
// accept, never on m_settings directly.
void TfrmOption::storeToSettings(Settings &s) const
{
    // A fresh Settings from the same paths supplies the fallbacks for fields left empty.
    const Settings defaults(s.paths());
    for (const CheckBinding &b : kMainChecks)
        s.*b.member = child<QCheckBox>(this, b.control)->isChecked();
    for (const TextOutCheck &b : kTextOutChecks)
        s.TextOut.*b.member = child<QCheckBox>(this, b.control)->isChecked();
    for (int i = 0; i < Settings::kTypeFlagCount; ++i)
        s.setTypeFlag(i, m_typeButtons[i]->isChecked());

    // Nothing selected (a stored value out of range) keeps the stored value.
    const auto index = [](int chosen, int &target) {
        if (chosen >= 0)
            target = chosen;
    };
    index(child<OptionRadioGroup>(this, "rdoSort")->itemIndex(), s.TreeSort);
    index(child<OptionRadioGroup>(this, "rdoGridShowMode")->itemIndex(), s.GridShowMode);
    index(child<OptionRadioGroup>(this, "rdoPasteColumn")->itemIndex(), s.PasteColumn);
    index(child<OptionRadioGroup>(this, "rdoExcel")->itemIndex(), s.ExcelMode);
    index(child<OptionRadioGroup>(this, "rdoOwner")->itemIndex(), s.TextOut.Schema);
    index(child<OptionRadioGroup>(this, "rdoInsert")->itemIndex(), s.TextOut.InsertMode);
    index(child<OptionRadioGroup>(this, "rdoGrant")->itemIndex(), s.TextOut.GrantMode);
    index(child<QComboBox>(this, "cmbOpenMode")->currentIndex(), s.OpenMode);
    index(child<QComboBox>(this, "cmbSQLLeft")->currentIndex(), s.ExcelLeft);
    index(child<QComboBox>(this, "cmbNLSDateFormat")->currentIndex(), s.DefaultDateFormat);

    // Empty or invalid text reads as 0 here; on OK checkNumbers has already rejected such fields.
    for (const NumberBinding &b : kNumbers)
        s.*b.member = child<QLineEdit>(this, b.control)->text().trimmed().toInt();
    // Back to 0-based: "1" stores 0.
    s.ExcelTop = child<QLineEdit>(this, "txtSQLTop")->text().trimmed().toInt() - 1;

    // An empty text would read back as the default at the next start: take it now.
    const auto text = [](const QString &entered, const QString &fallback) {
        // Trimmed text, or the default when only blanks were entered.
        const QString t = entered.trimmed();
        return t.isEmpty() ? fallback : t;
    };
    // Folders are trimmed, defaulted when empty, then normalised, the same form chooseFolder
    // writes.
    const auto folder = [&](const char *control, const QString &fallback) {
        return normalizeFolder(text(child<QLineEdit>(this, control)->text(), fallback));
    };
    s.SaveBeforeSrcDir = folder("txtBeforeSource", defaults.SaveBeforeSrcDir);
    s.SaveAfterSrcDir = folder("txtAfterSource", defaults.SaveAfterSrcDir);
    s.ExcelDir = folder("txtExcelDir", defaults.ExcelDir);
    s.TempDir = folder("txtTempDir", defaults.TempDir);
    // With "OneScript" the field names the output file, not a folder.
    s.TextOut.Path = s.TextOut.OneScript
                         ? text(child<QLineEdit>(this, "txtDir")->text(), defaults.TextOut.Path)
                         : folder("txtDir", defaults.TextOut.Path);
    // The SQL form file may be empty, unlike the matrix form, which falls back to its default.
    s.ExcelForm = child<QLineEdit>(this, "txtFormSQL")->text().trimmed();
    s.ExcelFormMatrix =
        text(child<QLineEdit>(this, "txtFormMatrix")->text(), defaults.ExcelFormMatrix);
    s.PlanTable = text(child<QLineEdit>(this, "txtPlanTable")->text(), defaults.PlanTable);
    s.PlanTableID = text(child<QLineEdit>(this, "txtPlanTableID")->text(), defaults.PlanTableID);
    s.DateFormat =
        text(child<QComboBox>(this, "cmbDateFormat")->currentText(), defaults.DateFormat);
    s.TimeFormat =
        text(child<QComboBox>(this, "cmbTimeFormat")->currentText(), defaults.TimeFormat);
    // Derived from the time format just stored, so the two stay in step.
    s.OracleTimeFormat = oracleTimeFormat(s.TimeFormat);

    // Without a selected item the font name already in s is kept.
    if (QListWidgetItem *font = child<QListWidget>(this, "lstGridFont")->currentItem())
        s.FontGrid = font->text();

    const std::vector<ShortcutInfo> &catalog = shortcutCatalog();
    // Catalogue order again matches m_hotKeys, as in loading.
    for (size_t i = 0; i < catalog.size(); ++i)
        s.Shortcut.*catalog[i].member = m_hotKeys[int(i)]->shortcut();
}

// Any failed check keeps the dialog open with the offending control focused, and nothing is
// written.
void TfrmOption::accept()
{
    if (!checkShortcuts() || !checkNumbers())
        return;
    // Computed before writing, as m_settings.TreeSort changes below; an unselected group (-1)
    // never counts as a change.
    const bool treeOrderChanged =
        child<OptionRadioGroup>(this, "rdoSort")->itemIndex() >= 0 &&
        child<OptionRadioGroup>(this, "rdoSort")->itemIndex() != m_settings.TreeSort;
    // Only what the user changed: every other value stays exactly as stored.
    Settings edited = m_settings;
    // The copy starts from the current settings, so members no control covers keep their current
    // values.
    storeToSettings(edited);
    // Each named value is compared against the snapshot, not against m_settings: if nothing was
    // touched every pair is equal and nothing is written.
    for (const auto &[key, name] : m_settings.valueNames()) {
        const QVariant value = edited.value(key, name);
        if (value != m_untouched->value(key, name))
            m_settings.setValue(key, name, value);
    }

    // Signals go out after writing, so listeners reading Settings already see the new values.
    SettingsEvents *events = SettingsEvents::instance();
    emit events->shortcutsApplied();
    emit events->browserOptionsApplied(treeOrderChanged);
    emit events->updateToCommitApplied(m_settings.UpdateToCommit);
    // Process-wide formats are taken from the written settings, including the derived time format.
    applyProcessFormats(m_settings);
    // Closes with Accepted only after all changes are written and announced.
    QDialog::accept();
}
