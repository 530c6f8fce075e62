// The pointer router: where each pointer event goes. Select mode hands it to
// the gesture recognizer; every other mode gives each contact point a tool of
// its own (a new shape from the tool factory, the eraser, the colour picker
// or the crop tool), adds finished shapes to the page, groups strokes drawn
// close together, and drags shapes over drop targets. Also the mouse wheel
// and the mouse double click.

#include "canvas/PointerRouter.h"

#include "app/Clock.h"
#include "canvas/BackgroundPaint.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasSelection.h"
#include "canvas/ColorPicker.h"
#include "canvas/CropTool.h"
#include "canvas/DrawingStyle.h"
#include "canvas/Eraser.h"
#include "canvas/GestureRecognizer.h"
#include "canvas/InteractionOverlay.h"
#include "canvas/PageRenderer.h"
#include "canvas/QuickWidget.h"
#include "canvas/RestingLayers.h"
#include "canvas/TextEditorCount.h"
#include "document/AnnotateCommand.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "document/StrokeJoinCommand.h"

#include <QDateTime>
#include <QLineF>
#include <QMatrix>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QRegion>
#include <QWheelEvent>

#include <cmath>
#include <typeinfo>

namespace {

// Ink speed: factor = inkSpeedScale / (px per s), kept in these bounds.
constexpr double inkSpeedScale = 4.0;
constexpr double minInkFactor = 0.4;
constexpr double maxInkFactor = 1.6;
// A contact further than this from its start has moved (taps end there).
constexpr double tapSlop = 3.0;
// Margin of the live area around the tools and held shapes.
constexpr double activeMargin = 16.0;

// The whole pixels a drawn area covers, grown by the active margin.
QRect withActiveMargin(const QRectF &area)
{
    QRect r;
    r.setLeft(int(std::floor(area.left() - activeMargin)));
    r.setTop(int(std::floor(area.top() - activeMargin)));
    r.setRight(int(std::ceil(area.right() + activeMargin)));
    r.setBottom(int(std::ceil(area.bottom())) + int(activeMargin));
    return r;
}

} // namespace

PointerRouter::PointerRouter(Canvas &canvas)
    : m_canvas(canvas)
{
}

PointerRouter::~PointerRouter() = default;

qint64 PointerRouter::wallClockMs() const
{
    return m_wallClockBase + Clock::nowMs();
}

void PointerRouter::init()
{
    m_wallClockBase = QDateTime::currentMSecsSinceEpoch() - Clock::nowMs();
    m_recognizer = new GestureRecognizer(&m_canvas);
    m_recognizer->setParent(&m_canvas);
    QObject::connect(m_recognizer, &GestureRecognizer::tapGesture, &m_canvas, &Canvas::tapGesture);
    QObject::connect(m_recognizer, &GestureRecognizer::doubleTapGesture, &m_canvas, &Canvas::doubleTapGesture);
    QObject::connect(m_recognizer, &GestureRecognizer::holdGesture, &m_canvas, &Canvas::holdGesture);
    QObject::connect(m_recognizer, &GestureRecognizer::panGesture, &m_canvas, &Canvas::panGesture);
    QObject::connect(m_recognizer, &GestureRecognizer::swipeGesture, &m_canvas, &Canvas::swipeGesture);
    QObject::connect(m_recognizer, &GestureRecognizer::pinchGesture, &m_canvas, &Canvas::pinchGesture);
    QObject::connect(m_recognizer, &GestureRecognizer::holdStart, &m_canvas, &Canvas::holdStart);
    QObject::connect(m_recognizer, &GestureRecognizer::holdCancel, &m_canvas, &Canvas::holdCancel);
}

void PointerRouter::setToolMode(ToolMode mode)
{
    if (mode == m_toolMode)
        return;
    m_toolMode = mode;
    if (mode != ToolMode::Select && mode != ToolMode::PickColor && mode != ToolMode::Crop)
        m_canvas.deselectAll();
}

// --- Pointer handlers -----------------------------------------------------------

