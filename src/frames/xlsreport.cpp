/*
 * Builds definition-driven reports: table and view definitions, or lists of objects grouped by
 * type and owner, become XlsReportGroup header and record maps keyed by XlsVocab entries.
 * writeXlsReport then places those values at the cells an XlsDefinition names. With a template,
 * the form sheet is copied once per group and its body block repeated once per record before the
 * workbook is created; without one, a plain sheet is added per group. runObjectReports writes one
 * file per table or view and collects per-object failures, and xlsReportClosingMessage sums up the
 * run.
 */
#include "frames/xlsreport.h"

#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/usermenu.h"
#include "core/vxabort.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/storageclause.h"
#include "ddl/tabledef.h"
#include "ddl/viewdef.h"
#include "frames/xlsbook.h"
#include "frames/xlstemplate.h"
#include "oracle/ociintf.h"
#include "oracle/ociquery.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace XlsVocab;

// Returns the object's creation and last-specification dates as yyyy-mm-dd texts. TIMESTAMP is
// itself text, so it is parsed with its own format before being reformatted. Owner, name and type
// are bound in that order.
const char *const kXlsObjectDatesSql =
    "SELECT TO_CHAR(CREATED, 'yyyy-mm-dd'), TO_CHAR(TO_DATE(TIMESTAMP, "
    "'yyyy-mm-dd:hh24:mi:ss'), 'yyyy-mm-dd') FROM ALL_OBJECTS WHERE OWNER = :OWNER AND "
    "OBJECT_NAME = :NAME AND OBJECT_TYPE = :TYPE";
const char *const kXlsTableCommentSql =
    "SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :OWNER AND TABLE_NAME = :NAME";

