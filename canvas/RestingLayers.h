#pragma once

#include "document/Page.h"
#include "document/ShapePtr.h"

#include <QHash>
#include <QImage>
#include <QPicture>
#include <QVector>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class BackgroundPaint;
class QPainter;
class QQuickItem;
class RestingLayerTile;
class Shape;

/// The resting shapes of one page as the QML scene shows them: a bounded
/// number of textures instead of one item per shape.
///
/// The page's shapes, bottom to top, fall into runs: shapes next to each other
/// in z order that show no item of their own (every shape of the page but the
/// held, fading, animated, media and full-screen ones, which have their
/// items). Each run is one layer at the z between the items around it, made
/// of square tiles over the part of the page the canvas shows, created where
/// the run has shapes. A change repaints only the tiles and areas it meets.
///
/// The layers belong to the canvas, one per page it has shown; layers of pages
/// not shown keep their pictures (a page shown again needs no repaint) until
/// the canvas drops them to stay within its memory budget. Page pixels.
/// GUI thread only; a finished stroke that joins a run on top is painted
/// over its tiles on a worker (backgroundPaint()). A tile whose picture
/// changes meanwhile repaints the stroke's area instead of taking the
/// worker's picture.
///
/// A shape whose text is being edited in place is left out while the edit is
/// open (the editor laid over it shows it, as for a shape with an item of its
/// own, whose item the edit hides): the layers paint the page without it.
class RestingLayers
{
public:
    /// The page area a shape covers (its outer rectangle with a margin for
    /// antialiasing).
    static QRect shapeArea(Shape *shape);
    /// Answers whether a shape shows through its own item in the scene.
    using OwnItemTest = std::function<bool(Shape *shape)>;
    /// Answers whether the scene leaves a shape out for now (its text is
    /// edited in place). Also asked on the threads a large repaint is split
    /// over, while the GUI thread waits for them.
    using LeftOutTest = std::function<bool(const Shape *shape)>;

    /// Side of a tile, page pixels. A tile whose picture changes is drawn
    /// again whole by the scene (the software renderer repaints a node's
    /// whole rectangle): small tiles keep that to the cells a finished
    /// stroke really crosses.
    static constexpr int tileSize = 128;

    RestingLayers(Page *page, OwnItemTest ownItem, LeftOutTest leftOut = {});
    ~RestingLayers();
    RestingLayers(const RestingLayers &) = delete;
    RestingLayers &operator=(const RestingLayers &) = delete;

    Page *page() const { return m_page.data(); }

    /// Re-reads the runs from the page's shape list. Runs that keep their
    /// shapes in the same order keep their tiles and repaint only where
    /// shapes joined or left; the z of every item shape is set on the way
    /// (pinned n / 100 - 1000, others n, containers counting their children),
    /// each run between its neighbours.
    void rebuild();
    /// Sets the page area the tiles cover (the part the canvas shows); tiles
    /// outside it go, new cells are painted.
    void setViewport(const QRect &pageArea);
    /// Puts the tiles under `root` (shown) or takes them out of the scene.
    void setShown(QQuickItem *root);
    bool isShown() const { return m_root != nullptr; }

