// The print layout: pages, bands, wrapping and breaks read back from PDF files; the
// page store's order; copies, collation and page ranges over a recording target.
#include "printcheck.h"
#include "ui/vxprint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace {

struct PdfPrinter
{
    QPrinter printer{QPrinter::HighResolution};
    explicit PdfPrinter(const QString &file)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Zero margins on the printer itself, so only the layout margins in PrintSetup decide
        // where text lands on the sheet.
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
};

// Member order matters: dir is built before pdf, which takes its path from dir, and pdf before
// out, which writes to that path; reordering these fields would hand the printer a path inside an
// uncreated directory.
class PrintLayoutTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    PdfPrinter out{pdf};
    PrintSetup setup;
    PrintPageStore store;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The facts are read from the same PDF printer the pages will be sent to, so the layout
        // and the output agree on page size and resolution.
        setup.facts = PrinterFacts::of(out.printer);
        // The PrintSetupTest below expects this name to fall back to another face, so this fixture
        // also checks the fallback path.
        setup.fontName = QStringLiteral("ＭＳ ゴシック");
    }
    // renderText is wrapped in begin and end because the store refuses count and page while it is
    // still open.
    void render(const QString &title, const QStringList &lines)
    {
        store.begin();
        renderText(store, setup, title, lines);
        store.end();
    }
    void print()
    {
        // printPages returns an empty string on success and a message otherwise, so comparing with
        // an empty QString checks that the job went through.
        PrinterTarget target(out.printer);
        PrintJob job;
        job.title = QStringLiteral("T");
        ASSERT_EQ(printPages(store, setup, job, target), QString());
    }
    // An independent count for cross-checking the layout: the first line needs a full font height
    // and each later line one lineSpacing. For example, a body 1000 high with height 20 and
    // spacing 25 gives floor(980 / 25) + 1 = 40 lines.
    int linesPerPage() const
    {
        const QFontMetricsF fm(setup.font());
        return int(std::floor((setup.body().height() - fm.height()) / fm.lineSpacing())) + 1;
    }
    // The body lines of a page: between the title and the page number.
    static QStringList bodyOf(const QStringList &page) { return page.mid(1, page.size() - 2); }
};

TEST_F(PrintLayoutTest, ShortLinesFillPagesWithTitleAndNumbers)
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("LINE%1").arg(i, 4, 10, QLatin1Char('0'));
    render(QStringLiteral("SCOTT.BONUS"), lines);
    const int perPage = linesPerPage();
    // A sanity floor so the page arithmetic below runs on a realistic layout and not on a
    // degenerate font or body.
    ASSERT_GT(perPage, 10);
    // Ceiling division: with 60 lines a page, (200 + 59) / 60 = 4 pages.
    const int expected = (200 + perPage - 1) / perPage;
    // At least two pages are needed so that page breaks and page numbering are exercised.
    ASSERT_GT(expected, 1);
    EXPECT_EQ(store.count(), expected);
    print();

    const QList<QStringList> pages = testkit::pdfPages(pdf);
    ASSERT_EQ(pages.size(), expected);
    QStringList all;
    // Each page's extracted text must start with the title and end with its own 1-based page
    // number; the lines between are the body.
    for (int k = 0; k < pages.size(); ++k) {
        ASSERT_GE(pages[k].size(), 3);
        EXPECT_EQ(pages[k].first(), QStringLiteral("SCOTT.BONUS")) << "page " << k + 1;
        EXPECT_EQ(pages[k].last(), QString::number(k + 1));
        all << bodyOf(pages[k]);
        // Only the last page may be short; every earlier page must be filled to the computed
        // count.
        if (k + 1 < pages.size()) {
            EXPECT_EQ(bodyOf(pages[k]).size(), perPage) << "page " << k + 1;
        }
    }
    // Joining the bodies in page order must give back the input exactly.
    EXPECT_EQ(all, lines);
}

