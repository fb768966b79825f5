#pragma once

// Printing support: the printer's facts, the page store and the text layout.
//
// Text is broken into lines once, with the printer's resolution, and each page keeps
// the positioned glyph runs it got. Printing, a PDF file and the preview replay those
// runs, so none of them can wrap or break pages differently from the layout.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QPainter;
class QPrinter;

// A page store used out of order; the message is for the user.
class VxPrintError : public std::runtime_error
{
public:
    explicit VxPrintError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What printing needs to know of a printer, in printer dots.
struct PrinterFacts
{
    int dpiX = 600, dpiY = 600;
    QSize paper;                       // physical page
    int offsetLeft = 0, offsetTop = 0; // unprintable strips, left and top
    int stripRight = 0, stripBottom = 0;
    bool driverCopies = false, driverCollate = false;
    int maxCopies = 999;

    static PrinterFacts of(const QPrinter &printer);
    // A page of the size in millimetres with no unprintable strips (tests, PDF).
    static PrinterFacts page(QSizeF mm, int dpi);
    int printableWidth() const { return paper.width() - offsetLeft - stripRight; }
    int printableHeight() const { return paper.height() - offsetTop - stripBottom; }
    int mmToDotsX(double mm) const;
    int mmToDotsY(double mm) const;
};

struct PrintItem
{
    QPointF pos; // where the run's own coordinates start, in page canvas dots
    QGlyphRun run;
};

// One page as laid out. Coordinates are dots from the canvas origin, the point
// (max(offset, margin)) of the paper on both axes.
struct PrintPage
{
    QList<PrintItem> items;
    // Canvas rectangles of the parts (tests and the preview frame use them).
    QRectF body, titleBand, numberBand;
};

// Draws a page with its canvas origin at the painter's point `origin`.
void drawPrintPage(QPainter &painter, const PrintPage &page, QPointF origin);

// The pages of one print job. begin drops the old pages and opens the first one.
class PrintPageStore
{
public:
    void begin();
    void newPage();
    void end();
    int count() const;
    const PrintPage &page(int index) const;
    bool isActive() const { return m_active; }

    // The page to draw on: the one begin opened while nothing is drawn yet, else a new
    // one (the first page of each document of the job).
    PrintPage &startPage();
    PrintPage &current();

private:
    QList<PrintPage> m_pages;
    bool m_active = false;
    bool m_used = false;
};

// The page geometry from the facts, the margins (mm) and the font.
struct PrintSetup
{
    PrinterFacts facts;
    int marginLeft = 20, marginTop = 20, marginRight = 20, marginBottom = 20;
    QString fontName;
    int fontSize = 10;

    // The installed face for a name: a face that is not installed falls back to a
    // monospace CJK face.
    static QString resolveFamily(const QString &name);
    // The font in printer dots.
    QFont font() const;
    // The canvas origin on the paper.
    QPoint canvasOrigin() const;
    // Where the canvas origin goes in printer painter coordinates, whose origin is the
    // printable area's corner.
    QPoint printerOrigin() const;
    int canvasWidth() const;
    int canvasHeight() const;
    double bandHeight() const;
    double lineHeight() const;
    // The body: gives up room where the margin leaves none for the title and number
    // bands inside the printable area.
    QRectF body() const;
    // Why nothing can be printed with these margins and font; empty when a line fits.
    QString refusal() const;
};

// Lays out one document into the store (begun by the caller): title above each page,
// page numbers from 1 below.
void renderText(PrintPageStore &store, const PrintSetup &setup, const QString &title,
                const QStringList &lines);

// The driver and the job: how pages and copies are repeated.
struct PrintJob
{
    int copies = 1;
    bool collate = false;
    bool pageRange = false; // "pages" chosen: from and to apply, 0 being an open end
    int from = 0, to = 0;
    QString title;
};

struct DriverCopies
{
    int copyCount = 1;
    bool collate = false;
};

// What the driver is told: collation when it collates, and its copy count (1 when
// collation is asked of a driver that cannot collate, since then the program repeats).
DriverCopies driverCopiesFor(const PrinterFacts &facts, const PrintJob &job);
// The page indexes sent, in order, over all repetitions.
QList<int> pageSequence(int pageCount, const PrinterFacts &facts, const PrintJob &job);

// Where pages go: a printer, or a recorder in tests.
class PrintTarget
{
public:
    virtual ~PrintTarget() = default;
    virtual void setDriverCopies(const DriverCopies &copies) = 0;
    virtual bool begin(const QString &documentName) = 0;
    virtual bool newPage() = 0;
    virtual void drawPage(const PrintPage &page, QPoint origin) = 0;
    virtual bool end() = 0;
    virtual void abort() = 0;
};

// A QPrinter as target.
class PrinterTarget : public PrintTarget
{
public:
    explicit PrinterTarget(QPrinter &printer);
    ~PrinterTarget() override;
    void setDriverCopies(const DriverCopies &copies) override;
    bool begin(const QString &documentName) override;
    bool newPage() override;
    void drawPage(const PrintPage &page, QPoint origin) override;
    bool end() override;
    void abort() override;

private:
    QPrinter &m_printer;
    QPainter *m_painter = nullptr;
};

// Sends the store's pages; the message of a failure (the job is aborted then), or of a
// range that holds no page, else empty.
QString printPages(const PrintPageStore &store, const PrintSetup &setup, const PrintJob &job,
                   PrintTarget &target);
