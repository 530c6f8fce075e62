/*
 * Puts a list of account records behind Qt's list model interface for the views to paint. Reads by
 * row go through contactAt, which turns a bad row into null, and searches through indexWhere.
 * Adding and removing rows is announced to the views, but a change inside a record is not: whoever
 * makes it has to have the view repainted.
 */
#include "collaboration/ContactListModel.h"

#include <QIcon>

namespace {

const QIcon &defaultAvatar()
{
    // Built on first use rather than as a global, since a QIcon needs the application object to
    // exist; all models share it.
    static const QIcon icon(QStringLiteral(":/icons/svg/chat_default_avatar.svg"));
    return icon;
}

} // namespace

ContactListModel::ContactListModel(QList<AccountPtr> contacts, QObject *parent)
    : QAbstractListModel(parent)
    , contacts(std::move(contacts))
{
}

int ContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : contacts.size();
}

QVariant ContactListModel::data(const QModelIndex &index, int role) const
{
    const AccountPtr contact = index.isValid() ? contactAt(index.row()) : nullptr;
    if (!contact)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QStringLiteral("%1 %2").arg(contact->firstName, contact->lastName);
    if (role == Qt::DecorationRole) {
        if (!contact->profileImage.isNull())
            return contact->profileImage;
        return defaultAvatar();
    }
    return QVariant();
}

bool ContactListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // With 5 rows, row 3 and count 2 pass (3 + 2 is not above 5), while count 3 is refused and
    // nothing is removed.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > contacts.size())
        return false;
    // The last argument is the last row itself, not one past it: row 3 and count 2 announce 3 to
    // 4.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    for (int i = row + count - 1; i >= row; --i)
        contacts.removeAt(i);
    endRemoveRows();
    return true;
}

AccountPtr ContactListModel::contactAt(int row) const
{
    if (row < 0 || row >= contacts.size())
        return nullptr;
    return contacts.at(row);
}

void ContactListModel::appendContact(const AccountPtr &contact)
{
    beginInsertRows(QModelIndex(), contacts.size(), contacts.size());
    contacts.append(contact);
    endInsertRows();
}

int ContactListModel::indexWhere(const Predicate &predicate) const
{
    for (int i = 0; i < contacts.size(); ++i) {
        if (predicate(contacts.at(i)))
            return i;
    }
    return -1;
}

AccountPtr ContactListModel::findContact(const Predicate &predicate) const
{
    const int row = indexWhere(predicate);
    return row < 0 ? nullptr : contacts.at(row);
}
