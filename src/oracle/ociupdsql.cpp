/*
 * Builds and runs the SQL that writes a query's edited rows back to its first FROM table. A small
 * tokenizer and OCIAnalyzeSelect break the prepared SELECT text into select items and FROM items.
 * analyze() then checks those names against the data dictionary and gives each field a role:
 * target column, key, WHERE use and whether it may be updated. generate() turns the roles into
 * lock, update, insert, delete and refresh texts, and Apply() decides through runs() whether a
 * step takes place before execute() binds the OLD_ and NEW_ parameters and requires that exactly
 * one row is hit. Roles are computed once and kept until Reset(), and m_locked carries the lock
 * state between the Lock and Unlock steps.
 */
#include "oracle/ociupdsql.h"

#include <cmath>

// The array is indexed by the kind's value with no bounds check, so its order must match
// TOCISQLKind.
QString OCISQLKindName(TOCISQLKind kind)
{
    static const char *const names[] = {"Lock", "Unlock", "Update", "Insert", "Delete", "Refresh"};
    return QString::fromLatin1(names[kind]);
}

// ---- Select shape ------------------------------------------------------------------

namespace {

// One lexical unit of the select text, just enough to find items, aliases and tables.
struct Token
{
    enum Type { Ident, Quoted, Text, Number, Punct };
    Type type;
    QString text; // identifiers upper-cased, quoted ones without their quotes
    // Only identifiers can match, and identifiers are stored upper-cased, so callers pass
    // upper-case words. A quoted name never counts as a keyword.
    bool is(const char *word) const { return type == Ident && text == QLatin1String(word); }
    bool punct(char c) const
    {
        return type == Punct && text.size() == 1 && text[0] == QLatin1Char(c);
    }
};

// Skips whitespace and both comment styles, and emits one token per string literal, quoted name,
// identifier (which may contain $ and #), number or single punctuation character. An unterminated
// string, quoted name or block comment runs to the end of the text instead of failing.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const int n = int(s.size());
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            // A doubled quote stays inside the literal, so 'it''s' is one Text token that keeps
            // its outer quotes.
            int j = i + 1;
            while (j < n) {
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.append({Token::Text, s.mid(i, j + 1 - i)});
            i = j + 1;
        } else if (c == u'"') {
            const int end = int(s.indexOf(u'"', i + 1));
            const int stop = end < 0 ? n : end;
            out.append({Token::Quoted, s.mid(i + 1, stop - i - 1)});
            i = stop + 1;
        } else if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n &&
                   (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'$' || s[j] == u'#'))
                ++j;
            out.append({Token::Ident, s.mid(i, j - i).toUpper()});
            i = j;
        } else if (c.isDigit()) {
            // Only digits and dots are gathered, so 1e5 splits into Number "1" and Ident "E5".
            // Neither can form a column path.
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            out.append({Token::Number, s.mid(i, j - i)});
            i = j;
        } else {
            out.append({Token::Punct, QString(c)});
            ++i;
        }
    }
    return out;
}

bool isName(const Token &t)
{
    return t.type == Token::Ident || t.type == Token::Quoted;
}

// These words start a clause or a join, so classify and fromItem never take them as an alias.
bool reserved(const Token &t)
{
    static const char *const words[] = {
        "FROM",  "WHERE",     "GROUP",   "ORDER", "HAVING", "CONNECT", "START", "UNION",
        "MINUS", "INTERSECT", "FOR",     "JOIN",  "INNER",  "LEFT",    "RIGHT", "FULL",
        "OUTER", "CROSS",     "NATURAL", "ON",    "USING",  "AS",      "SELECT"};
    if (t.type != Token::Ident)
        return false;
    for (const char *w : words)
        if (t.is(w))
            return true;
    return false;
}

// Splits tokens [from, to) at top-level commas.
QList<QList<Token>> splitTop(const QList<Token> &t, int from, int to)
{
    // The list starts with one empty part, so an empty range yields no parts and "a,,b" yields an
    // empty middle part. A surplus ')' drives depth below zero, and later commas are then not
    // split.
    QList<QList<Token>> parts(1);
    int depth = 0;
    for (int i = from; i < to; ++i) {
        if (t[i].punct('('))
            ++depth;
        else if (t[i].punct(')'))
            --depth;
        if (depth == 0 && t[i].punct(',')) {
            parts.append(QList<Token>());
            continue;
        }
        parts.last().append(t[i]);
    }
    if (parts.size() == 1 && parts[0].isEmpty())
        parts.clear();
    return parts;
}

