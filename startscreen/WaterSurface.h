#pragma once

#include "startscreen/SlideShow.h"
#include "ui/MixedInputWidgetBase.h"

#include <QBasicTimer>
#include <QImage>
#include <QOpenGLFunctions_3_0>
#include <QOpenGLWidget>
#include <QString>

#include <memory>

class QOpenGLTexture;
class SlidePictureLoader;
class WaterSimulation;

/// The start screen's water background: the current picture seen through a
/// rippling water surface (WaterSimulation) that also reflects a fixed
/// environment picture, drawn with the fixed-function pipeline of OpenGL 3.0
/// (compatibility profile). Fingers and the mouse drop ripples; every pointer
/// event also goes on to the listener. A touch starts repaints every 30 ms,
/// one simulation step per frame, until the water has settled flat again.
///
/// Without OpenGL 3.0 functions it logs one line and never draws. At most two
/// picture textures live besides the reflection and the backdrop; a picture
/// is decoded off the GUI thread and its texture made at the next paint after
/// that. Until the first picture the water shows the backdrop; every frame
/// covers the whole surface, so nothing left in the widget's buffer from
/// earlier shows. GUI thread only.
class WaterSurface : public MixedInputWidgetBase<QOpenGLWidget>,
                     public SlideShow,
                     protected QOpenGLFunctions_3_0
{
    Q_OBJECT

public:
    static constexpr int repaintMs = 30;

    explicit WaterSurface(QWidget *parent = nullptr);
    ~WaterSurface() override;

    void setGeometry(const QRect &rect) override;
    /// The picture is decoded off the GUI thread; its texture is made at the
    /// first paint after it arrived. Until then the previous picture shows.
    void setImage(const QString &path) override;
    void setTransition(double transition) override;

    /// Blocks until the picture of the last setImage is decoded.
    void waitForPicture();
    /// The picture seen through the water while no slide picture has come
    /// (the start screen's own background). Without a backdrop and before
    /// the first picture the surface is cleared to black.
    void setBackdrop(const QImage &picture);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// A drop at (x, y) widget pixels (see WaterSimulation::cellAt).
    void addDrop(float x, float y);

    const WaterSimulation &simulation() const { return *m_simulation; }
    /// Whether the OpenGL 3.0 functions were resolved.
    bool isGlReady() const { return glReady; }
    /// The picture textures alive now (current and previous, not the reflection).
    int pictureTextureCount() const;
    bool isRepainting() const { return repaintTimer.isActive(); }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void pointerPressEvent(PointerEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void handlePointer(PointerEvent *event);
    void forwardToListener(PointerEvent *event);
    void setCurrentTexture();
    /// Draws the surface in one pass: \a picture over the reflection, or, when
    /// \a fadingFrom is given, \a picture cross-faded over it by \a fade.
    void drawSurface(QOpenGLTexture *picture, QOpenGLTexture *fadingFrom, float fade);

    std::unique_ptr<WaterSimulation> m_simulation;
    QOpenGLTexture *currentTexture = nullptr;
    QOpenGLTexture *previousTexture = nullptr;
    QOpenGLTexture *reflectionTexture = nullptr;
    QOpenGLTexture *backdropTexture = nullptr;
    /// A backdrop waiting for its texture (made at the next paint).
    QImage pendingBackdrop;
    QString imagePath;
    /// The decoded picture waiting for its texture.
    QImage pendingPicture;
    SlidePictureLoader *m_loader;
    double transition = 0;
    QBasicTimer repaintTimer;
    bool glReady = false;
};
