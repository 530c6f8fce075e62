#include "canvas/RestingLayers.h"

#include "canvas/BackgroundPaint.h"
#include "canvas/RestingLayerTile.h"
#include "document/Container.h"
#include "document/Shape.h"

#include <QPainter>
#include <QQuickItem>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// Antialiased edges reach a pixel past the outer rectangle.
constexpr int kAntialiasMargin = 2;
// A repaint is split into bands on several threads only when it is this big.
constexpr int kMinBandHeight = 64;
constexpr int kMinBandShapes = 16;

int cellIndex(int coordinate)
{
    return coordinate >= 0 ? coordinate / RestingLayers::tileSize
                           : -((-coordinate + RestingLayers::tileSize - 1) / RestingLayers::tileSize);
}

QRect cellRect(const QPoint &cell)
{
    return QRect(cell.x() * RestingLayers::tileSize, cell.y() * RestingLayers::tileSize, RestingLayers::tileSize,
                 RestingLayers::tileSize);
}

// A container shows its children as items of their own; resting, it is
// painted together with them. A shape left out is not painted, nor are its
// children.
void paintWithChildren(Shape *shape, QPainter *painter, const RestingLayers::OwnItemTest &ownItem,
                       const RestingLayers::LeftOutTest &leftOut)
{
    if (leftOut && leftOut(shape))
        return;
    shape->paintForExport(painter);
    if (auto *container = qobject_cast<Container *>(shape)) {
        for (const ShapePtr &child : container->shownChildren()) {
            if (child && !ownItem(child.get()))
                paintWithChildren(child.get(), painter, ownItem, leftOut);
        }
    }
}

// Whether `shape` is, at any depth, a child of `container`.
bool holdsChild(Shape *container, const Shape *shape)
{
    auto *c = qobject_cast<Container *>(container);
    if (!c)
        return false;
    for (const ShapePtr &child : c->children()) {
        if (child.get() == shape || holdsChild(child.get(), shape))
            return true;
    }
    return false;
}

} // namespace

int RestingLayers::s_paintThreads = 0;

RestingLayers::RestingLayers(Page *page, OwnItemTest ownItem, LeftOutTest leftOut)
    : m_page(page)
    , m_ownItem(std::move(ownItem))
    , m_leftOut(std::move(leftOut))
    , m_background(std::make_unique<BackgroundPaint>())
{
}

RestingLayers::~RestingLayers()
{
    for (const auto &run : m_runs)
        dropTiles(run.get());
}

QRect RestingLayers::shapeArea(Shape *shape)
{
    return shape->outerRect().toAlignedRect().adjusted(-kAntialiasMargin, -kAntialiasMargin, kAntialiasMargin,
                                                       kAntialiasMargin);
}

