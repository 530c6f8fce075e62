#include "ui/SvgIconEngine.h"

#include "ui/SvgPainting.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

SvgIconEngine::SvgIconEngine(QSvgRenderer *renderer)
    : m_renderer(renderer)
{
}

SvgIconEngine::SvgIconEngine(std::shared_ptr<QSvgRenderer> renderer)
    : m_renderer(renderer.get())
    , m_shared(std::move(renderer))
{
}

SvgIconEngine::~SvgIconEngine() = default;

void SvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    if (m_renderer)
        m_renderer->render(painter, QRectF(rect));
}

QPixmap SvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const QSize bounded = boundedSvgSize(size);
    if (bounded.isEmpty())
        return QPixmap();
    QImage image(bounded, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPixmap result = QPixmap::fromImage(image, Qt::NoFormatConversion);
    QPainter painter(&result);
    paint(&painter, QRect(QPoint(0, 0), bounded), mode, state);
    return result;
}

QIconEngine *SvgIconEngine::clone() const
{
    auto *copy = m_shared ? new SvgIconEngine(m_shared) : new SvgIconEngine(m_renderer);
    return copy;
}
