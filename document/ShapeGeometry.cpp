// Shape geometry: selection frame, hit tests, control buttons, resize handles
// and the painting of the selection and decorations.

#include "document/Shape.h"

#include "document/ShapeHost.h"
#include "document/HandleDrag.h"
#include "document/ShapeIcons.h"
#include "ui/CircleSprites.h"

#include <QPainter>

#include <cmath>
#include <limits>

// Hit tests turn the point back about the box centre instead of turning the box, so they can
// compare it with upright rectangles such as boundingRect() and frameRect().
QPointF Shape::unrotate(QPointF point) const
{
    if (m_angle == 0)
        return point;
    const QPointF c = boundingRect().center();
    return rotationTransform(-m_angle, c.x(), c.y()).map(point);
}

// A shape without a host counts as unlocked.
bool Shape::canvasScaleLocked() const
{
    const ShapeHost *c = host();
    return c && c->isScaleLocked();
}

bool Shape::canvasRotationLocked() const
{
    const ShapeHost *c = host();
    return c && c->isRotationLocked();
}

// The frame leaves room for the buttons around the box, with two extra margins on top. With button
// size 24, line width 2 and margin 4, d is 25, so a box of 100 x 50 at (0, 0) gets a frame from
// (-25, -33) to (125, 75). A box too narrow for its control strip gets a wider frame that grows to
// the right only, as setWidth() keeps the left edge.
QRectF Shape::frameRect() const
{
    const double d = m_controlButtonSize + m_lineWidth / 2;
    QRectF f = boundingRect().adjusted(-d, -d - 2 * m_controlButtonMargin, d, d);
    const double minWidth = controlStripWidth() + 2 * d;
    if (f.width() < minWidth)
        f.setWidth(minWidth);
    return f;
}

// The result is the upright rectangle around the turned frame, in canvas coordinates. A selected
// shape needs more room because its handles are centred on the frame's corners and stick out by
// their radius.
QRectF Shape::outerRect() const
{
    QRectF f = frameRect();
    const ShapeHost *c = host();
    if (c && c->isSelected(this)) {
        const double grow = m_handleRadius + 1;
        f.adjust(-grow, -grow, grow, grow);
    }
    const QPointF centre = boundingRect().center();
    return rotationTransform(m_angle, centre.x(), centre.y()).mapRect(f);
}

bool Shape::contains(QPointF point) const
{
    return boundingRect().contains(unrotate(point));
}

bool Shape::boundsContains(QPointF point) const
{
    return boundingRect().contains(unrotate(point));
}

bool Shape::frameContains(QPointF point) const
{
    const double grow = m_handleSize / 4.0;
    return frameRect().adjusted(-grow, -grow, grow, grow).contains(unrotate(point));
}

bool Shape::isOverControlButton(QPointF point) const
{
    const int count = controlButtonCount();
    return count != 0 && controlButtonAt(point, count) != -1;
}

// The last slot belongs to the full-screen button and the one before it to the link. With a link
// the slots are 0 for link and 1 for full screen; without one, full screen is 0. controlButtonAt()
// and activateControlButton() both rely on this order.
int Shape::controlButtonCount() const
{
    return m_link.isEmpty() ? 1 : 2;
}

void Shape::moveCenterTo(double x, double y)
{
    const QPointF c = boundingRect().center();
    moveBy(x - c.x(), y - c.y());
}

// rotateBy() takes a difference, so the current angle is subtracted: going from 30 to 50 passes
// 20.
void Shape::setAngle(double angle)
{
    const QPointF c = boundingRect().center();
    rotateBy(angle - m_angle, c.x(), c.y());
}

// The box is rounded to whole coordinates before it is turned, and the turned corners are rounded
// again, so the polygon only approximates the exact outline.
QPolygon Shape::boundingPolygon() const
{
    const QRectF b = boundingRect();
    const QPointF c = b.center();
    return rotationTransform(m_angle, c.x(), c.y()).map(QPolygon(b.toRect()));
}

