// The canvas's drawing style members, forwarded to its DrawingStyle, and the
// style popup the lesson window makes for it.

#include "canvas/Canvas.h"

#include "canvas/CanvasServices.h"
#include "canvas/DrawingStyle.h"

namespace {

// One flag for the whole process, not one per canvas: while it is true, DrawingStyle's handlers
// from lineSizeChanged() to fillOpacityChanged() return at once on every canvas.
bool g_styleLoading = false;

} // namespace

// --- Style popup ------------------------------------------------------------------

QWidget *Canvas::createStylePopup()
{
    return m_services->stylePopup(this);
}

bool Canvas::isStyleLoading()
{
    return g_styleLoading;
}

// Does not count nested calls: after two calls with true, a single false ends the loading state.
void Canvas::setStyleLoading(bool loading)
{
    g_styleLoading = loading;
}

// --- Forwarded to the drawing style ----------------------------------------------------

double Canvas::lineWidth() const { return m_style->lineWidth(); }
void Canvas::setLineWidth(double width) { m_style->setLineWidth(width); }
int Canvas::dashStyle() const { return m_style->dashStyle(); }
void Canvas::setDashStyle(int style) { m_style->setDashStyle(style); }
QColor Canvas::lineColor() const { return m_style->lineColor(); }
void Canvas::setLineColor(QColor color) { m_style->setLineColor(color); }
int Canvas::lineAlpha() const { return m_style->lineAlpha(); }
void Canvas::setLineAlpha(int alpha) { m_style->setLineAlpha(alpha); }
QColor Canvas::fillColor() const { return m_style->fillColor(); }
void Canvas::setFillColor(QColor color) { m_style->setFillColor(color); }
int Canvas::fillAlpha() const { return m_style->fillAlpha(); }
void Canvas::setFillAlpha(int alpha) { m_style->setFillAlpha(alpha); }
void Canvas::setLineStyle(int style) { m_style->setLineStyle(style); }
int Canvas::lineStyle() const { return m_style->lineStyle(); }
// The state carries both colours with their alphas, the line width and the dash style; lineStyle()
// is not part of it and passes through restoreStyle() unchanged.
std::shared_ptr<StyleState> Canvas::captureStyle() const { return m_style->capture(); }
void Canvas::restoreStyle(std::shared_ptr<StyleState> state) { m_style->restore(state); }
// Opens the bracket that stopChangingStyle() closes, as ColorPicker does around the colours of one
// contact. A call such as applyLineColorToSelection() outside a bracket still changes the shapes
// but records nothing to undo.
void Canvas::startChangingStyle() { m_style->startChanging(); }
void Canvas::stopChangingStyle() { m_style->stopChanging(); }
void Canvas::recordSelectionStyles() { m_style->recordSelectionStyles(); }
bool Canvas::isChangingStyle() const { return m_style->isChanging(); }

bool Canvas::selectionSupportsStyle(bool fill) const { return m_style->selectionSupportsStyle(fill); }
// The apply methods set the value on each non-null selected shape without asking acceptsStyle()
// first.
void Canvas::applyLineWidthToSelection(double width) { m_style->applyLineWidthToSelection(width); }
void Canvas::applyLineColorToSelection(QColor color) { m_style->applyLineColorToSelection(color); }
void Canvas::applyLineAlphaToSelection(int alpha) { m_style->applyLineAlphaToSelection(alpha); }
void Canvas::applyDashStyleToSelection(int style) { m_style->applyDashStyleToSelection(style); }
void Canvas::applyFillColorToSelection(QColor color) { m_style->applyFillColorToSelection(color); }
void Canvas::applyFillAlphaToSelection(int alpha) { m_style->applyFillAlphaToSelection(alpha); }

void Canvas::lineSizeChanged(int value) { m_style->lineSizeChanged(value); }
void Canvas::lineColorChanged(QColor color) { m_style->lineColorChanged(color); }
void Canvas::lineOpacityChanged(int value) { m_style->lineOpacityChanged(value); }
void Canvas::lineDashChanged(Qt::PenStyle style) { m_style->lineDashChanged(style); }
void Canvas::fillColorChanged(QColor color) { m_style->fillColorChanged(color); }
void Canvas::fillOpacityChanged(int value) { m_style->fillOpacityChanged(value); }

// A gesture runs in this order: beginErase(), replaceErasedShape() for each shape hit, endErase().
// If nothing was replaced, no undo step is pushed.
void Canvas::beginErase() { m_style->beginErase(); }
void Canvas::replaceErasedShape(ShapePtr hit, const QList<ShapePtr> &pieces) { m_style->replaceErasedShape(hit, pieces); }
void Canvas::endErase() { m_style->endErase(); }
bool Canvas::isErasing() const { return m_style->isErasing(); }
void Canvas::recordAnnotationErase(ContainerPtr container, const QList<ShapePtr> &childrenBefore)
{
    m_style->recordAnnotationErase(std::move(container), childrenBefore);
}

// --- Colour picker's picture -------------------------------------------------------

QImage Canvas::grabImage()
{
    // The colour picker reads single pixels, which QImage offers and QPixmap does not.
    return grabPixmap().toImage();
}

void Canvas::grabColorPickImage() { m_style->grabColorPickImage(); }
// Static because all canvases share the picture: a grab on one replaces what the others see. Grab
// on the canvas being picked from, since colorPickPixel() uses that canvas's own scale and offset.
const QImage &Canvas::colorPickImage() { return DrawingStyle::colorPickImage(); }
QPoint Canvas::colorPickPixel(QPointF pagePoint) const { return m_style->colorPickPixel(pagePoint); }
