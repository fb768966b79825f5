// The result frame against the stand-in: sorting by title clicks (the statements the
// server receives), editing, inserting and deleting through the grid as seen by a
// second session, the cell texts of both layouts, copy, and reading as it scrolls.
#include "frames/fqueryres.h"
#include "frames/rdata.h"
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"
#include "oracle/ociupdsql.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/escfilter.h"
#include "ui/msgbox.h"
#include "ui/vxgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Two sessions, DB1 and DB2, log on as the same user. The frame writes through DB1 and DB2 reads,
// so DB2 sees a change only after DB1 commits. UpdateToCommit is off, so a write stays uncommitted
// until a test sends COMMIT.
class DataFrameTest : public testkit::SettingsSandbox
{
protected:
    std::unique_ptr<testkit::FreshDatabase> fresh;
    std::unique_ptr<TvxOraDatabase> db, other;
    std::unique_ptr<TfraData> frame;
    TvxDialogScript dialogs;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        fresh = std::make_unique<testkit::FreshDatabase>();
        db = logon("DB1");
        other = logon("DB2");
        settings().UpdateToCommit = false;
        settings().ShowNull = true;
        frame = std::make_unique<TfraData>();
        // The frame's query runs on the DB1 session.
        frame->qryData()->SetDatabaseName("DB1");
        frame->resize(800, 400);
    }
    void TearDown() override
    {
        // Teardown goes in reverse order of creation: the frame before the sessions, the sessions
        // before the database, and the settings sandbox last.
        frame.reset();
        other.reset();
        db.reset();
        fresh.reset();
        SettingsSandbox::TearDown();
    }
    static std::unique_ptr<TvxOraDatabase> logon(const char *name)
    {
        auto d = std::make_unique<TvxOraDatabase>();
        d->SetDatabaseName(name);
        d->SetConnectString("SCOTT/TIGER@TESTDB");
        // The logon uses the connect string and asks the user nothing.
        d->LoginPrompt = false;
        d->SilentMode = true;
        d->Open();
        return d;
    }
    void open(const QString &sql)
    {
        frame->SetBaseSQL(sql);
        frame->Requery();
    }
    // What a grid shows: the cell texts of its view model, record by record.
    static QList<QStringList> shown(TvxDBGrid *grid)
    {
        QList<QStringList> rows;
        QAbstractItemModel *m = grid->model();
        // viewIndex maps a record and a field to the view model's index, so this loop reads both
        // layouts the same way.
        for (int r = 0; r < grid->recordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < grid->fieldCount(); ++f)
                row << m->data(grid->viewIndex(r, f)).toString();
            rows << row;
        }
        return rows;
    }
    QString cell(int record, int field)
    {
        TvxDBGrid *g = frame->visibleGrid();
        return g->model()->data(g->viewIndex(record, field)).toString();
    }
    // Stands for typing into the cell: an editor the grid opened by itself is dropped.
    bool edit(int record, int field, const QString &text)
    {
        TvxDBGrid *g = frame->visibleGrid();
        // Any editor that the grid opened is cancelled first; otherwise it could write its own
        // text over the value set below. setData returns false when the text is refused.
        g->cancelCellEditor();
        return g->model()->setData(g->viewIndex(record, field), text);
    }
    // Each row is read on DB2 and its fields are joined with "|", as in "10|BOOKS".
    QStringList otherSees(const QString &sql)
    {
        TvxOraQuery q;
        q.SetDatabaseName("DB2");
        q.SetSQL(sql);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row << q.Fields(i)->AsString();
            out << row.join('|');
        }
        return out;
    }
    static QStringList selects()
    {
        QStringList out;
        // Only SELECTs are kept, and the dictionary lookups on ALL_TAB_COLUMNS and ALL_SYNONYMS
        // are left out, so the list shows the data statements the frame sent.
        for (const QString &s : testkit::journalTexts())
            if (s.startsWith("SELECT", Qt::CaseInsensitive) && !s.contains("ALL_TAB_COLUMNS") &&
                !s.contains("ALL_SYNONYMS"))
                out << s;
        return out;
    }
    void clickTitle(int field)
    {
        TvxDBGrid *g = frame->visibleGrid();
        // In the transposed layout the field titles are the row headers.
        QHeaderView *h = g->isTransposed() ? g->verticalHeader() : g->horizontalHeader();
        // The signal is emitted directly, as a click on the title would emit it.
        emit h->sectionClicked(field);
    }
};

} // namespace

