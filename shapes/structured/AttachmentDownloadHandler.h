#pragma once

#include "document/DownloadHandler.h"

#include <QObject>
#include <QPointer>

#include <memory>

#include "shapes/structured/AttachmentsModel.h"
class Task;

/// Follows the download of an online item attached in the task editor. The
/// shape factory calls one of its two operations when the download ends;
/// the handler then deletes itself (deleteLater). Both act on the stored
/// attachment, not on the shape they are given.
///
/// A failed download takes the attachment out of the card and, while the
/// editor that attached it is still open, out of the editor's list too, so
/// an empty media shape is never stored with the card.
/// No Qt parent; GUI thread only.
class AttachmentDownloadHandler : public QObject, public DownloadHandler
{
    Q_OBJECT

public:
    /// owner: the card; attachment: the media shape (the editor passes none
    /// and sets it once the factory made the shape).
    AttachmentDownloadHandler(std::shared_ptr<Task> owner, ShapePtr attachment);

    void setAttachment(ShapePtr attachment) { m_attachment = std::move(attachment); }
    ShapePtr attachment() const { return m_attachment; }
    std::shared_ptr<Task> owner() const { return m_owner; }

    /// The open editor's list that holds the attachment's row (null: none).
    void setEditorModel(AttachmentsModel *model) { m_editorModel = model; }

    /// True once the factory has called either operation.
    bool wasCalled() const { return m_called; }

    // DownloadHandler
    void downloadComplete(ShapePtr shape) override;
    void downloadFailed(ShapePtr shape) override;

private:
    std::shared_ptr<Task> m_owner;
    ShapePtr m_attachment;
    QPointer<AttachmentsModel> m_editorModel;
    bool m_called = false;
};
