/*
 * Lays text out once into pages of positioned glyph runs and replays those runs on a printer.
 * PrinterFacts measures a printer, or a plain paper given in millimetres. PrintSetup derives the
 * font, the canvas and the body rectangle from those facts and the margins. renderText fills a
 * PrintPageStore between the caller's begin and end. printPages then sends the stored pages
 * through a PrintTarget in the order pageSequence gives. The store throws VxPrintError when used
 * out of order: pages are drawn only while it is active and read only after end.
 */
#include "ui/vxprint.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <cmath>

PrinterFacts PrinterFacts::of(const QPrinter &printer)
{
    PrinterFacts f;
    f.dpiX = f.dpiY = printer.resolution();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    f.paper = paper.size();
    f.offsetLeft = page.left() - paper.left();
    f.offsetTop = page.top() - paper.top();
    // The strips are differences between the paper and page rectangles in device pixels; paper
    // 5100 wide with the page 4900 wide starting at 100 gives offsetLeft 100 and stripRight 100.
    f.stripRight = paper.width() - page.width() - f.offsetLeft;
    f.stripBottom = paper.height() - page.height() - f.offsetTop;
    f.driverCopies = printer.supportsMultipleCopies();
    // Drivers that take copies collate them as well; none tells its own maximum.
    f.driverCollate = f.driverCopies;
    // Qt offers no query for a driver's limit, so a fixed ceiling is used.
    f.maxCopies = 999;
    return f;
}

PrinterFacts PrinterFacts::page(QSizeF mm, int dpi)
{
    // The offsets and strips stay 0, so margins alone decide the canvas.
    PrinterFacts f;
    f.dpiX = f.dpiY = dpi;
    f.paper = QSize(f.mmToDotsX(mm.width()), f.mmToDotsY(mm.height()));
    return f;
}

int PrinterFacts::mmToDotsX(double mm) const
{
    // Rounds to the nearest dot: at 600 dpi, 20 mm is 600 * 20 / 25.4 = 472.44, giving 472.
    return int(std::lround(dpiX * mm / 25.4));
}

int PrinterFacts::mmToDotsY(double mm) const
{
    return int(std::lround(dpiY * mm / 25.4));
}

void drawPrintPage(QPainter &painter, const PrintPage &page, QPointF origin)
{
    // Each run already carries its glyph positions, so drawing only shifts it by the origin and
    // never lays text out again.
    for (const PrintItem &item : page.items)
        painter.drawGlyphRun(origin + item.pos, item.run);
}

void PrintPageStore::begin()
{
    if (m_active)
        throw VxPrintError(QStringLiteral("既に印刷が開始されています。"));
    // The old pages go and one empty page is opened; m_used false lets the first startPage reuse
    // it instead of appending.
    m_pages.clear();
    m_pages.append(PrintPage());
    m_active = true;
    m_used = false;
}

void PrintPageStore::newPage()
{
    if (!m_active)
        throw VxPrintError(QStringLiteral("印刷が開始されていません。"));
    m_pages.append(PrintPage());
    // Marking the store used keeps the pages at end even when nothing is drawn on them.
    m_used = true;
}

void PrintPageStore::end()
{
    if (!m_active)
        throw VxPrintError(QStringLiteral("印刷が開始されていません。"));
    // A job that drew nothing has no pages.
    if (!m_used)
        m_pages.clear();
    // A second begin is allowed only after this.
    m_active = false;
}

int PrintPageStore::count() const
{
    // Readers see only a finished job, never pages still being filled.
    if (m_active)
        throw VxPrintError(QStringLiteral("印刷が完了していません。"));
    return int(m_pages.size());
}

const PrintPage &PrintPageStore::page(int index) const
{
    if (m_active)
        throw VxPrintError(QStringLiteral("印刷が完了していません。"));
    return m_pages.at(index);
}

PrintPage &PrintPageStore::startPage()
{
    if (!m_active)
        throw VxPrintError(QStringLiteral("印刷が開始されていません。"));
    // With two documents in one job, the first document reuses the page begin opened and the
    // second one's first call appends a new page.
    if (m_used)
        newPage();
    m_used = true;
    return m_pages.last();
}

PrintPage &PrintPageStore::current()
{
    if (!m_active)
        throw VxPrintError(QStringLiteral("印刷が開始されていません。"));
    // Drawing through current also counts as use, so end keeps the pages.
    m_used = true;
    return m_pages.last();
}

