/*
 * Keeps a stroke as points with one diameter each, a bounding rectangle and, for a piece left by
 * the eraser, a filled outline that takes precedence in hit tests. Live input runs through
 * addPoint() until finish() settles the result; strokes also come from load(), loadLegacy(),
 * setPoints() or a cut of another stroke. The curve and the calligraphic outline are derived from
 * the points, so code that changes the points drops the curve with pointsChanged() and, unless it
 * can shift the finished outline along, marks the outline dirty.
 */
#include "shapes/ink/Scribble.h"

#include "document/ArchiveContext.h"
#include "document/LegacyContentItem.h"
#include "document/ShapeFactory.h"
#include "document/ShapeState.h"
#include "document/StyleState.h"
#include "shapes/ink/InkGeometry.h"
#include "shapes/ink/PainterPathData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPolygonF>
#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Minimum width and height of a drawn stroke (the base's 45 is for framed
// shapes).
constexpr double kMinimumSize = 15;

// The piece of an erased stroke also keeps the source points within this
// distance of its outline's bounds.
constexpr double kPieceMargin = 10;

// JSON has no binary type, so the bytes travel as Base64 text, whose characters all fit Latin-1.
QJsonValue pathValue(const QPainterPath &path)
{
    return QString::fromLatin1(painterPathToBytes(path).toBase64());
}

// A value that is not a string gives no bytes, which painterPathFromBytes() refuses as shorter
// than its header. Characters outside the Base64 alphabet are skipped in decoding, so damage shows
// only in the checks of that function.
bool readPathValue(const QJsonValue &value, QPainterPath *path)
{
    const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
    return painterPathFromBytes(bytes, path);
}

} // namespace

// --- Construction --------------------------------------------------------------

Scribble::Scribble(QObject *parent)
    : Shape(parent)
{
    setMinimumSize(kMinimumSize, kMinimumSize);
}

// Copies the source data of the stroke but neither its live input state nor its finished outline.
// The dirty flag starts as true so that the copy does not count on an outline it does not have.
Scribble::Scribble(const Scribble &other)
    : Shape(other)
    , m_points(other.m_points)
    , m_diameters(other.m_diameters)
    , m_lineStyle(other.m_lineStyle)
    , m_closed(other.m_closed)
    , m_fillColor(other.m_fillColor)
    , m_bounds(other.m_bounds)
    , m_nibScale(other.m_nibScale)
    , m_erasedShape(other.m_erasedShape)
    , m_erasedShapeClip(other.m_erasedShapeClip)
    , m_forceLastPoint(other.m_forceLastPoint)
    , m_outlineDirty(true)
{
    setHighlighter(other.isHighlighter());
}

// Makes one remaining piece of an erased stroke: the delegated copy brings style and nib scale,
// then outline, bounds and points are replaced by those of the piece.
Scribble::Scribble(const Scribble &source, const QPainterPath &outline, const QPainterPath &clip)
    : Scribble(source)
{
    // The new bounds are the upright box of the cut outline, so the recorded rotation has to start
    // again from 0.
    setAngleValue(0);
    m_erasedShape = outline;
    m_erasedShapeClip = clip;
    m_bounds = outline.boundingRect();
    const QRectF near = m_bounds.adjusted(-kPieceMargin, -kPieceMargin, kPieceMargin, kPieceMargin);
    m_points.clear();
    m_diameters.clear();
    pointsChanged();
    for (int i = 0; i < source.m_points.size(); ++i) {
        const QPointF p = source.m_points[i];
        // The outline lies inside `near`: the rectangle alone decides, and
        // the costly outline test is not needed.
        if (near.contains(p)) {
            m_points.append(p);
            // The source may hold fewer diameters than points; its line width stands in for a
            // missing one.
            m_diameters.append(source.m_diameters.value(i, source.lineWidth()));
        }
    }
}

Scribble::Scribble(QObject *parent, const QVector<QPointF> &points, const QVector<double> &diameters,
                   QColor lineColor)
    : Shape(parent)
    , m_points(points)
    , m_diameters(diameters)
{
    // Both lists are indexed together, so they are brought to the same length: missing diameters
    // are added as 0 and surplus ones cut off.
    m_diameters.resize(m_points.size());
    updateBounds();
    Shape::setLineColor(lineColor);
    m_forceLastPoint = true;
    m_outlineDirty = true;
}

Scribble::~Scribble() = default;

ShapePtr Scribble::clone(bool)
{
    return std::make_shared<Scribble>(*this);
}

