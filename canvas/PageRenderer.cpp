// How a canvas shows its page: painting, the raster buffers of a canvas
// without QML host, and the QML layer (scene items, components, the overlay
// and the resting layers).

#include "canvas/PageRenderer.h"

#include "app/Platform.h"
#include "canvas/BackgroundPaint.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasSelection.h"
#include "canvas/FrameCounter.h"
#include "canvas/InteractionOverlay.h"
#include "canvas/PointerRouter.h"
#include "canvas/QuickWidget.h"
#include "canvas/RestingLayers.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "ui/ImageItem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kBufferMargin = 128;
constexpr int kOverlayZ = 9999;
constexpr int kBackgroundZ = -1001;
constexpr int kFrameCounterZ = 10000;

constexpr QPainter::RenderHints kRenderHints = QPainter::Antialiasing | QPainter::TextAntialiasing
    | QPainter::SmoothPixmapTransform;

void preparePainter(QPainter *painter)
{
    painter->setRenderHints(kRenderHints);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
}

bool showsControls(const Shape *shape)
{
    return !shape->isInfiniteClone() && !shape->isFullScreen();
}

// A container's children are no page shapes; with QML they show as items of
// their own, without it they are painted here, after their container.
void paintWithChildren(Shape *shape, QPainter *painter)
{
    shape->paint(painter);
    if (auto *container = qobject_cast<Container *>(shape)) {
        for (const ShapePtr &child : container->shownChildren()) {
            if (child)
                paintWithChildren(child.get(), painter);
        }
    }
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    return root->findChild<QQuickItem *>(name);
}

} // namespace

PageRenderer::PageRenderer(Canvas &canvas)
    : m_canvas(canvas)
{
}

PageRenderer::~PageRenderer()
{
    delete m_textureRendererComponent;
}

// --- Repaint requests ---------------------------------------------------------

void PageRenderer::redraw()
{
    m_canvas.m_modified = true;
    if (m_overlay && !needsWidgetPaint())
        m_overlay->invalidate();
    else
        m_canvas.update();
}

void PageRenderer::updateRect(const QRect &rect)
{
    m_canvas.m_modified = true;
    if (m_overlay && !needsWidgetPaint())
        invalidateOverlay(rect);
    else
        m_canvas.update(rect);
}

void PageRenderer::repaintRect(const QRect &rect)
{
    m_canvas.m_modified = true;
    if (m_overlay && !needsWidgetPaint())
        invalidateOverlay(rect);
    else
        m_canvas.repaint(rect);
}

void PageRenderer::invalidateOverlay(const QRect &rect)
{
    // The overlay repaints only the area asked for (and what it showed
    // before), so that area must hold everything the live layer paints now.
    // The selected, focused, held and sync-source shapes paint around them
    // (frames, control strips, their own decorations): each one's decorated
    // area is added. Layers whose paint is not bounded, the tools of the
    // contacts (their feedback) and shapes that cannot say how far they
    // paint take the whole overlay.
    if (!overlayPaintIsBounded()) {
        m_overlay->invalidate();
        return;
    }
    QRectF area = rect;
    bool known = true;
    auto addDecorated = [&area, &known](const Shape *shape) {
        if (!shape || !known)
            return;
        const QRectF decorated = shape->decoratedRect();
        if (decorated.isNull())
            known = false;
        else
            area = area.united(decorated);
    };
    for (const ShapePtr &shape : qAsConst(m_canvas.selection().shapes()))
        addDecorated(shape.get());
    for (const ShapePtr &shape : qAsConst(m_canvas.selection().heldShapes()))
        addDecorated(shape.get());
    const ShapePtr focused = m_canvas.m_page->focusedContainer();
    addDecorated(focused.get());
    for (const ShapePtr &source : m_canvas.m_page->syncSourceShapes())
        addDecorated(source.get());
    if (!known) {
        m_overlay->invalidate();
        return;
    }
    m_overlay->invalidate(area.toAlignedRect());
}

bool PageRenderer::unboundedLayerShown() const
{
    const PointerRouter &router = *m_canvas.m_router;
    return m_canvas.m_desktopMode || m_canvas.m_frameVisible || router.m_selectionLasso || router.m_panTool
           || router.m_dropTarget || m_canvas.m_infiniteCloneSource
           || (router.m_toolMode == ToolMode::Crop && !router.m_cropRect.isNull()) || !router.m_toolsByContact.isEmpty();
}

bool PageRenderer::overlayPaintIsBounded() const
{
    return m_canvas.m_page && !m_canvas.isViewTransformed() && !unboundedLayerShown();
}

void PageRenderer::updateShape(Shape *shape)
{
    if (!shape)
        return;
    if (ShapePtr found = m_canvas.m_page ? m_canvas.m_page->findShape(shape) : nullptr) {
        updateShape(found);
        return;
    }
    // A shape of a page not shown: its layers repaint it when shown again.
    for (const auto &layers : m_restingLayers) {
        if (layers->contains(shape))
            layers->invalidateShape(shape);
    }
}

void PageRenderer::updateShape(ShapePtr shape)
{
    if (!shape)
        return;
    updateShapeLayers(shape);
    const QRectF area = shape->outerRect();
    updateRect(m_canvas.isViewTransformed() ? m_canvas.mapRectToView(area) : area.toAlignedRect());
}

void PageRenderer::updateShapeLayers(const ShapePtr &shape)
{
    if (!shape)
        return;
    m_canvas.m_modified = true;
    if (!m_canvas.selection().heldShapes().isEmpty() || !m_canvas.m_router->m_toolsByContact.isEmpty())
        m_interactionStale = !m_overlay;
    if (m_canvas.selection().heldShapes().contains(shape)) {
        if (!m_canvas.selection().pendingRepaint().contains(shape))
            m_canvas.selection().pendingRepaint().append(shape);
        // A held shape moves with its own item, between the layers around it.
        // Its layer lets it go at once, repainting the area it left once,
        // rather than repainting it at every move until the next sync.
        liftShape(shape.get());
        RestingLayers *layers = restingLayers();
        if (layers && layers->contains(shape.get()) && showsOwnItem(shape.get()))
            syncRestingLayers();
    }
    if (RestingLayers *layers = restingLayers())
        layers->invalidateShape(shape.get());
}

void PageRenderer::repaintAll()
{
    m_canvas.m_modified = true;
    renderShapes(nullptr, true);
    // After arranging and edits: shapes that changed without a word are
    // found by their areas.
    if (RestingLayers *layers = restingLayers())
        layers->refreshAreas();
    redraw();
}

