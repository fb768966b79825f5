/*
 * Converts report definitions between their file form (XlsDefinition, read and written through
 * XlsDefFiles in one folder) and the all-text form the editor window shows. load reads a .def file
 * and turns it into text with formOf. save validates the text form, converts it back with
 * definitionOf, writes it, and only then removes the file of the name it was loaded under if that
 * name changed. names and defaultName list the folder's .def files so that a new definition can
 * get a name not yet taken.
 */
#include "output/xlsdefedit.h"

#include <QDir>
#include <QFile>

// Only regular files matching *.def, sorted by name; completeBaseName drops only the last suffix,
// so "a.b.def" is listed as "a.b".
QStringList XlsDefinitionEditor::names() const
{
    QStringList out;
    for (const QFileInfo &info :
         QDir(m_folder).entryInfoList({QStringLiteral("*.def")}, QDir::Files, QDir::Name))
        out << info.completeBaseName();
    return out;
}

XlsDefFiles::Status XlsDefinitionEditor::load(const QString &name, XlsDefinitionForm *form) const
{
    XlsDefinition d;
    const XlsDefFiles::Status status =
        XlsDefFiles::read(QDir(m_folder).filePath(name + QStringLiteral(".def")), &d);
    // On any status other than Ok the caller's form is left as it was.
    if (status == XlsDefFiles::Status::Ok)
        *form = formOf(d);
    return status;
}

XlsDefinitionForm XlsDefinitionEditor::formOf(const XlsDefinition &d)
{
    XlsDefinitionForm f;
    f.name = d.name;
    // Keeping the name read here lets save tell a rename from a plain save; a new form has it
    // empty.
    f.loadedName = d.name;
    f.xlsFile = d.xlsFile;
    f.bodyTop = QString::number(d.bodyTop);
    f.bodyCount = QString::number(d.bodyCount);
    f.type = d.type;
    auto rows = [](const QList<XlsDefItem> &items) {
        QList<XlsDefinitionForm::Row> out;
        for (const XlsDefItem &i : items)
            out.append({QString::number(i.row), QString::number(i.column),
                        XlsVocab::displayName(i.entry)});
        return out;
    };
    f.header = rows(d.header);
    f.body = rows(d.body);
    return f;
}

XlsDefinition XlsDefinitionEditor::definitionOf(const XlsDefinitionForm &f)
{
    XlsDefinition d;
    d.name = f.name.trimmed();
    d.xlsFile = f.xlsFile.trimmed();
    d.bodyTop = f.bodyTop.trimmed().toInt();
    d.bodyCount = f.bodyCount.trimmed().toInt();
    // A type of -1 (none chosen) is written as 0; validate rejects that case before save gets
    // here.
    d.type = qMax(0, f.type);
    auto items = [](const QList<XlsDefinitionForm::Row> &rows) {
        QList<XlsDefItem> out;
        for (const XlsDefinitionForm::Row &r : rows) {
            const int entry = XlsVocab::entryOfDisplayName(r.item);
            // Rows with no item, or whose display name maps to no entry, are dropped, so an empty
            // trailing grid row never reaches the file; the other rows keep their order.
            if (r.item.isEmpty() || entry < 0)
                continue;
            out.append({entry, r.row.trimmed().toInt(), r.column.trimmed().toInt()});
        }
        return out;
    };
    d.header = items(f.header);
    d.body = items(f.body);
    return d;
}

// Checks run in a fixed order and only the first failure is returned: type, name, the name's
// characters, body top, body count, then the header grid before the body grid, row by row.
std::optional<XlsFormIssue> XlsDefinitionEditor::validate(const XlsDefinitionForm &f) const
{
    if (f.type < 0)
        return XlsFormIssue{QStringLiteral("定義タイプを入力して下さい。"), XlsFormIssue::Type};
    if (f.name.trimmed().isEmpty())
        return XlsFormIssue{QStringLiteral("Excel定義名を入力して下さい。"), XlsFormIssue::Name};
    // The name is the file's name: nothing that leads out of the folder.
    if (!XlsDefFiles::validName(f.name))
        return XlsFormIssue{
            QStringLiteral("Excel定義名に \"/\"、\"\\\"、\".\"、\"..\" は使用できません。"),
            XlsFormIssue::Name};
    // toInt gives 0 for empty or non-numeric text, so "abc" fails here just like "0" or "-3".
    if (f.bodyTop.trimmed().toInt() <= 0)
        return XlsFormIssue{QStringLiteral("行の指定が無効です。"), XlsFormIssue::BodyTop};
    if (f.bodyCount.trimmed().toInt() <= 0)
        return XlsFormIssue{QStringLiteral("行の指定が無効です。"), XlsFormIssue::BodyCount};
    // The struct holds references to the form's two lists, not copies, so both grids can share one
    // loop while each reports its own field.
    const struct
    {
        const QList<XlsDefinitionForm::Row> &rows;
        XlsFormIssue::Field field;
    } grids[] = {{f.header, XlsFormIssue::HeaderGrid}, {f.body, XlsFormIssue::BodyGrid}};
    for (const auto &g : grids)
        for (qsizetype i = 0; i < g.rows.size(); ++i) {
            const XlsDefinitionForm::Row &r = g.rows[i];
            // Matches definitionOf, which drops item-less rows, so their row and column texts are
            // never checked.
            if (r.item.isEmpty())
                continue;
            if (r.row.trimmed().toInt() <= 0)
                return XlsFormIssue{QStringLiteral("行の指定が無効です。"), g.field, int(i), 0};
            if (r.column.trimmed().toInt() <= 0)
                return XlsFormIssue{QStringLiteral("桁の指定が無効です。"), g.field, int(i), 1};
        }
    return std::nullopt;
}

QString XlsDefinitionEditor::defaultName(int type) const
{
    const QString base = XlsVocab::displayName(type);
    const QStringList existing = names();
    auto taken = [&](const QString &n) { return existing.contains(n, Qt::CaseInsensitive); };
    if (!taken(base))
        return base;
    // With an existing "table" and "Table1", a base of "Table" gives "Table2": "Table" is taken
    // regardless of case, "Table1" is taken, "Table2" is free. The loop ends because the list of
    // names is finite.
    for (int i = 1;; ++i)
        if (!taken(base + QString::number(i)))
            return base + QString::number(i);
}

bool XlsDefinitionEditor::save(const XlsDefinitionForm &form, QString *error)
{
    // Validation comes before any write, so an invalid form never touches the folder; the reason
    // is the issue's message.
    if (const auto issue = validate(form)) {
        *error = issue->message;
        return false;
    }
    const XlsDefinition d = definitionOf(form);
    if (!XlsDefFiles::write(m_folder, d, error))
        return false;
    // The old file goes only after the new one has been written, so a failed write leaves the
    // previous definition in place; remove's result is not checked.
    if (!form.loadedName.isEmpty() && form.loadedName != d.name)
        remove(form.loadedName);
    return true;
}

bool XlsDefinitionEditor::remove(const QString &name)
{
    // False when the file does not exist or cannot be deleted.
    return QFile::remove(QDir(m_folder).filePath(name + QStringLiteral(".def")));
}
