#include "document/GestureCommand.h"

#include "document/ShapeHost.h"
#include "document/Shape.h"
#include "document/ShapeState.h"
#include "document/Container.h"
#include "document/Page.h"

GestureCommand::GestureCommand(ShapeHost *canvas)
    : m_selectionBefore(canvas->selectedShapes())
    , m_canvas(canvas)
    , m_page(canvas->page())
{
}

GestureCommand::~GestureCommand()
{
    m_beforeStates.clear();
    m_afterStates.clear();
    m_startRects.clear();
}

bool GestureCommand::contains(const ShapePtr &shape) const
{
    return m_beforeStates.count(shape) > 0;
}

void GestureCommand::addShape(ShapePtr shape)
{
    if (shape && !contains(shape)) {
        m_beforeStates.emplace(shape, shape->captureState());
        m_startRects.emplace(shape, shape->boundingRect());
    }
}

bool GestureCommand::startRect(const ShapePtr &shape, QRectF *rect) const
{
    const auto found = m_startRects.find(shape);
    if (found == m_startRects.end())
        return false;
    if (rect)
        *rect = found->second;
    return true;
}

void GestureCommand::setDroppedInto(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container,
                                    bool containerExisted)
{
    ++m_containerMove;
    m_movedShapes = shapes;
    m_container = std::move(container);
    m_containerKept = containerExisted;
}

void GestureCommand::setTakenOutOf(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container)
{
    --m_containerMove;
    m_movedShapes = shapes;
    m_container = std::move(container);
    m_containerKept = false;
    for (const ShapePtr &shape : shapes) {
        if (shape == m_container)
            m_containerKept = true;
    }
}

void GestureCommand::setOrderBefore(const QList<ShapePtr> &order)
{
    m_orderBefore = order.toVector();
    m_restoresOrder = m_page != nullptr;
}

void GestureCommand::finish()
{
    for (const auto &entry : m_beforeStates)
        m_afterStates[entry.first] = entry.first->captureState();
    m_selectionAfter = m_canvas->selectedShapes();
    if (m_restoresOrder) {
        m_orderAfter = m_page->shapes().toVector();
        // A gesture that left the order as it was keeps none: the steps
        // around it give it back.
        if (m_orderAfter == m_orderBefore) {
            m_restoresOrder = false;
            m_orderBefore.clear();
            m_orderAfter.clear();
        }
    }
}

void GestureCommand::redo()
{
    Command::redo();
    if (m_containerMove > 0 && m_container) {
        restoreMoved(m_afterStates);
        m_canvas->moveIntoContainer(m_movedShapes, m_container, m_page, m_containerKept);
        restoreContainerFrame(m_afterStates);
    } else if (m_containerMove < 0 && m_container) {
        m_canvas->moveOutOfContainer(m_container, m_page);
        restoreMoved(m_afterStates);
    } else {
        restore(m_afterStates);
    }
    restoreOrder(m_orderAfter);
    select(m_selectionAfter);
}

void GestureCommand::undo()
{
    if (m_containerMove > 0 && m_container) {
        m_canvas->moveOutOfContainer(m_container, m_page);
        restoreMoved(m_beforeStates);
    } else if (m_containerMove < 0 && m_container) {
        restoreMoved(m_beforeStates);
        m_canvas->moveIntoContainer(m_movedShapes, m_container, m_page, m_containerKept);
        restoreContainerFrame(m_beforeStates);
    } else {
        restore(m_beforeStates);
    }
    restoreOrder(m_orderBefore);
    select(m_selectionBefore);
    Command::undo();
}

void GestureCommand::restore(const States &states)
{
    for (const auto &entry : states)
        entry.first->restoreState(entry.second);
}

void GestureCommand::restoreMoved(const States &states)
{
    // Called while the moved shapes lie on the page. Shapes that the same
    // gesture touched elsewhere (another finger) are restored with them.
    for (const auto &entry : states)
        entry.first->restoreState(entry.second);
}

void GestureCommand::restoreContainerFrame(const States &states)
{
    // A container made for the shapes is fitted to them again as they go
    // in; the frame the gesture left it with is put back exactly, so that
    // redo gives the lesson the gesture made, not one off by rounding.
    const auto it = states.find(m_container);
    if (it != states.end())
        m_container->restoreState(it->second);
}

void GestureCommand::restoreOrder(const QVector<ShapePtr> &order)
{
    if (m_restoresOrder)
        m_page->setOrder(order);
}

void GestureCommand::select(const QList<ShapePtr> &selection)
{
    if (m_canvas->page() == m_page)
        m_canvas->selectedShapes() = selection;
    m_canvas->updateSelectionBounds();
    m_canvas->redraw();
}
