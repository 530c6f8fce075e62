// The calligraphic nib of a stroke: a flat nib with mass and drag pulled by
// the pointer, whose edge points are fitted with Bezier segments in batches of
// seven and joined into the stroke's closed outline.
//
// Nib space measures positions in units of the canvas size, so that speeds
// and pulls are fractions of the board per pointer sample. The scale is fixed
// with the stroke (first drawn or replayed), so that the same points give the
// same outline on any screen, after a resize and in thumbnails.
#include "shapes/ink/Scribble.h"

#include "document/ShapeHost.h"
#include "shapes/ink/BezierFitting.h"
#include "shapes/ink/InkGeometry.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Samples fitted together; consecutive batches share one.
constexpr int kBatchSize = 7;
constexpr double kFitError = 0.01;
constexpr unsigned kFitSegments = 8;
// Each fitted segment takes four points (start, two controls, end), so the buffer holds exactly
// kFitSegments × 4 = 32. Raising the segment limit means raising this too.
constexpr int kFitBuffer = 32;
// Thinnest nib, as a fraction of the line width.
constexpr double kThinnest = 0.02;
// A change of direction this large against the speed is a sudden flip.
constexpr double kFlipLimit = 4000;

} // namespace

// --- Nib space ---------------------------------------------------------------------

double Scribble::nibScale() const
{
    // A frozen scale wins over the widget's present size. Until then the longer side is used: on a
    // 1920 × 1080 widget the point (960, 540) becomes (0.5, 0.28125).
    if (m_nibScale > 0)
        return m_nibScale;
    if (ShapeHost *h = host()) {
        if (QWidget *w = h->widget()) {
            const int side = std::max(w->width(), w->height());
            if (side > 0)
                return side;
        }
    }
    // With no usable widget, nib space equals canvas space, and toNibSpace never divides by zero.
    return 1;
}

double Scribble::freezeNibScale()
{
    // Only the first call sets the scale. The negated test also replaces a NaN.
    if (!(m_nibScale > 0))
        m_nibScale = nibScale();
    return m_nibScale;
}

QPointF Scribble::toNibSpace(QPointF point) const
{
    return point / nibScale();
}

QPointF Scribble::fromNibSpace(QPointF point) const
{
    return point * nibScale();
}

// --- Nib dynamics ------------------------------------------------------------------

bool Scribble::applyNibDynamics(QPointF point)
{
    const QPointF n = toNibSpace(point);
    // Both settings are blended into ranges: m_mass 0.5 gives a mass of 80.5. Drag is squared for
    // finer control at the low end, so m_drag 0.5 gives 0.125 and the nib keeps 87.5% of its
    // velocity per sample.
    const double mass = lerp(1, 160, m_mass);
    const double drag = lerp(0, 0.5, m_drag * m_drag);

    const QPointF pull = n - m_currentNib;
    const double pullLength = inkLength(pull);
    if (pullLength < m_minMove)
        return false;
    // Until the nib has once reached m_startSpeed, it takes the larger pull m_startMove to move
    // it. The peak never falls within a stroke, so slowing down later does not bring this
    // threshold back.
    if (m_peakSpeed < m_startSpeed && pullLength < m_startMove)
        return false;

    m_acceleration = pull / mass;
    m_velocity += m_acceleration;
    const double speed = inkLength(m_velocity);
    m_peakSpeed = std::max(m_peakSpeed, speed);

    // a1 works out as m_nibAngle in radians, wrapped to ±π: 0 degrees gives direction (1, 0), 90
    // degrees gives (0, 1).
    const double r = 4 * std::atan(1.0) * (m_nibAngle - 90) / 180;
    const double a1 = std::atan2(std::cos(r), -std::sin(r));
    // The nib stays where it is, but the velocity gained above is kept, so further pulls add up.
    if (speed < m_minMove)
        return false;

    // This is the angle across the motion, not along it: a nib moving right, (1, 0), gives 90
    // degrees.
    double a2 = std::atan2(m_velocity.x() / speed, -m_velocity.y() / speed);
    const bool flipped = std::abs(a2 - a1) > kPi / 2;
    if (flipped)
        a2 += kPi;
    if (a2 > kPi)
        a2 -= 2 * kPi;
    if (a2 < -kPi)
        a2 += 2 * kPi;
    // Flatness 1 holds the pen angle, 0 turns the nib fully across the motion. An edge has two
    // ends, so the blend uses the end nearer the pen angle and then turns back. With a1 = 0,
    // motion angle 135 and flatness 0.5, a2 becomes -45, the blend -22.5, and the result -202.5,
    // the same as 157.5 degrees.
    const double angle = a1 + (1 - m_flatness) * (a2 - a1) - (flipped ? kPi : 0);
    const QPointF direction(std::cos(angle), std::sin(angle));
    // Two unit directions differ by at most 2, so only a nib slower than 0.0005 per sample can be
    // refused here.
    if (inkLength(direction - m_nibDirection) / speed > kFlipLimit)
        return false;

    m_nibDirection = direction;
    m_velocity *= 1 - drag;
    m_lastNib = m_currentNib;
    m_currentNib += m_velocity;
    return true;
}

