/*
 * Converts planar YUV video frames to RGB images, with a shader in an OpenGL pixel buffer where
 * possible and with YuvConverter on the CPU otherwise. The constructor sets up the shader program
 * and sets m_ready only when every step succeeded. render() then either draws the three planes as
 * textures or fills m_cpuImage, and toImage() reads from whichever of the two was used. Callers
 * therefore use the same calls, render() before toImage(), on both paths.
 */
#include "shapes/media/VideoFrameBuffer.h"

#include "app/Startup.h"
#include "shapes/media/YuvConverter.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

namespace {

const char *const vertexShader =
    "attribute highp vec4 targetVertex;attribute highp vec2 textureCoordinates;uniform highp mat4 positionMatrix;"
    "varying highp vec2 textureCoord;void main(void){    gl_Position = positionMatrix * targetVertex;    "
    "textureCoord = textureCoordinates;}";

// The chroma planes are sampled at the coordinate scaled by chromaScale, so
// that a frame of odd width or height (chroma planes rounded up) takes each
// pixel's chroma from the sample that covers it, as the CPU converter does.
const char *const fragmentShader =
    "uniform sampler2D texY;uniform sampler2D texU;uniform sampler2D texV;uniform mediump mat4 colorMatrix;"
    "uniform highp vec2 chromaScale;varying highp vec2 textureCoord;uniform lowp float opacity;"
    "void main(void){    highp vec4 color = vec4(           texture2D(texY, textureCoord.st).r,           "
    "texture2D(texU, textureCoord.st * chromaScale).r,           texture2D(texV, textureCoord.st * chromaScale).r,"
    "           1.0);    gl_FragColor = colorMatrix * color * opacity;}";

// Built once from the matrix the CPU converter uses, so both paths share the same colours.
const QMatrix4x4 &colorMatrix()
{
    static const QMatrix4x4 matrix(YuvConverter::matrix());
    return matrix;
}

// Whether this platform makes OpenGL contexts at all (the offscreen platform
// does not; asking it about pixel buffers then crashes inside Qt). A run that
// has left OpenGL out converts on the CPU rather than load the GL driver for
// its video frames.
bool openGlUsable()
{
    // Worked out on the first call and kept for the whole run, so later calls create no test
    // context.
    static const bool usable = [] {
        if (openGLLeftOutOfRun())
            return false;
        QOpenGLContext context;
        return context.create() && QGLPixelBuffer::hasOpenGLPbuffers();
    }();
    return usable;
}

} // namespace

// Sizes below 1 are raised to 1. Each early return leaves m_ready false with the reason in
// m_fallbackReason, and the object still works through the CPU path.
VideoFrameBuffer::VideoFrameBuffer(int width, int height)
    : QGLPixelBuffer(QSize(std::max(width, 1), std::max(height, 1)), QGLFormat::defaultFormat())
{
    if (!openGlUsable() || !isValid() || !makeCurrent()) {
        m_fallbackReason = QStringLiteral("no OpenGL pixel buffer");
        return;
    }
    // The gl functions used by this class are resolved here for the current context, so this must
    // follow makeCurrent() and precede any of those calls.
    if (!initializeOpenGLFunctions()) {
        m_fallbackReason = QStringLiteral("no OpenGL 3.0 functions");
        return;
    }
    m_program = std::make_unique<QOpenGLShaderProgram>();
    if (!m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader)
        || !m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShader) || !m_program->link()) {
        m_fallbackReason = m_program->log();
        qWarning().noquote() << "Video frame shaders failed, converting on the CPU:" << m_fallbackReason;
        return;
    }
    m_targetVertex = m_program->attributeLocation("targetVertex");
    m_textureCoordinates = m_program->attributeLocation("textureCoordinates");
    m_positionMatrix = m_program->uniformLocation("positionMatrix");
    m_colorMatrix = m_program->uniformLocation("colorMatrix");
    m_opacity = m_program->uniformLocation("opacity");
    m_texY = m_program->uniformLocation("texY");
    m_texU = m_program->uniformLocation("texU");
    m_texV = m_program->uniformLocation("texV");
    m_chromaScale = m_program->uniformLocation("chromaScale");
    if (m_targetVertex < 0 || m_textureCoordinates < 0 || m_positionMatrix < 0 || m_colorMatrix < 0
        || m_texY < 0 || m_texU < 0 || m_texV < 0) {
        m_fallbackReason = QStringLiteral("shader inputs missing");
        return;
    }
    m_ready = true;
}

VideoFrameBuffer::~VideoFrameBuffer()
{
    // Textures and program belong to the context, which must be current while they are deleted.
    // The program is reset by hand because members are destroyed only after this body, when
    // doneCurrent() has already run.
    if (m_program && isValid() && makeCurrent()) {
        if (m_textures[0] || m_textures[1] || m_textures[2])
            glDeleteTextures(3, m_textures);
        m_program.reset();
        doneCurrent();
    }
}

