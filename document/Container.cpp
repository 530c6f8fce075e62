#include "document/Container.h"

#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHost.h"

#include <QQuickItem>

#include <algorithm>

Container::Container(QObject *parent)
    : FramedShape(parent)
{
}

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
        child->attachQuickItem();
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

void Container::fitToChildren()
{
    if (m_children.isEmpty())
        return;
    QRectF bounds = m_children.first()->outerRect();
    for (const ShapePtr &child : m_children)
        bounds = bounds.united(child->outerRect());
    setAngleValue(0);
    setCenter(bounds.center());
    setFrameSize(bounds.size());
    update(true);
}

void Container::updateFillAlphaFromChildren()
{
    if (m_children.isEmpty())
        return;
    const int first = m_children.first()->alpha();
    for (const ShapePtr &child : m_children) {
        if (child->alpha() != first) {
            setAlpha(-1);
            return;
        }
    }
    setAlpha(first);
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

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("container"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Container>(p);
});
} // namespace
