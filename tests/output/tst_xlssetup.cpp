// The report definition editor: validation of the form (message and field), default
// names, registering (a rename takes the old file away), and the window's grids.
#include "core/xlsdef.h"
#include "output/fxlssetup.h"
#include "output/xlsdefedit.h"
#include "settingssandbox.h"
#include "ui/msgbox.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSize>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>

// gtest finds this through argument-dependent lookup, so a failed comparison of QString values
// prints the text in quotes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Row = XlsDefinitionForm::Row;

// A form that validates with no issue. Each case below changes one field of a fresh copy, so the
// issue reported comes from that change alone.
XlsDefinitionForm validForm()
{
    XlsDefinitionForm f;
    f.name = "表";
    f.type = XlsVocab::Table;
    f.bodyTop = "3";
    f.bodyCount = "2";
    f.header = {{"1", "2", "テーブル名"}};
    f.body = {{"1", "1", "カラム名"}, {"1", "2", "主キー"}};
    return f;
}

class XlsSetupTest : public testkit::SettingsSandbox
{
protected:
    QTemporaryDir dir;
    TvxDialogScript dialogs;
};

TEST_F(XlsSetupTest, TheFormIsCheckedFieldByField)
{
    XlsDefinitionEditor editor(dir.path());
    // row and column are -1 for fields outside the grids. For a grid field they give the row index
    // within that grid and the cell, 0 for the row cell and 1 for the column cell, as the last two
    // cases show.
    const struct
    {
        const char *what;
        std::function<void(XlsDefinitionForm &)> change;
        const char *message;
        XlsFormIssue::Field field;
        int row, column;
    } cases[] = {
        {"no type", [](auto &f) { f.type = -1; }, "定義タイプを入力して下さい。",
         XlsFormIssue::Type, -1, -1},
        {"no name", [](auto &f) { f.name = " "; }, "Excel定義名を入力して下さい。",
         XlsFormIssue::Name, -1, -1},
        {"slash", [](auto &f) { f.name = "a/b"; }, nullptr, XlsFormIssue::Name, -1, -1},
        {"backslash", [](auto &f) { f.name = "a\\b"; }, nullptr, XlsFormIssue::Name, -1, -1},
        {"dot", [](auto &f) { f.name = "."; }, nullptr, XlsFormIssue::Name, -1, -1},
        {"dots", [](auto &f) { f.name = ".."; }, nullptr, XlsFormIssue::Name, -1, -1},
        {"top 0", [](auto &f) { f.bodyTop = "0"; }, "行の指定が無効です。", XlsFormIssue::BodyTop,
         -1, -1},
        {"count x", [](auto &f) { f.bodyCount = "x"; }, "行の指定が無効です。",
         XlsFormIssue::BodyCount, -1, -1},
        {"header row", [](auto &f) { f.header[0].row = "0"; }, "行の指定が無効です。",
         XlsFormIssue::HeaderGrid, 0, 0},
        {"body column", [](auto &f) { f.body[1].column = ""; }, "桁の指定が無効です。",
         XlsFormIssue::BodyGrid, 1, 1},
    };
    EXPECT_FALSE(editor.validate(validForm()).has_value());
    // A row without an item is not checked.
    XlsDefinitionForm itemless = validForm();
    itemless.body.append({"", "", ""});
    EXPECT_FALSE(editor.validate(itemless).has_value());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        XlsDefinitionForm f = validForm();
        c.change(f);
        const auto issue = editor.validate(f);
        ASSERT_TRUE(issue.has_value());
        // A null message leaves the text unchecked, so for the name cases only the field and the
        // position are compared.
        if (c.message)
            EXPECT_EQ(issue->message, QString::fromUtf8(c.message));
        EXPECT_EQ(issue->field, c.field);
        EXPECT_EQ(issue->row, c.row);
        EXPECT_EQ(issue->column, c.column);
        QString error;
        // save must refuse every form that validate rejects.
        EXPECT_FALSE(editor.save(f, &error));
    }
    // After all the refusals no name is listed and the directory holds no entry, so a refused save
    // writes nothing.
    EXPECT_TRUE(editor.names().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(XlsSetupTest, RegisteringARenamedDefinitionTakesTheOldFileAway)
{
    XlsDefinitionEditor editor(dir.path());
    QString error;
    ASSERT_TRUE(editor.save(validForm(), &error)) << error.toStdString();
    XlsDefinitionForm loaded;
    ASSERT_EQ(editor.load("表", &loaded), XlsDefFiles::Status::Ok);
    XlsDefinitionForm expected = validForm();
    // loadedName records the name the form was read under. With it set, the loaded form equals the
    // saved one field for field.
    expected.loadedName = "表";
    EXPECT_EQ(loaded, expected);
    // No definition has this name yet, so the default comes back without a number.
    EXPECT_EQ(editor.defaultName(XlsVocab::Table), "テーブル定義");

    loaded.name = "テーブル定義";
    // The form is saved under a new name while loadedName still holds the old one, so the old file
    // goes and names() lists the new name alone.
    ASSERT_TRUE(editor.save(loaded, &error));
    EXPECT_EQ(editor.names(), QStringList{"テーブル定義"});
    // Names compare without regard to case for the default.
    EXPECT_EQ(editor.defaultName(XlsVocab::Table), "テーブル定義1");
    // No definition carries the view default, so that name gets no number.
    EXPECT_EQ(editor.defaultName(XlsVocab::View), "ビュー定義");
}

TEST_F(XlsSetupTest, TheWindowRegistersWhatItsControlsHold)
{
    TfrmXLSSetup window(dir.path());
    // A window over an empty directory starts with no definition tabs.
    EXPECT_EQ(window.findChild<QTabBar *>("tabDefinition")->count(), 0);
    window.addDefinition();
    window.typeChanged(XlsVocab::View);
    window.findChild<QComboBox *>("cmbType")->setCurrentIndex(XlsVocab::View);
    // Choosing the view type fills the name field with the view default name.
    EXPECT_EQ(window.findChild<QLineEdit *>("txtName")->text(), "ビュー定義");
    auto *header = window.findChild<QTableWidget *>("grdHeader");
    ASSERT_EQ(header->rowCount(), 1); // the trailing empty row
    header->item(0, 0)->setText("2");
    header->item(0, 1)->setText("3");
    // The three cells are the row, the column and the item. The stored definition below reads them
    // back as XlsVocab::Ddl at row 2, column 3.
    header->item(0, 2)->setText("DDL文");
    // Typing into the trailing row appends another.
    EXPECT_EQ(header->rowCount(), 2);
    // Editing the grid marks the window as changed.
    EXPECT_TRUE(window.isChanged());
    // On failure, the messages shown so far are printed.
    ASSERT_TRUE(window.registerDefinition()) << dialogs.messages().join("/").toStdString();
    EXPECT_EQ(window.findChild<QTabBar *>("tabDefinition")->tabText(0), "ビュー定義");
    XlsDefinition d;
    // The definition is written to a file named after it, with the .def extension.
    ASSERT_EQ(XlsDefFiles::read(QDir(dir.path()).filePath("ビュー定義.def"), &d),
              XlsDefFiles::Status::Ok);
    EXPECT_EQ(d.type, int(XlsVocab::View));
    EXPECT_EQ(d.header, (QList<XlsDefItem>{{XlsVocab::Ddl, 2, 3}}));

    // An invalid row is refused with the grid cell focused.
    header = window.findChild<QTableWidget *>("grdHeader");
    // A column of 0 is refused, and the focus goes to row 0, cell 1, which is the column cell of
    // the edited row.
    header->item(0, 1)->setText("0");
    EXPECT_FALSE(window.registerDefinition());
    EXPECT_EQ(dialogs.messages().last(), "桁の指定が無効です。");
    EXPECT_EQ(header->currentRow(), 0);
    EXPECT_EQ(header->currentColumn(), 1);
}

TEST_F(XlsSetupTest, TheEditorKeepsItsPlaceAndColumnWidths)
{
    {
        TfrmXLSSetup window(dir.path());
        window.resize(700, 480);
        window.findChild<QTableWidget *>("grdBody")->setColumnWidth(2, 211);
        window.close();
    }
    TfrmXLSSetup again(dir.path());
    EXPECT_EQ(again.findChild<QTableWidget *>("grdBody")->columnWidth(2), 211);
    EXPECT_EQ(again.size(), QSize(700, 480));
}

} // namespace
