// The schema browser's operations on the objects selected in its list.
#include "app/usercmd.h"
#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/winfactory.h"
#include "browser/fanalyze.h"
#include "browser/fgrep.h"
#include "browser/fobject.h"
#include "browser/scriptout.h"
#include "core/registry.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/usercmdfile.h"
#include "core/usermenu.h"
#include "core/vxtext.h"
#include "ddl/ddlwriters.h"
#include "ddl/objtext.h"
#include "frames/foutscr.h"
#include "frames/nametable.h"
#include "frames/xlsbook.h"
#include "frames/xlsreport.h"
#include "oracle/ociintf.h"
#include "ui/escfilter.h"
#include "ui/msgbox.h"
#include "ui/vxlist.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Each hook getter returns a function-local static, so one setter call applies to every browser
// window; while a hook is empty, the real modal dialog runs instead.
TfrmObject::AnalyzeDialogHook &analyzeHook()
{
    static TfrmObject::AnalyzeDialogHook hook;
    return hook;
}
TfrmObject::GrepDialogHook &grepHook()
{
    static TfrmObject::GrepDialogHook hook;
    return hook;
}
TfrmObject::ScriptDialogHook &scriptHook()
{
    static TfrmObject::ScriptDialogHook hook;
    return hook;
}

// Column of the status in the general column set, and in the constraint set.
constexpr int GeneralStatusColumn = 3;
// itemOf reads a constraint's table from ConstraintTableColumn; compileObjects and setConstraints
// overwrite the status columns.
constexpr int ConstraintTableColumn = 4;
constexpr int ConstraintStatusColumn = 5;

} // namespace

// Passing an empty function brings back the real dialog, because analyzeObjects, grepObjects and
// scriptObjects test the hook for emptiness before calling it.
void TfrmObject::setAnalyzeDialogHook(AnalyzeDialogHook hook)
{
    analyzeHook() = std::move(hook);
}
void TfrmObject::setGrepDialogHook(GrepDialogHook hook)
{
    grepHook() = std::move(hook);
}
void TfrmObject::setScriptDialogHook(ScriptDialogHook hook)
{
    scriptHook() = std::move(hook);
}

// Builds the operation item from the row as it stands now: the row's image holds the type code,
// column 0 the name and column 1 the owner.
ObjectOps::Item TfrmObject::itemOf(int row) const
{
    const TvxListModel *model = m_list->listModel();
    ObjectOps::Item item;
    item.typeCode = model->item(row).image;
    item.name = model->text(row, 0);
    item.owner = model->text(row, 1);
    // Only constraints get a table. For other types the table stays empty.
    if (item.typeCode == VxType::Constraint)
        item.table = model->text(row, ConstraintTableColumn);
    return item;
}

bool TfrmObject::constraintNodeSelected() const
{
    QTreeWidgetItem *node = m_tree->currentItem();
    // The node kind comes from the node's stored data. A node captioned CONSTRAINT that is a user
    // node does not count, and no current node gives false.
    return node && node->text(0) == QLatin1String("CONSTRAINT") &&
           node->data(0, Qt::UserRole + 16).toInt() != int(ObjectList::NodeKind::User);
}

