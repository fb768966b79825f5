// A fresh DEMO database, the main window and the schema browser of one logon, with the
// helpers the browser's tests select objects and read the journal through.
#pragma once

#include "app/fmain.h"
#include "browser/fobject.h"
#include "core/settings.h"
#include "settingssandbox.h"
#include "standin.h"
#include "ui/msgbox.h"
#include "ui/vxlist.h"

#include <QItemSelectionModel>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <memory>

// Each test gets a sandboxed settings store, a fresh DEMO database and a new main window. A test
// must call logon before any helper that uses `b`.
class BrowserFixture : public testkit::SettingsSandbox
{
protected:
    testkit::FreshDatabase db{QStringLiteral("DEMO")};
    TvxDialogScript script;
    std::unique_ptr<TfrmMain> main;
    // Null until logon succeeds; it then points at the browser that main shows as its current
    // connection.
    TfrmObject *b = nullptr;

    void SetUp() override
    {
        SettingsSandbox::SetUp();
        main = std::make_unique<TfrmMain>();
        // Defaults are restored after main is built, then pointed at the sandbox's paths and temp
        // directory; TempDir is given a trailing slash.
        Settings::instance().resetToDefaults();
        Settings::instance().setPaths(paths);
        Settings::instance().TempDir = dirPath() + QLatin1Char('/');
        // Logon requests raised inside main are routed to BrowserLogon, so startLogon ends with a
        // schema browser opened in main.
        main->setLogonHook([this](const MainLogonRequest &r) {
            BrowserLogon(main.get(), {r.database, r.user, r.password, r.mode, r.automatic});
        });
    }
    void TearDown() override
    {
        // The journal is turned off before main goes, so no later test starts with it recording.
        // main is then destroyed before the sandbox is torn down.
        testkit::oci().journalEnable(0);
        main.reset();
        SettingsSandbox::TearDown();
    }
    // "/U=" logon, e.g. "scott/tiger".
    void logon(const QString &userPassword = QStringLiteral("scott/tiger"))
    {
        // Sends the same "/U=user/password@demo" argument a command line would, e.g.
        // "/U=scott/tiger@demo".
        main->startLogon(
            TCommandLine::parse({QStringLiteral("/U=") + userPassword + QStringLiteral("@demo")}));
        b = dynamic_cast<TfrmObject *>(main->currentConnection());
        // ASSERT in a helper returns only from the helper, so the calling test goes on with `b`
        // still null unless it checks for the failure.
        ASSERT_NE(b, nullptr);
    }
    // Shows the objects of one type of a user.
    void showNode(const QString &user, const QString &type)
    {
        // Users are children of the last top-level item, and object types are their children. The
        // first user/type pair whose captions match becomes current, and the list is reloaded for
        // it.
        QTreeWidgetItem *root = b->tree()->topLevelItem(b->tree()->topLevelItemCount() - 1);
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem *node = root->child(i);
            if (node->text(0) != user)
                continue;
            for (int j = 0; j < node->childCount(); ++j)
                if (node->child(j)->text(0) == type) {
                    b->tree()->setCurrentItem(node->child(j));
                    b->ReloadList();
                    return;
                }
        }
        // Reached only when no user/type pair matched.
        FAIL() << "no node " << user.toStdString() << "/" << type.toStdString();
    }
    void select(const QStringList &names)
    {
        // Selection starts empty, so only the given names end up selected.
        b->list()->clearSelection();
        for (const QString &name : names) {
            const int row = b->findObject(name);
            // findObject returns a negative row for a name that is not listed, which ends the
            // helper here.
            ASSERT_GE(row, 0) << name.toStdString();
            // Rows widens the selection from the single index to the whole row.
            b->list()->selectionModel()->select(b->list()->listModel()->index(row, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
        }
    }
    QStringList captions() const
    {
        QStringList out;
        // Column 0 captions in the order the list shows them.
        for (int i = 0; i < b->list()->listModel()->count(); ++i)
            out << b->list()->listModel()->text(i, 0);
        return out;
    }
    QStringList selectedCaptions() const
    {
        QStringList out;
        for (int row : b->list()->selectedRows())
            out << b->list()->listModel()->text(row, 0);
        // Sorted, so the result does not depend on the order rows were selected in.
        out.sort();
        return out;
    }
    // The journal's statements that start with the prefix, in order.
    static QStringList journal(const QString &prefix) { return testkit::journalTexts(prefix); }
    void journalOn()
    {
        // Clearing right after enabling leaves only statements run after this call in the journal.
        testkit::oci().journalEnable(1);
        testkit::oci().journalClear();
    }
};
