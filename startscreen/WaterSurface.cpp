#include "startscreen/WaterSurface.h"

#include "startscreen/SlidePictureLoader.h"
#include "startscreen/WaterSimulation.h"

#include <QImage>
#include <QOpenGLTexture>
#include <QScreen>
#include <QTimerEvent>
#include <QtDebug>

WaterSurface::WaterSurface(QWidget *parent)
    : MixedInputWidgetBase<QOpenGLWidget>(parent)
    , m_simulation(std::make_unique<WaterSimulation>())
    , m_loader(new SlidePictureLoader(
          [this](const QImage &picture) {
              pendingPicture = picture;
              update();
          },
          this))
{
    setAutoFillBackground(false);
}

WaterSurface::~WaterSurface()
{
    // Textures belong to the widget's context; without one (never shown)
    // none was made.
    if (context()) {
        makeCurrent();
        delete previousTexture;
        delete reflectionTexture;
        delete currentTexture;
        delete backdropTexture;
        doneCurrent();
    }
}

void WaterSurface::setGeometry(const QRect &rect)
{
    QWidget::setGeometry(rect);
}

void WaterSurface::setImage(const QString &path)
{
    imagePath = path;
    if (currentTexture) {
        makeCurrent();
        delete previousTexture;
        previousTexture = currentTexture;
        currentTexture = nullptr;
        doneCurrent();
    }
    pendingPicture = QImage();
    QSize target = size() * devicePixelRatioF();
    if (target.isEmpty() && screen())
        target = screen()->size() * screen()->devicePixelRatio();
    // The texture's own format, so that making it at the paint only uploads.
    m_loader->load(path, target, QImage::Format_RGBA8888);
    update();
}

void WaterSurface::waitForPicture()
{
    m_loader->waitForPicture();
}

void WaterSurface::setBackdrop(const QImage &picture)
{
    // The texture's own format, as for the slide pictures.
    pendingBackdrop = picture.convertToFormat(QImage::Format_RGBA8888);
    update();
}

void WaterSurface::setTransition(double value)
{
    transition = value;
    update();
}

QSize WaterSurface::sizeHint() const
{
    return QSize(400, 400);
}

QSize WaterSurface::minimumSizeHint() const
{
    return QSize(50, 50);
}

int WaterSurface::pictureTextureCount() const
{
    return (currentTexture ? 1 : 0) + (previousTexture ? 1 : 0);
}

void WaterSurface::addDrop(float x, float y)
{
    int gx = 0;
    int gz = 0;
    WaterSimulation::cellAt(x, y, QSizeF(rect().size()), &gx, &gz);
    m_simulation->addDrop(gx, gz);
    update();
}

void WaterSurface::initializeGL()
{
    glReady = initializeOpenGLFunctions();
    if (!glReady) {
        qWarning("Water background: OpenGL 3.0 functions are not available; it stays empty.");
        return;
    }
    reflectionTexture = new QOpenGLTexture(QImage(QStringLiteral(":/textures/textures/reflection.png")),
                                           QOpenGLTexture::GenerateMipMaps);
}

void WaterSurface::resizeGL(int, int)
{
    if (!glReady)
        return;
    // The device-pixel size of the framebuffer, whatever Qt passes.
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, int(width() * ratio), int(height() * ratio));
}

void WaterSurface::setCurrentTexture()
{
    // The picture comes at the widget's size and is drawn at about that size:
    // mipmaps would cost their making and trilinear sampling on a software
    // renderer without ever showing.
    currentTexture = new QOpenGLTexture(pendingPicture, QOpenGLTexture::DontGenerateMipMaps);
    currentTexture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    currentTexture->setWrapMode(QOpenGLTexture::ClampToEdge);
    pendingPicture = QImage();
}

