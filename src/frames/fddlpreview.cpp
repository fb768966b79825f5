/*
 * Shows a generated DDL script in an editor before it runs. The static Preview entry skips the
 * dialog when ShowDDL is off. Otherwise it hides the modify-source checkbox, restores the
 * placement, and on 開始 copies the editor's lines back into the caller's script. done() saves the
 * placement however the dialog ends. saveScript writes the editor text to a chosen file with
 * passwords masked, and the dialog stays open.
 */
#include "frames/fddlpreview.h"

#include "app/vxhost.h"
#include "app/vxsub.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxtext.h"
#include "frames/dlgplacement.h"
#include "ui/vxeditor.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
const QString kSqlFilter = QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*.*)");

// The main host's window, or null when there is no host, so the dialog may have no parent.
QWidget *hostWindow()
{
    VxMainHost *host = VxMainHost::instance();
    return host ? host->hostWindow() : nullptr;
}
} // namespace

TfrmDDLPreview::TfrmDDLPreview(const QString &owner, const QString &name, QWidget *parent)
    : QDialog(parent), m_owner(owner), m_name(name), m_txtLog(new TvxEditor(this)),
      m_chkModifySource(new QCheckBox(QStringLiteral("ソースを変更可能にする"), this)),
      m_btnOK(new QPushButton(QStringLiteral("開始(&E)"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("キャンセル"), this)),
      m_btnSave(new QPushButton(QStringLiteral("&SQL出力"), this))
{
    setObjectName(QStringLiteral("frmDDLPreview"));
    setWindowIcon(typeIcon(10));
    // Owner and name are joined with a dot; an empty owner gives the name alone. For example, "A"
    // and "B" give "A.B のコンパイル".
    setWindowTitle((owner.isEmpty() ? name : owner + u'.' + name) +
                   QStringLiteral(" のコンパイル"));
    m_txtLog->setObjectName(QStringLiteral("txtLog"));
    m_chkModifySource->setObjectName(QStringLiteral("chkModifySource"));
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    ApplyEditorSettings(m_txtLog);
    m_txtLog->setReadOnly(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chkModifySource);
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_txtLog, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    m_btnOK->setDefault(true);

    // Ticking the box makes the editor writable, so script() then returns the user's edits.
    connect(m_chkModifySource, &QCheckBox::toggled, this,
            [this](bool on) { m_txtLog->setReadOnly(!on); });
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmDDLPreview::saveScript);
}

bool TfrmDDLPreview::Preview(QStringList &script, const QString &owner, const QString &name)
{
    // With previews turned off the script runs as given, unseen.
    if (!Settings::instance().ShowDDL)
        return true;
    TfrmDDLPreview dialog(owner, name, hostWindow());
    // The definition window's script is shown as it will run.
    dialog.m_chkModifySource->hide();
    loadDialogPlacement(&dialog, QLatin1String(kPlacementKey));
    dialog.setScript(script);
    // Cancelling returns false and leaves the caller's script untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // On 開始 the caller's list is replaced by the editor's current lines.
    script = dialog.script();
    return true;
}

void TfrmDDLPreview::setScript(const QStringList &script)
{
    m_txtLog->setTextLines(script);
}

QStringList TfrmDDLPreview::script() const
{
    return m_txtLog->textLines();
}

void TfrmDDLPreview::saveScript()
{
    // The suggested file name follows the title's owner.name form.
    const QString base = m_owner.isEmpty() ? m_name : m_owner + u'.' + m_name;
    QString path = vxGetSaveFileName(this, QStringLiteral("SQL文の保存"),
                                     base + QStringLiteral(".sql"), kSqlFilter);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // ".sql" is added only when no suffix was given: "x" becomes "x.sql", while "x.txt" stays as
    // it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sql");
    // A saved script outlives the session: passwords in it are masked.
    QSaveFile file(path);
    // QSaveFile replaces the target only when commit() succeeds. An open, write or commit failure
    // leaves any existing file as it was and shows the file's error text.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(MaskPasswords(m_txtLog->text()).toUtf8()) < 0 || !file.commit()) {
        MsgBox(file.errorString(), VxMb::IconError);
        return;
    }
    MsgBox(QStringLiteral("SQL文の保存が完了しました。"), VxMb::IconInformation);
}

// done() is reached by accept, reject and window close alike, so the placement is saved on every
// exit.
void TfrmDDLPreview::done(int result)
{
    saveDialogPlacement(this, QLatin1String(kPlacementKey));
    QDialog::done(result);
}