TEST_F(PrintLayoutTest, LongLineWrapsInsideTheBody)
{
    QStringList words;
    for (int i = 0; i < 150; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QString longLine = words.join(QLatin1Char(' '));
    // A run of 400 characters with no space cannot be wrapped at a word, so the layout has to
    // break it inside the word.
    const QString unbroken = QString(400, QLatin1Char('x'));
    render(QStringLiteral("T"), {longLine, unbroken});
    ASSERT_EQ(store.count(), 1);
    const PrintPage &page = store.page(0);
    // Checked on the store side, in page coordinates, before printing; the one-unit slack allows
    // for rounding in the bounding rectangles.
    for (const PrintItem &item : page.items) {
        const QRectF r = item.run.boundingRect().translated(item.pos);
        EXPECT_LE(r.right(), page.body.right() + 1) << "drawn beyond the right margin";
        EXPECT_GE(r.left(), page.body.left() - 1);
    }
    print();
    const QList<QStringList> pages = testkit::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QStringList body = bodyOf(pages[0]);
    EXPECT_GT(body.size(), 4); // wrapped
    // Spaces are removed on both sides because a wrap point may drop or keep the space it breaks
    // at; what must survive is every other character, in order.
    QString joined = body.join(QString());
    joined.remove(QLatin1Char(' '));
    EXPECT_EQ(joined, QString(longLine).remove(QLatin1Char(' ')) + unbroken);
}

TEST_F(PrintLayoutTest, PageBreakInsideAWrappedLineGoesOnOnTheNextPage)
{
    const int perPage = linesPerPage();
    QStringList lines;
    // perPage - 2 short lines leave exactly two body rows on page one for the start of the wrapped
    // line.
    for (int i = 1; i < perPage - 1; ++i)
        lines << QStringLiteral("L%1").arg(i);
    QStringList words;
    for (int i = 0; i < 120; ++i)
        words << QStringLiteral("word%1").arg(i);
    lines << words.join(QLatin1Char(' ')) << QStringLiteral("AFTER");
    render(QStringLiteral("T"), lines);
    ASSERT_EQ(store.count(), 2);
    print();
    const QList<QStringList> pages = testkit::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    const QStringList first = bodyOf(pages[0]), second = bodyOf(pages[1]);
    // Page one is full: the short lines plus two fragments of the wrapped line.
    ASSERT_EQ(first.size(), perPage);
    EXPECT_TRUE(first.last().startsWith(QStringLiteral("word"))) << first.last().toStdString();
    // The second page starts in the middle of the line: no word0, no empty start.
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(second.first().startsWith(QStringLiteral("word")));
    // The second page must not repeat the line from its beginning.
    EXPECT_FALSE(second.first().startsWith(QStringLiteral("word0 ")));
    EXPECT_EQ(second.last(), QStringLiteral("AFTER"));
    // The last two rows of page one and all rows of page two except "AFTER" are the fragments of
    // the wrapped line; once joined and simplified they must give back the original words.
    const QString joined = (first.mid(perPage - 2) + second.mid(0, second.size() - 1)).join(' ');
    EXPECT_EQ(joined.simplified(), words.join(QLatin1Char(' ')));
}

TEST_F(PrintLayoutTest, EmptyLinesAtThePageTopAreDroppedAndNumbersRestartPerDocument)
{
    const int perPage = linesPerPage();
    QStringList a;
    for (int i = 1; i <= perPage; ++i)
        a << QStringLiteral("A%1").arg(i);
    // The first perPage lines fill page one exactly, so the two empty lines would land at the top
    // of page two.
    a << QString() << QString() << QStringLiteral("A-LAST");
    store.begin();
    renderText(store, setup, QStringLiteral("ONE"), a);
    // A second document in the same store starts on a new page, restarts its numbering at 1 and
    // has its own leading empty line dropped.
    renderText(store, setup, QStringLiteral("TWO"), {QString(), QStringLiteral("B1")});
    store.end();
    print();
    const QList<QStringList> pages = testkit::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[1], (QStringList{"ONE", "A-LAST", "2"}));
    EXPECT_EQ(pages[2], (QStringList{"TWO", "B1", "1"}));
    // The empty lines were not laid out as space above "A-LAST".
    EXPECT_NEAR(
        store.page(1).items.at(2).run.boundingRect().top() + store.page(1).items.at(2).pos.y(),
        store.page(0).items.at(2).run.boundingRect().top() + store.page(0).items.at(2).pos.y(),
        1.0);
}

