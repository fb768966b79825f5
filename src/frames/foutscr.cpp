/*
 * Builds the script output options dialog, fills its controls from the TextOut settings when
 * constructed, and writes them back only from accept, after the name table check passes. The name
 * table text is kept per server: tableFor and withTable read and merge it under the connection
 * string given by serverName. The 設定 button first writes the combo text into the settings, then
 * runs the opener registered through setNameTableOpener, then reads the text back. accept also
 * ends a folder path with '/' before storing it in m_path, which path() and Execute hand out.
 */
#include "frames/foutscr.h"

#include "app/foption.h"
#include "app/vxerror.h"
#include "app/vxsub.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/vxconnection.h"
#include "frames/fillcombo.h"
#include "frames/nametable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Filter for the save-file dialog, used only when all scripts go into one file.
const QString kSqlFilter = QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*.*)");
// Both the INSERT and the grant radio groups take these three items, so their stored indexes name
// the same placement.
const QStringList kPlaceItems{QStringLiteral("自身のスクリプトに追加"),
                              QStringLiteral("別フォルダに出力"),
                              QStringLiteral("別ファイルに出力")};

// A function-local static is built on its first call, so the opener exists whenever
// setNameTableOpener or editNameTable first reach it; until one is set it is empty and
// editNameTable opens nothing.
TfrmOutputScript::NameTableOpener &nameTableOpener()
{
    static TfrmOutputScript::NameTableOpener opener;
    return opener;
}

QCheckBox *newCheck(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}
} // namespace

// Replaces any earlier opener; an empty function makes the 設定 button only round-trip the settings
// text.
void TfrmOutputScript::setNameTableOpener(NameTableOpener opener)
{
    nameTableOpener() = std::move(opener);
}

