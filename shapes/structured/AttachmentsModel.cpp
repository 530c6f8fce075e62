#include "shapes/structured/AttachmentsModel.h"

AttachmentsModel::AttachmentsModel(const QVector<Attachment> &attachments, QObject *parent)
    : QAbstractListModel(parent)
    , m_attachments(attachments)
{
}

int AttachmentsModel::rowCount(const QModelIndex &parent) const
{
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
    const int row = m_attachments.size();
    beginInsertRows(QModelIndex(), row, row);
    m_attachments.append(attachment);
    endInsertRows();
}

bool AttachmentsModel::removeAttachment(const ShapePtr &shape)
{
    if (!shape)
        return false;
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
