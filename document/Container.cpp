/*
 * Lets a group, or a picture with annotations, act as one object by applying an operation to its
 * own frame and handing it on to the child list, from where nested containers pass it further
 * down. Children keep page coordinates, not coordinates relative to the container, so moves, turns
 * and scalings go down with the same arguments. The list holds membership and stacking order;
 * putting quick items into the scene is a separate step. Undo data is split the same way:
 * captureChildren() records the list, captureState() and captureStyle() record values by child
 * pointer.
 */
#include "document/Container.h"

#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHost.h"
#include "document/ShapeState.h"
#include "document/StyleState.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QQuickItem>

#include <algorithm>

Container::Container(QObject *parent)
    : FramedShape(parent)
{
}

// Neither the children nor the annotation flag are copied. clone() and erase() count on starting
// from an empty list, which they fill themselves.
Container::Container(const Container &other)
    : FramedShape(other)
{
}

ShapePtr Container::clone(bool deep)
{
    auto copy = std::make_shared<Container>(*this);
    if (deep)
        copy->copyChildren(*this);
    return copy;
}

QString Container::typeName() const
{
    return QStringLiteral("container");
}

void Container::addChild(ShapePtr child, bool show)
{
    if (!child)
        return;
    m_children.append(child);
    // The child is already counted here: with the container's item at 10, a third child gets 10 +
    // 3 = 13. While existingQuickItem() returns nothing, the child is only listed and
    // attachQuickItem() shows it later.
    if (QQuickItem *item = existingQuickItem()) {
        if (show)
            child->attachQuickItem();
        if (QQuickItem *childItem = child->quickItem())
            childItem->setZ(item->z() + m_children.size());
    }
    update(true);
}

int Container::setZ(int z)
{
    // Each call returns the next free number, which the following child starts from, so a nested
    // group is numbered through before its next sibling.
    int next = FramedShape::setZ(z);
    for (const ShapePtr &child : m_children) {
        if (!child)
            continue;
        if (child->isInScene())
            child->quickItem()->setZ(next);
        next = child->setZ(next);
    }
    return next;
}

void Container::removeChild(ShapePtr child)
{
    m_children.removeAll(child);
    if (child)
        child->detachQuickItem();
    update(true);
}

// The pieces go to the top of the stack, not to the child's old place. The virtual removeChild()
// and addChild() let a subclass keep its own filing in step.
void Container::replaceChild(ShapePtr child, const QList<ShapePtr> &pieces)
{
    const int index = m_children.indexOf(child);
    if (index < 0)
        return;
    removeChild(child);
    for (const ShapePtr &piece : pieces)
        addChild(piece, true);
}

bool Container::acceptsStyle(bool fill) const
{
    return std::any_of(m_children.cbegin(), m_children.cend(),
                       [fill](const ShapePtr &child) { return child && child->acceptsStyle(fill); });
}

// Overwrites the children's own colours, so differing ones are lost unless captureStyle() ran
// before. The other line setters work the same way.
void Container::setLineColor(QColor color)
{
    FramedShape::setLineColor(color);
    for (const ShapePtr &child : m_children)
        child->setLineColor(color);
}

void Container::setLineAlpha(int alpha)
{
    FramedShape::setLineAlpha(alpha);
    for (const ShapePtr &child : m_children)
        child->setLineAlpha(alpha);
}

void Container::setLineWidth(double width)
{
    FramedShape::setLineWidth(width);
    for (const ShapePtr &child : m_children)
        child->setLineWidth(width);
}

void Container::setDashStyle(int style)
{
    FramedShape::setDashStyle(style);
    for (const ShapePtr &child : m_children)
        child->setDashStyle(style);
}

QList<ShapePtr> Container::innerShapes() const
{
    return m_children + FramedShape::innerShapes();
}

// The snapshot shares the child shapes instead of cloning them: it brings back which children
// there were and their order, not their earlier geometry or style.
std::shared_ptr<Container::Children> Container::captureChildren() const
{
    auto snapshot = std::make_shared<Children>();
    snapshot->shapes = m_children;
    return snapshot;
}

void Container::restoreChildren(std::shared_ptr<Children> snapshot)
{
    m_children = snapshot ? snapshot->shapes : QList<ShapePtr>();
    for (const ShapePtr &child : m_children)
        attachChild(child);
    update(true);
}

void Container::clearAnnotations()
{
    for (const ShapePtr &child : m_children)
        child->detachQuickItem();
    m_children.clear();
    update(true);
}

void Container::copyChildren(const Container &source)
{
    // Held apart from the member because source may be this container; the loop would otherwise
    // run over the list it is appending to.
    const QList<ShapePtr> children = source.m_children;
    for (const ShapePtr &child : children) {
        if (child)
            m_children.append(child->clone(true));
    }
}

