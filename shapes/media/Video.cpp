#include "shapes/media/Video.h"

#include <QDebug>

#include "canvas/ScrollController.h"
#include "document/ShapeFactory.h"

Video::Video(QString path, QObject *parent)
    : Container(parent)
    , m_path(path)
{
}

Video::Video(const Video &other)
    : Container(other)
    , m_path(other.m_path)
{
}

ShapePtr Video::clone(bool)
{
    return std::make_shared<Video>(*this);
}

QString Video::typeName() const
{
    return QStringLiteral("video");
}

bool Video::clipsChildren() const
{
    return true;
}

void Video::setScrollOffset(double offset)
{
    m_scrollOffset = offset;
    update(true);
}

double Video::contentHeight() const
{
    return m_contentExtent > 0 ? m_contentExtent : viewportHeight();
}

double Video::viewportHeight() const
{
    return boundingRect().width();
}

double Video::visibleHeight() const
{
    return viewportHeight() - m_headerHeight;
}

std::shared_ptr<Tool> Video::interactionTool(QPointF point, ShapePtr self)
{
    const QPointF local = mapToLocal(point);
    const QRectF frame = boundingRect();
    if (contentHeight() > visibleHeight() && local.y() >= frame.height() - 30 && local.y() <= frame.height()
        && local.x() >= 0 && local.x() <= frame.width())
        return std::make_shared<ScrollController>(this, point, false, true);
    // The player's own strips come with the player.
    Q_UNUSED(self);
    return nullptr;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("video"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Video>(QString(), p);
});
} // namespace

void Video::logIfUnloaded() const
{
    if (m_playbackFailed)
        qInfo().noquote() << m_path;
}
