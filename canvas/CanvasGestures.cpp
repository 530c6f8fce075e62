// Canvas: the gestures of select mode on the shapes of the page. The
// recognizer reports taps, double taps, holds, pans, swipes and pinches; this
// turns them into selection, moves, handle drags, pinches, the lasso, infinite
// clones, shakes that group and ungroup, the hold menus, page turns and the
// zoom of a split-screen view. Every gesture that changes shapes ends as one
// GestureCommand on the history.

#include "canvas/Canvas.h"

#include "app/Clock.h"
#include "canvas/CanvasSelection.h"
#include "canvas/GestureRecognizer.h"
#include "canvas/InteractionOverlay.h"
#include "canvas/PageRenderer.h"
#include "canvas/SelectionLasso.h"
#include "document/AddShapeCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/GestureCommand.h"
#include "document/HandleDrag.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "ui/Menu.h"

#include <QLineF>
#include <QPropertyAnimation>
#include <QQuickItem>

#include <cmath>

namespace {

// The maker is a function-local static, so one maker serves the whole process and is shared
// between Canvas objects. It is built on the first call, which lets code that runs during static
// initialisation elsewhere set it without depending on the order of files.
Canvas::ContextMenuMaker &contextMenuMaker()
{
    static Canvas::ContextMenuMaker maker;
    return maker;
}

} // namespace

// Passing an empty function turns these menus off, because each use in this file tests the maker
// before calling it.
void Canvas::setContextMenuMaker(ContextMenuMaker maker)
{
    contextMenuMaker() = std::move(maker);
}

QWidget *Canvas::createCanvasMenu()
{
    // A null shape is how the maker is asked for the menu of the canvas itself. The menu is
    // neither shown nor stored in m_openMenu here; placeHoldPopup does both for menus opened by a
    // hold.
    return contextMenuMaker() ? contextMenuMaker()(this, nullptr, QPoint()) : nullptr;
}

QWidget *Canvas::createShapeMenu(ShapePtr shape, QPoint pos)
{
    // A null shape is refused rather than passed on, since the maker would take it as a request
    // for the canvas menu.
    if (!shape || !contextMenuMaker())
        return nullptr;
    return contextMenuMaker()(this, std::move(shape), pos);
}

void Canvas::setCropRect(QRectF rect, double angle)
{
    m_cropRect = rect;
    m_cropAngle = angle;
    if (m_renderer->m_overlay)
        m_renderer->m_overlay->invalidate();
}

// --- Lasso selection -------------------------------------------------------------

// --- Infinite clones -----------------------------------------------------------------

ShapePtr Canvas::cloneInfiniteShape(ShapePtr shape)
{
    // The result is the shape the touch should go on with: the new clone, or the given shape
    // itself when nothing is cloned. A caller can therefore use the result without testing which
    // case applied.
    if (!shape || !shape->isInfiniteClone() || !m_page)
        return shape;
    // Another finger on the clone still being made joins it (a pinch)
    // instead of cloning the clone.
    if (shape == m_infiniteClone)
        return shape;
    ShapePtr clone = shape->clone(true);
    if (!clone)
        return shape;
    // The source is kept for two later steps: revertInfiniteClone hands the touch back to it, and
    // trackManipulation uses it to tell the source from the copy when the gesture ends.
    m_infiniteCloneSource = shape;
    setModified(true);
    m_infiniteClone = clone;
    addShape(clone);
    // Half opacity marks a clone that is not settled yet. trackManipulation sets it back to 1.0
    // when the gesture on it finishes.
    clone->setOpacity(0.5);
    return clone;
}

