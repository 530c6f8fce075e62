/*
 * Draws an imported outline by mapping it onto the frame at each paint, so the stored outline
 * stays as it is while the frame moves or stretches. Direct painting and content painting share
 * one drawing routine, and only the direct one turns the painter by the angle. Saving writes the
 * SVG data and the viewbox mapping instead of the outline, and loading rebuilds the outline from
 * them.
 */
#include "shapes/ink/Path.h"

#include "document/ShapeFactory.h"
#include "document/StyleState.h"
#include "shapes/ink/SvgPathData.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

Path::Path(QObject *parent)
    : FilledShape(parent)
{
}

Path::Path(QPainterPath outline, double viewboxScale, QPointF viewboxOffset, QString pathData, QObject *parent)
    : FilledShape(parent)
    , m_path(std::move(outline))
    , m_viewboxScale(viewboxScale)
    , m_viewboxOffset(viewboxOffset)
    , m_pathData(std::move(pathData))
{
    // The bounds come from the member, because the parameter has already been moved from.
    const QRectF bounds = m_path.boundingRect();
    setCenter(bounds.center());
    setFrameSize(bounds.size());
}

Path::Path(const Path &other)
    : FilledShape(other)
    , m_path(other.m_path)
    , m_viewboxScale(other.m_viewboxScale)
    , m_viewboxOffset(other.m_viewboxOffset)
    , m_pathData(other.m_pathData)
{
}

// --- Drawing -------------------------------------------------------------------

QTransform Path::outlineTransform() const
{
    // From the outline's own bounds onto the frame, centre onto centre; an
    // axis along which the outline has no extent is only moved.
    const QRectF bounds = m_path.boundingRect();
    const QSizeF frame = frameSize();
    // A very small extent can make the quotient overflow, and a non-finite factor would spoil each
    // mapped point, so such an axis keeps scale 1.
    const auto axisScale = [](double to, double from) {
        if (from == 0)
            return 1.0;
        const double s = to / from;
        return std::isfinite(s) ? s : 1.0;
    };
    const double sx = axisScale(frame.width(), bounds.width());
    const double sy = axisScale(frame.height(), bounds.height());
    // The call written last acts on a point first. With bounds from x = 0 to 100 and a frame 200
    // wide centred at 300, the left edge becomes (0 - 50) x 2 + 300 = 200, which is the frame's
    // left edge.
    QTransform t;
    t.translate(center().x(), center().y());
    t.scale(sx, sy);
    t.translate(-bounds.center().x(), -bounds.center().y());
    return t;
}

void Path::draw(QPainter *painter) const
{
    // Qt draws a pen of width 0 as a one-pixel line, so an outline without width needs a
    // transparent pen to disappear.
    QPen pen(lineWidth() > 0 ? lineColor() : QColor(Qt::transparent));
    pen.setStyle(Qt::PenStyle(dashStyle()));
    pen.setWidthF(lineWidth());
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(QBrush(m_fillColor));
    // The outline is mapped, not the painter, so the pen keeps its width however far the frame is
    // stretched.
    painter->drawPath(drawnOutline());
}

void Path::paint(QPainter *painter)
{
    if (!existingQuickItem() || Tool::isExporting()) {
        painter->save();
        if (angle() != 0)
            rotatePainter(painter, angle(), center().x(), center().y());
        draw(painter);
        painter->restore();
    }
    Shape::paint(painter);
}

void Path::paintContent(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    draw(painter);
}

// --- Style -----------------------------------------------------------------------

bool Path::acceptsStyle(bool) const
{
    return false;
}

// --- Geometry ----------------------------------------------------------------------

bool Path::canFlip() const
{
    return true;
}

// --- Lesson JSON --------------------------------------------------------------------

ShapePtr Path::clone(bool)
{
    return std::make_shared<Path>(*this);
}

QString Path::typeName() const
{
    return QStringLiteral("path");
}

void Path::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    // The 32-bit colour is stored as a signed number, so opaque white becomes -1; load() casts it
    // back.
    json.insert(QStringLiteral("fillColor"), static_cast<qint32>(m_fillColor.rgba()));
    json.insert(QStringLiteral("viewboxScale"), m_viewboxScale);
    json.insert(QStringLiteral("viewboxX"), m_viewboxOffset.x());
    json.insert(QStringLiteral("viewboxY"), m_viewboxOffset.y());
    json.insert(QStringLiteral("pathData"), m_pathData);
}

void Path::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    // A missing key reads as 0, which is fully transparent black.
    m_fillColor = QColor::fromRgba(static_cast<QRgb>(json.value(QStringLiteral("fillColor")).toInt()));
    const double scale = json.value(QStringLiteral("viewboxScale")).toDouble();
    // A missing, zero or broken scale would divide the outline away.
    m_viewboxScale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    m_viewboxOffset = QPointF(json.value(QStringLiteral("viewboxX")).toDouble(),
                              json.value(QStringLiteral("viewboxY")).toDouble());
    m_pathData = json.value(QStringLiteral("pathData")).toString();

    // A bad command keeps the outline as far as it was read.
    QPainterPath parsed;
    parseSvgPathData(m_pathData, parsed);
    // The translation acts first, then the division. With scale 2 and offset (10, 0), an SVG x of
    // 30 becomes (30 - 10) / 2 = 10.
    QTransform mapping;
    mapping.scale(1 / m_viewboxScale, 1 / m_viewboxScale);
    mapping.translate(-m_viewboxOffset.x(), -m_viewboxOffset.y());
    m_path = mapping.map(parsed);
}

namespace {
// The key must equal what typeName() returns; the object made here has no outline until load()
// fills it.
[[maybe_unused]] const ShapeFactory::Registration pathRegistration(QStringLiteral("path"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Path>(p);
});
} // namespace
