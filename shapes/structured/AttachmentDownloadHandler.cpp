/*
 * Passes the outcome of an attachment's download on to whatever holds the attachment. The base
 * class handles the sequence and its own deletion; the subclass supplies the steps for a Task.
 */
#include "shapes/structured/AttachmentDownloadHandler.h"

#include "document/ShapeFactory.h"
#include "shapes/structured/AttachmentsModel.h"
#include "shapes/structured/Task.h"

#include <QQuickItem>

OnlineAttachmentHandler::OnlineAttachmentHandler(ShapePtr attachment)
    : m_attachment(std::move(attachment))
{
}

void OnlineAttachmentHandler::downloadComplete(ShapePtr)
{
    m_called = true;
    if (hasHolder() && m_attachment)
        contentArrived();
    // A handler serves one result and then deletes itself, which is why releaseUncalled() takes
    // QPointers.
    deleteLater();
}

void OnlineAttachmentHandler::downloadFailed(ShapePtr)
{
    m_called = true;
    if (hasHolder() && m_attachment)
        removeFromHolder(m_attachment);
    if (m_editorModel && m_attachment)
        m_editorModel->removeAttachment(m_attachment);
    deleteLater();
}

void OnlineAttachmentHandler::releaseUncalled(const QList<QPointer<OnlineAttachmentHandler>> &handlers,
                                              ShapeFactory *factory)
{
    for (const QPointer<OnlineAttachmentHandler> &handler : handlers) {
        if (!handler || handler->wasCalled())
            continue;
        // A pending download may still report to its handler, so that handler stays alive and only
        // loses its link to the editor's model. Without a pending download nothing would delete
        // it, so it is deleted here.
        if (factory && factory->isDownloadPending(handler.data()))
            handler->setEditorModel(nullptr);
        else
            delete handler.data();
    }
}

AttachmentDownloadHandler::AttachmentDownloadHandler(std::shared_ptr<Task> owner, ShapePtr attachment)
    : OnlineAttachmentHandler(std::move(attachment))
    , m_owner(std::move(owner))
{
}

void AttachmentDownloadHandler::removeFromHolder(const ShapePtr &attachment)
{
    m_owner->removeAttachment(attachment);
}

void AttachmentDownloadHandler::contentArrived()
{
    // The task may have no adorner item to repaint.
    if (QQuickItem *adorner = m_owner->adornerItem())
        adorner->update();
}