void TfrmObject::connectOperations()
{
    // Connects the action stored under the object name in m_actions. Each slot reads the list
    // selection at the moment it fires, not when it was connected.
    auto on = [this](const char *name, auto slot) {
        connect(m_actions.value(QString::fromLatin1(name)), &QAction::triggered, this, slot);
    };
    on("actDelete", [this] { deleteObjects(); });
    on("actCompile", [this] { compileObjects(); });
    on("actConstEnable", [this] { setConstraints(true); });
    on("actConstDisable", [this] { setConstraints(false); });
    on("actAnalyze", [this] { analyzeObjects(); });
    on("actGrep", [this] { grepObjects(); });
    on("actScript", [this] { scriptObjects(); });
    connect(m_btnGrep, &QToolButton::clicked, this, [this] { grepObjects(); });
    on("actExec", [this] {
        forEachSelected([this](int, const ObjectOps::Item &item) {
            // Items outside the type range Procedure..PackageBody are skipped silently. They still
            // count as done in forEachSelected, so they are deselected like the rest.
            if (item.typeCode < VxType::Procedure || item.typeCode > VxType::PackageBody)
                return;
            TvxWindowRequest r;
            r.owner = this;
            r.typeCode = item.typeCode;
            r.objectOwner = item.owner;
            r.objectName = item.name;
            // A factory error is reported through RunReported, and the loop moves on to the next
            // item.
            RunReported([&] { TvxWindowFactories::instance().create("TfrmExecProc", r); });
        });
    });
    on("actSynonym", [this] {
        // These are the types a synonym may point at. Selected items of any other type are passed
        // over.
        static const QList<int> targets = {VxType::Table,    VxType::View,    VxType::Procedure,
                                           VxType::Function, VxType::Package, VxType::Type,
                                           VxType::Sequence, VxType::Synonym, VxType::Snapshot};
        forEachSelected([this](int, const ObjectOps::Item &item) {
            if (!targets.contains(item.typeCode))
                return;
            TvxWindowRequest r;
            r.owner = this;
            // The new synonym belongs to the connected user's schema. The selected object becomes
            // its target through the three target arguments.
            r.typeCode = VxType::Synonym;
            r.objectOwner = userName();
            r.args.insert(QStringLiteral("targetOwner"), item.owner);
            r.args.insert(QStringLiteral("targetName"), item.name);
            r.args.insert(QStringLiteral("targetType"), TypeNameOf(item.typeCode));
            // An error (a failed dictionary read) is shown, not lost; the silent abort of
            // an already open window shows nothing.
            RunReported([&] { createObjectWindow(r); });
        });
    });
    // A cross-reference window opens for every selected item, whatever its type.
    on("actCross", [this] {
        forEachSelected([this](int, const ObjectOps::Item &item) {
            TvxWindowRequest r;
            r.owner = this;
            r.typeCode = item.typeCode;
            r.objectOwner = item.owner;
            r.objectName = item.name;
            RunReported([&] { TvxWindowFactories::instance().create("TfrmCross", r); });
        });
    });
    // Produces each selected row as owner, dot, name, in the order selectedRows gives. Owner SCOTT
    // with name EMP becomes "SCOTT.EMP". The export window gets trimmed lines and the loader
    // untrimmed ones.
    auto objectLines = [this](bool trimmed) {
        QStringList lines;
        for (int row : m_list->selectedRows()) {
            const ObjectOps::Item item = itemOf(row);
            const QString line = item.owner + QLatin1Char('.') + item.name;
            lines << (trimmed ? line.trimmed() : line);
        }
        return lines;
    };
    // The matrix and grant windows receive only the selection list that handOver adds.
    on("actMatrix", [this] { handOver(QStringLiteral("TfrmMatrix"), {}); });
    on("actGrant", [this] { handOver(QStringLiteral("TfrmGrant"), {}); });
    on("actExport", [this, objectLines] {
        handOver(QStringLiteral("TfrmExp"), {{QStringLiteral("mode"), QStringLiteral("table")},
                                             {QStringLiteral("objects"), objectLines(true)}});
    });
    on("actLoad", [this, objectLines] {
        handOver(QStringLiteral("TfrmLoader"), {{QStringLiteral("objects"), objectLines(false)}});
    });
    // Collects one section per object whose DDL was written, titled owner.name, with the text
    // split at line breaks. Table partitions, index partitions and indexes that belong to
    // constraints are left out.
    on("actPrint", [this] {
        QVariantList sections;
        forEachSelected([&](int, const ObjectOps::Item &item) {
            if (item.typeCode == VxType::TablePartition ||
                item.typeCode == VxType::IndexPartition ||
                (item.typeCode == VxType::Index && ScriptOutput::isConstraintIndex(*this, item)))
                return;
            QString text;
            QTextStream stream(&text);
            // False means nothing was written, so the object adds no section.
            if (!WriteObjectDDL(item.typeCode, item.owner, stream, item.name))
                return;
            stream.flush();
            sections << QVariantMap{{QStringLiteral("title"), item.owner + '.' + item.name},
                                    {QStringLiteral("lines"), text.split('\n')}};
        });
        // The print window opens even when every item was skipped; its section list is then empty.
        handOver(QStringLiteral("TfrmPrint"),
                 {{QStringLiteral("title"), QStringLiteral("選択したオブジェクト")},
                  {QStringLiteral("sections"), sections}});
    });
}

// Opens a window of the given kind with the caller's args plus "selection": one [typeCode, owner,
// name] entry per selected row, in selectedRows order. The selection itself is left unchanged.
void TfrmObject::handOver(const QString &kind, const QVariantMap &args)
{
    TvxWindowRequest r;
    r.owner = this;
    r.args = args;
    QVariantList selection;
    for (int row : m_list->selectedRows()) {
        const ObjectOps::Item item = itemOf(row);
        // One entry per object (<< with a list would append its elements).
        selection.append(QVariant(QVariantList{item.typeCode, item.owner, item.name}));
    }
    // An args entry named "selection" from the caller is replaced here.
    r.args.insert(QStringLiteral("selection"), selection);
    RunReported([&] { TvxWindowFactories::instance().create(kind, r); });
}

