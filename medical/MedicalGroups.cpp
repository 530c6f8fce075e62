#include "medical/MedicalGroups.h"

#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"

namespace {

QVector<GroupMember> &groupMembers(const QString &name)
{
    GroupList &groups = groupList();
    int index = groups.indexOfGroup(name);
    if (index < 0) {
        groups.addGroup(name, {});
        index = groups.indexOfGroup(name);
    }
    return groups.members(index);
}

} // namespace

QVector<GroupMember> &MedicalGroups::doctors()
{
    return groupMembers(QStringLiteral("Doctors"));
}

QVector<GroupMember> &MedicalGroups::assistants()
{
    return groupMembers(QStringLiteral("Assistants"));
}

bool MedicalGroups::isDoctor(const QUuid &id)
{
    if (id.isNull())
        return false;
    for (const GroupMember &member : doctors()) {
        if (member.id == id)
            return true;
    }
    return false;
}
