/*
 * Re-creates a table by dropping it and running a new CREATE script, keeping its rows and
 * dependants where it can. run refreshes the model and captures the scripts of the table's
 * indexes, triggers, grants and the foreign keys of other tables pointing to it. It then names a
 * backup, builds a plan of numbered steps, lets the hooks confirm and edit it, saves the
 * dependants' script to disk and executes through hooks.execute. The step indices let
 * failureMessage name the failing step, and remap keeps them valid when the preview edits the
 * script.
 */
#include "objects/tablerecreate.h"

#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/objtext.h"
#include "oracle/ociintf.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

#include <stdexcept>

namespace {

QString qualified(const QString &owner, const QString &name)
{
    return QuoteName(owner) + u'.' + QuoteName(name);
}

// The statement of a script as the run numbers them.
int statementNumber(const QStringList &script, const QStringList &statement)
{
    // Returns the index of the first statement equal to the given one, or -1 when the edited
    // script no longer holds it.
    const QList<QStringList> all = TvxDDLRun::statementsOf(script);
    for (int i = 0; i < all.size(); ++i)
        if (all[i] == statement)
            return i;
    return -1;
}

} // namespace

TvxTableRecreate::TvxTableRecreate(VxConnection &connection, TvxTableModel &model)
    : m_connection(connection), m_model(model)
{
}

QString TvxTableRecreate::referencingKeySql()
{
    // Lists the constraints of any table that reference a key of :OWNER.:NAME, with the
    // referencing owner, constraint name, table and status.
    return QStringLiteral(
        "SELECT A.OWNER, A.CONSTRAINT_NAME, A.TABLE_NAME, A.STATUS FROM ALL_CONSTRAINTS A, "
        "ALL_CONSTRAINTS B WHERE A.R_OWNER = B.OWNER AND A.R_CONSTRAINT_NAME = B.CONSTRAINT_NAME "
        "AND B.OWNER = :OWNER AND B.TABLE_NAME = :NAME");
}

QString TvxTableRecreate::backupName(const QString &table, const QDateTime &at)
{
    // Whole characters only, as many as fit into 19 bytes of UTF-8.
    QString head;
    int bytes = 0;
    for (qsizetype i = 0; i < table.size();) {
        // A surrogate pair is measured as one character, so it is never split.
        const qsizetype len = table.at(i).isHighSurrogate() && i + 1 < table.size() ? 2 : 1;
        const int size = int(table.mid(i, len).toUtf8().size());
        if (bytes + size > 19)
            break;
        head += table.mid(i, len);
        bytes += size;
        i += len;
    }
    // Example: EMPLOYEES_HISTORY_ARCHIVE keeps its first 19 bytes, EMPLOYEES_HISTORY_A, then _ and
    // a ten-digit MMddhhmmss stamp, for 30 bytes in all.
    return head + u'_' + at.toString(QStringLiteral("MMddhhmmss"));
}

