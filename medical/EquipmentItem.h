#pragma once

#include "medical/EquipmentPhoto.h"

#include <QPixmap>
#include <QString>
#include <QUuid>

/// One piece of ward equipment in the equipment catalogue. A plain value
/// record; patient records refer to items by id only.
/// The photo is kept encoded (EquipmentPhoto); photo() and defaultIcon()
/// are for the GUI thread.
class EquipmentItem
{
public:
    /// A new item: fresh random id, empty name, no photo.
    EquipmentItem();

    QUuid id;
    QString name;        ///< shown in lists; may be empty
    EquipmentPhoto storedPhoto; ///< the photo as chosen, unscaled; null when none

    bool hasId() const { return !id.isNull(); }

    /// The stored photo decoded at full size, or else the shared default
    /// equipment icon. Views show the photo at their size instead
    /// (EquipmentModel's decoration).
    QPixmap photo() const;
    /// The shared default equipment icon (white, 64x64), drawn once on first
    /// need. Null while the icon's drawing cannot be loaded; a later call
    /// tries again.
    static QPixmap defaultIcon();

    /// An item with the null id: "not found" or "nothing selected".
    static EquipmentItem nullItem();
};
