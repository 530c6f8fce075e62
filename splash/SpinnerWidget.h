#pragma once

#include <QBasicTimer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

// The spinner of the splash program: a ring of twelve dots, 200 x 200 pixels, on a
// transparent background, whose bright head turns once every 30 frames of 30 ms
// and loops forever. Where nothing composes its window (an X desktop without a
// compositor shows a translucent window's clear pixels as black), the window
// takes the shape of the dots, which are then painted opaque, their fading
// trail towards white; it follows a compositor that starts or stops. Under a
// compositor no shadow of the window's square shows behind the dots.
class SpinnerWidget : public QWidget
{
public:
    explicit SpinnerWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // The frame shown, 0 to frameCount - 1.
    int frame() const { return m_frame; }
    // The window's shape while nothing composes it: the twelve dots.
    QRegion uncomposedShape() const;

    static constexpr int frameCount = 30;
    static constexpr int frameMs = 30;
    static constexpr int edge = 200;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // The square dot i (0 at the top, clockwise) fills.
    QRectF dotRect(int i) const;
    // Shapes the window while nothing composes it, and drops the shape for a
    // composed one.
    void updateShape();
    // Under a compositor, once after each show: drops a shadow the
    // compositor made before it knew the window is translucent. For a window
    // that no window manager places.
    void dropEarlyShadow();

    QBasicTimer m_timer;
    int m_frame = 0;
    bool m_shaped = false;
    // Shown under a compositor, the early shadow not yet dropped.
    bool m_earlyShadow = false;
};
