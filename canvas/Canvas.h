#pragma once

#include "document/ShapeFactory.h"
#include "document/ShapeHost.h"
#include "document/ShapePtr.h"
#include "ui/EventTarget.h"
#include "ui/MixedInputWidgetBase.h"

#include "canvas/ActivityShapes.h"
#include "canvas/LiveLayerImage.h"
#include "canvas/ToolMode.h"
#include "canvas/TouchState.h"
#include "ui/PointerEvent.h"

#include <QColor>
#include <QMap>
#include <QHash>
#include <QVector>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QQuickWidget>
#include <QRectF>
#include <QWidget>

#include <QImage>
#include <QMap>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class AddShapeCommand;
class BackgroundPaint;
class Menu;
class QPrinter;
class QTimer;
class GestureRecognizer;
struct HandleDrag;
class QWheelEvent;
class QMouseEvent;
struct TouchState;
class CaptureImageCommand;
class InteractionOverlay;
class QDialog;
class RestingLayers;
class SceneKeyboardInput;
class Image;
class Container;
class CanvasSelection;
class CanvasServices;
class Document;
class PageRenderer;
class PointerRouter;
class DrawingStyle;
class GestureCommand;
class FramedShape;
class QQmlComponent;
class QQmlContext;
class QQuickItem;
class Tool;
struct StyleState;

/// The widget that shows the current page of the open lesson. It is the Qt
/// parent of every shape it shows (shapes reach it by casting their parent),
/// hosts the QML scene in which shapes show their items, keeps the selection
/// and the scale and rotation locks, and runs the undoable changes of shapes
/// through the Document's history. It is the ShapeHost of the shapes and
/// undo steps of document/. Coordinates are canvas pixels.
/// GUI thread only.
///
/// Page binding: setPage is the only change of page. It always leaves the
/// selection, the held shapes, the pending repaints and the stroke memory
/// empty; the page's own state (its shapes, its focused container, its full
/// screen shape) is kept by the page and shown again with it.
class Canvas : public MixedInputWidgetBase<QWidget>, public ShapeHost, public EventTarget
{
    Q_OBJECT
    // The collaborators the canvas is made of reach its state and steps.
    friend class CanvasSelection;
    friend class PageRenderer;
    friend class PointerRouter;

public:
    explicit Canvas(QWidget *parent = nullptr);
    ~Canvas() override;

    /// Fades under way end before every save of `document`.
    void setDocument(Document *document);
    Document *document() const { return m_document; }

    // ShapeHost
    Canvas *canvas() override { return this; }
    QWidget *widget() override { return this; }
    /// Number of pages of the document, -1 without a document.
    int pageCount() const override;

    PagePtr page() const override { return m_page; }

    // EventTarget: the event goes to the widget's own event handler.
    bool deliverEvent(QEvent *event) override;

    // --- page binding, selection and containers ---
    // (Canvas.cpp: page binding, adding shapes, activity, locks;
    //  CanvasSelection.cpp: hit testing, selection, containers, annotation mode.)

    /// Shows another page (null: none). Pauses the old page's media and takes
    /// its items out of the scene, forgets the selection, held shapes, pending
    /// repaints and stroke memory without signals, then binds the new page:
    /// its signals, its background, its items in z order; a page without
    /// activity shapes stops the activity; a focused container is announced
    /// again with containerFocused.
    void setPage(PagePtr page);
    void setMainWindow(QWidget *mainWindow) { m_mainWindow = mainWindow; }
    QWidget *mainWindow() const { return m_mainWindow; }

    // Selection (in selection order; CanvasSelection, which these forward to)
    CanvasSelection &selection() const { return *m_select; }
    QList<ShapePtr> &selectedShapes() override;
    bool isSelected(const Shape *shape) const override;
    /// Makes `shape` the only selected shape; with bringToFront it goes to the
    /// top of the page (Page::moveShape, shapeOrderChanged before
    /// shapeSelected). Callers redraw.
    void selectShape(ShapePtr shape, bool bringToFront);
    /// The same for a shape of the shown page given by pointer; nothing when
    /// the page does not hold it.
    void selectShape(Shape *shape, bool bringToFront);
    void toggleShapeSelection(ShapePtr shape);
    void deselectShape(ShapePtr shape);
    /// Empties the selection; when something was selected it redraws and
    /// emits shapeDeselected(null); selectionBoundsChanged in every case.
    void deselectAll() override;
    /// Empties the selection without signal or repaint (each shape's
    /// deselected() runs).
    void clearSelection();
    void refreshSelection();
    /// Unites the selected shapes' outer rectangles ((0, 0, 0, 0) when none)
    /// and emits selectionBoundsChanged with it.
    void updateSelectionBounds() override;
    QRectF selectionBounds() const;
    /// The page's ShapePtr of `shape`, null without page or when absent.
    ShapePtr findShape(const Shape *shape) const;