// The comparison is made after NFKC normalization, so compatibility forms of the same characters
// in the extracted text still match the source.
TEST_F(PrintLayoutTest, JapaneseTextComesBackWithAnEmbeddedCjkFont)
{
    const QString comment = QStringLiteral("COMMENT ON TABLE SCOTT.EMP IS '社員の一覧表です';");
    render(QStringLiteral("SCOTT.EMP"), {comment});
    print();
    const QList<QStringList> pages = testkit::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].join('\n').normalized(QString::NormalizationForm_KC),
              QStringList({"SCOTT.EMP", comment, "1"}).join('\n'));
    // Lists the fonts in the PDF; a single line that names a CJK font and holds a whole-word "yes"
    // counts as an embedded CJK font, and the word boundary keeps "yes" inside a longer word from
    // matching.
    const QString fonts = testkit::runTool(QStringLiteral("pdffonts"), {pdf});
    bool embeddedCjk = false;
    for (const QString &line : fonts.split('\n'))
        if (line.contains(QStringLiteral("CJK")) &&
            line.contains(QRegularExpression(QStringLiteral("\\byes\\b"))))
            embeddedCjk = true;
    EXPECT_TRUE(embeddedCjk) << fonts.toStdString();
}

// An uninstalled name, an unknown name and an empty name must all resolve to the same fallback
// family.
TEST(PrintSetupTest, MissingFacesFallBackToAMonospaceCjkFace)
{
    for (const QString &name :
         {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("NoSuchFace"), QString()})
        EXPECT_EQ(PrintSetup::resolveFamily(name), QStringLiteral("Noto Sans Mono CJK JP"))
            << name.toStdString();
}

// With margins 0 the bands must still lie inside the printable area.
TEST(PrintSetupTest, BandsStayInsideThePrintableArea)
{
    PrinterFacts facts = PrinterFacts::page(QSizeF(210, 297), 600);
    // The offsets and strips model unprintable edges, so that a zero margin would put text outside
    // the printable area unless the layout keeps clear of them.
    facts.offsetLeft = facts.offsetTop = 100;
    facts.stripRight = facts.stripBottom = 120;
    for (int margin : {0, 1, 5, 20}) {
        PrintSetup setup;
        setup.facts = facts;
        setup.marginLeft = setup.marginTop = setup.marginRight = setup.marginBottom = margin;
        PrintPageStore store;
        store.begin();
        renderText(store, setup, QStringLiteral("TITLE"), {QStringLiteral("x")});
        store.end();
        ASSERT_EQ(store.count(), 1);
        // The printable area starts at 0 in printer coordinates, so items and bands are shifted by
        // printerOrigin before the containment check.
        const QRectF printable(0, 0, facts.printableWidth(), facts.printableHeight());
        const PrintPage &page = store.page(0);
        // A one-line document gives three items: title, page number and the line.
        ASSERT_EQ(page.items.size(), 3);
        for (const PrintItem &item : page.items) {
            // Item geometry is relative to item.pos in page coordinates; adding printerOrigin
            // moves it into printer coordinates.
            const QRectF r = item.run.boundingRect().translated(item.pos + setup.printerOrigin());
            EXPECT_TRUE(printable.contains(r)) << "margin " << margin;
        }
        for (const QRectF &band : {page.titleBand, page.numberBand})
            EXPECT_TRUE(printable.contains(band.translated(setup.printerOrigin())))
                << "margin " << margin;
    }
}

