// The canvas's view transform (the zoom and pan of a split-screen canvas),
// and its rendering members forwarded to its PageRenderer.

#include "canvas/Canvas.h"

#include "canvas/PageRenderer.h"
#include "canvas/PointerRouter.h"
#include "canvas/RestingLayers.h"
#include "canvas/SceneKeyboardInput.h"

#include <QMatrix>
#include <QPainter>
#include <QQuickItem>
#include <QTransform>

// --- View transform -----------------------------------------------------------

bool Canvas::isViewTransformed() const
{
    // The compare with 1.0 can be exact, because setViewTransform() stores that very value when it
    // is passed in or used as the fallback.
    return !m_viewOffset.isNull() || m_viewScale != 1.0;
}

void Canvas::applyViewTransform(QPainter *painter) const
{
    // Coordinates drawn afterwards are scaled first and shifted second: page point p lands at p *
    // scale - offset, so the offset counts in widget pixels, not page units. Swapping the two
    // calls would scale the offset too. The change adds to the transform the painter already has
    // and is not undone here, so callers that go on painting in widget coordinates need save() and
    // restore().
    painter->translate(-m_viewOffset);
    painter->scale(m_viewScale, m_viewScale);
}

QRect Canvas::mapRectToView(const QRectF &rect) const
{
    // Builds the same mapping as applyViewTransform(), so the result covers what is painted there.
    // With offset (100, 0) and scale 2, the rectangle (10, 10, 20, 20) becomes (-80, 20, 40, 40).
    // toAlignedRect() rounds outward, so partly covered edge pixels are included.
    QTransform transform;
    transform.translate(-m_viewOffset.x(), -m_viewOffset.y());
    transform.scale(m_viewScale, m_viewScale);
    return transform.mapRect(rect).toAlignedRect();
}

// Stores the view and carries it to the scene root and the resting layers, then repaints. It
// neither compares with the current values nor applies the scale limits; setViewOffset() and
// setViewScale() do that before they call it.
void Canvas::setViewTransform(QPoint offset, double scale)
{
    m_viewOffset = offset;
    // Zero, negative and NaN scales fail this test and become 1.0. mapToPage() divides by the
    // scale without a check and mapContactPoint() inverts a matrix built from it, so it must stay
    // above zero.
    m_viewScale = scale > 0 ? scale : 1.0;
    if (QQuickItem *root = sceneRoot()) {
        // A QQuickItem scales around its centre by default, which would shift the page as the
        // scale changes. With the top left corner as origin, position plus scale gives the same p
        // * scale - offset as the painter.
        root->setTransformOrigin(QQuickItem::TopLeft);
        root->setPosition(-QPointF(m_viewOffset));
        root->setScale(m_viewScale);
    }
    // Must follow the two assignments above, because visiblePageRect() reads the new offset and
    // scale from the members.
    if (RestingLayers *layers = restingLayers())
        layers->setViewport(visiblePageRect());
    repaintAll();
}

void Canvas::mapContactPoint(PointerEvent::ContactPoint *contact) const
{
    if (!contact)
        return;
    // Set up as page to widget, like the painter's transform, and inverted below, so that the
    // contact gets the widget to page direction. The inverse exists only while the scale is not
    // zero.
    QMatrix toWidget;
    toWidget.translate(-m_viewOffset.x(), -m_viewOffset.y());
    toWidget.scale(m_viewScale, m_viewScale);
    contact->setMatrix(toWidget.inverted());
}

QPointF Canvas::mapToPage(QPointF point) const
{
    // Undoes p * scale - offset, hence add first and divide second. With offset (100, 50) and
    // scale 2, widget point (300, 150) gives page point (200, 100), and 200 * 2 - 100 leads back
    // to 300.
    return (point + QPointF(m_viewOffset)) / m_viewScale;
}

void Canvas::setViewOffset(QPoint offset)
{
    // An unchanged offset ends here, which spares the scene update and the full repaint.
    if (offset == m_viewOffset)
        return;
    setViewTransform(offset, m_viewScale);
    applyViewToScene();
    redraw();
}

