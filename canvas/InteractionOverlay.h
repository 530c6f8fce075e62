#pragma once

#include "ui/TexturePainter.h"

#include <QPixmap>
#include <QRect>

class Canvas;
class QQuickItem;

/// The live layer on top of the canvas's QML scene: strokes being drawn,
/// shapes being moved, selection frames, the lasso, the crop rectangle. It
/// paints the canvas's interaction layer into a pixmap of the canvas size
/// that QML shows through the image provider under a negative image id (-1,
/// -2, ... in order of creation; shapes use positive ids).
///
/// The pixmap is repainted lazily: invalidate() marks it stale and makes QML
/// ask again, texture() repaints it then. QML asks at once, so the
/// invalidations of one change are gathered by a RefreshBatch into one
/// repaint. Invalidated areas are kept: while every pixel
/// outside the shown area is known to be transparent, a repaint clears,
/// repaints and scans only those areas and the shown area (a drag step costs
/// the area of the moving frame, not the window). Whatever paints into the
/// pixmap directly (pixmap(), clear(), resize(), or the canvas re-rendering
/// its held shapes) may paint anywhere, and the next repaint or scan covers
/// the whole pixmap. A clear starts from a new transparent pixmap and scans
/// only where the overlay base goes. The pixmap's memory is taken where
/// paint goes: a clear, and a whole repaint with paint anywhere, give the
/// old pixmap's back instead of filling it.
///
/// The scene is given only the part of the pixmap that holds paint (the shown
/// area): the item is placed over that part and shows a copy of it, and it is
/// hidden (at the canvas size) while the layer is empty. A full-window item
/// whose picture changes with every drag step would make the scene repaint
/// the whole window, every resting tile under it included, each frame; a
/// small one costs only the area it covers. The overlay owns its item; the
/// canvas owns the overlay. GUI thread only.
class InteractionOverlay final : public TexturePainter
{
public:
    /// Makes the item from the canvas's texture renderer component (the canvas
    /// must have a QML host) and registers with the image provider.
    explicit InteractionOverlay(Canvas *canvas);
    ~InteractionOverlay();
    InteractionOverlay(const InteractionOverlay &) = delete;
    InteractionOverlay &operator=(const InteractionOverlay &) = delete;

    /// The pixmap, first repainted from Canvas::paintInteractionLayer when stale.
    const QPixmap &texture() override;

    /// Marks the pixmap stale and makes QML load it again.
    void invalidate();
    /// Marks an area (canvas pixels) stale: the next repaint covers it and
    /// the area shown before, unless a whole repaint is already due.
    void invalidate(const QRect &area);
    /// Shows only the canvas's overlay base (Canvas::paintOverlayBase).
    void clear();
    /// Places the item at (0, 0) with the given size; a pixmap of another size
    /// is replaced by a transparent one. The stale mark stays as it is.
    void resize(int width, int height);
    /// Sets the item's "imageId" to "0" and back to the id, so that QML
    /// reloads the texture.
    void refreshImageId();

    /// The part of the pixmap the scene shows (the painted pixels with a
    /// one-pixel margin); empty while nothing is painted.
    QRect shownArea() const { return m_shownArea; }

    QQuickItem *item() const { return m_item; }
    int id() const { return m_id; }
    bool isUpToDate() const { return m_upToDate; }
    /// The pixmap as it is (for the canvas's own painting into it).
    QPixmap &pixmap()
    {
        // Whoever paints here may paint anywhere.
        m_clearOutsideShown = false;
        m_scanAll = true;
        return m_pixmap;
    }
    /// The pixmap emptied (a new transparent one), for the canvas's own
    /// painting into it.
    QPixmap &emptiedPixmap();
    /// Holds back refreshImageId while it lives (nested): the scene loads
    /// the texture synchronously, so a handler that invalidates several
    /// areas for one change (a drag step updates the area it leaves, the
    /// selection and the moved shape) would repaint the overlay each time.
    /// When the outermost batch ends, one refresh covers them all.
    class RefreshBatch
    {
    public:
        explicit RefreshBatch(InteractionOverlay *overlay);
        ~RefreshBatch();
        RefreshBatch(const RefreshBatch &) = delete;
        RefreshBatch &operator=(const RefreshBatch &) = delete;

    private:
        InteractionOverlay *m_overlay;
    };

    /// How many repaints the pixmap had so far.
    int repaints() const { return m_repaints; }
    /// How many repaints covered the whole pixmap so far.
    int wholeRepaints() const { return m_wholeRepaints; }
    /// The area the next repaint covers; null while a whole repaint is due.
    QRect staleArea() const { return m_wholeStale ? QRect() : m_staleArea; }

private:
    /// What the image provider serves for the overlay's id: the shown area
    /// of the pixmap.
    class SceneTexture final : public TexturePainter
    {
    public:
        explicit SceneTexture(InteractionOverlay *overlay)
            : m_overlay(overlay)
        {
        }
        const QPixmap &texture() override { return m_overlay->sceneTexture(); }

    private:
        InteractionOverlay *m_overlay;
    };

    const QPixmap &sceneTexture();
    /// A transparent pixmap whose memory the system gives only where paint
    /// goes (LiveLayerImage::zeroed).
    static QPixmap transparentPixmap(QSize size);
    /// Places the item over the shown area, or hides it while that is empty.
    void placeItem();

    Canvas *m_canvas;
    SceneTexture m_sceneTexture{this};
    /// The copy of the shown area the scene was last given.
    QPixmap m_shown;
    QRect m_shownArea;
    QSize m_size;
    /// Whether every pixel outside the shown area is known to be
    /// transparent, so that a repaint needs to clear only that area.
    bool m_clearOutsideShown = true;
    /// Invalidated since the last repaint: everything, or m_staleArea.
    bool m_wholeStale = true;
    QRect m_staleArea;
    /// Whether the next scan must look at the whole pixmap rather than
    /// m_scanArea (someone painted into it directly). The scan is limited to
    /// m_scanArea only right after a partial repaint.
    bool m_scanAll = true;
    bool m_scanLimited = false;
    int m_wholeRepaints = 0;
    int m_repaints = 0;
    /// Open RefreshBatch guards, and whether a refresh waits for them.
    int m_batchDepth = 0;
    bool m_refreshWanted = false;
    QRect m_scanArea;
    bool m_refreshing = false;
    QQuickItem *m_item = nullptr;
    QPixmap m_pixmap;
    bool m_upToDate = true;
    int m_id;
};
