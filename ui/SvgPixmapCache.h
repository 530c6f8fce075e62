#pragma once

#include <QCache>
#include <QHash>
#include <QMetaObject>
#include <QPixmap>
#include <QSize>

class QSvgRenderer;

/// The process-wide cache of rendered SVG pixmaps behind drawSvg().
///
/// Entries are keyed by renderer and pixel size, so sizes of any magnitude
/// never collide. When a renderer is destroyed or reloads its content its
/// entries are dropped at once, so a new renderer that happens to get the
/// freed address never sees the old picture. The cache is bounded by the
/// bytes of its pixmaps and drops the least recently used ones first.
///
/// GUI thread only. The instance lives until the application object is
/// destroyed, where its pixmaps are released.
class SvgPixmapCache
{
public:
    /// Default bound: 64 MiB of pixmap data.
    static constexpr int defaultMaxKiB = 64 * 1024;

    static SvgPixmapCache &instance();

    /// The cached pixmap of `renderer` at `size`, or a null pixmap.
    QPixmap find(const QSvgRenderer *renderer, const QSize &size);

    /// Stores `pixmap` for `renderer` at `size`. A pixmap larger than the
    /// whole bound is not stored.
    void insert(QSvgRenderer *renderer, const QSize &size, const QPixmap &pixmap);

    /// Drops every pixmap of `renderer`.
    void release(const QSvgRenderer *renderer);

    /// Drops everything.
    void clear();

    /// Number of cached pixmaps and their total size in KiB.
    int count() const;
    int totalKiB() const;

    /// Changes the bound; evicts at once when the cache is over it.
    void setMaxKiB(int kib);
    int maxKiB() const;

private:
    struct Key
    {
        const QSvgRenderer *renderer;
        int width;
        int height;
        bool operator==(const Key &o) const
        {
            return renderer == o.renderer && width == o.width && height == o.height;
        }
    };
    friend uint qHash(const Key &key, uint seed) noexcept
    {
        return qHash(quintptr(key.renderer), seed) ^ qHash(key.width, seed * 31u + 7u)
               ^ (qHash(key.height, seed) << 1);
    }

    SvgPixmapCache();
    void watch(QSvgRenderer *renderer);
    void forget(const QSvgRenderer *renderer);

    QCache<Key, QPixmap> m_pixmaps;
    QHash<const QSvgRenderer *, QMetaObject::Connection> m_watched;
    QHash<const QSvgRenderer *, QMetaObject::Connection> m_reloads;
};