// The alias is removed first, then the rest is matched against *, name.* and a dotted column path,
// and anything else is an Expression. Examples: "t.col x" gives alias X, qualifier T and column
// COL; "count(*) cnt" gives alias CNT and an Expression.
TOCISelectShape::Item classify(const QList<Token> &t)
{
    TOCISelectShape::Item item;
    int n = int(t.size());
    // A trailing alias: [AS] name after a complete expression.
    if (n >= 2 && isName(t[n - 1]) && !reserved(t[n - 1])) {
        if (t[n - 2].is("AS")) {
            item.alias = t[n - 1].text;
            n -= 2;
        } else if (isName(t[n - 2]) || t[n - 2].punct(')') || t[n - 2].type == Token::Text ||
                   t[n - 2].type == Token::Number || t[n - 2].punct('*')) {
            item.alias = t[n - 1].text;
            n -= 1;
        }
    }
    if (n == 1 && t[0].punct('*')) {
        item.kind = TOCISelectShape::Item::Star;
        return item;
    }
    if (n == 3 && isName(t[0]) && t[1].punct('.') && t[2].punct('*')) {
        item.kind = TOCISelectShape::Item::Star;
        item.qualifier = t[0].text;
        return item;
    }
    // [[owner.]table.]column
    if (n == 1 || n == 3 || n == 5) {
        // A path alternates names and dots. The qualifier is the name just before the column, so
        // in owner.table.column it is the table and the owner is dropped.
        bool path = true;
        for (int i = 0; i < n; ++i)
            path = path && (i % 2 == 0 ? isName(t[i]) : t[i].punct('.'));
        if (path) {
            item.column = t[n - 1].text;
            item.qualifier = n >= 3 ? t[n - 3].text : QString();
            const bool rowid = t[n - 1].type == Token::Ident && t[n - 1].is("ROWID");
            item.kind = rowid ? TOCISelectShape::Item::Rowid : TOCISelectShape::Item::Column;
            // These pseudo-columns look like plain names but cannot be written, so they are
            // treated as expressions. A qualified t.ROWID still counts as Rowid.
            if (t[n - 1].type == Token::Ident && (t[n - 1].is("ROWNUM") || t[n - 1].is("LEVEL") ||
                                                  t[n - 1].is("SYSDATE") || t[n - 1].is("USER")))
                item.kind = TOCISelectShape::Item::Expression;
            return item;
        }
    }
    item.kind = TOCISelectShape::Item::Expression;
    return item;
}

// Takes [owner.]name and an optional alias from one FROM item. A subquery or any item not starting
// with a name gives an empty FromItem. The text keeps the quotes of quoted parts so that it can be
// put back into generated SQL.
TOCISelectShape::FromItem fromItem(const QList<Token> &t)
{
    TOCISelectShape::FromItem f;
    const int n = int(t.size());
    if (n == 0 || !isName(t[0]))
        return f;
    int i = 0;
    QString first = t[0].text, second;
    QString text = t[0].type == Token::Quoted ? u'"' + t[0].text + u'"' : t[0].text;
    i = 1;
    if (i + 1 < n && t[i].punct('.') && isName(t[i + 1])) {
        second = t[i + 1].text;
        text += u'.' + (t[i + 1].type == Token::Quoted ? u'"' + second + u'"' : second);
        i += 2;
    }
    if (i < n && t[i].punct('@'))
        return f; // a remote table: not described here
    if (second.isEmpty()) {
        f.name = first;
    } else {
        f.owner = first;
        f.name = second;
    }
    f.text = text;
    if (i < n && isName(t[i]) && !reserved(t[i]))
        f.alias = t[i].text;
    return f;
}

} // namespace