void RestingLayers::rebuild()
{
    m_stale = false;
    // After a stroke, usually nothing or only the stroke on top is new: the
    // whole page need not be read into new runs.
    if (rebuildOnTop())
        return;
    std::vector<std::unique_ptr<Run>> runs;
    if (m_page) {
        int n = 0;
        Run *current = nullptr;
        for (const ShapePtr &shape : m_page->shapes()) {
            if (!shape)
                continue;
            if (m_ownItem(shape.get())) {
                current = nullptr;
                if (QQuickItem *item = shape->quickItem())
                    item->setZ(shape->isPinned() ? n / 100.0 - 1000 : n);
                n = shape->setZ(n);
                continue;
            }
            if (!current || current->pinned != shape->isPinned()) {
                runs.push_back(std::make_unique<Run>());
                current = runs.back().get();
                current->pinned = shape->isPinned();
                // Between the item below (n - 1) and the next one (n).
                current->z = current->pinned ? n / 100.0 - 1000 - 0.005 : n - 0.5;
            }
            current->shapes.append(shape.get());
        }
    }

    // Each new run takes over the old run that shares most of its shapes;
    // when the shapes they share keep their order, only the shapes that
    // joined or left need repainting.
    QHash<Run *, int> oldIndex;
    for (int i = 0; i < int(m_runs.size()); ++i)
        oldIndex.insert(m_runs[i].get(), i);
    QHash<Shape *, Run *> runOf;
    QHash<Shape *, QRect> paintedArea;

    for (auto &fresh : runs) {
        QHash<int, int> votes;
        for (const QPointer<Shape> &shape : fresh->shapes) {
            if (Run *old = m_runOf.value(shape.data()))
                ++votes[oldIndex.value(old)];
        }
        int best = -1;
        for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
            if (m_runs[it.key()] && (best < 0 || it.value() > votes.value(best)))
                best = it.key();
        }

        QSet<Shape *> freshSet;
        for (const QPointer<Shape> &shape : fresh->shapes)
            freshSet.insert(shape.data());

        if (best < 0) {
            for (const QPointer<Shape> &shape : fresh->shapes) {
                const QRect area = shapeArea(shape.data());
                paintedArea.insert(shape.data(), area);
                runOf.insert(shape.data(), fresh.get());
                ensureTiles(fresh.get(), area);
            }
            continue;
        }

        // The old run object stays (its tiles paint through it) and takes the
        // new shape list.
        std::unique_ptr<Run> run = std::move(m_runs[best]);
        QList<Shape *> oldCommon, freshCommon;
        QSet<Shape *> oldSet;
        for (const QPointer<Shape> &shape : run->shapes) {
            oldSet.insert(shape.data());
            if (shape && freshSet.contains(shape.data()))
                oldCommon.append(shape.data());
        }
        for (const QPointer<Shape> &shape : fresh->shapes) {
            if (oldSet.contains(shape.data()))
                freshCommon.append(shape.data());
        }
        const bool sameOrder = oldCommon == freshCommon;
        const QList<QPointer<Shape>> oldShapes = run->shapes;
        run->shapes = fresh->shapes;
        run->pinned = fresh->pinned;
        run->z = fresh->z;
        for (const QPointer<Shape> &shape : oldShapes) {
            if (!shape || !freshSet.contains(shape.data()) || !sameOrder)
                invalidateRun(run.get(), m_paintedArea.value(shape.data()));
        }
        // Shapes that joined on top of an unchanged order (a finished
        // stroke) are painted over what the tiles show, only where they
        // fall; a repaint would give the same pixels.
        int topFrom = run->shapes.size();
        while (sameOrder && topFrom > 0 && !oldSet.contains(run->shapes.at(topFrom - 1).data()))
            --topFrom;
        for (int i = 0; i < run->shapes.size(); ++i) {
            Shape *shape = run->shapes.at(i).data();
            const QRect area = shapeArea(shape);
            const QRect before = m_paintedArea.value(shape);
            paintedArea.insert(shape, area);
            runOf.insert(shape, run.get());
            if (i >= topFrom) {
                ensureTiles(run.get(), area);
                paintOverRun(run.get(), shape, area);
            } else if (!oldSet.contains(shape) || !sameOrder || area != before) {
                ensureTiles(run.get(), area);
                invalidateRun(run.get(), area.united(before));
            }
        }
        fresh = std::move(run);
    }

    for (auto &old : m_runs) {
        if (old)
            dropTiles(old.get());
    }
    m_runs = std::move(runs);
    m_runOf = std::move(runOf);
    m_paintedArea = std::move(paintedArea);
    m_order.clear();
    m_orderOwnItem.clear();
    if (m_page) {
        for (const ShapePtr &shape : m_page->shapes()) {
            m_order.append(shape.get());
            m_orderOwnItem.append(shape && m_ownItem(shape.get()));
        }
    }
    for (const auto &run : m_runs) {
        for (RestingLayerTile *tile : qAsConst(run->tiles))
            placeTile(tile, *run);
    }
}

