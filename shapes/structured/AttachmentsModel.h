#pragma once

#include "document/Attachment.h"

#include <QAbstractListModel>
#include <QVector>

/// The list model through which the task editor and the patient record
/// dialog show and collect attachments: the display role is the name, the
/// decoration the thumbnail. Holds its own copy of the records it was given
/// (the shapes are shared). Rows are only appended, and taken out again when
/// their online content fails to arrive. GUI thread only.
class AttachmentsModel : public QAbstractListModel
{
public:
    explicit AttachmentsModel(const QVector<Attachment> &attachments, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    /// Appends the record as the new last row.
    void addAttachment(const Attachment &attachment);
    /// Removes the first row holding this very shape; false when none does.
    bool removeAttachment(const ShapePtr &shape);
    /// The records, read when the editing dialog is accepted.
    const QVector<Attachment> &attachments() const { return m_attachments; }

private:
    QVector<Attachment> m_attachments;
};