    // Hit tests and the lasso, as the gesture recognizer reads them
    /// The shape a canvas position addresses, null when none (or no page):
    /// a full-screen shape everywhere; the focused container's and then the
    /// selected shapes' control buttons; an unpinned shape under the point;
    /// the selected shapes' frames with their 8 px margin; the nearest shape
    /// within 30 px (the upper one of equal distances); last a pinned shape
    /// under the point. Pinned shapes count only with includePinned.
    ShapePtr shapeAt(QPointF pos, bool includePinned) const;
    /// For a source of infinite clones, a new clone added to the page; any
    /// other shape (or null) is returned unchanged.
    ShapePtr cloneInfiniteShape(ShapePtr shape);
    /// The lasso selection in progress, null when none.
    std::shared_ptr<Tool> selectionLasso() const;
    void setSelectionLasso(std::shared_ptr<Tool> lasso);

    // Commands and adding shapes
    /// Whether the lesson differs from what was last saved or opened: its
    /// document's saved mark. A canvas without a document keeps a flag of
    /// its own, which every repaint request sets.
    bool isModified() const;
    /// true: a change the document's history does not record (the lesson
    /// stays modified until the next save); false: the lesson as it stands
    /// now was saved.
    void setModified(bool modified);
    /// Document::execute with a Document, otherwise only the command's redo.
    void executeCommand(CommandPtr command) override;
    /// Document::push with a Document (for commands already applied),
    /// nothing otherwise.
    void pushCommand(CommandPtr command) override;
    /// Takes `shape` off `page` without undo: its QML item leaves the scene,
    /// its playback stops, touches forget it, it leaves the selection
    /// (shapeDeselected, before the page's shapeRemoved), the held shapes,
    /// the pending repaints and the page. A shape not on that page stays.
    void detachShapeFromPage(ShapePtr shape, PagePtr page) override;
    /// detachShapeFromPage with the shown page.
    void detachShape(ShapePtr shape);
    /// Takes a shape whose download failed off the shown page (leaving full
    /// screen first); not undoable.
    void discardShape(ShapePtr shape);
    /// Adds a shape to the shown page through an executed AddShapeCommand,
    /// kept as lastAddCommand(). Its item joins the scene in pageShapeAdded.
    void addShape(ShapePtr shape);
    std::shared_ptr<AddShapeCommand> lastAddCommand() const { return m_lastAddCommand; }
    /// Places the shape, shrunk into an insertSize() square, at the running
    /// insertion point (lower when its control row would stand above the
    /// board's top), adds it and advances the point; a row that would pass
    /// the right edge wraps to the next one, below the shape just placed.
    void insertShapeAtNextPosition(ShapePtr shape);
    /// Starts a batch of inserts at (20, 20). Before the first reset the
    /// insertion point is (0, 0).
    void resetInsertPosition() { m_insertPosition = QPointF(20, 20); }
    QPointF insertPosition() const { return m_insertPosition; }
    /// The lesson window's maker of shapes from files and online media (set
    /// by the window; null without one).
    ShapeFactory *shapeFactory() const { return m_shapeFactory.data(); }
    void setShapeFactory(ShapeFactory *factory) { m_shapeFactory = factory; }
    /// Runs an undoable capture of the shape's picture onto its capture stack.
    void captureImage(FramedShape *shape) override;
    /// Places a picture taken out of a capture stack on the page and selects
    /// it (brought to the front); returns the capture command the source must
    /// finish (one undo step with the add), or null when the source is not a
    /// framed shape of the page.
    std::shared_ptr<CaptureImageCommand> addCapturedImage(ShapePtr image, Shape *source) override;
    /// Pauses every media shape of the shown page.
    void pauseAllMedia();

