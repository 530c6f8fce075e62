/*
 * Draws equal circles by copying small pictures out of a hash that each thread has for itself, so
 * no locking is needed. draw first checks whether the painter's state allows copies and otherwise
 * falls back to drawEllipse. It then fills one key for the whole batch and changes only the two
 * phases for each centre, rendering a picture when the key is not found.
 */
#include "ui/CircleSprites.h"

#include <QHash>
#include <cstring>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>

#include <cmath>

namespace {

// Positions inside a pixel that a picture is made for, per axis.
constexpr int kPhases = 16;
// Pictures kept per thread before the cache starts afresh.
constexpr int kMaxPictures = 4096;

// Holds what decides a picture's pixels. Anything new that affects them must be added here, in
// operator== and in the rendering, or circles of different looks would share a picture. Doubles
// are kept as bit patterns, so they compare exactly.
struct SpriteKey
{
    QRgb pen;
    QRgb brush;
    quint64 penWidth;     // bit pattern of the device pen width
    quint64 radius;       // bit pattern of the device radius
    quint64 scale;        // bit pattern of the transform's scale
    int penStyle;
    int penCap;
    int penJoin;
    bool cosmetic;
    int brushStyle;
    int phaseX;
    int phaseY;

    bool operator==(const SpriteKey &o) const
    {
        return pen == o.pen && brush == o.brush && penWidth == o.penWidth && radius == o.radius && scale == o.scale
            && penStyle == o.penStyle && penCap == o.penCap && penJoin == o.penJoin && cosmetic == o.cosmetic
            && brushStyle == o.brushStyle && phaseX == o.phaseX && phaseY == o.phaseY;
    }
};

// Lives in the namespace of SpriteKey so that QHash finds it by argument lookup. The calls inside
// need the leading :: because this overload hides the global ones.
uint qHash(const SpriteKey &k, uint seed = 0)
{
    uint h = ::qHash(k.pen, seed) ^ (::qHash(k.brush, seed) * 31u) ^ (::qHash(k.penWidth, seed) * 131u)
        ^ (::qHash(k.radius, seed) * 1031u) ^ (::qHash(k.scale, seed) * 8191u);
    h ^= uint(k.penStyle) * 3u + uint(k.penCap) * 7u + uint(k.penJoin) * 11u + uint(k.cosmetic) * 13u
        + uint(k.brushStyle) * 17u;
    // The phases are what varies within a batch. They combine into one number from 0 to 255
    // (phases 3 and 5 give 53), and the multiplication spreads it over the hash's bits.
    return h ^ uint(k.phaseX * kPhases + k.phaseY) * 2654435761u;
}

quint64 bits(double value)
{
    quint64 b;
    static_assert(sizeof(b) == sizeof(value), "double is 64 bits");
    std::memcpy(&b, &value, sizeof(b));
    return b;
}

struct Sprite
{
    QImage image;
    // Device offset of the picture's top-left from the circle's whole-pixel centre.
    int margin = 0;
};

QHash<SpriteKey, Sprite> &cache()
{
    thread_local QHash<SpriteKey, Sprite> sprites;
    return sprites;
}

bool brushCopies(const QBrush &brush)
{
    // A single colour looks the same wherever the circle lies; a gradient or texture depends on
    // the position.
    return brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
}

// Splits a device coordinate into its whole pixel and the nearest phase.
void split(double value, int *whole, int *phase)
{
    // floor, unlike a cast, rounds down below zero too: -0.25 becomes pixel -1 with phase 12.
    const double floorValue = std::floor(value);
    int p = int(std::lround((value - floorValue) * kPhases));
    int w = int(floorValue);
    // Rounding can reach the next pixel: 10.99 gives 15.84, rounded to 16, which becomes pixel 11
    // with phase 0.
    if (p == kPhases) {
        p = 0;
        ++w;
    }
    *whole = w;
    *phase = p;
}

} // namespace

