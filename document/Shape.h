#pragma once

#include "document/ShapePtr.h"
#include "ui/TexturePainter.h"
#include "document/Tool.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPolygon>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class ArchiveContext;
class Canvas;
class CommandBarButton;
class MenuItem;
class MobileCollabSharedFile;
class QJsonObject;
class QQuickItem;
class QWidget;
struct HandleDrag;
class ShapeHost;
struct LegacyContentItem;
struct ShapeState;
struct StyleState;

Q_DECLARE_INTERFACE(TexturePainter, "org.kelpalumo.TexturePainter")

/// Base class of every object a lesson page holds.
///
/// Geometry: an unrotated bounding rectangle (boundingRect, canvas pixels,
/// given by the subclass) plus an angle in degrees, clockwise on screen, about
/// that rectangle's centre. Around it lie the selection frame with its control
/// buttons above the shape and its resize handles.
///
/// Identity: every shape, copies included, takes the next process-wide shape
/// number (from 1) and registers under it with the image provider, which
/// serves the shape's texture to its QML item as "image://PixmapProvider/<n>".
///
/// Ownership: pages, commands and the canvas hold shapes through ShapePtr.
/// The QObject parent is the ToolOwner of the canvas that shows the shape, only
/// used to reach it as the shape's ShapeHost (a shape without a host skips
/// everything that needs the canvas). The shape owns and deletes its quick item and adorner item.
/// GUI thread only.
class Shape : public Tool, public TexturePainter
{
    Q_OBJECT
    Q_INTERFACES(TexturePainter)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    explicit Shape(QObject *parent = nullptr);
    /// Copy for clone(): keeps angle, flips, line style, link, pinned,
    /// infinite clone and minimum sizes; takes a new number and an empty id.
    Shape(const Shape &other);
    Shape &operator=(const Shape &) = delete;
    ~Shape() override;

    // Tool
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF frameRect() const override;
    QRectF outerRect() const override;

    // TexturePainter
    const QPixmap &texture() override;