// --- Buffers ------------------------------------------------------------------

bool PageRenderer::needsWidgetPaint() const
{
    if (m_canvas.m_router->m_toolMode == ToolMode::PickColor)
        return true;
    // A finished stroke's ink stays in the widget's live layer until the
    // scene shows the stroke.
    if (m_releaseTailPending && m_releaseTailInWidget)
        return true;
    // Everything a contact draws (ink of every line style, the outline of a
    // line or an auto-shape being drawn, the eraser's trail) is painted by
    // the widget itself in the event handler, without waiting for a frame of
    // the scene. The crop rectangle of crop mode stays with the scene's live
    // layer, with the rest of the crop's feedback.
    if (m_canvas.m_router->m_toolsByContact.isEmpty())
        return false;
    if (m_canvas.m_router->m_toolMode == ToolMode::Draw || m_canvas.m_router->m_toolMode == ToolMode::Erase)
        return true;
    return m_canvas.m_router->m_toolMode == ToolMode::Crop ? !m_canvas.m_cropTarget : m_canvas.m_router->m_toolMode != ToolMode::Select;
}

namespace {

// Side of the cells in which the widget's live layer tracks where a tool
// that is painted whole at every point (a line, an auto-shape's outline)
// has paint.
constexpr int kLiveCell = 16;

int cellOf(int pixel)
{
    return pixel >= 0 ? pixel / kLiveCell : -((-pixel + kLiveCell - 1) / kLiveCell);
}

} // namespace

void PageRenderer::drawLive(int id, Tool *tool, QPointF pos, double width, QRegion *drawn)
{
    m_liveLayerClearIn = QRegion();
    QVector<QRect> &rects = m_canvas.m_router->m_liveRects[id];
    if (m_liveLayer.isNull()) {
        tool->addPoint(pos, width);
        return;
    }
    if (tool->paintsIncrementally()) {
        // Its newest part only, over what it painted before.
        tool->addPoint(pos, width);
        {
            QPainter painter(&m_liveLayer.image());
            m_canvas.applyViewTransform(&painter);
            preparePainter(&painter);
            tool->paintIncremental(&painter);
        }
        const QRect area = m_canvas.m_router->toolArea(tool);
        PointerRouter::addLiveRect(&rects, area);
        *drawn += area;
    } else {
        // Painted whole at every point: its last picture leaves the layer
        // where it was (its band, not its rectangle), and what the other
        // contacts drew there is painted again.
        QRegion before;
        for (const QRect &rect : qAsConst(rects))
            before += rect;
        m_liveLayer.clear(before);
        tool->addPoint(pos, width);
        {
            QPainter painter(&m_liveLayer.image());
            m_canvas.applyViewTransform(&painter);
            preparePainter(&painter);
            tool->paint(&painter);
        }
        const QRegion after = paintedCells(tool);
        rects = QVector<QRect>(after.begin(), after.end());
        *drawn += before;
        *drawn += after;
        if (!before.isEmpty() && m_canvas.m_router->m_toolsByContact.size() > 1) {
            QPainter painter(&m_liveLayer.image());
            painter.setClipRegion(before);
            m_canvas.applyViewTransform(&painter);
            preparePainter(&painter);
            for (const std::shared_ptr<Tool> &other : qAsConst(m_canvas.m_router->m_toolsByContact)) {
                if (other.get() != tool)
                    other->paint(&painter);
            }
        }
    }
    m_liveInk = true;
    m_interactionImageValid = true;
}

QRegion PageRenderer::paintedCells(Tool *tool) const
{
    const QRectF outer = tool->outerRect();
    if (outer.isEmpty())
        return QRegion();
    // (antialiased edges reach a pixel beyond)
    const QRect area = (m_canvas.isViewTransformed() ? m_canvas.mapRectToView(outer) : outer.toAlignedRect())
                           .adjusted(-2, -2, 2, 2)
                           .intersected(m_liveLayer.image().rect());
    if (area.isEmpty())
        return QRegion();
    const int left = cellOf(area.left());
    const int top = cellOf(area.top());
    const int columns = cellOf(area.right()) - left + 1;
    const int rows = cellOf(area.bottom()) - top + 1;
    if (columns <= 3 || rows <= 3 || !tool->paintsGeometryOnly())
        return QRegion(area);
    // The tool painted into a picture of one pixel per cell: the cells with
    // paint, and their neighbours (lines that only graze a cell).
    QImage mask(columns, rows, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.scale(1.0 / kLiveCell, 1.0 / kLiveCell);
        painter.translate(-left * kLiveCell, -top * kLiveCell);
        m_canvas.applyViewTransform(&painter);
        preparePainter(&painter);
        tool->paint(&painter);
    }
    QVector<bool> near(columns);
    QRegion cells;
    for (int y = 0; y < rows; ++y) {
        near.fill(false);
        for (int dy = -1; dy <= 1; ++dy) {
            if (y + dy < 0 || y + dy >= rows)
                continue;
            const uchar *line = mask.constScanLine(y + dy);
            for (int x = 0; x < columns; ++x) {
                if (line[x] == 0)
                    continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    if (x + dx >= 0 && x + dx < columns)
                        near[x + dx] = true;
                }
            }
        }
        for (int x = 0; x < columns;) {
            if (!near[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < columns && near[x])
                ++x;
            cells += QRect((left + start) * kLiveCell, (top + y) * kLiveCell, (x - start) * kLiveCell, kLiveCell);
        }
    }
    // Nothing the small picture shows (a tool painting below its scale): its
    // whole area.
    return cells.isEmpty() ? QRegion(area) : cells;
}

void PageRenderer::repaintLive(const QRegion &area)
{
    m_canvas.m_modified = true;
    if (m_painting) {
        m_canvas.update(area);
        return;
    }
    const quint64 paintsBefore = m_widgetPaints;
    m_canvas.repaint(area);
    if (m_widgetPaints != paintsBefore)
        return;
    // A window that composes OpenGL content (the scene's widget) turns a
    // repaint that comes within a frame of its last composition into a posted
    // update: the ink would wait for the events queued before it. The window
    // is painted and brought to the screen now instead, and the posted update
    // (which would compose the window once more, with nothing new) is dropped.
    QWidget *window = m_canvas.window();
    QEvent flush(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &flush);
    QCoreApplication::removePostedEvents(window, QEvent::UpdateRequest);
}