QString Scribble::typeName() const
{
    return QStringLiteral("scribble");
}

void Scribble::setPoints(const QVector<QPointF> &points, double diameter, bool closed)
{
    m_points = points;
    m_diameters = QVector<double>(points.size(), diameter);
    pointsChanged();
    // This does more than store the width: it also drops an erased outline and marks the
    // calligraphic outline dirty, so neither survives from the former points.
    setLineWidth(diameter);
    m_lineStyle = Polyline;
    m_closed = closed;
    updateBounds();
}

// --- Ink input -------------------------------------------------------------------

void Scribble::addPoint(QPointF point, double diameter)
{
    // While no outline is being accumulated, the next point counts as the first of the stroke and
    // sets up the edges, the sample count and both nib positions.
    if (m_lineStyle == Calligraphic) {
        if (!m_accumulatedOutline) {
            freezeNibScale();
            m_accumulatedOutline = std::make_unique<QPainterPath>();
            m_leftEdge = std::make_unique<QPainterPath>();
            m_rightEdge = std::make_unique<QPainterPath>();
            m_sampleCount = 0;
            m_currentNib = m_lastNib = toNibSpace(point);
            // The outline is built live from here on: a style set before the
            // first point (the canvas sets the width of every new stroke) must
            // not make a paint replace it by a replay halfway through.
            m_outlineDirty = false;
        }
        applyNibDynamics(point);
        // A nib that has not moved adds no sample, so a resting pen does not feed the fit.
        if (!inkPointsEqual(m_currentNib, m_lastNib)) {
            addNibSample();
            fitNibSamples(false);
        }
    }

    // The first three points are taken however close they are. After that a solid line leaves out
    // a point nearer than kMinSolidStep to the last kept one, so a slow pen does not pile up
    // points.
    const bool skipped = m_lineStyle == SolidLine && m_points.size() >= 3
        && pointDistance(point, m_points.last()) < kMinSolidStep;
    if (!skipped) {
        m_points.append(point);
        m_diameters.append(diameter);
    }

    // The area the pen tip covers: a point at (100, 50) with diameter 10 gives the square from
    // (95, 45) to (105, 55).
    const QRectF square(point.x() - diameter / 2, point.y() - diameter / 2, diameter, diameter);
    if (m_points.size() == 1 && !skipped)
        m_bounds = square;
    else
        m_bounds |= square;

    if (m_lineStyle == SolidLine && m_points.size() > 2) {
        // Only the newest segments of the curve change: extend the kept curve
        // when it holds every point but the new one, else build it afresh.
        const int count = m_points.size();
        // The third point finds an empty curve and builds it from all three. The fifth finds four
        // points in the curve and only appends. After a skipped point the curve already holds them
        // all, and neither branch runs.
        if (m_drawnCurve.pointCount() == count - 1 && !skipped) {
            m_drawnCurve.append(point);
        } else if (m_drawnCurve.pointCount() != count) {
            m_drawnCurve = CatmullRomCurve(std::vector<QPointF>(m_points.cbegin(), m_points.cend()));
        }
        const double half = diameter / 2;
        // The curve can swing outside the squares of its points, so its own bounds replace their
        // union, widened by half of the newest diameter. This also removes what a skipped point
        // added above.
        m_bounds = m_drawnCurve.bounds().adjusted(-half, -half, half, half);
    }
}

void Scribble::finish(std::shared_ptr<Tool> self)
{
    if (m_lineStyle == Calligraphic) {
        m_segmentOutlines.clear();
        // The remaining samples are fitted and the edges closed before the outline is copied;
        // later steps would no longer find them. The null check after that covers a stroke
        // finished without a single point.
        fitNibSamples(true);
        closeNibOutline();
        if (!m_accumulatedOutline)
            m_accumulatedOutline = std::make_unique<QPainterPath>();
        m_finishedOutline = std::make_unique<QPainterPath>(*m_accumulatedOutline);
        // With the odd-even rule, places where the outline overlaps itself would come out as
        // holes.
        m_finishedOutline->setFillRule(Qt::WindingFill);
        m_accumulatedOutline = std::make_unique<QPainterPath>();
        resetNibState();
        // The finished outline is current, so no replay from the points is needed.
        m_outlineDirty = false;
        m_bounds = m_finishedOutline->boundingRect();
    }
    // The solid line's path is built from its points at each paint.
    m_drawnCurve = CatmullRomCurve();
    Shape::finish(self);
}

