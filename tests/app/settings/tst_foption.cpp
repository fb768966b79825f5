// The options dialog driven offscreen: controls by name, enabling rules, "OK" and
// "キャンセル", duplicate shortcuts, folder buttons and the font sample.
#include "settingssandbox.h"

#include "app/foption.h"
#include "core/secretstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Records what the dialog announces to the windows that apply settings themselves.
struct EventLog
{
    // Each connection uses the member context as receiver, so the lambdas that capture this run
    // only while this log exists. The two vectors keep one entry per emission, in emission order,
    // holding the signal's bool argument.
    EventLog()
    {
        SettingsEvents *e = SettingsEvents::instance();
        QObject::connect(e, &SettingsEvents::shortcutsApplied, &context, [this] { ++shortcuts; });
        QObject::connect(e, &SettingsEvents::browserOptionsApplied, &context,
                         [this](bool changed) { browsers.push_back(changed); });
        QObject::connect(e, &SettingsEvents::updateToCommitApplied, &context,
                         [this](bool on) { grids.push_back(on); });
    }
    QObject context; // its destruction disconnects
    // Number of shortcutsApplied emissions seen. Tests check it is exactly 1 after "OK" and 0
    // after cancel.
    int shortcuts = 0;
    // One entry per browserOptionsApplied emission. The entry holds the changed flag the dialog
    // passed.
    std::vector<bool> browsers;
    // One entry per updateToCommitApplied emission. The entry holds the new UpdateToCommit value.
    std::vector<bool> grids;
};

// Each test gets a fresh Settings built on the sandbox paths. The dialog's path chooser is
// replaced by a recorder, so no real file dialog opens offscreen. Each button press is logged in
// prompts, and the chosen path is whatever promptAnswer holds at that moment.
class OptionDialogTest : public testkit::SettingsSandbox
{
protected:
    // The sandbox SetUp must run first, because the Settings below is built from its paths. The
    // hook keeps the kind, caption and filter of each request and ignores the fourth argument. It
    // answers synchronously, so a test sets promptAnswer before clicking the button.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings = std::make_unique<Settings>(paths);
        TfrmOption::setPathPrompt([this](TfrmOption::PathKind kind, const QString &caption,
                                         const QString &filter, const QString &) {
            prompts.push_back({kind, caption, filter});
            return promptAnswer;
        });
    }
    // The hook is static and its lambda captures this fixture. It is reset before the sandbox is
    // torn down, so no later dialog calls into a destroyed fixture.
    void TearDown() override
    {
        TfrmOption::setPathPrompt({});
        SettingsSandbox::TearDown();
    }

    // Looks a control up by objectName anywhere below the dialog. EXPECT is used rather than
    // ASSERT because gtest's ASSERT macros only work in functions returning void. A failure is
    // reported with the control's name.
    template <class W> W *find(TfrmOption &dlg, const char *name)
    {
        W *w = dlg.findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Sends a single KeyPress with no matching release. sendEvent delivers it synchronously, so
    // the control has handled it before the caller's next line runs.
    static void press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &e);
    }

    // Every value as the record reports it, for "nothing changed" checks.
    static QVariantMap snapshot(const Settings &s)
    {
        QVariantMap m;
        for (const char *key : {"", "PRINTOPTION", "SHORTCUT", "TEXTOUT", "EDITOR"})
            for (const QString &name : names(key))
                m.insert(QLatin1String(key) + u'\\' + name, s.value(QLatin1String(key), name));
        return m;
    }
    // SHORTCUT names come from shortcutCatalog(), so the list grows with the catalogue. TEXTOUT
    // has a fixed list. The empty section gets the top-level list below.
    static QStringList names(const char *key)
    {
        if (QLatin1String(key) == QLatin1String("SHORTCUT")) {
            QStringList n;
            for (const ShortcutInfo &i : shortcutCatalog())
                n << QLatin1String(i.name);
            return n;
        }
        if (QLatin1String(key) == QLatin1String("TEXTOUT"))
            return {"OneScript",  "SubDir",    "Path",  "Schema",     "Index",   "Insert",
                    "InsertMode", "Pct",       "Trn",   "Tablespace", "Storage", "CacheLog",
                    "ViewCol",    "ViewForce", "Grant", "GrantMode",  "NullLine"};
        // Any other non-empty section, here PRINTOPTION and EDITOR, has no names, so it adds
        // nothing to a snapshot.
        if (*key)
            return {};
        return {"TreeSort",
                "UserFirst",
                "TreeData",
                "Progress",
                "RowSelect",
                "DelErr",
                "Find",
                "FindAuto",
                "OpenMode",
                "DisplayViewCol",
                "ShowDDL",
                "CloseDDL",
                "BackupData",
                "ShowStorage",
                "SaveBeforeSource",
                "SaveBeforeSrcDir",
                "SaveAfterSource",
                "SaveAfterSrcDir",
                "FontGridSize",
                "FontGrid",
                "GridShowMode",
                "GridColWidth",
                "DefaultWhere",
                "AutoQuote",
                "ShowNull",
                "PasteTitle",
                "PasteColumn",
                "PasteDialog",
                "ExcelDir",
                "ExcelForm",
                "ExcelTop",
                "ExcelLeft",
                "ExcelFormMatrix",
                "ExcelMatrixRow",
                "ExcelMatrixCol",
                "ExcelTitle",
                "ExcelMode",
                "ExcelRefresh",
                "ExcelDialog",
                "UpdateToCommit",
                "UpdateMode",
                "SQLBuf",
                "CrossLevel",
                "OutputBuf",
                "PlanTable",
                "PlanTableID",
                "UserLowerName",
                "DebugDialog",
                "DebugCompile",
                "AskTransaction",
                "DateFormat",
                "TimeFormat",
                "DefaultDateFormat",
                "TempDir",
                "TypeTable",
                "TypeConst"};
    }

    // One call of the path hook as the dialog made it, kept in call order in prompts.
    struct Prompt
    {
        TfrmOption::PathKind kind;
        QString caption;
        QString filter;
    };
    // Held by pointer so it can be built in SetUp, after the sandbox has set up paths.
    std::unique_ptr<Settings> settings;
    std::vector<Prompt> prompts;
    // What the hook returns. It starts empty, and the tests use an empty answer for a cancelled
    // chooser.
    QString promptAnswer;
};

} // namespace

