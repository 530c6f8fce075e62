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

    /// What views show: the stored photo, or else the shared default
    /// equipment icon (white, 64x64), drawn once on first need. Null while the
    /// icon's drawing cannot be loaded; a later call tries again.
    QPixmap photo() const;

    /// An item with the null id: "not found" or "nothing selected".
    static EquipmentItem nullItem();
};
