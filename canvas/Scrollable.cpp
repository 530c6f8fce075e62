/*
 * Derives the scroll limit and the scroll bar's geometry from the extents a shape reports, and
 * keeps no state of its own. Painting goes from the overflow test to the track and then to the
 * thumb placed in it.
 */
#include "canvas/Scrollable.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

double Scrollable::maximumScrollOffset() const
{
    return std::max(0.0, contentHeight() - visibleHeight());
}

void Scrollable::clampScrollOffset()
{
    // Only the upper end is checked; a negative offset passes unchanged.
    const double end = maximumScrollOffset();
    if (scrollOffset() > end)
        setScrollOffset(end);
}

QRectF Scrollable::scrollTrackRect(const QRectF &bounds) const
{
    const double header = headerHeight();
    return QRectF(bounds.right() - scrollBarWidth, bounds.top() + header, scrollBarWidth, bounds.height() - header);
}

QRectF Scrollable::scrollThumbRect(const QRectF &track) const
{
    const double content = contentHeight();
    const double visible = visibleHeight();
    QRectF thumb = track;
    // Empty content fills the track with the thumb and avoids dividing by zero below.
    if (content <= 0)
        return thumb;
    // Track 300, visible 250 and content 1000 give a thumb of 75; offset 375 of range 750 then
    // moves it down by 112.5.
    const double length = track.height() * std::min(1.0, visible / content);
    thumb.setHeight(length);
    // The thumb travels the track less its own length, so the largest
    // offset puts it at the track's end.
    const double range = content - visible;
    if (range > 0)
        thumb.moveTop(track.top() + (track.height() - length) * std::clamp(scrollOffset() / range, 0.0, 1.0));
    return thumb;
}

void Scrollable::paintScrollBar(QPainter *painter, const QRectF &bounds) const
{
    if (!overflows())
        return;
    const QRectF track = scrollTrackRect(bounds);
    const double radius = scrollBarWidth / 2;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QStringLiteral("#808080")));
    painter->drawRoundedRect(track, radius, radius);
    painter->setBrush(QColor(QStringLiteral("#4CFF00")));
    painter->drawRoundedRect(scrollThumbRect(track), radius, radius);
    painter->restore();
}
