#pragma once

#include "medical/EquipmentItem.h"

#include <QList>
#include <QString>
#include <QVector>

/// A named group of the equipment catalogue with its items in display order.
/// A plain value record; an empty name and no items is valid.
struct EquipmentGroup
{
    QString groupName;
    QVector<EquipmentItem> equipment;
};

/// The catalogue. A QList, so that adding or removing a group never moves the
/// other groups in memory (the equipment dialog's model points into one).
using EquipmentGroups = QList<EquipmentGroup>;