void PageRenderer::repaintLiveTools(const QRegion &area)
{
    m_liveLayer.clear(area);
    QPainter painter(&m_liveLayer.image());
    painter.setClipRegion(area);
    m_canvas.applyViewTransform(&painter);
    preparePainter(&painter);
    for (const std::shared_ptr<Tool> &tool : qAsConst(m_canvas.m_router->m_toolsByContact))
        tool->paint(&painter);
    m_liveInk = !m_canvas.m_router->m_toolsByContact.isEmpty();
    m_interactionImageValid = true;
}

bool PageRenderer::interactionSettled() const
{
    if (!m_canvas.m_router->m_toolsByContact.isEmpty())
        return false;
    for (const ShapePtr &shape : m_canvas.selection().heldShapes()) {
        if (!m_canvas.selection().pendingRepaint().contains(shape))
            return false;
    }
    return true;
}

void PageRenderer::renderShapes(const QRect *area, bool redraw)
{
    if (sceneRoot()) {
        // The scene shows the resting shapes through the page's layers.
        // Their changes reach them as they happen (the page's signals,
        // updateShape, restingShapeChanged), so bringing them up to date is
        // all a full render needs; an area is repainted.
        syncRestingLayers();
        if (RestingLayers *layers = restingLayers()) {
            if (area)
                layers->invalidate(*area);
        }
        if (redraw)
            this->redraw();
        return;
    }
    if (m_shapeBuffer.isNull())
        return;
    finishBackgroundPaint();
    if (!area) {
        m_shapeBuffer.fill(Qt::transparent);
    } else {
        QPainter clear(&m_shapeBuffer);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(*area, Qt::transparent);
    }
    if (m_canvas.m_page) {
        QPainter painter(&m_shapeBuffer);
        preparePainter(&painter);
        m_canvas.applyViewTransform(&painter);
        for (const ShapePtr &shape : m_canvas.m_page->shapes()) {
            if (!shape)
                continue;
            if (area && !shape->outerRect().toRect().intersects(*area))
                continue;
            if (m_canvas.selection().heldShapes().contains(shape))
                continue;
            bool isTool = false;
            for (const std::shared_ptr<Tool> &tool : qAsConst(m_canvas.m_router->m_toolsByContact))
                isTool = isTool || tool.get() == shape.get();
            if (isTool)
                continue;
            paintWithChildren(shape.get(), &painter);
        }
    }
    if (redraw)
        this->redraw();
}

void PageRenderer::renderShape(ShapePtr shape)
{
    if (shape && !sceneRoot() && !m_shapeBuffer.isNull() && BackgroundPaint::mayRecord(shape.get())) {
        // A stroke is recorded here and painted into the buffer on a worker
        // while the GUI thread goes on; its live ink shows it meanwhile, and
        // every reader of the buffer waits for the worker.
        const QPicture recording = BackgroundPaint::record([&](QPainter *painter) { paintWithChildren(shape.get(), painter); });
        if (BackgroundPaint::suits(shape.get())) {
            if (!m_bufferPaint) {
                m_bufferPaint = new BackgroundPaint(&m_canvas);
                QObject::connect(m_bufferPaint, &BackgroundPaint::applied, &m_canvas, &Canvas::backgroundPaintApplied);
            }
            QImage *buffer = &m_shapeBuffer;
            const QPoint offset = m_canvas.m_viewOffset;
            const double scale = m_canvas.m_viewScale;
            m_bufferPaint->start(
                [buffer, recording, offset, scale]() {
                    QPainter painter(buffer);
                    preparePainter(&painter);
                    painter.translate(-offset);
                    painter.scale(scale, scale);
                    BackgroundPaint::play(recording, &painter);
                },
                [] {});
            m_canvas.m_modified = true;
            return;
        }
    }
    if (shape && !sceneRoot() && !m_shapeBuffer.isNull()) {
        finishBackgroundPaint();
        QPainter painter(&m_shapeBuffer);
        preparePainter(&painter);
        m_canvas.applyViewTransform(&painter);
        paintWithChildren(shape.get(), &painter);
    }
    m_canvas.m_modified = true;
}

void PageRenderer::renderInteraction(bool incremental, bool redraw)
{
    // A released stroke's ink waiting in the live layer leaves first: what
    // is drawn now goes where the layer shows without it. (Not from within a
    // paint of the layer, which that would repaint.)
    if (m_releaseTailPending && !m_paintingLayer)
        finishBackgroundPaint();
    const bool toOverlay = m_overlay && !needsWidgetPaint();
    QPaintDevice *target = nullptr;
    if (toOverlay)
        target = m_overlay->pixmap().isNull() ? nullptr : &m_overlay->pixmap();
    else if (!m_liveLayer.isNull())
        target = &m_liveLayer.image();
    if (!target)
        return;
    if (!incremental) {
        if (toOverlay)
            target = &m_overlay->emptiedPixmap();
        else
            m_liveLayer.clear();
    }
    if (!toOverlay) {
        m_liveInk = true;
        m_liveLayerClearIn = QRegion();
    }
    QRectF touched;
    {
        QPainter painter(target);
        m_canvas.applyViewTransform(&painter);
        preparePainter(&painter);
        for (const ShapePtr &shape : qAsConst(m_canvas.selection().heldShapes())) {
            if (m_canvas.selection().pendingRepaint().contains(shape))
                continue;
            incremental ? shape->paintIncremental(&painter) : shape->paint(&painter);
            touched = touched.united(shape->outerRect());
        }
        for (const std::shared_ptr<Tool> &tool : qAsConst(m_canvas.m_router->m_toolsByContact)) {
            incremental ? tool->paintIncremental(&painter) : tool->paint(&painter);
            touched = touched.united(incremental ? tool->incrementalRect() : tool->outerRect());
        }
        if (!incremental && m_canvas.m_page) {
            const ShapePtr focused = m_canvas.m_page->focusedContainer();
            if (focused && showsControls(focused.get()))
                focused->paintDecorations(&painter);
        }
        if (m_canvas.m_router->m_toolMode == ToolMode::Crop && !m_canvas.m_router->m_cropRect.isNull() && m_canvas.m_router->m_toolsByContact.isEmpty())
            paintCropRect(&painter);
        if (m_canvas.m_router->m_dropTarget)
            m_canvas.m_router->m_dropTarget->paintFeedback(&painter);
        if (m_canvas.m_router->m_panTool)
            m_canvas.m_router->m_panTool->paintFeedback(&painter);
    }
    m_interactionImageValid = !toOverlay;
    if (redraw && !m_overlay && !touched.isEmpty())
        m_canvas.repaint(m_canvas.isViewTransformed() ? m_canvas.mapRectToView(touched) : touched.toAlignedRect().adjusted(-2, -2, 2, 2));
    m_canvas.m_modified = true;
    if (toOverlay)
        m_overlay->refreshImageId();
}

