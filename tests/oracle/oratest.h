// Shared fixtures of the access-layer tests: logons and queries made through the
// layer itself, against a fresh stand-in database.
#pragma once

#include "oracle/ocicursor.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace oratest {

// One logon, driven in the order the connection component uses.
struct Logon
{
    std::unique_ptr<TOCIEnvironment> env;
    std::unique_ptr<TOCIService> svc;
    std::unique_ptr<TOCIServer> srv;
    std::unique_ptr<TOCISession> ses;

    void connect(const QString &alias, const QString &user, const QString &password,
                 TOCIAuthenticationMode mode = amDefault)
    {
        env = std::make_unique<TOCIEnvironment>(0);
        svc = std::make_unique<TOCIService>(env.get());
        svc->SetNonBlocking(false);
        srv = std::make_unique<TOCIServer>(svc.get());
        ses = std::make_unique<TOCISession>(svc.get());
        srv->Attach(alias);
        ses->Begin(user, password, mode);
    }
    void disconnect()
    {
        ses.reset();
        srv.reset();
        svc.reset();
        env.reset();
    }
    ~Logon() { disconnect(); }

    void exec(const QString &sql)
    {
        TOCIStatement st(env.get());
        st.Prepare(sql);
        st.Execute(svc.get(), 1);
    }
};

// A query read through a cursor with columns mapped from its describe.
struct Query
{
    std::unique_ptr<TOCIStatement> st;
    QList<TOCIVariable *> columns;
    TOCIDeadCursor cursor;

    void open(Logon &logon, const QString &sql, bool unidirectional = false, int rowset = 10,
              const TOCISelectFlags &flags = TOCISelectFlags(), bool trim = false,
              bool emptyIsNull = false)
    {
        st = std::make_unique<TOCIStatement>(logon.env.get());
        st->Prepare(sql);
        st->Describe(logon.svc.get());
        columns = OCIMakeColumns(st.get(), flags, trim, emptyIsNull);
        cursor.SetColumns(columns);
        cursor.Open(st.get(), logon.svc.get(), true, unidirectional, 0, rowset);
    }
    QString text(int column) { return cursor.columnValue(column).toString(); }
    ~Query()
    {
        cursor.Close();
        qDeleteAll(columns);
    }
};

// The stand-in as SCOTT on a fresh database.
class OracleTest : public ::testing::Test
{
protected:
    testkit::FreshDatabase db;
    Logon scott;
    void SetUp() override
    {
        ASSERT_NO_THROW(scott.connect(QStringLiteral("TESTDB"), "SCOTT", "TIGER"));
    }

    QString scalar(const QString &sql)
    {
        Query q;
        q.open(scott, sql);
        return q.text(1);
    }
};

} // namespace oratest