// Undoes the margins of frameRect(): with button size 24, line width 2 and margin 4, the frame
// from (-25, -33) to (125, 75) gives back the box from (0, 0) to (100, 50). A frame that was
// widened for its control strip gives a wider box than the original.
QRectF Shape::contentRectForFrame(QRectF frame) const
{
    const double x = m_controlButtonSize + m_lineWidth / 2;
    return frame.adjusted(x, x + 2 * m_controlButtonMargin, -x, -x);
}

// In full screen the strip lies inside the box, below its top edge, instead of above it.
QPointF Shape::controlStripOrigin() const
{
    const QRectF b = boundingRect();
    if (m_fullScreen)
        return b.topLeft() + QPointF(0, m_controlButtonMargin);
    return QPointF(b.left(), b.top() - m_controlButtonSize - m_controlButtonMargin);
}

QRectF Shape::controlButtonRect() const
{
    return QRectF(controlStripOrigin(), QSizeF(m_controlButtonSize, m_controlButtonSize));
}

int Shape::controlStripWidth() const
{
    const int n = controlButtonCount();
    return n * m_controlButtonSize + (n - 1) * m_controlButtonMargin;
}

// This rectangle is in unrotated coordinates: painting code turns the painter first, and hit tests
// turn the point back.
QRectF Shape::lockButtonRect() const
{
    const QRectF b = boundingRect();
    return QRectF(b.bottomLeft() + QPointF(0, 2 * m_controlButtonMargin), QSizeF(24, 24));
}

// Returns a slot number, a lock button id, or -1 for no button. The rectangles repeat the
// positions used by paintControlButtons() and paintSelection(), so a button moved in one place
// must be moved in the other.
int Shape::controlButtonAt(QPointF point, int count) const
{
    if (m_infiniteClone || m_fullScreen)
        return -1;
    const int s = m_controlButtonSize;
    const int m = m_controlButtonMargin;
    const QRectF b = boundingRect();
    const QPointF p = unrotate(point);
    const double y0 = b.top() - m - s;

    int result = -1;
    // The full-screen button sits at the right end of the frame, apart from the strip, so it is
    // left out of the loop. With count 2 the loop then tests slot 0 only, and the full-screen test
    // below yields 1.
    const int stripButtons = canGoFullScreen() ? count - 1 : count;
    for (int i = 0; i < stripButtons; ++i) {
        if (QRectF(b.left() + i * (s + m), y0, s, s).contains(p)) {
            result = i;
            break;
        }
    }
    if (canGoFullScreen() && QRectF(frameRect().right() - 2 * s, y0, s, s).contains(p))
        result = count - 1;

    if (host()) {
        QRectF lock = lockButtonRect();
        if (canvasScaleLocked()) {
            if (lock.contains(p))
                return scaleUnlockButtonId;
            // The rotation button stands beside the scale button only when both locks are on;
            // otherwise it takes the first place.
            lock.translate(s + m, 0);
        }
        if (canvasRotationLocked() && lock.contains(p))
            return rotationUnlockButtonId;
    }
    return result;
}

// Slots are compared before the lock ids, so the ids must differ from the slot numbers. The two
// unlocked flags belong to this shape alone and let dragHandle() work despite the canvas lock.
void Shape::activateControlButton(int index)
{
    const int n = controlButtonCount();
    if (!m_link.isEmpty() && index == n - 2)
        activateLink();
    else if (index == n - 1 && canGoFullScreen())
        toggleFullScreen();
    else if (index == scaleUnlockButtonId)
        m_scaleUnlocked = !m_scaleUnlocked;
    else if (index == rotationUnlockButtonId)
        m_rotationUnlocked = !m_rotationUnlocked;
}

bool Shape::tap(QPointF point, ShapePtr)
{
    const int i = controlButtonAt(point, controlButtonCount());
    if (i < 0)
        return false;
    activateControlButton(i);
    return true;
}

// The given x places the link icon only; the full-screen icon takes its x from the frame's right
// edge, where controlButtonAt() looks for it.
void Shape::paintControlButtons(QPainter *painter, int x, int y)
{
    const int s = m_controlButtonSize;
    if (!m_link.isEmpty()) {
        ShapeIcons::draw(painter, ShapeIcons::Link, QRectF(x, y, s, s), Qt::transparent);
        x += s + m_controlButtonMargin;
    }
    if (canGoFullScreen()) {
        const auto icon = usesLightFullScreenIcon() && m_fullScreen ? ShapeIcons::FullScreenWhite
                                                                    : ShapeIcons::FullScreen;
        ShapeIcons::draw(painter, icon, QRectF(frameRect().right() - 2 * s, y, s, s), Qt::transparent);
    }
}

