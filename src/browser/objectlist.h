// What the schema browser lists for a tree node, without any window: the owner and
// type filters a node stands for, the list statement that reads its objects from the
// dictionary, and the column set that shows the rows.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace ObjectList {

// One column of a column set: caption and default width.
struct Column
{
    QString caption;
    int width;
};

struct ColumnSet
{
    QString name; // "TABLE", "SOURCE", ...; stored widths are name + column index
    QList<Column> columns;
    QList<int> rightAligned;
    // Detail columns whose values are names of objects, users, tablespaces or links (what
    // a user command quotes as a name).
    QList<int> nameColumns;
};

// The column sets by name; an unknown name gives the general set "SOURCE".
const ColumnSet &columnSet(const QString &name);

// What a list reload needs to know besides the node.
struct ListOptions
{
    bool treeData = false; // detail statements for the types that have one
    bool dba = false;
    int serverVersion = 90200;
};

// The filters a tree node stands for. Levels: 0 a root, 1 its children, 2 theirs.
// userFirstOrder: user -> object order (users on level 1, types on level 2).
struct NodeFilter
{
    bool list = false; // false: the node lists nothing (level off, or no node)
    QString owner = QStringLiteral("%");
    QString type = QStringLiteral("%");
};
NodeFilter filterForNode(int level, const QString &text, const QString &parentText,
                         bool userFirstOrder, bool showLevel0, bool showLevel1);

// "LIKE 'X'", or "IN ('A','B')" for "%" with a project's schemas.
QString ownerCondition(const QString &ownerFilter, const QStringList &projectSchemas);

// The name filter as typed in the filter bar (not quoted): "%" with the bar off or
// empty; "%"+text+"%" with FindAuto when the text has no "%"; else the trimmed text.
QString nameFilter(bool findOn, bool findAuto, const QString &text);

// The statement's lines and the column set its rows fill.
struct Statement
{
    QStringList lines;
    QString columnSet;
    QString text() const { return lines.join(QLatin1Char('\n')); }
};
// ownerCond from ownerCondition, nameFilterText unquoted (it is quoted here).
Statement listStatement(const QString &typeFilter, const QString &ownerCond,
                        const QString &nameFilterText, const ListOptions &options);

// The tree of a connection, independent of any view.
enum class NodeKind { Database, Project, User, Type };
struct TreeNode
{
    QString text;
    int icon = 0;
    NodeKind kind = NodeKind::Database;
    QList<TreeNode> children;
};
struct TreeInput
{
    QString connectString;
    QString connectedUser;
    QStringList users; // as the dictionary lists them
    bool userFirst = false;
    QList<int> types;                                // the shown type codes, in catalogue order
    bool userOrder = true;                           // user -> object order, else object -> user
    QList<std::pair<QString, QStringList>> projects; // name and its "Schema" lines
};
// Project roots first, then the database root; users sorted (the connected user first
// with userFirst); PUBLIC where synonyms and database links of PUBLIC belong.
QList<TreeNode> treeLayout(const TreeInput &input);

} // namespace ObjectList
