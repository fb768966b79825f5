/*
 * Reads a synonym's target from the dictionary and builds the checks and the compile script for
 * it. load clears the model, then takes target owner, name and database link from the first row of
 * the synonym query. It then asks ALL_OBJECTS for the target's object types and keeps the first
 * one that targetTypes offers for the server version. issues and compileScript are static and do
 * not use the loaded state; a compile puts the drop of an existing synonym first, then either the
 * source page's text or the generated CREATE text.
 */
#include "ddl/syndef.h"

#include "core/vxconnection.h"

TvxDefinitionIssues TvxSynonymModel::issues(const ObjectText::SynonymDef &def, bool definitionPage)
{
    // The owner and name checks always come first; a missing target is added only when checking
    // from the definition page, and it is keyed to the cmbTableName control.
    TvxDefinitionIssues found = TvxDefinitionCheck::identity(def.owner, def.name);
    if (definitionPage && def.targetName.isEmpty())
        found.append(
            {QStringLiteral("cmbTableName"), QStringLiteral("オブジェクト名を入力して下さい。")});
    return found;
}

QStringList TvxSynonymModel::targetTypes(int serverVersion)
{
    QStringList types{QStringLiteral("TABLE"), QStringLiteral("VIEW"), QStringLiteral("PROCEDURE"),
                      QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
    // The version is compared as one number, with 80000 as the 8.0 boundary. Below it the list has
    // seven types; from it on, TYPE is inserted between PACKAGE and SEQUENCE, giving eight.
    if (serverVersion >= 80000)
        types << QStringLiteral("TYPE");
    types << QStringLiteral("SEQUENCE") << QStringLiteral("SYNONYM");
    return types;
}

void TvxSynonymModel::clear()
{
    m_def = {};
    m_targetType.clear();
}

bool TvxSynonymModel::load(VxConnection &connection, const QString &owner, const QString &name)
{
    // Clearing first means a missing synonym leaves an empty definition and no target type, not
    // the ones from the previous load.
    clear();
    const QList<QStringList> rows =
        connection.queryRows(QString::fromLatin1(ObjectText::synonymQuery()),
                             {{QStringLiteral("AOWNER"), owner}, {QStringLiteral("ANAME"), name}});
    if (rows.isEmpty())
        return false;
    // Owner and name are set only once a row has been found; a false return leaves them empty.
    m_def.owner = owner;
    m_def.name = name;
    m_def.targetOwner = rows.first().value(0);
    m_def.targetName = rows.first().value(1);
    m_def.dbLink = rows.first().value(2);
    const QStringList types = targetTypes(connection.serverVersion());
    const QList<QStringList> objects = connection.queryRows(
        QString::fromLatin1(objectTypeQuery()), {{QStringLiteral("AOWNER"), m_def.targetOwner},
                                                 {QStringLiteral("ANAME"), m_def.targetName}});
    // The first row whose type is in the list wins, so the order of the ALL_OBJECTS rows decides
    // between several objects of one name. Types not in the list, such as PACKAGE BODY, are
    // skipped, and m_targetType stays empty if none match.
    for (const QStringList &row : objects)
        if (types.contains(row.value(0))) {
            m_targetType = row.value(0);
            break;
        }
    return true;
}

TvxSynonymModel::CompileScript TvxSynonymModel::compileScript(const ObjectText::SynonymDef &def,
                                                              const ObjectText::PrefixRule &rule,
                                                              const QString &existingOwner,
                                                              const QString &existingName,
                                                              const QStringList *sourceText)
{
    CompileScript script;
    // A new synonym has an empty existingName, so it gets no DROP and mustSucceed stays empty.
    if (!existingName.isEmpty()) {
        // The lines list is still empty here, so index 0 in mustSucceed is the first line of the
        // drop text.
        script.lines << ObjectText::synonymDropScript(existingOwner, existingName);
        // A CREATE after a failed DROP would only fail on the name in use.
        script.mustSucceed << 0;
    }
    // The source page's text is used as it stands; def and rule are then ignored.
    if (sourceText)
        script.lines << *sourceText;
    else
        script.lines << ObjectText::synonymScript(def, rule);
    return script;
}
