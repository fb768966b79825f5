/*
 * Implements DbConnection on the Oracle access layer. open() creates the main session under a
 * numbered alias and prepares an unopened background session with the same credentials. It then
 * probes the version, DBA role and session id. Every query service builds a TvxOraQuery bound to
 * the main alias. ConnectionSql holds the dictionary SQL and picks the user or DBA text by the
 * probed flag and version. A process-wide busy indicator is signalled through the Busy guard
 * around open and the Exec and Open services. close() announces closing once, then shuts the
 * background session under its lock and the main one after it.
 */
#include "core/dbconnection.h"

#include "core/logonstore.h"
#include "core/settings.h"
#include "core/sqlsplit.h"
#include "core/typecatalog.h"
#include "core/vxtext.h"
#include "oracle/ocidb.h"
#include "oracle/ociquery.h"

namespace ConnectionSql {

// The highest version text among the Oracle product components; open() turns it into the number
// that checks such as 80000 and 90000 compare against.
const char *const kServerVersion =
    "SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) LIKE '%ORACLE%'";
const char *const kDbaRole = "SELECT COUNT(*) FROM USER_ROLE_PRIVS WHERE GRANTED_ROLE = 'DBA'";
const char *const kSessionId = "SELECT MAX(SID) FROM V$MYSTAT";
const char *const kLocalTransaction = "SELECT DBMS_TRANSACTION.LOCAL_TRANSACTION_ID FROM DUAL";

namespace {

// One lookup's statements; which one is sent depends on the DBA flag.
struct LookupText
{
    Lookup kind;
    const char *user; // sent by every user (null: nothing)
    const char *dba;  // sent by a DBA instead (null: the user's text)
};

// Rollback segments, profiles and roles are only listed for a DBA.
constexpr LookupText kLookups[] = {
    {Lookup::Users, "SELECT USERNAME FROM ALL_USERS ORDER BY 1", nullptr},
    {Lookup::ObjectNames,
     "SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER LIKE :OWNER AND OBJECT_TYPE LIKE :TYPENAME "
     "ORDER BY 1",
     nullptr},
    {Lookup::DBLinks, "SELECT DB_LINK FROM ALL_DB_LINKS ORDER BY 1",
     "SELECT DB_LINK FROM DBA_DB_LINKS ORDER BY 1"},
    {Lookup::Tablespaces, "SELECT TABLESPACE_NAME FROM USER_TABLESPACES ORDER BY 1",
     "SELECT TABLESPACE_NAME FROM DBA_TABLESPACES ORDER BY 1"},
    {Lookup::RollbackSegments, nullptr, "SELECT SEGMENT_NAME FROM DBA_ROLLBACK_SEGS ORDER BY 1"},
    {Lookup::Profiles, nullptr, "SELECT DISTINCT PROFILE FROM DBA_PROFILES ORDER BY 1"},
    {Lookup::Directories, "SELECT DIRECTORY_NAME FROM ALL_DIRECTORIES ORDER BY 1", nullptr},
    {Lookup::Roles, nullptr, "SELECT ROLE FROM DBA_ROLES ORDER BY 1"},
    {Lookup::UserTypes, "SELECT OWNER, TYPE_NAME FROM ALL_TYPES WHERE PREDEFINED='NO'", nullptr},
};

} // namespace

QString lookup(Lookup kind, bool dba, int serverVersion)
{
    // User-defined types exist from 8.0 on.
    if (kind == Lookup::UserTypes && serverVersion < 80000)
        return QString();
    for (const LookupText &t : kLookups) {
        if (t.kind != kind)
            continue;
        // A DBA gets the DBA text when there is one, otherwise the user text. A null text gives an
        // empty statement, e.g. Roles for a non-DBA, which fillList turns into an empty list
        // without querying.
        const char *text = dba && t.dba ? t.dba : t.user;
        return text ? QString::fromLatin1(text) : QString();
    }
    // A kind with no row in the table yields an empty statement too.
    return QString();
}

} // namespace ConnectionSql

