#pragma once

#include "document/ShapeListChange.h"
#include "document/ShapePtr.h"

#include <QColor>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QUuid>
#include <QVector>

#include <functional>
#include <memory>

class ArchiveContext;
class Document;
class Instrument;
class KeptEntry;
class QJsonObject;
class QPagedPaintDevice;
class QPainter;

/// One page of a lesson: the ordered stack of its shapes (first painted
/// first, the bottom), the instruments opened on it, its own background and
/// its role in the synchronisation of sports pages.
///
/// Always held through PagePtr; never owns its document nor its instruments
/// (Document::closeInstruments deletes those). Coordinates are canvas pixels.
/// GUI thread; a background save reads a snapshot (Document::snapshot), never
/// the live page.
class Page : public QObject
{
    Q_OBJECT

public:
    explicit Page(Document *document = nullptr);
    ~Page() override;

    /// A new page of the same document with a new id, the background (with a
    /// picture kept unshown) and deep copies of every shape; copies that
    /// refer to other shapes (groups, sports fields) are re-pointed into the
    /// new page.
    PagePtr clone();

    // --- Shapes ---------------------------------------------------------------
    const QList<ShapePtr> &shapes() const { return m_shapes; }
    /// Appends on top; emits shapeAdded, then shapeOrderChanged.
    void addShape(ShapePtr shape);
    /// While addShape emits shapeOrderChanged: the shape it put on top, the
    /// only change of order since its shapeAdded. Null during every other
    /// emission (and outside them).
    Shape *appendingShape() const { return m_appendingShape; }
    /// Counts the changes of the shape list (additions, removals and moves,
    /// also those that emit no shapeOrderChanged).
    quint64 orderRevision() const { return m_orderRevision; }
    /// Inserts at `index`; emits shapeAdded only.
    void insertShape(int index, ShapePtr shape);
    /// Removes the shape (a page holds a shape once; should it hold it more
    /// often, the topmost goes); emits shapeRemoved in every case.
    void removeShape(ShapePtr shape);
    /// Removes the shape at a valid `index`; emits shapeRemoved.
    void removeShapeAt(int index);
    /// Replaces the whole list: shapeRemoved for each shape that leaves (its
    /// QML item detached first when `detach`), shapeAdded for each newcomer,
    /// then shapeOrderChanged.
    void setShapes(const QList<ShapePtr> &newShapes, bool detach);
    /// Gives the shape list what `change` made of it (`forward`) or takes it
    /// back, as ShapeListChange::applied says, then signals as setShapes
    /// (only shapeOrderChanged when the list stays as it is). With the content, a shape that
    /// would come back but lies inside a shape of the page by now stays there.
    void applyChange(const ShapeListChange &change, bool forward, ShapeListChange::Scope scope, bool detach);
    /// Where the shapes that left the page lay when they left (what a change
    /// given back finds a place by when the shape below it has gone).
    const ShapeDepartures &departures() const { return m_departures; }
    /// Whether the page holds `shape` itself (not inside another shape).
    bool holds(const Shape *shape) const;
    /// The shapes of `shapes` that the page holds itself, in their order.
    QList<ShapePtr> held(const QList<ShapePtr> &shapes) const;
    /// Whether `shape` lies on the page, itself or inside one of its shapes
    /// (Shape::innerShapes, level by level); `holder`, when given, is set to
    /// the shape it lies in (null when it lies on the page itself).
    bool locate(const Shape *shape, ShapePtr *holder = nullptr) const;
    /// Every shape that lies inside one of `shapes` (at any depth).
    static QSet<const Shape *> shapesWithin(const QList<ShapePtr> &shapes);
    /// How deep the page looks into shapes that hold shapes.
    static constexpr int kMaxNesting = 16;
    /// The element of shapes() that holds `raw`, null when none.
    ShapePtr findShape(const Shape *raw) const;
    /// The first shape (bottom to top) of class T, null when none.
    template <typename T>
    std::shared_ptr<T> findFirst() const
    {
        for (const ShapePtr &shape : m_shapes) {
            if (auto found = std::dynamic_pointer_cast<T>(shape))
                return found;
        }
        return nullptr;
    }
    /// The first shape (bottom to top) whose typeName() is `typeName`, null
    /// when none; for callers below the shape's own folder.
    ShapePtr findFirstOfType(const QString &typeName) const;
    /// The first shape whose typeName() is `typeName` on the page, else the
    /// first inside its shapes (a group's children, level by level); null
    /// when none.
    ShapePtr findFirstOfTypeWithin(const QString &typeName) const;
    void updateSyncSourceShapes();
    const QList<ShapePtr> &syncSourceShapes() const { return m_syncSourceShapes; }

    ShapePtr fullScreenShape() const { return m_fullScreenShape; }
    void setFullScreenShape(ShapePtr shape);
    /// Null clears; a shape that is not on the page leaves the field as it is.
    void setFullScreenShape(Shape *raw);
    void resetActivity();

    /// Instruments opened on this page; the caller appends and clears.
    QList<Instrument *> &instruments() { return m_instruments; }
    /// For save snapshots: the page saves `instruments` (the JSON of the live
    /// page's instruments, taken on the GUI thread) in place of its own list.
    void setSavedInstruments(const QJsonArray &instruments);
    Document *document() const { return m_document; }
    QUuid id() const { return m_id; }
    /// Used when a page is read from a lesson and for save snapshots.
    void setId(const QUuid &id) { m_id = id; }
    ShapePtr focusedContainer() const { return m_focusedContainer; }
    void setFocusedContainer(ShapePtr shape) { m_focusedContainer = std::move(shape); }

