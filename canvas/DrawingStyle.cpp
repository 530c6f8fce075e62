// The canvas's drawing style as the style popup edits it, the erase of one
// eraser gesture, and the still picture of the colour picker.

#include "canvas/DrawingStyle.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/EraseCommand.h"
#include "document/LambdaCommand.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "document/StyleCommand.h"
#include "document/StyleState.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the DrawingStyle objects of all canvases and created on first use; it stays a null
// image until grabColorPickImage() fills it.
QImage &pickImage()
{
    static QImage image;
    return image;
}

} // namespace

// The two initialisers here take precedence over the in-class defaults of 10.0 and black. The
// canvas is only bound as a reference and not called yet.
DrawingStyle::DrawingStyle(Canvas &canvas)
    : m_canvas(canvas)
    , m_lineWidth(defaultLineWidth())
    , m_lineColor(defaultLineColor())
{
}

DrawingStyle::~DrawingStyle() = default;

void DrawingStyle::applyTo(Shape &shape) const
{
    shape.setLineWidth(m_lineWidth);
    shape.setDashStyle(m_dashStyle);
    if (!shape.isHighlighter()) {
        shape.setLineColor(m_lineColor);
        shape.setLineAlpha(m_lineAlpha);
    }
    shape.setFillColor(m_fillColor);
    shape.setAlpha(m_fillAlpha);
    shape.setLineStyle(m_lineStyle);
}

// --- Style state and edits --------------------------------------------------------

std::shared_ptr<StyleState> DrawingStyle::capture() const
{
    auto state = std::make_shared<StyleState>();
    state->fillColor = m_fillColor;
    // The separate alpha overwrites whatever alpha the colour carried: red with m_fillAlpha 128 is
    // stored as red at alpha 128. Only the state's copy changes, not m_fillColor.
    state->fillColor.setAlpha(m_fillAlpha);
    state->lineColor = m_lineColor;
    state->lineColor.setAlpha(m_lineAlpha);
    state->lineWidth = m_lineWidth;
    state->dashStyle = m_dashStyle;
    return state;
}

void DrawingStyle::restore(const std::shared_ptr<StyleState> &state)
{
    if (!state)
        return;
    m_fillColor = state->fillColor;
    // The alpha must be read before the next line makes the colour opaque; the other way round it
    // would come out as 255 every time. A state colour with alpha 128 gives m_fillAlpha 128 and an
    // opaque m_fillColor.
    m_fillAlpha = m_fillColor.alpha();
    m_fillColor.setAlpha(255);
    m_lineColor = state->lineColor;
    m_lineAlpha = m_lineColor.alpha();
    m_lineColor.setAlpha(255);
    m_lineWidth = state->lineWidth;
    m_dashStyle = state->dashStyle;
}

void DrawingStyle::startChanging()
{
    m_pendingStyleCommand = std::make_shared<StyleCommand>(&m_canvas);
}

void DrawingStyle::stopChanging()
{
    if (!m_pendingStyleCommand)
        return;
    // Without a document there is no undo stack to push to, so the command is dropped, while the
    // changes already made to the shapes stay.
    if (Document *document = m_canvas.document()) {
        m_pendingStyleCommand->finish();
        document->push(m_pendingStyleCommand);
    }
    m_pendingStyleCommand.reset();
}

void DrawingStyle::recordSelectionStyles()
{
    if (!m_pendingStyleCommand)
        return;
    for (const ShapePtr &shape : m_canvas.selectedShapes()) {
        // Keeps the first style recorded for a shape. If a live edit takes a line from red through
        // blue to green, the calls before blue and green both come here, but only the first adds
        // the shape, so undo returns to red.
        if (!m_pendingStyleCommand->contains(shape))
            m_pendingStyleCommand->addShape(shape);
    }
}

// --- The style popup's controls ------------------------------------------------------