namespace {

// Incremented before each attempt: a failed logon still uses up its number.
int g_aliasCounter = 0;

// A function-local static, so the indicator exists before first use; an empty function means
// nothing listens.
DbConnection::BusyIndicator &busyIndicator()
{
    static DbConnection::BusyIndicator indicator;
    return indicator;
}

// Scope guard: it signals true on construction and false on destruction, so the indicator is reset
// even when the service throws.
struct Busy
{
    Busy()
    {
        if (busyIndicator())
            busyIndicator()(true);
    }
    ~Busy()
    {
        if (busyIndicator())
            busyIndicator()(false);
    }
};

// Maps the request's mode 1 to SYSDBA and 2 to SYSOPER; any other value logs on normally.
TOCIAuthenticationMode authMode(int mode)
{
    return mode == 1 ? amSysDba : mode == 2 ? amSysOper : amDefault;
}

} // namespace

void DbConnection::setBusyIndicator(BusyIndicator indicator)
{
    busyIndicator() = std::move(indicator);
}

int DbConnection::nextAliasNumber()
{
    // Predicts the number open() will take without using it up.
    return g_aliasCounter + 1;
}

// Returns the connection's DbConnection when services() gives one, else the connection itself; a
// null connection gives null.
VxConnection *heldConnection(VxConnection *connection)
{
    DbConnection *db = connection ? connection->services() : nullptr;
    return db ? db : connection;
}

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    // close() announces closing only for a connection that opened and is not yet closed, so
    // destruction after an explicit close does not announce again.
    close();
}

void DbConnection::open(const LogonRequest &request, int fixedServerVersion,
                        const PasswordPrompt &prompt)
{
    Busy busy;
    m_user = request.user;
    m_database = request.database;
    m_mode = request.mode;

    // Queries reach this session through the alias, since newQuery sets it as their database name.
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
    // The new password is kept so that the background session logs on with it; an empty answer (no
    // prompt, or cancelled) is passed back unchanged.
    m_dbsMain->OnChangePassword = [this, prompt](TOCICustomDatabase *, QString &newPassword) {
        newPassword = prompt ? prompt(m_user) : QString();
        m_changedPassword = newPassword;
    };
    // Every statement of every window on this connection passes here; a query changes
    // no transaction (one FOR UPDATE aside, which is left to the next statement).
    m_dbsMain->AfterExecute = [this](TOCICustomDatabase *, int type) {
        if (type != OCI_STMT_SELECT)
            emit statementExecuted();
    };
    // On a failed open the main session is dropped and the error rethrown, so m_opened stays false
    // and close() announces nothing.
    try {
        m_dbsMain->Open();
        m_opened = true;
    } catch (...) {
        m_dbsMain.reset();
        throw;
    }
    // The background session gets the changed password when the logon changed it.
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
    // Completion uses it from a worker thread: OCI requires a threaded environment then.
    m_dbsBG->SetInitModes(dmThreaded);

    // A probe the user may not read leaves its default.
    if (fixedServerVersion) {
        // With a fixed version no version query is sent at all.
        m_version = fixedServerVersion;
    } else {
        try {
            m_version = serverVersionFromText(
                firstValue(QString::fromLatin1(ConnectionSql::kServerVersion)));
        } catch (const std::exception &) {
            m_version = 0;
        }
    }
    try {
        // The count is compared as text: "1" or more counts as DBA, while "0" or an empty result
        // does not.
        m_dba = firstValue(QString::fromLatin1(ConnectionSql::kDbaRole)) >= QStringLiteral("1");
    } catch (const std::exception &) {
        m_dba = false;
    }
    try {
        // toInt also gives 0 for an empty or non-numeric result.
        m_sid = firstValue(QString::fromLatin1(ConnectionSql::kSessionId)).toInt();
    } catch (const std::exception &) {
        m_sid = 0;
    }
    const Settings &s = Settings::instance();
    // The date format is set on the main session only, and only when the statement is non-empty.
    const QString alter =
        sessionDateFormatStatement(s.DefaultDateFormat, s.DateFormat, s.TimeFormat);
    if (!alter.isEmpty()) {
        try {
            m_dbsMain->ExecSQL(alter);
        } catch (const std::exception &) {
            // The session keeps the server's format.
        }
    }
}

