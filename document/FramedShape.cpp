/*
 * Holds a rectangle as centre, size and the base's angle, and does its geometry unrotated: points
 * are turned back around the centre before they are tested. A move, rotation or scaling changes
 * the stored values first, then the QML item if one exists, then calls geometryChanged() for the
 * adorner. The adorner also paints the capture stack, thumbnails of earlier grabs at the right of
 * the frame, whose measures feed frameRect(), hit tests and painting alike. takeChildAt() takes an
 * entry off the stack and hands its image to the host.
 */
#include "document/FramedShape.h"

#include "document/AnimatedShape.h"
#include "document/ShapeHost.h"
#include "document/CaptureImageCommand.h"
#include "document/ShapeFactory.h"
#include "document/ShapeState.h"
#include "document/StyleState.h"
#include "ui/SvgPainting.h"

#include <QEasingCurve>
#include <QJsonObject>
#include <QPainter>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QSequentialAnimationGroup>

#include <cmath>
#include <limits>

FramedShape::FramedShape(QObject *parent)
    : Shape(parent)
    , m_size(-1, -1)
{
}

FramedShape::FramedShape(const FramedShape &other)
    : Shape(other)
    , m_center(other.m_center)
    , m_anchor(other.m_anchor)
    , m_size(other.m_size)
    , m_alpha(other.m_alpha)
{
}

FramedShape::~FramedShape()
{
    // A running shake must not outlive the shape it moves.
    if (m_shake) {
        m_shake->stop();
        // Deleting the group emits destroyed, which in turn schedules the deletion of the proxy
        // (see shake()).
        delete m_shake.data();
    }
}

// Hook for subclasses: true makes afterScale() call update(true) after each scaling, whatever the
// texture size.
bool FramedShape::forceTextureAfterScale() const { return false; }
// Hook for subclasses: true lets addPoint() turn an almost square frame into a square.
bool FramedShape::snapsToSquare() const { return false; }

void FramedShape::geometryChanged()
{
    updateAdorner();
}

// --- Geometry ----------------------------------------------------------------

QRectF FramedShape::boundingRect() const
{
    // The rectangle before rotation. A side shorter than 1 is reported as 1 with the left or top
    // edge kept: centre x 10 and width 0 give 10 to 11. The stored size does not change.
    double w = m_size.width();
    double h = m_size.height();
    QRectF r(m_center.x() - w / 2, m_center.y() - h / 2, w, h);
    if (std::abs(w) < 1)
        r.setWidth(1);
    if (std::abs(h) < 1)
        r.setHeight(1);
    return r;
}

void FramedShape::setBoundingRect(QRectF rect)
{
    m_size = rect.size();
    m_center = rect.center();
    updateQuickItem(true);
}

void FramedShape::setCenter(QPointF centre)
{
    m_center = centre;
    geometryChanged();
}

void FramedShape::moveBy(double dx, double dy)
{
    m_center += QPointF(dx, dy);
    // Only the position changes, so the item is shifted without any update of its content.
    if (QQuickItem *item = existingQuickItem())
        item->setPosition(itemRect().topLeft());
    geometryChanged();
}

void FramedShape::rotateBy(double angle, double px, double py)
{
    // The centre travels around the pivot, while the base deals with the angle. If the pivot is
    // the centre itself, only the angle changes.
    m_center = rotationTransform(angle, px, py).map(m_center);
    Shape::rotateBy(angle, px, py);
    if (existingQuickItem())
        updateQuickItem(true);
    geometryChanged();
}

void FramedShape::scaleBy(double factor, double px, double py)
{
    // Both centre and size scale, so the pivot stays fixed: factor 2 about (0, 0) takes centre
    // (10, 5) to (20, 10) and size 30 x 20 to 60 x 40.
    m_center = scalingTransform(factor, px, py).map(m_center);
    m_size = QSizeF(m_size.width() * factor, m_size.height() * factor);
    afterScale();
}

void FramedShape::scaleWidthBy(double factor, double px, double py)
{
    m_center = scalingTransform(factor, 1, px, py).map(m_center);
    m_size.setWidth(m_size.width() * factor);
    afterScale();
}

void FramedShape::scaleHeightBy(double factor, double px, double py)
{
    m_center = scalingTransform(1, factor, px, py).map(m_center);
    m_size.setHeight(m_size.height() * factor);
    afterScale();
}

void FramedShape::setSize(QSizeF size)
{
    m_size = size;
    afterScale();
}

