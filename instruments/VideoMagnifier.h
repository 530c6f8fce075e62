#pragma once

#include "document/FramedShape.h"

/// A magnifier over the live video picture.
/// Made empty by the shape factory and filled by load().
class VideoMagnifier : public FramedShape
{
    Q_OBJECT

public:
    explicit VideoMagnifier(QObject *parent = nullptr);
    VideoMagnifier(const VideoMagnifier &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
};
