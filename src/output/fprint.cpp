/*
 * Builds and runs the print dialog: the constructor lays out printer, copies, orientation, margin,
 * page range and font controls, fills them from the stored print options, and keeps m_printer and
 * m_facts in step with the chosen printer through applyPrinter. Print and preview both pass
 * checkInput, then record the mode and accept. run drives the loop: it shows a fresh dialog,
 * stores its options, renders the job into a page store, and either hands the store to printStore
 * or previews it and, when the preview returns true, opens the dialog again. printStore writes PDF
 * output under a temporary name and renames it only after success.
 */
#include "output/fprint.h"
#include "core/settings.h"
#include "output/fpreview.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Every numeric field of the dialog comes from here, so its range is fixed at creation and
// QSpinBox clamps typed values to it.
QSpinBox *spin(const char *name, int min, int max, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    return s;
}

QGroupBox *group(const QString &caption, QWidget *parent)
{
    auto *g = new QGroupBox(caption, parent);
    return g;
}

} // namespace

TfrmPrint::TfrmPrint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("印刷"));
    // The grid has four rows: the printer spans columns 0–1 of row 0, copies and orientation share
    // row 1, margins and page range share row 2, the font list spans rows 0–2 of column 2, and the
    // buttons span row 3.
    auto *grid = new QGridLayout(this);

    auto *gPrinter = group(QStringLiteral(" プリンタ "), this);
    auto *lp = new QHBoxLayout(gPrinter);
    auto *lblPrinter = new QLabel(QStringLiteral("プリンタ名(&N)"), gPrinter);
    cmbPrinter = new QComboBox(gPrinter);
    cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    lblPrinter->setBuddy(cmbPrinter);
    btnProperty = new QPushButton(QStringLiteral("プロパティ(&P)..."), gPrinter);
    btnProperty->setObjectName(QStringLiteral("btnProperty"));
    lp->addWidget(lblPrinter);
    lp->addWidget(cmbPrinter, 1);
    lp->addWidget(btnProperty);
    grid->addWidget(gPrinter, 0, 0, 1, 2);

    auto *gCopies = group(QStringLiteral(" 部数 "), this);
    auto *lc = new QHBoxLayout(gCopies);
    auto *lblCopies = new QLabel(QStringLiteral("部数(&C)"), gCopies);
    // Up to 9999 so that a number above the printer's maximum can be typed and refused.
    edtCopies = spin("edtCopies", 1, 9999, gCopies);
    lblCopies->setBuddy(edtCopies);
    chkCollate = new QCheckBox(QStringLiteral("部単位で印刷"), gCopies);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    lc->addWidget(lblCopies);
    lc->addWidget(edtCopies);
    lc->addWidget(chkCollate);
    grid->addWidget(gCopies, 1, 0);

    auto *gOrientation = group(QStringLiteral(" 用紙方向 "), this);
    gOrientation->setObjectName(QStringLiteral("rdoOrientation"));
    auto *lo = new QHBoxLayout(gOrientation);
    rdoPortrait = new QRadioButton(QStringLiteral("縦"), gOrientation);
    rdoPortrait->setObjectName(QStringLiteral("rdoPortrait"));
    rdoLandscape = new QRadioButton(QStringLiteral("横"), gOrientation);
    rdoLandscape->setObjectName(QStringLiteral("rdoLandscape"));
    lo->addWidget(rdoPortrait);
    lo->addWidget(rdoLandscape);
    grid->addWidget(gOrientation, 1, 1);

    auto *gMargin = group(QStringLiteral(" 余白(mm) "), this);
    auto *lm = new QGridLayout(gMargin);
    edtTop = spin("edtTop", 0, 999, gMargin);
    edtBottom = spin("edtBottom", 0, 999, gMargin);
    edtLeft = spin("edtLeft", 0, 999, gMargin);
    edtRight = spin("edtRight", 0, 999, gMargin);
    // The four margins fill a 2×2 grid of label/box pairs: col/2 picks the row and (col%2)*2 the
    // label column, so top sits at (0,0–1), bottom at (0,2–3), left at (1,0–1) and right at
    // (1,2–3).
    int col = 0;
    for (auto [caption, box] : {std::pair{"上", edtTop}, std::pair{"下", edtBottom},
                                std::pair{"左", edtLeft}, std::pair{"右", edtRight}}) {
        lm->addWidget(new QLabel(QString::fromUtf8(caption), gMargin), col / 2, (col % 2) * 2);
        lm->addWidget(box, col / 2, (col % 2) * 2 + 1);
        ++col;
    }
    grid->addWidget(gMargin, 2, 0);

    auto *gRange = group(QStringLiteral(" 印刷範囲 "), this);
    auto *lr = new QGridLayout(gRange);
    rdoAll = new QRadioButton(QStringLiteral("すべて(&A)"), gRange);
    rdoAll->setObjectName(QStringLiteral("rdoAll"));
    rdoPages = new QRadioButton(QStringLiteral("ページ指定(&G)"), gRange);
    rdoPages->setObjectName(QStringLiteral("rdoPages"));
    edtFrom = spin("edtFrom", 0, 99999, gRange);
    edtTo = spin("edtTo", 0, 99999, gRange);
    lr->addWidget(rdoAll, 0, 0, 1, 4);
    lr->addWidget(rdoPages, 1, 0);
    lr->addWidget(edtFrom, 1, 1);
    lr->addWidget(new QLabel(QStringLiteral("～"), gRange), 1, 2);
    lr->addWidget(edtTo, 1, 3);
    grid->addWidget(gRange, 2, 1);

    auto *gFont = group(QStringLiteral(" フォント "), this);
    auto *lf = new QGridLayout(gFont);
    lstFont = new QListWidget(gFont);
    lstFont->setObjectName(QStringLiteral("lstFont"));
    // The list holds every family QFontDatabase reports; showOptions selects the stored face when
    // it is among them.
    lstFont->addItems(QFontDatabase::families());
    edtFontSize = spin("edtFontSize", 1, 999, gFont);
    lf->addWidget(lstFont, 0, 0, 1, 3);
    lf->addWidget(new QLabel(QStringLiteral("サイズ"), gFont), 1, 0);
    lf->addWidget(edtFontSize, 1, 1);
    lf->addWidget(new QLabel(QStringLiteral("pt."), gFont), 1, 2);
    grid->addWidget(gFont, 0, 2, 3, 1);

    auto *buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("印刷"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setDefault(true);
    btnPreview = new QPushButton(QStringLiteral("プレビュー"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // The dialog has no help page to open yet: a live button would do nothing.
    btnHelp->setEnabled(false);
    buttons->addStretch();
    for (QPushButton *b : {btnPrint, btnPreview, btnCancel, btnHelp})
        buttons->addWidget(b);
    grid->addLayout(buttons, 3, 0, 1, 3);

    // The printers, the PDF entry always last.
    cmbPrinter->addItems(QPrinterInfo::availablePrinterNames());
    cmbPrinter->addItem(QString::fromUtf8(kPdfEntry));
    // When the system default printer is not in the list, the PDF entry is selected because it is
    // last.
    const int def = cmbPrinter->findText(QPrinterInfo::defaultPrinterName());
    cmbPrinter->setCurrentIndex(def >= 0 ? def : cmbPrinter->count() - 1);
    // Called directly because the signal connections are made below, so setting the index above
    // did not reach applyPrinter.
    applyPrinter();

    connect(cmbPrinter, &QComboBox::currentIndexChanged, this, [this] { applyPrinter(); });
    // Only rdoPortrait is connected: both buttons share a parent and are auto-exclusive, so any
    // change of orientation toggles rdoPortrait and applyPrinter runs once per change.
    connect(rdoPortrait, &QRadioButton::toggled, this, [this] { applyPrinter(); });
    connect(edtCopies, &QSpinBox::valueChanged, this, [this] { updateEnabled(); });
    connect(rdoPages, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    // An empty current text leaves m_fontName alone, so a stored face that is not installed
    // survives.
    connect(lstFont, &QListWidget::currentTextChanged, this, [this](const QString &f) {
        if (!f.isEmpty())
            m_fontName = f;
    });
    connect(btnPrint, &QPushButton::clicked, this, &TfrmPrint::printClicked);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmPrint::previewClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnProperty, &QPushButton::clicked, this, &TfrmPrint::showProperties);
    // Runs last, so the stored options replace the defaults set above and applyPrinter and
    // updateEnabled see the final control values.
    showOptions(Settings::instance().PrintOption);
}

bool TfrmPrint::isPdfEntry() const
{
    // Relies on the PDF entry being added last; a real printer with the same display name still
    // counts as a printer because the index, not the text, decides.
    return cmbPrinter->currentIndex() == cmbPrinter->count() - 1;
}

void TfrmPrint::applyPrinter()
{
    // The PDF entry gets A4 paper and zero margins each time it is applied, replacing any layout
    // m_printer had; a real printer only gets its name and keeps its own page settings.
    if (isPdfEntry()) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setPageSize(QPageSize(QPageSize::A4));
        m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    } else {
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(cmbPrinter->currentText());
    }
    m_printer.setPageOrientation(rdoLandscape && rdoLandscape->isChecked() ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    // Recomputed after every printer or orientation change; checkInput compares copies against
    // m_facts.maxCopies, and the tooltip shows the accepted range, e.g. "1～99" when the printer
    // allows 99 copies.
    m_facts = PrinterFacts::of(m_printer);
    edtCopies->setToolTip(QStringLiteral("1～%1").arg(m_facts.maxCopies));
}

void TfrmPrint::updateEnabled()
{
    // Collating only matters with two or more copies; job() treats a disabled box as unchecked, so
    // a tick left from an earlier copy count has no effect.
    chkCollate->setEnabled(edtCopies->value() > 1);
    edtFrom->setEnabled(rdoPages->isChecked());
    edtTo->setEnabled(rdoPages->isChecked());
}

void TfrmPrint::showOptions(const PrintOptionSettings &o)
{
    (o.Orientation == 1 ? rdoLandscape : rdoPortrait)->setChecked(true);
    edtLeft->setValue(o.LeftMargin);
    edtTop->setValue(o.TopMargin);
    edtRight->setValue(o.RightMargin);
    edtBottom->setValue(o.BottomMargin);
    // A face that is not installed stays the setting until another one is picked.
    const QList<QListWidgetItem *> found = lstFont->findItems(o.FontName, Qt::MatchFixedString);
    if (!found.isEmpty())
        lstFont->setCurrentItem(found.first());
    m_fontName = o.FontName;
    edtFontSize->setValue(o.FontSize);
    // The page range is not part of the stored options, so every opening starts at all pages.
    rdoAll->setChecked(true);
    // Called explicitly because checking an already checked radio emits no toggled signal, and
    // m_printer must still match the restored orientation.
    applyPrinter();
    updateEnabled();
}

void TfrmPrint::storeOptions(PrintOptionSettings &o) const
{
    // Copies, collation, page range and printer are not stored; only layout and font carry over to
    // the next opening.
    o.Orientation = rdoLandscape->isChecked() ? 1 : 0;
    o.LeftMargin = edtLeft->value();
    o.TopMargin = edtTop->value();
    o.RightMargin = edtRight->value();
    o.BottomMargin = edtBottom->value();
    // m_fontName rather than the list selection, so an uninstalled stored face is written back
    // unchanged.
    o.FontName = m_fontName;
    o.FontSize = edtFontSize->value();
}

PrintSetup TfrmPrint::setup() const
{
    PrintSetup s;
    // The facts are those captured at the last applyPrinter or showProperties.
    s.facts = m_facts;
    s.marginLeft = edtLeft->value();
    s.marginTop = edtTop->value();
    s.marginRight = edtRight->value();
    s.marginBottom = edtBottom->value();
    s.fontName = m_fontName;
    s.fontSize = edtFontSize->value();
    return s;
}

PrintJob TfrmPrint::job(const QString &title) const
{
    PrintJob j;
    j.title = title;
    j.copies = edtCopies->value();
    j.collate = chkCollate->isEnabled() && chkCollate->isChecked();
    // From and to are copied whatever pageRange says; pageRange tells whether they apply.
    j.pageRange = rdoPages->isChecked();
    j.from = edtFrom->value();
    j.to = edtTo->value();
    return j;
}

bool TfrmPrint::checkInput()
{
    // The copies box accepts up to 9999, so a count above the printer's maximum is refused here
    // and focus returns to it.
    if (edtCopies->value() > m_facts.maxCopies) {
        MsgBox(QStringLiteral("印刷部数の値を小さくして下さい。"), VxMb::IconWarning);
        edtCopies->setFocus();
        return false;
    }
    // A non-empty message from PrintSetup::refusal blocks the job; focus goes to the top margin
    // field.
    const QString refusal = setup().refusal();
    if (!refusal.isEmpty()) {
        MsgBox(refusal, VxMb::IconWarning);
        edtTop->setFocus();
        return false;
    }
    return true;
}

void TfrmPrint::printClicked()
{
    if (!checkInput())
        return;
    // run reads the mode after exec returns Accepted; a cancelled dialog leaves it None.
    m_mode = PrintMode;
    accept();
}

void TfrmPrint::previewClicked()
{
    if (!checkInput())
        return;
    m_mode = PreviewMode;
    accept();
}

void TfrmPrint::showProperties()
{
    // Brings m_printer in line with the combo and radios before a Qt dialog edits it.
    applyPrinter();
    if (isPdfEntry()) {
        QPageSetupDialog dialog(&m_printer, this);
        if (dialog.exec() == QDialog::Accepted) {
            // Blocking rdoPortrait keeps applyPrinter from running on the radio change, which for
            // the PDF entry would reset the page size and margins just chosen.
            QSignalBlocker block(rdoPortrait);
            (m_printer.pageLayout().orientation() == QPageLayout::Landscape ? rdoLandscape
                                                                            : rdoPortrait)
                ->setChecked(true);
        }
    } else {
        QPrintDialog dialog(&m_printer, this);
        if (dialog.exec() == QDialog::Accepted) {
            // The print dialog may switch printers; selecting the match in the combo fires
            // applyPrinter through currentIndexChanged, while a name not in the list leaves the
            // combo as it is.
            const int i = cmbPrinter->findText(m_printer.printerName());
            if (i >= 0)
                cmbPrinter->setCurrentIndex(i);
        }
    }
    // Refreshed because the dialogs can change the printer's settings without any control
    // changing.
    m_facts = PrinterFacts::of(m_printer);
}

QString printStore(TfrmPrint &dialog, const PrintPageStore &store, const QString &title,
                   QWidget *parent)
{
    // The dialog's printer is used directly, so the output file name set below is cleared again
    // afterwards.
    QPrinter &printer = dialog.printer();
    QString target, partial;
    if (dialog.isPdfEntry()) {
        target = vxGetSaveFileName(parent, QStringLiteral("印刷"), QString(),
                                   QStringLiteral("PDF ファイル (*.pdf)"));
        // Cancelling the file question returns an empty string, the same as success, so the caller
        // shows nothing.
        if (target.isEmpty())
            return {};
        // Written aside and renamed when complete: a failed job leaves no file.
        partial = target + QStringLiteral(".part");
        // Clears a partial file left by an earlier failed run before writing.
        QFile::remove(partial);
        printer.setOutputFileName(partial);
    }
    QString error;
    {
        WaitCursor wait;
        PrinterTarget out(printer);
        error = printPages(store, dialog.setup(), dialog.job(title), out);
    }
    if (!partial.isEmpty()) {
        printer.setOutputFileName(QString());
        if (error.isEmpty()) {
            // The existing target is removed first because QFile::rename does not overwrite an
            // existing file.
            QFile::remove(target);
            if (!QFile::rename(partial, target))
                error =
                    QStringLiteral("%1 に書き込めません。").arg(QDir::toNativeSeparators(target));
        }
        // Deletes the partial file after any failure, including a failed rename; after a
        // successful rename it no longer exists and this does nothing.
        QFile::remove(partial);
    }
    return error;
}

namespace {

QWidget *mainWindowOf(QWidget *window)
{
    // Prefers the top-level QMainWindow of the given window, then the first visible main window
    // among the top-level widgets, else nullptr.
    if (window)
        if (auto *mw = qobject_cast<QMainWindow *>(window->window()))
            return mw;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

void renderInto(PrintPageStore &store, const PrintSetup &setup, const PrintRender &render)
{
    WaitCursor wait;
    // begin and end stay paired even when render throws: end runs before the exception is passed
    // on.
    store.begin();
    try {
        render(store, setup);
    } catch (...) {
        store.end();
        throw;
    }
    store.end();
}

} // namespace

void TfrmPrint::run(const QString &title, const PrintRender &render, QWidget *window)
{
    // The dialog is parented to the main window when one is found, else to the given window.
    QWidget *mainWindow = mainWindowOf(window);
    PrintPageStore store;
    // PrintMode here only enters the loop; each pass builds a new dialog, which reloads the
    // options stored by the previous pass.
    Mode mode = PrintMode;
    while (mode == PrintMode) {
        TfrmPrint dialog(mainWindow ? mainWindow : window);
        mode = None;
        if (dialog.exec() != QDialog::Accepted)
            return;
        mode = dialog.mode();
        // Options are stored on every accepted dialog, for print and preview alike, before
        // rendering.
        dialog.storeOptions(Settings::instance().PrintOption);
        if (mode == PrintMode) {
            // One store serves all passes; renderInto begins it anew each time.
            renderInto(store, dialog.setup(), render);
            const QString error = printStore(dialog, store, title, &dialog);
            if (!error.isEmpty())
                MsgBox(error, VxMb::IconError);
            return;
        }
        // After a preview the mode is PrintMode when showInPlaceOf returns true, which leaves this
        // loop and reopens the dialog through the outer loop, or None, which ends run; so this
        // loop runs once per pass.
        while (mode == PreviewMode) {
            renderInto(store, dialog.setup(), render);
            TfrmPreview preview(dialog.printer(), store, dialog.setup());
            mode = TfrmPreview::showInPlaceOf(mainWindow, preview) ? PrintMode : None;
        }
    }
}

PrintRender sectionsRender(const QVariantList &sections)
{
    // The sections are captured by value, so the render outlives the caller's list; each entry is
    // read as a map, and a missing "title" or "lines" key gives an empty title or no lines.
    return [sections](PrintPageStore &store, const PrintSetup &setup) {
        for (const QVariant &v : sections) {
            const QVariantMap section = v.toMap();
            renderText(store, setup, section.value(QStringLiteral("title")).toString(),
                       section.value(QStringLiteral("lines")).toStringList());
        }
    };
}
