#pragma once

#include <QPixmap>
#include <QString>
#include <QUuid>

/// One piece of ward equipment in the equipment catalogue. A plain value
/// record; patient records refer to items by id only.
/// GUI thread (the photo is a QPixmap).
class EquipmentItem
{
public:
    /// A new item: fresh random id, empty name, no photo.
    EquipmentItem();

    QUuid id;
    QString name;        ///< shown in lists; may be empty
    QPixmap storedPhoto; ///< the photo as chosen, unscaled; null when none

    bool hasId() const { return !id.isNull(); }

    /// An item with the null id: "not found" or "nothing selected".
    static EquipmentItem nullItem();
};