// Every reached item counts as Done, so each one is deselected. Only Escape or an exception from
// apply ends the run early.
void TfrmObject::forEachSelected(
    const std::function<void(int row, const ObjectOps::Item &item)> &apply)
{
    forEachSelectedItem([&apply](int row, const ObjectOps::Item &item) {
        apply(row, item);
        return ItemOutcome::Done;
    });
}

// The rows are collected once, in ascending order, so apply must leave the list's rows in place.
// The result counts done, failed and not reached items. If apply throws, the exception passes on
// to the caller once Restore has shown the failed and unreached rows as the selection.
TfrmObject::SelectionRun TfrmObject::forEachSelectedItem(
    const std::function<ItemOutcome(int row, const ObjectOps::Item &item)> &apply)
{
    VxMainHost *main = VxMainHost::instance();
    WaitCursor wait;
    m_filling = true; // no selection notifications while items are deselected
    // Clears any Escape press left over from earlier, so only a press made during this run stops
    // it.
    TvxEscFilter::instance()->reset();
    QList<int> rows = m_list->selectedRows();
    // Ascending order makes the kept rows form neighbouring runs in showSelection, and the
    // progress follows the list from top to bottom.
    std::sort(rows.begin(), rows.end());
    QList<int> failedRows;
    qsizetype next = 0; // rows before it have had their turn

    // The selection becomes the failed rows and those not reached, set as runs of
    // neighbouring rows in one call: deselecting row by row costs a pass over every
    // selected range each time, which grows with the selection.
    auto showSelection = [&] {
        const TvxListModel *model = m_list->listModel();
        const int lastColumn = std::max(0, model->columnCount() - 1);
        QList<int> keep = failedRows;
        // Failed rows all come before rows[next] and are appended in ascending order, so failed
        // followed by the tail stays ascending; the run merging below relies on that. Example:
        // rows 2,3,4,7 with row 3 failed and next at index 3 keep 3 and 7, which gives two ranges.
        keep.append(rows.mid(next));
        QItemSelection selection;
        for (qsizetype i = 0; i < keep.size();) {
            qsizetype j = i;
            // Extends j while the next kept row lies directly below. Kept rows 5,6,7,9 give the
            // ranges 5–7 and 9–9.
            while (j + 1 < keep.size() && keep[j + 1] == keep[j] + 1)
                ++j;
            selection.append(
                QItemSelectionRange(model->index(keep[i], 0), model->index(keep[j], lastColumn)));
            i = j + 1;
        }
        // ClearAndSelect replaces the whole selection, so handled rows drop out in one call. With
        // nothing kept, the selection ends empty.
        m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    };
    // The destructor runs on every exit, including a throw from apply. The final selection,
    // m_filling, the count and the menu are restored in every case.
    struct Restore
    {
        TfrmObject *self;
        std::function<void()> showSelection;
        ~Restore()
        {
            showSelection();
            self->m_filling = false;
            self->updateObjectCount();
            self->updateObjectMenu();
        }
    } restore{this, showSelection};

    SelectionRun run;
    QElapsedTimer clock;
    clock.start();
    for (; next < rows.size(); ++next) {
        // A press noted so far stops at once. Input is polled, and the list and the
        // progress repainted with the current item in view, on the first item and then
        // every tenth of a second: per item they would cost more than a short statement.
        if (TvxEscFilter::instance()->pressed())
            break;
        const int row = rows[next];
        // The first item always repaints. After that, repaints happen only once 100 ms have passed
        // since the last one.
        if (next == 0 || clock.elapsed() >= 100) {
            clock.restart();
            showSelection();
            m_list->scrollTo(m_list->listModel()->index(row, 0));
            // Progress is one-based: the first of three items shows 1 of 3.
            if (main)
                main->showProgress(int(next) + 1, int(rows.size()));
            // A press found by this poll leaves the current item untouched, so it counts as not
            // reached and stays selected.
            if (EscPressed())
                break;
        }
        const ItemOutcome outcome = apply(row, itemOf(row));
        if (outcome == ItemOutcome::Done) {
            ++run.done;
            continue;
        }
        ++run.failed;
        failedRows.append(row);
        // A stopping failure counts its own row as handled. Moving next past it keeps the row out
        // of notReached. Example: five rows, stopping on the second, gives done 1, failed 1 and
        // notReached 3.
        if (outcome == ItemOutcome::FailedStop) {
            ++next;
            break;
        }
    }
    // After an Escape break, next points at the item that was not applied, so it and every row
    // after it count as not reached.
    run.notReached = int(rows.size() - next);
    return run;
}

