/*
 * Saves a DDL copy of one database object before or after a definition change, as the settings
 * decide. save takes the before or after group of settings through optionsOf, builds a folder from
 * the configured directory, owner and type name, asks the connection's name table for a script
 * name, and lets fileName pick the file, which a save dialog may replace. The head line and the
 * DDL writer's output are collected in a string first, and the file is opened and written only
 * after that.
 */
#include "frames/sourcecopy.h"

#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "ddl/ddlwriters.h"
#include "frames/nametable.h"
#include "ui/msgbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace SourceCopy {

// Copies one of two parallel groups of settings fields: the SaveAfter group when after is set,
// otherwise the SaveBefore group.
Options optionsOf(const Settings &s, bool after)
{
    Options o;
    o.after = after;
    if (after) {
        o.on = s.SaveAfterSource;
        o.dialog = s.SaveAfterSrcDialog;
        o.renumber = s.SaveAfterSrcRenum;
        o.head = s.SaveAfterSrcHead;
        o.dir = s.SaveAfterSrcDir;
    } else {
        o.on = s.SaveBeforeSource;
        o.dialog = s.SaveBeforeSrcDialog;
        o.renumber = s.SaveBeforeSrcRenum;
        o.head = s.SaveBeforeSrcHead;
        o.dir = s.SaveBeforeSrcDir;
    }
    return o;
}

QString fileName(const QString &folder, const QString &base, bool renumber)
{
    QString root = folder;
    // A separator is added only to a non-empty folder, so an empty folder gives a bare relative
    // name such as "PKG.SQL".
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    if (!renumber)
        return root + base + QStringLiteral(".SQL");
    // No upper bound: a hundredth copy must not overwrite (or reuse) an earlier one.
    for (qint64 n = 0;; ++n) {
        // n starts at 0 and is padded to at least two digits: with PKG_00.SQL and PKG_01.SQL
        // present this returns PKG_02.SQL, and after PKG_99.SQL it returns PKG_100.SQL.
        const QString file = root + base + QLatin1Char('_') +
                             QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) +
                             QStringLiteral(".SQL");
        if (!QFileInfo::exists(file))
            return file;
    }
}

QString save(VxConnection &connection, int typeCode, const QString &owner, const QString &name,
             bool after, QWidget *dialogParent)
{
    const Settings &settings = Settings::instance();
    const Options o = optionsOf(settings, after);
    // Settings that are off give "", the same result as a cancelled dialog or a failed write.
    if (!o.on)
        return QString();
    const QString typeName = TypeNameOf(typeCode);
    QString folder = o.dir;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The copy goes to dir/owner/type, e.g. "C:/src" with owner SCOTT becomes "C:/src/SCOTT/" plus
    // the type name; mkpath creates any missing levels.
    folder += owner + QLatin1Char('/') + typeName;
    QDir().mkpath(folder);
    QString base = name;
    // The name table of this database names the file, when it has a row for the object.
    const QString table =
        VxNameTable::tableFor(settings.TextOut.NameTable, connection.connectString());
    // A blank name table setting means no lookup, and the object name stays the base.
    if (!table.trimmed().isEmpty()) {
        try {
            // The table name is joined into the SQL text while owner, object name and type are
            // bound; only the first column of the first row counts, and a blank script name keeps
            // the object name.
            const QList<QStringList> rows = connection.queryRows(
                QStringLiteral("SELECT SCRIPT_NAME FROM ") + table +
                    QStringLiteral(" WHERE OWNER = :OWNER AND OBJECT_NAME = :OBJECT_NAME AND "
                                   "OBJECT_TYPE = :OBJECT_TYPE"),
                {{QStringLiteral("OWNER"), owner},
                 {QStringLiteral("OBJECT_NAME"), name},
                 {QStringLiteral("OBJECT_TYPE"), typeName}});
            if (!rows.isEmpty() && !rows.first().value(0).trimmed().isEmpty())
                base = rows.first().value(0).trimmed();
        } catch (const std::exception &) {
            // A broken name table falls back to the object name.
        }
    }
    // The numbered name is worked out before the dialog so that the dialog proposes it.
    QString file = fileName(folder, base, o.renumber);
    if (o.dialog) {
        file = vxGetSaveFileName(
            dialogParent,
            after ? QStringLiteral("変更後ソースの保存") : QStringLiteral("変更前ソースの保存"),
            file,
            QStringLiteral("SQLファイル(*.sql)|*.sql|テキストファイル(*.txt)|*."
                           "txt|すべてのファイル(*.*)|*.*"));
        // An empty name from the dialog means the user cancelled.
        if (file.isEmpty())
            return QString();
    }
    QString text;
    QTextStream stream(&text);
    if (o.head)
        stream << "-- "
               << QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
               << (after ? QStringLiteral(" 変更後ソース") : QStringLiteral(" 変更前ソース"))
               << '\n';
    // The DDL options come from the same settings and connection as the rest of the copy.
    TvxDDLWriters::write(connection, typeCode, owner, name,
                         TvxDDLOptions::fromSettings(settings, connection), stream);
    stream.flush();
    QFile f(file);
    // Truncate overwrites a file of the same name, which happens without renumbering or when the
    // dialog picks an existing file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(text.toUtf8());
    return file;
}

} // namespace SourceCopy
