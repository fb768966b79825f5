#pragma once

// Splits SQL text into the stretches whose characters mean different things: plain
// SQL, single-quoted literals, double-quoted names and comments. What replaces or
// completes words in SQL asks here, so that a word inside a literal or a comment is
// never taken for SQL.

#include <QList>
#include <QStringView>

namespace SqlTokens {

enum class Kind {
    Plain,        // SQL outside quotes and comments
    Literal,      // '...' with '' inside; the quotes belong to the stretch
    QuotedName,   // "..." with "" inside; the quotes belong to the stretch
    LineComment,  // "--" up to the line break (which is Plain again)
    BlockComment, // "/*" up to and including "*/"
};

struct Stretch
{
    Kind kind = Kind::Plain;
    qsizetype start = 0;
    qsizetype length = 0;
    // False for a quote or block comment still open at the end of the text.
    bool closed = true;
};

// The stretches of the text in order, together covering it exactly; neighbouring plain
// characters form one stretch. An empty text has none.
QList<Stretch> split(QStringView text);

// The kind of stretch that holds the character at position (Plain past the end).
Kind kindAt(QStringView text, qsizetype position);

} // namespace SqlTokens
