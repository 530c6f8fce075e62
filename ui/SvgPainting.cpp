#include "ui/SvgPainting.h"

#include "ui/SvgPixmapCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

#include <cmath>

QSize boundedSvgSize(const QSize &size, int maxSide)
{
    if (size.isEmpty() || maxSide <= 0)
        return QSize();
    if (size.width() <= maxSide && size.height() <= maxSide)
        return size;
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QPixmap svgToPixmap(QSvgRenderer *renderer, int size)
{
    size = qBound(0, size, maxSvgRasterSide);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    if (renderer && size > 0) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&painter, QRectF(0, 0, size, size));
    }
    return pixmap;
}

void drawPixmapInRect(QPainter *painter, const QPixmap &pixmap, const QRectF &rect, bool cover)
{
    if (pixmap.isNull() || pixmap.width() <= 0 || pixmap.height() <= 0)
        return;
    const qreal sx = rect.width() / pixmap.width();
    const qreal sy = rect.height() / pixmap.height();
    const qreal factor = cover ? qMax(sx, sy) : qMin(sx, sy);
    const qreal w = pixmap.width() * factor;
    const qreal h = pixmap.height() * factor;
    const qreal x = rect.left() + (rect.width() - w) / 2;
    const qreal y = rect.top() + (rect.height() - h) / 2;
    painter->drawPixmap(int(x), int(y), int(w), int(h), pixmap);
}

void drawTextInRect(QPainter *painter, const QString &text, const QRectF &rect, int flags,
                    qreal angle, qreal visibleHeight)
{
    const bool cut = visibleHeight >= 0 && visibleHeight < rect.height();
    if (angle == 0) {
        if (cut) {
            painter->save();
            painter->setClipRect(QRectF(rect.topLeft(), QSizeF(rect.width(), visibleHeight)), Qt::IntersectClip);
        }
        painter->drawText(rect, flags, text);
        if (cut)
            painter->restore();
        return;
    }
    const QRect whole = rect.toRect();
    const int shownHeight = cut ? int(std::ceil(visibleHeight)) : whole.height();
    if (whole.isEmpty() || shownHeight <= 0)
        return;
    QPixmap pixmap(whole.width(), std::min(shownHeight, whole.height()));
    pixmap.fill(Qt::white);
    {
        QPainter p(&pixmap);
        p.setRenderHints(painter->renderHints());
        p.setFont(painter->font());
        p.setPen(painter->pen());
        p.drawText(QRect(0, 0, whole.width(), whole.height()), flags, text);
    }
    painter->drawPixmap(int(rect.x()), int(rect.y()), pixmap);
}

namespace {

// One pass of the elided layout shared by drawing and measuring. Calls
// `drawLine` for every full line and `drawLast` for the elided last line
// (its text up to the next line feed, and whether more text follows). A line
// feed begins a new line; those that end the text add none.
struct ElidedLayout
{
    bool cut = false;         // text remained after the last line
    bool reachedLast = false; // the last line that fits was reached
    int fullLines = 0;
};

template<typename FullLine, typename LastLine>
ElidedLayout layoutElided(const QString &text, const QRectF &rect, const QFont &font,
                          FullLine drawLine, LastLine drawLast)
{
    ElidedLayout result;
    const QFontMetricsF metrics(font);
    const qreal spacing = metrics.lineSpacing();
    int length = text.size();
    while (length > 0 && text.at(length - 1) == QLatin1Char('\n'))
        --length;
    // The layout breaks lines at line separators, not at line feeds.
    QString shown = text.left(length);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    layout.beginLayout();
    qreal top = rect.top();
    int lastStart = -1;
    QVector<QTextLine> lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        if (rect.bottom() >= top + 2 * spacing) {
            line.setPosition(QPointF(0, top - rect.top()));
            lines.append(line);
            top += spacing;
            ++result.fullLines;
            continue;
        }
        result.reachedLast = true;
        lastStart = line.textStart();
        result.cut = line.textStart() + line.textLength() < length;
        break;
    }
    layout.endLayout();
    for (const QTextLine &line : qAsConst(lines))
        drawLine(layout, line);
    if (result.reachedLast) {
        const QString rest = shown.mid(lastStart);
        const int end = rest.indexOf(QChar::LineSeparator);
        drawLast(end < 0 ? rest : rest.left(end), end >= 0, top, metrics);
    }
    return result;
}

} // namespace

bool drawElidedText(QPainter *painter, const QString &text, const QRectF &rect, const QFont &font)
{
    painter->setFont(font);
    const ElidedLayout result = layoutElided(
        text, rect, font,
        [&](const QTextLayout &, const QTextLine &line) { line.draw(painter, rect.topLeft()); },
        [&](const QString &rest, bool more, qreal top, const QFontMetricsF &metrics) {
            // Lines below it that do not fit leave their mark at its end.
            const QString shown = more ? rest + QChar(0x2026) : rest;
            const QString elided = metrics.elidedText(shown, Qt::ElideRight, rect.width());
            painter->drawText(QPointF(rect.left(), top + metrics.ascent()), elided);
        });
    return result.cut;
}

qreal elidedTextHeight(const QString &text, const QRectF &rect, const QFont &font)
{
    const ElidedLayout result = layoutElided(
        text, rect, font, [](const QTextLayout &, const QTextLine &) {},
        [](const QString &, bool, qreal, const QFontMetricsF &) {});
    if (result.reachedLast)
        return rect.height();
    return result.fullLines * QFontMetricsF(font).lineSpacing();
}

void drawSvg(QPainter *painter, QSvgRenderer *renderer, const QRectF &rect)
{
    if (!renderer || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    // Pixel size of the target, each side bounded so a huge target cannot
    // allocate a huge pixmap; a bounded pixmap is stretched when drawn.
    const qreal fullW = std::ceil(rect.width());
    const qreal fullH = std::ceil(rect.height());
    const qreal scaleX = qMin<qreal>(1.0, maxSvgRasterSide / fullW);
    const qreal scaleY = qMin<qreal>(1.0, maxSvgRasterSide / fullH);
    const QSize size(qBound(1, int(std::ceil(fullW * scaleX)), maxSvgRasterSide),
                     qBound(1, int(std::ceil(fullH * scaleY)), maxSvgRasterSide));

    SvgPixmapCache &cache = SvgPixmapCache::instance();
    QPixmap pixmap = cache.find(renderer, size);
    if (pixmap.isNull()) {
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer->render(&p, QRectF(0, 0, rect.width() * scaleX, rect.height() * scaleY));
        }
        cache.insert(renderer, size, pixmap);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
}

void releaseSvgCache(QSvgRenderer *renderer)
{
    SvgPixmapCache::instance().release(renderer);
}

QPixmap circularPixmap(const QPixmap &source, int size)
{
    QPixmap result(qMax(0, size), qMax(0, size));
    if (size <= 0)
        return result;
    result.fill(QColor(0, 0, 0, 0));
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, size, size);
    QPainterPath circle;
    circle.addEllipse(square);
    painter.setClipPath(circle);
    drawPixmapInRect(&painter, source, square, true);
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::darkGray, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawEllipse(square.adjusted(1, 1, -1, -1));
    return result;
}
