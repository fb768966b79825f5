/*
 * Reports an empty name and an empty owner as separate issues, name first, so that both empty
 * yields two issues.
 */
#include "ddl/defissue.h"

namespace TvxDefinitionCheck {

TvxDefinitionIssues identity(const QString &owner, const QString &name)
{
    TvxDefinitionIssues issues;
    if (name.isEmpty())
        issues.append({QStringLiteral("txtName"), QStringLiteral("名前を入力して下さい。")});
    if (owner.isEmpty())
        issues.append(
            {QStringLiteral("cmbSchema"), QStringLiteral("スキーマ名を入力して下さい。")});
    return issues;
}

} // namespace TvxDefinitionCheck
