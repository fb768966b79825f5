// A fresh DEMO database with SCOTT's connection and the statement journal on.
#pragma once

#include "connection.h"
#include "core/dbconnection.h"
#include "settingssandbox.h"
#include "standin.h"

#include <memory>

class OpsFixture : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        scott = testkit::openConnection();
    }
    void TearDown() override
    {
        testkit::oci().journalEnable(0);
        scott.reset();
        SettingsSandbox::TearDown();
    }
    void exec(const QString &sql) { scott->ExecStatement(sql); }
    void journalOn()
    {
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
    // The journal's statements that start with the prefix, in order.
    static QStringList journal(const QString &prefix) { return testkit::journalTexts(prefix); }
    QString value(const QString &sql) { return scott->queryRows(sql, {}).value(0).value(0); }
};
