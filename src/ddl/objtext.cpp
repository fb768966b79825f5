/*
 * Builds DDL text for sequences, synonyms, stored program units and grants. generatedText is the
 * entry point: it chooses by type code, reads the dictionary through VxConnection, fills a
 * SequenceDef or SynonymDef or reads the stored source lines, and passes the result to the
 * matching script builder. PrefixRule supplies the schema prefix written before names. For stored
 * source, HeaderScanner tokenises the header while skipping comments, findSourceHeader records
 * where the kind and name stand, and sourceScript uses those positions to insert CREATE OR REPLACE
 * and the owner prefix. The drop and alter builders take the owner and name directly and always
 * quote both.
 */
#include "ddl/objtext.h"

#include "core/settings.h"
#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"

#include <QTextStream>

#include <stdexcept>

namespace ObjectText {

QString PrefixRule::prefix(const QString &owner, const QString &referenceOwner) const
{
    // Passes the rule's settings to OwnerPrefix; referenceOwner is the owner the prefix is
    // relative to.
    return OwnerPrefix(owner, referenceOwner, textOutput, schema, userName, lowerCaseNames);
}

// ---- Sequences -------------------------------------------------------------------------

SequenceDef sequenceFromRow(const QStringList &row)
{
    // The row columns are, in order: last number, min, max, increment, cycle flag, order flag and
    // cache size; a cache of "0" is kept as empty, which the script writes as NOCACHE.
    SequenceDef d;
    d.lastNumber = row.value(0).trimmed();
    d.minValue = row.value(1).trimmed();
    d.maxValue = row.value(2).trimmed();
    d.increment = row.value(3).trimmed();
    d.cycle = row.value(4) == QLatin1String("Y");
    d.order = row.value(5) == QLatin1String("Y");
    d.cache = row.value(6) == QLatin1String("0") ? QString() : row.value(6);
    bool ok = false;
    qlonglong inc = d.increment.toLongLong(&ok);
    // An increment that does not parse counts as 0, so neither noMax nor noMin is set.
    if (!ok)
        inc = 0;
    // The dictionary writes the "no limit" values as 27 or 28 digits.
    d.noMax = (inc > 0 && d.maxValue.size() > 26) || (inc < 0 && d.maxValue == QLatin1String("-1"));
    // An ascending sequence whose minimum is 1 is written as NOMINVALUE; for example, increment 1
    // with min "1" and a 28-digit max gives NOMINVALUE and NOMAXVALUE.
    d.noMin = (inc > 0 && d.minValue == QLatin1String("1")) || (inc < 0 && d.minValue.size() > 26);
    return d;
}

QStringList sequenceScript(const SequenceDef &def, const QString &prefix, const QString &name,
                           bool lowerCaseNames)
{
    // The sequence restarts at the last number the dictionary read; empty fields give no clause.
    QStringList lines;
    lines << QStringLiteral("CREATE SEQUENCE ") + prefix + QuoteName(name, lowerCaseNames);
    if (!def.increment.isEmpty())
        lines << QStringLiteral("INCREMENT BY ") + def.increment;
    if (!def.lastNumber.isEmpty())
        lines << QStringLiteral("START WITH ") + def.lastNumber;
    if (def.noMax)
        lines << QStringLiteral("NOMAXVALUE");
    else if (!def.maxValue.isEmpty())
        lines << QStringLiteral("MAXVALUE ") + def.maxValue;
    if (def.noMin)
        lines << QStringLiteral("NOMINVALUE");
    else if (!def.minValue.isEmpty())
        lines << QStringLiteral("MINVALUE ") + def.minValue;
    lines << (def.cycle ? QStringLiteral("CYCLE ") : QStringLiteral("NOCYCLE "));
    lines << (def.cache.isEmpty() ? QStringLiteral("NOCACHE")
                                  : QStringLiteral("CACHE ") + def.cache);
    lines << (def.order ? QStringLiteral("ORDER ") : QStringLiteral("NOORDER "));
    lines << QStringLiteral("/");
    return lines;
}

QStringList sequenceAlterScript(const SequenceDef &read, const SequenceDef &edited,
                                const QString &owner, const QString &name)
{
    // Only clauses whose edited value differs from the read one are written, and an edited value
    // left empty is never written; the start value is not compared.
    QStringList lines;
    if (edited.increment != read.increment && !edited.increment.isEmpty())
        lines << QStringLiteral("INCREMENT BY ") + edited.increment;
    // NOMAXVALUE is written only when it is newly chosen; a limit that is still in force is
    // compared by its text.
    if (edited.noMax && !read.noMax)
        lines << QStringLiteral("NOMAXVALUE");
    else if (!edited.noMax && edited.maxValue != read.maxValue && !edited.maxValue.isEmpty())
        lines << QStringLiteral("MAXVALUE ") + edited.maxValue;
    if (edited.noMin && !read.noMin)
        lines << QStringLiteral("NOMINVALUE");
    else if (!edited.noMin && edited.minValue != read.minValue && !edited.minValue.isEmpty())
        lines << QStringLiteral("MINVALUE ") + edited.minValue;
    if (edited.cycle != read.cycle)
        lines << (edited.cycle ? QStringLiteral("CYCLE ") : QStringLiteral("NOCYCLE "));
    if (edited.cache != read.cache)
        lines << (edited.cache.isEmpty() ? QStringLiteral("NOCACHE")
                                         : QStringLiteral("CACHE ") + edited.cache);
    if (edited.order != read.order)
        lines << (edited.order ? QStringLiteral("ORDER ") : QStringLiteral("NOORDER "));
    // With nothing changed, the list stays empty and no ALTER statement is emitted.
    if (lines.isEmpty())
        return lines;
    lines.prepend(QStringLiteral("ALTER SEQUENCE ") + QuoteName(owner) + QLatin1Char('.') +
                  QuoteName(name));
    lines << QStringLiteral("/");
    return lines;
}

QStringList sequenceDropScript(const QString &owner, const QString &name)
{
    return {QStringLiteral("DROP SEQUENCE ") + QuoteName(owner) + QLatin1Char('.') +
                QuoteName(name),
            QStringLiteral("/")};
}

// ---- Synonyms --------------------------------------------------------------------------

QStringList synonymScript(const SynonymDef &def, const PrefixRule &rule)
{
    // A PUBLIC synonym takes no schema prefix.
    const bool isPublic = def.owner == QLatin1String("PUBLIC");
    QString line = isPublic ? QStringLiteral("CREATE PUBLIC SYNONYM ") +
                                  QuoteName(def.name, rule.lowerCaseNames)
                            : QStringLiteral("CREATE SYNONYM ") + rule.prefix(def.owner) +
                                  QuoteName(def.name, rule.lowerCaseNames);
    // The target's prefix is relative to the synonym's owner, so a target in the same schema can
    // go without one.
    line += QStringLiteral(" FOR ") + rule.prefix(def.targetOwner, def.owner) +
            QuoteName(def.targetName, rule.lowerCaseNames);
    if (!def.dbLink.isEmpty())
        line += QLatin1Char('@') + QuoteName(def.dbLink, rule.lowerCaseNames);
    return {line, QStringLiteral("/")};
}

QStringList synonymDropScript(const QString &owner, const QString &name, bool separator)
{
    QStringList lines{owner == QLatin1String("PUBLIC")
                          ? QStringLiteral("DROP PUBLIC SYNONYM ") + QuoteName(name)
                          : QStringLiteral("DROP SYNONYM ") + QuoteName(owner) + QLatin1Char('.') +
                                QuoteName(name)};
    // The "/" line is optional so that callers can build the statement without it.
    if (separator)
        lines << QStringLiteral("/");
    return lines;
}

// ---- Stored program source -------------------------------------------------------------

namespace {

// A word or quoted name of the unit's header, found by scanning from the top of the
// stored text past blanks and comments.
struct HeaderToken
{
    // -1 marks the end of the text; isWord never matches it.
    int line = -1;
    int column = 0;
    int length = 0;
    QString text;
};

// Keeps its position and the open-comment state between calls, so a block comment running over
// several lines is skipped as a whole. A quoted name, with doubled quotes inside it, is one token;
// a run of letters, digits, _, $ and # is one token; any other character, such as ".", is a token
// of its own.
class HeaderScanner
{
public:
    explicit HeaderScanner(const QStringList &lines) : m_lines(lines) {}

