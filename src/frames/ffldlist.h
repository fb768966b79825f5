#pragma once

// The column picker: the user chooses and orders columns of one table. The choice
// itself (which side a column starts on, the moves) is TvxColumnChoice, a plain class;
// TfrmFieldList is the modal dialog over it.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;
class QToolButton;
class VxConnection;

class TvxColumnChoice
{
public:
    static const char *columnQuery();

    // Columns of the table in column order; a column given by name, as it is or quoted,
    // starts on the shown side. When nothing would be selectable all start there.
    void load(const QStringList &tableColumns, const QStringList &given);
    const QStringList &shown() const { return m_shown; }
    const QStringList &selectable() const { return m_selectable; }
    // Moves the entries at these positions (in their list order) to the end of the
    // other side.
    void add(QList<int> selectableRows);
    void remove(QList<int> shownRows);
    void addAll();
    void removeAll();

private:
    static void move(QStringList &from, QStringList &to, QList<int> rows);
    QStringList m_shown, m_selectable;
};

class TfrmFieldList : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "FIELDLIST";

    // Asks for the columns of owner.table; true with `columns` replaced by the chosen
    // ones in their order when the user chose at least one, else false and unchanged.
    static bool Execute(QWidget *parent, VxConnection *connection, const QString &owner,
                        const QString &table, QStringList &columns);

    TfrmFieldList(QWidget *parent, const QString &caption, const QStringList &tableColumns,
                  const QStringList &given);
    const TvxColumnChoice &choice() const { return m_choice; }

    QListWidget *lstShown = nullptr, *lstSelectable = nullptr;
    QToolButton *btnAddAll = nullptr, *btnAdd = nullptr, *btnDel = nullptr, *btnDelAll = nullptr;
    QPushButton *btnSelect = nullptr, *btnClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    static QList<int> selectedRows(const QListWidget *list);
    TvxColumnChoice m_choice;
};