// The text counts as simple only when it selects from named tables without DISTINCT or UNIQUE,
// grouping, HAVING or set operators. Leading parentheses are skipped so that a bracketed SELECT is
// still recognised.
TOCISelectShape OCIAnalyzeSelect(const QString &text)
{
    TOCISelectShape shape;
    const QList<Token> t = tokenize(text);
    int i = 0;
    while (i < t.size() && t[i].punct('('))
        ++i;
    if (i >= t.size() || !t[i].is("SELECT"))
        return shape;
    shape.isSelect = true;
    shape.simple = true;
    ++i;
    if (i < t.size() && (t[i].is("DISTINCT") || t[i].is("UNIQUE")))
        shape.simple = false;
    if (i < t.size() && (t[i].is("DISTINCT") || t[i].is("UNIQUE") || t[i].is("ALL")))
        ++i;
    // Top-level keywords after the select list.
    int depth = 0, fromAt = -1, fromEnd = int(t.size());
    // Only depth-zero keywords count, so a FROM or WHERE inside a subquery or function call
    // neither ends the select list nor ends the FROM part.
    for (int k = i; k < t.size(); ++k) {
        if (t[k].punct('('))
            ++depth;
        else if (t[k].punct(')'))
            --depth;
        if (depth != 0)
            continue;
        if (fromAt < 0 && t[k].is("FROM")) {
            fromAt = k;
            continue;
        }
        if (fromAt >= 0 && fromEnd == t.size() &&
            (t[k].is("WHERE") || t[k].is("GROUP") || t[k].is("ORDER") || t[k].is("HAVING") ||
             t[k].is("CONNECT") || t[k].is("START") || t[k].is("UNION") || t[k].is("MINUS") ||
             t[k].is("INTERSECT") || t[k].is("FOR")))
            fromEnd = k;
        if (t[k].is("GROUP") || t[k].is("UNION") || t[k].is("MINUS") || t[k].is("INTERSECT") ||
            t[k].is("HAVING"))
            shape.simple = false;
    }
    // Without FROM the whole rest is the select list, and the shape can never be written back.
    if (fromAt < 0) {
        shape.simple = false;
        fromAt = int(t.size());
    }
    for (const QList<Token> &part : splitTop(t, i, fromAt))
        shape.items.append(classify(part));
    // FROM items: commas and joins separate them; ON conditions are skipped.
    QList<Token> current;
    bool skipping = false;
    auto flush = [&] {
        if (!current.isEmpty())
            shape.from.append(fromItem(current));
        current.clear();
    };
    depth = 0;
    // Joins and commas close a FROM item. ON and USING close it too and skip the join condition up
    // to the next join word or comma. Example: "a x JOIN b y ON x.id = y.id, c" yields a (alias
    // X), b (alias Y) and c.
    for (int k = fromAt + 1; k < fromEnd; ++k) {
        const Token &tok = t[k];
        if (tok.punct('('))
            ++depth;
        else if (tok.punct(')'))
            --depth;
        if (depth == 0 && tok.type == Token::Ident &&
            (tok.is("JOIN") || tok.is("INNER") || tok.is("LEFT") || tok.is("RIGHT") ||
             tok.is("FULL") || tok.is("CROSS") || tok.is("NATURAL") || tok.is("OUTER"))) {
            flush();
            skipping = false;
            continue;
        }
        if (depth == 0 && (tok.is("ON") || tok.is("USING"))) {
            flush();
            skipping = true;
            continue;
        }
        if (depth == 0 && tok.punct(',')) {
            flush();
            skipping = false;
            continue;
        }
        if (!skipping)
            current.append(tok);
    }
    flush();
    // The first FROM item is the write target, so a subquery or remote table there makes the shape
    // non-simple.
    if (shape.from.isEmpty() || shape.from[0].name.isEmpty())
        shape.simple = false;
    return shape;
}

// Maps a field index to the select item that produces it, with at most one * standing for the
// surplus fields. Example: items [a, *, b] with 5 fields gives starAt 1, after 1 and covered 3;
// fields 1 to 3 map to item 1, and field 4 maps to 4 - 3 + 1 = 2.
int TOCISelectShape::itemOfField(int field, int fieldCount) const
{
    int stars = 0, starAt = -1;
    for (int k = 0; k < items.size(); ++k)
        if (items[k].kind == Item::Star) {
            ++stars;
            starAt = k;
        }
    if (stars == 0)
        return items.size() == fieldCount && field < fieldCount ? field : -1;
    if (stars > 1)
        return -1;
    const int after = int(items.size()) - starAt - 1;
    const int covered = fieldCount - starAt - after;
    if (covered < 0)
        return -1;
    if (field < starAt)
        return field;
    if (field < starAt + covered)
        return starAt;
    return field - covered + 1;
}

// Names over 30 characters are cut and given "_$" plus the field index, which keeps them unique
// and exactly 30 long. Example: prefix NEW_ plus a 40-character field name at index 12 gives the
// first 26 characters followed by "_$12".
QString OCIUpdateParamName(const QString &prefix, const QString &fieldName, int index)
{
    const QString name = prefix + fieldName;
    if (name.size() <= 30)
        return name;
    const QString digits = QString::number(index);
    return name.left(28 - digits.size()) + QStringLiteral("_$") + digits;
}

// ---- TOCIUpdateSQL -----------------------------------------------------------------

namespace {

// A savepoint is set before each DML statement, and kRollbackTo undoes that one statement when it
// hits more than one row.
const char kSavepoint[] = "SAVEPOINT VXINTERNALUPD";
// The message raised when an edit cannot be written back: a DML kind on a non-select result, or a
// changed value that no column takes.
const QString kNotWritable = QStringLiteral("この結果セットには書き込み出来ません。");
const char kRollbackTo[] = "ROLLBACK TO VXINTERNALUPD";

// The same six types that OCIIsHandleType covers. Their values are handles, not comparable data.
bool isHandle(TOCIVarDataType t)
{
    return t == otCursor || t == otNestedDataSet || t == otCLOB || t == otBLOB || t == otCFile ||
           t == otBFile;
}

bool isLong(TOCIVarDataType t)
{
    return t == otLong || t == otLongRaw;
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

QString param(const QString &name)
{
    return QStringLiteral(":\"") + name + u'"';
}

bool sameValue(const QVariant &a, const QVariant &b, TOCIVarDataType type)
{
    // An invalid QVariant and a NULL count as the same, and two NULLs are equal. Numbers match
    // within 1e-10, so 0.1 + 0.2 equals 0.3. Dates must agree to the millisecond.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    switch (type) {
    case otSmallInt:
    case otInteger:
    case otFloat:
    case otBCD:
        return std::fabs(a.toDouble() - b.toDouble()) < 1e-10;
    case otDateTime:
        return std::llabs(a.toDateTime().msecsTo(b.toDateTime())) < 1;
    default:
        return a == b;
    }
}

// The bind type of a field's value: numbers read as text bind as text.
TOCIVarDataType bindType(TOCIVarDataType t)
{
    switch (t) {
    case otNumber:
    case otChar:
    case otROWID:
        return otString;
    default:
        return t;
    }
}

} // namespace

