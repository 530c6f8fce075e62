#pragma once

#include "medical/MedicalRecord.h"

#include <QCoreApplication>
#include <QString>

class MedicalSchedule;

/// Where a record that an edit was opened on stands in its ward schedule
/// now: the hospital system may discharge its patient or give its bed's row
/// another record while a form or picker is open. An edit applies to the
/// record it was opened on only while that has its row; otherwise the
/// teacher decides (writeTarget()). GUI thread.
struct RecordPlace {
    Q_DECLARE_TR_FUNCTIONS(RecordPlace)

public:
    enum Kind {
        /// The record has its row (wherever it is now).
        Shown,
        /// Its patient has no row any more but the schedule still knows
        /// it: the record is saved with the lesson and shows again when the
        /// patient is admitted again.
        Discharged,
        /// A bed's record (no patient id) whose row now holds another record
        /// of that room and bed (`bedRecord`).
        BedTaken,
        /// No row and unknown to the schedule: nothing written into it is
        /// kept.
        Gone,
    };
    Kind kind = Shown;
    /// For BedTaken: the record of that bed's row now.
    MedicalRecordPtr bedRecord;

    /// Where `record` is in `schedule`.
    static RecordPlace of(const MedicalSchedule &schedule, const MedicalRecordPtr &record);

    /// The record an edit of `record` goes to when the teacher chose to keep
    /// it: the record itself while it is shown or its patient known, the
    /// bed's new record for BedTaken; null when Gone.
    MedicalRecordPtr writeTarget(const MedicalRecordPtr &record) const;

    /// What happened, a short line (a title), and a sentence or two on what
    /// the teacher may do with the edit of `record`: of what is typed in a
    /// form that is still open (`inForm`), else of a change a picker or the
    /// custom fields gave. Empty while Shown.
    QString title() const;
    QString text(const MedicalRecord &record, bool inForm) const;
    /// The choice that keeps the edit ("Keep with the record", "Apply to the
    /// new record"); empty when there is none (Gone).
    QString keepChoice() const;
    /// The choice that drops it.
    static QString discardChoice();
};
