#pragma once

#include <QTime>
#include <QTimer>
#include <QWidget>

/// A round clock face with the twelve hour numbers and hour, minute and
/// second hands, showing the current time (repainted five times a second) or
/// a time handed to it with setTime once setUsesCustomTime(true).
class AnalogClock : public QWidget
{
    Q_OBJECT

public:
    explicit AnalogClock(QWidget *parent = nullptr);

    void setTime(const QTime &time);
    QTime time() const { return m_time; }
    void setUsesCustomTime(bool uses) { m_usesCustomTime = uses; }
    bool usesCustomTime() const { return m_usesCustomTime; }

    /// The face's measures for a widget of `size`.
    struct Geometry
    {
        QRect disc;
        int numberPointSize = 0;
        double numberRadius = 0;
        int handWidth = 0;
        int secondHandWidth = 0;
        int hourHandLength = 0;
        int minuteHandLength = 0; ///< also the second hand's
        int dotRadius = 0;
    };
    static Geometry geometryFor(const QSize &size);
    /// Angles of the hour, minute and second hands for `time`, degrees
    /// clockwise from twelve.
    static void handAngles(const QTime &time, double &hour, double &minute, double &second);

protected:
    void paintEvent(QPaintEvent *event) override;
    // The face's refresh runs only while it is shown: the clock keeps a
    // hidden face beside its digits.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_usesCustomTime = false;
    QTime m_time;
    QTimer *m_repaintTimer = nullptr;
};
