#pragma once

#include "canvas/ToolMode.h"
#include "canvas/TouchState.h"
#include "document/ShapePtr.h"
#include "ui/PointerEvent.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QVector>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class Canvas;
class GestureCommand;
class GestureRecognizer;
class QMouseEvent;
class QRegion;
class QWheelEvent;
class Tool;
struct HandleDrag;

/// Where the pointer input of one canvas goes. In Select mode the gesture
/// recognizer reports taps, double taps, holds, pans, swipes and pinches,
/// which this turns into selection, moves, handle drags, pinches, the lasso,
/// infinite clones, shakes that group and ungroup, the hold menus, page turns
/// and the zoom of a split-screen view (every gesture that changes shapes
/// ends as one GestureCommand on the history). In every other mode each
/// contact gets a tool of its own (a stroke of the drawing tool, the eraser,
/// the colour picker, the crop rectangle) that it paints into the live layer
/// as it moves; a finished stroke joins the stroke before it when they are
/// close in time and place. A shape dragged over others may drop into one.
///
/// Owned by its Canvas, which hands it its pointer, wheel and double-click
/// events and the recognizer's signals, and forwards its own pointer members
/// here. GUI thread only.
class PointerRouter
{
public:
    explicit PointerRouter(Canvas &canvas);
    ~PointerRouter();
    PointerRouter(const PointerRouter &) = delete;
    PointerRouter &operator=(const PointerRouter &) = delete;
    /// Makes the gesture recognizer (a child of the canvas) and connects its
    /// gestures to the canvas; once, when the canvas is made.
    void init();

    /// One pointer event on the canvas: a press closes the open menu and asks
    /// for the window's activation; Select mode hands the event to the
    /// recognizer, the other modes to the contacts' tools.
    void handlePointerEvent(PointerEvent *event, bool press);
    /// The wheel over a shape turns it (its own wheel()).
    void wheel(QWheelEvent *event);
    /// A double click on a shape, unless a double tap came just before.
    void doubleClick(QMouseEvent *event);

    ToolMode toolMode() const { return m_toolMode; }
    /// Nothing when unchanged; a new mode other than Select, PickColor and
    /// Crop deselects all. Tools of live contacts stay.
    void setToolMode(ToolMode mode);
    QMap<int, std::shared_ptr<Tool>> &toolsByContact() { return m_toolsByContact; }
    const QMap<int, std::shared_ptr<Tool>> &toolsByContact() const { return m_toolsByContact; }
    std::shared_ptr<Tool> panTool() const { return m_panTool; }
    void setPanTool(std::shared_ptr<Tool> tool) { m_panTool = std::move(tool); }
    ShapePtr dropTarget() const { return m_dropTarget; }
    void setDropTarget(ShapePtr shape) { m_dropTarget = std::move(shape); }
    QRectF cropRect() const { return m_cropRect; }
    double cropAngle() const { return m_cropAngle; }
    /// Keeps the crop rectangle drawn last and its angle; the overlay shows it.
    void setCropRect(QRectF rect, double angle);
    /// The lasso selection in progress, null when none.
    std::shared_ptr<Tool> selectionLasso() const { return m_selectionLasso; }
    void setSelectionLasso(std::shared_ptr<Tool> lasso) { m_selectionLasso = std::move(lasso); }
    /// The undo command of the gesture under way, null outside a gesture.
    std::shared_ptr<GestureCommand> gestureCommand() const { return m_gestureCommand; }
    void setGestureCommand(std::shared_ptr<GestureCommand> command) { m_gestureCommand = std::move(command); }
    /// For a source of infinite clones, a new clone added to the page; any
    /// other shape (or null) is returned unchanged.
    ShapePtr cloneInfiniteShape(ShapePtr shape);
    /// Clears what finished tools left in the live layer (their bands,
    /// `changed`; `inWidget`: they drew in the widget's layer) and shows
    /// the area.
    void clearReleasedInk(const QRegion &changed, bool inWidget);

