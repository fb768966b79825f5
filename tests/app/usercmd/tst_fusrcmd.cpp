// The registration dialog driven as a user drives it, its questions answered by the
// dialog script; what it leaves in the command folder.
#include "app/foption.h"
#include "app/fusrcmd.h"
#include "core/settings.h"
#include "core/usercmdfile.h"
#include "core/usermenu.h"
#include "settingssandbox.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

class CommandDialog : public testkit::SettingsSandbox
{
protected:
    TvxDialogScript script;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        Settings::instance().setPaths(paths);
        QDir().mkpath(paths.dataDir);
    }
    QString folder() const { return userCommandFolder(); }
    bool exists(const QString &name) const
    {
        return QFile::exists(UserCommandFile::pathOf(folder(), name));
    }
    UserCommand read(const QString &name) const
    {
        UserCommand c;
        EXPECT_EQ(UserCommandFile::load(folder(), name, &c), UserCommandFile::Status::Ok)
            << name.toStdString();
        return c;
    }
    void write(const QString &name, const QString &sql, int seq)
    {
        UserCommand c;
        c.name = name;
        c.sql = sql;
        c.seq = seq;
        ASSERT_EQ(UserCommandFile::save(folder(), c), QString());
    }
    static QStringList listed(TfrmUserCommand &d)
    {
        QStringList out;
        for (int i = 0; i < d.commandList()->count(); ++i)
            out << d.commandList()->item(i)->text();
        return out;
    }
    static void enter(TfrmUserCommand &d, const QString &name, const QString &sql)
    {
        d.nameEdit()->setText(name);
        d.sqlEditor()->setText(sql);
    }
};

// With no command files the list starts empty, and Add is disabled while the name and SQL fields
// are empty.
TEST_F(CommandDialog, addSaveRevertAndDeleteWorkOnTheFiles)
{
    TfrmUserCommand d;
    EXPECT_TRUE(listed(d).isEmpty());
    EXPECT_FALSE(d.action("actAdd")->isEnabled());
    enter(d, "CNT", "SELECT COUNT(*) FROM &OWNER.&NAME");
    d.seqEdit()->setText("4");
    d.hotKey()->setShortcut(0x4047);
    d.errorCheck()->setChecked(true);
    EXPECT_FALSE(d.action("actSave")->isEnabled()); // nothing selected yet
    // Add writes the file from every field, not just name and SQL, so the checks below confirm
    // that sequence, shortcut and the error flag survive a round trip, that the new entry is
    // listed, and that the dialog is no longer modified.
    d.action("actAdd")->trigger();
    ASSERT_TRUE(exists("CNT"));
    const UserCommand saved = read("CNT");
    EXPECT_EQ(saved.sql, "SELECT COUNT(*) FROM &OWNER.&NAME");
    EXPECT_EQ(saved.seq, 4);
    EXPECT_EQ(saved.shortcut, 0x4047);
    EXPECT_TRUE(saved.ignoreErrors);
    EXPECT_EQ(listed(d), QStringList("CNT"));
    EXPECT_FALSE(d.isModified());

    // Changed and saved over the shown command.
    d.sqlEditor()->setText("SELECT 1 FROM DUAL");
    // Editing the SQL of the command being shown enables Save, which rewrites that same file in
    // place.
    EXPECT_TRUE(d.action("actSave")->isEnabled());
    d.action("actSave")->trigger();
    EXPECT_EQ(read("CNT").sql, "SELECT 1 FROM DUAL");

    // A new name: no save over the old one; adding makes a second file.
    d.nameEdit()->setText("CNT2");
    // Save is tied to the name of the selected command: once the name field differs, Save is
    // disabled so the old file is not overwritten under a new name, and Add makes a second file
    // and selects it.
    EXPECT_FALSE(d.action("actSave")->isEnabled());
    d.action("actAdd")->trigger();
    EXPECT_TRUE(exists("CNT"));
    EXPECT_TRUE(exists("CNT2"));
    EXPECT_EQ(d.commandList()->currentItem()->text(), "CNT2");

    // Revert asks, then shows the file again.
    d.sqlEditor()->setText("changed");
    // The answer must be queued before the trigger because the question is asked inside it.
    script.answer(VxMb::IdYes);
    d.action("actRefresh")->trigger();
    EXPECT_EQ(d.sqlEditor()->text(), "SELECT 1 FROM DUAL");
    EXPECT_FALSE(d.isModified());
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].text, "全ての変更を取り消しますか？");
    EXPECT_EQ(script.requests()[0].flags, VxMb::Question);

    // Delete asks with "No" as the default.
    script.clear();
    // No answer is queued here, so the script falls back to the box's default button, and CNT2
    // must still exist afterwards.
    d.action("actDelete")->trigger(); // the default answer: No
    EXPECT_TRUE(exists("CNT2"));
    script.answer(VxMb::IdYes);
    d.action("actDelete")->trigger();
    EXPECT_FALSE(exists("CNT2"));
    EXPECT_EQ(listed(d), QStringList("CNT"));
    // Once the selected entry is deleted, the remaining command becomes current and its fields are
    // loaded.
    EXPECT_EQ(d.nameEdit()->text(), "CNT");
    // Two requests are recorded, one from the unanswered delete and one from the answered delete,
    // and only the second is checked in detail.
    ASSERT_EQ(script.requests().size(), 2);
    EXPECT_EQ(script.requests()[1].text, "選択中のコマンドを削除しますか？");
    EXPECT_EQ(script.requests()[1].flags, VxMb::DestructiveQuestion);
}

