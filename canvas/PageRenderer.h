#pragma once

#include "canvas/LiveLayerImage.h"
#include "document/ShapePtr.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QQuickWidget>
#include <QRect>
#include <QRegion>

#include <memory>
#include <vector>

class BackgroundPaint;
class Canvas;
class InteractionOverlay;
class Page;
class QPaintEvent;
class QPainter;
class QQmlComponent;
class QQmlContext;
class QQuickItem;
class RestingLayers;
class Tool;

/// How one canvas shows its page. Without a QML host it paints the page from
/// two raster buffers: shapeBuffer with the resting shapes and
/// interactionImage with the live layer (held shapes, the contacts' tools,
/// feedback). With one, the resting shapes show as the page's RestingLayers,
/// shapes with items of their own as those items, and the live layer as the
/// InteractionOverlay on top, but for what the contacts draw: the widget
/// paints that into interactionImage in the event handler, over the scene.
/// A finished stroke may be painted on a worker (BackgroundPaint) while its
/// live ink stays until the buffer or the layers show it.
///
/// Owned by its Canvas, which forwards its own rendering members here and
/// hands it its paint and resize events; it reads the canvas's page,
/// selection and pointer state. GUI thread only.
class PageRenderer
{
public:
    explicit PageRenderer(Canvas &canvas);
    /// Waits for a worker still painting into the buffer.
    ~PageRenderer();
    PageRenderer(const PageRenderer &) = delete;
    PageRenderer &operator=(const PageRenderer &) = delete;

    /// Takes the QML host widget (not owned) whose root item is "sceneRoot".
    void setQuickWidget(QQuickWidget *quickWidget);
    QQuickWidget *quickWidget() const { return m_quickWidget; }
    QQmlContext *rootContext() const;
    QQmlComponent *textureRendererComponent();
    QQuickItem *fullScreenBackground() const { return m_fullScreenBackgroundItem; }
    void attachQuickItem(Shape *shape);
    void detachQuickItem(Shape *shape);

    // Repainting: the shape's area, or the whole canvas (which the canvas
    // then counts as modified).
    void updateShape(Shape *shape);
    void updateShape(ShapePtr shape);
    /// All of updateShape but the repaint request: for shapes changed
    /// together (a moved selection), whose repaint is asked for once.
    void updateShapeLayers(const ShapePtr &shape);
    void redraw();

    /// Takes every unnamed item (the shape items) off the scene root; named
    /// items (and the resting layers) stay.
    void removeSceneItems();
    /// Resting shapes into shapeBuffer (only where `area` is, when given);
    /// with a QML host the resting layers are brought up to date instead.
    void renderShapes(const QRect *area, bool redraw);
    /// The background picture item of the page (or the document's picture
    /// under a transparent page), below every shape.
    void createBackgroundItem();
    void deleteBackgroundItem();

    /// Repaints an area of the canvas (widget pixels): the overlay with a QML
    /// host while the widget does not paint itself, else the widget later.
    void updateRect(const QRect &rect);
    /// The same, painting the widget at once.
    void repaintRect(const QRect &rect);
    /// The overlay's part of updateRect: the area widened by what the live
    /// layer paints around it, or the whole overlay where that is not known.
    void invalidateOverlay(const QRect &rect);
    /// Whether everything the live layer paints now lies around the
    /// selected, held, focused and sync-source shapes (their decorated
    /// areas); false while a lasso, pan tool, drop target, clone source,
    /// crop rectangle, contact tool, frame, desktop mode or zoomed view
    /// paints elsewhere.
    bool overlayPaintIsBounded() const;
    /// Re-renders every resting shape whose area changed and redraws (after
    /// arranging, re-ordering and edits).
    void repaintAll();
    /// One shape onto shapeBuffer (a stroke just finished).
    void renderShape(ShapePtr shape);
    /// The live layer (held shapes, tools of the contacts, feedback) into the
    /// overlay's pixmap or interactionImage.
    void renderInteraction(bool incremental, bool redraw);
    /// Paints every layer of the canvas into `area` (widget pixels). When
    /// `parts` is given (the rectangles of a widget paint's region, inside
    /// area), the buffer and the live layer are copied rectangle by
    /// rectangle rather than across area under a clip: the same pixels for
    /// less work.
    void paintInteractionLayer(QPainter *painter, const QRect &area, const QRegion &parts = QRegion());
    /// What the overlay shows after a clear: the sync sources' decorations.
    void paintOverlayBase(QPainter *painter, const QRect &area);
    /// Where paintOverlayBase paints (canvas pixels): the decorated areas of
    /// the page's sync sources, empty without any, the whole canvas where
    /// that is not known.
    QRect overlayBaseArea() const;
    void paintCropRect(QPainter *painter);
    /// Whether the widget paints the live layer itself instead of waiting for
    /// a QML frame: while the colour picker is on, while any contact draws
    /// outside select mode (every ink, the outlines of lines and auto-shapes,
    /// the eraser's trail; not the crop rectangle), and while a lifted
    /// stroke's ink waits there for the scene.
    bool needsWidgetPaint() const;
    /// No contact has a tool and every held shape waits in pendingRepaint.
    bool interactionSettled() const;
    /// Whether the next paint of the live layer first re-renders the held
    /// shapes and tools into the overlay's pixmap (painting it anywhere).
    bool interactionRenderPending() const { return m_interactionStale; }
    /// The canvas as shown, over the page's (or document's) background colour
    /// when there is no background picture.
    QPixmap grabPixmap();
    /// Gives a multisampled scene its samples back after disableMultisampling.
    void enableMultisampling();
    /// Draws a multisampled scene without multisampling until
    /// enableMultisampling (for a grab); nothing for any other scene.
    void disableMultisampling();

