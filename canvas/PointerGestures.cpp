// The pointer router: the gestures of select mode on the shapes of the page. The
// recognizer reports taps, double taps, holds, pans, swipes and pinches; this
// turns them into selection, moves, handle drags, pinches, the lasso, infinite
// clones, shakes that group and ungroup, the hold menus, page turns and the
// zoom of a split-screen view. Every gesture that changes shapes ends as one
// GestureCommand on the history.

#include "canvas/PointerRouter.h"

#include "app/Clock.h"
#include "canvas/Canvas.h"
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
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QQuickItem>

#include <cmath>

namespace {
// Debug messages off unless asked for (QT_LOGGING_RULES
// "kelpalumo.canvas.gestures.debug=true"): a check driving the program can
// tell a hold that fired from one that did not, also where it shows nothing.
Q_LOGGING_CATEGORY(lcGestures, "kelpalumo.canvas.gestures", QtInfoMsg)
} // namespace

void PointerRouter::setCropRect(QRectF rect, double angle)
{
    m_cropRect = rect;
    m_cropAngle = angle;
    if (m_canvas.renderer().m_overlay)
        m_canvas.renderer().m_overlay->invalidate();
}

// --- Lasso selection -------------------------------------------------------------

// --- Infinite clones -----------------------------------------------------------------

ShapePtr PointerRouter::cloneInfiniteShape(ShapePtr shape)
{
    if (!shape || !shape->isInfiniteClone() || !m_canvas.m_page)
        return shape;
    // Another finger on the clone still being made joins it (a pinch)
    // instead of cloning the clone.
    if (shape == m_infiniteClone)
        return shape;
    ShapePtr clone = shape->clone(true);
    if (!clone)
        return shape;
    m_canvas.m_infiniteCloneSource = shape;
    m_canvas.setModified(true);
    m_infiniteClone = clone;
    m_canvas.addShape(clone);
    clone->setOpacity(0.5);
    return clone;
}

void PointerRouter::revertInfiniteClone(TouchState *state)
{
    const ShapePtr clone = m_infiniteClone;
    const ShapePtr source = m_canvas.m_infiniteCloneSource;
    if (!clone)
        return;
    m_recognizer->replaceShape(clone, source);
    // The clone leaves no step behind: undoing its add would leave the add
    // to be redone (bringing back a copy nobody made), and an add that is
    // not the last command would stay in the history.
    m_canvas.detachShape(clone);
    if (m_canvas.m_document)
        m_canvas.m_document->removeAddShapeCommands(clone);
    if (state)
        state->shape = source;
    m_infiniteClone.reset();
}

// --- Held shapes and recording -----------------------------------------------------

void PointerRouter::trackManipulation(TouchState *state, GestureState gestureState)
{
    const ShapePtr s = state ? state->shape : nullptr;
    if (!s)
        return;
    if (gestureState == GestureStarted) {
        if (!m_canvas.selection().heldShapes().contains(s)) {
            m_canvas.selection().heldShapes().append(s);
            if (m_canvas.isSelected(s.get())) {
                for (const ShapePtr &selected : m_canvas.selection().shapes()) {
                    if (!m_canvas.selection().heldShapes().contains(selected))
                        m_canvas.selection().heldShapes().append(selected);
                }
            }
        }
    } else if (gestureState == GestureFinished) {
        if (m_canvas.selection().heldShapes().contains(s)) {
            m_canvas.selection().heldShapes().removeAll(s);
            if (m_canvas.isSelected(s.get())) {
                for (const ShapePtr &selected : m_canvas.selection().shapes())
                    m_canvas.selection().heldShapes().removeAll(selected);
            }
        }
        if (s->isInfiniteClone()) {
            s->setOpacity(1.0);
            if (s != m_canvas.m_infiniteCloneSource)
                s->setInfiniteClone(false);
            m_infiniteClone.reset();
            m_cloneJustMade = true;
        }
    }
}

void PointerRouter::forEachAffected(const ShapePtr &shape, const std::function<void(const ShapePtr &)> &function)
{
    if (!shape)
        return;
    if (m_canvas.isSelected(shape.get())) {
        const QList<ShapePtr> selection = m_canvas.selection().shapes();
        for (const ShapePtr &selected : selection)
            function(selected);
    } else {
        function(shape);
    }
}

