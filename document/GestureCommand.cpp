#include "document/GestureCommand.h"

#include "document/ShapeHost.h"
#include "document/Shape.h"
#include "document/ShapeState.h"
#include "document/Container.h"
#include "document/Page.h"

#include <algorithm>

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
        if (m_page && m_page->holds(shape.get()))
            m_onPageBefore.insert(shape.get());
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
    m_orderBefore = order;
    m_restoresOrder = m_page != nullptr;
}

void GestureCommand::addHolder(ShapePtr holder, HolderCapture capture, HolderRestore restore, HolderSame same)
{
    if (!holder || !capture || !restore || !same || !m_page)
        return;
    for (const Holder &known : m_holders) {
        if (known.shape == holder)
            return;
    }
    // The page's list from here on, when the gesture did not say where it began.
    if (!m_restoresOrder)
        setOrderBefore(m_page->shapes());
    Holder entry{std::move(holder), std::move(capture), std::move(restore), std::move(same), {}, {}};
    entry.before = entry.capture();
    m_holders.push_back(std::move(entry));
}

bool GestureCommand::changedNothing() const
{
    if (m_holders.empty())
        return false;
    for (const Holder &holder : m_holders) {
        if (!holder.same(holder.before, holder.after))
            return false;
    }
    return !m_restoresOrder && m_onPageAfter.isEmpty();
}

void GestureCommand::finish()
{
    // A few shapes are looked for on the page (from its top, where a shape
    // picked up lies); many at once through one set of the page.
    QSet<const Shape *> onPage;
    const bool many = m_beforeStates.size() > 8;
    if (m_page && many) {
        onPage.reserve(m_page->shapes().size());
        for (const ShapePtr &shape : m_page->shapes())
            onPage.insert(shape.get());
    }
    for (const auto &entry : m_beforeStates) {
        m_afterStates[entry.first] = entry.first->captureState();
        const Shape *shape = entry.first.get();
        if (m_page && (many ? onPage.contains(shape) : m_page->holds(shape)))
            m_onPageAfter.insert(shape);
    }
    m_selectionAfter = m_canvas->selectedShapes();
    for (Holder &holder : m_holders)
        holder.after = holder.capture();
    if (m_restoresOrder) {
        // A gesture that left the order as it was keeps none: the steps
        // around it give it back.
        m_order = ShapeListChange(m_orderBefore, m_page->shapes());
        m_orderBefore.clear();
        m_restoresOrder = !m_order.isEmpty();
    }
}

void GestureCommand::redo()
{
    Command::redo();
    if (!m_holders.empty()) {
        applyWithHolders(true);
        select(m_selectionAfter);
        return;
    }
    if (m_containerMove > 0 && m_container) {
        restore(m_afterStates, m_onPageBefore);
        moveIntoContainer(m_onPageBefore);
        restoreContainerFrame(m_afterStates);
    } else if (m_containerMove < 0 && m_container) {
        m_canvas->moveOutOfContainer(m_container, m_page);
        restore(m_afterStates, m_onPageBefore);
    } else {
        restore(m_afterStates, m_onPageBefore);
    }
    if (m_restoresOrder)
        m_page->applyChange(m_order, true, ShapeListChange::Scope::Order, false);
    select(m_selectionAfter);
}

void GestureCommand::undo()
{
    if (!m_holders.empty()) {
        applyWithHolders(false);
        select(m_selectionBefore);
        Command::undo();
        return;
    }
    if (m_containerMove > 0 && m_container) {
        m_canvas->moveOutOfContainer(m_container, m_page);
        restore(m_beforeStates, m_onPageAfter);
    } else if (m_containerMove < 0 && m_container) {
        restore(m_beforeStates, m_onPageAfter);
        moveIntoContainer(m_onPageAfter);
        restoreContainerFrame(m_beforeStates);
    } else {
        restore(m_beforeStates, m_onPageAfter);
    }
    if (m_restoresOrder)
        m_page->applyChange(m_order, false, ShapeListChange::Scope::Order, false);
    select(m_selectionBefore);
    Command::undo();
}

void GestureCommand::applyWithHolders(bool forward)
{
    // Shapes leave before they join: first the page lets go of those that
    // go into a holder (one that would join it stays out while a holder
    // still has it), then the holders take and give, then the page takes
    // those the holders gave.
    if (m_restoresOrder)
        m_page->applyChange(m_order, forward, ShapeListChange::Scope::Content, true);
    if (forward) {
        for (const Holder &holder : m_holders)
            holder.restore(holder.after, holder.before);
    } else {
        for (auto it = m_holders.crbegin(); it != m_holders.crend(); ++it)
            it->restore(it->before, it->after);
    }
    if (m_restoresOrder)
        m_page->applyChange(m_order, forward, ShapeListChange::Scope::Content, true);
    // Geometry only for what lies on the page now: a holder lays out what
    // it holds itself.
    for (const auto &entry : forward ? m_afterStates : m_beforeStates) {
        if (m_page->holds(entry.first.get()))
            entry.first->restoreState(entry.second);
    }
}

bool GestureCommand::wentAway(const ShapePtr &shape, const QSet<const Shape *> &onPage) const
{
    return m_page && onPage.contains(shape.get()) && !m_page->holds(shape.get());
}

void GestureCommand::restore(const States &states, const QSet<const Shape *> &onPage)
{
    // Called while the moved shapes lie on the page. Shapes that the same
    // gesture touched elsewhere (another finger) are restored with them.
    for (const auto &entry : states) {
        if (!wentAway(entry.first, onPage))
            entry.first->restoreState(entry.second);
    }
}

void GestureCommand::moveIntoContainer(const QSet<const Shape *> &onPage)
{
    QList<ShapePtr> shapes;
    for (const ShapePtr &shape : qAsConst(m_movedShapes)) {
        if (!wentAway(shape, onPage))
            shapes.append(shape);
    }
    // A container made for shapes that have all gone elsewhere is not made
    // again empty.
    const bool any = std::any_of(shapes.cbegin(), shapes.cend(),
                                 [this](const ShapePtr &shape) { return shape != m_container; });
    if (any || m_containerKept)
        m_canvas->moveIntoContainer(shapes, m_container, m_page, m_containerKept);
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

void GestureCommand::select(const QList<ShapePtr> &selection)
{
    // Only shapes on the page are selected.
    if (m_canvas->page() == m_page)
        m_canvas->selectedShapes() = m_page ? m_page->held(selection) : selection;
    m_canvas->updateSelectionBounds();
    m_canvas->redraw();
}