bool DrawingStyle::selectionSupportsStyle(bool fill) const
{
    const QList<ShapePtr> &selection = m_canvas.selectedShapes();
    // One accepting shape is enough, even in a mixed selection; an empty selection or one of null
    // pointers gives false.
    return std::any_of(selection.cbegin(), selection.cend(),
                       [fill](const ShapePtr &shape) { return shape && shape->acceptsStyle(fill); });
}

void DrawingStyle::lineSizeChanged(int value)
{
    if (Canvas::isStyleLoading())
        return;
    if (!m_canvas.selectedShapes().isEmpty())
        applyLineWidthToSelection(value);
    else
        setLineWidth(value);
}

void DrawingStyle::lineColorChanged(QColor color)
{
    if (Canvas::isStyleLoading())
        return;
    if (!m_canvas.selectedShapes().isEmpty() && selectionSupportsStyle(false))
        applyLineColorToSelection(color);
    else
        setLineColor(color);
}

void DrawingStyle::lineOpacityChanged(int value)
{
    if (Canvas::isStyleLoading())
        return;
    if (!m_canvas.selectedShapes().isEmpty() && selectionSupportsStyle(false))
        applyLineAlphaToSelection(value);
    else
        setLineAlpha(value);
}

void DrawingStyle::lineDashChanged(Qt::PenStyle style)
{
    if (Canvas::isStyleLoading())
        return;
    // Opened before the change, because recordSelectionStyles() does nothing without a pending
    // command and the old dash styles would then be missing from the undo step.
    startChanging();
    if (!m_canvas.selectedShapes().isEmpty() && selectionSupportsStyle(false))
        applyDashStyleToSelection(int(style));
    else
        setDashStyle(int(style));
    stopChanging();
}

void DrawingStyle::fillColorChanged(QColor color)
{
    if (Canvas::isStyleLoading())
        return;
    if (!m_canvas.selectedShapes().isEmpty() && selectionSupportsStyle(true))
        applyFillColorToSelection(color);
    else
        setFillColor(color);
}

void DrawingStyle::fillOpacityChanged(int value)
{
    if (Canvas::isStyleLoading())
        return;
    if (!m_canvas.selectedShapes().isEmpty())
        applyFillAlphaToSelection(value);
    else
        setFillAlpha(value);
}

// --- Selection operations ----------------------------------------------------------

template<typename Apply>
void DrawingStyle::applyToSelection(Apply apply)
{
    // Has to run before the setters, or the new values would be recorded as the old style. With no
    // edit open it records nothing, and the change below has no undo of its own.
    recordSelectionStyles();
    // A copy: a shape's setter may repaint, and nothing here should see the
    // list change under it.
    const QList<ShapePtr> selection = m_canvas.selectedShapes();
    for (const ShapePtr &shape : selection) {
        if (shape)
            apply(shape.get());
    }
    // Rendered once after the loop, so that a large selection does not cost one rendering per
    // shape here.
    m_canvas.renderShapes(nullptr, true);
}

void DrawingStyle::applyLineWidthToSelection(double width)
{
    applyToSelection([width](Shape *shape) { shape->setLineWidth(width); });
}

void DrawingStyle::applyLineColorToSelection(QColor color)
{
    applyToSelection([color](Shape *shape) { shape->setLineColor(color); });
}

void DrawingStyle::applyLineAlphaToSelection(int alpha)
{
    applyToSelection([alpha](Shape *shape) { shape->setLineAlpha(alpha); });
}

void DrawingStyle::applyDashStyleToSelection(int style)
{
    applyToSelection([style](Shape *shape) { shape->setDashStyle(style); });
}

void DrawingStyle::applyFillColorToSelection(QColor color)
{
    applyToSelection([color](Shape *shape) { shape->setFillColor(color); });
}

void DrawingStyle::applyFillAlphaToSelection(int alpha)
{
    // Shape::setAlpha() is the fill's alpha; the line's alpha has its own setter, setLineAlpha().
    applyToSelection([alpha](Shape *shape) { shape->setAlpha(alpha); });
}

