/*
 * Keeps an ordered list of shared children and brings their quick items into and out of the scene
 * as the list changes. Each change to the list ends in update(true).
 */
#include "shapes/media/Container.h"

#include <QQuickItem>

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
    // The copy constructor hands no children over, so a shallow clone starts with an empty list; a
    // deep one clones each child in order.
    if (deep) {
        for (const ShapePtr &child : m_children)
            copy->m_children.append(child->clone(true));
    }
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
        // The new child is already counted: the third child of a container at z 5 gets z 8.
        if (QQuickItem *childItem = child->quickItem())
            childItem->setZ(item->z() + m_children.size());
    }
    update(true);
}

void Container::removeChild(ShapePtr child)
{
    m_children.removeAll(child);
    if (child)
        child->detachQuickItem();
    update(true);
}

std::shared_ptr<Container::Children> Container::captureChildren() const
{
    auto snapshot = std::make_shared<Children>();
    snapshot->shapes = m_children;
    return snapshot;
}

void Container::restoreChildren(std::shared_ptr<Children> snapshot)
{
    // A null snapshot stands for no children.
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
