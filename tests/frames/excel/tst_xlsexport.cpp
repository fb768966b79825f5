// Result export against the stand-in: a result frame's rows written to .xlsx and read
// back with openpyxl (cell by cell: address, type, value, format), the sheet limits,
// cut values, the atomic save, and the export dialog.
#include "frames/fxlssql.h"
#include "frames/rdata.h"
#include "frames/xlsbook.h"
#include "frames/xlsexport.h"
#include "frames/xlstemplate.h"
#include "oracle/ociquery.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

// Lets gtest print a QString in failure messages as quoted UTF-8, not as raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// What openpyxl reads: per sheet, address -> [type, value, number format, bold].
struct ReadBack
{
    // Sheet names in workbook order, plus the active sheet and its selected range.
    QStringList sheets;
    QString active, selection;
    QJsonObject cells, widths;
    // A missing sheet or address yields an empty array, which the tests use to mean "no cell".
    QJsonArray cell(const QString &sheet, const QString &address) const
    {
        return cells.value(sheet).toObject().value(address).toArray();
    }
    int cellCount(const QString &sheet) const { return int(cells.value(sheet).toObject().size()); }
};

// Runs readxlsx.py, from the test binary's folder, under python3 and waits up to 60 s. A nonzero
// exit records stderr; output that does not parse as JSON leaves every field empty.
ReadBack readBack(const QString &file)
{
    QProcess p;
    const QString script = QCoreApplication::applicationDirPath() + QStringLiteral("/readxlsx.py");
    p.start(QStringLiteral("/usr/bin/python3"), {script, file});
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    ReadBack r;
    for (const QJsonValue &v : o.value("sheets").toArray())
        r.sheets << v.toString();
    r.active = o.value("active").toString();
    r.selection = o.value("selection").toString();
    r.cells = o.value("cells").toObject();
    r.widths = o.value("widths").toObject();
    return r;
}

// Each test gets a fresh database and a TfraData whose query runs on the alias XL1 opened here.
// The date and time formats set here decide how a date the sheet cannot hold is written as text.
class ExcelExportTest : public testkit::SettingsSandbox
{
protected:
    std::unique_ptr<testkit::FreshDatabase> fresh;
    std::unique_ptr<TvxOraDatabase> db;
    std::unique_ptr<TfraData> frame;
    QTemporaryDir out;
    TvxDialogScript dialogs;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().setPaths(paths);
        settings().DateFormat = QStringLiteral("yyyy/MM/dd");
        settings().TimeFormat = QStringLiteral("HH:mm:ss");
        fresh = std::make_unique<testkit::FreshDatabase>();
        db = std::make_unique<TvxOraDatabase>();
        db->SetDatabaseName("XL1");
        db->SetConnectString("SCOTT/TIGER@TESTDB");
        db->LoginPrompt = false;
        db->SilentMode = true;
        db->Open();
        frame = std::make_unique<TfraData>();
        frame->qryData()->SetDatabaseName("XL1");
        frame->resize(800, 400);
    }
    void TearDown() override
    {
        // Torn down in reverse order of creation: frame, then connection, then database.
        frame.reset();
        db.reset();
        fresh.reset();
        SettingsSandbox::TearDown();
    }
    // A throwaway query on XL1, for DDL and inserts the frame does not need to see.
    void exec(const QString &sql)
    {
        TvxOraQuery q;
        q.SetDatabaseName("XL1");
        q.SetSQL(sql);
        q.ExecSQL();
    }
    // The frame rereads its base SQL, and the export works from that result.
    void open(const QString &sql)
    {
        frame->SetBaseSQL(sql);
        frame->Requery();
    }
    // The fixture of every kind of value a result holds.
    void fixture()
    {
        // One column per kind of value: scaled number, 20-digit number, leading-zero text,
        // formula-like text, non-ASCII text, multi-line text, date, raw.
        exec("CREATE TABLE XT (N NUMBER(7,2), BIG NUMBER, CODE VARCHAR2(10), F VARCHAR2(10), "
             "JP VARCHAR2(40), ML VARCHAR2(40), D DATE, R RAW(4))");
        exec("INSERT INTO XT VALUES (12345.67, 12345678901234567890, '001', '=1+1', "
             "'日本語のテキスト', 'line1' || CHR(10) || 'line2', "
             "TO_DATE('2024-03-15 13:45:30', 'YYYY-MM-DD HH24:MI:SS'), HEXTORAW('0AFF'))");
        // All nulls but N and D, and a date from 1850, to test empty cells and a date written as
        // text.
        exec("INSERT INTO XT VALUES (-1.5, NULL, NULL, NULL, NULL, NULL, "
             "TO_DATE('1850-06-01', 'YYYY-MM-DD'), NULL)");
        exec("INSERT INTO XT VALUES (0, 7, 'x', 'y', 'z', 'w', "
             "TO_DATE('2001-02-03', 'YYYY-MM-DD'), HEXTORAW('00'))");
        open("SELECT * FROM XT ORDER BY N DESC");
    }
    // Only the file is set; every other option keeps its default, so each test names just what it
    // changes.
    XlsExportOptions options(const QString &name)
    {
        XlsExportOptions o;
        o.file = out.filePath(name);
        return o;
    }
};

