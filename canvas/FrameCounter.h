#pragma once

#include <QList>
#include <QQuickPaintedItem>

/// A small yellow QML item that shows the scene's frames per second. It
/// repaints with every frame the scene renders and counts those frames over
/// the last second (times from Clock::nowMs()). The canvas's frame-counter
/// toggle puts it on the scene root (60 x 30, z 10000). GUI thread only.
class FrameCounter : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit FrameCounter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    /// Counts one frame now: frames per second = (previous count + frames in
    /// the last 1000 ms) / 2.
    void tick();
    int framesPerSecond() const { return m_framesPerSecond; }

private:
    int m_framesPerSecond = 0;
    int m_previousCount = 0;
    QList<qint64> m_frameTimes;
};