TvxRecreateCapture TvxTableRecreate::capture(const DdlWriter &writer) const
{
    TvxRecreateCapture c;
    const TvxTableDefinition &d = m_model.snapshot();
    QString text;
    QTextStream stream(&text);
    // take records owner.name as missing when the writer fails or adds no text. Each call ends
    // with the stream flushed, so the size taken before a write counts only that write's text.
    auto take = [&](int type, const QString &owner, const QString &name) {
        const qsizetype before = text.size();
        stream.flush();
        if (!writer(type, owner, name, stream) || (stream.flush(), text.size() == before))
            c.missing << qualified(owner, name);
    };
    for (const TvxTableIndex &i : d.indexes)
        take(VxType::Index, i.owner, i.name);
    for (const TvxTableTrigger &t : d.triggers)
        take(VxType::Trigger, t.owner, t.name);
    // Keys of other tables that point here go with the drop; the table's own keys to
    // itself are part of its CREATE script.
    QStringList disabled;
    bool referenced = false;
    for (const QStringList &r :
         m_connection.queryRows(referencingKeySql(), {{QStringLiteral("OWNER"), d.owner},
                                                      {QStringLiteral("NAME"), d.name}})) {
        // A key from the table to itself is skipped, and any other referencing key is captured and
        // makes the drop cascade.
        if (r.value(0) == d.owner && r.value(2) == d.name)
            continue;
        referenced = true;
        take(VxType::Constraint, r.value(0), r.value(1));
        if (r.value(3) == QLatin1String("DISABLED"))
            disabled << QStringLiteral("ALTER TABLE ") + qualified(r.value(0), r.value(2)) +
                            QStringLiteral(" DISABLE CONSTRAINT ") + QuoteName(r.value(1))
                     << QStringLiteral("/");
    }
    stream.flush();
    c.afterScript = text.split(u'\n');
    // Trailing blank lines are trimmed before the grants and DISABLE statements are appended.
    while (!c.afterScript.isEmpty() && c.afterScript.last().trimmed().isEmpty())
        c.afterScript.removeLast();
    c.afterScript << ObjectText::grantScript(m_connection, d.owner, d.name, 0);
    // The scripts carry no state: what was disabled when read is disabled again.
    for (const TvxTableConstraint &k : d.constraints)
        if (k.status == QLatin1String("DISABLED"))
            c.afterScript << QStringLiteral("ALTER TABLE ") + qualified(d.owner, d.name) +
                                 QStringLiteral(" DISABLE CONSTRAINT ") + QuoteName(k.name)
                          << QStringLiteral("/");
    c.afterScript << disabled;
    for (const TvxTableTrigger &t : d.triggers)
        if (t.status == QLatin1String("DISABLED"))
            c.afterScript << QStringLiteral("ALTER TRIGGER ") + qualified(t.owner, t.name) +
                                 QStringLiteral(" DISABLE")
                          << QStringLiteral("/");
    // CASCADE CONSTRAINTS is used when there is an index, a trigger or a foreign key from another
    // table.
    c.cascade = !d.indexes.isEmpty() || !d.triggers.isEmpty() || referenced;
    return c;
}

void TvxTableRecreate::restoreColumns(const TvxTableDefinition &snapshot,
                                      const TvxTableDefinition &working, QStringList &source,
                                      QStringList &target)
{
    for (const TvxTableColumn &w : working.columns) {
        // A working column with tag n came from snapshot column n-1, and tags of 0 or below,
        // out-of-range tags and blank names are skipped. Example: tag 2 named NEW_B over snapshot
        // column OLD_B gives source OLD_B and target NEW_B.
        if (w.tag <= 0 || w.tag > snapshot.columns.size() || w.name.trimmed().isEmpty())
            continue;
        source << QuoteName(snapshot.columns[w.tag - 1].name);
        target << QuoteName(w.name);
    }
}

TvxRecreatePlan TvxTableRecreate::plan(const QStringList &createScript,
                                       const TvxRecreateCapture &capture, const QString &backupName,
                                       bool restore) const
{
    const TvxTableDefinition &d = m_model.snapshot();
    TvxRecreatePlan p;
    p.table = qualified(d.owner, d.name);
    QStringList &s = p.script;
    const QString slash = QStringLiteral("/");
    if (!backupName.isEmpty()) {
        p.backupTable = qualified(d.owner, backupName);
        // Each step's index is the statement count before that step is appended, so backupAt is 0
        // when present and dropAt comes next.
        p.backupAt = TvxDDLRun::statementCount(s);
        s << QStringLiteral("CREATE TABLE ") + p.backupTable
          << QStringLiteral("  AS SELECT * FROM ") + p.table << slash;
    }
    p.dropAt = TvxDDLRun::statementCount(s);
    s << QStringLiteral("DROP TABLE ") + p.table +
             (capture.cascade ? QStringLiteral(" CASCADE CONSTRAINTS") : QString())
      << slash;
    p.createAt = TvxDDLRun::statementCount(s);
    s << createScript;
    // A create script without a trailing / gets one, so its last statement stays apart from what
    // follows.
    if (!s.isEmpty() && s.last() != slash)
        s << slash;
    QStringList source, target;
    restoreColumns(d, m_model.working(), source, target);
    // Rows are copied back only when restore is asked for, a backup table exists and at least one
    // column carries over, with COMMIT as its own step.
    if (restore && !p.backupTable.isEmpty() && !source.isEmpty()) {
        p.restoreAt = TvxDDLRun::statementCount(s);
        s << QStringLiteral("INSERT INTO ") + p.table
          << QStringLiteral("  (") + target.join(QStringLiteral(", ")) + u')'
          << QStringLiteral("  SELECT ") + source.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM ") + p.backupTable
          << slash;
        p.commitAt = TvxDDLRun::statementCount(s);
        s << QStringLiteral("COMMIT") << slash;
    }
    p.afterAt = TvxDDLRun::statementCount(s);
    s << capture.afterScript;
    // Every step except the after script goes into mustSucceed, and steps not in the plan stay
    // negative and are left out.
    for (int at : {p.backupAt, p.dropAt, p.createAt, p.restoreAt, p.commitAt})
        if (at >= 0)
            p.mustSucceed.insert(at);
    return p;
}

