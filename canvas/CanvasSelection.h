#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>

class Canvas;
class Container;

/// The selection of one canvas and what moves shapes in and out of it: which
/// shape a point addresses, the selected shapes (in selection order) and
/// their bounds, the shapes a gesture holds and those waiting for a repaint,
/// the scale and rotation locks, annotation mode, and grouping shapes into
/// containers and out again.
///
/// Owned by its Canvas, which forwards its own selection members here and
/// emits the selection's signals (shapeSelected, shapeDeselected,
/// selectionBoundsChanged, containerFocused). GUI thread only.
class CanvasSelection
{
public:
    explicit CanvasSelection(Canvas &canvas);
    CanvasSelection(const CanvasSelection &) = delete;
    CanvasSelection &operator=(const CanvasSelection &) = delete;

    // Hit tests
    /// The shape a canvas position addresses, null when none (or no page):
    /// a full-screen shape everywhere; the focused container's and then the
    /// selected shapes' control buttons; an unpinned shape under the point;
    /// the selected shapes' frames; the nearest shape within 30 px (the upper
    /// one of equal distances); last a pinned shape under the point. Pinned
    /// shapes count only with includePinned.
    ShapePtr shapeAt(QPointF pos, bool includePinned) const;
    /// The shown page's ShapePtr of `shape`, null without page or when absent.
    ShapePtr findShape(const Shape *shape) const;

    // The selection (in selection order)
    QList<ShapePtr> &shapes() { return m_selection; }
    const QList<ShapePtr> &shapes() const { return m_selection; }
    bool isSelected(const Shape *shape) const;
    /// Makes `shape` the only selected shape; with bringToFront it goes to the
    /// top of the page (shapeOrderChanged before shapeSelected).
    void selectShape(ShapePtr shape, bool bringToFront);
    /// The same for a shape of the shown page given by pointer.
    void selectShape(Shape *shape, bool bringToFront);
    void toggleShapeSelection(ShapePtr shape);
    void deselectShape(ShapePtr shape);
    /// Empties the selection; when something was selected it redraws and
    /// the canvas emits shapeDeselected(null); selectionBoundsChanged always.
    void deselectAll();
    /// Empties the selection without signal or repaint (each shape's
    /// deselected() runs).
    void clearSelection();
    void refreshSelection();
    /// Unites the selected shapes' outer rectangles ((0, 0, 0, 0) when none)
    /// and has the canvas emit selectionBoundsChanged with it.
    void updateSelectionBounds();
    QRectF bounds() const { return m_selectionBounds; }
    /// Selects every unpinned shape of which more than half of the outer
    /// rectangle lies in `area` (bottom to top), after deselecting all.
    void selectInRect(QRectF area);

    // Held shapes
    /// Shapes moved live by the gesture under way (painted live).
    QList<ShapePtr> &heldShapes() { return m_heldShapes; }
    const QList<ShapePtr> &heldShapes() const { return m_heldShapes; }
    /// Held shapes changed since the last paint.
    QList<ShapePtr> &pendingRepaint() { return m_pendingRepaint; }
    const QList<ShapePtr> &pendingRepaint() const { return m_pendingRepaint; }
    void addPendingRepaint(ShapePtr shape);

    // Locks
    bool isScaleLocked() const { return m_scaleLocked; }
    bool isRotationLocked() const { return m_rotationLocked; }
    void setScaleLocked(bool locked);
    void setRotationLocked(bool locked);

    // Containers, grouping and annotation mode
    /// Moves every listed shape but the container itself into `container`
    /// and off the page; a container that did not exist yet is fitted to
    /// them and put on the page.
    void moveIntoContainer(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container, PagePtr page,
                           bool containerExists);
    /// Puts the children of `container` back on `page` (selected when it is
    /// shown). A content shape stays on the page, emptied, and is appended
    /// to the result; a plain container leaves the page.
    QList<ShapePtr> moveOutOfContainer(std::shared_ptr<Container> container, PagePtr page);
    /// Groups the selection (two shapes or more) into a container, reusing an
    /// empty annotation host among them; reports it to the running gesture.
    void groupSelection();
    /// Gives back the children of every selected container; reports it to
    /// the running gesture.
    void ungroupSelection();
    /// The shown page's container in annotation mode, null when none.
    ShapePtr focusedContainer() const;
    /// Enters or leaves annotation mode of `container` as one undo step.
    CommandPtr toggleAnnotationMode(ShapePtr container);
    void enterAnnotationMode(ContainerPtr container, PagePtr page);
    void exitAnnotationMode(ContainerPtr container, PagePtr page);

private:
    Canvas &m_canvas;
    QList<ShapePtr> m_selection;
    QRectF m_selectionBounds;
    QList<ShapePtr> m_heldShapes;
    QList<ShapePtr> m_pendingRepaint;
    bool m_scaleLocked = false;
    bool m_rotationLocked = false;
};
