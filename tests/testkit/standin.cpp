/*
 * Gives tests direct access to the client library under ORACLE_HOME and to the database behind it.
 * oci() loads the library once per process into a table of OCI and vxsimctl control functions, and
 * every other helper here calls through it. FreshDatabase copies a template database into its own
 * temporary folder, writes a tnsnames.ora for its alias, and points VXSIM_DATA and TNS_ADMIN there
 * until destroyed. OciSession logs on with raw OCI calls for checks apart from the program's code.
 * The journal helpers read back recorded statements, and setAccountStatus edits a database file
 * through SQLite.
 */
#include "standin.h"

#include "templatedb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace testkit {

QString clientLibraryPath()
{
    return QString::fromLocal8Bit(qgetenv("ORACLE_HOME")) + "/lib/libclntsh.so";
}

const OciApi &oci()
{
    // Built once, on the first call, by a function-local static; a library that fails to load ends
    // the process.
    static OciApi api = [] {
        OciApi a;
        const QByteArray path = clientLibraryPath().toLocal8Bit();
        void *lib = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "cannot load %s: %s\n", path.constData(), dlerror());
            std::abort();
        }
// Expands once per entry of VX_OCI_FUNCTIONS; an OCI function the library lacks is listed in
// missing instead of failing here.
#define VX_TESTKIT_RESOLVE(ret, name, args)                                                        \
    a.name = reinterpret_cast<PFN_##name>(dlsym(lib, #name));                                      \
    if (!a.name)                                                                                   \
        a.missing.push_back(#name);
        VX_OCI_FUNCTIONS(VX_TESTKIT_RESOLVE)
#undef VX_TESTKIT_RESOLVE
        auto sym = [&](const char *n) { return dlsym(lib, n); };
        // Control functions missing from the library are left null; setBanner checks for that, the
        // others are called as they are.
        a.createDatabase =
            reinterpret_cast<decltype(a.createDatabase)>(sym("vxsimctl_create_database"));
        a.copyDatabase = reinterpret_cast<decltype(a.copyDatabase)>(sym("vxsimctl_copy_database"));
        a.journalEnable =
            reinterpret_cast<decltype(a.journalEnable)>(sym("vxsimctl_journal_enable"));
        a.journalClear = reinterpret_cast<decltype(a.journalClear)>(sym("vxsimctl_journal_clear"));
        a.journalCount = reinterpret_cast<decltype(a.journalCount)>(sym("vxsimctl_journal_count"));
        a.journalEntry = reinterpret_cast<decltype(a.journalEntry)>(sym("vxsimctl_journal_entry"));
        a.injectFault = reinterpret_cast<decltype(a.injectFault)>(sym("vxsimctl_inject_fault"));
        a.setFaults = reinterpret_cast<decltype(a.setFaults)>(sym("vxsimctl_set_faults"));
        a.breakSessions =
            reinterpret_cast<decltype(a.breakSessions)>(sym("vxsimctl_break_sessions"));
        a.setBanner = reinterpret_cast<decltype(a.setBanner)>(sym("vxsimctl_set_banner"));
        a.setClockOffset =
            reinterpret_cast<decltype(a.setClockOffset)>(sym("vxsimctl_set_clock_offset"));
        return a;
    }();
    return api;
}

