/*
 * Turns the rows of a table into INSERT statements for text output. writeRows runs SELECT * on
 * owner.name and builds a TvxExportValue for each field, adding the field's DateTime for date and
 * time types. statement then joins those values into wrapped lines through literal. exportRows
 * uses secondFile to choose the destination: the script stream itself, a file of the table's own
 * written through QSaveFile, or the common _DATA.SQL appended through QFile. The constructor keeps
 * each format twice: once as an Oracle mask for to_date, and once as the display pattern used to
 * print a known value in that mask.
 */
#include "ddl/insertexport.h"

#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/vxtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <memory>
#include <stdexcept>

// Members are initialised in declaration order, so both masks are copied from the parameters
// before the display fields move from them; reordering the members would leave the masks empty.
TvxInsertExport::TvxInsertExport(QString dateFormat, QString timeFormat)
    : m_dateFormat(dateFormat), m_timeFormat(oracleTimeFormat(timeFormat)),
      m_dateDisplay(std::move(dateFormat)), m_timeDisplay(std::move(timeFormat))
{
}

QString TvxInsertExport::literal(const TvxExportValue &v) const
{
    if (v.null)
        return QStringLiteral("null");
    // The value in the mask's own pattern when it is known, else its text as shown.
    const auto toDate = [&v](const QString &mask, const QString &pattern) {
        const QString text = v.dateTime.isValid() ? v.dateTime.toString(pattern) : v.text;
        return QStringLiteral("to_date('") + text + QStringLiteral("', '") + mask +
               QStringLiteral("')");
    };
    switch (v.type) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftOraClob:
        // An empty but non-null string becomes one blank, because the server reads '' as null.
        return v.text.isEmpty() ? QStringLiteral("' '") : QuoteStr(v.text);
    case ftDate:
        return toDate(m_dateFormat, m_dateDisplay);
    case ftTime:
        return toDate(m_timeFormat, m_timeDisplay);
    // With no value known, the text is given the time mask only when it is longer than the date
    // mask; a time part must then be present.
    case ftDateTime:
        // A DATE keeps its time: with a value known, the mask always carries it.
        return v.dateTime.isValid() || v.text.size() > m_dateFormat.size()
                   ? toDate(m_dateFormat + u' ' + m_timeFormat,
                            m_dateDisplay + u' ' + m_timeDisplay)
                   : toDate(m_dateFormat, m_dateDisplay);
    case ftBytes:
    case ftVarBytes:
        // RAW is shown as hex digits: unquoted they are no literal the server reads.
        return QStringLiteral("HEXTORAW('") + v.text + QStringLiteral("')");
    // Numbers and other types go out as shown, unquoted.
    default:
        return v.text;
    }
}

QStringList TvxInsertExport::statement(const QString &table, const QList<TvxExportValue> &row) const
{
    QStringList lines{QStringLiteral("INSERT INTO ") + table + QStringLiteral(" values(")};
    for (int i = 0; i < row.size(); ++i) {
        lines.last() += literal(row[i]);
        // The comma is added before the length test, so the 70-character limit counts it; no break
        // follows the last value, which keeps ")" on the last value's line.
        if (i + 1 < row.size())
            lines.last() += u',';
        // A new line between values once the line has grown past 70 characters.
        if (i + 1 < row.size() && lines.last().size() > 70)
            lines << QString();
    }
    lines.last() += u')';
    lines << QStringLiteral("/");
    return lines;
}

