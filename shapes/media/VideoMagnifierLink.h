#pragma once

#include "document/ShapePtr.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>

class FramedShape;
class QObject;
class VlcQmlSource;

/// What a video shape needs of its magnifier, which lives in instruments/
/// above this folder (instruments/VideoMagnifier): the video makes it with
/// VideoMagnifierLink::create and drives it through this interface; the
/// magnifier installs the maker when the library loads.
///
/// Geometry is page pixels; rotation in degrees. GUI thread only.
class VideoMagnifierLink
{
public:
    virtual ~VideoMagnifierLink() = default;

    /// The video's picture source (not owned); it reaches the magnifier's
    /// item when the item is made.
    virtual void setSource(VlcQmlSource *source) = 0;
    virtual void setVideoScale(double scale) = 0;
    /// Inside its video's item (true) or free on the page (false).
    virtual void setChildShape(bool childShape) = 0;
    virtual bool isChildShape() const = 0;
    virtual void setVideoSize(QSizeF size) = 0;
    virtual void setVideoCenter(QPointF centre) = 0;
    virtual void setVideoRotation(double rotation) = 0;

    /// A new magnifier with `parent` (the canvas, or the video's own parent
    /// when read from a lesson); null until the magnifier type is linked in.
    static std::shared_ptr<FramedShape> create(QObject *parent);
    using Maker = std::function<std::shared_ptr<FramedShape>(QObject *parent)>;
    static void setMaker(Maker maker);
};

/// A shape that holds a magnifier (the video). The lesson reader pairs a free
/// magnifier saved on the page with the one its owner saved under
/// "magnifier" through this (VideoMagnifier::resolveReferences).
class VideoMagnifierOwner
{
public:
    virtual ~VideoMagnifierOwner() = default;
    /// The magnifier the shape holds, null when none.
    virtual std::shared_ptr<FramedShape> videoMagnifier() const = 0;
};