TEST_F(DataFrameTest, TitleClicksSortAndToggle)
{
    // Department 10 holds CLARK 2450, KING 5000 and MILLER 1300. The trailing ";" is not part of
    // the statements that are sent.
    open("SELECT EMPNO, ENAME, SAL FROM EMP WHERE DEPTNO = 10;");
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    // The first click sorts ascending (1300 first), the second descending (5000 first), and the
    // third ascending again. Each click sends one SELECT.
    clickTitle(2);
    EXPECT_EQ(cell(0, 2), QString("1300"));
    clickTitle(2);
    EXPECT_EQ(cell(0, 2), QString("5000"));
    clickTitle(2);
    // The field-per-row grid reports its row titles the same way.
    frame->SwitchLayout();
    // A click on another field starts that field ascending, so ENAME puts CLARK first.
    clickTitle(1);
    EXPECT_EQ(cell(0, 1), QString("CLARK"));
    const QString base = "SELECT EMPNO, ENAME, SAL FROM EMP WHERE DEPTNO = 10 ORDER BY ";
    EXPECT_EQ(selects(),
              QStringList({base + "SAL", base + "SAL DESC", base + "SAL", base + "ENAME"}));
    EXPECT_EQ(frame->SortColumn(), QString("ENAME"));
    EXPECT_FALSE(frame->SortDescending());
    // A new base SQL forgets the sort.
    frame->SetBaseSQL("SELECT 1 FROM DUAL");
    // A new base SQL clears the sort column.
    EXPECT_TRUE(frame->SortColumn().isEmpty());
}

TEST_F(DataFrameTest, SortTextsForAliasesExpressionsAndOrderedBases)
{
    const struct
    {
        const char *base;
        int field;
        const char *sent;
    } cases[] = {
        {"SELECT ENAME \"name\" FROM EMP", 0, "SELECT ENAME \"name\" FROM EMP ORDER BY \"name\""},
        {"SELECT ENAME, SAL-COMM FROM EMP", 1, "SELECT ENAME, SAL-COMM FROM EMP ORDER BY 2"},
        {"SELECT ENAME, SAL*2 DOUBLE_SAL FROM EMP", 1,
         "SELECT ENAME, SAL*2 DOUBLE_SAL FROM EMP ORDER BY DOUBLE_SAL"},
        {"SELECT E.*, 1 FROM EMP E", 8, "SELECT E.*, 1 FROM EMP E ORDER BY 9"},
        {"SELECT ENAME FROM EMP ORDER BY EMPNO", 0, "SELECT ENAME FROM EMP ORDER BY EMPNO"},
    };
    for (const auto &c : cases) {
        open(c.base);
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
        clickTitle(c.field);
        EXPECT_EQ(selects(), QStringList({QString::fromUtf8(c.sent)})) << c.base;
        EXPECT_TRUE(frame->qryData()->Active()) << c.base;
    }
    // With lower-case names on, an expression heading still sorts by position.
    settings().UserLowerName = true;
    open("SELECT ENAME, SAL-COMM FROM EMP");
    // The journal is still on from the loop and only needs clearing.
    testkit::oci().journalClear();
    clickTitle(1);
    EXPECT_EQ(selects(), QStringList({"SELECT ENAME, SAL-COMM FROM EMP ORDER BY 2"}));
}

