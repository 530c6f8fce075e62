#pragma once

#include "document/ShapePtr.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>

#include <memory>

class Canvas;
class EraseCommand;
class StyleCommand;
struct StyleState;

/// The drawing style of one canvas and what edits it: the line and fill of
/// the next shape a drawing tool makes (colours kept apart from their alphas,
/// 0..255), the line style of freehand strokes, the open style edit (one
/// undo step however many changes it takes), the style changes the style
/// popup makes to the selection, the erase of one eraser gesture, and the
/// colour picker's still picture.
///
/// Owned by its Canvas, which forwards its own style members here; it reads
/// the canvas's selection, page and document and repaints through it.
/// GUI thread only.
class DrawingStyle
{
public:
    explicit DrawingStyle(Canvas &canvas);
    ~DrawingStyle();
    DrawingStyle(const DrawingStyle &) = delete;
    DrawingStyle &operator=(const DrawingStyle &) = delete;

    // The style values; the setters only store.
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    int dashStyle() const { return m_dashStyle; }
    void setDashStyle(int style) { m_dashStyle = style; }
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(QColor color) { m_lineColor = color; }
    int lineAlpha() const { return m_lineAlpha; }
    void setLineAlpha(int alpha) { m_lineAlpha = alpha; }
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(QColor color) { m_fillColor = color; }
    int fillAlpha() const { return m_fillAlpha; }
    void setFillAlpha(int alpha) { m_fillAlpha = alpha; }
    /// The line style of new freehand strokes (Shape::setLineStyle).
    int lineStyle() const { return m_lineStyle; }
    void setLineStyle(int style) { m_lineStyle = style; }
    /// Gives a shape a drawing tool has just made this style: line width,
    /// dash, line colour and alpha (not for a highlighter, which keeps its
    /// own), fill colour and alpha, line style.
    void applyTo(Shape &shape) const;

    /// The style with each alpha put back into its colour.
    std::shared_ptr<StyleState> capture() const;
    /// Sets the style, splitting the colours' alphas off; no repaint.
    void restore(const std::shared_ptr<StyleState> &state);

    /// Opens a style edit: everything until stopChanging is one undo step.
    /// An edit still open is dropped.
    void startChanging();
    /// Closes the style edit and pushes its command (with a Document).
    void stopChanging();
    /// Records the before-style of every selected shape the open edit does
    /// not hold yet; call before each change of an edit.
    void recordSelectionStyles();
    bool isChanging() const { return m_pendingStyleCommand != nullptr; }

    /// Whether a selected shape takes a fill style (fill) or a line style.
    bool selectionSupportsStyle(bool fill) const;
    // Each records the open style edit, sets the value on every selected
    // shape and renders the resting shapes again.
    void applyLineWidthToSelection(double width);
    void applyLineColorToSelection(QColor color);
    void applyLineAlphaToSelection(int alpha);
    void applyDashStyleToSelection(int style);
    void applyFillColorToSelection(QColor color);
    void applyFillAlphaToSelection(int alpha);

    // What the style popup's controls set: the selection's style when
    // something (that takes the style) is selected, else the style of new
    // shapes. A dash choice is one edit of its own.
    void lineSizeChanged(int value);
    void lineColorChanged(QColor color);
    void lineOpacityChanged(int value);
    void lineDashChanged(Qt::PenStyle style);
    void fillColorChanged(QColor color);
    void fillOpacityChanged(int value);

    /// Opens an erase on the page: its undo step records the page's shapes.
    void beginErase();
    /// Puts `pieces` in the page's z order where `hit` was (the first piece
    /// on top) and takes `hit` off the page, without undo of its own.
    void replaceErasedShape(ShapePtr hit, const QList<ShapePtr> &pieces);
    /// Closes the erase: pushes its undo step when something was erased.
    void endErase();
    bool isErasing() const { return m_pendingEraseCommand != nullptr; }
    /// Records an erase among a container's annotations as one undo step:
    /// its children as they were and as they are now.
    void recordAnnotationErase(ContainerPtr container, const QList<ShapePtr> &childrenBefore);

    /// Takes the still picture the colour picker samples (the canvas's
    /// picture as shown).
    void grabColorPickImage();
    /// The colour picker's still picture (process-wide, null before the first
    /// grab).
    static const QImage &colorPickImage();
    /// Where a page point lies in the grabbed picture: through the canvas's
    /// view transform to widget pixels, then by the device pixel ratio.
    QPoint colorPickPixel(QPointF pagePoint) const;

private:
    template<typename Apply>
    void applyToSelection(Apply apply);

    Canvas &m_canvas;
    double m_lineWidth = 10.0;
    int m_dashStyle = 1;
    QColor m_lineColor = Qt::black;
    int m_lineAlpha = 255;
    QColor m_fillColor = Qt::white;
    int m_fillAlpha = 255;
    int m_lineStyle = 0;
    std::shared_ptr<StyleCommand> m_pendingStyleCommand;
    std::shared_ptr<EraseCommand> m_pendingEraseCommand;
    bool m_erasedSomething = false;
};
