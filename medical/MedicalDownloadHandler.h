#pragma once

#include "medical/MedicalRecord.h"
#include "shapes/structured/AttachmentDownloadHandler.h"

/// Follows the background download of an online attachment of a patient
/// record. When the download fails the attachment that holds the kept shape
/// leaves the record and, while the record form that attached it is open,
/// the form's list too; an arrival changes nothing. Deletes itself after
/// its first call. Holds the record by shared pointer, never the form, so it
/// may outlive the form. No Qt parent; GUI thread only.
class MedicalDownloadHandler : public OnlineAttachmentHandler
{
    Q_OBJECT

public:
    MedicalDownloadHandler(MedicalRecordPtr record, ShapePtr shape);

    /// Replaces the kept shape (the form sets it once the factory made it).
    void setShape(ShapePtr shape) { setAttachment(std::move(shape)); }
    MedicalRecordPtr record() const { return m_record; }

protected:
    bool hasHolder() const override { return bool(m_record); }
    void removeFromHolder(const ShapePtr &attachment) override { m_record->removeAttachment(attachment); }

private:
    MedicalRecordPtr m_record;
};