// One-off conversion; a null or invalid frame gives a null image. OpenGL is asked about before a
// buffer is made, so a run without it creates no pixel buffer here.
QImage VideoFrameBuffer::convert(const VlcYUVVideoFramePtr &frame)
{
    if (!frame || !frame->isValid())
        return QImage();
    if (!openGlUsable())
        return YuvConverter::toImage(*frame);
    VideoFrameBuffer buffer(frame->width, frame->height);
    buffer.render(frame);
    return buffer.toImage();
}

// Keeps the frame, so a call with null draws the last one again.
void VideoFrameBuffer::render(VlcYUVVideoFramePtr frame)
{
    if (frame)
        m_frame = std::move(frame);
    if (!m_ready) {
        if (m_frame)
            YuvConverter::convert(*m_frame, m_cpuImage);
        return;
    }
    makeCurrent();
    m_program->bind();
    const int w = size().width();
    const int h = size().height();
    glViewport(0, 0, w, h);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();

    QMatrix4x4 projection;
    // Puts the origin at the top left with y downwards, in pixels, so the first row of a plane
    // ends up at the top of the picture.
    projection.ortho(0, float(w), float(h), 0, -1, 1);
    m_program->setUniformValue(m_opacity, GLfloat(1.0));
    m_program->setUniformValue(m_positionMatrix, projection);
    m_program->setUniformValue(m_colorMatrix, colorMatrix());
    m_program->setUniformValue(m_texY, 0);
    m_program->setUniformValue(m_texU, 1);
    m_program->setUniformValue(m_texV, 2);
    QVector2D chromaScale(1, 1);
    // For a frame 5 wide with 3 chroma columns the scale is 5/6. Pixel 3, centred at 0.7, then
    // falls at 0.7 * 5/6 * 3 = 1.75, in sample 1, which covers pixels 2 and 3; unscaled it would
    // fall at 2.1, in sample 2.
    if (m_frame)
        chromaScale = QVector2D(float(m_frame->width) / float(2 * m_frame->planeWidth(1)),
                                float(m_frame->height) / float(2 * m_frame->planeHeight(1)));
    m_program->setUniformValue(m_chromaScale, chromaScale);

    uploadPlanes();

    const GLfloat vertices[] = {0, 0, GLfloat(w), 0, GLfloat(w), GLfloat(h), 0, GLfloat(h)};
    const GLfloat coordinates[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // No buffer object is used: the pointers refer to the local arrays, which must live until
    // glDrawArrays has read them.
    glVertexAttribPointer(GLuint(m_targetVertex), 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLuint(m_textureCoordinates), 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glEnableVertexAttribArray(GLuint(m_targetVertex));
    glEnableVertexAttribArray(GLuint(m_textureCoordinates));
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableVertexAttribArray(GLuint(m_targetVertex));
    glDisableVertexAttribArray(GLuint(m_textureCoordinates));
    m_program->release();
    // Waits until the drawing is complete before returning.
    glFinish();
}

// Makes the texture names on the first call and reuses them for later frames. Plane 0 comes last,
// which leaves texture unit 0 active afterwards.
void VideoFrameBuffer::uploadPlanes()
{
    if (!m_textures[0] && !m_textures[1] && !m_textures[2])
        glGenTextures(3, m_textures);
    if (!m_frame) {
        for (int unit : {1, 2, 0}) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, m_textures[unit]);
        }
        return;
    }
    uploadPlane(1, m_textures[1], 1);
    uploadPlane(2, m_textures[2], 2);
    uploadPlane(0, m_textures[0], 0);
}

// Needs a current context and a non-null m_frame, which uploadPlanes checks.
void VideoFrameBuffer::uploadPlane(int unit, GLuint texture, int plane)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are read at the plane's own pitch, so padded rows stay out of the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The row length counts pixels, and at one byte per pixel that equals the pitch. The alignment
    // of 1 matters for odd pitches: with the default 4, rows of pitch 5 would be read 8 bytes
    // apart.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m_frame->pitches[plane]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, m_frame->planeWidth(plane), m_frame->planeHeight(plane), 0,
                 GL_LUMINANCE, GL_UNSIGNED_BYTE, m_frame->plane(plane));
    // Back to OpenGL's defaults, since these settings belong to the context and would affect later
    // uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Each pixel takes the samples that cover it, as the CPU converter does.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Null on the CPU path until a frame has been rendered. The OpenGL result is converted to RGB32,
// which drops the alpha channel.
QImage VideoFrameBuffer::toImage() const
{
    if (!m_ready)
        return m_cpuImage;
    return QGLPixelBuffer::toImage().convertToFormat(QImage::Format_RGB32);
}