FreshDatabase::FreshDatabase(const QString &alias, bool demo) : m_alias(alias.toUpper())
{
    QDir().mkpath(dataDir());
    QDir().mkpath(m_dir.path() + "/tns");
    // Written by the client library, so a rebuilt engine or demo script gives a new one.
    TemplateRecipe recipe;
    // The flavour keeps demo and empty templates apart.
    recipe.flavour = demo ? "demo" : "empty";
    recipe.builtBy = clientLibraryPath().toStdString();
    recipe.create = [demo](const std::string &dataDir, std::string &error) {
        char errbuf[1024] = {0};
        if (oci().createDatabase(dataDir.c_str(), "TEMPLATE", demo ? 1 : 0, errbuf,
                                 sizeof errbuf) == 0)
            return true;
        error = errbuf;
        return false;
    };
    // Each FreshDatabase gets its own copy of the template, so one test's changes never reach
    // another. A failed copy is a test failure, and construction goes on.
    withTemplate(recipe, [this](const std::string &tpl) {
        char errbuf[1024] = {0};
        if (oci().copyDatabase(tpl.c_str(), folder().toLocal8Bit().constData(), errbuf,
                               sizeof errbuf) != 0)
            ADD_FAILURE() << "copy of the template database failed: " << errbuf;
    });
    QFile tns(m_dir.path() + "/tns/tnsnames.ora");
    if (tns.open(QIODevice::WriteOnly)) {
        // One entry named by the alias, whose service name is the alias as well.
        tns.write(QString("%1 =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = "
                          "localhost)(PORT = 1521))\n"
                          "    (CONNECT_DATA = (SERVICE_NAME = %1))\n  )\n")
                      .arg(m_alias)
                      .toUtf8());
    }
    // Previous values are kept so the destructor can restore them.
    m_oldData = qgetenv("VXSIM_DATA");
    m_oldTns = qgetenv("TNS_ADMIN");
    qputenv("VXSIM_DATA", dataDir().toLocal8Bit());
    qputenv("TNS_ADMIN", (m_dir.path() + "/tns").toLocal8Bit());
}

FreshDatabase::~FreshDatabase()
{
    qputenv("VXSIM_DATA", m_oldData);
    qputenv("TNS_ADMIN", m_oldTns);
}

QString FreshDatabase::dataDir() const
{
    return m_dir.path() + "/oradata";
}
QString FreshDatabase::folder() const
{
    // Alias "testdb" gives <dataDir>/TESTDB, since the alias was upper-cased in the constructor.
    return dataDir() + "/" + m_alias;
}

void FreshDatabase::setBanner(const std::string &banner)
{
    if (!oci().setBanner) {
        ADD_FAILURE() << "the client library exports no vxsimctl_set_banner";
        return;
    }
    if (oci().setBanner(dataDir().toLocal8Bit().constData(), m_alias.toLocal8Bit().constData(),
                        banner.c_str()) != 0)
        ADD_FAILURE() << "cannot set the banner of " << m_alias.toStdString();
}

sword OciSession::logon(const std::string &alias, const std::string &user,
                        const std::string &password, ub4 mode)
{
    const OciApi &o = oci();
    // The environment and error handle are made on the first logon only, with AL32UTF8 for both
    // character sets; later logons reuse them.
    if (!env) {
        o.OCIEnvNlsCreate(&env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                          OCI_AL32UTF8ID, OCI_AL32UTF8ID);
        o.OCIHandleAlloc(env, reinterpret_cast<void **>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    }
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
    // An attach failure returns its code at once, and errorText then reads the reason from err.
    sword rc = o.OCIServerAttach(srv, err, reinterpret_cast<const OraText *>(alias.data()),
                                 sb4(alias.size()), OCI_DEFAULT);
    if (rc != OCI_SUCCESS)
        return rc;
    o.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
    o.OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char *>(user.data()), ub4(user.size()),
                 OCI_ATTR_USERNAME, err);
    o.OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char *>(password.data()), ub4(password.size()),
                 OCI_ATTR_PASSWORD, err);
    rc = o.OCISessionBegin(svc, err, ses, OCI_CRED_RDBMS, mode);
    // The session is set on the service context only when it began, with or without info.
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO)
        o.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SESSION, err);
    return rc;
}

void OciSession::logoff()
{
    // A null environment marks a session already logged off, so a second call or the destructor
    // does nothing.
    if (!env)
        return;
    const OciApi &o = oci();
    o.OCISessionEnd(svc, err, ses, OCI_DEFAULT);
    o.OCIServerDetach(srv, err, OCI_DEFAULT);
    // Freeing the environment frees the handles allocated under it; env is cleared so the next
    // logon creates a new one.
    o.OCIHandleFree(env, OCI_HTYPE_ENV);
    env = nullptr;
}

OciSession::~OciSession()
{
    logoff();
}

std::string OciSession::errorText() const
{
    char buf[1024] = {0};
    sb4 code = 0;
    // Reads only the first error record and drops a trailing newline; if no record can be read,
    // the text is empty.
    if (oci().OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText *>(buf), sizeof buf,
                          OCI_HTYPE_ERROR) != OCI_SUCCESS)
        return std::string();
    std::string s(buf);
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

