/*
 * Exports a data frame's SQL result to a workbook, through the "EXCEL出力(SQL結果)" dialog or the
 * standard save dialog. ExcelButtonClick chooses the path; TfrmXlsSQL::start validates the fields
 * and stores them in Settings, and xlsOptionsFromSettings then rebuilds the export options from
 * those same settings, so start must succeed before the options are read. RunResultExport re-reads
 * the query when needed, fetches every row, and describes the grid's visible columns as fields
 * with readers over the model. It then calls exportResult with a progress callback that Escape can
 * stop. The helpers for browsing, overwrite checks and default names are shared with the
 * definition report dialog.
 */
#include "frames/fxlssql.h"

#include "app/vxerror.h"
#include "app/vxhost.h"
#include "core/settings.h"
#include "core/vxtext.h"
#include "frames/rdata.h"
#include "frames/xlsbook.h"
#include "oracle/ocimodel.h"
#include "oracle/ociquery.h"
#include "ui/escfilter.h"
#include "ui/msgbox.h"
#include "ui/vxgrid.h"
#include "ui/waitcursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

TfrmXlsSQL::Hook &hook()
{
    static TfrmXlsSQL::Hook h;
    return h;
}

// Status and progress calls do nothing when no main host instance exists.
void status(const QString &text)
{
    if (VxMainHost *host = VxMainHost::instance())
        host->showStatus(text);
}

void progress(int count, int total)
{
    if (VxMainHost *host = VxMainHost::instance())
        host->showProgress(count, total);
}

} // namespace

QString xlsFileFilter()
{
    return ExcelFileFilter();
}

QString xlsDefaultFileName(const QString &outputName)
{
    return UniqueFileName(Settings::instance().ExcelDir + outputName + QStringLiteral(".xlsx"));
}

XlsExportOptions xlsOptionsFromSettings(const QString &file)
{
    const Settings &s = Settings::instance();
    XlsExportOptions o;
    o.file = file;
    o.sheet = s.ExcelSheet;
    o.templateFile = s.ExcelForm;
    // The top row may not be negative; the left column is held to 0..255, so a stored 300 becomes
    // 255.
    o.top = qMax(0, s.ExcelTop);
    o.left = qBound(0, s.ExcelLeft, 255);
    o.titles = s.ExcelTitle;
    // Only mode 1 means across; every other stored value writes downward.
    o.across = s.ExcelMode == 1;
    return o;
}