void PointerRouter::handlePointerEvent(PointerEvent *event, bool press)
{
    // A stroke still painted on a worker is shown first: what follows may
    // change the shapes, the buffer or the live layer it left its ink in.
    m_canvas.finishBackgroundPaint();
    preparePointerEvent(event);
    if (press) {
        if (!event->contactPoints().isEmpty())
            m_pressPosition = event->contactPoints().first()->pos();
        closeOpenMenu();
        emit m_canvas.requestActivation();
    }
    if (m_toolMode == ToolMode::Select) {
        // Held shapes and gesture tools paint into the live layer.
        m_liveLayerClean = false;
        m_recognizer->processPointerEvent(event);
    }
    else
        toolPointerEvent(event);
    if (auto *quick = qobject_cast<QuickWidget *>(m_canvas.renderer().m_quickWidget.data())) {
        if (!m_canvas.needsWidgetPaint())
            quick->renderNow(true);
    }
}

void PointerRouter::preparePointerEvent(PointerEvent *event)
{
    m_contacts = event->copyContactPoints();
    if (!m_canvas.isViewTransformed())
        return;
    for (PointerEvent::ContactPoint *contact : event->contactPoints())
        m_canvas.mapContactPoint(contact);
}

void PointerRouter::toolPointerEvent(PointerEvent *event)
{
    const ShapePtr focused = m_canvas.focusedContainer();
    const PointerEventType type = event->eventType();
    const bool pressEvent = type == PointerPress;
    const bool releaseEvent = type == PointerRelease || type == PointerOther;
    QList<PointerEvent::ContactPoint *> &points = event->contactPoints();

    if (pressEvent) {
        // Counted as the page's shapes come and go, so a press does not walk
        // the page.
        m_canvas.m_pageHasGroup = m_canvas.m_page && m_canvas.m_activity.pageHasGroups();
        m_controlButtonPresses = 0;
        clearLiveLayer();
    }

    // The tap check: a press and a release with no movement between them.
    bool tapHappened = false;
    bool tapConsumed = false;
    if ((pressEvent || releaseEvent) && !points.isEmpty()) {
        const QPointF p = points.first()->pos();
        if (focused && focused->isOverControlButton(p)) {
            // Press and release both on a control button count as a tap
            // whatever the pointer did in between.
            if (++m_controlButtonPresses == 2)
                m_movedSincePress = false;
        }
        if (!m_movedSincePress && releaseEvent) {
            tapHappened = true;
            const ShapePtr s = m_canvas.shapeAt(p, false);
            if (s && (m_canvas.isSelected(s.get()) || s == focused)) {
                s->tap(p, s);
                tapConsumed = true;
            }
        }
        m_movedSincePress = false;
    }

    const qint64 now = Clock::nowMs();
    bool drew = false;
    bool repaintNow = false;
    // What the contacts drew in the widget's live layer in this event: one
    // repaint of their areas together (a region, not one rectangle around
    // fingers far apart).
    QRegion drawnInWidget;
    bool widgetDrew = false;
    // Where the tools finished in this event drew in the live layer.
    QVector<QRect> finishedLiveRects;
    bool incremental = false;
    QRectF restingArea;
    for (PointerEvent::ContactPoint *c : points) {
        const int state = c->state();
        if (state == Qt::TouchPointStationary)
            continue;
        const int id = c->id();
        const QPointF pos = c->pos();
        const bool pressed = state == Qt::TouchPointPressed;
        const bool released = state == Qt::TouchPointReleased;
        double factor = 1.0;
        if (!pressed) {
            const double d = QLineF(c->lastPos(), pos).length();
            if (QLineF(c->startPos(), pos).length() > tapSlop)
                m_movedSincePress = true;
            double dt = double(now - m_pressTimes.value(id, now)) / 1000.0;
            if (dt == 0)
                dt = 0.1;
            // Speed is measured from the press: the same distance per event
            // draws thicker later in a stroke. Unmoved: d = 0, the widest.
            factor = d > 0 ? inkSpeedScale / (d / dt) : maxInkFactor;
            factor = qBound(minInkFactor, factor, maxInkFactor);
        }
        const double width = m_canvas.drawingStyle().lineWidth() * factor;
        const bool overButton = focused && focused->isOverControlButton(pos);
        if (pressed) {
            m_dropCandidates.remove(id);
            m_liveRects.remove(id);
        }
        if (pressed && openTextEditors() == 0 && !overButton) {
            if (std::shared_ptr<Tool> tool = createTool()) {
                m_toolsByContact.insert(id, tool);
                m_pressTimes.insert(id, now);
            }
        }

        const std::shared_ptr<Tool> t = m_toolsByContact.value(id);
        bool drewInWidget = false;
        if (t) {
            incremental = t->paintsIncrementally();
            if (!m_canvas.renderer().m_overlay || m_canvas.needsWidgetPaint()) {
                // Painted into the widget's live layer here, in the event
                // handler, and shown by the repaint at the end of it: no
                // frame of the scene in between.
                m_canvas.renderer().drawLive(id, t.get(), pos, width, &drawnInWidget);
                drewInWidget = widgetDrew = true;
                repaintNow = true;
            } else {
                if (!incremental)
                    m_canvas.updateRect(t->outerRect().toAlignedRect());
                t->addPoint(pos, width);
            }
            drew = true;
        }
        ShapePtr shape = std::dynamic_pointer_cast<Shape>(t);

        if (released) {
            if (t) {
                t->finish(t);
                if (!shape) {
                    if (t->repaintsOnFinish()) {
                        incremental = false;
                        restingArea = restingArea.united(t->outerRect());
                    }
                } else if (tapHappened && !shape->creatableByTap()) {
                    // A line or auto-shape made by a tap: no trace at all.
                    shape.reset();
                } else {
                    tapConsumed = tapHappened || tapConsumed;
                    if (!incremental)
                        incremental = points.size() < 2;
                    auto container = std::dynamic_pointer_cast<Container>(focused);
                    if (!container) {
                        m_canvas.addShape(shape);
                    } else if (m_canvas.m_page) {
                        m_canvas.executeCommand(std::make_shared<AnnotateCommand>(container, shape, m_canvas.m_page));
                    }
                    shape->setTimeStamp(quint64(wallClockMs() / 1000));
                    m_canvas.renderShape(shape);
                    if (shape->groupsWithRecentStrokes())
                        groupWithPreviousStroke(shape, now);
                }
            }
            m_toolsByContact.remove(id);
            m_pressTimes.remove(id);
            finishedLiveRects += m_liveRects.take(id);
            if (tapHappened && !tapConsumed)
                m_canvas.deselectAll();
        }

        if (shape) {
            // Only shapes that may take the new shape are asked while it is
            // drawn, found at its first move, so a move does not walk the
            // whole page.
            if ((state == Qt::TouchPointMoved || released) && !m_dropCandidates.contains(id))
                m_dropCandidates.insert(id, dropCandidatesFor(shape));
            const QList<ShapePtr> candidates = m_dropCandidates.value(id);
            if (state == Qt::TouchPointMoved)
                dragOverAmong(shape, candidates);
            else if (released)
                dropShapeAmong(shape, candidates);
        }
        if (released)
            m_dropCandidates.remove(id);
        if (drew) {
            m_liveLayerClean = false;
            // (what the widget's layer shows is painted by drawLive)
            if (!drewInWidget && !(released && liveLayerEmptiedByRelease(incremental)))
                m_canvas.renderInteraction(incremental, false);
        }
    }

    // Only what a finished tool changed among the resting shapes is painted
    // again; a new stroke was painted into the buffer on its own.
    if (!restingArea.isEmpty()) {
        const QRect area = restingArea.toAlignedRect().adjusted(-2, -2, 2, 2);
        m_canvas.renderShapes(&area, false);
        repaintNow = true;
    }
    QRect r = widgetDrew ? QRect() : activeArea();
    if (!restingArea.isEmpty())
        r = r.united(restingArea.toAlignedRect().adjusted(-2, -2, 2, 2));
    if (m_canvas.isViewTransformed() && !widgetDrew)
        r = m_canvas.mapRectToView(r);
    QRegion repaintArea = drawnInWidget;
    if (!r.isNull())
        repaintArea += r;
    if (!releaseEvent) {
        if (repaintNow && !repaintArea.isEmpty()) {
            if (widgetDrew)
                m_canvas.renderer().repaintLive(repaintArea);
            else
                m_canvas.repaintRect(r);
        }
        return;
    }
    // The last point of a lifted contact shows at once too, over a scene.
    // (Without one a paint now would wait for the worker that paints the
    // stroke into the buffer; the stroke shows from there.)
    if (widgetDrew && !drawnInWidget.isEmpty() && m_canvas.renderer().m_overlay)
        m_canvas.renderer().repaintLive(drawnInWidget);
    // What the finished tools painted leaves the live layer, only where they
    // drew (a stroke's band, not its whole rectangle); the rest of the layer
    // is already clear.
    QRegion changed = repaintArea;
    for (const QRect &live : qAsConst(finishedLiveRects))
        changed += live;
    // On the QML path a stroke that joins no group reaches the tiles with
    // the layers' next sync.
    const bool painting = BackgroundPaint::isEnabled()
        && ((m_canvas.renderer().m_bufferPaint && m_canvas.renderer().m_bufferPaint->isPending())
            || (m_canvas.restingLayers() && (m_canvas.restingLayers()->backgroundPaint()->isPending() || m_canvas.renderer().m_layerSyncScheduled)));
    if (painting && m_toolsByContact.isEmpty() && m_canvas.selection().heldShapes().isEmpty()) {
        // The finished stroke is painted on a worker: its live ink stays
        // until the buffer or the scene shows it (backgroundPaintApplied).
        m_canvas.renderer().m_releaseTail += changed;
        m_canvas.renderer().m_releaseTailInWidget = !finishedLiveRects.isEmpty();
        m_canvas.renderer().m_releaseTailPending = true;
        return;
    }
    clearReleasedInk(changed, !finishedLiveRects.isEmpty());
}