// address stays empty in the table, because checkValues gets the address from the layout's
// mapping.
struct Expect
{
    const char *address;
    const char *type; // openpyxl: s string, n number, d date
    const char *value;
    bool text; // formatted "@"
};

// Records 0..2 are the rows ordered N DESC: 12345.67, 0, -1.5. `cell` maps a record
// and field to the address of the layout under test.
void checkValues(const ReadBack &r, const QString &sheet,
                 const std::function<QString(int record, int field)> &cell)
{
    // BIG is too long for a number and comes back as a plain string, not "@" text. The text
    // columns carry "@" so leading zeros, "=1+1" and newlines stay literal. The 1850 date comes
    // back as a string in DateFormat (yyyy/MM/dd) without "@".
    const struct
    {
        int record, field;
        Expect e;
    } table[] = {
        {0, 0, {"", "n", "12345.67", false}},
        {0, 1, {"", "s", "12345678901234567890", false}},
        {0, 2, {"", "s", "001", true}},
        {0, 3, {"", "s", "=1+1", true}},
        {0, 4, {"", "s", "日本語のテキスト", true}},
        {0, 5, {"", "s", "line1\nline2", true}},
        {0, 6, {"", "d", "2024-03-15 13:45:30", false}},
        {0, 7, {"", "s", "0AFF", true}},
        {1, 0, {"", "n", "0", false}},
        {1, 1, {"", "n", "7", false}},
        {1, 6, {"", "d", "2001-02-03 00:00:00", false}},
        {1, 7, {"", "s", "00", true}},
        {2, 0, {"", "n", "-1.5", false}},
        {2, 6, {"", "s", "1850/06/01", false}},
    };
    for (const auto &t : table) {
        const QString address = cell(t.record, t.field);
        const QJsonArray c = r.cell(sheet, address);
        SCOPED_TRACE(address.toStdString());
        // Four entries means the cell exists; anything else stops this row before indexing into
        // it.
        ASSERT_EQ(c.size(), 4);
        EXPECT_EQ(c[0].toString(), QString::fromUtf8(t.e.type));
        // Numbers are compared as doubles, since the read-back text of a number need not match the
        // inserted literal.
        if (QString::fromUtf8(t.e.type) == "n")
            EXPECT_DOUBLE_EQ(c[1].toString().toDouble(), QString::fromUtf8(t.e.value).toDouble());
        else
            EXPECT_EQ(c[1].toString(), QString::fromUtf8(t.e.value));
        EXPECT_EQ(c[2].toString() == "@", t.e.text);
    }
    // NULLs are no cells: record 2 has only N and D.
    for (int f : {1, 2, 3, 4, 5, 7})
        EXPECT_TRUE(r.cell(sheet, cell(2, f)).isEmpty()) << cell(2, f).toStdString();
}

