#pragma once

// Re-creating a table whose change ALTER cannot make. Oracle commits every DDL statement,
// so the order of the script is what keeps the rows: capture the dependants and grants,
// back the rows up, drop, create, restore them with the column mapping, re-create the
// dependants, and only after the run (and a row count that matches) drop the backup.
// The statements before the restore must succeed: a failure there stops the run.
// Plain class: the table window drives it, tests run it against the server.

#include "ddl/ddlrun.h"
#include "ddl/ddlwriters.h"
#include "ddl/tabledef.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QTextStream;
class VxConnection;

// What was captured of a table's dependants before it is dropped.
struct TvxRecreateCapture
{
    QStringList afterScript; // dependants, grants, then the states they were read in
    bool cascade = false;    // DROP ... CASCADE CONSTRAINTS
    QStringList missing;     // dependants whose script could not be written
};

struct TvxRecreatePlan
{
    QStringList script;
    QSet<int> mustSucceed;
    QString table;       // quoted owner.name
    QString backupTable; // quoted owner.name of the backup; empty without one
    // Statement numbers of the steps; -1 when the script has no such step.
    int backupAt = -1, dropAt = -1, createAt = -1, restoreAt = -1, commitAt = -1;
    int afterAt = -1; // the first statement of the after-script
    // The after-script as written to disk before the DROP: the only copy of the
    // dependants once the table is gone. Empty when there was nothing to keep.
    QString scriptFile;

    // The user may edit the script in the preview: the steps are found again by their
    // text, and a step that is gone counts as absent.
    void remap(const QStringList &edited);
};

// What the re-creation asks of whoever drives it (the window, a test): the questions,
// the preview, the copy before and the execution.
struct TvxRecreateHooks
{
    // A yes/no question; false ends the re-creation before anything ran.
    std::function<bool(const QString &question)> confirm;
    // The script before it runs; it may be edited. False: cancelled.
    std::function<bool(QStringList &script)> preview;
    std::function<void()> beforeRun;
    std::function<TvxDDLResult(const QStringList &script, const QSet<int> &mustSucceed)> execute;
    // Lines for the execution log: where the dependants' script was kept before the
    // run, and the failure's message after it.
    std::function<void(const QStringList &lines)> log;
};

struct TvxRecreateOutcome
{
    enum End {
        Refused,   // nothing ran: the table cannot be made again (message says why)
        Cancelled, // nothing ran: a question or the preview ended it
        Failed,    // a step failed: the message names it and where the rows are
        Done,      // every statement ran, the rows are back, the backup is dropped
    };
    End end = Cancelled;
    QString message;
    // Where the rows and the dependants' script are after a failure (either may be empty).
    QString backupTable; // quoted owner.name
    QString scriptFile;
};

class TvxTableRecreate
{
public:
    // Writes one dependent object's script (type code, owner, name); false when it
    // could not.
    using DdlWriter = std::function<bool(int typeCode, const QString &owner, const QString &name,
                                         QTextStream &stream)>;

    TvxTableRecreate(VxConnection &connection, TvxTableModel &model);

    // Dictionary texts.
    static QString referencingKeySql();
    static QString grantSql(bool dba);

    // At most the first 19 bytes of the name (UTF-8), cut back to a character boundary,
    // then "_" and the time as mmddhhnnss.
    static QString backupName(const QString &table, const QDateTime &at);

    // The dependants as the dictionary holds them now (the model's tree must be fresh):
    // indexes and triggers of the tree, foreign keys of other tables that reference
    // this one, the grants on it, and the disabled states of constraints and triggers.
    TvxRecreateCapture capture(const DdlWriter &writer) const;

    // The whole script: backup (when backupName is not empty), DROP, the create lines
    // as given (with their comments), the restore (when restore is set), the
    // after-script.
    TvxRecreatePlan plan(const QStringList &createScript, const TvxRecreateCapture &capture,
                         const QString &backupName, bool restore) const;

    // The restore's columns: every loaded column still in the table, by the name it was
    // read with (source) and its name now (target), both quoted.
    static void restoreColumns(const TvxTableDefinition &snapshot,
                               const TvxTableDefinition &working, QStringList &source,
                               QStringList &target);

    // Writes the after-script into folder as <backup name>.sql, readable by the user only,
    // and notes the file in the plan. Throws when it cannot: nothing may be dropped then.
    static void keepAfterScript(TvxRecreatePlan &plan, const QStringList &afterScript,
                                const QString &folder, const QString &name);

    // After the run: why the re-creation is not complete, naming the failed step, its
    // statement, the server's text, where the rows are (each table named only after its
    // rows were counted) and the file of the dependants' script; empty when every
    // statement ran.
    QString failureMessage(const TvxRecreatePlan &plan, const TvxDDLResult &result) const;
    // One line per table: how many rows it holds now, or that it is not there.
    QString rowsReport(const QString &table, bool backup) const;
    // After a complete run with a restore: empty when the new table holds as many rows
    // as the backup, else the message that keeps the backup.
    QString checkRestoredRows(const TvxRecreatePlan &plan) const;

    struct RunOptions
    {
        QStringList createScript; // the CREATE script of the working copy, or the source page's
        bool fromSource = false;  // the script was typed: the rows are backed up, not restored
        bool backup = true;       // the setting BackupData
        QString refusal;          // why the table cannot be re-created (TvxTableDDL); empty: it can
        TvxDDLOptions ddl;        // how the dependants' scripts are written (owners always)
        QDateTime at;             // the time in the backup's name
        QString workFolder;       // where the dependants' script is kept (the work folder)
    };
    // The whole re-creation: capture, plan, questions, preview, execution, the row
    // check and the backup's drop. The model's tree is read again first.
    TvxRecreateOutcome run(const RunOptions &options, const TvxRecreateHooks &hooks) const;

private:
    VxConnection &m_connection;
    TvxTableModel &m_model;
};