TfrmXlsSQL::TfrmXlsSQL(const QString &defaultFile, bool resultOpen, QWidget *parent)
    : QDialog(parent), m_file(new QLineEdit(this)), m_sheet(new QLineEdit(this)),
      m_form(new QLineEdit(this)), m_row(new QLineEdit(this)), m_column(new QComboBox(this)),
      m_down(new QRadioButton(QStringLiteral("縦方向"), this)),
      m_across(new QRadioButton(QStringLiteral("横方向"), this)),
      m_titles(new QCheckBox(QStringLiteral("項目タイトルを出力する"), this)),
      m_refresh(new QCheckBox(QStringLiteral("最新のデータを読み直してから出力する"), this)),
      m_start(new QPushButton(QStringLiteral("開始"), this)),
      m_cancel(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setObjectName(QStringLiteral("frmXlsSQL"));
    setWindowTitle(QStringLiteral("EXCEL出力(SQL結果)"));
    const Settings &s = Settings::instance();
    m_file->setObjectName(QStringLiteral("txtFileName"));
    m_sheet->setObjectName(QStringLiteral("txtSheet"));
    m_form->setObjectName(QStringLiteral("txtForm"));
    m_row->setObjectName(QStringLiteral("txtTop"));
    m_column->setObjectName(QStringLiteral("cmbLeft"));
    m_down->setObjectName(QStringLiteral("rdoDown"));
    m_across->setObjectName(QStringLiteral("rdoAcross"));
    m_titles->setObjectName(QStringLiteral("chkTitle"));
    m_refresh->setObjectName(QStringLiteral("chkRefresh"));
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    m_file->setText(defaultFile);
    m_sheet->setText(s.ExcelSheet);
    m_form->setText(s.ExcelForm);
    (s.ExcelMode == 1 ? m_across : m_down)->setChecked(true);
    m_titles->setChecked(s.ExcelTitle);
    m_column->addItems(ExcelColumnLetters());
    // A stored column outside the combo's range is clamped, so -1 selects the first letter.
    m_column->setCurrentIndex(qBound(0, s.ExcelLeft, m_column->count() - 1));
    // Settings keep the row 0-based and the field shows it 1-based: a stored 0 displays as 1, and
    // start converts it back.
    m_row->setText(QString::number(s.ExcelTop + 1));
    m_refresh->setChecked(s.ExcelRefresh);
    // When no result is open the box is disabled but keeps its stored value, which start saves
    // again unchanged.
    m_refresh->setEnabled(resultOpen);

    auto *fileButton = new QPushButton(QStringLiteral("..."), this);
    fileButton->setObjectName(QStringLiteral("btnFileName"));
    auto *formButton = new QPushButton(QStringLiteral("..."), this);
    formButton->setObjectName(QStringLiteral("btnForm"));
    connect(fileButton, &QPushButton::clicked, this, [this] { browseFile(); });
    connect(formButton, &QPushButton::clicked, this, [this] { browseForm(); });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("保存ファイル名"), this), 0, 0);
    grid->addWidget(m_file, 0, 1);
    grid->addWidget(fileButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("シート名"), this), 1, 0);
    grid->addWidget(m_sheet, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("フォームファイル"), this), 2, 0);
    grid->addWidget(m_form, 2, 1);
    grid->addWidget(formButton, 2, 2);

    auto *direction = new QGroupBox(QStringLiteral("出力方向"), this);
    direction->setObjectName(QStringLiteral("rdoMode"));
    auto *dl = new QVBoxLayout(direction);
    dl->addWidget(m_down);
    dl->addWidget(m_across);
    auto *position = new QGroupBox(QStringLiteral("開始位置"), this);
    auto *pl = new QGridLayout(position);
    pl->addWidget(new QLabel(QStringLiteral("桁"), this), 0, 0);
    pl->addWidget(m_column, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("行"), this), 1, 0);
    pl->addWidget(m_row, 1, 1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(direction);
    groups->addWidget(position);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(groups);
    layout->addWidget(m_titles);
    layout->addWidget(m_refresh);
    layout->addLayout(buttons);
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (start())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, sizeHint().height());
}

void TfrmXlsSQL::setHook(Hook h)
{
    hook() = std::move(h);
}

bool TfrmXlsSQL::run()
{
    // The hook replaces exec entirely; its return value stands for Accepted.
    if (hook())
        return hook()(*this);
    return exec() == QDialog::Accepted;
}

QString TfrmXlsSQL::fileName() const
{
    return m_file->text().trimmed();
}

QString TfrmXlsSQL::sheetName() const
{
    return m_sheet->text().trimmed();
}

QString TfrmXlsSQL::templateFile() const
{
    return m_form->text().trimmed();
}

int TfrmXlsSQL::startColumn() const
{
    return m_column->currentIndex();
}

int TfrmXlsSQL::startRow() const
{
    // Text that is not a number gives toInt 0, so this returns -1; start rejects such text before
    // the dialog can be accepted.
    return m_row->text().trimmed().toInt() - 1;
}

void xlsBrowseSaveFile(QWidget *parent, QLineEdit *field)
{
    QString current = field->text().trimmed();
    // For example "C:\out\" becomes "C:\out" before it is offered as the starting name.
    if (current.endsWith(u'\\') || current.endsWith(u'/'))
        current.chop(1);
    const QString chosen = vxGetSaveFileName(parent, QString(), current, xlsFileFilter());
    // A cancelled save dialog leaves the field as it was.
    if (!chosen.isEmpty())
        field->setText(QDir::toNativeSeparators(chosen));
}

