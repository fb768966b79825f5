#pragma once

// The dictionary reads of the table-and-column window and of name completion: object
// lists, synonym targets, columns and primary-key columns, on whichever session is
// given (the main one for the window, the background one for completion).

#include <QList>
#include <QString>
#include <QStringList>

class TvxDictLookup
{
public:
    static constexpr const char *kSynonymSql =
        "SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS "
        "WHERE OWNER = :OWNER AND SYNONYM_NAME = :NAME";
    // Through the constraint's own columns: the key's index may have another name.
    static constexpr const char *kKeySql =
        "SELECT B.COLUMN_NAME FROM ALL_CONSTRAINTS A, ALL_CONS_COLUMNS B "
        "WHERE A.OWNER = :OWNER AND A.TABLE_NAME = :NAME AND A.CONSTRAINT_TYPE = 'P' "
        "AND B.OWNER = A.OWNER AND B.CONSTRAINT_NAME = A.CONSTRAINT_NAME";
    // What completion offers as names of a schema.
    static constexpr const char *kNameSql =
        "SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :OWNER AND OBJECT_TYPE IN "
        "('TABLE', 'VIEW', 'SYNONYM', 'SEQUENCE', 'PROCEDURE', 'FUNCTION', 'PACKAGE', 'TYPE')";
    static constexpr const char *kUserSql = "SELECT USERNAME FROM ALL_USERS";
    static QString columnSql(int serverVersion);
    // The table list of the types given ("TABLE", "VIEW", "SYNONYM").
    static QString tableListSql(const QStringList &types);

    struct Object
    {
        QString name;
        QString type;
    };
    struct Column
    {
        QString name;
        QString type; // DATA_TYPE with its length in parentheses
        bool key = false;
    };
    // Where a name leads: itself, or a synonym's target. A synonym over a database
    // link, or whose target is gone, leads nowhere and says why.
    struct Target
    {
        QString owner;
        QString name;
        QString problem;
        bool ok() const { return problem.isEmpty(); }
    };

    TvxDictLookup(const QString &databaseAlias, int serverVersion);

    QList<Object> objects(const QString &owner, const QStringList &types) const;
    QStringList names(const QString &owner) const;
    QStringList users() const;
    // The synonym's target of the owner (PUBLIC too); empty owner when there is none.
    Target synonymTarget(const QString &owner, const QString &name) const;
    // A name as an unqualified SQL name of the user sees it: the user's object, else
    // the private synonym, else the PUBLIC synonym (each followed to its target).
    Target resolve(const QString &user, const QString &name) const;
    // An object of the owner followed through synonyms (chains too).
    Target follow(const QString &owner, const QString &name) const;
    QStringList keyColumns(const QString &owner, const QString &name) const;
    // The columns in order, marked when in the primary key.
    QList<Column> columns(const QString &owner, const QString &name) const;
    bool exists(const QString &owner, const QString &name) const;

private:
    QList<QStringList> rows(const QString &sql,
                            const QList<std::pair<QString, QString>> &binds) const;

    QString m_alias;
    int m_version;
};
