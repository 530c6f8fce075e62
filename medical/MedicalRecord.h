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

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUuid>

#include "hl7/ParseOptions.h"

class MedicalRecord;
using MedicalRecordPtr = std::shared_ptr<MedicalRecord>;

class MedicalRecord : public QObject
{
public:
    MedicalRecord();
    ~MedicalRecord() override;

    /// A new record built from the HL7 v2 text of one message (segments
    /// separated by CR), or null when the text holds no MSH, when no message
    /// structure of the 24 ADT structures follows from its MSH-9 (MSH-9.3, or
    /// for a header without it the trigger event, so "ADT^A04" reads as
    /// ADT_A01), or when it cannot be parsed. Every parse uses `options` (the
    /// HL7 listener passes its own). For a text that fails to parse, `error`
    /// (optional) receives the parser's reason; the log gets the reason and
    /// the control ID, never the message text (it holds patient data). Runs on
    /// the caller's thread.
    static MedicalRecordPtr fromHL7Message(const QString &text,
                                           const HL7::ParseOptions &options = HL7::ParseOptions(),
                                           QString *error = nullptr);

    /// The record as the ward schedule stores it in a lesson.
    QJsonObject toJson() const;
    /// A record from toJson()'s object; missing or mistyped keys give empty
    /// fields, unknown keys are ignored.
    static MedicalRecordPtr fromJson(const QJsonObject &json);

    /// Patient identifier (PID-3.1 for received records, a UUID for new ones).
    QString patientId;
    /// Patient name as shown in the schedule (given name, then family name).
    QString name;
    /// 0 female, 1 male, -1 unknown.
    int sex = -1;
    /// Members of the class groups "Doctors" and "Assistants".
    QList<QUuid> doctors;
    QList<QUuid> assistants;
    /// Items of the equipment groups given to the patient.
    QList<QUuid> equipmentIds;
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

Q_DECLARE_METATYPE(MedicalRecordPtr)