void Canvas::revertInfiniteClone(TouchState *state)
{
    // Local copies hold both shapes through the steps below, so resetting m_infiniteClone at the
    // end can't destroy the clone while it is in use.
    const ShapePtr clone = m_infiniteClone;
    const ShapePtr source = m_infiniteCloneSource;
    if (!clone)
        return;
    // The recognizer's touches go to the source before the clone is detached, so the rest of the
    // gesture doesn't act on a shape that has left the page.
    m_recognizer->replaceShape(clone, source);
    // The clone leaves no step behind: undoing its add would leave the add
    // to be redone (bringing back a copy nobody made), and an add that is
    // not the last command would stay in the history.
    detachShape(clone);
    if (m_document)
        m_document->removeAddShapeCommands(clone);
    // Callers read state->shape again after this call and carry on with the source.
    if (state)
        state->shape = source;
    m_infiniteClone.reset();
}

// --- Held shapes and recording -----------------------------------------------------

void Canvas::trackManipulation(TouchState *state, GestureState gestureState)
{
    const ShapePtr s = state ? state->shape : nullptr;
    if (!s)
        return;
    if (gestureState == GestureStarted) {
        // A shape already held is skipped, so a second finger adds no duplicate. If the shape is
        // selected, the rest of the selection counts as held with it, because a gesture on one
        // selected shape acts on all of them.
        if (!m_select->heldShapes().contains(s)) {
            m_select->heldShapes().append(s);
            if (isSelected(s.get())) {
                for (const ShapePtr &selected : m_select->shapes()) {
                    if (!m_select->heldShapes().contains(selected))
                        m_select->heldShapes().append(selected);
                }
            }
        }
    } else if (gestureState == GestureFinished) {
        if (m_select->heldShapes().contains(s)) {
            m_select->heldShapes().removeAll(s);
            if (isSelected(s.get())) {
                for (const ShapePtr &selected : m_select->shapes())
                    m_select->heldShapes().removeAll(selected);
            }
        }
        // The gesture settles the clone. The copy loses its infinite flag, so the next drag moves
        // it instead of cloning it again, while the source keeps the flag and can be cloned again.
        // m_cloneJustMade then tells panGesture or pinchGesture not to push its own command.
        if (s->isInfiniteClone()) {
            s->setOpacity(1.0);
            if (s != m_infiniteCloneSource)
                s->setInfiniteClone(false);
            m_infiniteClone.reset();
            m_cloneJustMade = true;
        }
    }
}

void Canvas::forEachAffected(const ShapePtr &shape, const std::function<void(const ShapePtr &)> &function)
{
    if (!shape)
        return;
    if (isSelected(shape.get())) {
        // The loop runs over a copy of the list, so the callback may change the selection without
        // upsetting the iteration.
        const QList<ShapePtr> selection = m_select->shapes();
        for (const ShapePtr &selected : selection)
            function(selected);
    } else {
        function(shape);
    }
}

void Canvas::recordGestureShape(const ShapePtr &shape)
{
    if (!shape)
        return;
    // The command is created with the first recorded shape, so a gesture that touches no shape
    // leaves nothing to push. Callers here record a shape before they change it, and the
    // contains() test keeps one entry per shape however many steps the gesture has.
    if (!m_gestureCommand)
        m_gestureCommand = std::make_shared<GestureCommand>(this);
    if (!m_gestureCommand->contains(shape))
        m_gestureCommand->addShape(shape);
}

// --- Tap and double tap ---------------------------------------------------------------

