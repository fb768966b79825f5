/*
 * Offers object names and column names for the word at the caret of an SQL editor.
 * TvxSqlCompletion reads the SQL context at the caret, turns it into a TvxCompletionQuery and
 * hands it to the connection's TvxCompletionService. The service answers from a cache keyed by the
 * query, or runs the dictionary lookup on its own worker thread over the background session, then
 * returns to its own thread to cache an error-free result and call the reply. A reply is shown
 * only when it belongs to the latest request and the caret is still at the same word; otherwise
 * dropped is emitted. attachCompletion wires the shortcut, completion on a typed dot and the
 * reload action that empties every connection's cache.
 */
#include "frames/sqlcompletion.h"

#include "app/vxhost.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "frames/dictlookup.h"
#include "oracle/ocidb.h"
#include "oracle/ociintf.h"
#include "ui/vxeditor.h"

#include <QAction>
#include <QMutexLocker>
#include <QShortcut>
#include <QThread>

#include <algorithm>

// Names depend only on the user; members on user, owner, table and qualifier, e.g. user SCOTT, no
// owner, table EMP, qualifier E gives "M:SCOTT||EMP|E".
QString TvxCompletionQuery::key() const
{
    return kind == Names ? QStringLiteral("N:") + user
                         : QStringLiteral("M:%1|%2|%3|%4").arg(user, owner, table, qualifier);
}

namespace {

QStringList sortedUnique(QStringList names)
{
    // Sorting comes first, so removing duplicates keeps a sorted list in which a name found for
    // both the user and PUBLIC appears once.
    names.sort();
    names.removeDuplicates();
    return names;
}

QStringList columnNames(const TvxDictLookup &lookup, const TvxDictLookup::Target &target,
                        QString *error)
{
    // An unresolved target reports its problem through error, which must not be null.
    if (!target.ok()) {
        *error = target.problem;
        return {};
    }
    QStringList names;
    for (const TvxDictLookup::Column &column : lookup.columns(target.owner, target.name))
        names.append(column.name);
    return names;
}

// Runs on the worker thread, on the background session.
QStringList runLookup(DbConnection *connection, const TvxCompletionQuery &query, QString *error)
{
    // The lock is held for the whole lookup, so it waits for any other holder of the background
    // lock.
    const QMutexLocker lock(&connection->backgroundLock());
    TvxOraDatabase *background = connection->backgroundDatabase();
    // Without a background session the answer is an empty list with no error, which the service
    // caches like any successful answer.
    if (!background)
        return {};
    if (!background->Connected())
        background->Open();
    const TvxDictLookup lookup(background->DatabaseName(), connection->serverVersion());
    if (query.kind == TvxCompletionQuery::Names)
        return sortedUnique(lookup.names(query.user) + lookup.names(QStringLiteral("PUBLIC")));
    // An explicit owner goes through follow; otherwise the table, or the bare qualifier when no
    // table is known, is resolved for the current user.
    if (!query.owner.isEmpty())
        return columnNames(lookup, lookup.follow(query.owner, query.table), error);
    const QString table = query.table.isEmpty() ? query.qualifier : query.table;
    const TvxDictLookup::Target target = lookup.resolve(query.user, table);
    QStringList names = columnNames(lookup, target, error);
    // No table of that name: a user's objects then ("SCOTT." in "FROM SCOTT.").
    if (names.isEmpty() && error->isEmpty() && lookup.users().contains(query.qualifier))
        names = sortedUnique(lookup.names(query.qualifier));
    return names;
}

} // namespace

TvxCompletionService *TvxCompletionService::of(DbConnection *connection)
{
    // There is one service per DbConnection: found as a direct child, or created on first use as a
    // child so that it is destroyed with the connection.
    if (auto *service =
            connection->findChild<TvxCompletionService *>(QString(), Qt::FindDirectChildrenOnly))
        return service;
    return new TvxCompletionService(connection);
}

TvxCompletionService::TvxCompletionService(DbConnection *connection)
    : QObject(connection), m_connection(connection), m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("completion"));
    // The thread has no parent; the destructor stops and deletes it.
    m_thread->start();
    // The worker must be gone before the sessions close.
    connect(connection, &DbConnection::closing, this, [this] {
        // Once the thread has quit, ask records requests but no longer runs them; wait blocks
        // until a running lookup returns.
        m_thread->quit();
        m_thread->wait();
    });
    // DDL and other changes run on the connection may change what exists.
    connect(connection, &DbConnection::statementExecuted, this, &TvxCompletionService::clearCache);
}