bool xlsMayWrite(const QString &file)
{
    // Short-circuit: the question is asked only for an existing file, and only Yes allows the
    // write.
    return !QFileInfo::exists(file) ||
           MsgBox(file + QStringLiteral(" はすでに存在します。\r\n上書きしますか？"),
                  VxMb::DestructiveQuestion) == VxMb::IdYes;
}

void TfrmXlsSQL::browseFile()
{
    xlsBrowseSaveFile(this, m_file);
}

void TfrmXlsSQL::browseForm()
{
    // The open dialog is used here because the template is read, not written, and start requires
    // it to exist.
    const QString chosen = vxGetOpenFileName(this, QString(), m_form->text(), xlsFileFilter());
    if (!chosen.isEmpty())
        m_form->setText(QDir::toNativeSeparators(chosen));
}

bool TfrmXlsSQL::start()
{
    bool ok = false;
    const int row = m_row->text().trimmed().toInt(&ok);
    // Both unreadable text and an out-of-range value fail here: "0", "65537" and "abc" all show
    // the warning.
    if (!ok || row < 1 || row > 65536) {
        MsgBox(QStringLiteral("行は 1 ～ 65536 の範囲で指定して下さい。"), VxMb::IconWarning);
        m_row->setFocus();
        return false;
    }
    // An empty template is allowed and skips the existence check.
    if (!templateFile().isEmpty() && !QFileInfo::exists(templateFile())) {
        MsgBox(templateFile() + QStringLiteral(" が存在しません。"), VxMb::IconWarning);
        m_form->setFocus();
        return false;
    }
    if (!VxXls::validSheetName(sheetName())) {
        MsgBox(
            QStringLiteral("シート名は 31 文字以内で、: \\ / ? * [ ] を含めずに指定して下さい。"),
            VxMb::IconWarning);
        m_sheet->setFocus();
        return false;
    }
    // The file is checked last, so the overwrite question comes only after every other field is
    // valid.
    if (fileName().isEmpty()) {
        MsgBox(QStringLiteral("保存ファイル名を入力して下さい。"), VxMb::IconWarning);
        m_file->setFocus();
        return false;
    }
    if (!xlsMayWrite(fileName()))
        return false;
    // Settings change only after every check has passed and any overwrite was confirmed;
    // ExcelButtonClick reads them back, so a row field of 3 becomes ExcelTop 2.
    Settings &s = Settings::instance();
    s.ExcelSheet = sheetName();
    s.ExcelForm = templateFile();
    s.ExcelMode = m_across->isChecked() ? 1 : 0;
    s.ExcelTitle = m_titles->isChecked();
    s.ExcelRefresh = m_refresh->isChecked();
    s.ExcelTop = row - 1;
    s.ExcelLeft = m_column->currentIndex();
    return true;
}