QString PrintSetup::resolveFamily(const QString &name)
{
    // The search order is: the requested name (case-insensitive, returned as spelled by the
    // caller), then the two named faces exactly, then any family containing "Mono CJK", then the
    // system fixed font. An empty name skips the first step.
    const QStringList families = QFontDatabase::families();
    if (!name.isEmpty() && families.contains(name, Qt::CaseInsensitive))
        return name;
    for (const char *face : {"Noto Sans Mono CJK JP", "Noto Sans Mono CJK SC"})
        if (families.contains(QLatin1String(face)))
            return QLatin1String(face);
    for (const QString &f : families)
        if (f.contains(QLatin1String("Mono CJK")))
            return f;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QFont PrintSetup::font() const
{
    QFont f(resolveFamily(fontName));
    // Points become printer dots: size 10 at 600 dpi is 10 * 600 / 72 = 83.3, giving 83 pixels,
    // never below 1.
    f.setPixelSize(std::max(1, int(std::lround(fontSize * facts.dpiY / 72.0))));
    f.setStyleHint(QFont::Monospace);
    // Outline metrics: the same widths on the printer, in the PDF and in the preview.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPoint PrintSetup::canvasOrigin() const
{
    // The canvas starts at whichever is further in, the unprintable strip or the margin: with
    // offsetLeft 100 and a 20 mm margin at 600 dpi (472), x is 472.
    return {std::max(facts.offsetLeft, facts.mmToDotsX(marginLeft)),
            std::max(facts.offsetTop, facts.mmToDotsY(marginTop))};
}

QPoint PrintSetup::printerOrigin() const
{
    // Printer painter coordinates start at the printable corner, so the offset is taken off: 472 -
    // 100 = 372. When the strip exceeds the margin this is 0, matching canvasOrigin taking the
    // strip.
    return {std::max(0, facts.mmToDotsX(marginLeft) - facts.offsetLeft),
            std::max(0, facts.mmToDotsY(marginTop) - facts.offsetTop)};
}

int PrintSetup::canvasWidth() const
{
    // The right edge, like the left one, is whichever is further in of strip and margin.
    return facts.paper.width() - canvasOrigin().x() -
           std::max(facts.stripRight, facts.mmToDotsX(marginRight));
}

int PrintSetup::canvasHeight() const
{
    return facts.paper.height() - canvasOrigin().y() -
           std::max(facts.stripBottom, facts.mmToDotsY(marginBottom));
}

double PrintSetup::bandHeight() const
{
    // Each band is twice the inked height of a digit, not a full line spacing.
    return 2 * QFontMetricsF(font()).boundingRect(QStringLiteral("0")).height();
}

double PrintSetup::lineHeight() const
{
    return QFontMetricsF(font()).lineSpacing();
}

QRectF PrintSetup::body() const
{
    const double band = bandHeight();
    // roomAbove is the margin space between the printable top and the canvas top; the title band
    // sits there, at negative body y, when it fits. With offsetTop 100 and a canvas top of 472,
    // room is 372, so a 120-high band leaves top at 0. With a zero margin, room is 0 and the body
    // moves down by 120.
    const double roomAbove = canvasOrigin().y() - facts.offsetTop;
    const double roomBelow =
        std::max(facts.stripBottom, facts.mmToDotsY(marginBottom)) - facts.stripBottom;
    const double top = std::max(0.0, band - roomAbove);
    const double bottom = std::max(0.0, band - roomBelow);
    return QRectF(0, top, canvasWidth(), canvasHeight() - top - bottom);
}

QString PrintSetup::refusal() const
{
    const QRectF b = body();
    const QFontMetricsF fm(font());
    // Printing is refused only when the body cannot hold one line height or the width of one "W".
    if (b.height() < lineHeight() || b.width() < fm.horizontalAdvance(QLatin1Char('W')))
        return QStringLiteral("余白またはフォントが大きすぎるため、1行も印刷できません。"
                              "余白かフォントサイズを小さくして下さい。");
    return {};
}

namespace {

// A single centred line in a band.
void placeCentred(PrintPage &page, const QFont &font, const QString &text, const QRectF &band)
{
    // The line gets an effectively unbounded width so a title never wraps. Text wider than the
    // band starts at the band's left edge instead of being centred.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Without a line nothing is placed.
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLeadingIncluded(false);
    line.setLineWidth(1e7);
    layout.endLayout();
    const double x = band.left() + std::max(0.0, (band.width() - line.naturalTextWidth()) / 2);
    // line.y() is subtracted because the runs keep the layout's own vertical position.
    const double y = band.top() + (band.height() - line.height()) / 2 - line.y();
    for (const QGlyphRun &run : layout.glyphRuns())
        page.items.append({QPointF(x, y), run});
}

} // namespace

void renderText(PrintPageStore &store, const PrintSetup &setup, const QString &title,
                const QStringList &lines)
{
    const QFont font = setup.font();
    const QRectF body = setup.body();
    const double band = setup.bandHeight();
    const double leading = QFontMetricsF(font).leading();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops fall every eight space widths of this font.
    option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));

    PrintPage *page = nullptr;
    int number = 0;
    double y = 0;      // used height of the current page's body
    bool empty = true; // no line on the current page yet
    // Pages are opened lazily by the first line that needs one, so lines that are all empty
    // produce no page. The title and number bands are placed directly above and below the body.
    const auto openPage = [&] {
        page = &store.startPage();
        ++number;
        page->body = body;
        page->titleBand = QRectF(body.left(), body.top() - band, body.width(), band);
        page->numberBand = QRectF(body.left(), body.bottom(), body.width(), band);
        placeCentred(*page, font, title, page->titleBand);
        placeCentred(*page, font, QString::number(number), page->numberBand);
        y = 0;
        empty = true;
    };

    for (QString text : lines) {
        // A trailing carriage return, as left by CRLF text, would otherwise be laid out as a
        // glyph.
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // Empty lines at the top of a page are dropped.
        if (text.isEmpty() && (empty || !page))
            continue;
        if (text.isEmpty()) {
            // An empty line takes a line's height; one that does not fit ends the page and
            // is dropped with the others at the top of the next.
            if (y + setup.lineHeight() <= body.height())
                y += setup.lineHeight();
            else
                page = nullptr;
            continue;
        }
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each line gets the body width, so wrapping follows the option: at word boundaries, or
        // anywhere when a word is too long.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(body.width());
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // The advance includes leading, but the fit check below uses only the height, so a
            // last line fits even when its leading would not.
            const double h = line.height() + leading;
            // Every page takes at least one line, however tall.
            if (!page || (!empty && y + line.height() > body.height()))
                openPage();
            // A continuation line of a wrapped text has a larger line.y(); subtracting it puts
            // every line at the current y.
            const QPointF at(body.left(), body.top() + y - line.y());
            for (const QGlyphRun &run : line.glyphRuns())
                page->items.append({at, run});
            y += h;
            empty = false;
        }
    }
}