    // Containers, grouping and annotation mode
    /// Moves every listed shape but the container itself into `container`
    /// (shown at once when `page` is the shown page) and off the page; a
    /// container that did not exist yet is fitted to them and put on the page.
    void moveIntoContainer(const QList<ShapePtr> &shapes, std::shared_ptr<Container> container, PagePtr page,
                           bool containerExists) override;
    /// Puts the children of `container` back on `page` (selected when it is
    /// shown). A content shape stays on the page, emptied, and is appended
    /// to the result; a plain container leaves the page. Returns the moved
    /// shapes.
    QList<ShapePtr> moveOutOfContainer(std::shared_ptr<Container> container, PagePtr page) override;
    /// Groups the selection (two shapes or more) into a container, reusing an
    /// empty annotation host among them; reports it to the running gesture.
    void groupSelection();
    /// Gives back the children of every selected container; reports it to
    /// the running gesture.
    void ungroupSelection();
    /// First redo of a grouping undo step: groupSelection, then the new
    /// selection bounds; the held shapes are forgotten.
    void group() override;
    /// First redo of an ungrouping undo step.
    void ungroup() override;
    /// The shown page's container in annotation mode, null when none.
    ShapePtr focusedContainer() const;
    /// Enters or leaves annotation mode of `container` as one undo step
    /// ("Entered annotation mode" / "Exited annotation mode"); returns it.
    CommandPtr toggleAnnotationMode(ShapePtr container) override;
    void enterAnnotationMode(ContainerPtr container, PagePtr page);
    void exitAnnotationMode(ContainerPtr container, PagePtr page);
    /// The undo command of the gesture under way, null outside a gesture.
    std::shared_ptr<GestureCommand> gestureCommand() const;
    void setGestureCommand(std::shared_ptr<GestureCommand> command);
    /// Shapes moved live by the gesture under way (painted live).
    const QList<ShapePtr> &heldShapes() const;
    void setHeldShapes(const QList<ShapePtr> &shapes);
    /// Held shapes changed since the last paint.
    const QList<ShapePtr> &pendingRepaint() const;
    void addPendingRepaint(ShapePtr shape);
    /// The two latest strokes, for grouping consecutive strokes.
    ShapePtr lastStroke() const { return m_lastStroke; }
    ShapePtr previousStroke() const { return m_previousStroke; }
    void setLastStrokes(ShapePtr last, ShapePtr previous);
    ShapePtr cropTarget() const { return m_cropTarget; }
    void setCropTarget(ShapePtr shape) { m_cropTarget = std::move(shape); }
    ShapePtr infiniteCloneSource() const { return m_infiniteCloneSource; }
    void setInfiniteCloneSource(ShapePtr shape) { m_infiniteCloneSource = std::move(shape); }

    // Activity (quiz) on the shown page
    bool isActivityRunning() const override { return m_activityRunning; }
    /// Starts (counts the questions through requestQuizCount, resets the
    /// answers, deselects) or stops (resetActivity) the activity; every shape
    /// of the page hears of it. Nothing when unchanged.
    void setActivityRunning(bool running);
    void addCorrectAnswer();
    void addWrongAnswer();
    /// Emits requestNextPageAnimated when no tag, group or quiz card of the
    /// page waits for an answer.
    void checkActivityCompleted();
    bool hasActivityShapes() const;
    ShapePtr tagList() const;
    ShapePtr playButton() const;
    ShapePtr scoreBoard() const;
    /// Fits the page's tag list (on the page or in a group) to its tags.
    void relayoutTagList();
    void updateScoreBoard();
    int quizTotal() const { return m_activity.total(); }
    int correctAnswers() const { return m_activity.correctAnswers(); }
    int wrongAnswers() const { return m_activity.wrongAnswers(); }
    bool pageHasGroup() const { return m_pageHasGroup; }
    void setPageHasGroup(bool hasGroup) { m_pageHasGroup = hasGroup; }

    // Locks and window flags
    bool isScaleLocked() const override;
    bool isRotationLocked() const override;
    void setScaleLocked(bool locked);
    void setRotationLocked(bool locked);
    void toggleScaleLock() { setScaleLocked(!isScaleLocked()); }
    void toggleRotationLock() { setRotationLocked(!isRotationLocked()); }
    void setFrameVisible(bool visible);
    bool isFrameVisible() const { return m_frameVisible; }
    void setSplitScreen(bool splitScreen) { m_splitScreen = splitScreen; }
    bool isSplitScreen() const { return m_splitScreen; }
    void setDesktopMode(bool desktopMode) { m_desktopMode = desktopMode; }
    bool isDesktopMode() const { return m_desktopMode; }

    void navigateToPage(int index) override { emit requestNavigation(index); }
    void minimizeForExternalViewer() override { emit requestMinimize(); }
    void reportFullScreenToggled() override { emit fullScreenToggled(); }

    /// What the window that shows the canvas makes for it (its popups, the
    /// lock screen); not owned, it outlives the canvas. Null (the default):
    /// CanvasServices::none(), which makes nothing.
    void setServices(CanvasServices *services);
    CanvasServices &services() const { return *m_services; }

