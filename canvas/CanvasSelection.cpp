// The canvas's selection: which shape a point addresses, the selected and
// held shapes, the locks, and shapes moving into and out of containers
// (grouping, ungrouping, annotation mode).

#include "canvas/CanvasSelection.h"

#include "canvas/Canvas.h"
#include "canvas/GestureRecognizer.h"
#include "document/Container.h"
#include "document/GestureCommand.h"
#include "document/LambdaCommand.h"
#include "document/Page.h"
#include "document/Shape.h"

#include <limits>

namespace {

// A pointer this close to a shape still addresses it, px.
constexpr double kNearDistance = 30.0;

} // namespace

// Only stores the reference and calls nothing on the canvas, so it can run while the Canvas is
// still being constructed.
CanvasSelection::CanvasSelection(Canvas &canvas)
    : m_canvas(canvas)
{
}

// --- Hit testing -------------------------------------------------------------

ShapePtr CanvasSelection::shapeAt(QPointF pos, bool includePinned) const
{
    if (!m_canvas.page())
        return nullptr;
    // Returned before the pinned test below, so a full-screen shape is found even when it is
    // pinned and includePinned is false.
    if (const ShapePtr fullScreen = m_canvas.page()->fullScreenShape())
        return fullScreen;
    // The focused container's buttons skip the pinned test as well, and they win over the buttons
    // of selected shapes.
    const ShapePtr focused = m_canvas.page()->focusedContainer();
    if (focused && focused->isOverControlButton(pos))
        return focused;
    // Also drops null entries, so the loops below can use a shape that passes without another
    // check.
    auto eligible = [includePinned](const ShapePtr &shape) {
        return shape && (includePinned || !shape->isPinned());
    };
    // Where buttons of two selected shapes overlap, the one selected first wins, whatever their
    // order on the page.
    for (const ShapePtr &selected : m_selection) {
        if (eligible(selected) && selected->isOverControlButton(pos))
            return selected;
    }

    ShapePtr pinnedCandidate;
    ShapePtr nearest;
    double bestDistance = std::numeric_limits<double>::max();
    const QList<ShapePtr> &shapes = m_canvas.page()->shapes();
    // The page lists its shapes from bottom to top, so walking backwards meets the upper shape
    // first.
    for (auto it = shapes.crbegin(); it != shapes.crend(); ++it) {
        const ShapePtr &shape = *it;
        if (!eligible(shape))
            continue;
        const double d = shape->distanceTo(pos);
        if (d <= 0) {
            // An unpinned shape under the point ends the search at once, ahead of the selected
            // shapes' frames and of nearer-looking neighbours.
            if (!shape->isPinned())
                return shape;
            // A pinned shape is only remembered, because an unpinned one further down may still
            // lie under the point. The first one met is the topmost and is kept.
            if (!pinnedCandidate)
                pinnedCandidate = shape;
        } else if (d < bestDistance) {
            // The strict compare keeps the upper shape on equal distances: with 12, 12 and 20 from
            // top to bottom, the first 12 stays.
            bestDistance = d;
            nearest = shape;
        }
    }

    // Reached only when no unpinned shape lies under the point, so a selected shape's frame cannot
    // hide a shape that is hit directly.
    for (const ShapePtr &selected : m_selection) {
        if (eligible(selected) && selected->frameContains(pos))
            return selected;
    }
    // Also true when no shape was near at all, since bestDistance then still has its huge start
    // value. A distance of exactly 30 counts as near, 30.5 does not.
    if (bestDistance > kNearDistance)
        return pinnedCandidate;
    // A near shape beats a pinned one under the point: with a pinned shape below the pointer and
    // another shape 20 px away, the latter is returned.
    return nearest ? nearest : pinnedCandidate;
}

ShapePtr CanvasSelection::findShape(const Shape *shape) const
{
    // Turns a raw pointer into the page's owning pointer; the raw overload of selectShape() relies
    // on the null result to ignore shapes that are not on the shown page.
    return m_canvas.page() && shape ? m_canvas.page()->findShape(shape) : nullptr;
}

// --- Selection ---------------------------------------------------------------

bool CanvasSelection::isSelected(const Shape *shape) const
{
    for (const ShapePtr &selected : m_selection) {
        if (selected.get() == shape)
            return true;
    }
    return false;
}