void PointerRouter::clearReleasedInk(const QRegion &changed, bool inWidget)
{
    if (m_canvas.renderer().m_overlay)
        m_canvas.clearBufferDelayed();
    // With a QML host, ink is drawn in the widget's layer too: left there,
    // it would show again under the next stroke.
    if (!m_canvas.renderer().m_liveLayer.isNull() && (!m_canvas.renderer().m_overlay || inWidget)) {
        if (!m_toolsByContact.isEmpty() || !m_canvas.selection().heldShapes().isEmpty()) {
            // Other fingers still draw, maybe over the same pixels: only the
            // finished tools' areas leave, and what the others drew there is
            // painted again.
            if (m_canvas.selection().heldShapes().isEmpty() && !changed.isEmpty())
                m_canvas.renderer().repaintLiveTools(changed);
            else
                m_canvas.renderInteraction(false, false);
        } else {
            // Nothing else is in the layer: it is emptied whole, and its
            // memory goes back to the system.
            m_canvas.renderer().m_liveLayer.clear();
            m_canvas.renderer().m_liveInk = false;
            m_canvas.renderer().m_liveLayerClearIn = changed.isEmpty() ? QRegion(m_canvas.renderer().m_liveLayer.image().rect()) : changed;
        }
        m_liveLayerClean = m_toolsByContact.isEmpty() && m_canvas.selection().heldShapes().isEmpty();
    }
    if (changed.isEmpty())
        return;
    if (m_canvas.renderer().m_overlay && !m_canvas.needsWidgetPaint() && !inWidget) {
        m_canvas.repaintRect(changed.boundingRect());
    } else if (m_canvas.renderer().m_painting || (m_canvas.renderer().m_overlay && !m_canvas.needsWidgetPaint())) {
        // Asked for from a paint of the widget, or the scene shows the
        // stroke now: shown by the next paint, with the scene's own.
        m_canvas.m_modified = true;
        m_canvas.update(changed);
        return;
    } else {
        m_canvas.m_modified = true;
        m_canvas.repaint(changed);
    }
    m_canvas.renderer().m_liveLayerClearIn = QRegion();
}