    // Scene and buffer steps that page binding calls (CanvasRendering.cpp).
    void removeSceneItems();
    void renderShapes(const QRect *area, bool redraw);
    void createBackgroundItem();
    void deleteBackgroundItem();

    // Repainting
    void updateShape(Shape *shape) override;
    void updateShape(ShapePtr shape) override;
    void redraw() override;

    // Drawing style: colours are kept apart from their alphas (0..255);
    // the setters only store.
    // (DrawingStyle, which these forward to.)
    DrawingStyle &drawingStyle() const { return *m_style; }
    double lineWidth() const;
    void setLineWidth(double width);
    int dashStyle() const;
    void setDashStyle(int style);
    QColor lineColor() const;
    void setLineColor(QColor color);
    int lineAlpha() const;
    void setLineAlpha(int alpha);
    QColor fillColor() const;
    void setFillColor(QColor color);
    int fillAlpha() const;
    void setFillAlpha(int alpha);
    /// The drawing style with each alpha put back into its colour.
    std::shared_ptr<StyleState> captureStyle() const override;
    /// Sets the drawing style, splitting the colours' alphas off; no repaint.
    void restoreStyle(std::shared_ptr<StyleState> state) override;
    /// Opens a style edit: everything until stopChangingStyle is one undo
    /// step. An edit still open is dropped.
    void startChangingStyle();
    /// Closes the style edit and pushes its command (with a Document).
    void stopChangingStyle();
    /// Records the before-style of every selected shape the open edit does
    /// not hold yet; call before each change of an edit.
    void recordSelectionStyles();
    bool isChangingStyle() const;

    // --- drawing style, eraser and colour picker ---
    // (CanvasStyle.cpp forwarding to DrawingStyle; the tools themselves are
    // Eraser and ColorPicker.)

    /// Makes the style popup of the lesson window, wired to this canvas; the
    /// caller owns it. Null without services.
    QWidget *createStylePopup();
    /// Raised while a style popup loads values into its own controls: the
    /// style slots ignore their input then. One flag for the whole process.
    static bool isStyleLoading();
    static void setStyleLoading(bool loading);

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

    /// Opens an erase on the page: its undo step records the page's shapes.
    void beginErase();
    /// Puts `pieces` in the page's z order where `hit` was (the first piece
    /// on top) and takes `hit` off the page, without undo of its own.
    void replaceErasedShape(ShapePtr hit, const QList<ShapePtr> &pieces);
    /// Closes the erase: pushes its undo step when something was erased.
    void endErase();
    bool isErasing() const;
    /// Records an erase among a container's annotations as one undo step:
    /// its children as they were and as they are now.
    void recordAnnotationErase(ContainerPtr container, const QList<ShapePtr> &childrenBefore);

    /// What the QML layer shows, over the page's (or the document's)
    /// background colour when there is no background picture; widget pixels
    /// times the device pixel ratio.
    QImage grabImage();
    /// Takes the still picture the colour picker samples.
    void grabColorPickImage();
    /// The colour picker's still picture (process-wide, null before the first
    /// grab).
    static const QImage &colorPickImage();
    /// Where a page point lies in the grabbed picture: through the view
    /// transform to widget pixels, then by the device pixel ratio.
    QPoint colorPickPixel(QPointF pagePoint) const;

public slots:
    void lineSizeChanged(int value);
    void lineColorChanged(QColor color);
    void lineOpacityChanged(int value);
    void lineDashChanged(Qt::PenStyle style);
    void fillColorChanged(QColor color);
    void fillOpacityChanged(int value);

public:
    // --- end of drawing style, eraser and colour picker ---

    std::shared_ptr<Tool> activityDragTool(ShapePtr shape) override;

    // QML layer
    // (PageRenderer, which these forward to.)
    PageRenderer &renderer() const { return *m_renderer; }
    void setQuickWidget(QQuickWidget *quickWidget);
    QQuickWidget *quickWidget() const;
    /// Makes the scene's hidden keyboard input panel before the first text
    /// edit on the board opens its keyboard (SceneKeyboardInput); the panel,
    /// or null without a scene.
    QQuickItem *prepareKeyboardInput();
    /// Hands the memory freed meanwhile back to the system once the scene
    /// has drawn a frame (one is asked for): the scene lets go of the
    /// textures of pictures it no longer shows only in a frame.
    void returnFreedMemoryAfterFrame();
    QQmlContext *rootContext() const override;
    QQmlComponent *textureRendererComponent() override;
    QQuickItem *fullScreenBackground() const override;
    void attachQuickItem(Shape *shape) override;
    void detachQuickItem(Shape *shape) override;