namespace {

// Numbers of the dictionary stay numbers in the workbook; other texts stay texts.
QVariant numberOrText(const QString &text)
{
    // Blank text gives an invalid QVariant, which writeValue skips. A value becomes a double only
    // when it parses and has at most 15 significant digits; otherwise the original, untrimmed text
    // is kept. E.g. " 10 " becomes 10.0, while "UNLIMITED" stays a string.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && VxXls::significantDigits(t) >= 0 && VxXls::significantDigits(t) <= 15)
        return d;
    return text;
}

QVariant textOrNothing(const QString &text)
{
    // Empty text maps to an invalid QVariant, so the cell is left blank rather than given an empty
    // string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The column records shared by the table and view reports.
QList<QHash<int, QVariant>> columnRecords(const QList<TvxTableColumn> &columns,
                                          const QStringList &primaryKey)
{
    QList<QHash<int, QVariant>> records;
    int seq = 0;
    for (const TvxTableColumn &c : columns) {
        QHash<int, QVariant> r;
        r.insert(Seq, ++seq);
        r.insert(Comment, textOrNothing(c.comment));
        r.insert(ColumnName, c.name);
        r.insert(DType, c.type);
        // A length like "10,2" is split at the first comma into Length 10 and Scale 2; without a
        // comma, Scale is blank.
        const qsizetype comma = c.length.indexOf(u',');
        r.insert(Length, numberOrText(comma < 0 ? c.length : c.length.left(comma)));
        r.insert(Scale, numberOrText(comma < 0 ? QString() : c.length.mid(comma + 1)));
        r.insert(NotNull, c.required ? QVariant(QStringLiteral("Y")) : QVariant());
        r.insert(Default, textOrNothing(c.defaultValue.trimmed()));
        // Pk is the column's 1-based position in the primary key, so the second key column gets 2;
        // columns outside the key get nothing.
        const qsizetype key = primaryKey.indexOf(c.name);
        r.insert(Pk, key < 0 ? QVariant() : QVariant(int(key) + 1));
        records.append(r);
    }
    return records;
}

QString uniqueSheetName(const QString &wanted, QSet<QString> &used)
{
    // Names are compared upper-cased, matching Excel's case-blind sheet names. On a clash the
    // suffix "(2)", "(3)" and so on replaces the tail, so the name stays within 31 characters: a
    // 31-character base that clashes once becomes its first 28 characters plus "(2)". The name
    // chosen goes into used, so later calls avoid it.
    const QString base = VxXls::cleanSheetName(wanted.isEmpty() ? QStringLiteral("Sheet") : wanted);
    QString name = base;
    for (int n = 2; used.contains(name.toUpper()); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        name = base.left(VxXls::kMaxSheetName - suffix.size()) + suffix;
    }
    used.insert(name.toUpper());
    return name;
}

void writeValue(VxWorkbook &book, int sheet, int row, int column, const QVariant &v,
                const QString &dateFormat)
{
    // Definition positions are 1-based and callers subtract one, so an item at row or column 0
    // arrives as -1 and is dropped here.
    if (!v.isValid() || row < 0 || column < 0)
        return;
    // Bool and numeric values get typed cells, dates use the given Excel format, and any other
    // type is written as its string form.
    switch (v.typeId()) {
    case QMetaType::Bool:
        book.writeBool(sheet, row, column, v.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        book.writeNumber(sheet, row, column, v.toDouble());
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        book.writeDate(sheet, row, column, v.toDateTime(), dateFormat);
        break;
    default:
        book.writeString(sheet, row, column, v.toString());
        break;
    }
}

} // namespace

void writeXlsReport(const XlsDefinition &def, const QString &definitionFolder,
                    const QList<XlsReportGroup> &groups, const QString &file)
{
    const QString form = XlsDefFiles::templatePath(def.xlsFile, definitionFolder);
    const bool withTemplate = !form.isEmpty() && QFileInfo::exists(form);
    // bodyTop is 1-based and bodyCount is the height of one record's block; both are raised to at
    // least 1. E.g. bodyTop 5 and bodyCount 2 give top 4, and record k starts at 0-based row 4 +
    // 2k.
    const int top = qMax(1, def.bodyTop) - 1;
    const int count = qMax(1, def.bodyCount);
    VxXlsTemplate model;
    QSet<QString> used;
    QList<int> groupSheets; // model sheet index per group (with a template)
    if (withTemplate) {
        model = VxXlsTemplate::read(form);
        // The template's active sheet is the form that each group copies; the names of all other
        // sheets are reserved, so group sheets never clash with them.
        const int formIndex = model.activeSheet;
        const VxXlsSheet formSheet = model.sheets[formIndex];
        for (qsizetype i = 0; i < model.sheets.size(); ++i)
            if (i != formIndex)
                used.insert(model.sheets[i].name.toUpper());
        QList<VxXlsSheet> filled;
        for (const XlsReportGroup &g : groups) {
            VxXlsSheet s = formSheet;
            s.name = uniqueSheetName(g.sheetName.isEmpty() ? formSheet.name : g.sheetName, used);
            // Record k's block is a copy of the form's block; what stood below moves down.
            const int extra = int(g.records.size()) - 1;
            // E.g. three records with count 2 and top 4: four rows are inserted at row 6, then
            // rows 4..5 are copied to rows 6 and 8.
            if (extra > 0) {
                s.insertRows(top + count, extra * count);
                for (int k = 1; k <= extra; ++k)
                    s.copyRows(top, count, top + k * count);
            }
            filled.append(s);
        }
        // The form sheet is replaced in place by the filled sheets, so the sheets before it keep
        // their indices; groupSheets records where each group landed, and the active sheet becomes
        // the first filled one.
        model.sheets.removeAt(formIndex);
        for (qsizetype i = 0; i < filled.size(); ++i) {
            model.sheets.insert(formIndex + i, filled[i]);
            groupSheets.append(int(formIndex + i));
        }
        model.activeSheet = formIndex;
    }
    VxWorkbook::Options options;
    options.source = withTemplate ? &model : nullptr;
    // The model is fully rebuilt before the workbook is constructed, because the workbook
    // re-creates the template from it before anything is written.
    VxWorkbook book(file, options);
    const QString dateFormat = VxXls::excelDateFormat(Settings::instance().DateFormat);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const XlsReportGroup &group = groups[g];
        // Without a template each group gets a new sheet named after the group, or "Sheet1" when
        // it has no name, made unique against earlier groups.
        const int sheet =
            withTemplate
                ? groupSheets[g]
                : book.addSheet(uniqueSheetName(group.sheetName.isEmpty() ? QStringLiteral("Sheet1")
                                                                          : group.sheetName,
                                                used));
        // A new sheet's default width shows a date as "###".
        if (!withTemplate)
            for (const XlsDefItem &item : def.header + def.body)
                if ((item.entry == CDate || item.entry == UDate) && item.column > 0)
                    book.setColumn(sheet, item.column - 1, 12, false);
        // Header items sit at one fixed position on the sheet.
        for (const XlsDefItem &item : def.header)
            writeValue(book, sheet, item.row - 1, item.column - 1, group.header.value(item.entry),
                       dateFormat);
        // Body items move down one block per record: record k's item at definition row r lands at
        // 0-based row top + k*count + r - 1, e.g. top 4, count 2, k 1, r 1 gives row 6.
        for (qsizetype k = 0; k < group.records.size(); ++k)
            for (const XlsDefItem &item : def.body)
                writeValue(book, sheet, top + int(k) * count + item.row - 1, item.column - 1,
                           group.records[k].value(item.entry), dateFormat);
        // The first group's sheet is the one shown when the workbook opens.
        if (g == 0)
            book.setActiveSheet(sheet);
    }
    // Any exception while filling skips save, so the target is never replaced by a partial report.
    book.save();
}

XlsReportGroup tableReportGroup(VxConnection &connection, const QString &owner, const QString &name)
{
    TvxTableModel model(connection.serverVersion());
    TvxStorageClause storage;
    StorageContext ctx;
    ctx.objectType = VxType::Table;
    ctx.serverVersion = connection.serverVersion();
    // storage is given the table context and the object, passed to load with the model, and its
    // values are read afterwards for the header.
    storage.setContext(ctx);
    storage.setObject(owner, name);
    if (!model.load(connection, owner, name, storage))
        throw EXlsError(QStringLiteral("定義情報を読み込めませんでした。(%1.%2)").arg(owner, name));
    const TvxTableDefinition &t = model.snapshot();
    const StorageValues &v = storage.values();
    XlsReportGroup g;
    // Storage attributes take the consecutive keys StorageType to StorageType + 15 in a fixed
    // order, so a definition refers to each by its offset; numeric ones pass through numberOrText,
    // so blanks stay empty and numbers stay numbers.
    g.header = {
        {Schema, owner},
        {Comment, textOrNothing(t.comment)},
        {TableName, name},
        {StorageType, TvxStorageClause::kindText(v.kind)},
        {StorageType + 1, textOrNothing(v.tablespace)},
        {StorageType + 2, v.logging},
        {StorageType + 3, numberOrText(v.pctFree)},
        {StorageType + 4, numberOrText(v.pctUsed)},
        {StorageType + 5, numberOrText(v.iniTrans)},
        {StorageType + 6, numberOrText(v.maxTrans)},
        {StorageType + 7, numberOrText(v.initial)},
        {StorageType + 8, numberOrText(v.next)},
        {StorageType + 9, numberOrText(v.pctIncrease)},
        {StorageType + 10, numberOrText(v.minExtents)},
        {StorageType + 11, numberOrText(v.maxExtents)},
        {StorageType + 12, numberOrText(v.freeLists)},
        {StorageType + 13, numberOrText(v.freeListGroups)},
        {StorageType + 14, textOrNothing(v.bufferPool)},
        {StorageType + 15, v.cache},
        {PartKey, textOrNothing(v.partitionKey)},
    };
    g.records = columnRecords(t.columns, t.primaryKey);
    return g;
}

XlsReportGroup viewReportGroup(VxConnection &connection, const QString &owner, const QString &name)
{
    TvxViewModel model(connection.serverVersion());
    if (!model.load(connection, owner, name))
        throw EXlsError(QStringLiteral("定義情報を読み込めませんでした。(%1.%2)").arg(owner, name));
    TvxViewScriptOptions o;
    o.createForm = true; // as in text output
    o.columnList = Settings::instance().DisplayViewCol;
    o.prefix = owner + u'.';
    QStringList lines;
    // The view's DDL script lines are joined with line feeds into the single Ddl header value.
    model.GetViewScript(lines, o);
    XlsReportGroup g;
    g.header = {{Schema, owner},
                {Comment, textOrNothing(model.snapshot().comment)},
                {ViewName, name},
                {Ddl, lines.join(u'\n')}};
    // Views pass no primary key, so Pk stays empty in every record.
    g.records = columnRecords(model.snapshot().columns, {});
    return g;
}

QList<XlsReportGroup> objectListGroups(VxConnection &connection, QList<XlsReportObject> objects,
                                       const std::function<bool(int, int)> &keepGoing,
                                       bool *stopped)
{
    *stopped = false;
    // Partition entries are dropped before grouping.
    objects.removeIf([](const XlsReportObject &o) {
        return o.typeCode == VxType::TablePartition || o.typeCode == VxType::IndexPartition;
    });
    // Sorting by "type,owner,name" brings each type and owner together, so one pass can open a new
    // group whenever either changes; the stable sort keeps the input order for equal keys.
    auto sortKey = [](const XlsReportObject &o) { return o.type + u',' + o.owner + u',' + o.name; };
    std::stable_sort(objects.begin(), objects.end(),
                     [&](const auto &a, const auto &b) { return sortKey(a) < sortKey(b); });
    DbConnection *db = connection.services();
    QList<XlsReportGroup> groups;
    QString currentType, currentOwner;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Progress is asked before each object with the count done so far; a stop sets *stopped
        // and returns the groups built up to then.
        if (keepGoing && !keepGoing(int(i), int(objects.size()))) {
            *stopped = true;
            return groups;
        }
        const XlsReportObject &o = objects[i];
        if (groups.isEmpty() || o.type != currentType || o.owner != currentOwner) {
            currentType = o.type;
            currentOwner = o.owner;
            XlsReportGroup g;
            // The group's sheet name "type.owner" is later cleaned, cut to 31 characters and made
            // unique by uniqueSheetName in writeXlsReport.
            g.sheetName = o.type + u'.' + o.owner;
            g.header = {{ObjectType, o.type}, {Schema, o.owner}};
            groups.append(g);
        }
        XlsReportGroup &g = groups.back();
        QHash<int, QVariant> r;
        // Seq restarts at 1 in each group.
        r.insert(Seq, int(g.records.size()) + 1);
        r.insert(ObjectName, o.name);
        r.insert(Schema, o.owner);
        auto dates =
            db->OpenQueryParams(QString::fromLatin1(kXlsObjectDatesSql), {o.owner, o.name, o.type});
        if (!dates->Eof()) {
            const QString created = dates->Fields(0)->AsString();
            const QString updated = dates->Fields(1)->AsString();
            const QDate c = QDate::fromString(created, Qt::ISODate);
            const QDate u = QDate::fromString(updated, Qt::ISODate);
            // Dates that parse as ISO dates become date cells, otherwise the raw text is kept. The
            // update date is set only when its text differs from the creation date, so an
            // unchanged object shows a single date.
            r.insert(CDate, c.isValid() ? QVariant(c) : textOrNothing(created));
            if (updated != created)
                r.insert(UDate, u.isValid() ? QVariant(u) : textOrNothing(updated));
        }
        // The date cursor is released before the comment query is opened.
        dates.reset();
        // Only tables, views and snapshots are looked up in the comment view.
        if (o.typeCode == VxType::Table || o.typeCode == VxType::View ||
            o.typeCode == VxType::Snapshot) {
            auto comment =
                db->OpenQueryParams(QString::fromLatin1(kXlsTableCommentSql), {o.owner, o.name});
            if (!comment->Eof())
                r.insert(Comment, textOrNothing(comment->Fields(0)->AsString()));
        }
        g.records.append(r);
    }
    return groups;
}