TEST_F(DataFrameTest, EditsInsertsAndDeletesReachOtherSessionsAfterCommit)
{
    open("SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO");
    // A writable result opens in edit mode here without SetEditMode being called.
    EXPECT_TRUE(frame->grdData1()->editing());
    ASSERT_EQ(frame->model()->rowCount(), 4);
    // Edit one cell and leave the record.
    frame->visibleGrid()->setCurrentCell(0, 1);
    ASSERT_TRUE(edit(0, 1, "BOOKS"));
    // pendingRow is the record holding an unwritten edit, or -1 when there is none.
    frame->visibleGrid()->setCurrentCell(0, 2); // same record: still pending
    EXPECT_EQ(frame->model()->pendingRow(), 0);
    frame->visibleGrid()->setCurrentCell(1, 1);
    EXPECT_EQ(frame->model()->pendingRow(), -1);
    // Insert two records.
    frame->visibleGrid()->setCurrentCell(0, 0);
    for (const auto &[no, name] : {std::pair{"50", "LAB"}, std::pair{"60", "SHOP"}}) {
        frame->InsertRecord();
        const int at = frame->visibleGrid()->currentRecord();
        ASSERT_TRUE(edit(at, 0, no));
        ASSERT_TRUE(edit(at, 1, name));
        // Each inserted record is written before the next one is added.
        ASSERT_TRUE(frame->model()->submit());
    }
    // The four departments plus the two new records make six rows.
    EXPECT_EQ(frame->model()->rowCount(), 6);
    // Delete two selected records (40 and the new 60) at once.
    TvxDBGrid *g = frame->visibleGrid();
    for (int r = 0; r < g->recordCount(); ++r)
        if (cell(r, 0) == "60" || cell(r, 0) == "40")
            g->selectRecord(r);
    ASSERT_EQ(g->selectedRecords().size(), 2);
    // The scripted OK confirms the deletion question that DeleteRecords asks.
    dialogs.answer(VxMb::IdOk);
    frame->DeleteRecords();
    EXPECT_EQ(dialogs.messages(), QStringList({"レコードを削除してもよいですか？"}));
    EXPECT_EQ(frame->model()->rowCount(), 4);
    // Before the COMMIT, DB2 still sees the four original departments: neither 50 nor the deletion
    // of 40 has reached it.
    EXPECT_EQ(otherSees("SELECT DEPTNO FROM DEPT ORDER BY DEPTNO"),
              QStringList({"10", "20", "30", "40"}));
    // After the COMMIT, DB2 sees 10 renamed, 40 and 60 gone, and 50 added.
    db->ExecSQL("COMMIT");
    EXPECT_EQ(otherSees("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO"),
              QStringList({"10|BOOKS", "20|RESEARCH", "30|SALES", "50|LAB"}));
    // The reopened result shows the same.
    QStringList names;
    for (int r = 0; r < frame->model()->rowCount(); ++r)
        names << cell(r, 1);
    EXPECT_EQ(names, QStringList({"BOOKS", "RESEARCH", "SALES", "LAB"}));
    // Cancelled deletion deletes nothing.
    dialogs.answer(VxMb::IdCancel);
    frame->DeleteRecords();
    // The cancelled question leaves the row count at four.
    EXPECT_EQ(frame->model()->rowCount(), 4);
    // The field-per-row grid: moving along a record's fields keeps it open, moving to
    // another record writes it.
    frame->SwitchLayout();
    TvxDBGrid *h = frame->visibleGrid();
    // In the transposed grid, cell (1, 1) is field 1 of record 1.
    h->setCurrentCell(1, 1);
    ASSERT_TRUE(edit(1, 1, "LABS"));
    h->setCurrentCell(1, 2);
    EXPECT_EQ(frame->model()->pendingRow(), 1);
    h->setCurrentCell(2, 2);
    EXPECT_EQ(frame->model()->pendingRow(), -1);
    db->ExecSQL("COMMIT");
    EXPECT_EQ(otherSees("SELECT DNAME FROM DEPT WHERE DEPTNO = 20"), QStringList({"LABS"}));
}

TEST_F(DataFrameTest, RefusedWriteShowsTheServerTextAndKeepsTheEdit)
{
    open("SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO");
    // 7499 is already a key, so the write is refused with ORA-00001.
    ASSERT_TRUE(edit(0, 0, "7499")); // the primary key of another employee
    EXPECT_FALSE(frame->model()->submit());
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_TRUE(dialogs.requests()[0].text.contains("ORA-00001"));
    EXPECT_EQ(dialogs.requests()[0].flags, 16);
    // The refused text stays in the cell, and the rest of the record is unchanged.
    EXPECT_EQ(cell(0, 0), QString("7499"));
    EXPECT_EQ(cell(0, 1), QString("SMITH"));
    // Corrected, it is written; Escape-like revert restores a pending edit otherwise.
    ASSERT_TRUE(edit(0, 0, "7000"));
    EXPECT_TRUE(frame->model()->submit());
    // DB2 still finds 7369, because the write is not committed yet.
    EXPECT_EQ(otherSees("SELECT COUNT(*) FROM EMP WHERE EMPNO = 7369").value(0), QString("1"));
    db->ExecSQL("COMMIT");
    EXPECT_EQ(otherSees("SELECT ENAME FROM EMP WHERE EMPNO = 7000"), QStringList({"SMITH"}));
    ASSERT_TRUE(edit(1, 1, "TEMP"));
    frame->model()->revert();
    // revert brings back the value read from the server.
    EXPECT_EQ(cell(1, 1), QString("ALLEN"));
}

TEST_F(DataFrameTest, EditToggleOnAResultThatCannotBeWritten)
{
    // Edit mode is turned off before the result opens.
    frame->SetEditMode(false);
    open("SELECT DEPTNO, COUNT(*) FROM EMP GROUP BY DEPTNO");
    EXPECT_FALSE(frame->grdData1()->editing());
    EXPECT_FALSE(frame->findChild<QToolButton *>("btnInsert")->isEnabled());
    // The GROUP BY result cannot be written, so the edit button only shows a message, and edit
    // mode stays off.
    frame->findChild<QToolButton *>("btnEdit")->click();
    EXPECT_EQ(dialogs.messages(), QStringList({"この結果セットには書き込み出来ません。"}));
    EXPECT_EQ(dialogs.requests().value(0).flags, 48);
    EXPECT_FALSE(frame->EditMode());
    EXPECT_FALSE(frame->grdData1()->editing());
    // A writable one turns editing on; the Excel button is on with any result.
    dialogs.clear();
    open("SELECT DEPTNO, DNAME FROM DEPT");
    frame->findChild<QToolButton *>("btnEdit")->click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(frame->grdData1()->editing());
    EXPECT_TRUE(frame->findChild<QToolButton *>("btnDelete")->isEnabled());
    EXPECT_TRUE(frame->findChild<QToolButton *>("btnExcel")->isEnabled());
}