// True when texture and frame differ by more than a factor of 2 on either axis, in either
// direction. For a frame 100 wide, a texture 250 wide is too large (2.5) and one 40 wide too small
// (2.5), while 200 still passes. The tests against 0 keep an empty frame or texture out of the
// divisions.
bool FramedShape::textureOutOfScale() const
{
    const QSize t = textureSize();
    const double sw = m_size.width(), sh = m_size.height();
    return (sw > 0 && t.width() / sw > 2) || (sh > 0 && t.height() / sh > 2)
        || (t.width() > 0 && sw / t.width() > 2) || (t.height() > 0 && sh / t.height() > 2);
}

void FramedShape::afterScale()
{
    // The item follows each scaling, but update(true) runs only when the hook asks for it or the
    // texture has become too coarse or too large.
    if (existingQuickItem())
        updateQuickItem(false);
    if (forceTextureAfterScale() || textureOutOfScale())
        update(true);
    geometryChanged();
}

// Turns the point back around the centre, then measures from the unrotated top left corner. With
// centre (50, 50), size 40 x 20 and angle 0, the corner is (30, 40), so (35, 45) becomes (5, 5).
QPointF FramedShape::mapToLocal(QPointF point) const
{
    QPointF p = point;
    if (angle() != 0)
        p = rotationTransform(-angle(), m_center.x(), m_center.y()).map(p);
    return p - boundingRect().topLeft();
}

// --- Creation ---------------------------------------------------------------

void FramedShape::addPoint(QPointF point, double)
{
    if (m_anchor.isNull()) {
        m_anchor = point;
        return;
    }
    // The anchor and the newest point are opposite corners; abs() keeps the size positive
    // whichever way the drag goes.
    m_center = (m_anchor + point) / 2;
    m_size = QSizeF(std::abs(point.x() - m_anchor.x()), std::abs(point.y() - m_anchor.y()));
    // Snaps when the sides differ by less than a sixteenth of their sum. From (10, 10) to (110,
    // 104) the sides are 100 and 94, and 6 is below 12.125: the height becomes 100 and the centre
    // moves from y 57 to 60, which leaves the top edge at 10.
    if (snapsToSquare()
        && std::abs(m_size.width() - m_size.height()) < (m_size.width() + m_size.height()) / 16) {
        const double d = m_size.width() - m_size.height();
        m_size.setHeight(m_size.width());
        m_center.ry() += d / 2;
    }
}

void FramedShape::finish(std::shared_ptr<Tool> self)
{
    // A purely horizontal or vertical drag leaves one side at 0. It is raised to 1 before the base
    // finishes the shape.
    if (std::abs(m_size.width()) < 1)
        m_size.setWidth(1);
    if (std::abs(m_size.height()) < 1)
        m_size.setHeight(1);
    Shape::finish(self);
}

// --- JSON ----------------------------------------------------------------------

void FramedShape::save(QJsonObject &json, ArchiveContext *archive)
{
    Shape::save(json, archive);
    // x and y are the centre, not the top left corner, and "opacity" is the alpha value, not a
    // fraction; load() reads them the same way.
    json.insert(QStringLiteral("x"), m_center.x());
    json.insert(QStringLiteral("y"), m_center.y());
    json.insert(QStringLiteral("width"), m_size.width());
    json.insert(QStringLiteral("height"), m_size.height());
    json.insert(QStringLiteral("opacity"), alpha());
}

void FramedShape::load(const QJsonObject &json, ArchiveContext *archive)
{
    Shape::load(json, archive);
    m_center = QPointF(json.value(QStringLiteral("x")).toDouble(), json.value(QStringLiteral("y")).toDouble());
    m_size = QSizeF(json.value(QStringLiteral("width")).toDouble(), json.value(QStringLiteral("height")).toDouble());
    // Without the key the present alpha stays; reading it anyway would give 0, a fully transparent
    // shape.
    if (json.contains(QStringLiteral("opacity")))
        setAlpha(json.value(QStringLiteral("opacity")).toInt());
}

// --- Opacity and undo records ----------------------------------------------------

int FramedShape::alpha() const
{
    return m_alpha;
}

void FramedShape::setAlpha(int alpha)
{
    m_alpha = alpha;
    // 255 is opaque and 51 gives 0.2. A negative alpha is stored but leaves the opacity as it is;
    // the style functions below keep the same rule.
    if (alpha >= 0)
        setOpacity(alpha / 255.0);
}

std::shared_ptr<ShapeState> FramedShape::captureState()
{
    // The base makes the record, and this class adds its centre and size to the same object.
    auto state = Shape::captureState();
    state->centre = m_center;
    state->size = m_size;
    return state;
}

void FramedShape::restoreState(std::shared_ptr<ShapeState> state)
{
    // The line width (scaled with the frame) as the base keeps it.
    Shape::restoreState(state);
    // Angle, centre and size must all be back before the item and the adorner are updated from
    // them.
    setAngleValue(state->angle);
    m_center = state->centre;
    m_size = state->size;
    if (existingQuickItem())
        updateQuickItem(true);
    update(true);
    geometryChanged();
}

