#pragma once

#include "medical/EquipmentGroup.h"

#include <QAbstractListModel>

/// The groups of an equipment catalogue owned by the caller, shown by name.
/// Names can be edited in place (the editor opens with the current name);
/// removing a group removes its items with it. The list must outlive the
/// model and must not be shared (implicitly) while the model edits it, so
/// that its groups stay where they are. GUI thread.
class EquipmentGroupsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit EquipmentGroupsModel(EquipmentGroups *groups, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// Removes the rows of [row, row + count) that exist; false, with no
    /// signal, when none does.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Appends a group.
    void addGroup(const EquipmentGroup &group);

private:
    EquipmentGroups *m_groups;
};

/// The part of [row, row + count) that lies inside [0, size): the first and
/// last row, or false when nothing of it does.
bool clampRowRange(int row, int count, int size, int &first, int &last);
