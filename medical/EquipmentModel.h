#pragma once

#include "medical/EquipmentItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QUuid>
#include <QVector>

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

    /// With a valid size, the decoration is the photo scaled to fit it
    /// (aspect kept), made once per photo and kept; views then never scale a
    /// full-size photo while painting. Invalid (the default): the photo.
    void setDecorationSize(const QSize &size);
    /// How many photos were scaled for the decoration so far.
    int scaledPhotoCount() const { return m_scaledCount; }

private:
    QVector<EquipmentItem> *m_items;
    QSize m_decorationSize;
    mutable QHash<qint64, QPixmap> m_scaled;
    mutable int m_scaledCount = 0;
};
