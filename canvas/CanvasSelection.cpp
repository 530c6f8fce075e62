// Canvas: which shape a point addresses, the selection, and shapes moving
// into and out of containers (grouping, ungrouping, annotation mode).

#include "canvas/Canvas.h"

#include "canvas/GestureRecognizer.h"
#include "document/CaptureImageCommand.h"
#include "document/ClearAnnotationsCommand.h"
#include "document/Container.h"
#include "document/FramedShape.h"
#include "document/GestureCommand.h"
#include "document/LambdaCommand.h"
#include "document/Page.h"
#include "document/Shape.h"

#include <limits>

namespace {

// A pointer this close to a shape still addresses it, px.
constexpr double kNearDistance = 30.0;

} // namespace

// --- Hit testing -----------------------------------------------------------------------

ShapePtr Canvas::shapeAt(QPointF pos, bool includePinned) const
{
    if (!m_page)
        return nullptr;
    if (const ShapePtr fullScreen = m_page->fullScreenShape())
        return fullScreen;
    const ShapePtr focused = m_page->focusedContainer();
    if (focused && focused->isOverControlButton(pos))
        return focused;
    auto eligible = [includePinned](const ShapePtr &shape) {
        return shape && (includePinned || !shape->isPinned());
    };
    for (const ShapePtr &selected : m_selection) {
        if (eligible(selected) && selected->isOverControlButton(pos))
            return selected;
    }

    ShapePtr pinnedCandidate;
    ShapePtr nearest;
    double bestDistance = std::numeric_limits<double>::max();
    const QList<ShapePtr> &shapes = m_page->shapes();
    for (auto it = shapes.crbegin(); it != shapes.crend(); ++it) {
        const ShapePtr &shape = *it;
        if (!eligible(shape))
            continue;
        const double d = shape->distanceTo(pos);
        if (d <= 0) {
            if (!shape->isPinned())
                return shape;
            if (!pinnedCandidate)
                pinnedCandidate = shape;
        } else if (d < bestDistance) {
            bestDistance = d;
            nearest = shape;
        }
    }

    for (const ShapePtr &selected : m_selection) {
        if (eligible(selected) && selected->frameContains(pos))
            return selected;
    }
    if (bestDistance > kNearDistance)
        return pinnedCandidate;
    return nearest ? nearest : pinnedCandidate;
}

ShapePtr Canvas::findShape(const Shape *shape) const
{
    return m_page && shape ? m_page->findShape(shape) : nullptr;
}

// --- Selection -----------------------------------------------------------------------------

bool Canvas::isSelected(const Shape *shape) const
{
    for (const ShapePtr &selected : m_selection) {
        if (selected.get() == shape)
            return true;
    }
    return false;
}

void Canvas::clearSelection()
{
    const QList<ShapePtr> previous = m_selection;
    m_selection.clear();
    for (const ShapePtr &shape : previous)
        shape->deselected();
}

void Canvas::selectShape(ShapePtr shape, bool bringToFront)
{
    if (!shape)
        return;
    clearSelection();
    m_selection.append(shape);
    updateSelectionBounds();
    if (bringToFront && m_page) {
        const int index = m_page->shapes().indexOf(shape);
        const int top = m_page->shapes().size() - 1;
        if (index >= 0)
            m_page->moveShape(index, top);
    }
    emit shapeSelected(shape);
}

void Canvas::selectShape(Shape *shape, bool bringToFront)
{
    if (const ShapePtr found = findShape(shape))
        selectShape(found, bringToFront);
}

void Canvas::toggleShapeSelection(ShapePtr shape)
{
    if (!shape)
        return;
    if (m_selection.removeAll(shape) > 0) {
        shape->deselected();
        emit shapeDeselected(shape);
    } else {
        m_selection.append(shape);
        emit shapeSelected(shape);
    }
    updateSelectionBounds();
    redraw();
}

void Canvas::deselectShape(ShapePtr shape)
{
    if (!shape || m_selection.removeAll(shape) == 0)
        return;
    shape->deselected();
    emit shapeDeselected(shape);
    updateSelectionBounds();
    redraw();
}

void Canvas::deselectAll()
{
    const bool hadSelection = !m_selection.isEmpty();
    clearSelection();
    if (hadSelection) {
        redraw();
        emit shapeDeselected(nullptr);
    }
    updateSelectionBounds();
}

void Canvas::refreshSelection()
{
    updateSelectionBounds();
    redraw();
}

void Canvas::updateSelectionBounds()
{
    QRectF bounds(0, 0, 0, 0);
    if (!m_selection.isEmpty()) {
        bounds = m_selection.first()->outerRect();
        for (const ShapePtr &shape : m_selection)
            bounds = bounds.united(shape->outerRect());
    }
    m_selectionBounds = bounds;
    emit selectionBoundsChanged(bounds);
}

// --- Annotation mode -------------------------------------------------------------------------

ShapePtr Canvas::focusedContainer() const
{
    return m_page ? m_page->focusedContainer() : nullptr;
}