// --- Lesson JSON -------------------------------------------------------------------

void Scribble::save(QJsonObject &json, ArchiveContext *archive)
{
    Shape::save(json, archive);
    QJsonArray points;
    for (int i = 0; i < m_points.size(); ++i) {
        QJsonObject point;
        point.insert(QStringLiteral("x"), m_points[i].x());
        point.insert(QStringLiteral("y"), m_points[i].y());
        // A missing diameter is written as 0 instead of reading past the list.
        point.insert(QStringLiteral("diameter"), m_diameters.value(i));
        points.append(point);
    }
    json.insert(QStringLiteral("points"), points);
    // load() takes the bounds from these four keys and does not work them out from the points, so
    // they must match the points when saved.
    json.insert(QStringLiteral("x"), m_bounds.x());
    json.insert(QStringLiteral("y"), m_bounds.y());
    json.insert(QStringLiteral("width"), m_bounds.width());
    json.insert(QStringLiteral("height"), m_bounds.height());
    json.insert(QStringLiteral("lineStyle"), m_lineStyle);
    json.insert(QStringLiteral("closed"), m_closed);
    json.insert(QStringLiteral("fillColor"), static_cast<qint32>(m_fillColor.rgba()));
    json.insert(QStringLiteral("forceLastPoint"), m_forceLastPoint);
    // The nib scale keeps a calligraphic outline the same on every screen;
    // readers that do not know the key ignore it.
    if (m_lineStyle == Calligraphic && m_nibScale > 0)
        json.insert(QStringLiteral("nibScale"), m_nibScale);
    if (!m_erasedShape.isEmpty())
        json.insert(QStringLiteral("erasedShape"), pathValue(m_erasedShape));
    if (!m_erasedShapeClip.isEmpty())
        json.insert(QStringLiteral("erasedShapeClip"), pathValue(m_erasedShapeClip));
}

void Scribble::load(const QJsonObject &json, ArchiveContext *archive)
{
    Shape::load(json, archive);
    m_points.clear();
    m_diameters.clear();
    pointsChanged();
    const QJsonArray points = json.value(QStringLiteral("points")).toArray();
    m_points.reserve(points.size());
    m_diameters.reserve(points.size());
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        m_points.append(QPointF(point.value(QStringLiteral("x")).toDouble(),
                                point.value(QStringLiteral("y")).toDouble()));
        m_diameters.append(point.value(QStringLiteral("diameter")).toDouble());
    }
    m_bounds = QRectF(json.value(QStringLiteral("x")).toDouble(), json.value(QStringLiteral("y")).toDouble(),
                      json.value(QStringLiteral("width")).toDouble(),
                      json.value(QStringLiteral("height")).toDouble());
    setLineStyle(json.value(QStringLiteral("lineStyle")).toInt());
    m_closed = json.value(QStringLiteral("closed")).toBool();
    m_fillColor = QColor::fromRgba(static_cast<QRgb>(json.value(QStringLiteral("fillColor")).toInt()));
    m_outlineDirty = true;
    m_forceLastPoint = json.value(QStringLiteral("forceLastPoint")).toBool();

    m_nibScale = json.value(QStringLiteral("nibScale")).toDouble();
    // Written as !(x > 0) so that NaN is refused too, with isfinite() left to catch infinity. For
    // a board of 1280 by 720 the scale taken instead is 1280.
    if (!(m_nibScale > 0) || !std::isfinite(m_nibScale)) {
        // Saved before strokes kept their scale: the board the lesson was
        // drawn on, else (0) the canvas of the first replay.
        m_nibScale = 0;
        const ArchiveContext *context = archive;
        if (context && !context->boardSize.isEmpty())
            m_nibScale = std::max(context->boardSize.width(), context->boardSize.height());
    }

    // Outline and clip are read into local copies and stored only when both are readable, so a
    // damaged clip cannot end up beside a fresh outline.
    QPainterPath erased = m_erasedShape;
    QPainterPath clip = m_erasedShapeClip;
    bool readable = true;
    if (json.contains(QStringLiteral("erasedShape")))
        readable = readPathValue(json.value(QStringLiteral("erasedShape")), &erased);
    if (readable && json.contains(QStringLiteral("erasedShapeClip")))
        readable = readPathValue(json.value(QStringLiteral("erasedShapeClip")), &clip);
    if (readable) {
        m_erasedShape = erased;
        m_erasedShapeClip = clip;
    } else {
        // A damaged or forged piece outline: the stroke draws from its points.
        qWarning("A stroke's erased outline in the lesson is damaged; the stroke is drawn from its points");
        dropErasedShape();
    }
}

