// Canvas: where each pointer event goes. Select mode hands it to the gesture
// recognizer; every other mode gives each contact point a tool of its own
// (a new shape from the tool factory, the eraser, the colour picker or the
// crop tool), adds finished shapes to the page, groups strokes drawn close
// together, and drags shapes over drop targets. Also the view transform of a
// split-screen canvas, the mouse wheel and the mouse double click.

#include "canvas/Canvas.h"

#include "app/Clock.h"
#include "canvas/BackgroundPaint.h"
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

qint64 Canvas::wallClockMs() const
{
    return m_wallClockBase + Clock::nowMs();
}

void Canvas::initPointerRouting()
{
    m_wallClockBase = QDateTime::currentMSecsSinceEpoch() - Clock::nowMs();
    m_recognizer = new GestureRecognizer(this);
    m_recognizer->setParent(this);
    connect(m_recognizer, &GestureRecognizer::tapGesture, this, &Canvas::tapGesture);
    connect(m_recognizer, &GestureRecognizer::doubleTapGesture, this, &Canvas::doubleTapGesture);
    connect(m_recognizer, &GestureRecognizer::holdGesture, this, &Canvas::holdGesture);
    connect(m_recognizer, &GestureRecognizer::panGesture, this, &Canvas::panGesture);
    connect(m_recognizer, &GestureRecognizer::swipeGesture, this, &Canvas::swipeGesture);
    connect(m_recognizer, &GestureRecognizer::pinchGesture, this, &Canvas::pinchGesture);
    connect(m_recognizer, &GestureRecognizer::holdStart, this, &Canvas::holdStart);
    connect(m_recognizer, &GestureRecognizer::holdCancel, this, &Canvas::holdCancel);
}

void Canvas::setToolMode(ToolMode mode)
{
    if (mode == m_toolMode)
        return;
    m_toolMode = mode;
    if (mode != ToolMode::Select && mode != ToolMode::PickColor && mode != ToolMode::Crop)
        deselectAll();
}

// --- Pointer handlers -----------------------------------------------------------

void Canvas::pointerPressEvent(PointerEvent *event)
{
    handlePointerEvent(event, true);
}

void Canvas::pointerMoveEvent(PointerEvent *event)
{
    handlePointerEvent(event, false);
}

void Canvas::pointerReleaseEvent(PointerEvent *event)
{
    handlePointerEvent(event, false);
}

void Canvas::handlePointerEvent(PointerEvent *event, bool press)
{
    // A stroke still painted on a worker is shown first: what follows may
    // change the shapes, the buffer or the live layer it left its ink in.
    finishBackgroundPaint();
    preparePointerEvent(event);
    if (press) {
        if (!event->contactPoints().isEmpty())
            m_pressPosition = event->contactPoints().first()->pos();
        closeOpenMenu();
        emit requestActivation();
    }
    if (m_toolMode == ToolMode::Select) {
        // Held shapes and gesture tools paint into the live layer.
        m_liveLayerClean = false;
        m_recognizer->processPointerEvent(event);
    }
    else
        toolPointerEvent(event);
    if (auto *quick = qobject_cast<QuickWidget *>(m_renderer->m_quickWidget.data())) {
        if (!needsWidgetPaint())
            quick->renderNow(true);
    }
}

void Canvas::preparePointerEvent(PointerEvent *event)
{
    m_contacts = event->copyContactPoints();
    if (!isViewTransformed())
        return;
    for (PointerEvent::ContactPoint *contact : event->contactPoints())
        mapContactPoint(contact);
}

void Canvas::mapContactPoint(PointerEvent::ContactPoint *contact) const
{
    if (!contact)
        return;
    QMatrix toWidget;
    toWidget.translate(-m_viewOffset.x(), -m_viewOffset.y());
    toWidget.scale(m_viewScale, m_viewScale);
    contact->setMatrix(toWidget.inverted());
}

