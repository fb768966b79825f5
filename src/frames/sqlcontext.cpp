/*
 * Reads the SQL around a caret for name completion. at() finds the word being typed and, after a
 * ".", the qualifier and its optional owner, then picks the statement covering the caret's line
 * and passes its text to sourcesOf(). sourcesOf() tokenizes that statement and collectSources()
 * reads the item lists after FROM, JOIN, UPDATE and INTO. In the tokens, plain words are
 * upper-cased, quoted names keep their case and literals shrink to one "'" symbol. Parenthesised
 * items become subquery sources whose output names come from subqueryColumns(), and source()
 * matches the qualifier against the collected items, aliases first.
 */
#include "frames/sqlcontext.h"

#include "app/sqltokens.h"
#include "core/sqlsplit.h"
#include "core/vxtext.h"

#include <QSet>

namespace {

// Characters that continue an unquoted name; the same test splits words in tokensOf() and finds
// the prefix, qualifier and owner in at().
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// A word of SQL: a name (upper-cased unless quoted) or a single symbol.
struct Token
{
    QString text;
    bool name = false;
    bool quoted = false;
    int start = 0;
};

QList<Token> tokensOf(const QString &text)
{
    QList<Token> tokens;
    for (const SqlTokens::Stretch &s : SqlTokens::split(text)) {
        if (s.kind == SqlTokens::Kind::QuotedName) {
            // A closed quoted name drops both quotes, an unclosed one only the opening quote;
            // doubled quotes inside stand for one, so "a""b" gives a"b.
            QString inner = text.mid(s.start + 1, s.length - (s.closed ? 2 : 1));
            tokens.append({inner.replace(QStringLiteral("\"\""), QStringLiteral("\"")), true, true,
                           int(s.start)});
            continue;
        }
        // Literals stay as one non-name "'" token, so a list reader stops at them instead of
        // taking the next word; comments and every other non-plain stretch leave no token.
        if (s.kind != SqlTokens::Kind::Plain) {
            if (s.kind == SqlTokens::Kind::Literal)
                tokens.append({QStringLiteral("'"), false, false, int(s.start)});
            continue;
        }
        qsizetype i = s.start;
        const qsizetype end = s.start + s.length;
        // Splits a plain stretch into upper-cased words and one-character symbols, skipping
        // spaces; start keeps each token's offset in the text.
        while (i < end) {
            const QChar c = text[i];
            if (c.isSpace()) {
                ++i;
            } else if (isWordChar(c)) {
                qsizetype j = i;
                while (j < end && isWordChar(text[j]))
                    ++j;
                tokens.append({text.mid(i, j - i).toUpper(), true, false, int(i)});
                i = j;
            } else {
                tokens.append({QString(c), false, false, int(i)});
                ++i;
            }
        }
    }
    return tokens;
}

bool isKeyword(const Token &t)
{
    // Words that end a source list or stand where an alias could; a quoted word is never one, so a
    // quoted "WHERE" can still be an alias.
    static const QSet<QString> ends{
        QStringLiteral("WHERE"),     QStringLiteral("GROUP"),   QStringLiteral("ORDER"),
        QStringLiteral("HAVING"),    QStringLiteral("CONNECT"), QStringLiteral("START"),
        QStringLiteral("UNION"),     QStringLiteral("MINUS"),   QStringLiteral("INTERSECT"),
        QStringLiteral("JOIN"),      QStringLiteral("ON"),      QStringLiteral("SET"),
        QStringLiteral("INNER"),     QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),
        QStringLiteral("FULL"),      QStringLiteral("CROSS"),   QStringLiteral("NATURAL"),
        QStringLiteral("OUTER"),     QStringLiteral("USING"),   QStringLiteral("FOR"),
        QStringLiteral("VALUES"),    QStringLiteral("SELECT"),  QStringLiteral("FROM"),
        QStringLiteral("RETURNING"), QStringLiteral("INTO"),    QStringLiteral("WITH"),
    };
    return t.name && !t.quoted && ends.contains(t.text);
}

