#pragma once

// What the medical records install on the HL7 listener: every message the
// listener accepts becomes a MedicalRecord (MedicalRecord::fromHL7Message),
// handed to the GUI thread through messageReceived().
//
// Thread: made on the GUI thread and lives there; receiveMessage() runs on the
// listener thread and emits from it, so messageReceived() reaches receivers on
// the GUI thread by queued connection. Held by std::shared_ptr, shared with
// the listener (MedicalListener::setReceiver).

#include <QMutex>
#include <QObject>

#include "hl7/HL7MessageReceiver.h"
#include "medical/MedicalRecord.h"

class MedicalRecordReceiver : public QObject, public HL7MessageReceiver
{
    Q_OBJECT

public:
    /// Also registers MedicalRecordPtr with the meta-type system.
    explicit MedicalRecordReceiver(QObject *parent = nullptr);

    /// Builds the record with the listener's parse options, moves it to the
    /// application's main thread and emits messageReceived(); false with the
    /// parser's reason when no record could be made.
    bool receiveMessage(const QString &text, const QString &structure,
                        const HL7::ParseOptions &options, QString *error) override;
    /// While `reason` is not empty every message is refused with it (the
    /// schedule takes none); any thread.
    void setRefusal(const QString &reason);

signals:
    /// One received message as a record, owned by the GUI thread.
    void messageReceived(MedicalRecordPtr record);

private:
    QMutex m_refusalMutex;
    QString m_refusal;
};