void Scribble::loadLegacy(LegacyContentItem &item)
{
    Shape::loadLegacy(item);
    QVector<QPointF> vertices;
    const QStringList parts = item.content.split(QLatin1Char(';'));
    for (const QString &rawPart : parts) {
        const QString part = rawPart.trimmed();
        if (!part.startsWith(QLatin1String("Vertices")))
            continue;
        QString list = part;
        // "Vertices=[(1,2),(3,4)]" becomes "(1,2),(3,4)", is split into "(1,2" and "3,4)", and
        // loses the remaining brackets to give the points (1, 2) and (3, 4).
        list.remove(QStringLiteral("Vertices=["));
        list.remove(QLatin1Char(']'));
        for (QString piece : list.split(QStringLiteral("),("))) {
            piece.remove(QLatin1Char(')'));
            piece.remove(QLatin1Char('('));
            const QStringList fields = piece.split(QLatin1Char(','));
            // A piece without exactly two fields is left out. This includes points separated by
            // "), (" with a space, which stay unsplit and yield four fields.
            if (fields.size() == 2)
                vertices.append(QPointF(fields[0].toDouble(), fields[1].toDouble()));
        }
    }
    // The width is read back from the shape, so Shape::loadLegacy() has to run before this.
    setPoints(vertices, lineWidth(), true);
}

// --- Undo state --------------------------------------------------------------------

std::shared_ptr<ShapeState> Scribble::captureState()
{
    // Only source data goes into the state: points, diameters, bounds and the erased outline with
    // its clip. The kept curve and the calligraphic outline are derived, and restoreState() drops
    // the one and marks the other dirty.
    std::shared_ptr<ShapeState> state = Shape::captureState();
    state->points = m_points;
    state->pointData.clear();
    state->pointData.reserve(m_diameters.size());
    for (double d : m_diameters)
        state->pointData.append(d);
    state->rectangle = m_bounds;
    state->path = m_erasedShape;
    state->secondPath = m_erasedShapeClip;
    return state;
}

void Scribble::restoreState(std::shared_ptr<ShapeState> state)
{
    Shape::restoreState(state);
    m_points = state->points;
    pointsChanged();
    m_diameters.clear();
    m_diameters.reserve(state->pointData.size());
    for (const QVariant &d : state->pointData)
        m_diameters.append(d.toDouble());
    // Keeps one diameter per point even if the state holds lists of different lengths.
    m_diameters.resize(m_points.size());
    m_bounds = state->rectangle;
    m_erasedShape = state->path;
    m_erasedShapeClip = state->secondPath;
    m_outlineDirty = true;
    if (existingQuickItem())
        updateQuickItem(true);
    update(true);
}

// --- Style -------------------------------------------------------------------------

std::shared_ptr<StyleState> Scribble::captureStyle()
{
    std::shared_ptr<StyleState> state = Shape::captureStyle();
    state->fillColor = m_fillColor;
    // A new line width gives every point that width and drops the erased
    // outline: undoing it must give back the widths and the outline.
    state->geometry = captureState();
    return state;
}

void Scribble::applyStyle(std::shared_ptr<StyleState> state)
{
    m_fillColor = state->fillColor;
    // The geometry is restored after the style, because setLineWidth() would overwrite the
    // diameters and drop the outline again. A geometry taken at width 4 is used while the state
    // still says 4; once the state's width is changed to 8 it is passed over.
    Shape::applyStyle(state);
    // The widths and outline belong to the width they were taken with.
    if (state->geometry && state->geometry->lineWidth == state->lineWidth)
        restoreState(state->geometry);
}

void Scribble::setLineWidth(double width)
{
    // The erased outline is an area cut at the old width and cannot follow a new one, so the
    // stroke goes back to its points. Varying widths are levelled: diameters 2, 5 and 3 all become
    // 4 for a width of 4.
    dropErasedShape();
    std::fill(m_diameters.begin(), m_diameters.end(), width);
    m_outlineDirty = true;
    Shape::setLineWidth(width);
}

void Scribble::scaleLineWidth(double factor)
{
    // Unlike setLineWidth(), this keeps the variation along the stroke: with factor 2, diameters 2
    // and 5 become 4 and 10.
    dropErasedShape();
    for (double &d : m_diameters)
        d *= factor;
    m_outlineDirty = true;
    Shape::scaleLineWidth(factor);
}