// ---------------------------------------------------------------------------------
// Delete

void TfrmObject::deleteObjects()
{
    // With no selection there is nothing to ask about or delete.
    QList<int> rows = m_list->selectedRows();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    QList<ObjectOps::Item> items;
    // These flags decide which drop options the confirmation offers; only options that fit the
    // selected types appear.
    bool cluster = false, table = false, type = false;
    for (int row : rows) {
        items << itemOf(row);
        cluster = cluster || items.last().typeCode == VxType::Cluster;
        table = table || items.last().typeCode == VxType::Table;
        type = type || items.last().typeCode == VxType::Type;
    }
    Settings &s = Settings::instance();
    QList<TvxCheckItem> checks;
    // -1 marks an option that is not offered. Otherwise the value is the option's index in checks,
    // which depends on which earlier options were appended.
    int ignoreAt = -1, includingAt = -1, cascadeAt = -1, forceAt = -1;
    // The ignore-errors option appears only for more than one object. It starts from the saved
    // DelErr, and the user's choice is written back to DelErr.
    if (rows.size() > 1) {
        ignoreAt = int(checks.size());
        checks << TvxCheckItem{QStringLiteral("削除時のエラーを無視する"), s.DelErr};
    }
    if (cluster) {
        includingAt = int(checks.size());
        checks << TvxCheckItem{QStringLiteral("INCLUDING TABLES オプション"), false};
    }
    // CASCADE CONSTRAINTS is offered when the selection holds a table or a cluster.
    if (table || cluster) {
        cascadeAt = int(checks.size());
        checks << TvxCheckItem{QStringLiteral("CASCADE CONSTRAINTS オプション"), false};
    }
    if (type) {
        forceAt = int(checks.size());
        checks << TvxCheckItem{QStringLiteral("FORCE オプション"), false};
    }
    if (CheckMsgBox(QStringLiteral("オブジェクトを削除しますか？"), VxMb::DestructiveQuestion,
                    checks) != VxMb::IdYes)
        return;
    if (ignoreAt >= 0)
        s.DelErr = checks[ignoreAt].checked;
    ObjectOps::DropOptions options;
    // An option that was not offered is always false.
    options.includingTables = includingAt >= 0 && checks[includingAt].checked;
    options.cascadeConstraints = cascadeAt >= 0 && checks[cascadeAt].checked;
    options.force = forceAt >= 0 && checks[forceAt].checked;

    VxMainHost *main = VxMainHost::instance();
    ObjectOps::DeleteResult result;
    {
        WaitCursor wait;
        m_filling = true;
        // Resets m_filling on any exit from this block, including a throw out of runDelete.
        struct Restore
        {
            TfrmObject *self;
            ~Restore() { self->m_filling = false; }
        } restore{this};
        TvxEscFilter::instance()->reset();
        // Current rows of the run's items: removing one moves those below it up.
        QList<int> current = rows;
        ObjectOps::DeleteHooks hooks;
        // Each drop statement runs through this browser's DbConnection.
        hooks.exec = [this](const QString &sql) { m_db->ExecStatement(sql); };
        // Example: selected rows 2,5,8. When index 0 (row 2) is removed, current becomes 2,4,7, so
        // index 1 then removes what is now row 4.
        hooks.removed = [&](int index) {
            const int row = current[index];
            m_list->listModel()->removeRows(row, 1);
            for (int &r : current)
                if (r > row)
                    --r;
        };
        hooks.stop = [] { return EscPressed(); };
        hooks.report = [](const QString &message) { MsgBox(message, VxMb::IconError); };
        hooks.progress = [main](int position, int total) {
            if (main)
                main->showProgress(position, total);
        };
        // Errors are ignored only when the option was offered and is set, so deleting a single
        // object never ignores them.
        result = ObjectOps::runDelete(items, options, userName(), ignoreAt >= 0 && s.DelErr, hooks);
    }
    // Removed rows are gone from the list by now, so the count and the object menu are refreshed
    // afterwards.
    updateObjectCount();
    updateObjectMenu();
    if (result.foreignLink)
        MsgBox(QStringLiteral("他ユーザー所有のデータベースリンクは変更できません。"),
               VxMb::IconWarning);
    // The summary is a warning whenever any object remains after the run.
    MsgBox(ObjectOps::deleteSummary(result),
           result.remaining.isEmpty() ? VxMb::IconInformation : VxMb::IconWarning);
}

// ---------------------------------------------------------------------------------
// Recompile