// --- Erasing ---------------------------------------------------------------------

void DrawingStyle::beginErase()
{
    m_erasedSomething = false;
    if (m_canvas.document() && m_canvas.page()) {
        m_pendingEraseCommand = std::make_shared<EraseCommand>(m_canvas.page(), &m_canvas);
        // Taken before the first replaceErasedShape(), so that undo gets the page as it was before
        // the whole gesture. Without a document or page no command is made here.
        m_pendingEraseCommand->captureBefore();
    }
}

void DrawingStyle::replaceErasedShape(ShapePtr hit, const QList<ShapePtr> &pieces)
{
    m_erasedSomething = true;
    m_canvas.setModified(true);
    const PagePtr page = m_canvas.page();
    if (!page)
        return;
    // Looked up before detachShape(), since the position can no longer be found once the shape is
    // off the page.
    const int index = page->shapes().indexOf(hit);
    m_canvas.detachShape(hit);
    // The shape was not directly on the page, so there is no place in the z order for its pieces
    // and none are inserted.
    if (index < 0)
        return;
    // Each piece goes in at the same index and pushes the earlier ones up: pieces A and B at index
    // 2 end with B at 2 and A at 3, so A lies on top.
    for (const ShapePtr &piece : pieces)
        page->insertShape(index, piece);
}

void DrawingStyle::endErase()
{
    Document *document = m_canvas.document();
    if (!document || !m_pendingEraseCommand)
        return;
    if (m_erasedSomething) {
        m_pendingEraseCommand->captureAfter();
        document->push(m_pendingEraseCommand);
    }
    m_pendingEraseCommand.reset();
    m_erasedSomething = false;
}

void DrawingStyle::recordAnnotationErase(ContainerPtr container, const QList<ShapePtr> &childrenBefore)
{
    if (!container)
        return;
    m_canvas.setModified(true);
    Document *document = m_canvas.document();
    if (!document)
        return;
    // The erase has already happened when this method is called, so the current children are the
    // state that redo has to restore.
    const QList<ShapePtr> childrenAfter = container->children();
    // Shows exactly `shown` as the container's children; the others' items
    // leave the scene.
    auto show = [container](const QList<ShapePtr> &shown) {
        // Compares with the children present when the command runs, and has to come before
        // restoreChildren(), after which the dropped ones are no longer listed.
        for (const ShapePtr &child : container->children()) {
            if (!shown.contains(child))
                child->detachQuickItem();
        }
        auto snapshot = std::make_shared<Container::Children>();
        snapshot->shapes = shown;
        container->restoreChildren(snapshot);
    };
    // The first function is redo, the second undo. Both hold copies of the container pointer and
    // the child lists, so they stay usable after this method has returned.
    auto command = std::make_shared<LambdaCommand>([show, childrenAfter] { show(childrenAfter); },
                                                   [show, childrenBefore] { show(childrenBefore); }, &m_canvas,
                                                   QString(), QString());
    document->push(command);
}

// --- Colour picker's picture -------------------------------------------------------

void DrawingStyle::grabColorPickImage()
{
    pickImage() = m_canvas.grabImage();
}

const QImage &DrawingStyle::colorPickImage()
{
    return pickImage();
}

QPoint DrawingStyle::colorPickPixel(QPointF pagePoint) const
{
    // Page point (100, 50) at view scale 2 and offset (30, 10) becomes widget point (170, 90);
    // with a device pixel ratio of 1.5 the result is pixel (255, 135).
    const QPointF widgetPoint = pagePoint * m_canvas.viewScale() - QPointF(m_canvas.viewOffset());
    const double ratio = m_canvas.devicePixelRatioF();
    // Rounds to the nearest pixel without clamping, so the result can lie outside the picture;
    // ColorPicker::addPoint() checks it with QImage::valid() before reading.
    return QPoint(int(std::lround(widgetPoint.x() * ratio)), int(std::lround(widgetPoint.y() * ratio)));
}
