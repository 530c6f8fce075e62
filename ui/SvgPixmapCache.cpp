/*
 * Stores rendered pixmaps by renderer and pixel size in a cost-bounded QCache and ties them to the
 * renderer's signals. insert() starts the watching: from then on destroyed leads to forget() and
 * repaintNeeded to release(). Both connection tables must hold the same renderers, because watch()
 * tests only the first.
 */
#include "ui/SvgPixmapCache.h"

#include <QCoreApplication>
#include <QSvgRenderer>

namespace {

SvgPixmapCache *theCache = nullptr;

void clearAtExit()
{
    // Pixmaps must go before the application object does.
    if (theCache)
        theCache->clear();
}

int costKiB(const QPixmap &pixmap)
{
    // Counts 4 bytes per pixel in 64 bits and rounds up: 20 x 20 is 1600 bytes, so 2 KiB. The
    // minimum of 1 keeps an entry from being free.
    const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * 4;
    return int(qMax<qint64>(1, (bytes + 1023) / 1024));
}

} // namespace

SvgPixmapCache &SvgPixmapCache::instance()
{
    // Never deleted: renderers that are globals are destroyed after main
    // returns and still report their destruction here.
    if (!theCache) {
        theCache = new SvgPixmapCache;
        qAddPostRoutine(clearAtExit);
    }
    return *theCache;
}

SvgPixmapCache::SvgPixmapCache()
{
    m_pixmaps.setMaxCost(defaultMaxKiB);
}

QPixmap SvgPixmapCache::find(const QSvgRenderer *renderer, const QSize &size)
{
    // The lookup also marks the entry as recently used. The returned copy shares its data, so it
    // outlives an eviction.
    const QPixmap *hit = m_pixmaps.object(Key{renderer, size.width(), size.height()});
    return hit ? *hit : QPixmap();
}

void SvgPixmapCache::insert(QSvgRenderer *renderer, const QSize &size, const QPixmap &pixmap)
{
    if (!renderer || pixmap.isNull())
        return;
    const int cost = costKiB(pixmap);
    // QCache would delete an oversized pixmap itself; leaving here also avoids watching the
    // renderer for nothing.
    if (cost > m_pixmaps.maxCost())
        return;
    watch(renderer);
    m_pixmaps.insert(Key{renderer, size.width(), size.height()}, new QPixmap(pixmap), cost);
}

void SvgPixmapCache::watch(QSvgRenderer *renderer)
{
    if (m_watched.contains(renderer))
        return;
    // By the time destroyed is emitted the QSvgRenderer part is gone, so the pointer serves only
    // as a lookup key and is not dereferenced.
    const QSvgRenderer *key = renderer;
    m_watched.insert(key, QObject::connect(renderer, &QObject::destroyed,
                                           [this, key] { forget(key); }));
    // A renderer that loads new content must not keep showing the old picture.
    m_reloads.insert(key, QObject::connect(renderer, &QSvgRenderer::repaintNeeded,
                                           [this, key] { release(key); }));
}

void SvgPixmapCache::forget(const QSvgRenderer *renderer)
{
    release(renderer);
    m_watched.remove(renderer);
    m_reloads.remove(renderer);
}

void SvgPixmapCache::release(const QSvgRenderer *renderer)
{
    // Iterates over a copy of the keys, since remove() changes the cache.
    const auto keys = m_pixmaps.keys();
    for (const Key &key : keys) {
        if (key.renderer == renderer)
            m_pixmaps.remove(key);
    }
}

void SvgPixmapCache::clear()
{
    m_pixmaps.clear();
    // The lambdas capture this cache, and the tables hold the only handles to them, so disconnect
    // before emptying the tables. A later insert() watches the renderer afresh.
    for (const auto &c : qAsConst(m_watched))
        QObject::disconnect(c);
    for (const auto &c : qAsConst(m_reloads))
        QObject::disconnect(c);
    m_watched.clear();
    m_reloads.clear();
}

int SvgPixmapCache::count() const
{
    return m_pixmaps.count();
}

int SvgPixmapCache::totalKiB() const
{
    return m_pixmaps.totalCost();
}

void SvgPixmapCache::setMaxKiB(int kib)
{
    m_pixmaps.setMaxCost(qMax(1, kib));
}

int SvgPixmapCache::maxKiB() const
{
    return m_pixmaps.maxCost();
}
