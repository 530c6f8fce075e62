#pragma once

#include <memory>

class FramedShape;

/// A shape that holds a video magnifier (instruments/VideoMagnifier, above
/// this folder). A free magnifier is saved twice, on the page and under its
/// owner's "magnifier" key; the lesson reader pairs the two through this
/// (VideoMagnifier::resolveReferences), so the lesson comes back with one.
class VideoMagnifierOwner
{
public:
    virtual ~VideoMagnifierOwner() = default;
    /// The magnifier the shape holds, null when none.
    virtual std::shared_ptr<FramedShape> videoMagnifier() const = 0;
};