void Container::clearChildren()
{
    m_children.clear();
    update(true);
}

bool Container::clipsChildren() const
{
    return false;
}

QRectF Container::childrenBounds() const
{
    QRectF bounds;
    for (const ShapePtr &child : m_children) {
        if (child)
            bounds = bounds.isNull() ? child->outerRect() : bounds.united(child->outerRect());
    }
    return bounds;
}

// Lowers the minimum size but does not raise it: with a minimum of 40 by 40 and children covering
// 100 by 20, it becomes 40 by 20.
void Container::fitToChildren()
{
    if (m_children.isEmpty())
        return;
    const QRectF bounds = childrenBounds();
    // The bounds are upright in page coordinates, so a frame that kept its angle would not cover
    // them.
    setAngleValue(0);
    setCenter(bounds.center());
    setFrameSize(bounds.size());
    // A small group keeps its size: the minimum follows it down.
    if (bounds.width() < minimumWidth() || bounds.height() < minimumHeight())
        setMinimumSize(std::min(minimumWidth(), bounds.width()), std::min(minimumHeight(), bounds.height()));
    update(true);
}

void Container::updateFillAlphaFromChildren()
{
    int common = -1;
    for (int i = 0; i < m_children.size(); ++i) {
        const int a = m_children.at(i)->alpha();
        if (i == 0) {
            common = a;
        } else if (a != common) {
            common = -1;
            break;
        }
    }
    // The base setter is needed here: the container's own setAlpha() would write a common value
    // back into the children. Without children the value is -1.
    FramedShape::setAlpha(common);
}

void Container::deselected()
{
    m_annotationFlag = false;
    FramedShape::deselected();
}

void Container::toggleAnnotationMode()
{
    ShapeHost *canvas = host();
    const PagePtr page = canvas ? canvas->page() : nullptr;
    if (!page)
        return;
    if (ShapePtr self = page->findShape(this))
        canvas->toggleAnnotationMode(self);
}

// --- Geometry -------------------------------------------------------------------

QRectF Container::frameRect() const
{
    QRectF f = FramedShape::frameRect();
    if (!clipsChildren() || m_children.isEmpty())
        return f;
    // Annotations reaching beyond the content widen the frame (in the
    // container's own, unrotated coordinates).
    const QPointF c = center();
    // Polygons are turned back about the container's centre before their box is taken; boxing them
    // first would make the frame of a turned picture too large.
    const QTransform back = rotationTransform(-angle(), c.x(), c.y());
    QRectF inner;
    for (const ShapePtr &child : m_children) {
        if (!child)
            continue;
        const QRectF r = back.map(QPolygonF(child->boundingPolygon())).boundingRect();
        inner = inner.isNull() ? r : inner.united(r);
    }
    if (inner.isNull())
        return f;
    // Leaves room around the annotations, with more above: a button size of 30, a margin of 5 and
    // a line width of 4 give d = 32, so the inner box grows by 32 at the left, right and bottom
    // and by 42 at the top.
    const double d = controlButtonSize() + lineWidth() / 2;
    return f.united(inner.adjusted(-d, -d - 2 * controlButtonMargin(), d, d));
}

QRectF Container::outerRect() const
{
    QRectF r = FramedShape::outerRect();
    if (clipsChildren() && !m_children.isEmpty())
        r = r.united(childrenBounds());
    return r;
}

void Container::moveBy(double dx, double dy)
{
    FramedShape::moveBy(dx, dy);
    for (const ShapePtr &child : m_children)
        child->moveBy(dx, dy);
}

// The pivot is passed on unchanged, not replaced by each child's centre, so the children keep
// their places relative to one another.
void Container::rotateBy(double angle, double cx, double cy)
{
    FramedShape::rotateBy(angle, cx, cy);
    for (const ShapePtr &child : m_children)
        child->rotateBy(angle, cx, cy);
}

void Container::scaleBy(double factor, double cx, double cy)
{
    FramedShape::scaleBy(factor, cx, cy);
    for (const ShapePtr &child : m_children)
        child->scaleBy(factor, cx, cy);
}

namespace {
// Of two allowed factors the one that changes the size least.
double mostRestrictive(double factor, double a, double b)
{
    // A wanted factor of 2 with limits 1.5 and 1.8 gives 1.5; a factor of 0.5 with limits 0.6 and
    // 0.8 gives 0.8.
    return factor >= 1 ? std::min(a, b) : std::max(a, b);
}
} // namespace

double Container::boundScale(double factor) const
{
    double result = FramedShape::boundScale(factor);
    for (const ShapePtr &child : m_children)
        result = mostRestrictive(factor, result, child->boundScale(factor));
    return result;
}

