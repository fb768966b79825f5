#pragma once

// Writing a result frame's rows to a workbook: the export dialog "EXCEL出力(SQL結果)"
// and the run behind the frame's Excel button.

#include "frames/xlsbook.h"
#include "frames/xlsexport.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TfraData;

class TfrmXlsSQL : public QDialog
{
    Q_OBJECT
public:
    // Starting values from the settings; the refresh box is enabled only while the
    // result is open.
    TfrmXlsSQL(const QString &defaultFile, bool resultOpen, QWidget *parent = nullptr);

    // "開始": checks the fields (messages as the user sees them, focus on the faulty
    // field), asks before overwriting, stores the settings. False keeps the dialog.
    bool start();

    QString fileName() const;
    QString sheetName() const;
    QString templateFile() const;
    int startColumn() const; // 0 = A
    int startRow() const;    // 0-based

    // Tests drive the dialog instead of showing it; true stands for OK.
    using Hook = std::function<bool(TfrmXlsSQL &dialog)>;
    static void setHook(Hook hook);
    // Shows the dialog modally (or hands it to the hook); true for OK.
    bool run();

private:
    void browseFile();
    void browseForm();

    QLineEdit *m_file, *m_sheet, *m_form, *m_row;
    QComboBox *m_column;
    QRadioButton *m_down, *m_across;
    QCheckBox *m_titles, *m_refresh;
    QPushButton *m_start, *m_cancel;
};

// The file fields' browse button: the save dialog from the field's text (a trailing
// separator removed first).
void xlsBrowseSaveFile(QWidget *parent, QLineEdit *field);
// An existing file asks before it is overwritten (No is the default): true to write.
bool xlsMayWrite(const QString &file);

// The workbook filters and the default file name ("ExcelDir" + name + ".xlsx", unique).
QString xlsFileFilter();
QString xlsDefaultFileName(const QString &outputName);

// The export options the settings give for a file (direction, titles, start cell,
// sheet and template), as the dialog starts with them.
XlsExportOptions xlsOptionsFromSettings(const QString &file);

// The result is still not open after re-reading it.
class EXlsNoResult : public EXlsError
{
public:
    EXlsNoResult() : EXlsError(QStringLiteral("SQL が結果を返しませんでした。")) {}
};

// Re-reads the result when asked (or when it is not open) through the frame's hook,
// reads every row, and writes them. Escape stops (result.stopped). Throws EXlsError
// (EXlsNoResult when there is no result) and the access layer's errors.
XlsExportResult RunResultExport(TfraData *frame, XlsExportOptions options, bool refresh);

// The Excel button: the dialog (or the standard save dialog), the export, and the
// closing message.
void ExcelButtonClick(TfraData *frame);
