#pragma once

#include "shapes/media/VlcYUVVideoFrame.h"

#include <QGLPixelBuffer>
#include <QImage>
#include <QOpenGLFunctions_3_0>

#include <memory>

class QOpenGLShaderProgram;

/// Turns one planar YUV 4:2:0 frame into an RGB picture: the frame is drawn
/// with a small shader program (BT.709 limited range, the matrix of
/// YuvConverter) into an off-screen OpenGL pixel buffer of the frame's size
/// and read back. Each plane is uploaded with its own row pitch. When no pixel
/// buffer can be made (no OpenGL display) or the shaders do not compile and
/// link, the same conversion runs on the CPU (YuvConverter), so toImage()
/// always holds the frame. A buffer serves one conversion: make it at the
/// frame's size, render(), toImage(), destroy it. GUI thread only.
class VideoFrameBuffer : public QGLPixelBuffer, protected QOpenGLFunctions_3_0
{
public:
    VideoFrameBuffer(int width, int height);
    ~VideoFrameBuffer() override;

    VideoFrameBuffer(const VideoFrameBuffer &) = delete;
    VideoFrameBuffer &operator=(const VideoFrameBuffer &) = delete;

    /// Draws `frame` (null: the textures of the last frame, or the clear colour).
    void render(VlcYUVVideoFramePtr frame);
    /// The picture drawn, RGB32 at the buffer's size.
    QImage toImage() const;
    /// Whether the OpenGL path is used (else the CPU converter).
    bool usesOpenGL() const { return m_ready; }
    /// Why the OpenGL path is not used, empty when it is.
    QString fallbackReason() const { return m_fallbackReason; }

    /// The frame as a picture: through a buffer of its size when OpenGL
    /// pixel buffers exist, else on the CPU. Null for a null frame.
    static QImage convert(const VlcYUVVideoFramePtr &frame);

private:
    void uploadPlanes();
    void uploadPlane(int unit, GLuint texture, int plane);

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    VlcYUVVideoFramePtr m_frame;
    GLuint m_textures[3] = {0, 0, 0};
    int m_targetVertex = -1;
    int m_textureCoordinates = -1;
    int m_positionMatrix = -1;
    int m_colorMatrix = -1;
    int m_opacity = -1;
    int m_texY = -1;
    int m_texU = -1;
    int m_texV = -1;
    int m_chromaScale = -1;
    bool m_ready = false;
    QString m_fallbackReason;
    QImage m_cpuImage;
};
