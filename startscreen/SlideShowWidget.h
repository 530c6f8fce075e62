#pragma once

#include "startscreen/SlideShow.h"
#include "ui/MixedInputWidgetBase.h"

#include <QImage>
#include <QWidget>

class QPixmap;

/// The start screen's picture background: cross-fades from the previous
/// picture to the current one, each stretched over the whole widget. Every
/// picture is scaled to the widget once (again on a resize), so a fade tick
/// only blends two ready pixmaps. All pointer events go on to the listener.
/// GUI thread only.
class SlideShowWidget : public MixedInputWidgetBase<QWidget>, public SlideShow
{
    Q_OBJECT

public:
    explicit SlideShowWidget(QWidget *parent = nullptr);
    ~SlideShowWidget() override;

    void setGeometry(const QRect &rect) override;
    /// Decodes the picture at once (see readSlidePicture); a file that does
    /// not decode becomes an empty current picture, which draws nothing.
    void setImage(const QString &path) override;
    void setTransition(double transition) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// `source` scaled to the widget (null for a null source or an empty widget).
    QPixmap *scaledToWidget(const QImage &source) const;

    /// The pictures as decoded, kept for rescaling on a resize.
    QImage currentSource;
    QImage previousSource;
    /// The pictures at the widget's size; owned, null at first.
    QPixmap *current = nullptr;
    QPixmap *previous = nullptr;
    double transition = 0;
};
