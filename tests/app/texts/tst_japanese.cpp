// Every registered window and the program's dialogs, opened once offscreen: a visible
// text speaks Japanese unless it is a name the system shows as it is (an identifier,
// a number, an SQL keyword). Qt's own dialogs and buttons included: their Japanese
// comes from Qt's translations, loaded at start.
#include "app/findreplace.h"
#include "app/flogon.h"
#include "app/fmain.h"
#include "app/foption.h"
#include "app/vxerror.h"
#include "app/winfactory.h"
#include "browser/fobject.h"
#include "core/cmdline.h"
#include "core/sqllog.h"
#include "core/typecatalog.h"
#include "frames/fddlexec.h"
#include "frames/fddlpreview.h"
#include "frames/fnametbl.h"
#include "objects/objectwindows.h"
#include "plsql/fexecprc.h"
#include "settingssandbox.h"
#include "sql/sqlwindows.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxeditoropt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Texts the system shows as they are: names of controls, settings and server objects,
// SQL keywords and units, as the program's own texts spell them.
const QStringList kAsTheSystemShowsThem = {
    "Vexilo",                   // the program's name: the main window and message boxes
    "Owner",                    // the definition windows' name panel
    "Name",                     // the definition windows' name panel
    "NoMinValue",               // the sequence window
    "NoMaxValue",               // the sequence window
    "INSERT",                   // the trigger window's events
    "DELETE",                   // the trigger window's events
    "UPDATE",                   // the trigger window's events
    "DEBUG",                    // the procedure execution window
    "PCTFREE/USED",             // the options' storage clauses of script output
    "INI/MAXTRANS",             // the options' storage clauses of script output
    "TABLESPACE",               // the options' storage clauses of script output
    "STORAGE",                  // the options' storage clauses of script output
    "CACHE/LOG",                // the options' storage clauses of script output
    "TABLE - SCOTT.EMP @ DEMO", // a definition window's caption: type, owner.name @ server
    "OK",                       // the buttons of dialogs
    "Ver.",                     // the template window's version list
};

bool isJapanese(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x30FF) || // punctuation, hiragana, katakana
           (u >= 0x4E00 && u <= 0x9FFF) || // ideographs
           (u >= 0xFF01 && u <= 0xFF9F);   // full-width forms, half-width katakana
}

// A number, a colour value or signs alone need no words.
bool isNumberOrSign(const QString &text)
{
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-F]{6}$"));
    if (colour.match(text).hasMatch())
        return true;
    for (const QChar c : text)
        if (c.isLetter())
            return false;
    return true;
}

QString shownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text.trimmed();
}

struct Finding
{
    QString where;
    QString text;
};

// The visible texts of a window that are neither Japanese nor allowed.
void checkTexts(QWidget *window, const QString &where, QList<Finding> &out)
{
    const auto check = [&](const QString &raw, const QObject *from) {
        const QString text = shownText(raw);
        if (text.isEmpty() || isNumberOrSign(text))
            return;
        for (const QChar c : text)
            if (isJapanese(c))
                return;
        if (kAsTheSystemShowsThem.contains(text))
            return;
        out.append({where + u'/' + from->objectName() + u'(' +
                        QString::fromLatin1(from->metaObject()->className()) + u')',
                    text});
    };
    const auto visible = [window](QWidget *w) { return w == window || w->isVisibleTo(window); };
    check(window->windowTitle(), window);
    for (QLabel *label : window->findChildren<QLabel *>())
        if (visible(label) && label->textFormat() != Qt::RichText)
            check(label->text(), label);
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (visible(button))
            check(button->text(), button);
    for (QGroupBox *box : window->findChildren<QGroupBox *>())
        if (visible(box))
            check(box->title(), box);
    for (QTabBar *tabs : window->findChildren<QTabBar *>())
        if (visible(tabs))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    check(tabs->tabText(i), tabs);
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        if (visible(bar))
            for (QAction *top : bar->actions()) {
                if (!top->isVisible())
                    continue;
                check(top->text(), top);
                if (QMenu *menu = top->menu())
                    for (QAction *item : menu->actions())
                        if (item->isVisible() && !item->isSeparator())
                            check(item->text(), item);
            }
}

