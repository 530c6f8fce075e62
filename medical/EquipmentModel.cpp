/*
 * Shows a caller's item list and edits it in place, with a cache of ready pictures beside it. A
 * view's request for a decoration is answered from the cache, or starts a background decode and
 * gets a transparent picture meanwhile. The finished decode fills the cache and signals the rows
 * concerned, which makes the views ask again. Changing the decoration size drops the cache and the
 * pending decodes together, since both belong to one size.
 */
#include "medical/EquipmentModel.h"

#include "medical/EquipmentGroupsModel.h"

EquipmentModel::EquipmentModel(QVector<EquipmentItem> *items, QObject *parent)
    : QAbstractListModel(parent)
    , m_items(items)
{
}

int EquipmentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items->size();
}

QVariant EquipmentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items->size())
        return QVariant();
    const EquipmentItem &item = m_items->at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return item.name;
    if (role != Qt::DecorationRole)
        return QVariant();
    if (item.storedPhoto.isNull()) {
        const QPixmap icon = EquipmentItem::defaultIcon();
        if (!m_decorationSize.isValid() || icon.isNull())
            return icon;
        // The default icon shares the cache with the photos under its own key, so it is scaled
        // once for all items without a photo.
        auto found = m_scaled.constFind(icon.cacheKey());
        if (found == m_scaled.constEnd()) {
            ++m_scaledCount;
            found = m_scaled.insert(icon.cacheKey(),
                                    icon.scaled(m_decorationSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        return *found;
    }
    // The key comes from the photo and not from the row, so a cached picture stays usable when
    // rows shift, and items with an equal key share one decode.
    const qint64 key = item.storedPhoto.cacheKey();
    auto found = m_scaled.constFind(key);
    if (found != m_scaled.constEnd())
        return *found;
    if (!m_decorationSize.isValid()) {
        // No size to fit: the whole photo, as it is.
        const QPixmap photo = item.storedPhoto.toPixmap();
        ++m_scaledCount;
        m_scaled.insert(key, photo);
        return photo;
    }
    // Photos replaced or removed leave their entries behind; a cache that
    // grew well past the list starts again.
    if (m_scaled.size() > 2 * m_items->size() + 8)
        m_scaled.clear();
    // Views may ask many times while a decode runs; the pending set lets only the first request
    // start one.
    if (!m_pending.contains(key)) {
        m_pending.insert(key);
        // data() is const, but the callback has to emit signals, which needs a non-const model.
        auto *self = const_cast<EquipmentModel *>(this);
        item.storedPhoto.decodeLater(m_decorationSize, Qt::SmoothTransformation, m_alive,
                                     [self, key](const QImage &image) { self->photoDecoded(key, image); });
    }
    QPixmap waiting(item.storedPhoto.fittedSize(m_decorationSize));
    waiting.fill(Qt::transparent);
    return waiting;
}

void EquipmentModel::photoDecoded(qint64 key, const QImage &image)
{
    m_pending.remove(key);
    ++m_scaledCount;
    // A photo that does not decode shows the default icon.
    QPixmap shown = QPixmap::fromImage(image);
    if (shown.isNull())
        shown = EquipmentItem::defaultIcon().scaled(m_decorationSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A failed decode is cached too, as the default icon, so the photo is not decoded again at
    // each repaint.
    m_scaled.insert(key, shown);
    // Rows may have been added or removed since the request, so they are looked up by key. Several
    // can match, or none if the item is gone.
    for (int row = 0; row < m_items->size(); ++row) {
        if (m_items->at(row).storedPhoto.cacheKey() == key)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    }
    if (m_pending.isEmpty())
        emit photosReady();
}

bool EquipmentModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_items->size() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    (*m_items)[index.row()].name = value.toString();
    emit dataChanged(index, index, {role});
    return true;
}

bool EquipmentModel::removeRows(int row, int count, const QModelIndex &parent)
{
    int first = 0;
    int last = 0;
    if (parent.isValid() || !clampRowRange(row, count, m_items->size(), first, last))
        return false;
    // The range is inclusive: rows 2 to 4 are announced as such, and 4 - 2 + 1 = 3 items are
    // removed.
    beginRemoveRows(QModelIndex(), first, last);
    m_items->remove(first, last - first + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags EquipmentModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsEditable;
    return flags;
}

void EquipmentModel::addItem(const EquipmentItem &item)
{
    beginInsertRows(QModelIndex(), m_items->size(), m_items->size());
    m_items->append(item);
    endInsertRows();
}

bool EquipmentModel::contains(const QUuid &id) const
{
    for (const EquipmentItem &item : *m_items) {
        if (item.id == id)
            return true;
    }
    return false;
}

QList<QUuid> EquipmentModel::ids() const
{
    QList<QUuid> ids;
    for (const EquipmentItem &item : *m_items)
        ids.append(item.id);
    return ids;
}

void EquipmentModel::setDecorationSize(const QSize &size)
{
    if (size == m_decorationSize)
        return;
    m_decorationSize = size;
    m_scaled.clear();
    m_pending.clear();
    // Replacing the token given to the running decodes ends them, so no picture of the old size
    // gets into the emptied cache.
    m_alive = std::make_shared<int>(0);
    if (!m_items->isEmpty())
        emit dataChanged(index(0), index(m_items->size() - 1), {Qt::DecorationRole});
}