void WaterSurface::paintGL()
{
    if (!glReady)
        return;
    if (!currentTexture && !pendingPicture.isNull())
        setCurrentTexture();
    if (!pendingBackdrop.isNull()) {
        delete backdropTexture;
        backdropTexture = new QOpenGLTexture(pendingBackdrop, QOpenGLTexture::DontGenerateMipMaps);
        backdropTexture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
        backdropTexture->setWrapMode(QOpenGLTexture::ClampToEdge);
        pendingBackdrop = QImage();
    }
    // While the next picture is still decoding the previous one shows alone;
    // before the first one, the backdrop.
    QOpenGLTexture *shown = currentTexture ? currentTexture : previousTexture;
    if (!shown)
        shown = backdropTexture;
    if (!shown) {
        // The widget's buffer holds whatever its memory held: never show it.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }

    m_simulation->computeForces();
    m_simulation->integrate();
    // Once the ripples have died out the frames would all look the same: the
    // ticks stop until the next touch, so an idle start screen costs nothing.
    if (m_simulation->isSettled())
        repaintTimer.stop();

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-0.97, 0.97, -0.97, 0.97, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glTranslatef(-63, -70, -63);

    m_simulation->computeFaceNormals();
    m_simulation->computeVertexNormals();
    m_simulation->computeTexCoords();

    if (!currentTexture || !previousTexture || transition >= 1.0)
        drawSurface(shown, nullptr, 1.0f);
    else
        drawSurface(currentTexture, previousTexture, float(transition));

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void WaterSurface::drawSurface(QOpenGLTexture *picture, QOpenGLTexture *fadingFrom, float fade)
{
    // One pass whatever the fade: on a software renderer every covered pixel
    // costs, so drawing the surface twice with blending would double the frame.
    // Unit 0 holds the picture underneath (the previous one during a fade, else
    // the only one), unit 1 interpolates the fading-in picture over it by the
    // fade and unit 2 adds the reflection. Without a fade unit 1 stays off.
    QOpenGLTexture *under = fadingFrom ? fadingFrom : picture;
    glDisable(GL_BLEND);
    glPushMatrix();
    glTranslatef(0, 6, 0);
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);

    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(under->target());
    under->bind();

    if (fadingFrom) {
        glActiveTexture(GL_TEXTURE1);
        glClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(picture->target());
        picture->bind();
        // result = picture × fade + under × (1 − fade), colour and alpha alike.
        const GLfloat constant[4] = {0, 0, 0, fade};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_INTERPOLATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_ALPHA, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);
    }

    glActiveTexture(GL_TEXTURE2);
    glClientActiveTexture(GL_TEXTURE2);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(reflectionTexture->target());
    reflectionTexture->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);

    const WaterSimulation &water = *m_simulation;
    for (int s = 0; s < WaterSimulation::stripCount; ++s) {
        // Both pictures span the grid alike: they share the coordinates.
        glClientActiveTexture(GL_TEXTURE0);
        glTexCoordPointer(2, GL_FLOAT, 0, water.stripTexCoords(s));
        if (fadingFrom) {
            glClientActiveTexture(GL_TEXTURE1);
            glTexCoordPointer(2, GL_FLOAT, 0, water.stripTexCoords(s));
        }
        glClientActiveTexture(GL_TEXTURE2);
        glTexCoordPointer(2, GL_FLOAT, 0, water.stripReflectionCoords(s));
        glVertexPointer(3, GL_FLOAT, 0, water.stripVertices(s));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, WaterSimulation::stripVertexCount);
    }

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(reflectionTexture->target(), 0);
    glDisable(reflectionTexture->target());
    if (fadingFrom) {
        glActiveTexture(GL_TEXTURE1);
        glClientActiveTexture(GL_TEXTURE1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBindTexture(picture->target(), 0);
        glDisable(picture->target());
    }
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(under->target(), 0);
    glDisable(under->target());
    glPopMatrix();
}

void WaterSurface::pointerPressEvent(PointerEvent *event)
{
    handlePointer(event);
    forwardToListener(event);
}

void WaterSurface::pointerMoveEvent(PointerEvent *event)
{
    handlePointer(event);
    forwardToListener(event);
}

void WaterSurface::pointerReleaseEvent(PointerEvent *event)
{
    handlePointer(event);
    forwardToListener(event);
}

void WaterSurface::forwardToListener(PointerEvent *event)
{
    if (PointerEventListener *listener = pointerEventListener())
        listener->pointerEvent(event);
}

void WaterSurface::handlePointer(PointerEvent *event)
{
    const PointerEventType type = event->eventType();
    if (type == PointerPress || type == PointerMove) {
        for (PointerEvent::ContactPoint *point : event->contactPoints()) {
            const QPointF pos = point->pos();
            addDrop(float(pos.x()), float(pos.y()));
        }
    }
    if (!repaintTimer.isActive())
        repaintTimer.start(repaintMs, this);
}

void WaterSurface::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == repaintTimer.timerId())
        update();
}