void PageRenderer::paint(QPaintEvent *event)
{
    ++m_widgetPaints;
    // Without a QML host the buffers are the only picture of the page.
    const bool noScene = !sceneRoot();
    if (!m_canvas.m_desktopMode && !needsWidgetPaint() && !noScene)
        return;
    // The buffer is read below: a stroke being painted into it goes in
    // first, and its live ink leaves (areas outside this paint show the
    // same either way; they are updated later).
    m_painting = true;
    if (noScene)
        finishBackgroundPaint();
    m_painting = false;
    QPainter painter(&m_canvas);
    if (noScene && !m_canvas.m_desktopMode) {
        QColor background = m_canvas.m_page ? m_canvas.m_page->background() : QColor(Qt::white);
        if (background.alpha() == 0)
            background = m_canvas.m_document ? m_canvas.m_document->background() : QColor(Qt::white);
        // Under a clip of many rectangles (a stroke's band) Qt fills span by
        // span; each rectangle under a clip of its own is a plain fill.
        const QRegion &region = event->region();
        for (const QRect &part : region) {
            if (region.rectCount() > 1)
                painter.setClipRect(part);
            painter.fillRect(part, background);
        }
        painter.setClipping(false);
    }
    paintInteractionLayer(&painter, event->rect(), event->region());
}

