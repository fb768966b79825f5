// The text of the simpler objects: the CREATE text of a sequence, a synonym and stored
// program source (the one generator of each, for their windows and their writers in
// ddlwriters.h), and the GRANT statements of an object.
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;
class VxConnection;

namespace ObjectText {

// How owner prefixes are written: interactively always; in text output by the TEXTOUT
// setting Schema (0 always, 1 not for the login user, 2 not for the reference owner,
// 3 never).
struct PrefixRule
{
    bool textOutput = true;
    int schema = 2;
    QString userName;
    bool lowerCaseNames = false;
    // The quoted owner and "." or an empty text.
    QString prefix(const QString &owner, const QString &referenceOwner) const;
    QString prefix(const QString &owner) const { return prefix(owner, owner); }
};

// ---- Sequences -------------------------------------------------------------------------

struct SequenceDef
{
    QString lastNumber, minValue, maxValue, increment, cache;
    bool cycle = false, order = false;
    bool noMin = false, noMax = false;
};
inline const char *sequenceQuery()
{
    return "SELECT\tTO_CHAR(LAST_NUMBER), TO_CHAR(MIN_VALUE), TO_CHAR(MAX_VALUE), "
           "TO_CHAR(INCREMENT_BY), CYCLE_FLAG, ORDER_FLAG, TO_CHAR(CACHE_SIZE) FROM ALL_SEQUENCES "
           "WHERE SEQUENCE_OWNER = :OWNER AND SEQUENCE_NAME = :NAME";
}
// The definition from a row of sequenceQuery (the NoMin/NoMax boxes derived from it).
SequenceDef sequenceFromRow(const QStringList &row);
// The CREATE SEQUENCE lines, "/" last.
QStringList sequenceScript(const SequenceDef &def, const QString &prefix, const QString &name,
                           bool lowerCaseNames = false);
// ALTER SEQUENCE with a line for each item that differs between the definition as read
// and as edited, "/" last; empty when nothing differs that ALTER can change (the last
// number cannot be: that takes DROP and CREATE).
QStringList sequenceAlterScript(const SequenceDef &read, const SequenceDef &edited,
                                const QString &owner, const QString &name);
// "DROP SEQUENCE owner.name", "/".
QStringList sequenceDropScript(const QString &owner, const QString &name);

// ---- Synonyms --------------------------------------------------------------------------

struct SynonymDef
{
    QString owner; // "PUBLIC" for a public synonym
    QString name;
    QString targetOwner, targetName, dbLink;
};
inline const char *synonymQuery()
{
    return "SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS WHERE OWNER = :AOWNER AND "
           "SYNONYM_NAME = :ANAME";
}
QStringList synonymScript(const SynonymDef &def, const PrefixRule &rule);
// "DROP SYNONYM owner.name" or "DROP PUBLIC SYNONYM name"; "/" after it when asked.
QStringList synonymDropScript(const QString &owner, const QString &name, bool separator = true);

// ---- Stored program source -------------------------------------------------------------

// Lines in their order: rows of a query come in any order unless it says otherwise.
inline const char *sourceQuery()
{
    return "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = :OWNER AND NAME = :NAME AND TYPE = :TYPE "
           "ORDER BY LINE";
}

// Where the header of stored PL/SQL source ([CREATE [OR REPLACE]] kind [BODY] name) lies,
// found by its tokens past blanks and comments. Lines and columns are 0-based.
struct SourceHeader
{
    bool found = false;     // kind and name were found
    bool hasCreate = false; // the text starts with CREATE already
    int kindLine = -1, kindColumn = 0;
    int kindEndLine = -1, kindEndColumn = 0; // end of the kind's last word
    int nameLine = -1, nameColumn = 0;       // the name as written, owner included
    int bareColumn = 0, nameEnd = 0;         // the name proper (after an owner)
};
SourceHeader findSourceHeader(const QStringList &lines);

// The stored lines (each without its final line feed) made a CREATE OR REPLACE
// statement: the owner prefix (when given) before the unit's name in its header, "/"
// last. Java source is framed as CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED
// "OWNER"."NAME" AS (the owner part only with a prefix).
QStringList sourceScript(const QStringList &stored, int typeCode, const QString &name,
                         const QString &prefix, const QString &owner = QString());

// The stored lines of a unit in their order, each without its final line feed; empty
// when there is none.
QStringList storedSource(VxConnection &connection, int typeCode, const QString &owner,
                         const QString &name);

// ---- Reading and writing ---------------------------------------------------------------

// The types whose text is generated here.
bool hasGenerator(int typeCode);
// The text of an object of such a type, read through the connection; throws a
// runtime_error when the object is not found and the server's error on failure.
QStringList generatedText(VxConnection &connection, int typeCode, const QString &owner,
                          const QString &name, const PrefixRule &rule, bool nullLine);

// The GRANT statements of an object's privileges, each followed by "/". Owner and
// name are compared with "=", unless one of them is "%" (all objects).
QStringList grantScript(VxConnection &connection, const QString &owner, const QString &name,
                        int schemaSetting);
inline const char *grantQuerySelect()
{
    return "SELECT GRANTEE, RPAD(PRIVILEGE, 10), GRANTABLE, TABLE_NAME";
}

} // namespace ObjectText