void Shape::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (m_angle != 0)
        rotatePainter(painter, m_angle, b.center().x(), b.center().y());
    const int offset = m_fullScreen ? m_controlButtonMargin : -m_controlButtonMargin - m_controlButtonSize;
    paintControlButtons(painter, int(b.left()), int(b.top()) + offset);
    painter->restore();
}

// A shape whose rotation is fixed shows just the dashed frame, as the handles and the lock icons
// are both drawn inside the isRotationFixed() check.
void Shape::paintSelection(QPainter *painter)
{
    if (m_fullScreen)
        return;
    const QRectF b = boundingRect();
    painter->save();
    if (m_angle != 0)
        rotatePainter(painter, m_angle, b.center().x(), b.center().y());
    const QRectF f = frameRect();
    painter->setPen(QPen(Qt::lightGray, 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(f);
    if (!isRotationFixed()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::black));
        painter->setBrush(QColor(150, 255, 150));
        // Copies of one picture per handle look: a selection of many shapes
        // has thousands of handles.
        CircleSprites::draw(painter, handlePoints(f).toVector(), m_handleRadius);
        if (host()) {
            QRectF lock = lockButtonRect();
            if (canvasScaleLocked()) {
                ShapeIcons::draw(painter, m_scaleUnlocked ? ShapeIcons::ScaleLockGreen : ShapeIcons::ScaleLockRed,
                                 lock, Qt::transparent);
                lock.translate(m_controlButtonSize + m_controlButtonMargin, 0);
            }
            if (canvasRotationLocked())
                ShapeIcons::draw(painter,
                                 m_rotationUnlocked ? ShapeIcons::RotationLockGreen : ShapeIcons::RotationLockRed,
                                 lock, Qt::transparent);
        }
    }
    painter->restore();
}

QRectF Shape::decoratedRect() const
{
    const QRectF b = boundingRect();
    const double s = m_controlButtonSize;
    // The control strip (it may be wider than the frame of a narrow shape)
    // and both lock buttons, side by side below the shape.
    QRectF f = frameRect().united(QRectF(controlStripOrigin(), QSizeF(controlStripWidth(), s)));
    // Widening by one button and one margin covers the second lock button, whether or not it is
    // showing.
    f = f.united(lockButtonRect().adjusted(0, 0, s + m_controlButtonMargin, 0));
    // Handles (centred on the frame's corners and edges), pens and the
    // rings of icons reach a little past their rectangles.
    const double grow = m_handleRadius + 4;
    f.adjust(-grow, -grow, grow, grow);
    // outerRect() is already turned, so it is united after the mapping; uniting it earlier would
    // turn it twice.
    return rotationTransform(m_angle, b.center().x(), b.center().y()).mapRect(f).united(outerRect());
}

