/*
 * Allocates I420 frames with padded planes; a size of zero or less gives an empty frame that
 * isValid() rejects.
 */
#include "shapes/media/VlcYUVVideoFrame.h"

namespace {
int alignUp(int value, int alignment)
{
    // 1080 aligned to 16 gives 1095 with the low four bits cleared, 1088.
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

std::shared_ptr<VlcYUVVideoFrame> VlcYUVVideoFrame::create(int width, int height, int alignment, int rowAlignment)
{
    auto frame = std::make_shared<VlcYUVVideoFrame>();
    if (width <= 0 || height <= 0)
        return frame;
    frame->width = width;
    frame->height = height;
    for (int i = 0; i < 3; ++i) {
        frame->pitches[i] = alignUp(frame->planeWidth(i), alignment);
        frame->lines[i] = alignUp(frame->planeHeight(i), rowAlignment);
        // Luma 16 with chroma 128 is limited-range black.
        frame->planes[i].assign(size_t(frame->pitches[i]) * size_t(frame->lines[i]), i == 0 ? 16 : 128);
    }
    return frame;
}
