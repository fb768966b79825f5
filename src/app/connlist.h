#pragma once

#include <QList>

class QComboBox;
class VxConnection;

// The open-connection list: the items of the selector combo box cmbDBName, in logon
// order, each carrying its connection. Items are found by the connection's identity;
// two logons with the same text are two items. Changes made here do not emit the
// combo box's change signals: the caller runs its own refresh.
class TvxConnectionList
{
public:
    explicit TvxConnectionList(QComboBox *combo) : m_combo(combo) {}

    QComboBox *comboBox() const { return m_combo; }
    int count() const;
    int indexOf(const VxConnection *connection) const;
    VxConnection *at(int index) const;
    VxConnection *current() const;
    QList<VxConnection *> all() const;

    // Appends the item (text user + " @ " + connect string) and selects it; false when
    // the connection is listed already.
    bool add(VxConnection *connection);
    // Removes the item and selects the last remaining one; false when not listed.
    bool remove(VxConnection *connection);
    // Selects the item of the connection; one not listed clears the selection. True
    // when the selection changed.
    bool select(VxConnection *connection);

private:
    QComboBox *m_combo;
};