TvxCompletionService::~TvxCompletionService()
{
    // The thread may already have been stopped by the closing handler; quitting and waiting again
    // still happens here before deletion.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void TvxCompletionService::clearCache()
{
    // Only stored answers are removed; the next ask for any key runs a fresh lookup.
    m_cache.clear();
}

bool TvxCompletionService::isCached(const TvxCompletionQuery &query) const
{
    return m_cache.contains(query.key());
}

void TvxCompletionService::ask(const TvxCompletionQuery &query, QObject *context, Reply reply)
{
    const QString key = query.key();
    const auto cached = m_cache.constFind(key);
    // A cached answer replies at once, before ask returns, so the caller's reply can run inside
    // its own call to ask.
    if (cached != m_cache.cend()) {
        reply(*cached, QString());
        return;
    }
    // Tickets grow by one per request; the pending entry keeps context, reply and key until
    // finished takes it.
    const quint64 ticket = m_nextTicket++;
    m_pending.insert(ticket, {context, std::move(reply), key});
    // After closing the request stays recorded but never runs, so its reply is never called.
    if (!m_thread->isRunning())
        return;
    DbConnection *connection = m_connection;
    // A context object living on the worker thread runs the lookup there.
    auto *job = new QObject;
    // A queued call on an object of the worker thread runs the lambda on that thread.
    job->moveToThread(m_thread);
    QMetaObject::invokeMethod(
        job,
        [this, job, connection, query, ticket, key] {
            QString error;
            QStringList names;
            // An OCI error becomes its message and any other standard exception its what() text;
            // either way no names are cached.
            try {
                names = runLookup(connection, query, &error);
            } catch (const EOCIErrorBase &e) {
                error = e.message();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            // The result goes back by a queued call to the thread of the service, with names and
            // error copied into the lambda.
            QMetaObject::invokeMethod(
                this, [this, ticket, key, names, error] { finished(ticket, key, names, error); },
                Qt::QueuedConnection);
            // The job object is deleted through the worker's event loop once the lookup is done.
            job->deleteLater();
        },
        Qt::QueuedConnection);
}

void TvxCompletionService::finished(quint64 ticket, const QString &key, const QStringList &names,
                                    const QString &error)
{
    // Only error-free answers are cached, so a failed lookup runs again on the next ask.
    if (error.isEmpty())
        m_cache.insert(key, names);
    // take removes the entry; the reply runs only when the stored context and reply function are
    // both set.
    const Pending pending = m_pending.take(ticket);
    if (pending.context && pending.reply)
        pending.reply(names, error);
}

// ---------------------------------------------------------------------------------

TvxSqlCompletion::TvxSqlCompletion(TvxEditor *editor, std::function<DbConnection *()> connection)
    : QObject(editor), m_editor(editor), m_connection(std::move(connection))
{
    connect(editor, &QsciScintilla::userListActivated, this, [this](int id, const QString &text) {
        // Only a choice from this object's list id inserts text; other user lists of the editor
        // are ignored.
        if (id == kListId)
            insert(text);
    });
}

int TvxSqlCompletion::caretOffset() const
{
    const QString text = m_editor->text();
    const int line = m_editor->caretLine();
    int offset = 0;
    for (int i = 0; i < line; ++i) {
        const qsizetype next = text.indexOf(u'\n', offset);
        if (next < 0)
            return int(text.size());
        offset = int(next) + 1;
    }
    return offset + m_editor->caretColumn();
}

void TvxSqlCompletion::complete(bool explicitRequest)
{
    // The connection is fetched on every request; with none, or a closed one, nothing happens, and
    // dropped is not emitted either.
    DbConnection *connection = m_connection ? m_connection() : nullptr;
    if (!connection || connection->isClosed())
        return;
    const TvxSqlContext context = TvxSqlContext::at(m_editor->text(), caretOffset());
    if (context.kind == TvxSqlContext::None) {
        emit dropped();
        return;
    }
    TvxCompletionQuery query;
    query.user = connection->userName().toUpper();
    if (context.kind == TvxSqlContext::Members) {
        query.kind = TvxCompletionQuery::Members;
        query.qualifier = context.qualifier;
        if (!context.qualifierOwner.isEmpty()) {
            // "s.t." names a table of a schema.
            query.owner = context.qualifierOwner;
            query.table = context.qualifier;
        } else if (const TvxSqlContext::Source *source = context.source()) {
            // A subquery without a star table answers from its own column list at once, with no
            // service call and no new generation.
            if (source->subquery && source->starTable.isEmpty()) {
                const int line = m_editor->caretLine();
                m_prefixStart = context.prefixStart;
                replied(context, line, explicitRequest, source->columns, QString());
                return;
            }
            // For a subquery with a star table the lookup targets the table behind the star.
            query.owner = source->subquery ? source->starOwner : source->owner;
            query.table = source->subquery ? source->starTable : source->name;
        }
    }
    // Kept for insert, which replaces the text from here to the caret.
    m_prefixStart = context.prefixStart;
    // Each request raises the generation; if requests 5 and 6 are both pending, the reply for 5
    // sees 6 and is dropped.
    const int generation = ++m_generation;
    const int line = m_editor->caretLine();
    TvxCompletionService::of(connection)
        ->ask(query, this,
              [this, context, line, explicitRequest, generation](const QStringList &names,
                                                                 const QString &error) {
                  if (generation != m_generation) {
                      emit dropped();
                      return;
                  }
                  replied(context, line, explicitRequest, names, error);
              });
}

void TvxSqlCompletion::replied(const TvxSqlContext &context, int caretLine, bool explicitRequest,
                               const QStringList &names, const QString &error)
{
    if (!error.isEmpty()) {
        // A lookup error goes to the host's status bar, and no list is shown.
        if (VxMainHost *host = VxMainHost::instance())
            host->showStatus(error);
        emit dropped();
        return;
    }
    // Only while the user is still at the word that asked.
    const TvxSqlContext now = TvxSqlContext::at(m_editor->text(), caretOffset());
    // The context is read again: focus, line, kind, prefix start and qualifier must be unchanged,
    // but the prefix may have grown, and filtering uses the current prefix.
    if (!m_editor->hasFocus() || m_editor->caretLine() != caretLine || now.kind != context.kind ||
        now.prefixStart != context.prefixStart || now.qualifier != context.qualifier) {
        emit dropped();
        return;
    }
    QStringList shown;
    for (const QString &name : names) {
        // Matching ignores case, e.g. after "e." and typing "en" only names starting with EN
        // remain; each passes through QuoteName before it is shown or inserted.
        if (name.startsWith(now.prefix, Qt::CaseInsensitive))
            shown.append(QuoteName(name));
    }
    if (shown.isEmpty()) {
        emit dropped();
        return;
    }
    // An explicit request with a single match inserts it without a list, though listShown is still
    // emitted.
    if (explicitRequest && shown.size() == 1) {
        insert(shown.first());
        emit listShown(shown);
        return;
    }
    m_editor->showUserList(kListId, shown);
    emit listShown(shown);
}

void TvxSqlCompletion::insert(const QString &text)
{
    const int offset = caretOffset();
    const int column = m_editor->caretColumn();
    const int line = m_editor->caretLine();
    // The prefix length is the caret offset minus prefixStart, taken back from the column and
    // clamped at 0, e.g. prefixStart 10, offset 13, column 7 replaces columns 4 to 7 on the caret
    // line.
    const int from = std::max(0, column - (offset - m_prefixStart));
    m_editor->setSelectionRange(line, from, line, column);
    m_editor->replaceSelectedText(text);
}

TvxSqlCompletion *attachCompletion(TvxEditor *editor, std::function<DbConnection *()> connection)
{
    auto *completion = new TvxSqlCompletion(editor, std::move(connection));
    const quint16 key = Settings::instance().Shortcut.CompleteKey;
    // A zero key means no shortcut; a set one fires only while the editor has the focus.
    if (key) {
        auto *shortcut = new QShortcut(shortcutToKeySequence(key), editor);
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, completion,
                         [completion] { completion->complete(true); });
    }
    QObject::connect(editor, &QsciScintilla::SCN_CHARADDED, completion, [completion](int c) {
        // The setting is read on each typed character, so a change applies without attaching
        // again; these automatic requests always show a list, even for one match.
        if (c == '.' && Settings::instance().Editor.CompleteOnDot)
            completion->complete(false);
    });
    // The reload action reads the dictionary again.
    if (VxMainHost *host = VxMainHost::instance()) {
        // Clears the service cache of every connection of the host, creating a service through of
        // where none exists yet; each attached editor adds its own connection to the action.
        if (QAction *reload = host->action(QStringLiteral("actViewReload"))) {
            QObject::connect(reload, &QAction::triggered, completion, [] {
                if (VxMainHost *h = VxMainHost::instance()) {
                    for (auto *c : h->connections()) {
                        if (DbConnection *services = c->services())
                            TvxCompletionService::of(services)->clearCache();
                    }
                }
            });
        }
    }
    // The completion is a child of the editor and is destroyed with it.
    return completion;
}