double Container::boundScaleX(double factor) const
{
    double result = FramedShape::boundScaleX(factor);
    for (const ShapePtr &child : m_children)
        result = mostRestrictive(factor, result, child->boundScaleX(factor));
    return result;
}

double Container::boundScaleY(double factor) const
{
    double result = FramedShape::boundScaleY(factor);
    for (const ShapePtr &child : m_children)
        result = mostRestrictive(factor, result, child->boundScaleY(factor));
    return result;
}

void Container::scaleContent(double sx, double sy)
{
    FramedShape::scaleContent(sx, sy);
    for (const ShapePtr &child : m_children) {
        const QRectF bounds = boundingRect();
        const QRectF r = child->boundingRect().translated(-bounds.topLeft());
        child->scaleContent(sx, sy);
        const QPointF c = r.center() * sy;
        child->moveCenterTo(c.x() + bounds.x(), c.y() + bounds.y());
    }
}

void Container::invalidateTexture()
{
    FramedShape::invalidateTexture();
    for (const ShapePtr &child : m_children)
        child->invalidateTexture();
}

// --- Style ----------------------------------------------------------------------

void Container::scaleLineWidth(double factor)
{
    FramedShape::scaleLineWidth(factor);
    for (const ShapePtr &child : m_children)
        child->scaleLineWidth(factor);
}

void Container::setAlpha(int alpha)
{
    FramedShape::setAlpha(alpha);
    // -1 only says that the children differ; handing it on would destroy the values it describes.
    if (alpha < 0)
        return;
    for (const ShapePtr &child : m_children)
        child->setAlpha(alpha);
}

void Container::setOpacity(double opacity)
{
    FramedShape::setOpacity(opacity);
    for (const ShapePtr &child : m_children)
        child->setOpacity(opacity);
}

// Keyed by child pointer, so a style finds its shape again after the stacking order has changed,
// and nested containers fill maps of their own.
std::shared_ptr<StyleState> Container::captureStyle()
{
    auto state = FramedShape::captureStyle();
    for (const ShapePtr &child : m_children)
        state->childStyles[child] = child->captureStyle();
    return state;
}

void Container::applyStyle(std::shared_ptr<StyleState> state)
{
    if (!state)
        return;
    for (const ShapePtr &child : m_children) {
        const auto it = state->childStyles.find(child);
        if (it != state->childStyles.end() && it->second)
            child->applyStyle(it->second);
    }
    // Plain assignment: the forwarding setters would give every child the
    // container's own colour again.
    FramedShape::restoreStyle(state);
}

// --- State ----------------------------------------------------------------------

std::shared_ptr<ShapeState> Container::captureState()
{
    // The child list is not part of this state. Restoring it sets values in the children present
    // then, and one without an entry stays as it is.
    auto state = FramedShape::captureState();
    for (const ShapePtr &child : m_children)
        state->childStates[child] = child->captureState();
    return state;
}

void Container::restoreState(std::shared_ptr<ShapeState> state)
{
    if (!state)
        return;
    FramedShape::restoreState(state);
    for (const ShapePtr &child : m_children) {
        const auto it = state->childStates.find(child);
        if (it != state->childStates.end() && it->second)
            child->restoreState(it->second);
    }
}

// --- Saving ---------------------------------------------------------------------

void Container::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    QJsonArray children;
    for (const ShapePtr &child : m_children) {
        if (!child)
            continue;
        QJsonObject object;
        child->save(object, archive);
        children.append(object);
    }
    json.insert(QStringLiteral("children"), children);
}

void Container::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    m_children.clear();
    const QJsonArray children = json.value(QStringLiteral("children")).toArray();
    for (const QJsonValue &value : children) {
        const QJsonObject object = value.toObject();
        const QString type = object.value(QStringLiteral("type")).toString();
        ShapePtr child = createShapeOfType(type);
        if (!child) {
            qWarning("Container: child of unknown type \"%s\" skipped", qPrintable(type));
            continue;
        }
        // Children belong to the view their container is shown on.
        if (parent() && child->parent() != parent())
            child->setParent(parent());
        // A nested container creates its own children in this call and gives them its parent, so
        // the parent has to be set before.
        child->load(object, archive);
        m_children.append(child);
    }
}

// --- Scene and painting -----------------------------------------------------------

void Container::attachChild(const ShapePtr &child)
{
    if (!child)
        return;
    if (hasQuickItem() || needsOwnItem())
        child->quickItem();
    child->attachQuickItem();
}

void Container::attachQuickItem()
{
    FramedShape::attachQuickItem();
    for (const ShapePtr &child : shownChildren())
        attachChild(child);
}

void Container::attachedToScene()
{
    FramedShape::attachedToScene();
    for (const ShapePtr &child : shownChildren())
        attachChild(child);
}

