/*
 * Produces the DDL text of one dictionary object per call: a writer chosen by type code either
 * reads the object into its model (index, constraint, table, view, trigger) or asks ObjectText for
 * generated text, and then writes lines to a QTextStream. The table of writers is built once, on
 * first use. write() looks the type up there, reports Skipped for a type without a writer, and
 * turns any std::exception thrown while reading into Failed with its message. The table writer
 * calls write() again for each of the table's indexes. TvxDDLOptions supplies the owner prefixes
 * and the empty-line rule that all writers share.
 */
#include "ddl/ddlwriters.h"

#include "core/dbconnection.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/constscript.h"
#include "ddl/indexdef.h"
#include "ddl/insertexport.h"
#include "ddl/objtext.h"
#include "ddl/storageclause.h"
#include "ddl/tableddl.h"
#include "ddl/tabledef.h"
#include "ddl/triggerdef.h"
#include "ddl/viewdef.h"

#include <QHash>
#include <QTextStream>

#include <stdexcept>
#include <utility>

namespace {

[[noreturn]] void notFound(const QString &owner, const QString &name)
{
    // The message is turned into std::string with toStdString (UTF-8), and write() decodes it with
    // fromUtf8, so the Japanese text reaches the caller intact.
    throw std::runtime_error(
        (QStringLiteral("定義情報を読み込めませんでした: ") + owner + QLatin1Char('.') + name)
            .toStdString());
}

// textOutput is always set because these writers only produce script text, never statements for a
// window.
StorageContext storageContext(int typeCode, const VxConnection &c, const TvxDDLOptions &o)
{
    StorageContext ctx;
    ctx.objectType = typeCode;
    ctx.serverVersion = c.serverVersion();
    ctx.lowerCaseNames = o.lowerCaseNames;
    ctx.textOutput = true;
    return ctx;
}

// A script as an editor holds it: line breaks of any kind inside a line split it.
QStringList editorLines(const QStringList &lines)
{
    // Example: {"A\nB", "C"} becomes three lines, A, B and C.
    return EditorLines(lines.join(QLatin1Char('\n')));
}

// ---- Readers: the dictionary into the type's model, as the definition window reads it

bool readIndex(VxConnection &c, const QString &owner, const QString &name, TvxIndexModel &model,
               TvxStorageClause &storage, const TvxDDLOptions &o)
{
    // Server version and DBA flag must be set before load(), because the dictionary query is built
    // from them.
    model.setServer(c.serverVersion(), c.isDba());
    storage.setContext(storageContext(VxType::Index, c, o));
    storage.setObject(owner, name);
    if (!model.load(c, owner, name, storage))
        return false;
    TvxIndexDefinition &w = model.working();
    w.owner = owner;
    w.name = name;
    // Dictionary values can carry padding; trimming keeps it out of the quoted names and prefixes
    // written later.
    w.tableOwner = w.tableOwner.trimmed();
    w.tableName = w.tableName.trimmed();
    // One key part per line, as the window holds them.
    const QString expressions = w.expressions.join(QLatin1Char('\n'));
    // A single expression that holds line feeds becomes several entries; an empty list stays empty
    // instead of becoming one empty entry, which splitting "" would give.
    w.expressions = expressions.isEmpty() ? QStringList() : expressions.split(QLatin1Char('\n'));
    return true;
}

bool readConstraint(VxConnection &c, const QString &owner, const QString &name,
                    TvxConstraintScript &script, TvxStorageClause &storage, const TvxDDLOptions &o)
{
    // A fresh script object replaces whatever the caller passed in, so nothing from an earlier
    // definition carries over.
    script = TvxConstraintScript(c.serverVersion(), c.isDba());
    script.setWriteStatus(true);
    storage.setContext(storageContext(VxType::Constraint, c, o));
    storage.setObject(owner, name);
    if (!script.load(c, owner, name, storage))
        return false;
    TvxConstraintDefinition &d = script.definition();
    d.owner = owner;
    d.name = name;
    d.table = d.table.trimmed();
    static const QStringList kinds{QStringLiteral("C"), QStringLiteral("U"), QStringLiteral("P"),
                                   QStringLiteral("R")};
    // A kind outside C, U, P and R falls back to C.
    if (!kinds.contains(d.kind))
        d.kind = QStringLiteral("C");
    // What a kind does not have is left empty, as the window's page of that kind shows it.
    if (d.kind != QLatin1String("C"))
        d.check.clear();
    // For C, U and P the reference fields are cleared and the function returns early; only C also
    // loses its columns, because U and P keep theirs as key columns.
    if (d.kind != QLatin1String("R")) {
        if (d.kind == QLatin1String("C"))
            d.columns.clear();
        d.refOwner.clear();
        d.refTable.clear();
        d.refConstraint.clear();
        d.refColumns.clear();
        d.cascade = false;
        return true;
    }
    d.refOwner = d.refOwner.trimmed();
    d.refTable = d.refTable.trimmed();
    d.refConstraint = d.refConstraint.trimmed();
    // The mapping grid keeps the rows with a referenced column.
    const QStringList refColumns = std::exchange(d.refColumns, {});
    const QStringList columns = std::exchange(d.columns, {});
    for (int i = 0; i < refColumns.size(); ++i) {
        if (refColumns[i].trimmed().isEmpty())
            continue;
        d.refColumns << refColumns[i].trimmed();
        // value(i) gives an empty text when columns is shorter, so the pairs stay aligned.
        // Example: refColumns {"A", " ", "B"} with columns {"X", "Y"} gives refColumns {A, B} and
        // columns {X, ""}.
        d.columns << columns.value(i).trimmed();
    }
    return true;
}

bool readTable(VxConnection &c, const QString &owner, const QString &name, TvxTableModel &model,
               TvxStorageClause &storage, const TvxDDLOptions &o)
{
    model.setServerVersion(c.serverVersion());
    storage.setContext(storageContext(VxType::Table, c, o));
    storage.setObject(owner, name);
    if (!model.load(c, owner, name, storage))
        return false;
    // The table flags come from the snapshot, which holds what load() read.
    storage.setTableFlags(model.snapshot().temporary, model.snapshot().tableKind);
    TvxTableDefinition &w = model.working();
    w.owner = owner;
    w.name = name;
    for (TvxTableColumn &col : w.columns) {
        col.name = col.name.trimmed();
        col.type = col.type.trimmed();
        col.length = col.length.trimmed();
        col.defaultValue = col.defaultValue.trimmed();
    }
    return true;
}

TvxTriggerDef readTrigger(VxConnection &c, const QString &owner, const QString &name)
{
    TvxTriggerDef d;
    if (!TvxTrigger::load(c, owner, name, d))
        notFound(owner, name);
    d.owner = owner;
    d.name = name;
    d.tableOwner = d.tableOwner.trimmed();
    d.tableName = d.tableName.trimmed();
    d.updateColumns = d.updateColumns.trimmed();
    d.oldName = d.oldName.trimmed();
    d.newName = d.newName.trimmed();
    // Only row triggers keep a WHEN clause; for statement triggers it is emptied.
    d.whenClause = d.rowTrigger ? d.whenClause.trimmed() : QString();
    return d;
}

// ---- Writers: the model and the options into the script

void writeIndex(VxConnection &c, const QString &owner, const QString &name, const TvxDDLOptions &o,
                QTextStream &out)
{
    TvxIndexModel model;
    TvxStorageClause storage;
    // A reader's false becomes a runtime_error through notFound, which write() reports as Failed.
    if (!readIndex(c, owner, name, model, storage, o))
        notFound(owner, name);
    const TvxIndexDefinition &w = model.working();
    TvxIndexDDLOptions ddl;
    ddl.textOutput = true;
    ddl.prefix = o.prefix(w.owner);
    // The table's prefix is computed with the index owner as the reference owner.
    ddl.tablePrefix = o.prefix(w.tableOwner, w.owner);
    QStringList lines;
    TvxIndexDDL(model, storage, ddl).GetCreateScript(lines);
    // Joining and splitting again breaks generated entries that contain line feeds into separate
    // lines before empty lines are filtered.
    TvxDDLWriters::writeLines(out, lines.join(QLatin1Char('\n')).split(QLatin1Char('\n')), o);
}

void writeConstraint(VxConnection &c, const QString &owner, const QString &name,
                     const TvxDDLOptions &o, QTextStream &out)
{
    TvxConstraintScript script;
    TvxStorageClause storage;
    if (!readConstraint(c, owner, name, script, storage, o))
        notFound(owner, name);
    const TvxConstraintDefinition &d = script.definition();
    // Only unique and primary keys get a storage clause, for their index; check and foreign-key
    // constraints pass nullptr.
    const bool key = d.kind == QLatin1String("U") || d.kind == QLatin1String("P");
    QStringList lines;
    script.GetScript(lines, o.prefix(d.owner), o.prefix(d.refOwner, d.owner),
                     key ? &storage : nullptr);
    TvxDDLWriters::writeLines(out, lines, o);
}

void writeTable(VxConnection &c, const QString &owner, const QString &name, const TvxDDLOptions &o,
                QTextStream &out)
{
    TvxTableModel model(c.serverVersion());
    TvxStorageClause storage;
    if (!readTable(c, owner, name, model, storage, o))
        notFound(owner, name);
    TvxTableDDLOptions options;
    options.textOutput = true;
    options.sourceShown = true;
    options.prefix = o.prefix(model.working().owner);
    TvxTableDDL ddl(model, storage, options);
    // c, model and o are captured by reference; ddl and this callback are used only before this
    // function returns.
    ddl.setUsingIndexSource([&c, &model, &o](const TvxTableConstraint &key) {
        return TvxConstraintScript::keyIndexLines(c, model.working().owner, key.name, true,
                                                  o.lowerCaseNames);
    });
    ddl.setNestedTables(TvxTableDDL::readNestedTables(c, model.snapshot()));
    QStringList lines;
    ddl.GetCreateScript(lines);
    TvxDDLWriters::writeLines(out, lines.join(QLatin1Char('\n')).split(QLatin1Char('\n')), o);
    // The INSERT statements for the rows follow the CREATE text in the same stream and use the
    // owner prefix plus the quoted table name.
    if (o.text.Insert) {
        const TvxInsertExport exporter(o.dateFormat, o.timeFormat);
        exporter.exportRows(*c.services(), owner, name, o.prefix(owner) + QuoteName(name), o.text,
                            o.usersFirst, out);
    }
    // Each index goes through write(), which catches its own errors, so a failing index is left
    // out and the table text already written stays.
    if (o.text.Index)
        for (const TvxTableIndex &i : model.snapshot().indexes)
            TvxDDLWriters::write(c, VxType::Index, i.owner, i.name, o, out);
}

void writeView(VxConnection &c, const QString &owner, const QString &name, const TvxDDLOptions &o,
               QTextStream &out)
{
    TvxViewModel model(c.serverVersion());
    if (!model.load(c, owner, name))
        notFound(owner, name);
    TvxViewDefinition &w = model.working();
    w.owner = owner;
    w.name = name;
    TvxViewScriptOptions options;
    options.createForm = true;
    options.columnList = o.text.ViewCol;
    options.force = o.text.ViewForce;
    options.prefix = o.prefix(owner);
    QStringList lines;
    model.GetViewScript(lines, options);
    TvxDDLWriters::writeLines(out, editorLines(lines), o);
}

void writeTrigger(VxConnection &c, const QString &owner, const QString &name,
                  const TvxDDLOptions &o, QTextStream &out)
{
    const TvxTriggerDef d = readTrigger(c, owner, name);
    QStringList lines;
    // Passing d.owner as both arguments gives the same prefix as the one-argument overload.
    TvxTrigger::GetTriggerScript(d, false, o.prefix(d.owner, d.owner),
                                 o.prefix(d.tableOwner, d.owner), lines);
    TvxDDLWriters::writeLines(out, editorLines(lines), o);
}

// Sequences, synonyms and stored source: their one generator.
void writeGenerated(VxConnection &c, int typeCode, const QString &owner, const QString &name,
                    const TvxDDLOptions &o, QTextStream &out)
{
    // The prefix rule and the NullLine setting go to the generator itself; these lines do not pass
    // through writeLines.
    for (const QString &line :
         ObjectText::generatedText(c, typeCode, owner, name, o.prefixRule(), o.text.NullLine))
        out << line << '\n';
}

const QHash<int, TvxDDLWriter> &writers()
{
    // The static local is initialized only once, on the first call, and is shared by writerOf and
    // hasWriter.
    static const QHash<int, TvxDDLWriter> table = [] {
        QHash<int, TvxDDLWriter> t{
            {VxType::Table, writeTable},           {VxType::Index, writeIndex},
            {VxType::Constraint, writeConstraint}, {VxType::View, writeView},
            {VxType::Trigger, writeTrigger},
        };
        // A generated type is registered only when ObjectText has a generator for it; otherwise
        // hasWriter() is false and write() returns Skipped.
        for (int type : {int(VxType::Sequence), int(VxType::Synonym), int(VxType::Procedure),
                         int(VxType::Function), int(VxType::Package), int(VxType::PackageBody),
                         int(VxType::Type), int(VxType::TypeBody), int(VxType::JavaSource)})
            if (ObjectText::hasGenerator(type))
                t.insert(type, [type](VxConnection &c, const QString &owner, const QString &name,
                                      const TvxDDLOptions &o, QTextStream &out) {
                    writeGenerated(c, type, owner, name, o, out);
                });
        return t;
    }();
    return table;
}

} // namespace