TOCIUpdateSQL::TOCIUpdateSQL(TOCICustomQuery *query) : m_query(query) {}
TOCIUpdateSQL::~TOCIUpdateSQL() = default;

// Forces analyze() to run again on next use and forgets any lock held.
void TOCIUpdateSQL::Reset()
{
    m_analyzed = false;
    m_roles.clear();
    m_locked = false;
}

// An explicit TableName wins. Otherwise the first FROM item's text is used, with owner and quotes
// as written. If that is empty, the query's own fromItem() is the fallback.
QString TOCIUpdateSQL::table()
{
    if (!TableName.isEmpty())
        return TableName;
    const TOCISelectShape shape = OCIAnalyzeSelect(m_query->preparedText());
    if (!shape.from.isEmpty() && !shape.from[0].text.isEmpty())
        return shape.from[0].text;
    return m_query->fromItem();
}

// The dictionary texts of the analysis.
const char kColumnsSql[] = "SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = NVL(:OWN, USER) "
                           "AND TABLE_NAME = :TAB ORDER BY COLUMN_ID";
// Only the first row is read by analyze(). A NULL :OWN lets NVL fall back to the current user.
const char kSynonymSql[] = "SELECT TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS WHERE SYNONYM_NAME = "
                           ":SYN AND OWNER IN (NVL(:OWN, USER), 'PUBLIC') ORDER BY "
                           "DECODE(OWNER, 'PUBLIC', 1, 0)";

// Runs a separate query on the same database. An empty owner binds NULL so the dictionary text
// uses the current user. The list is in COLUMN_ID order and is empty when the table is unknown or
// not visible.
QStringList TOCIUpdateSQL::dictionaryColumns(const QString &owner, const QString &name)
{
    QStringList cols;
    TOCIQuery q;
    q.SetDatabaseName(m_query->DatabaseName());
    q.SetSQL(QString::fromLatin1(kColumnsSql));
    q.ParamByName(QStringLiteral("OWN"))->SetValue(owner.isEmpty() ? QVariant() : QVariant(owner));
    q.ParamByName(QStringLiteral("TAB"))->SetValue(name);
    q.Open();
    for (; !q.Eof(); q.Next())
        cols.append(q.Fields(0)->AsString());
    q.Close();
    return cols;
}

