// A 20,000-line package body laid out and written to PDF, against the same lines drawn
// with one drawText each and a new page every N lines (N as the layout fills a page) on
// a PDF printer in the same run; and 40,000 lines against 20,000.
// Targets: layout and PDF <= 2 x the plain drawing (medians of 3 runs); 40,000 lines
// <= 2.2 x 20,000.
#include "fetchdata.h"
#include "ui/vxprint.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace benchkit;

namespace {

// Returns exactly `lines` lines: a header, then six-line procedure blocks, each with one
// tab-indented line and one empty line. For example, lines = 8 gives the header, P1's six lines
// and P2's first line.
QStringList packageBody(int lines)
{
    QStringList out;
    out << QStringLiteral("CREATE OR REPLACE PACKAGE BODY SCOTT.BIG_PKG IS");
    // The size is checked only before each block, so the list can overshoot by up to five lines.
    // mid trims it back to the exact count.
    for (int i = 1; out.size() < lines; ++i) {
        out << QStringLiteral("  PROCEDURE P%1(A IN NUMBER, B OUT VARCHAR2) IS").arg(i)
            << QStringLiteral("  BEGIN")
            << QStringLiteral("    B := TO_CHAR(A * %1) || ' item ' || 'line';").arg(i)
            << QStringLiteral("\tIF A > %1 THEN B := B || 'x'; END IF;").arg(i)
            << QStringLiteral("  END P%1;").arg(i) << QString();
    }
    out = out.mid(0, lines);
    return out;
}

// Both timed paths use this A4 PDF setup with zero margins, so their page areas match.
void pdfPrinter(QPrinter &printer, const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Times the whole path: printer setup, layout into the page store, and writing the stored pages to
// the PDF file.
double laidOut(const QStringList &lines, const QString &file, int *perPage)
{
    const auto start = std::chrono::steady_clock::now();
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, file);
    PrintSetup setup;
    setup.facts = PrinterFacts::of(printer);
    PrintPageStore store;
    store.begin();
    renderText(store, setup, QStringLiteral("SCOTT.BIG_PKG"), lines);
    store.end();
    PrintJob job;
    job.title = QStringLiteral("SCOTT.BIG_PKG");
    PrinterTarget target(printer);
    // A non-empty return from printPages stops the run.
    if (!printPages(store, setup, job, target).isEmpty())
        die("printing failed");
    *perPage = (lines.size() + store.count() - 1) / store.count();
    return seconds(start);
}

// Draws the same lines directly with the setup's font and line height. It starts a new page after
// perPage lines, so the page count matches the layout.
double plain(const QStringList &lines, const QString &file, int perPage)
{
    const auto start = std::chrono::steady_clock::now();
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, file);
    PrintSetup setup;
    setup.facts = PrinterFacts::of(printer);
    QPainter p(&printer);
    p.setFont(setup.font());
    const double step = setup.lineHeight();
    int onPage = 0;
    for (const QString &line : lines) {
        if (onPage == perPage) {
            printer.newPage();
            onPage = 0;
        }
        // The pre-increment places the first line one step below y = 200 in the printer's device
        // units.
        p.drawText(QPointF(200, 200 + step * ++onPage), line);
    }
    p.end();
    return seconds(start);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is created, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.pdf"));
    std::vector<double> layout20, plain20, layout40;
    // Overwritten by the first laidOut call before plain reads it.
    int perPage = 1;
    for (int i = 0; i < 3; ++i) {
        // Every run rewrites the same PDF file path.
        layout20.push_back(laidOut(packageBody(20000), file, &perPage));
        plain20.push_back(plain(packageBody(20000), file, perPage));
        int ignored = 0;
        // Only the time of the 40,000-line layout is used; its lines-per-page count is discarded.
        layout40.push_back(laidOut(packageBody(40000), file, &ignored));
    }
    const double l = median(layout20), d = median(plain20), l40 = median(layout40);
    std::printf("lines_per_page: %d\n", perPage);
    std::printf("layout_pdf_20000: %.3f s\n", l);
    std::printf("drawtext_pdf_20000: %.3f s\n", d);
    std::printf("layout_pdf_40000: %.3f s\n", l40);
    // For example, a layout of 3.0 s against plain drawing of 2.0 s gives 1.50, which is ok.
    // 40,000 lines in 6.3 s against 3.0 s gives a linear ratio of 2.10, which also passes.
    std::printf("target layout_ratio: %.2f <= 2.00 %s\n", l / d, l / d <= 2.0 ? "ok" : "MISSED");
    std::printf("target linear_ratio: %.2f <= 2.20 %s\n", l40 / l,
                l40 / l <= 2.2 ? "ok" : "MISSED");
    return 0;
}
