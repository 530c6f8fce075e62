/*
 * Paints a clock face whose measures all derive from the widget's size. A timer requests repaints
 * while the widget is shown, and each paint recomputes the geometry, picks the custom or the
 * wall-clock time and turns it into hand angles. No time is cached between paints, so a late tick
 * delays the picture without making the clock drift.
 */
#include "instruments/AnalogClock.h"

#include "app/WallClock.h"
#include "ui/Utilities.h"

#include <QPainter>

#include <cmath>

namespace {

const double kClockPi = std::atan(1.0) * 4;
constexpr int kRepaintMs = 200;

} // namespace

AnalogClock::AnalogClock(QWidget *parent)
    : QWidget(parent)
{
    m_repaintTimer = new QTimer(this);
    connect(m_repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_repaintTimer->setInterval(kRepaintMs);
}

void AnalogClock::showEvent(QShowEvent *)
{
    m_repaintTimer->start();
}

void AnalogClock::hideEvent(QHideEvent *)
{
    m_repaintTimer->stop();
}

void AnalogClock::setTime(const QTime &time)
{
    m_time = time;
    update();
}

AnalogClock::Geometry AnalogClock::geometryFor(const QSize &size)
{
    Geometry g;
    const int r = qMin(size.width(), size.height()) / 2;
    g.disc = centeredSquare(QRect(QPoint(0, 0), size));
    const int w = g.disc.width();
    // The factors are relative to a disc 312 pixels wide: there the numbers get 16 points, the
    // hour and minute hands 3 pixels and the second hand 2.
    g.numberPointSize = limitToRange(w * 16 / 312, 4, 72);
    g.numberRadius = (w / 2) * 6 / 7;
    g.handWidth = limitToRange(w * 3 / 312, 1, 7);
    g.secondHandWidth = limitToRange(w * 2 / 312, 1, 4);
    g.hourHandLength = (5 * r) / 9;
    g.minuteHandLength = (3 * r) / 4;
    g.dotRadius = 2 * g.handWidth;
    return g;
}

void AnalogClock::handAngles(const QTime &time, double &hour, double &minute, double &second)
{
    // The minutes move the hour hand between numbers: 3:30 gives 30 * 3.5 = 105 degrees.
    hour = 30.0 * (time.hour() + time.minute() / 60.0);
    minute = 6.0 * (time.minute() + time.second() / 60.0);
    second = 6.0 * time.second();
}

void AnalogClock::paintEvent(QPaintEvent *)
{
    const Geometry g = geometryFor(size());
    const QTime t = m_usesCustomTime ? m_time : WallClock::now().time();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#383838")));
    painter.drawEllipse(g.disc);

    const QPoint c = g.disc.center();
    QFont font(QStringLiteral("Lato Semibold"), g.numberPointSize, QFont::Normal, false);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int i = 1; i <= 12; ++i) {
        // Angle 0 points right and y grows downwards, so 270 degrees is twelve o'clock; i = 3
        // gives 360, the right-hand side.
        const double a = kClockPi * (i * 360 / 12 + 270) / 180;
        const double x = c.x() + std::cos(a) * g.numberRadius;
        const double y = c.y() + std::sin(a) * g.numberRadius;
        painter.drawText(QRect(int(x - 100), int(y - 50), 200, 100), Qt::AlignCenter, QString::number(i));
    }

    // With the origin in the middle, each hand is drawn straight up and rotated; save and restore
    // keep one hand's rotation from adding to the next.
    painter.translate(width() / 2, height() / 2);
    double hour = 0;
    double minute = 0;
    double second = 0;
    handAngles(t, hour, minute, second);

    const QPen handPen(Qt::white, g.handWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(handPen);
    painter.save();
    painter.rotate(hour);
    painter.drawLine(QPoint(0, 0), QPoint(0, -g.hourHandLength));
    painter.restore();

    painter.save();
    painter.rotate(minute);
    painter.drawLine(QPoint(0, 0), QPoint(0, -g.minuteHandLength));
    painter.restore();

    // Drawn after the hour and minute hands to cover their inner ends, and before the second hand,
    // which stays on top.
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(0, 0), g.dotRadius, g.dotRadius);

    painter.setPen(QPen(QColor(QStringLiteral("#00A7C9")), g.secondHandWidth, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.save();
    painter.rotate(second);
    painter.drawLine(QPoint(0, 0), QPoint(0, -g.minuteHandLength));
    painter.restore();
}