TEST_F(ExcelExportTest, EveryValueReadsBackDownAndAcrossWithAndWithoutTitles)
{
    fixture();
    for (bool across : {false, true})
        for (bool titles : {true, false}) {
            SCOPED_TRACE(across ? "across" : "down");
            SCOPED_TRACE(titles ? "titles" : "no titles");
            XlsExportOptions o = options(QString("t%1%2.xlsx").arg(across).arg(titles));
            // cellName takes a zero-based row then column: with titles, down, record 0 field 0 is
            // cellName(3, 2) = C4.
            o.left = 2; // C
            o.top = 2;  // row 3
            o.across = across;
            o.titles = titles;
            o.sheet = QStringLiteral("結果");
            const XlsExportResult result = RunResultExport(frame.get(), o, false);
            EXPECT_FALSE(result.stopped);
            EXPECT_EQ(result.cut, 0);
            const ReadBack r = readBack(o.file);
            EXPECT_EQ(r.sheets, QStringList{"結果"});
            EXPECT_EQ(r.active, "結果");
            EXPECT_EQ(r.selection, "A1");
            const int first = titles ? 1 : 0;
            // Down puts records in rows and fields in columns; across swaps them. first moves the
            // records past the title line.
            auto cell = [&](int record, int field) {
                return across ? VxXls::cellName(2 + field, 2 + first + record)
                              : VxXls::cellName(2 + first + record, 2 + field);
            };
            checkValues(r, "結果", cell);
            const QStringList names = {"N", "BIG", "CODE", "F", "JP", "ML", "D", "R"};
            for (int f = 0; f < names.size(); ++f) {
                const QString address =
                    across ? VxXls::cellName(2 + f, 2) : VxXls::cellName(2, 2 + f);
                if (titles)
                    EXPECT_EQ(r.cell("結果", address)[1].toString(), names[f]);
            }
            // Titles (8), record 0 (8), record 1 (8, none null), and record 2 with only N and D
            // (2): 26 cells, or 18 without titles.
            const int cells = (titles ? 8 : 0) + 8 + 8 + 2;
            EXPECT_EQ(r.cellCount("結果"), cells);
            // Across: the title column is widened, wherever it starts; column A keeps
            // its default.
            const QJsonObject widths = r.widths.value("結果").toObject();
            EXPECT_FALSE(widths.contains("A"));
            if (across && titles)
                EXPECT_NEAR(widths.value("C").toDouble(), 20, 1);
        }
}

