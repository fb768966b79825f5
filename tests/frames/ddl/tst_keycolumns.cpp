// The key-column picker of the index and constraint windows: columns move by buttons,
// double click and keys, a column is listed once, and only a real change is reported.
#include "frames/keycolumns.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(KeyColumnPicker, MovesColumnsAndReportsOnlyChanges)
{
    TvxKeyColumnPicker picker(nullptr, true);
    QSignalSpy changed(&picker, &TvxKeyColumnPicker::changed);
    picker.setTableColumns({"A", "B", "C"});
    picker.setKeyColumns({"B"});
    EXPECT_EQ(changed.count(), 0); // loading is no change

    picker.lstTabCol->item(1)->setSelected(true); // B is in the key already
    picker.btnIns->click();
    EXPECT_EQ(changed.count(), 0);
    picker.lstTabCol->item(0)->setSelected(true);
    QTest::keyClick(picker.lstTabCol, Qt::Key_Return);
    EXPECT_EQ(picker.keyColumns(), (QStringList{"B", "A"}));
    EXPECT_EQ(changed.count(), 1);

    picker.btnDel->click(); // nothing selected in the key
    EXPECT_EQ(changed.count(), 1);
    picker.lstIdxCol->item(0)->setSelected(true);
    QTest::keyClick(picker.lstIdxCol, Qt::Key_Delete);
    EXPECT_EQ(picker.keyColumns(), QStringList{"A"});

    picker.btnInsAll->click();
    EXPECT_EQ(picker.keyColumns(), (QStringList{"A", "B", "C"}));
    picker.btnDelAll->click();
    EXPECT_TRUE(picker.keyColumns().isEmpty());
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(picker.tableColumns(), (QStringList{"A", "B", "C"}));
}

TEST(KeyColumnPicker, TwoButtonsWithoutTheAllForms)
{
    TvxKeyColumnPicker picker(nullptr, false);
    EXPECT_EQ(picker.btnInsAll, nullptr);
    EXPECT_EQ(picker.findChild<QToolButton *>("btnDelAll"), nullptr);
    EXPECT_NE(picker.findChild<QToolButton *>("btnIns"), nullptr);
}