int TvxInsertExport::writeRows(DbConnection &connection, const QString &owner, const QString &name,
                               const QString &table, QTextStream &out) const
{
    auto query = connection.OpenQuery(QStringLiteral("SELECT * FROM ") + QuoteName(owner) + u'.' +
                                      QuoteName(name));
    int rows = 0;
    // Each row is written as soon as it is read, so memory holds only one row at a time.
    for (; !query->Eof(); query->Next()) {
        QList<TvxExportValue> row;
        for (int f = 0; f < query->FieldCount(); ++f) {
            const TOCIField *field = query->Fields(f);
            // A null field carries empty text; literal writes null for it.
            TvxExportValue value{field->DataType(), field->IsNull(),
                                 field->IsNull() ? QString() : field->AsString()};
            const TFieldType type = field->DataType();
            if (!value.null && (type == ftDate || type == ftTime || type == ftDateTime))
                value.dateTime = field->AsDateTime();
            row << value;
        }
        for (const QString &line : statement(table, row))
            out << line << '\n';
        ++rows;
    }
    return rows;
}

int TvxInsertExport::exportRows(DbConnection &connection, const QString &owner, const QString &name,
                                const QString &table, const TextOutSettings &textOut,
                                bool usersFirst, QTextStream &script) const
{
    const QString second = secondFile(textOut, usersFirst, owner, name);
    // No second file: the statements go into the script itself.
    if (second.isEmpty())
        return writeRows(connection, owner, name, table, script);
    // The file's directory is created first, because opening does not create missing directories.
    QDir().mkpath(QFileInfo(second).absolutePath());
    // Straight into the file, so that a large table is never held in memory; a file of
    // its own is only replaced, and the common one only grows, when there are rows.
    std::unique_ptr<QFileDevice> file;
    if (appendsToSecondFile(textOut))
        file = std::make_unique<QFile>(second);
    else
        file = std::make_unique<QSaveFile>(second);
    // Checked before open, because opening creates the file.
    const bool existed = QFile::exists(second);
    if (!file->open(appendsToSecondFile(textOut) ? QIODevice::WriteOnly | QIODevice::Append
                                                 : QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("%1 に書き込めません。").arg(second).toStdString());
    QTextStream out(file.get());
    const int rows = writeRows(connection, owner, name, table, out);
    out.flush();
    // QSaveFile writes to a temporary file: cancelling on zero rows leaves any earlier file as it
    // was, and commit replaces it only when rows were written.
    if (auto *save = dynamic_cast<QSaveFile *>(file.get())) {
        if (rows == 0)
            save->cancelWriting();
        else if (!save->commit())
            throw std::runtime_error(
                QStringLiteral("%1 に書き込めません。").arg(second).toStdString());
    } else {
        file->close();
        // The appended common file is removed only when this call created it empty; an existing
        // one keeps its earlier content.
        if (rows == 0 && !existed)
            QFile::remove(second);
    }
    return rows;
}

QString TvxInsertExport::secondFile(const TextOutSettings &t, bool usersFirst, const QString &owner,
                                    const QString &table)
{
    // Only insert modes 1 and 2 write a second file, and never when everything goes into one
    // script.
    if (t.OneScript || (t.InsertMode != 1 && t.InsertMode != 2))
        return QString();
    QString path = t.Path;
    // A separator is added unless the path is empty or already ends in one, so a bare file name
    // stays relative.
    if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(u'\\'))
        path += u'/';
    // Mode 1 gives each table a file of its own; with path "out", owner "A" and table "T",
    // usersFirst gives "out/A/DATA/T.SQL", otherwise "out/DATA/A/T.SQL".
    if (t.InsertMode == 1)
        return usersFirst
                   ? path + owner + QStringLiteral("/DATA/") + table + QStringLiteral(".SQL")
                   : path + QStringLiteral("DATA/") + owner + u'/' + table + QStringLiteral(".SQL");
    // Mode 2 uses one common _DATA.SQL, either directly under the path or under the owner's
    // directory or TABLE.
    if (!t.SubDir)
        return path + QStringLiteral("_DATA.SQL");
    return usersFirst ? path + owner + QStringLiteral("/_DATA.SQL")
                      : path + QStringLiteral("TABLE/_DATA.SQL");
}

bool TvxInsertExport::appendsToSecondFile(const TextOutSettings &t)
{
    return t.InsertMode == 2;
}