void Canvas::toolPointerEvent(PointerEvent *event)
{
    const ShapePtr focused = focusedContainer();
    const PointerEventType type = event->eventType();
    const bool pressEvent = type == PointerPress;
    const bool releaseEvent = type == PointerRelease || type == PointerOther;
    QList<PointerEvent::ContactPoint *> &points = event->contactPoints();

    if (pressEvent) {
        // Counted as the page's shapes come and go, so a press does not walk
        // the page.
        m_pageHasGroup = m_page && m_activity.pageHasGroups();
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
            const ShapePtr s = shapeAt(p, false);
            if (s && (isSelected(s.get()) || s == focused)) {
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
        const double width = m_style->lineWidth() * factor;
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
            if (!m_renderer->m_overlay || needsWidgetPaint()) {
                // Painted into the widget's live layer here, in the event
                // handler, and shown by the repaint at the end of it: no
                // frame of the scene in between.
                m_renderer->drawLive(id, t.get(), pos, width, &drawnInWidget);
                drewInWidget = widgetDrew = true;
                repaintNow = true;
            } else {
                if (!incremental)
                    updateRect(t->outerRect().toAlignedRect());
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
                        addShape(shape);
                    } else if (m_page) {
                        executeCommand(std::make_shared<AnnotateCommand>(container, shape, m_page));
                    }
                    shape->setTimeStamp(quint64(wallClockMs() / 1000));
                    renderShape(shape);
                    if (shape->groupsWithRecentStrokes())
                        groupWithPreviousStroke(shape);
                }
            }
            m_toolsByContact.remove(id);
            m_pressTimes.remove(id);
            finishedLiveRects += m_liveRects.take(id);
            if (tapHappened && !tapConsumed)
                deselectAll();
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
                renderInteraction(incremental, false);
        }
    }

    // Only what a finished tool changed among the resting shapes is painted
    // again; a new stroke was painted into the buffer on its own.
    if (!restingArea.isEmpty()) {
        const QRect area = restingArea.toAlignedRect().adjusted(-2, -2, 2, 2);
        renderShapes(&area, false);
        repaintNow = true;
    }
    QRect r = widgetDrew ? QRect() : activeArea();
    if (!restingArea.isEmpty())
        r = r.united(restingArea.toAlignedRect().adjusted(-2, -2, 2, 2));
    if (isViewTransformed() && !widgetDrew)
        r = mapRectToView(r);
    QRegion repaintArea = drawnInWidget;
    if (!r.isNull())
        repaintArea += r;
    if (!releaseEvent) {
        if (repaintNow && !repaintArea.isEmpty()) {
            if (widgetDrew)
                m_renderer->repaintLive(repaintArea);
            else
                repaintRect(r);
        }
        return;
    }
    // The last point of a lifted contact shows at once too, over a scene.
    // (Without one a paint now would wait for the worker that paints the
    // stroke into the buffer; the stroke shows from there.)
    if (widgetDrew && !drawnInWidget.isEmpty() && m_renderer->m_overlay)
        m_renderer->repaintLive(drawnInWidget);
    // What the finished tools painted leaves the live layer, only where they
    // drew (a stroke's band, not its whole rectangle); the rest of the layer
    // is already clear.
    QRegion changed = repaintArea;
    for (const QRect &live : qAsConst(finishedLiveRects))
        changed += live;
    // On the QML path a stroke that joins no group reaches the tiles with
    // the layers' next sync.
    const bool painting = BackgroundPaint::isEnabled()
        && ((m_renderer->m_bufferPaint && m_renderer->m_bufferPaint->isPending())
            || (restingLayers() && (restingLayers()->backgroundPaint()->isPending() || m_renderer->m_layerSyncScheduled)));
    if (painting && m_toolsByContact.isEmpty() && m_select->heldShapes().isEmpty()) {
        // The finished stroke is painted on a worker: its live ink stays
        // until the buffer or the scene shows it (backgroundPaintApplied).
        m_renderer->m_releaseTail += changed;
        m_renderer->m_releaseTailInWidget = !finishedLiveRects.isEmpty();
        m_renderer->m_releaseTailPending = true;
        return;
    }
    clearReleasedInk(changed, !finishedLiveRects.isEmpty());
}

void Canvas::clearReleasedInk(const QRegion &changed, bool inWidget)
{
    if (m_renderer->m_overlay)
        clearBufferDelayed();
    // With a QML host, ink is drawn in the widget's layer too: left there,
    // it would show again under the next stroke.
    if (!m_renderer->m_liveLayer.isNull() && (!m_renderer->m_overlay || inWidget)) {
        if (!m_toolsByContact.isEmpty() || !m_select->heldShapes().isEmpty()) {
            // Other fingers still draw, maybe over the same pixels: only the
            // finished tools' areas leave, and what the others drew there is
            // painted again.
            if (m_select->heldShapes().isEmpty() && !changed.isEmpty())
                m_renderer->repaintLiveTools(changed);
            else
                renderInteraction(false, false);
        } else {
            // Nothing else is in the layer: it is emptied whole, and its
            // memory goes back to the system.
            m_renderer->m_liveLayer.clear();
            m_renderer->m_liveInk = false;
            m_renderer->m_liveLayerClearIn = changed.isEmpty() ? QRegion(m_renderer->m_liveLayer.image().rect()) : changed;
        }
        m_liveLayerClean = m_toolsByContact.isEmpty() && m_select->heldShapes().isEmpty();
    }
    if (changed.isEmpty())
        return;
    if (m_renderer->m_overlay && !needsWidgetPaint() && !inWidget) {
        repaintRect(changed.boundingRect());
    } else if (m_renderer->m_painting || (m_renderer->m_overlay && !needsWidgetPaint())) {
        // Asked for from a paint of the widget, or the scene shows the
        // stroke now: shown by the next paint, with the scene's own.
        m_modified = true;
        update(changed);
        return;
    } else {
        m_modified = true;
        repaint(changed);
    }
    m_renderer->m_liveLayerClearIn = QRegion();
}