// Index of the ")" closing the "(" at open; the last token when unclosed.
qsizetype closingParen(const QList<Token> &t, qsizetype open)
{
    // Counts only symbol tokens, so a quoted name spelt "(" doesn't move the depth. Example: for (
    // A ( B ) ) with open at 0 the depth goes 1, 2, 1, 0 and index 5 comes back.
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (t[i].text == u'(' && !t[i].name)
            ++depth;
        else if (t[i].text == u')' && !t[i].name && --depth == 0)
            return i;
    }
    return t.size() - 1;
}

// The output names of a subquery's select list; "*" leaves them to its first table.
void subqueryColumns(const QList<Token> &t, qsizetype from, qsizetype to,
                     TvxSqlContext::Source &source)
{
    // from..to spans the tokens inside the subquery's parentheses; anything not starting with
    // SELECT yields no columns.
    if (from > to || !(t[from].name && t[from].text == QLatin1String("SELECT")))
        return;
    qsizetype i = from + 1;
    QList<Token> item;
    // Takes the last token of a select item as its output name: a.x AS y gives Y, a.x gives X; an
    // item ending in ")" without an alias gives none, and one ending in "*" (t.* too) marks
    // starTable for the FROM lookup below.
    const auto finish = [&] {
        if (item.isEmpty())
            return;
        if (item.last().text == u'*' && !item.last().name) {
            source.starTable = QStringLiteral("*");
        } else if (item.last().name) {
            source.columns.append(item.last().text);
        }
        item.clear();
    };
    int depth = 0;
    // Walks the select list up to the first FROM outside parentheses, cutting items at top-level
    // commas; afterwards i sits on that FROM, or past to when there is none.
    for (; i <= to; ++i) {
        const Token &k = t[i];
        if (!k.name && k.text == u'(')
            ++depth;
        else if (!k.name && k.text == u')')
            --depth;
        if (depth == 0 && k.name && !k.quoted && k.text == QLatin1String("FROM"))
            break;
        if (depth == 0 && !k.name && k.text == u',')
            finish();
        else
            item.append(k);
    }
    finish();
    // Example: SELECT * FROM hr.emp leaves HR . EMP after FROM, giving starOwner HR and starTable
    // EMP; without a FROM, i + 1 exceeds to and starTable stays empty.
    if (source.starTable == u'*') {
        source.starTable.clear();
        // The first item after FROM names the table whose columns "*" gives.
        if (i + 1 <= to && t[i + 1].name) {
            if (i + 3 <= to && t[i + 2].text == u'.' && t[i + 3].name) {
                source.starOwner = t[i + 1].text;
                source.starTable = t[i + 3].text;
            } else {
                source.starTable = t[i + 1].text;
            }
        }
    }
}

// Every token is visited, so a FROM inside a subquery adds that subquery's tables as well. Only
// FROM lists continue over commas; JOIN, UPDATE and INTO take one item each.
void collectSources(const QList<Token> &t, QList<TvxSqlContext::Source> &out)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!t[i].name || t[i].quoted)
            continue;
        const QString &w = t[i].text;
        const bool listStart = w == QLatin1String("FROM");
        if (!listStart && w != QLatin1String("JOIN") && w != QLatin1String("UPDATE") &&
            w != QLatin1String("INTO"))
            continue;
        qsizetype j = i + 1;
        while (j < t.size()) {
            TvxSqlContext::Source source;
            // A "(" item is a subquery: its columns are read and scanning resumes after the
            // closing parenthesis, or past the end when it is unclosed.
            if (!t[j].name && t[j].text == u'(') {
                const qsizetype close = closingParen(t, j);
                source.subquery = true;
                subqueryColumns(t, j + 1, close - 1, source);
                j = close + 1;
            } else if (t[j].name && !isKeyword(t[j])) {
                source.name = t[j].text;
                ++j;
                // owner.name moves the first word to owner. Example: FROM hr.emp e gives owner HR,
                // name EMP, alias E.
                if (j + 1 < t.size() && t[j].text == u'.' && !t[j].name && t[j + 1].name) {
                    source.owner = source.name;
                    source.name = t[j + 1].text;
                    j += 2;
                }
                if (j + 1 < t.size() && t[j].text == u'@' && !t[j].name)
                    j += 2; // a database link: the name stays as written
            } else {
                break;
            }
            if (j < t.size() && t[j].name && !t[j].quoted && t[j].text == QLatin1String("AS"))
                ++j;
            // An alias is any following non-keyword name, quoted ones included; in FROM emp WHERE
            // the alias stays empty because WHERE is a keyword.
            if (j < t.size() && t[j].name && !isKeyword(t[j])) {
                source.alias = t[j].text;
                ++j;
            }
            out.append(source);
            // Example: FROM a x, b JOIN c yields A (alias X) and B here; JOIN ends the list, and C
            // is added when the outer loop reaches JOIN.
            if (!listStart || j >= t.size() || t[j].name || t[j].text != u',')
                break;
            ++j;
        }
    }
}

} // namespace