XlsDefinition loadXlsDefinition(const QString &name)
{
    XlsDefinition def;
    const QString path = QDir(reportDefinitionFolder()).filePath(name + QStringLiteral(".def"));
    // Reads name.def from the report definition folder; any status other than Ok throws with that
    // status's message.
    const XlsDefFiles::Status status = XlsDefFiles::read(path, &def);
    if (status != XlsDefFiles::Status::Ok)
        throw EXlsError(XlsDefFiles::statusMessage(status));
    return def;
}

void writeObjectReport(VxConnection &connection, const QString &definitionName, int typeCode,
                       const QString &owner, const QString &name, const QString &file)
{
    const XlsDefinition def = loadXlsDefinition(definitionName);
    // Any type other than View is read as a table, and the single group becomes a one-sheet
    // report.
    const XlsReportGroup group = typeCode == VxType::View
                                     ? viewReportGroup(connection, owner, name)
                                     : tableReportGroup(connection, owner, name);
    writeXlsReport(def, reportDefinitionFolder(), {group}, file);
}

XlsReportRun
runObjectReports(const QList<XlsReportObject> &objects, const QString &folder,
                 const std::function<void(const XlsReportObject &, const QString &)> &write,
                 const std::function<bool(int, int)> &keepGoing)
{
    XlsReportRun run;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (keepGoing && !keepGoing(int(i), int(objects.size()))) {
            run.stopped = true;
            break;
        }
        const XlsReportObject &o = objects[i];
        // Only tables and views are written; other objects count neither as written nor as failed.
        if (o.typeCode != VxType::Table && o.typeCode != VxType::View)
            continue;
        const QString file =
            UniqueFileName(QDir(folder).filePath(o.name + QStringLiteral(".xlsx")));
        // Errors are kept per object, so one failure does not end the run: EAbort is left out of
        // failures, while Oracle errors and other std::exception types are recorded as
        // "owner.name: message". The Oracle handler is listed before the general one so that it is
        // the one that matches Oracle errors.
        try {
            write(o, file);
            ++run.written;
        } catch (const EAbort &) {
            // already reported
        } catch (const EOCIErrorBase &e) {
            run.failures << o.owner + u'.' + o.name + QStringLiteral(": ") + e.message().trimmed();
        } catch (const std::exception &e) {
            run.failures << o.owner + u'.' + o.name + QStringLiteral(": ") +
                                QString::fromUtf8(e.what()).trimmed();
        }
    }
    return run;
}

QString xlsReportClosingMessage(const QString &definitionName, const XlsReportRun &run)
{
    // The heading says whether the run was stopped or completed, followed by the count written and
    // then any failures, each on its own CRLF line.
    QString text = run.stopped ? QStringLiteral("%1 の出力を中断しました。").arg(definitionName)
                               : QStringLiteral("%1 の出力が完了しました。").arg(definitionName);
    text += QStringLiteral("\r\n%1 件のオブジェクトを出力しました。").arg(run.written);
    if (!run.failures.isEmpty())
        text += QStringLiteral("\r\n次のオブジェクトは出力できませんでした。\r\n") +
                run.failures.join(QStringLiteral("\r\n"));
    return text;
}
