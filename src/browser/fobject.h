// The schema browser window: it owns one logon (the main connection and the
// background connection) and is the connection every window of that logon uses.
// The object tree and list come with the browser's own work; this window already
// connects, probes the server, registers in the main window and logs off.
#pragma once

#include "app/flogon.h"
#include "app/vxconnection.h"
#include "app/vxforms.h"

#include <functional>
#include <memory>

class TfrmMain;
class TvxOraDatabase;
class TvxOraQuery;

class TfrmObject : public TvxForm, public VxConnection
{
    Q_OBJECT
public:
    // Performs the connecting steps; the access layer's error is thrown when the main
    // connection cannot be opened, and no window is left behind. A non-zero
    // fixedServerVersion ("/V=") replaces the version probe.
    TfrmObject(TfrmMain *main, const LogonRequest &request, int fixedServerVersion = 0);
    ~TfrmObject() override;

    TvxOraDatabase *mainDatabase() const { return m_dbsMain.get(); }
    TvxOraDatabase *backgroundDatabase() const { return m_dbsBG.get(); }
    int sessionId() const { return m_sid; }
    int mode() const { return m_mode; }
    // The number n of the aliases "DB"+n and "DB"+n+"BG" the next logon gets.
    static int nextAliasNumber();
    // The new password when the server reported an expired one during the logon.
    QString changedPassword() const { return m_changedPassword; }

    // Asks for a new password (twice) for an expired account; empty when cancelled.
    using NewPasswordPrompt = std::function<QString(const QString &user)>;
    static void setNewPasswordPrompt(NewPasswordPrompt prompt);

    // VxConnection
    void commit() override;
    void rollback() override;
    bool logoff() override;
    QString userName() const override { return m_user; }
    QString connectString() const override { return m_database; }
    int serverVersion() const override { return m_version; }
    bool isDba() const override { return m_dba; }
    QWidget *connectionWindow() override { return this; }
    QString mainAlias() const override;
    QList<QStringList> queryRows(const QString &sql,
                                 const QList<std::pair<QString, QString>> &binds) override;

    bool CloseQuery() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectSteps(const LogonRequest &request, int fixedServerVersion);
    QString firstValue(const QString &sql);

    std::unique_ptr<TvxOraDatabase> m_dbsMain, m_dbsBG;
    QString m_user, m_database;
    int m_mode = 0;
    int m_version = 0;
    bool m_dba = false;
    int m_sid = 0;
    bool m_registered = false;
    QString m_changedPassword;
};

// The logon entry operation of the program: the dialog (or the automatic logon of
// "/U="), then a browser for the new connection.
bool BrowserLogon(TfrmMain *main, const LogonRequest &request, int fixedServerVersion = 0);
