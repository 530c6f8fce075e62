#pragma once

#include <QImage>

struct VlcYUVVideoFrame;

/// Converts planar YUV 4:2:0 frames to RGB on the CPU with the ITU-R BT.709
/// limited-range matrix (Y 16..235 and chroma 16..240 to full-range RGB), the
/// same matrix VideoFrameBuffer's shader applies. Chroma is taken from the
/// sample that covers each 2 x 2 block. Any thread.
class YuvConverter
{
public:
    /// The frame as an opaque RGB32 picture of its visible size; null for an
    /// invalid frame.
    static QImage toImage(const VlcYUVVideoFrame &frame);
    /// Converts into `target` (RGB32, the frame's size), reusing its memory.
    static void convert(const VlcYUVVideoFrame &frame, QImage &target);
    /// The matrix as rows R, G, B, A applied to (Y, U, V, 1) in 0..1.
    static const float *matrix();
};