void Container::detachQuickItem()
{
    FramedShape::detachQuickItem();
    // Goes through the full list, not shownChildren(): a child shown earlier on another page may
    // still have its item in the scene.
    for (const ShapePtr &child : m_children)
        child->detachQuickItem();
}

QList<ShapePtr> Container::shownChildren() const
{
    return m_children;
}

void Container::paintForExportWithChildren(Shape *shape, QPainter *painter)
{
    if (!shape)
        return;
    shape->paintForExport(painter);
    if (auto *container = qobject_cast<Container *>(shape)) {
        const QRectF b = container->boundingRect();
        // A frame too small to see shows no annotations either.
        if (container->clipsChildren() && (b.width() < 5 || b.height() < 5))
            return;
        for (const ShapePtr &child : container->shownChildren())
            paintForExportWithChildren(child.get(), painter);
    }
}

void Container::paintAnnotationsInto(QPixmap &pixmap)
{
    const QRectF b = boundingRect();
    if (pixmap.isNull() || b.width() <= 0 || b.height() <= 0)
        return;
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Painter transforms act on a point last to first: it is turned back about the centre, shifted
    // so that the frame's corner is the origin, then scaled. With a 400 by 300 frame at (100, 50)
    // and an 800 by 600 picture, (300, 200) becomes (200, 150) and lands at (400, 300).
    painter.scale(pixmap.width() / b.width(), pixmap.height() / b.height());
    painter.translate(-b.topLeft());
    if (angle() != 0) {
        const QPointF c = center();
        painter.translate(c);
        painter.rotate(-angle());
        painter.translate(-c);
    }
    for (const ShapePtr &child : shownChildren())
        paintForExportWithChildren(child.get(), &painter);
}

ShapePtr Container::createCaptureImage(QPixmap picture, int page, QPointF centre)
{
    ShapePtr made = FramedShape::createCaptureImage(std::move(picture), page, centre);
    auto image = std::dynamic_pointer_cast<Container>(made);
    if (!image)
        return made;
    const QPointF imageCentre = image->boundingRect().center();
    const QPointF ownCentre = center();
    const double factor = frameSize().width() > 0 ? image->boundingRect().width() / frameSize().width() : 1.0;
    for (const ShapePtr &child : shownChildren()) {
        if (!child)
            continue;
        ShapePtr copy = child->clone(true);
        // The picture is upright; the annotations turned with the container.
        if (angle() != 0)
            copy->rotateBy(-angle(), ownCentre.x(), ownCentre.y());
        // The move comes before the scaling because the scaling is about the image's centre. With
        // centres (200, 150) and (500, 300) and a factor of 0.5, a point at (240, 150) goes to
        // (540, 300) and then to (520, 300).
        copy->moveBy(imageCentre.x() - ownCentre.x(), imageCentre.y() - ownCentre.y());
        copy->scaleBy(factor, imageCentre.x(), imageCentre.y());
        image->m_children.append(copy);
    }
    return made;
}

// --- Erasing --------------------------------------------------------------------

std::optional<QList<ShapePtr>> Container::erase(QVector<QPointF> path, double width)
{
    // One result per child at the child's index, so a null child takes a slot too. No value means
    // not hit; an empty list means that nothing of the child is left, which still counts as a hit.
    std::vector<std::optional<QList<ShapePtr>>> results;
    results.reserve(size_t(m_children.size()));
    bool hit = false;
    for (const ShapePtr &child : m_children) {
        results.push_back(child ? child->erase(path, width) : std::nullopt);
        hit = hit || results.back().has_value();
    }
    if (!hit)
        return std::nullopt;
    // The clone is virtual, so a subclass gets a copy of its own type, whose appendErasedPiece()
    // then decides where the pieces are filed.
    ShapePtr copy = clone(false);
    auto container = std::dynamic_pointer_cast<Container>(copy);
    if (!container)
        return std::nullopt;
    for (int i = 0; i < m_children.size(); ++i) {
        if (!m_children.at(i))
            continue;
        // Walking the old list keeps the stacking order: when the middle one of three children is
        // cut in two, both pieces lie between the two clones.
        if (results[size_t(i)]) {
            for (const ShapePtr &piece : *results[size_t(i)])
                container->appendErasedPiece(m_children.at(i), piece);
        } else {
            container->appendErasedPiece(m_children.at(i), m_children.at(i)->clone(true));
        }
    }
    return QList<ShapePtr>{copy};
}

void Container::appendErasedPiece(const ShapePtr &, ShapePtr piece)
{
    if (piece)
        m_children.append(std::move(piece));
}

namespace {
// Constructed at program start for its effect alone. The name equals typeName(), so that load()
// can create nested containers from their saved type.
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("container"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Container>(p);
});
} // namespace