void TfrmObject::compileObjects()
{
    if (MsgBox(QStringLiteral("オブジェクトを再コンパイルしますか？"), VxMb::Question) !=
        VxMb::IdYes)
        return;
    // The status column is cleared only while the SOURCE column set is shown.
    const bool general = m_columnSet == QLatin1String("SOURCE");
    try {
        forEachSelected([&](int row, const ObjectOps::Item &item) {
            const QList<std::pair<QString, QString>> binds = {
                {QStringLiteral("OWNER"), item.owner},
                {QStringLiteral("NAME"), item.name},
                {QStringLiteral("TYPE"), TypeNameOf(item.typeCode)}};
            const QString sql = QString::fromLatin1(ObjectOps::statusQuery());
            // The status is read first. An object with no status row, or with INVALID, is
            // compiled; any other status counts as valid and is left alone.
            const QList<QStringList> before = queryRows(sql, binds);
            bool valid = !before.isEmpty() && before.first().value(0) != QLatin1String("INVALID");
            if (!valid) {
                const QString statement = ObjectOps::compileStatement(item, serverVersion());
                // An empty statement means the item gets no compile statement. It is skipped and
                // its status stays as shown.
                if (statement.isEmpty())
                    return;
                m_db->ExecStatement(statement);
                const QList<QStringList> after = queryRows(sql, binds);
                // After compiling, only a status of exactly VALID counts as valid.
                valid = !after.isEmpty() && after.first().value(0) == QLatin1String("VALID");
            }
            if (general && valid)
                m_list->listModel()->setText(row, GeneralStatusColumn, QString());
        });
    } catch (const std::exception &e) {
        // The first failing statement ends the run. forEachSelected leaves that item and the later
        // ones selected, and the success message is not shown.
        ShowException(e);
        return;
    }
    MsgBox(QStringLiteral("オブジェクトが再コンパイルされました。"), VxMb::IconInformation);
}

// ---------------------------------------------------------------------------------
// Constraints