DriverCopies driverCopiesFor(const PrinterFacts &facts, const PrintJob &job)
{
    // A driver that collates gets the job's collation and copy count. One that takes copies but
    // cannot collate gets a count of 1 for a collated job, since pageSequence then repeats whole
    // documents. A driver without copies keeps the defaults of 1.
    DriverCopies d;
    if (facts.driverCollate)
        d.collate = job.collate;
    if (facts.driverCopies)
        d.copyCount = (job.collate && !facts.driverCollate) ? 1 : job.copies;
    return d;
}

QList<int> pageSequence(int pageCount, const PrinterFacts &facts, const PrintJob &job)
{
    // With 3 pages and 2 copies: a collated job on a non-collating driver sends 0,1,2,0,1,2, and
    // an uncollated job on a driver without copies sends 0,0,1,1,2,2. In every other case each
    // page goes once and the driver repeats.
    int documents = 1, eachPage = 1;
    if (!facts.driverCollate) {
        if (job.collate)
            documents = job.copies;
        else if (!facts.driverCopies)
            eachPage = job.copies;
    }
    QList<int> sequence;
    for (int d = 0; d < documents; ++d)
        for (int i = 0; i < pageCount; ++i) {
            const int n = i + 1;
            // The range uses 1-based page numbers, and 0 leaves an end open: from 2 and to 0 sends
            // page 2 onward.
            if (job.pageRange && ((job.from != 0 && n < job.from) || (job.to != 0 && n > job.to)))
                continue;
            for (int c = 0; c < eachPage; ++c)
                sequence.append(i);
        }
    return sequence;
}

PrinterTarget::PrinterTarget(QPrinter &printer) : m_printer(printer) {}

PrinterTarget::~PrinterTarget()
{
    // The painter made in begin belongs to this target.
    delete m_painter;
}

void PrinterTarget::setDriverCopies(const DriverCopies &copies)
{
    m_printer.setCopyCount(copies.copyCount);
    m_printer.setCollateCopies(copies.collate);
}

bool PrinterTarget::begin(const QString &documentName)
{
    m_printer.setDocName(documentName);
    m_painter = new QPainter;
    return m_painter->begin(&m_printer);
}

bool PrinterTarget::newPage()
{
    return m_printer.newPage();
}

void PrinterTarget::drawPage(const PrintPage &page, QPoint origin)
{
    drawPrintPage(*m_painter, page, origin);
}

bool PrinterTarget::end()
{
    return m_painter->end();
}

void PrinterTarget::abort()
{
    // The printer is aborted first; the painter is then ended only if still active.
    m_printer.abort();
    if (m_painter->isActive())
        m_painter->end();
}

QString printPages(const PrintPageStore &store, const PrintSetup &setup, const PrintJob &job,
                   PrintTarget &target)
{
    // count throws while the store is still active, so a job being laid out cannot be printed.
    const QList<int> sequence = pageSequence(store.count(), setup.facts, job);
    if (sequence.isEmpty())
        return QStringLiteral("指定された範囲に印刷するページがありません。");
    // Copies and collation are set before begin, so they are in place when the job starts; an
    // empty range returns before the target is touched at all.
    target.setDriverCopies(driverCopiesFor(setup.facts, job));
    if (!target.begin(QStringLiteral("DI8 - ") + job.title))
        return QStringLiteral("印刷を開始できません。");
    bool first = true;
    for (int i : sequence) {
        // A page break comes only between pages, and a failed one aborts the whole job.
        if (!first && !target.newPage()) {
            target.abort();
            return QStringLiteral("印刷中にエラーが発生しました。");
        }
        first = false;
        // Canvas coordinates are shifted into printer painter coordinates through printerOrigin.
        target.drawPage(store.page(i), setup.printerOrigin());
    }
    // A failed end returns a message without calling abort.
    if (!target.end())
        return QStringLiteral("印刷を完了できません。");
    return {};
}