TEST_F(ExcelExportTest, LongTextArrivesWholeAndOverlongValuesAreCutWithTheirFirstCell)
{
    // More than 65,535 bytes of text across many rows, and one LONG beyond a cell.
    exec("CREATE TABLE LT (ID NUMBER, S VARCHAR2(4000))");
    exec("CREATE TABLE LG (ID NUMBER, L LONG)");
    // 40 rows of 1300 characters of multi-byte text make well over 65,535 bytes in all, yet each
    // value fits a cell.
    for (int i = 1; i <= 40; ++i)
        exec(QString("INSERT INTO LT VALUES (%1, RPAD('%2', 1300, '日'))").arg(i).arg(i));
    {
        TvxOraQuery q;
        q.SetDatabaseName("XL1");
        q.SetSQL("INSERT INTO LG VALUES (1, :V)");
        // A LONG bind carries the 40000-character value that is longer than a cell can hold.
        q.ParamByName("V")->ODataType = otLong;
        q.ParamByName("V")->SetValue(QString(40000, u'y'));
        q.ExecSQL();
    }
    open("SELECT * FROM LT ORDER BY ID");
    XlsExportOptions o = options("long.xlsx");
    EXPECT_EQ(RunResultExport(frame.get(), o, false).cut, 0);
    ReadBack r = readBack(o.file);
    const QString sheet = r.sheets.value(0);
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(r.cell(sheet, VxXls::cellName(i, 0))[1].toString(), QString::number(i));
        EXPECT_EQ(r.cell(sheet, VxXls::cellName(i, 1))[1].toString(),
                  QString::number(i).leftJustified(1300, u'日'));
    }
    // Two titles plus 40 records of two fields.
    EXPECT_EQ(r.cellCount(sheet), 2 + 80);

    open("SELECT * FROM LG");
    o = options("cut.xlsx");
    // With left = 1 the LONG column L lands in column C, and its one row below the title in row 2,
    // hence C2.
    o.left = 1;
    const XlsExportResult result = RunResultExport(frame.get(), o, false);
    EXPECT_EQ(result.cut, 1);
    EXPECT_EQ(result.firstCut, "C2");
    EXPECT_TRUE(xlsExportClosingMessage(result).contains("C2"));
    EXPECT_TRUE(xlsExportClosingMessage(result).contains("1 件"));
    r = readBack(o.file);
    EXPECT_EQ(r.cell(r.sheets.value(0), "C2")[1].toString().size(), VxXls::kMaxText);
}

TEST_F(ExcelExportTest, ResultsBeyondTheSheetAreRefusedBeforeAnythingIsWritten)
{
    XlsExportSource source;
    // A two-field source that answers "1" for every cell, so only the size decides refusal.
    source.fields = {{"A", XlsValueKind::Number, 5}, {"B", XlsValueKind::Text, 5}};
    source.text = [](int, int, bool *isNull) {
        *isNull = false;
        return QStringLiteral("1");
    };
    // Limits are 16384 columns and 1048576 rows, and the title line takes one of them: 1048575
    // records plus the title fill the rows exactly, one more is refused. Down, starting at column
    // 16383 with two fields needs column 16385.
    struct Case
    {
        bool across;
        int records, top, left;
        bool refused;
        const char *limit;
    } cases[] = {
        {true, 16400, 0, 0, true, "16384"},   {true, 16383, 0, 0, false, ""},
        {false, 1048575, 0, 0, false, ""},    {false, 1048576, 0, 0, true, "1048576"},
        {false, 10, 0, 16383, true, "16384"}, {false, 10, 1048570, 0, true, "1048576"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        source.records = c.records;
        XlsExportOptions o = options("limit.xlsx");
        o.across = c.across;
        o.top = c.top;
        o.left = c.left;
        bool asked = false;
        try {
            // Stopped at once, so an accepted size costs nothing.
            exportResult(source, o, [&](int, int) {
                asked = true;
                return false;
            });
            EXPECT_FALSE(c.refused);
            EXPECT_TRUE(asked);
        } catch (const EXlsError &e) {
            EXPECT_TRUE(c.refused);
            EXPECT_FALSE(asked);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.limit))) << e.what();
        }
        // Neither a refused nor a stopped export leaves a file.
        EXPECT_FALSE(QFile::exists(o.file));
    }
}

