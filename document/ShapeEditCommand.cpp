/*
 * Records a shape's content, geometry, saved JSON and place on the page on both sides of an edit,
 * then undoes or redoes by writing the recorded values back. The constructor takes the "before"
 * side, so it must run ahead of the edit; finish() takes the "after" side, and until it succeeds
 * undo and redo do nothing. record() keeps that order, and push() hands the step to the host's
 * history only if the saved form differs.
 */
#include "document/ShapeEditCommand.h"

#include "document/Page.h"
#include "document/Shape.h"
#include "document/ShapeHost.h"
#include "document/ShapeState.h"

ShapeEditCommand::ShapeEditCommand(ShapePtr shape, Capture capture, Restore restore)
    : m_editing(shape)
    , m_capture(std::move(capture))
    , m_restore(std::move(restore))
{
    if (!shape)
        return;
    m_before = m_capture();
    m_stateBefore = shape->captureState();
    m_savedBefore = savedForm(shape.get());
    if (ShapeHost *host = shape->host())
        m_page = host->page();
    // Needs m_page set first: without a page the place stays "not found", and redo then restores
    // geometry unconditionally.
    m_placeBefore = placeOf(shape);
}

ShapeEditCommand::Place ShapeEditCommand::placeOf(const ShapePtr &shape) const
{
    Place place;
    ShapePtr holder;
    if (!m_page || !shape || !m_page->locate(shape.get(), &holder))
        return place;
    place.found = true;
    place.holder = holder.get();
    place.slot = holder ? holder->innerPlace(shape.get()) : 0;
    return place;
}

ShapeEditCommand::~ShapeEditCommand() = default;

QJsonObject ShapeEditCommand::savedForm(Shape *shape)
{
    QJsonObject json;
    // Called without an archive, so each save() used here must cope with a null one.
    shape->save(json, nullptr);
    return json;
}

bool ShapeEditCommand::finish()
{
    m_shape = m_editing.lock();
    if (!m_shape)
        return false;
    m_after = m_capture();
    m_stateAfter = m_shape->captureState();
    m_placeAfter = placeOf(m_shape);
    return savedForm(m_shape.get()) != m_savedBefore;
}

void ShapeEditCommand::redo()
{
    apply(m_after, m_before, m_stateAfter, m_placeBefore);
}

void ShapeEditCommand::undo()
{
    apply(m_before, m_after, m_stateBefore, m_placeAfter);
}

void ShapeEditCommand::apply(const std::any &content, const std::any &other, const std::shared_ptr<ShapeState> &state,
                             const Place &expected)
{
    // Example: an edit ends with the shape in slot 2 and it is later dragged to slot 5; undo sees
    // 5 instead of 2, skips the geometry, yet still restores the content.
    if (!m_shape || !state)
        return;
    // The geometry first: what the content puts back may lay out by it. A
    // shape moved elsewhere without a step keeps the frame it has there.
    if (!expected.found || placeOf(m_shape) == expected)
        m_shape->restoreState(state);
    m_restore(content, other);
    m_shape->update(true);
    if (ShapeHost *host = m_shape->host()) {
        host->updateShape(m_shape);
        host->updateSelectionBounds();
        host->redraw();
    }
}

bool ShapeEditCommand::push(const std::shared_ptr<ShapeEditCommand> &command)
{
    if (!command || !command->finish())
        return false;
    ShapeHost *host = command->shape()->host();
    if (!host)
        return false;
    host->pushCommand(command);
    return true;
}

bool ShapeEditCommand::record(ShapePtr shape, Capture capture, Restore restore, const std::function<void()> &edit)
{
    if (!shape) {
        edit();
        return false;
    }
    // Moving the pointer in leaves only the command's weak reference here, so finish() returns
    // false if the edit drops the last owner.
    auto command = std::make_shared<ShapeEditCommand>(std::move(shape), std::move(capture), std::move(restore));
    edit();
    return push(command);
}

namespace {

// Compares a whole level before descending. The page's list is depth 0; lists at depth 17 are
// still compared but not entered.
ShapePtr findIn(const QList<ShapePtr> &shapes, const Shape *shape, int depth)
{
    for (const ShapePtr &candidate : shapes) {
        if (candidate.get() == shape)
            return candidate;
    }
    // Groups hold groups (and boards cards) only so deep.
    if (depth > 16)
        return nullptr;
    for (const ShapePtr &candidate : shapes) {
        if (ShapePtr found = findIn(candidate->innerShapes(), shape, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

ShapePtr ShapeEditCommand::sharedOf(const Shape *shape)
{
    ShapeHost *host = shape ? shape->host() : nullptr;
    const PagePtr page = host ? host->page() : nullptr;
    return page ? findIn(page->shapes(), shape, 0) : nullptr;
}
