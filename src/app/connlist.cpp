/*
 * Shows connections in a combo box by display name, with each item storing the connection's
 * address as its data. at() turns that data back into a pointer, and the other lookups build on
 * it. indexOf() also matches a connection held by a listed item. add, remove and select block the
 * combo's signals while they change it.
 */
#include "app/connlist.h"

#include "core/dbconnection.h"

#include "core/vxconnection.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// The item data: the connection's address, the only identity a browser has here.
quintptr keyOf(const VxConnection *connection)
{
    return reinterpret_cast<quintptr>(connection);
}

} // namespace

int TvxConnectionList::count() const
{
    return m_combo->count();
}

int TvxConnectionList::indexOf(const VxConnection *connection) const
{
    if (!connection)
        return -1;
    // An item is its browser; a window holds the DbConnection the browser stands for.
    for (int i = 0; i < m_combo->count(); ++i)
        if (VxConnection *item = at(i); item == connection || heldConnection(item) == connection)
            return i;
    return -1;
}

VxConnection *TvxConnectionList::at(int index) const
{
    // This also covers a currentIndex() of -1 when nothing is selected, so current() then returns
    // nullptr.
    if (index < 0 || index >= m_combo->count())
        return nullptr;
    return reinterpret_cast<VxConnection *>(m_combo->itemData(index).value<quintptr>());
}

VxConnection *TvxConnectionList::current() const
{
    return at(m_combo->currentIndex());
}

QList<VxConnection *> TvxConnectionList::all() const
{
    QList<VxConnection *> result;
    for (int i = 0; i < m_combo->count(); ++i)
        result.append(at(i));
    return result;
}

bool TvxConnectionList::add(VxConnection *connection)
{
    // A null connection, or one already listed directly or through a held connection, is rejected
    // and the combo is left unchanged.
    if (!connection || indexOf(connection) >= 0)
        return false;
    const QSignalBlocker blocker(m_combo);
    m_combo->addItem(connection->displayName(), QVariant::fromValue(keyOf(connection)));
    m_combo->setCurrentIndex(m_combo->count() - 1);
    return true;
}

bool TvxConnectionList::remove(VxConnection *connection)
{
    const int index = indexOf(connection);
    if (index < 0)
        return false;
    const QSignalBlocker blocker(m_combo);
    m_combo->removeItem(index);
    // The last item becomes current; once the combo is empty, count() - 1 is -1 and clears the
    // selection.
    m_combo->setCurrentIndex(m_combo->count() - 1);
    return true;
}

bool TvxConnectionList::select(VxConnection *connection)
{
    const int index = indexOf(connection);
    // An unlisted connection gives -1, which clears the selection unless nothing is current
    // already.
    if (index == m_combo->currentIndex())
        return false;
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(index);
    return true;
}