    /// Shows `text` in a notification over the canvas for 2000 ms.
    void showNotice(const QString &text) override;

    // --- rendering and QML layer ---
    // (PageRenderer, which these forward to; CanvasRendering.cpp: the view
    // transform.)

    void updateRect(const QRect &rect);
    void repaintRect(const QRect &rect);
    void invalidateOverlay(const QRect &rect);
    bool overlayPaintIsBounded() const;
    void repaintAll();
    void renderShape(ShapePtr shape);
    void renderInteraction(bool incremental, bool redraw);
    void paintInteractionLayer(QPainter *painter, const QRect &area, const QRegion &parts = QRegion());
    void paintOverlayBase(QPainter *painter, const QRect &area);
    QRect overlayBaseArea() const;
    void paintCropRect(QPainter *painter);
    bool needsWidgetPaint() const;
    bool interactionSettled() const;
    bool interactionRenderPending() const;
    QPixmap grabPixmap();
    void enableMultisampling();
    void disableMultisampling();
    QQuickItem *backgroundItem() const;
    void layoutBackgroundItem();
    QQmlComponent *imageViewerComponent();
    InteractionOverlay *overlay() const;
    QQuickItem *holdProgressItem() const;
    void toggleFrameCounter();
    QQuickItem *frameCounterItem() const;

    /// The view transform of a zoomed or panned split-screen canvas: page =
    /// (widget + viewOffset) / viewScale.
    bool isViewTransformed() const;
    void applyViewTransform(QPainter *painter) const;
    QRect mapRectToView(const QRectF &rect) const;
    QPoint viewOffset() const { return m_viewOffset; }
    double viewScale() const { return m_viewScale; }
    void setViewTransform(QPoint offset, double scale);

    RestingLayers *restingLayers() const;
    void syncRestingLayers();
    void setHiddenLayerBudget(qint64 bytes);
    qint64 hiddenLayerBytes() const;
    bool prepareRestingLayers(const PagePtr &page);
    bool showsOwnItem(Shape *shape) const;
    void quickItemCreated(Shape *shape) override;
    void restingShapeChanged(Shape *shape) override;
    /// While a shape's text is edited in place, the editor laid over it shows
    /// it: the scene leaves the shape out (its page's resting layers paint
    /// without it; an item of its own is the edit's to hide) from the call
    /// with true until the one with false or the shape's end.
    void setEditedInPlace(Shape *shape, bool edited);
    bool isEditedInPlace(const Shape *shape) const;

    const QImage &shapeBuffer() const;
    void finishBackgroundPaint();
    bool releaseInkPending() const;
    const QImage &interactionImage() const;
    int renderedFrames() const;
    int clearAfterFrame() const;

    // State of the pointer tools that the layers paint.
    ToolMode toolMode() const;
    /// Nothing when unchanged; a new mode other than Select, PickColor and
    /// Crop deselects all. Tools of live contacts stay.
    void setToolMode(ToolMode mode);
    QMap<int, std::shared_ptr<Tool>> &toolsByContact();
    std::shared_ptr<Tool> panTool() const;
    void setPanTool(std::shared_ptr<Tool> tool);
    ShapePtr dropTarget() const;
    void setDropTarget(ShapePtr shape);
    QRectF cropRect() const;
    double cropAngle() const;
    /// Keeps the crop rectangle drawn last and its angle; the overlay shows it.
    void setCropRect(QRectF rect, double angle);

private slots:
    void quickBeforeRendering();
    void quickAfterRendering();
    void restingPageChanged();
    void backgroundPaintApplied();
    void runReleaseTail();

    // --- end of rendering and QML layer ---