    /// Repaints an area of every run.
    void invalidate(const QRect &pageArea);
    /// Repaints the area a resting shape covered when last painted and the
    /// one it covers now; false when the shape rests in no run.
    bool invalidateShape(Shape *shape);
    /// The left-out test changed its answer for `shape`: repaints where it
    /// rests, or where it is as the child of a resting container; false when
    /// it is neither.
    bool leftOutChanged(Shape *shape);
    /// A shape that became the last child of `top`, the topmost shape of its
    /// run (a stroke joining a group): paints only the child over the tiles.
    /// `topBefore` is the area of `top` before the child joined; false, and
    /// nothing done, when `top` is no run's top or changed otherwise since
    /// it was painted (the next rebuild repaints then).
    bool appendToTop(Shape *top, Shape *child, const QRect &topBefore);
    /// `container` takes the place of `top`, the topmost shape of its run,
    /// and paints `top` and then `added` (two strokes made a group): paints
    /// only `added` over the tiles. False, and nothing done, as for
    /// appendToTop.
    bool replaceTop(Shape *top, Shape *container, Shape *added, const QRect &topBefore);
    /// Repaints every dirty tile now (otherwise they repaint when drawn).
    void paintDirty();
    /// The paint over the tiles running on a worker, if any: its applied()
    /// signal tells when the tiles show it.
    BackgroundPaint *backgroundPaint() const { return m_background.get(); }
    /// Waits for a paint on a worker and puts it into the tiles now.
    void finishBackgroundPaint();
    /// Compares every resting shape's area with the one it was painted in and
    /// repaints where they differ (after changes nobody reported).
    void refreshAreas();
    /// Marks the runs out of date with the page's shape list (rebuild()
    /// clears the mark).
    void setStale() { m_stale = true; }
    bool isStale() const { return m_stale; }
    /// Whether a shape rests in one of the runs.
    bool contains(Shape *shape) const { return m_runOf.contains(shape); }

    /// Threads a large repaint of shapes that paint on any thread is split
    /// over (0: one per core, 1: none); process-wide, for tests and benches.
    static void setPaintThreads(int threads);

    int runCount() const { return int(m_runs.size()); }
    /// The z of a run.
    double runZ(int run) const;
    /// The shapes of a run, bottom to top.
    QList<Shape *> runShapes(int run) const;
    /// The tiles, after any paint on a worker has reached them.
    QList<RestingLayerTile *> tiles() const;
    qint64 memoryBytes() const;

private:
    struct Run {
        QList<QPointer<Shape>> shapes;
        bool pinned = false;
        double z = 0;
        QHash<qint64, RestingLayerTile *> tiles; // by cell
    };

    void paintRun(Run *run, QPainter *painter, const QRect &area);
    /// Paints the run's shapes meeting `area` into `picture`, which shows the
    /// page from area's top-left on.
    void paintArea(Run *run, QImage *picture, const QRect &area);
    /// The rows a repaint of `area` is split into, one per thread; empty when
    /// it is painted on this thread (small, or a shape that must).
    QVector<QRect> paintBands(Run *run, const QRect &area) const;
    void flushRun(Run *run);
    void invalidateRun(Run *run, const QRect &pageArea);
    void paintOverRun(Run *run, Shape *shape, const QRect &pageArea);
    /// paintOverRun for a shape recorded on this thread, played on a worker.
    void paintOverOnWorker(const QList<RestingLayerTile *> &targets, const QPicture &recording,
                           const QRect &united, const QRect &pageArea, bool fill);
    Run *runTopped(Shape *top, const QRect &topBefore) const;
    /// rebuild() for a page whose list is the one the last rebuild read,
    /// maybe with resting shapes added on top of the top run: false, and
    /// nothing done, otherwise.
    bool rebuildOnTop();
    void dropTiles(Run *run);
    void placeTile(RestingLayerTile *tile, const Run &run);
    void ensureTiles(Run *run, const QRect &area);

    QPointer<Page> m_page;
    OwnItemTest m_ownItem;
    LeftOutTest m_leftOut;
    std::vector<std::unique_ptr<Run>> m_runs;
    QHash<Shape *, Run *> m_runOf;
    /// Where each resting shape was painted last (its outer rectangle then).
    QHash<Shape *, QRect> m_paintedArea;
    /// The page's list as the runs hold it, and which of its shapes showed
    /// an item of their own then.
    QVector<QPointer<Shape>> m_order;
    QVector<bool> m_orderOwnItem;
    QRect m_viewport;
    QQuickItem *m_root = nullptr;
    bool m_stale = true;
    std::unique_ptr<BackgroundPaint> m_background;
    static int s_paintThreads;
};