XlsExportResult RunResultExport(TfraData *frame, XlsExportOptions options, bool refresh)
{
    TvxOraQuery *query = frame->qryData();
    // A closed query is re-read even without refresh; if it is still closed afterwards, there is
    // nothing to export.
    if (!query->Active() || refresh)
        frame->RequeryForExport();
    if (!query->Active())
        throw EXlsNoResult();
    XlsExportResult result;
    // Asks the model to submit pending edits before its rows are read.
    frame->model()->submit();
    // When fetching does not finish, the result comes back stopped and nothing is written.
    if (!frame->FetchAll()) {
        result.stopped = true;
        return result;
    }
    const Settings &s = Settings::instance();
    options.dateFormat = s.DateFormat;
    options.dateTimeFormat = s.DateFormat + u' ' + s.TimeFormat;

    TOCIDataSetModel *model = frame->model();
    const TvxDBGrid *grid = frame->visibleGrid();
    // Widths in characters as the record-per-row grid shows them.
    const TvxDBGrid *widths = frame->grdData1();
    // At least 1 so the division cannot be by zero; a column 80 pixels wide with an 8-pixel
    // average character gives a width of 10.
    const int charWidth = qMax(1, widths->fontMetrics().averageCharWidth());
    XlsExportSource source;
    QList<int> columns;
    for (int f = 0; f < model->columnCount(); ++f) {
        // A transposed grid shows fields as rows, so hiding is checked on rows there. columns maps
        // export field to model column: with column 1 hidden it holds {0, 2}, and export field 1
        // reads model column 2.
        const bool hidden = grid->isTransposed() ? grid->isRowHidden(f) : grid->isColumnHidden(f);
        if (hidden)
            continue;
        columns.append(f);
        XlsExportField field;
        field.title = model->headerData(f, Qt::Horizontal).toString();
        field.kind = xlsKindOfOracleType(query->Fields(f)->OType());
        field.width = widths->columnWidth(f) / charWidth;
        source.fields.append(field);
    }
    source.records = model->rowCount();
    // The readers capture model and columns by reference; they are valid only while exportResult
    // runs inside this function.
    source.text = [&](int r, int f, bool *isNull) {
        // One read per cell: the edit role is no value for NULL.
        const QVariant v = model->data(model->index(r, columns[f]), Qt::EditRole);
        *isNull = !v.isValid();
        return v.toString();
    };
    source.date = [&](int r, int f) {
        return model->data(model->index(r, columns[f]), OCIDateTimeRole).toDateTime();
    };
    WaitCursor wait;
    // Clears any earlier Escape, so an old key press cannot stop this export.
    EscReset();
    status(QStringLiteral(" [ESC]キーを押すと処理を中断します。"));
    // A title row is added to both counts: 100 records with titles report progress as 1..101 of
    // 101.
    const int titleRows = options.titles ? 1 : 0;
    try {
        result = exportResult(source, options, [&](int written, int total) {
            progress(written + titleRows, total + titleRows);
            return !EscPressed();
        });
    } catch (...) {
        status(QString());
        throw;
    }
    status(QString());
    return result;
}

void ExcelButtonClick(TfraData *frame)
{
    const Settings &s = Settings::instance();
    const QString defaultFile = xlsDefaultFileName(frame->OutputName);
    XlsExportOptions options;
    bool refresh = s.ExcelRefresh;
    if (s.ExcelDialog) {
        const QString file = vxGetSaveFileName(frame, QString(), defaultFile, xlsFileFilter());
        if (file.isEmpty())
            return;
        // The standard dialog: a new workbook from A1, direction and titles as set.
        options = xlsOptionsFromSettings(file);
        options.sheet.clear();
        options.templateFile.clear();
        options.top = 0;
        options.left = 0;
    } else {
        // The refresh box is enabled only while the frame's query is open.
        TfrmXlsSQL dialog(defaultFile, frame->qryData()->Active(), frame->window());
        if (!dialog.run())
            return;
        options = xlsOptionsFromSettings(dialog.fileName());
        // Read again because start has just stored the dialog's refresh box.
        refresh = Settings::instance().ExcelRefresh;
    }
    XlsExportResult result;
    try {
        result = RunResultExport(frame, options, refresh);
    } catch (const EXlsNoResult &e) {
        MsgBox(e.message(), VxMb::IconWarning);
        return;
    } catch (...) {
        ShowCurrentException();
        return;
    }
    if (result.stopped) {
        MsgBox(xlsExportStoppedMessage(), VxMb::IconWarning);
        return;
    }
    // The warning icon marks cut cells or a template warning; otherwise the closing message is
    // informational.
    const bool warn = result.cut > 0 || !result.templateWarning.isEmpty();
    MsgBox(xlsExportClosingMessage(result), warn ? VxMb::IconWarning : VxMb::IconInformation);
}
