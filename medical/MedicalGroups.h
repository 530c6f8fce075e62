#pragma once

#include "instruments/GroupMember.h"

#include <atomic>

#include <QString>
#include <QUuid>
#include <QVector>

class MedicalRecord;

/// The ward's personnel as groups of the class groups store: "Doctors" and
/// "Assistants" (translated names), each made (empty) when missing. GUI
/// thread: the group lists have no lock, so a record filled on the HL7
/// listener thread leaves its attending doctor to the GUI thread
/// (MedicalRecord::resolveAttendingDoctor).
class MedicalGroups
{
public:
    static QString doctorsGroupName();
    static QString assistantsGroupName();
    /// Index of the named group in the shared group lists; appends an empty
    /// group of that name when there is none.
    static int groupIndex(const QString &name);
    static int doctorsGroupIndex() { return groupIndex(doctorsGroupName()); }
    static int assistantsGroupIndex() { return groupIndex(assistantsGroupName()); }
    /// The members of the "Doctors" group, creating it when missing.
    static QVector<GroupMember> &doctors();
    /// The members of the "Assistants" group, creating it when missing.
    static QVector<GroupMember> &assistants();
    /// Whether a member of the "Doctors" group has this id.
    static bool isDoctor(const QUuid &id);
    /// The member of that group with this id, else a member with a null id;
    /// never creates the group.
    static GroupMember doctor(const QUuid &id);
    static GroupMember assistant(const QUuid &id);
    /// The id of the "Doctors" member for a person of an HL7 message, keyed
    /// by `id` or, without one, by "given_second_family"; adds the member
    /// (and sets doctorsImported) when none has that key. Null for a person
    /// without id and names.
    static QUuid findOrAddDoctor(const QString &id, const QString &givenName, const QString &secondName,
                                 const QString &familyName);
    /// The record's doctors, then its assistants, as members; an id that no
    /// group holds gives a member with a null id at its place.
    static QVector<GroupMember> personnel(const MedicalRecord &record);

    /// Set when findOrAddDoctor added a member: the group lists need saving.
    static std::atomic<bool> doctorsImported;
};
