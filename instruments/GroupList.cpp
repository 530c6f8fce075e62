#include "instruments/GroupList.h"

QVector<GroupMember> GroupList::members(const QString &groupName) const
{
    const int index = indexOfGroup(groupName);
    return index < 0 ? QVector<GroupMember>() : m_members.at(index);
}

void GroupList::addGroup(QString name, QVector<GroupMember> members)
{
    m_names.append(std::move(name));
    m_members.append(std::move(members));
}

void GroupList::removeGroup(int index)
{
    m_names.removeAt(index);
    m_members.removeAt(index);
}

void GroupList::setGroupName(int index, const QString &name)
{
    m_names[index] = name;
}

void GroupList::addMember(int groupIndex, const GroupMember &member)
{
    m_members[groupIndex].append(member);
}

void GroupList::removeMember(int groupIndex, int memberIndex)
{
    m_members[groupIndex].removeAt(memberIndex);
}

void GroupList::setMember(int groupIndex, int memberIndex, const GroupMember &member)
{
    m_members[groupIndex][memberIndex] = member;
}

GroupMember GroupList::member(int groupIndex, int memberIndex) const
{
    return m_members.at(groupIndex).at(memberIndex);
}

bool GroupList::containsMember(int groupIndex, const QUuid &id) const
{
    if (id.isNull())
        return false;
    for (const GroupMember &m : m_members.at(groupIndex)) {
        if (m.id == id)
            return true;
    }
    return false;
}

GroupMember GroupList::findMember(const QUuid &id) const
{
    if (!id.isNull()) {
        for (const QVector<GroupMember> &group : m_members) {
            for (const GroupMember &m : group) {
                if (m.id == id)
                    return m;
            }
        }
    }
    return GroupMember::nullMember();
}
