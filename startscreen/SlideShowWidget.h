#pragma once

#include "startscreen/SlideShow.h"
#include "ui/MixedInputWidgetBase.h"

#include <QImage>
#include <QWidget>

class QPixmap;
class SlidePictureLoader;

/// The start screen's picture background: cross-fades from the previous
/// picture to the current one, each stretched over the whole widget. Every
/// picture is decoded and scaled to the widget once, off the GUI thread
/// (again on a resize, on it), so a fade tick only blends two ready pixmaps. All pointer events go on to the listener.
/// GUI thread only.
class SlideShowWidget : public MixedInputWidgetBase<QWidget>, public SlideShow
{
    Q_OBJECT

public:
    explicit SlideShowWidget(QWidget *parent = nullptr);
    ~SlideShowWidget() override;

    void setGeometry(const QRect &rect) override;
    /// The picture is decoded off the GUI thread (SlidePictureLoader); until
    /// it arrives the current picture is empty and only the previous one
    /// shows. A newer picture while one is still loading replaces it. A file
    /// that does not decode stays an empty current picture, which draws nothing.
    void setImage(const QString &path) override;
    void setTransition(double transition) override;

    /// Whether the current picture is still being decoded.
    bool isLoading() const;
    /// Blocks until the current picture is decoded and takes it in.
    void waitForPicture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pictureLoaded(const QImage &picture);
    /// `source` scaled to the widget (null for a null source or an empty widget).
    QPixmap *scaledToWidget(const QImage &source) const;

    /// The pictures as decoded, kept for rescaling on a resize.
    QImage currentSource;
    QImage previousSource;
    /// The pictures at the widget's size; owned, null at first.
    QPixmap *current = nullptr;
    QPixmap *previous = nullptr;
    double transition = 0;
    SlidePictureLoader *m_loader;
};