const TvxSqlContext::Source *TvxSqlContext::source() const
{
    // A written owner (s.x.) means the qualifier names a dictionary object, not an item of the
    // statement.
    if (!qualifierOwner.isEmpty())
        return nullptr;
    for (const Source &s : sources) {
        if (!s.alias.isEmpty() && s.alias == qualifier)
            return &s;
    }
    // A table with an alias is found only by that alias, and a subquery is never found by a name.
    for (const Source &s : sources) {
        if (s.alias.isEmpty() && !s.subquery && s.name == qualifier)
            return &s;
    }
    return nullptr;
}

QList<TvxSqlContext::Source> TvxSqlContext::sourcesOf(const QString &statement)
{
    QList<Source> out;
    collectSources(tokensOf(statement), out);
    return out;
}

TvxSqlContext TvxSqlContext::at(const QString &text, int caret)
{
    TvxSqlContext context;
    // Carets outside the text are clamped. When the character before the caret is not plain SQL,
    // the context keeps its defaults, kind None with an empty prefix.
    caret = qBound(0, caret, int(text.size()));
    if (caret > 0 && SqlTokens::kindAt(text, caret - 1) != SqlTokens::Kind::Plain)
        return context;
    int start = caret;
    while (start > 0 && isWordChar(text[start - 1]))
        --start;
    context.prefix = text.mid(start, caret - start);
    context.prefixStart = start;
    context.kind = Names;
    if (start > 0 && text[start - 1] == u'.') {
        context.kind = Members;
        int end = start - 1;
        // A quoted qualifier keeps its case: in "Ab".x the quotes sit at 0 and 3 and the dot at 4,
        // so qualifier is mid(1, 2) = Ab. A missing opening quote or an empty qualifier gives a
        // None context.
        if (end > 0 && text[end - 1] == u'"') {
            const int open = int(text.lastIndexOf(u'"', end - 2));
            if (open < 0)
                return {};
            context.qualifier = text.mid(open + 1, end - open - 2);
            end = open;
        } else {
            int q = end;
            while (q > 0 && isWordChar(text[q - 1]))
                --q;
            context.qualifier = text.mid(q, end - q).toUpper();
            end = q;
        }
        if (context.qualifier.isEmpty())
            return {};
        // The owner of s.x. takes only word characters before that dot and is upper-cased.
        if (end > 1 && text[end - 1] == u'.') {
            int q = end - 1;
            while (q > 0 && isWordChar(text[q - 1]))
                --q;
            context.qualifierOwner = text.mid(q, end - 1 - q).toUpper();
        }
    }
    // The statement around the caret, text after it included.
    const QStringList lines = EditorLines(text + u'\n');
    // caretLine counts the newlines before the caret; the statement whose line range holds it
    // supplies the sources, and when no statement covers that line the sources stay empty.
    const int caretLine = int(text.left(caret).count(u'\n'));
    for (const VxSql::Statement &s : VxSql::splitStatements(lines)) {
        if (caretLine >= s.firstLine && caretLine <= s.firstLine + s.lines.size() - 1) {
            context.sources = sourcesOf(s.lines.join(u'\n'));
            break;
        }
    }
    return context;
}