void Shape::paint(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (!m_infiniteClone || b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (m_angle != 0)
        rotatePainter(painter, m_angle, b.center().x(), b.center().y());
    ShapeIcons::draw(painter, ShapeIcons::Infinity,
                     QRectF(int(b.left()), int(b.top()) + m_controlButtonMargin, m_controlButtonSize,
                            m_controlButtonSize),
                     Qt::gray);
    painter->restore();
}

// A shape finished below the minimum makes its own size the new minimum, so a width of 12 lowers a
// minimum of 20 to 12. The minimum is never raised here.
void Shape::finish(std::shared_ptr<Tool>)
{
    const QRectF b = boundingRect();
    if (b.width() < m_minimumWidth)
        m_minimumWidth = b.width();
    if (b.height() < m_minimumHeight)
        m_minimumHeight = b.height();
}

// This version changes the angle only and ignores the given centre, so the box stays where it is.
// The angle is not brought back into one turn.
void Shape::rotateBy(double angle, double, double)
{
    m_angle += angle;
}

// Limits a uniform scale factor so that both sides stay in range. With minimum 20 on both sides, a
// 40 x 100 box and factor 0.25, the width would be 10, so the result is max(20/40, 20/100) = 0.5.
// With maximum 1000 and factor 20, the height would be 2000, so it is min(25, 10) = 10. A box
// already too small may only grow, and one already too large may only shrink.
double Shape::boundScale(double x) const
{
    const QSizeF size = boundingRect().size();
    const double w = size.width(), h = size.height();
    const double minW = minimumWidth(), minH = minimumHeight();
    const double max = m_maximumSize;
    if (w < minW || h < minH)
        return x < 1 ? 1 : x;
    if (w > max || h > max)
        return x > 1 ? 1 : x;
    if (w * x < minW || h * x < minH)
        return std::max(minW / w, minH / h);
    if (w * x > max || h * x > max)
        return std::min(max / w, max / h);
    return x;
}

namespace {
// The rule of boundScale() for one side alone. With a side of 50, minimum 20 and maximum 200,
// factor 0.1 becomes 0.4 and factor 6 becomes 4.
double boundOneDimension(double x, double dimension, double minimum, double maximum)
{
    if (dimension < minimum)
        return x < 1 ? 1 : x;
    if (dimension > maximum)
        return x > 1 ? 1 : x;
    if (dimension * x < minimum)
        return minimum / dimension;
    if (dimension * x > maximum)
        return maximum / dimension;
    return x;
}
} // namespace

double Shape::boundScaleX(double x) const
{
    return boundOneDimension(x, boundingRect().width(), minimumWidth(), m_maximumSize);
}

double Shape::boundScaleY(double x) const
{
    return boundOneDimension(x, boundingRect().height(), minimumHeight(), m_maximumSize);
}

// Never enlarges. The smaller ratio keeps the proportions and fits both sides: 200 x 100 into 100
// x 80 uses min(0.5, 0.8) and asks for 100 x 50. The factor does not pass through boundScale().
void Shape::shrinkToFit(double width, double height)
{
    const QRectF b = boundingRect();
    if (width >= b.width() && height >= b.height())
        return;
    scaleBy(std::min(width / b.width(), height / b.height()), b.center().x(), b.center().y());
}

// The order must match indices 0 to 3 of handlePoint(), as handleAt() stores the position in this
// list as the handle's index.
QList<QPointF> Shape::handlePoints(QRectF r) const
{
    return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
}

namespace {
// Indices 0 to 3 are corners, 4 and 5 the left and right edges, 6 and 7 the top and bottom.
// dragHandle() chooses its action from the same numbers.
QPointF handlePoint(const QRectF &r, int index)
{
    switch (index) {
    case 0: return r.topLeft();
    case 1: return r.topRight();
    case 2: return r.bottomLeft();
    case 3: return r.bottomRight();
    case 4: return QPointF(r.left(), r.center().y());
    case 5: return QPointF(r.right(), r.center().y());
    case 6: return QPointF(r.center().x(), r.top());
    case 7: return QPointF(r.center().x(), r.bottom());
    default: return r.center();
    }
}
} // namespace

// The first handle whose square holds the point wins. The result is newly allocated and not kept
// here, so the caller takes it over; null means no handle was hit.
HandleDrag *Shape::handleAt(QPointF point) const
{
    if (m_fullScreen)
        return nullptr;
    const QPointF p = unrotate(point);
    const QList<QPointF> points = handlePoints(frameRect());
    const int half = m_handleSize / 2;
    for (int i = 0; i < points.size(); ++i) {
        const QRectF square(points[i].x() - half, points[i].y() - half, m_handleSize, m_handleSize);
        if (!square.contains(p))
            continue;
        auto *drag = new HandleDrag;
        drag->index = i;
        drag->pressPoint = point;
        drag->angleAtPress = m_angle;
        const QRectF b = boundingRect();
        drag->sizeAtPress = b.size();
        drag->oppositeIndex = HandleDrag::opposite(i);
        // The anchor is the opposite point of the box, not of the frame, in canvas coordinates. It
        // is stored at the press and stays the fixed point for the whole drag.
        drag->anchor = rotationTransform(m_angle, b.center().x(), b.center().y())
                           .map(handlePoint(b, drag->oppositeIndex));
        return drag;
    }
    return nullptr;
}

// Each call works out the target from the values at the press and applies only the difference from
// the current state, so repeated moves do not add up. A corner both turns and scales the shape;
// other handles stretch one side.
void Shape::dragHandle(HandleDrag *drag, QPointF point)
{
    if (!drag)
        return;
    const QPointF a = drag->anchor;
    const QPointF d0 = drag->pressPoint - a;
    const QPointF d1 = point - a;
    float l0 = std::max(1.0f, float(std::hypot(float(d0.x()), float(d0.y()))));
    float l1 = float(std::hypot(float(d1.x()), float(d1.y())));
    const double pi = 4 * std::atan(1.0);

    if (drag->index < 4) {
        if (!isRotationFixed() && (!drag->rotationLocked || m_rotationUnlocked)) {
            const float turn = std::atan2(float(d1.y()), float(d1.x())) - std::atan2(float(d0.y()), float(d0.x()));
            // With 30 degrees at the press and a pointer swung by 20, the target is 50; if the
            // shape already stands at 45, rotateBy() gets 5.
            const double target = drag->angleAtPress + double(180.0f * turn) / pi;
            rotateBy(float(target - m_angle), a.x(), a.y());
        }
        if (!isScaleFixed() && (!drag->scaleLocked || m_scaleUnlocked)) {
            // The handle sits on the frame, about one button diagonal beyond the box corner, so
            // that length is taken off both distances. If 100 and 150 remain, r is 1.5; a width of
            // 100 at the press then aims at 150, and a current width of 120 gives the factor 1.25
            // before boundScale() limits it.
            const float e = std::sqrt(2.0f * m_controlButtonSize * m_controlButtonSize);
            const float r = (l1 - e) / (l0 - e);
            const float targetWidth = float(drag->sizeAtPress.width()) * r;
            float f = targetWidth / float(boundingRect().width());
            f = float(boundScale(f));
            scaleBy(f, a.x(), a.y());
        }
        return;
    }

    // An edge handle lies about one button size outside the box, so that size is removed before
    // the ratio is taken.
    l0 -= m_controlButtonSize;
    l1 -= m_controlButtonSize;
    if (isScaleFixed() || (drag->scaleLocked && !m_scaleUnlocked))
        return;
    const float r = l1 / l0;
    if (drag->index == 4 || drag->index == 5) {
        float f = float(drag->sizeAtPress.width()) * r / float(boundingRect().width());
        f = float(boundScaleX(f));
        scaleWidthBy(f, a.x(), a.y());
    } else {
        float f = float(drag->sizeAtPress.height()) * r / float(boundingRect().height());
        f = float(boundScaleY(f));
        scaleHeightBy(f, a.x(), a.y());
    }
}

void Shape::mapPoints(QVector<QPointF> &points, const QTransform &transform)
{
    for (QPointF &point : points)
        point = transform.map(point);
}

QTransform Shape::scalingTransform(double factor, double cx, double cy)
{
    return scalingTransform(factor, factor, cx, cy);
}

// Qt applies the last call first: a point is moved by minus the centre, scaled and moved back.
// With sx 2 and cx 10, x = 15 becomes 5, then 10, then 20, while the centre itself stays put.
QTransform Shape::scalingTransform(double sx, double sy, double cx, double cy)
{
    QTransform t;
    t.translate(cx, cy);
    t.scale(sx, sy);
    t.translate(-cx, -cy);
    return t;
}

// Succeeds only when the perpendicular from p meets the segment. From (0, 0) to (10, 0), the point
// (3, 4) has t = 0.3 and distance 4, while (12, 1) has t = 1.2 and fails. On failure, also for a
// segment of no length, distance is left unchanged.
bool Shape::distanceToSegment(QPointF p, QPointF a, QPointF b, double &distance)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    if (lengthSquared == 0)
        return false;
    const double t = QPointF::dotProduct(p - a, ab) / lengthSquared;
    if (t < 0 || t > 1)
        return false;
    distance = pointDistance(p, a + t * ab);
    return true;
}

double Shape::pointDistance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
