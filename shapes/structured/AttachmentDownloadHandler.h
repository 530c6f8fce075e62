#pragma once

#include "document/DownloadHandler.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

#include "shapes/structured/AttachmentsModel.h"
class ShapeFactory;
class Task;

/// Follows the download of an online item attached in an editor (the task
/// editor, the medical record form). The shape factory calls one of its two
/// operations when the download ends; the handler then deletes itself
/// (deleteLater). Both act on the stored attachment, not on the shape they
/// are given.
///
/// A failed download takes the attachment out of its holder (the card, the
/// record) and, while the editor that attached it is still open, out of the
/// editor's list too, so an empty media shape is never stored.
/// No Qt parent; GUI thread only.
class OnlineAttachmentHandler : public QObject, public DownloadHandler
{
    Q_OBJECT

public:
    void setAttachment(ShapePtr attachment) { m_attachment = std::move(attachment); }
    ShapePtr attachment() const { return m_attachment; }

    /// The open editor's list that holds the attachment's row (null: none).
    void setEditorModel(AttachmentsModel *model) { m_editorModel = model; }

    /// True once the factory has called either operation.
    bool wasCalled() const { return m_called; }

    // DownloadHandler
    void downloadComplete(ShapePtr shape) override;
    void downloadFailed(ShapePtr shape) override;

    /// For an editor that closes: handlers the factory will never call (no
    /// shape, or no download needed) are deleted; one whose download runs
    /// forgets the editor's list and waits for its call.
    static void releaseUncalled(const QList<QPointer<OnlineAttachmentHandler>> &handlers, ShapeFactory *factory);

protected:
    explicit OnlineAttachmentHandler(ShapePtr attachment);

    /// Whether there is a holder to act on.
    virtual bool hasHolder() const = 0;
    /// The download failed: `attachment` leaves the holder.
    virtual void removeFromHolder(const ShapePtr &attachment) = 0;
    /// The content arrived.
    virtual void contentArrived() {}

private:
    ShapePtr m_attachment;
    QPointer<AttachmentsModel> m_editorModel;
    bool m_called = false;
};

/// The handler of a task card's online attachment; an arrival repaints the
/// card's attachment strip.
class AttachmentDownloadHandler : public OnlineAttachmentHandler
{
    Q_OBJECT

public:
    /// owner: the card; attachment: the media shape (the editor passes none
    /// and sets it once the factory made the shape).
    AttachmentDownloadHandler(std::shared_ptr<Task> owner, ShapePtr attachment);

    std::shared_ptr<Task> owner() const { return m_owner; }

protected:
    bool hasHolder() const override { return bool(m_owner); }
    void removeFromHolder(const ShapePtr &attachment) override;
    void contentArrived() override;

private:
    std::shared_ptr<Task> m_owner;
};
