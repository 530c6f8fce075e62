/*
 * Keeps attachment records in a vector and shows them as a flat list of names and thumbnails. A
 * local file or an online item is first turned into a record with a name, a shape and a picture,
 * and both then go through addAttachment(), which tells the views about the new row. Rows are
 * found again by the identity of their shape, which is how a failed download can be taken out.
 */
#include "shapes/structured/AttachmentsModel.h"

#include "canvas/Canvas.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"
#include "document/ToolOwner.h"
#include "ui/IconSet.h"

#include <QFileInfo>

namespace {

constexpr int kThumbnailSide = 120;

} // namespace

AttachmentsModel::AttachmentsModel(const QVector<Attachment> &attachments, QObject *parent)
    : QAbstractListModel(parent)
    , m_attachments(attachments)
{
}

int AttachmentsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and a row has no children.
    return parent.isValid() ? 0 : m_attachments.size();
}

QVariant AttachmentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_attachments.size())
        return QVariant();
    const Attachment &attachment = m_attachments.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return attachment.name;
    case Qt::DecorationRole:
        return attachment.thumbnail;
    default:
        return QVariant();
    }
}

void AttachmentsModel::addAttachment(const Attachment &attachment)
{
    // The size before the append is the new row's index. Views must hear of the insertion before
    // the vector changes.
    const int row = m_attachments.size();
    beginInsertRows(QModelIndex(), row, row);
    m_attachments.append(attachment);
    endInsertRows();
}

bool AttachmentsModel::removeAttachment(const ShapePtr &shape)
{
    if (!shape)
        return false;
    // Pointers are compared, not contents. The loop ends with the first removal, since later rows
    // have then moved up by one.
    for (int row = 0; row < m_attachments.size(); ++row) {
        if (m_attachments.at(row).image != shape)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_attachments.remove(row);
        endRemoveRows();
        return true;
    }
    return false;
}

bool AttachmentsModel::addFile(Canvas *canvas, const QString &path)
{
    if (!canvas || !QFileInfo::exists(path))
        return false;
    ShapeFactory *factory = canvas->shapeFactory();
    const ShapePtr shape = factory ? factory->createShapeFromFile(path) : nullptr;
    if (!shape)
        return false;
    Attachment attachment;
    attachment.image = shape;
    attachment.name = QFileInfo(path).fileName();
    attachment.thumbnail = shape->toPixmap();
    if (attachment.thumbnail.isNull())
        attachment.thumbnail = defaultThumbnail();
    addAttachment(attachment);
    return true;
}

void AttachmentsModel::addOnline(const ShapePtr &shape, const DialogServices::MediaDescription &description)
{
    // With no sizes listed the icon is asked for 120 by 120; otherwise its first listed size is
    // taken.
    const QList<QSize> sizes = description.icon.availableSizes();
    Attachment attachment;
    attachment.image = shape;
    attachment.name = description.title;
    attachment.thumbnail =
        description.icon.pixmap(sizes.isEmpty() ? QSize(kThumbnailSide, kThumbnailSide) : sizes.first());
    if (attachment.thumbnail.isNull())
        attachment.thumbnail = defaultThumbnail();
    addAttachment(attachment);
}

void AttachmentsModel::placeCopy(Canvas *canvas, int row) const
{
    if (!canvas || row < 0 || row >= m_attachments.size() || !m_attachments.at(row).image)
        return;
    // The list keeps its own shape, so the same row can be placed repeatedly. The copy gets its
    // parent before it is inserted.
    const ShapePtr copy = m_attachments.at(row).image->clone(true);
    copy->setParent(ToolOwner::parentFor(canvas));
    canvas->insertShapeAtNextPosition(copy);
}

QPixmap AttachmentsModel::defaultThumbnail()
{
    // The icon from the resources stands in when the shared default icon is not set.
    const QIcon icon = defaultDocumentIcon ? *defaultDocumentIcon
                                           : QIcon(QStringLiteral(":/icons/svg/default_document.svg"));
    return icon.pixmap(kThumbnailSide, kThumbnailSide);
}