void TvxRecreatePlan::remap(const QStringList &edited)
{
    // Each step's old statement text is looked up in the edited script, and a step whose statement
    // was changed or removed becomes -1 and leaves mustSucceed.
    const QList<QStringList> before = TvxDDLRun::statementsOf(script);
    auto find = [&](int &at) {
        if (at >= 0)
            at = statementNumber(edited, before.value(at));
    };
    for (int *at : {&backupAt, &dropAt, &createAt, &restoreAt, &commitAt, &afterAt})
        find(*at);
    mustSucceed.clear();
    for (int at : {backupAt, dropAt, createAt, restoreAt, commitAt})
        if (at >= 0)
            mustSucceed.insert(at);
    script = edited;
}

void TvxTableRecreate::keepAfterScript(TvxRecreatePlan &p, const QStringList &afterScript,
                                       const QString &folder, const QString &name)
{
    // An empty after script writes no file and leaves scriptFile empty.
    if (afterScript.isEmpty())
        return;
    // The file is readable by its owner only: the work folder may be a shared one.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".sql"));
    // QSaveFile replaces the target only on commit. Any failed step throws, which run turns into a
    // refusal before anything is dropped.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write((afterScript.join(u'\n') + u'\n').toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(
            QStringLiteral("依存オブジェクト・権限のスクリプトを %1 に保存できないため、テーブルを"
                           "再作成できません。")
                .arg(QDir::toNativeSeparators(path))
                .toStdString());
    p.scriptFile = QDir::toNativeSeparators(path);
}

QString TvxTableRecreate::rowsReport(const QString &table, bool backup) const
{
    const QString what = backup ? QStringLiteral("バックアップテーブル ") + table
                                : QStringLiteral("テーブル ") + table;
    QString count;
    try {
        // Rows are counted now. Error 942 is reported as the table being absent, and other OCI
        // errors are reported with their message.
        count = m_connection.queryRows(QStringLiteral("SELECT COUNT(*) FROM ") + table, {})
                    .value(0)
                    .value(0);
    } catch (const EOCINativeError &e) {
        if (e.errorCode() == 942)
            return what + QStringLiteral(" はありません。");
        return what + QStringLiteral(" の行数を確認できません。") + e.message().trimmed();
    } catch (const EOCIErrorBase &e) {
        return what + QStringLiteral(" の行数を確認できません。") + e.message().trimmed();
    }
    if (count == QLatin1String("0"))
        return what + QStringLiteral(" は空です (0 行)。");
    return QStringLiteral("データは") + what +
           QStringLiteral(" に残っています (%1 行)。").arg(count);
}