void TfrmObject::setConstraints(bool enable)
{
    const int count = selectedObjectCount();
    if (count == 0)
        return;
    QList<TvxCheckItem> checks;
    if (count > 1)
        checks << TvxCheckItem{QStringLiteral("エラーを無視する"), false};
    checks << TvxCheckItem{enable ? QStringLiteral("NOVALIDATE オプション")
                                  : QStringLiteral("CASCADE オプション"),
                           false};
    if (CheckMsgBox(enable ? QStringLiteral("制約を有効にしますか？")
                           : QStringLiteral("制約を無効にしますか？"),
                    VxMb::Question, checks) != VxMb::IdYes)
        return;
    // The ignore option is first and the NOVALIDATE/CASCADE option last. With one object both
    // refer to the same check, which is why ignore also tests count.
    const bool ignore = count > 1 && checks.first().checked;
    const bool option = checks.last().checked;
    try {
        forEachSelected([&](int row, const ObjectOps::Item &item) {
            const QString sql = ObjectOps::constraintStatement(item, enable, option, option);
            if (sql.isEmpty())
                return;
            try {
                m_db->ExecStatement(sql);
            } catch (const std::exception &) {
                if (!ignore)
                    throw;
                return;
            }
            const QList<QStringList> rows =
                queryRows(QString::fromLatin1(ObjectOps::constraintStatusQuery()),
                          {{QStringLiteral("OWNER"), item.owner},
                           {QStringLiteral("TNAME"), item.table},
                           {QStringLiteral("CNAME"), item.name}});
            // The status is read back from the dictionary; it is shown empty when no row comes
            // back.
            m_list->listModel()->setText(row, ConstraintStatusColumn,
                                         rows.isEmpty() ? QString() : rows.first().value(0));
        });
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    MsgBox(enable ? QStringLiteral("制約を有効にしました。")
                  : QStringLiteral("制約を無効にしました。"),
           VxMb::IconInformation);
}

// ---------------------------------------------------------------------------------
// Statistics

void TfrmObject::analyzeObjects()
{
    // The dialog calls this for each start and shows the rows it returns. Statements run on the
    // selection as it is, and an empty statement is skipped.
    TfrmAnalyze dialog(
        [this](const ObjectOps::AnalyzeOptions &options) {
            // The dialog stays open: the selection is only read, never deselected.
            WaitCursor wait;
            for (int row : m_list->selectedRows()) {
                const QString sql = ObjectOps::analyzeStatement(itemOf(row), options);
                if (!sql.isEmpty())
                    m_db->ExecStatement(sql);
            }
            QList<QStringList> rows;
            // Only ListChained returns rows: a header of column names first, then one row per
            // record of CHAINED_ROWS.
            if (options.choice == ObjectOps::AnalyzeChoice::ListChained) {
                std::unique_ptr<TvxOraQuery> q =
                    m_db->OpenQuery(QStringLiteral("SELECT * FROM CHAINED_ROWS"));
                QStringList header;
                for (int i = 0; i < q->FieldCount(); ++i)
                    header << q->Fields(i)->FieldName();
                rows << header;
                while (!q->Eof()) {
                    QStringList row;
                    for (int i = 0; i < q->FieldCount(); ++i)
                        row << q->Fields(i)->AsString();
                    rows << row;
                    q->Next();
                }
            }
            return rows;
        },
        this);
    // With a hook installed, the hook drives the dialog and exec is never called.
    if (analyzeHook())
        analyzeHook()(dialog);
    else
        dialog.exec();
}

// ---------------------------------------------------------------------------------
// Full-text search

void TfrmObject::grepObjects()
{
    TfrmGrep dialog(m_cmbFind->currentText(), selectedObjectCount() > 0, this);
    // The search runs only after the hook returns true or the dialog is accepted.
    const bool ok = grepHook() ? grepHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    if (runGrep(dialog.text(), dialog.scope(), dialog.caseSensitive()))
        MsgBox(QStringLiteral("検索を完了しました。"), VxMb::IconInformation);
}

bool TfrmObject::runGrep(const QString &text, int scope, bool caseSensitive)
{
    // A case-insensitive search compares upper-case copies of both the text and the DDL.
    const QString wanted = caseSensitive ? text : text.toUpper();
    TvxListModel *model = m_list->listModel();
    // Relisted reloads the current node. All first moves to the first top-level node with the
    // tree's signals blocked, so that only the explicit ReloadList reads the list.
    if (scope == TfrmGrep::Relisted) {
        ReloadList();
    } else if (scope == TfrmGrep::All && m_tree->topLevelItemCount() > 0) {
        {
            const QSignalBlocker block(m_tree);
            m_tree->setCurrentItem(m_tree->topLevelItem(0));
        }
        ReloadList();
    }
    QList<TvxListItem> candidates;
    // Selected keeps the chosen rows in row order. The other scopes take every row present after
    // any reload.
    if (scope == TfrmGrep::Selected) {
        QList<int> rows = m_list->selectedRows();
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            candidates << model->item(row);
    } else {
        for (int row = 0; row < model->count(); ++row)
            candidates << model->item(row);
    }
    // Table data would only slow the search down.
    Settings &s = Settings::instance();
    const bool insert = s.TextOut.Insert;
    s.TextOut.Insert = false;
    VxMainHost *main = VxMainHost::instance();
    WaitCursor wait;
    m_filling = true;
    // On every return, including an Escape, this restores the Insert setting, m_filling and the
    // object count.
    struct Restore
    {
        TfrmObject *self;
        bool insert;
        ~Restore()
        {
            Settings::instance().TextOut.Insert = insert;
            self->m_filling = false;
            self->updateObjectCount();
        }
    } restore{this, insert};
    // The list is emptied before the search and matches are added back as they are found, so an
    // Escape leaves the matches found so far.
    model->removeRows(0, model->count());
    TvxEscFilter::instance()->reset();
    int position = 0;
    for (const TvxListItem &candidate : candidates) {
        if (EscPressed())
            return false;
        if (main)
            main->showProgress(++position, int(candidates.size()));
        QString ddl;
        QTextStream stream(&ddl);
        // Owner and name come from columns 1 and 0, as in itemOf. A failed DDL write leaves ddl
        // empty, and the object then only matches an empty search text.
        WriteObjectDDL(candidate.image, candidate.texts.value(1), stream, candidate.texts.value(0));
        stream.flush();
        if ((caseSensitive ? ddl : ddl.toUpper()).contains(wanted))
            model->addItem(candidate);
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Script output and the DDL services

void TfrmObject::scriptObjects()
{
    QString path, nameTable;
    // The dialog or the hook fills path and nameTable; false ends the operation without output.
    const bool ok = scriptHook() ? scriptHook()(path, nameTable)
                                 : TfrmOutputScript::Execute(this, path, nameTable);
    if (!ok)
        return;
    QList<int> rows = m_list->selectedRows();
    std::sort(rows.begin(), rows.end());
    QList<ObjectOps::Item> items;
    for (int row : rows)
        items << itemOf(row);
    ScriptOutput::Options options;
    options.path = path;
    options.nameTable = nameTable;
    // Script output follows user order only while the tree is in user -> object order.
    options.userOrder = m_treeOrder == 0;
    options.text = Settings::instance().TextOut;
    VxMainHost *main = VxMainHost::instance();
    ScriptOutput::Hooks hooks;
    TvxEscFilter::instance()->reset();
    hooks.stop = [] { return EscPressed(); };
    hooks.progress = [main](int position, int total) {
        if (main)
            main->showProgress(position, total);
    };
    ScriptOutput::Summary summary;
    try {
        WaitCursor wait;
        // WaitCursor is scoped to the try block, so the normal cursor is back before an error or
        // the summary is shown.
        summary = ScriptOutput::run(*this, items, options, hooks);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    updateObjectCount();
    MsgBox(ScriptOutput::summaryText(summary), VxMb::IconInformation);
}

bool TfrmObject::WriteObjectDDL(int typeCode, const QString &owner, QTextStream &stream,
                                const QString &name)
{
    // The DDL options are built from the current settings on each call. This is why runGrep's
    // temporary Insert change takes effect.
    return TvxDDLWriters::write(*this, typeCode, owner, name,
                                TvxDDLOptions::fromSettings(Settings::instance(), *this),
                                stream) == TvxDDLWriters::Result::Written;
}

// ---------------------------------------------------------------------------------
// User-defined commands

namespace {

QString messageOf(const std::exception &error)
{
    // OCI errors give their own message; any other exception gives what(), read as UTF-8.
    if (const auto *oci = dynamic_cast<const EOCIErrorBase *>(&error))
        return oci->message();
    return QString::fromUtf8(error.what());
}

} // namespace

void TfrmObject::runUserCommand(const QString &name)
{
    UserCommand command;
    const UserCommandFile::Status status =
        UserCommandFile::load(userCommandFolder(), name, &command);
    // A command file that cannot be read is reported with its status, and nothing runs.
    if (status != UserCommandFile::Status::Ok) {
        MsgBox(UserCmd::unreadableMessage(name, UserCommandFile::statusMessage(status)),
               VxMb::IconError);
        return;
    }
    // The confirmation is asked only when the command file requests a dialog.
    if (command.dialog && MsgBox(UserCmd::confirmQuestion(name), VxMb::Question) != VxMb::IdYes)
        return;

    // Each text runs in a new SQL window (which reports its own errors) or directly.
    auto openSqlWindow = [this](const QString &text) {
        TvxWindowRequest r;
        r.owner = this;
        r.args.insert(QStringLiteral("text"), text);
        r.args.insert(QStringLiteral("execute"), true);
        RunReported([&] { TvxWindowFactories::instance().create(QStringLiteral("TfrmSQL"), r); });
    };

    // A command that does not expand per item runs once, with the selection ignored.
    if (!UserCmd::perItem(command.sql)) {
        WaitCursor wait;
        if (command.sqlWindow) {
            openSqlWindow(command.sql);
            return;
        }
        try {
            m_db->ExecStatement(command.sql);
        } catch (const std::exception &e) {
            MsgBox(UserCmd::errorText(messageOf(e), command.sql), VxMb::IconError);
            return;
        }
        MsgBox(UserCmd::executedMessage(), VxMb::IconInformation);
        return;
    }

    // A per-item command with no selection does nothing.
    if (m_list->selectedRows().isEmpty())
        return;
    const ObjectList::ColumnSet &set = ObjectList::columnSet(m_columnSet);
    const TvxListModel *model = m_list->listModel();
    const int columns = model->columnCount();
    // Each row's caption, its other column texts and the set's name columns feed the expansion.
    // Partitions are flagged for it.
    const SelectionRun run = forEachSelectedItem([&](int row, const ObjectOps::Item &object) {
        UserCmd::Item item;
        item.caption = model->text(row, 0);
        for (int column = 1; column < columns; ++column)
            item.subItems << model->text(row, column);
        item.nameColumns = set.nameColumns;
        item.partition =
            object.typeCode == VxType::TablePartition || object.typeCode == VxType::IndexPartition;
        const UserCmd::Expansion expansion = UserCmd::expand(command.sql, item);
        QString error, statement = expansion.text;
        // A failed expansion is reported with the unexpanded command text, since no statement was
        // produced.
        if (!expansion.ok()) {
            error = expansion.error;
            statement = command.sql;
        } else if (command.sqlWindow) {
            openSqlWindow(expansion.text);
            return ItemOutcome::Done;
        } else {
            try {
                m_db->ExecStatement(expansion.text);
                return ItemOutcome::Done;
            } catch (const std::exception &e) {
                error = messageOf(e);
            }
        }
        // With ignoreErrors, the row stays selected and the run goes on. Otherwise the error is
        // shown and the run stops after this row.
        if (command.ignoreErrors)
            return ItemOutcome::Failed;
        MsgBox(UserCmd::errorText(error, statement), VxMb::IconError);
        return ItemOutcome::FailedStop;
    });
    // The three counts come straight from forEachSelectedItem.
    const UserCmd::RunCounts counts{run.done, run.failed, run.notReached};
    // A run in SQL windows shows its results there; only what did not run is told here.
    if (!command.sqlWindow || !UserCmd::runComplete(counts))
        MsgBox(UserCmd::runSummary(counts),
               UserCmd::runComplete(counts) ? VxMb::IconInformation : VxMb::IconWarning);
}

// ---------------------------------------------------------------------------------
// Report output

void TfrmObject::ReportOutput(const QString &definitionName, int reportType)
{
    if (m_list->selectedRows().isEmpty())
        return;
    Settings &s = Settings::instance();
    XlsReportRun run;
    // Table and view reports ask for a folder and write one file per object. Every other type
    // writes one object-list workbook.
    if (reportType == XlsVocab::Table || reportType == XlsVocab::View) {
        QString folder =
            vxGetExistingDirectory(this, QStringLiteral("出力先を選択して下さい。"), s.ExcelDir);
        if (folder.isEmpty())
            return;
        // A trailing slash is appended so that file names can be added directly to the folder.
        if (!folder.endsWith(u'/'))
            folder += u'/';
        QList<XlsReportObject> objects;
        QList<int> rows = m_list->selectedRows();
        std::sort(rows.begin(), rows.end());
        for (int row : rows) {
            const ObjectOps::Item item = itemOf(row);
            objects.append({TypeNameOf(item.typeCode), item.owner, item.name, item.typeCode});
        }
        // The report constructors of the table and view windows write each file.
        VxMainHost *main = VxMainHost::instance();
        TvxEscFilter::instance()->reset();
        run = runObjectReports(
            objects, folder,
            [this, definitionName](const XlsReportObject &o, const QString &file) {
                TvxWindowRequest r;
                r.owner = this;
                r.connection = this;
                r.typeCode = o.typeCode;
                r.objectOwner = o.owner;
                r.objectName = o.name;
                r.args.insert(QStringLiteral("xlsDefinition"), definitionName);
                r.args.insert(QStringLiteral("xlsFile"), file);
                // A type with no window factory throws, which lets runObjectReports record a
                // failure for this object.
                const QString kind = windowKindOf(o.typeCode);
                if (!TvxWindowFactories::instance().hasFactory(kind))
                    throw EXlsError(QStringLiteral("このオブジェクトの定義書は出力できません。"));
                TvxWindowFactories::instance().create(kind, r);
            },
            [main](int done, int total) {
                // Progress is one-based. A false return on Escape stops the reports.
                if (main)
                    main->showProgress(done + 1, total);
                return !EscPressed();
            });
        // The selection is cleared only when the run was not stopped. A stopped run keeps the
        // whole selection.
        if (!run.stopped) {
            m_list->clearSelection();
            updateObjectCount();
            updateObjectMenu();
        }
    } else {
        QString file = vxGetSaveFileName(
            this, QString(), s.ExcelDir + QStringLiteral("objlist.xlsx"), ExcelFileFilter());
        if (file.isEmpty())
            return;
        QList<XlsReportObject> objects;
        // Gathering the list through forEachSelected deselects each object as it is read, so an
        // Escape here leaves the rest still selected.
        forEachSelected([&](int, const ObjectOps::Item &item) {
            objects.append({TypeNameOf(item.typeCode), item.owner, item.name, item.typeCode});
        });
        const bool ok = RunReported([&] {
            const XlsDefinition def = loadXlsDefinition(definitionName);
            WaitCursor wait;
            bool stopped = false;
            // The group rows are read through this browser's connection. When Escape stops the
            // read, no workbook is written and the run is marked stopped.
            const QList<XlsReportGroup> groups = objectListGroups(
                *m_db, objects, [](int, int) { return !EscPressed(); }, &stopped);
            if (stopped) {
                run.stopped = true;
                return;
            }
            writeXlsReport(def, reportDefinitionFolder(), groups, file);
            // A written workbook counts every gathered object as written.
            run.written = int(objects.size());
        });
        // An error reported by RunReported ends the operation without the closing message.
        if (!ok)
            return;
    }
    // A stopped run or any failure turns the closing message into a warning.
    const bool trouble = run.stopped || !run.failures.isEmpty();
    MsgBox(xlsReportClosingMessage(definitionName, run),
           trouble ? VxMb::IconWarning : VxMb::IconInformation);
}