std::shared_ptr<StyleState> FramedShape::captureStyle()
{
    auto state = Shape::captureStyle();
    state->alpha = m_alpha;
    return state;
}

void FramedShape::applyStyle(std::shared_ptr<StyleState> state)
{
    m_alpha = state->alpha;
    if (m_alpha >= 0)
        setOpacity(m_alpha / 255.0);
    Shape::applyStyle(state);
}

void FramedShape::restoreStyle(std::shared_ptr<StyleState> state)
{
    m_alpha = state->alpha;
    if (m_alpha >= 0)
        setOpacity(m_alpha / 255.0);
    Shape::restoreStyle(state);
}

// --- Distance ------------------------------------------------------------------

double FramedShape::distanceTo(QPointF point) const
{
    QPointF p = point;
    if (angle() != 0)
        p = rotationTransform(-angle(), m_center.x(), m_center.y()).map(p);
    const QRectF b = boundingRect();
    if (b.contains(p))
        return 0;
    // The stack counts as part of the shape, so a point on its thumbnails has distance 0 although
    // it lies outside the bounding rectangle.
    if (!m_captureStack.isEmpty()) {
        const QRectF f = frameRect();
        const QRectF stack(f.right() - stackWidth(), f.top() + controlButtonSize() + 2 * controlButtonMargin(),
                           stackWidth(), stackHeight());
        if (stack.contains(p))
            return 0;
    }
    // The first corner is repeated so that four neighbouring pairs close the outline.
    const QPointF corners[] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft(), b.topLeft()};
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < 4; ++i) {
        double d = 0;
        // An edge for which this returns false adds nothing; if all four do, the result stays the
        // largest double, which means out of reach.
        if (distanceToSegment(p, corners[i], corners[i + 1], d))
            best = std::min(best, d);
    }
    return best;
}

// --- Capture stack -------------------------------------------------------------

int FramedShape::stackWidth() const
{
    const int n = m_captureStack.size();
    // Each entry shifts the pile by one step, and one full thumbnail is added at the end. With a
    // step of 10 and thumbnails 80 wide, three entries need 110.
    return n == 0 ? 0 : n * m_stackStepX + m_thumbnailWidth;
}

int FramedShape::stackHeight() const
{
    const int n = m_captureStack.size();
    return n == 0 ? 0 : n * m_stackStepY + m_thumbnailHeight;
}

QRectF FramedShape::frameRect() const
{
    QRectF f = Shape::frameRect();
    f.setRight(f.right() + stackWidth());
    // The frame grows downwards when the stack is taller than it: at height 50 with 120 needed,
    // the bottom moves by 70.
    const double needed = controlButtonSize() + stackHeight();
    if (f.height() <= needed)
        f.setBottom(f.bottom() + (needed - f.height()));
    return f;
}

QRect FramedShape::stackEntryRect(int index) const
{
    const QRectF f = frameRect();
    // The offset uses index + 1, so the last of n entries starts n steps into the stack and its
    // right edge meets that of the frame.
    const double x = f.right() - stackWidth() + m_stackStepX * (index + 1);
    const double y = f.top() + controlButtonSize() + 2 * controlButtonMargin() + m_stackStepY * index;
    return QRectF(x, y, m_thumbnailWidth, m_thumbnailHeight).toRect();
}

void FramedShape::paintAdorner(QPainter *painter)
{
    // Painted in list order, so later captures lie over earlier ones.
    for (int i = 0; i < m_captureStack.size(); ++i) {
        const QRect r = stackEntryRect(i);
        drawPixmapInRect(painter, m_captureStack[i].thumbnail, r, false);
        drawPixmapInRect(painter, m_captureStack[i].annotatedThumbnail, r, false);
    }
}

void FramedShape::appendCaptureEntry(const CaptureEntry &entry)
{
    m_captureStack.append(entry);
    ensureAdorner(true);
    repaint();
}

bool FramedShape::removeCaptureEntryOf(const Shape *shape)
{
    for (int i = 0; i < m_captureStack.size(); ++i) {
        // Compared by identity. The first match ends the search, so the index shift after the
        // removal does no harm.
        if (m_captureStack[i].image.get() != shape)
            continue;
        m_captureStack.remove(i);
        updateAdorner();
        repaint();
        return true;
    }
    return false;
}

std::shared_ptr<CaptureStackState> FramedShape::captureStack() const
{
    auto state = std::make_shared<CaptureStackState>();
    // Later changes to the stack do not reach this record, but its entries share their image
    // shapes with the stack.
    state->entries = m_captureStack;
    return state;
}