// The same step as applyNibDynamics without its early returns, so even a tiny pull is applied. The
// nib takes one step toward the point and need not reach it.
bool Scribble::applyNibDynamicsForced(QPointF point)
{
    const QPointF n = toNibSpace(point);
    const double mass = lerp(1, 160, m_mass);
    const double drag = lerp(0, 0.5, m_drag * m_drag);

    m_acceleration = (n - m_currentNib) / mass;
    m_velocity += m_acceleration;
    const double speed = inkLength(m_velocity);
    m_peakSpeed = std::max(m_peakSpeed, speed);

    const double r = 4 * std::atan(1.0) * (m_nibAngle - 90) / 180;
    const double a1 = std::atan2(std::cos(r), -std::sin(r));
    // A nib at rest has no direction of motion: it keeps the pen angle.
    double a2 = speed > 0 ? std::atan2(m_velocity.x() / speed, -m_velocity.y() / speed) : a1;
    const bool flipped = std::abs(a2 - a1) > kPi / 2;
    if (flipped)
        a2 += kPi;
    if (a2 > kPi)
        a2 -= 2 * kPi;
    if (a2 < -kPi)
        a2 += 2 * kPi;
    const double angle = a1 + (1 - m_flatness) * (a2 - a1) - (flipped ? kPi : 0);

    m_nibDirection = QPointF(std::cos(angle), std::sin(angle));
    m_velocity *= 1 - drag;
    m_lastNib = m_currentNib;
    m_currentNib += m_velocity;
    return true;
}

// --- Samples and batches -----------------------------------------------------------

void Scribble::addNibSample()
{
    if (m_sampleCount < 0 || m_sampleCount >= int(m_leftSamples.size()))
        return;
    const QPointF brush = fromNibSpace(m_currentNib);
    const double thinning = lerp(0, 160, m_thinning);
    // Faster means thinner. With m_thinning 0.5 the factor is 80, so a speed of 0.005 leaves 60%
    // of the line width. From 0.0125 on the result would be zero or negative, which the next line
    // bounds.
    double width = (1 - thinning * inkLength(m_velocity)) * lineWidth();
    width = std::max(width, kThinnest * lineWidth());
    const QPointF d = 0.5 * width * m_nibDirection;
    m_leftSamples[std::size_t(m_sampleCount)] = brush + d;
    m_rightSamples[std::size_t(m_sampleCount)] = brush - d;
    ++m_sampleCount;
}

void Scribble::fitNibSamples(bool release)
{
    const int k = m_sampleCount;
    if (k <= 0 || k >= int(m_leftSamples.size()))
        return;
    // An unfinished batch is only previewed, and its samples stay for the next call. On release
    // whatever is left is fitted, however few.
    if (!release && k != kBatchSize) {
        drawNibBox();
        return;
    }
    if (!m_leftEdge)
        m_leftEdge = std::make_unique<QPainterPath>();
    if (!m_rightEdge)
        m_rightEdge = std::make_unique<QPainterPath>();
    // Only the first batch needs a starting point; later ones continue from the sample they share
    // with the batch before.
    if (m_leftEdge->elementCount() == 0 || m_rightEdge->elementCount() == 0) {
        m_leftEdge->moveTo(m_leftSamples[0]);
        m_rightEdge->moveTo(m_rightSamples[0]);
    }

    QPointF left[kFitBuffer];
    QPointF right[kFitBuffer];
    const int k1 = fitCubicBezierSegments(left, m_leftSamples.data(), k, kFitError, kFitSegments);
    const int k2 = fitCubicBezierSegments(right, m_rightSamples.data(), k, kFitError, kFitSegments);
    if (k1 < 0 || k2 < 0) {
        drawNibBox();
        // When either fit fails, both edges fall back to straight lines. Sample 0 is skipped
        // because the paths already end there.
        for (int i = 1; i < k; ++i) {
            m_leftEdge->lineTo(m_leftSamples[std::size_t(i)]);
            m_rightEdge->lineTo(m_rightSamples[std::size_t(i)]);
        }
    } else {
        if (!release) {
            if (k1 > 0 && k2 > 0) {
                auto curve = std::make_unique<QPainterPath>();
                curve->moveTo(left[0]);
                for (int s = 0; s < k1; ++s)
                    curve->cubicTo(left[4 * s + 1], left[4 * s + 2], left[4 * s + 3]);
                curve->lineTo(right[4 * (k2 - 1) + 3]);
                // The right edge is walked backwards to close the shape, so segments run last to
                // first and each one's control points swap places.
                for (int s = k2 - 1; s >= 0; --s)
                    curve->cubicTo(right[4 * s + 2], right[4 * s + 1], right[4 * s]);
                curve->closeSubpath();
                m_currentCurve = std::move(curve);
                m_currentSegment = std::make_unique<QPainterPath>(*m_currentCurve);
            } else {
                // Edges that did not move apart: the batch shows as its box.
                drawNibBox();
            }
        }
        for (int s = 0; s < k1; ++s)
            m_leftEdge->cubicTo(left[4 * s + 1], left[4 * s + 2], left[4 * s + 3]);
        for (int s = 0; s < k2; ++s)
            m_rightEdge->cubicTo(right[4 * s + 1], right[4 * s + 2], right[4 * s + 3]);
    }
    // Finished batches are kept so that paintCalligraphic can draw the whole stroke before
    // m_finishedOutline exists.
    if (!release && m_currentCurve)
        m_segmentOutlines.push_back(std::make_unique<QPainterPath>(*m_currentCurve));
    // The last sample starts the next batch, which leaves no gap between them. Each later batch
    // therefore needs six new samples: 13 samples make two batches.
    m_leftSamples[0] = m_leftSamples[std::size_t(k - 1)];
    m_rightSamples[0] = m_rightSamples[std::size_t(k - 1)];
    m_sampleCount = 1;
}

