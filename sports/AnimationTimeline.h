#pragma once

#include "sports/SportsField.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

/// The time line of the formation animation: a dark strip with a tick and a
/// number per whole time unit (24 pixels), the key-frame times in yellow and
/// a fixed cursor in the middle; dragging scrolls the time like pulling a
/// tape (never below 0). GUI thread.
class AnimationTimeline : public QWidget
{
    Q_OBJECT

public:
    explicit AnimationTimeline(QWidget *parent = nullptr);

    double currentTime() const { return m_currentTime; }
    /// Stores a different time, tells currentTimeChanged and repaints.
    void setCurrentTime(double time);
    /// Shows the time without any signal.
    void showTime(double time);
    /// The key frames whose times are marked; not owned.
    void setFrames(const AnimationFrames *frames);

    static constexpr int kPixelsPerUnit = 24;

signals:
    void currentTimeChanged();
    void startedDragging();
    void stoppedDragging();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_backgroundColor = QColor(QStringLiteral("#383838"));
    QColor m_tickColor = Qt::white;
    QColor m_cursorColor = QColor(QStringLiteral("#008ab8"));
    int m_borderWidth = 4;
    int m_tickWidth = 1;
    int m_cursorWidth = 3;
    double m_currentTime = 0;
    double m_dragStartTime = 0;
    QPoint m_pressPos;
    const AnimationFrames *m_frames = nullptr;
};
