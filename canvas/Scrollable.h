#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;

/// Mix-in of shapes whose content scrolls inside their frame (task boards,
/// tables, videos): what a ScrollController needs to drag their content like
/// the thumb of a scroll bar, and the scroll bar look the boards and tables
/// share. Extents run along the scroll direction ("height" is a width for a
/// sideways strip) and are in the shape's own pixels (the units of its
/// bounding rectangle). The offset runs from 0 (start of the content at the
/// start of the visible window) to content - visible.
///
/// A shape names this as its second base, after its shape base; code that
/// holds only a shape reaches the interface with a dynamic_cast.
class Scrollable
{
public:
    virtual ~Scrollable() = default;
    virtual double scrollOffset() const = 0;
    /// Stores the offset and moves the scrolled items; the value already held
    /// changes nothing and repaints nothing. Does not clamp: callers pass an
    /// offset in range.
    virtual void setScrollOffset(double offset) = 0;
    /// Total extent of the content.
    virtual double contentHeight() const = 0;
    /// Extent of the viewport, header included (the bounding rectangle's).
    virtual double viewportHeight() const = 0;
    /// Extent of the visible content area (the frame less the header).
    virtual double visibleHeight() const = 0;
    /// Extent of the fixed header (0 when there is none).
    virtual double headerHeight() const = 0;
    /// A canvas point in the shape's own unrotated frame, origin at the
    /// top-left of its bounding rectangle.
    virtual QPointF mapToContent(QPointF point) const = 0;

    /// Whether the content is longer than the visible area (only then is a
    /// scroll bar painted and a drag on the strip scrolls).
    bool overflows() const { return visibleHeight() < contentHeight(); }
    /// The largest offset: content - visible, 0 when the content fits.
    double maximumScrollOffset() const;
    /// After the content length changed: an offset past the new end is put
    /// back to the end (0 when the content now fits). Call after storing the
    /// new content length.
    void clampScrollOffset();

    /// Width of the vertical scroll bar of boards and tables.
    static constexpr double scrollBarWidth = 14;
    /// The track of the vertical scroll bar of a shape with bounding rectangle
    /// `bounds`: along its right edge below the header.
    QRectF scrollTrackRect(const QRectF &bounds) const;
    /// The thumb in `track`: as long as the visible share of the content, at
    /// the largest offset flush with the track's end.
    QRectF scrollThumbRect(const QRectF &track) const;
    /// Paints the track ("#808080") and the thumb ("#4CFF00") of a vertical
    /// scroll bar into `bounds` while the content overflows; nothing otherwise.
    void paintScrollBar(QPainter *painter, const QRectF &bounds) const;
};
