/*
 * Writes the DDL of a list of browser items into script files. run() asks TvxDDLWriters for each
 * item's text and picks its file through fileNameOf, an optional name table and folderOf, then
 * writes it with appendText. Grants from ObjectText::grantScript go either into the object's own
 * file or into a separate file that grantFileOf chooses by GrantMode. With OneScript every object
 * is appended to the single file at options.path, which run() deletes first. Skipped and failed
 * objects are collected in a Summary, and summaryText turns it into the closing message.
 */
#include "browser/scriptout.h"

#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "ddl/ddlwriters.h"
#include "ddl/objtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <stdexcept>

namespace ScriptOutput {

namespace {

// Adds a trailing "/" unless the path is empty or already ends in one, so "out" becomes "out/"
// while "" stays "" and later joins give relative paths.
QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Creates the file's folder chain first, then opens the file with Truncate when replace is set or
// with Append otherwise. A file that cannot be opened throws with its name and Qt's error string,
// which ends run(). The text is written as UTF-8.
void appendText(const QString &file, const QString &text, bool replace)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (replace ? QIODevice::Truncate : QIODevice::Append);
    if (!f.open(mode))
        throw std::runtime_error(
            (file + QStringLiteral(" に書き込めません。") + f.errorString()).toStdString());
    f.write(text.toUtf8());
}

} // namespace

// Matching is by name only: the item's owner and name are looked up among constraints of type P or
// U, and any row means the index is left out.
bool isConstraintIndex(VxConnection &connection, const ObjectOps::Item &item)
{
    return !connection
                .queryRows(
                    QStringLiteral("SELECT CONSTRAINT_NAME FROM ALL_CONSTRAINTS WHERE "
                                   "OWNER = :OWNER AND CONSTRAINT_NAME = :NAME AND "
                                   "CONSTRAINT_TYPE in ('P', 'U')"),
                    {{QStringLiteral("OWNER"), item.owner}, {QStringLiteral("NAME"), item.name}})
                .isEmpty();
}

// Only package and type bodies get the "B" suffix, and only without SubDir. For example, body PKG
// gives "PKGB.SQL" beside "PKG.SQL"; with SubDir it is "PKG.SQL" in the folder folderOf gives for
// the body's type name.
QString fileNameOf(int typeCode, const QString &name, bool subDir)
{
    const bool body = typeCode == VxType::PackageBody || typeCode == VxType::TypeBody;
    return name + (body && !subDir ? QStringLiteral("B.SQL") : QStringLiteral(".SQL"));
}

// Without SubDir every file lands in the root. With it, root "C:/out/", owner SCOTT and type TABLE
// give "C:/out/SCOTT/TABLE/" in user order and "C:/out/TABLE/SCOTT/" otherwise.
QString folderOf(const Options &options, const QString &owner, const QString &typeName)
{
    const QString root = withSlash(options.path);
    if (!options.text.SubDir)
        return root;
    return options.userOrder ? root + owner + QLatin1Char('/') + typeName + QLatin1Char('/')
                             : root + typeName + QLatin1Char('/') + owner + QLatin1Char('/');
}

QString grantFileOf(const Options &options, const QString &owner, const QString &typeName,
                    const QString &fileName)
{
    // An empty result means the grants stay in the object's own file, which is the case with
    // OneScript and with GrantMode 0.
    if (options.text.OneScript || options.text.GrantMode == 0)
        return QString();
    const QString root = withSlash(options.path);
    // GrantMode 1 gives one grant file per object, named like the object's file, in a GRANT folder
    // placed under the owner (user order) or above it.
    if (options.text.GrantMode == 1)
        return options.userOrder
                   ? root + owner + QStringLiteral("/GRANT/") + fileName
                   : root + QStringLiteral("GRANT/") + owner + QLatin1Char('/') + fileName;
    // Any other mode gives a shared _GRANT.SQL per owner or per type folder with SubDir, else one
    // in the root; run() appends to these instead of truncating them.
    if (options.text.SubDir)
        return options.userOrder ? root + owner + QStringLiteral("/_GRANT.SQL")
                                 : root + typeName + QStringLiteral("/_GRANT.SQL");
    return root + QStringLiteral("_GRANT.SQL");
}