void PointerRouter::startGestureCommand()
{
    m_gestureCommand = std::make_shared<GestureCommand>(&m_canvas);
    if (m_orderPage && m_orderPage == m_canvas.m_page.get())
        m_gestureCommand->setOrderBefore(m_orderAtGestureStart);
}

void PointerRouter::recordGestureShape(const ShapePtr &shape)
{
    if (!shape)
        return;
    if (!m_gestureCommand)
        startGestureCommand();
    if (!m_gestureCommand->contains(shape))
        m_gestureCommand->addShape(shape);
}

ShapePtr PointerRouter::takeChildAt(const ShapePtr &target)
{
    // A shape that gives out a shape it holds as part of the gesture's step
    // (a board its card) records itself in the step before it lets go: the
    // step is made for it, from the selection and the order before.
    const bool provisional = !m_gestureCommand;
    if (provisional)
        startGestureCommand();
    const ShapePtr child = target->takeChildAt(m_pressPosition, target);
    if (provisional && !m_gestureCommand->hasHolders())
        m_gestureCommand.reset();
    return child;
}

void PointerRouter::updateMovedWith(const ShapePtr &grabbed)
{
    if (!grabbed || !m_canvas.isSelected(grabbed.get()))
        return;
    QRectF area;
    for (const ShapePtr &shape : m_canvas.selection().shapes()) {
        if (!shape || shape == grabbed || shape->isFullScreen())
            continue;
        m_canvas.renderer().updateShapeLayers(shape);
        area = area.united(shape->outerRect());
    }
    if (!area.isNull())
        m_canvas.updateRect(m_canvas.isViewTransformed() ? m_canvas.mapRectToView(area) : area.toAlignedRect());
}

void PointerRouter::noteOrderAtGestureStart()
{
    if (m_gestureCommand || !m_canvas.m_page)
        return;
    m_orderAtGestureStart = m_canvas.m_page->shapes();
    m_orderPage = m_canvas.m_page.get();
}

void PointerRouter::endGestureOrder(bool pushed)
{
    // A gesture that made no step of its own (a drop, a settled clone, a
    // pan that only picked a shape up) leaves its raise to the last step.
    if (!pushed && m_orderPage && m_orderPage == m_canvas.m_page.get())
        keepOrderChange(m_orderAtGestureStart);
    m_orderAtGestureStart.clear();
    m_orderPage = nullptr;
}

// --- Tap and double tap ---------------------------------------------------------------

void PointerRouter::tapGesture(TouchState *state, GestureState)
{
    if (!state)
        return;
    ShapePtr s = state->shape;
    const QPointF p = state->pos;
    m_selectionLasso.reset();
    if (s && (m_canvas.isActivityRunning() || s->typeName() == QLatin1String("playButton"))) {
        s->activate(p);
        return;
    }
    if (s && s->isSyncSource() && s->tap(p, s)) {
        m_canvas.updateRect(s->outerRect().toAlignedRect());
        return;
    }
    if (s && s->isPinned() && s->pinnedTap(p, s))
        return;
    if (!s || s->isPinned()) {
        m_canvas.deselectAll();
        return;
    }
    if (s == m_infiniteClone) {
        revertInfiniteClone(state);
        s = state->shape;
        if (!s)
            return;
    }
    if (m_canvas.isSelected(s.get()) || s == m_canvas.focusedContainer()) {
        if (s->tap(p, s)) {
            m_canvas.updateRect(s->outerRect().toAlignedRect());
            return;
        }
    }
    if (m_canvas.isSelected(s.get())) {
        if (s != m_pannedShape)
            m_canvas.deselectAll();
        m_pannedShape.reset();
    } else if (s->childAt(p)) {
        // A tap on what the shape holds (a board's card, which the next tap
        // edits) selects the shape where it lies: what lies over it stays.
        m_canvas.selectShape(s, false);
    } else {
        selectAndRaise(s);
    }
    m_canvas.redraw();
}

void PointerRouter::selectAndRaise(const ShapePtr &shape)
{
    const QList<ShapePtr> before = m_canvas.m_page ? m_canvas.m_page->shapes() : QList<ShapePtr>();
    m_canvas.selectShape(shape, true);
    keepOrderChange(before);
}

