#include "canvas/InteractionOverlay.h"

#include "canvas/Canvas.h"
#include "canvas/LiveLayerImage.h"
#include "ui/ImageProvider.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>

namespace {

// Overlays count down from -1 so that they never meet a shape's number.
int overlayCounter = 0;

// Whether a run of 32-bit pixels holds any paint (premultiplied: a pixel
// without paint is all zero; otherwise only the alpha byte counts).
bool holdsPaint(const quint32 *pixels, int count, quint32 mask)
{
    // Blocks of 64 pixels are ORed without a branch, which the compiler turns
    // into vector code; the whole overlay is scanned at every refresh.
    constexpr int block = 64;
    int i = 0;
    for (; i + block <= count; i += block) {
        quint32 any = 0;
        for (int j = 0; j < block; ++j)
            any |= pixels[i + j];
        if (any & mask)
            return true;
    }
    for (; i < count; ++i) {
        if (pixels[i] & mask)
            return true;
    }
    return false;
}

// The smallest rectangle within `within` (a part of the picture) holding
// every pixel with paint; empty when it holds none, `within` for formats that
// are not scanned.
QRect paintedRect(const QImage &image, const QRect &within)
{
    quint32 mask;
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
        mask = 0xffffffffu;
        break;
    case QImage::Format_ARGB32:
        mask = 0xff000000u;
        break;
    default:
        return within;
    }
    const QRect r = within.intersected(image.rect());
    if (r.isEmpty())
        return QRect();
    const int x0 = r.left();
    const int w = r.width();
    // Pixels of row y from the left edge of `r`.
    auto row = [&image, x0](int y) { return reinterpret_cast<const quint32 *>(image.constScanLine(y)) + x0; };
    int top = r.top();
    while (top <= r.bottom() && !holdsPaint(row(top), w, mask))
        ++top;
    if (top > r.bottom())
        return QRect();
    int bottom = r.bottom();
    while (bottom > top && !holdsPaint(row(bottom), w, mask))
        --bottom;
    int left = w;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const quint32 *pixels = row(y);
        for (int x = 0; x < left; ++x) {
            if (pixels[x] & mask) {
                left = x;
                break;
            }
        }
        for (int x = w - 1; x > right; --x) {
            if (pixels[x] & mask) {
                right = x;
                break;
            }
        }
    }
    return QRect(QPoint(x0 + left, top), QPoint(x0 + right, bottom));
}

// What the scene shows while the layer is empty (its item is then hidden).
const QPixmap &emptyTexture()
{
    static const QPixmap pixmap = [] {
        QPixmap p(1, 1);
        p.fill(Qt::transparent);
        return p;
    }();
    return pixmap;
}

} // namespace

InteractionOverlay::InteractionOverlay(Canvas *canvas)
    : m_canvas(canvas)
    , m_id(--overlayCounter)
{
    if (QQmlComponent *component = canvas ? canvas->textureRendererComponent() : nullptr) {
        QObject *object = component->create();
        m_item = qobject_cast<QQuickItem *>(object);
        if (!m_item)
            delete object;
    }
    // The scene gets the painted part only (see SceneTexture).
    ImageProvider::registerPainter(m_id, &m_sceneTexture);
}

InteractionOverlay::~InteractionOverlay()
{
    ImageProvider::unregisterPainter(m_id);
    delete m_item;
}

