#include "medical/EquipmentItem.h"

EquipmentItem::EquipmentItem()
    : id(QUuid::createUuid())
{
}

EquipmentItem EquipmentItem::nullItem()
{
    EquipmentItem item;
    item.id = QUuid();
    return item;
}
