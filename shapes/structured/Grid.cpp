#include "shapes/structured/Grid.h"

#include "canvas/ScrollController.h"
#include "document/ShapeFactory.h"

Grid::Grid(QObject *model, QObject *parent)
    : FramedShape(parent)
    , m_model(model)
{
}

Grid::Grid(const Grid &other)
    : FramedShape(other)
    , m_model(other.m_model)
    , m_title(other.m_title)
{
}

ShapePtr Grid::clone(bool)
{
    return std::make_shared<Grid>(*this);
}

QString Grid::typeName() const
{
    return QStringLiteral("grid");
}

bool Grid::creatableByTap() const
{
    return true;
}

bool Grid::forceTextureAfterScale() const
{
    return true;
}

void Grid::setScrollOffset(double offset)
{
    m_scrollOffset = offset;
    update(true);
}

double Grid::contentHeight() const
{
    return m_contentExtent > 0 ? m_contentExtent : viewportHeight();
}

double Grid::viewportHeight() const
{
    return boundingRect().height();
}

double Grid::visibleHeight() const
{
    return viewportHeight() - m_headerHeight;
}

std::shared_ptr<Tool> Grid::interactionTool(QPointF point, ShapePtr self)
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
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("grid"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Grid>(nullptr, p);
});
} // namespace

void Grid::updateSubstitutes(bool, CommandPtr)
{
}