void FramedShape::restoreCaptureStack(std::shared_ptr<CaptureStackState> state)
{
    // A null state empties the stack.
    m_captureStack = state ? state->entries : QVector<CaptureEntry>();
    ensureAdorner(true);
    repaint();
}

ShapePtr FramedShape::createCaptureImage(QPixmap picture, int, QPointF centre)
{
    std::shared_ptr<FramedShape> image = ShapeFactory::createPictureShape(std::move(picture), host() ? parent() : nullptr);
    if (!image)
        return nullptr;
    image->setCenter(centre);
    // The image becomes 1.4 times the thumbnail measures: 100 x 50 gives 140 x 70.
    image->setFrameSize(QSizeF(float(m_thumbnailWidth) * 1.4f, float(m_thumbnailHeight) * 1.4f));
    return image;
}

void FramedShape::capture(std::function<void()> done)
{
    if (!existingQuickItem())
        return;
    // Without an item or a grabbed picture the method returns early, and `done` is not called.
    const QImage grabbed = grabImage();
    if (grabbed.isNull())
        return;
    CaptureEntry entry;
    entry.thumbnail = QPixmap::fromImage(grabbed);
    // A second pixmap, because the annotations are painted into it while the first one stays
    // plain.
    entry.annotatedThumbnail = QPixmap::fromImage(grabbed);
    paintAnnotationsInto(entry.annotatedThumbnail);
    entry.page = 0;
    // May be null when no picture shape could be made; innerShapes() and takeChildAt() test for
    // that.
    entry.image = createCaptureImage(entry.thumbnail.copy(), 0, m_center);
    m_captureStack.append(entry);
    ensureAdorner(true);
    repaint();
    if (done)
        done();
}

QList<ShapePtr> FramedShape::innerShapes() const
{
    QList<ShapePtr> shapes;
    for (const CaptureEntry &entry : m_captureStack) {
        if (entry.image)
            shapes.append(entry.image);
    }
    return shapes;
}

ShapePtr FramedShape::takeChildAt(QPointF point, ShapePtr)
{
    ShapeHost *c = host();
    if (!c)
        return nullptr;
    QPointF unrotated = point;
    // Stack rectangles are unrotated, so the hit test needs the point turned back. The image is
    // later centred on the original point, where the user sees it.
    if (angle() != 0)
        unrotated = rotationTransform(-angle(), m_center.x(), m_center.y()).map(point);
    const QPoint p = unrotated.toPoint();
    for (int i = 0; i < m_captureStack.size(); ++i) {
        if (!stackEntryRect(i).contains(p))
            continue;
        ShapePtr image = m_captureStack[i].image;
        std::shared_ptr<CaptureImageCommand> command;
        if (image) {
            image->moveCenterTo(point);
            command = c->addCapturedImage(image, this);
        }
        // Removed after the command is made and before its finish(), which thus runs with the
        // entry already gone. `image` keeps the shape alive meanwhile. An entry without an image
        // is removed too, and null is returned.
        m_captureStack.remove(i);
        if (command)
            command->finish();
        updateAdorner();
        return image;
    }
    return nullptr;
}

void FramedShape::captureImage()
{
    if (ShapeHost *c = host())
        c->captureImage(this);
}

// --- Shake ----------------------------------------------------------------------

void FramedShape::shake()
{
    const QRect r = boundingRect().toRect();
    // The bounds swing 30 to the left, 60 across to the right and back, in 700 ms: a left edge at
    // 100 goes to 70, 130 and 100 again.
    const QRect left = r.translated(-30, 0);
    const QRect right = r.translated(30, 0);

    auto *proxy = new AnimatedShape(this, nullptr);
    auto *group = new QSequentialAnimationGroup;
    const auto step = [proxy](const QRect &from, const QRect &to, int ms) {
        auto *animation = new QPropertyAnimation(proxy, "bounds");
        animation->setStartValue(QRectF(from));
        animation->setEndValue(QRectF(to));
        animation->setDuration(ms);
        animation->setEasingCurve(QEasingCurve::InCubic);
        return animation;
    };
    group->addAnimation(step(r, left, 250));
    group->addAnimation(step(left, right, 300));
    group->addAnimation(step(right, r, 150));
    // deleteLater() is used because the group is still emitting its signal here.
    QObject::connect(group, &QAbstractAnimation::finished, group, [group, proxy] {
        group->deleteLater();
        proxy->deleteLater();
    });
    // The proxy goes with the group, also when the shape's destructor deletes it.
    QObject::connect(group, &QObject::destroyed, proxy, &QObject::deleteLater);
    // Kept so that the destructor can stop a shake that is still running.
    m_shake = group;
    group->start();
}