TEST_F(DataFrameTest, CellTextsOfBothLayouts)
{
    db->ExecSQL("CREATE TABLE SHOWME (N NUMBER, M NUMBER, R RAW(4), D DATE, V VARCHAR2(10), "
                "C CLOB)");
    db->ExecSQL("INSERT INTO SHOWME VALUES (0.5, -0.5, HEXTORAW('0AFF'), TO_DATE('2024-03-01 "
                "13:45:10', 'YYYY-MM-DD HH24:MI:SS'), NULL, 'large')");
    db->ExecSQL("COMMIT");
    open("SELECT N, M, R, D, V, C FROM SHOWME");
    // NULL and the CLOB both show as empty text. 0.5 shows as "0.5" and -0.5 as "-.5". RAW shows
    // as hex, and the date as yyyy/MM/dd HH:mm:ss.
    const QStringList row = {"0.5", "-.5", "0AFF", "2024/03/01 13:45:10", "", ""};
    EXPECT_EQ(shown(frame->grdData1()), QList<QStringList>({row}));
    QAbstractItemModel *v = frame->grdData1()->model();
    EXPECT_EQ(v->data(frame->grdData1()->viewIndex(0, 0), Qt::TextAlignmentRole).toInt() &
                  Qt::AlignRight,
              Qt::AlignRight);
    // Only the real NULL carries VxIsNullRole. The CLOB's empty text is not a null.
    EXPECT_TRUE(v->data(frame->grdData1()->viewIndex(0, 4), VxIsNullRole).toBool());
    EXPECT_FALSE(v->data(frame->grdData1()->viewIndex(0, 5), VxIsNullRole).toBool());
    // LOBs are read-only and never written from the grid.
    EXPECT_FALSE(v->flags(frame->grdData1()->viewIndex(0, 5)) & Qt::ItemIsEditable);
    EXPECT_TRUE(v->flags(frame->grdData1()->viewIndex(0, 4)) & Qt::ItemIsEditable);
    frame->SwitchLayout();
    // Switching layouts hides the first grid and shows grdData2 with the same texts.
    EXPECT_TRUE(frame->grdData1()->isHidden());
    EXPECT_EQ(frame->visibleGrid(), frame->grdData2());
    EXPECT_EQ(shown(frame->grdData2()), QList<QStringList>({row}));
    // Field-per-row modes: 1 plain left-aligned text, 2 everything to the right.
    settings().GridShowMode = 1;
    // In mode 1 the first cell reads ".5" instead of "0.5".
    EXPECT_EQ(cell(0, 0), QString(".5"));
    settings().GridShowMode = 2;
    // In mode 2 even the RAW column, which is not a number, is right-aligned.
    EXPECT_EQ(frame->grdData2()
                      ->model()
                      ->data(frame->grdData2()->viewIndex(0, 2), Qt::TextAlignmentRole)
                      .toInt() &
                  Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(DataFrameTest, NullIsDrawnInBlueOnlyWhileShowNullIsOn)
{
    // Each call builds its own frame, after the setting has been changed. COMM of 7369 is NULL,
    // and a pixel counts as blue when its blue is above 200 and its red and green are below 80.
    auto bluePixels = [&](bool showNull) {
        settings().ShowNull = showNull;
        TfraData f;
        f.qryData()->SetDatabaseName("DB1");
        f.resize(600, 300);
        f.SetBaseSQL("SELECT ENAME, COMM FROM EMP WHERE EMPNO = 7369");
        f.Requery();
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        const QImage image = f.grdData1()->viewport()->grab().toImage();
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c.blue() > 200 && c.red() < 80 && c.green() < 80;
            }
        return blue;
    };
    // More than ten blue pixels with ShowNull on, and none with it off.
    EXPECT_GT(bluePixels(true), 10);
    EXPECT_EQ(bluePixels(false), 0);
}

TEST_F(DataFrameTest, CopyQuotesWhatNeedsQuoting)
{
    db->ExecSQL("CREATE TABLE ADDR (ID NUMBER, TXT VARCHAR2(40))");
    db->ExecSQL("INSERT INTO ADDR VALUES (1, 'line one' || CHR(13) || CHR(10) || 'line two')");
    db->ExecSQL("INSERT INTO ADDR VALUES (2, 'Main St, Springfield')");
    db->ExecSQL("INSERT INTO ADDR VALUES (3, 'say \"hi\"')");
    db->ExecSQL("COMMIT");
    open("SELECT ID, TXT FROM ADDR ORDER BY ID");
    // A value is quoted when it holds a line break, the separator or a quote. CRLF inside a value
    // becomes LF, a quote is doubled, and each row ends with CRLF. With tab as the separator, the
    // comma value needs no quotes.
    EXPECT_EQ(frame->ClipboardText(true, u','),
              QString("ID,TXT\r\n1,\"line one\nline two\"\r\n2,\"Main St, Springfield\"\r\n"
                      "3,\"say \"\"hi\"\"\"\r\n"));
    EXPECT_EQ(frame->ClipboardText(false, u'\t'),
              QString("1\t\"line one\nline two\"\r\n2\tMain St, Springfield\r\n"
                      "3\t\"say \"\"hi\"\"\"\r\n"));
    // Through the button with the dialog: comma-separated, without headings; the
    // choices are kept in the settings.
    settings().PasteDialog = true;
    // The answer Yes comes with the two check boxes off and on.
    dialogs.answerChecks(VxMb::IdYes, {false, true});
    frame->findChild<QToolButton *>("btnClipboard")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), frame->ClipboardText(false, u','));
    // The choices are written back: PasteColumn 1 and PasteTitle off.
    EXPECT_EQ(settings().PasteColumn, 1);
    EXPECT_FALSE(settings().PasteTitle);
    EXPECT_EQ(dialogs.messages().last(), QString("クリップボードに出力しました。"));
}

