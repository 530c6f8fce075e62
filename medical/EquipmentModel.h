#pragma once

#include "medical/EquipmentItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>
#include <QVector>

/// The equipment items of a list owned by the caller, shown by name and
/// photo. Names can be edited in place; the edit changes only the list, never
/// the equipment catalogue. GUI thread.
class EquipmentModel : public QAbstractListModel
{
public:
    /// `items` must outlive the model.
    explicit EquipmentModel(QVector<EquipmentItem> *items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Appends an item to the list.
    void addItem(const EquipmentItem &item);
    bool contains(const QUuid &id) const;
    /// The ids of the list, in order.
    QList<QUuid> ids() const;

private:
    QVector<EquipmentItem> *m_items;
};
