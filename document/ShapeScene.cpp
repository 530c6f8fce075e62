// Shape in the QML scene: the texture item, its texture, the adorner and the
// pictures a shape renders of itself.

#include "document/Shape.h"

#include "app/Clock.h"
#include "document/AdornerItem.h"
#include "document/ShapeHost.h"
#include "ui/ImageProvider.h"

#include <QDateTime>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QThread>

void Shape::registerWithImageProvider()
{
    ImageProvider::registerPainter(m_number, this);
}

void Shape::unregisterFromImageProvider()
{
    ImageProvider::unregisterPainter(m_number);
}

QQuickItem *Shape::quickItem()
{
    ShapeHost *c = host();
    if (!c || !c->rootContext())
        return nullptr;
    if (m_quickItem)
        return m_quickItem;
    QQmlComponent *component = c->textureRendererComponent();
    if (!component)
        return nullptr;
    QObject *object = component->create();
    m_quickItem = qobject_cast<QQuickItem *>(object);
    if (!m_quickItem) {
        delete object;
        return nullptr;
    }
    m_textured = true;
    refreshImageId();
    initQuickItem();
    updateQuickItem(true);
    // The shape leaves its canvas's resting layers and shows through the item.
    c->quickItemCreated(this);
    return m_quickItem;
}

void Shape::releaseQuickItem()
{
    if (!m_quickItem)
        return;
    delete m_quickItem;
    m_quickItem = nullptr;
    m_textured = false;
    m_textureValid = false;
    m_texture = QPixmap();
}

void Shape::initQuickItem()
{
    setAlpha(alpha());
    repaint();
}

void Shape::updateQuickItem(bool withRotation)
{
    if (!m_quickItem)
        return;
    const QRectF r = itemRect();
    m_quickItem->setPosition(r.topLeft());
    m_quickItem->setSize(r.size());
    if (withRotation)
        m_quickItem->setRotation(m_angle);
    if (m_pinned && m_quickItem->z() >= 0)
        m_quickItem->setZ(-1000);
    updateAdorner();
}

void Shape::attachQuickItem()
{
    if (ShapeHost *c = host())
        c->attachQuickItem(this);
}

void Shape::detachQuickItem()
{
    if (!m_quickItem)
        return;
    if (ShapeHost *c = host())
        c->detachQuickItem(this);
}

int Shape::setZ(int z)
{
    if (m_adornerItem)
        m_adornerItem->setZ(z);
    return z + 1;
}

double Shape::opacity() const
{
    return m_quickItem ? m_quickItem->opacity() : 1.0;
}

void Shape::setOpacity(double opacity)
{
    // A fading shape needs its own item; one at full opacity may rest in the
    // canvas's layers.
    QQuickItem *item = m_quickItem ? m_quickItem : (opacity < 1 ? quickItem() : nullptr);
    if (item)
        item->setOpacity(opacity);
}

const QPixmap &Shape::texture()
{
    if (m_textureValid)
        return m_texture;
    m_textureValid = true;
    const QRectF r = itemRect();
    const QSize size = r.size().toSize();
    if (m_texture.size() != size)
        m_texture = QPixmap(size);
    if (m_texture.isNull())
        return m_texture;
    m_texture.fill(Qt::transparent);
    QPainter painter(&m_texture);
    painter.translate(-r.topLeft());
    if (!flipsItself() && (m_flipX || m_flipY)) {
        const QPointF c = boundingRect().center();
        painter.translate(c);
        painter.scale(m_flipX ? -1 : 1, m_flipY ? -1 : 1);
        painter.translate(-c);
    }
    paintContent(&painter);
    painter.end();
    return m_texture;
}

void Shape::update(bool textureChanged)
{
    if (m_textured && textureChanged) {
        m_textureValid = false;
        refreshImageId();
    }
    if (m_quickItem)
        m_quickItem->update();
    // Without an item in the scene the canvas's resting layers show the shape
    // (not from a lesson saver's thread: the canvas lives on the GUI thread).
    if (textureChanged && !isInScene()) {
        ShapeHost *c = host();
        if (c && QThread::currentThread() == c->widget()->thread())
            c->restingShapeChanged(this);
    }
}

void Shape::refreshImageId()
{
    if (!m_quickItem)
        return;
    m_quickItem->setProperty("imageId", QStringLiteral("0"));
    m_quickItem->setProperty("imageId", QString::number(m_number));
}

void Shape::invalidateTexture()
{
    if (m_textured)
        update(true);
}

void Shape::applyFlip()
{
    update(true);
}

