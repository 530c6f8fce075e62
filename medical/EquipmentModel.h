#pragma once

#include "medical/EquipmentItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QUuid>
#include <QVector>

#include <memory>

/// The equipment items of a list owned by the caller, shown by name and
/// photo. Names can be edited in place; the edit changes only the list, never
/// the equipment catalogue. GUI thread.
class EquipmentModel : public QAbstractListModel
{
    Q_OBJECT

public:
    /// `items` must outlive the model.
    explicit EquipmentModel(QVector<EquipmentItem> *items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// Removes the items of [row, row + count) that exist; false, with no
    /// signal, when none does.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Appends an item to the list.
    void addItem(const EquipmentItem &item);
    bool contains(const QUuid &id) const;
    /// The ids of the list, in order.
    QList<QUuid> ids() const;
    /// The list the model shows.
    QVector<EquipmentItem> *items() const { return m_items; }

    /// With a valid size, the decoration is the photo fitted into it (aspect
    /// kept, smooth), decoded at that size off the GUI thread once per photo
    /// and kept; until it is ready the decoration is a transparent picture of
    /// its size, then dataChanged tells the views. Invalid (the default): the
    /// full photo, decoded on the GUI thread. Items without a photo show the
    /// default icon (fitted as well).
    void setDecorationSize(const QSize &size);
    /// How many photos were decoded for the decoration so far.
    int scaledPhotoCount() const { return m_scaledCount; }
    /// How many decodes are under way.
    int pendingPhotoCount() const { return m_pending.size(); }

signals:
    /// Every photo asked for so far has its decoration.
    void photosReady();

private:
    void photoDecoded(qint64 key, const QImage &image);

    QVector<EquipmentItem> *m_items;
    QSize m_decorationSize;
    mutable QHash<qint64, QPixmap> m_scaled;
    mutable QSet<qint64> m_pending;
    mutable int m_scaledCount = 0;
    // Ends the decodes still under way for this model (and its decoration size).
    mutable std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