// Runs once per Reset(). Every field starts with an empty role, meaning no target column. The
// early returns leave all roles empty and skip the read-only marking at the end.
void TOCIUpdateSQL::analyze()
{
    if (m_analyzed)
        return;
    const int count = m_query->FieldCount();
    m_roles = QList<FieldRole>(count);
    const TOCISelectShape shape = OCIAnalyzeSelect(m_query->preparedText());
    if (!shape.isSelect || shape.from.isEmpty() || shape.from[0].name.isEmpty()) {
        m_analyzed = true;
        return;
    }
    // Columns of every FROM table, from the dictionary; a name the dictionary does
    // not know leaves its table's columns unknown.
    QList<QStringList> columns;
    QList<bool> known;
    for (const TOCISelectShape::FromItem &f : shape.from) {
        QStringList cols;
        bool ok = false;
        if (!f.name.isEmpty()) {
            cols = dictionaryColumns(f.owner, f.name);
            if (cols.isEmpty()) {
                // A synonym names the table (a private one before a public one).
                TOCIQuery syn;
                syn.SetDatabaseName(m_query->DatabaseName());
                syn.SetSQL(QString::fromLatin1(kSynonymSql));
                syn.ParamByName(QStringLiteral("OWN"))
                    ->SetValue(f.owner.isEmpty() ? QVariant() : QVariant(f.owner));
                syn.ParamByName(QStringLiteral("SYN"))->SetValue(f.name);
                syn.Open();
                if (!syn.Eof())
                    cols = dictionaryColumns(syn.Fields(0)->AsString(), syn.Fields(1)->AsString());
                syn.Close();
            }
            ok = !cols.isEmpty();
        }
        columns.append(cols);
        known.append(ok);
    }
    m_analyzed = true;
    // Each FROM table has been looked up by now, but only a known first table in a simple shape
    // gets roles.
    if (!known[0] || !shape.simple)
        return;
    const TOCISelectShape::FromItem &first = shape.from[0];
    auto namesFirst = [&](const QString &qualifier) {
        return qualifier == first.name || (!first.alias.isEmpty() && qualifier == first.alias) ||
               (!first.owner.isEmpty() && qualifier == first.name);
    };
    // An unqualified column cannot be tied to the first table when another FROM table has a column
    // of that name or has unknown columns. Example: in "select id from a, b" with id in both
    // tables, the field stays unwritable.
    auto ambiguous = [&](const QString &column) {
        for (int k = 1; k < shape.from.size(); ++k)
            if (!known[k] || columns[k].contains(column))
                return true;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const int at = shape.itemOfField(i, count);
        if (at < 0)
            continue;
        const TOCISelectShape::Item &item = shape.items[at];
        const TOCIField *f = m_query->Fields(i);
        QString column;
        QString qualifier = item.qualifier;
        if (item.kind == TOCISelectShape::Item::Rowid) {
            // An unqualified ROWID belongs to the first table only when it is the sole FROM item.
            if (qualifier.isEmpty() ? shape.from.size() == 1 : namesFirst(qualifier)) {
                m_roles[i].column = QStringLiteral("ROWID");
                m_roles[i].key = true;
            }
            continue;
        }
        if (item.kind == TOCISelectShape::Item::Column)
            column = item.column;
        else if (item.kind == TOCISelectShape::Item::Star)
            column = f->def().Origin;
        else
            continue;
        // Dictionary names are compared as stored, which matches unquoted identifiers because the
        // tokenizer upper-cases them.
        if (!columns[0].contains(column))
            continue;
        if (qualifier.isEmpty() ? ambiguous(column) : !namesFirst(qualifier))
            continue;
        FieldRole &r = m_roles[i];
        r.column = quoted(column);
        r.handle = isHandle(f->OType());
        r.longType = isLong(f->OType());
        r.update = !f->ReadOnly;
        // LOB, cursor and LONG columns cannot be compared in a WHERE clause, so they never take
        // part in it.
        r.where = !r.handle && !r.longType;
        r.key = f->InKey;
    }
    // Explicit key fields win; otherwise the first ROWID is the key, read-only and
    // not written.
    bool anyKey = false;
    for (int i = 0; i < count; ++i)
        anyKey = anyKey || (m_roles[i].key && m_roles[i].column != QLatin1String("ROWID"));
    bool rowidTaken = false;
    // When explicit keys exist, every ROWID field is left out of keys and the WHERE clause.
    // Otherwise only the first ROWID field becomes the key. Every ROWID field is made read-only
    // and is never written.
    for (int i = 0; i < count; ++i) {
        if (m_roles[i].column != QLatin1String("ROWID"))
            continue;
        m_roles[i].key = !anyKey && !rowidTaken;
        m_roles[i].where = m_roles[i].key;
        m_roles[i].update = false;
        if (m_roles[i].key)
            rowidTaken = true;
        m_query->Fields(i)->ReadOnly = true;
    }
    // Fields nobody can write are read-only in the grid as well.
    for (int i = 0; i < count; ++i)
        if (m_roles[i].column.isEmpty())
            m_query->Fields(i)->ReadOnly = true;
}

bool TOCIUpdateSQL::Updatable()
{
    // An inactive query has no fields to analyse, so it is reported as not updatable without
    // running analyze().
    if (!m_query->Active())
        return false;
    analyze();
    for (const FieldRole &r : std::as_const(m_roles))
        if (r.update)
            return true;
    return false;
}

QString TOCIUpdateSQL::targetColumn(int field)
{
    analyze();
    // Gives the quoted target column only for a field in range that may be updated, and an empty
    // string otherwise.
    return field >= 0 && field < m_roles.size() && m_roles[field].update ? m_roles[field].column
                                                                         : QString();
}

bool TOCIUpdateSQL::changed(int field) const
{
    return !sameValue(m_query->applyOldValue(field), m_query->applyNewValue(field),
                      m_query->Fields(field)->OType());
}

// Builds the WHERE text from the fields with WHERE roles, choosing them by UpdateMode. bare gives
// :NAME instead of :"NAME". written compares with the edited values under NEW_ names and skips
// their NULLs. An old NULL becomes IS NULL without a parameter. With no condition left,
// OCIDBError(174) is called first.
QString TOCIUpdateSQL::whereLine(QList<int> &whereFields, bool bare, bool written)
{
    QStringList items;
    for (int i = 0; i < m_roles.size(); ++i) {
        const FieldRole &r = m_roles[i];
        if (r.column.isEmpty() || !r.where)
            continue;
        bool use = false;
        switch (UpdateMode) {
        case upWhereAll:
            use = true;
            break;
        case upWhereChanged:
            use = r.key || changed(i);
            break;
        case upWhereKeyOnly:
            use = r.key;
            break;
        }
        if (!use)
            continue;
        const QVariant old = written ? m_query->applyNewValue(i) : m_query->applyOldValue(i);
        // A column left NULL in what was written may have been filled by the server.
        if (written && (!old.isValid() || old.isNull()))
            continue;
        if (!old.isValid() || old.isNull()) {
            items << r.column + QStringLiteral(" IS NULL");
        } else {
            const QString name =
                OCIUpdateParamName(written ? QStringLiteral("NEW_") : QStringLiteral("OLD_"),
                                   m_query->Fields(i)->FieldName(), i);
            items << r.column + QStringLiteral(" = ") + (bare ? u':' + name : param(name));
            whereFields << i;
        }
    }
    if (items.isEmpty())
        OCIDBError(174);
    return QStringLiteral("WHERE ") + items.join(QStringLiteral(" AND "));
}

