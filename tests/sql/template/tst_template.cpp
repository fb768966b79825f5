// Template files: what a template shows with the templates it refers to, the tree and
// its search, the versions offered, and the window over them.
#include "app/winfactory.h"
#include "settingssandbox.h"
#include "sql/ftmplate.h"
#include "sql/sqlwindows.h"
#include "sql/tmplfile.h"
#include "ui/msgbox.h"
#include "ui/vxeditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A group line, marked by its leading "%%%", then two templates, each opened by a "【 name 】" line.
// The body of "SELECT 文" names "<列リスト>", so composing it also brings in the "列リスト" template. The
// tree shows the group as the parent of both templates.
const QStringList kFixture{"%%%SELECT", "【 SELECT 文 】", "SELECT <列リスト> FROM 表;",
                           "【 列リスト 】", "列1, 列2"};

// Captions of the tree, a template indented under its group.
QStringList captions(const QList<TvxTemplateFile::Node> &nodes)
{
    QStringList out;
    for (const auto &node : nodes) {
        out.append(node.caption);
        for (const auto &child : node.children)
            out.append("  " + child.caption);
    }
    return out;
}

// compose(i) gives template i's own lines, then the lines of each template it refers to, each
// template at most once. A template that refers to nothing gives only its own lines, as compose(1)
// shows.
TEST(TemplateFileTest, TemplateShowsWhatItRefersToEachOnce)
{
    TvxTemplateFile file;
    file.setLines(kFixture);
    EXPECT_EQ(captions(file.tree()), (QStringList{"SELECT", "  SELECT 文", "  列リスト"}));
    EXPECT_EQ(file.compose(0), kFixture.mid(1).join('\n'));
    EXPECT_EQ(file.compose(1), "【 列リスト 】\n列1, 列2");

    const struct
    {
        const char *what;
        QStringList lines;
        QString first; // composed text of the first template
    } cases[] = {
        {"refers to itself", {"【 A 】", "x <A> <a>"}, "【 A 】\nx <A> <a>"},
        {"mutual references",
         {"【 A 】 note", "a <B>", "【 B 】", "b <A>"},
         "【 A 】 note\na <B>\n【 B 】\nb <A>"},
        {"no closing bracket", {"【 A 】", "x <B", "【 B 】", "b"}, "【 A 】\nx <B"},
        {"depth first, then the rest of the line",
         {"【 A 】", "<B> <C>", "【 B 】", "<C> <D>", "【 C 】", "c", "【 D 】", "d"},
         "【 A 】\n<B> <C>\n【 B 】\n<C> <D>\n【 C 】\nc\n【 D 】\nd"},
        {"first of two equal names; unknown names ignored",
         {"【 A 】", "<b> <none>", "【 B 】", "one", "【 b 】", "two"},
         "【 A 】\n<b> <none>\n【 B 】\none"},
    };
    for (const auto &c : cases) {
        file.setLines(c.lines);
        EXPECT_EQ(file.compose(0), c.first) << c.what;
    }
}

TEST(TemplateFileTest, SearchKeepsMatchingTemplatesAndEveryGroup)
{
    TvxTemplateFile file;
    file.setLines({"【 前置き 】", "UPDATE", "%%%問い合わせ", "【 SELECT 文 】", "SELECT <条件>",
                   "%%%更新", "【 UPDATE 文 】", "UPDATE 表 SET 列 = 値 WHERE <条件>",
                   "【 小文字 】", "update", "【 条件 】", "列 = 値"});
    // Searching "UPDATE" keeps "前置き" and "UPDATE 文", whose text holds it. It drops "小文字", which
    // holds only "update", so the match is case-sensitive. "問い合わせ" stays although none of its
    // templates matched. In the second search "SELECT 文" is kept only through its "<条件>", because
    // its own line lacks "列 = 値".
    EXPECT_EQ(captions(file.tree("UPDATE")),
              (QStringList{"前置き", "問い合わせ", "更新", "  UPDATE 文"}));
    // A referred template's text counts for the one that refers to it.
    EXPECT_EQ(captions(file.tree("列 = 値")),
              (QStringList{"問い合わせ", "  SELECT 文", "更新", "  UPDATE 文", "  条件"}));
}

// Every "<...>" of the shipped files names a template, or is the operator "<>".
TEST(TemplateFileTest, ShippedFilesReferOnlyToTheirOwnTemplates)
{
    // Captures what stands between "<" and ">" when no other angle bracket is inside. So "a <> b"
    // yields an empty capture, which is accepted below as the operator, and "<列リスト>" yields
    // "列リスト", which must name a template.
    const QRegularExpression reference("<([^<>]*)>");
    for (const char *version : {"8i", "9i"}) {
        TvxTemplateFile file;
        file.load(QStringLiteral(VX_SHIPPED_TEMPLATES "/%1.tpl").arg(version));
        // Requiring more than 40 templates keeps the loop below meaningful. An empty load would
        // leave nothing to check, and every expectation would pass without testing anything.
        ASSERT_GT(file.templates().size(), 40) << version;
        for (const QString &line : file.lines()) {
            for (auto m = reference.globalMatch(line); m.hasNext();) {
                const QString name = m.next().captured(1);
                EXPECT_TRUE(name.isEmpty() || file.find(name) >= 0)
                    << version << ": " << line.toStdString();
            }
        }
        const bool nineI = QLatin1String(version) == QLatin1String("9i");
        EXPECT_EQ(file.find("MERGE 文") >= 0, nineI) << version;
        EXPECT_EQ(file.lines().join('\n').contains("MERGE"), nineI) << version;
    }
}

