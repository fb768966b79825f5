#pragma once

// What keeps a definition from being compiled, as its model finds it: the text the user
// reads and the control it concerns (its objectName), so that any window can show it
// and put the focus there. No widgets.

#include <QList>
#include <QString>

struct TvxDefinitionIssue
{
    QString field; // objectName of the control, e.g. "txtName"
    QString text;
    int row = -1, column = -1; // the cell of a grid, when the field is one
};
using TvxDefinitionIssues = QList<TvxDefinitionIssue>;

namespace TvxDefinitionCheck {

// Name and owner: every object needs both ("txtName", "cmbSchema").
TvxDefinitionIssues identity(const QString &owner, const QString &name);

} // namespace TvxDefinitionCheck