    // --- pointer routing and gestures ---
    // (PointerRouter, which these forward to; its sources PointerRouter.cpp
    // and PointerGestures.cpp. The view transform is the canvas's own.)
public:
    PointerRouter &pointerRouter() const { return *m_router; }
    GestureRecognizer *gestureRecognizer() const;
    using ToolFactory = std::function<ShapePtr()>;
    void setToolFactory(ToolFactory factory);
    void setLineStyle(int style);
    int lineStyle() const;
    void preparePointerEvent(PointerEvent *event);
    void toolPointerEvent(PointerEvent *event);
    std::shared_ptr<Tool> createTool();
    QRect activeArea() const;
    void groupWithPreviousStroke(ShapePtr shape);
    /// page = (widget + offset) / scale.
    QPointF mapToPage(QPointF point) const;
    void mapContactPoint(PointerEvent::ContactPoint *contact) const;
    void setViewOffset(QPoint offset);
    /// Kept between minViewScale and maxViewScale; not finite: ignored.
    void setViewScale(double scale);
    void applyViewToScene();
    double minViewScale() const { return m_minViewScale; }
    double maxViewScale() const { return m_maxViewScale; }
    ShapePtr dropTargetFor(const ShapePtr &shape) const;
    void dragOver(const ShapePtr &shape);
    bool dropShape(const ShapePtr &shape);
    QPointF pressPosition() const;
    const QList<PointerEvent::ContactPointCopy> &contacts() const;
    qint64 lastDoubleTapTime() const;
    qint64 wallClockMs() const;
    static constexpr int autoGroupDistance = 60; ///< px between strokes that group
    static constexpr int autoGroupSeconds = 7;   ///< s between strokes that group
    static constexpr qint64 doubleTapGuardMs = 500;