    // The next token, or one with line -1 at the end of the text.
    HeaderToken next()
    {
        for (;;) {
            if (m_line >= m_lines.size())
                return {};
            const QString &l = m_lines[m_line];
            if (m_inComment) {
                // Inside a block comment, only its end is searched for; a line without it is
                // skipped entirely.
                const int close = l.indexOf(QLatin1String("*/"), m_column);
                if (close < 0) {
                    ++m_line;
                    m_column = 0;
                    continue;
                }
                m_inComment = false;
                m_column = close + 2;
                continue;
            }
            while (m_column < l.size() && l[m_column].isSpace())
                ++m_column;
            // An empty rest of line, or a line comment, moves the scanner to the next line.
            if (m_column >= l.size() || l.mid(m_column, 2) == QLatin1String("--")) {
                ++m_line;
                m_column = 0;
                continue;
            }
            if (l.mid(m_column, 2) == QLatin1String("/*")) {
                m_inComment = true;
                m_column += 2;
                continue;
            }
            HeaderToken t;
            t.line = m_line;
            t.column = m_column;
            // Starting at one past the first character makes every token at least one character
            // long.
            int end = m_column + 1;
            if (l[m_column] == QLatin1Char('"')) {
                while (end < l.size()) {
                    if (l[end] == QLatin1Char('"')) {
                        // A doubled quote stays inside the name; an unclosed quote runs to the end
                        // of the line.
                        if (end + 1 < l.size() && l[end + 1] == QLatin1Char('"')) {
                            end += 2;
                            continue;
                        }
                        ++end;
                        break;
                    }
                    ++end;
                }
            } else if (l[m_column].isLetterOrNumber() || l[m_column] == QLatin1Char('_') ||
                       l[m_column] == QLatin1Char('$') || l[m_column] == QLatin1Char('#')) {
                while (end < l.size() && (l[end].isLetterOrNumber() || l[end] == QLatin1Char('_') ||
                                          l[end] == QLatin1Char('$') || l[end] == QLatin1Char('#')))
                    ++end;
            }
            t.length = end - m_column;
            t.text = l.mid(m_column, t.length);
            m_column = end;
            return t;
        }
    }

private:
    // Holds a reference only, so the scanned list must outlive the scanner.
    const QStringList &m_lines;
    int m_line = 0;
    int m_column = 0;
    bool m_inComment = false;
};

bool isWord(const HeaderToken &t, const char *word)
{
    return t.line >= 0 && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

SourceHeader findSourceHeader(const QStringList &lines)
{
    SourceHeader h;
    HeaderScanner scan(lines);
    HeaderToken t = scan.next();
    // Example: "create or replace package body S.P" gives hasCreate, PACKAGE as the kind, BODY as
    // its last word, S.P as the name and P as the bare name.
    if (isWord(t, "CREATE")) {
        h.hasCreate = true;
        t = scan.next();
        if (isWord(t, "OR")) {
            // The word after OR is taken to be REPLACE and is not checked.
            t = scan.next(); // REPLACE
            t = scan.next();
        }
    }
    if (t.line < 0)
        return h;
    // The kind position is recorded even for a word that is not a known kind, so that sourceScript
    // can still put CREATE OR REPLACE before it.
    h.kindLine = t.line;
    h.kindColumn = t.column;
    const bool twoWords = isWord(t, "PACKAGE") || isWord(t, "TYPE");
    if (!isWord(t, "PROCEDURE") && !isWord(t, "FUNCTION") && !twoWords && !isWord(t, "TRIGGER"))
        return h;
    HeaderToken last = t;
    t = scan.next();
    if (twoWords && isWord(t, "BODY")) {
        last = t;
        t = scan.next();
    }
    if (t.line < 0 || t.length == 0)
        return h;
    // The kind ends after its last word, which is BODY when present; the prefix goes right after
    // it.
    h.kindEndLine = last.line;
    h.kindEndColumn = last.column + last.length;
    h.nameLine = t.line;
    h.nameColumn = t.column;
    h.bareColumn = t.column;
    h.nameEnd = t.column + t.length;
    // An owner already written (OWNER.NAME): the name proper follows the dot.
    const HeaderToken dot = scan.next();
    // An owner counts only when the dot and the bare name are on the same line as the first name
    // token.
    if (dot.line == t.line && dot.text == QLatin1String(".")) {
        const HeaderToken bare = scan.next();
        if (bare.line == t.line && bare.length > 0) {
            h.bareColumn = bare.column;
            h.nameEnd = bare.column + bare.length;
        }
    }
    h.found = true;
    return h;
}

QStringList sourceScript(const QStringList &stored, int typeCode, const QString &name,
                         const QString &prefix, const QString &owner)
{
    QStringList lines = stored;
    // Java source is framed without scanning; the owner is written only when a prefix is asked
    // for, and both names are quoted with their inner quotes doubled.
    if (typeCode == VxType::JavaSource) {
        // Java text carries no PL/SQL header: the statement frames it.
        QString head = QStringLiteral("CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED ");
        if (!prefix.isEmpty())
            head += QLatin1Char('"') +
                    QString(owner).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                    QStringLiteral("\".");
        head += QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                QStringLiteral("\" AS");
        lines.prepend(head);
        lines << QStringLiteral("/");
        return lines;
    }
    const SourceHeader h = findSourceHeader(lines);
    const QString bareName =
        h.found ? lines[h.nameLine].mid(h.bareColumn, h.nameEnd - h.bareColumn) : QString();
    // A header naming another unit is left as it is.
    bool sameName = bareName.compare(name, Qt::CaseInsensitive) == 0;
    if (bareName.size() >= 2 && bareName.startsWith(QLatin1Char('"')) &&
        bareName.endsWith(QLatin1Char('"')))
        sameName = bareName.mid(1, bareName.size() - 2)
                       .replace(QLatin1String("\"\""), QLatin1String("\"")) == name;
    if (h.found && !prefix.isEmpty() && sameName) {
        QString &l = lines[h.nameLine];
        int from = h.nameColumn;
        QString insert = prefix;
        // Blanks between the kind and the name on one line become one; a comment stays.
        if (h.kindEndLine == h.nameLine &&
            l.mid(h.kindEndColumn, h.nameColumn - h.kindEndColumn).trimmed().isEmpty()) {
            from = h.kindEndColumn;
            insert.prepend(QLatin1Char(' '));
        }
        // An owner already written before the name is replaced.
        l.replace(from, h.bareColumn - from, insert);
    }
    if (!lines.isEmpty()) {
        // A header that already has CREATE is left as written; text with no token at all gets
        // CREATE OR REPLACE at the start of its first line.
        if (h.kindLine >= 0 && !h.hasCreate)
            lines[h.kindLine].insert(h.kindColumn, QStringLiteral("CREATE OR REPLACE "));
        else if (h.kindLine < 0)
            lines[0].prepend(QStringLiteral("CREATE OR REPLACE "));
    }
    lines << QStringLiteral("/");
    return lines;
}

// ---- Reading and writing ---------------------------------------------------------------

bool hasGenerator(int typeCode)
{
    // The types that generatedText can produce text for: sequences and synonyms from their
    // dictionary rows, the rest from stored source.
    switch (typeCode) {
    case VxType::Sequence:
    case VxType::Synonym:
    case VxType::Procedure:
    case VxType::Function:
    case VxType::Package:
    case VxType::PackageBody:
    case VxType::Type:
    case VxType::TypeBody:
    case VxType::JavaSource:
        return true;
    default:
        return false;
    }
}

QStringList storedSource(VxConnection &connection, int typeCode, const QString &owner,
                         const QString &name)
{
    // One row per stored line, taken in the order the query returns them, bound by owner, name and
    // the type's name.
    const QList<QStringList> rows = connection.queryRows(
        QString::fromLatin1(sourceQuery()), {{QStringLiteral("OWNER"), owner},
                                             {QStringLiteral("NAME"), name},
                                             {QStringLiteral("TYPE"), TypeNameOf(typeCode)}});
    QStringList stored;
    for (const QStringList &row : rows) {
        QString text = row.value(0);
        // Each stored line ends in a newline; it is dropped so that every entry holds one line
        // without its end.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        stored << text;
    }
    return stored;
}

QStringList generatedText(VxConnection &connection, int typeCode, const QString &owner,
                          const QString &name, const PrefixRule &rule, bool nullLine)
{
    QStringList lines;
    // Raised when the dictionary has no rows for the object; other type codes simply give empty
    // text.
    auto notFound = [&] {
        throw std::runtime_error(
            (owner + QLatin1Char('.') + name + QStringLiteral(" が見つかりません。"))
                .toStdString());
    };
    if (typeCode == VxType::Sequence) {
        const QList<QStringList> rows = connection.queryRows(
            QString::fromLatin1(sequenceQuery()),
            {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
        if (rows.isEmpty())
            notFound();
        lines = sequenceScript(sequenceFromRow(rows.first()), rule.prefix(owner), name,
                               rule.lowerCaseNames);
    } else if (typeCode == VxType::Synonym) {
        const QList<QStringList> rows = connection.queryRows(
            QString::fromLatin1(synonymQuery()),
            {{QStringLiteral("AOWNER"), owner}, {QStringLiteral("ANAME"), name}});
        if (rows.isEmpty())
            notFound();
        SynonymDef def;
        def.owner = owner;
        def.name = name;
        def.targetOwner = rows.first().value(0);
        def.targetName = rows.first().value(1);
        def.dbLink = rows.first().value(2);
        lines = synonymScript(def, rule);
    } else if (hasGenerator(typeCode)) {
        const QStringList stored = storedSource(connection, typeCode, owner, name);
        if (stored.isEmpty())
            notFound();
        // The owner is its own reference: with Schema 2 stored source has no prefix.
        lines = sourceScript(stored, typeCode, name, rule.prefix(owner), owner);
    }
    RemoveEmptyLines(lines, nullLine);
    return lines;
}

QStringList grantScript(VxConnection &connection, const QString &owner, const QString &name,
                        int schemaSetting)
{
    // "=" for one object: LIKE would read "_" in a name as a wildcard.
    const bool all = owner == QLatin1String("%") || name == QLatin1String("%");
    const QString op = all ? QStringLiteral(" LIKE ") : QStringLiteral(" = ");
    QString sql = QString::fromLatin1(grantQuerySelect());
    // The DBA view names the owner column OWNER, while the ALL view names it TABLE_SCHEMA.
    if (connection.isDba())
        sql += QStringLiteral(" FROM DBA_TAB_PRIVS WHERE OWNER") + op +
               QStringLiteral(":OWNER AND TABLE_NAME") + op + QStringLiteral(":NAME");
    else
        sql += QStringLiteral(" FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA") + op +
               QStringLiteral(":OWNER AND TABLE_NAME") + op + QStringLiteral(":NAME");
    sql += QStringLiteral(" ORDER BY 1, 2, 3");
    const QList<QStringList> rows = connection.queryRows(
        sql, {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
    // Setting 0 always prefixes, setting 1 prefixes only objects outside the connected user's
    // schema, and any other setting never prefixes.
    const bool prefix =
        schemaSetting == 0 || (schemaSetting == 1 && owner.trimmed() != connection.userName());
    QStringList lines;
    for (const QStringList &row : rows) {
        // Row columns are grantee, privilege, grantable and table name; the two shortened
        // privilege names are completed.
        QString privilege = row.value(1).trimmed();
        if (privilege == QLatin1String("ON COMMIT"))
            privilege = QStringLiteral("ON COMMIT REFRESH");
        else if (privilege == QLatin1String("QUERY REWR"))
            privilege = QStringLiteral("QUERY REWRITE");
        const QString table =
            (prefix ? QuoteName(owner) + QLatin1Char('.') : QString()) + QuoteName(row.value(3));
        QString line = QStringLiteral("GRANT ") + privilege + QStringLiteral(" ON ") + table +
                       QStringLiteral(" TO ") + QuoteName(row.value(0));
        if (row.value(2) == QLatin1String("YES"))
            line += QStringLiteral(" WITH GRANT OPTION");
        lines << line << QStringLiteral("/");
    }
    return lines;
}

} // namespace ObjectText