void Canvas::tapGesture(TouchState *state, GestureState)
{
    if (!state)
        return;
    ShapePtr s = state->shape;
    const QPointF p = state->pos;
    // A tap drops a lasso in progress without calling finish() on it, so it selects nothing.
    m_selectionLasso.reset();
    // While an activity runs, a tap activates the shape and leaves the selection alone. A play
    // button acts this way at other times too.
    if (s && (isActivityRunning() || s->typeName() == QLatin1String("playButton"))) {
        s->activate(p);
        return;
    }
    // A sync source is offered the tap even when it isn't selected. If it declines by returning
    // false, the tap falls through to the ordinary rules below.
    if (s && s->isSyncSource() && s->tap(p, s)) {
        updateRect(s->outerRect().toAlignedRect());
        return;
    }
    if (s && s->isPinned() && s->pinnedTap(p, s))
        return;
    // Empty canvas and a pinned shape that declined the tap both clear the selection. Below this
    // point s is set and not pinned.
    if (!s || s->isPinned()) {
        deselectAll();
        return;
    }
    // A tap on an unsettled clone means no copy was wanted, so the clone is removed and the tap
    // goes to its source.
    if (s == m_infiniteClone) {
        revertInfiniteClone(state);
        s = state->shape;
        if (!s)
            return;
    }
    // Only a selected shape or the focused container gets the tap itself. For other shapes the
    // first tap selects, and a later one reaches the content.
    if (isSelected(s.get()) || s == focusedContainer()) {
        if (s->tap(p, s)) {
            updateRect(s->outerRect().toAlignedRect());
            return;
        }
    }
    if (isSelected(s.get())) {
        // m_pannedShape is a shape that the start of a pan selected or took out of its container.
        // A tap on it before that pan finishes keeps the selection, which would otherwise be
        // undone at once.
        if (s != m_pannedShape)
            deselectAll();
        m_pannedShape.reset();
    } else {
        selectShape(s, true);
    }
    redraw();
}

void Canvas::doubleTapGesture(TouchState *state, GestureState)
{
    const qint64 now = Clock::nowMs();
    if (state && now - m_lastDoubleTapTime > doubleTapGuardMs && state->shape)
        state->shape->doubleTapped(state->pos);
    // The time is stored even when the double tap was ignored. In a run of double taps, each
    // closer to the one before than the guard, only the first gets through.
    m_lastDoubleTapTime = now;
}

// --- Hold ---------------------------------------------------------------------------------

