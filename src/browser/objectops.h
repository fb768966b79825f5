// The statements the browser sends for the objects selected in its list, and the
// multi-pass delete run, without any window: the browser feeds them its list items.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ObjectOps {

// One list item as the operations see it.
struct Item
{
    int typeCode = 0;
    QString owner;
    QString name;  // caption; "table.partition" for partition items
    QString table; // constraints: the table they belong to
};

// The statement options of the delete dialog.
struct DropOptions
{
    bool cascadeConstraints = false;
    bool includingTables = false;
    bool force = false;
};

// The DROP statement of an item; empty for a type that is not dropped here.
// `foreignLink` is set for a database link of another user, which cannot be dropped.
QString dropStatement(const Item &item, const DropOptions &options, const QString &connectedUser,
                      bool *foreignLink = nullptr);
// A server message meaning the object is already gone (dropped with another one).
bool isGoneError(const QString &message);

// The statement that recompiles an item; empty for a type that is not recompiled.
QString compileStatement(const Item &item, int serverVersion);
inline const char *statusQuery()
{
    return "SELECT STATUS FROM ALL_OBJECTS WHERE OWNER = :OWNER AND OBJECT_NAME = :NAME AND "
           "OBJECT_TYPE = :TYPE";
}

// Constraint enabling and disabling; empty for an item that is no constraint.
QString constraintStatement(const Item &item, bool enable, bool novalidate, bool cascade);
inline const char *constraintStatusQuery()
{
    return "SELECT STATUS FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND TABLE_NAME = :TNAME AND "
           "CONSTRAINT_NAME = :CNAME";
}

// The choices of the statistics dialog.
enum class AnalyzeChoice { Compute, Estimate, Delete, Validate, ListChained, ValidateRef };
struct AnalyzeOptions
{
    AnalyzeChoice choice = AnalyzeChoice::Compute;
    QString sampleSize; // estimate: empty for the server's default sample
    bool percent = false;
    bool cascade = false; // validate structure of tables and clusters
};
// The sample size the percent unit allows: above 100 becomes "100".
QString clampPercent(const QString &sampleSize);
// The ANALYZE statement of an item; empty for types that are not analysed.
QString analyzeStatement(const Item &item, const AnalyzeOptions &options);

// ---- The delete run ----------------------------------------------------------------

// What the run needs of its surroundings. `exec` throws std::exception with the
// server's text; `removed` is told each item that left the list (by its index in the
// run's input); `stop` is asked before each item (Escape); `report` shows an error that
// ends the run; `progress` gets the position within the pass and the pass's size.
struct DeleteHooks
{
    std::function<void(const QString &statement)> exec;
    std::function<void(int index)> removed;
    std::function<bool()> stop;
    std::function<void(const QString &message)> report;
    std::function<void(int position, int total)> progress;
};

struct DeleteResult
{
    int dropped = 0;      // items that left the list
    QList<int> remaining; // indexes of the items still listed (and selected)
    QStringList errors;   // last error text of each remaining item that failed
    bool stopped = false; // ended by an error shown, Escape or a foreign link
    bool foreignLink = false;
};

// Drops the items in passes: an item failing with an error other than "gone" stays
// and is tried again in the next pass as long as a pass removes anything. With a
// single item left, or `ignoreErrors` off, the error is reported and the run ends.
DeleteResult runDelete(const QList<Item> &items, const DropOptions &options,
                       const QString &connectedUser, bool ignoreErrors, const DeleteHooks &hooks);

// The closing message of a delete run: the plain confirmation when everything went,
// else the counts of dropped and remaining objects.
QString deleteSummary(const DeleteResult &result);

} // namespace ObjectOps
