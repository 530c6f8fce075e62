#pragma once

#include <QObject>

/// Announces that loadGroups() replaced the class groups store.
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

private:
    GroupsReloadNotifier() = default;
    friend void announceGroupsReloaded();
};

/// Emits GroupsReloadNotifier::reloaded (loadGroups does it).
void announceGroupsReloaded();