QRect PointerRouter::toolArea(const Tool *tool) const
{
    const QRectF area = tool->paintsIncrementally() ? tool->incrementalRect() : tool->boundingRect();
    if (area.isNull())
        return QRect();
    const QRect r = withActiveMargin(area);
    return m_canvas.isViewTransformed() ? m_canvas.mapRectToView(r) : r;
}

void PointerRouter::addLiveRect(QVector<QRect> *rects, const QRect &area)
{
    // Consecutive areas of a stroke overlap: they are merged while the
    // merged rectangle stays small, so that a long stroke leaves a band of
    // rectangles along its path rather than one rectangle around it.
    constexpr qint64 maxMergedPixels = 128 * 128;
    if (area.isEmpty())
        return;
    if (!rects->isEmpty()) {
        QRect &last = rects->last();
        const QRect merged = last.united(area);
        if (last.contains(area))
            return;
        if (area.contains(last) || qint64(merged.width()) * merged.height() <= maxMergedPixels) {
            last = merged;
            return;
        }
    }
    rects->append(area);
}

bool PointerRouter::liveLayerEmptiedByRelease(bool incremental) const
{
    // The overlay is cleared after the next frame (see toolPointerEvent): an
    // incremental render with nothing left to show would only make the scene
    // load and scan the overlay once more.
    return m_canvas.renderer().m_overlay && incremental && m_toolsByContact.isEmpty() && m_canvas.selection().heldShapes().isEmpty() && !m_dropTarget
        && !m_panTool && m_toolMode != ToolMode::Crop;
}