TEST_F(ExcelExportTest, AFailedOrStoppedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    fixture();
    const QString target = out.filePath("keep.xlsx");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old workbook");
    old.close();
    // Lists hidden entries too, so a leftover temporary file beside the target would fail this
    // check.
    auto onlyTarget = [&] {
        return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
               QStringList{"keep.xlsx"};
    };
    auto oldKept = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "old workbook";
    };

    // The temporary folder vanishes before the workbook is closed.
    for (bool constantMemory : {false, true}) {
        VxWorkbook::Options bo;
        bo.constantMemory = constantMemory;
        VxWorkbook book(target, bo);
        const int s = book.addSheet("S");
        book.writeString(s, 0, 0, "new");
        ASSERT_TRUE(QDir(book.temporaryFolder()).removeRecursively());
        try {
            book.save();
            ADD_FAILURE() << "saved without its working folder";
        } catch (const EXlsError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(target)));
        }
    }
    EXPECT_TRUE(oldKept());
    EXPECT_TRUE(onlyTarget());

    // Escape: nothing is written, and the caller is told it stopped.
    XlsExportOptions o = options("keep.xlsx");
    XlsExportSource source;
    source.fields = {{"A", XlsValueKind::Number, 5}};
    source.records = 3;
    source.text = [](int, int, bool *isNull) {
        *isNull = false;
        return QStringLiteral("1");
    };
    const XlsExportResult stopped =
        exportResult(source, o, [](int written, int) { return written < 2; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(oldKept());
    EXPECT_TRUE(onlyTarget());

    // A destination below a regular file: the folder cannot be made.
    o.file = target + "/sub/new.xlsx";
    try {
        exportResult(source, o);
        ADD_FAILURE() << "wrote below a file";
    } catch (const EXlsError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(o.file))) << e.what();
        EXPECT_TRUE(e.message().contains("フォルダ")) << e.what();
    }
    EXPECT_TRUE(oldKept());
    EXPECT_TRUE(onlyTarget());

    // Success replaces the old file.
    o.file = target;
    // Stands for a complete run; it must replace the old file and leave nothing else behind.
    exportResult(source, o);
    EXPECT_FALSE(oldKept());
    EXPECT_TRUE(onlyTarget());
    // One title plus three records on the default sheet.
    EXPECT_EQ(readBack(target).cellCount("Sheet1"), 4);
}

TEST_F(ExcelExportTest, TheDialogChecksItsFieldsAndStoresTheSettings)
{
    const QString file = out.filePath("d.xlsx");
    TfrmXlsSQL dialog(file, true);
    auto *row = dialog.findChild<QLineEdit *>("txtTop");
    auto *sheet = dialog.findChild<QLineEdit *>("txtSheet");
    auto *left = dialog.findChild<QComboBox *>("cmbLeft");
    ASSERT_TRUE(row && sheet && left);
    // A to IV, as the options dialog offers.
    EXPECT_EQ(left->count(), 256);
    EXPECT_EQ(left->itemText(255), "IV");

    // Each bad row gives exactly one message, the range message, and start() returns false.
    for (const char *bad : {"0", "65537", "x"}) {
        row->setText(bad);
        dialogs.clear();
        EXPECT_FALSE(dialog.start()) << bad;
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("行は 1 ～ 65536 の範囲で指定して下さい。")});
    }
    // The highest row accepted; it is stored zero-based as 65535 below.
    row->setText("65536");
    // A colon, a bracket or a 32-character name each give one message.
    for (const char *bad : {"a:b", "a[1]", "12345678901234567890123456789012"}) {
        sheet->setText(bad);
        dialogs.clear();
        EXPECT_FALSE(dialog.start()) << bad;
        EXPECT_EQ(dialogs.messages().size(), 1);
    }
    sheet->setText("Data");
    left->setCurrentIndex(255);

    // An existing file: No keeps the dialog and stores nothing.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dialogs.clear();
    dialogs.answer(VxMb::IdNo);
    // Answering No to the overwrite question keeps the dialog open and stores none of the fields.
    EXPECT_FALSE(dialog.start());
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].flags, int(VxMb::DestructiveQuestion));
    EXPECT_EQ(dialogs.requests()[0].text, file + " はすでに存在します。\r\n上書きしますか？");
    EXPECT_NE(settings().ExcelSheet, "Data");

    dialogs.answer(VxMb::IdYes);
    EXPECT_TRUE(dialog.start());
    EXPECT_EQ(settings().ExcelSheet, "Data");
    EXPECT_EQ(settings().ExcelTop, 65535);
    // The combo index is stored as is: 255 for column IV.
    EXPECT_EQ(settings().ExcelLeft, 255);
}

