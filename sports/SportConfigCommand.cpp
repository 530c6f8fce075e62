/*
 * Makes a settings change of a sports field undoable by holding the state on both sides of it. The
 * constructor takes the state before, captureAfter() must run once the change is made, and only
 * then can redo() and undo() replay it. When players were replaced, a replay swaps the shapes on
 * the page, hands the field its team and frames, and applies the settings last.
 */
#include "sports/SportConfigCommand.h"

#include "document/ShapeHost.h"
#include "document/Page.h"
#include "sports/SportsField.h"

SportConfigCommand::SportConfigCommand(SportsField *field, bool playersReplaced, std::shared_ptr<Page> page)
    : m_page(std::move(page))
    , m_field(field)
    , m_playersReplaced(playersReplaced)
{
    if (field) {
        m_settingsBefore = field->gameSettings();
        m_shapesBefore = field->teamShapes();
        m_framesBefore = field->animationFrames();
    }
}

void SportConfigCommand::captureAfter()
{
    if (!m_field)
        return;
    m_settingsAfter = m_field->gameSettings();
    // A new sport counts as a replacement even if the constructor was told otherwise. With sport 8
    // before and 4 after, the flag becomes true and both teams are kept.
    if (m_settingsAfter.sport != m_settingsBefore.sport || m_playersReplaced) {
        m_playersReplaced = true;
        m_shapesAfter = m_field->teamShapes();
        m_framesAfter = m_field->animationFrames();
    } else {
        // The same players keep their frames; nothing needs swapping.
        m_shapesBefore.clear();
        m_framesBefore.clear();
    }
}

void SportConfigCommand::redo()
{
    // The field is held by a QPointer, so replaying after its deletion does nothing.
    if (!m_field)
        return;
    if (m_playersReplaced) {
        swapShapes(m_shapesBefore, m_shapesAfter);
        m_field->setTeamShapes(m_shapesAfter);
        m_field->setAnimationFrames(m_framesAfter);
    }
    m_field->applyGameSettings(m_settingsAfter);
    if (m_playersReplaced)
        SportsField::markRosters(m_page);
}

void SportConfigCommand::undo()
{
    if (!m_field)
        return;
    if (m_playersReplaced) {
        swapShapes(m_shapesAfter, m_shapesBefore);
        m_field->setTeamShapes(m_shapesBefore);
        m_field->setAnimationFrames(m_framesBefore);
    }
    m_field->applyGameSettings(m_settingsBefore);
    if (m_playersReplaced)
        SportsField::markRosters(m_page);
}

void SportConfigCommand::swapShapes(const QList<ShapePtr> &remove, const QList<ShapePtr> &add)
{
    // The shapes go off and on the command's own page, shown or not, so a
    // step replayed while another page is shown changes the right one.
    if (!m_page)
        return;
    // A hosted shape is detached through its host. One without a host is taken off the page
    // directly, and is told so while the page still holds it. A shape that is in neither place is
    // skipped.
    for (const ShapePtr &shape : remove) {
        if (ShapeHost *host = shape->host()) {
            host->detachShapeFromPage(shape, m_page);
        } else if (m_page->findShape(shape.get())) {
            shape->removedFromPage();
            m_page->removeShape(shape);
        }
    }
    for (const ShapePtr &shape : add) {
        // Shapes already on the page are left alone, so none is added twice.
        if (m_page->findShape(shape.get()))
            continue;
        m_page->addShape(shape);
        shape->addedToPage(shape);
    }
}