void DbConnection::close()
{
    // closing is emitted at most once, and only for a connection that opened.
    if (m_opened && !m_closed) {
        m_closed = true;
        emit closing();
    }
    try {
        if (m_dbsBG) {
            // The background session closes under its lock, so a thread holding it finishes first;
            // the main session closes after it.
            const QMutexLocker lock(&m_backgroundLock);
            m_dbsBG->Close();
        }
        if (m_dbsMain)
            m_dbsMain->Close();
    } catch (...) {
        // A connection that broke earlier has nothing left to close.
    }
}

QString DbConnection::mainAlias() const
{
    return m_dbsMain ? m_dbsMain->DatabaseName() : QString();
}

void DbConnection::commit()
{
    // Commit and rollback act on the main session only.
    m_dbsMain->ExecSQL(QStringLiteral("COMMIT"));
}
void DbConnection::rollback()
{
    m_dbsMain->ExecSQL(QStringLiteral("ROLLBACK"));
}

bool DbConnection::hasOpenTransaction()
{
    // LOCAL_TRANSACTION_ID is null outside a transaction, so a non-empty first value means one is
    // open; server errors propagate.
    return !firstValue(QString::fromLatin1(ConnectionSql::kLocalTransaction)).isEmpty();
}

// Gives the first column of the first row, or empty when there are no rows.
QString DbConnection::firstValue(const QString &sql)
{
    const QList<QStringList> rows = queryRows(sql, {});
    return rows.isEmpty() ? QString() : rows.first().value(0);
}

