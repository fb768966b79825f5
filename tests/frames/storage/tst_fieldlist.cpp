// The column picker: which side each column starts on, the moves, and the dialog
// choosing the partition key of the storage frame.
#include "connection.h"
#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "frames/ffldlist.h"
#include "frames/fstorage.h"
#include "standin.h"
#include "ui/vxedit.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(ColumnChoiceTest, StartingSidesAndMoves)
{
    // The mixed-case "b" lets the quoted-name case show that a given name in double quotes is
    // matched against the bare column name.
    const QStringList table{"A", "b", "C", "D"};
    const struct
    {
        // `given` is what load receives; `shown` and `selectable` are the expected two sides
        // afterwards, both in table column order.
        QStringList given, shown, selectable;
    } cases[] = {
        {{}, {}, {"A", "b", "C", "D"}},
        {{"C", "A"}, {"A", "C"}, {"b", "D"}},             // in column order, not the given one
        {{"\"b\""}, {"b"}, {"A", "C", "D"}},              // a quoted name counts
        {{"A", "b", "C", "D"}, {}, {"A", "b", "C", "D"}}, // all shown: all start selectable
    };
    // Each case builds its own choice, so no side carries over from the previous case.
    for (const auto &c : cases) {
        TvxColumnChoice choice;
        choice.load(table, c.given);
        EXPECT_EQ(choice.shown(), c.shown) << c.given.join(',').toStdString();
        EXPECT_EQ(choice.selectable(), c.selectable) << c.given.join(',').toStdString();
    }
    // The indexes passed to add and remove are positions in the current selectable or shown list,
    // and moved columns are appended to the end of the target list rather than put back into table
    // order.
    TvxColumnChoice choice;
    // After loading with C shown, the selectable side is A, b, D, so index 2 is D and index 0 is
    // A.
    choice.load(table, {"C"});
    choice.add({2, 0}); // D and A, appended in their list order
    EXPECT_EQ(choice.shown(), (QStringList{"C", "A", "D"}));
    EXPECT_EQ(choice.selectable(), QStringList{"b"});
    // Index 0 of shown {C, A, D} is C, which lands after b on the selectable side.
    choice.remove({0});
    EXPECT_EQ(choice.selectable(), (QStringList{"b", "C"}));
    // The remaining shown A and D follow b and C in their shown order.
    choice.removeAll();
    EXPECT_EQ(choice.selectable(), (QStringList{"b", "C", "A", "D"}));
    // addAll moves the selectable side over in its current order, which is why b now precedes C,
    // unlike in the table.
    choice.addAll();
    EXPECT_EQ(choice.shown(), (QStringList{"b", "C", "A", "D"}));
}

class FieldListTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the database exists before `scott` connects, and
    // it is torn down after the connection closes.
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott = testkit::openConnection();

    // Runs `act` on the picker once it is shown modally.
    static void whenShown(std::function<void(TfrmFieldList *)> act)
    {
        // A zero-delay single shot only runs when an event loop turns, which happens inside the
        // modal dialog's own loop, so posting it before Execute is what lets the callback find the
        // open picker.
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<TfrmFieldList *>(QApplication::activeModalWidget());
            // If no modal widget is active, or the active one is not the picker, the test records
            // a failure and `act` is skipped, so it cannot touch a null dialog.
            if (!dialog) {
                ADD_FAILURE() << "no column picker shown";
                return;
            }
            act(dialog);
        });
    }
};

TEST_F(FieldListTest, ChoosingReplacesTheListAndNothingChosenKeepsIt)
{
    QStringList columns{"DEPTNO"};
    whenShown([](TfrmFieldList *d) {
        EXPECT_EQ(d->windowTitle(), "項目一覧 - SCOTT.EMP @ DEMO");
        EXPECT_EQ(d->lstShown->count(), 1);
        // Index 1 is ENAME because DEPTNO is already on the shown side and is absent from the
        // selectable list.
        d->lstSelectable->item(1)->setSelected(true); // ENAME
        d->btnAdd->click();
        d->btnSelect->click();
    });
    // Confirming a non-empty choice makes Execute return true and write the shown list back into
    // `columns`.
    EXPECT_TRUE(TfrmFieldList::Execute(nullptr, scott.get(), "SCOTT", "EMP", columns));
    EXPECT_EQ(columns, (QStringList{"DEPTNO", "ENAME"}));

    // Clearing every column and confirming makes Execute return false, and `columns` keeps the
    // result of the first run.
    whenShown([](TfrmFieldList *d) {
        d->btnDelAll->click();
        d->btnSelect->click();
    });
    EXPECT_FALSE(TfrmFieldList::Execute(nullptr, scott.get(), "SCOTT", "EMP", columns));
    EXPECT_EQ(columns, (QStringList{"DEPTNO", "ENAME"}));
}

TEST_F(FieldListTest, StorageFramePicksThePartitionKey)
{
    TfraStorage frame;
    StorageContext c;
    c.objectType = VxType::Table;
    c.serverVersion = scott->serverVersion();
    frame.setContext(c);
    frame.setConnection(scott.get());
    frame.SetObject("SCOTT", "EMP");
    frame.txtPartItem->setText("EMPNO");
    int changes = 0;
    // The counter is connected after txtPartItem was set, so only the write made by the picker is
    // counted.
    QObject::connect(&frame, &TfraStorage::changed, [&] { ++changes; });
    whenShown([](TfrmFieldList *d) {
        // Index 6, because EMPNO already forms the key and is missing from the selectable side.
        d->lstSelectable->item(6)->setSelected(true); // DEPTNO
        d->btnAdd->click();
        d->btnSelect->click();
    });
    frame.btnField->click();
    // The picked columns are joined with ", " into the key field, and `changed` fires exactly once
    // for that write.
    EXPECT_EQ(frame.txtPartItem->text(), "EMPNO, DEPTNO");
    EXPECT_EQ(changes, 1);
}

} // namespace
