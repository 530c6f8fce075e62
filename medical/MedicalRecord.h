#pragma once

// One patient's entry in the ward schedule. A record received over HL7 also
// carries three texts of the message it was made from (trigger event, control
// ID, sending application), which the schedule uses to apply the message and
// the HL7 listener echoes in its acknowledgement.
//
// A QObject without parent, so that the listener thread can hand a finished
// record to the GUI thread with moveToThread(). Always held by MedicalRecordPtr.
// Thread: made on the listener thread by fromHL7Message(), used on the GUI
// thread once handed over; holds no lock.

#include <memory>

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVector>

#include "document/Attachment.h"
#include "hl7/ParseOptions.h"
#include "instruments/GroupMember.h"

class ArchiveContext;
class MedicalRecord;
using MedicalRecordPtr = std::shared_ptr<MedicalRecord>;

class MedicalRecord : public QObject
{
public:
    /// A record admitted today.
    MedicalRecord();
    /// A record admitted on `admission` (may be invalid); reads no clock.
    explicit MedicalRecord(QDate admission);
    ~MedicalRecord() override;

    /// A new record built from the HL7 v2 text of one message (segments
    /// separated by CR), or null when the text holds no MSH, when no message
    /// structure of the 24 ADT structures follows from its MSH-9 (MSH-9.3, or
    /// for a header without it the trigger event, so "ADT^A04" reads as
    /// ADT_A01), or when it cannot be parsed. Every parse uses `options` (the
    /// HL7 listener passes its own). For a text that fails to parse, `error`
    /// (optional) receives the parser's reason; the log gets the reason and
    /// the control ID (cut to loggableField()), never the message text (it
    /// holds patient data). The readable texts of the 17 segment categories
    /// (SegmentTexts.h) go to importedFieldValues. Runs on
    /// the caller's thread.
    static MedicalRecordPtr fromHL7Message(const QString &text,
                                           const HL7::ParseOptions &options = HL7::ParseOptions(),
                                           QString *error = nullptr);

    /// Writes the record's keys into `json` (the form the ward schedule
    /// stores in a lesson). The three message texts are not written.
    void save(QJsonObject &json, ArchiveContext *archive = nullptr) const;
    /// Reads an object written by save() into this record, adding to its
    /// lists and maps. Never fails: missing or mistyped keys give empty
    /// texts, sex 2, an invalid admission date. Also reads the keys of
    /// lessons stored by earlier versions ("name", "sex", "customFields",
    /// "importedFields").
    void load(const QJsonObject &json, ArchiveContext *archive = nullptr);
    /// Appends the object save() writes as compact JSON text, byte for byte
    /// as QJsonDocument writes it.
    void saveText(QByteArray &out, ArchiveContext *archive = nullptr) const;
    /// A new record read with load().
    static MedicalRecordPtr fromJson(const QJsonObject &json, ArchiveContext *archive = nullptr);

    /// Takes over what a newer record of the same patient brings: room and
    /// bed when not empty, a valid admission date, its doctors (moved or
    /// inserted at the front), its non-empty imported texts, then its name
    /// and sex (updatePatientFrom). Id, admission flag, notes, assistants,
    /// equipment and custom values stay. What the hospital system sends:
    /// each field it writes counts in feedWrites.
    void mergeFrom(const MedicalRecord &newer);
    /// Takes the newer name when it is not blank (a message without PID-5
    /// makes " ", which names nobody) and the newer sex when known; counted
    /// in feedWrites as mergeFrom() is.
    void updatePatientFrom(const MedicalRecord &newer);

    /// How often the hospital system wrote each field (mergeFrom() and
    /// updatePatientFrom()), whatever the value: a resent value counts as
    /// much as a new one. Undo and redo of an edit by hand compare these with
    /// the counts of the edit's end, so that a field the hospital wrote since
    /// keeps what it sent, also when that equals the value from before the
    /// edit. Never saved; copies of a record for an undo step carry them.
    struct FeedWrites {
        quint32 name = 0, sex = 0, room = 0, bed = 0, admissionDate = 0, importedValues = 0;
        /// By doctor: each doctor the hospital named.
        QHash<QUuid, quint32> doctors;
        quint32 doctor(const QUuid &id) const { return doctors.value(id); }
    };
    FeedWrites feedWrites;
    /// Removes the first attachment holding this very shape; called when the
    /// download of an online attachment failed.
    void removeAttachment(const ShapePtr &shape);
    /// Files members into `doctors` (members of the "Doctors" group) or
    /// `assistants` (everyone else), keeping the ids already there. Members
    /// with a null id stand for nobody and are skipped.
    void setPersonnel(const QVector<GroupMember> &members);

    /// The attending doctor (PV1-7) of the message the record was made from
    /// on a thread other than the GUI thread: the group lists are not
    /// touched there, so the GUI thread files the doctor with
    /// resolveAttendingDoctor() when the record arrives. Empty otherwise.
    struct PendingDoctor {
        QString id, givenName, secondName, familyName;
        bool isEmpty() const { return id.isEmpty() && givenName.isEmpty() && secondName.isEmpty() && familyName.isEmpty(); }
    };
    PendingDoctor pendingDoctor;
    /// GUI thread: finds or adds the pending attending doctor in the
    /// "Doctors" group and appends the id to `doctors`; then clears it.
    void resolveAttendingDoctor();

    /// The patient is currently admitted (set by the schedule from the
    /// trigger event of incoming messages).
    bool patientIsAdmitted = false;
    /// Patient identifier (PID-2.1, else PID-3.1, for received records; a
    /// UUID for records added by hand).
    QString patientId;
    /// Given name and family name joined by one blank.
    QString patientName;
    /// 0 female, 1 male, 2 unknown.
    int patientSex = 2;
    /// Room and bed of an inpatient.
    QString roomNumber;
    QString bedNumber;
    /// Members of the class groups "Doctors" and "Assistants".
    QList<QUuid> doctors;
    QList<QUuid> assistants;
    /// Admission date; may be invalid (an HL7 message without PV1-44, a
    /// stored record without date).
    QDate admissionDate;
    /// The notes as plain text and as rich text (HTML).
    QString notesPlain;
    QString notesFormatted;
    /// Items of the equipment groups given to the patient.
    QList<QUuid> equipment;
    /// Attached media: shapes with a name and a thumbnail.
    QVector<Attachment> attachments;
    /// Values of the schedule's custom columns, by column name.
    QMap<QString, QString> customFieldValues;
    /// Texts taken from received messages, by category.
    QMap<QString, QString> importedFieldValues;

    /// MSH-9.2 of the message the record was made from, such as "A01".
    QString triggerEvent;
    /// MSH-10 of that message.
    QString messageControlId;
    /// MSH-3.1 of that message.
    QString sendingApplication;
};

/// A date of an HL7 text: 4 characters as yyyy, 6 as yyyyMM, otherwise the
/// first 8 as yyyyMMdd (time and zone ignored); invalid when it does not fit.
QDate parseHL7Date(const QString &text);

Q_DECLARE_METATYPE(MedicalRecordPtr)