    // Gestures in select mode
    void placeHoldPopup(QWidget *popup, QPoint point, bool isMenu);
    void closeOpenMenu();
    QWidget *openMenu() const;
    /// The services' menu of a hold at `point` (on `shape`, or on the empty
    /// canvas for null) when the shape has no menu of its own; null without
    /// services.
    QWidget *makeContextMenu(ShapePtr shape, QPoint point);
    /// Selects every unpinned shape of which more than half of the outer
    /// rectangle lies in `area` (bottom to top), after deselecting all.
    void selectInRect(QRectF area);
    ShapePtr infiniteClone() const;
    bool cloneJustMade() const;
    ShapePtr pannedShape() const;
    HandleDrag *activeHandle() const;
    QPoint holdPosition() const;
    void trackManipulation(TouchState *state, GestureState gestureState);
    void forEachAffected(const ShapePtr &shape, const std::function<void(const ShapePtr &)> &function);
    void recordGestureShape(const ShapePtr &shape);
    void applyPinch(const ShapePtr &shape, GestureState gestureState, QPointF centre, QPointF delta, double scale,
                    double angle);
    void pinchView();
    void resetShakeDetection();
    bool detectShake(TouchState *state);
    static constexpr double swipeDistance = 200;
    static constexpr double pageBarDistance = 300;
    static constexpr double shakeTravel = 200;
    static constexpr double shakeDisplacement = 150;
    static constexpr qint64 shakeTimeMs = 4000;
    static constexpr int holdProgressMs = 420;

public slots:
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

protected:
    void pointerPressEvent(PointerEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<PointerRouter> m_router;
    double m_minViewScale = 0.05;
    double m_maxViewScale = 20.0;
    // --- end of pointer routing and gestures ---

signals:
    void shapeSelected(ShapePtr shape);
    /// Null after deselectAll.
    void shapeDeselected(ShapePtr shape);
    void selectionBoundsChanged(QRectF bounds);
    /// Annotation mode changed (or the page shown has a focused container);
    /// carries the container focused before.
    void containerFocused(ContainerPtr oldFocused);
    void swipeLeft();
    void swipeRight();
    void backgroundAllPages(QPixmap image, QColor color);
    void resetActivity();
    void requestClearBuffer();
    void fullScreenToggled();
    void requestActivation();
    void requestExit();
    void requestMinimize();
    void requestPageLink(ShapePtr shape);
    void requestFileLink(ShapePtr shape);
    void requestWebLink(ShapePtr shape);
    void requestNextPage();
    void requestNextPageAnimated();
    void requestNavigation(int page);
    void requestPageBar();
    void requestClosePageBar();
    /// The receiver writes the number of questions of the page into `count`
    /// (direct connection).
    void requestQuizCount(int &count);
    void requestResetTool();
    /// The shown page is about to go: another page is set, or the canvas is
    /// being destroyed (emitted first thing, while it is still whole). Work
    /// open on the page's shapes (an in-place text edit) ends here.
    void leavingPage();
    void requestFillViewport(Image *image);
    void requestContactList();
    void colorPickModeToggled(bool enabled);
    void colorPicking(QColor color);
    void colorPicked(QColor color);

public slots:
    /// Clears the live layer: the overlay shows only its base, or the
    /// interaction image is emptied. The resting shapes stay.
    void clearBuffer();
    /// Clears the live layer once the scene has begun and ended a frame after
    /// the call (at once without a QML host).
    void clearBufferDelayed();

private:
    /// Sets the z of every shape with an item of its own, in page order.
    void restackItems();

private slots:
    void pageShapeAdded(ShapePtr shape);
    void pageShapeRemoved(ShapePtr shape);
    void pageShapeOrderChanged();
    void pageBackgroundImageChanged();
    void pageBackgroundChanged();
    void pageArranged();
    /// Runs the lock screen's PIN dialog over the canvas until it is unlocked.
    void lockScreen();
    /// Clears the annotations of a container of the shown page as one undo step.
    void clearAnnotation(Container *shape);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QQuickItem *sceneRoot() const;
    void connectPage(const PagePtr &page);
    void disconnectPage(const PagePtr &page);
    void forgetStrokes();
    /// Puts the play button and tag list that shapes added since asked for
    /// on the page when it has none, as part of the last step or outside
    /// the history.
    void addDueActivityHelpers(bool withLastStep);
    void addActivityHelper(const QString &typeName, QSizeF size, QPointF centre, bool withLastStep);
    /// Fits the tag list to the page's tags, at once or once the step under
    /// way is done.
    void fitTagListToPage();

    // --- page binding, selection and containers: state ---
    CanvasServices *m_services;
    Document *m_document = nullptr;
    PagePtr m_page;
    QWidget *m_mainWindow = nullptr;
    QPointF m_insertPosition;
    QPointer<ShapeFactory> m_shapeFactory;
    std::shared_ptr<AddShapeCommand> m_lastAddCommand;
    std::unique_ptr<CanvasSelection> m_select;
    ShapePtr m_lastStroke;
    ShapePtr m_previousStroke;
    ShapePtr m_cropTarget;
    ShapePtr m_infiniteCloneSource;
    bool m_modified = false;
    bool m_activityRunning = false;
    bool m_pageHasGroup = false;
    /// Steps being run by executeCommand, the activity helpers that shapes
    /// added meanwhile ask for, and whether the tag list waits to be fitted.
    int m_stepsRunning = 0;
    bool m_playButtonDue = false;
    bool m_tagListDue = false;
    bool m_tagListFitDue = false;
    /// The activity's counts, and the groups of the shown page (kept by the
    /// page's signals).
    ActivityScore m_activity;
    /// Whether the items' z follows the page's order as of this revision of
    /// its shape list (see pageShapeOrderChanged).
    bool m_itemOrderKnown = false;
    quint64 m_itemOrderRevision = 0;
    bool m_frameVisible = false;
    bool m_splitScreen = false;
    bool m_desktopMode = false;
    // --- end of page binding, selection and containers ---

    std::unique_ptr<DrawingStyle> m_style;

    // --- rendering and QML layer: state ---
    /// The part of the page the widget shows (page pixels).
    QRect visiblePageRect() const;

    std::unique_ptr<PageRenderer> m_renderer;
    /// With a scene only (owned as a child).
    SceneKeyboardInput *m_keyboardInput = nullptr;
    QPoint m_viewOffset;
    double m_viewScale = 1.0;
    // --- end of rendering and QML layer: state ---

    // --- context menus and shape actions ---
    // (CanvasMenus.cpp: the popups the canvas shows; CanvasActions.cpp: what
    // their items run. The items that know shape kinds above canvas/ are
    // built by the lesson window's menu maker, mainwindow/CanvasMenus.)
public:
    /// The menu of a hold on empty canvas (through the installed menu maker;
    /// null without one).
    QWidget *createCanvasMenu();
    /// The hold menu of `shape`, held at `pos` (canvas pixels); null when the
    /// shape shows none or no maker is installed.
    QWidget *createShapeMenu(ShapePtr shape, QPoint pos);
    /// The text menu of `editor`, a child of the lesson window (null without
    /// services).
    QWidget *createTextMenu(QWidget *editor);
    /// Replaces the open menu by the text menu of `editor`, at `pos` (editor
    /// coordinates) mapped to the canvas, moved to fit (fitPopup).
    void showTextMenu(QWidget *editor, QPoint pos);
    /// Where the canvas's popups may lie (canvas pixels): the part of the
    /// canvas that its window shows, less what the window lays over the
    /// canvas's edges (the services' popupArea: the lesson window's command
    /// bar).
    QRect popupArea() const;
    /// `point` moved left and up just as far as a popup of `size` with its
    /// top-left corner there needs to end inside popupArea() on the right
    /// and at the bottom; a popup larger than the area ends at its far edge.
    QPoint fitPopup(QPoint point, QSize size) const;
    /// Writes the page's unplayable video links to the log: one line "following
    /// YouTube videos not loaded:", then each video shape of the page in page
    /// order through the services.
    void logUnloadedVideos();

    /// Adds the shapes to the shown page as one undo step; the first ends on top.
    void addShapes(const QList<ShapePtr> &shapes);
    /// Takes one shape off the shown page as an undo step.
    void removeShape(ShapePtr shape);
    /// Deletes the selection when `shape` is selected, else `shape` alone: each
    /// shape is pinned, fades out over deleteFadeMs (Clock time) and then leaves
    /// the page it was on as its own undo step. Shapes without a QML item go
    /// at once.
    void deleteShape(ShapePtr shape);
    /// Ends every fade under way at once, removing its shape (a page change, a
    /// save and the end of the canvas call it).
    void finishPendingDeletes();
    /// Moves the fades on to the Clock time now (their timer calls it).
    void advancePendingDeletes();
    int pendingDeleteCount() const { return m_pendingDeletes.size(); }
    static constexpr int deleteFadeMs = 750;

    void copyShape(ShapePtr shape);
    /// Pastes a copy of the copied shape 20 px further on; nothing without one.
    void paste();
    ShapePtr copiedShape() const { return m_copiedShape; }
    /// Adds a copy moved by duplicateOffset (unselected) and returns it.
    ShapePtr duplicate(ShapePtr shape);
    void duplicateShape(ShapePtr shape) { duplicate(std::move(shape)); }
    static constexpr int duplicateOffset = 32;

    void pinShape(ShapePtr shape);
    void unpinShape(ShapePtr shape);
    void removeLink(ShapePtr shape);
    void linkToPage(ShapePtr shape) { emit requestPageLink(shape); }
    void linkToFile(ShapePtr shape) { emit requestFileLink(shape); }
    void linkToWebpage(ShapePtr shape) { emit requestWebLink(shape); }
    /// Asks how to flip (FlipDialog) and flips the shape or a duplicate.
    void flipShape(ShapePtr shape);
    /// Turns the shape back to angle 0 about its bounding-rectangle centre.
    void straightenShape(ShapePtr shape);
    void enableInfiniteClone(ShapePtr shape);
    void disableInfiniteClone(ShapePtr shape);
    void startInfiniteClone(ShapePtr shape);
    void stopInfiniteClone(ShapePtr shape);
    /// Runs a GroupCommand grouping (or ungrouping) the selection.
    void groupShapes();
    void ungroupShapes();
    void clearContainerAnnotation(ContainerPtr container);

    /// Runs the background dialog over the shown page; one undo step.
    void chooseBackground();
    /// The shape's picture becomes the shown page's background picture.
    void setShapeAsBackground(ShapePtr shape);

    /// Enters crop mode on `shape` with the crop popup just above it.
    void startCrop(ShapePtr shape);
    /// Cuts the crop rectangle out of the cropped shape's picture into a new
    /// picture; with `replace` the cropped shape leaves in the same undo step.
    void applyCrop(bool replace);
    void endCrop();
    QWidget *cropPopup() const { return m_cropPopup; }

    /// "kelpa_<n><suffix>" in the export folder (or the desktop), n one more
    /// than the largest already there.
    QString nextExportFileName(const QString &suffix) const;
    /// Saves the shape's picture with its annotations as the next PNG.
    void exportShape(ShapePtr shape);
    /// Tells the user where an export went, or that the folder of `path`
    /// could not be written.
    void reportExport(bool ok, const QString &path);
    /// Prints the shape's picture with its annotations, after the print dialog.
    void printShape(ShapePtr shape);
    /// Draws `picture` on the printer's page, scaled to fit at the top-left.
    static void printPicture(QPrinter *printer, const QPixmap &picture);
    /// Puts a picture of the canvas, shrunk into 480 x 480, on the page.
    void insertScreenshot();

public slots:
    /// Shows a menu of the account widget at its old parent's top-right corner.
    void showAccountMenu(Menu *menu);

private:
    struct PendingDelete {
        ShapePtr shape;
        PagePtr page;
        qint64 startMs = 0;
        /// The pin state before the fade pinned it (undo restores it).
        bool pinned = false;
    };
    void finishDelete(int index);
    /// Shows `menu` as the open menu, at `point` (canvas pixels).
    void showAsOpenMenu(QWidget *menu, QPoint point);

    ShapePtr m_copiedShape;
    QList<PendingDelete> m_pendingDeletes;
    QTimer *m_fadeTimer = nullptr;
    QPointer<QWidget> m_cropPopup;
    // --- end of context menus and shape actions ---
};