void CanvasSelection::clearSelection()
{
    // The list is copied and emptied before the callbacks run, so isSelected() is already false
    // inside deselected(), and a callback that changes the selection does not disturb this loop.
    const QList<ShapePtr> previous = m_selection;
    m_selection.clear();
    for (const ShapePtr &shape : previous)
        shape->deselected();
}

void CanvasSelection::selectShape(ShapePtr shape, bool bringToFront)
{
    if (!shape)
        return;
    // A shape that was already selected gets its deselected() call too. Since `shape` is held by
    // value, it stays alive even if the selection had the last other reference.
    clearSelection();
    m_selection.append(shape);
    // Bounds are brought up to date before shapeSelected goes out, so its receivers read the new
    // ones.
    updateSelectionBounds();
    if (bringToFront && m_canvas.page()) {
        const int index = m_canvas.page()->shapes().indexOf(shape);
        const int top = m_canvas.page()->shapes().size() - 1;
        // A shape that is not on the page has index -1 and is selected without being moved. With
        // five shapes, index 1 moves to 4, the top.
        if (index >= 0)
            m_canvas.page()->moveShape(index, top);
    }
    emit m_canvas.shapeSelected(shape);
}

void CanvasSelection::selectShape(Shape *shape, bool bringToFront)
{
    if (const ShapePtr found = findShape(shape))
        selectShape(found, bringToFront);
}

void CanvasSelection::toggleShapeSelection(ShapePtr shape)
{
    if (!shape)
        return;
    // The number of removed entries tells whether the shape was selected, so no separate lookup is
    // needed. A newly selected shape goes to the end, which keeps the list in selection order.
    if (m_selection.removeAll(shape) > 0) {
        shape->deselected();
        emit m_canvas.shapeDeselected(shape);
    } else {
        m_selection.append(shape);
        emit m_canvas.shapeSelected(shape);
    }
    // The signals above go out first, so their receivers still read the former bounds; the new
    // ones arrive with selectionBoundsChanged.
    updateSelectionBounds();
    m_canvas.redraw();
}

void CanvasSelection::deselectShape(ShapePtr shape)
{
    // Shapes that are not selected end here, without a signal or a repaint.
    if (!shape || m_selection.removeAll(shape) == 0)
        return;
    shape->deselected();
    emit m_canvas.shapeDeselected(shape);
    updateSelectionBounds();
    m_canvas.redraw();
}

void CanvasSelection::deselectAll()
{
    // Has to be read before clearSelection(), after which the list is empty either way.
    const bool hadSelection = !m_selection.isEmpty();
    clearSelection();
    if (hadSelection) {
        m_canvas.redraw();
        emit m_canvas.shapeDeselected(nullptr);
    }
    updateSelectionBounds();
}

void CanvasSelection::refreshSelection()
{
    // For selected shapes whose geometry has changed: the bounds are stored, not computed on
    // reading, and would otherwise stay at their former value.
    updateSelectionBounds();
    m_canvas.redraw();
}

void CanvasSelection::updateSelectionBounds()
{
    QRectF bounds(0, 0, 0, 0);
    if (!m_selection.isEmpty()) {
        // Example: outer rectangles (10, 10, 20, 20) and (50, 0, 10, 10) unite to (10, 0, 50, 30).
        bounds = m_selection.first()->outerRect();
        for (const ShapePtr &shape : m_selection)
            bounds = bounds.united(shape->outerRect());
    }
    m_selectionBounds = bounds;
    emit m_canvas.selectionBoundsChanged(bounds);
}

// --- Annotation mode ---------------------------------------------------------

ShapePtr CanvasSelection::focusedContainer() const
{
    return m_canvas.page() ? m_canvas.page()->focusedContainer() : nullptr;
}

