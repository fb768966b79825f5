#pragma once

// A synonym as read from the dictionary (its target, database link and the target's
// type) and the script a compile runs: an existing synonym is always dropped and
// created again. The texts come from ObjectText, the one generator of synonym DDL.

#include "ddl/defissue.h"
#include "ddl/objtext.h"

#include <QList>
#include <QString>
#include <QStringList>

class VxConnection;

class TvxSynonymModel
{
public:
    static const char *objectTypeQuery()
    {
        return "SELECT OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = :AOWNER AND OBJECT_NAME = "
               ":ANAME";
    }
    // What keeps a definition from being compiled; the target only when it comes from
    // the definition page.
    static TvxDefinitionIssues issues(const ObjectText::SynonymDef &def, bool definitionPage);
    // The types a synonym's target may be given as; TYPE only from 8.0 on.
    static QStringList targetTypes(int serverVersion);

    // Reads the synonym; false when the dictionary has no such synonym.
    bool load(VxConnection &connection, const QString &owner, const QString &name);
    void clear();
    const ObjectText::SynonymDef &definition() const { return m_def; }
    // The first type of the target's objects that is one of targetTypes, or "".
    QString targetType() const { return m_targetType; }

    struct CompileScript
    {
        QStringList lines;
        QList<int> mustSucceed; // the DROP of an existing synonym
    };
    // existingOwner/existingName: the synonym as it stands (dropped first), empty for a
    // new one; sourceText: the source page's text as it stands, else null.
    static CompileScript compileScript(const ObjectText::SynonymDef &def,
                                       const ObjectText::PrefixRule &rule,
                                       const QString &existingOwner, const QString &existingName,
                                       const QStringList *sourceText);

private:
    ObjectText::SynonymDef m_def;
    QString m_targetType;
};