// Builds the template with makexlsx.py from the test binary's folder. The path is returned even if
// the script failed, after the failure has been recorded.
QString makeTemplate(const QString &file)
{
    QProcess p;
    p.start("/usr/bin/python3", {QCoreApplication::applicationDirPath() + "/makexlsx.py", file});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return file;
}

TEST_F(ExcelExportTest, ATemplateSheetIsFilledWhileTheOtherSheetsAndStylesStay)
{
    const QString form = makeTemplate(out.filePath("form.xlsx"));
    open("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    // "data" matches the existing sheet Data despite its case, so it is filled in place; "New" is
    // added after the template's sheets.
    for (const char *sheet : {"data", "New"}) {
        SCOPED_TRACE(sheet);
        XlsExportOptions o = options(QString("filled-%1.xlsx").arg(sheet));
        o.templateFile = form;
        o.sheet = sheet;
        o.top = 2;  // row 3
        o.left = 1; // B
        const XlsExportResult result = RunResultExport(frame.get(), o, false);
        // The warning is exactly what the reader reports for this template, so the export and a
        // direct read agree.
        EXPECT_EQ(result.templateWarning, xlsDroppedWarning(VxXlsTemplate::read(form)));
        EXPECT_TRUE(result.templateWarning.contains("コメント"));
        const ReadBack r = readBack(o.file);
        const QString target = QString(sheet) == "data" ? "Data" : "New";
        EXPECT_EQ(r.sheets, QString(sheet) == "data" ? QStringList({"Cover", "Data"})
                                                     : QStringList({"Cover", "Data", "New"}));
        EXPECT_EQ(r.active, target);
        // The other sheets as they were.
        EXPECT_EQ(r.cell("Cover", "A1")[1].toString(), "表紙");
        EXPECT_TRUE(r.cell("Cover", "A1")[3].toBool());
        EXPECT_EQ(r.cell("Cover", "A2")[1].toString().toDouble(), 42);
        EXPECT_NEAR(r.widths.value("Cover").toObject().value("A").toDouble(), 30, 1);
        EXPECT_EQ(r.cell("Data", "A1")[1].toString(), "header");
        // The rows at B3 on; C4 keeps its bold style under the written value.
        EXPECT_EQ(r.cell(target, "B3")[1].toString(), "DEPTNO");
        EXPECT_EQ(r.cell(target, "C4")[1].toString(), "ACCOUNTING");
        // Only the template's Data sheet has the bold style at C4; the added sheet has none to
        // keep.
        EXPECT_EQ(r.cell(target, "C4")[3].toBool(), target == "Data");
        // Rows 4 to 7 hold the four departments, so B7 is the last DEPTNO.
        EXPECT_EQ(r.cell(target, "B7")[1].toString().toDouble(), 40);
    }
}

TEST_F(ExcelExportTest, ABinaryWorkbookIsRefusedWithAdviceAndNothingIsWritten)
{
    const QString xls = out.filePath("old.xls");
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Eight header bytes plus zero padding to 512 bytes, standing in for a binary workbook.
    f.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    f.close();
    open("SELECT DEPTNO FROM DEPT");
    XlsExportOptions o = options("x.xlsx");
    o.templateFile = xls;
    try {
        RunResultExport(frame.get(), o, false);
        ADD_FAILURE() << "a binary workbook was taken";
    } catch (const EXlsError &e) {
        // The refusal comes before any output, and its text comes from the same function the
        // application uses.
        EXPECT_EQ(e.message(), xlsBinaryRefusal(xls));
        EXPECT_TRUE(e.message().contains(".xlsx"));
    }
    EXPECT_FALSE(QFile::exists(o.file));
}

TEST_F(ExcelExportTest, TheButtonRereadsThroughTheWindowsHookAndTellsWhatHappened)
{
    const QString file = out.filePath("button.xlsx");
    int requeries = 0;
    frame->SetExportRequery([&] { ++requeries; });
    // The hook replaces showing the dialog: it fills the file name and runs the same start() as OK
    // would.
    TfrmXlsSQL::setHook([&](TfrmXlsSQL &dialog) {
        dialog.findChild<QLineEdit *>("txtFileName")->setText(file);
        return dialog.start();
    });
    // Nothing open and the hook opens nothing: no file, a warning.
    frame->ExcelOutput();
    EXPECT_EQ(requeries, 1);
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].text, "SQL が結果を返しませんでした。");
    EXPECT_EQ(dialogs.requests()[0].flags, int(VxMb::IconWarning));
    EXPECT_FALSE(QFile::exists(file));

    // The window's hook opens the result; re-read only when asked.
    frame->SetExportRequery([&] {
        ++requeries;
        open("SELECT DEPTNO, DNAME FROM DEPT ORDER BY DEPTNO");
    });
    dialogs.clear();
    // The reread now opens the result. Titles at row 1 put the first DNAME at B2.
    frame->ExcelOutput();
    EXPECT_EQ(requeries, 2);
    EXPECT_EQ(dialogs.messages(), QStringList{"ファイルに出力しました。"});
    EXPECT_EQ(readBack(file).cell("Sheet1", "B2")[1].toString(), "ACCOUNTING");

    settings().ExcelRefresh = true;
    dialogs.clear();
    // The file exists now, so each further export asks to overwrite.
    dialogs.answer(VxMb::IdYes); // overwrite
    frame->ExcelOutput();
    EXPECT_EQ(requeries, 3);
    settings().ExcelRefresh = false;
    dialogs.clear();
    dialogs.answer(VxMb::IdYes);
    // With a result already open and ExcelRefresh off, no reread happens, so the count stays at 3.
    frame->ExcelOutput();
    EXPECT_EQ(requeries, 3);
    TfrmXlsSQL::setHook({});
}

} // namespace