QColor Scribble::fillColor() const
{
    return m_fillColor.toRgb();
}

void Scribble::setFillColor(QColor color)
{
    // The alpha of the given colour is ignored; the stroke keeps its own, which changes through
    // setAlpha().
    m_fillColor.setRgb(color.red(), color.green(), color.blue(), m_fillColor.alpha());
    update(true);
}

int Scribble::alpha() const
{
    return m_fillColor.alpha();
}

void Scribble::setAlpha(int alpha)
{
    // QColor takes only 0 to 255 here, so values outside are brought to the nearer end.
    m_fillColor.setAlpha(std::clamp(alpha, 0, 255));
    update(true);
}

bool Scribble::acceptsStyle(bool fill) const
{
    // Only a closed stroke has an area to fill; line styles are accepted either way.
    return fill ? m_closed : true;
}

// Must follow each change to the points from outside addPoint(), which judges the kept curve by
// its number of points alone: a curve through moved points with the same count would pass for
// current.
void Scribble::pointsChanged()
{
    m_drawnCurve = CatmullRomCurve();
}

// Outline and clip belong together and are cleared together. An empty outline is the sign that the
// stroke is not an eraser piece, which distanceTo(), mapErasedShape() and save() test.
void Scribble::dropErasedShape()
{
    m_erasedShape = QPainterPath();
    m_erasedShapeClip = QPainterPath();
}

// --- Hit tests ---------------------------------------------------------------------

double Scribble::distanceTo(QPointF point) const
{
    // For an eraser piece the outline alone decides: 0 inside it, otherwise the distance to its
    // nearest edge. The source points are not consulted, as some may lie in the part that was
    // erased.
    if (!m_erasedShape.isEmpty()) {
        if (m_erasedShape.contains(point))
            return 0;
        // Subpath by subpath: a piece's outline may hold several, and the
        // fill polygon would join them with edges that are not its edges.
        double best = std::numeric_limits<double>::max();
        for (const QPolygonF &polygon : m_erasedShape.toSubpathPolygons()) {
            for (int i = 0; i + 1 < polygon.size(); ++i) {
                best = std::min(best, pointDistance(point, polygon[i + 1]));
                double d = 0;
                // The distance d counts only when the call returns true, so the corners are
                // measured separately.
                if (distanceToSegment(point, polygon[i], polygon[i + 1], d))
                    best = std::min(best, d);
            }
            // The loop measures the far end of each edge, which leaves out the very first corner.
            if (!polygon.isEmpty())
                best = std::min(best, pointDistance(point, polygon.first()));
        }
        return best;
    }
    // A stroke without points is infinitely far for practical purposes, so contains() is false for
    // it.
    if (m_points.isEmpty())
        return std::numeric_limits<double>::max();
    double best = pointDistance(point, m_points.first());
    // Inside a closed polyline or solid line the distance is 0. Elsewhere it is taken to the line
    // through the points, and the diameters play no part.
    if (m_closed && (m_lineStyle == Polyline || m_lineStyle == SolidLine)
        && QPolygonF(m_points).containsPoint(point, Qt::OddEvenFill))
        return 0;
    for (int i = 0; i + 1 < m_points.size(); ++i) {
        best = std::min(best, pointDistance(point, m_points[i + 1]));
        double d = 0;
        if (distanceToSegment(point, m_points[i], m_points[i + 1], d))
            best = std::min(best, d);
    }
    return best;
}

bool Scribble::contains(QPointF point) const
{
    return Shape::contains(point) && distanceTo(point) < kHitDistance;
}

// --- Transforms --------------------------------------------------------------------

void Scribble::mapErasedShape(const QTransform &transform)
{
    // The clip is mapped with the same transform as the outline, since the two describe the same
    // place on the canvas.
    if (m_erasedShape.isEmpty())
        return;
    m_erasedShape = transform.map(m_erasedShape);
    m_erasedShapeClip = transform.map(m_erasedShapeClip);
}

void Scribble::moveBy(double dx, double dy)
{
    // Moving changes no form, so the finished outline is shifted instead of marked dirty, and the
    // quick item only gets a new position without a redraw.
    const QPointF delta(dx, dy);
    for (QPointF &p : m_points)
        p += delta;
    pointsChanged();
    m_bounds.translate(delta);
    if (m_finishedOutline)
        m_finishedOutline->translate(delta);
    if (!m_erasedShape.isEmpty()) {
        m_erasedShape.translate(delta);
        m_erasedShapeClip.translate(delta);
    }
    if (QQuickItem *item = existingQuickItem())
        item->setPosition(itemRect().topLeft());
}

