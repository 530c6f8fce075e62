#include "instruments/GroupsReloadNotifier.h"

GroupsReloadNotifier *GroupsReloadNotifier::instance()
{
    static GroupsReloadNotifier notifier;
    return &notifier;
}

void announceGroupsReloaded()
{
    emit GroupsReloadNotifier::instance()->reloaded();
}

void announceGroupsChanged(QObject *source)
{
    emit GroupsReloadNotifier::instance()->changed(source);
}
