#include "instruments/VideoMagnifier.h"

VideoMagnifier::VideoMagnifier(QObject *parent)
    : FramedShape(parent)
{
}

VideoMagnifier::VideoMagnifier(const VideoMagnifier &other)
    : FramedShape(other)
{
}

ShapePtr VideoMagnifier::clone(bool)
{
    return std::make_shared<VideoMagnifier>(*this);
}

QString VideoMagnifier::typeName() const
{
    return QStringLiteral("videoMagnifier");
}

bool VideoMagnifier::canGoFullScreen() const
{
    return false;
}