void CircleSprites::draw(QPainter *painter, const QVector<QPointF> &centres, double radius)
{
    if (!painter || centres.isEmpty())
        return;
    // Taken before the world transform is replaced below, because the centres are still mapped
    // with it.
    const QTransform device = painter->deviceTransform();
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    // One equal, positive scale on both axes keeps the circle round and lets a single number
    // describe the transform in the key.
    const bool copies = painter->testRenderHint(QPainter::Antialiasing) && painter->opacity() == 1.0
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver && device.type() <= QTransform::TxScale
        && device.m11() == device.m22() && device.m11() > 0 && brushCopies(brush)
        && (pen.style() == Qt::NoPen || pen.style() == Qt::SolidLine) && pen.brush().style() == Qt::SolidPattern
        && radius > 0 && std::isfinite(radius);
    const double scale = device.m11();
    // The picture must stay small: a circle larger than a few handles is
    // cheaper drawn than kept.
    const double reach = radius * scale + (pen.style() == Qt::NoPen ? 0 : pen.widthF() * (pen.isCosmetic() ? 1 : scale)) + 2;
    if (!copies || reach > 64) {
        for (const QPointF &centre : centres)
            painter->drawEllipse(centre, radius, radius);
        return;
    }

    SpriteKey key{};
    key.pen = pen.style() == Qt::NoPen ? 0 : pen.color().rgba();
    key.brush = brush.style() == Qt::NoBrush ? 0 : brush.color().rgba();
    // -1 stands for no pen, so pens without a line share pictures whatever width they carry.
    key.penWidth = bits(pen.style() == Qt::NoPen ? -1.0 : pen.widthF());
    key.radius = bits(radius);
    key.scale = bits(scale);
    key.penStyle = pen.style();
    key.penCap = pen.capStyle();
    key.penJoin = pen.joinStyle();
    key.cosmetic = pen.isCosmetic();
    key.brushStyle = brush.style();

    QHash<SpriteKey, Sprite> &sprites = cache();
    // Radius 5 at scale 2 with a pen 1 wide gives 10 + 2 + 2 = 14, so a side of 30. The two extra
    // pixels leave room for the centre's shift of up to 15/16.
    const int margin = int(std::ceil(reach));
    const int side = 2 * margin + 2;

    painter->save();
    // Copies go to whole device pixels, with nothing between the picture
    // and the device.
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Cancels the device's pixel ratio: at ratio 2 the scale of 0.5 makes one unit one device
    // pixel. A window, viewport or offset that still remains makes the check below fail, and the
    // circles are drawn directly.
    painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    if (!painter->deviceTransform().isIdentity()) {
        painter->restore();
        for (const QPointF &centre : centres)
            painter->drawEllipse(centre, radius, radius);
        return;
    }
    for (const QPointF &centre : centres) {
        const QPointF at = device.map(centre);
        int x, y;
        split(at.x(), &x, &key.phaseX);
        split(at.y(), &y, &key.phaseY);
        auto found = sprites.constFind(key);
        if (found == sprites.constEnd()) {
            // Clearing invalidates the iterator, which is why found is set again from insert.
            if (sprites.size() >= kMaxPictures)
                sprites.clear();
            Sprite sprite;
            sprite.margin = margin;
            sprite.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            sprite.image.fill(Qt::transparent);
            QPainter p(&sprite.image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(pen);
            p.setBrush(brush);
            // Phase 4 with margin 14 puts the centre at 14.25. The scale applies to the pen as
            // well, unless it is cosmetic.
            p.setTransform(QTransform(scale, 0, 0, scale, margin + double(key.phaseX) / kPhases,
                                      margin + double(key.phaseY) / kPhases));
            p.drawEllipse(QPointF(0, 0), radius, radius);
            // Finished before insert copies the sprite, so that the copy can share the image's
            // pixels.
            p.end();
            found = sprites.insert(key, sprite);
        }
        painter->drawImage(QPoint(x - found->margin, y - found->margin), found->image);
    }
    painter->restore();
}

int CircleSprites::cachedCount()
{
    return cache().size();
}

void CircleSprites::clearCache()
{
    cache().clear();
}