class TemplateWindowTest : public testkit::SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        paths.programDir = dirPath() + "/program/";
        QDir().mkpath(paths.programDir);
        QDir().mkpath(paths.dataDir + "TEMPLATE");
        settings().setPaths(paths);
        registerSqlWindows();
    }
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString userFolder() const { return paths.dataDir + "TEMPLATE/"; }
};

TEST_F(TemplateWindowTest, UserFilesJoinAndReplaceShippedOnes)
{
    write(paths.programDir + "8i.tpl", "【 A 】\nshipped 8i\n");
    write(paths.programDir + "9i.tpl", "【 A 】\nshipped 9i\n");
    write(userFolder() + "9i.tpl", "【 A 】\nmine\n");
    write(userFolder() + "10g.tpl", "【 A 】\n10g\n");
    const auto versions = templateVersions(paths.programDir, userFolder());
    QStringList names, sources;
    for (const auto &v : versions) {
        names.append(v.name);
        sources.append(QFileInfo(v.path).absolutePath() == QDir(userFolder()).absolutePath()
                           ? "user"
                           : "shipped");
    }
    // Names are the file base names in upper case, in plain string order: "10G" sorts before "8I"
    // because '1' comes before '8'.
    EXPECT_EQ(names, (QStringList{"10G", "8I", "9I"}));
    EXPECT_EQ(sources, (QStringList{"user", "shipped", "user"}));
}

// The window opens on the last version listed, "9I", because "8I" < "9I". It puts the request's
// "text" argument, trimmed, into the search box. It also reads a file written in Shift_JIS.
TEST_F(TemplateWindowTest, OpensOnTheLastVersionWithTheSearchTextAndReadsCp932)
{
    write(paths.programDir + "8i.tpl", "【 A 】\nold\n");
    QStringEncoder sjis("Shift_JIS");
    const QByteArray cp932 =
        sjis.encode(QStringLiteral("%%%問い合わせ\n【 SELECT 文 】\nSELECT <列> FROM 表\n【 更新 "
                                   "】\nupdate 表\n【 列 】\n列1\n"));
    ASSERT_FALSE(sjis.hasError());
    write(paths.programDir + "9i.tpl", cp932);
    TvxWindowRequest request;
    request.args.insert("text", "  列 ");
    std::unique_ptr<QWidget> window(TvxWindowFactories::instance().create("TfrmTemplate", request));
    auto *form = qobject_cast<TfrmTemplate *>(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->cmbVersion->currentText(), "9I");
    EXPECT_EQ(form->txtFind->text(), "列");
    // The search keeps the templates whose text holds it; the first caption holding it
    // is shown.
    ASSERT_EQ(form->lstTemplate->topLevelItemCount(), 1);
    EXPECT_EQ(form->lstTemplate->topLevelItem(0)->text(0), "問い合わせ");
    EXPECT_EQ(form->lstTemplate->topLevelItem(0)->childCount(), 2);
    // The current item is "列", the first caption that holds the search text. "SELECT 文" comes
    // first in the tree, but its caption does not hold "列".
    EXPECT_EQ(form->lstTemplate->currentItem()->text(0), "列");
    EXPECT_EQ(form->txtSQL->text(), "【 列 】\n列1");
    form->lstTemplate->setCurrentItem(form->lstTemplate->topLevelItem(0)->child(0));
    QTest::qWait(120); // the display follows the selection after a short delay
    EXPECT_EQ(form->txtSQL->text(), "【 SELECT 文 】\nSELECT <列> FROM 表\n【 列 】\n列1");
    // Index 0 is "8I". Its only template "A" holds "old", not "列", so nothing is left to show.
    form->cmbVersion->setCurrentIndex(0);
    EXPECT_EQ(form->txtSQL->text(), ""); // nothing of 8i holds the search text
    form->txtFind->setText("");
    // QLineEdit emits editingFinished only on Return or focus loss, not on setText, so the test
    // emits it itself to make the window search again.
    emit form->txtFind->editingFinished();
    EXPECT_EQ(form->txtSQL->text(), "【 A 】\nold");
}

TEST_F(TemplateWindowTest, NoFileOrAnUnreadableOneIsReportedWithItsPath)
{
    TvxDialogScript script;
    // With no template file in either folder, creation throws after one message whose text names
    // the "*.tpl" pattern it looked for.
    EXPECT_THROW(TvxWindowFactories::instance().create("TfrmTemplate", {}), std::exception);
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.contains("*.tpl"));
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(),
                             QApplication::topLevelWidgets().cend(),
                             [](QWidget *w) { return qobject_cast<TfrmTemplate *>(w); }));

    // A version whose file went away after listing: reported, the others still listed.
    write(paths.programDir + "8i.tpl", "【 A 】\na\n");
    write(userFolder() + "9i.tpl", "【 B 】\nb\n");
    std::unique_ptr<QWidget> window(TvxWindowFactories::instance().create("TfrmTemplate", {}));
    auto *form = qobject_cast<TfrmTemplate *>(window.get());
    ASSERT_NE(form, nullptr);
    script.clear();
    // The file goes away after the versions were listed. Choosing 8I then has to read it and
    // fails, and the message must name its full path; the list keeps both entries.
    QFile::remove(paths.programDir + "8i.tpl");
    form->cmbVersion->setCurrentIndex(0);
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_TRUE(script.requests()[0].text.contains(paths.programDir + "8i.tpl"))
        << script.requests()[0].text.toStdString();
    EXPECT_EQ(form->cmbVersion->count(), 2);
    form->cmbVersion->setCurrentIndex(1);
    EXPECT_EQ(form->txtSQL->text(), "【 B 】\nb");
}

} // namespace