void PageRenderer::paintInteractionLayer(QPainter *painter, const QRect &area, const QRegion &parts)
{
    const QScopedValueRollback<bool> painting(m_paintingLayer, true);
    // A stroke's band is many small rectangles across a large bounding
    // rectangle: each one is copied under a clip of its own, which costs its
    // own pixels only.
    const auto copyImage = [painter, &area, &parts](const QImage &image) {
        if (parts.rectCount() < 2) {
            painter->drawImage(area.topLeft(), image, area);
            return;
        }
        for (const QRect &part : parts) {
            painter->setClipRect(part);
            painter->drawImage(part.topLeft(), image, part);
        }
        painter->setClipping(false);
    };
    if (!m_canvas.m_page)
        return;
    if (m_canvas.m_desktopMode) {
        painter->setPen(Qt::NoPen);
        painter->fillRect(area, QColor(0, 0, 0, 1));
    }
    if (m_canvas.m_frameVisible) {
        painter->save();
        painter->setPen(QPen(QColor(255, 180, 160, 180), 6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_canvas.rect());
        painter->restore();
    }
    bool settled = false;
    bool rendered = false;
    if (m_interactionStale) {
        settled = interactionSettled();
        if (!settled) {
            renderInteraction(false, false);
            rendered = true;
        }
        m_interactionStale = false;
    }
    // A release has emptied the live layer wherever this paint reaches:
    // copying its transparent pixels over the buffer would change nothing.
    const bool liveLayerClearHere = !rendered && !m_liveLayerClearIn.isEmpty()
        && ((parts.isEmpty() ? QRegion(area) : parts) - m_liveLayerClearIn).isEmpty();
    if (!sceneRoot() && !m_shapeBuffer.isNull())
        copyImage(m_shapeBuffer);
    // The live layer shows in every paint while it holds ink: a paint of the
    // scene under the widget (a video frame, new tiles) repaints the widget
    // over it too.
    if (m_interactionImageValid || m_liveInk) {
        if (!settled && !liveLayerClearHere)
            copyImage(m_liveLayer.image());
        m_interactionImageValid = false;
    }
    for (const std::shared_ptr<Tool> &tool : qAsConst(m_canvas.m_router->m_toolsByContact))
        tool->paintFeedback(painter);
    if (m_canvas.m_router->m_dropTarget)
        m_canvas.m_router->m_dropTarget->paintFeedback(painter);
    if (m_canvas.m_infiniteCloneSource)
        m_canvas.m_infiniteCloneSource->paint(painter);

    painter->save();
    m_canvas.applyViewTransform(painter);
    const QList<ShapePtr> pending = m_canvas.selection().pendingRepaint();
    m_canvas.selection().pendingRepaint().clear();
    for (const ShapePtr &shape : pending)
        shape->paint(painter);
    painter->setRenderHints(kRenderHints);
    for (const ShapePtr &shape : qAsConst(m_canvas.selection().shapes())) {
        if (showsControls(shape.get()))
            shape->paintDecorations(painter);
        shape->paintSelection(painter);
    }
    const ShapePtr focused = m_canvas.m_page->focusedContainer();
    if (focused && showsControls(focused.get()) && !m_canvas.isSelected(focused.get()))
        focused->paintDecorations(painter);
    for (const ShapePtr &source : m_canvas.m_page->syncSourceShapes()) {
        if (source && source != focused)
            source->paintDecorations(painter);
    }
    if (m_canvas.m_router->m_selectionLasso)
        m_canvas.m_router->m_selectionLasso->paint(painter);
    if (m_canvas.m_router->m_panTool)
        m_canvas.m_router->m_panTool->paint(painter);
    if (m_canvas.m_router->m_toolMode == ToolMode::Crop && !m_canvas.m_router->m_cropRect.isNull())
        paintCropRect(painter);
    painter->restore();
}

void PageRenderer::paintOverlayBase(QPainter *painter, const QRect &)
{
    if (!m_canvas.m_page)
        return;
    painter->setRenderHints(kRenderHints);
    for (const ShapePtr &source : m_canvas.m_page->syncSourceShapes()) {
        if (source)
            source->paintDecorations(painter);
    }
}

QRect PageRenderer::overlayBaseArea() const
{
    if (!m_canvas.m_page)
        return QRect();
    QRectF area;
    for (const ShapePtr &source : m_canvas.m_page->syncSourceShapes()) {
        if (!source)
            continue;
        const QRectF decorated = source->decoratedRect();
        if (decorated.isNull())
            return m_canvas.rect();
        area = area.united(decorated);
    }
    // (painted without the view transform; two pixels for smooth edges)
    return area.isNull() ? QRect() : area.toAlignedRect().adjusted(-2, -2, 2, 2);
}

void PageRenderer::paintCropRect(QPainter *painter)
{
    painter->save();
    if (m_canvas.m_router->m_cropAngle != 0)
        Tool::rotatePainter(painter, m_canvas.m_router->m_cropAngle, m_canvas.m_router->m_cropRect.left(), m_canvas.m_router->m_cropRect.top());
    painter->setPen(Qt::red);
    painter->setBrush(QColor(100, 0, 0, 100));
    painter->drawRect(m_canvas.m_router->m_cropRect);
    painter->restore();
}

bool PageRenderer::interactionLayerIsBare() const
{
    if (!m_canvas.m_page)
        return true;
    const ShapePtr focused = m_canvas.m_page->focusedContainer();
    return m_canvas.selection().shapes().isEmpty() && !(focused && showsControls(focused.get())) && !unboundedLayerShown();
}

void PageRenderer::clearBuffer()
{
    if (m_overlay) {
        m_overlay->clear();
        return;
    }
    m_liveLayer.clear();
    m_liveInk = false;
    redraw();
}

void PageRenderer::clearBufferDelayed()
{
    if (!sceneRoot())
        clearBuffer();
    else
        m_clearAfterFrame = m_renderedFrames + 1;
}

void PageRenderer::quickBeforeRendering()
{
    ++m_renderedFrames;
}

void PageRenderer::quickAfterRendering()
{
    if (m_releaseTailAfterFrame != 0 && m_renderedFrames >= m_releaseTailAfterFrame) {
        m_releaseTailAfterFrame = 0;
        QMetaObject::invokeMethod(&m_canvas, &Canvas::runReleaseTail, Qt::QueuedConnection);
    }
    if (m_clearAfterFrame != 0 && m_renderedFrames >= m_clearAfterFrame) {
        // Ink of a contact still drawing, or shapes held, lie in the layer
        // too: the released ink goes with the first frame after they have.
        if (!m_canvas.m_router->m_toolsByContact.isEmpty() || !m_canvas.selection().heldShapes().isEmpty()) {
            m_clearAfterFrame = m_renderedFrames + 1;
        } else {
            m_clearAfterFrame = 0;
            emit m_canvas.requestClearBuffer();
            // What the layer paints besides the released ink stays: a shape
            // tapped after a stroke, before the scene showed the stroke's
            // tiles, keeps its selection frame.
            if (m_overlay && !interactionLayerIsBare())
                m_overlay->invalidate();
        }
    }
    if (m_trimAfterFrame != 0 && m_renderedFrames >= m_trimAfterFrame) {
        m_trimAfterFrame = 0;
        QTimer::singleShot(0, &m_canvas, [] { Platform::returnFreedMemory(); });
    }
}

void PageRenderer::returnFreedMemoryAfterFrame()
{
    if (!sceneRoot()) {
        QTimer::singleShot(0, &m_canvas, [] { Platform::returnFreedMemory(); });
        return;
    }
    m_trimAfterFrame = m_renderedFrames + 1;
    if (QQuickWindow *window = m_quickWidget->quickWindow())
        window->update();
}

const QImage &PageRenderer::shapeBuffer() const
{
    if (m_bufferPaint)
        m_bufferPaint->waitForWorker();
    return m_shapeBuffer;
}

void PageRenderer::finishBackgroundPaint()
{
    if (m_bufferPaint)
        m_bufferPaint->finish();
    if (RestingLayers *layers = restingLayers())
        layers->finishBackgroundPaint();
    // Shown now, without waiting for the scene's frame.
    runReleaseTail();
}

void PageRenderer::backgroundPaintApplied()
{
    if (!m_releaseTailPending)
        return;
    if (m_bufferPaint && m_bufferPaint->isPending())
        return;
    if (RestingLayers *layers = restingLayers()) {
        if (layers->backgroundPaint()->isPending())
            return;
    }
    QQuickWindow *window = m_quickWidget ? m_quickWidget->quickWindow() : nullptr;
    if (!sceneRoot() || !window) {
        runReleaseTail();
        return;
    }
    // The live ink leaves after the frame that shows the tiles' new
    // pictures, so the stroke never vanishes in between.
    m_releaseTailAfterFrame = m_renderedFrames + 1;
    window->update();
}

void PageRenderer::runReleaseTail()
{
    if (!m_releaseTailPending)
        return;
    m_releaseTailPending = false;
    m_releaseTailAfterFrame = 0;
    const QRegion changed = std::exchange(m_releaseTail, QRegion());
    m_canvas.m_router->clearReleasedInk(changed, m_releaseTailInWidget);
}

void PageRenderer::resizeBuffer(QImage &image, QSize size)
{
    if (image.size() == size)
        return;
    image = QImage(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
}

void PageRenderer::resized()
{
    if (m_canvas.m_document)
        m_canvas.m_document->setBoardSize(m_canvas.size());
    if (m_overlay)
        m_overlay->resize(m_canvas.width(), m_canvas.height());
    if (RestingLayers *layers = restingLayers())
        layers->setViewport(m_canvas.visiblePageRect());
    finishBackgroundPaint();
    const QSize layer = m_liveLayer.size();
    if (layer.width() >= m_canvas.width() && layer.height() >= m_canvas.height()) {
        return;
    }
    const QSize bufferSize(std::max(layer.width(), m_canvas.width() + kBufferMargin),
                           std::max(layer.height(), m_canvas.height() + kBufferMargin));
    m_liveLayer.resize(bufferSize);
    m_liveInk = false;
    // The resting shapes are the scene's where there is one: no buffer then.
    if (!sceneRoot())
        resizeBuffer(m_shapeBuffer, bufferSize);
    renderShapes(nullptr, true);
    redraw();
}

// --- Background picture -------------------------------------------------------

void PageRenderer::createBackgroundItem()
{
    QQuickItem *root = sceneRoot();
    if (!root || !m_canvas.m_page)
        return;
    QPixmap picture = m_canvas.m_page->backgroundImage();
    if (picture.isNull() && m_canvas.m_document && m_canvas.m_page->background().alpha() == 0)
        picture = m_canvas.m_document->backgroundImage();
    if (picture.isNull())
        return;
    deleteBackgroundItem();
    auto *item = new ImageItem(picture);
    item->setParentItem(root);
    item->setZ(kBackgroundZ);
    m_backgroundItem.reset(item);
    layoutBackgroundItem();
}

void PageRenderer::layoutBackgroundItem()
{
    auto *item = dynamic_cast<ImageItem *>(m_backgroundItem.get());
    if (!item || !m_canvas.m_page)
        return;
    const QSize picture = item->pixmap().size();
    if (picture.isEmpty())
        return;
    const double f = std::max(double(m_canvas.width()) / picture.width(), double(m_canvas.height()) / picture.height());
    const QSizeF size(picture.width() * f, picture.height() * f);
    item->setSize(size);
    if (m_canvas.m_page->backgroundAligned())
        item->setPosition(QPointF(0, 0));
    else
        item->setPosition(QPointF((m_canvas.width() - size.width()) / 2, (m_canvas.height() - size.height()) / 2));
}

void PageRenderer::deleteBackgroundItem()
{
    m_backgroundItem.reset();
}

// --- Grabbing -----------------------------------------------------------------

namespace {

void recreateSurface(QQuickWidget *widget, const QSurfaceFormat &format)
{
    widget->setFormat(format);
    auto *quick = qobject_cast<QuickWidget *>(widget);
    const QSize size = widget->size();
    widget->resize(size - QSize(1, 1));
    if (quick)
        quick->renderNow(false);
    widget->update();
    widget->resize(size);
    if (quick)
        quick->renderNow(false);
    widget->update();
}

} // namespace

void PageRenderer::disableMultisampling()
{
    // Only a multisampled scene (the OpenGL scene when the settings ask for
    // it) is drawn again without for a grab; the software scene and a plain
    // OpenGL one are grabbed as they are.
    if (!m_quickWidget || m_quickWidget->format().samples() <= 0)
        return;
    QSurfaceFormat format = m_quickWidget->format();
    m_grabbedSamples = format.samples();
    format.setSamples(0);
    recreateSurface(m_quickWidget, format);
}

void PageRenderer::enableMultisampling()
{
    if (!m_quickWidget || m_grabbedSamples <= 0)
        return;
    QSurfaceFormat format = m_quickWidget->format();
    format.setSamples(std::exchange(m_grabbedSamples, 0));
    recreateSurface(m_quickWidget, format);
}

QPixmap PageRenderer::grabPixmap()
{
    if (!m_quickWidget) {
        QPixmap pixmap(m_canvas.size());
        pixmap.fill(Qt::transparent);
        m_canvas.render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return pixmap;
    }
    disableMultisampling();
    syncRestingLayers();
    QPixmap grab = QPixmap::fromImage(m_quickWidget->grabFramebuffer());
    if (grab.isNull()) {
        grab = QPixmap(m_quickWidget->size());
        grab.fill(Qt::transparent);
        m_quickWidget->render(&grab, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    if (!m_backgroundItem && m_canvas.m_page) {
        QColor background = m_canvas.m_page->background();
        if (background.alpha() == 0 && m_canvas.m_document)
            background = m_canvas.m_document->background();
        if (background.alpha() != 0) {
            QPixmap filled(grab.size());
            filled.fill(background);
            QPainter painter(&filled);
            painter.drawPixmap(0, 0, grab);
            painter.end();
            grab = filled;
        }
    }
    enableMultisampling();
    return grab;
}

// --- QML layer ----------------------------------------------------------------

QQuickItem *PageRenderer::sceneRoot() const
{
    return m_quickWidget ? m_quickWidget->rootObject() : nullptr;
}

QQmlContext *PageRenderer::rootContext() const
{
    return sceneRoot() ? m_quickWidget->rootContext() : nullptr;
}

QQmlComponent *PageRenderer::textureRendererComponent()
{
    if (!m_textureRendererComponent && m_quickWidget)
        m_textureRendererComponent =
            new QQmlComponent(m_quickWidget->engine(), QUrl(QStringLiteral("qrc:/TextureRenderer.qml")));
    return m_textureRendererComponent;
}

QQmlComponent *PageRenderer::imageViewerComponent()
{
    if (!m_imageViewerComponent && m_quickWidget)
        m_imageViewerComponent.reset(
            new QQmlComponent(m_quickWidget->engine(), QUrl(QStringLiteral("qrc:/ImageViewer.qml"))));
    return m_imageViewerComponent.get();
}

void PageRenderer::setQuickWidget(QQuickWidget *quickWidget)
{
    m_quickWidget = quickWidget;
    QQuickItem *root = sceneRoot();
    // Over a scene the canvas paints only what is being drawn, not every
    // pixel: it must not claim to be opaque, or the window keeps whatever
    // a widget above it (an overlay, a bar) left there instead of showing
    // the scene again.
    m_canvas.setAttribute(Qt::WA_OpaquePaintEvent, !root);
    m_fullScreenBackgroundItem = findItem(root, QStringLiteral("fullScreenBackground"));
    m_holdProgressItem = findItem(root, QStringLiteral("holdProgress"));
    if (!quickWidget)
        return;
    if (QQuickWindow *window = quickWidget->quickWindow()) {
        QObject::connect(window, &QQuickWindow::beforeRendering, &m_canvas, &Canvas::quickBeforeRendering, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::afterRendering, &m_canvas, &Canvas::quickAfterRendering, Qt::DirectConnection);
    }
    QObject::connect(&m_canvas, &Canvas::requestClearBuffer, &m_canvas, &Canvas::clearBuffer, Qt::UniqueConnection);
    if (!root)
        return;
    // The scene shows the resting shapes: their buffer is never read again.
    finishBackgroundPaint();
    m_shapeBuffer = QImage();
    m_overlay.reset(new InteractionOverlay(&m_canvas));
    m_overlay->resize(m_canvas.width(), m_canvas.height());
    if (QQuickItem *item = m_overlay->item()) {
        item->setObjectName(QStringLiteral("interactionOverlay"));
        item->setZ(kOverlayZ);
        item->setParentItem(root);
    }
    m_layersStale = true;
    syncRestingLayers();
}

bool PageRenderer::showsOwnItem(Shape *shape) const
{
    return shape && shape->hasQuickItem() && shape->isInScene();
}

void PageRenderer::attachQuickItem(Shape *shape)
{
    QQuickItem *root = sceneRoot();
    if (!root || !shape)
        return;
    // Only shapes that need an item of their own get one here; the others
    // rest in the page's layers.
    const bool held = std::any_of(m_canvas.selection().heldShapes().cbegin(), m_canvas.selection().heldShapes().cend(),
                                  [shape](const ShapePtr &h) { return h.get() == shape; });
    if (!shape->hasQuickItem() && !held && !shape->isFullScreen() && !shape->needsOwnItem()) {
        RestingLayers *layers = restingLayers();
        if (!layers || !layers->contains(shape)) {
            m_layersStale = true;
            scheduleLayerSync();
        }
        return;
    }
    // Items come and go: the next change of order sets every item's z.
    m_canvas.m_itemOrderKnown = false;
    QQuickItem *item = shape->quickItem();
    const bool wasAttached = item && item->parentItem() == root;
    if (item)
        item->setParentItem(root);
    if (QQuickItem *adorner = shape->adornerItem())
        adorner->setParentItem(root);
    if (item && !wasAttached) {
        shape->attachedToScene();
        m_layersStale = true;
        scheduleLayerSync();
    }
}

void PageRenderer::detachQuickItem(Shape *shape)
{
    if (!shape)
        return;
    m_canvas.m_itemOrderKnown = false;
    const bool wasShown = showsOwnItem(shape);
    if (QQuickItem *item = shape->hasQuickItem() ? shape->quickItem() : nullptr)
        item->setParentItem(nullptr);
    if (QQuickItem *adorner = shape->adornerItem())
        adorner->setParentItem(nullptr);
    if (wasShown) {
        m_layersStale = true;
        scheduleLayerSync();
    }
}

void PageRenderer::removeSceneItems()
{
    QQuickItem *root = sceneRoot();
    if (!root)
        return;
    // The page is left: its resting layers hide (and keep their pictures).
    for (const auto &layers : m_restingLayers) {
        if (layers->isShown())
            layers->setShown(nullptr);
    }
    m_layersPage = nullptr;
    const QList<QQuickItem *> children = root->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->objectName().isEmpty())
            (*it)->setParentItem(nullptr);
    }
}

void PageRenderer::toggleFrameCounter()
{
    if (m_frameCounterItem) {
        m_frameCounterItem.reset();
        return;
    }
    QQuickItem *root = sceneRoot();
    if (!root)
        return;
    auto *counter = new FrameCounter(root);
    counter->setSize(QSizeF(60, 30));
    counter->setZ(kFrameCounterZ);
    m_frameCounterItem.reset(counter);
}

// --- Resting layers -----------------------------------------------------------

RestingLayers *PageRenderer::restingLayers() const
{
    if (!m_canvas.m_page || !sceneRoot() || m_layersPage != m_canvas.m_page.get() || m_restingLayers.empty())
        return nullptr;
    return m_restingLayers.back().get();
}

void PageRenderer::scheduleLayerSync()
{
    if (m_layerSyncScheduled)
        return;
    m_layerSyncScheduled = true;
    QTimer::singleShot(0, &m_canvas, [this] {
        if (m_layerSyncScheduled)
            syncRestingLayers();
        // A page switch shows at once instead of after the scene's own
        // update delay.
        if (m_renderAfterSwitch) {
            m_renderAfterSwitch = false;
            if (auto *quick = qobject_cast<QuickWidget *>(m_quickWidget.data()))
                quick->renderNow(false);
        }
    });
}

void PageRenderer::restingPageChanged()
{
    // Layers of pages not shown learn of their page's changes too, so that
    // showing the page again rebuilds them only when needed.
    auto *page = qobject_cast<Page *>(m_canvas.sender());
    for (const auto &layers : m_restingLayers) {
        if (layers->page() == page)
            layers->setStale();
    }
    if (page == m_canvas.m_page.get()) {
        m_layersStale = true;
        scheduleLayerSync();
    }
}

void PageRenderer::syncRestingLayers()
{
    m_layerSyncScheduled = false;
    if (!sceneRoot())
        return;
    bindRestingLayers();
    settleLiftedShapes();
    RestingLayers *layers = restingLayers();
    if (layers && (m_layersStale || layers->isStale()))
        layers->rebuild();
    m_layersStale = false;
    // A released stroke waiting for this sync shows once its tiles do.
    if (m_releaseTailPending)
        backgroundPaintApplied();
}

void PageRenderer::bindRestingLayers()
{
    if (m_layersPage == m_canvas.m_page.get() && (!m_canvas.m_page || !m_restingLayers.empty()))
        return;
    if (Page *old = m_layersPage.data()) {
        for (const auto &layers : m_restingLayers) {
            if (layers->page() == old)
                layers->setShown(nullptr);
        }
    }
    m_layersPage = m_canvas.m_page.get();
    if (!m_canvas.m_page)
        return;
    m_renderAfterSwitch = true;
    scheduleLayerSync();

    // The page's layers go last (most recently shown); pages shown long ago
    // lose theirs first.
    auto found = std::find_if(m_restingLayers.begin(), m_restingLayers.end(),
                              [this](const auto &layers) { return layers->page() == m_canvas.m_page.get(); });
    std::unique_ptr<RestingLayers> layers;
    if (found != m_restingLayers.end()) {
        // Changes while it was hidden reached it through the page's signals,
        // updateShape and restingShapeChanged: nothing to check here.
        layers = std::move(*found);
        m_restingLayers.erase(found);
    } else {
        layers.reset(new RestingLayers(
            m_canvas.m_page.get(), [this](Shape *shape) { return showsOwnItem(shape); },
            [this](const Shape *shape) { return isEditedInPlace(shape); }));
        QObject::connect(layers->backgroundPaint(), &BackgroundPaint::applied, &m_canvas, &Canvas::backgroundPaintApplied);
        QObject::connect(m_canvas.m_page.get(), &Page::shapeAdded, &m_canvas, &Canvas::restingPageChanged);
        QObject::connect(m_canvas.m_page.get(), &Page::shapeRemoved, &m_canvas, &Canvas::restingPageChanged);
        QObject::connect(m_canvas.m_page.get(), &Page::shapeOrderChanged, &m_canvas, &Canvas::restingPageChanged);
    }
    layers->setViewport(m_canvas.visiblePageRect());
    layers->setShown(sceneRoot());
    m_restingLayers.push_back(std::move(layers));
    trimHiddenLayers();
}

bool PageRenderer::prepareRestingLayers(const PagePtr &page)
{
    if (!page || page == m_canvas.m_page || !sceneRoot())
        return false;
    const auto kept = [&page](const auto &layers) { return layers->page() == page.get(); };
    if (std::any_of(m_restingLayers.begin(), m_restingLayers.end(), kept))
        return true;
    // Which shapes show through items of their own is only settled once the
    // page is shown; a page with any such shape is laid out then.
    const QList<ShapePtr> shapes = page->shapes();
    for (const ShapePtr &shape : shapes) {
        if (shape->hasQuickItem() || shape->isFullScreen() || shape->needsOwnItem())
            return false;
    }
    std::unique_ptr<RestingLayers> layers(
        new RestingLayers(page.get(), [this](Shape *shape) { return showsOwnItem(shape); },
                          [this](const Shape *shape) { return isEditedInPlace(shape); }));
    QObject::connect(layers->backgroundPaint(), &BackgroundPaint::applied, &m_canvas, &Canvas::backgroundPaintApplied);
    QObject::connect(page.get(), &Page::shapeAdded, &m_canvas, &Canvas::restingPageChanged);
    QObject::connect(page.get(), &Page::shapeRemoved, &m_canvas, &Canvas::restingPageChanged);
    QObject::connect(page.get(), &Page::shapeOrderChanged, &m_canvas, &Canvas::restingPageChanged);
    layers->setViewport(m_canvas.visiblePageRect());
    layers->rebuild();
    layers->paintDirty();
    // Just below the page shown: the budget drops the pages shown long ago first.
    auto shown = std::find_if(m_restingLayers.begin(), m_restingLayers.end(),
                              [this](const auto &entry) { return entry->page() == m_layersPage.data(); });
    m_restingLayers.insert(shown, std::move(layers));
    trimHiddenLayers();
    return std::any_of(m_restingLayers.begin(), m_restingLayers.end(), kept);
}

qint64 PageRenderer::hiddenLayerBytes() const
{
    qint64 bytes = 0;
    for (const auto &layers : m_restingLayers) {
        if (layers->page() != m_layersPage.data())
            bytes += layers->memoryBytes();
    }
    return bytes;
}

void PageRenderer::trimHiddenLayers()
{
    auto drop = [this](auto it) {
        if (Page *page = (*it)->page()) {
            QObject::disconnect(page, &Page::shapeAdded, &m_canvas, &Canvas::restingPageChanged);
            QObject::disconnect(page, &Page::shapeRemoved, &m_canvas, &Canvas::restingPageChanged);
            QObject::disconnect(page, &Page::shapeOrderChanged, &m_canvas, &Canvas::restingPageChanged);
        }
        return m_restingLayers.erase(it);
    };
    for (auto it = m_restingLayers.begin(); it != m_restingLayers.end();)
        it = (*it)->page() ? it + 1 : drop(it);
    while (hiddenLayerBytes() > m_hiddenLayerBudget) {
        auto oldest = std::find_if(m_restingLayers.begin(), m_restingLayers.end(),
                                   [this](const auto &layers) { return layers->page() != m_layersPage.data(); });
        if (oldest == m_restingLayers.end())
            break;
        drop(oldest);
    }
}

void PageRenderer::liftShape(Shape *shape)
{
    if (!sceneRoot() || !shape || shape->hasQuickItem())
        return;
    m_liftedShapes.append(shape);
    shape->quickItem();
}

namespace {

// Releases the items of a resting container's children (at any depth) that
// do not need one of their own; they are detached already.
void releaseChildItems(Shape *shape)
{
    auto *container = qobject_cast<Container *>(shape);
    if (!container)
        return;
    for (const ShapePtr &child : container->children()) {
        if (!child || child->needsOwnItem() || child->isFullScreen())
            continue;
        if (child->isTextured())
            child->releaseQuickItem();
        releaseChildItems(child.get());
    }
}

} // namespace

void PageRenderer::settleLiftedShapes()
{
    for (auto it = m_liftedShapes.begin(); it != m_liftedShapes.end();) {
        Shape *shape = it->data();
        const bool held = shape
            && std::any_of(m_canvas.selection().heldShapes().cbegin(), m_canvas.selection().heldShapes().cend(),
                           [shape](const ShapePtr &h) { return h.get() == shape; });
        if (shape && (held || shape->isFullScreen())) {
            ++it;
            continue;
        }
        // Put down into another shape that shows it through its own item
        // (a card dropped into a board's column): the item is that shape's
        // now, and no layer would paint the shape without it.
        QQuickItem *item = shape && shape->hasQuickItem() ? shape->quickItem() : nullptr;
        const bool adopted = item && item->parentItem() && item->parentItem() != sceneRoot();
        if (shape && shape->isTextured() && !adopted) {
            shape->detachQuickItem();
            shape->releaseQuickItem();
            // A group's children showed through items of their own while it
            // was held; at rest they are painted with it again.
            releaseChildItems(shape);
            m_layersStale = true;
            // It may have been held on a page no longer shown.
            for (const auto &layers : m_restingLayers) {
                if (layers->page() && layers->page()->findShape(shape))
                    layers->setStale();
            }
        }
        it = m_liftedShapes.erase(it);
    }
}

namespace {

// Whether `shape` is one of the shapes or, at any depth, of the container
// children of `shapes`.
bool holdsShape(const QList<ShapePtr> &shapes, const Shape *shape)
{
    for (const ShapePtr &candidate : shapes) {
        if (candidate.get() == shape)
            return true;
        if (auto *container = qobject_cast<Container *>(candidate.get())) {
            if (holdsShape(container->children(), shape))
                return true;
        }
    }
    return false;
}

} // namespace

void PageRenderer::quickItemCreated(Shape *shape)
{
    if (!m_canvas.m_page || !sceneRoot() || !holdsShape(m_canvas.m_page->shapes(), shape))
        return;
    attachQuickItem(shape);
    // The new item takes its place in z order now; the layers around it
    // follow before the next frame.
    m_canvas.restackItems();
    m_layersStale = true;
    scheduleLayerSync();
}

void PageRenderer::setEditedInPlace(Shape *shape, bool edited)
{
    if (!shape)
        return;
    m_editedInPlace.removeAll(QPointer<Shape>());
    if (isEditedInPlace(shape) == edited)
        return;
    if (edited)
        m_editedInPlace.append(shape);
    else
        m_editedInPlace.removeAll(QPointer<Shape>(shape));
    // Also the layers of pages not shown: the edit may outlast its page.
    for (const auto &layers : m_restingLayers)
        layers->leftOutChanged(shape);
}

bool PageRenderer::isEditedInPlace(const Shape *shape) const
{
    // Also read by the threads of a split repaint, while this one waits.
    return shape && std::any_of(m_editedInPlace.cbegin(), m_editedInPlace.cend(),
                                [shape](const QPointer<Shape> &edited) { return edited.data() == shape; });
}

void PageRenderer::restingShapeChanged(Shape *shape)
{
    if (m_quietRestingShapes.contains(shape)) {
        m_quietRestingChanged = true;
        return;
    }
    for (const auto &layers : m_restingLayers) {
        if (layers->contains(shape))
            layers->invalidateShape(shape);
    }
}