QStringList TOCIUpdateSQL::generate(TOCISQLKind kind, bool lobsOnly)
{
    analyze();
    QStringList lines;
    QList<int> whereFields;
    const QString tab = table();
    switch (kind) {
    // The lock select reads the WHERE columns, plus handle columns in pessimistic mode, and falls
    // back to * when there are none. execute() then compares what it reads with the fetched row.
    case skLock: {
        QStringList cols;
        for (const FieldRole &r : std::as_const(m_roles))
            if (!r.column.isEmpty() && (r.where || (LockMode == lmPessimistic && r.handle)))
                cols << r.column;
        lines << QStringLiteral("select ") +
                     (cols.isEmpty() ? QStringLiteral("*") : cols.join(QStringLiteral(", "))) +
                     QStringLiteral(" from ") + tab;
        lines << whereLine(whereFields, false);
        if (LockMode == lmPessimistic)
            lines << QStringLiteral("for update nowait");
        break;
    }
    case skUpdate: {
        QStringList sets;
        for (int i = 0; i < m_roles.size(); ++i) {
            const FieldRole &r = m_roles[i];
            // Handle columns never get a SET entry. With UpdateChangedFields only fields whose
            // value changed are written.
            if (!r.update || r.handle || (UpdateChangedFields && !changed(i)))
                continue;
            sets << r.column + QStringLiteral(" = ") +
                        param(OCIUpdateParamName(QStringLiteral("NEW_"),
                                                 m_query->Fields(i)->FieldName(), i));
        }
        // An empty SET list with no changes yields no text, and Apply then returns without
        // writing.
        if (sets.isEmpty()) {
            // A change that no column can take must not pass for written.
            for (int i = 0; i < m_roles.size(); ++i)
                if (!isHandle(m_query->Fields(i)->OType()) && changed(i))
                    throw EOCIDBError(m_query->objectName(), kNotWritable);
            break;
        }
        lines << QStringLiteral("UPDATE ") + tab;
        lines << QStringLiteral("SET ") + sets.join(QStringLiteral(", "));
        lines << whereLine(whereFields, false);
        break;
    }
    case skInsert: {
        QStringList cols, values;
        for (int i = 0; i < m_roles.size(); ++i) {
            const FieldRole &r = m_roles[i];
            if (!r.update)
                continue;
            const TOCIVarDataType t = m_query->Fields(i)->OType();
            // With UpdateChangedFields a NULL new value leaves its column out so that a server
            // default can apply. LOB columns always stay and receive an empty locator.
            if (!r.handle && UpdateChangedFields) {
                const QVariant v = m_query->applyNewValue(i);
                if (!v.isValid() || v.isNull())
                    continue;
            }
            cols << r.column;
            if (t == otCLOB || t == otCFile)
                values << QStringLiteral("EMPTY_CLOB()");
            else if (t == otBLOB || t == otBFile)
                values << QStringLiteral("EMPTY_BLOB()");
            else
                values << param(
                    OCIUpdateParamName(QStringLiteral("NEW_"), m_query->Fields(i)->FieldName(), i));
        }
        // When every value was left out, the first updatable field that is not required is
        // inserted as NULL. With no such field the list stays empty.
        if (cols.isEmpty()) {
            for (int i = 0; i < m_roles.size() && cols.isEmpty(); ++i)
                if (m_roles[i].update && !m_query->Fields(i)->Required())
                    cols << m_roles[i].column;
            values << QStringLiteral("NULL");
        }
        if (cols.isEmpty())
            break;
        lines << QStringLiteral("INSERT INTO ") + tab;
        lines << u'(' + cols.join(QStringLiteral(", ")) + u')';
        lines << QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + u')';
        break;
    }
    case skDelete:
        lines << QStringLiteral("DELETE FROM ") + tab;
        lines << whereLine(whereFields, false);
        break;
    case skRefresh: {
        // After a write the row is found by the values written (the fetched ones may
        // be gone); LOB locators are not read back into the row.
        QStringList cols, into;
        for (int i = 0; i < m_roles.size(); ++i) {
            const FieldRole &r = m_roles[i];
            // lobsOnly leaves cols empty, so only the plain select form is produced.
            if (r.column.isEmpty() || r.handle || r.longType || lobsOnly)
                continue;
            cols << r.column;
            into << u':' + OCIUpdateParamName(QStringLiteral("NEW_"),
                                              m_query->Fields(i)->FieldName(), i);
        }
        if (cols.isEmpty()) {
            lines << QStringLiteral("select * from ") + tab << whereLine(whereFields, false, true);
            break;
        }
        // The PL/SQL block reads the current column values into the NEW_ parameters, which
        // execute() binds as in/out and copies back into the row. Both parts use bare parameter
        // names.
        const QString w = whereLine(whereFields, true, true);
        lines << QStringLiteral("begin");
        lines << QStringLiteral("select ") + cols.join(QStringLiteral(", ")) +
                     QStringLiteral(" into ") + into.join(QStringLiteral(", "));
        lines << QStringLiteral("from ") + tab;
        lines << w;
        lines << QStringLiteral(";");
        lines << QStringLiteral("end;");
        break;
    }
    case skUnlock:
        break;
    }
    return lines;
}