CommandPtr CanvasSelection::toggleAnnotationMode(ShapePtr shape)
{
    auto container = std::dynamic_pointer_cast<Container>(shape);
    const PagePtr page = m_canvas.page();
    if (!container || !page)
        return nullptr;
    m_canvas.m_modified = true;
    const QString entered = m_canvas.tr("Entered annotation mode");
    const QString exited = m_canvas.tr("Exited annotation mode");
    // Both functions hold the container and the page by shared pointer, so undo and redo work on
    // that same page even when another is shown by then. They hold `this` as a plain pointer, so
    // the selection must outlive the command.
    auto enter = [this, container, page] { enterAnnotationMode(container, page); };
    auto exit = [this, container, page] { exitAnnotationMode(container, page); };
    CommandPtr command;
    // The direction is settled once, here. Leaving swaps the two functions and their texts, so
    // undoing an exit enters the mode again.
    if (page->focusedContainer() == container)
        command = std::make_shared<LambdaCommand>(exit, enter, &m_canvas, exited, entered);
    else
        command = std::make_shared<LambdaCommand>(enter, exit, &m_canvas, entered, exited);
    m_canvas.executeCommand(command);
    return command;
}

void CanvasSelection::enterAnnotationMode(ContainerPtr container, PagePtr page)
{
    if (!page)
        return;
    // Must be read before the page's focus changes. It comes from the shown page, which matches
    // `page` in the one branch that uses it.
    const auto old = std::dynamic_pointer_cast<Container>(focusedContainer());
    page->setFocusedContainer(container);
    // Undo can reach a page that is not on screen; then only its stored focus changes and the
    // canvas is left alone.
    if (page == m_canvas.page()) {
        m_canvas.redraw();
        // The signal carries the container that had the focus before, null when there was none;
        // the new one is available from focusedContainer().
        emit m_canvas.containerFocused(old);
        m_canvas.renderShapes(nullptr, true);
        m_canvas.forgetStrokes();
    }
}

void CanvasSelection::exitAnnotationMode(ContainerPtr container, PagePtr page)
{
    if (!page)
        return;
    const auto old = std::dynamic_pointer_cast<Container>(focusedContainer());
    page->setFocusedContainer(nullptr);
    // The flag records whether anything is left inside at the moment of leaving, so a container
    // without children loses it.
    if (container)
        container->setAnnotationFlag(!container->children().isEmpty());
    if (page == m_canvas.page()) {
        m_canvas.redraw();
        emit m_canvas.containerFocused(old);
        m_canvas.renderShapes(nullptr, true);
        m_canvas.forgetStrokes();
    }
}

// --- Containers and grouping -------------------------------------------------

void CanvasSelection::moveIntoContainer(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container,
                                        PagePtr page, bool containerExists)
{
    if (!container || !page)
        return;
    const bool shown = page == m_canvas.page();
    // `shapes` must not be the selection list itself, since the loop removes entries from
    // m_selection while walking it; groupSelection() passes a copy for that reason.
    for (const ShapePtr &shape : shapes) {
        // The list may name the container, as it does when groupSelection() reuses a selected one.
        // It must not become its own child.
        if (!shape || shape == container)
            continue;
        container->addChild(shape, shown);
        page->removeShape(shape);
        // Touches on the shape now drag the container.
        if (shown && m_canvas.gestureRecognizer())
            m_canvas.gestureRecognizer()->replaceShape(shape, container);
        // The shape is now part of the container, so it may no longer be held or repainted as a
        // shape of its own.
        m_heldShapes.removeAll(shape);
        m_pendingRepaint.removeAll(shape);
        // Only shapes of the page stay selected.
        m_selection.removeAll(shape);
    }
    if (!containerExists) {
        // Done after the loop, because the fit needs all children in place, and before the
        // container is added to the page.
        container->fitToChildren();
        page->addShape(container);
        // The new container takes the place of the held shapes dropped in the loop, so it is the
        // one painted live.
        if (shown && !m_heldShapes.contains(container))
            m_heldShapes.append(container);
    }
}

QList<ShapePtr> CanvasSelection::moveOutOfContainer(std::shared_ptr<Container> container, PagePtr page)
{
    if (!container || !page)
        return {};
    // A copy, which survives the clearChildren() calls below and serves as the result.
    QList<ShapePtr> moved = container->children();
    const bool shown = page == m_canvas.page();
    for (const ShapePtr &child : moved) {
        // Holding and selecting concern only the page on screen. No shapeSelected goes out for the
        // children, and the bounds are not recomputed here.
        if (shown) {
            if (!m_heldShapes.contains(child))
                m_heldShapes.append(child);
            m_selection.append(child);
        }
        page->addShape(child);
    }
    // For children A and B, a container that clips them yields A, B and itself and stays on the
    // page; one that does not yields A and B and is removed.
    if (container->clipsChildren()) {
        container->clearChildren();
        moved.append(container);
    } else {
        if (shown)
            m_selection.removeAll(container);
        // The group leaves the page: its item must leave the scene with it,
        // and touches on it go on with its first child.
        container->detachQuickItem();
        // With no children there is no shape to take over, and the recognizer is given null.
        if (shown && m_canvas.gestureRecognizer())
            m_canvas.gestureRecognizer()->replaceShape(container, moved.isEmpty() ? nullptr : moved.first());
        // The `container` parameter holds its own reference, so the object stays valid for the
        // steps below even if the page had the last other one.
        page->removeShape(container);
        m_heldShapes.removeAll(container);
        m_pendingRepaint.removeAll(container);
        container->clearChildren();
    }
    return moved;
}

