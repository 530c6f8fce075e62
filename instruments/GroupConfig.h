#pragma once

#include "instruments/GroupList.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

/// The process-wide class groups store and its file groups.config in the data
/// folder.
///
/// loadGroups() replaces the store with the file's content and marks it
/// loaded; groupList() and the look-ups load it on first use only, so changes
/// made in memory after start-up are kept until the next explicit loadGroups()
/// (the editors' "cancel"). saveGroups() writes only a loaded store, so a store
/// that was never read cannot replace the file.
///
/// The functions with a folder argument work on "<folder>/groups.config"
/// (tests, tools); the others use the data folder. GUI thread only.

/// Replaces the store with the content of groups.config and marks it loaded.
/// A corrupt file is kept aside (ConfigFile) and gives an empty store.
/// Announced through GroupsReloadNotifier so open editors refill.
void loadGroups();
void loadGroups(const QString &folder);

/// Writes the store. False when it was never loaded (nothing written) or when
/// the write failed (logged; the old file stays).
bool saveGroups();
bool saveGroups(const QString &folder);

/// Loads the store unless it has been loaded already.
void ensureGroupsLoaded();
void ensureGroupsLoaded(const QString &folder);

/// The store itself, loaded on first use; callers read and change it in place.
GroupList &groupList();

/// First member with that id over all groups; nullMember() when none or when
/// the id is null.
GroupMember findGroupMember(const QUuid &id);
/// First member whose name equals the text ignoring case; fromName() when none.
GroupMember findGroupMemberByName(const QString &name);
/// First member with that id in the first group named exactly groupName.
GroupMember findGroupMember(const QString &groupName, const QUuid &id);
/// First member with that external id (exact) in the first group named groupName.
GroupMember findGroupMemberByExternalId(const QString &groupName, const QString &externalId);

/// The groups.config form of one store (exposed for the file's tests and for
/// importers): {"groups": [{"groupName", "members": [...]}, ...]}.
QJsonObject groupListToJson(const GroupList &groups);
GroupList groupListFromJson(const QJsonObject &json);

/// Sets this folder's RunHooks: LoadGroups: reads the class groups (loadGroups). Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installGroupsRunStep();
