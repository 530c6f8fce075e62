#include "medical/MedicalRecord.h"

#include <exception>
#include <memory>

#include <QDebug>

#include "hl7/HL7Acknowledgement.h"
#include "hl7/HL7_24.h"
#include "hl7/MessageFactory.h"
#include "hl7/PipeCodec.h"

MedicalRecord::MedicalRecord() = default;

MedicalRecord::~MedicalRecord() = default;

MedicalRecordPtr MedicalRecord::fromHL7Message(const QString &text, const HL7::ParseOptions &options,
                                               QString *error)
{
    QString controlId;
    try {
        std::unique_ptr<HL7_24::MSH> msh = HL7::pipeToMSH(text, options);
        if (!msh)
            return nullptr;
        std::unique_ptr<HL7Message> message(HL7::createMessage(HL7::messageStructureOf(msh.get())));
        if (!message)
            return nullptr;

        auto record = std::make_shared<MedicalRecord>();
        record->triggerEvent = HL7::componentText(msh.get(), 8, 1);
        record->messageControlId = HL7::componentText(msh.get(), 9, 0);
        record->sendingApplication = HL7::componentText(msh.get(), 2, 0);
        controlId = record->messageControlId;

        HL7::pipeToMsg(message.get(), text, options);
        return record;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        qInfo().noquote() << "could not parse hl7 message: control ID" << controlId << "-"
                          << QString::fromUtf8(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("unknown error");
        qInfo().noquote() << "could not parse hl7 message: control ID" << controlId;
    }
    return nullptr;
}
