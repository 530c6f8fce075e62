#pragma once

#include "instruments/GroupMember.h"

#include <QUuid>
#include <QVector>

/// The ward's personnel as groups of the class groups store: "Doctors" and
/// "Assistants", each made (empty) when missing. GUI thread.
class MedicalGroups
{
public:
    /// The members of the "Doctors" group, creating it when missing.
    static QVector<GroupMember> &doctors();
    /// The members of the "Assistants" group, creating it when missing.
    static QVector<GroupMember> &assistants();
    /// Whether a member of the "Doctors" group has this id.
    static bool isDoctor(const QUuid &id);
};
