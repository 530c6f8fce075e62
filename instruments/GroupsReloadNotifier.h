#pragma once

#include <QObject>

/// Announces that loadGroups() replaced the class groups store, or that an
/// editor changed it in place.
///
/// Every editor, picker and set-up that keeps indexes or lists copied from
/// the store listens to reloaded() and refills itself from the store, so no
/// view keeps a group index past the end of a store another dialog reloaded.
/// One process-wide instance; GUI thread only.
class GroupsReloadNotifier : public QObject
{
    Q_OBJECT

public:
    static GroupsReloadNotifier *instance();

signals:
    /// The store now holds what groups.config held; old indexes are void.
    void reloaded();
    /// An editor (`source`) added, removed, renamed or replaced groups or
    /// members in place: other dialogs' rows may no longer match the store.
    void changed(QObject *source);

private:
    GroupsReloadNotifier() = default;
    friend void announceGroupsReloaded();
    friend void announceGroupsChanged(QObject *source);
};

/// Emits GroupsReloadNotifier::reloaded (loadGroups does it).
void announceGroupsReloaded();
/// Emits GroupsReloadNotifier::changed; editors call it after each edit.
void announceGroupsChanged(QObject *source);
