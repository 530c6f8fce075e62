#include "document/GestureCommand.h"

#include "canvas/Canvas.h"
#include "document/Shape.h"
#include "document/ShapeState.h"

GestureCommand::GestureCommand(Canvas *canvas)
    : m_selectionBefore(canvas->selectedShapes())
    , m_canvas(canvas)
    , m_page(canvas->page())
{
}

GestureCommand::~GestureCommand()
{
    m_beforeStates.clear();
    m_afterStates.clear();
}

bool GestureCommand::contains(const ShapePtr &shape) const
{
    return m_beforeStates.count(shape) > 0;
}

void GestureCommand::addShape(ShapePtr shape)
{
    if (shape && !contains(shape))
        m_beforeStates.emplace(shape, shape->captureState());
}

void GestureCommand::finish()
{
    for (const auto &entry : m_beforeStates)
        m_afterStates[entry.first] = entry.first->captureState();
    m_selectionAfter = m_canvas->selectedShapes();
}

void GestureCommand::redo()
{
    Command::redo();
    restore(m_afterStates);
    select(m_selectionAfter);
}

void GestureCommand::undo()
{
    restore(m_beforeStates);
    select(m_selectionBefore);
    Command::undo();
}

void GestureCommand::restore(const States &states)
{
    for (const auto &entry : states)
        entry.first->restoreState(entry.second);
}

void GestureCommand::select(const QList<ShapePtr> &selection)
{
    if (m_canvas->page() == m_page)
        m_canvas->selectedShapes() = selection;
    m_canvas->updateSelectionBounds();
    m_canvas->redraw();
}