sb4 OciSession::errorCode() const
{
    // Only the code is wanted, so the message buffer is kept small.
    char buf[16];
    sb4 code = 0;
    oci().OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText *>(buf), sizeof buf,
                      OCI_HTYPE_ERROR);
    return code;
}

sword OciSession::exec(const std::string &sql, OCIStmt **keep)
{
    const OciApi &o = oci();
    OCIStmt *st = nullptr;
    o.OCIHandleAlloc(env, reinterpret_cast<void **>(&st), OCI_HTYPE_STMT, 0, nullptr);
    o.OCIStmtPrepare(st, err, reinterpret_cast<const OraText *>(sql.data()), ub4(sql.size()),
                     OCI_NTV_SYNTAX, OCI_DEFAULT);
    ub2 type = 0;
    o.OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err);
    // A SELECT executes with 0 iterations, which fetches no row and leaves the rows to the
    // caller's fetches; other statements run once.
    const sword rc = o.OCIStmtExecute(svc, st, err, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr,
                                      nullptr, OCI_DEFAULT);
    // With keep, the caller takes the statement handle and must free it; otherwise it is freed
    // here.
    if (keep)
        *keep = st;
    else
        o.OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
}

std::vector<std::vector<std::string>> OciSession::query(const std::string &sql)
{
    const OciApi &o = oci();
    std::vector<std::vector<std::string>> rows;
    OCIStmt *st = nullptr;
    // A failed statement is a test failure, and the caller gets no rows.
    if (exec(sql, &st) != OCI_SUCCESS) {
        ADD_FAILURE() << sql.substr(0, 200) << ": " << errorText();
        o.OCIHandleFree(st, OCI_HTYPE_STMT);
        return rows;
    }
    ub4 count = 0;
    o.OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, err);
    // One 4000-byte text buffer per column, with its indicator and length; every value is fetched
    // as SQLT_CHR.
    std::vector<std::array<char, 4001>> bufs(count);
    std::vector<sb2> inds(count);
    std::vector<ub2> lens(count);
    for (ub4 i = 0; i < count; ++i) {
        OCIDefine *def = nullptr;
        o.OCIDefineByPos(st, &def, err, i + 1, bufs[i].data(), 4000, SQLT_CHR, &inds[i], &lens[i],
                         nullptr, OCI_DEFAULT);
    }
    for (;;) {
        const sword rc = o.OCIStmtFetch(st, err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
        if (rc == OCI_NO_DATA)
            break;
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
            // A fetch error is a test failure, but the rows fetched before it are still returned.
            ADD_FAILURE() << sql.substr(0, 200) << ": " << errorText();
            break;
        }
        std::vector<std::string> row;
        for (ub4 i = 0; i < count; ++i)
            row.push_back(inds[i] == -1 ? "<null>" : std::string(bufs[i].data(), lens[i]));
        rows.push_back(std::move(row));
    }
    o.OCIHandleFree(st, OCI_HTYPE_STMT);
    return rows;
}

QStringList journalTexts()
{
    QStringList out;
    const OciApi &api = oci();
    for (int i = 0; i < api.journalCount(); ++i)
        out.append(QString::fromUtf8(api.journalEntry(i)).section(QLatin1Char('\t'), 2));
    return out;
}

QStringList journalTexts(const QString &prefix)
{
    QStringList found;
    for (const QString &s : journalTexts())
        if (s.startsWith(prefix))
            found << s;
    return found;
}

void setAccountStatus(const QString &folder, const QString &user, const QString &status)
{
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const QString &f : files) {
        // SQLite's -wal, -shm and -journal files and .sga files are skipped; the first other file
        // is the one edited.
        if (f.contains("-wal") || f.contains("-shm") || f.contains("-journal") ||
            f.endsWith(".sga"))
            continue;
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QDir(folder).filePath(f).toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql = QString("UPDATE vx_user SET account_status = '%1' WHERE name = '%2'")
                                   .arg(status, user)
                                   .toUtf8();
        char *msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg), SQLITE_OK)
            << (msg ? msg : "");
        sqlite3_free(msg);
        // Exactly one row must change, so an unknown user fails the test.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
        // Only the first database file is changed.
        return;
    }
    // Reached only when the folder holds no file besides the skipped ones.
    FAIL() << "no database file in " << folder.toStdString();
}

} // namespace testkit