TEST(PrintSetupTest, NoRoomForALineIsRefusedAndATallLineStillEnds)
{
    PrintSetup setup;
    setup.facts = PrinterFacts::page(QSizeF(210, 297), 600);
    setup.fontSize = 400;
    setup.marginLeft = setup.marginTop = setup.marginRight = setup.marginBottom = 100;
    // A 400-point font inside 100-unit margins leaves no room for a single line, so the setup must
    // report a refusal.
    EXPECT_FALSE(setup.refusal().isEmpty());
    // The layout itself still ends: every page takes a line.
    PrintPageStore store;
    store.begin();
    renderText(store, setup, QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")});
    store.end();
    // Even with no room, the layout still moves forward by placing one line per page, so two lines
    // give two pages and the loop ends.
    EXPECT_EQ(store.count(), 2);

    // Margins that leave room for just one line give one line per page.
    setup.fontSize = 20;
    setup.marginLeft = setup.marginRight = 20;
    bool found = false;
    // A bounded search over equal top and bottom margins for a body that holds one line but not
    // two.
    for (int m = 0; m < 148 && !found; ++m) {
        setup.marginTop = setup.marginBottom = m;
        const double h = setup.body().height();
        // With a lineHeight of 30, any body height from 30 up to but not including 59 qualifies;
        // the minus one keeps clear of a height that only just misses a second line.
        found = h >= setup.lineHeight() && h < 2 * setup.lineHeight() - 1;
    }
    ASSERT_TRUE(found);
    // One line fits, so this setup must not be refused.
    EXPECT_EQ(setup.refusal(), QString());
    store.begin();
    renderText(store, setup, QStringLiteral("T"), {"L1", "L2", "L3", "L4", "L5"});
    store.end();
    // Five lines, one per page, give five pages.
    ASSERT_EQ(store.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store.page(i).items.size(), 3); // title, number and one line
}

TEST(PrintPageStoreTest, UseOutOfOrderIsRefused)
{
    // Each case misuses the store's begin and end order and must throw VxPrintError with the
    // listed message; each runs on a fresh store.
    const struct
    {
        const char *what;
        std::function<void(PrintPageStore &)> act;
        const char *message;
    } cases[] = {
        {"new page before begin", [](auto &s) { s.newPage(); }, "印刷が開始されていません。"},
        {"end before begin", [](auto &s) { s.end(); }, "印刷が開始されていません。"},
        {"begin twice",
         [](auto &s) {
             s.begin();
             s.begin();
         },
         "既に印刷が開始されています。"},
        {"count while open",
         [](auto &s) {
             s.begin();
             s.count();
         },
         "印刷が完了していません。"},
        {"page while open",
         [](auto &s) {
             s.begin();
             s.page(0);
         },
         "印刷が完了していません。"},
    };
    for (const auto &c : cases) {
        PrintPageStore store;
        try {
            c.act(store);
            // Reached only when the action did not throw.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const VxPrintError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.what;
        }
    }
}

// Records what a printer would be sent.
class RecordingTarget : public PrintTarget
{
public:
    QStringList calls;
    DriverCopies driver;
    // The 1-based store indices of the pages drawn, in the order they were sent.
    QList<int> pages;
    QList<const PrintPage *> sent;
    // Must be set before printing, because drawPage reads it.
    const PrintPageStore *store = nullptr;
    void setDriverCopies(const DriverCopies &copies) override { driver = copies; }
    bool begin(const QString &name) override
    {
        calls << QStringLiteral("begin ") + name;
        return true;
    }
    bool newPage() override
    {
        calls << QStringLiteral("newPage");
        return true;
    }
    void drawPage(const PrintPage &page, QPoint) override
    {
        // Pages are identified by address, so a match requires printPages to pass the store's own
        // page objects; a copy would match no index and leave pages unchanged.
        for (int i = 0; i < store->count(); ++i)
            if (&store->page(i) == &page)
                pages << i + 1;
        calls << QStringLiteral("page");
    }
    bool end() override
    {
        calls << QStringLiteral("end");
        return true;
    }
    void abort() override { calls << QStringLiteral("abort"); }
};

TEST(PrintJobTest, CopiesCollationAndRangesReachTheDriverAsTheyShould)
{
    PrintSetup setup;
    setup.facts = PrinterFacts::page(QSizeF(210, 297), 300);
    PrintPageStore store;
    store.begin();
    // Integer division of the body height by lineHeight; perPage * 3 - 2 lines then give two full
    // pages and a third that is two lines short, e.g. 50, 50 and 48 lines for 148 lines.
    const int perPage = int(setup.body().height() / setup.lineHeight());
    QStringList lines;
    for (int i = 0; i < perPage * 3 - 2; ++i)
        lines << QStringLiteral("x");
    renderText(store, setup, QStringLiteral("T"), lines);
    store.end();
    ASSERT_EQ(store.count(), 3);

    using L = QList<int>;
    // The first two flags are printer capabilities and the next five are job settings; the last
    // three fields are the expected page sequence and what setDriverCopies should receive.
    const struct
    {
        bool driverCopies, driverCollate, collate, range;
        int copies, from, to;
        L pages;
        int driverCount;
        bool driverCollates;
    } cases[] = {
        {false, false, true, false, 3, 0, 0, L{1, 2, 3, 1, 2, 3, 1, 2, 3}, 1, false},
        {false, false, false, false, 3, 0, 0, L{1, 1, 1, 2, 2, 2, 3, 3, 3}, 1, false},
        {true, false, true, false, 3, 0, 0, L{1, 2, 3, 1, 2, 3, 1, 2, 3}, 1, false},
        {true, false, false, false, 3, 0, 0, L{1, 2, 3}, 3, false},
        {true, true, true, false, 3, 0, 0, L{1, 2, 3}, 3, true},
        {true, true, false, false, 3, 0, 0, L{1, 2, 3}, 3, false},
        {false, false, false, true, 1, 2, 0, L{2, 3}, 1, false},
        {false, false, false, true, 1, 0, 2, L{1, 2}, 1, false},
        {false, false, true, true, 2, 2, 2, L{2, 2}, 1, false},
        // The range is ignored while "all" is chosen.
        {false, false, false, false, 1, 2, 2, L{1, 2, 3}, 1, false},
    };
    for (const auto &c : cases) {
        setup.facts.driverCopies = c.driverCopies;
        setup.facts.driverCollate = c.driverCollate;
        PrintJob job;
        job.title = QStringLiteral("TITLE");
        job.copies = c.copies;
        job.collate = c.collate;
        job.pageRange = c.range;
        job.from = c.from;
        job.to = c.to;
        RecordingTarget target;
        target.store = &store;
        ASSERT_EQ(printPages(store, setup, job, target), QString());
        const std::string what = QStringLiteral("copies %1 collate %2 driver %3/%4 range %5-%6")
                                     .arg(c.copies)
                                     .arg(c.collate)
                                     .arg(c.driverCopies)
                                     .arg(c.driverCollate)
                                     .arg(c.from)
                                     .arg(c.to)
                                     .toStdString();
        EXPECT_EQ(target.pages, c.pages) << what;
        EXPECT_EQ(target.driver.copyCount, c.driverCount) << what;
        EXPECT_EQ(target.driver.collate, c.driverCollates) << what;
        ASSERT_FALSE(target.calls.isEmpty());
        // The document name passed to begin is the job title after a fixed prefix.
        EXPECT_EQ(target.calls.first(), QStringLiteral("begin DI8 - TITLE")) << what;
        // newPage is sent between pages and not before the first, so its count is one less than
        // the number of pages drawn.
        EXPECT_EQ(target.calls.count(QStringLiteral("newPage")), c.pages.size() - 1) << what;
        // Every job in the table ends with end, not abort.
        EXPECT_EQ(target.calls.last(), QStringLiteral("end")) << what;
    }
}

TEST(PrintJobTest, ARangeWithoutPagesSaysSoAndSendsNothing)
{
    PrintSetup setup;
    setup.facts = PrinterFacts::page(QSizeF(210, 297), 300);
    PrintPageStore store;
    store.begin();
    renderText(store, setup, QStringLiteral("T"), {QStringLiteral("x")});
    store.end();
    PrintJob job;
    job.pageRange = true;
    // The store holds one page, so starting the range at page 5 selects nothing.
    job.from = 5;
    RecordingTarget target;
    target.store = &store;
    EXPECT_EQ(printPages(store, setup, job, target),
              QStringLiteral("指定された範囲に印刷するページがありません。"));
    // The empty range is caught before the target is opened, so not even begin is recorded.
    EXPECT_TRUE(target.calls.isEmpty());
}

} // namespace