// Binds by name, all values as strings. Each row holds every column as text, and the query is
// closed before returning, so no cursor outlives the call. This service sends no busy signal.
QList<QStringList> DbConnection::queryRows(const QString &sql,
                                           const QList<std::pair<QString, QString>> &binds)
{
    TvxOraQuery q;
    q.SetDatabaseName(mainAlias());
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

// ParamCheck is switched on only by OpenQueryParams, which binds by position; the other services
// pass false.
std::unique_ptr<TvxOraQuery> DbConnection::newQuery(const QString &sql, bool paramCheck) const
{
    auto q = std::make_unique<TvxOraQuery>();
    q->SetDatabaseName(mainAlias());
    q->ParamCheck = paramCheck;
    q->SetSQL(sql);
    return q;
}

void DbConnection::ExecStatement(const QString &sql)
{
    Busy busy;
    // The temporary query is freed right after it executes.
    newQuery(sql, false)->ExecSQL();
}

void DbConnection::ExecScript(const QStringList &lines, bool ignoreErrors)
{
    // Each block is joined back into one text and blank blocks are not sent. Without ignoreErrors
    // the first failure ends the script, leaving the earlier blocks executed.
    for (const VxSql::Statement &statement : VxSql::splitStatements(lines)) {
        const QString text = statement.lines.join(QLatin1Char('\n'));
        if (text.trimmed().isEmpty())
            continue;
        try {
            ExecStatement(text);
        } catch (const std::exception &) {
            if (!ignoreErrors)
                throw;
        }
    }
}

std::unique_ptr<TvxOraQuery> DbConnection::OpenQuery(const QString &sql)
{
    Busy busy;
    auto q = newQuery(sql, false);
    q->Open();
    return q;
}

std::unique_ptr<TvxOraQuery> DbConnection::OpenQueryParams(const QString &sql,
                                                           const QStringList &values)
{
    Busy busy;
    auto q = newQuery(sql, true);
    // Binds up to the shorter of the two lists: extra values are ignored and extra parameters stay
    // unbound.
    for (int i = 0; i < q->Params().Count() && i < values.size(); ++i)
        q->Params()[i]->SetAsString(values[i]);
    q->Open();
    return q;
}

void DbConnection::fillList(QStringList &list, const QString &sql)
{
    // The list is cleared first, so an empty statement leaves it empty without a round trip.
    list.clear();
    if (sql.isEmpty())
        return;
    std::unique_ptr<TvxOraQuery> q = OpenQuery(sql);
    while (!q->Eof()) {
        list << q->Fields(0)->AsString();
        q->Next();
    }
    q->Close();
}

void DbConnection::GetUserList(QStringList &list, bool withPublic)
{
    // PUBLIC is appended after the query's sorted users, not sorted in.
    fillList(list, ConnectionSql::lookup(ConnectionSql::Lookup::Users, m_dba, m_version));
    if (withPublic)
        list << QStringLiteral("PUBLIC");
}

void DbConnection::GetObjectNameList(QStringList &list, const QString &owner, const QString &type)
{
    list.clear();
    // A blank owner or type becomes "%", which matches everything in the LIKE conditions; the
    // values bind in order to OWNER, then TYPENAME.
    std::unique_ptr<TvxOraQuery> q =
        OpenQueryParams(ConnectionSql::lookup(ConnectionSql::Lookup::ObjectNames, m_dba, m_version),
                        {owner.trimmed().isEmpty() ? QStringLiteral("%") : owner,
                         type.trimmed().isEmpty() ? QStringLiteral("%") : type});
    while (!q->Eof()) {
        list << q->Fields(0)->AsString();
        q->Next();
    }
    q->Close();
}

void DbConnection::GetDBLinkList(QStringList &list)
{
    fillList(list, ConnectionSql::lookup(ConnectionSql::Lookup::DBLinks, m_dba, m_version));
}

void DbConnection::GetTablespaceList(QStringList &list)
{
    fillList(list, ConnectionSql::lookup(ConnectionSql::Lookup::Tablespaces, m_dba, m_version));
}

void DbConnection::GetRollbackSegmentList(QStringList &list)
{
    fillList(list,
             ConnectionSql::lookup(ConnectionSql::Lookup::RollbackSegments, m_dba, m_version));
}

void DbConnection::GetProfileList(QStringList &list)
{
    fillList(list, ConnectionSql::lookup(ConnectionSql::Lookup::Profiles, m_dba, m_version));
}

void DbConnection::GetDirectoryList(QStringList &list)
{
    fillList(list, ConnectionSql::lookup(ConnectionSql::Lookup::Directories, m_dba, m_version));
}

void DbConnection::GetRoleList(QStringList &list)
{
    fillList(list, ConnectionSql::lookup(ConnectionSql::Lookup::Roles, m_dba, m_version));
}

void DbConnection::GetDataTypeList(QStringList &list, int typeCode)
{
    // These base types are offered for every object type; the version and type code add more
    // below.
    list = {QStringLiteral("CHAR"), QStringLiteral("VARCHAR2"), QStringLiteral("NUMBER"),
            QStringLiteral("DATE"), QStringLiteral("FLOAT"),    QStringLiteral("MLSLABEL"),
            QStringLiteral("RAW")};
    if (m_version >= 80000)
        list << QStringLiteral("NCHAR") << QStringLiteral("NVARCHAR2");
    // LONG types are offered for tables only.
    if (typeCode == VxType::Table)
        list << QStringLiteral("LONG") << QStringLiteral("LONG RAW");
    // Object types other than tables and types stop here, without the LOB, time and user types.
    if (typeCode != VxType::Table && typeCode != VxType::Type)
        return;
    list << QStringLiteral("ROWID") << QStringLiteral("CLOB") << QStringLiteral("NCLOB")
         << QStringLiteral("BLOB") << QStringLiteral("BFILE");
    if (m_version >= 90000)
        list << QStringLiteral("TIMESTAMP(6)") << QStringLiteral("TIMESTAMP(6) WITH TIME ZONE")
             << QStringLiteral("TIMESTAMP(6) WITH LOCAL TIME ZONE")
             << QStringLiteral("INTERVAL YEAR(2) TO MONTH")
             << QStringLiteral("INTERVAL DAY(2) TO SECOND(6)");
    // The statement is empty before 8.0, so no user types are queried then.
    const QString types = ConnectionSql::lookup(ConnectionSql::Lookup::UserTypes, m_dba, m_version);
    if (types.isEmpty())
        return;
    std::unique_ptr<TvxOraQuery> q = OpenQuery(types);
    while (!q->Eof()) {
        const QString owner = q->Fields(0)->AsString();
        const QString type = q->Fields(1)->AsString();
        // An empty owner gives the bare type name, else "owner.type".
        list << (owner.isEmpty() ? type : owner + QLatin1Char('.') + type);
        q->Next();
    }
    q->Close();
}

void DbConnection::Rename(const QString &oldName, const QString &newName)
{
    // Both names go through QuoteName before they are put into the statement.
    ExecStatement(QStringLiteral("RENAME ") + QuoteName(oldName) + QStringLiteral(" TO ") +
                  QuoteName(newName));
}
