/*
 * Builds the SQL text that the browser sends for the items selected in its list: DROP, recompile,
 * constraint enable or disable, and ANALYZE. Each builder is a pure function of an Item and the
 * dialog's options, and returns an empty string for types it does not handle. Object names are
 * quoted through QuoteName, and partition captions are split at their first dot into table and
 * partition. runDelete runs dropStatement over a selection in repeated passes, using the caller's
 * hooks to execute, report, stop and show progress, and it counts the messages that isGoneError
 * matches as success. deleteSummary turns the result of a run into its closing message.
 */
#include "browser/objectops.h"

#include "core/typecatalog.h"
#include "core/vxtext.h"

#include <QHash>

#include <exception>

namespace ObjectOps {

namespace {

// Owner and name are quoted separately around the dot, so SCOTT and EMP become two quoted parts
// rather than one quoted string that contains a dot.
QString qualified(const QString &owner, const QString &name)
{
    return QuoteName(owner) + QLatin1Char('.') + QuoteName(name);
}

// Partition items are captioned "table.partition".
void splitPartition(const QString &caption, QString &parent, QString &partition)
{
    // Only the first dot splits. "T.P1" gives "T" and "P1", "A.B.C" gives "A" and "B.C", and a
    // caption with no dot stays whole as the parent with an empty partition.
    const int dot = caption.indexOf(QLatin1Char('.'));
    parent = dot < 0 ? caption : caption.left(dot);
    partition = dot < 0 ? QString() : caption.mid(dot + 1);
}

} // namespace

QString dropStatement(const Item &item, const DropOptions &options, const QString &connectedUser,
                      bool *foreignLink)
{
    // The flag is cleared first, so a caller that reuses it sees true only when this call met a
    // foreign link.
    if (foreignLink)
        *foreignLink = false;
    const QString on = qualified(item.owner, item.name);
    // PUBLIC synonyms and links take the PUBLIC form of the statement with the bare name, without
    // an owner prefix.
    const bool isPublic = item.owner == QLatin1String("PUBLIC");
    switch (item.typeCode) {
    case VxType::Table:
        return QStringLiteral("DROP TABLE ") + on +
               (options.cascadeConstraints ? QStringLiteral(" CASCADE CONSTRAINTS") : QString());
    case VxType::Index:
        return QStringLiteral("DROP INDEX ") + on;
    case VxType::View:
        return QStringLiteral("DROP VIEW ") + on;
    case VxType::JavaSource:
        return QStringLiteral("DROP JAVA SOURCE ") + on;
    case VxType::JavaClass:
        return QStringLiteral("DROP JAVA CLASS ") + on;
    case VxType::JavaResource:
        return QStringLiteral("DROP JAVA RESOURCE ") + on;
    case VxType::Procedure:
        return QStringLiteral("DROP PROCEDURE ") + on;
    case VxType::Function:
        return QStringLiteral("DROP FUNCTION ") + on;
    case VxType::Package:
        return QStringLiteral("DROP PACKAGE ") + on;
    case VxType::PackageBody:
        return QStringLiteral("DROP PACKAGE BODY ") + on;
    case VxType::Type:
        return QStringLiteral("DROP TYPE ") + on +
               (options.force ? QStringLiteral(" FORCE") : QString());
    case VxType::TypeBody:
        return QStringLiteral("DROP TYPE BODY ") + on;
    case VxType::Trigger:
        return QStringLiteral("DROP TRIGGER ") + on;
    case VxType::Sequence:
        return QStringLiteral("DROP SEQUENCE ") + on;
    case VxType::Cluster: {
        QString s = QStringLiteral("DROP CLUSTER ") + on;
        // CASCADE CONSTRAINTS only belongs to INCLUDING TABLES.
        if (options.includingTables) {
            s += QStringLiteral(" INCLUDING TABLES");
            if (options.cascadeConstraints)
                s += QStringLiteral(" CASCADE CONSTRAINTS");
        }
        return s;
    }
    case VxType::Synonym:
        return isPublic ? QStringLiteral("DROP PUBLIC SYNONYM ") + QuoteName(item.name)
                        : QStringLiteral("DROP SYNONYM ") + on;
    case VxType::Snapshot:
        return QStringLiteral("DROP SNAPSHOT ") + on;
    case VxType::SnapshotLog:
        return QStringLiteral("DROP SNAPSHOT LOG ON ") + on;
    case VxType::RefreshGroup:
        // The group's name is a string argument: a literal, never pasted text.
        return QStringLiteral("BEGIN SYS.DBMS_REFRESH.DESTROY(") + QuoteStr(on) +
               QStringLiteral(");COMMIT;END;");
    case VxType::DatabaseLink:
        if (isPublic)
            return QStringLiteral("DROP PUBLIC DATABASE LINK ") + QuoteName(item.name);
        // The statement names no owner, so only a link of the connected user can be dropped.
        // connectedUser is trimmed before the comparison, but item.owner is compared as it stands.
        if (item.owner == connectedUser.trimmed())
            return QStringLiteral("DROP DATABASE LINK ") + QuoteName(item.name);
        // A link of any other owner gives no statement and raises foreignLink, and runDelete ends
        // the whole run on it.
        if (foreignLink)
            *foreignLink = true;
        return QString();
    case VxType::Library:
        return QStringLiteral("DROP LIBRARY ") + on;
    // A constraint is dropped through its table, which comes from Item.table. The constraint name
    // is quoted on its own.
    case VxType::Constraint:
        return QStringLiteral("ALTER TABLE ") + qualified(item.owner, item.table) +
               QStringLiteral(" DROP CONSTRAINT ") + QuoteName(item.name);
    case VxType::Directory:
        return QStringLiteral("DROP DIRECTORY ") + QuoteName(item.name);
    case VxType::TablePartition:
    case VxType::IndexPartition: {
        QString parent, partition;
        splitPartition(item.name, parent, partition);
        return (item.typeCode == VxType::TablePartition ? QStringLiteral("ALTER TABLE ")
                                                        : QStringLiteral("ALTER INDEX ")) +
               qualified(item.owner, parent) + QStringLiteral(" DROP PARTITION ") +
               QuoteName(partition);
    }
    // Unknown codes and types without a drop give an empty string, and runDelete leaves such items
    // in the list.
    default:
        return QString();
    }
}

bool isGoneError(const QString &message)
{
    // This is a substring test, so a code anywhere in the message counts. Any match means the
    // object is treated as already dropped.
    static const char *const gone[] = {"ORA-00942", "ORA-01418", "ORA-04043", "ORA-04080",
                                       "ORA-02289", "ORA-00943", "ORA-01432", "ORA-01434",
                                       "ORA-12003", "ORA-12002", "ORA-02024"};
    for (const char *code : gone)
        if (message.contains(QLatin1String(code)))
            return true;
    return false;
}

QString compileStatement(const Item &item, int serverVersion)
{
    const QString on = qualified(item.owner, item.name);
    switch (item.typeCode) {
    case VxType::View:
        return QStringLiteral("ALTER VIEW ") + on + QStringLiteral(" COMPILE");
    case VxType::JavaSource:
        return QStringLiteral("ALTER JAVA SOURCE ") + on + QStringLiteral(" COMPILE");
    case VxType::JavaClass:
        return QStringLiteral("ALTER JAVA CLASS  ") + on + QStringLiteral(" COMPILE");
    case VxType::Procedure:
        return QStringLiteral("ALTER PROCEDURE ") + on + QStringLiteral(" COMPILE");
    case VxType::Function:
        return QStringLiteral("ALTER FUNCTION ") + on + QStringLiteral(" COMPILE");
    case VxType::Package:
        // The package specification and its body both go through ALTER PACKAGE, and the trailing
        // clause picks which part is compiled.
        return QStringLiteral("ALTER PACKAGE ") + on + QStringLiteral(" COMPILE PACKAGE");
    case VxType::PackageBody:
        return QStringLiteral("ALTER PACKAGE ") + on + QStringLiteral(" COMPILE BODY");
    case VxType::Type:
        return QStringLiteral("ALTER TYPE ") + on + QStringLiteral(" COMPILE SPECIFICATION");
    case VxType::TypeBody:
        return QStringLiteral("ALTER TYPE ") + on + QStringLiteral(" COMPILE BODY");
    case VxType::Trigger:
        // With serverVersion 90200, the ListOptions default, a trigger gets ALTER TRIGGER …
        // COMPILE. At 70200 the result is empty, just as for a type that is never compiled.
        return serverVersion >= 70300
                   ? QStringLiteral("ALTER TRIGGER ") + on + QStringLiteral(" COMPILE")
                   : QString();
    default:
        return QString();
    }
}

QString constraintStatement(const Item &item, bool enable, bool novalidate, bool cascade)
{
    // Every item that is not a constraint gets an empty string.
    if (item.typeCode != VxType::Constraint)
        return QString();
    QString s = QStringLiteral("ALTER TABLE ") + qualified(item.owner, item.table);
    // When enabling, NOVALIDATE goes before CONSTRAINT, as in ALTER TABLE <SCOTT.EMP> ENABLE
    // NOVALIDATE CONSTRAINT <C1>. When disabling, CASCADE follows the name.
    if (enable)
        s += QStringLiteral(" ENABLE") + (novalidate ? QStringLiteral(" NOVALIDATE") : QString()) +
             QStringLiteral(" CONSTRAINT ") + QuoteName(item.name);
    else
        s += QStringLiteral(" DISABLE CONSTRAINT ") + QuoteName(item.name) +
             (cascade ? QStringLiteral(" CASCADE") : QString());
    return s;
}

QString clampPercent(const QString &sampleSize)
{
    bool ok = false;
    const qlonglong value = sampleSize.trimmed().toLongLong(&ok);
    // Only text that parses whole as an integer above 100 changes. "250" and " 150 " give "100".
    // "50", "12.5", "abc" and empty text come back exactly as passed in, untrimmed.
    return ok && value > 100 ? QStringLiteral("100") : sampleSize;
}

QString analyzeStatement(const Item &item, const AnalyzeOptions &options)
{
    const int code = item.typeCode;
    // These flags decide below which clauses an item may take. Table partitions count as tables
    // here, and index partitions do not.
    const bool table = code == VxType::Table || code == VxType::TablePartition;
    const bool cluster = code == VxType::Cluster;
    QString s;
    switch (code) {
    case VxType::Table:
        s = QStringLiteral("ANALYZE TABLE ") + qualified(item.owner, item.name);
        break;
    case VxType::Index:
        s = QStringLiteral("ANALYZE INDEX ") + qualified(item.owner, item.name);
        break;
    case VxType::Cluster:
        s = QStringLiteral("ANALYZE CLUSTER ") + qualified(item.owner, item.name);
        break;
    case VxType::TablePartition:
    case VxType::IndexPartition: {
        QString parent, partition;
        splitPartition(item.name, parent, partition);
        s = (code == VxType::TablePartition ? QStringLiteral("ANALYZE TABLE ")
                                            : QStringLiteral("ANALYZE INDEX ")) +
            qualified(item.owner, parent) + QStringLiteral(" PARTITION (") + QuoteName(partition) +
            QLatin1Char(')');
        break;
    }
    // Other types return empty before any clause is considered.
    default:
        return QString();
    }
    switch (options.choice) {
    case AnalyzeChoice::Compute:
        return s + QStringLiteral(" COMPUTE STATISTICS ");
    case AnalyzeChoice::Estimate: {
        // With percent, "250" becomes SAMPLE 100 PERCENT. With rows, "250" stays as SAMPLE 250
        // ROWS.
        const QString size = options.percent ? clampPercent(options.sampleSize.trimmed())
                                             : options.sampleSize.trimmed();
        // SAMPLE needs its number: without one the server's default sample is taken.
        if (size.isEmpty())
            return s + QStringLiteral(" ESTIMATE STATISTICS ");
        return s + QStringLiteral(" ESTIMATE STATISTICS SAMPLE ") + size +
               (options.percent ? QStringLiteral(" PERCENT") : QStringLiteral(" ROWS"));
    }
    case AnalyzeChoice::Delete:
        return s + QStringLiteral(" DELETE STATISTICS ");
    case AnalyzeChoice::ValidateRef:
        // A bare ANALYZE is no statement: types without the clause are left alone.
        return table ? s + QStringLiteral(" VALIDATE REF UPDATE ") : QString();
    case AnalyzeChoice::Validate:
        // CASCADE is added only for tables, table partitions and clusters. For indexes the option
        // is ignored.
        return s + QStringLiteral(" VALIDATE STRUCTURE ") +
               ((table || cluster) && options.cascade ? QStringLiteral("CASCADE ") : QString());
    case AnalyzeChoice::ListChained:
        return table || cluster ? s + QStringLiteral(" LIST CHAINED ROWS ") : QString();
    }
    // This is reached only when choice holds a value outside the enum.
    return QString();
}

DeleteResult runDelete(const QList<Item> &items, const DropOptions &options,
                       const QString &connectedUser, bool ignoreErrors, const DeleteHooks &hooks)
{
    DeleteResult result;
    // The pending list holds indexes into items, so hooks.removed, result.remaining and lastError
    // all refer to the caller's positions across every pass.
    QList<int> pending;
    for (int i = 0; i < items.size(); ++i)
        pending << i;
    // Only the latest message of each index is kept, and it is removed again once that item is
    // dropped.
    QHash<int, QString> lastError;
    while (!pending.isEmpty()) {
        // The pass size is fixed when the pass starts, so it serves as the progress total even as
        // items fail.
        const int passSize = int(pending.size());
        QList<int> failed;
        int position = 0;
        for (int at = 0; at < pending.size(); ++at) {
            const int index = pending[at];
            // Stop is asked before each item. This item and every item not yet tried stay pending
            // and end up in remaining.
            if (hooks.stop && hooks.stop()) {
                result.stopped = true;
                failed << pending.mid(at);
                break;
            }
            // Positions count from 1 within the pass. For example, a second pass over 3 leftovers
            // reports 1/3, 2/3 and 3/3.
            if (hooks.progress)
                hooks.progress(++position, passSize);
            bool foreign = false;
            const QString sql = dropStatement(items[index], options, connectedUser, &foreign);
            // A foreign link ends the run before anything is executed for it, leaving this item
            // and the ones after it remaining.
            if (foreign) {
                result.stopped = result.foreignLink = true;
                failed << pending.mid(at);
                break;
            }
            if (sql.isEmpty()) { // a type without a drop: it stays
                failed << index;
                continue;
            }
            // gone stays true when exec returns and when it throws a gone error, and both cases
            // count as a drop.
            bool gone = true;
            try {
                hooks.exec(sql);
            } catch (const std::exception &e) {
                const QString message = QString::fromUtf8(e.what());
                if (!isGoneError(message)) {
                    gone = false;
                    lastError.insert(index, message);
                    // Items still selected: the failed ones, this one and those after it.
                    const int selected = int(failed.size() + (pending.size() - at));
                    // Take 5 items with ignoreErrors on, where the third fails and no earlier item
                    // failed. Then selected = 0 + 3 = 3, so the item is kept and the pass goes on.
                    // When selected is 1, the error is reported and the run stops even with
                    // ignoreErrors on.
                    if (selected == 1 || !ignoreErrors) {
                        if (hooks.report)
                            hooks.report(message);
                        result.stopped = true;
                        failed << pending.mid(at);
                        break;
                    }
                    failed << index;
                }
            }
            if (gone) {
                lastError.remove(index);
                ++result.dropped;
                if (hooks.removed)
                    hooks.removed(index);
            }
        }
        // Another pass only while passes make progress.
        const bool progress = failed.size() < passSize;
        pending = failed;
        if (result.stopped || !progress)
            break;
    }
    result.remaining = pending;
    // Errors are listed only for indexes with a recorded message. Items without a drop, and items
    // cut off by stop or a link, add none, so errors can be shorter than remaining.
    for (int index : pending)
        if (lastError.contains(index))
            result.errors << lastError.value(index);
    return result;
}

QString deleteSummary(const DeleteResult &result)
{
    // With nothing remaining, the plain message is returned without counts, even when dropped is
    // 0, as with empty input.
    if (result.remaining.isEmpty())
        return QStringLiteral("オブジェクトが削除されました。");
    // %1 receives the dropped count and %2 the number of items still listed.
    return QStringLiteral("%1 個のオブジェクトを削除しました。\n"
                          "%2 個のオブジェクトは削除できませんでした（一覧に残しています）。")
        .arg(result.dropped)
        .arg(result.remaining.size());
}

} // namespace ObjectOps