CommandPtr Canvas::toggleAnnotationMode(ShapePtr shape)
{
    auto container = std::dynamic_pointer_cast<Container>(shape);
    const PagePtr page = m_page;
    if (!container || !page)
        return nullptr;
    m_modified = true;
    const QString entered = tr("Entered annotation mode");
    const QString exited = tr("Exited annotation mode");
    auto enter = [this, container, page] { enterAnnotationMode(container, page); };
    auto exit = [this, container, page] { exitAnnotationMode(container, page); };
    CommandPtr command;
    if (page->focusedContainer() == container)
        command = std::make_shared<LambdaCommand>(exit, enter, this, exited, entered);
    else
        command = std::make_shared<LambdaCommand>(enter, exit, this, entered, exited);
    executeCommand(command);
    return command;
}

void Canvas::enterAnnotationMode(ContainerPtr container, PagePtr page)
{
    if (!page)
        return;
    const auto old = std::dynamic_pointer_cast<Container>(focusedContainer());
    page->setFocusedContainer(container);
    if (page == m_page) {
        redraw();
        emit containerFocused(old);
        renderShapes(nullptr, true);
        forgetStrokes();
    }
}

void Canvas::exitAnnotationMode(ContainerPtr container, PagePtr page)
{
    if (!page)
        return;
    const auto old = std::dynamic_pointer_cast<Container>(focusedContainer());
    page->setFocusedContainer(nullptr);
    if (container)
        container->setAnnotationFlag(!container->children().isEmpty());
    if (page == m_page) {
        redraw();
        emit containerFocused(old);
        renderShapes(nullptr, true);
        forgetStrokes();
    }
}

// --- Containers and grouping ---------------------------------------------------------------

void Canvas::moveIntoContainer(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container, PagePtr page,
                               bool containerExists)
{
    if (!container || !page)
        return;
    const bool shown = page == m_page;
    for (const ShapePtr &shape : shapes) {
        if (!shape || shape == container)
            continue;
        container->addChild(shape, shown);
        page->removeShape(shape);
        // Touches on the shape now drag the container.
        if (shown && m_recognizer)
            m_recognizer->replaceShape(shape, container);
        m_heldShapes.removeAll(shape);
        m_pendingRepaint.removeAll(shape);
        // Only shapes of the page stay selected.
        m_selection.removeAll(shape);
    }
    if (!containerExists) {
        container->fitToChildren();
        page->addShape(container);
        if (shown && !m_heldShapes.contains(container))
            m_heldShapes.append(container);
    }
}

QList<ShapePtr> Canvas::moveOutOfContainer(std::shared_ptr<Container> container, PagePtr page)
{
    if (!container || !page)
        return {};
    QList<ShapePtr> moved = container->children();
    const bool shown = page == m_page;
    for (const ShapePtr &child : moved) {
        if (shown) {
            if (!m_heldShapes.contains(child))
                m_heldShapes.append(child);
            m_selection.append(child);
        }
        page->addShape(child);
    }
    if (container->clipsChildren()) {
        container->clearChildren();
        moved.append(container);
    } else {
        if (shown)
            m_selection.removeAll(container);
        // The group leaves the page: its item must leave the scene with it,
        // and touches on it go on with its first child.
        container->detachQuickItem();
        if (shown && m_recognizer)
            m_recognizer->replaceShape(container, moved.isEmpty() ? nullptr : moved.first());
        page->removeShape(container);
        m_heldShapes.removeAll(container);
        m_pendingRepaint.removeAll(container);
        container->clearChildren();
    }
    return moved;
}

void Canvas::groupSelection()
{
    m_modified = true;
    if (m_selection.size() < 2 || !m_page)
        return;
    std::shared_ptr<Container> container;
    for (const ShapePtr &shape : m_selection) {
        auto candidate = std::dynamic_pointer_cast<Container>(shape);
        if (candidate && candidate->clipsChildren() && candidate->annotationFlag()
            && candidate->children().isEmpty()) {
            container = candidate;
            break;
        }
    }
    const bool reused = container != nullptr;
    if (!container) {
        container = std::make_shared<Container>(this);
        container->setAlpha(-1);
    }
    const QList<ShapePtr> moved = m_selection;
    moveIntoContainer(moved, container, m_page, reused);
    if (!reused)
        container->updateFillAlphaFromChildren();
    deselectAll();
    selectShape(container, true);
    renderShapes(nullptr, true);
    if (reused)
        container->setAnnotationFlag(true);
    if (m_gestureCommand)
        m_gestureCommand->setDroppedInto(moved, container, reused);
}

void Canvas::ungroupSelection()
{
    m_modified = true;
    if (m_page) {
        const QList<ShapePtr> selected = m_selection;
        for (const ShapePtr &shape : selected) {
            auto container = std::dynamic_pointer_cast<Container>(shape);
            if (!container || container->children().isEmpty())
                continue;
            const QList<ShapePtr> moved = moveOutOfContainer(container, m_page);
            if (m_gestureCommand)
                m_gestureCommand->setTakenOutOf(moved, container);
        }
    }
    renderShapes(nullptr, true);
}

// --- Captures and annotations ---------------------------------------------------------------

void Canvas::captureImage(FramedShape *shape)
{
    if (auto framed = std::dynamic_pointer_cast<FramedShape>(findShape(shape)))
        executeCommand(std::make_shared<CaptureImageCommand>(framed));
}

void Canvas::clearAnnotation(Container *shape)
{
    if (auto container = std::dynamic_pointer_cast<Container>(findShape(shape)))
        executeCommand(std::make_shared<ClearAnnotationsCommand>(container));
}