void CanvasSelection::groupSelection()
{
    m_canvas.m_modified = true;
    if (m_selection.size() < 2 || !m_canvas.page())
        return;
    std::shared_ptr<Container> container;
    for (const ShapePtr &shape : m_selection) {
        auto candidate = std::dynamic_pointer_cast<Container>(shape);
        // Only a content shape that carries the annotation flag and has no children is reused; the
        // first such shape in selection order is taken.
        if (candidate && candidate->clipsChildren() && candidate->annotationFlag()
            && candidate->children().isEmpty()) {
            container = candidate;
            break;
        }
    }
    const bool reused = container != nullptr;
    if (!container) {
        container = std::make_shared<Container>(&m_canvas);
        container->setAlpha(-1);
    }
    // Copied because moveIntoContainer() takes the shapes out of m_selection as it goes. A reused
    // container is in this list as well and is skipped there.
    const QList<ShapePtr> moved = m_selection;
    moveIntoContainer(moved, container, m_canvas.page(), reused);
    if (!reused)
        container->updateFillAlphaFromChildren();
    // After the move a new container finds the selection empty, so no shapeDeselected is sent. A
    // reused one is still selected and is cleared here, then selected again alone and brought to
    // the top.
    deselectAll();
    selectShape(container, true);
    m_canvas.renderShapes(nullptr, true);
    if (reused)
        container->setAnnotationFlag(true);
    // Reported only while a gesture command exists. `reused` tells it whether the container was on
    // the page before the grouping.
    if (m_canvas.gestureCommand())
        m_canvas.gestureCommand()->setDroppedInto(moved, container, reused);
}

void CanvasSelection::ungroupSelection()
{
    m_canvas.m_modified = true;
    if (m_canvas.page()) {
        // A copy, since moveOutOfContainer() adds the children to m_selection and may remove the
        // container. Containers among those children are not visited, so one call opens one level
        // of nesting.
        const QList<ShapePtr> selected = m_selection;
        for (const ShapePtr &shape : selected) {
            auto container = std::dynamic_pointer_cast<Container>(shape);
            if (!container || container->children().isEmpty())
                continue;
            const QList<ShapePtr> moved = moveOutOfContainer(container, m_canvas.page());
            if (m_canvas.gestureCommand())
                m_canvas.gestureCommand()->setTakenOutOf(moved, container);
        }
    }
    // Drawn once after the loop, when every opened container has its children back on the page.
    m_canvas.renderShapes(nullptr, true);
}

// --- Held shapes and locks ---------------------------------------------------

void CanvasSelection::addPendingRepaint(ShapePtr shape)
{
    // Each shape waits at most once, however often it changes before the next paint.
    if (shape && !m_pendingRepaint.contains(shape))
        m_pendingRepaint.append(shape);
}

void CanvasSelection::setScaleLocked(bool locked)
{
    m_scaleLocked = locked;
    m_canvas.redraw();
}

void CanvasSelection::setRotationLocked(bool locked)
{
    m_rotationLocked = locked;
    m_canvas.redraw();
}

// --- Lasso selection ---------------------------------------------------------

