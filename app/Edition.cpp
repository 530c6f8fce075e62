#include "app/Edition.h"

#include "app/EducationEdition.h"

// Made first and destroyed last among the library's globals: other globals'
// constructors and destructors may read it.
__attribute__((init_priority(101))) const std::unique_ptr<Edition> edition(new EducationEdition);

void Edition::beforeShowGroups()
{
}

QString Edition::groupsLabel() const
{
    return tr("Groups");
}

QString Edition::groupNameLabel() const
{
    return tr("Group name:");
}

QString Edition::membersLabel() const
{
    return tr("Members");
}

QString Edition::memberDetailsLabel() const
{
    return tr("Member details");
}

QString Edition::memberNameLabel() const
{
    return tr("Member name:");
}

const char *Edition::safetyLibraryPassword() const
{
    return "";
}

bool Edition::hasSport() const
{
    return false;
}

bool Edition::hasSafetyLibrary() const
{
    return false;
}

bool Edition::hasHealth() const
{
    return false;
}

bool Edition::hasProjects() const
{
    return false;
}

QList<int> Edition::hiddenMemberFields() const
{
    return {PlayerNumberField};
}