void Scribble::drawNibBox()
{
    const int k = m_sampleCount;
    if (k <= 0)
        return;
    auto curve = std::make_unique<QPainterPath>();
    curve->moveTo(m_rightSamples[std::size_t(k - 1)]);
    for (int i = k - 2; i >= 0; --i)
        curve->lineTo(m_rightSamples[std::size_t(i)]);
    for (int i = 0; i < k; ++i)
        curve->lineTo(m_leftSamples[std::size_t(i)]);
    curve->closeSubpath();
    m_currentCurve = std::move(curve);
    m_currentSegment = std::make_unique<QPainterPath>(*m_currentCurve);
}

bool Scribble::closeNibOutline()
{
    // An edge holding only its starting point counts as empty too. m_accumulatedOutline is then
    // left untouched.
    if (!m_leftEdge || !m_rightEdge || m_leftEdge->isEmpty() || m_rightEdge->isEmpty()) {
        m_leftEdge = std::make_unique<QPainterPath>();
        m_rightEdge = std::make_unique<QPainterPath>();
        return false;
    }
    auto outline = std::make_unique<QPainterPath>(*m_leftEdge);
    // Reversing the right edge makes one loop: along the left edge, across the stroke's end, back
    // along the right, and closed across its start.
    outline->connectPath(m_rightEdge->toReversed());
    outline->closeSubpath();
    m_accumulatedOutline = std::move(outline);
    m_leftEdge = std::make_unique<QPainterPath>();
    m_rightEdge = std::make_unique<QPainterPath>();
    return true;
}

void Scribble::resetNibState()
{
    // A null segment, unlike an empty path, makes painting and incrementalRect fall back to the
    // finished outline or the points.
    m_currentSegment.reset();
    m_currentCurve = std::make_unique<QPainterPath>();
    m_leftEdge = std::make_unique<QPainterPath>();
    m_rightEdge = std::make_unique<QPainterPath>();
    m_sampleCount = 0;
}

// --- Replay ------------------------------------------------------------------------

void Scribble::rebuildNibOutline()
{
    if (m_points.isEmpty())
        return;
    // The scale must be fixed before the first conversion, or a resize could change the outline.
    freezeNibScale();
    m_accumulatedOutline = std::make_unique<QPainterPath>();
    m_leftEdge = std::make_unique<QPainterPath>();
    m_rightEdge = std::make_unique<QPainterPath>();
    m_sampleCount = 0;
    // Every replay starts from a nib at rest, so the same points always give
    // the same outline (a loaded stroke's nib is at rest already).
    m_velocity = QPointF();
    m_acceleration = QPointF();
    m_peakSpeed = 0;
    m_nibDirection = QPointF();
    m_currentNib = m_lastNib = toNibSpace(m_points.first());

    for (QPointF point : qAsConst(m_points)) {
        applyNibDynamics(point);
        if (!inkPointsEqual(m_currentNib, m_lastNib)) {
            addNibSample();
            fitNibSamples(false);
        }
    }
    if (m_forceLastPoint) {
        applyNibDynamicsForced(m_points.last());
        if (!inkPointsEqual(m_currentNib, m_lastNib)) {
            addNibSample();
            fitNibSamples(false);
        }
    }
    m_segmentOutlines.clear();
    // The leftover samples must reach the edges before these are joined.
    fitNibSamples(true);
    closeNibOutline();
    m_finishedOutline = std::make_unique<QPainterPath>(*m_accumulatedOutline);
    // With Qt's default odd-even fill, a stroke crossing itself would show holes at the overlaps.
    m_finishedOutline->setFillRule(Qt::WindingFill);
    m_accumulatedOutline = std::make_unique<QPainterPath>();
    resetNibState();
    m_outlineDirty = false;
}

// Rebuilds only when the points have outdated the outline. The stroke owns the returned path, and
// the next rebuild replaces it, so callers must not keep the pointer.
const QPainterPath *Scribble::calligraphicOutline()
{
    if (m_outlineDirty)
        rebuildNibOutline();
    return m_finishedOutline.get();
}