// Checks the window title, that every named control exists, that there is one shortcut editor per
// catalogue entry, the tab titles and their order, the start tab, the column combo's size and last
// entry, and the font sample text.
TEST_F(OptionDialogTest, EveryControlCarriesItsName)
{
    TfrmOption dlg(*settings);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("オプション"));
    const char *const controls[] = {"rdoSort",
                                    "grpObjType",
                                    "chkUserFirst",
                                    "chkData",
                                    "chkProgress",
                                    "chkRowSelect",
                                    "chkDelErr",
                                    "chkFind",
                                    "chkFindAuto",
                                    "cmbOpenMode",
                                    "chkViewCol",
                                    "chkShowDDL",
                                    "chkCloseDDL",
                                    "chkBackupData",
                                    "chkStorage",
                                    "chkBeforeSource",
                                    "chkBeforeSrcDialog",
                                    "chkBeforeSrcRenum",
                                    "chkBeforeSrcHead",
                                    "txtBeforeSource",
                                    "chkAfterSource",
                                    "chkAfterSrcDialog",
                                    "chkAfterSrcRenum",
                                    "chkAfterSrcHead",
                                    "txtAfterSource",
                                    "txtGridFontSize",
                                    "lstGridFont",
                                    "rdoGridShowMode",
                                    "txtGridColWidth",
                                    "chkDefaultWhere",
                                    "chkAutoQuote",
                                    "chkShowNull",
                                    "chkPasteTitle",
                                    "rdoPasteColumn",
                                    "chkPasteDialog",
                                    "txtExcelDir",
                                    "txtFormSQL",
                                    "txtSQLTop",
                                    "cmbSQLLeft",
                                    "txtFormMatrix",
                                    "txtMatrixRow",
                                    "txtMatrixCol",
                                    "chkExcelTitle",
                                    "rdoExcel",
                                    "chkExcelRefresh",
                                    "chkExcelDialog",
                                    "chkUpdateToCommit",
                                    "chkUpdateMode",
                                    "txtSQLBuf",
                                    "txtCrossLevel",
                                    "txtOutputBuf",
                                    "txtPlanTable",
                                    "txtPlanTableID",
                                    "chkUseLowerName",
                                    "chkDebugDialog",
                                    "chkDebugCompile",
                                    "chkAskTransaction",
                                    "cmbDateFormat",
                                    "cmbTimeFormat",
                                    "cmbNLSDateFormat",
                                    "txtTempDir",
                                    "chkOneScript",
                                    "chkDir",
                                    "txtDir",
                                    "btnNameTable",
                                    "rdoOwner",
                                    "chkIndex",
                                    "chkInsert",
                                    "rdoInsert",
                                    "chkListPct",
                                    "chkListTrn",
                                    "chkListTBS",
                                    "chkListStorage",
                                    "chkListCacheLog",
                                    "chkListViewCol",
                                    "chkListViewForce",
                                    "chkGrant",
                                    "rdoGrant",
                                    "chkNullLine",
                                    "btnOK",
                                    "btnCancel",
                                    "btnHelp"};
    // Uses findChild directly as a plain QWidget lookup, so the type of each control does not
    // matter here.
    for (const char *name : controls)
        EXPECT_NE(dlg.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    // findChildren searches recursively, so this counts every tool button anywhere inside the
    // group: exactly 22.
    EXPECT_EQ(find<QWidget>(dlg, "grpObjType")->findChildren<QToolButton *>().size(), 22);
    // Editor names are "hk" plus the catalogue name. For example, GrepKey must exist as
    // "hkGrepKey".
    for (const ShortcutInfo &i : shortcutCatalog())
        EXPECT_NE(dlg.findChild<HotKeyEdit *>(QStringLiteral("hk") + QLatin1String(i.name)),
                  nullptr)
            << i.name;

    const QStringList tabs = {"オブジェクトリスト", "定義情報",  "キー操作", "SQL結果出力",
                              "スクリプト",         "EXCEL出力", "詳細設定"};
    // ASSERT, so that the loop below cannot index past the expected titles if the dialog has a
    // different number of pages.
    ASSERT_EQ(dlg.pages()->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(dlg.pages()->tabText(i), tabs[i]);
    EXPECT_EQ(dlg.pages()->currentIndex(), 0);
    // Entries are column letters from index 0 = "A". Index 27 is "AB", since 27/26−1 = 0 gives A
    // and 27%26 = 1 gives B. In the same way, 255 gives 255/26−1 = 8 → "I" and 255%26 = 21 → "V",
    // so the last of the 256 entries is "IV".
    EXPECT_EQ(find<QComboBox>(dlg, "cmbSQLLeft")->count(), 256);
    EXPECT_EQ(find<QComboBox>(dlg, "cmbSQLLeft")->itemText(255), QStringLiteral("IV"));
    // The sample mixes Latin and Japanese characters with a newline between them.
    EXPECT_EQ(find<QPlainTextEdit>(dlg, "memSample")->toPlainText(),
              QStringLiteral("ABCxzy\nあいう亜井宇"));
}

// Without a secret service the dialog says that the settings file holds the passwords.
TEST_F(OptionDialogTest, TheDialogSaysWherePasswordsRest)
{
    TfrmOption dlg(*settings);
    // Looks the label up by name only, so any QLabel subclass matches. Each check prints the full
    // text when it fails.
    auto *where = dlg.findChild<QLabel *>("lblSecretStore");
    ASSERT_NE(where, nullptr);
    EXPECT_TRUE(where->text().contains("設定ファイル")) << where->text().toStdString();
    EXPECT_TRUE(where->text().contains("読み出せます")) << where->text().toStdString();
}

// Every field is set before the dialog is built, because the tests only ever see values taken from
// the record at construction.
TEST_F(OptionDialogTest, ControlsShowTheRecord)
{
    settings->TreeSort = 1;
    settings->Find = false;
    // A stored start row of 0 is shown as "1". The record keeps the row minus one.
    settings->ExcelTop = 0;
    // 27 selects "AB" in the column combo, by the letter scheme checked in the previous test.
    settings->ExcelLeft = 27;
    // Only TypeView is turned off. TypeTable keeps its default, and its button shows checked.
    settings->TypeView = false;
    settings->TextOut.Schema = 3;
    // A shortcut stored as a key code is shown as text that round-trips through shortcutFromText.
    settings->Shortcut.GrepKey = shortcutFromText(QStringLiteral("Ctrl+G"));
    TfrmOption dlg(*settings);
    EXPECT_EQ(find<OptionRadioGroup>(dlg, "rdoSort")->itemIndex(), 1);
    EXPECT_FALSE(find<QCheckBox>(dlg, "chkFind")->isChecked());
    EXPECT_EQ(find<QLineEdit>(dlg, "txtSQLTop")->text(), QStringLiteral("1"));
    EXPECT_EQ(find<QComboBox>(dlg, "cmbSQLLeft")->currentText(), QStringLiteral("AB"));
    EXPECT_FALSE(find<QToolButton>(dlg, "btnTypeView")->isChecked());
    EXPECT_TRUE(find<QToolButton>(dlg, "btnTypeTable")->isChecked());
    EXPECT_EQ(find<OptionRadioGroup>(dlg, "rdoOwner")->itemIndex(), 3);
    EXPECT_EQ(find<HotKeyEdit>(dlg, "hkGrepKey")->text(), QStringLiteral("Ctrl+G"));
    // TempDir is left untouched, and the field then shows the sandbox's data folder.
    EXPECT_EQ(find<QLineEdit>(dlg, "txtTempDir")->text(), paths.dataDir);
}

// Each dependent control is enabled only while its check box is on, and follows it when the box
// changes after construction.
TEST_F(OptionDialogTest, DependentControlsFollowTheirCheckBoxes)
{
    // Set before construction, so chkDir starts checked and the one-script rule below can be seen
    // clearing it.
    settings->TextOut.SubDir = true;
    TfrmOption dlg(*settings);
    auto *find_ = find<QCheckBox>(dlg, "chkFind");
    auto *findAuto = find<QCheckBox>(dlg, "chkFindAuto");
    // Find defaults to on, so FindAuto starts enabled and is disabled as soon as Find is
    // unchecked.
    EXPECT_TRUE(findAuto->isEnabled());
    find_->setChecked(false);
    EXPECT_FALSE(findAuto->isEnabled());

    auto *before = find<QCheckBox>(dlg, "chkBeforeSource");
    // With the default unchecked box, all six before-save controls (check boxes, label, path field
    // and button) start disabled.
    EXPECT_FALSE(before->isChecked());
    for (const char *n : {"chkBeforeSrcDialog", "chkBeforeSrcRenum", "chkBeforeSrcHead",
                          "lblBeforeSource", "txtBeforeSource", "btnBeforeSource"})
        EXPECT_FALSE(find<QWidget>(dlg, n)->isEnabled()) << n;
    before->setChecked(true);
    for (const char *n : {"chkBeforeSrcDialog", "txtBeforeSource", "btnBeforeSource"})
        EXPECT_TRUE(find<QWidget>(dlg, n)->isEnabled()) << n;
    // The after-save group depends only on its own box, so checking the before-save box leaves it
    // disabled.
    EXPECT_FALSE(find<QWidget>(dlg, "txtAfterSource")->isEnabled());

    auto *subDir = find<QCheckBox>(dlg, "chkDir");
    EXPECT_TRUE(subDir->isChecked());
    // One script means a single output file, so the subfolder option is both cleared and disabled.
    // Unchecking it re-enables the box but the test does not check whether it is ticked again.
    find<QCheckBox>(dlg, "chkOneScript")->setChecked(true);
    EXPECT_FALSE(subDir->isChecked());
    EXPECT_FALSE(subDir->isEnabled());
    find<QCheckBox>(dlg, "chkOneScript")->setChecked(false);
    EXPECT_TRUE(subDir->isEnabled());

    // Both radio groups start disabled under the default settings and are enabled by their own
    // check boxes.
    EXPECT_FALSE(find<QWidget>(dlg, "rdoInsert")->isEnabled());
    find<QCheckBox>(dlg, "chkInsert")->setChecked(true);
    EXPECT_TRUE(find<QWidget>(dlg, "rdoInsert")->isEnabled());
    EXPECT_FALSE(find<QWidget>(dlg, "rdoGrant")->isEnabled());
    find<QCheckBox>(dlg, "chkGrant")->setChecked(true);
    EXPECT_TRUE(find<QWidget>(dlg, "rdoGrant")->isEnabled());
}

TEST_F(OptionDialogTest, OkCopiesChangesFromSeveralTabsIntoTheRecord)
{
    // Created before the dialog so that it catches every signal emitted while "OK" is handled.
    EventLog events;
    TfrmOption dlg(*settings);
    find<OptionRadioGroup>(dlg, "rdoSort")->button(1)->setChecked(true);
    find<QToolButton>(dlg, "btnTypeSeq")->setChecked(false);
    find<QCheckBox>(dlg, "chkShowDDL")->setChecked(true);
    find<QCheckBox>(dlg, "chkUpdateToCommit")->setChecked(false);
    // Leading and trailing spaces are trimmed and a slash is appended: "  /var/tmp/work " is
    // stored as "/var/tmp/work/".
    find<QLineEdit>(dlg, "txtTempDir")->setText(QStringLiteral("  /var/tmp/work "));
    // A folder that already ends in a slash is stored unchanged, with no second slash added.
    find<QLineEdit>(dlg, "txtExcelDir")->setText(QStringLiteral("/data/xls/"));
    // One script is off, so this path is a folder and gains a slash: "/scripts/".
    find<QLineEdit>(dlg, "txtDir")->setText(QStringLiteral("/scripts"));
    // Shown row "1" is stored as 0.
    find<QLineEdit>(dlg, "txtSQLTop")->setText(QStringLiteral("1"));
    find<QComboBox>(dlg, "cmbSQLLeft")->setCurrentIndex(2);
    // The time format is stored as typed and also yields a second, translated form, "hh24:mi". The
    // date format is pushed to the process-wide formats checked at the end.
    find<QComboBox>(dlg, "cmbTimeFormat")->setCurrentText(QStringLiteral("hh:mm"));
    find<QComboBox>(dlg, "cmbDateFormat")->setCurrentText(QStringLiteral("dd/MM/yyyy"));
    find<QLineEdit>(dlg, "txtSQLBuf")->setText(QStringLiteral("99"));
    // An empty plan table is stored as "PLAN_TABLE", not as an empty string.
    find<QLineEdit>(dlg, "txtPlanTable")->setText(QString()); // empty reads as the default
    // Ctrl+K replaces the grep shortcut. Backspace on the reload editor clears it, which is stored
    // as 0.
    press(find<HotKeyEdit>(dlg, "hkGrepKey"), Qt::Key_K, Qt::ControlModifier);
    press(find<HotKeyEdit>(dlg, "hkReloadKey"), Qt::Key_Backspace);
    // Owner button 0 is stored as TextOut.Schema 0.
    find<OptionRadioGroup>(dlg, "rdoOwner")->button(0)->setChecked(true);

    // The click runs the dialog's checks and, because none fail, accepts. That is why no message
    // is queued.
    find<QPushButton>(dlg, "btnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty());

    const Settings &s = *settings;
    EXPECT_EQ(s.TreeSort, 1);
    EXPECT_FALSE(s.TypeSeq);
    // Only the sequence button was unchecked, so the table type keeps its default, true.
    EXPECT_TRUE(s.TypeTable);
    EXPECT_TRUE(s.ShowDDL);
    EXPECT_FALSE(s.UpdateToCommit);
    EXPECT_EQ(s.TempDir, QStringLiteral("/var/tmp/work/"));
    EXPECT_EQ(s.ExcelDir, QStringLiteral("/data/xls/"));
    EXPECT_EQ(s.TextOut.Path, QStringLiteral("/scripts/"));
    EXPECT_EQ(s.ExcelTop, 0); // shown as 1
    EXPECT_EQ(s.ExcelLeft, 2);
    EXPECT_EQ(s.TimeFormat, QStringLiteral("hh:mm"));
    EXPECT_EQ(s.OracleTimeFormat, QStringLiteral("hh24:mi"));
    EXPECT_EQ(s.SQLBuf, 99);
    EXPECT_EQ(s.PlanTable, QStringLiteral("PLAN_TABLE"));
    EXPECT_EQ(s.Shortcut.GrepKey, shortcutFromText(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(s.Shortcut.ReloadKey, 0);
    EXPECT_EQ(s.TextOut.Schema, 0);

    // Each notification is emitted exactly once. browserOptionsApplied carries true because the
    // tree sort changed, and updateToCommitApplied carries the new value, false.
    EXPECT_EQ(events.shortcuts, 1);
    EXPECT_EQ(events.browsers, std::vector<bool>{true}); // the tree order changed
    EXPECT_EQ(events.grids, std::vector<bool>{false});
    EXPECT_EQ(processFormats().ShortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(processFormats().LongTimeFormat, QStringLiteral("hh:mm"));
}

TEST_F(OptionDialogTest, ExcelStartRowIsStoredMinusOne)
{
    // Each pair maps the shown start row to the stored value, which is one less: "1"→0, "5"→4,
    // "65536"→65535.
    for (const auto &[shown, stored] :
         {std::pair{"1", 0}, std::pair{"5", 4}, std::pair{"65536", 65535}}) {
        // A new dialog for every case. accept() is called directly instead of clicking "OK", and a
        // second dialog built on the same record must show the typed value again.
        TfrmOption dlg(*settings);
        find<QLineEdit>(dlg, "txtSQLTop")->setText(QLatin1String(shown));
        dlg.accept();
        EXPECT_EQ(settings->ExcelTop, stored) << shown;
        TfrmOption again(*settings);
        EXPECT_EQ(find<QLineEdit>(again, "txtSQLTop")->text(), QLatin1String(shown));
    }
}

TEST_F(OptionDialogTest, OneScriptPathIsAFileNotAFolder)
{
    // With one script on, the folder button asks for a file to save, with an SQL filter. The
    // answer is stored exactly as returned, without the slash that folder paths get.
    TfrmOption dlg(*settings);
    find<QCheckBox>(dlg, "chkOneScript")->setChecked(true);
    // Set before the click, because the hook returns it during the click.
    promptAnswer = QStringLiteral("/out/all.sql");
    find<QPushButton>(dlg, "btnDir")->click();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, TfrmOption::PathKind::SaveFile);
    EXPECT_EQ(prompts[0].filter, QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*.*)"));
    dlg.accept();
    EXPECT_EQ(settings->TextOut.Path, QStringLiteral("/out/all.sql"));
}

TEST_F(OptionDialogTest, CancelLeavesTheRecordUntouched)
{
    // Taken before the dialog exists. All edits below are made across several tabs, including a
    // shortcut key, so a cancel that wrote back any of them would make the snapshots differ.
    const QVariantMap before = snapshot(*settings);
    EventLog events;
    TfrmOption dlg(*settings);
    find<OptionRadioGroup>(dlg, "rdoSort")->button(1)->setChecked(true);
    find<QCheckBox>(dlg, "chkShowDDL")->setChecked(true);
    find<QCheckBox>(dlg, "chkOneScript")->setChecked(true);
    find<QLineEdit>(dlg, "txtTempDir")->setText(QStringLiteral("/elsewhere"));
    find<QLineEdit>(dlg, "txtSQLTop")->setText(QStringLiteral("9"));
    press(find<HotKeyEdit>(dlg, "hkUndoKey"), Qt::Key_F8);
    find<QPushButton>(dlg, "btnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(snapshot(*settings), before);
    // No browser or shortcut notification is emitted on cancel.
    EXPECT_TRUE(events.browsers.empty());
    EXPECT_EQ(events.shortcuts, 0);
}

TEST_F(OptionDialogTest, DuplicateShortcutKeepsTheDialogOpenOnTheKeyTab)
{
    TfrmOption dlg(*settings);
    // Shown, so that visibility and focus after a refused "OK" can be checked.
    dlg.show();
    // SQLKey comes before GrepKey: it is the first control of the pair.
    press(find<HotKeyEdit>(dlg, "hkSQLKey"), Qt::Key_G, Qt::ControlModifier);
    // SQLKey now holds Ctrl+G, the same key GrepKey holds by default. So "OK" gives one warning,
    // stays open, switches to the key page, focuses the first editor of the pair and writes
    // nothing. SQLKey keeps its default, Ctrl+S.
    find<QPushButton>(dlg, "btnOK")->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, QStringLiteral("ショートカットキーが重複しています。"));
    EXPECT_EQ(messages[0].second, SettingsMsgWarning);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pages()->currentWidget()->objectName(), QStringLiteral("tshKey"));
    EXPECT_EQ(dlg.focusWidget(), find<HotKeyEdit>(dlg, "hkSQLKey"));
    EXPECT_EQ(settings->Shortcut.SQLKey, shortcutFromText(QStringLiteral("Ctrl+S")));

    // Clearing one of the pair lets "OK" through.
    press(find<HotKeyEdit>(dlg, "hkGrepKey"), Qt::Key_Delete);
    // With GrepKey cleared by Delete there is no duplicate. The dialog closes and stores Ctrl+G
    // for SQLKey and 0 for GrepKey.
    find<QPushButton>(dlg, "btnOK")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(settings->Shortcut.SQLKey, shortcutFromText(QStringLiteral("Ctrl+G")));
    EXPECT_EQ(settings->Shortcut.GrepKey, 0);
}

// An empty number field blocks "OK". The warning names the field's label, the detail page becomes
// current, focus goes to the field and CrossLevel keeps its default, 3.
TEST_F(OptionDialogTest, EmptyNumberIsRefusedWithItsLabel)
{
    TfrmOption dlg(*settings);
    dlg.show();
    find<QLineEdit>(dlg, "txtCrossLevel")->setText(QString());
    find<QPushButton>(dlg, "btnOK")->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, QStringLiteral("クロスリファレンス最大階層を入力して下さい。"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pages()->currentWidget()->objectName(), QStringLiteral("tshDetail"));
    EXPECT_EQ(dlg.focusWidget(), find<QWidget>(dlg, "txtCrossLevel"));
    EXPECT_EQ(settings->CrossLevel, 3);

    find<QLineEdit>(dlg, "txtCrossLevel")->setText(QStringLiteral("5"));
    // Once the cross level is valid again, a start row of 0 is refused with its own message,
    // because a shown row must be at least 1.
    find<QLineEdit>(dlg, "txtSQLTop")->setText(QStringLiteral("0"));
    find<QPushButton>(dlg, "btnOK")->click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].first, QStringLiteral("開始行には1以上の値を入力して下さい。"));
    EXPECT_TRUE(dlg.isVisible());
}

// Each button calls the hook once, in click order. Folder answers get a trailing slash. File
// answers are copied as returned, and an empty answer leaves the field as it was.
TEST_F(OptionDialogTest, FolderButtonsAskWithTheirPromptsAndAddTheSlash)
{
    TfrmOption dlg(*settings);
    promptAnswer = QStringLiteral("/srv/work");
    find<QPushButton>(dlg, "btnTempDir")->click();
    promptAnswer = QStringLiteral("/srv/xls");
    find<QPushButton>(dlg, "btnExcelDir")->click();
    promptAnswer = QStringLiteral("/srv/form.xls");
    // The form chooser opens a file with an .xlsx filter, but the returned path is copied as is,
    // whatever its extension.
    find<QPushButton>(dlg, "btnFormSQL")->click();
    promptAnswer = QString(); // chooser cancelled
    // The empty answer leaves the field at the record's value.
    find<QPushButton>(dlg, "btnFormMatrix")->click();
    ASSERT_EQ(prompts.size(), 4u);
    EXPECT_EQ(prompts[0].caption, QStringLiteral("作業ファイル作成先を選択して下さい。"));
    EXPECT_EQ(prompts[1].caption, QStringLiteral("出力先を選択して下さい。"));
    EXPECT_EQ(prompts[2].kind, TfrmOption::PathKind::OpenFile);
    EXPECT_EQ(prompts[2].filter, QStringLiteral("Excelファイル(*.xlsx);;すべてのファイル(*.*)"));
    EXPECT_EQ(find<QLineEdit>(dlg, "txtTempDir")->text(), QStringLiteral("/srv/work/"));
    EXPECT_EQ(find<QLineEdit>(dlg, "txtExcelDir")->text(), QStringLiteral("/srv/xls/"));
    EXPECT_EQ(find<QLineEdit>(dlg, "txtFormSQL")->text(), QStringLiteral("/srv/form.xls"));
    EXPECT_EQ(find<QLineEdit>(dlg, "txtFormMatrix")->text(), settings->ExcelFormMatrix);
}

TEST_F(OptionDialogTest, FontSampleFollowsListAndSize)
{
    TfrmOption dlg(*settings);
    auto *sample = find<QPlainTextEdit>(dlg, "memSample");
    auto *fonts = find<QListWidget>(dlg, "lstGridFont");
    auto *size = find<QLineEdit>(dlg, "txtGridFontSize");
    // The stored "ＭＳ ゴシック" is not installed here: it is listed first and selected,
    // and the sample shows the fallback.
    ASSERT_NE(fonts->currentItem(), nullptr);
    EXPECT_EQ(fonts->currentRow(), 0);
    EXPECT_EQ(fonts->currentItem()->text(), QStringLiteral("ＭＳ ゴシック"));
    // The stored family is not installed, so the sample uses what resolveFontFamily maps it to, at
    // the default size 10.
    EXPECT_EQ(sample->font().family(), resolveFontFamily(settings->FontGrid));
    EXPECT_EQ(sample->font().pointSize(), 10);
    ASSERT_GT(fonts->count(), 1);
    // Selecting another row switches the sample to that family straight away.
    fonts->setCurrentRow(1);
    EXPECT_EQ(sample->font().family(), fonts->item(1)->text());

    // setText alone does not emit editingFinished in Qt, so the signal is emitted by hand to apply
    // the size.
    size->setText(QStringLiteral("14"));
    emit size->editingFinished();
    EXPECT_EQ(sample->font().pointSize(), 14);
    // An empty size falls back to 10 in the sample.
    size->setText(QString());
    emit size->editingFinished();
    EXPECT_EQ(sample->font().pointSize(), 10);

    // No editingFinished here. accept() still stores 12, so the stored size comes from the field's
    // text, not from the sample.
    size->setText(QStringLiteral("12"));
    dlg.accept();
    EXPECT_EQ(settings->FontGrid, fonts->item(1)->text());
    EXPECT_EQ(settings->FontGridSize, 12);
}

TEST_F(OptionDialogTest, UninstalledFontNameIsKeptOnOk)
{
    // Accepting without touching the list keeps the uninstalled name rather than storing the
    // fallback shown in the sample.
    TfrmOption dlg(*settings);
    dlg.accept();
    EXPECT_EQ(settings->FontGrid, QStringLiteral("ＭＳ ゴシック"));
}

// "OK" without touching anything rewrites nothing in the file: not the grid font (a
// list that takes the focus selects its first entry by itself), not a font that is not
// installed, not a folder written without its slash or a number the dialog would
// spell otherwise.
TEST_F(OptionDialogTest, OkWithoutChangesLeavesTheFileAsItWas)
{
    // At least three families are needed, because the cases use the second and the last installed
    // family as two distinct, installed fonts.
    const QStringList installed = QFontDatabase::families();
    ASSERT_GT(installed.size(), 2);
    // Each case pairs a font (uninstalled, made up, or installed) with a size (0 included), a temp
    // folder with or without its slash, and a plan table spelled differently from the default
    // form.
    const struct
    {
        QString font;
        int size;
        QString tempDir;
        QString planTable;
    } cases[] = {
        {QStringLiteral("ＭＳ ゴシック"), 10, QStringLiteral("/tmp/vx"),
         QStringLiteral("PLAN_TABLE")},
        {QStringLiteral("No Such Font 123"), 9, QStringLiteral("/var/tmp/"),
         QStringLiteral("scott.plan_table")},
        {installed.last(), 14, QStringLiteral("/srv/work"), QStringLiteral("MY_PLAN")},
        {installed.at(1), 0, QStringLiteral("/tmp/"), QStringLiteral(" plan_table ")},
    };
    // Raw bytes of the settings file, so the comparison catches any rewrite, not only changed
    // values.
    const auto fileText = [this] {
        QFile file(iniPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font.toStdString());
        // Each case starts from no file and a restarted store, so nothing carries over from the
        // previous case.
        QFile::remove(iniPath());
        restart();
        {
            // In its own scope so this Settings is gone before the restart that reloads the file.
            Settings stored(paths);
            stored.FontGrid = c.font;
            stored.FontGridSize = c.size;
            stored.TempDir = c.tempDir;
            stored.PlanTable = c.planTable;
            ASSERT_TRUE(stored.save());
        }
        restart();
        Settings loaded(paths);
        loaded.load();
        ASSERT_EQ(loaded.FontGrid, c.font);
        // Saving once right after loading puts into the baseline whatever loading itself adds, so
        // only the dialog's effect is compared.
        ASSERT_TRUE(loaded.save()); // what loading itself adds (the version)
        const QByteArray before = fileText();
        {
            TfrmOption dlg(loaded);
            dlg.show();
            // The user looks at every page, and the font list takes the focus.
            for (int i = 0; i < dlg.pages()->count(); ++i)
                dlg.pages()->setCurrentIndex(i);
            auto *fonts = find<QListWidget>(dlg, "lstGridFont");
            dlg.pages()->setCurrentWidget(dlg.pages()->findChild<QWidget *>("tshSQL"));
            // FocusIn is sent to both the viewport and the list, which is how a list first taking
            // focus gets to pick a current item. The stored font must stay current.
            QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(fonts->viewport(), &focus);
            QApplication::sendEvent(fonts, &focus);
            ASSERT_NE(fonts->currentItem(), nullptr);
            EXPECT_EQ(fonts->currentItem()->text(), c.font);
            find<QPushButton>(dlg, "btnOK")->click();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        }
        // The record must hold exactly what was stored: the same font, size 0 as 0, no slash
        // added, the plan table untouched.
        EXPECT_EQ(loaded.FontGrid, c.font);
        EXPECT_EQ(loaded.FontGridSize, c.size);
        EXPECT_EQ(loaded.TempDir, c.tempDir);
        EXPECT_EQ(loaded.PlanTable, c.planTable);
        ASSERT_TRUE(loaded.save());
        // Line by line, so that a failure names the values that changed.
        const QStringList was = QString::fromUtf8(before).split(u'\n');
        const QStringList now = QString::fromUtf8(fileText()).split(u'\n');
        for (const QString &line : now)
            EXPECT_TRUE(was.contains(line)) << "written: " << line.toStdString();
        EXPECT_EQ(now.size(), was.size());
    }
}
