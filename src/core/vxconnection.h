#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class DbConnection;
class QTextStream;
class QWidget;

// What a logged-on connection is, as every window sees it: who is connected where,
// the transaction, and the services (statements, lookups) of the connection.
class VxConnection
{
public:
    virtual ~VxConnection() = default;

    // "COMMIT" / "ROLLBACK" on the main connection; server errors are thrown.
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual QString userName() const = 0;
    virtual QString connectString() const = 0;
    // major * 10000 + minor * 100 + release; 999999 when the server's text was unreadable.
    virtual int serverVersion() const = 0;
    virtual bool isDba() const = 0;

    // The access layer's name of the main connection ("DB"+n), which the query
    // components of the windows on this connection are bound to.
    virtual QString mainAlias() const { return QString(); }

    // A read-only query on the main connection with named text binds; the rows as texts.
    // Server errors are thrown.
    virtual QList<QStringList> queryRows(const QString &sql,
                                         const QList<std::pair<QString, QString>> &binds) = 0;

    // The statement and lookup services; null for a connection without a server session.
    virtual DbConnection *services() = 0;

    // The window whose lifetime is the connection's (the schema browser); windows on
    // the connection watch it to learn that the connection is gone. Null when none.
    virtual QWidget *connectionWindow() { return nullptr; }

    // user + " @ " + connect string: the text of the connection's list item and of the
    // connection part of window captions.
    QString displayName() const { return userName() + QStringLiteral(" @ ") + connectString(); }
};

// What the schema browser of a connection offers the main window: its list entry, the
// logoff, and the browser commands of the main window's actions and menus.
class VxBrowserView : public VxConnection
{
public:
    // Brings the browser to the front and asks it to close: its windows are asked
    // first, then the connection is closed and the browser takes itself out of the
    // main window's list. False when a window refused.
    virtual bool logoff() = 0;

    // A browser that does not support one of these leaves it as it is.
    virtual void newObject(int typeCode) { (void)typeCode; }
    // Opens the definition window of an object (the way the OpenMode setting says).
    virtual void openObject(const QString &owner, const QString &name, const QString &typeName)
    {
        (void)owner;
        (void)name;
        (void)typeName;
    }
    virtual void setDetailsView(bool details) { (void)details; }
    virtual int objectCount() const { return 0; }
    virtual int selectedObjectCount() const { return 0; }
    // The user-command and report submenus changed; the browser copies them again.
    virtual void rebuildToolMenus() {}
    // Runs the user-defined command of that name (its file's name) over the browser's
    // selected objects, or once when its text has no substitution variable.
    virtual void runUserCommand(const QString &name) { (void)name; }
};