    /// The recognizer of select mode, a child of the canvas.
    GestureRecognizer *gestureRecognizer() const { return m_recognizer; }
    using ToolFactory = std::function<ShapePtr()>;
    void setToolFactory(ToolFactory factory) { m_toolFactory = std::move(factory); }
    /// Copies the contacts (widget pixels) and, on a zoomed or panned view,
    /// gives every contact point the matrix into page coordinates.
    void preparePointerEvent(PointerEvent *event);
    /// Every mode but select: one tool per contact point.
    void toolPointerEvent(PointerEvent *event);
    /// The tool a new contact gets in the current mode (null: none).
    std::shared_ptr<Tool> createTool();
    /// Where the live layer changes: held shapes and the contacts' tools,
    /// 16 px around.
    QRect activeArea() const;
    /// Groups a new stroke with the stroke (or stroke group) drawn just
    /// before when they are close in time and place. The join is one undo
    /// step with the earlier stroke's while that is still the last step
    /// (handwriting undoes as one), else a step of its own (StrokeJoinCommand).
    /// `finishedMs` is when the stroke was finished, on the program's clock
    /// (Clock): the time between strokes is measured there, so the same
    /// input groups the same way whatever the wall clock's second shows.
    void groupWithPreviousStroke(ShapePtr shape, qint64 finishedMs);
    /// The shape a dragged shape would fall into, null when none.
    ShapePtr dropTargetFor(const ShapePtr &shape) const;
    void dragOver(const ShapePtr &shape);
    /// True when a target took the shape.
    bool dropShape(const ShapePtr &shape);
    QPointF pressPosition() const { return m_pressPosition; }
    const QList<PointerEvent::ContactPointCopy> &contacts() const { return m_contacts; }
    qint64 lastDoubleTapTime() const { return m_lastDoubleTapTime; }
    /// Wall-clock ms since the epoch, moving with Clock::nowMs (so tests can
    /// set it): the time stamps of new shapes.
    qint64 wallClockMs() const;

    // Gestures in select mode
    /// Shows the hold menu or hold widget at `point` (canvas pixels), moved
    /// to fit inside the canvas, and keeps a menu as the open one.
    void placeHoldPopup(QWidget *popup, QPoint point, bool isMenu);
    /// Closes the open popup menu, when any.
    void closeOpenMenu();
    QWidget *openMenu() const { return m_openMenu; }
    ShapePtr infiniteClone() const { return m_infiniteClone; }
    bool cloneJustMade() const { return m_cloneJustMade; }
    ShapePtr pannedShape() const { return m_pannedShape; }
    HandleDrag *activeHandle() const { return m_activeHandle.get(); }
    QPoint holdPosition() const { return m_holdPosition; }
    void trackManipulation(TouchState *state, GestureState gestureState);
    void forEachAffected(const ShapePtr &shape, const std::function<void(const ShapePtr &)> &function);
    void recordGestureShape(const ShapePtr &shape);
    /// A new step for the gesture under way, from the selection now and the
    /// order at the gesture's start.
    void startGestureCommand();
    /// `target`'s takeChildAt at the press, with a step ready for a target
    /// that records itself in it (kept only when it did).
    ShapePtr takeChildAt(const ShapePtr &target);
    /// The selection's shapes moved, turned or scaled with `grabbed` (which
    /// the gesture updates itself) show where they are now: each leaves the
    /// layer it rests in while held and rests again once let go; their area
    /// is repainted once.
    void updateMovedWith(const ShapePtr &grabbed);
    /// Keeps the page's stacking order as a gesture that holds nothing yet
    /// begins, for the gesture's undo step (picking a shape up raises it).
    void noteOrderAtGestureStart();
    /// At the gesture's end: without a step of its own (`pushed` false) its
    /// change of the stacking order goes with the last step.
    void endGestureOrder(bool pushed);
    /// Selects `shape` alone and raises it; the raise, which makes no step,
    /// goes with the last step (Document::amendLastStep).
    void selectAndRaise(const ShapePtr &shape);
    /// Gives a change of the shown page's order since `before` that made no
    /// step of its own to the last step.
    void keepOrderChange(const QList<ShapePtr> &before);
    void applyPinch(const ShapePtr &shape, GestureState gestureState, QPointF centre, QPointF delta, double scale,
                    double angle);
    void pinchView();
    void resetShakeDetection();
    bool detectShake(TouchState *state);


