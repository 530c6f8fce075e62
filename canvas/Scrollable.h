#pragma once

#include <QPointF>

/// Mix-in of shapes whose content scrolls inside their frame (task boards,
/// tables, videos): what a ScrollController needs to drag their content like
/// the thumb of a scroll bar. Extents run along the scroll direction.
class Scrollable
{
public:
    virtual ~Scrollable() = default;
    virtual double scrollOffset() const = 0;
    /// Stores the offset and moves the scrolled items.
    virtual void setScrollOffset(double offset) = 0;
    /// Total extent of the content.
    virtual double contentHeight() const = 0;
    /// Extent of the viewport, header included.
    virtual double viewportHeight() const = 0;
    /// Extent of the visible content area.
    virtual double visibleHeight() const = 0;
    /// Extent of the fixed header.
    virtual double headerHeight() const = 0;
    /// A canvas point in the shape's local frame.
    virtual QPointF mapToContent(QPointF point) const = 0;
};