void PointerRouter::clearLiveLayer()
{
    if (m_canvas.renderer().m_overlay) {
        // Already cleared (after the last release's frame) and nothing shown
        // since: clearing again would repaint and rescan the whole layer.
        if (m_canvas.renderer().m_overlay->item() && m_canvas.renderer().m_overlay->isUpToDate() && m_canvas.renderer().m_overlay->shownArea().isEmpty())
            return;
        m_canvas.clearBuffer();
        return;
    }
    // After a release that cleared what it drew there is nothing to clear.
    if (m_liveLayerClean || m_canvas.renderer().m_liveLayer.isNull())
        return;
    m_canvas.renderer().m_liveLayer.clear();
    m_canvas.renderer().m_liveInk = false;
    m_liveLayerClean = true;
    m_canvas.redraw();
}

std::shared_ptr<Tool> PointerRouter::createTool()
{
    // A press changes nothing by itself: what it adds or changes reaches the
    // history, and with it the lesson's modified state.
    if (m_toolMode == ToolMode::PickColor)
        return std::make_shared<ColorPicker>(&m_canvas);
    if (m_toolMode == ToolMode::Erase) {
        auto eraser = std::make_shared<Eraser>(&m_canvas);
        eraser->setDiameter(m_canvas.drawingStyle().lineWidth() * 7.5);
        return eraser;
    }
    if (m_toolMode == ToolMode::Crop && m_canvas.m_cropTarget)
        return std::make_shared<CropTool>(m_canvas.m_cropTarget, &m_canvas);
    if (!m_toolFactory)
        return nullptr;
    const ShapePtr shape = m_toolFactory();
    if (!shape)
        return nullptr;
    m_canvas.drawingStyle().applyTo(*shape);
    return shape;
}

QRect PointerRouter::activeArea() const
{
    QRectF area;
    for (const ShapePtr &shape : m_canvas.selection().heldShapes()) {
        if (shape)
            area = area.united(shape->outerRect());
    }
    for (const std::shared_ptr<Tool> &tool : m_toolsByContact) {
        if (tool)
            area = area.united(tool->paintsIncrementally() ? tool->incrementalRect() : tool->boundingRect());
    }
    if (area.isNull())
        return QRect();
    return withActiveMargin(area);
}

// --- Stroke grouping ------------------------------------------------------------

void PointerRouter::groupWithPreviousStroke(ShapePtr shape, qint64 finishedMs)
{
    joinPreviousStroke(std::move(shape), finishedMs);
    // The step the lesson stands at now, which the next stroke may join.
    Document *document = m_canvas.m_document;
    m_strokeStep.reset();
    if (document && document->historyPosition() == document->historySize())
        m_strokeStep = document->lastCommand();
}