const QPixmap &InteractionOverlay::texture()
{
    if (m_upToDate)
        return m_pixmap;
    m_upToDate = true;
    const bool whole = m_wholeStale;
    const QRect stale = m_staleArea;
    m_wholeStale = false;
    m_staleArea = QRect();
    if (m_pixmap.isNull())
        return m_pixmap;
    // Only the stale areas and what was shown may change, when nothing lies
    // outside the shown area and the canvas does not re-render its held
    // shapes (which fills and paints the whole pixmap first).
    QRect area = m_pixmap.rect();
    // (and when what the canvas paints is still bounded: a lasso or tool
    // may have come since the areas were invalidated)
    if (!whole && m_clearOutsideShown && !m_canvas->interactionRenderPending() && m_canvas->overlayPaintIsBounded())
        area = stale.united(m_shownArea).intersected(m_pixmap.rect());
    const bool partial = area != m_pixmap.rect();
    ++m_repaints;
    if (!partial)
        ++m_wholeRepaints;
    m_scanAll = false;
    // A whole repaint with paint anywhere starts from a new transparent
    // pixmap: the old one's memory goes back rather than being filled.
    if (!partial && !m_clearOutsideShown)
        m_pixmap = transparentPixmap(m_pixmap.size());
    {
        QPainter painter(&m_pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (partial) {
            // No clip: everything outside `area` is transparent and nothing
            // paints there (the canvas widened the stale areas by all it
            // paints around its shapes). A clip would also make thin turned
            // lines come out a shade different from a whole repaint.
            painter.fillRect(area, Qt::transparent);
        } else if (m_clearOutsideShown) {
            // The rest of the pixmap holds no paint since the last look at it.
            if (!m_shownArea.isEmpty())
                painter.fillRect(m_shownArea, Qt::transparent);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_canvas->paintInteractionLayer(&painter, area);
    }
    // A partial repaint leaves everything outside `area` transparent, so the
    // scan may stay inside it, unless the canvas painted directly meanwhile.
    m_scanLimited = partial;
    m_scanArea = area;
    // Where the new paint lies is known again once sceneTexture looks.
    m_clearOutsideShown = false;
    return m_pixmap;
}

void InteractionOverlay::invalidate()
{
    m_wholeStale = true;
    m_staleArea = QRect();
    m_upToDate = false;
    refreshImageId();
}

void InteractionOverlay::invalidate(const QRect &area)
{
    if (!m_wholeStale) {
        // Antialiased edges may reach a pixel past the area asked for.
        const QRect grown = area.normalized().adjusted(-2, -2, 2, 2);
        m_staleArea = m_upToDate ? grown : m_staleArea.united(grown);
    }
    m_upToDate = false;
    refreshImageId();
}

void InteractionOverlay::clear()
{
    if (!m_pixmap.isNull()) {
        // A new transparent pixmap, whose memory the system gives only where
        // paint goes (the old one's goes back), with the base painted; only
        // where the canvas says the base goes is looked at.
        m_pixmap = transparentPixmap(m_pixmap.size());
        QPainter painter(&m_pixmap);
        m_canvas->paintOverlayBase(&painter, m_pixmap.rect());
        m_scanArea = m_canvas->overlayBaseArea().intersected(m_pixmap.rect());
        m_scanLimited = true;
        m_scanAll = false;
        m_clearOutsideShown = false;
    }
    m_upToDate = true;
    m_wholeStale = false;
    m_staleArea = QRect();
    refreshImageId();
}

QPixmap &InteractionOverlay::emptiedPixmap()
{
    m_pixmap = transparentPixmap(m_pixmap.size());
    return pixmap();
}

QPixmap InteractionOverlay::transparentPixmap(QSize size)
{
    // (in place: the pixmap keeps the image's memory)
    return QPixmap::fromImage(LiveLayerImage::zeroed(size, QImage::Format_ARGB32_Premultiplied));
}

const QPixmap &InteractionOverlay::sceneTexture()
{
    const QPixmap &full = texture();
    QRect painted;
    if (!full.isNull()) {
        // Only the repainted area can hold paint after a partial repaint.
        const QRect within = m_scanAll || !m_scanLimited ? full.rect() : m_scanArea;
        if (!within.isEmpty()) {
            // The image shares the pixmap's pixels and is gone before the
            // next paint, which therefore copies nothing.
            const QImage image = full.toImage();
            painted = paintedRect(image, within);
        }
    }
    m_scanAll = false;
    m_scanLimited = false;
    // A transparent pixel of margin keeps the edges filtered as before when
    // the scene is scaled.
    m_shownArea = painted.isEmpty() ? QRect() : painted.adjusted(-1, -1, 1, 1).intersected(full.rect());
    m_clearOutsideShown = !full.isNull();
    if (!m_refreshing)
        placeItem();
    if (m_shownArea.isEmpty()) {
        m_shown = QPixmap();
        return emptyTexture();
    }
    if (m_shownArea == full.rect()) {
        m_shown = QPixmap();
        return full;
    }
    m_shown = full.copy(m_shownArea);
    return m_shown;
}

void InteractionOverlay::placeItem()
{
    if (!m_item)
        return;
    if (m_shownArea.isEmpty()) {
        m_item->setVisible(false);
        m_item->setPosition(QPointF(0, 0));
        m_item->setSize(QSizeF(m_size));
        return;
    }
    m_item->setPosition(m_shownArea.topLeft());
    m_item->setSize(m_shownArea.size());
    m_item->setVisible(true);
}

void InteractionOverlay::resize(int width, int height)
{
    m_size = QSize(width, height);
    if (m_item) {
        m_item->setPosition(QPointF(0, 0));
        m_item->setSize(QSizeF(width, height));
    }
    if (m_pixmap.size() != QSize(width, height)) {
        m_pixmap = transparentPixmap(QSize(width, height));
        m_clearOutsideShown = true;
        m_shownArea = QRect();
        m_wholeStale = true;
        m_scanAll = true;
    }
    refreshImageId();
}

InteractionOverlay::RefreshBatch::RefreshBatch(InteractionOverlay *overlay)
    : m_overlay(overlay)
{
    if (m_overlay)
        ++m_overlay->m_batchDepth;
}

InteractionOverlay::RefreshBatch::~RefreshBatch()
{
    if (!m_overlay || --m_overlay->m_batchDepth > 0 || !m_overlay->m_refreshWanted)
        return;
    m_overlay->m_refreshWanted = false;
    m_overlay->refreshImageId();
}

void InteractionOverlay::refreshImageId()
{
    if (!m_item)
        return;
    if (m_batchDepth > 0) {
        m_refreshWanted = true;
        return;
    }
    // QML asks for the texture while the id is set; the item follows the
    // area it was given.
    m_refreshing = true;
    m_item->setProperty("imageId", QStringLiteral("0"));
    m_item->setProperty("imageId", QString::number(m_id));
    m_refreshing = false;
    placeItem();
}
