/*
 * Creates items with a fresh id and picks the pixmap for one: its own decoded photo, or a shared
 * icon rendered from SVG and kept in a static.
 */
#include "medical/EquipmentItem.h"

#include "ui/SvgIconEngine.h"
#include "ui/SvgRecolorer.h"

#include <QIcon>
#include <QSvgRenderer>

#include <memory>

namespace {

QPixmap drawDefaultIcon()
{
    SvgRecolorer recolorer(QStringLiteral(":/icons/svg/medical_equipment.svg"));
    std::shared_ptr<QSvgRenderer> renderer(recolorer.createRenderer(QStringLiteral("white")));
    if (!renderer || !renderer->isValid())
        return {};
    const QIcon icon(new SvgIconEngine(renderer));
    return icon.pixmap(QSize(64, 64), QIcon::Normal, QIcon::Off);
}

} // namespace

EquipmentItem::EquipmentItem()
    : id(QUuid::createUuid())
{
}

EquipmentItem EquipmentItem::nullItem()
{
    EquipmentItem item;
    // Replaces the random id that the constructor has just made.
    item.id = QUuid();
    return item;
}

QPixmap EquipmentItem::photo() const
{
    if (!storedPhoto.isNull())
        return storedPhoto.toPixmap();
    return defaultIcon();
}

QPixmap EquipmentItem::defaultIcon()
{
    static QPixmap icon;
    // A failed drawing leaves the static null, so the next call draws again.
    if (icon.isNull())
        icon = drawDefaultIcon();
    return icon;
}