// The dialog, its loop and the preview.
#include "core/settings.h"
#include "output/fpreview.h"
#include "output/fprint.h"
#include "settingssandbox.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// Uses EXPECT and not ASSERT because gtest's fatal assertions cannot be used in a function that
// returns a value; on a miss the failure is logged and null is returned.
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class PrintDialogTest : public testkit::SettingsSandbox
{
protected:
    QTemporaryDir dir;
    // Records the messages shown and supplies answers to path prompts, so the dialogs run without
    // a user.
    TvxDialogScript dialogs;
};

TEST_F(PrintDialogTest, ControlsFollowCopiesAndRangeAndTooManyCopiesAreRefused)
{
    TfrmPrint dialog;
    auto *copies = child<QSpinBox>(&dialog, "edtCopies");
    auto *collate = child<QCheckBox>(&dialog, "chkCollate");
    auto *pages = child<QRadioButton>(&dialog, "rdoPages");
    auto *all = child<QRadioButton>(&dialog, "rdoAll");
    EXPECT_TRUE(child<QPushButton>(&dialog, "btnPrint")->isDefault());
    EXPECT_FALSE(child<QPushButton>(&dialog, "btnHelp")->isEnabled()); // no page to open yet
    // With no printer installed, the PDF entry is the one chosen.
    EXPECT_EQ(dialog.isPdfEntry(), true) << "no printer here: the PDF entry is chosen";
    // The sequence ends back at 1, checking that the collate box is disabled again after being
    // enabled.
    for (int n : {1, 2, 5, 1}) {
        copies->setValue(n);
        EXPECT_EQ(collate->isEnabled(), n > 1) << n;
    }
    // Toggling away and back checks that the from and to boxes follow the radio button in both
    // directions.
    for (QRadioButton *r : {pages, all, pages}) {
        r->setChecked(true);
        EXPECT_EQ(child<QSpinBox>(&dialog, "edtFrom")->isEnabled(), r == pages);
        EXPECT_EQ(child<QSpinBox>(&dialog, "edtTo")->isEnabled(), r == pages);
    }
    // One above the printer's maximum triggers the refusal; afterwards the mode stays None and the
    // dialog is not accepted.
    copies->setValue(dialog.facts().maxCopies + 1);
    dialog.printClicked();
    EXPECT_EQ(dialogs.messages(), QStringList{"印刷部数の値を小さくして下さい。"});
    EXPECT_EQ(dialog.mode(), TfrmPrint::None);
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // No room for a line: refused as well.
    dialogs.clear();
    copies->setValue(1);
    // The same font size and margins that PrintSetupTest found leave no room for a line; the
    // preview must be refused just like printing.
    child<QSpinBox>(&dialog, "edtFontSize")->setValue(400);
    for (const char *m : {"edtTop", "edtBottom", "edtLeft", "edtRight"})
        child<QSpinBox>(&dialog, m)->setValue(100);
    dialog.previewClicked();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("1行も印刷できません")));
    EXPECT_EQ(dialog.mode(), TfrmPrint::None);
}