QStringList TOCIUpdateSQL::GetSQL(TOCISQLKind kind)
{
    // A text set for the kind always wins. A generated text is built only when bit 1 << kind of
    // AutoBuildKinds is set, and otherwise the result is empty.
    if (!SQLTexts[kind].isEmpty())
        return SQLTexts[kind];
    if (!(AutoBuildKinds & (1 << kind)))
        return {};
    return generate(kind, false);
}

bool TOCIUpdateSQL::runs(TOCISQLKind kind, int context) const
{
    // Nothing runs for a kind with neither a text nor an auto-build bit, for a result that is not
    // a SELECT, or without a database.
    if (!(AutoBuildKinds & (1 << kind)) && SQLTexts[kind].isEmpty())
        return false;
    if (m_query->statementType() != OCI_STMT_SELECT || !m_query->database())
        return false;
    switch (kind) {
    case skUnlock:
        return LockMode != lmNone && !m_query->CachedUpdates() && m_locked;
    case skLock:
        if (m_locked || LockMode == lmNone)
            return false;
        // Context bit 1 marks the call made at the immediate lock point. Other calls lock only for
        // the other lock points and only when not optimistic.
        if (context & 1)
            return LockPoint == lpImmediate;
        return LockPoint != lpImmediate && LockMode != lmOptimistic;
    default:
        return true;
    }
}

void TOCIUpdateSQL::Apply(TOCIDataSet *, TOCISQLKind kind, int context)
{
    // UpdateMode is copied from the query on every call, so whereLine always follows the query's
    // current setting.
    UpdateMode = m_query->UpdateMode;
    // Only a query's rows have a table to go back to; other results keep no change.
    if ((kind == skUpdate || kind == skInsert || kind == skDelete) &&
        m_query->statementType() != OCI_STMT_SELECT)
        throw EOCIDBError(m_query->objectName(), kNotWritable);
    if (!runs(kind, context))
        return;
    if (kind == skUnlock && SQLTexts[kind].isEmpty()) {
        // Pessimistic locks end with the transaction they started.
        if (LockMode == lmPessimistic && !m_query->CachedUpdates()) {
            // Context bit 2 chooses commit. Any other context rolls the pessimistic transaction
            // back.
            if (context & 2)
                m_query->database()->Commit();
            else
                m_query->database()->Rollback();
        }
        m_locked = false;
        return;
    }
    // Context bit 8 skips a generated lock, but a lock text set in SQLTexts still runs.
    if (kind == skLock && (context & 8) && SQLTexts[kind].isEmpty())
        return;
    // The pessimistic lock needs a transaction. With cached updates it reuses one already open.
    if (kind == skLock && LockMode == lmPessimistic &&
        (!m_query->CachedUpdates() || !m_query->database()->InTransaction()))
        m_query->database()->StartTransaction();
    const QStringList text = GetSQL(kind);
    if (text.isEmpty()) {
        if (kind == skUpdate && SQLTexts[kind].isEmpty())
            return; // nothing changed: nothing to write
        throw EOCIDBError(m_query->objectName(),
                          OCIInternalErrorText(201) + QStringLiteral(" ") + OCISQLKindName(kind));
    }
    execute(kind, text, context);
    // Set only after execute() returns, so a failed lock leaves the state unlocked, except for the
    // mismatch path in execute() that sets it itself.
    if (kind == skLock)
        m_locked = true;
    // Values the server set (defaults, triggers) come back into the row by a select
    // where RETURNING is not used: with rmSelect, or before Oracle 8.
    if ((kind == skUpdate || kind == skInsert) &&
        (RefreshMode == rmSelect ||
         (RefreshMode == rmReturning && m_query->database()->ServerVersionNumber() < 800000000))) {
        const QStringList refresh = GetSQL(skRefresh);
        if (!refresh.isEmpty())
            execute(skRefresh, refresh, context);
    }
}

