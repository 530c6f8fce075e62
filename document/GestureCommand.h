#pragma once

#include "document/Command.h"
#include "document/ShapeListChange.h"

#include <QList>
#include <QRectF>
#include <QSet>

#include <map>

class ShapeHost;
class Container;
struct ShapeState;

/// A pointer gesture that moved, rotated or resized shapes (recorded): the
/// geometry of every touched shape before and after, and the selection.
/// When the gesture dropped shapes into a container or took them out of one
/// (grouping by shaking, dragging onto a container), the last such move is
/// replayed too; geometry is always restored while the shapes lie on the
/// page. Shapes are keyed by pointer, so the order of replay is stable.
/// Given the page's stacking order from where the gesture began, it gives
/// back the stacking order too (picking a shape up raises it), keeping only
/// what moved in it.
///
/// A shape that lay on the page at the end the step goes from and no longer
/// does (a card dropped onto a board since, which is no step) is left where
/// it went: its geometry is not put back, it goes into no container and is
/// not selected.
class GestureCommand : public Command
{
public:
    /// Records the canvas selection and page; `canvas` is not owned.
    explicit GestureCommand(ShapeHost *canvas);
    ~GestureCommand() override;

    bool contains(const ShapePtr &shape) const;
    /// Records the shape's geometry before the gesture changes it; a shape
    /// already recorded keeps its first state.
    void addShape(ShapePtr shape);
    /// The bounding rectangle `shape` had when it was recorded, in `rect`;
    /// false (and `rect` unchanged) when the gesture has not recorded it.
    bool startRect(const ShapePtr &shape, QRectF *rect) const;
    /// The gesture moved `shapes` into `container`; `containerExisted` is
    /// false when the container was made for them (it leaves the page again
    /// on undo).
    void setDroppedInto(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container, bool containerExisted);
    /// The gesture took `shapes` out of `container`; when the list holds the
    /// container itself, the container stayed on the page.
    void setTakenOutOf(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container);
    /// The page's stacking order when the gesture began (before it raised
    /// the shape it picked up). Undo then puts that order back and redo the
    /// one at finish().
    void setOrderBefore(const QList<ShapePtr> &order);
    void finish();

    void redo() override;
    void undo() override;

private:
    using States = std::map<ShapePtr, std::shared_ptr<ShapeState>>;
    /// Whether `shape` lay on the page at the end of the step where it is
    /// expected (`onPage`) and is no longer there.
    bool wentAway(const ShapePtr &shape, const QSet<const Shape *> &onPage) const;
    void restore(const States &states, const QSet<const Shape *> &onPage);
    void moveIntoContainer(const QSet<const Shape *> &onPage);
    void restoreContainerFrame(const States &states);
    void select(const QList<ShapePtr> &selection);

    States m_beforeStates;
    std::map<ShapePtr, QRectF> m_startRects;
    States m_afterStates;
    int m_containerMove = 0;
    QList<ShapePtr> m_movedShapes;
    std::shared_ptr<Container> m_container;
    bool m_containerKept = false;
    QList<ShapePtr> m_selectionBefore;
    QList<ShapePtr> m_selectionAfter;
    /// The shapes recorded that lay on the page itself when recorded, and at finish().
    QSet<const Shape *> m_onPageBefore;
    QSet<const Shape *> m_onPageAfter;
    bool m_restoresOrder = false;
    /// Held from setOrderBefore() until finish() makes `m_order` of it.
    QList<ShapePtr> m_orderBefore;
    ShapeListChange m_order;
    ShapeHost *m_canvas = nullptr;
    PagePtr m_page;
};
