#include "shapes/structured/TaskBoard.h"

#include "canvas/ScrollController.h"
#include "document/ShapeFactory.h"

TaskBoard::TaskBoard(QObject *parent)
    : FramedShape(parent)
{
}

TaskBoard::TaskBoard(const TaskBoard &other)
    : FramedShape(other)
{
}

ShapePtr TaskBoard::clone(bool)
{
    return std::make_shared<TaskBoard>(*this);
}

QString TaskBoard::typeName() const
{
    return QStringLiteral("taskBoard");
}

bool TaskBoard::forceTextureAfterScale() const
{
    return true;
}

bool TaskBoard::scalesUniformlyInFullScreen() const
{
    return false;
}

bool TaskBoard::usesLightFullScreenIcon() const
{
    return true;
}

void TaskBoard::setScrollOffset(double offset)
{
    m_scrollOffset = offset;
    update(true);
}

double TaskBoard::contentHeight() const
{
    return m_contentExtent > 0 ? m_contentExtent : viewportHeight();
}

double TaskBoard::viewportHeight() const
{
    return boundingRect().height();
}

double TaskBoard::visibleHeight() const
{
    return viewportHeight() - m_headerHeight;
}

std::shared_ptr<Tool> TaskBoard::interactionTool(QPointF point, ShapePtr self)
{
    const QPointF local = mapToLocal(point);
    const double w = boundingRect().width();
    if (contentHeight() > visibleHeight() && local.x() >= w - 30 && local.x() <= w + 20)
        return std::make_shared<ScrollController>(this, point, true, false);
    // Cards and rows hand out their own move controllers once they exist;
    // the board keeps no thumbnail drag of the page activity.
    Q_UNUSED(self);
    return nullptr;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("taskBoard"), [](QObject *p) -> ShapePtr {
    return std::make_shared<TaskBoard>(p);
});
} // namespace