    // The recognizer's gestures (through the canvas's slots).
    void tapGesture(TouchState *state, GestureState gestureState);
    void doubleTapGesture(TouchState *state, GestureState gestureState);
    void holdGesture(TouchState *state, GestureState gestureState);
    void panGesture(TouchState *state, GestureState gestureState);
    void swipeGesture(TouchState *state, GestureState gestureState);
    void pinchGesture(QVector<TouchState *> shapeTouches, GestureState gestureState, double scaleDelta,
                      double angleDelta);
    void allTouchesEnded();
    void holdStart(QPointF position);
    void holdCancel();


    /// Empties the live layer at a press (nothing when it is known clear).
    void clearLiveLayer();
    /// Whether a release leaves the overlay nothing to show until it is
    /// cleared after the next frame.
    bool liveLayerEmptiedByRelease(bool incremental) const;
    /// The widget area a tool's newest paint needs repainting in (its
    /// incremental or bounding rectangle with the live margin).
    QRect toolArea(const Tool *tool) const;
    /// Adds an area to a contact's live areas, merged with the last one
    /// while the result stays small.
    static void addLiveRect(QVector<QRect> *rects, const QRect &area);
    /// Drop targets among `shapes` (z order, bottom first) only.
    ShapePtr dropTargetAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes) const;
    void dragOverAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes);
    bool dropShapeAmong(const ShapePtr &shape, const QList<ShapePtr> &shapes);
    /// The shapes of the page that could take `shape`, in z order.
    QList<ShapePtr> dropCandidatesFor(const ShapePtr &shape) const;
    /// Takes an untouched infinite clone back: the touches return to its
    /// source and the clone leaves the page with no trace in the history.
    void revertInfiniteClone(TouchState *state);


private:
    friend class Canvas;
    friend class PageRenderer;

    /// The join itself (groupWithPreviousStroke).
    void joinPreviousStroke(ShapePtr shape, qint64 finishedMs);

    Canvas &m_canvas;
    ToolMode m_toolMode = ToolMode::Select;
    QMap<int, std::shared_ptr<Tool>> m_toolsByContact;
    std::shared_ptr<Tool> m_panTool;
    ShapePtr m_dropTarget;
    QRectF m_cropRect;
    double m_cropAngle = 0;
    std::shared_ptr<Tool> m_selectionLasso;
    std::shared_ptr<GestureCommand> m_gestureCommand;
    GestureRecognizer *m_recognizer = nullptr;
    QMap<int, qint64> m_pressTimes;
    QMap<int, QList<ShapePtr>> m_dropCandidates;
    bool m_liveLayerClean = false;
    // Widget areas each contact's tool drew in in the live layer since its
    // press (see addLiveRect).
    QHash<int, QVector<QRect>> m_liveRects;
    ShapePtr m_panDropShape;
    QList<ShapePtr> m_panDropCandidates;
    bool m_movedSincePress = false;
    int m_controlButtonPresses = 0;
    QPointF m_pressPosition;
    QList<PointerEvent::ContactPointCopy> m_contacts;
    /// The two contacts' current and last positions of the step the view
    /// pinch last applied: the recognizer reports a pinch once per moved
    /// finger, and an event's step must zoom the view once.
    std::array<QPointF, 4> m_viewPinchStep{};
    ToolFactory m_toolFactory;
    bool m_autoGroupStrokes = true;
    qint64 m_lastDoubleTapTime = 0;
    qint64 m_wallClockBase = 0;
    /// The last stroke (or stroke group) this router finished and when, on
    /// the program's clock.
    std::weak_ptr<Shape> m_timedStroke;
    qint64 m_timedStrokeMs = 0;
    /// The step the lesson stood at when this router last finished a
    /// stroke: a stroke that joins that one joins this step while it is
    /// still the last one.
    std::weak_ptr<Command> m_strokeStep;
    std::unique_ptr<HandleDrag> m_activeHandle;
    ShapePtr m_pannedShape;
    ShapePtr m_infiniteClone;
    bool m_cloneJustMade = false;
    /// The stacking order where the running gesture began, and its page;
    /// handed to the gesture's command when that is made.
    QList<ShapePtr> m_orderAtGestureStart;
    const Page *m_orderPage = nullptr;
    qint64 m_panStartTime = 0;
    double m_panMaxDistance = 0;
    bool m_swipeDone = false;
    QPoint m_holdPosition;
    QPointer<QWidget> m_openMenu;
};