    // --- Virtual operations, in slot order ---------------------------------
    virtual ShapePtr clone(bool deep) = 0;
    virtual void fixCloneReferences(PagePtr newPage, Page *oldPage, ShapePtr source);
    virtual void save(QJsonObject &json, ArchiveContext *archive);
    virtual void load(const QJsonObject &json, ArchiveContext *archive);
    virtual void resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive);
    virtual QString typeName() const = 0;
    virtual std::shared_ptr<ShapeState> captureState();
    virtual void restoreState(std::shared_ptr<ShapeState> state);
    virtual void addedToPage(ShapePtr self);
    virtual void removedFromPage();
    virtual std::shared_ptr<StyleState> captureStyle();
    virtual void applyStyle(std::shared_ptr<StyleState> state);
    virtual void restoreStyle(std::shared_ptr<StyleState> state);
    virtual void loadLegacy(LegacyContentItem &item);
    virtual void paintDecorations(QPainter *painter);
    virtual void paintSelection(QPainter *painter);
    /// The area (canvas pixels, page coordinates, turned with the shape) that
    /// everything the shape paints onto the canvas's live layer can reach:
    /// the shape itself while it is held, its selection frame and handles,
    /// its control strip and lock buttons and whatever its decorations add
    /// (badges, labels, slots, bars). The live layer repaints only this area
    /// around a selected, focused or held shape when it moves, so a shape
    /// whose decorations reach further widens it; a null rectangle means
    /// "not known" and makes every repaint cover the whole layer. The base
    /// covers the frame, the control strip and the lock buttons with room
    /// for the handles.
    virtual QRectF decoratedRect() const;
    virtual QQuickItem *quickItem();
    virtual void paintContent(QPainter *painter);
    virtual void paintAdorner(QPainter *painter);
    virtual QRectF itemRect() const;
    virtual void attachQuickItem();
    virtual void detachQuickItem();
    virtual int setZ(int z);
    virtual void attachedToScene();
    virtual QQuickItem *adornerItem() const;
    virtual double distanceTo(QPointF point) const = 0;
    virtual bool contains(QPointF point) const;
    virtual void moveBy(double dx, double dy) = 0;
    virtual void moved();
    virtual void rotateBy(double angle, double cx, double cy);
    virtual void scaleBy(double factor, double cx, double cy) = 0;
    virtual void scaleWidthBy(double factor, double cx, double cy);
    virtual void scaleHeightBy(double factor, double cx, double cy);
    virtual void invalidateTexture();
    virtual void setSize(QSizeF size);
    virtual double minimumWidth() const;
    virtual double minimumHeight() const;
    /// The smallest width and height that resizing keeps (45 x 45 unless set).
    void setMinimumSize(double width, double height)
    {
        m_minimumWidth = width;
        m_minimumHeight = height;
    }
    virtual double boundScale(double factor) const;
    virtual double boundScaleX(double factor) const;
    virtual double boundScaleY(double factor) const;
    virtual void scaleContent(double sx, double sy);
    /// What an eraser stroke does to this shape. `path` holds the eraser's
    /// points in canvas pixels in the order visited, `width` its diameter.
    /// No value: the shape was not hit and stays. A list: the shape is to be
    /// replaced by the listed shapes (an empty list removes it). The base
    /// shape is never hit.
    virtual std::optional<QList<ShapePtr>> erase(QVector<QPointF> path, double width);
    virtual void setLineColor(QColor color);
    virtual void setLineAlpha(int alpha);
    virtual bool acceptsStyle(bool fill) const;
    virtual void setLineWidth(double width);
    virtual void scaleLineWidth(double factor);
    virtual void setDashStyle(int style);
    /// The line style a drawing tool gives a new freehand stroke (solid,
    /// calligraphic, marker, pencil, polyline); shapes without one ignore it.
    virtual void setLineStyle(int style);
    virtual QColor fillColor() const;
    virtual void setFillColor(QColor color);
    virtual int alpha() const;
    virtual void setAlpha(int alpha);
    virtual double opacity() const;
    virtual void setOpacity(double opacity);
    virtual double insertSize() const;
    virtual bool tap(QPointF point, ShapePtr self);
    virtual bool pinnedTap(QPointF point, ShapePtr self);
    virtual bool activate(QPointF point);
    virtual bool isOverControlButton(QPointF point) const;
    virtual bool frameContains(QPointF point) const;
    virtual bool boundsContains(QPointF point) const;
    /// The handle under a point, or null. The caller owns the record.
    virtual HandleDrag *handleAt(QPointF point) const;
    virtual void dragHandle(HandleDrag *drag, QPointF point);
    virtual ShapePtr takeChildAt(QPointF point, ShapePtr self);
    virtual ShapePtr childAt(QPointF point);
    /// The shapes this one holds as parts of itself rather than of the page
    /// (a container's children, a task board's cards, the shapes attached to
    /// a frame's capture stack), so that an edit of one finds it on its page
    /// and an undo step knows where it lies; none by default.
    virtual QList<ShapePtr> innerShapes() const;
    /// Entries of the lesson package that the shape's saved form names by
    /// the names the lesson file gave them and that its save writes under
    /// those very names (content kept as the file held it, such as a ward
    /// schedule too large to show): a save numbers every other entry past
    /// them. None by default.
    virtual QStringList keptEntryNames() const;
    /// Where inside this shape `inner` (one of innerShapes()) lies, as far as
    /// its geometry goes: a shape that lays out what it holds tells the slot
    /// (a task board its column and row), the others 0.
    virtual int innerPlace(const Shape *inner) const;
    virtual bool creatableByTap() const;
    virtual std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self);
    virtual void wheel(double delta);
    virtual void doubleTapped(QPointF point);
    virtual QPointF mapToLocal(QPointF point) const;
    virtual bool handlesTouchAt(QPointF point) const;
    virtual QWidget *holdMenu(QPointF point, QWidget *menuParent);
    virtual void addHoldMenuItems(QPointF point, QList<MenuItem *> &items);
    virtual void shrinkToFit(double width, double height);
    virtual bool isLocked() const;
    virtual void flipHorizontally();
    virtual void flipVertically();
    virtual bool flipsItself() const;
    virtual bool canFlip() const;
    virtual QPixmap toPixmap();
    virtual void requestPixmap(QSize size, std::function<void(QPixmap)> callback);
    virtual void paintAnnotationsInto(QPixmap &pixmap);
    virtual void clearAnnotations();
    virtual bool acceptsDrop(ShapePtr dragged);
    virtual void dragEnter(ShapePtr dragged);
    virtual void dragMove(ShapePtr dragged);
    virtual bool drop(ShapePtr dragged);
    virtual void dragLeave(ShapePtr dragged);
    virtual std::shared_ptr<MobileCollabSharedFile> createSharedFile();
    virtual void addedToCanvas();
    virtual void removedFromCanvas();
    virtual void activityStateChanged();
    virtual bool isActivityShape() const;
    virtual bool needsTagList() const;
    virtual void resetActivity();
    virtual bool canGoFullScreen() const;
    virtual bool canCrop() const;
    virtual bool groupsWithRecentStrokes() const;
    virtual bool canArrange() const;
    virtual bool takesFocusedPan(ShapePtr hit);
    /// The shape that handed this one out through takeChildAt and takes it
    /// back (the canvas makes it the drop target without asking); null.
    virtual ShapePtr ownerShape() const;
    /// Whether a pan may still take children out while the shape is locked.
    virtual bool takesChildrenWhenLocked() const;
    virtual bool hasNoHoldMenu() const;
    virtual bool isScaleFixed() const;
    virtual bool isRotationFixed() const;
    virtual void pauseMedia();
    virtual QList<CommandBarButton *> contextButtons();
    virtual bool fullScreenCovers() const;
    virtual bool isSyncSource() const;
    virtual QWidget *holdWidget();
    virtual QList<QPointF> handlePoints(QRectF rect) const;
    virtual bool scalesUniformlyInFullScreen() const;
    virtual bool usesLightFullScreenIcon() const;
    virtual void updateQuickItem(bool withRotation);
    virtual void initQuickItem();
    virtual void applyFlip();
    virtual QImage grabImage();
    virtual void updateSnapshot();
    virtual int controlButtonCount() const;
    /// Whether the shape always shows through a QML item of its own (pictures,
    /// media); other shapes rest in the canvas's layers until they are held,
    /// fade or go full screen. The layers paint a resting shape with
    /// paintForExport, so a shape whose paint() does not draw its content
    /// while exporting must answer true.
    virtual bool needsOwnItem() const;
    /// Whether paintForExport may run on a worker thread while the GUI thread
    /// waits, also on several threads at once (each with its own painter):
    /// the paint only reads the shape, has no lazily built cache left to
    /// build and uses nothing tied to the GUI thread (pixmaps, fonts, SVG
    /// renderers). The canvas's layers then paint large areas in bands on
    /// several threads. False unless a shape type knows better.
    virtual bool paintsOnAnyThread() const;
    /// Whether paintsOnAnyThread may hold once the shape has painted once
    /// (a stroke builds its path in its first paint): recording it for a
    /// worker is then worth trying. paintsOnAnyThread unless a type knows
    /// better.
    virtual bool paintsOnAnyThreadOncePainted() const;
    /// Whether the shape is a group of the page activity: a box the learners
    /// sort shapes into (the canvas keeps count of them on the shown page).
    virtual bool isActivityGroup() const;

    // --- Accessors ---------------------------------------------------------
    double angle() const { return m_angle; }
    bool isFlippedX() const { return m_flipX; }
    bool isFlippedY() const { return m_flipY; }
    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QColor lineColor() const { return m_lineColor; }
    int lineAlpha() const { return m_lineColor.alpha(); }
    QColor lineColorRgb() const { return QColor(m_lineColor.rgb()); }
    double lineWidth() const { return m_lineWidth; }
    int dashStyle() const { return m_dashStyle; }
    QString link() const { return m_link; }
    void setLink(const QString &link) { m_link = link; }
    bool isPinned() const { return m_pinned; }
    /// Pinned shapes stay behind every other item (z -1000).
    void setPinned(bool pinned);
    bool isInfiniteClone() const { return m_infiniteClone; }
    void setInfiniteClone(bool infiniteClone);
    bool isFullScreen() const { return m_fullScreen; }
    bool isScaleUnlocked() const { return m_scaleUnlocked; }
    bool isRotationUnlocked() const { return m_rotationUnlocked; }
    quint32 shapeNumber() const { return m_number; }
    quint64 timeStamp() const { return m_timeStamp; }
    void setTimeStamp(quint64 seconds) { m_timeStamp = seconds; }
    bool isTextured() const { return m_textured; }
    bool isTextureValid() const { return m_textureValid; }
    QSizeF restoreSize() const { return m_restoreSize; }
    double restoreScale() const { return m_restoreScale; }
    /// Set by the highlighter drawing tool on the stroke it makes: the canvas
    /// then keeps the stroke's own colour and alpha, and the stroke repaints
    /// whole while it is drawn. Not saved.
    bool isHighlighter() const { return m_highlighter; }
    void setHighlighter(bool highlighter) { m_highlighter = highlighter; }

    static constexpr int scaleUnlockButtonId = 1000;
    static constexpr int rotationUnlockButtonId = 1001;

    // --- Geometry helpers (canvas pixels) -----------------------------------
    void moveCenterTo(double x, double y);
    void moveCenterTo(QPointF centre) { moveCenterTo(centre.x(), centre.y()); }
    void setAngle(double angle);
    QPolygon boundingPolygon() const;
    QRectF contentRectForFrame(QRectF frame) const;
    QPointF controlStripOrigin() const;
    QRectF controlButtonRect() const;
    int controlStripWidth() const;
    /// Index of the control button under a point: strip buttons from 0, the
    /// full-screen button count - 1, the lock buttons 1000 and 1001; -1 none.
    int controlButtonAt(QPointF point, int count) const;
    void activateControlButton(int index);
    void paintControlButtons(QPainter *painter, int x, int y);
    static void mapPoints(QVector<QPointF> &points, const QTransform &transform);
    static QTransform scalingTransform(double factor, double cx, double cy);
    static QTransform scalingTransform(double sx, double sy, double cx, double cy);
    static bool distanceToSegment(QPointF p, QPointF a, QPointF b, double &distance);
    static double pointDistance(QPointF a, QPointF b);

    /// Rectangle of the lock button that comes first (bottom-left, 24 x 24).
    QRectF lockButtonRect() const;

    // --- QML scene --------------------------------------------------------
    /// Whether the shape has made its QML item (quickItem() makes it on
    /// demand; a shape without one is painted by its canvas's resting layers).
    bool hasQuickItem() const { return m_quickItem != nullptr; }
    /// Deletes the texture item made by quickItem() and its texture (the
    /// adorner stays); the canvas's resting layers paint the shape again.
    void releaseQuickItem();
    void update(bool textureChanged);
    void refreshImageId();
    void ensureAdorner(bool attach);
    void updateAdorner();
    bool isInScene() const;
    QQuickItem *sceneRootItem() const;
    void paintSnapshot(QPainter *painter);
    /// Replaces the cached snapshot picture that paintSnapshot paints.
    void setSnapshot(const QImage &snapshot) { m_snapshot = snapshot; }
    void repaint();
    void repaintOnCanvas(ShapePtr other);
    QVariant propertyValue(const QString &name) const;
    void setPropertyValue(const QString &name, const QVariant &value);

    // --- Links and full screen ------------------------------------------
    /// Follows the link: "page://<index>" navigates, http(s) opens the browser,
    /// "file://<path>" asks first and never starts a program; other schemes
    /// are refused.
    void activateLink();
    void enterFullScreen(PagePtr page);
    void exitFullScreen(PagePtr page);
    CommandBarButton *makeContextButton(const QString &name, Shape *shape, void (Shape::*action)());

    /// The view this shape is shown on (through its QObject parent), or null.
    ShapeHost *host() const;
    /// The canvas this shape is shown on (its host), or null; for the folders
    /// above canvas/, which know the Canvas class.
    Canvas *canvas() const;

