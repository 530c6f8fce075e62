#pragma once

#include "collaboration/Account.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>

/// The rows of a contact list: one record per row, in list order. Display:
/// "first last"; decoration: the record's avatar, or the default avatar.
/// GUI thread only.
class ContactListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using Predicate = std::function<bool(const AccountPtr &)>;

    ContactListModel(QList<AccountPtr> contacts, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// Removes rows `row` .. `row + count - 1`; false for a range outside the list.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    /// The record of `row`; null outside the list.
    AccountPtr contactAt(int row) const;
    void appendContact(const AccountPtr &contact);
    /// The first row whose record satisfies `predicate`, or -1.
    int indexWhere(const Predicate &predicate) const;
    /// The first record that satisfies `predicate`, or null.
    AccountPtr findContact(const Predicate &predicate) const;

private:
    QList<AccountPtr> contacts;
};