void PointerRouter::joinPreviousStroke(ShapePtr shape, qint64 finishedMs)
{
    const ShapePtr previous = m_canvas.m_lastStroke;
    m_canvas.m_previousStroke = previous;
    m_canvas.m_lastStroke = shape;
    const bool previousTimed = previous && m_timedStroke.lock() == previous;
    const qint64 previousMs = m_timedStrokeMs;
    m_timedStroke = shape;
    m_timedStrokeMs = finishedMs;
    if (!m_autoGroupStrokes || !previous || !shape || m_canvas.focusedContainer() || !m_canvas.m_page)
        return;
    // A previous stroke that has left the page since (undone, erased,
    // deleted) is not brought back inside a group.
    if (!m_canvas.m_page->shapes().contains(previous))
        return;
    // Whole seconds between the two strokes: of the elapsed time on the
    // program's clock for strokes finished here (the saved time stamps are
    // seconds of the wall clock, and two strokes 6.5 s apart would straddle 6
    // or 7 of its second boundaries by chance); of the time stamps for a
    // stroke that came from elsewhere.
    qint64 gap = 0;
    if (previousTimed)
        gap = finishedMs < previousMs ? -1 : (finishedMs - previousMs) / 1000;
    else
        gap = qint64(shape->timeStamp()) - qint64(previous->timeStamp());
    if (gap < 0 || gap > Canvas::autoGroupSeconds)
        return;
    const double grow = Canvas::autoGroupDistance / 2;
    const QRectF a = shape->boundingRect().adjusted(-grow, -grow, grow, grow);
    const QRectF b = previous->boundingRect().adjusted(-grow, -grow, grow, grow);
    if (!a.intersects(b))
        return;

    // On the QML path the group rests on top of its layer: only the new
    // stroke's pixels are added there (a plain group paints just its
    // children, in order).
    RestingLayers *layers = m_canvas.restingLayers();
    const QRect previousArea = RestingLayers::shapeArea(previous.get());
    const Shape &previousShape = *previous;
    const bool plainGroup = !previous->isInfiniteClone() && typeid(previousShape) == typeid(Container);
    // The layers hear of the grouped shapes' changes only when the quick
    // path below does not apply.
    const auto quiet = [this](Shape *a, Shape *b) {
        m_canvas.renderer().m_quietRestingShapes = {a, b};
        m_canvas.renderer().m_quietRestingChanged = false;
    };
    const auto speak = [this](bool handled) {
        const QList<Shape *> shapes = m_canvas.renderer().m_quietRestingShapes;
        const bool changed = m_canvas.renderer().m_quietRestingChanged;
        m_canvas.renderer().m_quietRestingShapes.clear();
        m_canvas.renderer().m_quietRestingChanged = false;
        if (!handled && changed) {
            for (Shape *s : shapes)
                m_canvas.restingShapeChanged(s);
        }
    };
    // The join is one step with the earlier stroke's while that is the
    // last step (strokes written in one go undo as one), else one of its
    // own; the new stroke's add gives way to it.
    Document *document = m_canvas.m_document;
    std::shared_ptr<StrokeJoinCommand> join;
    bool joinsLastStep = false;
    const auto record = [this, document, &join, &joinsLastStep] {
        if (!join)
            return;
        join->finish();
        if (!joinsLastStep || !document->amendLastStepWith(m_canvas.m_page, join))
            m_canvas.pushCommand(join);
    };
    if (document) {
        document->removeAddShapeCommands(shape);
        const CommandPtr strokeStep = m_strokeStep.lock();
        joinsLastStep = strokeStep && document->historyPosition() == document->historySize()
                        && document->lastCommand() == strokeStep;
    }
    if (auto group = std::dynamic_pointer_cast<Container>(previous)) {
        if (document)
            join = std::make_shared<StrokeJoinCommand>(m_canvas.m_page, group, shape);
        quiet(group.get(), shape.get());
        group->addChild(shape, true);
        group->fitToChildren();
        group->setTimeStamp(shape->timeStamp());
        m_canvas.m_page->removeShape(shape);
        record();
        m_canvas.m_lastStroke = previous;
        m_timedStroke = previous;
        speak(layers && plainGroup && group->children().last() == shape
              && layers->appendToTop(group.get(), shape.get(), previousArea));
        return;
    }
    auto group = std::make_shared<Container>(&m_canvas);
    if (document)
        join = std::make_shared<StrokeJoinCommand>(m_canvas.m_page, group, shape);
    quiet(previous.get(), shape.get());
    m_canvas.renderer().m_quietRestingShapes.append(group.get());
    group->addChild(previous, true);
    group->addChild(shape, true);
    group->fitToChildren();
    group->setTimeStamp(shape->timeStamp());
    m_canvas.m_page->removeShape(shape);
    m_canvas.m_page->removeShape(previous);
    m_canvas.m_page->addShape(group);
    group->addedToPage(group);
    record();
    m_canvas.m_lastStroke = group;
    m_timedStroke = group;
    speak(layers && layers->replaceTop(previous.get(), group.get(), shape.get(), previousArea));
}

// --- Drop targets ------------------------------------------------------------------

ShapePtr PointerRouter::dropTargetFor(const ShapePtr &shape) const
{
    return m_canvas.m_page ? dropTargetAmong(shape, m_canvas.m_page->shapes()) : nullptr;
}

ShapePtr PointerRouter::dropTargetAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes) const
{
    if (!shape || !m_canvas.m_page)
        return nullptr;
    if (const ShapePtr owner = shape->ownerShape())
        return owner;
    const ShapePtr fullScreen = m_canvas.m_page->fullScreenShape();
    if (fullScreen && fullScreen != shape && fullScreen->acceptsDrop(shape))
        return fullScreen;
    const QPointF m = shape->boundingRect().center();
    for (auto it = shapes.crbegin(); it != shapes.crend(); ++it) {
        const ShapePtr &o = *it;
        if (!o || o == shape || !o->contains(m))
            continue;
        const ShapePtr inner = o->childAt(m);
        if (inner && inner != shape && inner->acceptsDrop(shape))
            return inner;
        if (o->acceptsDrop(shape))
            return o;
    }
    return nullptr;
}

