#include "shapes/media/Image.h"

#include "document/ShapeFactory.h"

#include "canvas/Canvas.h"

#include <QPainter>

Image::Image(QPixmap picture, QObject *parent)
    : Container(parent)
    , m_picture(std::move(picture))
{
    if (!m_picture.isNull())
        setFrameSize(m_picture.size());
}

Image::Image(QPixmap picture, Canvas *canvas)
    : Image(std::move(picture), static_cast<QObject *>(canvas))
{
}

Image::Image(const Image &other)
    : Container(other)
    , m_picture(other.m_picture)
    , m_encodedBytes(other.m_encodedBytes)
    , m_source(other.m_source)
{
}

ShapePtr Image::clone(bool)
{
    return std::make_shared<Image>(*this);
}

QString Image::typeName() const
{
    return QStringLiteral("image");
}

bool Image::canFlip() const
{
    return true;
}

void Image::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update(true);
}

void Image::paintContent(QPainter *painter)
{
    if (!m_picture.isNull())
        painter->drawPixmap(boundingRect(), m_picture, QRectF(m_picture.rect()));
}

void Image::paint(QPainter *painter)
{
    // With a QML item the scene shows the picture; paint it directly for
    // exports and when there is no item.
    if (Tool::isExporting() || !existingQuickItem()) {
        const QRectF b = boundingRect();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (angle() != 0)
            rotatePainter(painter, angle(), b.center().x(), b.center().y());
        if (isFlippedX() || isFlippedY()) {
            painter->translate(b.center());
            painter->scale(isFlippedX() ? -1 : 1, isFlippedY() ? -1 : 1);
            painter->translate(-b.center());
        }
        painter->setOpacity(painter->opacity() * alpha() / 255.0);
        paintContent(painter);
        painter->restore();
    }
    Container::paint(painter);
}

bool Image::needsOwnItem() const
{
    return true;
}

bool Image::clipsChildren() const
{
    return true;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("image"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Image>(QPixmap(), p);
});
// Pictures taken out of a capture stack are images.
[[maybe_unused]] const bool pictureMakerRegistered = [] {
    ShapeFactory::registerPictureMaker([](QPixmap picture, QObject *parent) -> std::shared_ptr<FramedShape> {
        return std::make_shared<Image>(std::move(picture), parent);
    });
    return true;
}();
} // namespace
