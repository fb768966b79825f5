/*
 * Scans SQL text once from left to right, cutting out single-quoted literals, double-quoted names,
 * line comments and block comments, and gathering the characters between them into plain
 * stretches. kindAt runs the whole split again on each call, so every lookup costs one full scan
 * of the text.
 */
#include "app/sqltokens.h"

namespace SqlTokens {

namespace {

// End (exclusive) of a quoted stretch that opens at start; a doubled quote stays inside.
qsizetype quoteEnd(QStringView text, qsizetype start, QChar quote, bool *closed)
{
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            // A doubled quote is skipped as a pair, so in 'it''s' the stretch does not end at the
            // first of the two quotes.
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            *closed = true;
            return i + 1;
        }
        ++i;
    }
    *closed = false;
    // A quote that is never closed runs to the end of the text, and closed is set to false.
    return text.size();
}

} // namespace

QList<Stretch> split(QStringView text)
{
    QList<Stretch> out;
    qsizetype plainStart = 0;
    auto flushPlain = [&](qsizetype end) {
        if (end > plainStart)
            out.append({Kind::Plain, plainStart, end - plainStart, true});
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        Stretch s;
        s.start = i;
        qsizetype end = -1;
        // Any other character falls through with end at -1, so it only advances i; the plain run
        // is emitted when the next special stretch starts, or at the end of the text.
        if (c == u'\'' || c == u'"') {
            s.kind = c == u'\'' ? Kind::Literal : Kind::QuotedName;
            end = quoteEnd(text, i, c, &s.closed);
        } else if (c == u'-' && next == u'-') {
            s.kind = Kind::LineComment;
            end = i + 2;
            while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
                ++end;
        } else if (c == u'/' && next == u'*') {
            s.kind = Kind::BlockComment;
            const qsizetype close = text.indexOf(u"*/", i + 2);
            s.closed = close >= 0;
            end = s.closed ? close + 2 : text.size();
        }
        if (end < 0) {
            ++i;
            continue;
        }
        flushPlain(i);
        s.length = end - i;
        out.append(s);
        i = end;
        plainStart = end;
    }
    flushPlain(text.size());
    return out;
}

Kind kindAt(QStringView text, qsizetype position)
{
    for (const Stretch &s : split(text))
        if (position >= s.start && position < s.start + s.length)
            return s.kind;
    return Kind::Plain;
}

} // namespace SqlTokens
