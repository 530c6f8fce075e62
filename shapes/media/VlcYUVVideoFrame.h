#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

/// One planar YUV 4:2:0 picture (I420: Y, then U (Cb), then V (Cr)), as the
/// decoder delivers it: plane 0 at full size, planes 1 and 2 at half width and
/// half height rounded up. Each plane keeps its own row pitch (bytes from one
/// row to the next, at least the plane's width) and its number of rows, which
/// may exceed the visible height.
struct VlcYUVVideoFrame
{
    int width = 0;
    int height = 0;
    int pitches[3] = {0, 0, 0};
    int lines[3] = {0, 0, 0};
    std::vector<uchar> planes[3];

    /// A frame of the given visible size with pitches rounded up to
    /// `alignment` bytes (a power of two) and rows to `rowAlignment`.
    static std::shared_ptr<VlcYUVVideoFrame> create(int width, int height, int alignment = 32, int rowAlignment = 16);

    int planeWidth(int plane) const { return plane == 0 ? width : (width + 1) / 2; }
    int planeHeight(int plane) const { return plane == 0 ? height : (height + 1) / 2; }
    const uchar *plane(int index) const { return planes[index].data(); }
    uchar *plane(int index) { return planes[index].data(); }
    bool isValid() const { return width > 0 && height > 0 && !planes[0].empty(); }
};

using VlcYUVVideoFramePtr = std::shared_ptr<const VlcYUVVideoFrame>;