void Shape::flipHorizontally()
{
    m_flipX = !m_flipX;
    applyFlip();
}

void Shape::flipVertically()
{
    m_flipY = !m_flipY;
    applyFlip();
}

void Shape::ensureAdorner(bool attach)
{
    if (!m_adornerItem)
        m_adornerItem = new AdornerItem(this);
    updateAdorner();
    if (attach)
        attachQuickItem();
}

void Shape::updateAdorner()
{
    if (!m_adornerItem)
        return;
    const QRectF f = frameRect();
    const QPointF c = boundingRect().center();
    const double hw = std::max(f.right() - c.x(), c.x() - f.left());
    const double hh = std::max(f.bottom() - c.y(), c.y() - f.top());
    m_adornerItem->setPosition(QPointF(c.x() - hw, c.y() - hh));
    m_adornerItem->setSize(QSizeF(2 * hw, 2 * hh));
    m_adornerItem->update();
    m_adornerItem->setRotation(m_angle);
    if (m_quickItem)
        m_adornerItem->setZ(m_quickItem->z());
}

bool Shape::isInScene() const
{
    return m_quickItem && m_quickItem->parentItem()
        && m_quickItem->parentItem()->objectName() == QLatin1String("sceneRoot");
}

QQuickItem *Shape::sceneRootItem() const
{
    for (QQuickItem *item = m_quickItem ? m_quickItem->parentItem() : nullptr; item; item = item->parentItem()) {
        if (item->objectName() == QLatin1String("sceneRoot"))
            return item;
    }
    return nullptr;
}

namespace {
template <typename Target>
void paintTurnedBack(Shape *shape, Target &target)
{
    const QRectF b = shape->boundingRect();
    QPainter painter(&target);
    painter.translate(b.width() / 2, b.height() / 2);
    painter.rotate(-shape->angle());
    painter.translate(-b.center());
    painter.setRenderHints(QPainter::Antialiasing
                           | QPainter::SmoothPixmapTransform | QPainter::LosslessImageRendering);
    shape->paintContent(&painter);
}
} // namespace

QPixmap Shape::toPixmap()
{
    QPixmap pixmap(boundingRect().size().toSize());
    if (pixmap.isNull())
        return pixmap;
    pixmap.fill(Qt::transparent);
    paintTurnedBack(this, pixmap);
    return pixmap;
}

QImage Shape::grabImage()
{
    QImage image(boundingRect().size().toSize(), QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    paintTurnedBack(this, image);
    return image;
}

void Shape::requestPixmap(QSize, std::function<void(QPixmap)> callback)
{
    const QPixmap pixmap = toPixmap();
    if (!pixmap.isNull() && callback)
        callback(pixmap);
}

void Shape::updateSnapshot()
{
    if (m_quickItem && m_quickItem->parentItem())
        m_snapshot = grabImage();
}

void Shape::paintSnapshot(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (m_angle != 0)
        rotatePainter(painter, m_angle, b.center().x(), b.center().y());
    const qint64 now = Clock::nowMs();
    if (m_snapshot.isNull() || now - m_snapshotTime > 10000) {
        m_snapshotTime = now;
        updateSnapshot();
    }
    if (!m_snapshot.isNull())
        painter->drawImage(b, m_snapshot);
    painter->restore();
}

void Shape::repaint()
{
    if (ShapeHost *c = host())
        c->updateShape(this);
}

void Shape::repaintOnCanvas(ShapePtr other)
{
    if (ShapeHost *c = host())
        c->updateShape(other);
}

QVariant Shape::propertyValue(const QString &name) const
{
    if (name == QLatin1String("pinned"))
        return m_pinned;
    if (name == QLatin1String("link"))
        return m_link;
    if (name == QLatin1String("flipX"))
        return m_flipX;
    if (name == QLatin1String("flipY"))
        return m_flipY;
    return QVariant();
}

void Shape::setPropertyValue(const QString &name, const QVariant &value)
{
    if (name == QLatin1String("pinned")) {
        m_pinned = value.toBool();
    } else if (name == QLatin1String("link")) {
        m_link = value.toString();
    } else if (name == QLatin1String("flipX")) {
        m_flipX = value.toBool();
        applyFlip();
    } else if (name == QLatin1String("flipY")) {
        m_flipY = value.toBool();
        applyFlip();
    }
}

void Shape::adoptQuickItem(QQuickItem *item)
{
    if (m_quickItem || !item)
        return;
    m_quickItem = item;
    refreshImageId();
    initQuickItem();
    updateQuickItem(true);
    if (ShapeHost *c = host())
        c->quickItemCreated(this);
}