bool RestingLayers::rebuildOnTop()
{
    if (!m_page || m_order.isEmpty())
        return false;
    const QList<ShapePtr> &shapes = m_page->shapes();
    const int known = m_order.size();
    if (shapes.size() < known)
        return false;
    // The shapes read last time: the same, in the same order, each still
    // with or without an item of its own and pinned as its run is. Their
    // areas are compared as a whole rebuild compares them.
    QVector<QPair<Run *, Shape *>> moved;
    for (int i = 0; i < known; ++i) {
        Shape *shape = shapes.at(i).get();
        if (!shape || m_order.at(i).data() != shape || m_ownItem(shape) != m_orderOwnItem.at(i))
            return false;
        if (m_orderOwnItem.at(i))
            continue;
        Run *run = m_runOf.value(shape);
        if (!run || run->pinned != shape->isPinned())
            return false;
        if (shapeArea(shape) != m_paintedArea.value(shape))
            moved.append({run, shape});
    }
    // Shapes added on top rest in the top run when it is the page's top.
    Run *top = m_runs.empty() ? nullptr : m_runs.back().get();
    if (shapes.size() > known) {
        if (!top || m_orderOwnItem.last() || m_runOf.value(m_order.last().data()) != top)
            return false;
        for (int i = known; i < shapes.size(); ++i) {
            Shape *shape = shapes.at(i).get();
            if (!shape || m_ownItem(shape) || shape->isPinned() != top->pinned || m_runOf.contains(shape))
                return false;
        }
    }
    for (const auto &entry : qAsConst(moved)) {
        const QRect before = m_paintedArea.value(entry.second);
        const QRect area = shapeArea(entry.second);
        m_paintedArea.insert(entry.second, area);
        ensureTiles(entry.first, area);
        invalidateRun(entry.first, area.united(before));
    }
    for (int i = known; i < shapes.size(); ++i) {
        Shape *shape = shapes.at(i).get();
        const QRect area = shapeArea(shape);
        top->shapes.append(shape);
        m_runOf.insert(shape, top);
        m_paintedArea.insert(shape, area);
        m_order.append(shape);
        m_orderOwnItem.append(false);
        ensureTiles(top, area);
        paintOverRun(top, shape, area);
    }
    return true;
}

void RestingLayers::setViewport(const QRect &pageArea)
{
    if (pageArea == m_viewport)
        return;
    m_viewport = pageArea;
    for (const auto &run : m_runs) {
        for (auto it = run->tiles.begin(); it != run->tiles.end();) {
            if (!it.value()->pageRect().intersects(m_viewport)) {
                delete it.value();
                it = run->tiles.erase(it);
            } else {
                ++it;
            }
        }
        for (const QPointer<Shape> &shape : run->shapes) {
            if (shape)
                ensureTiles(run.get(), m_paintedArea.value(shape.data()));
        }
    }
}

void RestingLayers::setShown(QQuickItem *root)
{
    m_root = root;
    for (const auto &run : m_runs) {
        for (RestingLayerTile *tile : qAsConst(run->tiles))
            placeTile(tile, *run);
    }
}

void RestingLayers::placeTile(RestingLayerTile *tile, const Run &run)
{
    tile->setZ(run.z);
    if (m_root) {
        if (tile->parentItem() != m_root)
            tile->setParentItem(m_root);
        tile->setVisible(true);
    } else if (tile->parentItem()) {
        // Hidden but kept in the scene: showing the page again needs neither
        // a repaint nor a new texture.
        tile->setVisible(false);
    }
}

void RestingLayers::ensureTiles(Run *run, const QRect &area)
{
    const QRect visible = area.intersected(m_viewport);
    if (visible.isEmpty())
        return;
    for (int cy = cellIndex(visible.top()); cy <= cellIndex(visible.bottom()); ++cy) {
        for (int cx = cellIndex(visible.left()); cx <= cellIndex(visible.right()); ++cx) {
            const QPoint cell(cx, cy);
            const qint64 key = (qint64(cx) << 32) ^ quint32(cy);
            if (run->tiles.contains(key))
                continue;
            auto *tile = new RestingLayerTile(cellRect(cell), [this, run](QPainter *painter, const QRect &dirty) {
                paintRun(run, painter, dirty);
            });
            tile->setFlusher([this, run] { flushRun(run); });
            run->tiles.insert(key, tile);
            placeTile(tile, *run);
        }
    }
}

void RestingLayers::invalidateRun(Run *run, const QRect &pageArea)
{
    if (pageArea.isEmpty())
        return;
    for (RestingLayerTile *tile : qAsConst(run->tiles))
        tile->invalidate(pageArea);
}