    /// The background picture item of the QML scene (null when none).
    QQuickItem *backgroundItem() const { return m_backgroundItem.get(); }
    /// Scales the picture to cover the canvas, at (0, 0) when the page's
    /// background is aligned, else centred.
    void layoutBackgroundItem();
    QQmlComponent *imageViewerComponent();
    InteractionOverlay *overlay() const { return m_overlay.get(); }
    QQuickItem *holdProgressItem() const { return m_holdProgressItem; }
    /// Shows or removes the frames-per-second counter.
    void toggleFrameCounter();
    QQuickItem *frameCounterItem() const { return m_frameCounterItem.get(); }


    /// The resting layers of the page shown (null without QML host or page).
    RestingLayers *restingLayers() const;
    /// Brings the resting layers up to date with the page now (it happens
    /// by itself before the next frame).
    void syncRestingLayers();
    /// Bytes the resting layers of pages not shown may keep.
    void setHiddenLayerBudget(qint64 bytes) { m_hiddenLayerBudget = bytes; }
    qint64 hiddenLayerBytes() const;
    /// Paints the resting layers of a page not shown (one the user is likely
    /// to go to next), so that showing it needs no repaint. Only for pages
    /// whose shapes all rest in layers; kept within the hidden-layer budget
    /// like the layers of pages shown before. True when the page's layers
    /// are kept now.
    bool prepareRestingLayers(const PagePtr &page);
    /// Whether a shape shows through its own item in the scene.
    bool showsOwnItem(Shape *shape) const;
    void quickItemCreated(Shape *shape);
    void restingShapeChanged(Shape *shape);
    /// While a shape's text is edited in place, the resting layers leave it
    /// out (Canvas::setEditedInPlace).
    void setEditedInPlace(Shape *shape, bool edited);
    bool isEditedInPlace(const Shape *shape) const;

    /// The buffer of resting shapes (no QML host), once any stroke being
    /// painted into it on a worker is in.
    const QImage &shapeBuffer() const;
    /// Waits for a finished stroke being painted on a worker (into the
    /// buffer or the current page's layers) and shows the result now: the
    /// live ink it left leaves.
    void finishBackgroundPaint();
    /// Whether a finished stroke is still being painted on a worker, or
    /// waits for the scene's frame that shows it, while its live ink shows.
    bool releaseInkPending() const { return m_releaseTailPending; }
    /// The widget's live layer (what the contacts draw, painted in the event
    /// handler).
    const QImage &interactionImage() const { return m_liveLayer.image(); }
    int renderedFrames() const { return m_renderedFrames; }
    int clearAfterFrame() const { return m_clearAfterFrame; }

    // The canvas's events and the scene's signals.
    /// The widget's paint: the background colour without a QML host, then
    /// every layer in the event's region.
    void paint(QPaintEvent *event);
    /// After the widget's size changed, before the widget's own handling:
    /// the overlay, the layers' viewport and the buffers follow it.
    void resized();
    void quickBeforeRendering();
    void quickAfterRendering();
    /// Hands the allocator's freed memory back to the system once the scene
    /// has drawn its next frame, which it asks for (at once without a QML
    /// host): after a page switch, what the page left and the scratch memory
    /// of drawing the new one; after a picture was dropped, its texture,
    /// which the scene deletes only in a frame.
    void returnFreedMemoryAfterFrame();
    void restingPageChanged();
    void backgroundPaintApplied();
    void runReleaseTail();
    /// Clears the live layer: the overlay shows only its base, or the
    /// interaction image is emptied. The resting shapes stay.
    void clearBuffer();
    /// Clears the live layer once the scene has begun and ended a frame after
    /// the call (at once without a QML host); the overlay then shows what the
    /// layer paints at that time (selection frames, a lasso) over its base.
    /// While a contact draws or shapes are held, the clear waits for the next
    /// frame.
    void clearBufferDelayed();
    /// The root item of the QML scene, null without one.
    QQuickItem *sceneRoot() const;
    /// Whether the interaction layer paints nothing but the overlay base
    /// (no selection, focus frame, lasso, crop, tool feedback...).
    bool interactionLayerIsBare() const;

