#pragma once

// What name completion offers at a caret: the statement around it (from the one
// statement splitter), the word being typed, and what stands before a ".": an alias
// or table of the statement's FROM, JOIN, UPDATE or DELETE items, a subquery's alias,
// or a name the dictionary has to place (a table, view, synonym or user).

#include <QList>
#include <QString>
#include <QStringList>

struct TvxSqlContext
{
    enum Kind {
        None,    // inside a literal, a comment or a quoted name; nothing to offer
        Names,   // a plain word: the user's objects and the public synonyms
        Members, // after "x.": the columns of x, or the objects of the user x
    };
    // A table the statement reads or changes, with the alias it goes by.
    struct Source
    {
        QString owner; // empty when not written
        QString name;
        QString alias;
        bool subquery = false;
        QStringList columns; // a subquery's output names
        QString starTable;   // a subquery selecting "*" from this table (its own item)
        QString starOwner;
    };

    Kind kind = None;
    QString prefix;         // the word typed so far before the caret
    int prefixStart = 0;    // its first character in the whole text (characters)
    QString qualifier;      // the word before the "."; upper-cased unless quoted
    QString qualifierOwner; // "s" of "s.x." when written
    QList<Source> sources;  // of the statement around the caret
    // The source the qualifier names (alias first, then table name); null when none.
    const Source *source() const;

    // Analyses the text at the caret (a character position in the whole text).
    static TvxSqlContext at(const QString &text, int caret);
    // The FROM, JOIN, UPDATE and DELETE items of one statement (subqueries included).
    static QList<Source> sourcesOf(const QString &statement);
};
