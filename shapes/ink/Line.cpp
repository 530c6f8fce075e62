#include "shapes/ink/Line.h"

#include "document/HandleDrag.h"
#include "document/ShapeFactory.h"
#include "document/ShapeState.h"

#include <QJsonObject>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QQuickItem>

#include <cmath>
#include <limits>

namespace {

bool isUnset(QPointF point)
{
    return point.x() == 0 && point.y() == 0;
}

QRectF spanned(QPointF a, QPointF b)
{
    return QRectF(a, b).normalized();
}

} // namespace

Line::Line(bool arrow, QObject *parent)
    : Shape(parent)
    , m_arrow(arrow)
{
    setMinimumSize(15, 15);
}

Line::Line(const Line &other)
    : Shape(other)
    , m_end(other.m_end)
    , m_start(other.m_start)
    , m_arrow(other.m_arrow)
{
}

void Line::setPoints(QPointF start, QPointF end)
{
    m_start = start;
    m_end = end;
}

void Line::addPoint(QPointF point, double)
{
    if (isUnset(m_start))
        m_start = point;
    else
        m_end = point;
}

double Line::length() const
{
    return Shape::pointDistance(m_start, m_end);
}

// --- Painting ------------------------------------------------------------------

void Line::paintLine(QPainter *painter) const
{
    QPen pen(lineColor(), lineWidth(), Qt::PenStyle(dashStyle()), Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(m_start, m_end);
    if (!m_arrow)
        return;

    // The head: two barbs 15 back from the tip and 15 to either side, which
    // meet at the tip at a right angle.
    const float dx = float(m_start.x() - m_end.x());
    const float dy = float(m_start.y() - m_end.y());
    const float l = std::hypot(dx, dy);
    if (!(l > 0) || !std::isfinite(l))
        return;
    const float scale = float(kArrowHeadLength) / l;
    const QPointF v(double(dx * scale), double(dy * scale));
    const QPointF back = m_end + v;
    const QPointF head[] = {back + QPointF(v.y(), -v.x()), m_end, back + QPointF(-v.y(), v.x())};
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->drawPolyline(head, 3);
}

void Line::paint(QPainter *painter)
{
    // The quick item shows the texture unless this is an export.
    if (existingQuickItem() && !Tool::isExporting())
        return;
    if (isUnset(m_end))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintLine(painter);
    painter->restore();
}

void Line::paintContent(QPainter *painter)
{
    if (isUnset(m_end))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->save();
    const QPointF mid = (m_start + m_end) / 2;
    rotatePainter(painter, -angle(), mid.x(), mid.y());
    paintLine(painter);
    painter->restore();
}

// --- Rectangles ----------------------------------------------------------------

QRectF Line::boundingRect() const
{
    return spanned(m_start, m_end);
}

QRectF Line::unrotatedRect() const
{
    if (angle() == 0)
        return spanned(m_start, m_end);
    const QPointF mid = (m_start + m_end) / 2;
    const QTransform back = rotationTransform(-angle(), mid.x(), mid.y());
    return spanned(back.map(m_start), back.map(m_end));
}

double Line::arrowMargin(double base) const
{
    if (!m_arrow)
        return base;
    // The barbs reach 15 to the side of the line: a tenth of a short line's
    // length would cut them off the texture.
    return std::max(base + length() / 10, kArrowHeadLength + lineWidth());
}

QRectF Line::frameRect() const
{
    const double d = controlButtonSize();
    return unrotatedRect().adjusted(-d, -d, d, d);
}

QRectF Line::outerRect() const
{
    const double m = arrowMargin(lineWidth());
    return Shape::outerRect().adjusted(-m, -m, m, m);
}

QRectF Line::itemRect() const
{
    const double m = arrowMargin(lineWidth() / 2 + 2);
    return unrotatedRect().adjusted(-m, -m, m, m);
}

// --- Hit testing -----------------------------------------------------------------

double Line::distanceTo(QPointF point) const
{
    double d = 0;
    if (distanceToSegment(point, m_start, m_end, d))
        return d;
    return std::numeric_limits<double>::max();
}

bool Line::contains(QPointF point) const
{
    return Shape::contains(point) && distanceTo(point) < kHitDistance;
}

// --- Transforms --------------------------------------------------------------------

void Line::moveBy(double dx, double dy)
{
    m_start += QPointF(dx, dy);
    m_end += QPointF(dx, dy);
    if (QQuickItem *item = existingQuickItem())
        item->setPosition(itemRect().topLeft());
}

void Line::rotateBy(double angle, double cx, double cy)
{
    Shape::rotateBy(angle, cx, cy);
    const QTransform t = rotationTransform(angle, cx, cy);
    m_start = t.map(m_start);
    m_end = t.map(m_end);
    if (existingQuickItem())
        updateQuickItem(true);
}

void Line::scaleBy(double factor, double cx, double cy)
{
    const QTransform t = scalingTransform(factor, cx, cy);
    m_start = t.map(m_start);
    m_end = t.map(m_end);
    scaleLineWidth(factor);
    if (existingQuickItem()) {
        updateQuickItem(false);
        update(false);
    }
}

void Line::invalidateTexture()
{
    if (!existingQuickItem())
        return;
    updateQuickItem(false);
    update(true);
}

void Line::dragHandle(HandleDrag *drag, QPointF point)
{
    if (!drag)
        return;
    const QPointF c = boundingRect().center();
    const QPointF s = drag->pressPoint - c;
    const QPointF q = point - c;
    const float ds = std::hypot(float(s.x()), float(s.y()));
    const float dq = std::hypot(float(q.x()), float(q.y()));
    const double pi = 4 * std::atan(1.0);

    if (!drag->rotationLocked || isRotationUnlocked()) {
        const float turn = std::atan2(float(q.y()), float(q.x())) - std::atan2(float(s.y()), float(s.x()));
        const double wanted = drag->angleAtPress + 180 * double(turn) / pi;
        rotateBy(wanted - angle(), c.x(), c.y());
    }

    if (drag->scaleLocked && !isScaleUnlocked())
        return;
    // A line of length 0 (a file may hold one), a press on the centre or a
    // drag onto it has no scale: scaling by it would write infinities into the
    // points or collapse the line for good.
    const float current = float(length());
    const double startLength = std::hypot(drag->sizeAtPress.width(), drag->sizeAtPress.height());
    if (!(ds > 0) || !(current > 0))
        return;
    const float factor = float(startLength * double(dq) / double(ds)) / current;
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    scaleBy(factor, c.x(), c.y());
}

// --- Erasing ------------------------------------------------------------------------

std::optional<QList<ShapePtr>> Line::erase(QVector<QPointF> path, double width)
{
    const QLineF line(m_start, m_end);
    QPointF cut;
    bool hit = false;
    for (int i = 0; i + 1 < path.size() && !hit; ++i)
        hit = QLineF(path[i], path[i + 1]).intersects(line, &cut) == QLineF::BoundedIntersection;
    if (!hit)
        return std::nullopt;

    QList<ShapePtr> pieces;
    const double r = std::max(0.0, width / 2);
    const double before = pointDistance(m_start, cut);
    if (before > r) {
        auto piece = std::static_pointer_cast<Line>(clone(false));
        piece->m_end = cut - r * (cut - m_start) / before;
        // The head stays at the original end only.
        piece->m_arrow = false;
        pieces.append(piece);
    }
    const double after = pointDistance(cut, m_end);
    if (after > r) {
        auto piece = std::static_pointer_cast<Line>(clone(false));
        piece->m_start = cut + r * (m_end - cut) / after;
        pieces.append(piece);
    }
    return pieces;
}

bool Line::acceptsStyle(bool fill) const
{
    return !fill;
}

// --- Lesson JSON and undo ---------------------------------------------------------------

ShapePtr Line::clone(bool)
{
    return std::make_shared<Line>(*this);
}

QString Line::typeName() const
{
    return QStringLiteral("line");
}

bool Line::paintsGeometryOnly() const
{
    return true;
}

void Line::save(QJsonObject &json, ArchiveContext *archive)
{
    Shape::save(json, archive);
    json.insert(QStringLiteral("startX"), m_start.x());
    json.insert(QStringLiteral("startY"), m_start.y());
    json.insert(QStringLiteral("endX"), m_end.x());
    json.insert(QStringLiteral("endY"), m_end.y());
    json.insert(QStringLiteral("arrow"), m_arrow);
}

void Line::load(const QJsonObject &json, ArchiveContext *archive)
{
    Shape::load(json, archive);
    m_start = QPointF(json.value(QStringLiteral("startX")).toDouble(), json.value(QStringLiteral("startY")).toDouble());
    m_end = QPointF(json.value(QStringLiteral("endX")).toDouble(), json.value(QStringLiteral("endY")).toDouble());
    setArrow(json.value(QStringLiteral("arrow")).toBool());
}

std::shared_ptr<ShapeState> Line::captureState()
{
    auto state = Shape::captureState();
    state->points = {m_start, m_end};
    return state;
}

void Line::restoreState(std::shared_ptr<ShapeState> state)
{
    Shape::restoreState(state);
    if (state->points.size() >= 2) {
        m_start = state->points[0];
        m_end = state->points[1];
    }
    if (existingQuickItem())
        updateQuickItem(true);
    update(true);
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration lineRegistration(QStringLiteral("line"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Line>(false, p);
});
} // namespace
