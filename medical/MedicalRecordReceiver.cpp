#include "medical/MedicalRecordReceiver.h"

#include <QCoreApplication>
#include <QThread>

MedicalRecordReceiver::MedicalRecordReceiver(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<MedicalRecordPtr>("MedicalRecordPtr");
}

void MedicalRecordReceiver::setRefusal(const QString &reason)
{
    QMutexLocker lock(&m_refusalMutex);
    m_refusal = reason;
}

bool MedicalRecordReceiver::receiveMessage(const QString &text, const QString &,
                                           const HL7::ParseOptions &options, QString *error)
{
    {
        QMutexLocker lock(&m_refusalMutex);
        if (!m_refusal.isEmpty()) {
            if (error)
                *error = m_refusal;
            return false;
        }
    }
    MedicalRecordPtr record = MedicalRecord::fromHL7Message(text, options, error);
    if (!record)
        return false;
    QCoreApplication *application = QCoreApplication::instance();
    record->moveToThread(application ? application->thread() : thread());
    emit messageReceived(record);
    return true;
}
