#include "canvas/Eraser.h"

#include "document/ToolOwner.h"
#include "canvas/Canvas.h"
#include "document/Container.h"
#include "document/Page.h"
#include "document/Shape.h"

#include <QPainter>
#include <QPen>

#include <map>
#include <optional>

namespace {

int g_liveErasers = 0;

QRectF square(QPointF centre, double side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

} // namespace

Eraser::Eraser(QObject *parent)
    : Tool(parent)
{
    ++g_liveErasers;
}

Eraser::~Eraser()
{
    --g_liveErasers;
}

int Eraser::liveCount()
{
    return g_liveErasers;
}

void Eraser::addPoint(QPointF point, double)
{
    m_points.append(point);
    const QRectF box = square(point, m_diameter);
    m_bounds = m_points.size() == 1 ? box : m_bounds.united(box);
}

void Eraser::paintTrail(QPainter *painter, int from) const
{
    if (from >= m_points.size())
        return;
    painter->save();
    QPen pen(Qt::white, m_diameter, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (from == m_points.size() - 1)
        painter->drawPoint(m_points[from]);
    else
        painter->drawPolyline(m_points.constData() + from, m_points.size() - from);
    painter->restore();
}

int Eraser::incrementalStart() const
{
    return m_points.size() >= 4 ? m_points.size() - 3 : 0;
}

void Eraser::paint(QPainter *painter)
{
    if (!m_points.isEmpty())
        paintTrail(painter, 0);
}

void Eraser::paintIncremental(QPainter *painter)
{
    paintTrail(painter, incrementalStart());
}

bool Eraser::paintsIncrementally() const
{
    return true;
}

QRectF Eraser::incrementalRect() const
{
    QRectF area;
    for (int i = incrementalStart(); i < m_points.size(); ++i)
        area = area.isNull() ? square(m_points[i], m_diameter) : area.united(square(m_points[i], m_diameter));
    // The feedback ring and antialiasing reach one pixel beyond.
    return area.adjusted(-2, -2, 2, 2);
}

void Eraser::paintFeedback(QPainter *painter)
{
    if (m_points.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(Qt::lightGray), 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(m_points.last(), m_diameter / 2, m_diameter / 2);
    painter->restore();
}

QRectF Eraser::boundingRect() const
{
    return m_bounds;
}

void Eraser::finish(std::shared_ptr<Tool>)
{
    auto *canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(this));
    if (!canvas)
        return;
    // Ordered by identity: the order in which hit shapes are handled does not
    // matter, each takes its own place.
    std::map<ShapePtr, QList<ShapePtr>> hits;

    if (auto container = std::dynamic_pointer_cast<Container>(canvas->focusedContainer())) {
        const QList<ShapePtr> before = container->children();
        // Only what is shown is erased (a document shows one page's annotations).
        for (const ShapePtr &child : container->shownChildren()) {
            if (std::optional<QList<ShapePtr>> pieces = child->erase(m_points, m_diameter))
                hits.emplace(child, *pieces);
        }
        for (const auto &hit : hits)
            container->replaceChild(hit.first, hit.second);
        if (!hits.empty())
            canvas->recordAnnotationErase(container, before);
        clearTrails(canvas, !hits.empty());
        return;
    }

    canvas->beginErase();
    canvas->deselectAll();
    if (const PagePtr page = canvas->page()) {
        // Pinned and locked shapes are asked too; what cannot be erased answers
        // with no value.
        const QList<ShapePtr> shapes = page->shapes();
        for (const ShapePtr &shape : shapes) {
            if (std::optional<QList<ShapePtr>> pieces = shape->erase(m_points, m_diameter))
                hits.emplace(shape, *pieces);
        }
    }
    for (const auto &hit : hits)
        canvas->replaceErasedShape(hit.first, hit.second);
    clearTrails(canvas, !hits.empty());
    canvas->endErase();
}

void Eraser::clearTrails(Canvas *canvas, bool erasedSomething)
{
    // Another contact still erasing keeps its trail on the layer.
    if (liveCount() != 1)
        return;
    // After a cut the pieces show with the next frame: the trail goes then,
    // so the cut part does not flash in between.
    if (erasedSomething)
        canvas->clearBufferDelayed();
    else
        canvas->clearBuffer();
}