void Canvas::setViewScale(double scale)
{
    // Must come before the clamp: infinity would pass as the maximum scale, and NaN has no order
    // for the clamp to work with. Such input leaves the view as it is.
    if (!std::isfinite(scale))
        return;
    // Clamped before the compare, so zooming on at a limit counts as no change and repaints
    // nothing.
    scale = qBound(m_minViewScale, scale, m_maxViewScale);
    if (scale == m_viewScale)
        return;
    // The offset stays, so the page origin keeps its place in the widget and other points move.
    // With offset (100, 0), page x 100 sits at widget x 0 at scale 1 and at 100 at scale 2.
    // Zooming around another point needs a new offset as well.
    setViewTransform(m_viewOffset, scale);
    applyViewToScene();
    redraw();
}

void Canvas::applyViewToScene()
{
    // Without a quick widget there is no scene to place; the stored offset and scale still serve
    // the painter and the point mapping.
    if (!m_renderer->m_quickWidget)
        return;
    if (QQuickItem *root = sceneRoot()) {
        root->setTransformOrigin(QQuickItem::TopLeft);
        root->setX(-m_viewOffset.x());
        root->setY(-m_viewOffset.y());
        root->setScale(m_viewScale);
    }
}

QRect Canvas::visiblePageRect() const
{
    const double s = m_viewScale > 0 ? m_viewScale : 1.0;
    // The widget's own rectangle taken back to page coordinates, rounded outward so that partly
    // visible units count. An 800 x 600 widget with offset (100, 50) and scale 2 shows (50, 25,
    // 400, 300).
    return QRectF(QPointF(m_viewOffset) / s, QSizeF(width() / s, height() / s)).toAlignedRect();
}

// --- Forwarded to the page renderer ----------------------------------------------

void Canvas::setQuickWidget(QQuickWidget *quickWidget)
{
    m_renderer->setQuickWidget(quickWidget);
    // Created with the first quick widget that is not null and kept from then on, so a later
    // change of widget reuses the same object.
    if (quickWidget && !m_keyboardInput)
        m_keyboardInput = new SceneKeyboardInput(this);
    // Null is passed on too, so the keyboard input hears when the quick widget is taken away.
    if (m_keyboardInput)
        m_keyboardInput->setQuickWidget(quickWidget);
}