TEST_F(PrintDialogTest, PrintingToPdfStoresTheOptionsAndWritesTheFile)
{
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    // This path answers the prompt for the PDF file name when printing goes to the PDF entry.
    dialogs.answerPaths({pdf});
    testkit::ModalSteps steps;
    // Each step acts on the next modal window in turn; they are queued and started before run,
    // because run blocks in the dialog's loop.
    steps.steps << [](QWidget *w) {
        child<QSpinBox>(w, "edtTop")->setValue(15);
        child<QSpinBox>(w, "edtFontSize")->setValue(12);
        child<QRadioButton>(w, "rdoLandscape")->setChecked(true);
        child<QPushButton>(w, "btnPrint")->click();
    };
    steps.start();
    TfrmPrint::run(QStringLiteral("JOB"),
                   sectionsRender({QVariantMap{{"title", "SCOTT.DEPT"},
                                               {"lines", QStringList{"CREATE TABLE DEPT"}}}}),
                   nullptr);
    // Printing stores the dialog's options in the settings, including values the steps changed.
    const PrintOptionSettings &o = Settings::instance().PrintOption;
    EXPECT_EQ(o.TopMargin, 15);
    EXPECT_EQ(o.FontSize, 12);
    EXPECT_EQ(o.Orientation, 1);
    // The stored name is kept even though the face is missing; the fallback applies only to the
    // layout.
    EXPECT_EQ(o.FontName, QStringLiteral("ＭＳ ゴシック")); // not installed, kept
    const QList<QStringList> pages = testkit::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0], (QStringList{"SCOTT.DEPT", "CREATE TABLE DEPT", "1"}));
    // No partial file may remain beside the finished PDF.
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
}

