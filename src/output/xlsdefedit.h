#pragma once

// What the report definition editor does without its window: the definitions of the
// folder, a definition as the form shows it (texts), its validation, the default name
// of a type, and registering (written in one step; a renamed definition's old file
// goes) and deleting.

#include "core/xlsdef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct XlsDefinitionForm
{
    struct Row
    {
        QString row, column, item; // the item as its display name; empty: no item
        bool operator==(const Row &) const = default;
    };
    QString name, xlsFile, bodyTop = QStringLiteral("1"), bodyCount = QStringLiteral("1");
    int type = -1; // 0 object list, 1 table, 2 view; -1 none chosen
    QList<Row> header, body;
    QString loadedName; // the file it was read from; empty for a new one
    bool operator==(const XlsDefinitionForm &) const = default;
};

struct XlsFormIssue
{
    enum Field { Type, Name, BodyTop, BodyCount, HeaderGrid, BodyGrid };
    QString message;
    Field field = Name;
    int row = -1, column = -1; // grid cells: 0 row, 1 column
};

class XlsDefinitionEditor
{
public:
    explicit XlsDefinitionEditor(const QString &folder) : m_folder(folder) {}
    QString folder() const { return m_folder; }

    // The definition files' names in the folder's order.
    QStringList names() const;
    // A definition as the form shows it; the status tells why it could not be read.
    XlsDefFiles::Status load(const QString &name, XlsDefinitionForm *form) const;
    static XlsDefinitionForm formOf(const XlsDefinition &definition);
    static XlsDefinition definitionOf(const XlsDefinitionForm &form);

    std::optional<XlsFormIssue> validate(const XlsDefinitionForm &form) const;
    // The type's display name, followed by 1, 2, ... when a definition of that name
    // exists (compared without regard to case).
    QString defaultName(int type) const;
    // Writes the definition (validated before) and deletes the file of the name it was
    // loaded with when that changed; false with the reason.
    bool save(const XlsDefinitionForm &form, QString *error);
    bool remove(const QString &name);

private:
    QString m_folder;
};