QRect Canvas::toolArea(const Tool *tool) const
{
    const QRectF area = tool->paintsIncrementally() ? tool->incrementalRect() : tool->boundingRect();
    if (area.isNull())
        return QRect();
    const QRect r = withActiveMargin(area);
    return isViewTransformed() ? mapRectToView(r) : r;
}

void Canvas::addLiveRect(QVector<QRect> *rects, const QRect &area)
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

bool Canvas::liveLayerEmptiedByRelease(bool incremental) const
{
    // The overlay is cleared after the next frame (see toolPointerEvent): an
    // incremental render with nothing left to show would only make the scene
    // load and scan the overlay once more.
    return m_renderer->m_overlay && incremental && m_toolsByContact.isEmpty() && m_select->heldShapes().isEmpty() && !m_dropTarget
        && !m_panTool && m_toolMode != ToolMode::Crop;
}

void Canvas::clearLiveLayer()
{
    if (m_renderer->m_overlay) {
        // Already cleared (after the last release's frame) and nothing shown
        // since: clearing again would repaint and rescan the whole layer.
        if (m_renderer->m_overlay->item() && m_renderer->m_overlay->isUpToDate() && m_renderer->m_overlay->shownArea().isEmpty())
            return;
        clearBuffer();
        return;
    }
    // After a release that cleared what it drew there is nothing to clear.
    if (m_liveLayerClean || m_renderer->m_liveLayer.isNull())
        return;
    m_renderer->m_liveLayer.clear();
    m_renderer->m_liveInk = false;
    m_liveLayerClean = true;
    redraw();
}

std::shared_ptr<Tool> Canvas::createTool()
{
    setModified(true);
    if (m_toolMode == ToolMode::PickColor)
        return std::make_shared<ColorPicker>(this);
    if (m_toolMode == ToolMode::Erase) {
        auto eraser = std::make_shared<Eraser>(this);
        eraser->setDiameter(m_style->lineWidth() * 7.5);
        return eraser;
    }
    if (m_toolMode == ToolMode::Crop && m_cropTarget)
        return std::make_shared<CropTool>(m_cropTarget, this);
    if (!m_toolFactory)
        return nullptr;
    const ShapePtr shape = m_toolFactory();
    if (!shape)
        return nullptr;
    m_style->applyTo(*shape);
    return shape;
}

