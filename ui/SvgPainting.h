#pragma once

#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;
class QSvgRenderer;

/// Painting helpers shared by shapes, delegates, notifications and dialogs:
/// SVG rasterising (with a pixmap cache), fitting pictures and text into
/// rectangles, and round avatar pictures. All sizes are in the painter's
/// device pixels. GUI thread only.

/// Largest side, in pixels, that an SVG is rasterised at. SVG files may declare
/// absurd sizes (10^9 px); every rasterising path clamps to this.
constexpr int maxSvgRasterSide = 4096;

/// `size` scaled down, keeping its aspect ratio, so that neither side exceeds
/// `maxSide`; an empty or invalid size gives an empty size. Use it before
/// rasterising an SVG at its declared default size.
QSize boundedSvgSize(const QSize &size, int maxSide = maxSvgRasterSide);

/// A transparent size x size pixmap with the renderer's drawing over all of it
/// (antialiased). `size` is clamped to 0 .. maxSvgRasterSide.
QPixmap svgToPixmap(QSvgRenderer *renderer, int size);

/// Draws `pixmap` scaled by one factor and centred in `rect`: fitting inside
/// it, or with `cover` covering it (overflowing, nothing clipped). The drawn
/// left, top, width and height are truncated to whole pixels.
void drawPixmapInRect(QPainter *painter, const QPixmap &pixmap, const QRectF &rect, bool cover);

/// Draws `text` into `rect` with `flags` (Qt::Alignment and Qt::TextFlag).
/// When `angle` (the rotation of the shape the text belongs to, in degrees)
/// is not 0, the text goes through an opaque white pixmap of the rectangle's
/// size, which keeps rotated text clean. A `visibleHeight` of 0 or more
/// draws only the rectangle's top part of that height (the text is laid out
/// in the whole rectangle): the white pixmap is no taller.
void drawTextInRect(QPainter *painter, const QString &text, const QRectF &rect, int flags,
                    qreal angle, qreal visibleHeight = -1);

/// Draws word-wrapped `text` in `font` from the top-left of `rect`, each line
/// feed beginning a new line; the last line that fits is elided on the right.
/// Returns true when text was cut.
bool drawElidedText(QPainter *painter, const QString &text, const QRectF &rect, const QFont &font);

/// The height drawElidedText() uses for the same arguments: lines x line
/// spacing when all text fits, else the rectangle's full height.
qreal elidedTextHeight(const QString &text, const QRectF &rect, const QFont &font);

/// Draws the renderer into `rect` through the SVG pixmap cache: each renderer
/// is rendered once per whole-pixel size and the pixmap reused. Targets larger
/// than maxSvgRasterSide are rendered at that bound and scaled.
void drawSvg(QPainter *painter, QSvgRenderer *renderer, const QRectF &rect);

/// Drops the cached pixmaps of `renderer`. Destroying a renderer does this by
/// itself; call it when the renderer's picture changed in another way.
void releaseSvgCache(QSvgRenderer *renderer);

/// A size x size picture of `source`, covering the inscribed circle, with a
/// 2 px dark gray ring (account profile pictures).
QPixmap circularPixmap(const QPixmap &source, int size);