public slots:
    void toggleFullScreen();
    virtual void deselected();

protected:
    void setAngleValue(double angle) { m_angle = angle; }
    QQuickItem *existingQuickItem() const { return m_quickItem; }
    /// For shapes whose quickItem() makes an item of its own (media players):
    /// keeps `item` as the shape's item (owned, replacing none), prepares and
    /// places it and tells the host, as the base quickItem() does.
    void adoptQuickItem(QQuickItem *item);
    /// Repaint through the QML item with the texture marked as changed.
    void repaintTexture() { update(true); }
    int controlButtonSize() const { return m_controlButtonSize; }
    int controlButtonMargin() const { return m_controlButtonMargin; }
    /// Texture size in pixels (for the out-of-scale test of framed shapes).
    QSize textureSize() const { return m_texture.size(); }

private:
    void registerWithImageProvider();
    void unregisterFromImageProvider();
    QPointF unrotate(QPointF point) const;
    bool canvasScaleLocked() const;
    bool canvasRotationLocked() const;

    double m_angle = 0;
    bool m_flipX = false;
    bool m_flipY = false;
    QQuickItem *m_quickItem = nullptr;
    QPixmap m_texture;
    QQuickItem *m_adornerItem = nullptr;
    int m_controlButtonSize = 32;
    int m_controlButtonMargin = 3;
    int m_maximumSize = 6000;
    double m_minimumWidth = 45;
    double m_minimumHeight = 45;
    QString m_id;
    bool m_textureValid = false;
    bool m_textured = false;
    quint32 m_number = 0;
    QColor m_lineColor = QColor(0, 0, 0, 255);
    double m_lineWidth = 1.0;
    int m_dashStyle = 1;
    quint64 m_timeStamp = 0;
    int m_handleRadius = 6;
    int m_handleSize = 32;
    QString m_link;
    bool m_scaleUnlocked = false;
    bool m_rotationUnlocked = false;
    bool m_pinned = false;
    bool m_infiniteClone = false;
    QPointF m_restorePosition;
    double m_restoreAngle = 0;
    double m_restoreScale = 1;
    QSizeF m_restoreSize;
    bool m_fullScreen = false;
    bool m_highlighter = false;
    QImage m_snapshot;
    qint64 m_snapshotTime = 0;
};