TfrmOutputScript::TfrmOutputScript(VxConnection *connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("frmOutputScript"));
    setWindowTitle(QStringLiteral("スクリプト出力"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *destination = new QGroupBox(QStringLiteral(" 出力先 "), this);
    m_chkOneScript = newCheck(destination, "chkOneScript",
                              QStringLiteral("同時に出力するスクリプトを一つにまとめる"));
    m_chkDir =
        newCheck(destination, "chkDir", QStringLiteral("タイプに応じたサブフォルダを作成する"));
    // Editable, so a table that is not in the filled list can still be typed.
    m_cmbNameTable = new TvxFillingComboBox(destination);
    m_cmbNameTable->setObjectName(QStringLiteral("cmbNameTable"));
    m_cmbNameTable->setEditable(true);
    m_btnNameTable = new QPushButton(QStringLiteral("設定"), destination);
    m_btnNameTable->setObjectName(QStringLiteral("btnNameTable"));
    m_txtDir = new QLineEdit(destination);
    m_txtDir->setObjectName(QStringLiteral("txtDir"));
    m_btnDialog = new QPushButton(QStringLiteral("..."), destination);
    m_btnDialog->setObjectName(QStringLiteral("btnDialog"));
    auto *grid = new QGridLayout(destination);
    grid->addWidget(m_chkOneScript, 0, 0, 1, 3);
    grid->addWidget(m_chkDir, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("名前TBL"), destination), 2, 0);
    grid->addWidget(m_cmbNameTable, 2, 1);
    grid->addWidget(m_btnNameTable, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("出力先"), destination), 3, 0);
    grid->addWidget(m_txtDir, 3, 1);
    grid->addWidget(m_btnDialog, 3, 2);
    grid->setColumnStretch(1, 1);

    // The four owner choices; their index is stored as TextOut.Schema.
    m_rdoOwner =
        new OptionRadioGroup(QStringLiteral(" スキーマ名の出力 "),
                             {QStringLiteral("常に出力する"),
                              QStringLiteral("ログインユーザーと違うスキーマの場合に出力する"),
                              QStringLiteral("オブジェクト所有者と違うスキーマの場合に出力する"),
                              QStringLiteral("出力しない")},
                             this);
    m_rdoOwner->setObjectName(QStringLiteral("rdoOwner"));
    m_chkIndex = newCheck(this, "chkIndex",
                          QStringLiteral("テーブルスクリプトに従属インデックスも追加する"));
    m_chkInsert = newCheck(this, "chkInsert",
                           QStringLiteral("テーブルスクリプト出力時、データも出力(INSERT文)"));
    m_rdoInsert = new OptionRadioGroup(QString(), kPlaceItems, this, Qt::Horizontal);
    m_rdoInsert->setObjectName(QStringLiteral("rdoInsert"));

    auto *extent = new QGroupBox(QStringLiteral(" エクステント情報の出力 "), this);
    m_chkListPct = newCheck(extent, "chkListPct", QStringLiteral("PCTFREE/USED"));
    m_chkListTrn = newCheck(extent, "chkListTrn", QStringLiteral("INI/MAXTRANS"));
    m_chkListTBS = newCheck(extent, "chkListTBS", QStringLiteral("TABLESPACE"));
    m_chkListStorage = newCheck(extent, "chkListStorage", QStringLiteral("STORAGE"));
    m_chkListCacheLog = newCheck(extent, "chkListCacheLog", QStringLiteral("CACHE/LOG"));
    auto *extentRow = new QHBoxLayout(extent);
    for (QCheckBox *box :
         {m_chkListPct, m_chkListTrn, m_chkListTBS, m_chkListStorage, m_chkListCacheLog})
        extentRow->addWidget(box);

    m_chkListViewCol = newCheck(this, "chkListViewCol",
                                QStringLiteral("ビューのスクリプト出力時、項目名を出力する"));
    m_chkListViewForce =
        newCheck(this, "chkListViewForce",
                 QStringLiteral("ビューのスクリプト出力時、FORCE オプションを付加する"));
    m_chkGrant = newCheck(this, "chkGrant", QStringLiteral("オブジェクト権限を出力する"));
    m_rdoGrant = new OptionRadioGroup(QString(), kPlaceItems, this, Qt::Horizontal);
    m_rdoGrant->setObjectName(QStringLiteral("rdoGrant"));
    m_chkNullLine = newCheck(this, "chkNullLine", QStringLiteral("空白行を出力しない"));

    m_btnOk = new QPushButton(QStringLiteral("開始"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(destination);
    layout->addWidget(m_rdoOwner);
    layout->addWidget(m_chkIndex);
    layout->addWidget(m_chkInsert);
    layout->addWidget(m_rdoInsert);
    layout->addWidget(extent);
    layout->addWidget(m_chkListViewCol);
    layout->addWidget(m_chkListViewForce);
    layout->addWidget(m_chkGrant);
    layout->addWidget(m_rdoGrant);
    layout->addWidget(m_chkNullLine);
    layout->addLayout(buttons);
    // With SetFixedSize the dialog takes its layout's size and cannot be resized, which matches
    // the fixed-size window hint above.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Lists the TABLE objects owned by the connection's login user; without a connection or its
    // services the list stays empty.
    m_cmbNameTable->setFiller([this] {
        QStringList tables;
        if (DbConnection *db = m_connection ? m_connection->services() : nullptr)
            RunReported(
                [&] { db->GetObjectNameList(tables, db->userName(), QStringLiteral("TABLE")); });
        return tables;
    });
    connect(m_chkOneScript, &QCheckBox::toggled, this, &TfrmOutputScript::updateEnabling);
    connect(m_chkInsert, &QCheckBox::toggled, this, &TfrmOutputScript::updateEnabling);
    connect(m_chkGrant, &QCheckBox::toggled, this, &TfrmOutputScript::updateEnabling);
    // Tracks typing, so the 設定 button follows the text as it is edited, not only on selection.
    connect(m_cmbNameTable, &QComboBox::editTextChanged, this, &TfrmOutputScript::updateEnabling);
    connect(m_btnDialog, &QPushButton::clicked, this, &TfrmOutputScript::browse);
    connect(m_btnNameTable, &QPushButton::clicked, this, &TfrmOutputScript::editNameTable);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmOutputScript::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Loaded after the connections, so toggles made while loading already run updateEnabling.
    loadFromSettings();
}

// Modal dialog on the stack with no parent; on cancel the path and nameTable arguments are left
// untouched.
bool TfrmOutputScript::Execute(VxConnection *connection, QString &path, QString &nameTable)
{
    TfrmOutputScript dialog(connection);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // m_path is set only in accept, so this is the normalised path, not the raw text box.
    path = dialog.path();
    nameTable = dialog.nameTable();
    return true;
}

// Key for the per-server name table entry; empty when there is no connection.
QString TfrmOutputScript::serverName() const
{
    return m_connection ? m_connection->connectString() : QString();
}

QString TfrmOutputScript::path() const
{
    return m_path;
}

QString TfrmOutputScript::nameTable() const
{
    return m_cmbNameTable->currentText();
}

void TfrmOutputScript::loadFromSettings()
{
    const TextOutSettings &t = Settings::instance().TextOut;
    m_chkOneScript->setChecked(t.OneScript);
    m_chkDir->setChecked(t.SubDir);
    m_txtDir->setText(t.Path);
    // Picks this server's entry out of the stored value, so one server's name table never shows
    // for another.
    m_cmbNameTable->setCurrentText(VxNameTable::tableFor(t.NameTable, serverName()));
    m_rdoOwner->setItemIndex(t.Schema);
    m_chkIndex->setChecked(t.Index);
    m_chkInsert->setChecked(t.Insert);
    m_rdoInsert->setItemIndex(t.InsertMode);
    m_chkListPct->setChecked(t.Pct);
    m_chkListTrn->setChecked(t.Trn);
    m_chkListTBS->setChecked(t.Tablespace);
    m_chkListStorage->setChecked(t.Storage);
    m_chkListCacheLog->setChecked(t.CacheLog);
    m_chkListViewCol->setChecked(t.ViewCol);
    m_chkListViewForce->setChecked(t.ViewForce);
    m_chkGrant->setChecked(t.Grant);
    m_rdoGrant->setItemIndex(t.GrantMode);
    m_chkNullLine->setChecked(t.NullLine);
    // Called again because a checkbox whose state did not change emits no toggled signal.
    updateEnabling();
}

void TfrmOutputScript::storeToSettings()
{
    TextOutSettings &t = Settings::instance().TextOut;
    t.OneScript = m_chkOneScript->isChecked();
    t.SubDir = m_chkDir->isChecked();
    t.Path = m_path;
    // withTable replaces only this server's entry and keeps the others in the stored value.
    t.NameTable = VxNameTable::withTable(t.NameTable, serverName(), m_cmbNameTable->currentText());
    // A stored value no item stands for stays as it was.
    if (m_rdoOwner->itemIndex() >= 0)
        t.Schema = m_rdoOwner->itemIndex();
    t.Index = m_chkIndex->isChecked();
    t.Insert = m_chkInsert->isChecked();
    if (m_rdoInsert->itemIndex() >= 0)
        t.InsertMode = m_rdoInsert->itemIndex();
    t.Pct = m_chkListPct->isChecked();
    t.Trn = m_chkListTrn->isChecked();
    t.Tablespace = m_chkListTBS->isChecked();
    t.Storage = m_chkListStorage->isChecked();
    t.CacheLog = m_chkListCacheLog->isChecked();
    t.ViewCol = m_chkListViewCol->isChecked();
    t.ViewForce = m_chkListViewForce->isChecked();
    t.Grant = m_chkGrant->isChecked();
    if (m_rdoGrant->itemIndex() >= 0)
        t.GrantMode = m_rdoGrant->itemIndex();
    t.NullLine = m_chkNullLine->isChecked();
}

void TfrmOutputScript::updateEnabling()
{
    // One-script output uses neither subfolders nor a name table, so the subfolder box is cleared
    // and disabled and the combo is disabled.
    const bool one = m_chkOneScript->isChecked();
    if (one)
        m_chkDir->setChecked(false);
    m_chkDir->setEnabled(!one);
    m_cmbNameTable->setEnabled(!one);
    m_rdoInsert->setEnabled(m_chkInsert->isChecked());
    m_rdoGrant->setEnabled(m_chkGrant->isChecked());
    // Depends only on the text, even while the combo is disabled; whitespace-only text counts as
    // empty.
    m_btnNameTable->setEnabled(!m_cmbNameTable->currentText().trimmed().isEmpty());
}

void TfrmOutputScript::browse()
{
    // One-script mode asks for a file, otherwise for a folder.
    if (m_chkOneScript->isChecked()) {
        QString file = m_txtDir->text();
        // A folder path left by folder mode, such as "C:/out/", becomes "C:/out" so the save
        // dialog gets a file name.
        if (file.endsWith(u'/'))
            file.chop(1);
        const QString chosen = vxGetSaveFileName(this, QString(), file, kSqlFilter);
        // An empty result means the dialog was cancelled, so the old text stays.
        if (!chosen.isEmpty())
            m_txtDir->setText(chosen);
    } else {
        const QString chosen = vxGetExistingDirectory(
            this, QStringLiteral("出力先を選択して下さい。"), m_txtDir->text());
        if (!chosen.isEmpty())
            m_txtDir->setText(chosen);
    }
}

void TfrmOutputScript::editNameTable()
{
    TextOutSettings &t = Settings::instance().TextOut;
    // Written before the window opens so it starts on the typed table; this write stays even if
    // this dialog is later cancelled.
    t.NameTable = VxNameTable::withTable(t.NameTable, serverName(), m_cmbNameTable->currentText());
    if (nameTableOpener())
        nameTableOpener()(m_connection, this);
    // Read back because the opened window may have changed the stored table.
    m_cmbNameTable->setCurrentText(VxNameTable::tableFor(t.NameTable, serverName()));
}

void TfrmOutputScript::accept()
{
    const QString table = m_cmbNameTable->currentText();
    // An empty or blank text means no name table and skips the check.
    if (!table.trimmed().isEmpty()) {
        DbConnection *db = m_connection ? m_connection->services() : nullptr;
        // checkTableText returns an empty string when the table is usable; without database
        // services the fixed kInvalidTable message is shown instead.
        const QString problem =
            db ? VxNameTable::checkTableText(*db, table) : VxNameTable::kInvalidTable;
        if (!problem.isEmpty()) {
            MsgBox(problem, VxMb::IconWarning);
            m_cmbNameTable->setFocus();
            return;
        }
    }
    m_path = m_txtDir->text();
    // In folder mode a path without a trailing '/' is trimmed and gets one: " C:/out " becomes
    // "C:/out/". A one-script file path is kept as typed.
    if (!m_chkOneScript->isChecked() && !m_path.endsWith(u'/'))
        m_path = m_path.trimmed() + u'/';
    // Reached only after the check, so a rejected name table leaves the settings and the dialog
    // unchanged.
    storeToSettings();
    QDialog::accept();
}
