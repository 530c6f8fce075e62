// Canvas: the least forms of repainting and of the scene and buffer steps
// that page binding and grouping call; the shape buffer and the QML layer
// grow them.

#include "canvas/Canvas.h"

#include "document/Page.h"
#include "document/Shape.h"

#include <QQuickItem>

void Canvas::updateShape(Shape *shape)
{
    if (const ShapePtr found = findShape(shape))
        updateShape(found);
}

void Canvas::updateShape(ShapePtr shape)
{
    if (!shape)
        return;
    m_modified = true;
    update(shape->outerRect().toAlignedRect());
}

void Canvas::redraw()
{
    m_modified = true;
    update();
}

void Canvas::removeSceneItems()
{
    QQuickItem *root = sceneRoot();
    if (!root)
        return;
    const QList<QQuickItem *> items = root->childItems();
    for (QQuickItem *item : items) {
        if (item->objectName().isEmpty())
            item->setParentItem(nullptr);
    }
}

void Canvas::renderShapes(const QRect *area, bool redraw)
{
    if (!redraw)
        return;
    if (area)
        update(*area);
    else
        update();
}

void Canvas::createBackgroundItem() {}

void Canvas::deleteBackgroundItem() {}

void Canvas::clearBuffer()
{
    update();
}

void Canvas::clearBufferDelayed()
{
    clearBuffer();
}
