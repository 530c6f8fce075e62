#include "medical/MedicalRecordReceiver.h"

#include <QCoreApplication>
#include <QThread>

MedicalRecordReceiver::MedicalRecordReceiver(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<MedicalRecordPtr>("MedicalRecordPtr");
}

bool MedicalRecordReceiver::receiveMessage(const QString &text, const QString &,
                                           const HL7::ParseOptions &options, QString *error)
{
    MedicalRecordPtr record = MedicalRecord::fromHL7Message(text, options, error);
    if (!record)
        return false;
    QCoreApplication *application = QCoreApplication::instance();
    record->moveToThread(application ? application->thread() : thread());
    emit messageReceived(record);
    return true;
}
