#pragma once

// The table-and-column window: the tables, views and synonyms of an owner, the columns
// of the chosen ones with their types and key marks, and names or SELECT, INSERT and
// UPDATE skeletons copied to the clipboard. One per connection, floating on top.

#include "frames/dictlookup.h"
#include "sql/fieldtext.h"

#include <QWidget>

class DbConnection;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;
class QTreeWidget;

class TfrmField : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "FIELD";

    // The window of the connection (created on first use) on the owner, with the table
    // selected when it is found (under PUBLIC too).
    static TfrmField *open(DbConnection *connection, const QString &owner, const QString &table);
    static TfrmField *windowOf(DbConnection *connection);

    void loadTables();
    void showColumns();
    // The list copy works on: columns when true.
    void copy(bool columns);
    void generateSelect();
    void generateInsert();
    void generateUpdate();
    // The last problem shown in the status line (a remote or vanished synonym target).
    QString statusText() const;

    QComboBox *cmbOwner;
    QLineEdit *txtFindTable;
    QLineEdit *txtFindColumn;
    QListWidget *lstTable;
    QTreeWidget *lstColumn;
    QToolButton *btnTable, *btnView, *btnSynonym;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TfrmField(DbConnection *connection, QWidget *parent);
    bool selectTable(const QString &name);
    void selectOwner(const QString &owner);
    QStringList selectedTables() const;
    QList<FieldText::ColumnRef> selectedColumns() const;
    void toClipboard(const std::optional<QString> &text);
    void setStatus(const QString &text);

    DbConnection *m_connection;
    TvxDictLookup m_lookup;
    QLabel *m_status;
    QMenu *m_popup;
};