TEST_F(CommandDialog, namesAndTextsThatCannotBeSavedAreRefusedOnTheName)
{
    // One existing command gives the duplicate-name row a name to collide with and the list check
    // a fixed expected content.
    write("CNT", "SELECT 1 FROM DUAL", 1);
    TfrmUserCommand d;
    // The dialog is shown so that focusWidget() reports where focus lands after each refusal.
    d.show();
    // Each row holds the name and SQL to enter, the expected message text and whether focus must
    // land on the name field. An empty message means only the warning icon is checked. The
    // blank-SQL row expects focus away from the name, and "cnt" is refused against the existing
    // CNT even though its case differs.
    const struct
    {
        const char *name, *sql, *message;
        bool focusOnName;
    } refused[] = {
        {"", "SELECT 1 FROM DUAL", "名前を入力して下さい。", true},
        {"  ", "SELECT 1 FROM DUAL", "名前を入力して下さい。", true},
        {"NEW", " \n ", "ＳＱＬ文を入力して下さい。", false},
        {"../X", "SELECT 1 FROM DUAL", "", true},
        {"A/B", "SELECT 1 FROM DUAL", "", true},
        {"cnt", "SELECT 1 FROM DUAL", "同名のコマンドが既に存在しています。", true},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        // Clearing the script before each row means the single request counted below belongs to
        // this row alone.
        script.clear();
        enter(d, QString::fromUtf8(r.name), QString::fromUtf8(r.sql));
        d.action("actAdd")->trigger();
        ASSERT_EQ(script.requests().size(), 1);
        if (*r.message)
            EXPECT_EQ(script.requests()[0].text, QString::fromUtf8(r.message));
        EXPECT_EQ(script.requests()[0].flags & VxMb::IconMask, VxMb::IconWarning);
        EXPECT_EQ(d.focusWidget() == d.nameEdit(), r.focusOnName);
        // A refused Add leaves the fields marked modified, so the user can correct them, and the
        // list still holds only CNT.
        EXPECT_TRUE(d.isModified());
        EXPECT_EQ(listed(d), QStringList("CNT"));
    }
    // Nothing was written beside or above the folder.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList("CNT.cmd"));
    // A name of "../X" would have landed one level up in the data directory, and "A/B" would have
    // needed a subfolder A.
    EXPECT_FALSE(QFile::exists(paths.dataDir + "X.cmd"));
    EXPECT_FALSE(QDir(folder() + "A").exists());
    d.hide();
}

