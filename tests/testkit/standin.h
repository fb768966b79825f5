// Test access to the Oracle stand-in: the client library loaded at run time from
// $ORACLE_HOME/lib as the product loads any client, its control interface, and a
// fresh database per test.
#pragma once

#include "oracle/ocidecl.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// Every OCI entry point plus the control functions, resolved once per process.
struct OciApi
{
#define VX_TESTKIT_MEMBER(ret, name, args) PFN_##name name = nullptr;
    VX_OCI_FUNCTIONS(VX_TESTKIT_MEMBER)
#undef VX_TESTKIT_MEMBER
    int (*createDatabase)(const char *, const char *, int, char *, int) = nullptr;
    int (*copyDatabase)(const char *, const char *, char *, int) = nullptr;
    void (*journalEnable)(int) = nullptr;
    void (*journalClear)() = nullptr;
    int (*journalCount)() = nullptr;
    const char *(*journalEntry)(int) = nullptr;
    void (*injectFault)(const char *, int) = nullptr;
    int (*setFaults)(const char *) = nullptr;
    void (*breakSessions)(const char *) = nullptr;
    int (*setBanner)(const char *, const char *, const char *) = nullptr;
    void (*setClockOffset)(long long) = nullptr; // moves the server's clock by seconds
    std::vector<std::string> missing;            // entry points the library lacks
};

// Loads the stand-in's client library; aborts the test run when it cannot.
const OciApi &oci();
// The statements of the stand-in's journal, in order, without their session columns.
QStringList journalTexts();
// Those of them that start with the prefix, in order.
QStringList journalTexts(const QString &prefix);
// Path of the client library of the current ORACLE_HOME.
QString clientLibraryPath();

// A fresh stand-in database for one test, copied from a template that is built
// once per library build. Points VXSIM_DATA and TNS_ADMIN at private folders
// whose tnsnames.ora names the database `alias`.
class FreshDatabase
{
public:
    explicit FreshDatabase(const QString &alias = QStringLiteral("TESTDB"), bool demo = true);
    ~FreshDatabase();
    QString alias() const { return m_alias; }
    QString dataDir() const;
    QString folder() const; // the database's own folder
    // Makes the database answer as another server release, e.g.
    // "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production".
    void setBanner(const std::string &banner);

private:
    QTemporaryDir m_dir;
    QString m_alias;
    QByteArray m_oldData, m_oldTns;
};

// Connected handles of one logon through raw OCI calls, with small helpers that
// fail the current test on an unexpected status.
struct OciSession
{
    OCIEnv *env = nullptr;
    OCIError *err = nullptr;
    OCIServer *srv = nullptr;
    OCISvcCtx *svc = nullptr;
    OCISession *ses = nullptr;

    // Returns the status of OCISessionBegin; errorText() tells why it failed.
    sword logon(const std::string &alias, const std::string &user, const std::string &password,
                ub4 mode = OCI_DEFAULT);
    void logoff();
    ~OciSession();

    // First error record of the error handle, without its final line feed.
    std::string errorText() const;
    sb4 errorCode() const;

    // Prepares and executes a statement without binds; returns the OCI status.
    sword exec(const std::string &sql, OCIStmt **keep = nullptr);
    // Runs a query and returns its rows as text (NULL as "<null>").
    std::vector<std::vector<std::string>> query(const std::string &sql);
};

// Puts an account into a state no statement of the stand-in reaches (the grace period
// of a password comes from profiles): written into the database file itself.
void setAccountStatus(const QString &folder, const QString &user, const QString &status);

} // namespace testkit