    // Steps of the live layer the pointer routing takes.
    void resizeBuffer(QImage &image, QSize size);
    /// Adds a contact's point to its tool and paints the tool into the
    /// widget's live layer: its newest part, or (a tool painted whole at
    /// every point) the whole tool where its last picture is cleared first.
    /// Adds the widget area that changed to `drawn`.
    void drawLive(int id, Tool *tool, QPointF pos, double width, QRegion *drawn);
    /// Where a tool painted whole has paint in the live layer (widget
    /// pixels): cells of 16 px along its lines and fills, or its rectangle.
    QRegion paintedCells(Tool *tool) const;
    /// Shows an area of the widget's live layer now.
    void repaintLive(const QRegion &area);
    /// Clears an area of the live layer and paints the contacts' tools there
    /// again (after other tools left it).
    void repaintLiveTools(const QRegion &area);
    void scheduleLayerSync();
    void bindRestingLayers();
    void settleLiftedShapes();
    void liftShape(Shape *shape);
    void trimHiddenLayers();

private:
    /// Whether a layer whose paint has no bounds of its own shows: a lasso,
    /// pan tool, drop target, clone source, crop rectangle, contact tool,
    /// frame or desktop mode.
    bool unboundedLayerShown() const;
    friend class Canvas;
    friend class PointerRouter;

    Canvas &m_canvas;
    QPointer<QQuickWidget> m_quickWidget;
    QQuickItem *m_fullScreenBackgroundItem = nullptr;
    QQmlComponent *m_textureRendererComponent = nullptr;
    QImage m_shapeBuffer;
    LiveLayerImage m_liveLayer;
    bool m_interactionImageValid = false;
    // Whether the widget's live layer may hold paint (since it was last
    // emptied): every paint of the widget then shows it.
    bool m_liveInk = false;
    // Where a release has just emptied interactionImage: a paint inside it
    // leaves the live layer out (it is transparent there). Empty otherwise.
    QRegion m_liveLayerClearIn;
    bool m_interactionStale = false;
    int m_renderedFrames = 0;
    int m_clearAfterFrame = 0;
    // A finished stroke painted on a worker: its live ink stays (where the
    // release would have cleared it, m_releaseTail) until the buffer or the
    // tiles show it, with the scene's next frame.
    BackgroundPaint *m_bufferPaint = nullptr;
    QRegion m_releaseTail;
    bool m_releaseTailPending = false;
    bool m_releaseTailInWidget = false;
    int m_releaseTailAfterFrame = 0;
    int m_trimAfterFrame = 0;
    bool m_painting = false;
    bool m_paintingLayer = false;
    // Paint events the widget has had (a repaint that had none was put off).
    quint64 m_widgetPaints = 0;
    // The scene's samples while a grab draws it without (0: none taken).
    int m_grabbedSamples = 0;
    QQuickItem *m_holdProgressItem = nullptr;
    std::unique_ptr<QQmlComponent> m_imageViewerComponent;
    std::unique_ptr<QQuickItem> m_backgroundItem;
    std::unique_ptr<QQuickItem> m_frameCounterItem;
    // Before the resting layers: its painting reads them.
    std::unique_ptr<InteractionOverlay> m_overlay;
    // Resting layers of the pages shown so far, most recently shown last.
    std::vector<std::unique_ptr<RestingLayers>> m_restingLayers;
    QPointer<Page> m_layersPage;
    bool m_layersStale = false;
    bool m_layerSyncScheduled = false;
    bool m_renderAfterSwitch = false;
    qint64 m_hiddenLayerBudget = 64 * 1024 * 1024;
    // Shapes given an item of their own only while they are held.
    QList<QPointer<Shape>> m_liftedShapes;
    /// Shapes whose changes the resting layers are not told of while a new
    /// stroke joins them in a group (the layers then get only the stroke's
    /// pixels); set when one of them changed.
    QList<Shape *> m_quietRestingShapes;
    bool m_quietRestingChanged = false;
    // Shapes whose text is edited in place: no layer paints them.
    QList<QPointer<Shape>> m_editedInPlace;
};
