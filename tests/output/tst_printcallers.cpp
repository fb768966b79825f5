// The windows that print, over the stand-in: the browser's selected objects in one job,
// each numbered from 1, and a table window's source page.
#include "browserfixture.h"
#include "objects/ftable.h"
#include "output/fxlssetup.h"
#include "printcheck.h"
#include "tablefixture.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Starts a print, presses "印刷" in the dialog and names the PDF file; its pages.
QList<QStringList> printToPdf(TvxDialogScript &dialogs, const std::function<void()> &start)
{
    // The directory is deleted when the function returns, so the PDF is read into page texts here,
    // while its file still exists.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    // The path is queued before the print starts, so it is already waiting when the job asks for a
    // file name.
    dialogs.answerPaths({pdf});
    testkit::ModalSteps steps;
    steps.steps << [](QWidget *dialog) {
        dialog->findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
    };
    // The steps are armed before start() runs, so they are in place when the modal print dialog
    // opens.
    steps.start();
    start();
    // Exactly one modal dialog, the print dialog, may appear during the whole job.
    EXPECT_EQ(steps.seen, QStringList{"frmPrint"});
    return testkit::pdfPages(pdf);
}

class BrowserPrintTest : public BrowserFixture
{
};

TEST_F(BrowserPrintTest, SelectedObjectsPrintInOneJobEachNumberedFromOne)
{
    registerOutputWindows();
    logon();
    // The table comment is set here so that the EMP pages can be searched for it below.
    b->db().ExecStatement(QStringLiteral("COMMENT ON TABLE EMP IS '社員の一覧表'"));
    showNode(QStringLiteral("SCOTT"), QStringLiteral("TABLE"));
    select({"BONUS", "DEPT", "EMP"});
    const QList<QStringList> pages = printToPdf(
        script, [this] { b->findChild<QAction *>(QStringLiteral("actPrint"))->trigger(); });
    ASSERT_GE(pages.size(), 3);
    QStringList titles;
    QString previous;
    int expected = 0;
    QString emp;
    for (const QStringList &page : pages) {
        ASSERT_GE(page.size(), 3);
        // A page whose first line repeats the previous page's first line continues that object's
        // count, and any other first line starts again at 1. For titles A, A, B the expected
        // numbers are 1, 2, 1.
        expected = page.first() == previous ? expected + 1 : 1;
        if (page.first() != previous)
            titles << page.first();
        previous = page.first();
        // The last line of each page carries its page number.
        EXPECT_EQ(page.last(), QString::number(expected)) << page.first().toStdString();
        if (page.first() == QStringLiteral("SCOTT.EMP"))
            emp += page.join(QLatin1Char('\n'));
    }
    EXPECT_EQ(titles, (QStringList{"SCOTT.BONUS", "SCOTT.DEPT", "SCOTT.EMP"}));
    EXPECT_TRUE(emp.contains(QStringLiteral("CREATE TABLE")));
    // NFKC normalization lets the comment match the extracted text even where the PDF gives
    // compatibility forms of the characters.
    EXPECT_TRUE(
        emp.normalized(QString::NormalizationForm_KC).contains(QStringLiteral("社員の一覧表")))
        << emp.toStdString();
}

class TablePrintTest : public TableWindowTest
{
};

TEST_F(TablePrintTest, OnlyTheSourcePagePrintsUnderOwnerAndName)
{
    registerOutputWindows();
    auto w = open("DEPT");
    auto *print = w->findChild<QToolButton *>(QStringLiteral("btnPrint"));
    auto *pages = w->findChild<QTabWidget *>(QStringLiteral("pagObject"));
    QWidget *source = w->findChild<QWidget *>(QStringLiteral("tabSource"));
    ASSERT_TRUE(print && pages && source);
    pages->setCurrentIndex(0);
    // While the first page is current, the print button stays disabled.
    EXPECT_FALSE(print->isEnabled()) << "no empty job from another page";
    pages->setCurrentWidget(source);
    ASSERT_TRUE(print->isEnabled());

    TvxDialogScript dialogs;
    const QList<QStringList> out = printToPdf(dialogs, [print] { print->click(); });
    // The source page prints as a single page.
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].first(), QStringLiteral("SCOTT.DEPT"));
    EXPECT_EQ(out[0].last(), QStringLiteral("1"));
    EXPECT_TRUE(out[0].join('\n').contains(QStringLiteral("CREATE TABLE")));
}

} // namespace