QString TvxTableRecreate::failureMessage(const TvxRecreatePlan &p, const TvxDDLResult &r) const
{
    if (r.ok())
        return QString();
    // The step comes from the stop point when the run stopped and otherwise from the first failed
    // statement; -1 for both reads as an interrupted run.
    const int at = r.stoppedAt >= 0 ? r.stoppedAt : r.firstFailed;
    QString step;
    // Statements after createAt and before afterAt that are neither restore nor commit belong to
    // the create script's tail and count as comment setting.
    if (at < 0)
        step = QStringLiteral("実行の中断");
    else if (at == p.backupAt)
        step = QStringLiteral("データの退避");
    else if (at == p.dropAt)
        step = QStringLiteral("テーブルの削除");
    else if (at == p.restoreAt || at == p.commitAt)
        step = QStringLiteral("データの復元");
    else if (at == p.createAt)
        step = QStringLiteral("テーブルの作成");
    else if (at > p.createAt && (p.afterAt < 0 || at < p.afterAt))
        step = QStringLiteral("コメントの設定");
    else
        step = QStringLiteral("依存オブジェクト・権限の再作成");
    // Where the rows are is told by counting them now, never by the step alone: a run
    // that failed before its backup may have found the table gone already.
    QStringList where{rowsReport(p.table, false)};
    // Without a backup, the no-backup note is added only once the table may be gone: interrupted,
    // past the drop, or aborted.
    if (!p.backupTable.isEmpty())
        where << rowsReport(p.backupTable, true);
    else if (at < 0 || at > p.dropAt || r.state == TvxDDLResult::Aborted)
        where << QStringLiteral("バックアップはありません。");
    const bool dropped = at < 0 || at > p.dropAt || r.state == TvxDDLResult::Aborted;
    // The saved script path is offered only under that same condition, when the drop may have run.
    if (dropped && !p.scriptFile.isEmpty())
        where << QStringLiteral("索引・トリガー・他のテーブルの外部キー・権限のスクリプトは %1 "
                                "に保存しています。")
                     .arg(p.scriptFile);
    QString text = QStringLiteral("テーブルの再作成は「%1」で失敗しました。").arg(step);
    if (at >= 0) {
        // The failing statement is the run's own text when it stopped there, and otherwise the
        // plan's statement at that index.
        const QString statement = at == r.stoppedAt
                                      ? r.stoppedStatement
                                      : TvxDDLRun::statementsOf(p.script).value(at).join(u'\n');
        const QString error = at == r.stoppedAt ? r.stoppedError : r.firstError;
        text += QStringLiteral("\r\n\r\n") + statement + QStringLiteral("\r\n") + error.trimmed();
    }
    return text + QStringLiteral("\r\n\r\n") + where.join(QStringLiteral("\r\n"));
}