TEST_F(DataFrameTest, RowsAreReadAsTheGridScrollsAndAllOnCtrlEnd)
{
    db->ExecSQL("CREATE TABLE MANY (N NUMBER)");
    db->ExecSQL("INSERT INTO MANY SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 3000");
    db->ExecSQL("COMMIT");
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    open("SELECT N FROM MANY ORDER BY N");
    // The first read returns only part of the 3000 rows.
    const int first = frame->model()->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 3000);
    // Escape waiting when the rest is read: the rows read so far stay.
    installEscFilter();
    // The Escape is posted, not sent, so it is seen only while FetchAll processes events. FetchAll
    // then stops and returns false.
    QCoreApplication::postEvent(frame->grdData1(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(frame->FetchAll());
    EXPECT_EQ(frame->model()->rowCount(), first);
    QCoreApplication::processEvents();
    // Ctrl+End reads every row and moves to the last record, index 2999, which holds 3000.
    QTest::keyClick(frame->grdData1(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(frame->model()->rowCount(), 3000);
    EXPECT_EQ(frame->grdData1()->currentRecord(), 2999);
    EXPECT_EQ(cell(2999, 0), QString("3000"));
}

TEST_F(DataFrameTest, QueryResultWindowRunsItsText)
{
    TfrmQueryResult w("DB1");
    w.setSQL("SELECT DNAME FROM DEPT ORDER BY DEPTNO");
    w.findChild<QPushButton *>("btnExec")->click();
    EXPECT_EQ(shown(w.fraData()->grdData1()),
              QList<QStringList>({{"ACCOUNTING"}, {"RESEARCH"}, {"SALES"}, {"OPERATIONS"}}));
    // A server error is shown, not thrown.
    w.setSQL("SELECT NOSUCH FROM DEPT");
    w.findChild<QPushButton *>("btnExec")->click();
    ASSERT_EQ(dialogs.requests().size(), 1);
    // The error comes as a dialog carrying the server's text, and nothing is thrown out of the
    // click.
    EXPECT_TRUE(dialogs.requests()[0].text.contains("ORA-00904"));
}

TEST_F(DataFrameTest, SettingsGiveTheToggleAndTheCommit)
{
    // UpdateToCommit commits each write, and UpdateMode off starts the frame outside edit mode.
    settings().UpdateToCommit = true;
    settings().UpdateMode = false;
    TfraData f;
    f.qryData()->SetDatabaseName("DB1");
    EXPECT_FALSE(f.EditMode());
    f.SetBaseSQL("SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO = 10");
    f.Requery();
    EXPECT_FALSE(f.grdData1()->editing());
    f.SetEditMode(true);
    ASSERT_TRUE(f.grdData1()->editing());
    QAbstractItemModel *m = f.grdData1()->model();
    ASSERT_TRUE(m->setData(m->index(0, 1), "FINANCE"));
    ASSERT_TRUE(m->submit());
    // Committed by the write-back itself: the other session sees it at once.
    EXPECT_EQ(otherSees("SELECT DNAME FROM DEPT WHERE DEPTNO = 10"), QStringList({"FINANCE"}));
}

TEST_F(DataFrameTest, DatesAndRawValuesAreReadAsShown)
{
    db->ExecSQL("CREATE TABLE TYPED (ID NUMBER, D DATE, R RAW(4))");
    db->ExecSQL("INSERT INTO TYPED VALUES (1, TO_DATE('2024-03-01', 'YYYY-MM-DD'), "
                "HEXTORAW('0AFF'))");
    db->ExecSQL("COMMIT");
    open("SELECT ID, D, R FROM TYPED");
    frame->visibleGrid()->setCurrentCell(0, 1);
    // A date is typed as yyyy/MM/dd HH:mm:ss, and a RAW as hex.
    ASSERT_TRUE(edit(0, 1, "2025/12/31 08:30:00"));
    ASSERT_TRUE(edit(0, 2, "BEEF"));
    ASSERT_TRUE(frame->model()->submit());
    db->ExecSQL("COMMIT");
    EXPECT_EQ(otherSees("SELECT TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') || ' ' || RAWTOHEX(R) FROM "
                        "TYPED"),
              QStringList({"2025-12-31 08:30:00 BEEF"}));
    // A text that is no date (or no hex) is refused, not written as NULL.
    EXPECT_FALSE(edit(0, 1, "tomorrow"));
    EXPECT_FALSE(edit(0, 2, "XYZ"));
    // Each refused text raises its own dialog. Nothing stays pending, and the cell keeps its last
    // written value.
    EXPECT_EQ(dialogs.requests().size(), 2);
    EXPECT_EQ(frame->model()->pendingRow(), -1);
    EXPECT_EQ(cell(0, 1), QString("2025/12/31 08:30:00"));
    // A date without time goes by the date format.
    ASSERT_TRUE(edit(0, 1, "2020/02/29"));
    ASSERT_TRUE(frame->model()->submit());
    EXPECT_EQ(cell(0, 1), QString("2020/02/29"));
}

TEST_F(DataFrameTest, TableWindowHidesItsRowIdentifier)
{
    frame->SetHideLastField(true);
    open("SELECT DEPTNO, DNAME, ROWID FROM DEPT WHERE DEPTNO = 10");
    // ROWID is the last field and is hidden: a column here, a row in the transposed grid. The
    // clipboard text leaves it out.
    EXPECT_TRUE(frame->grdData1()->isColumnHidden(2));
    EXPECT_EQ(frame->ClipboardText(true, u'\t'), QString("DEPTNO\tDNAME\r\n10\tACCOUNTING\r\n"));
    frame->SwitchLayout();
    EXPECT_TRUE(frame->grdData2()->isRowHidden(2));
    // Still the key that writes the row back.
    ASSERT_TRUE(edit(0, 1, "BOOKS"));
    ASSERT_TRUE(frame->model()->submit());
    // The statements the frame builds still find the row by ROWID.
    EXPECT_TRUE(frame->qryData()->UpdateSQL()->GetSQL(skDelete).last().contains("ROWID = "));
}

TEST_F(DataFrameTest, RefusedWriteBeforeTheEndListsNoRowTwice)
{
    db->ExecSQL("CREATE TABLE KEYED (N NUMBER PRIMARY KEY)");
    db->ExecSQL("INSERT INTO KEYED SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 600");
    db->ExecSQL("COMMIT");
    open("SELECT N FROM KEYED ORDER BY N");
    // Only part of the 600 rows is read at first.
    ASSERT_LT(frame->model()->rowCount(), 600);
    frame->visibleGrid()->setCurrentCell(0, 0);
    // Setting N to 2 on record 0 would duplicate the primary key, so the write is refused and then
    // reverted to 1.
    ASSERT_TRUE(edit(0, 0, "2"));
    EXPECT_FALSE(frame->model()->submit());
    frame->model()->revert();
    EXPECT_EQ(cell(0, 0), QString("1"));
    EXPECT_TRUE(frame->FetchAll());
    ASSERT_EQ(frame->model()->rowCount(), 600);
    QSet<QString> seen;
    for (int r = 0; r < 600; ++r)
        seen.insert(cell(r, 0));
    // After the refused write and the full read, all 600 values are distinct.
    EXPECT_EQ(seen.size(), 600);
}

TEST_F(DataFrameTest, WindowOpensTheQueryItselfAndSortingKeepsItsParameters)
{
    const QString sql = "SELECT EMPNO, ENAME FROM EMP WHERE DEPTNO = :D";
    frame->SetBaseSQL(sql);
    frame->qryData()->SetSQL(sql);
    // The frame gets an open query with D bound to 10, the three rows of department 10.
    frame->qryData()->ParamByName("D")->SetValue("10");
    frame->qryData()->Open();
    frame->ShowResult();
    EXPECT_EQ(frame->model()->rowCount(), 3);
    clickTitle(1);
    // The ORDER BY is added to the text that still holds :D. The parameter keeps its value, so
    // three rows come back again, with CLARK first.
    EXPECT_EQ(frame->qryData()->sentText(), sql + " ORDER BY ENAME");
    ASSERT_EQ(frame->model()->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QString("CLARK"));
}

namespace {

// Every employee has a department, so the join returns EMP's 14 rows.
const char kJoin[] = "SELECT E.ENAME, E.DEPTNO, D.DEPTNO, D.DNAME FROM EMP E, DEPT D "
                     "WHERE E.DEPTNO = D.DEPTNO";

} // namespace

// A join repeats a column name: the dataset titles the second one "DEPTNO_1", a name
// the server does not know, and the first "DEPTNO" is ambiguous. Both sort by position;
// a column of its own name sorts by that name.
TEST_F(DataFrameTest, RepeatedNamesOfAJoinSortByPosition)
{
    const struct
    {
        int field;
        const char *title;
        const char *orderBy;
        const char *firstName; // ENAME of the first row after the click
    } cases[] = {
        {2, "DEPTNO_1", " ORDER BY 3", nullptr},
        {1, "DEPTNO", " ORDER BY 2", nullptr},
        {3, "DNAME", " ORDER BY DNAME", nullptr},
        {0, "ENAME", " ORDER BY ENAME", "ADAMS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        open(kJoin);
        ASSERT_EQ(frame->model()->headerData(c.field, Qt::Horizontal).toString(), QString(c.title));
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
        clickTitle(c.field);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();
        EXPECT_EQ(selects(), QStringList({QString(kJoin) + c.orderBy}));
        ASSERT_EQ(frame->model()->rowCount(), 14);
        // The rows come in the order of the clicked column.
        QStringList values;
        for (int r = 0; r < 14; ++r)
            values << cell(r, c.field);
        // The values are compared as strings, which matches the numeric order for the two-digit
        // department numbers.
        QStringList sorted = values;
        sorted.sort();
        EXPECT_EQ(values, sorted);
        if (c.firstName)
            EXPECT_EQ(cell(0, 0), QString(c.firstName));
        // The dialogs are cleared so that each case's check for no message starts empty.
        dialogs.clear();
    }
}

// A sort the server refuses leaves the rows that were shown, in their order, and the
// sort that produced them.
TEST_F(DataFrameTest, ARefusedSortKeepsThePreviousRows)
{
    open(kJoin);
    // Sorting by ENAME puts ADAMS first.
    clickTitle(0);
    ASSERT_EQ(frame->model()->rowCount(), 14);
    ASSERT_EQ(cell(0, 0), QString("ADAMS"));
    // The sort on DNAME is refused with ORA-00904, and the scripted OK closes its error dialog.
    testkit::oci().setFaults("ORDER BY DNAME=904");
    dialogs.answer(VxMb::IdOk);
    clickTitle(3);
    testkit::oci().setFaults("");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("ORA-00904")) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(frame->qryData()->Active());
    ASSERT_EQ(frame->model()->rowCount(), 14);
    EXPECT_EQ(cell(0, 0), QString("ADAMS"));
    EXPECT_EQ(frame->SortColumn(), QString("ENAME"));
    // The grid keeps a model after the refused sort, and it is still the model of the visible
    // grid.
    EXPECT_EQ(frame->grdData1()->model(), frame->visibleGrid()->model());
    EXPECT_NE(frame->visibleGrid()->model(), nullptr);
}

// Where the window runs its own text on the edit toggle (the SQL window), a result the
// user sorted is run again by the frame in that order; an unsorted one is left to the
// window.
TEST_F(DataFrameTest, TheEditToggleKeepsTheChosenOrder)
{
    // The window runs its own text on the edit toggle, so the frame itself does not requery.
    frame->SetRequeryOnEditToggle(false);
    frame->SetEditMode(false);
    int announced = 0;
    QObject::connect(frame.get(), &TfraData::editModeChanged, frame.get(),
                     [&announced] { ++announced; });
    open("SELECT EMPNO, ENAME, SAL FROM EMP");
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();
    frame->SetEditMode(true);
    // With no sort, the frame only announces the change once and sends nothing.
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(selects().isEmpty()) << selects().join("\n").toStdString();

    frame->SetEditMode(false);
    announced = 0;
    clickTitle(1);
    ASSERT_EQ(cell(0, 1), QString("ADAMS"));
    testkit::oci().journalClear();
    frame->SetEditMode(true);
    // With a sort chosen, the frame runs the statement again in that order and does not announce
    // the change.
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(selects(), QStringList({"SELECT EMPNO, ENAME, SAL FROM EMP ORDER BY ENAME"}));
    EXPECT_FALSE(frame->qryData()->ReadOnly);
    EXPECT_EQ(cell(0, 1), QString("ADAMS"));
    EXPECT_EQ(frame->SortColumn(), QString("ENAME"));
}

// A record the server refused (a lock) or a text typed without Enter is not dropped by
// closing: the frame asks to write, discard or stay.
TEST_F(DataFrameTest, UnwrittenChangesAreAskedAboutBeforeClosing)
{
    open("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    TvxDBGrid *g = frame->visibleGrid();
    // With nothing unwritten, CloseQuery agrees without asking anything.
    EXPECT_FALSE(frame->HasUnwrittenChange());
    EXPECT_TRUE(frame->CloseQuery());
    EXPECT_TRUE(dialogs.requests().isEmpty());

    g->setCurrentCell(0, 1);
    ASSERT_TRUE(edit(0, 1, "BOOKS"));
    testkit::oci().setFaults("UPDATE DEPT=54");
    // The UPDATE fails as if the row were locked. The message says so and the typed text stays in
    // the cell.
    g->setCurrentCell(1, 1); // leaving the record writes it: locked
    testkit::oci().setFaults("");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("ロックされています"))
        << dialogs.messages()[0].toStdString();
    EXPECT_EQ(cell(0, 1), QString("BOOKS"));
    EXPECT_TRUE(frame->HasUnwrittenChange());

    const QString question = "結果の変更が書き込まれていません。\r\n書き込みますか？";
    dialogs.clear();
    dialogs.answer(VxMb::IdCancel);
    // Cancel keeps the frame open and the edit in place.
    EXPECT_FALSE(frame->CloseQuery());
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].text, question);
    EXPECT_EQ(dialogs.requests()[0].flags, VxMb::YesNoCancel | VxMb::IconQuestion);
    EXPECT_EQ(cell(0, 1), QString("BOOKS"));

    dialogs.clear();
    dialogs.answer(VxMb::IdYes); // the lock is gone now: written
    // Yes writes the record now that the fault is cleared, and closing is allowed.
    EXPECT_TRUE(frame->CloseQuery());
    db->ExecSQL("COMMIT");
    EXPECT_EQ(otherSees("SELECT DNAME FROM DEPT WHERE DEPTNO = 10"), QStringList({"BOOKS"}));

    // Typed into the cell editor, never entered: asked too, and No drops it.
    g->setCurrentCell(1, 1);
    g->edit(g->currentIndex());
    // The cell editor is looked for as the focus widget first, and otherwise among the grid's
    // children.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor)
        editor = g->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("LABS");
    EXPECT_TRUE(frame->HasUnwrittenChange());
    dialogs.clear();
    dialogs.answer(VxMb::IdNo);
    // No drops the typed text: the cell and the server both keep RESEARCH.
    EXPECT_TRUE(frame->CloseQuery());
    EXPECT_EQ(dialogs.requests().size(), 1);
    EXPECT_FALSE(frame->HasUnwrittenChange());
    EXPECT_EQ(cell(1, 1), QString("RESEARCH"));
    EXPECT_EQ(otherSees("SELECT DNAME FROM DEPT WHERE DEPTNO = 20"), QStringList({"RESEARCH"}));
}

// A write whose COMMIT was lost with the connection: the record shows what the server
// holds, not the value it never kept.
TEST_F(DataFrameTest, AFailedCommitShowsTheCommittedValue)
{
    settings().UpdateToCommit = true;
    TfraData f;
    f.qryData()->SetDatabaseName("DB1");
    f.SetBaseSQL("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    f.Requery();
    f.SetEditMode(true);
    QAbstractItemModel *m = f.grdData1()->model();
    ASSERT_TRUE(m->setData(m->index(0, 1), "FINANCE"));
    // The write's COMMIT fails as if the connection were lost.
    testkit::oci().setFaults("COMMIT=3113");
    EXPECT_FALSE(m->submit());
    testkit::oci().setFaults("");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("ORA-03113")) << dialogs.messages()[0].toStdString();
    // The record shows what the server holds, ACCOUNTING, and nothing is left pending.
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QString("ACCOUNTING"));
    EXPECT_FALSE(f.HasUnwrittenChange());
    EXPECT_EQ(otherSees("SELECT DNAME FROM DEPT WHERE DEPTNO = 10"), QStringList({"ACCOUNTING"}));
}
