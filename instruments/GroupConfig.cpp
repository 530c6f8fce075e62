/*
 * Keeps one list of groups for the whole process, with a flag telling whether it has been read,
 * and converts it to and from JSON. Look-ups reach the list through an accessor that reads the
 * file on first use, while an explicit load replaces the content every time. Saving goes straight
 * to the list and depends on the flag, so a load has to come first.
 */
#include "instruments/GroupConfig.h"

#include "app/ConfigFile.h"
#include "app/DataPaths.h"
#include "app/RunHooks.h"
#include "document/PixmapBase64.h"
#include "instruments/GroupsReloadNotifier.h"

#include <QJsonArray>

namespace {

// A local static is built on the first call, so use does not depend on the initialisation order of
// other globals. Go through groupList() from outside, as this accessor does not load.
GroupList &groupStore()
{
    static GroupList store;
    return store;
}

bool &groupsLoaded()
{
    static bool loaded = false;
    return loaded;
}

QString groupsFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("groups.config"));
}

QJsonObject memberToJson(const GroupMember &member)
{
    QJsonObject json;
    // QUuid reads the text with or without braces, so memberFromJson() gets the same id back.
    json.insert(QStringLiteral("id"), member.id.toString(QUuid::WithoutBraces));
    json.insert(QStringLiteral("externalId"), member.externalId);
    json.insert(QStringLiteral("name"), member.name);
    json.insert(QStringLiteral("emailAddress"), member.emailAddress);
    json.insert(QStringLiteral("phone"), member.phone);
    json.insert(QStringLiteral("number"), member.number);
    json.insert(QStringLiteral("photo"), encodePixmapBase64(member.storedPhoto));
    return json;
}

GroupMember memberFromJson(const QJsonObject &json)
{
    GroupMember member;
    // A missing or malformed id keeps the fresh id of the new member: a null id
    // would make the person a name-only record that look-ups cannot tell from
    // "not found".
    const QUuid id(json.value(QStringLiteral("id")).toString());
    if (!id.isNull())
        member.id = id;
    member.externalId = json.value(QStringLiteral("externalId")).toString();
    member.name = json.value(QStringLiteral("name")).toString();
    member.emailAddress = json.value(QStringLiteral("emailAddress")).toString();
    member.phone = json.value(QStringLiteral("phone")).toString();
    // An absent number keeps the default of a new member, where toInt() on the missing value would
    // force 0.
    if (json.contains(QStringLiteral("number")))
        member.number = json.value(QStringLiteral("number")).toInt();
    member.storedPhoto = decodePixmapBase64(json.value(QStringLiteral("photo")).toString());
    return member;
}

} // namespace

// Groups and members are written in list order, which matters because the look-ups return the
// first match.
QJsonObject groupListToJson(const GroupList &groups)
{
    QJsonArray groupArray;
    for (int i = 0; i < groups.groupCount(); ++i) {
        QJsonArray memberArray;
        for (const GroupMember &member : groups.members(i))
            memberArray.append(memberToJson(member));
        QJsonObject group;
        group.insert(QStringLiteral("groupName"), groups.groupNames().at(i));
        group.insert(QStringLiteral("members"), memberArray);
        groupArray.append(group);
    }
    QJsonObject json;
    json.insert(QStringLiteral("groups"), groupArray);
    return json;
}

// Reading is lenient: a missing or wrongly typed entry turns into an empty array, object or string
// instead of an error. An empty object thus gives a list without groups.
GroupList groupListFromJson(const QJsonObject &json)
{
    GroupList groups;
    const QJsonArray groupArray = json.value(QStringLiteral("groups")).toArray();
    for (const QJsonValue &groupValue : groupArray) {
        const QJsonObject group = groupValue.toObject();
        QVector<GroupMember> members;
        const QJsonArray memberArray = group.value(QStringLiteral("members")).toArray();
        members.reserve(memberArray.size());
        for (const QJsonValue &memberValue : memberArray)
            members.append(memberFromJson(memberValue.toObject()));
        groups.addGroup(group.value(QStringLiteral("groupName")).toString(), std::move(members));
    }
    return groups;
}

void loadGroups(const QString &folder)
{
    // The content is replaced inside the same object, so a reference from groupList() stays valid,
    // but references to single members or groups do not.
    groupStore() = groupListFromJson(ConfigFile::readObject(groupsFile(folder)));
    // Set before the announcement: a listener that calls groupList() would otherwise find the
    // store unloaded and start another load from within this one.
    groupsLoaded() = true;
    announceGroupsReloaded();
}

void loadGroups()
{
    loadGroups(dataPath());
}

bool saveGroups(const QString &folder)
{
    // The flag does not record the folder, so a store read from one folder can be written to
    // another.
    if (!groupsLoaded()) {
        qWarning("groups.config not written: the groups were never loaded");
        return false;
    }
    return ConfigFile::writeObject(groupsFile(folder), groupListToJson(groupStore()));
}

bool saveGroups()
{
    return saveGroups(dataPath());
}

// The folder counts only for the first load; once any groups are loaded, a call with a different
// folder changes nothing.
void ensureGroupsLoaded(const QString &folder)
{
    if (!groupsLoaded())
        loadGroups(folder);
}

void ensureGroupsLoaded()
{
    if (!groupsLoaded())
        loadGroups();
}

GroupList &groupList()
{
    ensureGroupsLoaded();
    return groupStore();
}

// The look-ups return copies. To change a person, edit the entry inside groupList().
GroupMember findGroupMember(const QUuid &id)
{
    return groupList().findMember(id);
}

GroupMember findGroupMemberByName(const QString &name)
{
    const GroupList &groups = groupList();
    for (int i = 0; i < groups.groupCount(); ++i) {
        for (const GroupMember &member : groups.members(i)) {
            // The whole name has to match: "anna" finds "Anna" but not "Anna B". Among equal names
            // the earlier group wins, then the earlier member.
            if (member.name.compare(name, Qt::CaseInsensitive) == 0)
                return member;
        }
    }
    return GroupMember::fromName(name);
}

GroupMember findGroupMember(const QString &groupName, const QUuid &id)
{
    const GroupList &groups = groupList();
    const int index = groups.indexOfGroup(groupName);
    // A null id is turned away before the search, since it stands for "no person" and must not
    // match a record that has no id of its own.
    if (index < 0 || id.isNull())
        return GroupMember::nullMember();
    for (const GroupMember &member : groups.members(index)) {
        if (member.id == id)
            return member;
    }
    return GroupMember::nullMember();
}

GroupMember findGroupMemberByExternalId(const QString &groupName, const QString &externalId)
{
    const GroupList &groups = groupList();
    const int index = groups.indexOfGroup(groupName);
    if (index < 0)
        return GroupMember::nullMember();
    for (const GroupMember &member : groups.members(index)) {
        // Upper and lower case differ here, unlike in the search by name: "a12" does not find
        // "A12".
        if (member.externalId == externalId)
            return member;
    }
    return GroupMember::nullMember();
}

void installGroupsRunStep()
{
    RunHooks::setStep(RunHooks::Step::LoadGroups, [] {
        // Loads unconditionally instead of using ensureGroupsLoaded(), so the step reads the file
        // even if an earlier look-up has already filled the store.
        loadGroups();
        return QString();
    });
}
