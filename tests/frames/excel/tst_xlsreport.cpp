// Report definitions (the file round trip, versions, the type's vocabulary, names)
// and the definition reports against the stand-in: a table in a template, a view with
// its DDL, an object list over two schemas with the dates of ALL_OBJECTS.
#include "connection.h"
#include "core/usermenu.h"
#include "core/xlsdef.h"
#include "frames/fxlsexec.h"
#include "frames/xlsbook.h"
#include "frames/xlsreport.h"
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
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

// Google Test uses this overload to print a QString in a failed expectation, as quoted UTF-8 text
// instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using namespace XlsVocab;

// Runs readxlsx.py, found beside the test executable, under python3 on the written workbook and
// waits up to 60 seconds. A non-zero exit fails the test and shows the script's stderr. Stdout is
// parsed as one JSON object; the tests read its "sheets", "cells" and "widths" keys.
QJsonObject readBack(const QString &file)
{
    QProcess p;
    p.start("/usr/bin/python3", {QCoreApplication::applicationDirPath() + "/readxlsx.py", file});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Each cell in "cells" is an array whose element 1 is the text and element 0 the cell's kind. A
// missing sheet or cell yields an empty string, so comparing with "" cannot tell a blank cell from
// an absent one.
QString value(const QJsonObject &book, const QString &sheet, const QString &cell)
{
    return book["cells"].toObject()[sheet].toObject()[cell].toArray().at(1).toString();
}

// The tests compare this with "n" for a number, "s" for text and "d" for a date cell.
QString type(const QJsonObject &book, const QString &sheet, const QString &cell)
{
    return book["cells"].toObject()[sheet].toObject()[cell].toArray().at(0).toString();
}

// Item coordinates are row then column, and body rows count from 1 within a block. With bodyTop 3
// and bodyCount 2, column k fills rows 3+2k and 4+2k: ColumnName goes to B, Pk to C, and DType,
// Length and Scale to B, C and D of the second row. The header puts the table name in B1 and the
// schema in D1. The name also becomes the file name, "テーブル帳票.def".
XlsDefinition sample()
{
    XlsDefinition d;
    d.name = "テーブル帳票";
    d.xlsFile = "form.xlsx";
    d.bodyTop = 3;
    d.bodyCount = 2;
    d.type = Table;
    d.header = {{TableName, 1, 2}, {Schema, 1, 4}};
    d.body = {{ColumnName, 1, 2}, {Pk, 1, 3}, {DType, 2, 2}, {Length, 2, 3}, {Scale, 2, 4}};
    return d;
}

// Gives each test its own temporary folder, which is removed with the fixture.
class XlsDefinitionTest : public testkit::SettingsSandbox
{
protected:
    QTemporaryDir dir;
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        // A failed ASSERT in this void helper returns only from the helper, not from the calling
        // test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(XlsDefinitionTest, AFileRoundTripsAndItsVersionDecides)
{
    QString error;
    const XlsDefinition d = sample();
    // The file name is built from d.name plus ".def", which is why the read below opens
    // "テーブル帳票.def".
    ASSERT_TRUE(XlsDefFiles::write(dir.path(), d, &error)) << error.toStdString();
    // The type is written as its word, not as a number.
    EXPECT_TRUE(XlsDefFiles::toXml(d).contains("TYPE=\"TABLE\""));
    XlsDefinition back;
    ASSERT_EQ(XlsDefFiles::read(dir.filePath("テーブル帳票.def"), &back), XlsDefFiles::Status::Ok);
    // The round trip is checked with XlsDefinition's operator==, so every field it compares must
    // come back unchanged.
    EXPECT_EQ(back, d);
    // The menu reads the same type from it.
    EXPECT_EQ(listReportDefinitions(dir.path()).value(0).tag, int(Table));

    QByteArray text = XlsDefFiles::toXml(d);
    // Only the version attribute differs from a valid file, so WrongVersion must come from the
    // version alone.
    write("v2.def", QByteArray(text).replace("VUZED-VERSION=\"1\"", "VUZED-VERSION=\"2\""));
    EXPECT_EQ(XlsDefFiles::read(dir.filePath("v2.def"), &back), XlsDefFiles::Status::WrongVersion);
    EXPECT_EQ(XlsDefFiles::statusMessage(XlsDefFiles::Status::WrongVersion),
              "このバージョンのファイルには対応していません。");
    // A truncated document is reported as NotXml, a different status from a wrong version.
    write("broken.def", "<VUZED");
    EXPECT_EQ(XlsDefFiles::read(dir.filePath("broken.def"), &back), XlsDefFiles::Status::NotXml);
    EXPECT_EQ(XlsDefFiles::statusMessage(XlsDefFiles::Status::NotXml),
              "指定されたファイルの形式を認識できません。");
    // An older installation's file: CP932, the type as a number.
    QStringEncoder sjis("Shift_JIS");
    // The TYPE attribute holds a number here, and the read maps it to View. XLSDEF carries no
    // name, so the definition's name comes from the file name "old.def".
    QByteArray old = sjis(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><VUZED VUZED-VERSION=\"1\">"
        "<XLSDEF XLSFILE=\"旧帳票.xlsx\" BODYTOP=\"5\" BODYCOUNT=\"1\" TYPE=\"2\">"
        "<HEADER NAME=\"VIEWNAME\" ROW=\"1\" COL=\"1\"/><BODY NAME=\"SEQ\" ROW=\"1\" COL=\"1\"/>"
        "</XLSDEF></VUZED>"));
    write("old.def", old);
    ASSERT_EQ(XlsDefFiles::read(dir.filePath("old.def"), &back), XlsDefFiles::Status::Ok);
    EXPECT_EQ(back.xlsFile, "旧帳票.xlsx");
    EXPECT_EQ(back.type, int(View));
    EXPECT_EQ(back.header, (QList<XlsDefItem>{{ViewName, 1, 1}}));
    EXPECT_EQ(back.body, (QList<XlsDefItem>{{Seq, 1, 1}}));

    // The output dialog's list: by type, last file first, unusable ones skipped.
    QStringList names;
    // Asked for View, the list holds only the old file. v2.def and broken.def never appear in
    // either list because they do not read Ok.
    for (const XlsDefinition &x : XlsDefFiles::list(dir.path(), View))
        names << x.name;
    EXPECT_EQ(names, QStringList{"old"});
    names.clear();
    for (const XlsDefinition &x : XlsDefFiles::list(dir.path()))
        names << x.name;
    EXPECT_EQ(names, QStringList({"テーブル帳票", "old"}));
}

TEST_F(XlsDefinitionTest, TheShippedSamplesReachOnlyAFolderThatDoesNotExistYet)
{
    // The source folder holds one .def file, and the target is a subfolder that does not exist
    // yet.
    write("sample.def", XlsDefFiles::toXml(sample()));
    const QString target = dir.filePath("data/xlsdef");
    // seedSamples returns how many files it copied, here 1.
    EXPECT_EQ(XlsDefFiles::seedSamples(dir.path(), target), 1);
    XlsDefinition d;
    EXPECT_EQ(XlsDefFiles::read(target + "/sample.def", &d), XlsDefFiles::Status::Ok);
    // The user deleted it: it stays deleted.
    QFile::remove(target + "/sample.def");
    // The target now exists, so nothing is copied again and the deleted sample is not restored.
    EXPECT_EQ(XlsDefFiles::seedSamples(dir.path(), target), 0);
    EXPECT_FALSE(QFile::exists(target + "/sample.def"));
}

TEST_F(XlsDefinitionTest, TheTypeIsReadThroughTheVocabularyAndNamesAreChecked)
{
    const struct
    {
        const char *text;
        int type;
    } types[] = {{"OBJECT", 0}, {"TABLE", 1}, {"VIEW", 2}, {"INDEX", 3}, {"0", 0},
                 {"3", 3},      {"130", -1},  {"4", -1},   {"PK", -1},   {"", -1}};
    for (const auto &t : types)
        EXPECT_EQ(reportTypeOf(t.text), t.type) << t.text;
    EXPECT_EQ(entryOfKey("OBJECTTYPE"), int(ObjectType));
    // An unknown key gives 0, not -1 as reportTypeOf does.
    EXPECT_EQ(entryOfKey("NOPE"), 0);
    EXPECT_EQ(displayName(Pk), "主キー");
    // The number of header items offered for a table is pinned here.
    EXPECT_EQ(headerItems(Table).size(), 3 + 17);
    // Views offer exactly the detail items of tables.
    EXPECT_EQ(detailItems(View), detailItems(Table));

    // Names holding either path separator, the dot names, or only a space are refused with an
    // error text.
    for (const char *bad : {"a/b", "a\\b", ".", "..", " "}) {
        XlsDefinition d = sample();
        d.name = bad;
        QString error;
        EXPECT_FALSE(XlsDefFiles::write(dir.path(), d, &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
    // A refused write leaves no file behind, not even a partial one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // A relative template name is resolved against the definitions folder. An absolute path is
    // kept as given.
    EXPECT_EQ(XlsDefFiles::templatePath("form.xlsx", "/defs"), "/defs/form.xlsx");
    EXPECT_EQ(XlsDefFiles::templatePath("/x/form.xlsx", "/defs"), "/x/form.xlsx");
}

class XlsReportTest : public testkit::SettingsSandbox
{
protected:
    std::unique_ptr<testkit::FreshDatabase> fresh;
    std::unique_ptr<DbConnection> scott;
    QTemporaryDir out;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        // Installs the sandbox's paths in the settings before anything reads a folder from them.
        settings().setPaths(paths);
        settings().DateFormat = "yyyy/MM/dd";
        fresh = std::make_unique<testkit::FreshDatabase>();
        scott = testkit::openConnection("SCOTT", "TIGER", 0, fresh->alias());
    }
    void TearDown() override
    {
        // Undoes a shifted clock so it cannot leak into the next test. The connection is released
        // before the database it runs on.
        testkit::oci().setClockOffset(0);
        scott.reset();
        fresh.reset();
        SettingsSandbox::TearDown();
    }
    // Builds the "report" layout of makexlsx.py as form.xlsx in the definitions folder, which is
    // where sample()'s relative xlsFile resolves. mkpath comes first because the folder may not
    // exist yet.
    QString makeForm()
    {
        const QString file = QDir(reportDefinitionFolder()).filePath("form.xlsx");
        QDir().mkpath(reportDefinitionFolder());
        QProcess p;
        p.start("/usr/bin/python3",
                {QCoreApplication::applicationDirPath() + "/makexlsx.py", file, "report"});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return file;
    }
};

TEST_F(XlsReportTest, ATableReportRepeatsTheFormsBlockPerColumn)
{
    makeForm();
    QString error;
    ASSERT_TRUE(XlsDefFiles::write(reportDefinitionFolder(), sample(), &error));
    const QString file = out.filePath("EMP.xlsx");
    writeObjectReport(*scott, "テーブル帳票", 45, "SCOTT", "EMP", file);
    const QJsonObject book = readBack(file);
    const QString s = "定義書";
    // The template's single sheet is kept; the columns do not add sheets.
    EXPECT_EQ(book["sheets"].toArray().size(), 1);
    EXPECT_EQ(value(book, s, "B1"), "EMP");
    EXPECT_EQ(value(book, s, "D1"), "SCOTT");
    const QStringList columns = {"EMPNO",    "ENAME", "JOB",  "MGR",
                                 "HIREDATE", "SAL",   "COMM", "DEPTNO"};
    for (int k = 0; k < columns.size(); ++k) {
        // With bodyTop 3 and two rows per block, column k starts at row 3+2k. For example, SAL is
        // k = 5, so its name is in B13 and its type row is 14.
        const int row = 3 + 2 * k;
        SCOPED_TRACE(row);
        // The block's labels are copied with it.
        EXPECT_EQ(value(book, s, QString("A%1").arg(row)), "列");
        EXPECT_EQ(value(book, s, QString("A%1").arg(row + 1)), "型");
        EXPECT_EQ(value(book, s, QString("B%1").arg(row)), columns[k]);
    }
    // The key's position, numbers as numbers; SAL is NUMBER(7,2).
    EXPECT_EQ(type(book, s, "C3"), "n");
    EXPECT_EQ(value(book, s, "C3").toDouble(), 1);
    EXPECT_EQ(value(book, s, "C5"), "");
    EXPECT_EQ(value(book, s, "B14"), "NUMBER");
    EXPECT_EQ(value(book, s, "C14").toDouble(), 7);
    EXPECT_EQ(value(book, s, "D14").toDouble(), 2);
    EXPECT_EQ(type(book, s, "D14"), "n");
    EXPECT_EQ(value(book, s, "C6").toDouble(), 10); // ENAME VARCHAR2(10)
    EXPECT_EQ(value(book, s, "D6"), "");
    // The footer moved below the last block.
    EXPECT_EQ(value(book, s, "A20"), "以上");
    EXPECT_EQ(value(book, s, "A6"), "型");
}

TEST_F(XlsReportTest, AViewReportCarriesItsDdlAndColumns)
{
    // This view and its column comment exist only in this test's fresh database.
    scott->ExecStatement("CREATE VIEW V_EMP AS SELECT EMPNO, ENAME FROM EMP");
    // The comment starts with "=" to check that it is written as text and not as a formula.
    scott->ExecStatement("COMMENT ON COLUMN V_EMP.ENAME IS '=SUM(A1)'");
    XlsDefinition d;
    d.name = "view";
    d.type = View;
    d.bodyTop = 3;
    d.bodyCount = 1;
    // The DDL goes to A1 and the view name to A2. Each column takes one body row from row 3, so
    // EMPNO lands in row 3 and ENAME in row 4.
    d.header = {{Ddl, 1, 1}, {ViewName, 2, 1}};
    d.body = {{Seq, 1, 1}, {ColumnName, 1, 2}, {Comment, 1, 3}};
    QString error;
    ASSERT_TRUE(XlsDefFiles::write(reportDefinitionFolder(), d, &error));
    const QString file = out.filePath("V_EMP.xlsx");
    writeObjectReport(*scott, "view", 47, "SCOTT", "V_EMP", file);
    const QJsonObject book = readBack(file);
    // This test does not fix the sheet name, so the first sheet is taken.
    const QString s = book["sheets"].toArray().at(0).toString();
    const QString ddl = value(book, s, "A1");
    EXPECT_TRUE(ddl.contains("CREATE OR REPLACE VIEW")) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains("V_EMP")) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains("SELECT EMPNO, ENAME FROM EMP")) << ddl.toStdString();
    EXPECT_EQ(value(book, s, "A2"), "V_EMP");
    EXPECT_EQ(value(book, s, "B3"), "EMPNO");
    EXPECT_EQ(value(book, s, "B4"), "ENAME");
    // The sequence number is written as a numeric cell.
    EXPECT_EQ(type(book, s, "A4"), "n");
    // A comment that looks like a formula stays the text, without a quote before it.
    EXPECT_EQ(value(book, s, "C4"), "=SUM(A1)");
    EXPECT_EQ(type(book, s, "C4"), "s");
}

TEST_F(XlsReportTest, AnObjectListGivesOneSheetPerOwnerWithTheDatesOfAllObjects)
{
    // SYSTEM gathers the groups because the list spans the SCOTT and HR schemas.
    auto system = testkit::openConnection("SYSTEM", "MANAGER", 0, fresh->alias());
    scott->ExecStatement("CREATE TABLE LATER (A NUMBER)");
    // Two days on, the table changes; a day later a grant moves only LAST_DDL_TIME.
    testkit::oci().setClockOffset(2 * 86400);
    scott->ExecStatement("ALTER TABLE LATER ADD (B NUMBER)");
    testkit::oci().setClockOffset(3 * 86400);
    scott->ExecStatement("GRANT SELECT ON LATER TO HR");
    scott->ExecStatement("COMMENT ON TABLE EMP IS 'employees'");
    // Journaling starts only after setup, so the count at the end sees only the report's
    // statements.
    testkit::oci().journalEnable(1);
    testkit::oci().journalClear();

    // The input is mixed across owners and unsorted. The output sorts sheets by owner and objects
    // by name within each sheet: EMPLOYEES before REGIONS, EMP before LATER.
    const QList<XlsReportObject> objects = {{"TABLE", "SCOTT", "LATER", 45},
                                            {"TABLE", "HR", "EMPLOYEES", 45},
                                            {"TABLE", "SCOTT", "EMP", 45},
                                            {"TABLE", "HR", "REGIONS", 45}};
    bool stopped = false;
    // An empty progress callback never asks to stop, so stopped stays false.
    const QList<XlsReportGroup> groups = objectListGroups(*system, objects, {}, &stopped);
    EXPECT_FALSE(stopped);
    XlsDefinition d;
    d.type = ObjectList;
    d.bodyTop = 3;
    d.bodyCount = 1;
    d.header = {{ObjectType, 1, 1}, {Schema, 1, 2}};
    d.body = {{Seq, 1, 1}, {ObjectName, 1, 2}, {CDate, 1, 3}, {UDate, 1, 4}, {Comment, 1, 5}};
    const QString file = out.filePath("objlist.xlsx");
    // The definition names no template file.
    writeXlsReport(d, reportDefinitionFolder(), groups, file);
    const QJsonObject book = readBack(file);
    // Each sheet is named after the object type and the owner, joined by a dot.
    EXPECT_EQ(book["sheets"].toArray(), QJsonArray({"TABLE.HR", "TABLE.SCOTT"}));
    EXPECT_EQ(value(book, "TABLE.HR", "B1"), "HR");
    EXPECT_EQ(value(book, "TABLE.SCOTT", "B1"), "SCOTT");
    EXPECT_EQ(value(book, "TABLE.HR", "B3"), "EMPLOYEES");
    EXPECT_EQ(value(book, "TABLE.HR", "B4"), "REGIONS");
    EXPECT_EQ(value(book, "TABLE.SCOTT", "B3"), "EMP");
    EXPECT_EQ(value(book, "TABLE.SCOTT", "B4"), "LATER");
    for (const char *sheet : {"TABLE.HR", "TABLE.SCOTT"}) {
        EXPECT_EQ(value(book, sheet, "A3").toDouble(), 1);
        EXPECT_EQ(value(book, sheet, "A4").toDouble(), 2);
        EXPECT_EQ(type(book, sheet, "C3"), "d");
    }
    EXPECT_EQ(value(book, "TABLE.SCOTT", "E3"), "employees");
    // The width of the date column is checked to lie within one unit of 12.
    EXPECT_NEAR(book["widths"].toObject()["TABLE.SCOTT"].toObject()["C"].toDouble(), 12, 1);
    // UDATE: only where it differs from CDATE; the change's day, not the grant's.
    EXPECT_EQ(value(book, "TABLE.SCOTT", "D3"), "");
    const QDate created = QDate::fromString(value(book, "TABLE.SCOTT", "C4").left(10), Qt::ISODate);
    const QDate updated = QDate::fromString(value(book, "TABLE.SCOTT", "D4").left(10), Qt::ISODate);
    ASSERT_TRUE(created.isValid());
    // The update date is two days after creation, which is the ALTER's day. LAST_DDL_TIME below
    // says three days, the GRANT's day, so the report's date must come from another source.
    EXPECT_EQ(created.daysTo(updated), 2);

    // The grant is DDL on the table all the same.
    auto times = scott->OpenQuery("SELECT TO_CHAR(LAST_DDL_TIME, 'yyyy-mm-dd') FROM ALL_OBJECTS "
                                  "WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'LATER'");
    EXPECT_EQ(created.daysTo(QDate::fromString(times->Fields(0)->AsString(), Qt::ISODate)), 3);
    times.reset();

    int datesQueries = 0;
    for (const QString &text : testkit::journalTexts())
        if (text.startsWith(QString::fromLatin1(kXlsObjectDatesSql)))
            ++datesQueries;
    // Four objects give four runs of the dates query, one per object.
    EXPECT_EQ(datesQueries, 4);
}

TEST_F(XlsReportTest, ARunOverSeveralObjectsNamesEachFailureAndCountsWhatItWrote)
{
    QString error;
    XlsDefinition d = sample();
    // With no template, the report is written without a form.
    d.xlsFile.clear();
    ASSERT_TRUE(XlsDefFiles::write(reportDefinitionFolder(), d, &error));
    // Of these four, only EMP and DEPT count as written and only NO_SUCH as a failure.
    const QList<XlsReportObject> objects = {{"TABLE", "SCOTT", "EMP", 45},
                                            {"SEQUENCE", "SCOTT", "S", 49},
                                            {"TABLE", "SCOTT", "NO_SUCH", 45},
                                            {"TABLE", "SCOTT", "DEPT", 45}};
    // EMP.xlsx exists already: the new one gets a number.
    QFile existing(out.filePath("EMP.xlsx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // runObjectReports picks each file name and records failures. The callback does the actual
    // writing, and an exception it throws is recorded against that object.
    const XlsReportRun run =
        runObjectReports(objects, out.path(),
                         [&](const XlsReportObject &o, const QString &file) {
                             writeObjectReport(*scott, d.name, o.typeCode, o.owner, o.name, file);
                         },
                         {});
    EXPECT_EQ(run.written, 2);
    EXPECT_FALSE(run.stopped);
    ASSERT_EQ(run.failures.size(), 1);
    // A failure is recorded as "OWNER.NAME: " followed by the reason.
    EXPECT_TRUE(run.failures[0].startsWith("SCOTT.NO_SUCH: ")) << run.failures[0].toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath("EMP01.xlsx")));
    EXPECT_TRUE(QFile::exists(out.filePath("DEPT.xlsx")));
    // The closing message names the definition, gives the written count and repeats each failure.
    const QString message = xlsReportClosingMessage(d.name, run);
    EXPECT_TRUE(message.startsWith("テーブル帳票 の出力が完了しました。"));
    EXPECT_TRUE(message.contains("2 件のオブジェクトを出力しました。"));
    EXPECT_TRUE(message.contains(run.failures[0]));

    // Escape before the second object: one written, and the message says it stopped.
    const XlsReportRun stopped = runObjectReports(
        objects, out.path(),
        [&](const XlsReportObject &o, const QString &file) {
            writeObjectReport(*scott, d.name, o.typeCode, o.owner, o.name, file);
        },
        [](int done, int) { return done < 1; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.written, 1);
    EXPECT_TRUE(xlsReportClosingMessage(d.name, stopped).contains("中断"));
}

TEST_F(XlsReportTest, TheOutputDialogListsTheDefinitionsOfItsTypeAndWantsOne)
{
    // The script records message boxes instead of showing them, and answers them as told.
    TvxDialogScript dialogs;
    QString error;
    XlsDefinition table = sample();
    XlsDefinition view = sample();
    view.name = "view";
    view.type = View;
    ASSERT_TRUE(XlsDefFiles::write(reportDefinitionFolder(), table, &error));
    ASSERT_TRUE(XlsDefFiles::write(reportDefinitionFolder(), view, &error));
    // Only definitions of the dialog's type are listed, so the table definition is left out.
    TfrmXlsExec forView(View, out.filePath("V.xlsx"));
    auto *list = forView.findChild<QComboBox *>("cmbDefinition");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "view");
    EXPECT_TRUE(forView.start());
    // No index definitions exist, so nothing can be chosen, start() fails, and the user is asked
    // to pick a definition name.
    TfrmXlsExec forIndex(Index, out.filePath("I.xlsx"));
    EXPECT_FALSE(forIndex.start());
    EXPECT_EQ(dialogs.messages(), QStringList{"定義名を選択して下さい。"});
}

} // namespace
