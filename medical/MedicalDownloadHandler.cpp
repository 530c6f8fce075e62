/*
 * Passes the shape to the base handler and shares ownership of the record.
 */
#include "medical/MedicalDownloadHandler.h"

MedicalDownloadHandler::MedicalDownloadHandler(MedicalRecordPtr record, ShapePtr shape)
    : OnlineAttachmentHandler(std::move(shape))
    , m_record(std::move(record))
{
}