// Runs one generated statement in its own query on the same database. A select must find exactly
// one row, and DML must affect exactly one row.
void TOCIUpdateSQL::execute(TOCISQLKind kind, const QStringList &text, int context)
{
    Q_UNUSED(context);
    TOCICustomDatabase *db = m_query->database();
    // The query text rule joins the lines with line feeds only.
    TvxOraQuery q;
    q.SetDatabaseName(m_query->DatabaseName());
    q.SetSQL(text);
    // Values: OLD_ from the fetched row, NEW_ from the edited one; the edited query's
    // own parameters keep theirs.
    for (int p = 0; p < q.Params().Count(); ++p) {
        TOciParam *prm = q.Params()[p];
        const QString name = prm->Name();
        bool done = false;
        for (int i = 0; i < m_query->FieldCount() && !done; ++i) {
            const TOCIField *f = m_query->Fields(i);
            for (const char *prefix : {"OLD_", "NEW_"}) {
                if (name.compare(OCIUpdateParamName(QLatin1String(prefix), f->FieldName(), i),
                                 Qt::CaseInsensitive) != 0)
                    continue;
                const bool old = prefix[0] == 'O';
                const QVariant v = old ? m_query->applyOldValue(i) : m_query->applyNewValue(i);
                prm->ODataType = bindType(f->OType());
                // Refresh parameters are in/out so that the values the block selects can be read
                // back after ExecSQL.
                prm->OParamType = kind == skRefresh ? odInOut : odIn;
                // A zero field size is raised to 1 so that every parameter has a buffer.
                prm->ODataSize = qMax(f->Size(), 1);
                prm->SetValue(v);
                done = true;
                break;
            }
        }
        // A name that matches no field is taken to be one of the edited query's own parameters,
        // and its settings are copied from there.
        if (!done) {
            if (TOciParam *own = m_query->FindParam(name))
                prm->copySettingsFrom(*own);
        }
    }
    const bool updateToCommit = [&] {
        auto *tq = dynamic_cast<TOCIQuery *>(m_query);
        return tq && tq->UpdateToCommit;
    }();
    try {
        q.Prepare();
        const int type = q.statementType();
        if (type == OCI_STMT_SELECT) {
            q.Open();
            int rows = 0;
            // At most two rows are read. That is enough to tell a single row from several.
            while (!q.Eof() && rows < 2) {
                ++rows;
                if (rows == 1 && kind == skLock) {
                    for (int i = 0; i < m_query->FieldCount(); ++i) {
                        const TOCIField *f = m_query->Fields(i);
                        if (isHandle(f->OType()))
                            continue;
                        const TOCIField *mine = q.FindField(f->def().Origin);
                        // Compares only the field columns found by origin name in the lock select,
                        // so a column the lock did not read is not checked.
                        if (mine &&
                            !sameValue(mine->Value(), m_query->applyOldValue(i), f->OType())) {
                            q.Close();
                            // m_locked is set first so that runs() lets the unlock through, and
                            // the pessimistic transaction is rolled back before the error.
                            m_locked = true;
                            Apply(m_query, skUnlock, 0);
                            throw EOCIDBError(m_query->objectName(),
                                              QStringLiteral("対象レコードが他のユーザーにより"
                                                             "更新されています。"));
                        }
                    }
                }
                q.Next();
            }
            q.Close();
            // No row means the fetched row no longer matches the database. More than one means the
            // WHERE clause does not single it out.
            if (rows == 0)
                throw EOCIDBError(
                    m_query->objectName(),
                    QStringLiteral("対象レコードが他のユーザーにより削除されています。"));
            if (rows > 1)
                throw EOCIDBError(m_query->objectName(),
                                  QStringLiteral("対象レコードが複数見つかりました。"));
            return;
        }
        // The refresh block is not an UPDATE, DELETE or INSERT, so it gets no savepoint and no row
        // count check.
        const bool dml =
            type == OCI_STMT_UPDATE || type == OCI_STMT_DELETE || type == OCI_STMT_INSERT;
        if (dml)
            db->ExecSQL(QString::fromLatin1(kSavepoint));
        q.ExecSQL();
        if (kind == skRefresh) {
            for (int p = 0; p < q.Params().Count(); ++p) {
                const QString name = q.Params()[p]->Name();
                for (int i = 0; i < m_query->FieldCount(); ++i)
                    if (name.compare(OCIUpdateParamName(QStringLiteral("NEW_"),
                                                        m_query->Fields(i)->FieldName(), i),
                                     Qt::CaseInsensitive) == 0)
                        m_query->setApplyValue(i, q.Params()[p]->Value());
            }
        }
        if (!dml)
            return;
        const int rows = q.RowsAffected();
        // Nothing was changed, so no rollback is needed before the error.
        if (rows == 0)
            throw EOCIDBError(m_query->objectName(),
                              QStringLiteral("対象レコードが他のユーザーにより削除されています。"));
        if (rows > 1) {
            // Only this statement is undone, back to the savepoint set just before it, and the
            // rest of the transaction stays.
            db->ExecSQL(QString::fromLatin1(kRollbackTo));
            throw EOCIDBError(m_query->objectName(),
                              QStringLiteral("対象レコードが複数見つかりました。"));
        }
        if (updateToCommit) {
            try {
                // If the commit fails, the query is told through writeNotKept() before the error
                // is passed on.
                db->ExecSQL(QStringLiteral("COMMIT"));
            } catch (...) {
                m_query->writeNotKept();
                throw;
            }
        }
    } catch (const EOCINativeError &e) {
        // Native error 54 is rethrown as an EOCIDBError with a fixed message. Any other native
        // error passes through unchanged.
        if (e.errorCode() == 54)
            throw EOCIDBError(
                m_query->objectName(),
                QStringLiteral("対象レコードが他のユーザーによりロックされています。"));
        throw;
    }
}