// Null until setQuickWidget() has been given a widget, so callers must check the result.
QQuickItem *Canvas::prepareKeyboardInput() { return m_keyboardInput ? m_keyboardInput->prepare() : nullptr; }
void Canvas::returnFreedMemoryAfterFrame() { m_renderer->returnFreedMemoryAfterFrame(); }
QQuickWidget *Canvas::quickWidget() const { return m_renderer->quickWidget(); }
QQmlContext *Canvas::rootContext() const { return m_renderer->rootContext(); }
QQmlComponent *Canvas::textureRendererComponent() { return m_renderer->textureRendererComponent(); }
QQuickItem *Canvas::fullScreenBackground() const { return m_renderer->fullScreenBackground(); }
void Canvas::attachQuickItem(Shape *shape) { m_renderer->attachQuickItem(shape); }
void Canvas::detachQuickItem(Shape *shape) { m_renderer->detachQuickItem(shape); }
void Canvas::removeSceneItems() { m_renderer->removeSceneItems(); }
void Canvas::renderShapes(const QRect *area, bool redraw) { m_renderer->renderShapes(area, redraw); }
void Canvas::createBackgroundItem() { m_renderer->createBackgroundItem(); }
void Canvas::deleteBackgroundItem() { m_renderer->deleteBackgroundItem(); }
void Canvas::updateRect(const QRect &rect) { m_renderer->updateRect(rect); }
void Canvas::repaintRect(const QRect &rect) { m_renderer->repaintRect(rect); }
void Canvas::invalidateOverlay(const QRect &rect) { m_renderer->invalidateOverlay(rect); }
bool Canvas::overlayPaintIsBounded() const { return m_renderer->overlayPaintIsBounded(); }
void Canvas::repaintAll() { m_renderer->repaintAll(); }
void Canvas::renderShape(ShapePtr shape) { m_renderer->renderShape(shape); }
void Canvas::renderInteraction(bool incremental, bool redraw) { m_renderer->renderInteraction(incremental, redraw); }
void Canvas::paintInteractionLayer(QPainter *painter, const QRect &area, const QRegion &parts) { m_renderer->paintInteractionLayer(painter, area, parts); }
void Canvas::paintOverlayBase(QPainter *painter, const QRect &area) { m_renderer->paintOverlayBase(painter, area); }
QRect Canvas::overlayBaseArea() const { return m_renderer->overlayBaseArea(); }
void Canvas::paintCropRect(QPainter *painter) { m_renderer->paintCropRect(painter); }
bool Canvas::needsWidgetPaint() const { return m_renderer->needsWidgetPaint(); }
bool Canvas::interactionSettled() const { return m_renderer->interactionSettled(); }
bool Canvas::interactionRenderPending() const { return m_renderer->interactionRenderPending(); }
QPixmap Canvas::grabPixmap() { return m_renderer->grabPixmap(); }
void Canvas::enableMultisampling() { m_renderer->enableMultisampling(); }
void Canvas::disableMultisampling() { m_renderer->disableMultisampling(); }
QQuickItem *Canvas::backgroundItem() const { return m_renderer->backgroundItem(); }
void Canvas::layoutBackgroundItem() { m_renderer->layoutBackgroundItem(); }
QQmlComponent *Canvas::imageViewerComponent() { return m_renderer->imageViewerComponent(); }
InteractionOverlay *Canvas::overlay() const { return m_renderer->overlay(); }
QQuickItem *Canvas::holdProgressItem() const { return m_renderer->holdProgressItem(); }
void Canvas::toggleFrameCounter() { m_renderer->toggleFrameCounter(); }
QQuickItem *Canvas::frameCounterItem() const { return m_renderer->frameCounterItem(); }
RestingLayers *Canvas::restingLayers() const { return m_renderer->restingLayers(); }
void Canvas::syncRestingLayers() { m_renderer->syncRestingLayers(); }
void Canvas::setHiddenLayerBudget(qint64 bytes) { m_renderer->setHiddenLayerBudget(bytes); }
qint64 Canvas::hiddenLayerBytes() const { return m_renderer->hiddenLayerBytes(); }
bool Canvas::prepareRestingLayers(const PagePtr &page) { return m_renderer->prepareRestingLayers(page); }
bool Canvas::showsOwnItem(Shape *shape) const { return m_renderer->showsOwnItem(shape); }
void Canvas::quickItemCreated(Shape *shape) { m_renderer->quickItemCreated(shape); }
void Canvas::restingShapeChanged(Shape *shape) { m_renderer->restingShapeChanged(shape); }
void Canvas::setEditedInPlace(Shape *shape, bool edited) { m_renderer->setEditedInPlace(shape, edited); }
bool Canvas::isEditedInPlace(const Shape *shape) const { return m_renderer->isEditedInPlace(shape); }
const QImage &Canvas::shapeBuffer() const { return m_renderer->shapeBuffer(); }
void Canvas::finishBackgroundPaint() { m_renderer->finishBackgroundPaint(); }
bool Canvas::releaseInkPending() const { return m_renderer->releaseInkPending(); }
const QImage &Canvas::interactionImage() const { return m_renderer->interactionImage(); }
int Canvas::renderedFrames() const { return m_renderer->renderedFrames(); }
int Canvas::clearAfterFrame() const { return m_renderer->clearAfterFrame(); }
void Canvas::updateShape(Shape *shape) { m_renderer->updateShape(shape); }
void Canvas::updateShape(ShapePtr shape) { m_renderer->updateShape(std::move(shape)); }
void Canvas::redraw() { m_renderer->redraw(); }
void Canvas::clearBuffer() { m_renderer->clearBuffer(); }
void Canvas::clearBufferDelayed() { m_renderer->clearBufferDelayed(); }
QQuickItem *Canvas::sceneRoot() const { return m_renderer->sceneRoot(); }
void Canvas::quickBeforeRendering() { m_renderer->quickBeforeRendering(); }
void Canvas::quickAfterRendering() { m_renderer->quickAfterRendering(); }
void Canvas::restingPageChanged() { m_renderer->restingPageChanged(); }
void Canvas::backgroundPaintApplied() { m_renderer->backgroundPaintApplied(); }
void Canvas::runReleaseTail() { m_renderer->runReleaseTail(); }

void Canvas::paintEvent(QPaintEvent *event)
{
    // QWidget's own handler is not called; what appears for this event is up to the renderer.
    m_renderer->paint(event);
}

void Canvas::resizeEvent(QResizeEvent *event)
{
    // Qt sends this event when the widget already has its new size, so width() and height() are
    // current in both renderer calls. The background item is laid out last, after the renderer has
    // taken note of the resize.
    m_renderer->resized();
    QWidget::resizeEvent(event);
    m_renderer->layoutBackgroundItem();
}
