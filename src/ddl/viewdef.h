#pragma once

// A view as the view window edits it: its query text, comment and columns read from
// the dictionary, the working copy of the comments, and GetViewScript in its two forms
// (the whole CREATE text, or only the comments that changed). No widgets.

#include "ddl/tabledef.h"

#include <QList>
#include <QString>
#include <QStringList>

class VxConnection;

namespace ViewSql {
inline constexpr const char *kView = "SELECT TEXT FROM ALL_VIEWS WHERE OWNER = :OWNER AND "
                                     "VIEW_NAME = :NAME";
inline constexpr const char *kComment = "SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = "
                                        ":OWNER AND TABLE_NAME = :NAME";
} // namespace ViewSql

struct TvxViewDefinition
{
    QString owner, name, comment;
    QString text; // the query as ALL_VIEWS holds it
    QList<TvxTableColumn> columns;
    bool operator==(const TvxViewDefinition &) const = default;
};

struct TvxViewScriptOptions
{
    // The CREATE form (text output or the source page); otherwise the changed comments.
    bool createForm = true;
    bool columnList = true; // the header names the columns
    bool force = false;     // CREATE OR REPLACE FORCE VIEW
    QString prefix;         // schema prefix of the view
};

class TvxViewModel
{
public:
    explicit TvxViewModel(int serverVersion = 90000) : m_columns(serverVersion) {}
    void setServerVersion(int version) { m_columns.setServerVersion(version); }

    // Reads the view's text, columns and comment; false when ALL_VIEWS has no such view.
    bool load(VxConnection &connection, const QString &owner, const QString &name);
    void startNew(const QString &owner);

    const TvxViewDefinition &snapshot() const { return m_snapshot; }
    TvxViewDefinition &working() { return m_working; }
    const TvxViewDefinition &working() const { return m_working; }

    void GetViewScript(QStringList &lines, const TvxViewScriptOptions &options) const;
    // The header and its column list: "CREATE OR REPLACE [FORCE ]VIEW name" and the
    // names wrapped after 70 characters, then "AS"; or one line ending in " AS".
    static QStringList header(const QString &qualifiedName, const QStringList &columns,
                              bool columnList, bool force);

private:
    TvxTableModel m_columns; // the column query is the table window's
    TvxViewDefinition m_snapshot, m_working;
};

// The text of a new view once owner and name are entered: blank text becomes "CREATE VIEW
// owner.name AS" and "SELECT"; otherwise the first line holding the previous owner +
// "." (or "." + the previous name) has that replaced, ignoring case. Unchanged when no
// line matches.
QString renameNewViewText(const QString &text, const QString &owner, const QString &name,
                          const QString &previousOwner, const QString &previousName,
                          bool ownerChanged);
