/*
 * Indexes a template file and answers queries over it. setLines records each header line's
 * template name and line number in m_templates, and every template index used elsewhere refers to
 * that list. A template's body runs from its header to the next group or header line. "<name>"
 * references in a body pull other templates in depth first, each only once. compose joins the
 * collected templates into text, and tree arranges groups and templates (optionally filtered on
 * composed text) for display. body and compose assume a valid index; collect checks it.
 */
#include "sql/tmplfile.h"

#include "core/settings.h"
#include "core/vxtext.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <stdexcept>

void TvxTemplateFile::load(const QString &path)
{
    QFile file(path);
    // An unreadable file throws with the path in native separators and Qt's error string; the
    // previous content stays loaded.
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(QStringLiteral("テンプレートファイル %1 を読み込めません。(%2)")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    }
    // The decoded text is split into editor lines before indexing.
    setLines(EditorLines(decodeFileText(file.readAll())));
}

void TvxTemplateFile::setLines(const QStringList &lines)
{
    m_lines = lines;
    // The old index is dropped so a reload keeps no stale entries.
    m_templates.clear();
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (headerName(m_lines[i], &name))
            m_templates.append({name, i});
    }
}

bool TvxTemplateFile::isGroupLine(const QString &line)
{
    return line.startsWith(QStringLiteral("%%%"));
}

bool TvxTemplateFile::headerName(const QString &line, QString *name)
{
    if (!line.startsWith(QStringLiteral("【 ")))
        return false;
    // The name starts after the two-character prefix and ends at " 】", or at line end when that is
    // absent: "【 emp 】 sample" gives "emp". A bare prefix still counts as a header with an empty
    // name.
    const qsizetype end = line.indexOf(QStringLiteral(" 】"), 2);
    *name = end < 0 ? line.mid(2) : line.mid(2, end - 2);
    return true;
}

int TvxTemplateFile::find(const QString &name) const
{
    for (int i = 0; i < m_templates.size(); ++i) {
        // With duplicate names, the earliest template in the file wins.
        if (m_templates[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TvxTemplateFile::body(int index) const
{
    QStringList lines;
    // Stops at the next group or header line, or at the end of the file.
    for (int i = m_templates[index].line + 1; i < m_lines.size(); ++i) {
        QString name;
        if (isGroupLine(m_lines[i]) || headerName(m_lines[i], &name))
            break;
        lines.append(m_lines[i]);
    }
    return lines;
}

void TvxTemplateFile::collectInto(int index, QList<int> &collected) const
{
    // Added before recursing, so a cycle such as A referring to B referring to A stops at the
    // contains check.
    collected.append(index);
    for (const QString &line : body(index)) {
        qsizetype open = line.indexOf(u'<');
        while (open >= 0) {
            const qsizetype close = line.indexOf(u'>', open + 1);
            if (close < 0)
                break; // no closing bracket: no reference
            // Names matching no template are ignored.
            const int referred = find(line.mid(open + 1, close - open - 1));
            if (referred >= 0 && !collected.contains(referred))
                collectInto(referred, collected);
            // The search resumes right after this '<', so in "<<A>" the text "<A" finds nothing
            // and the next '<' then yields "A".
            open = line.indexOf(u'<', open + 1);
        }
    }
}

QList<int> TvxTemplateFile::collect(int index) const
{
    QList<int> collected;
    // An out-of-range index yields an empty list, so compose returns "".
    if (index >= 0 && index < m_templates.size())
        collectInto(index, collected);
    return collected;
}

QString TvxTemplateFile::compose(int index) const
{
    QStringList text;
    for (int i : collect(index)) {
        text.append(m_lines[m_templates[i].line]);
        text.append(body(i));
    }
    return text.join(u'\n');
}

QList<TvxTemplateFile::Node> TvxTemplateFile::tree(const QString &filter) const
{
    QList<Node> nodes;
    int next = 0;
    for (const QString &line : m_lines) {
        if (isGroupLine(line)) {
            nodes.append({line.mid(3), -1, {}});
            continue;
        }
        QString name;
        if (!headerName(line, &name))
            continue;
        const int index = next++;
        // The filter looks at composed text, so a template also matches on text from templates it
        // refers to. `next` advances before the filter, so indices stay aligned with m_templates.
        if (!filter.isEmpty() && !compose(index).contains(filter))
            continue;
        Node node{name, index, {}};
        // Top-level templates come only before the first group.
        if (!nodes.isEmpty() && nodes.last().isGroup())
            nodes.last().children.append(node);
        else
            nodes.append(node);
    }
    return nodes;
}

QList<TvxTemplateVersion> templateVersions(const QString &programFolder, const QString &userFolder)
{
    QMap<QString, QString> byName;
    // The user folder is read second, so its file replaces a shipped one with the same upper-cased
    // base name; QMap keeps the keys sorted.
    for (const QString &folder : {programFolder, userFolder}) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.tpl")}, QDir::Files, QDir::Name);
        for (const QFileInfo &info : files)
            byName.insert(info.completeBaseName().toUpper(), info.absoluteFilePath());
    }
    QList<TvxTemplateVersion> versions;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        versions.append({it.key(), it.value()});
    return versions;
}

QString userTemplateFolder()
{
    return Settings::instance().paths().dataDir + QStringLiteral("TEMPLATE/");
}