namespace {

// Runs the vexilo-result tool, from the parent of the test binary's folder, against the fresh
// database. The tool runs with its own empty settings folders and no display.
class ResultToolTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase fresh;
    QTemporaryDir dir;

    int run(const QStringList &args, QString *err)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Default settings: nothing of the user's own.
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/../vexilo-result",
                QStringList{"/U=SCOTT/TIGER@" + fresh.alias()} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *err = QString::fromUtf8(p.readAllStandardError());
        // stderr is captured for the caller; the exit code tells success from failure.
        return p.exitCode();
    }
};

TEST_F(ResultToolTest, XlsWritesTheQueryOrExitsWithTheMessageAndNoFile)
{
    QString err;
    const QString file = dir.filePath("out/emp.xlsx");
    // The out folder does not exist yet, so the tool must create it.
    ASSERT_EQ(run({"/XLS=" + file, "SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO"}, &err), 0)
        << err.toStdString();
    const ReadBack r = readBack(file);
    const QString sheet = r.sheets.value(0);
    EXPECT_EQ(r.cell(sheet, "A1")[1].toString(), "EMPNO");
    EXPECT_EQ(r.cell(sheet, "B2")[1].toString(), "SMITH");
    EXPECT_EQ(r.cell(sheet, "A2")[0].toString(), "n");
    // Two columns over 15 rows: the title row plus the employees.
    EXPECT_EQ(r.cellCount(sheet), 2 * 15);

    const QString bad = dir.filePath("bad.xlsx");
    EXPECT_EQ(run({"/XLS=" + bad, "SELECT * FROM NO_SUCH_TABLE"}, &err), 1);
    EXPECT_TRUE(err.contains("ORA-00942")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(bad));
    // Only files, hidden ones included, are listed; the config and data folders are directories,
    // so any entry means a leftover from the failed run.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