QString report(const QList<Finding> &findings)
{
    QStringList lines;
    for (const Finding &f : findings)
        lines << f.where + QStringLiteral(": \"") + f.text + u'"';
    return lines.join(u'\n');
}

class JapaneseTextsTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    QTemporaryDir files;
    std::unique_ptr<TfrmMain> main;
    QList<Finding> findings;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        ASSERT_TRUE(TvxApplication::installQtTranslations());
        // As the program names itself (message boxes take it as their title).
        QApplication::setApplicationDisplayName(QStringLiteral("Vexilo"));
        settings().ShowDDL = false;
        registerSqlWindows();
        registerObjectWindows();
        registerPlsqlWindows();
        TfrmNameTable::registerOpeners();
        SqlLog::program().setFolder(files.filePath("log"));
        SqlLog::program().load();
        main = std::make_unique<TfrmMain>();
        main->setLogonHook([this](const MainLogonRequest &r) {
            if (r.automatic)
                BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        QApplication::processEvents();
        main->startLogon(TCommandLine::parse({"/U=scott/tiger@demo"}));
        ASSERT_NE(main->currentConnection(), nullptr);
        main->currentConnection()->services()->ExecStatement(
            "CREATE PROCEDURE VX_SHOW (N IN NUMBER) IS BEGIN NULL; END;");
    }
    void TearDown() override
    {
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        main.reset();
        for (const QString &kind : TvxWindowFactories::instance().kinds())
            TvxWindowFactories::instance().unregisterFactory(kind);
        SettingsSandbox::TearDown();
    }
    // Shows a window or dialog without its event loop, checks it, closes it.
    void walk(QWidget *window, const QString &where)
    {
        ASSERT_NE(window, nullptr) << where.toStdString();
        window->show();
        QApplication::processEvents();
        checkTexts(window, where, findings);
    }
    // A modal dialog the call opens, checked while it is up and then closed.
    void walkModal(const QString &where, const std::function<void()> &opens)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            seen = true;
            checkTexts(modal, where, findings);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll.start();
        opens();
        EXPECT_TRUE(seen) << where.toStdString();
    }
};

