/*
 * Records a property's value at construction and again in finish(), then sets one or the other
 * through apply() on undo and redo. setPage(), when used, has to come before the change, because
 * it takes the shape list that finish() compares with the later one.
 */
#include "document/PropertyCommand.h"

#include "document/ShapeHost.h"
#include "document/Page.h"
#include "document/Shape.h"

// The old value is read through the members, as the parameters are moved from by then; m_shape and
// m_propertyName must stay declared before m_oldValue.
PropertyCommand::PropertyCommand(ShapePtr shape, QString propertyName, QString undoText, QString redoText)
    : m_shape(std::move(shape))
    , m_propertyName(std::move(propertyName))
    , m_oldValue(m_shape->propertyValue(m_propertyName))
    , m_undoText(std::move(undoText))
    , m_redoText(std::move(redoText))
{
}

void PropertyCommand::setPage(PagePtr page, ShapeHost *canvas)
{
    m_page = std::move(page);
    m_canvas = canvas;
    m_restoresOrder = true;
    m_orderBefore = m_page->shapes();
    if (m_canvas)
        m_selectionBefore = m_canvas->selectedShapes();
}

void PropertyCommand::finish()
{
    m_newValue = m_shape->propertyValue(m_propertyName);
    if (m_restoresOrder) {
        m_order = ShapeListChange(m_orderBefore, m_page->shapes());
        m_orderBefore.clear();
        if (m_canvas)
            m_selectionAfter = m_canvas->selectedShapes();
    }
    // Without a canvas from setPage(), the shape's host at this moment serves.
    if (!m_canvas)
        m_canvas = m_shape->host();
}

void PropertyCommand::redo()
{
    apply(m_newValue, true, m_selectionAfter, m_redoText);
}

void PropertyCommand::undo()
{
    apply(m_oldValue, false, m_selectionBefore, m_undoText);
}

void PropertyCommand::apply(const QVariant &value, bool forward, const QList<ShapePtr> &selection,
                            const QString &text)
{
    m_shape->setPropertyValue(m_propertyName, value);
    if (m_restoresOrder) {
        m_page->applyChange(m_order, forward, ShapeListChange::Scope::Order, false);
        // When the canvas shows another page by now, its selection is left alone.
        if (m_canvas && m_canvas->page() == m_page) {
            // Only shapes on the page are selected.
            m_canvas->selectedShapes() = m_page->held(selection);
            m_canvas->updateSelectionBounds();
            m_canvas->redraw();
        }
    }
    if (m_canvas && !text.isEmpty())
        m_canvas->showNotice(text);
    if (m_canvas)
        m_canvas->updateShape(m_shape);
}
