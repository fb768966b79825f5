// The sequence and synonym windows over the stand-in: what they read from the
// dictionary, the scripts their compiles send, and what the dictionary holds after.
#include "app/dbconnection.h"
#include "app/settings.h"
#include "connection.h"
#include "frames/fddlexec.h"
#include "frames/objtext.h"
#include "objects/fseq.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxedit.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class DefinitionWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;
    TvxDialogScript dialogs;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().ShowDDL = false;
        scott = testkit::openConnection();
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        scott.reset();
        SettingsSandbox::TearDown();
    }
    QList<QStringList> rows(const QString &sql) { return scott->queryRows(sql, {}); }
    // The statements the compile sent, without the dictionary reads around them.
    static QStringList ddlSent()
    {
        QStringList ddl;
        for (const QString &s : testkit::journalTexts())
            if (!s.startsWith("SELECT") && !s.startsWith("BEGIN"))
                ddl << s;
        return ddl;
    }
};

// ---- Sequences -------------------------------------------------------------------------

class SequenceWindowTest : public DefinitionWindowTest
{
protected:
    std::unique_ptr<TfrmSeq> open(const QString &name, int mode = 0)
    {
        return std::make_unique<TfrmSeq>(nullptr, scott.get(), name, "SCOTT", mode);
    }
    static void type(TvxStrEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
};

TEST_F(SequenceWindowTest, LimitsAndCacheAreReadAsTheBoxesShowThem)
{
    const struct
    {
        const char *ddl;
        bool noMin, noMax;
        QString cache;
        QStringList sourceHas;
    } cases[] = {
        {"CREATE SEQUENCE S1", true, true, "20", {"NOMAXVALUE", "NOMINVALUE", "CACHE 20"}},
        {"CREATE SEQUENCE S1 INCREMENT BY -1 MAXVALUE -1", true, true, "20",
         {"INCREMENT BY -1", "START WITH -1", "NOMAXVALUE", "NOMINVALUE"}},
        {"CREATE SEQUENCE S1 INCREMENT BY -1 MAXVALUE -5 MINVALUE -50", false, false, "20",
         {"MAXVALUE -5", "MINVALUE -50"}},
        {"CREATE SEQUENCE S1 MINVALUE 5 MAXVALUE 100 CYCLE NOCACHE ORDER", false, false, "",
         {"MAXVALUE 100", "MINVALUE 5", "CYCLE ", "NOCACHE", "ORDER "}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ddl);
        scott->ExecStatement(c.ddl);
        auto w = open("S1", 1);
        EXPECT_EQ(w->chkNoMin->isChecked(), c.noMin);
        EXPECT_EQ(w->chkNomax->isChecked(), c.noMax);
        EXPECT_EQ(w->txtMin->isEnabled(), !c.noMin);
        EXPECT_EQ(w->txtMax->isEnabled(), !c.noMax);
        EXPECT_EQ(w->txtCache->text(), c.cache);
        const QStringList source = w->txtSource->toPlainText().split('\n');
        EXPECT_EQ(source.first(), "CREATE SEQUENCE SCOTT.S1");
        for (const QString &line : c.sourceHas)
            EXPECT_TRUE(std::any_of(source.begin(), source.end(),
                                    [&](const QString &l) { return l.startsWith(line); }))
                << line.toStdString() << " in " << source.join('|').toStdString();
        EXPECT_EQ(source.last(), "/");
        w.reset();
        scott->ExecStatement("DROP SEQUENCE S1");
    }
}

TEST_F(SequenceWindowTest, ACacheChangeIsAlteredInPlace)
{
    scott->ExecStatement("CREATE SEQUENCE S1 START WITH 7");
    auto w = open("S1");
    type(w->txtCache, "50");
    EXPECT_TRUE(w->isModified());
    EXPECT_FALSE(w->NeedsRecreate());
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_EQ(ddlSent(), QStringList{"ALTER SEQUENCE SCOTT.S1\nCACHE 50"});
    EXPECT_EQ(rows("SELECT CACHE_SIZE, LAST_NUMBER FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'"),
              (QList<QStringList>{{"50", "7"}}));
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(w->txtCache->text(), "50");

    // Emptied: NOCACHE, read back as an empty edit.
    type(w->txtCache, "");
    w->btnCompile->click();
    EXPECT_EQ(rows("SELECT CACHE_SIZE FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'"),
              QList<QStringList>{{"0"}});
    EXPECT_EQ(w->txtCache->text(), "");
}

TEST_F(SequenceWindowTest, ANewLastNumberRecreatesTheSequenceWithItsGrants)
{
    scott->ExecStatement("CREATE SEQUENCE S1 INCREMENT BY 2 CACHE 10");
    scott->ExecStatement("GRANT SELECT ON S1 TO HR");
    auto w = open("S1");
    type(w->txtLastNo, "100");
    EXPECT_TRUE(w->NeedsRecreate());
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_EQ(ddlSent(), (QStringList{"DROP SEQUENCE SCOTT.S1",
                                      "CREATE SEQUENCE SCOTT.S1\nINCREMENT BY 2\nSTART WITH 100\n"
                                      "NOMAXVALUE\nNOMINVALUE\nNOCYCLE \nCACHE 10\nNOORDER ",
                                      "GRANT SELECT ON SCOTT.S1 TO HR"}));
    EXPECT_EQ(rows("SELECT LAST_NUMBER, INCREMENT_BY FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'"),
              (QList<QStringList>{{"100", "2"}}));
    EXPECT_EQ(rows("SELECT GRANTEE, PRIVILEGE FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA = 'SCOTT' "
                   "AND TABLE_NAME = 'S1'"),
              (QList<QStringList>{{"HR", "SELECT"}}));
    EXPECT_EQ(w->txtLastNo->text(), "100");
}

TEST_F(SequenceWindowTest, AFailedDropStopsTheRecreation)
{
    scott->ExecStatement("CREATE SEQUENCE S1");
    auto w = open("S1");
    type(w->txtLastNo, "100");
    // Gone meanwhile: the DROP fails, and nothing after it may run.
    scott->ExecStatement("DROP SEQUENCE S1");
    testkit::oci().journalClear();
    w->btnCompile->click();
    // "継続" in the execution dialog does not go on past it either.
    ASSERT_NE(TfrmDDLExec::current(), nullptr);
    if (auto *go = TfrmDDLExec::current()->findChild<QPushButton *>("btnOK"))
        go->click();
    EXPECT_EQ(ddlSent(), QStringList{"DROP SEQUENCE SCOTT.S1"});
    EXPECT_TRUE(rows("SELECT 1 FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S1'").isEmpty());
}

TEST_F(SequenceWindowTest, TheCurrentValueAndTheAddButton)
{
    scott->ExecStatement("CREATE SEQUENCE S1 START WITH 10 INCREMENT BY 5");
    auto w = open("S1");
    EXPECT_EQ(w->pnlCurrent->text(), "(不明)");
    ASSERT_TRUE(w->actInc->isEnabled());
    w->actInc->trigger();
    EXPECT_EQ(w->pnlCurrent->text(), "10");
    w->actInc->trigger();
    EXPECT_EQ(w->pnlCurrent->text(), "15");
    // Not while the window holds changes.
    type(w->txtCache, "30");
    EXPECT_FALSE(w->actInc->isEnabled());
}

TEST_F(SequenceWindowTest, ANewSequenceIsCreatedFromTheDefaults)
{
    auto w = open(QString());
    EXPECT_EQ(w->windowTitle(), "SEQUENCE - 新規");
    EXPECT_TRUE(w->pnlName->isEnabled());
    EXPECT_FALSE(w->pnlCurrent->isVisibleTo(w.get()));
    EXPECT_FALSE(w->pagObject->isTabVisible(1));
    w->btnCompile->click();
    EXPECT_EQ(dialogs.messages(), QStringList{"名前を入力して下さい。"});
    type(w->txtName, "NEWSEQ");
    testkit::oci().journalClear();
    w->btnCompile->click();
    EXPECT_EQ(ddlSent(), QStringList{"CREATE SEQUENCE SCOTT.NEWSEQ\nINCREMENT BY 1\nSTART WITH 1\n"
                                     "NOMAXVALUE\nNOMINVALUE\nNOCYCLE \nCACHE 20\nNOORDER "});
    EXPECT_FALSE(w->isNewObject());
    EXPECT_EQ(w->windowTitle().left(27), "SEQUENCE - SCOTT.NEWSEQ @ D");
    EXPECT_TRUE(w->pnlCurrent->isVisibleTo(w.get()));
}

} // namespace