// Items are handled in order, and the stop hook is checked before each one, so stopping keeps the
// files already written and returns the summary so far.
Summary run(VxConnection &connection, const QList<ObjectOps::Item> &items, const Options &options,
            const Hooks &hooks)
{
    Summary summary;
    const TextOutSettings &t = options.text;
    // The DDL options come from the stored settings and the connection, with this run's
    // text-output settings replacing their text part.
    TvxDDLOptions ddl = TvxDDLOptions::fromSettings(Settings::instance(), connection);
    ddl.text = t;
    // The single script is deleted because every object is appended to it.
    if (t.OneScript)
        QFile::remove(options.path);
    int position = 0;
    for (const ObjectOps::Item &item : items) {
        if (hooks.stop && hooks.stop())
            break;
        // Progress counts every item reached, including those skipped below, so position runs from
        // 1 to items.size().
        if (hooks.progress)
            hooks.progress(++position, int(items.size()));
        // Partitions are dropped silently: they appear in none of the summary lists.
        if (item.typeCode == VxType::TablePartition || item.typeCode == VxType::IndexPartition)
            continue;
        // The constraint creates its index: writing both would fail on running.
        if (item.typeCode == VxType::Index && isConstraintIndex(connection, item))
            continue;
        const QString label = item.owner + QLatin1Char('.') + item.name;
        const QString typeName = TypeNameOf(item.typeCode);

        // The writer streams into a string, so no file is touched until the result is known.
        QString text;
        QTextStream stream(&text);
        QString error;
        const TvxDDLWriters::Result result = TvxDDLWriters::write(
            connection, item.typeCode, item.owner, item.name, ddl, stream, &error);
        stream.flush();
        // The skipped entry carries the type name in front, e.g. "TABLE SCOTT.EMP".
        if (result == TvxDDLWriters::Result::Skipped) {
            summary.skipped << typeName + QLatin1Char(' ') + label;
            continue;
        }
        if (result == TvxDDLWriters::Result::Failed) {
            // No empty file for an object that could not be read.
            summary.failed << label + QStringLiteral(": ") + error;
            continue;
        }

        QString file;
        QString fileName;
        // With OneScript, fileName stays empty; grantFileOf returns an empty grant file for
        // OneScript before it would use it.
        if (t.OneScript) {
            file = options.path;
        } else {
            fileName = fileNameOf(item.typeCode, item.name, t.SubDir);
            // A name table, when given, may rename the file: its SCRIPT_NAME for this owner, name
            // and type name wins if non-blank, else the default name stays. The table name is put
            // into the SQL text as given.
            if (!options.nameTable.trimmed().isEmpty()) {
                const QList<QStringList> rows = connection.queryRows(
                    QStringLiteral("SELECT SCRIPT_NAME FROM ") + options.nameTable +
                        QStringLiteral(" WHERE OWNER = :OWNER AND OBJECT_NAME = :OBJECT_NAME "
                                       "AND OBJECT_TYPE = :OBJECT_TYPE"),
                    {{QStringLiteral("OWNER"), item.owner},
                     {QStringLiteral("OBJECT_NAME"), item.name},
                     {QStringLiteral("OBJECT_TYPE"), typeName}});
                if (!rows.isEmpty() && !rows.first().value(0).trimmed().isEmpty())
                    fileName = rows.first().value(0).trimmed();
            }
            file = folderOf(options, item.owner, typeName) + fileName;
        }

        QString grants;
        if (t.Grant) {
            for (const QString &line :
                 ObjectText::grantScript(connection, item.owner, item.name, t.Schema))
                grants += line + QLatin1Char('\n');
        }
        const QString grantFile =
            t.Grant ? grantFileOf(options, item.owner, typeName, fileName) : QString();
        QString own = text;
        // With no grant file (OneScript or GrantMode 0) the grants are added to the end of the
        // object's own text.
        if (t.Grant && grantFile.isEmpty())
            own += grants;
        // Object files are replaced, except in one-script mode, where each object is appended.
        appendText(file, own, !t.OneScript);
        // Separate grants are written only if there are any: per-object files (GrantMode 1) are
        // replaced and shared _GRANT.SQL files are appended.
        if (!grantFile.isEmpty() && !grants.isEmpty())
            appendText(grantFile, grants, t.GrantMode == 1);
        summary.written << label;
    }
    return summary;
}

// Starts with the fixed success line. It then adds one block for skipped and one for failed
// objects, each only when non-empty and with one entry per line; the written list is not shown.
QString summaryText(const Summary &summary)
{
    QString text = QStringLiteral("スクリプトが出力されました。");
    if (!summary.skipped.isEmpty())
        text += QStringLiteral("\n\nスクリプト出力に未対応のため出力しなかったオブジェクト:\n") +
                summary.skipped.join(QLatin1Char('\n'));
    if (!summary.failed.isEmpty())
        text += QStringLiteral("\n\n定義を読み込めなかったオブジェクト:\n") +
                summary.failed.join(QLatin1Char('\n'));
    return text;
}

} // namespace ScriptOutput
