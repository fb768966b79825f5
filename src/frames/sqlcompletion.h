#pragma once

// Name completion in SQL editors: the names of the context at the caret (sqlcontext.h)
// looked up on the connection's background session by a worker thread, so that typing
// never waits for the server, kept in a cache per connection, shown as the editor's
// user list.

#include "frames/sqlcontext.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class DbConnection;
class QThread;
class TvxEditor;

// What the worker is asked. Names: the user's objects and the public synonyms.
// Members: the columns of a source (owner/table, or the qualifier resolved as the user
// sees it), or, when the qualifier is no table but a user, that user's objects.
struct TvxCompletionQuery
{
    enum Kind { Names, Members };
    Kind kind = Names;
    QString user;
    QString owner;     // written owner of the table, if any
    QString table;     // table to read columns of (resolved as the user sees it)
    QString qualifier; // also tried as a user when it is no table
    QString key() const;
};

class TvxCompletionService : public QObject
{
    Q_OBJECT
public:
    // The service of a connection (created on first use, freed with the connection).
    static TvxCompletionService *of(DbConnection *connection);
    ~TvxCompletionService() override;

    using Reply = std::function<void(const QStringList &names, const QString &error)>;
    // The reply comes on the caller's thread: at once from the cache, else later by a
    // queued call; never while the caller waits.
    void ask(const TvxCompletionQuery &query, QObject *context, Reply reply);
    void clearCache();
    bool isCached(const TvxCompletionQuery &query) const;

signals:
    void lookupRequested(quint64 ticket, const TvxCompletionQuery &query);

private:
    explicit TvxCompletionService(DbConnection *connection);
    void finished(quint64 ticket, const QString &key, const QStringList &names,
                  const QString &error);

    DbConnection *m_connection;
    QThread *m_thread;
    QHash<QString, QStringList> m_cache;
    struct Pending
    {
        QPointer<QObject> context;
        Reply reply;
        QString key;
    };
    QHash<quint64, Pending> m_pending;
    quint64 m_nextTicket = 1;
};

// Completion attached to one editor; its connection may change (the SQL window's
// selector), so it is asked for at every request.
class TvxSqlCompletion : public QObject
{
    Q_OBJECT
public:
    TvxSqlCompletion(TvxEditor *editor, std::function<DbConnection *()> connection);
    static constexpr int kListId = 48;

    // Starts a completion at the caret; explicit requests insert a single match at once.
    void complete(bool explicitRequest);

signals:
    // The list shown (tests and the status line).
    void listShown(const QStringList &names);
    void dropped();

private:
    void replied(const TvxSqlContext &context, int caretLine, bool explicitRequest,
                 const QStringList &names, const QString &error);
    void insert(const QString &text);
    int caretOffset() const;

    TvxEditor *m_editor;
    std::function<DbConnection *()> m_connection;
    int m_prefixStart = 0;
    int m_generation = 0;
};

// Attaches completion to an editor (shortcut setting CompleteKey, and "." while the
// editor option CompleteOnDot is on).
TvxSqlCompletion *attachCompletion(TvxEditor *editor, std::function<DbConnection *()> connection);