QList<ShapePtr> PointerRouter::dropCandidatesFor(const ShapePtr &shape) const
{
    QList<ShapePtr> candidates;
    if (!shape || !m_canvas.m_page)
        return candidates;
    for (const ShapePtr &o : m_canvas.m_page->shapes()) {
        if (o && o != shape && (o->acceptsDrop(shape) || std::dynamic_pointer_cast<Container>(o)))
            candidates.append(o);
    }
    return candidates;
}

void PointerRouter::dragOverAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes)
{
    const ShapePtr target = dropTargetAmong(shape, shapes);
    if (target != m_dropTarget) {
        if (m_dropTarget)
            m_dropTarget->dragLeave(shape);
        m_dropTarget = target;
        if (target)
            target->dragEnter(shape);
    } else if (target) {
        target->dragMove(shape);
    }
}

bool PointerRouter::dropShapeAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes)
{
    const ShapePtr target = dropTargetAmong(shape, shapes);
    bool dropped = false;
    if (target)
        dropped = target->drop(shape);
    else if (m_dropTarget)
        m_dropTarget->dragLeave(shape);
    m_dropTarget.reset();
    return dropped;
}

void PointerRouter::dragOver(const ShapePtr &shape)
{
    if (m_canvas.m_page)
        dragOverAmong(shape, m_canvas.m_page->shapes());
}

bool PointerRouter::dropShape(const ShapePtr &shape)
{
    if (!m_canvas.m_page) {
        m_dropTarget.reset();
        return false;
    }
    return dropShapeAmong(shape, m_canvas.m_page->shapes());
}

// --- Wheel and double click ----------------------------------------------------------

void PointerRouter::wheel(QWheelEvent *event)
{
    QPointF p = event->position();
    if (m_canvas.isViewTransformed())
        p = m_canvas.mapToPage(p);
    if (const ShapePtr s = m_canvas.shapeAt(p, true)) {
        s->wheel(event->angleDelta().y());
        event->accept();
    }
}

void PointerRouter::doubleClick(QMouseEvent *event)
{
    QPointF p = event->localPos();
    if (m_canvas.isViewTransformed())
        p = m_canvas.mapToPage(p);
    const qint64 now = Clock::nowMs();
    if (now - m_lastDoubleTapTime > Canvas::doubleTapGuardMs) {
        if (const ShapePtr s = m_canvas.shapeAt(p, true))
            s->doubleTapped(p);
    }
    m_lastDoubleTapTime = now;
}

// --- The canvas's members, forwarded ------------------------------------------------

void Canvas::pointerPressEvent(PointerEvent *event) { m_router->handlePointerEvent(event, true); }
void Canvas::pointerMoveEvent(PointerEvent *event) { m_router->handlePointerEvent(event, false); }
void Canvas::pointerReleaseEvent(PointerEvent *event) { m_router->handlePointerEvent(event, false); }
void Canvas::wheelEvent(QWheelEvent *event) { m_router->wheel(event); }
void Canvas::mouseDoubleClickEvent(QMouseEvent *event) { m_router->doubleClick(event); }

GestureRecognizer *Canvas::gestureRecognizer() const { return m_router->gestureRecognizer(); }
void Canvas::setToolFactory(ToolFactory factory) { m_router->setToolFactory(std::move(factory)); }
void Canvas::preparePointerEvent(PointerEvent *event) { m_router->preparePointerEvent(event); }
void Canvas::toolPointerEvent(PointerEvent *event) { m_router->toolPointerEvent(event); }
std::shared_ptr<Tool> Canvas::createTool() { return m_router->createTool(); }
QRect Canvas::activeArea() const { return m_router->activeArea(); }
void Canvas::groupWithPreviousStroke(ShapePtr shape) { m_router->groupWithPreviousStroke(std::move(shape), Clock::nowMs()); }
ShapePtr Canvas::dropTargetFor(const ShapePtr &shape) const { return m_router->dropTargetFor(shape); }
void Canvas::dragOver(const ShapePtr &shape) { m_router->dragOver(shape); }
bool Canvas::dropShape(const ShapePtr &shape) { return m_router->dropShape(shape); }
QPointF Canvas::pressPosition() const { return m_router->pressPosition(); }
const QList<PointerEvent::ContactPointCopy> &Canvas::contacts() const { return m_router->contacts(); }
qint64 Canvas::lastDoubleTapTime() const { return m_router->lastDoubleTapTime(); }
qint64 Canvas::wallClockMs() const { return m_router->wallClockMs(); }

