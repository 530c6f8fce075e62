#pragma once

#include <QBasicTimer>
#include <QWidget>

// The spinner of the splash program: a ring of twelve dots, 200 x 200 pixels, on a
// transparent background, whose bright head turns once every 30 frames of 30 ms
// and loops forever.
class SpinnerWidget : public QWidget
{
public:
    explicit SpinnerWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // The frame shown, 0 to frameCount - 1.
    int frame() const { return m_frame; }

    static constexpr int frameCount = 30;
    static constexpr int frameMs = 30;
    static constexpr int edge = 200;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_frame = 0;
};
