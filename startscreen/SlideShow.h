#pragma once

#include <QRect>
#include <QString>

/// What the start screen asks of its moving background (the picture slide
/// show or the water surface). The start screen owns the widget behind it.
class SlideShow
{
public:
    virtual ~SlideShow() = default;

    /// Places the background over `rect` of its parent (parent pixels).
    virtual void setGeometry(const QRect &rect) = 0;
    /// The picture at `path` becomes the current one; the current one
    /// becomes the previous one.
    virtual void setImage(const QString &path) = 0;
    /// Progress of the cross-fade from the previous picture (0) to the
    /// current one (1).
    virtual void setTransition(double transition) = 0;
};
