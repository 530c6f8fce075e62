/*
 * Keeps the maker in a function-local static, built on first use, so setMaker() works even during
 * another file's static initialisation.
 */
#include "shapes/media/VideoMagnifierLink.h"

#include "document/FramedShape.h"

namespace {

VideoMagnifierLink::Maker &maker()
{
    static VideoMagnifierLink::Maker value;
    return value;
}

} // namespace

std::shared_ptr<FramedShape> VideoMagnifierLink::create(QObject *parent)
{
    return maker() ? maker()(parent) : nullptr;
}

void VideoMagnifierLink::setMaker(Maker value)
{
    maker() = std::move(value);
}
