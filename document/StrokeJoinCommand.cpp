#include "document/StrokeJoinCommand.h"

#include "document/Page.h"
#include "document/ShapeHost.h"
#include "document/ShapeState.h"

#include <QSet>

StrokeJoinCommand::StrokeJoinCommand(PagePtr page, std::shared_ptr<Container> group, ShapePtr stroke)
    : m_page(std::move(page))
    , m_group(std::move(group))
    , m_stroke(std::move(stroke))
    , m_groupExisted(m_page->holds(m_group.get()))
    , m_shapesBefore(m_page->shapes())
{
    // The page before the stroke was drawn.
    m_shapesBefore.removeAll(m_stroke);
    if (m_groupExisted)
        m_before = captureFrame();
}

StrokeJoinCommand::~StrokeJoinCommand() = default;

StrokeJoinCommand::GroupFrame StrokeJoinCommand::captureFrame() const
{
    return {m_group->captureState(), m_group->timeStamp(), m_group->minimumWidth(), m_group->minimumHeight()};
}

void StrokeJoinCommand::finish()
{
    m_change = ShapeListChange(m_shapesBefore, m_page->shapes());
    m_shapesBefore.clear();
    if (m_groupExisted)
        m_after = captureFrame();
}

void StrokeJoinCommand::redo()
{
    apply(true);
}

void StrokeJoinCommand::undo()
{
    apply(false);
}

void StrokeJoinCommand::apply(bool forward)
{
    ShapeHost *host = m_group->host();
    const bool shown = host && host->page() == m_page;
    if (m_groupExisted) {
        // The group takes the stroke in again (on top of its strokes, as
        // the join put it), or gives it back; then its frame, which the join
        // fitted to the strokes, is the one recorded at that end.
        if (!forward)
            m_group->removeChild(m_stroke);
        else if (!m_group->children().contains(m_stroke))
            m_group->addChild(m_stroke, shown);
        const GroupFrame &frame = forward ? m_after : m_before;
        m_group->restoreState(frame.geometry);
        m_group->setTimeStamp(frame.timeStamp);
        m_group->setMinimumSize(frame.minimumWidth, frame.minimumHeight);
    }
    if (!m_change.isEmpty()) {
        // A new group comes and goes with its two strokes; the earlier
        // stroke keeps its item as it goes into the group (which shows it)
        // and shows through it again in its place on the page.
        const QList<ShapePtr> previous = m_page->shapes();
        m_page->applyChange(m_change, forward, ShapeListChange::Scope::Content, false);
        QSet<const Shape *> now;
        for (const ShapePtr &shape : m_page->shapes())
            now.insert(shape.get());
        QSet<const Shape *> before;
        for (const ShapePtr &shape : previous) {
            before.insert(shape.get());
            if (shape == m_group && !now.contains(shape.get()))
                shape->detachQuickItem();
        }
        if (shown) {
            for (const ShapePtr &shape : m_page->shapes()) {
                if (!before.contains(shape.get()))
                    shape->attachQuickItem();
            }
        }
    }
    if (shown) {
        host->selectedShapes() = m_page->held(host->selectedShapes());
        host->updateSelectionBounds();
        host->redraw();
    }
}