void Scribble::rotateBy(double angle, double cx, double cy)
{
    Shape::rotateBy(angle, cx, cy);
    const QTransform rotation = rotationTransform(angle, cx, cy);
    mapPoints(m_points, rotation);
    pointsChanged();
    // The points are really turned, but the rectangle only moves its centre and keeps its size,
    // with the angle recording the turn. A half turn about (0, 0) takes a centre at (10, 0) to
    // (-10, 0), and a 40 by 20 rectangle stays 40 by 20.
    m_bounds.moveCenter(rotation.map(m_bounds.center()));
    m_outlineDirty = true;
    mapErasedShape(rotation);
    if (existingQuickItem())
        updateQuickItem(true);
}

void Scribble::scaleBy(double factor, double cx, double cy)
{
    const QTransform scaling = scalingTransform(factor, cx, cy);
    mapPoints(m_points, scaling);
    for (double &d : m_diameters)
        d *= factor;
    pointsChanged();
    // The base is called directly: this class's own scaleLineWidth() would multiply the diameters
    // a second time and drop the erased outline, which is mapped below instead.
    Shape::scaleLineWidth(factor);
    // Setting the size keeps the top left corner, so the centre is worked out first and put in
    // place afterwards. With factor 2 about (0, 0), a 20 by 10 rectangle centred at (15, 10)
    // becomes 40 by 20 centred at (30, 20).
    const QPointF centre = scaling.map(m_bounds.center());
    m_bounds.setSize(m_bounds.size() * factor);
    m_bounds.moveCenter(centre);
    m_outlineDirty = true;
    mapErasedShape(scaling);
    if (existingQuickItem()) {
        updateQuickItem(false);
        update(false);
    }
}

void Scribble::scaleWidthBy(double factor, double cx, double cy)
{
    // Stretching along one axis leaves the diameters alone, so the bounds do not simply grow by
    // the factor and updateBounds() finds them anew. It must run after the points and the erased
    // outline are mapped.
    const QTransform scaling = scalingTransform(factor, 1, cx, cy);
    mapPoints(m_points, scaling);
    pointsChanged();
    mapErasedShape(scaling);
    m_outlineDirty = true;
    updateBounds();
    if (existingQuickItem()) {
        updateQuickItem(false);
        update(true);
    }
}

void Scribble::scaleHeightBy(double factor, double cx, double cy)
{
    // The same steps as in scaleWidthBy() along the other axis, with the same need for
    // updateBounds() to come last.
    const QTransform scaling = scalingTransform(1, factor, cx, cy);
    mapPoints(m_points, scaling);
    pointsChanged();
    mapErasedShape(scaling);
    m_outlineDirty = true;
    updateBounds();
    if (existingQuickItem()) {
        updateQuickItem(false);
        update(true);
    }
}

void Scribble::mirror(double sx, double sy)
{
    // Mirroring about the centre of the bounds leaves the rectangle where it is, so it needs no
    // update. With the centre at x = 50, a point at 30 goes to 70.
    const QPointF c = m_bounds.center();
    const QTransform mirroring = scalingTransform(sx, sy, c.x(), c.y());
    mapPoints(m_points, mirroring);
    pointsChanged();
    mapErasedShape(mirroring);
    m_outlineDirty = true;
    update(true);
}

void Scribble::flipHorizontally()
{
    // The base toggles the flag; its texture flip is not used, since the
    // stroke mirrors its own points (flipsItself).
    Shape::flipHorizontally();
    mirror(-1, 1);
}

void Scribble::flipVertically()
{
    Shape::flipVertically();
    mirror(1, -1);
}

void Scribble::invalidateTexture()
{
    // Without a quick item there is no texture to renew.
    if (existingQuickItem()) {
        updateQuickItem(false);
        update(true);
    }
}

bool Scribble::creatableByTap() const { return true; }
bool Scribble::flipsItself() const { return true; }
bool Scribble::canFlip() const { return true; }
bool Scribble::canGoFullScreen() const { return false; }
bool Scribble::canCrop() const { return false; }
bool Scribble::groupsWithRecentStrokes() const { return true; }

namespace {
// The key must equal what typeName() returns; the stroke made here is empty until load() fills it.
[[maybe_unused]] const ShapeFactory::Registration scribbleRegistration(QStringLiteral("scribble"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Scribble>(p);
});
} // namespace
