#pragma once

#include "document/Attachment.h"
#include "ui/DialogServices.h"

#include <QAbstractListModel>
#include <QVector>

/// The list model through which the task editor and the patient record
/// dialog show and collect attachments: the display role is the name, the
/// decoration the thumbnail. Holds its own copy of the records it was given
/// (the shapes are shared). Rows are only appended, and taken out again when
/// their online content fails to arrive. GUI thread only.
class Canvas;

class AttachmentsModel : public QAbstractListModel
{
public:
    explicit AttachmentsModel(const QVector<Attachment> &attachments, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    /// Appends the record as the new last row.
    void addAttachment(const Attachment &attachment);
    /// Appends the file at `path` as a shape the canvas's factory makes from
    /// it, named by the file, its picture the shape's own; false when no shape
    /// can be made (a missing file, no factory, a kind no shape shows).
    bool addFile(Canvas *canvas, const QString &path);
    /// Appends an online item's `shape` (still downloading) under the title
    /// and icon `description` gives; an icon without sizes is taken at a local
    /// file's picture size.
    void addOnline(const ShapePtr &shape, const DialogServices::MediaDescription &description);
    /// Places a copy of row `row`'s shape on the canvas at its next position.
    void placeCopy(Canvas *canvas, int row) const;
    /// The picture of an attachment that has none of its own.
    static QPixmap defaultThumbnail();

    /// Removes the first row holding this very shape; false when none does.
    bool removeAttachment(const ShapePtr &shape);
    /// The records, read when the editing dialog is accepted.
    const QVector<Attachment> &attachments() const { return m_attachments; }

private:
    QVector<Attachment> m_attachments;
};