QRect Canvas::activeArea() const
{
    QRectF area;
    for (const ShapePtr &shape : m_select->heldShapes()) {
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

void Canvas::groupWithPreviousStroke(ShapePtr shape)
{
    const ShapePtr previous = m_lastStroke;
    m_previousStroke = previous;
    m_lastStroke = shape;
    if (!m_autoGroupStrokes || !previous || !shape || focusedContainer() || !m_page)
        return;
    const qint64 gap = qint64(shape->timeStamp()) - qint64(previous->timeStamp());
    if (gap < 0 || gap > autoGroupSeconds)
        return;
    const double grow = autoGroupDistance / 2;
    const QRectF a = shape->boundingRect().adjusted(-grow, -grow, grow, grow);
    const QRectF b = previous->boundingRect().adjusted(-grow, -grow, grow, grow);
    if (!a.intersects(b))
        return;

    // On the QML path the group rests on top of its layer: only the new
    // stroke's pixels are added there (a plain group paints just its
    // children, in order).
    RestingLayers *layers = restingLayers();
    const QRect previousArea = RestingLayers::shapeArea(previous.get());
    const bool plainGroup = previous && !previous->isInfiniteClone()
        && typeid(*previous) == typeid(Container);
    // The layers hear of the grouped shapes' changes only when the quick
    // path below does not apply.
    const auto quiet = [this](Shape *a, Shape *b) {
        m_renderer->m_quietRestingShapes = {a, b};
        m_renderer->m_quietRestingChanged = false;
    };
    const auto speak = [this](bool handled) {
        const QList<Shape *> shapes = m_renderer->m_quietRestingShapes;
        const bool changed = m_renderer->m_quietRestingChanged;
        m_renderer->m_quietRestingShapes.clear();
        m_renderer->m_quietRestingChanged = false;
        if (!handled && changed) {
            for (Shape *s : shapes)
                restingShapeChanged(s);
        }
    };
    if (auto group = std::dynamic_pointer_cast<Container>(previous)) {
        quiet(group.get(), shape.get());
        group->addChild(shape, true);
        group->fitToChildren();
        group->setTimeStamp(shape->timeStamp());
        m_page->removeShape(shape);
        if (m_document)
            m_document->removeAddShapeCommands(shape);
        m_lastStroke = previous;
        speak(layers && plainGroup && group->children().last() == shape
              && layers->appendToTop(group.get(), shape.get(), previousArea));
        return;
    }
    auto group = std::make_shared<Container>(this);
    quiet(previous.get(), shape.get());
    m_renderer->m_quietRestingShapes.append(group.get());
    group->addChild(previous, true);
    group->addChild(shape, true);
    group->fitToChildren();
    group->setTimeStamp(shape->timeStamp());
    m_page->removeShape(shape);
    m_page->removeShape(previous);
    if (m_document) {
        m_document->removeAddShapeCommands(shape);
        m_document->removeAddShapeCommands(previous);
    }
    addShape(group);
    m_lastStroke = group;
    speak(layers && layers->replaceTop(previous.get(), group.get(), shape.get(), previousArea));
}

// --- Drop targets ------------------------------------------------------------------

ShapePtr Canvas::dropTargetFor(const ShapePtr &shape) const
{
    return m_page ? dropTargetAmong(shape, m_page->shapes()) : nullptr;
}

ShapePtr Canvas::dropTargetAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes) const
{
    if (!shape || !m_page)
        return nullptr;
    if (const ShapePtr owner = shape->ownerShape())
        return owner;
    const ShapePtr fullScreen = m_page->fullScreenShape();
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

QList<ShapePtr> Canvas::dropCandidatesFor(const ShapePtr &shape) const
{
    QList<ShapePtr> candidates;
    if (!shape || !m_page)
        return candidates;
    for (const ShapePtr &o : m_page->shapes()) {
        if (o && o != shape && (o->acceptsDrop(shape) || std::dynamic_pointer_cast<Container>(o)))
            candidates.append(o);
    }
    return candidates;
}

void Canvas::dragOverAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes)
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

bool Canvas::dropShapeAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes)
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

void Canvas::dragOver(const ShapePtr &shape)
{
    if (m_page)
        dragOverAmong(shape, m_page->shapes());
}

bool Canvas::dropShape(const ShapePtr &shape)
{
    if (!m_page) {
        m_dropTarget.reset();
        return false;
    }
    return dropShapeAmong(shape, m_page->shapes());
}

// --- View transform ---------------------------------------------------------------

QPointF Canvas::mapToPage(QPointF point) const
{
    return (point + QPointF(m_viewOffset)) / m_viewScale;
}

void Canvas::setViewOffset(QPoint offset)
{
    if (offset == m_viewOffset)
        return;
    setViewTransform(offset, m_viewScale);
    applyViewToScene();
    redraw();
}

void Canvas::setViewScale(double scale)
{
    if (!std::isfinite(scale))
        return;
    scale = qBound(m_minViewScale, scale, m_maxViewScale);
    if (scale == m_viewScale)
        return;
    setViewTransform(m_viewOffset, scale);
    applyViewToScene();
    redraw();
}

void Canvas::applyViewToScene()
{
    if (!m_renderer->m_quickWidget)
        return;
    if (QQuickItem *root = sceneRoot()) {
        root->setTransformOrigin(QQuickItem::TopLeft);
        root->setX(-m_viewOffset.x());
        root->setY(-m_viewOffset.y());
        root->setScale(m_viewScale);
    }
}

// --- Wheel and double click ----------------------------------------------------------

void Canvas::wheelEvent(QWheelEvent *event)
{
    QPointF p = event->position();
    if (isViewTransformed())
        p = mapToPage(p);
    if (const ShapePtr s = shapeAt(p, true)) {
        s->wheel(event->angleDelta().y());
        event->accept();
    }
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPointF p = event->localPos();
    if (isViewTransformed())
        p = mapToPage(p);
    const qint64 now = Clock::nowMs();
    if (now - m_lastDoubleTapTime > doubleTapGuardMs) {
        if (const ShapePtr s = shapeAt(p, true))
            s->doubleTapped(p);
    }
    m_lastDoubleTapTime = now;
}
