/*
 * Builds the dialog that picks a report definition and an output file for a table or view
 * definition report, and runs that report. Choose constructs the dialog, either shows it modally
 * or hands it to a test hook, and returns the chosen definition and file. The Start button calls
 * start, and the dialog is accepted only when a definition is chosen and xlsMayWrite allows the
 * file. RunDefinitionReportDialog proposes a file in the Excel folder, calls Choose, then writes
 * the report inside RunReported. One process-wide hook is shared by every instance of the dialog.
 */
#include "frames/fxlsexec.h"

#include "app/vxerror.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/usermenu.h"
#include "core/vxtext.h"
#include "core/xlsdef.h"
#include "frames/fxlssql.h"
#include "frames/xlsreport.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialization; an empty Hook means the real dialog is shown.
TfrmXlsExec::Hook &hook()
{
    static TfrmXlsExec::Hook h;
    return h;
}

} // namespace

TfrmXlsExec::TfrmXlsExec(int reportType, const QString &defaultFile, QWidget *parent)
    : QDialog(parent), m_file(new QLineEdit(defaultFile, this)), m_definition(new QComboBox(this))
{
    setObjectName(QStringLiteral("frmXlsExec"));
    setWindowTitle(QStringLiteral("EXCEL出力(定義書)"));
    m_file->setObjectName(QStringLiteral("txtFileName"));
    m_definition->setObjectName(QStringLiteral("cmbDefinition"));
    // With no definitions of this type the combo stays empty, and start then refuses with its
    // warning.
    for (const XlsDefinition &d : XlsDefFiles::list(reportDefinitionFolder(), reportType))
        m_definition->addItem(d.name);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnFileName"));
    connect(browse, &QPushButton::clicked, this, [this] { xlsBrowseSaveFile(this, m_file); });
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ファイル名"), this), 0, 0);
    grid->addWidget(m_file, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("定義名"), this), 1, 0);
    grid->addWidget(m_definition, 1, 1);
    auto *start = new QPushButton(QStringLiteral("開始"), this);
    start->setObjectName(QStringLiteral("btnStart"));
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    start->setDefault(true);
    // The member is reached through this-> because the local button named start hides it, and that
    // button is not captured by the lambda.
    connect(start, &QPushButton::clicked, this, [this] {
        if (this->start())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(460, sizeHint().height());
}

QString TfrmXlsExec::definitionName() const
{
    return m_definition->currentText();
}

QString TfrmXlsExec::fileName() const
{
    return m_file->text().trimmed();
}

bool TfrmXlsExec::start()
{
    if (definitionName().isEmpty()) {
        MsgBox(QStringLiteral("定義名を選択して下さい。"), VxMb::IconWarning);
        m_definition->setFocus();
        return false;
    }
    // When the file does not exist this passes at once; if it exists and the user answers No, the
    // dialog stays open.
    if (!xlsMayWrite(fileName()))
        return false;
    return true;
}

void TfrmXlsExec::setHook(Hook h)
{
    hook() = std::move(h);
}

QString TfrmXlsExec::Choose(int reportType, const QString &defaultFile, QString *file,
                            QWidget *parent)
{
    TfrmXlsExec dialog(reportType, defaultFile, parent);
    // With a hook set the dialog is never shown: the hook may fill the fields, and its result
    // takes the place of Accepted.
    const bool ok = hook() ? hook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return QString();
    *file = dialog.fileName();
    return dialog.definitionName();
}

void RunDefinitionReportDialog(VxConnection &connection, int typeCode, const QString &owner,
                               const QString &name, QWidget *parent)
{
    const QString proposed =
        UniqueFileName(Settings::instance().ExcelDir + name + QStringLiteral(".xlsx"));
    QString file;
    const QString definition = TfrmXlsExec::Choose(
        typeCode == VxType::View ? XlsVocab::View : XlsVocab::Table, proposed, &file, parent);
    if (definition.isEmpty())
        return;
    // The success message appears only when RunReported returns true; the wait cursor is scoped to
    // the lambda, so it ends before any message box.
    const bool ok = RunReported([&] {
        WaitCursor wait;
        writeObjectReport(connection, definition, typeCode, owner, name, file);
    });
    if (ok)
        MsgBox(QStringLiteral("ファイルが出力されました。"), VxMb::IconInformation);
}
