#pragma once

// The print dialog "印刷" and its loop: print, or preview and back to the dialog. Every
// caller hands it a render operation that lays documents out into the page store.

#include "ui/vxprint.h"

#include <QDialog>
#include <QPrinter>

#include <functional>

struct PrintOptionSettings;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Fills the begun store with the documents of a job.
using PrintRender = std::function<void(PrintPageStore &store, const PrintSetup &setup)>;

class TfrmPrint : public QDialog
{
    Q_OBJECT
public:
    enum Mode { None, PrintMode, PreviewMode };
    static constexpr const char *kPdfEntry = "PDFファイルに出力";

    explicit TfrmPrint(QWidget *parent = nullptr);

    // The dialog loop of a job titled `title`.
    static void run(const QString &title, const PrintRender &render, QWidget *window);

    Mode mode() const { return m_mode; }
    QPrinter &printer() { return m_printer; }
    bool isPdfEntry() const;
    const PrinterFacts &facts() const { return m_facts; }
    // The controls as a page setup and a job.
    PrintSetup setup() const;
    PrintJob job(const QString &title) const;
    void showOptions(const PrintOptionSettings &options);
    void storeOptions(PrintOptionSettings &options) const;
    // Applies the chosen printer and orientation and refreshes the facts.
    void applyPrinter();

    // "印刷" and "プレビュー": checked, stored, and the dialog closes with OK.
    void printClicked();
    void previewClicked();
    void showProperties();

private:
    bool checkInput();
    void updateEnabled();

    QPrinter m_printer{QPrinter::HighResolution};
    PrinterFacts m_facts;
    Mode m_mode = None;
    QString m_fontName;
    QComboBox *cmbPrinter = nullptr;
    QPushButton *btnProperty = nullptr, *btnPrint = nullptr, *btnPreview = nullptr,
                *btnCancel = nullptr, *btnHelp = nullptr;
    QSpinBox *edtCopies = nullptr, *edtTop = nullptr, *edtBottom = nullptr, *edtLeft = nullptr,
             *edtRight = nullptr, *edtFrom = nullptr, *edtTo = nullptr, *edtFontSize = nullptr;
    QCheckBox *chkCollate = nullptr;
    QRadioButton *rdoPortrait = nullptr, *rdoLandscape = nullptr, *rdoAll = nullptr,
                 *rdoPages = nullptr;
    QListWidget *lstFont = nullptr;
};

// Prints a job: asks for the PDF file of the PDF entry, writes it under a temporary name
// and renames it once complete. The message of a failure, else empty (also when the
// file question was cancelled).
QString printStore(TfrmPrint &dialog, const PrintPageStore &store, const QString &title,
                   QWidget *parent);

// The dialog for sections of (title, lines), as the browser and definition windows
// hand them over.
PrintRender sectionsRender(const QVariantList &sections);
