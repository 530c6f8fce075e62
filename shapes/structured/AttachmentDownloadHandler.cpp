#include "shapes/structured/AttachmentDownloadHandler.h"

#include "shapes/structured/AttachmentsModel.h"
#include "shapes/structured/Task.h"

#include <QQuickItem>

AttachmentDownloadHandler::AttachmentDownloadHandler(std::shared_ptr<Task> owner, ShapePtr attachment)
    : m_owner(std::move(owner))
    , m_attachment(std::move(attachment))
{
}

void AttachmentDownloadHandler::downloadComplete(ShapePtr)
{
    m_called = true;
    if (m_owner && m_attachment) {
        if (QQuickItem *adorner = m_owner->adornerItem())
            adorner->update();
    }
    deleteLater();
}

void AttachmentDownloadHandler::downloadFailed(ShapePtr)
{
    m_called = true;
    if (m_owner && m_attachment) {
        m_owner->removeAttachment(m_attachment);
        if (m_editorModel)
            m_editorModel->removeAttachment(m_attachment);
    }
    deleteLater();
}