// Only these settings are copied; everything else keeps its default, and callers may change their
// copy.
TvxDDLOptions TvxDDLOptions::fromSettings(const Settings &s, const VxConnection &connection)
{
    TvxDDLOptions o;
    o.text = s.TextOut;
    o.userName = connection.userName();
    o.lowerCaseNames = s.UserLowerName;
    o.dateFormat = s.DateFormat;
    o.timeFormat = s.TimeFormat;
    o.usersFirst = s.UserFirst;
    return o;
}

ObjectText::PrefixRule TvxDDLOptions::prefixRule() const
{
    ObjectText::PrefixRule rule;
    rule.textOutput = true;
    // The Schema setting and the connected user name together decide which owners get a prefix.
    rule.schema = text.Schema;
    rule.userName = userName;
    rule.lowerCaseNames = lowerCaseNames;
    return rule;
}

QString TvxDDLOptions::prefix(const QString &owner, const QString &referenceOwner) const
{
    return prefixRule().prefix(owner, referenceOwner);
}

namespace TvxDDLWriters {

TvxDDLWriter writerOf(int typeCode)
{
    // QHash::value returns a default-constructed, empty function for a missing code, which write()
    // tests.
    return writers().value(typeCode);
}

bool hasWriter(int typeCode)
{
    return writers().contains(typeCode);
}

Result write(VxConnection &connection, int typeCode, const QString &owner, const QString &name,
             const TvxDDLOptions &options, QTextStream &out, QString *error)
{
    const TvxDDLWriter writer = writerOf(typeCode);
    // Returned before anything is written to the stream.
    if (!writer)
        return Result::Skipped;
    try {
        writer(connection, owner, name, options, out);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return Result::Failed;
    }
    return Result::Written;
}

void writeLines(QTextStream &out, QStringList lines, const TvxDDLOptions &options)
{
    // lines is taken by value so RemoveEmptyLines edits this copy and not the caller's list.
    RemoveEmptyLines(lines, options.text.NullLine);
    for (const QString &line : std::as_const(lines))
        out << line << '\n';
}

} // namespace TvxDDLWriters
