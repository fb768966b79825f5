// One logged-on connection: the main and background sessions, what the logon probed,
// and the services every window runs its statements through. A plain class: the
// schema browser owns one and forwards to it, windows and tests use it directly.
#pragma once

#include "core/vxconnection.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class TvxOraDatabase;
class TvxOraQuery;

struct LogonRequest
{
    QString database;
    QString user;
    QString password;
    int mode = 0; // 0 NORMAL, 1 SYSDBA, 2 SYSOPER
    bool automatic = false;
};

// The dictionary SQL of the connection's services, in one place. Some texts depend on
// the DBA flag (DBA_ views) or are only sent by a DBA.
namespace ConnectionSql {
enum class Lookup {
    Users,
    ObjectNames,
    DBLinks,
    Tablespaces,
    RollbackSegments,
    Profiles,
    Directories,
    Roles,
    UserTypes,
};
// The statement of a lookup; empty when the lookup sends nothing for this user.
QString lookup(Lookup kind, bool dba, int serverVersion);
extern const char *const kServerVersion;
extern const char *const kDbaRole;
extern const char *const kSessionId;
extern const char *const kLocalTransaction;
} // namespace ConnectionSql

class DbConnection;
// What a window of a connection holds: its DbConnection, when the connection has one
// (a browser stands for its DbConnection), else the connection itself.
VxConnection *heldConnection(VxConnection *connection);

class DbConnection : public QObject, public VxConnection
{
    Q_OBJECT
public:
    // Asks for a new password for an expired account; empty when cancelled.
    using PasswordPrompt = std::function<QString(const QString &user)>;
    // Called with true before a service talks to the server and false after it, so a
    // window layer can show that it waits.
    using BusyIndicator = std::function<void(bool busy)>;
    static void setBusyIndicator(BusyIndicator indicator);

    DbConnection();
    ~DbConnection() override;
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Opens the main connection with the alias "DB"+n and prepares the background one
    // ("DB"+n+"BG", opened on demand), then probes version, DBA role and session id and
    // sets the session's date format. The access layer's error is thrown when the main
    // connection cannot be opened. A non-zero fixedServerVersion replaces the probe.
    void open(const LogonRequest &request, int fixedServerVersion, const PasswordPrompt &prompt);
    // Closes both sessions; a broken session has nothing left to close. Announces it
    // first (closing), once, so that the windows of the connection go with it.
    void close();
    bool isClosed() const { return m_closed; }
    // The number n of the aliases the next logon gets.
    static int nextAliasNumber();

    TvxOraDatabase *mainDatabase() const { return m_dbsMain.get(); }
    TvxOraDatabase *backgroundDatabase() const { return m_dbsBG.get(); }
    // Held by whoever uses the background session: completion's worker thread and the
    // explain frame's statistics take turns on it.
    QMutex &backgroundLock() const { return m_backgroundLock; }
    int sessionId() const { return m_sid; }
    int mode() const { return m_mode; }
    // The new password when the server reported an expired one during the logon.
    QString changedPassword() const { return m_changedPassword; }

    // VxConnection
    void commit() override;
    void rollback() override;
    QString userName() const override { return m_user; }
    QString connectString() const override { return m_database; }
    int serverVersion() const override { return m_version; }
    bool isDba() const override { return m_dba; }
    QString mainAlias() const override;
    QList<QStringList> queryRows(const QString &sql,
                                 const QList<std::pair<QString, QString>> &binds) override;
    DbConnection *services() override { return this; }
    // The window that stands for the connection (its schema browser), when there is one.
    QWidget *connectionWindow() override { return m_windowAlive ? m_window : nullptr; }
    // `object` is the window as a QObject (the core library knows no widgets).
    void setConnectionWindow(QWidget *window, QObject *object)
    {
        m_window = window;
        m_windowAlive = object;
    }

    // Whether the main session holds an open transaction, as the server says
    // (DBMS_TRANSACTION.LOCAL_TRANSACTION_ID). Server errors are thrown.
    bool hasOpenTransaction();

signals:
    // The connection is about to close: its windows close with it.
    void closing();
    // A statement other than a query ran on the main session (a failed one too), so a
    // transaction may have begun or ended there.
    void statementExecuted();

public:
    // ---- Services (main connection) ------------------------------------------------------
    void ExecStatement(const QString &sql);
    // Blocks end at lines that are "/" after trimming; with ignoreErrors a failing block
    // is skipped and the next one runs.
    void ExecScript(const QStringList &lines, bool ignoreErrors);
    // Every caller gets a query of its own, opened; the caller closes or frees it.
    std::unique_ptr<TvxOraQuery> OpenQuery(const QString &sql);
    // Binds the values to the statement's parameters in order.
    std::unique_ptr<TvxOraQuery> OpenQueryParams(const QString &sql, const QStringList &values);
    void GetUserList(QStringList &list, bool withPublic);
    void GetObjectNameList(QStringList &list, const QString &owner, const QString &type);
    void GetDBLinkList(QStringList &list);
    void GetTablespaceList(QStringList &list);
    void GetRollbackSegmentList(QStringList &list);
    void GetProfileList(QStringList &list);
    void GetDirectoryList(QStringList &list);
    void GetRoleList(QStringList &list);
    // The data types offered for a column or attribute of the object type.
    void GetDataTypeList(QStringList &list, int typeCode);
    // "RENAME old TO new" for an object of the connected user.
    void Rename(const QString &oldName, const QString &newName);

private:
    QString firstValue(const QString &sql);
    void fillList(QStringList &list, const QString &sql);
    std::unique_ptr<TvxOraQuery> newQuery(const QString &sql, bool paramCheck) const;

    std::unique_ptr<TvxOraDatabase> m_dbsMain, m_dbsBG;
    mutable QMutex m_backgroundLock;
    QString m_user, m_database, m_changedPassword;
    int m_mode = 0;
    int m_version = 0;
    bool m_dba = false;
    int m_sid = 0;
    bool m_opened = false, m_closed = false;
    QWidget *m_window = nullptr;
    QPointer<QObject> m_windowAlive;
};