TEST_F(CommandDialog, leavingAChangedCommandAsksFirst)
{
    write("ALPHA", "SELECT 'a' FROM DUAL", 1);
    write("BETA", "SELECT 'b' FROM DUAL", 2);
    TfrmUserCommand d;
    d.show();
    // Opening the dialog selects and loads the first listed command.
    ASSERT_EQ(listed(d), QStringList({"ALPHA", "BETA"}));
    EXPECT_EQ(d.nameEdit()->text(), "ALPHA");

    d.sqlEditor()->setText("SELECT 'a2' FROM DUAL");
    // Answering Cancel at the leave question undoes the row change, so the current row returns to
    // the first and the unsaved edit stays in the editor.
    script.answer(VxMb::IdCancel);
    d.commandList()->setCurrentRow(1);
    EXPECT_EQ(d.commandList()->currentRow(), 0);
    EXPECT_EQ(d.sqlEditor()->text(), "SELECT 'a2' FROM DUAL");
    EXPECT_EQ(script.requests().last().text, "情報が変更されています。登録しますか？");
    EXPECT_EQ(script.requests().last().flags, VxMb::QuestionCancel);

    // Answering Yes saves ALPHA with the edited text before BETA is loaded.
    script.answer(VxMb::IdYes);
    d.commandList()->setCurrentRow(1);
    EXPECT_EQ(read("ALPHA").sql, "SELECT 'a2' FROM DUAL");
    EXPECT_EQ(d.nameEdit()->text(), "BETA");

    d.sqlEditor()->setText("SELECT 'b2' FROM DUAL");
    // Answering No drops the BETA edit, so its file keeps the original text and ALPHA is loaded.
    script.answer(VxMb::IdNo);
    d.commandList()->setCurrentRow(0);
    EXPECT_EQ(read("BETA").sql, "SELECT 'b' FROM DUAL");
    EXPECT_EQ(d.nameEdit()->text(), "ALPHA");

    // Closing: Cancel stays, No closes without saving.
    d.sqlEditor()->setText("SELECT 'a3' FROM DUAL");
    script.answer(VxMb::IdCancel);
    // Exit asks the same question as changing rows. Cancel keeps the dialog visible, and No hides
    // it without saving, so the last read still shows the text saved earlier rather than the final
    // edit.
    d.action("actExit")->trigger();
    EXPECT_TRUE(d.isVisible());
    script.answer(VxMb::IdNo);
    d.action("actExit")->trigger();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(read("ALPHA").sql, "SELECT 'a2' FROM DUAL");
}

TEST_F(CommandDialog, damagedFilesSayWhyAndAFailedWriteKeepsTheFields)
{
    write("GOOD", "SELECT 1 FROM DUAL", 5);
    // BROKEN holds text that is not XML, and NEWER declares VUZED-VERSION 3, above the version 2
    // that saving writes.
    QFile broken(UserCommandFile::pathOf(folder(), "BROKEN"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not xml");
    broken.close();
    QFile newer(UserCommandFile::pathOf(folder(), "NEWER"));
    ASSERT_TRUE(newer.open(QIODevice::WriteOnly));
    newer.write("<VUZED VUZED-VERSION=\"3\"><USERCMD SEQ=\"1\" SQL=\"X\"/></VUZED>");
    newer.close();
    TfrmUserCommand d;
    // Damaged files still appear in the list by name.
    ASSERT_EQ(listed(d), QStringList({"BROKEN", "NEWER", "GOOD"}));
    // Only one message is shown on opening, because only the first entry, BROKEN, is loaded then.
    // NEWER reports its own problem only once it is selected.
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0], "指定されたファイルの形式を認識できません。\n\n" +
                                        UserCommandFile::pathOf(folder(), "BROKEN"));
    // The text is read from messages(), while the icon comes from the flags of the matching entry
    // in requests().
    EXPECT_EQ(script.requests()[0].flags & VxMb::IconMask, VxMb::IconError);
    d.commandList()->setCurrentRow(1);
    EXPECT_EQ(script.messages().value(1), "このバージョンのファイルには対応していません。\n\n" +
                                              UserCommandFile::pathOf(folder(), "NEWER"));
    d.commandList()->setCurrentRow(2);
    // Selecting GOOD loads its fields, with sequence 5 shown as the text "5".
    EXPECT_EQ(d.sqlEditor()->text(), "SELECT 1 FROM DUAL");
    EXPECT_EQ(d.seqEdit()->text(), "5");

    // The folder cannot be written (a file stands in its place).
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    QFile blocker(paths.dataDir + "USERCMD");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The script is cleared so that the failed save is the only request counted.
    script.clear();
    d.sqlEditor()->setText("SELECT 2 FROM DUAL");
    d.action("actSave")->trigger();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].flags & VxMb::IconMask, VxMb::IconError);
    // A failed write keeps the dialog modified and leaves the entered name and SQL in place, so
    // nothing typed is lost.
    EXPECT_TRUE(d.isModified());
    EXPECT_EQ(d.sqlEditor()->text(), "SELECT 2 FROM DUAL");
    EXPECT_EQ(d.nameEdit()->text(), "GOOD");
}

} // namespace