ToolMode Canvas::toolMode() const { return m_router->toolMode(); }
void Canvas::setToolMode(ToolMode mode) { m_router->setToolMode(mode); }
QMap<int, std::shared_ptr<Tool>> &Canvas::toolsByContact() { return m_router->toolsByContact(); }
std::shared_ptr<Tool> Canvas::panTool() const { return m_router->panTool(); }
void Canvas::setPanTool(std::shared_ptr<Tool> tool) { m_router->setPanTool(std::move(tool)); }
ShapePtr Canvas::dropTarget() const { return m_router->dropTarget(); }
void Canvas::setDropTarget(ShapePtr shape) { m_router->setDropTarget(std::move(shape)); }
QRectF Canvas::cropRect() const { return m_router->cropRect(); }
double Canvas::cropAngle() const { return m_router->cropAngle(); }
void Canvas::setCropRect(QRectF rect, double angle) { m_router->setCropRect(rect, angle); }
std::shared_ptr<Tool> Canvas::selectionLasso() const { return m_router->selectionLasso(); }
void Canvas::setSelectionLasso(std::shared_ptr<Tool> lasso) { m_router->setSelectionLasso(std::move(lasso)); }
std::shared_ptr<GestureCommand> Canvas::gestureCommand() const { return m_router->gestureCommand(); }
void Canvas::setGestureCommand(std::shared_ptr<GestureCommand> command)
{
    m_router->setGestureCommand(std::move(command));
}
ShapePtr Canvas::cloneInfiniteShape(ShapePtr shape) { return m_router->cloneInfiniteShape(std::move(shape)); }

void Canvas::placeHoldPopup(QWidget *popup, QPoint point, bool isMenu) { m_router->placeHoldPopup(popup, point, isMenu); }
void Canvas::closeOpenMenu() { m_router->closeOpenMenu(); }
QWidget *Canvas::openMenu() const { return m_router->openMenu(); }
ShapePtr Canvas::infiniteClone() const { return m_router->infiniteClone(); }
bool Canvas::cloneJustMade() const { return m_router->cloneJustMade(); }
ShapePtr Canvas::pannedShape() const { return m_router->pannedShape(); }
HandleDrag *Canvas::activeHandle() const { return m_router->activeHandle(); }
QPoint Canvas::holdPosition() const { return m_router->holdPosition(); }
void Canvas::trackManipulation(TouchState *state, GestureState gestureState)
{
    m_router->trackManipulation(state, gestureState);
}
void Canvas::forEachAffected(const ShapePtr &shape, const std::function<void(const ShapePtr &)> &function)
{
    m_router->forEachAffected(shape, function);
}
void Canvas::recordGestureShape(const ShapePtr &shape) { m_router->recordGestureShape(shape); }
void Canvas::applyPinch(const ShapePtr &shape, GestureState gestureState, QPointF centre, QPointF delta, double scale,
                        double angle)
{
    m_router->applyPinch(shape, gestureState, centre, delta, scale, angle);
}
void Canvas::pinchView() { m_router->pinchView(); }
void Canvas::resetShakeDetection() { m_router->resetShakeDetection(); }
bool Canvas::detectShake(TouchState *state) { return m_router->detectShake(state); }

void Canvas::tapGesture(TouchState *state, GestureState gestureState) { m_router->tapGesture(state, gestureState); }
void Canvas::doubleTapGesture(TouchState *state, GestureState gestureState)
{
    m_router->doubleTapGesture(state, gestureState);
}
void Canvas::holdGesture(TouchState *state, GestureState gestureState) { m_router->holdGesture(state, gestureState); }
void Canvas::panGesture(TouchState *state, GestureState gestureState) { m_router->panGesture(state, gestureState); }
void Canvas::swipeGesture(TouchState *state, GestureState gestureState) { m_router->swipeGesture(state, gestureState); }
void Canvas::pinchGesture(QVector<TouchState *> shapeTouches, GestureState gestureState, double scaleDelta,
                          double angleDelta)
{
    m_router->pinchGesture(std::move(shapeTouches), gestureState, scaleDelta, angleDelta);
}
void Canvas::allTouchesEnded() { m_router->allTouchesEnded(); }
void Canvas::holdStart(QPointF position) { m_router->holdStart(position); }
void Canvas::holdCancel() { m_router->holdCancel(); }
