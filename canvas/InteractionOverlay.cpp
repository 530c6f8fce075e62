#include "canvas/InteractionOverlay.h"

#include "canvas/Canvas.h"
#include "ui/ImageProvider.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>

namespace {

// Overlays count down from -1 so that they never meet a shape's number.
int overlayCounter = 0;

} // namespace

InteractionOverlay::InteractionOverlay(Canvas *canvas)
    : m_canvas(canvas)
    , m_id(--overlayCounter)
{
    if (QQmlComponent *component = canvas ? canvas->textureRendererComponent() : nullptr) {
        QObject *object = component->create();
        m_item = qobject_cast<QQuickItem *>(object);
        if (!m_item)
            delete object;
    }
    ImageProvider::registerPainter(m_id, this);
}

InteractionOverlay::~InteractionOverlay()
{
    ImageProvider::unregisterPainter(m_id);
    delete m_item;
}

const QPixmap &InteractionOverlay::texture()
{
    if (m_upToDate)
        return m_pixmap;
    m_upToDate = true;
    if (m_pixmap.isNull())
        return m_pixmap;
    m_pixmap.fill(Qt::transparent);
    QPainter painter(&m_pixmap);
    m_canvas->paintInteractionLayer(&painter, m_pixmap.rect());
    return m_pixmap;
}

void InteractionOverlay::invalidate()
{
    m_upToDate = false;
    refreshImageId();
}

void InteractionOverlay::invalidate(const QRect &)
{
    invalidate();
}

void InteractionOverlay::clear()
{
    if (!m_pixmap.isNull()) {
        m_pixmap.fill(Qt::transparent);
        QPainter painter(&m_pixmap);
        m_canvas->paintOverlayBase(&painter, m_pixmap.rect());
    }
    m_upToDate = true;
    refreshImageId();
}

void InteractionOverlay::resize(int width, int height)
{
    if (m_item) {
        m_item->setPosition(QPointF(0, 0));
        m_item->setSize(QSizeF(width, height));
    }
    if (m_pixmap.size() != QSize(width, height)) {
        m_pixmap = QPixmap(width, height);
        m_pixmap.fill(Qt::transparent);
    }
    refreshImageId();
}

void InteractionOverlay::refreshImageId()
{
    if (!m_item)
        return;
    m_item->setProperty("imageId", QStringLiteral("0"));
    m_item->setProperty("imageId", QString::number(m_id));
}