    // --- Lesson package ---------------------------------------------------------
    /// Writes the page object of a lesson ("id", "shapes", "definitions",
    /// "instruments", background, sync targets). Shapes write their entries
    /// into `archive`, the save that runs (null for a page copied without a
    /// package, such as to the clipboard: no entries are written then).
    void save(QJsonObject &object, ArchiveContext *archive);
    /// Reads a page object into this page (meant for a new page: the shapes
    /// are replaced and the instruments appended). Emits no signal. Keys that
    /// are absent or of the wrong type read as their defaults; unknown shape
    /// and instrument types are skipped. Shapes read their entries from
    /// `archive`, the load that runs (null for a page without a package).
    void load(const QJsonObject &object, ArchiveContext *archive);

    // --- Z order (no signal: the caller emits or repaints) -----------------------
    /// Each listed shape in turn goes to index 0 (the last listed ends lowest).
    void sendToBack(const QList<ShapePtr> &list);
    /// Each listed shape in turn goes to the top.
    void bringToFront(const QList<ShapePtr> &list);
    /// Each listed shape not at the bottom goes one step down.
    void moveDown(const QList<ShapePtr> &list);
    /// Each listed shape not on top goes one step up.
    void moveUp(const QList<ShapePtr> &list);
    /// QList::move on valid indices; emits shapeOrderChanged.
    void moveShape(int from, int to);
    /// Makes `shape` the top-most of the pinned shapes, which form the bottom
    /// of the stack.
    void moveToPinnedGroup(ShapePtr shape);

    // --- Background ---------------------------------------------------------------
    /// Transparent means that the document's colour shows.
    QColor background() const { return m_background; }
    void setBackground(QColor color);
    const QPixmap &backgroundImage() const { return m_backgroundImage; }
    /// What the lesson file holds of a background picture its reader refused
    /// (too large, damaged, no picture): the picture is null then, and saves
    /// copy the entry as it is. Null otherwise.
    const std::shared_ptr<KeptEntry> &keptBackgroundImage() const { return m_keptBackgroundImage; }
    /// A null pixmap clears the picture. The new background replaces a kept
    /// picture; `kept` puts one back (an undo step restoring the background).
    void setBackgroundImage(QPixmap pixmap, std::shared_ptr<KeptEntry> kept = nullptr);
    bool backgroundAligned() const { return m_backgroundAligned; }
    void setBackgroundAligned(bool aligned) { m_backgroundAligned = aligned; }
    /// The colour that paints: own colour, or the document's while transparent.
    QColor effectiveBackground() const;
    /// The picture that paints: own picture, or the document's while the page
    /// has neither a colour nor a picture of its own.
    QPixmap effectiveBackgroundImage() const;
    /// Fills `rect` with the effective colour, then covers it with the
    /// effective picture, centred.
    void paintBackground(QPainter *painter, QRect rect) const;

    // --- Synchronisation of sports pages --------------------------------------------
    bool isSyncSource() const { return m_isSyncSource; }
    const QList<QUuid> &syncTargets() const { return m_syncTargets; }
    void setSyncSource(bool on, const QList<QUuid> &targets);

    // --- Rendering ------------------------------------------------------------------
    /// The page scaled from `boardSize` into `target` with a thin frame. An
    /// invalid or empty board size falls back to the document's original board
    /// size, then to 1280 x 720. Returns at once while already rendering.
    void renderThumbnail(QPainter *painter, QSize boardSize, QRect target);
    /// Background over `rect`, then every shape unscaled.
    void paintInto(QPainter *painter, QRect rect);
    /// Every shape scaled from `boardSize` to the device's full paper, no
    /// background. False when painting could not start.
    bool print(QPagedPaintDevice *device, QSize boardSize);
    /// A one-page PDF of this page at `size` pixels. False when the file could
    /// not be written.
    bool exportPdf(const QString &path, QSize size);

    // --- Arrangement (animated, 750 ms) ---------------------------------------------------
    void arrangeGrid(QRect area, std::function<void()> done);
    void arrangeLine(QRect area, std::function<void()> done);
    /// Random positions and angles inside `area`; a shape larger than the area
    /// on one axis is centred on that axis.
    void scatter(QRect area, std::function<void()> done);

    /// Board size used when neither the given nor the document's sizes are set.
    static QSize defaultBoardSize() { return QSize(1280, 720); }

signals:
    void shapeAdded(ShapePtr shape);
    void shapeRemoved(ShapePtr shape);
    void shapeOrderChanged();
    void backgroundImageChanged();
    void backgroundChanged();
    void pageArranged();

private:
    QList<ShapePtr> arrangeableShapes() const;
    void animate(const QList<ShapePtr> &shapes, const QList<QRectF> &targets,
                 const QList<double> &angles, std::function<void()> done);

    Document *m_document = nullptr;
    QList<ShapePtr> m_shapes;
    ShapeDepartures m_departures;
    QList<Instrument *> m_instruments;
    QJsonArray m_savedInstruments;
    bool m_hasSavedInstruments = false;
    QColor m_background = Qt::transparent;
    QPixmap m_backgroundImage;
    std::shared_ptr<KeptEntry> m_keptBackgroundImage;
    bool m_backgroundAligned = false;
    ShapePtr m_fullScreenShape;
    QList<ShapePtr> m_syncSourceShapes;
    bool m_rendering = false;
    ShapePtr m_focusedContainer;
    Shape *m_appendingShape = nullptr;
    quint64 m_orderRevision = 0;
    QUuid m_id = QUuid::createUuid();
    bool m_isSyncSource = false;
    QList<QUuid> m_syncTargets;
};

/// The ids of `pages`, in order.
QList<QUuid> pageIds(const QList<PagePtr> &pages);
