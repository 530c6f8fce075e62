#pragma once

#include "document/Command.h"
#include "document/ShapeListChange.h"

#include <QList>
#include <QRectF>
#include <QSet>

#include <any>
#include <functional>
#include <map>
#include <vector>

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
/// A gesture that moved shapes between the page and a shape that holds
/// shapes (a card dragged off a board, dropped onto one, or from one column
/// to another) records what each such holder held before and after
/// (addHolder), and gives it back with the page's shape list, shapes
/// joining and leaving it: one step for the whole gesture.
///
/// A shape that lay on the page at the end the step goes from and no longer
/// does (a picture attached to a card since, which is no step) is left where
/// it went: its geometry is not put back, it goes into no container and is
/// not selected.
class GestureCommand : public Command
{
public:
    /// What a holder holds: taken, given back (`other` is what the step's
    /// other end held), and compared.
    using HolderCapture = std::function<std::any()>;
    using HolderRestore = std::function<void(const std::any &content, const std::any &other)>;
    using HolderSame = std::function<bool(const std::any &a, const std::any &b)>;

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
    /// `holder`, a shape of the page, is about to take shapes off the page
    /// or give them to it (or move them within itself): what it holds now is
    /// recorded, once per holder, and again at finish().
    void addHolder(ShapePtr holder, HolderCapture capture, HolderRestore restore, HolderSame same);
    bool hasHolders() const { return !m_holders.empty(); }
    /// After finish(), for a gesture with holders: whether it left them
    /// holding what they held, the page's shape list as it was and no
    /// recorded shape on the page (a card taken out and put back in its
    /// place): such a gesture is no step.
    bool changedNothing() const;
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
    /// The gesture with holders given back: the page's list, the holders,
    /// then the geometry of the recorded shapes the page holds.
    void applyWithHolders(bool forward);

    struct Holder
    {
        ShapePtr shape;
        HolderCapture capture;
        HolderRestore restore;
        HolderSame same;
        std::any before;
        std::any after;
    };
    std::vector<Holder> m_holders;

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
