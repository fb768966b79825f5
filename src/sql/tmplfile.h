#pragma once

// A template file of SQL samples: group lines ("%%%" + caption), header lines ("【 " +
// name + " 】...") and body lines, where "<name>" in a body refers to another template.
// Plain: the template window shows what this class composes.

#include <QList>
#include <QString>
#include <QStringList>

class TvxTemplateFile
{
public:
    struct Entry
    {
        QString name;
        int line = 0; // of the header line
    };
    // A node of the tree: a group with its templates, or a template outside any group.
    struct Node
    {
        QString caption;
        int templateIndex = -1; // -1 for a group
        QList<Node> children;
        bool isGroup() const { return templateIndex < 0; }
    };

    // Reads the file (UTF-8, else CP932). Throws std::runtime_error naming the path when
    // the file cannot be read.
    void load(const QString &path);
    void setLines(const QStringList &lines);

    const QStringList &lines() const { return m_lines; }
    const QList<Entry> &templates() const { return m_templates; }
    // The first template of the name, compared without regard to case; -1 when none.
    int find(const QString &name) const;
    // The templates a template shows, itself first, each referred one depth first and
    // once.
    QList<int> collect(int index) const;
    // The header and body lines of every collected template, joined by line breaks.
    QString compose(int index) const;
    // Groups and templates in file order; with a filter only templates whose composed
    // text contains it (case-sensitive) stay, groups stay even when left empty.
    QList<Node> tree(const QString &filter = {}) const;

    static bool isGroupLine(const QString &line);
    // The template name of a header line; false for other lines.
    static bool headerName(const QString &line, QString *name);

private:
    QStringList body(int index) const;
    void collectInto(int index, QList<int> &collected) const;

    QStringList m_lines;
    QList<Entry> m_templates;
};

// The template versions: "*.tpl" of the shipped folder and of the user's TEMPLATE
// folder, a user file replacing a shipped one of the same name. Names are upper case,
// sorted.
struct TvxTemplateVersion
{
    QString name;
    QString path;
};
QList<TvxTemplateVersion> templateVersions(const QString &programFolder, const QString &userFolder);
// The user's own template files: TEMPLATE/ in the per-user data folder.
QString userTemplateFolder();