void PointerRouter::keepOrderChange(const QList<ShapePtr> &before)
{
    if (m_canvas.m_document && m_canvas.m_page && m_canvas.m_page->shapes() != before)
        m_canvas.m_document->amendLastStep(m_canvas.m_page, before);
}

void PointerRouter::doubleTapGesture(TouchState *state, GestureState)
{
    const qint64 now = Clock::nowMs();
    if (state && now - m_lastDoubleTapTime > Canvas::doubleTapGuardMs && state->shape)
        state->shape->doubleTapped(state->pos);
    m_lastDoubleTapTime = now;
}

// --- Hold ---------------------------------------------------------------------------------

void PointerRouter::holdStart(QPointF position)
{
    if (m_canvas.m_desktopMode || !m_canvas.renderer().m_holdProgressItem)
        return;
    QQuickItem *item = m_canvas.renderer().m_holdProgressItem;
    item->setX(position.x() - item->width() / 2);
    item->setY(position.y() - item->height() / 2);
    item->setVisible(true);
    auto *animation = new QPropertyAnimation(item, "value", item);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(Canvas::holdProgressMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    QObject::connect(animation, &QPropertyAnimation::finished, item, [item] { item->setVisible(false); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PointerRouter::holdCancel()
{
    if (m_canvas.m_desktopMode || !m_canvas.renderer().m_holdProgressItem)
        return;
    m_canvas.renderer().m_holdProgressItem->setVisible(false);
}

void PointerRouter::closeOpenMenu()
{
    if (QWidget *menu = m_openMenu) {
        m_openMenu = nullptr;
        menu->close();
        menu->deleteLater();
    }
}

void PointerRouter::placeHoldPopup(QWidget *popup, QPoint point, bool isMenu)
{
    if (!popup)
        return;
    if (isMenu) {
        m_openMenu = popup;
        if (auto *menu = qobject_cast<Menu *>(popup)) {
            QObject::connect(menu, &Menu::closed, &m_canvas, [this, menu] {
                if (m_openMenu == menu)
                    m_openMenu = nullptr;
            });
        }
    }
    // Moved to fit inside what shows of the canvas: never under the
    // window's command bar, never past the canvas's right or bottom edge.
    point = m_canvas.fitPopup(point, popup->size());
    QWidget *parent = popup->parentWidget();
    const QPoint placed = parent && parent != &m_canvas && parent->isAncestorOf(&m_canvas) ? m_canvas.mapTo(parent, point) : point;
    popup->move(placed);
    popup->show();
    popup->raise();
}

void PointerRouter::holdGesture(TouchState *state, GestureState)
{
    if (m_canvas.m_desktopMode || !state)
        return;
    if (m_canvas.renderer().m_holdProgressItem)
        m_canvas.renderer().m_holdProgressItem->setVisible(false);
    closeOpenMenu();
    const QPoint point = state->pos.toPoint();
    qCDebug(lcGestures) << "hold at" << point.x() << point.y();
    m_holdPosition = m_canvas.mapToGlobal(point);
    ShapePtr s = state->shape;
    QWidget *menu = nullptr;
    if (s) {
        if (s == m_infiniteClone) {
            revertInfiniteClone(state);
            s = state->shape;
        }
    }
    if (s) {
        if (!s->isPinned()) {
            if (!m_canvas.isSelected(s.get()))
                selectAndRaise(s);
            m_canvas.redraw();
        }
        if (QWidget *widget = s->holdWidget()) {
            placeHoldPopup(widget, point, false);
            return;
        }
        QWidget *menuParent = m_canvas.m_mainWindow ? m_canvas.m_mainWindow : &m_canvas;
        menu = s->holdMenu(state->pos, menuParent);
        if (!menu)
            menu = m_canvas.makeContextMenu(s, point);
    } else {
        menu = m_canvas.makeContextMenu(nullptr, point);
    }
    if (menu)
        placeHoldPopup(menu, point, true);
}

// --- Pan ---------------------------------------------------------------------------------

void PointerRouter::resetShakeDetection()
{
    m_panStartTime = Clock::nowMs();
    m_panMaxDistance = 0;
    m_swipeDone = false;
}

bool PointerRouter::detectShake(TouchState *state)
{
    if (m_activeHandle || !state)
        return false;
    m_panMaxDistance = qMax(m_panMaxDistance, QLineF(state->startPos, state->pos).length());
    if (m_swipeDone)
        return false;
    if (state->distance > Canvas::shakeTravel && m_panMaxDistance < Canvas::shakeDisplacement
        && Clock::nowMs() - m_panStartTime < Canvas::shakeTimeMs) {
        m_swipeDone = true;
        return true;
    }
    return false;
}

void PointerRouter::panGesture(TouchState *state, GestureState gestureState)
{
    if (!state)
        return;
    // One overlay refresh for the whole step.
    const InteractionOverlay::RefreshBatch batch(m_canvas.renderer().m_overlay.get());
    ShapePtr s = state->shape && !state->shape->isLocked() ? state->shape : nullptr;
    const QPointF delta = state->pos - state->lastPos;
    const QPointF travel = state->pos - state->startPos;
    const int heldBefore = m_canvas.selection().heldShapes().size();
    trackManipulation(state, gestureState);
    m_canvas.updateRect(activeArea());

    if (gestureState == GestureStarted) {
        m_activeHandle.reset();
        resetShakeDetection();
        state->panCatchUp = travel;
        if (m_canvas.isActivityRunning()) {
            if (s) {
                if (std::shared_ptr<Tool> tool = s->interactionTool(m_pressPosition, s))
                    m_panTool = tool;
            }
        } else if (!m_selectionLasso) {
            if (heldBefore == 0)
                noteOrderAtGestureStart();
            ShapePtr target = s;
            if (!s && state->shape && state->shape->takesChildrenWhenLocked())
                target = state->shape;
            const ShapePtr child = target ? takeChildAt(target) : nullptr;
            std::shared_ptr<Tool> tool;
            if (child) {
                m_canvas.selectShape(child, true);
                m_pannedShape = child;
                m_recognizer->replaceShape(target, child);
                state->shape = child;
                if (!m_canvas.selection().heldShapes().contains(child))
                    m_canvas.selection().heldShapes().append(child);
                m_canvas.selection().heldShapes().removeAll(target);
                s = child;
                m_canvas.redraw();
            } else if (s && (tool = s->interactionTool(m_pressPosition, s))) {
                m_panTool = tool;
            } else if (m_canvas.selection().shapes().size() == 1 && m_canvas.selection().shapes().first() == s) {
                m_activeHandle.reset(s->handleAt(m_pressPosition));
            } else if (s && !m_canvas.isSelected(s.get()) && heldBefore == 0) {
                m_canvas.selectShape(s, true);
                m_pannedShape = s;
                m_canvas.redraw();
            } else if (!s && heldBefore == 0
                       && (m_canvas.selection().shapes().isEmpty() || !m_canvas.selection().bounds().contains(m_pressPosition))) {
                auto lasso = std::make_shared<SelectionLasso>(&m_canvas);
                lasso->addPoint(m_pressPosition, 0);
                m_selectionLasso = lasso;
            }
        }
        m_canvas.setCursor(Qt::SizeAllCursor);
    } else if (gestureState == GestureUpdated) {
        // (set at the start; setting it again reaches the window system at
        // every step)
        if (m_canvas.cursor().shape() != Qt::SizeAllCursor)
            m_canvas.setCursor(Qt::SizeAllCursor);
        const QPointF q = m_pressPosition + travel;
        if (m_selectionLasso) {
            m_selectionLasso->addPoint(q, 0);
            m_canvas.redraw();
        } else if (m_panTool) {
            m_panTool->addPoint(q, 0);
            m_canvas.redraw();
        } else if (s) {
            if (m_activeHandle) {
                recordGestureShape(s);
                m_activeHandle->rotationLocked = m_canvas.isRotationLocked();
                m_activeHandle->scaleLocked = m_canvas.isScaleLocked();
                s->dragHandle(m_activeHandle.get(), q);
            } else {
                // The shapes keep to the pointer from the press on: the way
                // before the pan began (the move threshold) is caught up at
                // its first move, so they land where they are let go.
                const QPointF step = delta + state->panCatchUp;
                state->panCatchUp = QPointF();
                forEachAffected(s, [this, step](const ShapePtr &shape) {
                    if (shape->isFullScreen())
                        return;
                    recordGestureShape(shape);
                    shape->moveBy(step.x(), step.y());
                });
                updateMovedWith(s);
                // The shapes that might take it are found once per pan, so
                // a move does not walk the whole page.
                if (m_panDropShape != s) {
                    m_panDropShape = s;
                    m_panDropCandidates = dropCandidatesFor(s);
                }
                dragOverAmong(s, m_panDropCandidates);
            }
            if (detectShake(state)) {
                const bool oneGroup = m_canvas.selection().shapes().size() == 1
                                      && std::dynamic_pointer_cast<Container>(m_canvas.selection().shapes().first()) != nullptr;
                if (oneGroup)
                    m_canvas.ungroupSelection();
                else if (m_canvas.selection().shapes().size() > 1)
                    m_canvas.groupSelection();
                // Grouping and ungrouping hand the touch to what they made.
                s.reset();
            }
        }
    } else if (gestureState == GestureFinished) {
        if (m_selectionLasso) {
            m_selectionLasso->finish(nullptr);
            m_selectionLasso.reset();
            if (m_canvas.renderer().m_overlay)
                m_canvas.renderer().m_overlay->invalidate();
        }
        if (m_panTool) {
            const std::shared_ptr<Tool> tool = m_panTool;
            tool->finish(tool);
            m_panTool.reset();
            if (m_canvas.renderer().m_overlay)
                m_canvas.renderer().m_overlay->invalidate();
        }
        m_pannedShape.reset();
        m_canvas.setCursor(Qt::ArrowCursor);
        bool dropped = false;
        if (s) {
            QList<ShapePtr> moved;
            if (m_activeHandle) {
                s->invalidateTexture();
            } else {
                forEachAffected(s, [&moved](const ShapePtr &shape) { moved << shape; });
                updateMovedWith(s);
            }
            if (m_panDropShape != s)
                m_panDropCandidates = dropCandidatesFor(s);
            // A shape that takes it and holds it as part of the gesture's
            // step (a board) records itself in the step: there is one now.
            const bool provisional = !m_gestureCommand;
            if (provisional)
                startGestureCommand();
            dropped = dropShapeAmong(s, m_panDropCandidates);
            if (provisional && !m_gestureCommand->hasHolders())
                m_gestureCommand.reset();
            // Told once the drop has put them where they end: a drop may
            // send the shape back to where the pan began, or swap it.
            for (const ShapePtr &shape : moved)
                shape->moved();
        }
        m_panDropShape.reset();
        m_panDropCandidates.clear();
        bool pushed = false;
        if (m_gestureCommand) {
            m_gestureCommand->finish();
            // A drop that took the shape out of the page is no page move to
            // undo, unless the shape that took it is part of the step (a card
            // dropped onto a board, or taken out of one and put back).
            const bool holders = m_gestureCommand->hasHolders();
            const bool steps = holders ? !m_gestureCommand->changedNothing() : !dropped;
            pushed = m_canvas.m_document && steps && !m_cloneJustMade;
            if (pushed) {
                m_canvas.m_document->push(m_gestureCommand);
            } else if (m_canvas.m_document && steps && holders) {
                // A new clone dropped onto a board: the clone's own step
                // takes the drop on, so that one undo takes both back.
                const auto add = m_canvas.lastAddCommand();
                if (add && add == m_canvas.m_document->lastCommand() && add->shape() == s
                    && m_canvas.m_document->historyPosition() == m_canvas.m_document->historySize())
                    pushed = m_canvas.m_document->amendLastStepWith(m_canvas.m_page, m_gestureCommand);
                if (!pushed) {
                    m_canvas.m_document->push(m_gestureCommand);
                    pushed = true;
                }
            }
        }
        // Only the gesture that settled a clone keeps its own command back.
        m_cloneJustMade = false;
        m_gestureCommand.reset();
        endGestureOrder(pushed);
    } else {
        m_canvas.setCursor(Qt::ArrowCursor);
    }

    m_canvas.updateSelectionBounds();
    if (s)
        m_canvas.updateShape(s);
}

void PointerRouter::swipeGesture(TouchState *state, GestureState)
{
    if (!state)
        return;
    const double dx = state->pos.x() - state->startPos.x();
    if (dx > Canvas::swipeDistance)
        emit m_canvas.swipeRight();
    else if (dx < -Canvas::swipeDistance)
        emit m_canvas.swipeLeft();
}

// --- Pinch --------------------------------------------------------------------------------

void PointerRouter::pinchGesture(QVector<TouchState *> shapeTouches, GestureState gestureState, double scaleDelta,
                          double angleDelta)
{
    if (shapeTouches.size() < 2)
        return;
    TouchState *t0 = shapeTouches.at(0);
    TouchState *t1 = shapeTouches.at(1);
    const QPointF centre = (t0->pos + t1->pos) / 2;
    const QPointF lastCentre = (t0->lastPos + t1->lastPos) / 2;
    const QPointF startCentre = (t0->startPos + t1->startPos) / 2;
    const QPointF delta = centre - lastCentre;
    const QPointF travel = centre - startCentre;

    if (t0->shapeTouchCount > 2) {
        if (travel.x() < -Canvas::pageBarDistance)
            emit m_canvas.requestClosePageBar();
        else if (travel.x() > Canvas::pageBarDistance)
            emit m_canvas.requestPageBar();
        return;
    }
    const ShapePtr s = t0->shape && !t0->shape->isLocked() ? t0->shape : nullptr;
    if (s) {
        const InteractionOverlay::RefreshBatch batch(m_canvas.renderer().m_overlay.get());
        const bool heldBefore = !m_canvas.selection().heldShapes().isEmpty();
        trackManipulation(t0, gestureState);
        if (gestureState == GestureStarted && !heldBefore)
            noteOrderAtGestureStart();
        if (gestureState == GestureStarted && !m_canvas.isSelected(s.get()))
            m_canvas.selectShape(s, true);
        m_canvas.updateRect(activeArea());
        const QList<ShapePtr> targets = m_canvas.isSelected(s.get()) ? m_canvas.selection().shapes() : QList<ShapePtr>{s};
        for (const ShapePtr &shape : targets) {
            if (!shape || shape->isFullScreen())
                continue;
            recordGestureShape(shape);
            applyPinch(shape, gestureState, centre, delta, scaleDelta, angleDelta);
        }
        updateMovedWith(s);
        if (gestureState == GestureFinished) {
            bool pushed = false;
            if (m_gestureCommand) {
                m_gestureCommand->finish();
                // A pinch that settled a new clone leaves it to its add.
                pushed = m_canvas.m_document && !m_cloneJustMade;
                if (pushed)
                    m_canvas.m_document->push(m_gestureCommand);
                m_gestureCommand.reset();
            }
            m_cloneJustMade = false;
            endGestureOrder(pushed);
        }
        m_canvas.updateSelectionBounds();
        m_canvas.updateShape(s);
        return;
    }
    if (m_canvas.isSplitScreen())
        pinchView();
}

void PointerRouter::applyPinch(const ShapePtr &shape, GestureState gestureState, QPointF centre, QPointF delta,
                        double scale, double angle)
{
    if (!shape)
        return;
    if (!delta.isNull())
        shape->moveBy(delta.x(), delta.y());
    if (angle != 0 && !shape->isRotationFixed() && (shape->isRotationUnlocked() || !m_canvas.isRotationLocked()))
        shape->rotateBy(angle, centre.x(), centre.y());
    const double f = shape->boundScale(scale);
    if (f != 0 && !shape->isScaleFixed() && (shape->isScaleUnlocked() || !m_canvas.isScaleLocked()))
        shape->scaleBy(f, centre.x(), centre.y());
    if (gestureState == GestureFinished)
        shape->invalidateTexture();
}

void PointerRouter::pinchView()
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
    const double ratio = distance / lastDistance;
    if (!std::isfinite(ratio))
        return;
    const std::array<QPointF, 4> step{c0.pos(), c1.pos(), c0.lastPos(), c1.lastPos()};
    if (step == m_viewPinchStep)
        return;
    m_viewPinchStep = step;
    const QPoint d = ((c0.pos() + c1.pos()) / 2 - (c0.lastPos() + c1.lastPos()) / 2).toPoint();
    m_canvas.setViewOffset(m_canvas.m_viewOffset - d);
    m_canvas.setViewScale(qMax(m_canvas.m_minViewScale, ratio * m_canvas.m_viewScale));
}

void PointerRouter::allTouchesEnded()
{
    m_canvas.selection().heldShapes().clear();
}
