// A table window over a fresh demo database, logged on as SCOTT, with the DDL dialogs
// kept out of the way: what the table window's tests share.
#pragma once

#include "connection.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "frames/fddlexec.h"
#include "objects/ftable.h"
#include "objects/objectwindows.h"
#include "settingssandbox.h"
#include "standin.h"

#include <QTreeWidget>

#include <memory>

class TableWindowTest : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    std::unique_ptr<DbConnection> scott;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        settings().ShowDDL = false;
        // Dependants are written through the windows of their kinds.
        registerObjectWindows();
        scott = testkit::openConnection();
    }
    void TearDown() override
    {
        if (TfrmDDLExec *exec = TfrmDDLExec::current())
            delete exec;
        scott.reset();
        SettingsSandbox::TearDown();
    }
    std::unique_ptr<TfrmTable> open(const QString &name, int mode = 0)
    {
        return std::make_unique<TfrmTable>(nullptr, scott.get(), name, "SCOTT", mode);
    }
    QList<QStringList> rows(const QString &sql) { return scott->queryRows(sql, {}); }
    static QStringList children(QTreeWidget *tree, int top)
    {
        QStringList texts;
        QTreeWidgetItem *node = tree->topLevelItem(top);
        for (int i = 0; node && i < node->childCount(); ++i)
            texts << node->child(i)->text(0) + " " + node->child(i)->text(2);
        return texts;
    }
};