TEST_F(PrintDialogTest, PreviewZoomsPagesAndReturnsToTheDialog)
{
    QMainWindow main;
    main.setGeometry(40, 50, 700, 500);
    main.show();
    // Saved before the preview so that the main window can be checked to come back with exactly
    // the same geometry.
    const QByteArray before = main.saveGeometry();
    const QString pdf = dir.filePath(QStringLiteral("after.pdf"));
    dialogs.answerPaths({pdf});
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("L%1").arg(i);
    testkit::ModalSteps steps;
    bool mainHidden = false;
    steps.steps << [](QWidget *w) {
        child<QPushButton>(w, "btnPreview")->click();
    } << [&](QWidget *w) {
        auto *p = qobject_cast<TfrmPreview *>(w);
        ASSERT_NE(p, nullptr);
        // The main window must be hidden while the preview is open.
        mainHidden = !main.isVisible();
        EXPECT_FALSE(p->action("actPrev")->isEnabled());
        EXPECT_TRUE(p->action("actNext")->isEnabled());
        // Ten steps are more than needed to reach the upper limit, so this checks that zoom stops
        // at 2.0 and disables further zooming in; the next loop does the same for the lower limit
        // of 0.5.
        for (int i = 0; i < 10; ++i)
            p->zoomIn();
        EXPECT_DOUBLE_EQ(p->zoom(), 2.0);
        EXPECT_FALSE(p->action("actZoomIn")->isEnabled());
        for (int i = 0; i < 10; ++i)
            p->zoomOut();
        EXPECT_DOUBLE_EQ(p->zoom(), 0.5);
        p->action("actNext")->trigger();
        EXPECT_EQ(p->page(), 2);
        EXPECT_TRUE(p->action("actPrev")->isEnabled());
        // Twenty steps are more than the pages left, so paging stops at the last page and the next
        // action is disabled.
        for (int i = 0; i < 20; ++i)
            p->nextPage();
        EXPECT_FALSE(p->action("actNext")->isEnabled());
        // Printing from the preview goes back to the print dialog, which the third step then
        // confirms.
        p->action("actPrint")->trigger();
    } << [](QWidget *w) { child<QPushButton>(w, "btnPrint")->click(); };
    steps.start();
    TfrmPrint::run(QStringLiteral("JOB"),
                   sectionsRender({QVariantMap{{"title", "T"}, {"lines", lines}}}), &main);
    // The windows must appear in this order: dialog, preview, then the dialog again.
    EXPECT_EQ(steps.seen, (QStringList{"frmPrint", "frmPreview", "frmPrint"}));
    EXPECT_TRUE(mainHidden);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.saveGeometry(), before);
    EXPECT_GT(testkit::pdfPages(pdf).size(), 1);
}

} // namespace