void Canvas::holdStart(QPointF position)
{
    if (m_desktopMode || !m_renderer->m_holdProgressItem)
        return;
    QQuickItem *item = m_renderer->m_holdProgressItem;
    // The indicator is centred on the finger: an item 40 wide for a touch at x 100 is placed at x
    // 80.
    item->setX(position.x() - item->width() / 2);
    item->setY(position.y() - item->height() / 2);
    item->setVisible(true);
    // The animation is a child of the item and also deletes itself when it stops, so nothing has
    // to keep a pointer to it. The item is the context of the connection too, so the lambda can't
    // run after the item is gone.
    auto *animation = new QPropertyAnimation(item, "value", item);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(holdProgressMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    connect(animation, &QPropertyAnimation::finished, item, [item] { item->setVisible(false); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Canvas::holdCancel()
{
    if (m_desktopMode || !m_renderer->m_holdProgressItem)
        return;
    m_renderer->m_holdProgressItem->setVisible(false);
}

void Canvas::closeOpenMenu()
{
    if (QWidget *menu = m_openMenu) {
        // The pointer is cleared before close(), so the handler connected in placeHoldPopup finds
        // no match and does nothing. deleteLater() keeps the widget alive until control returns to
        // the event loop, in case this runs inside one of its own events.
        m_openMenu = nullptr;
        menu->close();
        menu->deleteLater();
    }
}

void Canvas::placeHoldPopup(QWidget *popup, QPoint point, bool isMenu)
{
    if (!popup)
        return;
    // Only menus are remembered in m_openMenu, so closeOpenMenu leaves a shape's hold widget
    // alone.
    if (isMenu) {
        m_openMenu = popup;
        if (auto *menu = qobject_cast<Menu *>(popup)) {
            connect(menu, &Menu::closed, this, [this, menu] {
                // The comparison stops a menu that closes late from clearing the pointer to a
                // newer one.
                if (m_openMenu == menu)
                    m_openMenu = nullptr;
            });
        }
    }
    // Moved to fit inside the canvas: a menu fixes x first, a hold widget y.
    auto fitX = [&] {
        // On a canvas 800 wide, a popup 200 wide asked for at x 700 is moved to x 600. Only the
        // right and bottom edges are tested, so a popup larger than the canvas gets a negative
        // position.
        if (point.x() + popup->width() > width())
            point.setX(width() - popup->width());
    };
    auto fitY = [&] {
        if (point.y() + popup->height() > height())
            point.setY(height() - popup->height());
    };
    if (isMenu) {
        fitX();
        fitY();
    } else {
        fitY();
        fitX();
    }
    QWidget *parent = popup->parentWidget();
    // The point is in canvas coordinates, but move() expects those of the popup's parent. mapTo()
    // is valid only for an ancestor of this widget, hence the isAncestorOf() test before it.
    const QPoint placed = parent && parent != this && parent->isAncestorOf(this) ? mapTo(parent, point) : point;
    popup->move(placed);
    popup->show();
    popup->raise();
}

void Canvas::holdGesture(TouchState *state, GestureState)
{
    if (m_desktopMode || !state)
        return;
    if (m_renderer->m_holdProgressItem)
        m_renderer->m_holdProgressItem->setVisible(false);
    closeOpenMenu();
    const QPoint point = state->pos.toPoint();
    m_holdPosition = mapToGlobal(point);
    ShapePtr s = state->shape;
    QWidget *menu = nullptr;
    if (s) {
        if (s == m_infiniteClone) {
            revertInfiniteClone(state);
            s = state->shape;
        }
    }
    if (s) {
        // A pinned shape isn't selected by a hold, but it can still offer its widget or menu
        // below.
        if (!s->isPinned()) {
            if (!isSelected(s.get()))
                selectShape(s, true);
            redraw();
        }
        // The choices go from the specific to the general: the shape's hold widget, then its own
        // menu, then the menu from the shared maker. The first one that exists is used.
        if (QWidget *widget = s->holdWidget()) {
            placeHoldPopup(widget, point, false);
            return;
        }
        QWidget *menuParent = m_mainWindow ? m_mainWindow : this;
        menu = s->holdMenu(state->pos, menuParent);
        if (!menu && contextMenuMaker())
            menu = contextMenuMaker()(this, s, point);
    } else if (contextMenuMaker()) {
        menu = contextMenuMaker()(this, nullptr, point);
    }
    if (menu)
        placeHoldPopup(menu, point, true);
}

// --- Pan ---------------------------------------------------------------------------------

void Canvas::resetShakeDetection()
{
    m_panStartTime = Clock::nowMs();
    m_panMaxDistance = 0;
    m_swipeDone = false;
}

bool Canvas::detectShake(TouchState *state)
{
    // Dragging a handle back and forth is a normal adjustment, so it doesn't count as a shake.
    if (m_activeHandle || !state)
        return false;
    // This keeps the farthest the finger has been from its start, not where it is now. A finger
    // that went far away and came back therefore fails the displacement test below.
    m_panMaxDistance = qMax(m_panMaxDistance, QLineF(state->startPos, state->pos).length());
    if (m_swipeDone)
        return false;
    if (state->distance > shakeTravel && m_panMaxDistance < shakeDisplacement
        && Clock::nowMs() - m_panStartTime < shakeTimeMs) {
        // The flag allows one shake per pan; resetShakeDetection clears it when the next pan
        // starts. Without it, the following steps could ungroup what was just grouped.
        m_swipeDone = true;
        return true;
    }
    return false;
}

void Canvas::panGesture(TouchState *state, GestureState gestureState)
{
    if (!state)
        return;
    // One overlay refresh for the whole step.
    const InteractionOverlay::RefreshBatch batch(m_renderer->m_overlay.get());
    // A locked shape counts as no shape here, so a pan that starts on one can draw a lasso.
    // state->shape still holds it, for trackManipulation and for taking children below.
    ShapePtr s = state->shape && !state->shape->isLocked() ? state->shape : nullptr;
    const QPointF delta = state->pos - state->lastPos;
    const QPointF travel = state->pos - state->startPos;
    // The count is read before trackManipulation adds this touch's own shape. Read afterwards, it
    // would not be 0 for a pan that starts on a shape, and the first-finger tests below would
    // fail.
    const int heldBefore = m_select->heldShapes().size();
    trackManipulation(state, gestureState);
    // The area is marked for repaint before anything moves, so the old position is redrawn as
    // well; the calls at the end of the method deal with the new one.
    updateRect(activeArea());

    if (gestureState == GestureStarted) {
        m_activeHandle.reset();
        resetShakeDetection();
        if (isActivityRunning()) {
            if (s) {
                if (std::shared_ptr<Tool> tool = s->interactionTool(m_pressPosition, s))
                    m_panTool = tool;
            }
        } else if (!m_selectionLasso) {
            ShapePtr target = s;
            // Some locked containers still give up their children. The container itself stays put,
            // since s remains null unless a child is taken.
            if (!s && state->shape && state->shape->takesChildrenWhenLocked())
                target = state->shape;
            const ShapePtr child = target ? target->takeChildAt(m_pressPosition, target) : nullptr;
            std::shared_ptr<Tool> tool;
            if (child) {
                selectShape(child, true);
                m_pannedShape = child;
                // The touch changes hands completely: the recognizer, the state, the held list and
                // s must all name the child, or later steps would move the container it came from.
                m_recognizer->replaceShape(target, child);
                state->shape = child;
                if (!m_select->heldShapes().contains(child))
                    m_select->heldShapes().append(child);
                m_select->heldShapes().removeAll(target);
                s = child;
                redraw();
            } else if (s && (tool = s->interactionTool(m_pressPosition, s))) {
                m_panTool = tool;
            } else if (m_select->shapes().size() == 1 && m_select->shapes().first() == s) {
                // Handles are tried only when this shape is the whole selection. If no handle lies
                // under the press, m_activeHandle stays empty and the updates move the shape
                // instead.
                m_activeHandle.reset(s->handleAt(m_pressPosition));
            } else if (s && !isSelected(s.get()) && heldBefore == 0) {
                // When another finger already holds a shape, the selection is left as it is.
                selectShape(s, true);
                m_pannedShape = s;
                redraw();
            } else if (!s && heldBefore == 0
                       && (m_select->shapes().isEmpty() || !m_select->bounds().contains(m_pressPosition))) {
                // A lasso needs an empty start point outside the selection's bounds, and no shape
                // already held.
                auto lasso = std::make_shared<SelectionLasso>(this);
                lasso->addPoint(m_pressPosition, 0);
                m_selectionLasso = lasso;
            }
        }
        setCursor(Qt::SizeAllCursor);
    } else if (gestureState == GestureUpdated) {
        // (set at the start; setting it again reaches the window system at
        // every step)
        if (cursor().shape() != Qt::SizeAllCursor)
            setCursor(Qt::SizeAllCursor);
        // The travel is added to the press position, so a tool or handle begins exactly where it
        // was hit. With a press at x 100, a startPos of x 104 and the finger now at x 124, the
        // travel is 20 and q.x is 120.
        const QPointF q = m_pressPosition + travel;
        if (m_selectionLasso) {
            m_selectionLasso->addPoint(q, 0);
            redraw();
        } else if (m_panTool) {
            m_panTool->addPoint(q, 0);
            redraw();
        } else if (s) {
            if (m_activeHandle) {
                recordGestureShape(s);
                // The locks are copied at each step, so switching one during the drag takes effect
                // from the next step.
                m_activeHandle->rotationLocked = isRotationLocked();
                m_activeHandle->scaleLocked = isScaleLocked();
                s->dragHandle(m_activeHandle.get(), q);
            } else {
                forEachAffected(s, [this, delta](const ShapePtr &shape) {
                    // A full-screen shape is neither moved nor recorded, even as part of a larger
                    // selection.
                    if (shape->isFullScreen())
                        return;
                    recordGestureShape(shape);
                    shape->moveBy(delta.x(), delta.y());
                });
                // The shapes that might take it are found once per pan, so
                // a move does not walk the whole page.
                if (m_panDropShape != s) {
                    m_panDropShape = s;
                    m_panDropCandidates = dropCandidatesFor(s);
                }
                dragOverAmong(s, m_panDropCandidates);
            }
            if (detectShake(state)) {
                // A shake ungroups a single selected container and groups a selection of two or
                // more. A single shape of another kind is left alone.
                const bool oneGroup = m_select->shapes().size() == 1
                                      && std::dynamic_pointer_cast<Container>(m_select->shapes().first()) != nullptr;
                if (oneGroup)
                    ungroupSelection();
                else if (m_select->shapes().size() > 1)
                    groupSelection();
                // Grouping and ungrouping hand the touch to what they made.
                s.reset();
            }
        }
    } else if (gestureState == GestureFinished) {
        if (m_selectionLasso) {
            m_selectionLasso->finish(nullptr);
            m_selectionLasso.reset();
            if (m_renderer->m_overlay)
                m_renderer->m_overlay->invalidate();
        }
        if (m_panTool) {
            // The local pointer keeps the tool alive through finish(), which is also given the
            // tool as a shared pointer.
            const std::shared_ptr<Tool> tool = m_panTool;
            tool->finish(tool);
            m_panTool.reset();
            if (m_renderer->m_overlay)
                m_renderer->m_overlay->invalidate();
        }
        m_pannedShape.reset();
        setCursor(Qt::ArrowCursor);
        bool dropped = false;
        if (s) {
            if (m_activeHandle)
                s->invalidateTexture();
            else
                forEachAffected(s, [](const ShapePtr &shape) { shape->moved(); });
            // The candidates may be missing or belong to another shape, for instance when the pan
            // ends without an update step, so they are looked up again before the drop.
            if (m_panDropShape != s)
                m_panDropCandidates = dropCandidatesFor(s);
            dropped = dropShapeAmong(s, m_panDropCandidates);
        }
        m_panDropShape.reset();
        m_panDropCandidates.clear();
        if (m_gestureCommand) {
            // The command is finished whatever happened; a drop or a settled clone only keeps it
            // off the history.
            m_gestureCommand->finish();
            if (m_document && !dropped && !m_cloneJustMade)
                m_document->push(m_gestureCommand);
        }
        // Only the gesture that settled a clone keeps its own command back.
        m_cloneJustMade = false;
        m_gestureCommand.reset();
    } else {
        setCursor(Qt::ArrowCursor);
    }

    updateSelectionBounds();
    if (s)
        updateShape(s);
}

void Canvas::swipeGesture(TouchState *state, GestureState)
{
    if (!state)
        return;
    // Only the horizontal travel from start to end counts, and it must exceed the threshold; a
    // travel equal to it emits nothing.
    const double dx = state->pos.x() - state->startPos.x();
    if (dx > swipeDistance)
        emit swipeRight();
    else if (dx < -swipeDistance)
        emit swipeLeft();
}

// --- Pinch --------------------------------------------------------------------------------

void Canvas::pinchGesture(QVector<TouchState *> shapeTouches, GestureState gestureState, double scaleDelta,
                          double angleDelta)
{
    if (shapeTouches.size() < 2)
        return;
    TouchState *t0 = shapeTouches.at(0);
    TouchState *t1 = shapeTouches.at(1);
    const QPointF centre = (t0->pos + t1->pos) / 2;
    const QPointF lastCentre = (t0->lastPos + t1->lastPos) / 2;
    const QPointF startCentre = (t0->startPos + t1->startPos) / 2;
    // The shapes follow the midpoint of the two fingers. Fingers going from x 100 and 200 to x 110
    // and 220 move the centre from 150 to 165, a delta of 15.
    const QPointF delta = centre - lastCentre;
    const QPointF travel = centre - startCentre;

    // Three or more fingers on the shape control the page bar by horizontal travel. This returns
    // before any shape is recorded or changed.
    if (t0->shapeTouchCount > 2) {
        if (travel.x() < -pageBarDistance)
            emit requestClosePageBar();
        else if (travel.x() > pageBarDistance)
            emit requestPageBar();
        return;
    }
    const ShapePtr s = t0->shape && !t0->shape->isLocked() ? t0->shape : nullptr;
    if (s) {
        const InteractionOverlay::RefreshBatch batch(m_renderer->m_overlay.get());
        trackManipulation(t0, gestureState);
        // The selection comes first, because the targets below are the whole selection when s is
        // part of it.
        if (gestureState == GestureStarted && !isSelected(s.get()))
            selectShape(s, true);
        updateRect(activeArea());
        const QList<ShapePtr> targets = isSelected(s.get()) ? m_select->shapes() : QList<ShapePtr>{s};
        for (const ShapePtr &shape : targets) {
            if (!shape || shape->isFullScreen())
                continue;
            recordGestureShape(shape);
            applyPinch(shape, gestureState, centre, delta, scaleDelta, angleDelta);
        }
        if (gestureState == GestureFinished) {
            if (m_gestureCommand) {
                m_gestureCommand->finish();
                // A pinch that settled a new clone leaves it to its add.
                if (m_document && !m_cloneJustMade)
                    m_document->push(m_gestureCommand);
                m_gestureCommand.reset();
            }
            m_cloneJustMade = false;
        }
        updateSelectionBounds();
        updateShape(s);
        return;
    }
    // With no shape under the pinch, or a locked one, the fingers zoom the view, but only in split
    // screen.
    if (isSplitScreen())
        pinchView();
}

void Canvas::applyPinch(const ShapePtr &shape, GestureState gestureState, QPointF centre, QPointF delta,
                        double scale, double angle)
{
    if (!shape)
        return;
    // The move comes first, so what lay under the old centre is under the new one. Rotation and
    // scaling then turn about that new centre, which keeps the shape under the fingers.
    if (!delta.isNull())
        shape->moveBy(delta.x(), delta.y());
    // A fixed rotation wins over everything else. Otherwise a shape marked as unlocked may turn
    // even while the canvas locks rotation; scaling below follows the same pattern.
    if (angle != 0 && !shape->isRotationFixed() && (shape->isRotationUnlocked() || !isRotationLocked()))
        shape->rotateBy(angle, centre.x(), centre.y());
    // boundScale may adjust the requested factor, and a result of 0 means no scaling at this step.
    const double f = shape->boundScale(scale);
    if (f != 0 && !shape->isScaleFixed() && (shape->isScaleUnlocked() || !isScaleLocked()))
        shape->scaleBy(f, centre.x(), centre.y());
    if (gestureState == GestureFinished)
        shape->invalidateTexture();
}

void Canvas::pinchView()
{
    if (m_contacts.size() < 2)
        return;
    const PointerEvent::ContactPointCopy &c0 = m_contacts.at(0);
    const PointerEvent::ContactPointCopy &c1 = m_contacts.at(1);
    const double lastDistance = QLineF(c0.lastPos(), c1.lastPos()).length();
    const double distance = QLineF(c0.pos(), c1.pos()).length();
    // Fingers that (nearly) met give no ratio: skip the step.
    if (!(lastDistance >= 1.0))
        return;
    // Fingers going from 100 to 120 apart give 1.2, so a view scale of 1.5 becomes 1.8. The scale
    // has a lower limit of m_minViewScale and no upper one here.
    const double ratio = distance / lastDistance;
    if (!std::isfinite(ratio))
        return;
    const std::array<QPointF, 4> step{c0.pos(), c1.pos(), c0.lastPos(), c1.lastPos()};
    // The ratio multiplies the current scale, so handling the same finger positions twice would
    // zoom twice. A step equal to the last one applied is skipped.
    if (step == m_viewPinchStep)
        return;
    m_viewPinchStep = step;
    const QPoint d = ((c0.pos() + c1.pos()) / 2 - (c0.lastPos() + c1.lastPos()) / 2).toPoint();
    // The offset runs against the fingers: when their centre moves 10 to the right, the x offset
    // drops by 10.
    setViewOffset(m_viewOffset - d);
    setViewScale(qMax(m_minViewScale, ratio * m_viewScale));
}

void Canvas::allTouchesEnded()
{
    // This clears shapes left over from gestures that ended without a finished state. Otherwise
    // the next pan would see a non-zero held count and neither select a shape nor start a lasso.
    m_select->heldShapes().clear();
}
