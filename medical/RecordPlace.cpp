/*
 * Works out where a medical record stands in its ward schedule right now, and words the notice and
 * choices for an edit whose record has lost its row. of() takes a snapshot from the schedule; the
 * other members only switch on the kind it stored. A place must therefore be taken anew with of()
 * once the schedule may have changed.
 */
#include "medical/RecordPlace.h"

#include "medical/MedicalSchedule.h"

namespace {

// The record's patient by name, else its room and bed.
QString whoIs(const MedicalRecord &record)
{
    // A name of blanks only is trimmed to nothing and falls through to the room and bed.
    const QString name = record.patientName.trimmed();
    if (!name.isEmpty())
        return name;
    if (!record.roomNumber.isEmpty() || !record.bedNumber.isEmpty())
        return RecordPlace::tr("the patient of room %1, bed %2").arg(record.roomNumber, record.bedNumber);
    return RecordPlace::tr("this patient");
}

} // namespace

RecordPlace RecordPlace::of(const MedicalSchedule &schedule, const MedicalRecordPtr &record)
{
    RecordPlace place;
    place.kind = Gone;
    if (!record)
        return place;
    const int rows = schedule.rowCount();
    // Matches the record itself, not equal contents, so a record that moved to another row still
    // counts as Shown.
    for (int row = 0; row < rows; ++row) {
        if (schedule.recordAt(row) == record) {
            place.kind = Shown;
            return place;
        }
    }
    // The schedule must return this very record for the patient id; if it holds another one for
    // that patient, the edit has nowhere to go and the result is Gone.
    if (!record->patientId.isEmpty() && schedule.patient(record->patientId) == record) {
        place.kind = Discharged;
        return place;
    }
    // Only a record without a patient id is tied to its bed. The row loop has already failed, so a
    // row found here holds a different record.
    const int bedRow = record->patientId.isEmpty() ? schedule.rowOfBed(record->roomNumber, record->bedNumber) : -1;
    if (bedRow >= 0) {
        place.kind = BedTaken;
        place.bedRecord = schedule.recordAt(bedRow);
    }
    return place;
}

MedicalRecordPtr RecordPlace::writeTarget(const MedicalRecordPtr &record) const
{
    switch (kind) {
    case Shown:
    case Discharged:
        return record;
    case BedTaken:
        return bedRecord;
    case Gone:
        break;
    }
    return nullptr;
}

QString RecordPlace::title() const
{
    switch (kind) {
    case Shown:
        break;
    case Discharged:
    case Gone:
        return tr("Discharged by the hospital meanwhile");
    case BedTaken:
        return tr("Bed given to a new record meanwhile");
    }
    return QString();
}

QString RecordPlace::text(const MedicalRecord &record, bool inForm) const
{
    const QString who = whoIs(record);
    const QString unsaved = inForm ? tr("Nothing you changed here is saved yet.")
                                   : tr("Your change is not saved yet.");
    switch (kind) {
    case Shown:
        break;
    case Discharged:
        return tr("The hospital system has discharged %1 meanwhile: the row has left the ward schedule. %2 Keep it "
                  "with the patient's record (it shows again when the patient is admitted again), or discard it.")
            .arg(who, unsaved);
    case BedTaken:
        // One arg() call fills all five places in a single pass, so a "%1" inside a patient's name
        // is not replaced by a later value.
        return tr("The hospital system has put a new record in room %1, bed %2 meanwhile (%3), in place of %4. %5 "
                  "Apply it to the bed's new record, or discard it.")
            .arg(record.roomNumber, record.bedNumber, whoIs(bedRecord ? *bedRecord : record), who, unsaved);
    case Gone:
        return inForm ? tr("The hospital system has discharged %1 meanwhile: the row has left the ward schedule, and "
                           "no record is left to keep what you changed here. Copy what you need, then discard it.")
                            .arg(who)
                      : tr("The hospital system has discharged %1 meanwhile: the row has left the ward schedule, and "
                           "no record is left to keep your change. Nothing was changed.")
                            .arg(who);
    }
    return QString();
}

QString RecordPlace::keepChoice() const
{
    switch (kind) {
    case Discharged:
        return tr("Keep with the record");
    case BedTaken:
        return tr("Apply to the new record");
    case Shown:
    case Gone:
        break;
    }
    return QString();
}

QString RecordPlace::discardChoice()
{
    return tr("Discard");
}
