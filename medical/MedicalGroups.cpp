#include "medical/MedicalGroups.h"

#include <QCoreApplication>

#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "medical/MedicalRecord.h"

std::atomic<bool> MedicalGroups::doctorsImported{false};

namespace {

GroupMember memberOfGroup(const QString &groupName, const QUuid &id)
{
    if (id.isNull())
        return GroupMember::nullMember();
    const GroupList &groups = groupList();
    const int index = groups.indexOfGroup(groupName);
    if (index < 0)
        return GroupMember::nullMember();
    for (const GroupMember &member : groups.members(index)) {
        if (member.id == id)
            return member;
    }
    return GroupMember::nullMember();
}

} // namespace

QString MedicalGroups::doctorsGroupName()
{
    return QCoreApplication::translate("MedicalGroups", "Doctors");
}

QString MedicalGroups::assistantsGroupName()
{
    return QCoreApplication::translate("MedicalGroups", "Assistants");
}

int MedicalGroups::groupIndex(const QString &name)
{
    GroupList &groups = groupList();
    const int index = groups.indexOfGroup(name);
    if (index >= 0)
        return index;
    groups.addGroup(name, {});
    return groups.groupCount() - 1;
}

QVector<GroupMember> &MedicalGroups::doctors()
{
    return groupList().members(doctorsGroupIndex());
}

QVector<GroupMember> &MedicalGroups::assistants()
{
    return groupList().members(assistantsGroupIndex());
}

bool MedicalGroups::isDoctor(const QUuid &id)
{
    return groupList().containsMember(doctorsGroupIndex(), id);
}

GroupMember MedicalGroups::doctor(const QUuid &id)
{
    return memberOfGroup(doctorsGroupName(), id);
}

GroupMember MedicalGroups::assistant(const QUuid &id)
{
    return memberOfGroup(assistantsGroupName(), id);
}

QUuid MedicalGroups::findOrAddDoctor(const QString &id, const QString &givenName, const QString &secondName,
                                     const QString &familyName)
{
    const QString key = id.isEmpty() ? givenName + QLatin1Char('_') + secondName + QLatin1Char('_') + familyName : id;
    if (key == QLatin1String("__"))
        return QUuid();
    const int index = doctorsGroupIndex();
    GroupList &groups = groupList();
    for (const GroupMember &member : groups.members(index)) {
        if (member.externalId == key && member.hasId())
            return member.id;
    }
    GroupMember member;
    member.externalId = key;
    if (!givenName.isEmpty())
        member.name += givenName + QLatin1Char(' ');
    if (!secondName.isEmpty())
        member.name += secondName + QLatin1Char(' ');
    member.name += familyName;
    groups.addMember(index, member);
    doctorsImported = true;
    return member.id;
}

QVector<GroupMember> MedicalGroups::personnel(const MedicalRecord &record)
{
    const GroupList &groups = groupList();
    QVector<GroupMember> members;
    for (const QUuid &id : record.doctors)
        members.append(groups.findMember(id));
    for (const QUuid &id : record.assistants)
        members.append(groups.findMember(id));
    return members;
}
