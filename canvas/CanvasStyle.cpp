// The canvas's drawing style as the style popup edits it, the erase of one
// eraser release, and the still picture of the colour picker.

#include "canvas/Canvas.h"

#include "document/Container.h"
#include "document/Document.h"
#include "document/EraseCommand.h"
#include "document/LambdaCommand.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "document/StyleCommand.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

Canvas::StylePopupMaker &stylePopupMaker()
{
    static Canvas::StylePopupMaker maker;
    return maker;
}

bool g_styleLoading = false;

QImage &pickImage()
{
    static QImage image;
    return image;
}

} // namespace

// --- Style popup ------------------------------------------------------------------

QWidget *Canvas::createStylePopup()
{
    return stylePopupMaker() ? stylePopupMaker()(this) : nullptr;
}

void Canvas::setStylePopupMaker(StylePopupMaker maker)
{
    stylePopupMaker() = std::move(maker);
}

bool Canvas::isStyleLoading()
{
    return g_styleLoading;
}

void Canvas::setStyleLoading(bool loading)
{
    g_styleLoading = loading;
}

// --- Style slots ------------------------------------------------------------------

bool Canvas::selectionSupportsStyle(bool fill) const
{
    return std::any_of(m_selection.cbegin(), m_selection.cend(),
                       [fill](const ShapePtr &shape) { return shape && shape->acceptsStyle(fill); });
}

void Canvas::lineSizeChanged(int value)
{
    if (isStyleLoading())
        return;
    if (!m_selection.isEmpty())
        applyLineWidthToSelection(value);
    else
        setLineWidth(value);
}

void Canvas::lineColorChanged(QColor color)
{
    if (isStyleLoading())
        return;
    if (!m_selection.isEmpty() && selectionSupportsStyle(false))
        applyLineColorToSelection(color);
    else
        setLineColor(color);
}

void Canvas::lineOpacityChanged(int value)
{
    if (isStyleLoading())
        return;
    if (!m_selection.isEmpty() && selectionSupportsStyle(false))
        applyLineAlphaToSelection(value);
    else
        setLineAlpha(value);
}

void Canvas::lineDashChanged(Qt::PenStyle style)
{
    if (isStyleLoading())
        return;
    startChangingStyle();
    if (!m_selection.isEmpty() && selectionSupportsStyle(false))
        applyDashStyleToSelection(int(style));
    else
        setDashStyle(int(style));
    stopChangingStyle();
}

void Canvas::fillColorChanged(QColor color)
{
    if (isStyleLoading())
        return;
    if (!m_selection.isEmpty() && selectionSupportsStyle(true))
        applyFillColorToSelection(color);
    else
        setFillColor(color);
}

void Canvas::fillOpacityChanged(int value)
{
    if (isStyleLoading())
        return;
    if (!m_selection.isEmpty())
        applyFillAlphaToSelection(value);
    else
        setFillAlpha(value);
}

// --- Selection operations ----------------------------------------------------------

namespace {

template<typename Apply>
void applyToSelection(Canvas *canvas, Apply apply)
{
    canvas->recordSelectionStyles();
    // A copy: a shape's setter may repaint, and nothing here should see the
    // list change under it.
    const QList<ShapePtr> selection = canvas->selectedShapes();
    for (const ShapePtr &shape : selection) {
        if (shape)
            apply(shape.get());
    }
    canvas->renderShapes(nullptr, true);
}

} // namespace

void Canvas::applyLineWidthToSelection(double width)
{
    applyToSelection(this, [width](Shape *shape) { shape->setLineWidth(width); });
}

void Canvas::applyLineColorToSelection(QColor color)
{
    applyToSelection(this, [color](Shape *shape) { shape->setLineColor(color); });
}

void Canvas::applyLineAlphaToSelection(int alpha)
{
    applyToSelection(this, [alpha](Shape *shape) { shape->setLineAlpha(alpha); });
}

void Canvas::applyDashStyleToSelection(int style)
{
    applyToSelection(this, [style](Shape *shape) { shape->setDashStyle(style); });
}

void Canvas::applyFillColorToSelection(QColor color)
{
    applyToSelection(this, [color](Shape *shape) { shape->setFillColor(color); });
}

void Canvas::applyFillAlphaToSelection(int alpha)
{
    applyToSelection(this, [alpha](Shape *shape) { shape->setAlpha(alpha); });
}

// --- Erasing ---------------------------------------------------------------------

void Canvas::beginErase()
{
    m_erasedSomething = false;
    if (m_document && m_page) {
        m_pendingEraseCommand = std::make_shared<EraseCommand>(m_page, this);
        m_pendingEraseCommand->captureBefore();
    }
}

void Canvas::replaceErasedShape(ShapePtr hit, const QList<ShapePtr> &pieces)
{
    m_erasedSomething = true;
    setModified(true);
    if (!m_page)
        return;
    const int index = m_page->shapes().indexOf(hit);
    detachShape(hit);
    if (index < 0)
        return;
    for (const ShapePtr &piece : pieces)
        m_page->insertShape(index, piece);
}

void Canvas::endErase()
{
    if (!m_document || !m_pendingEraseCommand)
        return;
    if (m_erasedSomething) {
        m_pendingEraseCommand->captureAfter();
        m_document->push(m_pendingEraseCommand);
    }
    m_pendingEraseCommand.reset();
    m_erasedSomething = false;
}

void Canvas::recordAnnotationErase(ContainerPtr container, const QList<ShapePtr> &childrenBefore)
{
    if (!container)
        return;
    setModified(true);
    if (!m_document)
        return;
    const QList<ShapePtr> childrenAfter = container->children();
    // Shows exactly `shown` as the container's children; the others' items
    // leave the scene.
    auto show = [container](const QList<ShapePtr> &shown) {
        for (const ShapePtr &child : container->children()) {
            if (!shown.contains(child))
                child->detachQuickItem();
        }
        auto snapshot = std::make_shared<Container::Children>();
        snapshot->shapes = shown;
        container->restoreChildren(snapshot);
    };
    auto command = std::make_shared<LambdaCommand>([show, childrenAfter] { show(childrenAfter); },
                                                   [show, childrenBefore] { show(childrenBefore); }, this,
                                                   QString(), QString());
    m_document->push(command);
}

// --- Colour picker's picture -------------------------------------------------------

QImage Canvas::grabImage()
{
    return grabPixmap().toImage();
}

void Canvas::grabColorPickImage()
{
    pickImage() = grabImage();
}

const QImage &Canvas::colorPickImage()
{
    return pickImage();
}

QPoint Canvas::colorPickPixel(QPointF pagePoint) const
{
    const QPointF widgetPoint = pagePoint * m_viewScale - QPointF(m_viewOffset);
    const double ratio = devicePixelRatioF();
    return QPoint(int(std::lround(widgetPoint.x() * ratio)), int(std::lround(widgetPoint.y() * ratio)));
}