TEST_F(JapaneseTextsTest, EveryWindowAndDialogSpeaksJapanese)
{
    VxBrowserView *connection = main->currentConnection();
    QWidget *browser = connection->connectionWindow();
    ASSERT_NE(browser, nullptr);
    checkTexts(main.get(), "TfrmMain", findings);
    checkTexts(browser, "TfrmObject", findings);

    // Every registered window kind, with the object it shows.
    const struct
    {
        const char *kind;
        int typeCode;
        const char *name;
    } windows[] = {
        {"TfrmTable", VxType::Table, "EMP"},
        {"TfrmIndex", VxType::Index, ""},
        {"TfrmConst", VxType::Constraint, ""},
        {"TfrmTrigger", VxType::Trigger, ""},
        {"TfrmView", VxType::View, ""},
        {"TfrmSource", VxType::Procedure, ""},
        {"TfrmSeq", VxType::Sequence, ""},
        {"TfrmSynonym", VxType::Synonym, ""},
        {"TfrmExecProc", VxType::Procedure, "VX_SHOW"},
        {"TfrmSQL", VxType::Unknown, ""},
        {"TfrmSQLLog", VxType::Unknown, ""},
        {"TfrmExecScript", VxType::Unknown, ""},
        {"TfrmField", VxType::Unknown, "EMP"},
        {"TfrmTemplate", VxType::Unknown, ""},
    };
    // A template version for the template window to show.
    {
        QFile version(files.filePath("9i.tpl"));
        ASSERT_TRUE(version.open(QIODevice::WriteOnly));
        version.write("%%%問い合わせ\n【 SELECT 文 】\nSELECT ［列］ FROM ［表］;\n");
        paths.programDir = files.path() + u'/';
        settings().setPaths(paths);
    }
    QStringList walked;
    // Questions and errors of the windows are answered (and recorded) meanwhile.
    auto answers = std::make_unique<TvxDialogScript>();
    for (const auto &w : windows) {
        SCOPED_TRACE(w.kind);
        TvxWindowRequest request;
        request.owner = browser;
        request.connection = connection;
        request.typeCode = w.typeCode;
        request.objectOwner = QStringLiteral("SCOTT");
        request.objectName = QString::fromLatin1(w.name);
        QPointer<QWidget> window;
        RunReported([&] {
            window = TvxWindowFactories::instance().create(QLatin1String(w.kind), request);
        });
        walk(window, QLatin1String(w.kind));
        walked << QLatin1String(w.kind);
        if (window)
            window->close();
        QApplication::processEvents();
    }
    for (const QString &kind : TvxWindowFactories::instance().kinds())
        EXPECT_TRUE(walked.contains(kind)) << "not walked: " << kind.toStdString();
    EXPECT_TRUE(answers->requests().isEmpty()) << answers->messages().join(u'\n').toStdString();
    answers.reset();

    // The program's dialogs.
    {
        TfrmOption options(settings());
        walk(&options, "TfrmOption");
        for (int i = 0; i < options.pages()->count(); ++i) {
            options.pages()->setCurrentIndex(i);
            checkTexts(&options, "TfrmOption", findings);
        }
    }
    for (const bool replace : {false, true}) {
        TvxSearchDialog search(replace);
        walk(&search, "TvxSearchDialog");
    }
    {
        TvxEditorOptionsDialog editor;
        walk(&editor, "TvxEditorOptionsDialog");
    }
    {
        TfrmLogon logon({QStringLiteral("DEMO")});
        walk(&logon, "TfrmLogon");
    }
    {
        TfrmDDLPreview preview(QStringLiteral("SCOTT"), QStringLiteral("EMP"));
        preview.setScript({"SELECT 1 FROM DUAL", "/"});
        walk(&preview, "TfrmDDLPreview");
    }
    // Qt's own: message boxes with every set of buttons, the file dialog.
    for (const int buttons : {VxMb::Ok, VxMb::OkCancel, VxMb::YesNo, VxMb::YesNoCancel,
                              VxMb::RetryCancel, VxMb::AbortRetryIgnore}) {
        walkModal(QStringLiteral("MsgBox %1").arg(buttons),
                  [&] { MsgBox(QStringLiteral("確認"), buttons | VxMb::IconQuestion); });
    }
    walkModal("QFileDialog", [&] {
        QFileDialog::getOpenFileName(main.get(), QStringLiteral("開く"), files.path(), QString(),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    });

    EXPECT_TRUE(findings.isEmpty()) << report(findings).toStdString();
}

// A label with a mnemonic shows it as one only with a buddy; without one the "&" is
// drawn as it is ("検索する文字列(&N):").
TEST_F(JapaneseTextsTest, LabelsWithAMnemonicHaveABuddy)
{
    QList<QWidget *> windows;
    for (const bool replace : {false, true})
        windows << new TvxSearchDialog(replace, main.get());
    windows << new TfrmOption(settings(), main.get());
    windows << new TvxEditorOptionsDialog(main.get());
    windows << new TfrmLogon({QStringLiteral("DEMO")}, main.get());
    QStringList missing;
    for (QWidget *w : windows) {
        for (QLabel *label : w->findChildren<QLabel *>()) {
            const QString text = label->text();
            QString bare = text;
            bare.remove(QStringLiteral("&&"));
            const bool mnemonic = bare.contains(u'&') && label->textFormat() != Qt::RichText;
            if (mnemonic && !label->buddy())
                missing << QString::fromLatin1(w->metaObject()->className()) + u':' + text;
        }
        delete w;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

} // namespace