TvxRecreateOutcome TvxTableRecreate::run(const RunOptions &o, const TvxRecreateHooks &hooks) const
{
    TvxRecreateOutcome out;
    // A refusal from the caller ends the run before anything is read.
    if (!o.refusal.isEmpty()) {
        out.end = TvxRecreateOutcome::Refused;
        out.message = o.refusal;
        return out;
    }
    const bool temporary = m_model.snapshot().temporary;
    // A temporary table is never backed up.
    const bool backup = o.backup && !temporary;
    // The tree as the dictionary holds it now, then every dependant's script before
    // anything is dropped. The captured scripts run from this session: they name every
    // owner.
    m_model.loadTree(m_connection);
    TvxDDLOptions ddl = o.ddl;
    // Schema is changed on a copy, so o.ddl stays as passed.
    ddl.text.Schema = 0;
    const TvxRecreateCapture captured = capture(
        [this, &ddl](int type, const QString &owner, const QString &name, QTextStream &stream) {
            return TvxDDLWriters::write(m_connection, type, owner, name, ddl, stream) ==
                   TvxDDLWriters::Result::Written;
        });
    if (!captured.missing.isEmpty()) {
        // Dropping the table would lose what cannot be written back.
        out.end = TvxRecreateOutcome::Refused;
        out.message =
            QStringLiteral("次の依存オブジェクトのスクリプトを作成できないため、テーブルを"
                           "再作成できません。\r\n") +
            captured.missing.join(QStringLiteral("\r\n"));
        return out;
    }
    // Named after the backup even without one: the dependants' script takes the name too.
    // A retry within the same second, or a backup an earlier failure left, already holds
    // the name: the next free second is taken rather than failing at the backup.
    QDateTime at = o.at.isValid() ? o.at : QDateTime::currentDateTime();
    QString stamped = backupName(m_model.working().name, at);
    // Up to 600 following seconds are tried. Example: if TAB_0101120000 exists, TAB_0101120001 is
    // tried next.
    for (int tries = 0;
         tries < 600 && !m_connection
                             .queryRows(QStringLiteral("SELECT 1 FROM ALL_OBJECTS WHERE "
                                                       "OWNER = :OWNER AND OBJECT_NAME = "
                                                       ":NAME"),
                                        {{QStringLiteral("OWNER"), m_model.snapshot().owner},
                                         {QStringLiteral("NAME"), stamped}})
                             .isEmpty();
         ++tries) {
        at = at.addSecs(1);
        stamped = backupName(m_model.working().name, at);
    }
    const QString backupTable = backup ? stamped : QString();
    // Rows are restored only when backing up and not coming from edited source, so a source edit
    // leaves the new table empty with the rows in the backup.
    TvxRecreatePlan p = plan(o.createScript, captured, backupTable, backup && !o.fromSource);
    auto ask = [&hooks](const QString &question) {
        // With no confirm hook, every question counts as yes.
        return !hooks.confirm || hooks.confirm(question);
    };
    // A "no" to either question returns out with nothing run.
    if (!backup && !temporary &&
        !ask(QStringLiteral("テーブルを再作成する為、既存のデータは全て失われます。\r\n"
                            "処理を続行しますか？")))
        return out;
    if (backup && o.fromSource &&
        !ask(QStringLiteral("ソース修正時には、既存のデータは別テーブルに退避され、再作成後の"
                            "テーブルは空になります。\r\n処理を続行しますか？")))
        return out;
    QStringList script = p.script;
    // The preview may edit the script or cancel it, and an edited script is remapped so the step
    // indices follow it.
    if (hooks.preview && !hooks.preview(script))
        return out;
    if (script != p.script)
        p.remap(script);
    // Before anything is dropped the dependants' script goes to disk: the preview's
    // edits included, it is all that is left of them if the run fails after the drop.
    {
        const QList<QStringList> statements = TvxDDLRun::statementsOf(p.script);
        QStringList after;
        // Statements from afterAt on are rejoined with a / after each, and nothing is saved when
        // afterAt is -1.
        for (int i = std::max(p.afterAt, 0); p.afterAt >= 0 && i < statements.size(); ++i)
            after << statements[i] << QStringLiteral("/");
        try {
            keepAfterScript(p, after, o.workFolder.isEmpty() ? QDir::tempPath() : o.workFolder,
                            stamped);
        } catch (const std::runtime_error &e) {
            out.end = TvxRecreateOutcome::Refused;
            out.message = QString::fromStdString(e.what());
            return out;
        }
    }
    if (!p.scriptFile.isEmpty() && hooks.log)
        hooks.log({QStringLiteral("依存オブジェクト・権限のスクリプト: ") + p.scriptFile});
    if (hooks.beforeRun)
        hooks.beforeRun();
    // A run that reports no failure still fails when the restored row count differs from the
    // backup's.
    const TvxDDLResult result = hooks.execute(p.script, p.mustSucceed);
    out.message = failureMessage(p, result);
    if (out.message.isEmpty())
        out.message = checkRestoredRows(p);
    if (!out.message.isEmpty()) {
        out.end = TvxRecreateOutcome::Failed;
        out.backupTable = p.backupTable;
        out.scriptFile = p.scriptFile;
        if (hooks.log)
            hooks.log(out.message.split(QStringLiteral("\r\n")));
        return out;
    }
    // The backup is dropped only after a restore whose counts matched, and a backup made for a
    // source edit is kept.
    if (p.restoreAt >= 0)
        m_connection.services()->ExecStatement(QStringLiteral("DROP TABLE ") + p.backupTable);
    // Every dependant is back: the kept copy has done its job.
    if (!p.scriptFile.isEmpty())
        QFile::remove(QDir::fromNativeSeparators(p.scriptFile));
    out.end = TvxRecreateOutcome::Done;
    return out;
}

QString TvxTableRecreate::checkRestoredRows(const TvxRecreatePlan &p) const
{
    // Without a restore step or a backup table there is nothing to compare.
    if (p.restoreAt < 0 || p.backupTable.isEmpty())
        return QString();
    const QString kept =
        m_connection.queryRows(QStringLiteral("SELECT COUNT(*) FROM ") + p.backupTable, {})
            .value(0)
            .value(0);
    const QString restored =
        m_connection.queryRows(QStringLiteral("SELECT COUNT(*) FROM ") + p.table, {})
            .value(0)
            .value(0);
    // The counts are compared as returned text, and a mismatch keeps the backup and makes run
    // report a failure.
    if (kept == restored)
        return QString();
    return QStringLiteral("復元した行数 (%1) がバックアップの行数 (%2) と一致しません。"
                          "バックアップテーブル %3 は削除していません。")
        .arg(restored, kept, p.backupTable);
}