void CanvasSelection::selectInRect(QRectF area)
{
    // Announces the emptied selection first, so receivers get selectionBoundsChanged twice: here
    // and again after the loop.
    deselectAll();
    if (m_canvas.page()) {
        // A lasso dragged up or to the left has a negative size: (100, 100, -40, -30) becomes (60,
        // 70, 40, 30).
        const QRectF normalized = area.normalized();
        for (const ShapePtr &shape : m_canvas.page()->shapes()) {
            if (!shape || shape->isPinned())
                continue;
            const QRectF outer = shape->outerRect();
            // False also when either rectangle has no width or height, so a lasso without area
            // selects nothing.
            if (!outer.intersects(normalized))
                continue;
            // Example: a 100 x 50 shape has an area of 5000. An overlap of 50 x 50 is 2500,
            // exactly half, and is left out; 51 x 50 is 2550 and selects it.
            const QRectF inside = outer.intersected(normalized);
            // Strictly more than half: a shape half inside stays out.
            if (inside.width() * inside.height() > outer.width() * outer.height() / 2) {
                m_selection.append(shape);
                emit m_canvas.shapeSelected(shape);
            }
        }
    }
    updateSelectionBounds();
    m_canvas.redraw();
}

// --- The canvas's members, forwarded ---------------------------------------------------

QList<ShapePtr> &Canvas::selectedShapes() { return m_select->shapes(); }
bool Canvas::isSelected(const Shape *shape) const { return m_select->isSelected(shape); }
void Canvas::selectShape(ShapePtr shape, bool bringToFront) { m_select->selectShape(std::move(shape), bringToFront); }
void Canvas::selectShape(Shape *shape, bool bringToFront) { m_select->selectShape(shape, bringToFront); }
void Canvas::toggleShapeSelection(ShapePtr shape) { m_select->toggleShapeSelection(std::move(shape)); }
void Canvas::deselectShape(ShapePtr shape) { m_select->deselectShape(std::move(shape)); }
void Canvas::deselectAll() { m_select->deselectAll(); }
void Canvas::clearSelection() { m_select->clearSelection(); }
void Canvas::refreshSelection() { m_select->refreshSelection(); }
void Canvas::updateSelectionBounds() { m_select->updateSelectionBounds(); }
// Gives the rectangle stored by the last updateSelectionBounds(); after selected shapes have
// moved, refreshSelection() brings it up to date.
QRectF Canvas::selectionBounds() const { return m_select->bounds(); }
ShapePtr Canvas::findShape(const Shape *shape) const { return m_select->findShape(shape); }
ShapePtr Canvas::shapeAt(QPointF pos, bool includePinned) const { return m_select->shapeAt(pos, includePinned); }
void Canvas::selectInRect(QRectF area) { m_select->selectInRect(area); }

const QList<ShapePtr> &Canvas::heldShapes() const { return m_select->heldShapes(); }
// Replaces the whole list and leaves the pending repaints as they are.
void Canvas::setHeldShapes(const QList<ShapePtr> &shapes) { m_select->heldShapes() = shapes; }
const QList<ShapePtr> &Canvas::pendingRepaint() const { return m_select->pendingRepaint(); }
void Canvas::addPendingRepaint(ShapePtr shape) { m_select->addPendingRepaint(std::move(shape)); }

bool Canvas::isScaleLocked() const { return m_select->isScaleLocked(); }
bool Canvas::isRotationLocked() const { return m_select->isRotationLocked(); }
void Canvas::setScaleLocked(bool locked) { m_select->setScaleLocked(locked); }
void Canvas::setRotationLocked(bool locked) { m_select->setRotationLocked(locked); }

void Canvas::moveIntoContainer(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container, PagePtr page,
                               bool containerExists)
{
    m_select->moveIntoContainer(shapes, std::move(container), std::move(page), containerExists);
}

QList<ShapePtr> Canvas::moveOutOfContainer(std::shared_ptr<Container> container, PagePtr page)
{
    return m_select->moveOutOfContainer(std::move(container), std::move(page));
}

void Canvas::groupSelection() { m_select->groupSelection(); }
void Canvas::ungroupSelection() { m_select->ungroupSelection(); }
ShapePtr Canvas::focusedContainer() const { return m_select->focusedContainer(); }
CommandPtr Canvas::toggleAnnotationMode(ShapePtr container) { return m_select->toggleAnnotationMode(std::move(container)); }
void Canvas::enterAnnotationMode(ContainerPtr container, PagePtr page)
{
    // Changes the mode directly, without an undo step; toggleAnnotationMode() is the way that
    // records one.
    m_select->enterAnnotationMode(std::move(container), std::move(page));
}
void Canvas::exitAnnotationMode(ContainerPtr container, PagePtr page)
{
    m_select->exitAnnotationMode(std::move(container), std::move(page));
}