void RestingLayers::paintOverRun(Run *run, Shape *shape, const QRect &pageArea)
{
    if (pageArea.isEmpty() || !shape)
        return;
    const RestingLayerTile::Painter paint = [this, shape](QPainter *painter, const QRect &) {
        painter->save();
        paintWithChildren(shape, painter, m_ownItem, m_leftOut);
        painter->restore();
    };
    QList<RestingLayerTile *> targets;
    QRect united;
    qint64 covered = 0;
    for (RestingLayerTile *tile : qAsConst(run->tiles)) {
        if (tile->takesPaintOver(pageArea)) {
            const QRect part = pageArea.intersected(tile->pageRect());
            targets.append(tile);
            united = united.united(part);
            covered += qint64(part.width()) * part.height();
        }
    }
    if (targets.isEmpty())
        return;
    if (BackgroundPaint::mayRecord(shape)) {
        // A stroke is recorded here and painted on a worker while the GUI
        // thread goes on; the scene shows the tiles' old pictures meanwhile
        // (the canvas keeps the live ink until they take the new ones).
        const QPicture recording = BackgroundPaint::record([&](QPainter *painter) { paint(painter, united); });
        if (BackgroundPaint::suits(shape)) {
            paintOverOnWorker(targets, recording, united, pageArea, covered < qint64(united.width()) * united.height());
            return;
        }
    }
    // The shape is painted once for all its tiles, over a copy of what they
    // show, and each tile takes its part back: the same pixels as painting
    // over every tile, for the price of one paint. A tile under the shape's
    // rectangle that the shape does not touch keeps its picture, so the
    // scene does not draw it again.
    QImage picture(united.size(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        for (RestingLayerTile *tile : qAsConst(targets))
            tile->paintOver(pageArea, paint);
        return;
    }
    if (covered < qint64(united.width()) * united.height())
        picture.fill(Qt::transparent);
    for (RestingLayerTile *tile : qAsConst(targets))
        tile->copyInto(&picture, united.topLeft(), pageArea);
    {
        QPainter painter(&picture);
        painter.translate(-united.topLeft());
        painter.setClipRect(united);
        BackgroundPaint::setUpPainter(&painter);
        paint(&painter, united);
    }
    for (RestingLayerTile *tile : qAsConst(targets))
        tile->paintOverFrom(pageArea, picture, united.topLeft());
}

void RestingLayers::paintOverOnWorker(const QList<RestingLayerTile *> &targets, const QPicture &recording,
                                      const QRect &united, const QRect &pageArea, bool fill)
{
    // The worker reads copies of the tiles' pictures (shared until either
    // side writes) and writes only pictures of its own.
    struct Target {
        QPointer<RestingLayerTile> tile;
        QRect pageRect;
        QImage before;
        QImage after;
    };
    auto work = std::make_shared<QVector<Target>>();
    for (RestingLayerTile *tile : targets)
        work->append({tile, tile->pageRect(), tile->image(), QImage()});
    const auto paintOver = [work, recording, united, pageArea, fill]() {
        QImage picture(united.size(), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return;
        if (fill)
            picture.fill(Qt::transparent);
        const auto rows = [&](const Target &target, const auto &each) {
            const QRect part = pageArea.intersected(target.pageRect).intersected(united);
            if (part.isEmpty() || target.before.format() != picture.format())
                return;
            const QPoint inTile = part.topLeft() - target.pageRect.topLeft();
            const QPoint inPicture = part.topLeft() - united.topLeft();
            for (int y = 0; y < part.height(); ++y)
                each(inTile.x() * 4, inTile.y() + y, inPicture.x() * 4, inPicture.y() + y, size_t(part.width()) * 4);
        };
        for (const Target &target : qAsConst(*work)) {
            rows(target, [&](int tileX, int tileY, int x, int y, size_t bytes) {
                memcpy(picture.scanLine(y) + x, target.before.constScanLine(tileY) + tileX, bytes);
            });
        }
        {
            QPainter painter(&picture);
            painter.translate(-united.topLeft());
            painter.setClipRect(united);
            BackgroundPaint::setUpPainter(&painter);
            BackgroundPaint::play(recording, &painter);
        }
        // A tile the shape leaves unchanged keeps its picture (the scene
        // need not draw it again).
        for (Target &target : *work) {
            bool changed = false;
            rows(target, [&](int tileX, int tileY, int x, int y, size_t bytes) {
                changed = changed || memcmp(picture.constScanLine(y) + x, target.before.constScanLine(tileY) + tileX, bytes) != 0;
            });
            if (!changed)
                continue;
            target.after = target.before.copy();
            rows(target, [&](int tileX, int tileY, int x, int y, size_t bytes) {
                memcpy(target.after.scanLine(tileY) + tileX, picture.constScanLine(y) + x, bytes);
            });
        }
    };
    const auto apply = [work, pageArea]() {
        for (const Target &target : qAsConst(*work)) {
            if (target.tile && !target.after.isNull())
                target.tile->takePaintOver(pageArea, target.before, target.after);
        }
    };
    m_background->start(paintOver, apply);
}

void RestingLayers::finishBackgroundPaint()
{
    m_background->finish();
}

RestingLayers::Run *RestingLayers::runTopped(Shape *top, const QRect &topBefore) const
{
    Run *run = m_runOf.value(top);
    if (!run || run->shapes.isEmpty() || run->shapes.last().data() != top)
        return nullptr;
    if (m_paintedArea.value(top) != topBefore)
        return nullptr;
    return run;
}

bool RestingLayers::appendToTop(Shape *top, Shape *child, const QRect &topBefore)
{
    Run *run = top && child ? runTopped(top, topBefore) : nullptr;
    if (!run || m_runOf.contains(child) || m_ownItem(child))
        return false;
    const QRect area = shapeArea(child);
    ensureTiles(run, area);
    paintOverRun(run, child, area);
    m_paintedArea.insert(top, shapeArea(top));
    return true;
}

bool RestingLayers::replaceTop(Shape *top, Shape *container, Shape *added, const QRect &topBefore)
{
    Run *run = top && container && added ? runTopped(top, topBefore) : nullptr;
    if (!run || shapeArea(top) != topBefore || m_runOf.contains(container) || m_runOf.contains(added) || m_ownItem(container) || m_ownItem(added)
        || m_ownItem(top))
        return false;
    run->shapes.last() = container;
    for (int i = m_order.size() - 1; i >= 0; --i) {
        if (m_order.at(i).data() == top) {
            m_order[i] = container;
            break;
        }
    }
    m_runOf.remove(top);
    m_paintedArea.remove(top);
    m_runOf.insert(container, run);
    m_paintedArea.insert(container, shapeArea(container));
    const QRect area = shapeArea(added);
    ensureTiles(run, area);
    paintOverRun(run, added, area);
    return true;
}

void RestingLayers::invalidate(const QRect &pageArea)
{
    for (const auto &run : m_runs)
        invalidateRun(run.get(), pageArea);
}

bool RestingLayers::invalidateShape(Shape *shape)
{
    Run *run = m_runOf.value(shape);
    if (!run)
        return false;
    const QRect before = m_paintedArea.value(shape);
    const QRect now = shapeArea(shape);
    m_paintedArea.insert(shape, now);
    ensureTiles(run, now);
    invalidateRun(run, before.united(now));
    return true;
}

bool RestingLayers::leftOutChanged(Shape *shape)
{
    if (!shape)
        return false;
    if (invalidateShape(shape))
        return true;
    // A child is painted with the container it rests in, where it is.
    for (const auto &run : m_runs) {
        for (const QPointer<Shape> &resting : qAsConst(run->shapes)) {
            if (resting && holdsChild(resting.data(), shape)) {
                const QRect area = shapeArea(shape);
                ensureTiles(run.get(), area);
                invalidateRun(run.get(), area);
                return true;
            }
        }
    }
    return false;
}

void RestingLayers::refreshAreas()
{
    for (const auto &run : m_runs) {
        for (const QPointer<Shape> &shape : run->shapes) {
            if (shape && shapeArea(shape.data()) != m_paintedArea.value(shape.data()))
                invalidateShape(shape.data());
        }
    }
}

void RestingLayers::paintDirty()
{
    for (const auto &run : m_runs)
        flushRun(run.get());
}

void RestingLayers::flushRun(Run *run)
{
    // A shape across several dirty tiles is painted once for all of them: a
    // stroke costs the same however much of it a tile clips away.
    QList<RestingLayerTile *> dirty;
    QRect united;
    for (RestingLayerTile *tile : qAsConst(run->tiles)) {
        if (tile->isDirty()) {
            dirty.append(tile);
            united = united.united(tile->dirtyArea());
        }
    }
    if (dirty.size() < 2) {
        for (RestingLayerTile *tile : qAsConst(dirty))
            tile->paintDirty();
        return;
    }
    QImage picture(united.size(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        for (RestingLayerTile *tile : qAsConst(dirty))
            tile->paintDirty();
        return;
    }
    picture.fill(Qt::transparent);
    const QVector<QRect> bands = paintBands(run, united);
    if (bands.size() < 2) {
        paintArea(run, &picture, united);
    } else {
        // Each band paints into its own rows of the picture (a picture of its
        // own over the same memory), the shapes it meets clipped to it: the
        // same pixels as one painter over the whole area.
        struct Band {
            QRect area;
            uchar *rows;
        };
        QVector<Band> work;
        for (const QRect &band : bands)
            work.append({band, picture.scanLine(band.top() - united.top())});
        const int width = picture.width();
        const int stride = picture.bytesPerLine();
        const QImage::Format format = picture.format();
        QtConcurrent::blockingMap(work, [this, run, width, stride, format](Band &band) {
            QImage rows(band.rows, width, band.area.height(), stride, format);
            paintArea(run, &rows, band.area);
        });
    }
    for (RestingLayerTile *tile : qAsConst(dirty))
        tile->paintDirtyFrom(picture, united.topLeft());
}

void RestingLayers::paintArea(Run *run, QImage *picture, const QRect &area)
{
    QPainter painter(picture);
    painter.translate(-area.topLeft());
    BackgroundPaint::setUpPainter(&painter);
    paintRun(run, &painter, area);
}

QVector<QRect> RestingLayers::paintBands(Run *run, const QRect &area) const
{
    const int threads = s_paintThreads > 0 ? s_paintThreads : QThread::idealThreadCount();
    if (threads < 2 || area.height() < 2 * kMinBandHeight)
        return {};
    int shapes = 0;
    for (const QPointer<Shape> &shape : run->shapes) {
        if (!shape || !m_paintedArea.value(shape.data()).intersects(area))
            continue;
        // Containers paint their children through the layer's own-item test;
        // they stay on this thread.
        if (!shape->paintsOnAnyThread() || qobject_cast<Container *>(shape.data()))
            return {};
        ++shapes;
    }
    if (shapes < kMinBandShapes)
        return {};
    const int count = std::min(threads, area.height() / kMinBandHeight);
    QVector<QRect> bands;
    for (int i = 0; i < count; ++i) {
        const int top = area.top() + area.height() * i / count;
        const int bottom = area.top() + area.height() * (i + 1) / count;
        bands.append(QRect(area.left(), top, area.width(), bottom - top));
    }
    return bands;
}

void RestingLayers::setPaintThreads(int threads)
{
    s_paintThreads = threads;
}

void RestingLayers::paintRun(Run *run, QPainter *painter, const QRect &area)
{
    // Also runs on several threads at once (bands): reads only.
    for (const QPointer<Shape> &shape : qAsConst(run->shapes)) {
        if (!shape || !m_paintedArea.value(shape.data()).intersects(area))
            continue;
        painter->save();
        paintWithChildren(shape.data(), painter, m_ownItem, m_leftOut);
        painter->restore();
    }
}

void RestingLayers::dropTiles(Run *run)
{
    qDeleteAll(run->tiles);
    run->tiles.clear();
}

double RestingLayers::runZ(int run) const
{
    return run >= 0 && run < int(m_runs.size()) ? m_runs[run]->z : 0;
}

QList<Shape *> RestingLayers::runShapes(int run) const
{
    QList<Shape *> shapes;
    if (run < 0 || run >= int(m_runs.size()))
        return shapes;
    for (const QPointer<Shape> &shape : m_runs[run]->shapes)
        shapes.append(shape.data());
    return shapes;
}

QList<RestingLayerTile *> RestingLayers::tiles() const
{
    m_background->finish();
    QList<RestingLayerTile *> all;
    for (const auto &run : m_runs) {
        for (RestingLayerTile *tile : qAsConst(run->tiles))
            all.append(tile);
    }
    return all;
}

qint64 RestingLayers::memoryBytes() const
{
    qint64 bytes = 0;
    for (const auto &run : m_runs) {
        for (RestingLayerTile *tile : qAsConst(run->tiles))
            bytes += tile->memoryBytes();
    }
    return bytes;
}
