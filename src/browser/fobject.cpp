#include "browser/fobject.h"

#include "app/fmain.h"
#include "app/logonstore.h"
#include "app/settings.h"
#include "ui/msgbox.h"
#include "ocidb.h"
#include "ociquery.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Incremented before each attempt: a failed logon still uses up its number.
int g_aliasCounter = 0;

// Our own small dialog: the new password typed twice.
QString askNewPassword(const QString &user)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("frmNewPassword"));
    dialog.setWindowTitle(QStringLiteral("パスワードの変更"));
    auto *first = new QLineEdit(&dialog);
    auto *second = new QLineEdit(&dialog);
    first->setObjectName(QStringLiteral("txtNewPassword"));
    second->setObjectName(QStringLiteral("txtConfirmPassword"));
    first->setEchoMode(QLineEdit::Password);
    second->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("変更"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    auto *form = new QFormLayout(&dialog);
    form->addRow(new QLabel(user + QStringLiteral(" のパスワードの有効期限が切れています。"), &dialog));
    form->addRow(QStringLiteral("新しいパスワード"), first);
    form->addRow(QStringLiteral("新しいパスワード（確認）"), second);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text().isEmpty()) {
            MsgBoxFmt(QStringLiteral("%sを入力して下さい。"), {QStringLiteral("新しいパスワード")},
                      VxMb::IconWarning);
            first->setFocus();
        } else if (first->text() != second->text()) {
            MsgBox(QStringLiteral("確認のパスワードが一致しません。"), VxMb::IconWarning);
            second->clear();
            second->setFocus();
        } else {
            dialog.accept();
        }
    });
    return dialog.exec() == QDialog::Accepted ? first->text() : QString();
}

TfrmObject::NewPasswordPrompt &newPasswordPrompt()
{
    static TfrmObject::NewPasswordPrompt prompt = askNewPassword;
    return prompt;
}

TOCIAuthenticationMode authMode(int mode)
{
    return mode == 1 ? amSysDba : mode == 2 ? amSysOper : amDefault;
}

} // namespace

int TfrmObject::nextAliasNumber() { return g_aliasCounter + 1; }

void TfrmObject::setNewPasswordPrompt(NewPasswordPrompt prompt)
{
    newPasswordPrompt() = prompt ? std::move(prompt) : NewPasswordPrompt(askNewPassword);
}

TfrmObject::TfrmObject(TfrmMain *main, const LogonRequest &request, int fixedServerVersion)
    : TvxForm(main)
{
    setObjectName(QStringLiteral("frmObject"));
    setPlacementKey(QStringLiteral("OBJECT"));
    setDesignSize(QSize(480, 400));
    auto *layout = new QVBoxLayout(this);
    auto *info = new QLabel(this);
    info->setObjectName(QStringLiteral("lblConnection"));
    layout->addWidget(info);
    layout->addStretch();

    connectSteps(request, fixedServerVersion);
    info->setText(displayName());
    setConnection(this);
    finishCreate();
    if (main) {
        main->addConnection(this);
        m_registered = true;
    }
}

TfrmObject::~TfrmObject()
{
    if (m_registered) {
        if (TfrmMain *main = TfrmMain::instance())
            main->removeConnection(this);
    }
    try {
        if (m_dbsBG)
            m_dbsBG->Close();
        if (m_dbsMain)
            m_dbsMain->Close();
    } catch (...) {
        // A connection that broke earlier has nothing left to close.
    }
}

