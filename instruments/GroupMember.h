#pragma once

#include <QPixmap>
#include <QString>
#include <QUuid>

/// One person of the class groups store: a pupil of a class, a task assignee,
/// a doctor or assistant, a player of a team. A plain value record; copies are
/// independent snapshots.
///
/// A member "has an id" when `id` is not null. Name-only members (typed names,
/// default players, the "not found" answer of every look-up) have the null id.
/// GUI thread (the photo is a QPixmap).
class GroupMember
{
public:
    /// All defaults: a fresh random id, empty texts, no photo, number 1.
    GroupMember();

    QUuid id;
    QString externalId;   ///< identifier of the person in an outside system
    QString name;         ///< display name
    QString emailAddress; ///< for task notifications
    QString phone;
    QPixmap storedPhoto;  ///< the portrait as chosen; null when none
    int number = 1;       ///< player or list number

    bool hasId() const { return !id.isNull(); }

    /// The stored photo, or the shared default avatar when there is none.
    QPixmap photo() const;

    /// A default member whose id is null: the "not found" value.
    static GroupMember nullMember();
    /// nullMember() carrying a name.
    static GroupMember fromName(const QString &name);
};