void TfrmObject::connectSteps(const LogonRequest &request, int fixedServerVersion)
{
    TfrmMain *main = TfrmMain::instance();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (main)
        main->showStatus(QStringLiteral("データベースに接続中です．．．"));
    struct RestoreCursor
    {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    m_user = request.user;
    m_database = request.database;
    m_mode = request.mode;
    setFormTitle(QStringLiteral("オブジェクトリスト"));
    setWindowTitle(QStringLiteral("オブジェクトリスト - ") + displayName());

    const QString alias = QStringLiteral("DB") + QString::number(++g_aliasCounter);
    m_dbsMain = std::make_unique<TvxOraDatabase>();
    m_dbsMain->SetDatabaseName(alias);
    m_dbsMain->SetServerName(request.database);
    m_dbsMain->SetUserName(request.user);
    m_dbsMain->SetPassword(request.password);
    m_dbsMain->SetAuthentMode(authMode(request.mode));
    m_dbsMain->LoginPrompt = false;
    // Not silent only so that an expired password leads to the change of password
    // below instead of a dead end; without a prompt a wrong password still fails at once.
    m_dbsMain->SilentMode = false;
    m_dbsMain->OnChangePassword = [this](TOCICustomDatabase *, QString &newPassword) {
        newPassword = newPasswordPrompt()(m_user);
        m_changedPassword = newPassword;
    };
    m_dbsMain->Open();
    const QString password = m_changedPassword.isEmpty() ? request.password : m_changedPassword;

    // Opened on demand by the debugger and the explain-plan statistics.
    m_dbsBG = std::make_unique<TvxOraDatabase>();
    m_dbsBG->SetDatabaseName(alias + QStringLiteral("BG"));
    m_dbsBG->SetServerName(request.database);
    m_dbsBG->SetUserName(request.user);
    m_dbsBG->SetPassword(password);
    m_dbsBG->SetAuthentMode(authMode(request.mode));
    m_dbsBG->LoginPrompt = false;
    m_dbsBG->SilentMode = true;

    if (fixedServerVersion) {
        m_version = fixedServerVersion;
    } else {
        try {
            m_version = serverVersionFromText(firstValue(QStringLiteral(
                "SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) LIKE '%ORACLE%'")));
        } catch (const std::exception &) {
            m_version = 0;
        }
    }
    try {
        m_dba = firstValue(QStringLiteral(
                    "SELECT COUNT(*) FROM USER_ROLE_PRIVS WHERE GRANTED_ROLE = 'DBA'")) >= QStringLiteral("1");
    } catch (const std::exception &) {
        m_dba = false;
    }
    try {
        m_sid = firstValue(QStringLiteral("SELECT MAX(SID) FROM V$MYSTAT")).toInt();
    } catch (const std::exception &) {
        m_sid = 0;
    }
    const Settings &s = Settings::instance();
    const QString alter = sessionDateFormatStatement(s.DefaultDateFormat, s.DateFormat, s.TimeFormat);
    if (!alter.isEmpty()) {
        try {
            m_dbsMain->ExecSQL(alter);
        } catch (const std::exception &) {
            // The session keeps the server's format.
        }
    }
    if (main)
        main->showStatus(QString());
}

QString TfrmObject::firstValue(const QString &sql)
{
    const QList<QStringList> rows = queryRows(sql, {});
    return rows.isEmpty() ? QString() : rows.first().value(0);
}

QList<QStringList> TfrmObject::queryRows(const QString &sql,
                                         const QList<std::pair<QString, QString>> &binds)
{
    TvxOraQuery q;
    q.SetDatabaseName(m_dbsMain->DatabaseName());
    q.SetSQL(sql);
    for (const auto &[name, value] : binds)
        q.ParamByName(name)->SetAsString(value);
    q.Open();
    QList<QStringList> rows;
    while (!q.Eof()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row.append(q.Fields(i)->AsString());
        rows.append(row);
        q.Next();
    }
    q.Close();
    return rows;
}

QString TfrmObject::mainAlias() const { return m_dbsMain ? m_dbsMain->DatabaseName() : QString(); }

void TfrmObject::commit() { m_dbsMain->ExecSQL(QStringLiteral("COMMIT")); }
void TfrmObject::rollback() { m_dbsMain->ExecSQL(QStringLiteral("ROLLBACK")); }

bool TfrmObject::CloseQuery()
{
    // Every window working on this connection is asked first; one refusal keeps it.
    if (TfrmMain *main = TfrmMain::instance()) {
        for (VxChildWindow *child : main->childWindows()) {
            auto *form = dynamic_cast<TvxForm *>(child);
            if (form && form != this && form->connection() == this && !form->CloseQuery())
                return false;
        }
    }
    return TvxForm::CloseQuery();
}

bool TfrmObject::logoff() { return closeForm(); }

void TfrmObject::closeEvent(QCloseEvent *event)
{
    TvxForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The windows of this connection go with it.
    if (TfrmMain *main = TfrmMain::instance()) {
        for (VxChildWindow *child : main->childWindows()) {
            auto *form = dynamic_cast<TvxForm *>(child);
            if (form && form != this && form->connection() == this)
                form->deleteLater();
        }
        if (m_registered) {
            main->removeConnection(this);
            m_registered = false;
        }
    }
}

bool BrowserLogon(TfrmMain *main, const LogonRequest &request, int fixedServerVersion)
{
    QStringList names;
    try {
        TvxOraDatabase::GetServerNames(names);
    } catch (const std::exception &) {
        // No readable tnsnames: the database is typed in.
    }
    return runLogon(main, request, names, [&](LogonRequest &values) {
        auto *browser = new TfrmObject(main, values, fixedServerVersion);
        if (!browser->changedPassword().isEmpty())
            values.password = browser->changedPassword();
    });
}
